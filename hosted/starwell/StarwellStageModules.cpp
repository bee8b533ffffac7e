/*
 * Holds what the Starwell stage modules share and implements the effects from the vocoder to the
 * output. HwModule::prepare links Starwell's parameter numbers to a module's own parameters, which
 * is what the process methods rely on when they ask for settings by number. The descriptor helpers
 * build the matching parameter lists from the same table, so ranges and offsets agree. The effect
 * modules are thin wrappers: prepare passes the sample rate to a processor object, and process
 * copies a frame, has it changed in place and writes it out.
 */
#include "hosted/starwell/StarwellStageModules.h"

#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"
#include "hosting/PatchPlacer.h"
#include "hosted/starwell/StarwellEngine.h"
#include "hosted/starwell/StarwellParameters.h"

#include <algorithm>
#include <cmath>

namespace brvl_starwell::starwell
{
namespace
{
constexpr double pi = 3.14159265358979323846;
// Descriptors are built during static initialisation, before the id string
// of the parameter set exists.
constexpr const char* pluginId = "starwell";

// Yields -1 for an unknown id, the value that paramOr answers with its fallback.
int paramIndex (const brimvale::SynthModule& m, const char* id) { return m.findParamIndex (id); }

float paramOr (const brimvale::SynthModule& m, int index, float fallback) noexcept
{
    return index >= 0 ? m.getParamValue (index) : fallback;
}
} // namespace

//==============================================================================
void HwModule::prepare (double newSampleRate)
{
    // Builds the number-to-parameter table for this module. Overriding prepare methods call it
    // first, since the lookups by number depend on it.
    sampleRate = newSampleRate;
    // Clears the links of an earlier prepare; -1 marks a number this module does not have.
    paramIndexForNumber.fill (-1);
    for (const auto& row : stageParams())
    {
        const int tableIndex = starwellParamIndex (row.number);
        const int index = findParamIndex (row.id);
        // A row without a matching parameter, or with a number outside the table, stays unlinked.
        // The bounds test also protects the two array writes below.
        if (index < 0 || row.number < 0 || row.number >= (int) paramIndexForNumber.size())
            continue;
        int offset = 0;
        if (tableIndex >= 0)
        {
            const auto& t = starwellParamTable[tableIndex];
            // What to add to a stored value to get the raw one back: the minimum for a choice, 64
            // for a signed row. A signed value stored as 16 is raw 80. This has to stay in step
            // with starwellToModuleValue.
            offset = t.choice ? t.min : (t.bipolar ? 64 : 0);
        }
        paramIndexForNumber[(size_t) row.number] = (std::int16_t) index;
        valueOffsetForNumber[(size_t) row.number] = offset;
    }
}

//==============================================================================
ModuleInfo& starwellModuleInfo (ModuleInfo& out, const juce::String& partId, const juce::String& partName,
                                int category, int sortOffset, const std::vector<StarwellStageParam>& list)
{
    // Wipes whatever the caller had in `out`, so this call has to come before any additions of its
    // own.
    out = ModuleInfo {};
    // buildStarwellStageModules puts the same prefix before its part names, so a changed part id
    // has to change there too.
    out.id = "plugin.starwell." + partId;
    out.name = brimvale::plugins::pluginPartDisplayName (pluginId, partName);
    out.category = category;
    out.sortOrder = sortOffset + 400;
    out.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    for (const auto& r : list)
    {
        const int ti = starwellParamIndex (r.number);
        if (ti >= 0)
        {
            const auto& t = starwellParamTable[ti];
            if (t.choice)
            {
                const auto& texts = starwellChoiceTexts (t.kind);
                // The texts serve just when there is one for each value from min to max; otherwise
                // the row becomes a plain numeric parameter below.
                if (texts.size() == t.max - t.min + 1)
                {
                    // The stored value is an index into the texts, so the default is shifted by
                    // the minimum: default 3 with minimum 1 is index 2.
                    const int def = t.defaultValue - t.min;
                    out.params.push_back (r.style < 2 ? ParamInfo::makeStepped (r.id, r.name, texts, def, r.group)
                                                      : ParamInfo::makeChoice (r.id, r.name, texts, def, r.group,
                                                                               r.style));
                    continue;
                }
            }
            // Signed rows are centred on 0: raw 0 to 127 becomes -64 to 63, and a raw default of
            // 64 becomes 0.
            if (t.bipolar)
                out.params.emplace_back (r.id, r.name, -64.0f, 63.0f, (float) (t.defaultValue - 64), r.group,
                                         juce::String(), false, 1.0f);
            else
                out.params.emplace_back (r.id, r.name, (float) t.min, (float) t.max, (float) t.defaultValue, r.group,
                                         juce::String(), false, 1.0f);
            continue;
        }
        // A number missing from the table still gets a knob, from 0 to 127 and starting at 0, so
        // the module's list stays complete.
        out.params.emplace_back (r.id, r.name, 0.0f, 127.0f, 0.0f, r.group, juce::String(), false, 1.0f);
    }
    return out;
}

ModuleInfo& starwellFxModuleInfo (ModuleInfo& out, const juce::String& partId, const juce::String& partName,
                                  int sortOffset, const std::vector<StarwellStageParam>& list,
                                  juce::String description, bool hasChainIn)
{
    starwellModuleInfo (out, partId, partName, effects, sortOffset, list);
    out.description = std::move (description);
    out.ports.push_back (PortInfo::audioIn ("audioIn", "Audio In"));
    // Placed between input and output so that Chain In is in[1], where the delay and reverb read
    // it.
    if (hasChainIn)
        out.ports.push_back (PortInfo::audioIn ("chainIn", "Chain In"));
    out.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    return out;
}

// The ids are those that wireModInputs cables to, and the order fixes which `in` index carries
// which source. The filter has these after its audio input, the ring modulator before its
// oscillators.
std::vector<PortInfo> starwellModInputPorts()
{
    return { PortInfo::controlIn ("env2In", "Env 2"), PortInfo::controlIn ("env3In", "Env 3"),
             PortInfo::controlIn ("lfo1In", "LFO 1"), PortInfo::controlIn ("lfo2In", "LFO 2") };
}

juce::StringArray starwellVoiceOptions()
{
    juce::StringArray options { "mono" };
    // Index 0 is "mono" and index i stands for i + 1 voices, so index 15, the default below, is
    // "16".
    for (int i = 2; i <= 24; ++i)
        options.add (juce::String (i));
    return options;
}

ParamInfo starwellVoicesParam (int group)
{
    auto p = ParamInfo::makeStepped ("voices", "Voices", starwellVoiceOptions(), 15, group);
    p.modulatable = false;
    return p;
}

// Looks up the voices parameter once, so the note calls need no search by name. It has to run
// before them.
void StageVoiceLimit::prepare (const brimvale::SynthModule& m)
{
    voicesIndex = m.findParamIndex ("voices");
    limiter.reset();
}

int StageVoiceLimit::limit (const brimvale::SynthModule& m) const noexcept
{
    // A module without the parameter gets maxVoices, which amounts to no limit of its own.
    return voicesIndex >= 0 ? starwellNearest (m.getParamValue (voicesIndex)) : maxVoices;
}

void StageVoiceLimit::noteOn (const brimvale::SynthModule& m, int voice) noexcept
{
    limiter.noteOn (voice);
    // The count is read anew at each note event, so a changed voices setting takes hold with the
    // next note and needs no watching in between.
    limiter.setVoiceCount (limit (m));
}

void StageVoiceLimit::noteOff (const brimvale::SynthModule& m, int voice) noexcept
{
    limiter.noteOff (voice);
    limiter.setVoiceCount (limit (m));
}

void StageVoiceLimit::resetVoice (const brimvale::SynthModule& m, int voice) noexcept
{
    limiter.resetVoice (voice);
    // Undoes any gain the limiter had lowered on this voice, so the next note on it does not start
    // out quiet.
    limiter.restoreGain (voice);
    limiter.setVoiceCount (limit (m));
}

void UnisonLayout::configure (int setting, float detuneAmount) noexcept
{
    // There are at most 8 copies, the size of the arrays, and at least 1, so the divisions below
    // have a valid count.
    count = setting < 0 ? 1 : (setting == 0 ? 1 : (setting == 1 ? 2 : std::min (setting, 8)));
    // Keeps the total power level as copies are added: four copies each play at half gain.
    norm = 1.0f / std::sqrt ((float) count);
    for (int i = 0; i < 8; ++i)
    {
        // Slots beyond the count are zeroed too, so a smaller setting leaves nothing behind from a
        // larger one.
        detune[i] = pan[i] = gainLeft[i] = gainRight[i] = 0.0f;
        if (i >= count)
            continue;
        // Spreads the copies evenly from -1 to 1: three copies get -1, 0 and 1. A single copy
        // stays in the centre, which also avoids dividing by zero.
        const float e = count > 1 ? 2.0f * (float) i / (float) (count - 1) - 1.0f : 0.0f;
        detune[i] = e * detuneAmount * 40.0f;
        pan[i] = e * 0.7f;
        // Equal-power panning: a centred copy has an angle of pi / 4 and gets 0.707 on both sides
        // before norm. The outermost left copy, at -0.7, gets about 0.972 left and 0.233 right.
        const double angle = (pan[i] + 1.0) * 0.25 * pi;
        gainLeft[i] = (float) std::cos (angle) * norm;
        gainRight[i] = (float) std::sin (angle) * norm;
    }
}

// Turns a synced note length into steps per second, for the arpeggiator, the LFO and the delay. At
// 120 BPM a quarter of a beat lasts 0.125 s, so the result is 8.
float arpSyncStepRate (int sync, double bpm) noexcept
{
    const double beats = starwellSyncBeats (std::clamp (sync, 1, 34));
    // A tempo that is not finite counts as 120 and a very low, zero or negative one as 20. With
    // the 1 ms floor below, the rate is always finite and at most 1000.
    const double seconds = 60.0 / std::max (std::isfinite (bpm) ? bpm : 120.0, 20.0) * beats;
    return (float) (1.0 / std::max (seconds, 0.001));
}

//==============================================================================
namespace
{
void prepareDc (StarwellDcBlocker& dc, double rate) noexcept
{
    // The floor keeps a zero or tiny sample rate out of the filter's calculation.
    dc.sampleRate = std::max (rate, 8000.0);
    dc.setSpeed (1.0);
    dc.reset();
}

void runDc (StarwellDcBlocker& dc, const brimvale::SynthModule& m, int blockIndex, int speedIndex, float& l,
            float& r) noexcept
{
    // Without the parameter the blocker counts as on. When off, the samples pass unchanged and the
    // blocker is not run, so its state waits as it was.
    if (paramOr (m, blockIndex, 1.0f) < 0.5f)
        return;
    // Set for every frame because the speed may be changed while sound is running.
    dc.setSpeed ((double) paramOr (m, speedIndex, 1.0f));
    dc.processBlock (&l, &r, 1);
}

ParamInfo dcBlockParam (int group) { return ParamInfo::makeStepped ("dcBlock", "DC Block", { "Off", "On" }, 1, group); }
ParamInfo dcSpeedParam (int group) { return ParamInfo ("dcSpeed", "DC Speed", 1.0f, 5.0f, 1.0f, group, "Hz"); }
// Set by the split from the morph amount; the process code divides it by 127 to get a gain from 0
// to 1.
ParamInfo chainParam() { return ParamInfo ("chain", "Chain", 0.0f, 127.0f, 0.0f, 1, {}, false, 1.0f); }

ModuleInfo vocoderInfo()
{
    ModuleInfo info;
    starwellFxModuleInfo (info, "vocoder", "Vocoder", 20, starwellVocoderStageParams(),
                          "Starwell's 42-band vocoder, first in its effects chain. Its modulator is the oscillator Wave "
                          "Outs patched into Mod In, or (Modulator = Audio In) Ext In. Also carries the DC blocker that "
                          "sits in front of the effects.",
                          false);
    info.params.push_back (dcBlockParam (2));
    info.params.push_back (dcSpeedParam (2));
    // Replaces the standard ports, as the vocoder has two further inputs: in[1] is the patched
    // modulator and in[2] the external one.
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioIn ("modIn", "Mod In"),
                   PortInfo::audioIn ("extIn", "Ext In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

ModuleInfo eqInfo()
{
    ModuleInfo info;
    // The helper returns a reference to the local `info`; returning by value copies it before the
    // local is gone.
    return starwellFxModuleInfo (info, "eq", "EQ", 21, starwellEqStageParams(), "Starwell's bass and treble shelves.",
                                 false);
}

ModuleInfo distortionInfo()
{
    ModuleInfo info;
    return starwellFxModuleInfo (info, "distortion", "Distortion", 22, starwellDistortionStageParams(),
                                 "Starwell's distortion, with its curve, gain compensation and output level.", false);
}

ModuleInfo combInfo()
{
    ModuleInfo info;
    return starwellFxModuleInfo (info, "comb", "Comb", 23, starwellCombStageParams(),
                                 "Starwell's comb filter, swept by its own LFO (Speed, Depth) with stereo spread.",
                                 false);
}

ModuleInfo chorusInfo()
{
    ModuleInfo info;
    return starwellFxModuleInfo (info, "chorus", "Chorus", 24, starwellChorusStageParams(),
                                 "Starwell's chorus / flanger / phaser send. Out is the effect alone - it goes into the "
                                 "Effects Mix (and the Delay's Chain In in the chorus-into-delay configurations).",
                                 false);
}

ModuleInfo delayInfo()
{
    ModuleInfo info;
    starwellFxModuleInfo (info, "delay", "Delay", 25, starwellDelayStageParams(),
                          "Starwell's stereo delay send, synced or free, with HF damping, width and the L:R ratio. Chain "
                          "In is what the Fx Config feeds into it (the chorus, scaled by Chain - the Config Morph).",
                          true);
    info.params.push_back (chainParam());
    return info;
}

ModuleInfo reverbInfo()
{
    ModuleInfo info;
    starwellFxModuleInfo (info, "reverb", "Reverb", 26, starwellReverbStageParams(),
                          "Starwell's reverb send, sixteen programs with decay, damping and early reflections. Chain In "
                          "is what the Fx Config feeds into it (the delay, scaled by Chain - the Config Morph).",
                          true);
    info.params.push_back (chainParam());
    return info;
}

ModuleInfo fxMixInfo()
{
    ModuleInfo info;
    starwellModuleInfo (info, "fxmix", "Effects Mix", effects, 27, starwellFxMixStageParams());
    info.description = "Where Starwell's sends come back: the dry signal at Dry level plus the chorus, delay and reverb "
                       "returns. Reverb Level lifts the reverb in the reverb-into-delay configs.";
    // Reaches 1.5 because the reverb-first configurations lift the reverb above unity.
    info.params.emplace_back ("reverbLevel", "Reverb Level", 0.0f, 1.5f, 1.0f, 0);
    // The port order matches the mix in process: dry, chorus, delay and reverb are in[0] to in[3].
    info.ports = { PortInfo::audioIn ("dryIn", "Dry In"), PortInfo::audioIn ("chorusIn", "Chorus In"),
                   PortInfo::audioIn ("delayIn", "Delay In"), PortInfo::audioIn ("reverbIn", "Reverb In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

ModuleInfo pannerInfo()
{
    ModuleInfo info;
    return starwellFxModuleInfo (info, "panner", "Panner", 28, starwellPannerStageParams(),
                                 "Starwell's panner at the end of the effects: a position, or auto-pan / tremolo / "
                                 "left-right sweeps.",
                                 false);
}

ModuleInfo outputInfo()
{
    ModuleInfo info;
    starwellModuleInfo (info, "output", "Output", effects, 29, starwellOutputStageParams());
    info.description = "The end of Starwell: master and program volume, the output DC blocker and the limiter.";
    info.params.push_back (dcBlockParam (0));
    info.params.push_back (dcSpeedParam (0));
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}
} // namespace

//==============================================================================
void StarwellVocoderModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    vocoder.prepare (newSampleRate);
    prepareDc (dc, newSampleRate);
    dcBlockIndex = paramIndex (*this, "dcBlock");
    dcSpeedIndex = paramIndex (*this, "dcSpeed");
}

// Clears the running sound state and leaves the sample rate and parameter indices from prepare in
// place.
void StarwellVocoderModule::reset()
{
    dc.reset();
    vocoder.envelopes.fill (0.0f);
    vocoder.sibilanceState = 0.0f;
    vocoder.designBands();
}

void StarwellVocoderModule::process (const StereoFrame* in, StereoFrame* out)
{
    float l = in[0].left, r = in[0].right;
    // Runs ahead of the mix test, so DC is removed for the following effects even with the vocoder
    // turned down.
    runDc (dc, *this, dcBlockIndex, dcSpeedIndex, l, r);
    const float mix = unitAmount (320);
    // At a mix near zero the vocoder is skipped and the signal goes on with just the DC blocker
    // applied.
    if (mix > 0.001f)
    {
        const int source = rawValue (325);
        float modulator;
        // Sources 4 to 6 are pairs of oscillators summed at modIn, so 0.7 brings them back to
        // about the power of one. Source 0 takes one side of the external input, the right one
        // when setting 322 is on.
        if (source != 0)
            modulator = (in[1].left + in[1].right) * 0.5f * (source >= 4 && source <= 6 ? 0.7f : 1.0f);
        else
            modulator = rawValue (322) != 0 ? in[2].right : in[2].left;
        vocoder.process (l, r, modulator, mix, 1.0f - unitAmount (337), (float) rawValue (324) / 15.0f,
                         (float) rawValue (323) / 15.0f, rawValue (321) != 0);
    }
    out[0] = { l, r };
}

void StarwellEqModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    eq.sampleRate = newSampleRate;
    eq.reset();
}

void StarwellEqModule::process (const StereoFrame* in, StereoFrame* out)
{
    float l = in[0].left, r = in[0].right;
    // The samples are changed in place, here and in the other effects, so l and r are copies and
    // the input frame is left untouched.
    eq.process (l, r, signedDepth (297), signedDepth (298));
    out[0] = { l, r };
}

void StarwellDistortionModule::process (const StereoFrame* in, StereoFrame* out)
{
    float l = in[0].left, r = in[0].right;
    starwellDistortion (l, r, unitAmount (273), unitAmount (294), unitAmount (295), signedDepth (296));
    out[0] = { l, r };
}

void StarwellCombModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    comb.prepare (newSampleRate);
}

void StarwellCombModule::reset()
{
    // Clearing the lines takes their phase along, so it is saved first and put back.
    const float phase = comb.lines.phase; // the sweep carries on across a reset
    comb.lines.clear();
    comb.lines.phase = phase;
}

void StarwellCombModule::process (const StereoFrame* in, StereoFrame* out)
{
    float l = in[0].left, r = in[0].right;
    comb.process (l, r, unitAmount (299), unitAmount (300), unitAmount (302), unitAmount (303), unitAmount (304));
    out[0] = { l, r };
}

void StarwellChorusModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    chorus.prepare (newSampleRate);
}

void StarwellChorusModule::process (const StereoFrame* in, StereoFrame* out)
{
    float l = in[0].left, r = in[0].right;
    // Without delay lines the answer is silence, not the input: the dry signal reaches the effects
    // mix separately and would be doubled.
    if (chorus.lines.empty())
        l = r = 0.0f;
    else
        chorus.process (l, r, unitAmount (283), unitAmount (280), unitAmount (281), unitAmount (282), unitAmount (285),
                        unitAmount (289), rawValue (292));
    out[0] = { l, r };
}

void StarwellDelayModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    delay.prepare (newSampleRate);
    chainIndex = paramIndex (*this, "chain");
}

void StarwellDelayModule::process (const StereoFrame* in, StereoFrame* out)
{
    const int sync = rawValue (317);
    // Unsynced, the knob spans 0.002 to 2.402 s, so its middle is 1.202 s. Synced, the time is the
    // inverse of the step rate: 8 steps a second make 0.125 s.
    const float seconds = sync < 1 ? unitAmount (312) * 2.4f + 0.002f
                                   : std::max (1.0f / arpSyncStepRate (sync, tempo), 0.001f);
    const float chain = paramOr (*this, chainIndex, 0.0f) / 127.0f;
    // The chain input comes on top of the normal send. With chain at 0, or without the parameter,
    // just the send is heard.
    float l = in[0].left + in[1].left * chain, r = in[0].right + in[1].right * chain;
    if (delay.lines.empty())
        l = r = 0.0f;
    else
        delay.process (l, r, unitAmount (311), seconds, unitAmount (313), unitAmount (314), unitAmount (316),
                       rawValue (319));
    out[0] = { l, r };
}

void StarwellReverbModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    reverb.prepare (newSampleRate);
    chainIndex = paramIndex (*this, "chain");
}

