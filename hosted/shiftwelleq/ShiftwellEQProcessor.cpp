/*
 * Filters audio through seven moving bells and keeps their parameters. Each block first steps
 * every band once: its raw parameter values are read, its phase moves on by the block's length,
 * and the resulting morph position gives one set of coefficients that holds for the whole block.
 * Then each channel's samples run through the bells in series, with the dry subtraction and the
 * limit at the end. The constructor looks up the raw parameter pointers that this path depends on,
 * and the getters read the atomics that the band step leaves behind.
 */
#include "hosted/shiftwelleq/ShiftwellEQProcessor.h"

#include "hosted/shiftwelleq/ShiftwellEQEditor.h"
#include "hosting/FiniteParameterValues.h"

#include <cmath>

namespace brvl_shiftwelleq
{
namespace
{
constexpr float bandDefaults[8] = { 1000.0f, 2000.0f, 1.0f, 1.0f, 1.0f, 0.00001f, 0.0f, 0.0f };

// Runs while apvts is still being constructed, and `current` reads apvts. It must therefore not be
// called in here, only wrapped for the parameters to use later.
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (std::function<float (const juce::String&)> current)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "wet_only", 0 }, "Wet Only", false));
    struct Spec
    {
        const char* name;
        float lo, hi, interval, skew;
    };
    // The rows follow the first seven bandParamBases; the waveform is added on its own as a
    // choice. A skew below 1 gives low values more slider travel: with 0.3 the middle of a
    // frequency slider is 20 + 19980 * 0.5^(1/0.3), about 2000 Hz, and with 0.25 the middle of
    // Speed is about 0.6 s.
    const Spec specs[7] = { { "Start Freq ", 20.0f, 20000.0f, 1.0f, 0.3f }, { "End Freq ", 20.0f, 20000.0f, 1.0f, 0.3f },
                            { "Start Vol ", 0.01f, 10.0f, 0.01f, 1.0f },    { "End Vol ", 0.01f, 10.0f, 0.01f, 1.0f },
                            { "Q ", 0.5f, 100.0f, 0.1f, 0.3f },             { "Speed ", 0.00001f, 10.0f, 0.00001f, 0.25f },
                            { "Position ", 0.0f, 100.0f, 0.1f, 1.0f } };
    for (int b = 0; b < numBands; ++b)
    {
        const juce::String number (b + 1);
        for (int k = 0; k < 7; ++k)
        {
            const auto id = bandParamId (bandParamBases[k], b);
            // Typed text reads as JUCE reads it (its leading number, 0 for
            // none); one that reads as no finite number keeps the value.
            const auto attributes = juce::AudioParameterFloatAttributes().withValueFromStringFunction (
                brimvale::plugins::leadingNumberOrCurrent ([current, id] { return current (id); }));
            const auto& s = specs[k];
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { id, 0 }, s.name + number,
                juce::NormalisableRange<float> (s.lo, s.hi, s.interval, s.skew), bandDefaults[k], attributes));
        }
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { bandParamId ("waveform", b), 0 },
                                                                  "Waveform " + number, shapeNames(), 0));
    }
    return layout;
}
} // namespace

// Bands count from 0 in ids but from 1 in display names: q_0 is shown as "Q 1".
juce::String bandParamId (const char* base, int band) { return juce::String (base) + "_" + juce::String (band); }

// The order must be that of the Shape enum, because the index of the chosen name is used directly
// as the shape.
juce::StringArray shapeNames() { return { "Sine", "Triangle", "Ramp Up", "Ramp Down", "Square", "Tanh", "Random" }; }

