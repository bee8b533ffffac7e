// PinecrestFX's window: it opens in the card's full-size view, lays its
// controls in their columns at 1116 x 240, shows per mode only the controls
// that mode uses (whoever changes the mode), and draws through its own look:
// knob arcs, pill switches with their lamps, boxes and menus. The pictures of
// both modes are written as PNGs beside the test binary.

#include "hosted/pinecrestfx/PinecrestFXEditor.h"
#include "engine/ReadableColour.h"
#include "ConditionWait.h"
#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "hosted/pinecrestfx/FXPineLAF.h"
#include "hosted/pinecrestfx/PinecrestFXProcessor.h"

#include <cmath>
#include <set>
#include <thread>

using namespace brimvale::test;
using brvl_pinecrestfx::FXPineLAF;
using brvl_pinecrestfx::PinecrestFXAudioProcessor;
namespace fxpal = brvl_pinecrestfx::fxpalette;
using FXEditor = brvl_pinecrestfx::PinecrestFXAudioProcessorEditor;

namespace
{
// Takes the value in the parameter's own units, such as 2 for the third entry of a choice, and
// maps it into 0 to 1, the range setValueNotifyingHost expects. The id must name an existing
// parameter, because the pointer is used as it comes.
void fxSetPlain (PinecrestFXAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void fxSetNormalised (PinecrestFXAudioProcessor& p, const char* id, float value)
{
    p.parameters.getParameter (id)->setValueNotifyingHost (value);
}

// The raw value is the choice's index held as an atomic float, so it is rounded to an int before
// comparing: 0 is NATIVE, 1 is ORIGINAL.
int fxModeOf (PinecrestFXAudioProcessor& p)
{
    return juce::roundToInt (p.parameters.getRawParameterValue ("mode")->load());
}

// Compares red, green and blue one by one and ignores alpha, so a test that cares about opacity
// has to check it separately. The channels are bytes that promote to int before the subtraction,
// so a negative difference doesn't wrap.
bool fxNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

std::string fxHex (juce::Colour c) { return c.toDisplayString (true).toStdString(); }

// The accent's blue, as the arcs, the lamps and the selected switch segment have it.
bool fxBluish (juce::Colour c) { return c.getBlue() > 180 && c.getBlue() > c.getRed() + 90; }

// The columns of `area` holding text of `ink` (within a tolerance), first to last.
juce::Range<int> fxInkedSpan (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // -1 marks that no inked column has been found yet. A pixel counts as ink when a channel is
    // more than 24 away from the background, which leaves faint antialiasing out.
    int first = -1, last = -1;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (! fxNear (image.getPixelAt (x, y), background, 24))
            {
                if (first < 0)
                    first = x;
                // One inked pixel settles the column, so the scan moves on to the next x. Columns
                // run left to right, so the last one to be written here is the rightmost.
                last = x;
                break;
            }
    // The range's end is exclusive, hence the + 1: ink in columns 120 to 150 gives (120, 151), of
    // length 31. Without ink the range is empty, which callers test with isEmpty().
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

// A failed ASSERT leaves just this helper. The calling test is marked as failed but carries on
// with its pixel checks.
void fxWritePng (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("snapshot-pinecrestfx");
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    // juce::FileOutputStream appends to an existing file, so the picture of an earlier run has to
    // go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

// Counts what a parameter reports to its listeners, so a test can tell a complete gesture (one
// begin, one end) from a bare value change. The counts are plain ints: the listener is attached
// only while changes come from the test's own thread.
struct FxGestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++values; }
    // The conditional yields the member itself, not a copy, so the increment lands in begun or in
    // ended.
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }
    int values = 0, begun = 0, ended = 0;
};

// The centre of the arc's top, where a knob at half or more shows the value
// arc and a knob below half only the grey track.
juce::Point<int> fxArcTop (juce::Rectangle<int> knob)
{
    // The knob keeps 8 pixels free on each side and 13 more at the bottom for its caption, so 16
    // comes off the width and 29 off the height. A 95 x 95 knob at the origin leaves 79 x 66,
    // centre (47.5, 41), arc radius 33 + 4 = 37, and the point returned is (47, 4).
    const float w = (float) (knob.getWidth() - 16), h = (float) (knob.getHeight() - 29);
    const float cx = (float) knob.getX() + 8.0f + w / 2.0f, cy = (float) knob.getY() + 8.0f + h / 2.0f;
    const float radius = juce::jmin (w, h) / 2.0f + 4.0f;
    return { (int) std::floor (cx), (int) std::floor (cy - radius) };
}
} // namespace

