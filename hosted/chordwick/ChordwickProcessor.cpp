#include "hosted/chordwick/ChordwickProcessor.h"
#include "hosted/chordwick/interface/ChordwickEditor.h"
#include "hosting/ParameterTreeGuard.h"

#include "engine/PatchFiles.h"

#include <cmath>

namespace brvl_chordwick
{
namespace
{
constexpr size_t maxStateBytes = 8u << 20;

template <typename T>
T* typed (juce::AudioProcessorValueTreeState& s, const juce::String& id)
{
    auto* p = dynamic_cast<T*> (s.getParameter (id));
    jassert (p != nullptr);
    return p;
}

juce::uint8 velocityByte (int v) noexcept { return (juce::uint8) juce::jlimit (1, 127, v); }
int channelOf (int c) noexcept { return juce::jlimit (1, 16, c); }
} // namespace

ChordwickProcessor::ChordwickProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Chordwick", createParameterLayout())
{
    using Int = juce::AudioParameterInt;
    using Bool = juce::AudioParameterBool;
    mode = typed<Int> (parameters, "mode");
    humanizetime = typed<Int> (parameters, "humanizetime");
    humanizevel = typed<Int> (parameters, "humanizevel");
    globaltranspose = typed<Int> (parameters, "globaltranspose");
    scaletranspose = typed<Int> (parameters, "scaletranspose");
    addlength = typed<juce::AudioParameterFloat> (parameters, "addlength");
    for (int i = 0; i < manualRows; ++i)
    {
        enabled[i] = typed<Bool> (parameters, "enabled" + juce::String (i));
        semi[i] = typed<Int> (parameters, "semi" + juce::String (i));
        oct[i] = typed<Int> (parameters, "oct" + juce::String (i));
    }
    root = typed<Int> (parameters, "root");
    scale = typed<Int> (parameters, "scale");
    count = typed<Int> (parameters, "count");
    harmonicmode = typed<Int> (parameters, "harmonicmode");
    harmonicmode2 = typed<Int> (parameters, "harmonicmode2");
    discard = typed<Int> (parameters, "discard");
    discardInput = typed<Bool> (parameters, "discardInput");
    randomskip = typed<Bool> (parameters, "randomskip");
    lockbass = typed<Bool> (parameters, "lockbass");
    scaletransposeroot = typed<Bool> (parameters, "scaletransposeroot");
    invmode = typed<Int> (parameters, "invmode");
    invpicker = typed<Int> (parameters, "invpicker");
    animmode = typed<Int> (parameters, "animmode");
    manimmode = typed<Int> (parameters, "manimmode");
    pnanimmode = typed<Int> (parameters, "pnanimmode");
    cloudmuteinput = typed<Bool> (parameters, "cloudmuteinput");
    for (int i = 0; i < pitchClasses; ++i)
        pnchord[i] = typed<Int> (parameters, "pnchord" + juce::String (i));
    wanderprob = typed<Int> (parameters, "wanderprob");
    wandermax = typed<Int> (parameters, "wandermax");
    static const char* const animPrefixes[3] = { "m", "", "pn" };
    for (int m = 0; m < 3; ++m)
    {
        const juce::String p (animPrefixes[m]);
        auto& a = anim[m];
        a.sync = typed<Bool> (parameters, p + "animsync");
        a.upTo = typed<Bool> (parameters, p + "animuptovar");
        a.rate = typed<Int> (parameters, p + "animrate");
        a.rateFree = typed<juce::AudioParameterFloat> (parameters, p + "animratefree");
        a.density = typed<Int> (parameters, p + "clouddensity");
        a.velMin = typed<Int> (parameters, p + "cloudvelmin");
        a.velMax = typed<Int> (parameters, p + "cloudvelmax");
        a.decay = typed<juce::AudioParameterFloat> (parameters, p + "clouddecay");
        if (m == 1)
            a.spread = typed<Int> (parameters, "cloudspread");
        else
            a.octave = typed<Int> (parameters, p + "cloudoctave");
    }
    for (int c = 0; c < 2; ++c)
    {
        const juce::String p (c == 0 ? "" : "pn");
        auto& k = cluster[c];
        k.lowNotes = typed<Int> (parameters, p + "clustlownotes");
        k.highNotes = typed<Int> (parameters, p + "clusthighnotes");
        k.lowStart = typed<Int> (parameters, p + "clustlowostrt");
        k.lowEnd = typed<Int> (parameters, p + "clustlowoend");
        k.highStart = typed<Int> (parameters, p + "clusthighostrt");
        k.highEnd = typed<Int> (parameters, p + "clusthighoend");
        k.velMin = typed<Int> (parameters, p + "clustvelmin");
        k.velMax = typed<Int> (parameters, p + "clustvelmax");
        k.decay = typed<juce::AudioParameterFloat> (parameters, p + "clustdecay");
    }

    workBuffer.ensureSize (outputReserveBytes);
    outputBuffer.ensureSize (outputReserveBytes);
}

juce::AudioProcessorEditor* ChordwickProcessor::createEditor()
{
    return new ChordwickEditor (*this);
}

bool ChordwickProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layouts.outputBuses[0];
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::disabled();
}

