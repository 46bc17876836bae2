/*
 * Holds the reset state, the status byte, the registers of the I/O page and the two loops that
 * dispatch opcodes. `step` and `run` hand the program counter and the balance to the handlers by
 * value and store what comes back, then credit the clocks. During a handler, an I/O access first
 * leaves the bus's balance in `cycleBalance`, so the `credit` that opens `readIo` and `writeIo`
 * counts the clocks up to that access.
 */
#include "in_kestan/apu/spc700.h"

#include "in_kestan/apu/apu.h"
#include "in_kestan/apu/sdsp.h"

#include <algorithm>
#include <utility>

namespace kazo::snes {

const std::array<u8, 64> spc700_bootRom = {
    0xCD, 0xEF, 0xBD, 0xE8, 0x00, 0xC6, 0x1D, 0xD0, 0xFC, 0x8F, 0xAA, 0xF4, 0x8F, 0xBB, 0xF5, 0x78,
    0xCC, 0xF4, 0xD0, 0xFB, 0x2F, 0x19, 0xEB, 0xF4, 0xD0, 0xFC, 0x7E, 0xF4, 0xD0, 0x0B, 0xE4, 0xF5,
    0xCB, 0xF4, 0xD7, 0x00, 0xFC, 0xD0, 0xF3, 0xAB, 0x01, 0x10, 0xEF, 0x7E, 0xF4, 0x10, 0xEB, 0xBA,
    0xF6, 0xDA, 0x00, 0xBA, 0xF4, 0xC4, 0xF4, 0xDD, 0x5D, 0xD0, 0xDB, 0x1F, 0x00, 0x00, 0xC0, 0xFF,
};

Spc700 spc700;

void Spc700::reset() {
    cycleBalance = 0;
    std::fill_n(ram.get(), 0x10000, u8{0});
    opcode = 0;
    resumeStep = 0;
    tmpAddress = tmpWrite = tmpWord = 0;
    bitIndex = 0;
    pc = 0xFFC0;
    sp = 0xEF;
    a = x = y = 0;
    setStatusByte(0x02);
    bootRomEnabled = true;
    dspSelect = aux4 = aux5 = 0;
    timer0 = timer1 = timer2 = {};
    timerClocks = 0;
    // Zeroed along with `cycleBalance`; a difference left between the two would be handed out as
    // spent clocks by the next `credit`.
    creditedBalance = 0;
}

u8 Spc700::statusByte() const {
    return static_cast<u8>(n << 7 | v << 6 | p << 5 | b << 4 | h << 3 | i << 2 | z << 1 | c);
}

void Spc700::setStatusByte(u8 value) {
    n = value & 0x80;
    v = value & 0x40;
    p = value & 0x20;
    b = value & 0x10;
    h = value & 0x08;
    i = value & 0x04;
    z = value & 0x02;
    c = value & 0x01;
}

u8 Spc700::readIo(u16 address) {
    credit();
    const auto takeCount = [](Spc700Timer& timer) { return std::exchange(timer.outputCount, u8{0}); };
    switch (address) {
    case 0xF2: return static_cast<u8>(dspSelect);
    case 0xF3: sdsp.catchUp(); return sdsp.readRegister(dspSelect);
    case 0xF4:
    case 0xF5:
    case 0xF6:
    // These are the bytes from the main processor. What the SPC700 writes to the same addresses
    // stays in RAM, where `readPort` finds it.
    case 0xF7: return apu_inPorts[address & 3];
    case 0xF8: return static_cast<u8>(aux4);
    case 0xF9: return static_cast<u8>(aux5);
    case 0xFD: return syncTimers(), takeCount(timer0);
    case 0xFE: return syncTimers(), takeCount(timer1);
    case 0xFF: return syncTimers(), takeCount(timer2);
    default: return 0;
    }
}

void Spc700::writeIo(u16 address, u8 value) {
    credit();
    switch (address) {
    case 0xF1: {
        bootRomEnabled = value & 0x80;
        if (value & 0x20)
            apu_inPorts[2] = apu_inPorts[3] = 0;
        if (value & 0x10)
            apu_inPorts[0] = apu_inPorts[1] = 0;
        // The clocks up to now are counted under the old enable bits before these change.
        syncTimers();
        Spc700Timer* const timers[] = {&timer0, &timer1, &timer2};
        for (int index = 2; index >= 0; --index) {
            Spc700Timer& timer = *timers[index];
            const bool enable = value >> index & 1;
            // Only a change from off to on clears the counts; writing 1 to a running timer leaves
            // them.
            if (!timer.enabled && enable)
                timer.divideCount = timer.outputCount = 0;
            timer.enabled = enable;
        }
        break;
    }
    case 0xF2: dspSelect = value; break;
    case 0xF3:
        if (dspSelect < 0x80) {
            sdsp.catchUp();
            sdsp.writeRegister(dspSelect, value);
        }
        break;
    case 0xF8: aux4 = value; break;
    case 0xF9: aux5 = value; break;
    // Past clocks count against the old target.
    case 0xFA: syncTimers(), timer0.target = value; break;
    case 0xFB: syncTimers(), timer1.target = value; break;
    case 0xFC: syncTimers(), timer2.target = value; break;
    default: break;
    }
}

void Spc700::step() {
    Spc700Bus bus{*this, pc, cycleBalance};
    if (resumeStep == 0)
        opcode = bus.fetch();
    const Spc700Exit exit = spc700_stepInstructions[opcode](*this, bus.pc, bus.balance, 0);
    pc = static_cast<u16>(exit.pc);
    cycleBalance = exit.balance;
    credit();
}

void Spc700::run() {
    Spc700Exit at{pc, cycleBalance};
    // A move stopped by an earlier run goes on with the `opcode` kept then, without a fetch.
    if (resumeStep != 0 && at.balance < 0)
        at = spc700_runInstructions[opcode](*this, at.pc, at.balance, spc700_chain);
    while (at.balance < 0) {
        Spc700Bus bus{*this, static_cast<u16>(at.pc), at.balance};
        opcode = bus.fetch();
        // One call covers up to 33 instructions: this one and 32 handed on.
        at = spc700_runInstructions[opcode](*this, bus.pc, bus.balance, spc700_chain);
    }
    pc = static_cast<u16>(at.pc);
    cycleBalance = at.balance;
    credit();
}

} // namespace kazo::snes