// Goes through the real path, from a module in the processor to its card on the canvas to the
// full-size view, rather than building the editor directly as the other editor tests do.
TEST (PinecrestFXEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.pinecrestfx", 100, 100);
    ASSERT_GT (card, 0);
    // The module was added to the processor behind the canvas's back, so the cards are rebuilt
    // before the view is opened by the card's id.
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    auto* lent = dynamic_cast<FXEditor*> (e.fullView->getBorrowed());
    ASSERT_NE (lent, nullptr) << "the card lends PinecrestFX's own editor";
    EXPECT_NE (lent->modeSwitch, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    // Sampling each seventh pixel both ways is enough to find large flat areas. A window that
    // painted nothing but one fill would leave a single entry in the set.
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u) << "the window draws itself";
    // The set holds exact ARGB values, so a sample has to land on the plain, unblended fill for
    // the colour to be found.
    EXPECT_TRUE (colours.count (0xff141820) > 0) << "the dark title strip";
    EXPECT_TRUE (colours.count (0xffcdd2da) > 0) << "the light sections";
    e.fullView->getReturnButton().onClick();
    // Pending messages run before the check, so closing may finish after the click handler has
    // returned.
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

// Checks a fresh editor without changing its mode: bounds first, then captions, box items and
// attachments.
TEST (PinecrestFXEditor, ControlsSitInTheirColumnsAndMatchTheirParameters)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor lays out components");
    PinecrestFXAudioProcessor p;
    FXEditor editor (p);
    EXPECT_EQ (editor.getWidth(), 1116);
    EXPECT_EQ (editor.getHeight(), 240);

    struct Place
    {
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    // The sections are separated by gaps of 22 pixels: drive ends at 95 and the filter starts at
    // 117, the filter ends at 307 and the chorus starts at 329, the chorus ends at 614 and the
    // envelope starts at 636. Six envelope knobs of 80 pixels then end exactly at 1116. The native
    // and original versions of Time and Rate share the same bounds, since only one pair is visible
    // at a time.
    const Place places[] = {
        { &editor.driveKnob, { 0, 50, 95, 95 } },         { &editor.cutoffKnob, { 117, 50, 95, 95 } },
        { &editor.resonanceKnob, { 212, 50, 95, 95 } },   { &editor.wetKnob, { 329, 50, 95, 95 } },
        { &editor.timeKnob, { 424, 50, 95, 95 } },        { &editor.originalTimeKnob, { 424, 50, 95, 95 } },
        { &editor.rateKnob, { 519, 50, 95, 95 } },        { &editor.originalRateKnob, { 519, 50, 95, 95 } },
        { &editor.attackKnob, { 636, 50, 80, 95 } },      { &editor.decayKnob, { 716, 50, 80, 95 } },
        { &editor.sustainKnob, { 796, 50, 80, 95 } },     { &editor.releaseKnob, { 876, 50, 80, 95 } },
        { &editor.amountKnob, { 956, 50, 80, 95 } },      { &editor.retriggerKnob, { 1036, 50, 80, 95 } },
        { &editor.filterTypeBox, { 121, 181, 87, 22 } },  { &editor.resonanceCurveBox, { 216, 181, 87, 22 } },
        { &editor.envelopeSwitch, { 780, 179, 90, 26 } }, { &editor.midiSwitch, { 882, 179, 90, 26 } },
        { editor.modeSwitch.get(), { 140, 6, 156, 22 } },
    };
    for (const auto& [control, bounds] : places)
    {
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (control->getBounds(), bounds) << control->getName() << " " << bounds.toString();
    }

    // Captions, and the sliders filling their knobs with no text box.
    const char* captions[] = { "Drive", "Cutoff", "Resonance", "Wet",     "Time",    "Rate",   "Time",
                               "Rate",  "Attack", "Decay",     "Sustain", "Release", "Amount", "Retrigger" };
    // The order matters: the captions are matched by index, with the native Time and Rate ahead of
    // the original pair, and both pairs carry the same words.
    const auto knobs = editor.allKnobs();
    // Fatal on purpose, since the loop below indexes captions by the number of knobs.
    ASSERT_EQ (knobs.size(), std::size (captions));
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        EXPECT_EQ (knobs[i]->getCaption(), captions[i]);
        EXPECT_EQ (knobs[i]->slider.getBounds(), knobs[i]->getLocalBounds());
        EXPECT_EQ (knobs[i]->slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knobs[i]->slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_NE (dynamic_cast<FXPineLAF*> (&knobs[i]->slider.getLookAndFeel()), nullptr) << captions[i];
    }

    // A box holds exactly the choice's items, or the attachment's index mapping shifts.
    for (const auto& [id, box] :
         { std::pair { "f_type", &editor.filterTypeBox }, { "r_type", &editor.resonanceCurveBox } })
    {
        const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter (id));
        ASSERT_NE (choice, nullptr) << id;
        // The attachment turns an item's index into index / (items - 1). One extra item in a box
        // of five would send index 2 as 2/5 instead of 2/4 and could select another choice.
        ASSERT_EQ (box->getNumItems(), choice->choices.size()) << id;
        for (int i = 0; i < box->getNumItems(); ++i)
        {
            EXPECT_EQ (box->getItemText (i), choice->choices[i]) << id;
            // Ids start at 1 because juce::ComboBox reserves 0 for "nothing selected".
            EXPECT_EQ (box->getItemId (i), i + 1) << id;
        }
    }
    EXPECT_EQ (editor.filterTypeBox.getText(), "LP24") << "a fresh processor's filter type";
    EXPECT_EQ (editor.resonanceCurveBox.getText(), "Cubic");
    EXPECT_EQ (editor.envelopeSwitch.getButtonText(), "ENV");
    EXPECT_EQ (editor.midiSwitch.getName(), "midi");
    EXPECT_EQ (editor.midiSwitch.getButtonText(), "MIDI");

    // Each control moves its own parameter.
    fxSetPlain (p, "f_type", 2);
    // Waits on the message loop instead of reading at once, so the test doesn't depend on when the
    // attachment updates the box.
    EXPECT_TRUE (runMessagesUntil ([&] { return editor.filterTypeBox.getText() == "LP24+"; }));
    editor.cutoffKnob.slider.setValue (500.0, juce::sendNotificationSync);
    // The value travels through the 0 to 1 range and back, so it is compared with a tolerance.
    EXPECT_NEAR (p.parameters.getRawParameterValue ("f_cut")->load(), 500.0f, 0.5f);
    const auto cutoffText = editor.cutoffKnob.slider.getTextFromValue (500.0);
    EXPECT_FALSE (cutoffText.containsIgnoreCase ("Hz")) << "the parameter's own text, no unit: " << cutoffText;
    EXPECT_NEAR (cutoffText.getFloatValue(), 500.0f, 0.01f) << cutoffText;
    // The processor is in NATIVE here, so this knob is hidden, yet its attachment still has to
    // write "o_h_time" and leave "h_time" alone.
    editor.originalTimeKnob.slider.setValue (4.0, juce::sendNotificationSync);
    EXPECT_NEAR (p.parameters.getRawParameterValue ("o_h_time")->load(), 4.0f, 0.01f);
    EXPECT_NEAR (p.parameters.getRawParameterValue ("h_time")->load(), 15.0f, 1e-4f) << "the native time stays";
    editor.midiSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (p.parameters.getRawParameterValue ("env_midi")->load(), 1.0f);
    // The two switches stand side by side, and a swapped attachment would show up here as the
    // envelope turning on.
    EXPECT_EQ (p.parameters.getRawParameterValue ("env_on")->load(), 0.0f);
}

