/*
 * Processes stereo audio in overlapping windowed frames, shaping each frequency bin of the main
 * input by the sidechain and by drawn curves. processBlock works sample by sample: it reads
 * finished output from rings, stores input in frames and, each time a frame is full, runs the main
 * step and then the side step, a quarter frame apart. The main step derives one gain per bin from
 * the mono mix and applies it to left and right. Curves, displayed spectra and reassigned points
 * each have a lock, which the audio code only tries while the editor and state code wait for it.
 * Size changes go through applyFftSize, which suspends processing while the sizes and buffers are
 * rebuilt.
 */
#include "hosted/binwise/BinwiseProcessor.h"

#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "hosted/binwise/BinwiseEditor.h"
#include "hosted/binwise/BinwiseParameters.h"
#include "hosting/ParameterTreeGuard.h"
#include "modules/spectral/CurveEnvelope.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

namespace brvl_binwise
{
namespace
{
// The index links this table to the curves array in getStateInformation and the targets array in
// setStateInformation. All three need the same order, and the strings are the property names in
// saved states.
constexpr const char* curveKeys[] = { "mainFilterCurve", "sideFilterCurve", "gateFilterCurve", "enhFilterCurve" };

// Spectra are interleaved: bin k has its real part at 2k and its imaginary part at 2k + 1.
inline float magnitudeOf (const float* spectrum, int k) noexcept
{
    return std::hypot (spectrum[2 * k], spectrum[2 * k + 1]);
}

// Both parts get the same real factor, so the magnitude changes and the phase stays for any g
// above zero.
inline void scaleBin (float* spectrum, int k, float g) noexcept
{
    spectrum[2 * k] *= g;
    spectrum[2 * k + 1] *= g;
}

void decibelsToGains (float* destination, const float* source, int count) noexcept
{
    // Amplitude decibels, hence the division by 20: -20 dB gives 0.1 and 0 dB gives 1.
    for (int i = 0; i < count; ++i)
        destination[i] = std::pow (10.0f, source[i] / 20.0f);
}

// Moves a frame on by one hop: the newest N - H values to the front, zeros behind.
void advanceFrame (std::vector<float>& frame, int N, int H) noexcept
{
    // Source and destination overlap, since N - H is three times H, so this must be memmove and
    // not memcpy.
    std::memmove (frame.data(), frame.data() + H, sizeof (float) * (size_t) (N - H));
    std::fill (frame.begin() + (N - H), frame.begin() + N, 0.0f);
}

void copyOut (const std::vector<float>& from, int count, float* destination, int n, float rest) noexcept
{
    // The copy takes the smaller of count and n, and a negative n counts as 0. For example, 1025
    // bins into room for 2000 leave 975 entries to be set to rest.
    const int m = juce::jlimit (0, juce::jmax (0, n), count);
    if (m > 0)
        std::memcpy (destination, from.data(), sizeof (float) * (size_t) m);
    for (int i = m; i < n; ++i)
        destination[i] = rest;
}
} // namespace

const char* BinwiseAudioProcessor::colourKey (int index) noexcept
{
    // These strings are also property names in the saved state, so renaming one makes older states
    // fall back to the default for that colour. The order matches defaultColour, and numColours
    // must not exceed the number of entries.
    static constexpr const char* keys[] = { "bgColor",    "gridColor",    "mainColor",   "sidechainColor", "deltaColor",
                                            "morphColor", "sidebarColor", "outputColor", "textColor" };
    return keys[juce::jlimit (0, numColours - 1, index)];
}

juce::uint32 BinwiseAudioProcessor::defaultColour (int index) noexcept
{
    // ARGB values with full alpha, in the order of colourKey: index 2 is the opaque green of
    // mainColor.
    static constexpr juce::uint32 values[] = { 0xff1a1a1a, 0xff444444, 0xff00ff00, 0xffff00ff, 0xffffff00,
                                               0xff00e5ff, 0xff1a1a1a, 0xff4477ff, 0xffcccccc };
    return values[juce::jlimit (0, numColours - 1, index)];
}

BinwiseAudioProcessor::BinwiseAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Main", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Binwise", createParameterLayout())
{
    // Each id must match one in createParameterLayout, because an unknown id yields a null pointer
    // and the audio code dereferences these without a test. The pointers refer to atomics owned by
    // parameters and stay valid as long as it does.
    const auto raw = [this] (const char* id) { return parameters.getRawParameterValue (id); };
    morphParam = raw ("morph");
    clarityParam = raw ("clarity");
    fftSizeParam = raw ("fftSize");
    smoothMainParam = raw ("smoothMain");
    smoothSidechainParam = raw ("smoothSidechain");
    smoothMorphParam = raw ("smoothMorph");
    smoothDeltaParam = raw ("smoothDelta");
    smoothOutputParam = raw ("smoothOutput");
    smoothMainAudioParam = raw ("smoothMainAudio");
    smoothSideAudioParam = raw ("smoothSideAudio");
    smoothMorphAudioParam = raw ("smoothMorphAudio");
    smoothDeltaAudioParam = raw ("smoothDeltaAudio");
    hearDeltaParam = raw ("hearDelta");
    monitorSideParam = raw ("monitorSide");
    gateEnableParam = raw ("gateEnable");
    gateBinStartParam = raw ("gateBinStart");
    gateBinEndParam = raw ("gateBinEnd");
    enhanceEnableParam = raw ("enhanceEnable");
    enhanceAttenuateParam = raw ("enhanceAttenuate");
    enhanceBinStartParam = raw ("enhanceBinStart");
    enhanceBinEndParam = raw ("enhanceBinEnd");
    reassignParam = raw ("reassign");

    resetColours();
    mainCurve.fill (0.0f);
    sideCurve.fill (0.0f);
    gateCurve.fill (gateDefaultDb);
    enhanceCurve.fill (enhanceDefaultDb);
    mainCurveGains.fill (1.0f);
    sideCurveGains.fill (1.0f);
    // The gain arrays start as the linear form of the default curves, so processing has matching
    // values before pickUpCurve runs for the first time.
    gateThresholds.fill (std::pow (10.0f, gateDefaultDb / 20.0f));
    enhanceTargets.fill (std::pow (10.0f, enhanceDefaultDb / 20.0f));
    // The monitor fades in or out over 0.25 ms: at 48000 Hz the step is 1/12, so a full fade takes
    // about 12 samples.
    monitorRampStep = 1.0f / (float) (currentSampleRate * 0.00025);

    // Every engine and buffer at the largest size now, so that neither a
    // size change nor the audio thread ever allocates.
    for (int order = minOrder; order <= maxOrder; ++order)
        ffts[(size_t) (order - minOrder)] = std::make_unique<brimvale::RealFft> (order);
    constexpr size_t N = maxFftSize, B = maxBins;
    for (auto* v :
         { &analysisWindow, &overlapNormaliser, &mainMonoFrame, &mainLeftFrame, &mainRightFrame, &sideLeftFrame,
           &sideRightFrame, &sideMonoFrame, &outputLeftRing, &outputRightRing, &monitorLeftRing, &monitorRightRing,
           &outputMonoFrame, &reassignWindow, &reassignWindowDerivative })
        v->assign (N, 0.0f);
    // Transforms run in place and the half spectrum is longer than the N samples it replaces, so
    // these buffers have room to spare. The main step also copies 2N floats between two of them.
    for (auto* v : { &analysisSpectrum, &processedSpectrum, &synthesisWork, &outputAnalysisBuffer,
                     &reassignWorkWindowed, &reassignWorkDerivative })
        v->assign (2 * N, 0.0f);
    for (auto* v :
         { &binGains, &smoothedMainMagnitudes, &mainMagnitudes, &mainEnvelope, &sideMagnitudes, &smoothedSideMagnitudes,
           &sideEnvelope, &smoothedSideEnvelope, &morphReference, &smoothedDelta, &mainSpectrum, &sideSpectrum,
           &morphSpectrum, &outputSpectrum, &shownMain, &shownSide, &shownMorph, &shownOutput })
        v->assign (B, 0.0f);
    // One entry more than there are bins, since running sums over B values have B + 1 boundaries.
    prefixSums.assign (B + 1, 0.0);
    // computeReassignedPoints yields less than one point per bin below Nyquist, so half the
    // largest frame size is enough.
    for (auto* v : { &pointFrequencies, &pointMagnitudes, &mainPointFrequencies, &mainPointMagnitudes,
                     &sidePointFrequencies, &sidePointMagnitudes })
        v->assign (N / 2, 0.0f);

    // The values belong together: 2 to the power 11 is 2048, the hop is a quarter of that and
    // there are 2048 / 2 + 1 bins. They must be set before resetProcessingState, which builds
    // windows and the normaliser from them.
    fftOrder = 11;
    fftSize = 2048;
    hopSize = 512;
    numBins = 1025;
    fft = ffts[(size_t) (fftOrder - minOrder)].get();
    parameters.addParameterListener ("fftSize", this);
    resetProcessingState();
}

