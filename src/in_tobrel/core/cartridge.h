// The contents of the cartridge. They belong to whoever selected them; the core only reads.
#pragma once

#include "common/bytes.h"

#include <span>

namespace kazo::nds {

// Empty while no cartridge is selected.
inline std::span<const u8> mmu_cartridge;

// What the card makes of an address: it is masked, and then must lie below `length`.
struct CartridgeGeometry {
    u32 length = 0;
    u32 mask = 0;
};

inline CartridgeGeometry cartImage;

inline void nds_setCartridge(std::span<const u8> data) {
    mmu_cartridge = data;
    cartImage.length = data.empty() ? 0 : static_cast<u32>(data.size() - 1);
    cartImage.mask = std::bit_ceil(cartImage.length) - 1;
}

inline void nds_clearCartridge() {
    nds_setCartridge({});
}

// Bytes beyond the end read 0xFF, as blank ROM does.
template <typename T>
T cartridge_read(u32 offset) {
    auto value = static_cast<T>(~0u);
    if (offset < mmu_cartridge.size())
        std::memcpy(&value, &mmu_cartridge[offset], std::min(sizeof value, mmu_cartridge.size() - offset));
    return value;
}

} // namespace kazo::nds
