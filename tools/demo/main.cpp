// kazo_demo [--sound]
// Writes the demo tune of each format into the current folder. With --sound, also NAME.pcm beside each: the whole
// track as this build renders it for a transcoder, with the default settings but no skipped silence, in interleaved
// little-endian s16 frames. The plug-ins must render the same.

#include "fixtures/memory_config.h"
#include "fixtures/ncsf/demo_tune.h"
#include "fixtures/snsf/demo_tune.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "fixtures/twosf/demo_tune.h"
#include "in_kestan/kazo_config_snsf.h"
#include "in_kestan/kazo_player_snsf.h"
#include "in_tobrel/kazo_config_2sf.h"
#include "in_tobrel/kazo_player_2sf.h"
#include "in_vindle/kazo_config_ncsf.h"
#include "in_vindle/kazo_player_ncsf.h"

#include <cstdio>
#include <string_view>

namespace kazo {
namespace {

using namespace fixtures;

template <typename Config, typename Player>
Bytes RenderForTranscoder(const std::filesystem::path& file) {
    LoadedTrack<Config, Player> track(file);
    track.player.SetTranscoding();
    const Sound sound = Render(track.player, track.player.GetTotalFrames() + 1);
    Bytes bytes;
    for (const s16 sample : sound)
        appendLE<u16>(bytes, static_cast<u16>(sample));
    return bytes;
}

struct Demo {
    const char* name;
    Bytes (*tune)();
    Bytes (*render)(const std::filesystem::path& file);
};

constexpr Demo demos[] = {
    {"demo.ncsf", NcsfDemoTune, RenderForTranscoder<KazoConfig_NCSF, KazoPlayer_NCSF>},
    {"demo.snsf", SnsfDemoTune, RenderForTranscoder<KazoConfig_SNSF, KazoPlayer_SNSF>},
    {"demo.2sf", TwosfDemoTune, RenderForTranscoder<KazoConfig_2SF, KazoPlayer_2SF>},
};

} // namespace
} // namespace kazo

int main(int count, char** arguments) {
    using namespace kazo;
    const bool sound = count == 2 && std::string_view(arguments[1]) == "--sound";
    if (count != 1 && !sound) {
        std::fprintf(stderr, "usage: kazo_demo [--sound]\n");
        return 2;
    }
    for (const Demo& demo : demos) {
        const std::filesystem::path file = std::filesystem::current_path() / demo.name;
        fixtures::WriteBytes(file, demo.tune());
        if (sound)
            fixtures::WriteBytes(file.string() + ".pcm", demo.render(file));
    }
}
