#include "in_tobrel/core/io.h"

#include "in_tobrel/core/memory.h"

namespace kazo::nds {

template <Cpu cpu, typename T>
T io_read(u32 address) {
    return mmu_io(cpu).Load<T>(address);
}

template <Cpu cpu, typename T>
void io_write(u32 address, T value) {
    mmu_io(cpu).Store<T>(address, value);
}

template u8 io_read<ARM9, u8>(u32);
template void io_write<ARM9, u8>(u32, u8);
template u16 io_read<ARM9, u16>(u32);
template void io_write<ARM9, u16>(u32, u16);
template u32 io_read<ARM9, u32>(u32);
template void io_write<ARM9, u32>(u32, u32);
template u8 io_read<ARM7, u8>(u32);
template void io_write<ARM7, u8>(u32, u8);
template u16 io_read<ARM7, u16>(u32);
template void io_write<ARM7, u16>(u32, u16);
template u32 io_read<ARM7, u32>(u32);
template void io_write<ARM7, u32>(u32, u32);

} // namespace kazo::nds
