// Kestrel's own window: its size and scale box, the text it draws on this
// system's fonts, the choice mapping of its lists, the preset list and its
// behaviour when closed while a menu or a change notice is pending.

#include "GuiTestSupport.h"
#include "hosted/kestrel/KestrelProcessor.h"
#include "hosted/kestrel/editor/KestrelEditor.h"
#include "hosted/kestrel/engine/KestrelParameters.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;
using brvl_kestrel::KestrelEditor;
using brvl_kestrel::KestrelProcessor;

// The sizes follow from a layout 1390 by 1062 at 100 %: the window opens at 80 %, 1390 × 0.8 =
// 1112 and 1062 × 0.8 rounded up to 850, and 150 % gives 2085 by 1593. Scale and theme live in the
// processor, so they outlast an editor.
TEST (KestrelEditor, SizeScaleBoxAndTheme)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    auto editor = std::make_unique<KestrelEditor> (processor);
    EXPECT_EQ (editor->getWidth(), 1112);
    EXPECT_EQ (editor->getHeight(), 850);
    // The size box uses the percentage itself as the item id, so id 80 is the 80 % entry and id
    // 150 below asks for a scale of 1.5.
    EXPECT_EQ (editor->getSizeBox().getSelectedId(), 80);
    EXPECT_EQ (editor->getNumControls(), 87); // 86 controls and the gate steps

    editor->setSize (1209, 924);
    // 1209 / 1390 is 0.8698, shown as 87 %. That is no entry of the list, so the box carries free
    // text and its selected id is 0, which JUCE keeps for "nothing selected".
    EXPECT_EQ (editor->getSizeBox().getText(), "87 %");
    EXPECT_EQ (editor->getSizeBox().getSelectedId(), 0);
    editor->getSizeBox().setSelectedId (150, juce::sendNotificationSync); // the box's own action
    EXPECT_EQ (editor->getWidth(), 2085);
    EXPECT_EQ (editor->getHeight(), 1593);
    EXPECT_FLOAT_EQ (processor.uiScale, 1.5f);

    editor->setTheme (1);
    EXPECT_EQ (processor.uiTheme, 1);
    // A theme number outside the known ones falls back to 0, so a stray value cannot stay in the
    // processor's state.
    editor->setTheme (7);
    EXPECT_EQ (processor.uiTheme, 0);
    // The first editor has to be gone before the second is built: what the second one opens with
    // can then come from the processor's uiScale of 1.5 alone.
    editor.reset();
    // The next editor opens at the stored size.
    KestrelEditor again (processor);
    EXPECT_EQ (again.getWidth(), 2085);
}

// A window of another shape than the layout's (a host or a card that sizes
// the editor freely) still shows the whole layout: scaling by the width alone
// would put the bottom row of sections below the window's edge.
TEST (KestrelEditor, AWindowOfAnotherShapeShowsTheWholeLayout)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    // The first size is limited by its height (700 / 1062 = 0.66, against a width ratio of 1), the
    // second by its width (700 / 1390 = 0.50), and the third has nearly the layout's own
    // proportions.
    for (const auto size : { juce::Point<int> (1390, 700), juce::Point<int> (700, 1062), juce::Point<int> (1112, 850) })
    {
        SCOPED_TRACE (size.toString());
        editor.setSize (size.x, size.y);
        // getBounds would leave the component's transform out and give the unscaled layout size;
        // getBoundsInParent applies it, so these edges are the ones seen in the window.
        const auto shown = editor.getCanvas().getBoundsInParent().toFloat(); // with the canvas's scale
        EXPECT_LE (shown.getRight(), (float) size.x + 0.5f);
        EXPECT_LE (shown.getBottom(), (float) size.y + 0.5f);
        // As large as fits: one of the two sides is filled.
        EXPECT_TRUE (std::abs (shown.getRight() - (float) size.x) < 1.0f || std::abs (shown.getBottom() - (float) size.y) < 1.0f);
    }
}

TEST (KestrelEditor, DrawsTextWithTheFontsThisSystemHas)
{
    BRIMVALE_NEEDS_DISPLAY ("fonts come from the system");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    const juce::Font caption (14.0f, juce::Font::bold);
    // With no usable typeface the measured width would collapse, so a plain width check comes
    // first. The outline below goes further: a font can report advances and still have no shapes
    // to fill.
    EXPECT_GT (caption.getStringWidthFloat ("KESTREL"), 10.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (caption, "KESTREL", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    EXPECT_FALSE (outline.isEmpty());
    juce::TextButton button ("RANDOM");
    EXPECT_GT (editor.getLook().getTextButtonFont (button, 36).getStringWidthFloat ("RANDOM"), 10.0f);

    // Every fifth pixel in both directions is enough to tell a drawn window from a blank one,
    // which would put a single colour in the set.
    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 5)
        for (int x = 0; x < snapshot.getWidth(); x += 5)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 8u) << "the window draws itself";
}

// Two mappings are in play. With as many steps as options, an entry's value is the middle of its
// slot: index 2 of 4 gives 2.5 / 4 = 0.625. With one step fewer than options, the entries reach
// both ends: index 13 of 27 gives 13 / 26 = 0.5, and index 20 of 21 gives exactly 1.
TEST (KestrelEditor, ChoiceValuesMapToTheirEntries)
{
    using brvl_kestrel::choiceIndexForValue;
    using brvl_kestrel::choiceValueForIndex;
    // options, steps, index, value
    for (const auto& [options, steps, index, value] : { std::tuple { 32, 32, 0, 0.5f / 32.0f }, { 32, 32, 31, 31.5f / 32.0f },
                                                        { 21, 20, 0, 0.0f }, { 21, 20, 20, 1.0f }, { 27, 26, 13, 0.5f },
                                                        { 4, 4, 2, 0.625f } })
    {
        // Both directions are checked with the same row, so a change to one function that is not
        // matched in the other shows up as a broken round trip.
        EXPECT_FLOAT_EQ (choiceValueForIndex (index, options, steps), value) << options << "/" << steps << " " << index;
        EXPECT_EQ (choiceIndexForValue (value, options, steps), index) << options << "/" << steps << " " << value;
    }
    // Just below a whole step still selects it; out-of-range and NaN stay in the list.
    EXPECT_EQ (choiceIndexForValue (2.99995f / 4.0f, 4, 4), 3);
    // 1.5 × 4 would be index 6; it is held at the last entry, 3. NaN needs its own care because
    // converting it to an int is undefined in C++; it ends at the first entry.
    EXPECT_EQ (choiceIndexForValue (1.5f, 4, 4), 3);
    EXPECT_EQ (choiceIndexForValue (std::nanf (""), 13, 13), 0);
}