// Changes the mode by click, by a host thread and by a restored state, and runs the same full
// check after each one, so a route that updates just part of the window is caught.
TEST (PinecrestFXEditor, EachModeShowsWhatItUses)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor shows and hides components");
    PinecrestFXAudioProcessor p;
    FXEditor editor (p);
    ASSERT_NE (editor.modeSwitch, nullptr);

    // The trace names the route that led here, because the same expectations run several times and
    // a bare failure wouldn't tell which one broke.
    const auto expectMode = [&editor] (bool original, const char* how) {
        SCOPED_TRACE (how);
        EXPECT_EQ (editor.isShowingOriginal(), original);
        EXPECT_EQ (editor.modeSwitch->getSelectedIndex(), original ? 1 : 0);
        EXPECT_EQ (editor.timeKnob.isVisible(), ! original);
        EXPECT_EQ (editor.rateKnob.isVisible(), ! original);
        EXPECT_EQ (editor.originalTimeKnob.isVisible(), original);
        EXPECT_EQ (editor.originalRateKnob.isVisible(), original);
        EXPECT_EQ (editor.resonanceCurveBox.isEnabled(), ! original);
        // A component keeps its opacity in a byte.
        EXPECT_NEAR (editor.resonanceCurveBox.getAlpha(), original ? 0.35f : 1.0f, 0.5f / 255.0f);
        EXPECT_EQ (editor.resonanceCurveBox.getTooltip(),
                   original ? "Native mode only: the original filter has its own resonance law" : "");
        EXPECT_EQ (editor.filterTypeBox.getTooltip(),
                   original ? "Original mode: Chamberlin SVF; LP24+ is the original's 'alternative' 24 dB low-pass"
                            : "");
        // What both modes use stays.
        for (juce::Component* c : { (juce::Component*) &editor.driveKnob, (juce::Component*) &editor.cutoffKnob,
                                    (juce::Component*) &editor.resonanceKnob, (juce::Component*) &editor.wetKnob,
                                    (juce::Component*) &editor.filterTypeBox, (juce::Component*) &editor.envelopeSwitch,
                                    (juce::Component*) &editor.midiSwitch, (juce::Component*) &editor.retriggerKnob })
            EXPECT_TRUE (c->isVisible() && c->isEnabled());
        // The resonance curve is greyed out in ORIGINAL rather than hidden, so the filter section
        // keeps its layout.
        EXPECT_TRUE (editor.resonanceCurveBox.isVisible());
    };
    expectMode (false, "a fresh processor");

    // A click on the right half sets the mode as one complete gesture.
    FxGestureCounter counter;
    auto* mode = p.parameters.getParameter ("mode");
    mode->addListener (&counter);
    auto& sw = *editor.modeSwitch;
    // The switch is 156 pixels wide, so its halves meet at x 78 and 120 lies well inside ORIGINAL.
    sw.mouseDown (mouseEvent (sw, { 120.0f, 10.0f }, { 120.0f, 10.0f }));
    EXPECT_TRUE (runMessagesUntil ([&] { return editor.isShowingOriginal(); }));
    EXPECT_EQ (fxModeOf (p), 1);
    // Hosts record automation between the begin and the end of a gesture, so a missing or doubled
    // half would matter to them.
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
    expectMode (true, "after a click on ORIGINAL");

    // The selected half again sends nothing.
    counter.values = counter.begun = counter.ended = 0;
    // 78 is the first pixel of the right half, which is already selected. Together with the click
    // at 77 below it pins the boundary to the exact pixel.
    sw.mouseDown (mouseEvent (sw, { 78.0f, 10.0f }, { 78.0f, 10.0f }));
    drainMessages();
    // A sum of zero means that neither a gesture nor a value change was reported, so a repeated
    // click leaves no trace in the host.
    EXPECT_EQ (counter.begun + counter.ended + counter.values, 0);
    EXPECT_EQ (fxModeOf (p), 1);

    sw.mouseDown (mouseEvent (sw, { 77.0f, 10.0f }, { 77.0f, 10.0f }));
    EXPECT_TRUE (runMessagesUntil ([&] { return ! editor.isShowingOriginal(); }));
    expectMode (false, "after a click on NATIVE");
    // The counter is a local that dies before the processor does, so it has to be detached.
    // Detaching it here also keeps its plain ints away from the host thread started next.
    mode->removeListener (&counter);

    // The host, from its own thread.
    std::thread host ([&p] { fxSetNormalised (p, "mode", 1.0f); });
    // After the join the parameter already holds its new value. What remains to wait for is the
    // editor catching up on the message thread.
    host.join();
    EXPECT_TRUE (runMessagesUntil ([&] { return editor.isShowingOriginal(); }));
    expectMode (true, "after the host's change");

    // A restored state.
    {
        // A second, untouched processor supplies a state whose mode is NATIVE, while p is in
        // ORIGINAL at this point, so restoring has something to change.
        PinecrestFXAudioProcessor native;
        juce::MemoryBlock state;
        native.getStateInformation (state);
        p.setStateInformation (state.getData(), (int) state.getSize());
    }
    EXPECT_TRUE (runMessagesUntil ([&] { return ! editor.isShowingOriginal(); }));
    expectMode (false, "after a restored NATIVE state");

    // A new editor for a processor in ORIGINAL opens in ORIGINAL.
    fxSetNormalised (p, "mode", 1.0f);
    FXEditor second (p);
    // No messages run between the construction and these checks, so the constructor itself has to
    // read the mode rather than wait for a change to arrive.
    EXPECT_TRUE (second.isShowingOriginal());
    EXPECT_FALSE (second.timeKnob.isVisible());
    EXPECT_TRUE (second.originalTimeKnob.isVisible());
    EXPECT_FALSE (second.resonanceCurveBox.isEnabled());
}

