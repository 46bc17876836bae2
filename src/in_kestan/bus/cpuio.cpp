/*
 * Carries out the side effects of the processor's register accesses and keeps the written bytes in
 * regShadow. A write acts first, with the old shadow byte at hand for comparison, and is then
 * usually stored at the end of cpuio_write; cases that return early either store it themselves or
 * drop it. Arithmetic results are placed in the shadow at once, where later reads find them. Reads
 * of the two interrupt flags also clear them, so they cannot be repeated freely.
 */
#include "in_kestan/bus/cpuio.h"

#include "in_kestan/bus/bus.h"
#include "in_kestan/bus/dma.h"
#include "in_kestan/bus/ppu.h"
#include "in_kestan/cpu/cpu.h"
#include "in_kestan/snes_settings.h"

namespace kazo::snes {

namespace {

u8 readStatus() {
    const SnesPpuState& p = snesPpu;
    const s32 line = snesCpu.scanline;
    const s32 firstBlankLine = p.visibleLines + 1;
    // Bits 1 to 5 are not driven and keep the latch's value.
    u8 value = busLatch & 0x3E;
    if (line >= firstBlankLine)
        value |= 0x80;
    // H-blank spans the line boundary, so it is the end of one line or the start of the next,
    // hence the "or".
    if (snesCpu.cycles < snesTimings.hblankEndCycle || snesCpu.cycles >= snesTimings.hblankCycle)
        value |= 0x40;
    // The joypads are read automatically during the first lines of V-blank.
    if (line >= firstBlankLine && line < firstBlankLine + 3)
        value |= 0x01;
    return value;
}

void writeInterruptEnable(u8 value, u8 old) {
    SnesPpuState& p = snesPpu;
    // Writing the same value again must not recompute the timer or raise another NMI.
    if (value == old)
        return;
    p.vIrqEnabled = value & 0x20;
    p.hIrqEnabled = value & 0x10;
    if (!(value & 0x30))
        snesCpu.irqRequested = 0;
    // The argument is true when the timer goes from off to on or ends up off: 0x00 to 0x20 passes
    // true, 0x10 to 0x30 passes false.
    if ((value ^ old) & 0x30)
        snes_recomputeIrqCycles(!(value & 0x30) || !(old & 0x30));
    // Enabling the NMI inside V-blank, before the flag was read, raises it after all.
    if ((value & ~old & 0x80) && snesCpu.scanline >= p.visibleLines + 1 && (snesMemory.regShadow[0x4210] & 0x80))
        snesTimings.iFlagPending |= pendingNmi;
}

void divide(u8 divisor) {
    u8* const shadow = snesMemory.regShadow;
    const u32 dividend = shadow[0x4205] << 8 | shadow[0x4204];
    // Division by zero gives quotient 0xFFFF and leaves the dividend as remainder. Normally 0x1234
    // by 0x10 gives 0x123 and 4.
    const u32 quotient = divisor ? dividend / divisor : 0xFFFF;
    const u32 remainder = divisor ? dividend % divisor : dividend;
    storeLE<u16>(shadow + 0x4214, static_cast<u16>(quotient));
    storeLE<u16>(shadow + 0x4216, static_cast<u16>(remainder));
}

// A timer position register: `high` selects bit 8.
void writeTimerPosition(u16& position, u8 value, bool high, bool immediate) {
    const u16 updated =
        high ? static_cast<u16>((position & 0xFF) | (value & 1) << 8) : static_cast<u16>((position & 0x100) | value);
    if (updated == position)
        return;
    // The recomputation is not handed the position, so the new one must be in place first.
    position = updated;
    snes_recomputeIrqCycles(immediate);
}

void startDma(u8 channels) {
    if (channels == 0)
        return;
    // The start-up time is charged once for the whole group; the channels then run one after
    // another, lowest first.
    snesCpu.cycles += snesTimings.dmaResumeCycles;
    for (u32 c = 0; c < dmaChannelCount; ++c) {
        if (channels & (1u << c))
            dma_run(c);
    }
}

void setFastRom(u8 value, u8 old) {
    if (!((value ^ old) & 1))
        return;
    snesCpu.fastRomCycles = (value & 1) ? 6 : 8;
    // The access time of the running code is cached, so it has to be derived again from the new
    // ROM speed.
    mem_setCodeBase(snesRegs.pc24);
}

} // namespace

u8 cpuio_read(u32 address) {
    u8* const shadow = snesMemory.regShadow;
    switch (address) {
    case 0x4210: {
        const u8 value = static_cast<u8>((busLatch & 0x70) | cpuVersion | (shadow[0x4210] & 0x80));
        // Reading clears bit 7, which also keeps a later NMI enable in the same V-blank from
        // raising the NMI again.
        shadow[0x4210] = cpuVersion;
        return value;
    }
    case 0x4211: {
        const u8 value = static_cast<u8>((snesCpu.irqRequested ? 0x80 : 0) | (busLatch & 0x7F));
        snesCpu.irqRequested = 0;
        return value;
    }
    case 0x4212: return readStatus();
    case 0x4213 ... 0x421F: return shadow[address];
    case 0x4300 ... 0x437F: return dma_readRegister(address);
    case 0x4800 ... 0x4807: return snesSettings.sdd1Rom ? shadow[address] : busLatch;
    default: return busLatch;
    }
}

void cpuio_write(u8 value, u32 address) {
    u8* const shadow = snesMemory.regShadow;
    // Taken before anything is stored, because 0x4200 and 0x420D act on the bits that change.
    const u8 old = shadow[address];
    switch (address) {
    case 0x4200: writeInterruptEnable(value, old); break;
    case 0x4201: shadow[0x4213] = value; break;
    // The product fits 16 bits, at most 255 * 255 = 65025, and shares its place with the
    // division's remainder, so the later operation wins.
    case 0x4203: storeLE<u16>(shadow + 0x4216, static_cast<u16>(shadow[0x4202] * value)); break;
    case 0x4206: divide(value); break;
    case 0x4207:
    case 0x4208: writeTimerPosition(snesPpu.hIrqCycle, value, address == 0x4208, false); break;
    case 0x4209:
    case 0x420A: writeTimerPosition(snesPpu.vIrqLine, value, address == 0x420A, true); break;
    case 0x420B:
        if (snesCpu.anyDmaActive)
            return;
        // Stored before the transfers, which run inside this call.
        shadow[address] = value;
        startDma(value);
        return;
    case 0x420C:
        if (snesCpu.anyDmaActive)
            return;
        // A channel whose table has ended stays off until the next frame: 0x06 with channel 1
        // ended gives 0x04. The shadow still gets the full value, which dma_hdmaFrameStart reads.
        snesPpu.hdmaChannels = value & ~snesPpu.hdmaEnded;
        break;
    case 0x420D:
        shadow[address] = value;
        setFastRom(value, old);
        return;
    // Results and flags live in these shadow bytes, so a write must not reach them.
    case 0x4210 ... 0x421F: return;
    case 0x4300 ... 0x437F:
        if (snesCpu.anyDmaActive)
            return;
        dma_writeRegister(value, address);
        break;
    case 0x4804 ... 0x4807:
        if (snesSettings.sdd1Rom)
            sdd1_setBank(address - 0x4804, value & 7);
        break;
    default: break;
    }
    shadow[address] = value;
}

} // namespace kazo::snes