TEST (KestrelEditor, EveryChoiceListsItsOptionsInOrder)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    // Position is meaning here: a stored value selects an entry by its index, so moving a name
    // would make existing sounds show another wave. There are 32 names, one for each of the 32
    // steps.
    const juce::StringArray waves { "---", "Sqr", "Sqr2", "Saw", "Peak", "Ppwm", "Cmb2", "Cmb3", "Cmb4", "IO", "Sin",
                                    "pwm", "pw2", "pw3", "BiSq", "FmSq", "QVSa", "BiSa", "Sync", "AQV", "AQV2", "AQV3",
                                    "Tri", "Puls", "FM", "AM", "R2D2", "Digi", "SyNs", "C64", "HpNs", "Ns" };
    const juce::StringArray filters { "LP 6", "LP 12", "LP 24", "HP 6", "HP 24", "-X-", "BP",
                                      "Fmnt", "Ntch", "NtLP", "-M-", "Wv1", "Wv2" };
    // The suffix is the outer loop, so the seven plain lengths come first, then the seven with T,
    // then the seven with a dot: 21 entries, with "1/1." at index 20.
    juce::StringArray notes;
    for (const char* suffix : { "", "T", "." })
        for (const char* v : { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1" })
            notes.add (juce::String (v) + suffix);
    // Built the same way from nine lengths, which gives 27 entries, the 27 options over 26 steps
    // of the mapping test above.
    juce::StringArray times;
    for (const char* suffix : { "", "T", "." })
        for (const char* v : { "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "3/1", "4/1" })
            times.add (juce::String (v) + suffix);
    // In the order the choices are made: three oscillators, the filter type,
    // the arpeggiator's four, the gate's speed, the delay's two.
    const std::vector<std::pair<juce::String, juce::StringArray>> expected {
        { "Osc 1", waves },
        { "Osc 2", waves },
        { "Osc 3", waves },
        { "Type", filters },
        { "Mode", { "Up", "Down", "Up/Dn", "Order", "Random" } },
        { "Speed", notes },
        { "Gate", notes },
        { "Octaves", { "1", "2", "3", "4" } },
        { "Speed", notes },
        { "Mode", { "Mono", "Stereo", "PingPong", "Cross" } },
        { "Time", times },
    };
    // Labels such as "Mode" and "Speed" occur twice, so a label cannot identify a list. The
    // canvas's child order does, and it is the order in which the controls were added.
    std::vector<brvl_kestrel::Choice*> choices;
    for (auto* c : editor.getCanvas().getChildren())
        if (auto* choice = dynamic_cast<brvl_kestrel::Choice*> (c))
            choices.push_back (choice);
    // Stops the test on a different count, because the loop below indexes expected with k and
    // would otherwise run past its end.
    ASSERT_EQ (choices.size(), expected.size());
    for (size_t k = 0; k < choices.size(); ++k)
    {
        const auto& [label, options] = expected[k];
        auto& box = choices[k]->box;
        EXPECT_EQ (choices[k]->getLabel(), label) << k;
        juce::StringArray shown;
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            shown.add (box.getItemText (i));
            // Item ids are the index plus one, since JUCE does not allow 0 as an item id.
            EXPECT_EQ (box.getItemId (i), i + 1) << label << " " << i;
        }
        EXPECT_EQ (shown, options) << label << ": " << shown.joinIntoString ("|");
    }
}

TEST (KestrelEditor, PresetListAndKinds)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    processor.randomMenu = 12; // "Mutate current" is not offered as a kind
    KestrelEditor editor (processor);
    // The constructor writes the corrected kind back to the processor as well as to the box, so
    // the two agree from the start.
    EXPECT_EQ (processor.randomMenu, 0);
    EXPECT_EQ (editor.getKindBox().getText(), "Lead");
    EXPECT_EQ (editor.getPresetBox().getNumItems(), 1);
    EXPECT_EQ (editor.getPresetBox().getItemText (0), "001  Init");
    // programName is a plain field and assigning it tells nobody, hence the explicit refresh. A
    // name that differs from the listed entry is shown as free text with id 0, and the list itself
    // is not renamed.
    processor.programName = "Renamed";
    editor.refreshPresetBox();
    EXPECT_EQ (editor.getPresetBox().getText(), "Renamed");
    EXPECT_EQ (editor.getPresetBox().getSelectedId(), 0);
}

TEST (KestrelEditor, ClosingWithAPendingNoticeOrMenuCallsNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    {
        KestrelEditor editor (processor);
        // No messages are dispatched inside this block, so the refresh is still in the queue and
        // the menu still unanswered when the editor is destroyed.
        processor.randomizeProgram (0, 0.0f); // posts a refresh
        editor.showSaveMenu (false);
    }
    // The editor's destructor has to take its callback out of the processor, which lives on and
    // may change its program again.
    EXPECT_FALSE (processor.hasProgramChangeCallback());
    // The order matters: dismissing the menus produces their answer, and draining then delivers it
    // together with the refresh. Reaching the end without touching the destroyed editor is the
    // whole result.
    juce::PopupMenu::dismissAllActiveMenus();
    drainMessages(); // the posted refresh and the menu's answer find no editor
    SUCCEED();
}

TEST (KestrelEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.kestrel", 100, 100);
    ASSERT_GT (card, 0);
    // The card has to exist on the canvas before the full-size view is asked to show the module
    // with this id.
    e.canvas.rebuildCards();
    e.setSize (1600, 1100);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u);
    // The button's handler is called directly, with no mouse event. The queue is drained before
    // the check so that any part of the closing that was posted has run.
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

namespace
{
// Counts the gestures begun on a processor. It registers itself for its whole lifetime, so it must
// be declared after the processor it watches and is then destroyed first. The two empty overrides
// are there because the base class declares them pure virtual.
struct GestureCount : juce::AudioProcessorListener
{
    explicit GestureCount (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCount() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    juce::AudioProcessor& processor;
    int begun = 0;
};

juce::RangedAudioParameter& param (KestrelProcessor& p, int index)
{
    // Parameter ids are "p" followed by the number, for example "p7". getParameter returns null
    // for an unknown id and the result is dereferenced at once, so index must be an existing
    // parameter.
    return *p.getParameterTree().getParameter ("p" + juce::String (index));
}
} // namespace

TEST (KestrelEditorWidgets, KnobsShowTheParameterText)
{
    BRIMVALE_NEEDS_DISPLAY ("widgets are components");
    KestrelProcessor processor;
    brvl_kestrel::Knob cutoff (processor, 7, "Cutoff"), pan (processor, 60, "Pan"), vol (processor, 14, "> Vol");
    cutoff.setBounds (0, 0, 86, 98);
    // The 86 by 98 cell is divided from top to bottom: 16 pixels for the caption, 63 for the
    // slider, one pixel of space, and 18 for the value text. The text is inset by 9 pixels on each
    // side, 86 - 18 = 68.
    EXPECT_EQ (cutoff.valueLabel.getBounds(), juce::Rectangle<int> (9, 80, 68, 18));
    EXPECT_EQ (cutoff.slider.getBounds(), juce::Rectangle<int> (0, 16, 86, 63));
    // The slider carries "bipolar" among its component properties. A property that was not set
    // reads as false, so a one-sided knob needs no entry.
    EXPECT_TRUE ((bool) pan.slider.getProperties()["bipolar"]);
    EXPECT_FALSE ((bool) vol.slider.getProperties()["bipolar"]);

    param (processor, 7).setValueNotifyingHost (1.0f);
    drainMessages(); // the attachment hands the change over asynchronously only off the message thread
    EXPECT_EQ (cutoff.valueLabel.getText(), "22.05kHz");
    // The slider works in the parameter's normalised 0 to 1 range, so 0 is the far left of the pan
    // and not its centre. The synchronous notification makes the label and the parameter current
    // by the next line.
    pan.slider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (pan.valueLabel.getText(), "L64");
    EXPECT_FLOAT_EQ (param (processor, 60).getValue(), 0.0f);
    // Double-click returns to the init value.
    EXPECT_FLOAT_EQ ((float) pan.slider.getDoubleClickReturnValue(), param (processor, 60).getDefaultValue());
    EXPECT_EQ (pan.slider.getTooltip(), param (processor, 60).getName (64));
}

TEST (KestrelEditorWidgets, ChoicesAndSwitchesMapTheirValues)
{
    BRIMVALE_NEEDS_DISPLAY ("widgets are components");
    KestrelProcessor processor;
    juce::StringArray waves, notes;
    // Each name is asked for at the middle of its slot, (i + 0.5) / 32, because this parameter
    // divides its range into as many slots as it has entries.
    for (int i = 0; i < 32; ++i)
        waves.add (brvl_kestrel::formatParameterValue (0, (i + 0.5f) / 32.0f));
    // Here the entries sit on i / 20, so the first is at exactly 0 and the last at exactly 1. That
    // is why the list of 21 is handed to its Choice with 20 steps.
    for (int i = 0; i < 21; ++i)
        notes.add (brvl_kestrel::formatParameterValue (48, (float) i / 20.0f));
    brvl_kestrel::Choice osc (processor, 0, "Osc 1", waves, 32), speed (processor, 48, "Speed", notes, 20);
    brvl_kestrel::Switch arp (processor, 45, "On");

    // 0.5 × 32 = 16 picks entry 16, "QVSa". In the other direction, choosing entry 3 stores the
    // middle of its slot, 3.5 / 32 = 0.109375.
    param (processor, 0).setValueNotifyingHost (0.5f);
    EXPECT_EQ (osc.box.getSelectedItemIndex(), 16);
    EXPECT_EQ (osc.box.getText(), "QVSa");
    osc.box.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (param (processor, 0).getValue(), 0.109375f);
    EXPECT_EQ (osc.box.getText(), "Saw");

    for (const auto& [value, text] : { std::pair { 1.0f, "1/1." }, { 0.0f, "1/64" } })
    {
        param (processor, 48).setValueNotifyingHost (value);
        EXPECT_EQ (speed.box.getText(), juce::String (text)) << value;
    }

    // The switch turns on at 0.5 itself; the value just below it is still off.
    for (const auto& [value, on] : { std::pair { 0.5f, true }, { 0.4999f, false }, { 1.0f, true }, { 0.0f, false } })
    {
        param (processor, 45).setValueNotifyingHost (value);
        EXPECT_EQ (arp.button.getToggleState(), on) << value;
    }
    // The loop above left the switch off, so it is put on first and the click then has to turn it
    // off. triggerClick only posts the click, so the parameter is unchanged until the messages are
    // drained.
    arp.button.setToggleState (true, juce::sendNotificationSync);
    arp.button.triggerClick();
    drainMessages();
    EXPECT_EQ (param (processor, 45).getValue(), 0.0f) << "a click writes exactly 0 or 1";
    arp.button.triggerClick();
    drainMessages();
    EXPECT_EQ (param (processor, 45).getValue(), 1.0f);
}

TEST (KestrelEditorWidgets, GateStepsPaintADragToTheFirstStepsState)
{
    BRIMVALE_NEEDS_DISPLAY ("widgets are components");
    KestrelProcessor processor;
    brvl_kestrel::GateSteps gate (processor);
    gate.setBounds (0, 0, 422, 40);
    // Bit 0 is step 1. The low byte 0x75 is 0111 0101 in binary, which lights steps 1, 3, 5, 6 and
    // 7, and the high byte repeats the pattern for steps 9 to 16.
    EXPECT_EQ (gate.getMask(), 0x7575) << "lit: 1, 3, 5, 6, 7, 9, 11, 13, 14, 15";

    GestureCount gestures (processor);
    const float sw = 422.0f / 16.0f;
    // The press lands in the middle of step 1, which is lit, so it clears that step and fixes
    // "off" as the state the whole drag paints. The moves then cross steps 2, 3 and 4, each at its
    // middle, 26.375 pixels apart.
    gate.mouseDown (mouseEvent (gate, { sw * 0.5f, 20.0f }, { sw * 0.5f, 20.0f }));
    for (int step = 1; step <= 3; ++step)
        gate.mouseDrag (mouseEvent (gate, { sw * ((float) step + 0.5f), 20.0f }, { sw * 0.5f, 20.0f }, {}, 1.0f, true));
    EXPECT_EQ (gate.getMask(), 0x7575 & ~0x5) << "steps 1 and 3 cleared, 2 and 4 stay off";
    // Steps 2 and 4 were off already, so dragging over them writes nothing and begins no gesture.
    EXPECT_EQ (gestures.begun, 2) << "each changed step is its own gesture";
    // The mask is stored as a fraction of 65535, the value with all 16 bits set: 0x7570 is 30064,
    // and 30064 / 65535 is about 0.4587.
    EXPECT_FLOAT_EQ (param (processor, 64).getValue(), (float) ((0x7575 & ~0x5) / 65535.0));

    for (const auto& [value, mask] : { std::pair { 1.0f, 0xFFFF }, { 0.0f, 0 } })
    {
        param (processor, 64).setValueNotifyingHost (value);
        EXPECT_EQ (gate.getMask(), mask) << value;
    }
    // Positions outside the component are held to the first and last step. A drag that leaves the
    // strip would otherwise give a step number with no bit in the mask.
    EXPECT_EQ (gate.stepAt (-10.0f), 0);
    EXPECT_EQ (gate.stepAt (5000.0f), 15);
}

TEST (KestrelEditorWidgets, TheLogoBoxTogglesTheTheme)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    auto& canvas = editor.getCanvas();
    // The points straddle the box's edges: x = 283 is inside and 284 outside, 14 inside and 13
    // outside, y = 103 inside and 104 outside.
    for (const auto& [x, y, toggles] : { std::tuple { 283, 103, true }, { 284, 103, false }, { 14, 8, true }, { 13, 50, false },
                                         { 100, 104, false } })
    {
        // The theme is read again for each point, because the points that hit the box leave it
        // changed for the next one.
        const int before = processor.uiTheme;
        canvas.mouseDown (mouseEvent (canvas, { (float) x, (float) y }, { (float) x, (float) y }));
        EXPECT_EQ (processor.uiTheme != before, toggles) << x << "," << y;
    }
    // Two clicks come back to the first theme; the choice travels with the state.
    processor.uiTheme = 0;
    // The loop made an odd number of changes to the theme or an even one depending on its table,
    // so both the field and the editor are set to a known start. One click then gives theme 1,
    // which is what the saved state must hold.
    editor.setTheme (0);
    canvas.mouseDown (mouseEvent (canvas, { 50.0f, 50.0f }, { 50.0f, 50.0f }));
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    KestrelProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.uiTheme, 1);
    canvas.mouseDown (mouseEvent (canvas, { 50.0f, 50.0f }, { 50.0f, 50.0f }));
    EXPECT_EQ (processor.uiTheme, 0);
}

