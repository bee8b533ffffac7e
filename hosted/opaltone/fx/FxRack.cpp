/*
 * Declares the effect and chord parameters, binds their live values to a rack and runs each block
 * of audio and MIDI through the units. process takes one snapshot of the values, maps it to the
 * units' own fields and runs chorus, delay, phaser and reverb in series, in place. runChordPass is
 * the MIDI counterpart: it filters note-offs, feeds the chord unit and merges its notes into the
 * block. Both do nothing until the parameters are bound, and prepare has to come before the first
 * block.
 */
#include "hosted/opaltone/fx/FxRack.h"

#include <cmath>

namespace brvl_opaltone
{
namespace
{
const juce::ParameterID pid (const juce::String& id) { return { id, 1 }; }

// A skewed range puts its centre at the geometric mean of its ends.
juce::NormalisableRange<float> skewed (float start, float end)
{
    juce::NormalisableRange<float> range (start, end);
    // A range of 20 to 2000 gets 200 at mid-travel, so each half covers a factor of ten. Both ends
    // must be above 0 for this.
    range.setSkewForCentre (std::sqrt (start * end));
    return range;
}

void addSwitch (ParameterLayout& layout, const juce::String& id, const char* name, bool on = false)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, on));
}

void addFloat (ParameterLayout& layout, const juce::String& id, const char* name, juce::NormalisableRange<float> range,
               float defaultValue, const char* label)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name, range, defaultValue,
                                                             juce::AudioParameterFloatAttributes().withLabel (label)));
}

void addLinear (ParameterLayout& layout, const juce::String& id, const char* name, float start, float end, float step,
                float defaultValue, const char* label)
{
    addFloat (layout, id, name, juce::NormalisableRange<float> (start, end, step, 1.0f), defaultValue, label);
}

// The units' values by the stem of their ids ("fx" + stem in Opaltone).
const char* const valueStems[FxRack::valueCount] = {
    "ChorusOn",      "ChorusRate",     "ChorusDepth",  "ChorusDelay",       "ChorusSpread",  "ChorusMix",
    "ChorusVoices",  "DelayOn",        "DelayTimeL",   "DelayTimeR",        "DelayFeedback", "DelayHighPass",
    "DelayMix",      "DelaySelfFeedback", "PhaserOn",  "PhaserRate",        "PhaserDepth",   "PhaserCentre",
    "PhaserFeedback", "PhaserStages",  "PhaserMix",    "ReverbOn",          "ReverbSize",    "ReverbFeedback",
    "ReverbDamping", "ReverbModRate",  "ReverbModDepth", "ReverbFreeze",    "ReverbMix",
};

juce::String opaltoneId (const char* stem) { return juce::String ("fx") + stem; }

bool isOn (float v) noexcept { return v >= 0.5f; }
float mixOf (float percent) noexcept { return juce::jlimit (0.0f, 1.0f, percent * 0.01f); }

void setSwitch (opltfx::FxBase& unit, bool on) noexcept
{
    unit.enabled = on;
    // Runs on every block; JUCE ignores a target equal to the present one, so a fade under way is
    // not restarted.
    unit.onGain.setTargetValue (on ? 1.0f : 0.0f);
}
} // namespace

void applyChorusValues (opltfx::Chorus& chorus, const float* v) noexcept
{
    // The indices follow valueStems from ChorusOn onwards, where the mix comes before the voices.
    // A change of order there must be matched here and in the three functions below.
    setSwitch (chorus, isOn (v[0]));
    chorus.rateHz = v[1];
    chorus.depth = v[2] * 0.01f;
    chorus.delayMs = v[3];
    chorus.spread = v[4] * 0.01f;
    // Bounded before the cast, because converting a float outside the range of int is undefined;
    // rounding makes 2.999 count as 3 voices.
    chorus.voices = juce::jlimit (1, 6, (int) std::nearbyint (juce::jlimit (-100.0f, 100.0f, v[6])));
    chorus.mix.setTargetValue (mixOf (v[5]));
}

