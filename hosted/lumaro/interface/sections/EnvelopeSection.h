#pragma once

// One envelope's panel: the graphical editor over a row of six knobs
// (delay, attack, hold, decay, sustain, release) and the three bends that
// only the editor's handles change.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/OpenGlTextEditor.h"
#include "hosted/lumaro/interface/widgets/EnvelopeEditor.h"
#include "hosted/lumaro/interface/widgets/ModulationButtons.h"

#include <array>

namespace brvl_lumaro
{
// A magnifying glass that zooms the envelope's time window when dragged
// and fits the envelope when double-clicked. A mouse drag hides the
// pointer and runs on past the screen's edges; the release puts the
// pointer back where the press was.
class DragMagnifyingGlass : public OpenGlShapeButton
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void magnifyDragged (juce::Point<float> delta) = 0;
        virtual void magnifyDoubleClicked() = 0;
    };

    explicit DragMagnifyingGlass (const juce::String& name);
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void addListener (Listener* listener) { listeners.push_back (listener); }
    using juce::Button::addListener;

    // Where on the screen the pressing mouse went down.
    juce::Point<int> getMouseDownScreenPosition() const { return mouseDownScreen; }

private:
    juce::Point<float> lastPosition;
    juce::Point<int> mouseDownScreen;
    std::vector<Listener*> listeners;
};

class EnvelopeSection : public SynthSection, public DragMagnifyingGlass::Listener
{
public:
    EnvelopeSection (const juce::String& name, const std::string& prefix);

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void reset() override;

    EnvelopeEditor& getEditor() { return editor; }
    SynthSlider* getSlider (const std::string& suffix) const;
    DragMagnifyingGlass& getMagnifyingGlass() { return *glass; }
    void magnifyDragged (juce::Point<float> delta) override;
    void magnifyDoubleClicked() override;

private:
    EnvelopeEditor editor;
    std::unique_ptr<DragMagnifyingGlass> glass;
    std::vector<std::unique_ptr<SynthSlider>> sliders;
    std::string prefix;
};

// A macro's name, drawn centred in the label's whole area at its natural
// width: a long name is neither squashed nor cut with an ellipsis.
class MacroLabel : public PlainTextComponent
{
public:
    using PlainTextComponent::PlainTextComponent;
    void paintToImage (juce::Graphics& g) override;
};

// The four macros: each a knob, a draggable source tile, its name and a
// pencil that turns the name into a text field.
class SingleMacroSection : public SynthSection, public juce::TextEditor::Listener
{
public:
    SingleMacroSection (const juce::String& name, int index);
    ~SingleMacroSection() override;
    void paintShadow (juce::Graphics& g) override { paintTabShadow (g); }

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void reset() override;
    void buttonClicked (juce::Button* button) override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override { commitName(); }
    void textEditorFocusLost (juce::TextEditor&) override { commitName(); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    void startRename();
    void commitName();
    juce::String getLabelText() const { return label.getText(); }
    MacroLabel& getLabel() { return label; }
    ModulationButton& getSource() { return *source; }
    OpenGlTextEditor& getNameEditor() { return nameEditor; }
    OpenGlShapeButton& getEditButton() { return *editButton; }

private:
    int index;
    std::unique_ptr<SynthSlider> knob;
    std::unique_ptr<ModulationButton> source;
    MacroLabel label;
    OpenGlTextEditor nameEditor { "Search" };
    std::unique_ptr<OpenGlShapeButton> editButton;
    bool editing = false;
};

class MacroKnobSection : public SynthSection
{
public:
    explicit MacroKnobSection (const juce::String& name);
    void resized() override;
    void paintBackground (juce::Graphics& g) override { paintChildrenBackgrounds (g); }
    SingleMacroSection* getMacro (int i) const { return i >= 0 && i < 4 ? macros[(size_t) i].get() : nullptr; }

private:
    std::array<std::unique_ptr<SingleMacroSection>, 4> macros;
};
} // namespace brvl_lumaro
