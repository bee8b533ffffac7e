/*
 * Keeps a list of notes in beats and plays it as MIDI events, either looping or once through.
 * Edits, undo, restored state and recorded takes end in setNotes, which limits and sorts the list
 * and publishes an immutable copy for the audio side. There beginBlock fetches the newest copy,
 * the waiting previews and any transport command, handleMidi collects played keys while recording,
 * and generateMidi acts on what both left behind and moves the position on. Finished recorded
 * notes go back through a queue until takeRecordedNotes merges them into the list.
 */
#include "modules/midi/PianoRollModule.h"
#include "engine/StateText.h"

#include "engine/ModuleRegistry.h"
#include "modules/midi/PianoRollPanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

ModuleInfo makePianoRollInfo()
{
    ModuleInfo info;
    info.id = "util.pianoroll";
    info.name = "Piano Roll";
    info.description = "A looping note sequencer you draw into, right in the card: time on x axis, pitch on y; drag "
                       "the corner grip to make it bigger. Import/Export to read and write .mid files. Its Midi Out "
                       "feeds any Midi In - generators, the drums, a Midi Add - and like the Arp it replaces the "
                       "played keys there. Host locks to the DAW tempo, and keeps its own tempo when there is none.";
    info.category = utilities;
    info.sortOrder = 25;
    info.ports = { PortInfo::midiOut() };

    auto knob = [] (const char* id, const char* name, float min, float max, float def, bool log, float step,
                    const char* unit = "") {
        ParamInfo p (id, name, min, max, def, 9, unit, log, step);
        p.hidden = true;
        p.modulatable = false;
        return p;
    };
    auto choice = [] (const char* id, const char* name, juce::StringArray options, int span) {
        auto p = ParamInfo::makeChoice (id, name, options, 0, 9, span);
        p.hidden = true;
        p.modulatable = false;
        return p;
    };
    // The ids are also looked up as text by getKnobValue and setParameter, so a renamed id must
    // change there too. The limits of bars, grid, viewW and viewH are repeated as clamps where
    // those values are read; grid 0..8 is an index into gridBeats.
    info.params = { knob ("tempo", "Tempo", 20.0f, 300.0f, 120.0f, false, 1.0f),
                    knob ("bars", "Bars", 1.0f, 256.0f, 4.0f, true, 1.0f),
                    choice ("sync", "Clock", { "Own Tempo", "Host Tempo" }, 3),
                    choice ("loop", "Mode", { "Loop", "Once" }, 2),
                    knob ("playing", "Playing", 0.0f, 1.0f, 0.0f, false, 1.0f),
                    knob ("grid", "Grid", 0.0f, 8.0f, 3.0f, false, 1.0f),
                    knob ("newVel", "Velocity", 1.0f, 127.0f, 100.0f, false, 1.0f),
                    knob ("viewW", "Width", 380.0f, 1800.0f, 520.0f, false, 1.0f),
                    knob ("viewH", "Height", 200.0f, 1200.0f, 290.0f, false, 1.0f),
                    knob ("swing", "Swing", 0.0f, 100.0f, 0.0f, false, 0.0f, "%") };
    return info;
}

