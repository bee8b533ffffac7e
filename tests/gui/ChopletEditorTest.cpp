// Choplet's window and waveform: the layout, the status line, the hint that
// follows the click mode, the mouse rules of the display (bars before
// markers, delete, add, audition, the random stream), the slices' numbers and
// notes beside their lines, the drop target, the knob look at its limits, and
// the editor in the card's full-size view.

#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "hosted/choplet/ChopletEditor.h"
#include "hosting/HostedPluginModule.h"

#include <set>
#include <tuple>

using namespace brimvale::test;
using brvl_choplet::ChopletAudioProcessor;

namespace
{
std::shared_ptr<juce::AudioBuffer<float>> clicks (int frames, const std::vector<int>& at)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (1, frames);
    b->clear();
    for (const int s : at)
        for (int i = 0; i < 64; ++i)
            b->setSample (0, s + i, 0.8f * std::exp (-i / 12.0f) * (i % 2 == 0 ? 1.0f : -0.6f));
    return b;
}

void setParam (ChopletAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

juce::AudioProcessorEditor* findEditor (juce::Component& c)
{
    if (auto* e = dynamic_cast<juce::AudioProcessorEditor*> (&c))
        return e;
    for (auto* child : c.getChildren())
        if (auto* e = findEditor (*child))
            return e;
    return nullptr;
}

int coloursIn (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}
} // namespace

TEST (ChopletEditor, LaysOutAndReportsTheSlices)
{
    ChopletAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> base (p.createEditor());
    auto* editor = dynamic_cast<brvl_choplet::ChopletAudioProcessorEditor*> (base.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 450);
    EXPECT_EQ (editor->waveform.getBounds(), juce::Rectangle<int> (10, 70, 780, 200));
    EXPECT_EQ (editor->knobs[4].getBounds(), juce::Rectangle<int> (495, 305, 100, 120));
    EXPECT_EQ (editor->exportButton.getBounds(), juce::Rectangle<int> (620, 392, 160, 34));
    EXPECT_EQ (editor->statusLabel.getText(), "No sample loaded");

    std::vector<int> at;
    for (int k = 0; k < 16; ++k)
        at.push_back (6000 + 6000 * k);
    p.setSample (clicks (102000, at), 48000.0, {});
    editor->analyzeButton.onClick();
    EXPECT_EQ (editor->statusLabel.getText(), "16 slices detected (C2-D#3)");

    // A drag end of the strength knob asks for one re-analysis, run by the timer.
    p.removeSlice (0);
    editor->knobs[2].onDragEnd();
    EXPECT_TRUE (editor->reanalyzeRequested);
    editor->timerCallback();
    EXPECT_FALSE (editor->reanalyzeRequested);
    EXPECT_EQ (p.getSlices().size(), 16u);

    // The end-mode box applies its new choice to the slices.
    const auto before = p.slicesToString();
    editor->endModeBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (p.rawValue ("sliceEndMode"), 0.0f);
    EXPECT_EQ (p.slicesToString(), before);

    // The window draws more than a flat fill, in either click mode.
    for (const float mode : { 0.0f, 1.0f })
    {
        setParam (p, "interactionMode", mode);
        EXPECT_GT (coloursIn (editor->createComponentSnapshot (editor->getLocalBounds())), 40);
    }
}

