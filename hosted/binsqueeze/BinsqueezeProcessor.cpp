/*
 * Keeps the frame set-up, the target curve, the saved state and the theme of the per-bin
 * compressor in step with its parameters. A change of FFT size or overlap is noted in two pending
 * atomics by parameterChanged, picked up by handleAsyncUpdate and carried out by applyFftConfig;
 * prepareToPlay and setStateInformation reach applyFftConfig directly. The curve lives in the
 * array curve under curveLock, and each edit sets curveDirty so that audioCurve can be refreshed
 * from it. Published spectra are read under a separate lock, spectrumLock.
 */
#include "hosted/binsqueeze/BinsqueezeProcessor.h"

#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "hosted/binsqueeze/BinsqueezeEditor.h"
#include "hosted/binsqueeze/BinsqueezeParameters.h"
#include "hosting/ParameterTreeGuard.h"
#include "modules/spectral/CurveEnvelope.h"

#include <cmath>
#include <cstring>

namespace brvl_binsqueeze
{
namespace
{
// NaN and infinity become -45 dB before the clamp is tried, because jlimit's comparisons would let
// a NaN through. Finite values end in -100..0.
float clampCurveValue (float dB) noexcept
{
    return std::isfinite (dB)
               ? juce::jlimit (BinsqueezeAudioProcessor::curveMinDb, BinsqueezeAudioProcessor::curveMaxDb, dB)
               : BinsqueezeAudioProcessor::curveDefaultDb;
}

// Finds the smallest order whose power of two reaches size, within 9..13. For 1000 it steps from
// 512 to 1024 and returns 10; anything above 8192 stops at 13.
int orderOf (int size) noexcept
{
    int order = BinsqueezeAudioProcessor::minOrder;
    while ((1 << order) < size && order < BinsqueezeAudioProcessor::maxOrder)
        ++order;
    return order;
}
} // namespace

BinsqueezeAudioProcessor::BinsqueezeAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, "STATE", createParameterLayout())
{
    // The pointers are fetched once here, so later reads are a plain atomic load with no look-up
    // by ID. They stay valid as long as parameters does.
    const auto raw = [this] (const char* id) { return parameters.getRawParameterValue (id); };
    gainParam = raw ("gain");
    mixParam = raw ("mix");
    fftSizeParam = raw ("fftSize");
    overlapParam = raw ("overlap");
    attackParam = raw ("attack");
    releaseParam = raw ("release");
    modeParam = raw ("mode");
    deltaParam = raw ("delta");
    downOffsetParam = raw ("downOffset");
    downRatioParam = raw ("downRatio");
    downKneeParam = raw ("downKnee");
    downAmountParam = raw ("downAmount");
    upOffsetParam = raw ("upOffset");
    upRatioParam = raw ("upRatio");
    upKneeParam = raw ("upKnee");
    upAmountParam = raw ("upAmount");
    scMorphParam = raw ("scMorph");
    morphAmountParam = raw ("morphAmount");
    morphClarityParam = raw ("morphClarity");
    curveShiftParam = raw ("curveShift");
    visSmoothParam = raw ("visSmooth");
    scLinkParam = raw ("scLink");
    stereoLinkParam = raw ("stereoLink");

    // Just these two parameters alter the frame set-up, so they alone need a callback that leads
    // to a rebuild.
    parameters.addParameterListener ("fftSize", this);
    parameters.addParameterListener ("overlap", this);

    curve.fill (curveDefaultDb);
    audioCurve.fill (curveDefaultDb);

    // The slot is the order less minOrder: order 11, for 2048 points, sits in slot 2.
    for (int order = minOrder; order <= maxOrder; ++order)
        ffts[(size_t) (order - minOrder)] = std::make_unique<brimvale::RealFft> (order);

    // Every buffer at the largest size, so that no later change allocates.
    for (auto& ch : channels)
    {
        ch.inFifo.assign (maxFftSize, 0.0f);
        ch.sideFifo.assign (maxFftSize, 0.0f);
        ch.outRing.assign (4 * maxFftSize, 0.0f);
        ch.spectrum.assign (maxBins, {});
        ch.sideSpectrum.assign (maxBins, {});
        ch.frame.assign (maxFftSize, 0.0f);
        ch.envelope.assign (maxBins, detectorStart);
        ch.magnitude.assign (maxBins, 0.0f);
        ch.sideMagnitude.assign (maxBins, 0.0f);
        ch.ownEnvelope.assign (maxBins, 0.0f);
        ch.dry.allocate (dryRingLength);
    }
    for (auto* v : { &gainChangeSum, &sideAverage, &sideEnvelope, &smoothedSide, &ownScratch })
        v->assign (maxBins, 0.0f);
    prefix.assign (maxBins + 1, 0.0);
    // reserve sets aside capacity but leaves the size at zero, so these vectors must be resized
    // before they are indexed.
    window.reserve (maxFftSize);
    overlapNormaliser.reserve (maxFftSize);
    for (auto* v : { &displayInput, &displaySidechain, &displayGainDb })
        v->reserve (maxBins);

    // These five values have to agree: 2048 / 4 gives the hop of 512 and 2048 / 2 + 1 the 1025
    // bins. applyFftConfig returns early when size and overlap match, so it would not repair a
    // wrong hop or bin count.
    fftOrder = 11;
    fftSize = 2048;
    overlap = 4;
    hopSize = 512;
    numBins = 1025;
    allocateBuffers();
    setLatencySamples (fftSize);
}

