#include "canvas/SidebarComponent.h"
#include "canvas/ModulationTable.h"
#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"
#include "engine/Theme.h"
#include "generators/PatchGenerators.h"

namespace
{
const char* const modulationSection = "Modulation";
const char* const randomPresetSection = "Random Preset";

bool matchesText (const juce::String& search, const juce::String& name, const juce::String& id,
                  const juce::String& keywords)
{
    if (search.trim().isEmpty())
        return true;
    for (auto& word : juce::StringArray::fromTokens (search.trim(), " ", ""))
        if (! (name.containsIgnoreCase (word) || id.containsIgnoreCase (word) || keywords.containsIgnoreCase (word)))
            return false;
    return true;
}

bool matches (const ModuleInfo& info, const juce::String& search)
{
    return matchesText (search, info.name, info.id, info.keywords);
}
} // namespace

SidebarComponent::SidebarComponent (ItemCallback callback) : itemCallback (std::move (callback))
{
    tooltipWindow = std::make_unique<SidebarTooltip>();
}

SidebarComponent::~SidebarComponent()
{
    if (table != nullptr)
        removeChildComponent (table.getComponent());
}

void SidebarComponent::setModulationTable (ModulationTable* newTable)
{
    if (table != nullptr)
        removeChildComponent (table.getComponent());
    table = newTable;
    if (table != nullptr)
        addChildComponent (table);
}

int SidebarComponent::layoutWidth() const
{
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        return juce::jmax (80, viewport->getMaximumVisibleWidth());
    return juce::jmax (80, getWidth() > 0 ? getWidth() : 212);
}

void SidebarComponent::rebuildList()
{
    rows.clear();
    hoveredRow = -1;
    const bool searching = searchText.trim().isNotEmpty();
    auto collapsed = [this, searching] (const juce::String& section) {
        return ! searching && sectionState.contains (section);
    };

    int y = 0;
    auto addRow = [&rows = rows, &y] (Row row) {
        row.y = y;
        y += row.height;
        rows.push_back (std::move (row));
    };

    if (table != nullptr && ! table->getRows().empty())
    {
        addRow ({ Row::Kind::section, modulationSection, modulationSection, {}, {}, 0, sectionHeight });
        if (! collapsed (modulationSection))
            addRow ({ Row::Kind::table, {}, {}, {}, {}, 0, juce::jmax (1, table->getHeight()) });
    }

    const auto& registry = getModuleRegistry();
    for (int category = 0; category <= 4; ++category)
    {
        std::vector<const ModuleInfo*> shown;
        for (auto& entry : registry)
            if (entry.info.listed && entry.info.category == category && matches (entry.info, searchText))
                shown.push_back (&entry.info);
        if (shown.empty())
            continue;

        const auto name = getModuleCategoryName (category);
        addRow ({ Row::Kind::section, name, name, {}, getCategoryColour (category), 0, sectionHeight });
        if (collapsed (name))
            continue;
        for (auto* info : shown)
            addRow (
                { Row::Kind::item, info->id, info->name, info->description, info->getEffectiveColour(), 0, rowHeight });
    }

    // Hosted plug-ins whose card type is registered.
    {
        std::vector<Row> plugins;
        for (auto& entry : brimvale::plugins::getPluginEntries())
        {
            const auto* type = findModuleType (registry, entry.typeId);
            if (type == nullptr || ! matchesText (searchText, entry.name, entry.id, {}))
                continue;
            Row row { Row::Kind::plugin,
                      entry.id,
                      entry.name,
                      type->info.description,
                      Theme::get().activeColour (ThemeColour::plugins),
                      0,
                      rowHeight };
            row.hasPatchVersion = entry.patchConverter != nullptr;
            plugins.push_back (std::move (row));
        }
        if (! plugins.empty())
        {
            addRow ({ Row::Kind::section, "Plugins", "Plugins", {}, {}, 0, sectionHeight });
            if (! collapsed ("Plugins"))
                for (auto& row : plugins)
                    addRow (std::move (row));
        }
    }

    {
        std::vector<Row> generators;
        for (auto& g : brimvale::presets::getGenerators())
            if (matchesText (searchText, g.name, g.id, g.description))
            {
                Row row {
                    Row::Kind::item, g.id, g.name, g.description, Theme::get().activeColour (ThemeColour::presets), 0,
                    rowHeight
                };
                row.hasMenuZone = g.menuBuilder != nullptr;
                generators.push_back (std::move (row));
            }
        for (auto& t : brimvale::presets::getPatchTools())
            if (matchesText (searchText, t.name, t.id, t.description))
                generators.push_back ({ Row::Kind::item, t.id, t.name, t.description,
                                        Theme::get().activeColour (ThemeColour::presets), 0, rowHeight });
        if (! generators.empty())
        {
            addRow ({ Row::Kind::section, "Generators", "Generators", {}, {}, 0, sectionHeight });
            if (! collapsed ("Generators"))
                for (auto& row : generators)
                    addRow (std::move (row));
        }
    }

    if (! searching)
    {
        addRow ({ Row::Kind::section, randomPresetSection, randomPresetSection, {}, {}, 0, sectionHeight });
        if (! collapsed (randomPresetSection))
            addRow ({ Row::Kind::toggle,
                      "withMutation",
                      "With Mutation",
                      "Every generated patch is mutated a little after it is built",
                      {},
                      0,
                      rowHeight });
    }

    const int width = layoutWidth();
    setSize (width, juce::jmax (y, 1));

    if (table != nullptr)
    {
        bool placed = false;
        for (auto& row : rows)
            if (row.kind == Row::Kind::table)
            {
                table->setBounds (0, row.y, width, table->getHeight());
                placed = true;
            }
        table->setVisible (placed);
    }
}

