/*
 * Yields the command line as UTF-8 strings: on Windows by splitting the process's wide command
 * line and converting each piece, elsewhere by copying argv unchanged.
 */
#include "platform/Utf8Arguments.h"

#ifdef _WIN32
#include <stdexcept>

#include <windows.h>
#include <shellapi.h>
#endif

namespace arvenhold::platform {

#ifdef _WIN32

namespace {

std::string utf8Of(const wchar_t* text) {
    // With a length of -1 the size counts the terminating zero: "abc" gives 4 and a string of 3.
    // Failure (0) and empty text (1) both yield an empty string.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

}  // namespace

std::vector<std::string> utf8Arguments(int, char**) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) throw std::runtime_error("cannot read the command line");
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8Of(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

#else

std::vector<std::string> utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

#endif

}  // namespace arvenhold::platform
