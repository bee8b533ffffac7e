#pragma once

// One random LFO's panel: the style (Perlin, sample and hold, sine
// interpolation, Lorenz attractor), the rate in seconds, tempo or
// keytrack, the stereo and sync switches, and a scrolling plot of the
// source's output for both channels.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Buttons.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"

namespace brvl_lumaro
{
namespace rozoz
{
struct StatusProbe;
}

// The last 64 frames of the source, newest at the left. It advances one
// point per rendered frame while the source runs and freezes otherwise.
class RandomViewer : public OpenGlLineRenderer
{
public:
    static constexpr int kResolution = 64;

    explicit RandomViewer (const std::string& source);

    void parentHierarchyChanged() override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void render (OpenGlWrapper& wrapper, bool animate) override;

    const OpenGlLineRenderer& getRightLine() const { return right; }
    bool hasOutput() const { return output != nullptr; }

private:
    std::string source;
    SynthGuiInterface* gui = nullptr;
    const rozoz::StatusProbe* output = nullptr;
    OpenGlLineRenderer right;
};

class RandomSection : public SynthSection
{
public:
    RandomSection (const juce::String& name, const std::string& prefix);
    ~RandomSection() override;

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void setAllValues (const ControlMap& controls) override;
    void sliderValueChanged (juce::Slider* slider) override;
    // A host change of the mode shows or hides the keytrack divider too.
    void setValue (const std::string& name, float value, juce::NotificationType notification) override;

    RandomViewer& getViewer() { return viewer; }
    SynthSlider* getControl (const std::string& suffix) const;
    SynthButton& getStereoButton() { return *stereo; }
    SynthButton& getSyncTypeButton() { return *syncType; }
    const OpenGlQuad& getKeytrackDivider() const { return *divider; }

private:
    void showKeytrackDivider();
    SynthSlider* addControl (std::unique_ptr<SynthSlider> slider);

    std::string prefix;
    RandomViewer viewer;
    std::vector<std::unique_ptr<SynthSlider>> controls;
    SynthSlider *frequency = nullptr, *tempo = nullptr, *keytrackTranspose = nullptr, *keytrackTune = nullptr;
    TempoSelector* sync = nullptr;
    TextSelector* style = nullptr;
    std::unique_ptr<SynthButton> stereo, syncType;
    std::unique_ptr<OpenGlQuad> divider;
};
} // namespace brvl_lumaro
