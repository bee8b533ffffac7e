/*
 * Holds the plugin's parameter table, the signal maths shared with the patch modules, and the
 * processor that renders hum, hiss and tape effect into the buffer. The table's order is the
 * backbone: the constructor fetches one raw value pointer per entry, and the Index names address
 * those pointers and the per-block copy of their values. prepareToPlay sets the rate, sizes the
 * delay lines and designs the noise bells before processBlock relies on them. processBlock then
 * changes the input in place, sample by sample, with oscillator, filter and delay state carried
 * from block to block.
 */
#include "hosted/humtape/HumtapeProcessor.h"

#include "hosted/humtape/HumtapeEditor.h"
#include "hosting/FiniteParameterValues.h"

#include <cmath>

namespace brvl_humtape
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// These are positions in parameterSpecs(), so both must be edited together. Gaps stand for runs
// addressed by offset: h1 + k for the harmonics, eqFreq1 + 3 * b for a band, randFirst + 2 * k for
// a harmonic's random amount with its speed right after.
enum Index
{
    mix, freqMode, humVol, humPan, humStereo, humDrift, humDriftRate, humDriftDepth, saturation,
    h1, noiseVol = h1 + 6, noisePan, noiseStereo, inputVol, inputDrift, inputDriftRate, inputDriftDepth,
    inputWobble, inputWobbleRate, inputWobbleDepth, inputDelayBase, inputDelayMod, eqFreq1, eqGain1, eqQ1,
    // Three bands of three values fill the 9 places and six amount and speed pairs the 12, which
    // puts randFirst at 36 and count at 48.
    randFirst = eqFreq1 + 9, count = randFirst + 12
};

// Brings a phase into one turn, also from below zero, where fmod alone would return a negative
// remainder.
double wrapPhase (double phase) noexcept
{
    phase = std::fmod (phase, twoPi);
    return phase < 0.0 ? phase + twoPi : phase;
}
} // namespace

