// Feeds arbitrary bytes to Jaggle's readers: the plug-in state (binary XML)
// and a sound file (the first 60 seconds of its first channel, which then
// plays in every sample mode). A finding is a crash, a sanitizer report, a
// hang, runaway memory, a refused file that changed the sample, a value that
// is not finite reaching a parameter or the output, or a saved state that
// does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/jaggle/JaggleProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_jaggle::JaggleAudioProcessor;
using brimvale::fuzz::stateOf;

JaggleAudioProcessor& first() { return brimvale::fuzz::processorForTheRun<JaggleAudioProcessor>(); }

void setPlain (JaggleAudioProcessor& p, const char* id, float value)
{
    if (auto* parameter = p.getValueTreeState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    JaggleAudioProcessor p;
    setPlain (p, "mode", 1.0f);
    setPlain (p, "nyquistLimit", 1000.0f);
    setPlain (p, "bitDepth", 6.0f);
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());

    juce::MemoryBlock wav;
    {
        juce::AudioBuffer<float> audio (1, 64);
        for (int i = 0; i < 64; ++i)
            audio.setSample (0, i, (float) i / 64.0f);
        juce::WavAudioFormat format;
        auto* stream = new juce::MemoryOutputStream (wav, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 44100.0, 1, 16, {}, 0));
        if (writer == nullptr)
            delete stream;
        else
            writer->writeFromAudioSampleBuffer (audio, 0, 64);
    }
    brimvale::fuzz::writeKindSeed (folder, "sound", 1, wav.getData(), wav.getSize());
}

// A note in each sample mode must sound finite.
void requireFiniteSampleModes (JaggleAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 32);
    for (int mode = 3; mode <= 5; ++mode)
    {
        setPlain (p, "mode", (float) mode);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + mode, (juce::uint8) 100), 0);
        for (int b = 0; b < 4; ++b)
        {
            p.processBlock (buffer, midi);
            midi.clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 32; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        std::abort();
        }
    }
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    p.processBlock (buffer, off);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    auto& p = first();
    if (data[0] % 2 == 0)
    {
        p.setStateInformation (data + 1, (int) size - 1);
        brimvale::fuzz::requireFiniteParameters (p);
        brimvale::fuzz::requireFiniteQuietBlock (p);
        brimvale::fuzz::requireStateReadsBackItself<JaggleAudioProcessor> (stateOf (p));
        return 0;
    }

    static const juce::File file = juce::File::createTempFile (".wav");
    if (! file.replaceWithData (data + 1, size - 1))
        return 0;
    double rateBefore = 0.0;
    const auto before = p.getSample (rateBefore);
    const auto error = p.loadSample (file);
    file.deleteFile();
    double rateAfter = 0.0;
    const auto after = p.getSample (rateAfter);
    if (error.isNotEmpty() && (after != before || rateAfter != rateBefore))
        std::abort(); // a refused file changed the sample
    if (error.isEmpty()
        && (after == nullptr || after->getNumChannels() != 1 || ! (rateAfter > 0.0 && std::isfinite (rateAfter))
            || (double) after->getNumSamples() > rateAfter * brvl_jaggle::maxSampleSeconds + 1.0))
        std::abort();
    requireFiniteSampleModes (p);
    return 0;
}
