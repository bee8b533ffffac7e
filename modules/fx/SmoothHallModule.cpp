/*
 * Feeds a mono sum of the input through two shelves, a pre-delay and four all-pass diffusers into
 * eight delay lines that feed back into one another. In process the lines are read at slowly
 * moving lengths, mixed, scaled for the decay time, damped and written back with the diffused
 * input added. The stereo output is taken from the line reads before that mixing. prepare sizes
 * the lines and works out what depends on the sample rate, and process passes the input through
 * until it has run. The four-lane loads rely on the 16-byte alignment of the member arrays.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"
#include "modules/fx/DelayLine.h"
#include "modules/fx/LaneSine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// Indices for getParamValue, in the push_back order of makeSmoothHallInfo.
enum Param
{
    pTime,
    pPreDelay,
    pHighDamp,
    pLowGain,
    pHighGain,
    pDryWet
};

// Lengths in milliseconds, all different so that the lines' echoes do not fall together. They need
// not be whole samples, as the reads interpolate: 29.7 ms is 1425.6 samples at 48 kHz.
constexpr double lineMs[8] = { 29.7, 37.1, 41.1, 43.7, 53.3, 61.0, 71.9, 86.9 };
constexpr double diffuserMs[4] = { 4.7, 3.6, 12.7, 9.3 };
constexpr float diffuserGain[4] = { 0.7f, 0.7f, 0.62f, 0.62f };
} // namespace

static ModuleInfo makeSmoothHallInfo()
{
    ModuleInfo m;
    m.id = "fx.smoothhall";
    m.name = "Smooth Hall";
    m.description =
        "A smooth hall reverb: an 8-line feedback network with gently moving line lengths, so long pads decay without "
        "metallic ringing. Reverb Time is the RT60; Low and High Gain shelve what goes in, as on classic studio "
        "reverbs. At 100 % wet it works as a send effect fed from a Volume.";
    m.category = effects;
    m.sortOrder = 43;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("time", "Reverb Time", 0.3f, 10.0f, 2.5f, 0, "s", true));
    p.push_back (ParamInfo ("preDelay", "Pre Delay", 0.0f, 200.0f, 20.0f, 0, "ms"));
    p.push_back (ParamInfo ("highDamp", "High Damp", 1000.0f, 20000.0f, 8000.0f, 0, "Hz", true));
    p.push_back (ParamInfo ("lowGain", "Low Gain", -15.0f, 15.0f, 0.0f, 1, "dB"));
    p.push_back (ParamInfo ("highGain", "High Gain", -15.0f, 15.0f, 0.0f, 1, "dB"));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 30.0f, 1, "%"));
    return m;
}

namespace
{
class SmoothHallModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = rate = newSampleRate;
        for (int i = 0; i < 8; ++i)
        {
            baseDelay[i] = lineMs[i] * 0.001 * newSampleRate;
            // The extra 10 ms holds the modulation swing of 0.3 ms either way, and the 4 samples
            // leave room for the cubic read's taps.
            lines[i].allocate ((int) (0.01 * newSampleRate + baseDelay[i]) + 4);
            // The lines start an eighth of a cycle apart and turn at 0.11 to 0.369 Hz, so their
            // lengths do not swing together.
            modPhase[i] = i * 0.125;
            phaseStep[i] = (0.11 + 0.037 * i) / rate;
            stepCos[i] = std::cos (twoPi * phaseStep[i]);
            stepSin[i] = std::sin (twoPi * phaseStep[i]);
        }
        // 0 makes the first process call work out the sines from the phases, so the turning by
        // steps starts from valid values.
        sinesFresh = 0;
        // rt is above 0 in process, so -1 matches no value and forces new line gains. The damping
        // cache is emptied as well because prewarp depends on the rate; the two boost caches
        // depend on the dB value alone and can stay.
        gainsForRt = -1.0;
        dampCache = {};
        // Corners of 250 Hz and 4 kHz, held to 0.45 of the rate because the tangent runs away as
        // the corner nears half the rate.
        shelfLowG = (float) std::tan (pi * std::min (250.0, 0.45 * rate) / rate);
        shelfHighG = (float) std::tan (pi * std::min (4000.0, 0.45 * rate) / rate);
        preDelay.allocate (4 + (int) (0.25 * newSampleRate));
        for (int k = 0; k < 4; ++k)
        {
            diffuserDelay[k] = diffuserMs[k] * 0.001 * newSampleRate;
            diffusers[k].allocate (12 + (int) diffuserDelay[k]);
        }
        reset();
    }

    // Silences the tail; the line modulation runs on.
    void reset() override
    {
        for (auto& line : lines)
            line.clear();
        preDelay.clear();
        for (auto& d : diffusers)
            d.clear();
        std::fill (std::begin (dampState), std::end (dampState), 0.0f);
        std::fill (std::begin (shelfState), std::end (shelfState), 0.0f);
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (preDelay.empty())
        {
            out[0] = in[0];
            return;
        }
        const float W = getParamValue (pDryWet) * 0.01f;
        // The shelf is added on top of the unchanged input, so what is needed is the gain less 1:
        // 0 dB gives 0 and leaves the input as it is, +6 dB gives about 0.995 and -15 dB about
        // -0.822.
        auto boost = [] (float db) { return std::pow (10.0f, db / 20.0f) - 1.0f; };
        const float lowBoost = lowBoostCache.get (getParamValue (pLowGain), boost);
        const float highBoost = highBoostCache.get (getParamValue (pHighGain), boost);
        const float input[2] = { in[0].left, in[0].right };

        // The input shelves: both channels' low and top one-poles in one
        // register (lanes: left low, right low, left top, right top).
        {
            const float xl = finiteOrZero (input[0]), xr = finiteOrZero (input[1]);
            const __m128 x = _mm_setr_ps (xl, xr, xl, xr);
            const __m128 g = _mm_setr_ps (shelfLowG, shelfLowG, shelfHighG, shelfHighG);
            const __m128 state = _mm_load_ps (shelfState);
            // A trapezoidal one-pole: the output is the state plus one step and the new state is
            // the output plus the same step. For the high shelf the input less its low-pass gives
            // the top part.
            const __m128 step = _mm_div_ps (_mm_mul_ps (_mm_sub_ps (x, state), g), _mm_add_ps (_mm_set1_ps (1.0f), g));
            const __m128 low = _mm_add_ps (state, step);
            _mm_store_ps (shelfState, _mm_add_ps (low, step));
            alignas (16) float f[4];
            _mm_store_ps (f, low);
            float shaped = 0.0f;
            shaped += xl + lowBoost * f[0] + highBoost * (xl - f[2]);
            shaped += xr + lowBoost * f[1] + highBoost * (xr - f[3]);
            preDelay.write (shaped * 0.5f);
        }

        // The diffusers read before any of them is written: each reads only
        // its own line.
        float m = preDelay.readCubic (std::max (getParamValue (pPreDelay) * 0.001 * rate, 1.0));
        alignas (16) float diffused[4];
        readCubic4 (diffusers, diffuserDelay, diffused);
        for (int k = 0; k < 4; ++k)
        {
            // An all-pass step: the line stores the input plus the scaled delayed value, and the
            // output is the delayed value less the scaled stored one. It spreads a click over time
            // without colouring the long-term spectrum. m then feeds the next diffuser, so the
            // four are in series.
            const float d = diffused[k];
            const float w = m + diffuserGain[k] * d;
            diffusers[k].write (w);
            m = d - diffuserGain[k] * w;
        }

        // The eight lines: their phases and sines two a register in double,
        // the cubic reads and the damping four a register in float. The
        // sines turn on by each line's step and are worked out afresh from
        // the phases every 64 samples, before the turns can drift from them
        // by more than a few units in the last place.
        alignas (16) double delay[8];
        // The swing is 0.3 ms, 14.4 samples at 48 kHz, far less than the shortest line.
        const __m128d depth = _mm_set1_pd (0.0003 * rate);
        const bool fresh = --sinesFresh < 0;
        if (fresh)
            sinesFresh = 63;
        for (int j = 0; j < 8; j += 2)
        {
            const __m128d sine = stepLineSines (modPhase + j, _mm_load_pd (phaseStep + j), lineSin + j, lineCos + j,
                                                _mm_load_pd (stepCos + j), _mm_load_pd (stepSin + j), fresh);
            _mm_store_pd (delay + j, _mm_add_pd (_mm_load_pd (baseDelay + j), _mm_mul_pd (depth, sine)));
        }
        alignas (16) float v[8];
        readCubic4 (lines, delay, v);
        readCubic4 (lines + 4, delay + 4, v + 4);

        float sum = 0.0f;
        for (int i = 0; i < 8; ++i)
            sum += v[i];
        // Taking a quarter of the sum (2/8 for eight lines) from each line is a reflection: it
        // mixes the lines and keeps their total energy. The decay is then left to lineGain and the
        // damping, and another factor here would change the reverb time or let the loop grow.
        const float s = sum * 0.25f;
        const double rt = std::max ((double) getParamValue (pTime), 0.1) * 1.06;
        if (rt != gainsForRt)
        {
            gainsForRt = rt;
            // A longer line loses more per pass so that all fade at the same rate. At 2.5 s, rt is
            // 2.65 s: the 29.7 ms line gets about 0.926 and the 86.9 ms line about 0.797.
            for (int i = 0; i < 8; ++i)
                lineGain[i] = (float) std::pow (10.0, -3.0 * (baseDelay[i] / rate) / rt); // -60 dB after rt
        }
        const float g = dampCache.get (getParamValue (pHighDamp), [this] (float f) { return prewarp (f, rate); });
        const __m128 gv = _mm_set1_ps (g), onePlusG = _mm_set1_ps (1.0f + g), sv = _mm_set1_ps (s);
        // y - 0.35 m is y + (-0.35 m) to the bit.
        const __m128 feed = _mm_setr_ps (-0.35f * m, 0.35f * m, -0.35f * m, 0.35f * m);
        for (int j = 0; j < 8; j += 4)
        {
            // The damping low-pass sits inside the loop, so highs lose a little more on every pass
            // and die away before the lows.
            const __m128 x = _mm_mul_ps (_mm_load_ps (lineGain + j), _mm_sub_ps (_mm_load_ps (v + j), sv));
            const __m128 state = _mm_load_ps (dampState + j);
            const __m128 step = _mm_div_ps (_mm_mul_ps (_mm_sub_ps (x, state), gv), onePlusG);
            const __m128 low = _mm_add_ps (state, step);
            _mm_store_ps (dampState + j, _mm_add_ps (low, step));
            alignas (16) float y[4];
            _mm_store_ps (y, _mm_add_ps (low, feed));
            for (int l = 0; l < 4; ++l)
                lines[j + l].write (y[l]);
        }

        // Left leans on the even lines and right on the odd ones, with mixed signs, so a mono feed
        // comes out as two different channels.
        const float wetL = 0.6f * (v[0] - v[2] + v[4] - v[6]) + 0.2f * (v[1] - v[5]);
        const float wetR = 0.6f * (v[1] - v[3] + v[5] - v[7]) + 0.2f * (v[2] - v[6]);
        out[0] = { (1.0f - W) * input[0] + W * wetL, (1.0f - W) * input[1] + W * wetR };
    }

private:
    // readCubic of four lines at their delays, each as DelayLine gives it:
    // positions and floors two a register in double, taps gathered, the
    // cubic four a register in float.
    static void readCubic4 (const DelayLine* line, const double* delay, float* out) noexcept
    {
        alignas (16) float frac[4];
        alignas (16) std::int32_t at[4];
        const __m128d one = _mm_set1_pd (1.0);
        for (int j = 0; j < 4; j += 2)
        {
            const __m128d p = _mm_sub_pd (_mm_setr_pd ((double) line[j].writeIndex, (double) line[j + 1].writeIndex),
                                          _mm_setr_pd (delay[j], delay[j + 1]));
            // The conversion truncates towards zero, which is too high for a negative position:
            // -2.3 gives -2, and the compare takes off 1 to reach -3 with a fraction of 0.7.
            // Positions are negative while writeIndex is smaller than the delay.
            __m128d n = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (p));
            n = _mm_sub_pd (n, _mm_and_pd (_mm_cmpgt_pd (n, p), one)); // floor
            _mm_storel_pi ((__m64*) (frac + j), _mm_cvtpd_ps (_mm_sub_pd (p, n)));
            _mm_storel_epi64 ((__m128i*) (at + j), _mm_cvttpd_epi32 (n));
        }
        alignas (16) float tap[4][4];
        for (int l = 0; l < 4; ++l)
        {
            const float* b = line[l].buffer.data();
            const int i = at[l], mask = line[l].mask;
            // The mask wraps negative indices too: with a mask of 4095, -3 becomes 4093. Taps are
            // stored by tap and then by line, so one row loads as the same tap of four lines.
            for (int d = 0; d < 4; ++d)
                tap[d][l] = b[(i - 1 + d) & mask];
        }
        const __m128 xm = _mm_load_ps (tap[0]), x0 = _mm_load_ps (tap[1]), x1 = _mm_load_ps (tap[2]),
                     x2 = _mm_load_ps (tap[3]), t = _mm_load_ps (frac);
        auto k = [] (float c) { return _mm_set1_ps (c); };
        // catmullRom, term by term
        const __m128 a = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (x0, x1), k (1.5f)), _mm_mul_ps (_mm_sub_ps (x2, xm), k (0.5f)));
        const __m128 b = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (xm, _mm_mul_ps (k (2.5f), x0)), _mm_mul_ps (k (2.0f), x1)),
                                     _mm_mul_ps (k (0.5f), x2));
        const __m128 c = _mm_mul_ps (_mm_sub_ps (x1, xm), k (0.5f));
        _mm_storeu_ps (out, _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (a, t), b), t), c), t), x0));
    }

    DelayLine lines[8], preDelay, diffusers[4];
    alignas (16) double baseDelay[8] = {}, modPhase[8] = {}, phaseStep[8] = {};
    // sin and cos of each line's phase, and of its step
    alignas (16) double lineSin[8] = {}, lineCos[8] = {}, stepSin[8] = {}, stepCos[8] = {};
    int sinesFresh = 0; // samples until the sines are worked out afresh
    double diffuserDelay[4] = {};
    alignas (16) float dampState[8] = {}, lineGain[8] = {};
    alignas (16) float shelfState[4] = {}; // the shelves' one-poles: left low, right low, left top, right top
    // The decay time lineGain was worked out for, so the powers are taken again only when it
    // changes.
    double gainsForRt = -1.0;
    filtermath::OneEntryCache lowBoostCache, highBoostCache, dampCache;
    float shelfLowG = 0.0f, shelfHighG = 0.0f;
    double rate = 48000.0;
};
} // namespace

BRIMVALE_REGISTER_MODULE (SmoothHallModule, makeSmoothHallInfo)

} // namespace brimvale
