#pragma once

#include <QObject>
#include <QPixmap>
#include <QTimer>

#include <functional>

class QPainter;
class QWidget;

namespace arvenhold::dialogs {

// What lies beneath an overlay dialog: a copy of the window it covers, taken
// when the dialog shows and every quarter of a second while it stays (a
// run's bars keep moving beneath). The dialog paints it under its scene,
// whose half-transparent veil then darkens it, so the window stays visible
// under the veil whether or not the desktop composes translucent windows
// (without a compositor they show black). It is no widget of its own, so
// assistive technology sees no empty pane in the dialog. Main thread only;
// an empty copy paints nothing.
class DialogBackdrop final : public QObject {
public:
    DialogBackdrop(std::function<QPixmap()> copyBeneath, QWidget& dialog);

    // The dialog shows: a fresh copy now and every quarter of a second.
    void start();
    // The dialog hides: the copy goes.
    void stop();
    // Takes a fresh copy and repaints the dialog.
    void refresh();
    // Paints the copy at the dialog's top left.
    void paint(QPainter& painter) const;

private:
    std::function<QPixmap()> copyBeneath_;
    QWidget& dialog_;
    QPixmap copy_;
    QTimer refreshTimer_;
};

}  // namespace arvenhold::dialogs
