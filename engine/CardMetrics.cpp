/*
 * Works out a card's rectangle from its descriptor and the module's current values.
 * measureCardBounds decides whether the card has extra content and a graph, then hands both flags
 * to the height measurement. The grid's share of the width counts every parameter not marked
 * hidden, while the height counts just those whose visibility conditions hold now, so turning a
 * knob can change a card's height without changing its grid.
 */
#include "engine/CardMetrics.h"

#include <map>

namespace brimvale
{
int cardControlSpan (int rowSpan) noexcept { return juce::jlimit (1, 5, rowSpan); }

int cardGridColumns (const ModuleInfo& info)
{
    // The running sum per row is compared after each addition, so one pass finds the busiest row:
    // spans 2, 3 and 1 in one row give 2, 5, then 6.
    std::map<int, int> totals;
    int largest = 0;
    for (auto& p : info.params)
        if (! p.hidden)
            largest = juce::jmax (largest, totals[p.column] += cardControlSpan (p.rowSpan));
    return juce::jmax (5, largest);
}

bool isCardParamShown (const ParamInfo& param, const SynthModule* module)
{
    if (param.visibleIfParam.isEmpty())
        return true;
    // Without a module the value reads 0, so a condition that asks for 0 still holds.
    const float first = module != nullptr ? module->getKnobValue (param.visibleIfParam) : 0.0f;
    // Values match within less than half a step: 1.6 matches 2, 2.5 does not. Written as a negated
    // "less than", the test also hides the control when the value is NaN.
    if (! (std::abs (first - param.visibleIfValue) < 0.5f))
        return false;
    if (param.visibleIfParam2.isNotEmpty())
    {
        float second = 0.0f;
        if (module != nullptr)
        {
            const int index = module->findParamIndex (param.visibleIfParam2);
            second = index >= 0 ? module->getParamValue (index) : 0.0f;
        }
        if (! (std::abs (second - param.visibleIfValue2) < 0.5f))
            return false;
    }
    return true;
}

int measureCardWidth (const ModuleInfo& info, const SynthModule* module)
{
    const int wish = module != nullptr ? module->getExtraContentWidth() : 0;
    const int w = wish >= 1 ? wish : cardmetrics::defaultWidth;
    // Five columns need 46 * 5 + 20 = 250, the default width, so a smaller wish is raised to 250;
    // six columns need 296.
    return juce::jmax (w, cardmetrics::columnWidth * cardGridColumns (info) + 20);
}

int measureCardHeight (const ModuleInfo& info, const SynthModule* module, bool collapsed, bool showsExtraContent,
                       bool showsGraph)
{
    using namespace cardmetrics;
    int inputs = 0, outputs = 0;
    for (auto& p : info.ports)
        if (! p.hidden)
            ++(p.direction == PortInfo::input ? inputs : outputs);
    // The side with more sockets sets the height: one socket needs 40 and gets the minimum 52, two
    // need 70.
    const int e = juce::jmax (portAreaMinimum, socketPitch * juce::jmax (inputs, outputs) + 10);
    int y = headerHeight + e + 2;
    if (collapsed)
        return y + 6;

    // One row per layout row that shows a control, in ascending order.
    struct Row
    {
        bool knob = false, range = false, list = false;
    };
    std::map<int, Row> rows;
    for (auto& p : info.params)
    {
        if (p.hidden || ! isCardParamShown (p, module))
            continue;
        // The entry is made only for a shown parameter, so a row whose controls are all hidden
        // adds no height.
        auto& row = rows[p.column];
        row.knob = row.knob || p.type == ParamInfo::continuous || p.type == ParamInfo::stepped;
        row.range = row.range || p.type == ParamInfo::rangeEnd;
        row.list = row.list || (p.type == ParamInfo::choice && p.name.isNotEmpty());
    }
    for (auto& [number, row] : rows)
    {
        if (info.columnTitles.find (number) != info.columnTitles.end())
            y += 20;
        // A knob outranks the other kinds, so its row takes 84 with the gap; a row of unnamed
        // choices takes 34.
        y += (row.knob ? 82 : row.range ? 40 : row.list ? 46 : 32) + 2;
    }

    if (module != nullptr && showsExtraContent)
    {
        if (info.extraContentTitle.isNotEmpty())
            y += 20;
        y += module->getExtraContentHeight() + 4;
    }
    if (showsGraph)
        y += graphViewHeight + 6;
    return y + 8;
}

bool cardHasGraph (const ModuleInfo& info, SynthModule* module)
{
    if (info.id == "fx.clipfold" || info.id == "fx.splinefold")
        return true;
    if (module == nullptr)
        return false;
    // One frequency is enough as a probe: the level is thrown away and only the return value
    // counts.
    const float frequency = 1000.0f;
    float level = 0.0f;
    return module->getFilterResponse (&frequency, &level, 1);
}

juce::Rectangle<int> measureCardBounds (const ModuleInstance& instance)
{
    if (instance.info == nullptr)
        return { instance.x, instance.y, cardmetrics::defaultWidth, 40 };
    auto* module = instance.module.get();
    // A module that asks for a width of its own makes a content, even one it
    // asks no height for; taken for one where it does not, the card measures
    // the content's 4 px gap more than it is drawn, never less.
    const bool extra = module != nullptr && (module->getExtraContentHeight() > 0 || module->getExtraContentWidth() > 0);
    const bool graph = module != nullptr && instance.showGraph && cardHasGraph (*instance.info, module);
    return { instance.x, instance.y, measureCardWidth (*instance.info, module),
             measureCardHeight (*instance.info, module, instance.collapsed, extra, graph) };
}
} // namespace brimvale
