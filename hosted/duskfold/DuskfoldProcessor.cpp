/*
 * Runs the effect rack over the host's buffer in place and restores its parameters from saved
 * state. The rack's values are bound to the parameter tree once, in the constructor, and the same
 * ID function names the parameters there and in the layout. Stereo goes straight through the rack,
 * while mono borrows a scratch channel sized by prepareToPlay. Loading a state cleans the XML
 * first, then restores it, then settles the display flag and the self-feedback switch.
 */
#include "hosted/duskfold/DuskfoldProcessor.h"

#include "engine/PatchFiles.h"
#include "engine/StartupConstants.h"
#include "hosted/duskfold/DuskfoldEditor.h"
#include "hosting/ParameterStateRestore.h"
#include "hosting/ParameterTreeGuard.h"

using brimvale::startup::getShowVisualizersProperty;

namespace brvl_duskfold
{
// Lowers the first letter only: "PhaserMix" becomes "phaserMix". Saved states are matched by these
// IDs, so a change here would cut older states off from their parameters.
juce::String duskfoldId (const char* stem)
{
    juce::String id (stem);
    return id.substring (0, 1).toLowerCase() + id.substring (1);
}

DuskfoldAudioProcessor::DuskfoldAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Duskfold", createParameterLayout())
{
    brvl_opaltone::bindEffectUnitValues (rack, apvts, duskfoldId);
    // Gives the rack a rate and block size before the host calls prepareToPlay. The mono scratch
    // stays empty until then.
    rack.prepare (48000.0, 512);
}

DuskfoldAudioProcessor::~DuskfoldAudioProcessor() = default;

// Positions 19 and 20 give "phaserMix" and "phaserStages"; any other gives an empty string.
juce::String DuskfoldAudioProcessor::formerParameterId (int index) const
{
    return index == 19 ? duskfoldId ("PhaserMix") : index == 20 ? duskfoldId ("PhaserStages") : juce::String();
}

juce::AudioProcessorValueTreeState::ParameterLayout DuskfoldAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    brvl_opaltone::addEffectUnitParameters (layout, duskfoldId, true, true);
    return layout;
}

void DuskfoldAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // At least 1, so the mono scratch is never empty once prepared.
    const int block = juce::jmax (1, maximumExpectedSamplesPerBlock);
    rack.prepare (sampleRate, block);
    monoScratch.assign ((size_t) block, 0.0f);
}

bool DuskfoldAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Input and output must match because the rack works in place on one buffer.
    if (in.isDisabled() || in != out)
        return false;
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void DuskfoldAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    midi.clear(); // an effect passes no MIDI on
    const int channels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    if (channels <= 0 || n <= 0)
        return;
    // Channels beyond the second are left as they came.
    if (channels >= 2)
    {
        runRack (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
        return;
    }
    // One channel: the rack runs on the input and a copy of it, and the mean
    // of its two sides comes out, in pieces no longer than the copy prepared.
    float* mono = buffer.getWritePointer (0);
    const int room = (int) monoScratch.size();
    // Before prepareToPlay the scratch is empty: the input then passes unchanged, and the loop
    // below is kept from stepping by 0 without end.
    if (room <= 0)
        return;
    // With room for 512, a block of 1200 samples runs as 512, 512 and 176.
    for (int start = 0; start < n; start += room)
    {
        const int count = juce::jmin (room, n - start);
        float* left = mono + start;
        float* right = monoScratch.data();
        // Copied afresh for each piece, since runRack overwrites both sides.
        std::copy (left, left + count, right);
        runRack (left, right, count);
        for (int i = 0; i < count; ++i)
            left[i] = 0.5f * (left[i] + right[i]);
    }
}

juce::AudioProcessorEditor* DuskfoldAudioProcessor::createEditor() { return new DuskfoldAudioProcessorEditor (*this); }

void DuskfoldAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    brimvale::plugins::saveParameterState (apvts, destData);
}

void DuskfoldAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! brimvale::plugins::isReadableStateSize (data, sizeInBytes, (juce::int64) brimvale::plugins::maxParameterStateBytes))
        return;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    // Checked before anything is changed, so data that cannot be parsed or has another root leaves
    // the current sound as it was.
    if (xml == nullptr || xml->getTagName() != apvts.state.getType().toString())
        return;

    // A value JUCE reads as no finite number gives its parameter the default:
    // JUCE would read "nan" into the parameter, and a NaN time or feedback would stay in
    // the delay and reverb lines.
    bool hasSelfFeedback = false;
    // Stays 0 when the state names no feedback value, which leaves the switch alone at the end.
    double feedback = 0.0;
    for (auto* child : xml->getChildIterator())
    {
        // The switch counts as saved when a child names it, with a value or not.
        const auto id = child->getStringAttribute ("id");
        if (id == "delaySelfFeedback")
            hasSelfFeedback = true;
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (apvts.getParameter (id));
        // Children that name no ranged parameter, or carry no value, are passed on untouched.
        if (parameter == nullptr || ! child->hasAttribute ("value"))
            continue;
        // getDefaultValue is normalised to 0..1 while the saved text is in the parameter's own
        // units, hence the conversion.
        if (! brimvale::plugins::isFiniteParameterText (child->getStringAttribute ("value")))
            child->setAttribute ("value", parameter->convertFrom0to1 (parameter->getDefaultValue()));
        // Read after the cleaning above, so a feedback of "nan" counts as the default in the test
        // at the end.
        if (id == "delayFeedback")
            feedback = child->getStringAttribute ("value").getDoubleValue();
    }
    // Presence is kept apart from the value: a state without the flag removes the property, rather
    // than leaving the one set before the load.
    const bool hasShowProperty = xml->hasAttribute (getShowVisualizersProperty().toString());
    const bool show = xml->getBoolAttribute (getShowVisualizersProperty().toString(), false);

    // restoreParameterState takes bytes, so the cleaned XML is packed again. When it fails, the
    // flag and the switch below are not touched.
    juce::MemoryBlock cleaned;
    juce::AudioProcessor::copyXmlToBinary (*xml, cleaned);
    if (! brimvale::plugins::restoreParameterState (apvts, cleaned.getData(), (int) cleaned.getSize(),
                                                    brimvale::plugins::LeftOutParameters::takeDefault))
        return;
    if (hasShowProperty)
        apvts.state.setProperty (getShowVisualizersProperty(), show, nullptr);
    else
        apvts.state.removeProperty (getShowVisualizersProperty(), nullptr);

    // A state saved before the switch existed keeps its feedback above 1 in effect.
    if (! hasSelfFeedback && feedback > 1.0)
        if (auto* selfFeedback = apvts.getParameter ("delaySelfFeedback"))
            selfFeedback->setValueNotifyingHost (1.0f);
}
} // namespace brvl_duskfold
