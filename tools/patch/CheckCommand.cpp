#include "tools/patch/CheckCommand.h"

#include <fstream>
#include <stdexcept>

#include "core/IniFileSettingsStore.h"
#include "core/LauncherState.h"
#include "platform/PlainMainThread.h"
#include "tools/patch/ConsoleUpdateView.h"
#include "tools/patch/InterruptWatcher.h"
#include "update/ThreadManager.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace arvenhold::patch {
namespace fs = std::filesystem;
namespace {

// ($XDG_CONFIG_HOME or ~/.config)/arvenhold/patch.ini
fs::path settingsFile() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (configHome && *configHome) {
        base = configHome;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".config";
    }
    return base / "arvenhold" / "patch.ini";
}

// The root key of --trust-root: the first line of FILE.pub.
std::string readTrustRoot(const std::string& file) {
    std::ifstream in(file);
    std::string key;
    if (!in || !std::getline(in, key)) throw std::runtime_error("cannot read the root key " + file);
    return key;
}

void prepareState(core::LauncherState& state, const CheckOptions& options) {
    if (options.downloadHost) state.hosts.downloadHost = *options.downloadHost;
    if (options.customListHost) state.hosts.customListHost = *options.customListHost;
    state.language = options.language;
    state.serverNum = options.server;
    state.criticalCheck = options.quickCheck;
    state.canUpdate = true;
    state.setURL(state.hosts.patchListBaseUrl(options.server));
}

int exitStatusOf(update::UpdateOutcome outcome) {
    switch (outcome) {
        case update::UpdateOutcome::UpToDate:
        case update::UpdateOutcome::Updated:
            return exitSuccess;
        case update::UpdateOutcome::Cancelled:
            return exitCancelled;
        case update::UpdateOutcome::Failed:
            break;
    }
    return exitFailure;
}

}  // namespace

int runCheck(const CheckOptions& options) {
    std::setlocale(LC_TIME, "");
    core::LauncherState state;
    try {
        // Read before the client directory becomes the current directory.
        if (options.trustRootFile) state.trustRootKeyHex = readTrustRoot(*options.trustRootFile);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "arvenhold-patch: %s\n", error.what());
        return exitFailure;
    }
    try {
        fs::create_directories(options.directory);
        fs::current_path(options.directory);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "arvenhold-patch: cannot use %s: %s\n", options.directory.c_str(), error.what());
        return exitFailure;
    }

    core::IniFileSettingsStore store(settingsFile());
    state.RegistreU = &store;
    prepareState(state, options);

    platform::PlainMainThread mainThread;
    ConsoleUpdateView view(stdout, stderr, ::isatty(STDERR_FILENO) == 1);
    bool finished = false;
    update::UpdateOutcome outcome = update::UpdateOutcome::Failed;

    auto* worker = new update::ThreadForDownLoad(mainThread, state, view);
    worker->onRunEnded = [&](update::UpdateOutcome ended) {
        finished = true;
        outcome = ended;
    };
    // The cancel runs on the main thread; the worker is alive until `finished`.
    InterruptWatcher watcher([&] {
        mainThread.post([&] {
            if (!finished) update::cancelUpdateRun(worker);
        });
    });
    worker->Start();
    mainThread.serveUntil([&] { return finished; });
    return exitStatusOf(outcome);
}

}  // namespace arvenhold::patch
