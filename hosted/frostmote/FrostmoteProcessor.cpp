/*
 * Plays one sound through a phase vocoder. processBlock turns notes into a play flag and a pitch,
 * renderBlock moves the read position and takes samples out of a ring, and processFrame adds one
 * overlapping frame to that ring per hop. Freeze changes only how the read position moves, and a
 * held key resamples the finished output. Parameters are compared with cached values at the head
 * of a render, so buffers are rebuilt only on a change. Seeks reach the renderer through
 * pendingSeek, and a new sound is swapped in under the callback lock.
 */
#include "hosted/frostmote/FrostmoteProcessor.h"

#include "engine/ModuleState.h"
#include "hosting/FiniteParameterValues.h"
#include "modules/spectral/SampleFileLoading.h"

#include <cmath>

namespace brvl_frostmote
{
namespace
{
constexpr float pi = 3.1415927f;
constexpr double twoPi = 6.283185307179586;
constexpr int maxKeyRatio = 49; // note 127 plays 2^(67/12), about 48.5 times as fast

// x wrapped into [-pi, pi] in one step: repeated subtraction would run for
// as many turns as the phase advanced.
inline float wrapPhase (double x) noexcept { return (float) (x - twoPi * std::nearbyint (x / twoPi)); }

// Choice 3 gives 512 << 3 = 4096. The clamp keeps the shift within the sizes for which transforms
// and buffers exist.
int frameSizeForChoice (int choice) noexcept { return 512 << juce::jlimit (0, FrostmoteAudioProcessor::numFrameSizes - 1, choice); }

double finiteOr (const juce::var& v, double fallback)
{
    if (v.isVoid() || v.isUndefined())
        return fallback;
    const double d = (double) v;
    return std::isfinite (d) ? d : fallback;
}

// Every channel and any length the computer's memory holds (only channels 0
// and 1 play; the rest travel with the sound to patches and the exchange); a
// recording cut short gives what it holds.
brimvale::SampleDecodeLimits soundFileLimits()
{
    return brimvale::machineBoundSampleLimits (brimvale::kMaxSoundFileChannels);
}
} // namespace

//==============================================================================
void FrostmoteAudioProcessor::Ramp::setTarget (double t) noexcept
{
    // renderBlock sets the target on every frozen block. Without this test the same target would
    // restart the countdown each time and the glide would never finish.
    if (std::abs (t - target) <= 1e-9 * juce::jmax (1.0, std::abs (t)))
        return;
    // A glide of 0 ms gives zero steps, so the position jumps and the division below is never
    // reached with zero.
    if (stepsToTarget <= 0)
    {
        current = target = t;
        countdown = 0;
        return;
    }
    // A new target in mid-glide starts from the current position and takes the full time again. At
    // 48000 Hz and 100 ms there are 4800 steps, so going from 0 to 24000 moves 5 samples a step.
    target = t;
    countdown = stepsToTarget;
    step = (target - current) / (double) countdown;
}

double FrostmoteAudioProcessor::Ramp::next() noexcept
{
    if (countdown <= 0)
        return target;
    // The last step returns the target itself instead of adding once more, so rounding errors from
    // the sum don't remain.
    --countdown;
    current = countdown > 0 ? current + step : target;
    return current;
}

//==============================================================================
FrostmoteAudioProcessor::FrostmoteAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    using Range = juce::NormalisableRange<float>;
    // Typed text reads as JUCE reads it (its leading number, 0 for none); one
    // that reads as no finite number keeps the value.
    auto addFloat = [this] (const char* id, const char* name, Range range, float def) {
        // addParameter takes ownership, so the raw pointers kept as members are good for as long
        // as the processor lives.
        auto* p = brimvale::plugins::makeLeadingNumberFloat (juce::ParameterID { id, 0 }, name, range, def).release();
        addParameter (p);
        return p;
    };
    auto addChoice = [this] (const char* id, const char* name, const juce::StringArray& choices, int def) {
        auto* p = new juce::AudioParameterChoice (juce::ParameterID { id, 0 }, name, choices, def);
        addParameter (p);
        return p;
    };
    auto addBool = [this] (const char* id, const char* name, bool def) {
        auto* p = new juce::AudioParameterBool (juce::ParameterID { id, 0 }, name, def);
        addParameter (p);
        return p;
    };
    // The order of these calls fixes the index under which a host sees each parameter.
    playhead = addFloat ("playhead", "Playhead", Range (0.0f, 1.0f, 0.0001f, 1.0f), 0.0f);
    timeStretch = addFloat ("timeStretch", "Time Stretch", Range (0.1f, 4.0f, 0.01f, 0.5f), 1.0f);
    grainSize = addFloat ("grainSize", "Grain Size", Range (512.0f, 8192.0f, 1.0f, 0.3f), 2048.0f);
    hopSize = addFloat ("hopSize", "Hop Size", Range (2.0f, 16.0f, 0.5f, 1.0f), 4.0f);
    fftSize = addChoice ("fftSize", "FFT Size", { "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536" }, 3);
    freezeMode = addBool ("freezeMode", "Freeze Mode", false);
    glide = addFloat ("glide", "Glide", Range (0.0f, 1000.0f, 1.0f, 0.5f), 100.0f);
    freezeType = addChoice ("freezeType", "Freeze Type", { "Spectral", "Cepstral" }, 1);
    character = addFloat ("character", "Character", Range (0.0f, 100.0f, 1.0f, 1.0f), 50.0f);
    stereoMode = addBool ("stereoMode", "Stereo", true);
    phaseLock = addBool ("phaseLock", "Phase Lock", true);
    hfBoost = addFloat ("hfBoost", "HF Boost", Range (0.0f, 100.0f, 1.0f, 1.0f), 10.0f);
    microMovement = addFloat ("microMovement", "Micro Movement", Range (0.0f, 100.0f, 1.0f, 1.0f), 20.0f);
    windowType = addChoice ("windowType", "Window Type", { "Hann", "Blackman-Harris" }, 1);
    crossfadeLength = addFloat ("crossfadeLength", "Crossfade Length", Range (1.0f, 8.0f, 0.5f, 1.0f), 2.0f);

