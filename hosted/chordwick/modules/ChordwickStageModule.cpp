/*
 * Runs a private processor in fixed blocks behind an interface that is called once per sample.
 * transformMidi writes incoming notes into midiBuffer at the current block position, and
 * generateMidi counts samples and calls runBlock when a block is full. runBlock brings the
 * parameters up to date, processes the buffer and queues the resulting notes with their due times,
 * which later generateMidi calls hand out. prepare has to come first, since it builds the
 * parameter lists and sizes the audio buffer. The custom chord texts take a separate path, from
 * the editor or the saved state straight into the processor.
 */
#include "hosted/chordwick/modules/ChordwickStageModule.h"

#include "engine/HostedPlugins.h"
#include "engine/NoteNames.h"
#include "hosted/chordwick/ChordwickParameters.h"
#include "hosted/chordwick/ChordwickProcessor.h"
#include "hosted/chordwick/ChordwickRegistration.h"
#include "hosting/KitInstanceModule.h"
#include "hosting/TapToTypeEditor.h"

#include <cmath>

namespace brvl_chordwick
{
namespace
{
// The value is in the parameter's own units; prepare converts it to the 0 to 1 range once, so that
// runBlock only has to compare and set.
struct PinnedValue
{
    const char* id;
    float plain;
};

// What a stage holds still so that only its own part of the generator acts.
std::vector<PinnedValue> pinnedValuesOf (int stage)
{
    switch (stage)
    {
        case filterStage:
        {
            // "discard" is missing from this list on purpose of the stage's work: unlike in the
            // chord stages, it stays open to a bound parameter here.
            std::vector<PinnedValue> v { { "mode", 1.0f } };
            for (auto* id : { "count", "harmonicmode2", "invmode", "animmode", "globaltranspose", "scaletranspose",
                              "scaletransposeroot", "discardInput", "humanizetime", "humanizevel", "addlength",
                              "randomskip", "lockbass" })
                v.push_back ({ id, 0.0f });
            return v;
        }
        // The mode is not pinned for this kind, so a bound parameter can still choose it; the next
        // three kinds each fix one mode.
        case chordStage: return { { "discard", 0.0f }, { "globaltranspose", 0.0f } };
        case manualStage: return { { "mode", 0.0f }, { "discard", 0.0f }, { "globaltranspose", 0.0f } };
        case scaleStage: return { { "mode", 1.0f }, { "discard", 0.0f }, { "globaltranspose", 0.0f } };
        case perNoteStage: return { { "mode", 2.0f }, { "discard", 0.0f }, { "globaltranspose", 0.0f } };
        case transposeStage:
        {
            // "globaltranspose" is left free here, while every other kind listed holds it at 0.
            std::vector<PinnedValue> v;
            for (auto* id : { "mode", "manimmode", "humanizetime", "humanizevel", "addlength", "discardInput",
                              "enabled0", "enabled1", "enabled2", "enabled3", "enabled4", "enabled5", "enabled6" })
                v.push_back ({ id, 0.0f });
            return v;
        }
        default: return {};
    }
}

int editorColumnsOf (int stage) { return stage == chordStage ? 6 : stage == perNoteStage ? 4 : 0; }

// Twelve text fields, one per pitch class, straight into the stage's private
// processor; the editor keeps no copy of its own.
class CustomChordEditor : public juce::Component
{
public:
    CustomChordEditor (ChordwickStage& stage, int columnCount) : module (&stage), columns (columnCount)
    {
        const auto& names = ::getPitchClassNames();
        for (int i = 0; i < pitchClasses; ++i)
        {
            auto& field = textFields[(size_t) i];
            field.setTextToShowWhenEmpty (names[i], juce::Colours::white.withAlpha ((juce::uint8) 89));
            // The false keeps the field from reporting a change, so filling it does not write the
            // text back to the stage.
            field.setText (stage.getCustomChordText (i), false);
            field.setFont (juce::Font (11.0f));
            field.setJustification (juce::Justification::centred);
            field.setTooltip (names[i] + ": a Custom chord, semitones from the note (e.g. 0 4 7 11)");
            // The module is held by a weak reference, so typing in an editor that has outlived its
            // stage does nothing.
            field.onTextChange = [this, i] {
                if (auto* m = dynamic_cast<ChordwickStage*> (module.get()))
                    m->setCustomChordText (i, textFields[(size_t) i].getText());
            };
            addAndMakeVisible (field);
        }
    }

