/*
 * Turns channel snapshots into the texts and gauges of a row and compares them with literal
 * strings. The first test passes a whole snapshot, because state, position and loop fields matter
 * there; the second goes through a small helper that needs little more than the control fields.
 */
#include "in_vindle/sound_view_row.h"

#include <gtest/gtest.h>

namespace kazo {
namespace {

using namespace ncsf;

// Attack counts as sounding; in the Start state the row would come back blanked.
SoundViewRow Describe(const SoundControl& control, int channel = 0, u16 timer = 0) {
    return SoundViewRow::Describe({.state = ChannelState::Attack, .control = control, .timer = timer}, channel, false);
}

TEST(SoundViewRow, DescribesASoundingChannelAndBlanksAnIdleOne) {
    ChannelSnapshot channel = {
        .state = ChannelState::Decay,
        .control = {.volumeMultiplier = 127, .volumeShift = 3, .panning = 127, .repeatMode = RepeatMode::Loop},
        .position = 12,
        .loopStart = 8,
        .totalLength = 64};
    const auto row = SoundViewRow::Describe(channel, 0, false);
    // Shift 3 divides by 16, as the raw form 127/16 below shows, and the quotient 7.94 is expected
    // as 8.
    EXPECT_EQ(std::pair(row.volumeGauge, row.panGauge), std::pair(8, 128));
    EXPECT_EQ(row.volumeText + "|" + row.repeatText + "|" + row.stateText + "|" + row.loopStartText + "|" +
                  row.positionText,
              "8|1 (Loop Infinite)|DECAY|samp #8|samp #12 / 64");
    EXPECT_EQ(SoundViewRow::Describe(channel, 0, true).volumeText, "127/16");

    channel.state = ChannelState::Start;
    const auto idle = SoundViewRow::Describe(channel, 0, false);
    EXPECT_EQ(idle.stateText + idle.volumeText + std::to_string(idle.volumeGauge), "NONE---0");
}

TEST(SoundViewRow, SpellsPansFormatsAndTimers) {
    // Texts give the distance from the centre 64: 10 is 64 - 10 = L54 and 70 is R6. The ends carry
    // no number.
    for (const auto& [panning, text] :
         {std::pair<u8, std::string>(0, "L"), {10, "L54"}, {64, "C"}, {70, "R6"}, {127, "R"}})
        EXPECT_EQ(Describe({.panning = panning}).panText, text);

    EXPECT_EQ(Describe({.format = WaveFormat::Pcm16}, 9).formatText, "1 (PCM16)");
    // The channels sit on both sides of the borders 7/8 and 13/14. Duty 3 is (3 + 1) * 12.5 = 50%,
    // while 7 gives 0% and not 100%.
    const std::tuple<int, u8, std::string> tones[] = {{7, 0, "3 (PSG/Noise?)"},
                                                      {8, 0, "3 (12.5% Square)"},
                                                      {9, 3, "3 (50% Square)"},
                                                      {13, 7, "3 (0% Square)"},
                                                      {14, 0, "3 (Noise)"}};
    for (const auto& [channel, duty, text] : tones)
        EXPECT_EQ(Describe({.duty = duty, .format = WaveFormat::Psg}, channel).formatText, text);

    // The timer counts up to 0x10000, so 0xFC00 leaves 1024 steps and 0 leaves 65536, which is 64
    // times as many: 2045.5 / 64 = 31.96, cut to 31.9.
    EXPECT_EQ(Describe({}, 0, 0xFC00).timerText, "$fc00 (2045.5 Hz)");
    EXPECT_EQ(Describe({}, 0, 0).timerText, "$0000 (31.9 Hz)");
}

} // namespace
} // namespace kazo
