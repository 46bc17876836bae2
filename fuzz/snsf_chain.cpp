// The reserved and program areas of a chain of SNSF files, laid into a cartridge and its battery RAM as the player
// lays them, then played for a moment. The input is raw: for each file, its reserved area and then its program area,
// each after its length (u32). A length beyond the input takes what is left.

#include "fuzz_target.h"

#include "fixtures/psf_builder.h"
#include "fixtures/snsf/demo_tune.h"
#include "fixtures/snsf/tone.h"
#include "snsf_player.h"

#include <algorithm>

namespace kazo::fuzz {
namespace {

using namespace fixtures;

// More than enough to reach every way in which one file's areas meet another's.
constexpr std::size_t maxFiles = 8;

struct File {
    Bytes reserved{};
    Bytes program{};
};

Bytes Chain(std::initializer_list<File> files) {
    Bytes input;
    for (const File& file : files) {
        for (const Bytes* area : {&file.reserved, &file.program}) {
            appendLE<u32>(input, static_cast<u32>(area->size()));
            input.insert(input.end(), area->begin(), area->end());
        }
    }
    return input;
}

Bytes Joined(std::initializer_list<Bytes> pieces) {
    Bytes joined;
    for (const Bytes& piece : pieces)
        joined.insert(joined.end(), piece.begin(), piece.end());
    return joined;
}

} // namespace

void Run(std::span<const u8> input) {
    std::vector<KazoPlayer_SNSF::FileAreas> chain;
    while (!input.empty() && chain.size() < maxFiles) {
        const auto area = [&input] {
            const std::size_t header = std::min(input.size(), sizeof(u32));
            const u32 length = header == sizeof(u32) ? loadLE<u32>(input.data()) : 0;
            input = input.subspan(header);
            const auto bytes = input.first(std::min<std::size_t>(length, input.size()));
            input = input.subspan(bytes.size());
            return bytes;
        };
        const auto reserved = area();
        chain.push_back({reserved, area()});
    }

    PlaySnsf(chain.size(), 4000, [&](KazoPlayer_SNSF& player) { return player.LoadAreas(chain); });
}

std::vector<Bytes> Seeds() {
    const Bytes tone = SnesToneCartridge();
    const Bytes demo = SnesDemoCartridge();
    const std::span<const u8> firstHalf = std::span(demo).first(demo.size() / 2);
    const std::span<const u8> secondHalf = std::span(demo).subspan(demo.size() / 2);
    const Bytes sram = Joined({SramBlock(0, Bytes(0x2000, 0x5A)), Bytes{1, 0, 0, 0, 4, 0, 0, 0, 9, 9, 9, 9},
                               SramBlock(0x1FFFE, Bytes{1, 2, 3, 4}), SramBlock(0x20000, Bytes{1})});
    return {
        Chain({{.program = ProgramPiece(0, tone)}}),
        // A library and a piece that completes it.
        Chain({{.program = ProgramPiece(0, firstHalf)},
               {.program = ProgramPiece(static_cast<u32>(firstHalf.size()), secondHalf)}}),
        // An empty first area whose offset leaves room for a copier's header, before the piece placed after it.
        Chain({{.program = ProgramPiece(512, Bytes{})}, {.program = ProgramPiece(0, SnesChordCartridge())}}),
        // Battery RAM from blocks of several files, one of them without a program.
        Chain({{.reserved = sram, .program = ProgramPiece(0, SnesHiRomCartridge(tone))},
               {.reserved = SramBlock(0x10, Bytes{7, 7}), .program = {}},
               {.program = ProgramPiece(0x7FC0, Bytes{'K', 'A', 'Z', 'O'})}}),
        // Offsets near the end of the cartridge and beyond the mask.
        Chain({{.program = ProgramPiece(0, SnesNmiCartridge())},
               {.program = ProgramPiece(0x7FFFFC, Bytes{1, 2, 3, 4, 5, 6, 7, 8})},
               {.program = ProgramPiece(0xE0000010, Bytes{0xEA})}}),
    };
}

} // namespace kazo::fuzz
