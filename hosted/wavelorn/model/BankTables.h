#pragma once

// The fixed conversion data of the bank reader: the program every converted
// program starts from, and the 217 rows that map a chunk entry to a data
// byte by the nearest of 128 reference values.

#include <cstdint>

namespace brvl_wavelorn::banktables
{

extern const std::uint8_t initProgram[512];

struct MapRow
{
    int entry;
    int destination;
    // 'L' near-linear, 'I' identity, 'H' hundredths, 'T' semitones, 'B' bend
    // range, 'E' the explicit references of row `references`.
    char kind;
    int references;
};

extern const float explicitReferences[25][128];
extern const MapRow mapRows[217];

} // namespace brvl_wavelorn::banktables
