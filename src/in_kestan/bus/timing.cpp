#include "in_kestan/bus/timing.h"

#include "in_kestan/apu/apu.h"
#include "in_kestan/bus/bus.h"
#include "in_kestan/bus/dma.h"
#include "in_kestan/bus/ppu.h"
#include "in_kestan/cpu/cpu.h"
#include "in_kestan/cpu/isa.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kazo::snes {

SnesCpuState snesCpu;
SnesTimings snesTimings;

namespace {

static_assert(std::ranges::max(isa::sizeTable(false, false)) == longestInstruction);

// Line 240 of every other field is 4 master cycles short, unless the picture is interlaced.
bool shortField() {
    return snesTimings.interlaceField && !snesPpu.interlace;
}

bool isShortLine() {
    return snesCpu.scanline == 240 && shortField();
}

void startVBlank() {
    u8* const shadow = snesMemory.regShadow;
    snesCpu.flags |= FRAME_DONE;
    snesTimings.vblankThisFrame = true;
    snesPpu.hdmaChannels = 0;
    snesPpu.forcedBlanking = (shadow[0x2100] & 0x80) != 0;
    if (!snesPpu.forcedBlanking)
        ppu_reloadOamAddress();
    shadow[0x4210] = 0x80 | cpuVersion;
    if (shadow[0x4200] & 0x80) {
        snesCpu.nmiRequested = 1;
        snesTimings.nmiLineCycle = 12;
    }
}

void endLine() {
    SnesTimings& t = snesTimings;
    apu_lineDone();
    snesCpu.cycles -= t.lineLength;
    if (t.nmiLineCycle != noNmiCycle)
        t.nmiLineCycle -= t.lineLength;
    if (t.irqNextCycle != noIrqCycle)
        t.irqNextCycle -= t.lineLength;
    apu_rebaseClock(snesCpu.cycles);

    if (++snesCpu.scanline >= t.frameLines) {
        snesCpu.scanline = 0;
        t.interlaceField = !t.interlaceField;
        t.frameLines = t.frameLinesMaster + (snesPpu.interlace && !t.interlaceField ? 1 : 0);
        snesMemory.regShadow[0x213F] ^= 0x80;
        snesMemory.regShadow[0x4210] = cpuVersion;
        // A program that shortens the picture after its last line has passed skips the V-blank; the frame still ends.
        if (!t.vblankThisFrame)
            snesCpu.flags |= FRAME_DONE;
        t.vblankThisFrame = false;
    }

    t.lineLength = isShortLine() ? t.lineLengthMaster - 4 : t.lineLengthMaster;
    if (!isShortLine())
        t.refreshCycle = t.refreshCycle == 534 ? 538 : 534;

    if (snesCpu.scanline == snesPpu.visibleLines + 1)
        startVBlank();
}

// The main loop's way out of WAI when an interrupt arrives.
void wakeFromWai() {
    if (!snesCpu.inWai)
        return;
    snesCpu.inWai = 0;
    snesRegs.setPC(snesRegs.PC() + 1);
    snesCpu.cycles += 14;
    snes_runDueEvents();
}

// CLI, SEI and the NMI enable take effect one instruction late.
void applyPendingFlagChanges() {
    SnesTimings& t = snesTimings;
    if (t.iFlagPending & pendingNmi) {
        snesCpu.nmiRequested = 1;
        t.nmiLineCycle = snesCpu.cycles + 6;
    }
    if (t.iFlagPending & pendingClearI)
        snesRegs.P &= ~flag::I;
    else if (t.iFlagPending & pendingSetI)
        snesRegs.P |= flag::I;
    t.iFlagPending = 0;
}

inline void applyPendingFlags() {
    if (snesTimings.iFlagPending != 0)
        applyPendingFlagChanges();
}

// The line-240 adjustment of a timer position that falls on the short line.
s32 shortLineCorrection(u32 hIrqCycle) {
    return (hIrqCycle < 327 ? 2 : 0) + (hIrqCycle < 323 ? 2 : 0);
}

// The processor's place and time between instructions, which `snesRegs.pc24` and `snesCpu.cycles` hold as well.
struct Position {
    u32 pc24;
    s32 cycles;
};

// One instruction at `at`: its opcode fetch and its handler, which may run up to `chain` more while nothing else
// falls between them; `at` moves to where they leave the processor. The code pointer serves the fetch where it may. An
// instruction may reach into the next 4 KB block, which need not follow this one in host memory; only one that starts
// in the block's last few bytes can, and for the others the size need not be looked up. One that does runs from the
// Slow table unless the two blocks are contiguous, and runs alone: the code pointer is taken anew after it.
[[gnu::always_inline]] inline void runInstruction(Position& at, u32 chain) {
    SnesCpuState& c = snesCpu;
    const u16 pc = static_cast<u16>(at.pc24);
    u8 opcode;
    OpHandler handler;
    s32 cycles = at.cycles;
    if (c.codeBase) {
        opcode = c.codeBase[pc];
        cycles += c.accessCycles;
        handler = cpuExec.opTable[opcode];
    } else {
        opcode = mem_read8(at.pc24);
        cycles = c.cycles;
        busLatch = opcode;
        handler = opTableSlow[opcode];
    }
    const bool crossing = (pc & 0xFFF) > 0xFFF - longestInstruction && (pc & 0xFFF) + cpuExec.sizeTable[opcode] > 0xFFF;
    if (crossing) {
        u8* const previous = c.codeBase;
        c.codeBase = mem_blockBase(cpuExec.pbBase + ((pc + 4) & 0xFFFF));
        if (c.codeBase != previous || pc >= 0xF000)
            handler = opTableSlow[opcode];
    }
    const HandlerExit exit = handler((at.pc24 & 0xFF0000) | static_cast<u16>(pc + 1), cycles, crossing ? 0 : chain);
    at = {exit.pc24, exit.cycles};
    // WAI, STP and the block moves step back into the block they started in.
    if (crossing)
        c.codeBase = mem_blockBase(at.pc24);
}

// Where the processor is after something other than an instruction has moved it.
Position currentPosition() {
    return {snesRegs.pc24, snesCpu.cycles};
}

} // namespace

