#pragma once

// Quillon's front panel: twenty captioned sections of knobs and lamp
// buttons on a starfield, the preset display, and the two oscillators'
// wave displays and evolution curves. Every dialog ends in a handler that
// takes the chosen File, so the same path runs with or without a native
// dialog.

#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/interface/QuillonControls.h"
#include "hosted/quillon/interface/QuillonWaveViews.h"

#include <memory>
#include <vector>

namespace brvl_quillon
{
class QuillonAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Timer,
                                    public juce::FileDragAndDropTarget
{
public:
    explicit QuillonAudioProcessorEditor (QuillonAudioProcessor&);
    ~QuillonAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    juce::Rectangle<int> randomButtonArea() const;
    juce::Rectangle<int> logoArea() const;

    // Selection.
    void selectSound (int sound);
    void selectOscillator (int osc);
    void selectEnvelopePage (int page);
    void refreshOscButtons();
    void refreshSoundButtons();
    void refreshOctaveButton();
    void refreshModSourceButton (QlButton& button, const juce::String& base, const juce::String& suffix);

    // Buttons that step a parameter.
    void cycleChoice (const juce::String& id, int count);
    void cycleModSource (const juce::String& base);
    void cycleOctave();
    void toggleEffectBus();
    void tapTempo();
    void tapTempoAt (double nowMs);

    // Dialogs and their ends.
    void openPresetDialog();
    void savePresetDialog();
    void openPresetFile (const juce::File& file);
    void savePresetChosen (const juce::File& chosen);
    void importWavetableDialog (int slot);
    void importWavetableChosen (const juce::File& chosen, int slot);
    void exportWaveDialog (int slot);
    // Where the export dialog starts: "Wavetable<slot>.wav" in the Samples
    // folder of Quillon's documents folder, or in the documents folder while
    // that one does not exist.
    static juce::File exportStartFile (int slot);
    void exportWaveChosen (const juce::File& chosen, int slot);
    void transwavifyChosen (const juce::File& chosen, int slot, int frames, int cycle, bool slice);

    // Menus.
    void showSlotMenu (int slot);
    // Every wave of `folder`, in listing order, as items 1 .. N (numbered past
    // the menu's own commands from the 9000th on, slotMenuWaveItem), then a
    // separator; returns the listed files.
    static juce::Array<juce::File> addWaveFileItems (juce::PopupMenu& menu, const juce::File& folder);
    void addGeneratorItems (juce::PopupMenu& menu, int slot);
    bool handleSlotMenuResult (int id, int slot);
    void showRandomPresetMenu();
    void handleRandomPresetResult (int id);
    void showStatus (const juce::String& message);
    juce::Rectangle<int> statusArea() const;

    // The refresh a tick runs, callable without the timer.
    void refreshFromProcessor();

    // Asks before a changed extension replaces an existing file and runs
    // `proceed` on yes; an OK/Cancel box unless set.
    std::function<void (const juce::File&, std::function<void()> proceed)> confirmReplace;

    QlKnob* findKnob (const juce::String& caption, int nth = 0) const;
    QlButton* findButton (const juce::String& caption, int nth = 0) const;

    QuillonAudioProcessor& processor;
    juce::String statusText;
    QuillonLookAndFeel lookAndFeel;
    int editedOsc = 0;
    int envPage = 0; // 0 amplitude, 1 filter, 2 pitch
    LCDDisplay lcd;
    juce::Image logoImage;

    std::vector<std::unique_ptr<SectionPanel>> panels;
    std::vector<std::unique_ptr<QlKnob>> knobs;
    std::vector<std::unique_ptr<QlButton>> buttons;
    std::unique_ptr<WavetableDisplay> displays[2];
    std::unique_ptr<EvoCurveEditor> curves[2];
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::unique_ptr<juce::FileChooser> fileChooser;
    double lastTapTime = 0.0;

    // Rebound or retitled controls.
    QlKnob *tune = nullptr, *fine = nullptr, *level = nullptr, *pan = nullptr, *waveMod = nullptr,
           *waveAmount = nullptr, *pitchAmount = nullptr, *filterAmount = nullptr, *evo = nullptr, *scan = nullptr,
           *lowKey = nullptr, *highKey = nullptr, *soundLevel = nullptr;
    QlKnob* envKnobs[4] = {};
    QlKnob *lfoSpeed = nullptr, *lfoSync = nullptr, *noiseRate = nullptr, *noiseSync = nullptr;
    QlButton *soundSelect[4] = {}, *soundOn[4] = {};
    QlButton *osc1 = nullptr, *osc2 = nullptr, *octave = nullptr, *pitchSource = nullptr, *waveSource = nullptr,
             *filterSource = nullptr, *mono = nullptr, *envSelect = nullptr, *envMode = nullptr, *insert = nullptr,
             *wet = nullptr, *filterType = nullptr, *lfoToggle = nullptr, *arpOn = nullptr;

    // The 50 ms refresh; public so a test can run a tick without the timer.
    void timerCallback() override;

private:
    void setParameter (const juce::String& id, float plainValue);
    int parameterIndex (const juce::String& id, int fallback) const;
    bool hasParameter (const juce::String& id) const;
    void askBeforeReplacing (const juce::File& target, std::function<void()> write);

    struct Placed
    {
        juce::Component* component;
        juce::Rectangle<float> design;
    };
    std::vector<Placed> placed;
    bool constructed = false;
    std::vector<juce::String> knobCaptions, buttonCaptions;
};

// The short names the panel shows for the insert effects and mod sources.
const juce::StringArray& quillonInsertShortNames();
const juce::StringArray& quillonModSourceShortNames();
} // namespace brvl_quillon
