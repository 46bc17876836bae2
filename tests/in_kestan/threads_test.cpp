// The host changes the mutes while the decode thread renders and seeks back. For ThreadSanitizer.

#include "fixtures/memory_config.h"
#include "fixtures/snsf/cartridge.h"
#include "fixtures/snsf/tone.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "in_kestan/kazo_config_snsf.h"
#include "in_kestan/kazo_player_snsf.h"

#include <future>

#include <gtest/gtest.h>

namespace kazo {
namespace {

using namespace fixtures;

TEST(SnsfThreads, TheMutesChangeWhileTheTrackRenders) {
    const TempFolder folder;
    LoadedTrack<KazoConfig_SNSF, KazoPlayer_SNSF> track(folder.Write("tone.snsf", SnsfFile(SnesToneCartridge())),
                                                        {{"SampleRate", "8000"}});
    std::atomic<bool> done = false;
    auto host = std::async(std::launch::async, [&] {
        for (u32 round = 0; !done; ++round) {
            track.config.mutes = round & 1;
            track.config.ConfigurePlayer(track.player, false);
        }
    });
    for (int round = 0; round < 4; ++round) {
        track.player.Seek(0);
        Render(track.player, 4000);
    }
    done = true;
    host.get();

    // The last word holds, across a reload too.
    track.config.mutes = 1;
    track.config.ConfigurePlayer(track.player, false);
    track.player.Seek(0);
    EXPECT_EQ(Peak(Render(track.player, 4000)), 0);
}

} // namespace
} // namespace kazo