void snes_runInstruction() {
    Position at = currentPosition();
    runInstruction(at, 0);
}

namespace {

// The kind that follows each kind, and the field of `SnesTimings` that places it in the line. Any kind outside the
// cycle is followed by the H-blank.
struct Successor {
    EventKind kind;
    s32 SnesTimings::*position;
};

constexpr std::array<Successor, EV_REFRESH + 1> successors{{
    {EV_HBLANK, &SnesTimings::hblankCycle},
    {EV_HDMA_RUN, &SnesTimings::hdmaRunCycle},     // after EV_HBLANK
    {EV_LINE_END, &SnesTimings::lineLength},       // after EV_HDMA_RUN
    {EV_HDMA_SETUP, &SnesTimings::hdmaSetupCycle}, // after EV_LINE_END
    {EV_DRAW, &SnesTimings::drawCycle},            // after EV_HDMA_SETUP
    {EV_REFRESH, &SnesTimings::refreshCycle},      // after EV_DRAW
    {EV_HBLANK, &SnesTimings::hblankCycle},        // after EV_REFRESH
}};

} // namespace

void snes_scheduleNext() {
    const u8 kind = snesCpu.pendingEvent;
    const Successor& next = successors[kind < successors.size() ? kind : 0];
    snesCpu.pendingEvent = next.kind;
    snesCpu.nextEventCycle = snesTimings.*next.position;
}

void snes_doHEvent() {
    switch (snesCpu.pendingEvent) {
    case EV_HDMA_RUN:
        snes_scheduleNext();
        if (snesPpu.hdmaChannels != 0 && snesCpu.scanline <= snesPpu.visibleLines)
            snesPpu.hdmaChannels = dma_hdmaLine(snesPpu.hdmaChannels);
        break;
    case EV_HDMA_SETUP:
        snes_scheduleNext();
        if (snesCpu.scanline == 0)
            dma_hdmaFrameStart();
        break;
    case EV_REFRESH:
        snesCpu.cycles += 40;
        snes_scheduleNext();
        break;
    case EV_LINE_END:
        endLine();
        snes_scheduleNext();
        break;
    default: snes_scheduleNext(); break;
    }
}

void snes_runEvents() {
    do
        snes_doHEvent();
    while (snesCpu.cycles >= snesCpu.nextEventCycle);
}

void snes_runFrame() {
    SnesCpuState& c = snesCpu;
    SnesTimings& t = snesTimings;
    c.flags &= ~FRAME_DONE;
    // Only the interrupt entries, the wake from WAI and the events move the processor other than its instructions.
    Position at = currentPosition();
    for (;;) {
        if (c.nmiRequested && at.cycles >= t.nmiLineCycle) {
            c.nmiRequested = 0;
            t.nmiLineCycle = noNmiCycle;
            wakeFromWai();
            applyPendingFlags();
            cpu_enterNmi();
            at = currentPosition();
        }
        if (at.cycles >= t.irqNextCycle) {
            snes_recomputeIrqCycles(false);
            c.irqRequested = 1;
        }
        if (c.irqRequested) {
            wakeFromWai();
            if (!(snesRegs.P & flag::I)) {
                applyPendingFlags();
                cpu_enterIrq();
            }
            at = currentPosition();
        }
        applyPendingFlags();
        if (c.flags & FRAME_DONE)
            break;

        // Each instruction runs the events that fall due during it, STP too (cpu/control_ops.h), so none is left due.
        runInstruction(at, handlerChain);
    }
    cpu_flagsToP();
}

