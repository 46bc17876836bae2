#include "in_tobrel/core/frame_loop.h"

#include "in_tobrel/core/interpreter/interpreter.h"
#include "in_tobrel/core/interrupts.h"
#include "in_tobrel/core/sequencer.h"
#include "in_tobrel/core/settings.h"
#include "in_tobrel/recompiler/recompiler.h"

#include <algorithm>

namespace kazo::nds {
namespace {

constexpr u32 maxSliceCycles = 4000;

// The reserve is several times the largest copy that makes sense, and each frame adds twice what the real bus could
// carry in it.
constexpr u32 instantWorkReserve = 32 << 20;
constexpr u32 instantWorkPerFrame = cyclesPerLine * linesPerFrame;

u32 instantWorkLeft = instantWorkReserve;

// How far each processor has run. One of them is at nds_timer.
u64 nds_arm9Timestamp = 0;
u64 nds_arm7Timestamp = 0;

// One compiled block. A block that branches to itself may go round again at once, as long as this loop would have
// called it again straight away with nothing else between, which the limit says as for armcpu_run (recompiler.h).
// Before each further round it moves nds_timer on as this loop would have, so afterwards nds_timer is where its last
// round started. The difference of times that gives its budget is within a slice, and so fits in 32 bits.
template <Cpu cpu>
u64 runBlock(u64 time, u64 limit) {
    constexpr u64 timePerCycle = cpu == ARM9 ? 1 : 2;
    return armcpu_advance<cpu>(time, armcpu_execBlockWithin<cpu>(static_cast<u32>((limit - time - 1) / timePerCycle)));
}

// `run9` and `run7` are armcpu_run or runBlock of their processor: they run an instruction or a block, and perhaps more
// while the time is below the limit, the slice goes on and the processor does not halt.
template <auto run9>
u64 nds_runArm9Alone(u64 time, u64 target) {
    while (time < target && nds_sliceGoesOn()) {
        nds_timer = time;
        time = armcpu_arm9.halted ? target : run9(time, target);
    }
    // An overshoot of more than a slice is a delay loop of the BIOS. The ARM7 must get its interrupts meanwhile.
    nds_timer = time > target + maxSliceCycles ? target : time;
    return time;
}

// The processor that lags behind runs until it catches up with the other, or with the target. At a tie the ARM9 goes
// first, so it may run on until it passes the ARM7; when its last instruction or round started at the ARM7's time (the
// tie), the ARM7 follows at once, without a new look at the slice. nds_timer is where that last one started. Flat, so
// that the few instructions that find a compiled block are at each place that runs one; and a function of its own, so
// that the compiled loop is laid out by itself, apart from the frame around it and from the interpreted one.
template <auto run9, auto run7>
[[gnu::noinline, gnu::flatten]] void nds_runCpus(u64 target) {
    u64 time9 = nds_arm9Timestamp;
    u64 time7 = nds_arm7Timestamp;
    for (u64 now = nds_timer; now < target && nds_sliceGoesOn(); nds_timer = now = std::min(time9, time7)) {
        if (time9 <= now)
            time9 = armcpu_arm9.halted ? target : run9(time9, std::min(time7 + 1, target));
        if (time7 > nds_timer)
            continue;
        if (armcpu_arm7.halted) {
            time9 = nds_runArm9Alone<run9>(time9, target);
            break;
        }
        time7 = run7(time7, std::min(time9, target));
    }
    // A halted processor goes on from whenever it is woken.
    nds_arm9Timestamp = armcpu_arm9.halted ? nds_timer : time9;
    nds_arm7Timestamp = armcpu_arm7.halted ? nds_timer : time7;
}

void nds_checkIrqs() {
    for (const Cpu cpu : {ARM9, ARM7}) {
        if (!mmu_irqPending(cpu))
            continue;
        armcpu_state& state = armcpu(cpu);
        if (state.wakeOnIrq)
            state.halted = state.wakeOnIrq = false;
        if (mmu_ime[cpu] && !(state.CPSR & psr::I))
            armcpu_irqException(state);
    }
}

void runSlice() {
    nds_checkIrqs();
    const u64 target = std::min(nds_findNextEvent(), nds_timer + maxSliceCycles);
    nds_rescheduleFlag = false;
    if (ndsSettings.useJit)
        nds_runCpus<runBlock<ARM9>, runBlock<ARM7>>(target);
    else
        nds_runCpus<armcpu_run<ARM9>, armcpu_run<ARM7>>(target);
}

} // namespace

bool nds_spendWork(u64 count) {
    if (count > instantWorkLeft) {
        instantWorkLeft = 0;
        nds_executing = false;
        return false;
    }
    instantWorkLeft -= static_cast<u32>(count);
    return true;
}

void nds_resetTime() {
    nds_timer = nds_arm9Timestamp = nds_arm7Timestamp = 0;
    nds_sleeping = nds_frameEnded = nds_rescheduleFlag = false;
    instantWorkLeft = instantWorkReserve;
}

void nds_runFrame() {
    nds_frameEnded = false;
    if (nds_sleeping) {
        nds_sleeping = !mmu_irqPending(ARM7);
        return;
    }
    instantWorkLeft = std::min(instantWorkLeft + instantWorkPerFrame, instantWorkReserve);

    while (nds_executing) {
        nds_execHardware();
        if (nds_frameEnded)
            return;
        runSlice();
    }
}

} // namespace kazo::nds
