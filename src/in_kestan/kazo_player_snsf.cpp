#include "in_kestan/kazo_player_snsf.h"

#include "common/byte_reader.h"
#include "in_kestan/apu/apu.h"
#include "in_kestan/bus/memory.h"
#include "in_kestan/bus/timing.h"
#include "in_kestan/snes_settings.h"

#include <algorithm>
#include <utility>

namespace kazo {
namespace {

using namespace snes;

// The pieces of a chain are placed within the 512 MB that the offset field may address.
constexpr u64 positionMask = 0x1FFFFFFF;
// The room of the cartridge, with that of a copier header in front of it.
constexpr u64 maxRomImage = u64{romCapacity} + romSlack;

// A frame of sound at the highest rate, with room to spare.
constexpr std::size_t soundValues = 19200;
constexpr u32 ringMs = 10;

constexpr u32 sramBlockType = 0;
constexpr std::size_t blockHeaderSize = 8;

} // namespace

KazoPlayer_SNSF::~KazoPlayer_SNSF() {
    Terminate();
}

// Blocks of type, size and data. An SRAM block holds an offset and the bytes to put there.
bool KazoPlayer_SNSF::MapSram(std::span<const u8> reserved) {
    if (reserved.size() <= blockHeaderSize)
        return true;
    ByteReader blocks(reserved);
    for (u64 position = 0; position + blockHeaderSize < reserved.size();) {
        blocks.Seek(position);
        const u32 type = blocks.Read<u32>();
        const u32 size = blocks.Read<u32>();
        position += blockHeaderSize + u64{size};
        if (type != sramBlockType)
            continue;

        if (sramImage.empty())
            sramImage.assign(sramSize, 0xFF);
        if (size > blocks.Remaining())
            return false;
        ByteReader block(blocks.ReadBytes(size));
        if (size <= sizeof(u32))
            continue;
        const u32 offset = block.Read<u32>();
        if (offset < sramSize) {
            const auto bytes = block.ReadBytes(std::min<u64>(sramSize - offset, block.Remaining()));
            std::ranges::copy(bytes, sramImage.begin() + offset);
        }
    }
    return true;
}

// The first piece of a chain lies at its own offset, and every later one relative to it. Whatever lies beyond what a
// cartridge can hold is dropped.
bool KazoPlayer_SNSF::MapProgram(std::span<const u8> program) {
    if (program.empty())
        return true;
    if (program.size() < containerFormat.layout.headerSize)
        return false;
    ByteReader reader(program);
    const u32 loadOffset = reader.Read<u32>();
    const u32 size = reader.Read<u32>();
    if (size > reader.Remaining())
        return false;
    const auto bytes = reader.ReadBytes(size);

    const u64 base = baseOffset.value_or(0);
    if (!baseOffset)
        baseOffset = loadOffset;
    const u64 position = (loadOffset + base) & positionMask;
    const u64 end = std::min(position + size, maxRomImage);
    if (romImage.size() < end)
        romImage.resize(static_cast<std::size_t>(end));
    if (position < end)
        std::ranges::copy(bytes.first(static_cast<std::size_t>(end - position)), romImage.begin() + position);
    return true;
}

bool KazoPlayer_SNSF::MapAreas(std::span<const u8> reserved, std::span<const u8> program) {
    return MapSram(reserved) && MapProgram(program);
}

bool KazoPlayer_SNSF::MapFileData(const KazoFile& source) {
    return MapAreas(source.GetReservedSection(), source.GetProgramSection());
}

bool KazoPlayer_SNSF::Load() {
    Terminate();
    return LoadWithLibraries() && StartConsole();
}

bool KazoPlayer_SNSF::LoadCartridge(Bytes rom, Bytes sram) {
    Terminate();
    romImage = std::move(rom);
    sramImage = std::move(sram);
    return StartConsole();
}

bool KazoPlayer_SNSF::LoadAreas(std::span<const FileAreas> chain) {
    Terminate();
    for (const FileAreas& areas : chain)
        if (!MapAreas(areas.reserved, areas.program))
            return false;
    return StartConsole();
}

bool KazoPlayer_SNSF::StartConsole() {
    snesSettings.syncAudio = true;
    snesSettings.mute = false;
    snesSettings.outputRate = GetSampleRate();
    mem_init();
    apu_closeOutput();
    apu_openOutput(ringMs);
    sound.assign(soundValues, 0);
    soundWritten = soundRead = 0;

    if (!mem_loadRom(romImage, sramImage))
        return false;
    romLoaded = true;
    apu_muteOutput(false);
    {
        // The reset has switched every voice on.
        const std::lock_guard lock(voiceMutex);
        apu_setVoiceSwitch(voiceSwitch);
    }
    return KazoPlayer::Load();
}

void KazoPlayer_SNSF::SetVoiceSwitch(u32 mask) {
    const std::lock_guard lock(voiceMutex);
    voiceSwitch = mask;
    apu_setVoiceSwitch(mask);
}

void KazoPlayer_SNSF::MixFrame() {
    soundWritten = soundRead = 0;
    while (soundWritten == 0) {
        apu_checkSync();
        snes_runFrame();
        const s32 available = apu_availableSamples() & ~1;
        if (available <= 0)
            continue;
        const std::size_t count = std::min<std::size_t>(available, (sound.size() - soundWritten) & ~std::size_t{1});
        apu_drainSamples(&sound[soundWritten], static_cast<s32>(count));
        soundWritten += count;
    }
}

void KazoPlayer_SNSF::GenerateSamples(std::span<u8> buffer, unsigned offset, unsigned count) {
    auto output = buffer.subspan(offset, std::size_t{count} * outputFrameSize);
    // A reload that failed leaves no console to run.
    if (!romLoaded) {
        std::ranges::fill(output, 0);
        return;
    }
    while (!output.empty()) {
        if (soundRead == soundWritten)
            MixFrame();
        const std::size_t values = std::min(output.size() / sizeof(s16), soundWritten - soundRead);
        for (std::size_t i = 0; i < values; ++i)
            storeLE<s16>(&output[i * sizeof(s16)], sound[soundRead + i]);
        soundRead += values;
        output = output.subspan(values * sizeof(s16));
    }
}

void KazoPlayer_SNSF::Terminate() {
    if (romLoaded)
        snes_reset();
    romLoaded = false;
    mem_deinit();
    apu_closeOutput();
    romImage.clear();
    sramImage.clear();
    baseOffset.reset();
}

} // namespace kazo
