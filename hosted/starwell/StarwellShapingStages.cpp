/*
 * Runs the voice-shaping stages of a Starwell patch: filter, amp, envelope and LFO work on one
 * voice at a time, while the arpeggiator turns held keys into timed notes. Info functions describe
 * the parameters and ports, and the order of a module's input ports is the order in which its code
 * reads `in`. Settings are fetched by Starwell's parameter numbers through a lookup that
 * HwModule::prepare fills, so prepare comes before processing. Envelopes and LFOs keep state per
 * voice plus a note of the last voice played, which lets a legato note take over from its
 * predecessor.
 */
#include "engine/ModuleRegistry.h"
#include "hosted/starwell/StarwellStageModules.h"

#include <algorithm>
#include <cmath>

namespace brvl_starwell::starwell
{
namespace
{
// Two-way switch whose default, index 0, is Off. A style below 2 makes a stepped parameter; from 2
// upwards the style is handed on to a choice parameter.
ParamInfo offOn (const char* id, const char* name, int group, int style = 1)
{
    return style < 2 ? ParamInfo::makeStepped (id, name, { "Off", "On" }, 0, group)
                     : ParamInfo::makeChoice (id, name, { "Off", "On" }, 0, group, style);
}

ModuleInfo filterInfo()
{
    ModuleInfo info;
    // This call replaces the whole of `info`, so the description, ports and extra parameters have
    // to be set after it.
    starwellModuleInfo (info, "filter", "Filter", 2, 4, starwellFilterStageParams());
    info.description = "Starwell's filter: twelve types including the dual ones, 12-48 dB slopes, overdrive with its "
                       "curve, key tracking, Q normalise and width, with the hardware's amounts for Env 2, Env 3, LFO 1, "
                       "LFO 2, wheel and aftertouch on cutoff and resonance.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In") };
    // The four modulation ports follow the audio input, which makes them in[1] to in[4] in
    // processVoice. Adding a port before them would shift those indices.
    for (auto& p : starwellModInputPorts())
        info.ports.push_back (p);
    info.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    return info;
}

ModuleInfo ampInfo()
{
    ModuleInfo info;
    starwellModuleInfo (info, "amp", "Amp", 4, 5, {});
    info.description = "Starwell's voice amplifier: the filtered voice times Env 1 (which already carries the velocity).";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("envIn", "Env 1"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

ModuleInfo envInfo()
{
    ModuleInfo info;
    starwellModuleInfo (info, "env", "Envelope", 4, 10, starwellEnvStageParams());
    info.description = "One of Starwell's three envelopes (Env 1 is the amp): delay, attack, decay, sustain and release "
                       "on the hardware's 0..127 times, sustain time and rate, AD repeat, key tracking and velocity. "
                       "Single trigger reshapes from the current level on legato notes.";
    info.params.push_back (ParamInfo::makeChoice ("trigger", "Trigger", { "Multi", "Single" }, 0, 2, 2));
    info.params.push_back (offOn ("legato", "Legato", 2));
    // Set by the split on the envelope that drives the amp; the card shows no control for it.
    info.params.push_back (offOn ("ampEnv", "Amp Env", 2));
    // Acts on the parameter pushed last, so nothing may be pushed between ampEnv and this line.
    info.params.back().hidden = true;
    info.ports = { PortInfo::controlOut ("envOut", "Env Out") };
    return info;
}

ModuleInfo lfoInfo()
{
    ModuleInfo info;
    starwellModuleInfo (info, "lfo", "LFO", 4, 11, starwellLfoStageParams());
    info.description = "One of Starwell's two per-voice LFOs: square, saw, triangle or S/H in three speed ranges or "
                       "synced, with delay or fade-in, offset and soften. Env 3, the wheel and aftertouch speed it up or "
                       "slow it down by up to 4 octaves each.";
    info.params.push_back (offOn ("legato", "Legato", 3));
    info.ports = { PortInfo::controlIn ("env3In", "Env 3"), PortInfo::controlOut ("lfoOut", "LFO Out") };
    return info;
}

// Without a controller state the wheel and pressure read as 0, so their depths then add nothing.
float wheelOf (const MidiControllerState* c) noexcept { return c != nullptr ? c->modWheel : 0.0f; }
float pressureOf (const MidiControllerState* c) noexcept { return c != nullptr ? c->pressure : 0.0f; }
} // namespace

//==============================================================================
void StarwellFilterModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    for (auto& v : voices)
    {
        // The rate is stored before the reset, so a reset that depends on it sees the new one.
        v.left.sampleRate = v.right.sampleRate = newSampleRate;
        v.left.reset();
        v.right.reset();
    }
}