TEST (KestrelEditorWidgets, DrawsPanelsAndBackdropInBothThemes)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    // At scale 1 a layout coordinate is also a pixel of the snapshot. At the opening 80 %, the
    // same point would be read from another place in the layout.
    editor.setScale (1.0f);
    // Inside the "Oscillators" panel below its controls, and in the gap
    // between it and "Unison".
    const juce::Point<int> panel { 150, 440 }, gap { 299, 300 };
    editor.setTheme (0);
    // Both pictures come from one editor, so each has to be taken before the theme changes again;
    // the images are compared afterwards.
    const auto light = editor.createComponentSnapshot (editor.getLocalBounds());
    editor.setTheme (1);
    const auto dark = editor.createComponentSnapshot (editor.getLocalBounds());

    const auto lightPanel = light.getPixelAt (panel.x, panel.y), darkPanel = dark.getPixelAt (panel.x, panel.y);
    EXPECT_GT (lightPanel.getBrightness(), 0.8f) << "a pale panel";
    EXPECT_GT (lightPanel.getBrightness(), light.getPixelAt (gap.x, gap.y).getBrightness());
    EXPECT_LT (darkPanel.getBrightness(), 0.7f);
    EXPECT_GT (darkPanel.getGreen(), darkPanel.getRed()) << "dark green";
    EXPECT_NE (light.getPixelAt (gap.x, gap.y), dark.getPixelAt (gap.x, gap.y));
    // A coarse grid is sampled in each picture. An alpha below 255 would mean that nothing opaque
    // was painted there and whatever lies behind the window shows through.
    for (const auto* image : { &light, &dark })
        for (int y = 0; y < image->getHeight(); y += 97)
            for (int x = 0; x < image->getWidth(); x += 89)
                EXPECT_EQ (image->getPixelAt (x, y).getAlpha(), 255) << "the backdrop covers the window at " << x << "," << y;
}

