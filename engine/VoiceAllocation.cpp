/*
 * Turns incoming MIDI into voices and passes their notes to the modules of a graph. A played note
 * enters at handleMidiEvent, takes a voice in voiceNoteOn under source -1, then goes to the input
 * transformers, whose results come back through routeGeneratedEvent under the id of the module
 * that made them. A note-off ungates a voice but leaves it active; runReleaseCountdown gives it
 * back later through freeVoice. The voice table, the active list and the two counts are shared
 * state, so code that changes active or gated must keep them in step.
 */
#include "engine/BrimvaleZuzaderAudioProcessor.h"

namespace
{
bool containsId (const std::vector<int>& v, int x) noexcept
{
    for (int i : v)
        if (i == x)
            return true;
    return false;
}
} // namespace

// Rebuilds the list from the voice table, in ascending voice order. runReleaseCountdown relies on
// that order when a voice is freed in the middle of its loop.
void BrimvaleZuzaderAudioProcessor::updateActiveVoiceList()
{
    numActiveVoices = 0;
    numGatedVoices = 0;
    for (int v = 0; v < maxVoices; ++v)
    {
        if (voices[(size_t) v].active)
            activeVoices[numActiveVoices++] = v;
        numGatedVoices += voices[(size_t) v].active && voices[(size_t) v].gated ? 1 : 0;
    }
}

void BrimvaleZuzaderAudioProcessor::resetVoices()
{
    for (auto& v : voices)
        v = VoiceRecord();
    updateActiveVoiceList();
}

void BrimvaleZuzaderAudioProcessor::sendToInputTransformers (ProcessGraph& graph, const MidiNoteEvent& event)
{
    for (int position : graph.inputTransformers)
    {
        // Each input transformer gets a fresh budget, and everything that follows from its output
        // draws on it by reference.
        int budget = maxGeneratedEventsPerInput;
        transformAndRoute (graph, position, event, 1, budget);
    }
}

