// Binsqueeze's per-bin compression: the short-time Fourier frames, the
// detector and gain of every bin, the overlap-add and the dry path.

#include "hosted/binsqueeze/BinsqueezeProcessor.h"

#include "modules/fx/Dynamics.h"
#include "modules/spectral/CurveEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_binsqueeze
{
namespace
{
// The floor of 1.0e-7 turns silence into a finite -140 dB, below the -100 dB limit under which
// processFrame leaves a bin alone.
float toDecibels (float x) noexcept { return 20.0f * std::log10 (std::max (1.0e-7f, x)); }
float fromDecibels (float dB) noexcept { return std::pow (10.0f, dB * 0.05f); }

// Levels above the threshold pulled down by the ratio, through a quadratic
// knee of width W around it.
float computeDownward (float level, float threshold, float ratio, float knee) noexcept
{
    // At a ratio of 1 the level returns untouched, so the caller's difference, and with it the
    // gain, is exactly zero.
    if (ratio <= 1.0001f)
        return level;
    return level - brimvale::dynamics::softKneeReduction (level - threshold, std::max (0.0f, knee), ratio);
}

// Levels below the threshold raised toward it: a ratio of 2 halves the distance.
float computeUpward (float level, float threshold, float ratio, float knee) noexcept
{
    if (ratio <= 1.0001f)
        return level;
    // The downward formula mirrored: the distance below the threshold goes in as if it were an
    // overshoot, and the result is added. Threshold -40, level -60, ratio 2 and no knee: 20 dB
    // below gives 10, so the level becomes -50.
    return level + brimvale::dynamics::softKneeReduction (threshold - level, std::max (0.0f, knee), ratio);
}
} // namespace

// Clears the per-channel spectra at the size they already have and fits the display arrays to
// numBins. The window and the stream state follow, so fftSize, hopSize and numBins must be set
// before the call.
void BinsqueezeAudioProcessor::allocateBuffers()
{
    for (auto& ch : channels)
    {
        std::fill (ch.magnitude.begin(), ch.magnitude.end(), 0.0f);
        std::fill (ch.sideMagnitude.begin(), ch.sideMagnitude.end(), 0.0f);
        std::fill (ch.ownEnvelope.begin(), ch.ownEnvelope.end(), 0.0f);
    }
    std::fill (smoothedSide.begin(), smoothedSide.end(), 0.0f);
    {
        // assign can reallocate, so it runs under the lock that processFrame also takes before it
        // writes these arrays.
        const juce::ScopedLock lock (spectrumLock);
        displayInput.assign ((size_t) numBins, 0.0f);
        displaySidechain.assign ((size_t) numBins, 0.0f);
        displayGainDb.assign ((size_t) numBins, 0.0f);
    }
    updateWindow();
    resetState();
}

// Drops all signal in flight and rewinds the FIFO and ring together, which keeps the processed and
// dry paths aligned. With warmUp at zero the first frame has no smoothing, so the envelopes jump
// from detectorStart straight to the measured level.
void BinsqueezeAudioProcessor::resetState()
{
    for (auto& ch : channels)
    {
        std::fill (ch.inFifo.begin(), ch.inFifo.end(), 0.0f);
        std::fill (ch.sideFifo.begin(), ch.sideFifo.end(), 0.0f);
        std::fill (ch.outRing.begin(), ch.outRing.end(), 0.0f);
        std::fill (ch.envelope.begin(), ch.envelope.end(), detectorStart);
        ch.dry.clear();
        // The FIFO fills with N samples before the first frame.
        ch.fifoPos = ch.readPos = 0;
    }
    warmUp = 0.0f;
}

void BinsqueezeAudioProcessor::updateWindow()
{
    const int n = fftSize;
    window.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
        window[(size_t) i] = 0.5f * (1.0f - std::cos (6.2831855f * (float) i / (float) (n - 1)));

    // Each output sample is the sum of its overlapping frames, each weighted
    // by the window twice (analysis and synthesis). Dividing every position
    // by its own sum makes an untouched signal come out unchanged at every
    // overlap; one factor for all positions leaves a 6 dB flutter at 2x.
    overlapNormaliser.resize ((size_t) hopSize);
    // Positions repeat every hop, so one factor per position within a hop is enough. With hops of
    // half a frame the squared windows sum to about 1 at p = 0 but 0.5 halfway through the hop,
    // giving factors of about 1 and 2; with quarter hops the sum stays near 1.5 and the factor
    // near 0.67.
    for (int p = 0; p < hopSize; ++p)
    {
        double sum = 0.0;
        for (int i = p; i < n; i += hopSize)
            sum += (double) window[(size_t) i] * window[(size_t) i];
        // Where the squared windows nearly vanish the factor stays 1, not a huge or infinite
        // number.
        overlapNormaliser[(size_t) p] = sum <= 1.0e-8 ? 1.0f : (float) (1.0 / sum);
    }
}

//==============================================================================
void BinsqueezeAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int ns = buffer.getNumSamples();
    auto in = getBusBuffer (buffer, true, 0);
    // At most two channels are processed. An empty bus still gives n = 1, which is why the channel
    // count is tested again before each processChunk call.
    const int n = juce::jlimit (1, 2, in.getNumChannels());

    // An output channel without a matching input can arrive holding leftover data, so it is
    // silenced first.
    for (int c = getTotalNumInputChannels(); c < getTotalNumOutputChannels(); ++c)
        buffer.clear (c, 0, ns);

    if (getBusCount (true) > 1 && getChannelCountOfBus (true, 1) > 0)
    {
        // A view of the side channels, no copy.
        const auto side = getBusBuffer (buffer, true, 1);
        sideChainConnected.store (true, std::memory_order_relaxed);
        if (in.getNumChannels() > 0 && ns > 0)
            processChunk (buffer, 0, ns, n, true, &side);
        return;
    }
    sideChainConnected.store (false, std::memory_order_relaxed);
    if (in.getNumChannels() > 0 && ns > 0)
        processChunk (buffer, 0, ns, n, false, nullptr);
}

