/*
 * Filters each voice through one to four identical bandpass stages whose centre can snap to a
 * musical scale and glide between notes. For each sample, frequency and modulation become a note
 * number, which is locked, glided and turned back into a frequency for the filter coefficients.
 * Filter states and glide position are kept per voice. The response curve is worked out separately
 * from the knobs, with the same limits and formulas, so a change to the filter has to be made in
 * both places.
 */
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"
#include "modules/filter/FilterMath.h"

namespace brimvale
{
using namespace filtermath;

namespace
{
// Pitch classes above the root of each Note Lock choice, bit 0 = root.
constexpr int bits (std::initializer_list<int> classes)
{
    // For example { 0, 7 } gives 1 + 128 = 129.
    int mask = 0;
    for (int c : classes)
        mask |= 1 << c;
    return mask;
}

// Indexed by the Note Lock choice, so the entries must follow the order of its options. Entry 0 is
// Off and is not looked up, as lockNote() returns before that.
constexpr int scaleMasks[12] = {
    0,
    0xfff,
    bits ({ 0, 2, 4, 5, 7, 9, 11 }),
    bits ({ 0, 2, 3, 5, 7, 8, 10 }),
    bits ({ 0, 2, 4, 7, 9 }),
    bits ({ 0, 3, 5, 7, 10 }),
    bits ({ 0, 3, 5, 6, 7, 10 }),
    bits ({ 0, 2, 3, 5, 7, 9, 10 }),
    bits ({ 0, 2, 3, 5, 7, 8, 11 }),
    bits ({ 0, 2, 4, 6, 8, 10 }),
    bits ({ 0, 7 }),
    bits ({ 0 }),
};

// Keeps n identical stages about as wide as one: sqrt(2^(1/n) - 1).
constexpr float stageFactors[4] = { 1.0f, 0.644f, 0.51f, 0.435f };

// Far outside these notes the centre sits on its 10 Hz or top limit anyway;
// holding the note here keeps the lock's candidate loop short and finite.
constexpr float lowestNote = -100.0f, highestNote = 300.0f;

// The values are parameter indices and must match the order in which makeBandpassInfo() adds them.
enum Param
{
    pFreq,
    pQ,
    pSlope,
    pLock,
    pRoot,
    pFine,
    pGlide,
    pGain,
    pMix,
    pModDepth
};
} // namespace

static ModuleInfo makeBandpassInfo()
{
    ModuleInfo m;
    m.id = "filter.bandpass";
    m.name = "Bandpass";
    m.description =
        "Lets one band through, 0 dB at its centre: Q from 0.3 (wider than two octaves) to 150 (one singing "
        "partial), Slope 12 to 48 dB/oct. Note Lock rounds the centre to the nearest note of a scale on Root "
        "(Fine shifts it), Glide slides between notes - turning Freq steps through the scale, an LFO on Mod "
        "In plays arpeggios through the band. Gain and Dry/Wet after it. Per voice when fed per voice.";
    m.category = filters;
    m.sortOrder = 21;
    m.columnTitles[2] = "Note Lock";
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("modIn", "Mod In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("freq", "Freq", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("q", "Q", 0.3f, 150.0f, 4.0f, 0, {}, true));
    m.params.push_back (
        ParamInfo::makeChoice ("slope", "Slope", { "12 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct" }, 0, 1, 2));
    m.params.push_back (
        ParamInfo::makeChoice ("lock", "Note Lock",
                               { "Off", "Chromatic", "Major", "Minor", "Penta Major", "Penta Minor", "Blues", "Dorian",
                                 "Harmonic Minor", "Whole Tone", "Fifths", "Octaves" },
                               0, 2, 2));
    m.params.push_back (ParamInfo::makeChoice (
        "root", "Root", getPitchClassNames(), 0, 2, 1));
    m.params.push_back (ParamInfo ("fine", "Fine", -100.0f, 100.0f, 0.0f, 3, "ct"));
    m.params.push_back (ParamInfo ("glide", "Glide", 0.0f, 1000.0f, 30.0f, 3, "ms"));
    m.params.push_back (ParamInfo ("gain", "Gain", -24.0f, 24.0f, 0.0f, 4, "dB"));
    m.params.push_back (ParamInfo ("mix", "Dry/Wet", 0.0f, 100.0f, 100.0f, 4, "%"));
    m.params.push_back (ParamInfo ("modDepth", "Mod Depth", -100.0f, 100.0f, 0.0f, 0, "%"));
    return m;
}

namespace
{
class BandpassModule : public PerVoiceStateModule<2>
{
public:
    // Rounds a note to the nearest note of the chosen scale (ties go down).
    static float lockNote (float note, float lock, float root, float fine) noexcept
    {
        // With the lock off the note comes back untouched, so Root and Fine then have no effect.
        const int scale = juce::jmin ((int) std::round (lock), 11);
        if (scale <= 0)
            return note;

        const float shift = fine * 0.01f;
        const int rootClass = juce::jlimit (0, 11, (int) std::round (root));
        // Fine moves the whole scale: it is taken off before the search and added back after. With
        // C major, note 61 and Fine +50, t is 60.5, the nearest member is 60 and the result is
        // 60.5.
        const float t = juce::jlimit (lowestNote, highestNote, note - shift);
        const int mask = scaleMasks[scale];

        bool found = false;
        int best = 0;
        float bestDistance = 0.0f;
        // An octave to each side is enough, since each mask has at least one note per octave.
        // Candidates rise and only a strictly smaller distance wins, so 61 in C major, equally far
        // from 60 and 62, gives 60.
        for (int m = (int) std::floor (t) - 12, last = (int) std::ceil (t) + 12; m <= last; ++m)
        {
            // The second modulo is for negative differences, where % yields a negative remainder:
            // -1 becomes 11.
            const int pitchClass = ((m - rootClass) % 12 + 12) % 12;
            if ((mask >> pitchClass) & 1)
            {
                const float distance = std::abs ((float) m - t);
                if (! found || distance < bestDistance)
                {
                    found = true;
                    best = m;
                    bestDistance = distance;
                }
            }
        }
        return found ? (float) best + shift : t + shift;
    }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // The cache is looked up by glide time alone, but its value also depends on the sample
        // rate. The angle caches need no such step, as the rate is already part of their key.
        glideCache.valid = false;
        reset();
    }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void resetVoice (int voice) override
    {
        if (voice < 0 || voice >= maxVoices)
            return;
        auto& v = voices[(size_t) voice];
        for (auto& channel : v.stages)
            for (auto& s : channel)
                s = {};
        // Negative marks a voice without a position yet, so its first sample starts on the target
        // instead of sweeping to it.
        v.glidePosition = -1.0f;
    }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        auto& v = voices[(size_t) voice];
        const float freq = getParamValue (pFreq);
        // Note numbers with 69 at 440 Hz. The floor of 10 Hz keeps the logarithm's argument above
        // zero.
        const float baseNote = 12.0f * std::log2 (juce::jmax (freq, 10.0f) / 440.0f) + 69.0f;
        // Full depth spans 60 semitones, five octaves, per unit of Mod In: depth 50 % with 0.2
        // moves the note by 6.
        float note = baseNote + getParamValue (pModDepth) * 0.01f * 60.0f * in[1].left;
        // A NaN note would become the glide position and stay there, the
        // band dry for good; a non-finite Mod In counts as none.
        if (! std::isfinite (note))
            note = baseNote;
        note = juce::jlimit (lowestNote, highestNote, note);

        const float target = lockNote (note, getParamValue (pLock), getParamValue (pRoot), getParamValue (pFine));

        if (v.glidePosition < 0.0f)
            v.glidePosition = target;
        const float glideMs = getParamValue (pGlide);
        // Very short times jump straight to the target, which also keeps a zero out of the
        // division below.
        if (glideMs > 0.5f)
        {
            // A one-pole glide that covers about 63 % of the distance in the set time, 1440
            // samples for 30 ms at 48 kHz. It runs on notes, so an octave takes equally long at
            // any pitch.
            const float c = glideCache.get (
                glideMs, [this] (float ms) { return std::exp (-1.0f / ((float) sampleRate * ms * 0.001f)); });
            v.glidePosition += (1.0f - c) * (target - v.glidePosition);
        }
        else
        {
            v.glidePosition = target;
        }

        float f = 440.0f * std::pow (2.0f, (v.glidePosition - 69.0f) / 12.0f);
        // Staying below half the sample rate keeps the tangent finite and positive.
        f = f < 10.0f ? 10.0f : juce::jmin (f, (float) (0.47 * sampleRate));
        const float u = f * piF / (float) sampleRate;
        // The tangent cancels the frequency warping of the bilinear transform, so the peak falls
        // on f itself.
        const float g = v.angleCache.get (u, [] (float a) { return std::tan (a); });

        const int stages = juce::jlimit (1, 4, (int) std::round (getParamValue (pSlope)) + 1);
        // Stages in series narrow the band, so each one gets a lower Q: Q 4 over two stages uses 4
        // * 0.644 = 2.576 in each.
        const float k = 1.0f / (juce::jlimit (0.3f, 150.0f, getParamValue (pQ)) * stageFactors[stages - 1]);
        const float gainDb = getParamValue (pGain);
        const float a = gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
        const float w = getParamValue (pMix) * 0.01f;
        // Solves the feedback loop within the sample, so the stage needs no unit delay in it.
        const float h = 1.0f / (1.0f + g * (g + k));

        for (int c = 0; c < 2; ++c)
        {
            const float x = c == 0 ? in[0].left : in[0].right;
            float e = x;
            for (int s = 0; s < stages; ++s)
            {
                auto& st = v.stages[(size_t) c][(size_t) s];
                // Both outputs are computed from the old states before either state is updated;
                // updating s1 earlier would change low.
                const float band = h * st.s1 + g * h * (e - st.s2);
                const float low = st.s2 + g * h * st.s1 + g * g * h * (e - st.s2);
                st.s1 = 2.0f * band - st.s1;
                st.s2 = 2.0f * low - st.s2;
                // Scaling by k gives each stage unity gain at the centre, so adding stages does
                // not change the peak level.
                e = k * band;
            }
            // Feedback would keep a NaN or infinity in the states for good. All four stages are
            // cleared, even those the present slope does not use, and the wet part of this sample
            // is silent.
            if (! std::isfinite (e))
            {
                for (auto& st : v.stages[(size_t) c])
                    st = {};
                e = 0.0f;
            }
            // Gain acts on the filtered part only; at 0 % mix the input passes unchanged.
            const float y = x + w * (a * e - x);
            (c == 0 ? out[0].left : out[0].right) = y;
        }
    }

    bool getFilterResponse (const float* frequencies, float* levels, int count) override
    {
        // Reads the knobs directly, so the curve leaves out modulation and glide and shows where
        // the centre comes to rest.
        const double freq = knobs[pFreq];
        const double centre = lockNote ((float) (12.0 * std::log2 (std::max (freq, 10.0) / 440.0) + 69.0), knobs[pLock],
                                        knobs[pRoot], knobs[pFine]);
        double fc = 440.0 * std::pow (2.0, (centre - 69.0) / 12.0);
        fc = fc < 10.0 ? 10.0 : std::min (fc, 0.47 * sampleRate);

        const int stages = juce::jlimit (1, 4, (int) std::round (knobs[pSlope]) + 1);
        const double k = 1.0 / (juce::jlimit (0.3, 150.0, (double) knobs[pQ]) * stageFactors[stages - 1]);
        const double a = knobs[pGain] > -100.0f ? std::pow (10.0, knobs[pGain] * 0.05) : 0.0;
        const double w = knobs[pMix] * 0.01;
        const double tanCentre = std::tan (pi * fc / sampleRate);

        for (int i = 0; i < count; ++i)
        {
            const double f = juce::jlimit (0.0, 0.4999 * sampleRate, (double) frequencies[i]);
            // Frequency relative to the centre, warped like the filter. At the centre s is j, s *
            // s + 1 vanishes and H is 1, so fully wet at 0 dB gain the curve peaks at 0 dB.
            const Complex s (0.0, std::tan (pi * f / sampleRate) / tanCentre);
            const Complex H = std::pow (k * s / (s * s + k * s + 1.0), stages);
            // The dry signal is mixed in as a complex value before the magnitude is taken, because
            // phase decides how dry and filtered sound add up.
            levels[i] = levelDb (std::abs (1.0 + w * (a * H - 1.0)));
        }
        return true;
    }

private:
    // Integrator memories: s1 for the band output, s2 for the low output.
    struct Stage
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    // Stages are indexed by channel, then by position in the chain. The angle cache is per voice
    // because voices can sit on different centres and would keep evicting each other from a single
    // entry.
    struct Voice
    {
        OneEntryCache angleCache;
        std::array<std::array<Stage, 4>, 2> stages {};
        float glidePosition = 0.0f;
    };

    std::array<Voice, maxVoices> voices {};
    // Shared by the voices, as the coefficient depends only on glide time and sample rate.
    OneEntryCache glideCache;
};

} // namespace

BRIMVALE_REGISTER_MODULE (BandpassModule, makeBandpassInfo)

} // namespace brimvale
