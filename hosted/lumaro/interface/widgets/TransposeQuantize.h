#pragma once

// Transposition snapped to chosen notes of the octave: a small button shows
// the twelve notes as dots (lit when chosen) and opens a call-out where
// clicks and drags paint notes on or off and "Global Snap" switches. Both
// edit the same thirteen flags, packed as bit n for pitch class n (0 = C)
// and bit 12 for global snap.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"

#include <array>
#include <vector>

namespace brvl_lumaro
{
class TransposeQuantizeButton;

class TransposeQuantizeCallOut : public SynthSection
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void quantizeChanged() = 0;
    };

    TransposeQuantizeCallOut (TransposeQuantizeButton& owner, SynthSection* ownerSection);
    ~TransposeQuantizeCallOut() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* button) override;

    void addQuantizeListener (Listener* listener) { listeners.push_back (listener); }
    int getHoverIndex() const { return hoverIndex; }
    juce::ToggleButton& getGlobalSnapButton() { return globalSnapButton; }
    const std::array<juce::Rectangle<float>, 12>& getNoteCircles() const { return noteCircles; }

private:
    void notify();
    bool* selectedNotes();
    bool* globalSnap();
    juce::Colour colourFor (int note) const;

    std::vector<Listener*> listeners;
    std::array<juce::Rectangle<float>, 12> noteCircles {};
    juce::ToggleButton globalSnapButton;
    // The button whose flags this edits; it may go while the box is open.
    juce::Component::SafePointer<juce::Component> owner;
    TransposeQuantizeButton* ownerButton = nullptr;
    juce::Component::SafePointer<SynthSection> ownerSection;
    int hoverIndex = -1;
    bool enabling = false, disabling = false;
};

class TransposeQuantizeButton : public OpenGlImageComponent, public TransposeQuantizeCallOut::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void quantizeChanged() = 0;
    };
    static constexpr int kGlobalSnapBit = 12;

    TransposeQuantizeButton();
    ~TransposeQuantizeButton() override;

    int getValue() const;
    void setValue (int value);
    void addListener (Listener* listener) { listeners.push_back (listener); }

    void paint (juce::Graphics& g) override;
    void paintToImage (juce::Graphics& g) override { paint (g); }
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void quantizeChanged() override;

    // The call-out this button would open, sized from it (the box is not
    // shown); what a click launches.
    std::unique_ptr<TransposeQuantizeCallOut> createCallOut();
    bool isCallOutOpen() const { return callOutBox != nullptr; }

    bool* getSelected() { return selected.data(); }
    bool* getGlobalSnap() { return &globalSnap; }
    const std::array<juce::Rectangle<float>, 12>& getNoteCircles() const { return noteCircles; }

    // The dots of an octave in an area: white notes in the lower row,
    // black notes between them in the upper one.
    static void layoutNoteCircles (std::array<juce::Rectangle<float>, 12>& circles, float top, float width,
                                   float height);
    // The note whose dot holds the point, -1 for none.
    static int noteAt (const std::array<juce::Rectangle<float>, 12>& circles, juce::Point<float> point);

private:
    std::vector<Listener*> listeners;
    std::array<bool, 12> selected {};
    bool globalSnap = false;
    std::array<juce::Rectangle<float>, 12> noteCircles {};
    bool hover = false;
    juce::Component::SafePointer<juce::CallOutBox> callOutBox;
};
} // namespace brvl_lumaro
