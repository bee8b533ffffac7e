/*
 * Describes and runs two canvas modules: one turns notes and controllers into per-voice control
 * signals, the other adds chord notes to a MIDI stream. In the first, noteOn and noteOff record a
 * voice's target, glide start and held flag, and processVoice moves the glide on by one sample and
 * writes four outputs. In the second, parameter changes and incoming notes drive the chord unit,
 * whose notes pass from a scratch buffer into a ring of pending events and from there to the
 * caller. Parameters are read by position, so the descriptors must list them in the order of the
 * class enums.
 */
#include "hosted/opaltone/modules/OpaltoneStageModules.h"

#include "engine/ModuleRegistry.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_opaltone
{
namespace
{
// The glide law's time constants and start delays, by porta time / 3.
constexpr std::array<float, 34> glideTau { 0.0005f, 0.013f,  0.0167f, 0.0192f, 0.0217f, 0.0241f, 0.0279f,
                                           0.0327f, 0.0368f, 0.0406f, 0.0476f, 0.0502f, 0.0565f, 0.0621f,
                                           0.0675f, 0.077f,  0.0864f, 0.0958f, 0.1081f, 0.1221f, 0.1421f,
                                           0.1598f, 0.183f,  0.2049f, 0.2319f, 0.264f,  0.3077f, 0.3367f,
                                           0.412f,  0.4649f, 0.6207f, 0.7443f, 1.2434f, 3.7914f };
// In seconds, one entry for every three steps of the portamento time. Both tables have 34 entries
// because time 99 ends on index 33.
constexpr std::array<float, 34> glideDelay { 0.0f,    0.0011f, 0.0015f, 0.0019f, 0.0019f, 0.0019f, 0.0019f,
                                             0.0019f, 0.0019f, 0.0028f, 0.0028f, 0.0042f, 0.0042f, 0.0057f,
                                             0.0057f, 0.0057f, 0.0063f, 0.0082f, 0.009f,  0.0102f, 0.0114f,
                                             0.0144f, 0.0178f, 0.0204f, 0.0207f, 0.0237f, 0.0297f, 0.0334f,
                                             0.0401f, 0.0443f, 0.0565f, 0.0675f, 0.117f,  3235e-4f };

bool isVoice (int v) noexcept { return v >= 0 && v < maxVoices; }

ParamInfo wholeParam (const char* id, const char* name, float lo, float hi, float def, const char* unit, int row)
{
    return ParamInfo (id, name, lo, hi, def, row, unit, false, 1.0f);
}

ParamInfo offOn (const juce::String& id, const juce::String& name, int def, int row)
{
    return ParamInfo::makeChoice (id, name, { "Off", "On" }, def, row);
}

// Reads the second and third byte, so it may only be given note messages; spillScratch filters for
// them. The factor is 1/127, and a note-on with velocity 0 comes out as a note-off because
// isNoteOn() is false for it.
MidiNoteEvent eventOf (const juce::MidiMessage& m) noexcept
{
    const auto* d = m.getRawData();
    return { d[1] & 0x7f, (float) d[2] * 0.007874016f, m.isNoteOn() };
}
} // namespace

ModuleInfo makeOpaltoneStageInfo (const juce::String& part, const juce::String& partName, int orderOffset)
{
    ModuleInfo info;
    info.id = "plugin.opaltone." + part;
    info.name = brimvale::plugins::pluginPartDisplayName ("opaltone", partName);
    info.category = 4;
    info.sortOrder = 400 + orderOffset;
    info.colour = brimvale::plugins::makeHostedPluginInfo ("opaltone").colour;
    return info;
}

ModuleInfo makeFunctionModuleInfo()
{
    auto info = makeOpaltoneStageInfo ("function", "Function", 1);
    info.description =
        "Opaltone's FUNCTION page for the DX modules: pitch bend (range, or steps), master tune and portamento "
        "(Opaltone time law, retain/follow or fingered/full time, glissando) on Pitch Out, for every operator's Pitch "
        "In; and the wheel, foot (CC 4), breath (CC 2) and aftertouch, each with a range and its PITCH / AMP / EG BIAS "
        "assignments - into the DX LFO's Wheel, Amp and Hold inputs. Bend comes from here: the patch's Midi Controls "
        "has its own bend range at 0.";
    info.ports = { PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::controlOut ("pitchOut", "Pitch Out"),
                   PortInfo::controlOut ("pitchDepth", "LFO Depth"), PortInfo::controlOut ("ampBias", "Amp Bias"),
                   PortInfo::controlOut ("egHold", "EG Hold") };
    // The order is that of OPLTFunctionModule::Param: seven single parameters, then the
    // controllers from index 7. One inserted in between shifts every later index that noteOn and
    // processVoice read.
    auto& p = info.params;
    p.push_back (wholeParam ("fnPbRange", "Bend", 0, 12, 2, "st", 0));
    p.push_back (wholeParam ("fnPbStep", "Bend Step", 0, 12, 0, "", 0));
    p.push_back (wholeParam ("fnMasterTune", "Tune", -256, 255, 0, "", 0));
    p.push_back (ParamInfo::makeChoice ("fnPolyMono", "Poly/Mono", { "Poly", "Mono" }, 0, 1, 2));
    p.push_back (ParamInfo::makeChoice ("fnPortaMode", "Porta", { "Retain/Fingered", "Follow/Full" }, 0, 1, 2));
    p.push_back (wholeParam ("fnPortaTime", "Porta Time", 0, 99, 0, "", 1));
    p.push_back (offOn ("fnPortaGliss", "Gliss", 0, 2));
    static const char* const prefixes[4] = { "fnMw", "fnFc", "fnBc", "fnAt" };
    static const char* const names[4] = { "Wheel", "Foot", "Breath", "Touch" };
    // Four parameters per controller, in the order range, pitch, amp, EG bias; processVoice finds
    // them at firstController + 4 * c, so breath (c = 2) starts at index 15. Only the wheel begins
    // with an assignment switched on, to pitch.
    for (int c = 0; c < 4; ++c)
    {
        const juce::String prefix (prefixes[c]);
        p.push_back (ParamInfo (prefix + "Range", juce::String (names[c]) + " Rng", 0, 99, 99, 3 + c, {}, false, 1.0f));
        p.push_back (offOn (prefix + "Pitch", "Pitch", c == 0 ? 1 : 0, 3 + c));
        p.push_back (offOn (prefix + "Amp", "Amp", 0, 3 + c));
        p.push_back (offOn (prefix + "EgBias", "EG Bias", 0, 3 + c));
    }
    return info;
}

ModuleInfo makeChordModuleInfo()
{
    auto info = makeOpaltoneStageInfo ("chord", "Chord", 0);
    info.description = "Opaltone's Chord section on the MIDI before the operators: up to six intervals added to every "
                       "note (moving one re-strikes it on the held notes), and Sustain, which holds every note until it "
                       "is switched off.";
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::midiOut ("midiOut", "Midi Out") };
    // The same order as OPLTChordModule::Param. updateFromParams counts the intervals up from
    // firstNote, so the six must stay next to each other.
    info.params.push_back (offOn ("fxChordOn", "Chord", 0, 0));
    info.params.push_back (offOn ("fxChordSustain", "Sustain", 0, 0));
    for (int i = 1; i <= 6; ++i)
        info.params.push_back (ParamInfo ("fxChordNote" + juce::String (i), "Note " + juce::String (i), -36, 36, 0,
                                          i <= 3 ? 1 : 2, "st", false, 1.0f));
    return info;
}