BinwiseAudioProcessor::~BinwiseAudioProcessor()
{
    // The listener goes first, so that no parameter change can queue another update after the
    // pending one is cancelled. An update delivered later would reach a destroyed object.
    parameters.removeParameterListener ("fftSize", this);
    cancelPendingUpdate();
}

juce::AudioProcessorEditor* BinwiseAudioProcessor::createEditor()
{
    return new BinwiseAudioProcessorEditor (*this);
}

bool BinwiseAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return brimvale::plugins::effectLayoutWithSideInputSupported (layouts);
}

void BinwiseAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A rate that is no rate would give bins no width: keep the last good one.
    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        currentSampleRate = sampleRate;
    monitorRampStep = 1.0f / (float) (currentSampleRate * 0.00025);
    // Clears all frame history as well, so playback restarts from empty frames. The curves and
    // their gains stay.
    resetProcessingState();
    if (getLatencySamples() != fftSize)
        setLatencySamples (fftSize);
}

//==============================================================================
void BinwiseAudioProcessor::setFftSize (int size)
{
    // Sizes other than the four choices are ignored, with neither the engine nor the parameter
    // touched.
    int choice = -1;
    for (int i = 0; i < 4; ++i)
        if (fftSizeForChoice (i) == size)
            choice = i;
    if (choice < 0)
        return;
    applyFftSize (size);
    // The parameter follows, so a save stores the size that plays; the
    // change it reports is this one, applied already.
    if (auto* p = parameters.getParameter ("fftSize"); p != nullptr && (int) std::nearbyint (fftSizeParam->load()) != choice)
        p->setValueNotifyingHost (p->convertTo0to1 ((float) choice));
    // Notifying the host runs parameterChanged, which stores this size and queues an update. Both
    // are dropped here, since there is nothing left to apply.
    pendingFftSize.store (0);
    cancelPendingUpdate();
}

void BinwiseAudioProcessor::applyFftSize (int size)
{
    // The order is the base-2 logarithm of the size and selects the prepared transform. For 4096
    // it is 12, with a hop of 1024 and 2049 bins. An unsupported size returns before processing is
    // suspended.
    int order = 0;
    switch (size)
    {
        case 1024: order = 10; break;
        case 2048: order = 11; break;
        case 4096: order = 12; break;
        case 8192: order = 13; break;
        default: return;
    }
    {
        // The card's audio thread only tries this lock, so taking it here
        // waits for a running block and keeps the next one away.
        const juce::ScopedLock callback (getCallbackLock());
        suspendProcessing (true);
    }
    // From here to the resume below, the sizes, the transform pointer and the buffers disagree
    // with each other. A frame step running in between would mix old and new lengths, so
    // everything must be rebuilt before suspendProcessing (false).
    fftOrder = order;
    fftSize = size;
    hopSize = size / 4;
    numBins = size / 2 + 1;
    fft = ffts[(size_t) (order - minOrder)].get();
    resetProcessingState();
    if (getLatencySamples() != fftSize)
        setLatencySamples (fftSize);
    suspendProcessing (false);
}

void BinwiseAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // A host may automate the parameter from its audio thread, so the rebuild is left to
    // handleAsyncUpdate on the message thread. Here the choice index only becomes a size, for
    // example 2.0 becomes 4096. Several changes before the update runs leave the last one.
    if (parameterID != "fftSize" || ! std::isfinite (newValue))
        return;
    const int size = fftSizeForChoice ((int) std::nearbyint (newValue));
    if (size == 0)
        return;
    pendingFftSize.store (size);
    triggerAsyncUpdate();
}

void BinwiseAudioProcessor::handleAsyncUpdate()
{
    // Reading and clearing in one step means that a size stored just afterwards is kept for the
    // next update instead of being wiped.
    const int size = pendingFftSize.exchange (0);
    // A restore has applied its size already; only a real change resets.
    if (size > 0 && size != fftSize)
        applyFftSize (size);
}

