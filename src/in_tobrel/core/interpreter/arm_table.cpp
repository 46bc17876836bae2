// Gives each form of ARM instruction its handler.

#include "in_tobrel/core/interpreter/interpreter.h"

#include "in_tobrel/core/interpreter/arm_arithmetic.h"
#include "in_tobrel/core/interpreter/arm_control.h"
#include "in_tobrel/core/interpreter/arm_transfers.h"

namespace kazo::nds {
namespace arm {
namespace {

// The families that have a single form.
template <Cpu cpu>
constexpr OpHandler onlyHandlerOf(Family family) {
    // Reached only from the end of handlerFor, for families that need nothing more from the form
    // than their name.
    switch (family) {
    case Family::B: return OP_BRANCH<cpu, false>;
    case Family::Bl: return OP_BRANCH<cpu, true>;
    case Family::Bx: return OP_BX<cpu>;
    case Family::BlxRegister: return OP_BLX_REG<cpu>;
    case Family::Clz: return OP_CLZ<cpu>;
    case Family::Ldrex: return OP_LDREX<cpu>;
    case Family::Strex: return OP_STREX<cpu>;
    case Family::Mcr: return OP_MCR<cpu>;
    case Family::Mrc: return OP_MRC<cpu>;
    case Family::Coprocessor: return OP_COPROCESSOR<cpu>;
    case Family::Swi: return OP_SWI<cpu>;
    case Family::Bkpt: return OP_BKPT<cpu>;
    // A family that has no case here and no branch in handlerFor ends up as undefined, without an
    // error from the compiler. A new family therefore needs an entry in one of the two.
    default: return OP_UNDEFINED<cpu>;
    }
}

// Turns the fixed properties of a form into template arguments, so that a handler need not test
// them each time it runs. Registers, immediates and shift amounts are not part of this choice; the
// handler takes them from the opcode. An ADD that sets flags and shifts left by a register becomes
// OP_DATA_PROCESSING with AluOp::Add, Shifter::LslReg and true.
template <Cpu cpu, Form form>
constexpr OpHandler handlerFor() {
    constexpr Family family = form.family;
    // The choice must be made with if constexpr, so that a handler is instantiated only with forms
    // of its own family. Where a branch picks with a conditional operator instead, both handlers
    // are instantiated and must compile for that form.
    if constexpr (family == Family::DataProcessing)
        return OP_DATA_PROCESSING<cpu, form.op, form.shifter, form.setFlags>;
    else if constexpr (family == Family::Multiply)
        return OP_MULTIPLY<cpu, form.accumulate, form.setFlags>;
    else if constexpr (family == Family::MultiplyLong)
        return OP_MULTIPLY_LONG<cpu, form.isSigned, form.accumulate, form.setFlags>;
    else if constexpr (family == Family::MultiplyHalves || family == Family::MultiplyWordByHalf)
        return OP_MULTIPLY_BY_HALF<cpu, form>;
    else if constexpr (family == Family::MultiplyHalvesLong)
        return OP_SMLALXY<cpu, form.topOfRm, form.topOfRs>;
    else if constexpr (family == Family::Saturating)
        return OP_SATURATING<cpu, form.op, form.doubled>;
    else if constexpr (family == Family::SingleTransfer)
        return OP_SINGLE_TRANSFER<cpu, form>;
    else if constexpr (family == Family::DoubleTransfer)
        return OP_LDRD_STRD<cpu, form>;
    else if constexpr (family == Family::Swap)
        return OP_SWAP<cpu, form.transfer>;
    else if constexpr (family == Family::BlockTransfer && form.load)
        return form.userBank ? OP_LDM_USER<cpu, form> : OP_LDM<cpu, form>;
    else if constexpr (family == Family::BlockTransfer)
        return form.userBank ? OP_STM_USER<cpu, form> : OP_STM<cpu, form>;
    else if constexpr (family == Family::Mrs)
        return OP_MRS<cpu, form.spsr>;
    else if constexpr (family == Family::Msr)
        return form.spsr ? OP_MSR_SPSR<cpu, form.shifter> : OP_MSR_CPSR<cpu, form.shifter>;
    else
        return onlyHandlerOf<cpu>(family);
}

template <Cpu cpu>
constexpr auto handlers() {
    // The form arrives as a template parameter of the lambda, because handlerFor needs it as a
    // constant. The processor is fixed for the whole table.
    return makeTable<OpHandler>([]<Form form> { return handlerFor<cpu, form>(); });
}

} // namespace
} // namespace arm

// The outer index is the processor, with the ARM9's handlers first. The table is complete before
// any code runs, so it does not depend on the order in which other globals are set up.
constinit const std::array<std::array<OpHandler, arm::tableSize>, cpuCount> armcpu_armOpTable = {arm::handlers<ARM9>(),
                                                                                                 arm::handlers<ARM7>()};

} // namespace kazo::nds
