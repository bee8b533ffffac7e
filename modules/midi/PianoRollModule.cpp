#include "modules/midi/PianoRollModule.h"

#include "engine/ModuleRegistry.h"

#include <algorithm>
#include <cmath>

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
int roundHalfAway (double v) { return (int) (v < 0.0 ? std::ceil (v - 0.5) : std::floor (v + 0.5)); }

// The first sixteenth of every eighth lasts (1 + A) / 4 beats of real time,
// the second (1 - A) / 4; maps real time onto the straight grid.
double swingToGrid (double x, double amount)
{
    const double half = std::floor (2.0 * x) / 2.0;
    const double r = x - half;
    const double f = (1.0 + amount) / 4.0;
    return r < f ? half + r / (1.0 + amount) : half + 0.25 + (r - f) / (1.0 - amount);
}
} // namespace

PianoRollModule::PianoRollModule() : published (std::make_shared<const NoteList>())
{
    audioList = published;
    std::fill (std::begin (soundingEnd), std::end (soundingEnd), -1.0);
}

PianoRollModule::~PianoRollModule()
{
    audioList.reset();
    published.reset();
    retired.clear();
}

//==============================================================================
void PianoRollModule::setNotes (NoteList list)
{
    NoteList kept;
    kept.reserve (list.size());
    for (auto n : list)
    {
        if (! std::isfinite (n.start) || n.start >= longestLoopBeats || n.start < -1.0e-9)
            continue;
        n.start = std::max (n.start, 0.0);
        if (! (n.length >= 1.0 / 64.0))
            n.length = 1.0 / 64.0;
        else if (n.length > longestLoopBeats - n.start)
            n.length = longestLoopBeats - n.start;
        n.note = juce::jlimit (0, 127, n.note);
        n.velocity = std::isfinite (n.velocity) ? juce::jlimit (0.01f, 1.0f, n.velocity) : 0.01f;
        kept.push_back (n);
    }
    std::stable_sort (kept.begin(), kept.end(), [] (const PianoRollNote& a, const PianoRollNote& b) {
        return a.start < b.start || (a.start == b.start && a.note < b.note);
    });
    if (kept.size() > maxNotes)
        kept.resize (maxNotes);
    notes = std::move (kept);
    publish();
    ++editCounter;
}

void PianoRollModule::publish()
{
    SharedList fresh = std::make_shared<const NoteList> (notes);
    {
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        std::swap (fresh, published);
    }
    retired.push_back (std::move (fresh));
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [] (const SharedList& l) { return l == nullptr || l.use_count() == 1; }),
                   retired.end());
}

int PianoRollModule::loopBars() const { return juce::jlimit (1, 256, roundHalfAway (getKnobValue ("bars"))); }

bool PianoRollModule::isPlaying() const { return getKnobValue ("playing") > 0.5f; }

void PianoRollModule::setPlaying (bool on) { SynthModule::setParameter ("playing", on ? 1.0f : 0.0f); }

bool PianoRollModule::isHostSynced() const { return getKnobValue ("sync") > 0.5f; }

juce::String PianoRollModule::saveExtraState() const
{
    juce::String text ("PR1");
    for (auto& n : notes)
        text << " " << juce::String (n.start, 5) << ":" << juce::String (n.length, 5) << ":" << n.note << ":"
             << juce::String (n.velocity, 3);
    return text;
}

void PianoRollModule::restoreExtraState (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " ", {});
    if (tokens.isEmpty() || tokens[0] != "PR1")
        return;

    NoteList list;
    for (int i = 1; i < tokens.size(); ++i)
    {
        juce::StringArray parts;
        parts.addTokens (tokens[i], ":", {});
        if (tokens[i].isEmpty() || parts.size() != 4)
            continue;
        PianoRollNote n;
        n.start = parts[0].getDoubleValue();
        n.length = parts[1].getDoubleValue();
        n.note = parts[2].getIntValue();
        n.velocity = (float) parts[3].getDoubleValue();
        list.push_back (n);
    }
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
    std::fill (std::begin (soundingEnd), std::end (soundingEnd), -1.0);
    soundingCount = 0;
    running = false;
}