// The listeners go first, then the pending update. The other way round, a parameter change in
// between could queue a callback to an object on its way out.
BinsqueezeAudioProcessor::~BinsqueezeAudioProcessor()
{
    parameters.removeParameterListener ("fftSize", this);
    parameters.removeParameterListener ("overlap", this);
    cancelPendingUpdate();
}

bool BinsqueezeAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return brimvale::plugins::effectLayoutWithSideInputSupported (layouts);
}

void BinsqueezeAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A rate that is no rate would make every frequency and time constant
    // meaningless: keep the last good one.
    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        currentSampleRate = sampleRate;

    // The choice parameters hold an index, not a size. Reading them here brings the set-up up to
    // date even if an asynchronous change has not been delivered yet.
    const int size = fftSizeForIndex ((int) fftSizeParam->load());
    const int hops = overlapForIndex ((int) overlapParam->load());
    if (size == fftSize && hops == overlap)
    {
        // applyFftConfig does nothing for an unchanged set-up, so this branch has to rebuild and
        // clear by itself; a new sample rate still needs both.
        allocateBuffers();
        resetState();
    }
    else
    {
        applyFftConfig (size, hops);
    }

    // Gain and mix ramp over 20 ms, 882 samples at 44.1 kHz. Setting current and target together
    // below makes playback start at the right level instead of gliding to it.
    const int ramp = (int) std::floor (currentSampleRate * 0.02);
    gainSmoother.reset (ramp);
    mixSmoother.reset (ramp);
    gainSmoother.setCurrentAndTargetValue (std::pow (10.0f, gainParam->load() / 20.0f));
    mixSmoother.setCurrentAndTargetValue (mixParam->load());
    if (getLatencySamples() != fftSize)
        setLatencySamples (fftSize);
}

//==============================================================================
void BinsqueezeAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // A listener can be called on whichever thread sets the parameter, so this stores the wanted
    // value and leaves the rebuild to the message thread.
    if (parameterID == "fftSize")
        pendingFftSize.store (fftSizeForIndex ((int) newValue));
    else if (parameterID == "overlap")
        pendingOverlap.store (overlapForIndex ((int) newValue));
    else
        return;
    triggerAsyncUpdate();
}

// exchange takes each pending value and clears it in one step; zero stands for no change. If just
// the overlap moved to 8, size falls back to the running fftSize. Changes to both that arrive
// before this callback are handled in one rebuild.
void BinsqueezeAudioProcessor::handleAsyncUpdate()
{
    int size = pendingFftSize.exchange (0);
    int hops = pendingOverlap.exchange (0);
    if (size <= 0)
        size = fftSize;
    if (hops <= 0)
        hops = overlap;
    applyFftConfig (size, hops);
}

