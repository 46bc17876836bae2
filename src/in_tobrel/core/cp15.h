// The system-control coprocessor of the ARM946E-S. It moves the exception vectors and the data TCM, and halts the
// ARM9; its cache and protection registers only hold their values.
#pragma once

#include "in_tobrel/core/armcpu.h"

#include <array>

namespace kazo::nds {

inline constexpr u32 cp15_number = 15;

struct cp15_state {
    static constexpr u32 highVectorsBit = 1 << 13;
    static constexpr u32 dtcmEnableBit = 1 << 16;
    static constexpr u32 itcmEnableBit = 1 << 18;
    // A write to `control` keeps the first bits and sets the second.
    static constexpr u32 writableControlBits = 0x000FF085;
    static constexpr u32 fixedControlBits = 0x78;
    // A write to `dtcmRegion` keeps the base and drops the size.
    static constexpr u32 dtcmBaseBits = 0x0FFFF000;

    u32 idCode = 0x41059461;
    u32 cacheType = 0x0F0D2112;
    u32 tcmSize = 0x00140180;
    u32 control = 0x00012078;
    u32 dataCacheConfig = 0;
    u32 instrCacheConfig = 0;
    u32 writeBufferControl = 0;
    u32 dataAccessPerm = 0x22222222;
    u32 instrAccessPerm = 0x22222222;
    std::array<u32, 8> regionBaseSize = {};
    u32 dataCacheLock = 0;
    u32 instrCacheLock = 0;
    u32 itcmRegion = 0x0000000C;
    u32 dtcmRegion = 0x0080000A;
    armcpu_state* cpu = nullptr;
};

extern cp15_state cp15_arm9;

// What an MCR or MRC names.
struct Cp15Register {
    u32 CRn;
    u32 CRm;
    u32 opcode1;
    u32 opcode2;

    bool operator==(const Cp15Register&) const = default;
};

inline constexpr Cp15Register cp15_control{1, 0, 0, 0};
inline constexpr Cp15Register cp15_waitForInterrupt{7, 0, 0, 4};
inline constexpr Cp15Register cp15_dtcmRegion{9, 1, 0, 0};

// The field of cp15_arm9 that MRC reads or MCR writes; null if there is none.
const u32* cp15_readableField(Cp15Register name);
u32* cp15_writableField(Cp15Register name);

// Leaves the data TCM where it is, though `dtcmRegion` says otherwise until the guest writes it.
void cp15_reset(armcpu_state& cpu);

// MCR and MRC. They change nothing and return false in User mode, and for a register that does not exist.
bool cp15_moveFromArm(u32 value, Cp15Register name);
bool cp15_moveToArm(u32& value, Cp15Register name);

} // namespace kazo::nds
