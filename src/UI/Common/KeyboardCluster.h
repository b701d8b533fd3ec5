#pragma once
#include "Models/HotkeySpec.h"

#include <QWidget>

#include <vector>

class KeyCap;

// One hand's modifier keys of a keyboard, drawn as caps that light up while held.
class KeyboardCluster final : public QWidget {
    Q_OBJECT
public:
    enum class Side { left, right };
    struct Key {
        QString label; // empty: a gap where a key would be
        bool active = false;
        bool operator==(const Key &) const = default;
    };

    // Left: ⇧ Fn ⌃ ⌥ ⌘; right: ⌘ ⌥ ⌃ ⇧ and a gap, as the keys lie on a keyboard.
    static std::vector<Key> keys(Side side, const HotkeySpec &live);

    KeyboardCluster(Side side, QWidget *parent = nullptr);
    void setLive(const HotkeySpec &live);
    const std::vector<KeyCap *> &caps() const { return m_caps; }

private:
    Side m_side;
    std::vector<KeyCap *> m_caps; // null for the gap
};