// The fields of an entry are id, name, minimum, maximum, skew and default. The table is built
// once, on first use, and the returned reference stays valid until the program ends.
const std::vector<ParameterSpec>& parameterSpecs()
{
    static const std::vector<ParameterSpec> specs = [] {
        std::vector<ParameterSpec> s {
            { "mix", "Hum/Noise Mult", 0.0f, 0.5f, 1.0f, 0.033f },
            { "freqMode", "Frequency", 0.0f, 1.0f, 1.0f, 0.0f },
            { "humVol", "Hum Volume", 0.0f, 2.0f, 1.0f, 0.5f },
            { "humPan", "Hum Pan", -1.0f, 1.0f, 1.0f, 0.0f },
            { "humStereo", "Hum Stereo", 0.0f, 1.0f, 1.0f, 0.0f },
            { "humDrift", "Hum Drift", 0.0f, 10.0f, 1.0f, 1.0f },
            { "humDriftRate", "Hum Drift Rate", 0.01f, 2.0f, 0.3f, 0.07f },
            { "humDriftDepth", "Hum Drift Depth", 0.0f, 0.05f, 1.0f, 0.003f },
            { "saturation", "Saturation", 1.0f, 10.0f, 1.0f, 1.0f },
        };
        const float levels[6] = { 0.569f, 0.091f, 0.411f, 0.131f, 0.084f, 0.02f };
        for (int k = 0; k < 6; ++k)
            s.push_back ({ "h" + juce::String (k + 1), juce::String (k + 1) + "x", 0.0f, 1.0f, 0.3f, levels[k] });
        const std::vector<ParameterSpec> rest {
            { "noiseVol", "Noise Volume", 0.0f, 1.0f, 1.0f, 0.08f },
            { "noisePan", "Noise Pan", -1.0f, 1.0f, 1.0f, 0.57f },
            { "noiseStereo", "Noise Stereo", 0.0f, 1.0f, 1.0f, 0.64f },
            { "inputVol", "Input Volume", 0.0f, 2.0f, 1.0f, 1.0f },
            { "inputDrift", "Input Drift", 0.0f, 10.0f, 1.0f, 0.0f },
            { "inputDriftRate", "Drift Rate", 0.01f, 5.0f, 0.3f, 0.1f },
            { "inputDriftDepth", "Drift Depth", 0.0f, 0.2f, 1.0f, 0.02f },
            { "inputWobble", "Wobble", 0.0f, 10.0f, 1.0f, 0.0f },
            { "inputWobbleRate", "Wobble Rate", 0.01f, 10.0f, 0.3f, 0.5f },
            { "inputWobbleDepth", "Wobble Depth", 0.0f, 0.3f, 1.0f, 0.05f },
            { "inputDelayBase", "Delay Base", 1.0f, 50.0f, 1.0f, 10.0f },
            { "inputDelayMod", "Delay Mod", 0.0f, 2000.0f, 1.0f, 1000.0f },
            { "eqFreq1", "EQ1 Freq", 20.0f, 20000.0f, 0.3f, 20.0f },
            { "eqGain1", "EQ1 Gain", -18.0f, 18.0f, 1.0f, 17.4f },
            { "eqQ1", "EQ1 Q", 0.1f, 10.0f, 1.0f, 0.1f },
            { "eqFreq2", "EQ2 Freq", 20.0f, 20000.0f, 0.3f, 6200.0f },
            { "eqGain2", "EQ2 Gain", -18.0f, 18.0f, 1.0f, -4.0f },
            { "eqQ2", "EQ2 Q", 0.1f, 10.0f, 1.0f, 0.3f },
            { "eqFreq3", "EQ3 Freq", 20.0f, 20000.0f, 0.3f, 8000.0f },
            { "eqGain3", "EQ3 Gain", -18.0f, 18.0f, 1.0f, 0.0f },
            { "eqQ3", "EQ3 Q", 0.1f, 10.0f, 1.0f, 1.2f },
        };
        s.insert (s.end(), rest.begin(), rest.end());
        // Amount and speed must alternate here, because processBlock steps through them in pairs.
        for (int n = 1; n <= 6; ++n)
        {
            s.push_back ({ "h" + juce::String (n) + "RandAmt", "H" + juce::String (n) + " Rand Amt", 0.0f, 1.0f, 1.0f,
                           0.0f });
            s.push_back ({ "h" + juce::String (n) + "RandSpd", "H" + juce::String (n) + " Rand Spd", 0.01f, 100.0f,
                           0.3f, 0.5f });
        }
        // Catches in debug builds a table that has drifted from Index in length; a swap of two
        // entries would pass unnoticed.
        jassert ((int) s.size() == count);
        return s;
    }();
    return specs;
}

// A linear search, with -1 for an unknown id; callers have to check before using it as an index.
int parameterIndex (const juce::String& id)
{
    const auto& specs = parameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
        if (specs[i].id == id)
            return (int) i;
    return -1;
}

juce::AudioProcessorValueTreeState::ParameterLayout
createParameterLayout (std::function<float (const juce::String&)> currentValue)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : parameterSpecs())
    {
        if (spec.id == "freqMode")
        {
            layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { spec.id, 0 }, spec.name,
                                                                      juce::StringArray { "50 Hz", "60 Hz" }, 0));
            continue;
        }
        // Typed text reads as JUCE reads it (its leading number, 0 for none);
        // only a text that reads as no finite number ("nan", "inf", "1e999")
        // keeps the value, as it would pass every clamp.
        const juce::String id = spec.id;
        // With no currentValue function the value to keep is taken as 0, not the parameter's
        // default.
        auto attributes = juce::AudioParameterFloatAttributes().withValueFromStringFunction (
            brimvale::plugins::leadingNumberOrCurrent (
                [currentValue, id] { return currentValue != nullptr ? currentValue (id) : 0.0f; }));
        // A skew below 1 gives the low end more of the knob's travel: at 0.3 the middle of 20 to
        // 20000 Hz is about 2002 Hz. Values snap to steps of 0.0001.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { spec.id, 1 }, spec.name,
            juce::NormalisableRange<float> (spec.min, spec.max, 0.0001f, spec.skew), spec.defaultValue, attributes));
    }
    return layout;
}

