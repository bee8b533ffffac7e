#pragma once

// One module's card on the patch canvas: title, ports, one control per shown
// parameter (laid out by column and row span) and the module's extra content.
// The card lives in patch coordinates; the canvas scales and moves it.
//
// Threads: message thread only.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatchCanvas;

class ModuleComponent : public juce::Component
{
public:
    ModuleComponent (BrimvaleZuzaderAudioProcessor& processor, PatchCanvas& canvas, int moduleId);
    ~ModuleComponent() override;

    // Sets every control from the module's current parameter values and repaints.
    void refreshControlsFromModule();

    // Re-applies the Theme's look-and-feel (skeuomorphic, glass or none).
    void applyThemeLook();

    // The larger of the extra content's width (at least 250) and 46 x rows + 20,
    // rows being the tallest column total of clamped row spans (at least 5).
    static int estimateWidth (const ModuleInfo& info, const brimvale::SynthModule* module);

    // Port positions in card coordinates.
    juce::Point<float> getInputPosition (const juce::String& portId) const;
    juce::Point<float> getOutputPosition (const juce::String& portId) const;
    // The centre of a parameter's control in card coordinates, or the title's.
    juce::Point<float> getParamPosition (const juce::String& paramId) const;

    const int moduleId;
    // What the module's createExtraContentComponent made, or none.
    std::unique_ptr<juce::Component> extraContent;

    // Controls of the shown parameters, in descriptor order.
    struct Control
    {
        const ParamInfo* param = nullptr;
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<juce::ComboBox> choice;
        std::unique_ptr<juce::TextButton> button;
        juce::Component* component() const;
    };
    std::vector<Control> controls;

    // The card's own action, when it has one: a hosted card splits into its
    // stage modules, a random-preset card becomes the full card of what it plays.
    std::unique_ptr<juce::TextButton> actionButton;
    void runCardAction();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    static constexpr int titleHeight = 24;
    static constexpr int portRowHeight = 16;
    static constexpr int controlRowHeight = 64;
    static constexpr int cellWidth = 46;

private:
    ModuleInstance* findInstance() const;
    void buildControls();
    void sendValue (const ParamInfo& param, float value);
    void refreshControls (bool exceptHeld);
    int portsHeight() const;
    int controlsHeight() const;

    BrimvaleZuzaderAudioProcessor& processor;
    PatchCanvas& canvas;
    const ModuleInfo* info = nullptr;
    juce::Point<int> dragStartPosition;
    bool dragging = false;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleComponent)
};
