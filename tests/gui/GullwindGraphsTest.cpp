// Gullwind's editor displays and its WAVES page: the filter curve's levels,
// the envelope's points, the LFO's curve, the chain's boxes and labels, the
// wave view's text, the strips of the choice and knob controls,
// the graphs in their places on each page, and the page's buttons, sample
// strip and actions (an audition outliving its processor included).

#include "../HostedTestSupport.h"
#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/gullwind/canvas/GullwindStageModules.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosted/gullwind/interface/GullwindEditor.h"
#include "hosted/gullwind/interface/GullwindGraphs.h"
#include "hosted/gullwind/interface/GullwindLookAndFeel.h"
#include "hosted/gullwind/interface/GullwindWaveBankPage.h"
#include "hosted/gullwind/interface/GullwindWidgets.h"

#include <cmath>

using namespace brimvale::test;
using brvl_gullwind::GullwindAudioProcessor;
using brvl_gullwind::GullwindAudioProcessorEditor;
namespace gwnd = brvl_gullwind::gwnd;
namespace gwndui = brvl_gullwind::gwndui;

namespace
{
// Takes the value in the parameter's own units and normalises it, because setValueNotifyingHost
// expects 0 to 1. The assertion for an unknown id leaves this helper only, so the calling test is
// marked failed but carries on.
void setRaw (GullwindAudioProcessor& p, const juce::String& id, float raw)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

// Looks at direct children only, in child order, and matches derived types too, so asking for
// gwndui::Graph also finds a subclass such as EgGraph. The pointers are borrowed and die with the
// component, so collect them again after a page has been rebuilt.
template <typename T>
std::vector<T*> childrenOf (juce::Component& c)
{
    std::vector<T*> found;
    for (auto* child : c.getChildren())
        if (auto* t = dynamic_cast<T*> (child))
            found.push_back (t);
    return found;
}

// The caption must match exactly, which is how the tests tell "LOAD FILE" from "LOAD FILE > U1".
// Returns null when no direct child button carries the text.
juce::TextButton* buttonOf (juce::Component& page, const juce::String& text)
{
    for (auto* b : childrenOf<juce::TextButton> (page))
        if (b->getButtonText() == text)
            return b;
    return nullptr;
}

// 110250 samples at 44100 Hz make 2.5 s, the length the wave view and the sample strip are
// expected to print as "2.50 S". The sine peaks at 0.5 and turns about 351 times a second.
gwnd::SamplePtr testSample()
{
    auto sample = std::make_shared<gwnd::SampleData>();
    sample->samples.resize (110250);
    for (size_t i = 0; i < sample->samples.size(); ++i)
        sample->samples[i] = 0.5f * std::sin (0.05f * (float) i);
    sample->sampleRate = 44100.0;
    sample->contentId = "graphs-test";
    sample->name = "Tin Bowl";
    return sample;
}

// User slots are numbered after the catalogue's waves, so the zero-based slot n is wave
// catalogueSize + n. With the tests' one-based labels, catalogueSize + 4 is "USER 5".
const int catalogueSize = (int) gwnd::getWaveCatalogue().size();

// Counts pixels with any opacity, the comparison adding 1 or 0. It tells drawn from empty only if
// the image began cleared, so callers pass true as the last argument of juce::Image.
int paintedPixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0;
    return n;
}
} // namespace

TEST (GullwindGraphs, TheFilterCurveFollowsTheLayerFilter)
{
    // Resonant low-pass wide open: flat at the left, about -9.6 dB at 20 kHz.
    EXPECT_NEAR (gwndui::filterGraphLevel (0, 99, 0, 0, 20.0), 0.0, 0.05);
    EXPECT_NEAR (gwndui::filterGraphLevel (0, 99, 0, 0, 20000.0), -9.6, 0.3);

    // Full resonance at cutoff step 50 (about 806 Hz) peaks near +20.8 dB and
    // reaches the floor toward the right edge.
    double peak = -100.0, peakF = 0.0;
    // The steps are equal ratios: 20 Hz at i = 0, about 632 Hz at i = 60 and 20 kHz at i = 120.
    // Neighbours lie about 6 % apart, which is why the peak's frequency gets a tolerance of 80 Hz;
    // the nearest point to the corner, i = 64, is about 796 Hz.
    for (int i = 0; i <= 120; ++i)
    {
        const double f = 20.0 * std::pow (1000.0, i / 120.0), level = gwndui::filterGraphLevel (0, 50, 0, 99, f);
        // The starting peak of -100 lies below the -48 floor, so the first point replaces it. Of
        // equal levels the lowest frequency is kept.
        if (level > peak)
            peak = level, peakF = f;
    }
    EXPECT_NEAR (peak, 20.8, 0.5);
    EXPECT_NEAR (peakF, 800.0, 80.0);
    // An exact comparison works here because the level is held at the floor instead of being
    // computed close to it.
    EXPECT_EQ (gwndui::filterGraphLevel (0, 50, 0, 99, 20000.0), -48.0);

    // A high-pass corner above the low-pass corner keeps everything down.
    for (int i = 0; i <= 120; ++i)
        EXPECT_LT (gwndui::filterGraphLevel (1, 40, 60, 0, 20.0 * std::pow (1000.0, i / 120.0)), -23.0) << i;
}

