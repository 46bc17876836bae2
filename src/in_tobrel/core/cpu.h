// The numbers of the two processors, which index every table and record that exists once for each.
#pragma once

#include "common/types.h"

namespace kazo::nds {

enum Cpu : u32 { ARM9, ARM7 };

inline constexpr u32 cpuCount = 2;

} // namespace kazo::nds
