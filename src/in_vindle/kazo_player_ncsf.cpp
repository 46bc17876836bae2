#include "in_vindle/kazo_player_ncsf.h"

#include <algorithm>

namespace kazo {

KazoPlayer_NCSF::KazoPlayer_NCSF(const std::filesystem::path& path, SoundViewControl soundViewControl)
    : KazoPlayer(path, containerFormat), soundView(std::move(soundViewControl)) {
    uses32BitSamples = true;
}

KazoPlayer_NCSF::~KazoPlayer_NCSF() {
    Terminate();
}

bool KazoPlayer_NCSF::MapFileData(const KazoFile& source) {
    if (const Bytes& reserved = source.GetReservedSection(); !reserved.empty())
        sequenceNumber = ByteReader(reserved).Read<u32>();

    // The container fills a short stream up with zeros, so zeros alone are a program that was left empty.
    const Bytes& program = source.GetProgramSection();
    if (std::all_of(program.begin(), program.end(), [](u8 byte) { return byte == 0; }))
        return true;
    const u32 size = loadLE<u32>(&program[containerFormat.layout.sizeOffset]);
    if (size < containerFormat.layout.headerSize)
        return false;

    const auto archive = ByteReader(program).ReadBytes(size);
    sdatImage.resize(std::max(sdatImage.size(), archive.size()));
    std::copy(archive.begin(), archive.end(), sdatImage.begin());
    return true;
}

bool KazoPlayer_NCSF::Load() {
    if (!LoadWithLibraries())
        return false;

    ByteReader reader(sdatImage);
    mixer.reset();
    sdat = std::make_unique<ncsf::SDAT>(reader, sequenceNumber);
    mixer.emplace(*sdat, GetSampleRate());
    if (!KazoPlayer::Load())
        return false;

    // Last, so that no window flashes up for a file that cannot be played. The view is playback's: a transcoder that
    // took it over would get the mutes that the listener meant for the track that plays.
    PublishChannels();
    if (useSoundView && !IsTranscoding())
        soundView.show(link);
    return true;
}

void KazoPlayer_NCSF::GenerateSamples(std::span<u8> buffer, unsigned offset, unsigned count) {
    const ncsf::Interpolation mode = interpolation;
    const u32 mutes = link->mutes;

    std::array<s32, 576 * channelCount> block;
    for (auto rest = buffer.subspan(offset, count * channelCount * sizeof(s32)); !rest.empty();) {
        const std::span samples(block.data(), std::min(block.size(), rest.size() / sizeof(s32)));
        mixer->Render(samples, mode, mutes);
        std::memcpy(rest.data(), samples.data(), samples.size_bytes());
        rest = rest.subspan(samples.size_bytes());
    }
    PublishChannels();
}

void KazoPlayer_NCSF::PublishChannels() {
    ChannelSnapshots snapshots;
    for (const ncsf::Channel& channel : mixer->sequencePlayer.channels) {
        snapshots[channel.index] = {.state = channel.state,
                                    .control = channel.control,
                                    .timer = channel.timer,
                                    .position = static_cast<s32>(channel.position),
                                    .loopStart = channel.loopStart,
                                    .totalLength = channel.totalLength};
    }
    link->channels.Set(snapshots);
}

void KazoPlayer_NCSF::Terminate() {
    if (mixer)
        mixer->sequencePlayer.Stop(true);
    if (!IsTranscoding())
        soundView.close();
}

} // namespace kazo
