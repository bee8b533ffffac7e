#include "hosted/kestrel/editor/KestrelEditor.h"

#include "hosted/kestrel/KestrelProcessor.h"
#include "hosted/kestrel/KestrelRandomPresets.h"
#include "hosted/kestrel/engine/KestrelParameters.h"

#include <cmath>

namespace brvl_kestrel
{
namespace
{
juce::String paramId (int index) { return "p" + juce::String (index); }

juce::RangedAudioParameter& parameterOf (KestrelProcessor& p, int index)
{
    return *p.getParameterTree().getParameter (paramId (index));
}

struct Knob : juce::Component
{
    Knob (KestrelProcessor& p, int index, const juce::String& name, bool bipolar)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 16);
        slider.getProperties().set ("bipolar", bipolar);
        label.setText (name, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (slider);
        addAndMakeVisible (label);
        attachment = std::make_unique<juce::SliderParameterAttachment> (parameterOf (p, index), slider);
    }
    void resized() override
    {
        auto r = getLocalBounds();
        label.setBounds (r.removeFromTop (18));
        slider.setBounds (r);
    }
    juce::Slider slider;
    juce::Label label;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

struct Choice : juce::Component
{
    Choice (KestrelProcessor& p, int index, const juce::String& name, const juce::StringArray& options, int stepCount)
        : steps (stepCount < 1 ? options.size() : stepCount), numOptions (options.size())
    {
        box.addItemList (options, 1);
        label.setText (name, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (box);
        addAndMakeVisible (label);
        attachment = std::make_unique<juce::ParameterAttachment> (parameterOf (p, index), [this] (float v) {
            box.setSelectedId (choiceIndexForValue (v, numOptions, steps) + 1, juce::dontSendNotification);
        });
        box.onChange = [this] {
            const int i = box.getSelectedItemIndex();
            if (i >= 0)
                attachment->setValueAsCompleteGesture (choiceValueForIndex (i, numOptions, steps));
        };
        attachment->sendInitialUpdate();
    }
    void resized() override
    {
        auto r = getLocalBounds().reduced (4, 0);
        label.setBounds (r.removeFromTop (18));
        box.setBounds (r.removeFromTop (28));
    }
    juce::ComboBox box;
    juce::Label label;
    const int steps, numOptions;
    std::unique_ptr<juce::ParameterAttachment> attachment;
};

struct Switch : juce::Component
{
    Switch (KestrelProcessor& p, int index, const juce::String& name) : button (name)
    {
        addAndMakeVisible (button);
        attachment = std::make_unique<juce::ButtonParameterAttachment> (parameterOf (p, index), button);
    }
    void resized() override { button.setBounds (getLocalBounds().reduced (4, 30)); }
    juce::ToggleButton button;
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;
};

// Sixteen steps of the trance-gate pattern; one drag paints every step it
// crosses to the state chosen at the mouse-down.
struct GateSteps : juce::Component
{
    explicit GateSteps (KestrelProcessor& p)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (parameterOf (p, 64), [this] (float v) {
            mask = gatePatternBits (v);
            repaint();
        });
        attachment->sendInitialUpdate();
    }
    int stepAt (float x) const { return juce::jlimit (0, 15, (int) (x * 16.0f / (float) juce::jmax (1, getWidth()))); }
    void setStep (int step, bool on)
    {
        const int next = on ? (mask | (1 << step)) : (mask & ~(1 << step));
        if (next != mask)
            attachment->setValueAsCompleteGesture ((float) next / 65535.0f);
    }
    void mouseDown (const juce::MouseEvent& e) override
    {
        const int s = stepAt (e.position.x);
        paintValue = (mask >> s) & 1 ? 0 : 1;
        setStep (s, paintValue != 0);
    }
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (paintValue >= 0)
            setStep (stepAt (e.position.x), paintValue != 0);
    }
    void paint (juce::Graphics& g) override
    {
        auto* look = dynamic_cast<KestrelLook*> (&getLookAndFeel());
        const float cw = (float) getWidth() / 16.0f;
        for (int i = 0; i < 16; ++i)
        {
            const bool lit = (mask >> i) & 1;
            g.setColour (look != nullptr ? (lit ? look->accent : look->accentDim) : juce::Colours::grey);
            g.fillRoundedRectangle ({ i * cw + 1.0f, 1.0f, cw - 2.0f, (float) getHeight() - 2.0f }, 3.0f);
        }
    }
    int mask = 0, paintValue = -1;
    std::unique_ptr<juce::ParameterAttachment> attachment;
};

juce::StringArray valueTexts (int index, int count, bool exact)
{
    juce::StringArray texts;
    for (int i = 0; i < count; ++i)
        texts.add (formatParameterValue (index, choiceValueForIndex (i, count, exact ? count - 1 : count)));
    return texts;
}
} // namespace

