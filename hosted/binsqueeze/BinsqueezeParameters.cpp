/*
 * Defines the plug-in's parameters: ids, ranges, defaults and the text shown for each value.
 * createParameterLayout builds the list through floatParameter and the text helpers, and two index
 * functions turn the FFT and overlap choices into numbers. The engine uses the values in their own
 * units, so a range here also bounds what the processing receives.
 */
#include "hosted/binsqueeze/BinsqueezeParameters.h"

namespace brvl_binsqueeze
{
namespace
{
using Attributes = juce::AudioParameterFloatAttributes;

// The unnamed int is JUCE's maximum text length, which these formatters ignore.
juce::String percentText (float v, int) { return juce::String (juce::roundToInt (v * 100.0f)) + " %"; }
juce::String decibelText (float v, int) { return juce::String (v, 1) + " dB"; }
// Short times get two decimals and longer ones a single decimal: "5.00 ms" but "60.0 ms".
juce::String millisecondText (float v, int) { return juce::String (v, v < 10.0f ? 2 : 1) + " ms"; }

std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* id, const char* name,
                                                           juce::NormalisableRange<float> range, float defaultValue,
                                                           std::function<juce::String (float, int)> text)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id }, name, range, defaultValue,
                                                        Attributes().withStringFromValueFunction (std::move (text)));
}

// Clarity reads the other way: the bottom of a slider is the widest
// smoothing (0.5), the top the narrowest (0.01).
juce::NormalisableRange<float> clarityRange()
{
    // The range itself stays ascending, as NormalisableRange requires, and only the mapping is
    // reversed: position 0 gives 0.5, position 1 gives 0.01, and the default of 0.25 sits at about
    // 0.51.
    constexpr float top = 0.5f, bottom = 0.01f, step = 0.005f;
    juce::NormalisableRange<float> range (
        bottom, top, [] (float, float, float p) { return top - (top - bottom) * p; },
        [] (float, float, float v) { return (top - v) / (top - bottom); },
        [] (float, float, float v) {
            // Steps count from the bottom, so 0.252 is 48.4 steps above 0.01 and snaps to 48,
            // which is 0.25.
            return juce::jlimit (bottom, top, bottom + (float) std::round ((v - bottom) / step) * step);
        });
    // The constructor that takes functions leaves the interval at zero, so it is set here for code
    // that asks the range for its step.
    range.interval = step;
    return range;
}
} // namespace

// Index 2 gives 2048 and index 4 gives 8192. The clamps keep a stray index within the choices, and
// both functions must match the order of the string lists in createParameterLayout.
int fftSizeForIndex (int index) noexcept { return 512 << juce::jlimit (0, 4, index); }
int overlapForIndex (int index) noexcept { return 2 << juce::jlimit (0, 3, index); }

juce::String ratioText (float ratio)
{
    // With the parameters' step of 0.01, only a ratio of 1 reads "off"; 4 reads "4.00 : 1" and 20
    // reads "20.0 : 1".
    if (ratio <= 1.005f)
        return "off";
    return juce::String (ratio, ratio < 10.0f ? 2 : 1) + " : 1";
}

// Parameters are looked up by id, so changing one breaks attachments and saved states that use the
// old name.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const auto ratio = [] (float v, int) { return ratioText (v); };
    layout.add (floatParameter ("gain", "Output Gain", Range (-30.0f, 30.0f, 0.1f), 0.0f, decibelText));
    layout.add (floatParameter ("mix", "Mix", Range (0.0f, 1.0f, 0.001f), 1.0f, percentText));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "fftSize" }, "FFT Size", juce::StringArray { "512", "1024", "2048", "4096", "8192" }, 2));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "overlap" }, "Window Overlap",
                                                              juce::StringArray { "2x", "4x", "8x", "16x" }, 1));
    // The skew of 0.35 spends most of the travel on short times: the middle of the attack slider
    // is about 35 ms, not 125.
    layout.add (floatParameter ("attack", "Attack", Range (0.0f, 250.0f, 0.01f, 0.35f), 5.0f, millisecondText));
    layout.add (floatParameter ("release", "Release", Range (0.0f, 1000.0f, 0.1f, 0.35f), 60.0f, millisecondText));
    // processFrame compares the index directly: 1 blends the threshold with the side chain, 2
    // feeds the detector from it. Reordering the names would change what they do.
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "mode" }, "Mode",
        juce::StringArray { "Level Curve", "Sidechain Match", "Sidechain Compress" }, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "delta" }, "Delta", false));
    layout.add (floatParameter ("downOffset", "Down Offset", Range (-40.0f, 40.0f, 0.1f), 0.0f, decibelText));
    // With a skew of 0.22, half travel is a ratio of about 13.8, which leaves fine control over
    // the low ratios.
    layout.add (floatParameter ("downRatio", "Down Ratio", Range (1.0f, 300.0f, 0.01f, 0.22f), 4.0f, ratio));
    layout.add (floatParameter ("downKnee", "Down Knee", Range (0.0f, 36.0f, 0.1f), 6.0f, decibelText));
    layout.add (floatParameter ("downAmount", "Down Amount", Range (0.0f, 1.0f, 0.001f), 1.0f, percentText));
    layout.add (floatParameter ("upOffset", "Up Offset", Range (-40.0f, 40.0f, 0.1f), 0.0f, decibelText));
    // The default of 1 leaves upward compression off although its amount is at 100 %.
    layout.add (floatParameter ("upRatio", "Up Ratio", Range (1.0f, 300.0f, 0.01f, 0.22f), 1.0f, ratio));
    layout.add (floatParameter ("upKnee", "Up Knee", Range (0.0f, 36.0f, 0.1f), 6.0f, decibelText));
    layout.add (floatParameter ("upAmount", "Up Amount", Range (0.0f, 1.0f, 0.001f), 1.0f, percentText));
    layout.add (floatParameter ("scMorph", "SC Morph", Range (0.0f, 1.0f, 0.001f), 1.0f, percentText));
    // The value is an exponent on the ratio of the two envelopes: 1 applies it in full, 2 squares
    // it.
    layout.add (floatParameter ("morphAmount", "Spectral Morph", Range (0.0f, 2.0f, 0.01f), 0.0f,
                                [] (float v, int) { return juce::String (v, 2) + " x"; }));
    layout.add (floatParameter ("morphClarity", "Morph Clarity", clarityRange(), 0.25f,
                                [] (float v, int) { return juce::String (v, 3); }));
    layout.add (floatParameter ("curveShift", "Curve Shift", Range (-100.0f, 100.0f, 0.01f), 0.0f,
                                [] (float v, int) { return juce::String (v, 1) + " %"; }));
    // The top stays below 1, where the display would stop moving; the engine clamps to the same
    // 0.97.
    layout.add (floatParameter ("visSmooth", "Visual Smooth", Range (0.0f, 0.97f, 0.001f), 0.6f, percentText));
    layout.add (floatParameter ("scLink", "SC Link", Range (0.0f, 1.0f, 0.001f), 0.5f, percentText));
    layout.add (floatParameter ("stereoLink", "Stereo Link", Range (0.0f, 1.0f, 0.001f), 1.0f, percentText));
    return layout;
}
} // namespace brvl_binsqueeze