TEST (GullwindGraphs, EnvelopePointsPutThePlateauBeforeTheLastSegment)
{
    GullwindAudioProcessor p;
    const float w = 476.0f, h = 158.0f;
    // Repeats the graph's horizontal scale by hand: the plateau counts as 40 units, a segment as 6
    // + 0.85 per time step, and together they fill the width less 12 pixels. For one segment of
    // time 20 that is 40 + 23 = 63 units, so 464 / 63 gives about 7.37 pixels a unit.
    const auto scaleFor = [&] (std::initializer_list<int> times) {
        float total = 40.0f;
        for (int t : times)
            total += 6.0f + 0.85f * (float) t;
        return (w - 12.0f) / total;
    };

    // One segment rising from the lowest level to the highest puts the start and end points on the
    // bottom and top edges of the drawing area.
    setRaw (p, "pegStart", -99.0f);
    setRaw (p, "pegAttackT", 20.0f);
    setRaw (p, "pegAttack", 99.0f);
    gwndui::EgGraph one (p.apvts, "pegStart", { { "pegAttackT", "pegAttack" } }, true);
    const auto points = one.pointsFor (w, h);
    ASSERT_EQ (points.size(), 3u) << "start, plateau, segment end";
    const float s = scaleFor ({ 20 });
    EXPECT_FLOAT_EQ (points[0].x, 7.0f);
    // With the scale above the plateau runs from x = 7 to about 301.6, and the segment's 23 units
    // end at 471, 5 pixels short of the right edge.
    EXPECT_FLOAT_EQ (points[1].x, 7.0f + 40.0f * s) << "the plateau comes first";
    EXPECT_FLOAT_EQ (points[1].y, points[0].y);
    EXPECT_FLOAT_EQ (points[2].x, points[1].x + s * 23.0f);
    EXPECT_FLOAT_EQ (points[0].y, h - 5.0f) << "-99 at the bottom of a bipolar range";
    EXPECT_FLOAT_EQ (points[2].y, 7.0f) << "99 at the top";
    // For h = 158 the levels span y = 153 at the bottom to y = 7 at the top, so zero lands at 153
    // - 73 = 80.
    EXPECT_FLOAT_EQ (one.levelY (0.0f, h), (h - 5.0f) - (h - 12.0f) * 0.5f) << "zero sits at mid height";

    // Without segments there is nothing to hold before, so the plateau is left out too and the
    // start point stands alone.
    gwndui::EgGraph none (p.apvts, "pegStart", {}, false);
    EXPECT_EQ (none.pointsFor (w, h).size(), 1u);

    // The amp envelope: four segments, the release falling to the fixed 0.
    auto amp = gwndui::makeEnvelopeGraph (p.apvts, 1, 0);
    // Four segments give six points: the start, three segment ends, the plateau's end and the
    // release's end. The plateau therefore joins points 3 and 4, which must share a height.
    ASSERT_EQ (amp->segments.size(), 4u);
    EXPECT_FALSE (amp->bipolar);
    const auto ampPoints = amp->pointsFor (w, h);
    ASSERT_EQ (ampPoints.size(), 6u);
    EXPECT_FLOAT_EQ (ampPoints.back().y, h - 5.0f);
    EXPECT_FLOAT_EQ (ampPoints[4].y, ampPoints[3].y) << "the sustain plateau";
    // The envelope comes before the layer in these arguments: (0, 1) is envelope 0 of layer 1, as
    // the start parameter's id on the next line confirms, while (1, 0) above is the amp envelope
    // of layer 0.
    EXPECT_TRUE (gwndui::makeEnvelopeGraph (p.apvts, 0, 1)->bipolar);
    EXPECT_EQ (gwndui::makeEnvelopeGraph (p.apvts, 0, 1)->startLevelParamId, gwnd::layerParamId (1, "fegStart"));
}

// The parameters are set so that each reason for a dimmed effect box occurs once: type 0 although
// switched on, a real type switched off, and a master effect that is on but gets a send of 0. The
// boxes at 1, 3 and 4 must be inactive for those reasons.
TEST (GullwindGraphs, TheChainShowsLayersEffectsAndWhichOnesPlay)
{
    GullwindAudioProcessor p;
    gwndui::ChainView chain (p.apvts);
    chain.setSize (212, 162);
    setRaw (p, "mode", 1.0f);
    setRaw (p, "ifx1_type", 0.0f);
    setRaw (p, "ifx1_on", 1.0f);
    setRaw (p, "ifx2_type", 3.0f);
    setRaw (p, "ifx2_on", 1.0f);
    setRaw (p, "ifx3_type", 3.0f);
    setRaw (p, "ifx3_on", 0.0f);
    setRaw (p, "mfx1_type", 3.0f);
    setRaw (p, "mfx1_on", 1.0f);
    setRaw (p, "mfx1_send", 0.0f);
    setRaw (p, "mfx2_type", 3.0f);
    setRaw (p, "mfx2_on", 1.0f);
    setRaw (p, "mfx2_send", 40.0f);

    // Seven boxes fill six rows, because the two master effects stand side by side. The height of
    // 162 divides into rows 27 apart, so both master boxes share y = 4 * 27 = 108.
    const auto boxes = chain.boxes();
    ASSERT_EQ (boxes.size(), 7u);
    const auto& names = gwnd::getEffectNames();
    struct Expect
    {
        juce::String label;
        bool active;
        int y;
    };
    const Expect expected[] = { { "Layer A + Layer B", true, 0 },       { "Ins 1 " + names[0], false, 27 },
                                { "Ins 2 " + names[3], true, 54 },      { "Ins 3 " + names[3], false, 81 },
                                { names[3], false, 108 },               { names[3], true, 108 },
                                { "EQ > Volume > Out", true, 135 } };
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        EXPECT_EQ (boxes[i].label, expected[i].label) << i;
        EXPECT_EQ (boxes[i].active, expected[i].active) << i;
        EXPECT_EQ (boxes[i].area.getY(), expected[i].y) << i;
    }
    // The width of 212 is split into 102 + 8 + 102, which puts the second box at x = 110.
    EXPECT_EQ (boxes[4].area, juce::Rectangle<int> (0, 108, 102, 19));
    EXPECT_EQ (boxes[5].area, juce::Rectangle<int> (110, 108, 102, 19));
    // The same ChainView is asked again without being rebuilt, so boxes() has to read the
    // parameters when called.
    setRaw (p, "mode", 0.0f);
    EXPECT_EQ (chain.boxes().front().label, "Layer A");
}

