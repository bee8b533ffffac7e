/*
 * Builds the synthesizer's window on a fixed-size canvas that is scaled to fit, and keeps it in
 * step with the processor. Voice controls are attached to host parameters by their index in the
 * voice data, while the pictures, display and operator readouts pull their values through
 * callbacks. Bank and program choices go to the processor as selections; syncBankSelection brings
 * its state back into the boxes, with the updating flag stopping that from counting as a user's
 * choice. The effects page and the voice page share the same area, so visibility goes through
 * showEffectsPage and selectOperator together.
 */
#include "hosted/opaltone/OpaltoneEditor.h"

#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/voice/OpaltoneParameters.h"

#include <cmath>

namespace brvl_opaltone
{
namespace
{
const juce::Colour editorBackground (0xff211d18), romLoaded (0xff7fd39b), romMissing (0xffe0912f);

// Entry n belongs to operator n + 1. The blocks are 21 values long and run from operator 6 to
// operator 1, with the level at place 16 in each: operator 6 has 16, operator 1 has 5 * 21 + 16 =
// 121.
std::array<int, 6> outputLevelsOf (const Vced& v)
{
    // Operator 1's block is the last of the six.
    return { v[121], v[100], v[79], v[58], v[37], v[16] };
}
} // namespace

OpaltoneEditor::OpaltoneEditor (OPLTAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), opaltone (processor)
{
    setLookAndFeel (&look);
    content.setSize (designWidth, designHeight);
    addAndMakeVisible (content);

    title.setText ("Opaltone", juce::dontSendNotification);
    title.setFont (juce::Font (22.0f, juce::Font::bold));
    title.getProperties().set (opltui::keepFontProperty(), true);
    title.setBorderSize ({ 0, 2, 0, 0 });
    title.setColour (juce::Label::textColourId, juce::Colour (0xffe0912f));
    title.setMinimumHorizontalScale (0.85f);
    content.addAndMakeVisible (title);

    // Bank and program: filled before their actions are attached.
    bankBox.setTitle ("Bank");
    programBox.setTitle ("Program");
    updating = true;
    syncBankSelection();
    updating = false;
    // A bank chosen by the user also loads its first voice. While updating is set the boxes are
    // being filled from the processor, and acting on that would replace the voice in use.
    bankBox.onChange = [this] {
        if (! updating)
            refreshVoiceList (true);
    };
    programBox.onChange = [this] {
        if (updating)
            return;
        // Item ids start at 1 because a combo box reports 0 for no selection; id 5 therefore
        // selects voice 4.
        const int p = programBox.getSelectedId();
        if (p <= 0)
            return;
        if (bankBox.getSelectedId() == userBankId)
            opaltone.selectUserVoice (p - 1);
        else
            opaltone.selectBankVoice (bankBox.getSelectedId() - 1, p - 1);
    };
    for (auto* box : { &bankBox, &programBox })
        content.addAndMakeVisible (*box);

    const std::pair<juce::TextButton*, const char*> headerButtons[] = {
        { &previousButton, "Previous program" },
        { &nextButton, "Next program" },
        { &initButton, "Load a blank INIT voice" },
        { &fileButton, "Import / export SysEx (.syx)" },
    };
    for (const auto& [button, tip] : headerButtons)
    {
        button->setTooltip (tip);
        button->setTitle (button == &previousButton || button == &nextButton ? juce::String (tip)
                                                                             : button->getButtonText());
        content.addAndMakeVisible (*button);
    }
    previousButton.onClick = [this] { stepProgram (-1); };
    nextButton.onClick = [this] { stepProgram (1); };
    initButton.onClick = [this] {
        Vced init;
        oplt::fillInitVoice (init);
        opaltone.setCurrentVoice (init);
    };
    fileButton.onClick = [this] { showFileMenu(); };
    romButton.setTitle ("ROM menu");
    romButton.setTooltip ("Load the Opaltone firmware ROM and factory voices");
    romButton.onClick = [this] { showRomMenu(); };
    content.addAndMakeVisible (romButton);

    buildFunctionPanel();
    updateRomIndicator();

    display.fillLines = [this] (char* line1, char* line2) { opaltone.getLcdText (line1, line2); };
    display.programNumber = [this] { return opaltone.getSelectedBankVoice() + 1; };
    // False only while a ROM is loaded and its engine has not booted yet. Without a ROM there is
    // no boot to wait for, so the display is ready at once.
    display.ready = [this] { return ! (opaltone.isRomLoaded() && ! opaltone.getEngineHost().isBooted()); };
    display.refresh();
    content.addAndMakeVisible (display);

    // The algorithm card: the knob shows algorithms 1..32 for the stored 0..31.
    bindVoiceSlider (algorithmCard.algorithmKnob, 134);
    // Both text functions are set after bindVoiceSlider because the JUCE attachment installs its
    // own pair when it is made and would overwrite these.
    algorithmCard.algorithmKnob.textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v) + 1); };
    // The inverse of the display: typing 32 stores 31. Text that parses to infinity or NaN leaves
    // the knob at its present value.
    algorithmCard.algorithmKnob.valueFromTextFunction = [&knob = algorithmCard.algorithmKnob] (const juce::String& t) {
        const double v = t.getDoubleValue() - 1.0;
        return std::isfinite (v) ? v : knob.getValue();
    };
    bindVoiceSlider (algorithmCard.feedbackKnob, 135);
    bindVoiceButton (algorithmCard.keySync, 136);
    // The diagram asks for the edited voice through these callbacks and holds no copy, so a
    // repaint is enough to bring it up to date.
    algorithmCard.diagram.algorithm = [this] { return (int) opaltone.getEditedVced()[134]; };
    algorithmCard.diagram.feedback = [this] { return (int) opaltone.getEditedVced()[135]; };
    algorithmCard.diagram.outputLevels = [this] { return outputLevelsOf (opaltone.getEditedVced()); };
    content.addAndMakeVisible (algorithmCard);

    const opltui::SliderFactory factory = [this] (const juce::String& caption, const juce::String& longName, int minimum,
                                                  int maximum, int index) {
        return makeParamSlider (caption, longName, minimum, maximum, index);
    };
    for (int n = 1; n <= 6; ++n)
    {
        // The second argument counts the blocks in stored order, the reverse of the operator
        // numbers: operator 1 gets 5 and operator 6 gets 0.
        operatorPanels.push_back (std::make_unique<opltui::OperatorPanel> (n, 6 - n, factory));
        // The output knobs are made in a later loop, so a readout asked for before then finds a
        // null pointer and falls back to 99.
        operatorPanels.back()->readouts.levelSource = [this, n] {
            const auto& knob = outputKnobs[(size_t) n - 1];
            return knob != nullptr ? (int) knob->slider.getValue() : 99;
        };
        content.addAndMakeVisible (*operatorPanels.back());
    }

    content.addAndMakeVisible (outputCard);
    for (int n = 1; n <= 6; ++n)
    {
        auto& button = operatorButtons[(size_t) n - 1];
        button.setButtonText ("OP " + juce::String (n));
        button.setTitle ("Operator " + juce::String (n));
        button.setClickingTogglesState (true);
        // One radio group makes the six buttons exclusive: turning one on turns the others off.
        button.setRadioGroupId (9001);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2f8a4e));
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        button.onClick = [this, n] { selectOperator (n - 1); };
        button.setLookAndFeel (&compactLook);
        content.addAndMakeVisible (button);
        auto& knob = outputKnobs[(size_t) n - 1];
        // Operator n's level sits 21 places below that of operator n - 1: 121 for operator 1, 58
        // for operator 4, 16 for operator 6. These must stay the same indices as in
        // outputLevelsOf, or the diagram and the knobs would show different values.
        knob = makeParamSlider ("", "OP" + juce::String (n) + " Output Level", 0, 99, 121 - 21 * (n - 1));
        knob->slider.setLookAndFeel (&compactLook);
        content.addAndMakeVisible (*knob);
    }

    envelopeView.voice = [this] { return opaltone.getEditedVced(); };
    envelopeView.operatorChosen = [this] (int op) { selectOperator (op); };
    content.addAndMakeVisible (envelopeView);

    globalPanel = std::make_unique<opltui::GlobalPanel> (factory, [this] (juce::Button& b, int index) {
        bindVoiceButton (b, index);
    });
    content.addAndMakeVisible (*globalPanel);
    effectsPanel = std::make_unique<opltui::FxPanel> (opaltone.getParameterTree(), opltui::RackForm::opaltone);
    // Added without being made visible, since it lies over the voice page; showEffectsPage decides
    // when it appears.
    content.addChildComponent (*effectsPanel);

    fxButton.setClickingTogglesState (true);
    fxButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffe0912f));
    fxButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff211d18));
    fxButton.setTitle ("Effects page");
    fxButton.setTooltip ("Show the global effects (chorus, delay, phaser, reverb)");
    // The button toggles itself before onClick runs, so its state is already the page being asked
    // for.
    fxButton.onClick = [this] { showEffectsPage (fxButton.getToggleState()); };
    content.addAndMakeVisible (fxButton);

    keyboard = std::make_unique<opltui::SoundingKeyboard> (opaltone.keyboardState, opaltone.soundingNotes);
    content.addAndMakeVisible (*keyboard);

    // These calls need the panels, knobs and effects rack made above, as they use them without
    // null checks.
    selectOperator (0);
    showEffectsPage (false);
    syncVoiceControls();
    refreshStatus();
    opaltone.addChangeListener (this);
    // Sizing comes last because it leads to resized, which places the keyboard, panels and output
    // knobs without checking that they exist.
    setResizable (true, true);
    setResizeLimits (960, 480, 2400, 1600);
    setSize (designWidth, designHeight);
}

