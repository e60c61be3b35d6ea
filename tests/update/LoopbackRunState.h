#pragma once

#include "app/LauncherState.h"
#include "app/SettingsStore.h"

#include <string>

namespace arvenhold::testing {

// Launcher state for a full check of server 1 with English texts, every list
// and file fetched from `host`, ready for a run to start.
inline void prepareLoopbackRun(app::LauncherState& state, app::SettingsStore& store, const std::string& host) {
    state.RegistreU = &store;
    state.hosts.downloadHost = host;
    state.hosts.customListHost = host;
    state.language = 1;
    state.serverNum = 1;
    state.criticalCheck = false;
    state.canUpdate = true;
    state.setURL(state.hosts.patchListBaseUrl(1));
}

}  // namespace arvenhold::testing