    // All transforms are made here, one for each size from 2^9 = 512 up, in the order of the
    // fftSize choices. Changing size while rendering is then only a change of pointer.
    for (int i = 0; i < numFrameSizes; ++i)
        ffts[(size_t) i] = std::make_unique<brimvale::RealFft> (9 + i);
    for (int c = 0; c < 2; ++c)
    {
        // Everything is sized for the largest frame so that rendering doesn't allocate. The two
        // extra floats are needed because n / 2 + 1 bins of real and imaginary parts take n + 2
        // values.
        fftBuffer[(size_t) c].assign ((size_t) maxFrameSize + 2, 0.0f);
        outputRing[(size_t) c].assign ((size_t) maxFrameSize * 8, 0.0f);
        previousPhase[(size_t) c].assign ((size_t) maxBins, 0.0f);
        synthesisPhase[(size_t) c].assign ((size_t) maxBins, 0.0f);
    }
    window.assign ((size_t) maxFrameSize, 0.0f);
    for (auto* v : { &magnitudes, &phases, &envelope, &unlocked, &logMagnitudes })
        v->assign ((size_t) maxBins, 0.0f);
    cepstrumWork.assign ((size_t) maxFrameSize + 2, 0.0f);
    peaks.assign ((size_t) maxBins, 0);
    binAdvance.assign ((size_t) maxBins, 0.0);
    // The bins are atomic because the renderer writes them while copySpectrum reads them. They get
    // an explicit first value in the loop below.
    spectrum.reset (new std::atomic<float>[(size_t) maxBins]);
    for (int k = 0; k < maxBins; ++k)
        spectrum[(size_t) k].store (0.0f, std::memory_order_relaxed);

    // Has to follow the parameters and the buffers above, since it reads hopSize and windowType
    // and clears the rings and phases.
    configureFft (fftSize->getIndex());
    updateWindow (windowType->getIndex());
}

FrostmoteAudioProcessor::~FrostmoteAudioProcessor() = default;

bool FrostmoteAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.outputBuses.size() > 0 && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

int FrostmoteAudioProcessor::hopLengthFor (int n, float divisor) noexcept
{
    // A frame of 4096 with a divisor of 4 gives a hop of 1024. The result is at least 1, and an
    // unusable divisor counts as 4, so the hop countdown in renderBlock always has something to
    // count.
    if (! std::isfinite (divisor) || divisor <= 0.0f)
        return juce::jmax (1, n / 4);
    return juce::jmax (1, (int) ((float) n / divisor));
}

int FrostmoteAudioProcessor::lifterLength (int n, float x) noexcept
{
    const int half = n / 2;
    // For n = 4096, x = 0 keeps 2 cepstral values, x = 0.5 keeps 2046 * 0.5 + 2 = 1025, and x = 1
    // keeps 2048, which is half the frame.
    const int m = (int) ((float) (half - 2) * x + 2.0f);
    return juce::jlimit (2, half, m);
}

// Order matters: frameSize is set first because the hop, the window and the length of ring to
// clear all come from it. The phases go because a bin number means another frequency at another
// size, and the write position goes back to 0 because it could lie beyond a shorter ring. A
// countdown of 0 makes the next sample start with a new frame.
void FrostmoteAudioProcessor::configureFft (int choice) noexcept
{
    const int index = juce::jlimit (0, numFrameSizes - 1, choice);
    frameSize = frameSizeForChoice (index);
    frameSizeShown = frameSize;
    fft = ffts[(size_t) index].get();
    hopLength = hopLengthFor (frameSize, cachedHopDivisor > 0.0f ? cachedHopDivisor : hopSize->get());
    updateWindow (windowType->getIndex());
    clearRings();
    clearPhases();
    ringWritePosition = 0;
    hopCountdown = 0;
}

