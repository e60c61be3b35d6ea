#pragma once

#include <QAccessibleWidget>

#include <map>

namespace arvenhold::skin {

class Control;
class SceneWidget;

// What assistive technology sees of a scene widget: the widget (a client
// area named after its window) with one child per shown control that has a
// ControlAccess (buttons, tabs, the status line, the progress bars), followed
// by the widget's real children (the news view). Control children answer
// with role, name, description, state (focused, selected, disabled, busy), a
// press action and, for bars, a value in per cent. Main thread only.
class SceneAccessible final : public QAccessibleWidget {
public:
    explicit SceneAccessible(SceneWidget* widget);
    ~SceneAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The interface of one control, made on first use.
    QAccessibleInterface* interfaceFor(const Control& control) const;

private:
    std::vector<const Control*> shownControls() const;
    SceneWidget* sceneWidget() const;

    mutable std::map<const Control*, QAccessible::Id> ids_;
};

// Makes every SceneWidget answer with a SceneAccessible; installed once.
void installSceneAccessibility();

}  // namespace arvenhold::skin
