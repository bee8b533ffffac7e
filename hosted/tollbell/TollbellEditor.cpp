/*
 * Binds the panel's controls to one engine's parameter set at a time and lays them out at a fixed
 * base size that a transform scales. An engine change goes through bindToEngine, which remakes the
 * attachments under the new id prefix, hands the prefix to the strips and ends in
 * setPerResonatorMode. That call leads to applyEditorSize and resized, where the scale is worked
 * out from the width and stored. tick compares the raw parameters with boundEngine and
 * perResonator, so a change made outside the panel takes the same path. The file dialogs answer
 * later, through lambdas that hold a SafePointer to the editor.
 */
#include "hosted/tollbell/TollbellEditor.h"

#include "engine/ReadableColour.h"
#include "hosted/tollbell/TollbellPresets.h"

#include <cmath>

namespace brvl_tollbell
{
namespace
{
constexpr int columnWidth = 100, gap = 8, captionHeight = 14, boxHeight = 24, knobHeight = 90;

// A cut from the top that never takes more than what remains.
juce::Rectangle<int> cutTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (std::min (height, area.getHeight()));
}

void setColours (juce::LookAndFeel& lf)
{
    const juce::Colour cyan (0xff00d4ff), slate (0xff505860), grey (0xff808080), black (0xff000000);
    lf.setColour (juce::Slider::thumbColourId, cyan);
    lf.setColour (juce::Slider::rotarySliderFillColourId, cyan);
    lf.setColour (juce::Slider::rotarySliderOutlineColourId, slate);
    lf.setColour (juce::Slider::textBoxTextColourId, black);
    lf.setColour (juce::Slider::textBoxOutlineColourId, grey);
    lf.setColour (juce::ToggleButton::tickColourId, cyan);
    lf.setColour (juce::ToggleButton::tickDisabledColourId, grey);
    lf.setColour (juce::ToggleButton::textColourId, black);
    lf.setColour (juce::Label::textColourId, black);
    lf.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xffffff00));
    lf.setColour (juce::ComboBox::outlineColourId, slate);
    lf.setColour (juce::ComboBox::textColourId, black);
    // What shows a value on the pale panels (0xffc8d0d8 at their darkest):
    // a knob's dot, a check box's tick and an empty box's outline. The cyan
    // reads on the slate track, not there, and the grey at 2.5:1: each takes
    // its own hue just dark enough to read at 3:1 on the panel. A list's
    // arrow, the look's white at 0.9, likewise on the yellow box.
    const juce::Colour panel (0xffc8d0d8);
    // A second setColour on the same id replaces the first, so these calls must stay below the
    // plain colours above. The rotary fill is not repeated and keeps the plain cyan.
    lf.setColour (juce::Slider::thumbColourId, brimvale::readableOn (cyan, panel));
    lf.setColour (juce::ToggleButton::tickColourId, brimvale::readableOn (cyan, panel));
    lf.setColour (juce::ToggleButton::tickDisabledColourId, brimvale::readableOn (grey, panel));
    lf.setColour (juce::ComboBox::arrowColourId,
                  brimvale::readableOn (juce::Colours::white.withAlpha (0.9f), juce::Colour (0xffffff00), 3.0f, false)
                      .withAlpha (1.0f));
}
} // namespace

