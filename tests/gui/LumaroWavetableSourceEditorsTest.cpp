// The editors of the wavetable editor's sources: the free-hand waveform
// editor, the harmonic bar editor, the wave source overlay that writes
// their edits into a keyframe's cycle, the audio file viewer and the file
// source overlay with the files it takes and the ones it refuses.

#include "GuiTestSupport.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/interface/OpenGlTextEditor.h"
#include "hosted/lumaro/interface/wavetable/AudioFileViewer.h"
#include "hosted/lumaro/interface/wavetable/BarEditor.h"
#include "hosted/lumaro/interface/wavetable/FileSourceOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveSourceEditor.h"
#include "hosted/lumaro/interface/wavetable/WaveSourceOverlay.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/wavetable/FileSource.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace brvl_lumaro;
using brimvale::test::mouseEvent;

namespace
{
using Mods = juce::ModifierKeys;
const Mods kLeft (Mods::leftButtonModifier);
const Mods kRight (Mods::rightButtonModifier);

juce::MouseEvent at (juce::Component& c, int x, int y, Mods mods = kLeft)
{
    return mouseEvent (c, { (float) x, (float) y }, { (float) x, (float) y }, mods);
}

struct Range
{
    int first, last;
    bool finished;
    bool operator== (const Range& o) const { return first == o.first && last == o.last && finished == o.finished; }
};

struct SampleRanges : WaveSourceEditor::Listener
{
    void sampleRangeEdited (int first, int last, bool finished) override { heard.push_back ({ first, last, finished }); }
    std::vector<Range> heard;
};

struct BarRanges : BarEditor::Listener
{
    void barRangeEdited (int first, int last, bool finished) override { heard.push_back ({ first, last, finished }); }
    std::vector<Range> heard;
};

struct Edits : WavetableComponentOverlay::Listener
{
    void editFinished() override { heard.push_back (true); }
    void editInProgress() override { heard.push_back (false); }
    std::vector<bool> heard;
};

// One column per value: value i sits under x = i.
struct WaveEditorBench
{
    explicit WaveEditorBench (int n = 600) : editor (n)
    {
        editor.setBounds (0, 0, 600, 400);
        editor.enableEditing (true);
        editor.addListener (&ranges);
    }
    WaveSourceEditor editor;
    SampleRanges ranges;
};

juce::MemoryBlock wavOf (const std::vector<float>& samples, double rate = 44100.0, int channels = 1)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned) channels, 16, {}, 0));
    juce::AudioBuffer<float> buffer (channels, (int) samples.size());
    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, samples.data(), (int) samples.size());
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset();
    return block;
}

std::vector<float> cycles (int length, int period, float level = 0.8f)
{
    std::vector<float> out ((size_t) length);
    for (int i = 0; i < length; ++i)
        out[(size_t) i] = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / period);
    return out;
}

size_t chunkAt (const juce::MemoryBlock& b, const char* id)
{
    for (size_t i = 12; i + 4 <= b.getSize(); ++i)
        if (std::memcmp ((const char*) b.getData() + i, id, 4) == 0)
            return i;
    return 0;
}

void putLe32 (juce::MemoryBlock& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (char) ((v >> (8 * i)) & 0xff);
}

juce::File fileWith (const brimvale::test::TemporaryFolder& temp, const juce::String& name, const juce::MemoryBlock& data)
{
    auto file = temp.folder.getChildFile (name);
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}
} // namespace

TEST (LumaroWaveSourceEditor, DrawingWithoutAGridSetsTheSamplesAlongTheStroke)
{
    WaveEditorBench b;
    EXPECT_EQ (b.editor.snapRadius(), 0.0f);
    b.editor.mouseDown (at (b.editor, 100, 100));
    EXPECT_TRUE (b.editor.isEditing());
    EXPECT_FLOAT_EQ (b.editor.getValue (100), 0.5f);
    // One fast move: every column between the two points is set on a straight
    // line, walked from the new point back to the old one from the edge of
    // the new point's column.
    b.editor.mouseDrag (at (b.editor, 110, 300));
    EXPECT_FLOAT_EQ (b.editor.getValue (110), -0.5f);
    for (int i = 100; i <= 109; ++i)
        EXPECT_NEAR (b.editor.getValue (i), -0.5f + 0.1f * (float) (109 - i), 1e-5f) << i;
    EXPECT_EQ (b.editor.getValue (99), 0.0f);
    EXPECT_EQ (b.editor.getValue (111), 0.0f);
    // Above and below the editor the values stop at full scale.
    b.editor.mouseDrag (at (b.editor, 111, -50));
    EXPECT_EQ (b.editor.getValue (111), 1.0f);
    b.editor.mouseDrag (at (b.editor, 112, 900));
    EXPECT_EQ (b.editor.getValue (112), -1.0f);
    b.editor.mouseUp (at (b.editor, 112, 900));
    EXPECT_FALSE (b.editor.isEditing());
    const std::vector<Range> expected { { 100, 100, false }, { 100, 110, false }, { 110, 111, false },
                                        { 111, 112, false }, { 112, 112, true } };
    EXPECT_EQ (b.ranges.heard, expected);
    // Without a grid the cursor dot has no size.
    b.editor.mouseMove (at (b.editor, 300, 200));
    EXPECT_EQ (b.editor.getCursorDot().getQuadWidth (0), 0.0f);
}