TEST (ChopletWaveform, MouseRulesEditAndAudition)
{
    ChopletAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    p.setSample (clicks (80000, {}), 48000.0, {});
    p.slicesFromString ("20000:1,40000:1");
    brvl_choplet::WaveformDisplay d (p);
    d.setSize (808, 200); // W = 800: 100 frames a pixel

    // A press near a region bar starts a bar drag before any marker.
    d.pressAt (6, false, 1);
    EXPECT_TRUE (d.draggingRegionStart);
    d.dragTo (404);
    EXPECT_NEAR (p.rawValue ("regionStart"), 0.5f, 1e-6f);
    d.release();
    setParam (p, "regionStart", 0.0f);

    // A marker: a drag moves it by index, a right press deletes it.
    EXPECT_EQ (d.markerX (0), 204);
    d.pressAt (206, false, 1);
    EXPECT_EQ (d.draggedSlice, 0);
    d.dragTo (504); // past slice 1: the list re-sorts
    EXPECT_EQ (p.slicesToString(), "40000:1,50000:1");
    d.release();
    d.pressAt (504, true, 1);
    EXPECT_EQ (p.slicesToString(), "40000:1");

    // Add mode: only the second press of a double click adds.
    d.pressAt (104, false, 1);
    EXPECT_EQ (p.getSlices().size(), 1u);
    d.pressAt (104, true, 2);
    EXPECT_EQ (p.slicesToString(), "10000:1,40000:1");

    // Play mode: a click plays the slice under the pointer, a double click
    // runs the random stream, and single clicks wait while it runs.
    setParam (p, "interactionMode", 1.0f);
    d.pressAt (304, false, 1);
    EXPECT_TRUE (p.isSlicePlaying (0));
    d.pressAt (50, false, 1); // left of the first slice
    d.pressAt (304, false, 2);
    EXPECT_TRUE (p.isRandomStreamActive());
    p.stopSlice (0);
    d.pressAt (304, false, 1);
    EXPECT_FALSE (p.isSlicePlaying (0));
    d.pressAt (304, false, 2);
    EXPECT_FALSE (p.isRandomStreamActive());

    // Too narrow to draw: the mouse does nothing.
    d.setSize (6, 200);
    d.pressAt (3, false, 2);
    EXPECT_FALSE (d.draggingRegionStart);

    // The drop target takes the listed extensions, exactly as written.
    EXPECT_TRUE (d.isInterestedInFileDrag ({ "/a/b.txt", "/a/loop.wav" }));
    EXPECT_FALSE (d.isInterestedInFileDrag ({ "/a/LOOP.WAV" }));
}

TEST (ChopletWaveform, PaintsLoopMarkersAndTheEmptyHint)
{
    ChopletAudioProcessor p;
    brvl_choplet::WaveformDisplay d (p);
    d.setSize (780, 200);
    EXPECT_EQ (d.createComponentSnapshot (d.getLocalBounds()).getPixelAt (8, 8).getARGB(), 0xff1a6633u);
    p.setSample (clicks (96000, { 6000, 30000, 54000, 78000 }), 48000.0, {});
    ASSERT_EQ (p.getSlices().size(), 4u);
    const auto image = d.createComponentSnapshot (d.getLocalBounds());
    // The first marker is lime, the others orange.
    const int x0 = d.markerX (0), x1 = d.markerX (1);
    EXPECT_EQ (image.getPixelAt (x0, 100).getGreen(), 255);
    EXPECT_EQ (image.getPixelAt (x0, 100).getRed(), 0);
    EXPECT_EQ (image.getPixelAt (x1, 100).getARGB(), 0xffffa500u);
}

