// The card views of the two file players: the sampler's waveform (the picture
// of the sample, the shaded section, the markers, the view strip and its
// text, the view kept in the Zoom and View Pos knobs) and the multi-sample
// player's track list (rows, their texts, which is heard, tap to solo and x
// to remove).

#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "modules/physical/MultiSampleList.h"
#include "modules/physical/SamplerWaveformDisplay.h"

using namespace brimvale;
using namespace brimvale::test;
using brimvale::physical::MultiSampleList;
using brimvale::physical::MultiSampleModule;
using brimvale::physical::SamplerWaveformDisplay;

namespace
{
// +0.8 for the first half, -0.4 for the second: the picture shows a tall
// block above the middle, then a short one below it.
std::shared_ptr<juce::AudioBuffer<float>> step (int n)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (1, n);
    for (int i = 0; i < n; ++i)
        b->setSample (0, i, i < n / 2 ? 0.8f : -0.4f);
    return b;
}

std::unique_ptr<SynthModule> sampler (int n)
{
    auto m = createModule (getModuleRegistry(), "osc.sampler");
    m->prepare (48000.0);
    m->setEmbeddedSample (step (n), 48000.0);
    return m;
}

// The module's card content at 400 x 84, once its timer has looked at the module.
std::unique_ptr<juce::Component> waveformOf (SynthModule& m)
{
    auto content = m.createExtraContentComponent();
    EXPECT_NE (dynamic_cast<SamplerWaveformDisplay*> (content.get()), nullptr);
    content->setSize (400, m.getExtraContentHeight());
    EXPECT_TRUE (runMessagesUntilTimersRan (33));
    return content;
}

juce::Image paintOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paint (g);
    return image;
}

bool isCyan (juce::Colour c) { return c.getGreen() > 180 && c.getBlue() > 180 && c.getRed() < 60; }
} // namespace

// The sample as min/max columns (wave height 80: the middle at row 40, a full
// scale 38 rows), the part outside Start-End shaded, cyan markers at both
// ends and the view strip under it; a long sample drawn from its peaks looks
// the same.
TEST (SamplerWaveform, DrawsTheSampleTheSectionAndTheMarkers)
{
    BRIMVALE_NEEDS_DISPLAY ("the card view runs on the message loop");
    struct Case
    {
        int frames;
        const char* text;
    };
    for (const auto& c : { Case { 48000, "0:00.0 - 0:01.0  (wheel / Zoom knob: zoom, drag: slide)" },   // raw samples
                           Case { 960000, "0:00.0 - 0:20.0  (wheel / Zoom knob: zoom, drag: slide)" } }) // the peak cache
    {
        SCOPED_TRACE (c.frames);
        auto m = sampler (c.frames);
        m->setParameter ("start", 0.25f);
        m->setParameter ("end", 0.75f);
        auto view = waveformOf (*m);
        auto& display = dynamic_cast<SamplerWaveformDisplay&> (*view);
        EXPECT_EQ (display.getViewStart(), 0.0);
        EXPECT_EQ (display.getViewLength(), (double) c.frames);
        EXPECT_EQ (display.viewText(), c.text);

        const auto image = paintOf (display);
        // +0.8 reaches row 40 - 30.4; -0.4 row 40 + 15.2.
        EXPECT_GT (image.getPixelAt (150, 12).getRed(), 200) << "the positive half, inside the section";
        EXPECT_LT (image.getPixelAt (150, 50).getRed(), 30);
        EXPECT_GT (image.getPixelAt (250, 54).getRed(), 200) << "the negative half, inside the section";
        EXPECT_LT (image.getPixelAt (250, 25).getRed(), 30);
        const int shaded = image.getPixelAt (50, 25).getRed(), open = image.getPixelAt (150, 25).getRed();
        EXPECT_GT (shaded, 40) << "the shaded waveform still shows";
        EXPECT_LT (shaded, open / 2) << "before Start the picture is shaded";
        EXPECT_LT (image.getPixelAt (350, 54).getRed(), image.getPixelAt (250, 54).getRed() / 2) << "after End too";
        EXPECT_TRUE (isCyan (image.getPixelAt (99, 70))) << "the Start marker";
        EXPECT_TRUE (isCyan (image.getPixelAt (299, 70))) << "the End marker";
        EXPECT_FALSE (isCyan (image.getPixelAt (200, 70)));
        EXPECT_GT (image.getPixelAt (200, 82).getGreen(), image.getPixelAt (200, 82).getRed() + 40) << "the whole view in the strip";
    }

    // No sample: the card says so.
    auto empty = createModule (getModuleRegistry(), "osc.sampler");
    empty->prepare (48000.0);
    auto view = waveformOf (*empty);
    const auto image = paintOf (*view);
    int lit = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        lit += image.getPixelAt (x, 42).getRed() > 60 ? 1 : 0;
    EXPECT_GT (lit, 10) << "no sample loaded";
}

