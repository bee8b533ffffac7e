/*
 * Synthesises a snare hit from two decaying sines and a decaying burst of filtered noise. The base
 * class decides when a voice is hit and calls restart, which sets both envelopes to 1;
 * processVoice then lets them fall sample by sample, mixes the two parts and saturates the sum.
 */
#include "engine/ModuleRegistry.h"
#include "modules/physical/TriggeredVoices.h"

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
enum SnareParam { pTune, pShellDecay, pNoiseDecay, pSnap, pTone, pDrive };

ModuleInfo makeSnareInfo()
{
    ModuleInfo info;
    info.id = "osc.snare";
    info.name = "Snare";
    info.category = soundGeneration;
    info.sortOrder = 8;
    info.description =
        "Two detuned sine shells for the drum's pitch plus a band-passed noise burst for the wires, each with its own "
        "decay. Trig In takes a Clock, Euclid or Step Seq gate; it also fires on MIDI note-on. Midi In plays it from "
        "notes instead (Keyboard Midi, Piano Roll, Arp...): every note is a hit, alongside Trig In.";
    info.ports = triggeredPorts ("trigIn", "Trig In");
    auto& p = info.params;
    p.push_back (logParam ("tune", "Tune", 80.0f, 400.0f, 180.0f, 0, "Hz"));
    p.push_back (logParam ("shellDecay", "Shell Dec", 10.0f, 800.0f, 120.0f, 0, "ms"));
    p.push_back (logParam ("noiseDecay", "Wire Dec", 10.0f, 1500.0f, 200.0f, 0, "ms"));
    p.push_back (linParam ("snap", "Snap", 0.0f, 100.0f, 60.0f, 1, "%"));
    p.push_back (linParam ("tone", "Tone", 0.0f, 100.0f, 45.0f, 1, "%"));
    p.push_back (linParam ("drive", "Drive", 0.0f, 100.0f, 15.0f, 1, "%"));
    p.push_back (voicesParam (1));
    p.push_back (addOutputTrimParam (-8.0f));
    return info;
}
} // namespace

class SnareModule : public TriggeredVoiceModule
{
public:
    double getReleaseSeconds() const override
    {
        // The decays are time constants, and e^-6.91 is about 0.001, so this lasts until the
        // slower part has dropped 60 dB. With the default 200 ms it gives about 1.43 s.
        return juce::jmax (getParamValue (pShellDecay), getParamValue (pNoiseDecay), 5.0f) * 0.001 * 6.91 + 0.05;
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        const float gain = voiceHead (v, in, out);
        if (gain < 0.0f)
            return;
        // Skips the synthesis once both parts have died away. It has to follow voiceHead, where a
        // trigger edge can restart the voice.
        if (shellEnv[v] < 0.00001f && wireEnv[v] < 0.00001f)
            return writeMono (out, 0.0f);

        shellEnv[v] *= decayFactor (getParamValue (pShellDecay), 5.0f, sampleRate);
        wireEnv[v] *= decayFactor (getParamValue (pNoiseDecay), 5.0f, sampleRate);
        const double tune = getParamValue (pTune);
        phase1[v] = wrapPhase (phase1[v] + tune / sampleRate);
        phase2[v] = wrapPhase (phase2[v] + tune * 1.4983 / sampleRate);
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        const float shell = (float) (std::sin (twoPi * phase1[v]) + std::sin (twoPi * phase2[v])) * 0.5f * shellEnv[v];

        // Tone 45 gives 4400 Hz. The cap at 0.22 of the sample rate holds f to about 1.27; with
        // this damping the filter becomes unstable above roughly 1.42.
        const double fc = juce::jmin (juce::jlimit (300.0, 9000.0, getParamValue (pTone) * 80.0 + 800.0), 0.22 * sampleRate);
        const float f = (float) (2.0 * std::sin (juce::MathConstants<double>::pi * fc / sampleRate));
        // low is updated first and band uses the new value; the stability limit depends on that
        // order.
        low[v] += f * band[v];
        band[v] += f * (noise() - low[v] - 0.7f * band[v]);
        const float wires = band[v] * wireEnv[v];

        const float s = getParamValue (pSnap) * 0.01f;
        const float x = s * wires * 1.6f + (1.0f - s) * shell;
        const float g = 1.0f + getParamValue (pDrive) * 0.05f;
        // Dividing by tanh (g) keeps an input of 1 at 1 for any drive; g is at least 1, so the
        // divisor is not zero.
        writeMono (out, std::tanh (g * x) / std::tanh (g) * gain);
    }

protected:
    void restart (int v, int) override
    {
        // The note number is ignored, so every key sounds the same pitch. The filter state is left
        // running; only clearVoice empties it.
        shellEnv[v] = wireEnv[v] = 1.0f;
        phase1[v] = phase2[v] = 0.0;
    }

    void clearVoice (int v) override
    {
        shellEnv[v] = wireEnv[v] = low[v] = band[v] = 0.0f;
        phase1[v] = phase2[v] = 0.0;
    }

private:
    float shellEnv[maxVoices] = {}, wireEnv[maxVoices] = {}, low[maxVoices] = {}, band[maxVoices] = {};
    double phase1[maxVoices] = {}, phase2[maxVoices] = {};
};

BRIMVALE_REGISTER_MODULE (SnareModule, makeSnareInfo)
