/*
 * Sends real Qt events to the scene's widget and checks that they reach the skin's dispatcher,
 * that the widget paints the scene, and that a foreign widget attached to an area follows that
 * area. The clock is never advanced in the fixture's tests, so a fade that was just started can
 * still be read for its target. The last test covers the order in which widget and skin are
 * destroyed.
 */
#include "skin/MainWindowLayout.h"
#include "tests/skin/MainWindowSkinFixture.h"

#include <QApplication>
#include <QMouseEvent>

#include <memory>

namespace arvenhold::skin {
namespace {

class SceneWidgetTest : public testing::MainWindowSkinFixture {
protected:
    // Owns the widget below through Qt's parent link. It belongs to the derived class, so it is
    // destroyed before the fixture's skin.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    SceneWidget* widget = skin.createWidget(window.get());

    void send(QEvent::Type type, QPointF point, Qt::MouseButton button = Qt::LeftButton) {
        // Qt reports the buttons still down after the event, so a release carries none. A move
        // sent with NoButton comes out as none held as well.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
};

TEST_F(SceneWidgetTest, HasTheScenesSizeAndPaintsIt) {
    EXPECT_EQ(widget->size(), QSize(mainWindowWidth, mainWindowHeight));
    skin.scene().bar("FileProgress").setWidth(0);
    skin.scene().bar("TotalProgress").setWidth(0);
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    skin.scene().add<ImageControl>("PROBE", QRectF(30, 40, 20, 10), picture, 1.0f, true);
    // grab() renders the widget without its window having to be shown.
    const QImage shown = widget->grab().toImage();
    EXPECT_EQ(shown.pixelColor(35, 45), QColor(Qt::blue));
}

TEST_F(SceneWidgetTest, ADoubleClickOnStartMakesOneClick) {
    send(QEvent::MouseMove, start, Qt::NoButton);
    send(QEvent::MouseButtonPress, start);
    send(QEvent::MouseButtonRelease, start);
    // Qt sends this in place of the second press, so the sequence holds two releases but only one
    // plain press.
    send(QEvent::MouseButtonDblClick, start);
    send(QEvent::MouseButtonRelease, start);
    EXPECT_EQ(actions.calls, std::vector<std::string>{"startGame"});
}

TEST_F(SceneWidgetTest, PointerLeavingTheWidgetLeavesTheButton) {
    send(QEvent::MouseMove, close, Qt::NoButton);
    EXPECT_EQ(skin.dispatcher().hovered(), &image("EXIT_BUTTON"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    EXPECT_EQ(skin.dispatcher().hovered(), nullptr);
    EXPECT_EQ(image("EXIT_ON").fade()->target, 0.0f);
}

TEST_F(SceneWidgetTest, AnAttachedWidgetFollowsItsAreaAndCoversTheScene) {
    auto* browser = new QWidget;
    widget->attachWidget("ChromiumFMX1", browser);
    EXPECT_EQ(browser->parentWidget(), widget);
    // isVisibleTo ignores that the window itself is never shown, which would make isVisible false
    // throughout.
    EXPECT_FALSE(browser->isVisibleTo(widget)) << "no bounds yet";

    AreaControl& area = skin.scene().area("ChromiumFMX1");
    area.setRect(QRectF(0, 40, 700, 338));
    EXPECT_EQ(browser->geometry(), QRect(0, 40, 700, 338));
    EXPECT_TRUE(browser->isVisibleTo(widget));
    area.setVisible(false);
    EXPECT_FALSE(browser->isVisibleTo(widget));
}

TEST_F(SceneWidgetTest, PointerMovingFromATabIntoTheAttachedWidgetLeavesTheTab) {
    auto* browser = new QWidget;
    widget->attachWidget("ChromiumFMX1", browser);
    skin.scene().area("ChromiumFMX1").setRect(QRectF(0, 40, 700, 338));
    send(QEvent::MouseMove, tab(1), Qt::NoButton);
    ASSERT_EQ(skin.dispatcher().hovered(), &image("SERVER_BUTTON_1"));

    // Qt tells only the child that the pointer came in.
    const QPointF inBrowser(60, 5);
    // The event takes the point in the child's, the scene's and the screen's coordinates. With the
    // area at y 40, (60, 5) in the child is (60, 45) in the scene.
    QEnterEvent enter(inBrowser, browser->mapTo(widget, inBrowser), browser->mapToGlobal(inBrowser));
    QApplication::sendEvent(browser, &enter);
    EXPECT_EQ(skin.dispatcher().hovered(), &skin.scene().area("ChromiumFMX1"));
    EXPECT_EQ(image("SERVER_BUTTON_1_ON").fade()->target, 0.0f);
}

TEST(SceneWidgetLifetimeTest, EitherTheWidgetOrTheSkinMayGoFirst) {
    testing::RecordingActions actions;
    {
        MainWindowSkin skin(actions);
        delete skin.createWidget(nullptr);
        // With the widget gone, a fade and a text change must still work on the skin alone.
        skin.animator().AnimateImage(skin.scene().image("START_ON"), 1.0f, 0.2f);
        skin.scene().label("STATUS").setText("changed without a widget");
        EXPECT_TRUE(skin.animator().running());
    }
    // Declared outside the block so that it, and the child widget it deletes, are destroyed after
    // the skin.
    QWidget window;
    {
        MainWindowSkin skin(actions);
        skin.createWidget(&window);
    }  // the widget, a child of the window, outlives the skin
}

}  // namespace
}  // namespace arvenhold::skin
