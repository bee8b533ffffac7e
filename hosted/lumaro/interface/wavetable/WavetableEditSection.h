#pragma once

// The full-window wavetable editor of one oscillator. From top to bottom:
// a title strip (the table's name in a preset selector, a menu and an exit
// button); the edit area with the waveform of the frame under the playhead
// and that frame's amplitude and phase spectra; the lower area with the
// playhead ruler and its readout, the list of groups and components and
// the keyframe timeline. Over the edit area it shows the overlay of the
// component whose keyframe is selected (one overlay per component type).
//
// The model is the oscillator's wavetable creator, which the section does
// not own. Every edit renders the creator into the oscillator's frame
// store: while a drag is under way only the frame under the playhead, at
// its end every frame.
//
// The section and its widgets keep plain pointers into the model; whoever
// replaces the model (a load) calls releaseModel first and reset after.
//
// Message thread only.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/wavetable/WavetableComponentList.h"
#include "hosted/lumaro/interface/wavetable/WavetableComponentOverlay.h"
#include "hosted/lumaro/interface/wavetable/WavetableFileActions.h"
#include "hosted/lumaro/interface/wavetable/WavetableOrganizer.h"
#include "hosted/lumaro/interface/wavetable/WavetablePlayhead.h"
#include "hosted/lumaro/interface/wavetable/WavetablePlayheadInfo.h"
#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"
#include "hosted/lumaro/wavetable/WaveFrame.h"

#include <array>
#include <map>
#include <memory>

namespace brvl_lumaro
{
class SynthSlider;
class WaveSourceEditor;
class WavetableComponent;
class WavetableCreator;
class WavetableKeyframe;

class WavetableEditSection : public SynthSection,
                             public PresetSelector::Listener,
                             public WavetableOrganizer::Listener,
                             public WavetableComponentList::Listener,
                             public WavetablePlayhead::Listener,
                             public WavetableComponentOverlay::Listener,
                             public WavetableFileActions::Listener
{
public:
    static constexpr int kNumFramePositions = 257;
    static constexpr int kNumComponentTypes = 10;
    static constexpr int kNumBars = kWaveFrameBins;
    static constexpr float kMinFrequencyZoom = 1.0f;
    static constexpr float kMaxFrequencyZoom = 32.0f;

    enum SettingsMenuId
    {
        kPowerScale = 1,
        kAmplitudeScale = 2,
        kZoom1 = 3,
        kZoom16 = 7
    };

    WavetableEditSection (int index, WavetableCreator* creator);
    ~WavetableEditSection() override;

    // juce::Component
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void resized() override;

    // SynthSection
    void reset() override;
    void paintBackground (juce::Graphics& g) override;
    void paintShadow (juce::Graphics& g) override;
    void openFile (const juce::File& file) override;
    juce::File currentFile() override;
    void renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate) override;
    void buttonClicked (juce::Button* button) override;

    // PresetSelector::Listener
    void prevClicked() override;
    void nextClicked() override;
    void textMouseUp (const juce::MouseEvent&) override {}
    void textMouseDown (const juce::MouseEvent& e) override;

    // WavetableOrganizer::Listener
    void keyframesCommitted() override;
    void keyframeFocused (WavetableKeyframe* keyframe) override;
    void keyframeDragging (WavetableKeyframe* keyframe, int frame) override;
    void organizerWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // WavetableComponentList::Listener
    void listComponentAdded (WavetableComponent* component) override;
    void listComponentRemoving (WavetableComponent* component) override;
    void listOrderChanged() override {}
    void listContentsChanged() override;
    void listScrolled (int) override {}

    // WavetablePlayhead::Listener
    void playheadFrameChanged (int frame) override;

    // WavetableComponentOverlay::Listener
    void editFinished() override;
    void editInProgress() override;

    // WavetableFileActions::Listener
    void wavetableAboutToChange() override { releaseModel(); }
    void wavetableChanged() override;
    void wavetableKept() override { modelReplaced(); }

    // The frame under the playhead in the waveform and the two spectra
    // (nothing while the table holds no frame).
    void showCurrentFrame();
    // Renders every frame, then shows the current one.
    void renderWavetable();
    // Renders only the frame at position, then shows the current one.
    void renderFrame (int position);
    void setFrequencyZoom (float zoom);
    void setPowerScale (bool on);
    // Closes the current overlay, hides, unbinds and resets all of them.
    void resetOverlays();
    void closeOverlay();
    // Lets go of every pointer into the model (overlays, markers,
    // selection); the model may be replaced afterwards, then reset().
    void releaseModel();
    void updatePresetText();
    // Loads go through the file actions, which tell the section before (it
    // lets go of the model) and after (it shows the new one, or the kept one).
    bool importAudioStream (const juce::String& name, std::unique_ptr<juce::InputStream> stream, int loadStyle)
    {
        return fileActions.importAudioStream (name, std::move (stream), loadStyle);
    }
    bool importWavetableJson (const nlohmann::json& data) { return fileActions.importWavetableJson (data); }
    bool loadLibraryEntry (const LumaroLibrary::Entry& entry) { return fileActions.loadLibraryEntry (entry); }
    WavetableFileActions& getFileActions() { return fileActions; }
    // After the model was replaced from outside (the oscillator section):
    // the editor's views follow it.
    void modelReplaced();
    // What a closed menu does with its chosen id (other ids do nothing);
    // the main menu is the file actions' (WavetableFileActions::MenuItem).
    void handleSettingsChoice (int id);
    void handleMenuChoice (int id);

