/*
 * Opens the launcher's settings and error dialogs over a main window and checks their ownership,
 * modality, titles, look and accessible tree. The fixture creates the window, builds the dialogs
 * on it and hands the window a plain pointer to them; at the end it clears that pointer before it
 * destroys them. Tests open the dialogs through the window, by its settings click or showError(),
 * and then inspect the dialogs themselves. Checks on focus and modality first run the event loop
 * until the expected window is active.
 */
#include "app/LauncherDialogs.h"
#include "dialogs/ErrorForm.h"
#include "dialogs/SettingsForm.h"
#include "tests/window/WindowFixture.h"

#include "skin/SceneWidget.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <functional>

namespace arvenhold::testing {
namespace {

// Connects the window to a LauncherDialogs object in place of whatever dialogs it had, so a click
// on settings opens a real widget.
class LauncherDialogsTest : public WindowTest {
protected:
    app::TForm1& createWithDialogs() {
        // Four names show all four tabs. With nothing stored the window selects server 3, which is
        // "Cairn" here.
        serve("4\nAster\nBrume\nCairn\nDelve\n");
        auto& window = create();
        launcherDialogs = std::make_unique<app::LauncherDialogs>(window);
        // The window does not own the dialogs: `launcherDialogs` does, and the window's pointer is
        // good only as long as that member is set.
        window.setDialogs(launcherDialogs.get());
        return window;
    }
    void TearDown() override {
        // The window must let go of the dialogs before they are destroyed, or it would keep a
        // dangling pointer. They are its child windows, so they also go while it still exists.
        // `form` is tested because a test may end before it has a window.
        if (form) form->setDialogs(nullptr);
        launcherDialogs.reset();
    }
    QString settingsLabel(const char* name) {
        return launcherDialogs->settings().scene().label(QString::fromLatin1(name)).text();
    }

