// The options of the SNES engine. The player clears the whole record before every load and fills it; the engine reads
// it from then on. Only the voice switch, which lives in the S-DSP, changes during playback.
#pragma once

#include "common/types.h"

namespace kazo::snes {

struct SnesSettings {
    bool sdd1Rom = false; // The cartridge header declares the S-DD1 decompression chip.
    bool pal = false;     // Region byte 2 to 12.
    bool syncAudio = false;
    u32 outputRate = 0; // Hz.
    u32 dspRate = 0;    // Hz; 0 reads as 31950.
    bool mute = false;
    u32 interpolation = 0; // 0 none, 1 linear, 2 Gaussian, 3 cubic, 4 sinc.
    bool separateEchoBuffer = false;
};

extern SnesSettings snesSettings;

} // namespace kazo::snes
