/*
 * Builds a response from a recorded take or a loaded sound file and runs Audio In through it. One
 * worker thread does the slow steps in a fixed order: read a queued file, collect a finished take,
 * forge, shape. Other threads queue work, set flags and wake it, while process handles one frame
 * per call and never waits. The source, raw response, view and status text are shared under
 * stateLock; flags and counters are atomics. prepare must come first, since it starts the worker.
 */
#include "modules/fx/TailwrightModule.h"

#include "engine/ModuleRegistry.h"
#include "engine/SampleArchive.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace brimvale
{
// The order of params must match enum Param, because knobs and info->params are indexed by it:
// pFft is 5 and FFT is the sixth entry pushed.
static ModuleInfo makeTailwrightInfo()
{
    ModuleInfo m;
    m.id = "fx.tailwright";
    m.name = "Tailwright";
    m.description = "Forges an impulse response from a sound and convolves Audio In with it. REC records Rec In (up "
                    "to three minutes, STOP ends the take); LOAD takes a sound file instead and Range Start / End "
                    "pick up to three minutes of it. Character is the heart: low keeps only the smooth tone of the "
                    "source (a room, a cabinet), high keeps its harmonics, so noise through it sings the source's "
                    "chord. The forged IR is saved with the patch - the source sound is not. Until something is "
                    "forged, Audio In passes dry. 64 samples of latency.";
    m.category = effects;
    m.sortOrder = 63;
    m.ports = { PortInfo::audioIn ("recIn", "Rec In"), PortInfo::audioIn ("audioIn", "Audio In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };

    // Mix and Output do not go through this and stay modulatable, which is why process reads them
    // with getParamValue and Gain Match with knob.
    const auto fixed = [] (ParamInfo p) {
        p.modulatable = false;
        return p;
    };
    m.params.push_back (fixed (ParamInfo ("character", "Character", 0.0f, 100.0f, 75.0f, 0, "%", false, 1.0f)));
    m.params.push_back (fixed (ParamInfo ("length", "Length", 5.0f, 4000.0f, 400.0f, 0, "ms", true, 1.0f)));
    m.params.push_back (fixed (ParamInfo ("decay", "Decay", 0.0f, 100.0f, 0.0f, 0, "%", false, 1.0f)));
    m.params.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 0, "%", false, 1.0f));
    m.params.push_back (ParamInfo ("output", "Output", -24.0f, 24.0f, 0.0f, 0, "dB"));
    m.params.push_back (fixed (ParamInfo::makeStepped ("fft", "FFT", { "4k", "8k", "16k", "32k", "64k", "128k", "256k", "512k" }, 6, 1)));
    m.params.push_back (fixed (ParamInfo ("stretch", "Stretch", 0.25f, 4.0f, 1.0f, 1, "x", true)));
    m.params.push_back (fixed (ParamInfo ("predelay", "Predelay", 0.0f, 250.0f, 0.0f, 1, "ms")));
    m.params.push_back (fixed (ParamInfo ("tilt", "Tilt", -6.0f, 6.0f, 0.0f, 1, "dB")));
    m.params.push_back (fixed (ParamInfo ("width", "Width", 0.0f, 200.0f, 100.0f, 1, "%", false, 1.0f)));
    m.params.push_back (fixed (ParamInfo ("lowCut", "Low Cut", 20.0f, 2000.0f, 30.0f, 2, "Hz", true, 1.0f)));
    m.params.push_back (fixed (ParamInfo ("highCut", "High Cut", 500.0f, 20000.0f, 20000.0f, 2, "Hz", true, 1.0f)));
    m.params.push_back (fixed (ParamInfo::makeRangeEnd ("rangeStart", "Range Start", 0.0f, 100.0f, 0.0f, 3, "%", 5)));
    m.params.push_back (fixed (ParamInfo::makeRangeEnd ("rangeEnd", "Range End", 0.0f, 100.0f, 100.0f, 4, "%", 5)));
    const std::tuple<const char*, const char*, juce::StringArray, int> choices[] = {
        { "linear", "Phase", { "Minimum Phase", "Linear Phase" }, 0 },
        { "reverse", "Reverse", { "Forward", "Reverse" }, 0 },
        { "match", "Gain Match", { "Raw Level", "Gain Match" }, 1 },
    };
    for (const auto& [id, name, options, def] : choices)
    {
        auto p = fixed (ParamInfo::makeChoice (id, name, options, def, 5, 2));
        p.hidden = true;
        m.params.push_back (p);
    }
    return m;
}

namespace
{
// -6 gives 10^(-0.3), about 0.5. At -100 or below the result is exactly zero, and a NaN fails the
// comparison and gives zero too.
float dbGain (float db) noexcept { return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f; }

// Folds one chunk into 400 min/max pairs, channels merged. The pairs start at zero, so slots that
// no sample lands in stay flat.
void addToOverview (TailwrightModule::SourceInfo& info, const juce::AudioBuffer<float>& chunk, int count,
                    juce::int64 position, juce::int64 total)
{
    for (int c = 0; c < chunk.getNumChannels(); ++c)
    {
        const float* x = chunk.getReadPointer (c);
        for (int j = 0; j < count; ++j)
        {
            // Worked in 64 bits, since position times 400 leaves the int range after about 5.4
            // million samples. Frame 500 of 1000 lands in slot 200, frame 999 in slot 399.
            const int slot = (int) juce::jlimit<juce::int64> (0, 399, (position + j) * 400 / std::max<juce::int64> (total, 1));
            info.minOverview[slot] = juce::jmin (info.minOverview[slot], x[j]);
            info.maxOverview[slot] = juce::jmax (info.maxOverview[slot], x[j]);
        }
    }
}
} // namespace

// 65.5 gives 1 minute and 5.5 seconds, printed as "1:05.5". Negative times count as zero.
juce::String formatMinutesSeconds (double t)
{
    t = juce::jmax (t, 0.0);
    const int minutes = (int) (t / 60.0);
    const double seconds = t - 60.0 * minutes;
    return juce::String (minutes) + ":" + (seconds < 10.0 ? "0" : "") + juce::String (seconds, 1);
}

TailwrightModule::TailwrightModule()
    : juce::Thread ("Tailwright forge"), convolution (2048, nullptr)
{
}

// The worker uses this object's members, so it must end before they are destroyed. notify cuts
// short its pause between passes, and stopThread gives it five seconds to reach an exit check.
TailwrightModule::~TailwrightModule()
{
    signalThreadShouldExit();
    notify();
    stopThread (5000);
}

std::unique_ptr<juce::AudioFormatReader> TailwrightModule::createSourceReader (const juce::MemoryBlock& data)
{
    auto reader = createSoundFileReader (data.getData(), data.getSize());
    // A rate that is not a positive number is a damaged header.
    if (reader != nullptr && ! isPlausibleSoundFileRate (reader->sampleRate))
        reader.reset();
    return reader;
}

//==============================================================================
void TailwrightModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    currentRate = newSampleRate;
    // A take in progress ends here, because its samples were captured at the old rate. recordRate
    // still holds that rate, so the part already recorded can become a source.
    if (recording.exchange (false))
        recordFinishPending = true;
    convolution.prepare (newSampleRate);
    prepared = true;
    // One-pole coefficients with time constants of 20 ms and 30 ms. At 48 kHz the first is 1 -
    // exp(-1/960), about 0.00104 per sample.
    fadeCoeff = 1.0 - std::exp (-1.0 / (0.02 * newSampleRate));
    smoothCoeff = 1.0 - std::exp (-1.0 / (0.03 * newSampleRate));
    reset();
    reshapeRequested = true;
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
    notify();
}

