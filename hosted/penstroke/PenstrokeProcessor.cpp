#include "hosted/penstroke/PenstrokeProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace brvl_penstroke
{
namespace
{
// Writes the export image to exactly the file given: a 24-bit stereo FLAC at
// level 8. It goes to a file beside it first and replaces it only when
// whole, so a failed export keeps the file that was there.
bool writeExportFile (const juce::AudioBuffer<float>& image, double rate, const juce::File& file)
{
    if (image.getNumSamples() < 1 || image.getNumChannels() < 2 || file == juce::File() || file.isDirectory())
        return false;
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile(), 32768);
    if (! stream->openedOk())
        return false;
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), rate, 2, 24, {}, 8));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    const bool written = writer->writeFromFloatArrays (image.getArrayOfReadPointers(), 2, image.getNumSamples());
    writer.reset();
    return written && temp.getFile().getSize() > 0 && temp.overwriteTargetFileWithTemporary();
}
} // namespace

void PenstrokeRenderThread::run()
{
    if (threadShouldExit())
        return;
    while (! threadShouldExit())
    {
        owner.renderPending();
        if (! threadShouldExit())
            wait (-1);
    }
}

void PenstrokeExportThread::run()
{
    juce::File target;
    std::function<void (bool)> done;
    {
        const juce::ScopedLock held (jobLock);
        target = file;
        done = std::move (onDone);
    }
    auto image = owner.renderExportImage ([this] { return threadShouldExit(); });
    bool ok = false;
    if (image.getNumSamples() > 0)
        ok = writeExportFile (image, PenstrokeAudioProcessor::exportRate, target);
    if (! threadShouldExit() && done)
        done (ok);
    owner.exporting = false;
}

PenstrokeAudioProcessor::PenstrokeAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    renderThread.startThread (juce::Thread::Priority::low);
}

PenstrokeAudioProcessor::~PenstrokeAudioProcessor()
{
    exportThread.signalThreadShouldExit();
    stopRendering();
    exportThread.stopThread (10000);
}

bool PenstrokeAudioProcessor::stopRendering()
{
    // The request goes up before the count is taken: the render thread
    // publishes its count before each look at the request, so it stops at
    // the first check after the count taken here.
    renderThread.signalThreadShouldExit();
    if (grainsAtStopRequest.load() < 0)
        grainsAtStopRequest.store (grainsRendered.load());
    renderThread.notify();
    passReleased.signal();
    // Every pass checks for the exit within 256 grains, so this ends soon.
    return renderThread.stopThread (10000);
}

PenstrokeAudioProcessor::RenderWork PenstrokeAudioProcessor::getRenderWork() const
{
    RenderWork w;
    w.passes = passesBegun.load();
    w.grains = grainsRendered.load();
    const auto atStop = grainsAtStopRequest.load();
    w.grainsAfterStopRequest = atStop < 0 ? 0 : w.grains - atStop;
    return w;
}

bool PenstrokeAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void PenstrokeAudioProcessor::prepareToPlay (double rate, int)
{
    // A rate that is no usable number keeps the image there is; beyond
    // 768 kHz no interface runs, and 30 s of image would need gigabytes.
    if (! std::isfinite (rate) || rate <= 0.0 || rate > 768000.0)
        return;
    if (std::abs (rate - sampleRate.load()) > 0.5)
    {
        sampleRate = rate;
        fullRenderRequested = true;
        wakeRenderThread();
    }
}

void PenstrokeAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    if (! buffer.hasBeenCleared())
        buffer.clear();

    if (backReady.load())
    {
        const juce::ScopedTryLock attempt (swapLock);
        if (attempt.isLocked() && backReady.exchange (false))
            std::swap (frontBuffer, backBuffer);
    }

    if (! playing.load())
        return;
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : sampleRate.load();
    if (rate <= 0.0)
        return;
    if (seekPending.exchange (false))
    {
        playPosition = (juce::int64) (rate * seekTargetSeconds.load());
        playheadSeconds = seekTargetSeconds.load();
    }

    // Until the first image is published the playhead runs over silence; a
    // new image is taken where the playhead is.
    const int blockLength = buffer.getNumSamples();
    if (frontBuffer != nullptr && frontBuffer->getNumSamples() > 0)
    {
        const auto length = (juce::int64) frontBuffer->getNumSamples();
        const auto start = std::min (playPosition, length);
        const int n = (int) std::min<juce::int64> (length - start, blockLength);
        if (n >= 1)
            for (int c = 0; c < std::min (buffer.getNumChannels(), 2); ++c)
            {
                const int source = std::min (c, frontBuffer->getNumChannels() - 1);
                if (! frontBuffer->hasBeenCleared())
                    buffer.copyFrom (c, 0, *frontBuffer, source, (int) start, n);
                else if (! buffer.hasBeenCleared())
                    buffer.clear (c, 0, n);
            }
    }

    playPosition += blockLength;
    playheadSeconds = (double) playPosition / rate;
    if (playheadSeconds.load() >= drawingSeconds)
    {
        playing = false;
        playPosition = (juce::int64) (rate * drawingSeconds);
        playheadSeconds = drawingSeconds;
    }
}

// --- the drawing --------------------------------------------------------------

void PenstrokeAudioProcessor::addEvents (std::vector<DrawnEvent> added)
{
    const juce::ScopedLock held (drawLock);
    for (auto& e : added)
    {
        if (! settleEvent (e))
            continue;
        const auto at = std::lower_bound (events.begin(), events.end(), e.time,
                                          [] (const DrawnEvent& existing, double t) { return earlierTime (existing.time, t); });
        events.insert (at, e);
        pendingEvents.push_back (e);
    }
}

void PenstrokeAudioProcessor::addPath (DrawnPath path)
{
    settlePath (path);
    const juce::ScopedLock held (drawLock);
    paths.push_back (path);
    pendingPaths.push_back (std::move (path));
}

void PenstrokeAudioProcessor::requestIncrementalRender()
{
    incrementalRenderRequested = true;
    wakeRenderThread();
}

void PenstrokeAudioProcessor::requestFullRender()
{
    fullRenderRequested = true;
    wakeRenderThread();
}

void PenstrokeAudioProcessor::wakeRenderThread()
{
    // Counted after the request itself is in place: a pass that reads this
    // count finds every request it counts.
    ++renderRequests;
    renderThread.notify();
}

bool PenstrokeAudioProcessor::isImageCurrent() const
{
    // Unprepared, nothing is rendered and nothing plays.
    return sampleRate.load() <= 0.0 || requestsRendered.load() >= renderRequests.load();
}

juce::String PenstrokeAudioProcessor::waitUntilReadyForOfflineRender (Clock::time_point giveUpAt)
{
    while (! isImageCurrent())
    {
        if (Clock::now() > giveUpAt || ! renderThread.isThreadRunning())
            return isImageCurrent() ? juce::String() : "its render thread did not finish the drawing's image";
        imageCaughtUp.wait (20);
    }
    return {};
}

void PenstrokeAudioProcessor::setSongPlaying (bool shouldPlay)
{
    // Live, only the drawing's own Play, Pause, playhead and Clear move it.
    // An offline render has no one to press Play: its transport starts the
    // drawing from its beginning, and its stop takes the playhead back there.
    if (! isNonRealtime())
        return;
    seekTargetSeconds = 0.0;
    seekPending = true;
    playheadSeconds = 0.0;
    playing = shouldPlay;
}

void PenstrokeAudioProcessor::clearDrawing()
{
    {
        const juce::ScopedLock held (drawLock);
        events.clear();
        pendingEvents.clear();
        paths.clear();
        pendingPaths.clear();
    }
    playing = false;
    seekTargetSeconds = 0.0;
    seekPending = true;
    playheadSeconds = 0.0;
    resetRequested = true;
    fullRenderRequested = false;
    wakeRenderThread();
}

std::vector<DrawnEvent> PenstrokeAudioProcessor::getEvents() const
{
    const juce::ScopedLock held (drawLock);
    return events;
}

std::vector<DrawnPath> PenstrokeAudioProcessor::getPaths() const
{
    const juce::ScopedLock held (drawLock);
    return paths;
}

// --- transport and settings ---------------------------------------------------