// Runs in a fixed order: suspend, refit the curve, change the numbers, rebuild the buffers, hand
// over the curve, report the latency, resume. The buffers must not change while a block can run,
// so the resume comes last.
void BinsqueezeAudioProcessor::applyFftConfig (int size, int newOverlap)
{
    // Sizes that are no power of two go up to the next one: 3000 becomes order 12, that is 4096.
    size = 1 << orderOf (juce::jlimit (512, maxFftSize, size));
    newOverlap = juce::jlimit (2, 16, newOverlap);
    if (size == fftSize && newOverlap == overlap)
        return;

    {
        // The card's audio thread only tries this lock, so taking it here
        // waits for a running block and keeps the next one away.
        const juce::ScopedLock callback (getCallbackLock());
        suspendProcessing (true);
    }
    const int newBins = size / 2 + 1;
    // Must come before numBins is overwritten, since refitCurve reads it as the old count. A
    // change of overlap alone skips this and leaves the curve untouched.
    if (newBins != numBins)
        refitCurve (newBins);
    fftOrder = orderOf (size);
    fftSize = size;
    overlap = newOverlap;
    hopSize = fftSize / overlap;
    numBins = newBins;
    allocateBuffers();
    resetState();
    {
        // Processing is suspended, so audioCurve can be written from here. The flag is cleared
        // because the copy is already current.
        const juce::ScopedLock lock (curveLock);
        audioCurve = curve;
        curveDirty.store (0);
    }
    if (getLatencySamples() != fftSize)
        setLatencySamples (fftSize);
    suspendProcessing (false);
}

// Stretches the curve linearly over the new bins, keeping both ends in place. From 1025 to 2049
// bins, new bin 1 lies at 1024 * 1 / 2048 = 0.5, halfway between old bins 0 and 1. Entries past
// newBins become -45 dB.
void BinsqueezeAudioProcessor::refitCurve (int newBins)
{
    std::array<float, maxBins> fitted;
    fitted.fill (curveDefaultDb);
    const juce::ScopedLock lock (curveLock);
    const int oldBins = numBins;
    for (int i = 0; i < newBins; ++i)
    {
        const double position = (double) (oldBins - 1) * i / (double) (newBins - 1);
        const int lower = juce::jmin (oldBins - 1, (int) std::floor (position));
        // At the last bin position equals oldBins - 1, so the upper neighbour is held there rather
        // than read one past the curve in use.
        const int upper = juce::jmin (oldBins - 1, lower + 1);
        const float t = (float) (position - lower);
        fitted[(size_t) i] = curve[(size_t) lower] + (curve[(size_t) upper] - curve[(size_t) lower]) * t;
    }
    curve = fitted;
    curveDirty.store (1);
}

//==============================================================================
int BinsqueezeAudioProcessor::getCurveShiftBins() const noexcept
{
    if (curveShiftParam == nullptr || numBins < 2)
        return 0;
    const float shift = curveShiftParam->load();
    if (! std::isfinite (shift))
        return 0;
    // The parameter is a percentage of the spectrum: 25 with 1025 bins is 1024 * 0.25 = 256 bins,
    // before wrapping.
    return brimvale::fxdsp::wrapIndex (juce::roundToInt ((float) (numBins - 1) * (shift * 0.01f)), numBins);
}

// With a shift of 256, display bin 300 reads stored bin 44. Edits made in display bins have to go
// through here to land where the user sees them.
int BinsqueezeAudioProcessor::curveIndexOf (int displayBin, int shift) const noexcept
{
    return brimvale::fxdsp::wrapIndex (displayBin - shift, numBins);
}

// Bin 0 is 0 Hz and the last bin half the sample rate. With 1025 bins at 44.1 kHz, bin 100 is
// 22050 * 100 / 1024, about 2153 Hz.
float BinsqueezeAudioProcessor::binToFrequency (int bin) const noexcept
{
    if (numBins < 2)
        return 0.0f;
    return (float) (currentSampleRate * 0.5 * bin / (numBins - 1));
}

void BinsqueezeAudioProcessor::setCurveFlat (float dB)
{
    const float value = clampCurveValue (dB);
    const juce::ScopedLock lock (curveLock);
    curve.fill (value);
    curveDirty.store (1);
}

