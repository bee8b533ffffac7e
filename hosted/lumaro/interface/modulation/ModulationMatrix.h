#pragma once

// The modulation matrix page: one row per connection slot of the synth
// (source, polarity, stereo, morph, amount, destination, bypass), the rows
// in use plus one empty row shown in a scrolling table, and a thin live
// meter of each connection's output over its destination.

#include "hosted/lumaro/interface/modulation/ModulationExpansion.h"
#include "hosted/lumaro/interface/modulation/ModulationRemap.h"
#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/OpenGlScrollBar.h"
#include "hosted/lumaro/interface/widgets/PopupItems.h"
#include "hosted/lumaro/interface/widgets/SourceNames.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brvl_lumaro
{
namespace rozoz
{
struct Output;
struct ModulationConnection;
} // namespace rozoz
using OutputMap = std::map<std::string, rozoz::Output*>;

// A source or destination chooser: its value is an index into a name list
// (0 is "-", nothing), and a press opens the list as a menu.
class ModulationSelector : public OpenGlSlider
{
public:
    ModulationSelector (const juce::String& name, const std::vector<juce::String>* names, const PopupItems* menu,
                        bool twoColumn);

    void mouseDown (const juce::MouseEvent& e) override;
    juce::String getTextFromValue (double value) override;
    void setValueFromName (const juce::String& name);
    // The name the value stands for ("-" for a value outside the list).
    juce::String getSelectedName() const;
    const PopupItems* getMenu() const { return menu; }

private:
    const std::vector<juce::String>* names;
    const PopupItems* menu;
    bool twoColumn;
};

class ModulationMatrixRow : public SynthSection
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void rowChosen (ModulationMatrixRow* row) = 0;
    };

    ModulationMatrixRow (int index, const PopupItems* sourceMenu, const PopupItems* destinationMenu,
                         const std::vector<juce::String>* sourceNames,
                         const std::vector<juce::String>* destinationNames);

    void bind (SynthGuiInterface* gui, rozoz::ModulationConnection* connection);
    void updateDisplay();
    void syncFromConnection();
    bool isConnected() const;
    bool isUpdating() const { return updating; }
    bool hasConnection() const { return connection != nullptr; }
    int getIndex() const { return index; }
    void setSelected (bool selected);
    bool isSelected() const { return selected; }

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void addListener (Listener* listener) { listeners.push_back (listener); }

    ModulationSelector& getSourceSelector() { return *source; }
    ModulationSelector& getDestinationSelector() { return *destination; }
    SynthSlider& getAmountSlider() { return *amount; }
    SynthButton& getBypassButton() { return *bypass; }
    // The value the matrix sorts this row by in a column (0 the slot, 1
    // source, 2 bipolar, 3 stereo, 4 morph, 5 amount, 6 destination).
    double sortValue (int column) const;

private:
    // The slot's own amount as its destination: a pair the row may not make.
    bool targetsOwnAmount (const juce::String& destinationName) const;

    std::vector<Listener*> listeners;
    int index;
    rozoz::ModulationConnection* connection = nullptr;
    SynthGuiInterface* gui = nullptr;
    std::unique_ptr<ModulationSelector> source, destination;
    double lastSource = 0.0, lastDestination = 0.0, lastAmount = 0.0;
    std::unique_ptr<SynthSlider> amount, power;
    std::unique_ptr<OpenGlShapeButton> bipolar;
    std::unique_ptr<SynthButton> stereo;
    std::unique_ptr<BypassButton> bypass;
    OverlayBackgroundRenderer highlight;
    bool updating = false;
    bool selected = false;
};

// The live output of every connection as a bar from the middle of its
// destination box, once per stereo side.
class ModulationMeterReadouts : public BarRenderer
{
public:
    ModulationMeterReadouts();

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void updateBars (int channel);
    void setMeterBounds (int i, juce::Rectangle<int> bounds) { meterBounds[(size_t) i] = bounds; }
    void setScrollOffset (int offset) { scrollOffset = offset; }
    void setConnected (int i, bool c) { connected[(size_t) i] = c; }

private:
    std::array<juce::Rectangle<int>, 64> meterBounds;
    int scrollOffset = 0;
    std::array<bool, 64> connected {};
    // "modulation_amount_1" to "_64", made once.
    std::array<std::string, 64> outputNames;
};