//==============================================================================
void ChordwickProcessor::setCustomChordText (int pitchClass, const juce::String& text)
{
    if (! juce::isPositiveAndBelow (pitchClass, pitchClasses))
        return;
    const auto offsets = parseCustomChord (text);
    // The text itself is kept whole; the load report (when one is being made)
    // says that only part of it plays.
    if (offsets.cut)
        StateNoteScope::note ("has a custom chord of more than " + juce::String (maxChordNotes) + " notes for "
                              + juce::MidiMessage::getMidiNoteName (pitchClass, true, false, 4) + "; only its first "
                              + juce::String (maxChordNotes) + " are played.");
    const juce::ScopedLock sl (textLock);
    customChordTexts[pitchClass] = text;
    {
        const juce::SpinLock::ScopedLockType spin (offsetsLock);
        sharedOffsets[pitchClass] = offsets;
    }
    offsetsGeneration.fetch_add (1, std::memory_order_release);
}

juce::String ChordwickProcessor::getCustomChordText (int pitchClass) const
{
    const juce::ScopedLock sl (textLock);
    return juce::isPositiveAndBelow (pitchClass, pitchClasses) ? customChordTexts[pitchClass] : juce::String();
}

void ChordwickProcessor::refreshCustomOffsets() noexcept
{
    const auto generation = offsetsGeneration.load (std::memory_order_acquire);
    if (generation == seenOffsetsGeneration)
        return;
    // A writer holds the lock only to copy a few hundred bytes; when it is
    // busy the block plays the offsets it had and looks again next block.
    const juce::SpinLock::ScopedTryLockType spin (offsetsLock);
    if (! spin.isLocked())
        return;
    std::copy (std::begin (sharedOffsets), std::end (sharedOffsets), std::begin (audioOffsets));
    seenOffsetsGeneration = generation;
}

//==============================================================================
void ChordwickProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = parameters.copyState().createXml();
    if (xml == nullptr)
        return;
    {
        // The texts go onto the copy, never into the live tree, which the
        // value-tree state's own timer may be reading.
        const juce::ScopedLock sl (textLock);
        for (int i = 0; i < pitchClasses; ++i)
            xml->setAttribute ("pnCustom" + juce::String (i), customChordTexts[i]);
    }
    destData.reset();
    copyXmlToBinary (*xml, destData);
}

void ChordwickProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! brimvale::plugins::isReadableStateSize (data, sizeInBytes, (juce::int64) maxStateBytes))
        return;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;
    settleAttributesForValueTree (*xml);

    // A value that is not a finite number would reach the engine's integer
    // conversions; such a parameter takes its default instead. A readable one
    // is written back as the parameter holds it (in range, on its steps), so
    // the next save reads the same in any instance, whatever it held before.
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        auto* parameter = parameters.getParameter (child->getStringAttribute ("id"));
        if (parameter == nullptr)
            continue;
        const auto text = child->getStringAttribute ("value");
        const auto normalised = brimvale::plugins::isFiniteParameterText (text)
                                    ? parameter->convertTo0to1 ((float) text.getDoubleValue())
                                    : parameter->getDefaultValue();
        child->setAttribute ("value", parameter->convertFrom0to1 (normalised));
    }

    juce::String texts[pitchClasses];
    for (int i = 0; i < pitchClasses; ++i)
        texts[i] = xml->getStringAttribute ("pnCustom" + juce::String (i));
    // A parameter the state leaves out, or names without a value, takes its
    // default, as the value-tree state gives it.
    parameters.replaceState (brimvale::plugins::withParameterValuesFor (juce::ValueTree::fromXml (*xml), *this,
                                                                        brimvale::plugins::LeftOutParameters::takeDefault));
    for (int i = 0; i < pitchClasses; ++i)
        setCustomChordText (i, texts[i]);
}

