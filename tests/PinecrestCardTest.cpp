// The Pinecrest card in patches: registered once, its private processors made
// through the hosting registry, and an A4 at 440 Hz out of both engines
// through the render command's path (strict: the patch must load cleanly).

#include "PinecrestTestRig.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "hosted/pinecrest/engine/PinecrestRegistration.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/DemoPatches.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

using namespace brimvale::render;
using namespace brimvale::test;
using brvl_pinecrest::PinecrestAudioProcessor;

namespace
{
// Goes from the patch to the card in steps: module id by type, module by id, module object cast to
// the hosting wrapper, wrapped processor cast to the Pinecrest type. A failed step gives null, so
// callers test the result first. The pointer carries no ownership and is used only while the patch
// it came from is alive.
PinecrestAudioProcessor* pinecrestOf (BrimvaleZuzaderAudioProcessor& p)
{
    auto* m = p.findModule (p.findModuleOfType ("plugin.pinecrest"));
    auto* card = m != nullptr ? dynamic_cast<brimvale::plugins::HostedPluginModule*> (m->module.get()) : nullptr;
    return card != nullptr ? dynamic_cast<PinecrestAudioProcessor*> (card->getHostedProcessor().get()) : nullptr;
}

// The card into the output, as the example patch holds it.
void buildCardPatch (BrimvaleZuzaderAudioProcessor& p)
{
    // The demo is picked by name. If no demo has that name the patch stays without a card,
    // pinecrestOf then gives null, and the callers report that as a failure.
    for (const auto& demo : getDemoPatches())
        if (juce::String (demo.name) == "pinecrest-card")
            demo.build (p);
}

// The card patch with a plain native saw, changed further by `sound`, saved.
bool saveNativeCardPatch (const juce::File& file, const std::function<void (PinecrestAudioProcessor&)>& sound)
{
    // The card has to be in the patch before pinecrestOf can find it, and the plain saw is set
    // before `sound` runs so that the callback's changes win. False means either that the card was
    // not found or that the file was not saved.
    BrimvaleZuzaderAudioProcessor p;
    buildCardPatch (p);
    auto* pinecrest = pinecrestOf (p);
    if (pinecrest == nullptr)
        return false;
    PinecrestTest::plainNativeSaw (*pinecrest);
    sound (*pinecrest);
    return p.savePatchFile (file);
}

// The left channel of an A4 held for half a second, rendered strictly.
std::vector<float> renderA4 (const juce::File& patch, const TemporaryFolder& temp, double& rate)
{
    // The MIDI and WAV names are fixed, so a second call with the same folder uses the same two
    // files. The samples are handed back as a vector, so an earlier result does not depend on what
    // the WAV holds later.
    const juce::File midiFile = temp.folder.getChildFile ("a4.mid");
    // EXPECT is used in this helper because the ASSERT macros return without a value, which a
    // function returning a vector cannot do.
    EXPECT_TRUE (writeHalfSecondOfA4 (midiFile));
    RenderRequest request;
    request.patch = patch;
    request.midiFile = midiFile;
    request.output = temp.folder.getChildFile ("a4.wav");
    request.strict = true;
    const auto result = renderToFile (request);
    EXPECT_EQ (result.error, juce::String());
    EXPECT_TRUE (result.loadReport.isEmpty()) << result.loadReport.joinIntoString ("\n");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // createReaderFor gives null when the output is missing or is no known audio format. The empty
    // vector returned then, with `rate` left as it was, is what the callers' ASSERT_FALSE on
    // empty() catches.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return std::vector<float> (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
}
} // namespace

