// Opaltone's editor: the function strip, the FILE and ROM menus and the file
// dialogs behind them.

#include "engine/FileBytes.h"
#include "engine/OpaltoneVoices.h"
#include "hosted/opaltone/OpaltoneEditor.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/interface/VoiceFiles.h"
#include "hosted/opaltone/voice/OpaltoneFiles.h"
#include "hosting/PresetFileChoice.h"

namespace brvl_opaltone
{
namespace
{
// Builds the function strip, keeps its texts in step with the parameters, lays it out, and runs
// the FILE and ROM menus through their dialogs to the processor. Controls reach parameters through
// attachments, menus through setPlain and resetToDefault; updateFunctionTexts then reads the
// parameters back, so the texts follow host automation as well as clicks. File actions go from a
// menu id to a handler, a dialog, a size-limited read, the processor or bank helpers, and an alert
// on most failures. buildFunctionPanel has to run before the strip's control pointers are of use;
// until then they are null and skipped.
constexpr const char* noBankFound = "No 32-voice Opaltone bank (a 4104-byte SysEx dump) was found in that file.";
// The three controller arrays share one index, the one controllerMenu takes, and the two
// destination arrays share another. Stems are joined into parameter ids, so "fnMw" with "EgBias"
// gives "fnMwEgBias"; reordering one array alone would pair a control with another's parameter.
const char* const controllerStems[4] = { "fnMw", "fnFc", "fnBc", "fnAt" };
const char* const controllerCaptions[4] = { "ModWhl", "FCtrl", "Breath", "AfterTouch" };
const char* const controllerNames[4] = { "Mod Wheel", "Foot Controller", "Breath Controller", "Aftertouch" };
const char* const destinationStems[3] = { "Pitch", "Amp", "EgBias" };
const char* const destinationNames[3] = { "Pitch", "Amplitude", "EG Bias" };

// Read from the parameter itself: inside a change callback the tree's raw
// value may not have caught up yet.
float plainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    // The parameter holds 0 to 1, so it is converted to its own units here. An unknown id reads as
    // 0, which callers take as off, no step or Omni.
    const auto* p = tree.getParameter (id);
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    if (auto* p = tree.getParameter (id))
    {
        // The gesture pair lets the host record the menu choice as one complete edit, as it would
        // a drag on a knob.
        p->beginChangeGesture();
        // Snapping comes before the conversion, so the host is sent a value that lies on one of
        // the parameter's legal steps.
        p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (value)));
        p->endChangeGesture();
    }
}

void resetToDefault (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* p = tree.getParameter (id))
    {
        p->beginChangeGesture();
        // getDefaultValue is already in the 0 to 1 form the host call expects, so unlike setPlain
        // nothing is converted or snapped.
        p->setValueNotifyingHost (p->getDefaultValue());
        p->endChangeGesture();
    }
}

// The whole file: an empty one is read too (it holds no bank, no image and
// no voices, and is refused as such).
FileRead readWhole (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
    const auto read = readOpaltoneFile (file, maxBytes, bytes);
    if (read != FileRead::empty)
        return read;
    // Reported as ok with no bytes, an empty file goes on to the caller's own content check, so
    // the user reads that it holds no bank rather than that it could not be opened.
    bytes.reset();
    return FileRead::ok;
}

juce::String readFailure (FileRead result)
{
    // Only the size limit has its own text; every other failure that reaches this point reads as a
    // file that could not be opened.
    return result == FileRead::tooLarge ? "That file is too large to be an Opaltone file."
                                        : "That file could not be opened.";
}

juce::String unreadableBank (FileRead result)
{
    return result == FileRead::tooLarge ? readFailure (result) : juce::String ("That file could not be read.");
}
} // namespace

