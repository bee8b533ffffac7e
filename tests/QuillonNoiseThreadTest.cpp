// Quillon's shared noise drawn from two threads at once, as the audio thread
// and an offline render do: no data race (the thread sanitizer build reports
// none) and every value still lies on the noise grid in [-1, 1).

#include "hosted/quillon/dsp/QuillonNoise.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (QuillonNoise, AudioThreadAndOfflineRenderDrawInParallel)
{
    std::atomic<bool> go { false };
    std::atomic<int> offGrid { 0 };
    const auto draw = [&] {
        while (! go.load())
            std::this_thread::yield();
        for (int i = 0; i < 200000; ++i)
        {
            const float v = brvl_quillon::drawQuillonNoise();
            const float steps = (v + 1.0f) * 16384.0f;
            if (! (v >= -1.0f && v < 1.0f) || steps != std::floor (steps))
                offGrid.fetch_add (1);
        }
    };
    std::thread audio (draw), offline (draw);
    go.store (true);
    audio.join();
    offline.join();
    EXPECT_EQ (offGrid.load(), 0);
}
