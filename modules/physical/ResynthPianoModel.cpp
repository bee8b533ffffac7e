/*
 * Turns a fixed-layout byte block into note records, ready for a player to blend. Each record's
 * bytes become frequencies, decibel envelopes, phases and a scaled attack, with unusable numbers
 * replaced on the way. The records are then indexed as a soft and a loud list sorted by note, and
 * the model counts as usable when both lists have entries. getResynthPianoModel does this once and
 * hands out the same object afterwards.
 */
#include "modules/physical/ResynthPianoModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brimvale::physical
{
namespace
{
using M = ResynthPianoModel;

// Copying avoids a misaligned read; the caller must keep offset plus the type's size inside the
// block.
template <typename T>
T get (const unsigned char* p, size_t offset)
{
    T v;
    std::memcpy (&v, p + offset, sizeof (T)); // x86-64: little-endian
    return v;
}
} // namespace

void resynthPianoTimesAndEdges (float* times, float* edges)
{
    // Zero lies outside the logarithmic series, so the loop fills entries 1 to 47; entry 24 is
    // about 0.35 s.
    times[0] = 0.0f;
    for (int j = 0; j <= 46; ++j)
        times[j + 1] = (float) (0.004 * std::pow (7500.0, j / 46.0));
    for (int j = 0; j <= 16; ++j)
        edges[j] = (float) (30.0 * std::pow (600.0, j / 16.0));
}

ResynthPianoModel loadResynthPianoModel (const void* data, size_t size)
{
    ResynthPianoModel model;
    resynthPianoTimesAndEdges (model.times, model.bandEdges);
    const auto* p = static_cast<const unsigned char*> (data);
    // The times and band edges are already filled here, but usable stays false.
    if (p == nullptr || size < (size_t) M::blockBytes)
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
        // A bad fundamental falls back to the note's equal-tempered pitch, which also keeps the
        // log2 for cents finite.
        if (! std::isfinite (r.f0) || r.f0 <= 0.0f)
            r.f0 = (float) (440.0 * std::pow (2.0, (r.note - 69) / 12.0));
        if (! std::isfinite (r.inharmonicity) || r.inharmonicity < 0.0f)
            r.inharmonicity = 0.0f;
        if (! std::isfinite (r.attackGain))
            r.attackGain = 0.0f;
        r.cents = (float) (1200.0 * std::log2 (r.f0 / (440.0 * std::pow (2.0, (r.note - 69) / 12.0))));
        // Half-decibel steps: byte 0 is -120 dB and byte 240 is 0 dB. The 64 x 48 bytes from 20
        // end at 3092, where the phases begin.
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
    // The lists hold positions in records, so records must not be reordered after this.
    for (int i = 0; i < (int) model.records.size(); ++i)
        (model.records[(size_t) i].layer < 4 ? model.soft : model.loud).push_back (i);
    auto byNote = [&model] (int a, int b) { return model.records[(size_t) a].note < model.records[(size_t) b].note; };
    std::stable_sort (model.soft.begin(), model.soft.end(), byNote);
    std::stable_sort (model.loud.begin(), model.loud.end(), byNote);
    // The player takes the front and back of both lists, which needs them non-empty.
    model.usable = ! model.soft.empty() && ! model.loud.empty();
    return model;
}

const ResynthPianoModel& getResynthPianoModel()
{
    static const ResynthPianoModel model = loadResynthPianoModel (resynthPianoModelData, resynthPianoModelDataSize);
    return model;
}
} // namespace brimvale::physical
