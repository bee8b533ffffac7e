/*
 * Runs the tine bank on the host's buffer, in place. Each block reads the parameters through
 * cached atomics, moves the glides, plans the tines, redesigns the sections whose settings changed
 * and then filters, so one set of coefficients serves the whole block. processChunk does the audio
 * work: it runs the sounding tines in series, then takes off the dry signal, limits and mutes bad
 * samples. The glided values and the number of sounding tines are published through atomics for
 * readers outside the audio thread.
 */
#include "hosted/midtine/MidtineProcessor.h"

#include "hosted/midtine/MidtineEditor.h"
#include "hosting/FiniteParameterValues.h"
#include "hosting/ParameterStateRestore.h"

#include <cmath>

namespace brvl_midtine
{
namespace
{
// 20 ms as the single-precision constant the ramps have always used: 881
// steps at 44.1 kHz, not 882.
constexpr float preparedRampSeconds = 0.02f;

// Relaxed order is enough because each parameter is read on its own and guards no other data.
float finiteOr (const std::atomic<float>* value, float fallback) noexcept
{
    const float v = value->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : fallback;
}
} // namespace

std::unique_ptr<juce::AudioParameterInt> makeTineCountParameter (int minimum, int maximum, int defaultValue)
{
    return std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "amount", 0 }, "Filter Count", minimum,
                                                      maximum, defaultValue);
}

std::unique_ptr<juce::AudioParameterFloat> makeQParameter (juce::NormalisableRange<float> range, float defaultValue)
{
    return brimvale::plugins::makeLeadingNumberFloat (juce::ParameterID { "q", 0 }, "Q", range, defaultValue);
}

std::unique_ptr<juce::AudioParameterBool> makeLinearViewParameter (bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "linear", 0 }, "Linear View", defaultValue);
}

// The constructor looks these IDs up by text, and getRawParameterValue gives null for an unknown
// one, which finiteOr would then dereference. Change an ID in both places; saved states are keyed
// by it as well.
juce::AudioProcessorValueTreeState::ParameterLayout MidtineAudioProcessor::createParameterLayout()
{
    using Bool = juce::AudioParameterBool;
    // Typed text reads as JUCE reads it (its leading number, 0 for none); one
    // that reads as no finite number keeps the value.
    const auto floatParam = [] (const char* id, const char* name, juce::NormalisableRange<float> range, float def,
                                juce::AudioParameterFloatAttributes attributes = {}) {
        return brimvale::plugins::makeLeadingNumberFloat (juce::ParameterID { id, 0 }, name, range, def, attributes);
    };
    using Range = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("gain", "Gain", Range (-24.0f, 24.0f), 0.0f));
    // The skew of 0.3 gives the low end more travel: halfway round is 20 + 19980 x 0.5^(1/0.3),
    // about 2000 Hz.
    layout.add (floatParam ("freq", "Center Freq", Range (20.0f, 20000.0f, 1.0f, 0.3f), 1000.0f));
    layout.add (makeTineCountParameter (0, maxTinesPerSide, 2));
    // Both spreads exist at all times, and spreadMode picks which one the bank uses. Each
    // therefore keeps its own value when the mode is switched.
    layout.add (floatParam ("spreadHz", "Spread (Hz)", Range (10.0f, 2000.0f, 0.01f, 0.3f), 100.0f));
    layout.add (floatParam ("spreadRatio", "Spread (Ratio)", Range (1.01f, 10.0f, 0.0001f, 0.5f), 1.05f));
    layout.add (makeQParameter (Range (10.0f, 1000.0f, 0.1f, 0.3f), 10.0f));
    // A fraction from 0 to 1 here, whereas the fx.midtine module has a percentage that it scales
    // by 0.01.
    layout.add (floatParam ("damp", "Dampening", Range (0.0f, 1.0f), 0.5f));
    layout.add (makeLinearViewParameter (false));
    // The index of the choice goes straight into foldMode, so the order of these names is part of
    // the behaviour.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "freqMode", 0 }, "Frequency Mode",
                                                              juce::StringArray { "Regular", "Wrap", "Mirror" }, 0));
    layout.add (std::make_unique<Bool> (juce::ParameterID { "spreadMode", 0 }, "Spread Mode", false));
    layout.add (std::make_unique<Bool> (juce::ParameterID { "wetOnly", 0 }, "Wet Only", false));
    layout.add (std::make_unique<Bool> (juce::ParameterID { "hardLimiter", 0 }, "Hard Limiter", true));
    layout.add (floatParam ("smoothTime", "Smooth Time (ms)", Range (0.0f, 2000.0f), 1.0f));
    return layout;
}

