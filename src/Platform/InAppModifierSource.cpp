#include "Platform/InAppModifierSource.h"

#include "Platform/ModifierFlags.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <X11/keysym.h>

InAppModifierSource::InAppModifierSource(ModifierKeyMap keyMap, QObject *parent)
    : ModifierSource(parent)
    , m_keyMap(std::move(keyMap))
{
}

InAppModifierSource::~InAppModifierSource()
{
    stop();
}

bool InAppModifierSource::start()
{
    if (m_running)
        return true;
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    app->installEventFilter(this);
    m_running = true;
    return true;
}

void InAppModifierSource::stop()
{
    if (!m_running)
        return;
    if (auto *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_running = false;
    m_held.clear();
    m_flags = 0;
}

std::optional<std::uint64_t> InAppModifierSource::bitForEvent(const QKeyEvent &event) const
{
    if (event.nativeVirtualKey() != 0) {
        const unsigned long keysym = event.nativeVirtualKey();
        if (const auto bit = m_keyMap.bitForKeysym(keysym))
            return bit;
        // The event's keysym is read at the level the other held modifiers select: with Shift down
        // the Alt keys report their shifted keysyms, Meta_L and Meta_R.
        if (keysym == XK_Meta_L)
            return ModifierFlags::leftOption;
        if (keysym == XK_Meta_R)
            return ModifierFlags::rightOption;
        return std::nullopt;
    }
    switch (event.key()) {
    case Qt::Key_Control:
        return ModifierFlags::leftControl;
    case Qt::Key_Shift:
        return ModifierFlags::leftShift;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return ModifierFlags::leftCommand;
    case Qt::Key_Super_R:
        return ModifierFlags::rightCommand;
    case Qt::Key_Alt:
        return ModifierFlags::leftOption;
    case Qt::Key_AltGr:
        return ModifierFlags::rightOption;
    default:
        return std::nullopt;
    }
}

bool InAppModifierSource::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key event travels up the parent chain and passes here once per step; the state only
        // changes on the first.
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (key->isAutoRepeat())
            break;
        const auto bit = bitForEvent(*key);
        if (key->nativeScanCode() == 0 && !bit)
            break;
        const quint64 identity = key->nativeScanCode() != 0 ? key->nativeScanCode() : (quint64(1) << 40) | *bit;
        if (event->type() == QEvent::KeyPress) {
            if (!bit)
                break;
            m_held[identity] = *bit;
        } else if (m_held.erase(identity) == 0) {
            // A release is matched by its key, not by its keysym: the keysym may read differently
            // than at the press (Alt pressed alone, released while Shift is down).
            break;
        }
        publish();
        break;
    }
    case QEvent::ApplicationDeactivate:
        // Releases now go to another application; keys still counted as held would never clear.
        m_held.clear();
        publish();
        break;
    default:
        break;
    }
    return ModifierSource::eventFilter(watched, event);
}

void InAppModifierSource::publish()
{
    std::uint64_t deviceBits = 0;
    for (const auto &[identity, bit] : m_held)
        deviceBits |= bit;
    const std::uint64_t flags = ModifierFlags::withDeviceIndependentBits(deviceBits);
    if (flags == m_flags)
        return;
    m_flags = flags;
    Q_EMIT flagsChanged(flags);
}
