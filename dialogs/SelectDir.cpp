/*
 * Picks the instruction by the launcher's language and returns the picker's answer unchanged.
 */
#include "dialogs/SelectDir.h"

#include "core/LauncherState.h"
#include "core/StatusTexts.h"

namespace arvenhold::dialogs {

// Both references are kept, so the state and the picker must outlive this object.
TSelectDir::TSelectDir(const core::LauncherState& state, FolderBrowser& browser) : state_(state), browser_(browser) {}

std::string TSelectDir::SelectDirectoryC() {
    std::optional<std::string> instruction =
        core::textInLanguage(state_.getLanguage(), "Выберите каталог", "Choose Directory");
    // The caller sees the same empty result as after a cancelled choice.
    if (!instruction) return {};
    return browser_.browseForFolder(*instruction);
}

}  // namespace arvenhold::dialogs
