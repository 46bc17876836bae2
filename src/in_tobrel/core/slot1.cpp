/*
 * Answers the card controller in two steps that share the processor's CardTransfer. A write to
 * ROMCTRL turns the command bytes into a start address and a number of words; reads of CARDDATA
 * then fetch the word at the transfer's current address. Reading does not move that address, since
 * the transfer is const there.
 */
#include "in_tobrel/core/slot1.h"

#include "in_tobrel/core/card.h"
#include "in_tobrel/core/cartridge.h"
#include "in_tobrel/core/io_registers.h"

namespace kazo::nds {
namespace {

constexpr u32 pageSize = 0x200;
constexpr u32 secureAreaEnd = 0x8000;
constexpr u32 chipId = 0;

bool readsRom(const CardTransfer& transfer) {
    return transfer.code() == CardCommand::ReadHeader || transfer.code() == CardCommand::ReadData;
}

void retailCard_write32(Cpu cpu, u32 address, u32 /*value*/) {
    if (address != Reg::ROMCTRL)
        return;
    CardTransfer& transfer = card_transfers[cpu];
    if (readsRom(transfer)) {
        const auto& command = transfer.command;
        // The address follows the command code, highest byte first: 00 01 82 00 means 0x00018200.
        transfer.address = u32{command[1]} << 24 | command[2] << 16 | command[3] << 8 | command[4];
        // Counted in words, so a page of 0x200 bytes makes 128.
        transfer.count = pageSize / 4;
    } else {
        transfer.address = 0;
        transfer.count = transfer.code() == CardCommand::ReadChipId ? 1 : 0;
    }
}

u32 retailCard_read32(Cpu cpu, u32 address) {
    const CardTransfer& transfer = card_transfers[cpu];
    if (address != Reg::CARDDATA || !readsRom(transfer))
        return chipId;
    u32 offset = transfer.address & cartImage.mask;
    // A game cannot read the secure area back: it gets the first page behind it.
    if (transfer.code() == CardCommand::ReadData && offset < secureAreaEnd)
        offset = secureAreaEnd + offset % pageSize;
    return offset < cartImage.length ? cartridge_read<u32>(offset & ~3u) : 0xFFFFFFFF;
}

} // namespace

const CardSlotDevice retailCard = {"Retail", "Slot1 Retail card emulation", retailCard_write32, retailCard_read32};

} // namespace kazo::nds
