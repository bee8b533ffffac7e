/*
 * Builds one module card holding two sound engines, and registers it. A table of parameters and a
 * table of presets sit beside a per-voice oscillator class that reads both by index. noteOn sets
 * up a voice's glide, phases and envelopes, processVoice then renders one mono frame per call from
 * that state, and noteOff moves the envelopes to release. The engine parameter picks the path in
 * noteOn and processVoice: Oscillators passes most of the work to DualVcoVoice and has no
 * envelope, while Synth runs its own oscillators, filter and envelopes. The envelope and glide
 * rates are cached per voice and depend on the sample rate, so reset must run after that rate
 * changes.
 */
#include "engine/ModuleRegistry.h"
#include "modules/osc/OscVoiceHelpers.h"

using namespace brimvale;

namespace
{
// Indexes into knobs and getParamValue. The order is that of the push_back calls in
// makeDualVcoAnalogInfo, so a parameter added or moved in one place must be added or moved at the
// same position in the other, or each later name reads its neighbour's value.
enum AnalogParam
{
    pWave1, pWave2, pOscMix, pTune2, pFine2, pOctave, pNoise, pMode, pDrift, pCutoff, pReso, pEnvAmt, pKeyTrack,
    pVelCut, pLfoCut, pFAtt, pFDec, pFSus, pFRel, pAtt, pDec, pSus, pRel, pVelAmp, pLfoRate, pVibrato, pPwm,
    pGlide, pGlideBend, pGlideMode, pVoices, pPrev, pNext, pPreset, pLevel, pOutTrim, pEngine, pOWave1, pOPw1,
    pOScale1, pOWave2, pOPitch2, pOScale2, pOFine, pOLevel1, pOLevel2, pOAnalog, pOPitchMod, pOGlide
};
// Position of Pitch In among the inputs, matching its place as the first entry of info.ports.
constexpr int inPitch = 0;

// Columns: the 29 preset parameters in this order, then the level in dB.
const char* const presetColumns[] = { "wave1", "wave2", "oscMix", "tune2", "fine2", "octave", "noise", "cutoff",
                                      "reso", "envAmt", "keyTrack", "velCut", "lfoCut", "fAtt", "fDec", "fSus",
                                      "fRel", "att", "dec", "sus", "rel", "velAmp", "lfoRate", "vibrato", "pwm",
                                      "glide", "glideBend", "glideMode", "voices" };
constexpr int numPresetColumns = 29;
// Must equal the number of rows below. With too few rows the rest are filled with zeros and a null
// name, which getSubtitle would then read.
constexpr int numPresets = 20;

struct AnalogPreset
{
    const char* name;
    // One slot more than the columns: the last holds the level. A row that is too short still
    // compiles and ends in zeros, so count the values when adding a preset.
    float values[numPresetColumns + 1];
};

// Three columns are not plain knob values and are converted in loadPreset: octave is stored as -2
// to +2, voices as 1 for mono or 0 for poly, and glide may lie below the knob's minimum. The
// preset parameter holds a row's index, so inserting or reordering rows changes which name a
// stored index shows.
const AnalogPreset presets[numPresets] = {
    { "Init", { 0, 0, 0, 0, 0, 0, 0, 9000, 8, 0, 100, 0, 0, 4.1f, 300, 100, 300, 4.1f, 300, 100, 180, 60, 5, 0, 0, 0.5f, 0, 0, 0, -6 } },
    { "7th Lead", { 0, 0, 100, 7, -7.1f, 1, 0, 3368, 63, 4.33f, 100, 0, 0.092f, 4.1f, 38.8f, 0, 26.7f, 14.6f, 174, 100, 5.1f, 100, 5.31f, 0, 0, 26.8f, 12.35f, 2, 0, 0 } },
    { "Fifth Sweep", { 0, 0, 100, -7, -6.3f, 0, 0, 24890, 60, -6.58f, 100, 0, 0, 3490, 3238, 81, 975, 4.1f, 174, 100, 840, 100, 5.31f, 0.078f, 0, 23.3f, 0, 1, 0, 0 } },
    { "Glide Mono", { 0, 0, 0, -12, 0, 0, 0, 1099, 0, 0, 100, 0, 0, 4.1f, 38.8f, 0, 26.7f, 65.6f, 174, 100, 70.7f, 0, 5.31f, 0.05f, 0, 62, 0, 2, 1, -3.9f } },
    { "Detune Lead", { 0, 0, 84, 0, -17.2f, 0, 40, 1397, 1, 1.39f, 100, 1.55f, 0.16f, 4.1f, 8, 100, 26.7f, 18.3f, 2399, 100, 38.8f, 100, 6.11f, 0, 67, 43.7f, -0.15f, 2, 0, -2.2f } },
    { "Hard Lead", { 0, 0, 71, 12, 0, 0, 0, 1640, 52, 3.29f, 100, 1.82f, 0.13f, 7389, 11.7f, 42, 5078, 6.9f, 3762, 100, 12.6f, 100, 6.55f, 0, 11.6f, 13.3f, 36, 1, 0, 0.6f } },
    { "Bubbles", { 0, 0, 0, -12, -0.2f, 1, 0, 117, 77, 5.19f, 100, 1.18f, 0.37f, 82.1f, 15.8f, 43.6f, 11.7f, 4.1f, 70.7f, 65, 13.6f, 100, 0.527f, 0, 0, 357, 0, 0, 0, 1.3f } },
    { "Backing Chords", { 0, 0, 100, -12, -18.7f, 0, 50, 205, 25, 3.46f, 100, 1.18f, 0, 4.1f, 56.4f, 0, 26.7f, 4.1f, 174, 100, 38.8f, 100, 5.31f, 0, 0, 28.7f, 0, 0, 0, 2.4f } },
    { "Acid Saw Bass", { 0, 0, 0, 0, 0, -2, 0, 1514, 75, 3.29f, 100, 0, 0.44f, 4.1f, 273, 0, 273, 4.1f, 1649, 100, 24.7f, 100, 0.113f, 0, 0.04f, 76.5f, 0, 1, 1, 0.2f } },
    { "Acid Square", { 0, 0, 75, 0, 0, -2, 0, 1514, 75, 3.29f, 100, 0, 0.44f, 11.7f, 161, 0, 76.2f, 4.1f, 1649, 100, 24.7f, 100, 0.113f, 0, 0.04f, 76.5f, 0, 1, 1, -0.9f } },
    { "Analog Bass", { 0, 0, 100, -12, -10.9f, -1, 0, 205, 51, 6.06f, 100, 0, 0.029f, 4.1f, 3004, 0, 19.7f, 4.1f, 174, 100, 129, 0, 5.31f, 0, 0, 9.4f, 0, 1, 1, -3.9f } },
    { "Low Pulses", { 0, 0, 97, -12, -3.3f, -2, 0, 11180, 40, 0.35f, 100, 0, 0, 4.1f, 1317, 0, 26.7f, 4.1f, 174, 100, 38.8f, 100, 5.31f, 0, 46, 28.7f, 0, 0, 0, -1.7f } },
    { "Sub Sine", { 1, 1, 0, -12, 0, -2, 0, 260, 76, 0.52f, 100, 0, 0, 4.1f, 38.8f, 0, 26.7f, 4.1f, 253, 25, 38.8f, 100, 5.31f, 0, 0, 28.7f, 0, 0, 1, 5.3f } },
    { "Soft Pad", { 0, 0, 39, 0, -4.9f, 0, 0, 306, 78, 0, 100, 0, 0, 4.1f, 38.8f, 0, 26.7f, 56.4f, 174, 80, 779, 100, 5.31f, 0, 0, 5.7f, 0, 2, 0, 4.3f } },
    { "Strings", { 0, 0, 100, 0, -7.1f, 0, 30, 535, 26, 4.33f, 100, 1.73f, 0.071f, 4.1f, 622, 30, 5900, 1916, 779, 100, 95.4f, 100, 6.55f, 0.1f, 0, 0.5f, -0.97f, 0, 0, 5.6f } },
    { "Brass", { 0, 0, 40, 0, -6.3f, 0, 23, 421, 15, 4.33f, 100, 0, 0, 76.2f, 38.8f, 67, 26.7f, 48.6f, 1051, 76, 88.5f, 100, 5.31f, 0, 0.36f, 20.2f, -3.07f, 0, 0, -1.8f } },
    { "Power PWM", { 0, 0, 100, -12, -8.8f, -1, 0, 13120, 13, 4.33f, 100, 0, 0, 24.7f, 38.8f, 77, 52.3f, 4.1f, 174, 100, 150, 0, 2.64f, 0, 6.8f, 28.7f, 0, 0, 0, -5.1f } },
    { "Soft Keys", { 0, 0, 31, 0, -0.2f, 0, 0, 282, 26, 0.52f, 100, 1.18f, 0, 4.1f, 21.3f, 0, 76.2f, 4.1f, 1649, 0, 111, 100, 5.31f, 0, 0, 28.7f, 0, 0, 0, -0.8f } },
    { "Mono Lead", { 0, 0, 62, -12, 0, -1, 0, 3109, 39, 0.17f, 100, 0, 1.52f, 6.9f, 202, 5.8f, 2226, 10.8f, 38.8f, 76, 19.7f, 0, 1.06f, 0, 16, 28.7f, 0, 1, 1, -2.4f } },
    { "Sine Duo", { 1, 1, 50, 12, 6, 0, 0, 6000, 0, 0, 100, 0, 0, 4.1f, 300, 100, 300, 6, 900, 70, 420, 70, 5, 0.06f, 0, 0.5f, 0, 0, 0, -4 } },
};

// Ties a parameter to the Synth engine, choice 0; e1 does the same for Oscillators, choice 1.
ParamInfo e0 (ParamInfo p) { return p.showWhen ("engine", 0.0f); }
ParamInfo e1 (ParamInfo p) { return p.showWhen ("engine", 1.0f); }

ParamInfo logKnob (const char* id, const char* name, float min, float max, float def, int row, const char* unit)
{
    return ParamInfo (id, name, min, max, def, row, unit, true);
}

ParamInfo steppedKnob (const char* id, const char* name, float min, float max, float def, int row, const char* unit = "")
{
    return ParamInfo (id, name, min, max, def, row, unit, false, 1.0f);
}

// Adds a condition beside the one set by showWhen. Drift, for example, hangs on mode 0 (VCO) and
// also on engine 0 (Synth).
ParamInfo secondCondition (ParamInfo p, const char* id, float value)
{
    p.visibleIfParam2 = id;
    p.visibleIfValue2 = value;
    return p;
}

ModuleInfo makeDualVcoAnalogInfo()
{
    ModuleInfo info;
    info.id = "osc.dualvcoanalog";
    info.name = "Dual VCO";
    info.category = soundGeneration;
    info.sortOrder = 40;
    info.description =
        "Two analog engines in one card. Synth: a whole analog polysynth voice - two oscillators (Saw, Sine, Triangle, "
        "the second subtracted from the first), noise, a singing two-pole low-pass with its envelope, an amp envelope, "
        "an LFO and glide that can swoop every note in from Glide Bend or from the last note played; VCO lets the "
        "oscillators run free and drift, DCO keeps every note in tune. < and > at the top step through its presets, "
        "from Init. Oscillators: the classic Dual VCO - VCO 1 Triangle/Saw/Pulse/Noise, VCO 2 Saw/Pulse/Ring Mod with "
        "its own Pitch, in feet - which never gates, so the VCA goes after the filter (Volume with an Analog EG in Vol "
        "Mod); Pitch In takes an MG or envelope.";
    info.columnTitles = { { 2, "Oscillators" }, { 5, "Filter" }, { 7, "Filter Envelope" }, { 8, "Amp Envelope" },
                          { 9, "LFO" },         { 10, "Glide" }, { 11, "VCO 1" },          { 12, "VCO 2" },
                          { 13, "Mixer" } };
    info.ports = { PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };

    const juce::StringArray synthWaves { "Saw", "Sine", "Triangle" };
    auto& p = info.params;
    // From here on the push order is the AnalogParam order, whatever column each knob is shown in.
    // Velocity, for instance, comes after the amp envelope here but sits in column 6 with the
    // filter amounts.
    p.push_back (e0 (ParamInfo::makeChoice ("wave1", "Osc 1", synthWaves, 0, 2, 2)));
    p.push_back (e0 (ParamInfo::makeChoice ("wave2", "Osc 2", synthWaves, 0, 2, 2)));
    p.push_back (e0 (ParamInfo ("oscMix", "Osc Mix", 0.0f, 100.0f, 0.0f, 2, "%")));
    p.push_back (e0 (steppedKnob ("tune2", "Osc 2 Tune", -24.0f, 24.0f, 0.0f, 3, "st")));
    p.push_back (e0 (ParamInfo ("fine2", "Osc 2 Fine", -50.0f, 50.0f, 0.0f, 3, "ct")));
    // The value is the index of the label, 0 to 4, so "0" is index 2. processVoice subtracts 2 to
    // get octaves.
    p.push_back (e0 (ParamInfo::makeStepped ("octave", "Octave", { "-2", "-1", "0", "+1", "+2" }, 2, 3)));
    p.push_back (e0 (ParamInfo ("noise", "Noise", 0.0f, 100.0f, 0.0f, 3, "%")));
    p.push_back (e0 (ParamInfo::makeChoice ("mode", "Mode", { "VCO", "DCO" }, 0, 4, 2)));
    p.push_back (secondCondition (ParamInfo ("drift", "Drift", 0.0f, 100.0f, 40.0f, 4, "%").showWhen ("mode", 0.0f),
                                  "engine", 0.0f));
    p.push_back (e0 (logKnob ("cutoff", "Cutoff", 20.0f, 25000.0f, 9000.0f, 5, "Hz")));
    p.push_back (e0 (ParamInfo ("reso", "Resonance", 0.0f, 100.0f, 8.0f, 5, "%")));
    p.push_back (e0 (ParamInfo ("envAmt", "Env Amt", -8.0f, 8.0f, 0.0f, 5, "oct")));
    p.push_back (e0 (ParamInfo ("keyTrack", "Key Track", 0.0f, 100.0f, 100.0f, 5, "%")));
    p.push_back (e0 (ParamInfo ("velCut", "Vel > Cut", -4.5f, 4.5f, 0.0f, 6, "oct")));
    p.push_back (e0 (ParamInfo ("lfoCut", "LFO > Cut", 0.0f, 4.0f, 0.0f, 6, "oct")));
    p.push_back (e0 (logKnob ("fAtt", "F Attack", 1.0f, 10000.0f, 4.1f, 7, "ms")));
    p.push_back (e0 (logKnob ("fDec", "F Decay", 1.0f, 10000.0f, 300.0f, 7, "ms")));
    p.push_back (e0 (ParamInfo ("fSus", "F Sustain", 0.0f, 100.0f, 100.0f, 7, "%")));
    p.push_back (e0 (logKnob ("fRel", "F Release", 1.0f, 10000.0f, 300.0f, 7, "ms")));
    p.push_back (e0 (logKnob ("att", "Attack", 1.0f, 10000.0f, 4.1f, 8, "ms")));
    p.push_back (e0 (logKnob ("dec", "Decay", 1.0f, 10000.0f, 300.0f, 8, "ms")));
    p.push_back (e0 (ParamInfo ("sus", "Sustain", 0.0f, 100.0f, 100.0f, 8, "%")));
    p.push_back (e0 (logKnob ("rel", "Release", 1.0f, 10000.0f, 180.0f, 8, "ms")));
    p.push_back (e0 (ParamInfo ("velAmp", "Velocity", 0.0f, 100.0f, 60.0f, 6, "%")));
    p.push_back (e0 (logKnob ("lfoRate", "LFO Rate", 0.02f, 20.0f, 5.0f, 9, "Hz")));
    p.push_back (e0 (ParamInfo ("vibrato", "Vibrato", 0.0f, 2.0f, 0.0f, 9, "st")));
    p.push_back (e0 (ParamInfo ("pwm", "PWM", 0.0f, 100.0f, 0.0f, 9, "%")));
    p.push_back (e0 (logKnob ("glide", "Glide", 0.5f, 3000.0f, 0.5f, 10, "ms")));
    p.push_back (e0 (ParamInfo ("glideBend", "Glide Bend", -36.0f, 36.0f, 0.0f, 10, "st")));
    p.push_back (e0 (ParamInfo::makeChoice ("glideMode", "Glide From", { "Bend Only", "Legato", "Always" }, 0, 10, 2)));
    p.push_back (voicesParam (1));
    p.push_back (e0 (ParamInfo::makeButton ("prev", "<", 0, 1)));
    p.push_back (e0 (ParamInfo::makeButton ("next", "Preset >", 0, 2)));
    // Holds the index of the last loaded preset so that the buttons and the title can find it. The
    // range is wider than the table, so getSubtitle checks the index before using it.
    auto preset = steppedKnob ("preset", "Preset", -1.0f, 64.0f, 0.0f, 0);
    preset.hidden = true;
    preset.modulatable = false;
    p.push_back (preset);
    p.push_back (ParamInfo ("level", "Level", -24.0f, 12.0f, -6.0f, 1, "dB"));
    p.push_back (addOutputTrimParam (-12.0f));
    p.push_back (ParamInfo::makeChoice ("engine", "Engine", { "Synth", "Oscillators" }, 0, 1, 2));
    p.push_back (e1 (ParamInfo::makeChoice ("oWave1", "VCO 1 Wave", { "Triangle", "Saw", "Pulse", "Noise" }, 1, 11, 2)));
    p.push_back (secondCondition (ParamInfo ("oPw1", "VCO 1 PW", 0.0f, 10.0f, 0.0f, 11).showWhen ("oWave1", 2.0f),
                                  "engine", 1.0f));
    p.push_back (e1 (ParamInfo::makeStepped ("oScale1", "VCO 1 Feet", { "32'", "16'", "8'", "4'" }, 2, 11)));
    p.push_back (e1 (ParamInfo::makeChoice ("oWave2", "VCO 2 Wave", { "Saw", "Pulse 50%", "Pulse 10%", "Ring Mod" }, 0, 12, 2)));
    p.push_back (e1 (ParamInfo ("oPitch2", "VCO 2 Pitch", -12.0f, 12.0f, 0.0f, 12, "st")));
    p.push_back (e1 (ParamInfo::makeStepped ("oScale2", "VCO 2 Feet", { "16'", "8'", "4'", "2'" }, 1, 12)));
    p.push_back (e1 (ParamInfo ("oFine", "Fine", -50.0f, 50.0f, 0.0f, 13, "ct")));
    p.push_back (e1 (ParamInfo ("oLevel1", "VCO 1 Level", 0.0f, 10.0f, 10.0f, 13)));
    p.push_back (e1 (ParamInfo ("oLevel2", "VCO 2 Level", 0.0f, 10.0f, 0.0f, 13)));
    p.push_back (e1 (ParamInfo ("oAnalog", "Analog", 0.0f, 100.0f, 30.0f, 14, "%")));
    p.push_back (e1 (ParamInfo ("oPitchMod", "Pitch Mod", 0.0f, 24.0f, 1.0f, 14, "st")));
    // Shown for a single voice, which is also the one case in which processVoice passes this time
    // on; with more voices it passes 0.
    p.push_back (secondCondition (ParamInfo ("oGlide", "Glide", 0.0f, 1000.0f, 0.0f, 14, "ms").showWhen ("voices", 1.0f),
                                  "engine", 1.0f));
    return info;
}

// One-pole envelope stepped once per sample. Stage 0 is idle, 1 attack, 2 decay and sustain, 3
// release. A note start sets the stage but leaves the level, so a voice that still sounds rises
// from where it is instead of jumping to zero.
struct VoiceEnvelope
{
    float level = 0.0f;
    std::int32_t stage = 0;