void BrimvaleZuzaderAudioProcessor::handleMidiEvent (ProcessGraph& graph, const juce::uint8* data, int numBytes)
{
    if (data == nullptr || numBytes <= 0)
        return;
    // Long messages end here: the receivers get them as raw bytes, and no voice or controller
    // state changes.
    if (numBytes > brimvale::SynthModule::inlineMidiBytes)
    {
        // Not a note, a controller or any other message the voices read.
        for (int p : graph.midiReceivers)
            graph.nodes[(size_t) p]->module->handleLongMidi (data, numBytes);
        return;
    }
    const juce::MidiMessage message (data, numBytes); // held in place: nothing is allocated

    const bool noteOnMsg = message.isNoteOn(); // velocity above 0
    const bool noteOffMsg = message.isNoteOff (true);
    const int note = message.getNoteNumber();
    // Only note-ons are tested, so the note-off of a filtered note still passes and can release a
    // voice that was started earlier.
    const bool filtered = noteOnMsg && note >= 0 && note <= 127 && shouldFilterNote (note);

    if (! graph.midiReceivers.empty())
    {
        if (filtered)
            return;
        // Notes go to the unwired receivers only, while controllers, bend and other short messages
        // go to every MIDI receiver.
        const auto& targets = (noteOnMsg || noteOffMsg) ? graph.unwiredReceivers : graph.midiReceivers;
        for (int p : targets)
            graph.nodes[(size_t) p]->module->handleMidi (message);
    }
    if (filtered)
        return;

    const auto* raw = message.getRawData();
    const int status = raw[0];
    const int channel = message.getChannel();
    const bool allOff = message.isController() && (message.getControllerNumber() == 123 || message.getControllerNumber() == 120);

    // Note-offs and all-off messages take the ordinary path even from a member channel, because
    // voices are released by note and source, not by channel. System messages have a status of
    // 0xf0 or above and belong to no channel.
    const bool mpePath = blockMpe && status < 0xf0 && channel >= 2 && ! noteOffMsg && ! allOff;

    auto noteOnNormal = [&] {
        const float velocity = message.getVelocity() / 127.0f;
        // A key struck again while the pedal holds its old note is now held by the finger. Without
        // this, lifting the pedal would release it under the player's hand.
        sustainedNotes[note] = false;
        voiceNoteOn (graph, note, -1, velocity);
        sendToInputTransformers (graph, { note, velocity, true });
    };

    if (! mpePath)
    {
        if (noteOnMsg)
        {
            noteOnNormal();
        }
        else if (noteOffMsg)
        {
            // With the pedal down the note-off is only remembered, for the voices and the
            // transformers alike; handleControllers sends it when the pedal comes up.
            if (controllers.sustain && note >= 0 && note <= 127)
            {
                sustainedNotes[note] = true;
                return;
            }
            voiceNoteOff (graph, -1, note);
            sendToInputTransformers (graph, { note, 0.0f, false });
        }
        else if (allOff)
        {
            // Forgets the remembered note-offs, or the next pedal lift would send them for notes
            // that have already been released.
            for (auto& s : sustainedNotes)
                s = false;
            releaseAllVoices (graph);
        }
        else
        {
            handleControllers (graph, message);
        }
        return;
    }

    const int c = channel;
    if (noteOnMsg)
    {
        noteOnNormal();
        // voiceNoteOn does not report which voice it took, so the voice is looked up afterwards:
        // among the gated ones on this note, the one with the highest stamp.
        int found = -1;
        for (int v = 0; v < maxVoices; ++v)
        {
            auto& r = voices[(size_t) v];
            if (r.active && r.gated && r.note == note && (found < 0 || r.stamp > voices[(size_t) found].stamp))
                found = v;
        }
        // A channel steers one voice at a time. An older voice on the channel is untied and keeps
        // the last bend, timbre and pressure it was given.
        for (int v = 0; v < maxVoices; ++v)
            if (controllers.voiceChannel[v] == c)
                controllers.voiceChannel[v] = 0;
        if (found >= 0)
            controllers.voiceChannel[found] = c;
        // Bend, timbre and pressure may arrive on the channel before the note does, and
        // voiceNoteOn has just zeroed the voice's copies, so they are copied in again here.
        updateMpeVoices (c);
    }
    else if (message.isPitchWheel())
    {
        // The 14-bit wheel rests at 8192: 0 gives -1, 12288 gives 0.5. Unlike timbre and pressure
        // below, a member channel's bend is not passed on to handleControllers, so the global bend
        // stays as it was.
        controllers.channelBend[c] = juce::jlimit (-1.0f, 1.0f, (message.getPitchWheelValue() - 8192) / 8192.0f);
        updateMpeVoices (c);
    }
    else if (message.isController() && message.getControllerNumber() == 74)
    {
        controllers.channelTimbre[c] = message.getControllerValue() / 127.0f;
        updateMpeVoices (c);
        handleControllers (graph, message);
    }
    else if (message.isChannelPressure())
    {
        controllers.channelPressure[c] = message.getChannelPressureValue() / 127.0f;
        updateMpeVoices (c);
        handleControllers (graph, message);
    }
    else
    {
        handleControllers (graph, message);
    }
}

void BrimvaleZuzaderAudioProcessor::updateMpeVoices (int c)
{
    for (int v = 0; v < maxVoices; ++v)
    {
        if (controllers.voiceChannel[v] != c)
            continue;
        // Half of the upward range, 0.5, becomes 24.
        controllers.voiceBend[v] = controllers.channelBend[c] * 48.0f;
        controllers.voiceTimbre[v] = controllers.channelTimbre[c];
        controllers.voicePressure[v] = controllers.channelPressure[c];
    }
}

