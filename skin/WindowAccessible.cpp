/*
 * Supplies Qt's accessibility layer with interfaces for the application object and for top-level
 * widgets that carry a role. setWindowRole stores the role as a dynamic property and installs
 * windowFactory, which reads the property back when Qt first needs an interface for that widget.
 * Qt then keeps the interface, so the role has to be set before that. announceWindow sends events
 * and relies on the same interface to recognise an alert.
 */
#include "skin/WindowAccessible.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace arvenhold::skin {
namespace {

constexpr const char* roleProperty = "arvenholdAccessibleRole";

// The application with only the windows of its widgets as children. The web
// view renders into a window of its own that is never shown (titled
// "Offscreen"); listed, it would be a second, empty top-level frame.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(windows().size()); }

    QAccessibleInterface* child(int index) const override {
        const std::vector<QObject*> shown = windows();
        // The list is rebuilt on every call, so an index taken from an earlier childCount may be
        // past the end by now.
        if (index < 0 || index >= static_cast<int>(shown.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(shown[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QObject*> shown = windows();
        // A null child gives -1, as windows() holds no null entries.
        const auto found = std::find(shown.begin(), shown.end(), child ? child->object() : nullptr);
        return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
    }

private:
    // The top-level windows as Qt's own application lists them, less those
    // that stand for no widget.
    static std::vector<QObject*> windows() {
        std::vector<QObject*> found;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Popup || window->type() == Qt::Desktop) continue;
            QAccessibleInterface* root = window->accessibleRoot();
            // Keeps the widget, not its QWindow, so that child() gets the interface windowFactory
            // made with the stored role.
            if (root && qobject_cast<QWidget*>(root->object())) found.push_back(root->object());
        }
        return found;
    }
};

QAccessibleInterface* windowFactory(const QString&, QObject* object) {
    if (object && object == QCoreApplication::instance()) return new ApplicationAccessible;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow()) return nullptr;
    const QVariant role = widget->property(roleProperty);
    // Null leaves the object to Qt's other factories, so a window without a stored role keeps its
    // default interface.
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void setWindowRole(QWidget& window, QAccessible::Role role) {
    // The static initialiser runs once, on the first call.
    static const bool installed = (QAccessible::installFactory(windowFactory), true);
    Q_UNUSED(installed);
    window.setProperty(roleProperty, static_cast<int>(role));
}

void announceWindow(QWidget& window, bool shown) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent change(&window, shown ? QAccessible::DialogStart : QAccessible::DialogEnd);
    QAccessible::updateAccessibility(&change);
    QAccessibleInterface* windowInterface = QAccessible::queryAccessibleInterface(&window);
    // An alert being shown sends DialogStart, then Alert; one going away sends only DialogEnd.
    if (shown && windowInterface && windowInterface->role() == QAccessible::AlertMessage) {
        QAccessibleEvent alert(&window, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

}  // namespace arvenhold::skin
