// Harmonara's editor: its layout at the opening and the smallest size, the
// source and envelope pages it binds, the factory-sound stepping and vowel
// buttons, widgets that write nothing when they have no plot, the formant
// handles' numbers clear of their neighbours, and the card's full-size view.

#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "hosted/harmonara/HarmonaraEditor.h"
#include "hosted/harmonara/HarmonaraSounds.h"
#include "hosting/HostedPluginModule.h"

#include <functional>
#include <set>

using namespace brimvale::test;
using brvl_harmonara::HarmonaraEditor;
using brvl_harmonara::HarmonaraProcessor;

namespace
{
using R = juce::Rectangle<int>;

juce::MouseEvent mouseAt (juce::Component& c, float x, float y)
{
    return mouseEvent (c, { x, y }, { x, y });
}

// Notes every parameter's normalised value, moves the slider, and returns the id of the first
// parameter whose value has changed, or an empty string if none has. The parameter is left at the
// end of its range, so callers must not rely on its earlier value.
juce::String sliderParameter (HarmonaraProcessor& p, juce::Slider& slider)
{
    // The parameter a knob is bound to is the one that moves with it.
    std::vector<float> before;
    for (auto* param : p.getParameters())
        before.push_back (param->getValue());
    // The target has to differ from the present value, or nothing would move and no parameter
    // would be found. A slider at its minimum goes to its maximum, any other to its minimum.
    const double target = slider.getValue() == slider.getMinimum() ? slider.getMaximum() : slider.getMinimum();
    slider.setValue (target, juce::sendNotificationSync);
    for (int i = 0; i < p.getParameters().size(); ++i)
        if (p.getParameters()[i]->getValue() != before[(size_t) i])
            return dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i])->paramID;
    return {};
}
} // namespace

TEST (HarmonaraEditor, LaysOutItsSectionsAtTheOpeningAndSmallestSizes)
{
    HarmonaraProcessor p;
    HarmonaraEditor e (p);
    ASSERT_EQ (e.getWidth(), 1100);
    ASSERT_EQ (e.getHeight(), 780);
    // Only the ends of each button row are listed, since they fix the pitch between them: bus
    // buttons 0 and 3 lie 306 - 120 = 186 apart, three steps of 62, which is a width of 58 and a
    // gap of 4. The three knobs beside the bars are 86 high each, so they end at 378, where the
    // bars end too.
    const std::pair<juce::Component*, R> bounds[] = {
        { &e.presetsButton, { 190, 9, 90, 32 } },       { &e.previousButton, { 756, 9, 30, 32 } },
        { &e.nextButton, { 790, 9, 30, 32 } },          { &e.sourceButtons[0], { 836, 9, 92, 32 } },
        { &e.sourceButtons[1], { 932, 9, 92, 32 } },    { &e.masterKnob, { 1034, 1, 56, 48 } },
        { &e.drawLevelsButton, { 18, 86, 96, 28 } },    { &e.busButtons[0], { 120, 86, 58, 28 } },
        { &e.busButtons[3], { 306, 86, 58, 28 } },      { &e.harmModeBox, { 532, 86, 90, 28 } },
        { &e.resetButton, { 628, 86, 64, 28 } },        { &e.levelKnob, { 616, 120, 76, 86 } },
        { &e.detuneKnob, { 616, 206, 76, 86 } },        { &e.tiltKnob, { 616, 292, 76, 86 } },
        { &e.harmonicBars, { 18, 120, 592, 258 } },     { &e.envelopePageButtons[0], { 20, 422, 92, 28 } },
        { &e.envelopePageButtons[6], { 596, 422, 92, 28 } }, { &e.envelopeCurve, { 18, 456, 674, 228 } },
        { &e.cutoffKnob, { 18, 690, 134, 74 } },        { &e.resonanceKnob, { 152, 690, 134, 74 } },
        { &e.envAmountKnob, { 286, 690, 134, 74 } },    { &e.slopeBox, { 426, 714, 122, 26 } },
        { &e.pitchDepthKnob, { 554, 690, 138, 74 } },   { &e.vowelButtons[0], { 722, 86, 56, 28 } },
        { &e.vowelButtons[5], { 1022, 86, 56, 28 } },   { &e.formantView, { 720, 120, 284, 344 } },
        { &e.bandWidthKnob, { 1008, 247, 74, 90 } },    { &e.lfoShapeBox, { 720, 508, 130, 26 } },
        { &e.lfoRateKnob, { 720, 607, 72, 90 } },       { &e.lfoFilterKnob, { 1008, 607, 72, 90 } },
    };
    for (const auto& [component, expected] : bounds)
        EXPECT_EQ (component->getBounds(), expected) << component->getName() << " " << expected.toString();
    // The sections keep 8 pixels between them and to the window's edge. Across, 8 + 694 + 8 + 382
    // + 8 is 1100; down the left column, 58 + 328 + 8 + 378 + 8 is 780.
    const auto sections = e.getSectionAreas();
    EXPECT_EQ (sections[0], R (8, 58, 694, 328));
    EXPECT_EQ (sections[1], R (8, 394, 694, 378));
    EXPECT_EQ (sections[2], R (710, 58, 382, 414));
    EXPECT_EQ (sections[3], R (710, 480, 382, 292));
    EXPECT_EQ (e.getHeaderArea(), R (0, 0, 1100, 50));

    // The right column's expected widths at 1100 and 2400 are both 36 % of the window less 14: 396
    // - 14 = 382 and 864 - 14 = 850. At 900 that would be 310, but 322 is expected, so the
    // smallest size is a case of its own.
    e.setSize (900, 640);
    EXPECT_EQ (e.getSectionAreas()[2].getX(), 570);
    EXPECT_EQ (e.getSectionAreas()[2].getWidth(), 322);
    EXPECT_EQ (e.getSectionAreas()[0], R (8, 58, 554, 264));
    e.setSize (2400, 1600);
    EXPECT_EQ (e.getSectionAreas()[2].getX(), 1542);
    EXPECT_EQ (e.getSectionAreas()[2].getWidth(), 850);
}

