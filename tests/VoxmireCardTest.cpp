// Voxmire in a patch: its registrations, the example rendered as the render
// command does, the vocoder stage module against the processor, its extra
// state and the split of a card into it.

#include "VoxmireTestRig.h"
#include "CardRenderSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/voxmire/VoxmireModule.h"
#include "hosting/HostedPluginModule.h"

using namespace VoxmireTest;
using namespace brvl_voxmire;
using brimvale::test::TemporaryFolder;

TEST (VoxmireCard, RegistersItsCardProcessorStageModuleAndSplit)
{
    const auto* card = findModuleType (getModuleRegistry(), "plugin.voxmire");
    const auto* stage = findModuleType (getModuleRegistry(), "plugin.voxmire.vocoder");
    ASSERT_TRUE (card != nullptr && stage != nullptr);
    for (const auto* entry : { card, stage })
    {
        EXPECT_EQ (validateModuleInfo (entry->info), juce::String()) << entry->info.id;
        EXPECT_EQ (entry->info.colour, 0xffb07cf0u);
        EXPECT_EQ (entry->info.category, 3);
    }
    // Joins the ids in the order the ports are declared, so the comparisons below also fix that
    // order. It matters because process() takes its inputs by index: 0 is the carrier, 1 is Mod
    // In.
    const auto portNames = [] (const ModuleInfo& info) {
        juce::StringArray names;
        for (const auto& port : info.ports)
            names.add (port.id);
        return names.joinIntoString (",");
    };
    EXPECT_EQ (portNames (card->info), "audioIn,sideIn,audioOut");
    EXPECT_EQ (portNames (stage->info), "carrierIn,modIn,audioOut");
    EXPECT_EQ (stage->info.name, "Voxmire - Vocoder");
    EXPECT_EQ (stage->info.sortOrder, 400);
    EXPECT_TRUE (card->info.description.startsWith ("The filter-bank vocoder with up to 256 bands"));
    EXPECT_EQ (stage->info.params.size(), 13u);
    // These three define the band layout, and a layout change clears the bank's filters and
    // envelopes. Modulating them would cut the sound at each change, so they must stay plain
    // settings.
    for (const auto& p : stage->info.params)
        if (p.id == "numBands" || p.id == "freqStart" || p.id == "freqEnd")
            EXPECT_FALSE (p.modulatable) << p.id;
    // The bare key "voxmire" finds both the importer and the processor, while the module types
    // carry "plugin." in front of it.
    EXPECT_EQ (brimvale::plugins::getHostedImporterMap().count ("voxmire"), 1u);

    auto processor = brimvale::plugins::createHostedProcessor ("voxmire", 48000.0);
    ASSERT_NE (dynamic_cast<VoxmireAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getName(), "Voxmire");

    auto module = createModule (getModuleRegistry(), "plugin.voxmire");
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (hosted, nullptr);
    hosted->prepare (48000.0);
    EXPECT_EQ (hosted->getLatencySamples(), 32);
}