    // The wave frame control of the oscillator (may be null).
    void setWaveFrameSlider (SynthSlider* slider) { waveFrameSlider = slider; }

    int getIndex() const { return index; }
    WavetableCreator* getCreator() const { return creator; }
    float getFrequencyZoom() const { return frequencyZoom; }
    bool getPowerScale() const { return powerScale; }
    bool isTimeDomainObscured() const { return obscureTimeDomain; }
    bool isAmplitudeObscured() const { return obscureFrequencyAmplitudes; }
    bool isPhaseObscured() const { return obscurePhase; }
    WavetableComponentOverlay* getCurrentOverlay() const { return currentOverlay; }
    WavetableComponentOverlay* getOverlay (int type) const
    {
        return type >= 0 && type < kNumComponentTypes ? overlays[(size_t) type].get() : nullptr;
    }
    // The overlay index the section keeps for a component (-1 when none).
    int overlayIndexOf (const WavetableComponent* component) const;
    int numIndexedComponents() const { return (int) typeLookup.size(); }
    juce::Rectangle<int> getOverlayControlsBounds() const { return overlayControlsBounds; }
    juce::Rectangle<int> getEditArea() const;
    juce::Rectangle<int> getLowerArea() const;

    WaveSourceEditor& getOscillatorWave() { return *oscillatorWave; }
    BarRenderer& getFrequencyAmplitudes() { return *frequencyAmplitudes; }
    BarRenderer& getFrequencyPhases() { return *frequencyPhases; }
    WavetableOrganizer& getOrganizer() { return *organizer; }
    WavetableComponentList& getComponentList() { return *componentList; }
    WavetablePlayhead& getPlayhead() { return *playhead; }
    WavetablePlayheadInfo& getPlayheadInfo() { return *playheadInfo; }
    PresetSelector& getPresetSelector() { return *presetSelector; }
    OpenGlShapeButton& getExitButton() { return *exitButton; }
    OpenGlShapeButton& getMenuButton() { return *menuButton; }
    OpenGlShapeButton& getSettingsButton() { return *frequencyDisplaySettings; }

    // Renders since construction: whole tables and single frames.
    int getFullRenderCount() const { return fullRenders; }
    int getFrameRenderCount() const { return frameRenders; }

    // The settings button's gear, in the unit square.
    static juce::Path gearShape();

private:
    void indexComponents();
    void showOverlayFor (WavetableComponent* component);
    void positionOverlay();
    void applyColours();
    // The playhead's frame within the table (0 when it is empty).
    int shownFramePosition() const;

    int index;
    float frequencyZoom = 8.0f;
    bool powerScale = true;
    bool obscureTimeDomain = false, obscureFrequencyAmplitudes = false, obscurePhase = false;
    std::unique_ptr<BarRenderer> frequencyAmplitudes, frequencyPhases;
    std::unique_ptr<WaveSourceEditor> oscillatorWave;
    std::unique_ptr<WavetableOrganizer> organizer;
    std::unique_ptr<WavetableComponentList> componentList;
    std::unique_ptr<WavetablePlayhead> playhead;
    std::unique_ptr<WavetablePlayheadInfo> playheadInfo;
    std::unique_ptr<OpenGlShapeButton> exitButton, frequencyDisplaySettings;
    std::unique_ptr<PresetSelector> presetSelector;
    std::unique_ptr<OpenGlShapeButton> menuButton;
    SynthSlider* waveFrameSlider = nullptr;
    WaveFrame computeFrame;
    std::vector<float> shownSamples;
    WavetableCreator* creator;
    std::map<const WavetableComponent*, int> typeLookup;
    std::array<std::unique_ptr<WavetableComponentOverlay>, kNumComponentTypes> overlays;
    WavetableComponentOverlay* currentOverlay = nullptr;
    juce::Rectangle<int> overlayControlsBounds;
    int fullRenders = 0, frameRenders = 0;
    WavetableFileActions fileActions { *this, index };
};
} // namespace brvl_lumaro
