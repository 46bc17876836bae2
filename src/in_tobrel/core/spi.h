// The ARM7's serial bus, with the power manager, the firmware flash and the touch screen on it. A transfer takes no
// time, and nobody ever touches the screen.
#pragma once

#include "common/types.h"

namespace kazo::nds {

void spi_reset();

void spi_writeControl(u16 value);
// The device's answer is left in SPIDATA.
void spi_writeData(u16 value);

} // namespace kazo::nds