void BinwiseAudioProcessor::resetProcessingState()
{
    // The processing must be idle during this method, because it rewrites windows, rings and
    // positions without a lock. It relies on fftSize and hopSize being set already. Only
    // spectrumLock is taken, for the copies the editor reads.
    const int N = fftSize, H = hopSize;
    // A Hann window that reaches zero at both ends. It is applied before the forward transform and
    // again after the inverse one, so each frame arrives in the ring weighted by its square.
    for (int i = 0; i < N; ++i)
        analysisWindow[(size_t) i] =
            0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (N - 1)));
    for (auto* v : { &mainMonoFrame,          &mainLeftFrame,          &mainRightFrame,       &sideLeftFrame,
                     &sideRightFrame,         &sideMonoFrame,          &outputLeftRing,       &outputRightRing,
                     &monitorLeftRing,        &monitorRightRing,       &outputMonoFrame,      &analysisSpectrum,
                     &processedSpectrum,      &synthesisWork,          &outputAnalysisBuffer, &reassignWorkWindowed,
                     &reassignWorkDerivative, &smoothedMainMagnitudes, &mainMagnitudes,       &mainEnvelope,
                     &sideMagnitudes,         &smoothedSideMagnitudes, &sideEnvelope,         &smoothedSideEnvelope,
                     &morphReference,         &smoothedDelta,          &mainSpectrum,         &sideSpectrum,
                     &morphSpectrum,          &outputSpectrum })
        std::fill (v->begin(), v->end(), 0.0f);
    std::fill (binGains.begin(), binGains.end(), 1.0f);
    std::fill (prefixSums.begin(), prefixSums.end(), 0.0);
    {
        const juce::ScopedLock lock (spectrumLock);
        for (auto* v : { &shownMain, &shownSide, &shownMorph, &shownOutput })
            std::fill (v->begin(), v->end(), 0.0f);
    }
    // The frames start empty: the first output frame comes after N samples,
    // and the output rises to full level while four frames overlap.
    mainFramePosition = 0;
    sideFramePosition = 0;
    outputFramePosition = 0;
    sampleCounter = 0;

    // For each position within a hop, this sums the squared windows of the four frames that
    // overlap there, about 1.5 in total. Dividing the ring by it restores unit gain. Only the
    // first H entries are used, because the sum repeats every hop.
    for (int i = 0; i < H; ++i)
    {
        double sum = 0.0;
        for (int j = i; j < N; j += H)
            sum += (double) analysisWindow[(size_t) j] * analysisWindow[(size_t) j];
        // A sum near zero would make the division in processBlock explode, so 1 stands in for it.
        overlapNormaliser[(size_t) i] = sum <= 1.0e-8 ? 1.0f : (float) sum;
    }
    for (int i = 0; i < N; ++i)
    {
        // A four-term Blackman-Harris window used only for the reassigned points. Its low side
        // lobes keep strong partials from disturbing distant bins.
        const double c = juce::MathConstants<double>::twoPi * i / N;
        reassignWindow[(size_t) i] =
            (float) (0.35875 - 0.48829 * std::cos (c) + 0.14128 * std::cos (2 * c) - 0.01168 * std::cos (3 * c));
        // The exact derivative of the window above per sample: each cosine term is multiplied by
        // its harmonic number, as in 2 * 0.14128 = 0.28256, and the factor 2 pi / N comes from the
        // inner derivative. If one window changes, the other must follow.
        reassignWindowDerivative[(size_t) i] =
            (float) ((0.48829 * std::sin (c) - 0.28256 * std::sin (2 * c) + 0.03504 * std::sin (3 * c))
                     * juce::MathConstants<double>::twoPi / N);
    }
    gateCurveChanged.store (true);
    enhanceCurveChanged.store (true);
}

//==============================================================================
float BinwiseAudioProcessor::speed (const std::atomic<float>* parameter) const noexcept
{
    // The result is a feedback factor in c * old + (1 - c) * new. The limit below 1 keeps the
    // average moving, and a value that is not finite turns smoothing off.
    const float v = parameter->load();
    return std::isfinite (v) ? juce::jlimit (0.0f, 0.99f, v) : 0.0f;
}

int BinwiseAudioProcessor::binOf (float hertz) const noexcept
{
    // At 48000 Hz and 2048 samples a bin is 23.4375 Hz wide, so 1000 Hz is 42.67 and truncates to
    // bin 42, while 20 Hz falls in bin 0. Anything at or above Nyquist gives the last bin, and a
    // value that is not finite gives 0, so the result is a valid index.
    const float binWidth = (float) (currentSampleRate * 0.5) / (float) (numBins - 1);
    const float bin = hertz / binWidth;
    if (! std::isfinite (bin) || bin <= 0.0f)
        return 0;
    return bin >= (float) (numBins - 1) ? numBins - 1 : (int) bin;
}

void BinwiseAudioProcessor::pickUpCurve (const std::array<float, maxBins>& curve, std::atomic<bool>& changed,
                                         float* gains)
{
    // Runs in the audio code, so it never waits: when the lock is busy the flag stays set, the old
    // gains stay in use and the next frame tries again.
    if (! changed.load())
        return;
    {
        const juce::ScopedTryLock lock (curveLock);
        if (! lock.isLocked())
            return;
        // The flag is cleared while the lock is held, and writers raise it after releasing the
        // lock. A write that slips in between can therefore cause one extra conversion but is not
        // lost. The costly powers are computed from the scratch copy after the lock is released.
        curveScratch = curve;
        changed.store (false);
    }
    decibelsToGains (gains, curveScratch.data(), numBins);
}

void BinwiseAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    auto mainBus = getBusBuffer (buffer, true, 0);
    const int mainChannels = mainBus.getNumChannels();
    // A missing or disabled sidechain leaves both pointers null, and the loop then feeds silence
    // into the side frames, which keep advancing with the main ones.
    const int sideChannels =
        getBusCount (true) > 1 && getBus (true, 1)->isEnabled() ? getBusBuffer (buffer, true, 1).getNumChannels() : 0;
    const float* sideL = nullptr;
    const float* sideR = nullptr;
    if (sideChannels > 0)
    {
        auto sideBus = getBusBuffer (buffer, true, 1);
        sideL = sideBus.getReadPointer (0);
        sideR = sideChannels > 1 ? sideBus.getReadPointer (1) : sideL;
    }
    float* outL = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    // With a mono main bus outR stays null: the left input then serves as both channels and only
    // the left output is written.
    float* outR = mainChannels > 1 && buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    if (outL == nullptr)
        return;
    const int ringSize = fftSize;
    const int N = fftSize;

    for (int u = 0; u < buffer.getNumSamples(); ++u)
    {
        // Input and output share the buffer, so the inputs for this sample are read before outL
        // and outR are overwritten below.
        const float mainL = mainChannels > 0 ? outL[u] : 0.0f;
        const float mainR = outR != nullptr ? outR[u] : mainL;
        const float sL = sideL != nullptr ? sideL[u] : 0.0f;
        const float sR = sideR != nullptr ? sideR[u] : 0.0f;
        const float mainMono = (mainR + mainL) * 0.5f;
        const float sideMono = (sR + sL) * 0.5f;
        const bool monitorOn = on (monitorSideParam);

        // Frames are added at hop multiples, so the counter modulo the hop is also the position
        // within the overlap pattern that overlapNormaliser describes.
        const int idx = (int) (sampleCounter % ringSize);
        const float w = overlapNormaliser[(size_t) (sampleCounter % hopSize)];
        float left = outputLeftRing[(size_t) idx] / w;
        float right = mainChannels > 1 ? outputRightRing[(size_t) idx] / w : left;
        // The slot must be zero before it comes round again, because resynthesise adds to it.
        // Leftovers would repeat as an echo one frame later.
        outputLeftRing[(size_t) idx] = 0.0f;
        outputRightRing[(size_t) idx] = 0.0f;
        // Counting before the frame steps makes their start slot the one read for the next sample.
        // With N = 2048, the first frame is complete after sample 2047, starts at slot 0, and
        // input sample 0 leaves at sample 2048, which is the reported latency.
        ++sampleCounter;

        // The sidechain is added on top of the processed output, and its gain moves in small steps
        // to avoid a click. The min and max stop it exactly at 0 or 1, which matters to the test
        // for a positive gain in mainFrameStep.
        const float target = monitorOn ? 1.0f : 0.0f;
        if (target > monitorGain)
            monitorGain = std::min (monitorGain + monitorRampStep, target);
        else if (monitorGain > target)
            monitorGain = std::max (monitorGain - monitorRampStep, target);
        left = (monitorLeftRing[(size_t) idx] / w) * monitorGain + left;
        right = right + (monitorRightRing[(size_t) idx] / w) * monitorGain;
        monitorLeftRing[(size_t) idx] = 0.0f;
        monitorRightRing[(size_t) idx] = 0.0f;

        // The output display analyses what is sent out, the monitored sidechain included.
        outputAnalysisStep ((right + left) * 0.5f);
        outL[u] = left;
        if (outR != nullptr)
            outR[u] = right;

        // The first frame fills from 0. After each step the position falls back by one hop, so
        // with N = 2048 it resumes at 1536 and the next step comes 512 samples later.
        if (mainFramePosition < N)
        {
            const auto p = (size_t) mainFramePosition;
            mainMonoFrame[p] = mainMono;
            mainLeftFrame[p] = mainL;
            mainRightFrame[p] = mainR;
            sideLeftFrame[p] = sL;
            sideRightFrame[p] = sR;
        }
        ++mainFramePosition;
        if (sideFramePosition < N)
            sideMonoFrame[(size_t) sideFramePosition] = sideMono;
        ++sideFramePosition;
        // Main and side positions advance together, so both steps run in the same sample and their
        // order counts. The main step uses side magnitudes from the previous side frame, one hop
        // older, and has finished with analysisSpectrum and the point buffers when the side step
        // overwrites them.
        if (mainFramePosition >= N)
            mainFrameStep (ringSize);
        if (sideFramePosition >= N)
            sideFrameStep();
    }
}

