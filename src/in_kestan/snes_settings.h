// The options of the SNES engine. The player clears the whole record before every load and fills it; the engine reads
// it from then on. Only the voice switch, which lives in the S-DSP, changes during playback.
#pragma once

#include "common/types.h"

namespace kazo::snes {

// How the S-DSP reads between the samples of a voice. The console's own way is the Gaussian.
enum Interpolation : u32 {
    interpolationNone,
    interpolationLinear,
    interpolationGaussian,
    interpolationCubic,
    interpolationSinc
};

struct SnesSettings {
    bool sdd1Rom = false; // The cartridge header declares the S-DD1 decompression chip.
    bool pal = false;     // Region byte 2 to 12.
    bool syncAudio = false;
    u32 outputRate = 0; // Hz.
    u32 dspRate = 0;    // Hz; 0 reads as 31950.
    bool mute = false;
    u32 interpolation = interpolationNone; // An Interpolation; any other value reads as Gaussian.
    bool separateEchoBuffer = false;
};

extern SnesSettings snesSettings;

} // namespace kazo::snes
