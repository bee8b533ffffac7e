/*
 * Turns incoming samples into overlapping frames, scales the side bins by the drawn curve and adds
 * the results into rings that the same sample loop drains. processBlock fills the FIFOs and calls
 * processFrame once per hop; processFrame leaves its output ahead of the read positions. Curve
 * edits reach the audio thread through widthCurve, curveLock and the curveChanged flag, and
 * smoothed spectra travel back under spectrumLock. setFftSize suspends processing while it swaps
 * sizes, engine and buffers, and it flattens the curve, so setStateInformation calls it before
 * writing the stored widths.
 */
#include "hosted/binspread/BinspreadProcessor.h"

#include "hosted/binspread/BinspreadEditor.h"
#include "hosting/ParameterTreeGuard.h"

#include <cmath>
#include <cstring>

namespace brvl_binspread
{
// Both setFftSize and setStateInformation rely on this: an accepted size has an engine in ffts and
// fits the buffers. 64 is refused although it lies between accepted sizes.
bool BinspreadAudioProcessor::isSupportedSize (juce::int64 size) noexcept
{
    switch (size)
    {
        case 32:
        case 128:
        case 256:
        case 512:
        case 1024:
        case 2048:
        case 4096:
        case 8192: return true;
        default: return false;
    }
}

BinspreadAudioProcessor::BinspreadAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    widthCurve.fill (1.0f);
    activeCurve.fill (1.0f);
    // Every engine and buffer at the largest size now: neither a size
    // change nor the audio thread allocates.
    for (int order = 5; order <= maxOrder; ++order)
        ffts[(size_t) order] = std::make_unique<brimvale::RealFft> (order);
    for (auto& v : inputFifos)
        v.assign (2 * maxFftSize, 0.0f);
    for (auto& v : fftBuffers)
        v.assign (2 * maxFftSize, 0.0f);
    for (auto& v : outputRings)
        v.assign (2 * maxFftSize, 0.0f);
    // The window and the published spectra need their full length before rebuildBuffers runs,
    // since it writes into the first and clears the others.
    analysisWindow.assign (maxFftSize, 0.0f);
    outputSpectrum.assign (maxBins, 0.0f);
    sideInSpectrum.assign (maxBins, 0.0f);
    // The index is the FFT order: 2 to the 11th is 2048, which has to agree with the initial
    // fftSize, fftOrder, hopSize and numBins in the class.
    fft = ffts[11].get();
    rebuildBuffers();
    setLatencySamples (fftSize - 1);
}

BinspreadAudioProcessor::~BinspreadAudioProcessor() = default;

juce::AudioProcessorEditor* BinspreadAudioProcessor::createEditor()
{
    return new BinspreadAudioProcessorEditor (*this);
}

bool BinspreadAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo()
        || layouts.getMainInputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    return brimvale::plugins::sideInputLayoutSupported (layouts);
}

void BinspreadAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A rate that is zero, negative or not finite leaves the previous one in place, 44100 at
    // first.
    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        currentSampleRate = sampleRate;
    clearSignal();
    if (getLatencySamples() != fftSize - 1)
        setLatencySamples (fftSize - 1);
}

// Drops the signal history but keeps the curve. It takes spectrumLock itself, so a caller must not
// expect the editor's spectra to survive a prepareToPlay or a size change.
void BinspreadAudioProcessor::clearSignal()
{
    for (auto& v : inputFifos)
        std::fill (v.begin(), v.end(), 0.0f);
    for (auto& v : outputRings)
        std::fill (v.begin(), v.end(), 0.0f);
    outputSmoothed.fill (0.0f);
    sideInSmoothed.fill (0.0f);
    // The FIFOs start empty: the first frame comes after fftSize samples,
    // and the output rises to full level while four frames overlap.
    fifoPosition = 0;
    readPositions = { 0, 0 };
    const juce::ScopedLock lock (spectrumLock);
    std::fill (outputSpectrum.begin(), outputSpectrum.end(), 0.0f);
    std::fill (sideInSpectrum.begin(), sideInSpectrum.end(), 0.0f);
}