//==============================================================================
int ChordwickProcessor::animationKind() const noexcept
{
    switch (mode->get())
    {
        case 1: return juce::jlimit (0, 5, animmode->get());
        case 0: return manimmode->get() == 1 ? 1 : (manimmode->get() == 2 ? 4 : 0);
        default:
        {
            static constexpr int kinds[4] = { 0, 1, 4, 5 };
            return kinds[juce::jlimit (0, 3, pnanimmode->get())];
        }
    }
}

void ChordwickProcessor::prepareToPlay (double rate, int)
{
    sampleRate = rate > 0.0 && std::isfinite (rate) ? rate : 44100.0;
    resetKeys();
    lastGlobalTranspose = globaltranspose->get();
    for (auto& voice : animVoices)
        voice.active = false;
    activeVoices = 0;
    pendingNoteOns.clear();
    pendingNoteOffs.clear();
    cloudNotes.clear();
    outputNoteMask[0].store (0);
    outputNoteMask[1].store (0);
    lastChord.clear();
    inversionCycle = 0;
    lastAnimKind = animationKind();
    previousEditorKeyMask[0] = previousEditorKeyMask[1] = 0;
    // The audition starts silent: no tone is left fading from before.
    for (int j = 0; j < 128; ++j)
    {
        previewPhase[j] = previewLevel[j] = 0.0;
        previewGate[j] = false;
        outputVelocity[j].store (0.0, std::memory_order_relaxed);
    }
    workBuffer.ensureSize (outputReserveBytes);
    outputBuffer.ensureSize (outputReserveBytes);
}

void ChordwickProcessor::resetKeys() noexcept
{
    for (auto& list : generatedNotes)
        list.clear();
    std::fill (swallowed.begin(), swallowed.end(), false);
    std::fill (inputSent.begin(), inputSent.end(), false);
    std::fill (substituteNote.begin(), substituteNote.end(), -1);
    std::fill (inputVelocity.begin(), inputVelocity.end(), -1);
}

//==============================================================================
void ChordwickProcessor::buildChord (int n, ChordNotes& out)
{
    out.clear();
    const int m = mode->get();
    if (m == 0)
    {
        for (int i = 0; i < manualRows; ++i)
            if (enabled[i]->get())
            {
                const int x = n + semi[i]->get() + 12 * oct[i]->get();
                if (x >= 0 && x <= 127)
                    out.add (x);
            }
        return;
    }
    if (m == 1)
    {
        buildScaleChord (n, out);
        return;
    }
    const int type = pnchord[n % 12]->get();
    if (type >= 1 && type < customChordType)
    {
        for (int i = 0; i < chordTypes[type].size; ++i)
            if (const int x = n + chordTypes[type].offsets[i]; x <= 127)
                out.add (x);
    }
    else if (type == customChordType)
    {
        const auto& custom = audioOffsets[n % 12];
        for (int i = 0; i < custom.size; ++i)
            if (const int x = n + custom.offsets[(size_t) i]; x >= 0 && x <= 127)
                out.add (x);
    }
}

