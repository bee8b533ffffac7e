/*
 * Convolves the input with a loaded impulse response and blends the filtered, widened result with
 * the dry signal. File bytes wait in pending until the worker thread decodes them; the response
 * then sits in irBuffer under irLock, and the worker shapes a copy of it and loads that into
 * convolution. irVersion tells the worker that the response changed, and irReady tells process
 * that there is something to hear. process takes no lock itself: it follows irReady with a short
 * fade, so a response can come or go while audio runs.
 */
#include "modules/fx/ConvolverModule.h"

#include "engine/FileBytes.h"
#include "engine/ModuleRegistry.h"
#include "engine/SampleArchive.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

namespace brimvale
{
static ModuleInfo makeConvolverInfo()
{
    ModuleInfo m;
    m.id = "fx.convolver";
    m.name = "Convolver";
    m.description = "Convolution with any impulse response you load: a hall, a plate, a spring, a guitar cabinet, a "
                    "telephone, or any sound at all - the file is the IR (stereo files convolve in true stereo). "
                    "Dry/Wet at 100 % is the convolution alone (cabinets, filters); lower it for reverbs. Length "
                    "trims the IR, Reverse turns it round, Normalize brings every file to one level; Pre-Delay, Low / "
                    "High Cut and Width shape the wet sound. The IR is saved with the patch. 64 samples of latency.";
    m.category = effects;
    m.sortOrder = 64;
    m.variantOf = "fx.tailwright";
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("mix", "Dry/Wet", 0.0f, 100.0f, 100.0f, 0, "%"));
    m.params.push_back (ParamInfo ("gain", "Wet Gain", -24.0f, 24.0f, 0.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("predelay", "Pre-Delay", 0.0f, 250.0f, 0.0f, 0, "ms"));
    m.params.push_back (ParamInfo ("lowCut", "Low Cut", 10.0f, 2000.0f, 10.0f, 1, "Hz", true));
    m.params.push_back (ParamInfo ("highCut", "High Cut", 500.0f, 22000.0f, 22000.0f, 1, "Hz", true));
    m.params.push_back (ParamInfo ("width", "Width", 0.0f, 200.0f, 100.0f, 1, "%"));
    // Length, Reverse and Normalize act on the response itself, so a change to one of them makes
    // the worker prepare it again; the other parameters are applied per frame in process.
    auto length = ParamInfo ("length", "Length", 1.0f, 100.0f, 100.0f, 2, "%");
    length.modulatable = false;
    m.params.push_back (length);
    for (auto [id, name, on] : { std::tuple { "reverse", "Reverse", 0 }, std::tuple { "normalize", "Normalize", 1 } })
    {
        auto p = ParamInfo::makeChoice (id, name, { "Off", "On" }, on, 2, 1);
        p.modulatable = false;
        m.params.push_back (p);
    }
    return m;
}

namespace
{
// Indices into the parameter list, so the order must match the push_back calls in
// makeConvolverInfo.
enum Param
{
    pMix,
    pGain,
    pPreDelay,
    pLowCut,
    pHighCut,
    pWidth,
    pLength,
    pReverse,
    pNormalize
};

// Convolvers share one background queue for building their engines, not a
// thread each, for as long as one of them lives.
std::shared_ptr<juce::dsp::ConvolutionMessageQueue> sharedConvolutionQueue()
{
    // The weak pointer lets the queue go with its last convolver, and the mutex stops two
    // convolvers made at once from each creating one.
    static std::mutex mutex;
    static std::weak_ptr<juce::dsp::ConvolutionMessageQueue> current;
    const std::lock_guard<std::mutex> held (mutex);
    auto queue = current.lock();
    if (queue == nullptr)
    {
        queue = std::make_shared<juce::dsp::ConvolutionMessageQueue>();
        current = queue;
    }
    return queue;
}

// 6 dB gives about 2.0; -100 dB and below count as silence.
float dbGain (float db) noexcept { return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f; }

const juce::String keptInPatch = "IR kept in the patch";
} // namespace

// convolution gets a bare pointer to the queue, while the shared pointer in queue is this module's
// own hold on it.
ConvolverModule::ConvolverModule()
    : juce::Thread ("Convolver IR"), queue (sharedConvolutionQueue()), convolution (1024, queue.get())
{
}

ConvolverModule::~ConvolverModule()
{
    // The worker uses this object's members, so it has to end before they are destroyed. notify
    // cuts short its wait between passes, and a decode under way checks for the exit between
    // pieces.
    signalThreadShouldExit();
    notify();
    stopThread (5000);
}

//==============================================================================
void ConvolverModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    convolution.prepare (newSampleRate);
    // Room for the longest pre-delay of 250 ms with some to spare: at 48000 Hz the line has 12488
    // samples and the delay needs 12000.
    const size_t n = (size_t) std::floor (newSampleRate * 0.26) + 8;
    for (auto& line : preDelayLines)
        line.assign (n, 0.0f);
    // One-pole smoothing per frame, with time constants of 20 ms for the fade in and out and 30 ms
    // for mix and gain.
    activeCoeff = 1.0 - std::exp (-1.0 / (0.02 * newSampleRate));
    smoothCoeff = 1.0 - std::exp (-1.0 / (0.03 * newSampleRate));
    reset();