TollbellAudioProcessorEditor::TollbellAudioProcessorEditor (TollbellAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setColours (lookAndFeel);
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (content);
    // The content takes no clicks itself but its children do, so a click between controls falls
    // through to the editor.
    content.setInterceptsMouseClicks (false, true);
    content.addAndMakeVisible (logo);

    // Item ids start at 1 while the parameters count choices from 0, hence the "- 1" and "+ 1"
    // wherever an id is read or set. The lists must be filled before their attachments are made,
    // because an attachment selects an item by index as soon as it exists.
    filterSwitch.addItemList ({ "Off", "On" }, 1);
    filterType.addItemList ({ "Lowpass", "Highpass", "Bandpass", "Notch" }, 1);
    engineBox.addItemList (engineNames(), 1);
    resModeBox.addItemList ({ "Global", "Individual" }, 1);
    shapeBox.addItemList ({ "Full", "Odd" }, 1);

    // The captions sit in rows 14 pixels high right above their boxes and
    // knobs: in the knobs' own caption font (12) their descenders stay in
    // the row rather than hang onto the box below.
    for (auto* caption : { &filterCaption, &typeCaption, &frequencyCaption, &smoothCaption, &engineCaption,
                           &resModeCaption, &shapeCaption, &colourCaption, &decayCaption, &widthCaption, &gainCaption,
                           &mixCaption, &chorusCaption, &lfoRateCaption, &lfoDepthCaption, &statusLabel })
        caption->setFont (juce::Font (12.0f));

    // A slider attachment replaces the range with its parameter's own, so the ranges set here last
    // only for a knob whose parameter attach does not find.
    frequencyKnob.setRange (20.0, 20000.0, 1.0);
    colourKnob.setRange (0.0, 100.0, 0.1);
    decayKnob.setRange (0.0, 100.0, 0.1);
    widthKnob.setRange (0.0, 100.0, 1.0);
    widthKnob.setTextValueSuffix (" %");
    gainKnob.setRange (-48.0, 12.0, 0.1);
    gainKnob.setTextValueSuffix (" dB");
    mixKnob.setRange (0.0, 100.0, 0.1);
    mixKnob.setTextValueSuffix (" %");
    chorusKnob.setTextValueSuffix (" %");
    lfoRateKnob.setTextValueSuffix (" Hz");
    lfoDepthKnob.setTextValueSuffix (" c");

    for (auto* c : std::initializer_list<juce::Component*> {
             &filterCaption, &filterSwitch,  &typeCaption, &filterType,     &frequencyCaption, &frequencyKnob,
             &midiToggle,    &engineCaption, &engineBox,   &resModeCaption, &resModeBox,       &shapeCaption,
             &shapeBox,      &colourCaption, &colourKnob,  &decayCaption,   &decayKnob,        &constToggle,
             &statusLabel,   &saveButton,    &loadButton,  &widthCaption,   &widthKnob,        &gainCaption,
             &gainKnob,      &mixCaption,    &mixKnob,     &wetOnlyToggle })
        content.addAndMakeVisible (c);
    // Added without being shown: bindToEngine decides their visibility. Adding them here with
    // addAndMakeVisible would be undone or confirmed there anyway.
    for (auto* c : crispOnlyControls())
        content.addChildComponent (c);
    for (int i = 0; i < numResonators; ++i)
    {
        strips[(size_t) i] = std::make_unique<TollbellChannel> (processor, i);
        content.addAndMakeVisible (*strips[(size_t) i]);
    }

    // The controls were made before they had a parent: let them all pick up
    // the editor's colours now.
    sendLookAndFeelChange();

    // These five ids carry no engine prefix, so they are attached once and bindToEngine leaves
    // them alone. The engine box is attached before its onChange is set, so its first selection
    // does not start a rebind while the constructor is still running.
    attach (engineAttachment, engineBox, "engine");
    attach (gainAttachment, gainKnob, "gain");
    attach (mixAttachment, mixKnob, "drywet");
    attach (wetOnlyAttachment, wetOnlyToggle, "wet_only");
    attach (midiAttachment, midiToggle, "midi_enabled");
    resModeBox.onChange = [this] { setPerResonatorMode (resModeBox.getSelectedId() == 2); };
    engineBox.onChange = [this] {
        // The box's attachment has set "engine" already.
        const int chosen = engineBox.getSelectedId() - 1;
        // Nothing selected gives id 0 and so -1, which is ignored. If tick has bound the engine
        // first, the box's own change arrives here with chosen equal to boundEngine and the work
        // is not done twice.
        if (chosen >= 0 && chosen != boundEngine)
            bindToEngine (chosen);
    };
    saveButton.onClick = [this] { openSaveDialog(); };
    loadButton.onClick = [this] { openLoadDialog(); };

    // Read before any size is applied, so every size set from here on uses
    // the stored scale and the stored value survives construction.
    scale = storedScale (processor.getValueTreeState().state);

    bindToEngine (processor.getEngine());
    setResizable (true, true);
    setConstrainer (&constrainer);
    // bindToEngine has applied the size once already. This pass runs with the constrainer
    // attached, and as the size stays the same it reaches the layout through the direct resized()
    // call.
    applyEditorSize();
    startTimer (100);
}