TEST (LumaroWaveSourceEditor, AGridHoldsTheStrokeAtIntersectionsUntilTheMouseNearsAnother)
{
    WaveEditorBench b;
    b.editor.setGridDivisions (6, 4); // 100 pixels each way, snapping within 20
    EXPECT_FLOAT_EQ (b.editor.snapRadius(), 20.0f);
    EXPECT_EQ (b.editor.getGridLines().getNumQuads(), 5 + 3);
    EXPECT_EQ (b.editor.getGridPoints().getNumQuads(), 7 * 5);

    b.editor.mouseDown (at (b.editor, 108, 95)); // the press takes the nearest intersection
    EXPECT_EQ (b.editor.getStrokePoint(), juce::Point<int> (100, 100));
    EXPECT_FLOAT_EQ (b.editor.getValue (100), 0.5f);
    EXPECT_EQ (b.editor.getValue (108), 0.0f);
    // Far from every intersection the stroke holds.
    b.editor.mouseDrag (at (b.editor, 150, 150));
    EXPECT_EQ (b.editor.getStrokePoint(), juce::Point<int> (100, 100));
    for (int i = 101; i < 200; ++i)
        ASSERT_EQ (b.editor.getValue (i), 0.0f) << i;
    // Near the next one, a straight segment from the held intersection to it.
    b.editor.mouseDrag (at (b.editor, 190, 210));
    EXPECT_EQ (b.editor.getStrokePoint(), juce::Point<int> (200, 200));
    for (int i : { 100, 125, 150, 175, 200 })
        EXPECT_NEAR (b.editor.getValue (i), 0.5f - 0.005f * (float) (i - 100), 0.01f) << i;
    // The release reports the one index under the snapped release point.
    b.ranges.heard.clear();
    b.editor.mouseUp (at (b.editor, 205, 195));
    EXPECT_EQ (b.ranges.heard, (std::vector<Range> { { 200, 200, true } }));

    // One count of 0: the other direction's lines stay, nothing snaps, the
    // points have no size.
    b.editor.setGridDivisions (0, 4);
    EXPECT_EQ (b.editor.snapRadius(), 0.0f);
    EXPECT_EQ (b.editor.getGridLines().getNumQuads(), 3);
    EXPECT_EQ (b.editor.getGridPoints().getQuadWidth (0), 0.0f);
    b.editor.mouseDown (at (b.editor, 333, 300));
    EXPECT_FLOAT_EQ (b.editor.getValue (333), -0.5f);
    b.editor.mouseUp (at (b.editor, 333, 300));
    // Counts beyond what the quad sets hold are kept within them.
    b.editor.setGridDivisions (40, -3);
    EXPECT_EQ (b.editor.getGridX(), WaveSourceEditor::kMaxGridDivisions);
    EXPECT_EQ (b.editor.getGridY(), 0);
}

TEST (LumaroWaveSourceEditor, TheMenuClearsAndFlipsAndTheRightButtonNeverDraws)
{
    const std::vector<float> start { 0.1f, -0.2f, 0.3f, 0.4f, -0.5f };
    struct Case
    {
        const char* text;
        int id;
        std::vector<float> after;
    };
    const Case cases[] = {
        { "Clear", WaveSourceEditor::kClear, { 0, 0, 0, 0, 0 } },
        { "Flip Vertical", WaveSourceEditor::kFlipVertical, { -0.1f, 0.2f, -0.3f, -0.4f, 0.5f } },
        { "Flip Horizontal", WaveSourceEditor::kFlipHorizontal, { -0.5f, 0.4f, 0.3f, -0.2f, 0.1f } },
    };
    WaveEditorBench b (5);
    const auto menu = b.editor.createMenu();
    ASSERT_EQ (menu.size(), 3);
    for (size_t k = 0; k < std::size (cases); ++k)
    {
        const auto& c = cases[k];
        EXPECT_EQ (menu.items[k].name, c.text);
        EXPECT_EQ (menu.items[k].id, c.id);
        b.editor.loadValues (start.data());
        b.ranges.heard.clear();
        b.editor.handleMenuChoice (c.id);
        EXPECT_EQ (std::vector<float> (b.editor.getValues(), b.editor.getValues() + 5), c.after) << c.text;
        EXPECT_EQ (b.ranges.heard, (std::vector<Range> { { 0, 4, true } })) << c.text;
        // The line follows the values: y = H/2 (1 - value).
        EXPECT_FLOAT_EQ (b.editor.getYAt (0), 200.0f * (1.0f - c.after[0])) << c.text;
    }
    // An unknown choice does nothing; the right button's release reports
    // the one index under it as finished and changes no value.
    b.ranges.heard.clear();
    b.editor.handleMenuChoice (99);
    EXPECT_TRUE (b.ranges.heard.empty());
    b.editor.mouseDown (at (b.editor, 10, 10, kRight));
    EXPECT_TRUE (b.ranges.heard.empty());
    // Moving with the right button held paints nothing either: a stroke from
    // wherever the last one ended would rewrite the cycle unasked.
    const std::vector<float> before (b.editor.getValues(), b.editor.getValues() + 5);
    b.editor.mouseDrag (at (b.editor, 500, 390, kRight));
    EXPECT_TRUE (b.ranges.heard.empty());
    EXPECT_EQ (std::vector<float> (b.editor.getValues(), b.editor.getValues() + 5), before);
    b.editor.mouseUp (at (b.editor, 10, 10, kRight));
    EXPECT_EQ (b.ranges.heard, (std::vector<Range> { { 0, 0, true } }));
    EXPECT_EQ (b.editor.getValue (0), -0.5f);
}

