// Jaggle's editor: it opens in the card's full-size view on its cyan
// gradient, lays its controls out at their places, keeps the mode box and
// the parameter in step, and keeps a value when "nan" is typed.

#include "hosted/jaggle/JaggleEditor.h"
#include "GuiTestSupport.h"
#include "hosted/jaggle/JaggleProcessor.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/WholeTexts.h"

#include <set>

using namespace brimvale::test;
using brvl_jaggle::JaggleAudioProcessor;
using brvl_jaggle::JaggleAudioProcessorEditor;

TEST (JaggleEditor, OpensInTheFullSizeViewOnItsCyanGradient)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.jaggle", 100, 100);
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    std::set<juce::uint32> colours;
    int cyan = 0;
    for (int y = 0; y < snapshot.getHeight(); y += 5)
        for (int x = 0; x < snapshot.getWidth(); x += 5)
        {
            const auto c = snapshot.getPixelAt (x, y);
            colours.insert (c.getARGB());
            cyan += c.getRed() < 0x50 && c.getGreen() > 0xd0 && c.getBlue() > 0xd0 ? 1 : 0;
        }
    EXPECT_GT (colours.size(), 10u) << "knobs, captions and the gradient";
    EXPECT_GT (cyan, 100) << "the cyan panel";
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (JaggleEditor, LaysItsControlsOutAndFollowsItsParameters)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's controls");
    JaggleAudioProcessor p;
    JaggleAudioProcessorEditor editor (p);
    ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 700, 300));

    const std::pair<const char*, juce::Rectangle<int>> places[] = {
        { "attack", { 20, 20, 116, 130 } },     { "decay", { 136, 20, 116, 130 } },
        { "sustain", { 252, 20, 116, 130 } },   { "release", { 368, 20, 116, 130 } },
        { "masterVol", { 484, 20, 116, 130 } }, { "transpose", { 610, 30, 60, 110 } },
        { "fmAmount", { 136, 170, 116, 110 } }, { "fmRatio", { 252, 170, 116, 110 } },
        { "nyquistLimit", { 368, 170, 116, 110 } }, { "bitDepth", { 484, 170, 116, 110 } },
        { "glideTime", { 610, 180, 60, 90 } },
    };
    for (const auto& [id, bounds] : places)
    {
        auto* slider = editor.findSlider (id);
        ASSERT_NE (slider, nullptr) << id;
        EXPECT_EQ (slider->getBounds(), bounds) << id;
    }
    EXPECT_EQ (editor.getModeBox().getBounds(), juce::Rectangle<int> (23, 173, 110, 24));
    EXPECT_EQ (editor.getLoadButton().getBounds(), juce::Rectangle<int> (23, 207, 110, 30));
    EXPECT_EQ (editor.getFoldButton().getBounds(), juce::Rectangle<int> (23, 245, 55, 25));
    EXPECT_EQ (editor.getSampleAndHoldButton().getBounds(), juce::Rectangle<int> (78, 245, 55, 25));
    EXPECT_EQ (editor.getLoadButton().getButtonText(), "LOAD SAMPLE");

    // Narrow: the knob columns vanish, the mode box keeps its size.
    editor.setSize (120, 300);
    EXPECT_EQ (editor.findSlider ("attack")->getWidth(), 0);
    EXPECT_EQ (editor.getModeBox().getWidth(), 110);
    editor.setSize (700, 300);

    // The mode box and the parameter move together.
    ASSERT_EQ (editor.getModeBox().getNumItems(), 6);
    EXPECT_EQ (editor.getModeBox().getSelectedId(), 3);
    editor.getModeBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (p.getValueTreeState().getRawParameterValue ("mode")->load(), 1.0f);
    auto* mode = p.getValueTreeState().getParameter ("mode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (5.0f));
    drainMessages();
    EXPECT_EQ (editor.getModeBox().getSelectedId(), 6);

    // The value boxes show the parameters' own text: JUCE's seven decimals,
    // but whole hertz for the limit, whose seven-decimal text could be read
    // in its box at no size.
    EXPECT_EQ (editor.findSlider ("masterVol")->getTextFromValue (0.3), "0.3000000");
    EXPECT_EQ (editor.findSlider ("nyquistLimit")->getTextFromValue (22050.0), "22050");

    // Typed text that is not a finite number keeps the value.
    auto* volume = editor.findSlider ("masterVol");
    volume->setValue (0.5, juce::sendNotificationSync);
    for (const char* text : { "nan", "inf", "-inf" })
        EXPECT_EQ (volume->getValueFromText (text), 0.5) << text;
    EXPECT_NEAR (volume->getValueFromText ("0.25"), 0.25, 1.0e-9);
    EXPECT_FLOAT_EQ (p.getValueTreeState().getRawParameterValue ("masterVol")->load(), 0.5f);
}

// Every value box reads whole at a size that can be read: the card's view
// fits a box's text to its box, and in the limit's box, 50 pixels wide,
// JUCE's "22050.0000000" would be set at 9.5 pixels and squeezed, where the
// other boxes' texts stand at 12.5 or more.
TEST (JaggleEditor, EveryValueBoxReadsWholeAtALegibleSize)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor's value boxes");
    JaggleAudioProcessor p;
    JaggleAudioProcessorEditor editor (p);
    brimvale::hosting::showTextsWhole (editor);
    for (const char* id : { "attack", "decay", "sustain", "release", "masterVol", "transpose", "fmAmount", "fmRatio",
                            "nyquistLimit", "bitDepth", "glideTime" })
    {
        auto* slider = editor.findSlider (id);
        ASSERT_NE (slider, nullptr) << id;
        juce::Label* box = nullptr;
        for (auto* child : slider->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        ASSERT_NE (box, nullptr) << id;
        const auto font = box->getLookAndFeel().getLabelFont (*box);
        EXPECT_GE (font.getHeight(), 12.0f) << id << ": " << slider->getTextFromValue (slider->getMaximum());
    }
}