TEST (HarmonaraEditor, SourcesAndPagesBindTheirParameters)
{
    HarmonaraProcessor p;
    HarmonaraEditor e (p);
    EXPECT_EQ (e.envelopeCurve.getTitle(), "Source 1 - Amplitude");
    // Calling onClick directly runs the handler without the button's own click handling, so
    // whatever the editor shows afterwards was set by the handler.
    e.sourceButtons[1].onClick();
    EXPECT_EQ (e.getCurrentSource(), 1);
    // Pages count from 0, with the harmonic buses first, so 4 is Amplitude. Changing the source
    // keeps the page and only swaps the ids from s1_ to s2_.
    EXPECT_EQ (e.getEnvelopePage(), 4);
    EXPECT_EQ (e.envelopeCurve.getTitle(), "Source 2 - Amplitude");
    EXPECT_EQ (e.envelopeCurve.getIds()[0], "s2_ampA");
    EXPECT_EQ (sliderParameter (p, e.cutoffKnob.slider), "s2_cutoff");
    EXPECT_EQ (e.cutoffKnob.slider.getTextValueSuffix(), " Hz");
    EXPECT_EQ (e.cutoffKnob.slider.getNumDecimalPlacesToDisplay(), 0);
    EXPECT_EQ (sliderParameter (p, e.levelKnob.slider), "s2_level");
    // Item ids are one above the parameter's value, so id 4 writes 3. The check on s1_harmMode
    // shows that the box has let go of the first source.
    e.harmModeBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (p.getPlainValue ("s2_harmMode"), 3.0f);
    EXPECT_EQ (p.getPlainValue ("s1_harmMode"), 0.0f);

    // Painting onto bus 3 shows that bus's envelope with the others behind.
    e.sourceButtons[0].onClick();
    e.busButtons[2].onClick();
    // Drawing levels and painting a bus exclude each other, so choosing a bus has to switch the
    // levels button off.
    EXPECT_FALSE (e.drawLevelsButton.getToggleState());
    EXPECT_TRUE (e.busButtons[2].getToggleState());
    EXPECT_TRUE (e.envelopePageButtons[2].getToggleState());
    EXPECT_EQ (e.envelopeCurve.getTitle(), "Source 1 - Harmonic Bus 3");
    // The curve shows one of the four buses, which leaves three to draw behind it.
    EXPECT_EQ (e.envelopeCurve.otherBusIds.size(), (size_t) 3);
    EXPECT_EQ (e.harmonicBars.paintBus, 2);

    // Reset touches only the source shown.
    p.setHarmonic (0, 4, 0.0f, 0);
    p.setHarmonic (1, 4, 0.0f, 0);
    e.resetButton.onClick();
    EXPECT_EQ (p.getLevel (0, 4), 0.2f);
    EXPECT_EQ (p.getLevel (1, 4), 0.0f);

    // Calls the view's callback as a band selection would; the editor then has to bind the width
    // knob to that band's parameter.
    e.formantView.onBandSelected (7);
    EXPECT_EQ (sliderParameter (p, e.bandWidthKnob.slider), "dftBand7_q");
    EXPECT_EQ (e.bandWidthKnob.slider.getNumDecimalPlacesToDisplay(), 2);
}

