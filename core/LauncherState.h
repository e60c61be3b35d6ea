#pragma once

#include "arvenhold/BuildSettings.h"
#include "core/ServiceHosts.h"
#include "core/SettingsStore.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace arvenhold::core {

// The launcher state that the workers share with the window: one object for
// the life of the program. The window (TForm1) derives from it; the headless
// tools and the tests use it on its own. Fields that workers read while the
// main thread may write them are atomic or behind a lock.
class LauncherState {
public:
    SettingsStore* RegistreU = nullptr;
    ServiceHosts hosts = ServiceHosts::fromBuild();
    // The root key (64 lower-case hex digits) that release manifests are
    // trusted under; set before the first worker starts. Empty: the
    // launcher uses unsigned publishes, as launchers built without one do.
    std::string trustRootKeyHex = build::rootPublicKeyHex;

    std::atomic<std::int32_t> language{0};
    std::atomic<std::int32_t> serverNum{0};
    std::atomic<std::int32_t> messageId{0};
    std::string msg;  // main thread only
    std::atomic<bool> canUpdate{false};
    std::atomic<bool> criticalCheck{false};
    std::atomic<bool> isConnected{false};

    // Patch list base URL of the selected server.
    std::string getURL() const;
    void setURL(std::string url);

    // Any thread: stores the code for the next status display.
    void setStatus(std::int32_t code) { messageId.store(code); }
    // Main thread: msg := the text of messageId when the language is 0 or 1
    // and the code has a text; otherwise msg keeps its value.
    void getStatus();
    // Any thread.
    std::int32_t getLanguage() const { return language.load(); }

private:
    mutable std::mutex urlLock_;
    std::string url_;
};

}  // namespace arvenhold::core
