// The groove box's state: parameters, pattern, program number and the lane
// samples with their names and curves, as binary XML for the host and the
// patch and as XML text in ".bayrhythm" preset files.

#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"

#include <cmath>

namespace brvl_bayrhythm
{
namespace
{
// The last child of `tree` whose "id" is `id`: the one the parameter tree
// reads for that parameter.
juce::ValueTree lastChildNaming (const juce::ValueTree& tree, const juce::String& id)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).getProperty ("id").toString() == id)
            return tree.getChild (i);
    return {};
}

bool finiteValueText (const juce::var& stored)
{
    const auto text = stored.toString().trim().toLowerCase();
    return std::isfinite ((double) stored) && ! text.contains ("nan") && ! text.contains ("inf");
}

bool laneDiffersFromDefault (const LaneSample& slot)
{
    return slot.sample != nullptr || ! slot.curve.isDefault();
}
} // namespace

juce::ValueTree BayrhythmProcessor::createStateTree()
{
    auto state = parameters.copyState();
    state.setProperty ("pattern", getPattern().toText(), nullptr);
    state.setProperty ("program", currentProgram, nullptr);
    // A restored state carried its lanes apart from the parameters; the
    // current ones are written afresh.
    state.removeChild (state.getChildWithName ("Samples"), nullptr);
    juce::ValueTree samples ("Samples");
    {
        const juce::ScopedLock lock (laneLock);
        for (int lane = 0; lane < numLanes; ++lane)
        {
            const auto& slot = laneSlots[(size_t) lane];
            if (! laneDiffersFromDefault (slot))
                continue;
            juce::ValueTree element ("Lane");
            element.setProperty ("index", lane, nullptr);
            element.setProperty ("curve", slot.curve.toText(), nullptr);
            if (slot.sample != nullptr)
            {
                if (encodedSamples[(size_t) lane].isEmpty())
                    encodedSamples[(size_t) lane] = encodeSampleText (*slot.sample);
                element.setProperty ("name", slot.name, nullptr);
                element.setProperty ("audio", encodedSamples[(size_t) lane], nullptr);
            }
            samples.appendChild (element, nullptr);
        }
    }
    if (samples.getNumChildren() > 0)
        state.appendChild (samples, nullptr);
    return state;
}

void BayrhythmProcessor::restoreStateTree (const juce::ValueTree& tree)
{
    if (! tree.hasType (parameters.state.getType()))
        return;
    auto copy = tree.createCopy();
    const auto samples = copy.getChildWithName ("Samples");
    if (samples.isValid())
        copy.removeChild (samples, nullptr);

    // The child each parameter reads is the last that carries its id, as the
    // parameter tree takes it (every child sets the parameter in turn); other
    // children, repeats included, stay as they are. That child gets one clean
    // value: a value that is not a finite number (it would reach the voices
    // and the bus unchanged) or is missing takes the default, one out of range
    // the nearest end. A repeat before it whose value is not a finite number
    // holds the parameter's value instead, since it sets the parameter on the
    // way. A parameter the state leaves out keeps the value it has: it gets a
    // child with that value (the tree alone would give it its default).
    for (auto* p : juce::AudioProcessor::getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;
        const auto held = (double) parameter->convertFrom0to1 (parameter->getValue());
        auto child = lastChildNaming (copy, parameter->paramID);
        if (! child.isValid())
        {
            copy.appendChild (juce::ValueTree ("PARAM", { { "id", parameter->paramID }, { "value", held } }), nullptr);
            continue;
        }
        for (auto earlier : copy)
            if (earlier != child && earlier.getProperty ("id").toString() == parameter->paramID
                && earlier.hasProperty ("value") && ! finiteValueText (earlier.getProperty ("value")))
                earlier.setProperty ("value", held, nullptr);
        const auto stored = child.getProperty ("value");
        double value = parameter->convertFrom0to1 (parameter->getDefaultValue());
        if (! stored.isVoid() && finiteValueText (stored))
            value = (double) stored;
        const auto& range = parameter->getNormalisableRange();
        while (child.hasProperty ("value"))
            child.removeProperty ("value", nullptr);
        child.setProperty ("value", juce::jlimit ((double) range.start, (double) range.end, value), nullptr);
    }
    parameters.replaceState (copy);
    // Every parameter's child now holds the value the parameter took (one the
    // state left out, wrote as text or off the parameter's steps), so the state
    // saves as it will read back.
    for (auto* p : juce::AudioProcessor::getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            auto child = lastChildNaming (parameters.state, parameter->paramID);
            if (auto* raw = parameters.getRawParameterValue (parameter->paramID); raw != nullptr && child.isValid())
                child.setProperty ("value", raw->load(), nullptr);
        }

    Pattern pattern;
    pattern.clear();
    if (const auto text = copy.getProperty ("pattern").toString(); pattern.fromText (text))
        setPattern (pattern);
    else if (text.isNotEmpty())
        StateNoteScope::note (patternRefusedClause());
    const auto program = copy.getProperty ("program", 0);
    currentProgram = std::clamp ((int) juce::jlimit (-1.0e9, 1.0e9, std::isfinite ((double) program) ? (double) program : 0.0),
                                 0, numPrograms - 1);
    applyLaneSamples (samples);
}

void BayrhythmProcessor::applyLaneSamples (const juce::ValueTree& samples)
{
    const juce::ScopedLock lock (laneLock);
    for (int lane = 0; lane < numLanes; ++lane)
    {
        LaneSample next;
        juce::String text;
        if (samples.isValid())
            for (const auto child : samples)
            {
                if (! child.hasType ("Lane") || (int) child.getProperty ("index", -1) != lane)
                    continue;
                const auto audio = child.getProperty ("audio").toString();
                next.sample = decodeSampleText (audio);
                text = next.sample != nullptr ? audio : juce::String();
                next.name = child.getProperty ("name").toString();
                if (auto curve = Curve::fromText (child.getProperty ("curve").toString()))
                    next.curve = *curve;
                else
                    next.curve = Curve {};
            }
        if (next.sample == nullptr)
            next.name = {};
        auto& slot = laneSlots[(size_t) lane];
        if (slot.sample != nullptr)
            retiredSamples.push_back (slot.sample);
        slot = next;
        encodedSamples[(size_t) lane] = text;
    }
    publishLaneData();
}

void BayrhythmProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = createStateTree().createXml())
        copyXmlToBinary (*xml, destData);
}

void BayrhythmProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    if (auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes))
    {
        settleAttributesForValueTree (*xml);
        restoreStateTree (juce::ValueTree::fromXml (*xml));
    }
}

bool BayrhythmProcessor::savePresetFile (const juce::File& file)
{
    auto xml = createStateTree().createXml();
    if (xml == nullptr)
        return false;
    const auto text = xml->toString();
    return writeFileBytes (juce::URL (file), text.toRawUTF8(), text.getNumBytesAsUTF8()).isEmpty();
}

bool BayrhythmProcessor::loadPresetFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (readRegularFile (file, bytes, maxPresetFileBytes).isNotEmpty())
        return false;
    auto xml = parseXmlSafely (textFromUntrustedBytes (bytes.getData(), bytes.getSize()));
    if (xml == nullptr)
        return false;
    settleAttributesForValueTree (*xml);
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.hasType ("Bayrhythm"))
        return false;
    restoreStateTree (tree);
    return true;
}
} // namespace brvl_bayrhythm
