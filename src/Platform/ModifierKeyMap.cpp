/*
 * Turns X keysyms into the per-key bits of ModifierFlags, with a user-set list of keysym names
 * standing for Fn. Names resolve to keysyms once, at construction; fromDefaults reads that list
 * from user defaults, and bitForKeysym checks Fn before the fixed modifiers.
 */
#include "Platform/ModifierKeyMap.h"

#include "Platform/ModifierFlags.h"
#include "Platform/UserDefaults.h"

#include <QJsonArray>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

ModifierKeyMap::ModifierKeyMap(const QStringList &fnKeysymNames)
    : m_fnNames(fnKeysymNames)
{
    for (const QString &name : fnKeysymNames) {
        // Names Xlib does not know give NoSymbol and are dropped here, yet they stay in m_fnNames
        // as given.
        const KeySym sym = XStringToKeysym(name.toLatin1().constData());
        if (sym != NoSymbol)
            m_fnKeysyms.push_back(sym);
    }
}

ModifierKeyMap ModifierKeyMap::fromDefaults(const UserDefaults &defaults)
{
    const std::optional<QJsonValue> stored = defaults.objectValue(fnKeysymsDefaultsKey());
    // A missing or non-list value gives the default XF86WakeUp map, whereas an empty list gives a
    // map with no Fn key at all.
    if (!stored || !stored->isArray())
        return ModifierKeyMap();
    QStringList names;
    for (const QJsonValue &v : stored->toArray()) {
        if (v.isString())
            names << v.toString();
    }
    return ModifierKeyMap(names);
}

QStringList ModifierKeyMap::defaultFnKeysymNames()
{
    return {QStringLiteral("XF86WakeUp")};
}

QString ModifierKeyMap::fnKeysymsDefaultsKey()
{
    return QStringLiteral("fnKeysyms");
}

bool ModifierKeyMap::isFnKeysym(unsigned long keysym) const
{
    return keysym != NoSymbol && std::find(m_fnKeysyms.begin(), m_fnKeysyms.end(), keysym) != m_fnKeysyms.end();
}

std::optional<std::uint64_t> ModifierKeyMap::bitForKeysym(unsigned long keysym) const
{
    // The Fn setting wins, so that a user may even turn a spare modifier into Fn.
    if (isFnKeysym(keysym))
        return ModifierFlags::fn;
    // With "Alt_R" in the Fn list, Alt_R returns fn (0x800000) rather than rightOption (0x40),
    // since the Fn check above comes first.
    switch (keysym) {
    case XK_Control_L:
        return ModifierFlags::leftControl;
    case XK_Control_R:
        return ModifierFlags::rightControl;
    case XK_Shift_L:
        return ModifierFlags::leftShift;
    case XK_Shift_R:
        return ModifierFlags::rightShift;
    case XK_Super_L:
        return ModifierFlags::leftCommand;
    case XK_Super_R:
        return ModifierFlags::rightCommand;
    case XK_Alt_L:
        return ModifierFlags::leftOption;
    case XK_Alt_R:
    case XK_ISO_Level3_Shift: // AltGr sits where the right Alt key is
        return ModifierFlags::rightOption;
    default:
        return std::nullopt;
    }
}
