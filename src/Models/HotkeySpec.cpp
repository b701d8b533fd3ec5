/*
 * Implements the modifier-only hotkey chord: its stored JSON form, display text, validation,
 * matching against raw modifier flags and capture from those flags. Each sided modifier is judged
 * through a SideBits pair of left and right masks, so matching and capture read the same bits.
 * capture() builds each side from its two bits in the same encoding HotkeySide uses, so for the
 * bits these functions read, capture(flags).matches(flags) holds. keyComponents() and KeyComponent
 * order the chord's keys for drawing.
 */
#include "Models/HotkeySpec.h"

#include "Platform/ModifierFlags.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

// The left-key and right-key bit masks of one modifier in the raw flag layout.
struct SideBits {
    std::uint64_t left;
    std::uint64_t right;
};
constexpr SideBits controlBits{ModifierFlags::leftControl, ModifierFlags::rightControl};
constexpr SideBits optionBits{ModifierFlags::leftOption, ModifierFlags::rightOption};
constexpr SideBits shiftBits{ModifierFlags::leftShift, ModifierFlags::rightShift};
constexpr SideBits commandBits{ModifierFlags::leftCommand, ModifierFlags::rightCommand};

// none requires both keys up, left or right requires exactly that key with the other one up, and
// any requires at least one key down. For example, side left with both Control keys down is not
// satisfied.
bool sideSatisfied(HotkeySide side, std::uint64_t flags, SideBits bits)
{
    const bool l = flags & bits.left;
    const bool r = flags & bits.right;
    switch (side) {
    case HotkeySide::none:
        return !l && !r;
    case HotkeySide::left:
        return l && !r;
    case HotkeySide::right:
        return r && !l;
    case HotkeySide::any:
        return l || r;
    }
    // Reached only for a side value outside the four cases.
    return false;
}

HotkeySide capturedSide(std::uint64_t flags, SideBits bits)
{
    // The left bit adds 1 and the right bit adds 2, which gives HotkeySide's own values. With both
    // keys down the sum is 3, so the side is any, and that later matches either key alone.
    return static_cast<HotkeySide>(((flags & bits.left) ? 1 : 0) + ((flags & bits.right) ? 2 : 0));
}

// none gives no label, any shows the bare symbol, and left or right puts its side character in
// front of the symbol.
std::optional<QString> sideLabel(HotkeySide side, const QString &symbol)
{
    switch (side) {
    case HotkeySide::none:
        return std::nullopt;
    case HotkeySide::left:
        return QStringLiteral("左") + symbol;
    case HotkeySide::right:
        return QStringLiteral("右") + symbol;
    case HotkeySide::any:
        return symbol;
    }
    return std::nullopt;
}

// Accepts only a JSON number whose value is whole and within 0...3. A missing member, a string
// "1", 1.5, -1 and 4 all give absent.
std::optional<HotkeySide> decodeSide(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < 0 || d > 3)
        return std::nullopt;
    return hotkeySideFromRaw(static_cast<int>(d));
}

} // namespace

std::optional<HotkeySide> hotkeySideFromRaw(int raw)
{
    // The range is checked before the cast, so no enum value outside the four cases is ever
    // produced.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<HotkeySide>(raw);
}

HotkeySpec HotkeySpec::defaultRecord()
{
    HotkeySpec spec;
    spec.fn = true;
    return spec;
}

HotkeySpec HotkeySpec::defaultMode()
{
    HotkeySpec spec;
    spec.fn = true;
    spec.control = HotkeySide::any;
    return spec;
}

QJsonObject HotkeySpec::toJson() const
{
    // Sides are written as their integers 0...3, which is exactly what decodeSide accepts, so
    // fromJson(toJson()) gives back an equal spec.
    return QJsonObject{
        {QStringLiteral("control"), static_cast<int>(control)},
        {QStringLiteral("option"), static_cast<int>(option)},
        {QStringLiteral("shift"), static_cast<int>(shift)},
        {QStringLiteral("command"), static_cast<int>(command)},
        {QStringLiteral("fn"), fn},
    };
}

std::optional<HotkeySpec> HotkeySpec::fromJson(const QJsonObject &json)
{
    const auto c = decodeSide(json.value(QStringLiteral("control")));
    const auto o = decodeSide(json.value(QStringLiteral("option")));
    const auto s = decodeSide(json.value(QStringLiteral("shift")));
    const auto m = decodeSide(json.value(QStringLiteral("command")));
    const QJsonValue f = json.value(QStringLiteral("fn"));
    // All five members are required. One missing or invalid member fails the whole spec instead of
    // being defaulted, and extra members are ignored.
    if (!c || !o || !s || !m || !f.isBool())
        return std::nullopt;
    HotkeySpec spec;
    spec.control = *c;
    spec.option = *o;
    spec.shift = *s;
    spec.command = *m;
    spec.fn = f.toBool();
    return spec;
}