void StarwellFilterModule::reset()
{
    for (auto& v : voices)
    {
        v.left.reset();
        v.right.reset();
    }
}

// Stores the note for key tracking and leaves the filter state alone, so a reused voice goes on
// from where its filter stood.
void StarwellFilterModule::noteOn (int voice, int note, bool)
{
    if (voice >= 0 && voice < maxVoices)
        voices[(size_t) voice].note = note;
}

void StarwellFilterModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    auto& v = voices[(size_t) voice];
    const float env2 = in[1].left, env3 = in[2].left, lfo1 = in[3].left, lfo2 = in[4].left;
    const float wheel = wheelOf (controllers), touch = pressureOf (controllers);
    // The sum is in semitones and the division by 12 makes it octaves. With a depth and a control
    // both at 1, an envelope adds 96 semitones (8 octaves) and an LFO, the wheel or aftertouch 48
    // (4 octaves). Key tracking is neutral at note 60. The factor 1.0393701 stretches raw 127 to
    // 132 semitones, or 11 octaves.
    const float c = (96.0f * signedDepth (177) * env3 + 96.0f * signedDepth (186) * env2
                     + 48.0f * signedDepth (178) * lfo1 + 48.0f * signedDepth (176) * lfo2
                     + 48.0f * signedDepth (187) * wheel + 48.0f * signedDepth (193) * touch
                     + signedDepth (175) * (float) (v.note - 60) + (float) rawValue (184) * 1.0393701f)
                    / 12.0f;
    // 8.1758 Hz is the pitch of MIDI note 0. Raw cutoff 127 with no modulation gives 8.1758 *
    // 2^11, about 16744 Hz, and raw 0 ends at the 15 Hz floor. The ceiling stays just under half
    // the sample rate: 23040 Hz at 48 kHz.
    float cutoff = 8.1758f * std::exp2 (c);
    // A NaN control reaches here as a NaN cutoff: the floor catches it.
    cutoff = ! (cutoff >= 15.0f) ? 15.0f : std::min (cutoff, (float) (0.48 * sampleRate));
    // The modulation adds to the knob before the clamp, so a negative depth can pull a high
    // resonance down and a large sum stops at 1.
    const float resonance =
        std::clamp (unitAmount (185) + signedDepth (179) * env2 + signedDepth (181) * env3 + signedDepth (180) * lfo1
                        + signedDepth (182) * lfo2 + signedDepth (188) * wheel + signedDepth (194) * touch,
                    0.0f, 1.0f);
    const int type = rawValue (200), slope = rawValue (199);
    const float qNorm = unitAmount (195), drive = unitAmount (183), width = unitAmount (196),
                curve = unitAmount (197), bypass = unitAmount (198);
    float l = v.left.process (in[0].left, cutoff, resonance, type, slope, qNorm, drive, width, curve);
    float r = v.right.process (in[0].right, cutoff, resonance, type, slope, qNorm, drive, width, curve);
    // The filter has already run by here, even at full bypass, so its state follows the input and
    // bypass can be turned back without a stale start. At 0.25 the output is three quarters
    // filtered and one quarter input.
    if (bypass > 0.0f)
    {
        l = (1.0f - bypass) * l + bypass * in[0].left;
        r = (1.0f - bypass) * r + bypass * in[0].right;
    }
    out[0] = { l, r };
}

