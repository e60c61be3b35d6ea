/*
 * Carries out one update run for the command line and returns its exit status. The options are
 * first turned into a client directory and UpdateRunSettings, and a failure there ends the command
 * before any worker exists. The download thread then works while the calling thread serves the
 * steps posted to it, an interrupt's cancel among them, until the owner's callback reports the
 * end. The outcome is read from the worker after that.
 */
#include "tools/patch/CheckCommand.h"

#include "arvenhold/BuildSettings.h"
#include "core/Ed25519.h"
#include "core/IniFileSettingsStore.h"
#include "core/ServiceHosts.h"
#include "platform/InterruptWatcher.h"
#include "platform/PlainMainThread.h"
#include "platform/RunOwner.h"
#include "platform/SettingsFolder.h"
#include "platform/StateFolder.h"
#include "platform/Terminal.h"
#include "platform/Utf8Path.h"
#include "tools/patch/ConsoleUpdateView.h"
#include "tools/patch/PatcherState.h"
#include "update/ThreadManager.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace arvenhold::patch {
namespace fs = std::filesystem;
namespace {

fs::path stateFile() { return patcherStateFile(platform::stateFolder(), platform::userSettingsFolder()); }

// The root key of --trust-root (the first line of FILE.pub), or the one
// built in. A file that cannot be read or holds no public key is named.
std::string trustedRootKeyHex(const CheckOptions& options) {
    if (!options.trustRootFile) return build::rootPublicKeyHex;
    const std::string& file = *options.trustRootFile;
    // Cleared so that an error left by an earlier call is not blamed on this file. If it is still
    // 0 after a failed read, the file opened but had nothing in it.
    errno = 0;
    std::ifstream in(platform::pathFromUtf8(file));
    std::string key;
    // A blank first line counts as read; the empty key is then turned down by the check below.
    if (!in || !std::getline(in, key)) {
        const int error = errno;
        throw std::runtime_error("cannot read the root key file " + file +
                                 (error ? std::string(": ") + std::strerror(error) : std::string(": it is empty")));
    }
    if (!core::parsePublicKeyHex(key))
        throw std::runtime_error("the root key file " + file +
                                 " does not begin with a public key (64 lower-case hexadecimal digits): give the "
                                 "root key's FILE.pub");
    return key;
}

// Throws when the root key cannot be used; runCheck() prints the reason.
update::UpdateRunSettings runSettings(const CheckOptions& options, const fs::path& clientDir) {
    core::ServiceHosts hosts = core::ServiceHosts::fromBuild();
    // Must come before the URLs and the trust settings below, which are derived from hosts.
    hosts.setDownloadHosts(options.downloadHosts);
    // The custom lists come from the host given for them, else from the
    // download host given: a tool pointed at one host must not fetch from
    // the build's.
    if (options.customListHost) {
        hosts.customListHost = *options.customListHost;
    } else if (!options.downloadHosts.empty()) {
        hosts.customListHost = options.downloadHosts.front();
    }
    update::UpdateRunSettings settings;
    settings.patchListUrl = hosts.patchListBaseUrl(options.server);
    settings.serverNum = options.server;
    settings.quickCheck = options.quickCheck;
    // Lists are numbered from 1, array places from 0: list 3 goes to customListUrls[2].
    for (int list = 1; list <= 3; ++list) settings.customListUrls[list - 1] = hosts.customListUrl(list);
    settings.clientDir = clientDir;
    settings.mirrorPatchListUrls = hosts.mirrorPatchListBaseUrls(options.server);
    settings.download.maxBytesPerSecond = options.maxBytesPerSecond;
    settings.download.stallTimeout = std::chrono::seconds(options.stallTimeoutSeconds);
    settings.download.minBytesPerSecond = options.minBytesPerSecond;
    settings.delta = options.delta;
    settings.dryRun = options.dryRun;
    settings.trust = core::trustSettingsFor(trustedRootKeyHex(options), hosts.downloadHost);
    return settings;
}

// A run that found nothing to do is as much a success as one that changed files. Failed leaves the
// switch for the shared return, as would any value without a case.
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
    // Only the time category is set, so the way numbers are written is left as it was.
    std::setlocale(LC_TIME, "");
    fs::path clientDir;
    try {
        const fs::path requested = platform::pathFromUtf8(options.directory);
        // A missing directory is created first because canonical() needs an existing path. The
        // absolute result no longer depends on the working directory.
        fs::create_directories(requested);
        clientDir = fs::canonical(requested);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "arvenhold-patch: cannot use %s: %s\n", options.directory.c_str(), error.what());
        return exitFailure;
    }
    update::UpdateRunSettings settings;
    try {
        settings = runSettings(options, clientDir);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "arvenhold-patch: %s\n", error.what());
        return exitFailure;
    }

    // The store, main thread and view are handed to the worker by reference or pointer, so they
    // are declared before the owner and outlive it.
    core::IniFileSettingsStore store(stateFile());
    platform::PlainMainThread mainThread;
    ConsoleUpdateView view(stdout, stderr, platform::isTerminal(stderr), options.language);
    auto worker = std::make_unique<update::ThreadForDownLoad>(mainThread, std::move(settings), view, &store);
    // Moving the unique_ptr into the owner moves the pointer, not the object, so this reference
    // still names the worker. It is read after the run, which requires the owner to keep the
    // worker until then.
    const update::ThreadForDownLoad& run = *worker;
    bool finished = false;

    // The watcher's callback uses both mainThread and owner. Being declared last, the watcher is
    // destroyed before either of them.
    platform::RunOwner owner;
    // The cancel runs on the main thread, where the owner lives.
    platform::InterruptWatcher watcher([&] { mainThread.post([&] { owner.cancel(); }); });
    owner.start(std::move(worker), [&] { finished = true; });
    // Blocks here and runs posted steps until the callback has set finished. A cancel does not
    // leave this loop by itself: the run still has to report its end, and its outcome decides the
    // exit status.
    mainThread.serveUntil([&] { return finished; });
    if (options.dryRun) view.printPlannedTotal();
    return exitStatusOf(run.outcome());
}

}  // namespace arvenhold::patch
