#pragma once
// The accessibility check: walks the accessible tree of a shown window, as a screen reader reads
// it in process, and reports every interactive element (anything that reacts to a click, a key or
// a drag) that assistive technology or the keyboard could not use. Each finding names the widget by
// its object path and says what is missing:
//
//   - a role that says what it does (push button, link, radio button, check box, combo box,
//     slider, spin box, text field, list, list item, tab, dialog, alert);
//   - a name, and one that tells it apart from the other elements of its role in the window (a
//     picker or preview names its current value or subject);
//   - its checked state (checkable buttons: "checked" for check boxes and radio buttons,
//     "selected" for the current row of a navigation);
//   - an action (buttons, pickers, list items), unless it is disabled;
//   - keyboard focus by Tab (except in a floating surface that never takes the focus);
//   - a picker (combo box, popup button) says what it picks, by a label relation or by a name that
//     is more than the value it shows;
//   - a button that opens content in place (the hidden widget right after it in its layout, with
//     controls in it) has an expanded or collapsed state.
//
// And of the rest: a Tab stop that is no control still says what it is (a name, or a role other
// than a container: a scroll area is no stop of its own); a widget that shows a level (a level
// role, a progress bar, a class named for a level or a meter) has a level role, a name and a
// value; a question asked in place with the buttons that answer it (a panel of just these) is an
// alert that holds them (or a dialog that asks it); every dialog, alert and popup has a name.
//
// While a sheet shows, only the top sheet is reachable, and it is what is checked: it must be a
// dialog (or an alert) with a name. The popups and dialogs the window has open are checked with it.
//
//   const QStringList faults = AccessibilityCheck::run(window);
//
// pressesMatchClicks() goes further: it presses every button of a state through its accessibility
// action and with the mouse, each time on a freshly built state, and compares what the state's
// model shows afterwards.
#include <QStringList>

#include <functional>

class QAccessibleInterface;
class QWidget;

namespace AccessibilityCheck {

// The object path of `widget` from its window down, e.g. "SettingsPage/launchToggle" (class
// names with the index among same-class siblings where a widget has no object name).
QString pathOf(const QWidget *widget);

// True for a widget that reacts to a click, a key or a drag.
bool isInteractive(const QWidget *widget);

// Every fault found in `window` and its visible children, one line each: "<path>: <what>".
QStringList run(QWidget *window);

// Builds the state afresh (the previous one may be destroyed) and returns its shown window.
using Build = std::function<QWidget *()>;
// What the state's model shows, as text to compare.
using Observe = std::function<QString()>;

// For every enabled button of the state (the one `build` makes): a mouse click and its
// accessibility action, each on a fresh build, leave the same observation; a check box's action
// flips its checked state and a radio button's action checks it, as their clicks do. `skip`
// leaves out buttons by path (for example ones that open outside programs).
QStringList pressesMatchClicks(const Build &build, const Observe &observe, const QStringList &skip = {});

// The widgets Tab visits from the window's first focusable widget, in order, until it comes back
// (or a bound is reached). Real key presses: a sheet that keeps the focus keeps it here too.
QList<QWidget *> tabCycle(QWidget *window, QWidget *start = nullptr, bool backwards = false);

// The window's first control: the first widget of its focus chain that Tab can reach.
QWidget *firstControl(QWidget *window);

// What keeps the keyboard from `window` (a shown, active window), one line each: an enabled
// interactive element that Tab from `first` (default: firstControl) does not reach; a Shift+Tab
// cycle that is not the Tab cycle backwards; a Tab that goes back up within a column, against the
// reading order (top to bottom, then left to right). While a sheet shows, only its card is checked.
QStringList keyboardFaults(QWidget *window, QWidget *first = nullptr);

// Presses Tab from `from` (default: the focused widget) until `target` has the focus, at most once
// round the cycle. False when Tab never reaches it.
bool tabTo(QWidget *target, QWidget *from = nullptr);

} // namespace AccessibilityCheck
