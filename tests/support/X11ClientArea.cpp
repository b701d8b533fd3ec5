/*
 * Opens a display connection of its own and reads the window manager's client list from the root
 * window. For each listed window it reads the process id and the UTF-8 title. The first window
 * that matches both, and whose attributes report it viewable, gives the result: its origin
 * translated to root coordinates and its size from those attributes. The connection is closed
 * before returning, whether or not a window matched.
 */
#include "support/X11ClientArea.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testing_support {

std::optional<QRect> x11ClientArea(qint64 pid, const QByteArray &title)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    const Window root = DefaultRootWindow(display);
    // Reads up to `length` 32-bit units of the named property and hands the data and item count to
    // `handle` only when the read succeeds with data, then frees it; a missing property leaves
    // `handle` uncalled.
    auto property = [display](Window window, const char *name, Atom type, long length, auto handle) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, length, False, type, &actualType,
                               &format, &count, &after, &data) == Success && data) {
            handle(data, count);
            XFree(data);
        }
    };
    std::optional<QRect> found;
    // Only the first 1024 listed windows are examined.
    property(root, "_NET_CLIENT_LIST", XA_WINDOW, 1024, [&](unsigned char *data, unsigned long count) {
        const auto *windows = reinterpret_cast<const Window *>(data);
        for (unsigned long i = 0; i < count && !found; ++i) {
            // Stays -1 when the window has no pid property, so that window never matches.
            qint64 windowPid = -1;
            property(windows[i], "_NET_WM_PID", XA_CARDINAL, 1, [&](unsigned char *value, unsigned long n) {
                if (n == 1)
                    windowPid = qint64(*reinterpret_cast<const unsigned long *>(value));
            });
            QByteArray windowTitle;
            // At most 256 units, 1024 bytes, of the title are read; a longer title is cut short
            // and cannot equal `title`.
            property(windows[i], "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), 256,
                     [&](unsigned char *value, unsigned long n) { windowTitle = QByteArray(reinterpret_cast<const char *>(value), int(n)); });
            XWindowAttributes attributes;
            if (windowPid != pid || windowTitle != title || !XGetWindowAttributes(display, windows[i], &attributes)
                || attributes.map_state != IsViewable)
                continue;
            int x = 0;
            int y = 0;
            Window child = None;
            // Translating the window's own (0,0) to the root gives the client area's corner on
            // screen.
            XTranslateCoordinates(display, windows[i], root, 0, 0, &x, &y, &child);
            found = QRect(x, y, attributes.width, attributes.height);
        }
    });
    XCloseDisplay(display);
    return found;
}

} // namespace testing_support
