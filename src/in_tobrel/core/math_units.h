// The ARM9's divider and square-root units. A result appears a fixed number of cycles after its operands are written;
// until then the result registers read 0. Operands and results lie in the I/O storage.
#pragma once

#include "common/types.h"

namespace kazo::nds {

// What the two have in common.
struct MathUnit {
    u32 mode = 0;
    bool pending = false; // The busy bit.
    u64 due = 0;
};

struct Divider : MathUnit {
    bool byZero = false;
    s64 quotient = 0;
    s64 remainder = 0;
};

struct SqrtUnit : MathUnit {
    u32 result = 0;
};

inline Divider div_unit;
inline SqrtUnit sqrt_unit;

u32 div_readControl();
void div_writeControl(u32 value);
void div_start();
void div_finish();

u32 sqrt_readControl();
void sqrt_writeControl(u32 value);
void sqrt_start();
void sqrt_finish();

} // namespace kazo::nds