// Fills the window for the current frameSize, so it has to run again after a size change as well
// as after a new choice. Dividing by n - 1 makes both ends equal: Hann starts and ends at 0, while
// the other window starts at 0.35875 - 0.48829 + 0.14128 - 0.01168 = 0.00006. Both reach about 1
// in the middle.
void FrostmoteAudioProcessor::updateWindow (int choice) noexcept
{
    const int n = frameSize;
    for (int i = 0; i < n; ++i)
    {
        const double x = (double) i / (double) (n - 1);
        window[(size_t) i] = choice == 0 ? (float) (0.5 * (1.0 - std::cos (twoPi * x)))
                                         : (float) (0.35875 - 0.48829 * std::cos (twoPi * x) + 0.14128 * std::cos (2.0 * twoPi * x)
                                                    - 0.01168 * std::cos (3.0 * twoPi * x));
    }
}

void FrostmoteAudioProcessor::clearRings() noexcept
{
    for (auto& ring : outputRing)
        std::fill (ring.begin(), ring.begin() + (ptrdiff_t) frameSize * 8, 0.0f);
}

void FrostmoteAudioProcessor::clearPhases() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        brimvale::zeroWritten (previousPhase[(size_t) c]);
        brimvale::zeroWritten (synthesisPhase[(size_t) c]);
    }
}

void FrostmoteAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Keeps a render or a setSample from running while the work buffer is resized and the
    // positions are reset.
    const juce::ScopedLock sl (getCallbackLock());
    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        hostSampleRate = sampleRate;
    hostRateShown = hostSampleRate;
    preparedBlock = juce::jmax (1, maximumBlockSize);
    // The vocoder has to deliver up to maxKeyRatio samples for one output sample on the highest
    // key. A block of 512 needs room for 512 * 49 + 4 = 25092.
    workBuffer.setSize (2, preparedBlock * maxKeyRatio + 4);
    for (auto& interpolator : outputInterpolator)
        interpolator.reset();
    // This is where a freshly reset interpolator starts as well: it takes one input before its
    // first output. The two have to be reset together, or renderBlock would miscount the input it
    // needs.
    resamplePosition = 1.0;
    readPosition = 0.0;
    ringWritePosition = 0;
    ramp = {};
    ramp.stepsToTarget = (int) std::floor (hostSampleRate * 0.1);
    smoothedPosition = freezeTarget = 0.0;
    jitter = 0.0f;
    jitterCounter = 0;
    clearRings();
    clearPhases();
}

//==============================================================================
bool FrostmoteAudioProcessor::loadAudioFile (const juce::File& file)
{
    // Decoding happens before setSample takes its locks, so the old sound keeps playing meanwhile.
    // memoryRefusal is rewritten on each attempt and is empty unless memory was the reason.
    auto decoded = brimvale::decodeSampleFile (file, soundFileLimits());
    memoryRefusal = decoded.beyondMemory ? decoded.error : juce::String();
    // A readable file that holds no samples gives no sound: the one already
    // there stays.
    if (decoded.buffer == nullptr || decoded.heldNoSamples)
        return false;
    setSample (std::move (decoded.buffer), decoded.sampleRate);
    return true;
}

void FrostmoteAudioProcessor::setSample (std::shared_ptr<const juce::AudioBuffer<float>> buffer, double rate)
{
    // Refusing an empty buffer guarantees a length above 0 for a live sound, which the divisions
    // and fmod calls in renderBlock depend on.
    if (buffer == nullptr || buffer->getNumChannels() <= 0 || buffer->getNumSamples() <= 0)
        return;
    std::shared_ptr<const juce::AudioBuffer<float>> old;
    {
        // Both locks are taken in this order. getSample needs only the first, so handing out the
        // sound doesn't hold up a render.
        const std::lock_guard<std::mutex> guard (sourceLock);
        const juce::ScopedLock sl (getCallbackLock());
        old = std::move (source);
        source = std::move (buffer);
        // The renderer uses this raw pointer and so never touches the reference count. It is valid
        // only because source owns the same buffer and both change together under the callback
        // lock.
        liveSource = source.get();
        sourceSampleRate = std::isfinite (rate) && rate > 0.0 ? rate : hostSampleRate;
        audioLoaded = true;
        displayPosition = 0.0f;
        readPosition = 0.0;
        freezeTarget = smoothedPosition = 0.0;
        ramp.current = ramp.target = 0.0;
        ramp.countdown = 0;
        hopCountdown = 0;
        // A seek still waiting was meant for the old sound, so it is dropped; a negative value
        // means none is waiting.
        pendingSeek = -1.0f;
        clearPhases();
    }
    // The sound it replaces is freed here, outside the lock (unless a patch
    // or an undo step still holds it).
}

std::shared_ptr<const juce::AudioBuffer<float>> FrostmoteAudioProcessor::getSample() const
{
    const std::lock_guard<std::mutex> guard (sourceLock);
    return source;
}

void FrostmoteAudioProcessor::copySpectrum (std::vector<float>& out) const
{
    // The size is read once and the bins one by one, so a copy taken during a render can mix two
    // successive frames. A frame of 4096 gives 2049 bins.
    const int n = spectrumSize.load();
    out.resize ((size_t) n);
    for (int k = 0; k < n; ++k)
        out[(size_t) k] = spectrum[(size_t) k].load (std::memory_order_relaxed);
}

