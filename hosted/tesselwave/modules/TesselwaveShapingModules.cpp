// Tesselwave's voice shaping and output path on the canvas: envelopes, pitch
// envelope, LFOs, A/B mixer, voice bus, the two filter forms, chorus and
// reverb, with the descriptors of all eleven stage modules' common head.

#include "hosted/tesselwave/modules/TesselwaveStageModules.h"

#include "engine/ModuleRegistry.h"
#include "hosted/tesselwave/engine/TesselwaveReverbMix.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"
#include "modules/fx/DelayLine.h"

#include <cmath>

namespace brvl_tesselwave
{
using brimvale::fxdsp::finiteOrZero;

namespace
{
// Shapes and finishes the sound one sample at a time: envelopes and LFOs put out control values,
// the mixer and filters apply them to the audio, and the bus, chorus and reverb work on the sum.
// The info functions list ports and parameters in the order in which the modules read them by
// number, as in in[4] or getParamValue (1), so the two must change together. The per-voice methods
// keep their state in arrays indexed by voice and ignore a number outside 0 to maxVoices - 1,
// leaving the output untouched. The envelopes' segment multipliers come from beginBlock, which has
// to run before the block's processVoice calls. The macros at the end tie each module class to its
// info function.
constexpr const char* pluginId = "tesselwave";
constexpr double twoPi = 6.283185307179586;

inline bool isFiniteFrame (float l, float r) noexcept { return std::isfinite (l) && std::isfinite (r); }

// Both sections clean again when a section's history left the numbers.
inline void clearIfRunaway (brvl_quillon::LowPass24& f, float& l, float& r) noexcept
{
    // The size tests are written as "not below" so that a NaN, which fails each comparison, also
    // counts as runaway. One bad channel clears the filter for both, and this sample goes out as
    // silence on both sides.
    if (! isFiniteFrame (l, r) || ! (std::abs (l) < 1.0e5f) || ! (std::abs (r) < 1.0e5f))
    {
        f.reset();
        l = r = 0.0f;
    }
}
} // namespace

// The id is built from partId, so "env" gives "plugin.tesselwave.env", and it has to be unique
// among the parts. The order is offset by 400: the mixer's 3 becomes 403 and the reverb's 9
// becomes 409.
ModuleInfo tesselwaveModuleInfo (const juce::String& partId, const juce::String& partName, int category, int order)
{
    ModuleInfo info;
    info.id = "plugin.tesselwave." + partId;
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, partName);
    info.category = category;
    info.sortOrder = 400 + order;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    return info;
}

const juce::StringArray& tesselwaveVoiceChoices()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Index 0 reads "mono" and index i reads i + 1, so a choice index plus one is the
    // voice count.
    static const juce::StringArray choices = [] {
        juce::StringArray c { "mono" };
        for (int i = 2; i <= maxVoices; ++i)
            c.add (juce::String (i));
        return c;
    }();
    return choices;
}

ModuleInfo makeTesselwaveEnvInfo()
{
    auto info = tesselwaveModuleInfo ("env", "Envelope", utilities, 5);
    info.description = "Tesselwave's envelope: linear attack, exponential decay and release. Used four times - the two "
                       "oscillators' amps, the filter and the transwave position. Active Out is 1 while it runs (the "
                       "global filter averages its envelopes over the sounding voices).";
    info.ports = { PortInfo::controlOut ("envOut", "Env Out"), PortInfo::controlOut ("activeOut", "Active Out") };
    // beginBlock reads decay and release as 1 and 3, processVoice reads attack and sustain as 0
    // and 2, and getReleaseSeconds takes release from knobs[3].
    info.params = { ParamInfo ("attack", "Attack", 0.001f, 8.0f, 0.01f, 0, "s", true),
                    ParamInfo ("decay", "Decay", 0.001f, 8.0f, 0.3f, 0, "s", true),
                    ParamInfo ("sustain", "Sustain", 0.0f, 1.0f, 0.8f, 0),
                    ParamInfo ("release", "Release", 0.001f, 8.0f, 0.5f, 0, "s", true) };
    return info;
}

