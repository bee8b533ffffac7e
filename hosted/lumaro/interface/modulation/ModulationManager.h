#pragma once

// The section that lies over the whole editor and turns the synth's 64
// modulation connections into things the user sees and drags: a knob per
// connection on its source button and beside its control, drop targets
// over every modulatable control while a source is dragged, and the live
// bars of the sources. Its only state about connections is the aux links
// (a connection whose destination is another connection's amount), which
// a reset rebuilds from the synth.

#include "hosted/lumaro/interface/modulation/ModulationExpansion.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/ModulationAmountKnob.h"
#include "hosted/lumaro/interface/widgets/ModulationButtons.h"
#include "hosted/lumaro/interface/widgets/ModulationMeter.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace brvl_lumaro
{
namespace rozoz
{
struct Output;
struct ModulationConnection;
} // namespace rozoz
using OutputMap = std::map<std::string, rozoz::Output*>;

// The drop target over one modulatable control.
class ModulationDestination : public juce::Component
{
public:
    explicit ModulationDestination (SynthSlider* control);

    SynthSlider* getControl() const { return control; }
    // Where the target is drawn, in its own pixels.
    juce::Rectangle<float> getTargetRectangle() const;
    bool isRectangle() const { return rectangle; }
    bool isRotary() const { return rotary; }
    void setMargin (int m) { margin = m; }
    // With a drop companion the target spans the control and the companion.
    void setSpansCompanion (bool spans) { spansCompanion = spans; }
    void setConnected (bool c) { connected = c; }
    bool isConnected() const { return connected; }
    // The scrolling view that holds the control (null for none): the target
    // is drawn clipped to it.
    void setViewport (juce::Viewport* v) { viewport = v; }
    juce::Viewport* getViewport() const { return viewport; }
    void paint (juce::Graphics&) override {}

private:
    SynthSlider* control;
    juce::Viewport* viewport = nullptr;
    bool rectangle, rotary;
    float sizeScale;
    int margin = 0;
    bool connected = false, spansCompanion = false;
};

class ModulationManager : public SynthSection,
                          public ModulationButton::Listener,
                          public ModulationAmountKnob::Listener,
                          public SynthSlider::SliderListener,
                          public ModulationExpansionBox::Listener
{
public:
    static constexpr int kNumSlots = 64;

    ModulationManager (const std::map<std::string, ModulationButton*>& buttons,
                       const std::map<std::string, SynthSlider*>& sliders, const OutputMap& monoModulations,
                       const OutputMap& polyModulations);
    ~ModulationManager() override;

    void parentHierarchyChanged() override;
    void resized() override;
    void reset() override;
    void paintBackground (juce::Graphics&) override;

    // Connections (nothing without a synth above or with an empty name).
    void connectModulation (const std::string& source, const std::string& destination);
    void disconnectModulation (const std::string& source, const std::string& destination);
    void setModulationValues (const std::string& source, const std::string& destination, float amount, bool bipolar,
                              bool stereo, bool bypass);
    void setModulationAmount (int index, float amount);
    void setModulationAmounts();
    void setAuxLink (int a, int m);
    void clearAuxLink (int a);
    void rebuildAuxLinks();
    rozoz::ModulationConnection* findConnection (const std::string& source, const std::string& destination) const;
    int connectionIndex (const std::string& source, const std::string& destination) const;
    // The connection a knob edits: the end of its chain of aux sources.
    rozoz::ModulationConnection* connectionOfKnob (const juce::Component* knob) const;

    // Knob layout.
    void positionAmountKnobs();
    void positionSourceKnobs (ModulationButton* button);
    void showHoverKnobs (SynthSlider* control, bool shown);
    void showSourceKnobs();
    void hideStaleHoverKnobs();
    void clearCurrentSource();
    // The box of a source whose knobs do not fit on its tile.
    void openExpansion (const std::string& source);
    void closeExpansion();
    void expansionFocusLost() override { closeExpansion(); }
    ExpandModulationButton* getExpandButton (const std::string& source) const;
    const ModulationExpansionBox& getExpansionBox() const { return expansionBox; }
    ExpandModulationButton* getOpenExpandButton() const { return openExpandButton; }
    void buttonClicked (juce::Button* button) override;
    // Puts each meter onto its control's meter area and marks it modulated
    // exactly when the synth holds a connection into that control.
    void positionMeters();

    // The meters of the modulated controls, drawn before the widgets;
    // nothing while animation is off.
    void drawMeters (OpenGlWrapper& wrapper, bool animate);
    // After every section under the overlay: the selected source's outline,
    // the drag's targets veiled, the live bars of the sources and an amount
    // knob's range over its control under the knobs, the drag dot over
    // them. With animation off
    // only the amount knobs (and the box that holds them) draw: they take
    // clicks, and a knob that cannot be seen would be turned blind.
    void renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate) override;
    // The range the knob's own connection sweeps on its control, while the
    // knob is hovered or turned.
    void showAmountHighlight (ModulationAmountKnob* knob);
    void clearAmountHighlight();
    const ModulationMeter* getAmountHighlightMeter() const { return highlightMeter; }
    // The amount display over a knob's meter (ring sectors) or a slider's
    // meter (a line along its bar).
    const OpenGlQuad& getAmountHighlight (bool rotary) const { return rotary ? rotaryHighlight : linearHighlight; }
    float getOutlineAlpha() const { return outlineAlpha; }
    float getOutlineThickness() const { return outlineThickness; }
    float getDragDotThickness() const { return dragDotThickness; }
    float getDestinationAlpha() const { return destinationAlpha; }
    ModulationMeter* getMeter (const std::string& name) const;
    // The quad sets the meters write into: one of ring sectors and one of
    // bars for each scrolling view that holds modulatable controls (and for
    // the controls outside any).
    int getNumMeterSets() const { return (int) meterSets.size(); }
    // Smoothing of the source bars: the share of the way to the live value
    // a frame goes after `elapsedMs` (0.25 at 60 frames per second).
    static float smoothingFactor (double elapsedMs);
    const std::array<float, 4>* getSmoothedSourceValues (const std::string& name) const;
    bool isDragDotShown() const;

    // ModulationButton::Listener
    void sourcePressed (ModulationButton* button) override;
    void sourceFocusLost (ModulationButton* button) override;
    void sourceClicked (ModulationButton* button) override;
    void dragOutStarted (ModulationButton* button, const juce::MouseEvent& e) override;
    void dragOutMoved (const juce::MouseEvent& e) override;
    void dragOutEnded() override;
    void sourceWheelMoved (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void connectionRemoved (const rozoz::ModulationConnection* connection, bool lastOfDestination) override;
    void destinationCleared() override;
    bool removesModulations() const override { return true; }
    void removeModulation (const std::string& source, const std::string& destination) override
    {
        disconnectModulation (source, destination);
    }

    // ModulationAmountKnob::Listener
    void removeRequested (ModulationAmountKnob* knob) override;
    void bypassToggled (ModulationAmountKnob* knob, bool bypass) override;
    void bipolarToggled (ModulationAmountKnob* knob, bool bipolar) override;
    void stereoToggled (ModulationAmountKnob* knob, bool stereo) override;

    // SynthSlider::SliderListener
    void hoverStarted (SynthSlider* slider) override;
    void hoverEnded (SynthSlider* slider) override;
    void mouseDown (SynthSlider* slider) override;
    // A release or a closed menu or text entry gives the keyboard back to
    // the selected source, so that its knobs stay up.
    void mouseUp (SynthSlider* slider) override;
    void menuFinished (SynthSlider* slider) override;
    void beginModulationEdit (SynthSlider* slider) override;
    void endModulationEdit (SynthSlider* slider) override;
    void doubleClick (SynthSlider* slider) override;
    void modulationsChanged (const std::string& name) override;
    using juce::Component::mouseDown;
    using juce::Component::mouseUp;

    // juce::Slider::Listener (the knobs).
    void sliderValueChanged (juce::Slider* slider) override;

    ModulationAmountKnob* getAmountKnob (int i) const { return slotKnob (amountKnobs, i); }
    ModulationAmountKnob* getHoverKnob (int i) const { return slotKnob (hoverKnobs, i); }
    ModulationAmountKnob* getSourceKnob (int i) const { return slotKnob (sourceKnobs, i); }
    ModulationDestination* getDestination (const std::string& name) const;
    const std::map<std::string, SynthSlider*>& getDestinationSliders() const { return modulatableSliders; }
    bool isDragging() const { return dragging; }
    ModulationButton* getCurrentSource() const { return currentSource.getComponent(); }
    const std::map<int, int>& getAuxTargets() const { return auxTargets; }
    const std::map<int, int>& getAuxSources() const { return auxSources; }

private:
    using KnobArray = std::array<std::unique_ptr<ModulationAmountKnob>, kNumSlots>;
    static ModulationAmountKnob* slotKnob (const KnobArray& knobs, int i)
    {
        return i >= 0 && i < kNumSlots ? knobs[(size_t) i].get() : nullptr;
    }
    // Walks of the aux maps from a slot: each slot once, so a cycle of
    // links read from a preset ends.
    static std::vector<int> walk (const std::map<int, int>& links, int from);
    bool isKnob (const juce::Component* c) const;
    bool anyKnobTextEntryOpen() const;
    void focusCurrentSource();
    SynthBase* getSynthBase() const;
    SynthSlider* sliderNamed (const std::string& name) const;
    float slotControl (int slot, const char* suffix) const;
    bool slotIsFree (int slot) const;
    bool anySlotFree() const;
    void refreshKnobFlags (ModulationAmountKnob* knob, const rozoz::ModulationConnection* connection) const;
    void updateMetersOf (const std::string& name);
    void buildMeters (SynthBase& synth);
    void setMeterColours();
    // Where the manager's origin lies in the pixels the render pass draws in.
    juce::Point<float> originInFrame() const;
    // Both in the manager's own pixels.
    void drawDestinations (juce::Graphics& g);
    void drawSourceMeters (juce::Graphics& g, SynthBase& synth, int lane, juce::Colour colour);
    void smoothSourceValues (SynthBase& synth);

    // Safe pointers: the frame destroys the source buttons' sections first.
    std::map<std::string, juce::Component::SafePointer<ModulationButton>> modulationButtons;
    std::map<std::string, SynthSlider*> modulatableSliders;
    std::vector<juce::Component::SafePointer<SynthSlider>> listenedSliders;
    std::vector<std::unique_ptr<ModulationDestination>> destinationList;
    std::map<std::string, ModulationDestination*> destinations;
    // The views that hold the controls of the drag's targets, each once.
    std::vector<juce::Viewport*> destinationViewports;
    std::map<std::string, ModulationAmountKnob*> amountKnobsByName;
    KnobArray amountKnobs, hoverKnobs, sourceKnobs;
    juce::Component destinationHolder;

    std::map<int, int> auxTargets, auxSources;

    ModulationButton* dragSourceButton = nullptr;
    juce::Point<int> dragPosition;
    bool dragging = false;
    ModulationDestination* currentDestination = nullptr;
    SynthSlider* currentDestinationSlider = nullptr;
    ModulationAmountKnob* currentAuxKnob = nullptr;
    bool currentBipolar = false;
    juce::Component::SafePointer<ModulationButton> currentSource;
    bool changingConnections = false;
    bool editingAmount = false;
    std::map<std::string, std::array<float, 4>> smoothedSourceValues;
    std::map<std::string, bool> sourceActive;
    double lastFrameTime = 0.0;
    // The selected source's outline fades in and out by 0.2 a frame and
    // eases its thickness 40 % of the way a frame, over where the source was
    // last; the drag dot's ring eases its thickness the same way from 0.
    float outlineAlpha = 0.0f, outlineThickness = 1.0f;
    juce::Rectangle<float> outlineArea;
    float dragDotThickness = 0.0f;
    // The drop targets fade in while a drag lasts and out after it.
    float destinationAlpha = 0.0f;

    std::map<std::string, std::unique_ptr<ExpandModulationButton>> expandButtons;
    ModulationExpansionBox expansionBox;
    ExpandModulationButton* openExpandButton = nullptr;

    std::set<std::string> polyDestinations;
    struct MeterSet
    {
        juce::Viewport* viewport = nullptr;
        bool rotary = false;
        std::unique_ptr<OpenGlMultiQuad> quads;
    };
    // Before the meters, which write into them.
    std::vector<MeterSet> meterSets;
    std::map<std::string, std::unique_ptr<ModulationMeter>> meters;
    OpenGlQuad rotaryHighlight { Shaders::kRotaryModulation }, linearHighlight { Shaders::kLinearModulation };
    ModulationMeter* highlightMeter = nullptr;
};
} // namespace brvl_lumaro
