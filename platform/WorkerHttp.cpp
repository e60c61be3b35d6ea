#include "platform/WorkerHttp.h"

namespace arvenhold::platform {

HttpClient& WorkerHttp::create(Events events) {
    auto client = std::make_unique<HttpClient>();
    client->OnWorkBegin = std::move(events.begin);
    client->OnWork = std::move(events.work);
    client->OnWorkEnd = std::move(events.end);
    client->StopWhen([this] { return disconnected_.load(); });
    std::unique_ptr<HttpClient> released;
    std::lock_guard lock(lock_);
    released = std::move(client_);
    client_ = std::move(client);
    return *client_;
}

void WorkerHttp::release() {
    std::unique_ptr<HttpClient> released;
    std::lock_guard lock(lock_);
    released = std::move(client_);
}

void WorkerHttp::disconnect() {
    std::lock_guard lock(lock_);
    disconnected_ = true;
    if (client_) client_->Disconnect();
}

}  // namespace arvenhold::platform
