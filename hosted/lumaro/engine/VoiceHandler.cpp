/*
 * Plays polyphonic notes by running copies of one prototype router, two voices to a copy, each
 * voice in its own lanes. Note, pedal and controller calls only change voice records and queue an
 * event with its sample; process later turns these into triggers and values, runs each pair in
 * use, sums the audio and frees voices that have gone silent. The pairs share a single set of
 * voice outputs, so these must be refilled before each pair runs and read before the next one
 * does. The order of activeVoices matters throughout: stealing searches from the front, and the
 * back is the voice whose values are shown outside.
 */
#include "hosted/lumaro/engine/VoiceHandler.h"

#include "hosted/lumaro/state/Tuning.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
inline int channelIndex (int channel) { return std::clamp (channel, 0, VoiceHandler::kNumChannels - 1); }
// Packs note and channel into one int: note 60 on channel 2 is 572, and 572 & 255 gives back 60,
// 572 >> 8 gives 2.
inline int keyOf (int note, int channel) { return note + 256 * channelIndex (channel); }
// Both halves of the pair carry the sum of the two voices.
inline poly_float foldVoices (poly_float v) { return v + poly_float::swapVoices (v); }
} // namespace

Voice::Voice (VoicePair* p, int lane)
    : laneIndex (lane), laneMask (lane == 0 ? laneMaskFirstVoice() : laneMaskSecondVoice()), pair (p) {}

VoiceHandler::VoiceHandler() : SynthModule (3, 0)
{
    // The routers must exist before setPolyphony below, which clones voiceRouter for each pair.
    voiceRouter = std::make_unique<ProcessorRouter>();
    monoRouter = std::make_unique<ProcessorRouter>();
    voiceRouter->setRouter (this);
    monoRouter->setRouter (this);
    for (auto& out : outputsOfVoices)
    {
        out = std::make_unique<cr::Output>();
        out->owner = voiceRouter.get();
    }
    noteSource = outputsOfVoices[kNote].get();
    lastVoiceCopies.reserve (16);
    voiceStore.reserve (34);
    pairs.reserve (17);
    // Makes the largest pool up front. The polyphony that process asks for stays below this, so it
    // never has to build a pair on the audio thread.
    setPolyphony (kMaxPolyphony + 1);
}

VoiceHandler::~VoiceHandler() = default;

// Falls back to the plain note number without a tuning, or when the tuning gives a value that is
// not finite.
float VoiceHandler::pitchOf (int note) const
{
    if (tuning == nullptr)
        return (float) note;
    const float pitch = tuning->convertMidiNote (note);
    return std::isfinite (pitch) ? pitch : (float) note;
}

namespace
{
// A router copy clones what was added to its prototype at its next block;
// doing that here for the whole tree keeps it off the audio thread.
void syncRouterTree (ProcessorRouter& router)
{
    // The sync comes before the walk, so that the local order already holds the new clones when
    // their own children are visited.
    router.syncWithGlobalOrder();
    const auto& order = router.getLocalOrder();
    for (int i = 0; i < order.size(); ++i)
        if (auto* child = dynamic_cast<ProcessorRouter*> (order.at (i)))
            syncRouterTree (*child);
}
} // namespace

void VoiceHandler::init()
{
    // The pair routers were cloned in the constructor, while the prototype was still empty. The
    // prototype is initialised first and the pairs are synced last, so they pick up modules that
    // are ready.
    voiceRouter->init();
    monoRouter->init();
    SynthModule::init();
    for (auto& pair : pairs)
        syncRouterTree (*pair->router);
}

// Each pair's router is a separate copy, so a new rate has to reach the prototype, the mono router
// and every pair.
void VoiceHandler::setSampleRate (int rate)
{
    SynthModule::setSampleRate (rate);
    voiceRouter->setSampleRate (rate);
    monoRouter->setSampleRate (rate);
    for (auto& pair : pairs)
        pair->router->setSampleRate (rate);
}

void VoiceHandler::setOversampleAmount (int amount)
{
    SynthModule::setOversampleAmount (amount);
    voiceRouter->setOversampleAmount (amount);
    monoRouter->setOversampleAmount (amount);
    for (auto& pair : pairs)
        pair->router->setOversampleAmount (amount);
}

void VoiceHandler::addProcessor (Processor* p)
{
    // Divides the rate by the oversampling factor: 88200 at factor 2 hands the processor 44100.
    // The max guards against a factor of zero.
    p->setSampleRate (getSampleRate() / std::max (1, getOversampling()));
    voiceRouter->addProcessor (p);
}

void VoiceHandler::holdProcessor (Processor* p)
{
    p->setSampleRate (getSampleRate() / std::max (1, getOversampling()));
    voiceRouter->holdProcessor (p);
}

