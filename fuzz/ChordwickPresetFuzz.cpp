// Feeds arbitrary bytes to Chordwick's preset-file reader (".cwstate"). A
// finding is a crash, a sanitizer report, a hang, runaway memory, a value
// that is not finite reaching a parameter, or a preset the processor writes
// that does not read back to itself. A block of notes then plays whatever
// was loaded.

#include "hosted/chordwick/ChordwickFiles.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_chordwick::ChordwickProcessor;

// Kept for the whole run, never destroyed: JUCE's singletons go with the
// process.
ChordwickProcessor& first()
{
    static auto* p = [] {
        auto* made = new ChordwickProcessor();
        made->prepareToPlay (48000.0, 32);
        return made;
    }();
    return *p;
}

const juce::File& inputFile()
{
    static const juce::File file = juce::File::createTempFile ("cwstate");
    return file;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    ChordwickProcessor p;
    for (const auto& [id, value] : { std::pair { "semi0", -5.0f }, { "pnchord3", 14.0f }, { "animratefree", 333.0f } })
        if (auto* parameter = p.getValueTreeState().getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    p.setCustomChordText (3, "-5, 3, 7");
    brvl_chordwick::savePresetFile (p, folder.getChildFile ("preset.cwstate"));
    folder.getChildFile ("legacy.cwstate")
        .replaceWithText ("<ChordwickPreset><Row semi=\"40\"/><Animation mode=\"4\" rateFree=\"nan\"/></ChordwickPreset>");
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
    if (size > (2 << 20))
        return 0;
    auto& p = first();
    if (! inputFile().replaceWithData (data, size))
        return 0;
    p.loadPresetFile (inputFile());

    for (auto* parameter : p.getParameters())
        if (! std::isfinite (parameter->getValue()))
            std::abort();

    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.ensureSize (ChordwickProcessor::outputReserveBytes);
    for (int n = 0; n < 4; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n * 7, (juce::uint8) 100), n);
    p.processBlock (buffer, midi);
    for (const auto m : midi)
        if (m.samplePosition < 0)
            std::abort();

    // What it now holds, written and read back into a fresh processor, is
    // written again unchanged.
    const auto written = p.createPresetXml()->toString();
    ChordwickProcessor q;
    if (auto again = juce::parseXML (written))
        q.applyPreset (*again);
    else
        std::abort();
    if (q.createPresetXml()->toString() != written)
        std::abort();
    return 0;
}