// Interpolates between the two nearest table entries, the time constant on a logarithmic scale and
// the delay linearly. Time 50 gives c = 16.67, so i = 16 and f = 0.67, and the result is about
// 0.093 s after a delay of about 0.0076 s. A time that is not finite counts as 0.
PortamentoTimes portamentoTimeLaw (float portaTime) noexcept
{
    const int t = std::isfinite (portaTime) ? juce::jlimit (0, 99, (int) std::lround (portaTime)) : 0;
    if (t == 0)
        return {};
    const float c = (float) t / 3.0f;
    // At time 99 c is 33; holding i at 32 makes f = 1, which gives the last entry without reading
    // past the table.
    const int i = juce::jmin ((int) c, 32);
    const float f = c - (float) i;
    const float lo = std::log (glideTau[(size_t) i]), hi = std::log (glideTau[(size_t) i + 1]);
    return { std::exp (lo + (hi - lo) * f),
             glideDelay[(size_t) i] + (glideDelay[(size_t) i + 1] - glideDelay[(size_t) i]) * f };
}

float functionBendSemitones (float b, int range, int steps) noexcept
{
    if (! std::isfinite (b))
        return 0.0f;
    b = juce::jlimit (-1.0f, 1.0f, b);
    if (steps <= 0)
        return (float) range * b;
    // A dead zone around the centre: the ceil below would turn the slightest movement of the wheel
    // into a whole step.
    if (std::abs (b) < 0.02f)
        return 0.0f;
    const int s = juce::jmin (steps, 12);
    const int m = 12 / s;
    // The wheel's travel is cut into parts of s / 12 and n is the part reached. With steps = 3 and
    // b = 0.5, m is 4 and n = ceil (1.9999) = 2, a bend of 6 semitones. The 0.0001 keeps rounding
    // noise on an exact boundary from adding a step. With steps = 5, m is 2, so a full bend stops
    // at 10 semitones.
    const int n = juce::jlimit (1, m, (int) std::ceil (std::abs (b) * 12.0f / (float) s - 0.0001f));
    return (float) (n * s) * (b < 0.0f ? -1.0f : 1.0f);
}

