#pragma once
#include "Platform/ModifierKeyMap.h"
#include "Platform/ModifierSource.h"

#include <array>
#include <map>
#include <memory>

class QSocketNotifier;
struct _XDisplay;

// Watches the modifier keys system-wide through XInput2 raw key events on the root window. Raw
// events arrive whichever window has the focus, need no grab and tell the left key from the
// right one. The connection is our own (not Qt's), read when its socket becomes readable.
class X11ModifierSource : public ModifierSource {
    Q_OBJECT
public:
    explicit X11ModifierSource(ModifierKeyMap keyMap, QObject *parent = nullptr);
    ~X11ModifierSource() override;

    // Fails without a display or without XInput2 2.1 (raw events on the root window).
    bool start() override;
    void stop() override;
    bool isRunning() const override { return m_display != nullptr; }
    std::uint64_t currentFlags() const override { return m_flags; }
    // Drops held keys the server no longer reports down: a release can be missed (a suspend,
    // a switch of virtual terminal), and a key wrongly held would block every chord.
    bool recheck() override;
    bool canReportFn() const override { return m_keyboardHasFn; }

protected:
    // One raw key event, by keycode. Subclasses in tests filter what reaches the state.
    virtual void handleRawKey(int keycode, bool pressed);

private:
    void readEvents();
    void rebuildKeyTable();
    void publish();

    ModifierKeyMap m_keyMap;
    _XDisplay *m_display = nullptr;
    int m_xiOpcode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::array<std::uint64_t, 256> m_bitForKeycode{};
    std::map<int, std::uint64_t> m_held; // keycode → device bit, for keys down now
    std::uint64_t m_flags = 0;
    bool m_keyboardHasFn = false;
};
