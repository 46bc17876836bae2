// The BIOS calls that copy, fill and unpack: from R0, to R1. They take no emulated time, so each accounts for its work
// before it does it.
#pragma once

#include "in_tobrel/core/armcpu.h"
#include "in_tobrel/core/system.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace kazo::nds {

// A rising address in a processor's memory.
template <Cpu cpu>
struct GuestCursor {
    u32 address;

    template <typename T>
    T Read() {
        const T value = mmu_fastRead<cpu, T>(address);
        address += sizeof(T);
        return value;
    }

    template <typename T>
    void Write(std::type_identity_t<T> value) {
        mmu_fastWrite<cpu, T>(address, value);
        address += sizeof(T);
    }
};

// Gathers values, from the low end up, into units of type T, and writes each when it is full. A last unit that stays
// unfinished is lost.
template <Cpu cpu, typename T>
class UnitPacker {
public:
    explicit UnitPacker(u32 destination) : cursor{destination} {}

    void Put(u32 value, u32 width = 8) {
        unit |= value << filled;
        filled += width;
        if (filled == 8 * sizeof(T)) {
            cursor.template Write<T>(static_cast<T>(unit));
            unit = filled = 0;
        }
    }

    // Of the next byte, counting those that are not written yet.
    u32 Address() const { return cursor.address + filled / 8; }

private:
    GuestCursor<cpu> cursor;
    u32 unit = 0;
    u32 filled = 0;
};

// R2 holds the number of units, and whether to repeat the first.
template <Cpu cpu, typename T>
u32 bios_copyOrFill() {
    const auto& R = armcpu(cpu).R;
    const u32 count = bits<20, 0>(R[2]);
    if (!nds_spendWork(count))
        return 0;
    GuestCursor<cpu> source{R[0]}, destination{R[1]};
    const bool fill = bit<24>(R[2]);
    const T filler = fill ? source.template Read<T>() : 0;
    for (u32 i = 0; i < count; ++i)
        destination.template Write<T>(fill ? filler : source.template Read<T>());
    return 1;
}

template <Cpu cpu>
u32 bios_cpuFastSet() {
    return bios_copyOrFill<cpu, u32>();
}

template <Cpu cpu>
u32 bios_cpuSet() {
    return bit<26>(armcpu(cpu).R[2]) ? bios_copyOrFill<cpu, u32>() : bios_copyOrFill<cpu, u16>();
}

// Widens each field of the source and adds an offset to it, as the record at R2 says.
template <Cpu cpu>
u32 bios_bitUnPack() {
    const auto& R = armcpu(cpu).R;
    GuestCursor<cpu> source{R[0]}, parameters{R[2]};
    const u32 length = parameters.template Read<u16>();
    const u32 sourceWidth = parameters.template Read<u8>();
    const u32 destinationWidth = parameters.template Read<u8>();
    const u32 offset = parameters.template Read<u32>();
    const bool offsetsZeros = bit<31>(offset);
    const auto divides = [](u32 width, u32 whole) { return std::has_single_bit(width) && width <= whole; };
    if (!divides(sourceWidth, 8) || !divides(destinationWidth, 32) || !nds_spendWork(length * 8 / sourceWidth))
        return 0;

    UnitPacker<cpu, u32> output(R[1]);
    for (u32 i = 0; i < length; ++i) {
        const u32 byte = source.template Read<u8>();
        for (u32 shift = 0; shift < 8; shift += sourceWidth) {
            const u32 field = (byte >> shift) & ((1u << sourceWidth) - 1);
            output.Put(field != 0 || offsetsZeros ? field + bits<30, 0>(offset) : 0, destinationWidth);
        }
    }
    return 1;
}

// The word in front of compressed or filtered data.
struct PackedHeader {
    u32 valueWidth;
    u32 size;

    explicit PackedHeader(u32 word) : valueWidth(bits<3, 0>(word)), size(bits<31, 8>(word)) {}
};

// The BIOS refuses data that lies below main RAM, so as not to give itself away.
template <Cpu cpu>
std::optional<PackedHeader> bios_startExpansion(GuestCursor<cpu>& source) {
    const PackedHeader header(source.template Read<u32>());
    const auto forbidden = [](u32 address) { return bits<27, 25>(address) == 0; };
    if (forbidden(source.address) || forbidden(source.address + bits<20, 0>(header.size)) ||
        !nds_spendWork(header.size))
        return std::nullopt;
    return header;
}

