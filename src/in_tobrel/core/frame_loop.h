// Runs the machine, a video frame at a time. Between two events of the hardware the processors take turns, an
// instruction or a compiled block each, the one that lags behind first.
#pragma once

namespace kazo::nds {

// Sets the clock back to 0.
void nds_resetTime();

// Returns at the start of line 262, or earlier if the machine has stopped. While it sleeps nothing runs.
void nds_runFrame();

} // namespace kazo::nds
