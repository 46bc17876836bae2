/*
 * Copies memory for the DMA channels, each transfer taking two runs of exec. A control write or a
 * trigger only makes exec due. The first run decodes the mode and, if the channel is triggered,
 * copies all units at once and schedules the second, which completes the transfer and requests the
 * interrupt. `running` tells the two apart. Events come in through dma_triggerMode, and register
 * accesses through dma_readRegister and dma_writeRegister.
 */
#include "in_tobrel/core/dma.h"

#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/interrupts.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/mmu.h"
#include "in_tobrel/core/scanline.h"
#include "in_tobrel/core/sequencer.h"

#include <memory>

namespace kazo::nds {
namespace {

constexpr u32 bytesPerChannel = 12;
constexpr u32 wordCountMask = 0x1FFFFF;
constexpr u32 unitsPerDisplayLine = 128;
constexpr u32 unitsPerCardBlock = 128;

// What it costs the host to start and complete a transfer, in units copied.
constexpr u32 transferOverhead = 32;

DmaController controllers[] = {{ARM9, 0}, {ARM9, 1}, {ARM9, 2}, {ARM9, 3}, {ARM7, 0}, {ARM7, 1}, {ARM7, 2}, {ARM7, 3}};

// A bit for each mode that a channel has had since the reset. Most rips use none of those that every scanline offers.
u32 modesSeen = 0;

// Each channel has three registers of one word: offset 28 is channel 28 / 12 = 2, register 28 % 12
// / 4 = 1.
TRegister_32& registerAt(Cpu cpu, u32 address) {
    const u32 offset = address - Reg::DMA0SAD;
    return dma_controller(cpu, offset / bytesPerChannel).registerAt(offset % bytesPerChannel / 4);
}

} // namespace

u32 DmaController::ControlRegister::read() const {
    return u32{owner.enable} << 31 | owner.irq << 30 | owner.startMode << 27 | owner.is32Bit << 26 |
           owner.repeat << 25 | static_cast<u32>(owner.sourceControl) << 23 |
           static_cast<u32>(owner.destControl) << 21 | owner.wordCount;
}

void DmaController::ControlRegister::write(u32 value) {
    const bool wasEnabled = owner.enable;
    owner.wordCount = value & wordCountMask;
    owner.destControl = static_cast<Stepping>(bits<22, 21>(value));
    owner.sourceControl = static_cast<Stepping>(bits<24, 23>(value));
    owner.repeat = bit<25>(value);
    owner.is32Bit = bit<26>(value);
    // The ARM7's mode has two bits. A written 2 is kept as 4, so that read can shift it by 27 like
    // the ARM9's, and decodeStartMode halves it again.
    owner.startMode = owner.procNum == ARM9 ? bits<29, 27>(value) : bits<29, 28>(value) << 1;
    owner.irq = bit<30>(value);
    owner.enable = bit<31>(value);

    if (owner.enable) {
        // A trigger left from before the channel was switched on must not start it now.
        owner.triggered &= wasEnabled;
        owner.workSource = owner.source.value;
        owner.workDest = owner.dest.value;
    }
    // effectiveMode is still what exec decoded last, not the mode just written.
    if (!wasEnabled || owner.effectiveMode == DmaMode::Immediate)
        owner.schedule(0);
}

void DmaController::schedule(u32 delay) {
    check = true;
    dueTime = nds_timer + delay;
    nds_scheduleUnit();
}

void DmaController::trigger(DmaMode mode) {
    if (effectiveMode == mode && enable && !running) {
        triggered = true;
        schedule(0);
    }
}

DmaMode DmaController::decodeStartMode() const {
    constexpr DmaMode arm7Modes[] = {DmaMode::Immediate, DmaMode::VBlank, DmaMode::Card, DmaMode::Wireless};
    return procNum == ARM9 ? static_cast<DmaMode>(startMode) : arm7Modes[startMode >> 1];
}

void DmaController::exec() {
    // Cleared first, because transfer sets it again to have the completion run.
    check = false;
    if (running) {
        complete();
    } else if (enable) {
        effectiveMode = decodeStartMode();
        modesSeen |= 1 << static_cast<u32>(effectiveMode);
        triggered |= effectiveMode == DmaMode::Immediate;
        running = triggered;
        if (running)
            transfer();
    }
}

void DmaController::complete() {
    running = false;
    enable &= repeat;
    if (irq)
        mmu_requestIrq(procNum, irqDma0 << chan);
}

void DmaController::transfer() {
    // On the ARM9 a count of 0 means 0x200000, one more than its 21 bits can hold.
    u32 count = procNum == ARM9 && wordCount == 0 ? wordCountMask + 1 : wordCount;
    if (effectiveMode == DmaMode::Display) {
        count = unitsPerDisplayLine;
        // The last visible line switches the channel off even with `repeat` set, since complete
        // can only clear `enable`.
        enable &= nds_vcount != visibleLines - 1;
    }
    const u32 units = effectiveMode == DmaMode::Card ? count * unitsPerCardBlock : count;

    // Only a destination can be reloaded. The channel hangs until its control register is written.
    if (sourceControl == Stepping::IncrementAndReload) {
        nds_report("YOUR GAME IS BOGARTED!!! PLEASE REPORT!!!");
        return;
    }
    // On a refusal nothing is scheduled, so `running` stays set and trigger passes the channel
    // over.
    if (!nds_spendWork(units + transferOverhead))
        return;

    if (procNum == ARM9)
        is32Bit ? copy<ARM9, u32>(units) : copy<ARM9, u16>(units);
    else
        is32Bit ? copy<ARM7, u32>(units) : copy<ARM7, u16>(units);

    // A display line copies less than wordCount while more is left: with 24576 units to go, its
    // 128 complete after a delay of 128 / 4 = 32.
    schedule(wordCount > units ? units / 4 : 0);
    if (!repeat)
        wordCount = (wordCount - count) & wordCountMask;
}

// On copies of the registers, since a transfer may write to those of its own channel.
template <Cpu cpu, typename T>
void DmaController::copy(u32 units) {
    const auto stride = [](Stepping stepping) -> u32 {
        return stepping == Stepping::Fixed ? 0 : stepping == Stepping::Decrement ? 0 - u32{sizeof(T)} : u32{sizeof(T)};
    };
    const u32 sourceStride = stride(sourceControl);
    const u32 destStride = stride(destControl);

    u32 from = workSource;
    u32 to = workDest;
    for (; units > 0; --units, from += sourceStride, to += destStride)
        mmu_dmaWrite<cpu, T>(to, mmu_dmaRead<cpu, T>(from));

    workSource = from;
    // With a reload workDest keeps its start, so the next repeat writes to the same place.
    if (destControl != Stepping::IncrementAndReload)
        workDest = to;
}

DmaController& dma_controller(Cpu cpu, u32 channel) {
    return controllers[cpu * DmaController::channelCount + channel];
}

void dma_reset() {
    for (const Cpu cpu : {ARM9, ARM7}) {
        for (u32 channel = 0; channel < DmaController::channelCount; ++channel) {
            DmaController* controller = &dma_controller(cpu, channel);
            // Built anew in place, which restores the defaults while the controller stays at the
            // address its registers know as their owner.
            std::destroy_at(controller);
            std::construct_at(controller, cpu, channel);
        }
    }
    modesSeen = 0;
}

u32 dma_readRegister(Cpu cpu, u32 address) {
    return registerAt(cpu, address).read();
}

void dma_writeRegister(Cpu cpu, u32 address, RegisterWrite written) {
    TRegister_32& target = registerAt(cpu, address);
    // A narrow write is laid over the present value and then the whole register is written, so
    // touching half of an enabled channel's control register also reloads its work addresses.
    target.write(written.over(target.read()));
}

void dma_warnOfByteAccess() {
    nds_reportOnStandardOutput("WARNING! 8BIT DMA ACCESS");
}

void dma_triggerMode(DmaMode mode) {
    // trigger compares with effectiveMode, which exec sets together with this bit, so a mode not
    // yet seen has no channel to start.
    if (!bit(modesSeen, static_cast<u32>(mode)))
        return;
    for (DmaController& controller : controllers)
        controller.trigger(mode);
}

} // namespace kazo::nds
