// The groove box's own window: its layout at the design size, the step
// grid's gestures, what its buttons and choosers do, its dialog completions
// once the editor is gone, failed saves and hostile presets, and editors
// rebuilt while the groove box plays.

#include "GuiTestSupport.h"
#include "hosted/bayrhythm/interface/BayrhythmEditor.h"
#include "hosted/bayrhythm/interface/BayrhythmLook.h"
#include "hosted/bayrhythm/modules/BayrhythmCardViews.h"

#include <filesystem>

using namespace brvl_bayrhythm;
using brimvale::test::mouseEvent;

namespace
{
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

juce::String stateText (BayrhythmProcessor& p) { return p.createStateTree().toXmlString(); }

struct BayrhythmEditorTempFolder
{
    // A name of its own: tests in other processes make theirs at the same time.
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("bayrhythm-editor-" + juce::Uuid().toString());
    BayrhythmEditorTempFolder() { dir.createDirectory(); }
    ~BayrhythmEditorTempFolder()
    {
        dir.setReadOnly (false, true);
        dir.deleteRecursively();
    }
};

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (BayrhythmEditor, LayoutAtTheDesignSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    BayrhythmProcessor processor;
    BayrhythmEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 1100);
    EXPECT_EQ (editor.getHeight(), 620);

    struct Row
    {
        const char* what;
        juce::Rectangle<int> bounds;
        int width, height;
    };
    const Row rows[] = {
        { "GENERATE", editor.generateButton.getBounds(), 152, 50 },
        { "preset box", editor.presetBox.getBounds(), 164, 22 },
        { "SAVE", editor.saveButton.getBounds(), 105, 22 },
        { "LOAD", editor.loadButton.getBounds(), 105, 22 },
        { "step grid", editor.stepGrid.getBounds(), 522, 392 },
        { "sample panel", editor.samplePanel.getBounds(), 528, 398 },
        { "lane knob", editor.lanes[3].knobs[0]->getBounds(), 36, 43 },
        { "shape button", editor.samplePanel.shapeButtons[2].getBounds(), 46, 24 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.bounds.getWidth(), row.width) << row.what;
        EXPECT_EQ (row.bounds.getHeight(), row.height) << row.what;
    }
    EXPECT_EQ (editor.generateButton.getRight(), 1082);
    for (int lane = 1; lane < numLanes; ++lane)
        EXPECT_EQ (editor.lanes[(size_t) lane].muteButton.getY() - editor.lanes[(size_t) lane - 1].muteButton.getY(), 49);
    // Every effect control stays inside the effects panel.
    for (auto& knob : editor.effectKnobs)
        EXPECT_LE (knob->getBottom(), 614);
    EXPECT_LE (editor.effectKnobs[11]->getRight(), 1080);

    const auto lane = KnobGeometry::of (36, 43);
    EXPECT_FLOAT_EQ (lane.outer, 17.0f);
    EXPECT_NEAR (lane.track, 2.72f, 1.0e-5f);
    EXPECT_NEAR (lane.arc, 15.04f, 1.0e-5f);
    EXPECT_NEAR (lane.body, 11.28f, 1.0e-5f);
    EXPECT_EQ (lane.rimLines, 24);
    EXPECT_EQ (KnobGeometry::of (20, 20).rimLines, 18);

    // The backdrop and grain are seeded: two editors of one size agree.
    BayrhythmEditor other (processor);
    EXPECT_TRUE (sameImages (editor.getBackgroundImage(), other.getBackgroundImage()));
    EXPECT_TRUE (sameImages (editor.getGrainTile(), other.getGrainTile()));
    EXPECT_NE (editor.getBackgroundImage().getPixelAt (10, 10), editor.getBackgroundImage().getPixelAt (10, 600));

    // The window paints the panels and the lane colours, not a blank.
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds());
    const auto stripe = shot.getPixelAt (editor.getLedArea (0).getX() - 8, editor.getLedArea (0).getY());
    EXPECT_EQ (stripe.getARGB() | 0xff000000u, laneColour (0).getARGB());
}