TEST (LumaroBarEditor, ADragSetsTheBarsUnderTheStrokeAndReportsTheirRange)
{
    BarEditor bars (60); // ten pixels a bar
    bars.setBounds (0, 0, 600, 400);
    BarRanges ranges;
    bars.addListener (&ranges);

    bars.mouseDown (at (bars, 105, 0));
    EXPECT_FLOAT_EQ (bars.getBarValue (10), 1.0f);
    bars.mouseDrag (at (bars, 45, 400)); // bar 10 at the top to bar 4 at the bottom, in one event
    // The ramp from (45, 400) back to (105, 0), first stepped to bar 4's right edge.
    EXPECT_FLOAT_EQ (bars.getBarValue (4), -1.0f);
    for (int i = 5; i <= 10; ++i)
    {
        const float y = 400.0f - 400.0f / 60.0f * (5.0f + 10.0f * (float) (i - 5));
        EXPECT_NEAR (bars.getBarValue (i), 1.0f - y / 200.0f, 1e-4f) << i;
    }
    EXPECT_EQ (bars.getBarValue (3), -1.0f);
    // A vertical move within one bar sets it to the current height.
    bars.mouseDrag (at (bars, 45, 100));
    EXPECT_FLOAT_EQ (bars.getBarValue (4), 0.5f);
    bars.mouseDrag (at (bars, 45, -30)); // above the editor: full
    EXPECT_FLOAT_EQ (bars.getBarValue (4), 1.0f);
    bars.mouseUp (at (bars, 47, -30));
    const std::vector<Range> expected { { 10, 10, false }, { 4, 10, false }, { 4, 4, false }, { 4, 4, false },
                                        { 4, 4, true } };
    EXPECT_EQ (ranges.heard, expected);

    // The right button neither paints nor reports, also at its release.
    ranges.heard.clear();
    bars.mouseDown (at (bars, 300, 50, kRight));
    bars.mouseDrag (at (bars, 310, 60, kRight));
    bars.mouseUp (at (bars, 310, 60, kRight));
    EXPECT_TRUE (ranges.heard.empty());
    EXPECT_EQ (bars.getBarValue (30), -1.0f);

    // The zoom stretches the bars: at 2 each bar is twenty pixels.
    bars.setZoom (2.0f);
    EXPECT_EQ (bars.barIndexAt (45), 2);
    bars.setZoom (0.0f); // refused: the zoom divides every position
    EXPECT_EQ (bars.getZoom(), 2.0f);
}

// The hover column is placed as each frame is drawn, over the bar under the
// last mouse point at the bars' present horizontal scale, so it follows a
// change of scale that comes with no mouse event.
TEST (LumaroBarEditor, TheHoverColumnCoversTheBarUnderTheMouse)
{
    BarEditor bars (60); // ten pixels a bar, 2/60 wide in the widget's -1..1 space
    bars.setBounds (0, 0, 600, 400);
    const auto& column = bars.getHoverColumn();
    juce::Image picture (juce::Image::ARGB, 600, 400, true);
    juce::Graphics g (picture);
    OpenGlWrapper wrapper (g);
    struct Case
    {
        const char* what;
        float zoom;
        int x; // -1: the mouse left
        float left, width;
    };
    const float bar = 2.0f / 60.0f;
    const Case cases[] = {
        { "bar 10", 1.0f, 105, 10.0f * bar - 1.0f, bar },
        { "bar 0", 1.0f, 3, -1.0f, bar },
        { "beyond the last bar", 1.0f, 640, 59.0f * bar - 1.0f, bar },
        { "gone: just left of bar 0", 1.0f, -1, -1.0f - bar, bar },
        { "zoomed: bar 5 spans 20 pixels", 2.0f, 105, 10.0f * bar - 1.0f, 2.0f * bar },
    };
    auto expectColumn = [&] (float left, float width) {
        EXPECT_NEAR (column.getQuadX (0), left, 1e-5f);
        EXPECT_NEAR (column.getQuadWidth (0), width, 1e-5f);
        EXPECT_FLOAT_EQ (column.getQuadY (0), -1.0f);
        EXPECT_FLOAT_EQ (column.getQuadHeight (0), 2.0f);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        bars.setZoom (c.zoom);
        if (c.x < 0)
        {
            bars.mouseExit (at (bars, 700, 50));
            EXPECT_EQ (bars.getLastMousePoint(), juce::Point<int> (-10, -10));
        }
        else
            bars.mouseMove (at (bars, c.x, 50));
        bars.render (wrapper, false);
        expectColumn (c.left, c.width);
    }

    // The bars' own horizontal scale changes under a still mouse: the next
    // frame puts the column over the bar now under it, as wide as a bar.
    bars.setZoom (1.0f);
    bars.mouseMove (at (bars, 105, 50));
    bars.render (wrapper, false);
    expectColumn (10.0f * bar - 1.0f, bar);
    struct Scale
    {
        float scale;
        int under;
    };
    for (const Scale s : { Scale { 2.0f, 5 }, Scale { 4.0f, 2 }, Scale { 0.5f, 21 } })
    {
        SCOPED_TRACE (s.scale);
        static_cast<BarRenderer&> (bars).setScale (s.scale);
        bars.render (wrapper, false);
        EXPECT_EQ (bars.barIndexAt (105), s.under);
        expectColumn ((float) s.under * s.scale * bar - 1.0f, s.scale * bar);
    }
}

