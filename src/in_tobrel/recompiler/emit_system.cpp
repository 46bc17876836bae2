// The status registers, the system-control coprocessor and software interrupts. Compiled code reaches the
// coprocessor's registers directly, in any mode.

#include "in_tobrel/core/cp15.h"
#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/interpreter/control.h"
#include "in_tobrel/core/isa/arm.h"
#include "in_tobrel/core/isa/thumb.h"
#include "in_tobrel/core/system.h"
#include "in_tobrel/recompiler/emitters.h"
#include "in_tobrel/recompiler/flags.h"

#include <bit>

namespace kazo::nds::emitters {
namespace {

// Most of the choices here are made while compiling, from the opcode and the CPU; only the guest's
// mode and the place of its vectors are tested by the emitted code. Status registers are changed
// by merging masked bits, and coprocessor registers are host words at addresses fixed in the code.
// Reaching CPSR through guestCpsr also commits the pending flag captures, so that later flag
// writes cannot remove code whose result is read here. Software interrupts of both instruction
// sets share one path, which must commit the flags itself before it calls out.
x86::Mem statusRegister(bool spsr) {
    return spsr ? guestField(offsetof(armcpu_state, SPSR)) : guestCpsr();
}

x86::Mem guestVectorBase() {
    return guestField(offsetof(armcpu_state, vectorBase));
}

// The address is settled at compile time, but the word is read or written each time the block
// runs.
x86::Mem hostWord(const u32* address) {
    return x86::dword_ptr(newPointer(address));
}

// Works on a copy, so `value` can be masked again by the caller. The AND also leaves the host's
// zero flag telling whether any masked bit was set.
x86::Gp emitMasked(const asmjit::Operand& value, u32 mask) {
    const x86::Gp masked = newVar(value);
    jit_compiler.and_(masked, mask);
    return masked;
}

// The bits of `mask` in `status` take those of `value`.
void emitMerge(const x86::Mem& status, const x86::Gp& value, u32 mask) {
    if (mask == 0)
        return;
    const x86::Gp merged = emitMasked(status, ~mask);
    jit_compiler.or_(merged, emitMasked(value, mask));
    jit_compiler.mov(status, merged);
}

Cp15Register cp15Register(u32 opcode) {
    return {arm::rn(opcode), arm::rm(opcode), arm::coprocessorOpcode1(opcode), arm::coprocessorOpcode2(opcode)};
}

// The report is made once, when the instruction is compiled. Callers then return true with nothing
// emitted, so the instruction has no effect.
bool namesCp15(u32 opcode, const char* mnemonic) {
    if (arm::coprocessor(opcode) == cp15_number)
        return true;
    const Cp15Register name = cp15Register(opcode);
    nds_report("%s P%i, 0, R%i, C%i, C%i, %i, %i (don't allocated coprocessor)", mnemonic, arm::coprocessor(opcode),
               arm::rd(opcode), name.CRn, name.CRm, name.opcode1, name.opcode2);
    return false;
}

// Leaves in `value` what the register will hold.
void emitCp15SideEffects(Cp15Register name, const x86::Gp& value) {
    if (name == cp15_control) {
        // The vector bit is taken before `value` is masked for storage. The CMOV relies on the
        // zero flag from emitMasked: with the bit clear, the base is the 0 that the AND left.
        const x86::Gp vectorBase = emitMasked(value, cp15_state::highVectorsBit);
        jit_compiler.cmovnz(vectorBase, newVar(highVectors));
        jit_compiler.mov(guestVectorBase(), vectorBase);
        jit_compiler.and_(value, cp15_state::writableControlBits);
        jit_compiler.or_(value, cp15_state::fixedControlBits);
    } else if (name == cp15_dtcmRegion) {
        jit_compiler.and_(value, cp15_state::dtcmBaseBits);
        // The MMU keeps its own copy of the base, which has to match the register that the caller
        // stores next.
        jit_compiler.mov(hostWord(&mmu_dtcmBase), value);
    }
}

// The guest may move its vectors after this is compiled, so who serves the call is decided when it is made.
void jit_emitSwi(u32 number) {
    if (number == debugPrintSwi) {
        jit_instrCyclesVar = newVar(0);
        return;
    }
    // A call that waits comes back to its own address.
    jit_emitFullPcStore();
    // The code called below may read CPSR, so the flag captures before this point must stay.
    jit_commitFlags();

    const asmjit::Label ownVectors = jit_compiler.newLabel(), done = jit_compiler.newLabel();
    jit_instrCyclesVar = newVar(swiEntryCycles);
    // Without a table, no test is emitted and each call enters the guest's exception vector.
    if (const SwiTable* bios = armcpu(jit_compileCpu).swiTable) {
        jit_compiler.cmp(guestVectorBase(), biosVectorBase(jit_compileCpu));
        jit_compiler.jne(ownVectors);
        // The table entry is chosen at compile time, and a number past the end wraps round. What
        // the function returns is added to the entry cycles.
        jit_compiler.add(jit_instrCyclesVar, jit_emitCall((*bios)[number % bios->size()]));
        jit_compiler.jmp(done);
    }
    jit_compiler.bind(ownVectors);
    // This path charges the entry cycles alone; the handler's own instructions follow as guest
    // code. The return address is that of the instruction after the call.
    jit_emitCall(armcpu_enterException, jit_cpuVar, asmjit::imm(static_cast<u32>(Mode::Supervisor)),
                 asmjit::imm(static_cast<u32>(Vector::Swi)), asmjit::imm(jit_nextAddress()));
    jit_compiler.bind(done);
}

} // namespace

bool OP_MRS(u32 opcode) {
    jit_compiler.mov(guestRegister(arm::rd(opcode)), newVar(statusRegister(arm::decode(opcode).spsr)));
    return true;
}

bool OP_MSR(u32 opcode) {
    const arm::Form form = arm::decode(opcode);
    const u32 mask = arm::statusFieldMask(opcode), userMask = mask & psr::flagsField;
    const x86::Mem status = statusRegister(form.spsr);
    // Read now: after a change of mode, Rm may be another register.
    const x86::Gp value = form.shifter == Shifter::Immediate ? newVar(arm::rotatedImmediate(opcode))
                                                             : newVar(guestRegister(arm::rm(opcode)));

    const asmjit::Label userMode = jit_compiler.newLabel();
    // A move to the flags alone needs no test of the mode.
    if (mask != userMask) {
        jit_compiler.cmp(emitMasked(guestCpsr(), psr::modeBits), static_cast<u32>(Mode::User));
        jit_compiler.je(userMode);
        // The call comes before the merge, which loads the status afresh and so builds on whatever
        // the call leaves there.
        if (!form.spsr && (mask & psr::controlField))
            jit_emitCall(switchMode, jit_cpuVar, emitMasked(value, psr::modeBits));
        emitMerge(status, value, mask & ~userMask);
    }

    // A move to one privileged field is nothing at all in User mode.
    const bool onePrivilegedField = userMask == 0 && std::popcount(mask) == 8;
    if (!onePrivilegedField)
        jit_compiler.bind(userMode);
    emitMerge(status, value, userMask);
    jit_emitCall(nds_reschedule);
    if (onePrivilegedField)
        jit_compiler.bind(userMode);
    return true;
}

// False on the ARM7 leaves the instruction to the interpreter's handler.
bool OP_MCR(u32 opcode) {
    if (jit_compileCpu == ARM7)
        return false;
    if (!namesCp15(opcode, "JIT: MCR"))
        return true;

    const Cp15Register name = cp15Register(opcode);
    if (arm::rd(opcode) == PC) {
        nds_report("JIT: MCR Rd=R15");
    } else if (name == cp15_waitForInterrupt) {
        jit_emitCall(armcpu_waitIRQ, jit_cpuVar);
    } else if (const u32* field = cp15_writableField(name)) {
        // A copy, because the side effects mask `value` and the guest's Rd must keep what it had.
        const x86::Gp value = newVar(guestRegister(arm::rd(opcode)));
        emitCp15SideEffects(name, value);
        jit_compiler.mov(hostWord(field), value);
    }
    return true;
}

bool OP_MRC(u32 opcode) {
    if (jit_compileCpu == ARM7)
        return false;
    // A register that cannot be read leaves Rd unchanged and emits nothing.
    const u32* field = namesCp15(opcode, "MRC") ? cp15_readableField(cp15Register(opcode)) : nullptr;
    if (!field)
        return true;

    const x86::Gp value = newVar(hostWord(field));
    // With R15 as the destination, only N, Z, C and V are replaced: 0x80000000 sets N and clears
    // the other three.
    if (arm::rd(opcode) == PC)
        emitMerge(guestCpsr(), value, psr::conditionFlags);
    else
        jit_compiler.mov(guestRegister(arm::rd(opcode)), value);
    return true;
}

bool OP_SWI(u32 opcode) {
    jit_emitSwi(arm::swiNumber(opcode));
    return true;
}

bool OP_BKPT(u32) {
    nds_report("JIT: unimplemented OP_BKPT");
    return false;
}

bool OP_THUMB_SWI_IMM8(u32 opcode) {
    jit_emitSwi(thumb::imm8(opcode));
    return true;
}

} // namespace kazo::nds::emitters
