// One of the sound unit's two capture units, which record into guest memory. Games play the recording back for echo and
// surround effects. A unit always wraps: its repeat bit is stored but has no effect.
#pragma once

#include "common/bits.h"

#include <array>

namespace kazo::nds {

class SpuCapture {
public:
    u8 readControl() const;
    // With the start bit set this starts the unit, even if it was running.
    void writeControl(u8 value);

    bool running() const { return isRunning; }
    // Whether it records its first channel rather than its side of the mixer, and whether the second is added to that.
    bool recordsChannel() const { return bit<1>(control); }
    bool addsChannel() const { return bit<0>(control); }

    // One frame of output, in which the unit's clock moves on by `step` samples.
    void record(s16 input, double step);

    u32 destination = 0;
    u16 length = 0; // In words.

private:
    void push(s16 input);
    void store(s16 value);

    u8 control = 0;
    bool isRunning = false;
    u32 address = 0;
    u32 endAddress = 0;
    double position = 0; // The fraction of a step that has passed.

    // Samples reach memory 15 steps late.
    std::array<s16, 16> queue{};
    u32 writeIndex = 0;
    u32 count = 0;
};

} // namespace kazo::nds