    float next (float attackRate, float decayRate, float sustain, float releaseRate) noexcept
    {
        switch (stage)
        {
            case 1:
                // Aims at 1.6 and stops at 1, which keeps the curve steep to the end and gives it
                // an end at all. The level gets there after ln(1.6 / 0.6) = 0.98 time constants,
                // so the attack from zero takes about the knob's time.
                level += (1.6f - level) * attackRate;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = 2;
                }
                break;
            // Has no end of its own: the level keeps following the sustain value, also when that
            // knob moves. With sustain at 0 the voice fades but stays in this stage until noteOff.
            case 2: level += (sustain - level) * decayRate; break;
            case 3:
                level -= level * releaseRate;
                // An exponential fall never reaches zero, so it is cut at 0.00001 (-100 dB). Stage
                // 0 is what tells processVoice that the voice has finished.
                if (level < 0.00001f)
                {
                    level = 0.0f;
                    stage = 0;
                }
                break;
            default: break;
        }
        return level;
    }
};
} // namespace

class DualVcoAnalogModule : public PerVoiceOscillator
{
public:

    void reset() override
    {
        PerVoiceOscillator::reset();
        limiter.reset();
        lastNote = -1;
        // The envelope and glide rates were worked out for the rate before.
        for (int v = 0; v < maxVoices; ++v)
        {
            // NaN compares unequal to everything, itself included, so the next comparison must
            // fail and the rates are computed again. No ordinary number could promise that.
            envScaleCache[v] = std::numeric_limits<float>::quiet_NaN();
            glideTimeCache[v] = std::numeric_limits<float>::quiet_NaN();
        }
    }

