// The main processor's clock, until the bus that counts it is part of the library.

#include "in_kestan/bus/timing.h"

namespace kazo::snes {

SnesCpuState snesCpu;

} // namespace kazo::snes
