#pragma once

// The render the hosted-card tests share: an example patch played offline,
// as the render command does, with half a second of A4 from a MIDI file.

#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "tools/render/OfflineRender.h"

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

// `seconds` of 0 renders as long as the render command would.
inline RenderedA4 renderHalfSecondOfA4 (const juce::File& patch, bool strict, double seconds = 0.0)
{
    RenderedA4 out;
    TemporaryFolder temp;
    const juce::File midiFile = temp.folder.getChildFile ("a4.mid");
    if (! writeHalfSecondOfA4 (midiFile))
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
} // namespace brimvale::test
