#pragma once

typedef struct _XDisplay Display;

// Xlib's default error handler ends the process. Our own side connections (key injection,
// window-property reads) expect errors such as a window that vanished between two requests:
// errors on a registered connection are ignored, errors on any other one go to the handler that
// was installed before. Main thread only.
namespace X11ErrorFilter {

void ignoreErrorsOn(Display *display);
void forget(Display *display);

} // namespace X11ErrorFilter
