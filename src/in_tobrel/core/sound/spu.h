// The sound unit: sixteen channels, a mixer and two capture units, on the ARM7's bus. It is not run cycle by cycle, but
// makes the two or three frames of a scanline in one go, and with the full 16 bits rather than the hardware's 10.
#pragma once

#include "common/types.h"

namespace kazo::nds {

// Puts the unit in its power-on state and selects the output, with the result of spu_selectOutput.
int spu_init(int outputId, int bufferFrames);
// The same, with the output that was selected last.
void spu_reset();
void spu_deinit();

// Mixes and queues the frames of one scanline.
void spu_emulateCore();

// For u8, u16 and u32. The offset is the aligned address's low 12 bits: 0x400 to 0x51F.
template <typename T>
T spu_read(u32 offset);
template <typename T>
void spu_write(u32 offset, T value);

} // namespace kazo::nds