void VoiceHandler::removeProcessor (Processor* p) { voiceRouter->removeProcessor (p); }

// Chooses between summing over the voices and copying the last voice. More than one sample means a
// sum; a single-sample output is summed only if its owner runs at audio rate, and one without an
// owner is never summed.
bool VoiceHandler::shouldAccumulate (const Output* out) const
{
    if (out->bufferSize > 1)
        return true;
    return out->owner != nullptr && ! out->owner->isControlRate();
}

// Makes the handler's counterpart of a voice-side output and files it under the voice-side
// pointer. A summed output works from the next block, while a last-voice output stays idle until
// enableLastVoiceOutput puts it in the copy list.
Output* VoiceHandler::registerOutput (Output* voiceSide)
{
    auto created = std::make_unique<Output> (voiceSide->bufferSize, 1);
    created->owner = this;
    Output* out = created.get();
    handlerOutputs.push_back (std::move (created));
    Processor::attachOutput (out);
    if (shouldAccumulate (voiceSide))
        accumulated[voiceSide] = out;
    else
    {
        lastVoice[voiceSide] = out;
        // Room is reserved at registration, ahead of the push in enableLastVoiceOutput.
        lastVoiceCopies.reserve ((int) lastVoice.size());
    }
    return out;
}

// Skips the choice made in registerOutput: the result is a control-rate copy of the last voice
// even for an audio source, and it is refreshed from the start only if active is set.
Output* VoiceHandler::registerLastVoiceOutput (Output* voiceSide, bool active)
{
    auto created = std::make_unique<cr::Output>();
    created->owner = this;
    Output* out = created.get();
    handlerOutputs.push_back (std::move (created));
    Processor::attachOutput (out);
    lastVoice[voiceSide] = out;
    lastVoiceCopies.reserve ((int) lastVoice.size() + 1);
    if (active)
        lastVoiceCopies.push_back ({ voiceSide, out });
    return out;
}

Output* VoiceHandler::getAccumulatedOutput (const Output* voiceSide) const
{
    auto it = accumulated.find (voiceSide);
    return it == accumulated.end() ? nullptr : it->second;
}

static int lastVoiceCopyIndex (const CircularQueue<std::pair<const Output*, Output*>>& copies, const Output* voiceSide)
{
    for (int i = 0; i < copies.size(); ++i)
        if (copies[i].first == voiceSide)
            return i;
    return -1;
}

// Does nothing for an output that was never registered or is already on, so repeated calls add no
// second copy.
void VoiceHandler::enableLastVoiceOutput (const Output* voiceSide)
{
    auto it = lastVoice.find (voiceSide);
    if (it != lastVoice.end() && lastVoiceCopyIndex (lastVoiceCopies, voiceSide) < 0)
        lastVoiceCopies.push_back ({ voiceSide, it->second });
}

void VoiceHandler::disableLastVoiceOutput (const Output* voiceSide)
{
    const int i = lastVoiceCopyIndex (lastVoiceCopies, voiceSide);
    if (i >= 0)
        lastVoiceCopies.removeAt (i);
    // Nothing refreshes the copy once it is off, so it reads zero rather
    // than the last voice's value from before.
    if (auto it = lastVoice.find (voiceSide); it != lastVoice.end())
        std::fill (it->second->buffer, it->second->buffer + it->second->bufferSize, poly_float());
}

bool VoiceHandler::isLastVoiceOutputEnabled (const Output* voiceSide) const
{
    return lastVoiceCopyIndex (lastVoiceCopies, voiceSide) >= 0;
}

Output* VoiceHandler::getLastVoiceOutput (const Output* voiceSide) const
{
    auto it = lastVoice.find (voiceSide);
    return it == lastVoice.end() ? nullptr : it->second;
}

void VoiceHandler::addVoicePair()
{
    auto pair = std::make_unique<VoicePair>();
    pair->router.reset (static_cast<ProcessorRouter*> (voiceRouter->clone()));
    // One short block makes the copy clone the prototype's processors now, before the pair is put
    // to use.
    pair->router->process (1);
    for (int lane = 0; lane < 2; ++lane)
    {
        // Each voice keeps a raw pointer to its pair. It stays valid when the pair is moved into
        // the list below, because only the owning pointer moves.
        voiceStore.push_back (std::make_unique<Voice> (pair.get(), lane));
        Voice* v = voiceStore.back().get();
        pair->voices[lane] = v;
        freeVoices.push_back (v);
        allVoices.push_back (v);
    }
    pairs.push_back (std::move (pair));
}

