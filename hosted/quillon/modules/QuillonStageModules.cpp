/*
 * Builds the descriptors of six Quillon stage modules and runs their per-sample audio code. Each
 * descriptor fixes the order of ports and parameters, and the process methods address both by bare
 * index, so a descriptor and its method have to change together. Filter and Ring work per voice;
 * Bus, Insert, Reverb and Output each hold one shared state. The prepare methods take the sample
 * rate and bring smoothers, filters and engines to a known start before audio runs. Values that
 * are not finite are stopped in the Filter, the Bus and the Output, where they would otherwise
 * stay in a filter state or a gain.
 */
#include "hosted/quillon/modules/QuillonStageModules.h"

#include "engine/ModuleRegistry.h"
#include "hosted/quillon/QuillonCommon.h"
#include "hosted/quillon/dsp/QuillonNoise.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"
#include "modules/fx/DelayLine.h"

#include <cmath>

namespace brvl_quillon
{
using brimvale::fxdsp::finiteOrZero;

namespace
{
// Key for the display name and colour lookups. The module ids below spell out their own
// "plugin.quillon." prefix and do not follow this constant.
constexpr const char* pluginId = "quillon";

// Checks the channels separately, so a bad left sample leaves the right one intact.
inline StereoFrame finiteFrame (const StereoFrame& f) noexcept { return { finiteOrZero (f.left), finiteOrZero (f.right) }; }
} // namespace

ModuleInfo quillonModuleInfo (const juce::String& partId, const juce::String& partName, int category, int order)
{
    ModuleInfo info;
    info.id = "plugin.quillon." + partId;
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, partName);
    info.category = category;
    // The offset moves the whole family together: the Filter passes 3 and sorts at 403.
    info.sortOrder = order + 400;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    return info;
}

