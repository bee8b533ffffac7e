#pragma once

// One module's card on the patch canvas: a header with view buttons, a port
// area with the sockets and the title, a grid of controls built from the
// module type's parameters, the module's extra content and a graph view. The
// card holds no patch data: everything it shows is looked up in the
// processor's patch by its module id, and when the id is gone every operation
// does nothing.
//
// The card lives in patch coordinates; the canvas scales and moves it.
// Threads: message thread only.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class PatchCanvas;

struct CardSocket
{
    juce::String portId;
    bool isInput = true;
    int kind = 0;
    juce::Point<int> centre; // card coordinates
};

struct CardSectionLabel
{
    int y = 0;
    juce::String text;
};

class ModuleComponent : public juce::Component
{
public:
    ModuleComponent (BrimvaleZuzaderAudioProcessor& processor, PatchCanvas& canvas, int moduleId);
    ~ModuleComponent() override;

    const int moduleId;

    // One control per parameter shown on the card, in descriptor order: a knob
    // or range bar (slider), a list (choice) or a button.
    struct Control
    {
        const ParamInfo* param = nullptr;
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<juce::ComboBox> choice;
        std::unique_ptr<juce::TextButton> button;
        juce::Rectangle<int> captionBounds;
        bool visible = true;

        juce::Component* component() const noexcept
        {
            if (slider != nullptr)
                return slider.get();
            if (choice != nullptr)
                return choice.get();
            return button.get();
        }
    };

    //==========================================================================
    // Layout constants (card coordinates).
    static constexpr int headerHeight = 18;
    static constexpr int socketPitch = 30;
    static constexpr int portAreaMinimum = 52;
    static constexpr int socketInset = 19;
    static constexpr int defaultWidth = 250;
    static constexpr int columnWidth = 46;
    static constexpr int gridMargin = 10;
    static constexpr int graphViewHeight = 104;
    static constexpr int knobValueBoxWidth = 52;
    static constexpr int missingModuleHeight = 40;
    static constexpr juce::uint32 fallbackColour = 0xff74cc8a;

    //==========================================================================
    // Size and layout.
    int cardWidth() const;
    int gridColumns() const;
    // The card height; with `apply` it also places sockets, controls, captions,
    // section titles, the extra content and the graph view.
    int layoutContent (bool apply);
    void relayout();
    // The larger of the extra content's wish (250 when it has none) and
    // 46 x columns + 20 for the busiest row of controls (at least 5 columns).
    static int estimateWidth (const ModuleInfo& info, const brimvale::SynthModule* module);

    //==========================================================================
    // Controls.
    // Every control from its module's knob values, then a fresh layout.
    void refreshControlsFromModule();
    // Values only, leaving a slider the mouse holds alone; no layout.
    void syncControlValues();
    // Picks the controls' look-and-feel and knob colour from the Theme.
    void applyStyle();
    void applyThemeLook() { applyStyle(); }
    bool isParamVisible (const ParamInfo& param) const;
    Control* findControl (const juce::String& paramId);
    const Control* findControl (const juce::String& paramId) const;

    //==========================================================================
    // Canvas queries.
    bool isParamShown (const juce::String& paramId) const;
    // Socket centre in patch coordinates; the card's centre when absent.
    juce::Point<int> getSocketPosition (const juce::String& portId, bool isInput) const;
    const CardSocket* socketAt (juce::Point<int> cardPoint) const;
    const CardSocket* findSocket (const juce::String& portId, bool isInput) const;
    // The parameter a modulation link dropped here would target, or null.
    const ParamInfo* paramAt (juce::Point<int> cardPoint) const;
    // Where a link to the parameter is drawn, in patch coordinates.
    juce::Point<int> getParamAnchor (const juce::String& paramId) const;

    //==========================================================================
    // Fold and graph.
    void toggleCollapsed();
    bool isCollapsed() const;
    bool hasGraph() const;
    void toggleGraph();
    std::unique_ptr<juce::Component> makeGraphView (brimvale::SynthModule& module);

    juce::Colour getCardColour() const;
    juce::Colour getTextColour() const;

    //==========================================================================
    // Random and Revert.
    bool canRandomise() const;
    void randomise();
    void revertRandom();
    bool hasRevertSnapshot() const;

    //==========================================================================
    // Mouse, menus and panels.
    bool canShowFullSize() const;
    bool canExplodeToPatch() const;
    // The link menu of a parameter's incoming links; null when it has none.
    std::unique_ptr<juce::PopupMenu> buildLinkMenu (const ParamInfo& param);
    void showLinkMenu (const ParamInfo& param);
    void showColourPanel();
    // A finger's press at a card point: over a linked parameter it arms the
    // link menu's long press (JUCE's Linux peer reports no touches, so tests
    // call this directly).
    void touchPressOnParam (juce::Point<int> cardPoint);
    // The delayed checks of a long press (run by timers; tests call them).
    void longPressCheck (int counterAtPress);
    void pendingLinkCheck (const juce::String& paramId);
    // Shows a menu the card built; empty: JUCE's asynchronous popup.
    static std::function<void (ModuleComponent&, juce::PopupMenu&)> menuPresenter;

    //==========================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    //==========================================================================
    std::vector<Control> controls;
    std::vector<CardSocket> sockets;
    std::unique_ptr<juce::Component> extraContent;
    std::unique_ptr<juce::Component> graphView;
    int portAreaHeight = portAreaMinimum;
    std::vector<CardSectionLabel> sectionLabels;

    // Mouse state.
    juce::ComponentDragger dragger;
    bool draggingCable = false;
    bool draggingCard = false;
    int pressCounter = 0;
    juce::int64 lastClickTime = 0;
    juce::Point<int> lastClickPosition;
    int clickCount = 0;
    juce::String pendingLinkParam;
    bool pendingLinkCancelled = false;

private:
    ModuleInstance* findInstance() const;
    brimvale::SynthModule* findModuleObject() const;
    void buildControls();
    void addSliderControl (const ParamInfo& param, brimvale::SynthModule* module);
    void addChoiceControl (const ParamInfo& param, brimvale::SynthModule* module);
    void addButtonControl (const ParamInfo& param);
    bool someParamDependsOn (const juce::String& paramId) const;
    bool probeFilterResponse() const;
    void setTransformFromCanvas();
    void paintBody (juce::Graphics&, juce::Colour c, bool selected);
    void paintHeader (juce::Graphics&, juce::Colour c, juce::Colour t);
    void paintTitle (juce::Graphics&, const juce::String& title);
    void paintSockets (juce::Graphics&, juce::Colour t);
    void paintSectionsAndCaptions (juce::Graphics&, juce::Colour t);
    bool removeSelfCables();

    BrimvaleZuzaderAudioProcessor& processor;
    PatchCanvas& canvas;
    juce::Point<int> pressPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleComponent)
};

// Text conversions of the card's knobs (exposed for tests).
namespace cardtext
{
juce::String frequencyText (double hz);
double frequencyValue (const juce::String& text);
juce::String steppedText (const ParamInfo& param, double value);
double steppedValue (const ParamInfo& param, const juce::String& text);
int decimalPlaces (const ParamInfo& param, bool rangeEnd);
} // namespace cardtext
