// Card content of the convolver and the resonance suppressor, driven with
// synthetic mouse events.

#include "CanvasTestSupport.h"
#include "modules/filter/ResonanceSuppressorModule.h"
#include "modules/fx/ConvolverModule.h"
#include "modules/fx/GrMeter.h"
#include "modules/fx/TailwrightModule.h"

#include "ConditionWait.h"

#include "engine/ModuleRegistry.h"

using namespace brimvale;
using namespace brimvale::test;

namespace
{
void paintOnce (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
}

void click (juce::Component& c, juce::Point<float> at)
{
    const auto e = makeMouseEvent (c, at, juce::ModifierKeys::leftButtonModifier, juce::Time (1), at, juce::Time (1));
    c.mouseDown (e);
    c.mouseUp (e);
}
} // namespace

TEST (ConvolverPanel, ClearWorksWithoutAResponseAndAGoneModuleIsIgnored)
{
    auto module = createModule (getModuleRegistry(), "fx.convolver");
    ASSERT_NE (module, nullptr);
    auto& convolver = dynamic_cast<ConvolverModule&> (*module);
    auto panel = module->createExtraContentComponent();
    panel->setSize (module->getExtraContentWidth(), module->getExtraContentHeight());
    paintOnce (*panel);

    const int before = convolver.getIrVersion();
    click (*panel, { 200.0f, 10.0f }); // CLEAR, nothing loaded
    EXPECT_EQ (convolver.getIrVersion(), before + 1);
    EXPECT_FALSE (convolver.isReady());

    panel->setSize (10, 96); // narrower than its buttons: nothing is hit
    click (*panel, { 7.0f, 10.0f });
    EXPECT_EQ (convolver.fileChooser, nullptr);
    paintOnce (*panel);

    module.reset();
    panel->setSize (300, 96);
    paintOnce (*panel);
    click (*panel, { 200.0f, 10.0f });
}

TEST (SuppressorDisplay, DrawingTheCurveLeavesNoGapsAndDoubleClickFlattens)
{
    auto module = createModule (getModuleRegistry(), "filter.resonance");
    ASSERT_NE (module, nullptr);
    auto& suppressor = dynamic_cast<ResonanceSuppressorModule&> (*module);
    module->setParameter ("reactance", 1.0f);
    auto display = module->createExtraContentComponent();
    display->setSize (250, module->getExtraContentHeight());
    paintOnce (*display);

    juce::Component* editor = nullptr;
    for (auto* child : display->getChildren())
        if (dynamic_cast<juce::Button*> (child) == nullptr)
            editor = child;
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (editor->isVisible());

    // From point 0 at the top (x2) to point 63 at the bottom (x0) in one drag step.
    const float w = (float) editor->getWidth() - 44.0f, h = (float) editor->getHeight() - 28.0f + 10.0f;
    const juce::Point<float> start (22.0f, 14.0f), end (22.0f + w, 14.0f + h);
    editor->mouseDown (makeMouseEvent (*editor, start, juce::ModifierKeys::leftButtonModifier, juce::Time (1), start, juce::Time (1)));
    editor->mouseDrag (makeMouseEvent (*editor, end, juce::ModifierKeys::leftButtonModifier, juce::Time (2), start,
                                       juce::Time (1), 1, true));
    editor->mouseUp (makeMouseEvent (*editor, end, {}, juce::Time (3), start, juce::Time (1)));
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (suppressor.reactanceCurve[(size_t) i].load(), 2.0f - 2.0f * (float) i / 63.0f, 1e-4f) << i;
    EXPECT_TRUE (suppressor.saveExtraState().startsWith ("curve:2.000,"));

    editor->mouseDoubleClick (makeMouseEvent (*editor, start, juce::ModifierKeys::leftButtonModifier, juce::Time (4), start,
                                              juce::Time (4), 2));
    EXPECT_TRUE (suppressor.saveExtraState().isEmpty());

    module.reset();
    paintOnce (*display); // draws the empty meter only
    editor->mouseDown (makeMouseEvent (*editor, start, juce::ModifierKeys::leftButtonModifier, juce::Time (5), start, juce::Time (5)));
}

