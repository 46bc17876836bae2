// Plays NCSF files: the program area is a sound archive, and the reserved area names one of its sequences. A player has
// its own sequencer, so any number of them can be loaded at once.
#pragma once

#include "in_kazo_framework/kazo_player.h"
#include "in_vindle/sequencer/mixer.h"
#include "in_vindle/sound_view_link.h"

#include <optional>

namespace kazo {

class KazoPlayer_NCSF final : public KazoPlayer {
public:
    // The program's header is the start of the archive's own, whose size field counts the whole archive.
    static constexpr ContainerFormat containerFormat = {.version = 0x25, .layout = {.sizeOffset = 8, .headerSize = 12}};

    explicit KazoPlayer_NCSF(const std::filesystem::path& path, SoundViewControl soundViewControl = {});
    ~KazoPlayer_NCSF() override;

    bool Load() override;
    void GenerateSamples(std::span<u8> buffer, unsigned offset, unsigned count) override;
    void Terminate() override;

    // From any thread. The first two hold from the next buffer on, the last from the next Load.
    void SetInterpolation(u32 mode) { interpolation = ncsf::Interpolation{mode}; }
    void SetMutes(u32 mutes) { link->mutes = mutes; }
    void SetUseSoundView(bool use) { useSoundView = use; }

private:
    bool MapFileData(const KazoFile& source) override;
    void PublishChannels();

    u32 sequenceNumber = 0;
    Bytes sdatImage;
    std::unique_ptr<ncsf::SDAT> sdat;
    std::optional<ncsf::Mixer> mixer;

    std::atomic<ncsf::Interpolation> interpolation = ncsf::Interpolation::None;
    std::atomic<bool> useSoundView = false;
    const SoundViewControl soundView;
    const std::shared_ptr<SoundViewLink> link = std::make_shared<SoundViewLink>();
};

} // namespace kazo