ShiftwellEQAudioProcessor::ShiftwellEQAudioProcessor()
    : ParameterTreeEffect (brimvale::plugins::LeftOutParameters::takeDefault),
      apvts (*this, nullptr, "Parameters", makeLayout ([this] (const juce::String& id) {
                 auto* raw = apvts.getRawParameterValue (id);
                 return raw != nullptr ? raw->load() : 0.0f;
             })),
      // Seeded here, on the message thread: the audio thread draws only from
      // its own generator, never from the shared system one.
      draws ((std::uint64_t) juce::Random::getSystemRandom().nextInt64())
{
    // The pointers are looked up once so that the audio thread has no ids to build or search for.
    // They point into apvts and hold as long as it does.
    wetOnlyRaw = apvts.getRawParameterValue ("wet_only");
    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bands[(size_t) b];
        for (int k = 0; k < 8; ++k)
            band.raw[k] = apvts.getRawParameterValue (bandParamId (bandParamBases[k], b));
        // Publishes the first Random target as well, so a reader finds the real spot before any
        // block has run.
        band.spots.from = 0.0f;
        band.spots.to = draws.nextFloat();
        band.publishedTo = band.spots.to;
    }
}

ShiftwellEQAudioProcessor::~ShiftwellEQAudioProcessor() = default;

juce::AudioProcessorEditor* ShiftwellEQAudioProcessor::createEditor() { return new ShiftwellEQAudioProcessorEditor (*this); }

void ShiftwellEQAudioProcessor::prepareToPlay (double newRate, int)
{
    // The rate divides the phase step in processBlock, so a zero, negative or non-finite rate
    // gives way to 44100. Only the filter memory is cleared below; the phases and random spots
    // carry on.
    sampleRate = newRate > 0.0 && std::isfinite (newRate) ? newRate : 44100.0;
    for (auto& band : bands)
        for (auto& s : band.state)
            s = {};
}

BandValues ShiftwellEQAudioProcessor::readBand (int band) const noexcept
{
    const auto& b = bands[(size_t) juce::jlimit (0, numBands - 1, band)];
    float v[8];
    for (int k = 0; k < 8; ++k)
        v[k] = brimvale::plugins::readFinite (b.raw[k], bandDefaults[k]);
    BandValues values;
    values.startFreq = v[0];
    values.endFreq = v[1];
    values.startVol = v[2];
    values.endVol = v[3];
    values.q = v[4];
    values.speed = v[5];
    values.pos = v[6];
    values.shape = (int) v[7];
    return values;
}

void ShiftwellEQAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    clearUnusedOutputs (buffer);
    const int n = buffer.getNumSamples();
    const float highest = highestBellFrequency (sampleRate);

    for (auto& band : bands)
    {
        // The index comes from the band's address, which works because std::array keeps its
        // elements side by side.
        const auto values = readBand ((int) (&band - bands.data()));
        // With 480 samples at 48000 Hz and a Speed of 2 s the phase moves by 0.01 / 2 = 0.005. A
        // longer block takes a larger step, so the time for a cycle stays the same.
        if (! isManualSpeed (values.speed))
            advancePhase (band.phase, (double) n / sampleRate / (double) values.speed);
        const float m = morphPosition (values, band.phase, band.spots, &draws);
        const auto bell = bellAt (values, m, highest);
        band.coefficients = designBell (sampleRate, bell);
        // Each relaxed store stands alone, so a reader may see values of two neighbouring blocks
        // together.
        band.publishedPhase.store (band.phase, std::memory_order_relaxed);
        band.publishedFrom.store (band.spots.from, std::memory_order_relaxed);
        band.publishedTo.store (band.spots.to, std::memory_order_relaxed);
        band.designedFrequency.store (bell.frequency, std::memory_order_relaxed);
        band.designedGain.store (bell.gain, std::memory_order_relaxed);
        band.designedQ.store (bell.q, std::memory_order_relaxed);
    }

    // The seven bells run in series sample by sample, so the dry sample is at
    // hand for Wet Only without a copy of the block.
    const bool wetOnly = brimvale::plugins::readFinite (wetOnlyRaw, 0.0f) > 0.5f;
    // Two at most, because each band keeps filter state for two channels.
    const int filtered = std::min ({ getTotalNumInputChannels(), buffer.getNumChannels(), 2 });
    for (int ch = 0; ch < filtered; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
        {
            const float dry = data[i];
            float y = dry;
            for (auto& band : bands)
                y = band.state[ch].process (band.coefficients, y);
            // A sample that is not a number would stay in the bells for good:
            // the channel starts again from silence.
            if (! std::isfinite (y))
            {
                // The bad value may have entered the memory of several bells, so this channel is
                // cleared in all of them. The other channel keeps its state.
                for (auto& band : bands)
                    band.state[ch] = {};
                data[i] = 0.0f;
                continue;
            }
            if (wetOnly)
                y -= dry;
            data[i] = juce::jlimit (-1.0f, 1.0f, y);
        }
    }
    // Channels beyond the filtered ones bypass the bells but keep the same output rule: finite and
    // within -1 to 1.
    for (int ch = filtered; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            data[i] = std::isfinite (data[i]) ? juce::jlimit (-1.0f, 1.0f, data[i]) : 0.0f;
    }
}

