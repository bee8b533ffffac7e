#pragma once

// Work that a module or a hosted processor does off the audio thread (an
// image rendered by a thread of its own, a selection rendered before it can
// play, tables built in the background) reaches the audio thread whenever it
// is done. Playing live, a late result is heard late. An offline render must
// not depend on how fast that work runs: before its first block it asks every
// module, and every hosted processor, to finish what the patch needs.
//
// Implemented, alongside SynthModule or juce::AudioProcessor, by whatever
// has such work; everything else is ready as it is. The render finds the
// implementations itself (render::waitUntilReadyForOfflineRender).
//
// Threads: called on the thread that plays the offline render, between its
// blocks, never on the audio thread of a live playback. It must not need the
// message thread, which may be the one waiting for the render.

#include <juce_core/juce_core.h>

#include <chrono>

namespace brimvale
{
struct OfflineReadiness
{
    using Clock = std::chrono::steady_clock;

    virtual ~OfflineReadiness() = default;

    // Blocks until the work the patch needs now is done. A worker that is
    // still not done at `giveUpAt` has stopped (a deadlock, a lost request):
    // the wait ends then, with a sentence saying what was not ready. Empty
    // when ready.
    virtual juce::String waitUntilReadyForOfflineRender (Clock::time_point giveUpAt) = 0;
};

// How long an offline render waits at most for everything together: far
// beyond any real load, so only a worker that has stopped reaches it.
constexpr std::chrono::seconds offlineReadinessGuard { 120 };
} // namespace brimvale
