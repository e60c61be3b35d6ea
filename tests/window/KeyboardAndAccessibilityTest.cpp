/*
 * Sends synthetic keys and mouse presses to a launcher window's scene widget, queries Qt's
 * accessibility interfaces, and checks the focus ring, the shortcuts and what a screen reader is
 * told. Each test first builds its window from a served server list, which also finds the scene
 * widget that the helpers work on. Events go out with sendEvent, which returns after the event was
 * handled, so results can be checked on the next line. The event loop is run only in the test of
 * the news page, which needs a window that is really active. Results are read back from the
 * scene's focus, the window's fields or the scene's accessible children.
 */
#include "skin/SceneWidget.h"
#include "tests/window/WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace arvenhold::testing {
namespace {

// key(), children() and named() use `widget` without a null check, so createWithServers() has to
// run before them.
class KeyboardAndAccessibility : public WindowTest {
protected:
    // The list text starts with the server count, followed by one name per line.
    // "2\nAster\nBrume\n\n\n" therefore shows tabs 1 and 2 and leaves 3 and 4 hidden. It is served
    // before create() because the window asks for it while starting up.
    app::TForm1& createWithServers(const std::string& list) {
        serve(list);
        auto& window = create();
        widget = window.findChild<skin::SceneWidget*>();
        return window;
    }
    // A key as the scene widget receives it; keys it leaves go on to the window.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // sendEvent handles the event before it returns and does not take ownership, so the event
        // can live on the stack.
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(widget, &press);
    }
    // Gives a readable word when no control has the focus, so a failed comparison prints something
    // useful and nothing null is followed.
    QString focused() {
        const skin::Control* control = scene().focus().current();
        return control ? control->name() : QString("(none)");
    }
    // The accessible children of the scene with the given role.
    std::vector<QAccessibleInterface*> children(QAccessible::Role role) {
        // Matches keep the order of the scene's children, so index 0 is the first in reading
        // order. The interfaces belong to Qt's accessibility cache and must not be deleted here.
        std::vector<QAccessibleInterface*> found;
        QAccessibleInterface* sceneInterface = QAccessible::queryAccessibleInterface(widget);
        for (int i = 0; i < sceneInterface->childCount(); ++i) {
            QAccessibleInterface* child = sceneInterface->child(i);
            if (child->role() == role) found.push_back(child);
        }
        return found;
    }
    // Returns the first child with exactly this name, or null. Names follow the window's language,
    // so a lookup that works in English can fail after setLanguage(0).
    QAccessibleInterface* named(const QString& name) {
        QAccessibleInterface* sceneInterface = QAccessible::queryAccessibleInterface(widget);
        for (int i = 0; i < sceneInterface->childCount(); ++i) {
            if (sceneInterface->child(i)->text(QAccessible::Name) == name) return sceneInterface->child(i);
        }
        return nullptr;
    }

    // Belongs to the window, not to the fixture, and is null until createWithServers() has found
    // it.
    skin::SceneWidget* widget = nullptr;
};

TEST_F(KeyboardAndAccessibility, TabAndShiftTabRunTheRingAndEnterOrSpaceDoWhatAClickDoes) {
    auto& window = createWithServers("2\nAster\nBrume\n\n\n");
    ASSERT_NE(widget, nullptr);
    // Nine stops for two shown servers: nine Tabs from the unfocused start end on START_GAME, and
    // the tenth wraps to the first.
    const QStringList ring = {"SERVER_BUTTON_1", "SERVER_BUTTON_2", "ENG_SELECTED", "RUS_SELECTED", "SETTINGS_BUTTON",
                              "ChromiumFMX1",    "UPDATE_BUTTON",   "FAST_BUTTON",  "START_GAME"};
    for (const QString& expected : ring) {
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), expected) << "hidden tabs 3 and 4 are skipped";
    }
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "SERVER_BUTTON_1") << "the ring wraps";
    // Qt reports Shift+Tab as its own key code, Key_Backtab, so that is what has to be sent. From
    // the first stop it wraps backwards to the last.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "START_GAME");

    // From START_GAME the first Tab wraps to SERVER_BUTTON_1 and the second reaches
    // SERVER_BUTTON_2, so Return selects server 2.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    EXPECT_EQ(window.serverNum, 2);
    // Two stops after SERVER_BUTTON_2 comes RUS_SELECTED, and Space there sets language 0.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Space);
    EXPECT_EQ(window.getLanguage(), 0);
    // The next stop is SETTINGS_BUTTON. Key_Enter is the key of the number pad, while Key_Return
    // above is the main one, so both are covered.
    key(Qt::Key_Tab);
    key(Qt::Key_Enter);
    EXPECT_EQ(dialogs.settingsShown, 1);
}