//==============================================================================
void OpaltoneEditor::buildFunctionPanel()
{
    // The order of the add calls below is the order functionControl(index) exposes: VOL is 0, TUNE
    // 1, the first range bar 6, its button 7, MORE 14 and DC Block 15. A control added in between
    // shifts the ones after it.
    auto& tree = opaltone.getParameterTree();
    const auto add = [this] (std::unique_ptr<juce::Component> c) -> juce::Component& {
        c->setLookAndFeel (&headerLook);
        content.addAndMakeVisible (*c);
        // The vector owns the controls through pointers, so the references returned here, and the
        // raw member pointers taken from them, stay valid when the vector grows.
        functionControls.push_back (std::move (c));
        return *functionControls.back();
    };
    const auto bindSlider = [this, &tree] (juce::Slider& s, const juce::String& id) {
        if (auto* p = tree.getParameter (id))
        {
            // sliderAttachments is declared after functionControls in the class, so the
            // attachments are destroyed first, while the sliders they listen to still exist.
            sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*p, s));
            s.setTitle (p->getName (64));
            s.setDoubleClickReturnValue (true, p->convertFrom0to1 (p->getDefaultValue()));
        }
    };
    const auto makeBar = [&] (const juce::String& id, const juce::String& caption) -> juce::Slider& {
        auto& s = static_cast<juce::Slider&> (
            add (std::make_unique<juce::Slider> (juce::Slider::LinearBar, juce::Slider::NoTextBox)));
        // The caption is kept as a property because it is not fixed: updateFunctionTexts swaps the
        // PORTA bar's between PORTA and GLISS.
        s.getProperties().set (opltui::captionProperty(), caption);
        // With snapping off, a press does not jump the value to the mouse position; a drag moves
        // on from the value the bar already has.
        s.setSliderSnapsToMousePosition (false);
        s.setWantsKeyboardFocus (true);
        // The attachment installs its own text function and double-click value on the slider, so
        // callers that want others must set them after makeBar returns.
        bindSlider (s, id);
        return s;
    };
    const auto makeToggle = [&] (const juce::String& id) -> juce::TextButton& {
        auto& b = static_cast<juce::TextButton&> (add (std::make_unique<juce::TextButton>()));
        b.setClickingTogglesState (true);
        b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2f8a4e));
        b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        if (auto* p = tree.getParameter (id))
        {
            buttonAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (*p, b));
            b.setTitle (p->getName (64));
            // addMouseListener does not take ownership, so resetListeners keeps the listener alive
            // for as long as the button can call it.
            resetListeners.push_back (std::make_unique<opltui::ResetOnDoubleClick> (*p));
            b.addMouseListener (resetListeners.back().get(), false);
        }
        // A toggle changes wording elsewhere too: the portamento button's text depends on POLY /
        // MONO, so both buttons refresh the whole set of texts.
        b.onStateChange = [this] { updateFunctionTexts(); };
        return b;
    };

    auto& volume = static_cast<juce::Slider&> (
        add (std::make_unique<juce::Slider> (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)));
    volumeKnob = &volume;
    volume.getProperties().set (opltui::captionProperty(), "VOL");
    volume.getProperties().set (opltui::bipolarProperty(), true);
    volume.setWantsKeyboardFocus (true);
    bindSlider (volume, "fnMasterVolume");
    // This must follow bindSlider, which has just set the double-click value to the parameter's
    // default; the knob is to return to 0 dB whatever that default is.
    volume.setDoubleClickReturnValue (true, 0.0);
    // The knob's own text is a whole number with a plus sign above zero: 3.4 reads +3 and 0.4
    // reads 0. The tooltip keeps the decimal.
    volume.textFromValueFunction = [] (double v) {
        const int n = juce::roundToInt (v);
        return (n > 0 ? "+" : "") + juce::String (n);
    };
    volume.onValueChange = [&volume] {
        // Values that would round to zero are made exactly zero, so -0.04 reads 0.0 and not -0.0.
        const double v = std::abs (volume.getValue()) < 0.05 ? 0.0 : volume.getValue();
        volume.setTooltip ("Master Volume: " + juce::String (v, 1)
                           + " dB. The whole instrument after the effects, -12 to +12 dB. Drag up / down or scroll, "
                             "click twice for 0 dB.");
    };
    // The binding above ran before this handler was set, so it is called once by hand; otherwise
    // the knob would have no tooltip until its value first changed.
    volume.onValueChange();

    auto& tune = makeBar ("fnMasterTune", "TUNE");
    tuneBar = &tune;
    tune.getProperties().set (opltui::bipolarProperty(), true);
    // 256 parameter units make 75 cents, so 128 reads +37.5 and one unit +0.3. The plus sign
    // starts above 0.05 cents, where the rounded text stops being 0.0.
    tune.textFromValueFunction = [] (double v) {
        const double cents = v * 75.0 / 256.0;
        return (cents > 0.05 ? "+" : "") + juce::String (cents, 1);
    };
    tune.setTooltip ("Master Tune, in cents: the whole instrument, up to 75 cents either way of A440. Drag sideways, "
                     "click twice for A440.");

    polyButton = &makeToggle ("fnPolyMono");
    polyButton->setTooltip ("POLY / MONO: play chords, or one note at a time (legato lines glide and do not restart "
                            "the envelopes)");
    portaModeButton = &makeToggle ("fnPortaMode");
    portaModeButton->setTooltip ("Portamento Mode. POLY: RETAIN keeps notes held by the sustain pedal at their pitch, "
                                 "FOLLOW glides them to each new key. MONO: FINGERED glides only between keys played "
                                 "legato, FULL glides every note.");
    portaBar = &makeBar ("fnPortaTime", "PORTA");
    portaBar->setTooltip ("Portamento Time: how long a note takes to glide to the next one (0 = no glide). Reads GLISS "
                          "while Glissando (MORE menu) has the glide move in semitone steps.");
    auto& bend = makeBar ("fnPbRange", "PitchB");
    bend.textFromValueFunction = [] (double v) { return juce::String ((int) v); };
    bendBar = &bend;

    for (int c = 0; c < 4; ++c)
    {
        // The index c is fixed into the parameter id, the caption and the two pointer arrays
        // alike, so rangeBars[c] and assignButtons[c] belong to the same controller.
        auto& range = makeBar (juce::String (controllerStems[c]) + "Range", controllerCaptions[c]);
        range.setTooltip (juce::String (controllerNames[c]) + " Range: how much the controller moves at full travel (0-99)");
        rangeBars[(size_t) c] = &range;
        auto& menu = static_cast<opltui::MenuButton&> (add (std::make_unique<opltui::MenuButton>()));
        menu.setTitle (juce::String (controllerNames[c]) + " assignment");
        // The menu is built at the click, so its ticks show the parameters as they are then. Its
        // items carry their own actions, so no result callback is needed.
        menu.onSingleClick = [this, c, &menu] {
            controllerMenu (c).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menu));
        };
        // A double click restores this controller's three destinations to their defaults, which
        // need not be off. The range bar beside the button is left alone.
        menu.onDoubleClick = [this, c] {
            for (const auto* d : destinationStems)
                resetToDefault (opaltone.getParameterTree(), juce::String (controllerStems[c]) + d);
        };
        assignButtons[(size_t) c] = &menu;
        // No control is bound to these parameters directly, so an attachment watches each one. The
        // value it passes is ignored, because updateFunctionTexts reads everything again.
        for (const auto* d : destinationStems)
            if (auto* p = tree.getParameter (juce::String (controllerStems[c]) + d))
                plainAttachments.push_back (
                    std::make_unique<juce::ParameterAttachment> (*p, [this] (float) { updateFunctionTexts(); }));
    }

    moreButton = &static_cast<opltui::MenuButton&> (add (std::make_unique<opltui::MenuButton>()));
    moreButton->setButtonText ("MORE");
    moreButton->setTitle ("More function settings");
    moreButton->onSingleClick = [this] {
        moreMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (moreButton));
    };
    moreButton->onDoubleClick = [this] {
        // The same four ids are watched just below. A setting added to the MORE menu has to go
        // into both lists, or it will not reset or will leave the tooltip out of date.
        for (const auto* id : { "fnPbStep", "fnPortaGliss", "fnMidiChannel", "fnMemProtect" })
            resetToDefault (opaltone.getParameterTree(), id);
    };
    for (const auto* id : { "fnPbStep", "fnPortaGliss", "fnMidiChannel", "fnMemProtect" })
        if (auto* p = tree.getParameter (id))
            plainAttachments.push_back (std::make_unique<juce::ParameterAttachment> (*p, [this] (float) { updateFunctionTexts(); }));

    dcBlockKnob = &static_cast<juce::Slider&> (
        add (std::make_unique<juce::Slider> (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)));
    dcBlockKnob->setName ("DC Block");
    dcBlockKnob->setWantsKeyboardFocus (true);
    dcBlockKnob->getProperties().set (opltui::litAtZeroProperty(), true);
    bindSlider (*dcBlockKnob, "fnDcBlock");
    // As with VOL, this and the text function come after bindSlider so that they replace what the
    // attachment set.
    dcBlockKnob->setDoubleClickReturnValue (true, 0.0);
    dcBlockKnob->textFromValueFunction = [] (double v) { return v <= 0.0 ? juce::String ("DC") : juce::String (v, 1); };
    dcBlockKnob->setTooltip ("DC Block (native engine): removes DC offset with a leaky integrator. Off at 0, up to a 5 "
                             "Hz corner at full. No effect while a firmware ROM plays.");

    // The first updates wait until the last control exists, because each one runs
    // updateFunctionTexts over the whole strip.
    for (auto& a : plainAttachments)
        a->sendInitialUpdate();
    // If the tree has none of the watched parameters, the loop above does nothing and this call
    // alone gives the two toggles their texts.
    updateFunctionTexts();
}

