// Branches. Each stores `instructionAddr` itself; a target that the opcode gives is a constant of the block.

#include "in_tobrel/core/isa/arm.h"
#include "in_tobrel/core/isa/thumb.h"
#include "in_tobrel/recompiler/branches.h"
#include "in_tobrel/recompiler/emitters.h"
#include "in_tobrel/recompiler/flags.h"

namespace kazo::nds::emitters {
namespace {

constexpr u32 takenBranchPenalty = 2;

// Bit 0 of a return address tells the state to return to.
void emitLink() {
    jit_compiler.mov(guestRegister(LR), jit_nextAddress() | u32{jit_compileThumb});
}

// BLX LR goes to the old LR.
void emitBranchToRegister(u32 rm, bool link) {
    const x86::Gp target = newVar(guestRegister(rm));
    if (link)
        emitLink();
    jit_emitBranchExchange(target, true);
}

// The prefix has left the upper part of the target in LR.
void emitLongBranchSuffix(u32 opcode, u32 targetAlignment) {
    const x86::Gp target = newVar(guestRegister(LR));
    jit_compiler.add(target, thumb::imm11(opcode) * 2);
    jit_compiler.and_(target, ~(targetAlignment - 1));
    jit_compiler.mov(guestInstructionAddr(), target);
    emitLink();
}

} // namespace

bool OP_B_BL(u32 opcode) {
    const bool link = arm::decode(opcode).family == arm::Family::Bl;
    const bool exchange = arm::condition(opcode) == Condition::NV;
    // BLX always links, and uses the link bit to reach the odd halfwords.
    const u32 target = jit_pipelinePC() + arm::branchOffset(opcode) + (exchange && link ? 2 : 0);
    if (exchange)
        jit_compiler.or_(guestCpsr(), psr::T);
    if (exchange || link)
        emitLink();
    jit_compiler.mov(guestInstructionAddr(), target);
    return true;
}

bool OP_BX(u32 opcode) {
    emitBranchToRegister(arm::rm(opcode), false);
    return true;
}

bool OP_BLX_REG(u32 opcode) {
    emitBranchToRegister(arm::rm(opcode), true);
    return true;
}

bool OP_THUMB_B_COND(u32 opcode) {
    const asmjit::Label skip = jit_compiler.newLabel();
    jit_compiler.mov(guestInstructionAddr(), jit_nextAddress());
    jit_emitConditionTest(thumb::condition(opcode), skip);
    jit_compiler.mov(guestInstructionAddr(), jit_pipelinePC() + thumb::conditionalOffset(opcode));
    jit_compiler.add(jit_blockCyclesVar, takenBranchPenalty);
    jit_compiler.bind(skip);
    return true;
}

bool OP_THUMB_B_IMM11(u32 opcode) {
    jit_compiler.mov(guestInstructionAddr(), jit_pipelinePC() + thumb::branchOffset(opcode));
    return true;
}

bool OP_THUMB_BX_REG(u32 opcode) {
    emitBranchToRegister(thumb::highRm(opcode), false);
    return true;
}

bool OP_THUMB_BLX_REG(u32 opcode) {
    emitBranchToRegister(thumb::highRm(opcode), true);
    return true;
}

bool OP_THUMB_BL_PREFIX(u32 opcode) {
    jit_compiler.mov(guestRegister(LR), jit_pipelinePC() + thumb::prefixOffset(opcode));
    return true;
}

bool OP_THUMB_BL_SUFFIX(u32 opcode) {
    emitLongBranchSuffix(opcode, sizeof(u16));
    return true;
}

bool OP_THUMB_BLX_SUFFIX(u32 opcode) {
    emitLongBranchSuffix(opcode, sizeof(u32));
    jit_compiler.and_(guestCpsr(), ~psr::T);
    return true;
}

} // namespace kazo::nds::emitters
