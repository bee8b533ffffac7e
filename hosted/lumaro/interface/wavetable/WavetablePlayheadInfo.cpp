/*
 * Paints the frame number right-aligned on a filled background, with a right margin that grows
 * with the readout's height.
 */
#include "hosted/lumaro/interface/wavetable/WavetablePlayheadInfo.h"

#include "hosted/lumaro/interface/widgets/Skin.h"

namespace brvl_lumaro
{
juce::Rectangle<int> WavetablePlayheadInfo::textArea() const
{
    // A readout 100 wide and 20 high gives a box 90 wide.
    return { 0, 0, (int) ((float) getWidth() - (float) getHeight() * 0.5f), getHeight() };
}

void WavetablePlayheadInfo::paint (juce::Graphics& g)
{
    g.fillAll (findColour (Skin::kBody, true));
    g.setColour (findColour (Skin::kBodyText, true));
    g.drawText (getText(), textArea(), juce::Justification::centredRight, true);
}
} // namespace brvl_lumaro
