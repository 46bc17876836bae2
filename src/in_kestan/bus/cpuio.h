// The processor's own registers 0x4000-0x5FFF: interrupt enables and the H/V timer, the multiplier and divider, the
// DMA enables and channel registers, the status bytes that report V-blank and H-blank, the fast-ROM switch and the
// S-DD1's bank registers. The joypads are not wired: their registers read back what the program wrote.
#pragma once

#include "common/types.h"

namespace kazo::snes {

u8 cpuio_read(u32 address);
void cpuio_write(u8 value, u32 address);

} // namespace kazo::snes