// Turns decibels into a linear factor, so -4 dB becomes 0.631 and 17.4 dB about 7.41. The
// frequency is held just under half the sample rate, beyond which a digital filter cannot be
// tuned: at 32 kHz a 20 kHz setting becomes 15680 Hz.
brimvale::filtermath::BiquadCoefficients<float> designNoiseBell (double sampleRate, float frequency, float gainDb,
                                                                 float q) noexcept
{
    const double gainFactor = gainDb > -100.0f ? std::pow (10.0, (double) gainDb * 0.05) : 0.0;
    const double f = juce::jlimit (20.0, 0.49 * sampleRate, (double) frequency);
    return brimvale::filtermath::peakCoefficients (sampleRate, f, q, gainFactor);
}

// Reads between two stored samples by linear interpolation. With 8 samples, writePosition 1 and a
// delay of 2.25, p is 2 and f is 0.25; i0 wraps from -1 to 7, i1 is 6, and the result is 0.75 *
// line[7] + 0.25 * line[6].
float readTapeLine (const std::vector<float>& line, int writePosition, double delay) noexcept
{
    const int length = (int) line.size();
    float D = (float) delay;
    // Written as a negated test so that NaN also ends up at 2 instead of reaching the conversion
    // to int. The upper bound of length - 2 leaves room for the older neighbour i1.
    if (! (D >= 2.0f))
        D = 2.0f;
    else
        D = std::min ((float) (length - 2), D);
    const int p = (int) std::floor (D);
    const float f = D - (float) p;
    const int i0 = ((writePosition - p) % length + length) % length;
    const int i1 = (length - 1 + i0) % length;
    return (1.0f - f) * line[(size_t) i0] + f * line[(size_t) i1];
}

// The line holds 50 ms, 2400 samples at 48 kHz. The minimum of 8 keeps the limits in readTapeLine,
// 2 and length - 2, in the right order.
int tapeLineLength (double sampleRate) noexcept { return std::max (8, (int) std::floor (sampleRate * 0.05)); }

juce::Random& threadRandom()
{
    // One generator per thread needs no lock. The reference should not be handed to another
    // thread.
    thread_local juce::Random random;
    return random;
}

//==============================================================================
HumtapeAudioProcessor::HumtapeAudioProcessor()
    : apvts (*this, nullptr, "Parameters", createParameterLayout ([this] (const juce::String& id) {
                 // apvts is still under construction when this lambda is handed over, so it must
                 // not be called until that is done.
                 auto* v = apvts.getRawParameterValue (id);
                 return v != nullptr ? v->load() : 0.0f;
             })),
      // Clock seeds would give two cards made in one millisecond the same hiss.
      noiseRandomLeft (juce::Random::getSystemRandom().nextInt64()),
      noiseRandomRight (juce::Random::getSystemRandom().nextInt64()),
      delayLeft (4800, 0.0f),
      delayRight (4800, 0.0f)
{
    // Same order as the specs, so an Index value picks the right pointer. The values belong to
    // apvts.
    for (const auto& spec : parameterSpecs())
        raw.push_back (apvts.getRawParameterValue (spec.id));
    // NaN equals nothing, itself included, so the first updateNoiseEq designs all three bands.
    designedFrequency.fill (std::numeric_limits<float>::quiet_NaN());
}

HumtapeAudioProcessor::~HumtapeAudioProcessor() = default;

float HumtapeAudioProcessor::value (int index) const noexcept
{
    // There is no bounds check: index must be below count. The table's default goes along as the
    // value to fall back on.
    return brimvale::plugins::readFinite (raw[(size_t) index], parameterSpecs()[(size_t) index].defaultValue);
}

void HumtapeAudioProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
    for (auto& p : harmonicPhases)
        p = 0.0;
    humDriftPhase = tapeDriftPhase = wobblePhase = 0.0;
    // The lines get their length here, outside the block callback, because it depends on the
    // sample rate.
    const auto length = (size_t) tapeLineLength (sampleRate);
    delayLeft.resize (length, 0.0f);
    delayRight.resize (length, 0.0f);
    writePosition = 0;
    for (auto& s : noiseLeft)
        s = {};
    for (auto& s : noiseRight)
        s = {};
    // Forces a fresh design, and the call below makes the bells ready before the first block.
    designedFrequency.fill (std::numeric_limits<float>::quiet_NaN());
    updateNoiseEq();
}

