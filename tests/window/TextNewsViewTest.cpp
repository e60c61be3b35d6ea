#include "app/NewsResources.h"
#include "app/TextNewsView.h"
#include "tests/common/LoopbackServer.h"
#include "tests/window/ServeEvents.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace arvenhold::app {
namespace {

using Kind = NewsResource::Kind;

struct ResourceCase {
    const char* name;
    const char* html;
    std::vector<NewsResource> expected;
};

NewsResource image(const char* address) { return {Kind::Image, QUrl(QString::fromLatin1(address))}; }
NewsResource sheet(const char* address) { return {Kind::StyleSheet, QUrl(QString::fromLatin1(address))}; }

TEST(NewsResources, PagesNameTheirSheetsAndPicturesResolvedAgainstThePage) {
    const QUrl base(QStringLiteral("https://news.example/upd/3?lang=eng"));
    const ResourceCase cases[] = {
        {"quoted either way or bare",
         "<img src=\"a.png\"><IMG SRC='b.png'><img alt=x src=c.png>",
         {image("https://news.example/upd/a.png"), image("https://news.example/upd/b.png"),
          image("https://news.example/upd/c.png")}},
        {"a style sheet link, not an icon link",
         "<link rel=\"icon\" href=\"i.ico\"><link href=\"/s/news.css\" rel=\"alternate stylesheet\">",
         {sheet("https://news.example/s/news.css")}},
        {"CSS in a style block, a style attribute and a background attribute",
         "<style>body { background-image: url( 'bg.png' ) }</style>"
         "<div style=\"background: url(&quot;tile.png&quot;)\"></div><td background=\"/cell.png\">",
         {image("https://news.example/upd/bg.png"), image("https://news.example/upd/tile.png"),
          image("https://news.example/cell.png")}},
        {"scripts and comments name nothing",
         "<script>var s = '<img src=\"x.png\">';</script><!-- <img src=y.png> -->",
         {}},
        {"only web addresses, each once, entities decoded",
         "<img src=\"data:image/png;base64,AAAA\"><img src=\"file:///etc/passwd\"><img src=\"javascript:go()\">"
         "<img src=\"p.png?a=1&amp;b=2\"><img src=\"p.png?a=1&b=2#top\"><img src=\"http://cdn.example/q.png\">",
         {image("https://news.example/upd/p.png?a=1&b=2"), image("http://cdn.example/q.png")}},
        {"a data- attribute is not the source",
         "<img data-src=\"lazy.png\" src=\"real.png\">",
         {image("https://news.example/upd/real.png")}},
    };
    for (const ResourceCase& c : cases) EXPECT_EQ(htmlResources(QString::fromUtf8(c.html), base), c.expected) << c.name;
}

TEST(NewsResources, StyleSheetPicturesCountFromTheSheet) {
    const QUrl base(QStringLiteral("https://news.example/s/news.css"));
    EXPECT_EQ(styleSheetResources(QStringLiteral("h1 { background-image: url(../pic/h.png) }"), base),
              std::vector<NewsResource>{image("https://news.example/pic/h.png")});
}

std::string pngBytes(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

using testing::serveEventsUntil;

class TextNewsViewTest : public ::testing::Test {
protected:
    TextNewsViewTest() {
        server.server.Get("/upd/3", [this](const httplib::Request&, httplib::Response& response) {
            ++pageRequests;
            response.set_content(page, "text/html; charset=utf-8");
        });
        server.server.Get("/upd/news.css", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("p { color: #ff0000 } h1 { background-image: url(../pic/banner.png) }", "text/css");
        });
        server.server.Get("/upd/pic.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(pngBytes(7, 5), "image/png");
        });
        server.server.Get("/pic/banner.png", [this](const httplib::Request&, httplib::Response& response) {
            ++bannerRequests;
            response.set_content(pngBytes(3, 2), "image/png");
        });
        server.server.Get("/upd/second", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<p>Second page</p>", "text/html");
        });
        server.server.Get("/upd/slow", [this](const httplib::Request&, httplib::Response& response) {
            ++slowRequests;
            server.stall(std::chrono::seconds(30));
            response.set_content("<p>Slow page</p>", "text/html");
        });
        server.server.Get("/elsewhere", [this](const httplib::Request&, httplib::Response& response) {
            ++elsewhereRequests;
            response.set_content("<p>Elsewhere</p>", "text/html");
        });
        server.start();
        view = std::make_unique<TextNewsView>(nullptr);
        view->onAddressChange = [this](const QString& address) {
            reported.push_back(address);
            if (onReport) onReport(address);
        };
    }

    QString url(const std::string& path) const { return QString::fromStdString(server.url(path)); }
    QString text() const { return view->browser()->toPlainText(); }
    bool shows(const char* words) {
        return serveEventsUntil([&] { return text().contains(QString::fromUtf8(words)); });
    }

    std::string page =
        "<html><head><link rel=\"stylesheet\" href=\"news.css\"></head>"
        "<body><h1>Riders</h1><p>\xd0\x9d\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x81\xd1\x82\xd0\xb8 of the week</p>"
        "<img src=\"pic.png\"><a href=\"second\">more</a></body></html>";
    std::atomic<int> pageRequests{0};
    std::atomic<int> bannerRequests{0};
    std::atomic<int> elsewhereRequests{0};
    std::atomic<int> slowRequests{0};
    std::vector<QString> reported;
    std::function<void(const QString&)> onReport;
    std::unique_ptr<TextNewsView> view;
    // Declared last: stops first, before the members its handlers use.
    testing::LoopbackServer server;
};

