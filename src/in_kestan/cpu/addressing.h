// The addressing modes: each fetches its operand, charges its internal cycles where they fall and returns a 24-bit
// address. The direct page wraps within bank 0; emulation mode keeps d,x, (d) and (d,x) within the direct page while
// D's low byte is 0; the indexed modes pay a cycle for a page crossing, always with a 16-bit index or for a write.
#pragma once

#include "in_kestan/cpu/core.h"

namespace kazo::snes {

// Whether the native handlers of the table read a direct-page pointer linearly. Slow reads it within the bank.
template <Table t>
constexpr bool linearPointers = t != Table::E1&& t != Table::Slow;

inline bool directPageAligned() {
    return lowByte(snesRegs.D) == 0;
}

template <bool viaBus>
inline u32 addr_direct(Access mode) {
    const u8 offset = viaBus ? cpu_fetch8Bus(mode) : cpu_fetch8(mode);
    if (!directPageAligned())
        cpu_idle();
    return static_cast<u16>(snesRegs.D + offset);
}

// d,x and d,y.
template <Table t>
inline u32 addr_directIndexed(u16 index, Access mode) {
    const u32 base = addr_direct<t == Table::Slow>(mode);
    cpu_idle();
    if (emulation<t>() && directPageAligned())
        return (base & 0xFF00) | ((base + index) & 0xFF);
    return static_cast<u16>(base + index);
}

// Where the native tables read a pointer linearly, emulation mode wraps it within the page while D's low byte is 0,
// and otherwise within the bank.
template <Table t>
inline WrapMode pointerWrap() {
    if (linearPointers<t>)
        return noWrap;
    return emulation<t>() && directPageAligned() ? pageWrap : bankWrap;
}

template <Table t>
inline u32 pointerAt(u32 address, Access mode) {
    const u16 pointer = mem_read16(address, pointerWrap<t>());
    if (mode & ACCESS_READ)
        busLatch = highByte(pointer);
    return cpuExec.dbBase | pointer;
}

// (d). Emulation mode fetches the operand through the bus even from the fast table.
template <Table t>
inline u32 addr_directIndirect(Access mode) {
    return pointerAt<t>(addr_direct<!linearPointers<t>>(ACCESS_READ), mode);
}

// (d,x).
template <Table t>
inline u32 addr_directIndexedIndirect(Access mode) {
    return pointerAt<t>(addr_directIndexed<t>(snesRegs.X, ACCESS_READ), mode);
}

// The cycle of an indexed mode: always for a 16-bit index or a write, else only when the page changes.
template <Table t>
inline void indexCycle(u32 base, u16 index, Access mode) {
    if (!index8<t>() || (mode & ACCESS_WRITE) || (base & 0xFF) + (index & 0xFF) >= 0x100)
        cpu_idle();
}

inline u32 address24(u32 address) {
    return address & 0xFFFFFF;
}

// (d),y. The index carries into the bank.
template <Table t>
inline u32 addr_directIndirectIndexed(Access mode) {
    const u32 base = addr_directIndirect<t>(mode);
    indexCycle<t>(base, snesRegs.Y, mode);
    return address24(base + snesRegs.Y);
}

// [d] and [d],y. The bank byte of a pointer at the end of bank 0 comes from bank 1.
template <Table t>
inline u32 addr_directIndirectLong(u16 index) {
    const u32 p = addr_direct<t == Table::Slow>(ACCESS_READ);
    const u16 low = mem_read16(p, noWrap);
    busLatch = highByte(low);
    const u8 bank = mem_read8(p + 2);
    busLatch = bank;
    return address24((static_cast<u32>(bank) << 16 | low) + index);
}

template <Table t>
inline u32 addr_absolute(Access mode) {
    return cpuExec.dbBase | fetch16<t>(mode);
}

// a,x and a,y.
template <Table t>
inline u32 addr_absoluteIndexed(u16 index, Access mode) {
    const u16 offset = fetch16<t>(mode);
    indexCycle<t>(offset, index, mode);
    return address24((cpuExec.dbBase | offset) + index);
}

// al through the bus. A call leaves PB on the bus where a read leaves the bank byte.
inline u32 addr_absoluteLongBus(Access mode) {
    const u16 low = mem_read16(snesRegs.pc24, bankWrap);
    snesRegs.setPC(snesRegs.pc24 + 2);
    busLatch = highByte(low);
    if (mode == ACCESS_CALL)
        busLatch = snesRegs.PB();
    const u8 bank = mem_read8(snesRegs.pc24);
    snesRegs.setPC(snesRegs.pc24 + 1);
    if (mode != ACCESS_CALL && (mode & ACCESS_READ))
        busLatch = bank;
    return static_cast<u32>(bank) << 16 | low;
}

// al, and al,x with `index`; the index costs no cycle.
template <Table t>
inline u32 addr_absoluteLong(Access mode, u16 index = 0) {
    const u32 address = t == Table::Slow ? addr_absoluteLongBus(mode) : cpu_fetch24(mode);
    return address24(address + index);
}

// d,s. The high byte of S takes part in emulation mode too.
template <Table t>
inline u32 addr_stackRelative(Access mode) {
    const u8 offset = fetch8<t>(mode);
    cpu_idle();
    return static_cast<u16>(snesRegs.S + offset);
}

// (d,s),y.
template <Table t>
inline u32 addr_stackRelativeIndirectIndexed(Access mode) {
    const u32 p = addr_stackRelative<t>(ACCESS_READ);
    const u16 pointer = mem_read16(p, noWrap);
    if (mode & ACCESS_READ)
        busLatch = highByte(pointer);
    cpu_idle();
    return address24(snesRegs.Y + cpuExec.dbBase + pointer);
}

// The address of a data operand in `mode`.
template <Table t, isa::Mode mode>
inline u32 address(Access access) {
    using enum isa::Mode;
    if constexpr (mode == Direct)
        return addr_direct<t == Table::Slow>(access);
    else if constexpr (mode == DirectX)
        return addr_directIndexed<t>(snesRegs.X, access);
    else if constexpr (mode == DirectY)
        return addr_directIndexed<t>(snesRegs.Y, access);
    else if constexpr (mode == DirectIndirect)
        return addr_directIndirect<t>(access);
    else if constexpr (mode == DirectIndexedIndirect)
        return addr_directIndexedIndirect<t>(access);
    else if constexpr (mode == DirectIndirectIndexed)
        return addr_directIndirectIndexed<t>(access);
    else if constexpr (mode == DirectIndirectLong)
        return addr_directIndirectLong<t>(0);
    else if constexpr (mode == DirectIndirectLongY)
        return addr_directIndirectLong<t>(snesRegs.Y);
    else if constexpr (mode == Absolute)
        return addr_absolute<t>(access);
    else if constexpr (mode == AbsoluteX)
        return addr_absoluteIndexed<t>(snesRegs.X, access);
    else if constexpr (mode == AbsoluteY)
        return addr_absoluteIndexed<t>(snesRegs.Y, access);
    else if constexpr (mode == AbsoluteLong)
        return addr_absoluteLong<t>(access);
    else if constexpr (mode == AbsoluteLongX)
        return addr_absoluteLong<t>(access, snesRegs.X);
    else if constexpr (mode == StackRelative)
        return addr_stackRelative<t>(access);
    else if constexpr (mode == StackRelativeIndirectY)
        return addr_stackRelativeIndirectIndexed<t>(access);
    else
        static_assert(mode == Direct, "not a data addressing mode");
}

} // namespace kazo::snes
