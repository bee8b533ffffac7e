/*
 * Folds the input into one driven signal, runs it through a ring of coils and adds their sum to
 * the dry signal. The parameter layout, the table of ids and the enum of indices form one scheme:
 * the constructor turns the ids into atomic pointers, and a block reads its settings through them
 * once, before its sample loop. prepareToPlay builds the bank and rolls the first curves, so it
 * has to come before processing; until then the bank is empty and the ring does not run.
 */
#include "hosted/coilhall/CoilhallProcessor.h"

#include "hosted/coilhall/CoilhallEditor.h"
#include "hosting/FiniteParameterValues.h"

#include <cmath>
#include <new>

namespace brvl_coilhall
{
namespace
{
// Places in both `specs` and `raw`. Coil j's scale is read at coilLen1 + j, so the coilLen entries
// must stay together at the end.
enum Index
{
    width, resonance, coupling, damping, spread, chirp, numCoils, lfoRate, lfoDepth, densityA, densityB, wet, muteDry,
    numStages, pitch, coilLen1, count = coilLen1 + maxCoils
};

struct Spec
{
    const char* id;
    float defaultValue;
};
// Rows follow Index one for one: a row moved alone would make value() read another parameter. The
// defaults repeat those in createParameterLayout and serve as fallbacks in value(), so change both
// together.
const Spec specs[count] = { { "width", 500.0f },    { "resonance", 0.65f }, { "coupling", 0.2f },
                            { "damping", 0.4f },    { "spread", 0.2f },     { "chirp", 0.5f },
                            { "numCoils", 2.0f },   { "lfoRate", 0.1f },    { "lfoDepth", 0.2f },
                            { "densityA", 223.0f }, { "densityB", 307.0f }, { "wet", 0.5f },
                            { "muteDry", 0.0f },    { "numStages", 32.0f }, { "pitch", 0.0f },
                            { "coilLen1", 1.0f },   { "coilLen2", 1.0f },   { "coilLen3", 1.0f },
                            { "coilLen4", 1.0f },   { "coilLen5", 1.0f },   { "coilLen6", 1.0f },
                            { "coilLen7", 1.0f } };

// Stands in while there is no rolled set to read, so that processBlock and pendingCurve have a
// curve to use in either case.
const AllpassCurve& flatCurve()
{
    static const AllpassCurve curve = [] {
        AllpassCurve c;
        c.fill (0.7f);
        return c;
    }();
    return curve;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout
createParameterLayout (std::function<float (const juce::String&)> currentValue)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Typed text reads as JUCE reads it (its leading number, 0 for none); one
    // that reads as no finite number keeps the value. The whole numbers keep
    // JUCE's own reading, which never gives one.
    const auto text = [&] (const juce::String& id) {
        // Both captures are copies, as the parameter keeps this function after
        // createParameterLayout has returned.
        return brimvale::plugins::leadingNumberOrCurrent ([currentValue, id] { return currentValue (id); });
    };
    const auto addFloat = [&] (const juce::String& id, const juce::String& name, float lo, float hi, float interval,
                               float skew, float def) {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> (lo, hi, interval, skew), def,
            juce::AudioParameterFloatAttributes().withValueFromStringFunction (text (id))));
    };
    const auto addInt = [&] (const juce::String& id, const juce::String& name, int lo, int hi, int def) {
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 0 }, name, lo, hi, def));
    };
    addFloat ("width", "Size", 0.001f, 50000.0f, 0.0f, 1.0f, 500.0f);
    addFloat ("resonance", "Feedback", 0.0f, 1.2001f, 0.0f, 1.0f, 0.65f);
    addFloat ("coupling", "X-Couple", 0.0f, 3.001f, 0.0f, 1.0f, 0.2f);
    addFloat ("damping", "Damping", 0.0f, 1.0f, 0.0f, 1.0f, 0.4f);
    addFloat ("spread", "Spread", 0.0f, 1.0f, 0.0f, 1.0f, 0.2f);
    addFloat ("chirp", "Chirp", 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    addInt ("numCoils", "Coils", 1, 7, 2);
    addFloat ("lfoRate", "Mod Rate", 0.0f, 100.0f, 0.0f, 1.0f, 0.1f);
    // The skew of 0.3 gives small depths more of the travel: the middle of the slider is 50 *
    // 0.5^(1/0.3), about 4.96.
    addFloat ("lfoDepth", "Mod Depth", 0.0f, 50.0f, 0.01f, 0.3f, 0.2f);
    addFloat ("densityA", "Pre-Diffuse", 50.0f, 1000.0f, 0.0f, 1.0f, 223.0f);
    addFloat ("densityB", "Tank-Diffuse", 50.0f, 1000.0f, 0.0f, 1.0f, 307.0f);
    addFloat ("wet", "Mix", 0.0f, 2.0f, 0.0f, 1.0f, 0.5f);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "muteDry", 0 }, "Wet Only", false));
    addInt ("numStages", "Stages", 1, 256, 32);
    addFloat ("pitch", "Pitch", -32.0f, 32.0f, 0.0f, 1.0f, 0.0f);
    for (int n = 1; n <= maxCoils; ++n)
        addFloat ("coilLen" + juce::String (n), "Coil Scale " + juce::String (n), 0.1f, 4.0f, 0.01f, 1.0f, 1.0f);
    return layout;
}

