#pragma once
#include <Qt>

// Whether the keyboard moved the focus. Qt gives the Tab reason to moves the user never made: the
// first focus of a window that is shown or activated, and the hand-off when the focused widget is
// hidden or deleted (a page or a sign-in view replaced). A focus ring belongs only to the moves
// made while a key press is being handled: Tab, Backtab, a shortcut, or the kit's arrow keys.
namespace KeyboardFocus {

// Starts watching the application's key presses; cheap to call again. Widgets that draw a ring
// call it when they are made, before any focus reaches them.
void watch();

// True when a focus change for `reason` is the keyboard's doing.
bool movedByKeyboard(Qt::FocusReason reason);

} // namespace KeyboardFocus
