#pragma once

// The shared body of the four simple filters (low-pass, high-pass, notch and
// bell): zero-delay-feedback state-variable sections with tangent prewarping,
// run per channel of every voice, the cutoff swept exponentially by Mod In.
// Each type supplies one filter step and its analogue prototype's response.

#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>

#include <emmintrin.h>

namespace brimvale
{

// Damping of the resonant section: Butterworth at 0, Q 50 at full resonance.
inline float resonantDamping (float butterworthK, float resonance) noexcept
{
    return (1.0f - resonance) * butterworthK + 0.02f * resonance;
}

class SimpleFilterBase : public SynthModule
{
public:
    struct ChannelState
    {
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    };

    struct Section
    {
        float band = 0.0f, low = 0.0f, high = 0.0f;
    };

    // The per-sample constants of one section with gain g and damping k,
    // shared by both channels.
    struct SectionCoefficients
    {
        float k = 0.0f, h = 0.0f, gh = 0.0f, ggh = 0.0f;

        SectionCoefficients() = default;
        SectionCoefficients (float g, float k_) noexcept : k (k_)
        {
            h = 1.0f / (1.0f + g * (g + k));
            gh = g * h;
            ggh = g * gh;
        }
    };

    // One state-variable section on memories (a, b).
    static Section runSection (float x, SectionCoefficients c, float& a, float& b) noexcept
    {
        const float e = x - b;
        Section s;
        s.band = c.h * a + c.gh * e;
        s.low = b + c.gh * a + c.ggh * e;
        a = 2.0f * s.band - a;
        b = 2.0f * s.low - b;
        s.high = x - c.k * s.band - s.low;
        return s;
    }

    static Section runSection (float x, float g, float k, float& a, float& b) noexcept
    {
        return runSection (x, SectionCoefficients (g, k), a, b);
    }

    // The sections of the low- and high-pass shapes: one resonant section at
    // 12 dB/oct, a fixed and a resonant one at 24 dB/oct.
    struct ButterworthSections
    {
        SectionCoefficients first, second;
        float g = -1.0f, resonance = -1.0f;
        bool steep = false;
    };

    const ButterworthSections& cachedSections (int voice) const noexcept { return sectionCache[voice]; }

    // Worked out again only when g or the knobs move, so a steady cutoff costs
    // no division. Kept per voice: voices sweep on their own envelopes.
    const ButterworthSections& butterworthSections (int voice, float g, float resonance, bool steep) noexcept
    {
        auto& s = sectionCache[voice];
        if (s.g != g || s.resonance != resonance || s.steep != steep)
        {
            if (steep)
            {
                s.first = SectionCoefficients (g, 1.8478f);
                s.second = SectionCoefficients (g, resonantDamping (0.7654f, resonance));
            }
            else
            {
                s.first = SectionCoefficients (g, resonantDamping (1.4142f, resonance));
            }
            s.g = g;
            s.resonance = resonance;
            s.steep = steep;
        }
        return s;
    }

    // The same input in both channels and the same memories: the right
    // channel would repeat the left one bit for bit.
    static bool isMono (const StereoFrame& in, const ChannelState& l, const ChannelState& r) noexcept
    {
        std::uint32_t a, b;
        std::memcpy (&a, &in.left, sizeof (a));
        std::memcpy (&b, &in.right, sizeof (b));
        if (a != b)
            return false;
        static_assert (sizeof (ChannelState) == 16, "a channel's memories compare as one 16-byte block");
        return filtermath::sameBits16 (&l, &r);
    }

    static std::complex<double> damped (std::complex<double> s, double k) noexcept { return s * s + k * s + 1.0; }

    void prepare (double newRate) override
    {
        sampleRate = newRate;
        reset();
    }

    void reset() override
    {
        for (auto& voice : state)
            for (auto& channel : voice)
                channel = {};
    }

    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override { filterVoice (v, in, out, sweep()); }

