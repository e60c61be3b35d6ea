/*
 * Hands a target to the system, with one implementation of openWithShell per platform. On Windows
 * the target is converted to UTF-16 and given to ShellExecuteW, which picks the handler. Elsewhere
 * the code first gathers facts, namely which helper programs are on PATH and what the target's
 * first bytes say; launchCommandFor then chooses a command from them and startDetached runs it.
 * Both variants report a failed start as false.
 */
#include "platform/ShellOpen.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include "platform/DetachedProcess.h"
#include "platform/LaunchCommand.h"

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <unistd.h>
#endif

namespace arvenhold::platform {

#ifdef _WIN32

namespace {

std::wstring wideFromUtf8(const std::string& text) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) return {};
    // This first call only measures. The length is passed explicitly, so the count holds no
    // terminator; the wstring supplies its own.
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

}  // namespace

bool openWithShell(const std::string& target, const std::filesystem::path& workingDirectory) {
    std::wstring file = wideFromUtf8(target);
    std::wstring directory = workingDirectory.wstring();
    HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(), nullptr,
                                     directory.empty() ? nullptr : directory.c_str(), SW_SHOWNORMAL);
    // ShellExecute reports success with a value above 32.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

#else

namespace {

// Tries the PATH entries from left to right and returns the first candidate this process may
// execute. Empty entries, which a shell takes as the current directory, are skipped.
std::optional<std::filesystem::path> findOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view directories(path);
    while (!directories.empty()) {
        std::size_t end = directories.find(':');
        std::string_view directory = directories.substr(0, end);
        if (!directory.empty()) {
            std::filesystem::path candidate = std::filesystem::path(directory) / name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        // Without a further colon, substr has already taken the whole rest, so the last entry is
        // tested by now. For "/usr/bin:/bin", end is 8 and nine characters are dropped, which
        // leaves "/bin".
        if (end == std::string_view::npos) break;
        directories.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// A file that cannot be opened gives an empty string and a short one gives just the bytes it has,
// so callers need no separate error check.
std::string firstBytes(const std::filesystem::path& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Patch streams carry no file modes, so a native game program arrives
// without its executable bit; its owner may run it, so the launcher adds the
// bit before starting it, as a Linux player would by hand.
void letOwnerExecute(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::permissions(file, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ignored);
}

}  // namespace

bool openWithShell(const std::string& target, const std::filesystem::path& workingDirectory) {
    try {
        // An empty working directory stands for the current one. Joining `directory / target`
        // below leaves an absolute target unchanged.
        std::filesystem::path directory =
            std::filesystem::absolute(workingDirectory.empty() ? std::filesystem::current_path() : workingDirectory);
        const std::string header = firstBytes(directory / target, 4);
        // Four bytes cover the longest signature tested. The ELF literal is split because E is a
        // hex digit and would otherwise be read as part of the \x7f escape.
        LaunchFacts facts{findOnPath("xdg-open"), findOnPath("wine"), header.starts_with("MZ"),
                          header ==
                                  "\x7f"
                                  "ELF" ||
                              header.starts_with("#!")};
        if (facts.hasNativeHeader) letOwnerExecute(directory / target);
        auto command = launchCommandFor(target, directory, facts);
        // An empty command means that there is nothing to start, and it must not be dereferenced.
        return command && startDetached(*command);
    } catch (const std::exception&) {
        return false;
    }
}

#endif

}  // namespace arvenhold::platform
