#pragma once

#include "app/NewsView.h"

class QWebEngineView;

namespace arvenhold::app {

// The news view over Qt WebEngine. Links that ask for a new window are shown
// as an address change of this view, so that they reach the same handler.
class ChromiumView final : public NewsView {
public:
    explicit ChromiumView(QWidget* parent);

    void loadMainFrame(const QString& address) override;

private:
    void reportAddress(const QString& address);

    QWebEngineView* browser_;
};

}  // namespace arvenhold::app