void BinwiseAudioProcessor::mainFrameStep (int ringSize)
{
    const int N = fftSize, B = numBins, H = hopSize;
    // The side step uses the same factor, so main magnitudes and side envelopes can be compared
    // directly.
    const float scale = 2.0f / (float) N;
    float* X = analysisSpectrum.data();
    for (int i = 0; i < N; ++i)
        X[i] = analysisWindow[(size_t) i] * mainMonoFrame[(size_t) i];
    // The half spectrum takes N + 2 floats: for N = 2048, bin 1024 lies at 2048 and 2049, right
    // behind the samples.
    X[N] = X[N + 1] = 0.0f;
    fft->forwardInPlace (X);

    pickUpCurve (mainCurve, mainCurveChanged, mainCurveGains.data());

    if (on (smoothMainAudioParam))
    {
        const float c = speed (smoothMainParam);
        for (int k = 0; k < B; ++k)
        {
            const float m = magnitudeOf (X, k);
            auto& s = smoothedMainMagnitudes[(size_t) k];
            // With c = 0.7, s = 1 and m = 0.5, the new s is 0.85 and the bin is scaled by 1.7 with
            // its phase kept. A bin without signal has no phase to scale, so its average just
            // decays faster, by c twice.
            s = c * s + (1.0f - c) * m;
            if (m > 1.0e-12f)
                scaleBin (X, k, s / m);
            else
                s *= c;
        }
    }

    const float a = speed (smoothMainParam);
    for (int k = 0; k < B; ++k)
        mainSpectrum[(size_t) k] = a * mainSpectrum[(size_t) k] + (1.0f - a) * magnitudeOf (X, k) * scale;
    const bool hearDelta = on (hearDeltaParam);
    const float morph = morphParam->load();
    // Delta listening compares against the plain side magnitudes, morphing against their smoothed
    // envelope. The choice must be made before deltaOperation or morphOperation reads
    // morphReference.
    if (hearDelta)
        std::copy (sideMagnitudes.begin(), sideMagnitudes.begin() + B, morphReference.begin());
    else if (morph > 0.0f)
        std::copy (smoothedSideEnvelope.begin(), smoothedSideEnvelope.begin() + B, morphReference.begin());

    // Works on the raw mono frame, so it has to run before advanceFrame shifts that frame.
    if (on (reassignParam))
        publishPoints (false,
                       computeReassignedPoints (mainMonoFrame.data(), pointFrequencies.data(), pointMagnitudes.data()));

    const int J = (int) (sampleCounter % ringSize);
    const bool gate = on (gateEnableParam), enhance = on (enhanceEnableParam);
    const bool morphOn = std::isfinite (morph) && morph > 0.0f;
    float* Y = processedSpectrum.data();
    // With nothing to change in any bin, the transforms for left and right can be skipped. The
    // main curve counts through mainCurveFlat, so that flag must be false whenever the curve may
    // differ from 0 dB.
    const bool bypassed = ! hearDelta && ! morphOn && ! gate && ! enhance && mainCurveFlat.load();
    if (hearDelta)
    {
        deltaOperation();
    }
    else if (bypassed)
    {
        for (int i = 0; i < N; ++i)
        {
            // The squared window stands for the two windowings in resynthesise, so the same
            // normaliser fits and the output matches the delayed input apart from rounding.
            // Switching between the two paths thus keeps level and timing.
            const float w2 = analysisWindow[(size_t) i] * analysisWindow[(size_t) i];
            const auto o = (size_t) ((i + J) % ringSize);
            outputLeftRing[o] += w2 * mainLeftFrame[(size_t) i];
            outputRightRing[o] += w2 * mainRightFrame[(size_t) i];
        }
        std::fill (morphSpectrum.begin(), morphSpectrum.begin() + B, 0.0f);
    }
    else if (! morphOn)
    {
        // The gate and enhance steps work on Y, so without a morph or delta it starts as a plain
        // copy of X.
        std::copy (X, X + 2 * N, Y);
        std::fill (morphSpectrum.begin(), morphSpectrum.begin() + B, 0.0f);
    }
    else
    {
        morphOperation();
    }

    if (! bypassed)
    {
        // The gate runs before enhance, and enhance skips empty bins, so what the gate has removed
        // is not lifted again.
        if (gate)
            gateOperation();
        if (enhance)
            enhanceOperation();
        for (int k = 0; k < B; ++k)
        {
            // Only the change of magnitude from X to Y is carried over, then the main curve on
            // top: with |X| = 4, |Y| = 2 and a curve gain of 0.5 the bin gets 0.25. Left and right
            // share these gains, which keeps their balance within a bin. An almost empty bin gets
            // 0 instead of a division by nearly zero.
            const float x = magnitudeOf (X, k);
            binGains[(size_t) k] = (x > 1.0e-12f ? magnitudeOf (Y, k) / x : 0.0f) * mainCurveGains[(size_t) k];
        }
        resynthesise (mainLeftFrame.data(), synthesisWork.data(), outputLeftRing.data(), J, ringSize, binGains.data());
        resynthesise (mainRightFrame.data(), synthesisWork.data(), outputRightRing.data(), J, ringSize,
                      binGains.data());
    }

    // Shifting comes after every use of the frames. The position drops by the same hop, so new
    // samples land on the zeroed tail.
    advanceFrame (mainMonoFrame, N, H);
    advanceFrame (mainLeftFrame, N, H);
    advanceFrame (mainRightFrame, N, H);
    mainFramePosition -= H;

    // The rings are also fed while the gain is still above zero, so that switching the monitor off
    // fades out real signal.
    if (monitorGain > 0.0f || on (monitorSideParam))
    {
        resynthesise (sideLeftFrame.data(), synthesisWork.data(), monitorLeftRing.data(), J, ringSize,
                      sideCurveGains.data());
        resynthesise (sideRightFrame.data(), synthesisWork.data(), monitorRightRing.data(), J, ringSize,
                      sideCurveGains.data());
    }
    // These frames share mainFramePosition, so they shift on every main step, whether monitored or
    // not.
    advanceFrame (sideLeftFrame, N, H);
    advanceFrame (sideRightFrame, N, H);

    // Published only when the editor is not copying; a busy lock keeps the
    // older picture, which the next frame replaces.
    const juce::ScopedTryLock lock (spectrumLock);
    if (lock.isLocked())
    {
        std::copy (mainSpectrum.begin(), mainSpectrum.begin() + B, shownMain.begin());
        std::copy (morphSpectrum.begin(), morphSpectrum.begin() + B, shownMorph.begin());
    }
}

