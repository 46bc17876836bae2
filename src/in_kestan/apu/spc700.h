// The SPC700, the sound unit's own processor, with its 64 KB of RAM, the 64-byte boot ROM, three timers and the I/O
// page through which it reaches the main processor's four ports and the S-DSP. It is driven by a cycle balance that
// the main processor's side lowers; every bus access and internal cycle raises it by one clock, and each clock also
// ticks the timers and owes the S-DSP one phase. The register and memory moves run in stages, one a call of step, so
// that a port the main processor writes during such a move is seen as it would be.
#pragma once

#include "common/types.h"
#include "in_kestan/apu/sdsp.h"

#include <array>
#include <memory>

namespace kazo::snes {

struct Spc700Timer {
    bool enabled;
    u8 target; // 0 counts as 256.
    u8 prescaleCount;
    u8 divideCount; // Prescaler overflows, up to `target`.
    u8 outputCount; // 4 bits, cleared by reading it.
};

// The boot ROM at 0xFFC0-0xFFFF: it waits for the main processor to upload code through the ports and jumps to it.
extern const std::array<u8, 64> spc700_bootRom;

class Spc700 {
public:
    void reset();
    // Whole instructions, and the stages of a move, while the balance is negative.
    void run();
    // One instruction, or one stage of a move.
    void step();
    u8 readPort(u32 port) const { return ram[0xF4 + (port & 3)]; }

    u8 statusByte() const;
    void setStatusByte(u8 value);

    s32 cycleBalance = 0; // The processor runs while it is negative; `owe` lowers it.
    std::unique_ptr<u8[]> ram = std::make_unique<u8[]>(0x10000);
    u32 opcode = 0;
    u32 resumeStep = 0; // The next stage of a move; 0 fetches a new opcode.
    // The operands of the instruction in progress, kept here so that a move can resume.
    u16 tmpRead = 0, tmpAddress = 0, tmpWrite = 0, tmpWord = 0;
    u8 bitIndex = 0;
    u16 pc = 0;
    u8 sp = 0;
    u8 a = 0, y = 0; // Also the pair YA, A low.
    u8 x = 0;
    bool n = false, v = false, p = false, b = false, h = false, i = false, z = false, c = false;
    bool bootRomEnabled = true;
    u32 dspSelect = 0; // The S-DSP register that 0xF3 reaches.
    u32 aux4 = 0, aux5 = 0;
    Spc700Timer timer0{}, timer1{}, timer2{};
    u32 timerClocks = 0; // Spent since the timers last counted.
    // The balance up to which the timers and the S-DSP have been given their clocks.
    s32 creditedBalance = 0;

    // The bus, a clock an access.
    void clock() { idle(1); }
    // A clock only raises the balance. The timers and the S-DSP are seen only through the I/O page, so the clocks
    // they are owed are handed on when it is reached, and when a step or a run ends.
    void idle(u32 clocks) { cycleBalance += static_cast<s32>(clocks); }
    void credit() {
        const s32 owed = cycleBalance - creditedBalance;
        creditedBalance = cycleBalance;
        timerClocks += static_cast<u32>(owed);
        sdsp.pendingClocks += owed;
    }
    // Lowers the balance by what the main processor's time is worth.
    void owe(s32 clocks) {
        cycleBalance -= clocks;
        creditedBalance -= clocks;
    }
    // Brings the timers up to the current clock.
    void syncTimers() {
        credit();
        tick<128>(timer0, timerClocks);
        tick<128>(timer1, timerClocks);
        tick<16>(timer2, timerClocks);
        timerClocks = 0;
    }
    u8 read(u16 address) {
        clock();
        if ((address & 0xFFF0) == 0x00F0)
            return readIo(address);
        if (address >= 0xFFC0 && bootRomEnabled)
            return spc700_bootRom[address & 0x3F];
        return ram[address];
    }
    // Writes under the boot ROM land in the RAM.
    void write(u16 address, u8 value) {
        clock();
        if ((address & 0xFFF0) == 0x00F0)
            writeIo(address, value);
        ram[address] = value;
    }
    u8 fetch() { return read(pc++); }
    u16 fetchWord() {
        const u8 low = fetch();
        return static_cast<u16>(low | fetch() << 8);
    }
    u16 directAddress(u32 offset) const { return static_cast<u16>((p ? 0x100 : 0) | (offset & 0xFF)); }
    void push(u8 value) { write(static_cast<u16>(0x100 | sp--), value); }
    u8 pop() { return read(static_cast<u16>(0x100 | ++sp)); }

private:
    // Timers 0 and 1 count at 8 kHz, timer 2 at 64 kHz; the prescaler runs while a timer is off. The divider counts
    // overflows modulo 256 and steps the output when it meets the target, so the first step may lie up to 256
    // overflows away (0 stands for 256), and each further one a target away.
    template <u32 prescale>
    static void tick(Spc700Timer& timer, u32 clocks) {
        const u32 count = timer.prescaleCount + clocks;
        timer.prescaleCount = static_cast<u8>(count % prescale);
        u32 overflows = count / prescale;
        if (!timer.enabled || overflows == 0)
            return;
        const u32 untilStep = ((timer.target - timer.divideCount - 1u) & 0xFF) + 1;
        if (overflows < untilStep) {
            timer.divideCount = static_cast<u8>(timer.divideCount + overflows);
            return;
        }
        overflows -= untilStep;
        const u32 period = timer.target == 0 ? 256 : timer.target;
        timer.divideCount = static_cast<u8>(overflows % period);
        timer.outputCount = static_cast<u8>((timer.outputCount + 1 + overflows / period) & 15);
    }

    u8 readIo(u16 address);
    void writeIo(u16 address, u8 value);
};

// Runs one whole instruction whose opcode has been fetched; the moves run through their stages instead.
using Spc700Instruction = void (*)(Spc700&);
extern const std::array<Spc700Instruction, 256> spc700_instructions;

extern Spc700 spc700;

} // namespace kazo::snes
