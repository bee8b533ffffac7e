// Quillon's wave displays and curve editors as the editor holds them: the
// frame drawn at the position the voices publish, the oscillator in front,
// dropped audio, the curve's STEP and EVO buttons with the mode's text, the
// scan markers, the button row clear of the plot and the knobs, the axis
// numbers clear of the curve, the knobs' captions clear of it, the badge's
// whole name, and the logo.

#include "PaintRecorder.h"
#include "QuillonEditorRig.h"

using namespace brimvale::test;
using namespace brimvale::test::quillon;
using namespace brvl_quillon;

namespace
{
// All notes start on channel 1 at sample 0 with velocity 100, so several numbers make one chord.
juce::MidiBuffer notesOn (std::initializer_list<int> notes)
{
    juce::MidiBuffer m;
    for (int n : notes)
        m.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
    return m;
}

// Makes one frame per level, each holding the same value in all its samples: { 0.0f, 0.8f } gives
// two frames of 64. A flat frame draws a level line, so its height can be measured in a single
// column.
WaveFrames constantFrames (std::initializer_list<float> levels, int cycle = 64)
{
    WaveFrames frames;
    for (float level : levels)
        frames.emplace_back ((size_t) cycle, level);
    return frames;
}

// The row of the brightest pixel in a column, below the badge.
int brightestRow (const juce::Image& image, int x)
{
    // The strict comparison keeps the topmost of equally bright rows. An image of 23 rows or fewer
    // leaves nothing to scan and returns -1.
    int best = -1;
    float brightness = -1.0f;
    for (int y = 22; y < image.getHeight() - 1; ++y)
        if (const float b = image.getPixelAt (x, y).getBrightness(); b > brightness)
            brightness = b, best = y;
    return best;
}

// A sine of `seconds` in a file of the format the extension names.
juce::File writeSine (const juce::File& file, double seconds)
{
    // The extension test ignores case, so "two.WAV" is written as WAV too. Any other extension
    // gets AIFF.
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("wav"))
        format = std::make_unique<juce::WavAudioFormat>();
    else
        format = std::make_unique<juce::AiffAudioFormat>();
    const int n = (int) (44100.0 * seconds);
    juce::AudioBuffer<float> audio (1, n);
    for (int i = 0; i < n; ++i)
        audio.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / 44100.0));
    // A FileOutputStream on an existing file starts at its end, so an old file has to go first or
    // the new one would be appended to it.
    file.deleteFile();
    // The writer takes over the stream. Both close when the function returns, which completes the
    // header, so the caller gets a finished file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, n);
    return file;
}
} // namespace

TEST (QuillonWaveViews, TheDisplayDrawsTheFrameTheVoicesRead)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& p = rig.processor;
    auto& display = *rig.editor->displays[0];
    // One silent frame and one at 0.8: any blend of the two has its own height, so the drawn row
    // tells the position.
    ASSERT_TRUE (p.setSlotFrames (0, constantFrames ({ 0.0f, 0.8f }), "levels"));
    const int h = display.getHeight(), x = display.getWidth() / 2;
    // brightestRow passes over the top 22 rows, so the display must be tall enough to leave it
    // some to search.
    ASSERT_GT (h, 40);

    EXPECT_NEAR (brightestRow (display.createComponentSnapshot (display.getLocalBounds()), x), h / 2, 2)
        << "before any note: the first frame, silent, on the centre line";

    // A flat curve at one half holds the voice halfway between the frames:
    // the wave is the two crossfaded, 0.4 high.
    rig.editor->curves[0]->setFlat();
    // The position is published by sounding voices, so audio has to run before the display can
    // show anything but the first frame.
    rig.play (8, notesOn ({ 60 }));
    ASSERT_NEAR (p.getDisplayedFramePosition (0), 0.5f, 0.01f);
    // Full level reaches 38 percent of the height above the centre line. With a height of 200 a
    // level of 0.4 lies at 100 - 30.4 = 69.6, so row 70; the check allows two rows either way.
    const int expected = juce::roundToInt ((float) h * 0.5f - (float) h * 0.38f * 0.4f);
    EXPECT_NEAR (brightestRow (display.createComponentSnapshot (display.getLocalBounds()), x), expected, 2);
}