// The suppressor display's two children: its toggle and its curve editor.
std::pair<juce::Button*, juce::Component*> toggleAndEditorOf (juce::Component& display)
{
    juce::Button* toggle = nullptr;
    juce::Component* editor = nullptr;
    for (auto* child : display.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child))
            toggle = b;
        else
            editor = child;
    return { toggle, editor };
}

// With its module gone neither the toggle nor a double click on the curve
// does anything: the editor stays as it was and the card is not refreshed.
TEST (SuppressorDisplay, WithItsModuleGoneTheToggleAndTheDoubleClickDoNothing)
{
    auto module = createModule (getModuleRegistry(), "filter.resonance");
    ASSERT_NE (module, nullptr);
    module->setParameter ("reactance", 1.0f);
    auto display = module->createExtraContentComponent();
    display->setSize (250, module->getExtraContentHeight());
    auto* listener = dynamic_cast<ExtraContentParamListener*> (display.get());
    ASSERT_NE (listener, nullptr);
    int refreshes = 0;
    listener->refreshAllControls = [&refreshes] { ++refreshes; };
    listener->refreshControlsExceptHeld = [&refreshes] { ++refreshes; };
    auto [toggle, editor] = toggleAndEditorOf (*display);
    ASSERT_TRUE (toggle != nullptr && editor != nullptr);
    ASSERT_TRUE (editor->isVisible());

    module.reset();
    toggle->setToggleState (false, juce::dontSendNotification);
    toggle->onClick();
    EXPECT_TRUE (editor->isVisible());
    const juce::Point<float> at (40.0f, 40.0f);
    editor->mouseDoubleClick (makeMouseEvent (*editor, at, juce::ModifierKeys::leftButtonModifier, juce::Time (1), at,
                                              juce::Time (1), 2));
    EXPECT_EQ (refreshes, 0);
}

// The "Reactance curve" toggle writes the hidden parameter, shows or hides the
// curve editor and has the card lay itself out again (98 or 216 pixels).
TEST (SuppressorDisplay, TheToggleWritesReactanceAndShowsTheEditor)
{
    auto module = createModule (getModuleRegistry(), "filter.resonance");
    ASSERT_NE (module, nullptr);
    auto display = module->createExtraContentComponent();
    display->setSize (250, module->getExtraContentHeight());
    auto* listener = dynamic_cast<ExtraContentParamListener*> (display.get());
    ASSERT_NE (listener, nullptr);
    int relayouts = 0;
    listener->refreshAllControls = [&relayouts] { ++relayouts; };
    auto [toggle, editor] = toggleAndEditorOf (*display);
    ASSERT_TRUE (toggle != nullptr && editor != nullptr);
    EXPECT_EQ (toggle->getButtonText(), "Reactance curve");
    EXPECT_FALSE (editor->isVisible());

    const int reactance = module->findParamIndex ("reactance");
    for (const bool on : { true, false })
    {
        toggle->setToggleState (on, juce::dontSendNotification);
        toggle->onClick();
        EXPECT_EQ (module->knobs[(size_t) reactance], on ? 1.0f : 0.0f) << on;
        EXPECT_EQ (editor->isVisible(), on);
        EXPECT_EQ (module->getExtraContentHeight(), on ? 216 : 98);
    }
    EXPECT_EQ (relayouts, 2);
}

