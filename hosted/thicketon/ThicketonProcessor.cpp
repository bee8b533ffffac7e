/*
 * Plays the phaser on audio blocks and supplies the curve its editor draws. The constructor builds
 * the parameter tree and keeps a pointer to each raw value, from which readSettings takes one
 * snapshot per block. processBlock sets the stage spread from that snapshot, then for each sample
 * moves the LFO once and runs the channels through cascade and mix. Now and then it also publishes
 * the sweep position and settings under a generation count, which is odd during the write.
 * copyDisplayData reads them back, drops a torn set and recomputes the curve just when the count
 * has changed.
 */
#include "hosted/thicketon/ThicketonProcessor.h"

#include "hosted/thicketon/ThicketonEditor.h"
#include "hosting/FiniteParameterValues.h"

#include <cmath>

namespace brvl_thicketon
{
namespace
{
struct Spec
{
    const char* id;
    // Stands in when the stored value is not finite. The same number is given again as the default
    // in makeLayout, so change both together.
    float defaultValue;
};
// In layout order; readSettings reads them by these indices.
constexpr Spec specs[13] = { { "sweepFreq", 0.25f }, { "minDepth", 0.0f }, { "maxDepth", 1.0f },  { "freqRange", 1500.0f },
                             { "stereo", 0.25f },    { "stages", 20.0f },  { "feedback", 0.9f },  { "dryWet", 1.0f },
                             { "outGain", 0.0f },    { "lfoShape", 1.0f }, { "manualPos", 0.5f }, { "detune", 0.5f },
                             { "dryCancel", 0.15f } };

// Only hands `current` on and does not call it, since the tree it looks into does not exist yet
// while the layout is being built.
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (std::function<float (const juce::String&)> current)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Typed text reads as JUCE reads it (its leading number, 0 for none); one
    // that reads as no finite number keeps the value.
    const auto text = [current] (const juce::String& id) {
        // Captured by value because the parameters keep this function long after makeLayout and
        // its locals are gone.
        return brimvale::plugins::leadingNumberOrCurrent ([current, id] { return current (id); });
    };
    // The centre value lands at half of the knob's travel: 10 Hz for a rate of 0.01 to 100 Hz,
    // where a linear range would put about 50 Hz.
    const auto skewed = [&] (const char* id, const char* name, float lo, float hi, float centre, float def) {
        juce::NormalisableRange<float> range (lo, hi);
        range.setSkewForCentre (centre);
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 0 }, name, range, def,
            juce::AudioParameterFloatAttributes().withValueFromStringFunction (text (id))));
    };
    const auto stepped = [&] (const char* id, const char* name, float lo, float hi, float def) {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> (lo, hi, 0.01f), def,
            juce::AudioParameterFloatAttributes().withValueFromStringFunction (text (id))));
    };
    const auto integer = [&] (const char* id, const char* name, int lo, int hi, int def) {
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 0 }, name, lo, hi, def));
    };
    skewed ("sweepFreq", "Sweep Freq", 0.01f, 100.0f, 10.0f, 0.25f);
    stepped ("minDepth", "Min Depth", 0.0f, 1.0f, 0.0f);
    stepped ("maxDepth", "Max Depth", 0.0f, 1.0f, 1.0f);
    skewed ("freqRange", "Freq Range", 50.0f, 20000.0f, 1500.0f, 1500.0f);
    stepped ("stereo", "Stereo", 0.0f, 1.0f, 0.25f);
    integer ("stages", "Stages", minStages, maxStages, 20);
    // An allpass cascade passes every frequency at full level, so at a held sweep the loop gain
    // equals this value and must stay below 1 for the sound to die away. At 0.99 a resonance can
    // reach 1 / (1 - 0.99) = 100 times the input, at the default 0.9 ten times.
    stepped ("feedback", "Feedback", 0.0f, 0.99f, 0.9f);
    stepped ("dryWet", "Dry-Wet", 0.0f, 1.0f, 1.0f);
    stepped ("outGain", "Out Gain", -24.0f, 24.0f, 0.0f);
    integer ("lfoShape", "LFO Shape", 0, 6, 1);
    stepped ("manualPos", "Manual Position", 0.0f, 1.0f, 0.5f);
    stepped ("detune", "Detune", 0.0f, 1.0f, 0.5f);
    stepped ("dryCancel", "Dry Cancel", 0.0f, 1.0f, 0.15f);
    return layout;
}
} // namespace

ThicketonAudioProcessor::ThicketonAudioProcessor()
    : ParameterTreeEffect (brimvale::plugins::LeftOutParameters::takeDefault),
      apvts (*this, nullptr, "Parameters", makeLayout ([this] (const juce::String& id) {
                 auto* value = apvts.getRawParameterValue (id);
                 return value != nullptr ? value->load() : 0.0f;
             }))
{
    // Looked up once here so that the audio thread reads plain atomics without searching by name.
    // Each id in specs must exist in the layout, or its pointer is null.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = apvts.getRawParameterValue (specs[i].id);
    for (int i = 0; i < displayPoints; ++i)
    {
        // Equal ratios between points: index 0 gives 20 Hz and index 511 gives 20 * 1000 = 20000
        // Hz.
        display.frequencies[(size_t) i] = 20.0f * std::pow (1000.0f, (float) i / (float) (displayPoints - 1));
        // On responseAt's scale 1.0 is 6 dB, as (6 + 18) / 24 = 1.
        display.magnitudes[(size_t) i] = 1.0f;
    }
}

ThicketonAudioProcessor::~ThicketonAudioProcessor() = default;

juce::AudioProcessorEditor* ThicketonAudioProcessor::createEditor() { return new ThicketonAudioProcessorEditor (*this); }

