#pragma once
#include <QtGlobal>

// Brings a top-level window forward on an EWMH desktop as a pager or task bar would (source
// indication 2): window managers then honour it even while another application has the focus,
// where an application's own request, stamped with its last input time, is turned into a mere
// "needs attention". Used when the user asked for the window from elsewhere (a link opened in
// the browser). False when there is no display to ask.
namespace X11WindowActivation {
bool activate(quintptr window);
}
