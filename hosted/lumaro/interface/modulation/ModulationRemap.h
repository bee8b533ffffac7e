#pragma once

// Under the modulation matrix: the remap curve of the selected connection
// (every connection passes its source through one), with the drawing
// tools (paint and its pattern, the grid, smoothing) and the curve files
// and library entries. One editor per connection; only the selected one
// shows, and the tools are shared: choosing a row gives its editor the
// grid, paint mode and pattern the tools show.

#include "hosted/lumaro/interface/sections/ShapeFileActions.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/LineEditor.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"

#include <array>

namespace brvl_lumaro
{
class PlainTextComponent;

class ModulationRemapPane : public SynthSection, public LineEditor::Listener, public PresetSelector::Listener
{
public:
    static constexpr int kNumConnections = 64;

    ModulationRemapPane();
    ~ModulationRemapPane() override;

    // Builds the editors on the connections' curves, once.
    void bind (SynthBase& synth);
    // Shows the editor of a connection; it edits only while connected.
    void selectConnection (int index, bool connected);
    int getSelected() const { return selected; }

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    // Loads a curve file into the selected curve; false (curve and name
    // kept) for a missing, oversized or damaged file.
    bool loadFromFile (const juce::File& file);
    void openFile (const juce::File& file) override { loadFromFile (file); }
    juce::File currentFile() override { return current; }
    // Writes the selected curve with the curve extension; false when the
    // file could not be written (the curve keeps its name then).
    bool exportToFile (const juce::File& chosen);
    void loadLibraryEntry (const LumaroLibrary::Entry& entry);

    // LineEditor::Listener
    void lineEditorScrolled (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void togglePaintMode (bool enabled, bool temporary) override;
    void fileLoaded() override;
    void importLfo() override;
    void exportLfo() override;
    // PresetSelector::Listener
    void prevClicked() override;
    void nextClicked() override;
    void textMouseDown (const juce::MouseEvent& e) override;

    LineMapEditor* getEditor (int i) const
    {
        return i >= 0 && i < kNumConnections ? editors[(size_t) i].get() : nullptr;
    }
    const juce::String& getTitle() const;
    const PlainTextComponent& getTitleText() const { return *title; }
    // The smooth button shows the selected curve's flag (after a load).
    void showSmoothFlag();
    PresetSelector& getPresetSelector() { return *presets; }
    OpenGlShapeButton& getPaintButton() { return *paint; }
    OpenGlShapeButton& getSmoothButton() { return *smooth; }
    PaintPatternSelector& getPaintPatternSelector() { return *pattern; }
    SynthSlider& getGridX() { return *gridX; }
    SynthSlider& getGridY() { return *gridY; }

private:
    LineMapEditor* selectedEditor() const { return getEditor (selected); }
    LineGenerator* selectedCurve() const;
    void showCurve();
    void setPatternActive (bool active);

    std::array<std::unique_ptr<LineMapEditor>, kNumConnections> editors;
    int selected = 0;
    juce::File current;
    std::unique_ptr<PlainTextComponent> title;
    std::unique_ptr<PresetSelector> presets;
    std::unique_ptr<PaintPatternSelector> pattern;
    std::unique_ptr<SynthSlider> gridX, gridY;
    std::unique_ptr<OpenGlShapeButton> paint, smooth;
    ShapeFileActions files;
};
} // namespace brvl_lumaro