// Grows the voice pool when needed and never shrinks it. Voices above the count are marked with
// kKill but stay in activeVoices until freeSilentVoices finds them silent: with 8 unmarked voices
// and a count of 5, three are marked.
void VoiceHandler::setPolyphony (int count)
{
    count = std::clamp (count, 1, kMaxPolyphony + 1);
    while (allVoices.size() < count)
        addVoicePair();

    // Voices already marked are on their way out. Counting them would cut further voices in every
    // block until they had faded.
    int unmarked = 0;
    for (int i = 0; i < activeVoices.size(); ++i)
        if (activeVoices[i]->event != Voice::kKill)
            ++unmarked;
    while (unmarked > count)
    {
        Voice* cut = nullptr;
        // Released voices go first, then sustained ones, and -1 accepts any state. Within a state
        // the one nearest the front is cut.
        for (int state : { (int) Voice::kReleased, (int) Voice::kSustained, -1 })
        {
            for (int i = 0; i < activeVoices.size() && cut == nullptr; ++i)
            {
                Voice* v = activeVoices[i];
                if (v->event != Voice::kKill && (state < 0 || v->keyState == state))
                    cut = v;
            }
            if (cut != nullptr)
                break;
        }
        if (cut == nullptr)
            break;
        cut->eventSample = 0;
        cut->event = Voice::kKill;
        --unmarked;
    }
    polyphony = count;
}

// Returns a voice that is in neither queue when the caller gets it, so the caller must put it into
// activeVoices. Null means there was nothing to take.
Voice* VoiceHandler::takeVoice()
{
    // With voiceOverride 0 and no legato a free voice is used even at the limit. At polyphony 4 a
    // fifth note sounds at once, and setPolyphony marks one of the five in the next block, so the
    // cut voice can fade.
    if (activeVoices.size() < polyphony || (voiceOverride == 0 && ! legato))
    {
        for (auto& pair : pairs)
        {
            Voice* a = pair->voices[0];
            Voice* b = pair->voices[1];
            const bool aDead = a->keyState == Voice::kDead && freeVoices.contains (a);
            const bool bDead = b->keyState == Voice::kDead && freeVoices.contains (b);
            // Prefers a pair with exactly one free half, since its router already runs for the
            // other voice and no further router has to be processed.
            if (aDead != bDead)
            {
                Voice* v = bDead ? b : a;
                freeVoices.remove (v);
                return v;
            }
        }
        if (! freeVoices.isEmpty())
            return freeVoices.pop_front();
    }
    // Steals by state, the least missed first, and within a state from the front, which
    // reorderForPriority keeps for the voices of lowest priority.
    for (int state : { (int) Voice::kReleased, (int) Voice::kSustained, (int) Voice::kHeld, (int) Voice::kTriggering })
        for (int i = 0; i < activeVoices.size(); ++i)
            if (activeVoices[i]->keyState == state)
            {
                Voice* v = activeVoices[i];
                activeVoices.removeAt (i);
                return v;
            }
    return nullptr;
}

void VoiceHandler::pressKey (int key)
{
    // Removing the key first keeps it in the list once and moves a repeated press to the newest
    // end.
    pressedKeys.remove (key);
    // A full list forgets its oldest key rather than overflowing.
    if (pressedKeys.isFull())
        pressedKeys.pop_front();
    pressedKeys.push_back (key);
}

void VoiceHandler::removeKey (int key)
{
    while (pressedKeys.remove (key)) {}
}

// Fills the voice record and leaves it to deliverTriggers to announce the note. Callers raise
// noteCounter first, so that each start gets its own serial.
void VoiceHandler::startVoice (Voice* v, int note, int channel, float velocity, int sample, poly_float last, int keysHeld)
{
    const int ch = channelIndex (channel);
    v->lift = 0.5f;
    v->tunedNote = pitchOf (note);
    v->velocity = velocity;
    // A negative eventSample means that nothing is pending, so an early sample is raised to 0 to
    // keep the note from being lost.
    v->eventSample = std::max (0, sample);
    v->event = Voice::kNoteOn;
    // The old state is saved before it is overwritten: deliverTriggers resets a voice that was
    // dead and skips the retrigger for a held one under legato.
    v->previousKeyState = v->keyState;
    v->keyState = Voice::kTriggering;
    v->note = note;
    v->channel = ch;
    v->noteSerial = noteCounter;
    v->keysHeld = keysHeld;
    v->sostenutoHeld = false;
    v->lastNote = last;
    v->pitchBend = perNoteBend[ch];
    v->aftertouch = pressure[ch];
    // Zero makes the channel's current pressure, and the slide below, go out as triggers at the
    // start of the next block.
    v->aftertouchSample = 0;
    v->slide = slideValue[ch];
    v->slideSample = 0;
}