juce::PopupMenu OpaltoneEditor::controllerMenu (int c)
{
    // These texts follow the order of destinationStems, since the loop below uses one index for
    // both.
    static const char* const itemTexts[3] = { "Pitch  (vibrato depth)", "Amplitude  (tremolo depth)",
                                              "EG Bias  (level of operators with Amp Mod Sens)" };
    auto& t = opaltone.getParameterTree();
    juce::PopupMenu m;
    m.setLookAndFeel (&look);
    // An index outside the four controllers is brought to the nearest one, so -1 opens the mod
    // wheel's menu and 7 the aftertouch's.
    c = juce::jlimit (0, 3, c);
    m.addSectionHeader (controllerNames[c]);
    for (int d = 0; d < 3; ++d)
    {
        // Choosing an item turns it to the other of what the menu showed.
        const auto id = juce::String (controllerStems[c]) + destinationStems[d];
        const bool ticked = plainValue (t, id) >= 0.5f;
        m.addItem (itemTexts[d], true, ticked,
                   [this, id, ticked] { setPlain (opaltone.getParameterTree(), id, ticked ? 0.0f : 1.0f); });
    }
    return m;
}

juce::PopupMenu OpaltoneEditor::moreMenu()
{
    auto& t = opaltone.getParameterTree();
    juce::PopupMenu m, steps, channels;
    m.setLookAndFeel (&look);
    const int step = juce::roundToInt (plainValue (t, "fnPbStep"));
    const int channel = juce::roundToInt (plainValue (t, "fnMidiChannel"));
    const bool glissando = plainValue (t, "fnPortaGliss") >= 0.5f, protect = plainValue (t, "fnMemProtect") >= 0.5f;
    // The items run after moreMenu has returned, so id and value are copied into the action.
    // Copying only the pointer is enough because the callers pass string literals, which last for
    // the whole program.
    const auto setter = [this] (const char* id, int value) {
        return [this, id, value] { setPlain (opaltone.getParameterTree(), id, (float) value); };
    };
    steps.addItem ("Off  (smooth bend over PitchB's range)", true, step == 0, setter ("fnPbStep", 0));
    steps.addSeparator();
    // The item's number is the parameter's value: 0 is the Off item above, and 1 to 12 are the
    // steps. The tick compares the same numbers.
    for (int s = 1; s <= 12; ++s)
        steps.addItem (bendStepItemText (s), true, s == step, setter ("fnPbStep", s));
    channels.addItem ("Omni  (every channel)", true, channel == 0, setter ("fnMidiChannel", 0));
    channels.addSeparator();
    // Channels keep their usual numbers from 1 to 16, which leaves 0 free to mean Omni.
    for (int ch = 1; ch <= 16; ++ch)
        channels.addItem ("Channel " + juce::String (ch), true, ch == channel, setter ("fnMidiChannel", ch));

    m.addSectionHeader ("Pitch Bend");
    m.addSubMenu (bendStepMenuTitle (step), steps);
    m.addSectionHeader ("Portamento");
    // The new value is settled while the menu is being built, so the item sets the opposite of the
    // tick the user saw, even if the host changes the parameter meanwhile.
    m.addItem ("Glissando  (glide in semitone steps)", true, glissando, setter ("fnPortaGliss", glissando ? 0 : 1));
    m.addSectionHeader ("MIDI");
    m.addSubMenu ("Receive Channel:  " + (channel > 0 ? juce::String (channel) : juce::String ("Omni")), channels);
    m.addSectionHeader ("Memory");
    m.addItem ("Memory Protect  (refuse voice / bank dumps arriving over MIDI)", true, protect,
               setter ("fnMemProtect", protect ? 0 : 1));
    return m;
}