//==============================================================================
void OPLTFunctionModule::reset()
{
    // Clearing the flags and lastNote is enough: noteOn sets the rest of a voice anew, and with
    // lastNote at -1 the next note starts on its own pitch.
    for (auto& v : voices)
        v.held = false;
    lastNote = -1.0f;
}

int OPLTFunctionModule::heldKeysBesides (int voice) const noexcept
{
    int n = 0;
    // The voice's own flag is left out, so a key struck again on its voice does not count as
    // legato with itself.
    for (int v = 0; v < maxVoices; ++v)
        n += (v != voice && voices[(size_t) v].held) ? 1 : 0;
    return n;
}

void OPLTFunctionModule::refreshGlide() noexcept
{
    const float t = getParamValue (portaTime);
    if (t == cachedTime && sampleRate == cachedRate)
        return;
    cachedTime = t;
    cachedRate = sampleRate;
    glide = portamentoTimeLaw (t);
    // The share of the remaining distance covered in one sample, so that the distance shrinks to
    // 1/e within tau seconds. At 48000 Hz and tau = 0.0502 it is about 0.000415.
    glideCoefficient = glide.tau > 0.0f ? 1.0f - std::exp (-1.0f / ((float) sampleRate * glide.tau)) : 1.0f;
}

void OPLTFunctionModule::noteOn (int voice, int note, bool)
{
    if (! isVoice (voice))
        return;
    refreshGlide();
    const bool mono = getParamValue (polyMono) >= 0.5f;
    const bool follow = getParamValue (portaMode) >= 0.5f;
    const bool legatoOnly = mono && ! follow;
    // A glide needs a time above 0 and an earlier note to start from. In mono with the first porta
    // mode it also needs another key held down; in poly the mode makes no difference here.
    const bool glides = glide.tau > 0.0f && lastNote >= 0.0f && ! (legatoOnly && heldKeysBesides (voice) <= 0);
    auto& v = voices[(size_t) voice];
    v.target = (float) note;
    v.current = glides ? lastNote : (float) note;
    // Below 0 means the start delay has not been loaded yet, which processVoice does on the first
    // gliding sample; 0 means it has run out.
    v.delayLeft = -1.0f;
    // A key struck again on its own voice is still one key.
    v.held = true;
    // Stored only after v.current has taken the old value, otherwise a glide would start on its
    // own target.
    lastNote = (float) note;
}

void OPLTFunctionModule::noteOff (int voice)
{
    if (isVoice (voice))
        voices[(size_t) voice].held = false;
}

// A stolen voice's key is no longer held: without this the count would drift
// and every later detached note would glide.
void OPLTFunctionModule::resetVoice (int voice)
{
    if (isVoice (voice))
        voices[(size_t) voice].held = false;
}