// Destroys the editor between a mode change on another thread and the message loop's next run. A
// late update that still reached the dead editor would touch freed memory.
TEST (PinecrestFXEditor, ClosesWithAModeChangeStillOnItsWay)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is created and destroyed on the message thread");
    PinecrestFXAudioProcessor p;
    for (int round = 0; round < 3; ++round)
    {
        auto editor = std::make_unique<FXEditor> (p);
        ASSERT_EQ (editor->isShowingOriginal(), fxModeOf (p) == 1);
        // The host's change is delivered to the switch later, on the message
        // thread; the editor is gone by then.
        const float next = fxModeOf (p) == 1 ? 0.0f : 1.0f;
        std::thread host ([&p, next] { fxSetNormalised (p, "mode", next); });
        host.join();
        // The order is the point of the test: the host's change first, then the editor's end, and
        // only then the messages. Draining earlier would deliver the update while the editor is
        // still alive.
        editor.reset();
        drainMessages();
        // Losing the editor must not lose the change, because the mode belongs to the processor.
        EXPECT_EQ (fxModeOf (p), (int) next);
    }
    // A new editor then shows the mode the processor ended in.
    FXEditor last (p);
    EXPECT_EQ (last.isShowingOriginal(), fxModeOf (p) == 1);
    EXPECT_EQ (last.originalTimeKnob.isVisible(), fxModeOf (p) == 1);
}

