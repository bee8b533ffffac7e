// The example patch holding a Bayrhythm card, rendered as the render command
// does with --strict: note 37 plays the Bass lane's "Sub" at 55 Hz, and two
// octaves up at a tune of +24, before the
// transport's bass line (its first hit swung to 0.165 s) comes in.

#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace brimvale::render;
using namespace brimvale::test;

namespace
{
// Checks the hosted Bayrhythm card end to end, through real files rather than by calling its
// voices directly. Two tests render a patch to a wave file in a temporary folder, read it back and
// measure pitch and level in time windows; the second first edits a parameter and saves a changed
// patch to render. The last test renders nothing and compares the card's state before and after a
// trip through a patch file. Each processor that writes a patch is destroyed before that patch is
// used, so what is measured comes from disk.
juce::File examplePatch()
{
    return juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/bayrhythm-card.brim");
}

// Renders `patch` with note 37 and returns both sides.
std::vector<std::vector<float>> renderBass (const juce::File& patch, const TemporaryFolder& temp, double& rate)
{
    RenderRequest request;
    request.patch = patch;
    request.midiFile = temp.folder.getChildFile ("bass.mid");
    // EXPECT rather than ASSERT in this helper: gtest's fatal macros return without a value, which
    // a function returning a vector cannot do.
    EXPECT_TRUE (writeSingleNote (request.midiFile, 37, 480.0)); // a quarter of a second
    request.output = temp.folder.getChildFile ("out.wav");
    request.seconds = 1.0;
    request.strict = true;
    const auto result = renderToFile (request);
    EXPECT_EQ (result.error, juce::String());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    // An unreadable output gives no sides and leaves rate untouched; the side count check in
    // expectBassAt then stops before either is used.
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    std::vector<std::vector<float>> sides;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        sides.emplace_back (audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples());
    return sides;
}

// The fatal checks in here end only this helper, not the calling test, so it is best called last.
void expectBassAt (const std::vector<std::vector<float>>& sides, double rate, double frequency, double tolerance)
{
    ASSERT_EQ (sides.size(), 2u);
    for (const auto& side : sides)
    {
        for (float s : side)
            ASSERT_TRUE (std::isfinite (s));
        // The window lies after the note's attack and before the transport's first bass hit at
        // 0.165 s, so only the played note is measured. At 48 kHz it is samples 2400 to 6240, or
        // 0.08 s: about 4.4 cycles at 55 Hz and 17.6 at 220 Hz.
        const std::vector<float> held (side.begin() + (long) (0.05 * rate), side.begin() + (long) (0.13 * rate));
        EXPECT_GT (peakOf (held), 0.02f);
        EXPECT_NEAR (zeroCrossingFrequency (held, rate), frequency, tolerance);
        // By 0.25 s the quarter-second note is over, so level from here on has to come from the
        // transport.
        EXPECT_GT (peakOf (side, (size_t) (0.25 * rate), (size_t) (0.3 * rate)), 0.02f) << "the transport plays the line";
    }
}
} // namespace

TEST (BayrhythmCardRender, TheExamplePatchPlaysTheSubBassStrictly)
{
    ASSERT_TRUE (examplePatch().existsAsFile());
    {
        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (examplePatch()));
        EXPECT_GE (loaded.findModuleOfType ("plugin.bayrhythm"), 0);
        EXPECT_TRUE (loaded.getLastLoadReport().isEmpty());
    }
    TemporaryFolder temp;
    double rate = 0.0;
    const auto sides = renderBass (examplePatch(), temp, rate);
    expectBassAt (sides, rate, 55.0, 1.0);
}

TEST (BayrhythmCardRender, TwoOctavesOfTuneRaiseTheBassTo220Hz)
{
    TemporaryFolder temp;
    const auto tuned = temp.folder.getChildFile ("tuned.brim");
    {
        BrimvaleZuzaderAudioProcessor patch;
        ASSERT_TRUE (patch.loadPatchFile (examplePatch()));
        auto* instance = patch.findModule (patch.findModuleOfType ("plugin.bayrhythm"));
        ASSERT_NE (instance, nullptr);
        auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get());
        ASSERT_NE (card, nullptr);
        auto processor = card->getHostedProcessor();
        ASSERT_NE (processor, nullptr);
        bool found = false;
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged && ranged->paramID == "l1tune")
            {
                // The setter takes a normalised 0 to 1 value, so the 24 semitones are converted
                // through the parameter's own range. 24 semitones are two octaves: 55 x 2 x 2 =
                // 220 Hz.
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (24.0f));
                found = true;
            }
        // Without this check a changed parameter id would show up only as a wrong pitch in the
        // render.
        ASSERT_TRUE (found);
        ASSERT_TRUE (patch.savePatchFile (tuned));
    }
    double rate = 0.0;
    const auto sides = renderBass (tuned, temp, rate);
    expectBassAt (sides, rate, 220.0, 4.0);
}

// A card holding a lane sample and curve, saved into a patch (its sample goes
// to the archive's samples/ folder) and read back: the same state to the byte.
TEST (BayrhythmCardRender, ACardWithALaneSampleRoundTripsThroughAPatchFile)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("with-sample.brim");
    juce::MemoryBlock saved;
    {
        BrimvaleZuzaderAudioProcessor patch;
        ASSERT_TRUE (patch.loadPatchFile (examplePatch()));
        auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (
            patch.findModule (patch.findModuleOfType ("plugin.bayrhythm"))->module.get());
        ASSERT_NE (card, nullptr);
        auto* groove = dynamic_cast<brvl_bayrhythm::BayrhythmProcessor*> (card->getHostedProcessor().get());
        ASSERT_NE (groove, nullptr);
        juce::AudioBuffer<float> audio (2, 3000);
        // The two channels run at different frequencies (0.02 and 0.03 radians a sample), so they
        // hold different data.
        for (int i = 0; i < 3000; ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.3f * std::sin ((float) i * (0.02f + 0.01f * (float) c)));
        groove->setLaneSample (6, brvl_bayrhythm::SampleData::fromAudio (audio, 32000.0, false), "perc hit");
        groove->setLaneCurve (6, brvl_bayrhythm::Curve::makePreset (3));
        // Taken before the patch is saved, so the later comparison is against the live card and
        // not something already read back.
        groove->getStateInformation (saved);
        ASSERT_TRUE (patch.savePatchFile (file));
    }
    BrimvaleZuzaderAudioProcessor loaded;
    ASSERT_TRUE (loaded.loadPatchFile (file));
    EXPECT_TRUE (loaded.getLastLoadReport().isEmpty()) << loaded.getLastLoadReport().joinIntoString ("; ");
    auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (
        loaded.findModule (loaded.findModuleOfType ("plugin.bayrhythm"))->module.get());
    ASSERT_NE (card, nullptr);
    auto* groove = dynamic_cast<brvl_bayrhythm::BayrhythmProcessor*> (card->getHostedProcessor().get());
    ASSERT_NE (groove, nullptr);
    juce::MemoryBlock again;
    groove->getStateInformation (again);
    EXPECT_EQ (again, saved);
    // Equal states alone would also pass if both had left the sample out, so its name and length
    // are checked directly.
    EXPECT_EQ (groove->getLaneSample (6).name, "perc hit");
    ASSERT_NE (groove->getLaneSample (6).sample, nullptr);
    EXPECT_EQ (groove->getLaneSample (6).sample->frames(), 3000);
}