void HumtapeAudioProcessor::updateNoiseEq() noexcept
{
    // Designed only when a band's settings or the rate changed: a card runs
    // this every 32 samples.
    const bool rateChanged = designedRate != currentSampleRate;
    designedRate = currentSampleRate;
    for (int b = 0; b < 3; ++b)
    {
        // Steps of three follow the table: for b = 2, eqFreq1 + 6 is eqFreq3.
        const float f = value (eqFreq1 + 3 * b), g = value (eqGain1 + 3 * b), q = value (eqQ1 + 3 * b);
        if (! rateChanged && f == designedFrequency[(size_t) b] && g == designedGain[(size_t) b]
            && q == designedQ[(size_t) b])
            continue;
        designedFrequency[(size_t) b] = f;
        designedGain[(size_t) b] = g;
        designedQ[(size_t) b] = q;
        bands[(size_t) b] = designNoiseBell (currentSampleRate, f, g, q);
    }
}

void HumtapeAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numIn = getTotalNumInputChannels();
    clearUnusedOutputs (buffer);
    const int N = buffer.getNumSamples();
    updateNoiseEq();
    if (N <= 0)
        return;

    // Each parameter is read once per block, so the loop below works on one consistent set even if
    // the host or editor moves a control meanwhile.
    float v[count];
    for (int i = 0; i < count; ++i)
        v[i] = value (i);
    const double sr = currentSampleRate;
    const double F0 = v[freqMode] < 0.5f ? 50.0 : 60.0;
    const float G = v[humVol] * 0.4f;

    double L[6];
    for (int k = 0; k < 6; ++k)
    {
        L[k] = v[h1 + k];
        const float A = v[randFirst + 2 * k], S = v[randFirst + 2 * k + 1];
        if (A > 0.001f)
        {
            // This LFO moves once per block, by the N samples the block covers, so its speed does
            // not depend on the block size. The level it gives holds for the whole block, swinging
            // up to 6 dB either way at full amount.
            levelLfoPhases[k] = wrapPhase (levelLfoPhases[k] + N * twoPi * 0.1 * S * levelLfoRates[k] / sr);
            L[k] *= std::pow (10.0, A * std::sin (levelLfoPhases[k]) * 6.0 / 20.0);
        }
    }
    const float pL = std::sqrt ((1.0f - v[humPan]) / 2.0f), pR = std::sqrt ((1.0f + v[humPan]) / 2.0f);
    const float qL = std::sqrt ((1.0f - v[noisePan]) / 2.0f), qR = std::sqrt ((1.0f + v[noisePan]) / 2.0f);
    const bool tapeOn = v[inputDrift] > 0.001f || v[inputWobble] > 0.001f;
    const float sat = v[saturation];
    const float invSqrtSat = 1.0f / std::sqrt (sat);
    // The smallest of the three limits guards the buffer access and the two delay lines. With no
    // input channel nothing is mixed in, though the oscillators and noise still advance.
    const int channels = std::min ({ numIn, 2, buffer.getNumChannels() });
    const int length = (int) delayLeft.size();

    for (int i = 0; i < N; ++i)
    {
        const double d = std::sin (humDriftPhase) * v[humDrift] * v[humDriftDepth];
        humDriftPhase = wrapPhase (humDriftPhase + twoPi * v[humDriftRate] / sr);
        float s = 0.0f;
        for (int k = 0; k < 6; ++k)
        {
            // All harmonics share the drift factor 1 + d, which keeps them at whole multiples of
            // the base while the pitch moves.
            harmonicPhases[k] = wrapPhase (harmonicPhases[k] + ((k + 1) * F0) * (1.0 + d) * twoPi / sr);
            s += (float) (std::sin (harmonicPhases[k]) * L[k]);
        }
        const float hum = s * G;
        // Hum is one signal on both sides; the stereo control just tilts its level, at 1 to 1.5 on
        // the left and 0.5 on the right.
        const float humL = pL * hum * (1.0f + v[humStereo] / 2.0f);
        const float humR = pR * hum * (1.0f - v[humStereo] / 2.0f);

        float nl = 2.0f * noiseRandomLeft.nextFloat() - 1.0f;
        float nr = 2.0f * noiseRandomRight.nextFloat() - 1.0f;
        for (int b = 0; b < 3; ++b)
        {
            // Three bells in series, with common coefficients and a separate state for each side.
            nl = noiseLeft[(size_t) b].process (bands[(size_t) b], nl);
            nr = noiseRight[(size_t) b].process (bands[(size_t) b], nr);
        }
        const float noiseL = nl * qL * v[noiseVol] * (1.0f + v[noiseStereo] / 2.0f);
        const float noiseR = nr * qR * v[noiseVol] * (1.0f - v[noiseStereo] / 2.0f);

        const double drift = std::sin (tapeDriftPhase) * v[inputDrift] * v[inputDriftDepth];
        tapeDriftPhase = wrapPhase (tapeDriftPhase + twoPi * v[inputDriftRate] / sr);
        const double wobble = std::sin (wobblePhase) * v[inputWobble] * v[inputWobbleDepth];
        wobblePhase = wrapPhase (wobblePhase + twoPi * v[inputWobbleRate] / sr);
        const double m = wobble + drift;

        for (int c = 0; c < channels; ++c)
        {
            float* data = buffer.getWritePointer (c);
            const float x = data[i];
            float y = x;
            if (tapeOn)
            {
                auto& line = c == 0 ? delayLeft : delayRight;
                line[(size_t) writePosition] = x;
                // The delay is in samples and can ask for more than the line holds: drift 10,
                // depth 0.2 and Delay Mod 2000 swing it by 4000, which readTapeLine limits to
                // between 2 and 2398 at 48 kHz.
                y = readTapeLine (line, writePosition, (double) v[inputDelayMod] * m + v[inputDelayBase]);
            }
            if (sat > 1.001f)
                y = std::tanh (y * sat) * invSqrtSat;
            const float t = (1.0f - v[inputVol]) * x + v[inputVol] * y;
            // Overwrites the input sample, which is why x was read first. At a mix of 0.5 the tape
            // path and the hum and noise sum weigh the same.
            data[i] = (1.0f - v[mix]) * t + v[mix] * (c == 0 ? humL + noiseL : humR + noiseR);
        }
        // Moves once per sample frame, after both channels have used the position.
        writePosition = (writePosition + 1) % length;
    }
    // A non-finite noise state (it cannot arise from finite settings) would
    // stay for good.
    for (int b = 0; b < 3; ++b)
    {
        if (! std::isfinite (noiseLeft[(size_t) b].z1 + noiseLeft[(size_t) b].z2))
            noiseLeft[(size_t) b] = {};
        if (! std::isfinite (noiseRight[(size_t) b].z1 + noiseRight[(size_t) b].z2))
            noiseRight[(size_t) b] = {};
    }
}

