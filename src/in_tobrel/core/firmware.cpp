/*
 * Answers the firmware flash's serial protocol one byte at a time, and finds the owner's settings
 * in a firmware image. With no command under way, firmware_transfer takes a byte as a command; one
 * that needs further bytes stays in the chip's state and decides what those mean, until
 * firmware_deselect ends it. A page write gets through only after serialMemory_allocate has made
 * the chip writeable and WriteEnable has been sent. The search for settings works on the image it
 * is given, not on the chip, and uses the checksum to pass over damaged copies.
 */
#include "in_tobrel/core/firmware.h"

#include "in_tobrel/core/diagnostics.h"

#include <algorithm>
#include <optional>

namespace kazo::nds {
namespace {

constexpr std::array<u8, 3> flashId = {0x20, 0x40, 0x12};
constexpr u8 statusWriteEnable = 0x02;
constexpr u8 addressBytes = 3;

constexpr u32 userSettingsPointer = 0x20; // Where the image says, in units of 8 bytes, where the two copies lie.
constexpr u32 userSettingsStride = 0x100;
constexpr u32 userSettingsCounter = 0x70;
constexpr u32 userSettingsCrc = 0x72;

u8 beginCommand(SerialMemory& chip, u8 in) {
    const auto command = static_cast<FlashCommand>(in);
    switch (command) {
    case FlashCommand::None: break;
    case FlashCommand::WriteDisable: chip.writeEnable = false; break;
    case FlashCommand::WriteEnable: chip.writeEnable = chip.writeable; break;
    case FlashCommand::PageWrite:
        // A refused write leaves the command at None, so the bytes that follow are taken as new
        // commands.
        if (!chip.writeEnable)
            return 0;
        [[fallthrough]];
    case FlashCommand::Read:
    case FlashCommand::ReadStatus:
    case FlashCommand::ReadId:
        chip.command = command;
        chip.address = 0;
        chip.addressBytesLeft = addressBytes;
        break;
    default: nds_report("Unhandled FW command: %02X", in);
    }
    return in;
}

u8 transferData(SerialMemory& chip, u8 in) {
    if (chip.addressBytesLeft > 0) {
        // The high byte comes first: 0x01, 0x02 and 0x03 are shifted by 16, 8 and 0, which gives
        // 0x010203.
        chip.address |= u32{in} << (8 * --chip.addressBytesLeft);
        return in;
    }
    // Past the end the byte comes straight back and the address stays where it is, without
    // wrapping.
    if (chip.address >= chip.data.size())
        return in;
    u8& cell = chip.data[chip.address++];
    if (chip.command == FlashCommand::PageWrite)
        cell = in;
    return cell;
}

// How often a copy of the user settings has been updated. Nothing if it is damaged.
std::optional<u16> updateCounter(const u8* copy) {
    if (firmware_crc16(0xFFFF, {copy, sizeof(UserSettings)}) != loadLE<u16>(copy + userSettingsCrc))
        return std::nullopt;
    return loadLE<u16>(copy + userSettingsCounter);
}

} // namespace

void serialMemory_setType(SerialMemory& chip, SerialMemoryType type) {
    // This drops the data and the writeable flag too, so the type must be set before
    // serialMemory_allocate.
    chip = {};
    chip.type = type;
}

void serialMemory_allocate(SerialMemory& chip, u32 bytes) {
    chip.data.assign(bytes, 0);
    chip.writeable = true;
}

void serialMemory_clear(SerialMemory& chip) {
    serialMemory_setType(chip, SerialMemoryType::None);
}

u8 firmware_transfer(SerialMemory& chip, u8 in) {
    switch (chip.command) {
    case FlashCommand::Read:
    case FlashCommand::PageWrite: return transferData(chip, in);
    case FlashCommand::ReadStatus: return chip.writeEnable ? statusWriteEnable : 0;
    case FlashCommand::ReadId: {
        const u8 out = flashId[chip.address];
        chip.address = (chip.address + 1) % flashId.size();
        return out;
    }
    default: return beginCommand(chip, in);
    }
}

void firmware_deselect(SerialMemory& chip) {
    // A page write uses up its WriteEnable, while a read leaves it set.
    if (chip.command == FlashCommand::PageWrite)
        chip.writeEnable = false;
    chip.command = FlashCommand::None;
}

u16 firmware_crc16(u16 start, std::span<const u8> data) {
    u16 crc = start;
    for (const u8 byte : data) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (crc & 1 ? 0xA001 : 0);
    }
    return crc;
}

bool firmware_findUserSettings(std::span<const u8, firmwareSize> image, UserSettings& out) {
    // The product can reach 0x7FFF8, beyond the image, hence the check below. A pointer of 0x7FC0
    // gives copies at 0x3FE00 and 0x3FF00, and the second ends at 0x40000, which just fits.
    const u32 first = loadLE<u16>(&image[userSettingsPointer]) * 8;
    const u32 second = first + userSettingsStride;
    if (second + userSettingsStride > image.size())
        return false;

    // An empty optional is less than any counter.
    const u32 chosen = updateCounter(&image[second]) > updateCounter(&image[first]) ? second : first;
    // Equal counters choose the first copy. So do two damaged copies, and then the search fails
    // here.
    if (chosen == 0 || !updateCounter(&image[chosen]))
        return false;
    std::copy_n(&image[chosen], out.size(), out.begin());
    return true;
}

} // namespace kazo::nds