    double getReleaseSeconds() const override
    {
        if (engineValue() == 1)
            return 0.0;
        // 6.91 time constants bring an exponential release down to about 0.001, or -60 dB. The
        // factor 1.1 covers the random envelope time scale, which reaches up to 1.08. A release of
        // 180 ms gives 0.18 * 1.1 * 6.91 = 1.37 s.
        return juce::jmax (1.0f, knobs[pRel]) * 1.1 * 0.001 * 6.91;
    }

    // The card's title follows the knobs, not their modulation.
    juce::String getSubtitle() const override
    {
        if (std::round (knobs[pEngine]) == 1.0f)
            return " - Oscillators";
        const int n = (int) std::round (knobs[pPreset]);
        return n >= 0 && n < numPresets ? juce::String (" - ") + presets[n].name : juce::String();
    }

    void buttonPressed (const juce::String& id) override
    {
        const int p = (int) std::round (knobs[pPreset]);
        if (id == "next")
            loadPreset (p + 1);
        else if (id == "prev")
            loadPreset (p - 1);
    }

    void loadPreset (int n)
    {
        // Wraps both ways. The remainder of a negative number is negative in C++, hence the added
        // numPresets: -1 becomes 19, and 20 becomes 0.
        n = ((n % numPresets) + numPresets) % numPresets;
        const auto& preset = presets[n];
        // Writes the parameters named in presetColumns, then level and preset. Mode, drift, output
        // trim and engine are not in the table and keep their settings.
        for (int c = 0; c < numPresetColumns; ++c)
        {
            const juce::String id (presetColumns[c]);
            float v = preset.values[c];
            if (id == "octave")
                v += 2.0f;
            else if (id == "voices")
                v = v >= 0.5f ? 1.0f : 24.0f;
            else if (id == "glide")
                v = juce::jmax (v, 0.5f);
            setParameter (id, v);
        }
        setParameter ("level", preset.values[numPresetColumns]);
        setParameter ("preset", (float) n);
    }