TEST (PinecrestCard, RegisteredOnceAndMadeThroughTheHostingRegistry)
{
    // Counting instead of stopping at the first match makes a double registration fail too: none
    // gives 0, two give 2, and only 1 passes.
    int cards = 0;
    for (const auto& entry : getModuleRegistry())
        cards += entry.info.id == "plugin.pinecrest" ? 1 : 0;
    EXPECT_EQ (cards, 1);
    EXPECT_EQ (brvl_pinecrest::makePinecrestCardInfo().id, "plugin.pinecrest");
    auto card = brvl_pinecrest::createPinecrestCardModule();
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (card.get());
    ASSERT_NE (hosted, nullptr);
    EXPECT_NE (dynamic_cast<PinecrestAudioProcessor*> (hosted->getHostedProcessor().get()), nullptr);

    // The second way in: the hosting registry knows the processor as "pinecrest", while the module
    // registry knows the card as "plugin.pinecrest". This test never calls prepareToPlay, so the
    // 48000 Hz rate, the scratch size of 1024 and the starting patch name must all be in place
    // once creation returns.
    auto processor = brimvale::plugins::createHostedProcessor ("pinecrest", 48000.0);
    auto* pinecrest = dynamic_cast<PinecrestAudioProcessor*> (processor.get());
    ASSERT_NE (pinecrest, nullptr);
    EXPECT_EQ (pinecrest->getSampleRate(), 48000.0);
    EXPECT_EQ (pinecrest->getScratchSize(), 1024);
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (pinecrest->state), "Liquid Bass");
    EXPECT_EQ (brimvale::plugins::getHostedImporterMap().count ("pinecrest"), 1u);
}

TEST (PinecrestCard, TheExamplePatchPlaysA4At440HzOnTheModelledEngine)
{
    const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/pinecrest-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    {
        // This copy is loaded only to look at the engine and the patch name. It sits in a block of
        // its own so that it is gone before renderA4, which gets the file and not this object,
        // starts its render.
        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (example));
        auto* pinecrest = pinecrestOf (loaded);
        ASSERT_NE (pinecrest, nullptr);
        EXPECT_TRUE (pinecrest->isOriginalSelected());
        EXPECT_EQ (PinecrestAudioProcessor::getPatchName (pinecrest->state), "Liquid Bass");
    }
    TemporaryFolder temp;
    double rate = 0.0;
    const auto left = renderA4 (example, temp, rate);
    ASSERT_FALSE (left.empty());
    EXPECT_TRUE (PinecrestTest::allFinite (left));
    const auto held = PinecrestTest::slice (left, 4800, 21600);
    // The level is checked along with the pitch because a frequency counted from zero crossings
    // says little about a signal that is almost silent.
    EXPECT_GT (peakOf (held), 0.05f);
    EXPECT_NEAR (zeroCrossingFrequency (held, rate), 440.0, 1.0);
}

TEST (PinecrestCard, ASavedNativePatchReloadsAndPlaysA4At440Hz)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("native.brim");
    // The empty callback leaves the plain saw unchanged, so this is the simplest native sound that
    // the save, the reload and the render can be tried on.
    ASSERT_TRUE (saveNativeCardPatch (file, [] (PinecrestAudioProcessor&) {}));
    {
        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (file));
        ASSERT_NE (pinecrestOf (loaded), nullptr);
        // The example patch opens on the modelled engine, so a false here shows that the switch to
        // the native engine was saved and came back with the file.
        EXPECT_FALSE (pinecrestOf (loaded)->isOriginalSelected());
    }
    double rate = 0.0;
    const auto left = renderA4 (file, temp, rate);
    ASSERT_FALSE (left.empty());
    EXPECT_TRUE (PinecrestTest::allFinite (left));
    const auto held = PinecrestTest::slice (left, 4800, 21600);
    EXPECT_GT (peakOf (held), 0.05f);
    EXPECT_NEAR (zeroCrossingFrequency (held, rate), 440.0, 1.0);
}

