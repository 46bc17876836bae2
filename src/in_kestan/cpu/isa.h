// The 65c816's instruction set as data: what each of the 256 opcodes does and how it addresses its operand, and the
// sizes that follow from that. The handler tables are made from this at compile time.
#pragma once

#include "common/types.h"

#include <array>

namespace kazo::snes::isa {

enum class Family : u8 {
    Read,   // op, mode
    Store,  // op, mode
    Modify, // op, mode (Accumulator for the register forms of A)
    Step,   // op (Inc or Dec), reg: INX, INY, DEX, DEY
    Branch, // condition
    Brl,
    Jump, // mode
    Jsr,  // mode
    Jsl,
    Rts,
    Rtl,
    Rti,
    Push, // reg
    Pull, // reg
    Pea,
    Pei,
    Per,
    Transfer, // reg to target
    Xba,
    Flag, // flagBit, set: CLC SEC CLD SED CLV
    Cli,
    Sei,
    Rep,
    Sep,
    Xce,
    Move, // up: MVN
    Nop,
    Wdm,
    Brk,
    Cop,
    Wai,
    Stp,
};

// The first eight in the order of the top three bits of their opcodes.
enum class Op : u8 {
    Ora,
    And,
    Eor,
    Adc,
    Sta,
    Lda,
    Cmp,
    Sbc,
    Asl,
    Rol,
    Lsr,
    Ror,
    Dec,
    Inc,
    Bit,
    Ldx,
    Ldy,
    Cpx,
    Cpy,
    Stx,
    Sty,
    Stz,
    Tsb,
    Trb,
    None,
};

enum class Mode : u8 {
    Implied,
    Accumulator,
    Immediate,     // as wide as the register of its instruction
    ImmediateByte, // REP, SEP, and the signature byte of BRK, COP and WDM
    Direct,
    DirectX,
    DirectY,
    DirectIndirect,
    DirectIndexedIndirect, // (d,x)
    DirectIndirectIndexed, // (d),y
    DirectIndirectLong,    // [d]
    DirectIndirectLongY,   // [d],y
    Absolute,
    AbsoluteX,
    AbsoluteY,
    AbsoluteLong,
    AbsoluteLongX,
    StackRelative,
    StackRelativeIndirectY,  // (d,s),y
    AbsoluteIndirect,        // JMP (a)
    AbsoluteIndexedIndirect, // JMP (a,x), JSR (a,x)
    AbsoluteIndirectLong,    // JML [a]
    Relative,
    RelativeLong,
    BlockMove,
};

enum class Reg : u8 { A, X, Y, S, D, DB, PB, P };

// By the top three bits of the branch opcodes, then BRA.
enum class Condition : u8 { Plus, Minus, OverflowClear, OverflowSet, CarryClear, CarrySet, NotEqual, Equal, Always };

// Usable as a template argument.
struct Form {
    Family family = Family::Nop;
    Op op = Op::None;
    Mode mode = Mode::Implied;
    Reg reg = Reg::A;
    Reg target = Reg::A;
    Condition condition = Condition::Always;
    u8 flagBit = 0;
    bool set = false; // Flag: sets the bit. Move: MVN, counting up.
};

namespace detail {

constexpr Form read(Op op, Mode mode) {
    return {.family = Family::Read, .op = op, .mode = mode};
}
constexpr Form store(Op op, Mode mode) {
    return {.family = Family::Store, .op = op, .mode = mode};
}
constexpr Form modify(Op op, Mode mode) {
    return {.family = Family::Modify, .op = op, .mode = mode};
}
constexpr Form step(Op op, Reg reg) {
    return {.family = Family::Step, .op = op, .reg = reg};
}
constexpr Form with(Family family, Mode mode = Mode::Implied) {
    return {.family = family, .mode = mode};
}
constexpr Form onRegister(Family family, Reg reg) {
    return {.family = family, .reg = reg};
}
constexpr Form transfer(Reg from, Reg to) {
    return {.family = Family::Transfer, .reg = from, .target = to};
}
constexpr Form flagChange(u16 bit, bool set) {
    return {.family = Family::Flag, .flagBit = static_cast<u8>(bit), .set = set};
}

// ORA AND EOR ADC STA LDA CMP SBC, by the low five bits of the opcode.
constexpr Mode accumulatorGroupMode(u32 low) {
    switch (low) {
    case 0x01: return Mode::DirectIndexedIndirect;
    case 0x03: return Mode::StackRelative;
    case 0x05: return Mode::Direct;
    case 0x07: return Mode::DirectIndirectLong;
    case 0x09: return Mode::Immediate;
    case 0x0D: return Mode::Absolute;
    case 0x0F: return Mode::AbsoluteLong;
    case 0x11: return Mode::DirectIndirectIndexed;
    case 0x12: return Mode::DirectIndirect;
    case 0x13: return Mode::StackRelativeIndirectY;
    case 0x15: return Mode::DirectX;
    case 0x17: return Mode::DirectIndirectLongY;
    case 0x19: return Mode::AbsoluteY;
    case 0x1D: return Mode::AbsoluteX;
    case 0x1F: return Mode::AbsoluteLongX;
    default: return Mode::Implied;
    }
}

// ASL ROL LSR ROR and DEC INC on memory, by the low five bits.
constexpr Mode shiftGroupMode(u32 low) {
    switch (low) {
    case 0x06: return Mode::Direct;
    case 0x0E: return Mode::Absolute;
    case 0x16: return Mode::DirectX;
    case 0x1E: return Mode::AbsoluteX;
    default: return Mode::Implied;
    }
}

// The opcodes outside the two regular groups and the branches.
constexpr Form decodeOther(u32 opcode) {
    using enum Family;
    using enum Mode;
    switch (opcode) {
    case 0x00: return with(Brk, ImmediateByte);
    case 0x02: return with(Cop, ImmediateByte);
    case 0x04: return modify(Op::Tsb, Direct);
    case 0x0C: return modify(Op::Tsb, Absolute);
    case 0x14: return modify(Op::Trb, Direct);
    case 0x1C: return modify(Op::Trb, Absolute);
    case 0x0A: return modify(Op::Asl, Accumulator);
    case 0x2A: return modify(Op::Rol, Accumulator);
    case 0x4A: return modify(Op::Lsr, Accumulator);
    case 0x6A: return modify(Op::Ror, Accumulator);
    case 0x1A: return modify(Op::Inc, Accumulator);
    case 0x3A: return modify(Op::Dec, Accumulator);
    case 0x24: return read(Op::Bit, Direct);
    case 0x2C: return read(Op::Bit, Absolute);
    case 0x34: return read(Op::Bit, DirectX);
    case 0x3C: return read(Op::Bit, AbsoluteX);
    case 0x89: return read(Op::Bit, Immediate);
    case 0xA0: return read(Op::Ldy, Immediate);
    case 0xA4: return read(Op::Ldy, Direct);
    case 0xAC: return read(Op::Ldy, Absolute);
    case 0xB4: return read(Op::Ldy, DirectX);
    case 0xBC: return read(Op::Ldy, AbsoluteX);
    case 0xA2: return read(Op::Ldx, Immediate);
    case 0xA6: return read(Op::Ldx, Direct);
    case 0xAE: return read(Op::Ldx, Absolute);
    case 0xB6: return read(Op::Ldx, DirectY);
    case 0xBE: return read(Op::Ldx, AbsoluteY);
    case 0xC0: return read(Op::Cpy, Immediate);
    case 0xC4: return read(Op::Cpy, Direct);
    case 0xCC: return read(Op::Cpy, Absolute);
    case 0xE0: return read(Op::Cpx, Immediate);
    case 0xE4: return read(Op::Cpx, Direct);
    case 0xEC: return read(Op::Cpx, Absolute);
    case 0x84: return store(Op::Sty, Direct);
    case 0x8C: return store(Op::Sty, Absolute);
    case 0x94: return store(Op::Sty, DirectX);
    case 0x86: return store(Op::Stx, Direct);
    case 0x8E: return store(Op::Stx, Absolute);
    case 0x96: return store(Op::Stx, DirectY);
    case 0x64: return store(Op::Stz, Direct);
    case 0x74: return store(Op::Stz, DirectX);
    case 0x9C: return store(Op::Stz, Absolute);
    case 0x9E: return store(Op::Stz, AbsoluteX);
    case 0x88: return step(Op::Dec, Reg::Y);
    case 0xC8: return step(Op::Inc, Reg::Y);
    case 0xCA: return step(Op::Dec, Reg::X);
    case 0xE8: return step(Op::Inc, Reg::X);
    case 0x80: return with(Branch, Relative);
    case 0x82: return with(Brl, RelativeLong);
    case 0x4C: return with(Jump, Absolute);
    case 0x5C: return with(Jump, AbsoluteLong);
    case 0x6C: return with(Jump, AbsoluteIndirect);
    case 0x7C: return with(Jump, AbsoluteIndexedIndirect);
    case 0xDC: return with(Jump, AbsoluteIndirectLong);
    case 0x20: return with(Jsr, Absolute);
    case 0xFC: return with(Jsr, AbsoluteIndexedIndirect);
    case 0x22: return with(Jsl, AbsoluteLong);
    case 0x60: return with(Rts);
    case 0x6B: return with(Rtl);
    case 0x40: return with(Rti);
    case 0x48: return onRegister(Push, Reg::A);
    case 0xDA: return onRegister(Push, Reg::X);
    case 0x5A: return onRegister(Push, Reg::Y);
    case 0x8B: return onRegister(Push, Reg::DB);
    case 0x4B: return onRegister(Push, Reg::PB);
    case 0x08: return onRegister(Push, Reg::P);
    case 0x0B: return onRegister(Push, Reg::D);
    case 0x68: return onRegister(Pull, Reg::A);
    case 0xFA: return onRegister(Pull, Reg::X);
    case 0x7A: return onRegister(Pull, Reg::Y);
    case 0xAB: return onRegister(Pull, Reg::DB);
    case 0x28: return onRegister(Pull, Reg::P);
    case 0x2B: return onRegister(Pull, Reg::D);
    case 0xF4: return with(Pea, Absolute);
    case 0xD4: return with(Pei, DirectIndirect);
    case 0x62: return with(Per, RelativeLong);
    case 0xAA: return transfer(Reg::A, Reg::X);
    case 0xA8: return transfer(Reg::A, Reg::Y);
    case 0x9B: return transfer(Reg::X, Reg::Y);
    case 0xBB: return transfer(Reg::Y, Reg::X);
    case 0xBA: return transfer(Reg::S, Reg::X);
    case 0x8A: return transfer(Reg::X, Reg::A);
    case 0x98: return transfer(Reg::Y, Reg::A);
    case 0x5B: return transfer(Reg::A, Reg::D);
    case 0x7B: return transfer(Reg::D, Reg::A);
    case 0x3B: return transfer(Reg::S, Reg::A);
    case 0x1B: return transfer(Reg::A, Reg::S);
    case 0x9A: return transfer(Reg::X, Reg::S);
    case 0xEB: return with(Xba);
    case 0x18: return flagChange(0x01, false);
    case 0x38: return flagChange(0x01, true);
    case 0xD8: return flagChange(0x08, false);
    case 0xF8: return flagChange(0x08, true);
    case 0xB8: return flagChange(0x40, false);
    case 0x58: return with(Cli);
    case 0x78: return with(Sei);
    case 0xC2: return with(Rep, ImmediateByte);
    case 0xE2: return with(Sep, ImmediateByte);
    case 0xFB: return with(Xce);
    case 0x54: return {.family = Move, .mode = BlockMove, .set = true};
    case 0x44: return {.family = Move, .mode = BlockMove, .set = false};
    case 0x42: return with(Wdm, ImmediateByte);
    case 0xCB: return with(Wai);
    case 0xDB: return with(Stp);
    default: return with(Nop); // 0xEA
    }
}

} // namespace detail

constexpr Form decode(u32 opcode) {
    using namespace detail;
    const u32 low = opcode & 0x1F;
    const u32 row = opcode >> 5;
    if (opcode == 0x89) // where STA # would be
        return decodeOther(opcode);
    if (low == 0x10)
        return {.family = Family::Branch, .mode = Mode::Relative, .condition = static_cast<Condition>(row)};
    if (const Mode mode = accumulatorGroupMode(low); mode != Mode::Implied) {
        const Op op = static_cast<Op>(row);
        return op == Op::Sta ? store(op, mode) : read(op, mode);
    }
    // Rows 4 and 5 of this group are STX and LDX, told apart above.
    if (const Mode mode = shiftGroupMode(low); mode != Mode::Implied && row != 4 && row != 5) {
        constexpr Op ops[] = {Op::Asl, Op::Rol, Op::Lsr, Op::Ror, Op::None, Op::None, Op::Dec, Op::Inc};
        return modify(ops[row], mode);
    }
    return decodeOther(opcode);
}

// The index instructions take their width from X, all others from M.
constexpr bool usesIndexWidth(Op op) {
    return op == Op::Ldx || op == Op::Ldy || op == Op::Cpx || op == Op::Cpy || op == Op::Stx || op == Op::Sty;
}

constexpr u8 operandBytes(Mode mode, bool wideImmediate) {
    switch (mode) {
    case Mode::Implied:
    case Mode::Accumulator: return 0;
    case Mode::Immediate: return wideImmediate ? 2 : 1;
    case Mode::Absolute:
    case Mode::AbsoluteX:
    case Mode::AbsoluteY:
    case Mode::AbsoluteIndirect:
    case Mode::AbsoluteIndexedIndirect:
    case Mode::AbsoluteIndirectLong:
    case Mode::RelativeLong:
    case Mode::BlockMove: return 2;
    case Mode::AbsoluteLong:
    case Mode::AbsoluteLongX: return 3;
    default: return 1;
    }
}

// Opcode included, for the widths M8 and X8.
constexpr u8 instructionSize(u32 opcode, bool m8, bool x8) {
    const Form form = decode(opcode);
    const bool wide = usesIndexWidth(form.op) ? !x8 : !m8;
    return static_cast<u8>(1 + operandBytes(form.mode, wide));
}

constexpr std::array<u8, 256> sizeTable(bool m8, bool x8) {
    std::array<u8, 256> sizes{};
    for (u32 opcode = 0; opcode < 256; ++opcode)
        sizes[opcode] = instructionSize(opcode, m8, x8);
    return sizes;
}

} // namespace kazo::snes::isa