OpaltoneEditor::~OpaltoneEditor()
{
    // Unregistering comes first, so no change message reaches an editor that is partly taken down.
    // The looks are then detached, because a JUCE component must not keep pointing to a look that
    // has been destroyed.
    opaltone.removeChangeListener (this);
    for (auto& b : operatorButtons)
        b.setLookAndFeel (nullptr);
    for (auto& k : outputKnobs)
        k->slider.setLookAndFeel (nullptr);
    // The function row's watchers and double-click listeners go before the controls they serve.
    plainAttachments.clear();
    for (auto& c : functionControls)
        for (auto& listener : resetListeners)
            c->removeMouseListener (listener.get());
    for (auto& c : functionControls)
        c->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
std::unique_ptr<opltui::ParamSlider> OpaltoneEditor::makeParamSlider (const juce::String& caption,
                                                                     const juce::String& longName, int minimum,
                                                                     int maximum, int index)
{
    // The slider is bound before it is handed out, so a caller only has to place it and keep it
    // alive. The attachment refers to the slider by reference, and must therefore be gone before
    // the slider is.
    auto s = std::make_unique<opltui::ParamSlider> (caption, longName, minimum, maximum, index);
    bindVoiceSlider (s->slider, index);
    return s;
}

// Null when the parameter tree has no parameter for this index; both bind methods then leave their
// control unattached.
juce::RangedAudioParameter* OpaltoneEditor::voiceParameter (int index)
{
    return opaltone.getParameterTree().getParameter (makeIndexedParamId (index));
}

void OpaltoneEditor::bindVoiceSlider (juce::Slider& slider, int index)
{
    auto* parameter = voiceParameter (index);
    if (parameter == nullptr)
        return;
    // The list owns the attachment, which links slider and parameter both ways for as long as it
    // lives. The null argument means that changes go to no undo manager.
    sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr));
    Vced init;
    oplt::fillInitVoice (init);
    // A double click returns to the INIT voice's value at the same index, the voice that the INIT
    // button loads as a whole.
    slider.setDoubleClickReturnValue (true, init[(size_t) index]);
}

