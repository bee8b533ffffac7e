/*
 * Sums up to nine detuned, panned copies of a saw or square into each stereo sample of a voice.
 * updateLayout turns the unison knobs into a ratio and two gains per copy, shared by all voices,
 * and must run before the copies are summed. What each voice owns is its row of phases, which
 * restartPhases scatters at random.
 */
#include "engine/ModuleRegistry.h"
#include "modules/osc/OscVoiceHelpers.h"

using namespace brimvale;

namespace
{
// Positions of the parameters as makeUnisonInfo adds them. The output trim comes last and has no
// entry because processVoice does not read it.
enum UnisonParam { pVolume, pUnison, pDetune, pSpread, pBlend, pWaveform, pVoices, pGlide };
enum UnisonInput { inFm, inEnv };

ModuleInfo makeUnisonInfo()
{
    ModuleInfo info;
    info.id = "osc.unison";
    info.name = "Unison";
    info.category = soundGeneration;
    info.sortOrder = 12;
    info.description =
        "The supersaw: up to nine copies of one wave, detuned around the note and panned across the stereo field. Note "
        "this is NOT what Midi Add does - Midi Add plays extra NOTES, this thickens a SINGLE note, so it stays in tune "
        "whatever you play. Env In wants an ADSR.";
    info.ports = { PortInfo::controlIn ("fmIn", "FM In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.7f, 0));
    p.push_back (ParamInfo ("unison", "Unison", 1.0f, 9.0f, 7.0f, 0, {}, false, 1.0f));
    p.push_back (ParamInfo ("detune", "Detune", 0.0f, 50.0f, 18.0f, 0, "ct"));
    p.push_back (ParamInfo ("spread", "Spread", 0.0f, 100.0f, 70.0f, 1, "%"));
    p.push_back (ParamInfo ("blend", "Blend", 0.0f, 100.0f, 75.0f, 1, "%"));
    p.push_back (ParamInfo::makeChoice ("waveform", "Waveform", { "Saw", "Square" }, 0, 1, 2));
    p.push_back (voicesParam (2));
    p.push_back (glideParam (1000.0f, 2));
    p.push_back (addOutputTrimParam (-2.0f));
    return info;
}
} // namespace

class UnisonModule : public FadedVoiceOscillator
{
public:
    static constexpr int maxCopies = 9;

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        const float limiterGain = voices.headGain (voice, sampleRate);
        if (limiterGain < 0.0f)
        {
            out[0] = {};
            return;
        }

        // The cast drops fractions, so 7.9 plays 7 copies, and the limits keep the count inside
        // the fixed arrays.
        const int n = juce::jlimit (1, maxCopies, (int) getParamValue (pUnison));
        const double freq = frequencies.get (voice, voices.nextPitch (*this, voice));
        updateLayout (n, getParamValue (pDetune), getParamValue (pSpread) * 0.01f, getParamValue (pBlend) * 0.01f);

        const bool square = (int) getParamValue (pWaveform) != 0;
        const double fm = (double) finiteOr0 (in[inFm].left);
        const double inc = freq / sampleRate;

        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            double& ph = phase[voice][i];
            // FM shifts only the point that is read, not the stored phase, so the copies return to
            // their own course once the modulation stops.
            ph = wrapPhase (ph + ratio[i] * inc);
            const float p = (float) wrapPhase (ph + fm);
            const float wave = square ? (p < 0.5f ? 1.0f : -1.0f) : 2.0f * p - 1.0f;
            left += gainLeft[i] * wave;
            right += gainRight[i] * wave;
        }

        const float amplitude = voices.amplitude (*this, voice, inEnv, in);
        const float a = amplitude * getParamValue (pVolume) * norm;
        out[0].left = a * left * limiterGain;
        out[0].right = a * right * limiterGain;
    }

private:
    void restartPhases (int voice) override
    {
        // Random starts keep the copies from lining up into one loud peak. All nine are drawn, so
        // raising Unison during a note brings in copies that are already scattered.
        for (auto& p : phase[voice])
            p = random.nextDouble();
    }

    // Detune ratios, pans and the normalisation change only with their knobs.
    void updateLayout (int n, float detune, float spread, float blend)
    {
        // The cached count starts at -1, which no real count equals, so the first call computes
        // the layout.
        if (n == cachedCount && detune == cachedDetune && spread == cachedSpread && blend == cachedBlend)
            return;
        cachedCount = n;
        cachedDetune = detune;
        cachedSpread = spread;
        cachedBlend = blend;

        float gainSum = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            // Spaces the copies evenly from -1 to 1; a single copy sits at 0, which also avoids
            // dividing by n - 1 = 0.
            const float x = n < 2 ? 0.0f : 2.0f * (float) i / (float) (n - 1) - 1.0f;
            // The curve crowds the inner copies towards the note and leaves the outer ones at the
            // full detune. Seven copies at 18 ct lie at 0, 4, 10 and 18 ct to either side.
            const double cents = (double) detune * x * (1.0f + std::abs (x)) / 2.0;
            ratio[i] = std::exp2 (cents / 1200.0);
            // Only an odd count above one has a middle copy. At blend 0.75 it gets 0.625 and the
            // others 0.75; at blend 0 it alone is heard.
            const float gain = (n > 1 && (n % 2) == 1 && i == n / 2) ? 1.0f - blend / 2.0f : blend;
            const float pan = x * 0.5f * spread + 0.5f;
            // The square roots keep left² + right² equal to gain² at every pan. They need pan
            // within 0..1, which holds while spread is at most 1.
            gainLeft[i] = std::sqrt (1.0f - pan) * gain;
            gainRight[i] = std::sqrt (pan) * gain;
            gainSum += gain;
        }
        // Divides by the summed gains so that more copies do not mean more peak level: seven
        // copies at blend 0.75 sum to 5.125, giving about 0.273. A sum near zero gives 0 instead
        // of a huge factor.
        norm = gainSum > 0.0001f ? 1.4f / gainSum : 0.0f;
    }

    double phase[maxVoices][maxCopies] = {};
    juce::Random random;

    int cachedCount = -1;
    float cachedDetune = -1.0f, cachedSpread = -1.0f, cachedBlend = -1.0f;
    double ratio[maxCopies] = {};
    float gainLeft[maxCopies] = {}, gainRight[maxCopies] = {};
    float norm = 0.0f;
};

BRIMVALE_REGISTER_MODULE (UnisonModule, makeUnisonInfo)
