#include "app/TextNewsView.h"

#include "app/NewsResources.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

#include <algorithm>
#include <QFrame>
#include <QImage>
#include <QMetaObject>
#include <QStringConverter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <map>
#include <string>
#include <utility>

namespace arvenhold::app {
namespace {

constexpr long connectTimeoutMs = 10'000;
constexpr long readTimeoutMs = 15'000;
constexpr long totalTimeoutMs = 60'000;

QString addressKey(const QUrl& address) { return address.adjusted(QUrl::RemoveFragment).toString(); }

// The page's text in the encoding its bytes or its <meta> name; UTF-8 when
// they name none this build can decode.
QString decodeHtml(const QByteArray& bytes) {
    const auto encoding = QStringConverter::encodingForHtml(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

// The browser that serves every resource from what the view fetched: Qt's
// own loading would read files and never goes through the engine's client.
// A resource not fetched is empty bytes, not a null value, for which the
// document would read a file: address itself.
class FetchedResourceBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    std::map<QString, QVariant> resources;

    QVariant loadResource(int, const QUrl& name) override {
        const auto found = resources.find(addressKey(document()->baseUrl().resolved(name)));
        return found == resources.end() ? QVariant(QByteArray()) : found->second;
    }
};

}  // namespace

struct TextNewsView::Page {
    bool fetched = false;
    QUrl address;
    QString html;
    std::map<QString, QVariant> resources;
};

TextNewsView::TextNewsView(QWidget* parent) : NewsView(parent), browser_(new FetchedResourceBrowser(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { followLink(link); });
    fetcher_ = std::jthread([this](std::stop_token stop) { fetchLoop(std::move(stop)); });
}

TextNewsView::~TextNewsView() {
    fetcher_.request_stop();
    {
        std::lock_guard hold(lock_);
        ++generation_;
        if (client_) client_->Disconnect();
    }
    fetcher_.join();
}

void TextNewsView::loadMainFrame(const QString& address) {
    const QUrl url(address);
    std::lock_guard hold(lock_);
    pending_ = Request{url, ++generation_};
    if (client_) client_->Disconnect();
    wake_.notify_one();
}

void TextNewsView::fetchLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        Request request;
        std::unique_ptr<platform::HttpClient> client;
        {
            std::unique_lock hold(lock_);
            if (!wake_.wait(hold, stop, [this] { return pending_.has_value(); })) return;
            request = *std::exchange(pending_, std::nullopt);
            try {
                client = std::make_unique<platform::HttpClient>();
            } catch (const std::exception&) {
                platform::logCurrentException("news view client", {}, request.address.toString().toStdString());
                continue;
            }
            client_ = client.get();
        }
        client->setConnectTimeoutMs(connectTimeoutMs);
        client->setReadTimeoutMs(readTimeoutMs);
        client->setTotalTimeoutMs(totalTimeoutMs);
        client->StopWhen([this, request, stop] { return stop.stop_requested() || superseded(request); });
        Page page = fetch(request, *client);
        {
            std::lock_guard hold(lock_);
            client_ = nullptr;
        }
        client.reset();
        if (superseded(request)) continue;
        QMetaObject::invokeMethod(
            this, [this, request, page = std::move(page)]() mutable { show(request, page); }, Qt::QueuedConnection);
    }
}

TextNewsView::Page TextNewsView::fetch(const Request& request, platform::HttpClient& client) {
    Page page;
    page.address = request.address;
    const std::string pageUrl = request.address.toString().toStdString();
    if (!isWebAddress(request.address)) {
        platform::logFailure({.what = "news page (not a web address)", .url = pageUrl});
        return page;
    }
    try {
        const std::string body = client.Get(pageUrl, maxPageBytes);
        page.html = decodeHtml(QByteArray::fromStdString(body));
        page.fetched = true;
    } catch (const std::exception&) {
        platform::logCurrentException("news page", {}, pageUrl);
        return page;
    }
    std::vector<NewsResource> wanted = htmlResources(page.html, request.address);
    for (std::size_t i = 0; i < wanted.size() && i < maxResources && !superseded(request); ++i) {
        const NewsResource resource = wanted[i];
        const std::string url = resource.address.toString().toStdString();
        try {
            const QByteArray bytes = QByteArray::fromStdString(client.Get(url, maxResourceBytes));
            if (resource.kind == NewsResource::Kind::StyleSheet) {
                const QString css = QString::fromUtf8(bytes);
                page.resources[addressKey(resource.address)] = css;
                // A picture that the page names too is fetched once.
                for (NewsResource& picture : styleSheetResources(css, resource.address))
                    if (std::none_of(wanted.begin(), wanted.end(),
                                     [&](const NewsResource& known) { return known.address == picture.address; }))
                        wanted.push_back(picture);
            } else {
                QImage image = QImage::fromData(bytes);
                if (image.isNull()) {
                    platform::logFailure({.what = "news picture (not a picture this build reads)", .url = url});
                    continue;
                }
                page.resources[addressKey(resource.address)] = image;
            }
        } catch (const std::exception&) {
            platform::logCurrentException("news page resource", {}, url);
        }
    }
    return page;
}

void TextNewsView::show(const Request& request, Page& page) {
    if (superseded(request)) return;
    auto* browser = static_cast<FetchedResourceBrowser*>(browser_);
    browser->resources = std::move(page.resources);
    browser->document()->setBaseUrl(page.address);
    if (page.fetched)
        browser->setHtml(page.html);
    else
        browser->clear();
    const bool changed = shown_ != page.address;
    shown_ = page.address;
    if (changed && onAddressChange) onAddressChange(shown_.toString());
}

void TextNewsView::followLink(const QUrl& link) {
    const QUrl target = shown_.resolved(link);
    if (target.hasFragment() && addressKey(target) == addressKey(shown_)) {
        browser_->scrollToAnchor(target.fragment());
        return;
    }
    const std::uint64_t before = generation_.load();
    if (onAddressChange) onAddressChange(target.toString());
    if (generation_.load() == before) loadMainFrame(target.toString());
}

}  // namespace arvenhold::app
