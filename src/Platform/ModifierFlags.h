#pragma once
#include <cstdint>

// The modifier-flags word every modifier source emits, in the bit layout the chord logic was
// designed around: one device-dependent bit per physical key (left/right apart) plus the
// device-independent bit of each modifier, set whenever either of its keys is down.
namespace ModifierFlags {

inline constexpr std::uint64_t leftControl = 0x1;
inline constexpr std::uint64_t leftShift = 0x2;
inline constexpr std::uint64_t rightShift = 0x4;
inline constexpr std::uint64_t leftCommand = 0x8;
inline constexpr std::uint64_t rightCommand = 0x10;
inline constexpr std::uint64_t leftOption = 0x20;
inline constexpr std::uint64_t rightOption = 0x40;
inline constexpr std::uint64_t rightControl = 0x2000;
inline constexpr std::uint64_t fn = 0x800000;

inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t command = 0x100000;

// The nine per-key bits the chords are made of.
inline constexpr std::uint64_t chordMask = 0x80207F;

// Adds the device-independent bit of every modifier that has one of its keys down.
constexpr std::uint64_t withDeviceIndependentBits(std::uint64_t deviceBits)
{
    std::uint64_t flags = deviceBits;
    if (deviceBits & (leftControl | rightControl))
        flags |= control;
    if (deviceBits & (leftShift | rightShift))
        flags |= shift;
    if (deviceBits & (leftCommand | rightCommand))
        flags |= command;
    if (deviceBits & (leftOption | rightOption))
        flags |= option;
    return flags;
}

} // namespace ModifierFlags