// A knob's value box: whole numbers over a range wider than 90, two
// decimals otherwise, and " Hz" or " ct" after cutoff and detune values.
TEST (HarmonaraEditor, KnobsShowTheirValuesInTheirOwnDecimals)
{
    struct Case
    {
        const char* id;
        float plain;
        const char* shown;
    };
    const Case cases[] = {
        { "s1_cutoff", 50.4f, "50 Hz" },    { "s2_cutoff", 4000.0f, "4000 Hz" }, { "s1_detune", -12.3f, "-12 ct" },
        { "lfoRate", 12.5f, "12.50" },      { "dftBand4_q", 0.05f, "0.05" },    { "masterGain", 0.7f, "0.70" },
        { "s1_pitchDepth", 12.5f, "12.50" },
    };
    HarmonaraProcessor p;
    // One knob is attached to each parameter in turn, so nothing may linger from the one before:
    // after s1_detune's " ct", lfoRate has to read a bare "12.50".
    brvl_harmonara::hmui::Knob knob ("Test");
    for (const auto& c : cases)
    {
        // The value is set before attaching, because the slider takes up the parameter's present
        // value when it is bound.
        p.setPlainValue (c.id, c.plain);
        knob.attachTo (p.getValueTreeState(), c.id);
        EXPECT_EQ (knob.slider.getTextFromValue (knob.slider.getValue()), juce::String (c.shown)) << c.id;
    }
}

