/*
 * Implements the settings panels of the advanced page and the page that places them. A user's
 * change arrives in buttonClicked or sliderValueChanged and is carried on to the MIDI manager, the
 * engine or the surrounding frame, while loaded values arrive in setAllValues and update what the
 * panels show. Panels find their synth or frame by searching their parents, so those steps do
 * nothing while a panel is outside one. The page copies its upper rows from linked oscillator
 * sections, so these must be linked and laid out before the page is.
 */
#include "hosted/lumaro/interface/sections/AdvancedPage.h"

#include "engine/FileBytes.h"
#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/sections/OscillatorSection.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/synth/MidiManager.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
const std::string kPriorityNames[] = { "Newest", "Oldest", "Highest", "Lowest", "Round Robin" };
const std::string kOverrideNames[] = { "Kill", "Steal" };
// The position is the selector's value: 0 is semitones and 1 is Hz, matching the hz_frequency
// setting.
const std::string kUnitNames[] = { "Semitones", "Hz" };
// The two skin lists describe the same values, short and long: value 1 is Custom in one and Load
// Custom Skin... in the other. Their order must stay in step.
const std::string kSkinNames[] = { "Default", "Custom" };
const std::string kSkinMenuNames[] = { "Default", "Load Custom Skin..." };
// Entry i describes the factor 1 << i that applyOversampling computes, so entry 3 is 8x.
const char* const kOversamplingTexts[OversampleSettings::kNumChoices] = { "1x (Draft)", "2x (Recommended)",
                                                                          "4x (High CPU)", "8x (Ultra CPU)" };
void useTextLook (SynthSlider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // A JUCE component refers to its look and feel without owning it, so the shared instance has
    // to outlive the slider.
    slider.setLookAndFeel (&TextLookAndFeel::instance());
}

// The array must hold at least count names. The caller owns the selector and still has to add it
// to a section.
std::unique_ptr<TextSelector> textSelector (const juce::String& name, const std::string* names, int count)
{
    auto selector = std::make_unique<TextSelector> (name);
    useTextLook (*selector);
    selector->setLongStringLookup (names, count);
    return selector;
}

// The order sets the layers: the container lies at the bottom, the children's backgrounds go over
// it and the border is drawn last, on top of both.
void paintPanel (SynthSection& section, juce::Graphics& g)
{
    section.paintContainer (g);
    section.paintHeadingText (g);
    section.paintKnobShadows (g);
    section.paintChildrenBackgrounds (g);
    section.paintBorder (g);
}
} // namespace

//==============================================================================
VoiceSettings::VoiceSettings() : SynthSection ("VOICE")
{
    // The panel lays its controls out below a title strip across its top,
    // so its heading is drawn there: sideways it would lie under them.
    setSidewaysHeading (false);
    mpe = SynthButton::create ("mpe_enabled");
    mpe->setButtonText ("MPE ENABLED");
    mpe->setLookAndFeel (&TextLookAndFeel::instance());
    addButton (mpe.get());
    priority = textSelector ("voice_priority", kPriorityNames, 5);
    addSlider (priority.get());
    voiceOverride = textSelector ("voice_override", kOverrideNames, 2);
    addSlider (voiceOverride.get());
    // The tuning is no synth control: the section neither listens to it
    // nor writes it.
    tuning = std::make_unique<TuningSelector> ("tuning");
    useTextLook (*tuning);
    tuning->setLongStringLookup (TuningSelector::tuningNames(), TuningSelector::kNumTunings);
    addAndMakeVisible (tuning.get());
    // As the selector does not go through addSlider, its image and quad components are registered
    // by hand.
    addOpenGlComponent (&tuning->getImageComponent());
    addOpenGlComponent (&tuning->getQuadComponent());
    tune = SynthSlider::create ("voice_tune");
    useTextLook (*tune);
    addSlider (tune.get());
    transpose = SynthSlider::create ("voice_transpose");
    useTextLook (*transpose);
    transpose->setSensitivity (0.2);
    addSlider (transpose.get());
}

VoiceSettings::~VoiceSettings() = default;