// The timer stops first, because tick dereferences the strips that are reset below. The
// constrainer and the look-and-feel are members of this class, while the base class keeps pointers
// to them and is destroyed later, so both pointers are cleared here. Attachments refer to controls
// and parameters and therefore go while both still exist.
TollbellAudioProcessorEditor::~TollbellAudioProcessorEditor()
{
    stopTimer();
    setConstrainer (nullptr);
    setLookAndFeel (nullptr);
    chooser.reset();
    for (auto* a :
         { &filterSwitchAttachment, &filterTypeAttachment, &engineAttachment, &resModeAttachment, &shapeAttachment })
        a->reset();
    for (auto* a : { &frequencyAttachment, &smoothAttachment, &colourAttachment, &decayAttachment, &widthAttachment,
                     &gainAttachment, &mixAttachment, &chorusAttachment, &lfoRateAttachment, &lfoDepthAttachment })
        a->reset();
    for (auto* a : { &midiAttachment, &constAttachment, &wetOnlyAttachment, &expDecayAttachment, &centreAttachment,
                     &oversampleAttachment })
        a->reset();
    for (auto& s : strips)
        s.reset();
}

// The void check matters because an absent property would convert to 0.0 and be held to 0.5,
// opening a new editor at half size. A stored 3.5 comes back as 2.0, and a NaN as 1.0.
double TollbellAudioProcessorEditor::storedScale (const juce::ValueTree& state)
{
    const auto stored = state.getProperty ("ui_scale");
    if (stored.isVoid())
        return 1.0;
    const double value = stored;
    return std::isfinite (value) ? juce::jlimit (minScale, maxScale, value) : 1.0;
}

// Binds a control to a parameter, or leaves it unbound with an empty slot when the state has no
// such id, so callers need not know which engine owns which parameter.
template <typename Attachment, typename Control>
void TollbellAudioProcessorEditor::attach (std::unique_ptr<Attachment>& slot, Control& control, const juce::String& id)
{
    auto& state = processor.getValueTreeState();
    // Assigning alone would build the new attachment while the old one still listens to the
    // control. The control's jump to the new parameter's value would then be written into the old
    // parameter, so the old attachment has to go first.
    slot.reset();
    if (state.getParameter (id) != nullptr)
        slot = std::make_unique<Attachment> (state, id, control);
}

// Returns the plain value, not the 0..1 one. A missing parameter and a non-finite value both give
// the fallback, which keeps the casts to int in tick well defined.
float TollbellAudioProcessorEditor::rawValue (const juce::String& id, float fallback) const
{
    const auto* value = processor.getValueTreeState().getRawParameterValue (id);
    const float v = value != nullptr ? value->load() : fallback;
    return std::isfinite (v) ? v : fallback;
}

// The constructor and bindToEngine both use this list, so a control placed only in the Crisp
// layout belongs here too, or it would keep its old bounds on screen under the other engines.
std::array<juce::Component*, 11> TollbellAudioProcessorEditor::crispOnlyControls() noexcept
{
    return { &smoothCaption, &smoothKnob,      &expDecayToggle, &chorusCaption, &chorusKnob,      &lfoRateCaption,
             &lfoRateKnob,   &lfoDepthCaption, &lfoDepthKnob,   &centreToggle,  &oversampleToggle };
}

// Examples: 1168 x 412 for a plain engine with shared settings, 1288 x 740 for Crisp with
// per-resonator ones. The sums in layoutControls depend on these sizes.
juce::Rectangle<int> TollbellAudioProcessorEditor::getBaseBounds() const noexcept
{
    const bool crisp = boundEngine == crispEngine;
    return { crisp ? 1288 : 1168, (crisp ? 456 : 412) + (perResonator ? 284 : 0) };
}