// Paints the window once per mode and reads single pixels of each picture, then compares the two
// pictures for the texts that change with the mode.
TEST (PinecrestFXEditor, SnapshotsOfBothModes)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor paints its children");
    PinecrestFXAudioProcessor p;
    // Each chorus knob pair with one knob at its minimum and the other at its
    // maximum, so the picture tells which of them is shown.
    fxSetNormalised (p, "h_time", 0.0f);
    fxSetNormalised (p, "o_h_time", 1.0f);
    fxSetNormalised (p, "h_rate", 1.0f);
    fxSetNormalised (p, "o_h_rate", 0.0f);
    FXEditor editor (p);

    const juce::Colour section (0xffcdd2da), title (0xff141820);
    // Both pictures outlive the loop, because the title checks at the end compare one with the
    // other.
    juce::Image shots[2];
    for (int mode = 0; mode < 2; ++mode)
    {
        SCOPED_TRACE (mode == 0 ? "NATIVE" : "ORIGINAL");
        fxSetPlain (p, "mode", (float) mode);
        // The editor must have switched before the snapshot, or the picture could still show the
        // other mode's controls.
        ASSERT_TRUE (runMessagesUntil ([&] { return editor.isShowingOriginal() == (mode == 1); }));
        // At scale 1 a pixel's position in the picture equals its position in the editor, which
        // the fixed coordinates below rely on.
        const auto shot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        fxWritePng (shot, mode == 0 ? "native.png" : "original.png");
        ASSERT_EQ (shot.getWidth(), 1116);
        ASSERT_EQ (shot.getHeight(), 240);
        shots[mode] = shot;

        // The strip, the sections, the gaps and the tinted envelope section.
        EXPECT_EQ (shot.getPixelAt (3, 3).getARGB(), title.getARGB());
        EXPECT_EQ (shot.getPixelAt (1110, 20).getARGB(), title.getARGB());
        EXPECT_TRUE (fxBluish (shot.getPixelAt (100, 33))) << "the accent line under the strip";
        EXPECT_EQ (shot.getPixelAt (47, 200).getARGB(), section.getARGB()) << "the drive section";
        EXPECT_EQ (shot.getPixelAt (400, 200).getARGB(), section.getARGB()) << "the chorus section";
        EXPECT_EQ (shot.getPixelAt (105, 200).getARGB(), 0xffc5cad5u) << "a gap column";
        // x 95 is the first column of the gap after the drive section, where the gap's colour
        // carries an edge line at an alpha of 64 out of 255, about a quarter.
        EXPECT_TRUE (fxNear (shot.getPixelAt (95, 200),
                             juce::Colour (0xffc5cad5).overlaidWith (fxpal::accentDeep.withAlpha ((juce::uint8) 64))))
            << fxHex (shot.getPixelAt (95, 200));
        // An alpha of 11 out of 255 moves a channel by about nine steps at most, so the tolerance
        // is tightened to 1 to keep the tint distinguishable from the bare section.
        EXPECT_TRUE (fxNear (shot.getPixelAt (1100, 225),
                             section.overlaidWith (fxpal::envGreen.withAlpha ((juce::uint8) 11)), 1))
            << fxHex (shot.getPixelAt (1100, 225));

        // The mode switch's selected segment is blue, the other dark.
        const int native = 146, original = 223;
        EXPECT_EQ (fxBluish (shot.getPixelAt (native, 12)), mode == 0) << fxHex (shot.getPixelAt (native, 12));
        EXPECT_EQ (fxBluish (shot.getPixelAt (original, 12)), mode == 1) << fxHex (shot.getPixelAt (original, 12));

        // Only the chorus knobs of the mode: the native time is at its
        // minimum and the native rate at its maximum, the ORIGINAL pair the
        // other way round.
        const auto timeArc = fxArcTop (editor.timeKnob.getBounds()), rateArc = fxArcTop (editor.rateKnob.getBounds());
        EXPECT_EQ (fxBluish (shot.getPixelAt (timeArc.x, timeArc.y)), mode == 1)
            << fxHex (shot.getPixelAt (timeArc.x, timeArc.y));
        EXPECT_EQ (fxBluish (shot.getPixelAt (rateArc.x, rateArc.y)), mode == 0)
            << fxHex (shot.getPixelAt (rateArc.x, rateArc.y));
        // Not being blue isn't enough, since an unpainted spot would pass as well. In NATIVE the
        // grey track itself has to be there, and in ORIGINAL it must be covered by the value arc.
        EXPECT_TRUE (fxNear (shot.getPixelAt (timeArc.x, timeArc.y), juce::Colour (0xff454a56), 8) == (mode == 0));

        // The resonance-curve box's arrow, dimmed to 0.35 in ORIGINAL: the
        // accent's hue, dark enough to read at 3:1 on the light box.
        const auto arrowColour = brimvale::readableOn (fxpal::accent, juce::Colour (0xffc0c5d0));
        // 13 pixels in from the box's right edge and 10 down from its top: (290, 191) in the
        // window.
        const auto arrow = shot.getPixelAt (216 + 87 - 13, 181 + 10);
        // In ORIGINAL the box is drawn at 0.35 opacity over the section, so the arrow's colour is
        // 35 percent arrow and 65 percent section.
        EXPECT_TRUE (fxNear (arrow, mode == 0 ? arrowColour : section.interpolatedWith (arrowColour, 0.35f), 4))
            << fxHex (arrow);
        // The filter type is used in both modes, so its arrow keeps full strength in both
        // pictures.
        EXPECT_TRUE (fxNear (shot.getPixelAt (121 + 87 - 13, 181 + 10), arrowColour, 4)) << "the filter-type box";
    }

    // ORIGINAL names itself in the filter and chorus titles and the subtitle.
    const auto filterTitle = juce::Rectangle<int> (117, 37, 190, 12),
               chorusTitle = juce::Rectangle<int> (329, 37, 285, 12);
    // Starts at 310, to the right of the mode switch that ends at 296, so the switch's own text
    // isn't taken for the subtitle.
    const auto subtitle = juce::Rectangle<int> (310, 0, 1116 - 320, 31);
    for (const auto& area : { filterTitle, chorusTitle })
    {
        // Both spans are measured against the section's colour, so any text colour counts as ink.
        const auto plain = fxInkedSpan (shots[0], area, section), named = fxInkedSpan (shots[1], area, section);
        EXPECT_FALSE (plain.isEmpty());
        EXPECT_GT (named.getLength(), plain.getLength() + 20) << area.toString();
    }
    const auto shortLine = fxInkedSpan (shots[0], subtitle, title), longLine = fxInkedSpan (shots[1], subtitle, title);
    EXPECT_FALSE (shortLine.isEmpty());
    // The line starts at the same column in both modes and may grow only to the right. A shifted
    // start would mean that the text moved, not just that it got longer.
    EXPECT_EQ (longLine.getStart(), shortLine.getStart());
    EXPECT_GT (longLine.getEnd(), shortLine.getEnd() + 40);
    EXPECT_EQ (fxInkedSpan (shots[0], { 636, 37, 480, 12 }, section),
               fxInkedSpan (shots[1], { 636, 37, 480, 12 }, section))
        << "the envelope's title is the same in both";
}