void VoiceSettings::resized()
{
    SynthSection::resized();
    const int W = getWidth(), H = getHeight();
    const int m = (int) findValue (Skin::kWidgetMargin), t = (int) findValue (Skin::kTitleWidth);
    // The layout is built from the bottom up: the knob row, the MPE button above it, then the
    // three selectors in the space left under the title.
    const float k = findValue (Skin::kKnobSectionHeight);
    const int w = W - 2 * m, half = (w - m) / 2, kh = (int) (k - (float) m), rowY = H - kh - m;
    tune->setBounds (m, rowY, half, kh);
    // The width is whatever remains, so an odd pixel lands here: with W = 211 and m = 10, tune is
    // 90 wide and transpose starts at 110 and is 91 wide.
    transpose->setBounds (2 * m + half, rowY, W - (2 * m + half) - m, kh);
    const int b = (int) findValue (Skin::kTextButtonHeight);
    const int mpeY = rowY - b - m;
    mpe->setBounds (m, mpeY, w, b);
    // Cutting at a / 3 and 2a / 3 instead of adding up a rounded third keeps rounding from piling
    // up. With a = 300 and m = 10 the selectors start 0, 100 and 200 below y0 and are 90 high
    // each.
    const int y0 = t + m, a = mpeY - y0, a1 = a / 3, a2 = (2 * a) / 3;
    priority->setBounds (m, y0, w, a1 - m);
    voiceOverride->setBounds (m, y0 + a1, w, a2 - a1 - m);
    tuning->setBounds (m, y0 + a2, w, mpeY - (y0 + a2) - m);
}

void VoiceSettings::paintBackground (juce::Graphics& g)
{
    paintPanel (*this, g);
    // These fills lie on top of the container, so they have to follow paintPanel; before it they
    // would be covered.
    g.setColour (findColour (Skin::kTextComponentBackground, true));
    g.fillRoundedRectangle (mpe->getBounds().toFloat(), findValue (Skin::kLabelBackgroundRounding));
    for (juce::Component* c : std::initializer_list<juce::Component*> { priority.get(), voiceOverride.get(),
                                                                         tuning.get(), tune.get(), transpose.get() })
        drawTextComponentBackground (g, c->getBounds(), false);
    setLabelFont (g);
    drawLabelForComponent (g, "NOTE PRIORITY", priority.get(), true);
    drawLabelForComponent (g, "VOICE OVERRIDE", voiceOverride.get(), true);
    drawLabelForComponent (g, "TUNING", tuning.get(), true);
    drawLabelForComponent (g, "TUNE", tune.get(), true);
    drawLabelForComponent (g, "TRANSPOSE", transpose.get(), true);
}

// Passes the button's state to the MIDI manager. It reads the button and not a control value, so
// the button must already hold the new state when this is called.
void VoiceSettings::applyMpe()
{
    mpe->setToggleState (mpe->getToggleState(), juce::dontSendNotification);
    if (SynthBase* synth = findParentSynth (this))
        synth->getMidiManager().setMpeEnabled (mpe->getToggleState());
}

void VoiceSettings::buttonClicked (juce::Button* button)
{
    if (button == mpe.get())
        applyMpe();
    // The base class still handles the click, for the MPE button as well as for others.
    SynthSection::buttonClicked (button);
}

void VoiceSettings::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    // Follows the base call so that the button has taken the loaded value before its state is sent
    // on.
    applyMpe();
    // The tuning is no control, so a load reaches the selector only here.
    tuning->showSynthTuning();
}

//==============================================================================
OversampleSettings::OversampleSettings() : SynthSection ("OVERSAMPLING")
{
    // The panel lays its controls out below a title strip across its top,
    // so its heading is drawn there: sideways it would lie under them.
    setSidewaysHeading (false);
    for (int i = 0; i < kNumChoices; ++i)
    {
        buttons[(size_t) i] = std::make_unique<OpenGlToggleButton> ("");
        OpenGlToggleButton* b = buttons[(size_t) i].get();
        b->setButtonText (kOversamplingTexts[i]);
        // The section listens to these buttons directly instead of using addButton, and
        // buttonClicked below does not call the base class: the choice reaches the synth through
        // applyOversampling.
        b->addListener (this);
        b->setLookAndFeel (&TextLookAndFeel::instance());
        addAndMakeVisible (b);
        addOpenGlComponent (b->getGlComponent());
    }
}

OversampleSettings::~OversampleSettings() = default;

// Lights the button at index and clears the others. An index that matches none, such as -1, clears
// all four. No notification is sent, so this cannot set off another buttonClicked.
void OversampleSettings::showOversamplingChoice (int index)
{
    for (int j = 0; j < kNumChoices; ++j)
        buttons[(size_t) j]->setToggleState (j == index, juce::dontSendNotification);
}