void StarwellReverbModule::process (const StereoFrame* in, StereoFrame* out)
{
    const float chain = paramOr (*this, chainIndex, 0.0f) / 127.0f;
    // Same chain rule as in the delay, here with the delay's output as the additional source.
    float l = in[0].left + in[1].left * chain, r = in[0].right + in[1].right * chain;
    reverb.process (l, r, unitAmount (307), unitAmount (308), unitAmount (309), (float) rawValue (310) / 7.0f,
                    rawValue (345));
    out[0] = { l, r };
}

void StarwellFxMixModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    reverbLevelIndex = paramIndex (*this, "reverbLevel");
}

void StarwellFxMixModule::process (const StereoFrame* in, StereoFrame* out)
{
    const float dry = unitAmount (278), wet = paramOr (*this, reverbLevelIndex, 1.0f);
    // The dry level touches in[0] alone. Chorus and delay return at unity, as their levels were
    // already applied in their own stages, and the reverb is scaled by reverbLevel.
    out[0] = { dry * in[0].left + in[1].left + in[2].left + wet * in[3].left,
               dry * in[0].right + in[1].right + in[2].right + wet * in[3].right };
}

void StarwellPannerModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    panner.sampleRate = newSampleRate;
    // Starts the sweep from the same point after each prepare.
    panner.phase = 0.0f;
}

