#pragma once

// The root of Lumaro's editor. It builds every top-level section in a fixed
// order (which is also the order of every recursive call and the z-order),
// lays them out on a 1400 x 820 design grid scaled to the window and
// letterboxed, switches the four tab pages, and passes skin changes, value
// refreshes and resets down the section tree.
//
// Drawing: JUCE never paints the frame or anything in it (its component
// alpha is 0). The editor's paint calls renderFrame, the one paint path:
// the static parts of all sections come from one cached background image,
// the moving parts are drawn on top by each widget's render. A 33 ms frame
// clock asks for frames only while the interface is used or the synth
// sounds, no faster than the measured render cost allows; it is also where
// control changes that arrived from outside (host automation, MIDI) reach
// the widgets, so nothing is posted from the audio thread.
//
// Message thread only. The frame's lock serialises layout, tab switching,
// value pushes, resets, skin changes and the render pass.

#include "hosted/lumaro/interface/frame/HeaderSection.h"
#include "hosted/lumaro/interface/frame/KeyboardInterface.h"
#include "hosted/lumaro/interface/modulation/ModulationSections.h"
#include "hosted/lumaro/interface/widgets/PopupList.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <algorithm>
#include <array>

namespace brvl_lumaro
{
class WavetableCreator;
class WavetableEditSection;

// What the frame is built from (read once, by its constructor).
struct InterfaceBuildData
{
    ControlMap controls;
    OutputMap monoReadouts, polyReadouts, modulationSources;
    std::array<WavetableCreator*, 3> wavetableCreators {};
    SynthBase* synth = nullptr;

