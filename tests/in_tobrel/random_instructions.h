// Seeded random numbers, and random opcodes of one instruction set in which every family has its share.
#pragma once

#include "in_tobrel/core/isa/arm.h"
#include "in_tobrel/core/isa/thumb.h"

#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace kazo::nds::test {

class RandomInstructions {
public:
    RandomInstructions(bool thumbCode, u32 seed) : thumb(thumbCode), generator(seed) {
        for (u32 index = 0; index < (thumb ? thumb::tableSize : arm::tableSize); ++index) {
            const u32 opcode = thumb ? thumb::opcodeAt(index) : arm::opcodeAt(index);
            formsByFamily[FamilyOf(opcode)].push_back(opcode);
        }
    }

    u32 FamilyOf(u32 opcode) const {
        return thumb ? static_cast<u32>(thumb::decode(opcode).family) : static_cast<u32>(arm::decode(opcode).family);
    }

    u32 Random() { return static_cast<u32>(generator()); }
    bool OneIn(u32 count) { return Random() % count == 0; }

    template <typename T>
    T OneOf(std::initializer_list<T> choices) {
        return std::data(choices)[Random() % choices.size()];
    }

    // Half of the time each family is as likely as another, and half of the time each form.
    u32 RandomFormOpcode() {
        const u32 formBits = thumb ? thumb::opcodeAt(thumb::tableSize - 1) : arm::opcodeAt(arm::tableSize - 1);
        u32 opcode = thumb ? Random() & 0xFFFF : Random();
        if (OneIn(2)) {
            const std::vector<u32>& forms = std::next(formsByFamily.begin(), Random() % formsByFamily.size())->second;
            opcode = (opcode & ~formBits) | forms[Random() % forms.size()];
        }
        return opcode;
    }

protected:
    const bool thumb;
    std::mt19937 generator;
    // Every table position, by the family of its form.
    std::map<u32, std::vector<u32>> formsByFamily;
};

} // namespace kazo::nds::test
