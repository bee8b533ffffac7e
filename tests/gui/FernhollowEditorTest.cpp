// Fernhollow's editor: its frame and layout, the knobs' help tooltips, the
// slot panels' class cycling and model lists, the drawn curves, the preset
// box, the population view, and the card in the full-size view.

#include "GuiTestSupport.h"
#include "hosted/fernhollow/engine/FernhollowParameters.h"
#include "hosted/fernhollow/engine/FernhollowPresets.h"
#include "hosted/fernhollow/engine/FernhollowProcessor.h"
#include "hosted/fernhollow/interface/FernhollowEditor.h"
#include "hosting/CurveDisplay.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;
using namespace brvl_fernhollow;

namespace
{
// Takes the value in the parameter's own units, such as a model index of 3, and goes through the
// host-notifying setter, so listeners hear of it as they would of automation.
void setPlain (FernhollowAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    // ASSERT leaves only this helper: an unknown id is recorded as a failure, but the calling test
    // runs on with the parameter unset.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Builds an event for calling a component's mouse handlers directly, without a real pointer. The
// point is in the component's own coordinates and is also given as the press position, so the
// event's own drag distance is zero; a handler has to learn of a drag from an earlier mouseDown.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(), 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), p, juce::Time(), 1, false);
}

// Counts distinct colours as a cheap sign that something was drawn: an image of one flat colour
// gives 1, an empty one 0.
size_t coloursIn (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    // Sampling one pixel in nine keeps large snapshots quick, but a detail under three pixels wide
    // can be missed, so the result is a lower bound.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}
} // namespace

// At 1200 x 700 the margins are 10 and the gaps 8. Across: 10 + 388 + 8 = 406, 406 + 388 + 8 =
// 802, and 802 + 388 ends at 1190. Down: the header ends at 68, the slot panels run from 76 to 554
// and the strip from 562 to 690.
TEST (FernhollowEditor, LaysOutTheHeaderSlotPanelsAndStripAtEverySize)
{
    FernhollowAudioProcessor p;
    FernhollowAudioProcessorEditor e (p);
    EXPECT_EQ (e.getWidth(), 1200);
    EXPECT_EQ (e.getHeight(), 700);
    const int xs[] = { 10, 406, 802 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (e.slotPanels[(size_t) i]->getBounds(), juce::Rectangle<int> (xs[i], 76, 388, 478)) << i;
    }
    EXPECT_EQ (e.headerPanel.getBounds(), juce::Rectangle<int> (10, 10, 1180, 58));
    EXPECT_EQ (e.prevButton.getX(), 331);
    EXPECT_EQ (e.loadButton.getRight(), 789);
    EXPECT_EQ (e.temperatureKnob.getX(), 866 + 2);
    // Between the field panel's right edge at 674 and this left edge at 940 lie 266 pixels: the
    // 250 of the habitat panel and a gap of 8 on both sides.
    EXPECT_EQ (e.midiPanel.getBounds(), juce::Rectangle<int> (940, 562, 250, 128));
    EXPECT_EQ (e.habitatPanel.getWidth(), 250);
    EXPECT_EQ (e.fieldPanel.getBounds(), juce::Rectangle<int> (10, 562, 664, 128));
    // The map takes the whole field panel but for its margins and its
    // title's row.
    EXPECT_EQ (e.fieldMap->getBounds(), juce::Rectangle<int> (20, 598, 644, 82));

    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1120);
    EXPECT_EQ (constrainer->getMaximumHeight(), 900);
    // With the same margins and gaps none of these widths divides by three (1120 - 36 = 1084, for
    // one), so equal panels mean that the spare pixels are left over and not given to one panel.
    for (auto [w, h] : { std::pair { 1120, 700 }, std::pair { 1400, 900 }, std::pair { 1333, 777 } })
    {
        e.setSize (w, h);
        const int width = e.slotPanels[0]->getWidth();
        EXPECT_EQ (e.slotPanels[1]->getWidth(), width);
        EXPECT_EQ (e.slotPanels[2]->getWidth(), width);
        EXPECT_EQ (e.fieldPanel.getHeight(), 128);
        // At the default size this gives 664 x 128, less 10 all round, 644 x 108 at y = 572, less
        // 26 at the top, 644 x 82 at y = 598.
        EXPECT_EQ (e.fieldMap->getBounds(), e.fieldPanel.getBounds().reduced (10, 10).withTrimmedTop (26)) << w;
    }
}

