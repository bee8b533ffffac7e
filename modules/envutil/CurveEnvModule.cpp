/*
 * Runs one envelope per voice as a state machine that moves on by one sample per call. Note events
 * only change a voice's stage, its clock and the level it starts from; the per-sample call does
 * the timing, the stage changes and the output. Attack and release both start from the level the
 * voice had, which keeps re-strikes and early releases free of jumps. Each call also publishes the
 * raw level for the card's display.
 */
#include "modules/envutil/CurveEnvModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/envutil/CurveEnvDisplay.h"
#include "modules/envutil/SegmentCurve.h"

namespace
{
ModuleInfo makeCurveEnvInfo()
{
    ModuleInfo info;
    info.id = "util.curveenv";
    info.name = "Curve Env";
    info.description = "A per-voice DAHDSR envelope with a curve on attack, decay and release (0 = straight, negative = "
                       "fast then slow, positive = slow then fast). Amount scales and flips the output, so it can drive an "
                       "amplitude, a cutoff or a Pitch In (20% = an octave there); a strongly negative decay curve is the "
                       "classic kick pitch drop. Velocity sets how much key velocity scales it.";
    info.category = utilities;
    info.sortOrder = 2;
    auto out = PortInfo::controlOut ("envOut", "Env Out");
    out.unipolar = true;
    info.ports = { out };
    // The order must match the Param enum, whose values index this list, and the display reads the
    // first nine entries by the same positions.
    info.params = {
        ParamInfo ("delay", "Delay", 0.0f, 4000.0f, 0.0f, 0, "ms"),
        ParamInfo ("attack", "Attack", 0.1f, 20000.0f, 5.0f, 0, "ms", true),
        ParamInfo ("hold", "Hold", 0.0f, 4000.0f, 0.0f, 0, "ms"),
        ParamInfo ("decay", "Decay", 1.0f, 20000.0f, 400.0f, 0, "ms", true),
        ParamInfo ("sustain", "Sustain", 0.0f, 100.0f, 70.0f, 0, "%"),
        ParamInfo ("release", "Release", 1.0f, 20000.0f, 300.0f, 1, "ms", true),
        ParamInfo ("aCurve", "A Curve", -15.0f, 15.0f, 0.0f, 1),
        ParamInfo ("dCurve", "D Curve", -15.0f, 15.0f, -2.0f, 1),
        ParamInfo ("rCurve", "R Curve", -15.0f, 15.0f, -2.0f, 1),
        ParamInfo ("amount", "Amount", -100.0f, 100.0f, 100.0f, 1, "%", false, 1.0f),
        ParamInfo ("velocity", "Velocity", 0.0f, 100.0f, 0.0f, 2, "%", false, 1.0f),
        ParamInfo::makeChoice ("mode", "Mode", { "Retrigger", "Legato" }, 0, 2, 2),
    };
    return info;
}

bool isVoice (int v) noexcept { return v >= 0 && v < maxVoices; }
} // namespace

void CurveEnvModule::noteOn (int v, int, bool retrigger)
{
    if (! isVoice (v))
        return;
    auto& s = voices[(size_t) v];
    // In Legato (choice 1) a retrigger leaves a sounding envelope where it is. A voice that is
    // idle or already releasing starts again in both modes.
    if (retrigger && getParamValue (mode) > 0.5f && s.stage != Stage::idle && s.stage != Stage::release)
        return;
    // The attack rises from here, so a voice struck again during its release does not drop to zero
    // first.
    s.startLevel = s.level;
    s.time = 0.0;
    // A delay of 0.05 ms or less skips the stage altogether.
    s.stage = getParamValue (delay) > 0.05f ? Stage::delay : Stage::attack;
}

void CurveEnvModule::setVelocity (int v, float vel)
{
    if (isVoice (v))
        voices[(size_t) v].velocity = vel;
}

void CurveEnvModule::noteOff (int v)
{
    if (! isVoice (v))
        return;
    auto& s = voices[(size_t) v];
    // A second note-off is ignored; otherwise the release would start over from its current level
    // and last longer.
    if (s.stage != Stage::idle && s.stage != Stage::release)
    {
        s.startLevel = s.level;
        s.time = 0.0;
        s.stage = Stage::release;
    }
}