// The example: a saw whose envelope rings on after the key, and noise gated
// by the key on Mod In. Through the card the saw's pitch sounds while
// the noise plays and falls away after it; without the Mod In cable the card
// vocodes the saw with itself and keeps sounding.
TEST (VoxmireCard, ExampleFollowsTheNoiseGateAndWithoutModInTheCarrier)
{
    const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/voxmire-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    const auto gated = brimvale::test::renderHalfSecondOfA4 (example, true, 1.5);
    ASSERT_EQ (gated.error, juce::String());

    TemporaryFolder temp;
    BrimvaleZuzaderAudioProcessor patch;
    ASSERT_TRUE (patch.loadPatchFile (example));
    {
        // Taking out the volume module also takes away the cable that led through it to Mod In,
        // which leaves the card to vocode the saw with itself. The batch lives in this block, so
        // it has ended before the patch is saved.
        BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
        for (int id : patch.getModuleIds())
            if (patch.findModule (id)->info->id == "util.volume")
                patch.removeModule (id);
    }
    const auto autoFile = temp.folder.getChildFile ("auto.brim");
    ASSERT_TRUE (patch.savePatchFile (autoFile));
    const auto self = brimvale::test::renderHalfSecondOfA4 (autoFile, true, 1.5);
    ASSERT_EQ (self.error, juce::String());

    const double rate = gated.sampleRate;
    // Level between two times in seconds, turned into sample indices at the render's own rate.
    const auto window = [rate] (const std::vector<float>& x, double from, double to) {
        return rms (x, (size_t) (from * rate), (size_t) (to * rate));
    };
    for (const auto* r : { &gated, &self })
        for (float v : r->left)
            ASSERT_TRUE (std::isfinite (v));
    // The first window lies inside the half-second note and skips its onset; the later one starts
    // well after the key is up. A factor of 20 is a drop of about 26 dB.
    const double during = window (gated.left, 0.15, 0.45);
    EXPECT_GT (during, 0.005);
    EXPECT_GT (during, 20.0 * window (gated.left, 0.95, 1.4)); // the gate closed
    EXPECT_GT (window (self.left, 0.9, 1.4), 0.3 * window (self.left, 0.15, 0.45)); // the saw still rings
    std::vector<float> held (gated.left.begin() + (long) (0.15 * rate), gated.left.begin() + (long) (0.45 * rate));
    // The pitch is measured on the self-vocoded render, over the same stretch of the held note;
    // the gated render is checked for level alone.
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (
                     std::vector<float> (self.left.begin() + (long) (0.15 * rate), self.left.begin() + (long) (0.45 * rate)),
                     rate),
                 440.0, 15.0);
    EXPECT_GT (brimvale::test::rmsOf (held, 0, held.size()), 0.005);
}

//==============================================================================
namespace
{
// Returns a prepared module, or null when the registry gives no module of this type, so callers
// assert on the result before they use it.
std::unique_ptr<VoxmireVocoderModule> makeVocoder (double rate = 48000.0)
{
    auto made = createModule (getModuleRegistry(), "plugin.voxmire.vocoder");
    std::unique_ptr<VoxmireVocoderModule> module (dynamic_cast<VoxmireVocoderModule*> (made.release()));
    if (module != nullptr)
        module->prepare (rate);
    return module;
}
} // namespace

// The module runs the same bank per sample with its update every 32 samples:
// with the processor in 32-sample blocks, the two sound the same.
TEST (VoxmireVocoderModule, SoundsAsTheProcessorInThirtyTwoSampleBlocks)
{
    // A 110 Hz saw with a peak of 0.4. The voice below swaps every 3000 samples between noise and
    // a quiet 700 Hz tone, so the envelopes have to rise and fall during the comparison.
    const auto carrier = [] (int j) { return 0.4f * (2.0f * std::fmod ((float) j * 110.0f / 48000.0f, 1.0f) - 1.0f); };
    const auto voice = [] (int j) { return (j / 3000) % 2 == 0 ? 0.5f * noise (j) : 0.1f * sine (700.0f, j); };
    for (const bool withVoice : { true, false })
    {
        SCOPED_TRACE (withVoice ? "Mod In" : "auto");
        VoxmireAudioProcessor p;
        auto module = makeVocoder();
        ASSERT_NE (module, nullptr);
        const std::pair<const char*, float> settings[] = { { "numBands", 48.0f }, { "bandOrder", 3.0f },
                                                           { "normalize", 0.6f }, { "compression", 0.5f },
                                                           { "width", 1.4f },     { "dryWet", 0.8f } };
        for (const auto& [id, v] : settings)
        {
            setParam (p, id, v);
            // The value is read back from the processor rather than passed as v, so both sides run
            // on the same number even if the parameter rounds it.
            module->setParameter (id, paramValue (p, id));
        }
        // All 256 points are set although 48 bands run. Sloping curves, widths from 0.2 to 0.71
        // and volumes from 1.1 down to 0.335, give each band its own figures, so a shifted index
        // would be heard.
        for (int i = 0; i < 256; ++i)
        {
            p.setBandWidth (i, 0.2f + 0.002f * (float) i);
            p.setBandVolume (i, 1.1f - 0.003f * (float) i);
            module->getWidthCurve().set (i, p.getBandWidth (i));
            module->getVolumeCurve().set (i, p.getBandVolume (i));
        }
        // The curves were edited through references, so the module is told once, after the last
        // point is in.
        module->markCurvesChanged();
        // Input 1 is Mod In. The flag and the second argument of prepare() have to agree, or one
        // side would follow the voice while the other vocodes the carrier with itself.
        module->inputConnected[1] = withVoice;
        prepare (p, withVoice ? 2 : 0);
        const auto expected = render (p, 9600, 32, carrier, voice);
        double worst = 0.0;
        for (int j = 0; j < 9600; ++j)
        {
            StereoFrame in[2] = { { carrier (j), carrier (j) }, { voice (j), voice (j) } }, out[1];
            module->process (in, out);
            worst = std::max (worst, (double) std::abs (out[0].left - expected.left[(size_t) j]));
        }
        EXPECT_LT (worst, 1e-6);
        // Two silent outputs would also agree to within 1e-6, so the reference has to be sounding
        // in its second half.
        EXPECT_GT (rms (expected.left, 4800, 9600), 0.01);
    }
}

