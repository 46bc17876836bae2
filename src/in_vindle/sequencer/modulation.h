// The low-frequency oscillator's settings, which a track holds and hands on to its channels.
#pragma once

#include "common/types.h"

namespace kazo::ncsf {

// A sequence may name other values; those modulate nothing.
enum class ModulationType : u8 { Pitch, Volume, Pan };

struct Modulation {
    ModulationType modType = ModulationType::Pitch;
    u8 modSpeed = 16; // A period lasts 512 / modSpeed ticks.
    u8 modDepth = 0;  // 0 is off.
    u8 modRange = 1;  // Multiplies the depth.
    u16 modDelay = 0; // In ticks from the start of a note.
};

} // namespace kazo::ncsf