    std::unique_ptr<app::LauncherDialogs> launcherDialogs;
};

// Owned tool windows: transient for the main window, so the system gives them
// no taskbar or Alt-Tab entry, keeps them above it and minimises them with it.
TEST_F(LauncherDialogsTest, BothDialogsBelongToTheMainWindow) {
    auto& window = createWithDialogs();
    window.show();
    window.SETTINGS_BUTTONClick();
    // showError() is called with the connection marked as lost, the state in which the error
    // dialog is expected to open.
    window.isConnected = false;
    window.showError();
    // The casts give both pointers one type, which a braced list in a range-for needs.
    for (QWidget* dialog :
         {static_cast<QWidget*>(&launcherDialogs->settings()), static_cast<QWidget*>(&launcherDialogs->error())}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isWindow());
        EXPECT_EQ(dialog->parentWidget(), &window);
        EXPECT_EQ(dialog->windowType(), Qt::Tool);
        // The next line follows this pointer, so a missing native window has to end the test here.
        ASSERT_NE(dialog->windowHandle(), nullptr);
        EXPECT_EQ(dialog->windowHandle()->transientParent(), window.windowHandle());
    }
}

// A key as the system delivers it: to the focus widget of the active window.
void keyToFocus(int code) {
    // Looked up at each call, so the key goes wherever the focus is now. The ASSERT leaves only
    // this helper when nothing has the focus; the calling test is marked as failed but runs on.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST_F(LauncherDialogsTest, ADialogTakesTheKeysAndThePointerWhileOpenAndGivesThemBack) {
    auto& window = createWithDialogs();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(serveEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    // Pairs each dialog with the call that opens it, so both go through the same steps. The
    // lambdas capture `window` by reference and must not outlive the test.
    const struct {
        QWidget* dialog;
        std::function<void()> open;
    } dialogs[] = {{&launcherDialogs->settings(), [&] { window.SETTINGS_BUTTONClick(); }},
                   {&launcherDialogs->error(), [&] {
                        window.isConnected = false;
                        window.showError();
                    }}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.dialog->windowTitle().toStdString());
        d.open();
        // Activation arrives through the event loop. Until then focusWidget() would still answer
        // for the main window or give null.
        ASSERT_TRUE(serveEventsUntil([&] { return QApplication::activeWindow() == d.dialog; }));
        EXPECT_TRUE(d.dialog->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(QApplication::activeModalWidget(), d.dialog) << "the main window takes no input meanwhile";
        // Tab and Enter stay in the dialog: under the settings dialog they
        // once started a full check.
        keyToFocus(Qt::Key_Tab);
        // A started check would show here as canUpdate turning false or as a worker in `th`.
        EXPECT_TRUE(window.canUpdate);
        EXPECT_EQ(window.th, nullptr);
        // Escape has to close the dialog before the next one opens, or the second pass would start
        // under a modal window.
        keyToFocus(Qt::Key_Escape);
        EXPECT_FALSE(d.dialog->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ASSERT_TRUE(serveEventsUntil([&] { return QApplication::activeWindow() == &window; }));
        EXPECT_TRUE(window.isAncestorOf(QApplication::focusWidget()));
    }
}

// A window that stands for something other than a widget, as the one the web
// view renders into and never shows.
class OffscreenWindow final : public QWindow {
public:
    // Defined further down, after the accessible class and the factory it relies on.
    QAccessibleInterface* accessibleRoot() const override;
};

// The least an accessible window can be: a role, a title and no children. It names the application
// as its parent, yet the application must not list it in return.
class PlainWindowAccessible final : public QAccessibleObject {
public:
    explicit PlainWindowAccessible(QWindow* window) : QAccessibleObject(window) {}
    QAccessible::Role role() const override { return QAccessible::Window; }
    // The cast holds because the constructor accepts nothing but a QWindow.
    QString text(QAccessible::Text) const override { return static_cast<QWindow*>(object())->title(); }
    QAccessible::State state() const override { return {}; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Qt offers objects of many classes to an installed factory. The cast gives null for anything but
// a QWindow, and the object name narrows it to the one in the test; null leaves other objects to
// their usual interfaces. Qt's cache takes over the new interface.
QAccessibleInterface* plainWindowFactory(const QString&, QObject* object) {
    auto* window = qobject_cast<QWindow*>(object);
    return window && window->objectName() == "offscreen" ? new PlainWindowAccessible(window) : nullptr;
}

QAccessibleInterface* OffscreenWindow::accessibleRoot() const {
    // The query takes a non-const object, hence the cast. The answer comes from the factory above,
    // so the factory has to be installed and the object name set first.
    return QAccessible::queryAccessibleInterface(const_cast<OffscreenWindow*>(this));
}

TEST_F(LauncherDialogsTest, TheApplicationListsTheWindowsOfItsWidgetsOnly) {
    auto& window = createWithDialogs();
    window.show();
    window.SETTINGS_BUTTONClick();
    OffscreenWindow offscreen;
    offscreen.setObjectName("offscreen");
    offscreen.setTitle("Offscreen");
    // Creates the native window without showing it.
    offscreen.create();
    QAccessible::installFactory(plainWindowFactory);
    // Makes sure that the window really has an interface; otherwise its absence from the list
    // below would say nothing.
    ASSERT_NE(offscreen.accessibleRoot(), nullptr);

    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QStringList names;
    for (int i = 0; i < application->childCount(); ++i) names << application->child(i)->text(QAccessible::Name);
    // Removed before the checks, because a failing ASSERT returns at once and would leave the
    // factory installed for later tests.
    QAccessible::removeFactory(plainWindowFactory);
    EXPECT_FALSE(names.contains("Offscreen")) << names.join(", ").toStdString();
    // Has to hold before the index comparison at the end: indexOf() gives -1 for a missing name,
    // which would equal the -1 of an unknown child.
    ASSERT_TRUE(names.contains("Arvenhold"));
    EXPECT_TRUE(names.contains("Settings"));
    EXPECT_EQ(application->indexOfChild(QAccessible::queryAccessibleInterface(&window)), names.indexOf("Arvenhold"));
}

TEST_F(LauncherDialogsTest, DialogsAreTitledByTheirPurposeInTheLanguage) {
    auto& window = createWithDialogs();
    window.setLanguage(1);
    window.SETTINGS_BUTTONClick();
    EXPECT_EQ(launcherDialogs->settings().windowTitle(), "Settings");
    QAccessibleInterface* settings = QAccessible::queryAccessibleInterface(&launcherDialogs->settings());
    EXPECT_EQ(settings->role(), QAccessible::Dialog);
    EXPECT_EQ(settings->text(QAccessible::Name), "Settings");
    launcherDialogs->settings().hide();
    // The interface stays usable after the hide and reports the dialog's present state, as do the
    // controls inside it.
    EXPECT_TRUE(settings->state().invisible);
    QAccessibleInterface* settingsScene =
        QAccessible::queryAccessibleInterface(launcherDialogs->settings().findChild<skin::SceneWidget*>());
    ASSERT_GT(settingsScene->childCount(), 0);
    EXPECT_TRUE(settingsScene->child(0)->state().invisible) << "a hidden dialog's controls are not showing";

    window.setLanguage(0);
    // The dialog is opened again after the language change, and the title is then expected in
    // Russian.
    window.SETTINGS_BUTTONClick();
    EXPECT_EQ(launcherDialogs->settings().windowTitle(), QString::fromUtf8("Настройки"));
    window.isConnected = false;
    window.showError();
    EXPECT_EQ(launcherDialogs->error().windowTitle(), QString::fromUtf8("Ошибка"));
}

TEST_F(LauncherDialogsTest, TheSettingsDialogShowsTheOwnFolderANeverStoredServerWillGet) {
    // Set before the window exists. Server 3 has no stored folder, so the dialog should offer this
    // root plus the server's name, "data/Cairn".
    clientFolders.ownFoldersRoot = makeDir("data");
    createWithDialogs().SETTINGS_BUTTONClick();
    EXPECT_EQ(settingsLabel("Label1").toStdString(), (makeDir("data") / "Cairn").string());
}

// Without a compositor a translucent window shows black where it is not
// opaque: the dialogs paint the window they cover under their veil, so they
// are opaque and show it darkened either way.
TEST_F(LauncherDialogsTest, TheVeilDarkensACopyOfTheMainWindowAndIsOpaque) {
    auto& window = createWithDialogs();
    window.show();
    window.SETTINGS_BUTTONClick();
    // grab() paints a widget with its children but no separate windows, so the open dialog does
    // not get into this picture.
    const QImage beneath = window.grab().toImage();
    const QImage dialog = launcherDialogs->settings().grab().toImage();
    int compared = 0;
    // The same point is read from both pictures, which works because the dialog covers the window
    // from the same origin. The points lie on different parts of it.
    for (QPoint at : {QPoint(20, 20), QPoint(300, 420), QPoint(650, 400), QPoint(100, 100)}) {
        const QColor under = beneath.pixelColor(at);
        const QColor veiled = dialog.pixelColor(at);
        EXPECT_EQ(veiled.alpha(), 255) << at.x() << ", " << at.y();
        // A half-strength black veil halves each channel: 200 beneath should give 100, with 3
        // levels allowed for rounding.
        EXPECT_NEAR(veiled.red(), under.red() / 2, 3) << at.x() << ", " << at.y();
        EXPECT_NEAR(veiled.green(), under.green() / 2, 3) << at.x() << ", " << at.y();
        EXPECT_NEAR(veiled.blue(), under.blue() / 2, 3) << at.x() << ", " << at.y();
        // Black halves to black, so a dark point would match even a plain black dialog. Only
        // points brighter than 40 count as evidence, and at least one is required.
        compared += under.value() > 40 ? 1 : 0;
    }
    EXPECT_GT(compared, 0) << "some place beneath is not dark of itself";
    // The copy is no pane of its own: a screen reader finds only the scene.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&launcherDialogs->settings())->childCount(), 1);
}

TEST_F(LauncherDialogsTest, SettingsPressedAgainWhileOpenShowsTheNowSelectedServer) {
    // Stored before the window is created, so the folder of server 2 is known when the dialog asks
    // for it.
    openStore()->WriteString("Settings", "ClientDirectory2", "/games/two");
    auto& window = createWithDialogs();
    window.show();
    window.setServer(1);
    window.SETTINGS_BUTTONClick();
    EXPECT_EQ(settingsLabel("ServerSelected"), "Aster");

    window.setServer(2);
    // The dialog is still open from server 1. The click handler is called directly, so modality
    // does not stand in the way.
    window.SETTINGS_BUTTONClick();
    EXPECT_EQ(settingsLabel("ServerSelected"), "Brume");
    EXPECT_EQ(settingsLabel("Label1"), "/games/two");
    EXPECT_EQ(launcherDialogs->settings().chosenDirectory(), "") << "no earlier choice to store under server 2";
}

}  // namespace
}  // namespace arvenhold::testing
