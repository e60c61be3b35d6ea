#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property ends the process with abort(), which libFuzzer reports
// as a finding (and saves the input) and the corpus replay as a failed test.
#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::arvenhold::fuzz::propertyBroken(#condition, __FILE__, __LINE__))

namespace arvenhold::fuzz {

[[noreturn]] inline void propertyBroken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace arvenhold::fuzz
