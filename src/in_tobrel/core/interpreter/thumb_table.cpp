// Gives each form of THUMB instruction its handler.

#include "in_tobrel/core/interpreter/interpreter.h"

#include "in_tobrel/core/interpreter/thumb_arithmetic.h"
#include "in_tobrel/core/interpreter/thumb_control.h"
#include "in_tobrel/core/interpreter/thumb_transfers.h"

namespace kazo::nds {
namespace thumb {
namespace {

// The form is a template argument, so each handler is built for its own options and decodes only
// registers and immediates when it runs. The switch is an ordinary one: its cases are all
// instantiated for every form, and a handler must therefore compile even with the op, shift or
// transfer of a form from another family.
template <Cpu cpu, Form form>
constexpr OpHandler handlerFor() {
    switch (form.family) {
    case Family::ShiftImmediate: return OP_SHIFT_IMM<cpu, form.shift>;
    case Family::ShiftRegister: return OP_SHIFT_REG<cpu, form.shift>;
    case Family::AddSubRegister: return OP_ADD_SUB_REG<cpu, form.op>;
    case Family::AddSubImmediate: return OP_ADD_SUB_IMM3<cpu, form.op>;
    case Family::AluImmediate: return OP_ALU_IMM8<cpu, form.op>;
    case Family::AluRegister: return OP_ALU_REG<cpu, form.op>;
    case Family::HighRegister: return OP_HIGH_REG<cpu, form.op>;
    case Family::Neg: return OP_NEG<cpu>;
    case Family::Mul: return OP_MUL<cpu>;
    case Family::AddPc: return OP_ADD_PC<cpu>;
    case Family::AddSp: return OP_ADD_SP<cpu>;
    case Family::AdjustSp: return OP_ADJUST_SP<cpu, form.op>;
    case Family::LoadLiteral: return OP_LDR_PC<cpu>;
    case Family::TransferRegister: return OP_TRANSFER_REG<cpu, form.transfer>;
    case Family::TransferImmediate: return OP_TRANSFER_IMM<cpu, form.transfer>;
    case Family::TransferStack: return OP_TRANSFER_SP<cpu, form.transfer>;
    // The link flag adds R14 to the list of a PUSH, and R15 to that of a POP.
    case Family::Push: return OP_PUSH<cpu, form.link>;
    case Family::Pop: return OP_POP<cpu, form.link>;
    case Family::Stmia: return OP_STMIA<cpu>;
    case Family::Ldmia: return OP_LDMIA<cpu>;
    case Family::BConditional: return OP_B_COND<cpu>;
    case Family::B: return OP_B<cpu>;
    case Family::BlPrefix: return OP_BL_PREFIX<cpu>;
    case Family::BlSuffix: return OP_BL_SUFFIX<cpu>;
    case Family::BlxSuffix: return OP_BLX_SUFFIX<cpu>;
    case Family::Bx: return OP_BX<cpu>;
    case Family::BlxRegister: return OP_BLX_REG<cpu>;
    case Family::Swi: return OP_SWI<cpu>;
    case Family::Bkpt: return OP_BKPT<cpu>;
    // A family without a case raises the undefined instruction exception. No form yields a null
    // handler, and the interpreter calls what it finds without a check.
    default: return OP_UNDEFINED<cpu>;
    }
}

template <Cpu cpu>
constexpr auto handlers() {
    return makeTable<OpHandler>([]<Form form> { return handlerFor<cpu, form>(); });
}

} // namespace
} // namespace thumb

// The rows must stand in the order of the Cpu values, because the interpreter indexes the table by
// processor first. constinit has the compiler build it, so it is ready before any dynamic
// initialisation runs.
constinit const std::array<std::array<OpHandler, thumb::tableSize>, cpuCount> armcpu_thumbOpTable = {
    thumb::handlers<ARM9>(), thumb::handlers<ARM7>()};

} // namespace kazo::nds
