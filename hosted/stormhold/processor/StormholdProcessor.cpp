/*
 * Carries a sound from the host's parameters and the message thread's `currentSound` to the voice
 * engine, and renders audio from it. A changed sound raises `soundVersion`; the timer copies it
 * into `pendingSound`, and the next block that gets the spin flag moves it to `audioSound`, over
 * which the live parameters are then read. Wavetables travel beside it through `pendingTables` or
 * straight from the bank, and replaced ones go back through a queue that the timer empties.
 * `prepareToPlay` has to run before a block can render, as it sizes the buffers that voices are
 * rendered into.
 */
#include "hosted/stormhold/processor/StormholdProcessor.h"

#include "hosted/stormhold/interface/StormholdEditor.h"
#include "hosted/stormhold/processor/ParameterLayout.h"

#include <cmath>
#include <thread>

namespace brvl_stormhold
{
using namespace stormhold;

namespace
{
// Calls f (index, field) for every named parameter's field of a sound, in the
// order of namedParameterIds().
template <typename F>
void forEachNamedField (SoundParams& s, F&& f)
{
    // Indices run by kind, not by oscillator: oscillator 1 has 1, 4 and 7. The fields differ in
    // type, so `f` must be generic. The numbers must cover 0 to 48 without gaps, since callers use
    // them to index the parameter ids and cached values.
    for (int i = 0; i < 3; ++i)
    {
        f (i, s.oscWavetable[(size_t) i]);
        f (3 + i, s.oscMode[(size_t) i]);
        f (6 + i, s.oscOn[(size_t) i]);
    }
    f (9, s.modOscOn);
    f (10, s.ringModTarget);
    f (11, s.phaseModTarget);
    f (12, s.positionModTarget);
    f (13, s.filterFmTarget);
    f (14, s.noiseOn);
    f (15, s.noiseType);
    f (16, s.feedbackOn);
    f (17, s.feedbackTap);
    // For i = 1 this gives filter 20 and 21, insert 25 to 27, and effect 30 and 31.
    for (int i = 0; i < 2; ++i)
    {
        f (18 + 2 * i, s.filterOn[(size_t) i]);
        f (19 + 2 * i, s.filterType[(size_t) i]);
        f (22 + 3 * i, s.insertOn[(size_t) i]);
        f (23 + 3 * i, s.insertType[(size_t) i]);
        f (24 + 3 * i, s.insertPosition[(size_t) i]);
        f (28 + 2 * i, s.fxOn[(size_t) i]);
        f (29 + 2 * i, s.fxType[(size_t) i]);
    }
    f (32, s.ampOn);
    f (33, s.eqOn);
    f (34, s.bypassOn);
    f (35, s.bypassSource);
    f (36, s.bypassTarget);
    f (37, s.voices);
    f (38, s.unison);
    f (39, s.uniPitchOn);
    f (40, s.uniWtOn);
    f (41, s.uniPanOn);
    f (42, s.voiceMode);
    f (43, s.trigger);
    f (44, s.vibMono);
    for (int i = 0; i < 4; ++i)
        f (45 + i, s.modType[(size_t) i]);
}

// A raw parameter value as the integer it stands for (truncated toward zero).
int truncatedRaw (float raw, int fallback) noexcept
{
    // The clamp below would let NaN through, and converting NaN to int is undefined.
    if (! std::isfinite (raw))
        return fallback;
    // The bounds keep the conversion inside the range of int. 2.9 becomes 2 and -0.5 becomes 0.
    return (int) std::clamp (raw, -1.0e6f, 1.0e6f);
}
} // namespace

void SpinFlag::lock() noexcept
{
    if (tryLock())
        return;
    for (int i = 0; i < 20; ++i)
        if (tryLock())
            return;
    // Yielding lets the holder's thread run and release the flag, even where both share a core.
    while (! tryLock())
        std::this_thread::yield();
}

SlotMask fullSlotMask()
{
    SlotMask mask;
    mask.fill (true);
    return mask;
}

//==============================================================================
StormholdProcessor::StormholdProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Params", createParameterLayout())
{
    // The atomics belong to `parameters` and live as long as it does. Caching their addresses
    // spares the audio thread a lookup by string in every block. They are read later without a
    // null test, so each id must exist in the parameter layout.
    for (int i = 0; i < numKnobs; ++i)
        knobValues[(size_t) i] = parameters.getRawParameterValue (knobParameterId (i));
    for (int j = 0; j < numNamedParameters; ++j)
        namedValues[(size_t) j] = parameters.getRawParameterValue (namedParameterIds()[(size_t) j]);
    // The listener makes a changed parameter count in `stateChanges`, so that a cached state is
    // not returned after a knob has moved.
    for (auto* p : getParameters())
        p->addListener (this);

    audioSound = currentSound.params();
    pendingSound = currentSound.params();
    loadStartupWavetables (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    // Taken again, because the load may have changed `currentSound`. `pendingSound` needs no
    // second copy: `handedVersion` starts at -1, so the first timer pass fills it.
    audioSound = currentSound.params();
    startTimer (50);
}

StormholdProcessor::~StormholdProcessor()
{
    // The timer stops first, as its callback asks for tables and could give the pool new work
    // while it is being emptied.
    stopTimer();
    // A running sound job ends its pass; its result is dropped with us.
    soundWorker.removeAllJobs (true, -1);
    // Cancelled after the worker has emptied, so that no update asked for by its last job stays
    // queued for a dying object.
    cancelPendingUpdate();
    // Raised before the wait, because a timeout of -1 waits for as long as a running job takes.
    cancelBuilds.store (true);
    pool.removeAllJobs (true, -1);
    for (auto* p : getParameters())
        p->removeListener (this);
}

bool StormholdProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::stereo() || main == juce::AudioChannelSet::mono();
}

juce::AudioProcessorEditor* StormholdProcessor::createEditor() { return new StormholdEditor (*this); }

void StormholdProcessor::changeProgramName (int, const juce::String& newName)
{
    // `soundVersion` stays as it is: a new name makes the saved state stale but gives the engine
    // nothing to take.
    currentSound.name = newName.toStdString();
    markStateChanged();
}

void StormholdProcessor::soundChanged() noexcept
{
    // Several changes between two timer ticks end in one hand-over, because the timer compares
    // versions for inequality and copies the sound as it then stands.
    soundVersion.fetch_add (1);
    markStateChanged();
}

//==============================================================================
void StormholdProcessor::replaceCurrentSound (const Patch& sound)
{
    // The timer copies the sound's numbers; a processor restored on another
    // thread (an offline render's) must not change them under it.
    const std::lock_guard<std::recursive_mutex> guard (timerWork);
    currentSound = sound;
    soundTicket.fetch_add (1);
}

void StormholdProcessor::setSound (const Patch& sound)
{
    // The version moves last, so the hand-over it triggers finds the whole new sound in
    // `currentSound`. The parameters can reach a block earlier than that, since processBlock reads
    // them directly.
    replaceCurrentSound (sound);
    pushSoundToParameters (sound);
    soundChanged();
}

void StormholdProcessor::loadInitSound()
{
    resetUserWavetables();
    replaceCurrentSound (Patch());
    pushSoundToParameters (currentSound);
    soundChanged();
    // The initial sound comes from no file, factory entry, import or bundle, so the marks of the
    // previous origin are cleared.
    presetFile.clear();
    factoryIndex = -1;
    fromImport = false;
    bundleIndex = -1;
}

Patch StormholdProcessor::captureSound() const
{
    // `currentSound` supplies the name and the fields without a parameter. The live parameters
    // then overwrite the rest, because host automation moves them without touching `currentSound`.
    Patch sound = currentSound;
    readParametersIntoSound (sound);
    return sound;
}

void StormholdProcessor::setSoundNameAndFile (const juce::String& path, const juce::String& name)
{
    currentSound.name = name.toStdString();
    soundChanged();
    presetFile = path;
}

float StormholdProcessor::rawParameter (int namedIndex) const noexcept
{
    // Relaxed order is enough, since each value stands alone and publishes no other data. The
    // index is not checked and must lie in 0 to 48.
    return namedValues[(size_t) namedIndex]->load (std::memory_order_relaxed);
}

int StormholdProcessor::rawInteger (int namedIndex, int fallback) const noexcept
{
    return truncatedRaw (rawParameter (namedIndex), fallback);
}

void StormholdProcessor::readParametersIntoSound (SoundParams& sound) const noexcept
{
    for (int i = 0; i < numKnobs; ++i)
    {
        const float v = knobValues[(size_t) i]->load (std::memory_order_relaxed);
        // A non-finite knob takes its default, others are held to 0 to 1: 1.2 is read as 1.0.
        sound.knobs[(size_t) i] = std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : knobDefault (i);
    }
    forEachNamedField (sound, [this] (int j, auto& field) {
        using Field = std::decay_t<decltype (field)>;
        // Unlike a knob, a named field keeps its present value when the raw one is not finite.
        const int fallback = (int) field;
        const int v = rawInteger (j, fallback);
        if constexpr (std::is_same_v<Field, bool>)
            field = v != 0;
        else
            field = (Field) v;
    });
}

void StormholdProcessor::setChoiceParameter (const juce::String& id, int value)
{
    // An unknown id gives null, and the call then does nothing.
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (id)))
    {
        // The host takes normalised values. Snapping first brings the value into the range: on a
        // linear range of 1 to 16, 20 becomes 16 and is sent as 1.0.
        const auto& range = p->getNormalisableRange();
        p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) value)));
    }
}

