// What sits in the game-card slot: a retail card that answers with the cartridge's contents. It has no state of its
// own, but works on the controller's CardTransfer.
#pragma once

#include "in_tobrel/core/cpu.h"

#include <string_view>

namespace kazo::nds {

// The controller reaches a card with 32-bit accesses only, named by the register that the guest has used.
struct CardSlotDevice {
    std::string_view name;
    std::string_view info;
    void (*write32)(Cpu cpu, u32 address, u32 value);
    u32 (*read32)(Cpu cpu, u32 address);
};

extern const CardSlotDevice retailCard;
inline const CardSlotDevice& slot1Current = retailCard;

} // namespace kazo::nds
