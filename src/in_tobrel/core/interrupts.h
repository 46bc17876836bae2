// Each processor's interrupt controller: a master enable, and an enable bit and a request flag for every source.
#pragma once

#include "in_tobrel/core/cpu.h"
#include "in_tobrel/core/system.h"

#include <array>

namespace kazo::nds {

// Bits of IE and IF.
enum Irq : u32 {
    irqVBlank = 1 << 0,
    irqHBlank = 1 << 1,
    irqVCount = 1 << 2,
    irqTimer0 = 1 << 3, // And the next three.
    irqDma0 = 1 << 8,   // Likewise.
    irqIpcSync = 1 << 16,
    irqIpcSendEmpty = 1 << 17,
    irqIpcReceiveNotEmpty = 1 << 18,
    irqGeometryFifo = 1 << 21,
};

inline std::array<u32, cpuCount> mmu_ime;
inline std::array<u32, cpuCount> mmu_ie;
inline std::array<u32, cpuCount> mmu_if;

inline void mmu_requestIrq(Cpu cpu, u32 sources) {
    mmu_if[cpu] |= sources;
    nds_reschedule();
}

inline void mmu_acknowledgeIrq(Cpu cpu, u32 sources) {
    // The ARM9's geometry request is a level, which a write cannot end.
    mmu_if[cpu] &= ~(cpu == ARM9 ? sources & ~irqGeometryFifo : sources);
    nds_reschedule();
}

// Whether an enabled source asks for an interrupt, whatever the master enable says.
inline bool mmu_irqPending(Cpu cpu) {
    return (mmu_ie[cpu] & mmu_if[cpu]) != 0;
}

} // namespace kazo::nds
