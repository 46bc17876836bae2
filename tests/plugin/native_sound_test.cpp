// Each plug-in renders its demo tune to the sample as the native build does. The native build's sound lies in the
// folder that KAZO_NATIVE_SOUND names (see tools/demo); without it these tests are skipped.

#include "plugin/shipped.h"

#include <cstdlib>

namespace kazo::test {
namespace {

using NativeSound = ShippedPluginTest;

TEST_P(NativeSound, IsTheDllsSoundToo) {
    const char* const nativeFolder = std::getenv("KAZO_NATIVE_SOUND");
    if (!nativeFolder)
        GTEST_SKIP() << "KAZO_NATIVE_SOUND names no folder.";
    const std::filesystem::path demo = std::filesystem::path("Z:" + std::string(nativeFolder)) / GetParam().demoName;
    const Bytes native = fixtures::ReadBytes(demo.string() + ".pcm");

    Configure({{"SkipSilenceOnStartSec", "0"}});
    const Sound sound = Transcode(demo);
    ASSERT_EQ(sound.size() * sizeof(s16), native.size());
    std::size_t differences = 0, first = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (sound[i] != static_cast<s16>(loadLE<u16>(&native[2 * i])) && differences++ == 0)
            first = i;
    }
    EXPECT_EQ(differences, 0u) << "first at frame " << first / 2;
}

INSTANTIATE_TEST_SUITE_P(Shipped, NativeSound, testing::ValuesIn(shippedPlugins), LibraryName);

} // namespace
} // namespace kazo::test
