/*
 * Runs the overlap-add loop that the spectral modules share. process writes samples into input
 * rings, plays out the accumulator beside an equally delayed dry signal, and every quarter frame
 * has makeFrame window, transform, hand over to processBins and add back both channels. beginBlock
 * applies a changed frame size and refreshes the curve before samples run, so derived modules find
 * curve and curveLevel ready. setFftOrder changes the sizes but leaves the rings alone, so once
 * audio has run a reset has to follow it.
 */
#include "modules/spectral/SpectralModuleBase.h"
#include "modules/spectral/SpectralCurveEditor.h"

#include <algorithm>
#include <cmath>

namespace brimvale
{
//==============================================================================
SpectralFft::SpectralFft()
{
    // One engine per size, built up front, so that setOrder only picks among them and a size
    // change in beginBlock builds no transform.
    for (int o = minOrder; o <= maxOrder; ++o)
        engines[(size_t) (o - minOrder)] = std::make_unique<RealFft> (o);
}

void SpectralFft::setOrder (int newOrder) noexcept { order = juce::jlimit (minOrder, maxOrder, newOrder); }

void SpectralFft::forwardReal (const float* samples, std::complex<float>* bins) noexcept
{
    engines[(size_t) (order - minOrder)]->forward (samples, bins);
}

void SpectralFft::inverseReal (const std::complex<float>* bins, float* samples) noexcept
{
    engines[(size_t) (order - minOrder)]->inverse (bins, samples);
}

//==============================================================================
ModuleInfo makeSpectralEffectInfo (const juce::String& id, const juce::String& name, const juce::String& description,
                                   int sortOrder)
{
    ModuleInfo m;
    m.id = id;
    m.name = name;
    m.description = description;
    m.category = effects;
    m.sortOrder = sortOrder;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return m;
}

ParamInfo makeDryWetParam() { return ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 0, "%"); }

void addSpectralParams (ModuleInfo& info, float defaultLevel)
{
    // To be appended after a module's own parameters: firstCurveParam must equal the number pushed
    // before, as the curve is read as consecutive values from there. The editor finds the points
    // by their ids instead.
    for (int i = 0; i < SpectralModuleBase::numCurvePoints; ++i)
    {
        ParamInfo p ("c" + juce::String (i), "C" + juce::String (i), 0.0f, 1.0f, defaultLevel, 9);
        p.hidden = true;
        p.modulatableWhenHidden = true;
        info.params.push_back (p);
    }
    // The value is an index from 0 to 3 and the frame order is 9 + index, so the default and the
    // missing value, 1, both mean 1024.
    auto size = ParamInfo::makeChoice ("fftSize", "FFT", { "512", "1024", "2048", "4096" }, 1, 8, 2);
    size.modulatable = false;
    size.rebuildsGraph = true;
    size.hasMissingValue = true;
    size.missingValue = 1.0f;
    info.params.push_back (size);
}

//==============================================================================
SpectralModuleBase::SpectralModuleBase (int inputs, float defaultLevel)
    : numInputs (juce::jlimit (1, 2, inputs)), defaultCurveLevel (defaultLevel)
{
    for (auto& b : displayBands)
        b.store (0.0f, std::memory_order_relaxed);
    // Runs only the base's fftSizeChanged, as the derived part is not built yet.
    setFftOrder (10);
}

SpectralModuleBase::~SpectralModuleBase() = default;

void SpectralModuleBase::setFftOrder (int order) noexcept
{
    fft.setOrder (order);
    fftSize = fft.getSize();
    hopSize = fftSize / 4;
    numBins = fftSize / 2 + 1;
    // Dividing by fftSize, not fftSize - 1, makes the window periodic: at a hop of a quarter frame
    // its overlapped squares add up to a constant 1.5, which makeFrame undoes.
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (6.2831855f * (float) i / (float) fftSize);
    fftSizeChanged();
}

float SpectralModuleBase::framePeak (const std::complex<float>* bins) const noexcept
{
    // The floor gives a silent frame a nonzero reference level.
    float peak = 0.0001f;
    for (int i = 0; i < numBins; ++i)
        peak = std::max (peak, std::abs (bins[i]));
    return peak;
}

int SpectralModuleBase::fftSizeIndex (float knobValue) const noexcept
{
    return juce::jlimit (0, 3, (int) std::round (knobValue));
}

