/*
 * Moves a resonant filter between two frequencies and mixes its output with the input. The mode
 * picks one of three sources for the sweep: a level follower, an oscillator or a knob. The control
 * input is added to it, the sum is limited to 0..1 and smoothed into position, and position both
 * sets the cutoff and leaves through the second output. The tempo division tables at the top serve
 * the oscillator and are declared in the header for use elsewhere.
 */
#include "modules/fx/WahModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

namespace brimvale
{
using namespace filtermath;

const juce::StringArray& getSyncDivisionNames()
{
    // Index for index with the table in getSyncDivisionBeats, so both need the same twelve
    // entries. The static local keeps the returned reference valid.
    static const juce::StringArray names { "1/1",  "1/2",  "1/4",  "1/4T",  "1/4.",  "1/8",
                                           "1/8T", "1/8.", "1/16", "1/16T", "1/16.", "1/32" };
    return names;
}

double getSyncDivisionBeats (int index) noexcept
{
    // Quarter notes per cycle: T takes two thirds of the plain length and a dot one and a half
    // times, so "1/4T" is 0.667 and "1/4." is 1.5. An index outside 0..11 is pulled to the nearer
    // end.
    static constexpr double beats[12] = { 4.0,       2.0,  1.0,  2.0 / 3.0, 1.5,   0.5,
                                          1.0 / 3.0, 0.75, 0.25, 1.0 / 6.0, 0.375, 0.125 };
    return beats[juce::jlimit (0, 11, index)];
}

namespace
{
enum Param
{
    pMode,
    pPosition,
    pLow,
    pHigh,
    pResonance,
    pSens,
    pAttack,
    pRelease,
    pRate,
    pDivision,
    pDepth,
    pModDepth,
    pMix
};
} // namespace

static ModuleInfo makeWahInfo()
{
    ModuleInfo m;
    m.id = "fx.wah";
    m.name = "Wah";
    m.description =
        "A resonant band-pass swept between Low and High, like a wah pedal. Auto opens it with the input's "
        "loudness (Sensitivity, Attack, Release: the funky quack), LFO sweeps it at Rate or a tempo division, "
        "Pedal is the Position knob. Pedal In adds a cable's sweep to any of them - an envelope, an LFO or the "
        "mod wheel.";
    m.category = effects;
    m.sortOrder = 4;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("pedalIn", "Pedal In"),
                PortInfo::audioOut ("audioOut", "Audio Out"), PortInfo::controlOut ("positionOut", "Position Out") };

    // Ties a parameter's visibility to one mode: 0 Auto, 1 LFO, 2 Pedal, as in the choice list
    // below and the branches in process.
    auto shownIn = [] (ParamInfo p, int mode) {
        p.visibleIfParam = "mode";
        p.visibleIfValue = (float) mode;
        return p;
    };
    // Free in front shifts the divisions by one, which is why process looks up division - 1.
    juce::StringArray divisions { "Free" };
    divisions.addArray (getSyncDivisionNames());

    auto& p = m.params;
    p.push_back (ParamInfo::makeChoice ("mode", "Mode", { "Auto", "LFO", "Pedal" }, 0, 0, 2));
    p.push_back (shownIn (ParamInfo ("position", "Position", 0.0f, 100.0f, 50.0f, 0, "%"), 2));
    p.push_back (ParamInfo ("low", "Low", 150.0f, 1200.0f, 380.0f, 0, "Hz", true));
    p.push_back (ParamInfo ("high", "High", 800.0f, 6000.0f, 2200.0f, 0, "Hz", true));
    p.push_back (ParamInfo ("resonance", "Resonance", 0.7f, 20.0f, 6.0f, 1, {}, true));
    p.push_back (shownIn (ParamInfo ("sens", "Sensitivity", 0.0f, 100.0f, 60.0f, 1, "%"), 0));
    p.push_back (shownIn (ParamInfo ("attack", "Attack", 1.0f, 200.0f, 8.0f, 1, "ms", true), 0));
    p.push_back (shownIn (ParamInfo ("release", "Release", 10.0f, 1500.0f, 180.0f, 1, "ms", true), 0));
    p.push_back (shownIn (ParamInfo ("rate", "Rate", 0.05f, 12.0f, 1.5f, 1, "Hz", true), 1));
    p.push_back (shownIn (ParamInfo::makeChoice ("division", "Sync", divisions, 0, 1, 2), 1));
    p.push_back (ParamInfo ("depth", "Depth", 0.0f, 100.0f, 100.0f, 2, "%"));
    p.push_back (ParamInfo ("modDepth", "Pedal In", -100.0f, 100.0f, 100.0f, 2, "%"));
    p.push_back (ParamInfo ("mix", "Dry/Wet", 0.0f, 100.0f, 100.0f, 2, "%"));
    return m;
}