TEST (QuillonWaveViews, TheOscillatorThatDominatesTheMixIsInFront)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    struct Case
    {
        float mix;
        bool aInFront;
    };
    // An even mix belongs to oscillator A; B takes the front just above one half. The last case
    // leaves Sound 1's mix at 1.0, which the check on Sound 3 below relies on.
    for (auto c : { Case { 0.5f, true }, Case { 0.0f, true }, Case { 0.51f, false }, Case { 1.0f, false } })
    {
        setRaw (rig.processor, "oscMix", c.mix);
        EXPECT_EQ (rig.editor->displays[0]->isInFront(), c.aInFront) << c.mix;
        EXPECT_EQ (rig.editor->displays[1]->isInFront(), ! c.aInFront) << c.mix;
    }
    rig.editor->selectSound (2);
    // Each sound has two neighbouring slots, A then B, so the second display of sound index 2
    // shows 2 * 2 + 1 = 5.
    EXPECT_EQ (rig.editor->displays[1]->slotIndex, 5);
    EXPECT_TRUE (rig.editor->displays[0]->isInFront()) << "Sound 3's own mix, at its default one half";
    EXPECT_FALSE (rig.editor->displays[1]->isInFront()) << "slot 5 is an oscillator B";
}

TEST (QuillonWaveViews, ADropUsesTheFirstFileThatFits)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    ScratchFolder scratch;
    const auto dir = scratch.folder;
    // The lengths are chosen in samples: 4096 gives two frames of 2048 or four of 1024, and the
    // 2048 of the next file gives one. The frame count thus tells which file was loaded and how it
    // was cut.
    const auto four = writeSine (dir.getChildFile ("four.wav"), 4096.0 / 44100.0);
    const auto two = writeSine (dir.getChildFile ("two.WAV"), 2048.0 / 44100.0);
    const auto song = writeSine (dir.getChildFile ("song.aif"), 0.5);
    const auto text = dir.getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    const auto folder = dir.getChildFile ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto missing = dir.getChildFile ("missing.wav");

    struct Case
    {
        const char* what;
        std::vector<juce::File> files;
        int cycle; // what the display's cycle source gives; 0 for none
        int frames; // the slot's frames after the drop; 0 for empty
        bool transwavified;
    };
    // In the first case a total of three frames would mean that both files were joined; two means
    // the first alone. The -1 in the transwavified case is never compared, as that case checks the
    // slot's origin instead.
    const Case cases[] = {
        { "two WAV files load the first only", { four, two }, 0, 2, false },
        { "a capital extension counts", { two }, 0, 1, false },
        { "a cycle source below 16 cuts at 2048", { four }, 8, 2, false },
        { "the cycle source cuts the frames", { four }, 1024, 4, false },
        { "missing files and folders are skipped", { missing, folder, two }, 0, 1, false },
        { "text then other audio transwavifies the audio", { text, song }, 0, -1, true },
        { "nothing usable leaves the slot empty", { text, missing, folder }, 0, 0, false },
    };
    for (auto& c : cases)
    {
        // A new rig for each case, so that "empty" means the drop loaded nothing and no earlier
        // case's wave can pass for this one's.
        Rig rig;
        auto& display = *rig.editor->displays[1];
        // With a cycle of 0 the source is left as the editor set it up. The lambda holds a
        // reference to the case, which outlives the display.
        if (c.cycle > 0)
            display.cycleSizeSource = [&c] { return c.cycle; };
        juce::StringArray paths;
        for (auto& f : c.files)
            paths.add (f.getFullPathName());
        // Entering raises the hover mark, and the drop has to clear it even when none of the files
        // can be used.
        display.fileDragEnter (paths, 0, 0);
        EXPECT_TRUE (display.dragHover);
        display.filesDropped (paths, 0, 0);
        EXPECT_FALSE (display.dragHover) << c.what;
        auto& p = rig.processor;
        if (c.transwavified)
        {
            EXPECT_TRUE (p.isSlotLoaded (1)) << c.what;
            EXPECT_EQ (p.getSlotMaking (1).origin, slotOriginTranswavify) << c.what;
        }
        else
            EXPECT_EQ (p.isSlotLoaded (1) ? p.getSlotNumFrames (1) : 0, c.frames) << c.what;
        EXPECT_FALSE (p.isSlotLoaded (0)) << "the other slot stays empty: " << c.what;
    }

    Rig rig;
    auto& display = *rig.editor->displays[0];
    // One fitting file among the dragged ones is enough, and the case of its extension does not
    // matter. A preset does not count for a wave display, and neither does a path that is not
    // absolute.
    EXPECT_FALSE (display.isInterestedInFileDrag ({ "/x/a.txt", "/x/b.quillon" }));
    EXPECT_TRUE (display.isInterestedInFileDrag ({ "/x/a.txt", "/x/b.MP3" }));
    EXPECT_FALSE (display.isInterestedInFileDrag ({ "relative.wav" }));
}