TEST (FernhollowLookAndFeel, KnobsPlaceTheirSliderBesideOrAboveTheLabel)
{
    struct Case
    {
        bool linear;
        int w, h;
        juce::Rectangle<int> slider;
    };
    // Rotary at 52 x 60: 60 - 14 leaves 46 for the square, centred at (52 - 46) / 2 = 3. Linear at
    // 200 x 20: the label takes 90, the bar starts 2 pixels after it at 92 and stops 2 short of
    // the right edge, which leaves 106; 3 pixels come off above and below. A size too small ends
    // in a zero extent, not a negative one.
    const Case cases[] = {
        { false, 52, 60, { 3, 0, 46, 46 } },  // rotary: a square above the 14-pixel label
        { false, 52, 14, { 26, 0, 0, 0 } },   // only the label fits
        { true, 200, 20, { 92, 3, 106, 14 } }, // the label takes 45 % of the width
        { true, 100, 6, { 54, 3, 44, 0 } },   // ...but at least 52 pixels; too low for a bar
        { true, 400, 20, { 98, 3, 300, 14 } }, // ...and at most 96
    };
    for (const auto& c : cases)
    {
        fernui::FhKnob knob;
        knob.setLinear (c.linear);
        knob.setSize (c.w, c.h);
        EXPECT_EQ (knob.slider.getBounds(), c.slider) << c.w << " x " << c.h << (c.linear ? " linear" : " rotary");
        EXPECT_EQ (knob.slider.getSliderStyle(),
                   c.linear ? juce::Slider::LinearHorizontal : juce::Slider::RotaryHorizontalVerticalDrag);
    }
}

TEST (FernhollowLookAndFeel, SwitchThumbAndPanelLeafAreWhereTheyShow)
{
    // Declared before the toggle so that it outlives it; JUCE asserts when a look-and-feel is
    // destroyed while a component still refers to it.
    fernui::FhLookAndFeel lf;
    // Paints into an image without a window. The opaque black ground gives translucent parts a
    // known colour behind them, so the pixel checks below don't depend on what lies under the
    // component.
    const auto render = [] (juce::Component& c) {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        c.paintEntireComponent (g, false);
        return image;
    };

    // A switch narrower than its 30-pixel track: the track starts left of the
    // button, the thumb sits right when on and left when off.
    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&lf);
    toggle.setSize (20, 20);
    for (bool on : { true, false })
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        const auto image = render (toggle);
        // The two sample points swap with the state: when on, the thumb is read at x = 16 and the
        // track at x = 3, when off the other way round. Brightness is the largest colour channel,
        // so a track with a channel above 216 would count as thumb here.
        const auto thumbSide = image.getPixelAt (on ? 16 : 3, 10), trackSide = image.getPixelAt (on ? 3 : 16, 10);
        EXPECT_GT (thumbSide.getBrightness(), 0.85f) << on;
        EXPECT_LT (trackSide.getBrightness(), 0.85f) << on;
        if (on)
            EXPECT_GT ((int) trackSide.getGreen(), (int) trackSide.getBlue() + 40) << "an on track is the accent";
    }
    toggle.setLookAndFeel (nullptr);

    // The leaf before a panel's title is drawn in its accent; an untitled panel is glass only.
    struct Case
    {
        const char* title;
        bool leaf;
    };
    for (const auto& c : { Case { "Habitat", true }, Case { "", false } })
    {
        fernui::GlassPanel panel (c.title);
        panel.setAccent (juce::Colour (0xff17b8d4));
        panel.setSize (200, 60);
        // The accent's blue is 212 and its red 23, a difference of 189, so the margin of 60 still
        // holds where the leaf blends with the glass. Without a leaf the two channels must nearly
        // match.
        const auto px = render (panel).getPixelAt (21, 16);
        if (c.leaf)
            EXPECT_GT ((int) px.getBlue(), (int) px.getRed() + 60) << "the leaf";
        else
            EXPECT_NEAR ((int) px.getBlue(), (int) px.getRed(), 2) << "plain glass";
    }
}

