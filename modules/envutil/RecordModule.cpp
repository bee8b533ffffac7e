#include "modules/envutil/RecordModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/envutil/RecordStatusDisplay.h"
#include "modules/envutil/RecordingFile.h"

namespace
{
ModuleInfo makeRecordInfo()
{
    ModuleInfo info;
    info.id = "util.record";
    info.name = "Record";
    info.description = "Taps whatever passes through it and records it, at whatever sample rate this instance is actually "
                       "running at (the host's rate in a DAW, the audio device's rate standalone, or 44.1 kHz if neither "
                       "is known yet). Save opens a native file dialog and writes a WAV or FLAC file at 16 or 24 bit. "
                       "Auto-stops after 2 minutes. The take is kept with the patch (presets and DAW sessions) until "
                       "Delete throws it away.";
    info.category = utilities;
    info.sortOrder = 26;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto choice = [] (const char* id, const char* name, const juce::StringArray& options) {
        auto p = ParamInfo::makeChoice (id, name, options, 0, 0, 2);
        p.modulatable = false;
        return p;
    };
    info.params = { choice ("format", "Format", { "WAV", "FLAC" }), choice ("bitDepth", "Bit Depth", { "16-bit", "24-bit" }),
                    ParamInfo::makeButton ("start", "Start", 1, 1), ParamInfo::makeButton ("stop", "Stop", 1, 1),
                    ParamInfo::makeButton ("save", "Save", 1, 1), ParamInfo::makeButton ("clear", "Delete", 1, 2) };
    return info;
}
} // namespace

// One thread for every recorder in the process, alive while any recorder is.
struct RecorderDrainThread : public juce::TimeSliceThread
{
    RecorderDrainThread() : juce::TimeSliceThread ("Recorder") { startThread(); }
    ~RecorderDrainThread() override { stopThread (2000); }
};

RecordModule::RecordModule() { drainThread->addTimeSliceClient (this); }

RecordModule::~RecordModule()
{
    // An open save dialog goes first, then the take buffers, then the base.
    fileChooser.reset();
    // Waits for a slice that may be running on the drain thread.
    drainThread->removeTimeSliceClient (this);
}

void RecordModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    armedGeneration.store (0, std::memory_order_release);

    // The drain thread reads the FIFO under the same lock, so resizing it here is safe.
    const std::lock_guard<std::mutex> lock (takeLock);
    collectPendingLocked();

    // Room for two seconds lets the drain thread fall well behind, even in a
    // faster-than-real-time render, before a frame is lost.
    const int frames = juce::jmax (8192, (int) (newSampleRate * 2.0));
    if ((int) fifoFrames.size() != frames + 1)
    {
        fifoFrames.assign ((size_t) frames + 1, Frame {});
        fifo.setTotalSize (frames + 1);
    }
    fifo.reset();
}

void RecordModule::process (const StereoFrame* in, StereoFrame* out)
{
    out[0] = in[0];

    int generation = armedGeneration.load (std::memory_order_acquire);
    if (generation == 0 || fifoFrames.empty())
        return;
    if (generation != audioGeneration)
    {
        audioGeneration = generation;
        audioCount = 0;
    }
    if (audioCount >= takeCapacity.load (std::memory_order_relaxed))
    {
        // Full: the recording stops by itself (unless a new take began meanwhile).
        armedGeneration.compare_exchange_strong (generation, 0, std::memory_order_acq_rel);
        return;
    }

    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
    {
        droppedFrames.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    fifoFrames[(size_t) (size1 > 0 ? start1 : start2)] = { in[0].left, in[0].right, generation };
    fifo.finishedWrite (1);
    ++audioCount;
}

void RecordModule::collectPendingLocked() const
{
    const int ready = fifo.getNumReady();
    if (ready <= 0)
        return;
    int start1, size1, start2, size2;
    fifo.prepareToRead (ready, start1, size1, start2, size2);
    auto move = [this] (int from, int count) {
        for (int i = from; i < from + count; ++i)
        {
            const auto& f = fifoFrames[(size_t) i];
            // Frames of an earlier take are left behind.
            if (take != nullptr && f.generation == take->generation && take->left.size() < take->left.capacity())
            {
                take->left.push_back (f.left);
                take->right.push_back (f.right);
            }
        }
    };
    move (start1, size1);
    move (start2, size2);
    fifo.finishedRead (size1 + size2);
    recordedLength.store (take != nullptr ? (int) take->left.size() : 0, std::memory_order_relaxed);
}

void RecordModule::collectPending()
{
    const std::lock_guard<std::mutex> lock (takeLock);
    collectPendingLocked();
}

int RecordModule::useTimeSlice()
{
    const bool busy = fifo.getNumReady() > 0;
    collectPending();
    return busy ? 1 : 10;
}

void RecordModule::startRecording()
{
    armedGeneration.store (0, std::memory_order_release);
    const int capacity = juce::jmax (1, (int) (sampleRate * maxTakeSeconds));
    auto fresh = std::make_unique<Take>();
    fresh->generation = ++nextGeneration;
    fresh->rate = sampleRate;
    fresh->left.reserve ((size_t) capacity);
    fresh->right.reserve ((size_t) capacity);

    std::unique_ptr<Take> previous;
    {
        const std::lock_guard<std::mutex> lock (takeLock);
        collectPendingLocked();
        previous = std::exchange (take, std::move (fresh));
        recordedLength.store (0, std::memory_order_relaxed);
    }
    takeCapacity.store (capacity, std::memory_order_relaxed);
    armedGeneration.store (nextGeneration, std::memory_order_release);
    // `previous` is freed here, on the message thread.
}

void RecordModule::stopRecording()
{
    armedGeneration.store (0, std::memory_order_release);
    collectPending();
}

void RecordModule::deleteTake()
{
    armedGeneration.store (0, std::memory_order_release);
    std::unique_ptr<Take> previous;
    {
        const std::lock_guard<std::mutex> lock (takeLock);
        collectPendingLocked();
        previous = std::move (take);
        recordedLength.store (0, std::memory_order_relaxed);
    }
}

bool RecordModule::hasSampleToSave() const
{
    return ! isRecording() && getRecordedLength() >= 1;
}

std::shared_ptr<const juce::AudioBuffer<float>> RecordModule::copyTake (double& rate) const
{
    const std::lock_guard<std::mutex> lock (takeLock);
    collectPendingLocked();
    if (take == nullptr || take->left.empty())
        return nullptr;
    const int n = (int) take->left.size();
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, n);
    buffer->copyFrom (0, 0, take->left.data(), n);
    buffer->copyFrom (1, 0, take->right.data(), n);
    rate = take->rate > 0.0 ? take->rate : sampleRate;
    return buffer;
}

