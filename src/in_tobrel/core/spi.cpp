/*
 * Lets the guest exchange data with three devices over one bus. A control write chooses the device
 * and ends a firmware command when the selection lapses; a data write then goes through exchange()
 * to that device, and the answer is stored before the call returns. The power manager and the
 * touch screen carry state from one transfer to the next, so the order of transfers matters, and
 * spi_reset() puts that state back.
 */
#include "in_tobrel/core/spi.h"

#include "common/bits.h"
#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/firmware.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/memory.h"
#include "in_tobrel/core/system.h"

namespace kazo::nds {
namespace {

enum class Device : u32 { PowerManager, Firmware, TouchScreen };

struct SpiControl {
    bool fastestClock() const { return bits<1, 0>(value) == 0; }
    Device device() const { return static_cast<Device>(bits<9, 8>(value)); }
    bool holdsSelect() const { return bit<11>(value); }

    u16 value = 0;
};

// It takes bytes in pairs, a command and its data, whatever the chip select does.
class PowerManager {
public:
    u16 transfer(u16 in) {
        selected = !selected;
        if (selected) {
            command = static_cast<u8>(in);
            return in;
        }
        // Register numbers 5 to 7 all land on the last register, 4.
        u8& target = registers[std::min<std::size_t>(bits<2, 0>(command), registers.size() - 1)];
        if (command & commandRead)
            return target;
        target = static_cast<u8>(in);
        // This is tested after a write to any register, and by then register 0 holds its new
        // value.
        if (registers[0] & powerOff) {
            nds_report("SYSTEM POWERED OFF VIA ARM7 SPI POWER DEVICE");
            nds_executing = false;
        }
        return in;
    }

private:
    static constexpr u8 commandRead = 0x80;
    static constexpr u8 powerOff = 0x40;

    bool selected = false;
    u8 command = 0;
    std::array<u8, 5> registers = {0x0B, 0x00, 0x01, 0x00, 0x00};
};

// A reading comes in two halves, which alternate while the chip select is held.
class TouchScreen {
public:
    u16 transfer(u16 in, u16 command, bool held) {
        // The channel comes from the last command, not from this transfer's input, which may be
        // the 0 that clocks the answer out. Battery and microphone return before the toggle is
        // touched, so they leave the alternation as it was.
        const auto channel = static_cast<Channel>(bits<6, 4>(command));
        if (channel == Channel::Battery || channel == Channel::Microphone)
            return in;
        // While the select is held, halves go first, second, first and so on. A transfer without
        // it gives the first half and makes the next one start there too.
        const bool first = !held || toggle;
        toggle = !held || !toggle;
        switch (channel) {
        case Channel::Temperature0: return first ? 0x660 : 0x16;
        case Channel::Temperature1: return first ? 0x308 : 0x1B;
        case Channel::Z1:
        // The answer is made from the value sent, so a guest that sends 0 reads 0.
        case Channel::Z2: return static_cast<u16>(first ? bits<7, 0>(in) << 3 : in >> 5);
        default: return in;
        }
    }

private:
    enum class Channel : u32 { Temperature0, Y, Battery, Z1, Z2, X, Microphone, Temperature1 };

    bool toggle = true;
};

SpiControl spi_control;
u16 spi_lastCommand = 0; // The last value other than 0, which is what a guest sends to clock an answer out.
PowerManager powerManager;
TouchScreen touchScreen;

u16 exchange(SpiControl control, u16 in) {
    switch (control.device()) {
    case Device::PowerManager: return powerManager.transfer(in);
    // At a slower clock the flash is not reached and the input comes back.
    case Device::Firmware: return control.fastestClock() ? firmware_transfer(firmwareFlash, static_cast<u8>(in)) : in;
    case Device::TouchScreen: return touchScreen.transfer(in, spi_lastCommand, control.holdsSelect());
    default: return in;
    }
}

} // namespace

void spi_reset() {
    spi_control = {};
    spi_lastCommand = 0;
    powerManager = {};
    touchScreen = {};
}

void spi_writeControl(u16 value) {
    const SpiControl next{value};
    // The flash keeps its command only if it was selected and held before and is still the device
    // now. This looks at the old control value, so it must run before the assignment below.
    if (spi_control.device() != Device::Firmware || !spi_control.holdsSelect() || next.device() != Device::Firmware)
        firmware_deselect(firmwareFlash);
    spi_control = next;
    mmu_arm7Io.Store<u16>(Reg::SPICNT, value);
}

void spi_writeData(u16 value) {
    if (value != 0)
        spi_lastCommand = value;
    // The device is chosen from the stored register; spi_control serves just for the comparison in
    // spi_writeControl().
    mmu_arm7Io.Store<u16>(Reg::SPIDATA, exchange({mmu_arm7Io.Load<u16>(Reg::SPICNT)}, value));
}

} // namespace kazo::nds
