/*
 * Builds the voice and function parameters of the host layout, then binds the function ones to
 * their atomic values and turns those into a plain settings record. addFunctionParameters and
 * bindFunctionParameters must agree on every id, since binding looks parameters up by string once
 * the tree exists. The bound table keeps the order of the FunctionValue enum, and
 * readFunctionSettings relies on that order to find each entry. Reads go through readValue, which
 * replaces a null or non-finite value with a fallback.
 */
#include "hosted/opaltone/voice/OpaltoneParameters.h"

#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include <cmath>

namespace brvl_opaltone
{
namespace
{
const juce::ParameterID pid (const juce::String& id) { return { id, 1 }; }

juce::String cents (int value)
{
    // Each step is 1200 / 4096 ct, so -256 reads "-75.0 ct" and 255 reads "+74.7 ct".
    const double c = value * 0.29296875;
    return (c > 0.0 ? "+" : "") + juce::String (c, 1) + " ct";
}

juce::String hertz (float value) { return value <= 0.0f ? juce::String ("Off") : juce::String (value, 2) + " Hz"; }

juce::String decibels (float value)
{
    // Values that would round to zero show no sign: -0.04 gives "0.0", not "-0.0".
    if (std::abs (value) < 0.05f)
        return "0.0";
    return (value > 0.0f ? "+" : "") + juce::String (value, 1);
}

void addBool (ParameterLayout& layout, const juce::String& id, const juce::String& name, bool on)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, on));
}

// Order shared with controllerNames, with the controllers in FunctionSettings and with the c index
// of the bound table; the part arrays put the range first and then assignment bits 0 to 2.
const char* const controllerStems[4] = { "fnMw", "fnFc", "fnBc", "fnAt" };
const char* const controllerNames[4] = { "Mod Wheel", "Foot Controller", "Breath Controller", "Aftertouch" };
const char* const controllerParts[4] = { "Range", "Pitch", "Amp", "EgBias" };
const char* const controllerPartNames[4] = { " Range", " Pitch", " Amp", " EG Bias" };

int nearest (const std::atomic<float>* value, int fallback) noexcept
{
    // Limited before rounding so that a huge finite value still fits the int; 2.6 gives 3.
    const float v = readValue (value, (float) fallback);
    return (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, v));
}
} // namespace

juce::String makeIndexedParamId (int index) { return "p" + juce::String (index); }

void addIntParameter (ParameterLayout& layout, const juce::String& id, const juce::String& name, int minimum,
                      int maximum, int defaultValue, std::function<juce::String (int)> text, const juce::String& label)
{
    auto attributes = juce::AudioParameterIntAttributes().withLabel (label);
    // An empty function keeps JUCE's own number text, since calling it would throw.
    if (text)
        attributes = attributes.withStringFromValueFunction ([text] (int v, int) { return text (v); });
    layout.add (std::make_unique<juce::AudioParameterInt> (pid (id), name, minimum, maximum, defaultValue, attributes));
}

void addVoiceParameters (ParameterLayout& layout)
{
    const auto defaults = oplt::voiceFromBank (oplt::starterBank(), 0);
    for (const auto& row : oplt::voiceParamTable())
    {
        // Operators are stored from the sixth down, 21 values each: index 0 gives OP6, 21 gives
        // OP5 and 125 gives OP1. Names from 126 on carry no prefix.
        const juce::String name =
            row.index < 126 ? "OP" + juce::String (6 - row.index / 21) + " " + row.name : juce::String (row.name);
        // The default is held to the row's range, so a bank byte outside it cannot become an
        // out-of-range default.
        addIntParameter (layout, makeIndexedParamId (row.index), name, row.minimum, row.maximum,
                         juce::jlimit (row.minimum, row.maximum, (int) defaults[(size_t) row.index]));
    }
}

