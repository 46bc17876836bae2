// What every handler builds on: the table it sits in and what that table knows of E, M and X, registers and flags at
// either width, the internal cycle, the stack, and the entry into interrupt and break handlers.
#pragma once

#include "in_kestan/cpu/cpu.h"
#include "in_kestan/cpu/isa.h"

#include <type_traits>

namespace kazo::snes {

// The table a handler is made for. The first five know E, M and X; Slow reads them from P.
enum class Table : u8 { E1, M1X1, M1X0, M0X1, M0X0, Slow };

inline constexpr Table allTables[] = {Table::E1, Table::M1X1, Table::M1X0, Table::M0X1, Table::M0X0, Table::Slow};

template <Table t>
inline bool emulation() {
    if constexpr (t == Table::Slow)
        return snesRegs.P & flag::E;
    else
        return t == Table::E1;
}

template <Table t>
inline bool memory8() {
    if constexpr (t == Table::Slow)
        return snesRegs.P & flag::M;
    else
        return t == Table::E1 || t == Table::M1X1 || t == Table::M1X0;
}

template <Table t>
inline bool index8() {
    if constexpr (t == Table::Slow)
        return snesRegs.P & flag::X;
    else
        return t == Table::E1 || t == Table::M1X1 || t == Table::M0X1;
}

// Whether an instruction of `op` works on 8 bits.
template <Table t, isa::Op op>
inline bool narrow() {
    if constexpr (isa::usesIndexWidth(op))
        return index8<t>();
    else
        return memory8<t>();
}

// One internal operation of the processor.
[[gnu::always_inline]] inline void cpu_idle() {
    cpu_addCycles(6);
}

// Operand fetches of the table: through the code pointer, or through the bus for Slow.
template <Table t>
inline u8 fetch8(Access mode) {
    return t == Table::Slow ? cpu_fetch8Bus(mode) : cpu_fetch8(mode);
}

template <Table t>
inline u16 fetch16(Access mode) {
    return t == Table::Slow ? cpu_fetch16Bus(mode) : cpu_fetch16(mode);
}

// PC moves back over the instruction, to run it again. At a block end the main loop takes the code pointer anew
// afterwards, for the block that PC has come back to.
inline void cpu_repeatInstruction(u16 size) {
    snesRegs.setPC(static_cast<u32>(snesRegs.PC() - size));
}

// Registers at a width: u8 is the low byte, which alone changes.
template <typename T>
inline T part(u16 value) {
    return static_cast<T>(value);
}

template <typename T>
inline void assign(u16& reg, T value) {
    if constexpr (std::is_same_v<T, u8>)
        setLowByte(reg, value);
    else
        reg = value;
}

template <typename T>
constexpr u32 topBit = sizeof(T) == 1 ? 0x80 : 0x8000;

template <typename T>
inline u8 topByte(T value) {
    return static_cast<u8>(value >> (8 * (sizeof(T) - 1)));
}

template <typename T>
inline void setNZ(T value) {
    if constexpr (std::is_same_v<T, u8>) {
        cpuExec.zeroTest = value;
        cpuExec.negativeTest = value;
    } else {
        cpuExec.zeroTest = value != 0;
        cpuExec.negativeTest = highByte(value);
    }
}

template <typename T>
inline T readData(u32 address, WrapMode wrap) {
    if constexpr (std::is_same_v<T, u8>)
        return mem_read8(address);
    else
        return mem_read16(address, wrap);
}

// The register that an instruction names.
inline u16& registerOf(isa::Reg reg) {
    switch (reg) {
    case isa::Reg::X: return snesRegs.X;
    case isa::Reg::Y: return snesRegs.Y;
    case isa::Reg::S: return snesRegs.S;
    case isa::Reg::D: return snesRegs.D;
    default: return snesRegs.A;
    }
}

// With X set, the high bytes of the index registers are 0.
inline void cpu_clipIndexRegisters() {
    if (snesRegs.P & flag::X) {
        snesRegs.X &= 0xFF;
        snesRegs.Y &= 0xFF;
    }
}

// Emulation mode keeps the stack in page 1, and M and X set.
inline void cpu_keepStackInPage1() {
    if (snesRegs.P & flag::E)
        setHighByte(snesRegs.S, 1);
}

// The stack. The E forms move only the low byte of S, so that they stay in page 1; all are in bank 0.
inline void stack_push8(u8 value) {
    mem_write8(value, snesRegs.S);
    --snesRegs.S;
}

inline void stack_push8E(u8 value) {
    mem_write8(value, snesRegs.S);
    setLowByte(snesRegs.S, lowByte(snesRegs.S) - 1);
}

inline void stack_push16(u16 value) {
    mem_write16(value, static_cast<u16>(snesRegs.S - 1), bankWrap, WRITE_HIGH_FIRST);
    snesRegs.S -= 2;
}

inline void stack_push16E(u16 value) {
    setLowByte(snesRegs.S, lowByte(snesRegs.S) - 1);
    mem_write16(value, snesRegs.S, pageWrap, WRITE_HIGH_FIRST);
    setLowByte(snesRegs.S, lowByte(snesRegs.S) - 1);
}

inline u8 stack_pull8() {
    ++snesRegs.S;
    return mem_read8(snesRegs.S);
}

inline u8 stack_pull8E() {
    setLowByte(snesRegs.S, lowByte(snesRegs.S) + 1);
    return mem_read8(snesRegs.S);
}

inline u16 stack_pull16() {
    const u16 value = mem_read16(static_cast<u16>(snesRegs.S + 1), bankWrap);
    snesRegs.S += 2;
    return value;
}

inline u16 stack_pull16E() {
    setLowByte(snesRegs.S, lowByte(snesRegs.S) + 1);
    const u16 value = mem_read16(snesRegs.S, pageWrap);
    setLowByte(snesRegs.S, lowByte(snesRegs.S) + 1);
    return value;
}

// A byte, by the stack rule of the table: page 1 in emulation mode.
template <Table t>
inline void stack_pushByte(u8 value) {
    if (emulation<t>())
        stack_push8E(value);
    else
        stack_push8(value);
}

template <Table t>
inline u8 stack_pullByte() {
    return emulation<t>() ? stack_pull8E() : stack_pull8();
}

// Pushes the return state and enters a handler through its vector in bank 0: interrupts, BRK and COP.
void cpu_enterException(u16 returnPc, u16 nativeVector, u16 emulationVector);

} // namespace kazo::snes