ModuleInfo makeTesselwavePitchEnvInfo()
{
    auto info = tesselwaveModuleInfo ("pitchenv", "Pitch Env", utilities, 6);
    info.description = "Tesselwave's pitch envelope: every note starts Amount semitones off and falls back to pitch over "
                       "Decay. Pitch Out is in semitones, into the oscillators' Pitch In.";
    info.ports = { PortInfo::controlOut ("pitchOut", "Pitch Out") };
    info.params = { ParamInfo ("amount", "Amount", -24.0f, 24.0f, 0.0f, 0, "st"),
                    ParamInfo ("decay", "Decay", 0.001f, 4.0f, 0.3f, 0, "s", true) };
    return info;
}

ModuleInfo makeTesselwaveLfoInfo()
{
    auto info = tesselwaveModuleInfo ("lfos", "LFOs", utilities, 7);
    info.description = "Tesselwave's two global LFOs: the pitch LFO (Pitch Out, in semitones, for the oscillators' Pitch "
                       "In - at the plugin's effective half speed) and the filter's LFO.";
    info.ports = { PortInfo::controlOut ("pitchOut", "Pitch Out"), PortInfo::controlOut ("filterOut", "Filter LFO") };
    info.params = { ParamInfo ("pitchLFO", "Pitch Depth", 0.0f, 12.0f, 0.0f, 0, "st"),
                    ParamInfo ("pitchLFORate", "Pitch Rate", 0.01f, 20.0f, 1.0f, 0, "Hz", true),
                    ParamInfo ("posLFORate", "Filter Rate", 0.01f, 20.0f, 0.5f, 0, "Hz", true) };
    return info;
}

