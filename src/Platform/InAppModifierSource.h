#pragma once
#include "Platform/ModifierKeyMap.h"
#include "Platform/ModifierSource.h"

#include <map>

class QKeyEvent;

// Watches the modifier keys through this application's own key events: it sees presses only
// while one of our windows has the keyboard. It serves where no system-wide source is available
// and drives the chord capture sheet. On X11 a key event carries its keysym, which tells left
// from right; elsewhere the Qt key is used and a modifier counts as its left key.
class InAppModifierSource final : public ModifierSource {
    Q_OBJECT
public:
    explicit InAppModifierSource(ModifierKeyMap keyMap = ModifierKeyMap(), QObject *parent = nullptr);
    ~InAppModifierSource() override;

    bool start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    std::uint64_t currentFlags() const override { return m_flags; }

    // The device bit a key event stands for, if it is a chord modifier.
    std::optional<std::uint64_t> bitForEvent(const QKeyEvent &event) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void publish();

    ModifierKeyMap m_keyMap;
    bool m_running = false;
    std::map<quint64, std::uint64_t> m_held; // key identity → device bit
    std::uint64_t m_flags = 0;
};