TEST (QuillonWaveViews, CurveButtonsStepTheStyleAndCycleTheMode)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& p = rig.processor;
    for (int k = 0; k < 2; ++k)
    {
        auto& curve = *rig.editor->curves[k];
        // Oscillator B's parameters carry a trailing B. Both passes use the same checks, so each
        // curve is shown to drive its own pair.
        const juce::String stepped = k == 0 ? "evoStepped" : "evoSteppedB", mode = k == 0 ? "evoMode" : "evoModeB";
        const juce::String other = k == 0 ? "evoModeB" : "evoMode";
        EXPECT_EQ (curve.modeButton.getButtonText(), "EVO: NORM");
        // triggerClick posts a message instead of calling the handler, so the queue must be
        // drained before the parameter is read.
        curve.stepButton.triggerClick();
        drainMessages();
        EXPECT_EQ (raw (p, stepped), 1.0f) << k;
        curve.stepButton.triggerClick();
        drainMessages();
        EXPECT_EQ (raw (p, stepped), 0.0f) << k;
        EXPECT_FALSE (curve.stepButton.isLampOn()) << "the lamp never follows the style";

        // The texts stand in the order the clicks reach them from mode 0: 1 is RAND, 2 LOCK, 3
        // FIX, and the fourth click wraps round to 0, NORM.
        static const char* const texts[] = { "EVO: RAND", "EVO: LOCK", "EVO: FIX", "EVO: NORM" };
        for (int step = 0; step < 4; ++step)
        {
            curve.modeButton.triggerClick();
            drainMessages();
            EXPECT_EQ (raw (p, mode), (float) ((step + 1) % 4)) << k;
            EXPECT_EQ (curve.modeButton.getButtonText(), texts[step]) << k;
        }
        EXPECT_EQ (raw (p, other), 0.0f) << "the other oscillator's mode stays";

        setRaw (p, mode, 2.0f);
        // The tick is called by hand, so the test need not wait for the timer. The button's text
        // is refreshed there, not when the parameter changes.
        curve.timerCallback();
        EXPECT_EQ (curve.modeButton.getButtonText(), "EVO: LOCK") << "a mode set elsewhere shows on the next tick";
        // The second pass expects this mode to be 0, as it is then the other oscillator's.
        setRaw (p, mode, 0.0f);
    }
}