QString HotkeySpec::displayName() const
{
    // Fn comes first, then Control, Option, Shift and Command. For example, Fn with left Option
    // and right Shift gives "Fn 左⌥ 右⇧", and the empty chord gives "".
    QStringList parts;
    if (fn)
        parts << QStringLiteral("Fn");
    for (const auto &label : {sideLabel(control, QStringLiteral("⌃")), sideLabel(option, QStringLiteral("⌥")),
                              sideLabel(shift, QStringLiteral("⇧")), sideLabel(command, QStringLiteral("⌘"))}) {
        if (label)
            parts << *label;
    }
    return parts.join(QLatin1Char(' '));
}

int HotkeySpec::keyCount() const
{
    // Each modifier counts once whatever its side, so any counts as one key even though two
    // physical keys could satisfy it.
    int count = fn ? 1 : 0;
    for (HotkeySide side : {control, option, shift, command})
        count += side != HotkeySide::none ? 1 : 0;
    return count;
}

// The rules are tried in order. An empty chord gets a prompt. Two or more keys always pass. A
// single key is refused for the cycle role. A lone Fn passes. A lone left or any-side modifier
// gets the conflict warning, so only a lone right-side modifier passes silently; for example,
// right Command alone passes and Command on any side does not.
std::optional<QString> HotkeySpec::validationError(HotkeyRole role) const
{
    const int count = keyCount();
    if (count == 0)
        return QStringLiteral("请按下你想用的快捷键");
    if (count >= 2)
        return std::nullopt;
    if (role == HotkeyRole::cycle)
        return QStringLiteral("切换模式键必须是 2 键以上的组合");
    if (fn)
        return std::nullopt;
    for (HotkeySide side : {control, option, shift, command}) {
        if (side == HotkeySide::left || side == HotkeySide::any)
            return QStringLiteral("左侧单 modifier 容易和系统快捷键冲突。建议改用 Fn / 右侧的 ⌘ ⌥ ⌃ ⇧ 单键，或加第二个键。");
    }
    return std::nullopt;
}

bool HotkeySpec::matches(std::uint64_t rawFlags) const
{
    // Fn must agree in both directions, so a chord without Fn fails while Fn is held.
    if (fn != bool(rawFlags & ModifierFlags::fn))
        return false;
    // Every modifier is checked, including the ones the chord leaves out (side none), so an extra
    // held modifier makes the match fail.
    return sideSatisfied(control, rawFlags, controlBits) && sideSatisfied(option, rawFlags, optionBits)
        && sideSatisfied(shift, rawFlags, shiftBits) && sideSatisfied(command, rawFlags, commandBits);
}

HotkeySpec HotkeySpec::capture(std::uint64_t rawFlags)
{
    // Every held key is recorded. The result may be empty or hold a single left modifier;
    // validationError is what judges it.
    HotkeySpec spec;
    spec.control = capturedSide(rawFlags, controlBits);
    spec.option = capturedSide(rawFlags, optionBits);
    spec.shift = capturedSide(rawFlags, shiftBits);
    spec.command = capturedSide(rawFlags, commandBits);
    spec.fn = rawFlags & ModifierFlags::fn;
    return spec;
}

QString HotkeySpec::KeyComponent::id() const
{
    // The symbol joined to the side's integer, which keeps the same symbol on different sides
    // distinct.
    return symbol + QLatin1Char('-') + QString::number(static_cast<int>(side));
}

int HotkeySpec::KeyComponent::physicalOrder() const
{
    // Fn ranks 0. Left and any-side keys rank 1 to 4 as Control, Shift, Option, Command. Right
    // keys rank 5 to 8 as Command, Option, Control, Shift. A side of none or an unknown name ranks
    // 99.
    if (name == QLatin1String("Fn"))
        return 0;
    if (side == HotkeySide::none)
        return 99;
    if (side == HotkeySide::right) {
        if (name == QLatin1String("Command"))
            return 5;
        if (name == QLatin1String("Option"))
            return 6;
        if (name == QLatin1String("Control"))
            return 7;
        if (name == QLatin1String("Shift"))
            return 8;
        return 99;
    }
    if (name == QLatin1String("Control"))
        return 1;
    if (name == QLatin1String("Shift"))
        return 2;
    if (name == QLatin1String("Option"))
        return 3;
    if (name == QLatin1String("Command"))
        return 4;
    return 99;
}

std::vector<HotkeySpec::KeyComponent> HotkeySpec::keyComponents() const
{
    std::vector<KeyComponent> parts;
    if (fn)
        parts.push_back({QStringLiteral("Fn"), QStringLiteral("Fn"), HotkeySide::any, true});
    const struct {
        HotkeySide side;
        const char *symbol;
        const char *name;
    } modifiers[] = {
        {control, "⌃", "Control"},
        {option, "⌥", "Option"},
        {shift, "⇧", "Shift"},
        {command, "⌘", "Command"},
    };
    for (const auto &m : modifiers) {
        if (m.side != HotkeySide::none)
            parts.push_back({QString::fromUtf8(m.symbol), QString::fromUtf8(m.name), m.side, false});
    }
    // stable_sort keeps the insertion order among equal ranks, such as several keys ranked 99.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const KeyComponent &a, const KeyComponent &b) { return a.physicalOrder() < b.physicalOrder(); });
    return parts;
}
