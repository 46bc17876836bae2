// What the ARM and THUMB instruction sets are both made of: operations, operand forms and kinds of transfer.
#pragma once

#include "common/types.h"

#include <type_traits>

namespace kazo::nds {

inline constexpr u32 SP = 13;
inline constexpr u32 LR = 14;
inline constexpr u32 PC = 15;

// In the order of their ARM encoding.
enum class AluOp : u8 { And, Eor, Sub, Rsb, Add, Adc, Sbc, Rsc, Tst, Teq, Cmp, Cmn, Orr, Mov, Bic, Mvn };

constexpr bool writesResult(AluOp op) {
    return op < AluOp::Tst || op > AluOp::Cmn;
}

constexpr bool readsFirstOperand(AluOp op) {
    return op != AluOp::Mov && op != AluOp::Mvn;
}

// The others are logical: they take C from the shifter and leave V alone.
constexpr bool isArithmetic(AluOp op) {
    return (AluOp::Sub <= op && op <= AluOp::Rsc) || op == AluOp::Cmp || op == AluOp::Cmn;
}

// The form of a second operand or of an offset.
enum class Shifter : u8 {
    // Rm shifted by a constant. 0 stands for 32 with LSR and ASR, and makes ROR a rotation by one through C.
    LslImm,
    LsrImm,
    AsrImm,
    RorImm,
    // Rm shifted by the low byte of Rs.
    LslReg,
    LsrReg,
    AsrReg,
    RorReg,
    Immediate,
    // Rm as it is: the offset of the halfword and doubleword transfers.
    Register,
};

enum class Shift : u8 { Lsl, Lsr, Asr, Ror };

constexpr bool shiftsByImmediate(Shifter shifter) {
    return shifter <= Shifter::RorImm;
}

constexpr bool shiftsByRegister(Shifter shifter) {
    return Shifter::LslReg <= shifter && shifter <= Shifter::RorReg;
}

constexpr Shift shiftOf(Shifter shifter) {
    return static_cast<Shift>(static_cast<u8>(shifter) % 4);
}

constexpr Shifter byImmediate(Shift shift) {
    return static_cast<Shifter>(shift);
}

constexpr Shifter byRegister(Shift shift) {
    return static_cast<Shifter>(static_cast<u8>(Shifter::LslReg) + static_cast<u8>(shift));
}

// In the order of their THUMB encoding with a register offset.
enum class Transfer : u8 { Str, Strh, Strb, Ldrsb, Ldr, Ldrh, Ldrb, Ldrsh };

constexpr bool isLoad(Transfer transfer) {
    return transfer >= Transfer::Ldrsb;
}

constexpr bool isSigned(Transfer transfer) {
    return transfer == Transfer::Ldrsb || transfer == Transfer::Ldrsh;
}

constexpr u32 sizeOf(Transfer transfer) {
    switch (transfer) {
    case Transfer::Str:
    case Transfer::Ldr: return 4;
    case Transfer::Strh:
    case Transfer::Ldrh:
    case Transfer::Ldrsh: return 2;
    default: return 1;
    }
}

// What goes over the bus.
template <Transfer transfer>
using UnitOf = std::conditional_t<sizeOf(transfer) == 4, u32, std::conditional_t<sizeOf(transfer) == 2, u16, u8>>;

} // namespace kazo::nds
