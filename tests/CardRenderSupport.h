#pragma once

// The render the hosted-card tests share: an example patch played offline,
// as the render command does, with half a second of A4 from a MIDI file.

#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "tools/render/OfflineRender.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace brimvale::test
{
struct RenderedA4
{
    juce::String error; // the render's, or why the file could not be read
    double sampleRate = 0.0;
    std::vector<float> left;
    std::vector<float> right; // empty for a mono file
};

// `seconds` of 0 renders as long as the render command would; the A4 is held
// for `heldSeconds` (at 120 BPM).
inline RenderedA4 renderA4HeldFor (const juce::File& patch, bool strict, double seconds, double heldSeconds)
{
    RenderedA4 out;
    TemporaryFolder temp;
    const juce::File midiFile = temp.folder.getChildFile ("a4.mid");
    if (! writeSingleNote (midiFile, 69, heldSeconds * 1920.0))
    {
        out.error = "the MIDI file could not be written";
        return out;
    }
    brimvale::render::RenderRequest request;
    request.patch = patch;
    request.midiFile = midiFile;
    request.output = temp.folder.getChildFile ("a4.wav");
    request.strict = strict;
    request.seconds = seconds;
    out.error = brimvale::render::renderToFile (request).error;
    if (out.error.isNotEmpty())
        return out;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    if (reader == nullptr)
    {
        out.error = "the rendered file could not be read";
        return out;
    }
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    out.sampleRate = reader->sampleRate;
    out.left.assign (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    if (audio.getNumChannels() > 1)
        out.right.assign (audio.getReadPointer (1), audio.getReadPointer (1) + audio.getNumSamples());
    return out;
}

inline RenderedA4 renderHalfSecondOfA4 (const juce::File& patch, bool strict, double seconds = 0.0)
{
    return renderA4HeldFor (patch, strict, seconds, 0.5);
}

// The example patch examples/<exampleName>.brim loads without a report, holds
// a card of `typeId` and renders `seconds` of the MIDI A4 with --strict: on
// both sides finite, sounding at 440 Hz (within `hertz`) while held and below
// `quietLevel` from `quietFrom` seconds on.
inline void expectExamplePlaysA4 (const juce::String& exampleName, const juce::String& typeId, double seconds,
                                  double hertz, double quietFrom, float quietLevel)
{
    const juce::File example =
        juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/" + exampleName + ".brim");
    ASSERT_TRUE (example.existsAsFile());
    {
        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (example));
        EXPECT_GE (loaded.findModuleOfType (typeId), 0);
        EXPECT_TRUE (loaded.getLastLoadReport().isEmpty());
    }

    const auto rendered = renderHalfSecondOfA4 (example, true, seconds);
    ASSERT_EQ (rendered.error, juce::String());
    ASSERT_FALSE (rendered.right.empty()) << "a stereo file";
    for (const auto* sidePointer : { &rendered.left, &rendered.right })
    {
        const auto& side = *sidePointer;
        const int c = sidePointer == &rendered.left ? 0 : 1;
        for (float s : side)
            ASSERT_TRUE (std::isfinite (s));
        const std::vector<float> held (side.begin() + 4800, side.begin() + 21600);
        EXPECT_GT (peakOf (held), 0.05f) << c;
        EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, hertz) << c;
        EXPECT_LT (peakOf (side, (size_t) (quietFrom * rendered.sampleRate)), quietLevel) << "the sound has ended";
    }
}
} // namespace brimvale::test
