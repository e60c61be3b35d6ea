#include "skin/MainWindowButtons.h"

#include "core/ServerList.h"

#include <QGuiApplication>

namespace arvenhold::skin {

namespace {

constexpr float actionFade = 0.2f;
constexpr float cancelFade = 0.1f;
constexpr float windowButtonFade = 0.1f;
constexpr float tabFade = 0.3f;
constexpr float flagFade = 0.1f;

// Fades of one button's images, all with the button's duration.
class ButtonFades {
public:
    ButtonFades(Animator& animator, float duration) : animator_(animator), duration_(duration) {}

    void operator()(ImageControl& image, float value) const { animator_.AnimateImage(image, value, duration_); }

private:
    Animator& animator_;
    float duration_;
};

struct ImageGroup {
    ImageControl& resting;  // the hit image
    ImageControl& hover;
    ImageControl& pressed;
};

ImageGroup group(Scene& scene, const QString& resting, const QString& hover, const QString& pressed) {
    return {scene.image(resting), scene.image(hover), scene.image(pressed)};
}

// Enter and down, the same for all four action buttons.
void bindActionEnterAndDown(const ImageGroup& images, ButtonFades fade) {
    MouseHandlers& on = images.resting.handlers();
    on.enter = [=] {
        fade(images.resting, 0);
        fade(images.hover, 1);
    };
    on.down = [=](Qt::MouseButton, QPointF) {
        fade(images.resting, 0);
        fade(images.pressed, 1);
    };
}

// Resting image back on top, hover and pressed images away.
void fadeToRest(const ImageGroup& images, ButtonFades fade) {
    fade(images.resting, 1);
    fade(images.hover, 0);
    fade(images.pressed, 0);
}

// Enter, leave and down of the start and check buttons.
void bindActionHover(const ImageGroup& images, ButtonFades fade) {
    bindActionEnterAndDown(images, fade);
    images.resting.handlers().leave = [=] { fadeToRest(images, fade); };
}

// A check button's release runs its action first, then brings the resting
// image back on top although the pointer may still be over it.
void bindCheckButton(const ImageGroup& images, ButtonFades fade, std::function<void()> action) {
    bindActionHover(images, fade);
    images.resting.handlers().up = [=](Qt::MouseButton, QPointF) {
        action();
        fadeToRest(images, fade);
    };
}

void bindStartButton(Scene& scene, Animator& animator, MainWindowActions& actions) {
    const ImageGroup images = group(scene, "START_GAME", "START_ON", "START_PRESS");
    const ButtonFades fade(animator, actionFade);
    bindActionHover(images, fade);
    images.resting.handlers().up = [=](Qt::MouseButton, QPointF) {
        fade(images.pressed, 0);
        fade(images.resting, 1);
    };
    images.resting.handlers().click = [&actions] { actions.startGameClicked(); };
}

// Cancel keeps its hover image showing after a release.
void bindCancelButton(Scene& scene, Animator& animator, MainWindowActions& actions) {
    const ImageGroup images = group(scene, "CANCEL_BUTTON", "CANCEL_ON", "CANCEL_PRESS");
    const ButtonFades fade(animator, cancelFade);
    bindActionEnterAndDown(images, fade);
    MouseHandlers& on = images.resting.handlers();
    on.leave = [=] {
        fade(images.hover, 0);
        fade(images.pressed, 0);
        fade(images.resting, 1);
    };
    on.up = [=](Qt::MouseButton, QPointF) { fade(images.pressed, 0); };
    on.click = [&actions] { actions.cancelClicked(); };
}

void bindActionButtons(Scene& scene, Animator& animator, MainWindowActions& actions) {
    bindStartButton(scene, animator, actions);
    bindCheckButton(group(scene, "UPDATE_BUTTON", "UPDATE_ON", "UPDATE_PRESS"), ButtonFades(animator, actionFade),
                    [&actions] { actions.fullCheckReleased(); });
    bindCheckButton(group(scene, "FAST_BUTTON", "FAST_ON", "FAST_PRESS"), ButtonFades(animator, actionFade),
                    [&actions] { actions.quickCheckReleased(); });
    bindCancelButton(scene, animator, actions);
}

// Settings, minimise and close: the hit image is empty and never faded; the
// release runs `released` after its fade has started.
void bindWindowButton(Scene& scene, Animator& animator, const QString& prefix, std::function<void()> released) {
    const ImageGroup images = group(scene, prefix + "_BUTTON", prefix + "_ON", prefix + "_PRESS");
    const ButtonFades fade(animator, windowButtonFade);
    MouseHandlers& on = images.resting.handlers();
    on.enter = [=] { fade(images.hover, 1); };
    on.leave = [=] {
        fade(images.hover, 0);
        fade(images.pressed, 0);
    };
    on.down = [=](Qt::MouseButton, QPointF) { fade(images.pressed, 1); };
    on.up = [=](Qt::MouseButton, QPointF) {
        fade(images.pressed, 0);
        if (released) released();
    };
}

void bindWindowButtons(Scene& scene, Animator& animator, MainWindowActions& actions) {
    bindWindowButton(scene, animator, "SETTINGS", nullptr);
    scene.image("SETTINGS_BUTTON").handlers().click = [&actions] { actions.settingsClicked(); };
    bindWindowButton(scene, animator, "MIN", [&actions] { actions.minimiseReleased(); });
    bindWindowButton(scene, animator, "EXIT", [&actions] { actions.closeReleased(); });
}

// A press fades the tab's selected image in; the release selects the server,
// which sets the selected images at once while that fade carries on. A press
// released elsewhere fades the tab back to its selection.
void bindServerTabs(Scene& scene, Animator& animator, MainWindowActions& actions) {
    const ButtonFades fade(animator, tabFade);
    for (int tab = 1; tab <= core::maxServerNumber; ++tab) {
        const QString hit = QStringLiteral("SERVER_BUTTON_%1").arg(tab);
        ImageControl& hover = scene.image(hit + "_ON");
        ImageControl& selected = scene.image(hit + "_SELECTED");
        MouseHandlers& on = scene.image(hit).handlers();
        on.enter = [fade, &hover] { fade(hover, 1); };
        on.leave = [fade, &hover] { fade(hover, 0); };
        on.down = [fade, &selected](Qt::MouseButton, QPointF) { fade(selected, 1); };
        on.up = [&actions, tab](Qt::MouseButton, QPointF) { actions.serverTabReleased(tab); };
        // Released elsewhere: only the selected server's tab keeps its look.
        on.releasedElsewhere = [fade, &selected, &actions, tab] {
            fade(selected, actions.selectedServer() == tab ? 1 : 0);
        };
    }
}

// Both images of a flag share its handlers; the hover image fades beneath
// the selected one.
void bindLanguageFlag(Scene& scene, Animator& animator, MainWindowActions& actions, const QString& hoverName,
                      int language) {
    const ButtonFades fade(animator, flagFade);
    ImageControl& hover = scene.image(hoverName);
    for (ImageControl* image : {&hover, &scene.image(hoverName + "_SELECTED")}) {
        MouseHandlers& on = image->handlers();
        on.enter = [fade, &hover] { fade(hover, 1); };
        on.leave = [fade, &hover] { fade(hover, 0); };
        on.click = [&actions, language] { actions.languageFlagClicked(language); };
    }
}

// The background is the window's drag handle. The drag begins once the
// pointer leaves the press point: a system move asked for at the press
// itself may begin only after a quick click has been released, and the
// window would then follow the pointer with no button held. The system's
// move is preferred (it also works where a window cannot place itself);
// otherwise the window follows the pointer and the settings dialog moves
// along. From the press on, the background holds the pointer until any
// release, so no control beneath reacts.
void bindWindowDrag(Scene& scene, MainWindowActions& actions, WindowDrag& drag,
                    const std::function<bool()>& systemMove) {
    MouseHandlers& on = scene.image("MAIN_FORM").handlers();
    on.anyButton = true;
    on.down = [&drag](Qt::MouseButton, QPointF point) { drag.press(point); };
    on.holdsPointer = [&drag] { return drag.active(); };
    on.up = [&drag](Qt::MouseButton, QPointF) { drag.release(); };
    on.move = [&drag, &actions, &systemMove](QPointF point) {
        // The system may keep the release of its move to itself.
        if (drag.systemMove() && QGuiApplication::mouseButtons() == Qt::NoButton) drag.release();
        if (!drag.canDrag()) return;
        const bool first = drag.leavesPressPoint(point);
        actions.moveWindowTo(dragTarget(actions.windowPosition(), drag.pressPoint(), point));
        actions.moveSettingsDialogTo(dragTarget(actions.windowPosition(), drag.pressPoint(), point));
        // The first step is the window's own, so the system's move, which
        // starts where the pointer is now, loses none of the way.
        if (first && systemMove && systemMove()) drag.handToSystem();
    };
}

}  // namespace

void bindMainWindowButtons(Scene& scene, Animator& animator, MainWindowActions& actions, WindowDrag& drag,
                           const std::function<bool()>& systemMove) {
    bindActionButtons(scene, animator, actions);
    bindWindowButtons(scene, animator, actions);
    bindServerTabs(scene, animator, actions);
    bindLanguageFlag(scene, animator, actions, "ENG", 1);
    bindLanguageFlag(scene, animator, actions, "RUS", 0);
    bindWindowDrag(scene, actions, drag, systemMove);
}

}  // namespace arvenhold::skin