void StarwellPannerModule::process (const StereoFrame* in, StereoFrame* out)
{
    float l = in[0].left, r = in[0].right;
    panner.process (l, r, signedDepth (259), rawValue (260), unitAmount (264), unitAmount (265));
    out[0] = { l, r };
}

void StarwellOutputModule::prepare (double newSampleRate)
{
    HwModule::prepare (newSampleRate);
    prepareDc (dc, newSampleRate);
    dcBlockIndex = paramIndex (*this, "dcBlock");
    dcSpeedIndex = paramIndex (*this, "dcSpeed");
}

void StarwellOutputModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The two volumes multiply, so both at half leave a quarter of the level.
    const float gain = unitAmount (263) * unitAmount (262);
    float l = in[0].left * gain, r = in[0].right * gain;
    runDc (dc, *this, dcBlockIndex, dcSpeedIndex, l, r);
    // The limiter comes last, after the gain and the DC blocker, so it acts on the level that
    // really leaves the module.
    out[0] = { softLimit (l), softLimit (r) };
}
} // namespace brvl_starwell::starwell

using namespace brvl_starwell::starwell;
// Each line ties a class to its descriptor. The two must agree on port order, since the process
// methods read inputs by position and not by name.
BRIMVALE_REGISTER_MODULE (StarwellVocoderModule, vocoderInfo)
BRIMVALE_REGISTER_MODULE (StarwellEqModule, eqInfo)
BRIMVALE_REGISTER_MODULE (StarwellDistortionModule, distortionInfo)
BRIMVALE_REGISTER_MODULE (StarwellCombModule, combInfo)
BRIMVALE_REGISTER_MODULE (StarwellChorusModule, chorusInfo)
BRIMVALE_REGISTER_MODULE (StarwellDelayModule, delayInfo)
BRIMVALE_REGISTER_MODULE (StarwellReverbModule, reverbInfo)
BRIMVALE_REGISTER_MODULE (StarwellFxMixModule, fxMixInfo)
BRIMVALE_REGISTER_MODULE (StarwellPannerModule, pannerInfo)
BRIMVALE_REGISTER_MODULE (StarwellOutputModule, outputInfo)
