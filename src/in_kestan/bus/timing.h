// The console's clock: master cycles counted from the start of the current line, the events that fall at fixed
// places of every line (HDMA, the memory refresh, the line end that brings the sound unit up to date, the V-blank and
// its NMI), the H/V timer interrupt, and the main loop, which runs the processor for one video frame per call.
#pragma once

#include "common/types.h"

namespace kazo::snes {

// The one bit of `SnesCpuState::flags`: set at the start of V-blank, it ends the frame loop.
inline constexpr u32 FRAME_DONE = 0x10;

// The events of a line, in the order in which they follow each other.
enum EventKind : u8 {
    EV_HBLANK = 1,
    EV_HDMA_RUN = 2,
    EV_LINE_END = 3,
    EV_HDMA_SETUP = 4,
    EV_DRAW = 5,
    EV_REFRESH = 6,
};

// The values for "none" of `nmiLineCycle` and `irqNextCycle`.
inline constexpr s32 noNmiCycle = 0xFFFF;
inline constexpr s32 noIrqCycle = 0x0FFFFFFF;

// Bits of `SnesTimings::iFlagPending`, applied just before the next interrupt test.
inline constexpr u32 pendingSetI = 1;
inline constexpr u32 pendingClearI = 2;
inline constexpr u32 pendingNmi = 4;

// The versions that 0x4210, 0x213E and 0x213F report.
inline constexpr u8 cpuVersion = 2;
inline constexpr u8 ppu1Version = 1;
inline constexpr u8 ppu2Version = 3;

struct SnesCpuState {
    u32 flags = 0;
    s32 cycles = 0; // since the start of the line
    s32 scanline = 0;
    // The host address of offset 0 of the block that holds PC, while the processor may fetch from it directly.
    u8* codeBase = nullptr;
    u8 nmiRequested = 0;
    u8 irqRequested = 0;  // the timer's IRQ line
    s32 accessCycles = 8; // of the program counter's address
    s32 accessCyclesTwice = 16;
    s32 fastRomCycles = 8; // 6 with the fast-ROM bit of 0x420D
    u8 dmaActive = 0;
    u8 hdmaActive = 0;
    u8 anyDmaActive = 0;   // the bus charges nothing while it is set
    u8 dmaTouchesWram = 0; // the work-RAM port 0x2180 neither reads nor writes
    u8 hdmaHitChannels = 0;
    s32 activeDmaChannel = -1;
    u8 pendingEvent = EV_DRAW;
    s32 nextEventCycle = 0;
    u8 inWai = 0;
};

struct SnesTimings {
    s32 lineLengthMaster = 1364;
    s32 lineLength = 1364; // 1360 for the short line
    s32 frameLinesMaster = 262;
    s32 frameLines = 262;
    s32 hblankCycle = 996;
    s32 hblankEndCycle = 4;
    s32 hdmaSetupCycle = 20;
    s32 hdmaRunCycle = 1006;
    s32 nmiLineCycle = noNmiCycle;
    s32 irqNextCycle = noIrqCycle;
    s32 irqDelayCycles = 14;
    s32 refreshCycle = 538;
    s32 drawCycle = 512;
    bool interlaceField = false;
    s32 dmaResumeCycles = 18;
    s32 nmiAfterDma = 24;
    u32 iFlagPending = 0;
    s32 apuTempoTicks = 0;
    // Whether this frame has reached its V-blank yet.
    bool vblankThisFrame = false;
};

extern SnesCpuState snesCpu;
extern SnesTimings snesTimings;

// Performs the pending event and schedules the next.
void snes_doHEvent();
void snes_scheduleNext();
// Every event that has come due, in order.
void snes_runEvents();

// Only the test stays in the caller: an access costs one compare, and the code of the events is not copied into every
// handler.
[[gnu::always_inline]] inline void snes_runDueEvents() {
    if (snesCpu.cycles >= snesCpu.nextEventCycle) [[unlikely]]
        snes_runEvents();
}

// The most bytes an instruction has, opcode included.
inline constexpr u32 longestInstruction = 4;

// Whether the main loop, after an instruction that leaves the processor at `pc24` and `cycles`, would do nothing before
// the next but fetch its opcode through the code pointer: no interrupt or flag change pending, no event due, the frame
// not over, and all of the next instruction inside the code pointer's block.
[[gnu::always_inline]] inline bool snes_nextFollowsAtOnce(u32 pc24, s32 cycles) {
    const SnesCpuState& c = snesCpu;
    const SnesTimings& t = snesTimings;
    return !(c.nmiRequested | c.irqRequested) && t.iFlagPending == 0 && !(c.flags & FRAME_DONE) &&
           cycles < c.nextEventCycle && cycles < t.irqNextCycle && c.codeBase != nullptr &&
           (pc24 & 0xFFF) <= 0xFFF - longestInstruction;
}

// Time the processor spends; DMA keeps its own account while it runs.
[[gnu::always_inline]] inline void snes_addCycles(s32 n) {
    if (snesCpu.anyDmaActive)
        return;
    snesCpu.cycles += n;
    snes_runDueEvents();
}

// The two ways into the handlers; the tests have a third, `callHandler` (tests/in_kestan/cpu/machine.h). The handlers
// are built to expect the stack aligned to 16 bytes (see cpu/CMakeLists.txt), which a 32-bit Windows caller need not
// keep, so these align it on entry.
// Runs the processor from one V-blank start to the next.
[[gnu::force_align_arg_pointer]] void snes_runFrame();
// One instruction as the main loop runs it, between its interrupt tests: the opcode fetch, the block-end test, the
// handler, and the code pointer for wherever PC then is.
[[gnu::force_align_arg_pointer]] void snes_runInstruction();
// Cycles from now to dot-cycle `h` of line `v`, in the next frame when that position has passed.
s32 snes_cyclesUntil(s32 h, s32 v);
// Places the next timer IRQ after a change of its registers or at its firing. `immediate`: a V position on the
// current line fires at once.
void snes_recomputeIrqCycles(bool immediate);
// The whole console back to its power-on state, the cartridge kept.
void snes_reset();
// The processor's part of the reset, up to its first fetch.
void cpu_softReset();

} // namespace kazo::snes
