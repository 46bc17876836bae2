/*
 * Builds one x86 function at a time in shared state. jit_beginFunction wipes what the last one
 * left, emitters then append to jit_compiler and add to jit_constCycles, and jit_finishFunction
 * writes the closing sum and the early exits and hands the code to the runtime. Errors on the way
 * are only collected, so a function that went wrong is refused at the end. The runtime keeps
 * finished functions until jit_releaseCode, after which no pointer to one may be called.
 */
#include "in_tobrel/recompiler/code_generator.h"

#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/recompiler/flags.h"

#include <vector>

namespace kazo::nds {
namespace {

// An emitter never looks at what asmjit answers; the first complaint is kept here until the function is finished.
struct FirstError final : asmjit::ErrorHandler {
    void handleError(asmjit::Error reported, const char*, asmjit::BaseEmitter*) override { Note(reported); }

    // Returns whether all is still well.
    bool Note(asmjit::Error reported) {
        if (error == asmjit::kErrorOk)
            error = reported;
        return error == asmjit::kErrorOk;
    }

    asmjit::Error error = asmjit::kErrorOk;
};

asmjit::JitRuntime jit_runtime;
asmjit::CodeHolder code;
FirstError firstError;
std::size_t finishedCodeSize = 0;

// A way out in the middle of the function. It lies after the end, out of the way of the code that runs on.
struct EarlyExit {
    asmjit::Label label;
    u32 nextAddress;
    u32 constCycles;
};

std::vector<EarlyExit> earlyExits;

void emitEarlyExits() {
    for (const EarlyExit& exit : earlyExits) {
        jit_compiler.bind(exit.label);
        jit_compiler.mov(guestInstructionAddr(), exit.nextAddress);
        if (exit.constCycles != 0)
            jit_compiler.add(jit_blockCyclesVar, exit.constCycles);
        jit_compiler.ret(jit_blockCyclesVar);
    }
    earlyExits.clear();
}

} // namespace

x86::Compiler jit_compiler;

void jit_beginFunction(Cpu cpu, bool thumb) {
    jit_compileCpu = cpu;
    jit_compileThumb = thumb;
    jit_instrSize = thumb ? sizeof(u16) : sizeof(u32);
    jit_constCycles = 0;
    jit_functionCallsHost = false;
    earlyExits.clear();

    code.reset();
    // Assigned rather than noted, so that the error of the function before is dropped.
    firstError.error = code.init(jit_runtime.environment());
    code.setErrorHandler(&firstError);
    firstError.Note(code.attach(&jit_compiler));

    asmjit::FuncNode* const function =
        jit_compiler.addFunc(asmjit::FuncSignatureT<u32, u32>(asmjit::CallConvId::kCDecl));
    jit_cycleBudgetVar = jit_compiler.newUInt32();
    function->setArg(0, jit_cycleBudgetVar);
    jit_cpuVar = newPointer(&armcpu(cpu));
    jit_blockCyclesVar = newVar(0);
    // Taken before the label is bound: what is inserted here later runs once, and a jump to
    // jit_functionTop does not repeat it.
    jit_functionSetup = jit_compiler.cursor();
    jit_functionTop = jit_compiler.newLabel();
    jit_compiler.bind(jit_functionTop);
}

BlockFunction jit_finishFunction() {
    if (jit_constCycles != 0)
        jit_compiler.add(jit_blockCyclesVar, jit_constCycles);
    jit_compiler.ret(jit_blockCyclesVar);
    // These follow the closing return, so normal flow cannot run into them. Each adds its own
    // constant cycles, not the sum above.
    emitEarlyExits();

    BlockFunction function = nullptr;
    // Note also fails for an error that an emitter caused earlier, even if the step itself
    // succeeds, so broken code never reaches the runtime.
    if (firstError.Note(jit_compiler.endFunc()) && firstError.Note(jit_compiler.finalize()) &&
        firstError.Note(jit_runtime.add(&function, &code))) {
        finishedCodeSize += code.codeSize();
        return function;
    }
    nds_report("JIT error: %s", asmjit::DebugUtils::errorAsString(firstError.error));
    return nullptr;
}

std::size_t jit_codeSize() {
    return finishedCodeSize;
}

void jit_releaseCode() {
    code.reset();
    jit_runtime.reset(asmjit::ResetPolicy::kHard);
    finishedCodeSize = 0;
}

x86::Gp newVar(const asmjit::Operand& source) {
    const x86::Gp variable = jit_compiler.newUInt32();
    // The generic form is used because `source` may be a register, a memory operand or an
    // immediate.
    jit_compiler.emit(x86::Inst::kIdMov, variable, source);
    return variable;
}

x86::Gp newVar(u32 constant) {
    return newVar(asmjit::imm(constant));
}

x86::Gp newPointer(const void* address) {
    const x86::Gp pointer = jit_compiler.newUIntPtr();
    jit_compiler.mov(pointer, asmjit::imm(address));
    return pointer;
}

x86::Gp newPointerToRegister(u32 number) {
    const x86::Gp pointer = jit_compiler.newUIntPtr();
    jit_compiler.lea(pointer, guestRegister(number));
    return pointer;
}

void jit_emitFullPcStore() {
    jit_compiler.mov(guestInstructionAddr(), jit_compilePC);
    // For ARM code at 0x02000000 this stores 0x02000004 and then 0x02000008 in R15; for THUMB
    // code, 0x02000002 and 0x02000004.
    jit_compiler.mov(guestNextInstructionAddr(), jit_nextAddress());
    jit_compiler.mov(guestRegister(PC), jit_pipelinePC());
}

void jit_emitLeaveIfHalted() {
    // The guest sees the flags when it wakes, so none may be left to a later instruction.
    jit_commitFlags();
    // The constant cycles are copied now, because later instructions go on adding to
    // jit_constCycles.
    const EarlyExit exit{jit_compiler.newLabel(), jit_nextAddress(), jit_constCycles};
    jit_compiler.cmp(guestHalted(), 0);
    jit_compiler.jne(exit.label);
    earlyExits.push_back(exit);
}

void jit_emitMemCycles(u32 baseCycles, u32 knownMinimum) {
    if (jit_compileCpu == ARM7) {
        jit_compiler.add(jit_instrCyclesVar, baseCycles);
    } else if (knownMinimum < baseCycles) {
        // The ARM9 takes the longer of the two times, where the ARM7 adds them: with a base of 3,
        // an access of 1 gives 3 and one of 5 gives 5. The base needs a variable since a
        // conditional move takes no immediate.
        const x86::Gp base = newVar(baseCycles);
        jit_compiler.cmp(jit_instrCyclesVar, base);
        jit_compiler.cmovl(jit_instrCyclesVar, base);
    }
}

} // namespace kazo::nds
