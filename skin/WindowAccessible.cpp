#include "skin/WindowAccessible.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace arvenhold::skin {
namespace {

constexpr const char* roleProperty = "arvenholdAccessibleRole";

QAccessibleInterface* windowFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow()) return nullptr;
    const QVariant role = widget->property(roleProperty);
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void setWindowRole(QWidget& window, QAccessible::Role role) {
    static const bool installed = (QAccessible::installFactory(windowFactory), true);
    Q_UNUSED(installed);
    window.setProperty(roleProperty, static_cast<int>(role));
}

void announceWindow(QWidget& window, bool shown) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent change(&window, shown ? QAccessible::DialogStart : QAccessible::DialogEnd);
    QAccessible::updateAccessibility(&change);
    QAccessibleInterface* windowInterface = QAccessible::queryAccessibleInterface(&window);
    if (shown && windowInterface && windowInterface->role() == QAccessible::AlertMessage) {
        QAccessibleEvent alert(&window, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

}  // namespace arvenhold::skin
