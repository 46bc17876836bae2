// Multiplies: of words, with a result of one word or two, and of the signed halves of words.

#include "in_tobrel/core/isa/arm.h"
#include "in_tobrel/core/isa/thumb.h"
#include "in_tobrel/recompiler/emitters.h"
#include "in_tobrel/recompiler/flags.h"

namespace kazo::nds::emitters {
namespace {

// Each emitter here loads guest registers into host variables, multiplies there and writes the
// result back. A product of two words travels as a LongValue, because the accumulate, the flags
// and the store need both halves. Flags are taken from the host variables, so it does not matter
// that the guest registers have been written by then. Where a cycle count is worked out from a
// value, that comes last, because it overwrites the variable it is given.
struct LongValue {
    x86::Gp high;
    x86::Gp low;
};

// The multiplier array takes a cycle for each significant byte of `multiplier`, which is overwritten. Under the
// signed rule, leading ones are as insignificant as leading zeros.
void jit_emitMulCycles(const x86::Gp& multiplier, bool signedRule, u32 baseCycles) {
    // Folding the sign out turns 0xFFFFFF80 into 0x7F, which counts as one byte; the unsigned rule
    // would count four.
    if (signedRule) {
        const x86::Gp sign = newVar(multiplier);
        jit_compiler.sar(sign, 31);
        jit_compiler.xor_(multiplier, sign);
    }
    // BSR has no defined result for zero, and setting bit 0 moves no other value's highest bit.
    // For 0x1234 that bit is 12, and 12 >> 3 is 1, so the total is baseCycles + 2.
    jit_compiler.or_(multiplier, 1);
    jit_compiler.bsr(jit_instrCyclesVar, multiplier);
    jit_compiler.shr(jit_instrCyclesVar, 3);
    jit_compiler.add(jit_instrCyclesVar, baseCycles + 1);
}

// The host's sign and zero flags must reach jit_emitLogicalFlags undisturbed. No shifter carry is
// passed, so the guest's C and V stay as they were.
void emitFlagsOf(const x86::Gp& result) {
    jit_compiler.cmp(result, 0);
    jit_emitLogicalFlags();
}

void emitFlagsOf(const LongValue& result) {
    // The high word, with bit 0 set unless the low word is zero, has the sign and the zero-ness of the whole.
    const x86::Gp summary = newVar(0);
    // With high 0 and low 0x80000000 the summary is 1, so neither N nor Z is set: the low word's
    // top bit is no sign. The OR below sets the host flags that are captured.
    jit_compiler.cmp(result.low, 0);
    jit_compiler.setnz(summary.r8());
    jit_compiler.or_(summary, result.high);
    jit_emitLogicalFlags();
}

// The extension reads the guest register's memory directly; on a little-endian host the top half
// lies two bytes up.
x86::Gp emitSignedHalf(u32 number, bool top) {
    const x86::Gp half = jit_compiler.newUInt32();
    jit_compiler.movsx(half, guestRegister(number, sizeof(u16), top ? sizeof(u16) : 0));
    return half;
}

// `factor` becomes the low word.
LongValue emitLongProduct(const x86::Gp& factor, const x86::Gp& multiplier, bool isSigned) {
    // This form of the multiply reads `low` as a factor and writes both halves. `multiplier`
    // survives for the cycle count.
    const LongValue product{jit_compiler.newUInt32(), factor};
    jit_compiler.emit(isSigned ? x86::Inst::kIdImul : x86::Inst::kIdMul, product.high, product.low, multiplier);
    return product;
}

// ADC needs the carry out of the low words, so nothing that changes the host's carry may come
// between the two.
void emitLongAccumulate(const LongValue& sum, u32 opcode) {
    jit_compiler.add(sum.low, guestRegister(arm::rdLo(opcode)));
    jit_compiler.adc(sum.high, guestRegister(arm::rdHi(opcode)));
}

void emitLongStore(const LongValue& result, u32 opcode) {
    jit_compiler.mov(guestRegister(arm::rdLo(opcode)), result.low);
    jit_compiler.mov(guestRegister(arm::rdHi(opcode)), result.high);
}

void emitHalfwordResult(const x86::Gp& product, arm::Form form, u32 opcode) {
    // The overflow must be taken straight after the ADD. The sum wraps: 0x7FFFFFFF + 1 stores
    // 0x80000000 and sets Q, which is never cleared here.
    if (form.accumulate) {
        jit_compiler.add(product, guestRegister(arm::rdLo(opcode)));
        jit_emitStickyOverflow();
    }
    jit_compiler.mov(guestRegister(arm::rdHi(opcode)), product);
}

} // namespace

bool OP_MUL_MLA(u32 opcode) {
    const arm::Form form = arm::decode(opcode);
    const x86::Gp result = newVar(guestRegister(arm::rm(opcode)));
    // A copy, because Rd may be the same register as Rs and is written before the cycles are
    // counted.
    const x86::Gp multiplier = newVar(guestRegister(arm::rs(opcode)));
    jit_compiler.imul(result, multiplier);
    if (form.accumulate)
        jit_compiler.add(result, guestRegister(arm::rdLo(opcode)));
    jit_compiler.mov(guestRegister(arm::rdHi(opcode)), result);
    if (form.setFlags)
        emitFlagsOf(result);
    jit_emitMulCycles(multiplier, true, form.accumulate ? 2 : 1);
    return true;
}

bool OP_MULL_MLAL(u32 opcode) {
    const arm::Form form = arm::decode(opcode);
    const x86::Gp multiplier = newVar(guestRegister(arm::rs(opcode)));
    const LongValue result = emitLongProduct(newVar(guestRegister(arm::rm(opcode))), multiplier, form.isSigned);
    // Without flags to set, the sum is not needed in host variables, so the product is added to
    // the guest registers in place.
    if (form.accumulate && !form.setFlags) {
        jit_compiler.add(guestRegister(arm::rdLo(opcode)), result.low);
        jit_compiler.adc(guestRegister(arm::rdHi(opcode)), result.high);
    } else {
        if (form.accumulate)
            emitLongAccumulate(result, opcode);
        emitLongStore(result, opcode);
    }
    if (form.setFlags)
        emitFlagsOf(result);
    jit_emitMulCycles(multiplier, form.isSigned, form.accumulate ? 3 : 2);
    return true;
}

bool OP_SMUL_SMLA_XY(u32 opcode) {
    const arm::Form form = arm::decode(opcode);
    const x86::Gp product = emitSignedHalf(arm::rm(opcode), form.topOfRm);
    // The low word holds the whole product: the largest, 0x8000 by 0x8000, is 0x40000000. Only the
    // accumulate can overflow.
    jit_compiler.imul(product, emitSignedHalf(arm::rs(opcode), form.topOfRs));
    emitHalfwordResult(product, form, opcode);
    return true;
}

bool OP_SMULW_SMLAW_Y(u32 opcode) {
    const arm::Form form = arm::decode(opcode);
    const x86::Gp word = newVar(guestRegister(arm::rm(opcode)));
    const LongValue product = emitLongProduct(word, emitSignedHalf(arm::rs(opcode), form.topOfRs), true);
    // Bits 16 to 47 of the product are kept, the upper half of them shifted in from `high`.
    // 0x00020000 by 3 gives 0x60000, and so 6.
    jit_compiler.shrd(product.low, product.high, 16);
    emitHalfwordResult(product.low, form, opcode);
    return true;
}

bool OP_SMLAL_XY(u32 opcode) {
    const arm::Form form = arm::decode(opcode);
    const x86::Gp half = emitSignedHalf(arm::rm(opcode), form.topOfRm);
    const LongValue sum = emitLongProduct(half, emitSignedHalf(arm::rs(opcode), form.topOfRs), true);
    // The signed multiply has filled `high` with the product's sign, so a negative product
    // subtracts correctly from the 64-bit total.
    emitLongAccumulate(sum, opcode);
    emitLongStore(sum, opcode);
    return true;
}

bool OP_THUMB_MUL_REG(u32 opcode) {
    const x86::Gp product = newVar(guestRegister(thumb::rd(opcode)));
    jit_compiler.imul(product, guestRegister(thumb::rs(opcode)));
    jit_compiler.mov(guestRegister(thumb::rd(opcode)), product);
    emitFlagsOf(product);
    // The interpreter goes by the multiplier on the ARM9; compiled code goes by the product.
    if (jit_compileCpu == ARM9)
        jit_emitMulCycles(product, false, 1);
    else
        jit_compiler.mov(jit_instrCyclesVar, 4);
    return true;
}

} // namespace kazo::nds::emitters