namespace
{
// An editor whose warnings are collected instead of shown, in a scratch
// folder of its own.
struct FileActionRig
{
    FileActionRig()
    {
        folder.createDirectory();
        // Failures arrive here as sentences in a list, so no message box has to be answered and a
        // test can compare the exact text.
        editor.onWarning = [this] (const juce::String& w) { warnings.add (w); };
    }
    // The body of a destructor runs before the members are destroyed, so the folder is deleted
    // while the editor and the processor still exist.
    ~FileActionRig() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // A bank of `names` written as Kestrel XML and loaded through the editor.
    void loadBank (const juce::StringArray& names)
    {
        juce::XmlElement bank ("Bank");
        for (int i = 0; i < names.size(); ++i)
        {
            auto values = brvl_kestrel::defaultValues();
            // Parameter 7 sets the presets apart: 0, 0.1, 0.2 and so on, while the rest keep their
            // defaults.
            values[7] = 0.1f * (float) i;
            // addChildElement takes ownership of the element, hence release(); keeping the
            // unique_ptr as owner would delete it twice.
            bank.addChildElement (brvl_kestrel::presetToXml (names[i], values).release());
        }
        const auto path = file ("bank.xml");
        ASSERT_TRUE (bank.writeTo (path));
        editor.loadChosenFile (path);
        // A failed ASSERT returns from this helper only, and the calling test carries on. The
        // assertion macros also require the helper to return void.
        ASSERT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("; ");
    }

