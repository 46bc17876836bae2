// The pitch and volume tables of the DS BIOS, which its sound driver turns notes and decibels into registers with.
#pragma once

#include "common/types.h"

#include <array>

namespace kazo {

// One octave in 768 steps: the fraction of 2^(i / 768), in 16 bits.
extern const std::array<u16, 768> pitchTable;

// The volume multiplier for a level of -72.3 to 0 dB, in tenths. It goes with volumeShiftCode of the same level.
extern const std::array<u8, 724> volumeTable;

// Quiet levels use the channel's divider, so that the 7-bit multiplier keeps its resolution.
constexpr unsigned volumeShiftCode(int level) {
    return level < 483 ? 3 : level < 603 ? 2 : level < 663 ? 1 : 0;
}

// Shift code 3 divides by 16, not 8.
constexpr unsigned volumeShiftBits(unsigned code) {
    return code == 3 ? 4 : code;
}

} // namespace kazo