// Returns true after rolling new values, false after restoring the defaults or when h1 is missing.
// h1 alone tells which way to go, so a hand-turned h1 also makes the next press restore. Hum
// levels, band frequencies and band gains change together; the Q values stay.
bool HumtapeAudioProcessor::toggleRandomTone()
{
    static const char* const ids[] = { "h1", "h2", "h3", "h4", "h5", "h6", "eqFreq1", "eqGain1",
                                       "eqFreq2", "eqGain2", "eqFreq3", "eqGain3" };
    auto* first = apvts.getParameter ("h1");
    if (first == nullptr)
        return false;
    if (std::abs (first->getValue() - first->getDefaultValue()) > 0.001f)
    {
        for (auto* id : ids)
            if (auto* p = apvts.getParameter (id))
                p->setValueNotifyingHost (p->getDefaultValue());
        return false;
    }
    auto& random = threadRandom();
    for (auto* id : ids)
    {
        // The draw is a normalised position that the parameter's range maps, skew included: 0.5
        // means a level near 0.099, a frequency near 2002 Hz or a gain of 0 dB.
        const float u = random.nextFloat();
        if (auto* p = apvts.getParameter (id))
            p->setValueNotifyingHost (u);
    }
    return true;
}

// The caller takes ownership of the returned editor, as JUCE expects.
juce::AudioProcessorEditor* HumtapeAudioProcessor::createEditor() { return new HumtapeAudioProcessorEditor (*this); }
} // namespace brvl_humtape
