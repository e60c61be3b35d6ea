#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace arvenhold::app {

// The browser view of the news page (ChromiumFMX1): loads an address into its
// main frame and reports every change of the address it shows.
class NewsView : public QWidget {
public:
    using QWidget::QWidget;

    virtual void loadMainFrame(const QString& address) = 0;

    // Called with the new address whenever the shown address changes.
    std::function<void(const QString& address)> onAddressChange;
};

// The view of this build: Qt WebEngine when built with it, otherwise the
// text news view (TextNewsView.h).
NewsView* createNewsView(QWidget* parent);

}  // namespace arvenhold::app