float choiceValueForIndex (int index, int numOptions, int steps)
{
    if (steps < 1)
        steps = juce::jmax (1, numOptions);
    const bool exact = numOptions == steps + 1;
    return juce::jlimit (0.0f, 1.0f, (float) ((exact ? index : index + 0.5) / steps));
}

int choiceIndexForValue (float value, int numOptions, int steps)
{
    if (steps < 1)
        steps = juce::jmax (1, numOptions);
    const bool exact = numOptions == steps + 1;
    const double x = steps * (std::isfinite (value) ? (double) value : 0.0);
    const int index = exact ? (int) std::round (x) : (int) std::floor (x + 0.0001);
    return juce::jlimit (0, juce::jmax (0, numOptions - 1), index);
}

KestrelEditor::KestrelEditor (KestrelProcessor& p) : AudioProcessorEditor (p), kestrel (p)
{
    look.setTheme (kestrel.uiTheme);
    setLookAndFeel (&look);
    addAndMakeVisible (canvas);
    canvas.setBounds (0, 0, layoutWidth, layoutHeight);

    for (const char* title : { "Oscillators", "Unison", "Filter", "Amp", "Envelope 1", "Envelope 2", "LFOs", "Arpeggiator",
                               "Trance Gate", "Delay", "Reverb", "Global" })
    {
        sections.push_back (std::make_unique<juce::GroupComponent> (title, title));
        canvas.addAndMakeVisible (*sections.back());
        sections.back()->toBack();
    }

    const auto waves = valueTexts (0, 32, false);
    for (int i = 0; i < 3; ++i)
        addChoice ("Oscillators", i, "Osc " + juce::String (i + 1), waves, 32);
    for (int i = 4; i <= 6; ++i)
        addKnob ("Oscillators", i, "Semi");
    for (int i = 82; i <= 84; ++i)
        addKnob ("Oscillators", i, "Level");
    addKnob ("Unison", 3, "Fat");
    addKnob ("Unison", 100, "Voices");
    addKnob ("Unison", 101, "Drift");
    addSwitch ("Unison", 81, "Retrig");
    addChoice ("Filter", 9, "Type", valueTexts (9, 13, false), 13);
    addKnob ("Filter", 7, "Cutoff");
    addKnob ("Filter", 8, "Reso");
    addKnob ("Filter", 68, "Vel");
    addKnob ("Filter", 69, "Key");
    addKnob ("Amp", 58, "Drive");
    addKnob ("Amp", 59, "Volume");
    addKnob ("Amp", 85, "Master");
    addKnob ("Amp", 60, "Pan");
    addKnob ("Amp", 61, "Spread");
    addKnob ("Amp", 70, "Vel");
    for (const auto& [section, base, last] : { std::tuple { "Envelope 1", 10, "> Vol" }, { "Envelope 2", 18, "> Reso" } })
    {
        addKnob (section, base, "Attack");
        addKnob (section, base + 1, "Decay");
        addKnob (section, base + 2, "Sustain");
        addKnob (section, base + 3, "Release");
        addKnob (section, base + 4, last);
        addKnob (section, base + 5, "> PWM");
        addKnob (section, base + 6, "> Cutoff");
        addKnob (section, base + 7, base == 10 ? "> Detune" : "> Pitch");
    }
    for (int n = 1; n <= 3; ++n)
    {
        const int b = 26 + 5 * (n - 1);
        addKnob ("LFOs", b, "LFO " + juce::String (n) + " Rate");
        addKnob ("LFOs", b + 1, "> Detune");
        addKnob ("LFOs", b + 2, "> PWM");
        addKnob ("LFOs", b + 3, "> Cutoff");
        addSwitch ("LFOs", b + 4, "Retrig");
    }
    const auto noteValues = valueTexts (48, 21, true);
    addSwitch ("Arpeggiator", 45, "On");
    addChoice ("Arpeggiator", 47, "Mode", valueTexts (47, 5, false), 5);
    addChoice ("Arpeggiator", 48, "Speed", noteValues, 20);
    addChoice ("Arpeggiator", 49, "Gate", noteValues, 21);
    addChoice ("Arpeggiator", 50, "Octaves", { "1", "2", "3", "4" }, 4);
    addSwitch ("Arpeggiator", 46, "Retrig");
    addSwitch ("Trance Gate", 71, "On");
    addChoice ("Trance Gate", 63, "Speed", noteValues, 20);
    addKnob ("Trance Gate", 62, "Contour");
    addKnob ("Trance Gate", 72, "Mix");
    addSwitch ("Trance Gate", 66, "Stereo");
    addSwitch ("Delay", 73, "On");
    addChoice ("Delay", 74, "Mode", valueTexts (74, 4, false), 4);
    addChoice ("Delay", 42, "Time", valueTexts (42, 27, true), 26);
    addKnob ("Delay", 43, "Feedback");
    addKnob ("Delay", 44, "Damp");
    addKnob ("Delay", 41, "Mix");
    addSwitch ("Reverb", 75, "On");
    addKnob ("Reverb", 77, "Predelay");
    addKnob ("Reverb", 78, "Room");
    addKnob ("Reverb", 79, "Damp");
    addKnob ("Reverb", 80, "Width");
    addKnob ("Reverb", 76, "Mix");
    addKnob ("Global", 55, "Poly");
    addSwitch ("Global", 51, "Glide");
    addKnob ("Global", 52, "Glide T");
    addKnob ("Global", 53, "Bend");
    addKnob ("Global", 54, "Vib Rate");
    addKnob ("Global", 56, "Vib Depth");
    addSwitch ("Global", 92, "Mono");
    addSwitch ("Global", 97, "Clean EQ");
    controls.push_back (std::make_unique<GateSteps> (kestrel));
    canvas.addAndMakeVisible (*controls.back());

    for (juce::Component* c : std::initializer_list<juce::Component*> { &presetBox, &prevButton, &nextButton, &loadButton,
                                                                        &savePresetButton, &saveBankButton, &kindBox,
                                                                        &randomButton, &mutateButton, &strengthSlider,
                                                                        &strengthLabel, &randomLabel, &sizeBox, &themeButton })
        canvas.addAndMakeVisible (c);

    presetBox.setTooltip ("Presets of the loaded bank");
    presetBox.onChange = [this] {
        const int id = presetBox.getSelectedId();
        if (id > 0 && id - 1 != kestrel.getCurrentProgram())
        {
            kestrel.setCurrentProgram (id - 1);
            refreshPresetBox();
        }
    };
    prevButton.onClick = [this] { stepProgram (-1); };
    nextButton.onClick = [this] { stepProgram (1); };
    loadButton.setTooltip ("Load a Kestrel .xml preset/bank or a VST2 .fxp/.fxb preset/bank");
    loadButton.onClick = [this] { showLoadDialog(); };
    savePresetButton.onClick = [this] { showSaveMenu (false); };
    saveBankButton.onClick = [this] { showSaveMenu (true); };

    kindBox.setTooltip ("Kind of patch RANDOM creates");
    const auto& menu = getRandomMenu();
    for (size_t m = 0; m < menu.size(); ++m)
    {
        if (menu[m].kind == 3)
        {
            mutateKindIndex = (int) m;
            continue;
        }
        if (menu[m].heading != nullptr && *menu[m].heading != 0)
            kindBox.addSectionHeading (menu[m].heading);
        kindBox.addItem (menu[m].label, (int) m + 1);
    }
    if (kestrel.randomMenu == mutateKindIndex)
        kestrel.randomMenu = 0;
    kindBox.setSelectedId (kestrel.randomMenu + 1, juce::dontSendNotification);
    kindBox.onChange = [this] {
        if (kindBox.getSelectedId() > 0)
            kestrel.randomMenu = kindBox.getSelectedId() - 1;
    };
    randomButton.getProperties().set ("hot", true);
    mutateButton.getProperties().set ("hot", true);
    randomButton.setTooltip ("Create a new patch of the chosen kind");
    mutateButton.setTooltip ("Mutate the current sound by the Mutate Strength amount (pitch stays untouched)");
    randomButton.onClick = [this] {
        kestrel.randomizeProgram (kestrel.randomMenu, (float) strengthSlider.getValue());
    };
    mutateButton.onClick = [this] {
        if (mutateKindIndex < 0)
            return;
        const int kind = kestrel.randomMenu;
        kestrel.randomizeProgram (mutateKindIndex, (float) strengthSlider.getValue());
        kestrel.randomMenu = kind;
    };

    strengthSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    strengthSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    strengthSlider.setRange (0.0, 1.0);
    strengthSlider.setValue (kestrel.randomVariation, juce::dontSendNotification);
    strengthSlider.setTooltip ("Mutate strength: how far MUTATE moves the current sound; also how far RANDOM strays "
                               "from the preset it starts from (0 % = the original preset)");
    strengthSlider.onValueChange = [this] {
        kestrel.randomVariation = (float) strengthSlider.getValue();
        strengthLabel.setText ("MUTATE STRENGTH " + juce::String (juce::roundToInt (strengthSlider.getValue() * 100.0)) + "%",
                               juce::dontSendNotification);
    };
    strengthSlider.onValueChange();
    for (auto* l : { &strengthLabel, &randomLabel })
    {
        l->setFont (juce::Font (12.0f, juce::Font::bold));
        l->setJustificationType (juce::Justification::centredLeft);
    }
    randomLabel.setText ("RANDOM PRESET", juce::dontSendNotification);

    for (const int percent : { 50, 60, 70, 80, 90, 100, 115, 130, 150 })
        sizeBox.addItem (juce::String (percent) + " %", percent);
    sizeBox.setTooltip ("Window size (you can also drag the corner)");
    sizeBox.onChange = [this] {
        if (sizeBox.getSelectedId() > 0)
            setScale ((float) sizeBox.getSelectedId() / 100.0f);
    };
    themeButton.onClick = [this] { setTheme (look.getTheme() == 1 ? 0 : 1); };

    setTheme (kestrel.uiTheme);
    layoutControls();

    // The processor may announce a change from any thread: only post.
    kestrel.onProgramChange = [safe = juce::Component::SafePointer<KestrelEditor> (this)] {
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr)
                safe->refreshPresetBox();
        });
    };
    refreshPresetBox();

    setResizable (true, true);
    if (auto* c = getConstrainer())
    {
        c->setFixedAspectRatio ((double) layoutWidth / layoutHeight);
        c->setSizeLimits (layoutWidth / 2, layoutHeight / 2, layoutWidth * 2, layoutHeight * 2);
    }
    const float scale = std::isfinite (kestrel.uiScale) ? juce::jlimit (0.5f, 2.0f, kestrel.uiScale) : 0.8f;
    setSize (juce::roundToInt (layoutWidth * scale), juce::roundToInt (layoutHeight * scale));
}

