// The ARM instructions that compute: data processing, the multiplies, saturating arithmetic and CLZ. Where R15 is
// written and nothing is said of a branch, there is none: the next fetch overwrites it.
#pragma once

#include "in_tobrel/core/interpreter/alu.h"
#include "in_tobrel/core/isa/arm.h"

#include <limits>

namespace kazo::nds::arm {

// Decodes the second operand of data processing together with the carry that logical operations
// put into C. Forms that shift nothing out hand on the present C.
template <Shifter shifter>
[[gnu::always_inline]] inline Operand shifterOperand(const armcpu_state& state, u32 opcode) {
    const Operand unshifted{state.R[rm(opcode)], carryFlag(state)};
    if constexpr (shifter == Shifter::Immediate) {
        const u32 value = rotatedImmediate(opcode);
        // An unrotated immediate keeps C, while a rotated one gives its top bit: 0x02 rotated
        // right by 2 is 0x80000000, and C becomes 1.
        return {value, immediateRotation(opcode) == 0 ? carryFlag(state) : bit<31>(value)};
    } else if constexpr (shiftsByImmediate(shifter)) {
        return shiftByImmediate<shiftOf(shifter)>(unshifted, shiftAmount(opcode));
    } else if constexpr (shiftsByRegister(shifter)) {
        // Only the low byte of Rs counts, so 0x100 shifts by 0 and leaves both value and carry
        // alone.
        return shiftByRegister<shiftOf(shifter)>(unshifted, bits<7, 0>(state.R[rs(opcode)]));
    } else {
        return unshifted;
    }
}

template <Cpu cpu, AluOp op, Shifter shifter, bool withFlags>
u32 OP_DATA_PROCESSING(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    constexpr u32 cycles = shiftsByRegister(shifter) ? 2 : 1;
    Operand operand = shifterOperand<shifter>(state, opcode);
    // The extra cycle of a shift by register lets R15 move on. Only these forms show it.
    if (op == AluOp::Mov && (shifter == Shifter::LslReg || shifter == Shifter::LsrReg) && rm(opcode) == PC)
        operand.value += 4;

    // Comparisons take this way even if their Rd field says R15, since they write no register and
    // so never branch.
    if (!writesResult(op) || rd(opcode) != PC) [[likely]] {
        operate<op, withFlags>(state, rd(opcode), state.R[rn(opcode)], operand);
        return cycles;
    }
    // With R15 as the destination, the flag bit asks for a return from an exception. That replaces
    // the status register, so the result sets no flags of its own.
    operate<op, false>(state, PC, state.R[rn(opcode)], operand);
    if (withFlags)
        armcpu_returnFromException(state);
    else
        state.Branch(state.R[PC]);
    return cycles + 2;
}

// MUL and MLA.
template <Cpu cpu, bool accumulate, bool withFlags>
u32 OP_MULTIPLY(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    // Read before the result is written, because Rd may be the same register and the timing below
    // needs the old value.
    const u32 multiplier = state.R[rs(opcode)];
    const u32 result = state.R[rm(opcode)] * multiplier + (accumulate ? state.R[rdLo(opcode)] : 0);
    state.R[rdHi(opcode)] = result;
    if (withFlags)
        setFlags(state, psr::N | psr::Z, signAndZero(result));
    // A multiplier of 0x1234 has 19 leading zeros, two whole bytes, so it takes 2 cycles: MUL
    // costs 3 and MLA 4. For -1 only sign bits are left, and it takes 1.
    return (accumulate ? 2 : 1) + multiplierCycles(multiplier, true);
}

// UMULL, UMLAL, SMULL and SMLAL. The order of the writes shows when both halves name one register.
template <Cpu cpu, bool signedFactors, bool accumulate, bool withFlags>
u32 OP_MULTIPLY_LONG(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    // Signed factors are extended to 64 bits before they become unsigned, so the product is right
    // modulo 2^64 for either kind.
    const auto widen = [](u32 value) -> u64 { return signedFactors ? s64{static_cast<s32>(value)} : s64{value}; };
    const u32 multiplier = state.R[rs(opcode)];
    const u64 product = widen(state.R[rm(opcode)]) * widen(multiplier);
    u32& low = state.R[rdLo(opcode)];
    u32& high = state.R[rdHi(opcode)];
    if (accumulate) {
        // The sum with the old low half supplies the carry, so this must come before low changes.
        // With low 0xFFFFFFFF and a product of 1, high gains 1 and low becomes 0.
        high += static_cast<u32>((product + low) >> 32);
        low += static_cast<u32>(product);
    } else {
        low = static_cast<u32>(product);
        high = static_cast<u32>(product >> 32);
    }
    if (withFlags)
        setFlags(state, psr::N | psr::Z, (high & psr::N) | ((high | low) == 0) * psr::Z);
    return (accumulate ? 3 : 2) + multiplierCycles(multiplier, signedFactors);
}

constexpr s32 halfOf(u32 value, bool top) {
    return signExtend<16>(top ? value >> 16 : value);
}

// SMULxy, SMLAxy, SMULWy and SMLAWy. The accumulation sets Q when it overflows, but wraps.
template <Cpu cpu, Form form>
u32 OP_MULTIPLY_BY_HALF(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    const u32 factor = state.R[rm(opcode)];
    const s64 half = halfOf(state.R[rs(opcode)], form.topOfRs);
    // A word times a half has up to 48 bits, of which the lowest 16 are dropped: 0x10000 times 3
    // gives 3. Two halves give at most 0x40000000, so no product overflows.
    const u32 product =
        static_cast<u32>(form.family == Family::MultiplyWordByHalf ? static_cast<s32>(factor) * half >> 16
                                                                   : halfOf(factor, form.topOfRm) * half);
    const u32 addend = form.accumulate ? state.R[rdLo(opcode)] : 0;
    state.R[rdHi(opcode)] = product + addend;
    // Without accumulation the addend is 0 and this cannot hold. Q is only ever set here, not
    // cleared.
    if (additionOverflowed(product, addend, product + addend))
        state.CPSR |= psr::Q;
    return 2;
}

template <Cpu cpu, bool topOfRm, bool topOfRs>
u32 OP_SMLALXY(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    const s64 product = halfOf(state.R[rm(opcode)], topOfRm) * halfOf(state.R[rs(opcode)], topOfRs);
    // The product is sign-extended to 64 bits, so a negative one borrows from the high half. The
    // sum wraps, and no flag changes.
    const u64 sum = (u64{state.R[rdHi(opcode)]} << 32 | state.R[rdLo(opcode)]) + static_cast<u64>(product);
    state.R[rdLo(opcode)] = static_cast<u32>(sum);
    state.R[rdHi(opcode)] = static_cast<u32>(sum >> 32);
    return 2;
}

// Clamps to the signed 32-bit range and sets Q if that changed the value: 0x80000000 as a positive
// number becomes 0x7FFFFFFF. Q stays as it was when the value fits.
inline s32 saturate(armcpu_state& state, s64 value) {
    const s64 clamped = std::clamp<s64>(value, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max());
    if (clamped != value)
        state.CPSR |= psr::Q;
    return static_cast<s32>(clamped);
}

// QADD, QSUB, QDADD and QDSUB.
template <Cpu cpu, AluOp op, bool doubled>
u32 OP_SATURATING(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    const s64 first = static_cast<s32>(state.R[rm(opcode)]);
    // The doubling saturates by itself, so it can set Q even when the final result fits.
    // 0x40000000 doubled is clamped to 0x7FFFFFFF, and adding -1 then gives 0x7FFFFFFE with Q set.
    const s64 second = saturate(state, s64{static_cast<s32>(state.R[rn(opcode)])} * (doubled ? 2 : 1));
    const s64 exact = op == AluOp::Add ? first + second : first - second;
    const s32 result = saturate(state, exact);
    state.R[rd(opcode)] = result;
    // A result in R15 branches only if it was exact; a clamped one does not.
    if (rd(opcode) != PC || result != exact)
        return 2;
    state.BranchAligned(result);
    return 3;
}

template <Cpu cpu>
u32 OP_CLZ(u32 opcode) {
    armcpu_state& state = armcpu(cpu);
    // A zero register gives 32.
    state.R[rd(opcode)] = std::countl_zero(state.R[rm(opcode)]);
    return 2;
}

} // namespace kazo::nds::arm