TEST (HarmonaraEditor, StepsFactorySoundsAndShapesVowels)
{
    {
        HarmonaraProcessor p;
        HarmonaraEditor e (p);
        // A new editor has no factory sound chosen, so the first step forward lands on index 0.
        e.nextButton.onClick();
        EXPECT_EQ (e.getFactoryIndex(), 0);
        EXPECT_EQ (p.getSoundName(), "Glass Bells");
        e.handlePresetMenuResult (299); // Any Kind keeps the factory tick
        EXPECT_EQ (e.getFactoryIndex(), 0);
        // A popup menu returns 0 when it is dismissed, so this must do nothing. Item 300 then
        // loads Init.
        e.handlePresetMenuResult (0);
        e.handlePresetMenuResult (300);
        EXPECT_EQ (p.getSoundName(), "Init");
    }
    // A second processor and editor start again with no factory sound chosen, which the step
    // backwards needs: from there it wraps to the last of the 20, index 19.
    HarmonaraProcessor p;
    HarmonaraEditor e (p);
    e.previousButton.onClick();
    EXPECT_EQ (p.getSoundName(), "Spectral Bloom");
    EXPECT_EQ (e.getFactoryIndex(), 19);

    // Band 0 has no part in "O". Giving it a gain first shows that a vowel also silences the bands
    // it does not use.
    p.setPlainValue ("dftBand0_gain", 0.5f);
    e.vowelButtons[3].onClick(); // "O"
    // Each entry is band, frequency, gain. In bandParameterId, 0 selects the gain and 1 the
    // frequency; the value under 2 is 0.8 for all three bands.
    const std::tuple<int, float, float> expected[] = { { 2, 570.0f, 0.8f }, { 5, 840.0f, 0.65f }, { 8, 2410.0f, 0.45f } };
    for (auto [band, freq, gain] : expected)
    {
        EXPECT_NEAR (p.getPlainValue (brvl_harmonara::bandParameterId (band, 1)), freq, 0.5f);
        EXPECT_NEAR (p.getPlainValue (brvl_harmonara::bandParameterId (band, 0)), gain, 1e-6f);
        EXPECT_NEAR (p.getPlainValue (brvl_harmonara::bandParameterId (band, 2)), 0.8f, 1e-6f);
    }
    EXPECT_EQ (p.getPlainValue ("dftBand0_gain"), 0.0f);
    e.vowelButtons[5].onClick(); // "Flat"
    for (int b = 0; b < 11; ++b)
        EXPECT_EQ (p.getPlainValue (brvl_harmonara::bandParameterId (b, 0)), 0.0f);
    // "Flat" clears the gains only: band 5 keeps the 840 Hz that "O" gave it.
    EXPECT_NEAR (p.getPlainValue ("dftBand5_freq"), 840.0f, 0.5f);
}