void StormholdProcessor::setKnobParameter (int index, float value)
{
    if (index < 0 || index >= numKnobs)
        return;
    // The value goes out as the normalised one, with no range conversion, unlike in
    // `setChoiceParameter`.
    if (auto* p = parameters.getParameter (knobParameterId (index)))
        p->setValueNotifyingHost (std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : knobDefault (index));
}

void StormholdProcessor::pushSoundToParameters (const Patch& sound)
{
    for (int i = 0; i < numKnobs; ++i)
        setKnobParameter (i, sound.knobs[(size_t) i]);

    // A copy, because `forEachNamedField` takes a mutable reference and the unison count is
    // corrected here. A stored 0 is pushed as 1, while `sound` itself stays unchanged.
    SoundParams values = sound.params();
    values.unison = std::clamp ((int) values.unison, 1, 16);
    std::array<int, numNamedParameters> named {};
    forEachNamedField (values, [&named] (int j, auto& field) { named[(size_t) j] = (int) field; });
    const auto& ids = namedParameterIds();
    // Sends the wavetable, mode and on switch of one oscillator together: 0, 3, 6, then 1, 4, 7,
    // then 2, 5, 8. The loop after it starts at 9, so no index is sent twice.
    for (int n = 0; n < 3; ++n)
        for (int j : { n, 3 + n, 6 + n })
            setChoiceParameter (ids[(size_t) j], named[(size_t) j]);
    for (int j = 9; j < numNamedParameters; ++j)
        setChoiceParameter (ids[(size_t) j], named[(size_t) j]);
}

