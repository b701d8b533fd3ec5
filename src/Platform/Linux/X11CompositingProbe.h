#pragma once

// The X11 answer to "does a compositing manager run": a compositor owns the selection
// _NET_WM_CM_S<screen> of the screen it manages (the EWMH convention).
namespace X11CompositingProbe {

// Asks over the application's own X connection; false when there is none.
bool isRunning();

} // namespace X11CompositingProbe