TEST (GullwindGraphs, TheWaveViewNamesWhatItShows)
{
    GullwindAudioProcessor p;
    gwndui::WaveView view (p, [] { return 0; });
    // The zero-based slot 4, left empty in this test, which the view labels with the one-based
    // number 5.
    const int emptyUser = catalogueSize + 4;
    EXPECT_EQ (view.describe (emptyUser, nullptr), "USER 5 (EMPTY)") << "an empty slot shows only its name";
    // Index 0 is a catalogue wave, so a null built wave means it is still being rendered, not that
    // its slot is empty.
    EXPECT_EQ (view.describe (0, nullptr), p.getWaveName (0).toUpperCase() + "   RENDERING_");

    // A loop setting of 0 plays the sample through once, which the text must end by saying.
    gwnd::SampleSettings oneShot;
    oneShot.loop = 0;
    // The last argument is the slot, and the returned value is an index into the whole wave list,
    // as describe and findBuiltWave expect.
    const int index = p.waveBank.setSampleSlot (testSample(), oneShot, "Tin Bowl", 2);
    // The wave is built as a background job, so looking it up before the pending count falls to
    // zero could find nothing yet.
    ASSERT_TRUE (brimvale::test::waitUntil ([&p] { return p.waveBank.getPendingJobs() == 0; }));
    const auto wave = p.waveBank.findBuiltWave (index);
    ASSERT_NE (wave, nullptr);
    ASSERT_FALSE (wave->zones.empty());
    const auto text = view.describe (index, wave.get());
    // The zone count is taken from the built wave instead of being written down here, and the test
    // picks singular or plural to match it.
    const int zones = (int) wave->zones.size();
    EXPECT_TRUE (text.startsWith ("TIN BOWL   " + juce::String (zones) + (zones == 1 ? " ZONE   " : " ZONES   "))) << text;
    EXPECT_TRUE (text.contains ("2.50 S")) << text;
    EXPECT_TRUE (text.endsWith ("   ONE-SHOT")) << text;

    // Length and loop are those of the zone drawn: of a low zone up to note 40
    // (1 s, loop 0.5 s) and a zone above it (2 s, loop 1 s), the upper one.
    gwnd::Wave twoZones;
    // At 1000 samples a second lengths can be read off directly: 2000 samples are 2.00 s and a
    // loop end at 1000 gives a 1.00 s loop. The lower zone has half of both, so describing the
    // wrong zone would show in the text.
    twoZones.sampleRate = 1000.0;
    twoZones.oneShot = false;
    twoZones.zones.resize (2);
    twoZones.zones[0].topNote = 40.0f;
    twoZones.zones[0].levels = { std::vector<float> (1000, 0.1f) };
    twoZones.zones[0].loopEnd = 500;
    twoZones.zones[1].levels = { std::vector<float> (2000, 0.1f) };
    twoZones.zones[1].loopEnd = 1000;
    const auto twoZoneText = view.describe (0, &twoZones);
    EXPECT_TRUE (twoZoneText.endsWith ("   2 ZONES   2.00 S   LOOP 1.00 S")) << twoZoneText;

    // The scan runs once per wave and width, not on every paint.
    gwndui::WaveView shown (p, [index] { return index; });
    // This view gets its index from a callback and has to fetch the built wave itself while
    // painting, unlike the describe calls above, which were handed one.
    shown.setSize (260, 78);
    juce::Image image (juce::Image::ARGB, 260, 78, true);
    for (int i = 0; i < 3; ++i)
    {
        juce::Graphics g (image);
        shown.paint (g);
    }
    // Three paints of an unchanged wave and width may cost a single scan. The cache then holds 254
    // columns, the 260 pixel width less 6.
    EXPECT_EQ (shown.getScans(), 1);
    EXPECT_EQ (shown.cachedColumns, 254);
    // Compares with the very object found earlier, so a second build of the same sample would not
    // pass.
    EXPECT_EQ (shown.cachedWave, wave);
    // peakScale stretches the drawing to the wave's own loudness. If it were taken from other data
    // than the columns, the tallest column would miss it by more than the 2 % allowed.
    float tallest = 0.0f;
    for (const auto& pk : shown.peaks)
        tallest = std::max (tallest, pk.first);
    EXPECT_NEAR (tallest, shown.peakScale, 0.02f * shown.peakScale) << "the highest column reaches the scale";
}

