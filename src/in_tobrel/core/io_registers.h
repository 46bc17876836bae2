// The addresses of the I/O registers that are more than storage, or that a device reads or fills in. Those of the sound
// unit are in sound/spu_registers.cpp.
#pragma once

#include "common/types.h"

namespace kazo::nds::Reg {

enum : u32 {
    DISPSTAT = 0x04000004,
    VCOUNT = 0x04000006,
    DMA0SAD = 0x040000B0,
    DMA_END = 0x040000E0,
    TM0CNT = 0x04000100, // The counter or reload value, then the control halfword.
    TM1CNT = 0x04000104,
    TM2CNT = 0x04000108,
    TM3CNT = 0x0400010C,
    KEYINPUT = 0x04000130,
    EXTKEYIN = 0x04000136,
    IPCSYNC = 0x04000180,
    IPCFIFOCNT = 0x04000184,
    IPCFIFOSEND = 0x04000188,
    AUXSPICNT = 0x040001A0,
    ROMCTRL = 0x040001A4,
    CARDCOMMAND = 0x040001A8,
    EXMEMCNT = 0x04000204,
    IME = 0x04000208,
    IE = 0x04000210,
    IF = 0x04000214,
    POSTFLG = 0x04000300,
    VCOUNT_B = 0x04001006,
    IPCFIFORECV = 0x04100000,
    CARDDATA = 0x04100010,

    // Of the ARM9 only.
    VRAMCNT_A = 0x04000240,
    VRAMCNT_E = 0x04000244,
    WRAMCNT = 0x04000247,
    VRAMCNT_H = 0x04000248,
    VRAMCNT_I = 0x04000249,
    DIVCNT = 0x04000280,
    DIV_NUMER = 0x04000290,
    DIV_DENOM = 0x04000298,
    DIV_RESULT = 0x040002A0,
    DIVREM_RESULT = 0x040002A8,
    SQRTCNT = 0x040002B0,
    SQRT_RESULT = 0x040002B4,
    SQRT_PARAM = 0x040002B8,

    // Of the ARM7 only.
    SPICNT = 0x040001C0,
    SPIDATA = 0x040001C2,
    VRAMSTAT = 0x04000240,
    WRAMSTAT = 0x04000241,
    HALTCNT = 0x04000301,
    POWCNT2 = 0x04000304,
    SOUND_BEGIN = 0x04000400,
    SOUND_END = 0x04000520,
};

// Of POWCNT2.
inline constexpr u8 powerToSpeakers = 1;

constexpr bool isDma(u32 address) {
    return DMA0SAD <= address && address < DMA_END;
}

constexpr bool isSound(u32 address) {
    return SOUND_BEGIN <= address && address < SOUND_END;
}

} // namespace kazo::nds::Reg
