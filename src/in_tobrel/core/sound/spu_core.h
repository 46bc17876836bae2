// The state of the sound unit, which its registers (spu_registers.cpp) and its mixer (spu.cpp) share.
#pragma once

#include "in_tobrel/core/sound/spu_capture.h"
#include "in_tobrel/core/sound/spu_channel.h"

namespace kazo::nds {

// What one side of the output plays.
enum class OutputSource { Mixer, Channel1, Channel3, Channels1And3 };

struct SpuMaster {
    u32 masterVolume() const { return bits<6, 0>(control); }
    OutputSource leftSource() const { return static_cast<OutputSource>(bits<9, 8>(control)); }
    OutputSource rightSource() const { return static_cast<OutputSource>(bits<11, 10>(control)); }
    bool ch1Excluded() const { return bit<12>(control); }
    bool ch3Excluded() const { return bit<13>(control); }
    bool enable() const { return bit<15>(control); }

    u32 control = 0;
    u32 bias = 0; // Only stored: the output is signed.
};

struct SpuCore {
    std::array<SpuChannel, spuChannelCount> channels;
    SpuMaster master;
    std::array<SpuCapture, 2> capture; // The first goes with channels 0 and 1, the second with 2 and 3.
    s32 lastSample = 0;                // Of whichever channel was generated last.
};

inline SpuCore spuCore;

} // namespace kazo::nds