void BrimvaleZuzaderAudioProcessor::handleControllers (ProcessGraph& graph, const juce::MidiMessage& message)
{
    if (message.isPitchWheel())
    {
        controllers.bend = juce::jlimit (-1.0f, 1.0f, (message.getPitchWheelValue() - 8192) / 8192.0f);
        ++controllers.changeCount;
        // 128 for the wheel and 129 for pressure lie just past the controller numbers 0 to 127, so
        // one field can name any of them.
        controllers.lastTouched = 128;
    }
    else if (message.isController())
    {
        const int number = message.getControllerNumber() % 128;
        const float value = message.getControllerValue() / 127.0f;
        controllers.cc[number] = value;
        ++controllers.changeCount;
        controllers.lastTouched = number;
        if (number == 1)
            controllers.modWheel = value;
        if (number == 64)
        {
            const bool down = message.getControllerValue() > 63;
            // Only the change from down to up sends the remembered note-offs; a repeated pedal
            // message of the same state sends none.
            if (controllers.sustain && ! down)
            {
                for (int n = 0; n < 128; ++n)
                {
                    if (! sustainedNotes[n])
                        continue;
                    sustainedNotes[n] = false;
                    voiceNoteOff (graph, -1, n);
                    sendToInputTransformers (graph, { n, 0.0f, false });
                }
            }
            controllers.sustain = down;
        }
    }
    else if (message.isChannelPressure())
    {
        controllers.pressure = message.getChannelPressureValue() / 127.0f;
        ++controllers.changeCount;
        controllers.lastTouched = 129;
    }
    else if (message.isAftertouch())
    {
        controllers.pressure = message.getAfterTouchValue() / 127.0f;
        ++controllers.changeCount;
        controllers.lastTouched = 129;
    }
}

void BrimvaleZuzaderAudioProcessor::voiceNoteOn (ProcessGraph& graph, int note, int source, float velocity)
{
    if (note < 0 || note > 127)
        return;
    // A source of 0 or more is a module's id, and such a note takes a voice only if that module's
    // route drives voices. Played notes come in as -1 and skip this check.
    if (source >= 0)
    {
        auto* route = graph.findRoute (source);
        if (route == nullptr || ! route->drivesVoices)
            return;
    }

    int e = -1;
    bool retrigger = false;
    // A note still gated from the same source keeps its voice and is marked as a retrigger. One
    // that is already in release is not matched, so its tail goes on while the new note takes
    // another voice.
    for (int v = 0; v < maxVoices && e < 0; ++v)
    {
        auto& r = voices[(size_t) v];
        if (r.active && r.gated && r.note == note && r.source == source)
        {
            e = v;
            retrigger = true;
        }
    }
    for (int v = 0; v < maxVoices && e < 0; ++v)
        if (! voices[(size_t) v].active)
            e = v;
    // With every voice active, the one with the lowest stamp, the longest since its last note-on,
    // is taken. It is freed first so that its modules are reset and its output rows cleared before
    // the new note starts.
    if (e < 0)
    {
        e = 0;
        for (int v = 1; v < maxVoices; ++v)
            if (voices[(size_t) v].stamp < voices[(size_t) e].stamp)
                e = v;
        freeVoice (graph, e);
    }

    // The voice may still carry the channel and expression of its last note. Channel 0 ties it to
    // none until handleMidiEvent links it.
    controllers.voiceChannel[e] = 0;
    controllers.voiceBend[e] = 0.0f;
    controllers.voiceTimbre[e] = 0.0f;
    controllers.voicePressure[e] = 0.0f;

    auto& r = voices[(size_t) e];
    r.note = note;
    r.source = source;
    r.gated = true;
    r.releaseCountdown = 0.0;
    r.active = true;
    r.stamp = ++stampCounter;
    updateActiveVoiceList();

    for (size_t i = 0; i < graph.nodes.size(); ++i)
    {
        auto& inst = *graph.nodes[i];
        auto* m = inst.module.get();
        const auto& s = graph.midiInfo[i];
        if (graph.perVoice[i])
        {
            // Decides whether the module plays this voice. An inherited module follows only its
            // listed sources and never a played note; otherwise a played note reaches modules
            // without sources, and a generated one reaches those that list its source or are not
            // limited to cables.
            bool member;
            if (s.inherited)
                member = source >= 0 && containsId (s.sources, source);
            else if (source == -1)
                member = ! s.hasSources;
            else
                member = containsId (s.sources, source) || ! s.cabledOnly;
            inst.voiceMember[e] = member;
            if (member)
            {
                m->noteOn (e, note, retrigger);
                m->setVelocity (e, velocity);
            }
        }
        else if (s.globalNoteTaker)
        {
            const bool deliver = (source == -1 && ! s.hasSources) || (source >= 0 && containsId (s.sources, source));
            if (! deliver)
                continue;
            // Slots run from 1 to 23, and a value below 1 means that this voice has none here. The
            // search starts after the slot handed out last and wraps: with nextSlot at 22 it tries
            // 23, then 1, then 2. If all are in use, the first one tried is taken over.
            int g = m->moduleVoice[e];
            if (g < 1)
            {
                const int r0 = m->nextSlot;
                g = r0 % 23 + 1;
                for (int j = 0; j < 23; ++j)
                {
                    const int candidate = (r0 + j) % 23 + 1;
                    if (! m->voiceInUse[candidate])
                    {
                        g = candidate;
                        break;
                    }
                }
                m->nextSlot = g % 23;
                // Unties whichever voice held the slot before, so that no two voices map to the
                // same one.
                for (int v = 0; v < maxVoices; ++v)
                    if (m->moduleVoice[v] == g)
                        m->moduleVoice[v] = -1;
                m->moduleVoice[e] = g;
            }
            // Counts a slot only when it goes from free to used; a note that reuses its slot must
            // not be counted twice.
            if (! m->voiceInUse[g])
                ++m->heldSlotCount;
            m->voiceInUse[g] = true;
            m->voiceGate[g] = true;
            m->voiceVelocity[g] = velocity;
            m->voiceSilence[g] = 0;
            m->noteOn (g, note, false);
            m->setVelocity (g, velocity);
        }
    }
}

