// The exports that read and edit tags without playing.

#include "in_kazo_framework/host/exports.h"
#include "in_kazo_framework/host/library.h"
#include "in_kazo_framework/platform/wide_text.h"

#include <mutex>
#include <optional>

namespace kazo {
namespace {

// The file of the last Set. Write saves it, and a Set on another file drops it, saved or not.
std::optional<KazoFile> extendedInfoFile;
std::mutex extendedInfoMutex;

std::optional<std::string> Answer(const KazoFile& file, std::string_view key) {
    const auto is = [&](std::string_view name) { return EqualsIgnoringCase(key, name); };
    if (is("type"))
        return "0"; // Audio.
    if (is("family"))
        return std::nullopt;

    const std::string_view tag = is("album") ? "game" : key;
    if (file.GetTagExists(tag))
        return is("length") ? std::to_string(TotalLengthMs(file)) : file.GetTagValue(tag);
    // The host learns from this answer that the format can hold ReplayGain at all.
    if (is("replaygain_track_gain"))
        return "";
    return std::nullopt;
}

void CopyAnswer(const std::string& text, char* destination, std::size_t size) {
    destination[text.copy(destination, size - 1)] = '\0';
}

void CopyAnswer(const std::string& text, wchar_t* destination, std::size_t size) {
    CopyToWideBuffer(text, destination, size);
}

template <typename Char>
int Get(const Char* fileName, const char* key, Char* answer, int answerSize) {
    if (!key || !answer || answerSize < 1)
        return 0;
    return Shielded(0, [&] {
        const auto text = Answer(KazoFile(HostPath(fileName)), key);
        if (text)
            CopyAnswer(*text, answer, answerSize);
        return text ? 1 : 0;
    });
}

template <typename Char>
int Set(const Char* fileName, const char* key, const wchar_t* value) {
    // Checked first, so that a refused call does not cost the changes to another file.
    if (!key || !TagList::IsValidName(key))
        return 0;
    return Shielded(0, [&] {
        const std::lock_guard lock(extendedInfoMutex);
        const std::filesystem::path path = HostPath(fileName);
        if (!extendedInfoFile || extendedInfoFile->GetFilename() != path)
            extendedInfoFile = KazoFile(path);
        extendedInfoFile->SetTagValue(key, WStringToUtf8(value ? value : L""));
        return 1;
    });
}

int Write() {
    return Shielded(0, [] {
        const std::lock_guard lock(extendedInfoMutex);
        if (extendedInfoFile)
            extendedInfoFile->SaveFile();
        return extendedInfoFile ? 1 : 0;
    });
}

} // namespace
} // namespace kazo

int winampGetExtendedFileInfo(const char* fileName, const char* key, char* answer, int answerSize) {
    return kazo::Get(fileName, key, answer, answerSize);
}

int winampGetExtendedFileInfoW(const wchar_t* fileName, const char* key, wchar_t* answer, int answerSize) {
    return kazo::Get(fileName, key, answer, answerSize);
}

int winampSetExtendedFileInfo(const char* fileName, const char* key, const wchar_t* value) {
    return kazo::Set(fileName, key, value);
}

int winampSetExtendedFileInfoW(const wchar_t* fileName, const char* key, const wchar_t* value) {
    return kazo::Set(fileName, key, value);
}

int winampWriteExtendedFileInfo() {
    return kazo::Write();
}

int winampClearExtendedFileInfoW(const wchar_t*) {
    return 0;
}
