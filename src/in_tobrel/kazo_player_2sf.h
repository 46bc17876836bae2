// Plays a 2SF file: its program and those of its libraries are pieces of a cartridge, which the emulated DS boots.
#pragma once

#include "in_kazo_framework/engine_claim.h"
#include "in_kazo_framework/kazo_player.h"
#include "in_tobrel/core/console.h"

#include <optional>

namespace kazo {

class KazoPlayer_2SF final : public KazoPlayer {
public:
    static constexpr ContainerFormat containerFormat = {.version = 0x24, .layout = {.sizeOffset = 4, .headerSize = 8}};

    // Throws while there is another player, since there is only one DS.
    explicit KazoPlayer_2SF(const std::filesystem::path& path) : KazoPlayer(path, containerFormat) {}

    bool Load() override;
    void GenerateSamples(std::span<u8> buffer, unsigned offset, unsigned count) override;
    void Terminate() override;

private:
    bool MapFileData(const KazoFile& source) override;

    EngineClaim<KazoPlayer_2SF> claim;
    Bytes romImage;
    std::optional<nds::Console> console; // From a successful Load until Terminate.
};

} // namespace kazo
