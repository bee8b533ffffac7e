// The per-voice control and tone stages: envelope, LFO, filter and amp.

#include "engine/ModuleRegistry.h"
#include "hosted/gullwind/canvas/GullwindStageModules.h"
#include "hosted/gullwind/engine/GullwindNames.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace brvl_gullwind
{
namespace
{
// Samples between two updates of a voice's slow values. Each stage counts controlCounter from 0 to
// 15 and recomputes only at 0, so at 48 kHz a value is renewed three times per millisecond. The
// amp's ramp factor 0.0625 is 1/16 and has to follow any change here.
constexpr int controlRate = 16;

// Fills in the unit and the step for stageKnob. Knobs here step by 1 unless told otherwise; Cutoff
// passes 0 instead.
ParamInfo knob (const char* id, const char* name, float lo, float hi, float def, int row, const char* unit = "",
                float step = 1.0f)
{
    return stageKnob (id, name, lo, hi, def, row, unit, step);
}

ParamInfo choice (const char* id, const char* name, const juce::StringArray& options, int def, int row, int span = 1)
{
    return stageChoice (id, name, options, def, row, span);
}

const juce::StringArray& legatoNames() { return getOffOnNames(); }

// Length of one LFO cycle in beats, indexed directly by the Division choice, so the entries must
// stay in the order of getLfoDivisionNames. The default index 6 is one beat.
constexpr double divisionBeats[12] = { 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1, 2, 4, 8, 16, 32 };
} // namespace

//==============================================================================
ModuleInfo gullwindEnvInfo()
{
    auto info = gullwindModuleInfo ("env", "Envelope", utilities, 1);
    info.description = "Gullwind's four-level envelope: from Start it rises to Peak over Attack, falls to Knee over Decay, "
                       "settles to Sustain over Settle and goes to End over Release once the key is let go. Levels are "
                       "-99..99 (Env Out -1..1). As the card's amp envelope (Kind Amp) its End is 0 and it decides how "
                       "long a released note sounds; Hold keeps notes from releasing. Delay starts it late (the layer's "
                       "delay), Legato carries a held line's envelope on.";
    info.ports = { PortInfo::controlOut ("envOut", "Env Out") };
    // The ids do not match the labels: "attack", "break" and "release" are the levels Peak, Knee
    // and End, while the ids ending in T are the times. Code that sets parameters by id has to
    // keep the two groups apart.
    info.params = {
        choice ("kind", "Kind", { "Filter", "Amp", "Pitch" }, 0, 0, 2),
        knob ("start", "Start", -99, 99, 0, 1),
        knob ("attack", "Peak", -99, 99, 99, 1),
        knob ("break", "Knee", -99, 99, 99, 1),
        knob ("sustain", "Sustain", -99, 99, 99, 1),
        knob ("release", "End", -99, 99, 0, 1),
        knob ("attackT", "Attack", 0, 99, 0, 2),
        knob ("decayT", "Decay", 0, 99, 40, 2),
        knob ("slopeT", "Settle", 0, 99, 40, 2),
        knob ("releaseT", "Release", 0, 99, 30, 2),
        knob ("delay", "Delay", 0, 5000, 0, 0, "ms"),
        choice ("hold", "Hold", getOffOnNames(), 0, 0),
        choice ("legato", "Legato", legatoNames(), 0, 0),
    };
    return info;
}

// Levels are handed over in panel units, -99 to 99, and times are turned into seconds by
// gullwindPanelTime. It runs at the start of a note and again on every control tick, so a knob
// turned while a note sounds takes effect within 16 samples.
void GullwindEnvModule::loadParams (EnvVoice& v) const noexcept
{
    auto& e = v.envelope;
    e.startLevel = getParamValue (start);
    e.peakLevel = getParamValue (attack);
    e.kneeLevel = getParamValue (knee);
    e.sustainLevel = getParamValue (sustain);
    e.endLevel = getParamValue (end);
    e.attackTime = gullwindPanelTime (getParamValue (attackT));
    e.decayTime = gullwindPanelTime (getParamValue (decayT));
    e.settleTime = gullwindPanelTime (getParamValue (slopeT));
    e.releaseTime = gullwindPanelTime (getParamValue (releaseT));
}

// A carried note returns before anything is restarted, so its envelope goes on from where it is.
// Any other note is put at the Start level, and its envelope starts at once or waits for the
// delay.
void GullwindEnvModule::noteOn (int voice, int, bool)
{
    if (! validVoice (voice))
        return;
    auto& v = records[(size_t) voice];
    const bool carried = beginNote (voice, getParamValue (legato) >= 0.5f);
    v.active = true;
    if (carried)
        return;
    loadParams (v);
    v.envelope.stage = gwnd::Envelope::idle;
    v.envelope.level = v.envelope.startLevel;
    // The delay is read once per note: 10 ms at 48 kHz gives 480 samples. Until it has run out the
    // stage stays idle and the output rests at Start / 99, so a Start of -99 is heard as -1.
    v.delaySamples = (int) (getParamValue (delay) * 0.001 * sampleRate);
    if (v.delaySamples == 0)
        v.envelope.start();
    v.output = v.envelope.level / 99.0f;
}

void GullwindEnvModule::processVoice (int voice, const StereoFrame*, StereoFrame* out)
{
    auto& v = records[(size_t) voice];
    // delaySamples has three states: above 0 the note is still waiting, 0 means the envelope runs,
    // and -1 marks a key let go during the wait. In the last case nothing counts down any more and
    // the output stays at the start level until a new note or a reset.
    if (v.delaySamples != 0)
    {
        if (v.delaySamples > 0 && --v.delaySamples == 0)
        {
            loadParams (v);
            v.envelope.start();
            // Forces the control tick below to run on this very sample, so the envelope moves as
            // soon as the delay ends.
            v.controlCounter = 0;
        }
        if (v.delaySamples != 0)
        {
            out[0] = { v.output, 0.0f };
            return;
        }
    }
    if (v.controlCounter == 0)
    {
        loadParams (v);
        // The envelope advances by the time of a whole control block, 16 / 48000 s at 48 kHz; the
        // result is held for the samples in between.
        v.output = v.envelope.next ((float) (controlRate / sampleRate));
    }
    v.controlCounter = (v.controlCounter + 1) % controlRate;
    out[0] = { v.output, 0.0f };
}

void GullwindEnvModule::noteOff (int voice)
{
    if (! validVoice (voice))
        return;
    CarryingStage::noteOff (voice);
    // The base class is told of the key-up first, even with Hold on; Hold only keeps the envelope
    // itself from being released.
    if (getParamValue (hold) >= 0.5f)
        return;
    auto& v = records[(size_t) voice];
    if (v.delaySamples <= 0)
        v.envelope.release (1.0f);
    else
        v.delaySamples = -1;
}

void GullwindEnvModule::resetVoice (int voice)
{
    if (validVoice (voice))
        records[(size_t) voice] = EnvVoice {};
}

// Estimates how long a released note needs, and only for Kind 1, Amp; other kinds ask for no time.
// The curve is that of gullwindPanelTime with 5 % and 50 ms added: Release 30 is about 22.7 ms and
// gives about 0.074 s, Release 0 gives 0.05 s.
double GullwindEnvModule::getReleaseSeconds() const
{
    if (knobs.empty() || stageInt (knobs[kind]) != 1)
        return 0.0;
    const float r = knobs[releaseT];
    return r > 0.0f ? std::exp (0.1041308 * r) * 0.001 * 1.05 + 0.05 : 0.05;
}

// With Hold on, an amp envelope is not released by noteOff, so the release estimate says nothing
// about its end. The voice then counts as sounding until the envelope goes idle. It reads the
// plain knobs and answers false while there are none.
bool GullwindEnvModule::isVoiceStillSounding (int voice) const
{
    if (voice < 0 || voice >= maxVoices || knobs.empty())
        return false;
    const auto& v = records[(size_t) voice];
    return stageInt (knobs[kind]) == 1 && knobs[hold] >= 0.5f && v.active && ! v.envelope.isIdle();
}

//==============================================================================
ModuleInfo gullwindLfoInfo()
{
    auto info = gullwindModuleInfo ("lfo", "LFO", utilities, 2);
    info.description = "Gullwind's LFO: 18 shapes from triangle to stairs and drifting randoms, a speed or a tempo "
                       "division, Fade In and Delay after the note-on, Offset. Restart starts every note at the same "
                       "phase; off, it runs freely. LFO Out is -1..1, for the depth knobs of the Wave, Filter and Amp.";
    info.ports = { PortInfo::controlOut ("lfoOut", "LFO Out") };
    info.params = {
        choice ("wave", "Shape", gwnd::getLfoWaveNames(), 0, 0, 3),
        knob ("freq", "Speed", 0, 99, 50, 0),
        choice ("key", "Restart", getOffOnNames(), 1, 0),
        choice ("sync", "Sync", getOffOnNames(), 0, 1),
        choice ("div", "Division", gwnd::getLfoDivisionNames(), 6, 1, 2),
        knob ("fade", "Fade In", 0, 99, 0, 1),
        knob ("delay", "Delay", 0, 99, 0, 1),
        knob ("ofs", "Offset", -99, 99, 0, 2),
        choice ("legato", "Legato", legatoNames(), 0, 2),
    };
    return info;
}

// Cycles per second. Synced, beats per second are divided by the beats in a cycle: 120 bpm with a
// division of half a beat gives 2 / 0.5 = 4 Hz. A tempo that is zero, negative or not finite is
// replaced by 120.
double GullwindLfoModule::currentRate() const noexcept
{
    if (getParamValue (sync) >= 0.5f)
    {
        const double bpm = std::isfinite (tempo) && tempo > 0.0 ? tempo : 120.0;
        return (bpm / 60.0) / divisionBeats[std::clamp (stageInt (getParamValue (division)), 0, 11)];
    }
    // Exponential speed curve: 0 gives 0.015 Hz, 50 about 0.7 Hz and 99 about 30 Hz.
    return 0.015 * std::exp (0.07677677 * getParamValue (speed));
}

void GullwindLfoModule::loadParams (LfoVoice& v) const noexcept
{
    v.lfo.shape = std::clamp (stageInt (getParamValue (shape)), 0, 17);
    v.lfo.frequency = (float) currentRate();
    v.lfo.restart = getParamValue (restart) >= 0.5f;
    v.lfo.fadeTime = gullwindPanelTime (getParamValue (fade));
    v.lfo.delayTime = gullwindPanelTime (getParamValue (delay));
    v.lfo.offset = getParamValue (offset) / 99.0f;
}

void GullwindLfoModule::noteOn (int voice, int, bool)
{
    if (! validVoice (voice))
        return;
    auto& v = records[(size_t) voice];
    // A carried note keeps its phase, fade and random sequence, as nothing below is run for it.
    if (beginNote (voice, getParamValue (legato) >= 0.5f))
        return;
    loadParams (v);
    ++noteCounter;
    // Mixes the voice number with a running note count, so successive notes on one voice get
    // different seeds. The arithmetic is unsigned and may wrap.
    v.lfo.randomState = (std::uint32_t) voice * 40503u - noteCounter * 1640531535u;
    float phase = 0.0f;
    if (! v.lfo.restart)
    {
        // One common cycle for every note: the phase a free-running
        // oscillator of this rate has now.
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
        const double cycles = seconds * v.lfo.frequency;
        phase = (float) (cycles - std::floor (cycles));
    }
    // The phase worked out above applies in both modes, so reset is run with restart set to true
    // and the knob's own value is put back afterwards. With Restart on, the phase handed over is
    // 0.
    const bool restartFlag = v.lfo.restart;
    v.lfo.restart = true;
    v.lfo.reset (phase);
    v.lfo.restart = restartFlag;
}

void GullwindLfoModule::processVoice (int voice, const StereoFrame*, StereoFrame* out)
{
    auto& v = records[(size_t) voice];
    if (v.controlCounter == 0)
    {
        // Reloading here lets a running note follow the knobs and the tempo; the output then holds
        // for 16 samples.
        loadParams (v);
        v.output = v.lfo.next ((float) (controlRate / sampleRate));
    }
    v.controlCounter = (v.controlCounter + 1) % controlRate;
    out[0] = { v.output, 0.0f };
}


//==============================================================================
ModuleInfo gullwindFilterInfo()
{
    auto info = gullwindModuleInfo ("filter", "Filter", filters, 3);
    info.description = "A Gullwind layer's filter: a 24 dB resonant low-pass, or a 12 dB low-pass and high-pass in series. "
                       "Cutoff and High-Pass are 0..99 as on the card (30 Hz to 20 kHz); Env In moves them by Env Depth / "
                       "HP Depth, LFO 1 / 2 the cutoff by their depths, velocity and the key by Velocity and Keytrack. "
                       "Input sets the level into the filter.";
    // processVoice reads its inputs in this port order: in[0] is the audio, in[1] the envelope,
    // in[2] and in[3] the two LFOs. Moving a port means changing those indices.
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::controlIn ("lfo1In", "LFO 1"), PortInfo::controlIn ("lfo2In", "LFO 2"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = {
        choice ("fType", "Type", { "Resonant Low-Pass", "Low-Pass + High-Pass" }, 0, 0, 3),
        knob ("fA", "Cutoff", 0, 104, 99, 0, "", 0.0f),
        knob ("fRes", "Resonance", 0, 99, 0, 0),
        knob ("fB", "High-Pass", 0, 99, 0, 1),
        knob ("fTrim", "Input", 0, 99, 90, 1),
        knob ("fKt", "Keytrack", -99, 99, 0, 1),
        knob ("fEgA", "Env Depth", -99, 99, 0, 1),
        knob ("fEgB", "HP Depth", -99, 99, 0, 1),
        knob ("fVelA", "Velocity", -99, 99, 0, 2),
        knob ("fL1A", "LFO1 Cut", -99, 99, 0, 2),
        knob ("fL2A", "LFO2 Cut", -99, 99, 0, 2),
        choice ("legato", "Legato", legatoNames(), 0, 2),
    };
    return info;
}

// The note number is taken over even when the note is carried, so Keytrack follows the new key.
// velocityHeld is set only for a carried note.
void GullwindFilterModule::noteOn (int voice, int note, bool)
{
    if (! validVoice (voice))
        return;
    auto& v = records[(size_t) voice];
    if (beginNote (voice, getParamValue (legato) >= 0.5f))
        v.velocityHeld = true;
    v.note = note;
}

// Clears just the filter memories. Note, velocity and the control counter stay as they are, unlike
// the envelope and amp, which replace their whole record.
void GullwindFilterModule::resetVoice (int voice)
{
    if (! validVoice (voice))
        return;
    records[(size_t) voice].left.clear();
    records[(size_t) voice].right.clear();
}

void GullwindFilterModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    auto& v = records[(size_t) voice];
    if (v.controlCounter == 0)
    {
        // Panel units to Hz, about 0.095 octaves per unit: 0 is 30 Hz, 99 about 20 kHz. The sum of
        // knob and modulation is clamped here, so it may go outside 0..104 before.
        auto hz = [] (float p) { return 30.0f * std::exp2 (0.09494949f * std::clamp (p, 0.0f, 104.0f)); };
        const float env = in[1].left;
        // At full Keytrack a semitone is 0.8777 units, which is 1/12 octave on the curve above:
        // key 72 adds 10.5 units and doubles the cutoff. Key 60 adds nothing.
        const float key = getParamValue (keytrack) / 99.0f * 0.8777f * (float) (v.note - 60);
        // Everything is summed in panel units. At full depth the envelope moves the cutoff by 99
        // units, velocity by 59.4 and each LFO by 49.5 either way.
        const float cut = getParamValue (envDepth) * env + getParamValue (cutoff) + key
                          + getParamValue (velocity) * v.velocity * 0.6f
                          + (getParamValue (lfo1) * in[2].left + getParamValue (lfo2) * in[3].left) * 0.5f;
        const float hp = getParamValue (hpDepth) * env + getParamValue (highPass) + key;
        const float q = std::clamp (getParamValue (resonance) / 99.0f, 0.0f, 1.0f);
        v.left.type = v.right.type = stageInt (getParamValue (fType));
        // If a control input is not finite, the last good coefficients stay in use. The right
        // channel copies the left's coefficients instead of computing them a second time.
        if (std::isfinite (cut) && std::isfinite (hp))
        {
            v.left.setup (hz (cut), hz (hp), q, sampleRate);
            v.right.stageA.setCoefficients (v.left.stageA.g, v.left.stageA.k);
            v.right.stageB.setCoefficients (v.left.stageB.g, v.left.stageB.k);
        }
        const float trim = getParamValue (input);
        // The power is computed only when the value differs from the cached one, which all voices
        // share. The range is 0.3 dB per unit with +3 dB at 99, so the default 90 gives +0.3 dB.
        if (trim != cachedInput)
        {
            cachedInput = trim;
            cachedInputGain = std::pow (10.0f, ((trim - 99.0f) * 0.3f + 3.0f) / 20.0f);
        }
        v.inputGain = cachedInputGain;
    }
    v.controlCounter = (v.controlCounter + 1) % controlRate;
    const float l = v.left.process (in[0].left * v.inputGain);
    // When both input channels are equal the left result serves for both and the right filter is
    // not run.
    const float r = in[0].right == in[0].left ? l : v.right.process (in[0].right * v.inputGain);
    // A filter feeds its output back into its state, so one value that is not finite would stay
    // there. Both channels are cleared and this sample is silent.
    if (! std::isfinite (l) || ! std::isfinite (r))
    {
        v.left.clear();
        v.right.clear();
        out[0] = {};
        return;
    }
    out[0] = { l, r };
}

// Without voices, record 0 is used with full velocity and key 60, so Keytrack adds nothing. The
// values are set on every call because the record is shared with voice 0.
void GullwindFilterModule::process (const StereoFrame* in, StereoFrame* out)
{
    records[0].velocity = 1.0f;
    records[0].note = 60;
    processVoice (0, in, out);
}

//==============================================================================
ModuleInfo gullwindAmpInfo()
{
    auto info = gullwindModuleInfo ("amp", "Amp", utilities, 4);
    info.description = "A Gullwind layer's amp: Env In (the amp envelope, 0..1) on the card's curve, Level, the velocity's "
                       "say (Velocity), LFO 1 / 2 as tremolo by their depths, and Pan. With nothing in Env In it follows "
                       "the key.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::controlIn ("lfo1In", "LFO 1"), PortInfo::controlIn ("lfo2In", "LFO 2"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = {
        knob ("aLvl", "Level", 0, 127, 100, 0),
        knob ("aPan", "Pan", -63, 63, 0, 0),
        knob ("aVel", "Velocity", 0, 99, 50, 0),
        knob ("aL1", "LFO1 Amp", -99, 99, 0, 1),
        knob ("aL2", "LFO2 Amp", -99, 99, 0, 1),
        choice ("legato", "Legato", legatoNames(), 0, 1),
    };
    return info;
}