TEST (SuppressorDisplay, TheCurveEditorShowsItsHintAboveThePlot)
{
    auto module = createModule (getModuleRegistry(), "filter.resonance");
    ASSERT_NE (module, nullptr);
    module->setParameter ("reactance", 1.0f);
    auto display = module->createExtraContentComponent();
    display->setSize (250, module->getExtraContentHeight());
    juce::Component* editor = nullptr;
    for (auto* child : display->getChildren())
        if (dynamic_cast<juce::Button*> (child) == nullptr)
            editor = child;
    ASSERT_NE (editor, nullptr);

    juce::Image shown (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (shown);
        editor->paintEntireComponent (g, true);
    }
    // The same text in the same box on the editor's background: the strip above the plot must match it.
    const juce::Rectangle<int> box (24, 2, editor->getWidth() - 48, 12);
    juce::Image expected (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (expected);
        g.fillAll (juce::Colour (0xff141414u));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 128));
        g.setFont (juce::Font (9.0f));
        g.drawText ("Reactance: how hard each frequency is suppressed (drag to draw, double-tap: flat)", box.toFloat(),
                    juce::Justification::centredLeft, true);
    }
    int lit = 0;
    for (int y = box.getY(); y < box.getBottom() - 1; ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const auto a = shown.getPixelAt (x, y), b = expected.getPixelAt (x, y);
            ASSERT_NEAR (a.getBrightness(), b.getBrightness(), 0.02f) << x << "," << y;
            lit += b.getBrightness() > 0.3f ? 1 : 0;
        }
    EXPECT_GT (lit, 100);
}

TEST (TailwrightPanel, SwitchButtonsToggleTheirChoicesAndGapsDoNothing)
{
    auto module = createModule (getModuleRegistry(), "fx.tailwright");
    ASSERT_NE (module, nullptr);
    auto panel = module->createExtraContentComponent();
    panel->setSize (module->getExtraContentWidth(), module->getExtraContentHeight());
    paintOnce (*panel);

    // At 330 pixels the fourth button (LIN PH) starts at 169 and is about 49.7 wide.
    click (*panel, { 170.0f, 10.0f });
    EXPECT_EQ (module->getKnobValue ("linear"), 1.0f);
    click (*panel, { 170.0f, 10.0f });
    EXPECT_EQ (module->getKnobValue ("linear"), 0.0f);
    click (*panel, { 166.0f, 10.0f }); // the gap before it
    click (*panel, { 170.0f, 30.0f }); // below the buttons
    EXPECT_EQ (module->getKnobValue ("linear"), 0.0f);
    click (*panel, { 280.0f, 10.0f }); // MATCH, on by default
    EXPECT_EQ (module->getKnobValue ("match"), 0.0f);
    paintOnce (*panel);

    module.reset();
    paintOnce (*panel);
    click (*panel, { 170.0f, 10.0f });
}

namespace
{
// What the Tailwright card writes into one of its two text boxes: the panel's
// pixels there must match `text` drawn by hand into the same box over the
// same box fill, in `colour` and the bold face of `height` pixels.
struct TailwrightText
{
    juce::Rectangle<float> fill;    // the rounded box under the text
    juce::Rectangle<float> textBox; // where the text sits in it
    float height;
    bool ellipsis;
};

const TailwrightText statusBox { { 0.0f, 26.0f, 330.0f, 66.0f }, { 6.0f, 28.0f, 318.0f, 12.0f }, 9.5f, true };
const TailwrightText headerBox { { 0.0f, 96.0f, 330.0f, 76.0f }, { 6.0f, 98.0f, 318.0f, 11.0f }, 9.0f, false };
const juce::Colour tailwrightIdleText (0xd1ffffffu), tailwrightAlertText (0xffff8a80u), tailwrightHeaderText (0x73ffffffu);

void expectTailwrightText (juce::Component& panel, const TailwrightText& where, const juce::String& text,
                           juce::Colour colour)
{
    SCOPED_TRACE (text.toStdString());
    juce::Image shown (juce::Image::ARGB, 330, 172, true);
    {
        juce::Graphics g (shown);
        panel.paintEntireComponent (g, true);
    }
    juce::Image expected (juce::Image::ARGB, 330, 172, true);
    {
        juce::Graphics g (expected);
        g.setColour (juce::Colour (0x8c000000u));
        g.fillRoundedRectangle (where.fill, 4.0f);
        g.setColour (colour);
        g.setFont (juce::Font (where.height, juce::Font::bold));
        g.drawText (text, where.textBox, juce::Justification::centredLeft, where.ellipsis);
    }
    const auto box = where.textBox.getSmallestIntegerContainer();
    const auto plain = juce::Colour (0x8c000000u);
    int inked = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const auto a = shown.getPixelAt (x, y), b = expected.getPixelAt (x, y);
            ASSERT_EQ (a.getARGB(), b.getARGB()) << x << "," << y;
            inked += b.getARGB() != plain.getARGB() ? 1 : 0;
        }
    EXPECT_GT (inked, 40);
}
} // namespace