// A native sound with analog drift and per-voice random LFOs draws fresh
// numbers in each render: two renders of one patch both play A4, but not the
// same samples.
TEST (PinecrestCard, ANativePatchWithRandomPartsDrawsFreshNumbersEachRender)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("drifting.brim");
    ASSERT_TRUE (saveNativeCardPatch (file, [] (PinecrestAudioProcessor& pinecrest) {
        PinecrestTest::set (pinecrest, brvl_pinecrest::ids::analog, 1.0);
        PinecrestTest::set (pinecrest, brvl_pinecrest::lfoWaveId (0), 4); // smooth random
        PinecrestTest::set (pinecrest, brvl_pinecrest::lfoModeId (0), 1); // one per voice
        PinecrestTest::set (pinecrest, brvl_pinecrest::matrixSrcId (0), 16);
        PinecrestTest::set (pinecrest, brvl_pinecrest::matrixDstId (0), 9);
        PinecrestTest::set (pinecrest, brvl_pinecrest::matrixAmtId (0), 50);
    }));
    double rate = 0.0;
    // Both renders read the same saved file, so a difference between them can only arise while
    // rendering.
    const auto first = renderA4 (file, temp, rate);
    const auto second = renderA4 (file, temp, rate);
    ASSERT_FALSE (first.empty());
    // Equal lengths are required first. Otherwise the last check, that the vectors differ, could
    // pass just because one of them is longer.
    ASSERT_EQ (first.size(), second.size());
    // Each render must be in tune by itself. The tolerance used is 12 cents: 440 * (2^(12/1200) -
    // 1) is about 3.06 Hz to either side.
    for (const auto* left : { &first, &second })
    {
        const auto held = PinecrestTest::slice (*left, 4800, 21600);
        EXPECT_GT (peakOf (held), 0.05f);
        // The analog detune and drift stay within 10 cents of the key.
        EXPECT_NEAR (zeroCrossingFrequency (held, rate), 440.0, 440.0 * (std::pow (2.0, 12.0 / 1200.0) - 1.0));
    }
    EXPECT_FALSE (first == second);
}

// What a patch file hands the card: a damaged state text leaves the
// processor's state and its sound as they were; a good one reloads
// bit-exact.
TEST (PinecrestCard, ADamagedStateTextKeepsTheSoundAndAGoodOneReloadsBitExact)
{
    // Returns the owner together with a plain pointer to the wrapper inside it. The pointer is
    // taken before the move and stays good after it, since moving the owner does not move the
    // module, but the owner must be kept as long as the pointer is used.
    auto makeCard = [] {
        auto card = brvl_pinecrest::createPinecrestCardModule();
        auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (card.get());
        return std::pair { std::move (card), hosted };
    };
    auto [ownerA, cardA] = makeCard();
    ASSERT_NE (cardA, nullptr);
    auto* a = dynamic_cast<PinecrestAudioProcessor*> (cardA->getHostedProcessor().get());
    ASSERT_NE (a, nullptr);
    PinecrestTest::set (*a, brvl_pinecrest::ids::a3_f_cut, 0.35);
    PinecrestTest::set (*a, brvl_pinecrest::ids::a3_f_type, 3);
    const auto saved = cardA->saveExtraState();
    // `saved` is the text the card gives to the patch file and `before` is the processor's own
    // binary state. A good reload has to match both.
    juce::MemoryBlock before;
    a->getStateInformation (before);

    // Takes what follows the first semicolon after "h=": from "w=1140;h=586;123.ABC" this leaves
    // "123.ABC", the encoded state without the window size.
    const auto body = saved.fromFirstOccurrenceOf ("h=", false, false).fromFirstOccurrenceOf (";", false, false);
    juce::MemoryBlock garbage ("not a Pinecrest state at all", 28);
    // The last three texts keep a well-formed size in front, so the damage lies in the state
    // itself. The percent signs are outside the base 64 alphabet, and 2147483647, the largest
    // 32-bit signed value, claims far more bytes than follow it.
    const std::pair<const char*, juce::String> damaged[] = {
        { "cut in half", saved.substring (0, saved.length() / 2) },
        { "not base 64", "w=1140;h=586;%%%%" + body.substring (4) },
        { "foreign bytes", "w=1140;h=586;" + garbage.toBase64Encoding() },
        { "lying count", "w=1140;h=586;2147483647." + body.fromFirstOccurrenceOf (".", false, false) },
    };
    const std::vector<PinecrestTest::Note> notes { { 0, 57, 100 }, { 6000, 57, 0 } };
    // The expected sound comes from a separate processor given the binary state, so it does not
    // depend on the card. The peak check matters because two silent renders would also compare
    // equal.
    PinecrestAudioProcessor reference;
    reference.setStateInformation (before.getData(), (int) before.getSize());
    reference.prepareToPlay (48000.0, 256);
    const auto expected = PinecrestTest::render (reference, 9600, notes);
    ASSERT_GT (peakOf (expected.left), 0.01f);
    for (const auto& [what, text] : damaged)
    {
        SCOPED_TRACE (what);
        // One card takes the four texts in turn, so harm done by one of them would show in the
        // later rounds as well. prepareToPlay is called before each render, as it was for the
        // reference, because samples are compared exactly.
        cardA->restoreExtraState (text);
        juce::MemoryBlock after;
        a->getStateInformation (after);
        EXPECT_EQ (after, before);
        a->prepareToPlay (48000.0, 256);
        const auto heard = PinecrestTest::render (*a, 9600, notes);
        EXPECT_EQ (heard.left, expected.left);
        EXPECT_EQ (heard.right, expected.right);
    }

    auto [ownerB, cardB] = makeCard();
    cardB->restoreExtraState (saved);
    juce::MemoryBlock reloaded;
    cardB->getHostedProcessor()->getStateInformation (reloaded);
    EXPECT_EQ (reloaded, before);
    EXPECT_EQ (cardB->saveExtraState(), saved);
}