TEST (VoxmireVocoderModule, WidthAndOrderRedesignInPlaceWhileTheLayoutClearsTheBank)
{
    auto module = makeVocoder();
    ASSERT_NE (module, nullptr);
    // The position carries over between runs, which keeps the tone free of phase jumps and lets
    // the test count where in the 32-sample period it stands. A failed ASSERT inside the lambda
    // ends that run, not the test.
    int j = 0;
    const auto run = [&module, &j] (int samples) {
        for (int end = j + samples; j < end; ++j)
        {
            StereoFrame in[2] = { { 0.5f * sine (440.0f, j), 0.5f * sine (440.0f, j) }, {} }, out[1];
            module->process (in, out);
            ASSERT_TRUE (std::isfinite (out[0].left));
        }
    };
    // 150 control periods: the next sample runs an update first.
    run (4800);
    // A reference, so the later reads see the live engine. The loudest band is the one to watch,
    // because its envelope stands far enough above zero to tell a kept state from a cleared one.
    const auto& engine = module->getEngine();
    int loudest = 0;
    for (int i = 1; i < engine.getNumBands(); ++i)
        if (engine.getEnvelope (i) > engine.getEnvelope (loudest))
            loudest = i;
    const float envelope = engine.getEnvelope (loudest);
    const float q = engine.getQ (loudest);
    ASSERT_GT (envelope, 1.0e-3f);

    // Width and Band Order: new coefficients at the next update, the
    // filters and envelopes carry on.
    module->setParameter ("width", 2.0f);
    // A full period is certain to contain one control update. Doubling the width from its starting
    // value halves the band's Q.
    run (32);
    EXPECT_NEAR (engine.getQ (loudest), q / 2.0f, q * 1.0e-4f);
    EXPECT_GT (engine.getEnvelope (loudest), 0.5f * envelope);
    module->setParameter ("bandOrder", 2.0f);
    // The count stands at 4832, which is 151 periods of 32, so this single sample begins with an
    // update and the new order shows at once.
    run (1);
    EXPECT_EQ (engine.getOrder(), 2);
    EXPECT_GT (engine.getEnvelope (loudest), 0.5f * envelope);

    // A new band count lays the bank out anew and clears it.
    run (31);
    // The count is now 4864, or 152 periods, so again one sample is enough for the update to lay
    // out the new bands.
    module->setParameter ("numBands", 64.0f);
    run (1);
    EXPECT_EQ (engine.getNumBands(), 64);
    // One sample has already passed through the cleared bank, so the envelopes are held below a
    // hundredth of the old level instead of to exactly 0.
    for (int i = 0; i < 64; ++i)
        ASSERT_LT (engine.getEnvelope (i), 0.01f * envelope) << i;
}

