// The control register of one channel of the DS sound unit, field by field.
#pragma once

#include "common/ds_sound_tables.h"
#include "in_vindle/sdat/swav.h"

namespace kazo::ncsf {

inline constexpr std::size_t channelCount = 16;

// Every channel plays waves. From these on, they also have a tone generator.
inline constexpr int firstSquareChannel = 8;
inline constexpr int firstNoiseChannel = 14;

enum class RepeatMode : u8 { Manual, Loop, OneShot, Prohibited };

// The volume and the panning are 128ths, except that the hardware takes 127 for the whole.
constexpr s32 Gain(u8 field) {
    return field == 127 ? 128 : field;
}

struct SoundControl {
    unsigned ShiftBits() const { return volumeShiftBits(volumeShift); }

    u8 volumeMultiplier = 0;
    u8 volumeShift = 0; // A code; see ShiftBits.
    u8 panning = 0;     // 0 is left, 127 right.
    u8 duty = 0;
    RepeatMode repeatMode = RepeatMode::Manual;
    WaveFormat format = WaveFormat::Pcm8;
    bool enabled = false;
};

} // namespace kazo::ncsf
