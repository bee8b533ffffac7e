// Controls built from parameter descriptions: texts, value flow, styles and
// the deferred rebuild after a structural choice.

#include "CanvasTestSupport.h"
#include "GuiTestSupport.h"
#include "canvas/ColourContrast.h"
#include "canvas/CardLooks.h"
#include "lookandfeel/LookAndFeels.h"

using namespace brimvale::test;

TEST (CardText, SteppedValuesReadOptionNamesOrNumbers)
{
    auto p = ParamInfo::makeStepped ("wave", "Wave", { "Sine", "Saw" }, 0);
    struct Case
    {
        const char* text;
        double value;
    };
    for (auto c : { Case { "saw", 1 }, Case { "  SAW ", 1 }, Case { "Sine", 0 }, Case { "1", 1 }, Case { "7", 7 } })
        EXPECT_EQ (cardtext::steppedValue (p, c.text), c.value) << c.text;
    EXPECT_EQ (cardtext::steppedText (p, 1.2), "Saw");
    EXPECT_EQ (cardtext::steppedText (p, -3.0), "Sine");
    EXPECT_EQ (cardtext::steppedText (p, 9.0), "Saw");
}

TEST (CardText, FrequenciesShowAndReadInHertzAndKilohertz)
{
    struct Case
    {
        double hz;
        const char* text;
    };
    for (auto c : { Case { 1500.0, "1.50k" }, Case { 12000.0, "12.0k" }, Case { 4.5, "4.50 Hz" },
                    Case { 440.0, "440 Hz" }, Case { 20.0, "20.0 Hz" }, Case { 1000.0, "1.00k" } })
        EXPECT_EQ (cardtext::frequencyText (c.hz), c.text);
    EXPECT_DOUBLE_EQ (cardtext::frequencyValue ("2.5k"), 2500.0);
    EXPECT_DOUBLE_EQ (cardtext::frequencyValue (" 440 Hz"), 440.0);
    EXPECT_DOUBLE_EQ (cardtext::frequencyValue ("1.2K"), 1200.0);
}

TEST (CardText, DecimalPlacesFollowRangeStepAndLog)
{
    ParamInfo tiny ("a", "A", 0.001f, 1.0f, 0.1f, 0, {}, true);
    EXPECT_EQ (cardtext::decimalPlaces (tiny, false), 3);
    EXPECT_EQ (cardtext::decimalPlaces (tiny, true), 2); // range ends never take three
    ParamInfo whole ("b", "B", 0.001f, 1.0f, 0.1f, 0, {}, false, 1.0f);
    EXPECT_EQ (cardtext::decimalPlaces (whole, false), 0);
    EXPECT_EQ (cardtext::decimalPlaces (ParamInfo ("c", "C", 0.0f, 5000.0f, 1.0f), false), 0);
    EXPECT_EQ (cardtext::decimalPlaces (ParamInfo ("d", "D", 0.0f, 100.0f, 1.0f), false), 1);
    EXPECT_EQ (cardtext::decimalPlaces (ParamInfo ("e", "E", 0.0f, 1.0f, 1.0f), false), 2);
}

namespace
{
struct Controls : ::testing::Test
{
    CanvasRig rig;
    int id = 0;

    void SetUp() override
    {
        id = rig.add ("util.testcanvas.conditional", 50, 50);
        rig.canvas.rebuildCards();
    }

