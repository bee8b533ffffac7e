// Dholari's editor: it opens in the full-size view, lays its knobs and pad
// out, strikes the drum under a click with the click's height and distance,
// slides the pitch with Slide Mode, and draws the ring of a stroke.

#include "hosted/dholari/DholariEditor.h"
#include "GuiTestSupport.h"
#include "hosted/dholari/DholariProcessor.h"

#include <array>
#include <set>

using namespace brimvale::test;
using brvl_dholari::DholariAudioProcessor;
using Editor = brvl_dholari::DholariAudioProcessorEditor;

namespace
{
// The drums the processor struck from the pad in one block: a struck
// drum's hit level is 1 times that block's fade of 0.85.
std::array<int, 2> strokesTaken (DholariAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer none;
    p.processBlock (buffer, none);
    return { p.getHitLevel (0) > 0.8f ? 1 : 0, p.getHitLevel (1) > 0.8f ? 1 : 0 };
}
} // namespace

TEST (DholariEditor, OpensInTheFullSizeViewDrawingItsDrums)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.dholari", 100, 100);
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1200, 900);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = 0; y < snapshot.getHeight(); y += 5)
        for (int x = 0; x < snapshot.getWidth(); x += 5)
            colours.insert (snapshot.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 10u) << "the skins, shells and knobs are drawn";
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (DholariEditor, LaysOutTwentyKnobsAndThePad)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's layout");
    DholariAudioProcessor p;
    Editor editor (p);
    EXPECT_EQ (editor.getWidth(), 560);
    EXPECT_EQ (editor.getHeight(), 620);
    ASSERT_EQ (editor.getNumKnobs(), 20);
    EXPECT_EQ (editor.getKnob (0).slider.getBounds(), juce::Rectangle<int> (20, 44, 49, 49));
    EXPECT_EQ (editor.getKnob (19).slider.getBounds(), juce::Rectangle<int> (419, 272, 49, 49));
    EXPECT_EQ (editor.getKnob (5).nameLabel.getBounds(), juce::Rectangle<int> (153 + 55, 101, 60, 24));
    EXPECT_EQ (editor.getPad().getBounds(), juce::Rectangle<int> (10, 344, 540, 266));
    EXPECT_EQ (editor.getKnob (1).valueLabel.getText(), "0.250");
    EXPECT_EQ (editor.getKnob (0).nameLabel.getText(), "Tuning");
    editor.getKnob (0).slider.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.getKnob (0).valueLabel.getText(), "-12.000");
    EXPECT_NEAR (p.getParameterTree().getRawParameterValue ("tuning")->load(), -12.0f, 1e-4f);

    const auto bayan = editor.getPad().bayanBounds(), dayan = editor.getPad().dayanBounds();
    EXPECT_NEAR (bayan.getWidth(), 214.2f, 1e-3f);
    EXPECT_NEAR (bayan.getX(), 24.24f, 1e-3f);
    EXPECT_NEAR (bayan.getY(), 25.9f, 1e-3f);
    EXPECT_NEAR (dayan.getWidth(), 171.36f, 1e-3f);
    EXPECT_NEAR (dayan.getX(), 344.4f, 1e-3f);
    EXPECT_NEAR (dayan.getY(), 47.32f, 1e-3f);
    EXPECT_NEAR (bayan.getCentreY(), 133.0f, 1e-3f);

    // Too small for knobs or pad: nothing gets a negative size.
    for (auto size : { juce::Point<int> (20, 620), juce::Point<int> (560, 30) })
    {
        editor.setSize (size.x, size.y);
        EXPECT_EQ (editor.getKnob (3).slider.getWidth(), 0);
        EXPECT_GE (editor.getPad().getHeight(), 0);
    }
}