TEST (GullwindGraphs, EveryPageCarriesItsGraphsInTheirPlaces)
{
    GullwindAudioProcessor p;
    GullwindAudioProcessorEditor editor (p);
    using Rect = juce::Rectangle<int>;
    // The envelope number matters for page 2, whose graph depends on the chosen envelope; the
    // other rows pass 0. The rectangles are in the page's own coordinates.
    struct PageGraphs
    {
        int page, envelope;
        std::vector<Rect> graphs;
    };
    const PageGraphs table[] = {
        { 0, 0, { { 166, 144, 120, 54 }, { 311, 144, 196, 116 }, { 614, 144, 160, 116 } } },
        { 1, 0, { { 280, 24, 260, 78 }, { 280, 110, 260, 78 }, { 216, 228, 324, 70 } } },
        { 2, 2, { { 8, 26, 476, 160 }, { 664, 26, 92, 24 }, { 664, 230, 92, 24 } } },
        { 3, 0, { { 678, 230, 212, 162 } } },
        { 4, 0, { { 288, 0, 612, 228 } } },
    };
    for (const auto& row : table)
    {
        // The page is fetched after both calls, since switching can replace the component and
        // leave an older pointer dangling.
        editor.showPage (row.page);
        editor.selectEnvelope (row.envelope);
        auto* page = editor.getPage();
        ASSERT_NE (page, nullptr);
        std::vector<Rect> found;
        for (auto* g : childrenOf<gwndui::Graph> (*page))
            found.push_back (g->getBounds());
        // The count and the lookups below together demand an exact set: the rectangles within a
        // row all differ, so nothing extra can hide, while the order of the children does not
        // matter.
        EXPECT_EQ (found.size(), row.graphs.size()) << "page " << row.page;
        for (const auto& r : row.graphs)
            EXPECT_NE (std::find (found.begin(), found.end(), r), found.end()) << "page " << row.page << " " << r.toString();
    }

    // The layer page's wave views follow the choice without a rebuild.
    editor.showPage (1);
    auto views = childrenOf<gwndui::WaveView> (*editor.getPage());
    ASSERT_EQ (views.size(), 2u);
    // waveIndexSource is the callback the view asks for its index. It must return 7 straight after
    // the parameter changes, so the index cannot have been captured when the page was made.
    setRaw (p, gwnd::layerParamId (0, "hiWave"), 7.0f);
    const int builds = editor.getPageBuilds();
    EXPECT_EQ (views[0]->waveIndexSource(), 7);
    EXPECT_EQ (editor.getPageBuilds(), builds);

    // The pitch tab shows a bipolar graph of the shared envelope.
    editor.showPage (2);
    editor.selectEnvelope (2);
    auto envelopes = childrenOf<gwndui::EgGraph> (*editor.getPage());
    ASSERT_EQ (envelopes.size(), 1u);
    EXPECT_TRUE (envelopes[0]->bipolar);
    // The id has no layer prefix, unlike the "fegStart" id above, which is what makes this
    // envelope shared by the layers.
    EXPECT_EQ (envelopes[0]->startLevelParamId, "pegStart");
}

TEST (GullwindWavesPage, ButtonsAndStripFollowTheSelection)
{
    GullwindAudioProcessor p;
    GullwindAudioProcessorEditor editor (p);
    // Fills two slots with different kinds before the page is shown: slot 1 with a generated wave
    // and slot 2 with a sample. Slot 0 stays empty, so the cases below cover a catalogue wave and
    // all three slot states.
    p.waveBank.generateUserWave (0, 77, 1);
    p.waveBank.setSampleSlot (testSample(), {}, "Tin Bowl", 2);
    struct Case
    {
        int wave;
        const char* loadText;
        bool clearEnabled, sampleStrip;
    };
    // Only a filled slot can be cleared, and only a sample has settings to edit, so a generated
    // wave enables CLEAR SLOT without bringing the strip. For a catalogue wave the load button
    // names no slot.
    const Case cases[] = {
        { 3, "LOAD FILE", false, false },
        { catalogueSize, "LOAD FILE > U1", false, false },
        { catalogueSize + 1, "LOAD FILE > U2", true, false },
        { catalogueSize + 2, "LOAD FILE > U3", true, true },
        { 9999, "LOAD FILE > U16", false, false }, // pulled back to the last wave
    };
    editor.showPage (4);
    for (const auto& c : cases)
    {
        editor.selectWave (c.wave);
        auto* page = editor.getPage();
        ASSERT_NE (page, nullptr);
        EXPECT_NE (buttonOf (*page, c.loadText), nullptr) << c.wave;
        auto* clear = buttonOf (*page, "CLEAR SLOT");
        ASSERT_NE (clear, nullptr);
        EXPECT_EQ (clear->isEnabled(), c.clearEnabled) << c.wave;
        // The strip and the plain label exclude each other: a page holds exactly one of the two.
        EXPECT_EQ (childrenOf<gwndui::SampleControls> (*page).size(), c.sampleStrip ? 1u : 0u) << c.wave;
        EXPECT_EQ (childrenOf<juce::Label> (*page).size(), c.sampleStrip ? 0u : 1u) << c.wave;
    }
    // The last case asked for wave 9999, so the selection must rest on the highest valid index;
    // the negative request below is pulled to 0 in the same way.
    EXPECT_EQ (editor.getSelectedWave(), gwnd::getWaveCount() - 1);
    editor.selectWave (-5);
    EXPECT_EQ (editor.getSelectedWave(), 0);
    EXPECT_NE (buttonOf (*editor.getPage(), "USE IN LAYER A (HIGH)"), nullptr);

    // The list's rows: two digits, the name, the group or the slot's kind.
    auto lists = childrenOf<gwndui::WaveList> (*editor.getPage());
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0]->getNumRows(), gwnd::getWaveCount());
    // Row numbers are one-based and padded to two digits, so the first row reads "01" and the
    // first user slot's number is catalogueSize + 1.
    EXPECT_TRUE (lists[0]->rowText (0).startsWith ("01  "));
    EXPECT_TRUE (lists[0]->rowText (catalogueSize).startsWith (juce::String (catalogueSize + 1) + "  USER 1"));
    // The tags follow the slots filled at the start: none for the empty slot, then one for the
    // generated wave and one for the sample.
    EXPECT_EQ (lists[0]->rowTag (catalogueSize), "");
    EXPECT_EQ (lists[0]->rowTag (catalogueSize + 1), "ROLLED");
    EXPECT_EQ (lists[0]->rowTag (catalogueSize + 2), "SAMPLE");
}