    void setVelocity (int voice, float v) override { velocity[voice] = v; }

    void noteOn (int voice, int n, bool retrigger) override
    {
        limiter.setVoiceCount (voicesValue());
        limiter.noteOn (voice);

        if (engineValue() == 1)
        {
            glide.target[voice] = (float) n;
            // Starts from glide.last when there is one voice and glide.dirty is set; otherwise the
            // note begins on its own pitch with nothing to slide.
            glide.current[voice] = (voicesValue() == 1 && glide.dirty) ? glide.last : (float) n;
            // A retriggered voice keeps its oscillators running, so their waveforms do not jump. A
            // new note gets a seed built from the voice and a running count, so that repeated
            // notes on one voice are seeded differently. The multiplication is unsigned, where
            // overflow simply wraps.
            if (! retrigger)
            {
                vco[voice].reset ((std::uint32_t) voice + (std::uint32_t) (vcoSeedCount + 1) * 2654435761u);
                ++vcoSeedCount;
            }
            note[voice] = n;
            synthActive[voice] = true;
            return;
        }

        // A retrigger counts as a continuation only if the voice is still sounding; if its release
        // has run out, it starts afresh.
        const bool fresh = ! retrigger || ! synthActive[voice];
        const int glideMode = (int) std::round (getParamValue (pGlideMode));
        const bool otherKeyHeld = countOtherHeld (voice) > 0;
        // The offset is in semitones relative to the new note and shrinks to 0 in processVoice.
        // From note 60 to 67 it is -7, so the voice starts at 60 and rises. Legato asks for
        // another held key, Always just for an earlier note; lastNote is -1 until there has been
        // one.
        const float from = (lastNote >= 0 && (glideMode == 2 || (glideMode == 1 && otherKeyHeld)))
                               ? (float) (lastNote - n)
                               : 0.0f;
        if (fresh)
            glideOffset[voice] = getParamValue (pGlideBend) + from;
        else
            glideOffset[voice] += (float) (note[voice] - n);
        note[voice] = n;
        lastNote = n;

        if (fresh)
        {
            if ((int) std::round (getParamValue (pMode)) != 0)
            {
                // DCO starts each fresh note in the same state: fixed phases half a cycle apart
                // and no random offsets.
                osc1Phase[voice] = 0.0;
                osc2Phase[voice] = 0.5;
                detune1[voice] = detune2[voice] = 0.0f;
                cutoffOffset[voice] = 0.0f;
                envTimeScale[voice] = 1.0f;
                drift1[voice] = drift2[voice] = 0.0f;
            }
            else
            {
                osc1Phase[voice] = random.nextDouble();
                osc2Phase[voice] = random.nextDouble();
                const float d = getParamValue (pDrift) * 0.01f;
                // Drift scales all the random offsets, drawn once per fresh note. At 100 percent
                // they reach 4 cents of detune, 0.12 octave of cutoff and 8 percent of envelope
                // time; at the default 40 percent the detune reaches 1.6 cents.
                detune1[voice] = randomBipolar() * d * 4.0f;
                detune2[voice] = randomBipolar() * d * 4.0f;
                cutoffOffset[voice] = randomBipolar() * d * 0.12f;
                envTimeScale[voice] = randomBipolar() * d * 0.08f + 1.0f;
            }
            // Subtracting a saw from an equal saw half a cycle away gives a square wave, so this
            // is the centre from which the LFO can sway the pulse width. It has to follow the
            // phase choices above, which it overrides.
            if (getParamValue (pPwm) > 0.0f)
                osc2Phase[voice] = wrapPhase (osc1Phase[voice] + 0.5);
            // Takes over the LFO phase of the first other sounding voice, so that the notes of a
            // chord move together. If none sounds, the voice goes on from the phase it had.
            for (int other = 0; other < maxVoices; ++other)
            {
                if (other != voice && synthActive[other])
                {
                    lfoPhase[voice] = lfoPhase[other];
                    break;
                }
            }
            filterLow[voice] = filterBand[voice] = 0.0f;
        }

        synthActive[voice] = true;
        ampEnv[voice].stage = 1;
        filterEnv[voice].stage = 1;
    }

