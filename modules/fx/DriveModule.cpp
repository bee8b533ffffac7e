#include "modules/fx/DriveModule.h"
#include "engine/ModuleRegistry.h"

#include <algorithm>
#include <cmath>

namespace brimvale
{
DriveStage::DriveStage() { reset(); }

void DriveStage::prepare (double rate) noexcept
{
    sampleRate = (float) rate;
    float sum = 0.0f;
    for (int i = 0; i < taps; ++i)
    {
        const float e = (float) (i - 15);
        const float s = std::abs (e) < 0.000001f ? 0.5f : std::sin (e * 1.5707964f) / (e * 3.1415927f);
        const float w = 0.42f - 0.5f * std::cos (6.2831855f * (float) i / 30.0f)
                        + 0.08f * std::cos (12.566371f * (float) i / 30.0f);
        fir[i] = s * w;
        sum += fir[i];
    }
    for (auto& h : fir)
        h /= sum;

    const float fs = sampleRate;
    aTone = 1.0f - std::exp (-5026.5483f / fs);
    aEnv = 1.0f - std::exp (-1.0f / (0.3f * fs));
    aGain = 1.0f - std::exp (-1.0f / (0.05f * fs));
    aDc = 1.0f - std::exp (-75.398224f / fs);
    reset();
}

void DriveStage::reset() noexcept
{
    std::fill (std::begin (upRing), std::end (upRing), 0.0f);
    std::fill (std::begin (downRing), std::end (downRing), 0.0f);
    std::fill (std::begin (dryRing), std::end (dryRing), 0.0f);
    upIndex = downIndex = dryIndex = 0;
    preLow = postLow = dcState = tapeState = crushHeld = 0.0f;
    crushPhase = 1.0f;
    powerIn = powerOut = 0.000001f;
    autoGain = 1.0f;
}

// Writes v, returns the FIR over the ring (newest first), advances.
static float firStep (float* ring, int& index, const float* h, float v, bool evaluate) noexcept
{
    constexpr int taps = 31;
    ring[index] = ring[index + taps] = v;
    float sum = 0.0f;
    if (evaluate)
    {
        // Four running sums keep the multiply-adds independent of each other.
        const float* newest = ring + index + taps;
        float part[4] = {};
        for (int k = 0; k < 28; k += 4)
            for (int j = 0; j < 4; ++j)
                part[j] += h[k + j] * newest[-(k + j)];
        sum =
            (part[0] + part[1]) + (part[2] + part[3]) + h[28] * newest[-28] + h[29] * newest[-29] + h[30] * newest[-30];
    }
    index = (index + 1) % taps;
    return sum;
}

const DriveStage::Derived& DriveStage::derive (const DriveSettings& s) noexcept
{
    const float drive = std::clamp (s.drive, 0.0f, 1.0f), tone = std::clamp (s.tone, -1.0f, 1.0f);
    const float bias = std::clamp (s.bias, 0.0f, 1.0f);
    if (bias != derived.bias)
    {
        derived.bias = bias;
        derived.tubeOffset = std::tanh (0.6f * bias);
    }
    if (drive != derived.drive || tone != derived.tone || s.outputDb != derived.outputDb)
    {
        derived.drive = drive;
        derived.tone = tone;
        derived.outputDb = s.outputDb;
        derived.gain = std::pow (10.0f, 1.6f * drive);
        derived.tilt = std::pow (2.0f, 1.5f * tone);
        derived.crushStep = std::pow (0.04f, drive);
        derived.crushLevels = std::pow (2.0f, 16.0f - 13.0f * drive);
        derived.loudness = std::pow (1.0f + (derived.gain - 1.0f) * 0.35f, -0.75f);
        derived.output = std::pow (10.0f, s.outputDb / 20.0f);
    }
    return derived;
}

float DriveStage::upsample (float v) noexcept { return firStep (upRing, upIndex, fir, v, true); }

float DriveStage::downsample (float v, bool evaluate) noexcept
{
    return firStep (downRing, downIndex, fir, v, evaluate);
}

float DriveStage::shape (float v, const DriveSettings& s) noexcept
{
    const float b = std::clamp (s.bias, 0.0f, 1.0f);
    switch (s.mode)
    {
        case DriveSettings::tape: tapeState += (v - tapeState) * 0.5f; return 0.6366f * std::atan (1.5708f * tapeState);
        case DriveSettings::fuzz:
        {
            const float vf = 1.5f * v, c = 1.0f - 0.4f * b;
            return vf > c ? c - 0.15f * std::sin (std::min (vf - c, 3.0f)) : std::max (vf, -1.0f);
        }
        case DriveSettings::tube:
        default: return std::tanh (v + 0.6f * b) - derive (s).tubeOffset;
    }
}

float DriveStage::process (float x, const DriveSettings& s) noexcept
{
    const auto& d = derive (s);
    const float g = d.gain, f = d.tilt;

    preLow += (x - preLow) * aTone;
    const float t = preLow / f + (x - preLow) * f;

    float y;
    if (s.mode == DriveSettings::crush)
    {
        crushPhase += d.crushStep;
        if (crushPhase >= 1.0f)
        {
            crushPhase -= 1.0f;
            crushHeld = std::round (d.crushLevels * std::tanh (g * t)) / d.crushLevels;
        }
        y = crushHeld;
    }
    else
    {
        const float c1 = shape (upsample (2.0f * g * t), s);
        const float c2 = shape (upsample (0.0f), s);
        downsample (c1, false);
        y = downsample (c2, true);
    }

    postLow += (y - postLow) * aTone;
    const float a = postLow * f + (y - postLow) / f;

    dcState += (a - dcState) * aDc;
    float out = d.loudness * (a - dcState);

    if (s.autoGain)
    {
        powerIn += aEnv * (x * x - powerIn);
        powerOut += aEnv * (out * out - powerOut);
        const float r = std::clamp (std::sqrt ((powerIn + 0.000000001f) / (powerOut + 0.000000001f)), 0.1f, 4.0f);
        autoGain += (r - autoGain) * aGain;
        out *= autoGain;
    }

    const float wet = out * d.output;
    dryRing[dryIndex] = x;
    const float dry = s.mode == DriveSettings::crush ? x : dryRing[(dryIndex - curveLatency + 32) % 32];
    dryIndex = (dryIndex + 1) % 32;
    return dry + (wet - dry) * std::clamp (s.mix, 0.0f, 1.0f);
}

//==============================================================================
namespace
{
enum Param
{
    pMode,
    pDrive,
    pTone,
    pBias,
    pMix,
    pOutput,
    pAutoGain
};
} // namespace

static ModuleInfo makeDriveInfo()
{
    ModuleInfo m;
    m.id = "fx.drive";
    m.name = "Drive";
    m.description =
        "Distortion with character: Tube (Bias adds even harmonics), Tape (soft, darker as it is pushed), Fuzz "
        "(hard, asymmetric) or Crush (sample-rate and bit reduction). Tone drives the top or the low end harder "
        "and tilts back after the curve. Twice oversampled; Auto Gain keeps the loudness, so Drive changes the "
        "colour, Output trims.";
    m.category = effects;
    m.sortOrder = 13;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto mode = ParamInfo::makeChoice ("mode", "Mode", { "Tube", "Tape", "Fuzz", "Crush" }, 0, 0, 2);
    // The curve modes delay the signal and Crush does not: a change recompiles
    // so the reported latency follows.
    mode.rebuildsGraph = true;
    m.params.push_back (mode);
    m.params.push_back (ParamInfo ("drive", "Drive", 0.0f, 100.0f, 35.0f, 0, "%", false, 0.1f));
    m.params.push_back (ParamInfo ("tone", "Tone", -100.0f, 100.0f, 0.0f, 0, {}, false, 0.1f));
    m.params.push_back (ParamInfo ("bias", "Bias", 0.0f, 100.0f, 25.0f, 0, "%", false, 0.1f));
    m.params.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 1, "%", false, 0.1f));
    m.params.push_back (ParamInfo ("output", "Output", -24.0f, 12.0f, 0.0f, 1, "dB", false, 0.1f));
    auto autoGain = ParamInfo::makeChoice ("autogain", "Auto Gain", { "Off", "On" }, 1, 1, 1);
    autoGain.modulatable = false;
    m.params.push_back (autoGain);
    return m;
}

