/*
 * Shows the news page in a Qt WebEngine view and sends its address changes through one callback.
 * Ordinary navigation arrives by the browser's urlChanged signal. A link that wants its own window
 * arrives through createWindow instead, whose throwaway page reports the address and refuses to
 * load it. Both paths end in reportAddress.
 */
#include "app/ChromiumView.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace arvenhold::app {
namespace {

// A page for links that want a window of their own: it never shows anything
// and hands the address it is sent to over to the view's handler.
class NewWindowPage final : public QWebEnginePage {
public:
    NewWindowPage(QObject* parent, std::function<void(const QString&)> report)
        : QWebEnginePage(parent), report_(std::move(report)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        report_(url.toString());
        // Deleted later, not at once, because the engine is still inside a call on this page.
        deleteLater();
        return false;
    }

private:
    std::function<void(const QString&)> report_;
};

class NewsPage final : public QWebEnginePage {
public:
    NewsPage(QObject* parent, std::function<void(const QString&)> report)
        : QWebEnginePage(parent), report_(std::move(report)) {}

protected:
    // The new page's parent is this one, so a page that never gets a request is still freed with
    // it.
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowPage(this, report_); }

private:
    std::function<void(const QString&)> report_;
};

}  // namespace

ChromiumView::ChromiumView(QWidget* parent) : NewsView(parent), browser_(new QWebEngineView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    browser_->setPage(new NewsPage(browser_, [this](const QString& address) { reportAddress(address); }));
    connect(browser_, &QWebEngineView::urlChanged, this, [this](const QUrl& url) { reportAddress(url.toString()); });
}

void ChromiumView::loadMainFrame(const QString& address) { browser_->load(QUrl(address)); }

void ChromiumView::reportAddress(const QString& address) {
    // An unset handler is allowed; calling an empty std::function would throw.
    if (onAddressChange) onAddressChange(address);
}

}  // namespace arvenhold::app