    void noteOff (int voice) override
    {
        if (limiter.isHeld (voice))
        {
            limiter.noteOff (voice);
            limiter.setVoiceCount (voicesValue());
        }
        // An idle envelope is left idle, so a voice with nothing sounding does not enter release.
        if (ampEnv[voice].stage != 0)
            ampEnv[voice].stage = 3;
        if (filterEnv[voice].stage != 0)
            filterEnv[voice].stage = 3;
    }

    void resetVoice (int voice) override
    {
        limiter.resetVoice (voice);
        limiter.restoreGain (voice);
        glide.current[voice] = glide.target[voice];
        vco[voice].reset ((std::uint32_t) voice + 1u);
        synthActive[voice] = false;
        ampEnv[voice] = {};
        filterEnv[voice] = {};
        filterLow[voice] = filterBand[voice] = 0.0f;
        glideOffset[voice] = 0.0f;
        drift1[voice] = drift2[voice] = driftTarget1[voice] = driftTarget2[voice] = 0.0f;
        driftCountdown[voice] = 0;
        // A xorshift generator seeded with zero stays at zero, hence voice + 1, which also gives
        // the voices different noise.
        noiseState[voice] = (std::uint32_t) (voice + 1) * goldenSeed;
    }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        out[0] = {};
        const float limiterGain = limiter.gain (voice, sampleRate);
        // Both conditions are needed: a muted voice goes on rendering while its gain is still
        // above zero, so it can fade out instead of being cut.
        const bool silentMute = limiter.isMuted (voice) && limiterGain <= 0.0f;

