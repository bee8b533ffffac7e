// The retuner's card: toggles, root row, matrix cells and the scale menu all
// write the module's hidden parameters, and the menu follows the matrix.

#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"

using namespace brimvale;

namespace
{
// Drives the retuner's card with synthetic mouse events and menu selections, then reads the result
// back from the module's knob values. The fixture builds a fresh module and its panel for each
// test, so every test starts from the default settings. Clicks are given in card coordinates, so
// the tests repeat the card's layout arithmetic and must change together with it. The last test
// destroys the module first and keeps using the panel, so it must not call knob(), which
// dereferences the module.
struct RetunerPanel : ::testing::Test
{
    void SetUp() override
    {
        module = createModule (getModuleRegistry(), "fx.spectrallock");
        ASSERT_NE (module, nullptr);
        module->prepare (48000.0);
        panel = module->createExtraContentComponent();
        ASSERT_NE (panel, nullptr);
        panel->setSize (module->getExtraContentWidth(), module->getExtraContentHeight());
        // The menu is found by type among the panel's direct children; with several combo boxes
        // the last one would win.
        for (auto* child : panel->getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                scaleBox = box;
        ASSERT_NE (scaleBox, nullptr);
    }

    void click (float x, float y)
    {
        const juce::Point<float> p (x, y);
        panel->mouseDown (test::mouseEvent (*panel, p, p));
        panel->mouseUp (test::mouseEvent (*panel, p, p));
    }

    // Centre of the matrix cell of column `in`, row `out` on the 330 x 292 card.
    void clickCell (int in, int out)
    {
        // The grid starts at x 28, y 108, with cells about 24.83 wide and 14.25 high. Row 11 is at
        // the top, so cell (1, 1) is clicked at about (65.25, 257.6).
        const float c = (330.0f - 32.0f) / 12.0f, r = (292.0f - 121.0f) / 12.0f;
        click ((float) in * c + 28.0f + c * 0.5f, (float) (11 - out) * r + 108.0f + r * 0.5f);
    }

    float knob (const juce::String& id) const { return module->getKnobValue (id); }

    // Members are destroyed in reverse order, so the panel normally goes before its module.
    // scaleBox points into the panel and owns nothing.
    std::unique_ptr<SynthModule> module;
    std::unique_ptr<juce::Component> panel;
    juce::ComboBox* scaleBox = nullptr;
};

TEST_F (RetunerPanel, ScaleMenuStampsAndFollowsTheMatrix)
{
    EXPECT_EQ (scaleBox->getSelectedId(), 10); // the default is Penta Minor
    // The synchronous notification runs the menu's handlers before returning, so the matrix can be
    // read at once.
    scaleBox->setSelectedId (2, juce::sendNotificationSync); // Major
    // Notes outside the scale go to the lower neighbour: 1 lies midway between 0 and 2 and becomes
    // 0, 6 becomes 5.
    const int major[12] = { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 };
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ (knob ("matrix" + juce::String (c)), (float) major[c]) << c;

    clickCell (1, 1);
    EXPECT_EQ (knob ("matrix1"), 1.0f);
    // No menu entry matches the edited matrix, so the selection is empty until the cell is put
    // back.
    EXPECT_EQ (scaleBox->getSelectedId(), 0);
    clickCell (1, 0);
    EXPECT_EQ (knob ("matrix1"), 0.0f);
    EXPECT_EQ (scaleBox->getSelectedId(), 2);

    scaleBox->setSelectedId (12, juce::sendNotificationSync); // Octaves
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ (knob ("matrix" + juce::String (c)), 0.0f) << c;
}

TEST_F (RetunerPanel, TogglesRootAndGapsChangeOnlyWhatTheyShould)
{
    const float bw = (330.0f - 108.0f) * 0.25f;
    click (2.0f * bw + 10.0f, 59.0f);
    EXPECT_EQ (knob ("midi"), 1.0f);
    click (2.0f * bw + 10.0f, 59.0f);
    EXPECT_EQ (knob ("midi"), 0.0f);
    click (10.0f, 59.0f);
    EXPECT_EQ (knob ("muteLow"), 1.0f);

    const float before = knob ("matrix3");
    const float c = (330.0f - 32.0f) / 12.0f;
    click (3.0f * c + 28.0f + c * 0.5f, 95.0f);
    EXPECT_EQ (knob ("root"), 3.0f);
    // Moving the root leaves the mapping alone, so the menu keeps its scale too.
    EXPECT_EQ (knob ("matrix3"), before);
    EXPECT_EQ (scaleBox->getSelectedId(), 10);

    // The 4-pixel gap after a button is no cell.
    click (bw - 2.0f, 59.0f);
    EXPECT_EQ (knob ("muteLow"), 1.0f);
    EXPECT_EQ (knob ("muteHigh"), 0.0f);

    juce::Image image (juce::Image::ARGB, 330, 292, true);
    juce::Graphics g (image);
    panel->paintEntireComponent (g, false);
}

// Dragging across the grid paints one cell per column it passes; a drag that
// began on the buttons or the meters edits nothing, wherever it goes.
TEST_F (RetunerPanel, ADragPaintsTheGridOnlyWhenItBeganThere)
{
    const float c = (330.0f - 32.0f) / 12.0f, r = (292.0f - 121.0f) / 12.0f;
    const auto cellCentre = [&] (int in, int out) {
        return juce::Point<float> ((float) in * c + 28.0f + c * 0.5f, (float) (11 - out) * r + 108.0f + r * 0.5f);
    };
    const auto drag = [&] (juce::Point<float> from, juce::Point<float> to) {
        panel->mouseDown (test::mouseEvent (*panel, from, from));
        // The down position stays at the start of the drag, as in a real gesture.
        panel->mouseDrag (test::mouseEvent (*panel, to, from, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                            juce::MouseInputSource::defaultPressure, true));
        panel->mouseUp (test::mouseEvent (*panel, to, from));
    };

    drag (cellCentre (2, 6), cellCentre (3, 8));
    EXPECT_EQ (knob ("matrix2"), 6.0f);
    EXPECT_EQ (knob ("matrix3"), 8.0f);

    const float before[12] = { knob ("matrix0"), knob ("matrix1"), knob ("matrix2"),  knob ("matrix3"),
                               knob ("matrix4"), knob ("matrix5"), knob ("matrix6"),  knob ("matrix7"),
                               knob ("matrix8"), knob ("matrix9"), knob ("matrix10"), knob ("matrix11") };
    const float bw = (330.0f - 108.0f) * 0.25f;
    for (const auto from : { juce::Point<float> (bw + 10.0f, 59.0f), juce::Point<float> (100.0f, 20.0f) })
    {
        drag (from, cellCentre (5, 1));
        // Had the drag counted here, root would have become 7.
        drag (from, { cellCentre (7, 0).x, 95.0f }); // over the root row
    }
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (knob ("matrix" + juce::String (k)), before[k]) << k;
    EXPECT_EQ (knob ("root"), 0.0f);
}

TEST_F (RetunerPanel, OutlivesItsModule)
{
    // There is nothing to compare afterwards: the test passes if clicking, choosing a scale and
    // painting all finish without the module.
    module.reset();
    clickCell (4, 7);
    scaleBox->setSelectedId (1, juce::sendNotificationSync);
    juce::Image image (juce::Image::ARGB, 330, 292, true);
    juce::Graphics g (image);
    panel->paintEntireComponent (g, false);
}

} // namespace
