// The processor's state, the choice of handler table, the two forms of the flags and the entries into interrupts.

#include "in_kestan/cpu/core.h"

namespace kazo::snes {

// Keeps the processor's registers and run state, and converts between the packed status word and
// the split flag bytes. An interrupt packs the flags, stacks the return address and status, then
// reads a vector and jumps through it. Table selection follows only E, M and X, so it must run
// again after any of them changes.
SnesRegisters snesRegs{};
constinit CpuExecState cpuExec{opTableE1.data(), instrSizeM1X1.data(), 0, 1, 0, 0, 0, 0};
u8 busLatch = 0;

void cpu_selectOpTables() {
    const u16 p = snesRegs.P;
    // E is tested first, since M and X do not affect the choice in emulation mode.
    if (p & flag::E) {
        cpuExec.opTable = opTableE1.data();
        cpuExec.sizeTable = instrSizeM1X1.data();
    } else if (p & flag::M) {
        cpuExec.opTable = (p & flag::X) ? opTableM1X1.data() : opTableM1X0.data();
        cpuExec.sizeTable = (p & flag::X) ? instrSizeM1X1.data() : instrSizeM1X0.data();
    } else {
        cpuExec.opTable = (p & flag::X) ? opTableM0X1.data() : opTableM0X0.data();
        cpuExec.sizeTable = (p & flag::X) ? instrSizeM0X1.data() : instrSizeM0X0.data();
    }
}

void cpu_flagsToP() {
    const u16 kept = snesRegs.P & (flag::E | flag::M | flag::X | flag::D | flag::I);
    // Carry 1, overflow 1, zeroTest 0 and negativeTest 0x80 add 0xC3 to the kept bits.
    snesRegs.P = static_cast<u16>(kept | (cpuExec.negativeTest & flag::N) | cpuExec.overflow << 6 |
                                  (cpuExec.zeroTest == 0 ? flag::Z : 0) | cpuExec.carry);
}

void cpu_pToFlags() {
    const u16 p = snesRegs.P;
    cpuExec.carry = p & flag::C;
    // Inverted, because a zeroTest of 0 means Z is set.
    cpuExec.zeroTest = !(p & flag::Z);
    cpuExec.negativeTest = p & flag::N;
    cpuExec.overflow = (p >> 6) & 1;
}

void cpu_enterException(u16 returnPc, u16 nativeVector, u16 emulationVector) {
    u16& s = snesRegs.S;
    u16 vector;
    if (!(snesRegs.P & flag::E)) {
        mem_write8(snesRegs.PB(), s);
        // From S = 0x1FF, PB goes to 0x1FF, PC to 0x1FD-0x1FE and P to 0x1FC, leaving S at 0x1FB.
        mem_write16(returnPc, static_cast<u16>(s - 2), bankWrap, WRITE_HIGH_FIRST);
        cpu_flagsToP();
        mem_write8(lowByte(snesRegs.P), static_cast<u16>(s - 3));
        s -= 4;
        vector = nativeVector;
    } else {
        // All within page 1. The pushed P has X set, which is B here.
        setLowByte(s, lowByte(s) - 1);
        mem_write16(returnPc, s, pageWrap, WRITE_HIGH_FIRST);
        setLowByte(s, lowByte(s) - 1);
        cpu_flagsToP();
        mem_write8(lowByte(snesRegs.P), s);
        setLowByte(s, lowByte(s) - 1);
        vector = emulationVector;
    }
    busLatch = lowByte(snesRegs.P);
    // Changed only after the push, so the stacked P keeps the interrupted code's D and I.
    snesRegs.P = static_cast<u16>((snesRegs.P & ~flag::D) | flag::I);
    const u16 target = mem_read16(vector, noWrap);
    busLatch = highByte(target);
    // The target has 16 bits, so execution continues in bank 0.
    mem_setCodeBase(target);
}

// A dummy code access and an internal cycle come before the pushes.
void cpu_enterIrq() {
    cpu_addCycles(snesCpu.accessCycles + 6);
    cpu_enterException(snesRegs.PC(), 0xFFEE, 0xFFFE);
}

void cpu_enterNmi() {
    cpu_addCycles(snesCpu.accessCycles + 6);
    cpu_enterException(snesRegs.PC(), 0xFFEA, 0xFFFA);
}

} // namespace kazo::snes