void addFunctionParameters (ParameterLayout& layout)
{
    addIntParameter (layout, "fnMasterTune", "Master Tune", -256, 255, 0, cents);
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid ("fnPolyMono"), "Poly/Mono",
                                                              juce::StringArray { "Poly", "Mono" }, 0));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        pid ("fnPortaMode"), "Portamento Mode", juce::StringArray { "Retain / Fingered", "Follow / Full Time" }, 0));
    addIntParameter (layout, "fnPortaTime", "Portamento Time", 0, 99, 0);
    addIntParameter (layout, "fnPbRange", "Pitch Bend Range", 0, 12, 2,
                     [] (int v) { return juce::String (v) + " st"; });
    for (int c = 0; c < 4; ++c)
    {
        const juce::String stem (controllerStems[c]), name (controllerNames[c]);
        addIntParameter (layout, stem + controllerParts[0], name + controllerPartNames[0], 0, 99, 99);
        // Only the mod wheel's pitch assignment starts on, matching the { 99, 1 } default in
        // FunctionSettings.
        for (int part = 1; part < 4; ++part)
            addBool (layout, stem + controllerParts[part], name + controllerPartNames[part], c == 0 && part == 1);
    }
    // Choice 0 is Omni, so a choice index from 1 to 16 equals the channel number.
    juce::StringArray channels { "Omni" };
    for (int ch = 1; ch <= 16; ++ch)
        channels.add (juce::String (ch));
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid ("fnMidiChannel"), "MIDI Channel", channels, 0));
    addBool (layout, "fnMemProtect", "Memory Protect", false);
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid ("fnDcBlock"), "DC Block", juce::NormalisableRange<float> (0.0f, 5.0f, 0.01f, 1.0f), 0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int) { return hertz (v); })));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid ("fnMasterVolume"), "Master Volume", juce::NormalisableRange<float> (-12.0f, 12.0f, 0.1f, 1.0f), 0.0f,
        juce::AudioParameterFloatAttributes()
            .withLabel ("dB")
            .withStringFromValueFunction ([] (float v, int) { return decibels (v); })
            .withValueFromStringFunction ([] (const juce::String& text) {
                // "nan" is no number and reads as 0; an overflowing one is held to its end.
                const double v = text.trim().getDoubleValue();
                return std::isnan (v) ? 0.0f : (float) juce::jlimit (-12.0, 12.0, v);
            })));
    addIntParameter (layout, "fnPbStep", "Pitch Bend Step", 0, 12, 0,
                     [] (int v) { return v == 0 ? juce::String ("Off") : juce::String (v) + " st"; });
    addBool (layout, "fnPortaGliss", "Glissando", false);
}

FunctionValues bindFunctionParameters (juce::AudioProcessorValueTreeState& tree)
{
    FunctionValues values {};
    // Listed in enum order up to fnControllers, not in layout order; a swapped pair would silently
    // feed one setting from another's parameter.
    static const char* const ids[fnControllers] = { "fnMasterVolume", "fnMasterTune", "fnPolyMono", "fnPortaMode",
                                                    "fnPortaTime",    "fnPbRange",    "fnPbStep",   "fnPortaGliss",
                                                    "fnMidiChannel",  "fnMemProtect", "fnDcBlock" };
    for (int i = 0; i < fnControllers; ++i)
        values[(size_t) i] = tree.getRawParameterValue (ids[i]);
    // Grouped by part, then controller, unlike the layout: foot controller EG bias has part 3 and
    // c 1, so it lands at 11 + 13 = 24, and the last entry is 26.
    for (int part = 0; part < 4; ++part)
        for (int c = 0; c < 4; ++c)
            values[(size_t) (fnControllers + part * 4 + c)] =
                tree.getRawParameterValue (juce::String (controllerStems[c]) + controllerParts[part]);
    return values;
}

float readValue (const std::atomic<float>* value, float fallback) noexcept
{
    if (value == nullptr)
        return fallback;
    // Relaxed is enough because each value stands alone; a block may see one parameter's change
    // before another's.
    const float v = value->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : fallback;
}

FunctionSettings readFunctionSettings (const FunctionValues& v) noexcept
{
    FunctionSettings s;
    s.masterTune = nearest (v[fnMasterTune], s.masterTune);
    s.mono = nearest (v[fnPolyMono], 0) != 0;
    s.portamentoMode = nearest (v[fnPortaMode], s.portamentoMode);
    s.portamentoTime = nearest (v[fnPortaTime], s.portamentoTime);
    s.glissando = nearest (v[fnPortaGliss], 0) != 0;
    s.pitchBendRange = nearest (v[fnPbRange], s.pitchBendRange);
    s.pitchBendStep = nearest (v[fnPbStep], s.pitchBendStep);
    for (int c = 0; c < 4; ++c)
    {
        auto& controller = s.controllers[(size_t) c];
        controller.range = nearest (v[(size_t) (fnControllers + c)], controller.range);
        int assignment = 0;
        for (int bit = 0; bit < 3; ++bit)
        {
            // The default assignment split into bits: for the mod wheel, 1 gives fallbacks 1, 0,
            // 0, so null entries rebuild 1.
            const int fallback = (controller.assignment >> bit) & 1;
            // bit + 1 skips the four ranges; with pitch and EG bias on, bits 0 and 2 give 1 + 4 =
            // 5.
            if (nearest (v[(size_t) (fnControllers + (bit + 1) * 4 + c)], fallback) != 0)
                assignment |= 1 << bit;
        }
        controller.assignment = assignment;
    }
    s.memoryProtect = nearest (v[fnMemProtect], 0) != 0;
    return s;
}
} // namespace brvl_opaltone