void TailwrightModule::reset()
{
    // The smoothers jump to their targets, so nothing glides in from stale values. The gain match
    // expression must stay equal to the one in process, or the level would drift after a reset.
    convolution.clearBlocks();
    wetFade = irLoaded.load() ? 1.0 : 0.0;
    gainMatchSmoothed = knob (pMatch) > 0.5f ? juce::jlimit (0.001f, 20.0f, gainMatchFactor.load() * 0.3f) : 1.0f;
    mixSmoothed = getParamValue (pMix) * 0.01f;
    outputSmoothed = dbGain (getParamValue (pOutput));
    convolution.tryReset();
}

void TailwrightModule::process (const StereoFrame* in, StereoFrame* out)
{
    // in[0] is Rec In and in[1] is Audio In. NaN and infinity become silence, because convolution
    // would spread one bad sample over many output samples.
    const float a = std::isfinite (in[1].left) ? in[1].left : 0.0f;
    const float b = std::isfinite (in[1].right) ? in[1].right : 0.0f;

    if (recording.load (std::memory_order_relaxed))
    {
        // Only this thread advances the count during a take, so a relaxed read is enough. The
        // release store follows both sample writes, so a reader that acquires the count also sees
        // the samples below it.
        const int n = recordedSamples.load (std::memory_order_relaxed);
        if (n < recordBuffer.getNumSamples())
        {
            recordBuffer.setSample (0, n, std::isfinite (in[0].left) ? in[0].left : 0.0f);
            recordBuffer.setSample (1, n, std::isfinite (in[0].right) ? in[0].right : 0.0f);
            recordedSamples.store (n + 1, std::memory_order_release);
        }
        else
        {
            // The buffer is full, at 48 kHz after 8,640,000 frames. The worker is not woken from
            // here; it finds the flag on a later pass.
            recording = false;
            recordFinishPending = true;
        }
    }

    const bool loaded = irLoaded.load (std::memory_order_acquire);
    // With no response the input passes undelayed and the engine is skipped. After a clear this
    // begins once the fade has died away: 1 down to 0.0001 takes about 9.2 time constants, or 184
    // ms.
    if (! loaded && wetFade < 0.0001)
    {
        wetFade = 0.0;
        out[0] = { a, b };
        return;
    }
    wetFade += ((loaded ? 1.0 : 0.0) - wetFade) * fadeCoeff;

    const float matchTarget = knob (pMatch) > 0.5f ? juce::jlimit (0.001f, 20.0f, gainMatchFactor.load (std::memory_order_relaxed) * 0.3f) : 1.0f;
    gainMatchSmoothed += (matchTarget - gainMatchSmoothed) * smoothCoeff;
    mixSmoothed += (juce::jlimit (0.0f, 1.0f, getParamValue (pMix) * 0.01f) - mixSmoothed) * smoothCoeff;
    outputSmoothed += (dbGain (getParamValue (pOutput)) - outputSmoothed) * smoothCoeff;
    const float fade = (float) wetFade, mix = (float) mixSmoothed;

    // The engine runs on every block; before a response arrives it plays its
    // own pass-through, which the fade above keeps silent.
    float dL, dR, wL, wR;
    // dL and dR are the dry signal delayed by the engine, so they line up with the wet signal and
    // mixing the two does not comb.
    convolution.push (a, b, true, dL, dR, wL, wR);

    const float wet = (float) (outputSmoothed * gainMatchSmoothed * mixSmoothed);
    // Mix balances wet against delayed dry, then fade crosses from the undelayed input to that
    // sum. With fade at 1 and mix at 0.25, a quarter of the gained wet joins three quarters of the
    // dry. Output and gain match scale only the wet part.
    out[0] = { (wet * wL + (1.0f - mix) * dL) * fade + (1.0f - fade) * a,
               (wet * wR + (1.0f - mix) * dR) * fade + (1.0f - fade) * b };
}

