// The subtractive demo patch with 1, 6 and 24 voices held, rendered on one
// thread at 48 kHz, reported as times real time next to a hand-written scalar
// loop doing the same work per voice (band-limited saw, four-stage ladder with
// a rational tanh, envelope). The two take turns every half second, so a
// change of load on the machine falls on both and the ratio holds. Pin it to one core
// for stable figures:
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
constexpr double sliceSeconds = 0.5; // each takes its turn for this long

//==============================================================================
// The yardstick: one voice of the same sound written as one scalar loop.
struct LoopVoice
{
    double phase = 0.0, increment = 0.0;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    float envelope = 0.0f;
    int stage = 0; // 0 attack, 1 decay, 2 sustain
};

// The state in locals for the loop's length: nothing the loop writes can
// alias it. GCC's straight-line vectoriser packs two ladder stages into one
// register here and costs the loop a tenth of its speed, so it stays scalar.
__attribute__ ((optimize ("no-tree-slp-vectorize"))) void runLoopVoice (LoopVoice& voice, float* out, int numSamples,
                                                                        float g, float resonance, float attackStep,
                                                                        float decayStep, float sustain)
{
    auto v = voice;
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
    voice = v;
}

// The yardstick's voices, one block at a time.
struct Loop
{
    explicit Loop (int voices) : state ((size_t) voices), block (blockSize)
    {
        for (int n = 0; n < voices; ++n)
            state[(size_t) n].increment = 440.0 * std::pow (2.0, (36 + n * 2 - 69) / 12.0) / rate;
    }

    __attribute__ ((noinline, flatten)) void run (int n)
    {
        float* out = block.data();
        const float gain = g, attack = attackStep, decay = decayStep;
        std::fill (out, out + n, 0.0f);
        for (auto& v : state)
            runLoopVoice (v, out, n, gain, 1.4f, attack, decay, 0.6f);
        float top = peak;
        for (int i = 0; i < n; ++i)
            top = juce::jmax (top, std::abs (out[i]));
        peak = top;
    }

    std::vector<LoopVoice> state;
    std::vector<float> block;
    const float g = 1.0f - std::exp (-2.0f * 3.1415927f * 1200.0f / (float) rate);
    const float attackStep = (float) (1.0 / (0.008 * rate)), decayStep = (float) (0.4 / (0.4 * rate));
    float peak = 0.0f;
};

struct Figures
{
    double patch = 0.0, loop = 0.0; // times real time
    int activeVoices = 0;
    float patchPeak = 0.0f, loopPeak = 0.0f;
};

// The demo patch with `voices` notes held and the loop with as many voices,
// taking turns.
Figures renderBoth (int voices, double seconds)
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

    Figures f;
    Loop loop (voices);
    double patchTime = 0.0, loopTime = 0.0;
    juce::int64 pending = 0; // samples the patch is ahead of the loop
    auto last = std::chrono::steady_clock::now();
    const auto catchUp = [&] {
        const auto patchDone = std::chrono::steady_clock::now();
        patchTime += std::chrono::duration<double> (patchDone - last).count();
        for (; pending > 0; pending -= blockSize)
            loop.run ((int) juce::jmin<juce::int64> (blockSize, pending));
        pending = 0;
        last = std::chrono::steady_clock::now();
        loopTime += std::chrono::duration<double> (last - patchDone).count();
    };
    brimvale::render::playOffline (processor, notes, rate, (juce::int64) (seconds * rate), blockSize,
                                   [&] (const juce::AudioBuffer<float>& block, int n) {
                                       f.patchPeak = juce::jmax (f.patchPeak, block.getMagnitude (0, n));
                                       pending += n;
                                       if (pending >= (juce::int64) (sliceSeconds * rate))
                                           catchUp();
                                       return true;
                                   });
    catchUp();
    f.activeVoices = processor.getNumActiveVoices();
    f.patch = seconds / patchTime;
    f.loop = seconds / loopTime;
    f.loopPeak = loop.peak;
    return f;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const double seconds = argc > 1 ? juce::jmax (1.0, juce::String (argv[1]).getDoubleValue()) : 20.0;

    std::printf ("subtractive demo patch and the scalar loop, 48 kHz, one thread, %.1f s of audio each:\n", seconds);
    for (int voices : { 1, 6, 24 })
    {
        const auto f = renderBoth (voices, seconds);
        std::printf ("  %2d voices held: patch %7.1fx real time (%d active, peak %.3f), loop %7.1fx (peak %.3f), "
                     "patch / loop %.2f\n",
                     voices, f.patch, f.activeVoices, f.patchPeak, f.loop, f.loopPeak, f.patch / f.loop);
    }
    return 0;
}