//==============================================================================
void TollbellAudioProcessorEditor::bindToEngine (int engine)
{
    // Set before anything else, since getBaseBounds, layoutControls and the engine box's onChange
    // all read it during the calls below. Out-of-range input is held to the first or last engine.
    boundEngine = engine < 0 ? 0 : std::min (engine, numEngines - 1);
    const auto p = engineIdPrefix (boundEngine);
    const bool crisp = boundEngine == crispEngine;

    // Every per-engine attachment is dropped, including the Crisp ones, which are not made again
    // for another engine and would otherwise go on writing to the Crisp set from hidden controls.
    for (auto* a : { &filterSwitchAttachment, &filterTypeAttachment, &shapeAttachment, &resModeAttachment })
        a->reset();
    for (auto* a : { &frequencyAttachment, &decayAttachment, &colourAttachment, &widthAttachment, &smoothAttachment,
                     &chorusAttachment, &lfoRateAttachment, &lfoDepthAttachment })
        a->reset();
    for (auto* a : { &constAttachment, &expDecayAttachment, &centreAttachment, &oversampleAttachment })
        a->reset();

    attach (filterSwitchAttachment, filterSwitch, p + "filter_enabled");
    attach (frequencyAttachment, frequencyKnob, p + "filter_freq");
    attach (filterTypeAttachment, filterType, p + "filter_type");
    attach (shapeAttachment, shapeBox, p + "mode");
    attach (decayAttachment, decayKnob, p + "decay");
    attach (constAttachment, constToggle, p + "const_mode");
    attach (colourAttachment, colourKnob, p + "color");
    attach (widthAttachment, widthKnob, p + "width");
    // Attaching can change the selection and so call setPerResonatorMode through onChange, before
    // the strips have their new prefix. The call at the end of this method settles the state.
    attach (resModeAttachment, resModeBox, p + "per_res_mode");
    if (crisp)
    {
        attach (smoothAttachment, smoothKnob, p + "smooth");
        attach (chorusAttachment, chorusKnob, p + "chorus");
        attach (lfoRateAttachment, lfoRateKnob, p + "lfo_rate");
        attach (lfoDepthAttachment, lfoDepthKnob, p + "lfo_depth");
        attach (expDecayAttachment, expDecayToggle, p + "exp_decay");
        attach (centreAttachment, centreToggle, p + "center_mode");
        attach (oversampleAttachment, oversampleToggle, p + "oversample_2x");
    }
    for (auto* c : crispOnlyControls())
        c->setVisible (crisp);

    for (auto& s : strips)
        s->bindToPrefix (p);
    // Called even when the flag is unchanged: onChange reports only a changed selection, and a
    // switch to or from Crisp needs the new base size that this call applies. The strips must be
    // bound to the prefix by now.
    setPerResonatorMode (rawValue (p + "per_res_mode", 0.0f) > 0.5f);
}

// Changes only what the screen shows. The parameter itself is written by the box's attachment,
// which is why tick can call this for a change that came from elsewhere.
void TollbellAudioProcessorEditor::setPerResonatorMode (bool on)
{
    perResonator = on;
    for (auto& s : strips)
        s->setPerResonatorMode (on);
    // While each resonator has its own, the bank-wide ones are out of play.
    for (auto* c : std::initializer_list<juce::Component*> { &decayKnob, &decayCaption, &constToggle, &colourKnob,
                                                             &colourCaption })
        setControlActive (*c, ! on);
    applyEditorSize();
}

void TollbellAudioProcessorEditor::applyEditorSize()
{
    const auto base = getBaseBounds();
    const int w = base.getWidth(), h = base.getHeight();
    constrainer.setFixedAspectRatio ((double) w / (double) h);
    // The factors 0.5 and 2 repeat minScale and maxScale and must change with them. For a base of
    // 1168 x 412 the limits are 584 x 206 and 2336 x 824.
    constrainer.setSizeLimits (juce::roundToInt (w * 0.5), juce::roundToInt (h * 0.5), w * 2, h * 2);
    const auto before = getBounds();
    setSize (juce::roundToInt (scale * w), juce::roundToInt (scale * h));
    // A base change that lands on the same outer size still needs its layout.
    if (getBounds() == before)
        resized();
}

void TollbellAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The lower colour is the panel colour that setColours measures its contrast against, so the
    // two must be changed together.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe0e8f0), 0.0f, 0.0f, juce::Colour (0xffc8d0d8), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();
}

