// The sound driver's random numbers: one linear congruential sequence for the whole process, never reseeded.
#pragma once

#include "common/types.h"

#include <atomic>

namespace kazo::ncsf {

// Players on different threads may draw at the same time; each number goes to one of them.
inline u16 SequenceRandom() {
    static std::atomic<u32> state = 0x12345678;

    u32 previous = state.load(std::memory_order_relaxed);
    u32 next;
    do
        next = previous * 1664525 + 1013904223;
    while (!state.compare_exchange_weak(previous, next, std::memory_order_relaxed));
    return static_cast<u16>(next >> 16);
}

} // namespace kazo::ncsf
