// The little code that stands in the two BIOS images: exception vectors, and the way into a guest's interrupt handler.
// The calls of the BIOS do not come this way; see bios/bios.h.
#pragma once

namespace kazo::nds {

// Fills both images, and gives each processor its table of calls. The logo is taken from the cartridge.
void nds_installBios();

} // namespace kazo::nds