TEST (QuillonWaveViews, PressesSetOnePointEachAndThePressedPointIsMarked)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& curve = *rig.editor->curves[0];
    auto& p = rig.processor;
    curve.setFlat();
    const auto plot = curve.plotArea();
    // The 32 points span the plot with 31 gaps, point 0 on the left edge and point 31 on the
    // right. The inverse of this is what the editor must use to find the pressed point.
    auto xOf = [&] (int i) { return juce::roundToInt (plot.getX() + (float) i / 31.0f * plot.getWidth()); };
    // The helper takes the current position first and then the position of the press, which are
    // the same for a press and differ in the drag below.
    curve.mouseDown (mouseEvent (curve, { (float) xOf (3), plot.getY() }, { (float) xOf (3), plot.getY() }));
    EXPECT_EQ (curve.dragIndex, 3);
    // One event jumps from point 3 at the top to point 20 at the bottom. Just the point under the
    // pointer is written, with no line filled in between.
    curve.mouseDrag (mouseEvent (curve, { (float) xOf (20), plot.getBottom() }, { (float) xOf (3), plot.getY() }));
    EXPECT_EQ (curve.dragIndex, 20);
    EXPECT_NEAR (p.getCurvePoint (3, false), 1.0f, 0.001f);
    EXPECT_NEAR (p.getCurvePoint (20, false), 0.0f, 0.001f);
    // The points passed over still hold the one half that setFlat gave them.
    for (int i : { 4, 10, 19 })
        EXPECT_NEAR (p.getCurvePoint (i, false), 0.5f, 0.001f) << "a fast drag skips point " << i;
    curve.mouseUp (mouseEvent (curve, { (float) xOf (20), plot.getBottom() }, { (float) xOf (3), plot.getY() }));
    // -1 stands for no pressed point, so the mark goes when the button is released.
    EXPECT_EQ (curve.dragIndex, -1);
}

// The button row follows the curve editor's own size in whole pixels, and
// a press beyond the plot sets its nearest end point to its nearest limit.
TEST (QuillonWaveViews, TheButtonRowFollowsTheSizeAndPressesBeyondThePlotHoldToItsEdges)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    // The curve editor works on the processor alone, without the plugin's window. It refers to the
    // processor, so the processor is declared first and destroyed last.
    QuillonAudioProcessor p;
    EvoCurveEditor curve (p, 0, "OSC 1 EVOLUTION");
    struct Row
    {
        int width, height, gap, bw, bh;
    };
    // gap = max(width / 50, 2); q = width / 4 - 8; bw = 3q / 4 when q > 40, else 30, at least 28;
    // bh = max(height / 15, 16).
    for (const auto r : { Row { 618, 150, 12, 109, 16 }, Row { 300, 80, 6, 50, 16 }, Row { 150, 300, 3, 30, 20 } })
    {
        SCOPED_TRACE (juce::String (r.width) + " x " + juce::String (r.height));
        // All divisions are in whole numbers. For 618 by 150: gap 12, q = 154 - 8 = 146, width 438
        // / 4 = 109, and height 10 raised to 16. For 150 by 300: q = 37 - 8 = 29 is not above 40,
        // so the width is 30, and the height is 300 / 15 = 20.
        curve.setSize (r.width, r.height);
        int i = 0;
        for (auto* b : { &curve.flatButton, &curve.rampButton, &curve.stepButton, &curve.modeButton })
        {
            // One gap stands before every button, so at a width of 618 they start at 12, 133, 254
            // and 375.
            EXPECT_EQ (b->getBounds(), juce::Rectangle<int> ((i + 1) * r.gap + i * r.bw, 24, r.bw, r.bh))
                << b->getButtonText();
            ++i;
        }
    }

    curve.setSize (618, 150);
    curve.setFlat();
    struct Press
    {
        int x, y, point;
        float value;
    };
    // The presses cover left and above, right and below, above alone and below alone. In the last
    // one x lies inside the plot, so it picks point 15 in the ordinary way while y is held to 0.
    for (const auto c : { Press { -40, 10, 0, 1.0f }, Press { 700, 200, 31, 0.0f }, Press { 0, -20, 0, 1.0f },
                          Press { 300, 146, 15, 0.0f } })
    {
        curve.mouseDown (mouseEvent (curve, { (float) c.x, (float) c.y }, { (float) c.x, (float) c.y }));
        EXPECT_EQ (curve.dragIndex, c.point) << c.x << ", " << c.y;
        // Compared exactly: a value held to a limit is the limit itself, with no rounding left
        // over.
        EXPECT_EQ (p.getCurvePoint (c.point, false), c.value) << c.x << ", " << c.y;
        // Back to one half after each press. The first and third presses both expect 1.0 at point
        // 0, so without this the third could pass on the first one's value.
        curve.setFlat();
    }
}