namespace
{
class DriveModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        for (auto& s : stages)
            s.prepare (newSampleRate);
    }

    void reset() override
    {
        for (auto& s : stages)
            s.reset();
    }

    int getLatencySamples() const override
    {
        if (knobs.empty())
            return DriveStage::curveLatency;
        return juce::jlimit (0, 3, (int) std::round (knobs[pMode])) == DriveSettings::crush ? 0
                                                                                            : DriveStage::curveLatency;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (--controlCounter < 0)
        {
            controlCounter = 15;
            settings.mode = juce::jlimit (0, 3, (int) std::round (getParamValue (pMode)));
            settings.drive = getParamValue (pDrive) * 0.01f;
            settings.tone = getParamValue (pTone) * 0.01f;
            settings.bias = getParamValue (pBias) * 0.01f;
            settings.mix = getParamValue (pMix) * 0.01f;
            settings.outputDb = getParamValue (pOutput);
            settings.autoGain = knobs[pAutoGain] >= 0.5f;
        }

        const float left = stages[0].process (in[0].left, settings);
        const float right = stages[1].process (in[0].right, settings);
        if (! std::isfinite (left) || ! std::isfinite (right))
        {
            reset();
            out[0] = {};
            return;
        }
        out[0] = { left, right };
    }

private:
    DriveStage stages[2];
    DriveSettings settings;
    int controlCounter = 0;
};

} // namespace

BRIMVALE_REGISTER_MODULE (DriveModule, makeDriveInfo)

} // namespace brimvale