// Runs when a toggle changes state, when a watched parameter changes and at the end of
// buildFunctionPanel. It reads parameters and writes only texts, tooltips and looks, so it starts
// no parameter change of its own.
void OpaltoneEditor::updateFunctionTexts()
{
    auto& tree = opaltone.getParameterTree();
    const bool mono = plainValue (tree, "fnPolyMono") >= 0.5f;
    const bool follow = plainValue (tree, "fnPortaMode") >= 0.5f;
    if (polyButton != nullptr)
        polyButton->setButtonText (mono ? "MONO" : "POLY");
    // One parameter has four names, two for each play mode. With it on, the button reads FULL in
    // MONO and FOLLOW in POLY; with it off, FINGER and RETAIN.
    if (portaModeButton != nullptr)
        portaModeButton->setButtonText (mono ? (follow ? "FULL" : "FINGER") : (follow ? "FOLLOW" : "RETAIN"));
    if (portaBar != nullptr)
    {
        // Setting a property does not redraw a component, so the repaint after it is what makes
        // the new caption appear.
        portaBar->getProperties().set (opltui::captionProperty(), plainValue (tree, "fnPortaGliss") >= 0.5f ? "GLISS" : "PORTA");
        portaBar->repaint();
    }
    const int step = juce::roundToInt (plainValue (tree, "fnPbStep"));
    if (bendBar != nullptr)
    {
        // With a bend step the wheel moves in steps and the range is not used.
        bendBar->setAlpha (step < 1 ? 1.0f : 0.45f);
        // The bar is dimmed but not disabled, so the range can still be set while a bend step is
        // in force.
        bendBar->setTooltip (bendRangeTooltip (step));
    }
    if (moreButton != nullptr)
        moreButton->setTooltip (moreSettingsTooltip (step, plainValue (tree, "fnPortaGliss") >= 0.5f,
                                                     juce::roundToInt (plainValue (tree, "fnMidiChannel")),
                                                     plainValue (tree, "fnMemProtect") >= 0.5f));
    for (int c = 0; c < 4; ++c)
        if (auto* b = assignButtons[(size_t) c])
        {
            juce::StringArray on;
            for (int d = 0; d < 3; ++d)
                if (plainValue (tree, juce::String (controllerStems[c]) + destinationStems[d]) >= 0.5f)
                    on.add (destinationNames[d]);
            // The button lights when at least one destination is on. With Pitch and EG Bias on for
            // the mod wheel, the tooltip begins "Mod Wheel assignment: Pitch, EG Bias".
            b->isLit = ! on.isEmpty();
            b->setTooltip (juce::String (controllerNames[c]) + " assignment: "
                           + (on.isEmpty() ? juce::String ("nothing") : on.joinIntoString (", "))
                           + ". Click to change, twice to reset.");
            b->repaint();
        }
}

