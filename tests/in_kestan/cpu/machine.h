// The processor on a memory without devices, for the tests: every bank maps to its own 64 KB of a flat 16 MB, or all
// banks to one 64 KB. Events never fall due, and an instruction runs as the main loop dispatches it.
#pragma once

#include "in_kestan/cpu/cpu.h"

#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

namespace kazo::snes::testing {

// The registers with the flags packed; `p` holds E in bit 8.
struct Registers {
    u16 a = 0, x = 0, y = 0, s = 0x1FF, d = 0;
    u8 db = 0, pb = 0;
    u16 pc = 0;
    u16 p = 0x134;

    bool operator==(const Registers&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Registers& registers);

// Registers for a case, by chaining changes onto a mode: native().X(0x20).
struct Regs {
    Registers r;

    Regs& A(u16 value) { return r.a = value, *this; }
    Regs& X(u16 value) { return r.x = value, *this; }
    Regs& Y(u16 value) { return r.y = value, *this; }
    Regs& S(u16 value) { return r.s = value, *this; }
    Regs& D(u16 value) { return r.d = value, *this; }
    Regs& DB(u8 value) { return r.db = value, *this; }
    Regs& PB(u8 value) { return r.pb = value, *this; }
    Regs& PC(u16 value) { return r.pc = value, *this; }
    // Sets these flags; onlyP sets P whole.
    Regs& P(u16 bits) { return r.p |= bits, *this; }
    Regs& onlyP(u16 p) { return r.p = p, *this; }
    operator Registers() const { return r; }
};

// Code and data banks 0x7E, PC 0x8000, S 0x01FF; by default M and X set.
inline Regs native(u16 p = flag::M | flag::X) {
    return {{.s = 0x01FF, .db = 0x7E, .pb = 0x7E, .pc = 0x8000, .p = p}};
}

// The same, in emulation mode.
inline Regs emulation() {
    return native(flag::E | flag::M | flag::X);
}

// Bytes at their addresses.
using Pokes = std::vector<std::pair<u32, u8>>;

// A little-endian pointer of 16 or 24 bits.
inline Pokes pointer(u32 address, u32 value, int bytes = 2) {
    Pokes pokes;
    for (int i = 0; i < bytes; ++i)
        pokes.push_back({address + static_cast<u32>(i), static_cast<u8>(value >> (8 * i))});
    return pokes;
}

// Packs the flags.
Registers captureRegisters();
// Unpacks them, selects the tables and moves PC with its code pointer.
void loadRegisters(const Registers& registers);

// Calls a handler without the main loop, on the stack aligned as the handlers expect (bus/timing.h). Tests reach a
// handler only through this.
[[gnu::force_align_arg_pointer]] HandlerExit callHandler(OpHandler handler, u32 pc24, s32 cycles);

enum class Dispatch {
    Fast, // from the code pointer, taking the Slow table only where the main loop would
    Slow, // without a code pointer
};

class FlatMachine {
public:
    enum Layout { OneBankPerBank, AllBanksAlike };

    explicit FlatMachine(Layout layout = OneBankPerBank);
    ~FlatMachine();

    u8& operator[](u32 address) { return memory[address & mask]; }
    void load(u32 address, std::initializer_list<u8> bytes);
    std::vector<u8>& bytes() { return memory; }

    // Where the blocks point; another layout may point one block elsewhere.
    void mapBlock(u32 block, u8* base);

    // One instruction as the main loop runs it. Returns its master cycles.
    s32 step(Dispatch dispatch = Dispatch::Fast);
    // One instruction from the code pointer through `table`, whatever the loop would choose.
    s32 stepWith(const OpTable& table);

private:
    std::vector<u8> memory;
    u32 mask;
};

} // namespace kazo::snes::testing
