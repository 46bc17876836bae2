// The ARM9's windows onto the shared work RAM and the nine banks of video RAM, as WRAMCNT and VRAMCNT set them. There
// is no picture unit, so a bank that holds textures or palettes is simply out of sight.
#pragma once

#include "common/types.h"

#include <optional>

namespace kazo::nds {

// WRAMCNT, 0-3.
extern u8 mmu_wramControl;

// Where an ARM9 address of 28 bits leads in the flat view of its memory; nowhere, if its window is closed.
std::optional<u32> mmu_mapAddress(u32 address);

// A write to 0x04000240 + `index`: VRAMCNT of banks A to G, WRAMCNT, VRAMCNT of H and I.
void mmu_writeVramControl(u32 index, u8 value);

void mmu_resetVramMap();

} // namespace kazo::nds
