// A patch a real user makes, read whole: a song workspace holding sixteen
// four-minute stereo stems, then two samplers with four-minute samples. The
// stems (at 22.05 kHz, to keep the test's memory down) decode to 680 MB; the
// audio is a quiet tone, so the patch file stays small.

#include "PomerillTestRig.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/PatchFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brimvale::test;

namespace
{
constexpr double stemRate = 22050.0;
constexpr int fourMinutesOfFrames = (int) (240 * stemRate);

std::shared_ptr<juce::AudioBuffer<float>> quietTone (double hz)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (2, fourMinutesOfFrames);
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* d = b->getWritePointer (ch);
        for (int i = 0; i < fourMinutesOfFrames; ++i)
            d[i] = 0.01f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / stemRate);
    }
    return b;
}

// Sixteen stems, four minutes each, and two samplers after the workspace.
juce::MemoryBlock songPatchFile (std::vector<int>& samplers)
{
    BrimvaleZuzaderAudioProcessor source;
    const int card = addWorkspaceCard (source);
    auto* workspace = workspaceOf (source, card);
    if (workspace == nullptr)
        return {};
    const auto stem = quietTone (220.0);
    const auto flac = brvl_pomerill::PomerillProcessor::encodeFlacText (*stem, stemRate);
    for (int i = 1; i <= 16; ++i)
    {
        brvl_pomerill::Sample s;
        s.audio = stem;
        s.sampleRate = stemRate;
        s.name = "Stem " + juce::String (i);
        s.bpm = 120.0;
        s.flacText = flac;
        workspace->song.samples.push_back (std::move (s));
    }
    workspace->publishSong();

    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (source);
        for (int k = 0; k < 2; ++k)
        {
            const int id = source.addModule ("osc.sampler", 60 + 300 * k, 600);
            source.findModule (id)->module->setEmbeddedSample (quietTone (330.0 + 110.0 * k), stemRate);
            samplers.push_back (id);
        }
    }

    juce::MemoryBlock file;
    juce::MemoryOutputStream out (file, false);
    if (! source.writePatchZip (out))
        return {};
    out.flush();
    return file;
}

int sampleEntries (const juce::MemoryBlock& file)
{
    juce::MemoryInputStream in (file, false);
    juce::ZipFile zip (in);
    int n = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        n += zip.getEntry (i)->filename.startsWith ("samples/") ? 1 : 0;
    return n;
}
} // namespace

TEST (LargePatches, ASongWorkspaceOfSixteenStemsAndTwoSamplersLoadWholeAndSaveAgain)
{
    std::vector<int> samplers;
    const auto file = songPatchFile (samplers);
    ASSERT_GT (file.getSize(), 0u);
    ASSERT_EQ (samplers.size(), 2u);
    EXPECT_LT (file.getSize(), (size_t) 200 << 20);

    // Where a bound is met, the load says what it left out: a state limit
    // below what the workspace's stems take leaves the workspace new, and
    // the samplers after it load.
    {
        const auto saved = getPatchLimits();
        getPatchLimits().maxStateBytes = 4 << 20;
        BrimvaleZuzaderAudioProcessor bounded;
        juce::MemoryInputStream in (file, false);
        ASSERT_TRUE (bounded.loadPatchFromStream (in, "song"));
        getPatchLimits() = saved;
        const auto report = bounded.getLastLoadReport().joinIntoString ("\n");
        EXPECT_TRUE (report.contains ("(plugin.pomerillgui) would make the patch too large and was not restored"))
            << report;
        auto* workspace = workspaceOf (bounded, bounded.findModuleOfType ("plugin.pomerillgui"));
        ASSERT_NE (workspace, nullptr);
        EXPECT_TRUE (workspace->song.samples.empty());
        for (int id : samplers)
            EXPECT_NE (bounded.findModule (id)->module->getEmbeddedSample (nullptr), nullptr) << id;
    }

    BrimvaleZuzaderAudioProcessor loaded;
    juce::MemoryInputStream in (file, false);
    ASSERT_TRUE (loaded.loadPatchFromStream (in, "song"));
    EXPECT_TRUE (loaded.getLastLoadReport().isEmpty()) << loaded.getLastLoadReport().joinIntoString ("\n");

    const int card = loaded.findModuleOfType ("plugin.pomerillgui");
    auto* workspace = workspaceOf (loaded, card);
    ASSERT_NE (workspace, nullptr);
    ASSERT_EQ (workspace->song.samples.size(), 16u);
    for (auto& s : workspace->song.samples)
    {
        ASSERT_NE (s.audio, nullptr) << s.name;
        EXPECT_EQ (s.audio->getNumChannels(), 2) << s.name;
        EXPECT_EQ (s.audio->getNumSamples(), fourMinutesOfFrames) << s.name;
    }
    for (int id : samplers)
    {
        ASSERT_NE (loaded.findModule (id), nullptr) << id;
        double sampleRate = 0.0;
        auto sample = loaded.findModule (id)->module->getEmbeddedSample (&sampleRate);
        ASSERT_NE (sample, nullptr) << id;
        EXPECT_EQ (sample->getNumSamples(), fourMinutesOfFrames) << id;
        EXPECT_EQ (sampleRate, stemRate);
    }

    // Saved again, every sample is still in the file.
    juce::MemoryBlock again;
    {
        juce::MemoryOutputStream out (again, false);
        ASSERT_TRUE (loaded.writePatchZip (out));
    }
    EXPECT_EQ (sampleEntries (again), sampleEntries (file));
    EXPECT_GE (sampleEntries (again), 3); // the stems' file and one per sampler
}

// The bounds lie past what such a patch takes at full size: sixteen
// four-minute stereo stems at 48 kHz, as 16-bit FLAC that does not compress
// at all and then Base64 inside the workspace's state, and as decoded audio
// with the two samplers beside them.
TEST (LargePatches, TheBoundsLieFarPastARealPatch)
{
    const PatchLimits limits;
    const juce::int64 stemFrames = 240 * 48000;
    const juce::int64 stemFlac = stemFrames * 2 * 2;
    EXPECT_GT (limits.maxStateBytes, 16 * stemFlac * 4 / 3);
    EXPECT_GT (limits.maxEntryBytes, stemFlac);
    EXPECT_GT (limits.maxTotalEntryBytes, 18 * stemFlac);
    EXPECT_GT (limits.maxLoadBytes, 18 * stemFrames * 2 * 4);
    EXPECT_LT (limits.maxLoadBytes, brimvale::machineMemoryBytes());
    // A state's text still fits one juce::String.
    EXPECT_LT (limits.maxStateBytes / 3 * 4 + 32, (juce::int64) std::numeric_limits<int>::max());
}