double BrimvaleZuzaderAudioProcessor::ProcessGraph::releaseWindowSeconds() const noexcept
{
    // The longest finite release time among the per-voice modules, at least 0.02, plus 0.05: a
    // longest release of 1.5 gives 1.55, and none at all gives 0.07.
    double window = 0.02;
    for (auto* m : perVoiceModules)
    {
        const double r = m->getReleaseSeconds();
        if (std::isfinite (r))
            window = juce::jmax (window, r);
    }
    return window + 0.05;
}

// The voice must be gated on entry, since the gated count is lowered directly instead of being
// recounted. It stays active, so the active list needs no rebuild.
void BrimvaleZuzaderAudioProcessor::releaseVoice (ProcessGraph& graph, int v, double window)
{
    auto& r = voices[(size_t) v];
    r.gated = false;
    --numGatedVoices;
    r.releaseCountdown = window;
    for (size_t i = 0; i < graph.nodes.size(); ++i)
    {
        auto* m = graph.nodes[i]->module.get();
        if (graph.perVoice[i])
            m->noteOff (v);
        else
            m->releaseMappedVoice (v);
    }
}

void BrimvaleZuzaderAudioProcessor::voiceNoteOff (ProcessGraph& graph, int source, int note)
{
    for (int v = 0; v < maxVoices; ++v)
    {
        auto& r = voices[(size_t) v];
        // Source and note must both match, so a played note-off leaves a generated voice on the
        // same note sounding, and the other way round.
        if (! (r.active && r.gated && r.source == source && r.note == note))
            continue;
        releaseVoice (graph, v, graph.releaseWindowSeconds());
    }
}

void BrimvaleZuzaderAudioProcessor::releaseAllVoices (ProcessGraph& graph)
{
    const double window = graph.releaseWindowSeconds();
    for (int v = 0; v < maxVoices; ++v)
    {
        auto& r = voices[(size_t) v];
        if (! (r.active && r.gated))
            continue;
        releaseVoice (graph, v, window);
    }
    for (auto& node : graph.nodes)
        node->module->allNotesOff();
}

