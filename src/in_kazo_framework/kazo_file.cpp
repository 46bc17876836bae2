/*
 * Reads a PSF container in one forward pass and writes it back with changed tags. The constructor
 * calls Read, which keeps the bytes ahead of the tags unaltered in rawData and, given a layout,
 * unpacks the reserved area and the program from them. SaveFile joins rawData to the present tags,
 * so a tag that is set reaches the disk only through it. The getters for length, fade and volume
 * parse the tag text at each call and see such changes at once.
 */
#include "in_kazo_framework/kazo_file.h"

#include "common/byte_reader.h"
#include "in_kazo_framework/platform/files.h"
#include "in_kazo_framework/text.h"
#include "in_kazo_framework/title_format.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <zlib.h>

namespace kazo {
namespace {

constexpr std::string_view signature = "PSF";
constexpr std::string_view tagMarker = "[TAG]";
constexpr unsigned headerSize = 16;

// Reads `count` more bytes onto the end of `bytes`.
template <typename Container>
void Append(Container& bytes, std::istream& stream, u64 count) {
    const std::size_t start = bytes.size();
    // Subtracting on this side keeps the check itself from overflowing. A short read throws, since
    // Read has turned on the stream's exceptions.
    if (count > bytes.max_size() - start)
        throw std::runtime_error("File is too large.");
    bytes.resize(start + static_cast<std::size_t>(count));
    stream.read(reinterpret_cast<char*>(bytes.data() + start), static_cast<std::streamsize>(count));
}

// The first `size` bytes of a zlib stream. One that ends sooner is filled up with zeros; one that breaks sooner throws.
Bytes Inflate(std::span<const u8> compressed, std::size_t size) {
    Bytes bytes(size);
    uLongf produced = size;
    // A buffer shorter than the stream makes zlib report an error even though it has filled it, so
    // an error counts only if bytes are still lacking.
    if (uncompress(bytes.data(), &produced, compressed.data(), compressed.size()) != Z_OK && produced < size)
        throw std::runtime_error("The program is corrupt.");
    return bytes;
}

Bytes InflateProgram(std::span<const u8> compressed, ProgramLayout layout, u64 limit) {
    // Unpacks the header alone to learn the size, then starts over for the whole: a header of 16
    // bytes that announces 100 makes the second call return 116. The limit is tested before that
    // buffer is allocated.
    const Bytes header = Inflate(compressed, layout.headerSize);
    const u32 announced = loadLE<u32>(&header[layout.sizeOffset]);
    if (announced > limit)
        throw std::runtime_error("The program is too large.");
    return Inflate(compressed, layout.headerSize + announced);
}

// Nothing for a tag that is empty or not finite.
std::optional<double> GetNumber(const TagList& tags, std::string_view name) {
    const std::string text = tags.Get(name);
    if (text.empty())
        return std::nullopt;
    const auto number = ParseNumber<double>(text);
    if (!number)
        throw std::invalid_argument("Tag " + std::string(name) + " holds no number.");
    return std::isfinite(*number) ? number : std::nullopt;
}

std::optional<double> GetPeak(const TagList& tags, std::string_view name) {
    const auto peak = GetNumber(tags, name);
    // An empty optional is not greater than 0, so a missing, zero or negative peak ends as none,
    // and GetVolume can divide by what remains.
    return peak > 0.0 ? peak : std::nullopt;
}

} // namespace

KazoFile::KazoFile(std::filesystem::path path, std::optional<ProgramLayout> layout, u64 programLimit)
    : fileName(std::move(path)) {
    if (!std::filesystem::is_regular_file(fileName))
        throw std::logic_error("File " + PathToCodePage(fileName) + " does not exist.");
    Read(layout, std::min(programLimit, maxProgramSize));
}

void KazoFile::Read(std::optional<ProgramLayout> layout, u64 programLimit) {
    std::ifstream stream;
    stream.exceptions(std::ios::failbit | std::ios::badbit);
    stream.open(fileName, std::ios::binary | std::ios::ate);
    u64 unread = static_cast<u64>(stream.tellg());
    stream.seekg(0);

    const auto readRaw = [&](u64 count) {
        // Tested before rawData grows, so that a false size in the header cannot claim gigabytes
        // of memory.
        if (count > unread)
            throw std::runtime_error("File is too small.");
        Append(rawData, stream, count);
        unread -= count;
    };

    readRaw(signature.size() + 1);
    if (!std::equal(signature.begin(), signature.end(), rawData.begin()))
        throw std::runtime_error("Not a PSF file.");
    version = rawData.back();

    readRaw(headerSize - rawData.size());
    // Widened to 64 bits, because the sum of the two sizes may not fit in 32.
    const u64 reservedSize = loadLE<u32>(&rawData[4]);
    const u64 compressedSize = loadLE<u32>(&rawData[8]);
    readRaw(reservedSize + compressedSize);

    if (layout) {
        ByteReader reader(rawData);
        reader.Skip(headerSize);
        const auto reserved = reader.ReadBytes(reservedSize);
        reservedSection.assign(reserved.begin(), reserved.end());
        if (compressedSize != 0)
            programSection = InflateProgram(reader.ReadBytes(compressedSize), *layout, programLimit);
    }

    std::string marker, text;
    Append(marker, stream, std::min<u64>(unread, tagMarker.size()));
    if (marker == tagMarker) {
        Append(text, stream, unread - tagMarker.size());
        tags = TagList::Parse(text);
    }
}

void KazoFile::SaveFile() const {
    const std::string text = tags.GetKeys().empty() ? "" : std::string(tagMarker) + tags.Serialize();
    RewriteFile(fileName, {rawData, {reinterpret_cast<const u8*>(text.data()), text.size()}});
}

int KazoFile::GetTagValueAsInt(std::string_view name, int defaultValue) const {
    return tags.Exists(name) ? std::stoi(tags.Get(name)) : defaultValue;
}

void KazoFile::SetTagValue(std::string_view name, std::string value) {
    if (!TagList::IsValidName(name))
        throw std::invalid_argument("Not a tag name.");
    tags[name] = std::move(value);
}

u32 KazoFile::GetLengthMS(u32 defaultLength) const {
    const u32 length = TimeStringToMs(tags.Get("length"));
    return length != 0 ? length : defaultLength;
}

u32 KazoFile::GetFadeMS(u32 defaultFade) const {
    const std::string fade = tags.Get("fade");
    // A fade of 0 is valid and kept, unlike a length of 0, which GetLengthMS replaces by the
    // default.
    return fade.empty() ? defaultFade : TimeStringToMs(fade);
}

double KazoFile::GetVolume(VolumeType volumeType, PeakType peakType) const {
    if (volumeType == VolumeType::Disabled)
        return 1.0;

    // Album gain falls back to track gain, and that to the volume tag. Peaks are looked up only
    // once a gain is found, so they do not limit the volume tag.
    std::optional<double> gain, peak;
    if (volumeType == VolumeType::Album)
        gain = GetNumber(tags, "replaygain_album_gain");
    if (!gain && volumeType != VolumeType::VolumeTag)
        gain = GetNumber(tags, "replaygain_track_gain");
    if (!gain)
        return GetNumber(tags, "volume").value_or(1.0);

    if (peakType == PeakType::Album)
        peak = GetPeak(tags, "replaygain_album_peak");
    if (!peak && peakType != PeakType::Disabled)
        peak = GetPeak(tags, "replaygain_track_peak");

    // A peak of exactly 1 limits nothing, as if there were none.
    const double factor = std::pow(10.0, *gain / 20);
    // A gain of 6 dB is a factor of about 2; a peak of 0.8 caps it at 1.25, which brings the peak
    // just to full scale. At -6 dB the factor is about 0.5 and that cap changes nothing.
    return peak && *peak != 1.0 ? std::min(factor, 1 / *peak) : factor;
}

std::string KazoFile::FormattedTitle(std::string_view format) const {
    return FormatTitle(tags, format);
}

} // namespace kazo
