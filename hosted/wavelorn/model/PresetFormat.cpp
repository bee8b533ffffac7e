/*
 * Turns the host parameters into preset JSON and preset JSON back into host edits. Writing walks
 * the parameter table, so members are added in row order; applying walks the members of the file
 * and looks each name up as a parameter id. Values in the file are normalised 0..1, not the plain
 * values of the table. Text goes through the depth check, then the parser, then the format check,
 * before any parameter is touched.
 */
#include "hosted/wavelorn/model/PresetFormat.h"

#include "hosted/wavelorn/model/HostParameters.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <cmath>

namespace brvl_wavelorn
{

bool parseJsonBounded (const juce::String& text, juce::var& result)
{
    // Cleared first, so a refused text leaves a void var and not the caller's previous value.
    result = juce::var();
    int depth = 0;
    bool inString = false, escaped = false;
    // Counts open brackets outside strings: with a limit of 64 the 64th nested one passes and the
    // 65th returns false. Malformed text is left for the parser to reject.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (inString)
        {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and a bracket behind it is not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxJsonDepth)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return juce::JSON::parse (text, result).wasOk();
}

bool isWavelornPreset (const juce::var& preset)
{
    return preset.isObject() && preset.getProperty ("format", {}).toString() == "WavelornPreset";
}

juce::String writePresetJson (juce::AudioProcessorValueTreeState& parameters, const juce::String& name,
                              const juce::var& noteLayers, const std::vector<float>* baseValues)
{
    auto* values = new juce::DynamicObject();
    // The var holds a reference to the object from here on and releases it.
    const juce::var valuesVar (values);
    const auto& defs = getPatchParameterDefs();
    for (size_t n = 0; n < defs.size(); ++n)
    {
        auto* parameter = parameters.getParameter (defs[n].id);
        if (parameter == nullptr)
            continue;
        double v = parameter->getValue();
        // Base values are plain values in row order. A missing or non-finite entry falls back to
        // the parameter's current value; over a linear 0..127 range, 200 snaps to 127 and is
        // written as 1.
        if (baseValues != nullptr && n < baseValues->size() && std::isfinite ((*baseValues)[n]))
        {
            const auto& range = parameter->getNormalisableRange();
            v = range.convertTo0to1 (range.snapToLegalValue ((*baseValues)[n]));
        }
        values->setProperty (defs[n].id, v);
    }
    // An empty layer array counts as none: version 1, and no "noteLayers" member.
    const bool layered = noteLayers.isArray() && noteLayers.size() > 0;
    auto* top = new juce::DynamicObject();
    const juce::var topVar (top);
    top->setProperty ("format", "WavelornPreset");
    top->setProperty ("version", layered ? 2 : 1);
    top->setProperty ("name", name);
    top->setProperty ("parameters", valuesVar);
    if (layered)
        top->setProperty ("noteLayers", noteLayers);
    return juce::JSON::toString (topVar, false, 15);
}

juce::String readPresetName (const juce::String& text, const juce::File& file)
{
    juce::var preset;
    // The format is not checked here; a missing or empty name gives way to the file name.
    if (parseJsonBounded (text, preset) && preset.isObject())
        if (const auto name = preset.getProperty ("name", {}).toString(); name.isNotEmpty())
            return name;
    return file.getFileNameWithoutExtension();
}

namespace
{
// A "parameters" value read as a number, the way the JSON value reads for
// any member: a number as it is, a text as its leading number, a word, an
// object or null as 0; the caller clamps it to 0..1, so 1e999 gives 1. Only
// a text that reads as not-a-number ("nan") moves nothing: no clamp turns it
// into a value, and the host would be told it.
bool presetNumber (const juce::var& value, double& number)
{
    number = (double) value;
    return ! std::isnan (number);
}
} // namespace

bool applyPresetJson (const juce::var& preset, juce::AudioProcessorValueTreeState& parameters, bool skipGlobals)
{
    if (! isWavelornPreset (preset))
        return false;
    const auto values = preset.getProperty ("parameters", {});
    auto* object = values.getDynamicObject();
    if (object == nullptr)
        return false;
    // Parameters the preset does not name keep their values, and unknown names are skipped.
    for (const auto& member : object->getProperties())
    {
        auto* parameter = parameters.getParameter (member.name.toString());
        double x = 0.0;
        if (parameter == nullptr || ! presetNumber (member.value, x))
            continue;
        if (skipGlobals)
            if (const int index = findPatchParameterIndex (member.name.toString());
                index >= 0 && parameterScope (index) == ParameterScope::global)
                continue;
        setAsHostEdit (*parameter, (float) juce::jlimit (0.0, 1.0, x));
    }
    // True even if no member matched a parameter.
    return true;
}

bool applyPresetJson (const juce::String& text, juce::AudioProcessorValueTreeState& parameters, bool skipGlobals)
{
    juce::var preset;
    return parseJsonBounded (text, preset) && applyPresetJson (preset, parameters, skipGlobals);
}

// Existing pairs are folded to LF first; otherwise CR LF would become CR CR LF.
juce::String withCrLf (const juce::String& text) { return text.replace ("\r\n", "\n").replace ("\n", "\r\n"); }

juce::String presetFilesTooLargeText (const juce::String& names, int count)
{
    const bool one = count == 1;
    // The shift turns bytes into whole megabytes: 16 << 20 gives 16.
    return (one ? names + " is" : juce::String (count) + " files (" + names + ") are") + " larger than "
           + juce::String (maxPresetFileBytes >> 20) + " MB and " + (one ? "was" : "were") + " not read as "
           + (one ? "a Wavelorn preset." : "Wavelorn presets.");
}

} // namespace brvl_wavelorn
