#include "fixtures/memory_config.h"
#include "fixtures/ncsf/demo_tune.h"
#include "fixtures/temp_folder.h"
#include "in_vindle/kazo_config_ncsf.h"
#include "in_vindle/kazo_player_ncsf.h"

#include <atomic>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KAZO_SANITIZED
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

std::atomic<std::size_t> allocations = 0;

#ifdef KAZO_SANITIZED
// A sanitizer has an operator new of its own, but tells of every allocation.
const int hooked = __sanitizer_install_malloc_and_free_hooks([](const volatile void*, std::size_t) { ++allocations; },
                                                             [](const volatile void*) {});
#endif

} // namespace

#ifndef KAZO_SANITIZED
// The library's operator delete goes with malloc.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocations;
    return std::malloc(size);
}
#endif

namespace kazo {
namespace {

TEST(NcsfPlayer, RenderingAllocatesNothing) {
    const fixtures::TempFolder folder;
    fixtures::LoadedTrack<KazoConfig_NCSF, KazoPlayer_NCSF> track(folder.Write("demo.ncsf", fixtures::NcsfDemoTune()));
    std::array<s16, 2 * 576> buffer;
    unsigned frames = 0;
    // The base sizes its buffers at the first call.
    track.player.FillBuffer(buffer, frames);

    const std::size_t before = allocations;
    ASSERT_GT(before, 0u);
    while (!track.player.FillBuffer(buffer, frames)) {
    }
    EXPECT_EQ(allocations, before);
}

} // namespace
} // namespace kazo
