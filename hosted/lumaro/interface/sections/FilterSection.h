#pragma once

// The panel of one filter: cutoff, resonance, blend, drive, keytrack and
// mix, the formant and comb controls its model shows, its model and style
// selector, and the response of the filter as set. The synthesis page's two
// filters also carry the input toggles that route the oscillators, the
// sampler and the other filter into them; the effects page's filter has
// none.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <map>
#include <memory>
#include <string>

namespace brvl_lumaro
{
class FilterResponse;
namespace rozoz
{
struct Output;
}

class FilterSection : public SynthSection, public PresetSelector::Listener
{
public:
    static constexpr int kNumModels = 8;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void onFilterFeedChosen (FilterSection*) {}
        virtual void onOscillatorFeedToggled (FilterSection*, int, bool) {}
        virtual void onSampleFeedToggled (FilterSection*, bool) {}
    };

    using OutputMap = std::map<std::string, rozoz::Output*>;

    // The synthesis page's filter `number` (1 or 2); its response reads the
    // engine's voice-wide and per-voice outputs of its controls.
    FilterSection (int number, const OutputMap& monoModulations, const OutputMap& polyModulations);
    // The effects page's filter "FILTER", its controls named
    // "filter_<suffix>_...", its response reading the voice-wide outputs.
    FilterSection (const juce::String& suffix, const OutputMap& monoModulations);
    ~FilterSection() override;

    static juce::String modelName (int model);
    static juce::String styleName (int model, int style);
    static int styleCount (int model);

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    // A section casts its tab shadow only while it is on.
    void paintShadow (juce::Graphics& g) override
    {
        if (isActive())
            paintTabShadow (g);
    }
    void setAllValues (const ControlMap& controls) override;
    // The model and style have no knob, so a host or undo change of either
    // reaches the selector without a notification: each frame looks.
    void renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate) override;
    void setActive (bool active) override;
    void buttonClicked (juce::Button* button) override;
    void prevClicked() override { previousModelStyle(); }
    void nextClicked() override { nextModelStyle(); }
    void textMouseDown (const juce::MouseEvent&) override { showModelMenu(); }

    void setOscillatorInputShown (int index, bool on);
    void setSampleInputShown (bool on);
    void nextModelStyle();
    void previousModelStyle();
    void selectFromMenuId (int id);
    // Chooses a model and style as the menu does (held to the known ones).
    void selectModelStyle (int model, int style);
    void showModelMenu();

    int getModel() const { return model; }
    int getStyle() const { return style; }
    juce::String getSelectorText() const { return selector->getText(); }
    juce::ToggleButton* getInputButton (int i) const { return inputs[(size_t) juce::jlimit (0, 3, i)].get(); }
    SynthButton* getFilterFeedButton() const { return filterFeed.get(); }
    SynthButton* getPowerButton() const { return power.get(); }
    FilterResponse* getResponse() const { return response.get(); }
    SynthSlider* getSlider (const std::string& suffix) const;
    juce::String getCaption (int i) const { return (i == 0 ? caption1 : caption2)->getText(); }
    // The icon at the blend bar's low (left) or high (right) end, in the
    // unit box, and where the two are drawn.
    static juce::Path blendIcon (int model, int style, bool right);
    std::array<juce::Rectangle<int>, 2> blendIconBounds() const;

private:
    void build (const juce::String& suffix, std::unique_ptr<FilterResponse> display);
    SynthSlider* addControl (const std::string& suffix, bool show = true);
    void updateControlVisibility();
    void updateKnobCaptions();
    void updateSelectorText();
    void applyModelAndStyle();
    void showModelOnResponse();
    // Shows the model and style the controls hold (only when they changed,
    // unless `always`); true when they differ from what the panel showed.
    bool showControlledModelStyle (const ControlMap& values, bool always);
    static int modelStyleValue (const ControlMap& values, const std::string& name);

    std::vector<Listener*> listeners;
    std::string prefix, modelControl, styleControl;
    int model = 0, style = 0;
    bool specifyInput;
    std::vector<std::unique_ptr<SynthSlider>> controls;
    std::unique_ptr<SynthButton> power;
    std::unique_ptr<PresetSelector> selector;
    SynthSlider *mix = nullptr, *cutoff = nullptr, *resonance = nullptr, *blend = nullptr, *keytrack = nullptr;
    SynthSlider *drive = nullptr, *formantX = nullptr, *formantY = nullptr, *formantTranspose = nullptr;
    SynthSlider *formantResonance = nullptr, *formantSpread = nullptr, *blendTranspose = nullptr;
    std::array<std::unique_ptr<OpenGlToggleButton>, 4> inputs;
    std::unique_ptr<SynthButton> filterFeed;
    std::unique_ptr<PlainTextComponent> caption1, caption2;
    std::unique_ptr<FilterResponse> response;
    juce::Rectangle<int> responseArea;
};
} // namespace brvl_lumaro
