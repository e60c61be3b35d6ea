/*
 * Presents a painted scene to assistive technology as a tree: the scene widget is the parent, and
 * its visible controls with access data come first among the children, followed by real child
 * widgets. Control interfaces are created on first request, registered with Qt and remembered by
 * id, so a control keeps the same interface until the parent's destructor deletes it. Texts,
 * states and actions are read from the control at each query, so nothing has to be refreshed here.
 */
#include "skin/SceneAccessible.h"

#include "skin/SceneWidget.h"

#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace arvenhold::skin {
namespace {

// One control of a scene as assistive technology sees it.
class ControlAccessible final : public QAccessibleInterface,
                                public QAccessibleActionInterface,
                                public QAccessibleValueInterface {
public:
    ControlAccessible(SceneWidget* widget, const Control& control) : widget_(widget), control_(control) {}

    bool isValid() const override { return !widget_.isNull(); }
    // A control is not a QObject, so Qt cannot tie this interface to an object's lifetime;
    // SceneAccessible deletes it by id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(widget_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        // access() is dereferenced unchecked here and below: interfaces are made just for controls
        // that have access data, and that data must stay for as long as the interface does.
        const ControlAccess& access = *control_.access();
        switch (kind) {
            case QAccessible::Name:
                return access.name ? access.name() : QString();
            case QAccessible::Description:
                return access.description ? access.description() : QString();
            case QAccessible::Value:
                // Rounded to whole percent: 42.6 is read out as "43 %".
                return access.percent ? QString::number(access.percent(), 'f', 0) + QStringLiteral(" %") : QString();
            default:
                return {};
        }
    }

    QRect rect() const override {
        if (!widget_) return {};
        // Rounds outwards so that the whole control is covered: a left edge of 10.5 with width 20
        // becomes left 10 with width 21.
        const QRect local = control_.rect().toAlignedRect();
        return QRect(widget_->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override { return control_.access()->role; }

    QAccessible::State state() const override {
        const ControlAccess& access = *control_.access();
        QAccessible::State state;
        // An interface outlives the hiding of its control, so a client still holding one learns of
        // it here.
        state.invisible = !control_.visible();
        state.focusable = static_cast<bool>(access.activate);
        // The focus chain keeps its current control even while the widget lacks keyboard focus, so
        // both must agree.
        state.focused = widget_ && widget_->hasFocus() && widget_->scene().focus().current() == &control_;
        state.selectable = static_cast<bool>(access.selected);
        state.selected = access.selected && access.selected();
        state.disabled = access.disabled;
        state.busy = access.busy && access.busy();
        state.readOnly = !access.activate;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The result is an untyped pointer, so the cast must first select the right base; with
        // several bases their addresses can differ.
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        // Offering the value interface only with a percent source is what lets currentValue call
        // percent without a check.
        if (type == QAccessible::ValueInterface && control_.access()->percent)
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        return control_.access()->activate && control_.visible() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // Checked again because the control may have been hidden since the client asked for the
        // action names.
        if (name == pressAction() && control_.access()->activate && control_.visible()) control_.access()->activate();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override { return control_.access()->percent(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    QPointer<SceneWidget> widget_;
    const Control& control_;
};

QAccessibleInterface* sceneFactory(const QString&, QObject* object) {
    // Null for other objects lets Qt go on to its remaining factories.
    if (auto* widget = qobject_cast<SceneWidget*>(object)) return new SceneAccessible(widget);
    return nullptr;
}

}  // namespace

SceneAccessible::SceneAccessible(SceneWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

SceneAccessible::~SceneAccessible() {
    for (const auto& [control, id] : ids_) QAccessible::deleteAccessibleInterface(id);
}

SceneWidget* SceneAccessible::sceneWidget() const { return static_cast<SceneWidget*>(widget()); }

// Gives the controls in paint order. The list is built anew at each call, so a child's index
// shifts when a control before it is shown or hidden.
std::vector<const Control*> SceneAccessible::shownControls() const {
    std::vector<const Control*> shown;
    for (const auto& control : sceneWidget()->scene().controls()) {
        if (control->visible() && control->access()) shown.push_back(control.get());
    }
    return shown;
}

// Returns the same interface for a control at each call; indexOfChild relies on this when it
// compares pointers. The key is the control's address, so the control must outlive its entry.
QAccessibleInterface* SceneAccessible::interfaceFor(const Control& control) const {
    auto found = ids_.find(&control);
    if (found == ids_.end()) {
        // Registration hands the interface over to Qt's cache, and the id is kept to find and
        // delete it later.
        const QAccessible::Id id =
            QAccessible::registerAccessibleInterface(new ControlAccessible(sceneWidget(), control));
        found = ids_.emplace(&control, id).first;
    }
    return QAccessible::accessibleInterface(found->second);
}

int SceneAccessible::childCount() const {
    return static_cast<int>(shownControls().size()) + QAccessibleWidget::childCount();
}

QAccessibleInterface* SceneAccessible::child(int index) const {
    const std::vector<const Control*> shown = shownControls();
    if (index < 0) return nullptr;
    if (index < static_cast<int>(shown.size())) return interfaceFor(*shown[index]);
    // Indices past the controls go to the child widgets: with 3 controls shown, index 4 is child
    // widget 1.
    return QAccessibleWidget::child(index - static_cast<int>(shown.size()));
}

int SceneAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::vector<const Control*> shown = shownControls();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (interfaceFor(*shown[i]) == child) return static_cast<int>(i);
    }
    const int widgetIndex = QAccessibleWidget::indexOfChild(child);
    // The reverse of the shift in child: child widget 1 behind 3 controls gives 4, while -1 must
    // stay -1 and not become a valid index.
    return widgetIndex < 0 ? -1 : widgetIndex + static_cast<int>(shown.size());
}

QAccessibleInterface* SceneAccessible::childAt(int x, int y) const {
    // Child widgets lie above the painted scene, so they are asked first, in the same global
    // coordinates; controls need the point in the widget's own.
    if (QAccessibleInterface* real = QAccessibleWidget::childAt(x, y)) return real;
    const QPointF point = sceneWidget()->mapFromGlobal(QPoint(x, y));
    const std::vector<const Control*> shown = shownControls();
    // Searched from the end, as later controls are painted over earlier ones.
    const auto top = std::find_if(shown.rbegin(), shown.rend(),
                                  [point](const Control* control) { return control->rect().contains(point); });
    return top == shown.rend() ? nullptr : interfaceFor(**top);
}

QAccessibleInterface* SceneAccessible::focusChild() const {
    const Control* focused = sceneWidget()->scene().focus().current();
    // Without widget focus, or when the current control has no access data, the answer is left to
    // the child widgets.
    if (!sceneWidget()->hasFocus() || !focused || !focused->access()) return QAccessibleWidget::focusChild();
    return interfaceFor(*focused);
}

void installSceneAccessibility() {
    // The static initialiser runs once, so repeated calls do not install the factory again; the
    // comma supplies a value because installFactory returns none.
    static const bool installed = (QAccessible::installFactory(sceneFactory), true);
    Q_UNUSED(installed);
}

}  // namespace arvenhold::skin
