// The I/O registers: what is behind 0x04000000-0x04FFFFFF on the ARM9, and 0x04000000-0x047FFFFF on the ARM7.
#pragma once

#include "in_tobrel/core/cpu.h"

namespace kazo::nds {

// T is u8, u16 or u32. `address` is aligned to it and has bits 31-28 clear.
template <Cpu cpu, typename T>
T io_read(u32 address);

template <Cpu cpu, typename T>
void io_write(u32 address, T value);

// The devices' share of start-up, reset and shut-down. It follows the memory's, which clears the registers' storage.
void io_init();
void io_reset();
void io_deinit();

} // namespace kazo::nds