        if (engineValue() == 1)
        {
            if (silentMute)
                return;
            const bool mono = voicesValue() == 1;
            const double pitch = glide.next (voice, mono ? getParamValue (pOGlide) : 0.0f, mono,
                                             ! limiter.isMuted (voice), sampleRate)
                                 + getPitchBendSemitones();
            // Pitch Mod sets how many semitones an input of 1 adds. A value that is not finite
            // counts as 0, so that it cannot get into the oscillator's phase.
            const double pitchMod = inputConnected[inPitch]
                                        ? (double) getParamValue (pOPitchMod) * finiteOr0 (in[inPitch].left)
                                        : 0.0;
            // The 0 to 10 knobs and the percentages are brought to a range of 0 to 1 here. Pitches
            // stay in semitones and Fine in cents.
            const float s = vco[voice].render (sampleRate, pitch, pitchMod, (int) getParamValue (pOWave1),
                                               getParamValue (pOPw1) * 0.1f, (int) getParamValue (pOScale1),
                                               (int) getParamValue (pOWave2), getParamValue (pOPitch2),
                                               (int) getParamValue (pOScale2), getParamValue (pOFine),
                                               getParamValue (pOLevel1) * 0.1f, getParamValue (pOLevel2) * 0.1f,
                                               getParamValue (pOAnalog) * 0.01f);
            const float levelDb = getParamValue (pLevel) + 1.0f;
            const float gain = levelDb <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (levelDb, -1000.0f);
            out[0].left = out[0].right = s * gain * limiterGain;
            return;
        }

        if (! synthActive[voice] || silentMute)
            return;

        const bool vcoMode = (int) std::round (getParamValue (pMode)) == 0;
        const float d = vcoMode ? getParamValue (pDrift) * 0.01f : 0.0f;

        lfoPhase[voice] += getParamValue (pLfoRate) / sampleRate;
        if (lfoPhase[voice] >= 1.0)
            lfoPhase[voice] -= 1.0;
        const float lfo = (float) std::sin (juce::MathConstants<double>::twoPi * lfoPhase[voice]);

        const float glideMs = getParamValue (pGlide);
        float& offset = glideOffset[voice];
        // The knob's bottom end means no glide. Clearing the offset here also drops the Glide Bend
        // and the note difference that noteOn put into it.
        if (glideMs <= 1.0f)
        {
            offset = 0.0f;
        }
        else if (offset != 0.0f)
        {
            // The time is a time constant, not a total. An offset below zero, where the pitch
            // rises to its note, gets half of it. The sign can change in mid-note, so the cached
            // factor is keyed on the halved or full time.
            const float t = glideMs * (offset < 0.0f ? 0.5f : 1.0f);
            if (t != glideTimeCache[voice])
            {
                glideTimeCache[voice] = t;
                glideKCache[voice] = std::exp ((float) (-1.0 / (sampleRate * juce::jmax (t, 0.05f) * 0.001)));
            }
            offset -= (1.0f - glideKCache[voice]) * offset;
            // Ends the exponential tail, after which the branch is skipped until a new offset is
            // set.
            if (std::abs (offset) < 0.0001f)
                offset = 0.0f;
        }

        if (d > 0.0f)
        {
            // Picks a new target every 0.4 to 1.6 seconds and moves towards it with a time
            // constant of 0.7 seconds, so the pitch wanders without steps. Each oscillator has its
            // own target.
            if (--driftCountdown[voice] < 1)
            {
                driftTarget1[voice] = randomBipolar();
                driftTarget2[voice] = randomBipolar();
                driftCountdown[voice] = (std::int32_t) ((random.nextDouble() * 1.2 + 0.4) * sampleRate);
            }
            const float k = (float) (1.0 / (sampleRate * 0.7));
            drift1[voice] += (driftTarget1[voice] - drift1[voice]) * k;
            drift2[voice] += (driftTarget2[voice] - drift2[voice]) * k;
        }

