#include "skin/SceneWidget.h"

#include "skin/SceneAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace arvenhold::skin {

SceneWidget::SceneWidget(Scene& scene, Dispatcher& dispatcher, Animator& animator, QWidget* parent)
    : QWidget(parent), scene_(scene), dispatcher_(dispatcher), fadeTimer_(animator) {
    setFixedSize(scene.size());
    // Without tracking, Qt sends moves only while a button is held, and the dispatcher would miss
    // plain hovering.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // The scene may outlive the widget, so the handler holds a QPointer, which turns null when the
    // widget is destroyed.
    scene_.setChangeHandler([self = QPointer<SceneWidget>(this)] {
        if (self) self->sceneChanged();
    });
    setFocusPolicy(Qt::StrongFocus);
    installSceneAccessibility();
    scene_.setControlChangeHandler([self = QPointer<SceneWidget>(this)](const Control& control) {
        if (self) self->reportToAssistiveTechnology(control);
    });
}

// The status line's text and the bars' values are announced as they change.
void SceneWidget::reportToAssistiveTechnology(const Control& control) {
    if (!QAccessible::isActive() || !control.access() || !control.visible()) return;
    auto* scene = dynamic_cast<SceneAccessible*>(QAccessible::queryAccessibleInterface(this));
    if (!scene) return;
    QAccessibleInterface* item = scene->interfaceFor(control);
    if (control.access()->percent) {
        // A bar speaks its value as its description, once per whole per cent.
        const int percent = static_cast<int>(control.access()->percent() + 0.5);
        auto [said, first] = spokenPercent_.try_emplace(&control, percent);
        if (!first && said->second == percent) return;
        said->second = percent;
        QAccessibleEvent change(item, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&change);
    } else if (control.access()->role == QAccessible::StatusBar) {
        QAccessibleEvent change(item, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&change);
    }
}

void SceneWidget::reportFocus() {
    const Control* focused = scene_.focus().current();
    reportedFocus_ = focused;
    if (!QAccessible::isActive() || !focused || !focused->access()) return;
    auto* scene = dynamic_cast<SceneAccessible*>(QAccessible::queryAccessibleInterface(this));
    if (!scene) return;
    QAccessibleEvent focus(scene->interfaceFor(*focused), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

bool SceneWidget::focusNextPrevChild(bool next) {
    if (!scene_.focus().step(next)) return QWidget::focusNextPrevChild(next);
    showFocus(next);
    return true;
}

// The ring on the focused control, or the keyboard in the real widget the
// control stands for.
void SceneWidget::showFocus(bool forward) {
    const Control* focused = scene_.focus().current();
    if (focused && focused->access() && focused->access()->realWidget) {
        focused->access()->realWidget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        update();
        return;
    }
    ringShown_ = true;
    if (!hasFocus()) setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    update();
    reportFocus();
}

// Tab and Shift+Tab inside an attached widget (the web page would keep them
// among its links) go on along the ring from that widget's place.
bool SceneWidget::leaveAttachedWidget(QKeyEvent& key) {
    if (key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab) return false;
    if (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
    QWidget* focused = QApplication::focusWidget();
    for (const Attachment& attachment : attachments_) {
        if (!focused || !(focused == attachment.widget || attachment.widget->isAncestorOf(focused))) continue;
        const bool forward = key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier);
        scene_.focus().focus(attachment.area);
        if (!scene_.focus().step(forward)) return false;
        showFocus(forward);
        return true;
    }
    return false;
}

void SceneWidget::keyPressEvent(QKeyEvent* event) {
    const bool activation =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // Auto-repeat is left out so that a held key runs the action once. activate() comes last
    // because it acts; if it returns false, the key goes on to QWidget.
    if (activation && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat() && scene_.focus().activate()) {
        ringShown_ = true;
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Assistive technology hears which control has the keys whenever they come
// back, also from a dialog that closed, not just the scene as a whole.
void SceneWidget::focusInEvent(QFocusEvent* event) {
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        if (!scene_.focus().current()) scene_.focus().step(event->reason() == Qt::TabFocusReason);
        ringShown_ = true;
    }
    reportFocus();
    update();
}

void SceneWidget::focusOutEvent(QFocusEvent*) { update(); }

void SceneWidget::paintFocusRing(QPainter& painter) const {
    // Needs a current control, which focusRingShown() has checked before paintEvent calls this.
    // The half-pixel inset centres the line on the edge pixels: a side from 10 to 30 is drawn from
    // 10.5 to 29.5.
    const QRectF ring = scene_.focus().current()->rect().adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 200), 3));
    painter.drawRoundedRect(ring, 3, 3);
    painter.setPen(QPen(QColor(255, 250, 240), 1.5, Qt::DashLine));
    painter.drawRoundedRect(ring, 3, 3);
    painter.restore();
}

void SceneWidget::attachWidget(const QString& areaName, QWidget* widget) {
    widget->setParent(this);
    AreaControl& area = scene_.area(areaName);
    ControlAccess access = area.access() ? *area.access() : ControlAccess();
    access.realWidget = widget;
    access.activate = [widget] { widget->setFocus(Qt::OtherFocusReason); };
    area.setAccess(std::move(access));
    attachments_.push_back({&area, widget});
    // The keys of the attached widget and of what it holds pass here first.
    if (attachments_.size() == 1) qApp->installEventFilter(this);
    sceneChanged();
}

void SceneWidget::sceneChanged() {
    for (const Attachment& attachment : attachments_) {
        const QRect bounds = attachment.area->rect().toRect();
        if (attachment.widget->geometry() != bounds) attachment.widget->setGeometry(bounds);
        const bool shown = attachment.area->visible() && !bounds.isEmpty();
        if (attachment.widget->isVisibleTo(this) != shown) attachment.widget->setVisible(shown);
    }
    // The cancel button taking the focused check button's place (and back)
    // is told like a move of the focus.
    if (hasFocus() && scene_.focus().current() && scene_.focus().current() != reportedFocus_) reportFocus();
    update();
}

bool SceneWidget::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = scene_.toolTipAt(help->pos());
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}

void SceneWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    scene_.paint(painter);
    if (focusRingShown()) paintFocusRing(painter);
}

void SceneWidget::mousePressEvent(QMouseEvent* event) {
    if (std::exchange(ringShown_, false)) update();
    dispatcher_.buttonPressed(event->button(), event->position());
}

void SceneWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this in place of the second press, so the dispatcher still gets a press before the
    // second release.
    dispatcher_.buttonPressed(event->button(), event->position(), true);
}

void SceneWidget::mouseReleaseEvent(QMouseEvent* event) {
    dispatcher_.buttonReleased(event->button(), event->position());
}

void SceneWidget::mouseMoveEvent(QMouseEvent* event) { dispatcher_.pointerMoved(event->position()); }

void SceneWidget::leaveEvent(QEvent*) { dispatcher_.pointerLeft(); }

// Installed on the application once a widget is attached: it sees the keys
// pressed inside the attached widgets and the pointer entering them.
bool SceneWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (leaveAttachedWidget(*static_cast<QKeyEvent*>(event))) return true;
    } else if (event->type() == QEvent::Enter &&
               std::any_of(attachments_.begin(), attachments_.end(),
                           [watched](const Attachment& a) { return a.widget == watched; })) {
        const QPointF inWidget = static_cast<QEnterEvent*>(event)->position();
        dispatcher_.pointerMoved(static_cast<QWidget*>(watched)->mapTo(this, inWidget));
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace arvenhold::skin