TEST (LumaroBarEditor, TheMenuClearsPartsOfTheGraphOrRandomisesIt)
{
    constexpr int n = 20;
    BarEditor bars (n);
    bars.setBounds (0, 0, 200, 100);
    bars.setClearValue (-0.5f);
    BarRanges ranges;
    bars.addListener (&ranges);
    const auto menu = bars.createMenu();
    const std::vector<std::pair<int, std::string>> items { { 1, "Clear" },     { 3, "Clear Left" }, { 2, "Clear Right" },
                                                           { 5, "Clear Odd" }, { 4, "Clear Even" }, { 6, "Randomize" } };
    ASSERT_EQ (menu.size(), (int) items.size());
    for (int i = 0; i < menu.size(); ++i)
        EXPECT_EQ (std::make_pair (menu.items[(size_t) i].id, menu.items[(size_t) i].name), items[(size_t) i]);

    auto fill = [&] {
        for (int i = 0; i < n; ++i)
            bars.setBarValue (i, 0.75f);
    };
    // The press that opens the menu marks the bar the left and right clears keep.
    struct Case
    {
        int id, pressX;
        Range reported;
        std::vector<int> cleared;
    };
    const Case cases[] = {
        { BarEditor::kClear, 50, { 0, n - 1, true }, { 0, 5, 19 } },
        { BarEditor::kClearLeft, 55, { 0, 4, true }, { 0, 4 } },
        { BarEditor::kClearRight, 55, { 6, n - 1, true }, { 6, 19 } },
        { BarEditor::kClearOdd, 0, { 0, n - 1, true }, { 1, 19 } },
        { BarEditor::kClearEven, 0, { 0, n - 1, true }, { 0, 18 } },
        { BarEditor::kClearLeft, 3, { 0, -1, true }, {} }, // on bar 0: nothing to its left
        { BarEditor::kClearRight, 199, { n, n - 1, true }, {} }, // on the last bar: nothing to its right
    };
    for (const auto& c : cases)
    {
        fill();
        ranges.heard.clear();
        bars.mouseDown (at (bars, c.pressX, 50, kRight));
        bars.handleMenuChoice (c.id);
        EXPECT_EQ (ranges.heard, (std::vector<Range> { c.reported })) << c.id;
        int clearedCount = 0;
        for (int i = 0; i < n; ++i)
            clearedCount += bars.getBarValue (i) == -0.5f ? 1 : 0;
        for (int i : c.cleared)
            EXPECT_EQ (bars.getBarValue (i), -0.5f) << c.id << " bar " << i;
        if (c.id == BarEditor::kClearLeft || c.id == BarEditor::kClearRight)
        {
            EXPECT_EQ (bars.getBarValue (5), 0.75f) << "the pressed bar stays";
            if (! c.cleared.empty())
                EXPECT_EQ (clearedCount, c.cleared.back() - c.cleared.front() + 1);
            else
                EXPECT_EQ (clearedCount, 0);
        }
        if (c.id == BarEditor::kClearOdd || c.id == BarEditor::kClearEven)
            EXPECT_EQ (clearedCount, n / 2);
    }

    ranges.heard.clear();
    bars.handleMenuChoice (BarEditor::kRandomize);
    EXPECT_EQ (ranges.heard, (std::vector<Range> { { 0, n - 1, true } }));
    EXPECT_EQ (bars.getBarValue (0), -1.0f);
    std::vector<float> drawn;
    for (int i = 1; i < n; ++i)
    {
        drawn.push_back (bars.getBarValue (i));
        EXPECT_GE (drawn.back(), -1.0f);
        EXPECT_LT (drawn.back(), 1.0f);
    }
    std::sort (drawn.begin(), drawn.end());
    EXPECT_GT (std::unique (drawn.begin(), drawn.end()) - drawn.begin(), n / 2);
    ranges.heard.clear();
    bars.handleMenuChoice (42);
    EXPECT_TRUE (ranges.heard.empty());
}

namespace
{
// A wave source with one keyframe, its overlay laid out over three displays.
struct WaveOverlayBench
{
    WaveOverlayBench() : host (900, 700)
    {
        source.insertKeyframe (0);
        for (int i = 0; i < kWaveFrameSize; ++i)
            frame().samples[(size_t) i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / kWaveFrameSize);
        frame().toFrequencyDomain();
        host.addAndMakeVisible (overlay);
        overlay.setBounds (host.getLocalBounds());
        overlay.placeTimeDomainEditor ({ 0, 0, 512, 200 });
        overlay.placeAmplitudeEditor ({ 0, 200, 512, 200 });
        overlay.placePhaseEditor ({ 0, 400, 512, 200 });
        overlay.layoutControls ({ 0, 620, 900, 60 });
        overlay.addListener (&edits);
        overlay.setEditedComponent (&source);
    }
    WaveFrame& frame() { return *source.waveFrameAt (0); }

    brimvale::test::LumaroTestHost host;
    WaveSource source;
    WaveSourceOverlay overlay;
    Edits edits;
};
} // namespace

TEST (LumaroWaveSourceOverlay, AFocusedKeyframeLoadsIntoTheEditorsAndEditsWriteBackIntoIt)
{
    WaveOverlayBench b;
    auto& editor = b.overlay.getWaveformEditor();
    EXPECT_FALSE (editor.isVisible());
    // Without a keyframe, an edit changes nothing.
    const auto before = b.frame().samples;
    editor.handleMenuChoice (WaveSourceEditor::kClear);
    EXPECT_EQ (b.frame().samples, before);
    EXPECT_TRUE (b.edits.heard.empty());

    b.overlay.keyframeFocused (b.source.keyframe (0));
    EXPECT_TRUE (editor.isVisible() && b.overlay.getAmplitudeBars().isVisible() && b.overlay.getPhaseBars().isVisible());
    ASSERT_EQ (b.overlay.getCurrentFrame(), &b.frame());
    for (int i : { 0, 512, 1000 })
        EXPECT_EQ (editor.getValue (i), b.frame().samples[(size_t) i]);
    // The sine shows as harmonic 1: a bin of 512, the square root of a quarter.
    EXPECT_NEAR (b.overlay.getAmplitudeBars().getBarValue (1), 0.0f, 1e-3f);
    EXPECT_NEAR (b.overlay.getPhaseBars().getBarValue (1), -0.5f, 1e-3f);
    EXPECT_LT (b.overlay.getAmplitudeBars().getBarValue (7), -0.99f);

    // A drawn stroke goes into the keyframe's samples while the drag lasts,
    // then finishes at the release: from one intersection of the 6 by 4 grid
    // to the next.
    editor.mouseDown (at (editor, 256, 50));
    editor.mouseDrag (at (editor, 340, 52));
    editor.mouseUp (at (editor, 340, 52));
    const int first = editor.indexAt (256), last = editor.indexAt (341);
    EXPECT_EQ (first, 1024);
    EXPECT_FLOAT_EQ (b.frame().samples[1100], 0.5f);
    for (int i = first; i <= last; ++i)
        ASSERT_FLOAT_EQ (b.frame().samples[(size_t) i], editor.getValue (i)) << i;
    EXPECT_NE (b.frame().samples[(size_t) first + 10], before[(size_t) first + 10]);
    EXPECT_EQ (b.edits.heard, (std::vector<bool> { false, false, true }));
    // The spectrum follows the samples.
    WaveFrame check;
    check.samples = b.frame().samples;
    check.toFrequencyDomain();
    EXPECT_NEAR (std::abs (b.frame().spectrum[3] - check.spectrum[3]), 0.0f, 1e-2f);

    // A bar edit rebuilds the samples from both bar editors: cleared
    // amplitudes leave silence, shown at once in the waveform editor.
    b.edits.heard.clear();
    b.overlay.getAmplitudeBars().handleMenuChoice (BarEditor::kClear);
    for (int i : { 0, 300, 2047 })
    {
        EXPECT_NEAR (b.frame().samples[(size_t) i], 0.0f, 1e-6f);
        EXPECT_NEAR (editor.getValue (i), 0.0f, 1e-6f);
    }
    EXPECT_EQ (b.edits.heard, (std::vector<bool> { true }));

    // Focus gone: the editors hide and the frame is forgotten.
    b.overlay.keyframeFocused (nullptr);
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (b.overlay.getCurrentFrame(), nullptr);
}