MidtineAudioProcessor::MidtineAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    // Looked up once, so the audio thread does no search by ID. The pointers stay valid as long as
    // the parameters member does.
    smoothTimeValue = parameters.getRawParameterValue ("smoothTime");
    gainValue = parameters.getRawParameterValue ("gain");
    freqValue = parameters.getRawParameterValue ("freq");
    qValue = parameters.getRawParameterValue ("q");
    dampValue = parameters.getRawParameterValue ("damp");
    spreadHzValue = parameters.getRawParameterValue ("spreadHz");
    spreadRatioValue = parameters.getRawParameterValue ("spreadRatio");
    amountValue = parameters.getRawParameterValue ("amount");
    spreadModeValue = parameters.getRawParameterValue ("spreadMode");
    wetOnlyValue = parameters.getRawParameterValue ("wetOnly");
    limiterValue = parameters.getRawParameterValue ("hardLimiter");
    freqModeValue = parameters.getRawParameterValue ("freqMode");
    // Gives wet-only mode a usable piece length before prepareToPlay has run; with zero samples
    // the loop in processBlock would never advance.
    dry.setSize (2, 512);
}

MidtineAudioProcessor::~MidtineAudioProcessor() = default;

bool MidtineAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The filters keep the state of two channels; the card is always stereo.
    const auto in = layouts.getMainInputChannelSet();
    if (in != juce::AudioChannelSet::mono() && in != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainOutputChannelSet() == in;
}

// Falls back to 44100 Hz for a zero, negative or non-finite rate. The 20 ms ramps last until
// retime sees a new Smooth time, which the first block always brings, since the stored time starts
// at -1 ms.
void MidtineAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentRate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    glides.resetAll (currentRate, (double) preparedRampSeconds);
    for (auto& channel : states)
        channel.fill ({});
    dry.setSize (2, std::max (32, maximumExpectedSamplesPerBlock));
}

// Clears the filter memory only; the section's coefficients stay. numChannels must not exceed the
// two channels kept in states.
void MidtineAudioProcessor::resetSection (int i, int numChannels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        states[(size_t) ch][(size_t) i] = {};
}

void MidtineAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    // Channels past the second are left as they came.
    const int channels = std::min (buffer.getNumChannels(), 2);
    // An empty block would make advance skip -1 steps.
    if (n <= 0)
        return;

    // This has to come before setTargets. A new Smooth time makes every ramp jump to its current
    // target, so in the other order the new targets would be reached at once instead of glided to.
    glides.retime (finiteOr (smoothTimeValue, 1.0f), currentRate);
    glides.setTargets ({ finiteOr (gainValue, 0.0f), finiteOr (freqValue, 1000.0f), finiteOr (qValue, 10.0f),
                         finiteOr (dampValue, 0.5f), finiteOr (spreadHzValue, 100.0f),
                         finiteOr (spreadRatioValue, 1.05f) });

    TineLayout layout;
    layout.perSide = (int) std::clamp (finiteOr (amountValue, 2.0f), 0.0f, (float) maxTinesPerSide);
    layout.multiplicative = finiteOr (spreadModeValue, 0.0f) > 0.5f;
    const bool wetOnly = finiteOr (wetOnlyValue, 0.0f) > 0.5f;
    const bool limiterOn = finiteOr (limiterValue, 1.0f) > 0.5f;
    layout.foldMode = std::clamp ((int) finiteOr (freqModeValue, 0.0f), 0, 2);
    // One value stands for the whole block, the first step of each ramp. With a 1 ms ramp at 44.1
    // kHz (44 steps) and 512 samples, this block gets 1/44 of the way and the next one gets the
    // target.
    const auto glided = glides.advance (n, layout.multiplicative);
    const float gain = glided.gainDb, centre = glided.centreHz, q = glided.q, damp = glided.damp,
                spread = glided.spread;
    layout.centreHz = centre;
    layout.spread = spread;
    layout.damp = damp;
    layout.topHz = bandTopHz (currentRate);

    // Five separate stores, so a reader can catch values from two neighbouring blocks.
    shownGain.store (gain, std::memory_order_relaxed);
    shownCentre.store (centre, std::memory_order_relaxed);
    shownQ.store (q, std::memory_order_relaxed);
    shownDamp.store (damp, std::memory_order_relaxed);
    shownSpread.store (spread, std::memory_order_relaxed);

    tinesInUse = planTines (layout, plan);
    int sounding = 0;
    for (int i = 0; i < tineCapacity; ++i)
    {
        const auto& tine = plan[(size_t) i];
        runs[(size_t) i] = 0;
        // Clearing the memory here lets such a tine start from silence when it returns. Other
        // tines that are not sounding are skipped below with their memory kept.
        if (tine.state == Tine::idle || tine.state == Tine::weightedAway)
        {
            resetSection (i, channels);
            continue;
        }
        if (tine.state != Tine::sounding)
            continue;
        // The weight scales decibels: half weight on 12 dB gives 6 dB.
        const float g = tine.weight * gain;
        auto& section = sections[(size_t) i];
        // Designed in place: a settled bank designs nothing, and nothing here
        // allocates.
        if (section.designedHz != tine.frequencyHz || section.designedQ != q || section.designedGain != g)
        {
            const auto c = designTineInFloat (currentRate, tine.frequencyHz, q, g);
            section.b0 = c.b0;
            section.b1 = c.b1;
            section.b2 = c.b2;
            section.a1 = c.a1;
            section.a2 = c.a2;
            section.designedHz = tine.frequencyHz;
            section.designedQ = q;
            section.designedGain = g;
        }
        runs[(size_t) i] = 1;
        ++sounding;
    }
    soundingCount.store (sounding, std::memory_order_relaxed);

    const auto ceiling = outputCeilingFor (layout.multiplicative, layout.foldMode);
    // A forced ceiling limits even when the user has switched the limiter off.
    const bool limit = limiterOn || ceiling.forced;
    auto* const* data = buffer.getArrayOfWritePointers();
    // Wet-only needs a dry copy, so a block longer than the dry buffer is cut up: 1000 samples
    // with room for 512 run as 512 and 488. The plan and coefficients are shared, and the filter
    // memory carries over from piece to piece.
    const int piece = wetOnly ? dry.getNumSamples() : n;
    for (int start = 0; start < n; start += piece)
        processChunk (data, channels, start, std::min (piece, n - start), wetOnly, limit, ceiling.ceiling);
}

