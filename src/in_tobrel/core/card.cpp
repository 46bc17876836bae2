/*
 * A write to the control register latches the eight command bytes, sets how many words the answer
 * has and flags them as ready. Reads then count the words down, and the last one clears the busy
 * and ready bits. What lies between the two is kept in card_transfers, one record for each
 * processor.
 */
#include "in_tobrel/core/card.h"

#include "common/bits.h"
#include "in_tobrel/core/dma.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/memory.h"
#include "in_tobrel/core/slot1.h"

namespace kazo::nds {
namespace {

constexpr u32 controlDataReady = 1 << 23;
constexpr u32 controlBusy = 1u << 31;
constexpr u32 dummyWords = 0x800;

// A size field of 1 gives (0x100 << 1) / 4 = 128 words, 0 gives none, and 7 a single word.
constexpr u32 blockWords(u32 control) {
    const u32 size = bits<26, 24>(control);
    return size == 0 ? 0 : size == 7 ? 1 : (0x100 << size) / 4;
}

void startCommand(Cpu cpu, u32 control) {
    CardTransfer& transfer = card_transfers[cpu];
    transfer.count = blockWords(control);
    switch (transfer.code()) {
    case CardCommand::StartEncryption: transfer.encrypted = true; break;
    case CardCommand::Dummy:
        transfer.address = 0;
        transfer.count = dummyWords;
        break;
    default: slot1Current.write32(cpu, Reg::ROMCTRL, control);
    }
}

void endTransfer(Cpu cpu, u32 control) {
    mmu_io(cpu).Store<u32>(Reg::ROMCTRL, control & ~(controlBusy | controlDataReady));
}

} // namespace

void card_writeControl(Cpu cpu, u32 value) {
    CardTransfer& transfer = card_transfers[cpu];
    for (u32 i = 0; i < transfer.command.size(); ++i)
        transfer.command[i] = mmu_io(cpu).Load<u8>(Reg::CARDCOMMAND + i);

    if ((value & controlBusy) && !transfer.encrypted)
        startCommand(cpu, value);
    else
        transfer.address = transfer.count = 0;

    // Without words to read, no read would ever clear the busy bit, so the command ends here.
    if (transfer.count == 0) {
        endTransfer(cpu, value);
    } else {
        mmu_io(cpu).Store<u32>(Reg::ROMCTRL, value | controlDataReady);
        dma_triggerMode(DmaMode::Card);
    }
}

u32 card_readData(Cpu cpu) {
    CardTransfer& transfer = card_transfers[cpu];
    if (transfer.count == 0)
        return 0;
    // These two commands are not passed on to the slot's device, so their words read as all ones.
    const bool answered = transfer.code() != CardCommand::StartEncryption && transfer.code() != CardCommand::Dummy;
    const u32 value = answered ? slot1Current.read32(cpu, Reg::CARDDATA) : 0xFFFFFFFF;
    transfer.address += 4;
    if (--transfer.count == 0)
        endTransfer(cpu, mmu_io(cpu).Load<u32>(Reg::ROMCTRL));
    return value;
}

} // namespace kazo::nds
