/*
 * Runs single processor instructions on plain memory by setting up the emulator's global state. A
 * `FlatMachine` points the global memory maps into its own vector, so one machine at a time can be
 * in use. Tests load registers, step once, then capture registers and read the memory back.
 */
#include "in_kestan/cpu/machine.h"

#include <limits>

namespace kazo::snes::testing {

std::ostream& operator<<(std::ostream& out, const Registers& r) {
    // Widening to `u32` makes the 8-bit banks print as numbers, not characters.
    const auto hex = [&](const char* name, u32 value) { out << name << std::hex << value << std::dec << ' '; };
    hex("A=", r.a), hex("X=", r.x), hex("Y=", r.y), hex("S=", r.s), hex("D=", r.d), hex("DB=", r.db);
    hex("PB=", r.pb), hex("PC=", r.pc), hex("P=", r.p);
    return out;
}

Registers captureRegisters() {
    // P is stale until the separately held flags are packed into it.
    cpu_flagsToP();
    const SnesRegisters& s = snesRegs;
    return {s.A, s.X, s.Y, s.S, s.D, s.DB, s.PB(), s.PC(), s.P};
}

void loadRegisters(const Registers& r) {
    SnesRegisters& s = snesRegs;
    s.A = r.a, s.X = r.x, s.Y = r.y, s.S = r.s, s.D = r.d, s.DB = r.db, s.P = r.p;
    // Needs the new P, as does the table choice after it.
    cpu_pToFlags();
    cpu_selectOpTables();
    cpuExec.dbBase = static_cast<u32>(r.db) << 16;
    mem_setCodeBase(static_cast<u32>(r.pb) << 16 | r.pc);
}

FlatMachine::FlatMachine(Layout layout)
    : memory(layout == OneBankPerBank ? 0x1000000 : 0x10000), mask(static_cast<u32>(memory.size() - 1)) {
    for (u32 block = 0; block < blockCount; ++block)
        mapBlock(block, memory.data() + ((block << 12) & mask & 0xFF0000));
    snesCpu = {};
    snesCpu.nextEventCycle = std::numeric_limits<s32>::max();
    snesTimings = {};
    busLatch = 0;
    loadRegisters({});
}

FlatMachine::~FlatMachine() {
    // The maps outlive the vector they point into.
    snesMemory.readMap.fill(nullptr);
    snesMemory.writeMap.fill(nullptr);
    snesCpu.codeBase = nullptr;
}

void FlatMachine::load(u32 address, std::initializer_list<u8> bytes) {
    for (const u8 byte : bytes)
        (*this)[address++] = byte;
}

void FlatMachine::mapBlock(u32 block, u8* base) {
    snesMemory.readMap[block] = base;
    snesMemory.writeMap[block] = base;
}

s32 FlatMachine::step(Dispatch dispatch) {
    const s32 start = snesCpu.cycles;
    if (dispatch == Dispatch::Slow)
        snesCpu.codeBase = nullptr;
    snes_runInstruction();
    return snesCpu.cycles - start;
}

s32 FlatMachine::stepWith(const OpTable& table) {
    const s32 start = snesCpu.cycles;
    const u8 opcode = snesCpu.codeBase[snesRegs.PC()];
    snesCpu.cycles += snesCpu.accessCycles;
    // Handlers start with PC past the opcode, whose fetch is already charged.
    snesRegs.setPC(snesRegs.pc24 + 1);
    callHandler(table[opcode], snesRegs.pc24, snesCpu.cycles);
    return snesCpu.cycles - start;
}

HandlerExit callHandler(OpHandler handler, u32 pc24, s32 cycles) {
    return handler(pc24, cycles, 0);
}

} // namespace kazo::snes::testing
