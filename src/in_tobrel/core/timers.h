// The four 16-bit timers of each processor. Nothing counts: a running timer is the time of its next overflow, and its
// value is worked out when it is read, which makes it one lower than the hardware's.
#pragma once

#include "in_tobrel/core/cpu.h"

#include <array>

namespace kazo::nds {

inline constexpr u32 timerCount = 4;

struct Timer {
    // Whether time drives it, rather than the overflows of the timer before it.
    bool clocked() const { return on && !countUp; }
    u64 period() const { return u64{0x10000u - reload} << shift; }

    bool on = false;
    bool countUp = false;
    u32 shift = 0;   // A tick takes 1 << shift cycles.
    u16 counter = 0; // As of the last start, stop or overflow.
    u16 reload = 0;
    u64 nextOverflow = 0;
};

inline std::array<std::array<Timer, timerCount>, cpuCount> nds_timers;

u16 timer_read(Cpu cpu, u32 index);
void timer_writeControl(Cpu cpu, u32 index, u16 value);

// For a clocked timer that is due. However many periods have passed, they are one overflow.
void timer_overflow(Cpu cpu, u32 index);

} // namespace kazo::nds
