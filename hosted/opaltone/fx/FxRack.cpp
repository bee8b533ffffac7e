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
    range.setSkewForCentre (std::sqrt (start * end));
    return range;
}

void addSwitch (ParameterLayout& layout, const char* id, const char* name)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, false));
}

void addFloat (ParameterLayout& layout, const char* id, const char* name, juce::NormalisableRange<float> range,
               float defaultValue, const char* label)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name, range, defaultValue,
                                                             juce::AudioParameterFloatAttributes().withLabel (label)));
}

void addLinear (ParameterLayout& layout, const char* id, const char* name, float start, float end, float step,
                float defaultValue, const char* label)
{
    addFloat (layout, id, name, juce::NormalisableRange<float> (start, end, step, 1.0f), defaultValue, label);
}

const char* const valueIds[FxRack::valueCount] = {
    "fxChorusOn",      "fxChorusRate",     "fxChorusDepth",  "fxChorusDelay",       "fxChorusSpread",
    "fxChorusMix",     "fxChorusVoices",   "fxDelayOn",      "fxDelayTimeL",        "fxDelayTimeR",
    "fxDelayFeedback", "fxDelayHighPass",  "fxDelayMix",     "fxDelaySelfFeedback", "fxPhaserOn",
    "fxPhaserRate",    "fxPhaserDepth",    "fxPhaserCentre", "fxPhaserFeedback",    "fxPhaserStages",
    "fxPhaserMix",     "fxReverbOn",       "fxReverbSize",   "fxReverbFeedback",    "fxReverbDamping",
    "fxReverbModRate", "fxReverbModDepth", "fxReverbFreeze", "fxReverbMix",
};

bool isOn (float v) noexcept { return v >= 0.5f; }
float mixOf (float percent) noexcept { return juce::jlimit (0.0f, 1.0f, percent * 0.01f); }

void setSwitch (opltfx::FxBase& unit, bool on) noexcept
{
    unit.enabled = on;
    unit.onGain.setTargetValue (on ? 1.0f : 0.0f);
}

// A unit runs while on or fading; once faded out it is cleared once and then costs nothing.
void run (opltfx::FxBase& unit, float* left, float* right, int count) noexcept
{
    if (unit.enabled || unit.onGain.isSmoothing())
    {
        unit.idle = false;
        unit.process (left, right, count);
    }
    else if (! unit.idle)
    {
        unit.reset();
        unit.idle = true;
    }
}
} // namespace

void addFxParameters (ParameterLayout& layout)
{
    addSwitch (layout, "fxChorusOn", "Chorus On");
    addFloat (layout, "fxChorusRate", "Chorus Rate", skewed (0.1f, 10.0f), 0.5f, "Hz");
    addLinear (layout, "fxChorusDepth", "Chorus Depth", 0.0f, 100.0f, 0.1f, 50.0f, "%");
    addLinear (layout, "fxChorusDelay", "Chorus Delay", 1.0f, 20.0f, 0.1f, 7.0f, "ms");
    addLinear (layout, "fxChorusSpread", "Chorus Spread", 0.0f, 100.0f, 0.1f, 50.0f, "%");
    addLinear (layout, "fxChorusMix", "Chorus Mix", 0.0f, 100.0f, 0.1f, 50.0f, "%");
    addIntParameter (layout, "fxChorusVoices", "Chorus Unison", 1, 6, 1,
                     [] (int v) { return v == 1 ? juce::String ("1 voice") : juce::String (v) + " voices"; });
    addSwitch (layout, "fxDelayOn", "Delay On");
    addFloat (layout, "fxDelayTimeL", "Delay Time L", skewed (20.0f, 2000.0f), 250.0f, "ms");
    addFloat (layout, "fxDelayTimeR", "Delay Time R", skewed (20.0f, 2000.0f), 375.0f, "ms");
    addLinear (layout, "fxDelayFeedback", "Delay Feedback", 0.0f, 1.2f, 0.001f, 0.3f, "");
    addFloat (layout, "fxDelayHighPass", "Delay High-Pass", skewed (20.0f, 2000.0f), 100.0f, "Hz");
    addLinear (layout, "fxDelayMix", "Delay Mix", 0.0f, 100.0f, 0.1f, 35.0f, "%");
    addSwitch (layout, "fxDelaySelfFeedback", "Delay Self-Feedback");
    addSwitch (layout, "fxPhaserOn", "Phaser On");
    addFloat (layout, "fxPhaserRate", "Phaser Rate", skewed (0.05f, 10.0f), 0.5f, "Hz");
    addLinear (layout, "fxPhaserDepth", "Phaser Depth", 0.0f, 100.0f, 0.1f, 50.0f, "%");
    addFloat (layout, "fxPhaserCentre", "Phaser Center", skewed (100.0f, 10000.0f), 800.0f, "Hz");
    addLinear (layout, "fxPhaserFeedback", "Phaser Feedback", 0.0f, 100.0f, 0.1f, 20.0f, "%");
    addLinear (layout, "fxPhaserMix", "Phaser Mix", 0.0f, 100.0f, 0.1f, 50.0f, "%");
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid ("fxPhaserStages"), "Phaser Stages",
                                                              juce::StringArray { "2", "4", "6", "8", "10", "12" }, 1));
    addSwitch (layout, "fxReverbOn", "Reverb On");
    addFloat (layout, "fxReverbSize", "Reverb Size", skewed (0.1f, 8.0f), 1.0f, "");
    addLinear (layout, "fxReverbFeedback", "Reverb Feedback", 0.0f, 1.2f, 0.001f, 0.7f, "");
    addLinear (layout, "fxReverbDamping", "Reverb Damping", 0.0f, 100.0f, 0.1f, 40.0f, "%");
    addFloat (layout, "fxReverbModRate", "Reverb Mod Rate", skewed (0.01f, 8.0f), 0.25f, "Hz");
    addLinear (layout, "fxReverbModDepth", "Reverb Mod Depth", 0.0f, 50.0f, 0.1f, 4.0f, "");
    addSwitch (layout, "fxReverbFreeze", "Reverb Freeze");
    addLinear (layout, "fxReverbMix", "Reverb Mix", 0.0f, 100.0f, 0.1f, 35.0f, "%");
    addSwitch (layout, "fxChordOn", "Chord On");
    static constexpr int chordDefaults[6] = { 0, 3, 5, 8, 10, 12 };
    for (int i = 0; i < 6; ++i)
        addIntParameter (layout, "fxChordNote" + juce::String (i + 1), "Chord Note " + juce::String (i + 1), -36, 36,
                         chordDefaults[i], {}, "st");
    addSwitch (layout, "fxChordSustain", "Chord Sustain");
}

