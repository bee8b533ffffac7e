// Feeds arbitrary bytes to the NATIVE engine's import of Ridgeline programs
// and banks: the block reader on the bytes as a chunk area, then the whole
// import on them as a file. The seeds are the files of the import's test
// table. A finding is a crash, a sanitizer report, a hang, runaway memory, a
// block or field that breaks the reader's own rules, a refused file that
// changed a parameter, an import that touched the modelled engine or the
// engine choice, a parameter that is not finite, a status that claims what
// did not happen, or a report past its bounds.

#include "fuzz/ProcessorFuzz.h"
#include "fuzz/SeedFiles.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/interface/PinecrestRidgelineImport.h"
#include "tests/PinecrestRidgelineFixture.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using namespace brvl_pinecrest;

PinecrestAudioProcessor& first() { return brimvale::fuzz::processorForTheRun<PinecrestAudioProcessor> (44100.0, 64); }

bool isTagCharacter (juce::juce_wchar c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void checkBlocks (const std::uint8_t* bytes, size_t n)
{
    const auto blocks = readRidgelineBlocks (bytes, n);
    int fields = 0;
    for (int b = 0; b < blocks.size(); ++b)
    {
        const auto& block = blocks.getReference (b);
        if (block.tag.length() != 4)
            std::abort();
        for (auto c : block.tag)
            if (! isTagCharacter (c))
                std::abort();
        if (b > 0 && block.tag == "SYG2")
            std::abort(); // a second sound is never read
        for (const auto& f : block.fields)
        {
            if (f.isText ? (f.number != 0 || f.text.length() > 20) : f.text.isNotEmpty())
                std::abort();
            for (auto c : f.text)
                if (c < 32 || c > 126)
                    std::abort();
        }
        fields += block.fields.size() + 1;
    }
    if (fields > maxRidgelineElements || (size_t) fields > n / 4 + 1)
        std::abort();
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    for (const auto& c : pinecrest_ridgeline_fixture::importTable())
        folder.getChildFile (c.file).replaceWithData (c.bytes.data(), c.bytes.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    brimvale::fuzz::useTemporaryUserFolder ("pinecrest-ridgeline-fuzz-");
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    // An exact copy, so the sanitizers see a read one byte past the end.
    const std::unique_ptr<std::uint8_t[]> bytes (new std::uint8_t[size + 1]);
    if (size > 0)
        std::memcpy (bytes.get(), data, size);
    checkBlocks (bytes.get(), size);

    auto& p = first();
    std::vector<float> before;
    for (auto* parameter : p.getParameters())
        before.push_back (parameter->getValue());
    const RidgelineImportReport r (bytes.get(), size, juce::File ("/fuzz/Input Name.fxp"), p.state);
    const auto& parameters = p.getParameters();
    if (! r.succeeded)
    {
        // A failed import's report is its heading, with at most the warning
        // about another plug-in id after it.
        if (! r.statusText.startsWith ("IMPORT FAILED: ") || r.patchName.isNotEmpty()
            || ! r.reportText.startsWith ("Pinecrest - Ridgeline import report\n") || r.reportText.contains ("File:  "))
            std::abort();
        for (int i = 0; i < parameters.size(); ++i)
            if (parameters[i]->getValue() != before[(size_t) i])
                std::abort(); // a refused file changes nothing
        return 0;
    }
    if (r.statusText != "IMPORTED " + r.patchName.toUpperCase() + "  (see report)" || r.patchName.isEmpty()
        || ! r.reportText.contains ("Pinecrest - Ridgeline import report\n"))
        std::abort();
    // The mapping lines, the notes and the dump are each bounded.
    if (r.reportText.getNumBytesAsUTF8()
        > (size_t) RidgelineImportReport::maxDumpCharacters + (size_t) (RidgelineImportLog::maxLines + 16) * 400)
        std::abort();
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        if (! std::isfinite (parameters[i]->getValue()))
            std::abort();
        if (ranged != nullptr
            && (ranged->getParameterID() == ids::engine || ranged->getParameterID().startsWith ("a3_"))
            && parameters[i]->getValue() != before[(size_t) i])
            std::abort(); // the modelled engine and the engine choice are not the import's
    }
    return 0;
}