TEST (BayrhythmEditor, StepGridGestures)
{
    BRIMVALE_NEEDS_DISPLAY ("the grid takes mouse events");
    BayrhythmProcessor processor;
    Pattern empty;
    empty.clear();
    empty.bars = 1;
    processor.setPattern (empty);
    StepGrid grid (processor);
    grid.setSize (522, 392);
    grid.tick (0);
    const auto cell = [&] (int lane, int step) { return processor.getPattern().steps[lane][step]; };
    const auto centreOf = [&] (int lane, int step) { return grid.cellBounds (lane, step).getCentre(); };
    const auto press = [&] (juce::Point<float> p, juce::ModifierKeys mods = leftButton) {
        grid.mouseDown (mouseEvent (grid, p, p, mods));
    };
    const auto drag = [&] (juce::Point<float> from, juce::Point<float> to) {
        grid.mouseDrag (mouseEvent (grid, to, from, leftButton, juce::MouseInputSource::defaultPressure, true));
    };
    const auto release = [&] (juce::Point<float> p) { grid.mouseUp (mouseEvent (grid, p, p)); };

    // Taps at a row's bottom and top give the quietest and loudest levels.
    const auto row = grid.cellBounds (2, 0);
    press ({ row.getCentreX(), row.getBottom() });
    release ({ row.getCentreX(), row.getBottom() });
    EXPECT_EQ (cell (2, 0).velocity, 20);
    const auto second = grid.cellBounds (2, 1);
    press ({ second.getCentreX(), second.getY() });
    release ({ second.getCentreX(), second.getY() });
    EXPECT_EQ (cell (2, 1).velocity, 127);

    // A tap on a lit step turns it off on release; a 5 px wobble is still a tap.
    press (centreOf (2, 1));
    EXPECT_EQ (cell (2, 1).velocity, 127);
    drag (centreOf (2, 1), centreOf (2, 1) + juce::Point<float> (5.0f, 0.0f));
    release (centreOf (2, 1));
    EXPECT_EQ (cell (2, 1).velocity, 0);

    // Holding past 450 ms toggles the second note; the release then keeps the step.
    press (centreOf (4, 3));
    const int held = cell (4, 3).velocity;
    grid.tick (juce::Time::getMillisecondCounter() + 451);
    EXPECT_EQ (cell (4, 3).second, 1);
    release (centreOf (4, 3));
    EXPECT_EQ (cell (4, 3).velocity, held);

    // A horizontal drag paints the lane with the first step's level.
    press (centreOf (5, 2));
    const auto level = cell (5, 2).velocity;
    drag (centreOf (5, 2), centreOf (5, 5));
    drag (centreOf (5, 2), { centreOf (5, 6).x, centreOf (0, 6).y }); // stays in the pressed lane
    release (centreOf (5, 6));
    for (int s = 2; s <= 6; ++s)
        EXPECT_EQ (cell (5, s).velocity, level) << s;
    EXPECT_EQ (cell (0, 6).velocity, 0);
    // Started on a lit step, it clears instead.
    press (centreOf (5, 6));
    drag (centreOf (5, 6), centreOf (5, 3));
    release (centreOf (5, 3));
    EXPECT_EQ (cell (5, 2).velocity, level);
    for (int s = 3; s <= 6; ++s)
        EXPECT_EQ (cell (5, s).velocity, 0) << s;

    // A vertical drag follows the pointer's height; the second note stays.
    const auto r7 = grid.cellBounds (7, 9);
    press ({ r7.getCentreX(), r7.getBottom() });
    drag ({ r7.getCentreX(), r7.getBottom() }, { r7.getCentreX(), r7.getY() });
    EXPECT_EQ (cell (7, 9).velocity, 127);
    drag ({ r7.getCentreX(), r7.getBottom() }, { r7.getCentreX(), r7.getCentreY() });
    EXPECT_EQ (cell (7, 9).velocity, grid.levelForY (7, juce::roundToInt (r7.getCentreY())));
    release ({ r7.getCentreX(), r7.getCentreY() });
    EXPECT_GT (cell (7, 9).velocity, 0);

    // A right-click (or Alt-click) on an empty step gives 100 with the second note.
    press (centreOf (6, 12), rightButton);
    EXPECT_EQ (cell (6, 12).velocity, 100);
    EXPECT_EQ (cell (6, 12).second, 1);
    press (centreOf (6, 12), rightButton);
    EXPECT_EQ (cell (6, 12).second, 0);
    press (centreOf (6, 13), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    EXPECT_EQ (cell (6, 13).velocity, 100);
    EXPECT_EQ (cell (6, 13).second, 1);

    // Two bars: 32 columns; the grid shows what the processor holds within a tick.
    auto two = processor.getPattern();
    two.bars = 2;
    two.steps[1][31] = { 90, 0 };
    processor.setPattern (two);
    grid.tick (0);
    EXPECT_EQ (grid.stepCount(), 32);
    const auto last = grid.cellAt ({ 521, 60 });
    EXPECT_EQ (last.step, 31);
    EXPECT_EQ (last.lane, 1);
    EXPECT_FALSE (grid.cellAt ({ 522, 60 }).inside);
}

// What the grid draws: a lit cell as a bar of the lane colour whose height
// is (v / 127 x 0.88 + 0.12) of the cell, an unlit one in the cell base a
// step brighter for the first four of each eight moved 12 % toward the lane
// colour, and a bar line only where one bar ends and the next begins.
TEST (BayrhythmEditor, StepGridDrawsLevelsBeatsAndBarLines)
{
    BRIMVALE_NEEDS_DISPLAY ("the grid paints into an image");
    BayrhythmProcessor processor;
    Pattern pattern;
    pattern.clear();
    pattern.bars = 2;
    pattern.steps[1][3] = { 127, 0 };
    pattern.steps[1][5] = { 20, 0 };
    processor.setPattern (pattern);
    StepGrid grid (processor);
    grid.setSize (522, 392);
    grid.tick (0);
    const auto image = grid.createComponentSnapshot (grid.getLocalBounds(), true, 1.0f);
    const auto at = [&] (float x, float y) { return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y)); };
    const auto lane = laneColour (1);
    const auto base = [&] (int step) {
        return palette::c (palette::cellBase).brighter (step % 8 < 4 ? 0.16f : 0.05f).interpolatedWith (lane, 0.12f);
    };

    const auto loud = grid.cellBounds (1, 3);
    EXPECT_EQ (at (loud.getCentreX(), loud.getY() + 3.0f), lane); // a full bar reaches the top
    const auto quiet = grid.cellBounds (1, 5);
    const float top = quiet.getBottom() - (20.0f / 127.0f * 0.88f + 0.12f) * quiet.getHeight();
    EXPECT_EQ (at (quiet.getCentreX(), top + 2.0f), lane);
    EXPECT_EQ (at (quiet.getCentreX(), top - 2.0f), base (5));
    for (int step : { 2, 6, 12, 20 })
    {
        const auto cell = grid.cellBounds (1, step);
        EXPECT_EQ (at (cell.getCentreX(), cell.getCentreY()), base (step)) << step;
    }
    EXPECT_NE (base (2), base (6));

    // Two bars: a line in the gap after column 16, none in the other gaps.
    const float sw = 522.0f / 32.0f;
    const auto line = at (16.0f * sw - 0.5f, 200.0f);
    EXPECT_GT (line.getAlpha(), 0);
    EXPECT_GT (line.getBlue(), line.getRed());
    for (int gap : { 8, 15, 24 })
        EXPECT_EQ (at ((float) gap * sw - 0.5f, 200.0f).getAlpha(), 0) << gap;
}

