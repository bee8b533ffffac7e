/*
 * Passes audio through unchanged while copying it into two preallocated arrays, and hands that
 * take to the patch or to a WAV or FLAC save. The audio thread appends one frame per process call.
 * Calls that change the take clear `recording`, wait for `writing` to drop, and only then touch
 * the length or the arrays. Until prepare or a restored take makes room, capacity is zero and a
 * recording ends at its first frame. Saving works on a locked copy, not on the live arrays.
 */
#include "modules/envutil/RecordModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/envutil/RecordStatusDisplay.h"
#include "modules/envutil/RecordingFile.h"

#include <climits>
#include <cmath>
#include <thread>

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
    // These ids are matched as text by buttonPressed and by the getKnobValue calls in
    // launchSaveDialog, so rename them together. The option order counts too: index 1 means FLAC
    // and 24-bit there.
    info.params = { choice ("format", "Format", { "WAV", "FLAC" }), choice ("bitDepth", "Bit Depth", { "16-bit", "24-bit" }),
                    ParamInfo::makeButton ("start", "Start", 1, 1), ParamInfo::makeButton ("stop", "Stop", 1, 1),
                    ParamInfo::makeButton ("save", "Save", 1, 1), ParamInfo::makeButton ("clear", "Delete", 1, 2) };
    return info;
}

// The audio thread is inside process for the time of one frame's write.
void waitUntilOutOfTake (const std::atomic<bool>& writing) noexcept
{
    // Clear `recording` before calling this, or process may keep raising the flag. Both flags use
    // sequentially consistent access, so either process sees the cleared `recording` or this loop
    // sees `writing` raised; weaker ordering would let both miss.
    while (writing.load())
        std::this_thread::yield();
}
} // namespace

RecordModule::~RecordModule()
{
    // An open save dialog goes first, then the take, then the base.
    fileChooser.reset();
}

void RecordModule::growTake (int frames)
{
    // May reallocate, so no frame may be in flight and takeLock must be held. Callers pass at
    // least the held length, since a smaller size would cut the take.
    takeLeft.resize ((size_t) frames, 0.0f);
    takeRight.resize ((size_t) frames, 0.0f);
    capacity.store (frames, std::memory_order_release);
}

void RecordModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    recording.store (false);
    waitUntilOutOfTake (writing);

    const int held = recordedLength.load();
    const double twoMinutes = std::trunc (newSampleRate * maxTakeSeconds);
    // At 44100 Hz this gives 5292000 frames. The negated test also catches a NaN rate, which falls
    // back to the held length or 1. The comparison stays in double so that a huge rate is capped
    // at INT_MAX before the cast.
    const int room = ! (twoMinutes >= 2.0) ? juce::jmax (held, 1)
                                      : (int) juce::jmax ((double) held, juce::jmin (twoMinutes, (double) INT_MAX));
    const std::lock_guard<std::mutex> lock (takeLock);
    growTake (room);
}

void RecordModule::process (const StereoFrame* in, StereoFrame* out)
{
    out[0] = in[0];
    // A cheap early exit for the idle case; the second load below, made with `writing` raised, is
    // the one that decides.
    if (! recording.load (std::memory_order_relaxed))
        return;

    // A message-thread action clears `recording` and then waits for `writing`
    // to drop before it touches the length or the arrays.
    writing.store (true);
    if (recording.load())
    {
        const int n = recordedLength.load (std::memory_order_relaxed);
        if (n < capacity.load (std::memory_order_relaxed))
        {
            takeLeft[(size_t) n] = in[0].left;
            takeRight[(size_t) n] = in[0].right;
            // Published after both samples are stored, so a reader that acquires length n + 1 also
            // sees frame n.
            recordedLength.store (n + 1, std::memory_order_release);
        }
        else
        {
            // Full: the recording stops by itself.
            recording.store (false);
        }
    }
    writing.store (false);
}

void RecordModule::startRecording()
{
    // Restarting during a recording has to halt the old one first. The length and rate are set
    // before the flag goes up again, so the first new frame lands at index 0.
    recording.store (false);
    waitUntilOutOfTake (writing);
    recordedLength.store (0);
    takeRate.store (sampleRate);
    recording.store (true);
}

void RecordModule::stopRecording()
{
    recording.store (false);
    waitUntilOutOfTake (writing);
}

void RecordModule::deleteTake()
{
    stopRecording();
    recordedLength.store (0);
    // Zero makes copyTake report the module's running rate instead.
    takeRate.store (0.0);
}

bool RecordModule::hasSampleToSave() const
{
    return ! isRecording() && getRecordedLength() >= 1;
}

std::shared_ptr<const juce::AudioBuffer<float>> RecordModule::copyTake (double& rate) const
{
    // Keeps growTake from moving the arrays during the copy. Recording may go on meanwhile,
    // because new frames land at or beyond n.
    const std::lock_guard<std::mutex> lock (takeLock);
    const int n = recordedLength.load (std::memory_order_acquire);
    if (n < 1)
        return nullptr;
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, n);
    buffer->copyFrom (0, 0, takeLeft.data(), n);
    buffer->copyFrom (1, 0, takeRight.data(), n);
    const double r = takeRate.load();
    rate = r > 0.0 ? r : sampleRate;
    return buffer;
}

std::shared_ptr<juce::AudioBuffer<float>> RecordModule::getEmbeddedSample (double* rate) const
{
    if (! hasSampleToSave())
        return nullptr;
    double takeAt = sampleRate;
    auto copy = copyTake (takeAt);
    if (copy == nullptr)
        return nullptr;
    if (rate != nullptr)
        *rate = takeAt;
    // The buffer was made for this call, so dropping const gives the caller no way into the take
    // itself.
    return std::const_pointer_cast<juce::AudioBuffer<float>> (copy);
}

void RecordModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    if (sample == nullptr || sample->getNumSamples() < 1 || sample->getNumChannels() < 1)
        return;
    // A take being recorded would run on into the restored one.
    stopRecording();

    const std::lock_guard<std::mutex> lock (takeLock);
    const int n = sample->getNumSamples();
    // Only ever grows here: a shorter take leaves the existing room as it is, and a longer one
    // replaces the two-minute size.
    if (capacity.load() < n)
        growTake (n);
    const float* l = sample->getReadPointer (0);
    // A mono sample fills both sides; channels past the second are ignored.
    const float* r = sample->getReadPointer (sample->getNumChannels() > 1 ? 1 : 0);
    std::copy (l, l + n, takeLeft.begin());
    std::copy (r, r + n, takeRight.begin());
    // Set after the copy, so a reader never gets a length that covers samples not yet in place.
    recordedLength.store (n, std::memory_order_release);
    takeRate.store (rate);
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
    // With nothing recorded, no dialog opens.
    if (snapshot == nullptr)
        return;

    const bool flac = getKnobValue ("format") > 0.5f;
    const int bits = getKnobValue ("bitDepth") > 0.5f ? 24 : 16;
    const juce::String extension = flac ? ".flac" : ".wav";
    const auto initial = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                             .getNonexistentChildFile ("Recording", extension, false);

    // Held in a member because the chooser must outlive this function while its dialog is open.
    fileChooser = makeRecordingSaveChooser (initial, "*" + extension);
    // The module can be deleted before the dialog answers, so the callback checks this reference
    // and relies on its captured values for the write.
    juce::WeakReference<brimvale::SynthModule> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [self, snapshot, rate, flac, bits] (const juce::FileChooser& chooser) {
                                  // A cancelled dialog yields an empty File, which ends the
                                  // callback silently.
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