void PenstrokeAudioProcessor::setPlaying (bool on)
{
    if (on && playheadSeconds.load() >= drawingSeconds)
    {
        seekTargetSeconds = 0.0;
        seekPending = true;
        playheadSeconds = 0.0;
    }
    playing = on;
}

void PenstrokeAudioProcessor::seekTo (double seconds)
{
    const double t = std::isfinite (seconds) ? juce::jlimit (0.0, drawingSeconds, seconds) : 0.0;
    seekTargetSeconds = t;
    seekPending = true;
    playheadSeconds = t;
}

void PenstrokeAudioProcessor::setEngine (int index)
{
    const int e = juce::jlimit (0, 1, index);
    if (engine.exchange (e) != e)
        requestFullRender();
}

void PenstrokeAudioProcessor::setHarmonics (int n) { harmonics = settledHarmonics (n); }

void PenstrokeAudioProcessor::setBlurSeconds (float seconds)
{
    const float s = settledBlurSeconds (seconds);
    const float previous = blurSecs.exchange (s);
    blurOn = s > 0.001f;
    if (std::abs (s - previous) > 0.001f)
        requestFullRender();
}

// --- state --------------------------------------------------------------------

void PenstrokeAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    DrawingState s;
    s.harmonics = harmonics.load();
    s.blurSecs = blurSecs.load();
    s.engine = engine.load();
    s.events = getEvents();
    s.paths = getPaths();
    writeDrawingState (s, destData);
}

void PenstrokeAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    DrawingState s;
    if (sizeInBytes <= 0 || ! readDrawingState (data, (size_t) sizeInBytes, s))
        return;
    harmonics = s.harmonics;
    blurSecs = s.blurSecs;
    blurOn = s.blurSecs > 0.001f;
    engine = s.engine;
    {
        const juce::ScopedLock held (drawLock);
        events = std::move (s.events);
        paths = std::move (s.paths);
        pendingEvents.clear();
        pendingPaths.clear();
    }
    ++stateVersion;
    requestFullRender();
}

// --- rendering ----------------------------------------------------------------

RenderSettings PenstrokeAudioProcessor::currentSettings (double rate) const
{
    RenderSettings r;
    r.rate = rate;
    r.engine = engine.load();
    r.blurOn = blurOn.load();
    r.blurSecs = blurSecs.load();
    return r;
}

void PenstrokeAudioProcessor::holdPassesForTests (bool hold)
{
    holdPasses = hold;
    if (! hold)
        passReleased.signal();
}

bool PenstrokeAudioProcessor::passShouldStop()
{
    grainsRendered.store (grainsBeforePass + passTarget.grains);
    if (holdPasses.load())
    {
        passHeld = true;
        while (holdPasses.load() && ! renderThread.threadShouldExit())
            passReleased.wait (-1);
        passHeld = false;
    }
    // Only closing and a reset end a pass: a request that comes meanwhile is
    // served by the next one, so a long pass still shows its image.
    return renderThread.threadShouldExit() || resetRequested.load();
}

void PenstrokeAudioProcessor::renderPending()
{
    while (sampleRate.load() > 0.0 && ! renderThread.threadShouldExit())
        if (! renderPass())
            break;
}

