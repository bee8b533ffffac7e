#pragma once

// What the tests of Truegain, Humtape and Coilhall share: setting a
// processor's parameter by its plain value, running blocks, and rendering an
// example patch against the same patch with the card taken out.

#include "CardRenderSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace CharacterEffectsTest
{
inline juce::RangedAudioParameter* findParameter (juce::AudioProcessor& p, const juce::String& id)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == id)
                return ranged;
    return nullptr;
}

// One mono input and one mono output.
inline juce::AudioProcessor::BusesLayout monoLayout()
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    return mono;
}

inline void setPlain (juce::AudioProcessor& p, const juce::String& id, float value)
{
    if (auto* ranged = findParameter (p, id))
        ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
}

inline float plainValue (juce::AudioProcessor& p, const juce::String& id)
{
    auto* ranged = findParameter (p, id);
    return ranged != nullptr ? ranged->convertFrom0to1 (ranged->getValue()) : -12345.0f;
}

// Runs `input` (left, right) through the processor in 32-sample blocks.
inline void runBlocks (juce::AudioProcessor& p, std::vector<float>& left, std::vector<float>& right)
{
    juce::MidiBuffer midi;
    for (size_t start = 0; start < left.size(); start += 32)
    {
        const int n = (int) std::min<size_t> (32, left.size() - start);
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, left[start + (size_t) i]);
            buffer.setSample (1, i, right[start + (size_t) i]);
        }
        p.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            left[start + (size_t) i] = buffer.getSample (0, i);
            right[start + (size_t) i] = buffer.getSample (1, i);
        }
    }
}

inline juce::File exampleFile (const char* name)
{
    return juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples").getChildFile (name);
}

// The example rendered as is (`wet`) and with its card replaced by a cable
// (`dry`), after `edit` has changed the card's processor.
struct WetAndDry
{
    brimvale::test::RenderedA4 wet, dry;
};

inline WetAndDry renderWithAndWithoutCard (const juce::File& example, const juce::String& cardType,
                                           const std::function<void (juce::AudioProcessor&)>& edit = {},
                                           double seconds = 0.0)
{
    brimvale::test::TemporaryFolder temp;
    WetAndDry result;
    BrimvaleZuzaderAudioProcessor patch;
    if (! patch.loadPatchFile (example))
    {
        result.wet.error = "the example does not load";
        return result;
    }
    int card = -1, source = -1, out = -1;
    for (int id : patch.getModuleIds())
    {
        const auto type = patch.findModule (id)->info->id;
        if (type == cardType)
            card = id;
        else if (type == "io.audioOut")
            out = id;
        else
            source = id;
    }
    if (edit)
        if (auto* instance = patch.findModule (card))
            if (auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()))
                if (auto processor = hosted->getHostedProcessor())
                    edit (*processor);
    const auto wetFile = temp.folder.getChildFile ("wet.brim");
    patch.savePatchFile (wetFile);
    result.wet = brimvale::test::renderHalfSecondOfA4 (wetFile, true, seconds);
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
        patch.removeModule (card);
        patch.addCable (source, "audioOut", out, "audioIn");
    }
    const auto dryFile = temp.folder.getChildFile ("dry.brim");
    patch.savePatchFile (dryFile);
    result.dry = brimvale::test::renderHalfSecondOfA4 (dryFile, true, seconds);
    return result;
}

// The first sample whose magnitude exceeds `threshold`, or -1.
inline long firstAbove (const std::vector<float>& x, float threshold)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (long) i;
    return -1;
}
} // namespace CharacterEffectsTest
