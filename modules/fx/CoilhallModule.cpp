#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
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
class CoilhallModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        const double sr = sampleRate = newSampleRate;
        Lcg48 coefficients (20819);
        for (int j = 0; j < numCoils; ++j)
        {
            auto& coil = coilLines[j];
            coil.line.assign ((size_t) std::max (64, (int) std::floor (0.16 * sr)), 0.0f);
            coil.diffuser.assign ((size_t) std::max (8, (int) std::floor (coilDiffuserMs[j] * 0.001 * sr)), 0.0f);
            for (auto& c : coil.baseCoefficient)
                c = 0.35f + 0.45f * std::min ((float) coefficients.next(), 0.9999999f);
        }
        stageStride = (int) std::ceil (sr / 1800.0) + 3;
        for (int i = 0; i < numSprings; ++i)
        {
            auto& s = springLines[i];
            s.stageMemory.assign ((size_t) (maxStages * stageStride), 0.0f);
            s.roundTrip.assign ((size_t) std::floor (0.17 * sr) + 8, 0.0f);
            s.dripLine.assign ((size_t) std::floor (0.09 * sr) + 8, 0.0f);
            s.blur[0].assign ((size_t) std::max (8, (int) std::floor ((3.1 + 0.53 * i) * 0.001 * sr)), 0.0f);
            s.blur[1].assign ((size_t) std::max (8, (int) std::floor ((4.9 + 0.71 * i) * 0.001 * sr)), 0.0f);
        }
        std::fill (std::begin (watched), std::end (watched), -1.0f);
        reset();
    }

    void reset() override
    {
        for (auto& coil : coilLines)
        {
            std::fill (coil.line.begin(), coil.line.end(), 0.0f);
            std::fill (coil.diffuser.begin(), coil.diffuser.end(), 0.0f);
            coil.writeIndex = coil.diffuserIndex = 0;
            std::fill (std::begin (coil.allpass), std::end (coil.allpass), 0.0f);
            coil.lowPass = coil.smoothed = coil.lastOutput = 0.0f;
        }
        for (auto& s : springLines)
        {
            std::fill (s.stageMemory.begin(), s.stageMemory.end(), 0.0f);
            std::fill (std::begin (s.lastIn), std::end (s.lastIn), 0.0f);
            std::fill (std::begin (s.lastOut), std::end (s.lastOut), 0.0f);
            std::fill (s.roundTrip.begin(), s.roundTrip.end(), 0.0f);
            s.roundTripIndex = 0;
            s.feedbackTap = s.dc = 0.0f;
            for (int b = 0; b < 2; ++b)
            {
                std::fill (s.blur[b].begin(), s.blur[b].end(), 0.0f);
                s.blurIndex[b] = 0;
            }
            s.wobble1 = s.wobble2 = s.wobbleTarget = 0.0;
            s.holdCountdown = 0;
            std::fill (std::begin (s.dripAllpass), std::end (s.dripAllpass), 0.0f);
            for (auto& b : s.dripFilters)
                b.clearState();
            s.shelf.clearState();
            std::fill (s.dripLine.begin(), s.dripLine.end(), 0.0f);
            s.dripIndex = 0;
            s.dripFeedback = 0.0f;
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
    void processCoils (const StereoFrame* in, StereoFrame* out)
    {
        if (coilLines[0].line.empty())
        {
            out[0] = in[0];
            return;
        }
        const int count = std::clamp ((int) getParamValue (pCoils), 1, numCoils);
        const int n = std::clamp ((int) getParamValue (pStages), 1, coilAllpasses);
        const float fb = std::clamp (0.85f * getParamValue (pResonance), 0.0f, 1.02f);
        const float damp = std::clamp (1.0f - 0.0099f * getParamValue (pDamping), 0.01f, 1.0f);
        const float offset = 0.4f * (getParamValue (pChirp) * 0.01f - 0.5f);
        const float mix = getParamValue (pDryWet) * 0.01f;
        const float x = 0.75f * (finiteOrZero (in[0].left) + finiteOrZero (in[0].right)) * 0.5f;
        const float size = getParamValue (pSize);
        float sums[2] = {};

        for (int j = 0; j < count; ++j)
        {
            auto& coil = coilLines[j];
            const int length = (int) coil.line.size();
            int d = (int) ((float) sampleRate * size * 0.001f * coilDelayScale[j]);
            d = d <= 3 ? 4 : std::min (d, length - 2);
            const float e = fb * coil.lastOutput;
            coil.smoothed += 0.06f * (e - coil.smoothed);
            const float t = coil.line[(size_t) wrapIndex (coil.writeIndex - d, length)];
            coil.line[(size_t) coil.writeIndex] = e + x - coil.smoothed;
            coil.writeIndex = coil.writeIndex + 1 == length ? 0 : coil.writeIndex + 1;

            const float s = coil.diffuser[(size_t) coil.diffuserIndex];
            const float v = t - 0.6f * s;
            coil.diffuser[(size_t) coil.diffuserIndex] = v;
            coil.diffuserIndex = coil.diffuserIndex + 1 == (int) coil.diffuser.size() ? 0 : coil.diffuserIndex + 1;
            float y = 0.6f * v + s;

            for (int q = 0; q < n; ++q)
            {
                const float a = std::clamp (coil.baseCoefficient[q] + offset, 0.05f, 0.985f);
                const float o = coil.allpass[q] - a * y;
                coil.allpass[q] = a * o + y;
                y = o;
            }
            coil.lowPass += (y - coil.lowPass) * damp;
            coil.lastOutput = std::tanh (1.2f * coil.lowPass);
            sums[j & 1] += coil.lastOutput;
        }
        const float g = 1.2f / (1.0f + 0.4f * std::sqrt ((float) count));
        out[0] = { (1.0f - mix) * in[0].left + mix * g * sums[0],
                   (1.0f - mix) * in[0].right + mix * g * (count == 1 ? sums[0] : sums[1]) };
    }

    //==========================================================================
    void updateTankCoefficients()
    {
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
        const double fc = chirpTone < 900.0 ? 900.0 : std::min (chirpTone, sr / 3.0);
        const double t60 = 7.0 * resonance * resonance + 0.4;
        const double t60hf = t60 * std::max (0.08, 1.0 - 0.875 * damping);
        const int nStages = std::clamp ((int) std::round (now[5]), 1, maxStages);
        const double aCh = 0.45 + 0.35 * chirp;

        for (int i = 0; i < numSprings; ++i)
        {
            auto& s = springLines[i];
            const double f = fc * toneScale[i];
            s.dripFilters[0].setHighPass (f, 0.54, sr);
            s.dripFilters[1].setHighPass (f, 1.31, sr);
            s.dripFilters[2].setLowPass (std::min (2.5 * f, 0.45 * sr), 0.7, sr);
            const double K = sr / (2.0 * f);
            const double L = K < 1.5 ? 1.5 : std::min (K, (double) stageStride - 2.0);
            s.stageDelay = std::max (1, (int) std::floor (L - 0.5));
            const double frac = L - s.stageDelay;
            s.fractionCoeff = (float) ((1.0 - frac) / (1.0 + frac));
            s.stretch = L;
            const double F = std::clamp (aCh * chirpScale[i], 0.1, 0.92);
            const double T = sizeScale[i] * size * 0.001 + nStages * L * (1.0 - F) / (1.0 + F) / sr;
            loopGain[i] = (float) std::pow (10.0, -3.0 * T / t60);
            const double gHf = std::pow (10.0, -3.0 * T / t60hf);
            s.shelf.setHighShelf (std::min (0.45 * sr, 2500.0), std::sqrt (gHf / loopGain[i]), sr);
            dripGain[i] = (float) std::pow (10.0, -3.0 * (T * 0.5) / (0.35 * t60));
        }
        for (auto& channel : outputFilters)
        {
            channel[0].setHighPass (std::min (70.0, 0.45 * sr), 0.7, sr);
            channel[1].setLowPass (1500.0 * std::pow (2.0, 3.2 * tone), 0.7, sr);
            for (int k = 0; k < 4; ++k)
                channel[2 + k].setLowPass (0.9 * fc, outputQ[k], sr);
            channel[6].setNotch (fc, 1.2, sr);
        }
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
        const double w8 = 1.0 - std::exp (-16.0 * pi / sr);
        const float mono = (finiteOrZero (in[0].left) + finiteOrZero (in[0].right)) * 0.5f;
        const double sizeSamples = getParamValue (pSize) * 0.001 * sr;
        const double depth = blur * 20.0 * sr / 48000.0;
        const float gBlur = 0.125f * blur;
        float mainOut[numSprings] = {}, dripOut[numSprings] = {};
        const int stride = stageStride, w = stageWriteIndex;

        for (int i = 0; i < n; ++i)
        {
            auto& s = springLines[i];
            const float F = std::clamp (chirpScale[i] * chirpAmount, 0.1f, 0.92f);
            float x = loopGain[i] * s.feedbackTap + 0.6f * mono;

            int r = w - s.stageDelay;
            if (r < 0)
                r += stride;
            const float c = s.fractionCoeff;
            float* memory = s.stageMemory.data();
            for (int k = 0; k < nStages; ++k)
            {
                const float t = memory[k * stride + r];
                const float y = c * (t - s.lastOut[k]) + s.lastIn[k];
                s.lastIn[k] = t;
                s.lastOut[k] = y;
                const float v = x - F * y;
                memory[k * stride + w] = v;
                x = F * v + y;
            }
            x = s.shelf.process (x);

            if (gBlur > 0.0f)
                for (int b = 0; b < 2; ++b)
                {
                    auto& line = s.blur[b];
                    const float t = line[(size_t) s.blurIndex[b]];
                    const float v = x + gBlur * t;
                    line[(size_t) s.blurIndex[b]] = v;
                    s.blurIndex[b] = s.blurIndex[b] + 1 == (int) line.size() ? 0 : s.blurIndex[b] + 1;
                    x = t - gBlur * v;
                }

            --s.holdCountdown;
            s.dc += 0.0015f * (x - s.dc);
            x -= s.dc;
            x = x / (1.0f + 0.08f * std::abs (x));
            if (s.holdCountdown < 1)
            {
                s.wobbleTarget = 2.0 * rng.next() - 1.0;
                s.holdCountdown = (int) std::floor ((0.5 * rng.next() + 0.5) * sr / 8.0);
            }
            s.wobble1 += (s.wobbleTarget - s.wobble1) * w8;
            s.wobble2 += (s.wobble1 - s.wobble2) * w8;

            const int roundLength = (int) s.roundTrip.size();
            double D = s.wobble2 * depth + sizeScale[i] * sizeSamples;
            D = D < 8.0 ? 8.0 : std::min (D, (double) roundLength - 4.0);
            s.roundTrip[(size_t) s.roundTripIndex] = x;
            s.feedbackTap = readLinearWrapped (s.roundTrip, s.roundTripIndex, D);
            mainOut[i] = readLinearWrapped (s.roundTrip, s.roundTripIndex, D * 0.5);
            s.roundTripIndex = s.roundTripIndex + 1 == roundLength ? 0 : s.roundTripIndex + 1;

            if (drip > 0.0f)
            {
                float b = dripGain[i] * s.dripFeedback + mono;
                const float a = 0.62f * chirpScale[i];
                for (auto& state : s.dripAllpass)
                {
                    const float y = state + a * b;
                    state = b - a * y;
                    b = y;
                }
                for (auto& filter : s.dripFilters)
                    b = filter.process (b);
                const int dripLength = (int) s.dripLine.size();
                s.dripLine[(size_t) s.dripIndex] = b;
                const int R = std::clamp ((int) std::floor (D * 0.5), 4, dripLength - 2);
                s.dripFeedback = dripOut[i] = s.dripLine[(size_t) wrapIndex (s.dripIndex - R, dripLength)];
                s.dripIndex = s.dripIndex + 1 == dripLength ? 0 : s.dripIndex + 1;
            }
        }
        stageWriteIndex = w + 1 == stride ? 0 : w + 1;

        float mainSum[2], dripSum[2];
        if (n == 1)
        {
            mainSum[0] = mainSum[1] = mainOut[0];
            dripSum[0] = dripSum[1] = dripOut[0];
        }
        else
        {
            mainSum[0] = mainOut[0] + 0.62f * mainOut[2] + 0.38f * mainOut[3];
            mainSum[1] = mainOut[1] + 0.38f * mainOut[2] + 0.62f * mainOut[3];
            dripSum[0] = dripOut[0] + 0.62f * dripOut[2] + 0.38f * dripOut[3];
            dripSum[1] = dripOut[1] + 0.38f * dripOut[2] + 0.62f * dripOut[3];
        }
        const float scale = 1.1f / std::sqrt ((float) n);
        const float input[2] = { in[0].left, in[0].right };
        float result[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& f = outputFilters[ch];
            float y = mainSum[ch];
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
        float allpass[coilAllpasses] = {};
        float baseCoefficient[coilAllpasses] = {};
        float lowPass = 0.0f, smoothed = 0.0f, lastOutput = 0.0f;
    };

    struct Spring
    {
        std::vector<float> stageMemory;
        float lastIn[maxStages] = {}, lastOut[maxStages] = {};
        int stageDelay = 4;
        float fractionCoeff = 0.0f;
        double stretch = 5.0;
        Biquad shelf;
        std::vector<float> roundTrip;
        int roundTripIndex = 0;
        float feedbackTap = 0.0f, dc = 0.0f;
        std::vector<float> blur[2];
        int blurIndex[2] = {};
        double wobble1 = 0.0, wobble2 = 0.0, wobbleTarget = 0.0;
        int holdCountdown = 0;
        float dripAllpass[dripAllpasses] = {};
        Biquad dripFilters[3]; // high-pass, high-pass, low-pass
        std::vector<float> dripLine;
        int dripIndex = 0;
        float dripFeedback = 0.0f;
    };

    Coil coilLines[numCoils];
    Spring springLines[numSprings];
    int stageWriteIndex = 0;
    int stageStride = 32;
    float watched[8] = { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    Biquad outputFilters[2][7]; // high-pass, tone low-pass, four low-pass, notch
    Lcg48 rng { 24218 };        // the springs' wobble; runs on across prepare and reset
    float loopGain[numSprings] = {}, dripGain[numSprings] = {};
};
} // namespace

BRIMVALE_REGISTER_MODULE (CoilhallModule, makeCoilhallInfo)

} // namespace brimvale
