#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"
#include "engine/RunAhead.h"
#include "modules/fx/AllpassChain.h"
#include "modules/fx/DelayLine.h"

#include <emmintrin.h>

namespace brimvale
{
using namespace fxdsp;

namespace
{
enum Param { pMode, pFreq, pNote, pFine, pFocus, pDepth, pFeedback, pSpread, pStagger, pMix };
constexpr int maxStages = 64;
constexpr int maxHeld = 16;
constexpr int updateInterval = 16;

// Unchanged within +-0.99, then a knee that never reaches magnitude 1.
inline float kneeLimit (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 0.99f)
        return x;
    // In float the knee alone would round up to 1 for very loud input.
    const float y = std::min (0.99f + 0.00999999f * std::tanh ((a - 0.99f) / 0.00999999f), 0.99999994f);
    return x < 0.0f ? -y : y;
}
} // namespace

static ModuleInfo makeCirculatorInfo()
{
    ModuleInfo m;
    m.id = "fx.circulator";
    m.name = "Circulator";
    m.description =
        "Phase dispersion: up to 64 all-pass stages twist the phase around one centre, smearing every transient into "
        "a hollow, metallic chirp that rings at that pitch - drums and plucks turn springy and laser-like. Focus "
        "narrows the smear into a ringing tone, Feedback turns it into a steep phaser. The centre is Freq, a Note, or "
        "Key: the last note on its Midi In, so the chirp follows a bass line.";
    m.category = effects;
    m.sortOrder = 22;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::midiIn ("midiIn", "Midi In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo::makeChoice ("mode", "Centre", { "Freq", "Note", "Key" }, 0, 0, 2));
    p.push_back (ParamInfo ("freq", "Freq", 20.0f, 18000.0f, 600.0f, 0, "Hz", true).showWhen ("mode", 0.0f));
    p.push_back (ParamInfo::makeStepped ("note", "Note", getMidiNoteNames(), 63, 0).showWhen ("mode", 1.0f));
    p.push_back (ParamInfo ("fine", "Fine", -12.0f, 12.0f, 0.0f, 0, "st"));
    p.push_back (ParamInfo ("focus", "Focus", 0.0f, 100.0f, 50.0f, 1, "%"));
    p.push_back (ParamInfo ("depth", "Depth", 0.0f, 64.0f, 32.0f, 1, {}, false, 1.0f));
    p.push_back (ParamInfo ("feedback", "Feedback", -99.0f, 99.0f, 0.0f, 1, "%"));
    p.push_back (ParamInfo ("spread", "Spread", 0.0f, 100.0f, 0.0f, 2, "%"));
    p.push_back (ParamInfo ("stagger", "Stagger", 0.0f, 100.0f, 0.0f, 2, "%"));
    p.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 2, "%"));
    return m;
}

namespace
{
class CirculatorModule : public SynthModule, public RunsAhead
{
public:
    struct Coefficients
    {
        float g = 0.05f, k = 0.5f, a = 1.0f;
    };

    CirculatorModule()
    {
        const Coefficients start;
        std::fill (std::begin (rampG), std::end (rampG), start.g);
        std::fill (std::begin (rampK), std::end (rampK), start.k);
        std::fill (std::begin (rampA), std::end (rampA), start.a);
        for (int j = 0; j < 2 * maxStages; ++j)
            sumKG[j] = rampK[j] + rampG[j];
        for (int i = 0; i < maxStages; ++i)
            mirrorCoefficients (2 * i);
    }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        glideCoef = 1.0f - std::exp (-1.0f / ((float) newSampleRate * 0.025f * 0.0625f));
        reset();
    }

    void reset() override
    {
        for (auto& stage : stageState)
            std::fill (std::begin (stage), std::end (stage), 0.0f);
        lastOut[0] = lastOut[1] = 0.0f;
        updateCountdown = 0;
        heldCount = 0;
        jumpNext = true;
    }

    void allNotesOff() override { heldCount = 0; }
    bool acceptsMidi() const override { return true; }

