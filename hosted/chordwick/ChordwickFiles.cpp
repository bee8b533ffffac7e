/*
 * Converts the processor's parameters and custom chord texts to an XML preset and back, and turns
 * recorded events into a MIDI file. Saving builds the document and writes it in one go; loading
 * reads and parses the whole file before the first parameter changes, so a failed read leaves the
 * patch alone. A take runs from start through repeated collect calls to finish, which share the
 * event list and the flag that says the take was cut at its limit. The save functions report by
 * text, where an empty string means no error.
 */
#include "hosted/chordwick/ChordwickFiles.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"

#include <algorithm>
#include <cmath>

namespace brvl_chordwick
{
namespace
{
// Describes how one animation block is written: its element name, the prefix of its parameter ids,
// and whether it carries the wander and spread values instead of an octave. applyPreset spells the
// same names out itself, so a change here needs one there too.
struct AnimationBlock
{
    const char* element;
    const char* prefix;
    bool scale;
};
constexpr AnimationBlock animationBlocks[3] = { { "AnimationScale", "", true },
                                                { "AnimationManual", "m", false },
                                                { "AnimationPerNote", "pn", false } };

// Ties an attribute of the Scale element to its parameter id, which may differ in case. Writing
// and reading both walk this table, so a new row takes part in both. The fallback is used on
// reading, when the attribute is absent.
struct ScaleAttribute
{
    const char* attribute;
    const char* id;
    bool flag;
    int fallback;
};
constexpr ScaleAttribute scaleAttributes[] = {
    { "root", "root", false, 0 },
    { "scale", "scale", false, 0 },
    { "count", "count", false, 3 },
    { "harmonicMode", "harmonicmode", false, 1 },
    { "discard", "discard", false, 0 },
    { "discardInput", "discardInput", true, 0 },
    { "randomSkip", "randomskip", true, 0 },
    { "lockBass", "lockbass", true, 0 },
    { "scaleTransposeRoot", "scaletransposeroot", true, 0 },
    { "invMode", "invmode", false, 0 },
    { "invPicker", "invpicker", false, 0 },
};

// Reads and sets parameters by id, as the preset document names them.
struct PresetParameters
{
    juce::AudioProcessorValueTreeState& state;

    // The id must name a parameter of the state, since the result is a reference and the check is
    // a debug assertion.
    juce::RangedAudioParameter& at (const juce::String& id) const
    {
        auto* p = state.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }
    int integer (const juce::String& id) const
    {
        auto& p = at (id);
        // Rounded, not truncated, because the trip through the 0 to 1 range is in floats: a stored
        // 3 that comes back as 2.9999 must still read as 3.
        return (int) std::lround (p.convertFrom0to1 (p.getValue()));
    }
    bool flag (const juce::String& id) const { return at (id).getValue() >= 0.5f; }
    double decimal (const juce::String& id) const
    {
        auto& p = at (id);
        return (double) p.convertFrom0to1 (p.getValue());
    }

