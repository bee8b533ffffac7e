// Belltrove's editor and views: the fixed layout and its scaling, the bar
// editors' mouse handling and selection, the ratio nudge, and the bank
// module's card view.

#include "GuiTestSupport.h"
#include "hosted/belltrove/BelltroveEditor.h"

using namespace brvl_belltrove;

namespace
{
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

TEST (BelltroveEditor, LaysOutItsContentAtNineHundredByFiveHundredAndScales)
{
    BelltroveAudioProcessor p;
    BelltroveAudioProcessorEditor e (p);
    auto& c = e.content;
    const std::pair<juce::Component*, juce::Rectangle<int>> parts[] = {
        { &c.visualizer, { 20, 45, 860, 75 } },      { &c.volumeEditor, { 20, 155, 410, 75 } },
        { &c.adsrButton, { 20, 238, 70, 24 } },      { &c.squareButton, { 98, 238, 250, 24 } },
        { &c.resetButton, { 20, 272, 90, 24 } },     { &c.selectButton, { 116, 272, 70, 24 } },
        { &c.ratioSlider, { 194, 272, 236, 24 } },   { &c.frequencyEditor, { 20, 328, 410, 75 } },
        { &c.shapeLabel, { 20, 413, 100, 24 } },     { &c.shapeBox, { 126, 413, 150, 24 } },
        { &c.applyButton, { 284, 413, 80, 24 } },    { &c.importButton, { 20, 447, 212, 36 } },
        { &c.modeBox, { 240, 447, 190, 36 } },       { &c.knobs[0], { 458, 153, 98, 62 } },
        { &c.knobs[3], { 776, 153, 100, 62 } },      { &c.knobs[4], { 458, 245, 98, 107 } },
        { &c.knobs[9], { 564, 378, 98, 107 } },      { &c.knobs[11], { 776, 378, 100, 107 } },
    };
    for (const auto& [component, bounds] : parts)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
    EXPECT_EQ (c.volumeCaptionArea, juce::Rectangle<int> (20, 135, 410, 18));
    EXPECT_EQ (c.frequencyCaptionArea, juce::Rectangle<int> (20, 308, 410, 18));
    EXPECT_EQ (c.knobLabels[4].getText(), "Root");

    e.setSize (1800, 1000);
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 900, 500));
    EXPECT_FLOAT_EQ (c.getTransform().mat00, 2.0f);
    e.setSize (450, 250);
    EXPECT_FLOAT_EQ (c.getTransform().mat00, 0.5f);
    EXPECT_EQ (e.getConstrainer()->getFixedAspectRatio(), 1.8);
    EXPECT_EQ (e.getConstrainer()->getMaximumWidth(), 1800);
}

TEST (BelltroveEditor, BarsFollowTheMouseAndSelectionNudgesTuning)
{
    BelltroveAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    BelltroveAudioProcessorEditor e (p);
    auto& c = e.content;
    auto& volume = c.volumeEditor;
    auto& tuning = c.frequencyEditor;
    // 64 bars in 410 px: both multipliers of 1 sit at half height.
    EXPECT_EQ (volume.indexAt (6.406f * 10.5f), 10);
    EXPECT_FLOAT_EQ (volume.barTop (0), 37.5f);
    EXPECT_FLOAT_EQ (tuning.barTop (0), 37.5f);

    volume.mouseDown (eventAt (volume, { 3.0f, 75.0f }));
    EXPECT_EQ (p.getBellVolumeMultiplier (0), 0.0f);
    volume.mouseDoubleClick (eventAt (volume, { 3.0f, 75.0f }));
    EXPECT_EQ (p.getBellVolumeMultiplier (0), 1.0f);
    tuning.mouseDown (eventAt (tuning, { 3.0f, 0.0f }));
    EXPECT_EQ (p.getBellFrequencyMultiplier (0), 2.0f);
    tuning.mouseDrag (eventAt (tuning, { 10.0f, 75.0f }));
    EXPECT_EQ (p.getBellFrequencyMultiplier (1), 0.5f);
    p.resetBellFrequencies();

    // Selection: a press on bar 2 selects; a press on a selected bar and a
    // drag across four bars deselects them, and crossing back does not undo.
    c.selectButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (c.ratioSlider.isEnabled());
    const auto barX = [] (int i) { return 6.406f * (float) i + 3.0f; };
    for (int i = 2; i <= 6; ++i)
    {
        tuning.mouseDown (eventAt (tuning, { barX (i), 30.0f }));
    }
    EXPECT_EQ (tuning.selection, (std::set<int> { 2, 3, 4, 5, 6 }));
    tuning.mouseDown (eventAt (tuning, { barX (3), 30.0f }));
    for (int i : { 4, 5, 6, 5, 4 })
        tuning.mouseDrag (eventAt (tuning, { barX (i), 30.0f }));
    EXPECT_EQ (tuning.selection, (std::set<int> { 2 }));
    tuning.mouseDoubleClick (eventAt (tuning, { barX (2), 0.0f }));
    EXPECT_EQ (p.getBellFrequencyMultiplier (2), 1.0f); // selecting never sets a bar

    tuning.selection = { 2, 3 };
    p.setBellFrequencyMultiplier (3, 1.5f);
    c.ratioSlider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.getBellFrequencyMultiplier (2), 0.5f);
    EXPECT_FLOAT_EQ (p.getBellFrequencyMultiplier (3), 0.75f);
    EXPECT_EQ (c.ratioSlider.getValue(), 1.0);
    EXPECT_EQ (c.ratioSlider.snapValue (1.3, juce::Slider::notDragging), 1.5);
    EXPECT_EQ (c.ratioSlider.snapValue (0.625, juce::Slider::notDragging), 0.5); // a tie: the earlier point

    c.selectButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (tuning.selection.empty());
    EXPECT_FALSE (c.ratioSlider.isEnabled());

    // Square wave and the shapes through the editor's buttons.
    c.squareButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (p.isBellMuted (1));
    c.shapeBox.setSelectedId (3, juce::sendNotificationSync);
    c.applyButton.onClick();
    EXPECT_FLOAT_EQ (p.getBellFrequencyMultiplier (1), 1.405f);
}