std::shared_ptr<juce::AudioBuffer<float>> RecordModule::getEmbeddedSample (double* rate) const
{
    if (! hasSampleToSave())
        return nullptr;
    double takeRate = sampleRate;
    auto copy = copyTake (takeRate);
    if (copy == nullptr)
        return nullptr;
    if (rate != nullptr)
        *rate = takeRate;
    return std::const_pointer_cast<juce::AudioBuffer<float>> (copy);
}

void RecordModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    if (sample == nullptr || sample->getNumSamples() < 1 || sample->getNumChannels() < 1)
        return;
    armedGeneration.store (0, std::memory_order_release);

    // The stored take comes back whole, however long it is.
    const int n = sample->getNumSamples();
    auto restored = std::make_unique<Take>();
    restored->generation = ++nextGeneration;
    restored->rate = rate;
    const float* l = sample->getReadPointer (0);
    const float* r = sample->getReadPointer (sample->getNumChannels() > 1 ? 1 : 0);
    restored->left.assign (l, l + n);
    restored->right.assign (r, r + n);

    std::unique_ptr<Take> previous;
    const std::lock_guard<std::mutex> lock (takeLock);
    collectPendingLocked();
    previous = std::exchange (take, std::move (restored));
    recordedLength.store (n, std::memory_order_relaxed);
}

void RecordModule::buttonPressed (const juce::String& id)
{
    if (id == "start")
        startRecording();
    else if (id == "stop")
        stopRecording();
    else if (id == "clear")
        deleteTake();
    else if (id == "save")
        launchSaveDialog();
}

void RecordModule::launchSaveDialog()
{
    stopRecording();
    double rate = sampleRate;
    // Copied now: a take started, deleted or reallocated while the dialog is open cannot touch what gets written.
    std::shared_ptr<const juce::AudioBuffer<float>> snapshot = copyTake (rate);
    if (snapshot == nullptr)
        return;

    const bool flac = getKnobValue ("format") > 0.5f;
    const int bits = getKnobValue ("bitDepth") > 0.5f ? 24 : 16;
    const juce::String extension = flac ? ".flac" : ".wav";
    const auto initial = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                             .getNonexistentChildFile ("Recording", extension, false);

    fileChooser = makeRecordingSaveChooser (initial, "*" + extension);
    juce::WeakReference<brimvale::SynthModule> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [self, snapshot, rate, flac, bits] (const juce::FileChooser& chooser) {
                                  const auto destination = chooser.getResult();
                                  if (self.get() == nullptr || destination == juce::File())
                                      return;
                                  const auto reason =
                                      brimvale::envutil::writeRecordingFile (*snapshot, rate, flac, bits, destination);
                                  if (reason.isNotEmpty())
                                      juce::AlertWindow::showMessageBoxAsync (
                                          juce::MessageBoxIconType::WarningIcon, "Record",
                                          "The recording could not be saved: " + reason + ".");
                              });
}

std::unique_ptr<juce::Component> RecordModule::createExtraContentComponent()
{
    return std::make_unique<RecordStatusDisplay> (*this);
}

BRIMVALE_REGISTER_MODULE (RecordModule, makeRecordInfo)
