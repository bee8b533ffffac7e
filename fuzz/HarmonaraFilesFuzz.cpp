// Feeds arbitrary bytes to Harmonara's two readers: the first byte picks the
// saved state ('s') or a ".hmpreset" text (anything else). A finding is a
// crash, a sanitizer report, a hang, runaway memory, a refused input that
// changed something, a value that is not finite reaching a parameter or a
// harmonic, or a saved state that does not read back to itself. A block of
// notes then plays whatever was loaded and must stay finite.

#include "SeedFiles.h"
#include "engine/PatchFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/harmonara/HarmonaraProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_harmonara::HarmonaraProcessor;

HarmonaraProcessor& first() { return brimvale::fuzz::processorForTheRun<HarmonaraProcessor> (48000.0, 64); }

using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    HarmonaraProcessor p;
    if (auto* cutoff = p.getValueTreeState().getParameter ("s1_cutoff"))
        cutoff->setValueNotifyingHost (0.3f);
    p.setHarmonic (1, 4, 0.7f, 2);
    p.setSoundName ("Seed");
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 's', state.getData(), state.getSize());
    const auto preset = p.presetStore.createXml ("Seed")->toString().toStdString();
    brimvale::fuzz::writeKindSeed (folder, "preset", 'p', preset.data(), preset.size());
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
    if (size < 1 || size > (1 << 20))
        return 0;
    auto& p = first();
    const auto before = stateOf (p);
    const auto* body = data + 1;
    const size_t bodySize = size - 1;
    if (data[0] == 's')
    {
        p.setStateInformation (body, (int) bodySize);
        // The same bounded reader as the processor's: JUCE's own reads broken
        // UTF-8 differently, and a state it cannot read may still be ours.
        auto parsed = bodySize <= brvl_harmonara::maxStateBytes ? parseBinaryXmlSafely (body, bodySize) : nullptr;
        if (stateOf (p) != before && (parsed == nullptr || ! parsed->hasTagName ("PARAMS")))
            std::abort(); // a state that is not ours changed something
    }
    else
    {
        auto xml = parseXmlSafely (textFromUntrustedBytes (body, bodySize));
        const bool loaded = xml != nullptr && p.presetStore.loadFromXml (*xml);
        if (! loaded && stateOf (p) != before)
            std::abort();
    }

    brimvale::fuzz::requireFiniteParameters (p);
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 63; ++i)
            if (! (p.getLevel (s, i) >= 0.0f && p.getLevel (s, i) <= 1.0f))
                std::abort();

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    midi.clear();
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    p.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                std::abort();

    const auto after = stateOf (p);
    brimvale::fuzz::requireStateReadsBackItself<HarmonaraProcessor> (after);
    return 0;
}
