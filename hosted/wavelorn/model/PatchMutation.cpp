/*
 * Works out which parameters have no effect in the current patch, and randomly nudges the others
 * to make a variation of it. Two rule functions read the controlling parameters through a
 * caller-supplied lookup and return a short text, where an empty string means active. mutatePatch
 * walks a fixed candidate list, skips whatever the rules call inactive, and moves the rest by a
 * blend of individual noise and six shared random directions. The list is built once, and its
 * order decides which random number each parameter receives. Randomness comes solely from the
 * Mutator's state, so equal state, values and strength give an equal result.
 */
#include "hosted/wavelorn/model/PatchMutation.h"

#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_wavelorn::wavelorn
{
namespace
{
// Expects an id that starts with "Osc" and the number n. An empty result means only that the
// oscillator model raises no objection.
juce::String oscillatorModelReason (int n, const juce::String& id, const ParameterValueFunction& v)
{
    const juce::String prefix = "Osc" + juce::String (n);
    const auto suffix = id.substring (prefix.length());
    // Compares the whole suffix, so "Shape" does not also catch "ShapeVelocity"; each affected id
    // has to be listed.
    const auto is = [&suffix] (std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (suffix == name)
                return true;
        return false;
    };
    if (is ({ "HypersawDensity", "HypersawDetunespread" }))
        return v (prefix + "Mode") == 0 ? "Needs the Multi Saw or a Wavetable model" : "";
    if (is ({ "WaveSelect" }))
    {
        // The tests here treat 0 as the classic model, 1 as Multi Saw and 2 upwards as the
        // wavetable models.
        const int m = v (prefix + "Mode");
        return m == 1 ? "Multi Saw is always a saw"
               : m >= 2 ? "Classic model only - Wavetable models use the Wavetable knobs"
                        : "";
    }
    if (is ({ "Shape", "Pulsewidth", "ShapeVelocity" }))
        return v (prefix + "Mode") == 1 ? "Multi Saw is always a saw" : "";
    if (is ({ "WavetableWavetableselect", "WavetableWavetableindex", "WavetableSync", "WavetableFormantshift",
              "WavetableInterpolation" }))
        return v (prefix + "Mode") < 2 ? "Needs a Wavetable model" : "";
    return {};
}
} // namespace

// The first rule that matches decides, so broad prefix rules placed early hide the specific ones
// after them. An id without a rule counts as active.
juce::String getInactiveReason (const juce::String& p, const ParameterValueFunction& v)
{
    // Returns only when there is a reason, so an active oscillator id still passes through the
    // rules below.
    for (int n = 1; n <= 2; ++n)
        if (p.startsWith ("Osc" + juce::String (n)))
            if (auto r = oscillatorModelReason (n, p, v); r.isNotEmpty())
                return r;
    if (p == "Osc3Volume" || p == "Osc3Detune")
        return v ("Osc3Mode") == 0 ? "Oscillator 3 is off" : "";
    if (p == "Osc3Semitone")
    {
        const int m = v ("Osc3Mode");
        return m == 0 ? "Oscillator 3 is off" : m == 1 ? "In Slave mode oscillator 3 follows oscillator 2's pitch" : "";
    }
    if (p == "UnisonDetune")
        return v ("UnisonMode") == 0 ? "Unison is off" : "";
    // The counterpart of the OffsetForFilterlink rule: the link decides whether filter 2's own
    // settings or the offset apply, never both.
    if (p == "Cutoff2" || p == "Filter2Keyfollow" || p == "Cutoff2Lfo2Amount")
        return v ("Filter2CutoffLink") > 0 ? "Filter 2 is linked to filter 1 - use the Link Offset" : "";
    if (p == "OffsetForFilterlink")
        return v ("Filter2CutoffLink") == 0 ? "Only while filter 2 is linked" : "";
    for (int k = 1; k <= 3; ++k)
        if (p == "Lfo" + juce::String (k) + "Rate")
            return v ("Lfo" + juce::String (k) + "Clock") > 0 ? "The LFO is synced to the clock" : "";
    if (p == "Lfo1AssignAmount")
        return v ("Lfo1AssignDest") == 0 ? "Pick a destination first" : "";
    if (p == "Lfo2AssignAmount")
        return v ("Lfo2AssignDest") == 0 ? "Pick a destination first" : "";
    // ArpMode is exempt, or the control that switches the section on would itself be marked
    // inactive. The Chorus, Delay and Reverb rules exempt their own switches likewise.
    if (p.startsWith ("Arp") && p != "ArpMode" && v ("ArpMode") == 0)
        return "The arpeggiator is off";
    // Starts with "Arp" too, so this line is reached only while the arpeggiator is running.
    if (p == "ArpeggiatorUserpatternlength")
        return v ("ArpPatternSelct") != 0 ? "Only for the User pattern (Pattern 0)" : "";
    if (p.startsWith ("Chorus") && p != "ChorusType" && v ("ChorusType") == 0)
        return "Chorus type is Off";
    if ((p.startsWith ("Delay") || p.startsWith ("Dly")) && p != "DelayMode" && v ("DelayMode") == 0)
        return "Delay mode is Off";
    if (p == "DelayTapeDelayModulation")
        return v ("DelayType") == 0 ? "Tape delay types only" : "";
    if (p == "DelayTime")
        return v ("DelayClock") > 0 ? "The delay is synced to the clock" : "";
    if (p.startsWith ("Reverb") && p != "ReverbMode" && v ("ReverbMode") == 0)
        return "Reverb mode is Off";
    // Mode 0 was handled just above, so this adds mode 1. Patches from generatePatchOfKind set
    // ReverbMode to 1 and so have this parameter inactive.
    if (p == "ReverbFeedback")
        return v ("ReverbMode") < 2 ? "Feedback reverb modes only" : "";
    if ((p == "DistortionIntensity" || p.startsWith ("PatchDistortion")) && v ("DistortionCurve") == 0)
        return "Distortion type is Off";
    // After type 0 is ruled out, each setting has its own span of types. With type 7, for example,
    // the slope is active but the poles are not; with type 4, resonance is active while slope and
    // stereo phase are not.
    if (p.startsWith ("FilterBank") && p != "FilterBankType")
    {
        const int t = v ("FilterBankType");
        if (t == 0)
            return "Filter bank type is Off";
        if (p == "FilterBankPoles" && t < 9)
            return "VariSlope types only";
        if (p == "FilterBankSlope" && (t < 5 || t > 8))
            return "XFade types only (Low Pass to High Pass)";
        if (p == "FilterBankResonance" && t <= 2)
            return "Not used by the ring modulator or frequency shifter";
        if (p == "FilterBankStereoPhase" && (t == 2 || t == 4))
            return "Not used by this type";
    }
    // CarrierFrequencySpread lacks the prefix and is therefore named separately.
    if (p.startsWith ("Vocoder") || p == "CarrierFrequencySpread")
    {
        if (p != "VocoderMode" && v ("VocoderMode") == 0)
            return "Vocoder mode is Off";
        if (p == "VocoderModulatorCenterFrequency" && v ("VocoderLink") > 0)
            return "Linked: the modulator follows the carrier (use the Offset)";
        if (p == "VocoderModulatorFrequencyOffset" && v ("VocoderLink") == 0)
            return "Only while the modulator is linked to the carrier";
    }
    if (p == "InputFollowerAttack" || p == "InputFollowerRelease" || p == "InputFollowerLevel")
        return v ("InputFollowerMode") == 0 ? "Input follower is off" : "";
    return {};
}

// Complements getInactiveReason: that one looks mainly at modes and types, this one at sends,
// mixes and levels that are at 0. The controlling id is left out of its own rule, so a closed send
// can still be shown as adjustable.
juce::String getEffectSectionOffReason (const juce::String& id, const ParameterValueFunction& v)
{
    if (id.startsWith ("Delay") && id != "DelaySend" && v ("DelaySend") == 0)
        return "delay send is closed";
    if (id.startsWith ("Reverb") && id != "ReverbSend" && v ("ReverbSend") == 0)
        return "reverb send is closed";
    if (id.startsWith ("Phaser") && id != "PhaserMix" && v ("PhaserMix") == 0)
        return "phaser is off";
    if (id.startsWith ("Chorus") && id != "ChorusMix" && v ("ChorusMix") == 0)
        return "chorus is off";
    if (id.startsWith ("Granulator") && v ("Atomizer") == 0)
        return "granulator is off";
    if (id.startsWith ("FilterBank") && id != "FilterBankMix" && v ("FilterBankMix") == 0)
        return "filter bank is off";
    if (id == "NoiseColor" && v ("NoiseVolume") == 0)
        return "noise is off";
    // The first seven characters name the slot: "Assign1Amount2" gives "Assign1", so the lookup
    // asks for "Assign1Source". This relies on slot numbers having one digit.
    if (id.startsWith ("Assign") && v (id.substring (0, 7) + "Source") == 0)
        return "matrix slot has no source";
    return {};
}

//==============================================================================
float Mutator::nextGaussian() noexcept
{
    constexpr std::uint64_t mask = (std::uint64_t (1) << 48) - 1;
    // The product may wrap at 64 bits without harm, because only the low 48 bits are kept.
    const std::uint64_t s1 = (state * 25214903917ull + 11) & mask;
    const std::uint64_t s2 = (s1 * 25214903917ull + 11) & mask;
    state = s2;
    // The upper 32 of the 48 bits become a fraction from 0 up to, but not including, 1.
    const double u1 = (double) (s1 >> 16) / 4294967296.0, u2 = (double) (s2 >> 16) / 4294967296.0;
    // The floor of 1.0e-12 matters only when u1 is 0, whose logarithm would be infinite.
    return (float) (std::sqrt (-2.0 * std::log (std::max (u1, 1.0e-12))) * std::cos (2.0 * juce::MathConstants<double>::pi * u2));
}

namespace
{
struct Candidate
{
    int index;
    // Points into the table from getPatchParameterDefs and is kept in a static list, so that table
    // must stay in place for the life of the program.
    const PatchParameterDef* row;
    float scale;
    // One weight per shared axis, in the order of the letters B, S, M, W, G, P: 1, -1, or 0 for no
    // link.
    float weights[6];
    // When set, a parameter sitting exactly at its neutral value is left there, so a feature the
    // patch does not use is not switched on by chance.
    bool keepNeutral;
    float neutral;
};

struct MutationRow
{
    std::vector<const char*> ids;
    float scale;
    // Pairs of an axis letter and a sign. An empty string leaves the parameter to its own noise.
    const char* axes;
    bool keepNeutral;
};

// Built on the first call and shared afterwards, so the returned reference stays valid.
const std::vector<Candidate>& getMutationCandidates()
{
    static const std::vector<Candidate> list = [] {
        // Scales multiply the step size relative to each parameter's range. Every candidate that
        // is not skipped takes one Gaussian, so inserting or moving a row changes the outcome of
        // the rows after it for the same state.
        const std::vector<MutationRow> table {
            { { "Osc1Shape", "Osc2Shape" }, 0.8f, "B+", false },
            { { "Osc1Pulsewidth", "Osc2Pulsewidth" }, 0.6f, "", false },
            { { "Osc1WavetableWavetableindex", "Osc2WavetableWavetableindex" }, 0.7f, "B+", false },
            { { "Osc1WavetableInterpolation", "Osc2WavetableInterpolation" }, 0.5f, "", false },
            { { "Osc1WavetableSync", "Osc2WavetableSync" }, 0.5f, "B+", true },
            { { "Osc1HypersawDetunespread", "Osc2HypersawDetunespread" }, 0.7f, "W+", false },
            { { "Osc1HypersawDensity", "Osc2HypersawDensity" }, 0.5f, "W+", false },
            { { "Osc2Detune" }, 0.35f, "W+", false },
            { { "Osc2FmAmount" }, 0.6f, "G+B+", true },
            { { "Osc2HypersawCrossoscsyncfreq" }, 0.5f, "B+G+", true },
            { { "OscBalance" }, 0.4f, "", false },
            { { "SuboscillatorVolume" }, 0.5f, "", true },
            { { "NoiseVolume" }, 0.4f, "G+", true },
            { { "NoiseColor" }, 0.5f, "B+", false },
            { { "RingmodulatorVolume" }, 0.5f, "G+", true },
            { { "Osc3Volume" }, 0.4f, "", true },
            { { "OscMainvolume" }, 0.3f, "G+", false },
            { { "Osc1ShapeVelocity", "Osc2ShapeVelocity", "PulsewidthVelocity" }, 0.4f, "", true },
            { { "FmFiltEnvAmt" }, 0.5f, "S+", true },
            { { "FmAmountVelocity" }, 0.4f, "", true },
            { { "Osc2HsawFiltEnvSyncFreq" }, 0.5f, "S+", true },
            { { "UnisonDetune", "UnisonPanSpread" }, 0.6f, "W+", false },
            { { "UnisonLfoPhase" }, 0.4f, "M+", false },
            { { "Cutoff" }, 1.0f, "B+", false },
            { { "Cutoff2" }, 0.8f, "B+", false },
            { { "Filter1Resonance" }, 0.7f, "G+", false },
            { { "Filter2Resonance" }, 0.6f, "G+", false },
            { { "Filter1EnvAmt" }, 0.8f, "B+S+", false },
            { { "Filter2EnvAmt" }, 0.6f, "B+S+", false },
            { { "Filter1Keyfollow", "Filter2Keyfollow" }, 0.4f, "", false },
            { { "OffsetForFilterlink" }, 0.4f, "B+", false },
            { { "FilterBalance" }, 0.4f, "", false },
            { { "Flt1EnvamtVelocity", "Flt2EnvamtVelocity" }, 0.4f, "", true },
            { { "Resonance1Velocity", "Resonance2Velocity" }, 0.3f, "", true },
            { { "AmpEnvAttack", "AmpEnvDecay" }, 0.6f, "S-", false },
            { { "AmpEnvSustain" }, 0.5f, "", false },
            { { "AmpEnvSustainTime" }, 0.4f, "", false },
            { { "AmpEnvRelease" }, 0.6f, "S-P+", false },
            { { "FilterEnvAttack" }, 0.7f, "S-", false },
            { { "FilterEnvDecay" }, 0.8f, "S-", false },
            { { "FilterEnvSustain" }, 0.6f, "", false },
            { { "FilterEnvSustainTime" }, 0.4f, "", false },
            { { "FilterEnvRelease" }, 0.6f, "S-", false },
            { { "Envelope3Attack", "Envelope3Decay" }, 0.5f, "S-", false },
            { { "Envelope3Sustain" }, 0.4f, "", false },
            { { "Envelope3Release" }, 0.4f, "S-", false },
            { { "Envelope4Attack", "Envelope4Decay" }, 0.5f, "S-", false },
            { { "Envelope4Sustain" }, 0.4f, "", false },
            { { "Envelope4Release" }, 0.4f, "S-", false },
            { { "Lfo1Rate", "Lfo2Rate" }, 0.7f, "M+", false },
            { { "Lfo3Rate" }, 0.5f, "M+", false },
            { { "Lfo1Symmetry", "Lfo2Symmetry" }, 0.4f, "", false },
            { { "Osc1Lfo1Amount", "Osc2Lfo1Amount" }, 0.25f, "M+", true },
            { { "PwLfo1Amount" }, 0.6f, "M+", true },
            { { "ResoLfo1Amount", "FiltgainLfo1Amount", "Lfo1AssignAmount" }, 0.5f, "M+", true },
            { { "ShapeLfo2Amount" }, 0.6f, "M+", true },
            { { "FmLfo2Amount" }, 0.5f, "M+", true },
            { { "Cutoff1Lfo2Amount" }, 0.6f, "M+", true },
            { { "Cutoff2Lfo2Amount" }, 0.5f, "M+", true },
            { { "PanLfo2Amount" }, 0.6f, "M+W+", true },
            { { "Lfo2AssignAmount" }, 0.5f, "M+", true },
            { { "OscLfo3Amount" }, 0.3f, "M+", true },
            { { "Lfo3FadeInTime" }, 0.4f, "", true },
            { { "Assign1Amount", "Assign1Amount2", "Assign1Amount3", "Assign2Amount1", "Assign2Amount2", "Assign2Amount3",
                "Assign3Amount1", "Assign3Amount2", "Assign3Amount3", "Assign4Amount", "Assign4Amount2", "Assign4Amount3",
                "Assign5Amount", "Assign5Amount2", "Assign5Amount3", "Assign6Amount", "Assign6Amount2", "Assign6Amount3" },
              0.4f, "M+", true },
            { { "PunchIntensity" }, 0.6f, "S+", true },
            { { "AmpVelocity" }, 0.4f, "", true },
            { { "PanoramaVelocity" }, 0.3f, "W+", true },
            { { "DistortionIntensity" }, 0.6f, "G+", false },
            { { "PatchDistortionTone127" }, 0.5f, "B+", false },
            { { "PatchDistortionMix" }, 0.4f, "G+", false },
            { { "FilterBankFrequency" }, 0.7f, "B+", false },
            { { "FilterBankResonance" }, 0.5f, "G+", false },
            { { "FilterBankMix" }, 0.4f, "", false },
            { { "VocoderBalance" }, 0.3f, "", false },
            { { "BassIntensity" }, 0.5f, "G+", true },
            { { "LoweqGain" }, 0.4f, "B-", true },
            { { "MideqGain" }, 0.4f, "", true },
            { { "HigheqGain" }, 0.4f, "B+", true },
            { { "PhaserMix" }, 0.5f, "M+", true },
            { { "PhaserRate" }, 0.5f, "M+", false },
            { { "PhaserFeedback" }, 0.4f, "G+", false },
            { { "PhaserDepth" }, 0.4f, "M+", false },
            { { "ChorusMix" }, 0.5f, "W+", true },
            { { "ChorusRate" }, 0.5f, "M+", false },
            { { "ChorusDepth" }, 0.5f, "W+", false },
            { { "DelaySend" }, 0.5f, "P+", true },
            { { "DelayFeedback" }, 0.5f, "P+", false },
            { { "DelayTime" }, 0.25f, "", false },
            { { "DelayColor" }, 0.4f, "B+", false },
            { { "ReverbSend" }, 0.5f, "P+", true },
            { { "ReverbTime" }, 0.5f, "P+", false },
            { { "ReverbDamping" }, 0.4f, "B-", false },
            { { "ReverbColor" }, 0.3f, "B+", false },
            { { "ReverbPredelay" }, 0.3f, "", false },
            { { "Atomizer" }, 0.4f, "P+", true },
            { { "GranulatorSpray" }, 0.5f, "M+", false },
            { { "GranulatorSize", "GranulatorGrains" }, 0.4f, "", false },
            { { "GranulatorPosition" }, 0.3f, "", false },
            { { "GranulatorStereo" }, 0.5f, "W+", false },
        };
        std::vector<Candidate> out;
        const auto& defs = getPatchParameterDefs();
        for (const auto& r : table)
            for (const char* id : r.ids)
            {
                const int index = findPatchParameterIndex (id);
                // An id absent from the parameter table is dropped without notice, so a misspelt
                // entry simply never mutates.
                if (index < 0)
                    continue;
                Candidate c { index, &defs[(size_t) index], r.scale, {}, r.keepNeutral, 0.0f };
                // Reads two characters at a time: "S-P+" sets weights[1] to -1 and weights[5] to
                // 1. Testing both characters stops at the end of the string and ignores a letter
                // without a sign.
                for (const char* a = r.axes; a[0] != 0 && a[1] != 0; a += 2)
                {
                    const char* letters = "BSMWGP";
                    if (const char* at = std::strchr (letters, a[0]); at != nullptr)
                        c.weights[at - letters] = a[1] == '-' ? -1.0f : 1.0f;
                }
                const auto kind = c.row->kind;
                // Bipolar rows rest at 64; the others rest at their minimum.
                c.neutral = kind == PatchParameterKind::bipolar || kind == PatchParameterKind::bipolarPercent
                                ? 64.0f
                                : (float) c.row->minValue;
                out.push_back (c);
            }
        return out;
    }();
    return list;
}
} // namespace

// Changes values in place, indexed like the parameter table, and returns how many entries differ
// afterwards.
int mutatePatch (std::vector<float>& values, int strength, Mutator& mutator)
{
    // Returns before any draw, so the mutator's state is untouched.
    if (values.size() < (size_t) numPatchParameters)
        return 0;
    const float amounts[] = { 0.035f, 0.08f, 0.18f };
    // Strengths outside 0 to 2 use the nearest end: 5 acts like 2 and gives 0.18.
    const float amount = amounts[juce::jlimit (0, 2, strength)];
    // Drawn once per call and shared by all candidates, so parameters with the same letter and
    // sign are pulled the same way. One positive draw for B raises Cutoff and lowers LoweqGain,
    // before their individual noise.
    float axes[6];
    for (auto& a : axes)
        a = mutator.nextGaussian();
    // All rules and starting points read this copy. Without it, an early change such as a send
    // reaching 0 would alter which later parameters are eligible.
    const auto before = values;
    const ParameterValueFunction value = [&before] (const juce::String& id) {
        const int i = findPatchParameterIndex (id);
        return i >= 0 ? (int) std::nearbyint (before[(size_t) i]) : 0;
    };
    int changed = 0;
    for (const auto& c : getMutationCandidates())
    {
        const juce::String id (c.row->id);
        const float d = before[(size_t) c.index];
        if (c.keepNeutral && d == c.neutral)
            continue;
        // Skipped candidates take no draw, so two patches with different active sections use the
        // same state differently.
        if (getInactiveReason (id, value).isNotEmpty() || getEffectSectionOffReason (id, value).isNotEmpty())
            continue;
        float g = 0.0f;
        for (int k = 0; k < 6; ++k)
            g += axes[k] * c.weights[k];
        const float lo = (float) c.row->minValue, hi = (float) c.row->maxValue;
        const float n = mutator.nextGaussian();
        // With a range of 0 to 127, strength 1, scale 0.5, n = 1 and g = 0.5, the step is (0.6 +
        // 0.4) * 0.08 * 0.5 * 127 = 5.08. For one axis the factors 0.6 and 0.8 keep the blend at
        // unit variance, since 0.36 + 0.64 = 1.
        float x = d + (0.6f * n + 0.8f * g) * amount * c.scale * (hi - lo);
        x = x < lo ? lo : std::min (x, hi);
        float v = std::nearbyint (x);
        // Keeps the cutoff from closing further once it is low: from 50 a result of 10 becomes 24,
        // while from 15 it becomes 15. The limits below work on the rounded value too, and measure
        // against the starting value d.
        if (id == "Cutoff" || id == "Cutoff2")
            v = std::max (v, std::min (d, 24.0f));
        else if (id == "AmpEnvAttack")
            v = std::min (v, d + 18.0f);
        else if (id == "AmpEnvSustain" && d >= 40.0f)
            v = std::max (v, 30.0f);
        else if (id.startsWith ("Filter") && id.endsWith ("Resonance") && id != "FilterBankResonance")
            v = std::min (v, std::max (d, 118.0f));
        else if (id == "DelayFeedback")
            v = std::min (v, std::max (d, 110.0f));
        else if (id == "OscMainvolume")
            v = d - 10.0f > v ? d - 10.0f : std::min (v, d + 10.0f);
        // Small steps can round back to the starting value, and those are not counted.
        if (v != d)
        {
            values[(size_t) c.index] = v;
            ++changed;
        }
    }
    return changed;
}

} // namespace brvl_wavelorn::wavelorn
