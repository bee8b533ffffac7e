// Opaltone's stored forms: a patch written by an earlier build (operator
// cards, their envelope, LFO and pitch-envelope cards, an Opaltone card
// holding an edited built-in voice in the state form of its day) must load,
// save and play exactly as the same patch built today, and the built-in
// voice bank must keep its bytes.

#include "GeneratorTestSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/OpaltoneVoices.h"
#include "generators/FmPatchBuilder.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace brimvale;

namespace
{
juce::File storedPatch()
{
    return juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("tests/fixtures/opaltone-stored-patch.brim");
}

// The patch.xml a saved patch file holds, as stored.
juce::String patchXmlOf (const juce::File& file)
{
    juce::ZipFile zip (file);
    const auto* entry = zip.getEntry ("patch.xml");
    std::unique_ptr<juce::InputStream> in (entry != nullptr ? zip.createStreamForEntry (*entry) : nullptr);
    return in != nullptr ? in->readEntireStreamAsString() : juce::String();
}

brvl_opaltone::OPLTAudioProcessor* opaltoneOf (BrimvaleZuzaderAudioProcessor& p)
{
    auto* m = p.findModule (p.findModuleOfType ("plugin.opaltone"));
    auto* card = m != nullptr ? dynamic_cast<plugins::HostedPluginModule*> (m->module.get()) : nullptr;
    return card != nullptr ? dynamic_cast<brvl_opaltone::OPLTAudioProcessor*> (card->getHostedProcessor().get()) : nullptr;
}

// The stored patch as this build makes it: a built-in pad voice as operator
// cards, a lone operator envelope card with edited rates, and an Opaltone card
// on an edited bell voice into the same output.
void buildStoredPatch (BrimvaleZuzaderAudioProcessor& p)
{
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.clearPatch();
        const auto build = presets::makeBuiltinFmPatchBuilder (11, 5);
        ASSERT_TRUE (build);
        build (p);
        const int env = p.addModule ("util.dxenv", 60, 1400);
        ASSERT_GE (env, 0);
        p.setModuleParameter (env, "r1", 71.0f);
        p.setModuleParameter (env, "l3", 40.0f);
        const int card = p.addModule ("plugin.opaltone", 900, 1400);
        ASSERT_GE (card, 0);
        ASSERT_TRUE (p.addCable (card, "audioOut", p.findModuleOfType ("io.audioOut"), "audioIn"));
    }
    auto* opaltone = opaltoneOf (p);
    ASSERT_NE (opaltone, nullptr);
    opaltone->setCurrentVoice (getBuiltinOpaltoneVoices()[70].voice.image);
    opaltone->setVoiceParameter (134, 4); // algorithm 5
    opaltone->setVoiceParameter (16, 90); // operator 6's level
    p.patchName = "opaltone-stored-patch";
}
} // namespace

TEST (OpaltoneStoredPatch, LoadsSavesAndPlaysAsTheSamePatchBuiltToday)
{
    ASSERT_TRUE (storedPatch().existsAsFile());
    BrimvaleZuzaderAudioProcessor loaded;
    ASSERT_TRUE (loaded.loadPatchFile (storedPatch()));
    EXPECT_TRUE (loaded.getLastLoadReport().isEmpty()) << loaded.getLastLoadReport().joinIntoString ("\n");
    for (auto* type : { "osc.dxop", "util.dxenv", "util.dxlfo", "util.dxpitcheg", "plugin.opaltone" })
        EXPECT_GE (loaded.findModuleOfType (type), 0) << type;

    BrimvaleZuzaderAudioProcessor built;
    buildStoredPatch (built);
    ASSERT_FALSE (::testing::Test::HasFatalFailure());
    EXPECT_EQ (test::patchText (loaded), test::patchText (built));
    // The stored card holds the state form of its day; saved again it is in
    // today's form, byte for byte what the patch built today writes.
    test::TemporaryFolder folder;
    const auto again = folder.folder.getChildFile ("again.brim"), resaved = folder.folder.getChildFile ("resaved.brim");
    ASSERT_TRUE (built.savePatchFile (again));
    ASSERT_TRUE (loaded.savePatchFile (resaved));
    EXPECT_TRUE (patchXmlOf (storedPatch()).isNotEmpty());
    EXPECT_EQ (patchXmlOf (resaved), patchXmlOf (again)) << "the stored patch saves other bytes";
    ASSERT_NE (opaltoneOf (loaded), nullptr);
    EXPECT_EQ (opaltoneOf (loaded)->getEditedVced(), opaltoneOf (built)->getEditedVced());

    const auto a = test::renderChord (loaded), b = test::renderChord (built);
    ASSERT_EQ (a.size(), b.size());
    EXPECT_TRUE (std::all_of (a.begin(), a.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_GT (test::peakOf (a), 0.01f);
    EXPECT_TRUE (std::equal (a.begin(), a.end(), b.begin())) << "the stored patch plays differently";
}

// The bank is data users' patches and generated patches rely on: its 299
// images must never move by a byte.
TEST (OpaltoneStoredPatch, BuiltinBankKeepsItsBytes)
{
    juce::uint64 fnv = 0xcbf29ce484222325ull; // FNV-1a over every image in bank order
    size_t bytes = 0;
    for (const auto& entry : getBuiltinOpaltoneVoices())
        for (auto b : entry.voice.image)
        {
            fnv = (fnv ^ b) * 0x100000001b3ull;
            ++bytes;
        }
    ASSERT_EQ (bytes, 299u * 155u);
    EXPECT_EQ (juce::String::toHexString ((juce::int64) fnv), "40e0e20facaa0d25");
}