void OpaltoneEditor::bindVoiceButton (juce::Button& button, int index)
{
    if (auto* parameter = voiceParameter (index))
        buttonAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (*parameter, button, nullptr));
}

void OpaltoneEditor::syncVoiceControls()
{
    // The knobs follow their parameters; the pictures drawn from the voice follow here.
    envelopeView.refresh();
    algorithmCard.diagram.repaint();
    content.repaint();
}

//==============================================================================
void OpaltoneEditor::selectOperator (int index)
{
    // Out-of-range operators are clamped, so the arrays below are indexed within 0..5 whatever the
    // caller passes.
    const int next = juce::jlimit (0, 5, index);
    const bool changed = next != selectedOperator;
    selectedOperator = next;
    for (int n = 0; n < 6; ++n)
    {
        // On the effects page no operator panel shows, yet the choice is still remembered for the
        // way back.
        operatorPanels[(size_t) n]->setVisible (n == selectedOperator && ! effectsPage);
        // Set silently, as a notification could call the button's onClick and re-enter this
        // method.
        operatorButtons[(size_t) n].setToggleState (n == selectedOperator, juce::dontSendNotification);
    }
    // The view keeps its own copy of the selection, so it is compared as well: it may differ even
    // when the editor's index has not changed.
    if (changed || envelopeView.selectedOperator != selectedOperator)
    {
        envelopeView.selectedOperator = selectedOperator;
        envelopeView.repaint();
    }
}