        const double base = getPitchBendSemitones() + offset + (std::round (getParamValue (pOctave)) - 2.0) * 12.0;
        const double p1 = base + getParamValue (pVibrato) * lfo + (6.0 * d * drift1[voice] + detune1[voice]) * 0.01;
        // Osc 2 builds on p1, so it shares bend, glide, octave and vibrato. p1 already contains
        // the detune and drift of osc 1, which are taken off again here, leaving osc 2 with just
        // its own. Fine, detune and drift are in cents, hence the 0.01.
        const double p2 = p1 + getParamValue (pTune2)
                          + (getParamValue (pFine2) + detune2[voice] - detune1[voice]
                             + 6.0 * d * (drift2[voice] - drift1[voice]))
                                * 0.01;

        const double fNote = noteFrequency (voice);
        const double nyquistish = 0.45 * sampleRate;
        const double f1 = juce::jlimit (1.0, nyquistish, fNote * std::exp2 (p1 / 12.0));
        const double f2 = juce::jlimit (1.0, nyquistish,
                                        fNote * std::exp2 (p2 / 12.0) / (1.0 + getParamValue (pPwm) * 0.01 * 0.05 * lfo));
        const double inc1 = f1 / sampleRate, inc2 = f2 / sampleRate;
        // One subtraction is enough to wrap, because the clamp above keeps the step at 0.45 of a
        // cycle or less.
        osc1Phase[voice] += inc1;
        if (osc1Phase[voice] >= 1.0)
            osc1Phase[voice] -= 1.0;
        osc2Phase[voice] += inc2;
        if (osc2Phase[voice] >= 1.0)
            osc2Phase[voice] -= 1.0;

        const float s1 = synthWave ((int) getParamValue (pWave1), osc1Phase[voice], inc1);
        const float s2 = synthWave ((int) getParamValue (pWave2), osc2Phase[voice], inc2);

        std::uint32_t& x = noiseState[voice];
        xorshift32 (x);
        // The low 24 bits divided by 2 to the 23rd give 0 up to just under 2, so the noise runs
        // from -1 to just under 1.
        const float n = (float) (x & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;

        updateEnvelopeRates (voice);
        const auto& rate = envRates[voice];
        // The rate slots follow the ids in updateEnvelopeRates: 0 to 2 are the filter's attack,
        // decay and release, 3 to 5 the amp's. The sustains are levels, not rates, and are passed
        // directly.
        const float fEnv = filterEnv[voice].next (rate[0], rate[1], getParamValue (pFSus) * 0.01f, rate[2]);
        const float aEnv = ampEnv[voice].next (rate[3], rate[4], getParamValue (pSus) * 0.01f, rate[5]);
        // The amp envelope decides when a voice ends. The output was cleared at the top, so this
        // frame is silent, and later calls return early until the next noteOn.
        if (ampEnv[voice].stage == 0)
        {
            synthActive[voice] = false;
            return;
        }

        // Sums the cutoff shifts in octaves. Key tracking is centred on note 60: at 100 percent,
        // note 72 adds 1 and turns 1000 Hz into 2000 Hz. Since it uses p1, the cutoff also follows
        // glide, bend and vibrato. A velocity of 0.5 leaves the cutoff alone, with full shift up
        // or down at 1 and 0.
        const float X = getParamValue (pKeyTrack) * 0.01f * (float) ((note[voice] + p1 - 60.0) / 12.0)
                        + getParamValue (pEnvAmt) * fEnv + getParamValue (pLfoCut) * lfo
                        + getParamValue (pVelCut) * (2.0f * velocity[voice] - 1.0f) + cutoffOffset[voice];
        const float fc = juce::jlimit (15.0f, (float) (0.47 * sampleRate), getParamValue (pCutoff) * std::exp2 (X));
        // The divisor is twice the sample rate because the filter loop below runs two passes per
        // sample.
        const float g = 2.0f * std::sin (juce::MathConstants<float>::pi * fc / (float) (2.0 * sampleRate));
        const float r = getParamValue (pReso) * 0.01f;
        // Damping, so smaller means more resonance: 8 percent gives 0.92 squared, or 0.846. The
        // floor of 0.004 takes over from about 94 percent and keeps some damping at the top of the
        // knob.
        const float q = juce::jmax ((1.0f - r) * (1.0f - r), 0.004f);

        const float noise = getParamValue (pNoise) * 0.01f;
        const float mix = getParamValue (pOscMix) * 0.01f;
        // Noise is squared for finer control at the low end: 50 percent gives 0.25 * 0.9 = 0.225.
        // Osc 2 is subtracted, which the PWM setup in noteOn relies on.
        const float input = n * (noise * noise * 0.9f) + (s1 - s2 * mix);

        float& low = filterLow[voice];
        float& band = filterBand[voice];
        for (int pass = 0; pass < 2; ++pass)
        {
            low += g * band;
            band += g * (input - low - q * band);
            // Beyond +-3 the cubic limit would turn the state over and run
            // away (hot input at a high cutoff): hold it at the edge.
            band = juce::jlimit (-bandLimit, bandLimit, band);
            band -= 0.08f * band * band * band;
        }
        // The filter feeds back on itself, so a single NaN or infinity would stay in its state for
        // the rest of the note. Clearing both states lets the voice recover.
        if (! std::isfinite (low))
            low = band = 0.0f;

        const float v = velocity[voice] * 127.0f + 64.0f;
        // Squared velocity curve, scaled to reach 1 at full velocity: (191 * 191 * 0.004 - 8) /
        // 137.9 = 1.0. Velocity 0.5 gives about 0.41, and 0 still leaves about 0.06.
        const float vc = juce::jmax ((v * v * 0.004f - 8.0f) / 137.9f, 0.0f);
        const float a = getParamValue (pVelAmp) * 0.01f;
        // Blends between a fixed gain of 1 and the curve. With Velocity at 60 percent and a
        // half-velocity note the result is 0.41 * 0.6 + 0.4 = 0.65.
        const float vg = vc * a + (1.0f - a);
        // Turns the voice down as osc 2, noise and resonance add level. With all three at zero it
        // is 3.2 * 1.5 / 2.6 = 1.85; with full mix, no noise and full resonance it is 2.2 / 2.6 =
        // 0.85.
        const float comp = (3.2f - mix - 1.5f * noise * noise) * (1.5f - 0.5f * r) / 2.6f;

        out[0].left = out[0].right = vg * (low * aEnv) * comp * juce::Decibels::decibelsToGain (getParamValue (pLevel), -1000.0f)
                                     * limiterGain;
    }

private:
    // At 3 the cubic term leaves 3 - 0.08 * 27 = 0.84, still on the same side of zero. At 4 it
    // would give 4 - 5.12 = -1.12, a flipped sign, which happens from about 3.54 upwards.
    static constexpr float bandLimit = 3.0f;