    void processVoices (const int* voices, int count, const StereoFrame* in, int inStride, StereoFrame* out,
                        int outStride) override
    {
        const Sweep shared = sweep();
        for (int k = 0; k < count; ++k)
            filterVoice (voices[k], in + k * inStride, out + voices[k] * outStride, shared);
    }

    void resetVoice (int v) override
    {
        state[v][0] = {};
        state[v][1] = {};
    }

    bool getFilterResponse (const float* frequenciesHz, float* levelsDb, int count) override
    {
        double fc = (double) getKnobValueAt (0);
        fc = fc < 10.0 ? 10.0 : juce::jmin (fc, 0.49 * sampleRate);
        const double wc = std::tan (juce::MathConstants<double>::pi * fc / sampleRate);
        for (int i = 0; i < count; ++i)
        {
            const double f = juce::jlimit (0.0, 0.4999 * sampleRate, (double) frequenciesHz[i]);
            const double w = f * juce::MathConstants<double>::pi / sampleRate;
            const double omega = std::tan (w) / wc;
            const auto h = prototypeResponse ({ 0.0, omega });
            levelsDb[i] = (float) (20.0 * std::log10 (juce::jmax (std::abs (h), 1e-9)));
        }
        return true;
    }

    // H(s) of the normalised analogue prototype (cutoff 1 rad/s), from the knobs.
    virtual std::complex<double> prototypeResponse (std::complex<double> s) const = 0;

    // One sample of one channel.
    virtual float filterSample (float x, float g, ChannelState& channel) = 0;

    // One sample of both channels; types override it to work out their
    // coefficients once for the pair.
    virtual void filterFrame (int voice, const StereoFrame& in, float g, ChannelState& left, ChannelState& right,
                              StereoFrame& out)
    {
        out.left = filterSample (in.left, g, left);
        out.right = filterSample (in.right, g, right);
    }

protected:
    float getKnobValueAt (int index) const noexcept { return knobs[(size_t) index]; }

private:
    struct Cache
    {
        float key = 0.0f, value = 0.0f;
        bool valid = false;
    };

protected:
    // What every voice of one sample shares: the knobs and the rate.
    struct Sweep
    {
        float depth, cutoff, maxCutoff, rate;
    };

    Sweep sweep() const noexcept
    {
        return { getParamValue (getNumParams() - 1) * 0.01f, getParamValue (0), (float) (0.49 * sampleRate),
                 (float) sampleRate };
    }

private:
    void filterVoice (int v, const StereoFrame* in, StereoFrame* out, const Sweep& sweep)
    {
        filterVoiceWith (v, in, out, sweep,
                         [this] (int voice, const StereoFrame& x, float g, ChannelState& l, ChannelState& r,
                                 StereoFrame& y) { filterFrame (voice, x, g, l, r, y); });
    }

protected:
    // The sweep and the checks around one frame step; types whose step is
    // known here pass it inline so the voice loop makes no virtual call.
    template <typename FrameStep>
    void filterVoiceWith (int v, const StereoFrame* in, StereoFrame* out, const Sweep& sweep, FrameStep&& step)
    {
        const float g = cutoffGain (v, in, sweep);
        StereoFrame y;
        step (v, in[0], g, state[v][0], state[v][1], y);
        out[0].left = checked (y.left, state[v][0]);
        out[0].right = checked (y.right, state[v][1]);
    }

    // The prewarped gain of voice v's cutoff, swept by its Mod In.
    float cutoffGain (int v, const StereoFrame* in, const Sweep& sweep) noexcept
    {
        const float m = sweep.depth * in[1].left * 5.0f;

        auto& oc = octaveCache[v];
        if (! oc.valid || oc.key != m)
            oc = { m, std::exp2 (m), true };

        float fc = sweep.cutoff * oc.value;
        if (fc < 10.0f)
            fc = 10.0f;
        else
            fc = juce::jmin (fc, sweep.maxCutoff);

        const float u = fc * 3.1415927f / sweep.rate;
        auto& ac = angleCache[v];
        if (! ac.valid || ac.key != u)
            ac = { u, std::tan (u), true };
        return ac.value;
    }

