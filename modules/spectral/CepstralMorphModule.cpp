/*
 * Gives one stereo input the spectral envelope of another. process stores each sample, plays a
 * finished wet sample beside an equally delayed dry one, and calls makeFrame after every 1024
 * samples. makeFrame windows and transforms the latest 4096 samples of both inputs, gets log
 * envelopes from cepstralEnvelope, turns their difference into per-bin gains and overlap-adds the
 * filtered result. prepare has to size the buffers first; reset clears them and keeps their sizes.
 */
#include "engine/ModuleRegistry.h"
#include "engine/RealFft.h"

#include <cmath>
#include <complex>
#include <vector>

namespace brimvale
{
namespace
{
// These values index the parameters, so they must keep the order in which makeCepstralMorphInfo
// pushes them.
enum Param
{
    pMorph,
    pClarity,
    pSmooth,
    pMaxBoost,
    pDynamics,
    pMix,
    pFlip,
    pFreeze
};

// bins covers DC to Nyquist of a real transform: 4096 / 2 + 1 = 2049. A hop of a quarter frame
// puts four windows over each sample, which olaGain counts on.
constexpr int frameSize = 4096, hop = 1024, bins = frameSize / 2 + 1;
// Both paths are delayed by one frame: a sample leaves the wet output the hop
// after the frame that completes it, and the dry path waits as long.
constexpr int latency = frameSize;

// Identity up to 0.891, then a tanh knee that levels off at 1.0. Value and slope match at the
// join, so there is no corner: 1.0 becomes 0.891 + 0.109 x tanh(1), about 0.974.
float softClip (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 0.891f)
        return x;
    return std::copysign (0.891f + 0.109f * std::tanh ((a - 0.891f) / 0.109f), x);
}
} // namespace

static ModuleInfo makeCepstralMorphInfo()
{
    ModuleInfo m;
    m.id = "fx.speccepmorph";
    m.name = "Cepstral Morph";
    m.description =
        "Cross-synthesis at 4096-point resolution: Carrier keeps its own fine structure and phase while its "
        "spectral envelope is bent toward Modulator's. Speech into a pad makes the pad talk. The envelope comes "
        "from the real cepstrum, so Clarity is the single knob that matters: low reads broad formant shapes, 100% "
        "is the classic setting, and 200% keeps every quefrency - the envelope becomes the raw spectrum and "
        "Carrier is fully replaced. Flip swaps which input you hear. Adds 4096 samples of latency (reported to the "
        "host, but not made up inside the patch), so keep it in series rather than parallel with a dry path.";
    m.category = effects;
    m.ports = { PortInfo::audioIn ("carrierIn", "Carrier"), PortInfo::audioIn ("modIn", "Modulator"),
                PortInfo::audioOut ("morphOut", "Morph Out") };
    m.params.push_back (ParamInfo ("morph", "Morph", 0.0f, 150.0f, 100.0f, 0, "%"));
    m.params.push_back (ParamInfo ("clarity", "Clarity", 0.0f, 200.0f, 100.0f, 0, "%"));
    m.params.push_back (ParamInfo ("smooth", "Smooth", 0.0f, 95.0f, 0.0f, 0, "%"));
    m.params.push_back (ParamInfo ("maxBoost", "Max Boost", 3.0f, 72.0f, 72.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("dynamics", "Dynamics", 0.0f, 100.0f, 100.0f, 1, "%"));
    m.params.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 1, "%"));
    m.params.push_back (ParamInfo::makeChoice ("flip", "Flip", { "Off", "On" }, 0, 2, 2));
    m.params.push_back (ParamInfo::makeChoice ("freeze", "Freeze Mod", { "Off", "On" }, 0, 2, 2));
    return m;
}

class CepstralMorphModule : public SynthModule
{
public:
    CepstralMorphModule() = default;