void ChordwickProcessor::buildScaleChord (int n, ChordNotes& out)
{
    const ScaleContext context { root->get(), juce::jlimit (0, scaleCount - 1, scale->get()) };
    const int k = scaleDegrees[context.scale];
    const int* o = scaleOffsets[context.scale];
    const int i = context.degreeOf (n);
    if (i < 0)
        return;
    const int base = n - context.pitchClass (n);
    const int noteCount = count->get();
    auto degreeNote = [&] (int d) { return o[d % k] + 12 * (d / k) + base; };

    const int h = juce::jlimit (0, 5, harmonicmode->get()) + 1;
    for (int j = 1; j <= noteCount; ++j)
        if (const int x = degreeNote (i + h * j); x >= 0 && x <= 127)
            out.add (x);
    const int h2 = harmonicmode2->get();
    if (h2 > 0 && h2 != h && noteCount >= 1)
        for (int j = 1; j <= noteCount; ++j)
            if (const int x = degreeNote (i + h2 * j); x >= 0 && x <= 127 && ! out.contains (x))
                out.add (x);

    if (randomskip->get() && out.size >= 2)
    {
        int kept = 1;
        for (int j = 1; j < out.size; ++j)
            if (random.nextFloat() > 0.35f)
                out.notes[(size_t) kept++] = out[j];
        out.size = kept;
    }

    if (! out.empty())
    {
        out.sort();
        const int m = out.size;
        switch (invmode->get())
        {
            case 1: applyInversion (out, juce::jmin (m, invpicker->get())); break;
            case 2:
                if (! lastChord.empty())
                {
                    int best = 0, bestDistance = std::numeric_limits<int>::max();
                    for (int j = 0; j <= m; ++j)
                    {
                        inversionScratch = out;
                        applyInversion (inversionScratch, j);
                        int distance = 0;
                        for (int q = 0; q < juce::jmin (inversionScratch.size, lastChord.size); ++q)
                            distance += std::abs (inversionScratch[q] - lastChord[q]);
                        if (distance < bestDistance)
                        {
                            bestDistance = distance;
                            best = j;
                        }
                    }
                    applyInversion (out, best);
                }
                break;
            case 3:
                if (m >= 2)
                {
                    const int y = out[m - 2] - 12;
                    if (y >= 0 && y != n)
                        out.notes[(size_t) (m - 2)] = y;
                    out.sort();
                }
                break;
            case 4: applyInversion (out, inversionCycle++ % (m + 1)); break;
            case 5: applyInversion (out, m - (inversionCycle++ % (m + 1))); break;
            case 6: applyInversion (out, random.nextInt (m + 1)); break;
            default: break;
        }
        // The counter runs for as long as the processor plays; keep it from
        // overflowing into a negative remainder.
        if (inversionCycle < 0)
            inversionCycle = 0;
        lastChord = out;
    }

    if (lockbass->get())
    {
        for (auto& x : out)
            while (x <= n && x + 12 <= 127)
                x += 12;
        int kept = 0;
        for (int j = 0; j < out.size; ++j)
            if (out[j] > n && out[j] <= 127)
                out.notes[(size_t) kept++] = out[j];
        out.size = kept;
    }

    if (const int t = scaletranspose->get(); t != 0)
    {
        for (auto& x : out)
            x = juce::jlimit (0, 127, context.scaleStep (x, t));
        out.sort();
        out.removeRepeats();
    }
}

//==============================================================================
bool ChordwickProcessor::sendOnAt (int channel, int pitch, int velocity, int position) noexcept
{
    if (outputBuffer.data.size() > noteOnRoomBytes)
        return false;
    const juce::uint8 bytes[3] = { (juce::uint8) (0x90 | (channelOf (channel) - 1)), (juce::uint8) (pitch & 0x7F),
                                   velocityByte (velocity) };
    outputBuffer.addEvent (bytes, 3, juce::jmax (0, position));
    return true;
}

void ChordwickProcessor::sendOffAt (int channel, int pitch, int position) noexcept
{
    const juce::uint8 bytes[3] = { (juce::uint8) (0x80 | (channelOf (channel) - 1)), (juce::uint8) (pitch & 0x7F), 0 };
    outputBuffer.addEvent (bytes, 3, juce::jmax (0, position));
}

bool ChordwickProcessor::sendOn (int channel, int note, int velocity, int position) noexcept
{
    return sendOnAt (channel, sounded (note), velocity, position);
}

void ChordwickProcessor::sendOff (int channel, int note, int position) noexcept
{
    sendOffAt (channel, sounded (note), position);
}

void ChordwickProcessor::queueNoteOff (int channel, int note, int samplesLeft, int position) noexcept
{
    // A full queue lets its oldest note-off go now rather than drop one.
    if (pendingNoteOffs.full())
    {
        const auto oldest = pendingNoteOffs.popOldest();
        sendOffAt (oldest.channel, oldest.note, position);
    }
    pendingNoteOffs.push ({ channel, sounded (note), samplesLeft });
}

