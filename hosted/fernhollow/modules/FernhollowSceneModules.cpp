/*
 * Four modules form the ends of a patch: a MIDI-driven gate, a set of five scene controls, a block
 * reverb and a final width and level stage. Each pairs an info function, which declares its ports
 * and parameters, with a process method that handles one stereo frame per call. Process reads
 * parameters by position, so the lists and the indices have to agree. The gate splits its work:
 * handleMidi records held notes and a target, and process turns them into an envelope and control
 * signals. The reverb gathers frames into blocks and plays each result back during the next one.
 */
#include "hosted/fernhollow/modules/FernhollowSceneModules.h"

#include "engine/ModuleRegistry.h"
#include "hosted/fernhollow/modules/FernhollowStageModules.h"

#include <cmath>

namespace brvl_fernhollow
{
ModuleInfo fernhollowGateModuleInfo()
{
    auto info = fernhollowStageModuleInfo ("gate", "Gate", utilities, 3);
    info.description = "Fernhollow's MIDI gate: a held note opens the scene over Attack, letting go closes it over "
                       "Release, and Velocity sets how much the note's velocity counts. Audio In -> Out is the "
                       "fields' sum, gated. Trig Out restarts the fields when a note opens a silent gate, Gate Out "
                       "stops them while it is shut, Pitch Out transposes them (Gated + Pitch: semitones from Root, "
                       "times Pitch Amt).";
    // FernhollowGateModule::prepare looks these ids up by name, except the MIDI input, so renaming
    // one here means renaming it there too.
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"),       PortInfo::audioIn ("audioIn", "Audio In"),
                   PortInfo::audioOut ("audioOut", "Audio Out"), PortInfo::controlOut ("gateOut", "Gate Out"),
                   PortInfo::controlOut ("trigOut", "Trig Out"), PortInfo::controlOut ("pitchOut", "Pitch Out") };
    auto mode = ParamInfo::makeChoice ("midimode", "MIDI", { "Free Run", "Gated", "Gated + Pitch" }, 1, 0, 2);
    mode.modulatable = false;
    // Process reads these as 0 to 5 in this order; a new parameter belongs at the end unless those
    // indices move with it.
    info.params = { mode,
                    ParamInfo ("midiattack", "Attack", 0.001f, 8.0f, 0.35f, 0, "s", true),
                    ParamInfo ("midirelease", "Release", 0.005f, 20.0f, 1.6f, 0, "s", true),
                    ParamInfo ("midivel", "Velocity", 0.0f, 1.0f, 0.4f, 1),
                    ParamInfo ("midiroot", "Root", 0.0f, 127.0f, 60.0f, 1, {}, false, 1.0f),
                    ParamInfo ("midipitchamt", "Pitch Amt", 0.0f, 1.0f, 1.0f, 1) };
    return info;
}

ModuleInfo fernhollowClimateModuleInfo()
{
    auto info = fernhollowStageModuleInfo ("climate", "Climate", utilities, 4);
    info.description = "Fernhollow's climate - temperature, humidity, time of day, the acoustic niche and the weather "
                       "- for the whole scene: each output sets the knob it is cabled to (a field's climate, the "
                       "habitat's weather) to this module's value, so one knob turns every field. Cable an LFO into "
                       "these knobs and the day goes by.";
    // Output i carries parameter i, so ports and parameters must keep the same order.
    info.ports = { PortInfo::controlOut ("temperature", "Temp"), PortInfo::controlOut ("humidity", "Humidity"),
                   PortInfo::controlOut ("timeofday", "Time of Day"), PortInfo::controlOut ("niche", "Niche"),
                   PortInfo::controlOut ("weather", "Weather") };
    info.params = { ParamInfo ("temperature", "Temp", -5.0f, 42.0f, 22.0f, 0, "C"),
                    ParamInfo ("humidity", "Humidity", 0.0f, 1.0f, 0.5f, 0),
                    ParamInfo ("timeofday", "Time of Day", 0.0f, 1.0f, 0.75f, 0),
                    ParamInfo ("niche", "Niche", 0.0f, 1.0f, 0.0f, 1),
                    ParamInfo ("weather", "Weather", 0.0f, 1.0f, 0.45f, 1) };
    return info;
}

