// The instructions that address an operand and read, write or modify it: loads, stores, arithmetic, logic,
// compares and BIT, the shifts, increments and bit tests, and their register forms. A word is one bus access, which
// wraps within the bank or runs on into the next by the instruction and its mode.
#pragma once

#include "in_kestan/cpu/addressing.h"
#include "in_kestan/cpu/alu.h"

namespace kazo::snes {

// The wrap of a 16-bit data access. The direct page stays in bank 0; the index-register instructions and TSB and TRB
// keep an absolute word within its bank, where the others run on.
constexpr WrapMode dataWrap(isa::Op op, isa::Mode mode) {
    using enum isa::Mode;
    using enum isa::Op;
    switch (mode) {
    case Direct:
    case DirectX:
    case DirectY: return bankWrap;
    case Absolute:
    case AbsoluteX:
    case AbsoluteY:
        return op == Ldx || op == Ldy || op == Stx || op == Sty || op == Tsb || op == Trb ? bankWrap : noWrap;
    default: return noWrap;
    }
}

template <Table t, isa::Op op, isa::Mode mode, typename T>
inline void readAt() {
    T value;
    if constexpr (mode == isa::Mode::Immediate && std::is_same_v<T, u8>) {
        value = fetch8<t>(ACCESS_READ);
    } else if constexpr (mode == isa::Mode::Immediate) {
        value = fetch16<t>(ACCESS_READ);
    } else {
        value = readData<T>(address<t, mode>(ACCESS_READ), dataWrap(op, mode));
        busLatch = topByte(value);
    }
    alu_apply<T, op, mode == isa::Mode::Immediate>(value);
}

template <Table t, isa::Op op, isa::Mode mode>
void OP_READ() {
    if (narrow<t, op>())
        readAt<t, op, mode, u8>();
    else
        readAt<t, op, mode, u16>();
}

template <Table t, isa::Op op, isa::Mode mode>
void OP_STORE() {
    const u32 target = address<t, mode>(ACCESS_WRITE);
    if (narrow<t, op>()) {
        const u8 value = storedValue<u8, op>();
        mem_write8(value, target);
        busLatch = value;
    } else {
        const u16 value = storedValue<u16, op>();
        mem_write16(value, target, dataWrap(op, mode), WRITE_LOW_FIRST);
        busLatch = highByte(value);
    }
}

template <Table t, isa::Op op, isa::Mode mode, typename T>
inline void modifyAt() {
    if constexpr (mode == isa::Mode::Accumulator) {
        cpu_idle();
        assign<T>(snesRegs.A, alu_modify<T, op>(part<T>(snesRegs.A)));
    } else {
        constexpr WrapMode wrap = dataWrap(op, mode);
        const u32 target = address<t, mode>(ACCESS_MODIFY);
        const T result = alu_modify<T, op>(readData<T>(target, wrap));
        cpu_idle();
        // The high byte goes first, so the low one stays on the bus.
        if constexpr (std::is_same_v<T, u8>)
            mem_write8(result, target);
        else
            mem_write16(result, target, wrap, WRITE_HIGH_FIRST);
        busLatch = static_cast<u8>(result);
    }
}

template <Table t, isa::Op op, isa::Mode mode>
void OP_MODIFY() {
    if (narrow<t, op>())
        modifyAt<t, op, mode, u8>();
    else
        modifyAt<t, op, mode, u16>();
}

// INX, INY, DEX and DEY.
template <Table t, isa::Op op, isa::Reg reg>
void OP_STEP() {
    cpu_idle();
    u16& target = registerOf(reg);
    if (index8<t>())
        assign<u8>(target, alu_modify<u8, op>(part<u8>(target)));
    else
        assign<u16>(target, alu_modify<u16, op>(target));
}

} // namespace kazo::snes
