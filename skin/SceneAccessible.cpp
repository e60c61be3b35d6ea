#include "skin/SceneAccessible.h"

#include "skin/SceneWidget.h"

#include <QAccessibleActionInterface>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace arvenhold::skin {

QString percentText(double percent) { return QString::number(percent, 'f', 0) + QStringLiteral(" %"); }

namespace {

constexpr int rowTolerance = 20;

// One control of a scene as assistive technology sees it.
class ControlAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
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
        const ControlAccess& access = *control_.access();
        switch (kind) {
            case QAccessible::Name:
                return access.name ? access.name() : QString();
            case QAccessible::Description:
                if (access.percent) return percentText(access.percent());
                return access.description ? access.description() : QString();
            case QAccessible::Value:
                return access.percent ? percentText(access.percent()) : QString();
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
        state.invisible = !control_.visible() || !widget_ || !widget_->isVisible();
        state.focusable = static_cast<bool>(access.activate);
        state.focused = widget_ && widget_->hasFocus() && widget_->scene().focus().current() == &control_;
        state.selectable = static_cast<bool>(access.selected);
        state.selected = access.selected && access.selected();
        state.disabled = access.disabled;
        state.busy = access.busy && access.busy();
        state.readOnly = !access.activate;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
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

std::vector<SceneAccessible::Entry> SceneAccessible::readingOrder() const {
    struct Placed {
        Entry entry;
        QRect rect;
    };
    std::vector<Placed> placed;
    for (const auto& control : sceneWidget()->scene().controls()) {
        if (control->visible() && control->access() && !control->access()->realWidget)
            placed.push_back({{control.get(), -1}, control->rect().toAlignedRect()});
    }
    // A real child takes its place even while hidden (the news page before
    // the server list came), where its screen rectangle would be empty.
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
        QAccessibleInterface* real = QAccessibleWidget::child(i);
        auto* child = real ? qobject_cast<QWidget*>(real->object()) : nullptr;
        placed.push_back({{nullptr, i}, child ? child->geometry() : QRect()});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.rect.top() < b.rect.top(); });
    // Rows: each begins at the highest top not yet taken; then left to right.
    for (auto row = placed.begin(); row != placed.end();) {
        const int rowTop = row->rect.top();
        const auto end = std::find_if(row, placed.end(),
                                      [rowTop](const Placed& p) { return p.rect.top() - rowTop >= rowTolerance; });
        std::stable_sort(row, end, [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
        row = end;
    }
    std::vector<Entry> order;
    for (const Placed& p : placed) order.push_back(p.entry);
    return order;
}

QAccessibleInterface* SceneAccessible::interfaceOf(const Entry& entry) const {
    return entry.control ? interfaceFor(*entry.control) : QAccessibleWidget::child(entry.widgetIndex);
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

int SceneAccessible::childCount() const { return static_cast<int>(readingOrder().size()); }

QAccessibleInterface* SceneAccessible::child(int index) const {
    const std::vector<Entry> order = readingOrder();
    if (index < 0 || index >= static_cast<int>(order.size())) return nullptr;
    return interfaceOf(order[index]);
}

int SceneAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::vector<Entry> order = readingOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (interfaceOf(order[i]) == child) return static_cast<int>(i);
    }
    return -1;
}

QAccessibleInterface* SceneAccessible::childAt(int x, int y) const {
    if (QAccessibleInterface* real = QAccessibleWidget::childAt(x, y)) return real;
    const QPointF point = sceneWidget()->mapFromGlobal(QPoint(x, y));
    const auto& controls = sceneWidget()->scene().controls();
    const auto top = std::find_if(controls.rbegin(), controls.rend(), [point](const auto& control) {
        return control->visible() && control->access() && !control->access()->realWidget &&
               control->rect().contains(point);
    });
    return top == controls.rend() ? nullptr : interfaceFor(**top);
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
