// Moves between the registers and memory, which ARM and THUMB instructions share.
#pragma once

#include "in_tobrel/core/armcpu.h"

#include <bit>

namespace kazo::nds {

// The value as it arrives in a register. An unaligned word comes rotated, so that the byte addressed is the lowest;
// an unaligned halfword is just the aligned one.
template <Cpu cpu, Transfer transfer>
[[gnu::always_inline]] inline u32 loadValue(u32 address) {
    const u32 value = mmu_fastRead<cpu, UnitOf<transfer>>(address);
    if constexpr (transfer == Transfer::Ldr)
        return std::rotr(value, static_cast<int>(8 * bits<1, 0>(address)));
    else
        return isSigned(transfer) ? signExtend<8 * sizeOf(transfer)>(value) : value;
}

// Loads or stores R[rd], and returns the cycles.
template <Cpu cpu, Transfer transfer>
[[gnu::always_inline]] inline u32 transferRegister(u32 rd, u32 address) {
    using Unit = UnitOf<transfer>;
    if constexpr (isLoad(transfer))
        armcpu(cpu).R[rd] = loadValue<cpu, transfer>(address);
    else
        mmu_fastWrite<cpu, Unit>(address, static_cast<Unit>(armcpu(cpu).R[rd]));
    return mmu_instructionCycles<cpu>(isLoad(transfer) ? 3 : 2, mmu_accessTime<cpu, Unit>(address));
}

struct BlockResult {
    // What a write-back gives the base.
    u32 end;
    u32 accessTime;
};

// Loads or stores the registers of `list`, the lowest at the lowest address, starting from the end next to `base`.
template <Cpu cpu, bool load, bool up, bool before>
inline BlockResult transferBlock(u32 base, u32 list) {
    constexpr u32 step = up ? 4 : -4;
    BlockResult block{base, 0};
    while (list != 0) {
        const u32 index = up ? std::countr_zero(list) : 31 - std::countl_zero(list);
        list ^= 1u << index;
        const u32 address = before ? block.end + step : block.end;
        if constexpr (load)
            armcpu(cpu).R[index] = mmu_fastRead<cpu, u32>(address);
        else
            mmu_fastWrite<cpu, u32>(address, armcpu(cpu).R[index]);
        block.end += step;
        block.accessTime += mmu_accessTime<cpu, u32>(address);
    }
    return block;
}

// Goes to the word that was loaded into R15. On the ARM9 its bit 0 chooses the state; the ARM7 stays as it is.
template <Cpu cpu>
inline void branchToLoadedPc() {
    armcpu_state& state = armcpu(cpu);
    if constexpr (cpu == ARM9) {
        state.SetThumbState(bit<0>(state.R[PC]));
        state.Branch(state.R[PC] & ~1u);
    } else {
        state.BranchAligned(state.R[PC]);
    }
}

} // namespace kazo::nds