KestrelEditor::~KestrelEditor()
{
    kestrel.onProgramChange = nullptr;
    setLookAndFeel (nullptr);
}

void KestrelEditor::paint (juce::Graphics& g) { g.fillAll (look.background); }

void KestrelEditor::resized()
{
    const float s = (float) getWidth() / (float) layoutWidth;
    canvas.setTransform (juce::AffineTransform::scale (s));
    kestrel.uiScale = s;
    sizeBox.setText (juce::String (juce::roundToInt (s * 100.0f)) + " %", juce::dontSendNotification);
}

void KestrelEditor::setScale (float s)
{
    setSize (juce::roundToInt (layoutWidth * s), juce::roundToInt (layoutHeight * s));
}

void KestrelEditor::setTheme (int theme)
{
    look.setTheme (theme);
    kestrel.uiTheme = look.getTheme();
    strengthLabel.setColour (juce::Label::textColourId, look.text);
    randomLabel.setColour (juce::Label::textColourId, look.text);
    sendLookAndFeelChange();
    repaint();
}

void KestrelEditor::refreshPresetBox()
{
    presetBox.clear (juce::dontSendNotification);
    for (int i = 0; i < kestrel.getNumPrograms(); ++i)
        presetBox.addItem (juce::String (i + 1).paddedLeft ('0', 3) + "  " + kestrel.getProgramName (i), i + 1);
    presetBox.setSelectedId (kestrel.getCurrentProgram() + 1, juce::dontSendNotification);
    if (kestrel.programName.isNotEmpty() && kestrel.programName != kestrel.getProgramName (kestrel.getCurrentProgram()))
        presetBox.setText (kestrel.programName, juce::dontSendNotification);
}

