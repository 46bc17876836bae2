/*
 * Emits jumps that settle the target or the processor's state at run time. For an exchange the
 * state comes from bit 0 of the target, and for jit_emitGoToNext from T in CPSR. Either way it is
 * reduced to 0 or 1, from which emitAlignedJump makes the mask for the address it stores.
 */
#include "in_tobrel/recompiler/branches.h"

#include "in_tobrel/recompiler/flags.h"

#include <bit>

namespace kazo::nds {
namespace {

constexpr u32 thumbBitNumber = std::countr_zero(psr::T);

// `thumb` is 0 or 1, which makes the mask -4 or -2.
void emitAlignedJump(const x86::Gp& target, const x86::Gp& thumb) {
    const x86::Gp mask = jit_compiler.newUInt32();
    jit_compiler.lea(mask, x86::dword_ptr(thumb, thumb, 0, -4));
    jit_compiler.and_(target, mask);
    jit_compiler.mov(guestInstructionAddr(), target);
}

x86::Gp emitLowestBit(const x86::Gp& value) {
    const x86::Gp lowest = newVar(value);
    jit_compiler.and_(lowest, 1);
    return lowest;
}

} // namespace

void jit_emitBranchExchange(const x86::Gp& target, bool exchange) {
    if (!exchange) {
        jit_compiler.and_(target, ~(jit_instrSize - 1));
        jit_compiler.mov(guestInstructionAddr(), target);
        return;
    }
    if (jit_compileThumb)
        jit_compiler.and_(guestCpsr(), ~psr::T);
    // The state must be taken first, because emitAlignedJump masks bit 0 out of `target`.
    jit_emitEnterThumbIfOdd(target);
    emitAlignedJump(target, emitLowestBit(target));
}

void jit_emitEnterThumbIfOdd(const x86::Gp& target) {
    const x86::Gp thumb = emitLowestBit(target);
    jit_compiler.shl(thumb, thumbBitNumber);
    jit_compiler.or_(guestCpsr(), thumb);
}

void jit_emitReturnFromException() {
    jit_commitFlags();
    jit_emitCall(armcpu_returnFromException, jit_cpuVar);
}

void jit_emitGoToNext() {
    // T is read when the code runs, since a restored CPSR may hold another state than the block
    // was compiled for.
    const x86::Gp status = newVar(guestCpsr());
    jit_compiler.shr(status, thumbBitNumber);
    emitAlignedJump(newVar(guestNextInstructionAddr()), emitLowestBit(status));
}

} // namespace kazo::nds
