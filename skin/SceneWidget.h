#pragma once

#include "skin/Animator.h"
#include "skin/Dispatcher.h"
#include "skin/FadeTimer.h"
#include "skin/Scene.h"

#include <QWidget>

#include <vector>

namespace arvenhold::skin {

// The one widget that shows a scene at scale 1, feeds the dispatcher with the
// widget's pointer events and runs the fades. It has the scene's fixed size
// and fits in any top-level window. Either the widget or the scene may go
// first (a window commonly holds the scene as a member and the widget as a
// child, which Qt deletes after the members), as long as no event reaches the
// widget once its scene is gone.
//
// A real widget (the browser view) can be tied to an area control: it is
// made a child of this widget and follows the area's rectangle and
// visibility whenever the scene changes. The pointer entering it counts as a
// move onto its area, so the control left behind gets its leave (Qt sends
// no leave to a parent when the pointer moves into a child).
class SceneWidget : public QWidget {
    Q_OBJECT
public:
    SceneWidget(Scene& scene, Dispatcher& dispatcher, Animator& animator, QWidget* parent = nullptr);

    void attachWidget(const QString& areaName, QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Attachment {
        const AreaControl* area;
        QWidget* widget;
    };
    void sceneChanged();

    Scene& scene_;
    Dispatcher& dispatcher_;
    FadeTimer fadeTimer_;
    std::vector<Attachment> attachments_;
};

}  // namespace arvenhold::skin
