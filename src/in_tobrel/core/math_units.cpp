/*
 * Works out each answer on the host as soon as a unit starts, and holds it in div_unit or
 * sqrt_unit until the unit finishes. A start reads the operands from the ARM9's I/O storage,
 * zeroes the result registers and sets the due time; the finish copies the held answer out and
 * clears the busy bit. The mode selects the operand widths when a unit starts, so a control write
 * alone recomputes nothing.
 */
#include "in_tobrel/core/math_units.h"

#include "common/bits.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/memory.h"
#include "in_tobrel/core/sequencer.h"

namespace kazo::nds {
namespace {

// Modes 1 and 3 divide 64 bits by 32.
constexpr u32 divide32By32 = 0;
constexpr u32 divide64By64 = 2;
constexpr u32 root64 = 1;

constexpr u32 shortDivisionCycles = 36;
constexpr u32 longDivisionCycles = 68;
constexpr u32 rootCycles = 26;

constexpr u32 controlByZero = 1 << 14;
constexpr u32 controlBusy = 1 << 15;

u64 load64(u32 address) {
    return u64{mmu_arm9Io.Load<u32>(address + 4)} << 32 | mmu_arm9Io.Load<u32>(address);
}

void store64(u32 address, u64 value) {
    mmu_arm9Io.Store<u32>(address, static_cast<u32>(value));
    mmu_arm9Io.Store<u32>(address + 4, static_cast<u32>(value >> 32));
}

// A narrow operand is the low word, sign-extended: 0xFFFFFFFF is -1 when narrow, but 4294967295
// when wide with a high word of 0.
s64 loadOperand(u32 address, bool wide) {
    return wide ? static_cast<s64>(load64(address)) : static_cast<s32>(load64(address));
}

void divide(s64 numerator, s64 denominator) {
    if (denominator == 0) {
        // The quotient's sign is opposite to the numerator's: -5 / 0 gives 1, remainder -5.
        div_unit.quotient = numerator < 0 ? 1 : -1;
        div_unit.remainder = numerator;
    } else if (denominator == -1) {
        // The host would trap on the most negative number, which is its own opposite.
        div_unit.quotient = static_cast<s64>(0 - static_cast<u64>(numerator));
        div_unit.remainder = 0;
    } else {
        div_unit.quotient = numerator / denominator;
        div_unit.remainder = numerator % denominator;
    }
}

// Bit by bit, since a double cannot hold every 64-bit parameter.
u32 floorRoot(u64 value) {
    u32 root = 0;
    for (u32 digit = 1u << 31; digit != 0; digit >>= 1) {
        // The trial stays below 2^32, so its square fits in 64 bits. For 10, the digits 8 and 4
        // fail while 2 and 1 are kept, giving 3.
        if (const u64 trial = root | digit; trial * trial <= value)
            root |= digit;
    }
    return root;
}

void beginWork(MathUnit& unit, u32 cycles) {
    unit.pending = true;
    unit.due = nds_timer + cycles;
    nds_scheduleUnit();
}

u32 controlOf(const MathUnit& unit) {
    return unit.mode | (unit.pending ? controlBusy : 0);
}

} // namespace

u32 div_readControl() {
    return controlOf(div_unit) | (div_unit.byZero ? controlByZero : 0);
}

void div_writeControl(u32 value) {
    div_unit.mode = bits<1, 0>(value);
}

// In mode 0 a denominator of 0x100000000 counts as 0, since only its low word is used, yet byZero
// stays false.
void div_start() {
    divide(loadOperand(Reg::DIV_NUMER, div_unit.mode != divide32By32),
           loadOperand(Reg::DIV_DENOM, div_unit.mode == divide64By64));
    // The flag looks at the whole register, whatever the mode.
    div_unit.byZero = load64(Reg::DIV_DENOM) == 0;
    store64(Reg::DIV_RESULT, 0);
    store64(Reg::DIVREM_RESULT, 0);
    beginWork(div_unit, div_unit.mode == divide32By32 ? shortDivisionCycles : longDivisionCycles);
}

void div_finish() {
    store64(Reg::DIV_RESULT, div_unit.quotient);
    store64(Reg::DIVREM_RESULT, div_unit.remainder);
    div_unit.pending = false;
}

u32 sqrt_readControl() {
    return controlOf(sqrt_unit);
}

void sqrt_writeControl(u32 value) {
    sqrt_unit.mode = bits<0, 0>(value);
}

void sqrt_start() {
    const u64 parameter = load64(Reg::SQRT_PARAM);
    sqrt_unit.result = floorRoot(sqrt_unit.mode == root64 ? parameter : static_cast<u32>(parameter));
    mmu_arm9Io.Store<u32>(Reg::SQRT_RESULT, 0);
    beginWork(sqrt_unit, rootCycles);
}

void sqrt_finish() {
    mmu_arm9Io.Store<u32>(Reg::SQRT_RESULT, sqrt_unit.result);
    sqrt_unit.pending = false;
}

} // namespace kazo::nds
