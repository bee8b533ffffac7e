// The slot column (model, knobs, drawn curves) and the top-down population
// view of the editor. Both read and write only the processor's parameters,
// curves and meters; nothing that sounds lives here.
#pragma once

#include "hosted/fernhollow/interface/FernhollowWidgets.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brimvale::plugins
{
class DrawnCurve;
}

namespace brvl_fernhollow
{
class FernhollowAudioProcessor;
}

namespace brvl_fernhollow::fernui
{
// Edits one of a slot's 64-point curves in place with the mouse.
class DrawCanvas : public juce::Component, public juce::SettableTooltipClient
{
public:
    DrawCanvas (brimvale::plugins::DrawnCurve& curve, juce::Colour accent, juce::String title);

    void setAccent (juce::Colour c);
    void drawAt (juce::Point<float> p);

    void mouseDown (const juce::MouseEvent& e) override { drawAt (e.position); }
    void mouseDrag (const juce::MouseEvent& e) override { drawAt (e.position); }
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    brimvale::plugins::DrawnCurve& curve;
    juce::Colour accent;
    juce::String title;
};

class SlotPanel : public juce::Component, public juce::SettableTooltipClient
{
public:
    SlotPanel (FernhollowAudioProcessor& processor, int slot);
    ~SlotPanel() override;

    int getSlotClass() const;
    void refreshForClass();
    void relabelModelKnobs();

    juce::Rectangle<int> headingBounds() const;
    juce::Colour getAccent() const noexcept { return accent; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::ComboBox modelBox;
    juce::ToggleButton onToggle;
    juce::TextButton randomButton { "RND" };
    std::array<FhKnob, 8> modelKnobs;
    std::array<FhKnob, 16> labelledKnobs;
    std::unique_ptr<DrawCanvas> pitchCanvas, ampCanvas;
    juce::ToggleButton drawPitchToggle { "Pitch" }, drawAmpToggle { "Amp" };
    FhKnob drawDepthKnob;

private:
    juce::RangedAudioParameter* param (const char* suffix) const;
    void setModelIndex (int index);

    struct SectionLabel
    {
        int y;
        juce::String title;
    };

    FernhollowAudioProcessor& processor;
    const int slot;
    juce::Colour accent { 0xff2fd17a };
    bool headingHovered = false, updatingModelBox = false;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::unique_ptr<juce::ParameterAttachment> modelAttachment;
    std::vector<SectionLabel> sectionLabels;
};

// Range rings, the listener and one dot per individual of every enabled slot,
// placed by the engine's own rule.
class FieldMap : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    explicit FieldMap (FernhollowAudioProcessor& processor);

    static float ringStep (float x);
    // Decays the held peaks towards the meters; the timer calls it.
    void advancePulse();

    float getZoom() const noexcept { return zoom; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void timerCallback() override { advancePulse(); }
    float raw (int slot, const char* suffix, float fallback) const;

    FernhollowAudioProcessor& processor;
    float pulse[3] {};
    float zoom = 1.0f;
    juce::Point<float> pan, dragAnchor;
};
} // namespace brvl_fernhollow::fernui
