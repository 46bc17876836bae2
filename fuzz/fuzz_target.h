// What each fuzzer defines.
#pragma once

#include "common/bytes.h"

#include <span>
#include <vector>

namespace kazo::fuzz {

// Must come back, soon and without a sanitizer's report, whatever the input.
void Run(std::span<const u8> input);

// Sound inputs to start from, made by the fixture builders.
std::vector<Bytes> Seeds();

} // namespace kazo::fuzz
