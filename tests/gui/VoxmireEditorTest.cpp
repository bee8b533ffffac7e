// Voxmire's editor: its layout at three sizes, the palette read from the
// state, the chromatic lock following the band count, strokes on the band
// display, the preset dialogs' last steps, and an editor opened and closed
// while another thread restores states.

#include "ConditionWait.h"
#include "GuiTestSupport.h"
#include "hosted/voxmire/VoxmireEditor.h"

#include <atomic>
#include <thread>

using namespace brimvale::test;
using namespace brvl_voxmire;

namespace
{
void setPlain (VoxmireAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, false);
}

void dispatch() { drainMessages(); }
} // namespace

TEST (VoxmireEditor, LaysOutHeaderKnobsAndDisplayAtEverySize)
{
    VoxmireAudioProcessor p;
    VoxmireAudioProcessorEditor e (p);
    EXPECT_EQ (e.getWidth(), 980);
    EXPECT_EQ (e.getHeight(), 520);
    const std::pair<juce::Component*, juce::Rectangle<int>> parts[] = {
        { &e.paletteBox, { 854, 5, 120, 22 } },       { &e.saveButton, { 6, 4, 128, 19 } },
        { &e.loadButton, { 6, 25, 128, 19 } },        { &e.randomizeButton, { 146, 4, 128, 19 } },
        { &e.smoothButton, { 146, 25, 128, 19 } },    { &e.normalizeLabel, { 284, 4, 132, 19 } },
        { &e.normalizeSlider, { 280, 25, 140, 19 } }, { &e.chromaticLockButton, { 426, 4, 128, 19 } },
        { &e.widthLabel, { 424, 25, 40, 19 } },       { &e.widthSlider, { 460, 25, 100, 19 } },
        { &e.freqStartLabel, { 564, 4, 132, 19 } },   { &e.freqStartSlider, { 560, 25, 140, 19 } },
        { &e.freqEndLabel, { 704, 4, 132, 19 } },     { &e.freqEndSlider, { 700, 25, 140, 19 } },
        { &e.knobLabels[6], { 840, 50, 140, 15 } },   { &e.knobs[3], { 420, 65, 140, 103 } },
        { &e.display, { 4, 171, 972, 330 } },
    };
    for (const auto& [c, r] : parts)
        EXPECT_EQ (c->getBounds(), r) << c->getName();
    EXPECT_EQ (e.knobLabels[3].getText(), "BAND ORDER");
    EXPECT_TRUE (e.isResizable());

    struct Size
    {
        int w, h;
        juce::Rectangle<int> display, box, lastKnob;
    };
    const Size sizes[] = { { 700, 380, { 4, 171, 692, 190 }, { 574, 5, 120, 22 }, { 600, 65, 100, 103 } },
                           { 1600, 1000, { 4, 171, 1592, 810 }, { 1474, 5, 120, 22 }, { 1368, 65, 228, 103 } },
                           { 703, 400, { 4, 171, 695, 210 }, { 577, 5, 120, 22 }, { 600, 65, 100, 103 } } };
    for (const auto& s : sizes)
    {
        e.setSize (s.w, s.h);
        EXPECT_EQ (e.display.getBounds(), s.display) << s.w;
        EXPECT_EQ (e.paletteBox.getBounds(), s.box) << s.w;
        EXPECT_EQ (e.knobs[6].getBounds(), s.lastKnob) << s.w;
    }
}

