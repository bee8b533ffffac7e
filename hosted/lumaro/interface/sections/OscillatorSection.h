#pragma once

// The panel of one of the three wavetable oscillators: its wave display,
// the wavetable selector, pitch, unison, phase, level and pan, the
// distortion and spectral morph types with their amounts, and where its
// sound goes. Every control is "osc_<n>_<suffix>" with n = index + 1.

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/wavetable/Wavetable3d.h"
#include "hosted/lumaro/interface/wavetable/WavetableFileActions.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/interface/widgets/TransposeQuantize.h"
#include "hosted/lumaro/interface/widgets/UnisonViewers.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"

namespace brvl_lumaro
{
// The dice beside the spectral morph amount: a click rolls a seed; a right
// click, or a press held for 450 ms, opens the seed menu.
class RandomizeSeedButton : public OpenGlShapeButton
{
public:
    RandomizeSeedButton();
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void setMenuCallback (std::function<void()> callback) { menu = std::move (callback); }
    bool isHeld() const { return held; }

private:
    std::function<void()> menu;
    bool held = false;
};

class OscillatorSection : public SynthSection,
                          public PresetSelector::Listener,
                          public Wavetable3d::Listener,
                          public TransposeQuantizeButton::Listener,
                          private WavetableFileActions::Listener
{
public:
    static constexpr int kNumDistortionTypes = 13;
    static constexpr int kNumSpectralMorphTypes = 17;
    static constexpr int kNumDestinations = 5;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void distortionTypeChanged (OscillatorSection*, int) {}
        virtual void destinationChanged (OscillatorSection*, int) {}
        virtual void spectralWarpToggled (OscillatorSection*) {}
    };

    OscillatorSection (int index);
    ~OscillatorSection() override;

    void addListener (Listener* listener) { listeners.push_back (listener); }
    int getIndex() const { return index; }

    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void setSkinValues (const Skin& skin, bool topLevel) override;
    void setActive (bool active) override;
    void setAllValues (const ControlMap& controls) override;
    void reset() override;
    void buttonClicked (juce::Button* button) override;

    void setDestination (int destination);
    void setDestinationSelected (int destination);
    void setSpectralMorphType (int type);
    void setDistortionType (int type);
    void notifyDistortionType();
    void notifySpectralMorphType();
    void clearOscillatorSourcedDistortion();
    // Filter 0 or 1's input from this oscillator switched on or off.
    void toggleFilterInput (int filter, bool on);
    void showDistortionPhase (bool show);

    int getDistortionType() const { return distortionType; }
    int getSpectralMorphType() const { return spectralMorphType; }
    int getDestination() const { return destination; }
    juce::String getDistortionText() const { return distortionText->getText(); }
    juce::String getSpectralMorphText() const { return spectralMorphText->getText(); }
    juce::String getDestinationText() const { return destinationText->getText(); }
    // The menu text of a distortion type for this oscillator (with the other
    // oscillator's number where the type takes its signal from one).
    juce::String distortionMenuText (int type) const;

    SynthSlider* getWaveFrameSlider() const { return waveFrame; }
    SynthSlider* getSlider (const std::string& suffix) const;
    Wavetable3d* getWavetable3d() const { return wavetable.get(); }
    UnisonViewer* getUnisonViewer() const { return unisonViewer.get(); }
    PresetSelector* getPresetSelector() const { return selector.get(); }
    SynthButton* getOnButton() const { return onButton.get(); }
    juce::Button* getButton (const juce::String& name) const;
    juce::Rectangle<float> getWavetableRelativeBounds() const;

    // PresetSelector::Listener: the patch library's wavetables, stepped
    // through or picked from its menu.
    void prevClicked() override;
    void nextClicked() override;
    void textMouseDown (const juce::MouseEvent& e) override;
    void loadLibraryEntry (const LumaroLibrary::Entry& entry);
    void showWavetableFileChooser();
    // A sound file (by its extension in any case, or its first bytes) or a
    // wavetable document.
    void openFile (const juce::File& file) override;
    // The same, answering whether the table now holds the file.
    bool loadWavetableFile (const juce::File& file);
    juce::File currentFile() override { return currentWavetableFile; }
    juce::String getFileName() const;
    juce::String getFileAuthor() const;
    void setWavetableName (const juce::String& name);
    void refreshWavetableName();
    // The wavetable editor changed the table: name and display follow.
    void wavetableEdited();

    // Wavetable3d::Listener: tables come with the wavetable editor's model.
    void loadAudioAsWavetable (juce::String name, juce::InputStream* stream, int style) override;
    void loadWavetable (const nlohmann::json& data) override;
    void loadDefaultWavetable() override;
    void resynthesizeToWavetable() override;
    void saveWavetable() override;
    // TransposeQuantizeButton::Listener
    void quantizeChanged() override;
    // The file operations on this oscillator's table.
    WavetableFileActions& getFileActions() { return fileActions; }

    // The oscillator's random seed (4 without a synth) and its menu.
    int getRandomSeed() const;
    void setRandomSeed (int seed);
    void showSeedMenu();
    PopupItems seedMenuItems() const;
    void handleSeedMenuResult (int id);

private:
    std::string controlName (const std::string& suffix) const;
    SynthSlider* addControl (const std::string& suffix, bool show = true);
    std::unique_ptr<OpenGlShapeButton> arrowButton (const juce::String& name, const juce::Path& shape, bool show = true);
    std::unique_ptr<juce::ShapeButton> clickArea (const juce::String& name);
    void refreshSpectralMorphDisplay();
    void refreshDistortionDisplay();
    void writeControl (const std::string& name, float value);
    void beforeTableChange();
    void afterTableChange();
    WavetableCreator* findCreator() const;
    // WavetableFileActions::Listener
    void wavetableAboutToChange() override;
    void wavetableChanged() override;

    juce::File currentWavetableFile;

    std::vector<Listener*> listeners;
    int index;
    std::string distortionTypeName, spectralMorphTypeName, destinationName, transposeQuantizeName;
    int distortionType = 0, spectralMorphType = 0, destination = 0;

    std::vector<std::unique_ptr<SynthSlider>> controls;
    std::unique_ptr<Wavetable3d> wavetable;
    std::unique_ptr<TransposeQuantizeButton> transposeQuantize;
    SynthSlider *transpose = nullptr, *tune = nullptr, *unisonDetune = nullptr, *detunePower = nullptr;
    SynthSlider *unisonVoices = nullptr, *phase = nullptr, *randomPhase = nullptr, *distortionPhase = nullptr;
    SynthSlider *level = nullptr, *pan = nullptr, *distortionAmount = nullptr, *spectralMorphAmount = nullptr;
    SynthSlider *waveFrame = nullptr, *view = nullptr;
    std::unique_ptr<PlainTextComponent> distortionText, spectralMorphText, destinationText;
    std::unique_ptr<juce::ShapeButton> spectralMorphSelector, distortionSelector, destinationSelector;
    std::unique_ptr<OpenGlShapeButton> prevDestination, nextDestination;
    std::unique_ptr<PresetSelector> selector;
    std::unique_ptr<OpenGlShapeButton> spectralWarp, edit;
    std::unique_ptr<RandomizeSeedButton> randomSeed;
    std::unique_ptr<SynthButton> dimension, onButton;
    std::unique_ptr<UnisonViewer> unisonViewer;
    std::unique_ptr<OpenGlShapeButton> prevSpectral, nextSpectral, prevDistortion, nextDistortion;
    // Last, so a render still running stops before the parts it tells go.
    WavetableFileActions fileActions { *this, index };
};
} // namespace brvl_lumaro