TEST (DholariEditor, PadStrikesTheDrumUnderTheClickAndSlidesItsPitch)
{
    BRIMVALE_NEEDS_DISPLAY ("the pad is a component");
    DholariAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    Editor editor (p);
    auto& pad = editor.getPad();
    const auto bayan = pad.bayanBounds(), dayan = pad.dayanBounds();

    struct Case
    {
        const char* what;
        juce::Point<float> at;
        int drum; // -1: none
    };
    const Case cases[] = {
        { "bayan centre", bayan.getCentre(), 0 },
        { "dayan centre", dayan.getCentre(), 1 },
        { "2 % outside the dayan's skin", dayan.getCentre().translated (0.5f * dayan.getWidth() * 1.015f, 0.0f), 1 },
        { "between the drums", { 0.5f * (bayan.getRight() + dayan.getX()), 10.0f }, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        pad.pressAt (c.at);
        EXPECT_EQ (pad.getTouchedDrum(), c.drum);
        pad.release();
        const auto taken = strokesTaken (p);
        for (int drum : { 0, 1 })
            EXPECT_EQ (taken[(size_t) drum], drum == c.drum ? 1 : 0) << drum;
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer none;
        for (int b = 0; b < 200; ++b) // let the rings fade
            p.processBlock (buffer, none);
    }

    // Slide Mode: a press on the bayan and a 50 px drag bend 3 semitones,
    // 100 px or more 6; the release glides back.
    editor.getSlideModeButton().triggerClick();
    drainMessages();
    ASSERT_TRUE (pad.getSlideMode());
    pad.pressAt (bayan.getCentre());
    pad.dragTo (bayan.getCentre().translated (30.0f, 40.0f));
    EXPECT_NEAR (p.getSlide (false), 3.0f, 1e-5f);
    pad.dragTo (bayan.getCentre().translated (0.0f, 120.0f));
    EXPECT_EQ (p.getSlide (false), 6.0f);
    EXPECT_EQ (p.getSlide (true), 0.0f);
    pad.release();
    EXPECT_EQ (p.getSlide (false), 0.0f);
    // A drag that started off both drums slides nothing.
    pad.pressAt ({ 2.0f, 2.0f });
    pad.dragTo ({ 60.0f, 2.0f });
    EXPECT_EQ (p.getSlide (false), 0.0f);
    pad.release();
}

TEST (DholariEditor, AStrokeDrawsARingOnItsDrum)
{
    BRIMVALE_NEEDS_DISPLAY ("the pad paints");
    DholariAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    Editor editor (p);
    auto& pad = editor.getPad();
    const auto before = pad.createComponentSnapshot (pad.getLocalBounds());
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 127), 0);
    juce::AudioBuffer<float> buffer (2, 32);
    p.processBlock (buffer, midi);
    const auto after = pad.createComponentSnapshot (pad.getLocalBounds());
    const auto dayan = pad.dayanBounds().toNearestInt();
    int changedOnDayan = 0, changedOnBayan = 0;
    for (int y = 0; y < pad.getHeight(); ++y)
        for (int x = 0; x < pad.getWidth(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                ++(dayan.contains (x, y) ? changedOnDayan : changedOnBayan);
    EXPECT_GT (changedOnDayan, 100);
    EXPECT_EQ (changedOnBayan, 0);
}

// A click's height sets the stroke's velocity (1 at the top of the pad, 0.15
// at the bottom and below it) and its distance from the drum's centre the
// strike point (0 at the centre, 1 at the rim), which the processor blends
// with Strike Pos: with Strike Pos 0 and no randomness the point is 0.7 of
// the distance, and the first mode's weight |cos (1.9 p)| x 0.65 + 0.35.
TEST (DholariEditor, AClicksHeightIsItsVelocityAndItsDistanceItsStrikePoint)
{
    BRIMVALE_NEEDS_DISPLAY ("the pad is a component");
    DholariAudioProcessor p;
    for (const auto& [id, value] : { std::pair<const char*, float> { "randomness", 0.0f }, { "strikepos", 0.0f },
                                     { "velresponse", 1.0f }, { "brightness", 0.5f } })
    {
        auto* parameter = p.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    p.prepareToPlay (48000.0, 32);
    Editor editor (p);
    auto& pad = editor.getPad();
    const float h = (float) pad.getHeight();
    const auto bayan = pad.bayanBounds(), dayan = pad.dayanBounds();

    struct Case
    {
        const char* what;
        int drum;
        juce::Point<float> at;
        float distance;
    };
    const Case cases[] = {
        { "dayan centre", 1, dayan.getCentre(), 0.0f },
        { "dayan, 0.6 out to the right", 1, dayan.getCentre().translated (0.3f * dayan.getWidth(), 0.0f), 0.6f },
        { "bayan, just inside its bottom", 0, { bayan.getCentreX(), bayan.getBottom() - 0.5f },
          1.0f - 1.0f / bayan.getWidth() },
        { "bayan, 0.5 up", 0, bayan.getCentre().translated (0.0f, -0.25f * bayan.getHeight()), 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        pad.pressAt (c.at);
        pad.release();
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer none;
        p.processBlock (buffer, none);
        const auto& drum = p.getDrum (c.drum);
        EXPECT_NEAR (drum.getExcitationLevel(), juce::jlimit (0.15f, 1.0f, 1.0f - c.at.y / h), 1.0e-5f);
        const float point = 0.7f * c.distance;
        EXPECT_NEAR (drum.getStrikeWeight (1), std::abs (std::cos (1.9f * point)) * 0.65f + 0.35f, 1.0e-4f);
    }
}
