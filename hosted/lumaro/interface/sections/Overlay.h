#pragma once

// A section drawn over the whole interface (the save dialog): a translucent
// screen in the skin's "Overlay Screen" colour under its own widgets, and a
// list of listeners told when it is shown or hidden. Its size ratio is its
// own: setting it neither rescales the section's skin values nor passes on.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/OpenGlScrollBar.h"

#include <set>

namespace brvl_lumaro
{
class Overlay : public SynthSection
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void overlayBecameVisible (Overlay* overlay) = 0;
        virtual void overlayBecameHidden (Overlay* overlay) = 0;
    };

    explicit Overlay (const juce::String& name);
    ~Overlay() override;

    // Listeners hear of the change before the overlay shows or hides.
    void setVisible (bool visible) override;
    void resized() override;
    // Only the backgrounds of its visible widgets: an overlay has no body.
    void paintBackground (juce::Graphics& g) override { paintOpenGlChildrenBackgrounds (g); }
    void setSizeRatio (float ratio) override { overlayRatio = ratio; }
    float getOverlaySizeRatio() const { return overlayRatio; }

    void addOverlayListener (Listener* listener) { listeners.insert (listener); }
    void removeOverlayListener (Listener* listener) { listeners.erase (listener); }
    OverlayBackgroundRenderer& getBackground() { return background; }

private:
    float overlayRatio = 1.0f;
    std::set<Listener*> listeners;
    OverlayBackgroundRenderer background;
};
} // namespace brvl_lumaro