void OpaltoneEditor::layOutFunctionStrip (juce::Rectangle<int> area)
{
    // The DC Block knob at the right end; from the left the VOL knob, TUNE,
    // POLY and RETAIN, PORTA, PitchB, the four controller columns (range bar
    // and assignment button) and MORE with the rest. The seven bars share
    // what the fixed widths leave, in sevenths, so the row always adds up.
    constexpr int knobSize = 30, fixedWidths = 276;
    if (dcBlockKnob != nullptr)
        dcBlockKnob->setBounds (area.getRight() - juce::jmin (knobSize, area.getWidth()), area.getY(),
                                juce::jmin (knobSize, area.getWidth()), area.getHeight());
    // The right limit leaves 4 pixels before the DC Block knob. Holding it at or past the left
    // edge keeps the widths below from going negative in a very narrow strip.
    const int right = juce::jmax (area.getX(), area.getRight() - knobSize - 4);
    int x = area.getX();
    // Places a control and moves x on, even for a null control, so the others keep their
    // positions. Widths are cut at the right limit: with 10 pixels left, a 16-pixel button gets 10
    // and whatever follows gets none.
    const auto place = [&] (juce::Component* c, int width) {
        const int w = juce::jmax (0, juce::jmin (width, right - x));
        if (c != nullptr)
            c->setBounds (x, area.getY(), w, area.getHeight());
        x += w;
    };
    const auto gap = [&] (int width) { x += juce::jmax (0, juce::jmin (width, right - x)); };

    // This order fixes the meaning of widths[] below: 0 is TUNE, 1 PORTA, 2 PitchB, and 3 to 6 the
    // controllers' range bars.
    juce::Slider* bars[7] = { tuneBar, portaBar, bendBar, rangeBars[0], rangeBars[1], rangeBars[2], rangeBars[3] };
    int preferred[7] {}, sum = 0;
    for (int i = 0; i < 7; ++i)
    {
        if (bars[i] == nullptr)
            continue;
        // The PORTA bar is given room for the wider of its two captions, because
        // updateFunctionTexts changes the caption without laying the strip out again.
        preferred[i] = bars[i] == portaBar ? juce::jmax (opltui::headerBarPreferredWidth (*bars[i], "GLISS"),
                                                         opltui::headerBarPreferredWidth (*bars[i], "PORTA"))
                                           : opltui::headerBarPreferredWidth (*bars[i], {});
        sum += preferred[i];
    }
    const int k = (int) std::ceil (opltui::measureTextWidth (juce::Font (10.0f), "VOL") + 9.0f);
    // The two knobs, the VOL caption, the fixed buttons and gaps and the bars' preferred widths
    // come off first. The rest is shared among the bars, and is negative when the strip is too
    // narrow for them.
    const int spare = area.getWidth() - 2 * knobSize - fixedWidths - k - sum;
    int widths[7];
    // Subtracting running totals hands out the rounding remainder: a spare of 10 becomes 1, 1, 2,
    // 1, 2, 1, 2, which adds up to 10. The floor of 24 can push the sum past the space there is;
    // place then cuts the controls at the right end.
    for (int i = 0; i < 7; ++i)
        widths[i] = juce::jmax (24, preferred[i] + (spare * (i + 1)) / 7 - (spare * i) / 7);

    place (volumeKnob, volumeKnob != nullptr ? opltui::headerKnobPreferredWidth (*volumeKnob, knobSize) : knobSize + k);
    gap (6);
    place (tuneBar, widths[0]);
    gap (4);
    place (polyButton, 44);
    gap (4);
    place (portaModeButton, 52);
    gap (4);
    place (portaBar, widths[1]);
    gap (4);
    place (bendBar, widths[2]);
    gap (6);
    for (int c = 0; c < 4; ++c)
    {
        place (rangeBars[(size_t) c], widths[3 + c]);
        gap (2);
        place (assignButtons[(size_t) c], 16);
        gap (c < 3 ? 4 : 6);
    }
    // MORE takes what is left. The gaps and buttons before it use 214 of the 276 fixed pixels and
    // the gap before DC Block 4, so it gets 58 when VOL is as wide as allowed for and no bar was
    // raised to its floor.
    place (moreButton, right - x);
}