// A card opened on a stored view shows that view; a new file is shown whole
// and sets Zoom 1 and View Pos 0; Zoom 1000 still shows 64 samples.
TEST (SamplerWaveform, StoredViewComesBackAndANewFileIsShownWhole)
{
    BRIMVALE_NEEDS_DISPLAY ("the card view runs on the message loop");
    auto m = sampler (48000);
    m->setParameter ("viewZoom", 10.0f);
    m->setParameter ("viewPos", 0.25f);
    auto view = waveformOf (*m);
    auto& display = dynamic_cast<SamplerWaveformDisplay&> (*view);
    EXPECT_DOUBLE_EQ (display.getViewLength(), 4800.0);
    EXPECT_DOUBLE_EQ (display.getViewStart(), (48000.0 - 4800.0) * 0.25);
    EXPECT_EQ (display.viewText().indexOf ("wheel"), -1) << "the hint shows only with the whole sample in view";
    // The view lies in the positive half: every column shows the tall block.
    EXPECT_GT (paintOf (display).getPixelAt (350, 12).getRed(), 200);

    m->setEmbeddedSample (step (96000), 48000.0);
    ASSERT_TRUE (runMessagesUntilTimersRan (33));
    EXPECT_EQ (display.getViewStart(), 0.0);
    EXPECT_EQ (display.getViewLength(), 96000.0);
    EXPECT_EQ (m->getKnobValue ("viewZoom"), 1.0f);
    EXPECT_EQ (m->getKnobValue ("viewPos"), 0.0f);

    auto small = sampler (1000);
    small->setParameter ("viewZoom", 1000.0f);
    auto smallView = waveformOf (*small);
    EXPECT_EQ (dynamic_cast<SamplerWaveformDisplay&> (*smallView).getViewLength(), 64.0);
}

// Dragging a marker sets Start or End (held inside the file); the wheel zooms
// around the pointer, a sideways gesture slides, a double click shows all, and
// the knobs follow the picture.
TEST (SamplerWaveform, MarkersAndGesturesSetTheKnobs)
{
    BRIMVALE_NEEDS_DISPLAY ("mouse events need the desktop");
    auto m = sampler (48000);
    m->setParameter ("start", 0.25f);
    m->setParameter ("end", 0.75f);
    auto view = waveformOf (*m);
    auto& d = dynamic_cast<SamplerWaveformDisplay&> (*view);
    const auto at = [&d] (float x, float downX) { return mouseEvent (d, { x, 40.0f }, { downX, 40.0f }); };

    d.mouseDown (at (100.0f, 100.0f)); // on the Start marker (x 100)
    d.mouseDrag (at (300.0f, 100.0f));
    EXPECT_NEAR (m->getKnobValue ("start"), 36000.0f / 47999.0f, 1e-5f);
    d.mouseDrag (at (-50.0f, 100.0f));
    EXPECT_EQ (m->getKnobValue ("start"), 0.0f) << "not before the file's first sample";
    d.mouseUp (at (-50.0f, 100.0f));
    EXPECT_EQ (m->getKnobValue ("end"), 0.75f);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    d.mouseWheelMove (at (200.0f, 200.0f), wheel);
    EXPECT_DOUBLE_EQ (d.getViewLength(), 24000.0);
    EXPECT_DOUBLE_EQ (d.getViewStart(), 12000.0) << "the sample under the pointer stays under it";
    EXPECT_EQ (m->getKnobValue ("viewZoom"), 2.0f);
    EXPECT_EQ (m->getKnobValue ("viewPos"), 0.5f);

    wheel.deltaX = 0.5f;
    wheel.deltaY = 0.1f;
    d.mouseWheelMove (at (200.0f, 200.0f), wheel);
    EXPECT_DOUBLE_EQ (d.getViewLength(), 24000.0) << "a sideways gesture slides";
    EXPECT_NEAR (d.getViewStart(), 12000.0 - 0.1 * 24000.0 * 0.5, 1e-3);

    d.mouseDown (at (200.0f, 200.0f)); // away from the markers: a slide
    d.mouseDrag (at (300.0f, 200.0f));
    EXPECT_NEAR (d.getViewStart(), 10800.0 - 100.0 * 24000.0 / 400.0, 1e-3);
    d.mouseUp (at (300.0f, 200.0f));

    d.mouseDoubleClick (at (10.0f, 10.0f));
    EXPECT_EQ (d.getViewLength(), 48000.0);
    EXPECT_EQ (m->getKnobValue ("viewZoom"), 1.0f);
}

//==============================================================================
namespace
{
std::shared_ptr<juce::AudioBuffer<float>> silence (int channels, int frames)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    b->clear();
    return b;
}