TEST (VoxmireEditor, ShowsItsLabelsButtonsPalettesAndValueTexts)
{
    VoxmireAudioProcessor p;
    VoxmireAudioProcessorEditor e (p);

    const char* const knobTexts[] = { "BANDS", "ATTACK", "RELEASE", "BAND ORDER", "COMP", "DRY / WET", "GAIN" };
    for (size_t i = 0; i < e.knobLabels.size(); ++i)
        EXPECT_EQ (e.knobLabels[i].getText(), knobTexts[i]) << i;
    const std::pair<juce::Label*, const char*> headerLabels[] = {
        { &e.freqStartLabel, "FREQ START" },
        { &e.freqEndLabel, "FREQ END" },
        { &e.normalizeLabel, "NORMALIZE" },
        { &e.widthLabel, "WIDTH" },
    };
    for (const auto& [label, text] : headerLabels)
        EXPECT_EQ (label->getText(), text);
    const std::pair<juce::Button*, const char*> buttons[] = {
        { &e.saveButton, "SAVE PRESET" },   { &e.loadButton, "LOAD PRESET" },
        { &e.randomizeButton, "RANDOMIZE" }, { &e.smoothButton, "SMOOTH" },
        { &e.chromaticLockButton, "CHROMATIC LOCK" },
    };
    for (const auto& [button, text] : buttons)
        EXPECT_EQ (button->getButtonText(), text);
    EXPECT_TRUE (e.chromaticLockButton.getClickingTogglesState());

    const char* const palettes[] = { "Green Black", "Green White", "Brown White", "Blue White" };
    ASSERT_EQ (e.paletteBox.getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (e.paletteBox.getItemId (i), i + 1);
        EXPECT_EQ (e.paletteBox.getItemText (i), palettes[i]);
    }
    EXPECT_EQ (e.widthSlider.getTooltip(),
               "Band width against the spacing of the bands: 1 = neighbouring bands meet, lower = narrow ringing bands "
               "(about 0.2 is the metallic sound of the first versions), higher = overlapping, washy bands");

    // The value boxes: Width to two places, the frequency ends in hertz,
    // every knob's box editable.
    EXPECT_EQ (e.widthSlider.getTextFromValue (1.0), "1.00");
    EXPECT_EQ (e.widthSlider.getTextFromValue (0.25), "0.25");
    EXPECT_EQ (e.freqStartSlider.getTextFromValue (80.0), "80 Hz");
    EXPECT_EQ (e.freqEndSlider.getTextFromValue (12000.0), "12000 Hz");
    EXPECT_EQ (e.knobs[0].getTextFromValue (133.0), "133");
    // The continuous amounts show the parameters' plain text: JUCE's own,
    // seven decimals.
    EXPECT_EQ (e.knobs[4].getTextFromValue (0.0), "0.0000000") << "COMP";
    EXPECT_EQ (e.knobs[5].getTextFromValue (1.0), "1.0000000") << "DRY / WET";
    EXPECT_EQ (e.knobs[1].getTextFromValue (10.0), "10.0") << "ATTACK";
    for (auto& knob : e.knobs)
    {
        EXPECT_TRUE (knob.isTextBoxEditable());
        EXPECT_EQ (knob.getTextBoxWidth(), 72);
        EXPECT_EQ (knob.getTextBoxHeight(), 16);
    }
}

TEST (VoxmireEditor, PaletteComesFromTheStateAndFollowsRestores)
{
    struct Case
    {
        juce::var stored;
        int id;
    };
    const Case cases[] = { { juce::var(), 2 }, { 0, 1 }, { -4, 1 }, { 3, 3 }, { 7, 4 } };
    for (const auto& c : cases)
    {
        VoxmireAudioProcessor p;
        if (! c.stored.isVoid())
        {
            p.apvts.state.setProperty ("paletteIndex", c.stored, nullptr);
            juce::MemoryBlock block;
            p.getStateInformation (block);
            p.setStateInformation (block.getData(), (int) block.getSize());
        }
        VoxmireAudioProcessorEditor e (p);
        EXPECT_EQ (e.paletteBox.getSelectedId(), c.id) << c.stored.toString();
        EXPECT_EQ (e.palette, &paletteFor (c.id));
        EXPECT_EQ (e.knobs[0].findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (paletteFor (c.id).accent));
    }

    // A restore while open: palette, combo and display mode follow once the posted call ran.
    VoxmireAudioProcessor source;
    source.apvts.state.setProperty ("paletteIndex", 4, nullptr);
    source.apvts.state.setProperty ("bandVolumeMode", true, nullptr);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    VoxmireAudioProcessor p;
    VoxmireAudioProcessorEditor e (p);
    int changes = 0;
    e.paletteBox.onChange = [&changes] { ++changes; };
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (e.paletteBox.getSelectedId(), 2);
    dispatch();
    EXPECT_EQ (e.paletteBox.getSelectedId(), 4);
    EXPECT_EQ (e.palette, &paletteFor (4));
    EXPECT_TRUE (e.display.isVolumeMode());
    EXPECT_EQ (changes, 0);
}

TEST (VoxmireEditor, ChromaticLockShowsOnlyAtOneHundredThirtyThreeBands)
{
    VoxmireAudioProcessor p;
    VoxmireAudioProcessorEditor e (p);
    EXPECT_TRUE (e.chromaticLockButton.isVisible());
    for (const auto& [bands, shown] : { std::pair { 132.0f, false }, { 133.0f, true }, { 134.0f, false } })
    {
        setPlain (p, "numBands", bands);
        e.display.tickForTests();
        EXPECT_EQ (e.chromaticLockButton.isVisible(), shown) << bands;
    }
    // Hidden, it keeps its value.
    setPlain (p, "chromaticLock", 1.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("chromaticLock")->load(), 1.0f);
}