TEST (FernhollowEditor, KnobTooltipsAreTheLabelADashAndTheHelpSentence)
{
    // The dash is three UTF-8 bytes, and a juce::String made from a plain char literal expects
    // ASCII, hence fromUTF8. The space after \x94 also ends the hex escape, which would take in a
    // following hex digit.
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    EXPECT_EQ (fernui::tooltipForLabel ("Jitter"),
               "Jitter" + dash + juce::String::fromUTF8 ("Irregularity of the timing \xe2\x80\x94 0 is metronomic"));
    EXPECT_EQ (fernui::tooltipForLabel ("Strike Position"), "Strike Position") << "no entry: the label alone";
    EXPECT_TRUE (fernui::helpTextFor ("attack").isEmpty()) << "labels compare case-sensitively";
    EXPECT_FALSE (fernui::helpTextFor ("Resonance").isEmpty());

    FernhollowAudioProcessor p;
    FernhollowAudioProcessorEditor e (p);
    auto& panel = *e.slotPanels[0];
    for (auto& knob : panel.labelledKnobs)
    {
        EXPECT_TRUE (knob.isLinear());
        EXPECT_EQ (knob.getTooltip(), fernui::tooltipForLabel (knob.getLabel()));
        // JUCE looks up the tooltip from the component under the pointer, and over the bar that is
        // the slider, so it carries the same text as the knob around it.
        EXPECT_EQ (knob.slider.getTooltip(), knob.getTooltip());
        // A label without a help entry would give a tooltip with no dash, so this also proves that
        // every labelled knob of the panel has its sentence.
        EXPECT_TRUE (knob.getTooltip().startsWith (knob.getLabel() + dash)) << knob.getLabel();
    }
    EXPECT_TRUE (e.humidityKnob.getTooltip().startsWith ("Humidity" + dash));
}

TEST (FernhollowEditor, KnobsReachTheParametersAndFollowTheHost)
{
    FernhollowAudioProcessor p;
    FernhollowAudioProcessorEditor e (p);
    // The synchronous notification reaches the slider's listeners before setValue returns, so the
    // parameter can be read on the next line without running messages.
    e.sizeKnob.slider.setValue (e.sizeKnob.slider.getMinimum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.parameterValue ("habsize"), e.sizeKnob.slider.getMinimum());
    // The opposite direction: value 2 picks the third of the three items. Messages are run before
    // the box is read, so an update that was queued has arrived.
    setPlain (p, "midimode", 2.0f);
    drainMessages();
    EXPECT_EQ (e.midiModeBox.getText(), "Gated + Pitch");
    EXPECT_EQ (e.midiModeBox.getNumItems(), 3);
}

TEST (FernhollowSlotPanel, HeadingClickCyclesTheClassWithModelZero)
{
    FernhollowAudioProcessor p;
    FernhollowAudioProcessorEditor e (p);
    auto& panel = *e.slotPanels[1];
    setPlain (p, slotParamId (1, "_phony"), 0.0f);
    // A model other than 0 beforehand, so that the first click visibly resets it.
    setPlain (p, slotParamId (1, "_model"), 3.0f);
    drainMessages();
    panel.refreshForClass();

    struct Step
    {
        int phony, items;
        juce::uint32 colour;
    };
    // The steps build on one another and must keep this order: class 0 goes to 1, then 2, then
    // wraps to 0. The item count and the accent show that the list and the colours changed along
    // with the parameter.
    for (const auto& step : { Step { 1, 10, 0xff17b8d4 }, Step { 2, 6, 0xffa9713f }, Step { 0, 7, 0xff2fd17a } })
    {
        const auto heading = panel.headingBounds().getCentre().toFloat();
        panel.mouseDown (mouseAt (panel, heading));
        EXPECT_EQ ((int) p.parameterValue (slotParamId (1, "_phony")), step.phony);
        EXPECT_EQ ((int) p.parameterValue (slotParamId (1, "_model")), 0);
        EXPECT_EQ (panel.modelBox.getNumItems(), step.items);
        EXPECT_EQ (panel.modelBox.getSelectedItemIndex(), 0);
        EXPECT_EQ (panel.getAccent().getARGB(), step.colour);
    }
    // A click below the heading changes nothing.
    panel.mouseDown (mouseAt (panel, { 100.0f, 200.0f }));
    // Had the click counted as one on the heading, the class would now be 1.
    EXPECT_EQ ((int) p.parameterValue (slotParamId (1, "_phony")), 0);
}