    // A new sample rate changes neither the version nor the knobs, so without this flag the worker
    // would see nothing to do. The thread starts last, once the state above is set up.
    forceReprepare = true;
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
    notify();
}

void ConvolverModule::reset()
{
    convolution.clearBlocks();
    for (int c = 0; c < 2; ++c)
    {
        std::fill (preDelayLines[c].begin(), preDelayLines[c].end(), 0.0f);
        lowCutState[c][0] = lowCutState[c][1] = highCutState[c][0] = highCutState[c][1] = 0.0f;
    }
    preDelayWrite = 0;
    // The fade and the smoothers jump straight to their targets, so playback after a reset does
    // not begin with a glide from old values.
    activeGain = irReady.load() ? 1.0 : 0.0;
    smoothedMix = juce::jlimit (0.0f, 1.0f, getParamValue (pMix) * 0.01f);
    smoothedGain = dbGain (getParamValue (pGain));
    convolution.tryReset();
}

void ConvolverModule::process (const StereoFrame* in, StereoFrame* out)
{
    const float xL = std::isfinite (in[0].left) ? in[0].left : 0.0f;
    const float xR = std::isfinite (in[0].right) ? in[0].right : 0.0f;
    const bool ready = irReady.load (std::memory_order_acquire);
    float dL, dR, wL, wR;
    convolution.push (xL, xR, ready, dL, dR, wL, wR);

    const double target = ready ? 1.0 : 0.0;
    activeGain += (target - activeGain) * activeCoeff;
    // With no response the wet part first fades out, in about 185 ms, and from then on the rest of
    // the work is skipped. The dry pair from push is used here as in the final blend, so the
    // switch causes no jump in time.
    if (target == 0.0 && activeGain < 0.0001)
    {
        out[0] = { dL, dR };
        return;
    }

    const int n = (int) preDelayLines[0].size();
    int d = (int) std::lround (getParamValue (pPreDelay) * 0.001 * sampleRate);
    // Keeping the delay below the line's length means that one wrap of the read index is enough.
    d = d < 0 ? 0 : juce::jmin (d, juce::jmax (n - 2, 0));

    // Corner frequencies stay below 0.45 of the sample rate: at 44100 Hz the High Cut stops at
    // 19845 Hz, even with its knob at 20000.
    const double top = 0.45 * sampleRate;
    const float highCut = getParamValue (pHighCut), lowCut = getParamValue (pLowCut);
    const float cHigh = (float) std::exp (-juce::MathConstants<double>::twoPi * juce::jlimit (5.0, top, (double) highCut) / sampleRate);
    const float cLow = (float) std::exp (-juce::MathConstants<double>::twoPi * juce::jlimit (5.0, top, (double) lowCut) / sampleRate);

    float wet[2] = { wL, wR };
    for (int c = 0; c < 2; ++c)
    {
        float x = wet[c];
        if (d > 0 && n > 0)
        {
            auto& line = preDelayLines[c];
            line[(size_t) preDelayWrite] = x;
            // With 12488 samples, a write position of 100 and a delay of 480, the index is -380
            // and wraps to 12108.
            int r = preDelayWrite - d;
            if (r < 0)
                r += n;
            x = line[(size_t) r];
        }
        // Near the top of its range, which includes the default of 22000 Hz, the filter is left
        // out altogether. Otherwise two equal one-pole low-passes run in series, the second fed by
        // the first.
        if (highCut < 20500.0f)
        {
            auto& s = highCutState[c];
            s[0] = x + (s[0] - x) * cHigh;
            s[1] = s[0] + (s[1] - s[0]) * cHigh;
            x = s[1];
        }
        // Also left out near its end stop, default included. Each of the two stages tracks the low
        // part of its input and subtracts it, which leaves the highs.
        if (lowCut > 12.0f)
        {
            auto& u = lowCutState[c];
            u[0] = x + (u[0] - x) * cLow;
            const float y = x - u[0];
            u[1] = y + (u[1] - y) * cLow;
            x = y - u[1];
        }
        wet[c] = x;
    }
    // Both channels share one write position, so it moves on once per frame, after the loop.
    if (n > 0)
        preDelayWrite = (preDelayWrite + 1) % n;

    const float mid = (wet[0] + wet[1]) * 0.5f;
    // Width scales the difference between the channels: 0 % gives mono, 100 % leaves them alone.
    // For a wet pair of 1.0 and 0.5, 200 % doubles the side from 0.25 to 0.5 and gives 1.25 and
    // 0.25.
    const float side = getParamValue (pWidth) * 0.01f * (wet[0] - wet[1]) * 0.5f;
    smoothedMix += (juce::jlimit (0.0f, 1.0f, getParamValue (pMix) * 0.01f) - smoothedMix) * smoothCoeff;
    smoothedGain += (dbGain (getParamValue (pGain)) - smoothedGain) * smoothCoeff;

    const float a = (float) activeGain, k = (float) smoothedMix, g = (float) smoothedGain;
    // The fade scales the mix as well as the wet sound, so the dry signal returns in full as the
    // response fades. With k at 1, a at 0.5 gives half dry and half wet; a at 1 leaves no dry at
    // all.
    out[0] = { (1.0f - a * k) * dL + (mid + side) * a * g * k, (1.0f - a * k) * dR + (mid - side) * a * g * k };
    // The filters feed on their own state, so a single NaN or infinity would stay in them for
    // good; clearing it lets the sound recover on later frames.
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 2; ++s)
            if (! std::isfinite (lowCutState[c][s]) || ! std::isfinite (highCutState[c][s]))
                lowCutState[c][s] = highCutState[c][s] = 0.0f;
}

