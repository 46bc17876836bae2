/*
 * Takes the machine from nothing to the first instruction of the cartridge's programs. nds_startup
 * prepares the parts and needs no cartridge; nds_reset then reads mmu_cartridge and ndsSettings,
 * so both must be set before it. Within a reset the memory is put back first and filled next, the
 * processors and the traces of a boot follow, and the sequencer and the sound unit come last.
 */
#include "in_tobrel/core/boot.h"

#include "in_tobrel/core/bios_stubs.h"
#include "in_tobrel/core/cartridge.h"
#include "in_tobrel/core/cp15.h"
#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/firmware.h"
#include "in_tobrel/core/frame_loop.h"
#include "in_tobrel/core/io.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/scanline.h"
#include "in_tobrel/core/sequencer.h"
#include "in_tobrel/core/settings.h"
#include "in_tobrel/core/sound/sound_output.h"
#include "in_tobrel/core/sound/spu.h"
#include "in_tobrel/recompiler/recompiler.h"

namespace kazo::nds {
namespace {

// Where the cartridge's header describes each processor's program, and keeps its own checksum.
constexpr u32 programHeaderOffsets[cpuCount] = {0x20, 0x30};
constexpr u32 headerCrcOffset = 0x15E;
constexpr u32 headerSize = 0x170;

// What the boot ROM leaves at the end of main RAM.
constexpr u32 headerCrcAddress = 0x027FF808;
// Main RAM repeats every 4 MB, so this is 0x027FFC40 seen through a mirror, just below the user
// settings.
constexpr u32 bootIndicatorAddress = 0x02FFFC40;
constexpr u32 userSettingsAddress = 0x027FFC80;
constexpr u32 headerAddress = 0x027FFE00;

constexpr u8 bootedFromCard = 1;
constexpr u8 bootCompleted = 1;
constexpr u8 allWramToArm7 = 3;
// Key bits are active low: a set bit is a key that is up.
constexpr u16 noKeysPressed = 0x3FF;
constexpr u8 noExtraKeysPressed = 0x43;

constexpr int dummyOutputFrames = 740;

struct ProgramHeader {
    explicit ProgramHeader(Cpu cpu)
        : offset(field(cpu, 0)), entry(field(cpu, 1)), address(field(cpu, 2)), size(field(cpu, 3)) {}

    // The header has four words in a row for each processor, so the ARM7's `address` is read from
    // 0x30 + 4 * 2 = 0x38.
    static u32 field(Cpu cpu, u32 index) { return cartridge_read<u32>(programHeaderOffsets[cpu] + 4 * index); }

    u32 offset;
    u32 entry;
    u32 address;
    u32 size;
};

// Whole words only, and no further than the cartridge reaches.
template <Cpu cpu>
void loadProgram() {
    const ProgramHeader program(cpu);
    const u32 start = program.offset & ~3u;
    // `done` never passes the size, so the unsigned subtraction cannot wrap. A size of 10 copies
    // the words at 0 and 4 and drops the last two bytes.
    for (u32 done = 0; program.size - done >= 4 && start + done < mmu_cartridge.size(); done += 4)
        mmu_fastWrite<cpu, u32>(program.address + done, cartridge_read<u32>(start + done));
}

void setStacks(armcpu_state& state, u32 user, u32 supervisor, u32 abort, u32 irq) {
    state.R[SP] = user;
    state.BankOf(Mode::User)->R13 = user;
    state.BankOf(Mode::Supervisor)->R13 = supervisor;
    state.BankOf(Mode::Abort)->R13 = abort;
    state.BankOf(Mode::Irq)->R13 = irq;
}

void resetProcessors() {
    for (const Cpu cpu : {ARM7, ARM9})
        armcpu_reset(armcpu(cpu), ProgramHeader(cpu).entry);
    // This also sends the ARM9 to the high vectors, as bit 13 is set in the control register's
    // reset value, 0x00012078.
    cp15_reset(armcpu_arm9);
    setStacks(armcpu_arm7, 0x0380FF00, 0x0380FFDC, 0, 0x0380FFB0);
    setStacks(armcpu_arm9, 0x00803EC0, 0x00803FC0, 0x00803EC0, 0x00803FA0);
}

void setBootRegisters() {
    for (const Cpu cpu : {ARM9, ARM7}) {
        mmu_io(cpu).Store<u8>(Reg::POSTFLG, bootCompleted);
        mmu_io(cpu).Store<u16>(Reg::KEYINPUT, noKeysPressed);
    }
    mmu_arm7Io.Store<u8>(Reg::EXTKEYIN, noExtraKeysPressed);
}

void leaveBootInformation() {
    if (UserSettings settings;
        firmware_findUserSettings(std::span(firmwareFlash.data).first<firmwareSize>(), settings)) {
        for (u32 i = 0; i < settings.size(); ++i)
            mmu_mainRam.Store<u8>(userSettingsAddress + i, settings[i]);
    }
    for (u32 i = 0; i < headerSize; ++i)
        mmu_mainRam.Store<u8>(headerAddress + i, cartridge_read<u8>(i));
    mmu_mainRam.Store<u16>(headerCrcAddress, cartridge_read<u16>(headerCrcOffset));
    mmu_mainRam.Store<u8>(bootIndicatorAddress, bootedFromCard);
}

} // namespace

const char* nds_versionString() {
    return "Morvane x86-JIT";
}

int nds_startup() {
    mmu_init();
    io_init();
    nds_vcount = 0;
    // Renews the allowance of lines first, or a spent one would swallow the version line.
    nds_resetDiagnostics();
    nds_report("%s", nds_versionString());
    armcpu_init(armcpu_arm7, ARM7);
    armcpu_init(armcpu_arm9, ARM9);
    return spu_init(soundOutputDummy.id, dummyOutputFrames);
}

void nds_shutdown() {
    spu_deinit();
    io_deinit();
}

void nds_reset() {
    if (mmu_cartridge.empty())
        return;
    nds_resetTime();
    spu_deinit();
    mmu_reset();
    io_reset();
    jit_reset(ndsSettings.useJit, ndsSettings.jitMaxBlockSize);
    nds_installBios();

    // Has to come before the programs: one that loads into shared work RAM through the ARM7's
    // memory map gets there only once the ARM7 owns that RAM.
    mmu_write<ARM9, u8>(Reg::WRAMCNT, allWramToArm7);
    loadProgram<ARM9>();
    loadProgram<ARM7>();
    resetProcessors();
    setBootRegisters();
    leaveBootInformation();

    scanline_reset();
    nds_resetSequencer();
    spu_reset();
}

} // namespace kazo::nds
