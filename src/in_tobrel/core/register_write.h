// Accesses of any width, seen as accesses to some bytes of a 32-bit register.
#pragma once

#include "common/types.h"

#include <limits>

namespace kazo::nds {

// The part of `word` that a read at `address` returns.
template <typename T>
constexpr T registerPart(u32 word, u32 address) {
    return static_cast<T>(word >> 8 * (address & 3));
}

class RegisterWrite {
public:
    template <typename T>
    constexpr RegisterWrite(u32 address, T written)
        : value(u32{written} << 8 * (address & 3)), lanes(u32{std::numeric_limits<T>::max()} << 8 * (address & 3)) {}

    // What becomes of a register that held `old`.
    constexpr u32 over(u32 old) const { return (old & ~lanes) | value; }
    constexpr bool touchesByte(unsigned index) const { return (lanes >> 8 * index & 1) != 0; }

private:
    u32 value;
    u32 lanes;
};

} // namespace kazo::nds