//==============================================================================
bool ConvolverModule::hasSampleToSave() const
{
    const juce::SpinLock::ScopedLockType lock (irLock);
    return irBuffer != nullptr;
}

std::shared_ptr<juce::AudioBuffer<float>> ConvolverModule::getEmbeddedSample (double* rate) const
{
    const juce::SpinLock::ScopedLockType lock (irLock);
    if (rate != nullptr)
        *rate = irSampleRate;
    return irBuffer;
}

void ConvolverModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    // A response from a patch passes the same bounds as one from a file
    // (which no response this module saves ever meets), and the card says
    // when they cut it.
    const auto* given = sample.get();
    if (auto bounded = boundResponse (std::move (sample), rate))
    {
        // boundResponse hands back the same buffer when nothing had to be cut, so a different
        // address means a shortened copy. The old pointer is compared, not read.
        const bool cut = bounded.get() != given;
        setImpulseResponse (std::move (bounded), rate, keptInPatch);
        if (cut)
        {
            // This has to follow setImpulseResponse, which clears errorText.
            const juce::SpinLock::ScopedLockType lock (irLock);
            errorText = "The IR kept in the patch was cut to its first 20 seconds and two channels";
        }
    }
}

std::shared_ptr<juce::AudioBuffer<float>> ConvolverModule::boundResponse (std::shared_ptr<juce::AudioBuffer<float>> buffer,
                                                                           double rate)
{
    // A null result means the response is unusable; setEmbeddedSample then leaves the current one
    // in place.
    if (buffer == nullptr || ! isPlausibleSoundFileRate (rate) || buffer->getNumChannels() < 1
        || buffer->getNumSamples() < 2)
        return nullptr;
    const int channels = juce::jmin (buffer->getNumChannels(), 2);
    // The comparison is made in double, and the limit is cast to int only when it is no greater
    // than the buffer's own length, so the cast can't overflow.
    const int length = (double) buffer->getNumSamples() < std::floor (rate * maxSeconds)
                           ? buffer->getNumSamples()
                           : (int) std::floor (rate * maxSeconds);
    if (channels == buffer->getNumChannels() && length == buffer->getNumSamples())
        return buffer;
    // The cut goes into a new buffer, since others may share the one passed in.
    auto copy = std::make_shared<juce::AudioBuffer<float>> (channels, length);
    for (int c = 0; c < channels; ++c)
        copy->copyFrom (c, 0, *buffer, c, 0, length);
    return copy;
}