    void handleMidi (const juce::MidiMessage& message) override
    {
        if (message.isNoteOn())
        {
            const int note = message.getNoteNumber();
            removeHeld (note);
            if (heldCount < maxHeld)
                heldNotes[heldCount++] = note;
            lastNote = note;
        }
        else if (message.isNoteOff (true))
        {
            removeHeld (message.getNoteNumber());
            if (heldCount > 0)
                lastNote = heldNotes[heldCount - 1];
        }
        else if (message.isController()
                 && (message.getControllerNumber() == 123 || message.getControllerNumber() == 120))
        {
            heldCount = 0;
        }
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (updateCountdown <= 0)
        {
            updateCoefficients();
            updateCountdown = updateInterval;
        }
        --updateCountdown;

        const float fb = feedbackAmount();
        const float norm = std::sqrt (1.0f - std::abs (fb) / 1.5f);
        const float mix = std::clamp (getParamValue (pMix) / 100.0f, 0.0f, 1.0f);

        const float input[2] = { finiteOrZero (in[0].left), finiteOrZero (in[0].right) };
        const int n = activeStages;
        if (rampsMove)
            advanceRamps (n);

        // Without feedback the previous output only adds a signed zero, which
        // leaves a non-zero input as it is; skipping it there lets this
        // sample's chain start before the last one has finished.
        const __m128 norms = _mm_set1_ps (norm);
        __m128 x;
        if (fb == 0.0f && input[0] != 0.0f && input[1] != 0.0f)
            x = _mm_mul_ps (_mm_setr_ps (input[0], input[1], 0.0f, 0.0f), norms);
        else
            x = withFeedback (input, fb, norms);

        x = useVex ? runAllpassChainVex (stageState, chainCoefficients, n, x)
                   : runAllpassChain (stageState, chainCoefficients, n, x);

        // Both outputs inside the knee (so finite): the limit passes them as
        // they are and the mix is the same float arithmetic, both at once.
        const __m128 magnitude = _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        if ((_mm_movemask_ps (_mm_cmple_ps (magnitude, _mm_set1_ps (0.99f))) & 3) == 3)
        {
            _mm_storel_pi ((__m64*) lastOut, x);
            const __m128 r = _mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (mix)),
                                         _mm_mul_ps (_mm_setr_ps (input[0], input[1], 0.0f, 0.0f), _mm_set1_ps (1.0f - mix)));
            out[0] = { _mm_cvtss_f32 (r), _mm_cvtss_f32 (_mm_shuffle_ps (r, r, 1)) };
            return;
        }
        out[0] = limitAndMix (x, input, mix);
    }

    // Stretches where nothing can change from one sample to the next but the
    // input run through the stages as a wavefront (runWave); the rest, and
    // any stretch whose output leaves the knee as a non-finite value (its
    // channel is reset at that sample), sample by sample.
    void processRun (const StereoFrame* in, int inStride, StereoFrame* out, int outStride, int numSamples) override
    {
        int s = 0;
        while (s < numSamples)
        {
            int end = s;
            if (wavesNow())
                while (end < numSamples && end - s < maxWave && finiteOrZero (in[end * inStride].left) != 0.0f
                       && finiteOrZero (in[end * inStride].right) != 0.0f)
                    ++end;
            if (end - s >= minWave && runWave (in + s * inStride, inStride, out + s * outStride, outStride, end - s))
            {
                s = end;
                continue;
            }
            for (const int stop = std::max (end, s + 1); s < stop; ++s)
                process (in + s * inStride, out + s * outStride);
        }
    }

