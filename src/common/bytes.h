// Little-endian values at any alignment. The caller answers for the bounds; ByteReader is the checked form.
#pragma once

#include "common/types.h"

#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

namespace kazo {

static_assert(std::endian::native == std::endian::little, "the files, the guests and the host are little-endian");

using Bytes = std::vector<u8>;

template <typename T>
T loadLE(const u8* source) {
    static_assert(std::is_integral_v<T>);
    T value;
    std::memcpy(&value, source, sizeof value);
    return value;
}

template <typename T>
void storeLE(u8* destination, std::type_identity_t<T> value) {
    static_assert(std::is_integral_v<T>);
    std::memcpy(destination, &value, sizeof value);
}

template <typename T>
void appendLE(Bytes& bytes, std::type_identity_t<T> value) {
    for (std::size_t i = 0; i < sizeof value; ++i)
        bytes.push_back(static_cast<u8>(value >> (8 * i)));
}

} // namespace kazo
