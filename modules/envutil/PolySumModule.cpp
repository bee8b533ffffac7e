/*
 * Turns a voice count into a smoothed gain for the audio and a level for a second output frame. In
 * process() the count is the one stored by setActiveInputCount(); in the per-voice paths it is
 * kept by noteOn() and resetVoice(). All paths share one gain, so updateGain() must step once a
 * sample rather than once a voice, and lastVoice is how the per-voice paths find the sample
 * boundary.
 */
#include "engine/ModuleRegistry.h"

#include <atomic>
#include <cmath>
#include <emmintrin.h>

ModuleInfo makePolySumInfo()
{
    ModuleInfo info;
    info.id = "util.polysum";
    info.name = "Polyphony Sum";
    info.description =
        "Counts the voices actually sounding and pulls the level down to match, so a chord does not "
        "arrive several times louder than a single note. Put it right before Audio Out. Amount is the "
        "law: 0.5 is 1/sqrt(N), correct for ordinary chords where different pitches sum as power; 1.0 is "
        "1/N, correct for unison stacks where voices sum as amplitude; 0 is bypass. Full compensation "
        "makes a six-note chord peak at exactly the level of one note, which is numerically right but "
        "often musically flat - try 0.35-0.45. Smooth ramps the gain so the staircase between voice "
        "counts does not click. Released voices keep counting until their tail has finished, so the gain "
        "does not jump mid-release. Needs a per-voice source upstream to see a count at all; with none it "
        "passes audio through untouched. Voices Out reports the live count as a modulation signal.";
    info.category = utilities;
    info.sortOrder = 0;

    auto voicesOut = PortInfo::controlOut ("voicesOut", "Voices Out");
    voicesOut.unipolar = true;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out"), voicesOut };
    info.params = { ParamInfo ("amount", "Amount", 0.0f, 1.0f, 0.5f, 0),
                    ParamInfo ("smooth", "Smooth", 1.0f, 500.0f, 40.0f, 0, "ms", true) };
    return info;
}

class PolySumModule final : public brimvale::SynthModule
{
public:
    void prepare (double newRate) override
    {
        sampleRate = newRate;
        reset();
    }

    // The cached target gain and coefficient survive a reset because they depend on nothing but
    // the values they are compared against. Gain returns to unity, so the next note does not
    // inherit the reduction of an old chord.
    void reset() override
    {
        for (auto& a : active)
            a = false;
        setCount (0);
        reportedCount = 0;
        gain = 1.0f;
        lastVoice = -1;
    }

    juce::String getSubtitle() const override
    {
        // Reads the atomic copy because voiceCount is a plain int. Relaxed order is enough, as no
        // other data is read on the strength of this number.
        const int n = shownCount.load (std::memory_order_relaxed);
        return n > 0 ? " [" + juce::String (n) + "]" : juce::String();
    }