void ThicketonAudioProcessor::prepareToPlay (double newRate, int)
{
    // The rate is a divisor in advanceSweep, so zero, negative, NaN and infinite rates fall back
    // to 44100.
    sampleRate = newRate > 0.0 && std::isfinite (newRate) ? newRate : 44100.0;
    left.clear();
    right.clear();
}

PhaserSettings ThicketonAudioProcessor::readSettings() const noexcept
{
    float v[13];
    for (size_t i = 0; i < 13; ++i)
        v[i] = brimvale::plugins::readFinite (raw[i], specs[i].defaultValue);
    PhaserSettings s;
    s.sweepFreq = v[0];
    s.minDepth = v[1];
    s.maxDepth = v[2];
    s.freqRange = v[3];
    s.stereo = v[4];
    // The parameter is an AudioParameterInt and holds whole numbers, so the cast cuts nothing off.
    s.stages = (int) v[5];
    s.feedback = v[6];
    s.dryWet = v[7];
    s.outGain = v[8];
    s.lfoShape = (int) v[9];
    s.manualPos = v[10];
    s.detune = v[11];
    s.dryCancel = v[12];
    return s;
}

void ThicketonAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    clearUnusedOutputs (buffer);
    const int n = buffer.getNumSamples();
    // One snapshot serves the whole block, so a parameter change is heard from the next block on.
    const auto s = readSettings();
    const float gain = outputGain (s.outGain);
    // Comes before the display part, which publishes the clamped spread.stages.
    spread.set (s.stages, s.detune, s.freqRange, sampleRate);

    displayCounter += n;
    // The counter starts at 8192, so the first block gets through at once. After that, blocks of
    // 512 samples get here every 16th time, and a block longer than 8192 still publishes at most
    // once.
    if (displayCounter >= 8192)
    {
        displayCounter = 0;
        const float position = displayPosition (left.phase, s);
        // The initial -1 lies outside 0..1, so the first check passes even at position 0.
        if (std::abs (position - lastDisplayedPosition) >= 0.001f)
        {
            lastDisplayedPosition = position;
            // The message thread computes the points from these; the audio
            // thread only stores them.
            displayGeneration.fetch_add (1, std::memory_order_acq_rel);
            shownPosition.store (position, std::memory_order_relaxed);
            shownDetune.store (s.detune, std::memory_order_relaxed);
            shownFeedback.store (s.feedback, std::memory_order_relaxed);
            shownRange.store (s.freqRange, std::memory_order_relaxed);
            shownStages.store (spread.stages, std::memory_order_relaxed);
            shownRate.store (sampleRate, std::memory_order_relaxed);
            // Makes the count even again, for example 0 to 1 before the stores and 1 to 2 here.
            // The release order lets a reader that loads the new count see the values stored
            // before it.
            displayGeneration.fetch_add (1, std::memory_order_release);
        }
    }

    const int channels = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    float* l = channels > 0 ? buffer.getWritePointer (0) : nullptr;
    // With one channel r stays null and the loop below skips the right side, while the LFO runs on
    // as usual.
    float* r = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < n; ++i)
    {
        const auto pos = advanceSweep (left.phase, s, sampleRate);
        for (auto [data, state, p] : { std::tuple { l, &left, pos.left }, std::tuple { r, &right, pos.right } })
        {
            if (data == nullptr)
                continue;
            const float x = data[i];
            // The state keeps this output before mix and gain, so Dry-Wet, Cancel and Out Gain do
            // not alter what feeds back.
            const float y = processSample (x, *state, p, spread, s.feedback);
            // With the defaults this leaves y - 0.15 * x; with Dry-Wet at 0 it leaves 0.85 * x.
            float out = mixSample (x, y, s, gain);
            // A sample that is not a number would circle in the feedback for
            // good: the channel's stages start again from silence.
            if (! std::isfinite (out))
            {
                // The left phase is the clock of both channels, and clear() would set it back to
                // 0.
                const double phase = state->phase;
                state->clear();
                state->phase = phase;
                out = 0.0f;
            }
            data[i] = out;
        }
    }
}

ThicketonAudioProcessor::DisplayData ThicketonAudioProcessor::copyDisplayData()
{
    // Guards `display` and the computed count between callers of this method; processBlock does
    // not take it.
    const juce::ScopedLock sl (displayLock);
    const unsigned before = displayGeneration.load (std::memory_order_acquire);
    if (before != computedGeneration && before % 2 == 0)
    {
        const float position = shownPosition.load (std::memory_order_relaxed);
        const float detune = shownDetune.load (std::memory_order_relaxed);
        const float feedback = shownFeedback.load (std::memory_order_relaxed);
        const float range = shownRange.load (std::memory_order_relaxed);
        const int stages = shownStages.load (std::memory_order_relaxed);
        const double rate = shownRate.load (std::memory_order_relaxed);
        // Keeps the relaxed loads above from moving past the second look at the count. If the
        // count went from 4 to 5 or 6 meanwhile, the values are dropped and the previous curve is
        // returned.
        std::atomic_thread_fence (std::memory_order_acquire);
        // Settings torn by a block that published meanwhile wait for the next copy.
        if (displayGeneration.load (std::memory_order_relaxed) == before)
        {
            // A local spread, because the member one belongs to the audio thread.
            StageSpread shown;
            shown.set (stages, detune, range, rate);
            for (size_t i = 0; i < (size_t) displayPoints; ++i)
                display.magnitudes[i] = responseAt (display.frequencies[i], position, shown, feedback);
            // Stores the count that was read, not the present one, so a set published during the
            // computation is picked up by the next call.
            computedGeneration = before;
            ++displayComputations;
        }
    }
    return display;
}
} // namespace brvl_thicketon