//==============================================================================
void OpaltoneEditor::alert (bool warning, const juce::String& alertTitle, const juce::String& message)
{
    // The text is kept before the box opens, because the box is asynchronous and this call returns
    // at once. lastAlert holds it until the next alert replaces it.
    alertShown = alertTitle + ": " + message;
    juce::AlertWindow::showMessageBoxAsync (warning ? juce::MessageBoxIconType::WarningIcon
                                                    : juce::MessageBoxIconType::InfoIcon,
                                            alertTitle, message, "OK", this);
}

void OpaltoneEditor::chooseFile (const juce::String& dialogTitle, const juce::String& patterns,
                                 std::function<void (const juce::File&)> chosen, const juce::File& start)
{
    // The chooser has to outlive this call, since the dialog runs asynchronously. Being a member,
    // it goes when the editor goes and its callback with it, so the callbacks here can hold a
    // plain this where the menus need a SafePointer. A new chooser replaces the one before.
    chooser = std::make_unique<juce::FileChooser> (dialogTitle, start, patterns);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [chosen] (const juce::FileChooser& fc) {
                              const auto file = fc.getResult();
                              // A cancelled dialog returns an empty File, and then chosen is not
                              // called.
                              if (file != juce::File())
                                  chosen (file);
                          });
}

juce::PopupMenu OpaltoneEditor::fileMenu()
{
    juce::PopupMenu m;
    m.setLookAndFeel (&look);
    m.addItem (1, "Import bank (.syx)...");
    m.addSeparator();
    m.addItem (2, "Export current voice (.syx)...");
    m.addItem (3, "Export bank (.syx)...");
    m.addSeparator();
    m.addItem (4, "Save voice into existing bank (.syx)...");
    return m;
}

void OpaltoneEditor::showFileMenu()
{
    // The menu can still be open when the host closes the editor; the SafePointer turns null then
    // and the late result is dropped.
    juce::Component::SafePointer<OpaltoneEditor> self (this);
    fileMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&fileButton), [self] (int id) {
        if (self != nullptr)
            self->handleFileMenuResult (id);
    });
}

// The ids are those given in fileMenu. A menu closed without a choice returns 0, which matches no
// branch.
void OpaltoneEditor::handleFileMenuResult (int id)
{
    if (id == 1)
        chooseFile ("Import an Opaltone 32-voice SysEx bank", "*.syx;*.SYX",
                    [this] (const juce::File& f) { importBankFile (f); });
    else if (id == 2 || id == 3)
    {
        const bool wholeBank = id == 3;
        const auto name = wholeBank ? juce::String ("OPLTBank.syx") : voiceExportFileName (opaltone.getEditedVced());
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        chooser = std::make_unique<juce::FileChooser> (wholeBank ? "Export bank (.syx)" : "Export current voice (.syx)",
                                                       documents.isDirectory() ? documents.getChildFile (name)
                                                                               : juce::File (name),
                                                       "*.syx");
        // The bytes are taken while the callback is being made, before the user has picked a name.
        // The callback is copied along the way, and the shared pointer makes those copies share
        // one block.
        chooser->launchAsync (exportDialogFlags(),
                              [this, bytes = exportBytes (wholeBank)] (const juce::FileChooser& fc) {
                                  // The extension is made good first; a file the chosen one
                                  // then becomes, which the user never chose, is asked about.
                                  brimvale::plugins::completePresetFileChoice (
                                      fc.getResult(), "syx", [this, bytes] (const juce::File& f) { writeExport (f, *bytes); });
                              });
    }
    else if (id == 4)
        chooseFile ("Choose an existing Opaltone bank (.syx) to save this voice into", "*.syx;*.SYX",
                    [this] (const juce::File& f) { saveVoiceIntoBankFile (f); });
}