TEST (LumaroWaveSourceOverlay, RebuiltWavesComeDownToFullScaleButAreNeverRaised)
{
    WaveOverlayBench b;
    b.overlay.keyframeFocused (b.source.keyframe (0));
    auto& amplitudes = b.overlay.getAmplitudeBars();
    auto& phases = b.overlay.getPhaseBars();
    // A bin with no energy shows the phase bars' clear value.
    WaveFrame probe;
    probe.spectrum[2] = { 0.0f, 2048.0f };
    b.overlay.loadBarsFromSpectrum (probe);
    EXPECT_FLOAT_EQ (phases.getBarValue (2), 0.5f);
    EXPECT_FLOAT_EQ (amplitudes.getBarValue (2), 1.0f);
    EXPECT_FLOAT_EQ (phases.getBarValue (5), WaveSourceOverlay::kPhaseClearValue);
    for (int i = 0; i < kWaveFrameBins; ++i)
    {
        amplitudes.setBarValue (i, i >= 1 && i <= 8 ? 1.0f : -1.0f);
        phases.setBarValue (i, 0.0f);
    }
    b.overlay.barRangeEdited (1, 8, true);
    EXPECT_NEAR (b.frame().getMaxZeroOffset(), 1.0f, 1e-5f);
    EXPECT_EQ (amplitudes.getBarValue (3), 1.0f) << "the bars stay as drawn";

    // A quiet harmonic stays quiet.
    for (int i = 1; i <= 8; ++i)
        amplitudes.setBarValue (i, i == 2 ? -0.9f : -1.0f);
    b.overlay.barRangeEdited (2, 2, true);
    WaveFrame quiet;
    quiet.spectrum[2] = std::polar (2048.0f * 0.05f * 0.05f, 0.0f);
    quiet.toTimeDomain();
    ASSERT_LT (quiet.getMaxZeroOffset(), 1.0f);
    EXPECT_NEAR (b.frame().getMaxZeroOffset(), quiet.getMaxZeroOffset(), 1e-6f);
}

TEST (LumaroWaveSourceOverlay, PaintingOneHarmonicKeepsTheOthersUnderThePowerScale)
{
    // Harmonics 1 and 200 at a quarter each: under the power scale harmonic
    // 200 (a bin of 256) shows as 2 sqrt (256 / 2048 x 200 / 5) - 1, far above the top.
    WaveOverlayBench b;
    for (int i = 0; i < kWaveFrameSize; ++i)
    {
        const double t = 2.0 * juce::MathConstants<double>::pi * i / kWaveFrameSize;
        b.frame().samples[(size_t) i] = (float) (0.25 * std::cos (t) + 0.25 * std::cos (200.0 * t));
    }
    b.frame().toFrequencyDomain();
    b.overlay.setPowerScale (true);
    b.overlay.keyframeFocused (b.source.keyframe (0));
    auto& amplitudes = b.overlay.getAmplitudeBars();
    EXPECT_NEAR (amplitudes.getBarValue (200), 2.0f * std::sqrt (5.0f) - 1.0f, 1e-3f);

    // One stroke on harmonic 600; every other harmonic comes back as it was.
    const int x = 300;
    ASSERT_EQ (amplitudes.barIndexAt (x), 600);
    amplitudes.mouseDown (at (amplitudes, x, 150));
    amplitudes.mouseUp (at (amplitudes, x, 150));
    EXPECT_LT (b.frame().getMaxZeroOffset(), 1.0f);
    EXPECT_NEAR (std::abs (b.frame().spectrum[1]), 256.0f, 0.5f);
    EXPECT_NEAR (std::abs (b.frame().spectrum[200]), 256.0f, 0.5f);
    EXPECT_NEAR (std::abs (b.frame().spectrum[600]), 2048.0f * 0.0625f / 120.0f, 0.05f);
    EXPECT_NEAR (b.frame().samples[0], 0.5f + 2.0f * 0.0625f / 120.0f * (float) std::cos (std::arg (b.frame().spectrum[600])), 1e-3f);

    // A stroke above the editor still stops at a full bar.
    amplitudes.mouseDown (at (amplitudes, x, -40));
    EXPECT_EQ (amplitudes.getBarValue (600), 1.0f);
    amplitudes.mouseUp (at (amplitudes, x, -40));
}

