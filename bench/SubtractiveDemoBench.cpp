// The subtractive demo patch with 1, 6 and 24 voices held, rendered on one
// thread at 48 kHz, reported as times real time next to a hand-written scalar
// loop doing the same work per voice (band-limited saw, four-stage ladder with
// a rational tanh, envelope). Pin it to one core for stable figures:
//
//   taskset -c 3 brimvale-demo-bench [seconds]

#include "modules/filter/FastTanh.h"
#include "modules/osc/OscVoiceHelpers.h"
#include "tools/render/DemoPatches.h"
#include "tools/render/OfflineRender.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

double secondsSince (std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
}

// Times real time of the demo patch with `voices` notes held.
double renderDemo (int voices, double seconds, int& activeVoices, float& peak)
{
    BrimvaleZuzaderAudioProcessor processor;
    processor.setNonRealtime (true);
    processor.prepareToPlay (rate, blockSize);

    // The saved example when it is there, else the same patch built in place.
    const auto saved = juce::File (BRIMVALE_SOURCE_DIR).getChildFile ("examples/subtractive-poly.brim");
    if (! (saved.existsAsFile() && processor.loadPatchFile (saved)))
        brimvale::render::buildSubtractivePoly (processor);

    juce::MidiMessageSequence notes;
    for (int n = 0; n < voices; ++n)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36 + n * 2, (juce::uint8) 100), 0.0);

    peak = 0.0f;
    const auto began = std::chrono::steady_clock::now();
    brimvale::render::playOffline (processor, notes, rate, (juce::int64) (seconds * rate), blockSize,
                                   [&] (const juce::AudioBuffer<float>& block, int n) {
                                       peak = juce::jmax (peak, block.getMagnitude (0, n));
                                       return true;
                                   });
    const double elapsed = secondsSince (began);
    activeVoices = processor.getNumActiveVoices();
    return seconds / elapsed;
}

//==============================================================================
// The yardstick: one voice of the same sound written as one scalar loop.
struct LoopVoice
{
    double phase = 0.0, increment = 0.0;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    float envelope = 0.0f;
    int stage = 0; // 0 attack, 1 decay, 2 sustain
};

void runLoopVoice (LoopVoice& v, float* out, int numSamples, float g, float resonance, float attackStep,
                   float decayStep, float sustain)
{
    const double dt = v.increment;
    for (int i = 0; i < numSamples; ++i)
    {
        v.phase += dt;
        if (v.phase >= 1.0)
            v.phase -= 1.0;
        const float saw = brimvale::polyBlepSaw (v.phase, dt);

        const float u = brimvale::fastTanh (saw - resonance * v.s4);
        v.s1 += g * (u - v.s1);
        v.s2 += g * (v.s1 - v.s2);
        v.s3 += g * (v.s2 - v.s3);
        v.s4 += g * (v.s3 - v.s4);

        switch (v.stage)
        {
            case 0:
                v.envelope += attackStep;
                if (v.envelope >= 1.0f)
                {
                    v.envelope = 1.0f;
                    v.stage = 1;
                }
                break;
            case 1:
                v.envelope -= decayStep;
                if (v.envelope <= sustain)
                {
                    v.envelope = sustain;
                    v.stage = 2;
                }
                break;
            default: v.envelope = sustain; break;
        }
        out[i] += v.s4 * v.envelope * 0.2f;
    }
}

double renderLoop (int voices, double seconds, float& peak)
{
    std::vector<LoopVoice> state ((size_t) voices);
    for (int n = 0; n < voices; ++n)
        state[(size_t) n].increment = 440.0 * std::pow (2.0, (36 + n * 2 - 69) / 12.0) / rate;
    const float g = 1.0f - std::exp (-2.0f * 3.1415927f * 1200.0f / (float) rate);
    const float attackStep = (float) (1.0 / (0.008 * rate)), decayStep = (float) (0.4 / (0.4 * rate));

    std::vector<float> block (blockSize);
    const auto total = (juce::int64) (seconds * rate);
    peak = 0.0f;
    const auto began = std::chrono::steady_clock::now();
    for (juce::int64 done = 0; done < total; done += blockSize)
    {
        const int n = (int) juce::jmin<juce::int64> (blockSize, total - done);
        std::fill (block.begin(), block.begin() + n, 0.0f);
        for (auto& v : state)
            runLoopVoice (v, block.data(), n, g, 1.4f, attackStep, decayStep, 0.6f);
        for (int i = 0; i < n; ++i)
            peak = juce::jmax (peak, std::abs (block[(size_t) i]));
    }
    return seconds / secondsSince (began);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const double seconds = argc > 1 ? juce::jmax (1.0, juce::String (argv[1]).getDoubleValue()) : 20.0;

    std::printf ("subtractive demo patch, 48 kHz, one thread, %.1f s of audio each:\n", seconds);
    double patchAt24 = 0.0;
    for (int voices : { 1, 6, 24 })
    {
        int active = 0;
        float peak = 0.0f;
        const double x = renderDemo (voices, seconds, active, peak);
        if (voices == 24)
            patchAt24 = x;
        std::printf ("  patch, %2d voices held: %7.1fx real time (%d active, peak %.3f)\n", voices, x, active, peak);
    }

    float loopPeak = 0.0f;
    const double loop = renderLoop (24, seconds, loopPeak);
    std::printf ("  scalar loop, 24 voices: %7.1fx real time (peak %.3f)\n", loop, loopPeak);
    std::printf ("  patch / loop at 24 voices: %.2f\n", patchAt24 / loop);
    return 0;
}
