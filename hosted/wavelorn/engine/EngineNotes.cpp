/*
 * Turns key, pedal and note events into voice starts and releases. Keys enter through keyDown and
 * keyUp, which either feed the arpeggiator's note list or pass straight to noteOn and noteOff,
 * depending on the arpeggiator mode of layer 0. noteOn chooses a voice and startVoice sets it up,
 * first making sure the parameters of the note's layer are fresh and loaded into the modules. The
 * voice records, the held-note lists and the pedal flag are shared by these methods, so their
 * order of updates matters. A change to which voices are active or to their layers must mark the
 * voice list dirty, since rebuildVoiceList sorts it by layer.
 */
#include "hosted/wavelorn/engine/BreakpointCurves.h"
#include "hosted/wavelorn/engine/LornwaveEnvelopes.h"
#include "hosted/wavelorn/engine/LornwaveOscModule.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"

namespace brvl_wavelorn
{
namespace
{
const float scatterTable[16] = { -3.69f, -0.75f, 2.16f, -2.64f, 0.21f, 3.12f, -1.68f, 1.68f,
                                 -3.13f, -0.21f, 2.65f, -2.15f, 0.76f, 3.69f, -1.19f, 1.2f };

// Modes 1 to 4 play on voice 0 alone and track held keys in monoNotes; other modes spread notes
// over the voice pool.
inline bool isMono (int keyMode) noexcept { return keyMode >= 1 && keyMode <= 4; }
inline int clampNote (int n) noexcept { return juce::jlimit (0, 127, n); }
} // namespace

void Engine::keyDown (int note, float velocity) noexcept
{
    note = clampNote (note);
    const auto& base = layerParams[0];
    if (base.arpMode == 0)
    {
        // In mode 5 key releases end nothing; they only set holdReleased once the last key is up.
        // The old chord is released here, by the first key of the next one. The new key is not yet
        // marked as down, so it does not count as held.
        if (base.keyMode == 5 && holdReleased)
        {
            bool anyDown = false;
            for (bool k : keyIsDown)
                anyDown = anyDown || k;
            if (! anyDown)
            {
                for (int v = 0; v < engineVoices; ++v)
                    releaseVoice (v, 0.0f);
                holdReleased = false;
            }
        }
        keyIsDown[note] = true;
        noteOn (note, velocity);
        return;
    }
    keyIsDown[note] = true;
    // With arpeggiator hold, notes stay in the list after the last key is up. The next key then
    // starts a fresh list instead of adding to the old one.
    if (arpClearPending)
    {
        arpNoteCount = 0;
        arpClearPending = false;
    }
    // A note is listed once, so pressing a key that is already latched changes nothing.
    for (int i = 0; i < arpNoteCount; ++i)
        if (arpNotes[i] == note)
            return;
    if (arpNoteCount < 64)
        arpNotes[arpNoteCount++] = note;
    // The step clock restarts only for the first note of a list with no arpeggiator note sounding.
    // Keys added later join the running pattern without shifting its timing.
    if (arpNoteCount == 1 && arpSoundingCount == 0)
    {
        // The first step falls on the next tick of the arpeggiator.
        stepCountdown = 0.0;
        stepIndex = -1;
        stepCounter = 0;
        upward = true;
    }
}

void Engine::keyUp (int note, float releaseVelocity) noexcept
{
    note = clampNote (note);
    keyIsDown[note] = false;
    bool anyDown = false;
    for (bool k : keyIsDown)
        anyDown = anyDown || k;
    const auto& base = layerParams[0];
    if (base.arpMode == 0)
    {
        if (base.keyMode != 5)
            noteOff (note, releaseVelocity);
        else if (! anyDown)
            holdReleased = true;
        return;
    }
    if (base.arpHold)
    {
        if (! anyDown)
            arpClearPending = true;
        return;
    }
    for (int i = 0; i < arpNoteCount; ++i)
        if (arpNotes[i] == note)
        {
            // Closing the gap by shifting keeps the remaining notes in the order they were
            // pressed.
            std::copy (arpNotes + i + 1, arpNotes + arpNoteCount, arpNotes + i);
            --arpNoteCount;
            break;
        }
    if (arpNoteCount == 0)
        releaseArpNotes();
}

void Engine::allNotesOff() noexcept
{
    arpNoteCount = 0;
    arpClearPending = false;
    releaseArpNotes();
    monoNotes.clear();
    for (auto& k : keyIsDown)
        k = false;
    sustainPedal = false;
    holdReleased = false;
    for (int v = 0; v < engineVoices; ++v)
    {
        voices[v].sustained = false;
        releaseVoice (v, 0.0f);
    }
}

void Engine::noteOn (int note, float velocity) noexcept
{
    note = clampNote (note);
    const int numLayers = (int) noteLayers->layers.size();
    int layer = noteLayers->layerOfNote[note];
    // The layer's record must be fresh before glideOn is read from it. An index past the last
    // layer uses the last layer.
    ensureLayerParams (layer);
    layer = std::min (layer, numLayers - 1);
    const bool glide = layerParams[(size_t) layer].glideOn;
    const int k = layerParams[0].keyMode;

    // A note that is already sounding restarts on its own voice, so one pitch does not take up two
    // voices.
    if (! isMono (k))
    {
        for (int v = 0; v < engineVoices; ++v)
            if (voices[v].active && voices[v].note == note)
            {
                startVoice (v, note, velocity, true, glide);
                return;
            }
        startVoice (pickVoice(), note, velocity, true, glide);
        return;
    }

    const bool wasEmpty = monoNotes.empty();
    // Removing the note before appending it keeps it unique and puts the latest key at the back,
    // where noteOff looks for the note to return to.
    monoNotes.erase (std::remove (monoNotes.begin(), monoNotes.end(), note), monoNotes.end());
    if (monoNotes.size() < 128)
        monoNotes.push_back (note);
    // Modes 1 and 3 restart the envelopes on overlapping notes, while 2 and 4 do so only for the
    // first key. Modes 3 and 4 glide only between overlapping notes, so their first key starts at
    // its own pitch.
    const bool retrigger = wasEmpty || k == 1 || k == 3;
    const bool glideNow = (k == 3 || k == 4) && wasEmpty ? false : glide;
    startVoice (0, note, velocity, retrigger, glideNow);
}

// Takes a free voice first, then the oldest one that is released and not held by the pedal, then
// the oldest of all. With every voice busy, a released voice of serial 5 is taken before a held
// voice of serial 3.
int Engine::pickVoice() const noexcept
{
    for (int v = 0; v < engineVoices; ++v)
        if (! voices[v].active)
            return v;
    int oldestReleased = -1, oldest = 0;
    for (int v = 0; v < engineVoices; ++v)
    {
        const auto& voice = voices[v];
        if (! voice.gate && ! voice.sustained && (oldestReleased < 0 || voice.serial < voices[oldestReleased].serial))
            oldestReleased = v;
        if (voice.serial < voices[oldest].serial)
            oldest = v;
    }
    return oldestReleased >= 0 ? oldestReleased : oldest;
}

void Engine::noteOff (int note, float releaseVelocity) noexcept
{
    note = clampNote (note);
    const int k = layerParams[0].keyMode;
    if (! isMono (k))
    {
        for (int v = 0; v < engineVoices; ++v)
            if (voices[v].active && voices[v].gate && voices[v].note == note)
                releaseVoice (v, releaseVelocity);
        return;
    }
    monoNotes.erase (std::remove (monoNotes.begin(), monoNotes.end(), note), monoNotes.end());
    auto& v0 = voices[0];
    // Releasing a key that is not the sounding one only drops it from the list. With 60, 64 and 67
    // held in that order, releasing 64 is silent, and releasing 67 then returns to 60.
    if (! v0.active || v0.note != note)
        return;
    if (monoNotes.empty())
    {
        releaseVoice (0, releaseVelocity);
        return;
    }
    const int n = monoNotes.back();
    const int numLayers = (int) noteLayers->layers.size();
    int layer = noteLayers->layerOfNote[n];
    ensureLayerParams (layer);
    layer = std::min (layer, numLayers - 1);
    // The returning note takes the velocity of the note just released, as monoNotes stores no
    // velocities.
    startVoice (0, n, v0.velocity, k == 1 || k == 3, layerParams[(size_t) layer].glideOn);
}

void Engine::releaseArpNotes() noexcept
{
    for (int i = 0; i < arpSoundingCount; ++i)
        noteOff (arpSoundingNotes[i], 0.0f);
    arpSoundingCount = 0;
    noteCountdown = -1.0;
}

void Engine::resetVoiceRecord (EngineVoice& v) noexcept
{
    const auto serial = v.serial;
    v = EngineVoice {};
    v.serial = serial;
}

// Starts a note on a given voice, or moves a sounding voice to a new note. An inactive voice
// always triggers, even if retrigger is false. The order is fixed: layer parameters reach the
// modules before their noteOn calls, and lastPitch is overwritten only after the glide start has
// been read.
void Engine::startVoice (int v, int note, float velocity, bool retrigger, bool glide) noexcept
{
    auto& voice = voices[v];
    const bool wasActive = voice.active;
    const bool trigger = retrigger || ! wasActive;
    if (! wasActive)
    {
        resetVoiceRecord (voice);
        module (filter1)->resetVoice (v);
        module (filter2)->resetVoice (v);
    }
    // A gliding voice that was idle starts from the pitch of the last note played; one already
    // sounding continues from where its pitch is now.
    if (glide)
    {
        if (! wasActive)
            voice.pitch = lastPitch;
    }
    else
        voice.pitch = (float) note;

    voice.velocity = velocity;
    voice.note = note;
    voice.gate = true;
    voice.sustained = false;
    voice.active = true;
    voice.serial = ++serialCounter;

    const int numLayers = (int) noteLayers->layers.size();
    int layer = noteLayers->layerOfNote[clampNote (note)];
    ensureLayerParams (layer);
    layer = std::min (layer, numLayers - 1);
    voice.layerIndex = layer;
    voice.partIndex = assignPart (layer);
    // The modules hold the settings of one layer at a time. ensureLayerParams sets
    // currentLayerIndex to -1 when it rebuilds the loaded layer, so this test also catches changed
    // values within the same layer.
    if (layer != currentLayerIndex)
    {
        pushParamsToModules (layerParams[(size_t) layer]);
        currentLayerIndex = layer;
    }

    if (auto* part = partSlots[voice.partIndex].load (std::memory_order_acquire))
    {
        part->currentVoice = v;
        part->voiceCount += 1;
        part->lastSerial = voice.serial;
        part->lastActive = sampleCount;
    }
    voiceListDirty = true;

    const auto& lp = layerParams[(size_t) layer];
    if (trigger)
    {
        voice.punchLevel = 1.0f;
        voice.randomValue = 2.0f * random.nextFloat() - 1.0f;
        voice.lfo3FadeLevel = lp.lfo3FadeInSeconds > 0.0f ? 0.0f : 1.0f;
        if (original)
        {
            // Per-sample decay factor whose time constant halves with each octave: 0.0006782 s at
            // note 36, 0.0003391 s at note 48.
            voice.punchDecay = (float) std::exp (-1.0 / (std::exp2 (-(note - 36) / 12.0) * 0.0006782 * sampleRate));
            static const float xs[8] = { 12, 24, 36, 48, 60, 72, 84, 96 };
            static const float ys[8] = { 1.25f, 1.151f, 1.0f, 0.809f, 0.593f, 0.348f, 0.18f, 0.12f };
            voice.punchKeyScale = evaluateBreakpoints (xs, ys, (float) juce::jlimit (12, 96, note));
        }
    }

    // The sound sources get their note on legato changes too, with a fixed velocity of 1. The
    // played velocity goes to the envelopes and LFOs below, and only on a trigger.
    for (auto s : { osc1, osc2, osc3, subOsc, noise })
    {
        module (s)->noteOn (v, note, wasActive);
        module (s)->setVelocity (v, 1.0f);
    }
    if (original && trigger)
        applyPitchScatter (v, note, std::max (1, lp.unisonCount));
    if (original && ! wasActive)
    {
        // Oscillator 1 starts in phase with oscillator 0. It takes the fractional part, so 1.25
        // becomes 0.25, while voice.phase keeps the full value.
        const double x = oscillator (0).getPartialPhase (v, 0);
        oscillator (1).setPartialPhase (v, 0, x - std::floor (x));
        voice.phase = x;
    }
    if (trigger)
        for (auto s : { filterEnvelope, ampEnvelope, envelope3, envelope4, lfo1, lfo2, lfo3 })
        {
            module (s)->noteOn (v, note, wasActive);
            module (s)->setVelocity (v, velocity);
        }

    lastVoice = v;
    lastVelocity = velocity;
    lastPitch = (float) note;
}

// Gives each note a small offset from a 16-entry table, scaled by pitch: factor 1 at note 48,
// 0.843 at note 60, and limited to 1.4 at note 24. The counter is shared by all voices, so
// successive notes get different entries.
void Engine::applyPitchScatter (int v, int note, int U) noexcept
{
    const float s = juce::jlimit (0.5f, 1.4f, std::pow (0.843f, (note - 48) / 12.0f));
    auto& o1 = oscillator (0);
    auto& o2 = oscillator (1);
    if (U == 1)
    {
        voices[v].pitchScatter = s * scatterTable[scatterCounter % 16];
        scatterCounter = (scatterCounter + 1) % 16;
        for (int k = 0; k < wavelorn::LornwaveOscModule::maxStack; ++k)
        {
            o1.setStackOffset (v, k, 0.0f);
            o2.setStackOffset (v, k, 0.0f);
        }
        return;
    }
    voices[v].pitchScatter = 0.0f;
    for (int k = 0; k < wavelorn::LornwaveOscModule::maxStack; ++k)
    {
        // Stack positions beyond U repeat the first U offsets. With U at 3 and the counter at 14,
        // entries 14, 15 and 0 are used and the counter moves on to 1.
        const float offset = s * scatterTable[(scatterCounter + (k % U)) % 16];
        o1.setStackOffset (v, k, offset);
        o2.setStackOffset (v, k, offset);
    }
    scatterCounter = (scatterCounter + U) % 16;
}

void Engine::releaseVoice (int v, float releaseVelocity) noexcept
{
    auto& voice = voices[v];
    if (! voice.active || ! voice.gate)
        return;
    voice.releaseVelocity = releaseVelocity;
    voice.gate = false;
    // With the pedal down the gate closes but the envelopes keep running; setController finishes
    // the release when the pedal lifts.
    if (sustainPedal)
    {
        voice.sustained = true;
        return;
    }
    for (auto s : { filterEnvelope, ampEnvelope, envelope3, envelope4 })
        module (s)->noteOff (v);
}

void Engine::setController (int number, float value) noexcept
{
    number = juce::jlimit (0, 127, number);
    if (number == 64)
    {
        // Values from 0.5 upward count as pedal down.
        const bool down = value * 127.0f >= 63.5f;
        if (sustainPedal && ! down)
        {
            sustainPedal = false;
            for (int v = 0; v < engineVoices; ++v)
                if (voices[v].sustained)
                {
                    // releaseVoice ignores a voice whose gate is closed, so the gate is reopened
                    // first. The pedal flag is already false, or the voice would be marked as
                    // sustained again.
                    voices[v].gate = true;
                    voices[v].sustained = false;
                    releaseVoice (v, 0.0f);
                }
        }
        sustainPedal = down;
    }
    controllers.cc[number] = value;
}

void Engine::rebuildVoiceList() noexcept
{
    activeVoiceCount = 0;
    for (int v = 0; v < engineVoices; ++v)
        if (voices[v].active)
        {
            int i = activeVoiceCount++;
            // Insertion sort by layer. Equal layers keep voice order, so voices 0, 1 and 2 on
            // layers 2, 0 and 2 give the list 1, 0, 2.
            while (i > 0 && voices[activeVoiceList[i - 1]].layerIndex > voices[v].layerIndex)
            {
                activeVoiceList[i] = activeVoiceList[i - 1];
                --i;
            }
            activeVoiceList[i] = v;
        }
    voiceListDirty = false;
}

void Engine::resetVoices() noexcept
{
    // Covers every voice the modules have, which need not equal engineVoices. Voices go silent at
    // once, with no release stage.
    for (int v = 0; v < brimvale::moduleVoices; ++v)
        for (int s = 0; s < numSlots; ++s)
            if (s != follower)
                modules[(size_t) s]->resetVoice (v);
    for (auto& voice : voices)
    {
        voice.active = voice.gate = voice.sustained = false;
    }
    arpNoteCount = arpSoundingCount = 0;
    monoNotes.clear();
    for (auto& k : keyIsDown)
        k = false;
    sustainPedal = holdReleased = false;
    voiceListDirty = true;
}

void Engine::resetEffectLines() noexcept
{
    const int count = partCount.load (std::memory_order_acquire);
    // Only parts in use have their signal cleared.
    for (int i = 0; i < count; ++i)
        if (auto* p = partSlots[i].load (std::memory_order_acquire); p->getState() == PartState::inUse)
            p->clearSignal();
    for (auto& d : dcState)
        d[0] = d[1] = 0.0f;
}

} // namespace brvl_wavelorn