// Bars, formant view and envelope curve: a stroke fills every bar it crosses,
// and on a plot of no size no gesture writes anything.
TEST (HarmonaraEditor, WidgetsDrawTheirGesturesAndWriteNothingWithoutAPlot)
{
    HarmonaraProcessor p;
    brvl_harmonara::hmui::HarmonicBars bars (p);
    // The size makes the sums simple: 8 pixels of margin at each side with 10 per harmonic, and a
    // plot 200 high from y = 6 to 206. The middle of harmonic n is then at x = 8 + (n - 0.5) * 10,
    // so 33 is harmonic 3.
    bars.setSize (16 + 63 * 10, 12 + 14 + 200);
    bars.mouseDown (mouseAt (bars, 8.0f + 2.5f * 10.0f, 6.0f)); // harmonic 3 at the top
    bars.mouseDrag (mouseAt (bars, 8.0f + 9.5f * 10.0f, 106.0f)); // harmonic 10 at mid-height
    EXPECT_EQ (p.getLevel (0, 2), 1.0f);
    // The plot's height covers 48 dB. Halfway is 0.5 * 48 - 48 = -24 dB, a level of about 0.063.
    EXPECT_NEAR (p.getLevel (0, 9), std::pow (10.0f, (0.5f * 48.0f - 48.0f) / 20.0f), 1e-5f);
    // The pointer went from harmonic 3 to 10 in one event, so the bars between were never under
    // it. They must lie on the line between the two points, each lower than the one before.
    for (int i = 3; i < 9; ++i)
        EXPECT_GT (p.getLevel (0, i), p.getLevel (0, i + 1));
    bars.mouseUp (mouseAt (bars, 0, 0));
    // The position is held to the plot's edge, which gives harmonic 1. At y = 204 the height is 2
    // of 200 pixels, or 1 %; on the dB scale that would be about -47.5 dB, but so near the bottom
    // it counts as silence.
    bars.mouseDown (mouseAt (bars, 2.0f, 204.0f)); // left of the plot, lowest 2 %: harmonic 1 to 0
    EXPECT_EQ (p.getLevel (0, 0), 0.0f);
    // The inverse of the drawing scale: a level of 0.5 is -6.02 dB, which stands at 41.98 / 48,
    // about 0.875 of the height.
    EXPECT_NEAR (brvl_harmonara::hmui::levelFraction (0.5f), (48.0f - 6.0206f) / 48.0f, 1e-4f);

    // Called on the spot, so it holds the state as it is after the strokes above and before the
    // gestures that must not write. stateNow stays a function and reads the state afresh at each
    // call.
    const auto before = [&p] {
        juce::MemoryBlock b;
        p.getStateInformation (b);
        return b;
    }();
    const auto stateNow = [&p] {
        juce::MemoryBlock b;
        p.getStateInformation (b);
        return b;
    };
    brvl_harmonara::hmui::HarmonicBars flat (p);
    // This one has width but no height, so a harmonic could be found from x but no level from y.
    // The other two have neither.
    flat.setSize (100, 0);
    brvl_harmonara::hmui::FormantView tinyFormant (p);
    tinyFormant.setSize (0, 0);
    brvl_harmonara::hmui::EnvelopeCurve tinyCurve (p);
    // The curve is given a target, so that only its missing plot can be what stops it writing.
    tinyCurve.setTarget ("s1_ampA", "s1_ampD", "s1_ampS", "s1_ampR", juce::Colours::white, "t");
    tinyCurve.setSize (0, 0);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &flat, &tinyFormant, &tinyCurve })
    {
        c->mouseDown (mouseAt (*c, 5.0f, 5.0f));
        c->mouseDrag (mouseAt (*c, 50.0f, -20.0f));
        c->mouseUp (mouseAt (*c, 50.0f, -20.0f));
    }
    // Comparing the whole saved state catches a write to any parameter or harmonic in it, not just
    // to the ones a gesture aims at.
    EXPECT_EQ (stateNow(), before);

    // A curve with no target ignores drags; a far press drags the point
    // nearest in x; times show as the knob would read them.
    brvl_harmonara::hmui::EnvelopeCurve curve (p);
    curve.setSize (400, 200);
    curve.mouseDown (mouseAt (curve, 100, 100));
    // -1 means that no point is held.
    EXPECT_EQ (curve.dragPoint, -1);
    curve.setTarget ("s1_ampA", "s1_ampD", "s1_ampS", "s1_ampR", juce::Colours::white, "t");
    // The press is far above the curve, so only its x can pick the point. Its height is limited to
    // the plot, which puts the sustain at exactly 1 below.
    curve.mouseDown (mouseAt (curve, 45.0f, -100.0f));
    EXPECT_EQ (curve.dragPoint, 1);
    curve.mouseUp (mouseAt (curve, 45.0f, -100.0f));
    EXPECT_EQ (p.getPlainValue ("s1_ampS"), 1.0f); // P1 dragged above the plot
    EXPECT_EQ (brvl_harmonara::hmui::EnvelopeCurve::formatTime (1.5f), "1.50 s");
    // 0.9994 s is 999.4 ms: still under a second, it stays in milliseconds and rounds down to 999.
    EXPECT_EQ (brvl_harmonara::hmui::EnvelopeCurve::formatTime (0.9994f), "999 ms");
    EXPECT_EQ (brvl_harmonara::hmui::EnvelopeCurve::formatTime (0.005f), "5 ms");
    // Sustain and decay are set here because the drag may have left any value in them. 0.456 reads
    // as 46 %.
    p.setPlainValue ("s1_ampS", 0.456f);
    p.setPlainValue ("s1_ampD", 1.5f);
    EXPECT_EQ (curve.valuesText(), "A 5 ms   D 1.50 s   S 46 %   R 300 ms");
    p.setPlainValue ("s1_ampD", 0.9994f);
    // No setTarget in between: the text is made from the parameters' values at the time of the
    // call.
    EXPECT_EQ (curve.valuesText(), "A 5 ms   D 999 ms   S 46 %   R 300 ms");

    // A press far from every handle moves the band nearest in x there.
    brvl_harmonara::hmui::FormantView view (p);
    view.setSize (400, 200);
    int selected = -1;
    view.onBandSelected = [&selected] (int b) { selected = b; };
    // Asking the view for the x keeps the test independent of how it spaces its frequencies. Going
    // to a position and back is not exact, hence the 2 Hz of tolerance below.
    const float x = view.xOf (1500.0f);
    view.mouseDown (mouseAt (view, x, 24.0f));
    EXPECT_EQ (selected, 5);
    EXPECT_NEAR (p.getPlainValue ("dftBand5_gain"), 1.0f, 1e-6f);
    EXPECT_NEAR (p.getPlainValue ("dftBand5_freq"), 1500.0f, 2.0f);
}

