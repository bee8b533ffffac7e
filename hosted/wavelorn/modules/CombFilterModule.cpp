/*
 * Makes a signal ring at a pitch by feeding a delay line back on itself, and can blend that with a
 * plain feed-forward comb. Each slot owns four stretches of memory, two per channel: one holds the
 * recirculating signal, the other the bare input. Both are read at the same delay before either is
 * written at the slot's shared write position. The sizes come from prepare, and until it has run
 * the audio passes through unchanged.
 */
#include "engine/UntouchedZeros.h"
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "filter.combfilter": a delay one wavelength long fed back on itself, per
// voice or global (slot 24). The pitch input counts only while it is wired.
class CombFilterModule : public SynthModule
{
public:
    static constexpr int slots = moduleVoices + 1;

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // Room for one period of the lowest frequency, 20 Hz, plus a few samples for
        // interpolation: 2404 at 48000 Hz.
        lineLength = (int) std::ceil (newSampleRate / 20.0) + 4;
        ::brimvale::assignZeros (lines, (size_t) lineLength * slots * 2);
        ::brimvale::assignZeros (history, lines.size());
        reset();
    }
    void reset() override
    {
        ::brimvale::zeroWritten (lines);
        ::brimvale::zeroWritten (history);
        for (auto& s : state)
            s = {};
    }
    void resetVoice (int v) override
    {
        // The global slot is accepted here as well as the voices. The empty test covers calls that
        // come before prepare.
        if (v < 0 || v >= slots || lines.empty())
            return;
        for (int c = 0; c < 2; ++c)
        {
            std::fill_n (line (lines, v, c), lineLength, 0.0f);
            std::fill_n (line (history, v, c), lineLength, 0.0f);
        }
        state[v] = {};
    }
    int voiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (moduleVoices, in, out); }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        if (lines.empty() || v < 0 || v >= slots)
        {
            out[0] = in[0];
            return;
        }
        if (index[0] < 0)
        {
            static const char* const ids[] = { "freq", "feedback", "damping", "blend", "pitchDepth", "dryWet" };
            for (int i = 0; i < 6; ++i)
                index[i] = getParameterIndex (ids[i]);
        }
        float f = getModulated (index[0]);
        // Full depth maps an input of 1 to 60 semitones, so 0.2 is an octave and turns 220 Hz into
        // 440 Hz.
        if (inputConnected[1])
            f *= std::exp2 (finiteOrZero (in[1].left) * 60.0f * getModulated (index[4]) * 0.01f / 12.0f);
        // Written as "at least 20" so that a NaN, which fails every comparison, also ends up at 20
        // Hz.
        f = f >= 20.0f ? std::min ({ f, (float) (0.45 * sampleRate), 8000.0f }) : 20.0f;
        // 220 Hz at 48000 Hz gives about 218.18 samples. The cap leaves room for the older
        // neighbour that read() interpolates with.
        const float delay = std::min ((float) sampleRate / f, (float) (lineLength - 2));
        // Kept below 1 in size so that the loop loses a little on every pass and the ringing dies
        // away.
        const float fb = juce::jlimit (-0.995f, 0.995f, getModulated (index[1]) * 0.01f);
        const float blend = juce::jlimit (0.0f, 1.0f, getModulated (index[3]) * 0.01f);
        const float w = juce::jlimit (0.0f, 1.0f, getModulated (index[5]) * 0.01f);
        // The value is scaled straight to a low-pass cutoff in Hz, so 45 means 9000 Hz and larger
        // values let more treble go round the loop.
        const float fd = getModulated (index[2]) * 200.0f;
        const float cutoff = fd < 200.0f ? 200.0f : std::min (fd, (float) (0.45 * sampleRate));
        const float p = std::exp (-2.0f * piF * cutoff / (float) sampleRate);

        auto& s = state[v];
        const float x[2] = { in[0].left, in[0].right };
        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            float* fbLine = line (lines, v, c);
            float* dryLine = line (history, v, c);
            float& m = s.lowpass[c];
            // One-pole low-pass inside the loop: highs fade faster than lows with each round trip,
            // much as on a plucked string.
            m += (1.0f - p) * (read (fbLine, s.writeIndex, delay) - m);
            // y recirculates, since it is what gets stored back in its line. z adds just one
            // delayed copy of the input, because its line never receives any feedback.
            const float y = x[c] + fb * m;
            const float z = x[c] + fb * read (dryLine, s.writeIndex, delay);
            if (std::isfinite (y) && std::isfinite (z))
            {
                // Bounds what can build up in the loop when input arrives at the resonant pitch.
                fbLine[s.writeIndex] = juce::jlimit (-8.0f, 8.0f, y);
                dryLine[s.writeIndex] = x[c];
                result[c] = std::tanh (0.7f * ((1.0f - blend) * z + blend * y)) * 1.2f * w + (1.0f - w) * x[c];
            }
            else
            {
                // A non-finite value would circulate for good: clear the channel.
                std::fill_n (fbLine, lineLength, 0.0f);
                std::fill_n (dryLine, lineLength, 0.0f);
                // The filter memory lives outside the lines, so clearing those alone would let the
                // bad value back in on the next frame.
                m = 0.0f;
                result[c] = 0.0f;
            }
        }
        s.writeIndex = (s.writeIndex + 1) % lineLength;
        out[0] = { result[0], result[1] };
    }

    int getLineLength() const noexcept { return lineLength; }

