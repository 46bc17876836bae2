#include "in_tobrel/core/sequencer.h"

#include "in_tobrel/core/dma.h"
#include "in_tobrel/core/math_units.h"
#include "in_tobrel/core/scanline.h"
#include "in_tobrel/core/timers.h"

#include <algorithm>
#include <limits>

namespace kazo::nds {
namespace {

constexpr u64 never = std::numeric_limits<u64>::max();

// A source of events. The sequencer knows the class of each of its items, so no call here is an indirect one.
class TSequenceItem {
public:
    virtual ~TSequenceItem() = default;

    // When it is due, if ever.
    virtual u64 next() const = 0;
    virtual void exec() = 0;

    bool isTriggered() const { return nds_timer >= next(); }
};

class TSequenceItem_dispatch final : public TSequenceItem {
public:
    u64 next() const override { return timestamp; }

    void exec() override {
        timestamp += scanline_runPhase(phase);
        phase = phase == LinePhase::HBlank ? LinePhase::Start : static_cast<LinePhase>(static_cast<u32>(phase) + 1);
    }

private:
    u64 timestamp = 0;
    LinePhase phase = LinePhase::Start;
};

class TSequenceItem_divider final : public TSequenceItem {
public:
    u64 next() const override { return div_unit.pending ? div_unit.due : never; }
    void exec() override { div_finish(); }
};

class TSequenceItem_sqrtunit final : public TSequenceItem {
public:
    u64 next() const override { return sqrt_unit.pending ? sqrt_unit.due : never; }
    void exec() override { sqrt_finish(); }
};

class TSequenceItem_DMA final : public TSequenceItem {
public:
    TSequenceItem_DMA(Cpu cpu, u32 channel) : controller(&dma_controller(cpu, channel)) {}

    u64 next() const override { return controller->check ? controller->dueTime : never; }
    void exec() override { controller->exec(); }

private:
    DmaController* controller;
};

class TSequenceItem_Timer final : public TSequenceItem {
public:
    TSequenceItem_Timer(Cpu owner, u32 number) : cpu(owner), index(number) {}

    u64 next() const override {
        const Timer& timer = nds_timers[cpu][index];
        return timer.clocked() ? timer.nextOverflow : never;
    }

    void exec() override { timer_overflow(cpu, index); }

private:
    Cpu cpu;
    u32 index;
};

template <typename Item>
std::array<Item, 8> fourForEachCpu() {
    return {{{ARM9, 0}, {ARM9, 1}, {ARM9, 2}, {ARM9, 3}, {ARM7, 0}, {ARM7, 1}, {ARM7, 2}, {ARM7, 3}}};
}

struct Sequencer {
    // All but the dispatch item, in the order in which those that are due together run.
    template <typename Visit>
    void forEachUnit(Visit visit) {
        visit(divider);
        visit(sqrtunit);
        std::ranges::for_each(dma, visit);
        std::ranges::for_each(timer, visit);
    }

    TSequenceItem_dispatch dispatch;
    TSequenceItem_divider divider;
    TSequenceItem_sqrtunit sqrtunit;
    std::array<TSequenceItem_DMA, 8> dma = fourForEachCpu<TSequenceItem_DMA>();
    std::array<TSequenceItem_Timer, 8> timer = fourForEachCpu<TSequenceItem_Timer>();

    // The earliest time of the units, or 0 when it has to be worked out again. Nearly all events are the scanline's,
    // and this spares them a look at eighteen other items.
    u64 nextUnitEvent = 0;
};

Sequencer nds_sequencer;

} // namespace

void nds_resetSequencer() {
    nds_sequencer = {};
}

void nds_scheduleUnit() {
    nds_sequencer.nextUnitEvent = 0;
    nds_reschedule();
}

u64 nds_findNextEvent() {
    if (nds_sequencer.nextUnitEvent == 0) {
        u64 earliest = never;
        nds_sequencer.forEachUnit([&](const auto& item) { earliest = std::min(earliest, item.next()); });
        nds_sequencer.nextUnitEvent = earliest;
    }
    return std::min(nds_sequencer.dispatch.next(), nds_sequencer.nextUnitEvent);
}

void nds_execHardware() {
    const auto runIfDue = [](auto& item) {
        if (item.isTriggered())
            item.exec();
    };
    runIfDue(nds_sequencer.dispatch);
    if (nds_timer >= nds_sequencer.nextUnitEvent) {
        nds_sequencer.forEachUnit(runIfDue);
        nds_sequencer.nextUnitEvent = 0;
    }
}

} // namespace kazo::nds
