// The x86 function under construction, and what every emitter needs to add to it. One source serves 32-bit and 64-bit
// hosts: guest values are 32-bit variables, and host data is addressed through pointer-sized ones.
#pragma once

#include "in_tobrel/core/armcpu.h"
#include "in_tobrel/recompiler/block_table.h"

#include <cstddef>

#include <asmjit/x86.h>

namespace kazo::nds {

namespace x86 = asmjit::x86;

// A 32-bit variable, or an immediate.
using Value = asmjit::Operand;

extern x86::Compiler jit_compiler;

// The instruction being compiled. The processor's registers are as they will be when it first runs.
inline Cpu jit_compileCpu;
inline bool jit_compileThumb;
inline u32 jit_instrSize;
inline u32 jit_compilePC;

// The address of the processor's armcpu_state.
inline x86::Gp jit_cpuVar;

// A block's cycles are those known now, added once at its end, and those counted as it runs. An instruction without
// constant cycles leaves its own in jit_instrCyclesVar.
inline u32 jit_constCycles;
inline x86::Gp jit_blockCyclesVar;
inline x86::Gp jit_instrCyclesVar;

// The function's argument: see BlockFunction.
inline x86::Gp jit_cycleBudgetVar;

// Whether the function calls the host. Code that does not changes nothing but the guest's registers.
inline bool jit_functionCallsHost;

// Set by an emitter whose instruction may halt the processor, which must then not run on (jit_emitLeaveIfHalted).
inline bool jit_instrMayHalt;

// Where the function's first instruction begins, after its variables are set up; and the node before it, where
// variables that a later emitter needs from the start can be set up.
inline asmjit::Label jit_functionTop;
inline asmjit::BaseNode* jit_functionSetup = nullptr;

void jit_beginFunction(Cpu cpu, bool thumb);

// Null, after a diagnostic, if anything went wrong since jit_beginFunction.
BlockFunction jit_finishFunction();

// The bytes that all finished functions take. They stay until jit_releaseCode.
std::size_t jit_codeSize();
void jit_releaseCode();

inline u32 jit_nextAddress() {
    return jit_compilePC + jit_instrSize;
}

// What the instruction reads from R15.
inline u32 jit_pipelinePC() {
    return jit_compilePC + 2 * jit_instrSize;
}

// The guest's state, as operands. CPSR is in flags.h.

inline x86::Mem guestField(std::size_t offset, u32 size = sizeof(u32)) {
    return x86::ptr(jit_cpuVar, static_cast<s32>(offset), size);
}

// The `size` bytes of a register that start at its byte `firstByte`.
inline x86::Mem guestRegister(u32 number, u32 size = sizeof(u32), u32 firstByte = 0) {
    return guestField(offsetof(armcpu_state, R) + number * sizeof(u32) + firstByte, size);
}

inline x86::Mem guestInstructionAddr() {
    return guestField(offsetof(armcpu_state, instructionAddr));
}

inline x86::Mem guestNextInstructionAddr() {
    return guestField(offsetof(armcpu_state, nextInstructionAddr));
}

inline x86::Mem guestHalted() {
    return guestField(offsetof(armcpu_state, halted), sizeof(bool));
}

// A new 32-bit variable with the value of `source`, which is of any kind. The host's flags stay as they are.
x86::Gp newVar(const asmjit::Operand& source);
x86::Gp newVar(u32 constant);

// New pointer-sized variables.
x86::Gp newPointer(const void* address);
x86::Gp newPointerToRegister(u32 number);

// Calls a function of the host, with the signature that its type has. Each argument is a variable or an immediate.
// Returns the variable that receives the result, if there is one.
template <typename Result, typename... Parameters, typename... Arguments>
x86::Gp jit_emitCall(Result (*function)(Parameters...), const Arguments&... arguments) {
    static_assert(sizeof...(Parameters) == sizeof...(Arguments));
    jit_functionCallsHost = true;
    const x86::Gp result = jit_compiler.newUInt32();
    const asmjit::FuncSignatureT<Result, Parameters...> signature(asmjit::CallConvId::kCDecl);
    asmjit::InvokeNode* call = nullptr;
    if (jit_compiler.invoke(&call, asmjit::imm(function), signature) != asmjit::kErrorOk)
        return result;

    [[maybe_unused]] std::size_t index = 0;
    (call->setArg(index++, arguments), ...);
    if constexpr (!std::is_void_v<Result>) {
        static_assert(sizeof(Result) == sizeof(u32));
        call->setRet(0, result);
    }
    return result;
}

// Stores all that an interpreter handler or a BIOS call may read of the program counter.
void jit_emitFullPcStore();

// Returns from the function if the instruction just compiled has halted the processor, as the interpreter stops
// there: with `instructionAddr` at the next instruction and the cycles counted up to here. jit_blockCyclesVar must
// hold those of this instruction already.
void jit_emitLeaveIfHalted();

// Joins the access time in jit_instrCyclesVar, which is at least `knownMinimum`, with the instruction's own cycles.
void jit_emitMemCycles(u32 baseCycles, u32 knownMinimum);

} // namespace kazo::nds