void OversampleSettings::applyOversampling (int index)
{
    // The index is clamped first, so 7 is treated as 3. The button lights up even when no
    // interface is found and the engine stays as it is.
    index = juce::jlimit (0, kNumChoices - 1, index);
    showOversamplingChoice (index);
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    if (gui == nullptr)
        return;
    SynthBase* synth = gui->getSynth();
    synth->valueChangedInternal ("oversampling", (float) index);
    LumaroEngine& engine = synth->getEngine();
    // The host holds the processor's callback lock for a whole block and
    // skips blocks while suspended, so between these two calls no block
    // runs while the engine's buffers are rebuilt. A choice sounds afresh;
    // the engine is rebuilt only for a factor or rate it does not run yet.
    synth->pauseProcessing (true);
    engine.allSoundsOff();
    // The choice is an exponent: index 0 gives factor 1, index 2 gives 4 and index 3 gives 8.
    const int factor = 1 << index;
    const int rate = engine.getSampleRate();
    if (! engine.isOversamplingApplied (factor, rate))
        engine.setOversamplingAmount (factor, rate);
    // Each pause needs this matching call, so a return added between the two would leave
    // processing suspended.
    synth->pauseProcessing (false);
}

void OversampleSettings::buttonClicked (juce::Button* button)
{
    // applyOversampling sets the state of all four buttons again, so exactly one is lit whatever
    // the click itself did to its button. Clicking the current choice still silences the sounds.
    for (int i = 0; i < kNumChoices; ++i)
        if (button == buttons[(size_t) i].get())
            applyOversampling (i);
}

void OversampleSettings::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    const auto it = controls.find ("oversampling");
    // A missing or null control counts as 1, which lights the 2x button.
    const float v = it != controls.end() && it->second != nullptr ? it->second->getValue()[0] : 1.0f;
    // Truncated; a value outside the four choices (or no number) lights none.
    showOversamplingChoice (std::isfinite (v) && std::abs (v) < (float) kNumChoices + 1.0f ? (int) v : -1);
}

void OversampleSettings::resized()
{
    SynthSection::resized();
    const int m = (int) findValue (Skin::kWidgetMargin), t = (int) findValue (Skin::kTitleWidth);
    const int y0 = t + m, w = getWidth() - 2 * m, a = getHeight() - y0;
    for (int j = 0; j < kNumChoices; ++j)
    {
        // Both edges come from the full height, so the rows fill it without drift: a = 102 puts
        // the edges at 0, 25, 51, 76 and 102. The divisor 4 stands for kNumChoices and must change
        // with it.
        const int top = (j * a) / 4, bottom = ((j + 1) * a) / 4;
        buttons[(size_t) j]->setBounds (m, y0 + top, w, bottom - top - m);
    }
}

void OversampleSettings::paintBackground (juce::Graphics& g)
{
    paintPanel (*this, g);
    g.setColour (findColour (Skin::kTextComponentBackground, true));
    for (const auto& b : buttons)
        g.fillRoundedRectangle (b->getBounds().toFloat(), findValue (Skin::kLabelBackgroundRounding));
}

//==============================================================================
DisplaySettings::DisplaySettings() : SynthSection ("DISPLAY")
{
    // The panel lays its controls out below a title strip across its top,
    // so its heading is drawn there: sideways it would lie under them.
    setSidewaysHeading (false);
    frequencyUnits = textSelector ("frequency_display", kUnitNames, 2);
    // With a step of 1 over 0 to 1 the selector can hold just the two positions of its name list.
    frequencyUnits->setRange (0.0, 1.0, 1.0);
    frequencyUnits->setStringLookup (kUnitNames, 2);
    addSlider (frequencyUnits.get());
    skinSelector = textSelector ("skin", kSkinMenuNames, 2);
    skinSelector->setRange (0.0, 1.0, 1.0);
    skinSelector->setStringLookup (kSkinNames, 2);
    addSlider (skinSelector.get());
    // Set without notification, so that building the panel does not count as choosing the default
    // skin and reload it.
    skinSelector->setValue (0.0, juce::dontSendNotification);
    // Scrolling is off because a change of this value acts at once: 0 replaces the skin and 1
    // opens a file chooser.
    skinSelector->setScrollEnabled (false);
    skinSelector->setScrollWheelEnabled (false);
    // The asynchronous notification reaches listeners from the message loop, after the constructor
    // has returned, and not while the panel is still being built.
    frequencyUnits->setValue (LoadSave::getHzFrequency() ? 1.0 : 0.0, juce::sendNotificationAsync);
}

