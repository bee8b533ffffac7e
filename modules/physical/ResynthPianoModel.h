#pragma once

// The resynthesised piano's model: 33 notes in two dynamic layers, each as
// partial envelopes, start phases, noise-band envelopes and a 60 ms attack.
// The data block it is read from ("BRVN", 304416 bytes) is compiled into the
// program (ResynthPianoData.cpp); tools/resynthpiano makes it by striking this
// program's own grand piano model and analysing each note, and gives each
// record the fixed note, layer, partial count, fundamental, inharmonicity and
// attack scale the player's blend is made for.

#include <juce_core/juce_core.h>

#include <vector>

namespace brimvale::physical
{

struct ResynthPianoModel
{
    static constexpr int numRecords = 33, envelopePoints = 48, maxPartials = 64, attackLength = 2646, noiseBands = 16;
    static constexpr int headerBytes = 288, recordBytes = 9216, blockBytes = headerBytes + numRecords * recordBytes;

    struct NoteRecord
    {
        int note = 0, layer = 0, partialCount = 0;
        float f0 = 0.0f, inharmonicity = 0.0f, cents = 0.0f, attackGain = 0.0f;
        float envelopes[maxPartials][envelopePoints] = {};
        float phases[maxPartials] = {};
        float noise[noiseBands][envelopePoints] = {};
        std::vector<float> attack;
    };

    int attackSamples = attackLength;
    float times[envelopePoints] = {};
    float bandEdges[noiseBands + 1] = {};
    std::vector<NoteRecord> records;
    std::vector<int> soft, loud;
    bool usable = false;
};

// The built-in data block.
extern const unsigned char resynthPianoModelData[];
extern const size_t resynthPianoModelDataSize;

// The 48 envelope times (0 s, then 4 ms to 30 s) and the 17 noise band edges
// (30 Hz to 18 kHz) of every block.
void resynthPianoTimesAndEdges (float* times, float* bandEdges);

// Decodes a data block. Its header is not read: the layout is fixed. A block
// shorter than the layout gives an unusable model.
ResynthPianoModel loadResynthPianoModel (const void* data, size_t size);

// The shared model, decoded from the built-in block on first use (a copy of
// about 0.5 MB, no analysis) and kept until the process ends.
const ResynthPianoModel& getResynthPianoModel();

} // namespace brimvale::physical