void BinwiseAudioProcessor::resynthesise (const float* frame, float* work, float* ring, int J, int ringSize,
                                          const float* gains)
{
    const int N = fftSize, B = numBins;
    // The frame itself stays untouched because work receives the windowed copy. It must hold at
    // least N + 2 floats. Left, right and both monitor channels use the same work buffer one after
    // the other.
    for (int i = 0; i < N; ++i)
        work[i] = analysisWindow[(size_t) i] * frame[i];
    work[N] = work[N + 1] = 0.0f;
    fft->forwardInPlace (work);
    for (int k = 0; k < B; ++k)
        scaleBin (work, k, gains[k]);
    fft->inverseInPlace (work);
    // The second windowing fades the frame edges, where changed gains would otherwise leave jumps.
    // Adding from slot J with wrap-around lines the frame up with the three others that overlap
    // it.
    for (int i = 0; i < N; ++i)
        ring[(i + J) % ringSize] += analysisWindow[(size_t) i] * work[i];
}

void BinwiseAudioProcessor::deltaOperation()
{
    const int N = fftSize, B = numBins;
    const float scale = 2.0f / (float) N;
    float* Y = processedSpectrum.data();
    std::copy (analysisSpectrum.begin(), analysisSpectrum.begin() + 2 * N, Y);
    // Without audio smoothing the factor is 0 and s equals the current difference. W affects only
    // the displayed curve.
    const float a = on (smoothDeltaAudioParam) ? speed (smoothDeltaParam) : 0.0f;
    const float W = speed (smoothMorphParam);
    for (int k = 0; k < B; ++k)
    {
        const float m = magnitudeOf (Y, k) * scale;
        // Keeps what the main signal has above the sidechain: a main magnitude of 0.5 against 0.2
        // leaves 0.3, so the bin is scaled by 0.6. Bins where the sidechain is louder give 0. With
        // smoothing, s can exceed m for a while and the factor then rises above 1.
        const float d = std::max (0.0f, m - morphReference[(size_t) k]);
        auto& s = smoothedDelta[(size_t) k];
        s = a * s + (1.0f - a) * d;
        mainMagnitudes[(size_t) k] = s;
        scaleBin (Y, k, m > 1.0e-12f ? s / m : 0.0f);
        morphSpectrum[(size_t) k] = (1.0f - W) * s + W * morphSpectrum[(size_t) k];
    }
}

void BinwiseAudioProcessor::morphOperation()
{
    const int N = fftSize, B = numBins;
    const float scale = 2.0f / (float) N;
    float* Y = processedSpectrum.data();
    const float* X = analysisSpectrum.data();
    for (int k = 0; k < B; ++k)
        mainMagnitudes[(size_t) k] = magnitudeOf (X, k) * scale;
    // A value that is not finite is replaced by 0.25, the parameter's default. The prefixSums
    // scratch is shared with the side step, which runs later in the same sample.
    const float clarity = clarityParam->load();
    brimvale::spectral::smoothAcrossBins (mainMagnitudes.data(), mainEnvelope.data(), B,
                                          std::isfinite (clarity) ? clarity : 0.25f, prefixSums.data());
    std::copy (X, X + 2 * N, Y);
    const float p = morphParam->load();
    const float cap = brimvale::spectral::morphBoostLimit (p);
    const float W = speed (smoothMorphParam);
    for (int k = 0; k < B; ++k)
    {
        const float m = magnitudeOf (Y, k) * scale;
        float gain = 1.0f;
        // The gain moves the main envelope towards the side envelope while the detail within it
        // stays. With an envelope of 0.1, a reference of 0.4 and p = 0.5, the ratio 4, if the cap
        // allows it, gives a gain of 2; p = 1 gives the full 4. An empty reference silences the
        // bin, and an empty main envelope leaves it alone, which avoids the division.
        const float envelope = mainEnvelope[(size_t) k], reference = morphReference[(size_t) k];
        if (envelope > 1.0e-10f)
            gain = reference > 1.0e-10f ? std::pow (std::min (cap, reference / envelope), p) : 0.0f;
        scaleBin (Y, k, gain);
        // Reuses the array that fed the envelope, which is possible because smoothAcrossBins has
        // finished reading it.
        mainMagnitudes[(size_t) k] = gain * m;
        morphSpectrum[(size_t) k] = (1.0f - W) * mainMagnitudes[(size_t) k] + W * morphSpectrum[(size_t) k];
    }
}

void BinwiseAudioProcessor::gateOperation()
{
    const int N = fftSize, B = numBins;
    pickUpCurve (gateCurve, gateCurveChanged, gateThresholds.data());
    // Bins outside lo..hi are silenced, not passed, so the band also acts as a band limit. If the
    // start lies above the end, every bin is outside and the output of the gate is silent.
    const int lo = binOf (gateBinStartParam->load()), hi = binOf (gateBinEndParam->load());
    float* Y = processedSpectrum.data();
    // Thresholds are in the displayed scale, while Y holds raw transform values, so they are
    // multiplied by N / 2. At -60 dB and N = 2048 the raw limit is 0.001 * 1024 = 1.024.
    const float half = (float) N * 0.5f;
    for (int k = 0; k < B; ++k)
        if (k < lo || k > hi || half * gateThresholds[(size_t) k] > magnitudeOf (Y, k))
            Y[2 * k] = Y[2 * k + 1] = 0.0f;
}

