#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"
#include "modules/filter/LaneTanh.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace brimvale
{
using namespace filtermath;

namespace
{
enum Param
{
    pCutoff,
    pResonance,
    pDrive,
    pModDepth,
    pOutputVolume,
    pMode
};
} // namespace

static ModuleInfo makeLadderFilterInfo()
{
    ModuleInfo m;
    m.id = "filter.ladder";
    m.name = "Ladder Filter";
    m.description =
        "A 4-pole ladder with drive and self-oscillating resonance, in 12 or 24 dB lowpass and highpass. Mod In "
        "sweeps the cutoff - an ADSR, LFO or KeyTrack. Flexible lane: one ladder per note when fed per-voice, "
        "otherwise one globally.";
    m.category = filters;
    m.sortOrder = 1;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("cutoffMod", "Cutoff"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("cutoff", "Cutoff", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("resonance", "Resonance", 0.0f, 1.0f, 0.2f, 0));
    m.params.push_back (ParamInfo ("drive", "Drive", 1.0f, 5.0f, 1.0f, 0));
    m.params.push_back (ParamInfo ("modDepth", "Mod Depth", -100.0f, 100.0f, 0.0f, 0, "%"));
    m.params.push_back (ParamInfo ("outputVolume", "Out Vol", 0.0f, 1.2f, 1.0f, 0));
    m.params.push_back (
        ParamInfo::makeChoice ("mode", "Filter Mode", { "12dB LP", "24dB LP", "12dB HP", "24dB HP" }, 1, 1, 2));
    return m;
}

namespace
{
class LadderFilterModule : public PerVoiceStateModule<2>
{
public:
    void resetVoice (int voice) override
    {
        if (voice >= 0 && voice < maxVoices)
            poles[(size_t) voice] = {};
    }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }
    bool runsInSubBlocks() const override { return true; }

    // Resonance feedback; self-oscillation stays, the Nyquist whistle of high
    // cutoffs does not.
    static float feedbackAmount (float resonance, double pole) noexcept
    {
        return limitNyquistFeedback (resonance * 4.4f, pole, 4);
    }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        filterVoice (voice, in, out, knobValues());
    }

    void processVoices (const int* voices, int count, const StereoFrame* in, int inStride, StereoFrame* out,
                        int outStride) override
    {
        // The class's own block loop, called directly.
        LadderFilterModule::processVoiceBlock (oneSample (voices, count, in, inStride, out, outStride));
    }

    // A run between two MIDI events. Voices that stay mono run four to an SSE
    // register, every group advancing one sample before the next so the
    // groups' chains overlap; stereo voices run one by one. Each lane is the
    // arithmetic of filterVoice (laneTanh gives std::tanh's bits), so the
    // samples are those of the single-voice call.
    void processVoiceBlock (const VoiceBlock& b) override
    {
        const Knobs knobs = knobValues();
        int mono[maxVoices];
        int numMono = 0;
        for (int k = 0; k < b.count; ++k)
        {
            if (monoThroughRun (b, k))
                mono[numMono++] = k;
            else
                runAlone (b, k, knobs);
        }
        // A lane of its own costs more than the scalar step.
        if (numMono % 4 == 1)
            runAlone (b, mono[--numMono], knobs);
        if (numMono == 0)
            return;

        LaneGroup groups[(maxVoices + 3) / 4];
        const int numGroups = (numMono + 3) / 4;
        for (int g = 0; g < numGroups; ++g)
            loadGroup (groups[g], b, mono + 4 * g, juce::jmin (4, numMono - 4 * g), knobs);

        const __m128 drive = _mm_set1_ps (knobs.drive), volume = _mm_set1_ps (knobs.volume);
        for (int s = 0; s < b.numSamples; ++s)
        {
            const StereoFrame* in = b.in + s * b.inSampleStride;
            StereoFrame* out = b.out + s * b.outSampleStride;
            for (int gi = 0; gi < numGroups; ++gi)
            {
                auto& g = groups[gi];
                if (s > 0)
                    followMod (g, in, knobs);
                const __m128 x = _mm_setr_ps (in[g.at[0]].left, in[g.at[1]].left, in[g.at[2]].left, in[g.at[3]].left);
                const __m128 y = stepLanes (g, x, drive, volume, knobs.mode);
                alignas (16) float ys[4];
                _mm_store_ps (ys, y);
                for (int i = 0; i < g.count; ++i)
                    out[g.voice[i] * b.outStride] = { ys[i], ys[i] };
            }
        }
        for (int g = 0; g < numGroups; ++g)
            storeGroup (groups[g]);
    }

    bool getFilterResponse (const float* frequencies, float* levels, int count) override
    {
        const double fc = std::min (juce::jlimit (20.0, 20000.0, (double) knobs[pCutoff]), 0.45 * sampleRate);
        const double e = std::exp (-2.0 * pi * fc / sampleRate);
        const double c = 1.0 - e;
        const double k = feedbackAmount (knobs[pResonance], c);
        const int mode = (int) knobs[pMode];

        for (int i = 0; i < count; ++i)
        {
            const Complex z1 = std::polar (1.0, -2.0 * pi * frequencies[i] / sampleRate);
            const Complex h1 = c / (1.0 - e * z1);
            const Complex h2 = h1 * h1, h4 = h2 * h2;
            const Complex f = 1.0 / (1.0 + k * z1 * h4);
            const Complex h = mode == 0 ? h2 * f : mode == 1 ? h4 * f : mode == 2 ? (1.0 - h2) * f : (1.0 - h4) * f;
            levels[i] = levelDb (std::abs (h * (double) knobs[pOutputVolume]));
        }
        return true;
    }

private:
    // What every voice of one sample reads alike.
    struct Knobs
    {
        float cutoff, depth, resonance, drive, volume, maxCutoff, rate;
        int mode;
    };

    Knobs knobValues() const noexcept
    {
        return { getParamValue (pCutoff),     getParamValue (pModDepth) * 0.01f,  getParamValue (pResonance),
                 getParamValue (pDrive),      getParamValue (pOutputVolume),      (float) (0.45 * sampleRate),
                 (float) sampleRate,          (int) getParamValue (pMode) };
    }

    // The last arguments and results of the per-sample coefficient chain of
    // one voice: a steady cutoff and resonance cost no pow, exp or loop.
    struct CoefficientCache
    {
        float exponent = 0.0f, octaves = 1.0f;
        float fc = -1.0f, rate = 0.0f, c = 0.0f;
        float resonance = -1.0f, k = 0.0f;
        bool valid = false;
    };

    // The coefficients of one voice for its Mod In: worked out again only when
    // the Mod In, the knobs or the sample rate move. Calling it again with the same values
    // leaves the cache as it was, so a run may call it once for a held Mod In.
    const CoefficientCache& coefficientsFor (int voice, float mod, const Knobs& knobs) noexcept
    {
        auto& cache = coefficients[(size_t) voice];
        const float exponent = knobs.depth * mod * 5.0f;
        if (! cache.valid || ! (exponent == cache.exponent))
        {
            cache.exponent = exponent;
            cache.octaves = std::pow (2.0f, exponent);
        }
        float fc = juce::jlimit (20.0f, 20000.0f, knobs.cutoff * cache.octaves);
        if (std::isnan (fc))
            fc = knobs.cutoff;
        fc = juce::jmin (fc, knobs.maxCutoff);

        if (! cache.valid || fc != cache.fc || knobs.rate != cache.rate)
        {
            cache.fc = fc;
            cache.rate = knobs.rate;
            cache.c = 1.0f - std::exp (-6.2831855f * fc / knobs.rate);
            cache.resonance = -1.0f;
        }
        if (! cache.valid || knobs.resonance != cache.resonance)
        {
            cache.resonance = knobs.resonance;
            cache.k = feedbackAmount (knobs.resonance, cache.c);
        }
        cache.valid = std::isfinite (exponent);
        return cache;
    }

    void filterVoice (int voice, const StereoFrame* in, StereoFrame* out, const Knobs& knobs) noexcept
    {
        const auto& cache = coefficientsFor (voice, in[1].left, knobs);
        const float c = cache.c, k = cache.k;

        auto& v = poles[(size_t) voice];
        // The same input and memories in both channels: the right channel
        // would repeat the left one bit for bit.
        const bool mono = std::memcmp (&in[0].left, &in[0].right, sizeof (float)) == 0
                          && sameBits16 (v[0].data(), v[1].data());
        out[0].left = runChannel (v[0], in[0].left, c, k, knobs);
        if (mono)
        {
            v[1] = v[0];
            out[0].right = out[0].left;
            return;
        }
        out[0].right = runChannel (v[1], in[0].right, c, k, knobs);
    }

    static float runChannel (std::array<float, 4>& s, float x, float c, float k, const Knobs& knobs) noexcept
    {
        const float t = std::tanh (knobs.drive * x - k * s[3]);
        s[0] += c * (t - s[0]);
        s[1] += c * (s[0] - s[1]);
        s[2] += c * (s[1] - s[2]);
        s[3] += c * (s[2] - s[3]);
        const int mode = knobs.mode;
        float tap = mode == 0 ? s[1] : mode == 1 ? s[3] : mode == 2 ? t - s[1] : mode == 3 ? t - s[3] : 0.0f;
        float y = tap * knobs.volume;
        if (! std::isfinite (y) || ! std::isfinite (s[3]))
        {
            s = {};
            y = 0.0f;
        }
        return y;
    }

    void runAlone (const VoiceBlock& b, int k, const Knobs& knobs) noexcept
    {
        const int v = b.voices[k];
        for (int s = 0; s < b.numSamples; ++s)
            filterVoice (v, b.in + s * b.inSampleStride + k * b.inStride,
                         b.out + s * b.outSampleStride + v * b.outStride, knobs);
    }

    static std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    }

    // Mono all through the run: the same memories in both channels and the
    // same input bits in both all along.
    bool monoThroughRun (const VoiceBlock& b, int k) const noexcept
    {
        const auto& v = poles[(size_t) b.voices[k]];
        if (! sameBits16 (v[0].data(), v[1].data()))
            return false;
        for (int s = 0; s < b.numSamples; ++s)
        {
            const StereoFrame& f = b.in[s * b.inSampleStride + k * b.inStride];
            if (bitsOf (f.left) != bitsOf (f.right))
                return false;
        }
        return true;
    }

    // Four mono voices side by side; missing lanes repeat the first voice and
    // are not written back.
    struct LaneGroup
    {
        __m128 s[4];
        __m128 c, k;
        int voice[4];
        int at[4]; // offset of each lane's frames from one sample's input
        std::uint32_t mod[4];
        int count;
    };

    void loadGroup (LaneGroup& g, const VoiceBlock& b, const int* ks, int n, const Knobs& knobs) noexcept
    {
        alignas (16) float m[4][4], c[4], k[4];
        g.count = n;
        for (int i = 0; i < 4; ++i)
        {
            const int kk = ks[i < n ? i : 0];
            const int voice = b.voices[kk];
            g.voice[i] = voice;
            g.at[i] = kk * b.inStride;
            const float mod = b.in[g.at[i] + 1].left;
            g.mod[i] = bitsOf (mod);
            const auto& cache = coefficientsFor (voice, mod, knobs);
            c[i] = cache.c;
            k[i] = cache.k;
            std::memcpy (m[i], poles[(size_t) voice][0].data(), sizeof (m[i]));
        }
        for (int j = 0; j < 4; ++j)
            g.s[j] = _mm_setr_ps (m[0][j], m[1][j], m[2][j], m[3][j]);
        g.c = _mm_load_ps (c);
        g.k = _mm_load_ps (k);
    }

    // A Mod In that moved since the last sample brings its lane's
    // coefficients up to date, as the per-sample call would.
    void followMod (LaneGroup& g, const StereoFrame* in, const Knobs& knobs) noexcept
    {
        bool moved = false;
        for (int i = 0; i < g.count; ++i)
            moved |= bitsOf (in[g.at[i] + 1].left) != g.mod[i];
        if (! moved)
            return;
        alignas (16) float c[4], k[4];
        _mm_store_ps (c, g.c);
        _mm_store_ps (k, g.k);
        for (int i = 0; i < g.count; ++i)
        {
            const float mod = in[g.at[i] + 1].left;
            if (bitsOf (mod) == g.mod[i])
                continue;
            g.mod[i] = bitsOf (mod);
            const auto& cache = coefficientsFor (g.voice[i], mod, knobs);
            c[i] = cache.c;
            k[i] = cache.k;
        }
        g.c = _mm_load_ps (c);
        g.k = _mm_load_ps (k);
    }

    // runChannel on four lanes, operation for operation.
    static __m128 stepLanes (LaneGroup& g, __m128 x, __m128 drive, __m128 volume, int mode) noexcept
    {
        const __m128 t = laneTanh (_mm_sub_ps (_mm_mul_ps (drive, x), _mm_mul_ps (g.k, g.s[3])));
        g.s[0] = _mm_add_ps (g.s[0], _mm_mul_ps (g.c, _mm_sub_ps (t, g.s[0])));
        g.s[1] = _mm_add_ps (g.s[1], _mm_mul_ps (g.c, _mm_sub_ps (g.s[0], g.s[1])));
        g.s[2] = _mm_add_ps (g.s[2], _mm_mul_ps (g.c, _mm_sub_ps (g.s[1], g.s[2])));
        g.s[3] = _mm_add_ps (g.s[3], _mm_mul_ps (g.c, _mm_sub_ps (g.s[2], g.s[3])));
        const __m128 tap = mode == 0   ? g.s[1]
                           : mode == 1 ? g.s[3]
                           : mode == 2 ? _mm_sub_ps (t, g.s[1])
                           : mode == 3 ? _mm_sub_ps (t, g.s[3])
                                       : _mm_setzero_ps();
        __m128 y = _mm_mul_ps (tap, volume);
        // Finite lanes: |v| <= FLT_MAX, false for infinities and NaN. A lane
        // that is not starts again from silence.
        const __m128 signBit = _mm_set1_ps (-0.0f), largest = _mm_set1_ps (std::numeric_limits<float>::max());
        const __m128 finite = _mm_and_ps (_mm_cmple_ps (_mm_andnot_ps (signBit, y), largest),
                                          _mm_cmple_ps (_mm_andnot_ps (signBit, g.s[3]), largest));
        if (_mm_movemask_ps (finite) != 15)
        {
            for (auto& lane : g.s)
                lane = _mm_and_ps (lane, finite);
            y = _mm_and_ps (y, finite);
        }
        return y;
    }

    void storeGroup (const LaneGroup& g) noexcept
    {
        alignas (16) float m[4][4];
        for (int j = 0; j < 4; ++j)
            _mm_store_ps (m[j], g.s[j]);
        for (int i = 0; i < g.count; ++i)
        {
            auto& v = poles[(size_t) g.voice[i]];
            for (int j = 0; j < 4; ++j)
                v[0][(size_t) j] = m[j][i];
            v[1] = v[0];
        }
    }

    std::array<CoefficientCache, maxVoices> coefficients {};
    std::array<std::array<std::array<float, 4>, 2>, maxVoices> poles {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (LadderFilterModule, makeLadderFilterInfo)

} // namespace brimvale