TEST (FernhollowSlotPanel, HostModelChangesRenameTheKnobsAndHideEmptyOnes)
{
    FernhollowAudioProcessor p;
    FernhollowAudioProcessorEditor e (p);
    auto& panel = *e.slotPanels[0];
    setPlain (p, slotParamId (0, "_phony"), 1.0f);
    drainMessages();
    // Fills the model box for class 1 before the loop takes its length from it; with the old
    // class's list the loop would run over the wrong number of models.
    panel.refreshForClass();
    for (int m = 0; m < panel.modelBox.getNumItems(); ++m)
    {
        setPlain (p, slotParamId (0, "_model"), (float) m);
        drainMessages();
        EXPECT_EQ (panel.modelBox.getSelectedItemIndex(), m);
        const auto& def = modelAt (1, m);
        for (int k = 0; k < 8; ++k)
        {
            // A null entry marks a knob the model doesn't use. It becomes an empty string, which
            // then serves as both the expected label and the reason to be hidden.
            const juce::String name = def.knobNames[(size_t) k] != nullptr ? def.knobNames[(size_t) k] : "";
            EXPECT_EQ (panel.modelKnobs[(size_t) k].getLabel(), name);
            EXPECT_EQ (panel.modelKnobs[(size_t) k].isVisible(), name.isNotEmpty());
        }
    }
    // A stored index beyond the class's list is pulled back at the next refresh.
    setPlain (p, slotParamId (0, "_phony"), 2.0f);
    // Index 9 exists in class 1 with its ten models but not in class 2, which has six.
    setPlain (p, slotParamId (0, "_model"), 9.0f);
    drainMessages();
    panel.refreshForClass();
    // The index stops at the last model, 5, where a click on the heading would start again at 0.
    EXPECT_EQ ((int) p.parameterValue (slotParamId (0, "_model")), 5);
}

TEST (FernhollowDrawCanvas, DrawsAPointPullsItsNeighboursAndResetsFlat)
{
    FernhollowAudioProcessor p;
    // A reference to the processor's own curve: what the canvas draws is read back through it,
    // with no copy to bring up to date.
    auto& curve = p.ampCurve (0);
    fernui::DrawCanvas canvas (curve, juce::Colour (0xff2fd17a), "AMPLITUDE");
    canvas.setSize (134, 58); // a drawing area of 126 x 50: two pixels a point
    curve.fill (0.0f);

    // Both coordinates are clamped: x = 4 is point 0, and a y above the area gives the full value
    // 1. The neighbour moves halfway to the drawn value, from 0 to 0.5, and the point after it
    // stays as it was.
    canvas.drawAt ({ 4.0f, -20.0f }); // far left, above the area
    EXPECT_FLOAT_EQ (curve.valueAt (0, false), 1.0f);
    EXPECT_FLOAT_EQ (curve.valueAt (1, false), 0.5f);
    EXPECT_FLOAT_EQ (curve.valueAt (2, false), 0.0f);

    // x = 200 lies past the right edge at 130, so it lands on the last point, 63, and not outside
    // the curve.
    canvas.drawAt ({ 200.0f, 100.0f }); // far right, below the area
    EXPECT_FLOAT_EQ (curve.valueAt (63, false), 0.0f);

    // x = 44 gives (44 - 4) / 2 = 20 and y = 29 gives 1 - 25 / 50 = 0.5. Points 19 and 21 go
    // halfway from 0 to 0.5, which is 0.25.
    canvas.drawAt ({ 4.0f + 2.0f * 20.0f, 4.0f + 25.0f }); // point 20 at half height
    EXPECT_FLOAT_EQ (curve.valueAt (20, false), 0.5f);
    EXPECT_FLOAT_EQ (curve.valueAt (19, false), 0.25f);
    EXPECT_FLOAT_EQ (curve.valueAt (21, false), 0.25f);

    canvas.mouseDoubleClick (mouseAt (canvas, {}));
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (curve.valueAt (i, false), 0.5f);
}

TEST (FernhollowEditor, PresetBoxListsFactoryScenesAndLoadsTheChosenOne)
{
    FernhollowAudioProcessor p;
    FernhollowAudioProcessorEditor e (p);
    auto& store = p.getPresetStore();
    const auto names = store.presetNames();
    ASSERT_GE (names.size(), store.factoryPresetCount());
    EXPECT_EQ (e.presetBox.getItemText (0), names[0]);
    // Ids start at 1 because a ComboBox takes id 0 to mean that nothing is selected.
    EXPECT_EQ (e.presetBox.getItemId (0), 1);
    EXPECT_EQ (e.presetBox.getSelectedItemIndex(), store.getCurrentIndex());

    e.presetBox.setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (store.getCurrentIndex(), 4);
    EXPECT_EQ (e.presetBox.getText(), names[4]);
    e.nextButton.triggerClick();
    // triggerClick only posts the click, so the store hasn't moved until the messages have run.
    drainMessages();
    EXPECT_EQ (store.getCurrentIndex(), 5);
    EXPECT_EQ (e.presetBox.getSelectedItemIndex(), 5);
}