// A link of the web page: it takes every key it gets, Tab included, as the
// page does to move among its links.
class PageLink final : public QWidget {
public:
    explicit PageLink(QWidget* page) : QWidget(page) { setFocusPolicy(Qt::StrongFocus); }
    // Counts the key presses that got as far as this widget. It stays 0 when Tab is taken before
    // the widget sees it.
    int keysKept = 0;

protected:
    // Overrides event() and not keyPressEvent(), because QWidget::event() uses Tab for its own
    // focus change before keyPressEvent() is called. Returning true also keeps the key from
    // travelling up to the parent.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QWidget::event(event);
        ++keysKept;
        return true;
    }
};

TEST_F(KeyboardAndAccessibility, TheNewsPageTakesItsPlaceInTheRingAndTabLeavesIt) {
    auto& window = createWithServers("2\nAster\nBrume\n\n\n");
    window.show();
    window.activateWindow();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // checks below need the activation to have arrived.
    ASSERT_TRUE(serveEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    widget->setFocus();
    // Two servers, two languages and settings make five stops. The sixth is the page, where the
    // focus leaves the scene widget for another widget.
    for (int i = 0; i < 6; ++i) key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.ChromiumFMX1) << "after settings comes the page";
    EXPECT_FALSE(widget->focusRingShown());

    // Tab inside the page (a link of it has the keys) goes on to full check;
    // the page itself would keep Tab to move among its links.
    PageLink* link = new PageLink(window.ChromiumFMX1);
    link->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(link, &tab);
    EXPECT_TRUE(widget->hasFocus());
    EXPECT_EQ(focused(), "UPDATE_BUTTON");
    EXPECT_TRUE(widget->focusRingShown());

    // Backwards from UPDATE_BUTTON the ring enters the page again. The next Shift+Tab goes to the
    // page widget itself and not to the link, so both ways for a key to arrive are tried.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.ChromiumFMX1);
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(window.ChromiumFMX1, &backtab);
    EXPECT_EQ(focused(), "SETTINGS_BUTTON");
    EXPECT_TRUE(widget->hasFocus());
    // The Tab sent to the link moved the focus although the link would have kept it, so it was
    // handled ahead of the link's own event().
    EXPECT_EQ(link->keysKept, 0);
}

TEST_F(KeyboardAndAccessibility, TheRingShowsOnlyAfterTheKeyboardMovedTheFocus) {
    auto& window = createWithServers("2\nAster\nBrume\n\n\n");
    window.show();
    widget->setFocus();
    EXPECT_FALSE(widget->focusRingShown()) << "no ring for mouse users";
    key(Qt::Key_Tab);
    // The test does not wait for the window to become active, so the widget may lack the real
    // focus. Comparing the two values accepts either case but still ties the ring to the focus.
    EXPECT_EQ(widget->hasFocus(), widget->focusRingShown());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 440), QPointF(300, 440), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    EXPECT_FALSE(widget->focusRingShown());
}

