#include "modules/physical/ResynthPianoModel.h"

#include "engine/ModuleRegistry.h"
#include "modules/physical/PianoModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brimvale::physical
{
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

void fixedTimes (float* times, float* edges)
{
    times[0] = 0.0f;
    for (int j = 0; j <= 46; ++j)
        times[j + 1] = (float) (0.004 * std::pow (7500.0, j / 46.0));
    for (int j = 0; j <= 16; ++j)
        edges[j] = (float) (30.0 * std::pow (600.0, j / 16.0));
}

template <typename T>
void put (juce::MemoryBlock& b, size_t offset, T value)
{
    std::memcpy (static_cast<char*> (b.getData()) + offset, &value, sizeof (T)); // x86-64: little-endian
}

template <typename T>
T get (const unsigned char* p, size_t offset)
{
    T v;
    std::memcpy (&v, p + offset, sizeof (T));
    return v;
}

std::uint8_t quantise (double db, double floorDb)
{
    return (std::uint8_t) juce::jlimit (0, 255, (int) std::lround ((db - floorDb) * 2.0));
}
} // namespace

juce::MemoryBlock buildResynthPianoData()
{
    juce::MemoryBlock block ((size_t) M::blockBytes, true);
    float times[M::envelopePoints], edges[M::noiseBands + 1];
    fixedTimes (times, edges);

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
        return block;
    piano->setParameter ("mode", 0.0f); // the Clear grand
    piano->setParameter ("partials", 4.0f);
    piano->prepare (44100.0);
    piano->beginBlock();

    auto analysis = std::make_unique<PianoModel::NoteAnalysis>();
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
        auto* b = static_cast<unsigned char*> (block.getData());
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
            b[base + 3092 + (size_t) i] = (unsigned char) juce::jlimit (0, 255, (int) std::lround (ph / juce::MathConstants<double>::twoPi * 255.0));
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

ResynthPianoModel loadResynthPianoModel (const void* data, size_t size)
{
    ResynthPianoModel model;
    fixedTimes (model.times, model.bandEdges);
    const auto* p = static_cast<const unsigned char*> (data);
    if (p == nullptr || size < (size_t) M::blockBytes || std::memcmp (p, "BRVN", 4) != 0)
        return model;

    for (int rec = 0; rec < M::numRecords; ++rec)
    {
        const size_t base = (size_t) M::headerBytes + (size_t) rec * M::recordBytes;
        ResynthPianoModel::NoteRecord r;
        r.note = p[base];
        r.layer = p[base + 1];
        r.partialCount = juce::jlimit (1, M::maxPartials, (int) p[base + 2]);
        r.f0 = get<float> (p, base + 4);
        r.inharmonicity = get<float> (p, base + 8);
        r.attackGain = get<float> (p, base + 12);
        if (! std::isfinite (r.f0) || r.f0 <= 0.0f)
            r.f0 = (float) (440.0 * std::pow (2.0, (r.note - 69) / 12.0));
        if (! std::isfinite (r.inharmonicity) || r.inharmonicity < 0.0f)
            r.inharmonicity = 0.0f;
        if (! std::isfinite (r.attackGain))
            r.attackGain = 0.0f;
        r.cents = (float) (1200.0 * std::log2 (r.f0 / (440.0 * std::pow (2.0, (r.note - 69) / 12.0))));
        for (int i = 0; i < M::maxPartials; ++i)
            for (int j = 0; j < M::envelopePoints; ++j)
                r.envelopes[i][j] = p[base + 20 + (size_t) (i * M::envelopePoints + j)] * 0.5f - 120.0f;
        for (int i = 0; i < M::maxPartials; ++i)
            r.phases[i] = p[base + 3092 + (size_t) i] / 255.0f * juce::MathConstants<float>::twoPi;
        r.attack.resize ((size_t) M::attackLength);
        for (int s = 0; s < M::attackLength; ++s)
            r.attack[(size_t) s] = get<std::int16_t> (p, base + 3156 + 2 * (size_t) s) / 32767.0f * r.attackGain;
        for (int band = 0; band < M::noiseBands; ++band)
            for (int j = 0; j < M::envelopePoints; ++j)
                r.noise[band][j] = p[base + 8448 + (size_t) (band * M::envelopePoints + j)] * 0.5f - 160.0f;
        model.records.push_back (std::move (r));
    }
    for (int i = 0; i < (int) model.records.size(); ++i)
        (model.records[(size_t) i].layer < 4 ? model.soft : model.loud).push_back (i);
    auto byNote = [&model] (int a, int b) { return model.records[(size_t) a].note < model.records[(size_t) b].note; };
    std::stable_sort (model.soft.begin(), model.soft.end(), byNote);
    std::stable_sort (model.loud.begin(), model.loud.end(), byNote);
    model.usable = ! model.soft.empty() && ! model.loud.empty();
    return model;
}

const ResynthPianoModel& getResynthPianoModel()
{
    static const ResynthPianoModel model = [] {
        const auto data = buildResynthPianoData();
        return loadResynthPianoModel (data.getData(), data.getSize());
    }();
    return model;
}
} // namespace brimvale::physical