    // The random part of the name keeps test processes that run at the same time out of each
    // other's folders.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kestrel-editor-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    KestrelProcessor processor;
    // The editor holds on to the processor, so it is declared after it: it is then built later and
    // destroyed earlier.
    KestrelEditor editor { processor };
    juce::StringArray warnings;
};

brimvale::plugins::OverwriteQuestion answer (bool replace, int& asked)
{
    // Replies before returning, so the save is finished when writeChosenFile comes back and needs
    // no message loop. The counter is captured by reference and has to outlive the returned
    // function.
    return [replace, &asked] (const juce::File&, std::function<void (bool)> reply) {
        ++asked;
        reply (replace);
    };
}
} // namespace

TEST (KestrelEditorFiles, SavedPresetsAndBanksHaveTheirSizesAndReadBack)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    FileActionRig rig;
    rig.loadBank ({ "One", "Two", "Three" });
    EXPECT_EQ (rig.processor.getNumPrograms(), 3);
    EXPECT_EQ (rig.editor.getPresetBox().getItemText (2), "003  Three");

    int asked = 0;
    // The two flags are "a bank, not one preset" and "the VST2 format, not XML". Together they
    // choose the extension, here .fxb in place of the typed .txt.
    rig.editor.writeChosenFile (rig.file ("all.txt"), true, true, answer (true, asked));
    const auto bank = rig.file ("all.fxb");
    ASSERT_TRUE (bank.existsAsFile());
    EXPECT_EQ (bank.getSize(), 1548);
    juce::MemoryBlock bytes;
    bank.loadFileAsData (bytes);
    // The size field at offset 4 is big-endian and does not count the first eight bytes of the
    // file: 1548 - 8 = 1540.
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (static_cast<const char*> (bytes.getData()) + 4), 1540u);
    EXPECT_EQ (rig.processor.programName, "One") << "a bank keeps the sound's name";

    // Moves the sound away from the loaded preset, whose value here is 0, so the file has
    // something of its own to bring back.
    param (rig.processor, 7).setValueNotifyingHost (0.625f);
    rig.editor.writeChosenFile (rig.file ("Brass"), false, true, answer (true, asked));
    const auto brass = rig.file ("Brass.fxp");
    ASSERT_TRUE (brass.existsAsFile());
    EXPECT_EQ (brass.getSize(), 464);
    EXPECT_EQ (rig.processor.programName, "Brass");
    EXPECT_EQ (rig.editor.getPresetBox().getText(), "Brass") << "the box names the saved sound";
    EXPECT_EQ (rig.editor.getPresetBox().getSelectedId(), 0);

    brvl_kestrel::ParameterValues saved {};
    rig.processor.captureParameterValues (saved);
    // Value and name are both changed before loading, so the comparison cannot succeed merely
    // because the processor still held the saved sound.
    param (rig.processor, 7).setValueNotifyingHost (0.0f);
    rig.processor.programName = "Else";
    rig.editor.loadChosenFile (brass);
    brvl_kestrel::ParameterValues loaded {};
    rig.processor.captureParameterValues (loaded);
    EXPECT_EQ (saved, loaded);
    EXPECT_EQ (rig.processor.programName, "Brass");

    // The extension follows the format whatever was typed.
    rig.editor.writeChosenFile (rig.file ("lead.xml"), false, true, answer (true, asked));
    EXPECT_TRUE (rig.file ("lead.fxp").existsAsFile());
    EXPECT_FALSE (rig.file ("lead.xml").existsAsFile());
    rig.editor.writeChosenFile (rig.file ("pad.fxp"), false, false, answer (true, asked));
    EXPECT_TRUE (rig.file ("pad.xml").existsAsFile());
    // An extension typed in capitals is replaced too.
    rig.editor.writeChosenFile (rig.file ("song.FXP"), false, true, answer (true, asked));
    EXPECT_TRUE (rig.file ("song.fxp").existsAsFile());
    EXPECT_FALSE (rig.file ("song.FXP").existsAsFile());
    EXPECT_EQ (rig.processor.programName, "song");
    rig.editor.writeChosenFile (rig.file ("ALL.FXB"), true, true, answer (true, asked));
    EXPECT_TRUE (rig.file ("ALL.fxb").existsAsFile());
    EXPECT_FALSE (rig.file ("ALL.FXB").existsAsFile());
    EXPECT_EQ (asked, 0) << "no file that only the corrected name reaches existed";
    EXPECT_TRUE (rig.warnings.isEmpty()) << rig.warnings.joinIntoString ("; ");
}

TEST (KestrelEditorFiles, AFileOnlyTheCorrectedNameReachesIsAskedAbout)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    FileActionRig rig;
    // The user typed keep.txt, so a file dialog had no reason to ask about keep.fxp. The question
    // has to come from the editor, after it has corrected the name.
    const auto existing = rig.file ("keep.fxp");
    ASSERT_TRUE (existing.replaceWithText ("precious"));
    int asked = 0;
    rig.editor.writeChosenFile (rig.file ("keep.txt"), false, true, answer (false, asked));
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (existing.loadFileAsString(), "precious");
    EXPECT_EQ (rig.processor.programName, "Init") << "a refused save renames nothing";

    rig.editor.writeChosenFile (rig.file ("keep.txt"), false, true, answer (true, asked));
    // The counter runs on through the test: one refusal and one consent make 2, and the cancelled
    // dialog below must leave it there.
    EXPECT_EQ (asked, 2);
    EXPECT_EQ (existing.getSize(), 464);
    EXPECT_EQ (rig.processor.programName, "keep");

    // Cancelling the dialog does nothing.
    rig.editor.writeChosenFile (juce::File(), false, true, answer (true, asked));
    EXPECT_EQ (asked, 2);
    EXPECT_TRUE (rig.warnings.isEmpty());
}

