// The cartridge's save chip, or rather its absence. A rip carries no saved game, so the device never gets a file or a
// size, and its two registers, AUXSPICNT and AUXSPIDATA, are plain storage that does not lead here.
#pragma once

#include "common/bytes.h"

#include <string>

namespace kazo::nds {

struct BackupDevice {
    // Keeps the file name.
    void reset() {
        data.clear();
        addressSize = 0;
    }

    Bytes data;
    s8 addressSize = 0; // In bytes.
    std::string fileName;
};

inline BackupDevice backupDevice;

} // namespace kazo::nds