    // Lifter length from "clarity": 6 quefrencies at 0 %, 292 at 100 %, 2048 at 200 %.
    static int lifterLength (float clarity) noexcept
    {
        const double o = juce::jlimit (0.0, 2.0, (double) clarity / 100.0);
        // Interpolates the logarithm of the length, so equal knob steps multiply it by equal
        // factors within each half: 50 % gives sqrt(6 x 292), about 42, and 150 % gives sqrt(292 x
        // 2048), about 773.
        const double lnM = o <= 1.0 ? std::log (6.0) + (std::log (292.0) - std::log (6.0)) * o
                                    : std::log (292.0) + (std::log (2048.0) - std::log (292.0)) * (o - 1.0);
        return juce::jlimit (2, 2048, (int) std::round (std::exp (lnM)));
    }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // Per-sample factor of a decay with a time constant of 0.3 s.
        peakDecay = (float) std::exp (-1.0 / (newSampleRate * 0.3));
        peak = 1.0f;
        if (fft == nullptr)
            fft = std::make_unique<RealFft> (12);
        for (int c = 0; c < 2; ++c)
        {
            carrierIn[c].assign (frameSize, 0.0f);
            modIn[c].assign (frameSize, 0.0f);
            wetOut[c].assign (hop, 0.0f);
            // The spare hop at the end stays zero; the shift in process moves it in as the empty
            // tail for the next frame.
            accumulator[c].assign (frameSize + hop, 0.0f);
            dryRing[c].assign (latency, 0.0f);
        }
        for (auto& s : spectra)
            s.assign (bins, {});
        cepstrum.assign (frameSize, 0.0f);
        cepstrumBins.assign (bins, {});
        work.assign (frameSize, 0.0f);
        for (auto* a : { &carrierMag, &modMag, &carrierEnv, &modEnv, &carrierEnvSmoothed, &modEnvSmoothed, &gains })
            a->assign (bins, 0.0f);
        window.resize (frameSize);
        for (int m = 0; m < frameSize; ++m)
            window[(size_t) m] = (1.0f - std::cos ((float) m * 6.2831855f / 4096.0f)) * 0.5f;
        // The Hann window is applied before the analysis and again after the inverse. Squared Hann
        // windows a quarter frame apart sum to 1.5, and 1 / 1.5 restores the level.
        olaGain = 0.6666667f;
        reset();
    }

    void reset() override
    {
        for (int c = 0; c < 2; ++c)
            for (auto* b : { &carrierIn[c], &modIn[c], &wetOut[c], &accumulator[c], &dryRing[c] })
                std::fill (b->begin(), b->end(), 0.0f);
        std::fill (carrierEnvSmoothed.begin(), carrierEnvSmoothed.end(), 0.0f);
        std::fill (modEnvSmoothed.begin(), modEnvSmoothed.end(), 0.0f);
        // Makes the next frame load its envelopes outright. The zeros written above are log
        // values, that is a magnitude of 1, and smoothing would otherwise start from that flat
        // spectrum.
        envelopesValid = false;
        // Input enters only the last hop, so the first frame is made after 1024 samples, with
        // silence in front of them.
        writeIndex = frameSize - hop;
        dryPos = 0;
    }

    int getLatencySamples() const override { return latency; }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (fft == nullptr || carrierIn[0].empty())
        {
            out[0] = {};
            return;
        }

        const float t = getParamValue (pMix) / 100.0f;
        const int i = writeIndex;
        // writeIndex runs from 3072 to 4095, so j runs from 0 to 1023 through the hop the previous
        // frame finished.
        const int j = i - (frameSize - hop);
        const float wet[2] = { wetOut[0][(size_t) j], wetOut[1][(size_t) j] };
        // Read before the slot is overwritten below, which makes the delay the ring's full length.
        const float dry[2] = { dryRing[0][(size_t) dryPos], dryRing[1][(size_t) dryPos] };
        // A non-finite sample would stay in the smoothed envelopes for good.
        auto finite = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
        const float carrier[2] = { finite (in[0].left), finite (in[0].right) };
        const float modulator[2] = { finite (in[1].left), finite (in[1].right) };
        for (int c = 0; c < 2; ++c)
        {
            carrierIn[c][(size_t) i] = carrier[c];
            modIn[c][(size_t) i] = modulator[c];
            dryRing[c][(size_t) dryPos] = carrier[c];
        }
        dryPos = (dryPos + 1) % latency;

        float loudest = 0.0f;
        for (float x : { carrier[0], carrier[1], modulator[0], modulator[1] })
            loudest = std::max (loudest, std::abs (x));
        // Peak follower with instant attack and slow fall. Dividing by v before softClip and
        // multiplying afterwards raises the ceiling with loud input: at a peak of 4 the knee
        // starts at 3.564 and the output stays within 4.
        peak = std::max (peak * peakDecay, loudest);
        const float v = std::max (peak, 1.0f);
        out[0].left = softClip (((1.0f - t) * dry[0] + t * wet[0]) / v) * v;
        out[0].right = softClip (((1.0f - t) * dry[1] + t * wet[1]) / v) * v;

        if (++writeIndex < frameSize)
            return;

        writeIndex = frameSize - hop;
        // Must run before the shifts: it reads all 4096 input samples, and once it has added its
        // frame the accumulator's first hop gets no further contributions and can be played.
        makeFrame();
        for (int c = 0; c < 2; ++c)
        {
            auto& acc = accumulator[c];
            std::copy (acc.begin(), acc.begin() + hop, wetOut[c].begin());
            std::copy (acc.begin() + hop, acc.end(), acc.begin());
            std::fill (acc.begin() + frameSize, acc.end(), 0.0f);
            std::copy (carrierIn[c].begin() + hop, carrierIn[c].end(), carrierIn[c].begin());
            std::copy (modIn[c].begin() + hop, modIn[c].end(), modIn[c].begin());
        }
    }

