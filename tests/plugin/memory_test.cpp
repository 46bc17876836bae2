// What a shipped plug-in costs the player on a small file: the memory that the process commits above the idle host
// while the demo tune plays, the plug-in's own image included. The Windows libraries that the plug-in brings in are
// left out, since every program shares them; their private memory counts. Each plug-in runs in a process of its own.

#include "plugin/shipped.h"

#include <cstdio>

namespace kazo::test {
namespace {

struct Committed {
    std::size_t privateBytes = 0;
    std::size_t ownImage = 0; // Of the module given, if any.
    std::size_t otherImages = 0;
    std::size_t mappedBytes = 0;
};

Committed Measure(HMODULE module = nullptr) {
    Committed committed;
    MEMORY_BASIC_INFORMATION region;
    for (std::uintptr_t address = 0; VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof region);) {
        if (region.State == MEM_COMMIT) {
            if (region.Type == MEM_PRIVATE)
                committed.privateBytes += region.RegionSize;
            else if (region.Type == MEM_MAPPED)
                committed.mappedBytes += region.RegionSize;
            else if (module && region.AllocationBase == module)
                committed.ownImage += region.RegionSize;
            else
                committed.otherImages += region.RegionSize;
        }
        const auto next = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (next <= address)
            break;
        address = next;
    }
    return committed;
}

constexpr double MB(std::size_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

struct Aim {
    Shipped shipped;
    double megabytes;
};

const Aim aims[] = {{shippedPlugins[0], 16}, {shippedPlugins[1], 24}, {shippedPlugins[2], 64}};

class SmallFile : public testing::TestWithParam<Aim> {};

TEST_P(SmallFile, CostsNoMoreThanItsAim) {
    const Shipped& shipped = GetParam().shipped;
    const fixtures::TempFolder folder;
    const auto demo = folder.Write(shipped.demoName, shipped.demoTune());
    const host::Host host(folder.Path() / "plugins.ini");
    const Committed idle = Measure();

    host::Plugin plugin(host, shipped.library);
    const HMODULE module = GetModuleHandleW(std::filesystem::path(shipped.library).wstring().c_str());
    ASSERT_NE(module, nullptr);
    plugin.Init();
    constexpr std::size_t frames = 40 * hostBlockFrames; // Half a second.
    Output()->frameLimit = frames;
    ASSERT_EQ(plugin->Play(demo.c_str()), 0);
    ASSERT_TRUE(WaitUntil([] { return Output()->Frames() == frames; }));
    const Committed playing = Measure(module);
    plugin->Stop();
    plugin.Quit();

    const std::size_t privateGrowth = playing.privateBytes - idle.privateBytes;
    const double cost = MB(privateGrowth + playing.ownImage);
    std::printf("%s: %.1f MB above the idle host: %.1f MB private, %.1f MB its image (libraries brought in: %.1f MB "
                "image, mapped files %+.1f MB)\n",
                plugin.Name().c_str(), cost, MB(privateGrowth), MB(playing.ownImage),
                MB(playing.otherImages - idle.otherImages), MB(playing.mappedBytes) - MB(idle.mappedBytes));
    EXPECT_LT(cost, GetParam().megabytes);
}

std::string AimName(const testing::TestParamInfo<Aim>& aim) {
    return std::filesystem::path(aim.param.shipped.library).stem().string();
}

INSTANTIATE_TEST_SUITE_P(Shipped, SmallFile, testing::ValuesIn(aims), AimName);

} // namespace
} // namespace kazo::test
