/*
 * Makes a metallic hit from six square waves, averaged, band-passed, high-passed and shaped by one
 * decaying envelope. TriggeredVoiceModule's voiceHead opens each processVoice call and gives the
 * voice's gain; restart raises the envelope and clearVoice returns a voice to rest. Between hits
 * the envelope falls until processVoice writes plain silence.
 */
#include "engine/ModuleRegistry.h"
#include "modules/physical/TriggeredVoices.h"

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
enum HatsParam { pTune, pDecay, pTone, pMetal };

ModuleInfo makeHatsInfo()
{
    ModuleInfo info;
    info.id = "osc.hats";
    info.name = "Hats";
    info.category = soundGeneration;
    info.sortOrder = 7;
    info.description =
        "Classic analog metallic percussion: six detuned squares summed, band-passed and shaped by a snappy decay - "
        "short Decay is a closed hat, long an open one. Trig In takes a Clock, Euclid or Step Seq gate; it also fires "
        "on MIDI note-on. Midi In plays it from notes instead (Keyboard Midi, Piano Roll, Arp...): every note is a hit, "
        "alongside Trig In.";
    info.ports = triggeredPorts ("trigIn", "Trig In");
    auto& p = info.params;
    p.push_back (logParam ("tune", "Tune", 100.0f, 500.0f, 205.0f, 0, "Hz"));
    p.push_back (logParam ("decay", "Decay", 10.0f, 2000.0f, 120.0f, 0, "ms"));
    p.push_back (linParam ("tone", "Tone", 0.0f, 100.0f, 60.0f, 0, "%"));
    p.push_back (linParam ("metal", "Metal", 0.0f, 100.0f, 20.0f, 0, "%"));
    p.push_back (voicesParam (1));
    return info;
}

// Rates at a Tune of 205.3 Hz, the first entry; processVoice scales the whole set by Tune / 205.3.
constexpr double baseHz[6] = { 205.3, 304.4, 369.6, 522.7, 540.0, 800.0 };
} // namespace

class HatsModule : public TriggeredVoiceModule
{
public:
    // Follows the same Decay as the envelope, with 50 ms on top: 120 ms gives about 0.88 s.
    double getReleaseSeconds() const override { return juce::jmax (getParamValue (pDecay), 5.0f) * 0.001 * 6.91 + 0.05; }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        const float gain = voiceHead (v, in, out);
        if (gain < 0.0f)
            return;
        // Below this level the oscillators and filters stand still until restart sets env back to
        // 1.
        if (env[v] < 0.00001f)
            return writeMono (out, 0.0f);

        env[v] *= decayFactor (getParamValue (pDecay), 5.0f, sampleRate);
        // Metal stretches the set step by step, multiplying oscillator k by m to the power k. At
        // 20 % m is 1.1, so the sixth moves from 800 to about 1288 Hz.
        const double m = 1.0 + getParamValue (pMetal) * 0.01 * 0.5;
        const double scale = getParamValue (pTune) / 205.3 / sampleRate;
        double spread = 1.0;
        float sum = 0.0f;
        for (int k = 0; k < 6; ++k)
        {
            phases[v][k] = wrapPhase (phases[v][k] + spread * baseHz[k] * scale);
            sum += phases[v][k] < 0.5 ? 1.0f : -1.0f;
            spread *= m;
        }
        sum *= 0.16666667f;

        // Tone 0 to 100 gives 3 to 12 kHz. The cap at 0.45 of the sample rate keeps the tangent
        // below away from its pole at one half.
        const double fc = juce::jmin (juce::jlimit (1000.0, 12000.0, getParamValue (pTone) * 90.0 + 3000.0), 0.45 * sampleRate);
        const float g = (float) std::tan (juce::MathConstants<double>::pi * fc / sampleRate);
        // A trapezoidal state-variable filter with a damping of 1.2. Both outputs must be computed
        // before s1 and s2 are updated, as each uses the old pair.
        const float a1 = 1.0f / (1.0f + g * (g + 1.2f)), a2 = g * a1, a3 = g * a2;
        const float x = sum - s2[v];
        const float band = a1 * s1[v] + a2 * x;
        const float low = s2[v] + a2 * s1[v] + a3 * x;
        s1[v] = 2.0f * band - s1[v];
        s2[v] = 2.0f * low - s2[v];

        // One-pole high-pass at 5 kHz, since 31415.93 is 2 pi times 5000. It thins out what the
        // band-pass lets through below.
        const float r = (float) std::exp (-31415.926535897932 / sampleRate);
        const float y = r * (band - hpIn[v] + hpOut[v]);
        hpIn[v] = band;
        hpOut[v] = y;
        // The envelope sits inside the tanh, so the start of a hit saturates and its tail gets
        // cleaner; gain sits outside and doesn't change the colour.
        writeMono (out, std::tanh (3.0f * y * env[v]) * gain);
    }

protected:
    void restart (int v, int) override { env[v] = 1.0f; }

    void clearVoice (int v) override
    {
        env[v] = s1[v] = s2[v] = hpIn[v] = hpOut[v] = 0.0f;
        // Staggered starts keep the six squares from switching together on a voice's first hit.
        // restart leaves the phases running.
        for (int k = 0; k < 6; ++k)
            phases[v][k] = 0.13 * k;
    }

private:
    float env[maxVoices] = {}, s1[maxVoices] = {}, s2[maxVoices] = {}, hpIn[maxVoices] = {}, hpOut[maxVoices] = {};
    double phases[maxVoices][6] = {};
};

BRIMVALE_REGISTER_MODULE (HatsModule, makeHatsInfo)