// A note about to sound again ends its delayed note-off here, before the new
// note-on, so the new note is not cut and every note-on keeps one note-off.
void ChordwickProcessor::sendPendingOffsFor (int channel, int note, int position) noexcept
{
    const int pitch = sounded (note);
    pendingNoteOffs.filter ([&] (const PendingNoteOff& r) { return r.channel != channel || r.note != pitch; },
                            [&] (const PendingNoteOff& r) { sendOffAt (r.channel, r.note, position); });
}

void ChordwickProcessor::endCloudNotesOf (int key, int position) noexcept
{
    cloudNotes.filter ([&] (const CloudNote& c) { return c.voiceKey != key; },
                       [&] (const CloudNote& c) { sendOff (c.channelIndex + 1, c.note, position); });
}

void ChordwickProcessor::stopAnimVoice (int key, int position) noexcept
{
    auto& voice = animVoices[(size_t) key];
    if (voice.active)
    {
        for (int x : voice.sounding)
            sendOff (key / 128 + 1, x, position);
        voice.active = false;
        --activeVoices;
    }
    endCloudNotesOf (key, position);
}

void ChordwickProcessor::allNotesOff (int position) noexcept
{
    // Every voice's notes first, then every cloud note.
    for (int key = 0; key < keyCount && activeVoices > 0; ++key)
        if (auto& voice = animVoices[(size_t) key]; voice.active)
        {
            for (int x : voice.sounding)
                sendOff (key / 128 + 1, x, position);
            voice.active = false;
            --activeVoices;
        }
    cloudNotes.filter ([] (const CloudNote&) { return false; },
                       [&] (const CloudNote& c) { sendOff (c.channelIndex + 1, c.note, position); });
    pendingNoteOns.clear();
}

void ChordwickProcessor::releaseList (int key, int channel, int position, int addLength) noexcept
{
    auto& list = generatedNotes[(size_t) key];
    for (int x : list)
    {
        if (addLength > 0)
            queueNoteOff (channel, x, position + addLength, position);
        else
            sendOff (channel, x, position);
    }
    list.clear();
}

