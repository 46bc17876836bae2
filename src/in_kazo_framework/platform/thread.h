// A thread with a stack of the size it asks for. std::thread takes the host program's default, often megabytes, which
// Wine commits whole; the plug-in's threads need far less. Joined, and moved, as std::thread is.
#pragma once

#include <cstddef>
#include <functional>

namespace kazo {

// Ample for the decode loop of every engine and for the toolkit's message loop and dialogs.
inline constexpr std::size_t threadStackBytes = 512 * 1024;

class Thread {
public:
    Thread() = default;
    // Throws std::system_error if the thread cannot start.
    Thread(std::size_t stackBytes, std::function<void()> body);
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    // As with std::thread, a thread that is still joinable here ends the program.
    ~Thread();

    bool joinable() const { return handle != nullptr; }
    void join();

private:
    void* handle = nullptr;
};

} // namespace kazo