//==============================================================================
namespace
{
// Calls the look directly on a blank image, without an editor or a parameter. The slider is there
// for its default rotary angles and as the argument the drawing call needs.
juce::Image fxKnobImage (FXPineLAF& look, int width, int height, float position)
{
    juce::Slider slider;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // Filled with the section's colour first, so a pixel the knob doesn't touch can be compared
    // exactly.
    g.fillAll (juce::Colour (0xffcdd2da));
    const auto [start, end, stop] = slider.getRotaryParameters();
    (void) stop;
    look.drawRotarySlider (g, 0, 0, width, height, position, start, end, slider);
    return image;
}

// The component's name "midi" is what sets the two switches apart for the look. The text stays
// "ENV" in both cases, so a difference between the pictures can't come from the button's text.
juce::Image fxSwitchImage (FXPineLAF& look, bool midi, bool on)
{
    juce::ToggleButton button ("ENV");
    if (midi)
        button.setName ("midi");
    button.setToggleState (on, juce::dontSendNotification);
    button.setSize (90, 26);
    juce::Image image (juce::Image::ARGB, 90, 26, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xffcdd2da));
    look.drawToggleButton (g, button, false, false);
    return image;
}
} // namespace

TEST (PinecrestFXLook, ColoursOfBoxesAndMenus)
{
    FXPineLAF look;
    const std::pair<int, juce::uint32> colours[] = {
        { juce::ComboBox::backgroundColourId, 0xffcdd2da },
        { juce::ComboBox::textColourId, 0xff1e2230 },
        { juce::ComboBox::arrowColourId, 0xff3ab0ff },
        { juce::ComboBox::outlineColourId, 0xff454a56 },
        { juce::ComboBox::focusedOutlineColourId, 0xff3ab0ff },
        { juce::PopupMenu::backgroundColourId, 0xff1c2030 },
        { juce::PopupMenu::textColourId, 0xffcdd2da },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff1a70cc },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
    };
    // Asked from the look itself, so no component's own colour can stand in for a missing entry.
    // The hex flag makes a failing id easier to find among JUCE's constants.
    for (const auto& [id, argb] : colours)
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << std::hex << id;

    juce::Label label ("l", "x");
    juce::ComboBox box;
    EXPECT_FLOAT_EQ (look.getLabelFont (label).getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 10.5f);
    box.setBounds (0, 0, 87, 22);
    juce::Label text;
    // Starts out centred, so the left justification expected below can only come from
    // positionComboBoxText.
    text.setJustificationType (juce::Justification::centred);
    look.positionComboBoxText (box, text);
    // Of the 87 pixels, 5 stay free at the left and 19 at the right, so the text ends at 68, short
    // of the arrow 13 pixels from the right edge at 74.
    EXPECT_EQ (text.getBounds(), juce::Rectangle<int> (5, 0, 63, 22));
    EXPECT_EQ (text.getJustificationType(), juce::Justification::centredLeft);
}

// Reads the top of the arc, which the value reaches at exactly half of the range, so one pixel
// tells positions below a half from those above.
TEST (PinecrestFXLook, KnobsShowTheirValueArcOnlyAboveTheMinimum)
{
    FXPineLAF look;
    // A 95 x 95 knob: centre (55.5, 41), body radius 33, arc radius 37.
    const auto top = fxArcTop ({ 0, 0, 95, 95 });
    const juce::Colour track (0xff454a56);
    for (const float position : { 0.0f, 0.001f })
    {
        const auto image = fxKnobImage (look, 95, 95, position);
        EXPECT_TRUE (fxNear (image.getPixelAt (top.x, top.y), track, 8))
            << position << " " << fxHex (image.getPixelAt (top.x, top.y));
        // No end dot at the start of the arc either.
        EXPECT_FALSE (fxBluish (image.getPixelAt (33, 70))) << position;
    }
    for (const float position : { 0.002f, 0.25f, 0.75f, 1.0f })
    {
        const auto image = fxKnobImage (look, 95, 95, position);
        EXPECT_EQ (fxBluish (image.getPixelAt (top.x, top.y)), position >= 0.5f)
            << position << " " << fxHex (image.getPixelAt (top.x, top.y));
    }
    // At half the arc ends at twelve o'clock, with its light dot.
    const auto half = fxKnobImage (look, 95, 95, 0.5f);
    const auto dot = half.getPixelAt (top.x, top.y);
    EXPECT_GT (dot.getRed(), 130) << fxHex (dot);
    EXPECT_TRUE (fxBluish (dot) || dot.getGreen() > 200) << fxHex (dot);
    // The body is shaded: lighter at the upper left than at the lower right.
    EXPECT_GT (half.getPixelAt (40, 28).getBrightness(), half.getPixelAt (72, 56).getBrightness());
    // The caption's 13 pixels stay clear.
    for (int x = 0; x < 95; x += 3)
        EXPECT_EQ (half.getPixelAt (x, 90).getARGB(), 0xffcdd2dau) << x;

    // Too small for the margins: radius 0, only the arcs of radius 4 around (8, 8).
    const auto tiny = fxKnobImage (look, 12, 24, 1.0f);
    EXPECT_EQ (tiny.getPixelAt (8, 20).getARGB(), 0xffcdd2dau);
    bool drawn = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 12; ++x)
            drawn = drawn || tiny.getPixelAt (x, y).getARGB() != 0xffcdd2dau;
    // Drawing nothing at all would also keep the caption clear, so something has to appear in the
    // upper 16 rows.
    EXPECT_TRUE (drawn);
}