s32 snes_cyclesUntil(s32 h, s32 v) {
    const SnesTimings& t = snesTimings;
    const s32 line = t.lineLengthMaster;
    const s32 now = snesCpu.scanline;
    const bool shortThisField = shortField();
    if (v > now)
        return (v - now) * line - (now <= 240 && v > 240 && shortThisField ? 4 : 0) + h;
    if (v == now && h > snesCpu.cycles)
        return h;
    const bool shortNextField = !t.interlaceField && !snesPpu.interlace;
    return (t.frameLines - now) * line - (now <= 240 && shortThisField ? 4 : 0) + v * line -
           (v > 240 && shortNextField ? 4 : 0) + h;
}

void snes_recomputeIrqCycles(bool immediate) {
    SnesTimings& t = snesTimings;
    const SnesPpuState& p = snesPpu;
    const s32 hIrq = p.hIrqCycle;
    const s32 vIrq = p.vIrqLine;
    s32 hc = 4 * hIrq + t.irqDelayCycles;
    if (hIrq > 322)
        hc += 2;
    if (hIrq > 326)
        hc += 2;
    if (hIrq == 0)
        hc -= 4;

    if ((p.vIrqEnabled && vIrq >= t.frameLines + (p.interlace ? 1 : 0)) || (!p.hIrqEnabled && !p.vIrqEnabled)) {
        t.irqNextCycle = noIrqCycle;
    } else if (!p.vIrqEnabled) {
        t.irqNextCycle = hc;
        s32 line = snesCpu.scanline;
        if (hc - 14 < snesCpu.cycles) {
            t.irqNextCycle += t.lineLength;
            ++line;
        }
        if (line == 240 && shortField())
            t.irqNextCycle -= shortLineCorrection(hIrq);
    } else if (!p.hIrqEnabled) {
        t.irqNextCycle = vIrq == snesCpu.scanline && immediate ? snesCpu.cycles + 10 : snes_cyclesUntil(10, vIrq);
    } else {
        t.irqNextCycle = snes_cyclesUntil(hc, vIrq);
        bool field = t.interlaceField;
        if (vIrq < snesCpu.scanline || (vIrq == snesCpu.scanline && t.lineLength < t.irqNextCycle))
            field = !field;
        if (vIrq == 240 && field && !p.interlace)
            t.irqNextCycle -= shortLineCorrection(hIrq);
    }
}

void cpu_softReset() {
    SnesCpuState& c = snesCpu;
    SnesTimings& t = snesTimings;
    c.cycles = 182;
    c.flags &= ~FRAME_DONE;
    c.scanline = 0;
    c.codeBase = nullptr;
    c.nmiRequested = c.irqRequested = 0;
    c.accessCycles = 8;
    c.accessCyclesTwice = 16;
    c.fastRomCycles = 8;
    c.dmaActive = c.hdmaActive = c.anyDmaActive = c.dmaTouchesWram = 0;
    c.hdmaHitChannels = 0;
    c.activeDmaChannel = -1;
    c.pendingEvent = EV_DRAW;
    c.nextEventCycle = t.drawCycle;
    c.inWai = 0;
    t.vblankThisFrame = false;

    snesRegs.pc24 = 0;
    snesRegs.setPC(mem_read16(0xFFFC, noWrap));
    setLowByte(snesRegs.S, static_cast<u8>(lowByte(snesRegs.S) - 3));
    busLatch = highByte(snesRegs.PC());
    snesRegs.D = 0;
    snesRegs.DB = 0;
    setHighByte(snesRegs.S, 1);
    setHighByte(snesRegs.X, 0);
    setHighByte(snesRegs.Y, 0);
    cpuExec.pbBase = cpuExec.dbBase = 0;
    snesRegs.P = static_cast<u16>((snesRegs.P | flag::M | flag::X | flag::I | flag::E) & ~flag::D);
    t.interlaceField = false;
    t.lineLength = t.lineLengthMaster;
    t.frameLines = t.frameLinesMaster;
    t.nmiLineCycle = noNmiCycle;
    t.irqNextCycle = noIrqCycle;
    t.iFlagPending = 0;
    t.refreshCycle = 538;
    mem_setCodeBase(snesRegs.pc24);
    cpuExec.opTable = opTableE1.data();
    cpuExec.sizeTable = instrSizeM1X1.data();
    cpu_pToFlags();
}

void snes_reset() {
    SnesMemory& m = snesMemory;
    std::memset(m.ram.get(), 0x55, ramSize);
    std::memset(m.vram.get(), 0, vramSize);
    std::memset(m.regShadow, 0, regShadowSize);
    cpu_softReset();
    setLowByte(snesRegs.S, 0xFF);
    snesRegs.X = snesRegs.Y = snesRegs.A = 0;
    snesRegs.P = 0x134;
    // The flag bytes follow the P just set, not the one before.
    cpu_pToFlags();
    ppu_reset();
    dma_reset();
    apu_reset();
}

} // namespace kazo::snes