ModuleInfo fernhollowHabitatModuleInfo()
{
    auto info = fernhollowStageModuleInfo ("habitat", "Habitat", effects, 1);
    info.description = "Fernhollow's habitat: a short, dense, heavily damped FDN ambience - forest sound is diffusion "
                       "and absorption more than a long tail. With Weather up, the gusts move the canopy: the damping "
                       "drops and the ambience brightens and stirs.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("habsize", "Size", 0.0f, 1.0f, 0.5f, 0), ParamInfo ("habdamping", "Damping", 0.0f, 1.0f, 0.65f, 0),
                    ParamInfo ("habmix", "Mix", 0.0f, 1.0f, 0.2f, 0), ParamInfo ("weather", "Weather", 0.0f, 1.0f, 0.45f, 0) };
    return info;
}

ModuleInfo fernhollowOutputModuleInfo()
{
    auto info = fernhollowStageModuleInfo ("output", "Output", utilities, 2);
    info.description = "Fernhollow's end: stereo Width (0 = mono, 2 = extra wide) and the Output level into the "
                       "plugin's gentle tanh limiter.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("width", "Width", 0.0f, 2.0f, 1.0f, 0), ParamInfo ("output", "Output", 0.0f, 2.0f, 1.0f, 0) };
    return info;
}

//==============================================================================
void FernhollowGateModule::releaseAll() noexcept
{
    // The envelope is left alone, so the sound still fades over Release instead of cutting off. A
    // velocity of 0 marks a note as not held.
    heldVelocity.fill (0);
    heldCount = 0;
    gateTarget = 0.0f;
}

void FernhollowGateModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    if (info != nullptr)
    {
        // A negative lookup result becomes 0, so process never indexes before the start of its
        // frame arrays.
        audioIn = juce::jmax (0, info->getInputIndex ("audioIn"));
        audioOut = juce::jmax (0, info->getOutputIndex ("audioOut"));
        gateOut = juce::jmax (0, info->getOutputIndex ("gateOut"));
        trigOut = juce::jmax (0, info->getOutputIndex ("trigOut"));
        pitchOut = juce::jmax (0, info->getOutputIndex ("pitchOut"));
    }
}

void FernhollowGateModule::reset()
{
    // Unlike allNotesOff, this also drops the envelope to zero and discards a waiting trigger, so
    // no tail survives.
    releaseAll();
    envelope = 0.0f;
    triggerPending = false;
}

void FernhollowGateModule::allNotesOff() { releaseAll(); }

void FernhollowGateModule::handleMidi (const juce::MidiMessage& m)
{
    // JUCE reports a note-on with velocity 0 as a note-off, so such messages take the second
    // branch.
    if (m.isNoteOn())
    {
        const int note = m.getNoteNumber();
        // Tested before the count rises: only a note that arrives with none held asks for a
        // trigger, and overlapping notes do not restart the fields.
        if (heldCount == 0)
            triggerPending = true;
        // A repeated note-on for a held note is not counted again, so a single note-off still
        // releases it.
        if (heldVelocity[(size_t) note] == 0)
            ++heldCount;
        // The floor of 1 keeps a held note distinct from the 0 that means released.
        heldVelocity[(size_t) note] = juce::jlimit (1, 127, (int) ((float) m.getVelocity() / 127.0f * 127.0f));
        lastNoteOn = note;
        gateTarget = 1.0f;
    }
    else if (m.isNoteOff())
    {
        const int note = m.getNoteNumber();
        // A note-off for a note that is not held leaves the count alone; otherwise it could close
        // the gate under another held note.
        if (heldVelocity[(size_t) note] != 0)
        {
            heldVelocity[(size_t) note] = 0;
            heldCount = juce::jmax (heldCount - 1, 0);
        }
        if (heldCount == 0)
            gateTarget = 0.0f;
    }
    else if (m.isControllerOfType (123) || m.isControllerOfType (120))
        releaseAll();
}