// Works in place on samples start to start + length - 1. With wetOnly set, length must not exceed
// the dry buffer.
void MidtineAudioProcessor::processChunk (float* const* channels, int numChannels, int start, int length,
                                          bool wetOnly, bool limit, float ceiling) noexcept
{
    // The copy must come first, because the tines overwrite the input.
    if (wetOnly)
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::copy (dry.getWritePointer (ch), channels[ch] + start, length);

    // A tine handles the whole piece before the next one starts, and each reads what the one
    // before it wrote, so the tines are in series.
    for (int i = 0; i < tinesInUse; ++i)
    {
        if (runs[(size_t) i] == 0)
            continue;
        const auto& c = sections[(size_t) i];
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& st = states[(size_t) ch][(size_t) i];
            float s1 = st.s1, s2 = st.s2;
            float* x = channels[ch] + start;
            for (int j = 0; j < length; ++j)
            {
                const float in = x[j];
                const float y = c.b0 * in + s1;
                // The order matters: y needs the old s1, and this line needs the old s2, which the
                // next one replaces.
                s1 = c.b1 * in - c.a1 * y + s2;
                s2 = c.b2 * in - c.a2 * y;
                x[j] = y;
            }
            // A NaN or infinity from the input would stay in the memory and
            // silence the tine for good; the output stage already mutes it.
            if (! (std::isfinite (s1) && std::isfinite (s2)))
                s1 = s2 = 0.0f;
            // At the end of the block, as JUCE's own filters do.
            juce::dsp::util::snapToZero (s1);
            juce::dsp::util::snapToZero (s2);
            st.s1 = s1;
            st.s2 = s2;
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* x = channels[ch] + start;
        const float* d = wetOnly ? dry.getReadPointer (ch) : nullptr;
        for (int j = 0; j < length; ++j)
        {
            float v = x[j];
            // Subtracted before the limiter, so the ceiling applies to the difference that is
            // really sent out.
            if (d != nullptr)
                v -= d[j];
            if (limit)
                v = juce::jlimit (-ceiling, ceiling, v);
            // Still needed with the limiter on, because a NaN fails both of jlimit's comparisons
            // and passes through.
            x[j] = std::isfinite (v) ? v : 0.0f;
        }
    }
}

// The caller takes ownership of the new editor, as JUCE expects.
juce::AudioProcessorEditor* MidtineAudioProcessor::createEditor() { return new MidtineAudioProcessorEditor (*this); }

void MidtineAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    brimvale::plugins::saveParameterState (parameters, destData);
}

void MidtineAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    brimvale::plugins::restoreParameterState (parameters, data, sizeInBytes);
}
} // namespace brvl_midtine
