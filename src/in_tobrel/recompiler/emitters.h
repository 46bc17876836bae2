// The emitters: one for each family of instructions that the decoders know, reached through the compile tables.
//
// When one is called, the condition test and the stores of the program counter that its attribute word asks for have
// been emitted. It adds the instruction's whole effect and returns true, or adds nothing and returns false to have
// the interpreter's handler called in its place.
#pragma once

#include "in_tobrel/recompiler/code_generator.h"

namespace kazo::nds::emitters {

// emit_data_processing.cpp
bool OP_DATA_PROCESSING(u32 opcode);
bool OP_CLZ(u32 opcode);
bool OP_SATURATING(u32 opcode);
bool OP_THUMB_SHIFT_IMM5(u32 opcode);
bool OP_THUMB_SHIFT_REG(u32 opcode);
bool OP_THUMB_ADD_SUB_REG(u32 opcode);
bool OP_THUMB_ADD_SUB_IMM3(u32 opcode);
bool OP_THUMB_ALU_IMM8(u32 opcode);
bool OP_THUMB_ALU_REG(u32 opcode);
bool OP_THUMB_NEG_REG(u32 opcode);
bool OP_THUMB_HI_REG(u32 opcode);
bool OP_THUMB_ADD_PC_REL(u32 opcode);
bool OP_THUMB_ADD_SP_REL(u32 opcode);
bool OP_THUMB_ADJUST_SP_IMM7(u32 opcode);

// emit_multiply.cpp
bool OP_MUL_MLA(u32 opcode);
bool OP_MULL_MLAL(u32 opcode);
bool OP_SMUL_SMLA_XY(u32 opcode);
bool OP_SMULW_SMLAW_Y(u32 opcode);
bool OP_SMLAL_XY(u32 opcode);
bool OP_THUMB_MUL_REG(u32 opcode);

// emit_transfer.cpp
bool OP_LDR_STR(u32 opcode);
bool OP_LDRD_STRD_POST_INDEX(u32 opcode);
bool OP_LDRD_STRD_OFFSET_PRE_INDEX(u32 opcode);
bool OP_SWP(u32 opcode);
bool OP_THUMB_LDR_PC_REL(u32 opcode);
bool OP_THUMB_LDR_STR_REG(u32 opcode);
bool OP_THUMB_LDR_STR_IMM5(u32 opcode);
bool OP_THUMB_LDR_STR_SP_REL(u32 opcode);

// emit_block_transfer.cpp
bool OP_LDM_STM(u32 opcode);
bool OP_THUMB_LDMIA_STMIA(u32 opcode);
bool OP_THUMB_PUSH(u32 opcode);
bool OP_THUMB_POP(u32 opcode);

// emit_branch.cpp
bool OP_B_BL(u32 opcode);
bool OP_BX(u32 opcode);
bool OP_BLX_REG(u32 opcode);
bool OP_THUMB_B_COND(u32 opcode);
bool OP_THUMB_B_IMM11(u32 opcode);
bool OP_THUMB_BX_REG(u32 opcode);
bool OP_THUMB_BLX_REG(u32 opcode);
bool OP_THUMB_BL_PREFIX(u32 opcode);
bool OP_THUMB_BL_SUFFIX(u32 opcode);
bool OP_THUMB_BLX_SUFFIX(u32 opcode);

// emit_system.cpp
bool OP_MRS(u32 opcode);
bool OP_MSR(u32 opcode);
bool OP_MCR(u32 opcode);
bool OP_MRC(u32 opcode);
bool OP_SWI(u32 opcode);
bool OP_BKPT(u32 opcode);
bool OP_THUMB_SWI_IMM8(u32 opcode);

} // namespace kazo::nds::emitters