void KestrelEditor::stepProgram (int delta)
{
    const int n = kestrel.getNumPrograms();
    if (n <= 0)
        return;
    kestrel.setCurrentProgram (((kestrel.getCurrentProgram() + delta) % n + n) % n);
    refreshPresetBox();
}

void KestrelEditor::addControl (const juce::String& section, std::unique_ptr<juce::Component> control)
{
    canvas.addAndMakeVisible (*control);
    controlsBySection[section].push_back (control.get());
    controls.push_back (std::move (control));
}

void KestrelEditor::addKnob (const juce::String& section, int index, const juce::String& label)
{
    static const std::set<int> bipolar { 4, 5, 6, 15, 16, 17, 22, 23, 24, 25, 27, 28, 29, 32, 33, 34, 37, 38, 39, 60, 68, 69, 70 };
    addControl (section, std::make_unique<Knob> (kestrel, index, label, bipolar.count (index) > 0));
}

void KestrelEditor::addChoice (const juce::String& section, int index, const juce::String& label,
                               const juce::StringArray& options, int steps)
{
    addControl (section, std::make_unique<Choice> (kestrel, index, label, options, steps));
}

void KestrelEditor::addSwitch (const juce::String& section, int index, const juce::String& label)
{
    addControl (section, std::make_unique<Switch> (kestrel, index, label));
}

