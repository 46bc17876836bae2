// The interpreter: a handler for each form of instruction and each processor. Both run all of ARMv5TE, though the
// real ARM7 is an ARMv4T; they differ in their memory, in their timing, and in whether a load of R15 can change state.
#pragma once

#include "in_tobrel/core/armcpu.h"
#include "in_tobrel/core/isa/arm.h"
#include "in_tobrel/core/isa/thumb.h"
#include "in_tobrel/core/system.h"

#include <algorithm>
#include <array>

namespace kazo::nds {

// Runs an instruction whose condition has passed, and returns its cycles. `instructionAddr`, `nextInstructionAddr`
// and R15 are as armcpu_prefetch leaves them. A branch target may be left for the next fetch to align.
using OpHandler = u32 (*)(u32 opcode);

extern const std::array<std::array<OpHandler, arm::tableSize>, cpuCount> armcpu_armOpTable;
extern const std::array<std::array<OpHandler, thumb::tableSize>, cpuCount> armcpu_thumbOpTable;

template <Cpu cpu>
inline u32 armcpu_executeArm(u32 opcode) {
    if (!arm::conditionPasses(opcode, armcpu(cpu).CPSR))
        return 1;
    return armcpu_armOpTable[cpu][arm::tableIndex(opcode)](opcode);
}

template <Cpu cpu>
inline u32 armcpu_executeThumb(u32 opcode) {
    return armcpu_thumbOpTable[cpu][thumb::tableIndex(opcode)](opcode);
}

// An opcode of an instruction set, and its handler. The two together are the key, so a slot never gives a wrong
// handler whatever memory holds now: at worst it decodes again.
struct DecodedInstruction {
    u64 key = 0;
    OpHandler handler = nullptr;
};

// Nothing matches 0.
constexpr u64 armcpu_decodedKey(u32 opcode, bool thumb) {
    return u64{opcode} | u64{thumb + 1u} << 32;
}

// The instructions last run, by address.
inline constexpr u32 armcpu_decodedSlots = 8192;
inline std::array<std::array<DecodedInstruction, armcpu_decodedSlots>, cpuCount> armcpu_decodedInstructions;

template <Cpu cpu>
[[gnu::noinline]] OpHandler armcpu_decode(DecodedInstruction& slot, u32 opcode, bool thumb) {
    slot.key = armcpu_decodedKey(opcode, thumb);
    slot.handler =
        thumb ? armcpu_thumbOpTable[cpu][thumb::tableIndex(opcode)] : armcpu_armOpTable[cpu][arm::tableIndex(opcode)];
    return slot.handler;
}

template <Cpu cpu>
[[gnu::always_inline]] inline OpHandler armcpu_handlerOf(u32 slot, u32 opcode, bool thumb) {
    DecodedInstruction& decoded = armcpu_decodedInstructions[cpu][slot % armcpu_decodedSlots];
    if (decoded.key != armcpu_decodedKey(opcode, thumb)) [[unlikely]]
        return armcpu_decode<cpu>(decoded, opcode, thumb);
    return decoded.handler;
}

// Runs the instruction that has been fetched, and fetches the next. Returns the cycles.
template <Cpu cpu>
inline u32 armcpu_step() {
    const armcpu_state& state = armcpu(cpu);
    const u32 cycles =
        state.InThumbState() ? armcpu_executeThumb<cpu>(state.instruction) : armcpu_executeArm<cpu>(state.instruction);
    armcpu_prefetch<cpu>();
    return cycles;
}

// The processor's time, in ARM9 cycles, after an instruction of `cycles` of its own. The debug SWI takes none, and a
// memory full of it must not hold time still.
template <Cpu cpu>
constexpr u64 armcpu_advance(u64 time, u32 cycles) {
    return time + (cpu == ARM9 ? 1 : 2) * u64{std::max(cycles, 1u)};
}

// Whether a processor that has just run an instruction must stop.
template <Cpu cpu>
inline bool armcpu_stops(u64 time, u64 limit) {
    return time >= limit || !nds_sliceGoesOn() || armcpu(cpu).halted;
}

// The loop of armcpu_run in one instruction set. Returns false when the processor changes to the other one.
//
// The fetch reads the memory that it stays in directly, and the handler comes from the decoded instructions. Between
// two instructions that follow each other nothing waits for the address that the first has stored, so a mispredicted
// handler costs little more than the refill of the pipeline.
template <Cpu cpu, bool thumb>
bool armcpu_runIn(u64& timeOut, u64 limit) {
    using Unit = std::conditional_t<thumb, u16, u32>;
    constexpr u32 size = sizeof(Unit);
    armcpu_state& state = armcpu(cpu);
    u32 address = state.instructionAddr;
    u32 opcode = state.instruction;
    CodeWindow window;
    u32 slot = address / 2;
    u64 time = timeOut;
    for (;;) {
        nds_timer = time;
        const OpHandler handler = armcpu_handlerOf<cpu>(slot, opcode, thumb);
        u32 cycles;
        if (thumb || arm::condition(opcode) == Condition::AL) [[likely]]
            cycles = handler(opcode);
        else
            cycles = arm::conditionPasses(opcode, state.CPSR) ? handler(opcode) : 1;
        time = armcpu_advance<cpu>(time, cycles);

        if (state.InThumbState() != thumb) [[unlikely]] {
            armcpu_prefetch<cpu>();
            timeOut = time;
            return false;
        }
        if (state.nextInstructionAddr == address + size) [[likely]] {
            address += size;
            slot += size / 2;
        } else {
            address = state.nextInstructionAddr & ~(size - 1);
            slot = address / 2;
        }
        state.instructionAddr = address;
        state.nextInstructionAddr = address + size;
        state.R[PC] = address + 2 * size;
        opcode = mmu_fetchThrough<cpu, Unit>(window, address);
        state.instruction = opcode;
        if (armcpu_stops<cpu>(time, limit)) {
            timeOut = time;
            return true;
        }
    }
}

// Runs instructions as armcpu_step does, one and then more until the processor's `time` reaches `limit`, the slice
// ends or the processor halts, with nds_timer at the start of each. Returns the time.
template <Cpu cpu>
u64 armcpu_run(u64 time, u64 limit) {
    while (!(armcpu(cpu).InThumbState() ? armcpu_runIn<cpu, true>(time, limit) : armcpu_runIn<cpu, false>(time, limit)))
        if (armcpu_stops<cpu>(time, limit))
            break;
    return time;
}

} // namespace kazo::nds