void VoiceHandler::noteOn (int note, float velocity, int sample, int channel)
{
    note = std::clamp (note, 0, 127);
    if (! std::isfinite (velocity))
        velocity = 0.0f;
    // The voice is taken before anything is recorded, so a note that gets none leaves no pressed
    // key and no new last note.
    Voice* v = takeVoice();
    if (v == nullptr)
        return;
    const float pitch = pitchOf (note);
    const poly_float previous = lastPlayedNote;
    lastPlayedNote = pitch;
    pressKey (keyOf (note, channel));
    ++noteCounter;
    // A previous note below zero is replaced by the new pitch, so the voice starts with no
    // distance to glide.
    startVoice (v, note, channel, velocity, sample, previous[0] >= 0.0f ? previous : poly_float (pitch), pressedKeys.size());
    activeVoices.push_back (v);
    reorderForPriority();
}

// Returns an index into pressedKeys for a voice that has become free, preferring a key that is not
// sounding. The list must not be empty, or the last return would be -1.
int VoiceHandler::chooseHeldKey()
{
    auto sounding = [this] (int key) { return isNotePlaying (key & 255, key >> 8); };
    const int count = pressedKeys.size();
    if (voicePriority == kNewest)
    {
        for (int i = count - 1; i >= 0; --i)
            if (! sounding (pressedKeys[i]))
                return i;
        return 0;
    }
    // For kHighest and kLowest the list is already sorted with the preferred key first, so the
    // same forward scan serves them as well as press order.
    for (int i = 0; i < count; ++i)
        if (! sounding (pressedKeys[i]))
            return i;
    return count - 1;
}

// Ends every voice on this note and channel in one of three ways: the pedal sustains it, a key
// still held takes over, or it is released.
void VoiceHandler::noteOff (int note, float lift, int sample, int channel)
{
    note = std::clamp (note, 0, 127);
    const int ch = channelIndex (channel);
    if (! std::isfinite (lift))
        lift = 0.0f;
    removeKey (keyOf (note, ch));

    // The matches are collected first because the loop below takes voices out of activeVoices and
    // puts them back, which would upset a direct walk.
    Voice* matching[36];
    int numMatching = 0;
    for (int i = 0; i < activeVoices.size() && numMatching < 36; ++i)
        if (activeVoices[i]->note == note && activeVoices[i]->channel == ch)
            matching[numMatching++] = activeVoices[i];

    for (int m = 0; m < numMatching; ++m)
    {
        Voice* v = matching[m];
        // A takeVoice call for an earlier match may have stolen this voice, so it is checked
        // again.
        if (! activeVoices.contains (v))
            continue;
        // No event is queued here, so the voice keeps sounding until sustainOff or sostenutoOff
        // releases it.
        if (sustain[ch])
        {
            v->previousKeyState = v->keyState;
            v->keyState = Voice::kSustained;
            v->lift = lift;
        }
        else if (pressedKeys.size() >= polyphony && v->event != Voice::kKill && pressedKeys.size() > 0)
        {
            Voice* used = nullptr;
            // With override 0 the old voice fades under kKill while another one plays the held
            // key; otherwise the same voice moves straight to the new note.
            if (voiceOverride == 0)
            {
                v->eventSample = 0;
                v->event = Voice::kKill;
                used = takeVoice();
            }
            else
            {
                used = v;
                activeVoices.remove (v);
            }
            if (used == nullptr)
                continue;
            // Under kNewest a key that returns ranks below later presses, so its voice goes to the
            // front, where stealing looks first.
            if (voicePriority == kNewest)
                activeVoices.push_front (used);
            else
                activeVoices.push_back (used);
            const int index = chooseHeldKey();
            const int key = pressedKeys[index];
            // Moving the chosen key to the end lets the next release pick a different one.
            if (voicePriority == kRoundRobin)
            {
                pressedKeys.removeAt (index);
                pressedKeys.push_back (key);
            }
            ++noteCounter;
            // The returning key has no velocity of its own in the list, so it takes that of the
            // released voice.
            startVoice (used, key & 255, key >> 8, v->velocity, sample, lastPlayedNote, pressedKeys.size() + 1);
        }
        else
        {
            releaseVoice (v, sample);
            v->lift = lift;
        }
    }
    reorderForPriority();
}

// Queues the note-off only. The voice stays in activeVoices through its release, until
// freeSilentVoices removes it.
void VoiceHandler::releaseVoice (Voice* v, int sample)
{
    v->previousKeyState = v->keyState;
    v->keyState = Voice::kReleased;
    v->eventSample = std::max (0, sample);
    v->event = Voice::kNoteOff;
}

