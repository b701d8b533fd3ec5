#pragma once
#include <QAccessible>

class QWidget;

// How the painted buttons of the whole application (every QAbstractButton subclass of ours, kit or
// page) present themselves to assistive technology. Their press and toggle actions run the very
// path a click runs (`QAbstractButton::click`), so what a screen reader announces after an action
// is what a mouse click would have made true: the platform's own interface toggles a checkable
// button without a click, which bypasses the `clicked` handlers that do the work.
//
// The role says what the control does: a push button by default, a check box for a checkable
// one; a navigation row is a link or a button whose current page is "selected"; a choice of one is
// a radio button whose current choice is "checked".
//
//   KitAccessible::setRole(styleRow, QAccessible::RadioButton);
namespace KitAccessible {

// Registers the interface ahead of the platform's; the kit's buttons call it when built, and the
// first turn of the event loop does too.
void install();

// The role announced for `widget` (a button of ours); it also decides how its checked state reads:
// check boxes and radio buttons are "checked", every other role reads it as "selected".
void setRole(QWidget *widget, QAccessible::Role role);

// A picker's face: its name is its subject followed by the value it shows ("Country code, +66"),
// since a screen reader would otherwise announce the subject alone. A combo box's subject is its
// accessible name, which the platform ignores (it names a combo box by its value alone).
void setShowsValue(QWidget *widget);

// A button that shows or hides content in place (a disclosure header): it reads as expandable,
// and expanded or collapsed as `expanded` says. A change is announced as a state change.
void setExpanded(QWidget *widget, bool expanded);

// A widget that paints a text of its own (a chat message): assistive technology reads it as text,
// with the text interface to read and select within it. Call it again when the text changes; the
// first call must come before anything asks for the widget's interface.
void setPaintedText(QWidget *widget, const QString &text);

// A painted meter (a microphone's level): a read-only indicator from 0 to 100 whose value reads as
// a percentage ("42%"). The widget sets its level here whenever it changes (0 at first); this
// announces nothing, so that a meter that moves many times a second is not read out each time.
void setLevel(QWidget *widget, int percent);

// The role a button of ours announces (the one set, or the default for what it is).
QAccessible::Role role(const QWidget *widget);

} // namespace KitAccessible