ModuleInfo makeQuillonFilterInfo()
{
    auto info = quillonModuleInfo ("filter", "Filter", filters, 3);
    info.description = "Quillon's filter for one oscillator: 4-pole low-pass, band-pass or high-pass. Cutoff In moves "
                       "the cutoff by 5 octaves per unit at 100 % Depth (a Quillon - Voice's Cutoff output carries the "
                       "filter envelope, keyboard, LFO and matrix). Level is the Sound's layer level.";
    // processVoice reads these as in[0] for audio and in[1] for the cutoff control.
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("cutoffIn", "Cutoff In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    // The position in this list is the index given to getParamValue: 0 type, 1 cutoff, 2
    // resonance, 3 depth, 4 level.
    info.params = { ParamInfo::makeChoice ("filterType", "Filter", filterTypeNames(), 0, 0, 2),
                    ParamInfo ("filterFreq", "Cutoff", 20.0f, 20000.0f, 20000.0f, 0, "Hz", true),
                    ParamInfo ("filterQ", "Reso", 0.1f, 12.0f, 0.707f, 1, {}, true),
                    ParamInfo ("depth", "Depth", -100.0f, 100.0f, 100.0f, 1, "%"),
                    ParamInfo ("level", "Level", 0.0f, 1.0f, 1.0f, 1) };
    return info;
}

ModuleInfo makeQuillonRingInfo()
{
    auto info = quillonModuleInfo ("ring", "Ring", effects, 4);
    info.description = "Quillon's ring modulation of a Sound: oscillator 1 times oscillator 2 (their Raw Outs), at the "
                       "level of their Amps, blended into oscillator 1 by Ring; oscillator 2 fades as much.";
    // Input order is in[0] to in[5] in QuillonRingModule::process: the two normal signals, the two
    // raw ones, then the two amps.
    info.ports = { PortInfo::audioIn ("aIn", "Osc 1 In"),     PortInfo::audioIn ("bIn", "Osc 2 In"),
                   PortInfo::audioIn ("aRaw", "Raw 1"),       PortInfo::audioIn ("bRaw", "Raw 2"),
                   PortInfo::controlIn ("ampA", "Amp 1"),     PortInfo::controlIn ("ampB", "Amp 2"),
                   PortInfo::audioOut ("aOut", "Osc 1 Out"),  PortInfo::audioOut ("bOut", "Osc 2 Out") };
    info.params = { ParamInfo ("ringMod", "Ring", 0.0f, 1.0f, 0.0f, 0) };
    return info;
}

ModuleInfo makeQuillonBusInfo()
{
    auto info = quillonModuleInfo ("bus", "Bus", utilities, 1);
    info.description = "Where Quillon's Sounds meet: the dry, insert and reverb buses summed, Quillon's noise (through "
                       "its own filter) added to the dry bus, each bus soft-clipped and set to the output Gain - as "
                       "the plugin does before its effects.";
    info.ports = { PortInfo::audioIn ("dryIn", "Dry In"),     PortInfo::audioIn ("insIn", "Insert In"),
                   PortInfo::audioIn ("revIn", "Reverb In"),  PortInfo::audioOut ("dryOut", "Dry Out"),
                   PortInfo::audioOut ("insOut", "Insert Out"), PortInfo::audioOut ("revOut", "Reverb Out") };
    // Read by index in QuillonBusModule: 0 noise level, 1 to 3 the noise filter's type, cutoff and
    // resonance, 4 gain.
    info.params = { ParamInfo ("noiseLevel", "Noise", 0.0f, 1.0f, 0.0f, 0),
                    ParamInfo::makeChoice ("noiseFilterType", "N.Filter", noiseFilterTypeNames(), 0, 0, 2),
                    ParamInfo ("noiseFreq", "N.Cutoff", 20.0f, 20000.0f, 4000.0f, 0, "Hz", true),
                    ParamInfo ("noiseQ", "N.Reso", 0.3f, 12.0f, 0.7f, 1),
                    ParamInfo ("gain", "Gain", 0.0f, 1.0f, 0.7f, 1) };
    return info;
}

ModuleInfo makeQuillonInsertInfo()
{
    auto info = quillonModuleInfo ("insert", "Insert FX", effects, 2);
    info.description = "Quillon's insert effect: 41 algorithms (EQ, reverbs, choruses, flangers, delays, distortions, "
                       "speakers, chatter box, vocoder and their combinations) with Variation, Mix and F, the "
                       "real-time effect-mod macro.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // Handed to the insert engine in this order, indices 0 to 3.
    info.params = { ParamInfo::makeChoice ("fxAlgo", "Effect", insertEffectNames(), 0, 0, 3),
                    ParamInfo ("fxVariation", "Variation", 0.0f, 1.0f, 0.35f, 1),
                    ParamInfo ("fxMix", "Mix", 0.0f, 1.0f, 0.35f, 1),
                    ParamInfo ("quilF", "F", -1.0f, 1.0f, 0.0f, 1) };
    return info;
}

ModuleInfo makeQuillonReverbInfo()
{
    auto info = quillonModuleInfo ("reverb", "Reverb", effects, 3);
    info.description = "Quillon's global reverb (an 8-line FDN) in its eight variations, as a send: Reverb Out is the "
                       "wet return at Amount, for the Quillon Output.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo::makeChoice ("revVariation", "Variation", reverbVariationNames(), defaultReverbVariation,
                                           0, 3),
                    ParamInfo ("revAmount", "Amount", 0.0f, 1.0f, 0.25f, 0) };
    return info;
}

