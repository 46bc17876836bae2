#include "in_kazo_framework/platform/thread.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include <process.h>
#include <windows.h>

namespace kazo {
namespace {

unsigned __stdcall Run(void* body) {
    const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(body));
    (*work)();
    return 0;
}

} // namespace

Thread::Thread(std::size_t stackBytes, std::function<void()> body) {
    auto work = std::make_unique<std::function<void()>>(std::move(body));
    const auto started = _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), Run, work.get(),
                                        STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (started == 0)
        throw std::system_error(errno, std::generic_category(), "cannot start a thread");
    work.release();
    handle = reinterpret_cast<void*>(started);
}

Thread::Thread(Thread&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (joinable())
        std::terminate();
    handle = std::exchange(other.handle, nullptr);
    return *this;
}

Thread::~Thread() {
    if (joinable())
        std::terminate();
}

void Thread::join() {
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(std::exchange(handle, nullptr));
}

} // namespace kazo
