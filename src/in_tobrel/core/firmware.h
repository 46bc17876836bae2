// The console's firmware flash, a serial memory on the ARM7's SPI bus. It answers reads, page writes and queries, but
// holds no firmware: every start of the machine finds it all zero.
#pragma once

#include "common/bytes.h"

#include <array>
#include <span>

namespace kazo::nds {

constexpr u32 firmwareSize = 0x40000;

enum class SerialMemoryType : u8 { None = 0, Firmware = 3 };

enum class FlashCommand : u8 {
    None = 0x00,
    Read = 0x03,
    WriteDisable = 0x04,
    ReadStatus = 0x05,
    WriteEnable = 0x06,
    PageWrite = 0x0A,
    ReadId = 0x9F,
};

struct SerialMemory {
    FlashCommand command = FlashCommand::None; // It lasts until the chip is deselected.
    u32 address = 0;                           // For ReadId, the index of the next byte.
    u8 addressBytesLeft = 0;
    bool writeEnable = false;
    Bytes data;
    bool writeable = false;
    SerialMemoryType type = SerialMemoryType::None;
};

inline SerialMemory firmwareFlash;

// Leaves the chip idle and empty.
void serialMemory_setType(SerialMemory& chip, SerialMemoryType type);
void serialMemory_allocate(SerialMemory& chip, u32 bytes);
void serialMemory_clear(SerialMemory& chip);

// Exchanges one byte.
u8 firmware_transfer(SerialMemory& chip, u8 in);
void firmware_deselect(SerialMemory& chip);

// CRC-16 with the reflected polynomial 0xA001, as the firmware and the BIOS use it.
u16 firmware_crc16(u16 start, std::span<const u8> data);

using UserSettings = std::array<u8, 0x70>;

// The image keeps two copies of the owner's settings. This finds the newer of those that are whole, if any is.
bool firmware_findUserSettings(std::span<const u8, firmwareSize> image, UserSettings& out);

} // namespace kazo::nds