// "Square Wave" mutes the even harmonics (bells 1, 3, ... 127) and nothing
// else; off, it unmutes them all, also one muted by hand. "Apply" sets the
// chosen shape's multipliers, the same each time, and nothing with no shape
// chosen. The import warns on a file that is no audio and keeps what was
// there; an audio file becomes the wavetable.
TEST (BelltroveEditor, SquareWaveShapesAndTheImportActOnTheProcessor)
{
    BelltroveAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    BelltroveAudioProcessorEditor e (p);
    auto& c = e.content;

    p.setBellMuted (4, true);
    p.setBellMuted (6, true);
    c.squareButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (p.isSquareWave());
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (p.isBellMuted (i), i % 2 == 1 || i == 4 || i == 6) << i;
    p.setBellMuted (7, false);
    p.setBellMuted (9, true);
    c.squareButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (p.isSquareWave());
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (p.isBellMuted (i), i == 4 || i == 6) << i;

    // Apply: nothing without a shape; the shape's own multipliers, twice alike.
    p.resetBellFrequencies();
    c.shapeBox.setSelectedId (0, juce::sendNotificationSync);
    c.applyButton.onClick();
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (p.getBellFrequencyMultiplier (i), 1.0f) << i;
    BelltroveAudioProcessor reference;
    for (int shape = 0; shape < 5; ++shape)
    {
        SCOPED_TRACE ("shape " + juce::String (shape));
        reference.applyAcousticShape (shape);
        c.shapeBox.setSelectedId (shape + 1, juce::sendNotificationSync);
        for (int round = 0; round < 2; ++round)
        {
            c.applyButton.onClick();
            for (int i = 0; i < 128; ++i)
            {
                ASSERT_EQ (p.getBellFrequencyMultiplier (i), reference.getBellFrequencyMultiplier (i)) << i;
                ASSERT_EQ (p.getBellVolumeMultiplier (i), reference.getBellVolumeMultiplier (i)) << i;
            }
        }
    }

    // Import: a text named .wav warns and keeps the multipliers; a sound loads.
    brimvale::test::TemporaryFolder temp;
    const auto text = temp.folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");
    std::vector<float> before;
    for (int i = 0; i < 128; ++i)
        before.push_back (p.getBellVolumeMultiplier (i));
    c.importWavetable (text);
    const auto told = brimvale::test::closeMessageBox ("Wavetable Import");
    if (brimvale::test::haveDisplay())
        EXPECT_TRUE (told.endsWith ("Couldn't read that file as audio.")) << told;
    EXPECT_EQ (p.getWavetableFrameCount(), 0);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (p.getBellVolumeMultiplier (i), before[(size_t) i]) << i;

    const auto wav = temp.folder.getChildFile ("ramp.wav");
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> audio (1, 8192);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.8f * (float) std::sin (2.0 * 3.141592653589793 * 3.0 * i / 2048.0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    c.importWavetable (wav);
    EXPECT_TRUE (brimvale::test::closeMessageBox ("Wavetable Import").isEmpty()) << "no warning";
    EXPECT_GT (p.getWavetableFrameCount(), 0);
}

TEST (BelltroveEditor, BankViewLaysOutItsBellsAndBarsAtCardSize)
{
    BelltroveAudioProcessor p;
    BellBankView view (p);
    view.setSize (760, 250);
    EXPECT_EQ (view.visualizer.getBounds(), juce::Rectangle<int> (0, 2, 760, 96));
    EXPECT_EQ (view.levelCaptionArea, juce::Rectangle<int> (4, 100, 376, 16));
    // half + 8 to the right edge
    EXPECT_EQ (view.tuningCaptionArea, juce::Rectangle<int> (388, 100, 372, 16));
    EXPECT_EQ (view.volumeEditor.getBounds(), juce::Rectangle<int> (0, 118, 376, 130));
    EXPECT_EQ (view.frequencyEditor.getBounds(), juce::Rectangle<int> (384, 118, 376, 130));
    // Zero width: no bar under the mouse, painting still works.
    BellBarEditor empty (p, 0);
    EXPECT_EQ (empty.indexAt (10.0f), -1);
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    empty.paint (g);
    view.paintEntireComponent (g, false);
}
