// The first sequence of an archive, on the engine alone.
#pragma once

#include "common/bits.h"
#include "fixtures/ncsf/sdat_builder.h"
#include "fixtures/ncsf/sequence_builder.h"
#include "fixtures/sound.h"
#include "in_vindle/sequencer/mixer.h"

namespace kazo::ncsf {

inline SDAT LoadArchive(const Bytes& image, u32 sequenceNumber = 0) {
    ByteReader reader(image);
    return SDAT(reader, sequenceNumber);
}

struct Playing {
    explicit Playing(const fixtures::Sdat& archive, u32 sampleRate = 44100)
        : sdat(LoadArchive(archive.Build())), mixer(sdat, sampleRate) {}

    explicit Playing(const Bytes& commands, const fixtures::Region& region = fixtures::squareRegion)
        : Playing({.sequences = {commands}, .instruments = {region}}) {}

    // Without sound. At the starting tempo, the second tick takes the first step, and the third starts its notes.
    Playing& Ticks(int count) {
        for (int i = 0; i < count; ++i)
            player.Tick();
        return *this;
    }

    fixtures::Sound Render(std::size_t frames, Interpolation interpolation = Interpolation::None, u32 mutes = 0) {
        std::vector<s32> wide(2 * frames);
        mixer.Render(wide, interpolation, mutes);
        fixtures::Sound sound(wide.size());
        std::transform(wide.begin(), wide.end(), sound.begin(), clamp16);
        return sound;
    }

    SDAT sdat;
    Mixer mixer;
    Player& player = mixer.sequencePlayer;
    Track& track = player.tracks[0];
    // The first that each kind of note takes.
    Channel& pcm = player.channels[4];
    Channel& square = player.channels[8];
};

} // namespace kazo::ncsf
