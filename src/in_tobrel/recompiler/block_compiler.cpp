// The block compiler. It emits an instruction and then lets the interpreter run it, so each emitter sees the registers
// that its instruction first runs with, and code that runs only once has run by the time it is compiled.

#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/interpreter/interpreter.h"
#include "in_tobrel/core/system.h"
#include "in_tobrel/recompiler/branches.h"
#include "in_tobrel/recompiler/compile_limits.h"
#include "in_tobrel/recompiler/compile_tables.h"
#include "in_tobrel/recompiler/flags.h"
#include "in_tobrel/recompiler/recompiler.h"

#include <optional>

namespace kazo::nds {
namespace {

// The code of a dropped block may still be running, so it is not released on its own. When all the code has grown to
// this, which is several times what a game needs, it goes at once and the blocks in use are compiled again.
constexpr std::size_t maxCodeSize = 8 * megabyte;

// The bridge to the interpreter: one instruction, in the shape of a block.
template <Cpu cpu, bool thumb>
u32 jit_interpretOne(u32) {
    armcpu_state& state = armcpu(cpu);
    state.nextInstructionAddr = state.instructionAddr;
    armcpu_prefetchAs<cpu, std::conditional_t<thumb, u16, u32>>();
    const u32 cycles = thumb ? armcpu_executeThumb<cpu>(state.instruction) : armcpu_executeArm<cpu>(state.instruction);
    state.instructionAddr = state.nextInstructionAddr & (state.InThumbState() ? ~1u : ~3u);
    return cycles;
}

constexpr BlockFunction jit_interpretOneTable[cpuCount][2] = {
    {jit_interpretOne<ARM9, false>, jit_interpretOne<ARM9, true>},
    {jit_interpretOne<ARM7, false>, jit_interpretOne<ARM7, true>},
};

u32 fetchOpcode() {
    if (jit_compileCpu == ARM9)
        return jit_compileThumb ? mmu_fetch<ARM9, u16>(jit_compilePC) : mmu_fetch<ARM9, u32>(jit_compilePC);
    return jit_compileThumb ? mmu_fetch<ARM7, u16>(jit_compilePC) : mmu_fetch<ARM7, u32>(jit_compilePC);
}

void jit_compileInstruction(u32 opcode) {
    if (const Emitter emitter = jit_instrEmitter(opcode); emitter && emitter(opcode))
        return;
    const OpHandler handler = jit_compileThumb ? armcpu_thumbOpTable[jit_compileCpu][thumb::tableIndex(opcode)]
                                               : armcpu_armOpTable[jit_compileCpu][arm::tableIndex(opcode)];
    jit_emitFullPcStore();
    jit_commitFlags();
    jit_instrCyclesVar = jit_emitCall(handler, asmjit::imm(opcode));
}

// The THUMB conditional branch tests its own condition, and BLX has none.
bool isConditional(u32 opcode) {
    if (jit_compileThumb || arm::condition(opcode) == Condition::AL)
        return false;
    return arm::condition(opcode) != Condition::NV || !arm::conditionPasses(opcode, 0);
}

// The program counter is stored only where it is needed: as R15 for an instruction that reads it, and as the way
// on from a last instruction that may not branch.
void jit_emitPcUpdate(u32 opcode, bool last, bool conditional) {
    if (last && !jit_instrHandlesPc(opcode))
        jit_compiler.mov(guestNextInstructionAddr(), jit_nextAddress());
    else if (last && conditional)
        jit_compiler.mov(guestInstructionAddr(), jit_nextAddress());
    if (jit_instrReadsPc(opcode))
        jit_compiler.mov(guestRegister(PC), jit_pipelinePC());
}

void emitInstruction(u32 opcode, bool last) {
    const bool conditional = isConditional(opcode);
    const u32 cycles = jit_instrCycles(opcode);
    // Of its constant cycles a conditional instruction is charged one, whether it runs or not.
    jit_constCycles += conditional ? 1 : cycles;
    jit_instrCyclesVar = jit_compiler.newUInt32();
    jit_instrMayHalt = false;
    jit_emitPcUpdate(opcode, last, conditional);

    const asmjit::Label skip = conditional ? jit_compiler.newLabel() : asmjit::Label();
    if (conditional)
        jit_emitConditionTest(arm::condition(opcode), skip);
    jit_compileInstruction(opcode);
    if (cycles == 0)
        jit_compiler.add(jit_blockCyclesVar, jit_instrCyclesVar);
    // The last instruction leaves the block anyway.
    if (jit_instrMayHalt && !last)
        jit_emitLeaveIfHalted();
    if (conditional)
        jit_compiler.bind(skip);

    if (last && !jit_instrHandlesPc(opcode))
        jit_emitGoToNext();
}

// Where a last instruction that always branches to a constant address goes, if it is taken.
std::optional<u32> constantBranchTarget(u32 opcode) {
    if (jit_compileThumb) {
        switch (thumb::decode(opcode).family) {
        case thumb::Family::B: return jit_pipelinePC() + thumb::branchOffset(opcode);
        case thumb::Family::BConditional: return jit_pipelinePC() + thumb::conditionalOffset(opcode);
        default: return std::nullopt;
        }
    }
    if (arm::decode(opcode).family != arm::Family::B || arm::condition(opcode) == Condition::NV)
        return std::nullopt;
    return jit_pipelinePC() + arm::branchOffset(opcode);
}

// A block whose last instruction branches back to its start goes round again without returning for as long as the
// frame loop would call it again at once: within its budget, with the slice going on, the processor awake and the
// block still in its slot. Each round is counted, and starts at the time, that the frame loop would give it.
void emitRepeat(u32 start, const BlockSlot& slot, bool alwaysTaken) {
    // The block's cycles add up over its rounds. nds_timer is only written between blocks, so each round sets it from
    // where it stood when the block was called; on a 32-bit host in two halves.
    constexpr bool wideHost = sizeof(void*) == sizeof(u64);
    const x86::Gp startTime = wideHost ? jit_compiler.newUIntPtr() : jit_compiler.newUInt32();
    const x86::Gp startTimeHigh = wideHost ? x86::Gp() : jit_compiler.newUInt32();
    asmjit::BaseNode* const end = jit_compiler.setCursor(jit_functionSetup);
    const x86::Gp timerAtCall = newPointer(&nds_timer);
    jit_compiler.mov(startTime, x86::ptr(timerAtCall, 0, startTime.size()));
    if (!wideHost)
        jit_compiler.mov(startTimeHigh, x86::dword_ptr(timerAtCall, sizeof(u32)));
    jit_compiler.setCursor(end);

    const asmjit::Label done = jit_compiler.newLabel();
    jit_compiler.add(jit_blockCyclesVar, jit_constCycles);
    if (!alwaysTaken) {
        jit_compiler.cmp(guestInstructionAddr(), start);
        jit_compiler.jne(done);
    }
    jit_compiler.cmp(jit_blockCyclesVar, jit_cycleBudgetVar);
    jit_compiler.ja(done);
    // Without a call to the host, the slice, the processor and the slot stay as they were.
    if (jit_functionCallsHost) {
        jit_compiler.cmp(x86::byte_ptr(newPointer(&nds_rescheduleFlag)), 0);
        jit_compiler.jne(done);
        jit_compiler.cmp(x86::byte_ptr(newPointer(&nds_executing)), 0);
        jit_compiler.je(done);
        jit_compiler.cmp(guestHalted(), 0);
        jit_compiler.jne(done);
        jit_compiler.cmp(x86::ptr(newPointer(&slot.function), 0, sizeof(BlockFunction)), 0);
        jit_compiler.je(done);
    }

    // The ARM7's cycles count twice.
    const x86::Gp time = wideHost ? jit_compiler.newUIntPtr() : jit_compiler.newUInt32();
    jit_compiler.mov(time.r32(), jit_blockCyclesVar);
    if (jit_compileCpu == ARM7)
        jit_compiler.add(time, time);
    const x86::Gp timer = newPointer(&nds_timer);
    if constexpr (wideHost) {
        jit_compiler.add(time, startTime);
        jit_compiler.mov(x86::qword_ptr(timer), time);
    } else {
        const x86::Gp timeHigh = newVar(0);
        jit_compiler.add(time, startTime);
        jit_compiler.adc(timeHigh, startTimeHigh);
        jit_compiler.mov(x86::dword_ptr(timer), time);
        jit_compiler.mov(x86::dword_ptr(timer, sizeof(u32)), timeHigh);
    }
    jit_compiler.jmp(jit_functionTop);

    jit_compiler.bind(done);
    jit_constCycles = 0;
}

u32 compileAndRun(Cpu cpu, bool thumb, u32 start, u32 startOffset) {
    const BlockFunction bridge = jit_interpretOneTable[cpu][thumb];
    BlockSlot& slot = jit_blockSlot(cpu, start) = {};
    jit_beginFunction(cpu, thumb);

    u32 cycles = 0, count = 0, opcode = 0;
    for (bool last = false; !last; ++count) {
        const u32 offset = startOffset + count * jit_instrSize;
        jit_compilePC = start + count * jit_instrSize;
        opcode = fetchOpcode();
        // A block's source is in one piece, so it also ends where its memory does.
        last = count + 1 >= jit_maxBlockSize || jit_instrEndsBlock(opcode) ||
               jit_codeOffset(cpu, jit_nextAddress()) != offset + jit_instrSize;
        emitInstruction(opcode, last);
        jit_extendSource(slot, offset, jit_instrSize);
        const bool awake = !armcpu(cpu).halted;
        cycles += bridge(0);
        // The interpreter stops where the processor halts, and this block with it. It did not branch, or it would be
        // the last.
        if (awake && armcpu(cpu).halted && !last) {
            jit_compiler.mov(guestInstructionAddr(), jit_nextAddress());
            last = true;
        }
    }
    jit_commitFlags();
    jit_countCompilation(start, count);
    // The frame loop counts at least a cycle for every call, so a round without constant cycles is not repeated.
    if (constantBranchTarget(opcode) == start && jit_constCycles != 0)
        emitRepeat(start, slot, !isConditional(opcode) && (!thumb || thumb::decode(opcode).family == thumb::Family::B));

    // If the block has written to itself, that cleared the slot and what it had counted.
    if (slot.sourceSize == count * jit_instrSize) {
        const BlockFunction function = jit_finishFunction();
        slot.function = function ? function : bridge;
        slot.key = jit_blockKey(start, thumb);
    }
    return cycles;
}

void releaseAllBlocks() {
    jit_clearBlockTable();
    jit_releaseCode();
}

} // namespace

u32 jit_compileBlock(Cpu cpu) {
    const u32 start = armcpu(cpu).instructionAddr;
    const bool thumb = armcpu(cpu).InThumbState();
    const std::optional<u32> offset = jit_codeOffset(cpu, start);
    if (!offset) {
        nds_report("JIT: use unmapped memory address %08X", start);
        nds_executing = false;
        return 1;
    }

    const BlockFunction bridge = jit_interpretOneTable[cpu][thumb];
    if (jit_lineIsWornOut(start)) {
        // A bridge reads its instruction every time, so no write need drop it.
        jit_blockSlot(cpu, start) = {.function = bridge, .key = jit_blockKey(start, thumb)};
        return bridge(0);
    }
    if (!jit_mayCompile())
        return bridge(0);

    // No block is running: blocks return before the next is looked up.
    if (jit_codeSize() > maxCodeSize)
        releaseAllBlocks();
    return compileAndRun(cpu, thumb, start, *offset);
}

u32 jit_execOtherBlock(Cpu cpu, u32 cycleBudget) {
    const armcpu_state& state = armcpu(cpu);
    if (const BlockFunction block = jit_findBlock(cpu, state.instructionAddr, state.InThumbState()))
        return block(cycleBudget);
    return jit_compileBlock(cpu);
}

void jit_reset(bool jitOn, u32 maxBlockSize) {
    jit_maxBlockSize = maxBlockSize;
    nds_report("CPU mode: %s", jitOn ? "JIT" : "Interpreter");
    if (jitOn)
        nds_report("JIT max block size %d instruction(s)", jit_maxBlockSize);
    releaseAllBlocks();
    jit_resetLimits();
}

} // namespace kazo::nds