    void setInteger (const juce::String& id, juce::int64 value) const
    {
        // A parameter of another type is left untouched.
        if (auto* p = dynamic_cast<juce::AudioParameterInt*> (&at (id)))
        {
            const auto range = p->getRange();
            // Clamped while still 64 bits wide, so a huge number lands on the end of the range;
            // narrowing first would turn 4294967297 into 1.
            const int v = (int) juce::jlimit ((juce::int64) range.getStart(), (juce::int64) range.getEnd(), value);
            // Assigning notifies the host, so a value that is already set is skipped.
            if (p->get() != v)
                *p = v;
        }
    }
    void setFlag (const juce::String& id, bool on) const
    {
        if (auto* p = dynamic_cast<juce::AudioParameterBool*> (&at (id)); p != nullptr && p->get() != on)
            *p = on;
    }
    void setDecimal (const juce::String& id, double value) const
    {
        if (auto* p = dynamic_cast<juce::AudioParameterFloat*> (&at (id)))
        {
            const auto v = juce::jlimit (p->range.start, p->range.end, (float) value);
            if (p->get() != v)
                *p = v;
        }
    }
};

// The fallback stands in for a missing attribute, not for a bad one: an attribute that is present
// is parsed whatever its text is.
juce::int64 integerAttribute (const juce::XmlElement& e, const char* name, juce::int64 fallback)
{
    return e.hasAttribute (name) ? readLeadingInteger (e.getStringAttribute (name)) : fallback;
}

// A decimal that is not a finite number (a "nan", a "1e999") keeps the
// attribute's default.
double decimalAttribute (const juce::XmlElement& e, const char* name, double fallback)
{
    if (! e.hasAttribute (name))
        return fallback;
    const auto value = e.getStringAttribute (name).getDoubleValue();
    return std::isfinite (value) ? value : fallback;
}

// A missing element changes nothing, while a missing attribute of a present element resets its
// parameter to the default given here. The prefix picks the set of parameters: "pn" with
// "animmode" sets "pnanimmode". The cloud octave is not read here; applyPreset does that for the
// two blocks that have one.
void readAnimationBlock (const juce::XmlElement* e, const PresetParameters& p, const juce::String& prefix,
                         bool scale)
{
    if (e == nullptr)
        return;
    p.setInteger (prefix + "animmode", integerAttribute (*e, "mode", 0));
    p.setFlag (prefix + "animsync", integerAttribute (*e, "syncBPM", 1) != 0);
    p.setInteger (prefix + "animrate", integerAttribute (*e, "rate", 3));
    p.setDecimal (prefix + "animratefree", decimalAttribute (*e, "rateFree", 200.0));
    if (scale)
    {
        // These ids take no prefix, as the scale block is the one block with wander and spread.
        p.setInteger ("wanderprob", integerAttribute (*e, "wanderProb", 4));
        p.setInteger ("wandermax", integerAttribute (*e, "wanderMax", 2));
    }
    p.setInteger (prefix + "clouddensity", integerAttribute (*e, "cloudDensity", 1));
    if (scale)
        p.setInteger ("cloudspread", integerAttribute (*e, "cloudSpread", 3));
    p.setInteger (prefix + "cloudvelmin", integerAttribute (*e, "cloudVelMin", 1));
    p.setInteger (prefix + "cloudvelmax", integerAttribute (*e, "cloudVelMax", 4));
    p.setDecimal (prefix + "clouddecay", decimalAttribute (*e, "cloudDecay", 200.0));
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> ChordwickProcessor::createPresetXml() const
{
    // The helper holds a non-const reference because it can also set values; the cast is sound
    // here as long as this method calls just its reading members.
    const PresetParameters p { const_cast<juce::AudioProcessorValueTreeState&> (parameters) };
    auto document = std::make_unique<juce::XmlElement> ("ChordwickPreset");

    auto* global = document->createNewChildElement ("Global");
    global->setAttribute ("humanizeTime", p.integer ("humanizetime"));
    global->setAttribute ("humanizeVel", p.integer ("humanizevel"));
    global->setAttribute ("transpose", p.integer ("globaltranspose"));

    auto* manual = document->createNewChildElement ("Manual");
    for (int k = 0; k < manualRows; ++k)
    {
        auto* row = manual->createNewChildElement ("Row");
        row->setAttribute ("enabled", p.flag ("enabled" + juce::String (k)) ? 1 : 0);
        row->setAttribute ("semi", p.integer ("semi" + juce::String (k)));
        row->setAttribute ("oct", p.integer ("oct" + juce::String (k)));
    }

    auto* scaleElement = document->createNewChildElement ("Scale");
    for (auto& a : scaleAttributes)
        scaleElement->setAttribute (a.attribute, a.flag ? (p.flag (a.id) ? 1 : 0) : p.integer (a.id));

    auto writeAnimation = [&] (const AnimationBlock& b) {
        const juce::String prefix (b.prefix);
        auto* e = document->createNewChildElement (b.element);
        e->setAttribute ("mode", p.integer (prefix + "animmode"));
        e->setAttribute ("syncBPM", p.flag (prefix + "animsync") ? 1 : 0);
        e->setAttribute ("rate", p.integer (prefix + "animrate"));
        e->setAttribute ("rateFree", p.decimal (prefix + "animratefree"));
        if (b.scale)
        {
            e->setAttribute ("wanderProb", p.integer ("wanderprob"));
            e->setAttribute ("wanderMax", p.integer ("wandermax"));
            e->setAttribute ("cloudDensity", p.integer ("clouddensity"));
            e->setAttribute ("cloudSpread", p.integer ("cloudspread"));
        }
        else
        {
            e->setAttribute ("cloudDensity", p.integer (prefix + "clouddensity"));
            e->setAttribute ("cloudOctave", p.integer (prefix + "cloudoctave"));
        }
        e->setAttribute ("cloudVelMin", p.integer (prefix + "cloudvelmin"));
        e->setAttribute ("cloudVelMax", p.integer (prefix + "cloudvelmax"));
        e->setAttribute ("cloudDecay", p.decimal (prefix + "clouddecay"));
    };
    writeAnimation (animationBlocks[0]);
    // The per-note block follows after the PerNote element below. Loading looks elements up by
    // name, so this order matters to the layout of the document and not to reading it.
    writeAnimation (animationBlocks[1]);

    auto* colours = document->createNewChildElement ("NoteColors");
    for (int i = 0; i < pitchClasses; ++i)
        colours->setAttribute ("pc" + juce::String (i), p.integer ("notecolor" + juce::String (i)));

    auto* perNote = document->createNewChildElement ("PerNote");
    for (int i = 0; i < pitchClasses; ++i)
    {
        auto* pc = perNote->createNewChildElement ("PC");
        pc->setAttribute ("index", i);
        pc->setAttribute ("chordType", p.integer ("pnchord" + juce::String (i)));
        // Written whatever chord type is selected, so a text that is not in use at the moment
        // survives a save and load.
        pc->setAttribute ("custom", getCustomChordText (i));
    }
    writeAnimation (animationBlocks[2]);
    return document;
}

// Applies what the document holds on top of the current patch. In general an absent element leaves
// its parameters as they are, and an absent attribute of a present element sets the default, so a
// partial document gives a mix of old and new values. Out-of-range numbers are clamped by the
// setters.
void ChordwickProcessor::applyPreset (const juce::XmlElement& document)
{
    const PresetParameters p { parameters };

    if (auto* global = document.getChildByName ("Global"))
    {
        p.setInteger ("humanizetime", integerAttribute (*global, "humanizeTime", 0));
        p.setInteger ("humanizevel", integerAttribute (*global, "humanizeVel", 0));
        p.setInteger ("globaltranspose", integerAttribute (*global, "transpose", 0));
    }

    const auto* rows = document.getChildByName ("Manual");
    // Without a Manual element the rows are looked for directly under the document's root.
    if (rows == nullptr)
        rows = &document;
    int k = 0;
    // Rows carry no index and are matched by position. Surplus rows are ignored, and with fewer
    // rows than manualRows the remaining ones keep their values.
    for (auto* row : rows->getChildWithTagNameIterator ("Row"))
    {
        if (k >= manualRows)
            break;
        p.setFlag ("enabled" + juce::String (k), integerAttribute (*row, "enabled", 0) != 0);
        p.setInteger ("semi" + juce::String (k), integerAttribute (*row, "semi", 0));
        p.setInteger ("oct" + juce::String (k), integerAttribute (*row, "oct", 0));
        ++k;
    }

    if (auto* scaleElement = document.getChildByName ("Scale"))
        for (auto& a : scaleAttributes)
        {
            // For example, a Scale element without "harmonicMode" sets that parameter to 1, and
            // one without "count" sets it to 3.
            const auto value = integerAttribute (*scaleElement, a.attribute, a.fallback);
            if (a.flag)
                p.setFlag (a.id, value != 0);
            else
                p.setInteger (a.id, value);
        }

    const auto* scaleAnimation = document.getChildByName ("AnimationScale");
    const auto* manualAnimation = document.getChildByName ("AnimationManual");
    readAnimationBlock (scaleAnimation, p, "", true);
    readAnimationBlock (manualAnimation, p, "m", false);
    if (manualAnimation != nullptr)
        p.setInteger ("mcloudoctave", integerAttribute (*manualAnimation, "cloudOctave", 1));
    // Older documents hold one animation block for the scale mode.
    if (scaleAnimation == nullptr && manualAnimation == nullptr)
        readAnimationBlock (document.getChildByName ("Animation"), p, "", true);

    // Unlike the elements above, a missing colour attribute keeps the current colour; there is no
    // default to fall back to.
    if (auto* colours = document.getChildByName ("NoteColors"))
        for (int i = 0; i < pitchClasses; ++i)
            if (const auto name = "pc" + juce::String (i); colours->hasAttribute (name))
                p.setInteger ("notecolor" + juce::String (i), readLeadingInteger (colours->getStringAttribute (name)));

    if (auto* perNote = document.getChildByName ("PerNote"))
        for (auto* pc : perNote->getChildWithTagNameIterator ("PC"))
        {
            // An entry without an index is skipped, so it cannot be taken for pitch class 0.
            if (! pc->hasAttribute ("index"))
                continue;
            const auto index = readLeadingInteger (pc->getStringAttribute ("index"));
            // Checked at full width before the cast to int below, so a very large index cannot
            // wrap into the valid range. If an index occurs twice, the later entry wins.
            if (index < 0 || index >= pitchClasses)
                continue;
            p.setInteger ("pnchord" + juce::String (index), integerAttribute (*pc, "chordType", 0));
            // An entry without a "custom" attribute clears the text, because a missing attribute
            // reads as an empty string.
            setCustomChordText ((int) index, pc->getStringAttribute ("custom"));
        }

    if (auto* perNoteAnimation = document.getChildByName ("AnimationPerNote"))
    {
        readAnimationBlock (perNoteAnimation, p, "pn", false);
        p.setInteger ("pncloudoctave", integerAttribute (*perNoteAnimation, "cloudOctave", 1));
    }
}

// True means the file was read and parsed as XML and then applied. The name of the root element is
// not compared, and elements that are not known are passed over.
bool ChordwickProcessor::loadPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return false;
    // Bounded, and parsed without DTDs or entities: a shared preset must not
    // pull another local file into the patch or nest without end.
    juce::MemoryBlock bytes;
    // The reader returns an error text, so a non-empty result is the failure.
    if (readRegularFile (file, bytes, maxPresetFileBytes).isNotEmpty())
        return false;
    auto document = parseXmlSafely (textFromUntrustedBytes (bytes.getData(), bytes.getSize()));
    if (document == nullptr)
        return false;
    applyPreset (*document);
    return true;
}

juce::String savePresetFile (const ChordwickProcessor& processor, const juce::File& file)
{
    const auto text = processor.createPresetXml()->toString();
    // The pointer refers to memory owned by the string above, which therefore has to stay a named
    // variable until the write is done. The length is counted in bytes, as characters outside
    // ASCII take more than one.
    const auto utf8 = text.toRawUTF8();
    const auto error = writeFileBytes (juce::URL (file), utf8, strlen (utf8));
    return error.isEmpty() ? juce::String() : juce::String (presetSaveFailedText);
}

// An empty choice ends here without calling done, so a caller must not wait for it to learn of a
// cancelled dialog. The callback keeps a reference to the processor, which has to exist whenever
// the callback runs.
void completePresetSave (ChordwickProcessor& processor, const juce::File& chosen,
                         std::function<void (const juce::String&)> done,
                         const brimvale::plugins::OverwriteQuestion& ask)
{
    if (chosen == juce::File())
        return;
    brimvale::plugins::completePresetFileChoice (
        chosen, presetExtension,
        [&processor, done = std::move (done)] (const juce::File& file) {
            const auto result = savePresetFile (processor, file);
            if (done)
                done (result);
        },
        ask, brimvale::plugins::ExtensionRule::replaceAlways);
}

//==============================================================================
double recordingTempo (double bpm) noexcept
{
    if (! std::isfinite (bpm) || bpm <= 0.0)
        return 120.0;
    // The tempo event holds at most 0xFFFFFF microseconds per quarter note
    // (about 3.58 BPM); no host plays faster than 999 BPM, and there the
    // ticks of a take of days still fit their field.
    return juce::jlimit (60000000.0 / (double) 0xFFFFFF, 999.0, bpm);
}

// Writes the events as a MIDI file at 480 ticks per quarter note, with times in seconds converted
// at one fixed tempo. At 120 BPM that is 960 ticks per second, so an event at 0.5 s lands on tick
// 480, one quarter note in.
bool encodeRecording (const std::vector<RecordedEvent>& events, double bpm, juce::MemoryOutputStream& out)
{
    const double tempo = recordingTempo (bpm);
    const double ticksPerSecond = 480.0 / (60.0 / tempo);

    std::vector<size_t> order (events.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices and leaves the events in place. The sort must be stable: a note-off and a
    // note-on with equal times have to keep the order they were recorded in, or the pairing below
    // would see them reversed.
    std::stable_sort (order.begin(), order.end(),
                      [&] (size_t a, size_t b) { return events[a].seconds < events[b].seconds; });

    // One pass pairs the notes: a note-on while the same note still sounds
    // first gets a note-off at its own time. A note held at the end stays
    // open, as it was when recording stopped.
    juce::MidiMessageSequence notes;
    bool open[16][128] {};
    for (auto i : order)
    {
        auto m = events[i].message;
        const double tick = events[i].seconds * ticksPerSecond;
        if (! std::isfinite (tick))
            continue;
        m.setTimeStamp (tick);
        // JUCE does not count a note-on with velocity 0 as a note-on here but as a note-off, so
        // such a message closes the note in the branch below.
        if (m.isNoteOn())
        {
            auto& isOpen = open[m.getChannel() - 1][m.getNoteNumber()];
            // The extra note-off goes in before the new note-on, and events with equal times keep
            // the order they are added in. Note 60 struck at 0 s and again at 1 s, at 120 BPM,
            // gives a note-off and then a note-on, both at tick 960.
            if (isOpen)
                notes.addEvent (juce::MidiMessage::noteOff (m.getChannel(), m.getNoteNumber(), (juce::uint8) 0)
                                    .withTimeStamp (tick));
            isOpen = true;
        }
        else if (m.isNoteOff())
            open[m.getChannel() - 1][m.getNoteNumber()] = false;
        notes.addEvent (m);
    }

    juce::MidiMessageSequence tempoTrack;
    // The tempo event stores whole microseconds per quarter note: 120 BPM gives 500000. The limits
    // keep the value within the event's three bytes.
    const int micros = juce::jlimit (1, 0xFFFFFF, (int) std::floor (60000000.0 / tempo));
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (micros), 0.0);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (tempoTrack);
    file.addTrack (notes);
    // Type 1 holds parallel tracks, here the tempo first and the notes second.
    return file.writeTo (out, 1);
}

juce::String writeRecordingFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // An empty path writes nothing and reports no error.
    if (file.getFullPathName().isEmpty())
        return {};
    return writeFileBytes (juce::URL (file), bytes.getData(), bytes.getSize()).isEmpty()
               ? juce::String()
               : juce::String (writeFailedText);
}

//==============================================================================
void RecordingTake::start (ChordwickProcessor& processor)
{
    taken.clear();
    cut = false;
    processor.startRecording();
}

// Meant to be called repeatedly during a take: true while it may go on, false once the limit is
// reached. After that it returns at once and leaves the list as it is.
bool RecordingTake::collect (ChordwickProcessor& processor)
{
    if (cut)
        return false;
    processor.readRecordedEvents (taken);
    if (taken.size() < maxEvents)
        return true;
    // Recording is switched off here directly. finish sees the cut flag and does not call
    // stopRecording for this take.
    processor.recording.store (false, std::memory_order_release);
    taken.resize (maxEvents);
    cut = true;
    return false;
}

// Ends the take and fills the block with the MIDI file. A returned text does not always mean there
// is no file: for a take that was cut or lost events the block is filled and the text is a notice,
// while an empty take leaves the block empty.
juce::String RecordingTake::finish (ChordwickProcessor& processor, juce::MemoryBlock& file)
{
    file.reset();
    if (! cut)
    {
        processor.stopRecording (taken);
        // The last events fetched on stopping can push the list past the limit, so it is trimmed
        // here as well. A list of exactly maxEvents is kept whole and not marked as cut.
        if (taken.size() > maxEvents)
        {
            taken.resize (maxEvents);
            cut = true;
        }
    }
    if (taken.empty())
        return nothingRecordedText;
    juce::MemoryOutputStream out (file, false);
    if (! encodeRecording (taken, processor.recordBpm.load(), out))
        return writeFailedText;
    // The block grows ahead of the data while it is written; flushing trims it to the bytes really
    // used.
    out.flush();
    // Only one notice is returned, and a cut take is reported ahead of dropped events.
    if (cut)
        return takeTooLongText;
    return processor.droppedEvents.load() > 0 ? juce::String (eventsDroppedText) : juce::String();
}
} // namespace brvl_chordwick
