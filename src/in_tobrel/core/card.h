// The controller of the game-card slot, which sends a command to the card and hands its answer over word by word. Data
// is ready at once, is never encrypted, and raises no interrupt.
#pragma once

#include "in_tobrel/core/cpu.h"

#include <array>

namespace kazo::nds {

// The first byte of a command.
enum class CardCommand : u8 {
    ReadHeader = 0x00,
    StartEncryption = 0x3C,
    Dummy = 0x9F,
    ReadData = 0xB7,
    ReadChipId = 0xB8,
};

struct CardTransfer {
    CardCommand code() const { return static_cast<CardCommand>(command[0]); }

    std::array<u8, 8> command{};
    u32 address = 0;        // On the card, of the next word.
    u32 count = 0;          // Of the words that are still to be read.
    bool encrypted = false; // No further command is understood then.
};

inline std::array<CardTransfer, cpuCount> card_transfers;

void card_writeControl(Cpu cpu, u32 value);
u32 card_readData(Cpu cpu);

} // namespace kazo::nds
