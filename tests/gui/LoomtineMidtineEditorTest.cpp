// The windows of Loomtine and Midtine: each opens in the full-size view at
// the size of its record, lays out its controls and follows settings changed
// from outside.

#include "GuiTestSupport.h"
#include "hosted/loomtine/LoomtineEditor.h"
#include "hosted/loomtine/LoomtineProcessor.h"
#include "hosted/midtine/MidtineEditor.h"
#include "hosted/midtine/MidtineProcessor.h"

#include <set>

using namespace brimvale::test;

// Checks two plug-in windows from both ends: what they show after their processor changes, and
// what their processor holds after a click. Most tests build a processor and then an editor on it,
// so no host is involved and the processor outlives the editor. Parameter changes are followed by
// a hand-run timerCallback() where a caption or knob has to be rebound, while clicks need the
// message queue drained first. What is painted is read back as pixels from snapshots, at positions
// worked out from the layout.
TEST (LoomtineEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    expectFullSizeViewShows ("plugin.loomtine");
}

TEST (MidtineEditor, OpensInTheFullSizeViewAtItsOwnSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    expectFullSizeViewShows ("plugin.midtine");
}

TEST (LoomtineEditor, LayoutAndSpreadBinding)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_loomtine::LoomtineAudioProcessor processor;
    brvl_loomtine::LoomtineAudioProcessorEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 700);
    EXPECT_EQ (editor.getHeight(), 787);
    EXPECT_EQ (editor.displayArea(), juce::Rectangle<int> (15, 72, 670, 185));
    auto& one = editor.block (0);
    EXPECT_EQ (one.section.getBounds(), juce::Rectangle<int> (15, 272, 670, 20));
    EXPECT_EQ (one.direction.getBounds(), juce::Rectangle<int> (545, 297, 140, 33));
    EXPECT_EQ (one.attack.getBounds().getX(), 15);
    EXPECT_EQ (one.spreadCaption.getText(), "Spread (Hz)");

    // Host automation to Harmonics: one timer tick disables the knob.
    auto* mode = processor.parameters.getParameter ("spreadMode2");
    // Mode 2 is a plain value, while the setter wants 0 to 1; passing 2.0f unconverted would not
    // select the mode by its number.
    mode->setValueNotifyingHost (mode->convertTo0to1 (2.0f));
    editor.timerCallback();
    EXPECT_EQ (editor.block (1).spreadCaption.getText(), "Spread (N/A)");
    EXPECT_FALSE (editor.block (1).spread.isEnabled());
    mode->setValueNotifyingHost (mode->convertTo0to1 (1.0f));
    // The knob and its caption are read only after this tick, which carries the new mode from the
    // parameter to the controls.
    editor.timerCallback();
    EXPECT_EQ (editor.block (1).spreadCaption.getText(), "Spread (Ratio)");
    EXPECT_DOUBLE_EQ (editor.block (1).spread.getValue(), 2.0) << "bound to the ratio, which keeps its value";

    auto* both = processor.parameters.getParameter ("bidirectional");
    both->setValueNotifyingHost (1.0f);
    editor.timerCallback();
    EXPECT_EQ (one.direction.getButtonText(), "Bidirectional");
}

TEST (MidtineEditor, LayoutAxisAndSpreadBinding)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_midtine::MidtineAudioProcessor processor;
    brvl_midtine::MidtineAudioProcessorEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 600);
    EXPECT_EQ (editor.displayBox(), juce::Rectangle<float> (20.0f, 20.0f, 560.0f, 180.0f));
    // The axis runs over the box's full width: 10 Hz falls on its left edge at 20 and 20 kHz on
    // its right edge at 20 + 560 = 580.
    EXPECT_FLOAT_EQ (editor.frequencyToX (10.0f), 20.0f);
    EXPECT_NEAR (editor.frequencyToX (20000.0f), 580.0f, 1e-3f);
    auto* linear = processor.parameters.getParameter ("linear");
    linear->setValueNotifyingHost (1.0f);
    // On the linear axis 10 kHz lies at 20 + 560 x (10000 - 10) / (20000 - 10), about 299.9, just
    // short of the box's middle at 300.
    EXPECT_NEAR (editor.frequencyToX (10000.0f), 299.9f, 0.5f);

    auto* mode = processor.parameters.getParameter ("spreadMode");
    // This 1.0 is already normalised and so picks the top of the parameter's range; no conversion
    // is needed.
    mode->setValueNotifyingHost (1.0f);
    editor.timerCallback();
    EXPECT_EQ (editor.spreadKnob().getTextValueSuffix(), " x");
    EXPECT_NEAR (editor.spreadKnob().getValue(), 1.05, 1e-4) << "bound to the ratio";

    // Drawing with a box narrower than two pixels leaves out the curve.
    editor.setSize (41, 41);
    // The box leaves 20 pixels free on either side, as 600 - 40 = 560 above, so a window 41 wide
    // has a box of one pixel. The image starts out fully transparent, so an opaque pixel can only
    // come from the painting.
    juce::Image image (juce::Image::ARGB, 41, 41, true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
    EXPECT_FALSE (image.getPixelAt (20, 20).isTransparent());
}