void SpectralModuleBase::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    fftSizeParamIndex = findParamIndex ("fftSize");
    const int index = fftSizeParamIndex >= 0 ? fftSizeIndex (knobs[(size_t) fftSizeParamIndex]) : 1;
    setFftOrder (9 + index);
    // Bins map to curve points through their frequency, so a new rate needs a new curve even if no
    // knob moved.
    dirty.store (true);
    reset();
}

void SpectralModuleBase::reset()
{
    std::fill (&inputRing[0][0][0], &inputRing[0][0][0] + 2 * 2 * ringSize, 0.0f);
    std::fill (&outputAccumulator[0][0], &outputAccumulator[0][0] + 2 * ringSize, 0.0f);
    writePos = 0;
    hopCounter = 0;
    resetBinState();
}

void SpectralModuleBase::setParameter (const juce::String& id, float value)
{
    SynthModule::setParameter (id, value);
    // Raised after the value is stored; the other way round, a beginBlock in between could clear
    // the flag and compute from the old value.
    dirty.store (true);
}

int SpectralModuleBase::getLatencySamples() const
{
    const int index = fftSizeParamIndex >= 0 ? fftSizeParamIndex : findParamIndex ("fftSize");
    if (index < 0)
        return fftSize;
    // Read from the knob and not from fftSize, so a new size is reported before beginBlock has
    // applied it. Index 2 gives 1 << 11 = 2048.
    const int k = (int) std::round (knobs[(size_t) index]);
    return k < 0 ? 512 : (k < 4 ? 1 << (9 + k) : 4096);
}

bool SpectralModuleBase::curveIsModulated() const noexcept
{
    const int first = firstCurveParam();
    for (int i = 0; i < numCurvePoints; ++i)
        if (modulation[(size_t) (first + i)] != 0.0f)
            return true;
    return false;
}

void SpectralModuleBase::beginBlock()
{
    if (fftSizeParamIndex >= 0)
    {
        const int index = fftSizeIndex (knobs[(size_t) fftSizeParamIndex]);
        if (9 + index != fft.getOrder())
        {
            // Sizes first, then reset clears what was laid out for the old ones, and dirty forces
            // a curve for the new bin count.
            setFftOrder (9 + index);
            reset();
            dirty.store (true);
        }
    }

    // Modulation links on the curve points move the curve without any
    // setParameter: follow them every block while they act, and once more
    // when they stop so the curve returns to the knobs.
    const bool modulated = curveIsModulated();
    const bool wasModulated = curveWasModulated;
    curveWasModulated = modulated;
    if (! dirty.exchange (false) && ! modulated && ! wasModulated)
        return;

    recomputeCurve();
    curveChanged();
}

void SpectralModuleBase::recomputeCurve() noexcept
{
    const int a = firstCurveParam();
    const double fs = sampleRate;
    const double span = std::log (fs * 0.5 / 20.0);
    for (int i = 0; i < numBins; ++i)
    {
        // Points are spaced evenly in log frequency from 20 Hz to half the sample rate. At 48 kHz
        // and 1024, bin 32 is 1500 Hz: t = ln 75 / ln 1200 = 0.609 and p = 38.36, so it takes 0.64
        // of point 38 and 0.36 of point 39. Bins below 20 Hz, DC included, use point 0.
        const double f = (double) i * fs / (double) fftSize;
        const double t = juce::jlimit (0.0, 1.0, std::log (std::max (f, 20.0) / 20.0) / span);
        const float p = (float) t * 63.0f;
        const int h = juce::jlimit (0, 63, (int) p);
        const int h2 = std::min (h + 1, 63);
        const float frac = p - (float) h;
        const float ya = getParamValue (a + h);
        const float yb = getParamValue (a + h2);
        curve[(size_t) i] = (1.0f - frac) * ya + frac * yb;
        // 63 dB from -60 up: 0 gives 0.001 and 1 gives +3 dB, about 1.41.
        curveLevel[(size_t) i] = std::pow (10.0f, (curve[(size_t) i] * 63.0f - 60.0f) / 20.0f);
    }
}

