// kazo_host PLUGIN_FOLDER INI_FILE FILE OUT.wav [Key=Value]...
// Plays FILE through the plug-in that claims its extension, into a WAV file. The settings go into INI_FILE first.

#include "common/bytes.h"
#include "host/output.h"
#include "host/plugin.h"
#include "in_kazo_framework/platform/wide_text.h"
#include "in_kazo_framework/text.h"

#include <cstdio>
#include <fstream>
#include <span>
#include <utility>

#include <fcntl.h>
#include <io.h>

namespace kazo::host {
namespace {

namespace fs = std::filesystem;

constexpr u32 frameSize = 2 * sizeof(s16);

// The size of the data is known, and written, last.
class WavWriter {
public:
    // The header goes out first with a data size of zero, which reserves its 44 bytes ahead of the
    // samples.
    WavWriter(const fs::path& path, u32 rate) : stream(path, std::ios::binary), sampleRate(rate) { WriteHeader(); }

    u64 Frames() const { return frames; }

    // Takes whole stereo frames: an odd sample would be written but not counted.
    void Append(std::span<const s16> samples) {
        Write(std::as_bytes(samples));
        frames += samples.size() / 2;
    }

    // Overwrites the first header with one of the same length, so the samples stay untouched.
    // Stream errors persist, so the one test after closing also catches writes that failed
    // earlier.
    void Finish() {
        stream.seekp(0);
        WriteHeader();
        stream.close();
        if (!stream)
            throw std::runtime_error("cannot write the WAV file");
    }

private:
    void Write(std::span<const std::byte> bytes) {
        stream.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    }

    void WriteHeader() {
        // The RIFF size leaves out its own field and the name before it: 44 - 8 = 36. One second
        // at 44,100 Hz has 176,400 bytes of data and a RIFF size of 176,436.
        constexpr u32 formatSize = 16, restOfHeader = 36;
        constexpr u16 pcm = 1;
        if (frames * frameSize + restOfHeader > UINT32_MAX)
            throw std::runtime_error("the track is too long for a WAV file");
        const auto dataSize = static_cast<u32>(frames * frameSize);

        Bytes header;
        const auto name = [&](std::string_view text) {
            for (const char letter : text)
                header.push_back(letter);
        };
        name("RIFF");
        appendLE<u32>(header, restOfHeader + dataSize);
        name("WAVEfmt ");
        appendLE<u32>(header, formatSize);
        appendLE<u16>(header, pcm);
        appendLE<u16>(header, 2);
        appendLE<u32>(header, sampleRate);
        appendLE<u32>(header, sampleRate * frameSize);
        appendLE<u16>(header, frameSize);
        appendLE<u16>(header, 16);
        name("data");
        appendLE<u32>(header, dataSize);
        Write(std::as_bytes(std::span(header)));
    }

    std::ofstream stream;
    const u32 sampleRate;
    u64 frames = 0;
};

std::unique_ptr<Plugin> FindPlugin(const Host& host, const fs::path& folder, const fs::path& file) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".dll")
            continue;
        // The first plug-in that claims the extension wins, in whatever order the folder is
        // listed. Those that do not are unloaded at once, and one that cannot be loaded ends the
        // search with its exception.
        if (auto plugin = std::make_unique<Plugin>(host, entry.path()); plugin->HandlesExtensionOf(file))
            return plugin;
    }
    throw std::runtime_error("no plug-in plays files with this extension");
}

// Moves the sound from the output into the file until the track ends, or has reached its length: it may play for ever.
void Record(const Host& host, int lengthMs, const fs::path& wavFile) {
    const u32 sampleRate = Output()->sampleRate;
    // Needs 64 bits: 200 seconds at 44,100 Hz make 8,820,000,000 before the division, and
    // 8,820,000 frames after it.
    const u64 length = u64{sampleRate} * lengthMs / 1000;
    WavWriter wav(wavFile, sampleRate);

    // Counts the steps of ten percent already printed. With a length of 1000 the first appears at
    // 99 frames, as (99 + 1) * 10 reaches 1000; a large block can print several.
    u64 tenthsShown = 0;
    const auto takeSound = [&] {
        const bool ended = host.tracksEnded != 0;
        // Emptying the output makes room for the plug-in to write more. The lock ends with this
        // statement, so the decode thread is not held up by the file.
        std::vector<s16> samples = std::exchange(Output()->samples, {});
        // Cuts off what goes beyond the length, so the frame count never passes it; the
        // subtraction cannot wrap, and testing for equality below is enough.
        samples.resize(static_cast<std::size_t>(std::min<u64>(samples.size(), (length - wav.Frames()) * 2)));
        wav.Append(samples);
        // Length and fade are each rounded down to a frame, so the track may be one short.
        for (; tenthsShown < 10 && (wav.Frames() + 1) * 10 >= length * (tenthsShown + 1); ++tenthsShown)
            std::printf("%s%d%%%s", tenthsShown ? " " : "", int(tenthsShown + 1) * 10, tenthsShown == 9 ? "\n" : "");
        return ended || wav.Frames() == length;
    };
    // Running out of patience only starts another wait, so a slow track is not given up.
    while (!WaitUntil(takeSound)) {
    }
    if (wav.Frames() + 1 < length)
        throw std::runtime_error("the plug-in gave up before the end of the track");
    wav.Finish();
}

void Run(std::span<wchar_t*> arguments) {
    if (arguments.size() < 4)
        throw std::runtime_error("usage: kazo_host PLUGIN_FOLDER INI_FILE FILE OUT.wav [Key=Value]...");
    const fs::path file = fs::absolute(arguments[2]);

    // Declared before the plug-in and so destroyed after it: the window still exists when the
    // plug-in's destructor calls Quit.
    Host host(arguments[1]);
    const auto found = FindPlugin(host, arguments[0], file);
    Plugin& plugin = *found;
    for (const wchar_t* argument : arguments.subspan(4)) {
        const std::string setting = WStringToUtf8(argument);
        // Splits at the first equals sign, so a value may contain more of them. The settings must
        // be written before Init, which reads them.
        const std::size_t equals = setting.find('=');
        host.SetSetting(plugin.Name(), setting.substr(0, equals), setting.substr(equals + 1));
    }
    plugin.Init();

    // Bounds the memory if the plug-in decodes faster than Record collects: 1,048,576 frames are 4
    // MiB.
    Output()->frameLimit = 1 << 20;
    if (plugin->Play(file.c_str()) != 0)
        throw std::runtime_error(plugin.Name() +
                                 " cannot play it: the file or one of its libraries is damaged or missing");
    const auto [title, lengthMs] = plugin.GetFileInfo();
    std::printf("Title:  %s\nLength: %s\n", title.c_str(), MsToTimeString(lengthMs).c_str());
    Record(host, lengthMs, arguments[3]);
    plugin->Stop();
}

} // namespace
} // namespace kazo::host

int wmain(int count, wchar_t** arguments) {
    // Read in a Unix terminal: UTF-8, and no carriage returns.
    for (std::FILE* stream : {stdout, stderr}) {
        _setmode(_fileno(stream), _O_BINARY);
        // Without a buffer, the progress shows while its line is still unfinished.
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    try {
        kazo::host::Run({arguments + 1, arguments + count});
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