TEST (VoxmireEditor, StrokesOnTheDisplayWriteTheCurves)
{
    VoxmireAudioProcessor p;
    setPlain (p, "numBands", 64.0f);
    VoxmireAudioProcessorEditor e (p);
    auto& d = e.display;
    const float bw = (float) d.getWidth() / 64.0f, h = (float) d.getHeight();
    const auto x = [bw] (int band) { return ((float) band + 0.5f) * bw; };

    // Band 10 to band 20 at a quarter height, then back to 15 at the top.
    const juce::Point<float> start (x (10), h * 0.75f);
    d.mouseDown (eventAt (d, start, start));
    d.mouseDrag (eventAt (d, { x (20), h * 0.75f }, start));
    for (int b = 10; b <= 20; ++b)
        EXPECT_FLOAT_EQ (p.getBandWidth (b), 0.25f) << b;
    d.mouseDrag (eventAt (d, { x (15), -50.0f }, start));
    for (int b = 15; b <= 20; ++b)
        EXPECT_FLOAT_EQ (p.getBandWidth (b), 1.0f) << b;
    EXPECT_FLOAT_EQ (p.getBandWidth (14), 0.25f);
    d.mouseUp (eventAt (d, { x (15), 0.0f }, start));
    d.mouseDrag (eventAt (d, { x (30), h }, start)); // no stroke in progress
    EXPECT_EQ (p.getBandWidth (30), 0.5f);

    // The mode box flips the mode and is no stroke; volume runs 0..1.2.
    const juce::Point<float> box (20.0f, 20.0f);
    const float before = p.getBandWidth (0);
    d.mouseDown (eventAt (d, box, box));
    d.mouseDrag (eventAt (d, { x (3), h }, box));
    EXPECT_TRUE (d.isVolumeMode());
    EXPECT_TRUE ((bool) p.apvts.state.getProperty ("bandVolumeMode"));
    EXPECT_EQ (p.getBandWidth (0), before);
    EXPECT_EQ (p.getBandVolume (3), 1.0f);
    const juce::Point<float> bottom (x (40), h + 30.0f), top (x (41), 0.0f);
    d.mouseDown (eventAt (d, bottom, bottom));
    EXPECT_EQ (p.getBandVolume (40), 0.0f);
    d.mouseDown (eventAt (d, top, top));
    EXPECT_FLOAT_EQ (p.getBandVolume (41), 1.2f);
    EXPECT_EQ (p.getBandWidth (41), 0.5f);

    // Painting every band count and mode draws without trouble.
    juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
    for (float n : { 1.0f, 16.0f, 256.0f })
    {
        setPlain (p, "numBands", n);
        juce::Graphics g (image);
        d.paintEntireComponent (g, true);
    }
}

TEST (VoxmireEditor, PresetDialogsLastSteps)
{
    TemporaryFolder temp;
    VoxmireAudioProcessor p;
    VoxmireAudioProcessorEditor e (p);
    int asked = 0;
    bool answer = false;
    juce::String shown;
    e.showPresetError = [&shown] (const juce::String& text) { shown = text; };
    e.askBeforeReplacing = [&] (const juce::File&, std::function<void (bool)> reply) {
        ++asked;
        reply (answer);
    };

    // "bright" and "bright.txt" are both stored as bright.xmpreset.
    const auto bright = temp.folder.getChildFile ("bright.xmpreset");
    e.savePresetChosen (temp.folder.getChildFile ("bright"));
    EXPECT_TRUE (bright.existsAsFile());
    EXPECT_EQ (asked, 0);
    // Any extension is set to exactly ".xmpreset", whatever its case.
    e.savePresetChosen (temp.folder.getChildFile ("LOUD.XMPRESET"));
    EXPECT_TRUE (temp.folder.getChildFile ("LOUD.xmpreset").existsAsFile());
    EXPECT_FALSE (temp.folder.getChildFile ("LOUD.XMPRESET").existsAsFile());

    // "x.txt" would replace an existing x.xmpreset the dialog never named: asked first.
    const auto x = temp.folder.getChildFile ("x.xmpreset");
    x.replaceWithText ("old");
    e.savePresetChosen (temp.folder.getChildFile ("x.txt"));
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (x.loadFileAsString(), "old");
    answer = true;
    e.savePresetChosen (temp.folder.getChildFile ("x.txt"));
    EXPECT_EQ (asked, 2);
    EXPECT_TRUE (x.loadFileAsString().contains ("BandwidthCurve"));

    // A failed save says so.
    e.savePresetChosen (temp.folder.getChildFile ("missing/folder/y.xmpreset"));
    EXPECT_TRUE (e.getLastPresetError().startsWith ("The preset could not be saved"));
    EXPECT_EQ (shown, e.getLastPresetError());

    // Loading a preset brings its palette and curves.
    VoxmireAudioProcessor other;
    other.setBandVolume (7, 0.3f);
    const auto preset = temp.folder.getChildFile ("brown.xmpreset");
    ASSERT_EQ (savePresetFile (other, preset, 3), juce::String());
    e.loadPresetChosen (preset);
    EXPECT_EQ (p.getBandVolume (7), 0.3f);
    EXPECT_EQ (e.palette, &paletteFor (3));
    dispatch();
    EXPECT_EQ (e.paletteBox.getSelectedId(), 3);
    EXPECT_EQ (p.getPaletteIndex(), 3);
}

