// What the engine keeps of the picture processor: the registers that game code reads back (VRAM, OAM and colour
// ports, the mode-7 multiplier, the counters and status bytes), the work-RAM port, the audio ports and the video
// timing. Nothing is drawn; every other register is only remembered in the register shadow.
#pragma once

#include "common/types.h"

#include <array>

namespace kazo::snes {

struct SnesPpuState {
    bool vramHigh = false; // the address steps after the high byte
    u8 vramIncrement = 1;
    u16 vramAddress = 0; // in words
    u16 vramRemapMask = 0;
    u16 vramRemapCount = 0;
    u8 vramRemapShift = 0;
    u32 wramAddress = 0; // 17 bits
    bool cgByteSelect = false;
    u8 cgAddress = 0;
    std::array<u16, 256> cgData{};
    u16 oamAddr = 0; // in words, 9 bits
    u16 oamAddrReload = 0;
    u8 oamByteSelect = 0;
    u16 oamWriteLatch = 0;
    std::array<u8, 544> oamData{}; // the 512-byte low table, then the 32-byte high table
    bool hIrqEnabled = false;
    bool vIrqEnabled = false;
    u16 hIrqCycle = 0x1FF;
    u16 vIrqLine = 0x1FF;
    bool hCounterByte = false;
    bool vCounterByte = false;
    s16 m7a = 0;
    s16 m7b = 0;
    bool forcedBlanking = true;
    u16 visibleLines = 224; // 239 with overscan
    bool multiplyPending = false;
    u8 mode7Latch = 0;
    u8 hdmaChannels = 0;
    u8 hdmaEnded = 0;
    u8 ppuLatch1 = 0;
    u8 ppuLatch2 = 0;
    u16 vramReadLatch = 0;
    bool interlace = false;
};

extern SnesPpuState snesPpu;

u8 ppu_read(u32 address);
void ppu_write(u8 value, u32 address);
// The word at the VRAM address waits in `vramReadLatch`.
void ppu_prefetchVram();
void ppu_reset();

// The OAM port's write rule, which DMA shares.
void ppu_writeOam(u8 value);
// The VRAM data ports 0x2118 (low) and 0x2119 (high), which DMA shares.
void ppu_writeVramLow(u8 value);
void ppu_writeVramHigh(u8 value);
// V-blank start, or leaving forced blanking there: the OAM address returns to its saved value.
void ppu_reloadOamAddress();

} // namespace kazo::snes