TEST (LoomtineEditor, TogglesLightUpAndTheDisplayDrawsBothBanksOfTheLastNote)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_loomtine::LoomtineAudioProcessor processor;
    brvl_loomtine::LoomtineAudioProcessorEditor editor (processor);
    auto& one = editor.block (0);

    // The direction and Note Lock buttons are navy while off and mint while
    // on; clicking one sets its parameter.
    // A click shows a button pressed until it has been painted so: its face
    // is read once it is up again.
    const auto face = [] (juce::Button& b) {
        const auto snapshot = [&b] { return b.createComponentSnapshot (b.getLocalBounds()); };
        // The picture itself is thrown away: taking it paints the button, which lets a click's
        // pressed look end before the wait below.
        snapshot();
        EXPECT_TRUE (brimvale::test::runMessagesUntil ([&b] { return b.getState() == juce::Button::buttonNormal; }));
        return snapshot().getPixelAt (6, b.getHeight() / 2);
    };
    for (auto* button : { &one.direction, &one.noteLock })
    {
        const auto off = face (*button);
        EXPECT_LT (off.getGreen(), 0x40) << off.toDisplayString (true);
        EXPECT_LT (off.getRed(), 0x40);
        // triggerClick only posts the click, so the messages have to be drained before the new
        // state can be read.
        button->triggerClick();
        drainMessages();
        const auto on = face (*button);
        // Red stays low in both states, so green alone tells them apart: below 0x40 while off,
        // above 0xc0 while on.
        EXPECT_GT (on.getGreen(), 0xc0) << on.toDisplayString (true);
        EXPECT_LT (on.getRed(), 0x40);
    }
    EXPECT_EQ (one.direction.getButtonText(), "Bidirectional");
    EXPECT_GT (processor.parameters.getRawParameterValue ("bidirectional")->load(), 0.5f);
    EXPECT_GT (processor.parameters.getRawParameterValue ("noteLock")->load(), 0.5f);
    // A second click turns both toggles off again, so the picture below is taken in the state the
    // editor started with.
    one.direction.triggerClick();
    one.noteLock.triggerClick();
    drainMessages();
    EXPECT_EQ (one.direction.getButtonText(), "Onedirectional");

    // Before any note the display shows A4: OSC 1's fundamental in mint at
    // x(440) = 315, its 550 Hz partial in teal at 336, and OSC 2's partial
    // 10 cents higher in white one pixel to the right of it, at 337. The
    // bars reach 2.5 / sqrt(8) of the 185-pixel display, above y 94.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    // The display covers y 72 to 257, so row 250 lies seven pixels above its bottom edge and
    // crosses even low bars.
    const auto fundamental = image.getPixelAt (315, 250);
    EXPECT_GT (fundamental.getGreen(), 0xe0) << fundamental.toDisplayString (true);
    EXPECT_LT (fundamental.getRed(), 0x40);
    // The two bars are direct neighbours, so a shift of one pixel would already fail here. Red
    // separates them: low in teal, high in white.
    const auto teal = image.getPixelAt (336, 250), white = image.getPixelAt (337, 250);
    EXPECT_LT (teal.getRed(), 0x50) << teal.toDisplayString (true);
    EXPECT_GT (teal.getGreen(), 0x80);
    EXPECT_GT (white.getRed(), 0x90) << white.toDisplayString (true);
    // Row 90 is above the bars' tops, and x 330 lies between two partials; equal colours there
    // mean the bar has ended.
    EXPECT_EQ (image.getPixelAt (336, 90), image.getPixelAt (330, 90)) << "above its height the bar leaves the display";
}