bool PenstrokeAudioProcessor::renderPass()
{
    // Every request counted by now is either taken by this pass or still
    // flagged for a later one.
    const int serving = renderRequests.load();
    const double rate = sampleRate.load();
    const int length = (int) (rate * drawingSeconds);

    const bool rateChanged = rate != lastRenderedRate;
    if (resetRequested.exchange (false) || rateChanged || length != accumulator.getNumSamples())
    {
        if (accumulator.getNumSamples() != length || accumulator.getNumChannels() != 1)
            accumulator.setSize (1, length);
        accumulator.clear();
        if (shapedImage.getNumSamples() != length || shapedImage.getNumChannels() != 2)
            shapedImage.setSize (2, length);
        shapedImage.clear();
        lastRenderedRate = rate;
        rendering = true;
        publishRange (0, 0);
        rendering = false;
        if (rateChanged)
            fullRenderRequested = true;
    }

    std::vector<DrawnEvent> grains;
    std::vector<DrawnPath> strokes;
    passTarget = PingTarget { rate, length, accumulator.getWritePointer (0), 0, 0 };
    if (fullRenderRequested.exchange (false))
    {
        incrementalRenderRequested = false;
        {
            const juce::ScopedLock held (drawLock);
            grains = events;
            strokes = paths;
            pendingEvents.clear();
            pendingPaths.clear();
        }
        rendering = true;
        accumulator.clear();
        // Taken after the clear: the buffer counts as clear until a write
        // pointer is taken, and a reset's clear would skip it while the
        // grains summed through the old pointer stayed in it.
        passTarget.samples = accumulator.getWritePointer (0);
        passTarget.minIndex = 0;
        passTarget.maxIndex = length;
    }
    else if (incrementalRenderRequested.exchange (false))
    {
        {
            const juce::ScopedLock held (drawLock);
            grains = std::move (pendingEvents);
            strokes = std::move (pendingPaths);
            pendingEvents.clear();
            pendingPaths.clear();
        }
        rendering = true;
        passTarget.clearTouched();
    }
    else
    {
        // Nothing left: the published image holds every request counted.
        requestsRendered.store (serving);
        imageCaughtUp.signal();
        return false;
    }

    sortByTime (grains);
    ++passesBegun;
    grainsBeforePass = grainsRendered.load();
    const bool finished = renderDrawing (passTarget, grains, strokes, currentSettings (rate), [this] { return passShouldStop(); });
    grainsRendered.store (grainsBeforePass + passTarget.grains);
    if (finished && ! resetRequested.load() && passTarget.minIndex < passTarget.maxIndex)
        publishRange (passTarget.minIndex, passTarget.maxIndex);
    rendering = false;
    return ! renderThread.threadShouldExit();
}

void PenstrokeAudioProcessor::publishRange (int first, int last)
{
    const int length = shapedImage.getNumSamples();
    first = juce::jlimit (0, length, first);
    last = juce::jlimit (0, length, last);
    if (first < last)
        shapeRange (accumulator.getReadPointer (0), shapedImage.getWritePointer (0), shapedImage.getWritePointer (1), first, last);

    const juce::ScopedLock held (swapLock);
    if (backBuffer == nullptr || backBuffer->getNumSamples() != length)
        backBuffer = std::make_unique<juce::AudioBuffer<float>> (2, length);
    backBuffer->makeCopyOf (shapedImage, true);
    backReady = true;
    ++imagesPublished;
}

// --- export -------------------------------------------------------------------

juce::AudioBuffer<float> PenstrokeAudioProcessor::renderExportImage (const std::function<bool()>& shouldStop) const
{
    juce::AudioBuffer<float> mono (1, exportFrames);
    mono.clear();
    PingTarget target { (double) exportRate, exportFrames, mono.getWritePointer (0), 0, 0 };
    target.clearTouched();
    if (! renderDrawing (target, getEvents(), getPaths(), currentSettings (exportRate), shouldStop))
        return {};
    juce::AudioBuffer<float> image (2, exportFrames);
    shapeRange (mono.getReadPointer (0), image.getWritePointer (0), image.getWritePointer (1), 0, exportFrames);
    return image;
}

bool PenstrokeAudioProcessor::exportFlac (const juce::File& file)
{
    const auto image = renderExportImage();
    return writeExportFile (image, exportRate, file);
}

bool PenstrokeAudioProcessor::startExport (const juce::File& file, std::function<void (bool)> onDone)
{
    if (exporting.exchange (true))
        return false;
    exportThread.stopThread (1000); // the previous job has finished its work
    {
        const juce::ScopedLock held (exportThread.jobLock);
        exportThread.file = file;
        exportThread.onDone = std::move (onDone);
    }
    exportThread.startThread (juce::Thread::Priority::low);
    return true;
}
} // namespace brvl_penstroke

#include "hosted/penstroke/PenstrokeEditor.h"

juce::AudioProcessorEditor* brvl_penstroke::PenstrokeAudioProcessor::createEditor()
{
    return new PenstrokeAudioProcessorEditor (*this);
}
