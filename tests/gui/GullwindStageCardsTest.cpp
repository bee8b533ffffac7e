// Gullwind's stage cards: the effect strip's knob names, the wave card's
// names and sample controls, controls that write only what moved, and both
// once their module is gone.

#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/gullwind/canvas/GullwindStageCards.h"
#include "hosted/gullwind/canvas/GullwindStageModules.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <cmath>

using namespace brvl_gullwind;

namespace
{
// Builds a stage through the registry, as the program would, and hands it back as its concrete
// type. An id that makes no module, or one of another type, gives null, which each test asserts
// against before going on.
template <typename Module>
std::unique_ptr<Module> makeStage (const char* typeId)
{
    auto made = createModule (getModuleRegistry(), typeId);
    auto* typed = dynamic_cast<Module*> (made.get());
    if (typed == nullptr)
        return nullptr;
    // Ownership moves only after the cast has succeeded: on the early return above, made still
    // owns the module and deletes it. The two pointers never own it at once.
    made.release();
    std::unique_ptr<Module> module (typed);
    module->prepare (48000.0);
    return module;
}

gwnd::SamplePtr testSample()
{
    auto sample = std::make_shared<gwnd::SampleData>();
    sample->samples.resize (48000);
    // One second at 48 kHz, peaking at 0.5. A step of 0.05 radians per sample is about 382 Hz.
    for (size_t i = 0; i < sample->samples.size(); ++i)
        sample->samples[i] = 0.5f * std::sin (0.05f * (float) i);
    sample->sampleRate = 48000.0;
    sample->contentId = "stage-card-test";
    return sample;
}
} // namespace

TEST (GullwindStageCards, EffectStripNamesTheKnobsUntilItsModuleGoes)
{
    auto fx = makeStage<GullwindFxModule> ("plugin.gullwind.insert");
    ASSERT_NE (fx, nullptr);
    auto strip = fx->createExtraContentComponent();
    auto* names = dynamic_cast<FxNames*> (strip.get());
    ASSERT_NE (names, nullptr);
    EXPECT_EQ (fx->getExtraContentHeight(), 20);
    EXPECT_EQ (names->getText(), "P1 -   P2 -   P3 -   P4 -   P5 -");
    fx->setParameter ("type", 1.0f);
    const auto phaser = gwnd::getEffectParamNames (1);
    EXPECT_TRUE (names->getText().startsWith ("P1 " + phaser[0] + "   P2 " + phaser[1]));
    names->setSize (300, 20);
    // The strip is owned by the test, not by the module, so names stays valid here and has to cope
    // with the module's end by itself.
    fx.reset();
    EXPECT_EQ (names->getText(), "");
    const auto image = names->createComponentSnapshot (names->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (150, 10).getAlpha(), 0) << "draws nothing once the module is gone";
}

TEST (GullwindStageCards, WaveCardShowsNamesAndASampleSlotsControls)
{
    auto wave = makeStage<GullwindWaveModule> ("plugin.gullwind.wave");
    ASSERT_NE (wave, nullptr);
    const int catalogue = (int) gwnd::getWaveCatalogue().size();
    gwnd::SampleSettings stored;
    stored.root = 50;
    stored.loopStart = 0.98f; // more than the knob can show
    stored.xfade = 120.0f;
    // A sample slot's wave index follows the catalogue: slot 2 is the catalogue's size plus 2, the
    // same number selectWave takes below.
    ASSERT_EQ (wave->waveBank.setSampleSlot (testSample(), stored, "tone", 2), catalogue + 2);

    auto content = wave->createExtraContentComponent();
    auto* card = dynamic_cast<WaveCard*> (content.get());
    ASSERT_NE (card, nullptr);
    card->setSize (320, 112);
    EXPECT_FALSE (card->isShowingSampleControls()) << "a catalogue wave has no sample controls";
    EXPECT_TRUE (card->getTitleText().startsWith ("SAW"));

    wave->setParameter ("loWave", (float) gwnd::findWaveIndex ("Sine"));
    EXPECT_TRUE (card->getTitleText().contains ("  /  LOW SINE"));
    wave->selectWave (catalogue + 2); // the card hears of it through the module
    EXPECT_TRUE (card->isShowingSampleControls());
    EXPECT_TRUE (card->rootKeyBox.isVisible());
    // A combo box reads id 0 as nothing selected, so ids sit one above the key: 50 becomes 51. Key
    // 50 is 4 * 12 + 2, a D, and D3 where 60 is C4.
    EXPECT_EQ (card->rootKeyBox.getSelectedId(), 51);
    EXPECT_EQ (card->rootKeyBox.getText(), "D3");

    // A change writes all four controls as they stand: the knob shows the
    // stored 0.98 at its top, 95 %, so turning the crossfade stores 0.95 with
    // it; one-shot disables the knobs.
    card->crossfadeKnob.setValue (200.0, juce::sendNotificationSync);
    // This is a copy of the slot's settings at this moment, so the checks after later changes
    // fetch the slot again.
    auto settings = wave->waveBank.getSlot (2).settings;
    EXPECT_EQ (settings.xfade, 200.0f);
    EXPECT_FLOAT_EQ (settings.loopStart, 0.95f);
    EXPECT_EQ (settings.root, 50);
    EXPECT_EQ (settings.loop, 1);
    // Id 1 is one-shot and stores loop 0.
    card->loopBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (wave->waveBank.getSlot (2).settings.loop, 0);
    EXPECT_FALSE (card->loopStartKnob.isEnabled());
    EXPECT_FALSE (card->crossfadeKnob.isEnabled());
    // Disabling a slider stops the mouse, not setValue, so the change still reaches the slot: 37.5
    // % is stored as 0.375.
    card->loopStartKnob.setValue (37.5, juce::sendNotificationSync);
    EXPECT_NEAR (wave->waveBank.getSlot (2).settings.loopStart, 0.375f, 1.0e-6f);

    const auto drawn = card->createComponentSnapshot (card->getLocalBounds());
    EXPECT_NE (drawn.getPixelAt (160, 10), drawn.getPixelAt (2, 60));
    wave.reset();
    EXPECT_EQ (card->getTitleText(), "");
    card->createComponentSnapshot (card->getLocalBounds()); // paints the background only
}
