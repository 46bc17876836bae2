/*
 * Carries a plug-in's settings between text storage, shared memory and a player. LoadConfig parses
 * the stored text into atomic or Guarded fields, SaveConfig writes them back under saveMutex, and
 * ConfigurePlayer hands them on. Each of the three also calls a virtual hook, through which a
 * subclass handles its own options.
 */
#include "in_kazo_framework/kazo_config.h"

#include "common/bits.h"
#include "in_kazo_framework/kazo_player.h"
#include "in_kazo_framework/text.h"

#include <limits>

namespace kazo {
namespace {

// Pairs a key with the field it fills, so that loading and saving walk one table and use the same
// names.
struct TimeKey {
    const char* name;
    u32 PlaybackSettings::*member;
};

constexpr TimeKey timeKeys[] = {
    {"SkipSilenceOnStartSec", &PlaybackSettings::skipSilenceOnStartSec},
    {"DetectSilenceSec", &PlaybackSettings::detectSilenceSec},
    {"DefaultLength", &PlaybackSettings::defaultLength},
    {"DefaultFade", &PlaybackSettings::defaultFade},
};

template <typename T>
T LoadNumber(const KazoConfigIO& storage, const std::string& key, T defaultValue,
             T lowest = std::numeric_limits<T>::lowest(), T highest = std::numeric_limits<T>::max()) {
    const auto value = ParseNumber<T>(storage.GetValue(key, ""));
    // An empty optional compares less than any number, so text that does not parse fails the first
    // test and gives the default. A number out of range is replaced, not clamped: 9 with a highest
    // of 3 gives the default, not 3.
    return value >= lowest && value <= highest ? *value : defaultValue;
}

template <typename Enum>
Enum LoadChoice(const KazoConfigIO& storage, const std::string& key, Enum defaultValue, Enum last) {
    return static_cast<Enum>(LoadNumber(storage, key, static_cast<int>(defaultValue), 0, static_cast<int>(last)));
}

// A binary number: the last digit is voice 0.
u32 MutesFromText(std::string_view text, unsigned voiceCount) {
    // Drops surplus characters at the end, then stops at the first that is not 0 or 1. With 4
    // voices, "00101" is read as 0010, which mutes voice 1.
    text = text.substr(0, voiceCount);
    u32 mutes = 0;
    for (const char digit : text.substr(0, text.find_first_not_of("01")))
        mutes = mutes << 1 | (digit == '1');
    return mutes;
}

std::string MutesToText(u32 mutes, unsigned voiceCount) {
    std::string text;
    // Counts down from the highest voice, the order in which MutesFromText reads: mutes 5 with 4
    // voices gives "0101".
    for (unsigned voice = voiceCount; voice-- > 0;)
        text += bit(mutes, voice) ? '1' : '0';
    return text;
}

} // namespace

KazoConfig::KazoConfig(const FormatInfo& formatInfo, std::unique_ptr<KazoConfigIO> storage)
    : format(formatInfo), sampleRate(format.defaultSampleRate), interpolation(format.defaultInterpolation),
      configIO(std::move(storage)) {
    titleFormat.Set(std::string(defaultTitleFormat));
}

void KazoConfig::LoadConfig() {
    // Filled apart and set in one go, so that other threads do not meet a half-loaded mixture.
    PlaybackSettings settings;
    settings.playInfinitely = LoadFlag("PlayInfinitely", settings.playInfinitely);
    for (const auto& [name, member] : timeKeys) {
        if (const std::string text = configIO->GetValue(name, ""); !text.empty())
            settings.*member = ParseTime(text).value_or(settings.*member);
    }
    settings.volume = LoadNumber(*configIO, "Volume", settings.volume);
    settings.volumeType = LoadChoice(*configIO, "VolumeType", settings.volumeType, VolumeType::Album);
    settings.peakType = LoadChoice(*configIO, "PeakType", settings.peakType, PeakType::Album);
    playback.Set(settings);

    // A rate between the first and the last supported one passes, listed or not.
    sampleRate = LoadNumber(*configIO, "SampleRate", format.defaultSampleRate, format.supportedSampleRates.front(),
                            format.supportedSampleRates.back());
    titleFormat.Set(configIO->GetValue("TitleFormat", std::string(defaultTitleFormat)));

    LoadFormatSettings();
    interpolation = LoadNumber(*configIO, "Interpolation", format.defaultInterpolation);
    mutes = MutesFromText(configIO->GetValue("Mutes", ""), format.voiceCount);
}

void KazoConfig::SaveConfig() {
    // Each value is read under the lock, so whoever saves last writes the newest.
    const std::lock_guard lock(saveMutex);

    const PlaybackSettings settings = playback.Get();
    SaveFlag("PlayInfinitely", settings.playInfinitely);
    for (const auto& [name, member] : timeKeys)
        configIO->SetValue(name, MsToTimeString(settings.*member));
    configIO->SetValue("Volume", FormatFixed(settings.volume));
    configIO->SetValue("VolumeType", std::to_string(static_cast<int>(settings.volumeType)));
    configIO->SetValue("PeakType", std::to_string(static_cast<int>(settings.peakType)));
    configIO->SetValue("SampleRate", std::to_string(sampleRate));
    configIO->SetValue("TitleFormat", titleFormat.Get());

    SaveFormatSettings();
    configIO->SetValue("Interpolation", std::to_string(interpolation));
    configIO->SetValue("Mutes", MutesToText(mutes, format.voiceCount));
}

void KazoConfig::ConfigurePlayer(KazoPlayer& player, bool beforeLoad) const {
    // The player counts its length and position in frames at this rate, so the rate must not
    // change once a track is loaded.
    if (beforeLoad)
        player.SetSampleRate(sampleRate);
    player.SetSettings(playback.Get());
    ApplyToPlayer(player, beforeLoad);
}

bool KazoConfig::LoadFlag(const std::string& key, bool defaultValue) const {
    return LoadNumber<u32>(*configIO, key, defaultValue) != 0;
}

void KazoConfig::SaveFlag(const std::string& key, bool value) {
    configIO->SetValue(key, value ? "1" : "0");
}

} // namespace kazo
