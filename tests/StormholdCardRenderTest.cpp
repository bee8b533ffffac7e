// The example patch holding a Stormhold card, rendered as the render command
// does with --strict: an A4 at 440 Hz on both sides, finite, silent again
// after its release.

#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace brimvale::render;
using namespace brimvale::test;

TEST (StormholdCardRender, TheExamplePatchPlaysA4At440HzStrictly)
{
    const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/stormhold-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    {
        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (example));
        EXPECT_GE (loaded.findModuleOfType ("plugin.stormhold"), 0);
        EXPECT_TRUE (loaded.getLastLoadReport().isEmpty());
    }

    TemporaryFolder temp;
    RenderRequest request;
    request.patch = example;
    request.midiFile = temp.folder.getChildFile ("a4.mid");
    ASSERT_TRUE (writeHalfSecondOfA4 (request.midiFile));
    request.output = temp.folder.getChildFile ("a4.wav");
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
        const std::vector<float> held (side.begin() + 4800, side.begin() + 21600);
        EXPECT_GT (peakOf (held), 0.05f) << c;
        EXPECT_NEAR (zeroCrossingFrequency (held, reader->sampleRate), 440.0, 1.0) << c;
        EXPECT_LT (peakOf (side, (size_t) (0.8 * reader->sampleRate)), 1.0e-4f) << "the release has ended";
    }
}
