// The timing of the display, without a picture: the line counter, the flags of DISPSTAT, and the interrupts and DMA
// starts that go with them. It also paces the sound unit and ends the frame.
#pragma once

#include "common/types.h"

namespace kazo::nds {

inline constexpr u32 visibleLines = 192;

enum class LinePhase : u32 { Start, Interrupts, Picture, HBlank };

inline u32 nds_vcount = 0;

// To the end of the last line, so that the next phase starts line 0.
void scanline_reset();

// Does what happens as the phase begins, and returns how many cycles it lasts.
u32 scanline_runPhase(LinePhase phase);

// The ARM7's write of VCOUNT, with which consoles that are linked keep in step.
void scanline_writeVcount(u16 line);

} // namespace kazo::nds