void BrimvaleZuzaderAudioProcessor::runReleaseCountdown (ProcessGraph& graph, double period)
{
    // Equal counts mean that no voice is in release.
    if (numActiveVoices == numGatedVoices)
        return;

    for (int k = 0; k < numActiveVoices; ++k)
    {
        const int v = activeVoices[k];
        auto& r = voices[(size_t) v];
        if (r.gated)
            continue;
        bool sounding = false;
        // While any holder still sounds the voice, its countdown stands still. After that, a
        // window of 0.07 with a period of 0.02 runs out on the fourth call.
        for (auto* holder : graph.releaseHolders)
            if (holder->isVoiceStillSounding (v))
            {
                sounding = true;
                break;
            }
        if (sounding)
            continue;
        r.releaseCountdown -= period;
        if (r.releaseCountdown <= 0.0)
        {
            freeVoice (graph, v);
            --k; // the active list shrank under us
        }
    }
}

void BrimvaleZuzaderAudioProcessor::freeVoice (ProcessGraph& graph, int v)
{
    voices[(size_t) v] = VoiceRecord();
    for (size_t i = 0; i < graph.nodes.size(); ++i)
    {
        auto& inst = *graph.nodes[i];
        if (graph.perVoice[i])
        {
            inst.voiceMember[v] = false;
            inst.module->resetVoice (v);
            // Clears both the current and the previous output rows, so nothing of the old note is
            // left in either for the voice's next use.
            std::fill_n (inst.voiceRow (v), inst.numOutputs, StereoFrame {});
            std::fill_n (inst.prevVoiceRow (v), inst.numOutputs, StereoFrame {});
        }
        else
        {
            inst.module->releaseMappedVoice (v);
        }
    }
    updateActiveVoiceList();
}

// Returns false only when the budget is used up. Notes out of range are dropped without using any
// of it, and events lost further down are counted by the nested transformAndRoute, not reported
// here.
bool BrimvaleZuzaderAudioProcessor::routeGeneratedEvent (ProcessGraph& graph, int source, const MidiNoteEvent& event,
                                                         int depth, int& budget)
{
    if (event.note < 0 || event.note > 127)
        return true;
    if (budget <= 0)
        return false;
    --budget;
    auto* route = graph.findRoute (source);
    if (route == nullptr)
        return true;

    if (route->drivesVoices)
    {
        if (event.on)
            voiceNoteOn (graph, event.note, source, std::isfinite (event.velocity) ? event.velocity : 0.85f);
        else
            voiceNoteOff (graph, source, event.note);
    }

    if (! route->receivers.empty())
    {
        // A note-on below 1/127 would read as a note-off in byte form.
        const float v = std::isfinite (event.velocity) ? juce::jlimit (1.0f / 127.0f, 1.0f, event.velocity) : 0.85f;
        const auto msg = event.on ? juce::MidiMessage::noteOn (1, event.note, v)
                                  : juce::MidiMessage (0x80, event.note, 0);
        for (int p : route->receivers)
            graph.nodes[(size_t) p]->module->handleMidi (msg);
    }

    // Depth starts at 1 and grows by one with each transformer passed, so a loop of cables ends at
    // depth 16 even if budget remains.
    if (depth > 15)
        return true;
    for (int p : route->transformers)
        transformAndRoute (graph, p, event, depth + 1, budget);
    return true;
}

void BrimvaleZuzaderAudioProcessor::transformAndRoute (ProcessGraph& graph, int position, const MidiNoteEvent& event,
                                                       int depth, int& budget)
{
    MidiNoteEvent out[16];
    // Note -1 marks an entry as unused: if the module returns a higher count than it filled in,
    // routeGeneratedEvent drops the rest.
    for (auto& o : out)
        o = { -1, 0.85f, false };
    auto* module = graph.nodes[(size_t) position]->module.get();
    const int k = juce::jlimit (0, 16, module->transformMidi (event, out, 16));
    const int id = graph.nodes[(size_t) position]->id;
    // Only note-ons refused for lack of budget are counted, once for the module and once in the
    // processor's total.
    int notesLeftOut = 0;
    for (int i = 0; i < k; ++i)
        if (! routeGeneratedEvent (graph, id, out[i], depth, budget) && out[i].on)
            ++notesLeftOut;
    if (notesLeftOut > 0)
    {
        module->countGeneratedNotesLeftOut (notesLeftOut);
        generatedNotesLeftOut.fetch_add (notesLeftOut, std::memory_order_relaxed);
    }
}
