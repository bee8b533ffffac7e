/*
 * Puts a full-size quad behind an overlay's widgets and passes visibility changes to its
 * listeners.
 */
#include "hosted/lumaro/interface/sections/Overlay.h"

#include "hosted/lumaro/interface/widgets/Skin.h"

namespace brvl_lumaro
{
Overlay::Overlay (const juce::String& name) : SynthSection (name)
{
    setSkinOverride (Skin::kOverlay);
    addOpenGlComponent (&background);
}

Overlay::~Overlay() = default;

void Overlay::setVisible (bool visible)
{
    // Runs on each call, even when the visibility stays the same. A listener must not remove
    // itself here, as that invalidates the iterator.
    for (Listener* listener : listeners)
    {
        if (visible)
            listener->overlayBecameVisible (this);
        else
            listener->overlayBecameHidden (this);
    }
    juce::Component::setVisible (visible);
}

void Overlay::resized()
{
    background.setColor (findColour (Skin::kOverlayScreen, true));
    background.setBounds (getLocalBounds());
}
} // namespace brvl_lumaro