void FrostmoteAudioProcessor::setPlayheadPosition (float x, bool fromParameter)
{
    // The seek is only left here for takeOverPlayhead to pick up. While frozen the shown position
    // stays as it is, because renderBlock moves it along the glide. fromParameter suppresses the
    // notification when the move already came from the parameter.
    const float b = std::isfinite (x) ? juce::jlimit (0.0f, 1.0f, x) : 0.0f;
    pendingSeek = b;
    if (! (freezeMode->get()))
        displayPosition = b;
    if (! fromParameter)
        playhead->setValueNotifyingHost (playhead->convertTo0to1 (b));
}

void FrostmoteAudioProcessor::applySeek (float b) noexcept
{
    const double length = liveSource != nullptr ? (double) liveSource->getNumSamples() : 0.0;
    // freezeActive still describes the previous block, since renderBlock updates it after seeks
    // are taken, so the switch itself is tested too. When frozen, a seek sets where to glide;
    // otherwise it jumps. With 48000 samples, 0.25 means sample 12000.
    if (freezeActive || freezeMode->get())
        freezeTarget = (double) ((float) length * b);
    else
    {
        readPosition = (double) ((float) length * b);
        displayPosition = b;
    }
}

void FrostmoteAudioProcessor::takeOverPlayhead() noexcept
{
    // The exchange takes a waiting seek exactly once and leaves the mark for none.
    const float seek = pendingSeek.exchange (-1.0f);
    if (seek >= 0.0f)
        applySeek (seek);
    const float p = playhead->get();
    // A parameter that differs from the last value seen was moved from outside, for example by
    // automation, and counts as a seek. renderBlock records its own writes in lastPlayheadValue so
    // they aren't mistaken for one. The value is recorded during a drag too, so letting go doesn't
    // cause another jump.
    if (! isDraggingPlayhead.load() && std::abs (p - lastPlayheadValue) > 1e-6f)
        applySeek (juce::jlimit (0.0f, 1.0f, p));
    lastPlayheadValue = p;
}

int FrostmoteAudioProcessor::nextJitterValue() noexcept
{
    // A 15-bit generator of its own: the C library's differs in range between
    // systems and is shared, locked state.
    jitterState = jitterState * 1103515245u + 12345u;
    // Gives 0 to 32767, the range renderBlock divides by. A state of 1 becomes 1103527590 and
    // gives 16838.
    return (int) ((jitterState >> 16) & 0x7fffu);
}

float FrostmoteAudioProcessor::normalAdvance() const noexcept
{
    // Source samples per vocoder sample: a 44100 Hz sound on a 48000 Hz host at stretch 2 advances
    // 0.91875 / 2, about 0.459.
    const float s = timeStretch->get();
    return (float) (sourceSampleRate.load() / hostSampleRate) / (std::isfinite (s) && s > 0.0f ? s : 1.0f);
}

//==============================================================================
void FrostmoteAudioProcessor::setPitchFromNote (int note) noexcept
{
    currentNote = note;
    // Note 60 plays unchanged, 72 gives a ratio of 2 and 48 gives 0.5.
    pitchRatio = std::pow (2.0f, (float) (note - 60) / 12.0f);
    for (auto& interpolator : outputInterpolator)
        interpolator.reset();
    resamplePosition = 1.0;
}

void FrostmoteAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // Clearing first means that each early return below leaves silence.
    buffer.clear();

    // All notes of the block are applied before any audio is made, so their time stamps within the
    // block have no effect.
    for (const auto metadata : midi)
    {
        const auto m = metadata.getMessage();
        if (! m.isNoteOnOrOff())
            continue;
        const int k = m.getNoteNumber();
        int at = -1;
        for (int i = 0; i < numHeld; ++i)
            if (heldNotes[(size_t) i] == k)
                at = i;
        // A note already held is taken out first, whether it is pressed again or released. The
        // list therefore holds each note once, with the latest press last.
        if (at >= 0)
        {
            std::copy (heldNotes.begin() + at + 1, heldNotes.begin() + numHeld, heldNotes.begin() + at);
            --numHeld;
        }
        // JUCE reports a note-on with velocity 0 as a note-off, so it takes the release branch.
        if (m.isNoteOn())
        {
            heldNotes[(size_t) numHeld++] = k;
            setPitchFromNote (k);
            isPitched = true;
            isPlaying = true;
        }
        else if (k == currentNote)
        {
            if (numHeld == 0)
            {
                isPitched = false;
                pitchRatio = 1.0f;
                isPlaying = false;
            }
            else
                setPitchFromNote (heldNotes[(size_t) numHeld - 1]);
        }
    }

    if (! audioLoaded.load() || liveSource == nullptr)
        return;
    if (! isPlaying.load() || preparedBlock <= 0)
    {
        // Seeks are followed while stopped as well, so playback later starts where the playhead
        // was put.
        takeOverPlayhead();
        return;
    }
    const int n = buffer.getNumSamples();
    // A host may send more than it announced, and the work buffer is sized for preparedBlock. With
    // 512 prepared, 1200 samples are rendered as 512, 512 and 176.
    for (int start = 0; start < n; start += preparedBlock)
        renderBlock (buffer, start, juce::jmin (preparedBlock, n - start));
}

