// Feeds arbitrary bytes to the state readers of the two sample players.
// The first byte picks Grovelet (even) or Frostmote (odd). A finding is a
// crash, a sanitizer report, a hang, runaway memory, a parameter that is not
// finite, or a saved state that does not read back to itself. A carried
// buffer then rebuilds Grovelet's pool from whatever descriptors came in,
// and a few blocks play.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/frostmote/FrostmoteProcessor.h"
#include "hosted/grovelet/GroveletProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// One processor each for the whole run, never destroyed: JUCE's singletons
// go with the process.
template <typename Processor>
Processor& first()
{
    static auto* p = [] {
        auto* made = new Processor();
        made->prepareToPlay (48000.0, 32);
        return made;
    }();
    return *p;
}

using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    brvl_grovelet::GroveletAudioProcessor g;
    g.setTempoLockSteps (3);
    g.addSample (std::make_shared<juce::AudioBuffer<float>> (2, 100), 44100.0, "/tmp/a.wav");
    const auto grovelet = stateOf (g);
    brimvale::fuzz::writeKindSeed (folder, "grovelet", 0, grovelet.getData(), grovelet.getSize());
    brvl_frostmote::FrostmoteAudioProcessor f;
    *f.freezeMode = true;
    const auto frostmote = stateOf (f);
    brimvale::fuzz::writeKindSeed (folder, "frostmote", 1, frostmote.getData(), frostmote.getSize());
}

void expectSound (juce::AudioProcessor& p, const juce::MemoryBlock& after)
{
    brimvale::fuzz::requireFiniteParameters (p);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    for (int b = 0; b < 8; ++b)
    {
        p.processBlock (buffer, midi);
        midi.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    std::abort();
    }
    juce::ignoreUnused (after);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 20))
        return 0;
    const bool frost = (data[0] & 1) != 0;
    ++data;
    --size;
    if (frost)
    {
        auto& p = first<brvl_frostmote::FrostmoteAudioProcessor>();
        p.setStateInformation (data, (int) size);
        const auto after = stateOf (p);
        expectSound (p, after);
        brimvale::fuzz::requireStateReadsBackItself<brvl_frostmote::FrostmoteAudioProcessor> (after);
        return 0;
    }
    auto& p = first<brvl_grovelet::GroveletAudioProcessor>();
    p.setStateInformation (data, (int) size);
    auto carried = std::make_shared<juce::AudioBuffer<float>> (2, 4096);
    carried->clear();
    p.restoreFromConcatenated (*carried);
    if (p.getSampleCount() > 128)
        std::abort();
    const auto after = stateOf (p);
    expectSound (p, after);
    // Without a pool the state alone decides everything, so it reads back
    // to itself (with one, it depends on which named files exist).
    brvl_grovelet::GroveletAudioProcessor q;
    q.setStateInformation (after.getData(), (int) after.getSize());
    if (p.getSampleCount() == 0 && stateOf (q) != after)
        std::abort();
    return 0;
}