// Sorts so that the preferred voice ends up at the back, where process reads the last voice, and
// the least wanted at the front, where takeVoice steals. The other priorities keep the order of
// arrival.
void VoiceHandler::reorderForPriority()
{
    switch (voicePriority)
    {
        case kOldest:
            activeVoices.sort ([] (Voice* a, Voice* b) { return a->noteSerial > b->noteSerial; });
            break;
        case kHighest:
            activeVoices.sort ([] (Voice* a, Voice* b) { return a->note < b->note; });
            // The keys run the opposite way from the voices because chooseHeldKey scans them from
            // the front.
            pressedKeys.sort ([] (int a, int b) { return (a & 255) > (b & 255); });
            break;
        case kLowest:
            activeVoices.sort ([] (Voice* a, Voice* b) { return a->note > b->note; });
            pressedKeys.sort ([] (int a, int b) { return (a & 255) < (b & 255); });
            break;
        default:
            break;
    }
}

// Frees the voices at once instead of waiting for silence. The queued kill goes out when the pair
// next runs, unless a new note overwrites it first.
void VoiceHandler::allSoundsOff()
{
    while (! activeVoices.isEmpty())
    {
        Voice* v = activeVoices.pop_front();
        v->previousKeyState = v->keyState;
        v->keyState = Voice::kDead;
        v->eventSample = 0;
        v->event = Voice::kKill;
        if (! freeVoices.contains (v))
            freeVoices.push_back (v);
    }
    pressedKeys.clear();
}

void VoiceHandler::allNotesOff (int sample)
{
    // Sustained voices are released as well, and the pedal flags stay as they are.
    for (int i = 0; i < activeVoices.size(); ++i)
        releaseVoice (activeVoices[i], sample);
    pressedKeys.clear();
}

void VoiceHandler::allNotesOffOnChannel (int sample, int channel)
{
    const int ch = channelIndex (channel);
    for (int i = 0; i < activeVoices.size(); ++i)
        if (activeVoices[i]->channel == ch)
            releaseVoice (activeVoices[i], sample);
    pressedKeys.clear();
}

void VoiceHandler::sustainOn (int channel) { sustain[channelIndex (channel)] = true; }

void VoiceHandler::sustainOff (int sample, int channel)
{
    const int ch = channelIndex (channel);
    sustain[ch] = false;
    for (int i = 0; i < activeVoices.size(); ++i)
    {
        Voice* v = activeVoices[i];
        // A voice marked by sostenuto stays sustained after this pedal is lifted; sostenutoOff
        // releases it later.
        if (v->channel == ch && v->keyState == Voice::kSustained && ! v->sostenutoHeld)
            releaseVoice (v, sample);
    }
}

// Marks the voices active at this moment. Later notes are not covered, since startVoice clears the
// mark.
void VoiceHandler::sostenutoOn (int channel)
{
    const int ch = channelIndex (channel);
    sostenuto[ch] = true;
    for (int i = 0; i < activeVoices.size(); ++i)
        if (activeVoices[i]->channel == ch)
            activeVoices[i]->sostenutoHeld = true;
}

void VoiceHandler::sostenutoOff (int sample, int channel)
{
    const int ch = channelIndex (channel);
    sostenuto[ch] = false;
    for (int i = 0; i < activeVoices.size(); ++i)
    {
        Voice* v = activeVoices[i];
        if (v->channel != ch)
            continue;
        v->sostenutoHeld = false;
        // While the sustain pedal is still down the voice stays sustained, and sustainOff will
        // release it.
        if (v->keyState == Voice::kSustained && ! sustain[ch])
            releaseVoice (v, sample);
    }
}

void VoiceHandler::setModWheel (float value, int channel)
{
    // Relaxed order is enough because each wheel is a single value that no other data depends on;
    // writeVoiceValues reads it once per voice and block.
    modWheel[channelIndex (channel)].store (std::isfinite (value) ? value : 0.0f, std::memory_order_relaxed);
}
void VoiceHandler::setPitchWheel (float value, int channel)
{
    pitchWheel[channelIndex (channel)].store (std::isfinite (value) ? value : 0.0f, std::memory_order_relaxed);
}

// Held voices follow the bend, while released and sustained ones keep the value they had. The
// stored channel value is what startVoice gives to later notes.
void VoiceHandler::setPerNoteBend (float value, int channel)
{
    const int ch = channelIndex (channel);
    perNoteBend[ch] = std::isfinite (value) ? value : 0.0f;
    for (int i = 0; i < activeVoices.size(); ++i)
        if (activeVoices[i]->channel == ch && activeVoices[i]->keyState == Voice::kHeld)
            activeVoices[i]->pitchBend = perNoteBend[ch];
}

