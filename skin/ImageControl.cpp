/*
 * Paints a picture with an opacity that a stored fade may drive. Each fade step goes through
 * setOpacity(), so it also reports a change; the time comes from the caller.
 */
#include "skin/ImageControl.h"

#include <QPainter>

namespace arvenhold::skin {

ImageControl::ImageControl(QString name, QRectF rect, QImage picture, float opacity, bool visible)
    : Control(std::move(name), rect, true), picture_(std::move(picture)), opacity_(opacity) {
    Control::setVisible(visible);
}

void ImageControl::setOpacity(float opacity) {
    // Does not stop a running fade: its next advance overwrites this value.
    opacity_ = opacity;
    changed();
}

void ImageControl::setVisible(bool visible) {
    // Ending the fade first means the image has its final opacity when it is shown again.
    if (!visible) finishFade();
    Control::setVisible(visible);
}

void ImageControl::beginFade(const Fade& fade) {
    fade_ = fade;
    setOpacity(fade.start);
}

void ImageControl::advanceFade(double now) {
    if (!fade_) return;
    // A copy, because reset() destroys the stored fade before its value is read. Resetting first
    // lets the change listener already see the fade as ended.
    const Fade fade = *fade_;
    if (fade.finishedAt(now)) fade_.reset();
    setOpacity(fade.valueAt(now));
}

void ImageControl::finishFade() {
    if (!fade_) return;
    const float target = fade_->target;
    fade_.reset();
    setOpacity(target);
}

void ImageControl::paint(QPainter& painter) const {
    if (picture_.isNull() || opacity_ <= 0) return;
    painter.save();
    painter.setOpacity(opacity_);
    painter.drawImage(rect().topLeft(), picture_);
    painter.restore();
}

}  // namespace arvenhold::skin
