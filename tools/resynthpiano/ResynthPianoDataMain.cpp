// brimvale-resynth-piano-data <file.cpp>: writes the Resynth Piano's model
// block ("BRVN", 304416 bytes) as C++ source. Each of the 33 notes is struck
// on the program's own grand piano model (the Clear voicing at 44.1 kHz, soft
// layers at velocity 0.35, loud at 0.85) and analysed into its partial
// envelopes, start phases, noise-band envelopes and hammer attack; each
// record keeps the note, layer, partial count, fundamental, inharmonicity and
// attack scale of the table below. Nothing is random, so every run writes the
// same file.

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
    float f0, inharmonicity, attackGain;
};
// Each record's note, layer and partial count, and the fundamental,
// inharmonicity and attack scale it is stored with: those of the piano the
// player's blend and tuning are made for. The strike supplies the envelopes,
// start phases, noise bands and the attack's shape and level.
constexpr RecordIndex recordIndex[M::numRecords] = {
    { 21, 3, 64, 27.365f, 0.000141f, 0.0647f }, { 21, 5, 64, 27.364f, 0.000141f, 0.2181f },
    { 22, 3, 64, 29.014f, 0.000137f, 0.0506f }, { 33, 3, 64, 54.888f, 3.73e-05f, 0.0647f },
    { 33, 5, 64, 54.904f, 3.71e-05f, 0.2474f }, { 34, 3, 64, 58.150f, 4.28e-05f, 0.0666f },
    { 34, 5, 64, 58.173f, 4.11e-05f, 0.2473f }, { 35, 5, 64, 61.665f, 4.66e-05f, 0.1933f },
    { 46, 5, 64, 116.498f, 5.13e-05f, 0.1340f }, { 47, 3, 64, 123.417f, 5.35e-05f, 0.0424f },
    { 48, 3, 64, 130.706f, 7.9e-05f, 0.0373f }, { 51, 5, 64, 155.388f, 0.000135f, 0.1014f },
    { 52, 5, 64, 164.701f, 0.000133f, 0.1217f }, { 63, 5, 43, 310.942f, 0.000384f, 0.3451f },
    { 64, 5, 41, 329.538f, 0.000397f, 0.2912f }, { 67, 5, 34, 391.848f, 0.000603f, 0.3373f },
    { 68, 3, 33, 415.101f, 0.000648f, 0.0645f }, { 69, 3, 31, 439.603f, 0.000748f, 0.0913f },
    { 87, 5, 12, 1250.815f, 0.00192f, 0.2122f }, { 88, 3, 13, 1324.929f, 0.0005f, 0.0430f },
    { 88, 5, 11, 1325.984f, 0.00252f, 0.1350f }, { 92, 5, 9, 1674.721f, 0.00265f, 0.0587f },
    { 97, 5, 7, 2237.898f, 0.00598f, 0.1031f }, { 98, 3, 6, 2379.380f, 0.00494f, 0.0293f },
    { 98, 5, 6, 2379.346f, 0.00494f, 0.0799f }, { 99, 3, 6, 2523.908f, 0.00502f, 0.0392f },
    { 99, 5, 6, 2523.906f, 0.00502f, 0.1220f }, { 101, 5, 5, 2841.210f, 0.00506f, 0.0697f },
    { 102, 3, 5, 3006.785f, 0.0067f, 0.0253f }, { 102, 5, 5, 3006.786f, 0.00694f, 0.0647f },
    { 104, 3, 4, 3381.657f, 0.00758f, 0.0564f }, { 105, 5, 4, 3591.531f, 0.00827f, 0.0996f },
    { 108, 5, 3, 4292.170f, 0.01f, 0.0649f },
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
        b[base] = (unsigned char) index.note;
        b[base + 1] = (unsigned char) index.layer;
        b[base + 2] = (unsigned char) index.partials;
        put<float> (block, base + 4, index.f0);
        put<float> (block, base + 8, index.inharmonicity);
        put<float> (block, base + 12, index.attackGain);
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
        // The attack keeps its measured level under the stored scale; one
        // louder than the scale is taken down to it whole, not clipped.
        float peak = index.attackGain;
        for (float a : analysis->attack)
            peak = juce::jmax (peak, std::abs (a));
        for (int s = 0; s < M::attackLength; ++s)
            put<std::int16_t> (block, base + 3156 + 2 * (size_t) s,
                               (std::int16_t) juce::jlimit (-32767, 32767,
                                                            (int) std::lround (analysis->attack[(size_t) s] / peak
                                                                               * 32767.0f)));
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