void FernhollowGateModule::process (const StereoFrame* in, StereoFrame* out)
{
    const int mode = (int) std::round (getParamValue (0));
    const StereoFrame audio = in[audioIn];
    // Free Run passes the audio through with the gate output open. Clearing the pending trigger
    // keeps a note played here from firing late when the mode changes.
    if (mode == 0)
    {
        out[audioOut] = audio;
        out[gateOut] = { 1.0f, 1.0f };
        out[trigOut] = { 0.0f, 0.0f };
        out[pitchOut] = { 0.0f, 0.0f };
        triggerPending = false;
        return;
    }
    // Times become lengths in samples: at 48 kHz an Attack of 0.35 s gives 16800, so each frame
    // adds 1/16800. The minimum of 1 keeps the divisions below finite.
    const float a = juce::jmax ((float) (getParamValue (1) * sampleRate), 1.0f);
    const float r = juce::jmax ((float) (getParamValue (2) * sampleRate), 1.0f);
    if (gateTarget > envelope)
        envelope += 1.0f / a;
    else
        envelope -= 1.0f / r;
    envelope = juce::jlimit (0.0f, 1.0f, envelope);
    const float velocity = getParamValue (3);
    // Once the newest note is released the last gain stays, so the tail does not jump in level.
    // With Velocity at 0.4, a stored velocity of 64 gives 64 * 0.4 / 127 + 0.6, about 0.80.
    if (heldVelocity[(size_t) lastNoteOn] > 0)
        velocityGain = (float) heldVelocity[(size_t) lastNoteOn] * velocity / 127.0f + (1.0f - velocity);
    // A smoothstep curve rounds both ends of the linear ramp: 0.25 becomes about 0.156, while 0.5
    // stays 0.5.
    const float g = envelope * envelope * (3.0f - 2.0f * envelope) * velocityGain;
    out[audioOut] = { audio.left * g, audio.right * g };
    // The target opens the gate output at once, before the envelope has grown, and the envelope
    // holds it open through the release until it falls to 0.0001.
    const float gate = envelope > 1.0e-4f || gateTarget > 0.0f ? 1.0f : 0.0f;
    out[gateOut] = { gate, gate };
    // The trigger lasts exactly one frame, since the flag is cleared as soon as it is read.
    const float trig = triggerPending ? 1.0f : 0.0f;
    triggerPending = false;
    out[trigOut] = { trig, trig };
    // The last note stays in use after its release, so the tail keeps its pitch. Note 67 with Root
    // 60 and Pitch Amt 0.5 gives 3.5.
    const float pitch = mode == 2 ? ((float) lastNoteOn - std::round (getParamValue (4))) * getParamValue (5) : 0.0f;
    out[pitchOut] = { pitch, pitch };
}

//==============================================================================
void FernhollowClimateModule::process (const StereoFrame*, StereoFrame* out)
{
    for (int i = 0; i < 5; ++i)
    {
        // Values leave as a 0 to 1 position within the parameter's range: 22 between -5 and 42
        // becomes 27 / 47, about 0.57. An empty range yields 0 instead of dividing by zero.
        const float span = paramMax[(size_t) i] - paramMin[(size_t) i];
        const float v = span > 0.0f ? (getParamValue (i) - paramMin[(size_t) i]) / span : 0.0f;
        out[i] = { v, v };
    }
}

//==============================================================================
void FernhollowHabitatModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reverb.prepare (newSampleRate, blockSize);
    habitatGust.prepare (newSampleRate);
    habitatGust.countdown = 0;
    reverb.reset();
    // Cleared buffers and a zero position make the first block of output silent and keep old audio
    // from returning.
    blockLeft.fill (0.0f);
    blockRight.fill (0.0f);
    ringLeft.fill (0.0f);
    ringRight.fill (0.0f);
    blockPos = 0;
}

