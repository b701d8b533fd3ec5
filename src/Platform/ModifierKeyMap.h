#pragma once
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class UserDefaults;

// Maps X keysyms to the per-key bits of the modifier-flags word. Control, Shift, Super (Command)
// and Alt/AltGr (Option) are fixed; the keysyms that stand for Fn are a setting, since X11 rarely
// sees the Fn key itself.
class ModifierKeyMap {
public:
    explicit ModifierKeyMap(const QStringList &fnKeysymNames = defaultFnKeysymNames());

    // The device bit of the key, or nothing for keys that are no chord modifier.
    std::optional<std::uint64_t> bitForKeysym(unsigned long keysym) const;
    bool isFnKeysym(unsigned long keysym) const;
    const QStringList &fnKeysymNames() const { return m_fnNames; }

    // The map the user chose: the names stored under "fnKeysyms", or the default when that key
    // holds no list. Entries that are not texts are skipped.
    static ModifierKeyMap fromDefaults(const UserDefaults &defaults);
    static QStringList defaultFnKeysymNames();
    // The user-defaults key holding the Fn keysym names (a list of texts).
    static QString fnKeysymsDefaultsKey();

private:
    QStringList m_fnNames;
    std::vector<unsigned long> m_fnKeysyms;
};
