// Feeds arbitrary bytes to Stormhold's ".nmsv" reader, to its writer with
// the bytes as template, and to the bundle reader. A finding is a crash, a
// sanitizer report, a hang, runaway memory, a number that is not finite in a
// sound read, a written file that does not read back with the edit it carries,
// or a template's own sound that does not come back as the template.

#include "engine/Platform.h"
#include "SeedFiles.h"
#include "hosted/stormhold/engine/NmsvFormat.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"
#include "tests/StormholdNmsvFixture.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using namespace brvl_stormhold;
namespace nmsv = stormhold::nmsv;

StormholdProcessor& processor()
{
    static auto* p = new StormholdProcessor();
    return *p;
}

bool finiteSound (const stormhold::Patch& s)
{
    for (float k : s.knobs)
        if (! std::isfinite (k) || k < 0.0f || k > 1.0f)
            return false;
    for (const auto& m : s.mods)
        for (const auto& slot : m.slots)
            if (! std::isfinite (slot.depth))
                return false;
    for (const auto& page : s.step)
        for (float v : page.values)
            if (! std::isfinite (v))
                return false;
    for (const auto& page : s.perf)
        for (size_t i = 0; i < page.levelA.size(); ++i)
            if (! std::isfinite (page.levelA[i]) || ! std::isfinite (page.levelB[i]))
                return false;
    for (const auto* c : { &s.oscCurve, &s.fltCut[0], &s.fltCut[1], &s.fltRes[0], &s.fltRes[1] })
        for (size_t i = 0; i < 5; ++i)
            if (! std::isfinite (c->x[i]) || ! std::isfinite (c->y[i]))
                return false;
    const float singles[] = { s.bpm, s.bendUp, s.bendDown, s.uniPitchRangeMin, s.uniPitchRangeMax, s.startPhase[0],
                              s.startPhase[3], s.intEnvAttack[0], s.intEnvRelease[4], s.lfo[0].phaseA, s.lfo[3].phaseB };
    for (float v : singles)
        if (! std::isfinite (v))
            return false;
    return true;
}

bool plainAscii (const std::string& text)
{
    for (char c : text)
        if ((unsigned char) c < 32 || (unsigned char) c > 126)
            return false;
    return true;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto seed = [&] (const char* name, char kind, const void* bytes, size_t size) {
        juce::MemoryBlock b (&kind, 1);
        b.append (bytes, size);
        folder.getChildFile (name).replaceWithData (b.getData(), b.getSize());
    };
    const auto file = stormhold_nmsv_fixture::makeFile();
    seed ("sound", 0, file.data(), file.size());
    juce::ZipFile::Builder builder;
    for (const char* name : { "Bass/Sub 2.nmsv", "Pads/Warm.nmsv" })
        builder.addEntry (new juce::MemoryInputStream (file.data(), file.size(), true), 6, name, juce::Time());
    juce::MemoryOutputStream zip;
    builder.writeToStream (zip, nullptr);
    seed ("bundle", 1, zip.getData(), zip.getDataSize());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    brimvale::fuzz::useTemporaryUserFolder ("stormhold-nmsv-fuzz-");
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (4 << 20))
        return 0;
    const nmsv::Bytes bytes (data + 1, data + size);
    if (data[0] % 2 == 0)
    {
        stormhold::Patch sound;
        std::string error;
        if (! nmsv::readNmsvSound (bytes, sound, &error))
        {
            if (error.empty())
                std::abort();
            return 0;
        }
        if (! finiteSound (sound))
            std::abort();

        // The template's own sound comes back as the template, when reader
        // and writer take the name from the same chunk.
        const auto block = nmsv::findPackedSound (bytes);
        const auto readName = nmsv::findNameChunk (bytes, 4096, true);
        const auto writeName = nmsv::findNameChunk (bytes, block.offset, false);
        nmsv::Bytes out;
        if (plainAscii (sound.name) && readName.countOffset == writeName.countOffset
            && (! nmsv::writeNmsvSound (sound, bytes, out, &error) || out != bytes))
            std::abort();

        // A knob edit reads back, where the written block is the one found
        // first (a header byte before it may pass the block tests once the
        // file's size changed).
        auto edited = sound;
        edited.knobs[40] = edited.knobs[40] == 0.25f ? 0.75f : 0.25f;
        if (! nmsv::writeNmsvSound (edited, bytes, out, &error))
            return 0;
        if (nmsv::findPackedSound (out).offset != block.offset)
            return 0;
        stormhold::Patch back;
        if (! nmsv::readNmsvSound (out, back, &error) || ! finiteSound (back) || back.knobs[40] != edited.knobs[40])
            std::abort();
        return 0;
    }

    auto& p = processor();
    const juce::MemoryBlock zip (bytes.data(), bytes.size());
    StormholdProcessor::isSoundBundle (zip);
    juce::String error;
    const auto before = p.currentSound.knobs;
    const int count = p.loadBundle (zip, "Fuzz", error);
    if (count == 0 && p.currentSound.knobs != before)
        std::abort();
    if (! finiteSound (p.currentSound))
        std::abort();
    if (count > 0)
        p.loadBundleSound ((int) data[0] % count, error);
    return 0;
}
