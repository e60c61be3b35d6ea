/*
 * Gives the bytes that name a path in a shell script: unchanged on POSIX, and on Windows converted
 * to the OEM code page by one call that measures and a second that fills the buffer.
 */
#include "platform/ScriptPath.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace arvenhold::platform {

#ifdef _WIN32

std::optional<std::string> scriptBytesOfPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    // WideCharToMultiByte fails on a length of zero, which would make an empty path look
    // inexpressible.
    if (wide.empty()) return std::string();
    const UINT codePage = GetOEMCP();
    // UTF-8 has a form for every character and takes neither the flag nor
    // the question whether a stand-in was used.
    const bool utf8 = codePage == CP_UTF8;
    // Without WC_NO_BEST_FIT_CHARS a similar-looking character could be substituted without
    // usedDefault being set.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* askDefault = utf8 ? nullptr : &usedDefault;
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, askDefault);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), bytes.data(), length, nullptr,
                            askDefault) != length ||
        usedDefault)
        return std::nullopt;
    return bytes;
}

#else

std::optional<std::string> scriptBytesOfPath(const std::filesystem::path& path) { return path.native(); }

#endif

}  // namespace arvenhold::platform
