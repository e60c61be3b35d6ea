/*
 * Picks the path of the state file and, before returning it, carries over the dates from an old
 * file if no state file exists yet.
 */
#include "tools/patch/PatcherState.h"

#include "core/IniFileSettingsStore.h"
#include "platform/Log.h"

#include <string>
#include <system_error>

namespace arvenhold::patch {
namespace fs = std::filesystem;

namespace {

constexpr const char* fileName = "patch.ini";
constexpr const char* section = "Settings";

void moveDates(const fs::path& from, const fs::path& to) {
    try {
        core::IniFileSettingsStore old(from);
        core::IniFileSettingsStore state(to);
        for (int server = 1; server <= 4; ++server) {
            const std::string key = "lastUpdate" + std::to_string(server);
            // A server without a date is skipped, so no empty entry is written for it.
            if (const std::string date = old.ReadString(section, key, ""); !date.empty())
                state.WriteString(section, key, date);
        }
        // Comes last, so that an exception while copying skips the removal and the old dates
        // survive.
        fs::remove(from);
    } catch (const std::exception& error) {
        platform::logFailure({"moving the patcher's dates to the state folder", from.string(), {}, 0, 0, error.what()});
    }
}

}  // namespace

fs::path patcherStateFile(const fs::path& stateFolder, const fs::path& settingsFolder) {
    const fs::path state = stateFolder / fileName;
    const fs::path old = settingsFolder / fileName;
    std::error_code error;
    // With an error_code these tests return false on an error instead of throwing.
    if (!fs::exists(state, error) && fs::is_regular_file(old, error)) moveDates(old, state);
    return state;
}

}  // namespace arvenhold::patch