void bindFxParameters (FxRack& rack, juce::AudioProcessorValueTreeState& tree)
{
    for (int i = 0; i < FxRack::valueCount; ++i)
        rack.values[(size_t) i] = tree.getRawParameterValue (valueIds[i]);
    rack.chordOn = tree.getRawParameterValue ("fxChordOn");
    for (int i = 0; i < 6; ++i)
        rack.chordValues[(size_t) i] = tree.getRawParameterValue ("fxChordNote" + juce::String (i + 1));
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
    if (values[chorusOn] == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (! std::isfinite (left[i]))
            left[i] = 0.0f;
        if (! std::isfinite (right[i]))
            right[i] = 0.0f;
    }
    const auto v = [this] (Value which) { return readValue (values[(size_t) which]); };

    setSwitch (chorus, isOn (v (chorusOn)));
    chorus.rateHz = v (chorusRate);
    chorus.depth = v (chorusDepth) * 0.01f;
    chorus.delayMs = v (chorusDelay);
    chorus.spread = v (chorusSpread) * 0.01f;
    chorus.voices = juce::jlimit (1, 6, (int) std::nearbyint (juce::jlimit (-100.0f, 100.0f, v (chorusVoices))));
    chorus.mix.setTargetValue (mixOf (v (chorusMix)));

    setSwitch (delay, isOn (v (delayOn)));
    delay.timeLeftMs = v (delayTimeL);
    delay.timeRightMs = v (delayTimeR);
    delay.feedback = isOn (v (delaySelfFeedback)) ? v (delayFeedback) : juce::jmin (v (delayFeedback), 1.0f);
    delay.highPassHz = v (delayHighPass);
    delay.mix.setTargetValue (mixOf (v (delayMix)));

    static constexpr int stageCounts[6] = { 2, 4, 6, 8, 10, 12 };
    setSwitch (phaser, isOn (v (phaserOn)));
    phaser.rateHz = v (phaserRate);
    phaser.centreHz = v (phaserCentre);
    phaser.depth = v (phaserDepth) * 0.01f;
    phaser.feedback = v (phaserFeedback) * 0.01f * 0.9f;
    phaser.stages = stageCounts[juce::jlimit (0, 5, (int) juce::jlimit (-10.0f, 10.0f, v (phaserStages)))];
    phaser.mix.setTargetValue (mixOf (v (phaserMix)));

    setSwitch (reverb, isOn (v (reverbOn)));
    reverb.size = v (reverbSize);
    reverb.feedback = v (reverbFeedback);
    reverb.damping = v (reverbDamping) * 0.01f;
    reverb.modRateHz = v (reverbModRate);
    reverb.modDepth = v (reverbModDepth);
    reverb.freeze = isOn (v (reverbFreeze));
    reverb.mix.setTargetValue (mixOf (v (reverbMix)));

    run (chorus, left, right, count);
    run (delay, left, right, count);
    run (phaser, left, right, count);
    run (reverb, left, right, count);
}

void FxRack::runChordPass (juce::MidiBuffer& block, juce::MidiBuffer& passed, juce::MidiBuffer& chordEvents) noexcept
{
    if (chordOn == nullptr)
        return;
    // Switching sustain off lets the held-back note-offs through; they end their chords too.
    chordSustain.setEnabled (isOn (readValue (chordValues[6])), block);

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
        if ((noteOn || noteOff) && ! chordSustain.filter (d, n))
            continue;
        addMidiWithinRoom (passed, d, n, event.samplePosition);
        const int channel = (d[0] & 0x0f) + 1;
        if (noteOn)
            chordUnit.noteOn (channel, d[1] & 0x7f, d[2], chordEvents, event.samplePosition);
        else if (noteOff)
            chordUnit.noteOff (channel, d[1] & 0x7f, chordEvents, event.samplePosition);
    }
    for (const auto event : chordEvents)
        addMidiWithinRoom (passed, event.data, event.numBytes, event.samplePosition);
    block.swapWith (passed);
}
} // namespace brvl_opaltone
