#include "hosted/glint12/Glint12Actions.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "engine/SampleArchive.h"
#include "hosted/glint12/Glint12Processor.h"

namespace brvl_glint12
{
juce::String saveGlint12PresetFile (Glint12SynthAudioProcessor& p, const juce::File& file)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return writeFileBytes (juce::URL (file), state.getData(), state.getSize()).isEmpty() ? juce::String()
                                                                                            : "Failed to save preset file.";
}

juce::String loadGlint12PresetFile (Glint12SynthAudioProcessor& p, const juce::File& file)
{
    const juce::String failed ("Failed to read preset file.");
    if (! isRegularFile (file))
        return failed;
    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (! in.openedOk() || ! readStreamBounded (in, bytes, maxPresetFileBytes))
        return failed;
    if (! p.restoreState (bytes.getData(), bytes.getSize()))
        return failed;
    if (p.getVoiceName().isEmpty())
        p.setVoiceName (file.getFileNameWithoutExtension());
    return {};
}

const char* const singleCycleWaveError = "Could not open the audio file.  Please use a standard WAV, AIFF or FLAC.";

juce::String loadGlint12SingleCycleWave (Glint12SynthAudioProcessor& p, int n, const juce::File& file, int size,
                                         juce::String* note)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    bool cutShort = false;
    if (isRegularFile (file))
        reader = createSoundFileReader (file.createInputStream(), cutShort);
    if (reader == nullptr || size <= 0)
        return singleCycleWaveError;
    juce::AudioBuffer<float> wave (1, size);
    wave.clear();
    reader->read (&wave, 0, (int) juce::jlimit<juce::int64> (0, size, reader->lengthInSamples), 0, true, false);
    auto* x = wave.getWritePointer (0);
    float peak = 0.0f;
    for (int i = 0; i < size; ++i)
    {
        // A sample that is no number would make the whole table one.
        x[i] = std::isfinite (x[i]) ? x[i] : 0.0f;
        peak = juce::jmax (peak, std::abs (x[i]));
    }
    if (peak > 0.0f)
        juce::FloatVectorOperations::multiply (x, 1.0f / peak, size);
    p.setUserWave (n, x, size);
    if (note != nullptr)
        *note = cutShort ? juce::String (waveCutShortMessage) : juce::String();
    return {};
}

void setGlint12Parameter (Glint12SynthAudioProcessor& p, const juce::String& id, float plain)
{
    if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.getParameterTree().getParameter (id)))
    {
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plain)));
    }
}

