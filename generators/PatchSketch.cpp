/*
 * Builds a patch step by step through the processor while remembering the id and column of the
 * modules added here. The setters look a module up by id on each call and return quietly when
 * there is none, so a builder can carry on after a failed addition. Layout comes last, because it
 * measures the cards as they are at that moment and moves only those in the list that were not
 * placed by hand.
 */
#include "generators/PatchSketch.h"

#include "engine/CardMetrics.h"

namespace brimvale::presets
{
// The added constant keeps seed 0 from staying 0 through the xor and multiply steps. Each step can
// be undone, so two different seeds never mix to the same value; overflow wraps, as the type is
// unsigned.
std::uint32_t mixSeed (std::uint32_t x) noexcept
{
    x += 0x9e3779b9u;
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    return x;
}

int cardWidth (const ModuleInstance& instance) { return measureCardBounds (instance).getWidth(); }

int cardHeight (const ModuleInstance& instance) { return measureCardBounds (instance).getHeight(); }

int PatchSketch::add (const juce::String& typeId, int column)
{
    const int id = processor.addModule (typeId, 0, 0);
    if (id >= 0)
        entries.push_back ({ id, column, false });
    return id;
}

void PatchSketch::set (int moduleId, const juce::String& paramId, float value)
{
    auto* m = processor.findModule (moduleId);
    if (m == nullptr || m->module == nullptr)
        return;
    // A parameter the type does not declare is passed on unclamped. With a range of 0 to 1, a
    // value of 1.5 is stored as 1.
    if (m->info != nullptr)
        if (auto* p = m->info->findParam (paramId))
            value = value < p->min ? p->min : juce::jmin (value, p->max);
    m->module->setParameter (paramId, value);
}

bool PatchSketch::setChoice (int moduleId, const juce::String& paramId, const juce::String& optionText)
{
    auto* m = processor.findModule (moduleId);
    if (m == nullptr || m->module == nullptr || m->info == nullptr)
        return false;
    auto* p = m->info->findParam (paramId);
    if (p == nullptr)
        return false;
    // The stored value is the option's index, so a match on the third option sets 2. Without a
    // match the module keeps its setting.
    for (int i = 0; i < p->options.size(); ++i)
        if (p->options[i].equalsIgnoreCase (optionText))
        {
            m->module->setParameter (paramId, (float) i);
            return true;
        }
    return false;
}

void PatchSketch::place (int moduleId, juce::Point<int> position)
{
    if (auto* m = processor.findModule (moduleId))
    {
        m->x = position.x;
        m->y = position.y;
    }
    for (auto& e : entries)
        if (e.moduleId == moduleId)
            e.placed = true;
}

void PatchSketch::collapse (int moduleId)
{
    if (auto* m = processor.findModule (moduleId))
        m->collapsed = true;
}

SynthModule* PatchSketch::findModule (int moduleId) const
{
    auto* m = processor.findModule (moduleId);
    return m != nullptr ? m->module.get() : nullptr;
}

bool PatchSketch::connect (int fromId, const juce::String& fromPort, int toId, const juce::String& toPort)
{
    if (fromId < 0 || toId < 0)
        return false;
    return processor.addCable (fromId, fromPort, toId, toPort);
}

bool PatchSketch::modulate (int fromId, const juce::String& fromPort, int toId, const juce::String& paramId, float depth)
{
    if (fromId < 0 || toId < 0)
        return false;
    return processor.addParamCable (fromId, fromPort, toId, paramId, depth);
}

void PatchSketch::layout (int maxHeight, juce::Point<int> origin)
{
    if (entries.empty())
        return;
    int lastColumn = -1;
    for (auto& e : entries)
        if (! e.placed)
            lastColumn = juce::jmax (lastColumn, e.column);

    // Columns start to the right of the hand-placed cards: one at x 40 that is 200 wide moves the
    // start to 280.
    int x = origin.x;
    for (auto& e : entries)
        if (e.placed)
            if (auto* m = processor.findModule (e.moduleId))
                x = juce::jmax (x, m->x + cardWidth (*m) + 40);
    if (lastColumn < 0)
        return;

    for (int c = 0; c <= lastColumn; ++c)
    {
        int y = origin.y, columnWidth = 0;
        bool any = false;
        for (auto& e : entries)
        {
            if (e.placed || e.column != c)
                continue;
            auto* m = processor.findModule (e.moduleId);
            if (m == nullptr)
                continue;
            const int h = cardHeight (*m);
            // The first test lets a card taller than maxHeight stay at the top of a column instead
            // of wrapping again. With origin 40 and maxHeight 1200, a card 300 high at y 1000
            // would end at 1300, past 1240, so it wraps.
            if (y > origin.y && y + h > origin.y + maxHeight)
            {
                x += columnWidth + 40;
                y = origin.y;
                columnWidth = 0;
            }
            m->x = x;
            m->y = y;
            y += h + 30;
            columnWidth = juce::jmax (columnWidth, cardWidth (*m));
            any = true;
        }
        // A column without cards takes no width.
        if (any)
            x += columnWidth + 40;
    }
}
} // namespace brimvale::presets
