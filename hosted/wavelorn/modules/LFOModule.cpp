/*
 * Produces one slow control signal per voice, a value from -1 to 1 written equally to left and
 * right. Each processVoice call moves that voice's phase on by one sample, turns the phase into
 * the chosen shape, then applies level and offset. noteOn zeroes the phase and draws a fresh
 * random value, while resetVoice zeroes both; processVoice carries on from that state.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "util.lfo": a per-voice LFO restarted at each note-on.
class LFOModule : public VoiceStateModule
{
public:
    LFOModule() { random.setSeedRandomly(); }

    int voiceMode() const override { return 1; }
    void resetVoice (int v) override
    {
        phase[v] = 0.0;
        held[v] = 0.0f;
    }
    void noteOn (int v, int, bool) override
    {
        phase[v] = 0.0;
        held[v] = draw();
    }

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        // The indices are looked up on the first processed sample and kept; a negative iRate marks
        // that as still to do.
        if (iRate < 0)
        {
            iRate = getParameterIndex ("rate");
            iWaveform = getParameterIndex ("waveform");
            iOffset = getParameterIndex ("offset");
            iLevel = getParameterIndex ("level");
        }
        phase[v] += getModulated (iRate) / sampleRate;
        // A wrap starts a new cycle and draws the next random value, even while another waveform
        // is selected.
        if (phase[v] >= 1.0)
        {
            phase[v] = frac (phase[v]);
            held[v] = draw();
        }
        const double p = phase[v];
        float shape = 0.0f;
        switch ((int) getModulated (iWaveform))
        {
            case 0: shape = (float) std::sin (2.0 * pi * p); break;
            case 1: shape = (float) (1.0 - 4.0 * std::abs (p - 0.5)); break;
            case 2: shape = (float) (2.0 * p - 1.0); break;
            case 3: shape = (float) (1.0 - 2.0 * p); break;
            case 4: shape = p < 0.5 ? 1.0f : -1.0f; break;
            case 5: shape = held[v]; break;
            default: break;
        }
        // With level 0.5 and offset 0.75, a shape of 1 gives 1.25, which is cut to 1.
        const float y = juce::jlimit (-1.0f, 1.0f, getModulated (iLevel) * shape + getModulated (iOffset));
        out[0] = { y, y };
    }

private:
    // The cap keeps the result just below 1 after the draw is stretched to start at -1.
    float draw() noexcept { return 2.0f * std::min (random.nextFloat(), 0.9999999f) - 1.0f; }

    double phase[moduleVoices] = {};
    float held[moduleVoices] = {};
    juce::Random random;
    int iRate = -1, iWaveform = -1, iOffset = -1, iLevel = -1;
};

namespace
{
ModuleInfo makeLfoInfo()
{
    auto m =
        describe ("util.lfo", "LFO", 4, 0,
                  "A per-voice low-frequency oscillator, phase-retriggered at note-on so every note gets the same "
                  "shape from its start. The patch's default modulation source: drop its Mod Out on any knob to make "
                  "that knob move. For custom shapes use the Draw LFO Module.");
    m.ports = { modOut() };
    // The order of the waveform names must match the case numbers in processVoice.
    m.params = {
        ParamInfo::continuous ("rate", "Rate", 0.1f, 100.0f, 1.0f, 0, "Hz", true),
        ParamInfo::choice ("waveform", "Waveform", { "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "Random S&H" },
                           0, 0),
        ParamInfo::continuous ("offset", "Offset", -1.0f, 1.0f, 0.0f, 0),
        ParamInfo::continuous ("level", "Level", 0.0f, 1.0f, 1.0f, 0),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (lfoRegistered, ::brvl_wavelorn::LFOModule, ::brvl_wavelorn::makeLfoInfo)