void applyDelayValues (opltfx::Delay& delay, const float* v) noexcept
{
    setSwitch (delay, isOn (v[0]));
    delay.timeLeftMs = v[1];
    delay.timeRightMs = v[2];
    // With self-feedback off, 1.2 is held to 1; with it on, repeats may grow until the delay
    // line's own bound stops them.
    delay.feedback = isOn (v[6]) ? v[3] : juce::jmin (v[3], 1.0f);
    delay.highPassHz = v[4];
    delay.mix.setTargetValue (mixOf (v[5]));
}

void applyPhaserValues (opltfx::Phaser& phaser, const float* v) noexcept
{
    static constexpr int stageCounts[6] = { 2, 4, 6, 8, 10, 12 };
    setSwitch (phaser, isOn (v[0]));
    phaser.rateHz = v[1];
    phaser.centreHz = v[3];
    phaser.depth = v[2] * 0.01f;
    // A setting of 100 becomes 0.9 and the default 20 becomes 0.18; staying under 1 lets the loop
    // die away.
    phaser.feedback = v[4] * 0.01f * 0.9f;
    // The parameter holds a choice index, not a count: 1 means 4 stages.
    phaser.stages = stageCounts[juce::jlimit (0, 5, (int) juce::jlimit (-10.0f, 10.0f, v[5]))];
    phaser.mix.setTargetValue (mixOf (v[6]));
}

void applyReverbValues (opltfx::Reverb& reverb, const float* v) noexcept
{
    setSwitch (reverb, isOn (v[0]));
    reverb.size = v[1];
    reverb.feedback = v[2];
    reverb.damping = v[3] * 0.01f;
    reverb.modRateHz = v[4];
    reverb.modDepth = v[5];
    reverb.freeze = isOn (v[6]);
    reverb.mix.setTargetValue (mixOf (v[7]));
}

// A unit runs while on or fading; once faded out it is cleared once and then costs nothing.
void runUnit (opltfx::FxBase& unit, float* left, float* right, int count) noexcept
{
    // onGain advances only inside process, so a unit just switched off has to keep running for its
    // fade to reach 0.
    if (unit.enabled || unit.onGain.isSmoothing())
    {
        unit.idle = false;
        unit.process (left, right, count);
    }
    else if (! unit.idle)
    {
        // Without this, switching the unit on again would replay what was left in its memory.
        unit.reset();
        unit.idle = true;
    }
}