    static float checked (float y, ChannelState& channel) noexcept
    {
        if (! std::isfinite (y))
        {
            channel = {};
            return 0.0f;
        }
        return y;
    }

    ChannelState state[maxVoices][2];

private:
    Cache octaveCache[maxVoices];
    Cache angleCache[maxVoices];
    ButterworthSections sectionCache[maxVoices];
};

// The descriptor every simple filter shares apart from its parameters.
inline ModuleInfo makeSimpleFilterInfo (const juce::String& id, const juce::String& name, int sortOrder,
                                        const juce::String& description)
{
    ModuleInfo info;
    info.id = id;
    info.name = name;
    info.description = description;
    info.category = filters;
    info.sortOrder = sortOrder;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("modIn", "Mod In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

// The Butterworth low-pass and high-pass share everything but the tap they
// take from each section and the numerator of their response.
template <bool highPass>
class ButterworthPassFilter : public SimpleFilterBase
{
public:
    enum Param
    {
        cutoffParam,
        resonanceParam,
        slopeParam
    };

    bool runsInSubBlocks() const override { return true; }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        modKeys[v].valid = false; // the sections may be worked out from other knob values here
        const Knobs knobs = knobValues();
        filterVoiceWith (v, in, out, sweep(), [this, &knobs] (int voice, const StereoFrame& x, float g,
                                                               ChannelState& l, ChannelState& r, StereoFrame& y) {
            step (voice, x, g, knobs, l, r, y);
        });
    }

    // Voices whose two channels are one (the same input and memories) run four
    // at a time in SIMD lanes, each lane the very arithmetic of the scalar
    // step; the others run one by one.
    void processVoices (const int* voices, int count, const StereoFrame* in, int inStride, StereoFrame* out,
                        int outStride) override
    {
        const Sweep shared = sweep();
        const Knobs knobs = knobValues();
        holdKnobs (shared, knobs);
        MonoLanes lanes;
        for (int k = 0; k < count; ++k)
        {
            const int v = voices[k];
            const StereoFrame* x = in + k * inStride;
            StereoFrame* y = out + v * outStride;
            auto& key = modKeys[v];
            const ButterworthSections* sections = &cachedSections (v);
            float g = sections->g;
            if (! (key.valid && key.mod == x[1].left))
            {
                g = cutoffGain (v, x, shared);
                sections = &butterworthSections (v, g, knobs.resonance, knobs.steep);
                key = { x[1].left, true };
            }
            const auto& c = *sections;
            if (isMono (x[0], state[v][0], state[v][1]))
            {
                lanes.add (state[v], x[0].left, c, y);
                if (lanes.count == 4)
                    runMonoLanes (lanes, knobs.steep);
                continue;
            }
            StereoFrame r;
            step (v, x[0], g, knobs, state[v][0], state[v][1], r);
            y[0].left = checked (r.left, state[v][0]);
            y[0].right = checked (r.right, state[v][1]);
        }
        if (lanes.count > 0)
            runMonoLanes (lanes, knobs.steep);
    }

    // A run between two MIDI events, four voices at a time. A group whose
    // voices are mono and whose Mod In holds its cached value all through
    // keeps its memories and sections in registers for the whole run: each
    // lane is the arithmetic of runMonoLanes, sample after sample. Any other
    // group runs sample by sample as above.
    void processVoiceBlock (const VoiceBlock& b) override
    {
        const Sweep shared = sweep();
        const Knobs knobs = knobValues();
        holdKnobs (shared, knobs);
        // Neighbouring groups that cannot be held run together.
        int others = -1;
        for (int k0 = 0; k0 < b.count; k0 += 4)
        {
            if (! runHeldGroup (b, k0, juce::jmin (4, b.count - k0), knobs.steep))
            {
                if (others < 0)
                    others = k0;
                continue;
            }
            if (others >= 0)
                runSampleBySample (b, others, k0);
            others = -1;
        }
        if (others >= 0)
            runSampleBySample (b, others, b.count);
    }

    void runSampleBySample (const VoiceBlock& b, int from, int to)
    {
        for (int s = 0; s < b.numSamples; ++s)
            processVoices (b.voices + from, to - from, b.in + s * b.inSampleStride + from * b.inStride, b.inStride,
                           b.out + s * b.outSampleStride, b.outStride);
    }

    float filterSample (float x, float g, ChannelState& c) override
    {
        ChannelState unused;
        StereoFrame y;
        filterFrame (0, { x, 0.0f }, g, c, unused, y);
        return y.left;
    }

    void filterFrame (int voice, const StereoFrame& in, float g, ChannelState& l, ChannelState& r,
                      StereoFrame& out) override
    {
        modKeys[voice].valid = false;
        step (voice, in, g, knobValues(), l, r, out);
    }

    std::complex<double> prototypeResponse (std::complex<double> s) const override
    {
        const double r = getKnobValueAt (resonanceParam);
        const auto n = highPass ? s * s : std::complex<double> (1.0);
        if (getKnobValueAt (slopeParam) < 0.5f)
            return n / damped (s, (1.0 - r) * 1.4142 + 0.02 * r);
        return n / damped (s, (1.0 - r) * 0.7654 + 0.02 * r) * n / damped (s, 1.8478);
    }

private:
    struct Knobs
    {
        float resonance;
        bool steep;
    };

    Knobs knobValues() const noexcept
    {
        return { getParamValue (resonanceParam), ! (getParamValue (slopeParam) < 0.5f) };
    }

    void step (int voice, const StereoFrame& in, float g, const Knobs& knobs, ChannelState& l, ChannelState& r,
               StereoFrame& out) noexcept
    {
        const bool steep = knobs.steep;
        const auto& c = butterworthSections (voice, g, knobs.resonance, steep);
        // The memories run in locals: nothing else can touch them meanwhile.
        const bool mono = isMono (in, l, r);
        ChannelState a = l;
        out.left = run (in.left, c, a, steep);
        if (mono)
        {
            out.right = out.left;
            l = a;
            r = a;
            return;
        }
        ChannelState b = r;
        out.right = run (in.right, c, b, steep);
        l = a;
        r = b;
    }

    static float tap (const Section& section) noexcept { return highPass ? section.high : section.low; }

    struct ModKey
    {
        float mod = 0.0f;
        bool valid = false;
    };

    // The sections of a voice depend on nothing but these and its Mod In:
    // while they hold still, a voice whose Mod In repeats keeps its own.
    void holdKnobs (const Sweep& shared, const Knobs& knobs) noexcept
    {
        if (sameKnobs (shared, knobs))
            return;
        lastSweep = shared;
        lastKnobs = knobs;
        for (auto& key : modKeys)
            key.valid = false;
    }

    bool sameKnobs (const Sweep& a, const Knobs& b) const noexcept
    {
        return a.depth == lastSweep.depth && a.cutoff == lastSweep.cutoff && a.maxCutoff == lastSweep.maxCutoff
               && a.rate == lastSweep.rate && b.resonance == lastKnobs.resonance && b.steep == lastKnobs.steep;
    }

    Sweep lastSweep { -1.0f, -1.0f, -1.0f, -1.0f };
    Knobs lastKnobs { -1.0f, false };
    ModKey modKeys[maxVoices];

    struct MonoLanes
    {
        ChannelState* channels[4] {}; // a voice's two channels, side by side
        const float* first[4] {};
        const float* second[4] {};
        float x[4] {};
        StereoFrame* out[4] {};
        int count = 0;

        void add (ChannelState* voiceChannels, float input, const ButterworthSections& c, StereoFrame* y) noexcept
        {
            channels[count] = voiceChannels;
            first[count] = &c.first.k;
            second[count] = &c.second.k;
            x[count] = input;
            out[count] = y;
            ++count;
        }

        // A short batch repeats its first voice in the missing lanes.
        void pad() noexcept
        {
            for (int i = count; i < 4; ++i)
            {
                channels[i] = channels[0];
                first[i] = first[0];
                second[i] = second[0];
                x[i] = x[0];
            }
        }
    };

    // runSection on four lanes: a = (s1, s3), b = (s2, s4) of each lane.
    static __m128 runLaneSection (__m128 x, const __m128 (&c)[4], __m128& a, __m128& b) noexcept
    {
        const __m128 k = c[0], h = c[1], gh = c[2], ggh = c[3];
        const __m128 e = _mm_sub_ps (x, b);
        const __m128 band = _mm_add_ps (_mm_mul_ps (h, a), _mm_mul_ps (gh, e));
        const __m128 low = _mm_add_ps (_mm_add_ps (b, _mm_mul_ps (gh, a)), _mm_mul_ps (ggh, e));
        const __m128 two = _mm_set1_ps (2.0f);
        a = _mm_sub_ps (_mm_mul_ps (two, band), a);
        b = _mm_sub_ps (_mm_mul_ps (two, low), b);
        if (highPass)
            return _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (k, band)), low);
        return low;
    }

