/*
 * Passes a stereo signal through a short modulated delay, then saturation, a low-pass, random
 * level dips and noise, one frame per call. prepare sizes the delay, derives the time constants
 * and ends in reset. process then advances two oscillators and two random walks, turns them into
 * one delay time and reads both channels at that same point, so left and right wobble together.
 * One dropout envelope drives both the level dip and the low-pass cutoff. Walks, dropouts and hiss
 * all draw from a single random generator.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// Indexes for getParamValue, in the push_back order of makeTapeWobbleInfo; a change to one list
// has to be made in the other.
enum Param
{
    pWow,
    pFlutter,
    pDrive,
    pDropouts,
    pHiss,
    pDryWet
};
} // namespace

static ModuleInfo makeTapeWobbleInfo()
{
    ModuleInfo m;
    m.id = "fx.tapewobble";
    m.name = "Tape Wobble";
    m.description =
        "What a worn tape machine does to a signal: Wow is the slow sag of an off-centre reel, Flutter the fast "
        "jitter, and both ride a random walk so the wobble never sounds like an LFO. Drive is gain-compensated tape "
        "saturation, Dropouts are worn oxide, and Hiss ducks under loud material like real tape noise. The "
        "global-lane sibling of Analog Drift: that wobbles an oscillator from the inside, this wobbles a finished "
        "signal from the outside.";
    m.category = effects;
    m.sortOrder = 24;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("wow", "Wow", 0.0f, 100.0f, 25.0f, 0, "%"));
    p.push_back (ParamInfo ("flutter", "Flutter", 0.0f, 100.0f, 30.0f, 0, "%"));
    p.push_back (ParamInfo ("drive", "Drive", 0.0f, 100.0f, 20.0f, 0, "%"));
    p.push_back (ParamInfo ("dropouts", "Dropouts", 0.0f, 100.0f, 0.0f, 1, "%"));
    p.push_back (ParamInfo ("hiss", "Hiss", 0.0f, 100.0f, 8.0f, 1, "%"));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 1, "%"));
    return m;
}

namespace
{
class TapeWobbleModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // 20 ms plus four samples: 964 per channel at 48 kHz. The extra four keep the range 1 to n
        // - 2, used by the clamp in process, valid even at tiny rates.
        channelLength = 4 + (int) std::floor (0.02 * newSampleRate);
        buffer.assign ((size_t) (2 * channelLength), 0.0f);
        glideCoeff = (float) (1.0 - std::exp (-1.0 / (0.12 * newSampleRate)));
        dropoutDecay = (float) std::exp (-1.0 / (0.08 * newSampleRate));
        reset();
    }

    void reset() override
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
        wowPhase = flutterPhase = 0.0;
        wowWalk = flutterWalk = {};
        dropoutCountdown = 0.0;
        dropoutDepth = dropoutEnvelope = 0.0f;
        toneState[0] = toneState[1] = 0.0f;
        hissFollower = 0.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (buffer.empty())
        {
            out[0] = in[0];
            return;
        }
        const double sr = sampleRate;
        const int n = channelLength;
        const float wow = getParamValue (pWow) * 0.01f, flutter = getParamValue (pFlutter) * 0.01f;
        const float drive = getParamValue (pDrive) * 0.01f;
        const float d = getParamValue (pDropouts) * 0.01f, h = getParamValue (pHiss) * 0.01f;
        const float mix = std::clamp (getParamValue (pDryWet) * 0.01f, 0.0f, 1.0f);

        wowPhase += 0.5 / sr;
        wowPhase -= std::floor (wowPhase);
        flutterPhase += 7.0 / sr;
        flutterPhase -= std::floor (flutterPhase);
        stepWalk (wowWalk, 0.35);
        stepWalk (flutterWalk, 3.5);
        const double wowShape = 0.7 * std::sin (twoPi * wowPhase) + 0.3 * wowWalk.value;
        const double flutterShape = 0.6 * std::sin (twoPi * flutterPhase) + 0.4 * flutterWalk.value;

        dropoutCountdown -= 1.0;
        if (dropoutCountdown <= 0.0)
        {
            // At full Dropouts the gap is 0.7 s times 0.4 to 1.6, so 0.28 to 1.12 s. At zero it is
            // 12 to 48 s and the depth is 0, so nothing is heard.
            dropoutCountdown = (30.0 - 29.3 * d) * sr * (1.2 * random.nextDouble() + 0.4);
            dropoutDepth = d > 0.0f ? 0.35f + 0.5f * random.nextFloat() : 0.0f;
            dropoutEnvelope = 1.0f;
        }
        dropoutEnvelope *= dropoutDecay;
        const float dip = 1.0f - dropoutEnvelope * dropoutDepth * d;
        const float dullness = std::clamp (d * dropoutEnvelope, 0.0f, 1.0f);
        // The cutoff falls from 18 kHz to 1.8 kHz as dullness goes from 0 to 1, and climbs back as
        // the envelope fades.
        const float c = (float) std::exp (-twoPi * (18000.0 - 16200.0 * dullness) / sr);

        // The rest point is half the buffer, 482 samples at 48 kHz. Full Wow and Flutter move it
        // by at most 0.00448 * sr, about 215 samples either way.
        double D = n * 0.5 + 0.004 * sr * (wowShape * wow + 0.12 * flutterShape * flutter);
        // The upper limit keeps the second interpolation tap, at i + 1, within the n samples held
        // per channel.
        D = std::clamp (D, 1.0, (double) n - 2.0);
        const int i = (int) D;
        const float f = (float) (D - i);
        const float g = 1.0f + 6.0f * drive;
        // Scaled so that a level of 0.7 leaves the tanh at 0.7 for every drive setting, while
        // quieter material comes out louder. Drive 20% gives g = 2.2 and a factor of about 0.77.
        const float driveNorm = drive > 0.0f ? 0.7f / std::tanh (0.7f * g) : 0.0f;

        const float input[2] = { in[0].left, in[0].right };
        float result[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            float* tape = buffer.data() + ch * n;
            const float x = finiteOrZero (input[ch]);
            tape[writeIndex] = x;
            const float a = tape[wrapIndex (writeIndex - i, n)];
            const float b = tape[wrapIndex (writeIndex - i - 1, n)];
            float t = a + f * (b - a);
            if (drive > 0.0f)
                t = driveNorm * std::tanh (g * t);
            toneState[ch] += (1.0f - c) * (t - toneState[ch]);
            float y = toneState[ch] * dip;
            if (h > 0.0f)
            {
                // Both channels feed this one follower, so it steps twice per frame. At a followed
                // level of 0.5 the noise drops to a fifth of what it is in silence.
                hissFollower += 0.0005f * (std::abs (x) - hissFollower);
                y += (2.0f * random.nextFloat() - 1.0f) * h * 0.02f / (8.0f * hissFollower + 1.0f);
            }
            result[ch] = (1.0f - mix) * x + mix * y;
        }
        writeIndex = writeIndex + 1 == n ? 0 : writeIndex + 1;
        out[0] = { result[0], result[1] };
    }

private:
    struct Walk
    {
        float value = 0.0f, target = 0.0f;
        double countdown = 0.0;
    };

    // Moves a walk on by one sample. Targets lie in -1..1 and value closes only part of the gap,
    // so it stays in that range too. At a rate of 3.5 a new target comes after about 0.14 to 0.43
    // s.
    void stepWalk (Walk& walk, double ratePerSecond) noexcept
    {
        walk.countdown -= 1.0;
        if (walk.countdown <= 0.0)
        {
            walk.target = 2.0f * random.nextFloat() - 1.0f;
            walk.countdown = (random.nextDouble() + 0.5) * sampleRate / std::max (ratePerSecond, 0.05);
        }
        walk.value += (walk.target - walk.value) * glideCoeff;
    }

    std::vector<float> buffer;
    int channelLength = 2;
    int writeIndex = 0;
    double wowPhase = 0.0, flutterPhase = 0.0;
    Walk wowWalk, flutterWalk;
    float glideCoeff = 0.001f;
    float dropoutDecay = 0.9997f;
    double dropoutCountdown = 0.0;
    float dropoutDepth = 0.0f, dropoutEnvelope = 0.0f;
    float toneState[2] = {};
    float hissFollower = 0.0f;
    juce::Random random; // seeded from the clock: no two instances wobble alike
};
} // namespace

BRIMVALE_REGISTER_MODULE (TapeWobbleModule, makeTapeWobbleInfo)

} // namespace brimvale
