// The barrel shifter, the adder and the multiplier's timing, which ARM and THUMB instructions share.
#pragma once

#include "in_tobrel/core/armcpu.h"

#include <algorithm>
#include <bit>

namespace kazo::nds {

inline bool carryFlag(const armcpu_state& state) {
    return state.CPSR & psr::C;
}

// Replaces the flags in `mask`, which has all those of `flags`.
inline void setFlags(armcpu_state& state, u32 mask, u32 flags) {
    state.CPSR = (state.CPSR & ~mask) | flags;
}

constexpr u32 signAndZero(u32 result) {
    return (result & psr::N) | (result == 0) * psr::Z;
}

// A second operand, and the last bit that was shifted out of it.
struct Operand {
    u32 value;
    bool carry;
};

// A shift by 0 to 255. It is done in 64 bits, where the bit next to the result is the carry.
template <Shift shift>
[[gnu::always_inline]] constexpr Operand shiftByRegister(Operand in, u32 amount) {
    if (amount == 0)
        return in;
    if constexpr (shift == Shift::Ror) {
        const u32 rotated = std::rotr(in.value, static_cast<int>(amount));
        return {rotated, bit<31>(rotated)};
    } else if constexpr (shift == Shift::Lsl) {
        const u64 wide = u64{in.value} << std::min(amount, 33u);
        return {static_cast<u32>(wide), bit<0>(static_cast<u32>(wide >> 32))};
    } else {
        const s64 extended = shift == Shift::Asr ? s64{static_cast<s32>(in.value)} : s64{in.value};
        const s64 wide = extended * 2 >> std::min(amount, 33u);
        return {static_cast<u32>(wide >> 1), bit<0>(static_cast<u32>(wide))};
    }
}

// A shift by a field of five bits.
template <Shift shift>
[[gnu::always_inline]] constexpr Operand shiftByImmediate(Operand in, u32 amount) {
    const s32 signedValue = static_cast<s32>(in.value);
    if (amount == 0) {
        switch (shift) {
        case Shift::Lsl: return in;
        case Shift::Lsr: return {0, bit<31>(in.value)};
        case Shift::Asr: return {static_cast<u32>(signedValue >> 31), bit<31>(in.value)};
        case Shift::Ror: return {u32{in.carry} << 31 | in.value >> 1, bit<0>(in.value)};
        }
    }
    switch (shift) {
    case Shift::Lsl: return {in.value << amount, bit(in.value, 32 - amount)};
    case Shift::Lsr: return {in.value >> amount, bit(in.value, amount - 1)};
    case Shift::Asr: return {static_cast<u32>(signedValue >> amount), bit(in.value, amount - 1)};
    default: return {std::rotr(in.value, static_cast<int>(amount)), bit(in.value, amount - 1)};
    }
}

constexpr bool additionOverflowed(u32 a, u32 b, u32 sum) {
    return bit<31>((a ^ sum) & (b ^ sum));
}

struct AluResult {
    u32 value;
    u32 flags;
};

// Subtraction is this too, with the subtrahend inverted and C meaning no borrow.
[[gnu::always_inline]] constexpr AluResult addWithCarry(u32 a, u32 b, bool carryIn) {
    const u32 sum = a + b + carryIn;
    const bool carryOut = carryIn ? sum <= a : sum < a;
    return {sum, signAndZero(sum) | carryOut * psr::C | additionOverflowed(a, b, sum) * psr::V};
}

template <AluOp op>
[[gnu::always_inline]] constexpr AluResult compute(u32 a, Operand b, bool carry) {
    const auto logical = [b](u32 value) { return AluResult{value, signAndZero(value) | b.carry * psr::C}; };
    switch (op) {
    case AluOp::And:
    case AluOp::Tst: return logical(a & b.value);
    case AluOp::Eor:
    case AluOp::Teq: return logical(a ^ b.value);
    case AluOp::Orr: return logical(a | b.value);
    case AluOp::Bic: return logical(a & ~b.value);
    case AluOp::Mov: return logical(b.value);
    case AluOp::Mvn: return logical(~b.value);
    case AluOp::Add:
    case AluOp::Cmn: return addWithCarry(a, b.value, false);
    case AluOp::Adc: return addWithCarry(a, b.value, carry);
    case AluOp::Sub:
    case AluOp::Cmp: return addWithCarry(a, ~b.value, true);
    case AluOp::Sbc: return addWithCarry(a, ~b.value, carry);
    case AluOp::Rsb: return addWithCarry(b.value, ~a, true);
    default: return addWithCarry(b.value, ~a, carry);
    }
}

// R[rd] = a `op` b, unless `op` only compares.
template <AluOp op, bool withFlags>
[[gnu::always_inline]] inline void operate(armcpu_state& state, u32 rd, u32 a, Operand b) {
    const AluResult result = compute<op>(a, b, carryFlag(state));
    if (writesResult(op))
        state.R[rd] = result.value;
    if (withFlags)
        setFlags(state, isArithmetic(op) ? psr::conditionFlags : psr::N | psr::Z | psr::C, result.flags);
}

// The multiplier takes a byte a cycle, and stops once the rest is only zeros or sign.
constexpr u32 multiplierCycles(u32 multiplier, bool isSigned) {
    const u32 significant = isSigned && bit<31>(multiplier) ? ~multiplier : multiplier;
    return 4 - std::countl_zero(significant | 1) / 8;
}

} // namespace kazo::nds
