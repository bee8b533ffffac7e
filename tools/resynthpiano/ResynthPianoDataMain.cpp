// brimvale-resynth-piano-data <file.cpp>: writes the Resynth Piano's model
// block ("BRVN", 304416 bytes) as C++ source. Each of the 33 notes is struck
// on the program's own grand piano model (the Clear voicing at 44.1 kHz, soft
// layers at velocity 0.35, loud at 0.85) and analysed into its partial
// envelopes, start phases, noise-band envelopes and hammer attack. Nothing is
// random, so every run writes the same file.

#include "engine/ModuleRegistry.h"
#include "modules/physical/PianoModel.h"
#include "modules/physical/ResynthPianoModel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
using M = ResynthPianoModel;

struct RecordIndex
{
    int note, layer, partials;
};
// Which notes and layers the player expects, and how many partials each keeps.
constexpr RecordIndex recordIndex[M::numRecords] = {
    { 21, 3, 64 }, { 21, 5, 64 }, { 22, 3, 64 }, { 33, 3, 64 }, { 33, 5, 64 }, { 34, 3, 64 }, { 34, 5, 64 },
    { 35, 5, 64 }, { 46, 5, 64 }, { 47, 3, 64 }, { 48, 3, 64 }, { 51, 5, 64 }, { 52, 5, 64 }, { 63, 5, 43 },
    { 64, 5, 41 }, { 67, 5, 34 }, { 68, 3, 33 }, { 69, 3, 31 }, { 87, 5, 12 }, { 88, 3, 13 }, { 88, 5, 11 },
    { 92, 5, 9 },  { 97, 5, 7 },  { 98, 3, 6 },  { 98, 5, 6 },  { 99, 3, 6 },  { 99, 5, 6 },  { 101, 5, 5 },
    { 102, 3, 5 }, { 102, 5, 5 }, { 104, 3, 4 }, { 105, 5, 4 }, { 108, 5, 3 }
};

template <typename T>
void put (juce::MemoryBlock& b, size_t offset, T value)
{
    std::memcpy (static_cast<char*> (b.getData()) + offset, &value, sizeof (T)); // x86-64: little-endian
}

std::uint8_t quantise (double db, double floorDb)
{
    return (std::uint8_t) juce::jlimit (0, 255, (int) std::lround ((db - floorDb) * 2.0));
}

juce::MemoryBlock makeBlock()
{
    juce::MemoryBlock block ((size_t) M::blockBytes, true);
    float times[M::envelopePoints], edges[M::noiseBands + 1];
    resynthPianoTimesAndEdges (times, edges);

    std::memcpy (block.getData(), "BRVN", 4);
    put<std::uint32_t> (block, 4, 2);
    put<std::uint32_t> (block, 8, M::numRecords);
    put<std::uint32_t> (block, 12, M::envelopePoints);
    put<std::uint32_t> (block, 16, M::maxPartials);
    put<std::uint32_t> (block, 20, M::attackLength);
    put<std::uint32_t> (block, 24, M::noiseBands);
    for (int j = 1; j < M::envelopePoints; ++j)
        put<float> (block, 32 + 4 * (size_t) (j - 1), times[j]);
    for (int j = 0; j <= M::noiseBands; ++j)
        put<float> (block, 220 + 4 * (size_t) j, edges[j]);

    auto module = createModule (getModuleRegistry(), "osc.grand");
    auto* piano = dynamic_cast<PianoModel*> (module.get());
    if (piano == nullptr)
        return {};
    piano->setParameter ("mode", 0.0f); // the Clear grand
    piano->setParameter ("partials", 4.0f);
    piano->prepare (44100.0);
    piano->beginBlock();

    auto analysis = std::make_unique<PianoModel::NoteAnalysis>();
    auto* b = static_cast<unsigned char*> (block.getData());
    for (int rec = 0; rec < M::numRecords; ++rec)
    {
        const auto& index = recordIndex[rec];
        piano->analyseNote (index.note, index.layer < 4 ? 0.35f : 0.85f, times, M::envelopePoints, edges, M::noiseBands,
                            M::attackLength, *analysis);
        const size_t base = (size_t) M::headerBytes + (size_t) rec * M::recordBytes;
        const int partials = juce::jlimit (1, index.partials, juce::jmax (1, analysis->partials));
        float peak = 1e-9f;
        for (float a : analysis->attack)
            peak = juce::jmax (peak, std::abs (a));
        b[base] = (unsigned char) index.note;
        b[base + 1] = (unsigned char) index.layer;
        b[base + 2] = (unsigned char) partials;
        put<float> (block, base + 4, (float) analysis->f0);
        put<float> (block, base + 8, (float) analysis->inharmonicity);
        put<float> (block, base + 12, peak);
        for (int i = 0; i < M::maxPartials; ++i)
            for (int j = 0; j < M::envelopePoints; ++j)
                b[base + 20 + (size_t) (i * M::envelopePoints + j)] =
                    i < analysis->partials ? quantise (analysis->levelDb[i][j], -120.0) : 0;
        for (int i = 0; i < M::maxPartials; ++i)
        {
            double ph = std::fmod (analysis->phase[i], juce::MathConstants<double>::twoPi);
            if (ph < 0.0)
                ph += juce::MathConstants<double>::twoPi;
            b[base + 3092 + (size_t) i] =
                (unsigned char) juce::jlimit (0, 255, (int) std::lround (ph / juce::MathConstants<double>::twoPi * 255.0));
        }
        for (int s = 0; s < M::attackLength; ++s)
            put<std::int16_t> (block, base + 3156 + 2 * (size_t) s,
                               (std::int16_t) juce::jlimit (-32767, 32767, (int) std::lround (analysis->attack[(size_t) s] / peak * 32767.0f)));
        for (int band = 0; band < M::noiseBands; ++band)
            for (int j = 0; j < M::envelopePoints; ++j)
                b[base + 8448 + (size_t) (band * M::envelopePoints + j)] = quantise (analysis->noiseDb[band][j], -160.0);
    }
    return block;
}

juce::String sourceOf (const juce::MemoryBlock& block)
{
    juce::String text;
    text << "// The Resynth Piano's built-in model (\"BRVN\", " << (int) block.getSize() << " bytes): 33 notes of this\n"
         << "// program's grand piano model, struck soft and loud and analysed. Written by\n"
         << "// tools/resynthpiano (brimvale-resynth-piano-data modules/physical/ResynthPianoData.cpp);\n"
         << "// do not edit.\n\n"
         << "#include \"modules/physical/ResynthPianoModel.h\"\n\n"
         << "namespace brimvale::physical\n{\n"
         << "extern const unsigned char resynthPianoModelData[" << (int) block.getSize() << "] = {\n";
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    juce::String line;
    for (size_t i = 0; i < block.getSize(); ++i)
    {
        line << (int) bytes[i] << ",";
        if (i % 32 == 31 || i + 1 == block.getSize())
        {
            text << "    " << line << "\n";
            line.clear();
        }
    }
    text << "};\n"
         << "extern const size_t resynthPianoModelDataSize = sizeof (resynthPianoModelData);\n"
         << "} // namespace brimvale::physical\n";
    return text;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs ("usage: brimvale-resynth-piano-data <file.cpp>\n", stderr);
        return 2;
    }
    const auto block = makeBlock();
    if (block.getSize() != (size_t) M::blockBytes)
    {
        std::fputs ("the grand piano module is not registered\n", stderr);
        return 1;
    }
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[1]));
    if (! target.replaceWithText (sourceOf (block), false, false, "\n"))
    {
        std::fprintf (stderr, "cannot write %s\n", target.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}