ModuleInfo makeQuillonOutputInfo()
{
    auto info = quillonModuleInfo ("output", "Output", utilities, 4);
    info.description = "Quillon's end: the dry bus, the insert effect's return and the reverb return summed, through "
                       "the plugin's output limiter (fast attack, slow release, stereo-linked).";
    info.ports = { PortInfo::audioIn ("dryIn", "Dry In"), PortInfo::audioIn ("insIn", "Insert In"),
                   PortInfo::audioIn ("revIn", "Reverb In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

//==============================================================================
void QuillonFilterModule::prepare (double newSampleRate)
{
    brimvale::SynthModule::prepare (newSampleRate);
    // One-pole coefficient for a time constant of 1 ms. At 48000 Hz it is 1 - exp(-1/48), about
    // 0.0206, so each sample covers some 2 % of the remaining distance.
    glide = 1.0f - std::exp (-1.0f / (0.001f * (float) newSampleRate));
    reset();
}

void QuillonFilterModule::reset()
{
    for (int v = 0; v < maxVoices; ++v)
        resetVoice (v);
}

void QuillonFilterModule::resetVoice (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    states[voice].clear();
    // Makes the next sample take its cutoff offset directly instead of gliding from the previous
    // note's.
    primed[voice] = false;
}

void QuillonFilterModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    // A voice number out of range shares the state of voice 0 rather than indexing past the
    // arrays.
    const int v = voice >= 0 && voice < maxVoices ? voice : 0;
    auto& state = states[v];
    // A control value that is not a number leaves the cutoff where the knob is.
    const float target = juce::jlimit (-60.0f, 60.0f, getParamValue (3) * 0.01f * 5.0f * finiteOrZero (in[1].left));
    // The first sample after a reset jumps to the target; the glide applies from the second one
    // on.
    if (! primed[v])
    {
        octaves[v] = target;
        primed[v] = true;
    }
    else
    {
        octaves[v] += (target - octaves[v]) * glide;
    }
    // The offset is in octaves, so it multiplies the knob: Depth 50 % with Cutoff In at 0.8 gives
    // 2 octaves, and a 1000 Hz knob becomes 4000 Hz. The limit applies after the modulation.
    const float cutoff = juce::jlimit (20.0f, 20000.0f, getParamValue (1) * std::exp2 (octaves[v]));
    const float q = std::max (getParamValue (2), 0.1f);
    // Set on every sample because the cutoff can still be gliding.
    state.setMode ((int) std::lround (getParamValue (0)), cutoff, q, sampleRate);
    float l = state.processLeft (in[0].left);
    float r = state.processRight (in[0].right);
    // Not a number, or far beyond any level the resonance can reach: the
    // sections ran away, so they start again clean.
    if (! (std::abs (l) < 1.0e5f) || ! (std::abs (r) < 1.0e5f))
    {
        // The test above is written as "not less than" because a comparison with NaN is false, so
        // NaN also lands here. The reset drops the cutoff glide along with the filter state, and
        // this one sample is silent.
        resetVoice (v);
        l = r = 0.0f;
    }
    const float level = getParamValue (4);
    out[0] = { l * level, r * level };
}

void QuillonRingModule::process (const StereoFrame* in, StereoFrame* out)
{
    const float ring = juce::jlimit (0.0f, 1.0f, getParamValue (0));
    // The make-up gain rises from 1 with Ring at 0 to 1.4142 with Ring at 1. At Ring 0.5 the dry
    // share is 0.5 and the make-up 1.2071.
    const float dry = 1.0f - ring, makeUp = 1.0f + 0.4142f * ring;
    // The product of the raw oscillators carries no envelope, so the mean of both amps shapes it:
    // amps of 1 and 0.5 give 0.75.
    const float amp = (in[4].left + in[5].left) * 0.5f;
    out[0] = { (in[2].left * in[3].left * amp * ring + dry * in[0].left) * makeUp,
               (in[2].right * in[3].right * amp * ring + dry * in[0].right) * makeUp };
    // Oscillator 2 receives no ring product and is silent at Ring 1. At Ring 0 both outputs equal
    // their normal inputs.
    out[1] = { in[1].left * dry * makeUp, in[1].right * dry * makeUp };
}

void QuillonBusModule::prepare (double newSampleRate)
{
    brimvale::SynthModule::prepare (newSampleRate);
    gainSmoother.reset (newSampleRate, 0.05);
    // Starts at the knob's gain; otherwise the 50 ms ramp would run from an older value after each
    // prepare.
    gainSmoother.setCurrentAndTargetValue (getParamValue (4));
    noiseFilter.clear();
}

void QuillonBusModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The first call refreshes the filter, and after that every 32nd: 31 counts down to 0, and the
    // next step goes below it. Knob changes to the noise filter therefore arrive in steps of 32
    // samples.
    if (--filterRefresh < 0)
    {
        filterRefresh = 31;
        noiseFilter.setMode ((int) std::lround (getParamValue (1)), getParamValue (2), std::max (getParamValue (3), 0.3f),
                             sampleRate);
    }
    auto dry = finiteFrame (in[0]);
    const float n = getParamValue (0);
    // Below this level the noise is neither drawn nor filtered, and the filter keeps its state
    // until the level rises again.
    if (n > 0.0001f)
    {
        // Squared for finer control at low settings: the knob at 0.5 gives 0.02, at 1 it gives
        // 0.08.
        const float scale = n * n * 0.08f;
        // Each channel takes its own draw, so left and right do not share one noise sample.
        float l = noiseFilter.processLeft (drawQuillonNoise());
        float r = noiseFilter.processRight (drawQuillonNoise());
        if (! std::isfinite (l) || ! std::isfinite (r))
        {
            noiseFilter.clear();
            l = r = 0.0f;
        }
        dry.left += l * scale;
        dry.right += r * scale;
    }
    gainSmoother.setTargetValue (getParamValue (4));
    const float a = gainSmoother.getNextValue();
    // Soft clip that stays within 1 before the gain: an input of 1 becomes 0.707, and at a gain of
    // 0.7 about 0.495. As the gain follows the curve, it changes loudness but not the amount of
    // clipping.
    const auto clip = [a] (float x) { return x / std::sqrt (x * x + 1.0f) * a; };
    const auto ins = finiteFrame (in[1]), rev = finiteFrame (in[2]);
    out[0] = { clip (dry.left), clip (dry.right) };
    out[1] = { clip (ins.left), clip (ins.right) };
    out[2] = { clip (rev.left), clip (rev.right) };
}

void QuillonInsertModule::prepare (double newSampleRate)
{
    brimvale::SynthModule::prepare (newSampleRate);
    engine.prepare (newSampleRate);
}

void QuillonInsertModule::process (const StereoFrame* in, StereoFrame* out)
{
    float l = in[0].left, r = in[0].right;
    engine.process (l, r, (int) std::lround (getParamValue (0)), getParamValue (1), getParamValue (2), getParamValue (3));
    out[0] = { l, r };
}

void QuillonReverbModule::prepare (double newSampleRate)
{
    brimvale::SynthModule::prepare (newSampleRate);
    engine.prepare (newSampleRate);
    // No rounded knob value equals -1, so the next process call sets the variation again on the
    // newly prepared engine.
    currentVariation = -1;
}

void QuillonReverbModule::process (const StereoFrame* in, StereoFrame* out)
{
    const int v = (int) std::lround (getParamValue (0));
    // Calls setVariation on a change only, not on each sample.
    if (v != currentVariation)
    {
        engine.setVariation (v);
        currentVariation = v;
    }
    float l = in[0].left, r = in[0].right;
    engine.process (l, r, 1.0f);
    // Amount scales the return after the engine, so turning it down leaves the tail running inside
    // and turning it up brings that tail back.
    const float amount = juce::jlimit (0.0f, 1.0f, getParamValue (1));
    out[0] = { l * amount, r * amount };
}

void QuillonOutputModule::process (const StereoFrame* in, StereoFrame* out)
{
    // A sample that is not a number counts as silence, so it never reaches the
    // limiter's gain.
    const float l = finiteOrZero (in[0].left + in[1].left + in[2].left);
    // The check is on the sum, so one bad bus silences this channel for the sample, whatever the
    // other two carry.
    const float r = finiteOrZero (in[0].right + in[1].right + in[2].right);
    // One gain from the louder channel serves both, which keeps the stereo image in place.
    const float peak = std::max (std::abs (l), std::abs (r));
    // The gain that would bring this peak to 0.98: a peak of 1.96 asks for 0.5.
    const float target = peak > 0.98f ? 0.98f / peak : 1.0f;
    // Falling, the gain covers 35 % of the gap per sample: from 1 towards 0.5 it goes to 0.825,
    // then about 0.711. Rising, it covers 0.08 %, a time constant of about 1250 samples.
    limiterGain += (target - limiterGain) * (target < limiterGain ? 0.35f : 0.0008f);
    // The floor of 0.05 is what a peak of 19.6 asks for; larger peaks get no further reduction.
    limiterGain = juce::jlimit (0.05f, 1.0f, limiterGain);
    out[0] = { l * limiterGain, r * limiterGain };
}
} // namespace brvl_quillon

namespace
{
using brvl_quillon::QuillonBusModule;
using brvl_quillon::QuillonFilterModule;
using brvl_quillon::QuillonInsertModule;
using brvl_quillon::QuillonOutputModule;
using brvl_quillon::QuillonReverbModule;
using brvl_quillon::QuillonRingModule;
} // namespace

// Pairs each class with the function that builds its descriptor. The class names are unqualified
// and rely on the using declarations above.
BRIMVALE_REGISTER_MODULE (QuillonFilterModule, brvl_quillon::makeQuillonFilterInfo)
BRIMVALE_REGISTER_MODULE (QuillonRingModule, brvl_quillon::makeQuillonRingInfo)
BRIMVALE_REGISTER_MODULE (QuillonBusModule, brvl_quillon::makeQuillonBusInfo)
BRIMVALE_REGISTER_MODULE (QuillonInsertModule, brvl_quillon::makeQuillonInsertInfo)
BRIMVALE_REGISTER_MODULE (QuillonReverbModule, brvl_quillon::makeQuillonReverbInfo)
BRIMVALE_REGISTER_MODULE (QuillonOutputModule, brvl_quillon::makeQuillonOutputInfo)