TEST (PinecrestFXLook, SwitchesAreLitPillsWithTheirLamp)
{
    FXPineLAF look;
    // A 90 x 26 switch: the lamp of radius 6.16 sits at y 13, x 13.16 when
    // off and x 76.84 when on.
    const juce::Colour offLamp (0xff505a6a);
    struct Case
    {
        bool midi, on;
        juce::Colour lamp;
    };
    // Off, both switches share one lamp colour. On, the lamp is the brightened base colour with
    // the glow painted over it, which is why the expected value is composed the same way.
    const Case cases[] = {
        { true, false, offLamp },
        { false, false, offLamp },
        { true, true, fxpal::accent.brighter (0.5f).overlaidWith (fxpal::accentGlow) },
        { false, true, fxpal::envGreen.brighter (0.5f).overlaidWith (fxpal::greenGlow) },
    };
    for (const auto& [midi, on, lamp] : cases)
    {
        SCOPED_TRACE (juce::String (midi ? "MIDI " : "ENV ") + (on ? "on" : "off"));
        const auto image = fxSwitchImage (look, midi, on);
        // Reads both places where a lamp can sit. Checking the opposite end as well catches a lamp
        // that is drawn twice or doesn't move with the state.
        const auto lit = image.getPixelAt (on ? 76 : 13, 13), other = image.getPixelAt (on ? 13 : 76, 13);
        EXPECT_TRUE (fxNear (lit, lamp, 3)) << fxHex (lit) << " " << fxHex (lamp);
        EXPECT_FALSE (fxNear (other, lamp, 12)) << fxHex (other);
        // The pill's ends are rounded: its corner shows the background.
        EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xffcdd2dau);
    }
    // On, the body takes the lamp's colour: blue for MIDI, green for the envelope.
    const auto midiBody = fxSwitchImage (look, true, true).getPixelAt (45, 6);
    const auto envBody = fxSwitchImage (look, false, true).getPixelAt (45, 6);
    EXPECT_GT (midiBody.getBlue(), midiBody.getGreen());
    EXPECT_GT (envBody.getGreen(), envBody.getBlue());
}

// Records what the look draws and compares the areas of the letters with the lamp, since finding
// an overlap in finished pixels would be hard. Two kinds, two states and two widths make eight
// cases.
TEST (PinecrestFXLook, TheSwitchesTextsLieClearOfTheirLamps)
{
    // Off, the lamp sits at the left where the text would start at 16; on,
    // at the right with its glow. The text keeps clear of both.
    FXPineLAF look;
    for (bool midi : { false, true })
        for (bool on : { false, true })
            for (int width : { 90, 120 })
            {
                SCOPED_TRACE (juce::String (midi ? "MIDI " : "ENV ") + (on ? "on " : "off ") + juce::String (width));
                juce::ToggleButton button ("ENV");
                if (midi)
                    button.setName ("midi");
                button.setToggleState (on, juce::dontSendNotification);
                button.setSize (width, 26);
                juce::Image image (juce::Image::ARGB, width, 26, true);
                brimvale::test::PaintRecorder recorder (image);
                {
                    juce::Graphics g (recorder);
                    look.drawToggleButton (g, button, false, false);
                }
                // The pill is 22 high and d is 0.28 of that, 6.16. At width 90 the lamp's centre
                // is 13.16 when off and 90 - 4 + 2 - 6.16 - 5 = 76.84 when on. At width 120 the
                // lit lamp moves along to 106.84.
                const float h = 22.0f, d = 0.28f * h, x = on ? (float) width - 4.0f + 2.0f - d - 5.0f : d + 7.0f;
                // The glow reaches 1.2 d beyond the lamp, 2.2 d or about 13.55 from its centre, so
                // at width 90 a lit switch's letters must end before about 62, including the extra
                // pixel of distance.
                const auto lamp = juce::Rectangle<float> (x - d, 2.0f + h / 2.0f - d, 2.0f * d, 2.0f * d)
                                      .expanded (on ? 1.2f * d : 0.0f);
                const auto letters = brimvale::test::glyphAreas (recorder.marks);
                // Without this the loop below would pass on an empty recording, when no text was
                // drawn at all.
                ASSERT_GE (letters.size(), 4u);
                for (const auto& letter : letters)
                    EXPECT_FALSE (letter.intersects (lamp.expanded (1.0f))) << letter.toString() << " " << lamp.toString();
            }
}

