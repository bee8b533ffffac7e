/*
 * Models a tape loop one frame per call: each channel reads its delay line at one or two moving
 * points, mixes that feedback with driven input and noise, darkens and saturates the sum, and
 * writes it back. Delay time, wobble and both noises are worked out once per frame and shared;
 * Width then gives the right channel its own delay. Reads come before the write at the shared
 * writeIndex. prepare sizes the tape and sets the rate-dependent filters, and until it has run
 * process passes the input through.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// Same order as the push_back calls in makeDubEchoInfo, so a new entry goes in the same place in
// both.
enum Param
{
    pTime,
    pSync,
    pDivision,
    pFeedback,
    pTone,
    pDrive,
    pHead2,
    pHead2Level,
    pWow,
    pFlutter,
    pNoise,
    pWidth,
    pMix,
    pEchoNoise
};

constexpr double divisionBeats[10] = { 0.25, 1.0 / 3.0, 0.375, 0.5, 2.0 / 3.0, 0.75, 1.0, 4.0 / 3.0, 1.5, 2.0 };
// Delay of the second head as a multiple of the first; 0 turns it off. Both tables pair up by
// index with the name lists below.
constexpr double headRatios[10] = { 0.0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 4.0 / 3.0, 1.5, 5.0 / 3.0, 2.0 };

const juce::StringArray& dubDivisionNames()
{
    static const juce::StringArray names {
        "1/16", "1/8T", "1/16.", "1/8", "1/4T", "1/8.", "1/4", "1/2T", "1/4.", "1/2"
    };
    return names;
}

const juce::StringArray& headNames()
{
    static const juce::StringArray names {
        "Off", "x1/4", "x1/3", "x1/2", "x2/3", "x3/4", "x4/3", "x3/2", "x5/3", "x2"
    };
    return names;
}

// Rounds, so a value of 4.6 picks entry 5, then clamps to the ten entries that either table has.
int choiceIndex (float value) noexcept { return std::clamp ((int) std::round (value), 0, 9); }

// The longest delay on the tape: 3.12 s for the first head (times the head
// ratio for the second), stretched by Width and the speed wander.
constexpr double tapeSeconds = 3.3;
} // namespace

static ModuleInfo makeDubEchoInfo()
{
    ModuleInfo m;
    m.id = "fx.dubecho";
    m.name = "Dub Echo";
    m.description =
        "A two-head tape echo with the lush, worn repeats of the old dub boxes: Drive pushes the tape into a soft "
        "saturation, Tone darkens every repeat a little more, and Feedback above 100 % lets the loop sing on its own. "
        "Head 2 adds a second playback head at a musical ratio of Time; Wow and Flutter wobble the tape, and turning "
        "Time glides the pitch of the repeats, as a tape does. Noise is the machine's playback hiss on top (shaped "
        "after a classic tape echo's); Echo Noise records noise onto the tape with the sound, so it repeats, darkens and "
        "builds up with Feedback.";
    m.category = effects;
    m.sortOrder = 3;
    m.variantOf = "fx.echo";
    m.columnTitles = { { 0, "Tape" }, { 2, "Heads" }, { 3, "Wear" } };
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("time", "Time", 40.0f, 2000.0f, 352.0f, 0, "ms", true));
    auto sync = ParamInfo::makeChoice ("sync", "Sync", { "Free", "Tempo" }, 0, 0, 2);
    sync.modulatable = false;
    p.push_back (sync);
    p.push_back (ParamInfo::makeChoice ("division", "Division", dubDivisionNames(), 5, 0, 2).showWhen ("sync", 1.0f));
    p.push_back (ParamInfo ("feedback", "Feedback", 0.0f, 120.0f, 64.0f, 1, "%"));
    p.push_back (ParamInfo ("tone", "Tone", 0.0f, 100.0f, 60.0f, 1, "%"));
    p.push_back (ParamInfo ("drive", "Drive", 0.0f, 100.0f, 39.0f, 1, "%"));
    p.push_back (ParamInfo::makeChoice ("head2", "Head 2", headNames(), 0, 2, 2));
    p.push_back (ParamInfo ("head2Level", "Head 2 Lvl", 0.0f, 100.0f, 70.0f, 2, "%"));
    p.push_back (ParamInfo ("wow", "Wow", 0.0f, 100.0f, 20.0f, 3, "%"));
    p.push_back (ParamInfo ("flutter", "Flutter", 0.0f, 100.0f, 12.0f, 3, "%"));
    p.push_back (ParamInfo ("noise", "Noise", 0.0f, 100.0f, 19.0f, 3, "%"));
    p.push_back (ParamInfo ("width", "Width", 0.0f, 100.0f, 30.0f, 4, "%"));
    p.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 30.0f, 4, "%"));
    p.push_back (ParamInfo ("echoNoise", "Echo Noise", 0.0f, 100.0f, 30.0f, 3, "%"));
    return m;
}

namespace
{
class DubEchoModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        const double sr = sampleRate = newSampleRate;
        tapeLength = (int) std::floor (tapeSeconds * sr) + 16;
        for (auto& c : channels)
            c.tape.assign ((size_t) tapeLength, 0.0f);
        glide = (float) (1.0 - std::exp (-1.0 / (0.22 * sr)));
        recordCoeff = (float) (1.0 - std::exp (-twoPi * std::min (0.42 * sr, 17800.0) / sr));
        dcCoeff = (float) (1.0 - std::exp (-twoPi * 12.0 / sr));
        // Outside Tone's range of 0 to 100, so the next process call recomputes the tone filters
        // for the new rate.
        cachedTone = -1.0f;
        hissHighPass = (float) std::exp (-twoPi * 250.0 / sr);
        // Two low-passes whose difference leaves the band from about 4 to 15 Hz, used for flutter.
        band15Coeff = (float) (1.0 - std::exp (-twoPi * 15.0 / sr));
        band4Coeff = (float) (1.0 - std::exp (-twoPi * 4.0 / sr));
        rumbleCoeff = (float) (1.0 - std::exp (-twoPi * 260.0 / sr));
        const double fh = std::min (0.45 * sr, 3600.0);
        for (auto* chain : { &playbackHiss, &echoHiss })
        {
            chain->a.setLowPass (fh, 0.54, sr);
            chain->b.setLowPass (fh, 1.31, sr);
        }
        reset();
    }

    void reset() override
    {
        for (auto& c : channels)
        {
            std::fill (c.tape.begin(), c.tape.end(), 0.0f);
            c.toneA.clearState();
            c.toneB.clearState();
            c.record = c.dc = 0.0f;
        }
        writeIndex = 0;
        // Zero marks the delay as unset; process then starts at the target instead of gliding up
        // from nothing.
        smoothedDelay = 0.0;
        wow = wander = wowTarget = wanderTarget = 0.0;
        wowCountdown = wanderCountdown = 0;
        band15 = band4 = rumble1 = rumble2 = 0.0f;
        for (auto* chain : { &playbackHiss, &echoHiss })
        {
            chain->a.clearState();
            chain->b.clearState();
            chain->x1 = chain->y1 = 0.0f;
        }
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (tapeLength == 0)
        {
            out[0] = in[0];
            return;
        }
        const double sr = sampleRate;

        const float tone = getParamValue (pTone);
        if (tone != cachedTone)
        {
            // Tone 0 gives 219 Hz, 60 about 1430 Hz and 100 about 5 kHz.
            const double fc = 219.0 * std::pow (2.0, 4.512 * std::clamp (tone / 100.0, 0.0, 1.0));
            for (auto& c : channels)
            {
                c.toneA.setLowPass (fc, 1.65, sr);
                c.toneB.setLowPass (fc, 0.65, sr);
            }
            cachedTone = tone;
        }

        const double r = headRatios[choiceIndex (getParamValue (pHead2))];
        double seconds = getParamValue (pSync) > 0.5f
                             ? divisionBeats[choiceIndex (getParamValue (pDivision))] * 60.0 / std::max (tempo, 20.0)
                             : getParamValue (pTime) * 0.001;
        // The limit shrinks when head 2 sits further out: at ratio 2 the first head stops at 1.56
        // s, so the second stays within 3.12 s. The 2 ms floor keeps target above zero, so the
        // unset test below is met just once after a reset.
        const double target = std::clamp (seconds, 0.002, 3.12 / std::max (r, 1.0)) * sr;
        if (smoothedDelay <= 0.0)
            smoothedDelay = target;
        smoothedDelay += (target - smoothedDelay) * glide;
        const double d = smoothedDelay;

        // The counters start at 0, so targets are drawn at once. For draws between 0 and 1, wow
        // gets a new one after 1.6 to 3.4 s and wander after 0.35 to 0.85 s; the slow followers
        // below round off the jumps.
        if (--wowCountdown < 1)
        {
            wowTarget = 2.0 * random.next() - 1.0;
            wowCountdown = (int) ((1.6 + 1.8 * random.next()) * sr);
        }
        if (--wanderCountdown < 1)
        {
            wanderTarget = 2.0 * random.next() - 1.0;
            wanderCountdown = (int) ((0.35 + 0.5 * random.next()) * sr);
        }
        wow += (wowTarget - wow) / (1.1 * sr);
        wander += (wanderTarget - wander) / (0.28 * sr);
        // A double just under 1 can round up to 1.0f; the cap keeps the float below 1.
        const float jitterDraw = (float) std::min (random.next(), 0.9999999);
        band15 += band15Coeff * (2.0f * jitterDraw - 1.0f - band15);
        band4 += band4Coeff * (band15 - band4);

        const double w = getParamValue (pWow) * 0.01, fl = getParamValue (pFlutter) * 0.01;
        // Offset in samples. The squares keep low settings subtle: at 48 kHz with Wow at 20 %, no
        // flutter, wow = 1 and wander = 0, it is 48000 * (0.00048 + 0.00012) = 28.8.
        const double m =
            sr
            * ((0.45 * wander + wow) * 0.012 * w * w + 0.0006 * w * wow + 9.0 * (band15 - band4) * 0.00022 * fl * fl);
        const double W = getParamValue (pWidth) * 0.01;
        const double F = std::max (d + m, 4.0);
        // Width 0 makes both delays equal. At 30 % the right one is 0.93 % longer with 0.4 of the
        // wobble; at 100 % it is 3.1 % longer and wobbles the opposite way.
        const double G = std::max ((1.0 + 0.031 * W) * d + (1.0 - 2.0 * W) * m, 4.0);

        const float E = getParamValue (pEchoNoise) * 0.01f;
        float echoSignal = 0.0f;
        if (E > 0.0f)
        {
            const float v = (float) std::min (random.next(), 0.9999999);
            rumble1 += rumbleCoeff * (2.0f * v - 1.0f - rumble1);
            rumble2 += rumbleCoeff * (rumble1 - rumble2);
            const float hissE = echoHiss.run (2.0f * (float) std::min (random.next(), 0.9999999) - 1.0f, hissHighPass);
            // E = 1 gives -30 dB and E = 0.3 about -58 dB, each then times 4.6.
            const float level = echoNoiseLevel.get (
                E, [] (float e) { return 4.6f * (float) std::pow (10.0, (54.0 * std::pow (e, 0.6) - 84.0) / 20.0); });
            echoSignal = 0.012f * E * E * rumble2 + level * hissE;
        }
        const float H = getParamValue (pNoise) * 0.01f;
        float hiss = 0.0f;
        if (H > 0.0f)
        {
            const float hissP =
                playbackHiss.run (2.0f * (float) std::min (random.next(), 0.9999999) - 1.0f, hissHighPass);
            hiss = hissLevel.get (H, [] (float h) {
                return 4.6f * (float) std::pow (10.0, (50.0 * std::pow (h, 0.6) - 90.0) / 20.0);
            }) * hissP;
        }

        const float driveGain = getParamValue (pDrive) * 0.1f;
        const float fb = getParamValue (pFeedback) * 0.01f;
        const float h2 = r > 0.0 ? getParamValue (pHead2Level) * 0.01f : 0.0f;
        // The second head feeds the loop too, so the gain is lowered: feedback 0.64 with head 2 at
        // 0.7 gives 0.64 / 1.35 = 0.47.
        const float k = fb / (1.0f + 0.5f * h2);
        const float input[2] = { in[0].left, in[0].right };
        const double delays[2] = { F, G };
        const double longest = (double) tapeLength - 4.0;
        float playback[2];

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& c = channels[ch];
            // The limits of 4 samples at either end of the tape leave room for the neighbours a
            // cubic read needs.
            const float p1 = readCubicWrapped (c.tape, writeIndex, std::min (delays[ch], longest));
            const float p2 =
                h2 > 0.0f ? readCubicWrapped (c.tape, writeIndex, std::clamp (delays[ch] * r, 4.0, longest)) : 0.0f;
            // hiss joins here, so k sends it back onto the tape with the repeats as well as to the
            // output.
            playback[ch] = p1 + h2 * p2 + hiss;
            const float record = driveGain * finiteOrZero (input[ch]) + k * playback[ch] + echoSignal;
            const float t = c.toneB.process (c.toneA.process (record));
            // About a quarter of the signal skips the tone filters, so some treble survives each
            // pass.
            c.record += (0.732f * t + 0.268f * record - c.record) * recordCoeff;
            // Bends smoothly toward 1 / 1.15 = 0.87, which bounds the loop when feedback exceeds
            // 100 %; an input of 1 becomes 0.66.
            const float q = c.record / std::sqrt (1.0f + 1.3225f * c.record * c.record);
            c.dc += (q - c.dc) * dcCoeff;
            // The slow average is subtracted before storing, or an offset could build up through
            // the feedback.
            c.tape[(size_t) writeIndex] = q - c.dc;
        }
        writeIndex = writeIndex + 1 == tapeLength ? 0 : writeIndex + 1;

        // Equal-power fade with the wet side at half level: Mix 30 gives dry 0.89 and wet 0.23.
        const double theta = std::clamp (getParamValue (pMix) * 0.01, 0.0, 1.0) * pi * 0.5;
        const float dry = (float) std::cos (theta), wet = 0.5f * (float) std::sin (theta);
        out[0] = { input[0] * dry + playback[0] * wet, input[1] * dry + playback[1] * wet };
    }

private:
    struct TapeChannel
    {
        std::vector<float> tape;
        Biquad toneA, toneB;
        float record = 0.0f, dc = 0.0f;
    };

    // White noise through a one-pole high-pass and two low-pass sections.
    struct HissChain
    {
        Biquad a, b;
        float x1 = 0.0f, y1 = 0.0f;

        float run (float x, float c) noexcept
        {
            // Needs the previous input, so x1 is updated after y1. A constant input makes x - x1
            // zero and y1 dies away.
            y1 = c * (x - x1 + y1);
            x1 = x;
            return b.process (a.process (y1));
        }
    };

    TapeChannel channels[2];
    int tapeLength = 0;
    int writeIndex = 0;
    double smoothedDelay = 0.0;
    float glide = 0.0f, recordCoeff = 0.0f, dcCoeff = 0.0f;
    float cachedTone = -1.0f;
    // Seeded with a constant and left alone by reset, so new modules start from the same seed
    // while a reset carries the sequence on.
    Lcg48 random { 31390 };
    double wow = 0.0, wander = 0.0, wowTarget = 0.0, wanderTarget = 0.0;
    int wowCountdown = 0, wanderCountdown = 0;
    float band15 = 0.0f, band4 = 0.0f, band15Coeff = 0.0f, band4Coeff = 0.0f;
    float rumble1 = 0.0f, rumble2 = 0.0f, rumbleCoeff = 0.0f;
    float hissHighPass = 0.0f;
    HissChain playbackHiss, echoHiss;
    filtermath::OneEntryCache echoNoiseLevel, hissLevel;
};
} // namespace

BRIMVALE_REGISTER_MODULE (DubEchoModule, makeDubEchoInfo)

} // namespace brimvale