void FrostmoteAudioProcessor::renderBlock (juce::AudioBuffer<float>& out, int start, int n) noexcept
{
    const int choice = fftSize->getIndex();
    // The frame size is checked before the hop, because the hop is computed from frameSize.
    if (choice != cachedFftChoice)
    {
        cachedFftChoice = choice;
        configureFft (choice);
    }
    const float hopDivisor = hopSize->get();
    if (hopDivisor != cachedHopDivisor)
    {
        cachedHopDivisor = hopDivisor;
        hopLength = hopLengthFor (frameSize, hopDivisor);
        // Frames already in the ring were scaled and spaced for the old hop, so they are dropped
        // and a new frame starts at once.
        clearRings();
        ringWritePosition = 0;
        hopCountdown = 0;
    }
    takeOverPlayhead();

    const auto& src = *liveSource;
    processChannels = stereoMode->get() && src.getNumChannels() > 1 ? 2 : 1;
    const int windowChoice = windowType->getIndex();
    if (windowChoice != cachedWindowChoice)
    {
        cachedWindowChoice = windowChoice;
        updateWindow (windowChoice);
    }
    freezeActive = freezeMode->get();
    const float glideMs = glide->get();
    if (glideMs != cachedGlide)
    {
        cachedGlide = glideMs;
        ramp.stepsToTarget = (int) std::floor (hostSampleRate * (double) glideMs / 1000.0);
        // A changed glide time ends a running glide at its target; the new step count applies from
        // the next target on.
        ramp.current = ramp.target;
        ramp.countdown = 0;
    }
    const float stretch = timeStretch->get();
    timeStretchInForce = std::isfinite (stretch) && stretch > 0.0f ? stretch : 1.0f;
    const float rateRatio = (float) (sourceSampleRate.load() / hostSampleRate);

    // Note 60 has a ratio of exactly 1 and needs no resampling, so it takes the plain copy below.
    const bool transposed = isPitched && pitchRatio > 0.0f && pitchRatio != 1.0f;
    int m = n;
    if (transposed)
    {
        // As the interpolator steps: before each output it takes every input
        // its position has passed.
        double position = resamplePosition;
        // Counts the input the interpolator will take, since the vocoder must make exactly that
        // much. With ratio 2, position 1.0 and n = 4, the outputs take 1 + 2 + 2 + 2 = 7 inputs
        // and leave 2.0, so the next such block takes 8. More vocoder samples also move the read
        // position further: a higher key runs through the sound faster.
        int needed = 0;
        for (int i = 0; i < n; ++i)
        {
            while (position >= 1.0)
            {
                position -= 1.0;
                ++needed;
            }
            position += (double) pitchRatio;
        }
        resamplePosition = position;
        m = juce::jmin (needed, workBuffer.getNumSamples());
    }
    lastRenderedLength = m;
    workBuffer.clear (0, 0, m);
    workBuffer.clear (1, 0, m);
    float* work0 = workBuffer.getWritePointer (0);
    float* work1 = workBuffer.getWritePointer (1);
    const double length = (double) src.getNumSamples();
    const int ringSize = frameSize * 8;
    float* ring0 = outputRing[0].data();
    float* ring1 = outputRing[1].data();

    const auto readOut = [&] (int i) {
        // A due frame is added before the sample is read, since its first value belongs to this
        // very position. Each place is zeroed once read, because processFrame adds to the ring and
        // would otherwise pile onto the previous lap.
        if (hopCountdown <= 0)
        {
            processFrame();
            hopCountdown = hopLength;
        }
        const float a = ring0[ringWritePosition];
        ring0[ringWritePosition] = 0.0f;
        float b = a;
        if (processChannels == 2)
        {
            b = ring1[ringWritePosition];
            ring1[ringWritePosition] = 0.0f;
        }
        work0[i] = a;
        work1[i] = b;
        if (++ringWritePosition >= ringSize)
            ringWritePosition = 0;
        --hopCountdown;
    };

    if (freezeActive)
    {
        ramp.setTarget (freezeTarget);
        const float movement = microMovement->get() / 100.0f;
        // With a hop of 1024, a new random offset is drawn every 256 samples.
        const int jitterPeriod = hopLength / 4;
        for (int i = 0; i < m; ++i)
        {
            smoothedPosition = ramp.next();
            if (++jitterCounter >= jitterPeriod)
            {
                jitterCounter = 0;
                // At full movement the offset is within 0.0001 of the length either way: up to 48
                // samples in a sound of 480000, and 9.6 at the default of 20 %.
                jitter = ((float) nextJitterValue() / 32767.0f - 0.5f) * 0.0002f * movement;
            }
            readPosition = (double) ((float) length * jitter) + smoothedPosition;
            if (readPosition >= length)
                readPosition = std::fmod (readPosition, length);
            // A negative offset near the start ends up here. Written as a negation, the test also
            // catches a value that is not a number.
            if (! (readPosition >= 0.0))
                readPosition = 0.0;
            readOut (i);
            // The offset is left out of the shown position, so a frozen playhead stands still.
            displayPosition = (float) smoothedPosition / (float) length;
        }
    }
    else
    {
        const float advance = rateRatio / timeStretchInForce;
        for (int i = 0; i < m; ++i)
        {
            // Reading comes before advancing, so a first frame is taken at the position the seek
            // asked for. Past the end the sound loops, and fmod handles an advance longer than the
            // sound itself.
            readOut (i);
            readPosition += advance;
            if (readPosition >= length)
                readPosition = std::fmod (readPosition, length);
            displayPosition = (float) readPosition / (float) length;
        }
    }

    float* outs[2] = { out.getWritePointer (0, start), out.getNumChannels() > 1 ? out.getWritePointer (1, start) : nullptr };
    for (int c = 0; c < 2; ++c)
    {
        if (outs[c] == nullptr)
            continue;
        // Each channel has an interpolator of its own because it carries history between blocks.
        // Without transposition m equals n, so copying n samples takes all that was made.
        if (transposed)
            outputInterpolator[(size_t) c].process ((double) pitchRatio, workBuffer.getReadPointer (c), outs[c], n, m, 0);
        else
            juce::FloatVectorOperations::copy (outs[c], workBuffer.getReadPointer (c), n);
    }

    const float shown = displayPosition.load();
    // Lets the parameter follow playback, except while the user is dragging it.
    if (! isDraggingPlayhead.load() && std::abs (shown - lastPlayheadValue) > 1e-6f && std::isfinite (shown))
    {
        // A plain store: notifying listeners from here could reach code that
        // allocates; the cards and the editor read the value on their timers.
        static_cast<juce::AudioProcessorParameter*> (playhead)->setValue (playhead->convertTo0to1 (juce::jlimit (0.0f, 1.0f, shown)));
        // The value is read back, not taken from shown, because the parameter may round it to its
        // step. takeOverPlayhead then compares like with like and sees no seek.
        lastPlayheadValue = playhead->get();
    }
}