void StormholdProcessor::resetNonFiniteParameters()
{
    for (auto* p : getParameters())
        if (! std::isfinite (p->getValue()))
            p->setValueNotifyingHost (p->getDefaultValue());
    // The first pass tests the normalised values; this one tests the raw atomics that
    // `readParametersIntoSound` loads.
    for (int i = 0; i < numKnobs; ++i)
        if (! std::isfinite (knobValues[(size_t) i]->load()))
            setKnobParameter (i, knobDefault (i));
}

//==============================================================================
void StormholdProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A processor prepared on another thread (an offline render's) still has
    // its timer on the message thread.
    const std::lock_guard<std::recursive_mutex> timerGuard (timerWork);
    // Written so that NaN fails the comparison too and gives 44100.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // Sizes the render buffers, not the longest block accepted: processBlock cuts a longer one
    // into pieces of this size.
    const int m = std::max (16, maximumExpectedSamplesPerBlock);
    engine.prepare (sampleRate, m);
    renderLeft.assign ((size_t) m, 0.0f);
    renderRight.assign ((size_t) m, 0.0f);
    bypassBufLeft.assign ((size_t) m, 0.0f);
    bypassBufRight.assign ((size_t) m, 0.0f);

    {
        // -1 equals no clamped slot, so the next `handOverTables` fetches a table for all three
        // oscillators again, even when their slots have not changed.
        SpinFlagGuard guard (tableLock);
        for (int i = 0; i < 3; ++i)
        {
            engineTableSlot[(size_t) i] = -1;
            pendingTables[(size_t) i] = nullptr;
        }
    }
    // The tables the oscillators want are built here, on the caller's thread,
    // so that the first block after a load (an offline render's too) already
    // plays them.
    for (int i = 0; i < 3; ++i)
    {
        const int wanted = std::clamp (rawInteger (i, 2), 0, numWavetableSlots - 1);
        // Built without holding `tableLock`: the audio thread tries that flag once per step and
        // would miss its hand-overs for the length of the build.
        if (auto table = buildSlotTable (wanted))
        {
            SpinFlagGuard guard (tableLock);
            // The slot may have been changed between the build and this lock. A table the bank no
            // longer holds must not be queued.
            if (slots[(size_t) wanted].table == table)
            {
                pendingTables[(size_t) i] = table;
                pendingTableSlot[(size_t) i] = wanted;
            }
        }
    }
    // Hands over the sound now instead of up to 50 ms later. It locks `timerWork` a second time on
    // this thread, which is why that mutex is recursive.
    timerCallback();
}