void BinspreadAudioProcessor::rebuildBuffers()
{
    for (auto& v : fftBuffers)
        std::fill (v.begin(), v.end(), 0.0f);
    const int N = fftSize;
    for (int j = 0; j < N; ++j)
        analysisWindow[(size_t) j] =
            0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) j / (float) (N - 1)));
    // A squared Hann window averages 0.375, and each sample passes the window twice, before the
    // transform and after it. With four overlapping frames the sum is near 4 * 0.375 = 1.5, so the
    // gain of 1 / 1.5 brings the output back to the input's level.
    overlapGain = 1.0f / ((float) (N / hopSize) * 0.375f);
    clearSignal();
}

void BinspreadAudioProcessor::setFftSize (int size)
{
    if (! isSupportedSize (size))
        return;
    {
        // The card's audio thread only tries this lock: taking it waits for
        // a running block and keeps the next one away.
        const juce::ScopedLock callback (getCallbackLock());
        suspendProcessing (true);
    }
    // From here until processing resumes the callback lock is not held; the suspended state is
    // what keeps blocks away while these values disagree. For 4096 they become order 12, hop 1024
    // and 2049 bins.
    fftOrder = juce::roundToInt (std::log2 ((double) size));
    fftSize = size;
    hopSize = size / 4;
    numBins = size / 2 + 1;
    fft = ffts[(size_t) fftOrder].get();
    rebuildBuffers();
    {
        const juce::ScopedLock lock (curveLock);
        // A bin stands for another frequency at another size, so the old widths are not carried
        // over. The audio thread keeps its activeCurve until the next frame sees the flag.
        widthCurve.fill (1.0f);
        curveChanged.store (true);
    }
    if (getLatencySamples() != fftSize - 1)
        setLatencySamples (fftSize - 1);
    suspendProcessing (false);
}

// Writes a straight ramp of widths with both end bins included. Bins 10 to 14 from width 0 to 2
// receive 0, 0.5, 1, 1.5 and 2.
void BinspreadAudioProcessor::setCurveRange (int fromBin, int toBin, float fromWidth, float toWidth)
{
    // A width that is no number would reach every side bin it covers.
    if (! std::isfinite (fromWidth) || ! std::isfinite (toWidth))
        return;
    // The widths are swapped along with the bins, so a stroke drawn leftwards keeps its slope.
    if (toBin < fromBin)
    {
        std::swap (fromBin, toBin);
        std::swap (fromWidth, toWidth);
    }
    fromBin = juce::jlimit (0, numBins - 1, fromBin);
    toBin = juce::jlimit (0, numBins - 1, toBin);
    const juce::ScopedLock lock (curveLock);
    // A single bin takes fromWidth; the ramp formula would divide by zero here.
    if (fromBin == toBin)
        widthCurve[(size_t) fromBin] = juce::jlimit (0.0f, 2.0f, fromWidth);
    else
        for (int i = fromBin; i <= toBin; ++i)
            widthCurve[(size_t) i] = juce::jlimit (
                0.0f, 2.0f, fromWidth + (toWidth - fromWidth) * (float) (i - fromBin) / (float) (toBin - fromBin));
    curveChanged.store (true);
}

void BinspreadAudioProcessor::resetCurve()
{
    const juce::ScopedLock lock (curveLock);
    widthCurve.fill (1.0f);
    curveChanged.store (true);
}

// The destination must hold maxBins floats whatever the current size, because the whole array is
// copied and not just numBins.
void BinspreadAudioProcessor::copyCurve (float* destination)
{
    const juce::ScopedLock lock (curveLock);
    std::memcpy (destination, widthCurve.data(), sizeof (float) * (size_t) maxBins);
}

// Reads the copy that processFrame last took, which trails widthCurve until a frame has picked up
// the edit.
float BinspreadAudioProcessor::activeWidth (int bin)
{
    const juce::ScopedLock lock (curveLock);
    return activeCurve[(size_t) juce::jlimit (0, maxBins - 1, bin)];
}

// Writes at most maxBins values, and none for a negative count. Entries from numBins upwards are
// zero, since a size change clears the array and processFrame publishes only the bins in use.
void BinspreadAudioProcessor::copyOutputSpectrum (float* destination, int maxCount)
{
    const juce::ScopedLock lock (spectrumLock);
    std::memcpy (destination, outputSpectrum.data(), sizeof (float) * (size_t) juce::jlimit (0, maxBins, maxCount));
}