TEST (QuillonWaveViews, MarkersShowTheEditedSoundsVoicesOrItsSharedScan)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& p = rig.processor;
    auto& curve = *rig.editor->curves[0];
    ASSERT_TRUE (p.setSlotFrames (0, constantFrames ({ 0.0f, 0.5f }), "levels"));
    // An offset other than 0 makes it visible that the markers add it to the scan.
    setRaw (p, "evoPhaseOff", 0.25f);

    float alpha = 0.0f;
    EXPECT_TRUE (curve.markerPositions (&alpha).empty()) << "no voice, no marker";
    // In mode 3 the scan belongs to the sound, not to a voice, so it moves on while audio runs
    // without a note.
    setRaw (p, "evoMode", 3.0f);
    rig.play (4);
    auto shared = curve.markerPositions (&alpha);
    ASSERT_EQ (shared.size(), 1u) << "the shared scan shows without voices";
    EXPECT_FLOAT_EQ (shared[0], 0.25f + p.getSharedScanPhase (0, 0));
    // The caller gets the strength to draw with along with the positions: 0.4 for the single
    // shared marker, 0.28 for the voices' markers, which can lie close together.
    EXPECT_FLOAT_EQ (alpha, 0.4f);

    // Back in mode 0 each voice has its own scan, so two held notes must give two markers and the
    // shared one must be gone.
    setRaw (p, "evoMode", 0.0f);
    rig.play (4, notesOn ({ 60, 64 }));
    auto voices = curve.markerPositions (&alpha);
    ASSERT_EQ (voices.size(), 2u) << "one marker per sounding voice";
    EXPECT_FLOAT_EQ (alpha, 0.28f);
    for (float m : voices)
        EXPECT_GT (m, 0.25f) << "offset plus a scan under way";
    // The curve view is the same object for all sounds and follows the selected one. The two notes
    // are still held, but they sound in Sound 1.
    rig.editor->selectSound (1);
    EXPECT_TRUE (curve.markerPositions().empty()) << "Sound 2's curve shows none of Sound 1's voices";
}

TEST (QuillonWaveViews, MarkersReadTheCurveAsTheVoicesDo)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& curve = *rig.editor->curves[1];
    // On a ramp point i has the value i / 31, so the value read back tells which points were used
    // and how they were blended.
    curve.setRamp();
    struct Case
    {
        bool stepped;
        float position, value;
    };
    // The position is scaled by 31: 0.5 falls at 15.5, which is blended in smooth style and taken
    // down to point 15 when stepped. Positions from 1 upwards wrap, so 1.25 reads as 0.25, at 7.75
    // or 7. At 0.999 the value must still be near the last point, with no blend back towards point
    // 0.
    for (auto c : { Case { false, 0.5f, 15.5f / 31.0f }, Case { true, 0.5f, 15.0f / 31.0f },
                    Case { false, 1.25f, 7.75f / 31.0f }, Case { true, 1.25f, 7.0f / 31.0f },
                    Case { false, 0.999f, 0.999f } })
    {
        setRaw (rig.processor, "evoSteppedB", c.stepped ? 1.0f : 0.0f);
        EXPECT_NEAR (curve.curveAt (c.position), c.value, 0.002f) << c.stepped << " " << c.position;
    }
}

