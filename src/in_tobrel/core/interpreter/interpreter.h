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

// Runs instructions as armcpu_step does, one and then more until the processor's `time` reaches `limit`, the slice
// ends or the processor halts, with nds_timer at the start of each. Returns the time.
template <Cpu cpu>
u64 armcpu_run(u64 time, u64 limit);

} // namespace kazo::nds
