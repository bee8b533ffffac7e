#include "tools/genrepresets/PresetLoudness.h"

#include "generators/GenrePresetGenerator.h"
#include "generators/GenrePresetLibrary.h"
#include "modules/osc/WarpOscModule.h"
#include "tools/render/OfflineRender.h"

#include <cmath>
#include <deque>

namespace brimvale::presets
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double holdSeconds = 2.0, totalSeconds = 3.5;
constexpr int hopSamples = 4800; // windows start every 100 ms

// Held sounds (and kicks, whose body lasts) are measured over 400 ms windows;
// the short percussion hits over 100 ms, the length they are heard over, so
// their weight is judged by the hit itself and not by the silence after it.
int windowSamplesForRole (const juce::String& role) { return role == "Perc" ? 4800 : 19200; }
} // namespace

juce::Array<int> loudnessNotesForRole (const juce::String& role)
{
    if (role == "Bass" || role == "Kick")
        return { 36 };
    if (role == "Pad" || role == "Keys" || role == "Synth")
        return { 48, 55, 60, 64 };
    if (role == "Arp")
        return { 48, 52, 55 };
    if (role == "Chord")
        return { 48 };
    return { 60 };
}

namespace
{
// One render's energy per 100 ms hop (both channels' squares summed).
std::vector<double> renderHops (const std::function<juce::String (BrimvaleZuzaderAudioProcessor&)>& build,
                                const juce::String& role, int render, PresetLoudness& result)
{
    BrimvaleZuzaderAudioProcessor processor;
    processor.buildGeneratedPatch (build);
    // Every warp oscillator draws its unison start phases at random; render
    // r of a measure draws them from seeds of its own, so the measure is the
    // same in every run and process. The seed wraps in unsigned arithmetic,
    // where wrapping is defined.
    juce::int64 oscillator = 0;
    for (auto& m : processor.modules)
        if (auto* warp = dynamic_cast<WarpOscModule*> (m->module.get()))
            warp->seedUnisonPhases ((juce::int64) ((juce::uint64) (render + 1) * 0x5851F42D4C957F2DULL + (juce::uint64) ++oscillator));
    processor.prepareToPlay (sampleRate, render::Job::blockSize);

    juce::MidiMessageSequence notes;
    for (int note : loudnessNotesForRole (role))
    {
        notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100).withTimeStamp (0.0));
        notes.addEvent (juce::MidiMessage::noteOff (1, note).withTimeStamp (holdSeconds));
    }
    notes.sort();

    std::vector<double> energy;
    double current = 0.0;
    int inHop = 0;
    render::playOffline (processor, notes, sampleRate, (juce::int64) (totalSeconds * sampleRate), render::Job::blockSize,
                         [&] (const juce::AudioBuffer<float>& buffer, int n) {
                             for (int i = 0; i < n; ++i)
                             {
                                 for (int c = 0; c < buffer.getNumChannels(); ++c)
                                 {
                                     const float v = buffer.getSample (c, i);
                                     if (! std::isfinite (v))
                                     {
                                         result.finite = false;
                                         continue;
                                     }
                                     result.peak = juce::jmax (result.peak, (double) std::abs (v));
                                     current += (double) v * v;
                                 }
                                 if (++inHop == hopSamples)
                                 {
                                     energy.push_back (current);
                                     current = 0.0;
                                     inHop = 0;
                                 }
                             }
                             return true;
                         });
    return energy;
}
} // namespace

PresetLoudness measureBuiltPatch (const std::function<juce::String (BrimvaleZuzaderAudioProcessor&)>& build,
                                  const juce::String& role)
{
    // Unison copies start at random phases, so one render of a short note can
    // land a few dB either way: the energy is averaged over several renders,
    // each with start phases of its own.
    PresetLoudness result;
    std::vector<double> energy;
    for (int r = 0; r < loudnessRenders; ++r)
    {
        const auto hops = renderHops (build, role, r, result);
        energy.resize (hops.size(), 0.0);
        for (size_t k = 0; k < hops.size(); ++k)
            energy[k] += hops[k] / loudnessRenders;
    }

    const int windowSamples = windowSamplesForRole (role);
    const size_t hopsPerWindow = (size_t) (windowSamples / hopSamples);
    double loudest = 0.0;
    for (size_t start = 0; start + hopsPerWindow <= energy.size(); ++start)
    {
        double sum = 0.0;
        for (size_t k = 0; k < hopsPerWindow; ++k)
            sum += energy[start + k];
        loudest = juce::jmax (loudest, sum / (2.0 * windowSamples));
    }
    result.loudnessDb = loudest > 1.0e-20 ? 10.0 * std::log10 (loudest) : -200.0;
    return result;
}

PresetLoudness measureLibraryPreset (int index)
{
    const auto& library = getGenrePresetLibrary();
    const auto role = index >= 0 && index < library.size() ? library[index].getProperty ("cat", {}).toString() : juce::String();
    return measureBuiltPatch ([index] (BrimvaleZuzaderAudioProcessor& p) { return buildLibraryPreset (p, index, 0); }, role);
}
} // namespace brimvale::presets