void StormholdProcessor::ensureDelayLinesIfUsed()
{
    if (engine.hasInsertDelayLines())
        return;
    constexpr int insert1Type = 23, insert2Type = 26; // in namedParameterIds()
    // Type 1 in either insert calls for the delay lines. The parameters and `currentSound` are
    // both asked, because either can receive the new type before the other.
    const bool used = rawInteger (insert1Type, 0) == 1 || rawInteger (insert2Type, 0) == 1
                      || currentSound.insertType[0] == 1 || currentSound.insertType[1] == 1;
    if (used)
        engine.ensureInsertDelayLines();
}

void StormholdProcessor::timerCallback()
{
    const std::lock_guard<std::recursive_mutex> guard (timerWork);

    // The waiting entries can wrap round the end of the 16-entry array, hence two ranges: 4
    // entries from index 14 are 14, 15 and then 0, 1. Resetting comes before `finishedRead`, which
    // gives the entries back to the audio thread for writing.
    if (const int ready = retiredFifo.getNumReady(); ready > 0)
    {
        int start1, size1, start2, size2;
        retiredFifo.prepareToRead (ready, start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            retiredTables[(size_t) (start1 + i)].reset();
        for (int i = 0; i < size2; ++i)
            retiredTables[(size_t) (start2 + i)].reset();
        retiredFifo.finishedRead (size1 + size2);
    }

    // The version is loaded once and that value is stored, so a change counted after the load
    // still differs at the next tick and is handed over then.
    if (const int v = soundVersion.load(); v != handedVersion)
    {
        SpinFlagGuard lock (pendingSoundLock);
        pendingSound = currentSound.params();
        pendingSoundReady = true;
        handedVersion = v;
    }

    for (int i = 0; i < 3; ++i)
        requestTable (i, rawInteger (i, 2));

    ensureDelayLinesIfUsed();
}

//==============================================================================
bool StormholdProcessor::setEngineTable (int oscillator, WavetablePtr table) noexcept
{
    // False means that the queue of replaced tables is full. The engine then keeps its old table
    // and the caller leaves its slot records alone, so the change is tried again in a later block.
    auto& held = engine.oscTables[(size_t) oscillator];
    if (table == held)
        return true;
    if (held != nullptr)
    {
        // One free entry is requested; the fifo keeps one of its 16 unused, so at most 15 tables
        // can wait.
        int start1, size1, start2, size2;
        retiredFifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 + size2 < 1)
            return false;
        // The entry was emptied by the timer, so moving into it frees nothing here.
        // `finishedWrite` follows the move, as it makes the entry visible to the timer.
        retiredTables[(size_t) (size1 > 0 ? start1 : start2)] = std::move (held);
        retiredFifo.finishedWrite (1);
    }
    held = std::move (table);
    return true;
}

