// The operations on data, at either width: ADC and SBC in binary and decimal mode, the logic operations, compares
// and BIT, and the shifts, increments and bit tests of the read-modify-write instructions.
#pragma once

#include "in_kestan/cpu/core.h"

namespace kazo::snes {

// Decimal addition of `w` to `a`, a digit at a time, each digit's carry passed on. SBC comes here with the one's
// complement of its operand, and adjusts down where ADC adjusts up. V is taken before the top digit's adjustment.
template <typename T, bool subtract>
inline void alu_addDecimal(T a, T w, u8 carry) {
    constexpr int digits = 2 * sizeof(T);
    constexpr int top = static_cast<int>(topBit<T>);
    int sum = carry;
    for (int digit = 0; digit < digits; ++digit) {
        const int shift = 4 * digit;
        const int below = (1 << shift) - 1;
        const int digitMask = 0xF << shift;
        if (digit > 0)
            sum = (sum > below ? 1 << shift : 0) + (sum & below);
        sum += (a & digitMask) + (w & digitMask);
        if (digit == digits - 1)
            cpuExec.overflow = (a & top) == (w & top) && (sum & top) != (a & top);
        if (subtract) {
            if (sum < 1 << (shift + 4))
                sum -= 6 << shift;
        } else if (sum >= 0xA << shift) {
            sum += 6 << shift;
        }
    }
    const T result = static_cast<T>(sum);
    cpuExec.carry = sum > static_cast<int>(T(~T{0}));
    assign<T>(snesRegs.A, result);
    setNZ(result);
}

template <typename T>
inline void alu_addBinary(T a, T w, u8 carry) {
    const u32 sum = u32{a} + w + carry;
    const T result = static_cast<T>(sum);
    cpuExec.carry = sum > T(~T{0});
    cpuExec.overflow = (~(a ^ w) & (w ^ sum) & topBit<T>) != 0;
    assign<T>(snesRegs.A, result);
    setNZ(result);
}

// Binary SBC is ADC of the one's complement: the carry is the inverted borrow, and V comes out the same.
template <typename T>
inline void alu_adc(T value) {
    const T a = part<T>(snesRegs.A);
    if (snesRegs.P & flag::D)
        alu_addDecimal<T, false>(a, value, cpuExec.carry);
    else
        alu_addBinary<T>(a, value, cpuExec.carry);
}

template <typename T>
inline void alu_sbc(T value) {
    const T a = part<T>(snesRegs.A);
    const T w = static_cast<T>(~value);
    if (snesRegs.P & flag::D)
        alu_addDecimal<T, true>(a, w, cpuExec.carry);
    else
        alu_addBinary<T>(a, w, cpuExec.carry);
}

template <typename T>
inline void alu_compare(T reg, T value) {
    cpuExec.carry = reg >= value;
    setNZ(static_cast<T>(reg - value));
}

// The value a read instruction works on, from memory or the operand. BIT # sets only Z.
template <typename T, isa::Op op, bool immediate>
inline void alu_apply(T value) {
    using enum isa::Op;
    if constexpr (op == Ora || op == And || op == Eor || op == Lda) {
        T a = part<T>(snesRegs.A);
        a = op == Ora ? a | value : op == And ? a & value : op == Eor ? a ^ value : value;
        assign<T>(snesRegs.A, a);
        setNZ(a);
    } else if constexpr (op == Adc) {
        alu_adc<T>(value);
    } else if constexpr (op == Sbc) {
        alu_sbc<T>(value);
    } else if constexpr (op == Cmp) {
        alu_compare<T>(part<T>(snesRegs.A), value);
    } else if constexpr (op == Cpx) {
        alu_compare<T>(part<T>(snesRegs.X), value);
    } else if constexpr (op == Cpy) {
        alu_compare<T>(part<T>(snesRegs.Y), value);
    } else if constexpr (op == Ldx || op == Ldy) {
        assign<T>(op == Ldx ? snesRegs.X : snesRegs.Y, value);
        setNZ(value);
    } else if constexpr (op == Bit) {
        const T masked = value & part<T>(snesRegs.A);
        cpuExec.zeroTest = masked != 0;
        if constexpr (!immediate) {
            cpuExec.negativeTest = topByte(value);
            cpuExec.overflow = (value & (topBit<T> >> 1)) != 0;
        }
    } else {
        static_assert(op == Ora, "not a read operation");
    }
}

// The value a store instruction writes.
template <typename T, isa::Op op>
inline T storedValue() {
    using enum isa::Op;
    if constexpr (op == Sta)
        return part<T>(snesRegs.A);
    else if constexpr (op == Stx)
        return part<T>(snesRegs.X);
    else if constexpr (op == Sty)
        return part<T>(snesRegs.Y);
    else
        return 0;
}

// The result of a read-modify-write on `value`, with C for the shifts and the flags it sets. TSB and TRB set only Z,
// from the bits that A and the value share.
template <typename T, isa::Op op>
inline T alu_modify(T value) {
    using enum isa::Op;
    T result;
    if constexpr (op == Asl || op == Rol) {
        result = static_cast<T>(value << 1 | (op == Rol ? cpuExec.carry : 0));
        cpuExec.carry = (value & topBit<T>) != 0;
    } else if constexpr (op == Lsr || op == Ror) {
        result = static_cast<T>(value >> 1 | (op == Ror && cpuExec.carry ? topBit<T> : 0));
        cpuExec.carry = value & 1;
    } else if constexpr (op == Inc || op == Dec) {
        result = static_cast<T>(op == Inc ? value + 1 : value - 1);
    } else {
        static_assert(op == Tsb || op == Trb, "not a read-modify-write operation");
        const T a = part<T>(snesRegs.A);
        cpuExec.zeroTest = (value & a) != 0;
        return static_cast<T>(op == Tsb ? value | a : value & ~a);
    }
    setNZ(result);
    return result;
}

} // namespace kazo::snes
