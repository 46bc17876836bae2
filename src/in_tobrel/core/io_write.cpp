// Writes to the I/O registers. A register that is not named here, or not at that width, is plain storage.

#include "in_tobrel/core/io.h"

#include "in_tobrel/core/armcpu.h"
#include "in_tobrel/core/card.h"
#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/dma.h"
#include "in_tobrel/core/interrupts.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/ipc.h"
#include "in_tobrel/core/math_units.h"
#include "in_tobrel/core/mmu_banks.h"
#include "in_tobrel/core/scanline.h"
#include "in_tobrel/core/slot1.h"
#include "in_tobrel/core/sound/spu.h"
#include "in_tobrel/core/spi.h"
#include "in_tobrel/core/timers.h"

namespace kazo::nds {
namespace {

// Each processor has its own timing of the GBA slot in these bits of EXMEMCNT. The others are the ARM9's to set.
constexpr u16 exmemOwnBits = 0x007F;

constexpr u8 haltUntilIrq = 0x80;
constexpr u8 haltAndSleep = 0xC0;

// The entry addresses in the copy of the cartridge's header.
constexpr u32 headerArm9Entry = 0x027FFE24;
constexpr u32 headerArm7Entry = 0x027FFE34;

// What it costs the host to lay the banks out again, in memory accesses.
constexpr u32 bankMappingWork = 128;

template <Cpu cpu, typename T>
void store(u32 address, T value) {
    mmu_io(cpu).Store<T>(address, value);
}

// The ARM9's store has to come first, because the ARM7's copy is then built from what the ARM9's
// storage holds. With 0x0013 at the ARM7, an ARM9 write of 0xE880 leaves 0xE880 at the ARM9 and
// 0xE893 at the ARM7. An ARM7 write changes only its own seven bits and never reaches the ARM9's
// copy.
void writeExmemControl(Cpu cpu, u16 value) {
    if (cpu == ARM9)
        store<ARM9>(Reg::EXMEMCNT, value);
    const u16 own = cpu == ARM7 ? value : mmu_arm7Io.Load<u16>(Reg::EXMEMCNT);
    store<ARM7, u16>(Reg::EXMEMCNT, (own & exmemOwnBits) | (mmu_arm9Io.Load<u16>(Reg::EXMEMCNT) & ~exmemOwnBits));
}

void writeBankControls(u32 address, u32 size, u32 value) {
    // The charge is by the width of the write, so a word costs 4 * 128 = 512 accesses.
    if (!nds_spendWork(size * bankMappingWork))
        return;
    // Each byte is a control of its own, handed on by its distance from VRAMCNT_A. The bound
    // matters for a word at VRAMCNT_H: it covers distances 8 and 9 and must not run on past
    // VRAMCNT_I.
    for (u32 i = 0; i < size && address + i <= Reg::VRAMCNT_I; ++i)
        mmu_writeVramControl(address + i - Reg::VRAMCNT_A, registerPart<u8>(value, i));
}

// Only the BIOS may write it. The end of the boot wipes the entry addresses.
void writePostFlag(u8 value) {
    // The ARM7's BIOS starts at address 0, so comparing with its size is enough to tell whether
    // the running instruction lies in it.
    if (armcpu_arm7.instructionAddr >= mmu_arm7Bios.size)
        return;
    // Only the step from 0 to 1 wipes the addresses. The old value must therefore be read before
    // the store below replaces it.
    if (value == 1 && mmu_arm7Io.Load<u8>(Reg::POSTFLG) == 0) {
        mmu_fastWrite<ARM9, u32>(headerArm9Entry, 0);
        mmu_fastWrite<ARM7, u32>(headerArm7Entry, 0);
    }
    store<ARM7>(Reg::POSTFLG, value);
}

void writeHaltControl(u8 value) {
    if (value == haltUntilIrq)
        armcpu_waitIRQ(armcpu_arm7);
    else if (value == haltAndSleep)
        nds_enterSleep();
    store<ARM7>(Reg::HALTCNT, value);
}

// Byte writes to the two control registers are reported and dropped. Masking the address folds the
// four bytes of each register into one case, and the remainder picks the suffix: 0x04000282 is
// reported as DIVCNT+2.
void writeArm9Register(u32 address, u8 value) {
    constexpr const char* divSuffixes[] = {"", "+1", "+2", "+3"};
    constexpr const char* sqrtSuffixes[] = {"", "1", "2", "3"};
    switch (address & ~3u) {
    case Reg::DIVCNT: return nds_report("ERROR 8bit DIVCNT%s WRITE", divSuffixes[address % 4]);
    case Reg::SQRTCNT: return nds_report("ERROR 8bit SQRTCNT%s WRITE", sqrtSuffixes[address % 4]);
    default: return store<ARM9>(address, value);
    }
}

void writeArm9Register(u32 address, u16 value) {
    switch (address) {
    case Reg::DIVCNT: div_writeControl(value); return div_start();
    case Reg::SQRTCNT: sqrt_writeControl(value); return sqrt_start();
    case Reg::DIV_NUMER:
    case Reg::DIV_NUMER + 2:
    // After the report the halfword is still stored, by the line below the switch.
    case Reg::DIV_NUMER + 4: nds_report("DIV: 16 write NUMER %08X. PLEASE REPORT! ", value); break;
    case Reg::DIV_DENOM:
    case Reg::DIV_DENOM + 2:
    case Reg::DIV_DENOM + 4: nds_report("DIV: 16 write DENOM %08X. PLEASE REPORT! ", value); break;
    }
    store<ARM9>(address, value);
}

void writeArm9Register(u32 address, u32 value) {
    switch (address) {
    case Reg::DIVCNT: return div_writeControl(value);
    case Reg::SQRTCNT: return sqrt_writeControl(value);
    case Reg::DIV_NUMER:
    case Reg::DIV_NUMER + 4:
    case Reg::DIV_DENOM:
    // The operand is stored before the unit is started, so the new half is in place by then. A
    // 64-bit operand written as two words starts the unit twice, and the second start has both
    // halves.
    case Reg::DIV_DENOM + 4: store<ARM9>(address, value); return div_start();
    case Reg::SQRT_PARAM:
    case Reg::SQRT_PARAM + 4: store<ARM9>(address, value); return sqrt_start();
    default: return store<ARM9>(address, value);
    }
}

void writeArm7Register(u32 address, u8 value) {
    switch (address) {
    case Reg::POSTFLG: return writePostFlag(value);
    case Reg::HALTCNT: return writeHaltControl(value);
    default: return store<ARM7>(address, value);
    }
}

void writeArm7Register(u32 address, u16 value) {
    switch (address) {
    case Reg::VCOUNT: return scanline_writeVcount(value);
    case Reg::SPICNT: return spi_writeControl(value);
    case Reg::SPIDATA: return spi_writeData(value);
    default: return store<ARM7>(address, value);
    }
}

// Keeps the call in writeOwnRegister resolvable for words: with the u8 and u16 overloads alone it
// would be ambiguous.
void writeArm7Register(u32 address, u32 value) {
    store<ARM7>(address, value);
}

template <Cpu cpu, typename T>
void writeOwnRegister(u32 address, T value) {
    // The ARM7 has to leave before the bank range is tested, since VRAMSTAT and WRAMSTAT lie at
    // the addresses of the ARM9's first bank controls.
    if (cpu == ARM7)
        return writeArm7Register(address, value);
    if (Reg::VRAMCNT_A <= address && address <= Reg::VRAMCNT_I)
        writeBankControls(address, sizeof(T), value);
    writeArm9Register(address, value);
}

// T is a halfword or a word here, as io_write sends bytes elsewhere. The reload is set before the
// control, so a word that does both hands over the control with the new reload in place. A word
// 0x00C0FC00 at TM1CNT gives timer 1 the reload 0xFC00 and the control 0x00C0.
template <Cpu cpu, typename T>
void writeTimer(u32 address, T value) {
    const u32 index = bits<3, 2>(address);
    if (address % 4 == 0)
        nds_timers[cpu][index].reload = static_cast<u16>(value);
    if (sizeof(T) == 4)
        store<cpu>(address, static_cast<u16>(value));
    if (const RegisterWrite written(address, value); written.touchesByte(2))
        timer_writeControl(cpu, index, registerPart<u16>(written.over(0), 2));
}

// The registers that both processors have, and that take halfwords and words.
template <Cpu cpu, typename T>
void writeWideRegister(u32 address, T value) {
    const RegisterWrite written(address, value);
    if (Reg::TM0CNT <= address && address < Reg::TM3CNT + 4)
        return writeTimer<cpu>(address, value);
    switch (address) {
    case Reg::IPCSYNC: return ipc_writeSync(cpu, value);
    case Reg::IPCFIFOCNT: return ipc_writeFifoControl(cpu, value);
    // A word is queued only by a write of full width; a halfword just goes to storage.
    case Reg::IPCFIFOSEND: return sizeof(T) == 4 ? ipc_sendFifo(cpu, value) : store<cpu>(address, value);
    case Reg::ROMCTRL:
    // A write to either half is completed with the other half from storage, so the card code gets
    // a whole control word.
    case Reg::ROMCTRL + 2: return card_writeControl(cpu, written.over(mmu_io(cpu).Load<u32>(Reg::ROMCTRL)));
    case Reg::CARDDATA: return sizeof(T) == 4 ? slot1Current.write32(cpu, address, value) : store<cpu>(address, value);
    case Reg::EXMEMCNT:
        return sizeof(T) == 2 ? writeExmemControl(cpu, static_cast<u16>(value)) : store<cpu>(address, value);
    case Reg::IME:
        // Only bit 0 switches interrupts, while the storage keeps the value as written, widened to
        // a word. Rescheduling comes last so that it works from the new state.
        mmu_ime[cpu] = bits<0, 0>(value);
        store<cpu, u32>(address, value);
        return nds_reschedule();
    case Reg::IE:
    // The enabled interrupts live in mmu_ie, not in the storage, and a halfword replaces just its
    // half: 0x0008 at IE + 2 turns 0x00010001 into 0x00080001.
    case Reg::IE + 2: mmu_ie[cpu] = written.over(mmu_ie[cpu]); return nds_reschedule();
    default: return writeOwnRegister<cpu>(address, value);
    }
}

} // namespace

template <Cpu cpu, typename T>
void io_write(u32 address, T value) {
    // The sound test needs the processor as well as the address; from the ARM9 the same addresses
    // go through the later branches.
    if (cpu == ARM7 && Reg::isSound(address)) {
        spu_write(bits<11, 0>(address), value);
    } else if (Reg::isDma(address)) {
        if (sizeof(T) == 1)
            dma_warnOfByteAccess();
        dma_writeRegister(cpu, address, {address, value});
    } else if ((address & ~3u) == Reg::IF) {
        // Bytes outside the write count as zero, so they acknowledge nothing. Merging with the
        // pending flags instead would acknowledge interrupts the guest did not name.
        mmu_acknowledgeIrq(cpu, RegisterWrite(address, value).over(0));
    } else if constexpr (sizeof(T) == 1) {
        writeOwnRegister<cpu>(address, value);
    } else {
        writeWideRegister<cpu>(address, value);
    }
}

// The template's body is in this source file, so callers elsewhere link against these instances,
// one for each processor and width.
template void io_write<ARM9, u8>(u32, u8);
template void io_write<ARM9, u16>(u32, u16);
template void io_write<ARM9, u32>(u32, u32);
template void io_write<ARM7, u8>(u32, u8);
template void io_write<ARM7, u16>(u32, u16);
template void io_write<ARM7, u32>(u32, u32);

} // namespace kazo::nds