void StormholdProcessor::handOverTables() noexcept
{
    int wanted[3];
    for (int i = 0; i < 3; ++i)
        wanted[i] = audioSound.oscWavetable[(size_t) i];

    // If another thread holds the flag, the pending tables wait for the next block.
    if (tableLock.tryLock())
    {
        // A pending table counts only while its oscillator still wants that slot; the parameter
        // may have moved on since it was built.
        for (int i = 0; i < 3; ++i)
            if (pendingTables[(size_t) i] != nullptr && wanted[i] == pendingTableSlot[(size_t) i]
                && setEngineTable (i, pendingTables[(size_t) i]))
            {
                engineTableSlot[(size_t) i] = pendingTableSlot[(size_t) i];
                engineHeldSlot[(size_t) i] = pendingTableSlot[(size_t) i];
                // The engine holds its own reference by now, so this does not free the table on
                // the audio thread.
                pendingTables[(size_t) i] = nullptr;
            }
        tableLock.unlock();
    }

    // Serves slots whose table the bank already has, such as one returned to, without waiting for
    // the timer to queue it.
    for (int i = 0; i < 3; ++i)
    {
        const int slot = std::clamp (wanted[i], 0, numWavetableSlots - 1);
        // The slot test stands first, so that an oscillator already served does not touch the
        // flag. A failed attempt skips the unlock below, which would otherwise release another
        // thread's hold.
        if (slot == engineTableSlot[(size_t) i] || ! tableLock.tryLock())
            continue;
        if (slots[(size_t) slot].table != nullptr && setEngineTable (i, slots[(size_t) slot].table))
        {
            engineTableSlot[(size_t) i] = slot;
            engineHeldSlot[(size_t) i] = slot;
        }
        tableLock.unlock();
    }

    // An oscillator that wants another slot than the one whose table it holds
    // plays none until that slot's table comes. One whose own slot is being
    // built again (a recipe edit, a state load) plays its older table meanwhile:
    // given none, every edit would silence the notes playing for the length of
    // a build.
    for (int i = 0; i < 3; ++i)
        if (std::clamp (wanted[i], 0, numWavetableSlots - 1) != engineHeldSlot[(size_t) i]
            && setEngineTable (i, nullptr))
            engineHeldSlot[(size_t) i] = -1;
}

int StormholdProcessor::getEngineTableSlot (int oscillator) const
{
    // The audio thread writes these numbers under the same flag. An index outside 0 to 2 is
    // clamped: 5 reads oscillator 2.
    SpinFlagGuard guard (tableLock);
    return engineTableSlot[(size_t) std::clamp (oscillator, 0, 2)];
}

void StormholdProcessor::applyMidi (const juce::uint8* data, int numBytes) noexcept
{
    // Drops empty events, those that start with a data byte, and system messages from 0xF0 up.
    if (numBytes < 1 || data[0] < 0x80 || data[0] >= 0xF0)
        return;
    // The channel is masked off, so 0x93 is handled as 0x90 and all 16 channels play the same
    // engine.
    const int status = data[0] & 0xF0;
    const int d1 = numBytes > 1 ? data[1] & 0x7F : 0;
    const int d2 = numBytes > 2 ? data[2] & 0x7F : 0;
    switch (status)
    {
        case 0x90:
            // A note-on with velocity 0 is a note-off in MIDI. A message cut short before its
            // velocity ends here too, as the missing byte counts as 0.
            if (d2 > 0)
                engine.noteOn (d1, d2);
            else
                engine.noteOff (d1);
            break;
        case 0x80: engine.noteOff (d1); break;
        // Joins two 7-bit halves, low one first. Bytes 0 and 64 give 8192 and so 0.0; 0 and 0 give
        // -1.0; 127 and 127 give 8191 / 8192, just below 1.0.
        case 0xE0: engine.setPitchBend ((float) ((d2 * 128 + d1) - 8192) / 8192.0f); break;
        case 0xD0: engine.setAftertouch ((float) d1 / 127.0f); break;
        // The note number in `d1` is ignored: pressure on one key acts on the whole engine, as
        // channel pressure does.
        case 0xA0: engine.setAftertouch ((float) d2 / 127.0f); break;
        case 0xB0:
            if (d1 == 123)
                engine.releaseAll();
            else if (d1 == 120)
                engine.silenceAll();
            break;
        default: break;
    }
}

