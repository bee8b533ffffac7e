// Feeds arbitrary bytes to Lumaro's readers of preset and state JSON: the
// plug-in state block, a preset document (through the upgrade), a library
// preset file and a bank archive. A finding is a crash, a sanitizer report,
// a hang, or a damaged input that changed the sound it was refused over.

#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/synth/BankFiles.h"
#include "SeedFiles.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// One instance for the whole run, never destroyed: JUCE's singletons go
// with the process.
brvl_lumaro::SynthPlugin& synth()
{
    static auto* plugin = new brvl_lumaro::SynthPlugin();
    return *plugin;
}

const juce::File& scratchFolder()
{
    static const juce::File folder = [] {
        auto f =
            juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("lumaro-preset-fuzz-" + juce::String (juce::Time::getCurrentTime().toMilliseconds()));
        f.createDirectory();
        return f;
    }();
    return folder;
}
// A saved state must never hold a NaN or infinity (the writer turns them into
// null, which no reader takes for a number). Empty lists are written as null
// on purpose, so null itself is not the test.
bool holdsNonFinite (const nlohmann::json& node)
{
    if (node.is_number_float())
        return ! std::isfinite (node.get<double>());
    if (node.is_structured())
        for (const auto& child : node)
            if (holdsNonFinite (child))
                return true;
    return false;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    juce::MemoryBlock state;
    synth().getStateInformation (state);
    auto seed = [&] (const char* name, char kind, const void* bytes, size_t size) {
        brimvale::fuzz::writeKindSeed (folder, name, kind, bytes, size);
    };
    seed ("state", 0, state.getData(), state.getSize());
    const std::string preset = brvl_lumaro::dumpCompact (synth().saveToJson());
    seed ("preset", 1, preset.data(), preset.size());
    seed ("file", 2, preset.data(), preset.size());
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
    auto& plugin = synth();
    const int kind = data[0] % 4;
    const std::string text ((const char*) data + 1, size - 1);
    const std::string before = brvl_lumaro::dumpCompact (plugin.saveToJson());
    switch (kind)
    {
        case 0: plugin.setStateInformation (text.data(), (int) text.size()); break;
        case 1:
        {
            bool ok = false;
            const auto document = brvl_lumaro::tryParseJson (text, ok);
            if (! ok)
                return 0;
            try
            {
                plugin.loadStateJson (document);
            }
            catch (const std::exception&)
            {
                // A refused document leaves the sound as it was.
                if (brvl_lumaro::dumpCompact (plugin.saveToJson()) != before)
                    std::abort();
            }
            break;
        }
        case 2:
        {
            const juce::File file = scratchFolder().getChildFile ("input.rozoz");
            file.replaceWithData (text.data(), text.size());
            std::string error;
            plugin.loadPresetFileThroughLibrary (file, error);
            break;
        }
        default:
        {
            const juce::File file = scratchFolder().getChildFile ("input.deradivuv");
            file.replaceWithData (text.data(), text.size());
            brvl_lumaro::LumaroLibrary library;
            juce::String name;
            std::string error;
            brvl_lumaro::importBank (library, file, name, error);
            (void) library.estimateStoredSize();
        }
    }
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    if (holdsNonFinite (plugin.saveToJson()))
        std::abort();
    // The library would otherwise grow with every input.
    plugin.getLibrary().clear();
    return 0;
}
