/*
 * Shapes a signal towards vowel sounds with three parallel band-passes per channel. Each frame,
 * the vowel position is turned into a pair of neighbouring table rows and a blend between them,
 * which set the frequency and weight of every band. A band runs through one to four filter stages
 * in series, and the weighted bands are summed, saturated and mixed with the dry input. Voices and
 * the global run go through the same code and differ only in the slot of state they use.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "filter.formant": a bank of three vowel band-passes morphing over A E I O
// U, with cascaded stages and per-channel formant shifts.
class FormantFilterModule : public SynthModule
{
public:
    static constexpr int slots = moduleVoices + 1; // the voices, then the global run

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }
    void reset() override
    {
        for (int s = 0; s < slots; ++s)
            resetVoice (s);
    }
    int voiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override { run (moduleVoices, in, out); }
    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override { run (v, in, out); }
    void resetVoice (int s) override
    {
        if (s < 0 || s >= slots)
            return;
        for (auto& channel : state[s])
            for (auto& formant : channel)
                for (auto& stage : formant)
                    stage = {};
    }

private:
    struct Stage
    {
        float low = 0.0f, band = 0.0f;
    };

    void run (int s, const StereoFrame* in, StereoFrame* out) noexcept
    {
        // Anything outside the slots is passed through untouched, so no state is read or written
        // out of bounds.
        if (s < 0 || s >= slots)
        {
            out[0] = in[0];
            return;
        }
        if (iVowel < 0)
        {
            static const char* const ids[] = { "vowel", "size",  "resonance", "vowelMod", "dryWet",
                                               "level", "poles", "slope",     "shapeL",   "shapeR" };
            for (int i = 0; i < 10; ++i)
                index[i] = getParameterIndex (ids[i]);
            // Set last, as the mark that the lookup is done. The index array starts at zero and
            // could not show that by itself.
            iVowel = index[0];
        }
        // One row per vowel, one column per band, in Hz. The weights below use the same layout.
        static const float F[5][3] = {
            { 730, 1090, 2440 }, { 530, 1840, 2480 }, { 270, 2290, 3010 }, { 570, 840, 2410 }, { 300, 870, 2240 }
        };
        static const float A[5][3] = {
            { 1, 0.5f, 0.2f }, { 1, 0.32f, 0.16f }, { 1, 0.2f, 0.13f }, { 1, 0.45f, 0.1f }, { 1, 0.28f, 0.08f }
        };
        auto value = [this] (int i) { return getModulated (index[i]); };

        const float u = inputConnected[1] ? finiteOrZero (in[1].left) : 0.0f;
        const float p = value (3) * 0.01f * u + value (0) * 0.01f;
        int h = 0;
        float t = 0.0f;
        // A negative position stays on the first vowel. So does a NaN, which fails the test and
        // never reaches the cast to int.
        if (p >= 0.0f)
        {
            // Five vowels make four gaps: a position of 0.6 becomes 2.4, so 60 % of row 2 is mixed
            // with 40 % of row 3. At 1 the result is row 4 with no blend, and h2 is capped so that
            // it does not run past the table.
            const float y = std::min (p, 1.0f) * 4.0f;
            h = juce::jlimit (0, 4, (int) y);
            t = y - (float) h;
        }
        const int h2 = std::min (h + 1, 4);
        // Size is in semitones and scales all three bands together, so 12 doubles every frequency.
        const float z = std::exp2 (value (1) / 12.0f);
        // This is damping, so smaller means narrower and longer ringing: resonance 88 gives about
        // 0.14. The floor of 0.02 always leaves some.
        const float q = juce::jlimit (0.02f, 1.0f, 1.0f - 0.0098f * value (2));
        const float mix = juce::jlimit (0.0f, 1.0f, value (4) * 0.01f);
        const float polesValue = value (6);
        const int n = polesValue > 0.0f ? std::min ((int) polesValue, 4) : 1;
        // A value between 0 and 1 is cut to 0 by the cast above and brought back to one stage
        // here. The upper cap of 4 matches the state array.
        const int stages = std::max (n, 1);
        const float k = juce::jlimit (0.0f, 1.0f, value (7));
        const float norm = std::sqrt ((float) stages);
        const float level = value (5);

        const float x[2] = { in[0].left, in[0].right };
        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            // Moves one channel's bands by up to half an octave either way, a factor of about 1.41
            // at full shape.
            const float shift = std::exp2 (0.5f * value (c == 0 ? 8 : 9));
            float sum = 0.0f;
            for (int j = 0; j < 3; ++j)
            {
                // Limited after all shifts are applied, so that size and shape together cannot
                // push a band past 0.22 of the sample rate, or 10560 Hz at 48000 Hz.
                const float freq = juce::jlimit (60.0f, (float) (0.22 * sampleRate),
                                                 ((1.0f - t) * F[h][j] + t * F[h2][j]) * z * shift);
                const float a = (1.0f - t) * A[h][j] + t * A[h2][j];
                const float w = 2.0f * std::sin (piF * freq / (float) sampleRate);
                float y = x[c], lastInput = y;
                for (int i = 0; i < stages; ++i)
                {
                    auto& st = state[s][c][j][i];
                    lastInput = y;
                    // The order counts: the band update must see the low value just computed. With
                    // both taken from the previous frame, a narrow band would grow instead of
                    // decaying.
                    st.low += w * st.band;
                    st.band = (y - st.low - q * st.band) * w + st.band;
                    // Restarts just this stage, which then hands silence to the next one.
                    if (! std::isfinite (st.band) || ! std::isfinite (st.low))
                        st = {};
                    y = st.band;
                }
                // lastInput is what went into the final stage, so slope fades between one stage
                // fewer and the full chain. With a single stage that would be the unfiltered
                // input, hence the separate case.
                const float output = stages > 1 ? (1.0f - k) * lastInput + k * y : y;
                sum += output * a / norm;
            }
            // Level comes after the tanh, so it sets the peak of the wet signal instead of adding
            // saturation.
            result[c] = std::tanh (0.9f * sum) * level * mix + (1.0f - mix) * x[c];
        }
        out[0] = { result[0], result[1] };
    }

    // Indexed by slot, channel, band and stage.
    Stage state[slots][2][3][4];
    int index[10] = {};
    int iVowel = -1;
};

namespace
{
ModuleInfo makeFormantInfo()
{
    auto m =
        describe ("filter.formant", "Formant Filter", 2, 6,
                  "The Formant module's vowel bank aimed at whatever you patch in: three band-passes on the peaks of "
                  "A E I O U, with Vowel morphing between them, so a saw pad turns into a choir and a drum loop "
                  "starts talking. Vowel In wants an LFO for talking pads. Flexible lane: fed per-voice, each note "
                  "can hold its own vowel.");
    m.ports = { audioIn(), controlIn ("vowelIn", "Vowel In"), audioOut() };
    m.params = {
        ParamInfo::continuous ("vowel", "Vowel", 0.0f, 100.0f, 0.0f, 0, "%"),
        ParamInfo::continuous ("size", "Size", -12.0f, 12.0f, 0.0f, 0, "st"),
        ParamInfo::continuous ("resonance", "Resonance", 0.0f, 100.0f, 88.0f, 0, "%"),
        ParamInfo::continuous ("vowelMod", "Vowel Mod", -100.0f, 100.0f, 0.0f, 1, "%"),
        ParamInfo::continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 1, "%"),
        ParamInfo::continuous ("level", "Level", 0.0f, 4.0f, 1.6f, 1),
        ParamInfo::continuous ("poles", "Poles", 1.0f, 4.0f, 1.0f, 2, {}, false, 1.0f),
        ParamInfo::continuous ("slope", "Slope", 0.0f, 1.0f, 1.0f, 2),
        ParamInfo::continuous ("shapeL", "Shape L", -1.0f, 1.0f, 0.0f, 2),
        ParamInfo::continuous ("shapeR", "Shape R", -1.0f, 1.0f, 0.0f, 2),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (formantRegistered, ::brvl_wavelorn::FormantFilterModule,
                               ::brvl_wavelorn::makeFormantInfo)