void SpectralModuleBase::process (const StereoFrame* in, StereoFrame* out)
{
    // A non-finite sample would live on in the rings (and in a delay's feedback).
    auto finite = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
    for (int i = 0; i < numInputs; ++i)
    {
        inputRing[i][0][writePos] = finite (in[i].left);
        inputRing[i][1][writePos] = finite (in[i].right);
    }

    const float m = wetAmount();
    if (m != cachedMix)
    {
        cachedMix = m;
        // Equal-power mix: halfway, both gains are 0.707. Recomputed only when the amount moves.
        dryGain = std::cos (m * 1.5707964f);
        wetGain = std::sin (m * 1.5707964f);
    }

    // The wet path is a whole frame late, since a frame's oldest sample comes out only after its
    // newest has come in; the dry signal waits as long.
    const int delayed = (writePos - fftSize) & ringMask;
    float* results[2] = { &out[0].left, &out[0].right };
    for (int c = 0; c < 2; ++c)
    {
        const float wet = outputAccumulator[c][writePos];
        // Emptied once read, because later frames add into this slot on the next lap.
        outputAccumulator[c][writePos] = 0.0f;
        *results[c] = dryGain * inputRing[0][c][delayed] + wetGain * wet;
    }

    // Advanced before the frames are made, so the newest sample ends the frame and its output
    // starts at the slot played next.
    writePos = (writePos + 1) & ringMask;
    if (++hopCounter < hopSize)
        return;

    hopCounter = 0;
    makeFrame (0);
    makeFrame (1);
}

void SpectralModuleBase::makeFrame (int c) noexcept
{
    // The rings are read and written in at most two contiguous runs (split
    // where they wrap), so the element-wise loops run four floats a pass.
    const int start = (writePos - fftSize) & ringMask;
    const int firstRun = std::min (fftSize, ringSize - start);
    auto windowed = [&] (const float* ring) {
        float* f = frame.data();
        const float* w = window.data();
        for (int k = 0; k < firstRun; ++k)
            f[k] = ring[start + k] * w[k];
        for (int k = firstRun; k < fftSize; ++k)
            f[k] = ring[k - firstRun] * w[k];
    };

    if (numInputs == 2)
    {
        windowed (inputRing[1][c]);
        fft.forwardReal (frame.data(), sideSpectrum.data());
    }
    windowed (inputRing[0][c]);
    fft.forwardReal (frame.data(), mainSpectrum.data());

    if (c == 0)
    {
        if (displayBinsRate != sampleRate || displayBinsSize != fftSize)
        {
            const double fs = sampleRate;
            for (int b = 0; b < numDisplayBands; ++b)
            {
                // Bands run evenly in log frequency from 20 Hz to half the rate; band 127 at 48
                // kHz and 1024 lands on bin 512, the last one.
                const double fb = 20.0 * std::pow (fs * 0.5 / 20.0, (double) b / 127.0);
                displayBins[(size_t) b] = juce::jlimit (0, numBins - 1, (int) (fb * fftSize / fs));
            }
            displayBinsRate = sampleRate;
            displayBinsSize = fftSize;
        }
        // Magnitudes grow with the frame length, so they are scaled to a 1024 frame. The 0.3
        // complements the 0.7 decay: a steady level settles at its own value.
        const float scale = 1024.0f / (float) fftSize * 0.3f;
        for (int b = 0; b < numDisplayBands; ++b)
        {
            auto& band = displayBands[(size_t) b];
            band.store (band.load (std::memory_order_relaxed) * 0.7f
                            + std::abs (mainSpectrum[(size_t) displayBins[(size_t) b]]) * scale,
                        std::memory_order_relaxed);
        }
    }

    processBins (c, mainSpectrum.data(), numInputs == 2 ? sideSpectrum.data() : nullptr);

    fft.inverseReal (mainSpectrum.data(), frame.data());
    float* acc = outputAccumulator[c];
    const float* f = frame.data();
    const float* w = window.data();
    // Four frames overlap in each slot, hence the +=. The window is applied a second time to fade
    // the edges of changed frames, and 2/3 cancels the 1.5 its overlapped squares sum to.
    const int outStart = writePos & ringMask, outRun = std::min (fftSize, ringSize - outStart);
    for (int k = 0; k < outRun; ++k)
        acc[outStart + k] += f[k] * w[k] * 0.6666667f;
    for (int k = outRun; k < fftSize; ++k)
        acc[k - outRun] += f[k] * w[k] * 0.6666667f;
}

std::unique_ptr<juce::Component> SpectralModuleBase::createExtraContentComponent()
{
    return std::make_unique<SpectralCurveEditor> (*this);
}
} // namespace brimvale