// T is the unit of the writes: video RAM takes no bytes.
template <Cpu cpu, typename T>
u32 bios_lz77UnComp() {
    GuestCursor<cpu> source{armcpu(cpu).R[0]};
    const std::optional<PackedHeader> header = bios_startExpansion(source);
    if (!header)
        return 0;

    UnitPacker<cpu, T> output(armcpu(cpu).R[1]);
    u32 flags = 0;
    for (u32 left = header->size, item = 0; left > 0; ++item) {
        flags = item % 8 == 0 ? source.template Read<u8>() : flags << 1;
        const u32 first = source.template Read<u8>();
        if (!bit<7>(flags)) {
            output.Put(first);
            --left;
            continue;
        }
        const u32 distance = (bits<3, 0>(first) << 8 | source.template Read<u8>()) + 1;
        for (u32 length = bits<7, 4>(first) + 3; length > 0 && left > 0; --length, --left)
            output.Put(mmu_fastRead<cpu, u8>(output.Address() - distance));
    }
    return header->size == 0 ? 1 : 0;
}

template <Cpu cpu, typename T>
u32 bios_rlUnComp() {
    GuestCursor<cpu> source{armcpu(cpu).R[0]};
    const std::optional<PackedHeader> header = bios_startExpansion(source);
    if (!header)
        return 0;

    UnitPacker<cpu, T> output(armcpu(cpu).R[1]);
    for (u32 left = header->size; left > 0;) {
        const u32 flag = source.template Read<u8>();
        const bool isRun = bit<7>(flag);
        const u8 repeated = isRun ? source.template Read<u8>() : 0;
        for (u32 length = bits<6, 0>(flag) + (isRun ? 3 : 1); length > 0 && left > 0; --length, --left)
            output.Put(isRun ? repeated : source.template Read<u8>());
    }
    return header->size == 0 ? 1 : 0;
}

// The tree comes first: a byte for each node, which says where its pair of children is and which of them are values.
template <Cpu cpu>
u32 bios_huffUnComp() {
    GuestCursor<cpu> source{armcpu(cpu).R[0]};
    const std::optional<PackedHeader> header = bios_startExpansion(source);
    if (!header)
        return 0;
    const u32 width = header->valueWidth == 8 ? 8 : 4;
    const u32 treeSize = 2 * source.template Read<u8>() + 1;
    const u32 rootAddress = source.address;
    const u32 root = mmu_fastRead<cpu, u8>(rootAddress);
    source.address += treeSize;

    UnitPacker<cpu, u32> output(armcpu(cpu).R[1]);
    u32 valuesLeft = (header->size + 3) / 4 * (32 / width);
    u32 node = root, children = rootAddress + 1;
    // A tree without leaves ends only with the allowance.
    while (valuesLeft > 0 && nds_spendWork(32)) {
        const u32 code = source.template Read<u32>();
        for (int index = 31; index >= 0 && valuesLeft > 0; --index) {
            const bool right = bit(code, index);
            const bool isValue = bit(node, right ? 6 : 7);
            node = mmu_fastRead<cpu, u8>(children + right);
            children += 2 * bits<5, 0>(node) + 2;
            if (isValue) {
                output.Put(node, width);
                --valuesLeft;
                node = root;
                children = rootAddress + 1;
            }
        }
    }
    return 1;
}

// Each unit of the source is the difference to the one before. The first is written whatever the size.
template <typename T>
u32 bios_diffUnFilter() {
    GuestCursor<ARM9> source{armcpu_arm9.R[0]}, destination{armcpu_arm9.R[1]};
    const u32 count = std::max<u32>(PackedHeader(source.Read<u32>()).size / sizeof(T), 1);
    if (!nds_spendWork(count))
        return 0;
    T sum = 0;
    for (u32 i = 0; i < count; ++i) {
        sum += source.Read<T>();
        destination.Write<T>(sum);
    }
    return 1;
}

} // namespace kazo::nds
