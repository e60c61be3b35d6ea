#include "skin/SceneWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace arvenhold::skin {

SceneWidget::SceneWidget(Scene& scene, Dispatcher& dispatcher, Animator& animator, QWidget* parent)
    : QWidget(parent), scene_(scene), dispatcher_(dispatcher), fadeTimer_(animator)
{
    setFixedSize(scene.size());
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    scene_.setChangeHandler([self = QPointer<SceneWidget>(this)] {
        if (self) self->sceneChanged();
    });
}

void SceneWidget::attachWidget(const QString& areaName, QWidget* widget)
{
    widget->setParent(this);
    widget->installEventFilter(this);
    attachments_.push_back({&scene_.area(areaName), widget});
    sceneChanged();
}

void SceneWidget::sceneChanged()
{
    for (const Attachment& attachment : attachments_) {
        const QRect bounds = attachment.area->rect().toRect();
        if (attachment.widget->geometry() != bounds) attachment.widget->setGeometry(bounds);
        const bool shown = attachment.area->visible() && !bounds.isEmpty();
        if (attachment.widget->isVisibleTo(this) != shown) attachment.widget->setVisible(shown);
    }
    update();
}

void SceneWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    scene_.paint(painter);
}

void SceneWidget::mousePressEvent(QMouseEvent* event)
{
    dispatcher_.buttonPressed(event->button(), event->position());
}

void SceneWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    dispatcher_.buttonPressed(event->button(), event->position(), true);
}

void SceneWidget::mouseReleaseEvent(QMouseEvent* event)
{
    dispatcher_.buttonReleased(event->button(), event->position());
}

void SceneWidget::mouseMoveEvent(QMouseEvent* event)
{
    dispatcher_.pointerMoved(event->position());
}

void SceneWidget::leaveEvent(QEvent*)
{
    dispatcher_.pointerLeft();
}

bool SceneWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        const QPointF inWidget = static_cast<QEnterEvent*>(event)->position();
        dispatcher_.pointerMoved(static_cast<QWidget*>(watched)->mapTo(this, inWidget));
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace arvenhold::skin