// The gate opens for carried notes too; it matters only when nothing is plugged into Env In.
void GullwindAmpModule::noteOn (int voice, int, bool)
{
    if (! validVoice (voice))
        return;
    auto& v = records[(size_t) voice];
    if (beginNote (voice, getParamValue (legato) >= 0.5f))
        v.velocityHeld = true;
    v.gate = true;
}

void GullwindAmpModule::noteOff (int voice)
{
    CarryingStage::noteOff (voice);
    if (validVoice (voice))
        records[(size_t) voice].gate = false;
}

void GullwindAmpModule::resetVoice (int voice)
{
    if (validVoice (voice))
        records[(size_t) voice] = AmpVoice {};
}

// Computes a target gain and the pan once per control block, and moves the gain towards the target
// in a straight line from sample to sample.
void GullwindAmpModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    auto& v = records[(size_t) voice];
    if (v.controlCounter == 0)
    {
        // The Velocity knob sets an exponent from 0 to 3. At 0 velocity has no effect; at the
        // default 50 it is about 1.5, so a velocity of 0.5 gives about 0.35. The floor of 0.01
        // keeps very soft notes above zero.
        const float e = 3.0f * getParamValue (velocity) / 99.0f;
        const float vg = std::pow (std::max (v.velocity, 0.01f), e);
        const float env = inputConnected[1] ? in[1].left : (v.gate ? 1.0f : 0.0f);
        // One LFO at full depth swings the factor between 0.5 and 1.5. Both together can reach 0,
        // and the max below stops anything lower from turning the signal's polarity.
        const float tr = (getParamValue (lfo2) * in[3].left + getParamValue (lfo1) * in[2].left) * 0.5f / 99.0f + 1.0f;
        const float shaped = std::clamp (std::isfinite (env) ? env : 0.0f, 0.0f, 1.0f);
        // The envelope is squared, so half its height gives a quarter of the gain.
        float target = getParamValue (level) / 127.0f * vg * shaped * shaped * std::max (tr, 0.0f);
        if (! std::isfinite (target))
            target = 0.0f;
        // A sixteenth of the distance per sample reaches the target just as the next control tick
        // comes, so gain changes, including a gate that closes, do not jump.
        v.gainStep = (target - v.gain) * 0.0625f;
        const float q = std::clamp (getParamValue (pan) / 63.0f, -1.0f, 1.0f);
        // Equal-power pan: the angle runs from 0 to a quarter circle. The factor 1.414 brings the
        // centre back to about 1 on both sides; hard left is 1.414 on the left and 0 on the right.
        const float angle = (q + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
        v.panLeft = std::cos (angle) * 1.414f;
        v.panRight = std::sin (angle) * 1.414f;
    }
    v.controlCounter = (v.controlCounter + 1) % controlRate;
    const float g = v.gain;
    v.gain += v.gainStep;
    out[0] = { in[0].left * g * v.panLeft, in[0].right * g * v.panRight };
}

// Without voices the gate is held open and velocity is full, so with Env In empty the audio passes
// at a steady level.
void GullwindAmpModule::process (const StereoFrame* in, StereoFrame* out)
{
    records[0].velocity = 1.0f;
    records[0].gate = true;
    processVoice (0, in, out);
}
} // namespace brvl_gullwind

using brvl_gullwind::GullwindAmpModule;
using brvl_gullwind::GullwindEnvModule;
using brvl_gullwind::GullwindFilterModule;
using brvl_gullwind::GullwindLfoModule;
using brvl_gullwind::gullwindAmpInfo;
using brvl_gullwind::gullwindEnvInfo;
using brvl_gullwind::gullwindFilterInfo;
using brvl_gullwind::gullwindLfoInfo;
// Ties each module class to the function that describes it. The using lines above are needed
// because these registrations stand outside the namespace.
BRIMVALE_REGISTER_MODULE (GullwindEnvModule, gullwindEnvInfo)
BRIMVALE_REGISTER_MODULE (GullwindLfoModule, gullwindLfoInfo)
BRIMVALE_REGISTER_MODULE (GullwindFilterModule, gullwindFilterInfo)
BRIMVALE_REGISTER_MODULE (GullwindAmpModule, gullwindAmpInfo)
