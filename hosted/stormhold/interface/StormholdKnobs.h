#pragma once

// Stormhold's knob with its modulation slot boxes and rings, and the handles
// of the twenty modulation sources that are dragged onto knobs.
//
// The routing lives in the processor's current sound; a knob edits it in
// place and tells its host, which bumps the sound so the engine takes it.
//
// Threads: message thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include "hosted/stormhold/engine/Patch.h"

namespace brvl_stormhold
{
class StormholdProcessor;

constexpr int numUiSources = 20;

juce::String sourceName (int source);
juce::String sourceShortName (int source);
juce::Colour sourceColour (int source);
juce::Colour sourceRingColour (int source, bool darkTheme);

// What a knob needs of the editor that owns it.
class KnobHost
{
public:
    virtual ~KnobHost() = default;
    virtual StormholdProcessor& stormholdProcessor() = 0;
    // After a routing or pattern edit: the sound is handed on and the knobs redraw.
    virtual void modulationChanged() = 0;
};

class MKnob : public juce::Component, public juce::DragAndDropTarget, public juce::SettableTooltipClient
{
public:
    MKnob (KnobHost& host, int paramIndex, const juce::String& label, int ordinarySlots, bool hasSideChain);
    ~MKnob() override;

    juce::Slider slider;
    const int paramIndex;

    void setLabel (const juce::String& text);
    const juce::String& getLabel() const noexcept { return label; }
    int getSlotCount() const noexcept { return slotCount; }
    bool hasSideChainBox() const noexcept { return hasSideChain; }

    juce::Rectangle<int> slotBounds (int box) const;
    int slotAt (juce::Point<int> position) const;
    // The data slot a box shows: the side-chain box always shows slot 2.
    int dataSlotOfBox (int box) const noexcept;
    void showSlotMenu (int box);
    void applySlotMenuChoice (int box, int itemId);
    // A source (0..19) dropped at a place on the knob.
    void dropSource (int source, juce::Point<int> position);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    stormhold::KnobModulation& route();

    KnobHost& host;
    juce::String label;
    const int slotCount;
    const bool hasSideChain;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    int dragSlot = -1;
    float dragStartAmount = 0.0f;
    int dragStartY = 0;
    bool dropHover = false;
};

class SourceHandle : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit SourceHandle (int sourceIndex);
    const int sourceIndex;

    void paint (juce::Graphics&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
};
} // namespace brvl_stormhold
