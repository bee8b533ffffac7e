#pragma once

// One LFO's panel: its shape editor and the shape-name selector, with the
// shape's files ("Import LFO", "Export LFO", files given to the panel) and
// the LFO shapes of the in-patch library; under the editor the phase bar,
// the rate (seconds, tempo or keytrack), the trigger mode, fade-in or
// smoothing, delay and stereo; in the title bar the drawing tools.

#include "hosted/lumaro/interface/sections/ShapeFileActions.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/LineEditor.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"

namespace brvl_lumaro
{
class LfoSection : public SynthSection, public LineEditor::Listener, public PresetSelector::Listener
{
public:
    // A shape holds at most a hundred points, a few kilobytes; a file past
    // 64 MiB is no shape and is refused unread, telling the user.
    static constexpr juce::int64 kMaxShapeFileBytes = juce::int64 (64) << 20;

    LfoSection (const juce::String& name, const std::string& lfoName, LineGenerator* shape);
    ~LfoSection() override;

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void reset() override;
    void setAllValues (const ControlMap& controls) override;
    // A host's change of the rate mode shows or hides the keytrack divider
    // with the rate controls.
    void setValue (const std::string& name, float value, juce::NotificationType notification) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    // Loads a shape file; false (shape and name kept) for a file that is
    // missing, too large or not a complete shape. Any file that exists
    // becomes the current file, read or not.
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
    // The same for a file (bounded, regular files only). A file past the
    // bound is reported to the user, and its text given in `error`.
    static bool readShapeFile (const juce::File& file, LineGenerator& shape, juce::String* error = nullptr);
    // Writes a shape with the shape extension; the file written, or none.
    static juce::File writeShapeFile (const juce::File& chosen, const LineGenerator& shape);
    // A grid-size box of the drawing tools.
    static std::unique_ptr<SynthSlider> createGridSlider (const juce::String& name, double maximum, double start,
                                                          const juce::String& popupPrefix);
    // The rate's mode choice, showing the one of the four rate controls that
    // its mode uses.
    static std::unique_ptr<TempoSelector> createSyncSelector (const std::string& name, SynthSlider& frequency,
                                                              SynthSlider& tempo, SynthSlider& keytrackTranspose,
                                                              SynthSlider& keytrackTune);
    // The tempo slider on the rate's place, the keytrack pair on its two
    // halves and the divider between them.
    static void placeRateAlternatives (SynthSlider& frequency, SynthSlider& tempo, SynthSlider& keytrackTranspose,
                                       SynthSlider& keytrackTune, juce::Component& divider);
    // The paint pattern choice of the drawing tools, inactive until paint mode.
    static std::unique_ptr<PaintPatternSelector> createPaintPatternSelector();

    // LineEditor::Listener
    void importLfo() override;
    void exportLfo() override;
    void fileLoaded() override;
    void setPhase (float phase) override;
    void lineEditorScrolled (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void togglePaintMode (bool enabled, bool temporary) override;
    // PresetSelector::Listener
    void prevClicked() override;
    void nextClicked() override;
    void textMouseDown (const juce::MouseEvent& e) override;

    LfoEditor& getEditor() { return editor; }
    PresetSelector& getShapeSelector() { return *selector; }
    OpenGlShapeButton& getSmoothButton() { return *smooth; }
    OpenGlShapeButton& getPaintButton() { return *paint; }
    SynthSlider* getControl (const std::string& suffix) const;
    PaintPatternSelector& getPaintPatternSelector() { return *paintPattern; }
    SynthSlider& getGridX() { return *gridX; }
    SynthSlider& getGridY() { return *gridY; }
    TempoSelector& getSync() { return *sync; }
    juce::ShapeButton& getSmoothModeArea() { return *smoothModeArea; }
    PlainTextComponent& getSmoothModeText() { return *smoothModeText; }
    const OpenGlQuad& getKeytrackDivider() const { return *divider; }
    // Shows the fade time (mode 0, "FADE IN") or the smoothing time.
    void showSmoothMode (int mode);
    // What the smooth-mode popup does on a choice: show it and tell the synth.
    void chooseSmoothMode (int mode);

private:
    void showShape();
    void setPaintPatternActive (bool active);
    void showKeytrackDivider();
    SynthSlider* addControl (std::unique_ptr<SynthSlider> slider, bool show = true);

    LineGenerator* shape;
    std::string prefix;
    std::vector<std::unique_ptr<SynthSlider>> controls;
    SynthSlider *frequency = nullptr, *tempo = nullptr, *keytrackTranspose = nullptr, *keytrackTune = nullptr;
    SynthSlider *phase = nullptr, *fadeTime = nullptr, *smoothTime = nullptr, *delay = nullptr, *stereo = nullptr;
    TempoSelector* sync = nullptr;
    TextSelector* syncType = nullptr;
    PaintPatternSelector* paintPattern = nullptr;
    SynthSlider *gridX = nullptr, *gridY = nullptr;
    std::unique_ptr<OpenGlQuad> divider;
    std::unique_ptr<PlainTextComponent> smoothModeText;
    std::unique_ptr<juce::ShapeButton> smoothModeArea;
    std::unique_ptr<OpenGlShapeButton> paint;
    LfoEditor editor;
    std::unique_ptr<PresetSelector> selector;
    std::unique_ptr<OpenGlShapeButton> smooth;
    juce::File current;
    ShapeFileActions files;
};
} // namespace brvl_lumaro