void OpaltoneEditor::showEffectsPage (bool on)
{
    // Must be stored before selectOperator runs below, since that method reads it to decide
    // whether an operator panel may show.
    effectsPage = on;
    for (juce::Component* c : { (juce::Component*) &outputCard, (juce::Component*) &envelopeView,
                                (juce::Component*) &algorithmCard, (juce::Component*) globalPanel.get() })
        c->setVisible (! on);
    for (int n = 0; n < 6; ++n)
    {
        operatorButtons[(size_t) n].setVisible (! on);
        outputKnobs[(size_t) n]->setVisible (! on);
    }
    effectsPanel->setVisible (on);
    // Called with the present operator only to work out the panels' visibility again for the new
    // page.
    selectOperator (selectedOperator);
    fxButton.setToggleState (on, juce::dontSendNotification);
}

void OpaltoneEditor::updateRomIndicator()
{
    const bool loaded = opaltone.isRomLoaded();
    romButton.setColour (juce::TextButton::textColourOffId, loaded ? romLoaded : romMissing);
    romButton.setTooltip (loaded ? "Firmware ROM loaded - running the bit-accurate engine"
                                 : "No firmware ROM - running the native FM engine. Click to load opaltone.bin.");
    // The constructor reaches this through syncBankSelection before it builds the function panel,
    // so the knob may not exist yet; a second call after the panel is built applies the dimming.
    // The alpha changes only the look, and the knob still responds.
    if (dcBlockKnob != nullptr)
        dcBlockKnob->setAlpha (loaded ? 0.4f : 1.0f);
    romButton.repaint();
}

//==============================================================================
void OpaltoneEditor::rebuildBankMenu()
{
    // The user bank's label lives only in the box here, so it and the selection are read before
    // clear wipes them.
    const auto userText = bankBox.indexOfItemId (userBankId) >= 0 ? bankBox.getItemText (bankBox.indexOfItemId (userBankId))
                                                                   : juce::String();
    const int selected = bankBox.getSelectedId();
    bankBox.clear (juce::dontSendNotification);
    if (opaltone.getRomStore().hasFactoryVoices())
    {
        // Ids are bank index plus one, 1..9, the same shift that the selection code takes off
        // again.
        for (int b = 0; b < 9; ++b)
            bankBox.addItem (opaltone.getRomStore().bankName (b), b + 1);
    }
    else
        bankBox.addItem ("STARTER", 1);
    if (userText.isNotEmpty())
        bankBox.addItem (userText, userBankId);
    // Keeps the earlier choice if its entry still exists, otherwise falls back to the first bank,
    // as when bank 7 was selected and only STARTER remains.
    bankBox.setSelectedId (bankBox.indexOfItemId (selected) >= 0 ? selected : 1, juce::dontSendNotification);
}

