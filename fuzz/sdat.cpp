// A sound archive, loaded and played. The byte after the header's offsets, which no reader looks at, picks the sequence
// and the interpolation.

#include "fuzz_target.h"

#include "common/bits.h"
#include "fixtures/ncsf/sdat_builder.h"
#include "fixtures/ncsf/sequence_builder.h"
#include "in_vindle/sequencer/mixer.h"

namespace kazo::fuzz {

using namespace fixtures;
using enum ncsf::Command;

namespace {

constexpr std::size_t optionsOffset = 48;

// Every command once, each with a note to act on.
Sequence EveryCommand() {
    Sequence sequence;
    // The higher the tempo, the more of the commands fit into the quarter of a second that Run
    // renders.
    sequence.Set(Tempo, 960).OpenTrack("second").Call("notes");
    // Goes through the byte values from Set to SweepPitch. Tempo is left out, as a tempo of 2
    // would all but stop the sequence.
    for (int byte = static_cast<int>(Set); byte <= static_cast<int>(SweepPitch); ++byte) {
        if (const auto command = static_cast<ncsf::Command>(byte); command != Tempo)
            sequence.Set(command, 2).Note(60, 1);
    }
    sequence.Do(LoopEnd).Do(If).Do(End);

    // A prefix changes how the next command gets its argument, so each stands directly before one.
    // This track then runs on into "notes", which the first track calls.
    sequence.Label("second").Do(RandomPrefix).Set(Set, 0x000100).Note(0, 0).Do(VariablePrefix).Set(Pan, 0);
    sequence.Label("notes");
    // The five programs are the instruments of Seeds. Program 3 plays key 63, the second drum of a
    // set that starts at 62; program 4 plays key 64, between the splits at 40 and 80.
    for (int program = 0; program < 5; ++program)
        sequence.Set(Program, program).Note(60 + program, 4);
    return sequence.Set(Program, 0).Do(Return).Jump("second");
}

} // namespace

void Run(std::span<const u8> input) {
    // Bits 7 and 6 pick the sequence, bit 3 is the argument of Stop, and bits 2 to 0 are the
    // interpolation. 0x4A, for example, gives sequence 1, true and interpolation 2.
    const u8 options = input.size() > optionsOffset ? input[optionsOffset] : 0;
    std::optional<ncsf::SDAT> sdat;
    try {
        ByteReader reader(input);
        sdat.emplace(reader, bits<7, 6>(options));
    } catch (const std::exception&) {
        // An archive that the loader refuses with an exception is an expected outcome, not a
        // finding.
        return;
    }

    // A quarter of a second: 48 ticks.
    std::array<s32, 2 * 2000> samples;
    ncsf::Mixer mixer(*sdat, 8000);
    mixer.Render(samples, ncsf::Interpolation{bits<2, 0>(options)}, 0);
    mixer.sequencePlayer.Stop(bit<3>(options));
}

std::vector<Bytes> Seeds() {
    const Samples sine = Sine(16, 1);
    const Sdat sdat = {.sequences = {EveryCommand()},
                       .instruments = {Region{.attack = 100, .decay = 100, .sustain = 100, .release = 100},
                                       squareRegion, noiseRegion, Instrument::DrumSet(62, {{}, {.wave = 1}}),
                                       Instrument::KeySplit({40, 80}, {{}, {.wave = 2}})},
                       .waves = {Pcm16(sine, 4), Pcm8(sine), ImaAdpcm(sine, 8)}};

    std::vector<Bytes> seeds;
    // The values 0 to 4 leave the upper bits clear, so each seed starts with sequence 0.
    for (u8 interpolation = 0; interpolation < 5; ++interpolation)
        seeds.emplace_back(sdat.Build())[optionsOffset] = interpolation;
    return seeds;
}

} // namespace kazo::fuzz