void ChordwickProcessor::noteOn (int c, int n, int v, int p)
{
    const int k = c - 1;
    const int key = keyOf (k, n);
    inputVelocity[(size_t) key] = v;

    const ScaleContext context { root->get(), juce::jlimit (0, scaleCount - 1, scale->get()) };
    const bool outside = now.filter != 0 && ! context.isInScale (n);
    if (now.filter == 1 && outside)
    {
        // A key pressed again without its release: its sounding note ends.
        if (inputSent[(size_t) key])
            sendOff (c, substituteNote[(size_t) key] >= 0 ? substituteNote[(size_t) key] : n, p);
        inputSent[(size_t) key] = false;
        inputVelocity[(size_t) key] = -1;
        substituteNote[(size_t) key] = -1;
        swallowed[(size_t) key] = true;
        // What an earlier press of this key still holds ends here.
        releaseList (key, c, p, 0);
        stopAnimVoice (key, p);
        return;
    }

    const bool nearest = now.filter == 2 && outside;
    int s = n;
    if (nearest)
        s = context.nearestScaleNote (n);
    else if (now.mode == 1 && scaletransposeroot->get() && scaletranspose->get() != 0)
        s = juce::jlimit (0, 127, context.scaleStep (n, scaletranspose->get()));
    const int previous = substituteNote[(size_t) key] >= 0 ? substituteNote[(size_t) key] : n;
    const bool wasSent = inputSent[(size_t) key];
    substituteNote[(size_t) key] = s != n ? s : -1;
    swallowed[(size_t) key] = false;

    // The chord of the sounding note in the nearest branch, of the key's own
    // number otherwise.
    buildChord (nearest ? s : n, chordScratch);
    const int ks = keyOf (k, s);
    chordRoot[(size_t) key] = nearest ? s : n;

    sendPendingOffsFor (c, s, p);
    for (int x : chordScratch)
        sendPendingOffsFor (c, x, p);
    if (wasSent)
        sendOff (c, previous, p);
    // Notes still held for this sounding note (a re-press, or a second key
    // that sounds the same note) end before the new chord starts.
    releaseList (ks, c, p, 0);
    stopAnimVoice (ks, p);

    inputSent[(size_t) key] = ! (now.mute || now.cloudMute) && sendOn (c, s, v, p);

    auto& list = generatedNotes[(size_t) ks];
    auto& voice = animVoices[(size_t) ks];
    voice.sounding.clear();

    for (int x : chordScratch)
    {
        const int d = now.window > 0 ? random.nextInt (now.window) : 0;
        int velocity = v;
        if (now.spread > 0)
            velocity += random.nextInt (2 * now.spread + 1) - now.spread;
        velocity = juce::jlimit (1, 127, velocity);

        if (now.kind == 0)
        {
            const int q = nearest ? p : p + d;
            // A delayed note of the nearest branch waits for the pass after
            // the events; so does every added note of an event at or past
            // the block's end, with or without a delay.
            const bool queued = nearest ? d > 0 || p >= blockSize : q >= blockSize;
            if (queued && ! pendingNoteOns.full())
            {
                // Kept as an offset from this block's start: the pass after
                // the events counts it down, so a note past the block's end
                // sounds in the next block at the remaining offset.
                pendingNoteOns.push ({ c, s, x, (juce::uint8) velocity, p + d });
            }
            else if (sendOn (c, x, velocity, q < blockSize ? q : p) && ! nearest)
                list.add (x);
            // The nearest branch's list holds the whole chord, queued notes
            // included.
            if (nearest)
                list.add (x);
        }
        else if (nearest)
            sendOn (c, x, velocity, p);
        else if (! now.cloudMute)
            sendOn (c, x, velocity, juce::jmin (p + d, blockSize - 1));
    }

    if (now.kind != 0)
    {
        voice.active = true;
        voice.velocity = v;
        voice.note = s;
        voice.buildNote = nearest ? s : n;
        voice.chord = chordScratch;
        // The whole chord, whether or not its notes were sent.
        voice.sounding = chordScratch;
        voice.wanderOffsets.size = chordScratch.size;
        std::fill (voice.wanderOffsets.begin(), voice.wanderOffsets.end(), 0);
        voice.revoiceStep = voice.driftStep = 0;
        voice.samplesToNextStep = animationInterval();
        ++activeVoices;
    }
}

void ChordwickProcessor::noteOff (int c, int n, int p)
{
    const int k = c - 1;
    const int key = keyOf (k, n);
    inputVelocity[(size_t) key] = -1;
    if (swallowed[(size_t) key])
    {
        swallowed[(size_t) key] = false;
        return;
    }
    const int s = substituteNote[(size_t) key] >= 0 ? substituteNote[(size_t) key] : n;
    substituteNote[(size_t) key] = -1;

    if (inputSent[(size_t) key])
    {
        if (now.addLength > 0)
            queueNoteOff (c, s, p + now.addLength, p);
        else
            sendOff (c, s, p);
        inputSent[(size_t) key] = false;
    }
    // Both paths: a key pressed under one animation kind and released under
    // another still ends what it started.
    const int ks = keyOf (k, s);
    releaseList (ks, c, p, now.addLength);
    stopAnimVoice (ks, p);
    pendingNoteOns.filter ([&] (const PendingNoteOn& r) { return r.channel != c || r.sourceNote != s; },
                           [] (const PendingNoteOn&) {});
}

void ChordwickProcessor::injectEditorKeys() noexcept
{
    for (int w = 0; w < 2; ++w)
    {
        const auto keys = editorKeyMask[w].load (std::memory_order_relaxed);
        const auto pressed = keys & ~previousEditorKeyMask[w];
        const auto released = previousEditorKeyMask[w] & ~keys;
        for (int b = 0; b < 64; ++b)
            if ((pressed >> b) & 1u)
                workBuffer.addEvent (juce::MidiMessage::noteOn (1, w * 64 + b, (juce::uint8) 80), 0);
        for (int b = 0; b < 64; ++b)
            if ((released >> b) & 1u)
                workBuffer.addEvent (juce::MidiMessage::noteOff (1, w * 64 + b), 0);
        previousEditorKeyMask[w] = keys;
    }
}