void BinwiseAudioProcessor::enhanceOperation()
{
    const int N = fftSize;
    pickUpCurve (enhanceCurve, enhanceCurveChanged, enhanceTargets.data());
    // Unlike the gate, bins outside the band pass unchanged, and a start above the end makes the
    // loop empty.
    const int lo = binOf (enhanceBinStartParam->load()), hi = binOf (enhanceBinEndParam->load());
    const bool attenuate = on (enhanceAttenuateParam);
    float* Y = processedSpectrum.data();
    for (int k = lo; k <= hi; ++k)
    {
        const float m = magnitudeOf (Y, k);
        if (m < 1.0e-12f)
            continue;
        // Attenuate pulls bins above the target down to it. Otherwise, bins below the target are
        // raised to it, but only from 1 percent of it upwards, so faint noise stays faint. With t
        // = 100, a bin of 30 is scaled by 3.33 and one of 0.5 is left alone.
        const float t = ((float) N * 0.5f) * enhanceTargets[(size_t) k];
        if (attenuate ? m > t : (m < t && m >= 0.01f * t))
            scaleBin (Y, k, t / m);
    }
}

void BinwiseAudioProcessor::sideFrameStep()
{
    const int N = fftSize, B = numBins, H = hopSize;
    const float scale = 2.0f / (float) N;
    // Borrows the main step's spectrum buffer, which is free by now because mainFrameStep runs
    // first in the same sample.
    float* S = analysisSpectrum.data();
    for (int i = 0; i < N; ++i)
        S[i] = analysisWindow[(size_t) i] * sideMonoFrame[(size_t) i];
    S[N] = S[N + 1] = 0.0f;
    fft->forwardInPlace (S);
    pickUpCurve (sideCurve, sideCurveChanged, sideCurveGains.data());
    const float c = speed (smoothSidechainParam);
    const bool smoothSide = on (smoothSideAudioParam);
    // Two separate smoothings can act on the audio: z averages magnitudes before the envelope is
    // formed, y averages the envelope afterwards. With its switch off, each factor is 0 and the
    // current frame passes straight through. The displayed spectrum is smoothed by c in either
    // case.
    const float z = smoothSide ? c : 0.0f;
    const float y = on (smoothMorphAudioParam) ? speed (smoothMorphParam) : 0.0f;
    for (int k = 0; k < B; ++k)
    {
        // The side curve is applied before the magnitudes are taken, so it shapes the display, the
        // delta reference and the morph envelope alike.
        scaleBin (S, k, sideCurveGains[(size_t) k]);
        const float m = magnitudeOf (S, k) * scale;
        sideSpectrum[(size_t) k] = c * sideSpectrum[(size_t) k] + (1.0f - c) * m;
        sideMagnitudes[(size_t) k] = m;
    }
    const float* envelopeInput = sideMagnitudes.data();
    if (smoothSide)
    {
        for (int k = 0; k < B; ++k)
            smoothedSideMagnitudes[(size_t) k] =
                z * smoothedSideMagnitudes[(size_t) k] + (1.0f - z) * sideMagnitudes[(size_t) k];
        envelopeInput = smoothedSideMagnitudes.data();
    }
    const float clarity = clarityParam->load();
    brimvale::spectral::smoothAcrossBins (envelopeInput, sideEnvelope.data(), B,
                                          std::isfinite (clarity) ? clarity : 0.25f, prefixSums.data());
    for (int k = 0; k < B; ++k)
        smoothedSideEnvelope[(size_t) k] = (1.0f - y) * sideEnvelope[(size_t) k] + y * smoothedSideEnvelope[(size_t) k];
    {
        const juce::ScopedTryLock lock (spectrumLock);
        if (lock.isLocked())
            std::copy (sideSpectrum.begin(), sideSpectrum.begin() + B, shownSide.begin());
    }
    // The points come from the unshaped side frame. They reuse the scratch buffers of the main
    // points, which were published earlier in this sample.
    if (on (reassignParam))
        publishPoints (true,
                       computeReassignedPoints (sideMonoFrame.data(), pointFrequencies.data(), pointMagnitudes.data()));
    advanceFrame (sideMonoFrame, N, H);
    sideFramePosition -= H;
}

void BinwiseAudioProcessor::outputAnalysisStep (float value)
{
    const int N = fftSize, B = numBins, H = hopSize;
    // Called once per output sample. The index stays below N because the position falls back by a
    // hop as soon as it reaches N.
    outputMonoFrame[(size_t) outputFramePosition++] = value;
    if (outputFramePosition < N)
        return;
    float* Z = outputAnalysisBuffer.data();
    for (int i = 0; i < N; ++i)
        Z[i] = analysisWindow[(size_t) i] * outputMonoFrame[(size_t) i];
    Z[N] = Z[N + 1] = 0.0f;
    fft->forwardInPlace (Z);
    const float J = speed (smoothOutputParam);
    const float scale = 2.0f / (float) N;
    for (int k = 0; k < B; ++k)
        outputSpectrum[(size_t) k] = J * outputSpectrum[(size_t) k] + (1.0f - J) * magnitudeOf (Z, k) * scale;
    {
        const juce::ScopedTryLock lock (spectrumLock);
        if (lock.isLocked())
            std::copy (outputSpectrum.begin(), outputSpectrum.begin() + B, shownOutput.begin());
    }
    // The tail needs no clearing here, since the next H samples overwrite it before the frame is
    // analysed again.
    std::memmove (outputMonoFrame.data(), outputMonoFrame.data() + H, sizeof (float) * (size_t) (N - H));
    outputFramePosition -= H;
}

