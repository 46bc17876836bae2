// The eight DMA channels between the A bus (the 24-bit address space) and the B bus (registers 0x2100-0x21FF). A
// general DMA stops the processor until its bytes have moved; HDMA moves a few bytes per channel on every visible
// line, led by tables in memory. Each byte costs 8 master cycles, and line events still run between bytes, so that
// HDMA and the line ends interleave with a long transfer.
#pragma once

#include "common/types.h"

#include <array>

namespace kazo::snes {

inline constexpr u32 dmaChannelCount = 8;

struct DmaChannel {
    bool toABus = true; // B bus to A bus
    bool indirect = true;
    bool spareBit = true;
    bool fixed = true;
    bool decrement = true;
    u8 mode = 7;
    u8 bAddress = 0xFF;
    u16 aAddress = 0xFFFF;
    u8 aBank = 0xFF;
    u16 byteCountOrPointer = 0xFFFF; // 0 counts 65536
    u8 pointerBank = 0xFF;
    u16 tableAddress = 0xFFFF;
    bool firstLineOnly = false;
    u8 linesLeft = 0x7F;
    u8 spareByte = 0xFF;
    bool transferThisLine = false;
};

extern std::array<DmaChannel, dmaChannelCount> snesDma;
// Each channel's next HDMA data bytes in host memory, or null to read them through the bus.
extern std::array<const u8*, dmaChannelCount> hdmaPointers;
// The source of S-DD1 transfers. Nothing decompresses into it, so it holds zeros.
extern std::array<u8, 0x10000> sdd1Buffer;
// One title's HDMA to the OAM port starts at a fixed address.
extern bool oamHdmaFix;

// The channel registers 0x4300-0x437F.
u8 dma_readRegister(u32 address);
void dma_writeRegister(u8 value, u32 address);

// One general DMA; false when an HDMA on the same channel cut it short.
bool dma_run(u32 channel);
void dma_hdmaFrameStart();
// One line of HDMA for the running `channels`; returns those still running.
u8 dma_hdmaLine(u8 channels);
// The time of one byte; false when an HDMA took the channel meanwhile.
bool dma_stepCycles(u32 channel);
void dma_reset();

} // namespace kazo::snes
