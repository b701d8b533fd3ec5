/*
 * Keeps its own display connection, dropped in the constructor when the server lacks XTEST, and a
 * list of keycodes it left pressed. key must only be called while isAvailable() is true, since it
 * uses the connection without checking it. The destructor releases every key in the list before
 * closing the connection.
 */
#include "support/XTestKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

namespace testing_support {

XTestKeyboard::XTestKeyboard()
    : m_display(XOpenDisplay(nullptr))
{
    int event, error, major, minor;
    if (m_display && !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

XTestKeyboard::~XTestKeyboard()
{
    if (!m_display)
        return;
    for (unsigned char code : m_down)
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XSync(m_display, False);
    XCloseDisplay(m_display);
}

void XTestKeyboard::key(const char *keysym, bool press)
{
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym));
    XTestFakeKeyEvent(m_display, code, press, CurrentTime);
    XSync(m_display, False);
    // Erasing before the optional push keeps each keycode in the list at most once, so two presses
    // lead to only one release.
    std::erase(m_down, code);
    if (press)
        m_down.push_back(code);
}

} // namespace testing_support
