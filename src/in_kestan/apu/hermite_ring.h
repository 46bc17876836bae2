// The ring between the S-DSP and the player: interleaved 16-bit stereo at the S-DSP's rate, written a pair at a time
// and read at the output rate through a four-point Hermite curve. Counts are of 16-bit values, two to a frame.
#pragma once

#include "common/types.h"

#include <memory>

namespace kazo::snes {

class HermiteRing {
public:
    // `values` is even, so a pair never straddles the end of the array.
    explicit HermiteRing(s32 values);

    void clear();
    // A full ring drops the pair.
    void push(s16 left, s16 right) {
        if (capacity - fill < 2)
            return;
        s32 index = start + fill;
        if (index >= capacity)
            index -= capacity;
        samples[index] = left;
        samples[index + 1] = right;
        fill += 2;
    }

    // Whether the step is 1 to within a float's precision, when the values are copied as they are.
    bool unity() const;
    // How many values `read` can deliver now; negative when the position has run past the frames stored.
    s32 available() const;
    void read(s16* dest, s32 count);

    s32 fill = 0;
    s32 capacity;
    s32 start = 0;
    std::unique_ptr<s16[]> samples;
    float step = 1.0f; // Input frames per output frame.
    float frac = 0.0f; // Where the next output falls between the second and third entries of the histories.
    s32 histLeft[4] = {};
    s32 histRight[4] = {}; // Oldest first.
};

} // namespace kazo::snes