// Shared by pressure and slide, with member pointers naming the value and its pending sample. The
// channel value is stored for later notes, and each held voice gets a trigger at the given sample.
void VoiceHandler::setHeldVoicesValue (float* perChannel, float Voice::*field, int Voice::*pending, float value, int sample, int channel)
{
    const int ch = channelIndex (channel);
    perChannel[ch] = std::isfinite (value) ? value : 0.0f;
    for (int i = 0; i < activeVoices.size(); ++i)
        if (activeVoices[i]->channel == ch && activeVoices[i]->keyState == Voice::kHeld)
        {
            activeVoices[i]->*field = perChannel[ch];
            activeVoices[i]->*pending = std::max (0, sample);
        }
}

void VoiceHandler::setAftertouch (float value, int sample, int channel)
{
    setHeldVoicesValue (pressure, &Voice::aftertouch, &Voice::aftertouchSample, value, sample, channel);
}

void VoiceHandler::setSlide (float value, int sample, int channel)
{
    setHeldVoicesValue (slideValue, &Voice::slide, &Voice::slideSample, value, sample, channel);
}

// Reaches every active voice in the channel range, whatever its key state, and leaves the stored
// channel values alone, so later notes do not inherit it. A first channel above the last matches
// nothing.
void VoiceHandler::setRangeVoicesValue (float Voice::*field, int Voice::*pending, int first, int last, float value)
{
    const int lo = channelIndex (first), hi = channelIndex (last);
    const float v = std::isfinite (value) ? value : 0.0f;
    for (int i = 0; i < activeVoices.size(); ++i)
    {
        Voice* voice = activeVoices[i];
        if (voice->channel >= lo && voice->channel <= hi)
        {
            voice->*field = v;
            voice->*pending = 0;
        }
    }
}

void VoiceHandler::setChannelRangeAftertouch (int first, int last, float value)
{
    setRangeVoicesValue (&Voice::aftertouch, &Voice::aftertouchSample, first, last, value);
}

void VoiceHandler::setChannelRangeSlide (int first, int last, float value)
{
    setRangeVoicesValue (&Voice::slide, &Voice::slideSample, first, last, value);
}

// Matches by note and channel in any key state and, like the range setters, leaves the stored
// channel pressure unchanged.
void VoiceHandler::setPolyphonicAftertouch (int note, float value, int sample, int channel)
{
    const int ch = channelIndex (channel);
    for (int i = 0; i < activeVoices.size(); ++i)
        if (activeVoices[i]->channel == ch && activeVoices[i]->note == note)
        {
            activeVoices[i]->aftertouch = std::isfinite (value) ? value : 0.0f;
            activeVoices[i]->aftertouchSample = std::max (0, sample);
        }
}

// A voice marked with kKill is only fading out, so it does not count as playing and its key can be
// chosen again by chooseHeldKey.
bool VoiceHandler::isNotePlaying (int note, int channel) const
{
    for (int i = 0; i < activeVoices.size(); ++i)
        if (activeVoices[i]->event != Voice::kKill && activeVoices[i]->note == note && activeVoices[i]->channel == channel)
            return true;
    return false;
}

bool VoiceHandler::isNotePlaying (int note) const
{
    for (int i = 0; i < activeVoices.size(); ++i)
        if (activeVoices[i]->event != Voice::kKill && activeVoices[i]->note == note)
            return true;
    return false;
}

float VoiceHandler::getLastActiveNote() const
{
    return activeVoices.isEmpty() ? 0.0f : activeVoices[activeVoices.size() - 1]->tunedNote;
}

poly_lane_mask VoiceHandler::getLastVoiceMask() const
{
    return activeVoices.isEmpty() ? poly_lane_mask::none() : activeVoices[activeVoices.size() - 1]->laneMask;
}