ModuleInfo makeTesselwaveMixerInfo()
{
    auto info = tesselwaveModuleInfo ("mixer", "Mixer", utilities, 3);
    info.description = "Tesselwave's A/B mix: each oscillator through its own amp envelope and the velocity, crossfaded "
                       "by Mix, and the ring modulator (A x B, sines on empty slots) blended in with the plugin's level "
                       "compensation.";
    // The first four inputs are read as stereo audio, while of the two envelope inputs, in[4] and
    // in[5], only the left value counts.
    info.ports = { PortInfo::audioIn ("aIn", "Osc A"),    PortInfo::audioIn ("bIn", "Osc B"),
                   PortInfo::audioIn ("aRing", "A Ring"), PortInfo::audioIn ("bRing", "B Ring"),
                   PortInfo::controlIn ("envA", "Env A"), PortInfo::controlIn ("envB", "Env B"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("oscMix", "A/B Mix", 0.0f, 1.0f, 0.5f, 0),
                    ParamInfo ("ringMod", "Ring", 0.0f, 1.0f, 0.0f, 0) };
    return info;
}

ModuleInfo makeTesselwaveBusInfo()
{
    auto info = tesselwaveModuleInfo ("bus", "Voice Bus", utilities, 4);
    info.description = "Where Tesselwave's voices meet: the noise is added here, before the filter, and the sum goes "
                       "through the plugin's soft clipper.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("noiseLevel", "Noise", 0.0f, 1.0f, 0.0f, 0) };
    return info;
}

namespace
{
// Both filter forms share this layout because they are one template with one set of indices.
// Active In is read by process, which averages over the voices; processVoice has no use for it, as
// its inputs belong to a single note.
ModuleInfo filterInfo (const char* partId, const char* partName, int order, const char* description)
{
    auto info = tesselwaveModuleInfo (partId, partName, filters, order);
    info.description = description;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"),    PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::controlIn ("twIn", "TW In"),        PortInfo::controlIn ("lfoIn", "LFO In"),
                   PortInfo::controlIn ("activeIn", "Active In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // The default Freq equals the upper limit of the cutoff clamp, so from there modulation
    // upwards changes nothing and only modulation downwards is heard.
    info.params = { ParamInfo ("filterFreq", "Freq", 20.0f, 20000.0f, 20000.0f, 0, "Hz", true),
                    ParamInfo ("filterQ", "Reso", 0.1f, 12.0f, 0.707f, 0, {}, true),
                    ParamInfo ("filterEnvAmt", "Env Amt", -1.0f, 1.0f, 0.0f, 0),
                    ParamInfo ("filterLFODep", "LFO Amt", 0.0f, 1.0f, 0.0f, 1),
                    ParamInfo ("twToFilter", "TW Amt", -1.0f, 1.0f, 0.0f, 1) };
    return info;
}
} // namespace

ModuleInfo makeTesselwaveVoiceFilterInfo()
{
    return filterInfo ("filter", "Voice Filter", 1,
                       "Tesselwave's 4-pole low pass, one per note (the plugin's Per Voice filter): each note's filter "
                       "envelope, velocity and TW Mod move its cutoff.");
}

ModuleInfo makeTesselwaveBusFilterInfo()
{
    return filterInfo ("busfilter", "Bus Filter", 2,
                       "Tesselwave's 4-pole low pass after the voices meet (the plugin's default): the cutoff follows "
                       "the sounding notes' filter and transwave envelopes, averaged over Active In, as the plugin "
                       "does.");
}

ModuleInfo makeTesselwaveChorusInfo()
{
    auto info = tesselwaveModuleInfo ("chorus", "Chorus", effects, 8);
    info.description = "Tesselwave's output gain and its chorus (a sine-swept delay per side, added at half level).";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("gain", "Gain", 0.0f, 1.0f, 0.7f, 0),
                    ParamInfo ("chorusRate", "Rate", 0.01f, 8.0f, 0.5f, 0, "Hz", true),
                    ParamInfo ("chorusDepth", "Depth", 0.0f, 1.0f, 0.0f, 0) };
    return info;
}

ModuleInfo makeTesselwaveReverbInfo()
{
    auto info = tesselwaveModuleInfo ("reverb", "Reverb", effects, 9);
    info.description = "Tesselwave's reverb (JUCE's Freeverb-style reverb) at the very end.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("reverbSize", "Size", 0.0f, 1.0f, 0.5f, 0),
                    ParamInfo ("reverbDamp", "Damp", 0.0f, 1.0f, 0.5f, 0),
                    ParamInfo ("reverbWet", "Wet", 0.0f, 1.0f, 0.0f, 0) };
    return info;
}

//==============================================================================
void TesselwaveEnvModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    sampleSeconds = (float) (1.0 / newSampleRate);
}

// Works the two multipliers out once per block, so a turn of Decay or Release takes effect at the
// next block, while Attack and Sustain are read afresh for each sample.
void TesselwaveEnvModule::beginBlock()
{
    decayCoefficient = segmentMultiplier (getParamValue (1), sampleRate);
    releaseCoefficient = segmentMultiplier (getParamValue (3), sampleRate);
}

void TesselwaveEnvModule::noteOn (int voice, int, bool)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    envelopes[voice].stage = VoiceEnvelope::attack;
    // A voice that is still sounding also starts again from zero instead of rising from its
    // present level.
    envelopes[voice].level = 0.0f;
}

void TesselwaveEnvModule::noteOff (int voice)
{
    // A voice that has already run out stays idle: a late note-off must not start a release, since
    // any stage but idle is reported as active.
    if (voice >= 0 && voice < maxVoices && envelopes[voice].stage != VoiceEnvelope::idle)
        envelopes[voice].startRelease();
}

void TesselwaveEnvModule::resetVoice (int voice)
{
    if (voice >= 0 && voice < maxVoices)
        envelopes[voice] = {};
}

