// Standard MIDI File import and export of the piano roll. JUCE parses and
// writes the chunks; this file decides which events go in and how notes are
// read back. Message thread only.

#include "engine/FileBytes.h"
#include "engine/MidiFiles.h"
#include "modules/midi/PianoRollModule.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int ticksPerBeat = 960;
const char* const noNotesText = "That file has no notes this Piano Roll can read.";

using brimvale::midi::roundHalfAway;

// Where the open notes of one file track wait for their note-off.
struct OpenNotes
{
    int index[16][128];
    OpenNotes() { std::fill (&index[0][0], &index[0][0] + 16 * 128, -1); }
};
} // namespace

std::function<void (const juce::String&)>& PianoRollModule::messageInterceptor()
{
    static std::function<void (const juce::String&)> handler;
    return handler;
}

void PianoRollModule::showPianoRollMessage (const juce::String& text)
{
    if (auto& handler = messageInterceptor())
    {
        handler (text);
        return;
    }
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Piano Roll", text);
}

bool PianoRollModule::readMidiFile (juce::InputStream& in, juce::String* problem)
{
    auto fail = [problem] (const juce::String& why) {
        if (problem != nullptr)
            *problem = why;
        return false;
    };

    // As much as JUCE's reader reads of a stream, so a stream without an end
    // cannot fill the memory.
    juce::MemoryBlock bytes;
    readStreamBytes (in, bytes, brimvale::midiFileReadBytes);
    if (bytes.isEmpty())
        return fail (noNotesText);

    // Notes are paired below in one pass (JUCE's own pairing is quadratic),
    // and only notes and tempo changes are kept of the file.
    brimvale::MidiFileTracks file;
    if (brimvale::readMidiFileTracks (bytes.getData(), bytes.getSize(), file, brimvale::isNoteOrTempoEvent)
            .isNotEmpty())
        return fail (noNotesText);
    bytes.reset();

    // A division of 0 ticks, or SMPTE frames of 0 ticks, gives no time that
    // is a number: no note of the file could be placed.
    const int timeFormat = file.timeFormat;
    double ticksPerSecond = 0.0;
    if (timeFormat == 0)
        return fail (noNotesText);
    if (timeFormat < 0)
    {
        const int framesPerSecond = -(int) (signed char) ((timeFormat >> 8) & 0xff);
        const int ticksPerFrame = timeFormat & 0xff;
        if (framesPerSecond <= 0 || ticksPerFrame <= 0)
            return fail (noNotesText);
        ticksPerSecond = (double) framesPerSecond * ticksPerFrame;
    }

    // The earliest tempo event of any track (the first track's at one time)
    // gives the file's tempo, when its quarter note lasts longer than 0.
    const juce::MidiMessage* earliestTempo = nullptr;
    for (auto& track : file.tracks)
        for (auto& m : track)
            if (m.isTempoMetaEvent() && (earliestTempo == nullptr || m.getTimeStamp() < earliestTempo->getTimeStamp()))
                earliestTempo = &m;
    double bpm = 0.0;
    if (earliestTempo != nullptr && earliestTempo->getTempoSecondsPerQuarterNote() > 0.0)
        bpm = 60.0 / earliestTempo->getTempoSecondsPerQuarterNote();
    const double fileTempo = bpm > 0.0 ? bpm : 120.0;

    auto toBeats = [&] (double ticks) {
        return ticksPerSecond > 0.0 ? ticks / ticksPerSecond * fileTempo / 60.0 : ticks / timeFormat;
    };

    NoteList found;
    std::vector<double> ends; // in beats; -1 while the note waits for its off
    for (auto& track : file.tracks)
    {
        OpenNotes open;
        auto close = [&] (int channel, int note, double beats) {
            int& slot = open.index[channel][note];
            if (slot >= 0)
                ends[(size_t) slot] = beats;
            slot = -1;
        };
        // Events are in time order with offs ahead of ons at one time; a
        // note-on of a sounding note and channel ends the earlier one there.
        for (auto& m : track)
        {
            if (! m.isNoteOnOrOff())
                continue;
            const int channel = juce::jlimit (1, 16, m.getChannel()) - 1;
            const int note = juce::jlimit (0, 127, m.getNoteNumber());
            const double beats = toBeats (m.getTimeStamp());
            if (! std::isfinite (beats))
                continue;
            close (channel, note, beats);
            if (m.isNoteOn())
            {
                open.index[channel][note] = (int) found.size();
                found.push_back ({ beats, 1.0, note, (float) m.getVelocity() / 127.0f });
                ends.push_back (-1.0);
            }
        }
    }

    if (found.empty())
        return fail (noNotesText);

    double lastEnd = 0.0;
    for (size_t i = 0; i < found.size(); ++i)
    {
        auto& n = found[i];
        n.length = ends[i] < 0.0 ? 1.0 : std::max (ends[i] - n.start, 1.0 / 64.0);
        lastEnd = std::max (lastEnd, n.start + n.length);
    }

    pushUndo();
    setParameter ("bars", (float) juce::jlimit (1.0, 256.0, std::ceil (lastEnd / 4.0 - 1.0e-6)));
    if (bpm > 0.0)
        setParameter ("tempo", (float) juce::jlimit (20.0, 300.0, bpm));
    setNotes (std::move (found));
    return true;
}