void OPLTFunctionModule::processVoice (int voice, const StereoFrame*, StereoFrame* out)
{
    // Cleared before the voice check, so that a voice number out of range still leaves defined
    // outputs behind.
    for (int o = 0; o < 4; ++o)
        out[o] = {};
    if (! isVoice (voice))
        return;
    refreshGlide();
    auto& v = voices[(size_t) voice];
    const float dt = (float) (1.0 / sampleRate);
    if (glide.tau > 0.0f && v.current != v.target)
    {
        if (v.delayLeft < 0.0f)
            v.delayLeft = glide.delay;
        if (v.delayLeft > 0.0f)
            v.delayLeft = juce::jmax (0.0f, v.delayLeft - dt);
        else
        {
            v.current += glideCoefficient * (v.target - v.current);
            // The exponential approach slows down as it nears the target; within a thousandth of a
            // semitone the glide is ended, and the outer condition stays false until the next
            // note.
            if (std::abs (v.target - v.current) < 0.001f)
                v.current = v.target;
        }
    }
    else
        v.current = v.target;

    // Glissando rounds only what goes out. Rounding v.current itself would swallow the tiny steps
    // per sample and the glide would stand still.
    const float pitch = getParamValue (portaGliss) >= 0.5f ? std::round (v.current) : v.current;
    const float wheelBend = controllers != nullptr ? controllers->bend : 0.0f;
    const float bend = functionBendSemitones (wheelBend, (int) std::lround (getParamValue (pbRange)),
                                              (int) std::lround (getParamValue (pbStep)));
    // One step is 0.29296875 cents, so the lowest setting, -256, lowers the pitch by 75 cents.
    const float tune = (float) std::lround (getParamValue (masterTune)) * 0.29296875f / 100.0f;
    // The output is an offset from the struck note, with 1.0 standing for 60 semitones. A glide
    // from 60 to 72 starts at (60 - 72) / 60 = -0.2, and once it has ended only bend and tune
    // remain.
    out[outPitch].left = (pitch - v.target + bend + tune) / 60.0f;

    float values[4] = {};
    if (controllers != nullptr)
    {
        values[0] = controllers->modWheel;
        values[1] = controllers->cc[4];
        values[2] = controllers->cc[2];
        values[3] = controllers->pressure;
    }
    float pitchSum = 0.0f, ampSum = 0.0f, biasSum = 0.0f;
    for (int c = 0; c < 4; ++c)
    {
        const int base = firstController + 4 * c;
        const float range = getParamValue (base) / 99.0f;
        const float value = std::isfinite (values[c]) ? values[c] : 0.0f;
        if (getParamValue (base + 1) >= 0.5f)
            pitchSum += range * value;
        if (getParamValue (base + 2) >= 0.5f)
            ampSum += range * value;
        // EG bias runs the other way: a controller at rest gives its full range and one at the top
        // gives nothing. When controllers is null, an assigned bias therefore stands at its range.
        if (getParamValue (base + 3) >= 0.5f)
            biasSum += (1.0f - value) * range;
    }
    // Several controllers can feed one output, so their sum can pass 1.
    out[outPitchDepth].left = juce::jlimit (0.0f, 1.0f, pitchSum);
    out[outAmpBias].left = juce::jlimit (0.0f, 1.0f, ampSum);
    out[outEgHold].left = juce::jlimit (0.0f, 1.0f, biasSum);
}

//==============================================================================
OPLTChordModule::OPLTChordModule()
{
    scratch.ensureSize ((size_t) reservedMidiBytes);
}

void OPLTChordModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    scratch.ensureSize ((size_t) reservedMidiBytes);
}

// Drops waiting note-offs too, unlike allNotesOff, which still delivers them.
void OPLTChordModule::reset()
{
    unit.clear();
    sustainedCount = 0;
    scratch.clear();
    pendingStart = pendingSize = 0;
}

void OPLTChordModule::allNotesOff()
{
    unit.clear();
    sustainedCount = 0;
    // Waiting note-offs still go out; a waiting note-on would start a note
    // nothing ends any more.
    int kept = 0;
    // Packs the ring in place: kept never passes i, so an entry is read before its place is
    // written, and the note-offs keep their order.
    for (int i = 0; i < pendingSize; ++i)
    {
        const auto e = pending[(size_t) ((pendingStart + i) % pendingRoom)];
        if (! e.on)
            pending[(size_t) ((pendingStart + kept++) % pendingRoom)] = e;
    }
    pendingSize = kept;
}

void OPLTChordModule::pushPending (const MidiNoteEvent& e) noexcept
{
    if (pendingSize == pendingRoom)
    {
        // Full (only a flood of re-strikes gets here): a note-on gives way, a
        // note-off never does.
        if (e.on)
            return;
        // Looks for the newest waiting note-on and closes its gap, so the order of the other
        // events holds.
        for (int i = pendingSize - 1; i >= 0; --i)
        {
            auto& slot = pending[(size_t) ((pendingStart + i) % pendingRoom)];
            if (slot.on)
            {
                for (int j = i; j < pendingSize - 1; ++j)
                    pending[(size_t) ((pendingStart + j) % pendingRoom)] =
                        pending[(size_t) ((pendingStart + j + 1) % pendingRoom)];
                --pendingSize;
                break;
            }
        }
        // Still full means that only note-offs are waiting; writing on would land on pendingStart
        // and overwrite the oldest.
        if (pendingSize == pendingRoom)
            return;
    }
    pending[(size_t) ((pendingStart + pendingSize) % pendingRoom)] = e;
    ++pendingSize;
}

