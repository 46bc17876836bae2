/*
 * Finds the field of cp15_arm9 that an MCR or MRC names, and acts on the few registers that matter
 * to the rest of the machine. Both directions ask accessible first and treat a null field as a
 * register that does not exist. cp15_reset has to run before either, since it ties the state to
 * its processor.
 */
#include "in_tobrel/core/cp15.h"

#include "in_tobrel/core/diagnostics.h"

namespace kazo::nds {
namespace {

constexpr u32 identificationCRn = 0;
constexpr u32 writeBufferCRn = 3;
constexpr u32 protectionRegionCRn = 6;

// The protection regions are not listed, because cp15_writableField takes their index from CRm.
constexpr struct {
    Cp15Register name;
    u32 cp15_state::*field;
} writableRegisters[] = {
    {cp15_control, &cp15_state::control},          {{2, 0, 0, 0}, &cp15_state::dataCacheConfig},
    {{2, 0, 0, 1}, &cp15_state::instrCacheConfig}, {{writeBufferCRn, 0, 0, 0}, &cp15_state::writeBufferControl},
    {{5, 0, 0, 2}, &cp15_state::dataAccessPerm},   {{5, 0, 0, 3}, &cp15_state::instrAccessPerm},
    {{9, 0, 0, 0}, &cp15_state::dataCacheLock},    {{9, 0, 0, 1}, &cp15_state::instrCacheLock},
    {cp15_dtcmRegion, &cp15_state::dtcmRegion},    {{9, 1, 0, 1}, &cp15_state::itcmRegion},
};

void applyControl() {
    cp15_arm9.cpu->vectorBase = cp15_arm9.control & cp15_state::highVectorsBit ? highVectors : 0;
}

bool accessible() {
    if (!cp15_arm9.cpu) {
        nds_report("ERROR: cp15 don't allocated");
        return false;
    }
    return cp15_arm9.cpu->CurrentMode() != Mode::User;
}

} // namespace

cp15_state cp15_arm9;

u32* cp15_writableField(Cp15Register name) {
    // CRm is compared with itself here, so only the bound decides which values of it are accepted.
    if (name == Cp15Register{protectionRegionCRn, name.CRm, 0, 0} && name.CRm < cp15_arm9.regionBaseSize.size())
        return &cp15_arm9.regionBaseSize[name.CRm];
    for (const auto& candidate : writableRegisters) {
        if (candidate.name == name)
            return &(cp15_arm9.*candidate.field);
    }
    return nullptr;
}

const u32* cp15_readableField(Cp15Register name) {
    if (name == Cp15Register{identificationCRn, 0, 0, name.opcode2})
        return name.opcode2 == 1 ? &cp15_arm9.cacheType : name.opcode2 == 2 ? &cp15_arm9.tcmSize : &cp15_arm9.idCode;
    // A read ignores opcode2 here, while a write needs it to be 0.
    if (name == Cp15Register{writeBufferCRn, 0, 0, name.opcode2})
        return &cp15_arm9.writeBufferControl;
    return cp15_writableField(name);
}

void cp15_reset(armcpu_state& cpu) {
    // Puts each field back to its default. applyControl uses both `cpu` and `control`, so it has
    // to follow.
    cp15_arm9 = {.cpu = &cpu};
    applyControl();
}

bool cp15_moveFromArm(u32 value, Cp15Register name) {
    if (!accessible())
        return false;
    // These cases go before the general lookup, which would store control and dtcmRegion unmasked
    // and without their effects. Writing 0 to control, for example, leaves 0x78 in it.
    if (name == cp15_control) {
        cp15_arm9.control = (value & cp15_state::writableControlBits) | cp15_state::fixedControlBits;
        applyControl();
    } else if (name == cp15_dtcmRegion) {
        // 0x0080000A becomes 0x00800000, for the field and the memory map alike.
        mmu_dtcmBase = cp15_arm9.dtcmRegion = value & cp15_state::dtcmBaseBits;
    } else if (name == cp15_waitForInterrupt) {
        armcpu_waitIRQ(*cp15_arm9.cpu);
    } else if (u32* field = cp15_writableField(name)) {
        *field = value;
    } else {
        return false;
    }
    return true;
}

bool cp15_moveToArm(u32& value, Cp15Register name) {
    const u32* field = accessible() ? cp15_readableField(name) : nullptr;
    if (field)
        value = *field;
    return field != nullptr;
}

} // namespace kazo::nds
