// How the two processors talk to each other: four bits each way in IPCSYNC, and a queue of sixteen words each way.
// IPCSYNC and IPCFIFOCNT are kept up to date in the I/O storage, where the guest reads them.
#pragma once

#include "in_tobrel/core/cpu.h"

namespace kazo::nds {

// `cpu` is the processor that makes the access.
void ipc_writeSync(Cpu cpu, u32 value);
void ipc_writeFifoControl(Cpu cpu, u32 value);
void ipc_sendFifo(Cpu cpu, u32 value);
u32 ipc_readFifo(Cpu cpu);

// Empties and disables the queue that `cpu` sends through.
void ipc_clearFifo(Cpu cpu);

} // namespace kazo::nds