void StormholdProcessor::writeOutput (juce::AudioBuffer<float>& buffer, int start, int count, float& peak) noexcept
{
    const int channels = buffer.getNumChannels();
    for (int k = 0; k < count; ++k)
    {
        float L = renderLeft[(size_t) k], R = renderRight[(size_t) k];
        // Replaced before the write and the peak, so that a NaN or infinity reaches neither the
        // host nor the meter.
        if (! std::isfinite (L))
            L = 0.0f;
        if (! std::isfinite (R))
            R = 0.0f;
        if (channels >= 2)
        {
            buffer.setSample (0, start + k, L);
            buffer.setSample (1, start + k, R);
        }
        else if (channels == 1)
        {
            // Mono gets the mean: 0.8 and 0.4 give 0.6. The peak below is still taken from the two
            // separate sides.
            buffer.setSample (0, start + k, (L + R) * 0.5f);
        }
        peak = std::max (peak, std::max (std::abs (L), std::abs (R)));
    }
}

void StormholdProcessor::updateDisplay() noexcept
{
    activeVoiceCount.exchange (engine.getNumActiveVoices());
    const int newest = engine.getNewestActiveVoice();
    // With no voice sounding, the display shows the plain position knobs. The envelope and
    // modulator outputs keep their last values.
    if (newest < 0)
    {
        for (int i = 0; i < 3; ++i)
            displayPositions[(size_t) i].exchange (audioSound.knobs[(size_t) (knob::oscBase + knob::oscStride * i + knob::oscPosition)]);
        return;
    }
    const auto& voice = engine.getVoice (newest);
    for (int j = 0; j < 4; ++j)
    {
        envOutputs[(size_t) j].exchange (voice.envelopes[(size_t) j].output());
        modulatorOutputs[(size_t) j].exchange (voice.pages[(size_t) j].output);
    }
    for (int i = 0; i < 3; ++i)
    {
        const float position = engine.modulatedKnobOf (newest, knob::oscBase + knob::oscStride * i + knob::oscPosition);
        // The sum can leave the range of a position: 0.9 with an offset of 0.2 is shown as 1.0.
        displayPositions[(size_t) i].exchange (std::clamp (voice.uniWtOffset + position, 0.0f, 1.0f));
    }
}

void StormholdProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // A single attempt, so the block is not held up. When it fails, `pendingSoundReady` stays set
    // and the old sound plays on until a later block succeeds.
    if (pendingSoundLock.tryLock())
    {
        if (pendingSoundReady)
        {
            audioSound = pendingSound;
            pendingSoundReady = false;
        }
        pendingSoundLock.unlock();
    }
    // Runs after the hand-over so that live parameters win over the values in the copied sound,
    // and before `handOverTables`, which reads the wanted slots from `audioSound`.
    readParametersIntoSound (audioSound);
    handOverTables();
    engine.setSound (audioSound);

    double bpm = 0.0;
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto b = position->getBpm())
                bpm = *b;
    // The negated test also catches NaN, which then takes the fallback tempo if there is one.
    if (! (bpm > 0.0) && fallbackBpm > 0.0)
        bpm = fallbackBpm;
    // An infinite tempo passes the test above and becomes 0 here.
    if (! std::isfinite (bpm) || bpm < 0.0)
        bpm = 0.0;

    // Processes the buffer in place and returns early: MIDI is dropped, and the peak and display
    // values stay untouched.
    if (renderMode == 2)
    {
        // The stage modules send blocks of 32; what lies past 64 samples has no bypass signal.
        jassert (n <= 64);
        const int m = std::min (n, 64);
        if (m > 0 && buffer.getNumChannels() > 0)
        {
            float* left = buffer.getWritePointer (0);
            float* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : left;
            // The master section gets the plain knob values of the sound set above; the modulation
            // from the voice stage is passed separately as `fxModulation`.
            const auto& knobs = engine.getSound().knobs;
            engine.masterKnobs() = { knobs[(size_t) knob::eqLow], knobs[(size_t) knob::eqPeak], knobs[(size_t) knob::eqPeakFreq],
                                     knobs[(size_t) knob::eqHigh], knobs[(size_t) knob::masterVolume] };
            engine.renderMaster (left, right, bypassLeft.data(), bypassRight.data(), m, bpm, fxModulation.data());
        }
        midi.clear();
        return;
    }

    // Zero until `prepareToPlay` has run. The loop below tests for it, because pieces of length 0
    // would never advance `rendered`.
    const int capacity = (int) std::min (renderLeft.size(), bypassBufLeft.size());
    if (capacity == 0)
        buffer.clear(); // not prepared yet
    const bool voiceStage = renderMode == 1;
    float peak = 0.0f;
    int rendered = 0;
    // Renders from `rendered` to `p` in pieces that fit the buffers: with a capacity of 256, 600
    // samples go as 256, 256 and 88.
    auto renderUpTo = [&] (int p) {
        while (rendered < p && capacity > 0)
        {
            const int m = std::min (p - rendered, capacity);
            if (voiceStage)
            {
                engine.renderVoices (renderLeft.data(), renderRight.data(), bypassBufLeft.data(), bypassBufRight.data(), m, bpm);
                // `m` may be shorter than the block, so the target index counts from the block's
                // start; samples from 64 on are not kept.
                for (int k = 0; k < m && rendered + k < 64; ++k)
                {
                    bypassLeft[(size_t) (rendered + k)] = bypassBufLeft[(size_t) k];
                    bypassRight[(size_t) (rendered + k)] = bypassBufRight[(size_t) k];
                }
            }
            else
            {
                engine.render (renderLeft.data(), renderRight.data(), m, bpm);
            }
            writeOutput (buffer, rendered, m, peak);
            rendered += m;
        }
    };

    for (const auto event : midi)
    {
        // Rendering up to the event first makes it sample accurate: one at 100 takes effect after
        // samples 0 to 99. A position past the end is clamped to `n` and applied after the last
        // sample.
        renderUpTo (std::clamp (event.samplePosition, 0, n));
        applyMidi (event.data, event.numBytes);
    }
    renderUpTo (n);
    midi.clear();

    if (voiceStage)
    {
        // Copied after rendering, for the effects stage to use. `fxModulation` has 8 elements, so
        // the offsets must not be more than that.
        const auto& offsets = engine.getFxKnobOffsets();
        std::copy (offsets.begin(), offsets.end(), fxModulation.begin());
    }

    // The meter falls by a tenth per block, 1.0 to 0.9 to 0.81, unless a louder peak lifts it. Its
    // speed therefore depends on the block length.
    outputPeak.exchange (std::max (outputPeak.load() * 0.9f, peak));
    updateDisplay();
}

//==============================================================================
juce::String StormholdProcessor::tableFilesReadBySave() const
{
    juce::String files;
    for (int slot = 0; slot < numWavetableSlots; ++slot)
    {
        juce::String path;
        {
            // The flag covers just the copy of the path. The disk is asked after its release,
            // since the audio thread needs the same flag.
            SpinFlagGuard guard (tableLock);
            const auto& s = slots[(size_t) slot];
            if (s.source != 0 && s.fileData.isEmpty())
                path = s.filePath;
        }
        // `juce::File` expects an absolute path, so empty and relative ones are left out.
        if (juce::File::isAbsolutePath (path))
        {
            const juce::File file (path);
            files << slot << ":" << path << ":" << file.getSize() << ":"
                  << file.getLastModificationTime().toMilliseconds() << "\n";
        }
    }
    return files;
}

void StormholdProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The key is taken before the state is built, so a change counted during the build makes the
    // next call build again. The colours and generator choices are plain public fields that can
    // change without being counted, hence their place in the key.
    const StateKey key { stateChanges.load(), uiMetal, uiGlow, genType, genGenre, tableFilesReadBySave() };
    if (! (key == cachedStateKey) || cachedState.isEmpty())
    {
        cachedState = createStateXml (false);
        cachedStateKey = key;
    }
    destData = cachedState;
}

void StormholdProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Empty input leaves the present sound as it is.
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // The host's call has no return value, so the message is dropped here.
    juce::String error;
    readPresetData (juce::MemoryBlock (data, (size_t) sizeInBytes), false, error);
}
} // namespace brvl_stormhold
