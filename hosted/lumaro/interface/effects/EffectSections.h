#pragma once

// The panels of the nine effects on the effects page. Each binds its
// power button and knobs by name to the synth controls of the same name
// (the section machinery writes a knob's change and sets it back on a
// load); the power button is the panel's activator, so an effect that is
// off shows the off overlay over its controls.

#include "hosted/lumaro/interface/effects/DelayDisplays.h"
#include "hosted/lumaro/interface/effects/EqualizerResponse.h"
#include "hosted/lumaro/interface/effects/FilterResponse.h"
#include "hosted/lumaro/interface/effects/ResponseDisplays.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Meters.h"

#include <map>
#include <memory>
#include <vector>

namespace brvl_lumaro
{
class TempoSelector;
class TabSelector;
class TextSelector;
namespace rozoz
{
struct Output;
}
using OutputMap = std::map<std::string, rozoz::Output*>;

// What the panels share: owned knobs made by flags, a rate group
// (free rate, tempo and their mode selector), the power button, and the
// labels drawn under their knobs.
class EffectSection : public SynthSection
{
public:
    enum KnobFlags
    {
        kPlain = 0,
        kText = 1,
        kBipolar = 2,
        kHertz = 4,
        kSnapZero = 8
    };

    EffectSection (const juce::String& name, const std::string& prefix, int skinOverride);
    ~EffectSection() override;

    void paintBackground (juce::Graphics& g) override;
    // A section casts its tab shadow only while it is on.
    void paintShadow (juce::Graphics& g) override
    {
        if (isActive())
            paintTabShadow (g);
    }
    SynthButton* getPowerButton() const { return power.get(); }
    SynthSlider* getKnob (const std::string& name) const;
    // The text box under each rate group that shows, labelled "FREQUENCY"
    // (one box for all when the groups share one).
    std::vector<juce::Rectangle<int>> getRateAreas() const;

protected:
    SynthSlider* addKnob (const std::string& name, const juce::String& label, int flags = kPlain);
    SynthSlider* addKnob (std::unique_ptr<SynthSlider> slider, const juce::String& label, int flags = kPlain);
    // "<prefix>_frequency", "<prefix>_tempo" and "<prefix>_sync"; the free
    // rate shows while the mode is 0 and the tempo otherwise.
    TempoSelector* addRate (const std::string& prefix, double tempoSensitivity);
    void addPower();
    void placeRate (TempoSelector* sync, int x, int y, int width, int height);
    // The layout the flanger and the phaser share: rate and phase offset on
    // the left, the display in the middle, feedback and mix over centre and
    // depth on the right. Answers the middle's edges: the first column's
    // right edge and the third column's left edge.
    juce::Range<int> placeSweepControls (TempoSelector* sync, juce::Component* display);
    // The body, heading, knob shadows, children and border; false (nothing
    // drawn) while the panel has no size.
    bool paintPanel (juce::Graphics& g);
    // Label texts under their knobs (text knobs get a text-component label).
    void paintLabels (juce::Graphics& g);
    // Text-component backgrounds of the rate groups and the text knobs.
    void paintTextBackgrounds (juce::Graphics& g);
    // The rate groups side by side under one text box and one label (the
    // delay's two rates).
    void setRatesShareOneArea (bool share) { ratesShareOneArea = share; }
    // The area right of the title strip split into three columns.
    juce::Rectangle<int> column (int index) const;
    int margin() const { return (int) getWidgetMargin(); }
    int knobHeight() const { return (int) getKnobSectionHeight(); }

    std::string prefix;

private:
    struct Knob
    {
        std::unique_ptr<SynthSlider> slider;
        juce::String label;
        int flags = kPlain;
    };
    struct Rate
    {
        SynthSlider *frequency = nullptr, *tempo = nullptr;
        TempoSelector* sync = nullptr;
    };
    std::vector<Knob> knobs;
    std::vector<Rate> rates;
    std::unique_ptr<SynthButton> power;
    bool ratesShareOneArea = false;
};

// A panel with a band display of its effect's filter (the chorus and the
// delay): dragging the band moves the cutoff sideways and the spread up and
// down, by the whole range over the display, each showing its value in a
// popup (the cutoff in the first, the spread in the second); the band greys
// out with the panel.
class FilterBandSection : public EffectSection, public DelayFilterViewer::Listener
{
public:
    FilterBandSection (const juce::String& name, const std::string& prefix, int skinOverride);
    void setActive (bool active) override;
    void filterViewDragged (float dx, float dy) override;
    DelayFilterViewer* getFilterViewer() const { return filterView.get(); }

protected:
    // Builds the band display over the two knobs (added before).
    void addFilterBand (const std::string& cutoffName, const std::string& spreadName);

