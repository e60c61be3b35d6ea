#include "dialogs/DialogBackdrop.h"

#include <QPainter>
#include <QWidget>

namespace arvenhold::dialogs {
namespace {

constexpr int refreshMs = 250;

}  // namespace

DialogBackdrop::DialogBackdrop(std::function<QPixmap()> copyBeneath, QWidget& dialog)
    : QObject(&dialog), copyBeneath_(std::move(copyBeneath)), dialog_(dialog) {
    refreshTimer_.setInterval(refreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { refresh(); });
}

void DialogBackdrop::start() {
    refresh();
    refreshTimer_.start();
}

void DialogBackdrop::stop() {
    refreshTimer_.stop();
    copy_ = QPixmap();
}

void DialogBackdrop::refresh() {
    copy_ = copyBeneath_ ? copyBeneath_() : QPixmap();
    dialog_.update();
}

void DialogBackdrop::paint(QPainter& painter) const {
    if (!copy_.isNull()) painter.drawPixmap(0, 0, copy_);
}

}  // namespace arvenhold::dialogs