TEST (GullwindWavesPage, ActionsAssignClearAndAudition)
{
    GullwindAudioProcessor p;
    GullwindAudioProcessorEditor editor (p);
    editor.showPage (4);
    editor.selectWave (catalogueSize + 1);
    editor.rollWave();
    // The slot is read back, not assumed, because the roll decides which user wave ends up
    // selected. The rest of the test works from this index.
    const int rolled = editor.getSelectedWave();
    ASSERT_TRUE (gwnd::isUserWaveIndex (rolled));
    EXPECT_EQ (p.waveBank.getSlot (gwnd::userSlotOfWave (rolled)).kind, gwnd::generatedWave);

    // The argument picks the layer's half: false writes the selection to "loWave".
    editor.useSelectedWave (false);
    EXPECT_EQ (gwndui::readParamInt (p.apvts, gwnd::layerParamId (0, "loWave")), rolled);
    editor.clearUserSlot (gwnd::userSlotOfWave (rolled));
    EXPECT_EQ (p.waveBank.getSlot (gwnd::userSlotOfWave (rolled)).kind, gwnd::emptySlot);
    EXPECT_EQ (gwndui::readParamInt (p.apvts, gwnd::layerParamId (0, "loWave")), rolled) << "parameters are left alone";
    // A negative slot, which a caller can get when no user wave is selected, must be accepted
    // without effect.
    editor.clearUserSlot (-1); // nothing to clear

    // A file that is not audio leaves the slots as they were.
    juce::TemporaryFile junk (".wav");
    // The extension fits but the content does not, so the refusal has to come from reading the
    // file. loadWaveFile reports it as a non-empty message, and neither the slots' change count
    // nor the selection may move.
    junk.getFile().replaceWithText ("not a wave at all");
    const int changes = p.waveBank.getSlotChangeCount();
    EXPECT_TRUE (editor.loadWaveFile (junk.getFile(), 3).isNotEmpty());
    EXPECT_EQ (p.waveBank.getSlotChangeCount(), changes);
    EXPECT_EQ (editor.getSelectedWave(), rolled);
    drainMessages();

    // The audition's note-off finds its processor, or nothing once it went.
    auto release = gwndui::startAudition (p);
    EXPECT_TRUE (p.keyboardState.isNoteOn (1, 60));
    release();
    EXPECT_FALSE (p.keyboardState.isNoteOn (1, 60));
    // Held by a unique_ptr so that it can be destroyed between the note-on and the late note-off.
    // There is nothing left to inspect afterwards; the check is that the call returns without
    // reaching into freed memory.
    auto gone = std::make_unique<GullwindAudioProcessor>();
    auto late = gwndui::startAudition (*gone);
    gone.reset();
    late(); // must not touch the freed processor
}