// The sound takes the file's name up to its last dot: a name with dots keeps
// all but the extension, and a name that is only the extension names the
// sound with nothing, in the file as in the box.
TEST (KestrelEditorFiles, APresetTakesTheFileNameUpToItsLastDot)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    FileActionRig rig;
    int asked = 0;
    // typed name, format VST2, the sound's name after the save
    for (const auto& [typed, vst2, name] : { std::tuple { "warm.pad.fxp", true, "warm.pad" }, { ".fxp", true, "" },
                                             { ".xml", false, "" } })
    {
        rig.editor.writeChosenFile (rig.file (typed), false, vst2, answer (true, asked));
        EXPECT_EQ (rig.processor.programName, juce::String (name)) << typed;
        KestrelProcessor reader;
        // A name that differs from the expected ones makes an empty name in the file visible: a
        // reader that skipped empty names would still say "Other".
        reader.programName = "Other";
        juce::String error;
        const auto written = rig.file (typed);
        // Each format has its own reader, so the row's flag picks the one that matches what was
        // just written. The processor's name alone would not show what went into the file.
        ASSERT_TRUE (vst2 ? reader.loadFxFile (written, error) : reader.loadXmlPresetFile (written, error)) << typed << error;
        EXPECT_EQ (reader.programName, juce::String (name)) << typed;
    }
    EXPECT_EQ (asked, 0);
    EXPECT_TRUE (rig.warnings.isEmpty()) << rig.warnings.joinIntoString ("; ");
}

TEST (KestrelEditorFiles, FailuresShowTheirSentenceAndChangeNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    FileActionRig rig;
    // A value and a name known beforehand let each row show that a rejected file was not applied
    // in part.
    param (rig.processor, 7).setValueNotifyingHost (0.25f);
    juce::MemoryBlock sixty (60, true);
    const auto write = [&] (const juce::String& name, const juce::MemoryBlock& b) {
        const auto f = rig.file (name);
        f.replaceWithData (b.getData(), b.getSize());
        return f;
    };
    juce::MemoryBlock short59 (59, true);
    // The right first four bytes on a file one byte short of 60 reach the length failure, while
    // the 60 zero bytes are long enough and fail on their content. The two rows therefore get
    // different sentences.
    std::memcpy (short59.getData(), "CcnK", 4);
    // file, warning ("" for none)
    for (const auto& [file, warning] : { std::pair { write ("notes.XML", juce::MemoryBlock ("just text", 9)), "Not a valid XML file" },
                                         { write ("short.fxp", short59), "Could not read file" },
                                         { write ("zeros.fxb", sixty), "Not an FXB/FXP file" },
                                         { rig.folder, "" },
                                         { juce::File(), "" } })
    {
        // Cleared for each row, so a sentence left over from the row before cannot satisfy this
        // one. A folder or an empty file choice is passed over without a warning.
        rig.warnings.clear();
        rig.editor.loadChosenFile (file);
        EXPECT_EQ (rig.warnings.joinIntoString ("|"), juce::String (warning)) << file.getFileName();
        EXPECT_FLOAT_EQ (param (rig.processor, 7).getValue(), 0.25f);
        EXPECT_EQ (rig.processor.programName, "Init");
    }

    // A target inside a plain file cannot be written.
    const auto blocker = write ("blocker", juce::MemoryBlock ("x", 1));
    rig.warnings.clear();
    int asked = 0;
    // "blocker" is a plain file, so no file can be created below it. The name already ends in
    // .fxb, which is why the warning shows the path exactly as given.
    rig.editor.writeChosenFile (blocker.getChildFile ("x.fxb"), true, true, answer (true, asked));
    EXPECT_EQ (rig.warnings.joinIntoString ("|"), "Could not write " + blocker.getChildFile ("x.fxb").getFullPathName());
}

TEST (KestrelEditorFiles, StepButtonsWrapAroundTheBank)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    FileActionRig rig;
    rig.loadBank ({ "A", "B", "C" });
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    // presses, current program after them, box text
    for (const auto& [previous, program, text] : { std::tuple { true, 2, "003  C" }, { false, 0, "001  A" }, { false, 1, "002  B" } })
    {
        // Program numbers start at 0 and the texts at 001. Going back from 0 wraps to 2, "003  C",
        // and going forward from there wraps to 0 again.
        previous ? rig.editor.previousProgram() : rig.editor.nextProgram();
        EXPECT_EQ (rig.processor.getCurrentProgram(), program);
        EXPECT_EQ (rig.editor.getPresetBox().getText(), juce::String (text));
    }
    // The box's ids are the program number plus one, so id 3 loads program 2.
    rig.editor.getPresetBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.processor.getCurrentProgram(), 2);
    EXPECT_EQ (rig.processor.programName, "C");
}

TEST (KestrelEditor, MutatingKeepsTheRandomKindAndThePitch)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    auto& strength = editor.getStrengthSlider();
    // The row with 0.35 comes last on purpose: it leaves the strength in force for the MUTATE
    // presses below.
    for (const auto& [value, text] : { std::pair { 0.0, "MUTATE STRENGTH 0%" }, { 1.0, "MUTATE STRENGTH 100%" },
                                       { 0.35, "MUTATE STRENGTH 35%" } })
    {
        strength.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (editor.getStrengthLabel().getText(), juce::String (text));
        EXPECT_FLOAT_EQ (processor.randomVariation, (float) value);
    }

    // Id 6 is the kind with number 5, again because ids start at 1.
    editor.getKindBox().setSelectedId (6, juce::sendNotificationSync);
    ASSERT_EQ (editor.getKindBox().getText(), "Pad");
    EXPECT_EQ (processor.randomMenu, 5);
    processor.programName = "Warm Pad";
    std::array<float, 3> semis {};
    // Parameters 4 to 6 are the three oscillators' "Semi" knobs. They are compared exactly after
    // each press, since a mutation must leave the pitch alone.
    for (int i = 0; i < 3; ++i)
        semis[(size_t) i] = param (processor, 4 + i).getValue();
    brvl_kestrel::ParameterValues before {}, after {};
    processor.captureParameterValues (before);
    // The second press finds a name that already ends in " *" and must not add another mark.
    for (int press = 0; press < 2; ++press)
    {
        editor.getMutateButton().triggerClick();
        drainMessages();
        EXPECT_EQ (processor.programName, "Warm Pad *") << "marked once";
        EXPECT_EQ (processor.randomMenu, 5) << "mutating leaves the kind RANDOM makes";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (param (processor, 4 + i).getValue(), semis[(size_t) i]) << "semitone " << i;
    }
    processor.captureParameterValues (after);
    EXPECT_NE (before, after) << "the sound moved";
    editor.getRandomButton().triggerClick();
    drainMessages();
    EXPECT_EQ (processor.randomMenu, 5);
    EXPECT_EQ (editor.getKindBox().getText(), "Pad");
    EXPECT_FALSE (processor.programName.endsWith ("*")) << "a rolled patch gets a new name";
}