// The look-and-feel's colours, fonts, toggle light and value arc.
TEST (BayrhythmEditor, LookAndFeelColoursFontsLightAndValueArc)
{
    BRIMVALE_NEEDS_DISPLAY ("buttons and knobs paint into images");
    ByLookAndFeel look;
    using namespace palette;
    const std::pair<int, juce::uint32> colours[] = {
        { juce::ComboBox::backgroundColourId, cellBase },
        { juce::ComboBox::textColourId, warmText },
        { juce::ComboBox::outlineColourId, outline },
        { juce::ComboBox::arrowColourId, accentCyan },
        { juce::PopupMenu::backgroundColourId, panelBottom },
        { juce::PopupMenu::textColourId, lightText },
        { juce::PopupMenu::headerTextColourId, accentCyan },
        { juce::PopupMenu::highlightedBackgroundColourId, (accentCyan & 0x00ffffffu) | (89u << 24) },
        { juce::PopupMenu::highlightedTextColourId, lightText },
        { juce::TextButton::textColourOffId, lightText },
        { juce::TextButton::textColourOnId, lightText },
        { juce::Label::textColourId, lightText },
        { juce::Slider::textBoxTextColourId, lightText },
        { juce::BubbleComponent::backgroundColourId, panelTop },
        { juce::BubbleComponent::outlineColourId, outline },
        { juce::TooltipWindow::backgroundColourId, panelTop },
        { juce::TooltipWindow::textColourId, lightText },
    };
    for (auto [id, argb] : colours)
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << std::hex << id;

    juce::ComboBox box;
    box.setSize (120, 22);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 13.0f);
    juce::TextButton button ("RUN");
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 22).getHeight(), 12.1f);
    EXPECT_TRUE (look.getTextButtonFont (button, 22).isBold());

    // A toggle that is on shows its light in the accent, brighter, in the
    // top right; a narrow one and a plain button show none.
    const auto lightAt = [&] (int width, bool toggles) {
        juce::TextButton b ("T");
        b.setSize (width, 22);
        b.setClickingTogglesState (toggles);
        b.setToggleState (true, juce::dontSendNotification);
        b.setColour (juce::TextButton::buttonOnColourId, c (accentGreen));
        juce::Image image (juce::Image::ARGB, width, 22, true);
        juce::Graphics g (image);
        look.drawButtonBackground (g, b, {}, false, false);
        const float o = juce::jmin (21.0f * 0.25f, 5.0f), x = (float) width - 1.0f + 0.5f - o - 3.0f;
        return image.getPixelAt (juce::roundToInt (x + o / 2.0f), juce::roundToInt (3.5f + o / 2.0f));
    };
    EXPECT_EQ (lightAt (60, true), c (accentGreen).brighter (0.4f));
    EXPECT_NE (lightAt (60, false), c (accentGreen).brighter (0.4f));
    EXPECT_NE (lightAt (24, true), c (accentGreen).brighter (0.4f));

    // The value arc starts at the start angle, or at the top for a range
    // across 0: halfway, a 0..100 knob lights its arc near the start and a
    // -100..100 knob leaves it dark there.
    const auto nearStart = [&] (double lo, double hi) {
        juce::Slider knob;
        knob.setRange (lo, hi);
        knob.setValue ((lo + hi) / 2.0);
        knob.setColour (juce::Slider::rotarySliderFillColourId, c (accentCyan));
        const auto rotary = knob.getRotaryParameters();
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, rotary.startAngleRadians, rotary.endAngleRadians, knob);
        const auto k = KnobGeometry::of (100, 100);
        const float angle = rotary.startAngleRadians + 0.3f;
        return image.getPixelAt (juce::roundToInt (50.0f + std::sin (angle) * k.arc),
                                 juce::roundToInt (50.0f - std::cos (angle) * k.arc));
    };
    const auto track = juce::Colour (0xff3c3633);
    const auto dark = nearStart (-100.0, 100.0), lit = nearStart (0.0, 100.0);
    EXPECT_LT (std::abs (dark.getBlue() - track.getBlue()) + std::abs (dark.getRed() - track.getRed()), 24);
    EXPECT_GT (lit.getBlue() - lit.getRed(), 40);
}

