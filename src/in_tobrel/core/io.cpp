/*
 * Brings the devices behind the I/O registers to their starting state and releases the firmware's
 * memory at the end. Start-up allocates that memory and then runs the common reset, which does not
 * touch it.
 */
#include "in_tobrel/core/io.h"

#include "in_tobrel/core/backup.h"
#include "in_tobrel/core/card.h"
#include "in_tobrel/core/dma.h"
#include "in_tobrel/core/firmware.h"
#include "in_tobrel/core/interrupts.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/ipc.h"
#include "in_tobrel/core/math_units.h"
#include "in_tobrel/core/memory.h"
#include "in_tobrel/core/spi.h"
#include "in_tobrel/core/timers.h"

namespace kazo::nds {

void io_init() {
    serialMemory_setType(firmwareFlash, SerialMemoryType::Firmware);
    serialMemory_allocate(firmwareFlash, firmwareSize);
    io_reset();
}

void io_reset() {
    mmu_ime = mmu_ie = mmu_if = {};
    nds_timers = {};
    div_unit = {};
    sqrt_unit = {};
    card_transfers = {};
    ipc_clearFifo(ARM9);
    ipc_clearFifo(ARM7);
    dma_reset();
    spi_reset();
    backupDevice.reset();
    // Written straight to the ARM7's storage, so it must follow the memory's reset, which clears
    // it.
    mmu_arm7Io.Store<u8>(Reg::POWCNT2, Reg::powerToSpeakers);
}

void io_deinit() {
    serialMemory_clear(firmwareFlash);
}

} // namespace kazo::nds