private:
    static constexpr int maxWave = 64, minWave = 4;

    float feedbackAmount() const noexcept
    {
        const float fb = getParamValue (pFeedback) / 100.0f;
        if (std::abs (fb) < 0.02f || activeStages == 0)
            return 0.0f;
        return std::clamp (fb, -0.99f, 0.99f);
    }

    // No feedback, and every coefficient update of the coming samples would
    // return at once: each sample sees the same coefficients.
    bool wavesNow() const noexcept
    {
        return activeStages > 0 && ! rampsMove && ! jumpNext && feedbackAmount() == 0.0f && isSettled (targetNow());
    }

    // A stretch of non-zero inputs (so the last output adds only a signed
    // zero) with the coefficients standing: false, with nothing changed,
    // when an output leaves the knee as a non-finite value.
    bool runWave (const StereoFrame* in, int inStride, StereoFrame* out, int outStride, int length) noexcept
    {
        const int n = activeStages;
        if (waveCoefficientsStale)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 4 * ((n + 3) / 4); ++i)
                {
                    float* k = wave.coef[c][i / 4];
                    for (int offset : { apG, apA, apKG, apTwoG, apTwoK })
                        k[offset + i % 4] = i < n ? chainCoefficients[i][offset + c] : 0.0f;
                }
            waveCoefficientsStale = false;
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4 * ((n + 3) / 4); ++i)
            {
                wave.s1[c][i] = i < n ? stageState[i][c] : 0.0f;
                wave.s2[c][i] = i < n ? stageState[i][4 + c] : 0.0f;
            }

        const float norm = std::sqrt (1.0f - 0.0f / 1.5f);
        const float mix = std::clamp (getParamValue (pMix) / 100.0f, 0.0f, 1.0f);
        alignas (16) float inputs[2][maxWave], xs[2][maxWave], ys[2][maxWave];
        for (int t = 0; t < length; ++t)
        {
            inputs[0][t] = finiteOrZero (in[t * inStride].left);
            inputs[1][t] = finiteOrZero (in[t * inStride].right);
            xs[0][t] = inputs[0][t] * norm;
            xs[1][t] = inputs[1][t] * norm;
        }
        const float* const x[2] = { xs[0], xs[1] };
        float* const y[2] = { ys[0], ys[1] };
        if (useVex)
            runAllpassWaveVex (wave, n, x, y, length);
        else
            runAllpassWave (wave, n, x, y, length);

        float last[2] = {};
        for (int t = 0; t < length; ++t)
        {
            for (int c = 0; c < 2; ++c)
            {
                last[c] = ys[c][t];
                if (! (std::abs (last[c]) <= 0.99f))
                {
                    last[c] = kneeLimit (last[c]);
                    if (! std::isfinite (last[c]))
                        return false;
                }
            }
            out[t * outStride] = { last[0] * mix + inputs[0][t] * (1.0f - mix),
                                   last[1] * mix + inputs[1][t] * (1.0f - mix) };
        }

        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
            {
                stageState[i][c] = wave.s1[c][i];
                stageState[i][4 + c] = wave.s2[c][i];
            }
        lastOut[0] = last[0];
        lastOut[1] = last[1];
        for (int t = 0; t < length; ++t)
        {
            if (updateCountdown <= 0)
                updateCountdown = updateInterval; // the update would return at once
            --updateCountdown;
        }
        return true;
    }

    // The knee and the mix one channel at a time, resetting a channel whose
    // stages blew up; kept out of line so the common path stays short.
    __attribute__ ((noinline)) StereoFrame limitAndMix (__m128 x, const float* input, float mix) noexcept
    {
        alignas (16) float xs[4];
        _mm_store_ps (xs, x);

        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            float y = kneeLimit (xs[c]);
            if (! std::isfinite (y))
            {
                for (int i = 0; i < maxStages; ++i)
                    stageState[i][c] = stageState[i][4 + c] = 0.0f;
                y = 0.0f;
            }
            lastOut[c] = y;
            // Weighted rather than as a difference, so full Mix gives y exactly.
            result[c] = y * mix + input[c] * (1.0f - mix);
        }
        return { result[0], result[1] };
    }

    __attribute__ ((noinline)) __m128 withFeedback (const float* input, float fb, __m128 norms) const noexcept
    {
        return _mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_setr_ps (kneeLimit (lastOut[0]), kneeLimit (lastOut[1]), 0.0f, 0.0f),
                                                   _mm_set1_ps (fb)),
                                        _mm_setr_ps (input[0], input[1], 0.0f, 0.0f)),
                           norms);
    }

    // The coefficients' ramp, every stage and both channels four floats a
    // pass, as long as a ramp moves (a step of zero leaves them as they are).
    __attribute__ ((noinline)) void advanceRamps (int n) noexcept
    {
        waveCoefficientsStale = true;
        int j = 0;
        for (; j + 4 <= 2 * n; j += 4)
        {
            const __m128 g = _mm_add_ps (_mm_load_ps (rampG + j), _mm_load_ps (stepG + j));
            const __m128 k = _mm_add_ps (_mm_load_ps (rampK + j), _mm_load_ps (stepK + j));
            _mm_store_ps (rampG + j, g);
            _mm_store_ps (rampK + j, k);
            _mm_store_ps (rampA + j, _mm_add_ps (_mm_load_ps (rampA + j), _mm_load_ps (stepA + j)));
            _mm_store_ps (sumKG + j, _mm_add_ps (k, g));
            mirrorCoefficients (j);
            mirrorCoefficients (j + 2);
        }
        for (; j < 2 * n; ++j)
        {
            rampG[j] += stepG[j];
            rampK[j] += stepK[j];
            rampA[j] += stepA[j];
            sumKG[j] = rampK[j] + rampG[j];
            if (j % 2 == 1)
                mirrorCoefficients (j - 1);
        }
    }

    // Copies the ramps of the stage whose left channel is at `at` (even)
    // into the registers the chain reads.
    void mirrorCoefficients (int at) noexcept
    {
        float* c = chainCoefficients[at / 2];
        for (int ch = 0; ch < 2; ++ch)
        {
            c[apG + ch] = rampG[at + ch];
            c[apA + ch] = rampA[at + ch];
            c[apKG + ch] = sumKG[at + ch];
            c[apTwoG + ch] = 2.0f * rampG[at + ch];
            c[apTwoK + ch] = 2.0f * rampK[at + ch];
        }
    }

    void removeHeld (int note) noexcept
    {
        int j = 0;
        for (int i = 0; i < heldCount; ++i)
            if (heldNotes[i] != note)
                heldNotes[j++] = heldNotes[i];
        heldCount = j;
    }

    // What an update works towards: the glided centre, the stage count and
    // the knobs that set a stage.
    struct Target
    {
        double f = 0.0, fmax = 0.0;
        int n = 0;
        float knobs[3] = {}; // focus, spread, stagger
    };

    Target targetNow() const noexcept
    {
        Target t;
        const int mode = std::clamp ((int) std::lround (getParamValue (pMode)), 0, 2);
        double f = mode == 0   ? (double) getParamValue (pFreq)
                   : mode == 1 ? noteToFrequency ((double) getParamValue (pNote) + getParamValue (pFine))
                               : noteToFrequency ((double) lastNote + getParamValue (pFine));
        t.fmax = std::min (0.45 * sampleRate, 18000.0);
        f = ! (f >= 20.0) ? 20.0 : std::min (f, t.fmax);
        if (! jumpNext && f != smoothedFreq) // a power of one is one
            f = smoothedFreq * std::pow (f / smoothedFreq, (double) glideCoef);
        t.f = f;
        t.n = std::clamp ((int) std::lround (getParamValue (pDepth)), 0, maxStages);
        t.knobs[0] = getParamValue (pFocus);
        t.knobs[1] = getParamValue (pSpread);
        t.knobs[2] = getParamValue (pStagger);
        return t;
    }

    // Nothing that sets a stage moved, and every ramp has reached its
    // target: the steps would come out zero again.
    bool isSettled (const Target& t) const noexcept
    {
        return ! jumpNext && ! rampsMove && t.f == smoothedFreq && t.n == activeStages && t.knobs[0] == settledKnobs[0]
               && t.knobs[1] == settledKnobs[1] && t.knobs[2] == settledKnobs[2];
    }

    __attribute__ ((noinline)) void updateCoefficients() noexcept
    {
        const double sr = sampleRate;
        const Target target = targetNow();
        if (isSettled (target))
            return;
        waveCoefficientsStale = true;
        const double fmax = target.fmax;
        const int n = target.n;
        const float* knobs = target.knobs;
        std::copy (knobs, knobs + 3, settledKnobs);
        smoothedFreq = target.f;

        const float focus = knobs[0] / 100.0f;
        const float k = 1.0f / (9.5f * focus * focus * focus + 0.5f);
        for (int i = activeStages; i < n; ++i)
            std::fill (std::begin (stageState[i]), std::end (stageState[i]), 0.0f);
        activeStages = n;

        const double spreadOct = knobs[1] / 100.0 * 0.5;
        const double staggerOct = knobs[2] / 100.0 * 2.0;
        const bool staggered = staggerOct > 0.0001 && n > 1;
        for (int c = 0; c < 2; ++c)
        {
            const double base = c == 1 ? smoothedFreq * std::pow (2.0, spreadOct) : smoothedFreq;
            if (! staggered && n < 1)
                continue;
            Coefficients shared;
            for (int i = 0; i < n; ++i)
            {
                Coefficients t;
                if (staggered || i == 0)
                {
                    const double fi = staggered ? base * std::pow (2.0, ((double) i / (n - 1) - 0.5) * staggerOct) : base;
                    t.g = (float) std::tan (pi * std::clamp (fi, 20.0, fmax) / sr);
                    t.k = k;
                    t.a = 1.0f / (1.0f + t.g * (t.g + k));
                    shared = t;
                }
                else
                {
                    t = shared;
                }
                const int at = 2 * i + c;
                if (jumpNext)
                {
                    rampG[at] = t.g;
                    rampK[at] = t.k;
                    rampA[at] = t.a;
                    stepG[at] = stepK[at] = stepA[at] = 0.0f;
                }
                else
                {
                    stepG[at] = (t.g - rampG[at]) * 0.0625f;
                    stepK[at] = (t.k - rampK[at]) * 0.0625f;
                    stepA[at] = (t.a - rampA[at]) * 0.0625f;
                }
            }
        }
        rampsMove = jumpNext;
        for (int j = 0; j < 2 * n && ! rampsMove; ++j)
            rampsMove = stepG[j] != 0.0f || stepK[j] != 0.0f || stepA[j] != 0.0f;
        jumpNext = false;
    }

    // Stage i, channel c: s1 at stageState[i][c], s2 at [4 + c]; ramps and
    // steps at [2i + c]; what the chain reads of them at
    // chainCoefficients[i][offset + c], one register per coefficient.
    alignas (16) float stageState[maxStages][8] = {};
    alignas (16) float chainCoefficients[maxStages][20] = {};
    alignas (16) float rampG[2 * maxStages] = {}, rampK[2 * maxStages] = {}, rampA[2 * maxStages] = {};
    alignas (16) float sumKG[2 * maxStages] = {};
    alignas (16) float stepG[2 * maxStages] = {}, stepK[2 * maxStages] = {}, stepA[2 * maxStages] = {};
    bool rampsMove = true;
    AllpassWave wave;
    bool waveCoefficientsStale = true;
    const bool useVex = hasThreeOperandEncoding();
    float settledKnobs[3] = {}; // focus, spread and stagger at the last full update
    float lastOut[2] = {};
    int activeStages = 32;
    int updateCountdown = 0;
    bool jumpNext = true;
    double smoothedFreq = 600.0;
    float glideCoef = 0.0f;
    int heldNotes[maxHeld] = {};
    int heldCount = 0;
    int lastNote = 60;
};
} // namespace

BRIMVALE_REGISTER_MODULE (CirculatorModule, makeCirculatorInfo)
} // namespace brimvale
