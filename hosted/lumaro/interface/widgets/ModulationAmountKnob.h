#pragma once

// The small knob that stands for one modulation connection: it edits the
// connection's amount and carries its bypass, stereo and polarity, which
// its right-click menu changes and reports to its listeners (the modulation
// overlay applies them to the synth).

#include "hosted/lumaro/interface/widgets/SynthSlider.h"

namespace brvl_lumaro
{
class ModulationAmountKnob : public SynthSlider
{
public:
    enum MenuId
    {
        kRemove = 255,
        kToggleBypass,
        kToggleBipolar,
        kToggleStereo
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void removeRequested (ModulationAmountKnob*) = 0;
        virtual void bypassToggled (ModulationAmountKnob*, bool bypass) = 0;
        virtual void bipolarToggled (ModulationAmountKnob*, bool bipolar) = 0;
        virtual void stereoToggled (ModulationAmountKnob*, bool stereo) = 0;
    };

    ModulationAmountKnob (const juce::String& name, int index);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    PopupItems createAmountMenu() const;
    void handleAmountMenuResult (int id);
    void flipBypass();

    juce::Colour colourForUnselected() const override;
    juce::Colour colourForSelected() const override;
    juce::Colour colourForThumb() const override;

    void showSourcePrefix (const std::string& source);
    void attachDestination (juce::Component* destination, const std::string& controlName);
    juce::Component* getDestination() const { return destination; }
    // The knob edits `name` (the amount of the connection that modulates
    // this one's depth) until the alternate is cleared.
    void setAlternateControl (const juce::String& name);
    void clearAlternateControl();
    const juce::String& getAlternateName() const { return alternateName; }
    const juce::String& getOwnName() const { return ownName; }
    void setShownState (bool show);
    bool isShownState() const { return shown; }
    void setHoverShown (bool show) { hoverShown = show; }
    void vanishNow();
    void markCurrentModulator (bool current);
    bool isCurrentModulator() const { return currentModulator; }

    int getIndex() const { return index; }
    bool isDragging() const { return dragging; }
    bool isBypass() const { return bypass; }
    bool isStereo() const { return stereo; }
    bool isBipolarFlag() const { return bipolarFlag; }
    void setBypass (bool b) { bypass = b; }
    void setStereo (bool s) { stereo = s; }
    void setBipolarFlag (bool b) { bipolarFlag = b; }
    void addKnobListener (Listener* listener) { listeners.push_back (listener); }

private:
    static juce::Colour greyed (juce::Colour c);
    void hideDisplay();

    std::vector<Listener*> listeners;
    juce::Point<int> pressPosition;
    juce::Component* destination = nullptr;
    juce::String alternateName, ownName;
    bool dragging = false;
    int index;
    bool shown = true, hoverShown = false, currentModulator = false;
    bool bypass = false, stereo = false, bipolarFlag = false;
};

// Shown when it and every parent is visible; a component without a parent
// (or none at all) counts as shown.
bool isShowingInHierarchy (const juce::Component* component);
} // namespace brvl_lumaro