void FernhollowHabitatModule::process (const StereoFrame* in, StereoFrame* out)
{
    const auto p = (size_t) blockPos;
    blockLeft[p] = in[0].left;
    blockRight[p] = in[0].right;
    // The previous block's result is read before the code below can overwrite it, so the module's
    // output lags its input by blockSize frames.
    out[0] = { ringLeft[p], ringRight[p] };
    if (++blockPos < blockSize)
        return;
    blockPos = 0;
    // Parameters are read once per block. A Weather of 0.45 and a gust value of 1 lower Damping by
    // 0.099, from 0.65 to 0.551; the clamp below keeps the result within 0 to 1.
    const float drop = getParamValue (3) * habitatGust.value * 0.22f;
    reverb.setParameters (getParamValue (0), juce::jlimit (0.0f, 1.0f, getParamValue (1) - drop), getParamValue (2));
    habitatGust.advance (blockSize, sampleRate);
    reverb.process (blockLeft.data(), blockRight.data(), blockSize);
    for (size_t i = 0; i < (size_t) blockSize; ++i)
    {
        // The reverb worked in place on the block buffers. NaN or infinite samples are replaced
        // with silence so they do not reach later modules.
        ringLeft[i] = std::isfinite (blockLeft[i]) ? blockLeft[i] : 0.0f;
        ringRight[i] = std::isfinite (blockRight[i]) ? blockRight[i] : 0.0f;
    }
}

//==============================================================================
void FernhollowOutputModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Counted in steps: seconds times the rate can land a step short.
    const int steps = (int) std::floor (0.02 * newSampleRate);
    widthSmoother.reset (steps);
    levelSmoother.reset (steps);
    // Setting current and target together starts both at the knob positions, without a ramp when
    // playback begins.
    widthSmoother.setCurrentAndTargetValue (getParamValue (0));
    levelSmoother.setCurrentAndTargetValue (getParamValue (1));
}

void FernhollowOutputModule::process (const StereoFrame* in, StereoFrame* out)
{
    widthSmoother.setTargetValue (getParamValue (0));
    levelSmoother.setTargetValue (getParamValue (1));
    // Each smoother moves one step per frame, so it must be read exactly once per call or its ramp
    // changes length.
    const float w = widthSmoother.getNextValue();
    const float g = levelSmoother.getNextValue() * 4.2f;
    const float mid = (in[0].left + in[0].right) * 0.5f;
    // Only the difference between the channels is scaled. Left 0.4 and right 0.2 at width 2 become
    // 0.5 and 0.1 before gain; at width 0 both are 0.3.
    const float side = (in[0].left - in[0].right) * 0.5f * w;
    // tanh keeps both channels within -1 to 1 however high the gain.
    out[0] = { std::tanh ((mid + side) * g), std::tanh ((mid - side) * g) };
}
} // namespace brvl_fernhollow

namespace
{
using brvl_fernhollow::fernhollowClimateModuleInfo;
using brvl_fernhollow::fernhollowGateModuleInfo;
using brvl_fernhollow::fernhollowHabitatModuleInfo;
using brvl_fernhollow::fernhollowOutputModuleInfo;
using brvl_fernhollow::FernhollowClimateModule;
using brvl_fernhollow::FernhollowGateModule;
using brvl_fernhollow::FernhollowHabitatModule;
using brvl_fernhollow::FernhollowOutputModule;
} // namespace

// The macros are given bare names, which the using-declarations above bring in from
// brvl_fernhollow.
BRIMVALE_REGISTER_MODULE (FernhollowGateModule, fernhollowGateModuleInfo)
BRIMVALE_REGISTER_MODULE (FernhollowClimateModule, fernhollowClimateModuleInfo)
BRIMVALE_REGISTER_MODULE (FernhollowHabitatModule, fernhollowHabitatModuleInfo)
BRIMVALE_REGISTER_MODULE (FernhollowOutputModule, fernhollowOutputModuleInfo)
