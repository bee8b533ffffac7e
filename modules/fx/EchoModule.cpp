/*
 * Runs an echo on two delay lines, one stereo frame per call. process turns the settings into two
 * delay times, glides towards them, reads both lines, band-passes what it read and writes input
 * plus feedback at writeIndex. The output mixes in the raw taps, so the first repeat has the full
 * band and the second has been through the filters once. prepare sizes the lines; until then
 * process hands the input through.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// Indexes for getParamValue, in the order makeEchoInfo adds the parameters. A parameter inserted
// in one place but not the other shifts those after it.
enum Param
{
    pTime,
    pDivision,
    pFeedback,
    pTone,
    pWidth,
    pSync,
    pStyle,
    pMix,
    pOffset,
    pWobble
};

// Lengths in quarter-note beats, entry by entry with echoDivisionNames. The order follows the
// names, not the size: 1/4. (1.5) stands before 1/2T (1.333). Entry 6, 1/8., gives 0.75 x 60 / 120
// = 0.375 s at 120 BPM.
constexpr double divisionBeats[14] = { 0.125,     1.0 / 6.0, 0.25, 0.375,     1.0 / 3.0, 0.5, 0.75,
                                       2.0 / 3.0, 1.0,       1.5,  4.0 / 3.0, 2.0,       3.0, 4.0 };

const juce::StringArray& echoDivisionNames()
{
    static const juce::StringArray names { "1/32", "1/16T", "1/16", "1/16.", "1/8T", "1/8",  "1/8.",
                                           "1/4T", "1/4",   "1/4.", "1/2T",  "1/2",  "1/2.", "1/1" };
    return names;
}

// In seconds, and tied to the 6 s lines that prepare allocates: 1.5 x 3.95 = 5.925 s, which leaves
// 75 ms for a wobble of at most 3.75 ms. Raise it only together with the line length.
constexpr double longestTime = 3.95;
constexpr float butterworthDamping = 1.4142135f;
} // namespace

static ModuleInfo makeEchoInfo()
{
    ModuleInfo m;
    m.id = "fx.echo";
    m.name = "Echo";
    m.description =
        "A tape-style echo: time in ms or locked to the tempo (straight, dotted, triplet), Stereo / Ping-Pong / Mono, "
        "and a band-pass in the feedback loop - Tone is its centre, Width how many octaves pass - so every repeat gets "
        "darker and thinner. Time changes glide the repeats' pitch like tape; Wobble adds drift; Offset spreads left "
        "and right times in Stereo.";
    m.category = effects;
    m.sortOrder = 1;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("time", "Time", 1.0f, 3900.0f, 375.0f, 0, "ms", true).showWhen ("sync", 0.0f));
    p.push_back (ParamInfo::makeStepped ("division", "Division", echoDivisionNames(), 6, 0).showWhen ("sync", 1.0f));
    p.push_back (ParamInfo ("feedback", "Feedback", 0.0f, 110.0f, 40.0f, 0, "%"));
    p.push_back (ParamInfo ("tone", "Tone", 40.0f, 16000.0f, 1800.0f, 0, "Hz", true));
    p.push_back (ParamInfo ("width", "Width", 0.5f, 10.0f, 4.0f, 0, "oct"));
    p.push_back (ParamInfo::makeChoice ("sync", "Sync", { "Free (ms)", "Tempo" }, 1, 1, 2));
    p.push_back (ParamInfo::makeChoice ("style", "Style", { "Stereo", "PingPong", "Mono" }, 1, 1, 2));
    p.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 30.0f, 1, "%", false, 1.0f));
    p.push_back (ParamInfo ("offset", "Offset", 0.0f, 100.0f, 0.0f, 2, "%", false, 1.0f).showWhen ("style", 0.0f));
    p.push_back (ParamInfo ("wobble", "Wobble", 0.0f, 100.0f, 0.0f, 2, "%", false, 1.0f));
    return m;
}

namespace
{
class EchoModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // Room for the longest right-hand time: Offset stretches it to 1.5 x the
        // longest time, the wobble a little further.
        const size_t length = (size_t) std::floor (6.0 * newSampleRate) + 8;
        for (auto& line : lines)
            line.assign (length, 0.0f);
        // The delay times approach their targets with a time constant of 120 ms.
        glideCoeff = (float) (1.0 - std::exp (-1.0 / (0.12 * newSampleRate)));
        // The band-pass gains are kept by frequency alone: a new rate makes
        // them anew.
        highCache = lowCache = {};
        reset();
    }

    void reset() override
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
        writeIndex = 0;
        // Zero marks the delays as unset, so the next process call jumps to the targets instead of
        // gliding up from nothing.
        currentDelay[0] = currentDelay[1] = 0.0;
        for (auto& f : filters)
            f = {};
        wobblePhase = 0.0;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const int length = (int) lines[0].size();
        if (length == 0)
        {
            out[0] = in[0];
            return;
        }
        const double sr = sampleRate;
        // Seconds in both branches. The tempo floor of 20 keeps the division finite, and the clamp
        // below catches long notes: a 1/1 at 60 BPM is 4 s and becomes 3.95 s.
        double T = getParamValue (pSync) > 0.5f
                       ? divisionBeats[std::clamp ((int) std::round (getParamValue (pDivision)), 0, 13)] * 60.0
                             / std::max (tempo, 20.0)
                       : getParamValue (pTime) * 0.001;
        T = std::clamp (T, 0.001, longestTime);
        const int style = (int) std::round (getParamValue (pStyle));
        // Half of Offset as a fraction, for Stereo alone. At 100% h is 0.5, so 400 ms becomes 200
        // ms on the left and 600 ms on the right.
        const double h = style == 0 ? getParamValue (pOffset) * 0.01 * 0.5 : 0.0;

        wobblePhase += 0.31 / sr;
        if (wobblePhase >= 1.0)
            wobblePhase -= 1.0;
        const double theta = twoPi * wobblePhase;
        // In samples. The two sines add up to 1.5 at the very most, so full Wobble stays within
        // 3.75 ms, or 180 samples at 48 kHz.
        const double mod =
            getParamValue (pWobble) * 0.01 * 0.0025 * sr * (0.5 * std::sin (3.7 * theta) + std::sin (theta));

        const double targets[2] = { (1.0 - h) * T * sr, (1.0 + h) * T * sr };
        if (currentDelay[0] <= 0.0)
        {
            currentDelay[0] = targets[0];
            currentDelay[1] = targets[1];
        }
        for (int ch = 0; ch < 2; ++ch)
            currentDelay[ch] += (targets[ch] - currentDelay[ch]) * glideCoeff;

        // The wobble pulls the two sides in opposite directions. It can exceed a short delay (1 ms
        // is only 48 samples at 48 kHz), so the floor of 2 keeps the read behind the write
        // position.
        const float tL = readLinearWrapped (lines[0], writeIndex, std::max (2.0, currentDelay[0] + mod));
        const float tR = readLinearWrapped (lines[1], writeIndex, std::max (2.0, currentDelay[1] - mod));

        const float c = std::clamp (getParamValue (pTone), 40.0f, 16000.0f);
        const float halfWidth = std::clamp (getParamValue (pWidth) * 0.5f, 0.25f, 5.0f);
        // Half the width in octaves as a frequency ratio. Width 4 gives 2^2 = 4, so a Tone of 1800
        // Hz passes 450 to 7200 Hz.
        const float k = widthCache.get (halfWidth, [] (float w) { return std::pow (2.0f, w); });
        // The cap at 0.45 of the rate keeps tan away from its pole at half the rate; the low-pass
        // below needs it too.
        const float gHigh = highCache.get ((float) std::clamp ((double) c / k, 20.0, 0.45 * sr),
                                           [sr] (float f) { return (float) std::tan (pi * f / sr); });
        const float gLow = lowCache.get ((float) std::clamp ((double) c * k, 30.0, 0.45 * sr),
                                         [sr] (float f) { return (float) std::tan (pi * f / sr); });
        const float taps[2] = { tL, tR };
        float filtered[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& f = filters[ch];
            const float hp = svfHighPass (f.h1, f.h2, taps[ch], gHigh, butterworthDamping);
            filtered[ch] = svfLowPass (f.l1, f.l2, hp, gLow, butterworthDamping);
        }

        // Feedback may exceed one, up to 1.1, so repeats can build up; what goes into the lines
        // passes tapeLimit first.
        const float fb = std::clamp (getParamValue (pFeedback) * 0.01f, 0.0f, 1.1f);
        const float inL = finiteOrZero (in[0].left), inR = finiteOrZero (in[0].right);
        const float mono = (inL + inR) * 0.5f;
        float wL, wR;
        if (style == 1)
        {
            // The input enters the left line only and each line feeds the other. With 375 ms the
            // echoes come left at 375, right at 750 and left again at 1125 ms.
            wL = mono + fb * filtered[1];
            wR = fb * filtered[0];
        }
        else if (style == 2)
        {
            // Both lines store the same signal, but with Wobble up the taps still differ, because
            // their delays move in opposite directions.
            wL = wR = mono + fb * (filtered[0] + filtered[1]) * 0.5f;
        }
        else
        {
            wL = inL + fb * filtered[0];
            wR = inR + fb * filtered[1];
        }
        lines[0][(size_t) writeIndex] = tapeLimit (wL);
        lines[1][(size_t) writeIndex] = tapeLimit (wR);
        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;

        const float mix = std::clamp (getParamValue (pMix) * 0.01f, 0.0f, 1.0f);
        out[0] = { (1.0f - mix) * in[0].left + mix * tL, (1.0f - mix) * in[0].right + mix * tR };
    }

private:
    struct Filters
    {
        float h1 = 0.0f, h2 = 0.0f, l1 = 0.0f, l2 = 0.0f;
    };

    std::vector<float> lines[2];
    int writeIndex = 0;
    // Gliding left and right delays in samples, before the wobble is added.
    double currentDelay[2] = {};
    Filters filters[2];
    filtermath::OneEntryCache widthCache, highCache, lowCache;
    double wobblePhase = 0.0;
    float glideCoeff = 0.001f;
};
} // namespace

BRIMVALE_REGISTER_MODULE (EchoModule, makeEchoInfo)

} // namespace brimvale
