#pragma once

#include "app/NewsView.h"

#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

class QTextBrowser;

namespace arvenhold::platform {
class HttpClient;
}

namespace arvenhold::app {

// The news view of a build without a web engine (the Windows build): the
// page's HTML shown by a QTextBrowser with Qt's rich-text subset of HTML and
// CSS, with its style sheets and pictures. The page and what it names
// (NewsResources.h) come through the engine's HTTP client on a thread of the
// view's own, so the window never waits for the network; nothing is read
// from the disk and no script runs. A click on a link is reported as an
// address change (the window hands addresses off the news site to the
// player's browser and loads the site again); when the report loads no
// other page, the view loads the link itself. A link to a place in the page
// shown scrolls there.
// Main thread only (the fetch thread is the view's own). A page that cannot
// be fetched is logged with its address and leaves the view empty; a
// resource that cannot is logged and left out of the page.
class TextNewsView final : public NewsView {
public:
    // What one page may bring in, so that no host can make the view hold more.
    static constexpr std::size_t maxPageBytes = std::size_t{2} << 20;
    static constexpr std::size_t maxResourceBytes = std::size_t{4} << 20;
    static constexpr std::size_t maxResources = 64;

    explicit TextNewsView(QWidget* parent);
    // Ends the fetch under way and waits for the fetch thread.
    ~TextNewsView() override;

    // Fetches the page and shows it once it and its resources are in; a
    // later call supersedes a fetch still under way. Only http and https
    // addresses are fetched; any other is logged and shows nothing.
    void loadMainFrame(const QString& address) override;

    QTextBrowser* browser() const { return browser_; }
    // The address of the page shown, empty before the first.
    QUrl shownAddress() const { return shown_; }

private:
    struct Request {
        QUrl address;
        std::uint64_t generation = 0;
    };
    struct Page;

    void fetchLoop(std::stop_token stop);
    Page fetch(const Request& request, platform::HttpClient& client);
    bool superseded(const Request& request) const { return generation_.load() != request.generation; }
    void show(const Request& request, Page& page);
    void followLink(const QUrl& link);

    QTextBrowser* browser_;
    QUrl shown_;
    std::atomic<std::uint64_t> generation_{0};
    // Guards `pending_` and `client_` between the main and the fetch thread.
    std::mutex lock_;
    std::condition_variable_any wake_;
    std::optional<Request> pending_;
    platform::HttpClient* client_ = nullptr;
    std::jthread fetcher_;
};

}  // namespace arvenhold::app
