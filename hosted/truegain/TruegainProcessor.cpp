/*
 * Declares the parameters and runs the channel law over whole blocks. The constructor caches a
 * pointer to each raw value, readValues gathers them once per block, and processBlock applies
 * volume, polarity, delay and placement in that order. The delay line and write positions are set
 * up by prepareToPlay and carry over from block to block. The utility module uses delaySamples as
 * well, so both round a delay alike.
 */
#include "hosted/truegain/TruegainProcessor.h"

#include "hosted/truegain/TruegainEditor.h"
#include "hosting/FiniteParameterValues.h"

#include <cmath>

namespace brvl_truegain
{
juce::AudioProcessorValueTreeState::ParameterLayout
createParameterLayout (std::function<float (const juce::String&)> currentValue)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const auto add = [&] (const char* id, const char* name, float lo, float hi, float interval, float def,
                          const char* label) {
        // Copied into the lambda with currentValue, since the parameter keeps the lambda after
        // this function has returned. Ids, order and defaults below match parameterSpecs.
        const juce::String key (id);
        auto attributes = juce::AudioParameterFloatAttributes().withLabel (label).withValueFromStringFunction (
            brimvale::plugins::leadingNumberOrCurrent ([currentValue, key] { return currentValue (key); }));
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (lo, hi, interval), def, attributes));
    };
    add ("delay", "Delay", 0.0f, 10000.0f, 0.025f, 0.0f, "ms");
    add ("phase", "Phase Invert", 0.0f, 100.0f, 0.1f, 0.0f, "%");
    add ("volLeft", "Volume Left", 0.0f, 2.0f, 0.01f, 1.0f, "x");
    add ("volRight", "Volume Right", 0.0f, 2.0f, 0.01f, 1.0f, "x");
    add ("panLeft", "Pan Left", -100.0f, 100.0f, 0.1f, -100.0f, "");
    add ("panRight", "Pan Right", -100.0f, 100.0f, 0.1f, 100.0f, "");
    return layout;
}

int UtilityValues::delaySamples (double sampleRate, int length) const noexcept
{
    if (length <= 1)
        return 0;
    // Fractions are cut, not rounded: 0.025 ms at 48000 Hz is 1.2 samples and gives 1.
    const double d = (double) delayMs / 1000.0 * sampleRate;
    // A value that is not a number would become an index far outside the line.
    if (! (d > 0.0))
        return 0;
    // The limit comes before the cast, so a huge or infinite delay becomes length - 1 and cannot
    // overflow the int.
    return (int) std::min ((double) (length - 1), std::trunc (d));
}

TruegainAudioProcessor::TruegainAudioProcessor()
    : apvts (*this, nullptr, "Parameters", createParameterLayout ([this] (const juce::String& id) {
                 // This lambda refers to apvts while apvts is still being built, so it must not be
                 // called before construction ends. An unknown id reads as 0.
                 auto* value = apvts.getRawParameterValue (id);
                 return value != nullptr ? value->load() : 0.0f;
             }))
{
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        raw[i] = apvts.getRawParameterValue (parameterSpecs[i].id);
}

TruegainAudioProcessor::~TruegainAudioProcessor() = default;

UtilityValues TruegainAudioProcessor::readValues() const noexcept
{
    float v[parameterSpecs.size()];
    for (size_t i = 0; i < parameterSpecs.size(); ++i)
        v[i] = brimvale::plugins::readFinite (raw[i], parameterSpecs[i].defaultValue);
    UtilityValues values;
    values.delayMs = v[0];
    values.phase = v[1];
    values.volLeft = v[2];
    values.volRight = v[3];
    values.panLeft = v[4];
    values.panRight = v[5];
    return values;
}

void TruegainAudioProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
    // The extra cell lets a full ten seconds fit, as delaySamples stops at length - 1.
    const int length = (int) std::floor (sampleRate * 10.0) + 1;
    if (delayBuffer.getNumChannels() != 2 || delayBuffer.getNumSamples() != length)
        delayBuffer.setSize (2, length, false, false, false);
    delayBuffer.clear();
    writePosition[0] = writePosition[1] = 0;
}

// Silences the line but keeps its size, so a later prepareToPlay at the same rate need not
// allocate.
void TruegainAudioProcessor::releaseResources() { delayBuffer.clear(); }

void TruegainAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numIn = getTotalNumInputChannels();
    clearUnusedOutputs (buffer);
    const int n = buffer.getNumSamples();

    // One set of values serves the whole block, so a parameter change takes hold at the next
    // block.
    const auto values = readValues();
    if (values.isTransparent())
        return;

    const int length = delayBuffer.getNumSamples();
    const int d = values.delaySamples (currentSampleRate, length);
    // With one channel, Volume Left applies, Volume Right does not, and placement is skipped.
    const int channels = std::min ({ numIn, 2, buffer.getNumChannels() });
    if (channels >= 1)
        buffer.applyGain (0, 0, n, values.volLeft);
    if (channels >= 2)
        buffer.applyGain (1, 0, n, values.volRight);

    const float c = values.phase / 100.0f;
    for (int ch = 0; ch < channels; ++ch)
    {
        float* x = buffer.getWritePointer (ch);
        if (d > 0)
        {
            float* line = delayBuffer.getWritePointer (ch);
            // Each channel walks the line from its own stored position, so the second does not
            // start where the first left off.
            int w = writePosition[ch];
            for (int i = 0; i < n; ++i)
            {
                // The sample goes in with volume and polarity applied and must be stored before
                // x[i] is overwritten below. The factor is 1 - 2c: a phase of 25 % gives 0.5.
                line[w] = (1.0f - c) * x[i] - c * x[i];
                int r = w - d;
                // As d is below length, one addition brings r back into the line.
                if (r < 0)
                    r += length;
                x[i] = line[r];
                if (++w >= length)
                    w = 0;
            }
            writePosition[ch] = w;
        }
        else if (c > 0.0f)
        {
            for (int i = 0; i < n; ++i)
                x[i] = (1.0f - c) * x[i] - c * x[i];
        }
    }

    if ((values.panLeft != -100.0f || values.panRight != 100.0f) && channels >= 2)
    {
        // The share of each input sent right: -100 gives 0, 0 gives 0.5, 100 gives 1.
        const float a = (values.panLeft + 100.0f) / 200.0f, b = (values.panRight + 100.0f) / 200.0f;
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            // Both inputs are read first because each output mixes the two and overwrites one.
            const float l = left[i], r = right[i];
            left[i] = (1.0f - b) * r + (1.0f - a) * l;
            right[i] = b * r + a * l;
        }
    }
}

juce::AudioProcessorEditor* TruegainAudioProcessor::createEditor() { return new TruegainAudioProcessorEditor (*this); }
} // namespace brvl_truegain
