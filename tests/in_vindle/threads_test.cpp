// What the decode thread, the host, the Sound View and a transcoder do at the same time. For ThreadSanitizer.

#include "fixtures/memory_config.h"
#include "fixtures/ncsf/demo_tune.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "in_vindle/kazo_config_ncsf.h"
#include "in_vindle/kazo_player_ncsf.h"
#include "in_vindle/sequencer/sequence_random.h"
#include "in_vindle/sound_view_row.h"

#include <algorithm>
#include <future>

#include <gtest/gtest.h>

namespace kazo {
namespace {

using namespace fixtures;

// Three threads meet here: one seeks and renders, one pushes and saves settings, and this one
// changes mutes and reads channels as the view does.
TEST(NcsfThreads, TheViewAndTheSettingsMeetARenderingPlayer) {
    const TempFolder folder;
    // The config saves into this map, which is read again at the end. Infinite play keeps the tune
    // from running out under the loops.
    Settings stored = {{"UseSoundViewDialog", "1"}, {"SampleRate", "8000"}, {"PlayInfinitely", "1"}};
    KazoConfig_NCSF config(std::make_unique<MemoryConfigIO>(stored));
    config.LoadConfig();
    Guarded<std::shared_ptr<SoundViewLink>> shown;
    KazoPlayer_NCSF player(folder.Write("demo.ncsf", NcsfDemoTune()),
                           {.show = [&](auto link) { shown.Set(link); }, .close = [&] { shown.Set(nullptr); }});
    config.ConfigurePlayer(player, true);
    ASSERT_TRUE(player.Load());
    // The show callback must have delivered the link by now; without it there is nothing to watch.
    const auto link = shown.Get();
    ASSERT_TRUE(link);

    std::atomic<bool> done = false;
    auto decoder = std::async(std::launch::async, [&] {
        while (!done) {
            player.Seek(0);
            Render(player, 8000);
        }
    });
    auto host = std::async(std::launch::async, [&] {
        while (!done) {
            // Cycles through 0 to 4, so that each push really changes something.
            config.interpolation = (config.interpolation + 1) % 5;
            config.ConfigurePlayer(player, false);
            config.SaveConfig();
        }
    });
    // Counts only rounds in which channel 8 was seen with its square wave, so the loop cannot end
    // before the decoder has published its channels many times.
    for (int sightings = 0; sightings < 500;) {
        // Clearing all bits first makes the result exactly bit 3, whatever the round before left.
        config.ChangeMutes(~0u, false, *link);
        config.ChangeMutes(1 << 3, true, *link);
        EXPECT_EQ(link->mutes, 1u << 3);
        sightings += SoundViewRow::Describe(link->channels.Get()[8], 8, false).formatText == "3 (25% Square)";
    }
    done = true;
    // Besides joining the thread, get() rethrows what was thrown in it.
    decoder.get();
    host.get();

    // The rightmost digit is channel 0, so bit 3 is the fourth from the right.
    EXPECT_EQ(stored["Mutes"], "0000000000001000");
    EXPECT_EQ(stored["UseSoundViewDialog"], "1");
    player.Terminate();
    EXPECT_FALSE(shown.Get());
}

// Both threads draw from one shared state. An update lost between them would repeat one number and
// drop another, so together they must hold exactly the first 100,000 of the sequence.
TEST(NcsfThreads, TwoPlayersLoseNoRandomNumber) {
    // Nothing else in this program draws, so the sequence is still at its seed.
    constexpr int count = 50'000;
    const auto draw = [] {
        std::vector<u16> numbers(count);
        std::generate(numbers.begin(), numbers.end(), ncsf::SequenceRandom);
        return numbers;
    };
    auto other = std::async(std::launch::async, draw);
    std::vector<u16> drawn = draw();
    for (const u16 number : other.get())
        drawn.push_back(number);

    std::vector<u16> expected(2 * count);
    // The same generator written out: the state wraps at 32 bits and its upper 16 are the number.
    std::generate(expected.begin(), expected.end(),
                  [state = 0x12345678u]() mutable { return (state = state * 1664525 + 1013904223) >> 16; });
    // How the threads interleave is arbitrary, so only the sorted numbers can be compared.
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(drawn == expected);
}

} // namespace
} // namespace kazo