CoilhallAudioProcessor::CoilhallAudioProcessor()
    : apvts (*this, nullptr, "Parameters", createParameterLayout ([this] (const juce::String& id) {
                 // Looked up at call time, since the tree is still being constructed when this
                 // lambda is handed over. An id without a parameter reads as 0.
                 auto* v = apvts.getRawParameterValue (id);
                 return v != nullptr ? v->load() : 0.0f;
             }))
{
    for (const auto& spec : specs)
        raw.push_back (apvts.getRawParameterValue (spec.id));
    // Room for the full bank, so growing it in prepareToPlay moves no coil.
    coils.reserve (maxCoils);
}

CoilhallAudioProcessor::~CoilhallAudioProcessor() = default;

float CoilhallAudioProcessor::value (int index) const noexcept
{
    return brimvale::plugins::readFinite (raw[(size_t) index], specs[index].defaultValue);
}

void CoilhallAudioProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
    // About 42 MB: when it cannot be had the bank stays empty and the card
    // passes the signal dry.
    try
    {
        // On a repeated call the size stays the same and the existing coils are prepared again at
        // the new rate.
        coils.resize (maxCoils);
        for (auto& coil : coils)
        {
            coil.prepare (sampleRate);
            coil.maxLength = springMaxLength;
        }
    }
    catch (const std::bad_alloc&)
    {
        // A failure at the fourth coil would leave three prepared, so the whole bank goes rather
        // than a part of it. With size 0 the coil count in processBlock comes out as 0 and its
        // ring loop is skipped.
        coils.clear();
        coils.shrink_to_fit();
        coils.reserve (maxCoils);
    }
    randomizeAllpass();
    // Taken over here already, so the first block starts on rolled curves instead of the flat one.
    curves.takeOver();
}

void CoilhallAudioProcessor::randomizeAllpass()
{
    auto set = std::make_shared<CurveSet>();
    for (auto& curve : *set)
        rollAllpassCurve (random, curve);
    // Published only when complete, so the audio thread changes from one whole set to the next and
    // never meets a half-rolled one.
    curves.publish (std::move (set));
}

// Gives a copy, so the result holds whatever is published afterwards. `coil` is not checked and
// must lie from 0 to maxCoils - 1.
CurveSet::value_type CoilhallAudioProcessor::pendingCurve (int coil) const
{
    const auto set = curves.getPending();
    return set != nullptr ? (*set)[(size_t) coil] : flatCurve();
}

void CoilhallAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numIn = getTotalNumInputChannels();
    clearUnusedOutputs (buffer);
    const int n = buffer.getNumSamples();
    const int channels = std::min (numIn, buffer.getNumChannels());
    if (channels < 1 || n <= 0)
        return;

    // One sample that is not a number would ring in every coil for good.
    for (int c = 0; c < channels; ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }

    curves.takeOver();
    const CurveSet* set = curves.getCurrent();

    // The bank size has the last word: five coils asked of an empty bank give 0.
    const int B = std::min ((int) coils.size(), juce::jlimit (1, maxCoils, (int) value (numCoils)));
    const float f = loopGain (value (resonance), value (coupling));
    // Share of the neighbour's output fed into a coil: the default coupling of 0.2 gives 0.03, the
    // top of the range about 0.45.
    const float k = value (coupling) * 0.15f;
    const float rate = value (lfoRate);
    CoilSettings s;
    s.size = value (width);
    s.pitch = value (pitch);
    s.damping = value (damping);
    s.spread = value (spread);
    s.chirp = value (chirp);
    s.modDepth = value (lfoDepth);
    s.diffusionA = value (densityA);
    s.diffusionB = value (densityB);
    s.stages = juce::jlimit (1, maxStages, (int) value (numStages));
    s.coils = B;
    for (int j = 0; j < B; ++j)
    {
        s.position = j;
        s.coilScale = value (coilLen1 + j);
        coils[(size_t) j].applySettings (s, set != nullptr ? (*set)[(size_t) j] : flatCurve());
    }

    const float G = wetGain (B, value (wet));
    const bool wetOnly = value (muteDry) > 0.5f;
    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 && getTotalNumOutputChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < n; ++i)
    {
        // Both inputs are read before anything is written, as the buffer is input and output in
        // one.
        const float L = left[i];
        const float R = channels > 1 ? buffer.getReadPointer (1)[i] : L;
        // Holds the drive into the coils between -1 and 1: 0.5 on both sides gives tanh(0.75),
        // about 0.64.
        const float x = std::tanh ((L + R) * 0.75f);
        float sumL = 0.0f, sumR = 0.0f;
        for (int j = 0; j < B; ++j)
        {
            // Coil 0 closes the ring by reading the last coil, which has not run yet for this
            // sample, so that link is one sample late; the others read a coil that has just run. A
            // lone coil reads itself.
            const float neighbour = coils[(size_t) (j == 0 ? B - 1 : j - 1)].lastOutput;
            const float y = coils[(size_t) j].processSample (x + k * neighbour, f, rate, currentSampleRate);
            ((j % 2) == 0 ? sumL : sumR) += y;
        }
        // A lone coil counts as even and would leave the right side without wet signal.
        if (B == 1)
            sumR = sumL;
        left[i] = sumL * G + (wetOnly ? 0.0f : L);
        if (right != nullptr)
            right[i] = sumR * G + (wetOnly ? 0.0f : R);
    }

    // Coils feed each other, so a value that is not finite can spread round the ring. Each running
    // coil is checked, and only the affected ones are reset.
    for (int j = 0; j < B; ++j)
        if (coils[(size_t) j].hasNonFiniteState())
            coils[(size_t) j].reset();
}

juce::AudioProcessorEditor* CoilhallAudioProcessor::createEditor() { return new CoilhallAudioProcessorEditor (*this); }
} // namespace brvl_coilhall
