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

bool sliceGoesOn() {
    return !nds_rescheduleFlag && nds_executing;
}

// The debug SWI takes no cycles, and a memory full of it must not hold time still.
u64 atLeastOne(u32 cycles) {
    return std::max(cycles, 1u);
}

// `step9` and `step7` run an instruction or a block, and return the cycles of their own processor. A compiled block
// that branches to itself may go round again at once, for as many cycles as its argument allows, and as long as this
// loop would have called it again straight away with nothing else between (recompiler.h). Before each further round it
// moves nds_timer on as this loop would have, so afterwards nds_timer is where its last round started. The differences
// of times that give those budgets are within a slice, and so fit in 32 bits.
template <Cpu cpu>
u32 interpretOne(u32) {
    return armcpu_step<cpu>();
}

template <auto step9>
inline u64 advanceArm9(u64 time, u64 target, u64 limit) {
    return armcpu_arm9.halted ? target : time + atLeastOne(step9(static_cast<u32>(limit - time)));
}

template <auto step9>
u64 nds_runArm9Alone(u64 time, u64 target) {
    while (time < target && sliceGoesOn()) {
        nds_timer = time;
        time = advanceArm9<step9>(time, target, target - 1);
    }
    // An overshoot of more than a slice is a delay loop of the BIOS. The ARM7 must get its interrupts meanwhile.
    nds_timer = time > target + maxSliceCycles ? target : time;
    return time;
}

// At equal times the ARM9 goes first, and the ARM7 follows at once.
template <auto step9, auto step7>
void nds_runCpus(u64 target) {
    u64 time9 = nds_arm9Timestamp;
    u64 time7 = nds_arm7Timestamp;
    for (u64 now = nds_timer; now < target && sliceGoesOn(); nds_timer = now = std::min(time9, time7)) {
        if (time9 <= now)
            time9 = advanceArm9<step9>(time9, target, std::min(time7, target - 1));
        if (time7 > nds_timer)
            continue;
        if (armcpu_arm7.halted) {
            time9 = nds_runArm9Alone<step9>(time9, target);
            break;
        }
        // It may go round again while it stays short of the ARM9 and of the target.
        time7 += 2 * atLeastOne(step7(static_cast<u32>((std::min(time9, target) - time7 - 1) / 2)));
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
        nds_runCpus<armcpu_execBlockWithin<ARM9>, armcpu_execBlockWithin<ARM7>>(target);
    else
        nds_runCpus<interpretOne<ARM9>, interpretOne<ARM7>>(target);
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
