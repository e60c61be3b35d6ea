#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace arvenhold::publish::testing {

// A client of 127.0.0.1:port on a thread of its own: it sends `pieces` one
// every `gap` (the first at once), keeps every byte the server sends, and
// ends when the server closes the connection or the client is destroyed
// (within a tenth of a second). Any thread may ask it.
class SlowClient {
public:
    SlowClient(int port, std::vector<std::string> pieces, std::chrono::milliseconds gap);
    ~SlowClient();
    SlowClient(const SlowClient&) = delete;
    SlowClient& operator=(const SlowClient&) = delete;

    // Waits up to `bound` for the server to close the connection; whether it
    // did.
    bool waitUntilClosed(std::chrono::milliseconds bound);
    // What the server sent so far.
    std::string received();

private:
    void talk(std::vector<std::string> pieces, std::chrono::milliseconds gap);

    int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string received_;
    bool closed_ = false;
    bool leaving_ = false;
    std::thread thread_;
};

// A request head that takes its time: the request line for `target`, then
// `lines` header lines, each a piece of its own (the blank line never comes).
std::vector<std::string> dribbledHead(const std::string& target, int lines = 1000);

}  // namespace arvenhold::publish::testing
