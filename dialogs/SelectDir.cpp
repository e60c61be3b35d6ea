#include "dialogs/SelectDir.h"

#include "app/LauncherState.h"
#include "app/StatusTexts.h"

namespace arvenhold::dialogs {

TSelectDir::TSelectDir(const app::LauncherState& state, FolderBrowser& browser) : state_(state), browser_(browser) {}

std::string TSelectDir::SelectDirectoryC() {
    std::optional<std::string> instruction =
        app::textInLanguage(state_.getLanguage(), "Выберите каталог", "Choose Directory");
    if (!instruction) return {};
    return browser_.browseForFolder(*instruction);
}

}  // namespace arvenhold::dialogs
