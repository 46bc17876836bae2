// One PSF container: header, reserved area, zlib-compressed program and tags. What the two areas hold is the format's
// business. The CRC is carried along but not checked.
#pragma once

#include "common/bytes.h"
#include "in_kazo_framework/playback_settings.h"
#include "in_kazo_framework/tag_list.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kazo {

// How a format's program announces its size: a u32 at `sizeOffset` counts the bytes behind the header.
struct ProgramLayout {
    unsigned sizeOffset;
    unsigned headerSize;
};

class KazoFile {
public:
    static constexpr u64 maxProgramSize = 512 << 20;

    // Without a layout only the tags are read. Throws std::logic_error if there is no such file, and
    // std::runtime_error if it is malformed or announces a program of more than `programLimit` bytes.
    explicit KazoFile(std::filesystem::path path, std::optional<ProgramLayout> layout = std::nullopt,
                      u64 programLimit = maxProgramSize);

    // Writes the file back with the present tags. If that throws, the old file is still whole.
    void SaveFile() const;

    bool IsValidType(u8 type) const { return version == type; }
    const Bytes& GetReservedSection() const { return reservedSection; }
    // Empty, or as long as its header announces.
    const Bytes& GetProgramSection() const { return programSection; }
    const std::filesystem::path& GetFilename() const { return fileName; }
    std::filesystem::path GetFilenameWithoutPath() const { return fileName.filename(); }

    const TagList& GetTagList() const { return tags; }
    bool GetTagExists(std::string_view name) const { return tags.Exists(name); }
    std::string GetTagValue(std::string_view name) const { return tags.Get(name); }
    // Throws as std::stoi does.
    int GetTagValueAsInt(std::string_view name, int defaultValue) const;
    // Throws std::invalid_argument for a name that could not be read back.
    void SetTagValue(std::string_view name, std::string value);

    u32 GetLengthMS(u32 defaultLength) const;
    u32 GetFadeMS(u32 defaultFade) const;
    // Throws std::invalid_argument if a tag that counts holds no number.
    double GetVolume(VolumeType volumeType, PeakType peakType) const;
    std::string FormattedTitle(std::string_view format) const;

private:
    void Read(std::optional<ProgramLayout> layout, u64 programLimit);

    u8 version = 0;
    Bytes rawData; // All that precedes the tags, as it is on disk.
    Bytes reservedSection;
    Bytes programSection;
    TagList tags;
    std::filesystem::path fileName;
};

} // namespace kazo