// Twice the Release knob plus a margin of 0.05 s, because an exponential fall takes longer than
// its nominal time to fade out. A Release of 0.5 s gives 1.05 s; with fewer than four knobs
// present only the margin is returned.
double TesselwaveEnvModule::getReleaseSeconds() const
{
    // The knob by its index: the engine asks on the audio thread.
    return knobs.size() > 3 ? (double) knobs[3] * 2.0 + 0.05 : 0.05;
}

void TesselwaveEnvModule::processVoice (int voice, const StereoFrame*, StereoFrame* out)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    auto& e = envelopes[voice];
    // The envelope moves on before it is read, so both outputs describe the same, new state, and
    // Active Out drops to 0 in the very sample in which the envelope becomes idle.
    advanceEnvelope (e, getParamValue (0), getParamValue (2), decayCoefficient, releaseCoefficient, sampleSeconds);
    out[0] = { e.level, 0.0f };
    out[1] = { e.stage != VoiceEnvelope::idle ? 1.0f : 0.0f, 0.0f };
}

void TesselwavePitchEnvModule::beginBlock()
{
    coefficient = segmentMultiplier (getParamValue (1), sampleRate);
}

void TesselwavePitchEnvModule::noteOn (int voice, int, bool)
{
    // The level is a share of Amount: 1 is the full offset and 0 is the note's own pitch. A new
    // note on the same voice starts the fall again from the top.
    if (voice >= 0 && voice < maxVoices)
        levels[voice] = 1.0f;
}

void TesselwavePitchEnvModule::processVoice (int voice, const StereoFrame*, StereoFrame* out)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    float& level = levels[voice];
    // Multiplying alone would approach zero without settling there, and would end in tiny, slow
    // denormal numbers. Below 0.0001 the level is set to zero; even at 24 semitones that is a step
    // of less than 0.0024 semitones.
    if (level > 0.0f)
    {
        level *= coefficient;
        if (level < 0.0001f)
            level = 0.0f;
    }
    // Amount is read for each sample, so turning it also moves notes that are still falling.
    out[0] = { getParamValue (0) * level, 0.0f };
}

void TesselwaveLfoModule::process (const StereoFrame*, StereoFrame* out)
{
    // Phases count in cycles, from 0 to 1. The factor 0.5 is the half speed the description
    // mentions: a Pitch Rate of 1 Hz takes two seconds per cycle, while the filter LFO runs at its
    // full rate.
    pitchPhase += getParamValue (1) * 0.5 / sampleRate;
    filterPhase += getParamValue (2) / sampleRate;
    // One subtraction is enough, as a step of at most 20 Hz over the sample rate is far below a
    // whole cycle. Keeping the remainder, rather than setting zero, keeps the rate exact.
    if (pitchPhase > 1.0)
        pitchPhase -= 1.0;
    if (filterPhase > 1.0)
        filterPhase -= 1.0;
    // The pitch LFO carries its depth in semitones already; the filter LFO goes out at full swing,
    // -1 to 1, and is scaled by the filter's own LFO Amt.
    out[0] = { getParamValue (0) * (float) std::sin (twoPi * pitchPhase), 0.0f };
    out[1] = { (float) std::sin (twoPi * filterPhase), 0.0f };
}

void TesselwaveMixerModule::setVelocity (int voice, float velocity)
{
    if (voice >= 0 && voice < maxVoices)
        velocities[voice] = finiteOrZero (velocity);
}

void TesselwaveMixerModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    const float vel = velocities[voice];
    const float m = getParamValue (0), r = getParamValue (1);
    const float ampA = finiteOrZero (in[4].left) * vel, ampB = finiteOrZero (in[5].left) * vel;
    // The ring signal has no envelope of its own, so it takes the two amps crossfaded by Mix: with
    // Mix at 0.25, ampA at 1 and ampB at 0 its level is 0.75.
    const float ringLevel = (1.0f - m) * ampA + m * ampB;
    // Makes up for level lost in the blend: the factor is 1 without ring, about 1.207 at half and
    // about 1.414 at full.
    const float comp = r * 0.41419995f + 1.0f;
    auto side = [&] (float a, float b, float ra, float rb) {
        // With Ring at zero the product is not formed at all, since a NaN on a ring input would
        // survive the later multiplication by zero.
        const float ring = r > 0.0f ? ra * rb * ringLevel : 0.0f;
        // Mix is a linear crossfade: at 0.5 with both amps at 1 and no ring, each oscillator comes
        // through at half level.
        return ((1.0f - r) * (ampA * a * (1.0f - m) + ampB * b * m) + ring * r) * comp;
    };
    out[0] = { side (in[0].left, in[1].left, in[2].left, in[3].left),
               side (in[0].right, in[1].right, in[2].right, in[3].right) };
}

void TesselwaveBusModule::process (const StereoFrame* in, StereoFrame* out)
{
    float left = finiteOrZero (in[0].left), right = finiteOrZero (in[0].right);
    const float n = getParamValue (0);
    if (n > 0.0f)
    {
        // Two draws per sample keep left and right independent. A draw from 0 to 1 is mapped to -1
        // to 1 and scaled to at most a quarter at full knob.
        const float u1 = noise.next(), u2 = noise.next();
        left += (2.0f * u1 - 1.0f) * n * 0.25f;
        right += (2.0f * u2 - 1.0f) * n * 0.25f;
    }
    // Small signals pass at about 0.3 of their level and large ones bend towards 1 without a hard
    // edge: an input of 1 gives 0.3 / 1.3, about 0.23, and an input of 10 gives 3 / 4. The noise
    // is already in the sum, so it is clipped together with the voices.
    const auto clip = [] (float x) {
        const float y = 0.3f * x;
        return y / (std::abs (y) + 1.0f);
    };
    out[0] = { clip (left), clip (right) };
}

//==============================================================================
template <int perVoice>
void TesselwaveFilterModuleT<perVoice>::reset()
{
    // Only the filters are reset here; the cached designs stay. processVoice therefore relies on a
    // filter keeping its coefficients through reset, as it calls setCutoff again only when cutoff
    // or Q changes.
    for (auto& f : voiceFilters)
        f.reset();
    busFilter.reset();
}

template <int perVoice>
void TesselwaveFilterModuleT<perVoice>::prepare (double newSampleRate)
{
    // The sample rate goes into setCutoff but is not among the values processVoice compares, so a
    // change of rate alone would not bring about a new design.
    sampleRate = newSampleRate;
    // The designs of the old rate no longer hold.
    for (auto& d : designs)
        d = {};
}

template <int perVoice>
void TesselwaveFilterModuleT<perVoice>::setVelocity (int voice, float velocity)
{
    if (voice >= 0 && voice < maxVoices)
        velocities[voice] = finiteOrZero (velocity);
}

template <int perVoice>
void TesselwaveFilterModuleT<perVoice>::resetVoice (int voice)
{
    // Clears what the last note left ringing in the filter, so that it does not sound into the
    // next one.
    if (voice >= 0 && voice < maxVoices)
        voiceFilters[voice].reset();
}

