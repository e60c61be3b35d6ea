#include "app/NewsView.h"

#ifdef ARVENHOLD_HAS_WEBENGINE
#include "app/ChromiumView.h"
#else
#include "app/TextNewsView.h"
#endif

namespace arvenhold::app {

// The one place that picks the news view: Qt WebEngine where the build has
// it (Linux), the text news view where it has not (Windows: WebEngine is not
// built with MinGW).
NewsView* createNewsView(QWidget* parent) {
#ifdef ARVENHOLD_HAS_WEBENGINE
    return new ChromiumView(parent);
#else
    return new TextNewsView(parent);
#endif
}

}  // namespace arvenhold::app
