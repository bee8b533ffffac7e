// The example patch holding a Wavelorn card, rendered as the render command
// does with --strict, once with each engine: an A4 at 440 Hz on both sides,
// finite, silent again after its release, and the same 16-bit output as
// the last time its sound was accepted.

#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "WavelornProcessorRig.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace brimvale::render;
using namespace brimvale::test;

namespace
{
// Computes FNV-1a over the samples frame by frame with the channels interleaved, so the same
// samples in another order give another hash.
std::uint64_t hashOf16Bit (const juce::AudioBuffer<float>& audio)
{
    std::uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            // Rounding comes before limiting, so 1.0 gives 32767 and an overshoot of 1.5 (49151)
            // is held there too. std::lround has no specified result for NaN, so the test has to
            // check for finite samples before it hashes.
            const auto s = (std::int16_t) juce::jlimit (-32768, 32767, (int) std::lround (audio.getSample (c, i) * 32767.0f));
            // The low byte goes in first on every machine: -2 becomes 0xfffe and feeds 0xfe, then
            // 0xff.
            for (int b = 0; b < 2; ++b)
                h = (h ^ (std::uint8_t) ((std::uint16_t) s >> (8 * b))) * 1099511628211ull;
        }
    return h;
}
} // namespace

TEST (WavelornCardRender, TheExamplePatchPlaysA4At440HzStrictlyWithEachEngine)
{
    const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/wavelorn-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    TemporaryFolder temp;

    // The default sound of each engine as last accepted; a change to the
    // sound shows here first.
    const std::uint64_t golden[2] = { 0x883530b1d586deedull, 0x8e5a2c235af0c919ull };
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode == 0 ? "native" : "original");
        auto patch = example;
        {
            // This processor lives only inside the block. The render receives the patch as a file,
            // so a change of engine reaches it only through savePatchFile.
            BrimvaleZuzaderAudioProcessor loaded;
            ASSERT_TRUE (loaded.loadPatchFile (example));
            const int card = loaded.findModuleOfType ("plugin.wavelorn");
            ASSERT_GE (card, 0);
            EXPECT_TRUE (loaded.getLastLoadReport().isEmpty());
            // One cast reaches the module that hosts the plugin and a second the processor inside
            // it. Each null check has to come before the pointer's next use.
            auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (loaded.findModule (card)->module.get());
            ASSERT_NE (hosted, nullptr);
            auto* wavelorn = dynamic_cast<brvl_wavelorn::wavelorn::WavelornProcessor*> (hosted->getHostedProcessor().get());
            ASSERT_NE (wavelorn, nullptr);
            // If the example held the other engine, both passes would render the same one.
            EXPECT_FALSE (wavelorn->isOriginalEngine()) << "the example holds the native engine";
            if (mode == 1)
            {
                WavelornProcessorTest::setEngine (*wavelorn, 1);
                // The copy goes to the temporary folder, which leaves the example itself
                // unchanged.
                patch = temp.folder.getChildFile ("original.brim");
                ASSERT_TRUE (loaded.savePatchFile (patch));
            }
        }

        RenderRequest request;
        request.patch = patch;
        request.midiFile = temp.folder.getChildFile ("a4.mid");
        ASSERT_TRUE (writeHalfSecondOfA4 (request.midiFile));
        request.output = temp.folder.getChildFile ("a4-" + juce::String (mode) + ".wav");
        // With a note of half a second, this leaves the other half for the release to die away.
        request.seconds = 1.0;
        request.strict = true;
        const auto result = renderToFile (request);
        ASSERT_EQ (result.error, juce::String());

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        ASSERT_EQ (audio.getNumChannels(), 2);
        for (int c = 0; c < 2; ++c)
        {
            const std::vector<float> side (audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples());
            for (float s : side)
                ASSERT_TRUE (std::isfinite (s));
            // At 48 kHz this window runs from 0.1 s to 0.45 s, inside the held note.
            const std::vector<float> held (side.begin() + 4800, side.begin() + 21600);
            EXPECT_GT (peakOf (held), 0.05f) << c;
            EXPECT_NEAR (WavelornProcessorTest::fundamentalOf (held, reader->sampleRate), 440.0, 1.0) << c;
            // The check starts 0.8 s in, about 0.3 s after the note ends; 1.0e-4 is -80 dB
            // relative to full scale.
            EXPECT_LT (peakOf (side, (size_t) (0.8 * reader->sampleRate)), 1.0e-4f) << "the release has ended";
        }
        // On a mismatch the new hash is printed in hexadecimal, the notation that `golden` uses.
        EXPECT_EQ (hashOf16Bit (audio), golden[mode]) << std::hex << hashOf16Bit (audio);
    }
}