void FrostmoteAudioProcessor::processFrame() noexcept
{
    const auto& src = *liveSource;
    const int n = frameSize, half = n / 2, length = src.getNumSamples();
    // The frame starts no later than length - n, so near the end the last full frame is used: for
    // 48000 samples and n = 4096 that is sample 43904. A sound shorter than a frame starts at 0
    // and is padded with zeros below.
    const int begin = juce::jmax (0, juce::jmin ((int) readPosition, length - n));
    const float stretch = timeStretchInForce;
    const bool cepstral = freezeType->getIndex() == 1;
    const bool locked = phaseLock->get();
    const float characterAmount = character->get() / 100.0f;
    const float boost = hfBoost->get() / 100.0f;
    // The phase bin 1 turns in one hop: a hop of 1024 in a frame of 4096 is a quarter turn, and
    // bin k turns k times as far.
    const double omega = (double) hopLength * twoPi / (double) n;
    const double stretchedStep = std::fmod (omega * (double) stretch, twoPi);
    // More overlap means more frames summed at each sample, so each one gets less: 0.5 with 4
    // frames overlapping, 0.125 with 16.
    const float gain = 2.0f / ((float) n / (float) hopLength);

    for (int c = 0; c < processChannels; ++c)
    {
        float* data = fftBuffer[(size_t) c].data();
        const float* a = src.getReadPointer (processChannels == 2 ? c : 0);
        // When one channel is processed from a sound with more, channels 0 and 1 are averaged.
        const float* b = processChannels == 1 && src.getNumChannels() > 1 ? src.getReadPointer (1) : nullptr;
        const int available = juce::jlimit (0, n, length - begin);
        for (int j = 0; j < available; ++j)
        {
            const float x = b != nullptr ? (a[begin + j] + b[begin + j]) * 0.5f : a[begin + j];
            data[j] = x * window[(size_t) j];
        }
        // The buffer still holds the previous frame's output, so the part beyond the sound has to
        // be zeroed, including the two extra values.
        std::fill (data + available, data + n + 2, 0.0f);
        fft->forwardInPlace (data);

        for (int k = 0; k <= half; ++k)
        {
            const float re = data[2 * k], im = data[2 * k + 1];
            magnitudes[(size_t) k] = std::sqrt (re * re + im * im);
            phases[(size_t) k] = std::atan2 (im, re);
        }
        if (c == 0)
        {
            for (int k = 0; k <= half; ++k)
                spectrum[(size_t) k].store (magnitudes[(size_t) k], std::memory_order_relaxed);
            spectrumSize = half + 1;
        }
        if (cepstral)
        {
            // The floor keeps a silent bin from giving the logarithm of 0, which would spread
            // through the whole envelope.
            for (int k = 0; k <= half; ++k)
                logMagnitudes[(size_t) k] = std::log (juce::jmax (magnitudes[(size_t) k], 1e-8f));
            cepstralEnvelope (logMagnitudes.data(), envelope.data(), cepstrumWork.data(), *fft, n, characterAmount);
            for (int k = 0; k <= half; ++k)
                envelope[(size_t) k] = std::exp (envelope[(size_t) k]);
        }

        float* prev = previousPhase[(size_t) c].data();
        float* synth = synthesisPhase[(size_t) c].data();
        // Both are kept below one turn. As each step is below a turn as well, a single subtraction
        // is enough.
        double binPhase = 0.0, stretchedPhase = 0.0; // k * omega and k * omega * S, both mod 2 pi
        const double omegaStep = std::fmod (omega, twoPi);
        for (int k = 0; k <= half; ++k)
        {
            // delta is how far the phase moved beyond k * omega. The synthesis phase then moves on
            // by that whole advance times the stretch. With omega a quarter turn, bin 1 going from
            // 0 to pi / 2 + 0.1 gives a delta of 0.1; at stretch 2 the phase moves by pi + 0.2,
            // wrapped to about -2.94.
            const float delta = wrapPhase ((double) phases[(size_t) k] - (double) prev[k] - binPhase);
            prev[k] = phases[(size_t) k];
            const float psi = wrapPhase ((double) synth[k] + stretchedPhase + (double) delta * (double) stretch);
            synth[k] = psi;
            unlocked[(size_t) k] = psi;
            binPhase += omegaStep;
            if (binPhase >= twoPi)
                binPhase -= twoPi;
            stretchedPhase += stretchedStep;
            if (stretchedPhase >= twoPi)
                stretchedPhase -= twoPi;
        }

        const float* v = cepstral ? envelope.data() : magnitudes.data();
        if (locked)
        {
            int numPeaks = 0;
            for (int k = 0; k <= half; ++k)
            {
                // -1 lies below any magnitude, so the first and last bins can be peaks too. Equal
                // neighbours all count, so in silence each bin is its own peak.
                const float below = k > 0 ? v[k - 1] : -1.0f;
                const float above = k < half ? v[k + 1] : -1.0f;
                if (v[k] >= below && v[k] >= above)
                    peaks[(size_t) numPeaks++] = k;
            }
            // A list of ordinary numbers has at least one peak, its maximum. This covers values
            // that are not numbers, for which each comparison fails.
            if (numPeaks == 0)
                peaks[(size_t) numPeaks++] = 0;
            int cursor = 0;
            for (int k = 0; k <= half; ++k)
            {
                // Bins and peaks both rise, so the cursor only moves forward and the search stays
                // linear. A tie goes to the higher peak: between peaks 10 and 20, bin 15 follows
                // 20.
                while (cursor + 1 < numPeaks && std::abs (peaks[(size_t) cursor + 1] - k) <= std::abs (peaks[(size_t) cursor] - k))
                    ++cursor;
                const int p = peaks[(size_t) cursor];
                // The bin keeps the phase distance to its peak that the analysis found, and the
                // peak keeps its own advance. The result is stored in synth, so the next frame
                // continues from the locked phase.
                if (p != k)
                    synth[k] = wrapPhase ((double) phases[(size_t) k] - (double) phases[(size_t) p] + (double) unlocked[(size_t) p]);
            }
        }

        for (int k = 0; k <= half; ++k)
        {
            // The boost rises evenly with frequency: at 10 % the middle bin is multiplied by 1.05
            // and the top one by 1.1. The cepstral envelope replaces the magnitudes and takes no
            // boost.
            const float amplitude = cepstral ? envelope[(size_t) k]
                                             : magnitudes[(size_t) k] * (1.0f + ((float) k / (float) half) * boost);
            data[2 * k] = amplitude * std::cos (synth[k]);
            data[2 * k + 1] = amplitude * std::sin (synth[k]);
        }
        fft->inverseInPlace (data);

        float* ring = outputRing[(size_t) c].data();
        const int ringSize = n * 8;
        int at = ringWritePosition;
        for (int j = 0; j < n; ++j)
        {
            // The window is applied a second time because changed phases no longer fade out at the
            // frame's edges. Adding starts at the sample about to be read, and at is a copy so
            // that both channels start at the same place.
            ring[at] += window[(size_t) j] * data[j] * gain;
            if (++at >= ringSize)
                at = 0;
        }
    }
}

