#include "modules/envutil/DXLFOModule.h"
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
    info.description = "Opaltone's LFO, shared by every note: Speed and Delay follow Opaltone's curves, Delay counts "
                       "from the first key of a phrase and Key Sync restarts the wave on every key. Pitch Out (wave x PMD "
                       "x PMS) goes to the DX Operators' Pitch In, AM Out (x AMD) to their AM In, where each operator's "
                       "AMS sets the depth. Wheel In adds to PMD - patch a Midi Controls' Wheel Out for mod-wheel vibrato.";
    info.category = utilities;
    info.family = 2;
    info.sortOrder = 41;
    info.ownerId = "opaltone";
    info.ports = { PortInfo::controlIn ("wheelIn", "Wheel In"),   PortInfo::controlIn ("ampIn", "Amp In"),
                   PortInfo::controlIn ("holdIn", "Hold In"),     PortInfo::controlOut ("pitchOut", "Pitch Out"),
                   PortInfo::controlOut ("amOut", "AM Out"),      PortInfo::controlOut ("lfoOut", "LFO Out") };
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

float DXLFOModule::speedToHz (int s) noexcept
{
    static constexpr float table[100] = {
        0.062541f, 0.125031f, 0.312393f, 0.43712f,  0.62461f,  0.750694f, 0.93633f,  1.125302f, 1.249609f, 1.436782f,
        1.560915f, 1.752081f, 1.875117f, 2.062494f, 2.247191f, 2.374451f, 2.560492f, 2.686728f, 2.873976f, 2.99895f,
        3.188013f, 3.36984f,  3.500175f, 3.682224f, 3.812065f, 4.0008f,   4.186202f, 4.310716f, 4.50126f,  4.623209f,
        4.814636f, 4.93048f,  5.121901f, 5.315191f, 5.434783f, 5.617346f, 5.750431f, 5.946717f, 6.062811f, 6.248438f,
        6.431695f, 6.564264f, 6.74946f,  6.868132f, 7.052186f, 7.25058f,  7.375719f, 7.556294f, 7.687577f, 7.877738f,
        7.993605f, 8.181967f, 8.372405f, 8.504848f, 8.685079f, 8.810573f, 8.986341f, 9.122423f, 9.300595f, 9.500285f,
        9.607994f, 9.798158f, 9.950249f, 10.11736f, 11.25113f, 11.38433f, 12.56281f, 13.67615f, 13.90434f, 15.09206f,
        16.36661f, 16.63894f, 17.86991f, 19.19386f, 19.42502f, 20.83333f, 21.03492f, 22.50225f, 24.00384f, 24.26007f,
        25.74665f, 27.17391f, 27.5786f,  29.05288f, 30.69368f, 31.19152f, 32.65839f, 34.31709f, 34.67406f, 36.41661f,
        38.1971f,  38.5505f,  40.38772f, 40.7498f,  42.62575f, 44.32624f, 44.8833f,  46.77269f, 48.59087f, 49.26109f,
    };
    return table[juce::jlimit (0, 99, s)];
}

float DXLFOModule::pmsDepth (int p) noexcept
{
    static constexpr float table[8] = { 0.0f, 0.27f, 0.55f, 0.9f, 1.5f, 2.5f, 4.2f, 7.0f };
    return table[juce::jlimit (0, 7, p)];
}

float DXLFOModule::waveValue (int w, float x, float sh) noexcept
{
    switch (w)
    {
        case 1: return 1.0f - 2.0f * x;
        case 2: return 2.0f * x - 1.0f;
        case 3: return x < 0.5f ? 1.0f : -1.0f;
        case 4: return std::sin (juce::MathConstants<float>::twoPi * x);
        case 5: return sh;
        default: return x < 0.5f ? 4.0f * x - 1.0f : 3.0f - 4.0f * x;
    }
}

float DXLFOModule::holdSeconds (int d) noexcept
{
    const float w = (float) d / 99.0f;
    return d == 0 ? 0.0f : 6.0f * w * w;
}

float DXLFOModule::fadeSeconds (int d) noexcept
{
    const float w = (float) d / 99.0f;
    return d == 0 ? 0.0f : 3.0f * w * w + 0.02f;
}

float DXLFOModule::fadeAt (int d, float t) noexcept
{
    const float hold = holdSeconds (d), fadeTime = fadeSeconds (d);
    if (fadeTime <= 0.0f)
        return 1.0f;
    if (t < hold)
        return 0.0f;
    return juce::jmin (1.0f, (t - hold) / fadeTime);
}

void DXLFOModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void DXLFOModule::reset()
{
    keyHeld.fill (false);
    lastVoice = maxVoices;
    phase = 0.0f;
    phraseTime = 0.0f;
}

void DXLFOModule::processVoice (int v, const StereoFrame* in, StereoFrame* out)
{
    if (v <= lastVoice)
    {
        phase += speedToHz (whole (getParamValue (speed), 99)) / (float) sampleRate;
        while (phase >= 1.0f)
        {
            phase -= 1.0f;
            generator = generator * 1664525u + 1013904223u;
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
    const float pitch = pitchDepth * w * pmsDepth (whole (getParamValue (pms), 7)) / 60.0f;

    const float amdValue = getParamValue (amd);
    if (amdValue != amdCachedFor)
    {
        amdCachedFor = amdValue;
        amdCurve = std::pow (juce::jlimit (0.0f, 99.0f, amdValue) / 99.0f, 2.9f);
    }
    const float amDepth = juce::jlimit (0.0f, 1.0f, amdCurve + juce::jmax (in[ampIn].left, 0.0f));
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

void DXLFOModule::resetVoice (int v) { noteOff (v); }

std::unique_ptr<juce::Component> DXLFOModule::createExtraContentComponent()
{
    return std::make_unique<brimvale::dxui::LfoView> (*this);
}

BRIMVALE_REGISTER_MODULE (DXLFOModule, makeDXLFOInfo)