// Every control of Midtine's panel where the default size puts it, and the
// response of a lone tine: +12 dB at the centre lies 52/80 of the display's
// height up from its bottom, and 0 dB far from it at mid-height.
TEST (MidtineEditor, ControlsSitWhereTheDefaultSizePutsThemAndTheCurveFollowsTheGain)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_midtine::MidtineAudioProcessor processor;
    brvl_midtine::MidtineAudioProcessorEditor editor (processor);
    using R = juce::Rectangle<int>;
    struct Placed
    {
        const char* text;
        R bounds;
    };
    // Finds a child by the text it shows, as a label or a text button. The first match wins, and
    // the result is null when there is none. Sliders and combo boxes are not looked up here, so
    // they are matched by their bounds further down.
    auto findText = [&editor] (const juce::String& text) -> juce::Component* {
        for (auto* c : editor.getChildren())
        {
            if (auto* l = dynamic_cast<juce::Label*> (c); l != nullptr && l->getText() == text)
                return c;
            if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText() == text)
                return c;
        }
        return nullptr;
    };
    for (const auto& p :
         { Placed { "Midtine by brimvale", R (20, 200, 560, 35) },
           Placed { "Using Wrap/Mirror Mode while Multiplicative is active is an experimental feature!",
                    R (20, 235, 560, 25) },
           Placed { "Center Freq", R (20, 275, 130, 20) }, Placed { "Main Gain (dB)", R (150, 275, 130, 20) },
           Placed { "Resonance", R (280, 275, 130, 20) }, Placed { "Tines", R (20, 402, 130, 20) },
           Placed { "Spread (Hz)", R (150, 402, 130, 20) }, Placed { "Dampening", R (280, 402, 130, 20) },
           Placed { "Linear View Mode", R (430, 275, 150, 25) }, Placed { "Hard Limiter", R (430, 305, 150, 25) },
           Placed { "Multiplicative Spread", R (430, 335, 150, 25) }, Placed { "Wet Only", R (430, 365, 150, 25) },
           Placed { "Transition Smoothing Time", R (430, 430, 150, 20) } })
    {
        auto* c = findText (p.text);
        // The lookup has to stop the test on null, since the next line reads the component's
        // bounds.
        ASSERT_NE (c, nullptr) << p.text;
        EXPECT_EQ (c->getBounds(), p.bounds) << p.text;
    }
    std::vector<R> knobs, boxes;
    for (auto* c : editor.getChildren())
    {
        if (dynamic_cast<juce::Slider*> (c) != nullptr)
            knobs.push_back (c->getBounds());
        if (dynamic_cast<juce::ComboBox*> (c) != nullptr)
            boxes.push_back (c->getBounds());
    }
    // Knobs fill the gaps between captions: the first row starts at 275 + 20 = 295 and ends at 295
    // + 107 = 402, where the second row of captions begins. The seventh sits under its own caption
    // at 430 + 20 = 450, inset 10 pixels on each side of the 150-pixel column.
    for (const auto& want :
         { R (20, 295, 130, 107), R (150, 295, 130, 107), R (280, 295, 130, 107), R (20, 422, 130, 108),
           R (150, 422, 130, 108), R (280, 422, 130, 108), R (440, 450, 130, 80) })
        EXPECT_NE (std::find (knobs.begin(), knobs.end(), want), knobs.end()) << want.toString();
    // All seven expected places are different, so a count of seven also rules out an extra slider
    // somewhere else.
    EXPECT_EQ (knobs.size(), 7u);
    ASSERT_EQ (boxes.size(), 1u);
    // The box continues the column of toggles, which steps down by 30: 275, 305, 335, 365, then
    // 395.
    EXPECT_EQ (boxes[0], R (430, 395, 150, 25));

    auto set = [&processor] (const char* id, float plain) {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set ("amount", 0.0f);
    set ("gain", 12.0f);
    processor.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    // The gain reaches the processor's current value by running audio: ten blocks of 32 samples,
    // 320 in all, or about 6.7 ms at 48 kHz. The check after the loop makes sure it has arrived at
    // 12 dB before the curve is drawn.
    for (int b = 0; b < 10; ++b)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
    ASSERT_FLOAT_EQ (processor.currentGainDb(), 12.0f);
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    // Finds the curve in one pixel column as the row with the most green and blue over red. Any
    // grey scores 0 and full cyan 510; the lowest possible score is -510, so the start of -1000
    // lets the first row win. On a tie the topmost row is kept.
    auto curveRow = [&image] (int x) {
        int best = 0, score = -1000;
        for (int y = 20; y < 200; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            if (const int s = c.getGreen() + c.getBlue() - 2 * c.getRed(); s > score)
            {
                score = s;
                best = y;
            }
        }
        return best;
    };
    const float height = 180.0f, bottom = 200.0f;
    // With 80 dB over 180 pixels, +12 dB is expected at row 200 - 180 x 52 / 80 = 83 and 0 dB at
    // row 110. Two rows of tolerance allow for the line's thickness and rounding.
    EXPECT_NEAR (curveRow (juce::roundToInt (editor.frequencyToX (1000.0f))), bottom - height * 52.0f / 80.0f, 2.0f);
    EXPECT_NEAR (curveRow (juce::roundToInt (editor.frequencyToX (40.0f))), bottom - height * 40.0f / 80.0f, 2.0f);
}
