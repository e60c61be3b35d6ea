#pragma once

#include "skin/Animator.h"
#include "skin/Dispatcher.h"
#include "skin/FadeTimer.h"
#include "skin/Scene.h"

#include <QKeyEvent>
#include <QWidget>

#include <map>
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
//
// The keyboard works the scene's focus chain: Tab and Shift+Tab move a focus
// ring over the focusable controls, Enter or Space runs the focused one's
// action; other keys go on to the window. The ring shows only once the
// keyboard moved the focus and hides at the next press of a mouse button, so
// the look stays the same for mouse users. Assistive technology sees the
// controls through SceneAccessible; the widget reports changes of the
// status line and the bars' values to it.
class SceneWidget : public QWidget {
    Q_OBJECT
public:
    SceneWidget(Scene& scene, Dispatcher& dispatcher, Animator& animator, QWidget* parent = nullptr);

    void attachWidget(const QString& areaName, QWidget* widget);

    Scene& scene() const { return scene_; }
    // Whether the focus ring shows.
    bool focusRingShown() const { return ringShown_ && hasFocus() && scene_.focus().current(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Attachment {
        AreaControl* area;
        QWidget* widget;
    };
    void sceneChanged();
    void reportToAssistiveTechnology(const Control& control);
    void reportFocus();
    void showFocus(bool forward);
    bool leaveAttachedWidget(QKeyEvent& key);
    void paintFocusRing(QPainter& painter) const;

    Scene& scene_;
    Dispatcher& dispatcher_;
    FadeTimer fadeTimer_;
    std::vector<Attachment> attachments_;
    bool ringShown_ = false;
    // The control last reported as focused.
    const Control* reportedFocus_ = nullptr;
    // The whole per cent last announced for each bar.
    std::map<const Control*, int> spokenPercent_;
};

}  // namespace arvenhold::skin