// Every enabled slice draws its line, its number and its note, however close
// it stands to the one before; a disabled slice draws none of them.
TEST (ChopletWaveform, DrawsEverySlicesLineNumberAndNote)
{
    ChopletAudioProcessor p;
    brvl_choplet::WaveformDisplay d (p);
    d.setSize (780, 200); // W = 772: 100 frames a pixel
    p.setSample (clicks (77200, {}), 48000.0, {});
    // Pixels of orange text in a box beside the marker line at x + 4 (two
    // pixels wide, on columns x + 3 and x + 4).
    const auto inked = [] (const juce::Image& image, int x, int left, int top, int width, int height) {
        int count = 0;
        for (int y = top; y < top + height; ++y)
            for (int px = left; px < left + width; ++px)
                if ((px < x + 3 || px > x + 4) && image.getPixelAt (px, y).getRed() > 100)
                    ++count;
        return count;
    };
    const auto slicesEvery = [] (int count, int pixels, const juce::String& extra = {}) {
        juce::StringArray items;
        for (int i = 0; i < count; ++i)
            items.add (juce::String (i * pixels * 100 + 1000) + ":1");
        return items.joinIntoString (",") + extra;
    };

    // 32 slices 24 pixels apart, 48 slices 16 apart: every number, and the
    // note of every slice on a key.
    for (const auto& [count, pixels, notes] : std::vector<std::tuple<int, int, bool>> { { 32, 24, true }, { 48, 16, false } })
    {
        SCOPED_TRACE (juce::String (count) + " slices");
        p.slicesFromString (slicesEvery (count, pixels));
        ASSERT_EQ ((int) p.getSlices().size(), count);
        const auto image = d.createComponentSnapshot (d.getLocalBounds());
        for (int i = 1; i < count; ++i)
        {
            const int x = d.markerX (i) - 4;
            EXPECT_EQ (image.getPixelAt (x + 4, 100).getARGB(), 0xffffa500u) << "line of slice " << i;
            EXPECT_GT (inked (image, x, x - 4, 9, 16, 15), 0) << "number of slice " << i;
            if (notes)
                EXPECT_GT (inked (image, x, x - 9, 200 - 24, 26, 15), 0) << "note of slice " << i;
        }
    }

    // A slice in the same pixel column as the one before still draws its
    // number and note over it.
    p.slicesFromString ("10000:1,20000:1");
    const auto two = d.createComponentSnapshot (d.getLocalBounds());
    p.slicesFromString ("10000:1,20000:1,20040:1");
    ASSERT_EQ (d.markerX (2), d.markerX (1));
    const auto three = d.createComponentSnapshot (d.getLocalBounds());
    const int x = d.markerX (1) - 4;
    EXPECT_GT (inked (three, x, x - 4, 9, 16, 15), inked (two, x, x - 4, 9, 16, 15)) << "a 3 over the 2";
    EXPECT_GT (inked (three, x, x - 9, 200 - 24, 26, 15), inked (two, x, x - 9, 200 - 24, 26, 15)) << "D2 over C#2";

    // A disabled slice draws nothing.
    p.slicesFromString ("10000:1,20000:0");
    const auto disabled = d.createComponentSnapshot (d.getLocalBounds());
    p.slicesFromString ("10000:1");
    const auto one = d.createComponentSnapshot (d.getLocalBounds());
    for (int y = 0; y < 200; ++y)
        for (int px = 0; px < 780; ++px)
            ASSERT_EQ (disabled.getPixelAt (px, y), one.getPixelAt (px, y)) << px << ", " << y;
}

// A slice's line runs the display's height: its number at the top and its
// note at the bottom stand beside it, their letters clear of every line,
// playing or not.
TEST (ChopletWaveform, TheSlicesNumbersAndNotesStandBesideTheirLines)
{
    ChopletAudioProcessor p;
    brvl_choplet::WaveformDisplay d (p);
    d.setSize (780, 200);
    p.setSample (clicks (96000, { 6000, 30000, 54000, 78000 }), 48000.0, {});
    ASSERT_EQ (p.getSlices().size(), 4u);
    const auto marks = paintMarks (d);
    std::vector<juce::Rectangle<float>> lines;
    for (const auto& m : marks)
        if (! m.glyph && m.area.getWidth() <= 3.0f && m.area.getHeight() > 100.0f)
            lines.push_back (m.area);
    ASSERT_GE (lines.size(), 4u) << "the slices' lines";
    int letters = 0;
    for (const auto& glyph : glyphAreas (marks))
    {
        ++letters;
        for (const auto& line : lines)
            EXPECT_FALSE (glyph.intersects (line.expanded (1.0f))) << glyph.toString() << " on " << line.toString();
    }
    EXPECT_GE (letters, 4 + 8) << "four numbers and four notes";
}

TEST (ChopletKnobLook, DrawsAtEitherEndAndWhenTiny)
{
    brvl_choplet::CustomKnobLookAndFeel look;
    juce::Slider s;
    for (const auto& [w, h, p] : std::vector<std::tuple<int, int, float>> { { 100, 120, 0.0f }, { 100, 120, 1.0f }, { 20, 10, 0.5f } })
    {
        juce::Image image (juce::Image::ARGB, 100, 120, true);
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, w, h, p, -2.4f, 2.4f, s);
        const int cx = 10 + juce::jmax (0, w - 20) / 2, cy = 10 + juce::jmax (0, h - 20) / 2;
        EXPECT_GT (image.getPixelAt (cx, cy).getAlpha(), 0);
    }
}

TEST (ChopletEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.choplet", 100, 100);
    ASSERT_GT (card, 0);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    if (auto* c = dynamic_cast<ChopletAudioProcessor*> (hosted->getHostedProcessor().get()))
        c->setSample (clicks (96000, { 6000, 30000, 54000, 78000 }), 48000.0, {});
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    auto* editor = findEditor (*e.fullView);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 450);
    EXPECT_GT (coloursIn (e.fullView->createComponentSnapshot (e.fullView->getLocalBounds())), 40);
}
