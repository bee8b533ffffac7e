// The stages that run once for the patch: arpeggiator, insert and send
// effects, and the output stage.

#include "engine/ModuleRegistry.h"
#include "hosted/gullwind/canvas/GullwindStageModules.h"
#include "hosted/gullwind/engine/GullwindNames.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace brvl_gullwind
{
namespace
{
// Describes and runs the arpeggiator, the insert and send effects and the output stage. The info
// functions list ports and parameters, and the running code reads the current values back by
// index. Keys enter the arpeggiator through transformMidi and its notes leave through
// generateMidi. The effect module gathers single samples into blocks, and its effect unit is built
// outside the lock and then swapped in under it, while the block code only tries that lock. The
// output stage works sample by sample and reads its knobs again every 32 samples.
ParamInfo knob (const char* id, const char* name, float lo, float hi, float def, int row, const char* unit = "")
{
    return stageKnob (id, name, lo, hi, def, row, unit);
}

ParamInfo choice (const char* id, const char* name, const juce::StringArray& options, int def, int row, int span = 1)
{
    return stageChoice (id, name, options, def, row, span);
}

// Guards what leaves the effect and output stages: a NaN or an infinity becomes 0, so one bad
// sample is not handed on to the next module.
float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

//==============================================================================
ModuleInfo gullwindArpInfo()
{
    auto info = gullwindModuleInfo ("arp", "Arp", utilities, 5);
    info.description = "Gullwind's arpeggiator: holds the keys (or the stream on its Midi In) and steps through them - Up, "
                       "Down, Up & Down, Random, As Played, Chord - or plays the rhythm patterns (Bossa, 3+3+2, Gallop, "
                       "Rise & Fall, Echo Steps) with their own accents and rests. Velocity 0 keeps the played velocity. "
                       "It runs from the host's tempo, or Tempo without one. Its Midi Out replaces the keys for what it "
                       "feeds.";
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::midiOut ("midiOut", "Midi Out") };
    // The ids are the same as the card's own. buildModulesFromHostedInstance copies these values
    // with one id for both sides, so renaming one here would break that copy.
    info.params = {
        choice ("arpPat", "Pattern", gwnd::getArpPatternNames(), 0, 0, 2),
        choice ("arpRes", "Rate", gwnd::getArpRateNames(), 2, 0),
        knob ("arpOct", "Octaves", 1, 4, 1, 0),
        knob ("arpGate", "Gate", 0, 100, 60, 0, "%"),
        knob ("arpVel", "Velocity", 0, 127, 0, 1),
        knob ("arpSwing", "Swing", -50, 50, 0, 1),
        choice ("arpLatch", "Latch", getOffOnNames(), 0, 1),
        knob ("arpTempo", "Tempo", 40, 300, 120, 1, "bpm"),
    };
    return info;
}

// Reserves room up front, so that adding events later need not allocate while audio runs.
GullwindArpModule::GullwindArpModule() { buffer.ensureSize (776); }

void GullwindArpModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    buffer.ensureSize (776);
    // A fresh arpeggiator reserves its lists; this runs on the message thread.
    arp = gwnd::Arpeggiator();
    // Has to follow the assignment above, which replaced the whole arpeggiator along with any
    // capacity set before.
    arp.setOutputCapacity (776);
    numPendingOffs = 0;
    buffer.clear();
}

void GullwindArpModule::reset()
{
    // Sounding notes are forgotten without note-offs; the steps and the
    // random sequence start again; nothing is allocated.
    arp.resetState();
    buffer.clear();
    numPendingOffs = 0;
}

// Swallows every incoming note: it only updates the held keys in the arpeggiator and returns 0
// events. What is heard comes from generateMidi.
int GullwindArpModule::transformMidi (const MidiNoteEvent& in, MidiNoteEvent*, int)
{
    if (in.on)
        arp.keyDown (in.note, in.velocity);
    else
        arp.keyUp (in.note);
    return 0;
}

