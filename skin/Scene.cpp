/*
 * Keeps the controls in one list whose order decides what lies on top: painting walks it forwards,
 * while hit testing and tool tips walk it backwards to meet the topmost control first. Controls
 * enter through adopt, which also routes their change notices to the scene's two handlers.
 */
#include "skin/Scene.h"

#include <QPainter>

#include <stdexcept>

namespace arvenhold::skin {

Scene::Scene(QSize size) : size_(size) {}

void Scene::adopt(std::unique_ptr<Control> control) {
    if (find(control->name())) throw std::invalid_argument("duplicate control " + control->name().toStdString());
    // The captured pointer stays good after the move into the list, because the control stays
    // where it is on the heap even when the vector reallocates.
    control->setChangeListener([this, changed = control.get()] {
        if (changeHandler_) changeHandler_();
        if (controlChangeHandler_) controlChangeHandler_(*changed);
    });
    controls_.push_back(std::move(control));
    if (changeHandler_) changeHandler_();
}

Control* Scene::find(const QString& name) const {
    for (const auto& control : controls_) {
        if (control->name() == name) return control.get();
    }
    return nullptr;
}

template <class C>
C& Scene::typed(const QString& name) const {
    // The cast gives null both for a missing name and for a control of another kind, so both end
    // in the same exception.
    auto* control = dynamic_cast<C*>(find(name));
    if (!control) throw std::out_of_range("no such control: " + name.toStdString());
    return *control;
}

Control& Scene::control(const QString& name) const { return typed<Control>(name); }
ImageControl& Scene::image(const QString& name) const { return typed<ImageControl>(name); }
LabelControl& Scene::label(const QString& name) const { return typed<LabelControl>(name); }
BarControl& Scene::bar(const QString& name) const { return typed<BarControl>(name); }
AreaControl& Scene::area(const QString& name) const { return typed<AreaControl>(name); }

Control* Scene::receiverAt(QPointF point) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        if ((*it)->receivesAt(point)) return it->get();
    }
    return nullptr;
}

QString Scene::toolTipAt(QPointF point) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        const Control& control = **it;
        if (!control.visible() || !control.rect().contains(point)) continue;
        // A control without a tip does not end the search: one beneath it at the same point can
        // still supply its own.
        if (QString tip = control.toolTip(); !tip.isEmpty()) return tip;
    }
    return {};
}

void Scene::paint(QPainter& painter) const {
    for (const auto& control : controls_) {
        if (control->visible()) control->paint(painter);
    }
}

}  // namespace arvenhold::skin