// The bins are passed on as stored bins with no rotation, unlike in tiltCurve, so a caller working
// in display bins converts them first.
void BinsqueezeAudioProcessor::setCurveRamp (int fromBin, int toBin, float fromDb, float toDb)
{
    const juce::ScopedLock lock (curveLock);
    brimvale::spectral::writeCurveRamp (curve.data(), numBins, fromBin, toBin, fromDb, toDb, curveMinDb, curveMaxDb);
    curveDirty.store (1);
}

// Tilts around 1 kHz: at 3 dB per octave, 2 kHz gains 3 dB and 500 Hz loses 3. Below 20 Hz the
// frequency is held at 20, as bin 0 would give log2 of zero. Values that hit the limits are not
// brought back by the opposite tilt.
void BinsqueezeAudioProcessor::tiltCurve (float dBPerOctave)
{
    if (! std::isfinite (dBPerOctave))
        return;
    const juce::ScopedLock lock (curveLock);
    // Read once, so that one rotation holds for the whole pass even if the parameter moves
    // meanwhile.
    const int shift = getCurveShiftBins();
    for (int j = 0; j < numBins; ++j)
    {
        const float f = binToFrequency (j);
        auto& value = curve[(size_t) curveIndexOf (j, shift)];
        value =
            juce::jlimit (curveMinDb, curveMaxDb, value + std::log2 (juce::jmax (f, 20.0f) / 1000.0f) * dBPerOctave);
    }
    curveDirty.store (1);
}

void BinsqueezeAudioProcessor::learnCurveFromInput (float offsetDb)
{
    std::vector<float> input;
    {
        // The spectrum is copied and its lock released before curveLock is taken, so the two are
        // not held together and the audio thread's tries fail as briefly as possible.
        const juce::ScopedLock lock (spectrumLock);
        input = displayInput;
    }
    if (input.empty() || ! std::isfinite (offsetDb))
        return;
    const juce::ScopedLock lock (curveLock);
    const int shift = getCurveShiftBins();
    const int count = juce::jmin (numBins, (int) input.size());
    // A magnitude of 0.1 with an offset of -6 becomes -20 - 6 = -26 dB. The floor of 1e-7 keeps
    // log10 away from zero.
    for (int i = 0; i < count; ++i)
        curve[(size_t) curveIndexOf (i, shift)] =
            clampCurveValue (20.0f * std::log10 (juce::jmax (1.0e-7f, input[(size_t) i])) + offsetDb);
    curveDirty.store (1);
}

void BinsqueezeAudioProcessor::setLightMode (bool on)
{
    lightMode = on;
    applyTheme();
}

void BinsqueezeAudioProcessor::applyTheme() { palette = lightMode ? ThemePalette::light() : ThemePalette::dark(); }

namespace
{
// A caller may ask for more than was published: 4097 values from 1025 get 3072 of rest at the end.
// With n at zero or below, nothing is written.
void copyOut (const std::vector<float>& from, float* dst, int n, float rest)
{
    const int m = juce::jmin (n, (int) from.size());
    if (m > 0)
        std::memcpy (dst, from.data(), sizeof (float) * (size_t) m);
    for (int i = juce::jmax (0, m); i < n; ++i)
        dst[i] = rest;
}
} // namespace

void BinsqueezeAudioProcessor::copyInputSpectrum (float* dst, int n)
{
    const juce::ScopedLock lock (spectrumLock);
    copyOut (displayInput, dst, n, 0.0f);
}

void BinsqueezeAudioProcessor::copySidechainSpectrum (float* dst, int n)
{
    const juce::ScopedLock lock (spectrumLock);
    copyOut (displaySidechain, dst, n, 0.0f);
}

void BinsqueezeAudioProcessor::copyGainChange (float* dst, int n)
{
    const juce::ScopedLock lock (spectrumLock);
    copyOut (displayGainDb, dst, n, 0.0f);
}

// The values come in stored order; the curve shift is not applied.
void BinsqueezeAudioProcessor::copyCurve (float* dst, int n)
{
    const juce::ScopedLock lock (curveLock);
    const int m = juce::jmin (n, numBins);
    for (int i = 0; i < n; ++i)
        dst[i] = i < m ? curve[(size_t) i] : curveDefaultDb;
}

