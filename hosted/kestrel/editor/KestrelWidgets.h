#pragma once

// The small components Kestrel's editor is built from: a knob, a choice and a
// switch bound to one parameter each, the sixteen-step gate pattern, a titled
// panel and the scaled canvas that carries the backdrop and the logo. Panels
// and backdrop are rendered once per size and theme and then only drawn.

#include "hosted/kestrel/editor/KestrelLook.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace brvl_kestrel
{
class KestrelProcessor;

// The parameter value a choice of `numOptions` entries over `steps` steps
// stores for entry `index`, and the entry a stored value selects.
float choiceValueForIndex (int index, int numOptions, int steps);
int choiceIndexForValue (float value, int numOptions, int steps);

class Knob : public juce::Component
{
public:
    Knob (KestrelProcessor& processor, int parameter, const juce::String& name);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String& getLabel() const noexcept { return name; }

    juce::Slider slider;
    juce::Label valueLabel;

private:
    juce::String name;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

class Choice : public juce::Component
{
public:
    Choice (KestrelProcessor& processor, int parameter, const juce::String& name, const juce::StringArray& options,
            int steps);

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String& getLabel() const noexcept { return name; }

    juce::ComboBox box;

private:
    juce::String name;
    int steps = 1;
    std::unique_ptr<juce::ParameterAttachment> attachment;
};

class Switch : public juce::Component
{
public:
    Switch (KestrelProcessor& processor, int parameter, const juce::String& label);

    void resized() override;

    juce::ToggleButton button;

private:
    std::unique_ptr<juce::ParameterAttachment> attachment;
};

// Sixteen steps of the trance-gate pattern; one drag paints every step it
// crosses to the state chosen at the mouse-down, each change its own gesture.
class GateSteps : public juce::Component
{
public:
    explicit GateSteps (KestrelProcessor& processor);

    void setStep (int step, bool on);
    int stepAt (float x) const;
    int getMask() const noexcept { return mask; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    int mask = 0, paintValue = -1;
    std::unique_ptr<juce::ParameterAttachment> attachment;
};

class Section : public juce::Component
{
public:
    explicit Section (const juce::String& title);

    void paint (juce::Graphics&) override;
    const juce::String& getTitle() const noexcept { return title; }
    const juce::Image& getPanelImage() const noexcept { return panelImage; }

private:
    juce::String title;
    juce::Image panelImage;
    int cachedTheme = -1;
};

class Canvas : public juce::Component
{
public:
    Canvas();

    static bool inLogoBox (juce::Point<int> p) noexcept { return p.x >= 14 && p.x <= 283 && p.y >= 8 && p.y <= 103; }
    static juce::Image renderDarkBackground (int w, int h, juce::Colour bottom);
    static juce::Image renderLightBackground (int w, int h);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

    std::function<void()> onLogoClick;

private:
    void paintLogo (juce::Graphics&, const KestrelLook&) const;

    juce::Image headerImage, backgroundImage;
    int cachedTheme = -1;
};
} // namespace brvl_kestrel