    brimvale::SynthModule& module() { return *rig.processor.findModule (id)->module; }
};

TEST_F (Controls, KnobsShowTheirUnitsAndWriteTheModule)
{
    auto& card = rig.card (id);
    auto* freq = card.findControl ("freq")->slider.get();
    EXPECT_EQ (freq->getTextFromValue (1000.0), "1.00k");
    EXPECT_EQ (freq->getTextFromValue (20.0), "20.0 Hz");
    EXPECT_NEAR (freq->getValueFromText ("2.5k"), 2500.0, 1.0e-6);
    // The log skew puts the middle of the travel at the geometric mean.
    EXPECT_NEAR (freq->proportionOfLengthToValue (0.5), std::sqrt (20.0 * 20000.0), 1.0);
    EXPECT_EQ (card.findControl ("tiny")->slider.get()->getTextFromValue (0.1234), "0.123");
    EXPECT_EQ (card.findControl ("whole")->slider.get()->getTextFromValue (3.0), "3");

    freq->setValue (3000.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (module().getKnobValue ("freq"), 3000.0f);

    auto* shape = card.findControl ("shape")->slider.get();
    EXPECT_EQ (shape->getTextFromValue (1.0), "Saw");
    EXPECT_DOUBLE_EQ (shape->getValueFromText ("saw"), 1.0);
}

TEST_F (Controls, ValuesChangedElsewhereAreReadBack)
{
    rig.processor.setModuleParameter (id, "freq", 555.0f);
    rig.processor.setModuleParameter (id, "ports", 1.0f);
    rig.canvas.refreshAllCards();
    auto& card = rig.card (id);
    EXPECT_DOUBLE_EQ (card.findControl ("freq")->slider.get()->getValue(), 555.0);
    EXPECT_EQ (card.findControl ("ports")->choice.get()->getSelectedItemIndex(), 1);
}

TEST_F (Controls, StructuralChoiceRecompilesAndRebuildsTheCardsAfterItsOwnCallback)
{
    auto* card = &rig.card (id);
    juce::Component::SafePointer<ModuleComponent> cardPointer (card);
    auto* combo = card->findControl ("ports")->choice.get();
    const auto before = rig.graphGeneration();

    combo->setSelectedItemIndex (1, juce::sendNotificationSync);
    // Inside and right after the callback the card and its combo box still exist.
    EXPECT_NE (cardPointer.getComponent(), nullptr);
    EXPECT_EQ (rig.canvas.findCard (id), card);
    EXPECT_FLOAT_EQ (module().getKnobValue ("ports"), 1.0f);
    EXPECT_GT (rig.graphGeneration(), before);

    rig.canvas.runPostedSteps();
    EXPECT_EQ (cardPointer.getComponent(), nullptr); // rebuilt
    ASSERT_NE (rig.canvas.findCard (id), nullptr);
    EXPECT_EQ (rig.canvas.findCard (id)->findControl ("ports")->choice.get()->getSelectedItemIndex(), 1);
}

TEST_F (Controls, PostedRebuildForADestroyedCanvasDoesNothing)
{
    auto canvas = std::make_unique<PatchCanvas> (rig.processor);
    canvas->rebuildCards();
    canvas->findCard (id)->findControl ("ports")->choice.get()->setSelectedItemIndex (1, juce::sendNotificationSync);
    const auto generation = rig.graphGeneration();
    canvas.reset(); // the pending rebuild goes with it
    drainMessages();
    EXPECT_FLOAT_EQ (module().getKnobValue ("ports"), 1.0f);
    EXPECT_EQ (rig.graphGeneration(), generation) << "a step of the gone canvas ran";
    EXPECT_NE (rig.canvas.findCard (id), nullptr);
}

TEST_F (Controls, GlassStyleColoursTheKnobsWithTheCardColour)
{
    auto& theme = Theme::get();
    auto& card = rig.card (id);
    auto* freq = card.findControl ("freq")->slider.get();
    theme.glass = true;
    card.applyStyle();
    EXPECT_TRUE (freq->isColourSpecified (juce::Slider::rotarySliderFillColourId));
    EXPECT_EQ (freq->findColour (juce::Slider::rotarySliderFillColourId), card.getCardColour());
    theme.glass = false;
    card.applyStyle();
    EXPECT_FALSE (freq->isColourSpecified (juce::Slider::rotarySliderFillColourId));
}

TEST_F (Controls, StylesUseTheProcessWideLooks)
{
    auto& theme = Theme::get();
    auto& card = rig.card (id);
    auto* freq = card.findControl ("freq")->component();

    theme.skeuomorphic = true;
    card.applyStyle();
    EXPECT_EQ (&freq->getLookAndFeel(), &brimvale::shutdownSafe<SkeuoLookAndFeel>());
    theme.glass = true; // glass wins when both are on
    card.applyStyle();
    EXPECT_EQ (&freq->getLookAndFeel(), &brimvale::shutdownSafe<GlassLookAndFeel>());
    theme.glass = theme.skeuomorphic = false;
    card.applyStyle();
    EXPECT_EQ (&freq->getLookAndFeel(), &brimvale::shutdownSafe<PlainCardLookAndFeel>());
}

TEST_F (Controls, HiddenParametersGetNoControl)
{
    const int osc = rig.add ("osc.basic", 400, 50);
    rig.canvas.rebuildCards();
    auto& card = rig.card (osc);
    EXPECT_EQ (card.findControl ("outTrim"), nullptr);
    EXPECT_NE (card.findControl ("volume"), nullptr);
    EXPECT_EQ (card.controls.size(), rig.processor.findModule (osc)->info->params.size() - 1);
}

TEST_F (Controls, ValueChangeAfterTheModuleIsGoneIsDropped)
{
    auto& card = rig.card (id);
    auto* freq = card.findControl ("freq")->slider.get();
    const int other = rig.add ("util.testcanvas.conditional", 400, 50);
    const float otherFreq = rig.processor.findModule (other)->module->getKnobValue ("freq");
    rig.processor.removeModule (id);
    freq->setValue (4000.0, juce::sendNotificationSync); // nothing to write, nothing breaks
    rig.canvas.rebuildCards(); // the card goes too
    drainMessages();
    EXPECT_EQ (rig.processor.findModule (id), nullptr);
    EXPECT_EQ (rig.canvas.findCard (id), nullptr);
    EXPECT_FLOAT_EQ (rig.processor.findModule (other)->module->getKnobValue ("freq"), otherFreq);
}

// A knob's value reads whole ("250 Hz", not "250..."), in the captions' ink.
TEST_F (Controls, KnobValueBoxesAreFullWidthAndReadableOnTheCardColour)
{
    auto valueBoxOf = [] (juce::Slider& slider) -> juce::Label* {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    };
    for (juce::uint32 colour : { 0xffe8d44du, 0xffa8e6a1u, 0xff1d2b5au })
    {
        SCOPED_TRACE (juce::String::toHexString ((int) colour));
        rig.processor.findModule (id)->colour = colour;
        rig.canvas.rebuildCards();
        auto& card = rig.card (id);
        auto* freq = card.findControl ("freq")->slider.get();
        freq->setValue (250.0, juce::dontSendNotification);
        auto* box = valueBoxOf (*freq);
        ASSERT_NE (box, nullptr);
        // Asked for 52 px, held to the knob's own width on a narrow column.
        EXPECT_EQ (box->getWidth(), juce::jmin (52, freq->getWidth()));
        const auto caption = card.findControl ("freq")->captionBounds;
        EXPECT_EQ (freq->getBounds().getCentreX(), caption.getCentreX()) << "the knob stays over its caption";
        const auto ink = box->findColour (juce::Label::textColourId);
        EXPECT_EQ (ink, card.getTextColour());
        EXPECT_GE (brimvale::contrastRatio (ink, card.getCardColour()), 3.0f);
    }
}

} // namespace