TEST_F(KeyboardAndAccessibility, ControlAndANumberSelectsAShownServerAndAltF4Closes) {
    auto& window = createWithServers("2\nAster\nBrume\n\n\n");
    window.show();
    key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(window.serverNum, 2);
    // Digits of the number pad carry KeypadModifier as well, and the shortcut has to work with
    // that extra flag set.
    key(Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(window.serverNum, 1);
    key(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(window.serverNum, 1) << "tab 4 is hidden";
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint))
        << "the system's minimise keys and command reach the frameless window";
    key(Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(KeyboardAndAccessibility, TabsAndButtonsCarryRoleNameInTheLanguageStateAndAPressAction) {
    auto& window = createWithServers("2\nAster\nBrume\n\n\n");
    // With nothing stored the window selects server 3, which this two-server list hides, so a
    // shown tab is selected explicitly.
    window.setServer(1);
    const auto tabs = children(QAccessible::PageTab);
    ASSERT_EQ(tabs.size(), 2u) << "hidden tabs are not announced";
    EXPECT_EQ(tabs[0]->text(QAccessible::Name), "Aster");
    EXPECT_TRUE(tabs[0]->state().selected);
    EXPECT_FALSE(tabs[1]->state().selected);
    QAccessibleActionInterface* press = tabs[1]->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window.serverNum, 2);
    // The interface fetched before the press is asked again: its state has to reflect the window
    // now, not when it was looked up.
    EXPECT_TRUE(tabs[1]->state().selected);

    ASSERT_NE(named("Full Check"), nullptr);
    EXPECT_EQ(named("Full Check")->role(), QAccessible::Button);
    EXPECT_TRUE(named("English")->state().selected);
    window.setLanguage(0);
    EXPECT_NE(named(QString::fromUtf8("Настройки")), nullptr) << "a picture without a word speaks the language";
    EXPECT_TRUE(named(QString::fromUtf8("Русский"))->state().selected);
    // Buttons whose pictures carry an English word say that word.
    EXPECT_NE(named("Full Check"), nullptr);
    EXPECT_NE(named("Fast Check"), nullptr);

    window.windowView().runBusy(true);
    QAccessibleInterface* start = named("Start");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->state().disabled);
    EXPECT_TRUE(start->state().busy);
    EXPECT_NE(named("Cancel"), nullptr);
    window.windowView().runIdle();
}

TEST_F(KeyboardAndAccessibility, TheWindowIsAFrameWhoseChildrenComeInReadingOrder) {
    auto& window = createWithServers("2\nAster\nBrume\n\n\n");
    window.show();
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), "Arvenhold");

    QStringList order;
    QAccessibleInterface* sceneInterface = QAccessible::queryAccessibleInterface(widget);
    for (int i = 0; i < sceneInterface->childCount(); ++i) {
        QAccessibleInterface* child = sceneInterface->child(i);
        // The page is matched by its object and entered as "news", so the expected list does not
        // depend on how the page names itself.
        order << (child->object() == window.ChromiumFMX1 ? QString("news") : child->text(QAccessible::Name));
        // indexOfChild() has to be the inverse of child(), or a screen reader would lose its place
        // among the siblings.
        EXPECT_EQ(sceneInterface->indexOfChild(child), i);
    }
    // The empty entry after "File progress" is the status line: its accessible name is its current
    // text, and that is blank after start-up.
    const QStringList expected = {"Aster",      "Brume", "English",        "Russian",       "Settings",
                                  "Minimise",   "Close", "news",           "File progress", "",
                                  "Full Check", "Start", "Total progress", "Fast Check"};
    EXPECT_EQ(order, expected);
}

TEST_F(KeyboardAndAccessibility, StatusLineAndBarsAreAStatusBarAndProgressBarsWithValues) {
    auto& window = createWithServers("2\nAster\nBrume\n\n\n");
    window.setStatus(7);
    window.refreshStatus();
    const auto status = children(QAccessible::StatusBar);
    ASSERT_EQ(status.size(), 1u);
    // The message itself is the name and the word "Status" is the description, so a reader that
    // announces names speaks the message.
    EXPECT_EQ(status[0]->text(QAccessible::Name), "Your patch is up to date.");
    EXPECT_EQ(status[0]->text(QAccessible::Description), "Status");

    // 50 of 100 has to read as "50 %" on the first bar. The percentage is checked as Description
    // there and as Value on the second bar.
    window.windowView().transferProgress(50, 100);  // half of the file bar
    const auto bars = children(QAccessible::ProgressBar);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0]->text(QAccessible::Name), "File progress");
    EXPECT_EQ(bars[0]->text(QAccessible::Description), "50 %");
    EXPECT_EQ(bars[1]->text(QAccessible::Value), "100 %");
    for (QAccessibleInterface* bar : bars) {
        EXPECT_EQ(bar->valueInterface(), nullptr) << "a value would be offered to be stepped up and down";
        EXPECT_TRUE(bar->actionInterface() == nullptr || bar->actionInterface()->actionNames().isEmpty());
    }
}

}  // namespace
}  // namespace arvenhold::testing