// Bands close in frequency lay their handles side by side or over one
// another: every number is drawn after every disc, so that no neighbour's
// disc hides it, and every disc has its ring in the window's colour that
// keeps touching handles apart, and a disc of that colour under it, that
// keeps the lines behind out of its number.
TEST (HarmonaraEditor, CrowdedFormantHandlesKeepTheirNumbersAndStayApart)
{
    HarmonaraProcessor p;
    brvl_harmonara::hmui::FormantView view (p);
    view.setSize (300, 180);
    // Eleven bands 3 % apart run from 1000 Hz to only about 1344 Hz, all at gain 0 and so at one
    // height, which crowds the handles together.
    for (int band = 0; band < 11; ++band)
    {
        p.setPlainValue ("dftBand" + juce::String (band) + "_freq", 1000.0f * std::pow (1.03f, (float) band));
        p.setPlainValue ("dftBand" + juce::String (band) + "_gain", 0.0f);
    }
    // The marks come in the order they were painted, so a higher index lies on top of a lower one.
    const auto marks = paintMarks (view);
    // One handle may be drawn as selected, in a brighter colour of its own, so a disc counts in
    // either colour.
    const juce::Colour disc (0xffd8dce3), selected = juce::Colour (0xffe0a95a).brighter (0.4f), window (0xff17191d);
    // firstNumber starts past the end so that the first glyph found lowers it. With no glyphs at
    // all the order check would pass by itself, which is why the counts are checked as well.
    size_t lastDisc = 0, firstNumber = marks.size();
    int discs = 0, rings = 0, numbers = 0;
    for (size_t i = 0; i < marks.size(); ++i)
    {
        const auto& m = marks[i];
        // Opacity is dropped before comparing, so a mark painted half transparent still matches
        // its colour.
        const auto rgb = m.colour.withAlpha ((juce::uint8) 255);
        // Only glyphs in the window's colour are the handles' numbers. For the other shapes a
        // limit on width keeps larger areas in the same colours, such as a background, out of the
        // count.
        if (m.glyph && rgb == window)
        {
            ++numbers;
            firstNumber = std::min (firstNumber, i);
        }
        else if (! m.glyph && (rgb == disc || rgb == selected) && m.area.getWidth() <= 16.0f)
        {
            ++discs;
            lastDisc = i;
        }
        else if (! m.glyph && rgb == window && m.area.getWidth() <= 18.0f)
            ++rings;
    }
    EXPECT_EQ (discs, 11);
    EXPECT_EQ (rings, 22) << "a ring and a disc under each handle";
    // Glyphs are counted, not numbers: 1 to 9 give nine, 10 and 11 give two each, 9 + 4 = 13.
    EXPECT_EQ (numbers, 13) << "1 to 11";
    EXPECT_LT (lastDisc, firstNumber) << "a disc drawn over a number";
}

TEST (HarmonaraEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.harmonara", 100, 100);
    ASSERT_GT (card, 0);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    ASSERT_NE (dynamic_cast<HarmonaraProcessor*> (hosted->getHostedProcessor().get()), nullptr);
    // The module was added through rig.p() and not through the canvas, so the cards are rebuilt
    // before one is opened.
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);

    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    // Looks at every seventh pixel in each direction, about one in 49. An empty or evenly filled
    // view would give one colour or very few.
    for (int y = 0; y < snapshot.getHeight(); y += 7)
        for (int x = 0; x < snapshot.getWidth(); x += 7)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 3u) << "the window draws itself";

    e.fullView->getReturnButton().onClick();
    // Pending messages run before the check, so a close that is posted rather than done inside the
    // callback has happened by then.
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