// The volume curve weighs every band as the sample is made, not at the
// 32-sample control update: an edit made one sample after an update is heard
// from the next sample on. Halving every point halves the wet sum exactly,
// against a twin that was left alone.
TEST (VoxmireVocoderModule, AVolumeCurveEditIsHeardFromTheNextSample)
{
    auto edited = makeVocoder(), twin = makeVocoder();
    ASSERT_NE (edited, nullptr);
    ASSERT_NE (twin, nullptr);
    // Updates fall on multiples of 32, so the next one after 4800 is at 4832. An edit at 4801 that
    // waited for it would be heard 31 samples late.
    constexpr int editAt = 4801; // 4800 ran a control update
    int halvedFrom = -1;
    for (int j = 0; j < editAt + 64; ++j)
    {
        if (j == editAt)
        {
            edited->getVolumeCurve().fill (0.5f);
            // Called here as after any curve edit; the test shows that the volumes do not wait for
            // the control update that follows.
            edited->markCurvesChanged();
        }
        const float c = 0.5f * sine (440.0f, j) + 0.2f * noise (j);
        StereoFrame in[2] = { { c, c }, {} }, a[1], b[1];
        edited->process (in, a);
        twin->process (in, b);
        // Both modules get the same input, so they must agree to the bit before the edit.
        // Afterwards the first sample at exactly half is noted; a twin sample of 0 is passed over
        // because half of 0 proves nothing. From there on every sample has to be half, and 0.5 is
        // a power of two, so the float comparison can be exact.
        if (j < editAt)
            ASSERT_EQ (a[0].left, b[0].left) << j;
        else if (halvedFrom < 0 && a[0].left == 0.5f * b[0].left && b[0].left != 0.0f)
            halvedFrom = j;
        if (halvedFrom >= 0)
            ASSERT_EQ (a[0].left, 0.5f * b[0].left) << j;
    }
    // Also fails when no halved sample was found, since halvedFrom is then still -1.
    EXPECT_EQ (halvedFrom, editAt);
}

TEST (VoxmireVocoderModule, ExtraStateResetCurvesAndAConnectedSilentModIn)
{
    auto module = makeVocoder();
    ASSERT_NE (module, nullptr);
    module->getWidthCurve().set (3, 0.9f);
    module->getVolumeCurve().set (4, 0.1f);
    const auto saved = module->saveExtraState();
    // The text is the width curve, a bar, then the volume curve. The bar's index equals the length
    // of the width text in front of it.
    EXPECT_EQ (saved.indexOfChar ('|'), module->getWidthCurve().toBase64().length());

    struct Case
    {
        juce::String text;
        float width3, volume4;
    };
    auto fresh = makeVocoder();
    // The values are what points 3 and 4 should read after each text. A part that is missing or
    // cannot be read leaves its curve at the default, 0.5 for width and 1.0 for volume, and does
    // not stop the other part from loading.
    const Case cases[] = {
        { "abcdefghij", 0.5f, 1.0f },
        { "abcdefghij|", 0.5f, 1.0f },
        { "|" + module->getVolumeCurve().toBase64(), 0.5f, 0.1f },
        { module->getWidthCurve().toBase64(), 0.9f, 1.0f }, // no "|": the width curve alone
        { saved, 0.9f, 0.1f },
    };
    for (const auto& c : cases)
    {
        // Puts both curves at their defaults first. Without it a text that restores nothing would
        // show the values of the case before it.
        fresh->buttonPressed ("resetCurves");
        fresh->restoreExtraState (c.text);
        EXPECT_EQ (fresh->getWidthCurve().valueAt (3, false), c.width3) << c.text;
        EXPECT_EQ (fresh->getVolumeCurve().valueAt (4, false), c.volume4) << c.text;
    }
    // The last case left 0.9 and 0.1 in the curves, so the defaults read here can only come from
    // the button.
    fresh->buttonPressed ("resetCurves");
    EXPECT_EQ (fresh->getWidthCurve().valueAt (3, false), 0.5f);
    EXPECT_EQ (fresh->getVolumeCurve().valueAt (4, false), 1.0f);

    // A cable on Mod In makes it the voice even while it is silent.
    fresh->inputConnected[1] = true;
    double energy = 0.0;
    for (int j = 0; j < 4800; ++j)
    {
        StereoFrame in[2] = { { sine (440.0f, j), sine (440.0f, j) }, { 0.0f, 0.0f } }, out[1];
        fresh->process (in, out);
        energy += (double) out[0].left * out[0].left;
    }
    // A silent voice leaves every band gain at 0, so the output is exactly 0 although the carrier
    // is at full level. Had the module fallen back to the carrier as its own voice, it would
    // sound.
    EXPECT_EQ (energy, 0.0);
}

