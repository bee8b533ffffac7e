/*
 * Makes a spring reverb with two engines that keep separate state; Model picks the one that runs
 * for a frame while the other stands still. In the tank, input and feedback pass through a chain
 * of stretched allpasses, a damping shelf, blur, a DC remover and a soft limiter into a round-trip
 * line, whose taps feed the output and the next frame. The coil engine loops each coil through a
 * delay, a diffuser, an allpass chain, a low-pass and a tanh. Both work on four voices per SSE
 * register. Until prepare has sized the lines, the input passes straight through.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/LaneTanh.h"
#include "modules/fx/DelayLine.h"

#include <limits>

namespace brimvale
{
using namespace fxdsp;

namespace
{
// The values serve as parameter indices, so their order has to match the pushes in
// makeCoilhallInfo.
enum Param
{
    pSize,
    pCoils,
    pStages,
    pResonance,
    pDamping,
    pChirp,
    pDryWet,
    pModel,
    pDrip,
    pTone,
    pChaos,
    pChirpTone
};

constexpr int numCoils = 7, numSprings = 4, maxStages = 200, coilAllpasses = 128, dripAllpasses = 48;
constexpr float coilDelayScale[numCoils] = { 1.0f, 1.13f, 0.87f, 1.27f, 0.79f, 1.41f, 0.71f };
constexpr double coilDiffuserMs[numCoils] = { 5.1, 7.9, 5.7, 8.7, 4.7, 9.3, 6.3 };
constexpr float chirpScale[numSprings] = { 1.0f, 0.965f, 1.03f, 0.985f };
constexpr double sizeScale[numSprings] = { 1.0, 0.873, 1.137, 0.941 };
constexpr double toneScale[numSprings] = { 1.0, 1.035, 0.955, 1.06 };
// The Q values of the four sections of an eighth-order Butterworth low-pass. They give a flat pass
// band only as a set.
constexpr double outputQ[4] = { 0.51, 0.6, 0.9, 2.56 };
} // namespace

static ModuleInfo makeCoilhallInfo()
{
    ModuleInfo m;
    m.id = "fx.coilhall";
    m.name = "Spring Reverb";
    m.description =
        "A spring tank, fitted to measured tanks: every pass down a spring arrives as a dripping chirp that bends up "
        "toward the springs' top end, the way a real tank's highs travel slower than its lows. Chirp Tone moves that "
        "top end (a thicker or thinner spring), Stages and Chirp how far and how hard the chirp is spread; Blur Rate "
        "blurs the later passes into the washy tail, Drip adds the bright falling chirps of a struck tank. Size is the "
        "time down a spring and back, Resonance the decay, Damping how much sooner the highs die, Coils how many "
        "springs (up to four in Tank). Model Coils is the older, denser engine.";
    m.category = effects;
    m.sortOrder = 7;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("sizeMs", "Size", 2.0f, 100.0f, 36.0f, 0, "ms", true));
    p.push_back (ParamInfo ("coils", "Coils", 1.0f, 7.0f, 3.0f, 0, {}, false, 1.0f));
    p.push_back (ParamInfo ("stages", "Stages", 1.0f, 200.0f, 140.0f, 0, {}, true, 1.0f));
    p.push_back (ParamInfo ("resonance", "Resonance", 0.0f, 1.2f, 0.7f, 0));
    p.push_back (ParamInfo ("damping", "Damping", 0.0f, 100.0f, 40.0f, 0, "%"));
    p.push_back (ParamInfo ("chirp", "Chirp", 0.0f, 100.0f, 50.0f, 1, "%"));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 40.0f, 1, "%"));
    auto model = ParamInfo::makeChoice ("model", "Model", { "Tank", "Coils" }, 0, 2, 2);
    model.modulatable = false;
    model.hasMissingValue = true; // patches from before the Tank engine sound as they were made
    model.missingValue = 1.0f;
    p.push_back (model);
    p.push_back (ParamInfo ("drip", "Drip", 0.0f, 100.0f, 25.0f, 1, "%").showWhen ("model", 0.0f));
    p.push_back (ParamInfo ("tone", "Tone", 0.0f, 100.0f, 70.0f, 1, "%").showWhen ("model", 0.0f));
    p.push_back (ParamInfo ("chaos", "Blur Rate", 0.0f, 100.0f, 40.0f, 2, "%").showWhen ("model", 0.0f));
    p.push_back (
        ParamInfo ("chirpTone", "Chirp Tone", 1000.0f, 8000.0f, 4700.0f, 2, "Hz", true).showWhen ("model", 0.0f));
    return m;
}

namespace
{
using lanetanh::select;
using lanetanh::splat;

// Four sections side by side, each the Biquad's arithmetic; a lane outside
// `active` keeps its state.
struct LaneBiquad
{
    // The aligned loads and stores in process require the 16-byte alignment. The defaults pass the
    // signal through unchanged.
    alignas (16) float b0[4] = { 1.0f, 1.0f, 1.0f, 1.0f }, b1[4] = {}, b2[4] = {}, a1[4] = {}, a2[4] = {};
    alignas (16) float z1[4] = {}, z2[4] = {};

    // Writes coefficients only. The filter state stays, so a lane can be retuned while it sounds.
    void setLane (int i, const Biquad& d) noexcept
    {
        b0[i] = d.b0;
        b1[i] = d.b1;
        b2[i] = d.b2;
        a1[i] = d.a1;
        a2[i] = d.a2;
    }

    void clearState() noexcept
    {
        std::fill (std::begin (z1), std::end (z1), 0.0f);
        std::fill (std::begin (z2), std::end (z2), 0.0f);
    }

    // Transposed direct form II. The result is computed for all four lanes, idle ones included;
    // the mask protects only the state.
    __m128 process (__m128 x, __m128 active) noexcept
    {
        const __m128 s1 = _mm_load_ps (z1), s2 = _mm_load_ps (z2);
        const __m128 y = _mm_add_ps (_mm_mul_ps (_mm_load_ps (b0), x), s1);
        const __m128 n1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (_mm_load_ps (b1), x), _mm_mul_ps (_mm_load_ps (a1), y)), s2);
        const __m128 n2 = _mm_sub_ps (_mm_mul_ps (_mm_load_ps (b2), x), _mm_mul_ps (_mm_load_ps (a2), y));
        _mm_store_ps (z1, select (active, n1, s1));
        _mm_store_ps (z2, select (active, n2, s2));
        return y;
    }
};

// Lanes below count become all ones and the rest zero: a count of 2 selects lanes 0 and 1.
__m128 laneMask (int count) noexcept
{
    return _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_setr_epi32 (0, 1, 2, 3), _mm_set1_epi32 (count)));
}

// The address must lie on a 16-byte boundary, here and in store4. Callers step by multiples of
// four floats, and the storage they step through has to start on such a boundary too.
__m128 load4 (const float* p) noexcept { return _mm_load_ps (p); }
void store4 (float* p, __m128 v) noexcept { _mm_store_ps (p, v); }

class CoilhallModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        const double sr = sampleRate = newSampleRate;
        // The fixed seed gives the coils the same set of coefficients after every prepare.
        Lcg48 coefficients (20819);
        for (int j = 0; j < numCoils; ++j)
        {
            auto& coil = coilLines[j];
            // 0.16 s covers the longest coil delay, 100 ms times 1.41, or 141 ms.
            coil.line.assign ((size_t) std::max (64, (int) std::floor (0.16 * sr)), 0.0f);
            coil.diffuser.assign ((size_t) std::max (8, (int) std::floor (coilDiffuserMs[j] * 0.001 * sr)), 0.0f);
            for (auto& c : coil.baseCoefficient)
                c = 0.35f + 0.45f * std::min ((float) coefficients.next(), 0.9999999f);
        }
        // NaN compares unequal to everything, so the next processCoils call is sure to fill the
        // coefficient table.
        coefficientOffset = std::numeric_limits<float>::quiet_NaN();
        // Room for the longest stage delay. At 48 kHz the stride is 27 + 3 = 30 samples, and
        // updateTankCoefficients limits the delay to two less than that.
        stageStride = (int) std::ceil (sr / 1800.0) + 3;
        tank.stageMemory.assign ((size_t) (maxStages * stageStride * 4), 0.0f);
        tank.parkedMemory.assign (tank.stageMemory.size(), 0.0f);
        for (int i = 0; i < numSprings; ++i)
        {
            auto& s = springLines[i];
            // The longest round trip is 100 ms times 1.137, about 114 ms, plus a wobble of up to
            // 20 samples at 48 kHz. The drip line below needs only half of that.
            s.roundTrip.assign ((size_t) std::floor (0.17 * sr) + 8, 0.0f);
            s.dripLine.assign ((size_t) std::floor (0.09 * sr) + 8, 0.0f);
            s.blur[0].assign ((size_t) std::max (8, (int) std::floor ((3.1 + 0.53 * i) * 0.001 * sr)), 0.0f);
            s.blur[1].assign ((size_t) std::max (8, (int) std::floor ((4.9 + 0.71 * i) * 0.001 * sr)), 0.0f);
        }
        // The sample rate is among the watched values and is never -1, so the next tank frame
        // recomputes its coefficients.
        std::fill (std::begin (watched), std::end (watched), -1.0f);
        reset();
    }

    // Silences both engines but leaves line sizes and coefficients as they are, so nothing has to
    // be recomputed afterwards.
    void reset() override
    {
        for (auto& coil : coilLines)
        {
            std::fill (coil.line.begin(), coil.line.end(), 0.0f);
            std::fill (coil.diffuser.begin(), coil.diffuser.end(), 0.0f);
            coil.writeIndex = coil.diffuserIndex = 0;
            coil.smoothed = 0.0f;
        }
        for (auto& group : coilAllpass)
            std::fill (std::begin (group), std::end (group), 0.0f);
        std::fill (std::begin (coilLowPass), std::end (coilLowPass), 0.0f);
        std::fill (std::begin (coilOutput), std::end (coilOutput), 0.0f);

        std::fill (tank.stageMemory.begin(), tank.stageMemory.end(), 0.0f);
        std::fill (tank.parkedMemory.begin(), tank.parkedMemory.end(), 0.0f);
        std::fill (std::begin (tank.lastIn), std::end (tank.lastIn), 0.0f);
        std::fill (std::begin (tank.lastOut), std::end (tank.lastOut), 0.0f);
        std::fill (std::begin (tank.parkedLastIn), std::end (tank.parkedLastIn), 0.0f);
        std::fill (std::begin (tank.parkedLastOut), std::end (tank.parkedLastOut), 0.0f);
        std::fill (std::begin (tank.parkedDripAllpass), std::end (tank.parkedDripAllpass), 0.0f);
        // Live and parked lanes are all zero at this point, so the count can be set without
        // swapping. The next processTank parks the lanes it doesn't need.
        runningSprings = numSprings;
        std::fill (std::begin (tank.feedbackTap), std::end (tank.feedbackTap), 0.0f);
        std::fill (std::begin (tank.dc), std::end (tank.dc), 0.0f);
        std::fill (std::begin (tank.dripFeedback), std::end (tank.dripFeedback), 0.0f);
        std::fill (std::begin (tank.dripAllpass), std::end (tank.dripAllpass), 0.0f);
        tank.shelf.clearState();
        for (auto& f : tank.dripFilters)
            f.clearState();
        for (auto& s : springLines)
        {
            std::fill (s.roundTrip.begin(), s.roundTrip.end(), 0.0f);
            s.roundTripIndex = 0;
            for (int b = 0; b < 2; ++b)
            {
                std::fill (s.blur[b].begin(), s.blur[b].end(), 0.0f);
                s.blurIndex[b] = 0;
            }
            s.wobble1 = s.wobble2 = s.wobbleTarget = 0.0;
            // A count of 0 makes the next tank frame draw a new wobble target at once.
            s.holdCountdown = 0;
            std::fill (s.dripLine.begin(), s.dripLine.end(), 0.0f);
            s.dripIndex = 0;
        }
        for (auto& channel : outputFilters)
            for (auto& b : channel)
                b.clearState();
        stageWriteIndex = 0;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if ((int) std::round (getParamValue (pModel)) == 1)
            processCoils (in, out);
        else
            processTank (in, out);
    }

private:
    //==========================================================================
    // The coils run four to a register (coils 0-3, then 4-6), each lane the
    // arithmetic of one coil alone; the sums are taken coil by coil.
    void processCoils (const StereoFrame* in, StereoFrame* out)
    {
        if (coilLines[0].line.empty())
        {
            out[0] = in[0];
            return;
        }
        const int count = std::clamp ((int) getParamValue (pCoils), 1, numCoils);
        // The coil engine has 128 allpasses per coil, so Stages settings above that change nothing
        // here.
        const int n = std::clamp ((int) getParamValue (pStages), 1, coilAllpasses);
        // Together with the 1.2 ahead of the tanh, the small-signal loop gain can reach 1 at a
        // Resonance of about 0.98 (0.85 x 0.98 x 1.2). Beyond that the tanh holds the level.
        const float fb = std::clamp (0.85f * getParamValue (pResonance), 0.0f, 1.02f);
        // The step of the one-pole low-pass in the loop: Damping 0 gives 1, which lets everything
        // through, and 100 gives 0.01.
        const float damp = std::clamp (1.0f - 0.0099f * getParamValue (pDamping), 0.01f, 1.0f);
        const float offset = 0.4f * (getParamValue (pChirp) * 0.01f - 0.5f);
        const float mix = getParamValue (pDryWet) * 0.01f;
        const float x = 0.75f * (finiteOrZero (in[0].left) + finiteOrZero (in[0].right)) * 0.5f;
        const float size = getParamValue (pSize);

        // Chirp shifts all coefficients by the same -0.2 to 0.2, so the 7 x 128 table is refilled
        // only when that shift changes. The upper clamp keeps each allpass stable, as 0.8 + 0.2
        // would reach 1.
        if (! (offset == coefficientOffset))
        {
            coefficientOffset = offset;
            for (int j = 0; j < numCoils; ++j)
                for (int q = 0; q < coilAllpasses; ++q)
                    coilCoefficient[j / 4][q * 4 + j % 4] =
                        std::clamp (coilLines[j].baseCoefficient[q] + offset, 0.05f, 0.985f);
        }

        alignas (16) float diffused[8] = {};
        for (int j = 0; j < count; ++j)
        {
            auto& coil = coilLines[j];
            const int length = (int) coil.line.size();
            int d = (int) ((float) sampleRate * size * 0.001f * coilDelayScale[j]);
            // Keeps the tap at least 4 samples behind the write position and inside the line. At
            // 48 kHz and 36 ms, coil 1 gets 1728 x 1.13, cut to 1952 samples.
            d = d <= 3 ? 4 : std::min (d, length - 2);
            const float e = fb * coilOutput[j];
            // A slow average of the feedback, subtracted again in the write below. This acts as a
            // high-pass and stops DC from building up in the loop.
            coil.smoothed += 0.06f * (e - coil.smoothed);
            const float t = coil.line[(size_t) wrapIndex (coil.writeIndex - d, length)];
            coil.line[(size_t) coil.writeIndex] = e + x - coil.smoothed;
            coil.writeIndex = coil.writeIndex + 1 == length ? 0 : coil.writeIndex + 1;

            // A Schroeder allpass with gain 0.6. Its delay is the full length of the buffer, so
            // one index serves for both the read and the write.
            const float s = coil.diffuser[(size_t) coil.diffuserIndex];
            const float v = t - 0.6f * s;
            coil.diffuser[(size_t) coil.diffuserIndex] = v;
            coil.diffuserIndex = coil.diffuserIndex + 1 == (int) coil.diffuser.size() ? 0 : coil.diffuserIndex + 1;
            diffused[j] = 0.6f * v + s;
        }

        // With four coils or fewer the second register is skipped altogether.
        for (int group = 0; group * 4 < count; ++group)
        {
            const int lanesUsed = std::min (4, count - group * 4);
            const __m128 active = laneMask (lanesUsed);
            float* state = coilAllpass[group];
            const float* a = coilCoefficient[group];
            __m128 y = load4 (diffused + group * 4);
            if (lanesUsed == 4)
            {
                // First-order allpasses in series, each with one state value per coil: the output
                // is z - c*y, and the new state is c*output + y.
                for (int q = 0; q < n; ++q)
                {
                    const __m128 c = load4 (a + q * 4), z = load4 (state + q * 4);
                    const __m128 o = _mm_sub_ps (z, _mm_mul_ps (c, y));
                    store4 (state + q * 4, _mm_add_ps (_mm_mul_ps (c, o), y));
                    y = o;
                }
            }
            else
            {
                for (int q = 0; q < n; ++q)
                {
                    const __m128 c = load4 (a + q * 4), z = load4 (state + q * 4);
                    const __m128 o = _mm_sub_ps (z, _mm_mul_ps (c, y));
                    // Lanes of coils not in use put back their old state, so such a coil carries
                    // on from there when Coils is raised again.
                    store4 (state + q * 4, select (active, _mm_add_ps (_mm_mul_ps (c, o), y), z));
                    y = o;
                }
            }
            const __m128 low = load4 (coilLowPass + group * 4);
            const __m128 nextLow = _mm_add_ps (low, _mm_mul_ps (_mm_sub_ps (y, low), splat (damp)));
            store4 (coilLowPass + group * 4, select (active, nextLow, low));
            // This value is both what is heard now and what the coil feeds back on the next frame.
            store4 (coilOutput + group * 4,
                    select (active, laneTanh (_mm_mul_ps (splat (1.2f), nextLow)), load4 (coilOutput + group * 4)));
        }

        float sums[2] = {};
        // Even coils go left and odd coils right. A single coil would leave the right side empty,
        // so it is sent to both below.
        for (int j = 0; j < count; ++j)
            sums[j & 1] += coilOutput[j];
        // Makes up for the louder sum of more coils: 1 coil gives 0.86, 4 coils give 0.67.
        const float g = 1.2f / (1.0f + 0.4f * std::sqrt ((float) count));
        out[0] = { (1.0f - mix) * in[0].left + mix * g * sums[0],
                   (1.0f - mix) * in[0].right + mix * g * (count == 1 ? sums[0] : sums[1]) };
    }

    //==========================================================================
    void updateTankCoefficients()
    {
        // Called on every tank frame, so the costly design work runs only when one of these eight
        // values differs from its copy in watched. The order here fixes the indices used below.
        const float now[8] = {
            getParamValue (pSize),      getParamValue (pChirp) * 0.01f, getParamValue (pDamping) * 0.01f,
            getParamValue (pResonance), getParamValue (pTone) * 0.01f,  getParamValue (pStages),
            (float) sampleRate,         getParamValue (pChirpTone)
        };
        bool changed = false;
        for (int i = 0; i < 8; ++i)
            changed = changed || ! (now[i] == watched[i]);
        if (! changed)
            return;
        std::copy (std::begin (now), std::end (now), std::begin (watched));

        const double sr = sampleRate, size = now[0], chirp = now[1], damping = now[2], resonance = now[3];
        const double tone = now[4], chirpTone = now[7];
        // The lower limit belongs with stageStride: 900 Hz x 0.955 is 859.5 Hz, which needs a
        // stage delay of 27.9 samples at 48 kHz, just inside the 28 allowed.
        const double fc = chirpTone < 900.0 ? 900.0 : std::min (chirpTone, sr / 3.0);
        // Seconds for a 60 dB decay. Resonance 0.7 gives 3.83 s, and Damping 40 % cuts that to 65
        // %, or 2.49 s, for the highs.
        const double t60 = 7.0 * resonance * resonance + 0.4;
        const double t60hf = t60 * std::max (0.08, 1.0 - 0.875 * damping);
        const int nStages = std::clamp ((int) std::round (now[5]), 1, maxStages);
        const double aCh = 0.45 + 0.35 * chirp;

        for (int i = 0; i < numSprings; ++i)
        {
            auto& s = springLines[i];
            const double f = fc * toneScale[i];
            Biquad design;
            // Q values of 0.54 and 1.31 make the two sections a fourth-order Butterworth
            // high-pass, so the drip sits above the band of the main chirp.
            design.setHighPass (f, 0.54, sr);
            tank.dripFilters[0].setLane (i, design);
            design.setHighPass (f, 1.31, sr);
            tank.dripFilters[1].setLane (i, design);
            design.setLowPass (std::min (2.5 * f, 0.45 * sr), 0.7, sr);
            tank.dripFilters[2].setLane (i, design);
            // An allpass stretched to L samples delays most at sr / (2 L), so this L puts the
            // latest arrival of the chirp at f. At 48 kHz and 4700 Hz, L is 5.11 samples.
            const double K = sr / (2.0 * f);
            const double L = K < 1.5 ? 1.5 : std::min (K, (double) stageStride - 2.0);
            // Leaves a fraction of 0.5 to 1.5 samples for the first-order allpass interpolator. L
            // = 5.11 splits into 4 whole samples and 1.11, with a coefficient of about -0.05.
            s.stageDelay = std::max (1, (int) std::floor (L - 0.5));
            const double frac = L - s.stageDelay;
            tank.fractionCoeff[i] = (float) ((1.0 - frac) / (1.0 + frac));
            // The same formula and limits as the chirp coefficients in processTank. The two must
            // agree, or the decay time worked out here no longer fits the loop.
            const double F = std::clamp (aCh * chirpScale[i], 0.1, 0.92);
            // Time once around the loop at low frequencies: the round-trip line plus the delay of
            // all stages. With the default settings at 48 kHz, spring 0 takes 36 + 3.4 ms.
            const double T = sizeScale[i] * size * 0.001 + nStages * L * (1.0 - F) / (1.0 + F) / sr;
            // Loss per trip that adds up to 60 dB after t60: 39.4 ms against 3.83 s gives a gain
            // of 0.93.
            tank.loopGain[i] = (float) std::pow (10.0, -3.0 * T / t60);
            const double gHf = std::pow (10.0, -3.0 * T / t60hf);
            // The loop gain already covers the lows, so the shelf adds only the further loss of
            // the highs, taken from the ratio of the two gains.
            design.setHighShelf (std::min (0.45 * sr, 2500.0), std::sqrt (gHf / tank.loopGain[i]), sr);
            tank.shelf.setLane (i, design);
            // The drip loop is half as long as the spring's and dies away in 35 % of its decay
            // time.
            tank.dripGain[i] = (float) std::pow (10.0, -3.0 * (T * 0.5) / (0.35 * t60));
        }
        for (auto& channel : outputFilters)
        {
            channel[0].setHighPass (std::min (70.0, 0.45 * sr), 0.7, sr);
            // Tone runs this from 1500 Hz at 0 to about 13.8 kHz at 100 %; 70 % gives about 7.1
            // kHz.
            channel[1].setLowPass (1500.0 * std::pow (2.0, 3.2 * tone), 0.7, sr);
            for (int k = 0; k < 4; ++k)
                channel[2 + k].setLowPass (0.9 * fc, outputQ[k], sr);
            channel[6].setNotch (fc, 1.2, sr);
        }
    }

    // The springs' stages, four springs a register: each stage row of the
    // memory holds the four springs' samples side by side, and every spring
    // reads its own delay behind the common write position (one load when
    // the delays agree, as they do from a Chirp Tone of about 3 kHz up).
    template <bool sameDelay>
    __m128 runStages (__m128 x, __m128 F, int nStages) noexcept
    {
        const int stride = stageStride, w = stageWriteIndex;
        int read[4];
        for (int i = 0; i < 4; ++i)
        {
            // One correction is enough, as the stage delay is at least 3 less than the stride.
            int r = w - springLines[i].stageDelay;
            if (r < 0)
                r += stride;
            read[i] = r * 4 + i;
        }
        // The fractional delay is an allpass and not a linear blend, because a blend would dull
        // the highs a little in each of up to 200 stages.
        const __m128 c = load4 (tank.fractionCoeff);
        float* row = tank.stageMemory.data();
        const int rowLength = stride * 4;
        for (int k = 0; k < nStages; ++k, row += rowLength)
        {
            // With equal delays the four samples lie side by side in one aligned row, so spring
            // 0's index serves them all.
            const __m128 t = sameDelay ? load4 (row + read[0])
                                       : _mm_setr_ps (row[read[0]], row[read[1]], row[read[2]], row[read[3]]);
            const __m128 y = _mm_add_ps (_mm_mul_ps (c, _mm_sub_ps (t, load4 (tank.lastOut + k * 4))),
                                         load4 (tank.lastIn + k * 4));
            // v is what enters the stage's delay, and F*v + y is what leaves it. Every stage
            // writes all four lanes without a mask, which is why lanes out of use have to be
            // parked first.
            const __m128 v = _mm_sub_ps (x, _mm_mul_ps (F, y));
            store4 (tank.lastIn + k * 4, t);
            store4 (tank.lastOut + k * 4, y);
            store4 (row + w * 4, v);
            x = _mm_add_ps (_mm_mul_ps (F, v), y);
        }
        return x;
    }

    // A spring taken out of use keeps its stages as they were: its lane of
    // the stage memory and allpasses is set aside while the lane runs idle,
    // and put back when the spring sounds again.
    void parkSprings (int n) noexcept
    {
        const size_t rows = tank.stageMemory.size() / 4;
        auto swapLane = [&] (int i) {
            for (size_t k = 0; k < rows; ++k)
                std::swap (tank.stageMemory[k * 4 + (size_t) i], tank.parkedMemory[k * 4 + (size_t) i]);
            for (int k = 0; k < maxStages; ++k)
            {
                std::swap (tank.lastIn[k * 4 + i], tank.parkedLastIn[k * 4 + i]);
                std::swap (tank.lastOut[k * 4 + i], tank.parkedLastOut[k * 4 + i]);
            }
            for (int k = 0; k < dripAllpasses; ++k)
                std::swap (tank.dripAllpass[k * 4 + i], tank.parkedDripAllpass[k * 4 + i]);
        };
        // Going from 4 springs to 2 swaps lanes 2 and 3 out, and going back swaps the same lanes
        // in. One routine serves both directions because a swap undoes itself.
        for (int i = std::min (n, runningSprings); i < std::max (n, runningSprings); ++i)
            swapLane (i);
        runningSprings = n;
    }

    void processTank (const StereoFrame* in, StereoFrame* out)
    {
        if (springLines[0].roundTrip.empty())
        {
            out[0] = in[0];
            return;
        }
        updateTankCoefficients();
        const double sr = sampleRate;
        const int n = std::clamp ((int) std::round (getParamValue (pCoils)), 1, numSprings);
        const int nStages = std::clamp ((int) std::round (getParamValue (pStages)), 1, maxStages);
        const float chirpAmount = 0.45f + 0.35f * getParamValue (pChirp) * 0.01f;
        const float drip = getParamValue (pDrip) * 0.01f;
        const float mix = getParamValue (pDryWet) * 0.01f;
        const float blur = getParamValue (pChaos) * 0.01f;
        // Step of a one-pole low-pass at 8 Hz, which smooths the wobble.
        const double w8 = 1.0 - std::exp (-16.0 * pi / sr);
        const float mono = (finiteOrZero (in[0].left) + finiteOrZero (in[0].right)) * 0.5f;
        const double sizeSamples = getParamValue (pSize) * 0.001 * sr;
        // Blur Rate sets two things: a wobble of up to 20 samples at 48 kHz, scaled with the rate,
        // and the gain of the blur allpasses, up to 0.125.
        const double depth = blur * 20.0 * sr / 48000.0;
        const float gBlur = 0.125f * blur;
        float mainOut[numSprings] = {}, dripOut[numSprings] = {};
        const __m128 active = laneMask (n);

        alignas (16) float chirp[4];
        for (int i = 0; i < numSprings; ++i)
            chirp[i] = std::clamp (chirpScale[i] * chirpAmount, 0.1f, 0.92f);
        const __m128 F = load4 (chirp);
        // The feedback tap was stored at the end of the previous frame's trip through the loop.
        __m128 x = _mm_add_ps (_mm_mul_ps (load4 (tank.loopGain), load4 (tank.feedbackTap)), splat (0.6f * mono));
        // Has to come before runStages, which would otherwise overwrite the stages of a spring
        // that has just gone out of use.
        if (n != runningSprings)
            parkSprings (n);
        // Only sounding springs are compared. What an idle lane reads doesn't matter, as its
        // output is dropped.
        bool sameDelay = true;
        for (int i = 1; i < n; ++i)
            sameDelay = sameDelay && springLines[i].stageDelay == springLines[0].stageDelay;
        x = sameDelay ? runStages<true> (x, F, nStages) : runStages<false> (x, F, nStages);
        x = tank.shelf.process (x, active);

        alignas (16) float springOut[4];
        store4 (springOut, x);
        // Two allpasses in series per spring. Their lines are delays as well, 3.1 + 4.9 ms in
        // spring 0, so at Blur Rate 0 the skip also takes that time out of the loop.
        if (gBlur > 0.0f)
            for (int i = 0; i < n; ++i)
            {
                auto& s = springLines[i];
                float v = springOut[i];
                for (int b = 0; b < 2; ++b)
                {
                    auto& line = s.blur[b];
                    const float t = line[(size_t) s.blurIndex[b]];
                    const float u = v + gBlur * t;
                    line[(size_t) s.blurIndex[b]] = u;
                    s.blurIndex[b] = s.blurIndex[b] + 1 == (int) line.size() ? 0 : s.blurIndex[b] + 1;
                    v = t - gBlur * u;
                }
                springOut[i] = v;
            }

        x = load4 (springOut);
        const __m128 dcBefore = load4 (tank.dc);
        // A very slow average that is then subtracted, so no DC circulates in the loop.
        const __m128 dcNow = _mm_add_ps (dcBefore, _mm_mul_ps (splat (0.0015f), _mm_sub_ps (x, dcBefore)));
        store4 (tank.dc, select (active, dcNow, dcBefore));
        x = _mm_sub_ps (x, dcNow);
        // Soft limiter x / (1 + 0.08 |x|): 1 becomes 0.93, and the result stays under 12.5 however
        // large x gets. Clearing the sign bit gives the absolute value.
        x = _mm_div_ps (x, _mm_add_ps (splat (1.0f), _mm_mul_ps (splat (0.08f), _mm_andnot_ps (splat (-0.0f), x))));
        store4 (springOut, x);

        const int stride = stageStride, w = stageWriteIndex;
        double delay[numSprings] = {};
        for (int i = 0; i < n; ++i)
        {
            auto& s = springLines[i];
            // Each spring drifts towards a random target that is held for 1/16 to 1/8 s, for draws
            // between 0 and 1.
            --s.holdCountdown;
            if (s.holdCountdown < 1)
            {
                s.wobbleTarget = 2.0 * rng.next() - 1.0;
                s.holdCountdown = (int) std::floor ((0.5 * rng.next() + 0.5) * sr / 8.0);
            }
            // Two low-passes in a row round off the jumps of the target, so the delay glides and
            // the pitch doesn't click.
            s.wobble1 += (s.wobbleTarget - s.wobble1) * w8;
            s.wobble2 += (s.wobble1 - s.wobble2) * w8;

            const int roundLength = (int) s.roundTrip.size();
            double D = s.wobble2 * depth + sizeScale[i] * sizeSamples;
            // Keeps both taps, at D and D / 2, well behind the write position and inside the line,
            // with room for the interpolation.
            D = D < 8.0 ? 8.0 : std::min (D, (double) roundLength - 4.0);
            delay[i] = D;
            // The sample is written first and then read back at two points: the full round trip
            // returns to the loop, and the half-way tap is what is heard.
            s.roundTrip[(size_t) s.roundTripIndex] = springOut[i];
            tank.feedbackTap[i] = readLinearWrapped (s.roundTrip, s.roundTripIndex, D);
            mainOut[i] = readLinearWrapped (s.roundTrip, s.roundTripIndex, D * 0.5);
            s.roundTripIndex = s.roundTripIndex + 1 == roundLength ? 0 : s.roundTripIndex + 1;
        }

        // At Drip 0 the whole path is skipped: its state stands still and dripOut keeps its zeros.
        if (drip > 0.0f)
        {
            __m128 b = _mm_add_ps (_mm_mul_ps (load4 (tank.dripGain), load4 (tank.dripFeedback)), splat (mono));
            const __m128 a = _mm_mul_ps (splat (0.62f), _mm_setr_ps (chirpScale[0], chirpScale[1], chirpScale[2], chirpScale[3]));
            // These allpasses update all four lanes without a mask, so parkSprings sets their
            // state aside as well. The filters after them take the mask instead.
            for (int k = 0; k < dripAllpasses; ++k)
            {
                const __m128 y = _mm_add_ps (load4 (tank.dripAllpass + k * 4), _mm_mul_ps (a, b));
                store4 (tank.dripAllpass + k * 4, _mm_sub_ps (b, _mm_mul_ps (a, y)));
                b = y;
            }
            for (auto& filter : tank.dripFilters)
                b = filter.process (b, active);
            alignas (16) float dripped[4];
            store4 (dripped, b);
            for (int i = 0; i < n; ++i)
            {
                auto& s = springLines[i];
                const int dripLength = (int) s.dripLine.size();
                s.dripLine[(size_t) s.dripIndex] = dripped[i];
                // Half the spring's current delay, wobble included, so the drip arrives together
                // with the main tap. It uses the delay stored by the loop above.
                const int R = std::clamp ((int) std::floor (delay[i] * 0.5), 4, dripLength - 2);
                tank.dripFeedback[i] = dripOut[i] = s.dripLine[(size_t) wrapIndex (s.dripIndex - R, dripLength)];
                s.dripIndex = s.dripIndex + 1 == dripLength ? 0 : s.dripIndex + 1;
            }
        }
        // All stage rows share this position, so it moves once per frame, after every stage has
        // been written.
        stageWriteIndex = w + 1 == stride ? 0 : w + 1;

        float mainSum[2], dripSum[2];
        if (n == 1)
        {
            mainSum[0] = mainSum[1] = mainOut[0];
            dripSum[0] = dripSum[1] = dripOut[0];
        }
        else
        {
            // Spring 0 is left, spring 1 right, and springs 2 and 3 lean to one side each. Springs
            // out of use add zero.
            mainSum[0] = mainOut[0] + 0.62f * mainOut[2] + 0.38f * mainOut[3];
            mainSum[1] = mainOut[1] + 0.38f * mainOut[2] + 0.62f * mainOut[3];
            dripSum[0] = dripOut[0] + 0.62f * dripOut[2] + 0.38f * dripOut[3];
            dripSum[1] = dripOut[1] + 0.38f * dripOut[2] + 0.62f * dripOut[3];
        }
        // Holds the loudness roughly even as springs are added: 1.1 for one, 0.55 for four.
        const float scale = 1.1f / std::sqrt ((float) n);
        const float input[2] = { in[0].left, in[0].right };
        float result[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& f = outputFilters[ch];
            float y = mainSum[ch];
            // The low-passes and the notch at the chirp's top end shape only the main sound. The
            // drip lies above that band and would be lost in them, so it joins afterwards and gets
            // just the high-pass and the tone filter.
            for (int k = 2; k < 7; ++k)
                y = f[k].process (y);
            y += 0.45f * drip * dripSum[ch];
            y = f[1].process (f[0].process (y));
            result[ch] = (1.0f - mix) * input[ch] + mix * y * scale;
        }
        out[0] = { result[0], result[1] };
    }

    //==========================================================================
    struct Coil
    {
        std::vector<float> line, diffuser;
        int writeIndex = 0, diffuserIndex = 0;
        // Drawn once in prepare. The values in use are these plus the Chirp shift, kept in
        // coilCoefficient.
        float baseCoefficient[coilAllpasses] = {};
        float smoothed = 0.0f;
    };

    // What each spring keeps on its own: its delay lines and its wobble.
    struct Spring
    {
        // The whole-sample part of the stage delay; the fraction sits in Tank::fractionCoeff.
        int stageDelay = 4;
        std::vector<float> roundTrip;
        int roundTripIndex = 0;
        std::vector<float> blur[2];
        int blurIndex[2] = {};
        double wobble1 = 0.0, wobble2 = 0.0, wobbleTarget = 0.0;
        int holdCountdown = 0;
        std::vector<float> dripLine;
        int dripIndex = 0;
    };

    // The springs' filters and loop values, spring i in lane i.
    struct Tank
    {
        std::vector<float> stageMemory; // maxStages rows of stageStride x 4
        alignas (16) float lastIn[maxStages * 4] = {}, lastOut[maxStages * 4] = {};
        alignas (16) float dripAllpass[dripAllpasses * 4] = {};
        // The lanes of springs out of use, set aside.
        std::vector<float> parkedMemory;
        // Reached one float at a time by parkSprings, so these need no alignment.
        float parkedLastIn[maxStages * 4] = {}, parkedLastOut[maxStages * 4] = {};
        float parkedDripAllpass[dripAllpasses * 4] = {};
        alignas (16) float fractionCoeff[4] = {}, loopGain[4] = {}, dripGain[4] = {};
        alignas (16) float feedbackTap[4] = {}, dc[4] = {}, dripFeedback[4] = {};
        LaneBiquad shelf;
        LaneBiquad dripFilters[3]; // high-pass, high-pass, low-pass
    };

    Coil coilLines[numCoils];
    // Coils 0-3 and 4-6 four to a row: allpass states, their coefficients.
    alignas (16) float coilAllpass[2][coilAllpasses * 4] = {};
    alignas (16) float coilCoefficient[2][coilAllpasses * 4] = {};
    // The eighth lane belongs to no coil and fills up the second register.
    alignas (16) float coilLowPass[8] = {}, coilOutput[8] = {};
    // The Chirp shift that coilCoefficient was last filled with.
    float coefficientOffset = 0.0f;
    Spring springLines[numSprings];
    Tank tank;
    int runningSprings = numSprings; // lanes 0 .. runningSprings - 1 hold live springs
    int stageWriteIndex = 0;
    int stageStride = 32;
    // The inputs behind the current tank coefficients, in the order of now in
    // updateTankCoefficients.
    float watched[8] = { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    Biquad outputFilters[2][7]; // high-pass, tone low-pass, four low-pass, notch
    Lcg48 rng { 24218 };        // the springs' wobble; runs on across prepare and reset
};
} // namespace

BRIMVALE_REGISTER_MODULE (CoilhallModule, makeCoilhallInfo)

} // namespace brimvale
