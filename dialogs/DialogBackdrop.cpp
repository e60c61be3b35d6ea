#include "dialogs/DialogBackdrop.h"

#include <QPainter>

namespace arvenhold::dialogs {
namespace {

constexpr int refreshMs = 250;

}  // namespace

DialogBackdrop::DialogBackdrop(std::function<QPixmap()> copyBeneath, QWidget* dialog)
    : QWidget(dialog), copyBeneath_(std::move(copyBeneath)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(dialog->size());
    refreshTimer_.setInterval(refreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { refresh(); });
}

void DialogBackdrop::refresh() {
    copy_ = copyBeneath_ ? copyBeneath_() : QPixmap();
    update();
}

void DialogBackdrop::paintEvent(QPaintEvent*) {
    if (copy_.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, copy_);
}

void DialogBackdrop::showEvent(QShowEvent*) {
    refresh();
    refreshTimer_.start();
}

void DialogBackdrop::hideEvent(QHideEvent*) {
    refreshTimer_.stop();
    copy_ = QPixmap();
}

}  // namespace arvenhold::dialogs