// The table's viewport: it tells its listeners where the view went, and
// brackets a wheel's scroll with start and end calls.
class ModulationViewport : public juce::Viewport
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void viewScrolled (int y) = 0;
        virtual void wheelScrollStarted() = 0;
        virtual void wheelScrollEnded() = 0;
    };

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void removeListener (Listener* listener)
    {
        listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
    }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibleAreaChanged (const juce::Rectangle<int>& area) override;

private:
    std::vector<Listener*> listeners;
};

class ModulationMatrix : public SynthSection,
                         public ModulationViewport::Listener,
                         public ModulationMatrixRow::Listener,
                         public juce::ScrollBar::Listener
{
public:
    static constexpr int kNumRows = 64;

    struct Listener
    {
        virtual ~Listener() = default;
        // The table scrolled (by the wheel or the scroll bar): whatever lies
        // over its rows moves with them.
        virtual void matrixScrolled() = 0;
    };

    ModulationMatrix (const OutputMap& sources, const OutputMap& monoModulations);
    ~ModulationMatrix() override;

    void addListener (Listener* listener) { listeners.push_back (listener); }
    // The rows follow the synth's connections again.
    void updateModulations();
    void refreshConnectionValue (int index);
    void parentHierarchyChanged() override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void setVisible (bool visible) override;
    void rowChosen (ModulationMatrixRow* row) override;
    void scrollBarMoved (juce::ScrollBar* bar, double start) override;
    // ModulationViewport::Listener
    void viewScrolled (int y) override;
    void wheelScrollStarted() override { lock.enter(); }
    void wheelScrollEnded() override { lock.exit(); }
    void paintShadow (juce::Graphics& g) override;
    void setAllValues (const ControlMap& controls) override;
    // A click on the header sorts by its column; on the sorted column it
    // flips the direction.
    void mouseDown (const juce::MouseEvent& e) override;
    void sortBy (int column, bool ascending);
    void resortRows();
    int getSortColumn() const { return sortColumn; }
    bool isSortAscending() const { return sortAscending; }
    // The column a header click at x sorts by.
    int columnAt (int x) const;
    // Slot indices top to bottom.
    const std::array<int, kNumRows>& getRowOrder() const { return rowOrder; }

    ModulationMatrixRow* getRow (int i) const
    {
        return i >= 0 && i < kNumRows ? rows[(size_t) i].get() : nullptr;
    }
    int getNumShownRows() const { return shownRows; }
    int getSelectedRow() const { return selectedRow; }
    const std::vector<juce::String>& getSourceNames() const { return sourceNames; }
    const std::vector<juce::String>& getDestinationNames() const { return destinationNames; }
    const PopupItems& getDestinationMenu() const { return destinationMenu; }
    const PopupItems& getSourceMenu() const { return sourceMenu; }
    ModulationMeterReadouts& getReadouts() { return readouts; }
    ModulationRemapPane& getRemapPane() { return *remap; }

    // The rows' backgrounds live in their own picture, drawn by the render
    // pass at the viewport's scroll position and clipped to the viewport;
    // the cached frame background never holds them.
    void renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate) override;
    void destroyOpenGlComponents (OpenGlWrapper& wrapper) override;
    const OpenGlImage& getRowImage() const { return rowImage; }
    int getRowImageRedraws() const { return rowImageRedraws; }
    ModulationViewport& getViewport() { return viewport; }
    OpenGlScrollBar& getScrollBar() { return *scrollBar; }
    juce::Rectangle<int> getViewportBounds() const { return viewport.getBounds(); }

private:
    void layoutRows();
    void updateScrollBarRange();
    // Paints every shown row's background into the row picture when the
    // rows shown, their order or their size changed (or on force).
    void redrawRowImage (bool force);

    std::vector<Listener*> listeners;
    PopupItems sourceMenu, destinationMenu;
    int selectedRow = -1;
    int shownRows = 1;
    int sortColumn = 0;
    bool sortAscending = true;
    std::array<int, kNumRows> rowOrder {};
    std::vector<juce::String> sourceNames, destinationNames;
    std::unique_ptr<OpenGlScrollBar> scrollBar;
    // Scroll position changes (the bar, the wheel) against the render pass.
    juce::CriticalSection lock;
    std::array<std::unique_ptr<ModulationMatrixRow>, kNumRows> rows;
    ModulationMeterReadouts readouts;
    ModulationViewport viewport;
    juce::Component container { "Container" };
    std::unique_ptr<ModulationRemapPane> remap;
    OpenGlImage rowImage;
    juce::Image rowPicture;
    std::vector<int> rowImageKey;
    int rowImageRedraws = 0;
};
} // namespace brvl_lumaro