void BinspreadAudioProcessor::copySideInSpectrum (float* destination, int maxCount)
{
    const juce::ScopedLock lock (spectrumLock);
    std::memcpy (destination, sideInSpectrum.data(), sizeof (float) * (size_t) juce::jlimit (0, maxBins, maxCount));
}

//==============================================================================
void BinspreadAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // A missing right input reuses the left, which makes the side signal zero. Without any input
    // or output channel the block is left untouched.
    const int inputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int outputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    if (inputs < 1 || outputs < 1)
        return;
    const float* inL = buffer.getReadPointer (0);
    const float* inR = buffer.getReadPointer (inputs > 1 ? 1 : 0);
    const float* side0 = inputs > 2 ? buffer.getReadPointer (2) : nullptr;
    const float* side1 = inputs > 3 ? buffer.getReadPointer (3) : nullptr;
    float* outL = buffer.getWritePointer (0);
    float* outR = buffer.getWritePointer (outputs > 1 ? 1 : 0);
    const int N = fftSize, H = hopSize, ringLength = 2 * fftSize;
    auto& midFifo = inputFifos[0];
    auto& sideFifo = inputFifos[1];
    auto& sideInFifo = inputFifos[2];

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Input and output share the buffer's channels, so both samples are read before the output
        // at this index is written.
        const float l = inL[i], r = inR[i];
        const float sideIn = side1 != nullptr ? (side0[i] + side1[i]) * 0.5f : side0 != nullptr ? side0[i] : 0.0f;
        midFifo[(size_t) fifoPosition] = (l + r) * 0.5f;
        sideFifo[(size_t) fifoPosition] = (l - r) * 0.5f;
        sideInFifo[(size_t) fifoPosition] = sideIn;
        // The first frame runs after N samples and later ones every H: at 2048 the position falls
        // back to 1536 and 512 more samples complete the next frame. The kept part overlaps its
        // destination, hence memmove.
        if (++fifoPosition >= N)
        {
            processFrame();
            for (auto& fifo : inputFifos)
                std::memmove (fifo.data(), fifo.data() + H, sizeof (float) * (size_t) (N - H));
            fifoPosition -= H;
        }
        auto& midRing = outputRings[0];
        auto& sideRing = outputRings[1];
        // The frame is computed before this read, so its first output sample leaves together with
        // the last input sample it needed. That gives the reported latency of N - 1.
        const float d = midRing[(size_t) readPositions[0]];
        const float e = sideRing[(size_t) readPositions[1]];
        // Each slot is cleared once read, because later frames add into the ring instead of
        // overwriting it.
        midRing[(size_t) readPositions[0]] = 0.0f;
        sideRing[(size_t) readPositions[1]] = 0.0f;
        readPositions[0] = (readPositions[0] + 1) % ringLength;
        readPositions[1] = (readPositions[1] + 1) % ringLength;
        // Sum and difference undo the halved mid and side: with l = 0.8 and r = 0.2, mid 0.5 and
        // side 0.3 return 0.8 and 0.2. With one output channel only the sum is written.
        outL[i] = d + e;
        if (outR != outL)
            outR[i] = d - e;
    }
}

