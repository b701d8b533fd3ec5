/*
 * Keeps a process-wide list of Xlib connections whose errors are swallowed, and installs a single
 * handler, only once, that checks that list before passing errors from other connections to the
 * handler it replaced.
 */
#include "Platform/Linux/X11ErrorFilter.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<Display *> &ignoredDisplays()
{
    static std::vector<Display *> displays;
    return displays;
}

XErrorHandler previousHandler = nullptr;
bool installed = false;

int filterError(Display *display, XErrorEvent *event)
{
    const auto &ignored = ignoredDisplays();
    if (std::find(ignored.begin(), ignored.end(), display) != ignored.end())
        return 0;
    // Returning 0 lets Xlib carry on after an ignored error.
    return previousHandler ? previousHandler(display, event) : 0;
}

} // namespace

void X11ErrorFilter::ignoreErrorsOn(Display *display)
{
    if (!display)
        return;
    if (!installed) {
        previousHandler = XSetErrorHandler(filterError);
        installed = true;
    }
    auto &ignored = ignoredDisplays();
    if (std::find(ignored.begin(), ignored.end(), display) == ignored.end())
        ignored.push_back(display);
}

void X11ErrorFilter::forget(Display *display)
{
    auto &ignored = ignoredDisplays();
    // The handler stays installed after the last display is forgotten; from then on it only
    // forwards errors.
    ignored.erase(std::remove(ignored.begin(), ignored.end(), display), ignored.end());
}