private:
    struct Slot
    {
        int writeIndex = 0;
        float lowpass[2] = {};
    };

    // Lines lie end to end, left then right for each slot: slot 3, right channel starts at 7 *
    // lineLength.
    float* line (::brimvale::UntouchedZerosVector<float>& buffer, int v, int c) noexcept
    {
        return buffer.data() + (size_t) lineLength * (size_t) (2 * v + c);
    }

    float read (const float* r, int writeIndex, float delay) const noexcept
    {
        // The slot at writeIndex has not been written yet for this frame, so the nearest valid
        // sample is one step back.
        delay = std::max (delay, 1.0f);
        const int whole = (int) delay;
        const float fraction = delay - (float) whole;
        // Adding the length first keeps the left side of % from going negative, as C++ would then
        // return a negative index.
        const int i = (writeIndex - whole + lineLength) % lineLength;
        const int j = (i - 1 + lineLength) % lineLength;
        // Moves from the newer sample towards the older one: a delay of 218.18 takes 82 % of the
        // sample 218 back and 18 % of the one before it.
        return r[i] + (r[j] - r[i]) * fraction;
    }

    // Every voice slot's lines, taken page by page as a voice first writes them.
    ::brimvale::UntouchedZerosVector<float> lines, history;
    Slot state[slots];
    int lineLength = 2;
    int index[6] = { -1, -1, -1, -1, -1, -1 };
};

namespace
{
// The order of the ports matters: the pitch input is second, and processVoice reads it as in[1].
ModuleInfo makeCombInfo()
{
    auto m =
        describe ("filter.combfilter", "Comb Filter", 2, 5,
                  "An actual delay-line comb unlike Midtine: A delay one wavelength long fed back on itself, so it "
                  "rings at a pitch. Positive Feedback reinforces every harmonic, negative cancels the even ones for "
                  "a hollow clarinet tone, and the extremes self-oscillate. Pitch In takes KeyTrack or a Step Seq's "
                  "Pitch Out (semitones/60) - KeyTrack straight in turns a Noise module into a Karplus-Strong string.");
    m.ports = { audioIn(), controlIn ("pitchIn", "Pitch In"), audioOut() };
    m.params = {
        ParamInfo::continuous ("freq", "Freq", 20.0f, 8000.0f, 220.0f, 0, "Hz", true),
        ParamInfo::continuous ("feedback", "Feedback", -99.0f, 99.0f, 80.0f, 0, "%"),
        ParamInfo::continuous ("damping", "Damping", 0.0f, 100.0f, 45.0f, 0, "%"),
        ParamInfo::continuous ("blend", "Blend", 0.0f, 100.0f, 100.0f, 1, "%"),
        ParamInfo::continuous ("pitchDepth", "Pitch Depth", 0.0f, 100.0f, 100.0f, 1, "%"),
        ParamInfo::continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 1, "%"),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (combRegistered, ::brvl_wavelorn::CombFilterModule, ::brvl_wavelorn::makeCombInfo)
