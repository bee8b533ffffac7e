/*
 * Provides a two-oscillator sound source in which a DualVcoVoice per voice does the synthesis. For
 * each sample, processVoice takes the voice's limiter gain, then its pitch and the offset from the
 * pitch input, and passes these with the knob values to that voice's render. The mono result goes
 * to both output channels. The base class supplies the shared voice handling, and reseedVoice lets
 * it restart one voice's oscillators from a given seed.
 */
#include "engine/ModuleRegistry.h"
#include "modules/osc/OscVoiceHelpers.h"

using namespace brimvale;

namespace
{
// These are positions in info.params, so their order must match the push_back order in
// makeDualVcoInfo. A parameter inserted in one place only would make the later reads pick up their
// neighbour's value. The output trim comes last and needs no enumerator.
enum DualVcoParam { pWave1, pPw1, pScale1, pWave2, pPitch2, pScale2, pFine, pLevel1, pLevel2, pAnalog, pPitchMod, pVoices, pGlide };
constexpr int inPitch = 0;

ModuleInfo makeDualVcoInfo()
{
    ModuleInfo info;
    info.id = "osc.dualvco";
    info.name = "Dual VCO";
    info.category = soundGeneration;
    info.family = 3;
    info.sortOrder = 40;
    info.listed = false;
    info.description =
        "Two analog-style VCOs and their mixer: VCO 1 Triangle/Saw/Pulse/Noise, VCO 2 Saw/Pulse/Ring Mod with its own "
        "Pitch, in feet (8' plays the key). It never gates - the VCOs run while the voice lives - so put the VCA after "
        "the filter: Volume with an Analog EG in Vol Mod. Pitch In takes an MG or envelope; Pitch Mod sets semitones "
        "per unit.";
    info.ports = { PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo::makeChoice ("wave1", "VCO 1 Wave", { "Triangle", "Saw", "Pulse", "Noise" }, 1, 0, 2));
    p.push_back (ParamInfo ("pw1", "VCO 1 PW", 0.0f, 10.0f, 0.0f, 0).showWhen ("wave1", 2.0f));
    // The two feet lists are offset by one entry: index 1 means 16' here but 8' in scale2, so
    // equal indices are an octave apart.
    p.push_back (ParamInfo::makeStepped ("scale1", "VCO 1 Feet", { "32'", "16'", "8'", "4'" }, 2, 1));
    p.push_back (ParamInfo::makeChoice ("wave2", "VCO 2 Wave", { "Saw", "Pulse 50%", "Pulse 10%", "Ring Mod" }, 0, 2, 2));
    p.push_back (ParamInfo ("pitch2", "VCO 2 Pitch", -12.0f, 12.0f, 0.0f, 2, "st"));
    p.push_back (ParamInfo::makeStepped ("scale2", "VCO 2 Feet", { "16'", "8'", "4'", "2'" }, 1, 2));
    p.push_back (ParamInfo ("fine", "Fine", -50.0f, 50.0f, 0.0f, 1, "ct"));
    p.push_back (ParamInfo ("level1", "VCO 1 Level", 0.0f, 10.0f, 10.0f, 3));
    p.push_back (ParamInfo ("level2", "VCO 2 Level", 0.0f, 10.0f, 0.0f, 3));
    p.push_back (ParamInfo ("analog", "Analog", 0.0f, 100.0f, 30.0f, 3, "%"));
    p.push_back (ParamInfo ("pitchMod", "Pitch Mod", 0.0f, 24.0f, 1.0f, 4, "st"));
    p.push_back (voicesParam (4));
    p.push_back (glideParam (1000.0f, 4));
    p.push_back (addOutputTrimParam (-11.0f));
    return info;
}
} // namespace

class DualVcoModule : public ReseededVoiceOscillator<2654435761u>
{
public:
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        const float limiterGain = voices.headGain (voice, sampleRate);
        // A negative gain marks a voice with nothing to play. Leaving before nextPitch and render
        // keeps its pitch and oscillator state where they were.
        if (limiterGain < 0.0f)
        {
            out[0] = {};
            return;
        }

        const double pitch = voices.nextPitch (*this, voice);
        // The knob scales the input in semitones: Pitch Mod 12 with an input of 0.5 raises the
        // pitch by 6.
        const double pitchMod = inputConnected[inPitch]
                                    ? (double) getParamValue (pPitchMod) * finiteOr0 (in[inPitch].left)
                                    : 0.0;
        // Knob ranges become fractions here: a level of 7.5 is passed as 0.75 and Analog 30 % as
        // 0.3, while Pitch stays in semitones and Fine in cents.
        const float s = vco[voice].render (sampleRate, pitch, pitchMod, (int) getParamValue (pWave1),
                                           getParamValue (pPw1) * 0.1f, (int) getParamValue (pScale1),
                                           (int) getParamValue (pWave2), getParamValue (pPitch2),
                                           (int) getParamValue (pScale2), getParamValue (pFine),
                                           getParamValue (pLevel1) * 0.1f, getParamValue (pLevel2) * 0.1f,
                                           getParamValue (pAnalog) * 0.01f);
        out[0].left = out[0].right = s * limiterGain;
    }

private:
    void reseedVoice (int voice, std::uint32_t seed) override { vco[voice].reset (seed); }

    DualVcoVoice vco[maxVoices];
};

BRIMVALE_REGISTER_MODULE (DualVcoModule, makeDualVcoInfo)
