#pragma once

// The frame ruler above the wavetable organizer: a tick every four frames
// (taller every sixteen) and a one-pixel line at the current frame. A
// click or drag moves the line to the frame under the mouse and tells every
// listener, in the order they registered.
//
// Message thread only. Listeners are not owned.

#include "hosted/lumaro/interface/sections/SynthSection.h"

#include <vector>

namespace brvl_lumaro
{
class WavetablePlayhead : public SynthSection
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void playheadFrameChanged (int frame) = 0;
    };

    explicit WavetablePlayhead (int frameCount);

    void addListener (Listener* listener) { listeners.push_back (listener); }

    // Stores the frame and tells every listener, even when it is the frame
    // already shown; no clamping (the editor passes the dragged frame).
    void setFrame (int frame);
    int getFrame() const { return frame; }
    void placeLine();
    void seekToMouse (const juce::MouseEvent& e);
    // The frame nearest to x, clamped to the table.
    int frameForX (int x) const;
    // Where frame f lies on the ruler.
    int xForFrame (int f) const;

    // Half the organizer's row height, so the ruler's frames lie over the
    // organizer's.
    void setPadding (float padding);
    float getPadding() const { return padding; }
    int getFrameCount() const { return frameCount; }
    const OpenGlQuad& getLine() const { return line; }

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override { seekToMouse (e); }
    void mouseDrag (const juce::MouseEvent& e) override { seekToMouse (e); }

private:
    float span() const { return (float) getWidth() - 2.0f * padding + 1.0f; }

    OpenGlQuad line;
    std::vector<Listener*> listeners;
    float padding = 0.0f;
    int frameCount;
    int frame = 0;
};
} // namespace brvl_lumaro
