#pragma once

// The frame number beside the playhead ruler.
//
// Message thread only.

#include "hosted/lumaro/interface/wavetable/WavetablePlayhead.h"

namespace brvl_lumaro
{
class WavetablePlayheadInfo : public juce::Component, public WavetablePlayhead::Listener
{
public:
    WavetablePlayheadInfo() = default;

    void playheadFrameChanged (int f) override
    {
        frame = f;
        repaint();
    }
    int getFrame() const { return frame; }
    juce::String getText() const { return juce::String (frame); }
    // The right-aligned box the number is drawn into: it ends half the
    // readout's height before its right edge.
    juce::Rectangle<int> textArea() const;

    void resized() override { repaint(); }
    void paint (juce::Graphics& g) override;

private:
    int frame = 0;
};
} // namespace brvl_lumaro