void CurveEnvModule::resetVoice (int v)
{
    if (! isVoice (v))
        return;
    auto& s = voices[(size_t) v];
    s.stage = Stage::idle;
    // The velocity is kept; only the envelope's position and levels are cleared.
    s.level = s.startLevel = 0.0f;
    s.time = 0.0;
}

double CurveEnvModule::getReleaseSeconds() const
{
    // Milliseconds to seconds plus a 10 ms margin: a release of 300 ms reports 0.31 s.
    return getParamValue (release) * 0.001 + 0.01;
}

void CurveEnvModule::processVoice (int v, const StereoFrame*, StereoFrame* out)
{
    if (! isVoice (v))
    {
        out[0] = {};
        return;
    }
    auto& s = voices[(size_t) v];
    // One call is one sample. The knobs are read again each time, so turning one affects a segment
    // already under way.
    const double dt = 1.0 / sampleRate;
    const float sus = juce::jlimit (0.0f, 1.0f, getParamValue (sustain) * 0.01f);

    switch (s.stage)
    {
        case Stage::delay:
            // The level is left alone here, so a voice struck again holds its old level until the
            // attack begins.
            s.time += dt;
            if (s.time >= getParamValue (delay) * 0.001)
            {
                s.time = 0.0;
                s.stage = Stage::attack;
            }
            break;

        case Stage::attack:
        {
            s.time += dt;
            // The floor of 0.0001 s keeps the division away from zero.
            const float p = (float) (s.time / juce::jmax (getParamValue (attack) * 0.001, 0.0001));
            if (p >= 1.0f)
            {
                s.level = 1.0f;
                s.time = 0.0;
                s.stage = getParamValue (hold) > 0.05f ? Stage::hold : Stage::decay;
            }
            else
            {
                // Only the distance left to 1 is curved: from a start of 0.4, a curve value of 0.5
                // gives 0.4 + 0.5 * 0.6 = 0.7.
                s.level = s.startLevel + brimvale::segmentCurve (p, getParamValue (aCurve)) * (1.0f - s.startLevel);
            }
            break;
        }

        case Stage::hold:
            s.level = 1.0f;
            s.time += dt;
            if (s.time >= getParamValue (hold) * 0.001)
            {
                s.time = 0.0;
                s.stage = Stage::decay;
            }
            break;

        case Stage::decay:
        {
            s.time += dt;
            const float p = (float) (s.time / juce::jmax (getParamValue (decay) * 0.001, 0.001));
            if (p >= 1.0f)
            {
                s.level = sus;
                s.stage = Stage::sustain;
            }
            else
            {
                // The decay can assume a start of 1 because attack and hold both leave the level
                // there. With sustain at 0.7, a curve value of 0.5 gives 0.85.
                s.level = 1.0f - brimvale::segmentCurve (p, getParamValue (dCurve)) * (1.0f - sus);
            }
            break;
        }

        // Follows the knob sample by sample, without smoothing.
        case Stage::sustain: s.level = sus; break;

        case Stage::release:
        {
            s.time += dt;
            const float p = (float) (s.time / juce::jmax (getParamValue (release) * 0.001, 0.001));
            if (p >= 1.0f)
            {
                s.stage = Stage::idle;
                s.level = 0.0f;
            }
            else
            {
                // Scaled by the level at note-off, so a note let go in mid-attack fades from there
                // and not from the sustain level.
                s.level = (1.0f - brimvale::segmentCurve (p, getParamValue (rCurve))) * s.startLevel;
            }
            break;
        }

        case Stage::idle: s.level = 0.0f; break;
    }

    // Velocity at 0% leaves the gain at 1, and at 100% the gain equals the key velocity. At 50%, a
    // key velocity of 0.5 gives 1 - 0.5 * 0.5 = 0.75.
    const float g = 1.0f - (1.0f - s.velocity) * getParamValue (velocity) * 0.01f;
    const float value = g * s.level * getParamValue (amount) * 0.01f;
    out[0] = { value, value };
    // Stored before velocity and amount apply, so the card's line matches the drawn 0..1 shape
    // even when Amount is negative.
    lastLevel.store (s.level, std::memory_order_relaxed);
}

std::unique_ptr<juce::Component> CurveEnvModule::createExtraContentComponent()
{
    return std::make_unique<CurveEnvDisplay> (*this);
}

BRIMVALE_REGISTER_MODULE (CurveEnvModule, makeCurveEnvInfo)
