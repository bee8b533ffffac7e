// The example patch that holds a Lumaro card, rendered offline as the
// render command does: an A4 comes out at 440 Hz, finite, in the card's
// 32-sample blocks.

#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace brimvale::render;
using namespace brimvale::test;

TEST (LumaroCardRender, TheExamplePatchPlaysA4At440Hz)
{
    const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/lumaro-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    {
        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (example));
        const int card = loaded.findModuleOfType ("plugin.lumaro");
        ASSERT_GE (card, 0);
        EXPECT_EQ (brimvale::plugins::HostedPluginModule::blockSize, 32);
    }
    TemporaryFolder temp;
    const juce::File midiFile = temp.folder.getChildFile ("a4.mid");
    ASSERT_TRUE (writeHalfSecondOfA4 (midiFile));
    RenderRequest request;
    request.patch = example;
    request.midiFile = midiFile;
    request.output = temp.folder.getChildFile ("a4.wav");
    const auto result = renderToFile (request);
    ASSERT_EQ (result.error, juce::String());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    const std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    for (float s : left)
        ASSERT_TRUE (std::isfinite (s));
    const std::vector<float> held (left.begin() + 4800, left.begin() + 21600);
    EXPECT_GT (peakOf (held), 0.01f) << "the default sound is not silent";
    EXPECT_NEAR (zeroCrossingFrequency (held, reader->sampleRate), 440.0, 2.0);
}
