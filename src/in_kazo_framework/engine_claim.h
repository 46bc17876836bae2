// The sole right to an engine whose state is process-wide. A player holds it as its first member, so that a second
// player is refused before it can touch anything, and the engine stays claimed across the reload of a backward seek.
#pragma once

#include <atomic>
#include <stdexcept>

namespace kazo {

template <typename Player>
class EngineClaim {
public:
    EngineClaim() {
        if (taken.exchange(true))
            throw std::runtime_error("The engine is in use.");
    }
    ~EngineClaim() { taken = false; }

    EngineClaim(const EngineClaim&) = delete;
    EngineClaim& operator=(const EngineClaim&) = delete;

private:
    static inline std::atomic<bool> taken = false;
};

} // namespace kazo
