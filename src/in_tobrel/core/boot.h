// Start-up, reset and shut-down. No boot ROM runs: a reset copies the cartridge's two programs into memory, leaves
// behind what a real boot would, and points the processors at their entries.
#pragma once

namespace kazo::nds {

const char* nds_versionString();

// Returns 0, or -1 if the sound unit cannot start.
int nds_startup();
void nds_shutdown();

// Does nothing without a cartridge. It neither sets nor needs nds_executing.
void nds_reset();

} // namespace kazo::nds