template <int perVoice>
void TesselwaveFilterModuleT<perVoice>::process (const StereoFrame* in, StereoFrame* out)
{
    // Counting from 31 down past zero renews the cutoff once in 32 samples, about 0.67 ms at 48
    // kHz. The audio below is still filtered for each sample.
    if (--countdown < 0)
    {
        countdown = 31;
        // The envelope inputs arrive as sums over the voices, and Active In is the number of
        // voices running. Three voices with envelopes adding up to 1.5 give 0.5. The floor of 1
        // avoids a division by zero when none is active or nothing is connected.
        const float k = std::max (finiteOrZero (in[4].left), 1.0f);
        const float e = finiteOrZero (in[1].left), tw = finiteOrZero (in[2].left), lfo = finiteOrZero (in[3].left);
        // The exponent is in octaves: at full amount the envelope moves the cutoff by 6, the LFO
        // by 3 and TW by 4. A Freq of 500 Hz with Env Amt 0.5 and an average envelope of 1 rises 3
        // octaves to 4000 Hz. The LFO is global, so it is not averaged.
        float cutoff = getParamValue (0)
                       * std::exp2 (getParamValue (2) * (e / k) * 6.0f + getParamValue (3) * lfo * 3.0f
                                    + getParamValue (4) * (tw / k) * 4.0f);
        // A cutoff the modulation pushed out of the numbers stays at the knob.
        if (! std::isfinite (cutoff))
            cutoff = getParamValue (0);
        // The clamp comes after the finite check because jlimit lets a NaN through: its
        // comparisons are all false.
        busCutoff = juce::jlimit (20.0f, 20000.0f, cutoff);
        busFilter.setCutoff (busCutoff, std::max (getParamValue (1), 0.1f), sampleRate);
    }
    float l = busFilter.processLeft (finiteOrZero (in[0].left));
    float r = busFilter.processRight (finiteOrZero (in[0].right));
    clearIfRunaway (busFilter, l, r);
    out[0] = { l, r };
}

template <int perVoice>
void TesselwaveFilterModuleT<perVoice>::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    auto& f = voiceFilters[voice];
    const float e = finiteOrZero (in[1].left), tw = finiteOrZero (in[2].left), lfo = finiteOrZero (in[3].left);
    // A held note's cutoff often stands still (a sustained envelope, no LFO):
    // the power and the design are then the ones of the sample before.
    auto& d = designs[voice];
    // The same octave ranges as in process, but without averaging, since these inputs carry one
    // voice's own envelopes.
    const float exponent = getParamValue (2) * e * 6.0f + getParamValue (3) * lfo * 3.0f + getParamValue (4) * tw * 4.0f;
    // An exact comparison is right here: unchanged inputs give the identical float, and any
    // change, however small, has to renew the power.
    if (exponent != d.exponent)
    {
        d.exponent = exponent;
        d.power = std::exp2 (exponent);
    }
    // Velocity scales the cutoff from 0.3 to 1 of its value: at velocity 0.5 the factor is 0.65,
    // so 1000 Hz becomes 650 Hz before modulation. The bus form leaves velocity out, as it serves
    // all notes at once.
    float cutoff = getParamValue (0) * (velocities[voice] * 0.7f + 0.3f) * d.power;
    if (! std::isfinite (cutoff))
        cutoff = getParamValue (0);
    cutoff = juce::jlimit (20.0f, 20000.0f, cutoff);
    const float q = std::max (getParamValue (1), 0.1f);
    // Compared after the clamp, so a cutoff that moves from 25000 to 30000 Hz costs no new design:
    // both end at 20000.
    if (cutoff != d.cutoff || q != d.q)
    {
        d.cutoff = cutoff;
        d.q = q;
        // Both sections at q x 0.7071 and q x 1.3066 from one angle evaluation.
        f.setCutoff (cutoff, q, sampleRate);
    }
    float l = f.processLeft (finiteOrZero (in[0].left));
    float r = f.processRight (finiteOrZero (in[0].right));
    clearIfRunaway (f, l, r);
    out[0] = { l, r };
}

// The template's bodies are in this source file, so other files can link only the forms
// instantiated here. A further value of perVoice would need its own line.
template class TesselwaveFilterModuleT<0>;
template class TesselwaveFilterModuleT<1>;

//==============================================================================
void TesselwaveChorusModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // A gain change is spread over 50 ms, 2400 samples at 48 kHz, to avoid clicks. Setting current
    // and target value together makes playback start at the knob's level instead of gliding to it.
    gain.reset ((int) std::floor (newSampleRate * 0.05));
    gain.setCurrentAndTargetValue (getParamValue (0));
    chorus->reset();
}