void switchRouteAsItsToggle (Glint12SynthAudioProcessor& p, int m, int t, bool on)
{
    auto* parameter = p.getParameterTree().getParameter (makeRouteParamId (m, t));
    if (parameter == nullptr || (parameter->getValue() >= 0.5f) == on)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

namespace
{
float plainOf (Glint12SynthAudioProcessor& p, const juce::String& id)
{
    auto* raw = p.getParameterTree().getRawParameterValue (id);
    return raw != nullptr ? raw->load() : 0.0f;
}

// The given switch, or the one that writes as an attached toggle does.
RouteSwitch routeSwitchFor (Glint12SynthAudioProcessor& p, const RouteSwitch& given)
{
    if (given)
        return given;
    return [&p] (int m, int t, bool on) { switchRouteAsItsToggle (p, m, t, on); };
}

void clearRoutes (const RouteSwitch& routes)
{
    for (int m = 0; m < numOperators; ++m)
        for (int t = 0; t < numOperators; ++t)
            if (m != t)
                routes (m, t, false);
}

constexpr float harmonicRatios[11] = { 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
constexpr float mixedRatios[13] = { 0.5f, 1.0f, 1.41f, 1.5f, 2.0f, 2.76f, 3.0f, 3.5f, 5.0f, 7.0f, 9.0f, 11.0f, 14.0f };

struct Stabber
{
    Glint12SynthAudioProcessor& p;
    brimvale::Lcg48& random;
    const RouteSwitch& routes;

    void setRoute (int m, int t) { routes (m, t, true); }
    float r() { return random.nextFloat(); }
    void set (int n, const char* name, float v) { setGlint12Parameter (p, makeOperatorParamId (n, name), v); }

    void randomEnvelope (int n, bool longDecay)
    {
        set (n, "attack", 0.02f * r());
        set (n, "decay", longDecay ? 0.12f + 0.55f * r() : 0.05f + 0.35f * r());
        set (n, "sustain", 0.25f * r());
        set (n, "release", 0.02f + 0.15f * r());
    }

    int buildStackA()
    {
        const int nA = random.nextInt (4) + 2;
        for (int n = 0; n < 5; ++n)
        {
            randomEnvelope (n, false);
            set (n, "level", n == 0 ? 0.7f : (n < nA ? 0.2f + 0.5f * r() : 0.0f));
            set (n, "ratio", harmonicRatios[random.nextInt (11)]);
        }
        return nA;
    }

    int buildStackB (bool mixed)
    {
        const int nB = random.nextInt (5) + 2;
        randomEnvelope (5, false);
        set (5, "level", 0.7f);
        set (5, "ratio", harmonicRatios[random.nextInt (11)]);
        for (int i = 0; i < 6; ++i)
        {
            const int n = 6 + i;
            randomEnvelope (n, i < nB);
            set (n, "level", i < nB ? 0.3f + 0.4f * r() : 0.0f);
            set (n, "ratio", mixed ? mixedRatios[random.nextInt (13)] : harmonicRatios[random.nextInt (11)]);
        }
        return nB;
    }

    void wireStackA (int nA)
    {
        for (int m = 1; m < nA; ++m)
            for (int t = 0; t < m; ++t)
                if (r() < 0.6f)
                    setRoute (m, t);
    }

    void wireStackB (int nB)
    {
        const int style = random.nextInt (3);
        if (style == 0)
            for (int k = nB - 1; k >= 0; --k)
                setRoute (6 + k, 5 + k);
        else if (style == 1)
            for (int k = 0; k < nB; ++k)
                setRoute (6 + k, 5);
        else
        {
            for (int k = 0; k < nB; ++k)
            {
                if (r() < 0.7f)
                    setRoute (6 + k, 5);
                if (k > 0 && r() < 0.4f)
                    setRoute (6 + k, 6 + random.nextInt (k));
            }
            setRoute (6, 5);
        }
    }

    void silence (int n)
    {
        randomEnvelope (n, false);
        set (n, "level", 0.0f);
        set (n, "ratio", 1.0f);
        setGlint12Parameter (p, makeFeedbackParamId (n), 0.0f);
    }

    void clearFeedback (int from, int to)
    {
        for (int n = from; n <= to; ++n)
            setGlint12Parameter (p, makeFeedbackParamId (n), 0.0f);
    }
};
} // namespace

void halveModulatorLevels (Glint12SynthAudioProcessor& p)
{
    for (int m = 0; m < numOperators; ++m)
    {
        bool modulates = false;
        for (int t = 0; t < numOperators && ! modulates; ++t)
            modulates = t != m && plainOf (p, makeRouteParamId (m, t)) > 0.5f;
        if (! modulates)
            continue;
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.getParameterTree().getParameter (makeOperatorParamId (m, "level")));
        if (parameter == nullptr)
            continue;
        const float half = 0.5f * parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));
        if (half >= 0.001f)
            setGlint12Parameter (p, makeOperatorParamId (m, "level"), half);
    }
}

void randomizeRoutesAndLevels (Glint12SynthAudioProcessor& p, brimvale::Lcg48& random, const RouteSwitch& given)
{
    const auto routes = routeSwitchFor (p, given);
    for (int m = 1; m < numOperators; ++m)
        for (int t = 0; t < numOperators; ++t)
            if (t != m)
                routes (m, t, random.nextFloat() < 0.3f);
    for (int n = 0; n < numOperators; ++n)
        setGlint12Parameter (p, makeOperatorParamId (n, "level"), n == 0 ? 1.0f : random.nextFloat());
    p.setVoiceName ({});
}

void stab (Glint12SynthAudioProcessor& p, brimvale::Lcg48& random, const RouteSwitch& given)
{
    const auto routes = routeSwitchFor (p, given);
    Stabber s { p, random, routes };
    clearRoutes (routes);
    const int layout = random.nextInt (3);
    if (layout == 0)
    {
        const int nA = s.buildStackA();
        for (int n = 5; n < 12; ++n)
            s.silence (n);
        s.wireStackA (nA);
        s.clearFeedback (0, 4);
    }
    else if (layout == 1)
    {
        for (int n = 0; n < 5; ++n)
            s.silence (n);
        const int nB = s.buildStackB (true);
        s.wireStackB (nB);
        s.clearFeedback (5, 11);
    }
    else
    {
        const int nA = s.buildStackA();
        const bool mixed = s.r() >= 0.5f;
        const int nB = s.buildStackB (mixed);
        s.wireStackA (nA);
        s.wireStackB (nB);
        s.clearFeedback (0, 4);
        s.clearFeedback (5, 11);
    }
    p.setVoiceName ({});
}
} // namespace brvl_glint12