//==============================================================================
void ConvolverModule::openImpulseResponseChooser()
{
    // The chooser is kept in a member because launchAsync returns while the dialog is still open.
    fileChooser = std::make_unique<juce::FileChooser> ("Load an impulse response", juce::File(),
                                                       "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    // The module may be gone by the time a file is picked; the weak reference then gives null, the
    // cast does too, and the choice is dropped.
    juce::WeakReference<SynthModule> weak (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [weak] (const juce::FileChooser& chooser) {
                                  if (auto* module = dynamic_cast<ConvolverModule*> (weak.get()))
                                      module->handleChosenFile (chooser.getResult());
                              });
}

void ConvolverModule::handleChosenFile (const juce::File& file)
{
    // An empty path is what a cancelled dialog yields.
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return;
    // The size is checked before any bytes are read, so an oversized file costs no memory.
    if (file.getSize() > maxFileBytes)
    {
        const juce::SpinLock::ScopedLockType lock (irLock);
        errorText = "That file is too large";
        return;
    }
    // Only a regular file is read (a pipe or a device might never end); a
    // failed read leaves no bytes, which queueFileData lets go.
    auto data = std::make_shared<juce::MemoryBlock>();
    if (readRegularFile (file, *data, maxFileBytes).isNotEmpty())
        data->reset();
    queueFileData (std::move (data), file.getFileNameWithoutExtension());
}

void ConvolverModule::queueFileData (std::shared_ptr<juce::MemoryBlock> data, const juce::String& name)
{
    juce::String error;
    queued (pending.queue (std::move (data), name, error), error);
}

// An error is shown whether or not something was queued, but loading is raised only for queued
// data, as decodePending is what lowers it again.
void ConvolverModule::queued (bool wasQueued, const juce::String& error)
{
    if (error.isNotEmpty())
    {
        const juce::SpinLock::ScopedLockType lock (irLock);
        errorText = error;
    }
    if (! wasQueued)
        return;
    loading = true;
    notify();
}

// Buffer, rate, name and version change under one lock, so the worker can't pair a buffer with
// another one's rate. irReady is not touched: a response that is already playing goes on until the
// worker has loaded the new one.
void ConvolverModule::setImpulseResponse (std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate,
                                          const juce::String& name)
{
    {
        const juce::SpinLock::ScopedLockType lock (irLock);
        irBuffer = std::move (buffer);
        irSampleRate = rate;
        irName = name;
        errorText.clear();
        ++irVersion;
    }
    ++sampleVersion;
    notify();
}

// The sound does not stop dead: process sees irReady fall and fades the wet part out. If the
// worker is preparing this buffer now, its own shared pointer keeps the samples alive.
void ConvolverModule::clearImpulseResponse()
{
    {
        const juce::SpinLock::ScopedLockType lock (irLock);
        irBuffer.reset();
        view.reset();
        irName.clear();
        // Under the lock, so a preparation finishing now cannot switch the
        // cleared response back on.
        irReady = false;
        ++irVersion;
    }
    ++sampleVersion;
    // The worker is left to find the new version on its next pass.
}

// The worker publishes a new View instead of changing an old one, so a caller can go on reading
// the one it holds without the lock.
std::shared_ptr<const ConvolverModule::View> ConvolverModule::getView() const
{
    const juce::SpinLock::ScopedLockType lock (irLock);
    return view;
}

juce::String ConvolverModule::getErrorText() const
{
    const juce::SpinLock::ScopedLockType lock (irLock);
    return errorText;
}

//==============================================================================
void ConvolverModule::run()
{
    while (! threadShouldExit())
    {
        // Decoding comes first, so a new file is decoded and prepared in the same pass. The pass
        // is counted after both, which waitUntilReadyForOfflineRender relies on.
        decodePending();
        if (threadShouldExit())
            return;
        prepareImpulseResponse();
        ++workerPasses;
        // The timeout is how a turned Length, Reverse or Normalize knob is noticed when nobody
        // calls notify.
        wait (120);
    }
}

juce::String ConvolverModule::waitUntilReadyForOfflineRender (Clock::time_point giveUpAt)
{
    // Unprepared, the worker has not started and nothing plays.
    if (! isThreadRunning())
        return {};
    // One finished pass is not enough, as it may have read the knobs before this call. If seen is
    // 7, pass 8 could already be running, but pass 9 starts after it and so sees the current
    // state.
    const int seen = workerPasses.load();
    while (loading.load() || workerPasses.load() < seen + 2)
    {
        // The running check ends the wait if the worker stops, since the count would then stand
        // still. An empty string means success, any other text is the reason for failure.
        if (Clock::now() > giveUpAt || ! isThreadRunning())
            return "its impulse response was not prepared";
        // Wakes the worker at once, where it would otherwise sleep up to 120 ms between passes.
        notify();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    convolution.settle();
    return {};
}

void ConvolverModule::decodePending()
{
    auto taken = pending.take();
    if (! taken.any)
        return;

    // The text is stored before loading falls, so whoever waits for loading finds the reason
    // already there.
    const auto fail = [this] (const juce::String& text) {
        {
            const juce::SpinLock::ScopedLockType lock (irLock);
            errorText = text;
        }
        loading = false;
    };

    // A chosen file whose reading gives no bytes is let go without a word:
    // the response that plays and the card's text stay as they are.
    if (taken.noBytes)
    {
        loading = false;
        return;
    }
    if (taken.data == nullptr)
        return fail (taken.error);
    juce::String error;
    double rate = 0.0;
    auto buffer = decodeResponse (*taken.data, rate, error, [this] { return threadShouldExit(); });
    // The response is in place before loading falls. No buffer and no error text means the decode
    // was stopped because the thread is to exit, so nothing is reported.
    if (buffer != nullptr)
        setImpulseResponse (std::move (buffer), rate, taken.name);
    else if (error.isNotEmpty())
        return fail (error);
    loading = false;
}

std::shared_ptr<juce::AudioBuffer<float>> ConvolverModule::decodeResponse (const juce::MemoryBlock& data, double& rate,
                                                                            juce::String& error,
                                                                            const std::function<bool()>& shouldStop)
{
    // Set in advance, so the plain early returns below carry this text. It is cleared on success
    // and when shouldStop ends the decode; rate is written on success alone.
    error = "Can't read that file";
    if ((juce::int64) data.getSize() > maxFileBytes)
    {
        error = "That file is too large";
        return nullptr;
    }
    auto reader = createSoundFileReader (data.getData(), data.getSize());
    if (reader == nullptr || reader->lengthInSamples < 2 || ! isPlausibleSoundFileRate (reader->sampleRate))
        return nullptr;

    // The header's rate: a FLAC stream may restate its stream info while it is
    // decoded, and the reader then takes whatever it says.
    const double fileRate = reader->sampleRate;
    const int channels = reader->numChannels == 0 ? 1 : (int) std::min (reader->numChannels, 2u);
    // What the bytes hold: a data chunk cut short is read up to where it ends.
    const double longest = std::floor (fileRate * maxSeconds);
    const juce::int64 held = framesHeld (*reader, data.getData(), data.getSize());
    // Compared as double, like the limit in boundResponse, so that the cast is made only for a
    // value already known to be no larger than held.
    const juce::int64 length = (double) held < longest ? held : (juce::int64) longest;
    if (length < 2 || length > std::numeric_limits<int>::max())
        return nullptr;

    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, (int) length);
    // In pieces, so a module being destroyed does not wait for a long decode.
    constexpr int chunk = 65536;
    // 150000 frames are read as 65536, 65536 and 18928, with shouldStop asked before each piece.
    for (juce::int64 start = 0; start < length; start += chunk)
    {
        if (shouldStop && shouldStop())
        {
            error.clear();
            return nullptr;
        }
        const int count = (int) std::min<juce::int64> (chunk, length - start);
        reader->read (buffer.get(), (int) start, count, start, true, channels > 1);
    }
    // A float file may carry NaN or infinities: they would silence the wet path.
    for (int c = 0; c < channels; ++c)
        for (auto* x = buffer->getWritePointer (c), *end = x + length; x != end; ++x)
            if (! std::isfinite (*x))
                *x = 0.0f;
    rate = fileRate;
    error.clear();
    return buffer;
}

void ConvolverModule::prepareImpulseResponse()
{
    const float length = knobs[(size_t) pLength], reverse = knobs[(size_t) pReverse], normalize = knobs[(size_t) pNormalize];
    const int version = irVersion.load();
    // The exchange comes first in the test, so a forced pass uses up the flag even if something
    // else has changed too. With no flag and nothing changed, the pass ends here.
    if (! forceReprepare.exchange (false) && version == preparedVersion && length == preparedLength
        && reverse == preparedReverse && normalize == preparedNormalize)
        return;

    std::shared_ptr<juce::AudioBuffer<float>> source;
    double rate = 0.0;
    juce::String name;
    int sourceVersion = 0;
    {
        // The version is read again together with the buffer, since it may have risen after the
        // check above; from here on sourceVersion names exactly this buffer.
        const juce::SpinLock::ScopedLockType lock (irLock);
        source = irBuffer;
        rate = irSampleRate;
        name = irName;
        sourceVersion = irVersion.load();
    }
    // Noted before the work starts, so a knob or response changed meanwhile differs from these
    // values on the next pass and is prepared then.
    preparedVersion = sourceVersion;
    preparedLength = length;
    preparedReverse = reverse;
    preparedNormalize = normalize;

    if (source == nullptr || source->getNumSamples() < 2 || rate <= 0.0)
    {
        irReady = false;
        return;
    }

    const int n = source->getNumSamples(), channels = source->getNumChannels();
    // With 96000 samples and Length at 25 %, keep is 24000. At least two samples remain, however
    // short the response.
    int keep = (int) std::lround (n * juce::jlimit (0.01, 1.0, (double) length * 0.01));
    keep = keep < 2 ? 2 : juce::jmin (keep, n);
    juce::AudioBuffer<float> prepared (channels, keep);
    for (int c = 0; c < channels; ++c)
        prepared.copyFrom (c, 0, *source, c, 0, keep);

    if (keep < n)
    {
        // A trimmed response would end on a step and click, so its last 10 ms ramp down, or its
        // last tenth if that is shorter. At 48000 Hz and 24000 samples kept, the fade takes 480.
        const int fade = juce::jmin ((int) std::floor (rate * 0.01), keep / 10);
        if (fade >= 2)
            for (int c = 0; c < channels; ++c)
            {
                auto* x = prepared.getWritePointer (c) + keep - fade;
                for (int i = 0; i < fade; ++i)
                    x[i] *= 1.0f - (float) i / (float) fade;
            }
    }
    // Reversing after the trim keeps the beginning of the file, not its end, and turns the
    // fade-out into a fade-in.
    if (reverse > 0.5f)
        prepared.reverse (0, keep);
    if (normalize > 0.5f)
    {
        // The sum of squares, averaged over the channels, is brought to 0.36: an energy of 4 gives
        // a gain of 0.6 / 2 = 0.3. One gain for both channels keeps their balance, and a
        // near-silent response is left as it is, which also avoids dividing by zero.
        double energy = 0.0;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < keep; ++i)
                energy += (double) prepared.getSample (c, i) * prepared.getSample (c, i);
        energy /= channels;
        if (energy > 1.0e-12)
            prepared.applyGain ((float) (0.6 / std::sqrt (energy)));
    }

    auto newView = std::make_shared<View>();
    newView->name = name;
    newView->seconds = keep / rate;
    newView->channels = channels;
    // A tiny floor instead of zero, so a silent response does not divide by zero below.
    float largest = 1.0e-9f;
    for (int j = 0; j < 160; ++j)
    {
        // The response is split into 160 slices for the peaks. With fewer samples than slices some
        // would be empty, so b is at least a + 1 and neighbours may then share a sample.
        const int a = (int) ((juce::int64) keep * j / 160);
        const int b = juce::jmin (keep, juce::jmax (a + 1, (int) ((juce::int64) keep * (j + 1) / 160)));
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c)
            peak = juce::jmax (peak, prepared.getMagnitude (c, a, b - a));
        newView->peaks[j] = peak;
        largest = juce::jmax (largest, peak);
    }
    // The square root lifts quiet tails: a slice at 0.25 of the largest peak is stored as 0.5.
    for (auto& peak : newView->peaks)
        peak = std::sqrt (peak / largest);

    // The buffer is moved away here, so the view had to be taken from it first.
    convolution.load (std::move (prepared), rate);

    // Published only if nothing replaced or cleared the response meanwhile;
    // otherwise the next pass prepares the newer one.
    const juce::SpinLock::ScopedLockType lock (irLock);
    if (irVersion.load() != sourceVersion)
        return;
    view = std::move (newView);
    irReady = true;
}

BRIMVALE_REGISTER_MODULE (ConvolverModule, makeConvolverInfo)

} // namespace brimvale