//==============================================================================
void TailwrightModule::toggleRecording()
{
    if (recording.exchange (false))
    {
        recordFinishPending = true;
        notify();
        return;
    }
    // The worker may still be copying the last take, so a new one cannot start until it has
    // finished with the buffer.
    if (recordFinishPending.load())
        return;
    const juce::ScopedLock lock (recordLock);
    // process writes to recordBuffer without a lock, so the buffer may be resized only while
    // recording is off.
    const int capacity = (int) (currentRate.load() * maxTakeSeconds);
    if (recordBuffer.getNumSamples() != capacity || recordBuffer.getNumChannels() != 2)
        recordBuffer.setSize (2, capacity);
    // recording is set last: process writes as soon as it sees the flag, and by then the buffer,
    // rate and zeroed count must be ready.
    recordRate = currentRate.load();
    recordedSamples = 0;
    recording = true;
}

double TailwrightModule::recordedSeconds() const noexcept
{
    const double r = recordRate.load();
    return r > 0.0 ? recordedSamples.load() / r : 0.0;
}

void TailwrightModule::clearAll()
{
    // Dropping recordFinishPending makes takeRecording discard a take it has not yet copied.
    recording = false;
    recordFinishPending = false;
    {
        const juce::SpinLock::ScopedLockType lock (stateLock);
        source.reset();
        sourceInfo.reset();
        rawIr.reset();
        view.reset();
        statusText.clear();
        ++sourceSerial;
        ++rawGeneration;
        // Under the lock, so a shape pass finishing now cannot switch it back on.
        irLoaded = false;
    }
    ++sampleVersion;
    notify();
}