DisplaySettings::~DisplaySettings() = default;

void DisplaySettings::applyFrequencyUnits (int value)
{
    if (FullInterface* full = findParentFullInterface (this))
        full->setFrequencyUnits (value);
}

// JUCE calls this whenever the panel or one of its ancestors gets a new parent, so the units may
// be applied repeatedly. It covers the stored setting too, since the constructor runs before the
// panel has a frame.
void DisplaySettings::parentHierarchyChanged()
{
    SynthSection::parentHierarchyChanged();
    // The frame shows what this panel's selector holds.
    applyFrequencyUnits (frequencyUnits->getValue() != 0.0 ? 1 : 0);
}

void DisplaySettings::sliderValueChanged (juce::Slider* slider)
{
    if (slider == frequencyUnits.get())
    {
        const bool hz = frequencyUnits->getValue() != 0.0;
        applyFrequencyUnits (hz ? 1 : 0);
        LoadSave::setConfigValue ("hz_frequency", hz);
        return;
    }
    if (slider != skinSelector.get())
        return;
    // Choosing the default builds a new skin with the default values and hands it to the frame; no
    // file is involved.
    if (skinSelector->getValue() == 0.0)
    {
        if (FullInterface* full = findParentFullInterface (this))
        {
            Skin fresh;
            fresh.loadDefaultSkin();
            full->reloadSkin (fresh);
        }
        return;
    }
    // The chooser's callback may run after this panel is gone. The safe pointer then reads null,
    // where a captured this would dangle.
    juce::Component::SafePointer<DisplaySettings> self (this);
    showFileChooser (this, 0, "Open Skin", {}, juce::String ("*.") + skinFileKind, [self] (const juce::File& file) {
        if (self == nullptr)
            return;
        // A file that cannot be read gives an empty text, which leaves the
        // new skin as built. One far too large to be a skin is not read:
        // the skin stays as it was and the user is told why.
        juce::MemoryBlock bytes;
        // An empty result means success. The size case is recognised by its exact wording, so that
        // text must stay the same as the one readRegularFile returns, or an oversized file would
        // be handled like an unreadable one.
        const juce::String failure = readRegularFile (file, bytes, Skin::kMaxFileBytes);
        if (failure == "the file is too large")
        {
            showWarningAlert ("Error opening skin", Skin::kTooLargeText);
            return;
        }
        // Drops any bytes read before the failure, so that a partial file is not parsed as a skin.
        if (failure.isNotEmpty())
            bytes.reset();
        Skin loaded;
        loaded.jsonTextToState (bytes.toString());
        // The frame is looked up when the file arrives, as the panel may have been moved or
        // detached while the chooser was open.
        if (FullInterface* full = findParentFullInterface (self.getComponent()))
            full->reloadSkin (loaded);
    });
}

void DisplaySettings::resized()
{
    SynthSection::resized();
    const int m = (int) findValue (Skin::kWidgetMargin), t = (int) findValue (Skin::kTitleWidth);
    const int w = getWidth() - 2 * m, h1 = getHeight() - m;
    // Takes off the title, the margins around it and the gap between the selectors, then halves
    // the rest. With a height of 200, t = 20 and m = 10, half is 75: the units span 30 to 105 and
    // the skin 115 to 190.
    const int half = (h1 - (t + m) - m) / 2;
    frequencyUnits->setBounds (m, t + m, w, half);
    const int y = t + 2 * m + half;
    skinSelector->setBounds (m, y, w, h1 - y);
}

void DisplaySettings::paintBackground (juce::Graphics& g)
{
    paintPanel (*this, g);
    drawTextComponentBackground (g, frequencyUnits->getBounds(), false);
    drawTextComponentBackground (g, skinSelector->getBounds(), false);
    setLabelFont (g);
    drawLabelForComponent (g, "FREQUENCY UNITS", frequencyUnits.get(), true);
    drawLabelForComponent (g, "SKIN", skinSelector.get(), true);
}