// Adds the parameters in the order the layout keeps. unitsOn sets the default of chorus, delay and
// reverb, while the phaser starts off; idOf turns a stem into the full id.
void addEffectUnitParameters (ParameterLayout& layout, const EffectIdOf& idOf, bool unitsOn, bool stagesBeforeMix)
{
    const auto id = [&idOf] (const char* stem) { return idOf (stem); };
    addSwitch (layout, id ("ChorusOn"), "Chorus On", unitsOn);
    addFloat (layout, id ("ChorusRate"), "Chorus Rate", skewed (0.1f, 10.0f), 0.5f, "Hz");
    addLinear (layout, id ("ChorusDepth"), "Chorus Depth", 0.0f, 100.0f, 0.1f, 50.0f, "%");
    addLinear (layout, id ("ChorusDelay"), "Chorus Delay", 1.0f, 20.0f, 0.1f, 7.0f, "ms");
    addLinear (layout, id ("ChorusSpread"), "Chorus Spread", 0.0f, 100.0f, 0.1f, 50.0f, "%");
    addLinear (layout, id ("ChorusMix"), "Chorus Mix", 0.0f, 100.0f, 0.1f, 50.0f, "%");
    addIntParameter (layout, id ("ChorusVoices"), "Chorus Unison", 1, 6, 1,
                     [] (int v) { return v == 1 ? juce::String ("1 voice") : juce::String (v) + " voices"; });
    addSwitch (layout, id ("DelayOn"), "Delay On", unitsOn);
    addFloat (layout, id ("DelayTimeL"), "Delay Time L", skewed (20.0f, 2000.0f), 250.0f, "ms");
    addFloat (layout, id ("DelayTimeR"), "Delay Time R", skewed (20.0f, 2000.0f), 375.0f, "ms");
    // Values above 1 take effect only while Delay Self-Feedback is on.
    addLinear (layout, id ("DelayFeedback"), "Delay Feedback", 0.0f, 1.2f, 0.001f, 0.3f, "");
    addFloat (layout, id ("DelayHighPass"), "Delay High-Pass", skewed (20.0f, 2000.0f), 100.0f, "Hz");
    addLinear (layout, id ("DelayMix"), "Delay Mix", 0.0f, 100.0f, 0.1f, 35.0f, "%");
    addSwitch (layout, id ("DelaySelfFeedback"), "Delay Self-Feedback");
    addSwitch (layout, id ("PhaserOn"), "Phaser On");
    addFloat (layout, id ("PhaserRate"), "Phaser Rate", skewed (0.05f, 10.0f), 0.5f, "Hz");
    addLinear (layout, id ("PhaserDepth"), "Phaser Depth", 0.0f, 100.0f, 0.1f, 50.0f, "%");
    addFloat (layout, id ("PhaserCentre"), "Phaser Center", skewed (100.0f, 10000.0f), 800.0f, "Hz");
    addLinear (layout, id ("PhaserFeedback"), "Phaser Feedback", 0.0f, 100.0f, 0.1f, 20.0f, "%");
    // Exactly one of the two tests below calls this, so Phaser Mix is added once, either before or
    // after the stages.
    const auto addMix = [&] { addLinear (layout, id ("PhaserMix"), "Phaser Mix", 0.0f, 100.0f, 0.1f, 50.0f, "%"); };
    if (! stagesBeforeMix)
        addMix();
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id ("PhaserStages")), "Phaser Stages",
                                                              juce::StringArray { "2", "4", "6", "8", "10", "12" }, 1));
    if (stagesBeforeMix)
        addMix();
    addSwitch (layout, id ("ReverbOn"), "Reverb On", unitsOn);
    addFloat (layout, id ("ReverbSize"), "Reverb Size", skewed (0.1f, 8.0f), 1.0f, "");
    addLinear (layout, id ("ReverbFeedback"), "Reverb Feedback", 0.0f, 1.2f, 0.001f, 0.7f, "");
    addLinear (layout, id ("ReverbDamping"), "Reverb Damping", 0.0f, 100.0f, 0.1f, 40.0f, "%");
    addFloat (layout, id ("ReverbModRate"), "Reverb Mod Rate", skewed (0.01f, 8.0f), 0.25f, "Hz");
    addLinear (layout, id ("ReverbModDepth"), "Reverb Mod Depth", 0.0f, 50.0f, 0.1f, 4.0f, "");
    addSwitch (layout, id ("ReverbFreeze"), "Reverb Freeze");
    addLinear (layout, id ("ReverbMix"), "Reverb Mix", 0.0f, 100.0f, 0.1f, 35.0f, "%");
}

void addFxParameters (ParameterLayout& layout)
{
    addEffectUnitParameters (layout, opaltoneId, false, false);
    addSwitch (layout, "fxChordOn", "Chord On");
    // Semitones from the played key; the 0 leaves the first slot silent, so the default chord adds
    // five notes.
    static constexpr int chordDefaults[6] = { 0, 3, 5, 8, 10, 12 };
    for (int i = 0; i < 6; ++i)
        addIntParameter (layout, "fxChordNote" + juce::String (i + 1), "Chord Note " + juce::String (i + 1), -36, 36,
                         chordDefaults[i], {}, "st");
    addSwitch (layout, "fxChordSustain", "Chord Sustain");
}

void bindEffectUnitValues (FxRack& rack, juce::AudioProcessorValueTreeState& tree, const EffectIdOf& idOf)
{
    // Entry i takes the id built from stem i, fxChorusOn for the first in Opaltone, so reads by
    // index depend on that order. JUCE returns null for an id the tree does not know, and the
    // pointers are good only while the tree's parameters live.
    for (int i = 0; i < FxRack::valueCount; ++i)
        rack.values[(size_t) i] = tree.getRawParameterValue (idOf (valueStems[i]));
}

void bindFxParameters (FxRack& rack, juce::AudioProcessorValueTreeState& tree)
{
    bindEffectUnitValues (rack, tree, opaltoneId);
    rack.chordOn = tree.getRawParameterValue ("fxChordOn");
    for (int i = 0; i < 6; ++i)
        rack.chordValues[(size_t) i] = tree.getRawParameterValue ("fxChordNote" + juce::String (i + 1));
    // Index 6, just past the six intervals, holds the sustain switch.
    rack.chordValues[6] = tree.getRawParameterValue ("fxChordSustain");
}