    // The size test lets this be called before the knobs exist, in which case the answer is Synth.
    int engineValue() const noexcept { return knobs.size() > (size_t) pEngine && std::round (getParamValue (pEngine)) == 1.0f ? 1 : 0; }
    int voicesValue() const noexcept { return StandardVoices::voicesValue (*this); }

    int countOtherHeld (int voice) const noexcept
    {
        int count = 0;
        for (int v = 0; v < maxVoices; ++v)
            if (v != voice && limiter.isHeld (v))
                ++count;
        return count;
    }

    // The cap keeps the result below 1, so the range is -1 up to just under 1.
    float randomBipolar() { return juce::jmin (random.nextFloat(), 0.9999999f) * 2.0f - 1.0f; }

    static float synthWave (int wave, double phase, double inc) noexcept
    {
        switch (wave)
        {
            case 1: return (float) std::sin (juce::MathConstants<double>::twoPi * phase);
            // Runs from -1 at phase 0 through 0 at a quarter to 1 at the half, then back down. It
            // expects a phase between 0 and 1, which the wrapping in processVoice provides.
            case 2: return (float) (1.0 - 4.0 * std::abs (phase - 0.5));
            default: return polyBlepSaw (phase, inc);
        }
    }

    double noteFrequency (int voice) noexcept
    {
        return frequencies.get (voice, (double) note[voice]);
    }

    // The six envelope rates move only with their knobs and the note's time scale.
    void updateEnvelopeRates (int voice) noexcept
    {
        // This order fixes the slots of envRates that processVoice reads by number, so change both
        // together.
        static constexpr int ids[6] = { pFAtt, pFDec, pFRel, pAtt, pDec, pRel };
        auto& inputs = envInputs[voice];
        for (int i = 0; i < 6; ++i)
        {
            const float ms = getParamValue (ids[i]);
            if (ms != inputs[i] || envTimeScale[voice] != envScaleCache[voice])
            {
                inputs[i] = ms;
                // Turns a time constant into the share of the remaining distance covered per
                // sample. The floor of 0.05 ms keeps the divisor above zero. At 48 kHz, 300 ms is
                // 14400 samples and a share of about 0.00007.
                envRates[voice][i] = 1.0f - std::exp ((float) (-1.0 / (sampleRate * juce::jmax (ms * envTimeScale[voice], 0.05f) * 0.001)));
            }
        }
        // Must stay after the loop: stored any earlier, a new time scale would refresh the first
        // rate and leave the other five at the old scale.
        envScaleCache[voice] = envTimeScale[voice];
    }

    VoiceLimiter limiter;
    VoiceGlide glide;
    DualVcoVoice vco[maxVoices];
    double osc1Phase[maxVoices] = {}, osc2Phase[maxVoices] = {}, lfoPhase[maxVoices] = {};
    float velocity[maxVoices] = {};
    int note[maxVoices] = {};
    float glideOffset[maxVoices] = {};
    bool synthActive[maxVoices] = {};
    VoiceEnvelope ampEnv[maxVoices], filterEnv[maxVoices];
    float filterLow[maxVoices] = {}, filterBand[maxVoices] = {};
    std::uint32_t noiseState[maxVoices] = {};
    float detune1[maxVoices] = {}, detune2[maxVoices] = {}, cutoffOffset[maxVoices] = {};
    // Spelled out because the neutral scale is 1 while unlisted elements start at 0. The list has
    // to grow along with maxVoices.
    float envTimeScale[maxVoices] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                      1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float drift1[maxVoices] = {}, drift2[maxVoices] = {}, driftTarget1[maxVoices] = {}, driftTarget2[maxVoices] = {};
    std::int32_t driftCountdown[maxVoices] = {};

    float envInputs[maxVoices][6] = {}, envRates[maxVoices][6] = {}, envScaleCache[maxVoices] = {};
    float glideTimeCache[maxVoices] = {}, glideKCache[maxVoices] = {};
    FrequencyCache frequencies;

    std::int32_t vcoSeedCount = 0;
    juce::Random random;
    // The last note played on the Synth engine, on whichever voice, so that glide can start from
    // it on another voice. It is -1 when there is none.
    int lastNote = -1;
};

BRIMVALE_REGISTER_MODULE (DualVcoAnalogModule, makeDualVcoAnalogInfo)