// Has no way to send events itself, so it lets the arpeggiator write its endings into the buffer
// and stores their note numbers in pendingOffs. The next generateMidi call sends them.
void GullwindArpModule::allNotesOff()
{
    buffer.clear();
    arp.allNotesOff (buffer);
    for (const auto meta : buffer)
    {
        const auto m = meta.getMessage();
        if (numPendingOffs < (int) pendingOffs.size())
            pendingOffs[(size_t) numPendingOffs++] = m.getNoteNumber();
    }
    buffer.clear();
}

int GullwindArpModule::generateMidi (double sr, MidiNoteEvent* out, int capacity)
{
    int written = 0;
    // Stored note-offs go out before any new note, last stored first. Those that do not fit wait
    // for the next call: with 5 stored and room for 4, one stays in the list.
    while (numPendingOffs > 0 && written < capacity)
        out[written++] = { pendingOffs[(size_t) --numPendingOffs], 0.0f, false };

    // Gathered afresh on each call, so a knob turned while notes run counts from the next call on.
    gwnd::ArpSettings settings;
    settings.pattern = stageInt (getParamValue (pattern));
    settings.resolution = stageInt (getParamValue (rate));
    settings.octaves = stageInt (getParamValue (octaves));
    settings.gate = stageInt (getParamValue (gate));
    settings.velocity = stageInt (getParamValue (velocity));
    settings.swing = stageInt (getParamValue (swing));
    settings.latch = getParamValue (latch) >= 0.5f;
    const double bpm = transport.hostTempoValid ? transport.hostBpm : (double) getParamValue (arpTempo);

    buffer.clear();
    // The rate given to prepare stands in when the caller passes none above zero.
    arp.process (settings, bpm, sr > 0.0 ? sr : sampleRate, 1, buffer);
    for (const auto meta : buffer)
    {
        if (written >= capacity)
            break;
        const auto m = meta.getMessage();
        // Velocity goes from MIDI's 0 to 127 to a 0 to 1 scale, so 64 becomes about 0.504. With
        // JUCE's defaults a note-on of velocity 0 fails isNoteOn and passes isNoteOff, so it
        // leaves as a note-off.
        if (m.isNoteOn())
            out[written++] = { m.getNoteNumber(), m.getVelocity() / 127.0f, true };
        else if (m.isNoteOff())
            out[written++] = { m.getNoteNumber(), 0.0f, false };
    }
    buffer.clear();
    return written;
}

//==============================================================================
std::vector<ParamInfo> gullwindFxParams (bool isSend)
{
    // The order matters, because the running code reads by index: type is 0, on is 1, P1 to P5 are
    // 2 to 6. Dry/Wet or Send comes next at 7, and both are read through mixOrSend, so they must
    // keep the same place.
    std::vector<ParamInfo> params = { choice ("type", "Effect", gwnd::getEffectNames(), 0, 0, 3),
                                      choice ("on", "On", getOffOnNames(), 1, 0) };
    for (int i = 1; i <= 5; ++i)
        params.push_back (knob (("p" + juce::String (i)).toRawUTF8(), ("P" + juce::String (i)).toRawUTF8(), 0, 100, 50, 1));
    if (isSend)
    {
        params.push_back (knob ("send", "Send", 0, 127, 0, 0));
        params.push_back (knob ("ret", "Return", 0, 127, 100, 2));
    }
    else
    {
        params.push_back (knob ("mix", "Dry/Wet", 0, 100, 50, 0));
    }
    return params;
}

ModuleInfo gullwindInsertInfo()
{
    auto info = gullwindModuleInfo ("insert", "Insert FX", effects, 6);
    info.description = "One of Gullwind's insert effects, in series: phaser, chorus, ensemble, flanger, delays, drift "
                       "filter, auto pan, decimator, tilt EQ, halls, plate, undertow. P1..P5 are the effect's five "
                       "controls (named on the card), Dry/Wet mixes it with what comes in. 32 samples late.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = gullwindFxParams (false);
    return info;
}

ModuleInfo gullwindSendInfo()
{
    auto info = gullwindModuleInfo ("send", "Send FX", effects, 7);
    info.description = "One of Gullwind's two send effects, beside the inserts: what comes in is sent to the effect at "
                       "Send, and Audio Out is only its return (at Return) - patch it into the Output along with the dry "
                       "signal. P1..P5 are the effect's five controls (named on the card). 32 samples late.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = gullwindFxParams (true);
    return info;
}

