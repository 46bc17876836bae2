// The state of the frame loop, as the processors and the devices see it. Time is counted in cycles of the ARM9, about
// 67 million a second; the ARM7 and the bus run at half that rate.
#pragma once

#include "common/types.h"

namespace kazo::nds {

inline constexpr u32 cyclesPerLine = 4260;
inline constexpr u32 linesPerFrame = 263;

// The present: as far as the processor that lags behind has run.
inline u64 nds_timer = 0;

// A fault of the emulated machine clears this.
inline bool nds_executing = false;
// While this is set, time stands still from the end of the frame on.
inline bool nds_sleeping = false;
inline bool nds_frameEnded = false;
inline bool nds_rescheduleFlag = false;

// Whether the processors may go on running the present slice.
inline bool nds_sliceGoesOn() {
    return !nds_rescheduleFlag && nds_executing;
}

// Ends the running slice, so that interrupts and due times are looked at again.
inline void nds_reschedule() {
    nds_rescheduleFlag = true;
}

inline void nds_enterSleep() {
    nds_sleeping = true;
}

// Accounts for `count` memory accesses that take no emulated time. A guest that asks for far more of them than a real
// machine could do is stopped. Returns whether the work may be done.
bool nds_spendWork(u64 count);

} // namespace kazo::nds