// Fills the program list from the chosen bank. With apply false only the names change; with apply
// true the bank's first voice is also selected in the processor.
void OpaltoneEditor::refreshVoiceList (bool apply)
{
    const bool user = bankBox.getSelectedId() == userBankId && opaltone.hasUserBank();
    // Held to the nine bank indices because the box may report 0 for no selection, which would
    // give -1, or the user entry when no user bank is there.
    const int source = juce::jlimit (0, 8, bankBox.getSelectedId() - 1);
    std::array<Vced, bankSize> voices;
    if (user)
        voices = opaltone.getBank();
    else
    {
        const auto packed = opaltone.getRomStore().bankData (source);
        for (int v = 0; v < bankSize; ++v)
            voices[(size_t) v] = oplt::voiceFromBank (packed, v);
    }
    programBox.clear (juce::dontSendNotification);
    // Names are prefixed with a two-digit number from 01, while the voices themselves count from
    // 0.
    for (int v = 0; v < bankSize; ++v)
        programBox.addItem (juce::String (v + 1).paddedLeft ('0', 2) + " " + vcedName (voices[(size_t) v]), v + 1);
    if (! apply)
        return;
    programBox.setSelectedId (1, juce::dontSendNotification);
    if (user)
        opaltone.selectUserVoice (0);
    else
        opaltone.selectBankVoice (source, 0);
}

// Brings the boxes in line with the processor. The order matters: the bank is selected before the
// program list is filled, because refreshVoiceList reads the bank box, and the program is selected
// after, because filling clears the selection.
void OpaltoneEditor::syncBankSelection()
{
    updateRomIndicator();
    // The old value is put back at the end instead of false, so a caller that had set the flag
    // itself, as the constructor does, stays guarded after this returns.
    const bool was = updating;
    updating = true;
    rebuildBankMenu();
    if (opaltone.hasUserBank())
    {
        const auto name = opaltone.getBankName().isNotEmpty() ? opaltone.getBankName() : juce::String ("bank");
        // The entry takes the bank's name each time: a bank named anew by the
        // processor (a restored state) would otherwise show its old name.
        if (bankBox.indexOfItemId (userBankId) < 0)
            bankBox.addItem ("USER: " + name, userBankId);
        else
            bankBox.changeItemText (userBankId, "USER: " + name);
    }
    if (opaltone.isUserBankActive())
        bankBox.setSelectedId (userBankId, juce::dontSendNotification);
    else
        bankBox.setSelectedId (bankBox.indexOfItemId (opaltone.getBankIndex() + 1) >= 0 ? opaltone.getBankIndex() + 1 : 1,
                               juce::dontSendNotification);
    refreshVoiceList (false);
    programBox.setSelectedId (opaltone.getSelectedBankVoice() + 1, juce::dontSendNotification);
    updating = was;
    // Redraws the voice pictures only when the state version has moved since the last look, not on
    // every bank update.
    if (shownVersion != opaltone.getStateVersion())
    {
        shownVersion = opaltone.getStateVersion();
        syncVoiceControls();
    }
    refreshStatus();
}

void OpaltoneEditor::stepProgram (int step)
{
    // Stepping wraps at both ends: back from voice 0 gives -1 and lands on bankSize - 1, and
    // forward from there lands on 0.
    int next = opaltone.getSelectedBankVoice() + step;
    if (next < 0)
        next = bankSize - 1;
    if (next >= bankSize)
        next = 0;
    if (bankBox.getSelectedId() == userBankId)
        opaltone.selectUserVoice (next);
    else
        opaltone.selectBankVoice (opaltone.getBankIndex(), next);
}