void OpaltoneEditor::importBankFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // A file that cannot be read imports nothing and says nothing; one past
    // the size no bank file reaches says why it was not read.
    if (const auto read = readWhole (file, brimvale::maxOpaltoneSysExBytes, bytes); read != FileRead::ok)
    {
        if (read == FileRead::tooLarge)
            alert (true, "Import failed", readFailure (read));
        return;
    }
    // The file's name without its extension goes to the processor as the imported bank's name.
    const auto name = file.getFileNameWithoutExtension();
    if (! opaltone.importBankSysEx (bytes.getData(), bytes.getSize(), name))
    {
        alert (true, "Import failed", noBankFound);
        return;
    }
    // The processor's change message leads to this same call; making it here shows the new bank
    // without waiting for the message.
    syncBankSelection();
}

std::shared_ptr<const juce::MemoryBlock> OpaltoneEditor::exportBytes (bool wholeBank) const
{
    return std::make_shared<const juce::MemoryBlock> (wholeBank ? opaltone.exportBankSysEx() : opaltone.exportVoiceSysEx());
}

void OpaltoneEditor::exportTo (const juce::File& file, bool wholeBank) { writeExport (file, *exportBytes (wholeBank)); }

void OpaltoneEditor::writeExport (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // A write that fails says so: silence would leave the voice or bank
    // unsaved while the export looks done. Not File::replaceWithData, which
    // replaces the file even when the write stopped part-way.
    if (writeFileBytes (juce::URL (file), bytes.getData(), bytes.getSize()).isNotEmpty())
        alert (true, "Export failed", "Could not write to that location.");
}

// The first of three steps: read the bank to name its slots, ask for a slot and a name, then let
// saveVoiceIntoSlot write. Nothing is written here, so cancelling at either question leaves the
// file as it was.
void OpaltoneEditor::saveVoiceIntoBankFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (const auto read = readWhole (file, brimvale::maxOpaltoneSysExBytes, bytes); read != FileRead::ok)
    {
        alert (true, "Save failed", unreadableBank (read));
        return;
    }
    oplt::Bank bank;
    if (! oplt::findBankSysEx (bytes.getData(), bytes.getSize(), bank))
    {
        alert (true, "Not a bank", noBankFound);
        return;
    }
    juce::PopupMenu slots;
    slots.setLookAndFeel (&look);
    // Items count from 1 because a menu returns 0 when it is dismissed, while the bank functions
    // count from 0. Item 5 is therefore slot 4 in the code, and the closing message says slot 5
    // again.
    for (int n = 1; n <= bankSize; ++n)
        slots.addItem (n, bankSlotText (n, oplt::voiceNameFromBank (bank, n - 1)));
    juce::Component::SafePointer<OpaltoneEditor> self (this);
    slots.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&fileButton), [self, file] (int n) {
        if (self == nullptr || n <= 0)
            return;
        auto* window = new juce::AlertWindow ("Preset name", "Name for this preset (up to 10 characters):",
                                              juce::MessageBoxIconType::QuestionIcon, self.getComponent());
        window->setLookAndFeel (&self->look);
        window->addTextEditor ("nm", vcedName (self->opaltone.getEditedVced()));
        // The entry is limited to the length a voice name can have, so the user cannot type
        // characters that would be lost.
        if (auto* editor = window->getTextEditor ("nm"))
            editor->setInputRestrictions (oplt::nameLength);
        window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The final true has JUCE delete the window once it is dismissed. That happens after this
        // callback, so the typed name can still be read from it; the editor may be gone by then
        // and is checked.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([self, file, n, window] (int result) {
                                     const auto typed = window->getTextEditorContents ("nm");
                                     if (result == 1 && self != nullptr)
                                         self->saveVoiceIntoSlot (file, n - 1, typed);
                                 }),
                                 true);
    });
}

void OpaltoneEditor::saveVoiceIntoSlot (const juce::File& file, int slot, const juce::String& typedName)
{
    // Read again: only the dump's slot changes, whatever else the file holds.
    juce::MemoryBlock bytes;
    // The voice is taken when Save is pressed, not when the file was chosen, so changes made in
    // between are saved too. The typed name goes into this copy; the voice being edited keeps its
    // own.
    auto voice = opaltone.getEditedVced();
    setTypedVoiceName (voice, typedName);
    if (const auto read = readWhole (file, brimvale::maxOpaltoneSysExBytes, bytes); read != FileRead::ok)
    {
        alert (true, "Save failed", unreadableBank (read));
        return;
    }
    // The bank is looked for again in the fresh bytes, since the file may have changed while the
    // questions were open. Only the block in memory is altered here.
    if (! putVoiceIntoBankFile (bytes, slot, voice))
    {
        alert (true, "Not a bank", noBankFound);
        return;
    }
    // The user's bank is replaced only by a whole new file: a write that stops
    // part-way (a full disk) leaves it as it was.
    if (writeFileBytes (juce::URL (file), bytes.getData(), bytes.getSize()).isNotEmpty())
    {
        alert (true, "Save failed", "Could not write to that location.");
        return;
    }
    alert (false, "Saved",
           "\"" + typedName.trim() + "\" written to slot " + juce::String (slot + 1) + " of\n" + file.getFileName());
}