GullwindFxModule::GullwindFxModule (bool send) : isSend (send) {}

GullwindFxModule::~GullwindFxModule() = default;

// Waits until the lock is free: the first 20 failed tries spin, later ones give up the time slice.
// processBlock does not use this; it tries once and carries on without the effect.
void GullwindFxModule::lockUnit() noexcept
{
    for (int tries = 0; ! tryLockUnit(); ++tries)
        if (tries >= 20)
            std::this_thread::yield();
}

// Builds and prepares the new unit before taking the lock, so the lock covers only the swap and
// the type label. When createEffect returns null, the unit becomes null too and processBlock
// treats the module as having no effect.
void GullwindFxModule::updateEffect()
{
    const int t = knobs.empty() ? 0 : stageInt (knobs[type]);
    // handledType remembers what was last built, so setting the same type again keeps the running
    // unit and its sound.
    if (t == handledType)
        return;
    auto fresh = gwnd::createEffect (t);
    if (fresh != nullptr)
    {
        fresh->prepare (sampleRate);
        fresh->reset();
    }
    lockUnit();
    std::swap (unit, fresh);
    // Changed together with the unit under the lock, so processBlock can tell which type the unit
    // it holds belongs to.
    effectType = t;
    unlockUnit();
    handledType = t;
    // The old unit goes here, outside the lock and off the audio thread.
    fresh.reset();
}

void GullwindFxModule::setParameter (const juce::String& id, float value)
{
    SynthModule::setParameter (id, value);
    // The base class goes first because updateEffect reads the type from the knobs. Off the
    // message thread nothing is built; until a later updateEffect, the type knob and effectType
    // differ and the effect is bypassed.
    if (id == "type" && juce::MessageManager::existsAndIsCurrentThread())
        updateEffect();
}

void GullwindFxModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Forces updateEffect to build again even for the same type, since the old unit was prepared
    // for the old sample rate.
    handledType = -1;
    updateEffect();
    for (auto* block : { &inputLeft, &inputRight, &outputLeft, &outputRight })
        block->fill (0.0f);
    position = 0;
}

void GullwindFxModule::reset()
{
    // The lock keeps the unit from being swapped or processed while its state is cleared.
    lockUnit();
    if (unit != nullptr)
        unit->reset();
    unlockUnit();
}

void GullwindFxModule::process (const StereoFrame* in, StereoFrame* out)
{
    // A sample leaves at the place it came in, one block later.
    inputLeft[(size_t) position] = in[0].left;
    inputRight[(size_t) position] = in[0].right;
    out[0] = { outputLeft[(size_t) position], outputRight[(size_t) position] };
    // Output slots are read before processBlock overwrites them, which makes the delay exactly
    // blockSize. A sample stored at position 5 is heard when position is next 5.
    if (++position < blockSize)
        return;
    position = 0;
    processBlock();
}

