#include "in_tobrel/core/mmu_banks.h"

#include "in_tobrel/core/mmu.h"

#include <array>

namespace kazo::nds {
namespace {

constexpr u32 wramBase = 0x03000000;
constexpr u32 vramBase = 0x06000000;
constexpr u32 lcdcBase = 0x06800000;
constexpr u32 vramControlBase = 0x04000240;
constexpr u32 vramStatus = 0x04000240;
constexpr u32 wramControlIndex = 7;

// Both windows are mapped in pages.
constexpr u32 pageSize = 16 * kilobyte;
constexpr u8 vramPages = 41;
constexpr u8 noPage = vramPages;

// By WRAMCNT and by page of the window: the half of the shared work RAM that the ARM9 has there.
constexpr u8 mmu_wramMapArm9[4][2] = {{0, 1}, {1, 1}, {0, 0}, {noPage, noPage}};

enum Bank : u32 { A, B, C, D, E, F, G, H, I };

struct BankPages {
    u8 first;
    u8 count;
};
constexpr BankPages mmu_vramBankTable[] = {{0, 8},  {8, 8},  {16, 8}, {24, 8}, {32, 4},
                                           {36, 1}, {37, 1}, {38, 2}, {40, 1}};

// The backgrounds and objects of the two picture engines: an area of 128 pages each, whose first few repeat.
struct Area {
    u32 first;
    u32 used;
};
constexpr u32 areaPages = 128;
constexpr Area backgroundA{0, 32}, backgroundB{128, 8}, objectsA{256, 16}, objectsB{384, 8};

std::array<u8, 4 * areaPages> mmu_vramPageMap;
std::array<u8, vramPages> mmu_lcdcPageMap;

void mapPages(std::span<u8> map, u32 entry, Bank bank) {
    for (u8 i = 0; i < mmu_vramBankTable[bank].count; ++i)
        map[entry + i] = mmu_vramBankTable[bank].first + i;
}

// `use` and `place` are the MST and OFS fields of the bank's VRAMCNT.
void mapToEngine(Bank bank, u32 use, u32 place) {
    const auto mapAt = [bank](Area area, u32 page) { mapPages(mmu_vramPageMap, area.first + page, bank); };
    const Area engineA = use == 1 ? backgroundA : objectsA;
    switch (bank) {
    case A:
    case B:
        if (use == 1 || (use == 2 && place < 2))
            mapAt(engineA, place * 8);
        break;
    case C:
    case D:
        if (use == 1)
            mapAt(backgroundA, place * 8);
        else if (use == 2) // Given to the ARM7, which sees all of the video RAM anyway.
            mmu_arm7Io.Store<u8>(vramStatus, mmu_arm7Io.Load<u8>(vramStatus) | 1 << (bank - C));
        else if (use == 4)
            mapAt(bank == C ? backgroundB : objectsB, 0);
        break;
    case E:
        if (use <= 2)
            mapAt(engineA, 0);
        break;
    case F:
    case G:
        if (use <= 2) {
            constexpr u32 pageByPlace[] = {0, 1, 4, 5};
            mapAt(engineA, pageByPlace[place]);
            mapAt(engineA, pageByPlace[place] + 2);
        }
        break;
    case H:
        if (use == 1) {
            mapAt(backgroundB, 0);
            mapAt(backgroundB, 4);
        }
        break;
    case I:
        if (use == 1) {
            mapAt(backgroundB, 2);
            mapAt(backgroundB, 3);
        } else if (use == 2) {
            mapAt(objectsB, 0);
            mapAt(objectsB, 1);
        }
        break;
    }
}

void mmu_mapVramBank(Bank bank) {
    const u8 control = mmu_arm9Io.Load<u8>(vramControlBase + bank + (bank >= wramControlIndex ? 1 : 0));
    if (!bit<7>(control))
        return;
    const u32 use = C <= bank && bank <= G ? bits<2, 0>(control) : bits<1, 0>(control);
    if (use == 0)
        mapPages(mmu_lcdcPageMap, mmu_vramBankTable[bank].first, bank);
    else
        mapToEngine(bank, use, bits<4, 3>(control));
}

std::optional<u32> addressInPage(u32 base, u8 page, u32 address) {
    if (page == noPage)
        return std::nullopt;
    return base + page * pageSize + address % pageSize;
}

std::optional<u32> mapVramAddress(u32 address) {
    if (address < lcdcBase)
        return addressInPage(vramBase, mmu_vramPageMap[(address - vramBase) / pageSize], address);
    // Everything above the last bank lands on the first byte of bank A or E.
    if (address >= lcdcBase + vramPages * pageSize)
        address = lcdcBase | (address & 512 * kilobyte);
    return addressInPage(vramBase, mmu_lcdcPageMap[(address - lcdcBase) / pageSize], address);
}

} // namespace

u8 mmu_wramControl = 0;

std::optional<u32> mmu_mapAddress(u32 address) {
    switch (mmu_regionOf(address)) {
    case Region::Wram:
        return addressInPage(wramBase, mmu_wramMapArm9[mmu_wramControl][address / pageSize % 2], address);
    case Region::Vram: return mapVramAddress(address);
    default: return address;
    }
}

void mmu_writeVramControl(u32 index, u8 value) {
    if (index == wramControlIndex) {
        mmu_wramControl = bits<1, 0>(value);
        return;
    }
    mmu_resetVramMap();
    mmu_arm7Io.Store<u8>(vramStatus, 0);
    mmu_arm9Io.Store<u8>(vramControlBase + index, value);

    // Where banks overlap, the later one wins.
    for (const Bank bank : {I, H, G, F, E, A, B, C, D})
        mmu_mapVramBank(bank);
    for (const Area area : {backgroundA, backgroundB, objectsA, objectsB}) {
        for (u32 page = area.used; page < areaPages; ++page)
            mmu_vramPageMap[area.first + page] = mmu_vramPageMap[area.first + (page & (area.used - 1))];
    }
}

void mmu_resetVramMap() {
    mmu_vramPageMap.fill(noPage);
    mmu_lcdcPageMap.fill(noPage);
}

} // namespace kazo::nds
