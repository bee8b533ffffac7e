// The remap pane under Lumaro's modulation matrix: one curve editor per
// connection behind shared drawing tools, and the curve files.

#include "GuiTestSupport.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/interface/modulation/ModulationMatrix.h"
#include "hosted/lumaro/interface/widgets/LineEditor.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/state/LineGenerator.h"

#include <gtest/gtest.h>

using namespace brvl_lumaro;
using brimvale::test::mouseEvent;

namespace
{
struct MatrixBench : brimvale::test::LumaroTestHost
{
    MatrixBench() : LumaroTestHost (800, 800), controls ("controls")
    {
        addAndMakeVisible (controls);
        controls.setBounds (getLocalBounds());
        auto& engine = plugin.getEngine();
        matrix = std::make_unique<ModulationMatrix> (engine.getModulationSources(), engine.getMonoModulationOutputs());
        controls.addSubSection (matrix.get());
        matrix->setBounds (0, 0, 760, 780);
        controls.setSkinValues (skin, true);
    }
    ~MatrixBench() override { matrix.reset(); }

    LineGenerator& curve (int slot) { return *plugin.getModulationBank()[(size_t) slot]->processor->getLineMap(); }
    ModulationRemapPane& pane() { return matrix->getRemapPane(); }

    SynthSection controls;
    std::unique_ptr<ModulationMatrix> matrix;
};

struct TempFolder
{
    TempFolder() : folder (juce::File::createTempFile ("lumaro-remaps")) { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder;
};
} // namespace

TEST (LumaroRemapPane, ChoosingARowShowsItsEditorWithTheSharedTools)
{
    MatrixBench bench;
    auto& pane = bench.pane();
    ASSERT_GT (pane.getHeight(), 0);
    for (int i = 0; i < ModulationRemapPane::kNumConnections; ++i)
        ASSERT_NE (pane.getEditor (i), nullptr) << i;
    EXPECT_EQ (pane.getEditor (0)->getName(), "modulation_source_1");
    EXPECT_TRUE (pane.getEditor (0)->isVisible());
    EXPECT_EQ (pane.getTitle(), "MOD REMAP 1");
    EXPECT_EQ (pane.getPresetSelector().getText(), "Linear");
    EXPECT_GE (pane.getEditor (0)->getY(), pane.getGridX().getBottom());

    // The grid changed while row 3 is chosen reaches only its editor ...
    bench.matrix->rowChosen (bench.matrix->getRow (2));
    EXPECT_EQ (pane.getTitle(), "MOD REMAP 3");
    pane.getGridX().setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (pane.getEditor (2)->getGridSizeX(), 12);
    EXPECT_NE (pane.getEditor (6)->getGridSizeX(), 12);
    // ... and row 7 takes it over when chosen, as the only editor shown.
    pane.getPaintButton().setToggleState (true, juce::sendNotificationSync);
    pane.getPaintPatternSelector().setValue (4.0, juce::sendNotificationSync);
    bench.matrix->rowChosen (bench.matrix->getRow (6));
    EXPECT_EQ (pane.getTitle(), "MOD REMAP 7");
    EXPECT_EQ (pane.getEditor (6)->getGridSizeX(), 12);
    EXPECT_TRUE (pane.getEditor (6)->isPainting());
    EXPECT_EQ (pane.getEditor (6)->getPaintPattern(), getPaintPattern (4));
    for (int i = 0; i < ModulationRemapPane::kNumConnections; ++i)
        EXPECT_EQ (pane.getEditor (i)->isVisible(), i == 6) << i;
    // Choosing a row forgets the point the pointer was last over there.
    pane.getPaintButton().setToggleState (false, juce::sendNotificationSync);
    LineMapEditor& shown = *pane.getEditor (6);
    for (const auto corner : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (0.0f, (float) shown.getHeight()),
                               juce::Point<float> ((float) shown.getWidth(), 0.0f),
                               juce::Point<float> ((float) shown.getWidth(), (float) shown.getHeight()) })
        if (shown.getActivePoint() < 0)
            shown.mouseMove (mouseEvent (shown, corner, corner));
    ASSERT_GE (shown.getActivePoint(), 0);
    bench.matrix->rowChosen (bench.matrix->getRow (2));
    bench.matrix->rowChosen (bench.matrix->getRow (6));
    EXPECT_EQ (shown.getActivePoint(), -1);
    // No tool is a synth control.
    for (const char* name : { "grid_size_x", "grid_size_y", "paint_pattern", "paint", "smooth" })
        EXPECT_EQ (bench.plugin.getControls().count (name), 0u) << name;
}