std::unique_ptr<MultiSampleModule> playerWithTwoTracks()
{
    auto m = createModule (getModuleRegistry(), "osc.multisample");
    auto* player = dynamic_cast<MultiSampleModule*> (m.get());
    EXPECT_NE (player, nullptr);
    m.release();
    std::unique_ptr<MultiSampleModule> owned (player);
    owned->prepare (48000.0);
    owned->setTrack (1, { silence (2, 3 * 48000), 48000.0, "take two.wav" });
    owned->setTrack (4, { silence (1, 187 * 1000), 1000.0, juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f stem.flac") });
    return owned;
}

// Rows are (4, 6 + 26 i, W - 8, 23): a point inside row i.
juce::Point<float> inRow (int i, float x) { return { x, 6.0f + 26.0f * (float) i + 11.0f }; }
} // namespace

TEST (MultiSampleList, RowsShowEachTrackAndWhichIsHeard)
{
    BRIMVALE_NEEDS_DISPLAY ("the card view runs on the message loop");
    auto player = playerWithTwoTracks();
    auto content = player->createExtraContentComponent();
    auto* list = dynamic_cast<MultiSampleList*> (content.get());
    ASSERT_NE (list, nullptr);
    list->setSize (300, player->getExtraContentHeight());
    EXPECT_EQ (list->getHeight(), 222);

    struct Expected
    {
        int row;
        bool hasFile, active;
        const char *number, *length, *name;
    };
    const Expected rows[] = { { 0, false, false, "1", "", "tap to load a file" },
                              { 1, true, true, "2", "0:03", "take two.wav" },
                              { 4, true, true, "5", "3:07", "Gr\xc3\xbc\xc3\x9f stem.flac" },
                              { 7, false, false, "8", "", "tap to load a file" } };
    for (const auto& e : rows)
    {
        SCOPED_TRACE (e.row);
        const auto r = list->row (e.row);
        EXPECT_EQ (r.bounds, juce::Rectangle<int> (4, 6 + 26 * e.row, 292, 23));
        EXPECT_EQ (r.removeBox, juce::Rectangle<int> (270, 6 + 26 * e.row, 26, 23));
        EXPECT_EQ (r.hasFile, e.hasFile);
        EXPECT_EQ (r.active, e.active);
        EXPECT_FALSE (r.soloed);
        EXPECT_EQ (r.number, e.number);
        EXPECT_EQ (r.length, e.length);
        EXPECT_EQ (r.name, juce::String::fromUTF8 (e.name));
    }

    // A heard row is darker than an empty one; the longest track's bar runs
    // across its row, the short one's stops near the start.
    auto image = paintOf (*list);
    const auto alphaAt = [&image] (int row, int x) { return image.getPixelAt (x, 6 + 26 * row + 11).getAlpha(); };
    EXPECT_NEAR (alphaAt (0, 150), 0.24 * 255, 2);
    EXPECT_NEAR (alphaAt (1, 150), 0.42 * 255, 2);
    const auto brightness = [&image] (int row, int x) { return image.getPixelAt (x, 6 + 26 * row + 11).getBrightness(); };
    EXPECT_GT (brightness (4, 150), brightness (1, 150) + 0.1f) << "the 187 s bar reaches the middle";
    EXPECT_GT (brightness (1, 7), brightness (1, 150) + 0.1f) << "the 3 s bar covers its start";

    // Tapping a loaded row solos it; the other one is no longer heard.
    const auto tap = [&list] (juce::Point<float> p) { list->mouseUp (mouseEvent (*list, p, p)); };
    tap (inRow (1, 150.0f));
    EXPECT_EQ (player->getKnobValue ("track"), 2.0f);
    EXPECT_TRUE (list->row (1).soloed);
    EXPECT_TRUE (list->row (1).active);
    EXPECT_FALSE (list->row (4).active);
    image = paintOf (*list);
    EXPECT_NEAR (alphaAt (4, 200), 0.24 * 255, 30) << "an unheard row is drawn light";
    tap (inRow (1, 150.0f));
    EXPECT_EQ (player->getKnobValue ("track"), 0.0f) << "the second tap returns to All";

    // The gap between rows, and a drag, do nothing.
    tap ({ 150.0f, 6.0f + 26.0f + 24.0f });
    list->mouseUp (mouseEvent (*list, inRow (4, 150.0f), inRow (4, 100.0f), juce::ModifierKeys::leftButtonModifier,
                               juce::MouseInputSource::defaultPressure, true));
    EXPECT_EQ (player->getKnobValue ("track"), 0.0f);

    // The x at the right removes the file.
    tap (inRow (4, 285.0f));
    EXPECT_EQ (player->getTrack (4).buffer, nullptr);
    EXPECT_FALSE (list->row (4).hasFile);
    EXPECT_EQ (list->row (4).name, "tap to load a file");
    EXPECT_NE (player->getTrack (1).buffer, nullptr);
}
