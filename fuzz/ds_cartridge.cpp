// A raw DS cartridge, run interpreted and compiled.

#include "fuzz_target.h"

#include "fixtures/twosf/demo_tune.h"
#include "fixtures/twosf/running_ds.h"
#include "guest/ds_bios_calls_arm7.h"
#include "guest/ds_bios_calls_arm9.h"

namespace kazo::fuzz {

using namespace fixtures;

void Run(std::span<const u8> input) {
    if (input.empty())
        return;
    // The first byte belongs to the game's title, which means nothing to the machine.
    const u32 interpolation = input[0];
    for (const bool useJit : {false, true})
        RunningDs({input.begin(), input.end()}, useJit, interpolation % 5).Render(1000);
}

std::vector<Bytes> Seeds() {
    DsScript sound;
    sound.SoundOn().WriteSamples(dsSampleAddress, std::array<s16, 4>{100, 40, 0x1234, 0x7F96});
    for (u32 format = 0; format < 4; ++format)
        sound.Play(format * 5, {.control = 0x8840007F | format << 29, .timer = 0xFE00, .loopStart = 2, .length = 4});
    sound.Write16(DsChannel(1) + 8, 0xFE00).Write32(0x04000510, dsSampleAddress).Write32(0x04000514, 4);
    sound.Write16(0x04000508, 0x8B80).Wait(2000);

    // Each device once: DMA, a timer chain, the card, the FIFO, the serial bus and the banks.
    DsScript devices;
    devices.Write32(0x040000B0, 0x04100010).Write32(0x040000B4, dsSampleAddress).Write32(0x040000B8, 0xED000001);
    devices.Write32(0x040000BC, 0x02000000).Write32(0x040000C0, 0x06000000).Write32(0x040000C4, 0xD2000010);
    devices.Write32(0x04000100, 0x00C1FF00).Write32(0x04000104, 0x00C4FFFE);
    devices.Write8(0x040001A8, 0xB7).Write32(0x040001A4, 0x81000000);
    devices.Write16(0x04000184, 0x8404).Write32(0x04000188, 1).Write16(0x04000180, 0x6100);
    devices.Write16(0x040001C0, 0x8900).Write16(0x040001C2, 3).Write16(0x040001C2, 0);
    devices.Write32(0x04000240, 0x81828180).Write16(0x04000004, 0x1038).Wait(5000);
    const Bytes deviceProgram = devices.ThenRepeat();

    std::vector<Bytes> seeds = {
        DsDemoCartridge(), DsRootCartridge(), DsCartridge{.arm9 = deviceProgram, .arm7 = deviceProgram}.Build(),
        DsCartridge{.arm9 = {std::begin(guest::ds_bios_calls_arm9), std::end(guest::ds_bios_calls_arm9)},
                    .arm7 = {std::begin(guest::ds_bios_calls_arm7), std::end(guest::ds_bios_calls_arm7)}}
            .Build()};
    // The samples once with each interpolation, and with one that does not exist.
    const Bytes sounding = DsCartridge{.arm7 = sound.ThenRepeat()}.Build();
    for (u8 interpolation = 0; interpolation < 5; ++interpolation)
        seeds.emplace_back(sounding)[0] = interpolation;
    return seeds;
}

} // namespace kazo::fuzz