int OPLTChordModule::takePending (MidiNoteEvent* out, int room) noexcept
{
    int written = 0;
    while (pendingSize > 0 && written < room)
    {
        out[written++] = pending[(size_t) pendingStart];
        pendingStart = (pendingStart + 1) % pendingRoom;
        --pendingSize;
    }
    return written;
}

// Runs after each call that lets the chord unit write, since the ring keeps events in the order of
// these spills. The time stamps in the buffer are dropped.
void OPLTChordModule::spillScratch() noexcept
{
    for (const auto meta : scratch)
    {
        const auto m = meta.getMessage();
        if (m.isNoteOnOrOff())
            pushPending (eventOf (m));
    }
    scratch.clear();
}

// Sustain is handled before the chord settings, so the added notes of held-back keys are ended
// while the unit still has the intervals it had before this update.
void OPLTChordModule::updateFromParams() noexcept
{
    const bool sustainNow = getParamValue (chordSustain) >= 0.5f;
    if (sustainNow != sustainOn)
    {
        sustainOn = sustainNow;
        if (! sustainOn)
        {
            for (int i = 0; i < sustainedCount; ++i)
            {
                const int note = sustained[(size_t) i];
                pushPending ({ note, 0.0f, false });
                unit.noteOff (1, note, scratch, 0);
                spillScratch();
            }
            sustainedCount = 0;
        }
    }
    std::array<int, ChordUnit::slots> intervals {};
    for (int i = 0; i < ChordUnit::slots; ++i)
    {
        const float v = getParamValue (firstNote + i);
        intervals[(size_t) i] = std::isfinite (v) ? (int) std::lround (v) : 0;
    }
    unit.setEnabled (getParamValue (chordOn) >= 0.5f, scratch);
    spillScratch();
    unit.setIntervals (intervals, scratch);
    spillScratch();
}

// Every note made here goes through the pending ring, so the order holds and
// what the room cannot take comes out on the next calls.
int OPLTChordModule::transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity)
{
    updateFromParams();
    const float velocity = std::isfinite (in.velocity) ? juce::jlimit (0.0f, 1.0f, in.velocity) : 0.0f;
    // The chord unit takes a velocity byte: 0.5 becomes 64, while 0.003 rounds to 0 and is treated
    // as a note-off below.
    const int velocityByte = (int) std::lround (127.0f * velocity);
    const int note = in.note & 0x7f;
    const bool isOn = in.on && velocityByte > 0;
    // With sustain on a note-off is held back; a note-on of that key forgets
    // it, and the key's second chord sounds beside its first until the key
    // is let go.
    if (sustainOn && ! isOn)
    {
        if (sustainedCount < sustainRoom)
            sustained[(size_t) sustainedCount++] = (juce::uint8) note;
        return 0;
    }
    if (sustainOn)
    {
        // Removes every stored note-off of this key; one left behind would end the newly struck
        // note when sustain is switched off, even with the key still down.
        int kept = 0;
        for (int i = 0; i < sustainedCount; ++i)
            if (sustained[(size_t) i] != note)
                sustained[(size_t) kept++] = sustained[(size_t) i];
        sustainedCount = kept;
    }
    pushPending (in); // the incoming event goes on as it came
    if (isOn)
        unit.noteOn (1, note, (juce::uint8) velocityByte, scratch, 0);
    else
        unit.noteOff (1, note, scratch, 0);
    spillScratch();
    return takePending (out, juce::jmax (0, capacity));
}

// Brings parameter changes in when no note arrives: they are looked at on every 32nd call, while
// waiting events go out on each call.
int OPLTChordModule::generateMidi (double, MidiNoteEvent* out, int capacity)
{
    if (++generateCounter >= 32)
    {
        generateCounter = 0;
        updateFromParams();
    }
    return takePending (out, juce::jmax (0, capacity));
}
} // namespace brvl_opaltone

namespace
{
using OpaltoneFunctionModule = brvl_opaltone::OPLTFunctionModule;
using OpaltoneChordModule = brvl_opaltone::OPLTChordModule;
} // namespace

// Each class is paired with the function that builds its descriptor. Processing reads parameters
// and outputs by position, so class and descriptor have to be changed together.
BRIMVALE_REGISTER_MODULE (OpaltoneFunctionModule, brvl_opaltone::makeFunctionModuleInfo)
BRIMVALE_REGISTER_MODULE (OpaltoneChordModule, brvl_opaltone::makeChordModuleInfo)