void StarwellAmpModule::processVoice (int, const StereoFrame* in, StereoFrame* out)
{
    // The envelope is a mono control carried in the left channel, so in[1].left scales both sides.
    out[0] = { in[0].left * in[1].left, in[0].right * in[1].left };
}

//==============================================================================
void StarwellEnvModule::clear() noexcept
{
    for (auto& e : envelopes)
    {
        // Assigning a fresh envelope would also overwrite its sample rate, so the rate is carried
        // across.
        const double rate = e.sampleRate;
        e = StarwellEnvelope {};
        e.sampleRate = rate;
    }
    held.fill (false);
    lastVoice = -1;
    heldCount = 0;
    legatoSource = -1;
}

void StarwellEnvModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    for (auto& e : envelopes)
        e.sampleRate = newSampleRate;
    // Must follow the loop above, since clear() keeps whatever rate the envelopes hold at that
    // moment.
    clear();
    triggerIndex = findParamIndex ("trigger");
    legatoIndex = findParamIndex ("legato");
    ampEnvIndex = findParamIndex ("ampEnv");
    releaseIndex = findParamIndex ("release");
}

void StarwellEnvModule::reset() { clear(); }

// First half of a note start: it gathers what setVelocity needs and starts nothing itself.
// wasSounding, legatoSource and latestNote are single values shared by the voices, so setVelocity
// for this voice has to come before the next noteOn.
void StarwellEnvModule::noteOn (int voice, int note, bool)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    // Read before held is set below, otherwise a new note would count as already sounding. A voice
    // whose key is up does not count, even while its release still runs.
    wasSounding = held[(size_t) voice] && envelopes[(size_t) voice].stage != StarwellEnvelope::idle;
    const bool legatoOn = legatoIndex >= 0 && getParamValue (legatoIndex) >= 0.5f;
    // Tested before heldCount and lastVoice change, so both still describe the earlier notes. With
    // voice 2 held and a legato note arriving on voice 5, the source is 2; for a first note, or
    // the same voice again, it is -1.
    legatoSource = legatoOn && heldCount > 0 && lastVoice >= 0 && lastVoice != voice ? lastVoice : -1;
    ++heldCount;
    lastVoice = voice;
    latestNote = note;
    held[(size_t) voice] = true;
}

// Second half of a note start: takes over the source voice's envelope if there is one, loads the
// settings and starts. Settings are read here, at note start, and handed over as a copy.
void StarwellEnvModule::setVelocity (int voice, float velocity)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    auto& e = envelopes[(size_t) voice];
    bool sounding = wasSounding;
    if (legatoSource >= 0)
    {
        // Copies the whole running envelope, level and stage included, so the new voice goes on
        // where the old one was. It then counts as sounding whatever this voice did before.
        e = envelopes[(size_t) legatoSource];
        sounding = true;
    }
    const bool single = triggerIndex >= 0 && getParamValue (triggerIndex) >= 0.5f;
    StarwellEnvelopeSettings s;
    s.attack = rawValue (214);
    s.decay = rawValue (215);
    s.sustain = rawValue (216);
    s.release = rawValue (217);
    s.velocity = unitAmount (218);
    s.delay = rawValue (219);
    s.keyTrack = unitAmount (220);
    s.adRepeat = rawValue (221);
    s.sustainTime = rawValue (222);
    s.sustainRate = signedDepth (224);
    // The last argument is false just when the trigger is Single and the note joins a sounding
    // envelope. Multi, or a note from silence, passes true.
    e.start (s, velocity, latestNote, ! (single && sounding));
}

