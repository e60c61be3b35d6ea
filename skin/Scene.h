#pragma once

#include "skin/AreaControl.h"
#include "skin/BarControl.h"
#include "skin/Control.h"
#include "skin/FocusChain.h"
#include "skin/ImageControl.h"
#include "skin/LabelControl.h"

#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace arvenhold::skin {

// The ordered, named controls of one window. Paint order is the order in
// which they were added: a later control is drawn over an earlier one, and
// among the controls under the pointer the latest visible one that takes
// pointer events receives them. No control clips another.
class Scene {
public:
    explicit Scene(QSize size);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    QSize size() const { return size_; }

    template <class C, class... Args>
    C& add(Args&&... args) {
        auto control = std::make_unique<C>(std::forward<Args>(args)...);
        C& added = *control;
        adopt(std::move(control));
        return added;
    }

    // Lookup by name; throws std::out_of_range when there is no control of
    // that name and kind.
    Control& control(const QString& name) const;
    ImageControl& image(const QString& name) const;
    LabelControl& label(const QString& name) const;
    BarControl& bar(const QString& name) const;
    AreaControl& area(const QString& name) const;
    Control* find(const QString& name) const;

    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

    // The topmost visible control under the point that takes pointer events,
    // whatever its opacity; null when there is none.
    Control* receiverAt(QPointF point) const;

    // The tool tip of the topmost visible control over the point that has
    // one (labels too, though they take no pointer events); empty for none.
    QString toolTipAt(QPointF point) const;

    void paint(QPainter& painter) const;

    // Called after any control changed (for a repaint).
    void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }
    // Called with the control after it changed (for assistive technology).
    void setControlChangeHandler(std::function<void(const Control&)> handler) {
        controlChangeHandler_ = std::move(handler);
    }

    // The keyboard focus among the controls.
    FocusChain& focus() { return focus_; }
    const FocusChain& focus() const { return focus_; }

private:
    void adopt(std::unique_ptr<Control> control);
    template <class C>
    C& typed(const QString& name) const;

    QSize size_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::function<void()> changeHandler_;
    std::function<void(const Control&)> controlChangeHandler_;
    FocusChain focus_;
};

}  // namespace arvenhold::skin
