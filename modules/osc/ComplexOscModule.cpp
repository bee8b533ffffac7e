/*
 * Produces a sine whose phase is modulated by a second sine and by the FM input, then drives it
 * into a wavefolder. Each processVoice call makes one sample, advancing both phases from the same
 * gliding frequency before applying the fold, envelope and gains. The two phase arrays are the
 * only state kept here; voice handling comes from the base class.
 */
#include "engine/ModuleRegistry.h"
#include "modules/osc/OscVoiceHelpers.h"

using namespace brimvale;

namespace
{
// Indices into info.params, in push order. The output trim is pushed after these eight, so it does
// not shift them.
enum ComplexParam { pVolume, pTimbre, pSymmetry, pFolds, pModRatio, pModIndex, pVoices, pGlide };
enum ComplexInput { inFm, inEnv };

ModuleInfo makeComplexOscInfo()
{
    ModuleInfo info;
    info.id = "osc.complex";
    info.name = "Wavefold";
    info.category = soundGeneration;
    info.sortOrder = 11;
    info.description =
        "A modulation oscillator FMs the principal oscillator, and the result is pushed through a wavefolder. Where a "
        "filter removes harmonics, folding ADDS them, which is why Timbre sounds nothing like a cutoff sweep. A cable "
        "from an LFO or ADSR onto Timbre sweeps it; Env In wants an ADSR; non-integer Mod Ratios give clangorous bells.";
    info.ports = { PortInfo::controlIn ("fmIn", "FM In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.7f, 0));
    p.push_back (ParamInfo ("timbre", "Timbre", 0.0f, 100.0f, 30.0f, 0, "%"));
    p.push_back (ParamInfo ("symmetry", "Symmetry", -1.0f, 1.0f, 0.0f, 0));
    p.push_back (ParamInfo ("folds", "Folds", 1.0f, 4.0f, 2.0f, 1, {}, false, 1.0f));
    p.push_back (ParamInfo ("modRatio", "Mod Ratio", 0.25f, 8.0f, 1.5f, 1, {}, true));
    p.push_back (ParamInfo ("modIndex", "Mod Index", 0.0f, 4.0f, 0.0f, 1));
    p.push_back (voicesParam (2));
    p.push_back (glideParam (1000.0f, 2));
    p.push_back (addOutputTrimParam (-6.0f));
    return info;
}
} // namespace

class ComplexOscModule : public FadedVoiceOscillator
{
public:
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        const float limiterGain = voices.headGain (voice, sampleRate);
        if (limiterGain < 0.0f)
        {
            out[0] = {};
            return;
        }

        const double f = frequencies.get (voice, voices.nextPitch (*this, voice));
        modulator[voice] = wrapPhase (modulator[voice] + getParamValue (pModRatio) * f / sampleRate);
        carrier[voice] = wrapPhase (carrier[voice] + f / sampleRate);

        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        // Everything here is in cycles, not radians: a Mod Index of 1 swings the carrier by one
        // whole cycle each way, and an FM input of 0.25 moves it a quarter cycle. The sum is
        // wrapped before the sine.
        const double y = getParamValue (pModIndex) * std::sin (twoPi * modulator[voice]) + carrier[voice]
                         + finiteOr0 (in[inFm].left);
        const float s = (float) std::sin (twoPi * wrapPhase (y));
        const float t = juce::jlimit (0.0f, 1.0f, getParamValue (pTimbre) * 0.01f);
        // Timbre sets the drive into the folder from 1 to 7; the default of 30 % gives 2.8.
        // Symmetry is added after the drive, so its shift does not grow with Timbre.
        const float x = (6.0f * t + 1.0f) * s + getParamValue (pSymmetry);
        const float v = wavefold (x, (int) getParamValue (pFolds));

        const float amplitude = voices.amplitude (*this, voice, inEnv, in);
        out[0].left = out[0].right = getParamValue (pVolume) * (v * amplitude) * limiterGain;
    }

private:
    void restartPhases (int voice) override { carrier[voice] = modulator[voice] = 0.0; }

    double carrier[maxVoices] = {}, modulator[maxVoices] = {};
};

BRIMVALE_REGISTER_MODULE (ComplexOscModule, makeComplexOscInfo)
