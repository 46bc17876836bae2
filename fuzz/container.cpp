// A container read as each format reads it, and played with its libraries by a format that takes any program; its tags
// asked as the host asks them and turned into titles; then one tag changed, the file saved and read again: the bytes
// before the tags must come back unchanged, and so must every tag.

#include "fuzz_target.h"

#include "fixtures/ncsf/demo_tune.h"
#include "fixtures/psf_builder.h"
#include "fixtures/sound.h"
#include "fixtures/temp_folder.h"
#include "fixtures/twosf/demo_tune.h"
#include "in_kazo_framework/kazo_config.h"
#include "in_kazo_framework/kazo_file.h"
#include "in_kazo_framework/kazo_player.h"
#include "in_kazo_framework/text.h"

#include <algorithm>
#include <cstdlib>

namespace kazo::fuzz {

using namespace fixtures;

namespace {

constexpr ProgramLayout layouts[] = {{.sizeOffset = 4, .headerSize = 8}, {.sizeOffset = 8, .headerSize = 12}};

// What the file is in memory, as it must be after a save: a tag without a value is not written.
std::vector<std::pair<std::string, std::string>> Saved(const TagList& tags) {
    std::vector<std::pair<std::string, std::string>> saved;
    for (const std::string& name : tags.GetKeys()) {
        if (std::string value = tags.Get(name); !value.empty())
            saved.emplace_back(name, std::move(value));
    }
    return saved;
}

// Of the version that the played file has, and silent.
class AnyPlayer final : public KazoPlayer {
public:
    AnyPlayer(const std::filesystem::path& path, u8 version) : KazoPlayer(path, {version, layouts[0]}) {}

    bool Load() override { return LoadWithLibraries() && KazoPlayer::Load(); }
    void GenerateSamples(std::span<u8> buffer, unsigned offset, unsigned count) override {
        std::fill_n(buffer.begin() + offset, count * outputFrameSize, 0);
    }
    void Terminate() override {}

private:
    bool MapFileData(const KazoFile&) override { return true; }
};

void Check(bool holds) {
    if (!holds)
        std::abort();
}

void AskTags(const KazoFile& file) {
    file.GetLengthMS(1);
    file.GetFadeMS(1);
    for (const VolumeType volume :
         {VolumeType::Disabled, VolumeType::VolumeTag, VolumeType::Track, VolumeType::Album}) {
        for (const PeakType peak : {PeakType::Disabled, PeakType::Track, PeakType::Album}) {
            try {
                file.GetVolume(volume, peak);
            } catch (const std::invalid_argument&) {
            }
        }
    }
    file.FormattedTitle(KazoConfig::defaultTitleFormat);
    // Every value as a format too: they hold "%", "[" and "]" as often as anything else does.
    for (const std::string& name : file.GetTagList().GetKeys()) {
        const std::string value = file.GetTagValue(name);
        file.FormattedTitle(value);
        if (const auto time = ParseTime(value))
            Check(ParseTime(MsToTimeString(*time)) == time);
    }
}

} // namespace

void Run(std::span<const u8> input) {
    static const TempFolder folder;
    const std::filesystem::path path = folder.Write("fuzzed.psf", input);

    for (const ProgramLayout& layout : layouts) {
        try {
            const KazoFile file(path, layout);
            Check(file.GetProgramSection().empty() || file.GetProgramSection().size() >= layout.headerSize);
        } catch (const std::runtime_error&) {
        }
    }

    try {
        AnyPlayer player(path, input.size() > 3 ? input[3] : 0);
        player.SetSampleRate(8000);
        if (player.Load()) {
            Render(player, 1000);
            player.Seek(2000);
        }
    } catch (const std::exception&) {
    }

    std::optional<KazoFile> file;
    try {
        file.emplace(path);
    } catch (const std::runtime_error&) {
        return;
    }
    AskTags(*file);

    // The first tag loses its value and so goes away; a new one is added at the end.
    const auto& names = file->GetTagList().GetKeys();
    if (!names.empty())
        file->SetTagValue(std::string(names.front()), "");
    file->SetTagValue("fuzzed", "yes");
    file->SaveFile();

    // The file was read, so it holds the whole header and both areas, which must be written back as they were.
    const KazoFile reread(path);
    const Bytes saved = ReadBytes(path);
    const u64 areas = 16 + u64{loadLE<u32>(&input[4])} + loadLE<u32>(&input[8]);
    Check(areas <= input.size() && areas <= saved.size() &&
          std::equal(input.begin(), input.begin() + areas, saved.begin()));
    Check(Saved(reread.GetTagList()) == Saved(file->GetTagList()));
}

std::vector<Bytes> Seeds() {
    const Psf tagged = {
        .version = 0x24,
        .reserved = {1, 2, 3},
        .program = ProgramPiece(0x100, Bytes(40, 7)),
        .tags = "title=A [b] %c%\nTITLE=second line\n game = Kazo \r\nlength=1:02.5\nfade=2,5\n"
                "replaygain_track_gain=-6.02 dB\nreplaygain_track_peak=1.2\nreplaygain_album_gain=+3\nvolume=0.5\n"
                "_lib=library.2sf\n_lib2=other.2sf\ndisc=1\ntrack=4\nformat=[%game%[ - [%disc%.]%track%]] %nothing%\n"
                "a=b=c\n=skipped\nskipped=\nempty= \nlast line without a newline=x",
    };
    // Its own library, several times over, with a program that it does not hold.
    Bytes hollow = ProgramPiece(0, {});
    storeLE<u32>(&hollow[4], 1 << 16);
    const Psf chain = {.program = hollow, .tags = "_lib=fuzzed.psf\n_lib2=fuzzed.psf\n_lib3=fuzzed.psf\nlength=3\n"};
    return {tagged.Build(), Psf{.version = 0x25, .tags = "title=No program\n"}.Build(),
            Psf{}.Build(),  chain.Build(),
            NcsfDemoTune(), TwosfDemoTune()};
}

} // namespace kazo::fuzz