namespace
{
using brimvale::midi::roundHalfAway;

// Nearest multiple of step: 0.3 with a step of 0.25 is 1.2 steps, which gives 0.25.
double roundToStep (double v, double step) { return roundHalfAway (v / step) * step; }

// The note text's numbers: JUCE's own readers overflow a signed int on long
// digit runs and exponents, so they are read here. Leading blanks and a '+'
// are skipped; a part that does not begin with a number reads as 0.
double readNumber (const juce::String& part)
{
    const auto text = part.trimStart().toStdString();
    const char* s = text.data();
    const char* end = s + text.size();
    // from_chars takes a minus sign but no plus sign, so the plus is stepped over by hand.
    if (s < end && *s == '+')
        ++s;
    double v = 0.0;
    const auto r = std::from_chars (s, end, v);
    // from_chars leaves v untouched when the value is out of range, so the result is worked out
    // from the text: "-1e400" gives minus infinity, "1e-400" gives 0.
    if (r.ec == std::errc::result_out_of_range)
    {
        // Far too large or too small: the sign and whether it was an exponent
        // beyond the range decide between infinity and zero.
        const auto e = text.find_first_of ("eE");
        const bool tiny = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
        const bool negative = *s == '-';
        return tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    return r.ec == std::errc() ? v : 0.0;
}

// The leading whole number (optional sign, digits), saturating far outside
// the note range; a fraction is cut off.
int readLeadingInt (const juce::String& part)
{
    // "12.7" gives 12 and text without leading digits gives 0. The cap is applied after each
    // digit, so the next multiplication by ten stays far inside 64 bits.
    const auto trimmed = part.trimStart();
    auto p = trimmed.getCharPointer();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    juce::int64 v = 0;
    while (*p >= '0' && *p <= '9')
        v = std::min<juce::int64> (v * 10 + (*p++ - '0'), 1 << 20);
    return (int) (negative ? -v : v);
}

// Grid steps in beats, indexed by the grid knob and in the same order as getGridDivisionNames:
// index 3 is "1/8", half a beat, and the last three are triplets.
constexpr double gridBeats[9] = { 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };

// The first sixteenth of every eighth lasts (1 + A) / 4 beats of real time,
// the second (1 - A) / 4; maps real time onto the straight grid.
double swingToGrid (double x, double amount)
{
    // Each half beat is handled alone: half is its start, r the offset inside it and f the length
    // of its first part. With amount 0.5, f is 0.375, so x = 0.375 maps to 0.25 and x = 0.4375 to
    // 0.25 + 0.0625 / 0.5 = 0.375. The amount must stay below 1 or the second division breaks
    // down; swingAmount gives 0.5 at most.
    const double half = std::floor (2.0 * x) / 2.0;
    const double r = x - half;
    const double f = (1.0 + amount) / 4.0;
    return r < f ? half + r / (1.0 + amount) : half + 0.25 + (r - f) / (1.0 - amount);
}
} // namespace

PianoRollModule::PianoRollModule() : published (std::make_shared<const NoteList>())
{
    // The audio side starts with a valid empty list, so audioList can be dereferenced before the
    // first beginBlock. In both arrays a negative value means that the pitch is not sounding or
    // not being recorded, since 0 is a real position.
    audioList = published;
    std::fill (std::begin (soundingEnd), std::end (soundingEnd), -1.0);
    std::fill (std::begin (recordStart), std::end (recordStart), -1.0);
}

PianoRollModule::~PianoRollModule()
{
    audioList.reset();
    published.reset();
    fileChooser.reset();
    retired.clear();
    undoStack.clear();
}

//==============================================================================
void PianoRollModule::setNotes (NoteList list)
{
    // Entry point for a whole new list. Notes with an unusable start are dropped, other values are
    // pulled into range, and the result is sorted by start and then pitch, an order that
    // firstNoteFrom and the cursor in generateMidi depend on.
    NoteList kept;
    kept.reserve (list.size());
    for (auto n : list)
    {
        // NaN passes no comparison: refuse it before the limits below.
        if (! std::isfinite (n.start) || n.start >= longestLoopBeats || n.start < -1.0e-9)
            continue;
        n.start = std::max (n.start, 0.0);
        // Written as a negated comparison so that a NaN length also gets the minimum of 1/64 beat.
        if (! (n.length >= 1.0 / 64.0))
            n.length = 1.0 / 64.0;
        else if (n.length > longestLoopBeats - n.start)
            n.length = longestLoopBeats - n.start;
        n.note = juce::jlimit (0, 127, n.note);
        // Only NaN differs from itself, so a NaN velocity falls to the minimum. That minimum still
        // exports as velocity 1 (0.01 * 127 = 1.27), not as 0, which MIDI reads as a note-off.
        n.velocity = n.velocity == n.velocity ? juce::jlimit (0.01f, 1.0f, n.velocity) : 0.01f;
        kept.push_back (n);
    }
    std::stable_sort (kept.begin(), kept.end(), [] (const PianoRollNote& a, const PianoRollNote& b) {
        return a.start < b.start || (a.start == b.start && a.note < b.note);
    });
    // Cutting after the sort means that the notes that start last are the ones lost.
    if (kept.size() > maxNotes)
        kept.resize (maxNotes);
    notes = std::move (kept);
    publish();
    ++editCounter;
}

void PianoRollModule::publish()
{
    // The copy is made before the lock is taken, so the lock covers no more than a pointer swap
    // and beginBlock's single try seldom fails.
    SharedList fresh = std::make_shared<const NoteList> (notes);
    {
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        std::swap (fresh, published);
    }
    // After the swap, fresh holds the previous list. It is parked here until this vector has the
    // last reference, so the list is freed on the publishing thread and not by the audio side. A
    // list that was replaced before beginBlock saw it goes at once.
    retired.push_back (std::move (fresh));
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [] (const SharedList& l) { return l == nullptr || l.use_count() == 1; }),
                   retired.end());
}

