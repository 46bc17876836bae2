// A small value that threads hand to each other whole. The lock is held for no longer than a copy takes.
#pragma once

#include <mutex>
#include <utility>

namespace kazo {

template <typename T>
class Guarded {
public:
    T Get() const {
        const std::lock_guard lock(mutex);
        return value;
    }

    void Set(T newValue) {
        const std::lock_guard lock(mutex);
        value = std::move(newValue);
    }

private:
    mutable std::mutex mutex;
    T value{};
};

} // namespace kazo
