// The shipped plug-ins as a player uses them for a long evening: side by side in one process, through every command,
// unloaded and loaded again; then a hundred tracks each, after which the process holds no more than after the first
// few.

#include "plugin/shipped.h"

#include <atomic>
#include <thread>

#include <tlhelp32.h>

namespace kazo::test {
namespace {

// What the process holds. Wine's and the emulator's own share counts too, so only a growth tells anything.
struct Holdings {
    std::size_t committedBytes = 0;
    std::size_t handles = 0;
    std::size_t threads = 0;
};

constexpr std::uintptr_t maxHandleValue = 1 << 16;

Holdings Measure() {
    Holdings holdings;
    MEMORY_BASIC_INFORMATION region;
    for (std::uintptr_t address = 0; VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof region);) {
        if (region.State == MEM_COMMIT)
            holdings.committedBytes += region.RegionSize;
        const auto next = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (next <= address)
            break;
        address = next;
    }
    // Wine counts no handles for GetProcessHandleCount, so every value that a handle can have here is tried.
    for (std::uintptr_t value = 4; value < maxHandleValue; value += 4) {
        DWORD flags;
        holdings.handles += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0;
    }

    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{};
    thread.dwSize = sizeof thread;
    for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread))
        holdings.threads += thread.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return holdings;
}

// Asks for the titles and tags of a file and of the playing track over and over, as a playlist that is being drawn.
class TagReader {
public:
    TagReader(const host::Plugin& plugin, const std::filesystem::path& file)
        : thread([&plugin, file, this] {
              wchar_t value[256];
              while (!done) {
                  plugin.GetFileInfo();
                  plugin.GetFileInfo(file);
                  plugin.getInfoW(file.c_str(), "title", value, std::size(value));
                  plugin.getInfoW(file.c_str(), "length", value, std::size(value));
                  ++queries;
              }
          }) {}

    ~TagReader() {
        done = true;
        thread.join();
    }

    std::atomic<int> queries = 0;

private:
    std::atomic<bool> done = false;
    std::thread thread;
};

void Close(const Window& window) {
    PostMessageW(window.handle, WM_CLOSE, 0, 0);
    window.WaitUntilClosed();
}

using LongUse = ShippedPluginTest;

TEST_P(LongUse, AHundredTracksLeaveNothingBehind) {
    const auto demo = Demo();
    const TagReader tags(plugin, demo);
    Holdings afterFirstFew;
    for (int track = 0; track < 100; ++track) {
        SCOPED_TRACE(track);
        Start(demo, hostBlockFrames);
        if (track % 2 == 1)
            SeekTo(2000, hostBlockFrames);
        if (track % 3 == 2)
            SeekTo(1000, hostBlockFrames);
        if (track % 10 == 4) {
            // A push of the settings, with another interpolation each time.
            WithSettingsDialog([&](const Window& dialog) {
                const Window choice = dialog.After("Interpolation");
                const std::vector<std::string> entries = choice.Entries();
                choice.Select(entries[track / 10 % entries.size()]);
                Confirm(dialog);
            });
        }
        if (track % 4 == 3)
            plugin->SetOutputTime(6000); // And stopped before it has got there.
        plugin->Stop();
        if (track == 9)
            afterFirstFew = Measure();
    }
    const Holdings atEnd = Measure();
    ASSERT_GT(afterFirstFew.handles, 0u) << "Nothing was counted.";
    ASSERT_GT(afterFirstFew.threads, 1u) << "Nothing was counted.";
    EXPECT_GT(tags.queries, 100);
    // A leak grows with the tracks, or with the nine settings pushes since: a little slack is not one.
    EXPECT_LT(atEnd.committedBytes, afterFirstFew.committedBytes + (2 << 20));
    EXPECT_LE(atEnd.handles, afterFirstFew.handles + 4);
    EXPECT_LE(atEnd.threads, afterFirstFew.threads);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LongUse, testing::ValuesIn(shippedPlugins), LibraryName);

// The same process keeps a stand-in host of its own here, as the player keeps its main window.
TEST(ShippedPlugins, LiveSideBySideAndComeBackAfterBeingUnloaded) {
    const fixtures::TempFolder folder;
    const host::Host host(folder.Path() / "plugins.ini");
    ShowWindow(host.Window(), SW_SHOW);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<host::Plugin>> plugins;
        for (const Shipped& shipped : shippedPlugins)
            plugins.push_back(std::make_unique<host::Plugin>(host, shipped.library));

        for (std::size_t i = 0; i < plugins.size(); ++i) {
            host::Plugin& plugin = *plugins[i];
            plugin.Init();
            const std::string title = plugin->description;
            WithModalWindow([&] { plugin->Config(host.Window()); }, title,
                            [](const Window& dialog) {
                                dialog.Child("OK").ClickWithoutWaiting();
                                dialog.WaitUntilClosed();
                            });
            WithModalWindow([&] { plugin->About(host.Window()); }, title, Close);

            const auto demo = folder.Write(shippedPlugins[i].demoName, shippedPlugins[i].demoTune());
            Output()->frameLimit = 4 * hostBlockFrames;
            ASSERT_EQ(plugin->Play(demo.c_str()), 0) << title;
            EXPECT_TRUE(WaitUntil([] { return Output()->Frames() == 4 * hostBlockFrames; })) << title;
            plugin->Stop();
            plugin.Quit();
        }
    }
}

} // namespace
} // namespace kazo::test
