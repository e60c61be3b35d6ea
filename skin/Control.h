#pragma once

#include "skin/ControlAccess.h"
#include "skin/MouseHandlers.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace arvenhold::skin {

// One element of a scene: a named rectangle in window pixels that may be
// painted and may take pointer events. Hidden controls neither paint nor take
// events. Every change of a property is reported to the owning scene so that
// the widget showing it repaints.
class Control {
public:
    Control(QString name, QRectF rect, bool takesMouse);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const QString& name() const { return name_; }

    virtual QRectF rect() const { return rect_; }
    void setRect(const QRectF& rect);
    void moveTo(QPointF topLeft);

    bool visible() const { return visible_; }
    virtual void setVisible(bool visible);

    bool takesMouse() const { return takesMouse_; }
    // Visible, taking pointer events, and covering the point.
    bool receivesAt(QPointF point) const;

    MouseHandlers& handlers() { return handlers_; }
    const MouseHandlers& handlers() const { return handlers_; }

    virtual void paint(QPainter& painter) const = 0;

    // How the control shows to the keyboard and assistive technology; null
    // for a control that is only decoration.
    const ControlAccess* access() const { return access_ ? &*access_ : nullptr; }
    void setAccess(ControlAccess access) { access_ = std::move(access); }
    // Shown and with a keyboard action.
    bool focusable() const { return visible_ && access_ && access_->activate; }

    // The text a tool tip over the control shows; empty for none.
    virtual QString toolTip() const { return {}; }

    // Set by the scene; called after every change of a property.
    void setChangeListener(std::function<void()> listener) { changeListener_ = std::move(listener); }

protected:
    void changed() const;

private:
    QString name_;
    QRectF rect_;
    bool visible_ = true;
    bool takesMouse_;
    MouseHandlers handlers_;
    std::optional<ControlAccess> access_;
    std::function<void()> changeListener_;
};

}  // namespace arvenhold::skin
