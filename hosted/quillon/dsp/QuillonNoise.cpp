#include "hosted/quillon/dsp/QuillonNoise.h"

#include <atomic>

namespace brvl_quillon
{
namespace
{
std::atomic<std::uint32_t> noiseState { quillonNoiseSeed };
static_assert (std::atomic<std::uint32_t>::is_always_lock_free);
} // namespace

float drawQuillonRandom() noexcept
{
    // Relaxed load and store rather than a compare-exchange loop: two threads
    // drawing at once may both step from one state, which repeats a value of
    // white noise and costs nothing audible, while the audio thread never spins.
    auto state = noiseState.load (std::memory_order_relaxed);
    state = state * 214013u + 2531011u;
    noiseState.store (state, std::memory_order_relaxed);
    return (float) ((state >> 16) & 0x7FFFu) / 32768.0f;
}

float drawQuillonNoise() noexcept { return drawQuillonRandom() * 2.0f - 1.0f; }

void resetQuillonNoise (std::uint32_t state) noexcept { noiseState.store (state, std::memory_order_relaxed); }
} // namespace brvl_quillon
