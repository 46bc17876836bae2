// The units that the DS sound driver thinks in, and its conversions between them. Attenuation is in tenths of a
// decibel, at most 0; pitch is in 64ths of a semitone; a timer counts cycles of the sound unit's clock per sample.
#pragma once

#include "common/types.h"

#include <array>

namespace kazo::ncsf {

inline constexpr double arm7Clock = 33'513'982;
inline constexpr double soundClock = arm7Clock / 2;

// The driver's timer fires every 2,728 counts of 64 cycles: about 192 times a second.
inline constexpr double secondsPerTick = 64 * 2728 / arm7Clock;

inline constexpr int silentAttenuation = -723;
inline constexpr int pitchPerSemitone = 64;
inline constexpr int centrePan = 64;

// A volume, velocity or sustain level of 0 to 127 as an attenuation: a square law, and a linear one for the volume of a
// whole sequence.
using VolumeCurve = std::array<s16, 128>;
extern const VolumeCurve attenuationTable;
extern const VolumeCurve sequenceVolumeTable;

inline s16 Attenuation(u8 volume, const VolumeCurve& curve = attenuationTable) {
    return volume < curve.size() ? curve[volume] : curve.back();
}

// An attack of 0 (slow) to 127 as the 256ths of its attenuation that an envelope keeps each tick.
u8 ConvertAttack(u8 attack);
// A decay or release of 0 (slow) to 127 as the 128ths of a unit of attenuation that an envelope falls each tick.
u16 ConvertEnvelopeRate(u8 rate);

// A sine from -127 to 127 with a period of 128.
int ModulationSine(unsigned phase);

} // namespace kazo::ncsf
