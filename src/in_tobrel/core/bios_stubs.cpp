#include "in_tobrel/core/bios_stubs.h"

#include "in_tobrel/core/bios/bios.h"
#include "in_tobrel/core/cartridge.h"

namespace kazo::nds {
namespace {

constexpr u32 arm9Vectors[] = {
    0xEAFFFFFE, // Reset:          b .
    0xEA000004, // Undefined:      b 0x01C
    0xEA00009C, // SWI:            b 0x280
    0xEAFFFFFE, // Prefetch abort: b .
    0xEA000001, // Data abort:     b 0x01C
    0x00000000, // Reserved
    0xEA000095, // IRQ:            b 0x274
    0xEA00009D, // FIQ:            b 0x298
};

constexpr u32 arm9LogoAddress = 0x020;
constexpr u32 cartridgeLogoOffset = 0x0C0;
constexpr u32 logoSize = 156;

// The guest's handler is named by the last word of the data TCM.
constexpr u32 arm9IrqAddress = 0x274;
constexpr u32 arm9Irq[] = {
    0xE92D500F, // push {r0-r3, r12, lr}
    0xEE190F11, // mrc  p15, 0, r0, c9, c1, 0
    0xE1A00620, // lsr  r0, r0, #12
    0xE1A00600, // lsl  r0, r0, #12
    0xE2800C40, // add  r0, r0, #0x4000
    0xE28FE000, // add  lr, pc, #0
    0xE510F004, // ldr  pc, [r0, #-4]
    0xE8BD500F, // pop  {r0-r3, r12, lr}
    0xE25EF004, // subs pc, lr, #4
};

// For faults: it turns the protection unit off and calls the debugger's handler, if there is one.
constexpr u32 arm9FaultAddress = 0x298;
constexpr u32 arm9Fault[] = {
    0xE10FD000, // mrs   sp, cpsr
    0xE38DD0C0, // orr   sp, sp, #0xC0
    0xE12FF00D, // msr   cpsr_fsxc, sp
    0xE59FD028, // ldr   sp, [pc, #0x28]
    0xE28DD001, // add   sp, sp, #1
    0xE92D5000, // push  {r12, lr}
    0xE14FE000, // mrs   lr, spsr
    0xEE11CF10, // mrc   p15, 0, r12, c1, c0, 0
    0xE92D5000, // push  {r12, lr}
    0xE3CCC001, // bic   r12, r12, #1
    0xEE01CF10, // mcr   p15, 0, r12, c1, c0, 0
    0xE3CDC001, // bic   r12, sp, #1
    0xE59CC010, // ldr   r12, [r12, #0x10]
    0xE35C0000, // cmp   r12, #0
    0x112FFF3C, // blxne r12
    0x027FFD9C, // The debugger's stack.
};

constexpr u32 arm7Reset[] = {
    0xE25EF002, // subs pc, lr, #2
};

// The guest's handler is named by the last word of the work RAM, which has a mirror just below the I/O registers.
constexpr u32 arm7Irq[] = {
    0xEA000000, // b    0x20
    0x00000000, //
    0xE92D500F, // push {r0-r3, r12, lr}
    0xE3A00301, // mov  r0, #0x04000000
    0xE28FE000, // add  lr, pc, #0
    0xE510F004, // ldr  pc, [r0, #-4]
    0xE8BD500F, // pop  {r0-r3, r12, lr}
    0xE25EF004, // subs pc, lr, #4
};

void place(Memory image, u32 address, std::span<const u32> code) {
    for (const u32 word : code) {
        image.Store<u32>(address, word);
        address += 4;
    }
}

void erase(Memory image) {
    for (u32 address = 0; address < image.size; address += 4)
        image.Store<u32>(address, 0);
}

} // namespace

void nds_installBios() {
    erase(mmu_arm7Bios);
    place(mmu_arm7Bios, 0, arm7Reset);
    place(mmu_arm7Bios, static_cast<u32>(Vector::Irq), arm7Irq);
    armcpu_arm7.swiTable = &bios_swiTableArm7;

    erase(mmu_arm9Bios);
    place(mmu_arm9Bios, 0, arm9Vectors);
    for (u32 i = 0; i < logoSize; ++i)
        mmu_arm9Bios.Store<u8>(arm9LogoAddress + i, cartridge_read<u8>(cartridgeLogoOffset + i));
    place(mmu_arm9Bios, arm9IrqAddress, arm9Irq);
    place(mmu_arm9Bios, arm9FaultAddress, arm9Fault);
    armcpu_arm9.swiTable = &bios_swiTableArm9;
}

} // namespace kazo::nds