// The title sits in the middle of the bar left of the paint tools, whole,
// as the editor lays the pane out.
TEST (LumaroRemapPane, TheTitleIsCentredInItsPlace)
{
    SynthPlugin plugin;
    plugin.prepareToPlay (48000.0, 32);
    std::unique_ptr<SynthEditor> editor (dynamic_cast<SynthEditor*> (plugin.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    editor->setSize (1400, 820);
    ModulationMatrix& matrix = *editor->getFullInterface()->getModulationMatrix();
    ModulationRemapPane& pane = matrix.getRemapPane();
    for (int row : { 0, 63 })
    {
        matrix.rowChosen (matrix.getRow (row));
        const PlainTextComponent& title = pane.getTitleText();
        ASSERT_GT (title.getHeight(), 0);
        const juce::Rectangle<float> ink = title.getTextBounds();
        ASSERT_FALSE (ink.isEmpty()) << pane.getTitle();
        EXPECT_NEAR (ink.getCentreX(), (float) title.getWidth() * 0.5f, 1.5f) << pane.getTitle();
        EXPECT_GE (ink.getX(), 0.0f);
        EXPECT_LE (ink.getRight(), (float) title.getWidth());
        EXPECT_LE (title.getRight(), pane.getPaintButton().getX());
    }
    editor.reset();
    brimvale::test::drainMessages();
}

// The paint patterns by number, as (x, y) points with y = 1 at the top;
// any number not listed paints the flat "Step". The pane's pattern
// selector names them.
TEST (LumaroRemapPane, PaintPatternsAreTheirPointsAndNames)
{
    using Points = std::vector<std::pair<float, float>>;
    const struct
    {
        int number;
        Points points;
    } patterns[] = {
        { 0, { { 0.0f, 1.0f }, { 1.0f, 1.0f } } },
        { 1, { { 0.0f, 1.0f }, { 0.5f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 0.0f } } },
        { 2, { { 0.0f, 1.0f }, { 1.0f, 0.0f } } },
        { 3, { { 0.0f, 0.0f }, { 1.0f, 1.0f } } },
        { 4, { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } } },
        { 5, { { 0.0f, 1.0f }, { 1.0f, 1.0f } } },
        { -1, { { 0.0f, 1.0f }, { 1.0f, 1.0f } } },
    };
    for (const auto& p : patterns)
        EXPECT_EQ (getPaintPattern (p.number), p.points) << p.number;

    MatrixBench bench;
    PaintPatternSelector& selector = bench.pane().getPaintPatternSelector();
    const char* names[] = { "Step", "Half", "Down", "Up", "Tri" };
    const PopupItems items = selector.createSelectionItems();
    ASSERT_EQ (items.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (items.items[(size_t) i].name, names[i]);
        EXPECT_EQ (selector.getSliderTextFromValue (i), names[i]);
    }
}

// The pane's grid sizes: their ranges, start and double-click values, and
// value popups that show the size itself.
TEST (LumaroRemapPane, TheGridSizesRangesAndPopupsShowTheSize)
{
    MatrixBench bench;
    auto& pane = bench.pane();
    brimvale::test::drainMessages();
    const struct
    {
        SynthSlider& slider;
        double maximum, start;
    } grids[] = { { pane.getGridX(), 32.0, 8.0 }, { pane.getGridY(), 24.0, 1.0 } };
    for (const auto& grid : grids)
    {
        SCOPED_TRACE (grid.slider.getName());
        EXPECT_EQ (grid.slider.getMinimum(), 1.0);
        EXPECT_EQ (grid.slider.getMaximum(), grid.maximum);
        EXPECT_EQ (grid.slider.getInterval(), 1.0);
        EXPECT_EQ (grid.slider.getValue(), grid.start);
        EXPECT_EQ (grid.slider.getDoubleClickReturnValue(), grid.start);
        EXPECT_EQ (grid.slider.getTextFromValue (12.0), "12");
    }
}

TEST (LumaroRemapPane, PaintToggleWheelAndSmoothFollowTheEditor)
{
    MatrixBench bench;
    auto& pane = bench.pane();
    // A temporary toggle shows the inverted state.
    pane.togglePaintMode (true, true);
    EXPECT_FALSE (pane.getPaintButton().getToggleState());
    EXPECT_FALSE (pane.getPaintPatternSelector().isActive());
    pane.togglePaintMode (false, true);
    EXPECT_TRUE (pane.getPaintButton().getToggleState());
    EXPECT_TRUE (pane.getPaintPatternSelector().isActive());

    // The wheel over the curve steps the pattern while painting, else the grid.
    LineMapEditor& editor = *pane.getEditor (0);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    const auto centre = editor.getLocalBounds().getCentre().toFloat();
    const double pattern = pane.getPaintPatternSelector().getValue(), grid = pane.getGridX().getValue();
    pane.lineEditorScrolled (mouseEvent (editor, centre, centre), wheel);
    brimvale::test::drainMessages();
    EXPECT_NE (pane.getPaintPatternSelector().getValue(), pattern);
    EXPECT_EQ (pane.getGridX().getValue(), grid);
    pane.togglePaintMode (false, false);
    pane.lineEditorScrolled (mouseEvent (editor, centre, centre), wheel);
    brimvale::test::drainMessages();
    EXPECT_NE (pane.getGridX().getValue(), grid);
    EXPECT_EQ (editor.getGridSizeX(), (int) pane.getGridX().getValue());

    // Smoothing is the curve's own flag.
    pane.getSmoothButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (bench.curve (0).isSmooth());
    EXPECT_FALSE (bench.curve (1).isSmooth());
}

// A shape the editor loaded (a paste, Initialize) shows its own name in the
// selector, an empty one as empty, and its smooth flag on the button.
TEST (LumaroRemapPane, ALoadedShapeShowsItsOwnNameAndSmoothFlag)
{
    MatrixBench bench;
    auto& pane = bench.pane();
    struct Case
    {
        const char* what;
        nlohmann::json shape;
        const char* shown;
        bool smooth;
    };
    const Case cases[] = {
        { "named", { { "name", "Bend" }, { "num_points", 2 }, { "points", { 0.0, 1.0, 1.0, 0.5 } }, { "powers", { 2.0, 0.0 } }, { "smooth", true } }, "Bend", true },
        { "nameless", { { "num_points", 2 }, { "points", { 0.0, 0.0, 1.0, 1.0 } }, { "powers", { 0.0, 0.0 } } }, "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bench.curve (0).jsonToState (c.shape);
        pane.fileLoaded();
        EXPECT_EQ (pane.getPresetSelector().getText(), juce::String (c.shown));
        EXPECT_EQ (pane.getSmoothButton().getToggleState(), c.smooth);
    }
}

TEST (LumaroRemapPane, CurveFilesExportImportAndHostileFilesKeepTheCurve)
{
    MatrixBench bench;
    auto& pane = bench.pane();
    TempFolder temp;
    LineGenerator& first = bench.curve (0);
    first.initTriangle();
    first.render();
    ASSERT_TRUE (pane.exportToFile (temp.folder.getChildFile ("curve")));
    const juce::File written = temp.folder.getChildFile ("curve.reduzezi");
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_EQ (pane.getPresetSelector().getText(), "curve");

    bench.matrix->rowChosen (bench.matrix->getRow (4));
    ASSERT_TRUE (pane.loadFromFile (written));
    EXPECT_EQ (bench.curve (4).stateToJson()["points"], first.stateToJson()["points"]);
    EXPECT_EQ (bench.curve (4).getName(), "curve");
    EXPECT_EQ (pane.currentFile(), written);

    // Refused files leave the curve and its name alone; the pane still
    // browses from them. A missing file or a folder changes nothing.
    const auto before = bench.curve (4).stateToJson();
    struct Hostile
    {
        const char* name;
        std::string text;
    };
    const Hostile hostile[] = { { "empty.reduzezi", "" },
                                { "words.reduzezi", "not a curve" },
                                { "array.reduzezi", "[1, 2, 3]" },
                                { "points.reduzezi", R"({"num_points": 5, "points": [0, 0]})" },
                                { "huge.reduzezi", std::string ((size_t) (2 << 20), ' ') } };
    for (const auto& file : hostile)
    {
        const juce::File f = temp.folder.getChildFile (file.name);
        ASSERT_TRUE (f.replaceWithText (juce::String (file.text)));
        EXPECT_FALSE (pane.loadFromFile (f)) << file.name;
        EXPECT_EQ (bench.curve (4).stateToJson(), before) << file.name;
        EXPECT_EQ (bench.curve (4).getName(), "curve") << file.name;
        EXPECT_EQ (pane.currentFile(), f) << file.name;
    }
    // A curve padded out past a megabyte is still a curve.
    const juce::File padded = temp.folder.getChildFile ("padded.reduzezi");
    ASSERT_TRUE (padded.replaceWithText (written.loadFileAsString() + juce::String::repeatedString (" ", 3 << 20)));
    EXPECT_TRUE (pane.loadFromFile (padded));
    EXPECT_EQ (bench.curve (4).getName(), "padded");
    EXPECT_EQ (bench.curve (4).stateToJson()["points"], first.stateToJson()["points"]);
    pane.loadFromFile (written);
    EXPECT_FALSE (pane.loadFromFile (temp.folder.getChildFile ("missing.reduzezi")));
    EXPECT_FALSE (pane.loadFromFile (temp.folder));
    EXPECT_EQ (pane.currentFile(), written);
    // Without a name nothing is written and the curve keeps its own.
    EXPECT_FALSE (pane.exportToFile (juce::File()));
    EXPECT_EQ (bench.curve (4).getName(), "curve");
}

// A flip from the remap editor's menu reaches the connection's sound at
// once, at both rates: on a fresh curve (the plain rising line, which the
// connection skips) either flip gives the falling line from (0, 1) to (1, 0)
// as drawn, so a held source of 0.25 comes out as 0.75. The menu renders
// the curve once, as any other edit does.
TEST (LumaroRemapPane, AFlipFromTheMenuChangesTheConnectionsOutputAtOnce)
{
    using namespace rozoz;
    for (const int flip : { LineEditor::kFlipVertical, LineEditor::kFlipHorizontal })
        for (const bool audioRate : { false, true })
        {
            SCOPED_TRACE (testing::Message() << (flip == LineEditor::kFlipVertical ? "vertical" : "horizontal")
                                             << (audioRate ? ", audio rate" : ", control rate"));
            ModulationConnectionProcessor connection (0);
            Output audioSource, reset;
            cr::Output controlSource;
            cr::Value amount (1.0f), power (0.0f);
            connection.init();
            connection.plug (amount.output(), ModulationConnectionProcessor::kModulationAmount);
            connection.plug (power.output(), ModulationConnectionProcessor::kModulationPower);
            connection.plug (&reset, ModulationConnectionProcessor::kReset);
            connection.setDestinationScale (1.0f);
            connection.markControlRate (! audioRate);
            Output& source = audioRate ? audioSource : controlSource;
            connection.plug (&source, ModulationConnectionProcessor::kModulationInput);
            for (int i = 0; i < source.bufferSize; ++i)
                source.buffer[i] = 0.25f;
            auto held = [&] {
                for (int b = 0; b < 3; ++b)
                    connection.process (64);
                return connection.outputBuffer()[audioRate ? 63 : 0][0];
            };
            ASSERT_FLOAT_EQ (held(), 0.25f);

            LineMapEditor editor ("modulation_source_1", connection.getLineMap());
            editor.setSize (200, 100);
            const int renders = connection.getLineMap()->getRenderCount();
            editor.respondToMenuCallback (-1, -1, flip);
            EXPECT_EQ (connection.getLineMap()->getRenderCount(), renders + 1) << "the flip renders once";
            EXPECT_FALSE (connection.getLineMap()->isLinear());
            EXPECT_NEAR (held(), 0.75f, 1e-3f);
        }
}
