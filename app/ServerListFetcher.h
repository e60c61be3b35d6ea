#pragma once

#include "core/ServerListFetch.h"
#include "core/ServiceHosts.h"
#include "platform/WorkerThread.h"

#include <optional>

namespace arvenhold::app {

// The start-up fetch of the server list on a worker, so that the window
// shows at once. The hosts and the trust are taken when it is made (main
// thread); the result is read on the main thread once the worker has ended
// (in its end handler). A failed fetch is logged and leaves no result.
// Terminate() does not break the requests: they end by their time-outs.
class ServerListFetcher final : public platform::WorkerThread {
public:
    ServerListFetcher(platform::MainThread& mainThread, core::ServiceHosts hosts,
                      std::optional<core::TrustSettings> trust)
        : WorkerThread(mainThread), hosts_(std::move(hosts)), trust_(std::move(trust)) {}

    // Main thread, after the end: the fetched list, or nothing.
    std::optional<core::FetchedServerList>& result() { return result_; }

protected:
    void Execute() override;

private:
    const core::ServiceHosts hosts_;
    const std::optional<core::TrustSettings> trust_;
    std::optional<core::FetchedServerList> result_;
};

}  // namespace arvenhold::app