    static_assert (sizeof (ChannelState) == 4 * sizeof (float) && sizeof (SectionCoefficients) == 4 * sizeof (float),
                   "the lanes load a state and a section as four floats");

    static void loadTransposed (const float* r0, const float* r1, const float* r2, const float* r3,
                                __m128 (&lanes)[4]) noexcept
    {
        lanes[0] = _mm_loadu_ps (r0);
        lanes[1] = _mm_loadu_ps (r1);
        lanes[2] = _mm_loadu_ps (r2);
        lanes[3] = _mm_loadu_ps (r3);
        _MM_TRANSPOSE4_PS (lanes[0], lanes[1], lanes[2], lanes[3]);
    }

    // Up to four mono voices; missing lanes repeat the first one and are not
    // written back.
    void runMonoLanes (MonoLanes& lanes, bool steep) noexcept
    {
        const int n = lanes.count;
        if (n < 4)
            lanes.pad();

        __m128 m[4], c[4];
        loadTransposed (&lanes.channels[0]->s1, &lanes.channels[1]->s1, &lanes.channels[2]->s1,
                        &lanes.channels[3]->s1, m);
        loadTransposed (lanes.first[0], lanes.first[1], lanes.first[2], lanes.first[3], c);
        __m128 y = runLaneSection (_mm_loadu_ps (lanes.x), c, m[0], m[1]);
        if (steep)
        {
            loadTransposed (lanes.second[0], lanes.second[1], lanes.second[2], lanes.second[3], c);
            y = runLaneSection (y, c, m[2], m[3]);
        }

        _MM_TRANSPOSE4_PS (m[0], m[1], m[2], m[3]);
        // Finite lanes: |y| <= FLT_MAX, false for infinities and NaN.
        const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), y);
        const int finite = _mm_movemask_ps (_mm_cmple_ps (magnitude, _mm_set1_ps (std::numeric_limits<float>::max())));
        const __m128 pairs01 = _mm_unpacklo_ps (y, y), pairs23 = _mm_unpackhi_ps (y, y);
        for (int i = 0; i < n; ++i)
        {
            ChannelState* channels = lanes.channels[i];
            if ((finite & (1 << i)) == 0)
            {
                channels[0] = {};
                channels[1] = {};
                lanes.out[i][0] = {};
                continue;
            }
            _mm_storeu_ps (&channels[0].s1, m[i]);
            _mm_storeu_ps (&channels[1].s1, m[i]);
            const __m128 pair = i < 2 ? pairs01 : pairs23;
            _mm_storel_pi (reinterpret_cast<__m64*> (&lanes.out[i][0]), (i & 1) == 0 ? pair : _mm_movehl_ps (pair, pair));
        }
        lanes.count = 0;
    }

    bool runHeldGroup (const VoiceBlock& b, int k0, int n, bool steep) noexcept
    {
        int voice[4];
        const StereoFrame* x[4];
        for (int i = 0; i < 4; ++i)
        {
            // Missing lanes repeat the first voice and are not written back.
            const int k = k0 + (i < n ? i : 0);
            voice[i] = b.voices[k];
            x[i] = b.in + k * b.inStride;
        }
        for (int i = 0; i < n; ++i)
        {
            const auto& key = modKeys[voice[i]];
            if (! key.valid)
                return false;
            if (! isMono (x[i][0], state[voice[i]][0], state[voice[i]][1]))
                return false;
            for (int s = 0; s < b.numSamples; ++s)
            {
                const StereoFrame* f = x[i] + s * b.inSampleStride;
                std::uint32_t l, r;
                std::memcpy (&l, &f[0].left, sizeof (l));
                std::memcpy (&r, &f[0].right, sizeof (r));
                if (l != r || ! (key.mod == f[1].left))
                    return false;
            }
        }

        __m128 m[4], first[4], second[4];
        loadTransposed (&state[voice[0]][0].s1, &state[voice[1]][0].s1, &state[voice[2]][0].s1,
                        &state[voice[3]][0].s1, m);
        loadTransposed (&cachedSections (voice[0]).first.k, &cachedSections (voice[1]).first.k,
                        &cachedSections (voice[2]).first.k, &cachedSections (voice[3]).first.k, first);
        loadTransposed (&cachedSections (voice[0]).second.k, &cachedSections (voice[1]).second.k,
                        &cachedSections (voice[2]).second.k, &cachedSections (voice[3]).second.k, second);
        const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
        for (int s = 0; s < b.numSamples; ++s)
        {
            const int at = s * b.inSampleStride;
            const __m128 input = _mm_setr_ps (x[0][at].left, x[1][at].left, x[2][at].left, x[3][at].left);
            __m128 y = runLaneSection (input, first, m[0], m[1]);
            if (steep)
                y = runLaneSection (y, second, m[2], m[3]);
            // A lane that is not finite starts again from silence, as in
            // runMonoLanes.
            const __m128 finite = _mm_cmple_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), y), largest);
            if (_mm_movemask_ps (finite) != 15)
            {
                for (auto& lane : m)
                    lane = _mm_and_ps (lane, finite);
                y = _mm_and_ps (y, finite);
            }
            const __m128 pairs01 = _mm_unpacklo_ps (y, y), pairs23 = _mm_unpackhi_ps (y, y);
            StereoFrame* out = b.out + s * b.outSampleStride;
            for (int i = 0; i < n; ++i)
            {
                const __m128 pair = i < 2 ? pairs01 : pairs23;
                _mm_storel_pi (reinterpret_cast<__m64*> (out + voice[i] * b.outStride),
                               (i & 1) == 0 ? pair : _mm_movehl_ps (pair, pair));
            }
        }
        _MM_TRANSPOSE4_PS (m[0], m[1], m[2], m[3]);
        for (int i = 0; i < n; ++i)
        {
            _mm_storeu_ps (&state[voice[i]][0].s1, m[i]);
            _mm_storeu_ps (&state[voice[i]][1].s1, m[i]);
        }
        return true;
    }

    static float run (float x, const ButterworthSections& c, ChannelState& m, bool steep) noexcept
    {
        const float first = tap (runSection (x, c.first, m.s1, m.s2));
        return steep ? tap (runSection (first, c.second, m.s3, m.s4)) : first;
    }
};

inline ParamInfo makeModDepthParam() { return ParamInfo ("modDepth", "Mod Depth", -100.0f, 100.0f, 0.0f, 0, "%"); }

} // namespace brimvale