namespace
{
struct SectionRow
{
    const char* title;
    juce::Rectangle<int> bounds;
    int columns;
    // Cells in grid order: label, kind (K knob, B bipolar knob, C choice,
    // S switch), parameter number.
    std::vector<std::tuple<const char*, char, int>> cells;
};

// The expected layout, written out by hand in the canvas's unscaled coordinates and independent of
// the editor's own code. Its cells add up to 86 controls, so adding a control to the editor means
// adding its cell here too.
std::vector<SectionRow> kestrelLayout()
{
    std::vector<SectionRow> rows {
        { "Oscillators", { 12, 118, 282, 334 }, 3,
          { { "Osc 1", 'C', 0 }, { "Osc 2", 'C', 1 }, { "Osc 3", 'C', 2 }, { "Semi", 'B', 4 }, { "Semi", 'B', 5 },
            { "Semi", 'B', 6 }, { "Level", 'K', 82 }, { "Level", 'K', 83 }, { "Level", 'K', 84 } } },
        { "Unison", { 304, 118, 196, 334 }, 2, { { "Fat", 'K', 3 }, { "Voices", 'K', 100 }, { "Drift", 'K', 101 }, { "Retrig", 'S', 81 } } },
        { "Filter", { 510, 118, 282, 334 }, 3,
          { { "Type", 'C', 9 }, { "Cutoff", 'K', 7 }, { "Reso", 'K', 8 }, { "Vel", 'B', 68 }, { "Key", 'B', 69 } } },
        { "Amp", { 802, 118, 282, 334 }, 3,
          { { "Drive", 'K', 58 }, { "Volume", 'K', 59 }, { "Master", 'K', 85 }, { "Pan", 'B', 60 }, { "Spread", 'K', 61 },
            { "Vel", 'B', 70 } } },
        { "Envelope 1", { 12, 462, 368, 334 }, 4,
          { { "Attack", 'K', 10 }, { "Decay", 'K', 11 }, { "Sustain", 'K', 12 }, { "Release", 'K', 13 }, { "> Vol", 'K', 14 },
            { "> PWM", 'B', 15 }, { "> Cutoff", 'B', 16 }, { "> Detune", 'B', 17 } } },
        { "Envelope 2", { 390, 462, 368, 334 }, 4,
          { { "Attack", 'K', 18 }, { "Decay", 'K', 19 }, { "Sustain", 'K', 20 }, { "Release", 'K', 21 }, { "> Reso", 'B', 22 },
            { "> PWM", 'B', 23 }, { "> Cutoff", 'B', 24 }, { "> Pitch", 'B', 25 } } },
        { "LFOs", { 768, 462, 610, 334 }, 5, {} },
        { "Arpeggiator", { 12, 806, 282, 240 }, 3,
          { { "On", 'S', 45 }, { "Mode", 'C', 47 }, { "Speed", 'C', 48 }, { "Gate", 'C', 49 }, { "Octaves", 'C', 50 },
            { "Retrig", 'S', 46 } } },
        { "Trance Gate", { 304, 806, 454, 240 }, 5,
          { { "On", 'S', 71 }, { "Speed", 'C', 63 }, { "Contour", 'K', 62 }, { "Mix", 'K', 72 }, { "Stereo", 'S', 66 } } },
        { "Delay", { 768, 806, 282, 240 }, 3,
          { { "On", 'S', 73 }, { "Mode", 'C', 74 }, { "Time", 'C', 42 }, { "Feedback", 'K', 43 }, { "Damp", 'K', 44 },
            { "Mix", 'K', 41 } } },
        { "Reverb", { 1060, 806, 318, 240 }, 3,
          { { "On", 'S', 75 }, { "Predelay", 'K', 77 }, { "Room", 'K', 78 }, { "Damp", 'K', 79 }, { "Width", 'K', 80 },
            { "Mix", 'K', 76 } } },
        { "Global", { 1094, 118, 284, 334 }, 3,
          { { "Poly", 'K', 55 }, { "Glide", 'S', 51 }, { "Glide T", 'K', 52 }, { "Bend", 'K', 53 }, { "Vib Rate", 'K', 54 },
            { "Vib Depth", 'K', 56 }, { "Mono", 'S', 92 }, { "Clean EQ", 'S', 97 } } },
    };
    static const char* const lfoLabels[3] = { "LFO 1 Rate", "LFO 2 Rate", "LFO 3 Rate" };
    // Fills the LFO row left empty above, which is addressed as rows[6], so a section inserted
    // before it would need that index changed. Each LFO takes five parameters in a row: 26 to 30,
    // 31 to 35 and 36 to 40, one grid row of five columns each.
    for (int n = 0; n < 3; ++n)
    {
        const int b = 26 + 5 * n;
        for (const auto& cell : { std::tuple { lfoLabels[n], 'K', b }, { "> Detune", 'B', b + 1 }, { "> PWM", 'B', b + 2 },
                                  { "> Cutoff", 'B', b + 3 }, { "Retrig", 'S', b + 4 } })
            rows[6].cells.push_back (cell);
    }
    return rows;
}

// The one parameter whose value differs between two snapshots, or -1.
int changedParameter (const std::vector<float>& before, const std::vector<float>& after)
{
    int found = -1;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
        {
            // A second difference returns -2, which equals no parameter number, so a control that
            // also moves a neighbour fails the comparison. Both snapshots must have the same
            // length.
            if (found >= 0)
                return -2;
            found = (int) i;
        }
    return found;
}
} // namespace