namespace
{
class WahModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        smoothing = (float) (1.0 - std::exp (-1.0 / (newSampleRate * 0.003)));
        reset();
    }

    void reset() override
    {
        for (auto& s : state)
            s = {};
        level = 0.0f;
        position = 0.0f;
        phase = 0.0;
        // No real time is negative, so the next Auto frame computes both factors again. prepare
        // relies on this when the sample rate changes.
        attackMs = releaseMs = -1.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float inL = std::isfinite (in[0].left) ? in[0].left : 0.0f;
        const float inR = std::isfinite (in[0].right) ? in[0].right : 0.0f;
        const int mode = (int) getParamValue (pMode);
        const float depth = getParamValue (pDepth) * 0.01f;

        float sweep;
        if (mode == 0)
        {
            const float attack = getParamValue (pAttack), release = getParamValue (pRelease);
            if (attack != attackMs || release != releaseMs)
            {
                attackMs = attack;
                releaseMs = release;
                attackFactor = (float) (1.0 - std::exp (-1.0 / (attack * 0.001 * sampleRate)));
                releaseFactor = (float) (1.0 - std::exp (-1.0 / (release * 0.001 * sampleRate)));
            }
            const float x = (std::abs (inL) + std::abs (inR)) * 0.5f;
            level += (x - level) * (x > level ? attackFactor : releaseFactor);
            const float s = getParamValue (pSens) * 0.01f;
            // Squaring gives finer control at low Sensitivity. At 60% the factor is 11.3, so a
            // level of about 0.09 already opens the sweep fully; at 0% the factor is 0.5.
            sweep = juce::jlimit (0.0f, 1.0f, (30.0f * s * s + 0.5f) * level);
        }
        else if (mode == 1)
        {
            const int division = (int) getParamValue (pDivision);
            // Cycles per second: at a tempo of 120, "1/8" lasts half a beat, which gives 2 / 0.5 =
            // 4 Hz.
            const double rate =
                division != 0 ? (tempo / 60.0) / getSyncDivisionBeats (division - 1) : (double) getParamValue (pRate);
            phase += rate / sampleRate;
            phase -= std::floor (phase);
            // phase carries over from frame to frame, so a non-finite value would never leave it.
            if (! std::isfinite (phase))
                phase = 0.0;
            sweep = (float) (0.5 - 0.5 * std::cos (2.0 * pi * phase));
        }
        else
        {
            sweep = getParamValue (pPosition) * 0.01f;
        }

        float pedal = in[1].left;
        if (! std::isfinite (pedal))
            pedal = 0.0f;
        // Depth scales only the chosen sweep. The pedal has its own signed amount, so a cable
        // still moves the filter at Depth 0; a pedal value of 1 at 100% covers the whole range.
        const float target = juce::jlimit (0.0f, 1.0f, getParamValue (pModDepth) * pedal * 0.01f + sweep * depth);
        position += (target - position) * smoothing;
        out[1] = { position, position };

        const float lo = getParamValue (pLow);
        // Low can be set above High, for instance 1200 against 800 Hz. The floor keeps hi / lo
        // above 1, so a rising position always raises the cutoff.
        const float hi = juce::jmax (getParamValue (pHigh), lo + 10.0f);
        // Equal steps of position are equal frequency ratios: halfway between 380 and 2200 Hz is
        // about 914 Hz. The cap keeps the argument of tan below pi / 2.
        const float fc = juce::jmin (lo * std::pow (hi / lo, position), (float) (0.45 * sampleRate));
        const float g = std::tan (piF * fc / (float) sampleRate);
        const float k = 1.0f / getParamValue (pResonance);
        const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
        const float mix = getParamValue (pMix) * 0.01f;

        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            auto& s = state[c];
            const float x = c == 0 ? inL : inR;
            const float e = x - s.s2;
            const float bp = a1 * s.s1 + a2 * e;
            const float lp = s.s2 + a2 * s.s1 + a3 * e;
            s.s1 = 2.0f * bp - s.s1;
            s.s2 = 2.0f * lp - s.s2;
            // The band-pass peaks at 1 / k, so multiplying by k holds its share at 2.2 on the
            // centre frequency for any Resonance. The small low-pass share keeps some bass.
            const float wet = 2.2f * k * bp + 0.15f * lp;
            float y = (wet - x) * mix + x;
            if (! std::isfinite (y))
            {
                // Clears this channel alone; the other one keeps its filter state.
                s = {};
                y = 0.0f;
            }
            result[c] = y;
        }
        out[0] = { result[0], result[1] };
    }

private:
    struct Channel
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    Channel state[2];
    float level = 0.0f;
    float position = 0.0f;
    float smoothing = 0.004f;
    float attackFactor = 0.01f, releaseFactor = 0.001f;
    float attackMs = -1.0f, releaseMs = -1.0f;
    double phase = 0.0;
};

} // namespace

BRIMVALE_REGISTER_MODULE (WahModule, makeWahInfo)

} // namespace brimvale