void TollbellAudioProcessorEditor::resized()
{
    // Nothing is laid out before the editor has a size; a width of 0 would
    // otherwise store the smallest scale.
    if (getWidth() <= 0)
        return;
    const auto base = getBaseBounds();
    // The scale is taken back from the whole-pixel width, so dragging the window and setting a
    // size end in the same place. A scale of 0.77 on a base of 1288 gives 992 pixels and is kept
    // as about 0.7702.
    scale = juce::jlimit (minScale, maxScale, (double) getWidth() / (double) base.getWidth());
    content.setTransform (juce::AffineTransform::scale ((float) scale));
    content.setBounds (base);
    layoutControls();
    // Kept in the state tree, where storedScale finds it for the next editor. The null undo
    // manager keeps a resize out of the undo history.
    processor.getValueTreeState().state.setProperty ("ui_scale", scale, nullptr);
}

// Works in base pixels; the transform on the content does the scaling. Each column is cut from
// what the ones before it left, so the order of the cuts is the order on screen, and the strips
// share the remainder.
void TollbellAudioProcessorEditor::layoutControls()
{
    const bool crisp = boundEngine == crispEngine;
    auto area = content.getLocalBounds().reduced (10);

    auto captioned = [] (juce::Rectangle<int>& column, juce::Component& caption, juce::Component& control, int height) {
        caption.setBounds (cutTop (column, captionHeight));
        control.setBounds (cutTop (column, height));
        cutTop (column, gap);
    };

    auto left = area.removeFromLeft (columnWidth);
    captioned (left, filterCaption, filterSwitch, boxHeight);
    captioned (left, typeCaption, filterType, boxHeight);
    captioned (left, frequencyCaption, frequencyKnob, knobHeight);
    // The tightest column: with this knob the left column takes 434 of the 436 pixels inside the
    // Crisp margins. Anything taller needs a larger height in getBaseBounds, or cutTop will shrink
    // the last boxes.
    if (crisp)
        captioned (left, smoothCaption, smoothKnob, knobHeight);
    midiToggle.setBounds (cutTop (left, boxHeight));
    cutTop (left, gap);
    logo.setBounds (cutTop (left, 44).withSizeKeepingCentre (80, 40));
    cutTop (left, 4);
    engineCaption.setBounds (cutTop (left, captionHeight));
    engineBox.setBounds (cutTop (left, boxHeight));

    area.removeFromLeft (gap);
    auto resonance = area.removeFromLeft (columnWidth);
    captioned (resonance, resModeCaption, resModeBox, boxHeight);
    captioned (resonance, shapeCaption, shapeBox, boxHeight);
    captioned (resonance, colourCaption, colourKnob, knobHeight);
    captioned (resonance, decayCaption, decayKnob, knobHeight);
    constToggle.setBounds (cutTop (resonance, boxHeight));
    cutTop (resonance, gap);
    statusLabel.setBounds (cutTop (resonance, captionHeight));
    auto buttons = cutTop (resonance, boxHeight);
    saveButton.setBounds (buttons.removeFromLeft (48));
    buttons.removeFromLeft (4);
    loadButton.setBounds (buttons.removeFromLeft (48));
    area.removeFromLeft (gap);

    if (crisp)
    {
        // Taken from the right before the output column, which therefore sits to its left.
        auto column = area.removeFromRight (columnWidth);
        captioned (column, chorusCaption, chorusKnob, knobHeight);
        captioned (column, lfoRateCaption, lfoRateKnob, knobHeight);
        captioned (column, lfoDepthCaption, lfoDepthKnob, knobHeight);
        centreToggle.setBounds (cutTop (column, boxHeight));
        cutTop (column, gap);
        oversampleToggle.setBounds (cutTop (column, boxHeight));
        area.removeFromRight (gap);
    }

    auto output = area.removeFromRight (columnWidth);
    captioned (output, widthCaption, widthKnob, knobHeight);
    captioned (output, gainCaption, gainKnob, knobHeight);
    captioned (output, mixCaption, mixKnob, knobHeight);
    wetOnlyToggle.setBounds (cutTop (output, boxHeight));
    if (crisp)
    {
        cutTop (output, gap);
        expDecayToggle.setBounds (cutTop (output, boxHeight));
    }
    area.removeFromRight (gap);

    // At the base widths this is 824 / 7 = 117 pixels, or 836 / 7 = 119 for Crisp. The few pixels
    // left over by the integer division stay empty on the right.
    const int stripWidth = area.getWidth() / numResonators;
    for (auto& s : strips)
        s->setBounds (area.removeFromLeft (stripWidth).reduced (3));
}