void FxRack::prepare (double sampleRate, int maximumBlockSize)
{
    for (opltfx::FxBase* unit :
         { (opltfx::FxBase*) &chorus, (opltfx::FxBase*) &delay, (opltfx::FxBase*) &phaser, (opltfx::FxBase*) &reverb })
        unit->prepare (sampleRate, maximumBlockSize);
    chordUnit.clear();
    chordSustain.clear();
}

void FxRack::reset() noexcept
{
    chorus.reset();
    delay.reset();
    phaser.reset();
    reverb.reset();
    chordUnit.clear();
    chordSustain.clear();
}

void FxRack::process (float* left, float* right, int count) noexcept
{
    // This one pointer stands for all: null means nothing is bound yet, and the audio passes
    // unchanged.
    if (values[chorusOn] == nullptr)
        return;
    // The chorus stores its input as it comes, so a NaN let in here would return from its line
    // later.
    for (int i = 0; i < count; ++i)
    {
        if (! std::isfinite (left[i]))
            left[i] = 0.0f;
        if (! std::isfinite (right[i]))
            right[i] = 0.0f;
    }
    float v[valueCount];
    for (int i = 0; i < valueCount; ++i)
        v[i] = readValue (values[(size_t) i]);
    applyChorusValues (chorus, v + chorusOn);
    applyDelayValues (delay, v + delayOn);
    applyPhaserValues (phaser, v + phaserOn);
    applyReverbValues (reverb, v + reverbOn);

    runUnit (chorus, left, right, count);
    runUnit (delay, left, right, count);
    runUnit (phaser, left, right, count);
    runUnit (reverb, left, right, count);
}

void FxRack::runChordPass (juce::MidiBuffer& block, juce::MidiBuffer& passed, juce::MidiBuffer& chordEvents) noexcept
{
    if (chordOn == nullptr)
        return;
    // Switching sustain off lets the held-back note-offs through; they end their chords too.
    chordSustain.setEnabled (isOn (readValue (chordValues[6])), block);

    // Cleared before the two setters, since they may already write notes at sample 0 for keys
    // still held.
    chordEvents.clear();
    chordUnit.setEnabled (isOn (readValue (chordOn)), chordEvents);
    std::array<int, ChordUnit::slots> intervals {};
    for (int i = 0; i < ChordUnit::slots; ++i)
        intervals[(size_t) i] = (int) juce::jlimit (-100.0f, 100.0f, readValue (chordValues[(size_t) i]));
    chordUnit.setIntervals (intervals, chordEvents);

    passed.clear();
    for (const auto event : block)
    {
        const auto* d = event.data;
        const int n = event.numBytes;
        const int type = n > 0 ? d[0] & 0xf0 : 0;
        const bool noteOn = n >= 3 && type == 0x90 && d[2] > 0;
        const bool noteOff = n >= 2 && (type == 0x80 || (type == 0x90 && ! noteOn));
        // A held-back note-off also skips the chord unit, so the key and its chord ring on
        // together.
        if ((noteOn || noteOff) && ! chordSustain.filter (d, n))
            continue;
        addMidiWithinRoom (passed, d, n, event.samplePosition);
        const int channel = (d[0] & 0x0f) + 1;
        // Chord notes are collected apart: written into block, they would be read back as played
        // keys and start chords of their own.
        if (noteOn)
            chordUnit.noteOn (channel, d[1] & 0x7f, d[2], chordEvents, event.samplePosition);
        else if (noteOff)
            chordUnit.noteOff (channel, d[1] & 0x7f, chordEvents, event.samplePosition);
    }
    // The played messages went in first, so if room runs out the chord notes are the ones dropped.
    // At equal positions JUCE inserts after what is already there, which puts chord notes behind
    // the played one.
    for (const auto event : chordEvents)
        addMidiWithinRoom (passed, event.data, event.numBytes, event.samplePosition);
    // The caller gets the result in block without a copy; passed now owns the old storage of
    // block, so both need the reserved room.
    block.swapWith (passed);
}
} // namespace brvl_opaltone