// The status line says what the source is, or why there is none, and the
// header how long the forged response is, or that Audio In passes dry.
TEST (TailwrightPanel, StatusLineAndHeaderSayWhatTheModuleHolds)
{
    constexpr double rate = 48000.0;
    const juce::String noResponse = "IMPULSE RESPONSE  -  none, Audio In passes dry";
    const juce::String noSource = "No source - REC from Rec In or LOAD a file";
    const auto makePanel = [] (SynthModule& m) {
        auto panel = m.createExtraContentComponent();
        panel->setSize (m.getExtraContentWidth(), m.getExtraContentHeight());
        return panel;
    };

    {
        // Nothing yet; then a response restored from a patch, without its source.
        auto module = createModule (getModuleRegistry(), "fx.tailwright");
        ASSERT_NE (module, nullptr);
        auto& tw = dynamic_cast<TailwrightModule&> (*module);
        auto panel = makePanel (*module);
        ASSERT_EQ (panel->getWidth(), 330);
        ASSERT_EQ (panel->getHeight(), 172);
        expectTailwrightText (*panel, statusBox, noSource, tailwrightIdleText);
        expectTailwrightText (*panel, headerBox, noResponse, tailwrightHeaderText);

        module->prepare (rate);
        auto raw = std::make_shared<juce::AudioBuffer<float>> (1, 9600); // 0.2 s, shorter than Length
        for (int i = 0; i < 9600; ++i)
            raw->setSample (0, i, (float) std::exp (-i * 0.001) * (i % 7 == 0 ? 1.0f : -0.3f));
        tw.setEmbeddedSample (raw, rate);
        ASSERT_TRUE (brimvale::test::waitUntil ([&] { return tw.isIrLoaded() && tw.getView() != nullptr && ! tw.isForging(); }));
        expectTailwrightText (*panel, statusBox, "IR kept in the patch - REC or LOAD to re-forge", tailwrightIdleText);
        expectTailwrightText (*panel, headerBox, "IMPULSE RESPONSE  -  0.20 s", tailwrightHeaderText);
    }

    // A file that cannot be read: its message stays in the alert colour, gives
    // way to the take while recording (with Rec In unpatched), and CLEAR ends it.
    auto module = createModule (getModuleRegistry(), "fx.tailwright");
    ASSERT_NE (module, nullptr);
    auto& tw = dynamic_cast<TailwrightModule&> (*module);
    module->prepare (rate);
    auto panel = makePanel (*module);
    auto garbage = std::make_shared<juce::MemoryBlock> (2048);
    for (size_t i = 0; i < garbage->getSize(); ++i)
        (*garbage)[i] = (char) (i * 13 + 5);
    tw.setPendingFile (garbage, "noise");
    ASSERT_TRUE (brimvale::test::waitUntil ([&] { return ! tw.isReadingFile() && tw.getStatusText().isNotEmpty(); }));
    expectTailwrightText (*panel, statusBox, "Can't read that file", tailwrightAlertText);
    expectTailwrightText (*panel, headerBox, noResponse, tailwrightHeaderText);

    tw.toggleRecording();
    ASSERT_TRUE (tw.isRecording());
    StereoFrame in[2] = {}, out[1] = {};
    for (int i = 0; i < 168000; ++i) // 3.5 s
        module->process (in, out);
    expectTailwrightText (*panel, statusBox, "REC  0:03.5 / 3:00  -  Rec In is not patched", tailwrightAlertText);
    module->inputConnected[0] = true;
    for (int i = 0; i < 4800; ++i)
        module->process (in, out);
    expectTailwrightText (*panel, statusBox, "REC  0:03.6 / 3:00", tailwrightAlertText);
    module->inputConnected[0] = false;

    tw.clearAll();
    ASSERT_FALSE (tw.isRecording());
    ASSERT_TRUE (brimvale::test::waitUntil ([&] { return tw.getStatusText().isEmpty() && tw.getSourceInfo() == nullptr; }));
    expectTailwrightText (*panel, statusBox, noSource, tailwrightIdleText);
}