void StarwellEnvModule::noteOff (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    // The floor at 0 keeps a surplus note-off from making the count negative, which would hide
    // later held notes from the legato test.
    heldCount = std::max (heldCount - 1, 0);
    held[(size_t) voice] = false;
    // With setting 327 on, the key release does not release the envelope. It runs on through its
    // own stages, and isVoiceStillSounding keeps the voice alive meanwhile.
    if (rawValue (327) == 0)
        envelopes[(size_t) voice].release();
}

void StarwellEnvModule::resetVoice (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    // Same care as in clear(): the fresh envelope must not lose the sample rate.
    const double rate = envelopes[(size_t) voice].sampleRate;
    envelopes[(size_t) voice] = StarwellEnvelope {};
    envelopes[(size_t) voice].sampleRate = rate;
    held[(size_t) voice] = false;
}

void StarwellEnvModule::processVoice (int voice, const StereoFrame*, StereoFrame* out)
{
    out[0] = { envelopes[(size_t) voice].tick(), 0.0f };
}

// Estimates the release from the knob on an exponential scale, with 0.05 s of margin. Knob 0 gives
// 0.053 s, 64 about 0.49 s and 127 gives 60.05 s. A missing release parameter counts as 0.
double StarwellEnvModule::getReleaseSeconds() const
{
    const float r = releaseIndex >= 0 ? knobs[(size_t) releaseIndex] : 0.0f;
    return std::pow (20000.0, (double) r / 127.0) * 0.003 + 0.05;
}

// Answers true just for the envelope marked as driving the amp, with the constant gate on, the key
// up and the envelope still active. In the other cases the voice's life is not prolonged from
// here.
bool StarwellEnvModule::isVoiceStillSounding (int voice) const
{
    if (voice < 0 || voice >= maxVoices || ampEnvIndex < 0)
        return false;
    return knobs[(size_t) ampEnvIndex] >= 0.5f && rawValue (327) != 0 && ! held[(size_t) voice]
           && envelopes[(size_t) voice].isActive();
}

//==============================================================================
StarwellLfoModule::StarwellLfoModule()
{
    // A separate seed per voice keeps the voices' random sequences apart until a legato note
    // copies one LFO onto another.
    for (auto& l : lfos)
        l.random = brimvale::Lcg48 ((std::uint64_t) juce::Random::getSystemRandom().nextInt64());
}

void StarwellLfoModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    for (auto& l : lfos)
    {
        l.sampleRate = newSampleRate;
        l.reset();
        l.heldValue = 0.0f;
    }
    legatoIndex = findParamIndex ("legato");
    lastVoice = -1;
    heldCount = 0;
}

void StarwellLfoModule::reset()
{
    for (auto& l : lfos)
    {
        l.reset();
        l.heldValue = 0.0f;
    }
    lastVoice = -1;
    heldCount = 0;
}

void StarwellLfoModule::noteOn (int voice, int, bool)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    auto& l = lfos[(size_t) voice];
    // The count and last voice are tested before this note updates them. The copy takes the whole
    // LFO, including phase, fade and random state, so the new voice moves in step with the old
    // one.
    if (legatoIndex >= 0 && getParamValue (legatoIndex) >= 0.5f && heldCount > 0 && lastVoice >= 0
        && lastVoice != voice)
        l = lfos[(size_t) lastVoice];
    ++heldCount;
    lastVoice = voice;
    // Comes after the legato copy, so with setting 158 at 1 the phase restarts even on a legato
    // note. The delay and fade below follow the same order under their own setting.
    if (rawValue (158) == 1)
        l.phase = 0.0f;
    if (rawValue (156) == 0)
    {
        l.delayCounter = 0;
        l.fadeLevel = 0.0f;
    }
}

void StarwellLfoModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    const int sync = rawValue (160);
    // When synced, one cycle lasts the chosen note length: one beat at 120 BPM is 0.5 s, so the
    // rate is 2 Hz.
    float rate = sync > 0 ? arpSyncStepRate (sync, tempo) : lfoRateHz (rawValue (147), rawValue (159));
    // Each source shifts the rate by up to 4 octaves and the shifts add in the exponent. A depth
    // and control of 1 multiply the rate by 16; a depth of -0.5 with a full control divides it by
    // 4.
    rate *= std::exp2 (4.0f * signedDepth (149) * in[0].left + 4.0f * signedDepth (152) * wheelOf (controllers)
                       + 4.0f * signedDepth (151) * pressureOf (controllers));
    // A NaN or infinite control would otherwise reach the phase and stay there for later samples.
    if (! std::isfinite (rate))
        rate = 0.0f;
    const float value = lfos[(size_t) voice].tick (rate, rawValue (157), rawValue (148), rawValue (154) != 0,
                                                   signedDepth (150), unitAmount (153));
    out[0] = { value, 0.0f };
}
} // namespace brvl_starwell::starwell

using namespace brvl_starwell::starwell;
// The macros stand at global scope, so the using directive above is what lets them name the module
// classes and the info functions of the unnamed namespace.
BRIMVALE_REGISTER_MODULE (StarwellFilterModule, filterInfo)
BRIMVALE_REGISTER_MODULE (StarwellAmpModule, ampInfo)
BRIMVALE_REGISTER_MODULE (StarwellEnvModule, envInfo)
BRIMVALE_REGISTER_MODULE (StarwellLfoModule, lfoInfo)

namespace brvl_starwell::starwell
{
namespace
{
ModuleInfo arpInfo()
{
    ModuleInfo info;
    starwellModuleInfo (info, "arp", "Arpeggiator", 4, 30, starwellArpStageParams());
    info.description = "Starwell's arpeggiator: the held notes up, down or as played over 1-4 octaves, at its own 64-191 "
                       "BPM or synced to the host, with gate time and latch. Its Midi Out plays the oscillators' and "
                       "noise's Add Midi In.";
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::midiOut ("midiOut", "Midi Out") };
    return info;
}
} // namespace

// Drops the sounding note without sending its note-off, as no event can be written from here.
// allNotesOff leaves `sounding` set instead, so the next generateMidi finds no notes and ends it.
void StarwellArpModule::reset()
{
    sounding = -1;
    held.size = latched.size = 0;
    step = octave = 0;
    clock = gateLeft = 0.0;
    latchArmed = false;
    orderDirty = true;
}

void StarwellArpModule::allNotesOff()
{
    held.size = latched.size = 0;
    latchArmed = false;
    orderDirty = true;
}

// Records key changes in the held and latched lists and returns 0, so the played notes do not pass
// through. What is heard comes from generateMidi.
int StarwellArpModule::transformMidi (const MidiNoteEvent& in, MidiNoteEvent*, int)
{
    if (! in.on)
    {
        auto* end = held.notes.begin() + held.size;
        auto* found = std::find (held.notes.begin(), end, in.note);
        if (found != end)
        {
            // Closes the gap by shifting the later notes down, which preserves the order they were
            // played in for the as-played modes.
            std::copy (found + 1, end, found);
            --held.size;
        }
        // With the last key up, the next key press starts a new latched chord. The old one stays
        // in `latched` and plays on until then.
        if (held.size == 0)
            latchArmed = false;
    }
    else
    {
        held.add (in.note);
        if (rawValue (241) != 0)
        {
            // Latch C, E and G, let go, then press D: the list is emptied and holds just D. Keys
            // added while another is still down join the chord.
            if (! latchArmed)
            {
                latched.size = 0;
                latchArmed = true;
            }
            latched.add (in.note);
        }
    }
    orderDirty = true;
    return 0;
}