// A user wavetable rides in the patch file as an embedded wave beside the
// patch text and comes back bit-exact, playing the same samples.
TEST (PinecrestCard, AUserWavetableTravelsInThePatchFileAsAnEmbeddedWave)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("table.brim");
    juce::MemoryBlock before;
    {
        BrimvaleZuzaderAudioProcessor p;
        buildCardPatch (p);
        auto* pinecrest = pinecrestOf (p);
        ASSERT_NE (pinecrest, nullptr);
        PinecrestTest::plainNativeSaw (*pinecrest);
        // Three frames filled by one running sine. A cycle takes about 511 samples (2 pi /
        // 0.0123), and 0.8 keeps the peak below full scale.
        std::vector<float> frames (3 * brvl_pinecrest::Wavetable::frameSize);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = std::sin ((float) i * 0.0123f) * 0.8f;
        pinecrest->storeWavetable (2, brvl_pinecrest::makeWavetable ("Glass", frames));
        // Slot 2 is oscillator 2's first wave.
        PinecrestTest::set (*pinecrest, brvl_pinecrest::ids::o2_wave_a, 5);
        // The state is captured after the table is stored and selected, so the comparison after
        // loading covers the table data as well as the parameter that points to it.
        pinecrest->getStateInformation (before);
        ASSERT_TRUE (p.savePatchFile (file));
    }
    {
        juce::ZipFile zip (file);
        EXPECT_GE (zip.getNumEntries(), 2) << "the wave is stored beside the patch text";
    }
    BrimvaleZuzaderAudioProcessor loaded;
    ASSERT_TRUE (loaded.loadPatchFile (file));
    auto* pinecrest = pinecrestOf (loaded);
    ASSERT_NE (pinecrest, nullptr);
    EXPECT_EQ (pinecrest->getWavetableName (2), "Glass");
    juce::MemoryBlock after;
    pinecrest->getStateInformation (after);
    EXPECT_EQ (after, before);

    // The reference gets its table from the binary state and the loaded card gets it from the
    // patch file, so equal samples show that both ways carry the same table.
    PinecrestAudioProcessor reference;
    ASSERT_TRUE (reference.tryRestoreState (before.getData(), (int) before.getSize()));
    const std::vector<PinecrestTest::Note> notes { { 0, 60, 100 } };
    reference.prepareToPlay (48000.0, 256);
    pinecrest->prepareToPlay (48000.0, 256);
    const auto expected = PinecrestTest::render (reference, 4800, notes);
    EXPECT_GT (peakOf (expected.left), 0.01f);
    EXPECT_EQ (PinecrestTest::render (*pinecrest, 4800, notes).left, expected.left);

    // The counter-check: with slot 2 emptied the same note must sound different. If it did not,
    // the equal renders above would prove nothing about the table.
    reference.clearWavetable (2);
    reference.prepareToPlay (48000.0, 256);
    EXPECT_NE (PinecrestTest::render (reference, 4800, notes).left, expected.left) << "the table is heard";
}