    void resized() override
    {
        const auto area = getLocalBounds().reduced (2);
        // The column count must divide the twelve fields evenly and not be 0: 6 gives 2 rows and 4
        // gives 3, while 5 would give 2 rows and place the last two fields below them.
        const int rows = pitchClasses / columns;
        const int cellWidth = juce::jmax (0, area.getWidth()) / columns;
        const int cellHeight = juce::jmax (0, area.getHeight()) / rows;
        for (int i = 0; i < pitchClasses; ++i)
            textFields[(size_t) i].setBounds (3 + cellWidth * (i % columns), 3 + cellHeight * (i / columns),
                                              cellWidth - 2, cellHeight - 2);
    }

private:
    juce::WeakReference<brimvale::SynthModule> module;
    const int columns;
    std::array<brimvale::TapToTypeEditor, pitchClasses> textFields;
};
} // namespace

juce::String joinStageTexts (const juce::StringArray& texts)
{
    // One text with a bar switches escaping on for all of them, because the reader makes a single
    // decision for the whole string from its number of bars.
    bool anyBar = false;
    for (auto& t : texts)
        anyBar = anyBar || t.containsChar ('|');
    juce::String joined;
    for (int i = 0; i < texts.size(); ++i)
    {
        if (i > 0)
            joined << '|';
        // Backslashes are doubled before the bars are escaped; the other way round, the backslash
        // just added to a bar would be doubled too. "0 4" and "0|3" become "0 4|0\|3".
        joined << (anyBar ? texts[i].replace ("\\", "\\\\").replace ("|", "\\|") : texts[i]);
    }
    return joined;
}

juce::StringArray splitStageTexts (const juce::String& text)
{
    juce::StringArray fields;
    if (text.isEmpty())
        return fields;
    // Twelve plain texts give exactly 11 bars. A bar inside any of them makes at least 12, and
    // that alone marks the string as escaped.
    int bars = 0;
    // getAndAdvance stops at a broken sequence; ++ would step past the end.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        bars += p.getAndAdvance() == '|' ? 1 : 0;
    // Twelve fields or fewer are the texts as they stand; more come from a
    // text holding a "|", written escaped.
    const bool escaped = bars > pitchClasses - 1;
    juce::String field;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // A backslash at the very end has nothing to escape and is kept as an ordinary character.
        if (escaped && c == '\\' && ! p.isEmpty())
            field << juce::String::charToString (p.getAndAdvance());
        else if (c == '|')
        {
            fields.add (field);
            field.clear();
        }
        else
            field << juce::String::charToString (c);
    }
    fields.add (field);
    return fields;
}

ChordwickStage::ChordwickStage (int stageKind) : stage (stageKind)
{
    // On a failed cast the created object is destroyed with this local and processor stays null,
    // which the other methods check for. On success, release comes before reset so that only one
    // pointer ever owns it.
    auto created = brimvale::plugins::createHostedProcessor (chordwickId, 48000.0);
    if (auto* p = dynamic_cast<ChordwickProcessor*> (created.get()))
    {
        created.release();
        processor.reset (p);
        processor->setPlayHead (&stagePlayHead);
    }
    // Room for a whole block of the processor's output, so that copying it
    // in never grows the buffer on the audio thread.
    midiBuffer.ensureSize ((size_t) ChordwickProcessor::outputReserveBytes + 1024);
}

ChordwickStage::~ChordwickStage()
{
    // Members are destroyed in reverse order, so stagePlayHead goes before processor; without this
    // the processor would still point to it while being destroyed.
    if (processor != nullptr)
        processor->setPlayHead (nullptr);
}

void ChordwickStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    if (processor == nullptr)
        return;

    // New bindings start as not seen, so the first block after prepare sends every finite knob
    // value to the processor again.
    bindings.clear();
    pinnedParams.clear();
    if (info != nullptr)
        for (size_t i = 0; i < info->params.size(); ++i)
            if (auto* p = brimvale::plugins::kit::findPluginParameter (*processor, info->params[i].id))
                bindings.push_back ({ p, (int) i });
    for (auto& pin : pinnedValuesOf (stage))
        if (auto* p = brimvale::plugins::kit::findPluginParameter (*processor, pin.id))
            pinnedParams.push_back ({ p, p->convertTo0to1 (pin.plain) });

    {
        // Holding the callback lock keeps runBlock out while the processor is set up again; its
        // try-lock fails and that block is skipped.
        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->releaseResources();
        processor->setRateAndBufferSizeDetails (newSampleRate, blockSize);
        processor->prepareToPlay (newSampleRate, blockSize);
    }
    if (audioBuffer.getNumChannels() != 2 || audioBuffer.getNumSamples() != blockSize)
        audioBuffer.setSize (2, blockSize);
    audioBuffer.clear();
    blockPosition = 0;
    // Queued times count from the old sampleCounter, so the queue is emptied together with the
    // counter's return to 0.
    queueHead = queueCount = 0;
    sampleCounter = 0;
}

// MidiBuffer stores 6 bytes of position and length before each message, so a 3-byte note takes 9
// and 227 of them fit into the 2048 bytes.
void ChordwickStage::addInputIfRoom (const juce::uint8* data, int numBytes) noexcept
{
    // The input never grows the buffer: a note that does not fit in this
    // block's room is dropped.
    if (midiBuffer.data.size() + 6 + numBytes > inputBytes)
        return;
    midiBuffer.addEvent (data, numBytes, blockPosition);
}

// Returns 0 because nothing leaves at once: the note only enters the block, and whatever the
// processor makes of it comes out through generateMidi.
int ChordwickStage::transformMidi (const MidiNoteEvent& in, MidiNoteEvent*, int)
{
    juce::uint8 bytes[3] = { 0x80, (juce::uint8) (in.note & 0x7f), 0 };
    if (in.on)
    {
        // A velocity that is not finite counts as 0, which keeps the conversion to int defined.
        // 1.0 becomes 127, and anything above it is held there.
        const float v = std::nearbyint (juce::jlimit (0.0f, 1.0f, std::isfinite (in.velocity) ? in.velocity : 0.0f)
                                        * 127.0f);
        bytes[0] = 0x90;
        bytes[2] = (juce::uint8) juce::jlimit (0, 127, (int) v);
    }
    addInputIfRoom (bytes, 3);
    return 0;
}

void ChordwickStage::reset()
{
    midiBuffer.clear();
    // Controller 123 is MIDI's All Notes Off. It goes in after the clear, so it is the first thing
    // the processor reads in the next block.
    const juce::uint8 off[3] = { 0xb0, 123, 0 };
    addInputIfRoom (off, 3);

    // Note-ons already produced would sound after the patch was silenced and
    // never end; their note-offs still go out.
    int kept = 0;
    for (int i = 0; i < queueCount; ++i)
    {
        // The kept events are packed towards the head in place. kept never passes i, so no unread
        // event is overwritten: on, off, on, off becomes off, off.
        const auto& e = queue[(size_t) ((queueHead + i) % queueCapacity)];
        if (! e.on)
            queue[(size_t) ((queueHead + kept++) % queueCapacity)] = e;
    }
    queueCount = kept;
}

// Unlike reset, this leaves the waiting input and the queued output as they are.
void ChordwickStage::allNotesOff()
{
    const juce::uint8 off[3] = { 0xb0, 123, 0 };
    addInputIfRoom (off, 3);
}

void ChordwickStage::enqueue (const QueuedEvent& e) noexcept
{
    if (queueCount >= queueCapacity)
        return;
    // The index wraps around the ring: with the head at 1020 and 10 events waiting, the next one
    // goes to 1030 % 1024 = 6.
    queue[(size_t) ((queueHead + queueCount) % queueCapacity)] = e;
    ++queueCount;
}

int ChordwickStage::generateMidi (double, MidiNoteEvent* out, int capacity)
{
    // Events are queued in time order, so the first one not yet due ends the walk.
    int written = 0;
    // Events that exceed the capacity stay at the head and go out with the next call.
    while (written < capacity && queueCount > 0)
    {
        const auto& e = queue[(size_t) queueHead];
        if (e.time > sampleCounter)
            break;
        out[written++] = { e.note, e.velocity, e.on };
        queueHead = (queueHead + 1) % queueCapacity;
        --queueCount;
    }

    // The counter moves on before runBlock, which therefore sees the first sample of the next
    // block. An output event at position 5 of the first block is queued for 32 + 5 = 37.
    ++sampleCounter;
    if (++blockPosition < blockSize)
        return written;
    blockPosition = 0;
    if (processor != nullptr)
        runBlock();
    return written;
}