void TailwrightModule::chooseSourceFile()
{
    // fileChooser is a member because the dialog stays open after this returns. The module may be
    // deleted meanwhile, so the callback holds a weak reference and does nothing once it is null.
    fileChooser = std::make_unique<juce::FileChooser> ("Load a sound to forge", juce::File(),
                                                       "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    juce::WeakReference<SynthModule> weak (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [weak] (const juce::FileChooser& chooser) {
                                  if (auto* module = dynamic_cast<TailwrightModule*> (weak.get()))
                                      module->queueSourceFile (chooser.getResult());
                              });
}

void TailwrightModule::queueSourceFile (const juce::File& file)
{
    juce::String error;
    queued (pendingFile.queue (file, error), error);
}

void TailwrightModule::setPendingFile (std::shared_ptr<juce::MemoryBlock> data, const juce::String& name)
{
    juce::String error;
    queued (pendingFile.queue (std::move (data), name, error), error);
}

// Shared end of both queue calls. An error is shown whether or not the file was queued, but only a
// queued file raises readingFile, which the worker lowers when it has read the file or given up.
void TailwrightModule::queued (bool wasQueued, const juce::String& error)
{
    if (error.isNotEmpty())
        setStatus (error);
    if (! wasQueued)
        return;
    readingFile = true;
    notify();
}

void TailwrightModule::setStatus (const juce::String& text)
{
    const juce::SpinLock::ScopedLockType lock (stateLock);
    statusText = text;
}

// Returns a counted reference, so the caller can go on reading the object after the lock is
// released, even if a new source replaces it. The view and source info getters rely on the same
// thing.
std::shared_ptr<const TailwrightModule::Source> TailwrightModule::getSource() const
{
    const juce::SpinLock::ScopedLockType lock (stateLock);
    return source;
}

std::shared_ptr<const TailwrightModule::SourceInfo> TailwrightModule::getSourceInfo() const
{
    const juce::SpinLock::ScopedLockType lock (stateLock);
    return sourceInfo;
}

std::shared_ptr<const TailwrightModule::IRView> TailwrightModule::getView() const
{
    const juce::SpinLock::ScopedLockType lock (stateLock);
    return view;
}

juce::String TailwrightModule::getStatusText() const
{
    const juce::SpinLock::ScopedLockType lock (stateLock);
    return statusText;
}

// Gives the range in order even when the knobs are crossed. With a 600 s source, 10 % and 90 %
// give 60 to 540, which the three-minute cap cuts to 60 to 240.
std::pair<double, double> TailwrightModule::getSelectedRange() const
{
    const auto info = getSourceInfo();
    const double d = info != nullptr ? info->seconds : 0.0;
    if (! (d > 0.0))
        return { 0.0, 0.0 };
    double start = d * juce::jlimit (0.0, 1.0, (double) knob (pRangeStart) / 100.0);
    double end = d * juce::jlimit (0.0, 1.0, (double) knob (pRangeEnd) / 100.0);
    if (start > end)
        std::swap (start, end);
    end = juce::jmin (end, start + maxTakeSeconds);
    // A selection is at least 20 ms. With both knobs at 100 % of a 10 s source, end stays at 10
    // and start moves back to 9.98; a source shorter than 20 ms is taken whole.
    if (end - start < 0.02)
    {
        end = juce::jmin (start + 0.02, d);
        start = juce::jmax (end - 0.02, 0.0);
    }
    return { start, juce::jmax (end, start) };
}

