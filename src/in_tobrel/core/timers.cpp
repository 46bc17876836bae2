/*
 * Keeps each timer as the time of its next overflow. Writing the control register sets that time,
 * reading turns the cycles left until it into a count, and an overflow moves it on by whole
 * periods. The overflow also reloads the counter, requests an interrupt if the control register
 * asks for one, and carries into the count-up timers behind it.
 */
#include "in_tobrel/core/timers.h"

#include "common/bits.h"
#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/interrupts.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/memory.h"
#include "in_tobrel/core/sequencer.h"

namespace kazo::nds {
namespace {

// The prescalers divide the bus clock, which is half the ARM9's, by 1, 64, 256 and 1024.
constexpr u32 prescalerShifts[] = {1, 7, 9, 11};

constexpr u16 controlCountUp = 1 << 2;
constexpr u16 controlIrq = 1 << 6;
constexpr u16 controlStart = 1 << 7;

constexpr u32 controlAddress(u32 index) {
    return Reg::TM0CNT + 4 * index + 2;
}

void reload(Cpu cpu, u32 index) {
    Timer& timer = nds_timers[cpu][index];
    timer.counter = timer.reload;
    if (mmu_io(cpu).Load<u16>(controlAddress(index)) & controlIrq)
        mmu_requestIrq(cpu, irqTimer0 << index);
}

} // namespace

u16 timer_read(Cpu cpu, u32 index) {
    const Timer& timer = nds_timers[cpu][index];
    if (!timer.clocked())
        return timer.counter;

    const auto cyclesLeft = static_cast<s32>(timer.nextOverflow - nds_timer);
    if (cyclesLeft < 0)
        nds_report("NEW EMULOOP BAD NEWS PLEASE REPORT: TIME READ DIFF < 0 (%d) (%d) (%d)", cyclesLeft, index,
                   timer.shift);
    // With a shift of 7 and 300 cycles left this gives 2 ticks, which read as 0xFFFD.
    const s32 ticksLeft = cyclesLeft / (1 << timer.shift);
    if (ticksLeft > 0x10000)
        nds_report("NEW EMULOOP BAD NEWS PLEASE REPORT: UNITS %d:%d = %d", cpu, index, ticksLeft);
    // Just after a start with a reload of 0 there are 0x10000 ticks left, which would wrap to
    // 0xFFFF.
    return ticksLeft >= 0x10000 ? 0 : static_cast<u16>(0xFFFF - ticksLeft);
}

void timer_writeControl(Cpu cpu, u32 index, u16 value) {
    Timer& timer = nds_timers[cpu][index];
    const bool start = value & controlStart;
    // Stopping has to read the count before the fields below change, since timer_read works from
    // the old ones.
    timer.counter = start ? timer.reload : timer_read(cpu, index);
    timer.on = start;
    timer.countUp = value & controlCountUp;
    timer.shift = prescalerShifts[bits<1, 0>(value)];
    timer.nextOverflow = nds_timer + timer.period();
    mmu_io(cpu).Store<u16>(controlAddress(index), value);
    nds_scheduleUnit();
}

void timer_overflow(Cpu cpu, u32 index) {
    Timer& first = nds_timers[cpu][index];
    first.nextOverflow += first.period();
    // If a period is 200 and the overflow due at 1000 is handled at 1450, the next is at 1600.
    if (first.nextOverflow <= nds_timer)
        first.nextOverflow += ((nds_timer - first.nextOverflow) / first.period() + 1) * first.period();
    reload(cpu, index);

    while (++index < timerCount) {
        Timer& next = nds_timers[cpu][index];
        // The carry goes on only while a counter wraps to 0.
        if (!next.on || !next.countUp || ++next.counter != 0)
            return;
        reload(cpu, index);
    }
}

} // namespace kazo::nds