// A file that loads fills the slot it was asked for, becomes the selected
// wave, and the page built again afterwards shows that slot: its load button,
// CLEAR SLOT enabled and the sample strip.
// Both wave dialogs, the editor's and the wave module's, are handed the six
// audio extensions in lower case, and list those files (JUCE's own dialog
// matches them in any case).
TEST (GullwindWavesPage, BothWaveDialogsListTheSixAudioExtensions)
{
    BRIMVALE_NEEDS_DISPLAY ("a file dialog is opened");
    EXPECT_EQ (juce::String (gwnd::waveFilePatterns), "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    TemporaryFolder folder;
    // The filter judges the name alone, so none of these files has to exist. The refused names
    // include near misses: "i.wv" is one letter short, and "j.wav.txt" has the right extension in
    // the wrong place.
    const auto listed = [&folder] (juce::FileBrowserComponent& browser, const char* what) {
        for (const char* name : { "a.wav", "b.aif", "c.aiff", "d.flac", "e.ogg", "f.mp3" })
            EXPECT_TRUE (browser.isFileSuitable (folder.folder.getChildFile (name))) << what << " " << name;
        for (const char* name : { "g.mid", "h.txt", "i.wv", "j.wav.txt" })
            EXPECT_FALSE (browser.isFileSuitable (folder.folder.getChildFile (name))) << what << " " << name;
    };
    {
        // Both dialogs have the same title, and they are looked up by it. The block ends the
        // editor's life before the module opens its own, so the second lookup is not meant to meet
        // the first dialog.
        GullwindAudioProcessor p;
        GullwindAudioProcessorEditor editor (p);
        editor.chooseWaveFile (2);
        auto* box = onDesktop<juce::FileChooserDialogBox> ("Load a wave (audio file)");
        ASSERT_NE (box, nullptr);
        auto* browser = findChild<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        listed (*browser, "editor");
    }
    auto made = createModule (getModuleRegistry(), "plugin.gullwind.wave");
    ASSERT_NE (made, nullptr);
    made->prepare (48000.0);
    made->buttonPressed ("load");
    auto* box = onDesktop<juce::FileChooserDialogBox> ("Load a wave (audio file)");
    ASSERT_NE (box, nullptr);
    auto* browser = findChild<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    listed (*browser, "wave module");
}

TEST (GullwindWavesPage, ALoadedFileFillsItsSlotAndThePageComesBackOnIt)
{
    GullwindAudioProcessor p;
    GullwindAudioProcessorEditor editor (p);
    editor.showPage (4);
    // Starts on a catalogue wave, so that the later selection and button text can only come from
    // the load.
    editor.selectWave (3);
    ASSERT_NE (buttonOf (*editor.getPage(), "LOAD FILE"), nullptr);

    TemporaryFolder folder;
    const auto file = folder.folder.getChildFile ("Tin Whistle.wav");
    {
        // One second of a 440 Hz tone. The block matters: the WAV header is completed when the
        // writer is destroyed, which must happen before the file is loaded. The writer also owns
        // the output stream once it has been created.
        juce::AudioBuffer<float> audio (1, 44100);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.5f * std::sin (0.0627f * (float) i));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    const int builds = editor.getPageBuilds();
    // An empty string means success. The file goes to slot 5 although a catalogue wave was
    // selected, and the slot takes its name from the file name without the extension.
    EXPECT_EQ (editor.loadWaveFile (file, 5), "");
    EXPECT_EQ (editor.getSelectedWave(), catalogueSize + 5);
    const auto slot = p.waveBank.getSlot (5);
    EXPECT_EQ (slot.kind, gwnd::sampleWave);
    EXPECT_EQ (slot.name, "Tin Whistle");
    // The rebuild is checked after queued messages have run, and the page is fetched anew below
    // because the earlier component may be gone.
    drainMessages();
    EXPECT_GT (editor.getPageBuilds(), builds) << "the page is built again";
    auto* page = editor.getPage();
    ASSERT_NE (page, nullptr);
    EXPECT_NE (buttonOf (*page, "LOAD FILE > U6"), nullptr);
    ASSERT_NE (buttonOf (*page, "CLEAR SLOT"), nullptr);
    EXPECT_TRUE (buttonOf (*page, "CLEAR SLOT")->isEnabled());
    EXPECT_EQ (childrenOf<gwndui::SampleControls> (*page).size(), 1u);
}

TEST (GullwindWavesPage, SampleStripWritesWhatItsFourControlsShow)
{
    GullwindAudioProcessor p;
    gwnd::SampleSettings stored;
    // Values that stand out from one another, so that a control overwriting a neighbour's setting
    // is noticed. The loop start of 0.98 lies beyond the knob's top on purpose.
    stored.root = 50;
    stored.loop = 0;
    stored.loopStart = 0.98f;
    stored.xfade = 80.0f;
    p.waveBank.setSampleSlot (testSample(), stored, "Tin Bowl", 5);
    gwndui::SampleControls strip (p, 5);
    strip.setSize (596, 66);
    // Loop start and crossfade mean nothing for a one-shot sample, so both knobs start disabled
    // and wake when looping is chosen.
    EXPECT_FALSE (strip.loopStartKnob.isEnabled()) << "one-shot";
    EXPECT_FALSE (strip.crossfadeKnob.isEnabled());
    // The knob's travel is skewed: 80 sits at its middle although it goes to at least 200, which
    // leaves more room for short fades.
    EXPECT_NEAR (strip.crossfadeKnob.valueToProportionOfLength (80.0), 0.5, 1e-6);
    EXPECT_TRUE (strip.infoText.contains ("TIN BOWL\n2.50 S  44.1 KHZ")) << strip.infoText;

    const int changes = p.waveBank.getSlotChangeCount();
    strip.loopBox.setSelectedId (1, juce::sendNotificationSync); // already one-shot
    EXPECT_EQ (p.waveBank.getSlotChangeCount(), changes) << "an unchanged value leaves the bank alone";

    // Item ids are the stored value plus one, since a JUCE combo box keeps id 0 for "nothing
    // selected": id 2 stores loop 1, and id 61 below stores root 60. The synchronous notification
    // lets the bank be read on return.
    strip.loopBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (strip.loopStartKnob.isEnabled());
    EXPECT_TRUE (strip.crossfadeKnob.isEnabled());
    strip.crossfadeKnob.setValue (200.0, juce::sendNotificationSync);
    // This is a copy of the settings, so it has to be read again after the next change.
    auto now = p.waveBank.getSlot (5).settings;
    EXPECT_EQ (now.loop, 1);
    EXPECT_EQ (now.root, 50);
    EXPECT_FLOAT_EQ (now.loopStart, 0.95f) << "the knob shows 0.98 at its top, and a change writes what it shows";
    EXPECT_FLOAT_EQ (now.xfade, 200.0f);
    strip.rootKeyBox.setSelectedId (61, juce::sendNotificationSync);
    now = p.waveBank.getSlot (5).settings;
    EXPECT_EQ (now.root, 60);
    EXPECT_EQ (now.loop, 1);
    EXPECT_FLOAT_EQ (now.loopStart, 0.95f);
    EXPECT_FLOAT_EQ (now.xfade, 200.0f);

    // Values outside the knob's range stop at its ends. The knob works in percent and the bank in
    // fractions, so 0 is stored as 0.02 and 100 as 0.95.
    for (const auto& [value, expected] : { std::pair { 0.0, 0.02f }, std::pair { 100.0, 0.95f } })
    {
        strip.loopStartKnob.setValue (value, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (p.waveBank.getSlot (5).settings.loopStart, expected);
    }
}

TEST (GullwindLook, GlowTextAndTinyControlsDrawSafely)
{
    // A glow of zero or NaN must leave the image untouched, while a value above 1 still draws. NaN
    // is listed because it fails ordinary comparisons and could slip past a range check.
    for (const auto& [glow, visible] : { std::pair { 0.0f, false }, std::pair { 1.0f, true }, std::pair { 3.0f, true },
                                         std::pair { std::numeric_limits<float>::quiet_NaN(), false } })
    {
        juce::Image image (juce::Image::ARGB, 80, 20, true);
        juce::Graphics g (image);
        g.setFont (gwndui::monoFont (12.0f, true));
        gwndui::drawGlowText (g, "GLOW", { 0.0f, 0.0f, 80.0f, 20.0f }, juce::Justification::centred, juce::Colours::white, glow);
        EXPECT_EQ (paintedPixels (image) > 0, visible) << glow;
    }

    // Every control the look draws, at sizes down to nothing, framed or not.
    gwndui::LookAndFeel look;
    for (const int size : { 0, 1, 9, 40 })
        for (const bool framed : { false, true })
        {
            juce::TextButton button ("B");
            juce::ToggleButton toggle ("T");
            juce::ComboBox box;
            juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            knob.setRange (-24.0, 24.0);
            // Both buttons are switched on so that their lit drawing runs as well.
            button.setToggleState (true, juce::dontSendNotification);
            toggle.setToggleState (true, juce::dontSendNotification);
            for (juce::Component* c : std::initializer_list<juce::Component*> { &button, &toggle, &box, &knob })
            {
                // The look reads this property to decide whether to draw a frame; setFramed on a
                // knob sets the same one.
                c->getProperties().set ("frame", framed);
                c->setLookAndFeel (&look);
                c->setSize (size, std::max (1, size / 2));
                // An image needs at least one pixel each way, so size 0 is drawn into a 1 by 1
                // image while the control itself is 0 wide.
                juce::Image image (juce::Image::ARGB, std::max (1, size), std::max (1, size / 2), true);
                {
                    juce::Graphics g (image);
                    c->paintEntireComponent (g, false);
                }
                // At the smaller sizes it is enough that drawing returns; there may be no room for
                // anything visible.
                if (size == 40)
                    EXPECT_GT (paintedPixels (image), 0) << size << " " << framed;
                c->setLookAndFeel (nullptr);
            }
        }
}

TEST (GullwindLook, TextButtonCaptionGlowsByItsStateAloneEnabledOrNot)
{
    gwndui::LookAndFeel look;
    const auto caption = [&look] (bool on, bool enabled)
    {
        juce::TextButton button ("PLAY");
        button.setSize (80, 20);
        button.setToggleState (on, juce::dontSendNotification);
        button.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 80, 20, true);
        juce::Graphics g (image);
        // Calls the caption's drawing directly, leaving out the button's background, so a
        // difference between two images can only come from the text.
        look.drawButtonText (g, button, false, false);
        return image;
    };
    const auto sameImage = [] (const juce::Image& a, const juce::Image& b)
    {
        // Walks the size of the first image and expects the second to match it, which holds
        // because caption() makes them all 80 by 20.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // Glow 1.0 lit and 0.8 unlit: the bright core differs; disabling changes nothing.
    const auto offImage = caption (false, true), onImage = caption (true, true);
    EXPECT_GT (paintedPixels (offImage), 0);
    EXPECT_FALSE (sameImage (offImage, onImage));
    // Compares the disabled button with the enabled one in the same toggle state, so a look that
    // dimmed disabled captions would fail for both states.
    for (const bool on : { false, true })
        EXPECT_TRUE (sameImage (caption (on, false), on ? onImage : offImage)) << on;
}

TEST (GullwindWidgets, ReadParamIntRoundsHalvesAwayFromZeroAndAMissingIdIsZero)
{
    // The parameter state needs a processor to belong to. It is declared before the state so that
    // it is destroyed after it.
    struct Owner : brimvale::test::PlainTestProcessor
    {
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } owner;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The range has no step, so 2.49 is not snapped to a neighbour before the rounding under test
    // sees it.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "x", 1 }, "X",
                                                             juce::NormalisableRange<float> (-10.0f, 10.0f), 0.0f));
    juce::AudioProcessorValueTreeState state (owner, nullptr, "T", std::move (layout));
    auto* x = state.getParameter ("x");
    const struct
    {
        float raw;
        int expected;
    } cases[] = { { 2.5f, 3 }, { -2.5f, -3 }, { 2.49f, 2 }, { -2.49f, -2 }, { 0.5f, 1 }, { -0.5f, -1 }, { 7.0f, 7 } };
    for (const auto& c : cases)
    {
        x->setValueNotifyingHost (x->convertTo0to1 (c.raw));
        // Confirms that the value survived the trip through 0 to 1, as in 2.5 to 0.625 and back.
        // Otherwise a wrong result below could be the conversion's doing.
        ASSERT_FLOAT_EQ (state.getRawParameterValue ("x")->load(), c.raw);
        EXPECT_EQ (gwndui::readParamInt (state, "x"), c.expected) << c.raw;
    }
    EXPECT_EQ (gwndui::readParamInt (state, "missing"), 0);
}

