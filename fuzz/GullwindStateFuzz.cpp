// Feeds arbitrary bytes to Gullwind's readers: the processor state (binary,
// or text in the host's binary wrapper), the stored audio of a sample slot
// (decoded, proposed settings, built into a wave) and a "UserWaves" list of
// the wave bank. A finding is a crash, a sanitizer report, a hang, runaway
// memory, a state that does not read back to itself, or a refused state that
// changed the sound it was refused over.

#include "engine/PatchFiles.h"
#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosted/gullwind/engine/SampleWaves.h"
#include "hosted/gullwind/engine/WaveBank.h"
#include "SeedFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_gullwind::GullwindAudioProcessor;
namespace gwnd = brvl_gullwind::gwnd;

// One instance each for the whole run, never destroyed: JUCE's singletons go
// with the process.
GullwindAudioProcessor& processor()
{
    static auto* p = new GullwindAudioProcessor();
    return *p;
}

gwnd::WaveBank& bank()
{
    static auto* b = new gwnd::WaveBank();
    return *b;
}

juce::MemoryBlock stateOf (GullwindAudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

void checkRoundTrip (GullwindAudioProcessor& p)
{
    const auto first = stateOf (p);
    p.setStateInformation (first.getData(), (int) first.getSize());
    if (stateOf (p) != first)
        std::abort();
}

void applyState (const void* bytes, size_t size)
{
    auto& p = processor();
    const auto before = stateOf (p);
    p.setStateInformation (bytes, (int) size);
    const auto xml = parseBinaryXmlSafely (bytes, size);
    if ((xml == nullptr || ! xml->hasTagName ("Gullwind")) && stateOf (p) != before)
        std::abort();
    checkRoundTrip (p);
}

juce::MemoryBlock waveSeed()
{
    juce::MemoryBlock block;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (block, false), 22050.0, 1, 16, {}, 0));
    juce::AudioBuffer<float> b (1, 600);
    for (int i = 0; i < 600; ++i)
        b.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    writer->writeFromAudioSampleBuffer (b, 0, 600);
    writer.reset();
    return block;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto seed = [&] (const char* name, char kind, const void* bytes, size_t size) {
        brimvale::fuzz::writeKindSeed (folder, name, kind, bytes, size);
    };
    GullwindAudioProcessor p;
    p.randomiseProgram (8, 21);
    const auto audio = waveSeed();
    p.waveBank.setSampleSlot (gwnd::sampleDataFromBytes (audio, "seed"), {}, "seed", 5);
    const auto state = stateOf (p);
    seed ("state", 0, state.getData(), state.getSize());
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    const auto text = xml->toString();
    seed ("state-text", 1, text.toRawUTF8(), text.getNumBytesAsUTF8());
    seed ("audio", 2, audio.getData(), audio.getSize());
    if (auto* waves = xml->getChildByName ("UserWaves"))
    {
        const auto list = waves->toString();
        seed ("user-waves", 3, list.toRawUTF8(), list.getNumBytesAsUTF8());
    }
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
    const int kind = data[0] % 4;
    const auto* bytes = data + 1;
    const size_t length = size - 1;
    switch (kind)
    {
        case 0: applyState (bytes, length); break;
        case 1:
        {
            // The text as a host's binary wrapper holds it ("VC2!", its size, the text, a zero).
            juce::MemoryOutputStream wrapped;
            wrapped.write ("VC2!", 4);
            wrapped.writeInt ((int) length + 1);
            wrapped.write (bytes, length);
            wrapped.writeByte (0);
            applyState (wrapped.getData(), wrapped.getDataSize());
            break;
        }
        case 2:
        {
            const juce::MemoryBlock audio (bytes, length);
            if (auto sample = gwnd::sampleDataFromBytes (audio, "fuzz"))
            {
                const auto settings = gwnd::suggestSampleSettings (*sample);
                auto wave = gwnd::buildSampleWave (*sample, settings);
                if (wave == nullptr || wave->zones.size() > 1)
                    std::abort();
            }
            break;
        }
        default:
        {
            auto xml = parseXmlSafely (textFromUntrustedBytes (bytes, length));
            auto& b = bank();
            b.restoreUserWaves (xml.get());
            juce::XmlElement first ("Gullwind"), second ("Gullwind");
            b.saveUserWaves (first);
            b.restoreUserWaves (first.getChildByName ("UserWaves"));
            b.saveUserWaves (second);
            if (! first.isEquivalentTo (&second, false))
                std::abort();
            b.setUsedWaves ({});
        }
    }
    return 0;
}
