// The spectrogram card: frames drawn from the module's ring, the picture's
// basis, point deposits, the tap read-out and the note names.

#include "AnalysisWait.h"
#include "SignalTestSupport.h"
#include "modules/spectral/SpectrogramView.h"

#include <gtest/gtest.h>

using namespace brimvale;
using namespace brimvale::spectral;
using namespace brimvale::test;

namespace
{
struct SpectrogramViewRig
{
    ModuleDriver driver { "util.spectrogram" };
    ReassignedSpectrogramModule& m = static_cast<ReassignedSpectrogramModule&> (*driver);

    SpectrogramViewRig()
    {
        driver.set ("freeze", 1.0f); // the analysis writes nothing; the test queues frames itself
        driver.connect (0);
        // A slice after the connection settles the analysis configuration;
        // later ones keep it.
        EXPECT_TRUE (brimvale::test::waitForSettledAnalysis (m));
        EXPECT_GT (m.generation.load(), 0);
    }

    // Queues a frame holding one point of `hz` at `db` on the Cyan layer.
    void queuePoint (float hz, float db, int generation)
    {
        const juce::ScopedLock sl (m.resultLock);
        auto& f = m.frames[(size_t) ((m.frameHead + m.frameCount) % ReassignedSpectrogramModule::queueSize)];
        f.pointCount = { 1, 0, 0 };
        f.binCount = { 0, 0, 0 };
        f.points[0][0] = { hz, db, 0.0f };
        f.generation = generation;
        ++m.frameCount;
    }
};

// Rows of the newest column lit above the background (green 0.051).
std::vector<int> litRows (const SpectrogramView& view)
{
    const auto& image = view.getImage();
    const int x = (view.getWriteColumn() + image.getWidth() - 1) % image.getWidth();
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getGreen() > 14)
            rows.push_back (y);
    return rows;
}
} // namespace

TEST (SpectrogramView, NoteNamesOfFrequencies)
{
    struct Case
    {
        float hz;
        const char* text;
    };
    const Case cases[] = { { 440.0f, "A4" },          { 0.0f, "" },       { -5.0f, "" },
                           { 261.6256f, "C4" },       { 446.0f, "A4 +23 ct" }, { 435.0f, "A4 -20 ct" },
                           { 27.5f, "A0" },           { 8.1758f, "C-1" },  { 4.0f, "C-2 -38 ct" },
                           // The B under C-1 is in octave -2: counted to the
                           // octave by truncation it would share its name with
                           // the B an octave higher.
                           { 7.7169f, "B-2" },        { 15.4339f, "B-1" } };
    for (const auto& c : cases)
        EXPECT_EQ (noteNameOf (c.hz), juce::String (c.text)) << c.hz;
}

// Every waiting frame is drawn oldest first, whatever generation it was
// queued under; a new generation only starts a fresh picture.
TEST (SpectrogramView, DrainsTheRingAndDrawsEveryWaitingFrame)
{
    SpectrogramViewRig rig;
    SpectrogramView view (rig.m);
    view.setSize (560, 300);
    const int generation = rig.m.generation.load();
    rig.driver.set ("speed", 1.0f);
    for (int i = 0; i < 47; ++i)
        rig.queuePoint (1000.0f, -10.0f, generation);
    rig.queuePoint (1000.0f, -10.0f, generation - 1);
    EXPECT_EQ (view.takeFrames(), 48);
    EXPECT_EQ (rig.m.frameCount, 0);
    EXPECT_EQ (view.getWriteColumn(), 48);
    EXPECT_FALSE (litRows (view).empty()) << "the frame of the older generation is in the newest column";

    // A new generation starts a fresh picture, and the frames that waited
    // from before it are drawn into that one.
    rig.m.generation.fetch_add (1);
    rig.queuePoint (1000.0f, -10.0f, generation);
    rig.queuePoint (1000.0f, -10.0f, generation);
    EXPECT_EQ (view.takeFrames(), 2);
    EXPECT_EQ (view.getWriteColumn(), 2);
    EXPECT_EQ (view.getImage().getWidth(), 556);
    EXPECT_EQ (view.getImage().getHeight(), 282);

    // A new range clears the picture: it starts again at column 0.
    rig.driver.set ("low", 100.0f);
    rig.queuePoint (1000.0f, -10.0f, generation);
    EXPECT_EQ (view.takeFrames(), 1);
    EXPECT_EQ (view.getWriteColumn(), 1);

    // Speed above 8 draws 8 columns per frame.
    rig.m.knobs[(size_t) ReassignedSpectrogramModule::pSpeed] = 12.0f;
    rig.queuePoint (1000.0f, -10.0f, generation);
    view.takeFrames();
    EXPECT_EQ (view.getWriteColumn(), 9);

    // Too small for a picture: nothing is built or drawn.
    SpectrogramView tiny (rig.m);
    tiny.setSize (7, 21);
    rig.queuePoint (1000.0f, -10.0f, generation);
    EXPECT_EQ (tiny.takeFrames(), 0);
    EXPECT_FALSE (tiny.getImage().isValid());
}

TEST (SpectrogramView, SharpPointOnARowLightsOnlyThatRowSmoothLightsSix)
{
    SpectrogramViewRig rig;
    SpectrogramView view (rig.m);
    view.setSize (404, 118); // 100 rows
    rig.driver.set ("speed", 1.0f);
    const int generation = rig.m.generation.load();
    rig.queuePoint (1000.0f, 0.0f, generation);
    view.takeFrames(); // builds the basis
    const float hz = view.rowToHz (40.0f);
    EXPECT_NEAR (view.hzToRow (hz), 40.0f, 1e-3f);

    rig.queuePoint (hz, 0.0f, generation);
    view.takeFrames();
    EXPECT_EQ (litRows (view), std::vector<int> ({ 40 }));

    rig.driver.set ("draw", 1.0f);
    rig.queuePoint (hz, 0.0f, generation);
    view.takeFrames();
    EXPECT_EQ (litRows (view), std::vector<int> ({ 38, 39, 40, 41, 42, 43 }));
}

