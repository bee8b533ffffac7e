#pragma once

// The top bar of the editor: the logo, the tabs of the four pages, the
// preset selector, the master volume and a small output display that
// switches between oscilloscope and spectrum when clicked. Tab clicks
// become tabSelected calls on its listeners (the frame).

#include "hosted/lumaro/interface/sections/Pages.h"
#include "hosted/lumaro/interface/sections/PerformanceSections.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/interface/widgets/TabSelector.h"

namespace brvl_lumaro
{
// A button that draws the logo (a ring with a sine stroke across it) with a
// soft shadow and the skin's gradients, dims a little under the mouse, and
// opens the about box when clicked.
class LogoButton : public juce::Button
{
public:
    explicit LogoButton (const juce::String& name);

    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    void setLetterColors (juce::Colour top, juce::Colour bottom)
    {
        letterTop = top;
        letterBottom = bottom;
    }
    void setRingColors (juce::Colour top, juce::Colour bottom)
    {
        ringTop = top;
        ringBottom = bottom;
    }
    OpenGlImageComponent* getImageComponent() { return &image; }
    const juce::Image& getShadowImage() const { return shadow; }

private:
    void fitPaths();

    OpenGlImageComponent image;
    juce::Path letter, ring;
    juce::Image shadow;
    juce::Colour letterTop, letterBottom, ringTop, ringBottom;
};

class LogoSection : public SynthSection
{
public:
    LogoSection();

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void buttonClicked (juce::Button*) override {}
    LogoButton* getLogoButton() { return logo.get(); }

    // The about box (an asynchronous message box).
    static void showAbout();

private:
    std::unique_ptr<LogoButton> logo;
};

class HeaderSection : public SynthSection, public SaveSection::Listener, public SynthPresetSelector::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void tabSelected (int index) = 0;
        virtual void clearTemporaryTab (int currentTab) = 0;
    };

    HeaderSection();

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void setAllValues (const ControlMap& controls) override;
    void fileSaved (const juce::File& file) override;

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void setTemporaryTab (const juce::String& name);
    void setTabOffset (int offset) { tabOffset = offset; }
    void markPresetUnmodified();
    void markPresetModified();
    void setOscilloscopeMemory (const SynthBase* memory) { oscilloscope->setOscilloscopeMemory (memory); }
    void setAudioMemory (const SynthBase* memory) { spectrogram->setAudioMemory (memory); }

    TabSelector* getTabSelector() { return tabSelector.get(); }
    SynthPresetSelector* getPresetSelector() { return presetSelector.get(); }
    VolumeSection* getVolumeSection() { return volumeSection.get(); }
    LogoSection* getLogoSection() { return logoSection.get(); }
    Oscilloscope* getOscilloscope() { return oscilloscope.get(); }
    Spectrogram* getSpectrogram() { return spectrogram.get(); }

private:
    void showScopeOrSpectrum (bool spectrum);

    std::vector<Listener*> listeners;
    std::unique_ptr<LogoSection> logoSection;
    std::unique_ptr<TabSelector> tabSelector;
    int tabOffset = 0;
    std::unique_ptr<PlainTextComponent> temporaryText;
    std::unique_ptr<OpenGlShapeButton> exitButton;
    std::unique_ptr<SynthButton> viewSpectrogram;
    std::unique_ptr<Oscilloscope> oscilloscope;
    std::unique_ptr<Spectrogram> spectrogram;
    std::unique_ptr<SynthPresetSelector> presetSelector;
    std::unique_ptr<VolumeSection> volumeSection;
};
} // namespace brvl_lumaro
