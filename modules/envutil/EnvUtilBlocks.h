#pragma once

// Small per-voice pieces shared by the plain LFO, the ADSR, the slew limiter,
// the envelope follower, the logic module and the random LFO's card. The
// module types carry one of these per voice; everything here runs on the audio
// thread unless marked, and nothing allocates.

#include "engine/SynthModule.h"

#include <array>
#include <atomic>
#include <cmath>

namespace brimvale::envutil
{
// Plain LFO voice: every note starts the cycle over and draws a fresh random step.
struct LfoVoice
{
    double phase = 0.0;
    float held = 0.0f;

    void noteOn (juce::Random& random) noexcept
    {
        phase = 0.0;
        held = random.nextFloat() * 2.0f - 1.0f;
    }

    void reset() noexcept
    {
        phase = 0.0;
        held = 0.0f;
    }
};

// ADSR voice clearing and the release time the engine waits for.
struct AdsrVoice
{
    int stage = 0; // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    float level = 0.0f, releaseStep = 0.0f;

    void reset() noexcept
    {
        stage = 0;
        level = 0.0f;
        releaseStep = 0.0f;
    }

    static double releaseSeconds (float releaseMs) noexcept { return releaseMs * 0.001; }
};

// One unit of signal per Rise (or Fall) time, each channel on its own.
struct SlewVoice
{
    float left = 0.0f, right = 0.0f;

    StereoFrame next (const StereoFrame& in, float riseMs, float fallMs, double sampleRate) noexcept
    {
        const float up = (float) (1.0 / (std::max (riseMs, 0.05f) * 0.001 * sampleRate));
        const float down = (float) (1.0 / (std::max (fallMs, 0.05f) * 0.001 * sampleRate));
        left += juce::jlimit (-down, up, in.left - left);
        right += juce::jlimit (-down, up, in.right - right);
        if (! std::isfinite (left))
            left = 0.0f;
        if (! std::isfinite (right))
            right = 0.0f;
        return { left, right };
    }

    void reset() noexcept { left = right = 0.0f; }
};

// Rectified, one-pole follower with separate attack and release; the output stays in 0..1.
struct FollowerVoice
{
    float level = 0.0f;

    float next (const StereoFrame& in, float attackMs, float releaseMs, float gain, double sampleRate) noexcept
    {
        const float x = (std::abs (in.right) + std::abs (in.left)) * 0.5f;
        const float t = level < x ? attackMs : releaseMs;
        const float c = (float) std::exp (-1.0 / (std::max (t, 0.1f) * 0.001 * sampleRate));
        level += (1.0f - c) * (x - level);
        if (! std::isfinite (level))
            level = 0.0f;
        return juce::jlimit (0.0f, 1.0f, gain * level);
    }

    void reset() noexcept { level = 0.0f; }
};

// The logic module's ramped 0/1 output per voice.
struct LogicVoice
{
    float ramp = 0.0f;

    float next (bool result, double sampleRate) noexcept
    {
        const float step = (float) (1.0 / (0.0005 * sampleRate));
        ramp += juce::jlimit (-step, step, (result ? 1.0f : 0.0f) - ramp);
        return ramp;
    }

    void reset() noexcept { ramp = 0.0f; }
};

// The random LFO's last 120 values of voice 0 (after the polarity mapping,
// before Amount), one every 400 samples. Written on the audio thread, read by
// the card on the message thread, each entry a relaxed atomic.
struct RandomLfoHistory
{
    static constexpr int size = 120;
    static constexpr int interval = 400;

    void push (float value) noexcept
    {
        if (++counter < interval)
            return;
        counter = 0;
        const int w = writeIndex.load (std::memory_order_relaxed);
        values[(size_t) w].store (value, std::memory_order_relaxed);
        writeIndex.store ((w + 1) % size, std::memory_order_relaxed);
    }

    // Oldest first, whatever the write index.
    float oldestFirst (int i) const noexcept
    {
        const int w = writeIndex.load (std::memory_order_relaxed);
        return values[(size_t) ((i + w) % size)].load (std::memory_order_relaxed);
    }

    std::array<std::atomic<float>, size> values {};
    std::atomic<int> writeIndex { 0 };
    int counter = 0;
};

// What a random LFO module offers its card.
struct RandomLfoHistorySource
{
    virtual ~RandomLfoHistorySource() = default;
    virtual const RandomLfoHistory& getRandomLfoHistory() const = 0;
};

// The random LFO's card view: the history as a line, unipolar or bipolar after
// the module's "polarity" knob. Message thread; takes no clicks.
class RandomLfoDisplay : public juce::Component, private juce::Timer
{
public:
    explicit RandomLfoDisplay (brimvale::SynthModule& m) : module (&m)
    {
        setInterceptsMouseClicks (false, false);
        startTimer (50);
    }

    ~RandomLfoDisplay() override { stopTimer(); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0x8c000000));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
        auto* m = module.get();
        auto* source = dynamic_cast<RandomLfoHistorySource*> (m);
        if (source == nullptr)
            return;
        g.setColour (juce::Colour (0xffb4f08c));
        g.strokePath (buildPath (source->getRandomLfoHistory(), m->getKnobValue ("polarity") > 0.5f, (float) getWidth(),
                                 (float) getHeight()),
                      juce::PathStrokeType (1.4f));
    }

    static juce::Path buildPath (const RandomLfoHistory& history, bool unipolar, float w, float h)
    {
        const float e = std::max (h - 8.0f, 0.0f);
        juce::Path path;
        for (int i = 0; i < RandomLfoHistory::size; ++i)
        {
            const float u = history.oldestFirst (i);
            const float x = 4.0f + (float) i * std::max (w - 8.0f, 0.0f) / 119.0f;
            const float y = unipolar ? e + 4.0f - e * u : e * 0.5f + 4.0f - e * u * 0.5f;
            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        return path;
    }

private:
    void timerCallback() override { repaint(); }

    juce::WeakReference<brimvale::SynthModule> module;
};
} // namespace brimvale::envutil
