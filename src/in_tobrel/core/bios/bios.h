// The calls of the two BIOSes, done natively. No BIOS image is ever run, and a copy or an expansion takes no emulated
// time to speak of.
#pragma once

#include "in_tobrel/core/armcpu.h"

namespace kazo::nds {

// By SWI number, modulo 32.
extern const SwiTable bios_swiTableArm9;
extern const SwiTable bios_swiTableArm7;

} // namespace kazo::nds
