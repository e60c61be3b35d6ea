#pragma once

#include "skin/Control.h"
#include "skin/Fade.h"

#include <QImage>

#include <optional>

namespace arvenhold::skin {

// A picture drawn unscaled at the control's top left with the control's
// opacity. A null picture draws nothing; the image still takes pointer events
// over its whole rectangle. Opacity never affects hit testing.
//
// The image carries the opacity fade running on it, if any: the animator
// starts and advances it, and hiding the image ends it at its target.
class ImageControl : public Control {
public:
    ImageControl(QString name, QRectF rect, QImage picture, float opacity, bool visible);

    float opacity() const { return opacity_; }
    void setOpacity(float opacity);

    const QImage& picture() const { return picture_; }

    void setVisible(bool visible) override;

    const std::optional<Fade>& fade() const { return fade_; }
    bool fading() const { return fade_.has_value(); }
    // Replaces any running fade without finishing it and applies its start value.
    void beginFade(const Fade& fade);
    // Sets the opacity the running fade has at `now`; the fade ends at its target.
    void advanceFade(double now);
    // Jumps a running fade to its target and ends it.
    void finishFade();

    void paint(QPainter& painter) const override;

private:
    QImage picture_;
    float opacity_;
    std::optional<Fade> fade_;
};

}  // namespace arvenhold::skin