// The EDIT button's decaying zig-zag: at 18 x 18 its swing a is 10 pixels
// about the middle at 9 and it is 12 wide from x 3; the first point sits
// a / 2 above the middle, the second (1 - 1/9) a / 2 below it. The sample
// panel leaves a curve being dragged as the user holds it.
TEST (BayrhythmEditor, EditButtonZigZagAndADraggedCurveSurvivesARefresh)
{
    BRIMVALE_NEEDS_DISPLAY ("the panel is a component");
    SampleEditButton edit;
    edit.setSize (18, 18);
    const auto bounds = edit.waveform (false).getBounds();
    EXPECT_FLOAT_EQ (bounds.getWidth(), 12.0f);
    EXPECT_FLOAT_EQ (bounds.getY(), 4.0f);
    EXPECT_NEAR (bounds.getHeight(), 5.0f + 5.0f * 8.0f / 9.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (bounds.getX(), 3.0f);
    EXPECT_FLOAT_EQ (edit.waveform (true).getBounds().getY(), bounds.getY() + 1.0f);

    BayrhythmProcessor processor;
    SamplePanel panel (processor);
    panel.showForLane (2);
    Curve held;
    held.count = 3;
    held.x[1] = 0.5f;
    held.y[1] = 0.2f;
    held.x[2] = 1.0f;
    held.y[2] = 1.0f;
    panel.curveEditor.curve = held;
    panel.curveEditor.selectedPoint = 1;
    processor.setLaneCurve (2, Curve::makePreset (3));
    panel.refresh();
    EXPECT_TRUE (panel.curveEditor.curve == held);
    panel.curveEditor.selectedPoint = -1;
    panel.refresh();
    EXPECT_TRUE (panel.curveEditor.curve == Curve::makePreset (3));
}

TEST (BayrhythmEditor, HeaderAndLaneActions)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    BayrhythmProcessor processor;
    BayrhythmEditor editor (processor);

    // "<" on the first preset wraps to the last, ">" back again; the box follows.
    processor.setCurrentProgram (0);
    editor.prevButton.onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 34);
    editor.tick();
    EXPECT_EQ (editor.presetBox.getSelectedId(), 35);
    editor.nextButton.onClick();
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    editor.presetBox.setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurrentProgram(), 7);

    // FX PRESET item 1 is a one-shot: applied twice, then the box is empty again.
    ASSERT_STREQ (fxPresetName (0), "Clean");
    float cleanPhaser = -1.0f;
    for (int round = 0; round < 2; ++round)
    {
        processor.setParameterPlain ("phaser", 77.0f);
        editor.fxPresetBox.setSelectedId (1, juce::sendNotificationSync);
        if (round == 0)
            cleanPhaser = processor.parameterValue ("phaser");
        EXPECT_NE (cleanPhaser, 77.0f);
        EXPECT_FLOAT_EQ (processor.parameterValue ("phaser"), cleanPhaser) << round;
        EXPECT_EQ (editor.fxPresetBox.getSelectedId(), 0);
        EXPECT_EQ (editor.fxPresetBox.getTextWhenNothingSelected(), "FX PRESET");
    }
    editor.kitBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (editor.kitBox.getSelectedId(), 0);

    // Choosing "Sample" on a lane without one opens the panel there; its EDIT
    // button shows and toggles the panel.
    auto& strip = editor.lanes[5];
    EXPECT_FALSE (editor.samplePanel.isVisible());
    strip.soundBox.setSelectedId (11, juce::sendNotificationSync);
    EXPECT_TRUE (editor.samplePanel.isVisible());
    EXPECT_EQ (editor.samplePanel.getLane(), 5);
    EXPECT_FLOAT_EQ (processor.parameterValue (laneParameterId (5, "model")), 10.0f);
    editor.tick();
    EXPECT_TRUE (strip.editButton.isVisible());
    EXPECT_FALSE (editor.lanes[4].editButton.isVisible());
    EXPECT_FALSE (editor.samplePanel.clearButton.isEnabled());
    editor.toggleSamplePanel (5);
    EXPECT_FALSE (editor.samplePanel.isVisible());
    editor.toggleSamplePanel (2);
    EXPECT_TRUE (editor.samplePanel.isVisible());
    EXPECT_EQ (editor.samplePanel.getLane(), 2);

    // A lane with a sample: the info line, the Sound note, and CLEAR.
    auto sample = std::make_shared<SampleData>();
    sample->left.assign (22050, 0.25f);
    sample->sampleRate = 44100.0;
    EXPECT_EQ (sampleInfoText (*sample), "0.50 s  mono  44.1 kHz");
    sample->right = sample->left;
    sample->sampleRate = 48000.0;
    EXPECT_EQ (sampleInfoText (*sample), "0.46 s  stereo  48.0 kHz");
    sample->right.clear();
    sample->sampleRate = 44100.0;
    processor.setLaneSample (2, sample, "thump");
    editor.samplePanel.refresh();
    EXPECT_TRUE (editor.samplePanel.getStatusText().startsWith ("plays "));
    EXPECT_TRUE (editor.samplePanel.getStatusText().endsWith (" now (Sound: Sample plays this)   thump   0.50 s  mono  44.1 kHz"));
    processor.setParameterPlain (laneParameterId (2, "model"), 10.0f);
    editor.samplePanel.refresh();
    EXPECT_EQ (editor.samplePanel.getStatusText(), "thump   0.50 s  mono  44.1 kHz");
    EXPECT_TRUE (editor.samplePanel.clearButton.isEnabled());
    editor.samplePanel.shapeButtons[2].onClick();
    EXPECT_TRUE (processor.getLaneSample (2).curve == Curve::makePreset (2));
    editor.samplePanel.clearButton.onClick();
    EXPECT_EQ (processor.getLaneSample (2).sample, nullptr);

    // A sound file that is silent leaves the lane as it was and says so.
    BayrhythmEditorTempFolder temp;
    const auto silent = temp.dir.getChildFile ("quiet.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (silent), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> zeros (1, 4410);
        zeros.clear();
        writer->writeFromAudioSampleBuffer (zeros, 0, 4410);
    }
    SamplePanel::sampleFileChosen (&editor.samplePanel, silent);
    EXPECT_EQ (editor.samplePanel.getStatusText(), "Could not read quiet.wav (or it is silent)");
    EXPECT_EQ (processor.getLaneSample (2).sample, nullptr);

    // A new editor's EDIT buttons start hidden and follow the lanes' sounds
    // from its first timer tick on.
    processor.setParameterPlain (laneParameterId (6, "model"), 10.0f);
    {
        BayrhythmEditor fresh (processor);
        EXPECT_FALSE (fresh.lanes[6].editButton.isVisible());
        fresh.tick();
        EXPECT_TRUE (fresh.lanes[6].editButton.isVisible());
        EXPECT_FALSE (fresh.lanes[4].editButton.isVisible());
    }
}

