// Bit fields of registers and opcodes.
#pragma once

#include "common/types.h"

#include <algorithm>

namespace kazo {

// Bits `high` to `low` of `value`, both included, moved down to bit 0.
template <unsigned high, unsigned low>
constexpr u32 bits(u32 value) {
    static_assert(low <= high && high < 32);
    return (value >> low) & (0xFFFFFFFFu >> (31 - (high - low)));
}

template <unsigned index>
constexpr bool bit(u32 value) {
    return bits<index, index>(value) != 0;
}

constexpr bool bit(u32 value, unsigned index) {
    return ((value >> index) & 1) != 0;
}

// The low `width` bits of `value` as a two's-complement number.
template <unsigned width>
constexpr s32 signExtend(u32 value) {
    static_assert(0 < width && width <= 32);
    return static_cast<s32>(value << (32 - width)) >> (32 - width);
}

constexpr s16 clamp16(s32 value) {
    return static_cast<s16>(std::clamp<s32>(value, -32768, 32767));
}

} // namespace kazo
