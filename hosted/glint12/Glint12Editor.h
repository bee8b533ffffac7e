#pragma once

// Glint12's editor: twelve operator rows beside the routing matrix (each
// operator's feedback knob on the diagonal), the LFO and pitch-envelope
// strip, the global strip with the sound-making buttons, and the voice name.
//
// Threads: message thread.

#include "engine/OpaltoneVoices.h"
#include "engine/ValueBar.h"
#include "hosted/glint12/Glint12Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace brvl_glint12
{
class CustomKnobLNF : public juce::LookAndFeel_V4
{
public:
    juce::Colour panel { 0xff6d4c41 }, outline { 0xff6d4c41 }, accent { 0xff00ff41 };

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int, int, int, int, juce::ComboBox&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool separator, bool active,
                            bool highlighted, bool ticked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcut, const juce::Drawable* icon, const juce::Colour* textColour) override;
};

// A ratio knob whose right-button drag moves in steps of 0.25, one step per
// 8 pixels upwards.
class RatioKnob : public juce::Slider
{
public:
    RatioKnob();
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // The value a right-drag reaches `pixelsUp` pixels above its start.
    static double rightDragValue (double start, int pixelsUp);

private:
    double dragStartValue = 0.0;
    int dragStartY = 0;
    bool rightDrag = false;
};

class Glint12SynthAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit Glint12SynthAudioProcessorEditor (Glint12SynthAudioProcessor&);
    ~Glint12SynthAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The operator view of the selector's id minus one: the first operator
    // shown and how many.
    static std::pair<int, int> visibleOperators (int view);
    void setOperatorView (int view);

    // The choice among a file's voices: headed by the file's name, item k
    // (from 1) reading k in two digits, two blanks and the voice's name.
    // `leftOut` usable voices past the list end it with a disabled item
    // that says how many.
    static juce::PopupMenu makeVoiceMenu (const std::vector<brimvale::VcedVoice>&, const juce::String& name,
                                          size_t leftOut = 0);

    // The "Opaltone" button's menu: 1 "Import Voice from .syx...", a
    // separator, 2 "Opaltone Mode" (ticked when on); and what choosing an
    // item does.
    juce::PopupMenu createOpaltoneMenu() const;
    void handleOpaltoneMenuResult (int itemId);

    // The completion of a single-cycle wave's chooser for operator n: loads
    // the file into its table and tells of a failure, or of a file that was
    // cut short; a whole file loads without a word.
    void singleCycleWaveChosen (int n, const juce::File&, int size);

    // Opens a file chooser, whose completion runs when it closes. A dialog
    // waits for a person, so tests give a launcher of their own; the chooser
    // is lent, and one that is destroyed runs no completion.
    using Completion = std::function<void (const juce::FileChooser&)>;
    using ChooserLauncher = std::function<void (const std::shared_ptr<juce::FileChooser>&, int flags, Completion)>;
    void setChooserLauncher (ChooserLauncher l) { launchChooser = std::move (l); }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    struct BarSlider : brimvale::ValueBar
    {
        juce::String label;
    };

    void timerCallback() override;
    void knob (juce::Slider&, const juce::String& id, bool textBox);
    void bar (BarSlider&, const juce::String& label, const juce::String& id, const juce::String& tip);
    void toggle (juce::ToggleButton&, const juce::String& id);
    void combo (juce::ComboBox&, const juce::String& id, const juce::StringArray& items);
    void waveChosen (int n);
    void loadSingleCycleWave (int n, int size);
    void savePreset();
    void loadPreset();
    void showOpaltoneMenu();
    void offerOpaltoneVoices (const std::vector<brimvale::VcedVoice>&, const juce::String& name, size_t leftOut);
    void offerOpaltoneVoicesOf (const juce::File&);
    void openChooser (std::shared_ptr<juce::FileChooser>, int flags, Completion);

    CustomKnobLNF lnf;
    Glint12SynthAudioProcessor& processor;

    struct OperatorRow
    {
        juce::Slider attack, decay, sustain, release, level, delay, feedback;
        RatioKnob ratio;
        juce::ToggleButton cancel;
        juce::ComboBox wave;
    };
    std::array<OperatorRow, numOperators> rows;
    std::array<std::array<std::unique_ptr<juce::ToggleButton>, numOperators>, numOperators> routes;
    juce::TextButton randomize { "Randomize" }, stabButton { "Stab" }, save { "Save" }, load { "Load" }, halve { "Halve Vol" };
    juce::ToggleButton feedbackMode { "Feedback Self-FM" };
    juce::ComboBox engine;
    juce::Slider chorusAmount, chorusWidth, nyquist;
    juce::ComboBox view;
    juce::TextButton opaltone { "Opaltone" };
    juce::ToggleButton opaltoneMode { "Opaltone Mode" };
    juce::ComboBox lfoWave, ampTarget;
    juce::ToggleButton keySync { "Key Sync" };
    std::array<BarSlider, 7> bars;

    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<ComboAttachment>> comboAttachments;
    std::shared_ptr<juce::FileChooser> importChooser;
    ChooserLauncher launchChooser = [] (const std::shared_ptr<juce::FileChooser>& c, int flags, Completion done) {
        c->launchAsync (flags, std::move (done));
    };
    int lastRevision = -1;
    int operatorView = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Glint12SynthAudioProcessorEditor)
};
} // namespace brvl_glint12
