#pragma once
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Which key of a left/right modifier pair a chord requires (bit 0 left, bit 1 right).
enum class HotkeySide : int { none = 0, left = 1, right = 2, any = 3 };

// The side for a stored integer; absent for anything outside 0...3.
std::optional<HotkeySide> hotkeySideFromRaw(int raw);

enum class HotkeyRole { record, cycle };

// A modifier-only hotkey chord: Control, Option, Shift, Command (each with a side) plus Fn.
struct HotkeySpec {
    HotkeySide control = HotkeySide::none;
    HotkeySide option = HotkeySide::none;
    HotkeySide shift = HotkeySide::none;
    HotkeySide command = HotkeySide::none;
    bool fn = false;

    bool operator==(const HotkeySpec &) const = default;

    static HotkeySpec defaultRecord(); // Fn alone
    static HotkeySpec defaultMode();   // Fn + Control (either side)

    QJsonObject toJson() const;
    static std::optional<HotkeySpec> fromJson(const QJsonObject &json);

    QString displayName() const; // "Fn ⌃", "左⌥ 右⇧", "" for the empty chord
    int keyCount() const;
    std::optional<QString> validationError(HotkeyRole role) const;

    // Raw modifier flags in the macOS device-dependent bit layout (see ModifierSource).
    bool matches(std::uint64_t rawFlags) const;
    static HotkeySpec capture(std::uint64_t rawFlags);

    // One drawable key of the chord, for the key-cap visuals.
    struct KeyComponent {
        QString symbol;
        QString name;
        HotkeySide side = HotkeySide::none;
        bool isFn = false;

        bool operator==(const KeyComponent &) const = default;
        QString id() const;      // "⌘-2" for right Command
        int physicalOrder() const; // where the key lies on a keyboard, left to right
    };
    // The chord's keys in keyboard order: Fn, the left-hand keys, then the right-hand keys.
    std::vector<KeyComponent> keyComponents() const;
};