void ChordwickProcessor::runPendingNoteOns() noexcept
{
    pendingNoteOns.filter (
        [&] (PendingNoteOn& r) {
            if (r.samplesLeft >= blockSize)
            {
                r.samplesLeft -= blockSize;
                return true;
            }
            auto& list = generatedNotes[(size_t) keyOf (r.channel - 1, r.sourceNote)];
            // A list that is full could not release the note, unless it holds
            // it already: then it stays silent.
            if (list.size < maxChordNotes || list.contains (r.note))
            {
                sendPendingOffsFor (r.channel, r.note, r.samplesLeft);
                if (sendOn (r.channel, r.note, r.velocity, r.samplesLeft))
                    list.add (r.note);
            }
            return false;
        },
        [] (const PendingNoteOn&) {});
}

void ChordwickProcessor::runPendingNoteOffs() noexcept
{
    pendingNoteOffs.filter (
        [&] (PendingNoteOff& r) {
            if (r.samplesLeft >= blockSize)
            {
                r.samplesLeft -= blockSize;
                return true;
            }
            return false;
        },
        [&] (const PendingNoteOff& r) { sendOffAt (r.channel, r.note, r.samplesLeft); });
}

void ChordwickProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    audio.clear();
    blockSize = audio.getNumSamples();
    refreshCustomOffsets();

    now.mode = mode->get();
    now.kind = animationKind();
    now.filter = now.mode == 1 ? discard->get() : 0;
    now.mute = discardInput->get();
    now.cloudMute = (now.kind == 4 || now.kind == 5) && cloudmuteinput->get();
    const int ms = humanizetime->get();
    now.window = ms < 1 ? 0 : juce::jmax (1, (int) (ms * sampleRate / 1000.0));
    now.spread = humanizevel->get();
    const float seconds = addlength->get();
    now.addLength = seconds > 0.0f && std::isfinite (seconds) ? (int) std::nearbyint ((float) sampleRate * seconds) : 0;
    now.bpm = hostTempo();

    outputBuffer.clear();
    if (now.kind != lastAnimKind)
    {
        allNotesOff (0);
        // Keys pressed with no animation keep lists the voice path never
        // reads; they end here too.
        for (int key = 0; key < keyCount; ++key)
            if (! generatedNotes[(size_t) key].empty())
                releaseList (key, key / 128 + 1, 0, 0);
        lastAnimKind = now.kind;
    }

    // A new global transposition moves what sounds before the block's first
    // event, so every note the block sends, and every note-off, is at that
    // transposition: a key pressed or released in this block sounds or ends
    // the pitch it should.
    if (const int g = globaltranspose->get(); g != lastGlobalTranspose)
        moveForGlobalTranspose (lastGlobalTranspose, g);

    workBuffer.clear();
    for (const auto metadata : midi)
        workBuffer.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
    injectEditorKeys();

    // Read from the raw bytes: a long SysEx copied into a MidiMessage would
    // allocate here.
    for (const auto metadata : workBuffer)
    {
        const auto* d = metadata.data;
        const int size = metadata.numBytes;
        const int p = metadata.samplePosition;
        const int status = size >= 1 ? (d[0] & 0xF0) : 0;
        const int channel = size >= 1 ? (d[0] & 0x0F) + 1 : 1;
        if (size >= 3 && status == 0x90 && d[2] > 0)
            noteOn (channel, d[1] & 0x7F, d[2], p);
        else if (size >= 3 && (status == 0x80 || status == 0x90))
            noteOff (channel, d[1] & 0x7F, p);
        else if (size >= 3 && status == 0xB0 && (d[1] == 123 || d[1] == 120))
        {
            allNotesOff (p);
            resetKeys();
            outputBuffer.addEvent (metadata.data, metadata.numBytes, p);
        }
        else
            outputBuffer.addEvent (metadata.data, metadata.numBytes, p);
    }

    runPendingNoteOns();
    runPendingNoteOffs();

    if (now.kind == 0)
        tickCloudNotes (blockSize);
    else if (activeVoices > 0)
        runAnimations();

    if (now.mode == 1 && scaletranspose->get() != lastScaleTranspose)
        rebuildForScaleTranspose();

    runTaps (audio);

    // Copied, not swapped: the caller's buffer keeps its own capacity and
    // this one keeps the room reserved for it.
    midi.clear();
    midi.addEvents (outputBuffer, 0, -1, 0);
}
} // namespace brvl_chordwick
