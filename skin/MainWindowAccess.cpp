/*
 * Fills a ControlAccess record for each control it names and moves it into that control, then
 * hands the scene its focus order. The records hold callbacks, not values: names, selection,
 * progress and busy state are read from the window's actions or from other controls when asked
 * for, so nothing is bound again after a language or server change. These callbacks keep
 * references to the actions and to controls in the scene, so both must outlive their use. The
 * layout must be built first, because controls are looked up by name.
 */
#include "skin/MainWindowAccess.h"

#include "skin/MainWindowLayout.h"

namespace arvenhold::skin {

namespace {

// A name in English (language 1, and any language other than 0) and Russian (0).
struct Name {
    const char* english;
    const char* russian;
};

// A button whose picture carries a word is named by that word in either
// language, so that what a screen reader says matches what is drawn.
constexpr Name drawn(const char* word) { return {word, word}; }

const Name startName = drawn("Start");
const Name fullCheckName = drawn("Full Check");
const Name quickCheckName = drawn("Fast Check");
const Name cancelName = drawn("Cancel");
const Name settingsName{"Settings", "Настройки"};
const Name minimiseName{"Minimise", "Свернуть"};
const Name closeName{"Close", "Закрыть"};
const Name englishName{"English", "Английский"};
const Name russianName{"Russian", "Русский"};
const Name statusName{"Status", "Состояние"};
const Name fileBarName{"File progress", "Ход файла"};
const Name totalBarName{"Total progress", "Общий ход"};

// The language is looked up at each call: the same function for closeName gives "Закрыть" while
// selectedLanguage() is 0 and "Close" once it is 1. `name` is captured by value, since the
// parameter is gone by the time the function runs; its pointers refer to string literals, which
// last for the whole program.
std::function<QString()> inLanguage(const MainWindowActions& actions, Name name) {
    return
        [&actions, name] { return QString::fromUtf8(actions.selectedLanguage() == 0 ? name.russian : name.english); };
}

void bindButton(Scene& scene, const char* image, const MainWindowActions& actions, Name name,
                std::function<void()> activate) {
    ControlAccess access;
    access.name = inLanguage(actions, name);
    access.activate = std::move(activate);
    scene.control(image).setAccess(std::move(access));
}

// The disabled pictures stand for their button while a run is under way.
void bindDisabled(Scene& scene, const char* image, const MainWindowActions& actions, Name name) {
    ControlAccess access;
    access.name = inLanguage(actions, name);
    access.disabled = true;
    // A constant will do, because the looks show these pictures just while a check runs and hide
    // them when idle. No activate is set, so no action is bound to them here.
    access.busy = [] { return true; };
    scene.control(image).setAccess(std::move(access));
}

void bindTabs(Scene& scene, MainWindowActions& actions) {
    for (int tab = 1; tab <= 4; ++tab) {
        ControlAccess access;
        access.role = QAccessible::PageTab;
        // Reads the label's full text(), not shownText(), so a server name elided on screen is
        // still spoken whole, and a later setText() is picked up.
        access.name = [&label = scene.label(QStringLiteral("SERVER_NAME_%1").arg(tab))] { return label.text(); };
        access.selected = [&actions, tab] { return actions.selectedServer() == tab; };
        access.activate = [&actions, tab] { actions.serverTabReleased(tab); };
        scene.control(QStringLiteral("SERVER_BUTTON_%1").arg(tab)).setAccess(std::move(access));
    }
}

// `language` serves both as the value compared for the selected state and as the argument of the
// click, so the two cannot drift apart.
void bindFlag(Scene& scene, MainWindowActions& actions, const char* image, Name name, int language) {
    ControlAccess access;
    access.name = inLanguage(actions, name);
    access.selected = [&actions, language] { return actions.selectedLanguage() == language; };
    access.activate = [&actions, language] { actions.languageFlagClicked(language); };
    scene.control(image).setAccess(std::move(access));
}

void bindStatusAndBars(Scene& scene, const MainWindowActions& actions) {
    // Start's disabled picture doubles as the busy flag: the busy and start-up looks show it and
    // the idle look hides it. The status line and both bars share this test.
    const auto busy = [&start = scene.control("START_BLOCK")] { return start.visible(); };
    ControlAccess status;
    status.role = QAccessible::StatusBar;
    // The changing text is the name, and the fixed word "Status" goes into the description.
    status.name = [&line = scene.label("STATUS")] { return line.text(); };
    status.description = inLanguage(actions, statusName);
    status.busy = busy;
    scene.control("STATUS").setAccess(std::move(status));
    for (auto [bar, name] : {std::pair{"FileProgress", fileBarName}, std::pair{"TotalProgress", totalBarName}}) {
        ControlAccess access;
        access.role = QAccessible::ProgressBar;
        access.name = inLanguage(actions, name);
        // Progress is kept as the bar's width, so the value is worked back from it: half of
        // progressBarFullWidth reads 50, and the full bar present at load reads 100.
        access.percent = [&control = scene.bar(bar)] { return 100.0 * control.width() / progressBarFullWidth; };
        access.busy = busy;
        scene.control(bar).setAccess(std::move(access));
    }
}

}  // namespace

void bindMainWindowAccess(Scene& scene, MainWindowActions& actions) {
    bindTabs(scene, actions);
    bindFlag(scene, actions, "ENG_SELECTED", englishName, 1);
    bindFlag(scene, actions, "RUS_SELECTED", russianName, 0);
    bindButton(scene, "SETTINGS_BUTTON", actions, settingsName, [&actions] { actions.settingsClicked(); });
    bindButton(scene, "MIN_BUTTON", actions, minimiseName, [&actions] { actions.minimiseReleased(); });
    bindButton(scene, "EXIT_BUTTON", actions, closeName, [&actions] { actions.closeReleased(); });
    bindButton(scene, "UPDATE_BUTTON", actions, fullCheckName, [&actions] { actions.fullCheckReleased(); });
    bindButton(scene, "FAST_BUTTON", actions, quickCheckName, [&actions] { actions.quickCheckReleased(); });
    bindButton(scene, "CANCEL_BUTTON", actions, cancelName, [&actions] { actions.cancelClicked(); });
    bindButton(scene, "START_GAME", actions, startName, [&actions] { actions.startGameClicked(); });
    bindDisabled(scene, "START_BLOCK", actions, startName);
    bindDisabled(scene, "UPDATE_BLOCK", actions, fullCheckName);
    bindDisabled(scene, "FAST_BLOCK", actions, quickCheckName);
    bindStatusAndBars(scene, actions);

    // One order serves both looks: cancel stands between the check buttons, which are hidden while
    // it shows. Minimise, close and the disabled pictures have access records but no place in the
    // ring.
    std::vector<Control*> order;
    for (int tab = 1; tab <= 4; ++tab) order.push_back(&scene.control(QStringLiteral("SERVER_BUTTON_%1").arg(tab)));
    // The news page takes its place between the top bar and the buttons below it.
    for (const char* name : {"ENG_SELECTED", "RUS_SELECTED", "SETTINGS_BUTTON", "ChromiumFMX1", "UPDATE_BUTTON",
                             "CANCEL_BUTTON", "FAST_BUTTON", "START_GAME"})
        order.push_back(&scene.control(name));
    scene.focus().setOrder(std::move(order));
}

}  // namespace arvenhold::skin