TEST (SpectrogramView, TapBelowThePictureClampsToTheLowestRow)
{
    SpectrogramViewRig rig;
    SpectrogramView view (rig.m);
    view.setSize (404, 118);
    juce::MouseEvent below (juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 117.0f }, {}, 1.0f, 0, 0, 0, 0,
                            &view, &view, juce::Time::getCurrentTime(), { 50.0f, 117.0f }, juce::Time::getCurrentTime(), 1,
                            false);
    view.mouseDown (below);
    EXPECT_TRUE (view.isCrosshairShown());
    EXPECT_FLOAT_EQ (view.getCrosshairY(), 101.0f); // R + 1
    view.mouseUp (below);
    EXPECT_TRUE (view.isCrosshairShown()); // until 1.5 s after release
}

// The grid follows the knobs and the size at once, before any frame has built
// a picture: on the log axis of 20 Hz to 20 kHz over 282 rows, 1 kHz lies at
// y = (1 - ln 50 / ln 1000) * 281 + 2, about 123.9.
TEST (SpectrogramView, GridIsDrawnBeforeThePictureIsBuilt)
{
    SpectrogramViewRig rig;
    rig.driver.set ("labels", 1.0f);
    SpectrogramView view (rig.m);
    view.setSize (560, 300);
    ASSERT_FALSE (view.getImage().isValid());
    juce::Image shot (juce::Image::RGB, 560, 300, true);
    {
        juce::Graphics g (shot);
        view.paint (g);
    }
    const auto line = shot.getPixelAt (300, 123), beside = shot.getPixelAt (300, 121);
    EXPECT_EQ (beside, juce::Colour (0xff0b0d10));
    EXPECT_GT (line.getGreen(), beside.getGreen() + 10);
}

namespace
{
// Queues a frame with no points and the given dB spectra (bin width 20 Hz,
// 1024 bins) on the Cyan and Pink layers; an empty list leaves a layer out.
void queueSpectra (SpectrogramViewRig& rig, const std::vector<float>& cyan, const std::vector<float>& pink, int generation)
{
    const juce::ScopedLock sl (rig.m.resultLock);
    auto& f = rig.m.frames[(size_t) ((rig.m.frameHead + rig.m.frameCount) % ReassignedSpectrogramModule::queueSize)];
    f.pointCount = { 0, 0, 0 };
    f.binCount = { (int) cyan.size(), (int) pink.size(), 0 };
    f.spectrumDb[0] = cyan;
    f.spectrumDb[1] = pink;
    f.binHz = 20.0;
    f.generation = generation;
    ++rig.m.frameCount;
}
} // namespace

// With Reassign off the plain spectrum is drawn: a 0 dB bin at 1 kHz lights
// the few rows round 1 kHz in Cyan and nothing else. With Delta on, where
// Cyan and Pink differ by 24 dB or more the row is drawn full red and green
// (the Delta layer's yellow, no blue); where they agree it stays dark.
TEST (SpectrogramView, PlainSpectrumAndDeltaRows)
{
    SpectrogramViewRig rig;
    SpectrogramView view (rig.m);
    view.setSize (404, 118); // 100 rows
    rig.driver.set ("speed", 1.0f);
    const int generation = rig.m.generation.load();
    std::vector<float> tone (1024, -200.0f), silent (1024, -200.0f);
    tone[50] = 0.0f; // 1 kHz
    queueSpectra (rig, {}, {}, generation);
    view.takeFrames(); // builds the basis
    const int row = (int) std::lround (view.hzToRow (1000.0f));

    rig.driver.set ("reassign", 0.0f);
    queueSpectra (rig, tone, {}, generation);
    ASSERT_EQ (view.takeFrames(), 1);
    auto lit = litRows (view);
    ASSERT_FALSE (lit.empty());
    EXPECT_TRUE (std::find (lit.begin(), lit.end(), row) != lit.end()) << row;
    EXPECT_LE (lit.back() - lit.front(), 4);
    EXPECT_EQ (lit.back() - lit.front() + 1, (int) lit.size()) << "one run of rows";
    const int x = (view.getWriteColumn() + view.getImage().getWidth() - 1) % view.getImage().getWidth();
    const auto cyan = view.getImage().getPixelAt (x, row);
    EXPECT_LT (cyan.getRed(), 30);
    EXPECT_GT (cyan.getBlue(), 200);

    rig.driver.set ("reassign", 1.0f);
    rig.driver.set ("delta", 1.0f);
    queueSpectra (rig, tone, silent, generation);
    ASSERT_EQ (view.takeFrames(), 1);
    lit = litRows (view);
    ASSERT_FALSE (lit.empty());
    EXPECT_TRUE (std::find (lit.begin(), lit.end(), row) != lit.end()) << row;
    EXPECT_LE (lit.back() - lit.front(), 4);
    const auto yellow = view.getImage().getPixelAt (x + 1, row);
    EXPECT_GT (yellow.getRed(), 240);
    EXPECT_GT (yellow.getGreen(), 240);
    EXPECT_LT (yellow.getBlue(), 30);

    // Only one spectrum: the Delta layer stays dark.
    queueSpectra (rig, tone, {}, generation);
    ASSERT_EQ (view.takeFrames(), 1);
    EXPECT_TRUE (litRows (view).empty());
}