void GullwindFxModule::processBlock() noexcept
{
    const int t = stageInt (getParamValue (type));
    const bool active = getParamValue (on) >= 0.5f && t != 0;
    float controls[5];
    // Relies on P1 to P5 having consecutive indexes. The knobs' 0 to 100 becomes 0 to 1, so the
    // default 50 gives 0.5.
    for (int i = 0; i < 5; ++i)
        controls[i] = getParamValue (p1 + i) * 0.01f;
    const double bpm = std::isfinite (tempo) && tempo > 0.0 ? tempo : 120.0;

    const bool locked = tryLockUnit();
    // All four must hold. The type comparison covers the time between a turn of the knob and the
    // swap, when the old unit is still in place and the knobs already speak for another effect.
    const bool usable = locked && unit != nullptr && effectType == t && active;
    if (! isSend)
    {
        // Starting from a copy of the input makes the dry signal the result whenever the unit is
        // not usable, still one block late like the processed sound.
        workLeft = inputLeft;
        workRight = inputRight;
        if (usable)
        {
            unit->setParams (controls, bpm);
            unit->process (workLeft.data(), workRight.data(), blockSize);
            // Mixes against the untouched input block: at 25 the result is 0.75 of the input plus
            // 0.25 of the effect.
            const float m = getParamValue (mixOrSend) * 0.01f;
            for (int i = 0; i < blockSize; ++i)
            {
                workLeft[(size_t) i] = (1.0f - m) * inputLeft[(size_t) i] + m * workLeft[(size_t) i];
                workRight[(size_t) i] = (1.0f - m) * inputRight[(size_t) i] + m * workRight[(size_t) i];
            }
        }
    }
    else
    {
        // A full knob gives 1; the default Return of 100 gives about 0.787. With Send at 0, or no
        // usable unit, the return is silence, not the dry signal.
        const float send = getParamValue (mixOrSend) / 127.0f;
        const float ret = getParamValue (sendReturn) / 127.0f;
        if (usable && send > 0.0f)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                workLeft[(size_t) i] = inputLeft[(size_t) i] * send;
                workRight[(size_t) i] = inputRight[(size_t) i] * send;
            }
            unit->setParams (controls, bpm);
            unit->process (workLeft.data(), workRight.data(), blockSize);
            // The delay, the reverbs and the band echoes return only their wet
            // signal; the others give the input back as well, half of which the
            // return takes away.
            const bool wetOnly = t == 6 || t == 13 || t == 14 || t == 15 || t == 17;
            for (int i = 0; i < blockSize; ++i)
            {
                const auto k = (size_t) i;
                // The unit was fed input times send, so the share taken away is scaled by send as
                // well. With Send at 127, an input of 0.4 and a unit output of 0.5, 0.2 is taken
                // off and the remaining 0.3 is scaled by Return.
                workLeft[k] = (wetOnly ? workLeft[k] : workLeft[k] - 0.5f * send * inputLeft[k]) * ret;
                workRight[k] = (wetOnly ? workRight[k] : workRight[k] - 0.5f * send * inputRight[k]) * ret;
            }
        }
        else
        {
            workLeft.fill (0.0f);
            workRight.fill (0.0f);
        }
    }
    for (int i = 0; i < blockSize; ++i)
    {
        outputLeft[(size_t) i] = finiteOrZero (workLeft[(size_t) i]);
        outputRight[(size_t) i] = finiteOrZero (workRight[(size_t) i]);
    }
    // Released only when this call took it; otherwise it would open a lock that another thread is
    // holding.
    if (locked)
        unlockUnit();
}

//==============================================================================
ModuleInfo gullwindOutputInfo()
{
    auto info = gullwindModuleInfo ("output", "Output", utilities, 8);
    info.description = "Gullwind's end: everything patched in (the inserts' output and the sends' returns) through the "
                       "master EQ (low shelf, mid bell, high shelf), the program volume and the card's soft knee above "
                       "-2 dBFS.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = {
        knob ("eqLo", "EQ Low", -18, 18, 0, 0, "dB"),
        knob ("eqMid", "EQ Mid", -18, 18, 0, 0, "dB"),
        stageParam (ParamInfo ("eqMidHz", "Mid Freq", 200, 8000, 1000, 0, "Hz", true, 1.0f), 0),
        knob ("eqHi", "EQ High", -18, 18, 0, 0, "dB"),
        knob ("volume", "Volume", 0, 127, 105, 0),
    };
    return info;
}

void GullwindOutputModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void GullwindOutputModule::reset()
{
    for (auto& s : sections)
        s.clear();
    // Lies outside the knob's range of 200 to 8000, so the next knob reading finds a difference
    // and works out the coefficients, for a new sample rate too.
    midFrequency = -1.0f;
}

void GullwindOutputModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The knobs are read once in 32 samples: the counter is set to 31 and the reading comes round
    // again when it falls below 0.
    if (--countdown < 0)
    {
        countdown = 31;
        float active = 0.0f;
        for (const int band : { 0, 1, 2 })
        {
            const float db = getParamValue (band == 0 ? eqLo : band == 1 ? eqMid : eqHi);
            // Turns decibels into a factor: 0 dB gives 1, 6 dB about 2 and -18 dB about 0.126.
            bandGains[(size_t) band] = std::pow (10.0f, db * 0.05f);
            active = std::max (active, std::abs (db));
        }
        // With all three bands at 0 dB the filters are skipped altogether.
        eqActive = active > 0.0001f;
        const float f = getParamValue (eqMidHz);
        if (f != midFrequency)
        {
            // The tangent below grows without limit towards half the sample rate, so corner
            // frequencies are held to 0.45 of the rate. At a rate of 8000 Hz the high shelf's 6000
            // becomes 3600.
            const double nyquistShare = 0.45 * sampleRate;
            auto g = [this] (double fc) { return (float) std::tan (juce::MathConstants<double>::pi * fc / sampleRate); };
            for (int c = 0; c < 2; ++c)
            {
                // Three sections per channel: 0 to 2 serve the left and 3 to 5 the right, each set
                // in the order low, mid, high.
                sections[(size_t) (c * 3)].setCoefficients (g (std::min (150.0, nyquistShare)), 1.6666666f);
                sections[(size_t) (c * 3 + 1)].setCoefficients (g (std::clamp ((double) f, 10.0, nyquistShare)), 1.25f);
                sections[(size_t) (c * 3 + 2)].setCoefficients (g (std::min (6000.0, nyquistShare)), 1.6666666f);
            }
            midFrequency = f;
        }
        const float v = getParamValue (volume) / 127.0f;
        // Squaring gives finer control at low settings. The default 105 gives about 0.82, and 127
        // gives 1.2.
        outputGain = v * v * 1.2f;
    }
    float y[2] = { in[0].left, in[0].right };
    for (int c = 0; c < 2; ++c)
    {
        float x = y[c];
        if (eqActive)
        {
            auto* s = &sections[(size_t) (c * 3)];
            // Adds the band's share beyond what is already in the signal, so a factor of 1 adds
            // nothing. The bands run in series, each one filtering the result of the one before.
            x += (bandGains[0] - 1.0f) * s[0].tick (x).low;
            x += (bandGains[1] - 1.0f) * s[1].tick (x).band;
            x += (bandGains[2] - 1.0f) * s[2].tick (x).high;
            // A sample that is not a number would stay in the sections' states
            // and keep the output at 0 for good: the channel starts again clean.
            if (! std::isfinite (x))
                for (int i = 0; i < 3; ++i)
                    s[i].clear();
        }
        x *= outputGain;
        const float m = std::abs (x);
        // Below 0.8 the sample is left alone. Above it the curve starts with the same slope, since
        // 0.2 times 5 is 1, and bends towards 1: a level of 1.0 comes out at about 0.952. The sign
        // is put back by copysign.
        if (m > 0.8f)
            x = std::copysign (0.8f + 0.2f * std::tanh ((m - 0.8f) * 5.0f), x);
        // A NaN fails the comparison with 0.8, so it arrives here unchanged and becomes 0.
        y[c] = finiteOrZero (x);
    }
    out[0] = { y[0], y[1] };
}
} // namespace brvl_gullwind

using brvl_gullwind::GullwindArpModule;
using brvl_gullwind::GullwindInsertModule;
using brvl_gullwind::GullwindOutputModule;
using brvl_gullwind::GullwindSendModule;
using brvl_gullwind::gullwindArpInfo;
using brvl_gullwind::gullwindInsertInfo;
using brvl_gullwind::gullwindOutputInfo;
using brvl_gullwind::gullwindSendInfo;
// Insert and Send are registered as separate modules, though the parameter lists of both come from
// gullwindFxParams.
BRIMVALE_REGISTER_MODULE (GullwindArpModule, gullwindArpInfo)
BRIMVALE_REGISTER_MODULE (GullwindInsertModule, gullwindInsertInfo)
BRIMVALE_REGISTER_MODULE (GullwindSendModule, gullwindSendInfo)
BRIMVALE_REGISTER_MODULE (GullwindOutputModule, gullwindOutputInfo)
