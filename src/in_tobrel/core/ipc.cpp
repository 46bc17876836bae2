/*
 * Carries sync bits and words between the two processors, and keeps the flags of IPCSYNC and
 * IPCFIFOCNT in each one's I/O storage in step. A processor owns the queue it sends through, so a
 * read takes from the other's queue. Sending, reading and clearing through the control register
 * call showLevel before the interrupt checks, because those checks look at the stored flags and
 * not at the queue.
 */
#include "in_tobrel/core/ipc.h"

#include "common/bits.h"
#include "in_tobrel/core/interrupts.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/memory.h"

namespace kazo::nds {
namespace {

enum SyncBits : u32 {
    syncInput = 0x000F,
    syncOutput = 0x0F00,
    syncSendIrq = 1 << 13,
    syncIrqEnable = 1 << 14,
    syncWritable = syncOutput | syncSendIrq | syncIrqEnable,
};

enum FifoBits : u32 {
    sendEmpty = 1 << 0,
    sendFull = 1 << 1,
    sendIrqEnable = 1 << 2,
    sendClear = 1 << 3,
    receiveEmpty = 1 << 8,
    receiveFull = 1 << 9,
    receiveIrqEnable = 1 << 10,
    fifoError = 1 << 14,
    fifoEnable = 1 << 15,
    // sendClear is left out because it is a command, and fifoError because writing 1 clears it;
    // neither is stored from the guest's value.
    fifoWritable = sendIrqEnable | receiveIrqEnable | fifoEnable,
};

// A ring whose oldest word is at head. Keeping the size, from 0 to 16, tells a full queue from an
// empty one.
struct IpcFifo {
    static constexpr u32 capacity = 16;

    std::array<u32, capacity> buffer{};
    u32 head = 0;
    u32 size = 0;
};

// By the processor that sends.
std::array<IpcFifo, cpuCount> fifos;

constexpr Cpu otherThan(Cpu cpu) {
    return cpu == ARM9 ? ARM7 : ARM9;
}

u32 control(Cpu cpu) {
    return mmu_io(cpu).Load<u16>(Reg::IPCFIFOCNT);
}

void changeControl(Cpu cpu, u32 cleared, u32 set) {
    mmu_io(cpu).Store<u16>(Reg::IPCFIFOCNT, static_cast<u16>((control(cpu) & ~cleared) | set));
}

// Shows both ends how full the queue of `sender` is, and clears the bits `alsoCleared` at both.
void showLevel(Cpu sender, u32 alsoCleared) {
    const bool empty = fifos[sender].size == 0;
    const bool full = fifos[sender].size == IpcFifo::capacity;
    changeControl(sender, sendEmpty | sendFull | alsoCleared, empty * sendEmpty | full * sendFull);
    changeControl(otherThan(sender), receiveEmpty | receiveFull | alsoCleared,
                  empty * receiveEmpty | full * receiveFull);
    nds_reschedule();
}

void requestSendIrqIfDue(Cpu cpu) {
    if ((control(cpu) & sendIrqEnable) && (control(cpu) & sendEmpty))
        mmu_requestIrq(cpu, irqIpcSendEmpty);
}

void requestReceiveIrqIfDue(Cpu cpu) {
    if ((control(cpu) & receiveIrqEnable) && !(control(cpu) & receiveEmpty))
        mmu_requestIrq(cpu, irqIpcReceiveNotEmpty);
}

} // namespace

void ipc_writeSync(Cpu cpu, u32 value) {
    const Memory own = mmu_io(cpu);
    const Memory other = mmu_io(otherThan(cpu));
    // The low four bits stay as the other side set them. Writing 0x2500 shows 5 in the other's low
    // bits and, if its bit 14 is set, interrupts it.
    own.Store<u32>(Reg::IPCSYNC, (value & syncWritable) | (own.Load<u32>(Reg::IPCSYNC) & syncInput));
    other.Store<u32>(Reg::IPCSYNC, (other.Load<u32>(Reg::IPCSYNC) & syncWritable) | bits<11, 8>(value));
    if ((value & syncSendIrq) && (other.Load<u32>(Reg::IPCSYNC) & syncIrqEnable))
        mmu_requestIrq(otherThan(cpu), irqIpcSync);
    nds_reschedule();
}

void ipc_writeFifoControl(Cpu cpu, u32 value) {
    if (value & sendClear) {
        fifos[cpu] = {};
        showLevel(cpu, 0);
    }
    // Writing 0xC404 clears a pending error and leaves 0x8404 of the writable bits.
    changeControl(cpu, fifoWritable | (value & fifoError), value & fifoWritable);
    requestSendIrqIfDue(cpu);
    requestReceiveIrqIfDue(cpu);
    nds_reschedule();
}

void ipc_sendFifo(Cpu cpu, u32 value) {
    IpcFifo& fifo = fifos[cpu];
    if (!(control(cpu) & fifoEnable))
        return;
    if (fifo.size == IpcFifo::capacity) {
        changeControl(cpu, 0, fifoError);
        return;
    }
    // With head 14 and size 3 the word goes to slot 17 % 16 = 1.
    fifo.buffer[(fifo.head + fifo.size++) % IpcFifo::capacity] = value;
    showLevel(cpu, fifoError);
    requestReceiveIrqIfDue(otherThan(cpu));
}

u32 ipc_readFifo(Cpu cpu) {
    const Cpu sender = otherThan(cpu);
    IpcFifo& fifo = fifos[sender];
    if (!(control(cpu) & fifoEnable))
        return 0;
    if (fifo.size == 0) {
        changeControl(cpu, 0, fifoError);
        return 0;
    }
    const u32 value = fifo.buffer[fifo.head];
    fifo.head = (fifo.head + 1) % IpcFifo::capacity;
    --fifo.size;
    showLevel(sender, fifoError);
    // Takes effect only when this read removed the last word, as sendEmpty is otherwise clear.
    requestSendIrqIfDue(sender);
    return value;
}

void ipc_clearFifo(Cpu cpu) {
    fifos[cpu] = {};
    // Overwrites the whole register, so the enable, interrupt and error bits go too. The other
    // processor's flags are not touched here.
    mmu_io(cpu).Store<u16>(Reg::IPCFIFOCNT, sendEmpty | receiveEmpty);
}

} // namespace kazo::nds