void PianoRollModule::beginBlock()
{
    {
        SharedList latest;
        {
            const juce::SpinLock::ScopedLockType lock (publishedLock);
            latest = published;
        }
        // The retired list still holds the old copy, so this never frees it.
        if (latest != audioList)
        {
            audioList = std::move (latest);
            notesChanged = true;
        }
    }

    // A command raised before this module's first block is not one for it.
    if (! transportSeen)
    {
        lastTransportCount = transport.transportChangeCount;
        transportSeen = true;
    }
    else if (transport.transportChangeCount != lastTransportCount)
    {
        lastTransportCount = transport.transportChangeCount;
        commandStart = transport.transportRunning;
        commandPending = true;
    }
}

size_t PianoRollModule::firstNoteFrom (double beats) const noexcept
{
    const auto& list = *audioList;
    return (size_t) (std::lower_bound (list.begin(), list.end(), beats,
                                       [] (const PianoRollNote& n, double b) { return n.start < b; })
                     - list.begin());
}

int PianoRollModule::generateMidi (double rate, MidiNoteEvent* out, int capacity)
{
    int n = 0;
    auto emit = [&] (int note, float velocity, bool on) { out[n++] = { note, velocity, on }; };
    auto releaseAll = [&] {
        while (soundingCount > 0 && n < capacity)
        {
            const int p = soundingStack[--soundingCount];
            soundingEnd[p] = -1.0;
            emit (p, 0.0f, false);
        }
    };

    hostTempoAvailable = transport.hostTempoValid && transport.hostBpm > 0.0;
    double bpm = getParamValue (syncParam) > 0.5f && hostTempoAvailable ? transport.hostBpm
                                                                        : (double) getParamValue (tempoParam);
    bpm = std::isfinite (bpm) ? juce::jlimit (10.0, 999.0, bpm) : 120.0;
    shownTempo = bpm;
    const double loopLength = 4.0 * juce::jlimit (1, 256, roundHalfAway (getParamValue (barsParam)));

    if (commandPending)
    {
        commandPending = false;
        releaseAll();
        position = 0.0;
        cursor = firstNoteFrom (0.0);
        running = false;
        notesChanged = false;
        knobs[(size_t) playingParam] = commandStart ? 1.0f : 0.0f;
    }

    if (getParamValue (playingParam) > 0.5f)
    {
        const auto& list = *audioList;
        if (! running || notesChanged)
        {
            cursor = firstNoteFrom (position);
            running = true;
            notesChanged = false;
        }
        if (position >= loopLength)
        {
            releaseAll();
            position = 0.0;
            cursor = 0;
        }

        const double next = position + bpm / 60.0 / (rate > 0.0 ? rate : 44100.0);
        const double swing = juce::jlimit (0.0, 1.0, (double) getParamValue (swingParam) * 0.01) * 0.5;
        const double cur = swing > 0.0 ? swingToGrid (position, swing) : position;
        const double nxt = swing > 0.0 ? swingToGrid (next, swing) : next;

        for (int i = 0; i < soundingCount;)
        {
            const int p = soundingStack[i];
            if (cur >= soundingEnd[p] && n < capacity)
            {
                emit (p, 0.0f, false);
                soundingEnd[p] = -1.0;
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
            if (note.start >= loopLength)
            {
                cursor = list.size();
                break;
            }
            if (n + 2 > capacity)
                break;
            if (soundingEnd[note.note] >= 0.0)
            {
                emit (note.note, 0.0f, false);
                for (int i = 0; i < soundingCount; ++i)
                    if (soundingStack[i] == note.note)
                    {
                        soundingStack[i] = soundingStack[--soundingCount];
                        break;
                    }
            }
            emit (note.note, note.velocity, true);
            soundingEnd[note.note] = std::min (loopLength, note.start + note.length);
            soundingStack[soundingCount++] = note.note;
            ++cursor;
        }

        position = next;
        if (next >= loopLength)
        {
            releaseAll();
            cursor = 0;
            if (getParamValue (loopParam) < 0.5f)
            {
                position -= loopLength;
                if (position >= loopLength)
                    position = 0.0;
            }
            else
            {
                position = 0.0;
                running = false;
                knobs[(size_t) playingParam] = 0.0f;
            }
        }
    }
    else
    {
        if (running)
            releaseAll();
        running = false;
    }

    playheadBeats = position;
    return n;
}

BRIMVALE_REGISTER_MODULE (PianoRollModule, makePianoRollInfo)