// Runs the stream sample by sample: the input goes into each channel's FIFO and dry line, a full
// FIFO triggers processFrame, and one sample leaves the output ring. Every channel is read at t
// before any is written at t, because input and output share the buffer.
void BinsqueezeAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int start, int ns, int n, bool active,
                                             const juce::AudioBuffer<float>* side)
{
    auto in = getBusBuffer (buffer, true, 0);
    auto out = getBusBuffer (buffer, false, 0);
    const int outChannels = juce::jmin (n, out.getNumChannels());
    const int sideChannels = side != nullptr ? side->getNumChannels() : 0;
    // A missing side chain counts as silent, so the pointer is dereferenced below only when it is
    // set. A mono side chain feeds both channels through the jmin on its channel index.
    const bool sideSilent = side == nullptr || side->hasBeenCleared();

    gainSmoother.setTargetValue (std::pow (10.0f, gainParam->load() * 0.05f));
    mixSmoother.setTargetValue (mixParam->load());
    const bool delta = deltaParam->load() >= 0.5f;
    const int ringLength = 4 * fftSize;

    for (int t = start; t < start + ns; ++t)
    {
        auto& first = channels[0];
        for (int j = 0; j < n; ++j)
        {
            auto& ch = channels[(size_t) j];
            const float x = in.getSample (j, t);
            if (ch.fifoPos < fftSize)
            {
                ch.inFifo[(size_t) ch.fifoPos] = x;
                ch.sideFifo[(size_t) ch.fifoPos] =
                    (active && ! sideSilent) ? side->getSample (juce::jmin (j, sideChannels - 1), t) : 0.0f;
            }
            ch.dry.write (x);
        }
        // The positions move in step, so the first channel's stands for all. Frames run for all
        // channels at once because linking reads the other channel's spectrum.
        for (int j = 0; j < n; ++j)
            ++channels[(size_t) j].fifoPos;
        if (first.fifoPos >= fftSize)
        {
            processFrame (n, active);
            for (int j = 0; j < n; ++j)
            {
                auto& ch = channels[(size_t) j];
                const int keep = fftSize - hopSize;
                // The two regions overlap, so memmove is needed. With N = 2048 and a hop of 512,
                // the newest 1536 samples move to the front and the next frame comes 512 samples
                // later.
                std::memmove (ch.inFifo.data(), ch.inFifo.data() + hopSize, sizeof (float) * (size_t) keep);
                std::memmove (ch.sideFifo.data(), ch.sideFifo.data() + hopSize, sizeof (float) * (size_t) keep);
                std::fill (ch.inFifo.begin() + keep, ch.inFifo.begin() + fftSize, 0.0f);
                std::fill (ch.sideFifo.begin() + keep, ch.sideFifo.begin() + fftSize, 0.0f);
                ch.fifoPos -= hopSize;
            }
        }

        // Stepped once per sample, outside the channel loop, so both channels get the same gain
        // and mix and the ramps keep their length.
        const float m = mixSmoother.getNextValue();
        const float g = gainSmoother.getNextValue();
        for (int j = 0; j < n; ++j)
        {
            auto& ch = channels[(size_t) j];
            const float o = ch.outRing[(size_t) ch.readPos];
            // The slot is emptied once read, because processFrame adds into the ring and would
            // otherwise pile onto old output after a wrap.
            ch.outRing[(size_t) ch.readPos] = 0.0f;
            ch.readPos = ch.readPos + 1 == ringLength ? 0 : ch.readPos + 1;
            // The sample written last is one back; the dry path lags N.
            const float u = ch.dry.tap (fftSize + 1);
            // Delta plays only what the processing changed, wet minus the equally delayed dry,
            // scaled by the mix. Without the shared lag of N the difference would be a comb
            // filter.
            if (j < outChannels)
                out.setSample (j, t, delta ? g * ((o - u) * m) : g * (o * m + (1.0f - m) * u));
        }
    }
}