TEST (QuillonWaveViews, CurveButtonsLieAboveThePlotAndClearOfTheKnobs)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    for (int width : { 1300, 900, 2600 })
    {
        // The factor is 714 / 1300, so the window keeps its shape: 900 wide gives a height of 494.
        e.setSize (width, juce::roundToInt (width * 0.54923075f));
        for (int k = 0; k < 2; ++k)
        {
            auto& curve = *e.curves[k];
            const auto plot = curve.plotArea();
            EXPECT_GT (plot.getHeight(), 20.0f) << width;
            // Starts empty, and an empty rectangle intersects nothing, so the first button passes.
            // After that each button is compared with its left neighbour.
            juce::Rectangle<int> before;
            for (auto* b : { &curve.flatButton, &curve.rampButton, &curve.stepButton, &curve.modeButton })
            {
                const auto bounds = b->getBounds();
                EXPECT_TRUE (curve.getLocalBounds().contains (bounds)) << width << " " << b->getButtonText();
                EXPECT_LE ((float) bounds.getBottom(), plot.getY()) << width;
                EXPECT_FALSE (bounds.intersects (before)) << width;
                before = bounds;
                // The button's bounds are relative to the curve and the knobs' to the editor, so
                // the button is moved into the editor's coordinates before the two are compared.
                const auto inEditor = bounds + curve.getPosition();
                for (auto* knob : { e.findKnob ("SLW", k), e.findKnob ("OFS", k) })
                    EXPECT_FALSE (inEditor.intersects (knob->getBounds())) << width << " " << b->getButtonText();
            }
        }
    }
}

TEST (QuillonWaveViews, TheLogoIsOurPictureCroppedToItsBandAndNothingWithoutIt)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    ASSERT_TRUE (e.logoImage.isValid());
    EXPECT_EQ (e.logoImage.getWidth(), 1257);
    EXPECT_EQ (e.logoImage.getHeight(), 186);

    // The rectangles below are in the units of a window 1300 wide, and this factor takes them to
    // the editor's actual size.
    const float s = (float) e.getWidth() / 1300.0f;
    // The logo's band, and around it the whole corner a name could take.
    const auto band = (juce::Rectangle<float> (1140, 645.34607f, 144, 21.307877f) * s).toNearestInt();
    // Reaches 10 units further left and 6 further right than the band, and beyond it above and
    // below, so text larger than the logo would be caught as well.
    const auto corner = (juce::Rectangle<float> (1130, 632, 160, 44) * s).toNearestInt();
    // Takes a new snapshot at each call, so the second call sees the editor after the picture was
    // removed. Brightness and saturation must both be high, which leaves out grey and white as
    // well as dark ground.
    const auto colouredIn = [&e] (juce::Rectangle<int> area)
    {
        const auto image = e.createComponentSnapshot (e.getLocalBounds());
        int coloured = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getBrightness() > 0.7f && c.getSaturation() > 0.3f)
                    ++coloured;
        return coloured;
    };
    EXPECT_GT (colouredIn (band), 100) << "the letters in pink and blue";

    // Without a picture nothing stands in for it: the corner keeps its ground.
    e.logoImage = juce::Image();
    EXPECT_EQ (colouredIn (corner), 0);
}

