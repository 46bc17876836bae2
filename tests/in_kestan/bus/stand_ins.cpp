// Stand-ins for the processor and the sound unit, for a test program that links neither. They are weak, so that
// the real ones take their place wherever they are linked. The processor knows three instructions, with the timing
// of the real ones: NOP, JMP absolute and WAI; every other opcode runs as NOP.

#include "console.h"
#include "in_kestan/apu/apu.h"
#include "in_kestan/cpu/cpu.h"

namespace kazo::snes {

namespace {

// Gives the bus just enough of a processor to pass time, jump, wait and enter interrupts, and a
// sound unit that only records. Two constexpr builders fill the handler and size tables, so each
// register width behaves alike. Handlers charge time through snes_addCycles and find the PC
// already past the opcode. The sound functions append port traffic to vectors and sum line lengths
// for the tests to read.
void internalCycle() {
    snes_addCycles(6);
}

void nop() {
    internalCycle();
}

void jmpAbsolute() {
    // The PC already points at the operand, and bankWrap keeps its second byte in the same bank.
    const u16 target = mem_read16(snesRegs.pc24, bankWrap);
    // The target may lie in another memory block, so the code base is set anew along with the PC.
    mem_setCodeBase(cpuExec.pbBase | target);
}

void wai() {
    snesCpu.inWai = 1;
    // Puts the PC back on WAI, so it runs again and keeps passing time while the wait lasts.
    snesRegs.setPC(snesRegs.PC() - 1);
    internalCycle();
}

// Fills the table with nop first, so no entry stays null, then overrides the two exceptions.
constexpr OpTable standInTable() {
    OpTable table{};
    for (auto& handler : table)
        handler = nop;
    table[0x4C] = jmpAbsolute;
    table[0xCB] = wai;
    return table;
}

constexpr SizeTable standInSizes() {
    SizeTable sizes{};
    for (auto& size : sizes)
        size = 1;
    sizes[0x4C] = 3;
    return sizes;
}

// Pushes nothing on the stack, so a handler entered this way has no return address.
void enterInterrupt(u16 vector) {
    snes_addCycles(snesCpu.accessCycles + 6);
    snesRegs.P |= flag::I;
    mem_setCodeBase(mem_read16(vector, noWrap));
}

} // namespace

[[gnu::weak]] SnesRegisters snesRegs;
[[gnu::weak]] CpuExecState cpuExec;
[[gnu::weak]] u8 busLatch;
[[gnu::weak]] const OpTable opTableE1 = standInTable();
[[gnu::weak]] const OpTable opTableM1X1 = standInTable();
[[gnu::weak]] const OpTable opTableM1X0 = standInTable();
[[gnu::weak]] const OpTable opTableM0X1 = standInTable();
[[gnu::weak]] const OpTable opTableM0X0 = standInTable();
[[gnu::weak]] const OpTable opTableSlow = standInTable();
[[gnu::weak]] const SizeTable instrSizeM1X1 = standInSizes();
[[gnu::weak]] const SizeTable instrSizeM1X0 = standInSizes();
[[gnu::weak]] const SizeTable instrSizeM0X1 = standInSizes();
[[gnu::weak]] const SizeTable instrSizeM0X0 = standInSizes();

// Bits 2 to 5 live in P itself and are kept by 0x3C, as is the high byte. With P = 0x134, carry 1
// and zeroTest 0, the result is 0x137.
[[gnu::weak]] void cpu_flagsToP() {
    const CpuExecState& e = cpuExec;
    const u16 status = static_cast<u16>((e.negativeTest & 0x80) | (e.overflow << 6) | (e.zeroTest == 0 ? 0x02 : 0) |
                                        e.carry | (snesRegs.P & 0x3C));
    snesRegs.P = static_cast<u16>((snesRegs.P & 0xFF00) | status);
}

[[gnu::weak]] void cpu_pToFlags() {
    CpuExecState& e = cpuExec;
    e.carry = snesRegs.P & 0x01;
    // zeroTest holds a value to compare with zero, so a set Z is stored as 0.
    e.zeroTest = (snesRegs.P & 0x02) ? 0 : 1;
    e.negativeTest = snesRegs.P & 0x80;
    e.overflow = (snesRegs.P >> 6) & 1;
}

[[gnu::weak]] void cpu_enterIrq() {
    enterInterrupt(0xFFFE);
}

[[gnu::weak]] void cpu_enterNmi() {
    enterInterrupt(0xFFFA);
}

[[gnu::weak]] void apu_lineDone() {
    testing::lineEndTime += snesTimings.lineLength;
}

[[gnu::weak]] void apu_rebaseClock(s32) {}

[[gnu::weak]] void apu_reset() {
    testing::lineEndTime = 0;
}

[[gnu::weak]] void apu_setTempo(s32) {}

[[gnu::weak]] u8 apu_portRead(u32 port) {
    testing::portReads.push_back(port);
    // The read is counted before this line, so the first read of port 2 gives 0x12. The count
    // wraps in its four bits at the 16th read.
    return static_cast<u8>(port | testing::portReads.size() << 4);
}

[[gnu::weak]] void apu_portWrite(u32 port, u8 value) {
    testing::portWrites.push_back({snesCpu.scanline, port, value});
}

namespace testing {

// These are ordinary definitions, not weak ones, so a program can link only one file that defines
// them.
std::vector<PortWrite> portWrites;
std::vector<u32> portReads;
s64 lineEndTime = 0;

} // namespace testing

} // namespace kazo::snes
