// The SPC700, the sound unit's own processor, with its 64 KB of RAM, the 64-byte boot ROM, three timers and the I/O
// page through which it reaches the main processor's four ports and the S-DSP. It is driven by a cycle balance that
// the main processor's side lowers; every bus access and internal cycle raises it by one clock, and each clock also
// ticks the timers and owes the S-DSP one phase. The register and memory moves run in stages, and stop between two
// where the balance runs out (`step` runs one a call), so that a port the main processor writes during such a move is
// seen as it would be.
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

struct Spc700Bus;

// The boot ROM at 0xFFC0-0xFFFF: it waits for the main processor to upload code through the ports and jumps to it.
extern const std::array<u8, 64> spc700_bootRom;

class Spc700 {
public:
    void reset();
    // The two ways into the handlers, which expect the stack aligned to 16 bytes (apu/CMakeLists.txt); these align it.
    // Whole instructions, and the stages of a move, while the balance is negative.
    [[gnu::force_align_arg_pointer]] void run();
    // One instruction, or one stage of a move.
    [[gnu::force_align_arg_pointer]] void step();
    u8 readPort(u32 port) const { return ram[0xF4 + (port & 3)]; }

    u8 statusByte() const;
    void setStatusByte(u8 value);

    s32 cycleBalance = 0; // The processor runs while it is negative; `owe` lowers it.
    std::unique_ptr<u8[]> ram = std::make_unique<u8[]>(0x10000);
    u32 opcode = 0;
    u32 resumeStep = 0; // The next stage of a move; 0 fetches a new opcode.
    // The operands of the instruction in progress, kept here so that a move can resume.
    u16 tmpAddress = 0, tmpWrite = 0, tmpWord = 0;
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

    // Gives the timers and the S-DSP the clocks spent since they were last given theirs. A clock only raises the
    // balance: they are seen only through the I/O page, so what they are owed is handed on when it is reached, and
    // when a step or a run ends.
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
    // One access on its own, through `Spc700Bus`, for the tests that reach the I/O page without an instruction.
    u8 read(u16 address);
    // Writes under the boot ROM land in the RAM.
    void write(u16 address, u8 value);
    static bool isIo(u16 address) { return (address & 0xFFF0) == 0x00F0; }
    // Any address but the I/O page.
    u8 readMemory(u16 address) const {
        if (address >= 0xFFC0 && bootRomEnabled)
            return spc700_bootRom[address & 0x3F];
        return ram[address];
    }
    u16 directAddress(u32 offset) const { return static_cast<u16>((p ? 0x100 : 0) | (offset & 0xFF)); }

private:
    friend Spc700Bus;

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

    [[gnu::noinline]] u8 readIo(u16 address);
    [[gnu::noinline]] void writeIo(u16 address, u8 value);
};

// The program counter and the balance over a run of instructions, kept apart from the processor so that they can
// stay in registers. Only the I/O page looks at the clock, so the balance is written back when it is reached; the
// program counter when the run ends.
struct Spc700Bus {
    Spc700& cpu;
    u16 pc;
    s32 balance;

    void clock() { ++balance; }
    void idle(u32 clocks) { balance += static_cast<s32>(clocks); }
    u8 read(u16 address) {
        clock();
        if (Spc700::isIo(address)) [[unlikely]] {
            cpu.cycleBalance = balance;
            return cpu.readIo(address);
        }
        return cpu.readMemory(address);
    }
    // Writes under the boot ROM land in the RAM.
    void write(u16 address, u8 value) {
        clock();
        if (Spc700::isIo(address)) [[unlikely]] {
            cpu.cycleBalance = balance;
            cpu.writeIo(address, value);
        }
        cpu.ram[address] = value;
    }
    u8 fetch() { return read(pc++); }
    u16 fetchWord() {
        const u8 low = fetch();
        return static_cast<u16>(low | fetch() << 8);
    }
    void push(u8 value) { write(static_cast<u16>(0x100 | cpu.sp--), value); }
    u8 pop() { return read(static_cast<u16>(0x100 | ++cpu.sp)); }
};

inline u8 Spc700::read(u16 address) {
    Spc700Bus bus{*this, pc, cycleBalance};
    const u8 value = bus.read(address);
    cycleBalance = bus.balance;
    return value;
}

inline void Spc700::write(u16 address, u8 value) {
    Spc700Bus bus{*this, pc, cycleBalance};
    bus.write(address, value);
    cycleBalance = bus.balance;
}

struct Spc700Exit {
    u32 pc;
    s32 balance;
};

// Runs one whole instruction whose opcode has been fetched, or a move's stages, from the program counter and the
// balance as they stand: after the opcode's fetch, or, for a move that resumes, where its last stage stopped. Returns
// both as they stand after it. While the balance stays negative, it fetches the next opcode and hands on to its
// handler in `spc700_runInstructions`, up to `chain` times: each handler's own indirect jump then predicts which one
// follows it. The bound keeps the stack short where the compiler does not make the hand-on a jump.
using Spc700Instruction = Spc700Exit (*)(Spc700& cpu, u32 pc, s32 balance, u32 chain);
inline constexpr u32 spc700_chain = 32;
// Every opcode, the moves running one stage a call, for `step`.
extern const std::array<Spc700Instruction, 256> spc700_stepInstructions;
// Every opcode, the moves running as many stages as the balance allows.
extern const std::array<Spc700Instruction, 256> spc700_runInstructions;

// The handler around an instruction's body, which is inlined into it with every access it makes. A move that stops
// between stages leaves the balance at 0 or above, so it never hands on.
template <void (*body)(Spc700&, Spc700Bus&)>
[[gnu::flatten]] Spc700Exit spc700_handlerOf(Spc700& cpu, u32 pc, s32 balance, u32 chain) {
    Spc700Bus bus{cpu, static_cast<u16>(pc), balance};
    body(cpu, bus);
    if (chain == 0 || bus.balance >= 0)
        return {bus.pc, bus.balance};
    const u8 next = bus.fetch();
    cpu.opcode = next;
    return spc700_runInstructions[next](cpu, bus.pc, bus.balance, chain - 1);
}

extern Spc700 spc700;

} // namespace kazo::snes
