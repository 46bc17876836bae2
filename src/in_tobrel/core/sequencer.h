// The events of the hardware, in time: the four phases of each scanline, and whatever the divider, the square-root
// unit, the DMA channels and the timers have coming. The frame loop runs the processors from one event to the next.
#pragma once

#include "in_tobrel/core/system.h"

namespace kazo::nds {

// The first scanline is due at time 0.
void nds_resetSequencer();

// To be called by a unit that has set or withdrawn the time of its next event.
void nds_scheduleUnit();

u64 nds_findNextEvent();

// Runs each item that is due, once.
void nds_execHardware();

} // namespace kazo::nds
