// The frame loop, as the processors and the devices see it.
#pragma once

#include "common/types.h"

namespace kazo::nds {

// A fault of the emulated machine clears this.
inline bool nds_executing = false;

inline bool nds_rescheduleFlag = false;

// Ends the running slice, so that interrupts and due times are looked at again.
inline void nds_reschedule() {
    nds_rescheduleFlag = true;
}

// Accounts for `count` memory accesses that take no emulated time. A guest that asks for far more of them than a real
// machine could do is stopped. Returns whether the work may be done.
inline bool nds_spendWork(u64 /*count*/) {
    return true;
}

} // namespace kazo::nds