void PianoRollModule::pushUndo()
{
    // Stores the notes as they are now, so it has to be called before the edit. At the limit the
    // oldest step is dropped.
    undoStack.push_back (notes);
    if (undoStack.size() > maxUndoSteps)
        undoStack.erase (undoStack.begin());
}

bool PianoRollModule::undo()
{
    if (undoStack.empty())
        return false;
    // The snapshot is taken off the stack and goes through setNotes like any other edit, so
    // playback hears it too. The undone state is not kept, so there is no redo.
    auto snapshot = std::move (undoStack.back());
    undoStack.pop_back();
    setNotes (std::move (snapshot));
    return true;
}

void PianoRollModule::setRecording (bool on)
{
    // Setting the same state twice does nothing; otherwise a repeated start would push a second
    // undo step for one take.
    if (on == recording.load())
        return;
    if (on)
        pushUndo(); // the whole take is one step
    else
        takeRecordedNotes();
    recording.store (on);
}

void PianoRollModule::takeRecordedNotes()
{
    // The count is read once, so notes that arrive during the merge wait for the next call.
    const int waiting = recordedQueue.size();
    if (waiting == 0)
        return;

    // On the grid, but never coarser than a sixteenth.
    const double q = std::min (getGridBeats(), 0.25);
    // The small margin catches a rounded start that lands on the loop end: with 4 bars and q =
    // 0.25, a start of 15.95 rounds to 16, which is past 15.999999, and becomes 0.
    const double loopEnd = loopBars() * 4.0 - 1.0e-6;
    NoteList list = notes;
    PianoRollNote taken;
    for (int i = 0; i < waiting && recordedQueue.pop (taken); ++i)
    {
        double s = roundToStep (taken.start, q);
        double l = roundToStep (taken.length, q);
        if (s >= loopEnd)
            s = 0.0; // landed on the loop end: it belongs to the start
        // A short tap can round to length 0, so each note lasts at least one step.
        l = std::max (l, q);
        // A recorded note replaces one of the same pitch at the same start, so playing over
        // several passes of the loop does not stack duplicates.
        list.erase (std::remove_if (list.begin(), list.end(),
                                    [&] (const PianoRollNote& n) {
                                        return n.note == taken.note && std::abs (n.start - s) < 1.0e-4;
                                    }),
                    list.end());
        list.push_back ({ s, l, taken.note, taken.velocity });
    }
    setNotes (std::move (list));
}

void PianoRollModule::previewNote (int note, float velocity)
{
    // The note is only queued here; beginBlock takes it out and generateMidi plays it.
    previewQueue.push ({ juce::jlimit (0, 127, note), velocity });
}

int PianoRollModule::loopBars() const { return juce::jlimit (1, 256, (int) roundHalfAway (getKnobValue ("bars"))); }

double PianoRollModule::getGridBeats() const
{
    return gridBeats[juce::jlimit (0, 8, (int) roundHalfAway (getKnobValue ("grid")))];
}