double ShiftwellEQAudioProcessor::getBandPhase (int band) const noexcept
{
    // Out-of-range bands are clamped, here and in the other getters: band 9 reads the last one,
    // band 6.
    return bands[(size_t) juce::jlimit (0, numBands - 1, band)].publishedPhase.load (std::memory_order_relaxed);
}

RandomSpots ShiftwellEQAudioProcessor::getBandSpots (int band) const noexcept
{
    const auto& b = bands[(size_t) juce::jlimit (0, numBands - 1, band)];
    RandomSpots spots;
    spots.from = b.publishedFrom.load (std::memory_order_relaxed);
    spots.to = b.publishedTo.load (std::memory_order_relaxed);
    // The published phase stands in for lastPhase, which the audio side does not publish
    // separately.
    spots.lastPhase = b.publishedPhase.load (std::memory_order_relaxed);
    return spots;
}

BellSetting ShiftwellEQAudioProcessor::getDesignedBell (int band) const noexcept
{
    const auto& b = bands[(size_t) juce::jlimit (0, numBands - 1, band)];
    return { b.designedFrequency.load (std::memory_order_relaxed), b.designedGain.load (std::memory_order_relaxed),
             b.designedQ.load (std::memory_order_relaxed) };
}

void ShiftwellEQAudioProcessor::randomizeParameters()
{
    juce::Random random;
    // Takes a value in the parameter's own units and converts it to the 0 to 1 the host expects;
    // an unknown id is skipped.
    const auto setPlain = [this] (const juce::String& id, float value) {
        if (auto* p = apvts.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    for (int b = 0; b < numBands; ++b)
    {
        // Start and end frequencies come from separate ranges, 20 to 400 Hz and 1000 to 4000 Hz,
        // so a band sweeps upwards from start to end. A draw of 0.5 gives 210 Hz and 2500 Hz.
        setPlain (bandParamId ("start_freq", b), 20.0f + 380.0f * random.nextFloat());
        setPlain (bandParamId ("end_freq", b), 1000.0f + 3000.0f * random.nextFloat());
        setPlain (bandParamId ("start_vol", b), 0.1f + 2.9f * random.nextFloat());
        setPlain (bandParamId ("end_vol", b), 0.1f + 2.9f * random.nextFloat());
        setPlain (bandParamId ("q", b), 0.5f + 19.5f * random.nextFloat());
        // At least 0.1 s, well above the manual limit, so every band moves after a randomise and
        // the Position drawn next takes effect only once Speed is turned down.
        setPlain (bandParamId ("speed", b), 0.1f + 4.9f * random.nextFloat());
        setPlain (bandParamId ("pos", b), 100.0f * random.nextFloat());
        // nextInt (6) yields 0 to 5, which stops short of randomShape at 6.
        setPlain (bandParamId ("waveform", b), (float) random.nextInt (6));
    }
}
} // namespace brvl_shiftwelleq
