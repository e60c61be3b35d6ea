#pragma once

#include <QAccessibleWidget>

#include <map>
#include <vector>

namespace arvenhold::skin {

class Control;
class SceneWidget;

// What assistive technology sees of a scene widget: the widget (a client
// area named after its window) with one child per shown control that has a
// ControlAccess (buttons, tabs, the status line, the progress bars) and the
// widget's real children (the news view), in reading order: rows from top
// to bottom, each from left to right, where things whose tops lie less than
// 20 pixels apart share a row. Control children answer with role, name,
// description, state (focused, selected, disabled, busy, hidden with their
// window) and a press action; a bar's value in per cent is its description
// (a value interface would make bridges offer to step it up and down).
// Main thread only.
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
    // A shown control, or the real child widget at `widgetIndex`.
    struct Entry {
        const Control* control;
        int widgetIndex;
    };
    std::vector<Entry> readingOrder() const;
    QAccessibleInterface* interfaceOf(const Entry& entry) const;
    SceneWidget* sceneWidget() const;

    mutable std::map<const Control*, QAccessible::Id> ids_;
};

// A value in per cent as a screen reader reads it: "42 %".
QString percentText(double percent);

// Makes every SceneWidget answer with a SceneAccessible; installed once.
void installSceneAccessibility();

}  // namespace arvenhold::skin
