// Feeds arbitrary bytes to Bayrhythm's readers: the plug-in state, a preset
// text, a pattern text, a curve text and a lane sample text. A finding is a
// crash, a sanitizer report, a hang, runaway memory, a refused input that
// changed the processor, a saved state that does not read back to itself, a
// curve or sample holding a value that is not finite, or a block that does
// not sound finite.

#include "engine/PatchFiles.h"
#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using namespace brvl_bayrhythm;

// One processor for the whole run, never destroyed: JUCE's singletons go
// with the process.
BayrhythmProcessor& first()
{
    static auto* p = [] {
        auto* made = new BayrhythmProcessor();
        made->prepareToPlay (48000.0, 32);
        made->setParameterPlain ("run", 1.0f);
        return made;
    }();
    return *p;
}

juce::MemoryBlock stateOf (BayrhythmProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

void expectFinite (const Curve& c)
{
    if (c.count < 2 || c.count > Curve::maxPoints)
        std::abort();
    for (int i = 0; i < c.count; ++i)
        if (! std::isfinite (c.x[i]) || ! std::isfinite (c.y[i]) || (i > 0 && c.x[i] < c.x[i - 1]))
            std::abort();
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto seed = [&] (const char* name, char kind, const void* bytes, size_t size) {
        juce::MemoryBlock b (&kind, 1);
        b.append (bytes, size);
        folder.getChildFile (name).replaceWithData (b.getData(), b.getSize());
    };
    BayrhythmProcessor p;
    juce::AudioBuffer<float> audio (1, 600);
    for (int i = 0; i < 600; ++i)
        audio.setSample (0, i, std::sin ((float) i * 0.1f));
    p.setLaneSample (2, SampleData::fromAudio (audio, 22050.0, false), "seed");
    p.setLaneCurve (2, Curve::makePreset (4));
    const auto state = stateOf (p);
    seed ("state", 0, state.getData(), state.getSize());
    const auto text = p.createStateTree().createXml()->toString();
    seed ("preset", 1, text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto pattern = p.getPattern().toText();
    seed ("pattern", 2, pattern.toRawUTF8(), pattern.getNumBytesAsUTF8());
    const auto curve = Curve::makePreset (2).toText();
    seed ("curve", 3, curve.toRawUTF8(), curve.getNumBytesAsUTF8());
    const auto sample = encodeSampleText (*p.getLaneSample (2).sample);
    seed ("sample", 4, sample.toRawUTF8(), sample.getNumBytesAsUTF8());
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
    if (size == 0 || size > (1 << 20))
        return 0;
    auto& p = first();
    const juce::MemoryBlock bytes (data + 1, size - 1);
    const auto text = textFromUntrustedBytes (bytes.getData(), bytes.getSize());
    switch (data[0] % 5)
    {
        case 0:
        {
            const auto before = stateOf (p);
            if (parseBinaryXmlSafely (bytes.getData(), bytes.getSize()) == nullptr)
            {
                p.setStateInformation (bytes.getData(), (int) bytes.getSize());
                if (stateOf (p) != before)
                    std::abort(); // refused: nothing changed
                return 0;
            }
            p.setStateInformation (bytes.getData(), (int) bytes.getSize());
            break;
        }
        case 1:
        {
            // As the preset reader takes it: a tree is built only from a
            // document whose attributes are settled.
            const auto xml = parseXmlSafely (text);
            if (xml == nullptr)
                return 0;
            settleAttributesForValueTree (*xml);
            p.restoreStateTree (juce::ValueTree::fromXml (*xml));
            break;
        }
        case 2:
        {
            Pattern pattern;
            pattern.clear();
            pattern.steps[2][5] = { 77, 1 };
            const Pattern kept = pattern;
            if (! pattern.fromText (text))
            {
                if (! (pattern == kept))
                    std::abort();
                return 0;
            }
            Pattern again;
            if (! again.fromText (pattern.toText()) || ! (again == pattern))
                std::abort();
            return 0;
        }
        case 3:
        {
            if (auto curve = Curve::fromText (text))
            {
                expectFinite (*curve);
                const auto back = Curve::fromText (curve->toText());
                if (! back)
                    std::abort();
                expectFinite (*back);
            }
            return 0;
        }
        default:
        {
            if (auto sample = decodeSampleText (text))
            {
                if (sample->frames() < 2 || ! (sample->sampleRate >= 1000.0 && sample->sampleRate <= 400000.0))
                    std::abort();
                for (float x : sample->left)
                    if (! std::isfinite (x) || std::abs (x) > 4.0f)
                        std::abort();
            }
            return 0;
        }
    }

    for (int lane = 0; lane < numLanes; ++lane)
        expectFinite (p.getLaneSample (lane).curve);
    juce::AudioBuffer<float> block (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + data[0] % 8, (juce::uint8) 100), 0);
    for (int b = 0; b < 4; ++b)
    {
        p.processBlock (block, midi);
        midi.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                if (! std::isfinite (block.getSample (c, i)))
                    std::abort();
    }
    // A saved state reads back to itself, in a fresh reader.
    const auto saved = stateOf (p);
    BayrhythmProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    if (stateOf (q) != saved)
        std::abort();
    return 0;
}
