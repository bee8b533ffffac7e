/*
 * Runs a bank of peaking filters in series on each stereo channel and registers it as a canvas
 * module. Every 32 samples process() calls controlTick(), which reads the parameters, advances the
 * glides, plans the tines and turns the plan into coefficients; between ticks runChannel() uses
 * those unchanged. Both channels share the coefficients, the wet switch and the limiter, but each
 * has its own filter memory. The importer places one such module and copies a plugin's settings
 * into it.
 */
#include "hosted/midtine/MidtineBankModule.h"

#include "engine/ModuleRegistry.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_midtine
{
namespace
{
constexpr const char* pluginId = "midtine";
// Same order as the Param enum, because prepare() looks up index[i] from paramIds[i]. A name moved
// in one list alone would feed a knob's value to the wrong setting.
const char* const paramIds[] = { "freq",        "gain",       "amount",   "q",       "damp",    "spreadMode",
                                 "spreadHz",    "spreadRatio", "smoothTime", "freqMode", "wetOnly", "hardLimiter" };
} // namespace

ModuleInfo midtineBankModuleInfo()
{
    ModuleInfo info;
    info.id = "plugin.midtine.bank";
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, "Comb Bank");
    info.description = "Midtine whole: a bell filter at Center with Count more pairs mirrored around it, spaced by Hz "
                       "(linear) or by a ratio (multiplicative), Damp fading the outer ones. Wrap and Mirror fold "
                       "peaks that leave 20 Hz - 20 kHz back in. Smooth glides the knobs.";
    info.category = filters;
    info.sortOrder = 400;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    // buildModulesFromHostedInstance refers to these two port ids by text, so they must be renamed
    // together.
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = {
        ParamInfo ("freq", "Center", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true),
        ParamInfo ("gain", "Gain", -24.0f, 24.0f, 0.0f, 0, "dB"),
        ParamInfo ("amount", "Count", 0.0f, 64.0f, 2.0f, 0, {}, false, 1.0f),
        ParamInfo ("q", "Q", 10.0f, 1000.0f, 10.0f, 0, {}, true),
        ParamInfo ("damp", "Damp", 0.0f, 1.0f, 0.5f, 0),
        ParamInfo::makeChoice ("spreadMode", "Spread", { "Linear", "Multiplicative" }, 0, 1, 2),
        ParamInfo ("spreadHz", "Spread Hz", 10.0f, 2000.0f, 100.0f, 1, "Hz", true).showWhen ("spreadMode", 0.0f),
        ParamInfo ("spreadRatio", "Spread Ratio", 1.01f, 10.0f, 1.05f, 1, {}, true).showWhen ("spreadMode", 1.0f),
        ParamInfo ("smoothTime", "Smooth", 0.0f, 2000.0f, 1.0f, 1, "ms"),
        ParamInfo::makeChoice ("freqMode", "Freq Mode", { "Regular", "Wrap", "Mirror" }, 0, 2, 2),
        brimvale::plugins::makeOffOnParam ("wetOnly", "Wet Only", 0, 2),
        brimvale::plugins::makeOffOnParam ("hardLimiter", "Limiter", 1, 2),
    };
    return info;
}

void MidtineBankModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    for (int i = 0; i < paramCount; ++i)
        index[(size_t) i] = findParamIndex (paramIds[i]);
    glides.forgetTime();
    // Zero makes the first process() call run a control tick, so coefficients are laid out at the
    // new rate before a sample is filtered.
    countdown = 0;
    clearStates();
}

// Clears the filter memory alone; coefficients, glides and the countdown carry on.
void MidtineBankModule::reset() { clearStates(); }

void MidtineBankModule::clearStates() noexcept
{
    for (auto& channel : states)
        channel.fill ({});
}

int MidtineBankModule::soundingSections() const noexcept
{
    int n = 0;
    for (int i = 0; i < used; ++i)
        n += sections[(size_t) i].active ? 1 : 0;
    return n;
}