int BinwiseAudioProcessor::computeReassignedPoints (const float* x, float* frequencies, float* magnitudes)
{
    // Finds a finer frequency for each strong bin from two transforms of the same frame, one with
    // the window and one with its derivative. Their ratio tells how far the partial lies from the
    // bin centre. Results are packed from index 0, and the return value says how many are valid.
    const int N = fftSize, half = N / 2;
    const float sampleRate = (float) currentSampleRate;
    float* A = reassignWorkWindowed.data();
    float* D = reassignWorkDerivative.data();
    std::fill (A, A + 2 * N, 0.0f);
    std::fill (D, D + 2 * N, 0.0f);
    for (int i = 0; i < N; ++i)
    {
        A[i] = x[i] * reassignWindow[(size_t) i];
        D[i] = x[i] * reassignWindowDerivative[(size_t) i];
    }
    fft->forwardInPlace (A);
    fft->forwardInPlace (D);
    double power = 0.0;
    for (int k = 1; k < half; ++k)
        power += (double) A[2 * k] * A[2 * k] + (double) A[2 * k + 1] * A[2 * k + 1];
    const double P = power / half;
    // The threshold is 50 dB below the mean bin power but not under -90 dB. A mean of 1 gives -50
    // dB, and silence would give -170 dB, so -90 dB applies. An empty bin counts as -180 dB and is
    // dropped before the division below.
    const double floorDb = std::max (10.0 * std::log10 (P + 1.0e-12) - 50.0, -90.0);
    const float binHz = sampleRate / (float) N;
    int count = 0;
    for (int k = 1; k <= half - 2 && count < half; ++k)
    {
        const float re = A[2 * k], im = A[2 * k + 1];
        const float m = std::hypot (re, im);
        if (floorDb > 20.0 * std::log10 ((double) m + 1.0e-9))
            continue;
        // Im (D / (A + 1e-9)), the offset is added to the real part only.
        const std::complex<float> q =
            std::complex<float> (D[2 * k], D[2 * k + 1]) / std::complex<float> (re + 1.0e-9f, im);
        const float correction = -(sampleRate / juce::MathConstants<float>::twoPi) * q.imag();
        // A shift of more than two bins, 46.9 Hz at 48000 Hz and 2048 samples, means that the
        // energy belongs to another place in the spectrum, so the point is dropped. Points below 1
        // Hz or above Nyquist go as well.
        const float f = (float) k * binHz + correction;
        if (! std::isfinite (f) || std::abs (correction) > 2.0f * binHz || f < 1.0f || f > sampleRate * 0.5f)
            continue;
        frequencies[count] = f;
        magnitudes[count] = m * 2.0f / (float) N;
        ++count;
    }
    return count;
}

void BinwiseAudioProcessor::publishPoints (bool side, int count)
{
    // A busy lock keeps the older frame; the editor takes the next one.
    const juce::ScopedTryLock lock (pointsLock);
    if (! lock.isLocked())
        return;
    // A new frame replaces one that was not collected. Only count entries are copied, so whatever
    // lies behind them is stale and must be read through the stored count.
    auto& f = side ? sidePointFrequencies : mainPointFrequencies;
    auto& m = side ? sidePointMagnitudes : mainPointMagnitudes;
    std::copy (pointFrequencies.begin(), pointFrequencies.begin() + count, f.begin());
    std::copy (pointMagnitudes.begin(), pointMagnitudes.begin() + count, m.begin());
    (side ? sidePointCount : mainPointCount) = count;
    (side ? sidePointsReady : mainPointsReady) = true;
}

bool BinwiseAudioProcessor::takeMainPoints (std::vector<float>& frequencies, std::vector<float>& magnitudes)
{
    // Waiting is acceptable on this side, because the audio code only tries the lock and skips a
    // frame when it is taken. Without a new frame the result is false and the caller's vectors
    // keep their contents. Clearing the flag hands out each frame once.
    const juce::ScopedLock lock (pointsLock);
    if (! mainPointsReady)
        return false;
    frequencies.assign (mainPointFrequencies.begin(), mainPointFrequencies.begin() + mainPointCount);
    magnitudes.assign (mainPointMagnitudes.begin(), mainPointMagnitudes.begin() + mainPointCount);
    mainPointsReady = false;
    return true;
}

bool BinwiseAudioProcessor::takeSidePoints (std::vector<float>& frequencies, std::vector<float>& magnitudes)
{
    const juce::ScopedLock lock (pointsLock);
    if (! sidePointsReady)
        return false;
    frequencies.assign (sidePointFrequencies.begin(), sidePointFrequencies.begin() + sidePointCount);
    magnitudes.assign (sidePointMagnitudes.begin(), sidePointMagnitudes.begin() + sidePointCount);
    sidePointsReady = false;
    return true;
}

void BinwiseAudioProcessor::copyMainSpectrum (float* d, int n)
{
    // Holding the lock makes the copy come from one frame. When n exceeds the current bin count,
    // the rest is filled with zeros. The three methods below work the same way.
    const juce::ScopedLock lock (spectrumLock);
    copyOut (shownMain, numBins, d, n, 0.0f);
}
void BinwiseAudioProcessor::copySideSpectrum (float* d, int n)
{
    const juce::ScopedLock lock (spectrumLock);
    copyOut (shownSide, numBins, d, n, 0.0f);
}
void BinwiseAudioProcessor::copyMorphSpectrum (float* d, int n)
{
    const juce::ScopedLock lock (spectrumLock);
    copyOut (shownMorph, numBins, d, n, 0.0f);
}
void BinwiseAudioProcessor::copyOutputSpectrum (float* d, int n)
{
    const juce::ScopedLock lock (spectrumLock);
    copyOut (shownOutput, numBins, d, n, 0.0f);
}