TEST_F(TextNewsViewTest, ShowsThePageWithItsSheetAndPicturesFetchedThroughTheClient) {
    view->loadMainFrame(url("/upd/3"));
    ASSERT_TRUE(shows("\xd0\x9d\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x81\xd1\x82\xd0\xb8 of the week"));
    QTextDocument* document = view->browser()->document();
    const QImage picture = document->resource(QTextDocument::ImageResource, QUrl(url("/upd/pic.png"))).value<QImage>();
    EXPECT_EQ(picture.size(), QSize(7, 5));
    EXPECT_TRUE(document->resource(QTextDocument::StyleSheetResource, QUrl(url("/upd/news.css")))
                    .toString()
                    .contains("ff0000"));
    EXPECT_EQ(bannerRequests.load(), 1) << "a picture the style sheet names is fetched too";
    EXPECT_EQ(view->shownAddress(), QUrl(url("/upd/3")));
    EXPECT_EQ(reported, std::vector<QString>{url("/upd/3")});
}

TEST_F(TextNewsViewTest, NothingIsReadFromTheDisk) {
    QTemporaryDir folder;
    const QString file = folder.filePath("local.png");
    QImage(4, 4, QImage::Format_RGB32).save(file, "PNG");
    page = "<p>Local</p><img src=\"" + QUrl::fromLocalFile(file).toString().toStdString() + "\">";
    view->loadMainFrame(url("/upd/3"));
    ASSERT_TRUE(shows("Local"));
    EXPECT_TRUE(view->browser()
                    ->document()
                    ->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(file))
                    .toByteArray()
                    .isEmpty())
        << "a file: picture was read from the disk";
}

TEST_F(TextNewsViewTest, ALinkIsReportedAndLoadedUnlessTheReportLoadsAnotherPage) {
    view->loadMainFrame(url("/upd/3"));
    ASSERT_TRUE(shows("of the week"));
    emit view->browser()->anchorClicked(QUrl(QStringLiteral("second")));
    ASSERT_TRUE(shows("Second page"));
    EXPECT_EQ(reported.at(1), url("/upd/second"));

    // As the window does with an address off the news site: hand it out and
    // load the site again; the link itself is never fetched.
    onReport = [this](const QString& address) {
        if (address.endsWith("/elsewhere")) view->loadMainFrame(url("/upd/3"));
    };
    emit view->browser()->anchorClicked(QUrl(url("/elsewhere")));
    ASSERT_TRUE(shows("of the week"));
    EXPECT_EQ(elsewhereRequests.load(), 0);
}

TEST_F(TextNewsViewTest, ALaterLoadSupersedesAStalledOneAndTheViewClosesAtOnce) {
    view->loadMainFrame(url("/upd/slow"));
    ASSERT_TRUE(serveEventsUntil([&] { return slowRequests.load() == 1; }));
    view->loadMainFrame(url("/upd/second"));
    ASSERT_TRUE(shows("Second page"));
    view->loadMainFrame(url("/upd/slow"));
    ASSERT_TRUE(serveEventsUntil([&] { return slowRequests.load() == 2; }));
    QElapsedTimer timer;
    timer.start();
    view.reset();
    EXPECT_LT(timer.elapsed(), 5000) << "the stalled fetch is cut off, not waited for";
}

TEST_F(TextNewsViewTest, AFailedPageLeavesTheViewEmpty) {
    view->loadMainFrame(url("/upd/3"));
    ASSERT_TRUE(shows("of the week"));
    view->loadMainFrame(url("/upd/missing"));
    ASSERT_TRUE(serveEventsUntil([&] { return view->shownAddress() == QUrl(url("/upd/missing")); }));
    EXPECT_TRUE(text().isEmpty());
    view->loadMainFrame(QStringLiteral("file:///etc/hostname"));
    ASSERT_TRUE(serveEventsUntil([&] { return view->shownAddress().scheme() == "file"; }));
    EXPECT_TRUE(text().isEmpty());
}

}  // namespace
}  // namespace arvenhold::app
