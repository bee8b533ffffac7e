/*
 * Makes a tone by reading cosines and windowed sines through a phase that is bent by the DCW
 * amount. Each sample advances the voice's phase, smooths DCW towards its current value, derives
 * the bend point from it and computes the chosen mode. The result is scaled by volume, the
 * envelope or gate fade, and the limiter gain. Bending changes the shape within a cycle but not
 * its length, so the pitch holds.
 */
#include "engine/ModuleRegistry.h"
#include "modules/osc/OscVoiceHelpers.h"

using namespace brimvale;

namespace
{
// Indexes the parameters in the push_back order of makePhaseDistortInfo; change both together.
enum PdParam { pVolume, pDcw, pMode, pVoices, pGlide };
constexpr int inEnv = 0;

ModuleInfo makePhaseDistortInfo()
{
    ModuleInfo info;
    info.id = "osc.pd";
    info.name = "Phase Distort";
    info.category = soundGeneration;
    info.sortOrder = 10;
    info.description =
        "Phase distortion: a cosine read with a warped phase index. Digitally Controlled Waveforms (DCW) shape it while "
        "the pitch stays put - a filter sweep from a module with no filter. An LFO or ADSR cable onto DCW gives the "
        "classic sweep; Env In wants an ADSR.";
    info.ports = { PortInfo::controlIn ("envIn", "Env In"), PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0));
    p.push_back (ParamInfo ("dcw", "DCW", 0.0f, 100.0f, 50.0f, 0, "%"));
    p.push_back (ParamInfo::makeChoice ("mode", "Mode",
                                        { "Saw", "Square", "Pulse", "Dbl Sine", "Saw Pulse", "Reso 1", "Reso 2", "Reso 3" },
                                        0, 0, 2));
    p.push_back (voicesParam (3));
    p.push_back (glideParam (1000.0f, 3));
    p.push_back (addOutputTrimParam (-9.0f));
    return info;
}
} // namespace

class PhaseDistortModule : public FadedPhaseOscillator
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // One-pole coefficient with a 12 ms time constant: at 48000 Hz it is about 0.0017 per
        // sample. It depends on the rate, so it is worked out again on each prepare.
        smoothing = 1.0f - std::exp ((float) (-1.0 / (newSampleRate * 0.012)));
        reset();
    }

    void resetVoice (int voice) override
    {
        FadedPhaseOscillator::resetVoice (voice);
        // Starts the smoother on the knob itself, so a reset voice does not sweep in from an old
        // value. Without knob values yet it starts at 0.
        dcwSmoothed[voice] = knobs.empty() ? 0.0f : knobs[pDcw];
    }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        const float limiterGain = voices.headGain (voice, sampleRate);
        if (limiterGain < 0.0f)
        {
            out[0] = {};
            return;
        }

        const double freq = frequencies.get (voice, voices.nextPitch (*this, voice));
        // No cap on the step is needed, as wrapPhase removes any number of whole cycles and turns
        // a non-finite phase into 0.
        const double v = wrapPhase (phase[voice] + freq / sampleRate);
        phase[voice] = v;

        dcwSmoothed[voice] += (getParamValue (pDcw) - dcwSmoothed[voice]) * smoothing;
        const double b = juce::jlimit (0.0, 0.999, (double) dcwSmoothed[voice] * 0.01);
        // The bend point, where half of the cosine has been read. DCW 0 gives 0.5, an unbent
        // cosine; DCW 50 gives 0.25. The floor of 0.001 keeps the divisions by d finite.
        const double d = juce::jmax ((1.0 - b) * 0.5, 0.001);

        constexpr double tau = juce::MathConstants<double>::twoPi;
        constexpr double pi = juce::MathConstants<double>::pi;
        // Two straight lines meeting at (d, 0.5). With d = 0.25, phase 0.125 reads at 0.25 and
        // phase 0.625 at 0.75.
        auto warped = [d] (double x) { return x < d ? x * 0.5 / d : (x - d) * 0.5 / (1.0 - d) + 0.5; };

        const int mode = juce::jlimit (0, 7, (int) getParamValue (pMode));
        double s;
        switch (mode)
        {
            case 0: s = -std::cos (tau * warped (v)); break;
            // Rises over d, holds at the top until 0.5, falls over d, then holds at the bottom.
            // The pieces meet at pi and tau, so a smaller d only steepens the edges.
            case 1:
            {
                double x;
                if (v < d)
                    x = tau * v * 0.5 / d;
                else if (v < 0.5)
                    x = pi;
                else if (v < d + 0.5)
                    x = tau * ((v - 0.5) * 0.5 / d + 0.5);
                else
                    x = tau;
                s = -std::cos (x);
                break;
            }
            // Fits one whole cosine cycle into the first d of the phase, then rests at -1.
            case 2: s = -std::cos (v < d ? tau * v / d : tau); break;
            case 3: s = -std::cos (2.0 * tau * warped (v)); break;
            case 4: s = v < 0.5 + b * 0.5 ? -std::cos (tau * warped (v)) : 0.0; break;
            default:
            {
                // Runs at 1 to about 16 times the pitch, 8.5 times at DCW 50. The windows below
                // reach zero at the cycle's end, so a ratio that is not whole makes no jump at the
                // wrap.
                const double r = std::sin ((b * 15.0 + 1.0) * tau * v);
                if (mode == 5)
                    s = (1.0 - v) * r;
                else if (mode == 6)
                    s = (1.0 - std::cos (tau * v)) * 0.5 * r;
                else
                    s = (1.0 - std::abs (2.0 * v - 1.0)) * r;
                break;
            }
        }

        const float amplitude = voices.amplitude (*this, voice, inEnv, in);
        const float value = getParamValue (pVolume) * ((float) s * amplitude) * limiterGain;
        out[0].left = out[0].right = value;
    }

private:
    float dcwSmoothed[maxVoices] = {};
    float smoothing = 0.002f;
};

BRIMVALE_REGISTER_MODULE (PhaseDistortModule, makePhaseDistortInfo)