//==============================================================================
void BinwiseAudioProcessor::writeRange (std::array<float, maxBins>& curve, std::atomic<bool>& changed, int startBin,
                                        int endBin, float startDb, float endDb)
{
    {
        const juce::ScopedLock lock (curveLock);
        // The ramp is bounded by the current number of bins, and the decibel limits passed are the
        // whole float range. The narrower curve limits apply when a state is restored.
        brimvale::spectral::writeCurveRamp (curve.data(), numBins, startBin, endBin, startDb, endDb,
                                            -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    }
    // Recognised by address. Any drawn range ends the bypass, even one at 0 dB, and resetMainCurve
    // brings it back.
    if (&curve == &mainCurve)
        mainCurveFlat.store (false);
    changed.store (true);
}

void BinwiseAudioProcessor::fillCurve (std::array<float, maxBins>& curve, std::atomic<bool>& changed, float dB)
{
    {
        const juce::ScopedLock lock (curveLock);
        // Fills all entries, beyond the current bin count too, so a later change to a larger size
        // finds no old drawing there.
        curve.fill (dB);
    }
    // Flat means 0 dB here, which holds because the main curve is filled with no other value.
    // Another value would be skipped by the bypass in mainFrameStep.
    if (&curve == &mainCurve)
        mainCurveFlat.store (true);
    changed.store (true);
}

void BinwiseAudioProcessor::copyCurve (const std::array<float, maxBins>& curve, float* destination, int n, float rest)
{
    const juce::ScopedLock lock (curveLock);
    // Entries from the current bin count up to n get the curve's rest value, and an n of zero or
    // less writes nothing.
    const int m = juce::jlimit (0, juce::jmax (0, n), numBins);
    for (int i = 0; i < n; ++i)
        destination[i] = i < m ? curve[(size_t) i] : rest;
}

void BinwiseAudioProcessor::setMainCurveRange (int a, int b, float x, float y)
{
    writeRange (mainCurve, mainCurveChanged, a, b, x, y);
}
void BinwiseAudioProcessor::setSideCurveRange (int a, int b, float x, float y)
{
    writeRange (sideCurve, sideCurveChanged, a, b, x, y);
}
void BinwiseAudioProcessor::setGateCurveRange (int a, int b, float x, float y)
{
    writeRange (gateCurve, gateCurveChanged, a, b, x, y);
}
void BinwiseAudioProcessor::setEnhanceCurveRange (int a, int b, float x, float y)
{
    writeRange (enhanceCurve, enhanceCurveChanged, a, b, x, y);
}
void BinwiseAudioProcessor::resetMainCurve() { fillCurve (mainCurve, mainCurveChanged, 0.0f); }
void BinwiseAudioProcessor::resetSideCurve() { fillCurve (sideCurve, sideCurveChanged, 0.0f); }
void BinwiseAudioProcessor::resetGateCurve() { fillCurve (gateCurve, gateCurveChanged, gateDefaultDb); }
void BinwiseAudioProcessor::resetEnhanceCurve() { fillCurve (enhanceCurve, enhanceCurveChanged, enhanceDefaultDb); }
void BinwiseAudioProcessor::copyMainCurve (float* d, int n) { copyCurve (mainCurve, d, n, 0.0f); }
void BinwiseAudioProcessor::copySideCurve (float* d, int n) { copyCurve (sideCurve, d, n, 0.0f); }
void BinwiseAudioProcessor::copyGateCurve (float* d, int n) { copyCurve (gateCurve, d, n, gateDefaultDb); }
void BinwiseAudioProcessor::copyEnhanceCurve (float* d, int n) { copyCurve (enhanceCurve, d, n, enhanceDefaultDb); }

void BinwiseAudioProcessor::resetColours()
{
    for (int i = 0; i < numColours; ++i)
        colours[(size_t) i] = defaultColour (i);
}

//==============================================================================
void BinwiseAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Parameters are saved from a copy of the tree, so the colours and curves added below do not
    // end up in the live one.
    auto state = parameters.copyState();
    for (int i = 0; i < numColours; ++i)
        state.setProperty (colourKey (i), (int) colours[(size_t) i], nullptr);
    {
        const juce::ScopedLock lock (curveLock);
        const std::array<float, maxBins>* curves[] = { &mainCurve, &sideCurve, &gateCurve, &enhanceCurve };
        for (int c = 0; c < 4; ++c)
        {
            // Each curve is stored as one float per bin at the current size, so 2048 samples give
            // 1025 values or 4100 bytes. The index means a bin and not a frequency.
            juce::MemoryBlock bytes ((size_t) numBins * sizeof (float));
            auto* out = static_cast<juce::uint8*> (bytes.getData());
            for (int i = 0; i < numBins; ++i)
            {
                juce::uint32 bits;
                // The float's bits are copied into an integer and written in little-endian order,
                // so a state loads alike on machines of either byte order.
                std::memcpy (&bits, &(*curves[c])[(size_t) i], sizeof (bits));
                {
                    const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (bits));
                    std::memcpy (out + (size_t) i * sizeof (bits), &littleEndian, 4);
                }
            }
            state.setProperty (curveKeys[c], bytes.toBase64Encoding(), nullptr);
        }
    }
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void BinwiseAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Data that yields no XML leaves the parameters, colours and curves as they are.
    const auto xml = brimvale::plugins::readOwnStateXml (data, sizeInBytes, maxStateBytes, parameters.state.getType(), false);
    if (xml == nullptr)
        return;
    auto tree = juce::ValueTree::fromXml (*xml);
    // A parameter's element without a value gives the parameter its default,
    // as the parameter set reads it.
    for (auto child : tree)
        if (! child.hasProperty ("value"))
            if (auto* p = parameters.getParameter (child.getProperty ("id").toString()))
                child.setProperty ("value", p->convertFrom0to1 (p->getDefaultValue()), nullptr);
    // Replacing the state makes the parameter listeners run, so fftSizeParam holds the restored
    // choice when it is read below.
    if (tree.isValid())
        parameters.replaceState (brimvale::plugins::withParameterValuesFor (tree, *this,
                                                                          brimvale::plugins::LeftOutParameters::takeDefault));
    // A colour missing from the state returns to its default instead of keeping the current one.
    // The cast through int undoes the signed form used when saving.
    for (int i = 0; i < numColours; ++i)
        colours[(size_t) i] = tree.isValid() && tree.hasProperty (colourKey (i))
                                  ? (juce::uint32) (int) tree.getProperty (colourKey (i))
                                  : defaultColour (i);

    // The size applies now, once: the replaced parameter has also queued a
    // deferred change, which would clear every ring a second time.
    pendingFftSize.store (0);
    cancelPendingUpdate();
    // The size must be in place before the curves are read, because numBins limits how many values
    // are taken. A state of 4097 values read at 2048 samples would lose all but 1025.
    const int size = fftSizeForChoice ((int) std::nearbyint (fftSizeParam->load()));
    if (size > 0)
        applyFftSize (size);

    struct Target
    {
        std::array<float, maxBins>* curve;
        std::atomic<bool>* changed;
        float lo, hi, fallback;
    };
    // Same order as curveKeys. The two gain curves and the two level curves have different limits,
    // and fallback is each curve's neutral value.
    const Target targets[] = { { &mainCurve, &mainCurveChanged, gainCurveMinDb, gainCurveMaxDb, 0.0f },
                               { &sideCurve, &sideCurveChanged, gainCurveMinDb, gainCurveMaxDb, 0.0f },
                               { &gateCurve, &gateCurveChanged, levelCurveMinDb, levelCurveMaxDb, gateDefaultDb },
                               { &enhanceCurve, &enhanceCurveChanged, levelCurveMinDb, levelCurveMaxDb,
                                 enhanceDefaultDb } };
    for (int c = 0; c < 4; ++c)
    {
        // A curve that is missing or cannot be decoded is passed over and keeps its present
        // content.
        if (! tree.isValid() || ! tree.hasProperty (curveKeys[c]))
            continue;
        juce::MemoryBlock bytes;
        if (! decodeMemoryBlockBase64 (tree.getProperty (curveKeys[c]).toString(), bytes))
            continue;
        const auto& t = targets[c];
        // The shorter of the stored and the current length decides, and odd bytes at the end are
        // dropped by the division. Entries beyond count are not touched.
        const int count = (int) juce::jmin ((size_t) numBins, bytes.getSize() / sizeof (float));
        const auto* raw = static_cast<const juce::uint8*> (bytes.getData());
        {
            const juce::ScopedLock lock (curveLock);
            for (int i = 0; i < count; ++i)
            {
                // Assembled byte by byte, so the block needs no float alignment. A value that is
                // not finite becomes the fallback, and others are limited to the range, since they
                // turn into gains by a power of ten.
                const juce::uint32 bits = juce::ByteOrder::littleEndianInt (raw + (size_t) i * sizeof (float));
                float value;
                std::memcpy (&value, &bits, sizeof (value));
                (*t.curve)[(size_t) i] = std::isfinite (value) ? juce::jlimit (t.lo, t.hi, value) : t.fallback;
            }
        }
        // The values are not checked for being all zero, so a restored main curve counts as drawn
        // and the full processing path runs.
        if (c == 0)
            mainCurveFlat.store (false);
        t.changed->store (true);
    }
}
} // namespace brvl_binwise