const juce::StringArray& PianoRollModule::getGridDivisionNames()
{
    static const juce::StringArray names { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4T", "1/8T", "1/16T" };
    return names;
}

bool PianoRollModule::isPlaying() const { return getKnobValue ("playing") > 0.5f; }

// The qualified call goes straight to the base class, past any override of setParameter.
void PianoRollModule::setPlaying (bool on) { SynthModule::setParameter ("playing", on ? 1.0f : 0.0f); }

bool PianoRollModule::isHostSynced() const { return getKnobValue ("sync") > 0.5f; }

juce::String PianoRollModule::barBeatText (double beats)
{
    if (! std::isfinite (beats))
        beats = 0.0;
    // Bars have four beats and both numbers count from 1: 5.5 beats is bar 2, beat 2, shown as
    // "2.2".
    const auto bar = (juce::int64) (beats / 4.0);
    const auto beat = (juce::int64) std::fmod (beats, 4.0);
    return juce::String (bar + 1) + "." + juce::String (beat + 1);
}

juce::String PianoRollModule::tempoStatusText() const
{
    // Position and tempo are the values generateMidi stored last, so the text follows what is
    // being played and not the knobs.
    auto text = barBeatText (playheadBeats.load()) + "   " + juce::String (shownTempo.load(), 1) + " bpm";
    if (isHostSynced())
        text << (hostTempoAvailable.load() ? " (host)" : " (no host tempo)");
    return text;
}

void PianoRollModule::buttonPressed (const juce::String& action)
{
    if (action == "import")
        importMidiFile();
    else if (action == "export")
        exportMidiFile();
}

std::unique_ptr<juce::Component> PianoRollModule::createExtraContentComponent()
{
    return std::make_unique<PianoRollPanel> (*this);
}

int PianoRollModule::getExtraContentWidth() const
{
    return juce::jlimit (380, 1800, (int) roundHalfAway (getKnobValue ("viewW")));
}

int PianoRollModule::getExtraContentHeight() const
{
    return juce::jlimit (200, 1200, (int) roundHalfAway (getKnobValue ("viewH")));
}

juce::String PianoRollModule::saveExtraState() const
{
    // The text is "PR1" and then one start:length:note:velocity group per note, such as
    // "1.50000:0.50000:60:0.800". Five decimals round a triplet position slightly, 1/3 to 0.33333.
    juce::String text ("PR1");
    for (auto& n : notes)
        text << " " << juce::String (n.start, 5) << ":" << juce::String (n.length, 5) << ":" << n.note << ":"
             << juce::String (n.velocity, 3);
    return text;
}

void PianoRollModule::restoreExtraState (const juce::String& text)
{
    // The first token must be "PR1" itself; empty tokens are skipped. Every
    // note token is read in one walk over the text (the patch bounds how long
    // a state text may be), so every note takes part in the sort and a roll
    // keeps the 8192 that sort first.
    const char* raw = text.toRawUTF8();
    // Text with another header leaves notes and undo steps untouched, while "PR1" alone gives an
    // empty roll.
    if (std::strncmp (raw, "PR1", 3) != 0 || (raw[3] != 0 && raw[3] != ' '))
        return;

    NoteList list;
    for (const char* p = raw + 3;;)
    {
        while (*p == ' ')
            ++p;
        if (*p == 0)
            break;
        const char* end = p;
        while (*end != 0 && *end != ' ')
            ++end;
        const auto parts = brimvale::splitStateText (juce::String::fromUTF8 (p, (int) (end - p)), ':', 5);
        p = end;
        // A token without exactly four fields is skipped and the rest are still read.
        if (parts.size() != 4)
            continue;
        PianoRollNote n;
        // "nan" and "inf" read as numbers; setNotes drops or clamps them.
        n.start = readNumber (parts[0]);
        n.length = readNumber (parts[1]);
        n.note = readLeadingInt (parts[2]);
        n.velocity = (float) readNumber (parts[3]);
        list.push_back (n);
    }
    // The old snapshots belong to the notes being replaced, so undo cannot step back past a
    // restore.
    undoStack.clear();
    setNotes (std::move (list));
}

//==============================================================================
void PianoRollModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void PianoRollModule::reset()
{
    // Forgets sounding, previewed and held notes without sending note-offs. The position is kept,
    // and because running is false the next generateMidi call that plays looks up the cursor again
    // from there.
    std::fill (std::begin (soundingEnd), std::end (soundingEnd), -1.0);
    soundingCount = 0;
    std::fill (std::begin (previewCountdown), std::end (previewCountdown), 0);
    blockPreviewCount = 0;
    running = false;
    std::fill (std::begin (recordStart), std::end (recordStart), -1.0);
    std::fill (std::begin (keyHeld), std::end (keyHeld), false);
    heldCount = 0;
    inputCount = 0;
}

void PianoRollModule::beginBlock()
{
    // One try: when the message thread holds the lock this block plays the
    // copy it already has, and the next block looks again.
    if (publishedLock.tryEnter())
    {
        SharedList latest = published;
        publishedLock.exit();
        // The retired list still holds the old copy, so this never frees it.
        if (latest != audioList)
        {
            audioList = std::move (latest);
            notesChanged = true;
        }
    }

    blockPreviewCount = 0;
    Preview p;
    // At most 32 previews are taken per block; the rest stay queued for later blocks.
    while (blockPreviewCount < 32 && previewQueue.pop (p))
        blockPreviews[blockPreviewCount++] = p;

    // A command raised before this module's first block is not one for it.
    if (! transportSeen)
    {
        lastTransportCount = transport.transportChangeCount;
        transportSeen = true;
    }
    else if (transport.transportChangeCount != lastTransportCount)
    {
        // Comparing counters means that a command is noticed once, even if the running state is
        // the same as before. It is only noted here, because the note-offs it calls for must go
        // into generateMidi's output.
        lastTransportCount = transport.transportChangeCount;
        commandStart = transport.transportRunning;
        commandPending = true;
    }
}

double PianoRollModule::swingAmount() const noexcept
{
    // The 0..100 knob becomes 0..0.5, so 100 % moves the second sixteenth of each eighth from 0.25
    // to 0.375 beats.
    return juce::jlimit (0.0, 1.0, (double) getParamValue (swingParam) * 0.01) * 0.5;
}

void PianoRollModule::handleMidi (const juce::MidiMessage& message)
{
    if (! recording.load (std::memory_order_relaxed))
        return;
    const auto* raw = message.getRawData();
    // Lets through only note-off (0x80) and note-on (0x90) messages, on any of the 16 channels.
    if (message.getRawDataSize() < 3 || raw[0] < 0x80 || raw[0] > 0x9f)
        return;
    const int note = std::min ((int) raw[1], 127);
    const int velocityByte = raw[2] & 0x7f;
    // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
    const bool on = (raw[0] & 0xf0) == 0x90 && velocityByte > 0;

    // When the buffer is full the key is not passed on to the output, but it is still recorded
    // below.
    if (inputCount < 64)
        inputEvents[inputCount++] = { note, velocityByte / 127.0f, on };

    // Positions are stored on the straight grid, where the notes live.
    const double swing = swingAmount();
    const double at = swing > 0.0 ? swingToGrid (position, swing) : position;
    if (on)
    {
        // A take needs a moving position, so keys pressed while stopped are passed through without
        // being recorded.
        if (getParamValue (playingParam) > 0.5f)
        {
            recordStart[note] = at;
            recordVelocity[note] = juce::jlimit (1.0f / 127.0f, 1.0f, velocityByte / 127.0f);
        }
    }
    else if (recordStart[note] >= 0.0)
    {
        double length = at - recordStart[note];
        // In a 16-beat loop, a key pressed at 15.5 and released at 0.5 gives -15, and adding 16
        // makes it 1 beat.
        if (length <= 0.0)
            length += loopLength; // held across the loop end
        recordedQueue.push ({ recordStart[note], length, note, recordVelocity[note] });
        recordStart[note] = -1.0;
    }
}

size_t PianoRollModule::firstNoteFrom (double beats) const noexcept
{
    const auto& list = *audioList;
    // Binary search for the first note at or after beats, or the list size if there is none. It
    // needs the order made by setNotes.
    return (size_t) (std::lower_bound (list.begin(), list.end(), beats,
                                       [] (const PianoRollNote& n, double b) { return n.start < b; })
                     - list.begin());
}

int PianoRollModule::generateMidi (double rate, MidiNoteEvent* out, int capacity)
{
    // Each call is one tick at the given rate: it writes at most capacity events to out, returns
    // their number and moves the position one tick on. Key and preview events come first, then
    // transport commands and seeks, then the sequence with its note-offs ahead of its note-ons.
    int n = 0;
    auto emit = [&] (int note, float velocity, bool on) { out[n++] = { note, velocity, on }; };
    auto releaseAll = [&] {
        while (soundingCount > 0 && n < capacity)
        {
            // soundingStack lists the pitches the sequence holds and soundingEnd their end
            // positions; the two must change together.
            const int p = soundingStack[--soundingCount];
            soundingEnd[p] = -1.0;
            emit (p, 0.0f, false);
        }
    };
    auto removeSounding = [&] (int note) {
        for (int i = 0; i < soundingCount; ++i)
            if (soundingStack[i] == note)
            {
                // The last entry fills the gap, as the order of the stack does not matter.
                soundingStack[i] = soundingStack[--soundingCount];
                break;
            }
        soundingEnd[note] = -1.0;
    };

    // Keys played while recording go through to the Midi Out.
    for (int i = 0; i < inputCount && n < capacity; ++i)
    {
        const auto& e = inputEvents[i];
        if (e.on)
        {
            emit (e.note, e.velocity, true);
            if (! keyHeld[e.note])
            {
                keyHeld[e.note] = true;
                ++heldCount;
            }
        }
        else if (keyHeld[e.note])
        {
            keyHeld[e.note] = false;
            --heldCount;
            // If the sequence is sounding the same pitch, the key's note-off is held back so that
            // it does not cut that note, which ends at its own time.
            if (soundingEnd[e.note] < 0.0)
                emit (e.note, 0.0f, false);
        }
    }
    inputCount = 0;

    // Once recording is off, handleMidi ignores the key releases, so keys still down are ended
    // here or they would hang. Their unfinished recordings are dropped.
    if (heldCount > 0 && ! recording.load (std::memory_order_relaxed))
    {
        for (int p = 0; p < 128 && n < capacity; ++p)
            if (keyHeld[p])
            {
                keyHeld[p] = false;
                if (soundingEnd[p] < 0.0)
                    emit (p, 0.0f, false);
            }
        std::fill (std::begin (recordStart), std::end (recordStart), -1.0);
        heldCount = 0;
    }

    // Room for two events is needed because a preview that is still sounding is ended before it
    // starts again. A pitch the sequence is playing is left alone.
    for (int i = 0; i < blockPreviewCount && n + 2 <= capacity; ++i)
    {
        const auto& p = blockPreviews[i];
        if (soundingEnd[p.note] >= 0.0)
            continue;
        if (previewCountdown[p.note] > 0)
            emit (p.note, 0.0f, false);
        emit (p.note, p.velocity, true);
        // A quarter of a second in calls: 12000 at a rate of 48000. The minimum of 1 makes sure
        // that the countdown below runs and ends the note.
        previewCountdown[p.note] = std::max (1, (int) (rate * 0.25));
    }
    blockPreviewCount = 0;

    for (int p = 0; p < 128; ++p)
        if (previewCountdown[p] > 0 && --previewCountdown[p] == 0 && soundingEnd[p] < 0.0 && n < capacity)
            emit (p, 0.0f, false);

    const bool hostTempo = transport.hostTempoValid && transport.hostBpm > 0.0;
    // Host tempo counts only when the clock is set to it and the host gives a usable value;
    // otherwise the tempo knob applies.
    double bpm = getParamValue (syncParam) > 0.5f && hostTempo ? transport.hostBpm : (double) getParamValue (tempoParam);
    bpm = std::isfinite (bpm) ? juce::jlimit (10.0, 999.0, bpm) : 120.0;
    shownTempo.store (bpm, std::memory_order_relaxed);
    hostTempoAvailable.store (hostTempo, std::memory_order_relaxed);
    loopLength = 4.0 * juce::jlimit (1, 256, (int) roundHalfAway (getParamValue (barsParam)));

    if (commandPending)
    {
        commandPending = false;
        // A seek still waiting is discarded, or it would move the position away from the start
        // right after this rewind.
        seekRequest.store (-1.0);
        releaseAll();
        position = 0.0;
        cursor = firstNoteFrom (0.0);
        running = false;
        notesChanged = false;
        knobs[(size_t) playingParam] = commandStart ? 1.0f : 0.0f;
    }

    // The exchange takes the request and clears it in one step, so a seek is carried out once; -1
    // means none. A target past the loop end goes to 0.
    const double seek = seekRequest.exchange (-1.0);
    if (seek >= 0.0)
    {
        releaseAll();
        position = seek < loopLength ? seek : 0.0;
        cursor = firstNoteFrom (position);
        notesChanged = false;
    }

    if (getParamValue (playingParam) > 0.5f)
    {
        const auto& list = *audioList;
        // The cursor is an index into the list, so a new list or a fresh start needs a new search.
        // A note deleted while it sounds still ends at its stored time, since soundingEnd does not
        // depend on the list.
        if (! running || notesChanged)
        {
            cursor = firstNoteFrom (position);
            running = true;
            notesChanged = false;
        }
        // Happens when the loop was made shorter than the current position.
        if (position >= loopLength)
        {
            releaseAll();
            position = 0.0;
            cursor = 0;
        }

        const double next = position + bpm / 60.0 / (rate > 0.0 ? rate : 44100.0);
        const double swing = swingAmount();
        // Position runs in real time while notes lie on the straight grid, so both ends of this
        // tick are mapped to the grid before they are compared. At full swing a note at 0.25
        // therefore sounds when the position reaches 0.375.
        const double cur = swing > 0.0 ? swingToGrid (position, swing) : position;
        const double nxt = swing > 0.0 ? swingToGrid (next, swing) : next;

        for (int i = 0; i < soundingCount;)
        {
            const int p = soundingStack[i];
            if (cur >= soundingEnd[p] && n < capacity)
            {
                emit (p, 0.0f, false);
                soundingEnd[p] = -1.0;
                // The last entry moves into this slot, so i stays where it is to check that one
                // next.
                soundingStack[i] = soundingStack[--soundingCount];
            }
            else
            {
                ++i;
            }
        }

        while (cursor < list.size())
        {
            const auto& note = list[cursor];
            if (note.start >= nxt)
                break;
            // Notes beyond a shortened loop stay in the list but are not played. As the list is
            // sorted, the remaining ones can be skipped too.
            if (note.start >= loopLength)
            {
                cursor = list.size();
                break;
            }
            // Without room for an off and an on, the cursor stays put and a later call can take up
            // the note.
            if (n + 2 > capacity)
                break;
            // Also reached by back-to-back notes of one pitch: note-ons look ahead to nxt while
            // note-offs wait for cur, so the earlier note may still be open here.
            if (soundingEnd[note.note] >= 0.0)
            {
                emit (note.note, 0.0f, false);
                removeSounding (note.note);
            }
            else if (previewCountdown[note.note] > 0)
            {
                emit (note.note, 0.0f, false);
            }
            // Cancels the preview's pending note-off, which would otherwise cut the sequence's
            // note.
            previewCountdown[note.note] = 0;
            emit (note.note, note.velocity, true);
            // No note rings past the loop end: in a 16-beat loop, a note at 15 with length 3 ends
            // at 16.
            soundingEnd[note.note] = std::min (loopLength, note.start + note.length);
            soundingStack[soundingCount++] = note.note;
            ++cursor;
        }

        position = next;
        if (next >= loopLength)
        {
            releaseAll();
            // Set to 0 rather than searched from the position, which may already be slightly past
            // 0; a search would miss a note on the first beat.
            cursor = 0;
            if (getParamValue (loopParam) < 0.5f)
            {
                // Keeping the remainder stops the loop from drifting: 16.00002 in a 16-beat loop
                // continues at 0.00002.
                position -= loopLength;
                if (position >= loopLength)
                    position = 0.0;
            }
            else
            {
                // Played once: back to the start, with the playing knob switched off from here.
                position = 0.0;
                running = false;
                knobs[(size_t) playingParam] = 0.0f;
            }
        }
    }
    else
    {
        // Stopping ends the sounding notes but keeps the position, so playing again continues from
        // there.
        if (running)
            releaseAll();
        running = false;
    }

    playheadBeats.store (position, std::memory_order_relaxed);
    return n;
}

BRIMVALE_REGISTER_MODULE (PianoRollModule, makePianoRollInfo)
