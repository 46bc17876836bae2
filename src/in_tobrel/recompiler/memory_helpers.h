// The functions through which generated code reaches guest memory. Each takes any address, and returns cycles.
#pragma once

#include "in_tobrel/core/cpu.h"
#include "in_tobrel/core/isa/operations.h"

namespace kazo::nds {

// These return the cycles of the whole instruction. An instruction nearly always stays with the memory that it first
// reached, so there is a helper for each memory that is quickest there; `likelyAddress` chooses it.
using LoadHelper = u32 (*)(u32 address, u32* destination);
using StoreHelper = u32 (*)(u32 address, u32 value);
LoadHelper jit_loadHelper(Cpu cpu, Transfer transfer, u32 likelyAddress);
StoreHelper jit_storeHelper(Cpu cpu, Transfer transfer, u32 likelyAddress);

// Whether a store may halt the processor: only a byte that the ARM7 writes to HALTCNT does, but any address may turn
// out to be that one, whatever the helper guessed.
bool jit_storeMayHalt(Cpu cpu, Transfer transfer);

// The others return only the time of their accesses.

// `pair` points at two registers.
using DoubleHelper = u32 (*)(u32 address, u32* pair);
DoubleHelper jit_ldrdStrdHelper(Cpu cpu, bool load);

using SwapHelper = u32 (*)(u32 address, u32* destination, u32 value);
SwapHelper jit_swpHelper(Cpu cpu, bool byte);

// Moves `count` registers from `address` on. Their numbers are the nibbles of `low` and then of `high`, lowest first.
using BlockHelper = u32 (*)(u32 address, u32 low, u32 high, u32 count);
BlockHelper jit_ldmStmHelper(Cpu cpu, bool load, bool up);

} // namespace kazo::nds
