// The client-path rule. A relative path that is accepted joins to a path
// that stays inside the client folder, lexically and after every symbolic
// link is resolved. Against a model of the name rules: what the model
// refuses is refused, and what it accepts is accepted unless it passes a
// link that leads out of the folder or nowhere, or is longer than the file
// system takes.
#include "tests/fuzz/FuzzCheck.h"
#include "core/ClientPath.h"
#include "core/DeviceNames.h"
#include "core/ReservedNames.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {
namespace fs = std::filesystem;

// A client folder with a plain folder "data", a link "inner" to it, a link
// "out" to a folder beside the client folder and a dangling link "gone".
struct ClientFolder {
    fs::path root;
    fs::path client;

    ClientFolder() {
        std::string pattern = (fs::temp_directory_path() / "arvenhold-fuzz-path-XXXXXX").string();
        root = fs::canonical(::mkdtemp(pattern.data()));
        client = root / "client";
        fs::create_directories(client / "data");
        fs::create_directories(root / "outside");
        fs::create_directory_symlink("data", client / "inner");
        fs::create_directory_symlink(root / "outside", client / "out");
        fs::create_directory_symlink(root / "missing", client / "gone");
    }
};

const ClientFolder& folder() {
    static const ClientFolder instance;
    return instance;
}

std::vector<std::string> components(std::string_view relative) {
    std::vector<std::string> parts(1);
    for (char c : relative.substr(1)) {
        if (c == '\\' || c == '/')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

bool modelPlain(const std::string& component) {
    if (component.empty() || component == "." || component == "..") return false;
    if (component.back() == '.' || component.back() == ' ') return false;
    for (unsigned char c : component)
        if (c < 32 || std::string_view("<>:\"|?*#").find(static_cast<char>(c)) != std::string_view::npos) return false;
    // Device names and the run's own names come from the one rule the
    // publisher uses as well; their own tests pin them down.
    return !arvenhold::core::isWindowsDeviceName(component) && !arvenhold::core::isReservedName(component);
}

bool within(const fs::path& path, const fs::path& directory) {
    const auto [dirEnd, pathAt] = std::mismatch(directory.begin(), directory.end(), path.begin(), path.end());
    return dirEnd == directory.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& client = folder().client;
    const std::string_view relative(reinterpret_cast<const char*>(data), size);
    const auto local = arvenhold::core::localPathFor(client, relative);

    const bool led = !relative.empty() && relative.front() == '\\';
    const auto parts = led ? components(relative) : std::vector<std::string>();
    const bool plain = led && std::all_of(parts.begin(), parts.end(), modelPlain);
    const bool leaves = plain && (parts[0] == "out" || parts[0] == "gone");
    // A name or path longer than the file system takes may be refused where
    // the link check meets it; only the safety property holds for those.
    const bool fits =
        client.native().size() + relative.size() < PATH_MAX &&
        std::all_of(parts.begin(), parts.end(), [](const std::string& p) { return p.size() <= NAME_MAX; });
    if (fits) FUZZ_CHECK(local.has_value() == (plain && !leaves));
    if (!plain || leaves) FUZZ_CHECK(!local);

    if (!local) return 0;
    FUZZ_CHECK(within(local->lexically_normal(), client));
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(*local, error);
    FUZZ_CHECK(!error && within(resolved, client));
    return 0;
}