//==============================================================================
bool TailwrightModule::hasSampleToSave() const
{
    const juce::SpinLock::ScopedLockType lock (stateLock);
    return rawIr != nullptr;
}

// Takes a snapshot under the lock and trims outside it, so the spin lock is not held during an
// audio copy. rate is written even when null is returned.
std::shared_ptr<juce::AudioBuffer<float>> TailwrightModule::getEmbeddedSample (double* rate) const
{
    std::shared_ptr<juce::AudioBuffer<float>> raw;
    double r = 0.0;
    bool linear = false;
    {
        const juce::SpinLock::ScopedLockType lock (stateLock);
        raw = rawIr;
        r = rawIrRate;
        linear = rawIrLinear;
    }
    if (rate != nullptr)
        *rate = r;
    if (raw == nullptr)
        return nullptr;
    // The patch keeps a quarter more than the chosen length.
    const juce::int64 keep = 64 + (juce::int64) (1.25 * knob (pLength) * 0.001 * r);
    // At 48 kHz and 400 ms, keep is 64 + 24000 = 24064 frames. A response no longer than that is
    // returned shared, not copied.
    if (keep >= raw->getNumSamples())
        return raw;
    const int k = (int) keep;
    auto trimmed = std::make_shared<juce::AudioBuffer<float>> (raw->getNumChannels(), k);
    // A linear-phase response is centred, so both ends are cut equally: 65536 frames trimmed to
    // 24064 start at 20736. Otherwise only the tail is cut.
    const int from = linear ? (raw->getNumSamples() - k) / 2 : 0;
    for (int c = 0; c < raw->getNumChannels(); ++c)
        trimmed->copyFrom (c, 0, *raw, c, from, k);
    return trimmed;
}

// A refused sample leaves the present response in place. The buffer does not carry its phase type,
// so that comes from the Phase knob, which must already hold the patch's value.
void TailwrightModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    if (sample == nullptr || sample->getNumSamples() <= 15 || sample->getNumChannels() < 1
        || ! isPlausibleSoundFileRate (rate))
        return;
    // Kept as stored: the shape pass reads the first two channels and the length it needs.
    storeRawIr (std::move (sample), rate, knob (pLinear) > 0.5f);
    notify();
}

void TailwrightModule::storeRawIr (std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate, bool linear)
{
    {
        // These change under one lock, so getEmbeddedSample cannot pair a new buffer with the old
        // rate or phase flag.
        const juce::SpinLock::ScopedLockType lock (stateLock);
        rawIr = std::move (buffer);
        rawIrRate = rate;
        rawIrLinear = linear;
        ++rawGeneration;
    }
    ++sampleVersion;
}

//==============================================================================
void TailwrightModule::run()
{
    // The order lets a new file or take reach the finished response within one pass. Exit is
    // checked between steps because a step can be long.
    while (! threadShouldExit())
    {
        auto taken = pendingFile.take();
        if (taken.data != nullptr)
            readPendingFile (std::move (taken.data), taken.name);
        else if (taken.any)
        {
            // A file that gives no bytes is let go without a word: the source,
            // the response and the card's text stay as they are.
            if (! taken.noBytes)
                setStatus (taken.error);
            readingFile = false;
        }
        if (threadShouldExit())
            return;
        if (recordFinishPending.load() && ! recording.load())
            takeRecording();
        if (threadShouldExit())
            return;
        forge();
        if (threadShouldExit())
            return;
        shape();
        ++workerPasses;
        wait (50);
    }
}

