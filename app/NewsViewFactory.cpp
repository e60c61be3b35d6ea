#include "app/NewsView.h"

#ifdef ARVENHOLD_HAS_WEBENGINE
#include "app/ChromiumView.h"
#endif

namespace arvenhold::app {
namespace {

// The news area of a build without a browser: it stays empty.
class EmptyNewsView final : public NewsView {
public:
    using NewsView::NewsView;
    void loadMainFrame(const QString&) override {}
};

}  // namespace

NewsView* createNewsView(QWidget* parent) {
#ifdef ARVENHOLD_HAS_WEBENGINE
    return new ChromiumView(parent);
#else
    return new EmptyNewsView(parent);
#endif
}

}  // namespace arvenhold::app