void BinspreadAudioProcessor::processFrame()
{
    if (curveChanged.load())
    {
        // A busy lock leaves the flag set: the next frame takes the edit.
        const juce::ScopedTryLock lock (curveLock);
        if (lock.isLocked())
        {
            // The copy and the clearing of the flag happen under the lock that edits hold while
            // setting it, so an edit arriving later raises the flag again and is not lost.
            activeCurve = widthCurve;
            curveChanged.store (false);
        }
    }
    const int N = fftSize, B = numBins, ringLength = 2 * fftSize;
    for (size_t b = 0; b < 3; ++b)
    {
        float* buffer = fftBuffers[b].data();
        std::fill (buffer, buffer + 2 * N, 0.0f);
        for (int j = 0; j < N; ++j)
            buffer[j] = analysisWindow[(size_t) j] * inputFifos[b][(size_t) j];
        fft->forwardInPlace (buffer);
    }
    float* side = fftBuffers[1].data();
    const float* sideIn = fftBuffers[2].data();
    for (int k = 0; k < B; ++k)
    {
        // Real and imaginary parts take the same factor, which changes the bin's level and leaves
        // its phase alone. Mid gets no factor but still makes the same trip through the
        // transforms.
        const float g = activeCurve[(size_t) k];
        side[2 * k] *= g;
        side[2 * k + 1] *= g;
        const float a = std::hypot (side[2 * k], side[2 * k + 1]);
        const float b = std::hypot (sideIn[2 * k], sideIn[2 * k + 1]);
        // The magnitude is measured after the width is applied. Each frame moves the average 30
        // percent of the way: a steady 1 after silence reads 0.3, 0.51, then 0.657.
        outputSmoothed[(size_t) k] = 0.7f * outputSmoothed[(size_t) k] + 0.3f * a;
        sideInSmoothed[(size_t) k] = 0.7f * sideInSmoothed[(size_t) k] + 0.3f * b;
    }
    {
        // A busy lock skips this publish; the editor gets the next one.
        const juce::ScopedTryLock lock (spectrumLock);
        if (lock.isLocked())
        {
            std::copy (outputSmoothed.begin(), outputSmoothed.begin() + B, outputSpectrum.begin());
            std::copy (sideInSmoothed.begin(), sideInSmoothed.begin() + B, sideInSpectrum.begin());
        }
    }
    // Only mid and side are turned back into sound; Side In ends at its spectrum. The ring is
    // twice the frame length, so N samples written from the read position never wrap onto
    // themselves.
    for (size_t r = 0; r < 2; ++r)
    {
        float* buffer = fftBuffers[r].data();
        fft->inverseInPlace (buffer);
        auto& ring = outputRings[r];
        const int start = readPositions[r];
        for (int j = 0; j < N; ++j)
            ring[(size_t) ((start + j) % ringLength)] += analysisWindow[(size_t) j] * buffer[j] * overlapGain;
    }
}

//==============================================================================
void BinspreadAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The layout is the FFT size as a 32-bit little-endian integer, then one 32-bit float per bin:
    // 4 + 4 * 1025 = 4104 bytes at 2048. It stores widthCurve, so an edit that no frame has taken
    // yet is saved too.
    const juce::ScopedLock lock (curveLock);
    const size_t bytes = 4 + 4 * (size_t) numBins;
    if (destData.getSize() < bytes)
        destData.setSize (bytes);
    auto* out = static_cast<juce::uint8*> (destData.getData());
    {
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint32) ((juce::uint32) fftSize));
        std::memcpy (out, &littleEndian, 4);
    }
    for (int i = 0; i < numBins; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &widthCurve[(size_t) i], sizeof (bits));
        {
            const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (bits));
            std::memcpy (out + 4 + 4 * (size_t) i, &littleEndian, 4);
        }
    }
}

void BinspreadAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 4)
        return;
    const auto* raw = static_cast<const juce::uint8*> (data);
    const auto stated = (juce::int32) juce::ByteOrder::littleEndianInt (raw);
    // The size field decides how much is read, so it is checked before any
    // copy: one of the sizes this processor runs at, and a whole curve for it.
    if (! isSupportedSize (stated) || (juce::int64) sizeInBytes < 4 + 4 * ((juce::int64) stated / 2 + 1))
        return;
    // This has to come before the widths are copied, since it resets the curve to 1.
    setFftSize (stated);
    const int count = stated / 2 + 1;
    const juce::ScopedLock lock (curveLock);
    for (int i = 0; i < count; ++i)
    {
        const juce::uint32 bits = juce::ByteOrder::littleEndianInt (raw + 4 + 4 * (size_t) i);
        float width;
        std::memcpy (&width, &bits, sizeof (width));
        // A width that is no number, which would poison the side signal,
        // takes the flat 1; others are held to the curve's 0..2.
        widthCurve[(size_t) i] = std::isfinite (width) ? juce::jlimit (0.0f, 2.0f, width) : 1.0f;
    }
    curveChanged.store (true);
}
} // namespace brvl_binspread