//==============================================================================
void OpaltoneEditor::refreshStatus()
{
    // The display is refreshed on every call, since its text can change while the status does not.
    // The ROM indicator and the full repaint wait for a new status text.
    const auto now = opaltone.getStatusText();
    display.refresh();
    if (now == status)
        return;
    status = now;
    updateRomIndicator();
    repaint();
    content.repaint();
}

void OpaltoneEditor::paint (juce::Graphics& g) { g.fillAll (editorBackground); }

void OpaltoneEditor::resized()
{
    // An editor without an area would give a meaningless scale, so the layout waits for a real
    // size.
    if (getWidth() < 1 || getHeight() < 1)
        return;
    // The smaller ratio keeps the proportions and the spare room is split evenly: a window twice
    // the design width at the design height keeps scale 1, with half a design width free on each
    // side.
    const float scale = juce::jmax (0.05f, juce::jmin ((float) getWidth() / (float) designWidth,
                                                       (float) getHeight() / (float) designHeight));
    const float x = ((float) getWidth() - (float) designWidth * scale) / 2.0f;
    const float y = ((float) getHeight() - (float) designHeight * scale) / 2.0f;
    content.setTransform (juce::AffineTransform::scale (scale).translated (x, y));

    // Header: the display at the right; to its left the top row (title, FX,
    // bank and voice, then the stepping and file buttons from the right edge)
    // over the function row.
    display.setBounds (792, 8, 380, 78);
    // The measured text width plus 2 for the border and 6 to spare, held to 90..170 so the boxes
    // placed after it keep their room.
    const int titleWidth =
        juce::jlimit (90, 170, (int) std::ceil (title.getFont().getStringWidthFloat (title.getText())) + 2 + 6);
    title.setBounds (8, 8, titleWidth, 32);
    fxButton.setBounds (title.getRight() + 6, 8, 44, 32);
    bankBox.setBounds (fxButton.getRight() + 10, 8, 140, 32);
    romButton.setBounds (748, 8, 34, 32);
    fileButton.setBounds (672, 8, 70, 32);
    initButton.setBounds (606, 8, 58, 32);
    nextButton.setBounds (564, 8, 32, 32);
    previousButton.setBounds (528, 8, 32, 32);
    // The program box takes what is left up to x = 522, 6 short of the previous button. A title
    // 120 wide puts the bank box at 188..328, leaving the program box 334..522, which is 188 wide.
    programBox.setBounds (bankBox.getRight() + 6, 8, juce::jmax (0, 522 - (bankBox.getRight() + 6)), 32);
    layOutFunctionStrip ({ 8, 52, 774, 30 });

    // Body: the keyboard at the bottom; the operator card, envelopes and
    // algorithm on the left; the selected operator over the global panel on
    // the right.
    keyboard->setBounds (8, 514, 1164, 72);
    outputCard.setBounds (8, 94, 330, 106);
    for (int n = 0; n < 6; ++n)
    {
        // Three columns 108 apart and two rows 40 apart: n = 4 is column 1, row 1, at 122, 162.
        // Its button is 65 wide, then a gap of 3 and the 34 wide knob at x = 190.
        const int cx = 14 + (n % 3) * 108, cy = 122 + (n / 3) * 40;
        const int cellWidth = n % 3 == 2 ? 330 - 12 - 2 * 108 : 102;
        operatorButtons[(size_t) n].setBounds (cx, cy, cellWidth - 34 - 3, 34);
        outputKnobs[(size_t) n]->setBounds (cx + cellWidth - 34, cy, 34, 34);
    }
    envelopeView.setBounds (8, 208, 330, 122);
    algorithmCard.setBounds (8, 338, 330, 168);
    // The operator panels share one place, as selectOperator shows at most one of them.
    for (auto& panel : operatorPanels)
        panel->setBounds (346, 94, 826, 236);
    globalPanel->setBounds (346, 338, 826, 168);
    // Covers the whole body from 94 to 506, ending above the keyboard, which therefore stays
    // playable on the effects page.
    effectsPanel->setBounds (8, 94, 1164, 412);
}
} // namespace brvl_opaltone
