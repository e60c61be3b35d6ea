/*
 * Guards the URL with a lock, since one thread may replace the string while another reads it, and
 * turns the stored status code into display text.
 */
#include "core/LauncherState.h"

#include "core/StatusTexts.h"

namespace arvenhold::core {

std::string LauncherState::getURL() const {
    // The copy is made under the lock, so the caller's string stays valid after a later change.
    std::lock_guard guard(urlLock_);
    return url_;
}

void LauncherState::setURL(std::string url) {
    std::lock_guard guard(urlLock_);
    url_ = std::move(url);
}

void LauncherState::getStatus() {
    std::int32_t lang = getLanguage();
    if (lang != 0 && lang != 1) return;
    if (auto text = statusText(messageId.load())) msg = *text;
}

}  // namespace arvenhold::core
