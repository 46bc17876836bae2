/*
 * Computes the volume curves and a quarter sine once, when the program starts, and converts
 * envelope rates and phases on request. Attenuation reads the curves, and ModulationSine mirrors
 * its quarter.
 */
#include "in_vindle/sequencer/units.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kazo::ncsf {
namespace {

VolumeCurve MakeVolumeCurve(double tenthsPerDecade) {
    VolumeCurve curve{std::numeric_limits<s16>::min()};
    for (std::size_t volume = 1; volume < curve.size(); ++volume) {
        // For the square law, 64 gives -119. A volume of 1 would give -841 and is raised to -722,
        // which leaves only 0 below the silent level.
        const auto attenuation = static_cast<s16>(std::lround(tenthsPerDecade * std::log10(volume / 127.0)));
        curve[volume] = std::max<s16>(attenuation, silentAttenuation + 1);
    }
    return curve;
}

// The quickest attacks, from 127 down.
constexpr std::array<u8, 19> attackTable = {0,  1,   5,   14,  26,  38,  51,  63,  73, 84,
                                            92, 100, 109, 116, 123, 127, 132, 137, 143};

// A quarter of a period.
const std::array<s8, 33> modulationSineTable = [] {
    std::array<s8, 33> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<s8>(std::lround(127 * std::sin(std::numbers::pi * i / 64)));
    return table;
}();

int ValidOrSlowest(u8 rate) {
    return rate <= 127 ? rate : 0;
}

} // namespace

const VolumeCurve attenuationTable = MakeVolumeCurve(400);
const VolumeCurve sequenceVolumeTable = MakeVolumeCurve(200);

u8 ConvertAttack(u8 attack) {
    const int speed = ValidOrSlowest(attack);
    // 109 takes the last entry, 143; from 108 down the formula continues with 147.
    return 127 - speed < std::ssize(attackTable) ? attackTable[127 - speed] : 255 - speed;
}

u16 ConvertEnvelopeRate(u8 rate) {
    const int speed = ValidOrSlowest(rate);
    if (speed == 127)
        return 0xFFFF;
    if (speed == 126)
        return 15360;
    // 126 would divide by zero and is handled above. The branches nearly meet: 50 gives 101, and
    // 49 gives 99.
    return speed >= 50 ? 7680 / (126 - speed) : 2 * speed + 1;
}

int ModulationSine(unsigned phase) {
    // Phase 48 mirrors to 16 and gives 90; phase 80 gives -90. The phase must be below 128, as
    // larger ones are not wrapped.
    const unsigned inHalf = phase % 64;
    const int size = modulationSineTable[std::min(inHalf, 64 - inHalf)];
    return phase < 64 ? size : -size;
}

} // namespace kazo::ncsf