// PLAY marks the panel's lane (held to 0..7) for the audio thread, which
// plays it once at its next block; a lane's RND regenerates that lane alone.
TEST (BayrhythmEditor, PlayAuditionsThePanelsLaneAndRndRegeneratesOneLane)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    BayrhythmProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    BayrhythmEditor editor (processor);
    const auto blockLevel = [&processor] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        buffer.clear();
        processor.processBlock (buffer, midi);
        return buffer.getMagnitude (0, 0, 512);
    };
    const auto soloLane = [&processor] (int lane) {
        for (int l = 0; l < 8; ++l)
            processor.setParameterPlain (laneParameterId (l, "mute"), l == lane ? 0.0f : 1.0f);
    };
    struct Case
    {
        int panelLane, sounding;
        bool heard;
    };
    for (const auto& c : { Case { 3, 3, true }, Case { 5, 3, false }, Case { 9, 7, true }, Case { -2, 0, true } })
    {
        SCOPED_TRACE ("panel lane " + juce::String (c.panelLane) + ", lane " + juce::String (c.sounding) + " unmuted");
        soloLane (c.sounding);
        for (int i = 0; i < 400; ++i) // the last audition's tail dies away
            blockLevel();
        ASSERT_LT (blockLevel(), 1.0e-4f);
        editor.samplePanel.showForLane (c.panelLane);
        editor.samplePanel.playButton.onClick();
        const float first = blockLevel();
        if (c.heard)
            EXPECT_GT (first, 1.0e-3f);
        else
            EXPECT_LT (first, 1.0e-4f);
    }

    // RND on the clap: only its lane changes.
    Pattern steady;
    steady.clear();
    for (int lane = 0; lane < 8; ++lane)
        for (int step = 0; step < 16; ++step)
            steady.steps[lane][step] = { 50, 0 };
    processor.setPattern (steady);
    editor.lanes[2].rndButton.onClick();
    const auto after = processor.getPattern();
    bool clapChanged = false;
    for (int lane = 0; lane < 8; ++lane)
        for (int step = 0; step < 16; ++step)
        {
            if (lane == 2)
                clapChanged |= after.steps[lane][step].velocity != 50;
            else
                EXPECT_EQ (after.steps[lane][step].velocity, 50) << "lane " << lane << " step " << step;
        }
    EXPECT_TRUE (clapChanged);
    EXPECT_EQ (after.bars, steady.bars);
}