//==============================================================================
void BinsqueezeAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState returns a separate tree, so the CURVE child and the theme flag added below do not
    // end up in the live parameter state.
    auto state = parameters.copyState();
    juce::ValueTree curveTree ("CURVE");
    {
        const juce::ScopedLock lock (curveLock);
        juce::MemoryBlock bytes;
        // Just the bins in use are saved, as little-endian 32-bit floats, so the state reads the
        // same on any processor. 1025 bins make 4100 bytes before the Base64 text.
        for (int i = 0; i < numBins; ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, &curve[(size_t) i], sizeof (bits));
            bits = juce::ByteOrder::swapIfBigEndian (bits);
            bytes.append (&bits, sizeof (bits));
        }
        curveTree.setProperty ("numBins", numBins, nullptr);
        curveTree.setProperty ("data", bytes.toBase64Encoding(), nullptr);
    }
    state.appendChild (curveTree, nullptr);
    state.setProperty ("lightMode", lightMode, nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void BinsqueezeAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = brimvale::plugins::readOwnStateXml (data, sizeInBytes, maxStateBytes, parameters.state.getType(), false);
    if (xml == nullptr)
        return;
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // A state without this property leaves the current theme as it is.
    if (tree.hasProperty ("lightMode"))
    {
        lightMode = (bool) tree.getProperty ("lightMode");
        applyTheme();
    }
    auto curveTree = tree.getChildWithName ("CURVE");
    // Taken out before the tree becomes the live state. Left in, getStateInformation would append
    // a second CURVE, and getChildWithName would find the stale first one at the next load.
    if (curveTree.isValid())
        tree.removeChild (curveTree, nullptr);
    parameters.replaceState (
        brimvale::plugins::withParameterValuesFor (tree, *this, brimvale::plugins::LeftOutParameters::takeDefault));

    // The restored frame set-up applies now, not later on the message
    // thread: an offline render pumps no messages, and the curve refits
    // once to the final bin count, so a curve saved at 8192 comes back whole.
    pendingFftSize.store (0);
    pendingOverlap.store (0);
    cancelPendingUpdate();
    applyFftConfig (fftSizeForIndex ((int) fftSizeParam->load()), overlapForIndex ((int) overlapParam->load()));

    // Has to follow applyFftConfig, since restoreCurve fits the saved values to the numBins in
    // force. A state without a CURVE keeps the present curve.
    if (curveTree.isValid())
        restoreCurve (curveTree);
}

void BinsqueezeAudioProcessor::restoreCurve (const juce::ValueTree& curveTree)
{
    const int statedBins = (int) curveTree.getProperty ("numBins", 0);
    if (statedBins < 2)
        return;
    juce::MemoryBlock bytes;
    if (! decodeMemoryBlockBase64 (curveTree.getProperty ("data").toString(), bytes))
        return;
    // Trusts the smallest of the bytes present, the stated count and the array size: 4097 stated
    // with 4100 bytes gives 1025 values.
    const int whole = juce::jmin ((int) (bytes.getSize() / sizeof (float)), statedBins, (int) maxBins);
    if (whole < 2)
        return;
    std::array<float, maxBins> saved;
    const auto* raw = static_cast<const juce::uint8*> (bytes.getData());
    for (int i = 0; i < whole; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, raw + (size_t) i * sizeof (float), sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        // Clamped before interpolating, so one bad value cannot spread into its neighbours.
        saved[(size_t) i] = clampCurveValue (value);
    }
    const juce::ScopedLock lock (curveLock);
    for (int i = 0; i < numBins; ++i)
    {
        // Same linear fit as in refitCurve: 4097 saved values into 1025 bins give position 4 * i,
        // every fourth value.
        const double position = (double) (whole - 1) * i / (double) juce::jmax (numBins - 1, 1);
        const int lower = juce::jmin (whole - 1, (int) std::floor (position));
        const int upper = juce::jmin (whole - 1, lower + 1);
        const float t = (float) (position - lower);
        curve[(size_t) i] =
            clampCurveValue (saved[(size_t) lower] + (saved[(size_t) upper] - saved[(size_t) lower]) * t);
    }
    curveDirty.store (1);
}

juce::AudioProcessorEditor* BinsqueezeAudioProcessor::createEditor()
{
    return new BinsqueezeAudioProcessorEditor (*this);
}
} // namespace brvl_binsqueeze
