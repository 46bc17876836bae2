// The ARM instruction set of ARMv5TE, as both processors decode it. Twelve bits of an opcode decide its form, and the
// tables of the interpreter and of the recompiler are made from that at compile time; the other bits are its fields.
#pragma once

#include "common/bits.h"
#include "in_tobrel/core/isa/operations.h"
#include "in_tobrel/core/isa/psr.h"

#include <array>
#include <bit>
#include <utility>

namespace kazo::nds::arm {

// Beside each family, the members of Form that it sets.
enum class Family : u8 {
    Undefined,
    DataProcessing,     // op, shifter, setFlags
    Multiply,           // accumulate, setFlags
    MultiplyLong,       // accumulate, setFlags, isSigned
    MultiplyHalves,     // SMULxy, SMLAxy: accumulate, topOfRm, topOfRs
    MultiplyWordByHalf, // SMULWy, SMLAWy: accumulate, topOfRs
    MultiplyHalvesLong, // SMLALxy: topOfRm, topOfRs
    Saturating,         // op (Add or Sub), doubled
    Clz,
    Mrs, // spsr
    Msr, // spsr, shifter (Immediate or Register)
    Bx,
    BlxRegister,
    Bkpt,
    SingleTransfer, // words, halfwords and bytes: transfer, shifter, before, up, writeBack
    DoubleTransfer, // load, shifter (Immediate or Register), before, up, writeBack
    Swap,           // transfer (Ldr or Ldrb)
    Ldrex,
    Strex,
    BlockTransfer, // load, before, up, writeBack, userBank
    B,             // Under condition NV, this and Bl are BLX.
    Bl,
    Coprocessor, // LDC, STC, CDP
    Mcr,
    Mrc,
    Swi,
};

// Usable as a template argument.
struct Form {
    Family family = Family::Undefined;
    AluOp op = {};
    Shifter shifter = {};
    Transfer transfer = {};
    bool setFlags = false;
    bool accumulate = false;
    bool isSigned = false;
    bool topOfRm = false;
    bool topOfRs = false;
    bool doubled = false;
    bool spsr = false;
    bool load = false;
    bool before = false; // The base moves before the access.
    bool up = false;
    bool writeBack = false; // Set in every post-indexed form.
    bool userBank = false;  // With R15 loaded: a return from an exception.
};

// Fields

constexpr Condition condition(u32 opcode) {
    return static_cast<Condition>(bits<31, 28>(opcode));
}
constexpr u32 rn(u32 opcode) {
    return bits<19, 16>(opcode);
}
constexpr u32 rd(u32 opcode) {
    return bits<15, 12>(opcode);
}
constexpr u32 rs(u32 opcode) {
    return bits<11, 8>(opcode);
}
constexpr u32 rm(u32 opcode) {
    return bits<3, 0>(opcode);
}

// The multiplies have their result (or its high word) where the others have Rn, and their accumulator (or the low
// word) where the others have Rd.
constexpr u32 rdHi(u32 opcode) {
    return rn(opcode);
}
constexpr u32 rdLo(u32 opcode) {
    return rd(opcode);
}

constexpr u32 shiftAmount(u32 opcode) {
    return bits<11, 7>(opcode);
}
constexpr u32 immediateRotation(u32 opcode) {
    return 2 * bits<11, 8>(opcode);
}
constexpr u32 rotatedImmediate(u32 opcode) {
    return std::rotr(bits<7, 0>(opcode), immediateRotation(opcode));
}

// LDR, STR, LDRB and STRB have twelve bits of offset; the later additions have eight, in two pieces.
[[gnu::always_inline]] constexpr u32 immediateOffset(Form form, u32 opcode) {
    const bool wide = form.family == Family::SingleTransfer && sizeOf(form.transfer) != 2 && !isSigned(form.transfer);
    return wide ? bits<11, 0>(opcode) : bits<11, 8>(opcode) << 4 | bits<3, 0>(opcode);
}

constexpr u32 registerList(u32 opcode) {
    return bits<15, 0>(opcode);
}
constexpr u32 branchOffset(u32 opcode) {
    return signExtend<24>(opcode) * 4;
}
constexpr u32 swiNumber(u32 opcode) {
    return bits<23, 16>(opcode);
}
constexpr u32 coprocessor(u32 opcode) {
    return bits<11, 8>(opcode);
}
constexpr u32 coprocessorOpcode1(u32 opcode) {
    return bits<23, 21>(opcode);
}
constexpr u32 coprocessorOpcode2(u32 opcode) {
    return bits<7, 5>(opcode);
}

// The bytes of the status register that an MSR names.
constexpr u32 statusFieldMask(u32 opcode) {
    u32 mask = 0;
    for (u32 field = 0; field < 4; ++field)
        mask |= bit(opcode, 16 + field) ? 0xFFu << 8 * field : 0;
    return mask;
}

constexpr bool conditionPasses(u32 opcode, u32 status) {
    return condition(opcode) == Condition::AL || bit(armcpu_condEntry(condition(opcode), status), bits<27, 25>(opcode));
}

// Decoding

namespace detail {

constexpr Form transferForm(Family family, Shifter offset, u32 opcode) {
    return {.family = family,
            .shifter = offset,
            .before = bit<24>(opcode),
            .up = bit<23>(opcode),
            .writeBack = bit<21>(opcode) || !bit<24>(opcode)};
}

constexpr Form decodeDataProcessing(Shifter shifter, u32 opcode) {
    return {.family = Family::DataProcessing,
            .op = static_cast<AluOp>(bits<24, 21>(opcode)),
            .shifter = shifter,
            .setFlags = bit<20>(opcode)};
}

constexpr Form decodeMultiplyOrSwap(u32 opcode) {
    const bool accumulate = bit<21>(opcode), setFlags = bit<20>(opcode);
    if (bits<24, 22>(opcode) == 0b000)
        return {.family = Family::Multiply, .setFlags = setFlags, .accumulate = accumulate};
    if (bits<24, 23>(opcode) == 0b01)
        return {.family = Family::MultiplyLong,
                .setFlags = setFlags,
                .accumulate = accumulate,
                .isSigned = bit<22>(opcode)};
    switch (bits<24, 20>(opcode)) {
    case 0b10000: return {.family = Family::Swap, .transfer = Transfer::Ldr};
    case 0b10100: return {.family = Family::Swap, .transfer = Transfer::Ldrb};
    case 0b11000: return {.family = Family::Strex};
    case 0b11001: return {.family = Family::Ldrex};
    default: return {};
    }
}

constexpr Form decodeHalfwordOrDoubleTransfer(u32 opcode) {
    if (!bit<24>(opcode) && bit<21>(opcode))
        return {};
    Form form = transferForm(Family::SingleTransfer, bit<22>(opcode) ? Shifter::Immediate : Shifter::Register, opcode);
    if (!bit<6>(opcode)) {
        form.transfer = bit<20>(opcode) ? Transfer::Ldrh : Transfer::Strh;
    } else if (bit<20>(opcode)) {
        form.transfer = bit<5>(opcode) ? Transfer::Ldrsh : Transfer::Ldrsb;
    } else {
        form.family = Family::DoubleTransfer;
        form.load = !bit<5>(opcode);
    }
    return form;
}

constexpr Form decodeHalfwordMultiply(u32 opcode) {
    const bool x = bit<5>(opcode), y = bit<6>(opcode);
    switch (bits<22, 21>(opcode)) {
    case 0b00: return {.family = Family::MultiplyHalves, .accumulate = true, .topOfRm = x, .topOfRs = y};
    case 0b01: return {.family = Family::MultiplyWordByHalf, .accumulate = !x, .topOfRs = y};
    case 0b10: return {.family = Family::MultiplyHalvesLong, .topOfRm = x, .topOfRs = y};
    default: return {.family = Family::MultiplyHalves, .topOfRm = x, .topOfRs = y};
    }
}

// A comparison that set no flags would do nothing, so its encodings hold other instructions.
constexpr bool isMiscellaneous(u32 opcode) {
    return bits<24, 23>(opcode) == 0b10 && !bit<20>(opcode);
}

constexpr Form decodeMiscellaneous(u32 opcode) {
    if (bit<7>(opcode))
        return decodeHalfwordMultiply(opcode);
    const u32 variant = bits<22, 21>(opcode);
    switch (bits<6, 4>(opcode)) {
    case 0b000:
        if (bit<21>(opcode))
            return {.family = Family::Msr, .shifter = Shifter::Register, .spsr = bit<22>(opcode)};
        return {.family = Family::Mrs, .spsr = bit<22>(opcode)};
    case 0b001: return {variant == 0b01 ? Family::Bx : variant == 0b11 ? Family::Clz : Family::Undefined};
    case 0b011: return {variant == 0b01 ? Family::BlxRegister : Family::Undefined};
    case 0b101:
        return {
            .family = Family::Saturating, .op = bit<21>(opcode) ? AluOp::Sub : AluOp::Add, .doubled = bit<22>(opcode)};
    case 0b111: return {variant == 0b01 ? Family::Bkpt : Family::Undefined};
    default: return {};
    }
}

constexpr Form decodeRegisterGroup(u32 opcode) {
    if (bit<7>(opcode) && bit<4>(opcode))
        return bits<6, 5>(opcode) == 0 ? decodeMultiplyOrSwap(opcode) : decodeHalfwordOrDoubleTransfer(opcode);
    if (isMiscellaneous(opcode))
        return decodeMiscellaneous(opcode);
    const auto shift = static_cast<Shift>(bits<6, 5>(opcode));
    return decodeDataProcessing(bit<4>(opcode) ? byRegister(shift) : byImmediate(shift), opcode);
}

constexpr Form decodeImmediateGroup(u32 opcode) {
    if (!isMiscellaneous(opcode))
        return decodeDataProcessing(Shifter::Immediate, opcode);
    if (bit<21>(opcode))
        return {.family = Family::Msr, .shifter = Shifter::Immediate, .spsr = bit<22>(opcode)};
    return {};
}

// There is no memory protection, so LDRT and its kin are the plain post-indexed forms.
constexpr Form decodeWordOrByteTransfer(Shifter offset, u32 opcode) {
    Form form = transferForm(Family::SingleTransfer, offset, opcode);
    if (bit<20>(opcode))
        form.transfer = bit<22>(opcode) ? Transfer::Ldrb : Transfer::Ldr;
    else
        form.transfer = bit<22>(opcode) ? Transfer::Strb : Transfer::Str;
    return form;
}

constexpr Form decodeBlockTransfer(u32 opcode) {
    return {.family = Family::BlockTransfer,
            .load = bit<20>(opcode),
            .before = bit<24>(opcode),
            .up = bit<23>(opcode),
            .writeBack = bit<21>(opcode),
            .userBank = bit<22>(opcode)};
}

constexpr Form decodeCoprocessorOrSwi(u32 opcode) {
    if (bit<24>(opcode))
        return {Family::Swi};
    if (!bit<4>(opcode))
        return {Family::Coprocessor};
    return {bit<20>(opcode) ? Family::Mrc : Family::Mcr};
}

} // namespace detail

constexpr Form decode(u32 opcode) {
    using namespace detail;
    switch (bits<27, 25>(opcode)) {
    case 0b000: return decodeRegisterGroup(opcode);
    case 0b001: return decodeImmediateGroup(opcode);
    case 0b010: return decodeWordOrByteTransfer(Shifter::Immediate, opcode);
    case 0b011:
        if (bit<4>(opcode))
            return {};
        return decodeWordOrByteTransfer(byImmediate(static_cast<Shift>(bits<6, 5>(opcode))), opcode);
    case 0b100: return decodeBlockTransfer(opcode);
    case 0b101: return {bit<24>(opcode) ? Family::Bl : Family::B};
    case 0b110: return {Family::Coprocessor};
    default: return decodeCoprocessorOrSwi(opcode);
    }
}

// Tables

inline constexpr u32 tableSize = 4096;

constexpr u32 tableIndex(u32 opcode) {
    return bits<27, 20>(opcode) << 4 | bits<7, 4>(opcode);
}

// The opcode with the bits of a table index and no others.
constexpr u32 opcodeAt(u32 index) {
    return bits<11, 4>(index) << 20 | bits<3, 0>(index) << 4;
}

// A table of `entryFor.operator()<form>()`, for the form at each index.
template <typename Entry, typename EntryFor>
constexpr std::array<Entry, tableSize> makeTable(EntryFor entryFor) {
    return [&]<u32... index>(std::integer_sequence<u32, index...>) {
        return std::array<Entry, tableSize>{entryFor.template operator()<decode(opcodeAt(index))>()...};
    }
    (std::make_integer_sequence<u32, tableSize>());
}

} // namespace kazo::nds::arm