TEST (BayrhythmEditor, SavesLoadsAndItsFailures)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    BayrhythmProcessor processor;
    auto editor = std::make_unique<BayrhythmEditor> (processor);
    juce::Component::SafePointer<BayrhythmEditor> live (editor.get());
    BayrhythmEditorTempFolder temp;

    // The save dialog asks no overwrite question of its own.
    EXPECT_EQ (BayrhythmEditor::saveDialogFlags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    EXPECT_NE (BayrhythmEditor::saveDialogFlags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE (BayrhythmEditor::saveDialogFlags & juce::FileBrowserComponent::canSelectFiles, 0);

    // A chosen name with another extension is saved as .bayrhythm.
    processor.setParameterPlain ("tempo", 131.0f);
    BayrhythmEditor::presetSaveChosen (live, temp.dir.getChildFile ("Groove.txt"));
    const auto saved = temp.dir.getChildFile ("Groove.bayrhythm");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (temp.dir.getChildFile ("Groove.txt").exists());
    EXPECT_TRUE (editor->getStatusMessage().isEmpty());

    // ... but a file of that name nobody confirmed is not replaced unasked.
    const auto other = temp.dir.getChildFile ("Keep.bayrhythm");
    other.replaceWithText ("mine");
    BayrhythmEditor::presetSaveChosen (live, temp.dir.getChildFile ("Keep.wav"));
    EXPECT_EQ (other.loadFileAsString(), "mine");
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    brimvale::test::drainMessages();
    EXPECT_EQ (other.loadFileAsString(), "mine");

    // A failed write is reported: a read-only folder (where the user is not
    // allowed past it) and a "folder" that is a file (for every user).
    const auto locked = temp.dir.getChildFile ("locked");
    locked.createDirectory();
    locked.setReadOnly (true, false);
    auto blocker = temp.dir.getChildFile ("blocker");
    blocker.replaceWithText ("a file, not a folder");
    std::vector<juce::File> folders { blocker };
    if (! locked.getChildFile ("probe").create().wasOk())
        folders.push_back (locked);
    for (const auto& folder : folders)
    {
        BayrhythmEditor::presetSaveChosen (live, folder.getChildFile ("Nope.bayrhythm"));
        EXPECT_EQ (editor->getStatusMessage(), "Could not save Nope.bayrhythm") << folder.getFullPathName();
        EXPECT_FALSE (folder.getChildFile ("Nope.bayrhythm").exists());
        editor->writePreset (saved);
        EXPECT_TRUE (editor->getStatusMessage().isEmpty());
    }

    // Loading: the saved file restores; another root, a huge file, a
    // folder or nothing change nothing.
    processor.setParameterPlain ("tempo", 99.0f);
    const auto before = stateText (processor);
    const auto foreign = temp.dir.getChildFile ("Other.bayrhythm");
    foreign.replaceWithText ("<?xml version=\"1.0\"?>\n<Somebody><PARAM id=\"tempo\" value=\"70\"/></Somebody>");
    const auto huge = temp.dir.getChildFile ("Huge.bayrhythm");
    huge.replaceWithText ("<Bayrhythm>");
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t) 1100 << 20);
    const auto garbage = temp.dir.getChildFile ("Garbage.bayrhythm");
    garbage.replaceWithText ("<Bayrhythm><PARAM id=");
    for (const auto& file : { foreign, huge, garbage, temp.dir, temp.dir.getChildFile ("missing.bayrhythm"), juce::File() })
    {
        BayrhythmEditor::presetLoadChosen (live, file);
        EXPECT_EQ (stateText (processor), before) << file.getFullPathName();
        EXPECT_EQ (editor->getStatusMessage(), file == huge ? "Huge.bayrhythm is too large for a preset (over 128 MB)" : "")
            << file.getFullPathName();
        editor->writePreset (temp.dir.getChildFile ("Scratch.bayrhythm")); // clears the line
    }
    BayrhythmEditor::presetLoadChosen (live, saved);
    EXPECT_FLOAT_EQ (processor.parameterValue ("tempo"), 131.0f);

    // A file of 136 MB is past the largest state a user can make: even one
    // that starts with a saved preset is refused, and named.
    processor.setParameterPlain ("tempo", 99.0f);
    const auto large = temp.dir.getChildFile ("Large.bayrhythm");
    ASSERT_TRUE (saved.copyFileTo (large));
    std::filesystem::resize_file (large.getFullPathName().toStdString(), (std::uintmax_t) 136 << 20);
    BayrhythmEditor::presetLoadChosen (live, large);
    EXPECT_FLOAT_EQ (processor.parameterValue ("tempo"), 99.0f);
    EXPECT_EQ (editor->getStatusMessage(), "Large.bayrhythm is too large for a preset (over 128 MB)");
    large.deleteFile();

    // Completions that arrive after their editor is gone do nothing.
    editor.reset();
    ASSERT_EQ (live.getComponent(), nullptr);
    processor.setParameterPlain ("tempo", 99.0f);
    const auto after = stateText (processor);
    BayrhythmEditor::presetLoadChosen (live, saved);
    BayrhythmEditor::presetSaveChosen (live, temp.dir.getChildFile ("Late.bayrhythm"));
    BayrhythmEditor::randomizeChosen (live, 1);
    SamplePanel::sampleFileChosen (nullptr, saved);
    EXPECT_EQ (stateText (processor), after);
    EXPECT_FALSE (temp.dir.getChildFile ("Late.bayrhythm").exists());
}

