// The settings that every format has, as the INI file holds them.

#include "fixtures/loop_format.h"
#include "fixtures/memory_config.h"

#include <gtest/gtest.h>

namespace kazo {
namespace {

using fixtures::Settings;

// Feeds key and text pairs through an in-memory store into a configuration, then checks the values
// it holds and the text it saves. Constructing the struct loads at once. The store is declared
// before the configuration because members initialize in that order and the configuration's reader
// is built on it. Saving changes that same store, which a second object can then load.
struct Loaded {
    explicit Loaded(Settings settings) : stored(std::move(settings)) { config.LoadConfig(); }

    Settings stored;
    fixtures::LoopConfig config{std::make_unique<fixtures::MemoryConfigIO>(stored)};
};

// One load mixes usable and unusable texts: "soon" leaves the fade at 5,000 ms while "1:00" beside
// it still gives 60,000.
TEST(Settings, EachKeyThatHoldsNothingUsableFallsBackOnItsOwn) {
    const Loaded loaded({{"PlayInfinitely", "yes"},
                         {"DefaultLength", "1:00"},
                         {"DefaultFade", "soon"},
                         {"SkipSilenceOnStartSec", ""},
                         {"DetectSilenceSec", "1:30"},
                         {"Volume", "loud"},
                         {"VolumeType", "9"},
                         {"PeakType", "2"},
                         {"SampleRate", "7999"},
                         {"TitleFormat", ""},
                         {"Interpolation", "0"},
                         {"Mutes", "10"}});
    const PlaybackSettings playback = loaded.config.playback.Get();
    EXPECT_FALSE(playback.playInfinitely);
    EXPECT_EQ(playback.defaultLength, 60'000u);
    EXPECT_EQ(playback.defaultFade, 5'000u);
    EXPECT_EQ(playback.skipSilenceOnStartSec, 5'000u);
    EXPECT_EQ(playback.detectSilenceSec, 90'000u);
    EXPECT_EQ(playback.volume, 1.0);
    EXPECT_EQ(playback.volumeType, VolumeType::Album);
    EXPECT_EQ(playback.peakType, PeakType::Album);
    EXPECT_EQ(loaded.config.sampleRate, 44'100u);
    EXPECT_EQ(loaded.config.titleFormat.Get(), "");
    EXPECT_EQ(loaded.config.interpolation, 0u);
    // The digits are read as binary, so "10" sets bit 1 and gives 2.
    EXPECT_EQ(loaded.config.mutes, 0b10u);

    // An absent title format gets the default, whereas the empty one above was kept.
    EXPECT_EQ(Loaded({}).config.titleFormat.Get(), KazoConfig::defaultTitleFormat);
}

TEST(Settings, NumbersReadAlikeInEveryForm) {
    // Both ends of the range, 8000 and 192000, are accepted; one step beyond either falls back to
    // 44,100.
    const std::pair<std::string, u32> rates[] = {{"8000", 8000},     {"192000", 192'000},   {"32728", 32728},
                                                 {"7999", 44'100},   {"192001", 44'100},    {"-8000", 44'100},
                                                 {"+48000", 48'000}, {" 96000 Hz", 96'000}, {"4294967296", 44'100}};
    for (const auto& [text, rate] : rates)
        EXPECT_EQ(Loaded({{"SampleRate", text}}).config.sampleRate, rate) << text;

    const std::pair<std::string, double> volumes[] = {
        {"+1.5", 1.5}, {"0.25 dB", 0.25}, {"nan", 1.0}, {"inf", 1.0}, {"1e999", 1.0}};
    for (const auto& [text, volume] : volumes)
        EXPECT_EQ(Loaded({{"Volume", text}}).config.playback.Get().volume, volume) << text;
}

TEST(Settings, WhatIsSavedLoadsTheSame) {
    Loaded loaded({{"DefaultLength", "1:02:03.5"}, {"Volume", "0.5"}, {"TitleFormat", "é %title%"}, {"Mutes", "01"}});
    loaded.config.SaveConfig();
    EXPECT_EQ(loaded.stored.at("DefaultLength"), "1:02:03.5");
    EXPECT_EQ(loaded.stored.at("Volume"), "0.500000");
    EXPECT_EQ(loaded.stored.at("Mutes"), "01");
    // The input had no such key: saving writes defaults too, here 5,000 ms as seconds.
    EXPECT_EQ(loaded.stored.at("SkipSilenceOnStartSec"), "5");

    const Loaded again(loaded.stored);
    // 3,600 + 120 + 3.5 seconds make 3,723,500 ms.
    EXPECT_EQ(again.config.playback.Get().defaultLength, 3'723'500u);
    EXPECT_EQ(again.config.playback.Get().volume, 0.5);
    EXPECT_EQ(again.config.titleFormat.Get(), "é %title%");
    EXPECT_EQ(again.config.mutes, 1u);
}

} // namespace
} // namespace kazo
