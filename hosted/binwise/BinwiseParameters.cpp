/*
 * Builds the complete parameter set that the processor hands to its value tree at construction.
 * Small helpers make the float and switch parameters, ranges and value texts, so
 * createParameterLayout reads as one list of ids, names, ranges and defaults. The ids tie this
 * list to the rest: the processor looks parameters up by the same strings and saved states carry
 * them, so a changed id breaks both. FFT size travels as a choice index, and fftSizeForChoice
 * turns it into samples.
 */
#include "hosted/binwise/BinwiseParameters.h"

namespace brvl_binwise
{
namespace
{
using Range = juce::NormalisableRange<float>;
using Attributes = juce::AudioParameterFloatAttributes;

// Attributes default to an empty set, so a parameter without a text function or label falls back
// on the JUCE formatting for its range.
std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* id, const char* name, Range range,
                                                           float defaultValue, Attributes attributes = {})
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id }, name, range, defaultValue,
                                                        attributes);
}

std::unique_ptr<juce::AudioParameterBool> switchParameter (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id }, name, defaultValue);
}

// The skew puts centre at half of the travel: with 20, 22000 and 1000, a normalised 0.5 gives 1000
// Hz. The centre must lie strictly between start and end, and values snap to whole hertz.
Range centredRange (float start, float end, float centre)
{
    Range range (start, end, 1.0f);
    range.setSkewForCentre (centre);
    return range;
}

Attributes hertzText()
{
    return Attributes()
        .withStringFromValueFunction ([] (float v, int) { return juce::String (juce::roundToInt (v)) + " Hz"; })
        .withLabel ("Hz");
}

// Turning Clarity up narrows the envelope: the top of the travel is 0.01.
Range clarityRange()
{
    // The mapping runs backwards: position 0 gives 0.5, position 1 gives 0.01, and the default
    // 0.25 sits at (0.5 - 0.25) / 0.49, about 0.51. The first two functions must stay exact
    // inverses, or a value would shift on each round trip through the host. Snapping counts steps
    // from the bottom, so 0.2512 becomes 0.01 + 48 * 0.005 = 0.25.
    constexpr float top = 0.5f, bottom = 0.01f, step = 0.005f;
    Range range (
        bottom, top, [] (float, float, float p) { return top - (top - bottom) * p; },
        [] (float, float, float v) { return (top - v) / (top - bottom); },
        [] (float, float, float v) {
            return juce::jlimit (bottom, top, bottom + (float) std::round ((v - bottom) / step) * step);
        });
    // The constructor that takes functions leaves the interval at zero, so the step is entered
    // here for code that asks the range for it.
    range.interval = step;
    return range;
}
} // namespace

std::unique_ptr<juce::AudioParameterBool> createHearDeltaParameter (bool d)
{
    return switchParameter ("hearDelta", "Hear Delta Only", d);
}
std::unique_ptr<juce::AudioParameterBool> createMonitorSideParameter (bool d)
{
    return switchParameter ("monitorSide", "Monitor Sidechain", d);
}
std::unique_ptr<juce::AudioParameterBool> createEnhanceAttenuateParameter (bool d)
{
    return switchParameter ("enhanceAttenuate", "Enhance Attenuate", d);
}
std::unique_ptr<juce::AudioParameterBool> createInterpolateParameter (bool d)
{
    return switchParameter ("interpolate", "Interpolate", d);
}

// The range test comes before the shift, so a negative or large index never reaches it. Index 2
// gives 1024 << 2 = 4096.
int fftSizeForChoice (int index) noexcept { return index >= 0 && index <= 3 ? 1024 << index : 0; }

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // The order of the add calls is the parameter order the host sees, so an insertion in the
    // middle moves the index of every later parameter.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The speeds are feedback factors of running averages: at 0.7 a new frame contributes 0.3. The
    // top stays below 1 because an average with factor 1 would never move again.
    const auto speedParameter = [&] (const char* id, const char* name) {
        layout.add (floatParameter (id, name, Range (0.0f, 0.99f, 0.01f), 0.7f));
    };
    layout.add (floatParameter (
        "morph", "Morph", Range (0.0f, 2.0f, 0.01f), 0.0f,
        Attributes().withStringFromValueFunction ([] (float v, int) { return juce::String (v, 2); }).withLabel ("x")));
    layout.add (
        floatParameter ("clarity", "Clarity", clarityRange(), 0.25f,
                        Attributes().withStringFromValueFunction ([] (float v, int) { return juce::String (v, 3); })));
    // The default index 1 means 2048, the size the processor's constructor sets up by hand. The
    // two must agree, because the listener reports only later changes. The strings must also keep
    // the order of fftSizeForChoice.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "fftSize" }, "FFT Size",
                                                              juce::StringArray { "1024", "2048", "4096", "8192" }, 1));
    speedParameter ("smoothMain", "Main Speed");
    speedParameter ("smoothSidechain", "Side Speed");
    speedParameter ("smoothMorph", "Morph Speed");
    speedParameter ("smoothDelta", "Delta Speed");
    speedParameter ("smoothOutput", "Output Speed");
    layout.add (switchParameter ("smoothMainAudio", "Smooth Main Audio", false));
    layout.add (switchParameter ("smoothSideAudio", "Smooth Side Audio", false));
    layout.add (switchParameter ("smoothMorphAudio", "Smooth Morph Audio", true));
    layout.add (switchParameter ("smoothDeltaAudio", "Smooth Delta Audio", false));
    layout.add (createHearDeltaParameter (false));
    layout.add (createMonitorSideParameter (false));
    layout.add (floatParameter ("freqFrom", "Freq From", centredRange (20.0f, 19800.0f, 1000.0f), 20.0f, hertzText()));
    layout.add (floatParameter ("freqTo", "Freq To", centredRange (220.0f, 22000.0f, 4000.0f), 20000.0f, hertzText()));
    layout.add (switchParameter ("gateEnable", "Gate Enable", false));
    // A fresh range for each of the four band edges, with equal travel for gate and enhance.
    const auto band = [] { return centredRange (20.0f, 22000.0f, 1000.0f); };
    layout.add (floatParameter ("gateBinStart", "Gate Bin Start", band(), 20.0f, hertzText()));
    layout.add (floatParameter ("gateBinEnd", "Gate Bin End", band(), 20000.0f, hertzText()));
    layout.add (switchParameter ("enhanceEnable", "Enhance Enable", false));
    layout.add (createEnhanceAttenuateParameter (false));
    layout.add (floatParameter ("enhanceBinStart", "Enhance Bin Start", band(), 20.0f, hertzText()));
    layout.add (floatParameter ("enhanceBinEnd", "Enhance Bin End", band(), 20000.0f, hertzText()));
    layout.add (createInterpolateParameter (true));
    layout.add (switchParameter ("showMain", "Show Main", true));
    layout.add (switchParameter ("showSidechain", "Show Sidechain", true));
    layout.add (switchParameter ("showDelta", "Show Delta", false));
    layout.add (switchParameter ("showMorph", "Show Morph", true));
    layout.add (switchParameter ("showOutput", "Show Output", true));
    layout.add (switchParameter ("reassign", "Reassign", false));
    return layout;
}
} // namespace brvl_binwise
