/*
 * Types Control+V into whatever window has the focus by faking key events through XTest. It uses a
 * connection of its own, opened on first use and kept until destruction. Before the chord it
 * releases every modifier the server reports down, so a held Shift or Alt does not turn the paste
 * into another shortcut.
 */
#include "Platform/Linux/XTestPasteKeyPoster.h"

#include "Platform/Linux/X11ErrorFilter.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <set>

XTestPasteKeyPoster::~XTestPasteKeyPoster()
{
    if (m_display) {
        X11ErrorFilter::forget(m_display);
        XCloseDisplay(m_display);
    }
}

bool XTestPasteKeyPoster::connect()
{
    // Once a connection is open, the result of the first extension check is reused; a connection
    // without XTest is kept, but every later post fails.
    if (m_display)
        return m_hasXTest;
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return false;
    X11ErrorFilter::ignoreErrorsOn(m_display);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    m_hasXTest = XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor);
    return m_hasXTest;
}

bool XTestPasteKeyPoster::postPaste()
{
    if (!connect())
        return false;
    const KeyCode control = XKeysymToKeycode(m_display, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(m_display, XK_v);
    // Zero means the current keyboard map has no key for that keysym.
    if (control == 0 || v == 0)
        return false;

    releaseHeldModifiers();
    // Every press gets its release, in reverse order; the server delivers them in this order.
    XTestFakeKeyEvent(m_display, control, True, CurrentTime);
    XTestFakeKeyEvent(m_display, v, True, CurrentTime);
    XTestFakeKeyEvent(m_display, v, False, CurrentTime);
    XTestFakeKeyEvent(m_display, control, False, CurrentTime);
    XSync(m_display, False);
    return true;
}

void XTestPasteKeyPoster::releaseHeldModifiers()
{
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    XModifierKeymap *map = XGetModifierMapping(m_display);
    if (!map)
        return;
    std::set<KeyCode> released;
    // The modifier map has 8 rows of max_keypermod keycodes, with zero in unused slots; a key
    // listed under several modifiers is released only once.
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        const KeyCode code = map->modifiermap[i];
        if (code == 0 || released.count(code))
            continue;
        if (keys[code / 8] & (1 << (code % 8))) {
            XTestFakeKeyEvent(m_display, code, False, CurrentTime);
            released.insert(code);
        }
    }
    XFreeModifiermap(map);
}