    // Everything of a synth the frame shows.
    static InterfaceBuildData fromSynth (SynthBase& synth);
};

class FullInterface : public SynthSection,
                      public HeaderSection::Listener,
                      public EffectsInterface::Listener,
                      public ModulationMatrix::Listener,
                      public juce::DragAndDropContainer,
                      public juce::Timer
{
public:
    static constexpr int kDesignWidth = 1400;
    static constexpr int kDesignHeight = 820;
    // Below this the background is not drawn (the area is filled instead).
    static constexpr int kMinBackgroundWidth = 350;
    static constexpr int kMinBackgroundHeight = 205;
    static constexpr int kFrameIntervalMs = 33;
    static constexpr juce::uint32 kIdleMs = 1500;
    static constexpr int kRescaleDelayMs = 250;

    explicit FullInterface (const InterfaceBuildData& data);
    ~FullInterface() override;

    // Layout, pages, values.
    void resized() override;
    void tabSelected (int index) override;
    void clearTemporaryTab (int currentTab) override;
    void effectsMoved() override;
    void matrixScrolled() override;
    void modulationChanged();
    void setAllValues (const ControlMap& controls) override;
    void reset() override;
    void reloadSkin (const Skin& skin);
    // The skin's values, and the hertz-display setting sliders read as value 44.
    void setSkinValues (const Skin& skin, bool topLevel) override;
    void parentHierarchyChanged() override;
    int getPixelMultiple() const override { return pixelMultiple; }

    // Drawing.
    void renderFrame (juce::Graphics& g);
    void paintBackground (juce::Graphics& g) override;
    void redoBackground();
    void repaintSynthesisSection();
    void repaintChildBackground (SynthSection* section);
    void repaintOpenGlBackground (OpenGlComponent* component);
    bool hasBackgroundImage() const { return background.isValid(); }
    const juce::Image& getBackgroundImage() const { return background; }
    float getDisplayScale() const { return displayScale; }
    int getPixelScale() const override { return std::max (1, (int) displayScale); }
    float getPendingDisplayScale() const { return pendingDisplayScale; }
    float getBackgroundScale() const { return backgroundScale; }
    float getRenderScale() const { return renderScale; }
    double getAverageRenderMs() const { return averageRenderMs; }
    int getRenderCount() const { return renderCount; }
    int getBackgroundRedraws() const { return backgroundRedraws; }

    // Frame clock.
    void timerCallback() override;
    void markActivity() { lastUserActivity = juce::Time::getMillisecondCounter(); }
    void markActivityAndRepaint();
    void animate (bool animate) override;
    bool isAnimating() const { return animating; }
    // What the clock decides at `now`: true when a frame is due. Public so
    // the rules can be driven without waiting on the timer.
    bool frameIsDue (juce::uint32 now);
    void setClockTimes (juce::uint32 userActivity, juce::uint32 audioActivity, juce::uint32 frame)
    {
        lastUserActivity = userActivity;
        lastAudioActivity = audioActivity;
        lastFrame = frame;
    }
    void setAverageRenderMs (double ms) { averageRenderMs = ms; }

    void mouseMove (const juce::MouseEvent&) override { markActivityAndRepaint(); }
    void mouseEnter (const juce::MouseEvent&) override { markActivityAndRepaint(); }
    void mouseExit (const juce::MouseEvent&) override { markActivityAndRepaint(); }
    void mouseDown (const juce::MouseEvent&) override { markActivityAndRepaint(); }
    void mouseDrag (const juce::MouseEvent&) override { markActivityAndRepaint(); }
    void mouseUp (const juce::MouseEvent&) override { markActivityAndRepaint(); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Popups for the sections.
    void popupDisplay (juce::Component* source, const std::string& text, int placement, bool primary);
    void hideDisplay (bool primary);
    void popupSelector (juce::Component* source, juce::Point<int> position, const PopupItems& options,
                        std::function<void (int)> callback, std::function<void()> cancel);
    void dualPopupSelector (juce::Component* source, juce::Point<int> position, const PopupItems& options,
                            std::function<void (int)> callback);
    // Where a menu would open, the answering hook takes it instead while one
    // is set (tests that choose the item themselves): its items, and what
    // choosing an item's id does; null restores the menu.
    struct PopupChoiceRequest
    {
        juce::Point<int> position;
        PopupItems items;
        std::function<void (int)> choose;
    };
    static void setPopupChoiceHook (std::function<void (PopupChoiceRequest)> hook);
    // The menu of a tree of items, with the flat list of ids its results
    // index (result r is ids[r - 1]).
    static juce::PopupMenu buildPopupMenu (const PopupItems& options, std::vector<int>& ids);
    // Where a menu opened at a point of a source of that size points, in
    // the source's coordinates.
    static juce::Rectangle<int> popupTargetArea (int width, int height, juce::Point<int> position);
    // What a closed menu does with result r.
    static void finishPopup (int result, const std::vector<int>& ids, bool sourceExists,
                             const std::function<void (int)>& callback, const std::function<void()>& cancel);

    // The header's hooks for the synth shell.
    void markPresetUnmodified() { header->markPresetUnmodified(); }
    void markPresetModified() { header->markPresetModified(); }
    // Both output displays (the header's and the advanced page's) follow.
    void setOscilloscopeMemory (const SynthBase* memory)
    {
        header->setOscilloscopeMemory (memory);
        masterControls->getOutputDisplays().getOscilloscope().setOscilloscopeMemory (memory);
    }
    void setAudioMemory (const SynthBase* memory)
    {
        header->setAudioMemory (memory);
        masterControls->getOutputDisplays().getSpectrogram().setAudioMemory (memory);
    }
    // The synth controls of a change made elsewhere, shown without telling
    // the synth again.
    void setValue (const std::string& name, float value, juce::NotificationType notification) override;

    // Oscillator i's wavetable model (null when there is none).
    WavetableCreator* getWavetableCreator (int i) const
    {
        return i >= 0 && i < 3 ? wavetableCreators[(size_t) i] : nullptr;
    }
    // Oscillator i's wavetable editor, made on first use (null for an
    // oscillator without a wavetable model).
    WavetableEditSection* getWavetableEditSection (int i);
    // The editor that exists already (null when it was never opened).
    WavetableEditSection* findWavetableEditSection (int i) const
    {
        return i >= 0 && i < 3 ? wavetableEditSections[(size_t) i].get() : nullptr;
    }
    // Shows oscillator i's wavetable editor in place of the main view;
    // -1 goes back to the main view as it was.
    void showWavetableEditSection (int i);
    // The oscillator whose editor is shown (-1 for the main view).
    int getShownWavetableEditor() const { return shownWavetableEditor; }
    nlohmann::json getWavetableJson (int i) const;
    // What the oscillator sections ask of oscillator i's table, through its
    // editor (made when needed); nothing happens for an oscillator without
    // a table. The loads are false when nothing was loaded.
    void resynthesizeToWavetable (int i);
    void initWavetable (int i);
    bool loadWavetable (int i, const nlohmann::json& data);
    bool loadAudioAsWavetable (int i, const juce::String& name, std::unique_ptr<juce::InputStream> stream, int style);
    // The save dialog for oscillator i's wavetable file.
    void saveWavetable (int i);

    // The sections, for the shell and the tests.
    HeaderSection* getHeader() const { return header.get(); }
    SynthesisInterface* getSynthesisInterface() const { return synthesisInterface.get(); }
    EffectsInterface* getEffectsInterface() const { return effectsInterface.get(); }
    ModulationMatrix* getModulationMatrix() const { return modulationMatrix.get(); }
    MasterControlsInterface* getMasterControls() const { return masterControls.get(); }
    ModulationInterface* getModulationInterface() const { return modulationInterface.get(); }
    ExtraModSection* getExtraModSection() const { return extraModSection.get(); }
    KeyboardInterface* getKeyboardInterface() const { return keyboardInterface.get(); }
    BendSection* getBendSection() const { return bendSection.get(); }
    PortamentoSection* getPortamentoSection() const { return portamentoSection.get(); }
    VoiceSection* getVoiceSection() const { return voiceSection.get(); }
    ModulationManager* getModulationManager() const { return modulationManager.get(); }
    SaveSection* getSaveSection() const { return saveSection.get(); }
    PopupDisplay* getPopupDisplay (bool primary) const { return primary ? popupDisplay1.get() : popupDisplay2.get(); }
    SinglePopupSelector* getSinglePopupSelector() const { return singleSelector.get(); }
    DualPopupSelector* getDualPopupSelector() const { return dualSelector.get(); }
    SynthBase* getSynth() const { return synth; }
    const Skin& getSkin() const { return skin; }
    // The frequency units the knobs of this editor show (0 semitones, 1 Hz),
    // as its display settings panel last applied them; a new editor starts
    // from the stored preference.
    void setFrequencyUnits (int units);
    int getFrequencyUnits() const { return frequencyUnits; }
    juce::CriticalSection& getLock() { return lock; }
    // The letterboxed design area in the frame's pixels.
    juce::Rectangle<int> getActiveArea() const { return activeArea; }
    // The page shown now (-1 when none is).
    int getShownPage() const;

private:
    void paintBackgroundInto (juce::Image& image);

    std::unique_ptr<ModulationManager> modulationManager;
    std::unique_ptr<ModulationMatrix> modulationMatrix;
    std::unique_ptr<HeaderSection> header;
    std::unique_ptr<SynthesisInterface> synthesisInterface;
    std::unique_ptr<MasterControlsInterface> masterControls;
    std::unique_ptr<ModulationInterface> modulationInterface;
    std::unique_ptr<ExtraModSection> extraModSection;
    std::unique_ptr<EffectsInterface> effectsInterface;
    std::array<WavetableCreator*, 3> wavetableCreators {};
    Skin skin;
    std::unique_ptr<KeyboardInterface> keyboardInterface;
    std::unique_ptr<BendSection> bendSection;
    std::unique_ptr<PortamentoSection> portamentoSection;
    std::unique_ptr<VoiceSection> voiceSection;
    // The in-window selection lists stay hidden: menus show as JUCE menus.
    std::unique_ptr<SinglePopupSelector> singleSelector;
    std::unique_ptr<DualPopupSelector> dualSelector;
    std::unique_ptr<PopupDisplay> popupDisplay1, popupDisplay2;
    std::unique_ptr<SaveSection> saveSection;
    std::array<std::unique_ptr<WavetableEditSection>, 3> wavetableEditSections;
    // What the main view showed when an editor took its place.
    std::vector<std::pair<juce::Component::SafePointer<juce::Component>, bool>> mainViewShown;
    int shownWavetableEditor = -1;

    SynthBase* synth = nullptr;
    juce::Rectangle<int> activeArea, overlayBounds;
    float renderScale = 1.0f;
    float backgroundScale = 1.0f;
    int pixelMultiple = 1;
    bool settingAllValues = false;
    // While one control's change is pushed, the sections that ask for their
    // background are painted once the push is done.
    bool pushingOneValue = false;
    std::vector<juce::Component::SafePointer<SynthSection>> repaintsAfterPush;
    bool animating = true;
    int frequencyUnits = 0;
    juce::CriticalSection lock;
    juce::Image background;
    bool widgetsInitialised = false;
    float displayScale = 1.0f, pendingDisplayScale = 1.0f;
    int rescaleCounter = 0;
    juce::uint32 lastUserActivity = 0, lastAudioActivity = 0, lastFrame = 0;
    double averageRenderMs = 0.0;
    int renderCount = 0;
    int backgroundRedraws = 0;
    // Reaches this frame from callbacks that may outlive it.
    std::shared_ptr<FullInterface*> selfReference;
};
} // namespace brvl_lumaro