// A choice puts its box under its caption row (or centred without one) and
// shows the parameter's index as the item of that position; a knob keeps its
// caption and value strips and its text follows the parameter.
TEST (GullwindWidgets, ControlsShowTheirParameterInTheirOwnStrips)
{
    GullwindAudioProcessor p;
    const auto octave = gwnd::layerParamId (0, "octave"), tune = gwnd::layerParamId (0, "tune");
    struct Case
    {
        const char* label;
        int height;
        juce::Rectangle<int> box;
    };
    // With a caption the box starts under a 13 pixel row and is at most 24 high. Without one it is
    // centred, (40 - 24) / 2 = 8, or fills a control lower than 24. At a height of 10 the caption
    // takes everything and the box is left with height 0, not a negative one.
    for (const auto& c : { Case { "Octave", 38, { 0, 13, 80, 24 } }, Case { "", 40, { 0, 8, 80, 24 } },
                           Case { "", 20, { 0, 0, 80, 20 } }, Case { "Octave", 10, { 0, 10, 80, 0 } } })
    {
        gwndui::ParamChoice choice (p.apvts, octave, c.label, gwnd::getOctaveNames());
        choice.setSize (80, c.height);
        EXPECT_EQ (choice.box.getBounds(), c.box) << c.label << " " << c.height;
    }
    gwndui::ParamChoice choice (p.apvts, octave, "Octave", gwnd::getOctaveNames());
    for (const int index : { 0, 3, 1 })
    {
        // No messages are pumped before the checks, so the box must have followed the parameter by
        // the time setRaw returns.
        setRaw (p, octave, (float) index);
        EXPECT_EQ (choice.box.getSelectedId(), index + 1) << index;
        EXPECT_EQ (choice.box.getText(), gwnd::getOctaveNames()[index]);
    }

    gwndui::ParamKnob knob (p.apvts, tune, "Tune");
    knob.setSize (66, 86);
    // 86 pixels less 13 for the caption and 13 for the value leave 60 for the dial. A height of 20
    // cannot hold even both strips, so the dial's height stops at 0.
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 13, 66, 60));
    knob.setSize (66, 20);
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 13, 66, 0)) << "too low for a dial: texts only";
    setRaw (p, tune, 12.0f);
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 12.0);
    EXPECT_EQ (knob.getValueText(), p.apvts.getParameter (tune)->getCurrentValueAsText());
    EXPECT_FALSE ((bool) knob.slider.getProperties().getWithDefault ("frame", false));
    knob.setFramed();
    EXPECT_TRUE ((bool) knob.slider.getProperties().getWithDefault ("frame", false));
}

