/*
 * Defines and registers a pitched comb filter that runs once per voice slot or in the global slot.
 * Each channel has two rings: one stores the feedback comb's own output and the other the plain
 * input, giving a feedback and a feedforward comb that Blend mixes. The mix is soft-clipped and
 * then crossfaded with the dry signal. prepare must size the rings first; until then audio passes
 * straight through. getFilterResponse repeats the same structure as a linear formula, so a change
 * to the signal path belongs there too.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

#include <vector>

namespace brimvale
{
using namespace filtermath;

namespace
{
enum Param
{
    pFreq,
    pFeedback,
    pDamping,
    pBlend,
    pPitchDepth,
    pDryWet
};

// Slots 0..23 are the voices, slot 24 the global run.
constexpr int numSlots = maxVoices + 1;
constexpr int globalSlot = maxVoices;
} // namespace

static ModuleInfo makeCombFilterInfo()
{
    ModuleInfo m;
    m.id = "filter.combfilter";
    m.name = "Comb Filter";
    m.description =
        "An actual delay-line comb unlike Midtine: A delay one wavelength long fed back on itself, so it rings "
        "at a pitch. Positive Feedback reinforces every harmonic, negative cancels the even ones for a hollow "
        "clarinet tone, and the extremes self-oscillate. Pitch In takes KeyTrack or a Step Seq's Pitch Out "
        "(semitones/60) - KeyTrack straight in turns a Noise module into a Karplus-Strong string.";
    m.category = filters;
    m.sortOrder = 5;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("pitchIn", "Pitch In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("freq", "Freq", 20.0f, 8000.0f, 220.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("feedback", "Feedback", -99.0f, 99.0f, 80.0f, 0, "%"));
    m.params.push_back (ParamInfo ("damping", "Damping", 0.0f, 100.0f, 45.0f, 0, "%"));
    m.params.push_back (ParamInfo ("blend", "Blend", 0.0f, 100.0f, 100.0f, 1, "%"));
    m.params.push_back (ParamInfo ("pitchDepth", "Pitch Depth", 0.0f, 100.0f, 100.0f, 1, "%"));
    m.params.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 1, "%"));
    return m;
}

namespace
{
class CombFilterModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // The lowest pitch, 20 Hz, needs the longest delay: 2400 samples at 48000 Hz, so length is
        // 2404. The extra cells leave room for the interpolation neighbour.
        length = (int) std::ceil (newSampleRate / 20.0) + 4;
        feedbackLine.assign ((size_t) length * numSlots * 2, 0.0f);
        inputHistory.assign ((size_t) length * numSlots * 2, 0.0f);
        // The cached coefficient also depends on the sample rate, but the lookup key is only the
        // cutoff, so it must be dropped here.
        dampingCache.valid = false;
        reset();
    }

    // Rings are not wiped: a slot reads a cell only once it has been written
    // since its last reset, so a reset (run on every graph swap) costs nothing
    // however long the rings are.
    void reset() override
    {
        for (auto& s : slots)
            s = {};
    }

    void resetVoice (int voice) override
    {
        // The bound is numSlots rather than maxVoices, so the global slot can be reset too.
        if (voice < 0 || voice >= numSlots || feedbackLine.empty())
            return;
        slots[(size_t) voice] = {};
    }

    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processSlot (globalSlot, in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override { processSlot (voice, in, out); }

    bool getFilterResponse (const float* frequencies, float* levels, int count) override
    {
        const double sr = sampleRate;
        double d = sr / juce::jlimit (20.0, std::min (0.45 * sr, 8000.0), (double) knobs[pFreq]);
        // Matches the delay limits in read. Before prepare length is 2, and the inner maximum then
        // holds the delay at one sample.
        d = d < 1.0 ? 1.0 : std::min (d, (double) std::max (length - 2, 1));
        const int n = (int) std::floor (d);
        const double frac = d - n;

        const double fb = juce::jlimit (-0.995, 0.995, knobs[pFeedback] * 0.01);
        const double blend = juce::jlimit (0.0, 1.0, knobs[pBlend] * 0.01);
        const double w = juce::jlimit (0.0, 1.0, knobs[pDryWet] * 0.01);
        const double p = std::exp (-2.0 * pi * dampingCutoff (knobs[pDamping]) / sr);

        for (int i = 0; i < count; ++i)
        {
            const double omega = 2.0 * pi * frequencies[i] / sr;
            const Complex z1 = std::polar (1.0, -omega);
            // The fractional delay is a linear mix of n and n + 1 samples, just as read
            // interpolates.
            const Complex delay = std::polar (1.0, -omega * n) * ((1.0 - frac) + frac * z1);
            const Complex lowpass = (1.0 - p) / (1.0 - p * z1);
            const Complex feedbackComb = 1.0 / (1.0 - fb * lowpass * delay);
            // 0.84 is the quiet-signal gain of the output stage in processSlot, 0.7 inside the
            // tanh times 1.2 outside.
            const Complex t = (1.0 - w) + 0.84 * w * ((1.0 - blend) * (1.0 + fb * delay) + blend * feedbackComb);
            levels[i] = levelDb (std::abs (t));
        }
        return true;
    }

private:
    struct Slot
    {
        int writePos = 0;
        int written = 0; // cells written since the slot's last reset, at most the ring length
        float lowpass[2] = {};
    };

    float dampingCutoff (float damping) const noexcept
    {
        // A setting of 45 gives 9000 Hz, and settings below 1 are held at 200 Hz.
        const float fd = damping * 200.0f;
        return fd < 200.0f ? 200.0f : juce::jmin (fd, (float) (0.45 * sampleRate));
    }

    float* ring (std::vector<float>& lines, int slot, int channel) noexcept
    {
        // Rings lie end to end, left then right for each slot, so the right channel of slot 3 is
        // ring 7.
        return lines.data() + (size_t) (channel + 2 * slot) * (size_t) length;
    }

    float read (const float* r, const Slot& s, float delay) const noexcept
    {
        // Stopping at length - 2 keeps the older neighbour, whole + 1 samples back, inside the
        // ring.
        delay = delay >= 1.0f ? juce::jmin (delay, (float) (length - 2)) : 1.0f;
        const int whole = (int) delay;
        const float frac = delay - (float) whole;
        // writePos is the cell about to be written, so going back whole cells gives the value from
        // whole frames ago. Adding length first keeps the index from going negative.
        const int i = (s.writePos + length - whole) % length;
        // Cells older than the last reset may hold another note's sound and count as zero. With a
        // delay of 218 samples, a slot reset 100 frames ago still reads silence.
        const float a = whole <= s.written ? r[i] : 0.0f;
        const float b = whole + 1 <= s.written ? r[(i - 1 + length) % length] : 0.0f;
        return a + (b - a) * frac;
    }

    void processSlot (int slot, const StereoFrame* in, StereoFrame* out) noexcept
    {
        if (feedbackLine.empty() || slot < 0 || slot >= numSlots)
        {
            out[0] = in[0];
            return;
        }

        float f = getParamValue (pFreq);
        // An input of 1 means 60 semitones at full depth, so 0.2 is 12 semitones and lifts 220 Hz
        // to 440 Hz.
        if (inputConnected[1])
            f *= std::pow (2.0f, in[1].left * 60.0f * getParamValue (pPitchDepth) * 0.01f / 12.0f);
        // A non-finite pitch lands on the lowest pitch rather than in the ring index.
        f = f >= 20.0f ? juce::jmin (f, (float) (0.45 * sampleRate), 8000.0f) : 20.0f;
        const float delay = (float) sampleRate / f;

        // The loop lowpass and the interpolation do not amplify, so a factor below 1 in size makes
        // the recirculating signal decay.
        const float fb = juce::jlimit (-0.995f, 0.995f, getParamValue (pFeedback) * 0.01f);
        const float blend = juce::jlimit (0.0f, 1.0f, getParamValue (pBlend) * 0.01f);
        const float w = juce::jlimit (0.0f, 1.0f, getParamValue (pDryWet) * 0.01f);
        const float p = dampingCache.get (dampingCutoff (getParamValue (pDamping)), [this] (float fd) {
            return std::exp (-2.0f * piF * fd / (float) sampleRate);
        });

        auto& s = slots[(size_t) slot];
        for (int c = 0; c < 2; ++c)
        {
            float* line = ring (feedbackLine, slot, c);
            float* history = ring (inputHistory, slot, c);
            const float x = c == 0 ? in[0].left : in[0].right;

            float& m = s.lowpass[c];
            // The lowpass sits inside the feedback loop, so a recirculating sound is filtered
            // again on each pass. The history read below is not filtered.
            m += (1.0f - p) * (read (line, s, delay) - m);
            const float y = x + fb * m;
            const float z = x + fb * read (history, s, delay);

            float result;
            if (std::isfinite (y) && std::isfinite (z))
            {
                // The limit applies to the stored sample only; the output below uses y itself.
                line[s.writePos] = juce::jlimit (-8.0f, 8.0f, y);
                history[s.writePos] = x;
                // The tanh holds the wet part within 1.2 either way before w scales it, while the
                // dry part is not shaped.
                result = std::tanh (0.7f * ((1.0f - blend) * z + blend * y)) * 1.2f * w + (1.0f - w) * x;
            }
            else
            {
                // A non-finite value would stay in the ring for good: clear this channel.
                std::fill (line, line + length, 0.0f);
                // written can stay as it is, since the cells it covers now hold zeros; the other
                // channel shares that count and keeps its sound.
                std::fill (history, history + length, 0.0f);
                m = 0.0f;
                result = 0.0f;
            }
            (c == 0 ? out[0].left : out[0].right) = result;
        }

        // Both channels and both rings share this position, so it moves only after the channel
        // loop.
        s.writePos = (s.writePos + 1) % length;
        // Capping at length is enough for the checks in read and stops the counter from
        // overflowing on long runs.
        s.written = juce::jmin (s.written + 1, length);
    }

    int length = 2;
    std::vector<float> feedbackLine, inputHistory;
    std::array<Slot, numSlots> slots {};
    OneEntryCache dampingCache;
};

} // namespace

BRIMVALE_REGISTER_MODULE (CombFilterModule, makeCombFilterInfo)

} // namespace brimvale