void KestrelEditor::placeSection (const juce::String& title, juce::Rectangle<int> r, int columns)
{
    for (auto& s : sections)
        if (s->getName() == title)
            s->setBounds (r);
    const auto& list = controlsBySection[title];
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->setBounds (r.getX() + 12 + (int) (i % (size_t) columns) * 86, r.getY() + 32 + (int) (i / (size_t) columns) * 98,
                            86, 98);
}

void KestrelEditor::layoutControls()
{
    themeButton.setBounds (14, 8, 269, 95);
    presetBox.setBounds (308, 18, 614, 38);
    prevButton.setBounds (930, 18, 36, 38);
    nextButton.setBounds (972, 18, 36, 38);
    loadButton.setBounds (1022, 18, 96, 38);
    savePresetButton.setBounds (1126, 18, 120, 38);
    saveBankButton.setBounds (1254, 18, 112, 38);
    randomLabel.setBounds (308, 64, 124, 36);
    kindBox.setBounds (432, 64, 220, 36);
    randomButton.setBounds (662, 64, 110, 36);
    strengthLabel.setBounds (798, 64, 160, 36);
    strengthSlider.setBounds (958, 68, 170, 28);
    mutateButton.setBounds (1138, 64, 110, 36);
    sizeBox.setBounds (1266, 64, 100, 36);
    placeSection ("Oscillators", { 12, 118, 282, 334 }, 3);
    placeSection ("Unison", { 304, 118, 196, 334 }, 2);
    placeSection ("Filter", { 510, 118, 282, 334 }, 3);
    placeSection ("Amp", { 802, 118, 282, 334 }, 3);
    placeSection ("Global", { 1094, 118, 284, 334 }, 3);
    placeSection ("Envelope 1", { 12, 462, 368, 334 }, 4);
    placeSection ("Envelope 2", { 390, 462, 368, 334 }, 4);
    placeSection ("LFOs", { 768, 462, 610, 334 }, 5);
    placeSection ("Arpeggiator", { 12, 806, 282, 240 }, 3);
    placeSection ("Trance Gate", { 304, 806, 454, 240 }, 5);
    controls.back()->setBounds (320, 954, 422, 40);
    placeSection ("Delay", { 768, 806, 282, 240 }, 3);
    placeSection ("Reverb", { 1060, 806, 318, 240 }, 3);
}