void VoiceHandler::deliverTriggers (VoicePair& pair, int n)
{
    // The outputs are shared by all pairs, so triggers left from the pair before would otherwise
    // start notes in this one.
    for (int o : { kVoiceEvent, kRetrigger, kVoiceReset, kNote, kLastNote, kChannel, kVelocity, kLift, kAftertouch, kSlide })
        outputsOfVoices[o]->clearTrigger();
    const int factor = std::max (1, getOversampling());
    for (Voice* v : pair.voices)
    {
        const poly_lane_mask mask = v->laneMask;
        // Pressure and slide changes wait for their sample like note events.
        auto deliverPending = [&] (int& sample, VoiceOutput which, float value) {
            if (sample < 0)
                return;
            // Samples are counted before oversampling, while n is counted after it. At factor 2
            // and n 256, sample 200 becomes 400 and has to wait: 200 - 128 leaves 72, which goes
            // out at 144 in the next block.
            const int q = sample * factor;
            if (q < n)
            {
                outputsOfVoices[which]->trigger (mask, value, poly_lane_int (q));
                sample = -1;
            }
            else
                sample -= n / factor;
        };
        if (v->eventSample >= 0)
        {
            const int e = v->eventSample * factor;
            if (e < n)
            {
                const poly_lane_int offset (e);
                outputsOfVoices[kVoiceEvent]->trigger (mask, (float) v->event, offset);
                if (v->event == Voice::kNoteOn)
                {
                    outputsOfVoices[kNote]->trigger (mask, v->tunedNote, offset);
                    outputsOfVoices[kLastNote]->trigger (mask, v->lastNote, offset);
                    outputsOfVoices[kVelocity]->trigger (mask, v->velocity, offset);
                    outputsOfVoices[kChannel]->trigger (mask, (float) v->channel, offset);
                    // Only a voice that was dead is reset; a stolen one carries on from its
                    // current state.
                    if (v->previousKeyState == Voice::kDead)
                        outputsOfVoices[kVoiceReset]->trigger (mask, 2.0f, offset);
                }
                else if (v->event == Voice::kNoteOff)
                    outputsOfVoices[kLift]->trigger (mask, v->lift, offset);
                // Under legato a held voice that moves to a new note gets the note triggers above
                // but no retrigger.
                if (! (legato && v->previousKeyState == Voice::kHeld && v->event == Voice::kNoteOn))
                    outputsOfVoices[kRetrigger]->trigger (mask, (float) v->event, offset);
                // Only the pending sample is cleared. The event itself stays, since
                // freeSilentVoices, isNotePlaying and setPolyphony read it in later blocks.
                v->eventSample = -1;
                if (v->keyState == Voice::kTriggering)
                {
                    v->previousKeyState = Voice::kTriggering;
                    // The voice counts as held only once its note has gone out; from here on bend,
                    // pressure and slide changes reach it.
                    v->keyState = Voice::kHeld;
                }
            }
            else
                v->eventSample -= n / factor;
        }
        deliverPending (v->aftertouchSample, kAftertouch, v->aftertouch);
        deliverPending (v->slideSample, kSlide, v->slide);
    }
}

// Fills the shared outputs with the steady values of both voices. The select replaces only the
// voice's own lanes, so the second voice does not wipe out the first.
void VoiceHandler::writeVoiceValues (VoicePair& pair)
{
    for (Voice* v : pair.voices)
    {
        const poly_lane_mask m = v->laneMask;
        auto write = [&] (int o, poly_float value) {
            poly_float& sample = outputsOfVoices[o]->buffer[0];
            sample = select (m, value, sample);
        };
        const int ch = v->channel;
        const float octave = v->tunedNote * (1.0f / 12.0f);
        write (kNote, v->tunedNote);
        write (kLastNote, v->lastNote);
        write (kKeysHeld, (float) v->keysHeld);
        write (kNoteSerial, (float) v->noteSerial);
        // The position within the octave, from 0 up to 1: note 61 gives 5.083 - 5, or about 0.083.
        write (kNoteInOctave, octave - std::floor (octave));
        write (kChannel, (float) ch);
        write (kVelocity, v->velocity);
        write (kLift, v->keyState == Voice::kReleased ? v->lift : 0.0f);
        write (kAftertouch, v->aftertouch);
        write (kSlide, v->slide);
        write (kActive, v->keyState == Voice::kDead ? 0.0f : 1.0f);
        const float wheel = pitchWheel[ch].load (std::memory_order_relaxed);
        write (kModWheel, modWheel[ch].load (std::memory_order_relaxed));
        write (kPitchWheel, wheel);
        // Maps the wheel from -1..1 to 0..1, so the centre lands on 0.5.
        write (kPitchWheelPercent, 0.5f * wheel + 0.5f);
        write (kLocalPitchBend, v->pitchBend * 48.0f);
    }
}

// Must run right after the pair's router, while voiceKiller's buffer still holds that pair's
// block. Without a voiceKiller no voice is ever freed here.
void VoiceHandler::freeSilentVoices (VoicePair& pair, int n)
{
    if (voiceKiller == nullptr)
        return;
    const int count = std::min (n, voiceKiller->bufferSize);
    poly_float loudest;
    poly_lane_mask nonFinite;
    for (int k = 0; k < count; ++k)
    {
        const poly_float x = poly_float::abs (voiceKiller->buffer[k]);
        // For a finite x the difference is 0; for infinity or NaN it is NaN, which equals nothing,
        // so the lane is marked.
        nonFinite |= ~poly_lane_mask::equal (x - x, 0.0f);
        loudest = poly_float::max (loudest, x);
    }
    // A lane that went non-finite can never fall silent: count it as silent
    // so the voice is freed instead of sounding NaN for good.
    const poly_lane_mask sounding = poly_lane_mask::greaterOrEqual (loudest, 1e-16f) & ~nonFinite;
    for (Voice* v : pair.voices)
    {
        // A voice whose latest event is a note-on is kept even when silent, since its key may
        // still be down or its sound yet to come.
        if (v->event != Voice::kNoteOff && v->event != Voice::kKill)
            continue;
        if ((sounding & v->laneMask).any() || ! activeVoices.contains (v))
            continue;
        activeVoices.remove (v);
        if (! freeVoices.contains (v))
            freeVoices.push_back (v);
        v->previousKeyState = v->keyState;
        v->keyState = Voice::kDead;
    }
}

