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

class OpenGlTextEditor : public OpenGlAutoImageComponent<juce::TextEditor>
{
public:
    explicit OpenGlTextEditor (const juce::String& name);

    // Dragging selects text; the picture follows the selection.
    void mouseDrag (const juce::MouseEvent& e) override;
};
} // namespace brvl_lumaro