// Advances the arpeggiator by one sample, as the clock steps by 1 / rate per call. A call writes
// at most two events, a note-off and then a note-on.
int StarwellArpModule::generateMidi (double sr, MidiNoteEvent* out, int capacity)
{
    int written = 0;
    // An event beyond the capacity is dropped, while the step and clock still advance.
    auto emit = [&] (int note, float velocity, bool on) {
        if (written < capacity)
            out[written++] = { note, velocity, on };
    };
    const double rate = sr > 0.0 && std::isfinite (sr) ? sr : sampleRate;
    // An empty latched list falls back to the held keys, so latch turned on under a held chord
    // does not silence it.
    const bool useLatched = rawValue (241) != 0 && latched.size > 0;
    const NoteList& source = useLatched ? latched : held;
    if (source.size == 0)
    {
        // The last key has gone: end the note still sounding and go back to the first step and
        // octave. The clock stands still until a note is held again.
        if (sounding >= 0)
            emit (sounding, 0.0f, false);
        sounding = -1;
        step = octave = 0;
        return written;
    }

    // The ordered copy is made again only when a list or the order changed.
    const int order = rawValue (255);
    if (orderDirty || order != orderedFor || (useLatched ? 1 : 0) != orderedFrom)
    {
        ordered = source;
        // Orders 4 and 5 keep the notes as played, 2 and 3 run downwards and the rest upwards. The
        // sort works on the copy, so the played order survives a change of mode.
        if (order != 4 && order != 5)
        {
            std::sort (ordered.notes.begin(), ordered.notes.begin() + ordered.size);
            if (order == 2 || order == 3)
                std::reverse (ordered.notes.begin(), ordered.notes.begin() + ordered.size);
        }
        orderDirty = false;
        orderedFor = order;
        orderedFrom = useLatched ? 1 : 0;
    }

    const int sync = rawValue (243);
    // The free tempo is the raw value plus 64, at four steps a beat. Raw 56 is 120 BPM, so a step
    // lasts 60 / 120 * 0.25 = 0.125 s.
    const double stepSeconds = rawValue (246) == 0 && sync > 0 ? 1.0 / arpSyncStepRate (sync, tempo)
                                                               : 60.0 / (rawValue (240) + 64) * 0.25;
    // Checked before the step clock, so a gate that ends on the step sends its note-off ahead of
    // the next note-on and is not sent twice.
    if (gateLeft > 0.0)
    {
        gateLeft -= 1.0 / rate;
        if (gateLeft <= 0.0 && sounding >= 0)
        {
            emit (sounding, 0.0f, false);
            sounding = -1;
        }
    }
    clock += 1.0 / rate;
    if (clock >= stepSeconds)
    {
        // Subtracting the step, not zeroing the clock, carries the leftover fraction of a sample
        // forward and keeps the tempo from drifting.
        clock -= stepSeconds;
        if (sounding >= 0)
            emit (sounding, 0.0f, false);
        // Also catches a list that has shrunk since the last step. With notes 60, 64, 67 and
        // setting 256 at 1 the run is 60, 64, 67, 72, 76, 79, then 60 again.
        if (step >= ordered.size)
        {
            step = 0;
            if (++octave > rawValue (256))
                octave = 0;
        }
        // Stays within the MIDI range: note 120 one octave up would be 132 and plays as 127.
        const int note = std::clamp (ordered.notes[(size_t) step] + 12 * octave, 0, 127);
        ++step;
        const int velocityMode = rawValue (250);
        emit (note, velocityMode == 1 ? 1.0f : (velocityMode == 2 ? 0.5f : 0.8f), true);
        sounding = note;
        // The gate is a share of the step, at least 5 percent so a note does not end at once. Half
        // a gate on a 0.125 s step lasts 0.0625 s.
        gateLeft = std::max (unitAmount (242), 0.05f) * stepSeconds;
    }
    return written;
}
} // namespace brvl_starwell::starwell

// Registered apart from the others because arpInfo is defined below them. The earlier using
// directive still applies here and also finds names added to the namespace later.
BRIMVALE_REGISTER_MODULE (StarwellArpModule, arpInfo)