TEST (VoxmireSplit, TheModuleTakesTheCardsParametersAndClampedCurves)
{
    BrimvaleZuzaderAudioProcessor p;
    int card = -1, source = -1, voice = -1, out = -1;
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        // Clears whatever the new processor starts with, so the searches by type and by cable
        // below meet only what this test adds and what the split makes.
        p.clearPatch();
        source = p.addModule ("osc.noise", 0, 0);
        voice = p.addModule ("osc.noise", 0, 300);
        card = p.addModule ("plugin.voxmire", 100, 200);
        out = p.addModule ("io.audioOut", 2000, 0);
        p.addCable (source, "audioOut", card, "audioIn");
        p.addCable (voice, "audioOut", card, "sideIn");
        p.addCable (card, "audioOut", out, "audioIn");
    }
    auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (p.findModule (card)->module.get());
    auto* vox = dynamic_cast<VoxmireAudioProcessor*> (hosted->getHostedProcessor().get());
    ASSERT_NE (vox, nullptr);
    // The settings are made on the hosted processor itself, so the split has to read the card's
    // live state. They must be in place before explodeToPatch(), which removes the card.
    setParam (*vox, "numBands", 90.0f);
    setParam (*vox, "chromaticLock", 1.0f);
    setParam (*vox, "release", 250.0f);
    vox->setBandWidth (2, 0.25f);
    vox->setBandVolume (3, 2.0f); // past the module's range
    vox->setBandVolume (4, 0.6f);
    // Copied now because the card is gone after the split. The pointers taken from it above are
    // not used past that point either.
    const int x = p.findModule (card)->x, y = p.findModule (card)->y;
    EXPECT_EQ (p.explodeToPatch (card), "Voxmire");

    VoxmireVocoderModule* module = nullptr;
    int moduleId = -1;
    // explodeToPatch() returns a name and not an id, so the new module is looked up by its type.
    for (int id : p.getModuleIds())
        if (auto* m = dynamic_cast<VoxmireVocoderModule*> (p.findModule (id)->module.get()))
            module = m, moduleId = id;
    ASSERT_NE (module, nullptr);
    // At the card's place, or right of a card of the patch it would cover there.
    EXPECT_GE (p.findModule (moduleId)->x, x);
    EXPECT_EQ (p.findModule (moduleId)->y, y);
    EXPECT_EQ (module->getKnobValue ("numBands"), 90.0f);
    EXPECT_EQ (module->getKnobValue ("chromaticLock"), 1.0f);
    // Release may be off by a little rounding on its way across; the band count and the lock have
    // to arrive exactly.
    EXPECT_NEAR (module->getKnobValue ("release"), 250.0f, 0.05f);
    EXPECT_EQ (module->getWidthCurve().valueAt (2, false), 0.25f);
    // The 2.0 set on the card is cut to 1.2, the top of the module's volume range, while 0.6
    // passes through unchanged.
    EXPECT_EQ (module->getVolumeCurve().valueAt (3, false), 1.2f);
    EXPECT_EQ (module->getVolumeCurve().valueAt (4, false), 0.6f);
    EXPECT_EQ (p.findModule (card), nullptr);
    // Matches both ends by module id and port name, so a cable that reached the right module at
    // the wrong port does not count.
    const auto has = [&] (int from, const char* fromPort, int to, const char* toPort) {
        for (const auto& c : p.cables)
            if (c.fromModule == from && c.fromSocket == fromPort && c.toModule == to && c.toSocket == toPort)
                return true;
        return false;
    };
    // The card's audioIn has become carrierIn and its sideIn modIn. Both sources are of the same
    // type, so their ids are what shows the two inputs were not swapped.
    EXPECT_TRUE (has (source, "audioOut", moduleId, "carrierIn"));
    EXPECT_TRUE (has (voice, "audioOut", moduleId, "modIn"));
    EXPECT_TRUE (has (moduleId, "audioOut", out, "audioIn"));
}
