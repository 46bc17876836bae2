// The devices, through their registers, on a machine whose processors are halted.

#include "fixtures/twosf/running_ds.h"
#include "in_tobrel/core/armcpu.h"
#include "in_tobrel/core/firmware.h"
#include "in_tobrel/core/frame_loop.h"
#include "in_tobrel/core/interrupts.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/sequencer.h"

#include <gtest/gtest.h>

namespace kazo::nds {
namespace {

// Drives the timers, display, divider, FIFO, DMA, card and serial devices through their registers
// and checks what a program would read back. Get and Put go over the chosen processor's own bus,
// and Pass moves the clock on and runs the events that fall due, with no instruction executed. The
// fixture boots a fresh machine for each test from a cartridge whose words tell their own offsets,
// so a value read from the card shows where it came from. The last test needs no machine: it
// searches a firmware image built in memory.
constexpr u32 ram = fixtures::dsSampleAddress;

template <typename T = u32>
T Get(Cpu cpu, u32 address) {
    return cpu == ARM9 ? mmu_read<ARM9, T>(address) : mmu_read<ARM7, T>(address);
}

// type_identity_t keeps the width from being deduced from the value. A plain Put therefore writes
// 32 bits even for a narrower argument, and other widths have to be named.
template <typename T = u32>
void Put(Cpu cpu, u32 address, std::type_identity_t<T> value) {
    cpu == ARM9 ? mmu_write<ARM9, T>(address, value) : mmu_write<ARM7, T>(address, value);
}

// Runs the events, but not the processors.
void Pass(u64 cycles) {
    const u64 end = nds_timer + cycles;
    // An event due exactly at the end still runs, so Pass(0) handles what is already due.
    while (nds_findNextEvent() <= end) {
        // An event may be overdue, and the clock must not go back to its time.
        nds_timer = std::max(nds_timer, nds_findNextEvent());
        nds_execHardware();
    }
    // The last event may lie before the end, and the rest of the time passes too.
    nds_timer = end;
}

// Beyond the programs, each word holds its own offset.
Bytes NumberedCartridge() {
    Bytes image = fixtures::DsCartridge().Build();
    // The word at 0x8034 holds 0x8034, for example. The image ends at 0x9000, so a read from there
    // on is out of range.
    while (image.size() < 0x9000)
        appendLE<u32>(image, static_cast<u32>(image.size()));
    // A marker in the header, which the boot must copy to 0x027FF808.
    storeLE<u16>(&image[0x15E], 0xC3C3);
    return image;
}

class DevicesTest : public testing::Test {
    const fixtures::RunningDs ds{NumberedCartridge()};
};

TEST_F(DevicesTest, TheBootLeavesWhatGamesLookFor) {
    EXPECT_EQ(Get(ARM7, 0x027FFE34), fixtures::DsCartridge::arm7Address);
    EXPECT_EQ(Get<u16>(ARM9, 0x027FF808), 0xC3C3);
    EXPECT_EQ(Get<u8>(ARM9, 0x027FFC40), 1);
    EXPECT_EQ(Get<u8>(ARM7, Reg::WRAMSTAT), 3);
    EXPECT_EQ(Get<u8>(ARM7, Reg::POSTFLG), 1);
    EXPECT_EQ(armcpu_arm7.R[SP], 0x0380FF00u);
    // The interrupt stack pointer is banked, so it is read from its bank while another mode is
    // active.
    EXPECT_EQ(armcpu_arm7.BankOf(Mode::Irq)->R13, 0x0380FFB0u);
}

TEST_F(DevicesTest, FramesEndAtTheStartOfLine262) {
    nds_runFrame();
    EXPECT_EQ(nds_timer, 1116120u);
    EXPECT_EQ(Get<u16>(ARM7, Reg::VCOUNT), 262);
    nds_runFrame();
    EXPECT_EQ(nds_timer, 2236500u);
}

TEST_F(DevicesTest, DisplayInterruptsComeTwelveCyclesIntoTheirLine) {
    Put<u16>(ARM7, Reg::DISPSTAT, 0x2C28);
    // One cycle before the interrupt. The match flag, bit 2, is already set, but IF is still
    // empty.
    Pass(44 * cyclesPerLine + 11);
    EXPECT_EQ(Get<u16>(ARM7, Reg::DISPSTAT), 0x2C2C);
    EXPECT_EQ(Get(ARM7, Reg::IF), 0u);
    Pass(1);
    EXPECT_EQ(Get(ARM7, Reg::IF), irqVCount);
    Pass((192 - 44) * cyclesPerLine);
    EXPECT_EQ(Get(ARM7, Reg::IF), irqVCount | irqVBlank);
    // Writing a 1 clears that request and leaves the V-blank one standing.
    Put<u8>(ARM7, Reg::IF, irqVCount);
    EXPECT_EQ(Get(ARM7, Reg::IF), irqVBlank);

    Put<u16>(ARM9, Reg::DISPSTAT, 0x10);
    Pass(cyclesPerLine);
    EXPECT_EQ(Get(ARM9, Reg::IF), irqHBlank);
}

TEST_F(DevicesTest, TimersCountAndCascade) {
    // Timers 2 and 1 count overflows of the timer below. They are set first, so that they are
    // ready when timer 0 starts.
    Put(ARM7, Reg::TM2CNT, 0x00C40005);
    Put(ARM7, Reg::TM1CNT, 0x00C4FFFF);
    Put(ARM7, Reg::TM0CNT, 0x0081FF00);
    Pass(10 * 128);
    // A halfword read gives the running count, and one made exactly at the tenth tick still shows
    // nine. A word read gives the reload value and the control as written.
    EXPECT_EQ(Get<u16>(ARM7, Reg::TM0CNT), 0xFF09);
    EXPECT_EQ(Get(ARM7, Reg::TM0CNT), 0x0081FF00u);
    // One cycle short of 256 ticks, which take timer 0 from 0xFF00 to its overflow.
    Pass(246 * 128 - 1);
    EXPECT_EQ(Get(ARM7, Reg::IF), 0u);
    Pass(1);
    // Timer 1 starts at 0xFFFF, so the first overflow of timer 0 overflows it too. Its interrupt
    // comes at once, and timer 2 goes from 5 to 6.
    EXPECT_EQ(Get(ARM7, Reg::IF), irqTimer0 << 1);
    EXPECT_EQ(Get<u16>(ARM7, Reg::TM2CNT), 6);

    Pass(3 * 128);
    // Clears the control half alone. The timer stops and keeps its count however long it then
    // waits.
    Put<u16>(ARM7, Reg::TM0CNT + 2, 0);
    Pass(100000);
    EXPECT_EQ(Get<u16>(ARM7, Reg::TM0CNT), 0xFF02);
}

void Put64(u32 address, u64 value) {
    Put(ARM9, address, static_cast<u32>(value));
    Put(ARM9, address + 4, static_cast<u32>(value >> 32));
}

s64 Get64(u32 address) {
    return static_cast<s64>(u64{Get(ARM9, address + 4)} << 32 | Get(ARM9, address));
}

TEST_F(DevicesTest, TheDividerIsSigned) {
    // Adding this changes just the upper word, which shows whether a mode ignores it. In mode 0,
    // high - 10 is read as -10, and -10 / 3 gives -3 and -1. A denominator of high is 0 there,
    // which gives -1 with the numerator as remainder, but no error flag, since all 64 bits are not
    // zero.
    constexpr s64 high = s64{1} << 32;
    const struct {
        u16 control;
        s64 numerator, denominator, quotient, remainder;
    } cases[] = {{0, high - 10, 3, -3, -1},     {1, 10 * high, high - 5, -2 * high, 0},
                 {2, 7 * high + 1, high, 7, 1}, {0, 5, high, -1, 5},
                 {0x4002, -5, 0, 1, -5},        {2, INT64_MIN, -1, INT64_MIN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        Put<u16>(ARM9, Reg::DIVCNT, c.control);
        Put64(Reg::DIV_NUMER, c.numerator);
        Put64(Reg::DIV_DENOM, c.denominator);
        // One cycle before the end, so the busy bit, 0x8000, is still set. The 32-bit mode takes
        // 36 cycles and the others 68.
        Pass(c.control == 0 ? 35 : 67);
        EXPECT_EQ(Get<u16>(ARM9, Reg::DIVCNT), c.control | 0x8000);
        Pass(1);
        EXPECT_EQ(Get<u16>(ARM9, Reg::DIVCNT), c.control);
        EXPECT_EQ(Get64(Reg::DIV_RESULT), c.quotient);
        EXPECT_EQ(Get64(Reg::DIVREM_RESULT), c.remainder);
    }
}

TEST_F(DevicesTest, TheSquareRootIsExact) {
    // Mode 0 takes the low word, 0x63 or 99, whose root is 9. The last parameter is one below the
    // square of 0xFFFFFFFF, where a root taken in double precision would round up.
    const std::tuple<u16, u64, u32> cases[] = {
        {0, 0x100000063, 9}, {1, ~u64{0}, 0xFFFFFFFF}, {1, 0xFFFFFFFE00000000, 0xFFFFFFFE}};
    for (const auto& [mode, parameter, root] : cases) {
        Put<u16>(ARM9, Reg::SQRTCNT, mode);
        Put64(Reg::SQRT_PARAM, parameter);
        Pass(26);
        EXPECT_EQ(Get(ARM9, Reg::SQRT_RESULT), root);
    }
}

TEST_F(DevicesTest, TheFifoHoldsSixteenWordsAndSyncCrossesOver) {
    Put<u16>(ARM9, Reg::IPCFIFOCNT, 0x8000);
    Put<u16>(ARM7, Reg::IPCFIFOCNT, 0x8400);
    // The seventeenth word finds the FIFO full. It is dropped and sets the sender's error bit,
    // 0x4000.
    for (u32 word = 1; word <= 17; ++word)
        Put(ARM9, Reg::IPCFIFOSEND, word);
    EXPECT_EQ(Get<u16>(ARM9, Reg::IPCFIFOCNT), 0xC102);
    EXPECT_EQ(Get<u16>(ARM7, Reg::IPCFIFOCNT), 0x8601);
    EXPECT_EQ(Get(ARM7, Reg::IF), irqIpcReceiveNotEmpty);

    // Acknowledges the error and enables the interrupt for an empty send FIFO, which must wait
    // until the sixteenth word is taken.
    Put<u16>(ARM9, Reg::IPCFIFOCNT, 0xC004);
    for (u32 word = 1; word <= 16; ++word) {
        EXPECT_EQ(Get(ARM9, Reg::IF), 0u);
        EXPECT_EQ(Get(ARM7, Reg::IPCFIFORECV), word);
    }
    EXPECT_EQ(Get(ARM9, Reg::IF), irqIpcSendEmpty);
    // Reading the empty FIFO gives 0 and sets the receiver's own error bit.
    EXPECT_EQ(Get(ARM7, Reg::IPCFIFORECV), 0u);
    EXPECT_EQ(Get<u16>(ARM7, Reg::IPCFIFOCNT), 0xC501);

    Put<u16>(ARM9, Reg::IPCSYNC, 0x4300);
    // Each side's output nibble appears as the other's input: 8 at the ARM9, 3 at the ARM7. Bit 13
    // also raises the sync interrupt that the ARM9 has enabled.
    Put<u16>(ARM7, Reg::IPCSYNC, 0x2800);
    EXPECT_EQ(Get<u16>(ARM9, Reg::IPCSYNC), 0x4308);
    EXPECT_EQ(Get<u16>(ARM7, Reg::IPCSYNC), 0x2803);
    EXPECT_EQ(Get(ARM9, Reg::IF), irqIpcSendEmpty | irqIpcSync);
}

TEST_F(DevicesTest, DmaStepsStartsAndCompletes) {
    const struct {
        Cpu cpu;
        u32 control;
        u64 cycles;
        // For falling halfwords, the value 1 goes to the destination and then two bytes below it,
        // which makes the word before it 0x10000.
        std::array<u32, 3> copied; // From the word before the destination on.
        u32 controlAfter;
    } cases[] = {
        {ARM9, 0xC4000002, 0, {0, 0x20001, 0x40003}, 0x44000000},
        {ARM7, 0xC1200002, 0, {0x10000, 1, 0}, 0x41200000},                 // Halfwords, from fixed to falling.
        {ARM7, 0xC4000000, 0, {0, 0, 0}, 0x44000000},                       // The ARM7's count of 0.
        {ARM9, 0xD6600001, 2 * cyclesPerLine, {0, 0x40003, 0}, 0xD6600001}, // Each H-blank, to the same word.
        {ARM7, 0xDC000001, linesPerFrame * cyclesPerLine, {0, 0x20001, 0}, 0x54000000}, // At V-blank.
    };
    Put(ARM9, ram, 0x20001);
    Put(ARM9, ram + 4, 0x40003);
    u32 to = ram;
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        // A new area for each case, so that no earlier copy shows in the three words compared.
        to += 0x100;
        constexpr u32 channel1 = Reg::DMA0SAD + 12;
        Put(c.cpu, channel1, ram);
        Put(c.cpu, channel1 + 4, to);
        Put<u16>(c.cpu, channel1 + 8, static_cast<u16>(c.control));
        // The count is already in place, because the enable bit in this half can start the
        // transfer at once.
        Put<u16>(c.cpu, channel1 + 10, static_cast<u16>(c.control >> 16));
        Pass(c.cycles);
        EXPECT_EQ((std::array{Get(ARM9, to - 4), Get(ARM9, to), Get(ARM9, to + 4)}), c.copied);
        EXPECT_EQ(Get(c.cpu, channel1 + 8), c.controlAfter);
        EXPECT_EQ(Get(c.cpu, Reg::IF), irqDma0 << 1);
        // The H-blank case repeats and would otherwise go on running during the next one.
        Put(c.cpu, channel1 + 8, 0);
        Put(c.cpu, Reg::IF, ~0u);
    }
}

TEST_F(DevicesTest, TheCardAnswersItsCommands) {
    // Reads by 0xB7 below 0x8000 are moved into the block at 0x8000 and keep their low nine bits,
    // so 0x1234 gives 0x8034. Beyond the image the card answers with ones.
    const struct {
        u8 command;
        u16 address;
        u32 words, first;
    } cases[] = {{0x00, 0x1234, 128, 0x1234},
                 {0xB7, 0x1234, 128, 0x8034},
                 {0xB7, 0x8400, 128, 0x8400},
                 {0xB7, 0x9000, 128, 0xFFFFFFFF},
                 {0xB8, 0, 1, 0},
                 {0x9F, 0, 0x800, 0xFFFFFFFF},
                 {0x55, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        // The address follows the command byte with its highest byte first, so its last byte falls
        // into the next word.
        Put(ARM9, Reg::CARDCOMMAND, c.command | u32{c.address} >> 8 << 24);
        Put<u8>(ARM9, Reg::CARDCOMMAND + 4, static_cast<u8>(c.address));
        Put(ARM9, Reg::ROMCTRL, 0x81000000);
        std::vector<u32> words;
        // Goes on while the transfer is both busy and has a word ready. Taking the last word ends
        // it, and a command without data never enters the loop.
        while (Get(ARM9, Reg::ROMCTRL) == 0x81800000)
            words.push_back(Get(ARM9, Reg::CARDDATA));
        EXPECT_EQ(words.size(), c.words);
        EXPECT_EQ(words.empty() ? 0 : words[0], c.first);
    }
}

TEST_F(DevicesTest, ACardTransferStartsDma) {
    Put(ARM9, Reg::DMA0SAD, Reg::CARDDATA);
    Put(ARM9, Reg::DMA0SAD + 4, ram);
    Put(ARM9, Reg::DMA0SAD + 8, 0xAD000001);
    Pass(10);
    Put(ARM9, Reg::CARDCOMMAND, 0x840000B7);
    Put(ARM9, Reg::ROMCTRL, 0x81000000);
    Pass(0);
    // The DMA count is 1, yet the whole block of 128 words arrives: its last word is 0x8400 +
    // 0x1FC.
    EXPECT_EQ(Get(ARM9, ram + 0x1FC), 0x85FCu);
    EXPECT_EQ(Get(ARM9, Reg::ROMCTRL), 0x01000000u);
}

TEST_F(DevicesTest, TheSerialDevicesAnswer) {
    using Data = std::vector<u16>;
    constexpr u16 power = 0x8800, flash = 0x8900, touch = 0x8A00;
    // The exchanges build on each other. A page write before write enable is refused, so the next
    // byte counts as a new command. Once enabled, 0x77 is written to 0x3FFFF and read back from
    // there, and the status then shows the enable bit gone.
    const std::tuple<u16, Data, Data> exchanges[] = {
        {flash, {0x9F, 0, 0, 0, 0}, {0x9F, 0x20, 0x40, 0x12, 0x20}},
        {flash, {0x0A, 0x06, 0x05, 0}, {0, 0x06, 0x05, 2}},
        {flash, {0x0A, 3, 0xFF, 0xFF, 0x77}, {0x0A, 3, 0xFF, 0xFF, 0x77}},
        {flash, {0x03, 3, 0xFF, 0xFE, 1, 1, 1}, {0x03, 3, 0xFF, 0xFE, 0, 0x77, 1}},
        {flash, {0x05, 0}, {0x05, 0}},
        {power, {0x80, 0, 0x07, 0x33, 0x84, 0}, {0x80, 0x0B, 0x07, 0x33, 0x84, 0x33}},
        {touch, {0x84, 0, 0}, {0x660, 0x16, 0x660}},
    };
    for (const auto& [device, sent, expected] : exchanges) {
        Put<u16>(ARM7, Reg::SPICNT, device);
        Data received;
        for (const u16 value : sent) {
            Put<u16>(ARM7, Reg::SPIDATA, value);
            received.push_back(Get<u16>(ARM7, Reg::SPIDATA));
        }
        // Deselects the device, so the first value of the next exchange is taken as a new command.
        Put<u16>(ARM7, Reg::SPICNT, 0);
        EXPECT_EQ(received, expected);
    }
}

TEST(Firmware, TheNewerWholeCopyOfTheUserSettingsIsFound) {
    Bytes image(firmwareSize);
    const auto found = [&] {
        UserSettings settings;
        return firmware_findUserSettings(std::span(image).first<firmwareSize>(), settings) ? settings[0] : 0;
    };
    // The counter lies behind the 0x70 bytes that the checksum covers, so changing it alone keeps
    // a copy valid.
    const auto writeCopy = [&](u32 offset, u8 mark, u8 counter) {
        image[offset] = mark;
        image[offset + 0x70] = counter;
        storeLE<u16>(&image[offset + 0x72], firmware_crc16(0xFFFF, {&image[offset], 0x70}));
    };
    EXPECT_EQ(firmware_crc16(0xFFFF, Bytes{'a', 'b', 'c'}), 0x5749);
    EXPECT_EQ(found(), 0);
    // The header stores the position of the settings divided by 8.
    storeLE<u16>(&image[0x20], 0x3FE00 / 8);
    writeCopy(0x3FE00, 'A', 5);
    writeCopy(0x3FF00, 'B', 5);
    // With equal counters the first copy is taken; a counter one higher makes the second the
    // newer.
    EXPECT_EQ(found(), 'A');
    writeCopy(0x3FF00, 'B', 6);
    EXPECT_EQ(found(), 'B');
    // Breaks the checksum of the second copy, so the older but whole first one is found again.
    image[0x3FF01] = 1;
    EXPECT_EQ(found(), 'A');
}

} // namespace
} // namespace kazo::nds
