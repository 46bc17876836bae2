// The program status registers, and the conditions that test their flags.
#pragma once

#include "common/bits.h"

#include <array>

namespace kazo::nds {

// A guest can put any five bits here; only these name a mode.
enum class Mode : u32 {
    User = 0x10,
    Fiq = 0x11,
    Irq = 0x12,
    Supervisor = 0x13,
    Abort = 0x17,
    Undefined = 0x1B,
    System = 0x1F,
};

constexpr bool hasSpsr(Mode mode) {
    return mode != Mode::User && mode != Mode::System;
}

namespace psr {

inline constexpr u32 N = 1u << 31;
inline constexpr u32 Z = 1u << 30;
inline constexpr u32 C = 1u << 29;
inline constexpr u32 V = 1u << 28;
inline constexpr u32 Q = 1u << 27;
inline constexpr u32 I = 1u << 7;
inline constexpr u32 F = 1u << 6;
inline constexpr u32 T = 1u << 5;
inline constexpr u32 modeBits = 0x1F;
inline constexpr u32 conditionFlags = N | Z | C | V;
// All that User mode may write.
inline constexpr u32 flagsField = 0xFF000000;
inline constexpr u32 controlField = 0x000000FF;

constexpr Mode modeOf(u32 status) {
    return static_cast<Mode>(status & modeBits);
}

} // namespace psr

enum class Condition : u32 { EQ, NE, CS, CC, MI, PL, VS, VC, HI, LS, GE, LT, GT, LE, AL, NV };

constexpr bool conditionHolds(Condition condition, u32 status) {
    const bool n = status & psr::N, z = status & psr::Z, c = status & psr::C, v = status & psr::V;
    // The conditions come in pairs, of which the second is the opposite of the first.
    const bool firstOfPair[] = {z, c, n, v, c && !z, n == v, !z && n == v, true};
    const u32 code = static_cast<u32>(condition);
    return firstOfPair[code / 2] != bit<0>(code);
}

// By (NZCV << 4) | condition: a bit for each value of opcode bits 27-25 that executes. Under NV that is only BLX with
// an immediate offset.
inline constexpr auto armcpu_condTable = [] {
    constexpr u8 everything = 0xFF, onlyBranches = 1 << 0b101;
    std::array<u8, 256> table{};
    for (u32 index = 0; index < table.size(); ++index) {
        const auto condition = static_cast<Condition>(bits<3, 0>(index));
        if (condition == Condition::NV)
            table[index] = onlyBranches;
        else if (conditionHolds(condition, bits<7, 4>(index) << 28))
            table[index] = everything;
    }
    return table;
}();

constexpr u8 armcpu_condEntry(Condition condition, u32 status) {
    return armcpu_condTable[bits<31, 28>(status) << 4 | static_cast<u32>(condition)];
}

} // namespace kazo::nds
