#pragma once

// The left column of the wavetable editor: one row per component of the
// wavetable model (a group's source, then its modifiers, then the group's
// "Add Modifier" row) and an "Add Source" row after the last group. Row
// menus move, reset and remove components and groups; the list changes the
// model through the creator and tells its listeners in a fixed order. The
// rows scroll in a viewport, and every scroll is reported so the
// organizer's rows stay level with the list's.
//
// Message thread only. The creator and the listeners are not owned; the
// row widgets are made once and only shown, hidden and moved afterwards.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/wavetable/WavetableComponentViewport.h"
#include "hosted/lumaro/interface/widgets/OpenGlScrollBar.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace brvl_lumaro
{
class WavetableComponent;
class WavetableCreator;

class WavetableComponentList : public SynthSection,
                               public juce::ScrollBar::Listener,
                               public WavetableComponentViewport::Listener
{
public:
    // Rows that have widgets; a model with more shows no rows for the rest.
    static constexpr int kMaxRows = 128;
    static constexpr int kMaxGroups = 16;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void listComponentAdded (WavetableComponent* component) = 0;
        // The component is about to be removed or reset; it still exists.
        virtual void listComponentRemoving (WavetableComponent* component) = 0;
        virtual void listOrderChanged() = 0;
        virtual void listContentsChanged() = 0;
        // offset is minus the viewport's vertical scroll position.
        virtual void listScrolled (int) {}
    };

    explicit WavetableComponentList (WavetableCreator* creator);
    ~WavetableComponentList() override;

    void addListener (Listener* listener) { listeners.push_back (listener); }

    void setRowHeight (int height) { rowHeight = height; }
    int getRowHeight() const { return rowHeight; }

    void rebuildRows();
    void layoutRows();

    void addSourceGroup (int type);
    void addModifierToGroup (int type);
    void resetChosenComponent();
    void removeChosenComponent();
    void moveChosenComponentUp();
    void moveChosenComponentDown();
    void moveChosenGroupUp();
    void moveChosenGroupDown();
    void removeChosenGroup();

    void announceReorder();
    void announceRemoval (WavetableComponent* component);
    void announceAddition (WavetableComponent* component);
    void announceChange();

    // (group, index in group) of component row n, (-1, -1) past the end.
    std::pair<int, int> locateRow (int n) const;
    void syncScrollBar();

    // The menus the buttons open: the source types, the modifier types and
    // the menu of component row n (which also chooses the row's group and
    // index, or clears them past the end and answers an empty menu).
    static PopupItems sourceMenuItems();
    static PopupItems modifierMenuItems();
    PopupItems rowMenuItems (int row);
    // What a chosen entry of the row menu does.
    void handleRowMenuChoice (int id);
    void showRowMenu (int row);
    // The group whose "Add Modifier" button opened the last menu.
    void chooseGroup (int group) { chosenGroup = group; }
    void chooseComponent (int group, int index)
    {
        chosenGroup = group;
        chosenIndex = index;
    }
    int getChosenGroup() const { return chosenGroup; }
    int getChosenIndex() const { return chosenIndex; }

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void scrollBarMoved (juce::ScrollBar* bar, double start) override;
    void viewportAreaChanged() override;
    void buttonClicked (juce::Button* button) override;

    WavetableComponentViewport& getViewport() { return viewport; }
    juce::Component& getRowContainer() { return rowContainer; }
    OpenGlScrollBar& getScrollBar() { return *scrollBar; }
    const OpenGlMultiQuad& getRowBackgrounds() const { return rowBackgrounds; }
    PlainTextComponent& getName (int row) { return *names[(size_t) row]; }
    OpenGlShapeButton& getMenuButton (int row) { return *menuButtons[(size_t) row]; }
    OpenGlToggleButton& getAddSourceButton() { return *addSourceButton; }
    OpenGlToggleButton& getAddModifierButton (int group) { return *addModifierButtons[(size_t) group]; }
    PlainShapeComponent& getPlusIcon (int i) { return *plusIcons[(size_t) i]; }

private:
    WavetableComponent* chosenComponent() const;
    int totalRows() const;

    WavetableCreator* creator;
    std::vector<Listener*> listeners;
    int chosenGroup = -1, chosenIndex = -1;
    int rowHeight = 0;
    WavetableComponentViewport viewport;
    juce::Component rowContainer;
    std::unique_ptr<OpenGlScrollBar> scrollBar;
    OpenGlMultiQuad rowBackgrounds;
    std::array<std::unique_ptr<PlainTextComponent>, kMaxRows> names;
    std::array<std::unique_ptr<OpenGlShapeButton>, kMaxRows> menuButtons;
    std::unique_ptr<OpenGlToggleButton> addSourceButton;
    std::array<std::unique_ptr<OpenGlToggleButton>, kMaxGroups> addModifierButtons;
    std::array<std::unique_ptr<PlainShapeComponent>, kMaxGroups + 1> plusIcons;
};
} // namespace brvl_lumaro