// Run under the thread sanitizer: the restore callback is set, cleared and
// copied from two threads.
TEST (VoxmireEditor, OpensAndClosesWhileAnotherThreadRestoresStates)
{
    VoxmireAudioProcessor p;
    juce::MemoryBlock state;
    p.getStateInformation (state);
    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };
    std::thread host ([&] {
        while (! stop.load())
        {
            p.setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
        }
    });
    for (int round = 0; round < 30; ++round)
    {
        auto editor = std::make_unique<VoxmireAudioProcessorEditor> (p);
        // At least one restore lands while this editor is open.
        const int before = restores.load();
        ASSERT_TRUE (brimvale::test::waitUntil ([&] { return restores.load() > before; }));
        dispatch();
        editor.reset();
        dispatch();
    }
    stop = true;
    host.join();
    dispatch();
    EXPECT_GE (restores.load(), 30);

    // Nothing was torn: the processor holds exactly the state it was given,
    // and a restore with no editor open reaches no callback.
    juce::MemoryBlock after;
    p.getStateInformation (after);
    EXPECT_EQ (after, state);
    p.setStateInformation (state.getData(), (int) state.getSize());
    dispatch();
    auto editor = std::make_unique<VoxmireAudioProcessorEditor> (p);
    EXPECT_EQ (editor->paletteBox.getSelectedId(), p.getPaletteIndex());
}

// The band display draws a bar for every band that sounds, up from the
// bottom, scaled by the band's volume (a band at volume 0 shows none), and
// the [AUTO-VOXMIRE] badge while the carrier is its own modulator.
TEST (VoxmireEditor, TheDisplayDrawsTheBandsLevelsAndTheAutoModeBadge)
{
    VoxmireAudioProcessor p;
    setPlain (p, "numBands", 16.0f);
    setPlain (p, "bandOrder", 4.0f); // steep bands: the ones far from the tone stay silent
    VoxmireAudioProcessorEditor e (p);
    auto& d = e.display;
    const auto background = juce::Colour (paletteFor (2).displayBackground);
    const auto pixel = [&d] (float x, float y) {
        return d.createComponentSnapshot (d.getLocalBounds()).getPixelAt ((int) x, (int) y);
    };
    const float w = (float) d.getWidth(), h = (float) d.getHeight(), bw = w / 16.0f;
    const juce::Point<float> badgeEdge (w - 111.0f, 15.0f);
    EXPECT_EQ (pixel (badgeEdge.x, badgeEdge.y), background); // no block yet: no auto mode

    // A 1 kHz carrier on its own: the auto mode.
    p.prepareToPlay (48000.0, 4800);
    juce::AudioBuffer<float> buffer (2, 4800);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4800; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f
                                                         * (float) (block * 4800 + i) / 48000.0f));
        p.processBlock (buffer, midi);
    }
    ASSERT_TRUE (p.isAutoModeActive());
    int loudest = 0, quietest = 0;
    for (int i = 0; i < 16; ++i)
    {
        if (p.getBandLevel (i) > p.getBandLevel (loudest))
            loudest = i;
        if (p.getBandLevel (i) < p.getBandLevel (quietest))
            quietest = i;
    }
    // Level x 40 x sqrt (n / 16) x volume of the height: the loudest band is
    // over full scale, the quietest under one pixel.
    ASSERT_GT (p.getBandLevel (loudest) * 40.0f, 1.0f);
    ASSERT_LT (p.getBandLevel (quietest) * 40.0f * h, 1.0f);
    // A third of the way from the band's centre to its bar's edge, clear of
    // the curves that run down to a band at volume 0.
    const auto centre = [bw] (int band) { return ((float) band + 0.5f) * bw + 0.14f * bw; };
    EXPECT_NE (pixel (centre (loudest), h - 4.0f), background);
    EXPECT_NE (pixel (centre (loudest), 10.0f + h / 2.0f), background); // full height
    EXPECT_EQ (pixel (centre (quietest), h - 4.0f), background);
    EXPECT_NE (pixel (badgeEdge.x, badgeEdge.y), background);

    p.setBandVolume (loudest, 0.0f);
    d.syncFromState();
    EXPECT_EQ (pixel (centre (loudest), h - 4.0f), background);
}
