#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace arvenhold::dialogs {

// What lies beneath an overlay dialog, painted by the dialog itself: a copy
// of the window it covers, taken when the dialog shows and every quarter of
// a second while it stays (a run's bars keep moving beneath). The dialog's
// half-transparent veil then darkens this copy, so the window stays visible
// under the veil whether or not the desktop composes translucent windows
// (without a compositor they show black). Main thread only; an empty copy
// paints nothing.
class DialogBackdrop final : public QWidget {
public:
    DialogBackdrop(std::function<QPixmap()> copyBeneath, QWidget* dialog);

    // Takes a fresh copy and repaints.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::function<QPixmap()> copyBeneath_;
    QPixmap copy_;
    QTimer refreshTimer_;
};

}  // namespace arvenhold::dialogs