const SidebarComponent::Row* SidebarComponent::rowAt (int y) const
{
    for (auto& row : rows)
        if (y >= row.y && y < row.y + row.height)
            return &row;
    return nullptr;
}

void SidebarComponent::clickRow (const Row& row, float x, bool rightButton)
{
    const float width = (float) getWidth();
    switch (row.kind)
    {
        case Row::Kind::section:
            if (sectionState.contains (row.id))
                sectionState.removeString (row.id);
            else
                sectionState.add (row.id);
            rebuildList();
            repaint();
            if (onSectionStateChanged)
                onSectionStateChanged (sectionState);
            break;

        case Row::Kind::toggle:
            withMutation = ! withMutation;
            repaint();
            if (onWithMutationChanged)
                onWithMutationChanged (withMutation);
            break;

        case Row::Kind::plugin:
        {
            const bool patchZone = rightButton || x >= width - (float) patchZoneWidth;
            if (patchZone)
            {
                if (row.hasPatchVersion && itemCallback)
                    itemCallback ("pluginpatch:" + row.id, false);
            }
            else if (itemCallback)
                itemCallback ("plugingui:" + row.id, false);
            break;
        }

        case Row::Kind::item:
            if (itemCallback)
                itemCallback (row.id, rightButton || (row.hasMenuZone && x >= width - (float) menuZoneWidth));
            break;

        case Row::Kind::table: break;
    }
}

juce::String SidebarComponent::getTooltip()
{
    if (hoveredRow >= 0 && hoveredRow < (int) rows.size())
        return rows[(size_t) hoveredRow].description;
    return {};
}

void SidebarComponent::mouseMove (const juce::MouseEvent& e)
{
    if (tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<SidebarTooltip>();
    int index = -1;
    if (auto* row = rowAt (e.y))
        index = (int) (row - rows.data());
    if (index != hoveredRow)
    {
        hoveredRow = index;
        repaint();
    }
}

void SidebarComponent::mouseExit (const juce::MouseEvent&)
{
    hoveredRow = -1;
    repaint();
}

void SidebarComponent::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mouseWasClicked())
        return;
    if (auto* row = rowAt (e.y))
    {
        const Row copy = *row; // the callback may rebuild the rows
        clickRow (copy, e.position.x, e.mods.isPopupMenu());
    }
}

void SidebarComponent::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto background = theme.activeColour (ThemeColour::sidebar);
    const auto text = theme.textColourOn (background, 0.6f);
    const float width = (float) getWidth();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const juce::Rectangle<float> area (0.0f, (float) row.y, width, (float) row.height);
        switch (row.kind)
        {
            case Row::Kind::section:
            {
                g.setColour (text.withAlpha (0.08f));
                g.fillRect (area.reduced (0.0f, 1.0f));
                g.setColour (text.withAlpha (0.9f));
                g.setFont (juce::Font (13.0f, juce::Font::bold));
                const juce::String marker = sectionState.contains (row.id) && searchText.trim().isEmpty() ? "+ " : "- ";
                g.drawText (marker + row.text, area.reduced (8.0f, 0.0f), juce::Justification::centredLeft, true);
                break;
            }
            case Row::Kind::item:
            case Row::Kind::plugin:
            {
                if ((int) i == hoveredRow)
                {
                    g.setColour (row.colour.withAlpha (0.25f));
                    g.fillRect (area);
                }
                g.setColour (row.colour);
                g.fillRoundedRectangle (juce::Rectangle<float> (8.0f, area.getY() + 6.0f, 10.0f, 10.0f), 2.0f);
                g.setColour (text.withAlpha (0.9f));
                g.setFont (juce::Font (13.0f));
                const float zone =
                    row.hasMenuZone ? (float) menuZoneWidth : (row.hasPatchVersion ? (float) patchZoneWidth : 0.0f);
                g.drawText (row.text, area.withTrimmedLeft (24.0f).withTrimmedRight (6.0f + zone),
                            juce::Justification::centredLeft, true);
                if (zone > 0.0f)
                {
                    g.setColour (text.withAlpha (0.5f));
                    g.drawText (row.hasMenuZone ? "..." : "patch", area.withLeft (area.getRight() - zone),
                                juce::Justification::centred, false);
                }
                break;
            }
            case Row::Kind::toggle:
            {
                const juce::Rectangle<float> box (8.0f, area.getY() + 5.0f, 24.0f, 12.0f);
                g.setColour (withMutation ? theme.activeColour (ThemeColour::oscillator) : text.withAlpha (0.2f));
                g.fillRoundedRectangle (box, 6.0f);
                g.setColour (text);
                g.fillEllipse (withMutation ? box.getRight() - 11.0f : box.getX() + 1.0f, box.getY() + 1.0f, 10.0f,
                               10.0f);
                g.setColour (text.withAlpha (0.9f));
                g.setFont (juce::Font (13.0f));
                g.drawText (row.text, area.withTrimmedLeft (40.0f), juce::Justification::centredLeft, true);
                break;
            }
            case Row::Kind::table: break;
        }
    }
}
