/*
 * A stereo reverb built from eight recirculating delay lines whose read points are swayed by slow
 * sines. Each sample passes through four all-pass diffusers per channel, then all eight lines are
 * read, mixed by a matrix, damped, scaled by the feedback and written back with the new input
 * added. The output is taken from the line reads, before damping. prepare must size the buffers
 * before any sound is made; until then process hands its input through. Freeze shuts off the input
 * and lifts both damping and feedback loss.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"
#include "modules/fx/LaneSine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
enum Param
{
    pSize,
    pFeedback,
    pDamping,
    pModRate,
    pModDepth,
    pDryWet,
    pFreeze
};

constexpr double baseDelayMs[8] = { 29.7, 37.1, 41.1, 43.7, 53.3, 61.9, 71.3, 79.7 };
constexpr double diffuserMs[4] = { 4.7, 3.6, 12.7, 9.3 };
} // namespace

static ModuleInfo makeBrimtonInfo()
{
    ModuleInfo m;
    m.id = "fx.brimton";
    m.name = "BrimReverb";
    m.description =
        "A lush FDN reverb: eight modulated feedback-delay lines with input diffusion, per-line damping and "
        "a Householder matrix. Freeze holds the tank indefinitely - an instant infinite pad.";
    m.category = effects;
    m.sortOrder = 6;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("size", "Size", 0.1f, 8.0f, 1.0f, 0, {}, true));
    p.push_back (ParamInfo ("feedback", "Feedback", 0.0f, 1.2f, 0.7f, 0));
    p.push_back (ParamInfo ("damping", "Damping", 0.0f, 100.0f, 40.0f, 0, "%"));
    p.push_back (ParamInfo ("modRate", "Mod Rate", 0.01f, 8.0f, 0.25f, 0, "Hz", true));
    p.push_back (ParamInfo ("modDepth", "Mod Depth", 0.0f, 50.0f, 4.0f, 0));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 35.0f, 1, "%"));
    p.push_back (ParamInfo::makeChoice ("freeze", "Freeze", { "Off", "On" }, 0, 1, 2));
    return m;
}

namespace
{
class BrimtonReverbModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // Room for the longest line, 79.7 ms, at the largest Size of 8, plus 512 samples for the
        // modulation and the interpolation: 30604 + 512 = 31116 at 48000.
        lineLength = 512 + (int) std::floor (0.0797 * 8.0 * newSampleRate);
        for (auto& line : lines)
            line.assign ((size_t) lineLength, 0.0f);
        for (auto& channel : diffusers)
            for (int k = 0; k < 4; ++k)
                channel[k].buffer.assign (
                    (size_t) std::max (4, 1 + (int) std::floor (newSampleRate * diffuserMs[k] * 0.001)), 0.0f);
        reset();
    }

    void reset() override
    {
        for (int i = 0; i < 8; ++i)
        {
            std::fill (lines[i].begin(), lines[i].end(), 0.0f);
            writeIndex[i] = 0;
            dampState[i] = 0.0f;
            // Spreads the lines an eighth of a cycle apart, so their delays do not all sway
            // together.
            modPhase[i] = i * 0.125;
        }
        sinesFresh = 0;
        for (auto& channel : diffusers)
            for (auto& d : channel)
            {
                std::fill (d.buffer.begin(), d.buffer.end(), 0.0f);
                d.index = 0;
            }
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (lineLength < 512)
        {
            out[0] = in[0];
            return;
        }
        const bool freeze = (int) getParamValue (pFreeze) == 1;
        const double size = getParamValue (pSize);
        const float modDepth = getParamValue (pModDepth);
        const double modStep = getParamValue (pModRate) / sampleRate;
        const float mix = getParamValue (pDryWet) * 0.01f;

        float fb = 1.0f, damp = 1.0f, inL = 0.0f, inR = 0.0f;
        if (! freeze)
        {
            // The default 0.7 gives 0.56 and the knob's maximum 1.2 gives 0.96, so the loop loses
            // level unless frozen.
            fb = std::clamp (0.8f * getParamValue (pFeedback), 0.0f, 0.98f);
            // Share of the new value that the damping filter takes per sample: 40% gives 0.64,
            // 100% gives 0.1 and the darkest tail, and 1 leaves the signal unfiltered. The
            // diffusers below do not run during a freeze, so they keep their contents until it
            // ends.
            damp = std::clamp (1.0f - 0.9f * getParamValue (pDamping) * 0.01f, 0.05f, 1.0f);
            inL = finiteOrZero (in[0].left);
            inR = finiteOrZero (in[0].right);
            for (auto& d : diffusers[0])
                inL = d.process (inL);
            for (auto& d : diffusers[1])
                inR = d.process (inR);
        }

        // The eight lines two a register in double for their phases, sines
        // and read positions, four a register in float for the reads and
        // the damping. The sines turn on by the phase step and are worked
        // out afresh from the phases every 64 samples (and whenever the step
        // changes), before the turns can drift from them by more than a few
        // units in the last place.
        if (! (modStep == turnStep))
        {
            turnStep = modStep;
            turnCos = std::cos (twoPi * modStep);
            turnSin = std::sin (twoPi * modStep);
            sinesFresh = 0;
        }
        // Zero counts as due at once, which is how reset and a changed step force a fresh start.
        // From 63 the count goes below zero on the 64th sample.
        const bool fresh = --sinesFresh < 0;
        if (fresh)
            sinesFresh = 63;
        const __m128d depth = _mm_set1_pd ((double) modDepth);
        const __m128d lowest = _mm_set1_pd (16.0), highest = _mm_set1_pd ((double) lineLength - 4.0);
        const __m128d length = _mm_set1_pd ((double) lineLength);
        alignas (16) float frac[8];
        alignas (16) std::int32_t at[8];
        for (int j = 0; j < 8; j += 2)
        {
            const __m128d sine = stepLineSines (modPhase + j, _mm_set1_pd (modStep), lineSin + j, lineCos + j,
                                                _mm_set1_pd (turnCos), _mm_set1_pd (turnSin), fresh);
            __m128d D = _mm_add_pd (_mm_mul_pd (sine, depth),
                                    _mm_setr_pd (baseDelayMs[j] * 0.001 * sampleRate * size,
                                                 baseDelayMs[j + 1] * 0.001 * sampleRate * size));
            // D < 16 ? 16 : std::min (D, length - 4)
            D = _mm_or_pd (_mm_and_pd (_mm_cmplt_pd (D, lowest), lowest), _mm_andnot_pd (_mm_cmplt_pd (D, lowest), _mm_min_pd (highest, D)));
            // readLinearWrapped's position: within one length back, one
            // length on; then its floor (the position is not negative).
            __m128d p = _mm_sub_pd (_mm_setr_pd ((double) writeIndex[j], (double) writeIndex[j + 1]), D);
            // One length is enough, since the delay is at most length - 4. A write index of 100
            // and a delay of 1425.6 give -1325.6, then 29790.4 with a length of 31116: index
            // 29790, fraction 0.4.
            p = _mm_add_pd (p, _mm_and_pd (_mm_cmplt_pd (p, _mm_setzero_pd()), length));
            const __m128d fl = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (p));
            _mm_storel_pi ((__m64*) (frac + j), _mm_cvtpd_ps (_mm_sub_pd (p, fl)));
            _mm_storel_epi64 ((__m128i*) (at + j), _mm_cvttpd_epi32 (fl));
        }
        alignas (16) float v[8], next[8];
        for (int i = 0; i < 8; ++i)
        {
            const float* line = lines[i].data();
            int i0 = at[i];
            // A tiny negative position plus the length can round to the length itself, so the
            // index may be one past the end.
            if (i0 >= lineLength)
                i0 -= lineLength;
            const int i1 = i0 + 1 == lineLength ? 0 : i0 + 1;
            v[i] = line[i0];
            next[i] = line[i1];
        }
        for (int j = 0; j < 8; j += 4)
        {
            const __m128 a = _mm_load_ps (v + j);
            _mm_store_ps (v + j, _mm_add_ps (a, _mm_mul_ps (_mm_load_ps (frac + j), _mm_sub_ps (_mm_load_ps (next + j), a))));
        }
        float sum = 0.0f;
        for (int i = 0; i < 8; ++i)
            sum += v[i];
        // Subtracting a quarter of the sum from each line is the Householder reflection for eight
        // lines, which keeps the energy. A lone 1 becomes 0.75 in its own line and -0.25 in the
        // seven others: 0.5625 + 7 * 0.0625 = 1. It needs all eight reads, so the sum must be
        // complete before any line is written.
        const __m128 s = _mm_set1_ps (0.25f * sum);
        // Even lines take the left input and odd lines the right.
        const __m128 input = _mm_setr_ps (0.5f * inL, 0.5f * inR, 0.5f * inL, 0.5f * inR);
        for (int j = 0; j < 8; j += 4)
        {
            __m128 state = _mm_load_ps (dampState + j);
            // One-pole lowpass on the matrix output. With damp at 1 the state simply becomes v -
            // s.
            state = _mm_add_ps (state, _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (_mm_load_ps (v + j), s), state), _mm_set1_ps (damp)));
            _mm_store_ps (dampState + j, state);
            // std::clamp (x, -4, 4), NaN passed on as it does
            const __m128 x = _mm_min_ps (_mm_set1_ps (4.0f), _mm_max_ps (_mm_set1_ps (-4.0f), _mm_add_ps (input, _mm_mul_ps (_mm_set1_ps (fb), state))));
            alignas (16) float y[4];
            _mm_store_ps (y, x);
            for (int l = 0; l < 4; ++l)
            {
                const int i = j + l;
                // What is stored here is read back D samples later. All write indices start at 0
                // and step once per sample, so they stay equal.
                lines[i][(size_t) writeIndex[i]] = y[l];
                writeIndex[i] = writeIndex[i] + 1 == lineLength ? 0 : writeIndex[i] + 1;
            }
        }
        // Left is summed from the odd lines, which the right input feeds, and right from the even
        // ones, so the first echoes of a sound appear on the opposite side.
        out[0] = { 0.4f * mix * (v[1] + v[3] + v[5] + v[7]) + (1.0f - mix) * in[0].left,
                   0.4f * mix * (v[0] + v[2] + v[4] + v[6]) + (1.0f - mix) * in[0].right };
    }

private:
    struct Diffuser
    {
        std::vector<float> buffer;
        int index = 0;

        float process (float x) noexcept
        {
            // Schroeder all-pass: it smears the sound in time but leaves the level of every
            // frequency alone. An impulse of 1 gives -0.62 at once and 0.6156 one buffer length
            // later, followed by a fading series.
            const float d = buffer[(size_t) index];
            const float y = d - 0.62f * x;
            buffer[(size_t) index] = x + 0.62f * y;
            index = index + 1 == (int) buffer.size() ? 0 : index + 1;
            return y;
        }
    };

    std::vector<float> lines[8];
    int writeIndex[8] = {};
    alignas (16) float dampState[8] = {};
    alignas (16) double modPhase[8] = {};
    // sin and cos of each line's phase, and of the phase step
    alignas (16) double lineSin[8] = {}, lineCos[8] = {};
    double turnStep = -1.0, turnSin = 0.0, turnCos = 1.0;
    int sinesFresh = 0; // samples until the sines are worked out afresh
    Diffuser diffusers[2][4];
    int lineLength = 0;
};
} // namespace

BRIMVALE_REGISTER_MODULE (BrimtonReverbModule, makeBrimtonInfo)

} // namespace brimvale
