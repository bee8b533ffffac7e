/*
 * Strikes six tuned resonators with a short burst of noise and sums their ringing. restart stores
 * the note's pitch offset and arms the burst; processVoice feeds it in and works out each
 * resonator's frequency, decay and gain anew per sample, so knobs and Pitch In act on a sound
 * already ringing. The resonators are not cleared by a new hit, which adds to what still sounds;
 * clearVoice does that.
 */
#include "engine/ModuleRegistry.h"
#include "modules/physical/TriggeredVoices.h"

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
enum ModalParam { pTune, pDecay, pInharm, pBright, pHit };
constexpr int numModes = 6;

ModuleInfo makeModalDrumInfo()
{
    ModuleInfo info;
    info.id = "osc.modaldrum";
    info.name = "Modal Drum";
    info.category = soundGeneration;
    info.sortOrder = 5;
    info.description =
        "Physical-modelling percussion: a short exciter feeding six parallel resonators, with Inharm morphing the "
        "partials from harmonic (marimba, tom) to stretched (bells, metal). Trig In takes a Clock, Euclid or Step Seq "
        "gate; Pitch In takes a Step Seq's Pitch Out or KeyTrack (semitones/60) - Step Seq melodies on toms. Midi In "
        "plays it from notes (Keyboard Midi, Piano Roll...): each note strikes it at that pitch, alongside Trig In.";
    info.ports = triggeredPorts ("trigIn", "Trig In", "pitchIn", "Pitch In");
    auto& p = info.params;
    p.push_back (logParam ("tune", "Tune", 30.0f, 1000.0f, 120.0f, 0, "Hz"));
    p.push_back (logParam ("decay", "Decay", 20.0f, 5000.0f, 600.0f, 0, "ms"));
    p.push_back (linParam ("inharm", "Inharm", 0.0f, 100.0f, 20.0f, 0, "%"));
    p.push_back (linParam ("bright", "Bright", 0.0f, 100.0f, 40.0f, 0, "%"));
    p.push_back (linParam ("hit", "Hit", 0.0f, 100.0f, 30.0f, 0, "%"));
    p.push_back (voicesParam (1));
    p.push_back (addOutputTrimParam (-14.0f));
    return info;
}
} // namespace

class ModalDrumModule : public TriggeredVoiceModule
{
public:
    // Decay is the first mode's time constant, and after 6.91 of those it has fallen to about a
    // thousandth. The higher modes die sooner.
    double getReleaseSeconds() const override { return juce::jmax (getParamValue (pDecay), 10.0f) * 0.001 * 6.91 + 0.05; }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        const float gain = voiceHead (v, in, out);
        if (gain < 0.0f)
            return;

        float x = 0.0f;
        if (exciterLeft[v] > 0)
        {
            --exciterLeft[v];
            x = 0.6f * noise();
        }
        // Pitch In carries semitones / 60, so 0.2 is an octave up. It adds to the offset of the
        // played note.
        const double semis = finiteOr0 (in[1].left) * 60.0 + noteOffset[v];
        const double f0 = juce::jlimit (25.0, 4000.0, getParamValue (pTune) * std::pow (2.0, semis / 12.0));
        // The exponent that spreads the modes. At Inharm 0 they sit at 1, 2, 3 and so on times f0;
        // at 20 % the second moves to about 2.17 times, at 100 % to 3.03.
        const double p = 1.0 + 0.6 * getParamValue (pInharm) * 0.01;
        const double t = juce::jmax (getParamValue (pDecay) * 0.001, 0.01);
        const double b = getParamValue (pBright) * 0.01;

        double sum = 0.0;
        for (int i = 0; i < numModes; ++i)
        {
            const double fi = f0 * std::pow ((double) (i + 1), p);
            // Modes near or above half the sample rate would alias, so they stay out of the sum.
            // At 48 kHz, with f0 at 4 kHz and full Inharm, the second mode at 12.1 kHz plays and
            // the third at 23.2 kHz doesn't.
            if (fi >= 0.45 * sampleRate)
                continue;
            // Higher modes fade faster: the sixth has 1 / 4.5 of the first one's time, 133 ms for
            // a Decay of 600.
            const double r = std::exp (-1.0 / (t / (1.0 + 0.7 * i) * sampleRate));
            // Bright tilts the strike. The first mode gets 0.3 at either end, while the sixth goes
            // from 0.05 at 0 % to 1.0 at 100 %.
            const double g = (0.7 * b * i / 5.0 + 0.3) / ((1.0 - b) * i + 1.0);
            const float y = (float) (2.0 * r * std::cos (juce::MathConstants<double>::twoPi * fi / sampleRate) * y1[v][i]
                                     - r * r * y2[v][i] + g * x);
            y2[v][i] = y1[v][i];
            y1[v][i] = y;
            sum += y;
        }
        // Pitch swept at audio rate pumps energy into the direct-form
        // resonators; runaway resonators start again from rest instead of
        // sending infinities on. The voice keeps its note and its strike.
        if (! (std::abs (sum) < 1.0e6))
        {
            // The test is a negated less-than because comparisons with NaN are false; this way a
            // NaN sum lands here too.
            for (int i = 0; i < numModes; ++i)
                y1[v][i] = y2[v][i] = 0.0f;
            sum = 0.0;
        }
        writeMono (out, std::tanh (0.8f * (float) sum) * gain);
    }

protected:
    void restart (int v, int note) override
    {
        // A hit with a negative note carries no pitch, so the voice keeps the offset it had.
        if (note >= 0)
            noteOffset[v] = (float) (note - 60);
        // Hit sets the burst to 0 to 8 ms, with at least 8 samples so that 0 % still sounds. At 30
        // % and 48 kHz it is 115 samples.
        exciterLeft[v] = juce::jmax (8, (int) (getParamValue (pHit) * 0.01 * 0.008 * sampleRate));
    }

    void clearVoice (int v) override
    {
        for (int i = 0; i < numModes; ++i)
            y1[v][i] = y2[v][i] = 0.0f;
        exciterLeft[v] = 0;
        noteOffset[v] = 0.0f;
    }

private:
    float y1[maxVoices][numModes] = {}, y2[maxVoices][numModes] = {};
    int exciterLeft[maxVoices] = {};
    float noteOffset[maxVoices] = {};
};

BRIMVALE_REGISTER_MODULE (ModalDrumModule, makeModalDrumInfo)
