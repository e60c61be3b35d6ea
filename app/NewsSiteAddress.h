#pragma once

#include <QString>

#include <chrono>

namespace arvenhold::app {

// An address as the browser view reports it: scheme and host in lower case,
// the scheme's default port left out; the text unchanged when it is no
// valid address. Main thread; no failure.
QString canonicalAddress(const QString& address);

// Whether the address belongs to the news site: its canonical form begins
// with the canonical form of `prefix` ("https://" + web host + "/upd"),
// letter case of the path counting.
bool isOnNewsSite(const QString& address, const QString& prefix);

// Keeps the news view from handing one address to the shell over and over:
// the same address as the last one allowed is refused until a second has
// passed. Main thread only.
class RepeatedAddressGuard {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds quietTime{1000};

    // Whether `address` may go to the shell at `now`; remembers it when so.
    bool allows(const QString& address, Clock::time_point now);

private:
    QString last_;
    Clock::time_point lastAt_{};
};

}  // namespace arvenhold::app
