// The THUMB instruction set of ARMv5T, as both processors decode it. The top ten bits of an opcode decide its form,
// and the tables of the interpreter and of the recompiler are made from that at compile time.
#pragma once

#include "common/bits.h"
#include "in_tobrel/core/isa/operations.h"
#include "in_tobrel/core/isa/psr.h"

#include <array>
#include <utility>

namespace kazo::nds::thumb {

// Beside each family, its operands and the members of Form that it sets.
enum class Family : u8 {
    Undefined,
    ShiftImmediate,  // Rd, Rs, #imm5: shift
    AddSubRegister,  // Rd, Rs, Rn: op
    AddSubImmediate, // Rd, Rs, #imm3: op
    AluImmediate,    // Rd8, #imm8: op (Mov, Cmp, Add or Sub)
    AluRegister,     // Rd, Rs: op
    ShiftRegister,   // Rd, Rs: shift
    Neg,
    Mul,
    HighRegister, // high Rd, high Rm: op (Add, Cmp or Mov)
    Bx,
    BlxRegister,
    LoadLiteral,       // Rd8, [PC, #imm8 * 4]
    TransferRegister,  // Rd, [Rs, Rn]: transfer
    TransferImmediate, // Rd, [Rs, #imm5 * size]: transfer
    TransferStack,     // Rd8, [SP, #imm8 * 4]: transfer (Str or Ldr)
    AddPc,             // Rd8, PC, #imm8 * 4
    AddSp,             // Rd8, SP, #imm8 * 4
    AdjustSp,          // SP, #imm7 * 4: op (Add or Sub)
    Push,              // link: LR is in the list
    Pop,               // link: PC is in the list
    Bkpt,
    Stmia,
    Ldmia,
    BConditional,
    Swi,
    B,
    BlxSuffix,
    BlPrefix,
    BlSuffix,
};

// Usable as a template argument.
struct Form {
    Family family = Family::Undefined;
    AluOp op = {};
    Shift shift = {};
    Transfer transfer = {};
    bool link = false;
};

// Fields

constexpr u32 rd(u32 opcode) {
    return bits<2, 0>(opcode);
}
constexpr u32 rs(u32 opcode) {
    return bits<5, 3>(opcode);
}
constexpr u32 rn(u32 opcode) {
    return bits<8, 6>(opcode);
}
constexpr u32 rd8(u32 opcode) {
    return bits<10, 8>(opcode);
}
constexpr u32 highRd(u32 opcode) {
    return bits<7, 7>(opcode) << 3 | rd(opcode);
}
constexpr u32 highRm(u32 opcode) {
    return bits<6, 3>(opcode);
}
constexpr u32 imm3(u32 opcode) {
    return bits<8, 6>(opcode);
}
constexpr u32 imm5(u32 opcode) {
    return bits<10, 6>(opcode);
}
constexpr u32 imm7(u32 opcode) {
    return bits<6, 0>(opcode);
}
constexpr u32 imm8(u32 opcode) {
    return bits<7, 0>(opcode);
}
constexpr u32 imm11(u32 opcode) {
    return bits<10, 0>(opcode);
}
constexpr u32 registerList(u32 opcode) {
    return bits<7, 0>(opcode);
}
constexpr Condition condition(u32 opcode) {
    return static_cast<Condition>(bits<11, 8>(opcode));
}
constexpr u32 conditionalOffset(u32 opcode) {
    return signExtend<8>(opcode) * 2;
}
constexpr u32 branchOffset(u32 opcode) {
    return signExtend<11>(opcode) * 2;
}
constexpr u32 prefixOffset(u32 opcode) {
    return signExtend<11>(opcode) * 4096;
}

// Decoding

namespace detail {

constexpr Form decodeShiftOrAddSub(u32 opcode) {
    if (bits<12, 11>(opcode) != 0b11)
        return {.family = Family::ShiftImmediate, .shift = static_cast<Shift>(bits<12, 11>(opcode))};
    return {bit<10>(opcode) ? Family::AddSubImmediate : Family::AddSubRegister,
            bit<9>(opcode) ? AluOp::Sub : AluOp::Add};
}

// Ten of the sixteen have the number that they have in ARM code.
constexpr Form decodeAlu(u32 opcode) {
    switch (bits<9, 6>(opcode)) {
    case 0x2: return {.family = Family::ShiftRegister, .shift = Shift::Lsl};
    case 0x3: return {.family = Family::ShiftRegister, .shift = Shift::Lsr};
    case 0x4: return {.family = Family::ShiftRegister, .shift = Shift::Asr};
    case 0x7: return {.family = Family::ShiftRegister, .shift = Shift::Ror};
    case 0x9: return {Family::Neg};
    case 0xD: return {Family::Mul};
    default: return {Family::AluRegister, static_cast<AluOp>(bits<9, 6>(opcode))};
    }
}

constexpr Form decodeRegisterGroup(u32 opcode) {
    if (bit<11>(opcode))
        return {Family::LoadLiteral};
    if (!bit<10>(opcode))
        return decodeAlu(opcode);
    if (bits<9, 8>(opcode) == 0b11)
        return {bit<7>(opcode) ? Family::BlxRegister : Family::Bx};
    constexpr AluOp ops[] = {AluOp::Add, AluOp::Cmp, AluOp::Mov};
    return {Family::HighRegister, ops[bits<9, 8>(opcode)]};
}

constexpr Form decodeTransfer(Family family, Transfer store, Transfer load, u32 opcode) {
    return {.family = family, .transfer = bit<11>(opcode) ? load : store};
}

constexpr Form decodeMiscellaneous(u32 opcode) {
    switch (bits<11, 8>(opcode)) {
    case 0x0: return {Family::AdjustSp, bit<7>(opcode) ? AluOp::Sub : AluOp::Add};
    case 0x4:
    case 0x5: return {.family = Family::Push, .link = bit<8>(opcode)};
    case 0xC:
    case 0xD: return {.family = Family::Pop, .link = bit<8>(opcode)};
    case 0xE: return {Family::Bkpt};
    default: return {};
    }
}

} // namespace detail

constexpr Form decode(u32 opcode) {
    using namespace detail;
    constexpr AluOp immediateOps[] = {AluOp::Mov, AluOp::Cmp, AluOp::Add, AluOp::Sub};
    switch (bits<15, 12>(opcode)) {
    case 0x0:
    case 0x1: return decodeShiftOrAddSub(opcode);
    case 0x2:
    case 0x3: return {Family::AluImmediate, immediateOps[bits<12, 11>(opcode)]};
    case 0x4: return decodeRegisterGroup(opcode);
    case 0x5: return {.family = Family::TransferRegister, .transfer = static_cast<Transfer>(bits<11, 9>(opcode))};
    case 0x6: return decodeTransfer(Family::TransferImmediate, Transfer::Str, Transfer::Ldr, opcode);
    case 0x7: return decodeTransfer(Family::TransferImmediate, Transfer::Strb, Transfer::Ldrb, opcode);
    case 0x8: return decodeTransfer(Family::TransferImmediate, Transfer::Strh, Transfer::Ldrh, opcode);
    case 0x9: return decodeTransfer(Family::TransferStack, Transfer::Str, Transfer::Ldr, opcode);
    case 0xA: return {bit<11>(opcode) ? Family::AddSp : Family::AddPc};
    case 0xB: return decodeMiscellaneous(opcode);
    case 0xC: return {bit<11>(opcode) ? Family::Ldmia : Family::Stmia};
    case 0xD: return {condition(opcode) == Condition::NV ? Family::Swi : Family::BConditional};
    case 0xE: return {bit<11>(opcode) ? Family::BlxSuffix : Family::B};
    default: return {bit<11>(opcode) ? Family::BlSuffix : Family::BlPrefix};
    }
}

// Tables

inline constexpr u32 tableSize = 1024;

constexpr u32 tableIndex(u32 opcode) {
    return bits<15, 6>(opcode);
}

// The opcode with the bits of a table index and no others.
constexpr u32 opcodeAt(u32 index) {
    return index << 6;
}

// A table of `entryFor.operator()<form>()`, for the form at each index.
template <typename Entry, typename EntryFor>
constexpr std::array<Entry, tableSize> makeTable(EntryFor entryFor) {
    return [&]<u32... index>(std::integer_sequence<u32, index...>) {
        return std::array<Entry, tableSize>{entryFor.template operator()<decode(opcodeAt(index))>()...};
    }
    (std::make_integer_sequence<u32, tableSize>());
}

} // namespace kazo::nds::thumb