// Each item is drawn on a transparent image, so an alpha of zero proves that nothing was painted
// there.
TEST (PinecrestFXLook, MenuItemsAndTheMenuBackground)
{
    FXPineLAF look;
    const juce::Rectangle<int> area (0, 0, 120, 22);
    const auto draw = [&look, area] (bool active, bool highlighted) {
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        // The tick, the sub-menu flag and the shortcut text are all passed in, so that their
        // absence on the right is a choice of the look and not of the input.
        look.drawPopupMenuItem (g, area, false, active, highlighted, true, true, "LP24", "Ctrl+L", nullptr, nullptr);
        return image;
    };
    // The most opaque pixel of the text carries its colour.
    const auto textColour = [] (const juce::Image& image) {
        // A default juce::Colour is fully transparent, so the first inked pixel replaces it. If
        // nothing is drawn, the result stays transparent black and the colour comparison fails.
        juce::Colour best;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 10; x < 60; ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);
        return best;
    };

    const auto inactive = draw (false, true);
    EXPECT_EQ (inactive.getPixelAt (4, 3).getAlpha(), 0) << "an inactive item is never highlighted";
    EXPECT_TRUE (fxNear (textColour (inactive), juce::Colour (0xff505a6a), 6)) << fxHex (textColour (inactive));
    const auto plain = draw (true, false);
    EXPECT_EQ (plain.getPixelAt (4, 3).getAlpha(), 0);
    EXPECT_TRUE (fxNear (textColour (plain), juce::Colour (0xffcdd2da), 6)) << fxHex (textColour (plain));
    const auto lit = draw (true, true);
    // The image keeps premultiplied pixels, so the colour may round by one.
    const auto highlight = lit.getPixelAt (4, 3);
    // About 70 percent opaque. Alpha needs its own check because fxNear leaves it out.
    EXPECT_EQ (highlight.getAlpha(), 178);
    EXPECT_TRUE (fxNear (highlight, fxpal::accentDeep, 1)) << fxHex (highlight);
    // No tick, sub-menu arrow or shortcut text on the right.
    for (int x = 80; x < 120; ++x)
        for (int y = 0; y < 22; ++y)
            ASSERT_EQ (plain.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    juce::Image menu (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (menu);
        look.drawPopupMenuBackground (g, 100, 60);
    }
    EXPECT_EQ (menu.getPixelAt (50, 30).getARGB(), 0xff1c2030u);
    EXPECT_EQ (menu.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";
}

// Samples the background near its top and bottom for the four combinations of hover and press,
// then looks at the button's text and a text field's background on their own.
TEST (PinecrestFXLook, TextButtonsShadeByTheirState)
{
    FXPineLAF look;
    juce::TextButton button ("SAVE");
    button.setSize (60, 24);
    struct Case
    {
        bool highlighted, down;
        juce::Colour top, bottom;
    };
    // The last two rows are equal: a pressed button looks the same with or without the mouse over
    // it, so pressing takes precedence over the highlight.
    const Case cases[] = {
        { false, false, juce::Colour (0xff3a4050), juce::Colour (0xff252a38) },
        { true, false, fxpal::accent, juce::Colour (0xff55c4ff) },
        { false, true, fxpal::accentDeep, fxpal::accent.darker (0.3f) },
        { true, true, fxpal::accentDeep, fxpal::accent.darker (0.3f) },
    };
    for (const auto& [highlighted, down, top, bottom] : cases)
    {
        SCOPED_TRACE (juce::String ("highlighted ") + (highlighted ? "yes" : "no") + ", down " + (down ? "yes" : "no"));
        juce::Image image (juce::Image::ARGB, 60, 24, true);
        {
            juce::Graphics g (image);
            // The colour handed in is not the one drawn.
            look.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        }
        // Rows 3 and 20 lie just inside the ends of the shading, where it has already moved a
        // little away from its end colours, so up to 6 steps are allowed.
        EXPECT_TRUE (fxNear (image.getPixelAt (30, 3), top, 6)) << fxHex (image.getPixelAt (30, 3));
        EXPECT_TRUE (fxNear (image.getPixelAt (30, 20), bottom, 6)) << fxHex (image.getPixelAt (30, 20));
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";
    }

    juce::Image text (juce::Image::ARGB, 60, 24, true);
    {
        juce::Graphics g (text);
        look.drawButtonText (g, button, false, false);
    }
    juce::Colour ink;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 60; ++x)
            if (text.getPixelAt (x, y).getAlpha() > ink.getAlpha())
                ink = text.getPixelAt (x, y);
    // A barely covered pixel would give an unreliable colour, so a nearly solid one has to exist
    // before the hue is compared.
    EXPECT_GT (ink.getAlpha(), 200);
    EXPECT_TRUE (fxNear (ink, fxpal::accentLight, 6)) << fxHex (ink);

    juce::TextEditor field;
    juce::Image back (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (back);
        look.fillTextEditorBackground (g, 40, 20, field);
    }
    // Two opposite corners are exact, so the fill reaches the edges and isn't rounded there,
    // unlike the button's.
    EXPECT_EQ (back.getPixelAt (0, 0).getARGB(), 0xffcdd2dau);
    EXPECT_EQ (back.getPixelAt (39, 19).getARGB(), 0xffcdd2dau);
}
