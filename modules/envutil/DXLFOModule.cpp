/*
 * Turns the knobs and three control inputs into pitch, amplitude and plain wave signals, all taken
 * from one wave that the voices share. processVoice moves the shared phase, phrase clock and fade
 * on for the first voice of a sample, and the later voices of that sample reuse them with their
 * own inputs. This needs voices to be processed in rising index order within each sample. noteOn
 * and noteOff keep a table of held keys, which decides when the fade-in starts again.
 */
#include "modules/envutil/DXLFOModule.h"
#include "modules/envutil/DXEnvelope.h"
#include "engine/ModuleRegistry.h"
#include "modules/envutil/DXViews.h"

#include <cmath>

namespace
{
ModuleInfo makeDXLFOInfo()
{
    ModuleInfo info;
    info.id = "util.dxlfo";
    info.name = "Opaltone - LFO";
    info.description = "The Opaltone's LFO, shared by every note: Speed and Delay follow the hardware's curves, Delay "
                       "counts from the first key of a phrase and Key Sync restarts the wave on every key. Pitch Out (wave "
                       "x PMD x PMS) goes to the DX Operators' Pitch In, AM Out (x AMD) to their AM In, where each "
                       "operator's AMS sets the depth. Wheel In adds to PMD - patch a Midi Controls' Wheel Out for "
                       "mod-wheel vibrato.";
    info.category = utilities;
    info.family = 2;
    info.sortOrder = 41;
    info.ownerId = "opaltone";
    info.ports = { PortInfo::controlIn ("wheelIn", "Wheel In"),   PortInfo::controlIn ("ampIn", "Amp In"),
                   PortInfo::controlIn ("holdIn", "Hold In"),     PortInfo::controlOut ("pitchOut", "Pitch Out"),
                   PortInfo::controlOut ("amOut", "AM Out"),      PortInfo::controlOut ("lfoOut", "LFO Out") };
    // The order must match the Param enum in the header, because getParamValue is called with
    // those enumerators. The card view looks values up by the id strings instead.
    info.params = {
        ParamInfo::makeChoice ("wave", "Wave", DXLFOModule::getWaveNames(), 0, 0, 2),
        ParamInfo ("speed", "Speed", 0.0f, 99.0f, 35.0f, 0, {}, false, 1.0f),
        ParamInfo ("delay", "Delay", 0.0f, 99.0f, 0.0f, 0, {}, false, 1.0f),
        ParamInfo ("pmd", "PMD", 0.0f, 99.0f, 0.0f, 1, {}, false, 1.0f),
        ParamInfo ("amd", "AMD", 0.0f, 99.0f, 0.0f, 1, {}, false, 1.0f),
        ParamInfo::makeStepped ("pms", "PMS", { "0", "1", "2", "3", "4", "5", "6", "7" }, 3, 1),
        ParamInfo::makeChoice ("keySync", "Key Sync", { "Free Run", "Key Sync" }, 1, 1, 2),
    };
    return info;
}

bool isVoice (int v) noexcept { return v >= 0 && v < maxVoices; }
int whole (float v, int hi) noexcept { return juce::jlimit (0, hi, (int) std::round (v)); }
} // namespace

const juce::StringArray& DXLFOModule::getWaveNames()
{
    static const juce::StringArray names { "Triangle", "Saw Down", "Saw Up", "Square", "Sine", "S/H" };
    return names;
}

float DXLFOModule::speedToHz (int s) noexcept { return brimvale::dxLfoSpeedHz (s); }
float DXLFOModule::pmsDepth (int p) noexcept { return brimvale::dxPitchModSensSemitones (p); }
float DXLFOModule::waveValue (int w, float x, float sh) noexcept { return brimvale::dxLfoWave (w, x, sh); }
float DXLFOModule::holdSeconds (int d) noexcept { return brimvale::dxLfoDelayHoldSeconds (d); }
float DXLFOModule::fadeSeconds (int d) noexcept { return brimvale::dxLfoDelayFadeSeconds (d); }

// Both processVoice and LfoView::refresh use this, so the drawn fade-in follows the same ramp as
// the output.
float DXLFOModule::fadeAt (int d, float t) noexcept
{
    return brimvale::dxLfoDelayRamp (brimvale::dxLfoDelayHoldSeconds (d), brimvale::dxLfoDelayFadeSeconds (d), t);
}

void DXLFOModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void DXLFOModule::reset()
{
    keyHeld.fill (false);
    // One past the highest voice index, so the next processVoice call counts as a new sample
    // whichever voice makes it. The random generator is not reseeded here.
    lastVoice = maxVoices;
    phase = 0.0f;
    phraseTime = 0.0f;
}

void DXLFOModule::processVoice (int v, const StereoFrame* in, StereoFrame* out)
{
    // An index that does not rise means a new sample has begun. With voices 2 and 5 sounding, the
    // calls run 2, 5, 2, 5 and only those for 2 advance the wave; a lone voice advances it on each
    // call.
    if (v <= lastVoice)
    {
        phase += speedToHz (whole (getParamValue (speed), 99)) / (float) sampleRate;
        while (phase >= 1.0f)
        {
            phase -= 1.0f;
            generator = generator * 1664525u + 1013904223u;
            // The S/H level changes only when the phase wraps, not when Key Sync sets it to zero.
            // The shift drops the weak low bits, and 0..65535 maps to -1..+1.
            sampleHold = (float) ((generator >> 9) % 65536u) / 32767.5f - 1.0f;
        }
        phraseTime += 1.0f / (float) sampleRate;
        fade = fadeAt (whole (getParamValue (delay), 99), phraseTime);
    }
    lastVoice = v;

    const int waveIndex = (int) std::round (getParamValue (wave));
    const float value = waveValue (waveIndex, phase, sampleHold);
    const float w = value * fade;

    const float pitchDepth = juce::jlimit (0.0f, 1.0f, getParamValue (pmd) / 99.0f + juce::jmax (in[wheelIn].left, 0.0f));
    // Pitch signals are scaled so that 1.0 stands for 60 semitones; a swing of 12 semitones leaves
    // here as 0.2.
    const float pitch = pitchDepth * w * pmsDepth (whole (getParamValue (pms), 7)) / 60.0f;

    const float amdValue = getParamValue (amd);
    // Saves a pow per voice and sample. The cache starts at -1, outside the knob's range, so the
    // first call fills it. AMD 50 gives about 0.14.
    if (amdValue != amdCachedFor)
    {
        amdCachedFor = amdValue;
        amdCurve = std::pow (juce::jlimit (0.0f, 99.0f, amdValue) / 99.0f, 2.9f);
    }
    const float amDepth = juce::jlimit (0.0f, 1.0f, amdCurve + juce::jmax (in[ampIn].left, 0.0f));
    // The wave is moved to 0..1 before the fade, so AM rises from zero during the delay. Hold In
    // is a floor that AMD does not scale: hold 0.3 against an LFO part of 0.2 gives 0.3.
    const float am = juce::jmax (juce::jlimit (0.0f, 1.0f, in[holdIn].left),
                                 juce::jlimit (0.0f, 1.0f, (value * 0.5f + 0.5f) * fade) * amDepth);

    out[0] = { pitch, pitch };
    out[1] = { am, am };
    out[2] = { w, w };
}

void DXLFOModule::noteOn (int v, int, bool)
{
    if (! isVoice (v))
        return;
    // The voice's own flag is left out, so replaying the only held key starts the delay again,
    // while a key added to a held chord does not.
    bool otherHeld = false;
    for (int i = 0; i < maxVoices; ++i)
        otherHeld = otherHeld || (i != v && keyHeld[(size_t) i]);
    if (! otherHeld)
        phraseTime = 0.0f;
    if (getParamValue (keySync) > 0.5f)
        phase = 0.0f;
    keyHeld[(size_t) v] = true;
}

void DXLFOModule::noteOff (int v)
{
    if (isVoice (v))
        keyHeld[(size_t) v] = false;
}

// Clears the held flag so that a voice cut off without a note-off cannot keep the phrase open. The
// shared phase and phrase clock stay as they are.
void DXLFOModule::resetVoice (int v) { noteOff (v); }

std::unique_ptr<juce::Component> DXLFOModule::createExtraContentComponent()
{
    return std::make_unique<brimvale::dxui::LfoView> (*this);
}

BRIMVALE_REGISTER_MODULE (DXLFOModule, makeDXLFOInfo)