TEST (FernhollowEditor, UserPresetsFollowAUserHeadingAndSavesAreNamedAfterTheFile)
{
    TemporaryFolder temp;
    FernhollowAudioProcessor p;
    auto& store = p.getPresetStore();
    // Set before the editor is built, so that its box is filled from the empty temporary folder.
    store.setUserPresetFolder (temp.folder);
    FernhollowAudioProcessorEditor e (p);
    const int factory = store.factoryPresetCount();
    EXPECT_EQ (e.presetBox.getNumItems(), factory) << "no user presets: the factory scenes only";

    struct Case
    {
        const char* chosen;
        const char* file;
        const char* name;
    };
    // A missing extension is added and a present one isn't doubled. The preset's name loses just
    // the last extension, so the dot in "Dawn.Chorus" stays.
    for (const auto& c : { Case { "Field.xml", "Field.xml", "Field" }, Case { "Canopy", "Canopy.xml", "Canopy" },
                           Case { "Dawn.Chorus.xml", "Dawn.Chorus.xml", "Dawn.Chorus" } })
    {
        e.savePresetAs (temp.folder.getChildFile (c.chosen));
        EXPECT_TRUE (temp.folder.getChildFile (c.file).existsAsFile()) << c.chosen;
        EXPECT_EQ (store.currentPresetName(), c.name) << c.chosen;
    }
    // An empty file must leave the list alone: the count stays at the three presets saved above.
    e.savePresetAs ({}); // a cancelled dialog
    ASSERT_EQ (store.presetNames().size(), factory + 3);

    // The next save starts from the current preset's own name, as it is.
    EXPECT_EQ (e.saveDialogStartFile().getFileName(), "Dawn.Chorus.xml");
    // Without an extension the name gets ".xml" and keeps its colon and question mark, both as the
    // preset's name and as the next dialog's file name.
    e.savePresetAs (temp.folder.getChildFile ("Rain: Night?"));
    EXPECT_EQ (store.currentPresetName(), "Rain: Night?");
    EXPECT_EQ (e.saveDialogStartFile().getFileName(), "Rain: Night?.xml");
    temp.folder.getChildFile ("Rain: Night?.xml").deleteFile();
    // The order matters: the rescan drops the deleted file from the store, then the box is filled
    // from the store. Three user presets remain.
    store.rescanUserPresets();
    e.refreshPresetBox();

    // The box: the factory scenes, a "User" heading, then the user presets,
    // each with its list position plus one as its id.
    EXPECT_EQ (e.presetBox.getNumItems(), factory + 3);
    const auto names = store.presetNames();
    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (e.presetBox.getItemText (i), names[i]);
        EXPECT_EQ (e.presetBox.getItemId (i), i + 1);
    }
    // Headings carry no id and aren't counted by the box's item indices, so they have to be read
    // from its menu. That also keeps an item's index equal to its position in the store.
    juce::StringArray headings;
    auto* root = e.presetBox.getRootMenu();
    for (juce::PopupMenu::MenuItemIterator it (*root); it.next();)
        if (it.getItem().isSectionHeader)
            headings.add (it.getItem().text);
    EXPECT_EQ (headings, juce::StringArray ({ "Factory", "User" }));

    setPlain (p, slotParamId (0, "_rate"), 9.0f);
    // Index factory is the first user preset, so this picks the second; a heading counted as an
    // item would shift the choice by one.
    e.presetBox.setSelectedItemIndex (factory + 1, juce::sendNotificationSync);
    EXPECT_EQ (store.getCurrentIndex(), factory + 1);
    EXPECT_EQ (store.currentPresetName(), names[factory + 1]);
}

