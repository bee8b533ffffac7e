/*
 * Hosts the on-screen keyboard as the sole component of its section, stretches it over the whole
 * area and paints the section's body behind it.
 */
#include "hosted/lumaro/interface/frame/KeyboardInterface.h"

#include "hosted/lumaro/interface/widgets/Skin.h"

namespace brvl_lumaro
{
// The state is dereferenced at once, so it must not be null.
KeyboardInterface::KeyboardInterface (juce::MidiKeyboardState* state) : SynthSection ("keyboard")
{
    setSkinOverride (Skin::kKeyboard);
    setOpaque (false);
    keyboard = MidiKeyboard::create (*state);
    addOpenGlComponent (keyboard.get());
}

void KeyboardInterface::resized()
{
    keyboard->setBounds (getLocalBounds());
    SynthSection::resized();
}

void KeyboardInterface::paintBackground (juce::Graphics& g)
{
    paintBody (g);
    paintChildrenBackgrounds (g);
}
} // namespace brvl_lumaro