TEST (QuillonWaveViews, EachViewRepaintsWholeOnItsOwn33MsTimer)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    // Stands in for a view's image and counts the repaints of the whole view.
    struct RepaintCounter : juce::CachedComponentImage
    {
        int& count;
        explicit RepaintCounter (int& c) : count (c) {}
        void paint (juce::Graphics&) override {}
        // Repainting a whole component arrives here and a part of it in invalidate below.
        // Returning false ends the request at this component, so nothing is passed on to the
        // window.
        bool invalidateAll() override { return ++count, false; }
        // Parts are not counted: when a button inside the curve changes its text, its own small
        // repaint comes this way and must not add to the curve's total.
        bool invalidate (const juce::Rectangle<int>&) override { return false; }
        void releaseResources() override {}
    };
    Rig rig;
    auto& p = rig.processor;
    for (int k = 0; k < 2; ++k)
    {
        auto& display = *rig.editor->displays[k];
        auto& curve = *rig.editor->curves[k];
        for (juce::Timer* timer : { (juce::Timer*) &display, (juce::Timer*) &curve })
        {
            EXPECT_TRUE (timer->isTimerRunning()) << k;
            EXPECT_EQ (timer->getTimerInterval(), 33) << k;
        }
        int displayRepaints = 0, curveRepaints = 0;
        // The component owns the image it is given, hence the plain new. The counter itself stays
        // a local of this loop.
        display.setCachedComponentImage (new RepaintCounter (displayRepaints));
        curve.setCachedComponentImage (new RepaintCounter (curveRepaints));
        displayRepaints = curveRepaints = 0; // installing one repaints

        rig.editor->timerCallback();
        EXPECT_EQ (displayRepaints, 0) << "the editor's tick leaves the views to their own";
        // Every tick draws again, whether or not anything changed.
        display.timerCallback();
        // Two ticks with nothing changed in between must give two repaints, so a display that
        // skipped unchanged pictures would fail here.
        display.timerCallback();
        EXPECT_EQ (displayRepaints, 2) << k;

        const juce::String mode = k == 0 ? "evoMode" : "evoModeB";
        setRaw (p, mode, 3.0f);
        // Setting the parameter alone does not touch the button; the text is still the old one
        // until the curve's own tick.
        EXPECT_EQ (curve.modeButton.getButtonText(), "EVO: NORM");
        curve.timerCallback();
        EXPECT_EQ (curve.modeButton.getButtonText(), "EVO: FIX") << "a mode set elsewhere shows on the next tick";
        curve.timerCallback();
        // The count was last set to 0 before the editor's tick, so 2 also shows that this tick
        // added nothing to the curve.
        EXPECT_EQ (curveRepaints, 2) << k;
        setRaw (p, mode, 0.0f);
        // Removing the images deletes the counters, which must happen before the two integers they
        // refer to leave scope.
        display.setCachedComponentImage (nullptr);
        curve.setCachedComponentImage (nullptr);
    }
}

// The axis numbers sit where the curve's points leave them clear: a ramp
// starts on the 0.0 corner, so its 0.0 moves to the plot's right edge.
TEST (QuillonWaveViews, TheAxisNumbersLieClearOfTheCurvesPoints)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    auto& curve = *e.curves[0];
    struct Case
    {
        const char* what;
        std::function<float (int)> point;
    };
    // The two curves need different places: the ramp runs through the lower left and upper right
    // corners, the flat line through neither.
    const Case cases[] = { { "the ramp", [] (int i) { return (float) i / 31.0f; } },
                           { "flat", [] (int) { return 0.5f; } } };
    for (int width : { 1300, 1400, 2600 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (width) + " " + c.what);
            e.setSize (width, juce::roundToInt ((float) width * 0.54923075f));
            for (int i = 0; i < 32; ++i)
                rig.processor.setCurvePoint (i, c.point (i), false);
            // Two numbers of three characters each make six glyphs. The minimum keeps the check
            // from passing because no number was drawn at all.
            EXPECT_GE (expectPlotNumbersClearOfPoints (curve, curve.plotArea(), 32), 6) << "1.0 and 0.0";
        }
}

