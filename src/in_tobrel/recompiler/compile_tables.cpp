/*
 * Answers the block compiler's questions about an opcode from two constant tables, one for each
 * instruction set. They are filled at compile time by running the interpreter's decoder over an
 * opcode for each index, and an entry pairs an emitter with an attribute word. An entry can only
 * say what a kind of instruction may do with R15, so jit_instrAttributes clears the bits that the
 * opcode at hand does not bear out, and the queries on cycles, block ends and R15 test what is
 * left. jit_compileThumb and jit_compileCpu must be set before any query.
 */
#include "in_tobrel/recompiler/compile_tables.h"

#include "in_tobrel/core/interpreter/arm_control.h"
#include "in_tobrel/core/interpreter/control.h"
#include "in_tobrel/core/isa/arm.h"
#include "in_tobrel/core/isa/thumb.h"
#include "in_tobrel/recompiler/emitters.h"

#include <array>

namespace kazo::nds {
namespace {

using namespace emitters;

// An attribute word is an instruction's constant cycles and these bits.
constexpr u32 cycleBits = 0x7;
// The fields that name a register that is read, and so may need R15 stored.
constexpr u32 readsRm = 1 << 3;
constexpr u32 readsRs = 1 << 5;
constexpr u32 readsRd = 1 << 6;
constexpr u32 readsRn = 1 << 7;
constexpr u32 readsList = 1 << 8;
// This shares its value with readsRm. The two cannot be confused, as a word comes from one table
// and jit_instrAttributes clears it by the fields of that instruction set.
constexpr u32 readsHighRd = 1 << 3;
constexpr u32 readsHighRm = 1 << 4;
// What ends a block: a branch, a write to a register that is R15, anything that may enter an exception, and a halt.
constexpr u32 branches = 1 << 11;
constexpr u32 writesHighRd = 1 << 12;
constexpr u32 writesRd = 1 << 13;
constexpr u32 writesList = 1 << 14;
constexpr u32 isSwi = 1 << 15;
// A move to the coprocessor, which halts the ARM9 when it names the wait for interrupt.
constexpr u32 mayWaitForInterrupt = 1 << 16;
// Ends the block by itself, whatever registers the opcode names, since no field check clears it.
constexpr u32 notCompiled = 1u << 31;

constexpr u32 pipelineRefillCycles = 2;

// The defaults describe an instruction that is left to the interpreter: no emitter, and a word
// that ends the block.
struct Entry {
    Emitter emitter = nullptr;
    u32 attributes = notCompiled;
};

constexpr u32 flagIf(bool condition, u32 attribute) {
    return condition ? attribute : 0;
}

// A word without constant cycles, as for the multiplications and the transfers, means that the
// emitter counts them at run time. A new family must get every bit that applies to it, or a use of
// R15 goes unnoticed.
constexpr Entry entryFor(arm::Form form) {
    using enum arm::Family;
    const u32 operand = flagIf(form.shifter != Shifter::Immediate, readsRm);
    const u32 factors = readsRm | readsRs;
    switch (form.family) {
    // A shift by register costs a second cycle and reads Rs. Operations that only set flags get no
    // writesRd, so R15 in their Rd field does not end the block.
    case DataProcessing:
        return {OP_DATA_PROCESSING, (shiftsByRegister(form.shifter) ? 2 | readsRs : 1) | operand |
                                        flagIf(readsFirstOperand(form.op), readsRn) |
                                        flagIf(writesResult(form.op), writesRd)};
    case Multiply: return {OP_MUL_MLA, factors | flagIf(form.accumulate, readsRd)};
    case MultiplyLong: return {OP_MULL_MLAL, factors | flagIf(form.accumulate, readsRd | readsRn)};
    case MultiplyHalves: return {OP_SMUL_SMLA_XY, 2 | factors | flagIf(form.accumulate, readsRd)};
    case MultiplyWordByHalf: return {OP_SMULW_SMLAW_Y, 2 | factors | flagIf(form.accumulate, readsRd)};
    case MultiplyHalvesLong: return {OP_SMLAL_XY, 2 | factors | readsRd | readsRn};
    case Saturating: return {OP_SATURATING, 2 | readsRm | readsRn | writesRd};
    case Clz: return {OP_CLZ, 2 | readsRm};
    case Mrs: return {OP_MRS, 1};
    case Msr: return {OP_MSR, 1 | operand};
    case Bx: return {OP_BX, 3 | readsRm | branches};
    case BlxRegister: return {OP_BLX_REG, 3 | readsRm | branches};
    case Bkpt: return {OP_BKPT, notCompiled};
    // Stores read Rd. Of the loads only the word-sized Ldr is marked as writing it, so only that
    // one can end the block through Rd.
    case SingleTransfer:
        return {OP_LDR_STR, readsRn | operand | flagIf(!isLoad(form.transfer), readsRd) |
                                flagIf(form.transfer == Transfer::Ldr, writesRd)};
    case DoubleTransfer:
        return {form.before ? OP_LDRD_STRD_OFFSET_PRE_INDEX : OP_LDRD_STRD_POST_INDEX, readsRn | readsRm};
    case Swap: return {OP_SWP, readsRn | readsRm};
    // Both bits depend on R15 being in the list: loading it ends the block, storing it needs its
    // value.
    case BlockTransfer: return {OP_LDM_STM, readsRn | (form.load ? writesList : readsList)};
    case B:
    case Bl: return {OP_B_BL, 3 | branches};
    case Mcr: return {OP_MCR, 2 | mayWaitForInterrupt};
    case Mrc: return {OP_MRC, 3};
    case Swi: return {OP_SWI, isSwi};
    case Undefined:
    case Ldrex:
    case Strex:
    case Coprocessor: break;
    }
    // The families that break out of the switch get the defaults of Entry.
    return {};
}

constexpr Entry entryFor(thumb::Form form) {
    using enum thumb::Family;
    switch (form.family) {
    case ShiftImmediate: return {OP_THUMB_SHIFT_IMM5, 1};
    case AddSubRegister: return {OP_THUMB_ADD_SUB_REG, 1};
    case AddSubImmediate: return {OP_THUMB_ADD_SUB_IMM3, 1};
    case AluImmediate: return {OP_THUMB_ALU_IMM8, 1};
    case AluRegister: return {OP_THUMB_ALU_REG, 1};
    case ShiftRegister: return {OP_THUMB_SHIFT_REG, 2};
    case Neg: return {OP_THUMB_NEG_REG, 1};
    case Mul: return {OP_THUMB_MUL_REG, 0};
    // Besides BX and BLX, only this family is marked by register fields, for these are the ones
    // that can name R15.
    case HighRegister:
        return {OP_THUMB_HI_REG, 1 | readsHighRm | flagIf(readsFirstOperand(form.op), readsHighRd) |
                                     flagIf(writesResult(form.op), writesHighRd)};
    case Bx: return {OP_THUMB_BX_REG, 3 | readsHighRm | branches};
    case BlxRegister: return {OP_THUMB_BLX_REG, 4 | readsHighRm | branches};
    case LoadLiteral: return {OP_THUMB_LDR_PC_REL, 0};
    case TransferRegister: return {OP_THUMB_LDR_STR_REG, 0};
    case TransferImmediate: return {OP_THUMB_LDR_STR_IMM5, 0};
    case TransferStack: return {OP_THUMB_LDR_STR_SP_REL, 0};
    case AddPc: return {OP_THUMB_ADD_PC_REL, 1};
    case AddSp: return {OP_THUMB_ADD_SP_REL, 1};
    case AdjustSp: return {OP_THUMB_ADJUST_SP_IMM7, 1};
    case Push: return {OP_THUMB_PUSH, 0};
    // Popping R15 is known from the form, so it counts as a plain branch and needs no check of the
    // list.
    case Pop: return {OP_THUMB_POP, flagIf(form.link, branches)};
    case Stmia:
    case Ldmia: return {OP_THUMB_LDMIA_STMIA, 0};
    // The constant cycle is that of a branch not taken. The emitter adds 2 at run time when it is
    // taken, which makes 3.
    case BConditional: return {OP_THUMB_B_COND, 1 | branches};
    case Swi: return {OP_THUMB_SWI_IMM8, isSwi};
    case B: return {OP_THUMB_B_IMM11, 1 | branches};
    case BlxSuffix: return {OP_THUMB_BLX_SUFFIX, 3 | branches};
    // The prefix only writes LR, so the block runs on to the suffix, which does the jump.
    case BlPrefix: return {OP_THUMB_BL_PREFIX, 1};
    case BlSuffix: return {OP_THUMB_BL_SUFFIX, 4 | branches};
    case Undefined:
    case Bkpt: break;
    }
    return {};
}

// `opcodeAt` must give an opcode that the matching tableIndex maps back to the same index;
// otherwise lookups would find the entry of another instruction.
template <std::size_t size, typename Form>
constexpr std::array<Entry, size> makeCompileTable(Form (*decode)(u32), u32 (*opcodeAt)(u32)) {
    std::array<Entry, size> table;
    for (u32 index = 0; index < size; ++index)
        table[index] = entryFor(decode(opcodeAt(index)));
    return table;
}

constexpr auto jit_armCompileTable = makeCompileTable<arm::tableSize>(arm::decode, arm::opcodeAt);
constexpr auto jit_thumbCompileTable = makeCompileTable<thumb::tableSize>(thumb::decode, thumb::opcodeAt);

const Entry& entryOf(u32 opcode) {
    return jit_compileThumb ? jit_thumbCompileTable[thumb::tableIndex(opcode)]
                            : jit_armCompileTable[arm::tableIndex(opcode)];
}

// The ARM7's moves reach the ARM9's coprocessor, and so halt the ARM9 and not themselves.
bool waitsForInterrupt(u32 opcode) {
    // The processor is checked first, so for the ARM7 such a move neither ends the block nor
    // counts as a halt.
    return jit_compileCpu == ARM9 && arm::coprocessor(opcode) == cp15_number &&
           arm::cp15Register(opcode) == cp15_waitForInterrupt;
}

// The attribute word, less the bits of the fields that do not name R15 in this opcode, and of what it does not do.
u32 jit_instrAttributes(u32 opcode) {
    // For ADD R15, R1, R2 the word starts as 1 with readsRm, readsRn and writesRd. Rm and Rn are
    // not R15, so 1 with writesRd remains: the block ends, and no stored R15 is needed. Clearing a
    // bit that the entry never had does nothing, so fields that mean something else in this opcode
    // do no harm.
    const u32 attributes = entryOf(opcode).attributes;
    if (jit_compileThumb) {
        return attributes & ~(flagIf(thumb::highRd(opcode) != PC, readsHighRd | writesHighRd) |
                              flagIf(thumb::highRm(opcode) != PC, readsHighRm));
    }
    return attributes & ~(flagIf(arm::rm(opcode) != PC, readsRm) | flagIf(arm::rs(opcode) != PC, readsRs) |
                          flagIf(arm::rd(opcode) != PC, readsRd | writesRd) | flagIf(arm::rn(opcode) != PC, readsRn) |
                          flagIf(!bit<PC>(arm::registerList(opcode)), readsList | writesList) |
                          flagIf(!waitsForInterrupt(opcode), mayWaitForInterrupt));
}

} // namespace

Emitter jit_instrEmitter(u32 opcode) {
    return entryOf(opcode).emitter;
}

u32 jit_instrCycles(u32 opcode) {
    const u32 attributes = jit_instrAttributes(opcode);
    // With a swiTable the cost is left to run time, which 0 stands for; otherwise it is the fixed
    // cost of entering the exception.
    if (attributes & isSwi)
        return armcpu(jit_compileCpu).swiTable ? 0 : swiEntryCycles;
    const u32 cycles = attributes & cycleBits;
    // Writing R15 refills the pipeline, so ADD R15, R1, R2 takes 1 + 2 = 3. A 0 must stay 0, or
    // cycles counted at run time would pass for constant ones.
    return cycles != 0 && (attributes & (writesRd | writesHighRd)) ? cycles + pipelineRefillCycles : cycles;
}

bool jit_instrEndsBlock(u32 opcode) {
    // Reading R15 does not end a block, so those bits are left out.
    return jit_instrAttributes(opcode) &
           (branches | writesHighRd | writesRd | writesList | isSwi | mayWaitForInterrupt | notCompiled);
}

bool jit_instrHandlesPc(u32 opcode) {
    // writesRd and writesHighRd are left out although they end a block: those emitters leave the
    // target in `nextInstructionAddr`, and the caller has to go on from there.
    return jit_instrAttributes(opcode) & (branches | writesList);
}

bool jit_instrReadsPc(u32 opcode) {
    return jit_instrAttributes(opcode) &
           (readsRm | readsRs | readsRd | readsRn | readsList | readsHighRd | readsHighRm);
}

} // namespace kazo::nds
