#pragma once

// The small panels that set how notes are played: the master volume with
// its two level meters (in the header), the pitch and mod wheels, glide,
// the voice settings and the extra modulation sources beside the pages.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Meters.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

namespace brvl_lumaro
{
class VolumeSection : public SynthSection
{
public:
    explicit VolumeSection (const juce::String& name);

    void resized() override;
    void paintBackground (juce::Graphics& g) override;

    VolumeSlider* getVolumeSlider() { return volume.get(); }
    PeakMeterViewer* getMeter (bool left) { return left ? peakMeterLeft.get() : peakMeterRight.get(); }

private:
    std::unique_ptr<PeakMeterViewer> peakMeterLeft, peakMeterRight;
    std::unique_ptr<VolumeSlider> volume;
};

// A slider drawn as a vertical ribbed wheel.
class ControlWheel : public SynthSlider
{
public:
    explicit ControlWheel (const juce::String& name);
    void paint (juce::Graphics& g) override;
};

class PitchWheel : public ControlWheel
{
public:
    PitchWheel() : ControlWheel ("pitch_wheel") {}
    // Springs back to the centre on every release.
    void mouseUp (const juce::MouseEvent& e) override;
};

class ModWheel : public ControlWheel
{
public:
    ModWheel() : ControlWheel ("mod_wheel") {}
};

class BendSection : public SynthSection
{
public:
    explicit BendSection (const juce::String& name);
    static std::unique_ptr<BendSection> create() { return std::make_unique<BendSection> ("BEND"); }

    void sliderValueChanged (juce::Slider* slider) override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;

    PitchWheel* getPitchWheel() { return pitchWheel.get(); }
    ModWheel* getModWheel() { return modWheel.get(); }

private:
    std::unique_ptr<PitchWheel> pitchWheel;
    std::unique_ptr<ModWheel> modWheel;
};

// Glide time and slope with their switches; the slope means nothing
// without a glide, so it is drawn inactive at zero time.
class PortamentoSection : public SynthSection
{
public:
    explicit PortamentoSection (const juce::String& name);
    ~PortamentoSection() override;

    void setAllValues (const ControlMap& controls) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;

    SynthSlider* getTime() const { return time.get(); }
    SynthSlider* getSlope() const { return slope.get(); }
    SynthButton* getButton (int index) const;

private:
    void updateSlopeActive();

    std::unique_ptr<SynthSlider> time, slope;
    std::unique_ptr<SynthButton> scale, force, legato;
};

// Polyphony, velocity tracking, bend range and stereo routing, with the
// stereo mode chosen from a popup under the routing knob.
class VoiceSection : public SynthSection
{
public:
    explicit VoiceSection (const juce::String& name);
    ~VoiceSection() override;

    void setAllValues (const ControlMap& controls) override;
    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    // The panel's soft outline on the frame's background.
    void paintShadow (juce::Graphics& g) override { paintTabShadow (g); }
    // Shows a stereo mode (0 spread, 1 rotate) and tells the synth.
    void chooseStereoMode (int mode);

    SynthSlider* getControl (const juce::String& name) const;
    PlainTextComponent& getStereoModeText() { return *stereoModeText; }
    juce::ShapeButton& getStereoModeButton() { return *stereoModeButton; }

private:
    std::unique_ptr<SynthSlider> polyphony, velocityTrack, pitchBendRange, stereoRouting;
    std::unique_ptr<PlainTextComponent> stereoModeText;
    std::unique_ptr<juce::ShapeButton> stereoModeButton;
};

class MacroKnobSection;
class ModulationTabSelector;

// The column beside the pages: the four macros over the wheels' modulation
// sources ("PITCH WHL" and "MOD WHL"), which cast a tab shadow.
class ExtraModSection : public SynthSection
{
public:
    explicit ExtraModSection (const juce::String& name);
    ~ExtraModSection() override;
    void resized() override;
    using SynthSection::paintTabShadow;
    void paintShadow (juce::Graphics& g) override { paintTabShadow (g); }
    void paintTabShadow (juce::Graphics& g) override;
    void paintBackground (juce::Graphics& g) override;
    ModulationTabSelector* getOtherSources() const { return otherSources.get(); }
    MacroKnobSection* getMacros() const { return macros.get(); }

private:
    std::unique_ptr<ModulationTabSelector> otherSources;
    std::unique_ptr<MacroKnobSection> macros;
};
} // namespace brvl_lumaro
