/*
 * Carries out guest loads and stores for generated code and counts their time. For single
 * transfers, the selectors at the end classify a likely address and take a function from a table
 * built at compile time. That function classifies the actual address again: on a match it goes
 * straight to the guessed memory, otherwise through the general MMU functions, so a wrong guess
 * changes only the path. Double, swap and block transfers take no guess, but the block helper
 * classifies its own first address.
 */
#include "in_tobrel/recompiler/memory_helpers.h"

#include "in_tobrel/core/armcpu.h"

#include <array>
#include <bit>
#include <utility>

namespace kazo::nds {
namespace {

constexpr u32 loadCycles = 3;
constexpr u32 storeCycles = 2;

// The memories that a processor reaches without the full decode.
enum class AddrClass { Other, MainRam, Dtcm, Arm7Wram, SharedWram };
constexpr std::size_t addrClassCount = 5;

// The data TCM comes first because it lies over whatever else is mapped at its addresses: an ARM9
// address inside it is Dtcm even where the region is main RAM. In the ARM7's Wram region, either
// its own or the shared memory may be mapped, so the start of what is found there decides.
inline AddrClass jit_addrClass(Cpu cpu, u32 address) {
    if (cpu == ARM9 && mmu_inDtcm(address))
        return AddrClass::Dtcm;
    if (mmu_regionOf(address) == Region::MainRam)
        return AddrClass::MainRam;
    if (cpu == ARM7 && mmu_regionOf(address) == Region::Wram)
        return mmu_arm7WramAt(address).start == mmu_arm7Wram.start ? AddrClass::Arm7Wram : AddrClass::SharedWram;
    return AddrClass::Other;
}

constexpr Memory memoryOf(AddrClass addrClass) {
    // In the order of AddrClass. The first entry only fills the place of Other, for which the
    // helpers return before they use it.
    constexpr Memory memories[addrClassCount] = {mmu_scratch, mmu_mainRam, mmu_dtcm, mmu_arm7Wram, mmu_sharedWram};
    return memories[static_cast<std::size_t>(addrClass)];
}

// What a register receives of the unit that was read. An unaligned word arrives rotated.
template <Transfer transfer>
u32 loadedValue(UnitOf<transfer> unit, u32 address) {
    // A word 0x11223344 read at an address that ends in binary 01 is rotated right by 8 bits and
    // arrives as 0x44112233.
    if constexpr (transfer == Transfer::Ldr)
        return std::rotr(unit, 8 * bits<1, 0>(address));
    return isSigned(transfer) ? signExtend<8 * sizeof unit>(unit) : unit;
}

template <Cpu cpu, Transfer transfer>
u32 transferCycles(u32 address) {
    const u32 accessTime = mmu_accessTime<cpu, UnitOf<transfer>>(address);
    return mmu_instructionCycles<cpu>(isLoad(transfer) ? loadCycles : storeCycles, accessTime);
}

// Not inlined, so that the helpers below need no stack frame.
template <Cpu cpu, Transfer transfer>
[[gnu::noinline]] u32 loadAnywhere(u32 address, u32* destination) {
    *destination = loadedValue<transfer>(mmu_fastRead<cpu, UnitOf<transfer>>(address), address);
    return transferCycles<cpu, transfer>(address);
}

template <Cpu cpu, Transfer transfer>
[[gnu::noinline]] u32 storeAnywhere(u32 address, u32 value) {
    mmu_fastWrite<cpu, UnitOf<transfer>>(address, value);
    return transferCycles<cpu, transfer>(address);
}

// The test runs at every call, because an instruction may later reach another memory than the
// guessed one. With Other as the guess, each call takes the general path.
template <Cpu cpu, Transfer transfer, AddrClass likely>
u32 jit_helperLoad(u32 address, u32* destination) {
    if (likely == AddrClass::Other || jit_addrClass(cpu, address) != likely) [[unlikely]]
        return loadAnywhere<cpu, transfer>(address, destination);
    constexpr Memory memory = memoryOf(likely);
    const u32 cycles = transferCycles<cpu, transfer>(address);
    *destination = loadedValue<transfer>(memory.Load<UnitOf<transfer>>(address), address);
    return cycles;
}

template <Cpu cpu, Transfer transfer, AddrClass likely>
u32 jit_helperStore(u32 address, u32 value) {
    if (likely == AddrClass::Other || jit_addrClass(cpu, address) != likely) [[unlikely]]
        return storeAnywhere<cpu, transfer>(address, value);
    constexpr Memory memory = memoryOf(likely);
    const u32 cycles = transferCycles<cpu, transfer>(address);
    memory.Store<UnitOf<transfer>>(address, value);
    return cycles;
}

// Of the two, the one that the kind of transfer needs.
struct TransferHelper {
    LoadHelper load = nullptr;
    StoreHelper store = nullptr;
};

constexpr std::size_t transferCount = 8;

// Processor 1, transfer 2 and memory 3 give (1 * 8 + 2) * 5 + 3 = 53. helperAt has to undo exactly
// this: 53 / 5 / 8 = 1, 53 / 5 % 8 = 2 and 53 % 5 = 3.
constexpr std::size_t helperIndex(Cpu cpu, Transfer transfer, AddrClass likely) {
    return (cpu * transferCount + static_cast<std::size_t>(transfer)) * addrClassCount +
           static_cast<std::size_t>(likely);
}

template <std::size_t index>
constexpr TransferHelper helperAt() {
    constexpr auto cpu = static_cast<Cpu>(index / addrClassCount / transferCount);
    constexpr auto transfer = static_cast<Transfer>(index / addrClassCount % transferCount);
    constexpr auto likely = static_cast<AddrClass>(index % addrClassCount);
    if constexpr (isLoad(transfer))
        return {.load = jit_helperLoad<cpu, transfer, likely>};
    else
        return {.store = jit_helperStore<cpu, transfer, likely>};
}

constexpr auto transferHelpers = []<std::size_t... index>(std::index_sequence<index...>) {
    return std::array{helperAt<index>()...};
}
(std::make_index_sequence<cpuCount * transferCount * addrClassCount>());

template <Cpu cpu, bool load>
u32 moveWord(u32 address, u32& value) {
    if (load)
        value = mmu_fastRead<cpu, u32>(address);
    else
        mmu_fastWrite<cpu, u32>(address, value);
    return mmu_accessTime<cpu, u32>(address);
}

template <Cpu cpu, bool load>
u32 jit_helperLdrdStrd(u32 address, u32* pair) {
    // A statement of its own, since C++ leaves open which operand of a sum is evaluated first, and
    // the lower word has to move first.
    const u32 firstTime = moveWord<cpu, load>(address, pair[0]);
    return firstTime + moveWord<cpu, load>(address + 4, pair[1]);
}

template <Cpu cpu, Transfer transfer>
u32 jit_helperSwp(u32 address, u32* destination, u32 value) {
    using Unit = UnitOf<transfer>;
    // The old unit is kept until the store is done. `value` is a copy, so the destination may be
    // the register that it came from.
    const Unit old = mmu_fastRead<cpu, Unit>(address);
    mmu_fastWrite<cpu, Unit>(address, value);
    *destination = loadedValue<transfer>(old, address);
    return 2 * mmu_accessTime<cpu, Unit>(address);
}

template <Cpu cpu, bool load, bool up>
u32 jit_helperLdmStm(u32 address, u32 low, u32 high, u32 count) {
    constexpr u32 step = up ? 4 : -4;
    std::array<u32, 16>& registers = armcpu(cpu).R;
    // The lowest nibble goes with `address`, the next with the address one step on: 0xE54 with a
    // count of 3 moves R4, R5 and R14.
    u64 numbers = u64{high} << 32 | low;

    // No memory begins or ends within a page of the data TCM's size, so in one page it is decided once.
    const AddrClass addrClass = jit_addrClass(cpu, address);
    // Going down, the step is 0xFFFFFFFC and the sum wraps: three words from 0x1008 end at 0x1000.
    // The XOR below is less than the size, a power of two, only if both ends lie in the same page.
    const u32 lastAddress = address + (count - 1) * step;
    if (addrClass != AddrClass::Other && (address ^ lastAddress) < mmu_dtcm.size) {
        const Memory memory = memoryOf(addrClass);
        for (u32 i = 0; i < count; ++i, address += step, numbers >>= 4) {
            if (load)
                registers[numbers % 16] = memory.Load<u32>(address);
            else
                memory.Store<u32>(address, registers[numbers % 16]);
        }
        // `address` has moved past the block by now, so the last word's address stands for all of
        // them.
        return count * mmu_accessTime<cpu, u32>(lastAddress);
    }

    // The block may run from one memory into another here, so each word is decoded and timed by
    // itself.
    u32 time = 0;
    for (u32 i = 0; i < count; ++i, address += step, numbers >>= 4)
        time += moveWord<cpu, load>(address, registers[numbers % 16]);
    return time;
}

} // namespace

// `transfer` has to be a load. The entry of a store has only its `store` set, and the result would
// be null.
LoadHelper jit_loadHelper(Cpu cpu, Transfer transfer, u32 likelyAddress) {
    return transferHelpers[helperIndex(cpu, transfer, jit_addrClass(cpu, likelyAddress))].load;
}

StoreHelper jit_storeHelper(Cpu cpu, Transfer transfer, u32 likelyAddress) {
    return transferHelpers[helperIndex(cpu, transfer, jit_addrClass(cpu, likelyAddress))].store;
}

bool jit_storeMayHalt(Cpu cpu, Transfer transfer) {
    return cpu == ARM7 && transfer == Transfer::Strb;
}

DoubleHelper jit_ldrdStrdHelper(Cpu cpu, bool load) {
    constexpr DoubleHelper helpers[cpuCount][2] = {
        {jit_helperLdrdStrd<ARM9, false>, jit_helperLdrdStrd<ARM9, true>},
        {jit_helperLdrdStrd<ARM7, false>, jit_helperLdrdStrd<ARM7, true>},
    };
    return helpers[cpu][load];
}

SwapHelper jit_swpHelper(Cpu cpu, bool byte) {
    constexpr SwapHelper helpers[cpuCount][2] = {
        {jit_helperSwp<ARM9, Transfer::Ldr>, jit_helperSwp<ARM9, Transfer::Ldrb>},
        {jit_helperSwp<ARM7, Transfer::Ldr>, jit_helperSwp<ARM7, Transfer::Ldrb>},
    };
    return helpers[cpu][byte];
}

BlockHelper jit_ldmStmHelper(Cpu cpu, bool load, bool up) {
    constexpr BlockHelper helpers[cpuCount][2][2] = {
        {{jit_helperLdmStm<ARM9, false, false>, jit_helperLdmStm<ARM9, false, true>},
         {jit_helperLdmStm<ARM9, true, false>, jit_helperLdmStm<ARM9, true, true>}},
        {{jit_helperLdmStm<ARM7, false, false>, jit_helperLdmStm<ARM7, false, true>},
         {jit_helperLdmStm<ARM7, true, false>, jit_helperLdmStm<ARM7, true, true>}},
    };
    return helpers[cpu][load][up];
}

} // namespace kazo::nds
