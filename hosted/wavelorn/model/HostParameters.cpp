/*
 * Publishes the table of patch parameters to the host and writes values back to them by id.
 * addPatchParameters turns each table row into a choice or integer parameter;
 * findPatchParameterRow finds a row again, and setPatchParameter uses it to bring a plain value
 * into range before notifying the host. A choice parameter holds an index counted from the row's
 * minimum, not the value itself, and both directions have to keep to that.
 */
#include "hosted/wavelorn/model/HostParameters.h"

#include "hosted/wavelorn/model/ValueLists.h"
#include "hosted/wavelorn/model/ValueTexts.h"

#include <string>
#include <unordered_map>

namespace brvl_wavelorn
{

// The flag, when given, is kept by pointer inside the text functions, so it must outlive the
// parameters. With null, the shared originalEngineActive() flag is read instead.
void addPatchParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                         const std::atomic<bool>* originalEngine)
{
    // Read each time a text is made or parsed, so a change of engine shows without rebuilding the
    // layout.
    auto engineIsOriginal = [originalEngine] {
        return (originalEngine != nullptr ? *originalEngine : originalEngineActive()).load (std::memory_order_relaxed);
    };
    for (const auto& row : getPatchParameterDefs())
    {
        const juce::ParameterID pid { row.id, 1 };
        if (row.kind == PatchParameterKind::choice)
        {
            const auto texts = fitValueList (getValueTextList (row.valueList), row.minValue, row.maxValue, true);
            // The default becomes an index too: a minimum of 1 and a default of 3 give index 2.
            // The inner max keeps the limits in order if the list is empty.
            const int def = juce::jlimit (0, std::max (0, texts.size() - 1), row.defaultValue - row.minValue);
            layout.add (std::make_unique<juce::AudioParameterChoice> (pid, row.description, texts, def));
            continue;
        }
        const ParameterTextDescriptor d { row.id, row.kind, row.maxValue };
        // The lambda keeps this pointer, so the table's rows must stay in place as long as the
        // parameters exist.
        const PatchParameterDef* r = &row;
        auto attributes = juce::AudioParameterIntAttributes()
                              .withStringFromValueFunction ([d, engineIsOriginal] (int v, int) {
                                  return getParameterText (d, v, engineIsOriginal());
                              })
                              .withValueFromStringFunction ([r, engineIsOriginal] (const juce::String& text) {
                                  return valueFromText (*r, text, engineIsOriginal());
                              });
        layout.add (std::make_unique<juce::AudioParameterInt> (pid, row.description, row.minValue, row.maxValue,
                                                               row.defaultValue, attributes));
    }
}

const PatchParameterDef* findPatchParameterRow (const char* id)
{
    // Built once, on the first call. If an id occurs twice, emplace keeps the first row.
    static const auto index = [] {
        std::unordered_map<std::string, const PatchParameterDef*> m;
        for (const auto& row : getPatchParameterDefs())
            m.emplace (row.id, &row);
        return m;
    }();
    // Looking up a null id would construct a std::string from null, which is undefined.
    if (id == nullptr)
        return nullptr;
    const auto it = index.find (id);
    return it != index.end() ? it->second : nullptr;
}

// The gesture calls tell the host where an edit begins and ends, as if a user had moved a control.
// setPatchParameter sends none.
void setAsHostEdit (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    parameter.endChangeGesture();
}

// Takes the value in the row's own units. Unknown ids are ignored, and values out of range are
// moved to the nearer limit.
void setPatchParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, int value)
{
    const auto* row = findPatchParameterRow (id.toRawUTF8());
    if (row == nullptr)
        return;
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr)
        return;
    const int v = value < row->minValue ? row->minValue : std::min (value, row->maxValue);
    const float x = (float) (row->kind == PatchParameterKind::choice ? v - row->minValue : v);
    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (x)));
}

// Passing through setPatchParameter applies the index offset of choices here too; the host is
// notified for each parameter in turn.
void resetPatchParameters (juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& row : getPatchParameterDefs())
        setPatchParameter (parameters, row.id, row.defaultValue);
}

} // namespace brvl_wavelorn
