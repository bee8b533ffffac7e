/*
 * Turns the level of a key signal into a gain in dB and applies it to the audio. In process the
 * key (Side In, or the audio when that is not connected) goes through a high-pass, a peak level in
 * dB, a soft-knee curve and an attack/release smoother, while the audio waits in a delay line. The
 * key is not delayed, so with Lookahead up the gain starts to move before the sound it acts on
 * comes out. prepare must size the delay line first; until then both outputs are silent.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/Dynamics.h"

#include <cmath>

namespace brimvale
{
static ModuleInfo makeSidechainCompInfo()
{
    ModuleInfo m;
    m.id = "fx.sidechaincomp";
    m.name = "Sidechain Comp";
    m.description = "Ducks Audio In by the level of Side In (the key - a kick, say), for pumping pads and basses: a "
                    "soft-knee compressor whose detector hears the key, high-passed by Key HP (or Audio In itself "
                    "while Side In is free). Lookahead has the duck down as the key hits. Gain Out is the gain it "
                    "applies, to duck other things by the same key. Listen plays the key. A Reroute Send / Return "
                    "pair brings a key from anywhere in the patch.";
    m.category = effects;
    m.sortOrder = 17;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioIn ("sideIn", "Side In"),
                PortInfo::audioOut ("audioOut", "Audio Out"), PortInfo::controlOut ("gainOut", "Gain Out") };
    m.params.push_back (ParamInfo ("threshold", "Threshold", -60.0f, 0.0f, -24.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("ratio", "Ratio", 1.0f, 20.0f, 6.0f, 0, ":1", true));
    m.params.push_back (ParamInfo ("attack", "Attack", 0.1f, 100.0f, 2.0f, 0, "ms", true));
    m.params.push_back (ParamInfo ("release", "Release", 10.0f, 2000.0f, 180.0f, 0, "ms", true));
    m.params.push_back (ParamInfo ("knee", "Knee", 0.0f, 24.0f, 6.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("makeup", "Makeup", 0.0f, 24.0f, 0.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("keyHp", "Key HP", 20.0f, 1000.0f, 20.0f, 1, "Hz", true));
    m.params.push_back (ParamInfo ("lookahead", "Lookahead", 0.0f, 10.0f, 0.0f, 1, "ms"));
    m.params.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 1, "%"));
    m.params.push_back (ParamInfo::makeChoice ("listen", "Listen", { "Audio", "Key" }, 0, 2, 2));
    return m;
}

namespace
{
// These are indices for getParamValue, so their order must match the push_back order in
// makeSidechainCompInfo.
enum Param
{
    pThreshold,
    pRatio,
    pAttack,
    pRelease,
    pKnee,
    pMakeup,
    pKeyHp,
    pLookahead,
    pMix,
    pListen
};

class SidechainCompModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // 11 ms plus two samples leaves room for the longest Lookahead of 10 ms: at 48 kHz the
        // line has 530 samples and the longest delay is 480.
        delayLength = (int) std::ceil (newSampleRate * 0.011) + 2;
        delayLeft.assign ((size_t) delayLength, 0.0f);
        delayRight.assign ((size_t) delayLength, 0.0f);
        reset();
    }

    void reset() override
    {
        std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
        std::fill (delayRight.begin(), delayRight.end(), 0.0f);
        writePos = 0;
        envelope = 0.0f;
        hpLeft = hpRight = previousKeyLeft = previousKeyRight = 0.0f;
        // -1 lies outside the Key HP range, so the next process call works out the coefficient
        // again, which a new sample rate needs.
        cachedKeyHp = -1.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (delayLength <= 0)
        {
            out[0] = {};
            out[1] = {};
            return;
        }

        // Non-finite input becomes 0 here because the high-pass feeds back on itself and would
        // hold a NaN from then on.
        const StereoFrame audio { finite (in[0].left), finite (in[0].right) };
        const StereoFrame key = inputConnected[1] ? StereoFrame { finite (in[1].left), finite (in[1].right) } : audio;

        const float keyHp = getParamValue (pKeyHp);
        if (keyHp != cachedKeyHp)
        {
            cachedKeyHp = keyHp;
            hpCoefficient = std::exp (-2.0f * juce::MathConstants<float>::pi * keyHp / (float) sampleRate);
        }
        // One-pole high-pass: the change in the key is added to the last output and the sum decays
        // by the coefficient, so a constant key fades to 0.
        hpLeft = (hpLeft + key.left - previousKeyLeft) * hpCoefficient;
        hpRight = (hpRight + key.right - previousKeyRight) * hpCoefficient;
        previousKeyLeft = key.left;
        previousKeyRight = key.right;

        // The louder channel sets the level for both, so the stereo image stays put. The 1e-9
        // floor keeps log10 away from zero.
        const float m = juce::jmax (std::abs (hpLeft), std::abs (hpRight), 1.0e-9f);
        const float level = juce::jmax (20.0f * std::log10 (m), -120.0f);

        // The target is the gain change in dB, 0 or below. With ratio 6 the slope is 1/6 - 1 =
        // -0.833, so a key 12 dB over the threshold asks for -10 dB.
        const float over = level - getParamValue (pThreshold);
        const float slope = 1.0f / juce::jmax (getParamValue (pRatio), 1.0f) - 1.0f;
        const float w = getParamValue (pKnee);
        float target;
        // The knee is a parabola that meets both straight parts: with w = 6 it gives 0 at over =
        // -3 and slope * 3 at over = 3. A knee of 0 skips it and so avoids dividing by zero.
        if (w > 0.0f && std::abs (over) <= w * 0.5f)
            target = slope * (over + w * 0.5f) * (over + w * 0.5f) / (2.0f * w);
        else
            target = over > 0.0f ? slope * over : 0.0f;

        // An envelope above the target means the gain has to fall, which is the attack; otherwise
        // it recovers at the release time.
        const float time = envelope > target ? getParamValue (pAttack) : getParamValue (pRelease);
        const float coef = std::exp (-1.0f / (time * 0.001f * (float) sampleRate));
        envelope = coef * (envelope - target) + target;
        if (! std::isfinite (envelope))
            envelope = 0.0f;

        const float g = dynamics::dbToGain (getParamValue (pMakeup) + envelope);

        const int d = lookaheadSamples (getParamValue (pLookahead));
        // Written before it is read, so a lookahead of 0 gives back the current sample. d is at
        // most delayLength - 1, so one wrap is enough: position 3 less 10 in a 530-sample line
        // reads 523.
        delayLeft[(size_t) writePos] = audio.left;
        delayRight[(size_t) writePos] = audio.right;
        int readPos = writePos - d;
        if (readPos < 0)
            readPos += delayLength;
        const float delayedLeft = delayLeft[(size_t) readPos], delayedRight = delayRight[(size_t) readPos];
        if (++writePos >= delayLength)
            writePos = 0;

        const float mix = getParamValue (pMix) * 0.01f;
        // The dry part comes from the same delayed sample as the wet part, so the two stay in step
        // at any Mix.
        const float outLeft = delayedLeft * (1.0f - mix) + delayedLeft * g * mix;
        const float outRight = delayedRight * (1.0f - mix) + delayedRight * g * mix;

        if (getParamValue (pListen) > 0.5f)
            out[0] = { hpLeft, hpRight };
        else
            out[0] = { finite (outLeft), finite (outRight) };

        // Makeup and Mix are left out of this output, and an envelope of -100 dB or less is sent
        // as exactly 0.
        const float gain = envelope <= -100.0f ? 0.0f : dynamics::dbToGain (envelope);
        out[1] = { gain, gain };
    }

private:
    static float finite (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

    int lookaheadSamples (float ms) const noexcept
    {
        if (delayLength <= 0)
            return 0;
        return juce::jlimit (0, delayLength - 1, (int) (ms * 0.001 * sampleRate));
    }

    std::vector<float> delayLeft, delayRight;
    int delayLength = 0;
    int writePos = 0;
    float envelope = 0.0f;
    float hpCoefficient = 0.0f, cachedKeyHp = -1.0f;
    float hpLeft = 0.0f, hpRight = 0.0f, previousKeyLeft = 0.0f, previousKeyRight = 0.0f;
};
} // namespace

BRIMVALE_REGISTER_MODULE (SidechainCompModule, makeSidechainCompInfo)

} // namespace brimvale
