// Feeds arbitrary bytes to the song workspace's state reader, as the binary
// XML it stores and as the text of its document. A finding is a crash, a
// sanitizer report, a hang, a value that is not finite reaching the output,
// a song past what a state may hold (clips, notes, automation clips, curve
// points), or a saved state that does not read back to itself, or that reads
// back cut.

#include "SeedFiles.h"
#include "engine/PatchFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_pomerill::PomerillProcessor;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    PomerillProcessor p;
    p.loadSynth (1, "osc.basic");
    p.song.patterns[1].notes = { { 0.0, 1.0, 69, 0.8f }, { 2.0, 0.5, 72, 0.6f } };
    brvl_pomerill::Clip clip;
    p.song.clips.push_back (clip);
    p.setSendTarget (2, 0, 3);
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 4800);
    audio->clear();
    p.addSample (audio, 48000.0, "quiet");
    p.publishSong();
    const auto state = brimvale::fuzz::stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
    {
        const auto text = xml->toString();
        brimvale::fuzz::writeKindSeed (folder, "text", 1, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Just past the bounds a state within the input size can reach: more
    // automation clips than a song keeps, and a curve of more points than a
    // clip keeps.
    juce::String text = "<PomerillGUI version=\"1\"><Autos>";
    juce::MemoryBlock curve;
    for (int i = 0; i <= PomerillProcessor::maxCurvePoints; ++i)
        for (const double v : { i / (double) PomerillProcessor::maxCurvePoints, 0.5 })
            curve.append (&v, sizeof (v));
    text << "<Auto start=\"0\" length=\"8\">" << curve.toBase64Encoding() << "</Auto>";
    for (int i = 0; i < PomerillProcessor::maxAutoClips; ++i)
        text << "<Auto start=\"" << i % 64 << "\"/>";
    text << "</Autos></PomerillGUI>";
    brimvale::fuzz::writeKindSeed (folder, "bounds", 1, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// What a song may hold after any read.
void requireWithinBounds (const PomerillProcessor& p)
{
    bool within = p.song.clips.size() <= (size_t) PomerillProcessor::maxClips
                  && p.song.autos.size() <= (size_t) PomerillProcessor::maxAutoClips;
    for (auto& pattern : p.song.patterns)
        within = within && pattern.notes.size() <= (size_t) PomerillProcessor::maxPatternNotes;
    for (auto& clip : p.song.autos)
        within = within && clip.points.size() <= (size_t) PomerillProcessor::maxCurvePoints;
    if (! within)
        std::abort();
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
    auto& p = brimvale::fuzz::processorForTheRun<PomerillProcessor>();
    if (data[0] % 2 == 0)
        p.setStateInformation (data + 1, (int) size - 1);
    // Text as the file readers make it from bytes: a juce::String of
    // malformed UTF-8, which no reader builds, sends JUCE's parser past its end.
    else if (auto xml = parseXmlSafely (textFromUntrustedBytes (data + 1, size - 1)))
    {
        // JUCE's copyXmlToBinary writes a null line break for an element that
        // follows a text node in a long line, so the document goes into the
        // binary wrapper as multi-line text (the reader takes either).
        const auto text = xml->toString (juce::XmlElement::TextFormat().withoutHeader());
        juce::MemoryBlock state;
        {
            juce::MemoryOutputStream out (state, false);
            out.writeInt (0x21324356);
            out.writeInt ((int) text.getNumBytesAsUTF8());
            out << text;
            out.writeByte (0);
        }
        p.setStateInformation (state.getData(), (int) state.getSize());
    }
    requireWithinBounds (p);
    p.playSong();
    brimvale::fuzz::requireFiniteQuietBlock (p, 69);
    // Reading a state releases every track left holding nothing (no synth,
    // insert, sample or send into it, fader and pan at rest), and what the
    // run left in this instance may hold such a track, so the first read-back
    // may drop it without a change in sound. From there the state reads back
    // to itself.
    PomerillProcessor once;
    const auto after = brimvale::fuzz::stateOf (p);
    once.setStateInformation (after.getData(), (int) after.getSize());
    if (! once.getLastStateNotes().isEmpty())
        std::abort();
    brimvale::fuzz::requireStateReadsBackItself<PomerillProcessor> (brimvale::fuzz::stateOf (once));
    return 0;
}
