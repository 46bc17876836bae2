// The In_Module record and its callbacks.

#include "in_kazo_framework/host/exports.h"
#include "in_kazo_framework/host/kazo_config_io_winamp.h"
#include "in_kazo_framework/host/library.h"
#include "in_kazo_framework/host/playback.h"
#include "in_kazo_framework/host/plugin.h"
#include "in_kazo_framework/platform/wide_text.h"
#include "in_kazo_framework/ui/kazo_app.h"

#include <mutex>
#include <utility>

namespace kazo {
namespace {

constexpr int unicodeInterfaceVersion = 0x0F000100;
constexpr int outputPlugFlags = 9; // Bit 0: uses the output module. Bit 3: applies ReplayGain itself.
constexpr int unknownLength = -1000;

// The playing track. The host asks about it from any thread, also while its main thread stops it.
class CurrentTrack {
public:
    // If the process ends without Quit, the decode thread has been killed in mid-step and the output module may be
    // unloaded already. Nothing of the track can safely be touched then.
    ~CurrentTrack() { static_cast<void>(playback.release()); }

    // The former track is handed back to be stopped outside the lock: that calls the host, which may call back.
    std::unique_ptr<Playback> Exchange(std::unique_ptr<Playback> next) {
        const std::lock_guard lock(mutex);
        return std::exchange(playback, std::move(next));
    }

    // Throws if nothing plays.
    template <typename Work>
    auto With(Work work) {
        const std::lock_guard lock(mutex);
        if (!playback)
            throw std::logic_error("Nothing is playing.");
        return work(*playback);
    }

private:
    std::mutex mutex;
    std::unique_ptr<Playback> playback;
};

extern In_Module inModule;
KazoApp* kazoApp = nullptr;
CurrentTrack currentTrack;
std::atomic<bool> paused = false;

// An empty name stands for the playing track.
template <typename Work>
auto WithFile(const wchar_t* fileName, Work work) {
    if (fileName && *fileName)
        return work(KazoFile(fileName));
    return currentTrack.With([&](Playback& playback) { return work(playback.GetPlayer().GetFile()); });
}

void Stop() {
    Shielded([] { currentTrack.Exchange(nullptr); });
}

void Quit() {
    Stop();
    Shielded([] {
        // The windows go first, as they refer to the settings.
        if (std::exchange(kazoApp, nullptr))
            KazoApp::ShutDown();
        kazoConfig.reset();
    });
}

void Init() {
    Quit();
    Shielded([] {
        kazoApp = KazoApp::Start(CreateKazoApp(), inModule.hDllInstance);
        kazoConfig =
            CreateKazoConfig(std::make_unique<KazoConfigIO_Winamp>(inModule.hMainWindow, GetFormatInfo().name));
        kazoConfig->LoadConfig();
    });
}

void Config(HWND parent) {
    Shielded([&] {
        if (kazoApp)
            kazoApp->ConfigDialog(parent, GetConfig());
        currentTrack.With([](Playback& playback) { GetConfig().ConfigurePlayer(playback.GetPlayer(), false); });
    });
}

void ShowMessage(HWND parent, const std::string& text, const std::wstring& caption) {
    MessageBoxW(parent, Utf8ToWString(text).c_str(), caption.c_str(), MB_OK);
}

void About(HWND parent) {
    Shielded([&] {
        const std::string name = GetFormatInfo().NameWithVersion();
        ShowMessage(parent, name + "\n\n" + GetAboutText(), Utf8ToWString(name));
    });
}

void GetFileInfo(const wchar_t* fileName, wchar_t* title, int* lengthMs) {
    if (title)
        *title = L'\0';
    const int length = Shielded(unknownLength, [&] {
        return WithFile(fileName, [&](const KazoFile& file) {
            if (title)
                CopyToWideBuffer(file.FormattedTitle(GetConfig().titleFormat.Get()), title, hostTitleSize);
            return TotalLengthMs(file);
        });
    });
    if (lengthMs)
        *lengthMs = length;
}

int InfoBox(const wchar_t* fileName, HWND parent) {
    return Shielded(1, [&] {
        std::string text;
        std::wstring caption;
        WithFile(fileName, [&](const KazoFile& file) {
            // A NUL ends its own line, not the whole text.
            for (const std::string& line : file.GetTagList().GetTagLines())
                text.append(text.empty() ? "" : "\n").append(line.c_str());
            caption = file.GetFilenameWithoutPath();
        });
        ShowMessage(parent, text, caption);
        return 0;
    });
}

int Play(const wchar_t* fileName) {
    if (!inModule.outMod)
        return 1;
    return Shielded(1, [&] {
        auto player = LoadPlayer(HostPath(fileName));
        Stop();
        paused = false;
        currentTrack.Exchange(std::make_unique<Playback>(inModule, std::move(player)));
        return 0;
    });
}

// The host may not have chosen an output module yet.
template <auto function, typename... Arguments>
void CallOutput(Arguments... arguments) {
    if (inModule.outMod)
        (inModule.outMod->*function)(arguments...);
}

template <bool pause>
void SetPaused() {
    paused = pause;
    CallOutput<&Out_Module::Pause>(pause);
}

int GetLength() {
    return Shielded(unknownLength, [] { return WithFile(nullptr, TotalLengthMs); });
}

void SetOutputTime(int positionMs) {
    Shielded([&] { currentTrack.With([&](Playback& playback) { playback.RequestSeek(positionMs); }); });
}

std::string ExtensionList(const FormatInfo& format) {
    return std::string(format.extensions) + '\0' + std::string(format.extensionsDescription) + '\0';
}

const std::string description = GetFormatInfo().NameWithVersion();
const std::string fileExtensions = ExtensionList(GetFormatInfo());

In_Module inModule = {
    .version = unicodeInterfaceVersion,
    .description = description.c_str(),
    .FileExtensions = fileExtensions.c_str(),
    .is_seekable = true,
    .UsesOutputPlug = outputPlugFlags,
    .Config = Config,
    .About = About,
    .Init = Init,
    .Quit = Quit,
    .GetFileInfo = GetFileInfo,
    .InfoBox = InfoBox,
    .IsOurFile = [](const wchar_t*) { return 0; }, // Files are claimed by their extension alone.
    .Play = Play,
    .Pause = SetPaused<true>,
    .UnPause = SetPaused<false>,
    .IsPaused = [] { return paused ? 1 : 0; },
    .Stop = Stop,
    .GetLength = GetLength,
    .GetOutputTime = [] { return inModule.outMod ? inModule.outMod->GetOutputTime() : 0; },
    .SetOutputTime = SetOutputTime,
    .SetVolume = CallOutput<&Out_Module::SetVolume, int>,
    .SetPan = CallOutput<&Out_Module::SetPan, int>,
    .EQSet = [](int, char*, int) {},
};

} // namespace
} // namespace kazo

kazo::In_Module* winampGetInModule2() {
    return &kazo::inModule;
}