    std::unique_ptr<DelayFilterViewer> filterView;

private:
    SynthSlider *bandCutoff = nullptr, *bandSpread = nullptr;
};

class ChorusSection : public FilterBandSection
{
public:
    ChorusSection (const juce::String& name, const OutputMap& monoModulations);
    void resized() override;
    void setActive (bool active) override;
    ChorusViewer* getVoiceViewer() const { return voices.get(); }

private:
    TempoSelector* sync = nullptr;
    std::unique_ptr<ChorusViewer> voices;
};

class DelaySection : public FilterBandSection
{
public:
    DelaySection (const juce::String& name, const OutputMap& monoModulations);
    void resized() override;
    void setActive (bool active) override;
    void sliderValueChanged (juce::Slider* slider) override;
    // A load or a host change of "delay_style" lays the rate controls out
    // for the new style at once.
    void setAllValues (const ControlMap& controls) override;
    void setValue (const std::string& name, float value, juce::NotificationType notification) override;
    DelayViewer* getTapViewer() const { return taps.get(); }

private:
    void placeRates();
    TempoSelector *sync = nullptr, *auxSync = nullptr;
    SynthSlider* mode = nullptr;
    std::unique_ptr<DelayViewer> taps;
};

// The distortion's filter is in the chain only with an order other than
// "None": without it its knobs and its response are greyed.
class DistortionSection : public EffectSection
{
public:
    DistortionSection (const juce::String& name, const OutputMap& monoModulations);
    ~DistortionSection() override;
    void resized() override;
    void setActive (bool active) override;
    void setAllValues (const ControlMap& controls) override;
    void setValue (const std::string& name, float value, juce::NotificationType notification) override;
    void sliderValueChanged (juce::Slider* slider) override;
    // The filter's knobs and response in use (a) or greyed.
    void setFilterActive (bool a);
    DistortionFilterResponse* getFilterResponse() const { return filterResponse.get(); }
    DistortionViewer* getTransferViewer() const { return transfer.get(); }

private:
    void applyFilterActivity();

    SynthSlider* filterOrder = nullptr;
    std::unique_ptr<DistortionViewer> transfer;
    std::unique_ptr<DistortionFilterResponse> filterResponse;
};

class CompressorSection : public EffectSection
{
public:
    explicit CompressorSection (const juce::String& name);
    void resized() override;
    void setActive (bool active) override;
    void setAllValues (const ControlMap& controls) override;
    void setValue (const std::string& name, float value, juce::NotificationType notification) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void updateBands();
    CompressorEditor* getEditor() const { return editor.get(); }

private:
    SynthSlider* bands = nullptr;
    std::unique_ptr<CompressorEditor> editor;
};

class EqualizerSection : public EffectSection, public EqualizerResponse::Listener
{
public:
    EqualizerSection (const juce::String& name, const OutputMap& monoModulations);
    ~EqualizerSection() override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void setActive (bool active) override;
    void setAllValues (const ControlMap& controls) override;
    // Shows the knobs of band 0 (low), 1 (band) or 2 (high).
    void selectBand (int band);
    int getSelectedBand() const { return selected; }
    void updateGainKnobs();
    void renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate) override;
    void lowBandPicked() override { selectBand (0); }
    void midBandPicked() override { selectBand (1); }
    void highBandPicked() override { selectBand (2); }
    EqualizerResponse* getResponse() const { return response.get(); }
    Spectrogram* getSpectrum() const { return spectrum.get(); }
    void parentHierarchyChanged() override;
    void paintBackground (juce::Graphics& g) override;
    // The band selector takes the wheel with the knobs, while the column of
    // effects needs none to scroll.
    void setScrollWheelEnabled (bool enabled) override;
    TabSelector* getBandSelector() const { return selector.get(); }
    OpenGlShapeButton* getModeButton (int band) const { return modes[(size_t) std::clamp (band, 0, 2)].get(); }

private:
    std::unique_ptr<TabSelector> selector;
    std::unique_ptr<Spectrogram> spectrum;
    std::unique_ptr<EqualizerResponse> response;
    std::array<std::unique_ptr<OpenGlShapeButton>, 3> modes;
    int selected = 0;
};

class FlangerSection : public EffectSection
{
public:
    FlangerSection (const juce::String& name, const OutputMap& monoModulations);
    void resized() override;
    void setActive (bool active) override;
    FlangerResponse* getResponse() const { return response.get(); }

private:
    TempoSelector* sync = nullptr;
    std::unique_ptr<FlangerResponse> response;
};

class PhaserSection : public EffectSection
{
public:
    PhaserSection (const juce::String& name, const OutputMap& monoModulations);
    void resized() override;
    void setActive (bool active) override;
    PhaserResponse* getResponse() const { return response.get(); }

private:
    TempoSelector* sync = nullptr;
    std::unique_ptr<PhaserResponse> response;
};

class ReverbSection : public EffectSection, public EqualizerResponse::Listener
{
public:
    ReverbSection (const juce::String& name, const OutputMap& monoModulations);
    ~ReverbSection() override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void selectShelf (bool high);
    void setActive (bool active) override;
    void lowBandPicked() override { selectShelf (false); }
    void highBandPicked() override { selectShelf (true); }
    EqualizerResponse* getResponse() const { return response.get(); }
    // The labels keep their own height (10 at size ratio 1), whatever the
    // skin's label height.
    void paintBackground (juce::Graphics& g) override;

private:
    std::unique_ptr<TabSelector> selector;
    std::unique_ptr<EqualizerResponse> response;
};
} // namespace brvl_lumaro