    int getVoiceMode() const override { return 2; }
    bool runsInSubBlocks() const override { return true; }
    bool wantsActiveInputCount() const override { return true; }
    // Stored without touching voiceCount, so a report cannot disturb the count that the per-voice
    // paths build from notes.
    void setActiveInputCount (int sounding, int) override { reportedCount = sounding; }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        // Overwrites whatever noteOn() and resetVoice() counted, so in this path the reported
        // number decides the gain.
        setCount (reportedCount);
        updateGain();
        write (in, out);
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        // Voices run in rising order within a sample, so a voice number that
        // does not rise starts the next sample.
        if (lastVoice >= v)
            updateGain();
        lastVoice = v;
        write (in, out);
    }

    void processVoices (const int* voices, int count, const StereoFrame* in, int inStride, StereoFrame* out,
                        int outStride) override
    {
        // The same steps as processVoice; the count does not change within
        // the call, so its share is worked out once.
        const float share = (float) voiceCount / 24.0f;
        // Input is addressed by position in the list and output by voice number. With voices {2,
        // 5}, inStride 1 and outStride 2, in[0] goes to out[4] and in[1] to out[10], with the
        // share in the frame after each.
        for (int k = 0; k < count; ++k)
        {
            const int v = voices[k];
            if (lastVoice >= v)
                updateGain();
            lastVoice = v;
            const StereoFrame* x = in + k * inStride;
            StereoFrame* y = out + v * outStride;
            y[0] = { gain * x[0].left, gain * x[0].right };
            y[1] = { share, share };
        }
    }

    // A run: the gain steps once a sample as in processVoices (voices in
    // rising order), each voice one multiply of both channels, the sum and
    // the share written as one four-float row.
    void processVoiceBlock (const VoiceBlock& b) override
    {
        // The fast path needs room for two frames per voice, and strictly rising voices so that
        // the gain can step no more than once a sample. A repeated or falling number would step it
        // mid-list, so such runs go to the base class.
        bool rising = b.outStride >= 2;
        for (int k = 1; k < b.count; ++k)
            rising = rising && b.voices[k] > b.voices[k - 1];
        if (! rising)
        {
            SynthModule::processVoiceBlock (b);
            return;
        }
        // Must come before voices[0] and voices[count - 1] are read.
        if (b.count == 0)
            return;
        const __m128 share = _mm_set1_ps ((float) voiceCount / 24.0f);
        const int* voices = b.voices;
        const int count = b.count, first = voices[0], last = voices[count - 1];
        const int inStride = b.inStride, outStride = b.outStride;
        // Rows side by side, inputs too: two voices a register.
        const bool packed = last - first == count - 1 && inStride == 1 && outStride == 2;
        for (int s = 0; s < b.numSamples; ++s)
        {
            // Testing the first voice is enough because the rest rise. The first sample compares
            // with the voice left by the previous call; later ones find last >= first and step.
            if (lastVoice >= first)
                updateGain();
            lastVoice = last;
            const __m128 g = _mm_set1_ps (gain);
            const StereoFrame* x = b.in + s * b.inSampleStride;
            float* y = &b.out[s * b.outSampleStride].left;
            int k = 0;
            if (packed)
            {
                // A voice's row is two frames of two floats, so voice 3 starts at float 12.
                float* row = y + 4 * first;
                // Takes voices in pairs; with an odd count the last one falls through to the loop
                // below.
                for (; k + 1 < count; k += 2)
                {
                    // Holds L0 R0 L1 R1. The first store writes L0 R0 share share, and the shuffle
                    // picks the upper half to write L1 R1 share share.
                    const __m128 both = _mm_mul_ps (g, _mm_loadu_ps (&x[k].left));
                    _mm_storeu_ps (row + 4 * k, _mm_movelh_ps (both, share));
                    _mm_storeu_ps (row + 4 * k + 4, _mm_shuffle_ps (both, share, _MM_SHUFFLE (1, 0, 3, 2)));
                }
            }
            for (; k < count; ++k)
            {
                // Loads eight bytes, exactly one stereo frame, so the last voice does not read
                // beyond its input.
                const __m128 frame =
                    _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x + k * inStride)));
                _mm_storeu_ps (y + 2 * voices[k] * outStride, _mm_movelh_ps (_mm_mul_ps (g, frame), share));
            }
        }
    }

    void noteOn (int v, int, bool) override
    {
        // The active flag makes a re-strike of a sounding voice count once, and lets resetVoice()
        // take away only what was added.
        if (v >= 0 && v < maxVoices && ! active[v])
        {
            active[v] = true;
            setCount (voiceCount + 1);
        }
    }

    void resetVoice (int v) override
    {
        if (v >= 0 && v < maxVoices && active[v])
        {
            active[v] = false;
            // The floor at zero is needed because process() can replace voiceCount with a number
            // lower than the count of active flags.
            setCount (juce::jmax (0, voiceCount - 1));
        }
    }

private:
    void setCount (int n) noexcept
    {
        voiceCount = n;
        shownCount.store (n, std::memory_order_relaxed);
    }

    void updateGain() noexcept
    {
        const float amount = juce::jmin (getParamValue (0), 1.0f);
        // Zero or one voice, or an amount of zero, keeps unity as the target, and the gain still
        // glides back to it.
        float target = 1.0f;
        if (voiceCount > 1 && amount > 0.0f)
        {
            // One power per change of count or law, not per sample.
            if (voiceCount != targetCount || amount != targetAmount)
            {
                targetCount = voiceCount;
                targetAmount = amount;
                // Four voices at amount 0.5 give 0.5; at amount 1.0 they give 0.25.
                targetGain = std::pow ((float) voiceCount, -amount);
            }
            target = targetGain;
        }
        // The floor keeps the divisor below from reaching zero.
        const float smoothMs = juce::jmax (getParamValue (1), 0.1f);
        if (smoothMs != coefficientMs || sampleRate != coefficientRate)
        {
            coefficientMs = smoothMs;
            coefficientRate = sampleRate;
            // The divisor is the time constant in samples. For 40 ms at 48000 Hz it is 1920, so
            // after 1920 steps the gain has covered about 63% of the way to a fixed target.
            coefficient = std::exp (-1.0f / (smoothMs * (float) juce::jmax (sampleRate, 1.0) * 0.001f));
        }
        gain += (1.0f - coefficient) * (target - gain);
    }

    void write (const StereoFrame* in, StereoFrame* out) noexcept
    {
        out[0] = { gain * in[0].left, gain * in[0].right };
        // The count as a fraction of 24, so 6 voices give 0.25. It follows the count at once,
        // without the gain's smoothing.
        const float share = (float) voiceCount / 24.0f;
        out[1] = { share, share };
    }

    bool active[maxVoices] = {};
    int voiceCount = 0;
    int reportedCount = 0;
    float gain = 1.0f;
    int lastVoice = -1;
    std::atomic<int> shownCount { 0 };

    // The negative starting values match no real setting, which forces the first power and the
    // first coefficient to be worked out.
    int targetCount = -1;
    float targetAmount = -1.0f, targetGain = 1.0f;
    float coefficientMs = -1.0f, coefficient = 0.0f;
    double coefficientRate = 0.0;
};

BRIMVALE_REGISTER_MODULE (PolySumModule, makePolySumInfo)
