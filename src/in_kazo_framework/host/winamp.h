// The records through which the player and its plug-ins call each other. Every field is 4 bytes and every call cdecl;
// the layout is the player's, and it crashes on any other.
#pragma once

#include <cstddef>

#include <windows.h>

namespace kazo {

// Requests to the player's main window: WM_USER, with one of these in lParam.
inline constexpr LPARAM hostRequestVersion = 0;
inline constexpr LRESULT firstVersionWithIniPath = 0x2900; // From this version on, the player tells the INI file:
inline constexpr LPARAM hostRequestWideIniPath = 1334;     // as a pointer to UTF-16 text, if it is new enough;
inline constexpr LPARAM hostRequestIniPath = 334;          // else as one to text in the ANSI code page.
// What the player answers to a request that it does not know.
inline constexpr LRESULT hostUnknownRequest = 1;

// Posted to the main window when a track has played to its end.
inline constexpr UINT endOfTrackMessage = WM_USER + 2;

// The room in GetFileInfo's title buffer, in UTF-16 units.
inline constexpr std::size_t hostTitleSize = 2048;

// The visualisation takes this many frames at a time. A DSP plug-in may hand back twice as many.
inline constexpr unsigned hostBlockFrames = 576;

struct Out_Module {
    int version;
    const char* description;
    int id;
    HWND hMainWindow;
    HINSTANCE hDllInstance;

    void (*Config)(HWND parent);
    void (*About)(HWND parent);
    void (*Init)();
    void (*Quit)();

    // Returns the greatest latency in milliseconds, or less than 0 on failure.
    int (*Open)(int sampleRate, int channels, int bitsPerSample, int bufferMs, int prebufferMs);
    void (*Close)();
    int (*Write)(char* samples, int byteCount);
    int (*CanWrite)();
    int (*IsPlaying)();
    int (*Pause)(int pause);
    void (*SetVolume)(int volume);
    void (*SetPan)(int pan);
    void (*Flush)(int positionMs);
    int (*GetOutputTime)();
    int (*GetWrittenTime)();
};

static_assert(sizeof(Out_Module) == 80);
static_assert(offsetof(Out_Module, hMainWindow) == 12 && offsetof(Out_Module, Config) == 20);
static_assert(offsetof(Out_Module, Open) == 36 && offsetof(Out_Module, Close) == 40);
static_assert(offsetof(Out_Module, Write) == 44 && offsetof(Out_Module, CanWrite) == 48);
static_assert(offsetof(Out_Module, IsPlaying) == 52 && offsetof(Out_Module, Pause) == 56);
static_assert(offsetof(Out_Module, SetVolume) == 60 && offsetof(Out_Module, SetPan) == 64);
static_assert(offsetof(Out_Module, Flush) == 68 && offsetof(Out_Module, GetOutputTime) == 72);

// What starts as null here is the player's to fill in.
struct In_Module {
    int version;
    const char* description;
    HWND hMainWindow = nullptr;
    HINSTANCE hDllInstance = nullptr;
    const char* FileExtensions; // Extensions and their description in turn, each ended by NUL, and a last NUL.
    int is_seekable;
    int UsesOutputPlug;

    void (*Config)(HWND parent);
    void (*About)(HWND parent);
    void (*Init)();
    void (*Quit)();
    void (*GetFileInfo)(const wchar_t* fileName, wchar_t* title, int* lengthMs);
    int (*InfoBox)(const wchar_t* fileName, HWND parent);
    int (*IsOurFile)(const wchar_t* fileName);
    int (*Play)(const wchar_t* fileName);
    void (*Pause)();
    void (*UnPause)();
    int (*IsPaused)();
    void (*Stop)();
    int (*GetLength)();
    int (*GetOutputTime)();
    void (*SetOutputTime)(int positionMs);
    void (*SetVolume)(int volume);
    void (*SetPan)(int pan);

    void (*SAVSAInit)(int maxLatencyMs, int sampleRate) = nullptr;
    void (*SAVSADeInit)() = nullptr;
    void (*SAAddPCMData)(void* samples, int channels, int bitsPerSample, int positionMs) = nullptr;
    int (*SAGetMode)() = nullptr;
    int (*SAAdd)(void* data, int positionMs, int kind) = nullptr;
    void (*VSAAddPCMData)(void* samples, int channels, int bitsPerSample, int positionMs) = nullptr;
    int (*VSAGetMode)(int* spectrumChannels, int* waveChannels) = nullptr;
    int (*VSAAdd)(void* data, int positionMs) = nullptr;
    void (*VSASetInfo)(int sampleRate, int channels) = nullptr;
    int (*dsp_isactive)() = nullptr;
    int (*dsp_dosamples)(short* samples, int frames, int bitsPerSample, int channels, int sampleRate) = nullptr;

    void (*EQSet)(int on, char* bands, int preamp);
    void (*SetInfo)(int kilobitsPerSecond, int kilohertz, int channels, int synchronised) = nullptr;
    Out_Module* outMod = nullptr;
};

static_assert(sizeof(In_Module) == 152);
static_assert(offsetof(In_Module, description) == 4 && offsetof(In_Module, hMainWindow) == 8);
static_assert(offsetof(In_Module, hDllInstance) == 12 && offsetof(In_Module, FileExtensions) == 16);
static_assert(offsetof(In_Module, is_seekable) == 20 && offsetof(In_Module, UsesOutputPlug) == 24);
static_assert(offsetof(In_Module, Config) == 28 && offsetof(In_Module, About) == 32);
static_assert(offsetof(In_Module, Init) == 36 && offsetof(In_Module, Quit) == 40);
static_assert(offsetof(In_Module, GetFileInfo) == 44 && offsetof(In_Module, InfoBox) == 48);
static_assert(offsetof(In_Module, IsOurFile) == 52 && offsetof(In_Module, Play) == 56);
static_assert(offsetof(In_Module, Pause) == 60 && offsetof(In_Module, UnPause) == 64);
static_assert(offsetof(In_Module, IsPaused) == 68 && offsetof(In_Module, Stop) == 72);
static_assert(offsetof(In_Module, GetLength) == 76 && offsetof(In_Module, GetOutputTime) == 80);
static_assert(offsetof(In_Module, SetOutputTime) == 84 && offsetof(In_Module, SetVolume) == 88);
static_assert(offsetof(In_Module, SetPan) == 92 && offsetof(In_Module, SAVSAInit) == 96);
static_assert(offsetof(In_Module, SAVSADeInit) == 100 && offsetof(In_Module, SAAddPCMData) == 104);
static_assert(offsetof(In_Module, VSAAddPCMData) == 116 && offsetof(In_Module, VSASetInfo) == 128);
static_assert(offsetof(In_Module, dsp_isactive) == 132 && offsetof(In_Module, dsp_dosamples) == 136);
static_assert(offsetof(In_Module, EQSet) == 140 && offsetof(In_Module, SetInfo) == 144);
static_assert(offsetof(In_Module, outMod) == 148);

} // namespace kazo