// The preset menu: its items in order, and what choosing each one loads.
// Each factory item builds its row (category, variant, seed) and balances
// it; each "New Sound" item takes the editor's next number as the seed, and
// "Any Kind" its next two as the seed and then the category.
TEST (HarmonaraEditor, ThePresetMenuOffersItsItemsAndEachLoadsItsSound)
{
    struct Row
    {
        const char* name;
        int category, variant, seed;
    };
    // The order matters: row i is menu item 100 + i and factory index i.
    const Row rows[20] = {
        { "Glass Bells", 0, 0, 11 },    { "Temple Bell", 0, 1, 23 },     { "Drawbar Organ", 1, 0, 5 },
        { "Perc Organ", 1, 1, 8 },      { "Warm Pad", 2, 0, 3 },         { "Evolving Pad", 2, 1, 17 },
        { "Silk Strings", 3, 0, 9 },    { "Chamber Strings", 3, 1, 4 },  { "Soft Brass", 4, 0, 6 },
        { "Brass Section", 4, 1, 12 },  { "Choir Aah", 5, 0, 2 },        { "Choir Ooh", 5, 1, 7 },
        { "Round Bass", 6, 0, 14 },     { "Growl Bass", 6, 1, 21 },      { "Harp Pluck", 7, 0, 10 },
        { "Tine Piano", 8, 0, 13 },     { "Mellow Keys", 8, 1, 19 },     { "Square Lead", 9, 0, 15 },
        { "Crystal", 10, 0, 16 },       { "Spectral Bloom", 11, 0, 18 },
    };
    // The order matters here too: the index is the item's offset from 200, the category passed to
    // makeNewSound and the source of the new sound's name.
    const char* categories[12] = { "Bell",  "Organ", "Pad",     "Strings", "Brass", "Choir",
                                   "Bass",  "Pluck", "E-Piano", "Lead",    "Glass", "Sweep" };

    // One line per item: "id text", "*" when ticked, "---" for a separator,
    // "[text]" and then the submenu's lines indented for a submenu.
    std::function<void (const juce::PopupMenu&, const juce::String&, juce::StringArray&)> lines;
    // The function calls itself for submenus, so it captures its own variable by reference; that
    // variable has to live as long as menuOf, which refers to it too.
    lines = [&lines] (const juce::PopupMenu& menu, const juce::String& indent, juce::StringArray& out) {
        // The iterator stays on one level unless told to search deeper, so submenus are walked by
        // the call below, which adds their indent.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                out.add (indent + "---");
            else if (item.subMenu != nullptr)
            {
                out.add (indent + "[" + item.text + "]");
                lines (*item.subMenu, indent + "  ", out);
            }
            else
                out.add (indent + juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
        }
    };
    // Takes the index of the ticked factory sound; -1 matches no row and so ticks none.
    const auto expectedMenu = [&] (int ticked) {
        juce::StringArray out { "[Factory Sounds]" };
        for (int i = 0; i < 20; ++i)
            out.add ("  " + juce::String (100 + i) + " " + rows[i].name + (i == ticked ? " *" : ""));
        out.add ("[New Sound]");
        for (int c = 0; c < 12; ++c)
            out.add ("  " + juce::String (200 + c) + " " + categories[c]);
        out.addArray ({ "  ---", "  299 Any Kind", "300 Init", "---", "301 Load Preset...", "302 Save Preset..." });
        return out;
    };
    const auto menuOf = [&lines] (const HarmonaraEditor& e) {
        juce::StringArray out;
        lines (e.createPresetMenu(), {}, out);
        return out;
    };
    const auto soundOf = [] (HarmonaraProcessor& p) {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    };

    HarmonaraProcessor p;
    HarmonaraEditor e (p);
    EXPECT_EQ (menuOf (e), expectedMenu (-1));

    for (int i = 0; i < 20; ++i)
    {
        e.handlePresetMenuResult (100 + i);
        EXPECT_EQ (e.getFactoryIndex(), i);
        EXPECT_EQ (p.getSoundName(), rows[i].name);
        // q starts fresh for each row while p carries on from the sound before. Equal states
        // therefore also show that a factory sound leaves nothing of its predecessor behind.
        HarmonaraProcessor q;
        brimvale::Lcg48 random ((std::uint64_t) rows[i].seed);
        brvl_harmonara::buildSound (q, random, rows[i].category, rows[i].variant);
        q.setSoundName (rows[i].name);
        // Balancing works on the finished sound, so it has to come after buildSound.
        q.normaliseLoudness();
        EXPECT_EQ (soundOf (p), soundOf (q)) << rows[i].name;
    }
    EXPECT_EQ (menuOf (e), expectedMenu (19));
    // Moves the tick to index 7, away from the last row, as a marker that the new sounds below
    // must not shift.
    e.handlePresetMenuResult (107);

    // The last three digits of the seed, with leading zeros: 42 gives "042". The seed is unsigned,
    // so a negative draw cannot bring in a minus sign: -1 becomes 4294967295 and gives "295".
    const auto padded = [] (juce::uint32 seed) { return juce::String (seed % 1000).paddedLeft ('0', 3); };
    for (int c = 0; c < 12; ++c)
    {
        e.getRandom().setSeed (1000 + c);
        // Two generators with the same seed give the same sequence, so the mirror tells which
        // number the editor will draw.
        juce::Random mirror (1000 + c);
        const auto seed = (juce::uint32) mirror.nextInt();
        e.handlePresetMenuResult (200 + c);
        EXPECT_EQ (p.getSoundName(), juce::String (categories[c]) + " " + padded (seed));
        HarmonaraProcessor q;
        brvl_harmonara::makeNewSound (q, c, seed);
        EXPECT_EQ (soundOf (p), soundOf (q)) << categories[c];
        EXPECT_EQ (e.getFactoryIndex(), 7);
    }
    for (juce::int64 s : { 5, 77, 901 })
    {
        e.getRandom().setSeed (s);
        juce::Random mirror (s);
        const auto seed = (juce::uint32) mirror.nextInt();
        // The draws must come in the editor's order, seed first and category second, or both would
        // differ. nextInt (12) gives 0 to 11, one for each category.
        const int category = mirror.nextInt (12);
        e.handlePresetMenuResult (299);
        EXPECT_EQ (p.getSoundName(), juce::String (categories[category]) + " " + padded (seed)) << s;
    }
    EXPECT_EQ (menuOf (e), expectedMenu (7)); // the tick stays on the last factory sound

    // Kept to show that dismissing the menu leaves the last rolled sound as it was.
    const auto rolled = soundOf (p);
    e.handlePresetMenuResult (0); // dismissed
    EXPECT_EQ (soundOf (p), rolled);
    e.handlePresetMenuResult (300);
    // "Init": every parameter at its default, both sources at 1/n on
    // buses cycling 0 to 3, and the name "Init".
    for (auto* parameter : p.getParameters())
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1e-6f) << parameter->getName (40);
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 63; ++i)
        {
            // Index i is harmonic i + 1: for i = 5 the level is 1/6 and the bus 5 % 4 = 1.
            EXPECT_EQ (p.getLevel (s, i), 1.0f / (float) (i + 1));
            EXPECT_EQ (p.getBus (s, i), i % 4);
        }
    EXPECT_EQ (p.getSoundName(), "Init");
    // Init does not count as a factory sound, so the index still points at the one chosen before
    // the new sounds.
    EXPECT_EQ (e.getFactoryIndex(), 7);
}
