// Plays an SNSF file: its program and those of its libraries are pieces of a cartridge, and its reserved areas blocks
// of battery RAM, which the emulated Super NES runs a video frame at a time.
#pragma once

#include "in_kazo_framework/engine_claim.h"
#include "in_kazo_framework/kazo_player.h"

#include <mutex>
#include <optional>
#include <vector>

namespace kazo {

class KazoPlayer_SNSF final : public KazoPlayer {
public:
    static constexpr ContainerFormat containerFormat = {.version = 0x23, .layout = {.sizeOffset = 4, .headerSize = 8}};

    // Throws while there is another player, since there is only one console.
    explicit KazoPlayer_SNSF(const std::filesystem::path& path) : KazoPlayer(path, containerFormat) {}
    ~KazoPlayer_SNSF() override;

    bool Load() override;
    // Starts the console on a cartridge image and its battery RAM (empty for none) as a chain would have assembled
    // them; the file gives only its tags. For the fuzzers, which need no container around an image.
    bool LoadCartridge(Bytes rom, Bytes sram);
    // The reserved and program areas of one file, as its container holds them.
    struct FileAreas {
        std::span<const u8> reserved;
        std::span<const u8> program;
    };
    // Lays the areas of a chain's files over each other, in the order that Load lays the files, then starts the
    // console; the file gives only its tags. For the fuzzers, which need no container around the areas.
    bool LoadAreas(std::span<const FileAreas> chain);
    void GenerateSamples(std::span<u8> buffer, unsigned offset, unsigned count) override;
    void Terminate() override;

    // Bit v lets voice v + 1 be heard. From any thread; it holds across loads.
    void SetVoiceSwitch(u32 mask);

    // What the chain assembled, for the tests.
    const Bytes& RomImage() const { return romImage; }
    const Bytes& SramImage() const { return sramImage; }

private:
    bool MapFileData(const KazoFile& source) override;
    bool MapSram(std::span<const u8> reserved);
    bool MapProgram(std::span<const u8> program);
    bool MapAreas(std::span<const u8> reserved, std::span<const u8> program);
    // Starts the console on the images, then takes length, fade and volume from the file.
    bool StartConsole();
    // Runs frames until the S-DSP has given sound, and takes it.
    void MixFrame();

    EngineClaim<KazoPlayer_SNSF> claim;

    Bytes romImage;
    Bytes sramImage; // Empty, or as large as the battery RAM.
    // The load offset of the first program area: later ones are placed relative to it.
    std::optional<u32> baseOffset;
    bool romLoaded = false; // From a successful mem_loadRom until mem_deinit.

    std::vector<s16> sound;
    std::size_t soundWritten = 0; // Values.
    std::size_t soundRead = 0;

    std::mutex voiceMutex; // So that a reload and the settings dialog cannot pass each other's switch on.
    u32 voiceSwitch = 0xFF;
};

} // namespace kazo