// Two cycles of a 2 Hz square across the graph: high for the first quarter
// second, then low, high, low at every further quarter.
TEST (GullwindGraphs, TheLfoGraphDrawsTwoCyclesOfItsShape)
{
    GullwindAudioProcessor p;
    const auto shape = gwnd::layerParamId (0, "l1Wave");
    setRaw (p, shape, 2.0f); // "Square"
    gwndui::LfoGraph graph (p.apvts, shape);
    const int width = 206, height = 60;
    graph.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        graph.paint (g);
    }
    // The brightest pixel of a column is the curve's core.
    const auto curveIsHigh = [&image, height] (int x) {
        // Starting the brightness at -1 lets the first row count even when it is black. On a tie
        // the upper pixel is kept.
        int brightestY = 0;
        float brightest = -1.0f;
        for (int y = 0; y < height; ++y)
            if (const float b = image.getPixelAt (x, y).getPerceivedBrightness(); b > brightest)
                brightest = b, brightestY = y;
        return brightestY < height / 2;
    };
    // Records a new entry only where the curve changes sides, so the list shows the order of highs
    // and lows whatever their exact widths.
    std::vector<bool> runs;
    // The scan covers x = 8 to 184 of 206, leaving out both edges. The three jumps expected near a
    // quarter, half and three quarters of the width fall inside it, and part of the last low
    // stretch is still seen.
    for (int x = 8; x < width * 9 / 10; ++x)
        if (runs.empty() || runs.back() != curveIsHigh (x))
            runs.push_back (curveIsHigh (x));
    EXPECT_EQ (runs, (std::vector<bool> { true, false, true, false }));
}