bool PianoRollModule::writeMidiFile (juce::OutputStream& out) const
{
    const double bpm = isHostSynced() && hostTempoAvailable.load() ? shownTempo.load()
                                                                   : (double) getKnobValue ("tempo");
    const double clamped = std::isfinite (bpm) ? juce::jlimit (10.0, 999.0, bpm) : 120.0;
    const auto microsPerQuarter = (int) roundHalfAway (60000000.0 / clamped);

    struct Event
    {
        juce::int64 tick;
        bool on;
        int note, velocity;
    };
    std::vector<Event> events;
    events.reserve (notes.size() * 2);
    juce::int64 lastOff = 0;
    for (auto& n : notes)
    {
        const auto on = (juce::int64) roundHalfAway (n.start * ticksPerBeat);
        const auto off = (juce::int64) roundHalfAway ((n.start + n.length) * ticksPerBeat);
        const int velocity = juce::jlimit (0, 127, (int) std::nearbyint ((double) n.velocity * 127.0));
        events.push_back ({ on, true, n.note & 127, velocity });
        events.push_back ({ off, false, n.note & 127, 0 });
        lastOff = std::max (lastOff, off);
    }
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) {
        return a.tick < b.tick || (a.tick == b.tick && ! a.on && b.on);
    });

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::textMetaEvent (3, "Brimvale Piano Roll"), 0.0);
    track.addEvent (juce::MidiMessage::tempoMetaEvent (microsPerQuarter), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    for (auto& e : events)
    {
        auto m = e.on ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) e.velocity)
                      : juce::MidiMessage::noteOff (1, e.note, (juce::uint8) 0);
        m.setTimeStamp ((double) e.tick);
        track.addEvent (m);
    }
    auto end = juce::MidiMessage::endOfTrack();
    end.setTimeStamp ((double) std::max ((juce::int64) loopBars() * 4 * ticksPerBeat, lastOff));
    track.addEvent (end);
    // Two overlapping notes of one pitch: the second note-on is closed off
    // ahead of itself, so the file holds one note-off more for that pitch.
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerBeat);
    file.addTrack (track);
    return file.writeTo (out, 1);
}

juce::File PianoRollModule::defaultExportFile()
{
    // Without a documents folder the name stands alone, which a file of JUCE's
    // takes as in the working folder.
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (! folder.isDirectory())
        folder = juce::File::getCurrentWorkingDirectory();
    return folder.getChildFile ("Piano Roll.mid");
}

void PianoRollModule::importMidiFrom (const juce::File& file)
{
    // A folder or a path that is not there: the chooser gave nothing to read.
    if (file == juce::File() || ! file.existsAsFile())
        return;
    if (! isRegularFile (file))
    {
        showPianoRollMessage ("That is not a regular file (a pipe or device), so it was not read.");
        return;
    }
    juce::String problem = noNotesText;
    juce::FileInputStream in (file);
    if (! in.openedOk() || ! readMidiFile (in, &problem))
        showPianoRollMessage (problem);
}

void PianoRollModule::exportMidiTo (const juce::URL& target) const
{
    if (target.isEmpty())
        return;
    juce::MemoryOutputStream bytes (256);
    if (! writeMidiFile (bytes) || bytes.getDataSize() == 0)
    {
        showPianoRollMessage ("Could not encode the MIDI file.");
        return;
    }
    const auto error = writeFileBytes (target, bytes.getData(), bytes.getDataSize());
    if (error.isNotEmpty())
        showPianoRollMessage ("Could not write the MIDI file: " + error + ".");
}

void PianoRollModule::importMidiFile()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Import MIDI file", juce::File(), "*.mid;*.midi;*.smf");
    juce::WeakReference<brimvale::SynthModule> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser) {
                                  if (auto* roll = dynamic_cast<PianoRollModule*> (self.get()))
                                      roll->importMidiFrom (chooser.getResult());
                              });
}

void PianoRollModule::exportMidiFile()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Export MIDI file", defaultExportFile(), "*.mid");
    juce::WeakReference<brimvale::SynthModule> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [self] (const juce::FileChooser& chooser) {
                                  if (auto* roll = dynamic_cast<PianoRollModule*> (self.get()))
                                      roll->exportMidiTo (chooser.getURLResult());
                              });
}
