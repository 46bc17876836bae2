// The two processors and their memory, with the recompiler on and without the rest of the machine.
#pragma once

#include "in_tobrel/core/bios/bios.h"
#include "in_tobrel/core/cp15.h"
#include "in_tobrel/core/system.h"
#include "in_tobrel/recompiler/recompiler.h"

#include <span>

namespace kazo::nds::test {

inline void ResetProcessors() {
    mmu_init();
    mmu_reset();
    for (const Cpu cpu : {ARM9, ARM7}) {
        armcpu_init(armcpu(cpu), cpu);
        armcpu(cpu).swiTable = cpu == ARM9 ? &bios_swiTableArm9 : &bios_swiTableArm7;
    }
    cp15_reset(armcpu_arm9);
    jit_reset(true, 100);
    // A jump out of executable memory clears this, so it is set again for the next test.
    nds_executing = true;
}

inline void PlaceCode(Cpu cpu, u32 address, std::span<const u32> opcodes, bool thumb) {
    for (const u32 opcode : opcodes) {
        // Memory is looked up again for each opcode, so that code can run on from one region into
        // the next.
        const Memory memory = mmu_memoryAt(cpu, address);
        thumb ? memory.Store<u16>(address, opcode) : memory.Store<u32>(address, opcode);
        address += thumb ? 2 : 4;
    }
}

inline u32 RunBlock(Cpu cpu) {
    return cpu == ARM9 ? armcpu_execBlock<ARM9>() : armcpu_execBlock<ARM7>();
}

// The state is set on every call, so a THUMB run does not leak into the ARM run after it.
inline u32 RunBlockAt(Cpu cpu, u32 address, bool thumb = false) {
    armcpu(cpu).instructionAddr = address;
    armcpu(cpu).SetThumbState(thumb);
    return RunBlock(cpu);
}

} // namespace kazo::nds::test
