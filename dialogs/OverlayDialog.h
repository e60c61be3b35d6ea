#pragma once

#include "skin/Animator.h"
#include "skin/Dispatcher.h"
#include "skin/Scene.h"
#include "skin/SceneWidget.h"
#include "skin/SteadyClock.h"

#include <QAccessible>
#include <QPixmap>
#include <QPoint>

#include <functional>
#include <QWidget>

namespace arvenhold::dialogs {

class DialogBackdrop;

// The skin's pictures (file names) of an overlay dialog's background and of its red button's
// hover and pressed looks.
struct OverlayPictures {
    QString background;
    QString buttonHover;
    QString buttonPressed;
};

// A borderless, per-pixel transparent 700 x 450 window that lies over the
// main window. Its background image `Main_FORM` veils the main window and
// takes the pointer; above it sits the dialog's red button: the hover look
// `ApplyOnIMG`, the pressed look `ApplyPressIMG` and the invisible hit area
// `ApplyButton`, which receives the button's pointer events and fades the two
// looks in and out. What a release over the button does is the subclass's.
//
// A tool window: made with the main window as parent it belongs to it (no
// taskbar entry of its own, always above it, minimised with it). Closing the
// dialog hides it; it never keeps the program running by itself. While it is
// shown it is modal: the keys and the pointer reach only the dialog. It takes
// the keyboard focus when it opens and gives it back to the window it lies
// over when it closes; assistive technology is told of both, and sees it
// with its role (dialog, or alert) and its title, in the launcher's language.
// Tab moves a focus ring over its buttons, Enter or Space presses the focused
// one, and Escape cancels (what that means is the subclass's).
class OverlayDialog : public QWidget {
public:
    static constexpr float fadeSeconds = 0.3f;

    int Left() const { return x(); }
    int Top() const { return y(); }
    void setLeft(int left) { move(left, y()); }
    void setTop(int top) { move(x(), top); }

    // Fades the image's opacity to `value` over 0.3 s without waiting.
    void AnimateButton(skin::ImageControl& image, float value);

    void ApplyButtonMouseEnter();
    void ApplyButtonMouseLeave();
    void ApplyButtonMouseDown();
    // Fades the pressed look out, then runs the subclass's action.
    void ApplyButtonMouseUp();

    // Paints `copyBeneath` (the covered window's picture) under the veil,
    // so that the window shows through it with or without a compositor.
    void setBackdrop(std::function<QPixmap()> copyBeneath);

    skin::Scene& scene() { return scene_; }
    skin::Dispatcher& dispatcher() { return dispatcher_; }
    skin::Animator& animator() { return animator_; }

protected:
    // `title` gives the window title (read at every showing); `role` is
    // Dialog or AlertMessage. `clock` drives the fades; null means the steady
    // clock of the system.
    OverlayDialog(std::function<QString()> title, QAccessible::Role role, const OverlayPictures& pictures,
                  QRect buttonPlace, const skin::Clock* clock, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The backdrop, under the scene.
    void paintEvent(QPaintEvent* event) override;

    virtual void applyReleased() = 0;
    // Escape: the dialog's cancel.
    virtual void escapePressed() = 0;
    void keyPressEvent(QKeyEvent* event) override;

    // Names the red button for the keyboard and assistive technology; Enter
    // or Space on it does what a release over it does.
    void nameButton(std::function<QString()> name);

    // Adds an image of one of the skin's pictures (by file name) above the
    // controls added so far; no picture gives an image that only takes the
    // pointer.
    skin::ImageControl& addImage(const QString& name, QRectF rect, const QString& picture, float opacity);

private:
    std::function<QString()> title_;
    skin::SteadyClock steadyClock_;
    skin::Scene scene_;
    skin::Dispatcher dispatcher_;
    skin::Animator animator_;
    skin::ImageControl* applyOn_ = nullptr;
    skin::ImageControl* applyPress_ = nullptr;
    skin::SceneWidget* sceneWidget_ = nullptr;
    DialogBackdrop* backdrop_ = nullptr;
};

}  // namespace arvenhold::dialogs