//==============================================================================
void TollbellAudioProcessorEditor::tick()
{
    const int engine = juce::jlimit (0, numEngines - 1, (int) (rawValue ("engine", 0.0f) + 0.5f));
    if (engine != boundEngine)
        bindToEngine (engine);
    const auto p = engineIdPrefix (boundEngine);
    // Without a notification the box's attachment does not hear of this, so following the
    // parameter never writes it back.
    shapeBox.setSelectedId ((int) rawValue (p + "mode", 0.0f) + 1, juce::dontSendNotification);
    const bool on = rawValue (p + "per_res_mode", 0.0f) > 0.5f;
    // Only on a change, because the call applies the editor's size again.
    if (on != perResonator)
        setPerResonatorMode (on);
    for (auto& s : strips)
        s->refreshMidiNote();
    // The text falls back after statusTicks steps, 30 x 100 ms = 3 seconds. A new status restarts
    // the count.
    if (statusCountdown > 0 && --statusCountdown == 0)
        statusLabel.setText ("Preset", juce::dontSendNotification);
}

void TollbellAudioProcessorEditor::showStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusCountdown = statusTicks;
}

//==============================================================================
void TollbellAudioProcessorEditor::completeSave (const juce::File& chosen,
                                                 const brimvale::plugins::OverwriteQuestion& ask)
{
    // The processor outlives this editor, so an answer that comes after the
    // editor has gone writes nothing rather than reaching a processor that
    // may have gone with it.
    juce::Component::SafePointer<TollbellAudioProcessorEditor> safe (this);
    completePresetSave (
        processor, chosen,
        [safe] (const juce::String& status) {
            if (safe != nullptr)
                safe->showStatus (status);
        },
        [safe, ask] (const juce::File& existing, std::function<void (bool)> answer) {
            // Captured by copy, since the reference passed in may be gone when the question is
            // put. With no question to ask, answer is not called at all, so no consent to replace
            // is ever given.
            if (! ask)
                return;
            ask (existing, [safe, answer] (bool replace) { answer (replace && safe != nullptr); });
        });
}

void TollbellAudioProcessorEditor::completeLoad (const juce::File& chosen)
{
    const auto status = completePresetLoad (processor, chosen);
    if (status.isEmpty())
        return;
    showStatus (status);
    // Compares the exact text that completePresetLoad returns, so the wording there and here must
    // agree. Rebinding even to the same engine brings the per-resonator layout up to date at once
    // rather than on the next tick.
    if (status == "Loaded")
        bindToEngine (processor.getEngine());
}

juce::File TollbellAudioProcessorEditor::dialogFolder()
{
    const auto folder = TollbellAudioProcessor::getPresetFolder();
    return folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void TollbellAudioProcessorEditor::openSaveDialog()
{
    // Held in a member because the chooser must live until its callback has run. A cancelled
    // dialog also calls back, with an empty File.
    chooser = std::make_unique<juce::FileChooser> ("Save Tollbell preset", dialogFolder(), "*.xml");
    juce::Component::SafePointer<TollbellAudioProcessorEditor> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safe] (const juce::FileChooser& fc) {
                              if (safe != nullptr)
                                  safe->completeSave (fc.getResult());
                          });
}

void TollbellAudioProcessorEditor::openLoadDialog()
{
    chooser = std::make_unique<juce::FileChooser> ("Load Tollbell preset", dialogFolder(), "*.xml");
    juce::Component::SafePointer<TollbellAudioProcessorEditor> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe] (const juce::FileChooser& fc) {
                              if (safe != nullptr)
                                  safe->completeLoad (fc.getResult());
                          });
}
} // namespace brvl_tollbell