TEST (LumaroWaveSourceOverlay, StripControlsSetTheGridAndTheSourcesInterpolation)
{
    WaveOverlayBench b;
    EXPECT_EQ (b.overlay.getWaveformEditor().getGridX(), 6);
    EXPECT_EQ (b.overlay.getWaveformEditor().getGridY(), 4);
    b.overlay.getHorizontalGrid().setValue (9.0, juce::sendNotificationSync);
    b.overlay.getVerticalGrid().setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (b.overlay.getWaveformEditor().getGridX(), 9);
    EXPECT_EQ (b.overlay.getWaveformEditor().getGridY(), 2);
    EXPECT_TRUE (b.edits.heard.empty()) << "the grid never renders the table again";

    struct Case
    {
        int index, style, mode;
    };
    for (const auto& c : { Case { 1, 1, 0 }, Case { 2, 1, 1 }, Case { 3, 2, 0 }, Case { 4, 2, 1 }, Case { 0, 0, 0 } })
    {
        b.edits.heard.clear();
        b.overlay.getInterpolationSelector().setValue (c.index, juce::sendNotificationSync);
        EXPECT_EQ (b.source.interpolation_style, c.style) << c.index;
        EXPECT_EQ (b.source.interpolation, c.mode) << c.index;
        EXPECT_EQ (b.edits.heard, (std::vector<bool> { true })) << c.index;
    }

    // A Shepard tone source is edited the same way; another type is not taken.
    ShepardToneSource shepard;
    shepard.insertKeyframe (0);
    b.overlay.setEditedComponent (&shepard);
    EXPECT_EQ (b.overlay.getEditedSource(), &shepard);
    b.overlay.keyframeFocused (b.source.keyframe (0)); // another component's keyframe
    EXPECT_EQ (b.overlay.getCurrentFrame(), nullptr);
    b.overlay.keyframeFocused (shepard.keyframe (0));
    EXPECT_EQ (b.overlay.getCurrentFrame(), shepard.waveFrameAt (0));
    FileSource other;
    b.overlay.setEditedComponent (&other);
    EXPECT_EQ (b.overlay.getEditedSource(), &shepard);
    b.overlay.clearEditedComponent();
    EXPECT_EQ (b.overlay.getEditedSource(), nullptr);
    EXPECT_EQ (b.overlay.getCurrentFrame(), nullptr);
}

TEST (LumaroAudioFileViewer, DrawsTheSourcesPeaksAndReportsDrags)
{
    brimvale::test::LumaroTestHost host (600, 200);
    AudioFileViewer viewer;
    host.addAndMakeVisible (viewer);
    viewer.setBounds (0, 0, 512, 100); // outlines 80 high, 40 from the middle to the edge
    FileSource source;
    std::vector<float> audio (2560, 0.0f);
    for (int i = 0; i < 1280; ++i)
        audio[(size_t) i] = 0.5f; // the first half loud, the second silent
    source.loadAudio (audio.data(), (int) audio.size(), 44100);
    source.setWindowSize (256.0);

    // Without a source the outlines lie flat.
    viewer.updatePeaks();
    EXPECT_FLOAT_EQ (viewer.getTopOutline().getYAt (10), 40.0f);
    viewer.setFileSource (&source);
    viewer.setWindowPosition (0.5f);
    viewer.updatePeaks();
    EXPECT_FLOAT_EQ (viewer.getTopOutline().getYAt (10), 20.0f);
    EXPECT_FLOAT_EQ (viewer.getBottomOutline().getYAt (10), 60.0f);
    EXPECT_FLOAT_EQ (viewer.getTopOutline().getYAt (200), 40.0f);
    // The window (a tenth of the audio from the middle) shows brighter; a
    // fade of 0 still gives edges of 1/256 of the width.
    EXPECT_FLOAT_EQ (viewer.getTopOutline().getBoostLeft (140), 1.0f);
    EXPECT_FLOAT_EQ (viewer.getTopOutline().getBoostLeft (100), 0.0f);
    EXPECT_FLOAT_EQ (viewer.getTopOutline().getBoostLeft (200), 0.0f);

    struct Drags : AudioFileViewer::DragListener
    {
        void positionMovedByDrag (float delta, bool finished) override { heard.push_back ({ delta, finished }); }
        std::vector<std::pair<float, bool>> heard;
    } drags;
    viewer.addDragListener (&drags);
    viewer.mouseDown (at (viewer, 100, 50));
    viewer.mouseDrag (at (viewer, 151, 50));
    viewer.mouseUp (at (viewer, 151, 50));
    ASSERT_EQ (drags.heard.size(), 2u);
    EXPECT_FLOAT_EQ (drags.heard[0].first, 51.0f / 512.0f);
    EXPECT_FALSE (drags.heard[0].second);
    EXPECT_EQ (drags.heard[1], std::make_pair (0.0f, true));

    // A long file gives its first four seconds' worth of frames.
    brimvale::test::TemporaryFolder temp;
    const auto longFile = fileWith (temp, "long.wav", wavOf (cycles (200000, 100), 44100.0, 2));
    juce::String error;
    ASSERT_TRUE (viewer.readAudioFile (longFile, &error)) << error;
    EXPECT_EQ (viewer.getReadBuffer().getNumSamples(), AudioFileViewer::kMaxReadFrames);
    EXPECT_EQ (viewer.getReadBuffer().getNumChannels(), 2);
    EXPECT_DOUBLE_EQ (viewer.getFileSampleRate(), 44100.0);
}

