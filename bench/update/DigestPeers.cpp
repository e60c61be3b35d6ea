// The engine's MD5 of a whole file (`fileDigest`, the hand-written library)
// against OpenSSL's EVP interface reading the same file with the same 1 MiB
// reads, alternately in one process, with a warm cache. run-bench.sh runs it
// on BIG; it also runs alone on any file.
//
// usage: arvenhold_bench_digest FILE [RUNS]
// Prints each side's median wall-clock and CPU seconds and the library's
// speed as a share of EVP's by both; on a busy machine the CPU figure is the
// one to trust. Exit status 1 when the two digests differ or the file cannot
// be read.
#include "core/Md5.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using arvenhold::update::Digest;

Digest evpFileDigest(const char* file) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(std::fopen(file, "rb"), &std::fclose);
    if (!in) throw std::runtime_error(std::string("cannot open ") + file);
    std::setvbuf(in.get(), nullptr, _IONBF, 0);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("EVP MD5 refused");
    std::vector<unsigned char> buffer(1 << 20);
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0;) {
        EVP_DigestUpdate(context.get(), buffer.data(), n);
    }
    if (std::ferror(in.get())) throw std::runtime_error(std::string("cannot read ") + file);
    Digest digest{};
    EVP_DigestFinal_ex(context.get(), digest.data(), nullptr);
    return digest;
}

struct Timings {
    std::vector<double> wall;
    std::vector<double> cpu;
};

Digest timed(const std::function<Digest()>& digestOnce, Timings& timings) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const Digest digest = digestOnce();
    timings.cpu.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    timings.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return digest;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const char* file = argv[1];
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
    try {
        Timings library;
        Timings evp;
        for (int i = 0; i < runs; ++i) {
            const Digest ours = timed([&] { return arvenhold::update::fileDigest(file); }, library);
            const Digest theirs = timed([&] { return evpFileDigest(file); }, evp);
            if (ours != theirs) {
                std::fprintf(stderr, "the digests differ: %s and %s\n", arvenhold::update::digestText(ours).c_str(),
                             arvenhold::update::digestText(theirs).c_str());
                return 1;
            }
        }
        std::printf("median of %d    wall s     cpu s\n", runs);
        std::printf("md5 library  %8.3f  %8.3f\n", median(library.wall), median(library.cpu));
        std::printf("md5 EVP      %8.3f  %8.3f\n", median(evp.wall), median(evp.cpu));
        std::printf("library speed / EVP speed, wall: %.2f\n", median(evp.wall) / median(library.wall));
        std::printf("library speed / EVP speed, cpu: %.2f\n", median(evp.cpu) / median(library.cpu));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