// Smooths the log spectrum lg by keeping only the first cepstral values; a larger x keeps more
// detail. work needs n + 2 floats and is overwritten.
void FrostmoteAudioProcessor::cepstralEnvelope (const float* lg, float* envelope, float* work, brimvale::RealFft& fft,
                                                int n, float x) noexcept
{
    const int half = n / 2;
    // The log spectrum is real and even, so its cepstrum is real: one real
    // inverse transform of the half spectrum gives it.
    for (int k = 0; k <= half; ++k)
    {
        work[2 * k] = lg[k];
        work[2 * k + 1] = 0.0f;
    }
    fft.inverseInPlace (work);
    const int lifter = lifterLength (n, x);
    // The middle value is saved because the fill below always covers it.
    const float c0 = work[0], cHalf = work[half];
    // Each of these values has a mirror image in the upper half, which is about to be cleared.
    // Doubling makes up for it in the real part, the only part read at the end.
    for (int q = 1; q < lifter; ++q)
        work[q] *= 2.0f;
    work[0] = c0;
    std::fill (work + lifter, work + n + 2, 0.0f);
    // Value 0 and the middle one have no mirror image, so they stay single. The middle one returns
    // only when x is 1 and nothing is left out.
    if (lifter == half)
        work[half] = cHalf;
    fft.forwardInPlace (work);
    for (int k = 0; k <= half; ++k)
        envelope[k] = work[2 * k];
}