// Any file a reader opens gives its first 176400 frames and its own rate:
// neither a rate far from the usual ones nor a file of gigabytes is refused
// or cut shorter, since only the start is read.
TEST (LumaroAudioFileViewer, AnyRateAndAnySizeGiveTheFirst176400Frames)
{
    brimvale::test::TemporaryFolder temp;
    auto withRate = [] (juce::MemoryBlock wav, uint32_t rate) {
        const size_t fmt = chunkAt (wav, "fmt ");
        putLe32 (wav, fmt + 12, rate);
        putLe32 (wav, fmt + 16, rate * 2); // 16-bit mono
        return wav;
    };
    const auto tone = cycles (200000, 100);
    const auto slow = fileWith (temp, "slow.wav", withRate (wavOf (tone), 500));
    const auto fast = fileWith (temp, "fast.wav", withRate (wavOf (tone), 1000000));

    // A recording longer than 2 GB (sparse: only its start holds data).
    auto huge = temp.folder.getChildFile ("huge.wav");
    {
        auto wav = wavOf (tone);
        const juce::int64 size = ((juce::int64) 1 << 31) + 4096;
        const size_t data = chunkAt (wav, "data");
        putLe32 (wav, 4, (uint32_t) (size - 8));
        putLe32 (wav, data + 4, (uint32_t) (size - (juce::int64) data - 8));
        huge.replaceWithData (wav.getData(), wav.getSize());
        std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t) size);
        ASSERT_EQ (huge.getSize(), size);
    }

    struct Case
    {
        const char* name;
        juce::File file;
        double rate;
    };
    const Case cases[] = { { "500 Hz", slow, 500.0 }, { "1 MHz", fast, 1000000.0 }, { "over 2 GB", huge, 44100.0 } };
    for (const auto& c : cases)
    {
        AudioFileViewer viewer;
        juce::String error;
        ASSERT_TRUE (viewer.readAudioFile (c.file, &error)) << c.name << ": " << error;
        EXPECT_EQ (viewer.getReadBuffer().getNumSamples(), 176400) << c.name;
        EXPECT_DOUBLE_EQ (viewer.getFileSampleRate(), c.rate) << c.name;
        EXPECT_NEAR (viewer.getReadBuffer().getSample (0, 25), 0.8f, 1e-3f) << c.name;
    }

    // The overlay hands the source the file's own rate.
    brimvale::test::LumaroTestHost host (1400, 300);
    FileSource source;
    source.insertKeyframe (0);
    FileSourceOverlay overlay;
    host.addAndMakeVisible (overlay);
    overlay.setBounds (host.getLocalBounds());
    overlay.layoutControls ({ 0, 200, 1400, 60 });
    overlay.setEditedComponent (&source);
    overlay.keyframeFocused (source.keyframe (0));
    juce::String error;
    ASSERT_TRUE (overlay.loadFile (slow, &error)) << error;
    EXPECT_EQ (source.getSampleBuffer().size, 176400);
    EXPECT_EQ (source.getSampleBuffer().sample_rate, 500);
}

namespace
{
struct FileOverlayBench
{
    FileOverlayBench() : host (1400, 300)
    {
        const auto tone = cycles (3000, 300);
        source.loadAudio (tone.data(), (int) tone.size(), 44100);
        source.setWindowSize (300.0);
        source.insertKeyframe (0);
        host.addAndMakeVisible (overlay);
        overlay.setBounds (host.getLocalBounds());
        overlay.layoutControls ({ 0, 200, 1400, 60 });
        overlay.addListener (&edits);
        overlay.setEditedComponent (&source);
        overlay.keyframeFocused (source.keyframe (0));
    }
    std::vector<float> audio() const
    {
        const auto& buffer = source.getSampleBuffer();
        return { buffer.data.begin() + 1, buffer.data.begin() + 1 + buffer.size };
    }

    brimvale::test::LumaroTestHost host;
    FileSource source;
    FileSourceOverlay overlay;
    Edits edits;
    brimvale::test::TemporaryFolder temp;
};
} // namespace

TEST (LumaroFileSourceOverlay, ShortSingleCycleFilesDroppedOnTheViewerImport)
{
    // A single 2048-sample cycle is the commonest wavetable file; the period
    // search must not read outside it.
    for (int length : { 2048, 1000 })
    {
        FileOverlayBench b;
        const auto file = fileWith (b.temp, "cycle.wav", wavOf (cycles (length, length)));
        ASSERT_TRUE (b.overlay.getViewer().isInterestedInFileDrag ({ file.getFullPathName() }));
        b.overlay.getViewer().filesDropped ({ file.getFullPathName() }, 10, 10);
        EXPECT_EQ (b.source.getSampleBuffer().size, length);
        EXPECT_NEAR (b.audio()[(size_t) length / 4], 0.8f, 1e-3f);
        EXPECT_GE (b.source.getWindowSize(), FileSource::kMinWindowSize);
        EXPECT_LE (b.source.getWindowSize(), FileSource::kMaxWindowSize);
        EXPECT_FALSE (b.edits.heard.empty());
        EXPECT_TRUE (b.edits.heard.back());
        // The start text is pulled inside the new audio.
        EXPECT_LE (b.overlay.getStartBox().getText().getDoubleValue(), std::max (0.0, length - b.source.getWindowSize()));
        WaveFrame frame;
        b.source.render (&frame, 0.0f);
        for (float s : frame.samples)
            ASSERT_TRUE (std::isfinite (s));
    }
}

