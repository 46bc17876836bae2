// The cursor that untrusted bytes pass through. It does not own them, and throws rather than leave them.
#pragma once

#include "common/bytes.h"

#include <span>
#include <stdexcept>

namespace kazo {

class ByteReader {
public:
    explicit ByteReader(std::span<const u8> bytes) : data(bytes) {}

    std::size_t Size() const { return data.size(); }
    std::size_t Position() const { return pos; }
    std::size_t Remaining() const { return data.size() - pos; }

    // Positions and counts are 64 bits wide, so that sums and products of a file's fields cannot wrap on the way in.
    void Seek(u64 position) {
        Require(position <= data.size());
        pos = static_cast<std::size_t>(position);
    }

    void Skip(u64 count) { ReadBytes(count); }

    std::span<const u8> ReadBytes(u64 count) {
        Require(count <= Remaining());
        const auto bytes = data.subspan(pos, static_cast<std::size_t>(count));
        pos += bytes.size();
        return bytes;
    }

    template <typename T>
    T Read() {
        return loadLE<T>(ReadBytes(sizeof(T)).data());
    }

private:
    static void Require(bool inside) {
        if (!inside)
            throw std::runtime_error("Unexpected end of data.");
    }

    std::span<const u8> data;
    std::size_t pos = 0;
};

} // namespace kazo
