// The instructions that move the program counter, the stack or the mode: branches, jumps, calls and returns,
// pushes and pulls, the transfers, the flag and mode changes, the block moves, and BRK, COP, WAI, STP, NOP and WDM.
// Emulation mode keeps the 6502's pushes and pulls in page 1; the 65c816's own (PHD, PEA, JSL and the like) may step
// outside it and put S back afterwards.
#pragma once

#include "in_kestan/cpu/addressing.h"
#include "in_kestan/cpu/alu.h"

namespace kazo::snes {

// A jump within the bank. Only a change of block needs the code pointer anew.
inline void cpu_jumpInBank(u16 target) {
    if ((snesRegs.PC() ^ target) & 0xF000)
        mem_setCodeBase(cpuExec.pbBase | target);
    else
        snesRegs.setPC(target);
}

template <isa::Condition condition>
inline bool conditionHolds() {
    using enum isa::Condition;
    switch (condition) {
    case Plus: return !(cpuExec.negativeTest & 0x80);
    case Minus: return cpuExec.negativeTest & 0x80;
    case OverflowClear: return !cpuExec.overflow;
    case OverflowSet: return cpuExec.overflow;
    case CarryClear: return !cpuExec.carry;
    case CarrySet: return cpuExec.carry;
    case NotEqual: return cpuExec.zeroTest != 0;
    case Equal: return cpuExec.zeroTest == 0;
    default: return true;
    }
}

// The conditional branches and BRA. Emulation mode pays a cycle more for a change of page.
template <Table t, isa::Condition condition>
void OP_BRANCH() {
    const bool taken = conditionHolds<condition>();
    const s8 offset = static_cast<s8>(fetch8<t>(ACCESS_JUMP));
    if (!taken)
        return;
    const u16 pc = snesRegs.PC();
    const u16 target = static_cast<u16>(pc + offset);
    cpu_idle();
    if (emulation<t>() && highByte(pc) != highByte(target))
        cpu_idle();
    cpu_jumpInBank(target);
}

template <Table t>
void OP_BRL() {
    const u16 offset = fetch16<t>(ACCESS_JUMP);
    mem_setCodeBase(cpuExec.pbBase | static_cast<u16>(snesRegs.PC() + offset));
}

// The pointer of (a,x), read in the program bank.
inline u16 cpu_jumpTableEntry(u16 operand) {
    cpu_idle();
    const u16 target = mem_read16(cpuExec.pbBase | static_cast<u16>(operand + snesRegs.X), bankWrap);
    busLatch = highByte(target);
    return target;
}

// Reads a pointer in bank 0.
inline u16 cpu_readVector(u16 address) {
    const u16 target = mem_read16(address, noWrap);
    busLatch = highByte(target);
    return target;
}

template <Table t, isa::Mode mode>
void OP_JUMP() {
    using enum isa::Mode;
    if constexpr (mode == Absolute) {
        mem_setCodeBase(cpuExec.pbBase | fetch16<t>(ACCESS_JUMP));
    } else if constexpr (mode == AbsoluteLong) {
        mem_setCodeBase(addr_absoluteLong<t>(ACCESS_JUMP));
    } else if constexpr (mode == AbsoluteIndirect) {
        mem_setCodeBase(cpuExec.pbBase | cpu_readVector(fetch16<t>(ACCESS_READ)));
    } else if constexpr (mode == AbsoluteIndexedIndirect) {
        // The operand comes through the bus in every table.
        mem_setCodeBase(cpuExec.pbBase | cpu_jumpTableEntry(cpu_fetch16Bus(ACCESS_READ)));
    } else {
        static_assert(mode == AbsoluteIndirectLong, "not a jump");
        const u16 pointer = fetch16<t>(ACCESS_READ);
        const u16 low = cpu_readVector(pointer);
        const u8 bank = mem_read8(pointer + 2u);
        busLatch = bank;
        mem_setCodeBase(static_cast<u32>(bank) << 16 | low);
    }
}

// The return address, the call's last byte, goes on the stack without reaching the bus latch.
template <Table t, isa::Mode mode>
void OP_JSR() {
    if constexpr (mode == isa::Mode::Absolute) {
        const u16 target = fetch16<t>(ACCESS_CALL);
        cpu_idle();
        const u16 returnAddress = static_cast<u16>(snesRegs.PC() - 1);
        if (emulation<t>())
            stack_push16E(returnAddress);
        else
            stack_push16(returnAddress);
        mem_setCodeBase(cpuExec.pbBase | target);
    } else {
        u16 operand;
        if constexpr (t == Table::Slow) {
            // A byte at a time: between the two, the low byte of PC is on the bus.
            const u8 low = mem_read8(snesRegs.pc24);
            snesRegs.setPC(snesRegs.pc24 + 1);
            busLatch = lowByte(snesRegs.PC());
            const u8 high = mem_read8(snesRegs.pc24);
            snesRegs.setPC(snesRegs.pc24 + 1);
            busLatch = high;
            operand = static_cast<u16>(high << 8 | low);
        } else {
            operand = cpu_fetch16Bus(ACCESS_READ);
        }
        const u16 target = cpu_jumpTableEntry(operand);
        stack_push16(static_cast<u16>(snesRegs.PC() - 1));
        cpu_keepStackInPage1();
        mem_setCodeBase(cpuExec.pbBase | target);
    }
}

template <Table t>
void OP_JSL() {
    const u32 target = addr_absoluteLong<t>(ACCESS_CALL);
    mem_write8(snesRegs.PB(), snesRegs.S);
    --snesRegs.S;
    stack_push16(static_cast<u16>(snesRegs.PC() - 1));
    cpu_keepStackInPage1();
    mem_setCodeBase(target);
}

template <Table t>
void OP_RTS() {
    cpu_idle();
    cpu_idle();
    snesRegs.setPC(emulation<t>() ? stack_pull16E() : stack_pull16());
    cpu_idle();
    snesRegs.setPC(snesRegs.pc24 + 1);
    mem_setCodeBase(snesRegs.pc24);
}

template <Table t>
void OP_RTL() {
    cpu_idle();
    cpu_idle();
    const u16 pc = mem_read16(static_cast<u16>(snesRegs.S + 1), bankWrap);
    snesRegs.S += 3;
    const u8 bank = mem_read8(snesRegs.S);
    cpu_keepStackInPage1();
    snesRegs.pc24 = static_cast<u32>(bank) << 16 | static_cast<u16>(pc + 1);
    mem_setCodeBase(snesRegs.pc24);
}

// E stays; P, and so the widths and I, change at once.
template <Table t>
void OP_RTI() {
    cpu_idle();
    cpu_idle();
    if (!(snesRegs.P & flag::E)) {
        setLowByte(snesRegs.P, stack_pull8());
        cpu_pToFlags();
        const u16 pc = mem_read16(static_cast<u16>(snesRegs.S + 1), bankWrap);
        snesRegs.S += 3;
        const u8 bank = mem_read8(snesRegs.S);
        busLatch = bank;
        snesRegs.pc24 = static_cast<u32>(bank) << 16 | pc;
    } else {
        setLowByte(snesRegs.P, stack_pull8E());
        setLowByte(snesRegs.S, lowByte(snesRegs.S) + 1);
        cpu_pToFlags();
        const u16 pc = mem_read16(snesRegs.S, pageWrap);
        setLowByte(snesRegs.S, lowByte(snesRegs.S) + 1);
        busLatch = highByte(pc);
        snesRegs.P |= flag::M | flag::X;
        snesRegs.setPC(pc);
    }
    mem_setCodeBase(snesRegs.pc24);
    cpu_clipIndexRegisters();
    cpu_selectOpTables();
}

template <Table t, isa::Reg reg>
void OP_PUSH() {
    using enum isa::Reg;
    if constexpr (reg == P)
        cpu_flagsToP();
    cpu_idle();
    if constexpr (reg == A || reg == X || reg == Y) {
        const u16 value = registerOf(reg);
        if (emulation<t>())
            stack_push8E(lowByte(value));
        else if (reg == A ? memory8<t>() : index8<t>())
            stack_push8(lowByte(value));
        else
            stack_push16(value);
        busLatch = lowByte(value);
    } else if constexpr (reg == D) {
        stack_push16(snesRegs.D);
        busLatch = lowByte(snesRegs.D);
        cpu_keepStackInPage1();
    } else {
        const u8 value = reg == DB ? snesRegs.DB : reg == PB ? snesRegs.PB() : lowByte(snesRegs.P);
        stack_pushByte<t>(value);
        busLatch = value;
    }
}

template <Table t, isa::Reg reg>
void OP_PULL() {
    using enum isa::Reg;
    cpu_idle();
    cpu_idle();
    if constexpr (reg == A || reg == X || reg == Y) {
        u16& target = registerOf(reg);
        if (reg == A ? memory8<t>() : index8<t>()) {
            const u8 value = stack_pullByte<t>();
            setLowByte(target, value);
            setNZ(value);
            busLatch = value;
        } else {
            target = stack_pull16();
            setNZ(target);
            busLatch = highByte(target);
        }
    } else if constexpr (reg == DB) {
        snesRegs.DB = stack_pullByte<t>();
        cpuExec.dbBase = static_cast<u32>(snesRegs.DB) << 16;
        cpuExec.zeroTest = cpuExec.negativeTest = busLatch = snesRegs.DB;
    } else if constexpr (reg == D) {
        snesRegs.D = mem_read16(static_cast<u16>(snesRegs.S + 1), bankWrap);
        snesRegs.S += 2;
        setNZ(snesRegs.D);
        busLatch = highByte(snesRegs.D);
        cpu_keepStackInPage1();
    } else {
        static_assert(reg == P, "not a pull");
        const u8 value = stack_pullByte<t>();
        busLatch = value;
        setLowByte(snesRegs.P, value);
        if (emulation<t>())
            snesRegs.P |= flag::M | flag::X;
        cpu_pToFlags();
        cpu_clipIndexRegisters();
        cpu_selectOpTables();
    }
}

// PEA, PEI and PER push a word the 65c816's way in every mode.
inline void cpu_pushEffectiveAddress(u16 value) {
    stack_push16(value);
    busLatch = lowByte(value);
    cpu_keepStackInPage1();
}

template <Table t>
void OP_PEA() {
    cpu_pushEffectiveAddress(fetch16<t>(ACCESS_NONE));
}

template <Table t>
void OP_PEI() {
    cpu_pushEffectiveAddress(static_cast<u16>(addr_directIndirect<t>(ACCESS_NONE)));
}

template <Table t>
void OP_PER() {
    const u16 offset = fetch16<t>(ACCESS_NONE);
    cpu_pushEffectiveAddress(static_cast<u16>(snesRegs.PC() + offset));
}

// TCS and TXS move all of S and set no flag; TCD, TDC and TSC move 16 bits; the others are as wide as their target.
template <Table t, isa::Reg from, isa::Reg to>
void OP_TRANSFER() {
    using enum isa::Reg;
    cpu_idle();
    const u16 value = registerOf(from);
    u16& target = registerOf(to);
    if constexpr (to == S) {
        target = value;
        cpu_keepStackInPage1();
    } else if constexpr (to == D || from == D || (from == S && to == A)) {
        target = value;
        setNZ(value);
    } else if (to == A ? memory8<t>() : index8<t>()) {
        setLowByte(target, lowByte(value));
        setNZ(lowByte(value));
    } else {
        target = value;
        setNZ(value);
    }
}

template <Table t>
void OP_XBA() {
    cpu_idle();
    cpu_idle();
    snesRegs.A = static_cast<u16>(snesRegs.A << 8 | snesRegs.A >> 8);
    setNZ(lowByte(snesRegs.A));
}

// CLC, SEC, CLD, SED and CLV.
template <Table t, u8 bit, bool set>
void OP_FLAG() {
    cpu_idle();
    if constexpr (bit == flag::C)
        cpuExec.carry = set;
    else if constexpr (bit == flag::V)
        cpuExec.overflow = set;
    else if constexpr (set)
        snesRegs.P |= bit;
    else
        snesRegs.P &= ~bit;
}

// CLI and SEI change I only before the next instruction, through the main loop.
template <Table t, u32 change>
void OP_PEND_I() {
    cpu_idle();
    snesTimings.iFlagPending |= change;
}

// REP and SEP change both forms of the flags, and the widths and I at once.
template <Table t, bool set>
void OP_REP_SEP() {
    const u8 bits = fetch8<t>(ACCESS_READ);
    if constexpr (set) {
        snesRegs.P |= bits;
        cpuExec.negativeTest |= bits;
        cpuExec.carry |= bits & 1;
        cpuExec.overflow |= (bits >> 6) & 1;
        if (bits & flag::Z)
            cpuExec.zeroTest = 0;
    } else {
        snesRegs.P &= static_cast<u16>(~bits);
        cpuExec.carry &= ~bits;
        cpuExec.negativeTest &= ~bits;
        cpuExec.overflow &= (~bits & 0xFF) >> 6;
        cpuExec.zeroTest |= bits & flag::Z;
    }
    cpu_idle();
    if (snesRegs.P & flag::E)
        snesRegs.P |= flag::M | flag::X;
    cpu_clipIndexRegisters();
    cpu_selectOpTables();
}

template <Table t>
void OP_XCE() {
    cpu_idle();
    const u8 wasEmulation = (snesRegs.P & flag::E) != 0;
    snesRegs.P = static_cast<u16>((snesRegs.P & 0xFF) | cpuExec.carry << 8);
    cpuExec.carry = wasEmulation;
    if (snesRegs.P & flag::E) {
        snesRegs.P |= flag::M | flag::X;
        setHighByte(snesRegs.S, 1);
    }
    cpu_clipIndexRegisters();
    cpu_selectOpTables();
}

// MVN and MVP move one byte per execution and run again until A has counted past 0, so events and interrupts come
// between the bytes.
template <Table t, bool up>
void OP_MOVE() {
    // Through the bus, the destination bank reaches the bus latch as well.
    snesRegs.DB = fetch8<t>(t == Table::Slow ? ACCESS_READ : ACCESS_NONE);
    cpuExec.dbBase = static_cast<u32>(snesRegs.DB) << 16;
    const u8 sourceBank = fetch8<t>(ACCESS_READ);
    const u8 value = mem_read8(static_cast<u32>(sourceBank) << 16 | snesRegs.X);
    busLatch = value;
    mem_write8(value, cpuExec.dbBase | snesRegs.Y);
    const u16 step = up ? 1 : 0xFFFF;
    if (index8<t>()) {
        setLowByte(snesRegs.X, static_cast<u8>(snesRegs.X + step));
        setLowByte(snesRegs.Y, static_cast<u8>(snesRegs.Y + step));
    } else {
        snesRegs.X += step;
        snesRegs.Y += step;
    }
    if (--snesRegs.A != 0xFFFF)
        cpu_repeatInstruction(3);
    cpu_idle();
    cpu_idle();
}

template <Table t>
void OP_NOP() {
    cpu_idle();
}

// Reads its signature byte and the next, leaving the bus latch as it was.
template <Table t>
void OP_WDM() {
    const u8 latch = busLatch;
    mem_read16(snesRegs.pc24, noWrap);
    busLatch = latch;
    snesRegs.setPC(snesRegs.pc24 + 1);
}

// BRK and COP skip their signature byte unread and return after it. Native mode has vectors of its own.
template <Table t, u16 nativeVector, u16 emulationVector>
void OP_SOFTWARE_INTERRUPT() {
    cpu_addCycles(snesCpu.accessCycles);
    cpu_enterException(static_cast<u16>(snesRegs.PC() + 1), nativeVector, emulationVector);
}

// WAI and STP run again on every pass of the main loop; the loop ends a wait when an interrupt comes.
template <Table t>
void OP_WAI() {
    snesCpu.inWai = 1;
    cpu_repeatInstruction(1);
    cpu_idle();
}

// STP costs only its opcode fetch, which the main loop or the handler that hands on charges without running the events
// due. They run here, or time would pass without a line ever ending; every other instruction spends a cycle after its
// fetch, and runs them there.
template <Table t>
void OP_STP() {
    cpu_repeatInstruction(1);
    snes_runDueEvents();
}

} // namespace kazo::snes