TEST (LumaroFileSourceOverlay, HostileFilesAreRefusedAndTheOldAudioStays)
{
    FileOverlayBench b;
    const auto good = wavOf (cycles (400, 100));
    auto hugeHeader = good; // the data chunk claims 2 GB
    putLe32 (hugeHeader, chunkAt (hugeHeader, "data") + 4, 0x7fffffffu);
    auto manyChannels = wavOf (cycles (40000, 100), 44100.0, 2); // then 65535 channels in its header
    manyChannels[chunkAt (manyChannels, "fmt ") + 10] = manyChannels[chunkAt (manyChannels, "fmt ") + 11] = (char) 0xff;
    auto hugeLength = good; // the RIFF size and the data chunk far beyond the file
    putLe32 (hugeLength, 4, 0xfffffff0u);
    putLe32 (hugeLength, chunkAt (hugeLength, "data") + 4, 0x40000000u);
    auto negativeChunk = good; // a chunk before the sound whose length reads as negative
    {
        juce::MemoryOutputStream out;
        out.write (good.getData(), 12);
        out.write ("junk", 4);
        out.writeInt (-8);
        out.write ((const char*) good.getData() + 12, good.getSize() - 12);
        negativeChunk = out.getMemoryBlock();
    }
    juce::MemoryBlock truncated (good.getData(), 60);
    juce::MemoryBlock notSound ("this is no sound file at all", 28);

    struct Case
    {
        const char* name;
        const juce::MemoryBlock* data;
    };
    const Case cases[] = { { "65535 channels", &manyChannels }, { "negative chunk length", &negativeChunk },
                           { "truncated", &truncated },          { "not sound", &notSound } };
    const auto audioBefore = b.audio();
    const double windowBefore = b.source.getWindowSize();
    for (const auto& c : cases)
    {
        b.edits.heard.clear();
        const auto file = fileWith (b.temp, juce::String (c.name).replaceCharacter (' ', '_') + ".wav", *c.data);
        juce::String error;
        EXPECT_FALSE (b.overlay.loadFile (file, &error)) << c.name;
        EXPECT_TRUE (error.isNotEmpty()) << c.name;
        EXPECT_EQ (b.audio(), audioBefore) << c.name;
        EXPECT_EQ (b.source.getWindowSize(), windowBefore) << c.name;
        EXPECT_TRUE (b.edits.heard.empty()) << c.name;
    }
    EXPECT_FALSE (b.overlay.loadFile (b.temp.folder.getChildFile ("missing.wav")));
    EXPECT_EQ (b.audio(), audioBefore);

    // A header that claims gigabytes over a short take is a recording cut
    // short: the samples its bytes hold, never a buffer of the claim.
    for (const auto& c : { Case { "huge header", &hugeHeader }, Case { "huge length", &hugeLength } })
    {
        const auto file = fileWith (b.temp, juce::String (c.name).replaceCharacter (' ', '_') + ".wav", *c.data);
        juce::String error;
        EXPECT_TRUE (b.overlay.loadFile (file, &error)) << c.name << ": " << error;
        EXPECT_LE (b.audio().size(), c.data->getSize() / 2) << c.name;
    }
}

TEST (LumaroFileSourceOverlay, TheBoxesDragAndStylesWriteTheSourceAndItsKeyframe)
{
    FileOverlayBench b;
    auto* keyframe = b.overlay.getCurrentKeyframe();
    ASSERT_NE (keyframe, nullptr);
    auto& window = b.overlay.getWindowBox();
    struct WindowCase
    {
        const char* text;
        double size;
    };
    // A note name is one cycle of that note at the source's rate; any other
    // text that begins with a number is that number, held to the box's range.
    for (const auto& c : { WindowCase { "c4", 168.56 }, WindowCase { "0", 1.0 }, WindowCase { "-12", 1.0 },
                           WindowCase { "20000", 9999.9 }, WindowCase { "300 samples", 300.0 },
                           WindowCase { "-.5x", 1.0 }, WindowCase { "512", 512.0 } })
    {
        window.setText (c.text, false);
        b.overlay.textEditorReturnKeyPressed (window);
        EXPECT_NEAR (b.source.getWindowSize(), c.size, 0.01) << c.text;
    }
    window.setText ("wide", false); // neither: ignored, the box keeps its text
    b.overlay.textEditorReturnKeyPressed (window);
    EXPECT_EQ (b.source.getWindowSize(), 512.0);
    EXPECT_EQ (window.getText(), "wide");

    // Only a typed number is held to the box's range: the cycle of a low note
    // at a high rate is longer, and is taken whole.
    const auto tone = cycles (3000, 300);
    b.source.loadAudio (tone.data(), (int) tone.size(), 192000);
    window.setText ("c-1", false);
    b.overlay.textEditorReturnKeyPressed (window);
    EXPECT_NEAR (b.source.getWindowSize(), 192000.0 / 8.175799, 0.01);
    EXPECT_EQ (window.getText(), "23483.9");
    window.setText ("512", false);
    b.overlay.textEditorReturnKeyPressed (window);
    b.source.loadAudio (tone.data(), (int) tone.size(), 44100);

    // Start positions stay within the audio the window can cut.
    auto& start = b.overlay.getStartBox();
    for (const auto& [text, expected] : { std::pair<const char*, double> { "99999", 3000.0 - 512.0 }, { "-5", 0.0 },
                                          { "700", 700.0 } })
    {
        start.setText (text, false);
        b.overlay.textEditorFocusLost (start);
        EXPECT_DOUBLE_EQ (keyframe->start_position, expected) << text;
    }
    EXPECT_EQ (start.getText(), "700.0");

    // A drag across the viewer moves the start by that share of the range.
    b.edits.heard.clear();
    b.overlay.positionMovedByDrag (0.25f, false);
    EXPECT_NEAR (keyframe->start_position, 700.0 + 0.25 * (3000.0 - 512.0), 1e-3);
    b.overlay.positionMovedByDrag (5.0f, true);
    EXPECT_DOUBLE_EQ (keyframe->start_position, 3000.0 - 512.0);
    EXPECT_EQ (b.edits.heard, (std::vector<bool> { false, true }));

    b.edits.heard.clear();
    b.overlay.getFadeKnob().setValue (0.25, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (keyframe->window_fade, 0.25);
    b.overlay.getFadeStyle().setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (b.source.getFadeStyle(), 3);
    b.overlay.getPhaseStyle().setValue (2.0, juce::sendNotificationSync);
    const int seed = b.source.getRandomSeed();
    b.overlay.getPhaseStyle().setValue (1.0, juce::sendNotificationSync);
    b.overlay.getPhaseStyle().setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (b.source.getPhaseStyle(), 2);
    EXPECT_NE (b.source.getRandomSeed(), seed) << "choosing the random style again draws new phases";
    b.overlay.getNormalizeButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (b.source.getNormalizeMult());
    EXPECT_EQ (b.edits.heard, (std::vector<bool> { false, true, true, true, true, true }));
}
