// What one tap on a category row costs on the message thread (the build of
// the patch, mean and worst over eight seeds) and what the patch then costs
// to play (share of one core for a held key, rendered offline).

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "generators/PatchGenerators.h"

#include <chrono>
#include <cstdio>

namespace
{
double secondsSince (std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
}

// Seconds of processing per second of audio for a held C4.
double playShare (BrimvaleZuzaderAudioProcessor& p)
{
    p.setNonRealtime (true);
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    juce::AudioBuffer<float> buffer (2, 512);
    constexpr int blocks = 188; // two seconds
    const auto began = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();
    }
    return secondsSince (began) / (blocks * 512 / 48000.0);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("%-8s %10s %10s %12s\n", "row", "build ms", "worst ms", "core share");
    for (auto& category : brimvale::presets::getCategoryEngines())
    {
        const auto* row = brimvale::presets::findGenerator ("gen." + category.name);
        if (row == nullptr)
            continue;
        double total = 0, worst = 0, share = 0;
        int n = 0;
        for (std::uint32_t seed : { 1u, 2u, 3u, 42u, 1000u, 0x12345678u, 0xdeadbeefu, 0xffffffffu })
        {
            BrimvaleZuzaderAudioProcessor p;
            const auto began = std::chrono::steady_clock::now();
            p.buildGeneratedPatch (row->makeBuilder (seed));
            const double ms = secondsSince (began) * 1000.0;
            total += ms;
            worst = juce::jmax (worst, ms);
            share += playShare (p);
            ++n;
        }
        std::printf ("%-8s %10.1f %10.1f %11.1f%%\n", category.name.toRawUTF8(), total / n, worst, 100.0 * share / n);
    }
    return 0;
}
