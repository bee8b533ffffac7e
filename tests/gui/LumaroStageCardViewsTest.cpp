// The views under Lumaro's oscillator and LFO stage cards, made as the
// canvas makes them when a user places the card: the wave frame the frame
// knob picks, the seed die that only "Random Amplitudes" uses and that lies
// beside the wave, not over it, and both once their module is gone.

#include "ConditionWait.h"
#include "GuiTestSupport.h"
#include "PaintRecorder.h"
#include "LumaroWavetableSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/lumaro/modules/ControlLabels.h"
#include "hosted/lumaro/modules/StageTypes.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using brimvale::test::runMessagesUntil;

template <typename Stage>
std::unique_ptr<Stage> placeStage (const char* typeId)
{
    auto made = createModule (getModuleRegistry(), typeId);
    auto* typed = dynamic_cast<Stage*> (made.get());
    if (typed == nullptr)
        return nullptr;
    made.release();
    std::unique_ptr<Stage> stage (typed);
    stage->prepare (48000.0);
    return stage;
}

// The row of the curve's stroke (the brightest pixel) in a column.
int strokeRow (juce::Component& view, int x)
{
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    int best = -1;
    float brightest = -1.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        if (const float b = image.getPixelAt (x, y).getPerceivedBrightness(); b > brightest)
        {
            brightest = b;
            best = y;
        }
    return best;
}

// A wave source going from a sine at frame 0 to the inverted sine at the
// last frame (256 unless given).
juce::String invertingWavetableState (int last = 256)
{
    using namespace brvl_lumaro::test;
    nlohmann::json keyframes = nlohmann::json::array();
    keyframes.push_back (waveKeyframe (0, sineCycle (1.0f, 0.8f)));
    keyframes.push_back (waveKeyframe (last, sineCycle (1.0f, -0.8f)));
    nlohmann::json component = { { "type", "Wave Source" }, { "interpolation", 1 }, { "interpolation_style", 1 }, { "keyframes", keyframes } };
    nlohmann::json state = { { "wavetable", oneComponentDocument (component) } };
    return juce::String (state.dump());
}
} // namespace

TEST (LumaroStageCards, TheOscillatorViewShowsTheFrameItsKnobPicksAndItsDieFollowsTheMorph)
{
    auto osc = placeStage<brvl_lumaro::stages::OscStage> ("plugin.lumaro.osc");
    ASSERT_NE (osc, nullptr);
    osc->restoreExtraState (invertingWavetableState());
    osc->setParameter ("wave_frame", 0.0f);
    osc->setParameter ("spectral_morph_type", 0.0f);

    auto content = osc->createExtraContentComponent();
    ASSERT_NE (content, nullptr);
    content->setSize (320, osc->getExtraContentHeight());
    auto* dice = dynamic_cast<brvl_lumaro::SeedDice*> (content->getChildComponent (1));
    ASSERT_NE (dice, nullptr);

    // A quarter of the cycle in: the sine's crest above the zero line. The
    // wave ends left of the die.
    const int waveWidth = content->getChildComponent (0)->getWidth();
    const int quarter = 10 + (int) std::lround (40.0 * (waveWidth - 20) / 159.0);
    const int zero = 7 + (content->getHeight() - 14) / 2;
    EXPECT_LT (strokeRow (*content, quarter), zero - 10) << "frame 0 shows the sine";

    osc->setParameter ("wave_frame", 256.0f);
    EXPECT_TRUE (runMessagesUntil ([&] { return strokeRow (*content, quarter) > zero + 10; }))
        << "frame knob 256 shows the last frame, the inverted sine";

    EXPECT_FALSE (dice->isEnabled()) << "no morph reads the seed";
    osc->setParameter ("spectral_morph_type", 6.0f);
    EXPECT_TRUE (runMessagesUntil ([&] { return dice->isEnabled(); })) << "Random Amplitudes reads the seed";
    dice->applySeed (0xfffffffbu);
    EXPECT_EQ (osc->getSeed(), 0x7ffffffb);
    EXPECT_NE (osc->saveExtraState().indexOf ("\"seed\":2147483643"), -1) << "the card saves the new seed";

    osc.reset();
    EXPECT_TRUE (runMessagesUntil ([&] { return ! dice->isEnabled(); })) << "the die goes dark with its module";
    dice->applySeed (9u);
    EXPECT_GE (strokeRow (*content, quarter), 0) << "the view still paints";
}

// The die stands right of the wave: neither the wave's ground nor its curve
// runs under it, whatever the card's width.
TEST (LumaroStageCards, TheOscillatorsDieLiesBesideItsWave)
{
    auto osc = placeStage<brvl_lumaro::stages::OscStage> ("plugin.lumaro.osc");
    ASSERT_NE (osc, nullptr);
    osc->restoreExtraState (invertingWavetableState());
    auto content = osc->createExtraContentComponent();
    ASSERT_NE (content, nullptr);
    for (int width : { 160, 250, 320 })
    {
        content->setSize (width, osc->getExtraContentHeight());
        ASSERT_TRUE (runMessagesUntil ([&] { return strokeRow (*content, 20) >= 0; }));
        auto* view = content->getChildComponent (0);
        auto* dice = content->getChildComponent (1);
        const auto die = dice->getBounds().toFloat();
        int shapes = 0;
        for (const auto& m : brimvale::test::paintMarks (*view))
        {
            ++shapes;
            EXPECT_FALSE ((m.area + view->getPosition().toFloat()).intersects (die))
                << width << ": " << m.area.toString() << " under the die " << die.toString();
        }
        EXPECT_GE (shapes, 3) << "the ground, the zero line, the area and the curve";
    }
}