void TesselwaveChorusModule::process (const StereoFrame* in, StereoFrame* out)
{
    // Setting an unchanged target does not restart the ramp, so this may run for each sample.
    // getNextValue moves the ramp on one step, so it is called once and shared by both channels.
    gain.setTargetValue (getParamValue (0));
    const float g = gain.getNextValue();
    float l = finiteOrZero (in[0].left) * g, r = finiteOrZero (in[0].right) * g;
    const float depth = getParamValue (2);
    // At a depth of 0.001 or less the chorus is not run at all, so its state stands still and only
    // the gain acts on the signal.
    if (depth > 0.001f)
        chorus->process (l, r, getParamValue (1), depth, sampleRate);
    out[0] = { l, r };
}

void TesselwaveReverbModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // The rate decides the length of the reverb's delay lines, so it is set before they are
    // cleared.
    reverb.setSampleRate (newSampleRate);
    reverb.reset();
}

void TesselwaveReverbModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The knobs are passed on once in 32 samples, which spares the parameter conversion on the
    // others; a turn is taken up within 0.67 ms at 48 kHz.
    if (++counter >= 32)
    {
        counter = 0;
        reverb.setParameters (reverbParametersFor (getParamValue (0), getParamValue (1), getParamValue (2)));
    }
    // A sample that is not a number would stay in the combs for good.
    float l = finiteOrZero (in[0].left), r = finiteOrZero (in[0].right);
    // Works in place on a block of one sample. The result already holds the dry part at the level
    // set through the parameters, so nothing is mixed in afterwards.
    reverb.processStereo (&l, &r, 1);
    out[0] = { l, r };
}
} // namespace brvl_tesselwave

namespace
{
using brvl_tesselwave::TesselwaveBusFilterModule;
using brvl_tesselwave::TesselwaveBusModule;
using brvl_tesselwave::TesselwaveChorusModule;
using brvl_tesselwave::TesselwaveEnvModule;
using brvl_tesselwave::TesselwaveLfoModule;
using brvl_tesselwave::TesselwaveMixerModule;
using brvl_tesselwave::TesselwavePitchEnvModule;
using brvl_tesselwave::TesselwaveReverbModule;
using brvl_tesselwave::TesselwaveVoiceFilterModule;
} // namespace

// Each line must pair a class with its own info function: the compiler cannot notice a mix-up, and
// the module would then read its ports and knobs by the wrong numbers.
BRIMVALE_REGISTER_MODULE (TesselwaveMixerModule, brvl_tesselwave::makeTesselwaveMixerInfo)
BRIMVALE_REGISTER_MODULE (TesselwaveVoiceFilterModule, brvl_tesselwave::makeTesselwaveVoiceFilterInfo)
BRIMVALE_REGISTER_MODULE (TesselwaveBusFilterModule, brvl_tesselwave::makeTesselwaveBusFilterInfo)
BRIMVALE_REGISTER_MODULE (TesselwaveEnvModule, brvl_tesselwave::makeTesselwaveEnvInfo)
BRIMVALE_REGISTER_MODULE (TesselwavePitchEnvModule, brvl_tesselwave::makeTesselwavePitchEnvInfo)
BRIMVALE_REGISTER_MODULE (TesselwaveLfoModule, brvl_tesselwave::makeTesselwaveLfoInfo)
BRIMVALE_REGISTER_MODULE (TesselwaveBusModule, brvl_tesselwave::makeTesselwaveBusInfo)
BRIMVALE_REGISTER_MODULE (TesselwaveChorusModule, brvl_tesselwave::makeTesselwaveChorusInfo)
BRIMVALE_REGISTER_MODULE (TesselwaveReverbModule, brvl_tesselwave::makeTesselwaveReverbInfo)