void KestrelEditor::showLoadDialog()
{
    chooser = std::make_unique<juce::FileChooser> ("Load a Kestrel preset or bank", juce::File(), "*.xml;*.fxp;*.fxb");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<KestrelEditor> (this)] (const juce::FileChooser& fc) {
                              if (safe == nullptr || fc.getResult() == juce::File())
                                  return;
                              safe->loadFrom (fc.getResult());
                          });
}

void KestrelEditor::loadFrom (const juce::File& file)
{
    juce::String error;
    const bool ok = file.hasFileExtension ("xml") ? kestrel.loadXmlPresetFile (file, error) : kestrel.loadFxFile (file, error);
    if (! ok)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Kestrel", error);
    refreshPresetBox();
}

void KestrelEditor::showSaveMenu (bool wholeBank)
{
    juce::PopupMenu menu;
    menu.addItem (1, wholeBank ? "Kestrel bank (.xml)" : "Kestrel preset (.xml)");
    menu.addItem (2, wholeBank ? "VST2 bank (.fxb)" : "VST2 preset (.fxp)");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (wholeBank ? &saveBankButton : &savePresetButton),
                        [safe = juce::Component::SafePointer<KestrelEditor> (this), wholeBank] (int choice) {
                            if (safe == nullptr || choice == 0)
                                return;
                            const bool vst2 = choice == 2;
                            const auto pattern = vst2 ? (wholeBank ? "*.fxb" : "*.fxp") : "*.xml";
                            safe->chooser = std::make_unique<juce::FileChooser> ("Save", juce::File(), pattern);
                            safe->chooser->launchAsync (
                                juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                                [safe, wholeBank, vst2] (const juce::FileChooser& fc) {
                                    if (safe != nullptr && fc.getResult() != juce::File())
                                        safe->saveTo (fc.getResult(), wholeBank, vst2);
                                });
                        });
}

void KestrelEditor::saveTo (const juce::File& file, bool wholeBank, bool vst2)
{
    const auto target = file.withFileExtension (vst2 ? (wholeBank ? "fxb" : "fxp") : "xml");
    bool ok = false;
    if (vst2)
        ok = wholeBank ? kestrel.writeBankFxb (target) : kestrel.writeProgramFxp (target);
    else
        ok = wholeBank ? kestrel.writeBankXml (target) : kestrel.writePresetXml (target);
    if (! ok)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Kestrel",
                                                "Could not write " + target.getFullPathName());
    refreshPresetBox();
}
} // namespace brvl_kestrel