TEST (FernhollowEditor, SavingUnderAnotherExtensionAsksAgainBeforeReplacing)
{
    TemporaryFolder temp;
    FernhollowAudioProcessor p;
    p.getPresetStore().setUserPresetFolder (temp.folder);
    FernhollowAudioProcessorEditor e (p);
    const auto existing = temp.folder.getChildFile ("Field.xml");
    // This text isn't a preset, so a write by the save would change it and show up in the
    // comparisons below.
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    // The dialog confirmed "Field.txt"; the "Field.xml" it becomes is asked
    // about before it is replaced.
    std::vector<juce::File> asked;
    bool answer = false;
    // Stands in for the confirmation box: it notes the file it was asked about and replies at
    // once. It holds the answer by reference, so setting it to true later changes the next reply.
    auto ask = [&] (const juce::File& f, std::function<void (bool)> reply) {
        asked.push_back (f);
        reply (answer);
    };
    e.savePresetAs (temp.folder.getChildFile ("Field.txt"), ask);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0], existing);
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    // A refusal writes nothing at all, neither over the existing file nor under the name that was
    // typed.
    EXPECT_FALSE (temp.folder.getChildFile ("Field.txt").exists());

    answer = true;
    e.savePresetAs (temp.folder.getChildFile ("Field.txt"), ask);
    EXPECT_EQ (asked.size(), 2u);
    EXPECT_NE (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (p.getPresetStore().currentPresetName(), "Field");

    // The name the dialog showed, in any case, or a new file is written at once.
    e.savePresetAs (existing, ask);
    e.savePresetAs (temp.folder.getChildFile ("Canopy.XML"), ask);
    e.savePresetAs (temp.folder.getChildFile ("Fresh"), ask);
    // Still two: "Field.xml" was confirmed under that very name, "Canopy.XML" already has the
    // extension in capitals and keeps it, and "Fresh.xml" doesn't exist yet.
    EXPECT_EQ (asked.size(), 2u);
    EXPECT_TRUE (temp.folder.getChildFile ("Canopy.XML").existsAsFile());
    EXPECT_TRUE (temp.folder.getChildFile ("Fresh.xml").existsAsFile());
}

TEST (FernhollowFieldMap, RingStepsZoomLimitsAndPulses)
{
    struct Case
    {
        float x, step;
    };
    // Each result is the nearest of 1, 2, 5, 10, 20, 50, but at least 1: 8 / 3 = 2.67 is nearer to
    // 2 than to 5, 40 is nearer to 50 than to 20, and 0.2 is raised to 1.
    for (const auto& c : { Case { 8.0f / 3.0f, 2.0f }, Case { 1.0f, 1.0f }, Case { 4.0f, 5.0f }, Case { 8.0f, 10.0f },
                           Case { 40.0f, 50.0f }, Case { 0.2f, 1.0f } })
        EXPECT_FLOAT_EQ (fernui::FieldMap::ringStep (c.x), c.step) << c.x;

    FernhollowAudioProcessor p;
    fernui::FieldMap map (p);
    map.setSize (640, 80);
    // The empty braces zero the other fields, which have no defaults of their own.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 10.0f;
    map.mouseWheelMove (mouseAt (map, {}), wheel);
    EXPECT_FLOAT_EQ (map.getZoom(), 8.0f);
    // One turn of -1 takes the zoom from its upper limit of 8 to 0.8. The forty turns that follow
    // then hold it at the lower limit of 0.35.
    wheel.deltaY = -1.0f;
    map.mouseWheelMove (mouseAt (map, {}), wheel);
    EXPECT_FLOAT_EQ (map.getZoom(), 0.8f);
    for (int i = 0; i < 40; ++i)
        map.mouseWheelMove (mouseAt (map, {}), wheel);
    EXPECT_FLOAT_EQ (map.getZoom(), 0.35f);
    map.mouseDoubleClick (mouseAt (map, {}));
    EXPECT_FLOAT_EQ (map.getZoom(), 1.0f);

    juce::Image image (juce::Image::ARGB, 640, 80, true);
    juce::Graphics g (image);
    map.paintEntireComponent (g, false);
    EXPECT_GT (coloursIn (image), 3u);
}

