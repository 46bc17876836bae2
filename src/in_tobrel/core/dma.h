// The four DMA channels of each processor. A block is copied whole at the moment its transfer starts, and takes no
// time from the processors.
#pragma once

#include "in_tobrel/core/cpu.h"
#include "in_tobrel/core/register_write.h"

#include <array>

namespace kazo::nds {

// What starts a transfer, as the ARM9 numbers it. Nothing ever triggers those after Card.
enum class DmaMode : u32 { Immediate, VBlank, HBlank, LineStart, Display, Card, GbaSlot, GeometryFifo, Wireless };

class TRegister_32 {
public:
    virtual ~TRegister_32() = default;

    virtual u32 read() const = 0;
    virtual void write(u32 value) = 0;
};

class DmaController {
public:
    static constexpr u32 channelCount = 4;

    DmaController(Cpu cpu, u32 channel) : procNum(cpu), chan(channel) {}
    DmaController(const DmaController&) = delete;
    DmaController& operator=(const DmaController&) = delete;

    // Source, destination and control.
    TRegister_32& registerAt(u32 index) { return *registers[index]; }

    // Starts the channel, if this is what it waits for.
    void trigger(DmaMode mode);
    // Completes the running transfer, or else looks whether one is to start.
    void exec();

    // The sequencer is to call exec at `dueTime`.
    bool check = false;
    u64 dueTime = 0;

private:
    enum class Stepping : u32 { Increment, Decrement, Fixed, IncrementAndReload };

    struct AddressRegister final : TRegister_32 {
        u32 read() const override { return value; }
        void write(u32 address) override { value = address; }

        u32 value = 0;
    };

    struct ControlRegister final : TRegister_32 {
        explicit ControlRegister(DmaController& controller) : owner(controller) {}
        u32 read() const override;
        void write(u32 value) override;

        DmaController& owner;
    };

    void schedule(u32 delay);
    DmaMode decodeStartMode() const;
    void transfer();
    void complete();
    template <Cpu cpu, typename T>
    void copy(u32 units);

    Cpu procNum;
    u32 chan;

    bool enable = false;
    bool irq = false;
    bool repeat = false;
    bool is32Bit = false;
    u32 startMode = 0;
    u32 wordCount = 0;
    Stepping sourceControl = Stepping::Increment;
    Stepping destControl = Stepping::Increment;

    DmaMode effectiveMode = DmaMode::Immediate; // As of the last exec.
    u32 workSource = 0;
    u32 workDest = 0;
    bool running = false;
    bool triggered = false;

    AddressRegister source;
    AddressRegister dest;
    ControlRegister control{*this};
    std::array<TRegister_32*, 3> registers = {&source, &dest, &control};
};

DmaController& dma_controller(Cpu cpu, u32 channel);

void dma_reset();

// For the register that holds `address`.
u32 dma_readRegister(Cpu cpu, u32 address);
void dma_writeRegister(Cpu cpu, u32 address, RegisterWrite written);

void dma_warnOfByteAccess();

void dma_triggerMode(DmaMode mode);

} // namespace kazo::nds