juce::String TailwrightModule::waitUntilReadyForOfflineRender (Clock::time_point giveUpAt)
{
    // Unprepared, the forge thread has not started and nothing plays.
    if (! isThreadRunning())
        return {};
    // With seen at 7, the pass that ends as 8 may have begun before this call and missed a change;
    // the one that ends as 9 began after it.
    const int seen = workerPasses.load();
    while (readingFile.load() || workerPasses.load() < seen + 2)
    {
        if (Clock::now() > giveUpAt || ! isThreadRunning())
            return "its response was not forged";
        notify();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    convolution.settle();
    return {};
}

void TailwrightModule::readPendingFile (std::shared_ptr<juce::MemoryBlock> data, const juce::String& name)
{
    auto reader = createSourceReader (*data);
    // An uncompressed file holds no more frames than its bytes allow: a data
    // chunk cut short is read up to where it ends.
    const juce::int64 length = reader != nullptr ? framesHeld (*reader, data->getData(), data->getSize()) : 0;
    // A missing reader gives length zero, so this test covers unreadable and very short files
    // alike, and reader is valid below it. The old source stays.
    if (length < 32)
    {
        setStatus ("Can't read that file");
        readingFile = false;
        return;
    }
    const int channels = juce::jlimit (1, 2, (int) reader->numChannels);

    // The header's rate: a FLAC stream may restate its stream info while it is
    // decoded, and the reader then takes whatever it says.
    const double fileRate = reader->sampleRate;
    auto info = std::make_shared<SourceInfo>();
    info->name = name;
    info->seconds = (double) length / fileRate;
    constexpr int chunk = 65536;
    juce::AudioBuffer<float> buffer (channels, chunk);
    // The whole file is decoded once, chunk by chunk, only to draw the overview. The source keeps
    // the file's bytes, not the decoded audio.
    for (juce::int64 start = 0; start < length; start += chunk)
    {
        if (threadShouldExit())
            return;
        const int count = (int) std::min<juce::int64> (chunk, length - start);
        reader->read (&buffer, 0, count, start, true, channels > 1);
        addToOverview (*info, buffer, count, start, length);
    }

    auto newSource = std::make_shared<Source>();
    newSource->fileData = std::move (data);
    newSource->sampleRate = fileRate;
    newSource->numSamples = length;
    newSource->numChannels = channels;
    // 18000 is 180 s times 100 %: a 600 s file ends at 30 %, a 100 s file at 100 %. The range is
    // set before publishing, so the panel finds the new values when the serial changes.
    setParameter ("rangeStart", 0.0f);
    setParameter ("rangeEnd", (float) juce::jmin (100.0, 18000.0 / juce::jmax (info->seconds, 0.001)));
    publishSource (std::move (newSource), std::move (info));
    readingFile = false;
}

void TailwrightModule::takeRecording()
{
    // process may have seen recording still on just before it was cleared; the pause gives that
    // last write time to finish before the count is read.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const int n = recordedSamples.load (std::memory_order_acquire);
    if (n < 256)
    {
        recordFinishPending = false;
        return;
    }
    auto take = std::make_shared<juce::AudioBuffer<float>>();
    {
        const juce::ScopedLock lock (recordLock);
        // The flag is tested again because clearAll may have cancelled the take during the pause.
        if (recordBuffer.getNumSamples() < n || recordBuffer.getNumChannels() < 2 || ! recordFinishPending.load())
        {
            recordFinishPending = false;
            return;
        }
        take->setSize (2, n);
        for (int c = 0; c < 2; ++c)
            take->copyFrom (c, 0, recordBuffer, c, 0, n);
    }
    auto info = std::make_shared<SourceInfo>();
    info->name = "Recording";
    info->seconds = n / recordRate.load();
    addToOverview (*info, *take, n, 0, n);

    auto newSource = std::make_shared<Source>();
    newSource->audio = std::move (take);
    newSource->sampleRate = recordRate.load();
    newSource->numSamples = n;
    newSource->numChannels = 2;
    setParameter ("rangeStart", 0.0f);
    setParameter ("rangeEnd", 100.0f);
    publishSource (std::move (newSource), std::move (info));
    // Lowered last: until then toggleRecording refuses a new take, which would change recordRate
    // and the buffer.
    recordFinishPending = false;
}

// The source carries the number the counter is about to reach: from 4, both end at 5. Clearing the
// status removes an earlier file error from the card.
void TailwrightModule::publishSource (std::shared_ptr<Source> newSource, std::shared_ptr<SourceInfo> info)
{
    const juce::SpinLock::ScopedLockType lock (stateLock);
    newSource->serial = sourceSerial.load() + 1;
    source = std::move (newSource);
    sourceInfo = std::move (info);
    statusText.clear();
    ++sourceSerial;
}

BRIMVALE_REGISTER_MODULE (TailwrightModule, makeTailwrightInfo)

} // namespace brimvale