TEST (BayrhythmEditor, RandomizeMenuResults)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    BayrhythmProcessor processor;
    BayrhythmEditor editor (processor);
    juce::Component::SafePointer<BayrhythmEditor> live (&editor);
    const auto before = stateText (processor);
    BayrhythmEditor::randomizeChosen (live, 0); // dismissed
    EXPECT_EQ (stateText (processor), before);
    processor.setCurrentProgram (4);
    BayrhythmEditor::randomizeChosen (live, 7); // "A preset", never the current one
    EXPECT_NE (processor.getCurrentProgram(), 4);
}

TEST (BayrhythmEditor, RebuiltDuringPlaybackLeavesTheSound)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    BayrhythmProcessor playing, reference;
    playing.setParameterPlain ("run", 1.0f);
    juce::MemoryBlock state;
    playing.getStateInformation (state);
    reference.setStateInformation (state.getData(), (int) state.getSize());
    for (auto* p : { &playing, &reference })
    {
        p->setPlayConfigDetails (0, 2, 48000.0, 512);
        p->prepareToPlay (48000.0, 512);
    }
    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    juce::MidiBuffer midi;
    double energy = 0.0;
    for (int round = 0; round < 100; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (playing.createEditor());
        ASSERT_NE (dynamic_cast<BayrhythmEditor*> (editor.get()), nullptr);
        a.clear();
        b.clear();
        playing.processBlock (a, midi);
        editor.reset();
        reference.processBlock (b, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (a.getSample (ch, i)));
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << round << " " << ch << " " << i;
                energy += (double) a.getSample (ch, i) * a.getSample (ch, i);
            }
    }
    EXPECT_GT (energy, 1.0e-3); // the groove played through the rebuilds
}

