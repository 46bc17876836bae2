// The 65c816 main processor: its registers, the six handler tables and the rule that picks one, the flag bytes,
// the operand fetches and the entries into interrupts. The main loop fetches each opcode and calls its handler; a
// handler fetches its own operands, reaches memory through the bus and charges its own internal cycles.
#pragma once

#include "common/bytes.h"
#include "in_kestan/bus/bus.h"

#include <array>

namespace kazo::snes {

// Status bits. E is kept above the status byte, in the same word.
namespace flag {
inline constexpr u16 C = 0x01;
inline constexpr u16 Z = 0x02;
inline constexpr u16 I = 0x04;
inline constexpr u16 D = 0x08;
inline constexpr u16 X = 0x10; // B in emulation mode
inline constexpr u16 M = 0x20;
inline constexpr u16 V = 0x40;
inline constexpr u16 N = 0x80;
inline constexpr u16 E = 0x100;
} // namespace flag

struct SnesRegisters {
    u8 DB;
    // While instructions run, N, V, Z and C here are stale: `cpuExec` holds them.
    u16 P;
    u16 A;
    u16 D;
    u16 S;
    u16 X;
    u16 Y;
    // PB in bits 16-23, PC below. PC counts within its bank.
    u32 pc24;

    u16 PC() const { return static_cast<u16>(pc24); }
    u8 PB() const { return static_cast<u8>(pc24 >> 16); }
    void setPC(u32 pc) { pc24 = (pc24 & 0xFF0000) | (pc & 0xFFFF); }
};

constexpr u8 lowByte(u16 value) {
    return static_cast<u8>(value);
}
constexpr u8 highByte(u16 value) {
    return static_cast<u8>(value >> 8);
}
inline void setLowByte(u16& reg, u8 value) {
    reg = static_cast<u16>((reg & 0xFF00) | value);
}
inline void setHighByte(u16& reg, u8 value) {
    reg = static_cast<u16>((reg & 0x00FF) | value << 8);
}

// Where a handler leaves PB:PC and the cycle count, which it also leaves in `snesRegs` and `snesCpu`.
struct HandlerExit {
    u32 pc24;
    s32 cycles;
};

// A handler is given PB:PC after the opcode and the cycle count after its fetch, and stores them before it starts.
// The main loop and the handler's first accesses pass them in registers rather than through those stores. Where the
// main loop would do nothing between this instruction and the next but fetch it, the handler fetches it and hands on
// to its handler, up to `chain` times: each handler's own indirect jump then predicts which one follows it. The bound
// keeps the stack short where the compiler does not make the hand-on a jump.
using OpHandler = HandlerExit (*)(u32 pc24, s32 cycles, u32 chain);
inline constexpr u32 handlerChain = 32;
using OpTable = std::array<OpHandler, 256>;
using SizeTable = std::array<u8, 256>;

struct CpuExecState {
    const OpHandler* opTable;
    const u8* sizeTable;
    // The split flags: `carry` and `overflow` are 0 or 1, Z is set when `zeroTest` is 0, N is bit 7 of
    // `negativeTest`.
    u8 carry;
    u8 zeroTest;
    u8 negativeTest;
    u8 overflow;
    u32 pbBase; // PB << 16
    u32 dbBase; // DB << 16
};

extern SnesRegisters snesRegs;
extern CpuExecState cpuExec;
// The byte that the processor last moved over the data bus; unmapped addresses read it.
extern u8 busLatch;

// Emulation mode; native mode by M and X; and the one that tests P and fetches through the bus, for code without a
// direct pointer or whose bytes may not be contiguous.
extern const OpTable opTableE1;
extern const OpTable opTableM1X1;
extern const OpTable opTableM1X0;
extern const OpTable opTableM0X1;
extern const OpTable opTableM0X0;
extern const OpTable opTableSlow;

// Sizes of instructions, opcode included, by the widths of the immediate operands. Emulation mode uses M1X1.
extern const SizeTable instrSizeM1X1;
extern const SizeTable instrSizeM1X0;
extern const SizeTable instrSizeM0X1;
extern const SizeTable instrSizeM0X0;

// What an operand access is for. READ puts the byte on the open bus; WRITE makes indexing always pay its cycle.
enum Access : u8 {
    ACCESS_NONE = 0,
    ACCESS_READ = 1,
    ACCESS_WRITE = 2,
    ACCESS_MODIFY = 3,
    ACCESS_JUMP = 5,
    ACCESS_CALL = 8,
};

// Points `opTable` and `sizeTable` at the tables for E, M and X of `snesRegs.P`.
void cpu_selectOpTables();
// Between the flag bytes and P: the packed form is complete only after cpu_flagsToP.
void cpu_flagsToP();
void cpu_pToFlags();

// Adds master cycles and runs the events that fall due.
[[gnu::always_inline]] inline void cpu_addCycles(s32 cycles) {
    snesCpu.cycles += cycles;
    snes_runDueEvents();
}

// Operand fetches at PC. The plain forms read through `snesCpu.codeBase`, which the main loop has made valid for
// every byte of the instruction, and charge the block's access time; the Bus forms go through the bus.
[[gnu::always_inline]] inline u8 cpu_fetch8(Access mode) {
    const u8 value = snesCpu.codeBase[snesRegs.PC()];
    cpu_addCycles(snesCpu.accessCycles);
    snesRegs.setPC(snesRegs.pc24 + 1);
    if (mode & ACCESS_READ)
        busLatch = value;
    return value;
}

[[gnu::always_inline]] inline u16 cpu_fetch16(Access mode) {
    const u16 value = loadLE<u16>(snesCpu.codeBase + snesRegs.PC());
    cpu_addCycles(snesCpu.accessCyclesTwice);
    snesRegs.setPC(snesRegs.pc24 + 2);
    if (mode & ACCESS_READ)
        busLatch = highByte(value);
    return value;
}

[[gnu::always_inline]] inline u32 cpu_fetch24(Access mode) {
    const u8* bytes = snesCpu.codeBase + snesRegs.PC();
    const u32 value = loadLE<u16>(bytes) | static_cast<u32>(bytes[2]) << 16;
    cpu_addCycles(snesCpu.accessCycles + snesCpu.accessCyclesTwice);
    snesRegs.setPC(snesRegs.pc24 + 3);
    if (mode & ACCESS_READ)
        busLatch = static_cast<u8>(value >> 16);
    return value;
}

inline u8 cpu_fetch8Bus(Access mode) {
    const u8 value = mem_read8(snesRegs.pc24);
    snesRegs.setPC(snesRegs.pc24 + 1);
    if (mode & ACCESS_READ)
        busLatch = value;
    return value;
}

inline u16 cpu_fetch16Bus(Access mode) {
    const u16 value = mem_read16(snesRegs.pc24, bankWrap);
    snesRegs.setPC(snesRegs.pc24 + 2);
    if (mode & ACCESS_READ)
        busLatch = highByte(value);
    return value;
}

// Taken by the main loop, between instructions.
void cpu_enterIrq();
void cpu_enterNmi();

} // namespace kazo::snes
