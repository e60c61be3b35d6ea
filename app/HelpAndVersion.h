#pragma once

#include <optional>
#include <string>

namespace arvenhold::app {

// The launcher's answer to a command line of exactly "--help" or
// "--version": the text to print on standard output before exiting. Any
// other command line gives nothing: the launcher opens its window and reads
// no argument. Called by the entry before anything else starts; never fails.
std::optional<std::string> helpOrVersionText(int argc, const char* const* argv);

}  // namespace arvenhold::app