//==============================================================================
OutputDisplays::OutputDisplays() : SynthSection ("ANALYSIS")
{
    // The panel lays its controls out below a title strip across its top,
    // so its heading is drawn there: sideways it would lie under them.
    setSidewaysHeading (false);
    addOpenGlComponent (&oscilloscope);
    addAndMakeVisible (oscilloscope);
    addOpenGlComponent (&spectrogram);
    addAndMakeVisible (spectrogram);
}

void OutputDisplays::resized()
{
    SynthSection::resized();
    const int m = (int) findValue (Skin::kWidgetMargin);
    const int y0 = (int) (findValue (Skin::kTitleWidth) + (float) m);
    const int w = getWidth() - 2 * m;
    // The oscilloscope gets half the space below the title, and the spectrogram the other half
    // less two margins. With a height of 330, t = 20 and m = 10 they are 150 and 130 high.
    oscilloscope.setBounds (m, y0, w, (getHeight() - y0) / 2);
    const int y = oscilloscope.getBottom() + m;
    spectrogram.setBounds (m, y, w, getHeight() - y - m);
}

//==============================================================================
MasterControlsInterface::MasterControlsInterface (const OutputMap&, const OutputMap&, bool synthesisPresent)
    : SynthSection ("master_controls")
{
    // Without synthesis the three oscillator panels stay null, so each later use of advanced tests
    // for that. The settings panels are built either way.
    for (int i = 0; i < 3 && synthesisPresent; ++i)
    {
        advanced[(size_t) i] = std::make_unique<OscillatorAdvancedSection> (i);
        addSubSection (advanced[(size_t) i].get());
    }
    display = std::make_unique<DisplaySettings>();
    addSubSection (display.get());
    oversample = std::make_unique<OversampleSettings>();
    addSubSection (oversample.get());
    voice = std::make_unique<VoiceSettings>();
    addSubSection (voice.get());
    outputs = std::make_unique<OutputDisplays>();
    addSubSection (outputs.get());
    setSkinOverride (Skin::kAdvanced);
    setOpaque (false);
}

MasterControlsInterface::~MasterControlsInterface() = default;

void MasterControlsInterface::linkOscillatorSection (int i, SynthSection* oscillator)
{
    if (i < 0 || i >= 3)
        return;
    // A raw pointer that the page does not own: resized() reads its bounds, so the section must
    // outlive the page or be replaced by null here first.
    linked[(size_t) i] = oscillator;
    // A section of another type still gives its row to the layout but is not passed on. A null
    // pointer also fails the cast and simply clears the link.
    if (auto* section = dynamic_cast<OscillatorSection*> (oscillator))
        if (advanced[(size_t) i] != nullptr)
            advanced[(size_t) i]->passOscillatorSection (*section);
}

void MasterControlsInterface::resized()
{
    SynthSection::resized();
    const int W = getWidth(), H = getHeight();
    int top = (int) findValue (Skin::kPadding);
    // The bottom row starts below the third oscillator. Linked bounds are used as they are, so
    // those sections need the same origin as this page.
    if (linked[2] != nullptr)
        top = linked[2]->getBottom() + (int) findValue (Skin::kLargePadding);
    // Each oscillator's panel takes its oscillator's row.
    for (int i = 0; i < 3; ++i)
        if (advanced[(size_t) i] != nullptr && linked[(size_t) i] != nullptr)
            advanced[(size_t) i]->setBounds (linked[(size_t) i]->getBounds());
    // Voice and the middle column each get 22 percent of the width and the outputs the rest: with
    // W = 1000 and pad = 10 the columns start at 0, 230 and 460. Each position reads the bounds
    // set just before, so the order matters.
    const int c = (int) ((float) W * 0.22f), pad = (int) findValue (Skin::kPadding);
    voice->setBounds (0, top, c, H - top);
    const int x2 = voice->getRight() + pad;
    // The display panel has a fixed height and the oversampling panel above it takes what is left.
    // With 600 available, d = 180 and pad = 10, oversampling gets 410 and the display ends at the
    // bottom edge.
    const int d = (int) ((double) findValue (Skin::kKnobSectionHeight) * 1.5
                         + (double) (findValue (Skin::kTitleWidth) + findValue (Skin::kWidgetMargin)));
    oversample->setBounds (x2, top, c, (H - top) - d - pad);
    display->setBounds (x2, oversample->getBottom() + pad, c, d);
    const int x3 = display->getRight() + pad;
    outputs->setBounds (x3, top, W - x3, H - top);
}
} // namespace brvl_lumaro