void MidtineBankModule::controlTick() noexcept
{
    // A parameter that was not found, or whose value is not finite, is replaced by the fallback.
    // The fallbacks repeat the defaults in midtineBankModuleInfo().
    auto value = [this] (Param p, float fallback) {
        const int i = index[(size_t) p];
        const float v = i >= 0 ? getParamValue (i) : fallback;
        return std::isfinite (v) ? v : fallback;
    };
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;

    glides.retime (value (smoothTimeParam, 1.0f), rate);
    glides.setTargets ({ value (gainParam, 0.0f), value (freqParam, 1000.0f), value (qParam, 10.0f),
                         value (dampParam, 0.5f), value (spreadHzParam, 100.0f), value (spreadRatioParam, 1.05f) });

    TineLayout layout;
    // The count is clamped first and then cut to a whole number, so 2.9 gives 2 pairs.
    layout.perSide = (int) juce::jlimit (0.0f, (float) maxTinesPerSide, value (amountParam, 2.0f));
    layout.multiplicative = value (spreadModeParam, 0.0f) > 0.5f;
    wetOnly = value (wetOnlyParam, 0.0f) > 0.5f;
    const bool limiterSwitch = value (hardLimiterParam, 1.0f) > 0.5f;
    layout.foldMode = juce::jlimit (0, 2, (int) value (freqModeParam, 0.0f));
    // 32 is the number of samples between two ticks as counted in process(); changing one without
    // the other would alter the glide times.
    const auto glided = glides.advance (32, layout.multiplicative);
    const float gain = glided.gainDb, centre = glided.centreHz, q = glided.q, damp = glided.damp;
    layout.spread = glided.spread;
    layout.centreHz = centre;
    layout.damp = damp;
    layout.topHz = bandTopHz (rate);

    used = planTines (layout, plan);
    // Runs over the whole capacity rather than just `used`, so sections left from a larger plan
    // become inactive.
    for (int i = 0; i < tineCapacity; ++i)
    {
        auto& s = sections[(size_t) i];
        const auto& tine = plan[(size_t) i];
        s.active = i < used && tine.state == Tine::sounding;
        // The weight scales the gain in decibels: 0.5 at 12 dB makes a 6 dB bell.
        if (s.active)
            s.c = designTine (rate, tine.frequencyHz, q, tine.weight * gain);
    }

    const auto limit = outputCeilingFor (layout.multiplicative, layout.foldMode);
    // Some pairings of spread and fold mode force the limiter on whatever the switch says.
    limiterOn = limiterSwitch || limit.forced;
    ceiling = limit.ceiling;
}

// Sends one sample through the sections in order, each taking the output of the one before, so
// their gains add up in decibels.
float MidtineBankModule::runChannel (float x, std::array<State, tineCapacity>& channel) noexcept
{
    float y = x;
    for (int i = 0; i < used; ++i)
    {
        auto& st = channel[(size_t) i];
        const auto& s = sections[(size_t) i];
        if (! s.active)
        {
            // An inactive section passes the signal on and forgets its memory, so it starts from
            // silence when it sounds again instead of releasing an old tail.
            st = {};
            continue;
        }
        const float m = s.c.b0 * y + st.s1;
        // s1 needs the previous sample's s2, so it has to be updated before s2 is overwritten.
        st.s1 = s.c.b1 * y - s.c.a1 * m + st.s2;
        st.s2 = s.c.b2 * y - s.c.a2 * m;
        y = m;
    }
    // Subtracting the input leaves just what the bells changed; with all gains at 0 dB that is
    // nearly silence. It comes before the limiter, so the ceiling holds for the difference signal.
    if (wetOnly)
        y -= x;
    if (limiterOn)
        y = juce::jlimit (-ceiling, ceiling, y);
    if (! std::isfinite (y))
    {
        // A NaN or infinity would stay in the sections and mute the bank
        // until the graph is rebuilt.
        channel.fill ({});
        return 0.0f;
    }
    return y;
}

void MidtineBankModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The test sees the value before the decrement: after a tick, 31 samples count from 31 down to
    // 1, and the next one finds 0 and ticks again.
    if (countdown-- < 1)
    {
        countdown = 31;
        controlTick();
    }
    out[0].left = runChannel (in[0].left, states[0]);
    out[0].right = runChannel (in[0].right, states[1]);
}

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at)
{
    brimvale::plugins::PatchPlacer placer (patch, at);
    const int bank = placer.add ("plugin.midtine.bank", 0, 0);
    // Settings are copied only when the placer returned a valid index.
    if (bank >= 0)
        placer.copyParamsFromPlugin (bank, processor);
    brimvale::plugins::PatchPorts ports;
    ports.name = "Midtine";
    ports.audioIns.push_back ({ bank, "audioIn" });
    ports.audioOuts.push_back ({ bank, "audioOut" });
    return ports;
}
} // namespace brvl_midtine

namespace
{
using brvl_midtine::MidtineBankModule;
} // namespace

BRIMVALE_REGISTER_MODULE (MidtineBankModule, brvl_midtine::midtineBankModuleInfo)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("midtine", {}, brvl_midtine::buildModulesFromHostedInstance)
