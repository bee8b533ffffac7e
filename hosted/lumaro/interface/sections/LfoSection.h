#pragma once

// One LFO's panel: its shape editor and the shape-name selector, with the
// shape's files ("Import LFO", "Export LFO", files given to the panel) and
// the LFO shapes of the in-patch library.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/LineEditor.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"

namespace brvl_lumaro
{
class LfoSection : public SynthSection, public LineEditor::Listener, public PresetSelector::Listener
{
public:
    // Shape files larger than this are refused unread.
    static constexpr juce::int64 kMaxShapeFileBytes = 1 << 20;

    LfoSection (const juce::String& name, const std::string& lfoName, LineGenerator* shape);
    ~LfoSection() override;

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void reset() override;

    // Loads a shape file; false (shape, name and current file kept) for a
    // file that is missing, too large or not a complete shape.
    bool loadShapeFile (const juce::File& file);
    void openFile (const juce::File& file) override { loadShapeFile (file); }
    juce::File currentFile() override { return current; }
    // Writes the shape to `chosen` with the shape extension; false when the
    // file could not be written (the shape keeps its name then).
    bool exportShapeFile (const juce::File& chosen);
    void loadLibraryEntry (const LumaroLibrary::Entry& entry);
    // Applies a shape file's text to `shape`; false (shape untouched) for
    // anything but one complete shape.
    static bool applyShapeText (const std::string& text, LineGenerator& shape);

    // LineEditor::Listener
    void importLfo() override;
    void exportLfo() override;
    void fileLoaded() override;
    // PresetSelector::Listener
    void prevClicked() override;
    void nextClicked() override;
    void textMouseDown (const juce::MouseEvent& e) override;

    LfoEditor& getEditor() { return editor; }
    PresetSelector& getShapeSelector() { return *selector; }
    OpenGlShapeButton& getSmoothButton() { return *smooth; }

private:
    void showShape();

    LineGenerator* shape;
    LfoEditor editor;
    std::unique_ptr<PresetSelector> selector;
    std::unique_ptr<OpenGlShapeButton> smooth;
    juce::File current;
};
} // namespace brvl_lumaro
