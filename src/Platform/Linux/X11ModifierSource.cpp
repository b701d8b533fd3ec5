/*
 * Tracks which modifier keys are down across the whole X server by selecting XInput2 raw key
 * presses and releases on the root window of a connection of its own. Each keycode is mapped once,
 * from its base keysym, to a device modifier bit. readEvents feeds raw events to handleRawKey,
 * which updates the set of held keycodes, and publish ORs their bits, adds the device-independent
 * bits and emits flagsChanged only when the result differs. recheck prunes keys the server no
 * longer reports down.
 */
#include "Platform/Linux/X11ModifierSource.h"

#include "Platform/ModifierFlags.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

X11ModifierSource::X11ModifierSource(ModifierKeyMap keyMap, QObject *parent)
    : ModifierSource(parent)
    , m_keyMap(std::move(keyMap))
{
}

X11ModifierSource::~X11ModifierSource()
{
    stop();
}

bool X11ModifierSource::start()
{
    // A second start returns true without opening another connection.
    if (m_display)
        return true;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int event = 0, error = 0;
    // Passed in as the version wanted; the server answers with what it supports, which is checked
    // next.
    int major = 2, minor = 1;
    if (!XQueryExtension(display, "XInputExtension", &m_xiOpcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
        XCloseDisplay(display);
        return false;
    }
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    XIEventMask eventMask{XIAllMasterDevices, static_cast<int>(sizeof(mask)), mask};
    XISelectEvents(display, DefaultRootWindow(display), &eventMask, 1);
    // The sync makes the server apply the event selection before the connection is handed to the
    // notifier.
    XSync(display, False);

    m_display = display;
    rebuildKeyTable();
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11ModifierSource::readEvents);
    // The round trips above may already have queued events that the socket will not announce.
    readEvents();
    return true;
}

void X11ModifierSource::stop()
{
    m_notifier.reset();
    if (m_display) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
    m_held.clear();
    m_flags = 0;
}

bool X11ModifierSource::recheck()
{
    if (!m_display)
        return false;
    bool reenabled = false;
    // The return value tells the caller whether the notifier had to be re-enabled.
    if (!m_notifier->isEnabled()) {
        m_notifier->setEnabled(true);
        reenabled = true;
    }
    readEvents();
    // readEvents can reach handleRawKey, which may stop this source; then there is no display left
    // to query.
    if (!m_display)
        return reenabled;
    // XQueryKeymap gives 256 bits, one per keycode, at bit code % 8 of byte code / 8: keycode 50
    // is bit 2 of byte 6.
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    for (auto it = m_held.begin(); it != m_held.end();) {
        const int code = it->first;
        const bool down = keys[code / 8] & (1 << (code % 8));
        it = down ? std::next(it) : m_held.erase(it);
    }
    publish();
    // A second drain takes the events queued during the XQueryKeymap round trip, which the socket
    // would not announce.
    readEvents();
    return reenabled;
}

void X11ModifierSource::handleRawKey(int keycode, bool pressed)
{
    // Keycodes outside the 256-entry table and keys mapped to no modifier bit change nothing.
    if (keycode < 0 || keycode >= static_cast<int>(m_bitForKeycode.size()))
        return;
    const std::uint64_t bit = m_bitForKeycode[keycode];
    if (!bit)
        return;
    // Keyed by keycode, so the left and right keys of one modifier are held separately: releasing
    // one keeps the bit while the other stays down.
    if (pressed)
        m_held[keycode] = bit;
    else
        m_held.erase(keycode);
    publish();
}

void X11ModifierSource::readEvents()
{
    while (m_display && XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        // MappingNotify arrives without being selected; the keyboard map is refreshed and the
        // table rebuilt, unless only the pointer map changed.
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            if (event.xmapping.request != MappingPointer)
                rebuildKeyTable();
            continue;
        }
        if (event.type != GenericEvent || event.xcookie.extension != m_xiOpcode)
            continue;
        // Cookie data must be fetched before use and freed after, so the keycode is copied out
        // before the free.
        if (!XGetEventData(m_display, &event.xcookie))
            continue;
        const int type = event.xcookie.evtype;
        const int keycode = static_cast<const XIRawEvent *>(event.xcookie.data)->detail;
        XFreeEventData(m_display, &event.xcookie);
        if (type == XI_RawKeyPress || type == XI_RawKeyRelease)
            handleRawKey(keycode, type == XI_RawKeyPress); // may stop this source
    }
}

void X11ModifierSource::rebuildKeyTable()
{
    // Cleared first, so a key that lost its modifier meaning, or a failed mapping request, leaves
    // no stale bit.
    m_bitForKeycode.fill(0);
    m_keyboardHasFn = false;
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(m_display, &minCode, &maxCode);
    int perCode = 0;
    KeySym *syms = XGetKeyboardMapping(m_display, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    if (!syms)
        return;
    // The base keysym of each key names it; shifted levels never turn a key into a modifier.
    for (int code = minCode; code <= maxCode && code < static_cast<int>(m_bitForKeycode.size()); ++code) {
        // syms holds perCode keysyms per keycode, row by row, and the first of a row is the
        // unshifted one: with minCode 8 and perCode 7, keycode 10 reads syms[14].
        const KeySym sym = perCode > 0 ? syms[(code - minCode) * perCode] : NoSymbol;
        if (const auto bit = m_keyMap.bitForKeysym(sym)) {
            m_bitForKeycode[code] = *bit;
            m_keyboardHasFn = m_keyboardHasFn || *bit == ModifierFlags::fn;
        }
    }
    XFree(syms);
}

void X11ModifierSource::publish()
{
    std::uint64_t deviceBits = 0;
    for (const auto &[code, bit] : m_held)
        deviceBits |= bit;
    const std::uint64_t flags = ModifierFlags::withDeviceIndependentBits(deviceBits);
    // Only the combined value is compared, so pressing a key whose bit is already set emits
    // nothing.
    if (flags == m_flags)
        return;
    m_flags = flags;
    Q_EMIT flagsChanged(flags);
}
