// Reads of the I/O registers. A register that is not named here, or not at that width, is plain storage.

#include "in_tobrel/core/io.h"

#include "in_tobrel/core/card.h"
#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/dma.h"
#include "in_tobrel/core/interrupts.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/ipc.h"
#include "in_tobrel/core/math_units.h"
#include "in_tobrel/core/mmu.h"
#include "in_tobrel/core/mmu_banks.h"
#include "in_tobrel/core/sound/spu.h"
#include "in_tobrel/core/timers.h"

#include <optional>

namespace kazo::nds {
namespace {

// The whole 32-bit register that an access reads from. Nothing, if that is the storage.
using Word = std::optional<u32>;

// Bits 3-2 of the address number the timer. A word has the counter in its low half and the
// control, from storage, in its high half. Bytes, and a halfword of the control, come from storage
// alone.
Word readTimer(Cpu cpu, u32 address, u32 size) {
    const u32 index = bits<3, 2>(address);
    if (size == 4)
        return u32{mmu_io(cpu).Load<u16>(address + 2)} << 16 | nds_timers[cpu][index].counter;
    return size == 2 && address % 4 == 0 ? Word(timer_read(cpu, index)) : std::nullopt;
}

// An access to the upper half is reported but still gets the whole register, from which io_read
// takes its part.
u32 readMathControl(const char* name, u32 control, u32 address, u32 size) {
    if (address % 4 >= 2)
        nds_report("ERROR %ubit %s+%u READ", 8 * size, name, address % 4);
    return control;
}

Word readArm9Register(u32 address, u32 size) {
    switch (address & ~3u) {
    case Reg::AUXSPICNT: return size == 2 && address == Reg::AUXSPICNT ? Word(0) : std::nullopt;
    // WRAMCNT is the top byte of this word. A halfword at offset 2 ends past it and gets the
    // control in its high byte, with 0 below; a byte at offset 2 stops short of it and reads the
    // storage.
    case Reg::VRAMCNT_E: return address + size > Reg::WRAMCNT ? Word(mmu_wramControl << 24) : std::nullopt;
    case Reg::DIVCNT: return readMathControl("DIVCNT", div_readControl(), address, size);
    case Reg::SQRTCNT: return readMathControl("SQRTCNT", sqrt_readControl(), address, size);
    default: return std::nullopt;
    }
}

// Answers through the storage: the present WRAM control is put there first, and the empty result
// makes io_read load it along with its neighbours. That load must therefore come after this call.
Word readArm7Register(u32 address, u32 size) {
    if (address <= Reg::WRAMSTAT && address + size > Reg::WRAMSTAT)
        mmu_arm7Io.Store<u8>(Reg::WRAMSTAT, mmu_wramControl);
    return std::nullopt;
}

template <Cpu cpu, u32 size>
Word readRegister(u32 address) {
    if (Reg::isDma(address)) {
        if (size == 1)
            dma_warnOfByteAccess();
        return dma_readRegister(cpu, address);
    }
    // The case is chosen by the aligned word, so the halves and bytes of a register arrive here
    // too, and each case decides which widths it serves.
    switch (address & ~3u) {
    case Reg::TM0CNT:
    case Reg::TM1CNT:
    case Reg::TM2CNT:
    case Reg::TM3CNT: return readTimer(cpu, address, size);
    case Reg::IME: return size > 1 && address == Reg::IME ? Word(mmu_ime[cpu]) : std::nullopt;
    case Reg::IE: return size > 1 ? Word(mmu_ie[cpu]) : std::nullopt;
    case Reg::IF: return mmu_if[cpu];
    // Reading takes from the FIFO, so only a full word does it; a narrower access gets the
    // storage.
    case Reg::IPCFIFORECV: return size == 4 ? Word(ipc_readFifo(cpu)) : std::nullopt;
    case Reg::CARDDATA: return size == 4 ? Word(card_readData(cpu)) : std::nullopt;
    default: return cpu == ARM9 ? readArm9Register(address, size) : readArm7Register(address, size);
    }
}

} // namespace

template <Cpu cpu, typename T>
T io_read(u32 address) {
    // Sound registers go to the SPU by their low 12 bits, 0x04000504 as 0x504, before any other
    // lookup.
    if (cpu == ARM7 && Reg::isSound(address))
        return spu_read<T>(bits<11, 0>(address));
    const Word word = readRegister<cpu, sizeof(T)>(address);
    return word ? registerPart<T>(*word, address) : mmu_io(cpu).Load<T>(address);
}

// The template is defined in this file alone, so each processor and width that callers use has to
// be instantiated here.
template u8 io_read<ARM9, u8>(u32);
template u16 io_read<ARM9, u16>(u32);
template u32 io_read<ARM9, u32>(u32);
template u8 io_read<ARM7, u8>(u32);
template u16 io_read<ARM7, u16>(u32);
template u32 io_read<ARM7, u32>(u32);

} // namespace kazo::nds