// The knob's 0..256 spans the table's frames; a position half way between
// two frames shows the even one.
TEST (LumaroStageCards, TheOscillatorViewRoundsTheFrameKnobToTheNearestFrameTiesToEven)
{
    auto osc = placeStage<brvl_lumaro::stages::OscStage> ("plugin.lumaro.osc");
    ASSERT_NE (osc, nullptr);
    // Three frames: the sine, silence half way (the source's blend), the inverted sine.
    osc->restoreExtraState (invertingWavetableState (2));
    auto content = osc->createExtraContentComponent();
    ASSERT_NE (content, nullptr);
    content->setSize (320, osc->getExtraContentHeight());
    const int waveWidth = content->getChildComponent (0)->getWidth();
    const int quarter = 10 + (int) std::lround (40.0 * (waveWidth - 20) / 159.0);
    const int zero = 7 + (content->getHeight() - 14) / 2;
    enum Shown { kSine, kFlat, kInverted };
    auto shows = [&] (Shown what) {
        const int row = strokeRow (*content, quarter);
        return what == kSine ? row < zero - 10 : what == kInverted ? row > zero + 10 : std::abs (row - zero) <= 3;
    };
    // Knob 96 is frame 0.75, 64 frame 0.5 (ties to 0), 160 frame 1.25, 192
    // frame 1.5 (ties to 2), 32 frame 0.25: each step changes the picture.
    for (auto [knob, what] : { std::pair { 96.0f, kFlat }, { 64.0f, kSine }, { 160.0f, kFlat }, { 192.0f, kInverted },
                               { 32.0f, kSine } })
    {
        osc->setParameter ("wave_frame", knob);
        EXPECT_TRUE (runMessagesUntil ([&] { return shows (what); })) << "knob " << knob;
    }
}

TEST (LumaroStageCards, TheLfoViewFollowsItsShapeUntilItsModuleGoes)
{
    auto lfo = placeStage<brvl_lumaro::stages::LfoStage<0>> ("plugin.lumaro.lfo");
    ASSERT_NE (lfo, nullptr);
    auto view = lfo->createExtraContentComponent();
    ASSERT_NE (view, nullptr);
    view->setSize (320, lfo->getExtraContentHeight());
    // A new card's triangle: its middle and its ends lie far apart.
    const int middle = strokeRow (*view, 160), edge = strokeRow (*view, 12);
    EXPECT_GT (std::abs (middle - edge), 20);

    lfo->restoreExtraState (
        "{\"name\":\"Flat\",\"num_points\":2,\"points\":[0.0,0.5,1.0,0.5],\"powers\":[0.0,0.0],\"smooth\":false}");
    EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (strokeRow (*view, 160) - strokeRow (*view, 12)) <= 1; }))
        << "a loaded flat shape shows flat";
    const int flat = strokeRow (*view, 160);
    lfo.reset();
    EXPECT_EQ (strokeRow (*view, 160), flat) << "the last shape stays once the module is gone";
}

// The card's displays share the module's lock with the audio thread: each
// tries it once and, while it is busy, skips the update and leaves the
// points as they were.
TEST (LumaroStageCards, TheWaveAndShapeViewsSkipTheirUpdateWhileTheLockIsBusy)
{
    auto osc = placeStage<brvl_lumaro::stages::OscStage> ("plugin.lumaro.osc");
    auto lfo = placeStage<brvl_lumaro::stages::LfoStage<0>> ("plugin.lumaro.lfo");
    ASSERT_NE (osc, nullptr);
    ASSERT_NE (lfo, nullptr);
    osc->restoreExtraState (invertingWavetableState());
    osc->setParameter ("wave_frame", 256.0f);

    struct Card
    {
        brvl_lumaro::stages::StageModuleBase& module;
        std::function<bool (std::vector<float>&)> draw;
        float quarterValue; // the point a quarter of the way along, once drawn
    };
    for (Card card : { Card { *osc, [&] (std::vector<float>& p) { return osc->drawWave (p); }, -1.0f },
                       Card { *lfo, [&] (std::vector<float>& p) { return lfo->drawShape (p); }, 0.5f } })
    {
        std::vector<float> points (160, 7.0f);
        card.module.lockSpinning();
        EXPECT_FALSE (card.draw (points));
        EXPECT_EQ (points, std::vector<float> (160, 7.0f));
        card.module.unlock();
        EXPECT_TRUE (card.draw (points));
        EXPECT_FALSE (card.module.isLockHeld()) << "the view releases the lock";
        // Frame 256, the inverted sine brought to full scale, at its trough; the new LFO card's
        // triangle half way up.
        EXPECT_NEAR (points[40], card.quarterValue, 0.02f);
        EXPECT_FALSE (card.draw (points)) << "nothing changed since";
    }
}
