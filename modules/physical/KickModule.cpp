/*
 * Synthesises a kick from one sine whose pitch and level fall on separate envelopes, with a short
 * noise click and tanh drive on top. A hit reaches restart, which sets both envelopes to 1 and
 * arms the click; processVoice then steps them per sample. voiceHead must come first in that call,
 * because its gain decides whether the voice runs at all.
 */
#include "engine/ModuleRegistry.h"
#include "modules/physical/TriggeredVoices.h"

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
enum KickParam { pTune, pDrop, pPitchDecay, pDecay, pClick, pDrive };

ModuleInfo makeKickInfo()
{
    ModuleInfo info;
    info.id = "osc.kick";
    info.name = "Kick";
    info.category = soundGeneration;
    info.sortOrder = 4;
    info.description =
        "Classic analog kick: a sine with an exponential pitch-drop envelope, a click transient and tanh drive. Trig In "
        "takes a Clock, Euclid or Step Seq gate; it also fires on MIDI note-on, so it is polyphonic from the keyboard "
        "and mono from a sequencer. Midi In plays it from notes instead (Keyboard Midi, Piano Roll, Arp...): every note "
        "is a hit, alongside Trig In.";
    info.ports = triggeredPorts ("trigIn", "Trig In");
    auto& p = info.params;
    p.push_back (logParam ("tune", "Tune", 25.0f, 200.0f, 50.0f, 0, "Hz"));
    p.push_back (linParam ("drop", "Drop", 0.0f, 48.0f, 24.0f, 0, "st"));
    p.push_back (logParam ("pitchDecay", "P Decay", 2.0f, 500.0f, 40.0f, 0, "ms"));
    p.push_back (logParam ("decay", "Decay", 20.0f, 2000.0f, 400.0f, 0, "ms"));
    p.push_back (linParam ("click", "Click", 0.0f, 100.0f, 30.0f, 1, "%"));
    p.push_back (linParam ("drive", "Drive", 0.0f, 100.0f, 20.0f, 1, "%"));
    p.push_back (voicesParam (1));
    p.push_back (addOutputTrimParam (-12.0f));
    return info;
}
} // namespace

class KickModule : public TriggeredVoiceModule
{
public:
    double getReleaseSeconds() const override
    {
        // Grows with Decay so that long tails get time to fade: 400 ms gives about 2.81 s.
        return juce::jmax (getParamValue (pDecay), 5.0f) * 0.001 * 6.91 + 0.05;
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        const float gain = voiceHead (v, in, out);
        if (gain < 0.0f)
            return;

        // Both parts must be over, since the click isn't scaled by amp and could otherwise be cut
        // short.
        if (amp[v] < 0.00001f && clickLeft[v] <= 0)
            return writeMono (out, 0.0f);

        amp[v] *= decayFactor (getParamValue (pDecay), 5.0f, sampleRate);
        pitchEnv[v] *= decayFactor (getParamValue (pPitchDecay), 2.0f, sampleRate);
        // The envelope scales the drop in semitones, so the pitch glides evenly to the ear. At 24
        // st and a Tune of 50 Hz it starts near 200 Hz and passes 100 Hz when pitchEnv is at 0.5.
        const double f = getParamValue (pTune) * std::pow (2.0, getParamValue (pDrop) * pitchEnv[v] / 12.0);
        // Adds up the changing frequency as cycles, so the sweep bends the wave without jumps in
        // it.
        phase[v] = wrapPhase (phase[v] + f / sampleRate);
        float y = (float) std::sin (juce::MathConstants<double>::twoPi * phase[v]) * amp[v];
        if (clickLeft[v] > 0)
        {
            --clickLeft[v];
            y += getParamValue (pClick) * 0.01f * 0.8f * noise();
        }
        // Dividing by tanh (g) maps a peak of 1 to 1 at whatever Drive, while quieter parts come
        // up: at 20 % g is 2.2, and 0.5 becomes about 0.82.
        const float g = 1.0f + getParamValue (pDrive) * 0.06f;
        writeMono (out, std::tanh (g * y) / std::tanh (g) * gain);
    }

protected:
    void restart (int v, int) override
    {
        amp[v] = pitchEnv[v] = 1.0f;
        // Starting the sine at zero gives repeated hits the same attack.
        phase[v] = 0.0;
        // The click lasts 1.5 ms, 66 samples at 44.1 kHz.
        clickLeft[v] = (int) (sampleRate * 0.0015);
    }

    void clearVoice (int v) override
    {
        amp[v] = pitchEnv[v] = 0.0f;
        phase[v] = 0.0;
        clickLeft[v] = 0;
    }

private:
    float amp[maxVoices] = {}, pitchEnv[maxVoices] = {};
    double phase[maxVoices] = {};
    int clickLeft[maxVoices] = {};
};

BRIMVALE_REGISTER_MODULE (KickModule, makeKickInfo)
