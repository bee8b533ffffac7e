// Choplet on a ten-minute stereo loop at 48 kHz (a hit every 0.25 s over
// noise): how long detection runs, the longest time it keeps the callback
// lock (a second thread tries the lock the way the cards do and measures
// the longest stretch it is refused), and how long the waveform takes to
// paint at the editor's size, the first time and after.

#include "hosted/choplet/ChopletDisplay.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point t) { return std::chrono::duration<double, std::milli> (Clock::now() - t).count(); }

std::shared_ptr<juce::AudioBuffer<float>> tenMinuteLoop()
{
    const int frames = 600 * 48000;
    auto b = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
    {
        float* x = b->getWritePointer (c);
        for (int i = 0; i < frames; ++i)
            x[i] = (random.nextFloat() - 0.5f) * 0.02f;
        for (int hit = 6000; hit + 200 < frames; hit += 12000)
            for (int i = 0; i < 200; ++i)
                x[hit + i] += 0.8f * std::exp (-i / 40.0f) * (i % 2 == 0 ? 1.0f : -1.0f);
    }
    return b;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    brvl_choplet::ChopletAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    const auto loop = tenMinuteLoop();

    std::atomic<bool> running { true };
    std::atomic<double> longestRefusedMs { 0.0 };
    std::thread card ([&] {
        auto& lock = p.getCallbackLock();
        Clock::time_point refusedSince {};
        bool refused = false;
        while (running.load())
        {
            if (lock.tryEnter())
            {
                lock.exit();
                if (refused)
                    longestRefusedMs = std::max (longestRefusedMs.load(), msSince (refusedSince));
                refused = false;
            }
            else if (! refused)
            {
                refused = true;
                refusedSince = Clock::now();
            }
            std::this_thread::yield();
        }
    });

    auto t = Clock::now();
    p.setSample (loop, 48000.0, {});
    const double loadMs = msSince (t);
    t = Clock::now();
    p.detectSlices();
    const double detectMs = msSince (t);
    running = false;
    card.join();

    brvl_choplet::WaveformDisplay display (p);
    display.setSize (780, 200);
    juce::Image image (juce::Image::ARGB, 780, 200, true);
    t = Clock::now();
    {
        juce::Graphics g (image);
        display.paintEntireComponent (g, false);
    }
    const double firstPaintMs = msSince (t);
    double laterPaintMs = 0.0;
    for (int i = 0; i < 20; ++i)
    {
        t = Clock::now();
        juce::Graphics g (image);
        display.paintEntireComponent (g, false);
        laterPaintMs = std::max (laterPaintMs, msSince (t));
    }

    std::printf ("ten-minute stereo loop, %zu slices\n", p.getSlices().size());
    std::printf ("load with detection: %.1f ms, detection again: %.1f ms\n", loadMs, detectMs);
    std::printf ("longest callback-lock hold seen by a card: %.3f ms\n", longestRefusedMs.load());
    std::printf ("waveform paint at 780 x 200: first %.2f ms, then at most %.2f ms\n", firstPaintMs, laterPaintMs);
    return 0;
}