// The compressors' needle meter: a held reduction swings the needle from the
// 0 dB end at the right to the 20 dB end at the left, and the readout names it.
TEST (GrMeterFace, NeedleSwingsLeftWithReductionAndTheReadoutNamesIt)
{
    auto owner = createModule (getModuleRegistry(), "fx.opto");
    ASSERT_NE (owner, nullptr);
    std::atomic<float> reduction { 0.0f };
    const juce::Colour face (0xffe9d9a8u);
    GrMeter meter (*owner, reduction, face.getARGB(), "OPTO");
    meter.setSize (200, 110); // face 8..192 x 4..106, pivot (100, 98), radius 84

    const auto render = [&] {
        juce::Image image (juce::Image::ARGB, 200, 110, true);
        juce::Graphics g (image);
        meter.paintEntireComponent (g, true);
        return image;
    };
    // Halfway out along the needle at 0 dB (angle 0.78 rad right of vertical) and at 20 dB (0.78 left).
    const auto along = [] (float t) {
        return juce::Point<int> ((int) std::lround (100.0f + 42.0f * std::sin (t)), (int) std::lround (98.0f - 42.0f * std::cos (t)));
    };
    // Needle red anywhere in the 3 x 3 pixels around a point.
    const auto needleAt = [] (const juce::Image& image, juce::Point<int> p) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const auto c = image.getPixelAt (p.x + dx, p.y + dy);
                if (c.getRed() > 140 && c.getGreen() < 90 && c.getBlue() < 90)
                    return true;
            }
        return false;
    };

    meter.tick();
    auto image = render();
    EXPECT_EQ (image.getPixelAt (30, 95), face);
    EXPECT_TRUE (needleAt (image, along (0.78f)));
    EXPECT_FALSE (needleAt (image, along (-0.78f)));

    // A reduction held at 20 dB (more is drawn at the stop) for a few seconds of ticks.
    for (int i = 0; i < 120; ++i)
    {
        reduction.store (25.0f);
        meter.tick();
    }
    EXPECT_FLOAT_EQ (reduction.load(), 0.0f); // each tick takes what it shows
    image = render();
    EXPECT_TRUE (needleAt (image, along (-0.78f)));
    EXPECT_FALSE (needleAt (image, along (0.78f)));

    // The readout, left-aligned in the lower right of the face, over the face colour.
    juce::Image expected (juce::Image::ARGB, 200, 110, true);
    {
        juce::Graphics g (expected);
        g.fillAll (face);
        g.setColour (juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 178));
        g.setFont (juce::Font (9.0f));
        g.drawText ("GR -25.0 dB", juce::Rectangle<float> (8.0f + 0.58f * 184.0f, 92.0f, 0.42f * 184.0f, 14.0f),
                    juce::Justification::centredLeft, false);
    }
    int inked = 0;
    for (int y = 93; y < 104; ++y)
        for (int x = 116; x < 188; ++x)
        {
            ASSERT_NEAR (image.getPixelAt (x, y).getBrightness(), expected.getPixelAt (x, y).getBrightness(), 0.02f) << x << "," << y;
            inked += expected.getPixelAt (x, y).getBrightness() < face.getBrightness() - 0.2f ? 1 : 0;
        }
    EXPECT_GT (inked, 30);
}