//==============================================================================
void FrostmoteAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Holds parameter values only; the sound is not part of this state. The keys are the ones
    // setStateInformation looks up.
    juce::ValueTree state ("FrostmoteState");
    state.setProperty ("playhead", (double) playhead->get(), nullptr);
    state.setProperty ("timeStretch", (double) timeStretch->get(), nullptr);
    state.setProperty ("hopSize", (double) hopSize->get(), nullptr);
    state.setProperty ("fftSize", fftSize->getIndex(), nullptr);
    state.setProperty ("freezeMode", freezeMode->get(), nullptr);
    state.setProperty ("glide", (double) glide->get(), nullptr);
    state.setProperty ("freezeType", freezeType->getIndex(), nullptr);
    state.setProperty ("character", (double) character->get(), nullptr);
    state.setProperty ("stereoMode", stereoMode->get(), nullptr);
    state.setProperty ("phaseLock", phaseLock->get(), nullptr);
    state.setProperty ("hfBoost", (double) hfBoost->get(), nullptr);
    state.setProperty ("microMovement", (double) microMovement->get(), nullptr);
    state.setProperty ("windowType", windowType->getIndex(), nullptr);
    state.setProperty ("crossfadeLength", (double) crossfadeLength->get(), nullptr);
    destData.reset();
    // The stream writes into destData directly and trims it to size when it goes out of scope.
    juce::MemoryOutputStream out (destData, false);
    state.writeToStream (out);
}

void FrostmoteAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    const juce::MemoryBlock bytes (data, (size_t) sizeInBytes);
    // The stream reader trusts every count it reads: walk it first.
    if (! isSoundValueTreeStream (bytes))
        return;
    juce::MemoryInputStream in (bytes, false);
    const auto state = juce::ValueTree::readFromStream (in);
    if (! state.isValid())
        return;

    // A value that is not a finite number leaves its parameter as it was.
    const auto setFloat = [&] (juce::AudioParameterFloat* p, const char* key, double def) {
        // Three cases: a usable value is taken, an unusable one keeps the current setting, and a
        // missing key gives the default passed in.
        const double current = (double) p->get();
        const double v = state.hasProperty (key) ? finiteOr (state.getProperty (key), current) : def;
        *p = (float) v;
    };
    const auto setChoice = [&] (juce::AudioParameterChoice* p, const char* key, int def) {
        const double current = (double) p->getIndex();
        // Converting a double beyond the range of int is undefined, so the value is limited before
        // the cast and then to the list: 1.0e300 ends at the last choice and -5 at the first.
        const double v = state.hasProperty (key) ? finiteOr (state.getProperty (key), current) : (double) def;
        *p = juce::jlimit (0, p->choices.size() - 1, (int) juce::jlimit (-1.0e6, 1.0e6, v));
    };
    // A switch takes the stored value as a value tree reads it as a bool:
    // any number but 0 is on.
    const auto setBool = [&] (juce::AudioParameterBool* p, const char* key, bool def) {
        *p = state.hasProperty (key) ? (bool) state.getProperty (key) : def;
    };
    // These defaults apply to missing keys and are not all those of the constructor: freezeType,
    // stereoMode and phaseLock start as Cepstral, on and on in a new processor, but a state
    // without them gives Spectral, off and off.
    setFloat (playhead, "playhead", 0.0);
    setFloat (timeStretch, "timeStretch", 1.0);
    setFloat (hopSize, "hopSize", 4.0);
    setChoice (fftSize, "fftSize", 3);
    setBool (freezeMode, "freezeMode", false);
    setFloat (glide, "glide", 100.0);
    setChoice (freezeType, "freezeType", 0);
    setFloat (character, "character", 50.0);
    setBool (stereoMode, "stereoMode", false);
    setBool (phaseLock, "phaseLock", false);
    setFloat (hfBoost, "hfBoost", 10.0);
    setFloat (microMovement, "microMovement", 20.0);
    setChoice (windowType, "windowType", 1);
    setFloat (crossfadeLength, "crossfadeLength", 2.0);
}

//==============================================================================
std::shared_ptr<const juce::AudioBuffer<float>> getFrostmoteSample (juce::AudioProcessor& processor, double& rate)
{
    auto* f = dynamic_cast<FrostmoteAudioProcessor*> (&processor);
    if (f == nullptr || ! f->isAudioLoaded())
        return nullptr;
    // The rate is written only when a sound is returned; otherwise the caller's variable is left
    // alone. The buffer is shared, not copied.
    rate = f->getSourceSampleRate();
    return f->getSample();
}

// The processor keeps this very buffer and renders from it, so the caller must not write to it
// afterwards. Null leaves the present sound in place.
void setFrostmoteSample (juce::AudioProcessor& processor, std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate)
{
    if (auto* f = dynamic_cast<FrostmoteAudioProcessor*> (&processor))
        if (buffer != nullptr)
            f->setSample (std::move (buffer), rate);
}

bool loadFrostmoteFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* f = dynamic_cast<FrostmoteAudioProcessor*> (&processor);
    if (f == nullptr)
        return false;
    f->loadAudioFile (file);
    // Tells whether the processor holds a sound afterwards, so it is also true when this file
    // failed and an earlier sound stayed.
    return f->isAudioLoaded();
}
} // namespace brvl_frostmote