private:
    void analyse (const std::vector<float>& x, std::vector<std::complex<float>>& spectrum) noexcept
    {
        for (int m = 0; m < frameSize; ++m)
            work[(size_t) m] = x[(size_t) m] * window[(size_t) m];
        fft->forward (work.data(), spectrum.data());
    }

    // Keeps only the slow ripples of the log spectrum: log magnitudes are transformed,
    // coefficients above lifter zeroed, and the rest transformed back. The envelope stays in
    // natural logs, which makeFrame relies on. The inverse has to undo forward with no extra
    // scale.
    void cepstralEnvelope (const std::vector<float>& mag, std::vector<float>& envelope, int lifter) noexcept
    {
        const float p = *std::max_element (mag.begin(), mag.end());
        // Keeps log away from zero and stops near-empty bins from dragging the envelope down:
        // nothing counts as less than a millionth of the peak (-120 dB), or 1e-7 in silence.
        const float floor = std::max (p * 0.000001f, 0.0000001f);
        for (int k = 0; k < bins; ++k)
            cepstrum[(size_t) k] = std::log (std::max (mag[(size_t) k], floor));
        // Mirrors bins 1 to 2047 into 4095 down to 2049 to complete the even sequence; bins 0 and
        // 2048 have no twin.
        for (int k = 1; k < bins - 1; ++k)
            cepstrum[(size_t) (frameSize - k)] = cepstrum[(size_t) k];
        fft->forward (cepstrum.data(), cepstrumBins.data());
        for (int k = lifter + 1; k < bins; ++k)
            cepstrumBins[(size_t) k] = {};
        fft->inverse (cepstrumBins.data(), cepstrum.data());
        std::copy (cepstrum.begin(), cepstrum.begin() + bins, envelope.begin());
    }

    void makeFrame() noexcept
    {
        analyse (carrierIn[0], spectra[0]);
        analyse (carrierIn[1], spectra[1]);
        analyse (modIn[0], spectra[2]);
        analyse (modIn[1], spectra[3]);
        for (int k = 0; k < bins; ++k)
        {
            // Left and right are joined by power, so both channels get the same gains and keep
            // their balance.
            carrierMag[(size_t) k] = std::sqrt (std::norm (spectra[0][(size_t) k]) + std::norm (spectra[1][(size_t) k])) / 2048.0f;
            modMag[(size_t) k] = std::sqrt (std::norm (spectra[2][(size_t) k]) + std::norm (spectra[3][(size_t) k])) / 2048.0f;
        }

        const int lifter = lifterLength (getParamValue (pClarity));
        cepstralEnvelope (carrierMag, carrierEnv, lifter);
        cepstralEnvelope (modMag, modEnv, lifter);

        if (! envelopesValid)
        {
            // The first frame after a reset is taken whole, even with Freeze on, so that freezing
            // has an envelope to hold.
            std::copy (carrierEnv.begin(), carrierEnv.end(), carrierEnvSmoothed.begin());
            std::copy (modEnv.begin(), modEnv.end(), modEnvSmoothed.begin());
            envelopesValid = true;
        }
        else
        {
            // s is the share of the old envelope kept per frame: at 0.95 a change takes about 20
            // frames to cover 63 %.
            const float s = juce::jlimit (0.0f, 0.95f, getParamValue (pSmooth) / 100.0f);
            const bool freeze = getParamValue (pFreeze) > 0.5f;
            for (int k = 0; k < bins; ++k)
            {
                carrierEnvSmoothed[(size_t) k] = s * carrierEnvSmoothed[(size_t) k] + (1.0f - s) * carrierEnv[(size_t) k];
                if (! freeze)
                    modEnvSmoothed[(size_t) k] = s * modEnvSmoothed[(size_t) k] + (1.0f - s) * modEnv[(size_t) k];
            }
        }

        const bool flip = getParamValue (pFlip) > 0.5f;
        // own belongs to the sound that is heard, target to the one it is bent toward. These four
        // choices must switch together, since ownMag weighs the level match for ownSpectra.
        const auto& own = flip ? modEnvSmoothed : carrierEnvSmoothed;
        const auto& target = flip ? carrierEnvSmoothed : modEnvSmoothed;
        const auto& ownMag = flip ? modMag : carrierMag;
        auto* ownSpectra = flip ? &spectra[2] : &spectra[0];

        const float r = getParamValue (pMorph) / 100.0f;
        const float maxGain = std::pow (10.0f, getParamValue (pMaxBoost) / 20.0f);
        double sumOwn = 0.0, sumGained = 0.0;
        for (int k = 0; k < bins; ++k)
        {
            // A difference of logs is a ratio: own 0.1, target 0.4 and Morph 50 % give exp(ln 4 x
            // 0.5) = 2. The limit holds cuts as well as boosts.
            gains[(size_t) k] = juce::jlimit (1.0f / maxGain, maxGain, std::exp ((target[(size_t) k] - own[(size_t) k]) * r));
            sumOwn += (double) ownMag[(size_t) k] * ownMag[(size_t) k];
            const double g = (double) gains[(size_t) k] * ownMag[(size_t) k];
            sumGained += g * g;
        }
        // e is the factor that would return the frame to its level before the gains, kept within
        // 0.05 to 20; a nearly silent result uses 1 rather than divide by almost nothing.
        const double e = sumGained > 1e-12 ? juce::jlimit (0.05, 20.0, std::sqrt (sumOwn / sumGained)) : 1.0;
        const double d = juce::jlimit (0.0, 1.0, (double) getParamValue (pDynamics) / 100.0);
        // At Dynamics 100 % w is 1 and the level change stays; at 0 % w is e and undoes it. With e
        // = 0.25 and 50 %, w = 1 + 0.5 x (-0.75) = 0.625.
        const float w = (float) (1.0 + (1.0 - d) * (e - 1.0));
        if (w != 1.0f)
            for (auto& g : gains)
                g *= w;

        for (int c = 0; c < 2; ++c)
        {
            auto& spectrum = ownSpectra[c];
            for (int k = 0; k < bins; ++k)
                spectrum[(size_t) k] *= gains[(size_t) k];
            fft->inverse (spectrum.data(), work.data());
            auto& acc = accumulator[c];
            for (int m = 0; m < frameSize; ++m)
                acc[(size_t) m] += work[(size_t) m] * window[(size_t) m] * olaGain;
        }
    }

    std::unique_ptr<RealFft> fft;
    std::vector<float> carrierIn[2], modIn[2], wetOut[2], accumulator[2], dryRing[2];
    // Carrier left and right, then modulator left and right; Flip relies on each pair being
    // adjacent. makeFrame filters the chosen pair in place.
    std::vector<std::complex<float>> spectra[4];
    std::vector<float> cepstrum, work;
    std::vector<std::complex<float>> cepstrumBins;
    std::vector<float> carrierMag, modMag, carrierEnv, modEnv, carrierEnvSmoothed, modEnvSmoothed, gains;
    std::vector<float> window;
    float olaGain = 1.0f;
    float peak = 1.0f;
    float peakDecay = 0.9999f;
    int writeIndex = frameSize - hop;
    int dryPos = 0;
    bool envelopesValid = false;
};

BRIMVALE_REGISTER_MODULE (CepstralMorphModule, makeCepstralMorphInfo)
} // namespace brimvale