// With the curve run through the knobs' captions (along the plot's top, or
// through their middle where a large window lays them over the plot), its
// line, points and area pass under the SLW and OFS knobs but leave their
// captions' letters clear: there the picture is the one of a curve along
// the bottom.
TEST (QuillonWaveViews, TheKnobsOverThePlotKeepTheirCaptionsClearOfTheCurve)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    for (int width : { 1300, 1400, 2600 })
    {
        e.setSize (width, juce::roundToInt ((float) width * 0.54923075f));
        for (int k = 0; k < 2; ++k)
        {
            auto& curve = *e.curves[k];
            const auto plot = curve.plotArea();
            // Paints the curve by itself into a clear image. The knobs are the editor's children,
            // so they are not in the picture and cannot hide curve pixels that lie beneath them.
            const auto pictureAt = [&] (float value) {
                // All 32 points get the same value, which makes the curve one level line at a
                // height the test can choose.
                for (int i = 0; i < 32; ++i)
                    rig.processor.setCurvePoint (i, value, k == 1);
                juce::Image image (juce::Image::ARGB, curve.getWidth(), curve.getHeight(), true);
                juce::Graphics g (image);
                curve.paintEntireComponent (g, true);
                return image;
            };
            for (auto* knob : { e.findKnob ("SLW", k), e.findKnob ("OFS", k) })
            {
                SCOPED_TRACE (juce::String (width) + " " + knob->caption.getText() + " " + juce::String (k));
                const auto font = knob->caption.getLookAndFeel().getLabelFont (knob->caption);
                // The caption's bounds are relative to its knob, so the knob's position takes them
                // to the editor and the curve's position from there to the curve. They are then
                // cut down to the text itself, rounded outwards to whole pixels and kept within
                // the image.
                const auto letters = (knob->caption.getBounds() + knob->getPosition() - curve.getPosition())
                                         .toFloat()
                                         .withSizeKeepingCentre (font.getStringWidthFloat (knob->caption.getText()),
                                                                 font.getHeight())
                                         .getSmallestIntegerContainer()
                                         .getIntersection (curve.getLocalBounds());
                ASSERT_FALSE (letters.isEmpty());
                // Turns the letters' middle into the curve value drawn at that height. With the
                // plot's bottom at 140, a height of 100 and the middle at 60 the value is 0.8.
                // Letters above the plot give more than 1 and are held to 1, the plot's top line.
                const float through = juce::jlimit (0.0f, 1.0f, (plot.getBottom() - (float) letters.getCentreY()) / plot.getHeight());
                const auto over = pictureAt (through), bottom = pictureAt (0.0f);
                int under = 0;
                for (int y = letters.getY(); y < letters.getBottom(); ++y)
                    for (int x = letters.getX(); x < letters.getRight(); ++x)
                    {
                        const auto a = over.getPixelAt (x, y), b = bottom.getPixelAt (x, y);
                        // A pixel counts when any one colour channel differs by more than 8, so
                        // slight differences in shading are let through and a line or point is
                        // not.
                        under += std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                             std::abs (a.getBlue() - b.getBlue()) })
                                         > 8
                                     ? 1
                                     : 0;
                    }
                EXPECT_EQ (under, 0) << "curve pixels under the letters " << letters.toString();
            }
        }
    }
}

// The badge holds its slot's whole name at every window scale.
TEST (QuillonWaveViews, TheBadgeHoldsTheSlotsWholeName)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    Rig rig;
    auto& e = *rig.editor;
    for (int width : { 900, 1300, 1400, 2600 })
    {
        e.setSize (width, juce::roundToInt ((float) width * 0.54923075f));
        auto& display = *e.displays[0];
        const auto marks = paintMarks (display);
        const auto name = marksIn (marks, juce::Colours::white, true);
        // The name has six characters besides the space, which leaves no mark. A shortened name
        // would give a different set of glyphs.
        ASSERT_EQ (name.size(), 6u) << "S1 OSC1, no ellipsis";
        juce::Rectangle<float> badge;
        // The badge is recognised by its corner at 6, 5, which is the same at every window scale.
        // Glyphs are passed over, and if nothing matches the rectangle stays empty and the next
        // check stops the test.
        for (const auto& m : marks)
            if (! m.glyph && std::abs (m.area.getX() - 6.0f) < 0.01f && std::abs (m.area.getY() - 5.0f) < 0.01f)
                badge = m.area;
        ASSERT_FALSE (badge.isEmpty()) << width;
        for (const auto& letter : name)
            EXPECT_TRUE (badge.contains (letter)) << width << " " << letter.toString() << " out of " << badge.toString();
    }
}