void ChordwickStage::runBlock()
{
    for (auto& b : bindings)
    {
        const float v = getParamValue (b.paramIndex);
        // The seen flag is needed because lastValue starts at 0, and a knob that really stands at
        // 0 would otherwise never be sent.
        if ((b.seen && v == b.lastValue) || ! std::isfinite (v))
            continue;
        b.seen = true;
        b.lastValue = v;
        const float normalised = b.parameter->convertTo0to1 (v);
        // Different knob values can land on the same normalised one, and then nothing is set. The
        // starting value of -1 lies outside 0 to 1, so the first value always gets through.
        if (normalised != b.lastNormalised)
        {
            b.parameter->setValue (normalised);
            b.lastNormalised = normalised;
        }
    }
    // Pins come after the bindings and are checked against the live parameter, so they win over a
    // knob of the same id and over a change made elsewhere.
    for (auto& pin : pinnedParams)
        if (pin.parameter->getValue() != pin.normalisedValue)
            pin.parameter->setValue (pin.normalisedValue);

    stagePlayHead.position = {};
    stagePlayHead.position.setBpm (tempo);
    stagePlayHead.position.setIsPlaying (transport.hostPlaying);

    const juce::ScopedTryLock tl (processor->getCallbackLock());
    if (! tl.isLocked())
        return; // the input waits for the next block
    audioBuffer.clear();
    processor->processBlock (audioBuffer, midiBuffer);

    // The processor has replaced the input in midiBuffer with its own output, from which only note
    // messages go on.
    for (const auto metadata : midiBuffer)
    {
        if (metadata.numBytes < 3)
            continue;
        const auto status = metadata.data[0] & 0xf0;
        if (status != 0x80 && status != 0x90)
            continue;
        // A note-on with velocity 0 is a note-off by MIDI convention and is queued as one.
        enqueue ({ sampleCounter + metadata.samplePosition, metadata.data[1] & 0x7f, metadata.data[2] / 127.0f,
                   status == 0x90 && metadata.data[2] != 0 });
    }
    // Left in place, this output would be read as input by the next block.
    midiBuffer.clear();
}

std::unique_ptr<juce::Component> ChordwickStage::createExtraContentComponent()
{
    const int columns = editorColumnsOf (stage);
    if (columns == 0)
        return nullptr;
    return std::make_unique<CustomChordEditor> (*this, columns);
}

int ChordwickStage::getExtraContentHeight() const
{
    // These heights go with the column counts of editorColumnsOf: 52 holds two rows with 24 for
    // each cell, 72 three rows with 22, after the margin of 2 on either side.
    return stage == chordStage ? 52 : stage == perNoteStage ? 72 : 0;
}

juce::String ChordwickStage::saveExtraState() const
{
    if (processor == nullptr)
        return {};
    juce::StringArray texts;
    for (int pc = 0; pc < pitchClasses; ++pc)
        texts.add (processor->getCustomChordText (pc));
    return joinStageTexts (texts);
}

void ChordwickStage::restoreExtraState (const juce::String& text)
{
    if (processor == nullptr)
        return;
    // StringArray gives an empty string for an index past its end, so a saved text with fewer than
    // twelve fields clears the remaining chords.
    const auto fields = splitStageTexts (text);
    for (int pc = 0; pc < pitchClasses; ++pc)
        processor->setCustomChordText (pc, fields[pc]);
}

void ChordwickStage::setCustomChordText (int pitchClass, const juce::String& text)
{
    if (processor != nullptr && pitchClass >= 0 && pitchClass < pitchClasses)
        processor->setCustomChordText (pitchClass, text);
}

juce::String ChordwickStage::getCustomChordText (int pitchClass) const
{
    if (processor == nullptr || pitchClass < 0 || pitchClass >= pitchClasses)
        return {};
    return processor->getCustomChordText (pitchClass);
}
} // namespace brvl_chordwick
