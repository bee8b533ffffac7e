#pragma once

// Chordwick's files: preset documents (".cwstate") and the recorder's
// Standard MIDI File. Message thread.

#include "hosted/chordwick/ChordwickProcessor.h"
#include "hosting/PresetFileChoice.h"

#include <functional>
#include <vector>

namespace brvl_chordwick
{
using RecordedEvent = ChordwickProcessor::RecordedEvent;

inline constexpr const char* presetExtension = "cwstate";
inline constexpr const char* presetSaveFailedText = "The preset could not be saved.";
// A preset is a few kilobytes; a file past this bound is not one and is not
// read (the user is told, see presetTooLargeText).
inline constexpr juce::int64 maxPresetFileBytes = (juce::int64) 1 << 20;
inline juce::String presetTooLargeText (const juce::File& file)
{
    return file.getFileName() + " is too large for a preset (over 1 MB).";
}
inline constexpr const char* recorderTitle = "Chordwick Recorder";
inline constexpr const char* nothingRecordedText = "Nothing was recorded.";
inline constexpr const char* writeFailedText = "Could not write file.";
inline constexpr const char* takeTooLongText = "The recording was stopped: it is too long.";
inline constexpr const char* eventsDroppedText = "Some notes came too fast to be recorded.";

// Writes the processor's preset document to `file` as it stands (the
// extension is the caller's). Empty on success, else presetSaveFailedText.
juce::String savePresetFile (const ChordwickProcessor& processor, const juce::File& file);

// The end of the Save Preset dialog: the choice's extension becomes
// ".cwstate" ("bass.txt" and "bass.CWSTATE" both give bass.cwstate; asking
// before a different existing file is replaced), the document is written and
// `done` hears "" or the failure text.
void completePresetSave (ChordwickProcessor& processor, const juce::File& chosen,
                         std::function<void (const juce::String&)> done,
                         const brimvale::plugins::OverwriteQuestion& ask = brimvale::plugins::askBeforeReplacing());

// The tempo a recording is written at: 120 when unknown, else the host's,
// as slow as the file's 24-bit tempo field holds it (about 3.58 BPM) and at
// most 999 BPM.
double recordingTempo (double bpm) noexcept;

// The recording as a format-1 file at 480 ticks per quarter: a tempo track
// and a note track in time order, a note played again while it sounds first
// ended at that moment. Returns false when it could not be encoded.
bool encodeRecording (const std::vector<RecordedEvent>& events, double bpm, juce::MemoryOutputStream& out);

// Replaces `file` whole with `bytes`. Empty on success, else writeFailedText.
juce::String writeRecordingFile (const juce::File& file, const juce::MemoryBlock& bytes);

// One take of the REC switch, collected from the processor's queue.
class RecordingTake
{
public:
    // Minutes of the densest cluster the queue passes, hours of playing;
    // a take that reaches it is stopped and says so (takeTooLongText).
    static constexpr size_t maxEvents = 8000000;

    void start (ChordwickProcessor& processor);
    // Moves the waiting events here (a timer calls it while recording).
    // False once the take reached its limit and recording was stopped.
    bool collect (ChordwickProcessor& processor);
    // Stops recording and encodes the take into `file`. Returns the text a
    // "Chordwick Recorder" box should show: nothingRecordedText (and no
    // file), or takeTooLongText / eventsDroppedText beside a file, or empty.
    juce::String finish (ChordwickProcessor& processor, juce::MemoryBlock& file);

    const std::vector<RecordedEvent>& events() const noexcept { return taken; }

private:
    std::vector<RecordedEvent> taken;
    bool cut = false;
};
} // namespace brvl_chordwick