// A lane's light comes on at the tick after a step with a hit of that lane
// becomes the playing step, and fades by 0.12 a tick: dark on the ninth tick
// without a new hit. Lanes without hits stay dark.
TEST (BayrhythmEditor, ALaneLightFlashesOnItsHitAndFadesInNineTicks)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    BayrhythmProcessor processor;
    Pattern pattern;
    pattern.clear();
    pattern.steps[2][0].velocity = 100;
    processor.setPattern (pattern);
    processor.setPlayConfigDetails (0, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    BayrhythmEditor editor (processor);
    editor.tick();
    for (const auto& strip : editor.lanes)
        EXPECT_EQ (strip.flash, 0.0f);

    processor.setParameterPlain ("run", 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    ASSERT_EQ (processor.getLaneHitCount (2), 1);
    processor.setParameterPlain ("run", 0.0f);
    editor.tick();
    EXPECT_EQ (editor.lanes[2].flash, 1.0f);

    // Lit, the light is the lane colour brightened, with a glow 2.5 pixels
    // wide around it; dark, only its darkened body on the row.
    const auto led = editor.getLedArea (2);
    const auto lightAndGlow = [&] {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paint (g);
        return std::pair { image.getPixelAt (led.getCentreX(), led.getCentreY()),
                           image.getPixelAt (led.getX() - 2, led.getCentreY()) };
    };
    const auto [litBody, litGlow] = lightAndGlow();
    EXPECT_EQ (litBody.getARGB(), laneColour (2).brighter (0.5f).getARGB());

    for (int tick = 1; tick <= 9; ++tick)
    {
        editor.tick();
        if (tick < 9)
            EXPECT_NEAR (editor.lanes[2].flash, 1.0f - 0.12f * (float) tick, 1e-5f) << tick;
        else
            EXPECT_EQ (editor.lanes[2].flash, 0.0f);
    }
    for (int lane = 0; lane < numLanes; ++lane)
        if (lane != 2)
            EXPECT_EQ (editor.lanes[(size_t) lane].flash, 0.0f) << lane;

    const auto [darkBody, darkGlow] = lightAndGlow();
    EXPECT_EQ (darkBody.getARGB(), laneColour (2).darker (0.6f).getARGB());
    const auto glow = darkGlow.overlaidWith (laneColour (2).withAlpha (0.4f));
    EXPECT_NE (litGlow, darkGlow);
    EXPECT_NEAR (litGlow.getRed(), glow.getRed(), 1);
    EXPECT_NEAR (litGlow.getGreen(), glow.getGreen(), 1);
    EXPECT_NEAR (litGlow.getBlue(), glow.getBlue(), 1);
}