// Handles one frame for all channels: analysis, optional morph toward the side chain, a detector
// and gain per bin, display update, then overlap-add into the rings. The steps share the magnitude
// arrays, so the morph has to finish before the detectors read them.
void BinsqueezeAudioProcessor::processFrame (int n, bool active)
{
    const int N = fftSize, B = numBins, hop = hopSize;
    // The same factor scales main and side spectra, so their levels compare directly in the match
    // and compress modes.
    const float c = 2.0f / (float) N;
    auto& fft = *ffts[(size_t) (fftOrder - minOrder)];

    const int mode = juce::jlimit (0, 2, (int) modeParam->load());
    const float mAmt = morphAmountParam->load();
    const bool morph = active && mAmt > 0.001f;
    // The side transform is skipped when neither the mode nor the morph uses it.
    const bool needSide = active && (mode != 0 || morph);

    if (curveDirty.load() != 0)
    {
        // The audio thread must not wait for a curve edit. If the lock is taken, the flag stays
        // set, the old curve serves this frame and the next one tries again.
        const juce::ScopedTryLock lock (curveLock);
        if (lock.isLocked())
        {
            std::copy (curve.begin(), curve.begin() + B, audioCurve.begin());
            curveDirty.store (0);
        }
    }

    for (int j = 0; j < n; ++j)
    {
        auto& ch = channels[(size_t) j];
        for (int i = 0; i < N; ++i)
            ch.frame[(size_t) i] = window[(size_t) i] * ch.inFifo[(size_t) i];
        fft.forward (ch.frame.data(), ch.spectrum.data());
        for (int k = 0; k < B; ++k)
            ch.magnitude[(size_t) k] = std::abs (ch.spectrum[(size_t) k]) * c;
        if (needSide)
        {
            for (int i = 0; i < N; ++i)
                ch.frame[(size_t) i] = window[(size_t) i] * ch.sideFifo[(size_t) i];
            fft.forward (ch.frame.data(), ch.sideSpectrum.data());
            for (int k = 0; k < B; ++k)
                ch.sideMagnitude[(size_t) k] = std::abs (ch.sideSpectrum[(size_t) k]) * c;
        }
        else
        {
            // Stale side spectra would otherwise drive the mode 2 detector. With zeros its
            // envelope decays below -100 dB and the bins pass unchanged.
            std::fill (ch.sideMagnitude.begin(), ch.sideMagnitude.begin() + B, 0.0f);
        }
    }

    if (morph)
    {
        const float clarity = morphClarityParam->load();
        for (int k = 0; k < B; ++k)
        {
            float sum = 0.0f;
            for (int l = 0; l < n; ++l)
                sum += channels[(size_t) l].sideMagnitude[(size_t) k];
            sideAverage[(size_t) k] = sum / (float) n;
        }
        brimvale::spectral::smoothAcrossBins (sideAverage.data(), sideEnvelope.data(), B, clarity, prefix.data());
        // Half old, half new per frame, so the side chain's envelope glides and the morph does not
        // jump between frames.
        for (int k = 0; k < B; ++k)
            smoothedSide[(size_t) k] = 0.5f * smoothedSide[(size_t) k] + 0.5f * sideEnvelope[(size_t) k];
        const float limit = brimvale::spectral::morphBoostLimit (mAmt);
        for (int j = 0; j < n; ++j)
        {
            auto& ch = channels[(size_t) j];
            brimvale::spectral::smoothAcrossBins (ch.magnitude.data(), ch.ownEnvelope.data(), B, clarity,
                                                  prefix.data());
            for (int k = 0; k < B; ++k)
            {
                const float own = ch.ownEnvelope[(size_t) k];
                if (own <= 1.0e-10f)
                    continue;
                const float target = smoothedSide[(size_t) k];
                // The ratio is capped before the power is taken: a ratio of 4 within the limit, at
                // amount 0.5, doubles the bin. A silent target mutes it. The magnitude is scaled
                // along with the spectrum so that the detectors see the morphed signal.
                const float q = target > 1.0e-10f ? std::pow (std::min (limit, target / own), mAmt) : 0.0f;
                ch.spectrum[(size_t) k] *= q;
                ch.magnitude[(size_t) k] *= q;
            }
        }
    }

    const float frameRate = (float) currentSampleRate / (float) hop;
    const float w = warmUp;
    // The times grow from zero over about 150 ms after a reset. At 48 kHz with a hop of 512 there
    // are 93.75 frames a second, so warmUp gains about 0.071 per frame and a full 5 ms attack
    // gives a coefficient of about 0.12. A time of zero skips the division and follows at once.
    const float attackMs = attackParam->load() * w, releaseMs = releaseParam->load() * w;
    const float attackCoef = attackMs > 0.0f ? std::exp (-1.0f / (attackMs * 0.001f * frameRate)) : 0.0f;
    const float releaseCoef = releaseMs > 0.0f ? std::exp (-1.0f / (releaseMs * 0.001f * frameRate)) : 0.0f;
    if (w < 1.0f)
        warmUp = std::min (1.0f, w + 1.0f / (frameRate * 0.15f));

    const float nc = (float) std::max (1, n);
    // Weights of the other channel; the own weight is what remains, so they sum to 1. In stereo,
    // link 1 gives 0.5 and 0.5, link 0.5 gives 0.75 and 0.25, and link 0 leaves the channels
    // independent.
    const float hs = scLinkParam->load() / nc, ts = stereoLinkParam->load() / nc;
    const float ownSide = 1.0f - (nc - 1.0f) * hs, ownStereo = 1.0f - (nc - 1.0f) * ts;
    const float matchAmt = needSide ? scMorphParam->load() : 0.0f;
    const int shift = B < 2 ? 0 : getCurveShiftBins();
    const float downOffset = downOffsetParam->load(), downRatio = downRatioParam->load();
    const float downKnee = downKneeParam->load(), downAmount = downAmountParam->load();
    const float upOffset = upOffsetParam->load(), upRatio = upRatioParam->load();
    const float upKnee = upKneeParam->load(), upAmount = upAmountParam->load();
    std::fill (gainChangeSum.begin(), gainChangeSum.begin() + B, 0.0f);

    for (int j = 0; j < n; ++j)
    {
        auto& ch = channels[(size_t) j];
        for (int k = 0; k < B; ++k)
        {
            float det = 0.0f;
            // The magnitudes stay free of the gain applied below, so the second channel still
            // detects the first one's uncompressed level.
            for (int l = 0; l < n; ++l)
                det += mode == 2 ? (l == j ? ownSide : hs) * channels[(size_t) l].sideMagnitude[(size_t) k]
                                 : (l == j ? ownStereo : ts) * channels[(size_t) l].magnitude[(size_t) k];

            float& e = ch.envelope[(size_t) k];
            const float coef = det < e ? releaseCoef : attackCoef;
            e = coef * e + (1.0f - coef) * det;
            // A single NaN or infinity would stay in this recursion for good, so the envelope
            // starts over.
            if (! std::isfinite (e))
                e = detectorStart;
            const float level = toDecibels (e);

            // A shift of 10 makes bin 50 read curve point 40, so positive shifts move the curve
            // toward higher bins.
            float threshold = audioCurve[(size_t) brimvale::fxdsp::wrapIndex (k - shift, B)];
            if (mode == 1 && matchAmt > 0.0f)
            {
                float sideLevel = 0.0f;
                for (int l = 0; l < n; ++l)
                    sideLevel += (l == j ? ownSide : hs) * channels[(size_t) l].sideMagnitude[(size_t) k];
                // The blend is in decibels: a curve at -30 and a side level of -50 meet at -40
                // when the amount is 0.5. The floor of -100 stops an empty side bin from dragging
                // the threshold further down.
                threshold = threshold * (1.0f - matchAmt) + std::max (-100.0f, toDecibels (sideLevel)) * matchAmt;
            }

            float gainDb = 0.0f;
            // Near-silent bins keep a gain of 0 dB; upward compression would otherwise lift their
            // noise toward the threshold.
            if (level > -100.0f)
            {
                const float down = computeDownward (level, threshold + downOffset, downRatio, downKnee);
                // The lowest two bins hold DC and rumble: never raised.
                const float up = k < 2 ? level : computeUpward (level, threshold + upOffset, upRatio, upKnee);
                // The amounts scale the change in decibels, not the signal: a 15 dB reduction at
                // amount 0.5 becomes 7.5 dB.
                gainDb = juce::jlimit (-60.0f, 60.0f, (down - level) * downAmount + (up - level) * upAmount);
            }
            gainChangeSum[(size_t) k] += gainDb;
            ch.spectrum[(size_t) k] *= fromDecibels (gainDb);
        }
    }

    {
        // If the lock is taken, this frame is just left out of the display. The size test guards
        // against arrays that do not yet hold B bins.
        const juce::ScopedTryLock lock (spectrumLock);
        if (lock.isLocked() && (int) displayInput.size() >= B)
        {
            const float v = juce::jlimit (0.0f, 0.97f, visSmoothParam->load());
            for (int k = 0; k < B; ++k)
            {
                float inSum = 0.0f, sideSum = 0.0f;
                for (int l = 0; l < n; ++l)
                {
                    inSum += channels[(size_t) l].magnitude[(size_t) k];
                    sideSum += channels[(size_t) l].sideMagnitude[(size_t) k];
                }
                displayInput[(size_t) k] = v * displayInput[(size_t) k] + (1.0f - v) * inSum / nc;
                displaySidechain[(size_t) k] = v * displaySidechain[(size_t) k] + (1.0f - v) * sideSum / nc;
                displayGainDb[(size_t) k] = v * displayGainDb[(size_t) k] + (1.0f - v) * gainChangeSum[(size_t) k] / nc;
            }
        }
    }

    const int ringLength = 4 * N;
    for (int j = 0; j < n; ++j)
    {
        auto& ch = channels[(size_t) j];
        fft.inverse (ch.spectrum.data(), ch.frame.data());
        // One sample on from the read position: with the frame's newest
        // sample just read in, the processed path lags N, as the dry path.
        int at = ch.readPos + 1;
        for (int i = 0; i < N; ++i)
        {
            if (at >= ringLength)
                at -= ringLength;
            // Frames start one hop apart, so i modulo hop names the same position in every frame
            // that overlaps here, which is how the factors were computed.
            ch.outRing[(size_t) at] +=
                ch.frame[(size_t) i] * window[(size_t) i] * overlapNormaliser[(size_t) (i % hop)];
            ++at;
        }
    }
}
} // namespace brvl_binsqueeze