// Finds the control in each cell by position, checks its type and label, changes it as a user
// would and compares all parameters before and after. A control in the right place but wired to
// another parameter is caught by that comparison.
TEST (KestrelEditor, EverySectionAndControlSitsInItsCellAndEditsItsParameter)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    auto& canvas = editor.getCanvas();
    auto values = [&processor] {
        std::vector<float> v;
        for (int i = 0; i < brvl_kestrel::numParameters; ++i)
            v.push_back (processor.getParameterTree().getRawParameterValue ("p" + juce::String (i))->load());
        return v;
    };
    // Section panels are children of the same canvas, so they are left out of the search. The
    // bounds have to match exactly; a control that is one pixel off counts as absent.
    auto childAt = [&canvas] (juce::Rectangle<int> r) -> juce::Component* {
        for (auto* c : canvas.getChildren())
            if (c->getBounds() == r && dynamic_cast<brvl_kestrel::Section*> (c) == nullptr)
                return c;
        return nullptr;
    };

    // A second list of the two-sided parameters, kept apart from the table's 'B' marks, so that a
    // wrong mark in the table does not go unnoticed.
    const std::set<int> bipolar { 4, 5, 6, 15, 16, 17, 22, 23, 24, 25, 27, 28, 29, 32, 33, 34, 37, 38, 39, 60, 68, 69, 70 };
    std::set<int> edited;
    int cells = 0;
    for (const auto& row : kestrelLayout())
    {
        int sectionsWithTitle = 0;
        for (auto* c : canvas.getChildren())
            if (auto* s = dynamic_cast<brvl_kestrel::Section*> (c); s != nullptr && s->getTitle() == row.title)
            {
                ++sectionsWithTitle;
                EXPECT_EQ (s->getBounds(), row.bounds) << row.title;
            }
        EXPECT_EQ (sectionsWithTitle, 1) << row.title;

        for (size_t i = 0; i < row.cells.size(); ++i)
        {
            const auto& [label, kind, parameter] = row.cells[i];
            // The grid starts 12 pixels in and 32 down from the section's corner. The second
            // "Semi" of the oscillators is cell 4 of 3 columns, so column 1, row 1: x = 12 + 12 +
            // 86 = 110 and y = 118 + 32 + 98 = 248.
            const juce::Rectangle<int> cell (row.bounds.getX() + 12 + (int) (i % (size_t) row.columns) * 86,
                                             row.bounds.getY() + 32 + (int) (i / (size_t) row.columns) * 98, 86, 98);
            const auto where = juce::String (row.title) + " cell " + juce::String ((int) i) + " " + label;
            auto* c = childAt (cell);
            ASSERT_NE (c, nullptr) << where;
            ++cells;
            // Taken anew for each cell, because the edits stay in the processor and add up over
            // the loop.
            const auto before = values();
            if (kind == 'K' || kind == 'B')
            {
                auto* knob = dynamic_cast<brvl_kestrel::Knob*> (c);
                ASSERT_NE (knob, nullptr) << where;
                EXPECT_EQ (knob->getLabel(), juce::String (label)) << where;
                EXPECT_EQ ((bool) knob->slider.getProperties()["bipolar"], kind == 'B') << where;
                EXPECT_EQ (bipolar.count (parameter) > 0, kind == 'B') << where;
                // Setting a knob to the value it already has would change nothing and look like a
                // missing connection, so 0.625 is used when it stands at 0.375.
                knob->slider.setValue (before[(size_t) parameter] == 0.375f ? 0.625 : 0.375, juce::sendNotificationSync);
            }
            else if (kind == 'C')
            {
                auto* choice = dynamic_cast<brvl_kestrel::Choice*> (c);
                ASSERT_NE (choice, nullptr) << where;
                EXPECT_EQ (choice->getLabel(), juce::String (label)) << where;
                const int n = choice->box.getNumItems();
                // Takes the next entry and wraps from the last to the first, so the selection
                // differs from the current one wherever it stands.
                choice->box.setSelectedItemIndex ((choice->box.getSelectedItemIndex() + 1) % n, juce::sendNotificationSync);
            }
            else
            {
                auto* toggle = dynamic_cast<brvl_kestrel::Switch*> (c);
                ASSERT_NE (toggle, nullptr) << where;
                EXPECT_EQ (toggle->button.getButtonText(), juce::String (label)) << where;
                toggle->button.triggerClick();
                drainMessages();
            }
            EXPECT_EQ (changedParameter (before, values()), parameter) << where;
            edited.insert (parameter);
        }
    }
    EXPECT_EQ (cells, 86);
    // As many different parameters as cells means that no two controls edit the same one. The
    // editor's own count of 87 also includes the gate steps, which are checked last.
    EXPECT_EQ ((int) edited.size(), 86);

    // The header, and the gate steps below the trance gate's row.
    struct Header
    {
        const char* text;
        juce::Rectangle<int> bounds;
    };
    for (const auto& h : { Header { "<", { 930, 18, 36, 38 } }, { ">", { 972, 18, 36, 38 } }, { "Load...", { 1022, 18, 96, 38 } },
                           { "Save Preset", { 1126, 18, 120, 38 } }, { "Save Bank", { 1254, 18, 112, 38 } },
                           { "RANDOM", { 662, 64, 110, 36 } }, { "MUTATE", { 1138, 64, 110, 36 } } })
    {
        // dynamic_cast passes a null pointer through, so the one assertion below covers both an
        // empty place and a component of another type.
        auto* button = dynamic_cast<juce::TextButton*> (childAt (h.bounds));
        ASSERT_NE (button, nullptr) << h.text;
        EXPECT_EQ (button->getButtonText(), juce::String (h.text));
    }
    EXPECT_EQ (editor.getPresetBox().getBounds(), juce::Rectangle<int> (308, 18, 614, 38));
    EXPECT_EQ (editor.getKindBox().getBounds(), juce::Rectangle<int> (432, 64, 220, 36));
    EXPECT_EQ (editor.getStrengthLabel().getBounds(), juce::Rectangle<int> (798, 64, 160, 36));
    EXPECT_EQ (editor.getStrengthSlider().getBounds(), juce::Rectangle<int> (958, 68, 170, 28));
    EXPECT_EQ (editor.getSizeBox().getBounds(), juce::Rectangle<int> (1266, 64, 100, 36));
    auto* random = dynamic_cast<juce::Label*> (childAt ({ 308, 64, 124, 36 }));
    ASSERT_NE (random, nullptr);
    EXPECT_EQ (random->getText(), "RANDOM PRESET");
    EXPECT_NE (dynamic_cast<brvl_kestrel::GateSteps*> (childAt ({ 320, 954, 422, 40 })), nullptr);
}
