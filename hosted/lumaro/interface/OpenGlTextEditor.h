#pragma once

// A JUCE text editor that lives in the image-drawn interface: it owns the
// image of itself and redraws it after every mouse interaction that may
// change its look.

#include "hosted/lumaro/interface/OpenGlImage.h"

namespace brvl_lumaro
{
template <class ComponentType>
class OpenGlAutoImageComponent : public ComponentType
{
public:
    template <typename... Args>
    explicit OpenGlAutoImageComponent (Args&&... args) : ComponentType (std::forward<Args> (args)...), imageComponent (this)
    {
    }

    // Renders the component into its image now.
    virtual void redoImage() { shownBy->redrawImage (true); }

    // Draws through `shown` from now on instead of its own picture: one that
    // was placed in the interface before this component was made.
    void showThrough (OpenGlImageComponent& shown)
    {
        shownBy = &shown;
        shown.setComponent (this);
    }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        ComponentType::mouseEnter (e);
        redoImage();
    }
    void mouseExit (const juce::MouseEvent& e) override
    {
        ComponentType::mouseExit (e);
        redoImage();
    }
    void mouseDown (const juce::MouseEvent& e) override
    {
        ComponentType::mouseDown (e);
        redoImage();
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        ComponentType::mouseUp (e);
        redoImage();
    }
    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        ComponentType::mouseDoubleClick (e);
        redoImage();
    }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        ComponentType::mouseWheelMove (e, wheel);
        redoImage();
    }

    OpenGlImageComponent& getImageComponent() { return *shownBy; }

protected:
    OpenGlImageComponent imageComponent;
    OpenGlImageComponent* shownBy = &imageComponent;
};

// The editor keeps its picture in step with what it shows: after a key, a
// change of its text (typed or pasted), a focus loss and a drag as well as
// after the clicks above, so typed text shows before the pointer moves.
// A single-line editor sets its own text indents and font (Lato Light at
// half its height, the monospace face when asked) as it is laid out and
// when it is shown; a multi-line one indents by its section's label rounding.
class OpenGlTextEditor : public OpenGlAutoImageComponent<juce::TextEditor>, public juce::TextEditor::Listener
{
public:
    explicit OpenGlTextEditor (const juce::String& name);
    ~OpenGlTextEditor() override;

    bool keyPressed (const juce::KeyPress& key) override;
    // Dragging selects text; the picture follows the selection.
    void mouseDrag (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void resized() override;

    // Its own listener: the picture follows text changes and focus loss.
    void textEditorTextChanged (juce::TextEditor&) override { redoImage(); }
    void textEditorFocusLost (juce::TextEditor&) override { redoImage(); }

    void setMonospace (bool m) { monospace = m; }
    bool isMonospace() const { return monospace; }
    // The editor's own font at half its height, on all of its text.
    void applyEditorFont();

private:
    bool monospace = false;
};
} // namespace brvl_lumaro