TEST (FernhollowFieldMap, AMarkerIsDrawnWholeInsideTheMapOrNotAtAll)
{
    // The card's map, 644 x 82, a slot of 48 individuals spread wide, panned
    // up and down in steps: every marker's dark ring lies inside the map's
    // clip or wholly out of it, never cut by its edge.
    struct RingRecorder : juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
        {
            // Rings are told apart from other fills by their colour alone. If the map draws them
            // in another colour, this must change with it, or nothing is recorded and the count at
            // the end fails.
            if (stack->fillType.isColour()
                && stack->fillType.colour == juce::Colours::black.withAlpha ((juce::uint8) 158))
                rings.push_back (path.getBoundsTransformed (stack->transform.getTransformWith (t)));
            juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
        }
        std::vector<juce::Rectangle<float>> rings;
    };
    FernhollowAudioProcessor p;
    // Slots 1 and 2 are switched off so that the rings come from slot 0's individuals.
    for (int slot = 0; slot < 3; ++slot)
        setPlain (p, slotParamId (slot, "_on"), slot == 0 ? 1.0f : 0.0f);
    setPlain (p, slotParamId (0, "_pop"), 48.0f);
    setPlain (p, slotParamId (0, "_spread"), 0.3f);
    setPlain (p, slotParamId (0, "_dist"), 0.2f);
    fernui::FieldMap map (p);
    map.setSize (644, 82);
    // The map's 644 x 82 less a border of 4 all round.
    const juce::Rectangle<float> inside (4.0f, 4.0f, 636.0f, 74.0f);
    int drawn = 0, atAnEdge = 0;
    for (int step = -6; step <= 6; ++step)
    {
        map.mouseDoubleClick (mouseAt (map, {}));
        map.mouseDown (mouseAt (map, { 300.0f, 40.0f }));
        // Thirteen drags of 7 pixels a step, from -42 to 42, take the pointer from y = -2 to y =
        // 82 and so bring markers across both the top and the bottom edge.
        map.mouseDrag (mouseAt (map, { 300.0f, 40.0f + 7.0f * (float) step }));
        juce::Image image (juce::Image::ARGB, 644, 82, true);
        RingRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            map.paint (g);
        }
        for (const auto& ring : recorder.rings)
        {
            // The 0.01 allows for float rounding where a ring touches the edge exactly.
            EXPECT_TRUE (inside.expanded (0.01f).contains (ring) || ! inside.intersects (ring))
                << "pan " << 7 * step << ": a ring at " << ring.toString() << " cut by the map's edge";
            ++drawn;
            // Counts rings that lie inside and within half a pixel of the top or bottom. The sides
            // are left out because the pan is vertical.
            atAnEdge += inside.expanded (0.01f).contains (ring)
                        && (ring.getY() - inside.getY() < 0.5f || inside.getBottom() - ring.getBottom() < 0.5f);
        }
    }
    // Without this the loop above would pass when no ring had been recorded at all.
    EXPECT_GT (drawn, 100);
    EXPECT_GT (atAnEdge, 0) << "markers the edge would cut are moved to it";
}

TEST (FernhollowEditor, BackdropFollowsTimeOfDayAndLeavesFall)
{
    FernhollowAudioProcessor p;
    FernhollowAudioProcessorEditor e (p);
    ASSERT_EQ (e.leaves.size(), 22u);
    FernhollowAudioProcessorEditor again (p);
    EXPECT_FLOAT_EQ (again.leaves[7].x, e.leaves[7].x) << "the leaves are seeded the same every time";
    const float y = e.leaves[0].y;
    e.advanceAnimation();
    EXPECT_GT (e.leaves[0].y, y);

    // Calls the editor's own paint, which leaves out its children. The sampled point (600, 400)
    // lies under the middle slot panel, so a full render would show the panel and not the
    // backdrop.
    const auto brightness = [&] {
        juce::Image image (juce::Image::RGB, 1200, 700, true);
        juce::Graphics g (image);
        e.paint (g);
        return image.getPixelAt (600, 400).getBrightness();
    };
    // No messages are run before painting, so the backdrop has to take the time of day from the
    // parameter by the time it paints.
    setPlain (p, "timeofday", 1.0f);
    const float day = brightness();
    setPlain (p, "timeofday", 0.0f);
    EXPECT_LT (brightness(), day) << "night darkens the backdrop";
}

TEST (FernhollowEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.fernhollow", 100, 100);
    ASSERT_GT (card, 0);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    ASSERT_NE (dynamic_cast<FernhollowAudioProcessor*> (hosted->getHostedProcessor().get()), nullptr);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);

    // Calls the canvas's callback directly with the card's id, in place of a click on the card.
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    EXPECT_GT (coloursIn (snapshot), 3u) << "the window draws itself";
    e.fullView->getReturnButton().onClick();
    // The view is checked after the messages have run, so its removal may be put off until the
    // button's handler has returned.
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}
