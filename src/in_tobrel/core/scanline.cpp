/*
 * Steps the line counter through the four phases of a line and shows it to both processors in
 * VCOUNT and DISPSTAT. Start moves to the next line, sets the flags and collects V-blank and match
 * requests in nds_pendingIf; Interrupts, one phase later, passes them on. HBlank requests its
 * interrupt at once and runs the sound unit, which therefore advances once a line. The caller has
 * to run the phases in order and let the returned cycles pass in between.
 */
#include "in_tobrel/core/scanline.h"

#include "common/bits.h"
#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/dma.h"
#include "in_tobrel/core/interrupts.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/memory.h"
#include "in_tobrel/core/sound/spu.h"

#include <utility>

namespace kazo::nds {
namespace {

constexpr u32 phaseCycles[] = {12, 84, 3108, 1056};
static_assert(phaseCycles[0] + phaseCycles[1] + phaseCycles[2] + phaseCycles[3] == cyclesPerLine);

constexpr u32 lastLine = linesPerFrame - 1;
constexpr u32 firstWritableLine = 202;
constexpr u32 lastWritableLine = 212;

// A guest that keeps setting VCOUNT back never reaches the last line.
constexpr u32 maxLinesPerFrame = 2 * linesPerFrame;

enum StatusBits : u32 {
    inVBlank = 1 << 0,
    inHBlank = 1 << 1,
    vcountMatches = 1 << 2,
    vblankIrqEnable = 1 << 3,
    hblankIrqEnable = 1 << 4,
    vcountIrqEnable = 1 << 5,
};

// Requests that arise at the start of a line, and reach IF one phase later.
std::array<u32, cpuCount> nds_pendingIf;
u32 linesThisFrame = 0;

template <Cpu cpu>
void showNewLine() {
    constexpr Memory io = mmu_io(cpu);
    io.Store<u16>(Reg::VCOUNT, static_cast<u16>(nds_vcount));
    io.Store<u16>(Reg::VCOUNT_B, static_cast<u16>(nds_vcount));

    // The H-blank and match flags belong to a single line, so both are dropped before the new line
    // is judged; the enable bits and the line to match stay as the guest set them.
    u32 status = io.Load<u16>(Reg::DISPSTAT) & ~(inHBlank | vcountMatches);
    // The V-blank flag goes out one line early: the last line of the frame is already without it.
    if (nds_vcount == lastLine)
        status &= ~inVBlank;
    if (nds_vcount == visibleLines) {
        status |= inVBlank;
        if (status & vblankIrqEnable)
            nds_pendingIf[cpu] |= irqVBlank;
    }
    if (nds_vcount == (bits<7, 7>(status) << 8 | bits<15, 8>(status))) {
        status |= vcountMatches;
        if (status & vcountIrqEnable)
            nds_pendingIf[cpu] |= irqVCount;
    }
    io.Store<u16>(Reg::DISPSTAT, static_cast<u16>(status));
}

void startLine() {
    nds_vcount = nds_vcount < lastLine ? nds_vcount + 1 : 0;
    if (nds_vcount == lastLine || ++linesThisFrame == maxLinesPerFrame) {
        linesThisFrame = 0;
        nds_frameEnded = true;
    }
    showNewLine<ARM9>();
    showNewLine<ARM7>();
    dma_triggerMode(DmaMode::LineStart);
    if (nds_vcount < visibleLines)
        dma_triggerMode(DmaMode::Display);
}

void raiseLineInterrupts() {
    // The exchange empties the pending set, so a request is passed on once only.
    for (const Cpu cpu : {ARM9, ARM7})
        mmu_requestIrq(cpu, std::exchange(nds_pendingIf[cpu], 0));
    if (nds_vcount == visibleLines)
        dma_triggerMode(DmaMode::VBlank);
}

template <Cpu cpu>
void showHBlank() {
    const u16 status = mmu_io(cpu).Load<u16>(Reg::DISPSTAT);
    mmu_io(cpu).Store<u16>(Reg::DISPSTAT, status | inHBlank);
    if (status & hblankIrqEnable)
        mmu_requestIrq(cpu, irqHBlank);
}

void startHBlank() {
    if (nds_vcount < visibleLines)
        dma_triggerMode(DmaMode::HBlank);
    showHBlank<ARM9>();
    showHBlank<ARM7>();
    spu_emulateCore();
}

} // namespace

void scanline_reset() {
    nds_vcount = lastLine;
    nds_pendingIf = {};
    linesThisFrame = 0;
}

u32 scanline_runPhase(LinePhase phase) {
    switch (phase) {
    case LinePhase::Start: startLine(); break;
    case LinePhase::Interrupts: raiseLineInterrupts(); break;
    case LinePhase::Picture: break;
    case LinePhase::HBlank: startHBlank(); break;
    }
    return phaseCycles[static_cast<u32>(phase)];
}

void scanline_writeVcount(u16 line) {
    if (nds_vcount < firstWritableLine || nds_vcount > lastWritableLine) {
        nds_report("Attempt to set VCOUNT while not within 202-212 (%i), ignored", nds_vcount);
        return;
    }
    nds_report("VCOUNT set to %i (previous value %i)", line, nds_vcount);
    // The registers follow at the next Start, which counts up first: after a write of 202 the
    // guest sees 203.
    nds_vcount = line;
}

} // namespace kazo::nds