//==============================================================================
juce::PopupMenu OpaltoneEditor::romMenu()
{
    const auto& store = opaltone.getRomStore();
    juce::PopupMenu m;
    m.setLookAndFeel (&look);
    m.addSectionHeader (opaltone.getStatusText());
    m.addItem (1, "Load firmware ROM (opaltone.bin)...");
    m.addItem (2, "Load factory voices (voices.bin)...");
    m.addSeparator();
    m.addItem (3, store.hasFirmware() ? "Firmware: " + shortPathForDisplay (store.firmwarePath())
                                      : juce::String ("Firmware: not loaded"),
               false);
    m.addItem (4, store.hasFactoryVoices() ? "Voices: " + shortPathForDisplay (store.voicesPath())
                                           : juce::String ("Voices: not loaded (starter bank)"),
               false);
    m.addSeparator();
    m.addItem (5, "Unload Firmware", store.hasFirmware());
    m.addItem (6, "Unload Factory Voices", store.hasFactoryVoices());
    return m;
}

void OpaltoneEditor::showRomMenu()
{
    // Built afresh at every click, so it names what is loaded now.
    juce::Component::SafePointer<OpaltoneEditor> self (this);
    romMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&romButton), [self] (int id) {
        if (self != nullptr)
            self->handleRomMenuResult (id);
    });
}

void OpaltoneEditor::handleRomMenuResult (int id)
{
    if (id == 1 || id == 2)
    {
        const bool firmware = id == 1;
        // The patterns end in * so that a file with any extension can be picked; the processor's
        // loaders decide by content whether it will do.
        chooseFile (firmware ? "Select the Opaltone firmware ROM (16384 bytes)"
                             : "Select the Opaltone factory voices (32768 bytes)",
                    "*.bin;*.BIN;*.rom;*.ROM;*", [this, firmware] (const juce::File& f) { loadRomOrVoicesFile (f, firmware); },
                    romChooserStart (firmware));
        return;
    }
    if (id == 5)
        opaltone.unloadRom();
    else if (id == 6)
        opaltone.unloadVoices();
    else
        return;
    // Reached only after an unload. The load branch returned earlier because its dialog is still
    // open, and loadRomOrVoicesFile brings the bank selection up to date itself.
    syncBankSelection();
}

juce::File OpaltoneEditor::romChooserStart (bool firmware) const
{
    // A path the patch names but that was not read here (not chosen on this
    // computer, or missing) is where the dialog opens, for the user to
    // confirm it or find the file again.
    const auto& kept = firmware ? opaltone.getFirmwarePath() : opaltone.getVoicesPath();
    const bool loaded = firmware ? opaltone.getRomStore().hasFirmware() : opaltone.getRomStore().hasFactoryVoices();
    // juce::File expects an absolute path, so an empty or relative one falls back to JUCE's
    // default place, as does one whose file is already loaded.
    return ! loaded && juce::File::isAbsolutePath (kept) ? juce::File (kept) : juce::File();
}

void OpaltoneEditor::loadRomOrVoicesFile (const juce::File& file, bool firmware)
{
    // Neither load looks past the first 32768 bytes, so a file of any size
    // is read that far; an empty one is read too, and refused as such.
    juce::MemoryBlock bytes;
    juce::int64 length = -1;
    auto read = readOpaltoneFilePrefix (file, (size_t) RomStore::factoryVoiceBytes, bytes, &length);
    if (read == FileRead::empty)
    {
        // An empty file is turned into a successful read of length 0, so the loader refuses it
        // with its own error text.
        bytes.reset();
        length = 0;
        read = FileRead::ok;
    }
    if (read != FileRead::ok)
    {
        alert (true, "Could not read file", readFailure (read));
        return;
    }
    juce::String error;
    const auto path = file.getFullPathName();
    // The voices loader is given the length as well, because the block stops at 32768 bytes: by
    // its size alone, a 40000-byte file would look like one of exactly the right length.
    const bool ok = firmware ? opaltone.loadRomFile (bytes.getData(), bytes.getSize(), path, error)
                             : opaltone.loadVoicesFile (bytes.getData(), bytes.getSize(), path, error, length);
    if (! ok)
    {
        // The loader fills in error, so the alert gives its reason for refusing the file, under a
        // title that says which kind was asked for.
        alert (true, firmware ? "Not a firmware ROM" : "Not a voice bank", error);
        return;
    }
    syncBankSelection();
}
} // namespace brvl_opaltone
