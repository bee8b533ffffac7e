/*
 * Declares two cooperating components. A tile reports presses, drags, wheel moves and connection
 * changes through callbacks that default to doing nothing; a selector owns a set of tiles,
 * implements that same interface, and has a second listener interface for its own tabs. Both keep
 * their listeners as raw pointers and offer no way to take one off again, so a registered listener
 * has to outlive the object's last callback. Sources are looked up by name or index, while the
 * callbacks mostly pass the tile itself.
 */
#pragma once

// Modulation sources as tiles: pressed to pick the source, dragged out onto
// a control to connect it (the modulation overlay makes the connection from
// the drag it hears of), right-clicked to disconnect. A tab selector holds a
// row or column of them and shows those in use plus one spare.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"

#include <string>
#include <vector>

namespace brvl_lumaro
{
namespace rozoz
{
// Named only through pointers here, so a forward declaration is enough and files that include this
// header don't pull in the engine's definition.
struct ModulationConnection;
}

class ModulationButton : public PlainShapeComponent
{
public:
    enum MouseState
    {
        kNone,
        kHover,
        kPressed,
        kDragging,
        kDraggingOut
    };
    static constexpr float kHoverStep = 0.15f;

    // Each callback has a default body, so a listener overrides just the ones it cares about. A
    // misspelt signature would therefore compile and never be called unless it is marked override.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void connectionsChanged() {}
        virtual void connectionRemoved (const rozoz::ModulationConnection*, bool /*lastOfDestination*/) {}
        virtual void sourcePressed (ModulationButton*) {}
        virtual void sourceFocusLost (ModulationButton*) {}
        virtual void dragOutStarted (ModulationButton*, const juce::MouseEvent&) {}
        virtual void dragOutMoved (const juce::MouseEvent&) {}
        virtual void sourceWheelMoved (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
        virtual void dragOutEnded() {}
        virtual void sourceClicked (ModulationButton*) {}
        virtual void destinationCleared() {}
        // The modulation manager removes the connections the button's menu
        // lets go; the button itself removes none.
        virtual bool removesModulations() const { return false; }
        // Both ends are given by name rather than by connection pointer, so an implementer has to
        // find the connection itself.
        virtual void removeModulation (const std::string& /*source*/, const std::string& /*destination*/) {}
    };

    explicit ModulationButton (const juce::String& name);
    ~ModulationButton() override;

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void paintBackground (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void focusLost (juce::Component::FocusChangeType cause) override;

    void setSelected (bool selected);
    bool isSelected() const { return selected; }
    void setSourceActive (bool active);
    bool isSourceActive() const { return sourceActive; }
    void setForceEnableModulationSource();
    bool hasConnections() const;
    // The right-click menu: one item per connection (id 2 on), "Disconnect
    // all" (id 1) for two or more.
    PopupItems createDisconnectMenu() const;
    // Takes the ids handed out by createDisconnectMenu, so the two must number connections in the
    // same order. With three connections the menu holds ids 2, 3 and 4, plus 1 for all of them.
    void disconnectByMenuId (int id);
    void disconnectConnection (rozoz::ModulationConnection* connection);

    int getMeterWidth() const;
    // Inset by one pixel at the left, top and bottom: a tile 40 high gives a meter from y 1 to y
    // 39, 38 high.
    juce::Rectangle<int> getMeterArea() const { return { 1, 1, getMeterWidth(), getHeight() - 2 }; }
    juce::Rectangle<int> getModulationAreaBounds() const;
    juce::Rectangle<int> getModulationBounds (int index) const;
    juce::Rectangle<int> getDragDropBounds() const { return dragDropArea.getBounds(); }

    // Stores the pointer without taking ownership or looking for duplicates; a listener added
    // twice is held twice.
    void addListener (Listener* listener) { listeners.push_back (listener); }
    void setDisplayText (const juce::String& text);
    juce::String getDisplayText() const;
    // This setter and the three inline ones below only store a value and request no repaint; a
    // caller changing the look of a visible tile must trigger one.
    void setFontSize (float size) { fontSize = size; }
    void setConnectRight (bool connect) { connectRight = connect; }
    void setDrawBorder (bool draw) { drawBorder = draw; }
    // A backing under the tile: its shadow and the widget background.
    void setDrawBackground (bool draw) { drawBackground = draw; }
    MouseState getMouseState() const { return mouseState; }
    float getHoverAmount() const { return hoverAmount; }

private:
    // Null until assigned, so code that uses it has to allow for a tile that has no interface yet.
    SynthGuiInterface* synthInterface = nullptr;
    juce::String textOverride;
    std::vector<Listener*> listeners;
    MouseState mouseState = kNone;
    bool selected = false, connectRight = false, drawBorder = false, sourceActive = false;
    bool drawBackground = false;
    float fontSize = 12.0f;
    juce::Colour dragDropColor;
    bool showDragDrop = false;
    float hoverAmount = 0.0f;
    juce::Component dragDropArea;
};

class ModulationTabSelector : public SynthSection, public ModulationButton::Listener
{
public:
    // Unlike the tile's listener, the callback here is pure virtual, so each implementer has to
    // supply it.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void tabSourceSelected (ModulationTabSelector*, int index) = 0;
    };

    // The array carries no length of its own, so count must not exceed the number of names in it.
    ModulationTabSelector (const juce::String& name, int count, const char* const* names);
    ModulationTabSelector (const std::string& prefix, int count);

    void registerModulationButtons (SynthSection* section);
    int getIndexOfSource (const std::string& name) const;
    int countButtonsToShow() const;
    void checkNumShown (bool repaint);
    void reset() override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void paintTabShadow (juce::Graphics& g) override;
    void setButtonFontSize (float size);
    void addTabListener (Listener* listener) { tabListeners.push_back (listener); }
    void connectButtonsRight();
    void enableButtonBorders();
    void enableButtonBackgrounds();

    // This setter and the two below only store a value and lay nothing out, so they are best
    // called before the first layout. Selections can be switched on but not off again.
    void setVertical (bool v) { vertical = v; }
    void enableSelections() { selectionsEnabled = true; }
    void setMinimumShown (int minimum) { minimumShown = minimum; }
    int getNumButtons() const { return (int) buttons.size(); }
    // Gives null for an index out of range: with four tiles, 0 to 3 are valid while -1 and 4 give
    // null. The selector keeps ownership of the tile.
    ModulationButton* getButton (int index) const
    {
        return index >= 0 && index < (int) buttons.size() ? buttons[(size_t) index].get() : nullptr;
    }

    // ModulationButton::Listener
    void connectionsChanged() override;
    // Together with its neighbours, these are the tile callbacks the selector overrides; presses,
    // wheel moves and drag movement keep their empty defaults.
    void dragOutEnded() override;
    void destinationCleared() override;
    void sourceClicked (ModulationButton* button) override;

private:
    void addButton (const juce::String& name);
    void refreshShown();

    // Held through pointers so that a tile's address stays the same when the vector grows;
    // listeners and callers of getButton may hold on to it.
    std::vector<std::unique_ptr<ModulationButton>> buttons;
    std::vector<Listener*> tabListeners;
    bool vertical = true;
    bool selectionsEnabled = false;
    int minimumShown = 0;
    int numShown = 0;
};
} // namespace brvl_lumaro