void VoiceHandler::process (int n)
{
    n = std::clamp (n, 0, kMaxBlock * std::max (1, getOversampling()));
    // Runs before the early return below, so the mono part goes on when no voice plays.
    monoRouter->process (n);

    const int active = activeVoices.size();
    if (active == 0)
    {
        // Clears the sums once after the last voice has ended; in later idle blocks they are
        // already zero.
        if (previousActiveCount != 0)
            for (auto& [voiceSide, out] : accumulated)
                out->clearBuffer();
        previousActiveCount = 0;
        return;
    }

    // Marks surplus voices before any triggers are delivered, so their kill takes effect in this
    // same block.
    setPolyphony (toRoundedIndex (inputValue (kPolyphony)[0], 1, kMaxPolyphony));
    voicePriority = toClampedInt (std::floor (inputValue (kVoicePriority)[0] + 0.5f), -1, 8);
    voiceOverride = toClampedInt (std::floor (inputValue (kVoiceOverride)[0] + 0.5f), -1, 8);

    for (auto& [voiceSide, out] : accumulated)
        out->clearBuffer();

    // Two active voices can share a pair, which must run only once per block, so each pair is
    // listed a single time.
    pairsToProcess.clear();
    for (int i = 0; i < activeVoices.size(); ++i)
        if (! pairsToProcess.contains (activeVoices[i]->pair))
            pairsToProcess.push_back (activeVoices[i]->pair);
    Voice* last = activeVoices.isEmpty() ? nullptr : activeVoices[activeVoices.size() - 1];
    if (last != nullptr)
    {
        // The last voice's pair runs at the end, so that the shared voice-side buffers still hold
        // its values for the copies after the loop.
        pairsToProcess.remove (last->pair);
        pairsToProcess.push_back (last->pair);
    }

    for (int p = 0; p < pairsToProcess.size(); ++p)
    {
        VoicePair& pair = *pairsToProcess[p];
        deliverTriggers (pair, n);
        writeVoiceValues (pair);
        pair.router->process (n);
        for (auto& [voiceSide, out] : accumulated)
        {
            const int count = std::min ({ n, voiceSide->bufferSize, out->bufferSize });
            for (int k = 0; k < count; ++k)
                out->buffer[k] += voiceSide->buffer[k];
        }
        freeSilentVoices (pair, n);
    }

    // Folding waits until all pairs are summed. With 0.3 in the first voice's lanes and 0.2 in the
    // second's, both halves end up at 0.5.
    for (auto& [voiceSide, out] : accumulated)
    {
        const int count = std::min (n, out->bufferSize);
        for (int k = 0; k < count; ++k)
            out->buffer[k] = foldVoices (out->buffer[k]);
    }

    // If every voice was freed during this block, the copies and lastPlayedNote keep their earlier
    // values.
    if (! activeVoices.isEmpty() && last != nullptr)
    {
        const poly_lane_mask mask = last->laneIndex == 0 ? laneMaskFirstVoice() : laneMaskSecondVoice();
        for (int i = 0; i < lastVoiceCopies.size(); ++i)
        {
            const auto& [src, dest] = lastVoiceCopies[i];
            const int count = std::min ({ n, dest->bufferSize, src->bufferSize });
            // The other voice's lanes are zeroed before the fold, so both halves carry the last
            // voice alone and not a sum.
            for (int k = 0; k < count; ++k)
                dest->buffer[k] = foldVoices (maskLanes (src->buffer[k], mask));
        }
        // Takes the note that the last voice really has now, so the next noteOn glides from there.
        // A source at audio rate is read through its trigger value.
        if (noteSource != nullptr)
            lastPlayedNote = foldVoices (maskLanes (noteSource->isControlRate() ? noteSource->buffer[0] : noteSource->triggerValue, mask));
    }
    // Stores the count from the start of the block: if the final voice was freed just now, the
    // next call still sees a nonzero count and clears the sums.
    previousActiveCount = active;
}
} // namespace brvl_lumaro::rozoz
