#pragma once

// "filter.shelfeq": low, mid and high band in series, 64-bit.

#include "engine/SynthModule.h"
#include "modules/filter/FilterMath.h"

#include <array>

namespace brimvale
{
using ShelfEqSection = filtermath::BiquadCoefficients<double>;

enum class ShelfEqType
{
    lowShelf = 0,
    lowCut,
    peak,
    notch,
    highShelf,
    highCut
};

ShelfEqSection designShelfEqSection (ShelfEqType type, double frequency, double gainDb, double q, double sampleRate);

// The twelve band values in parameter order (mode, Hz, dB, Q for low, mid, high).
std::array<ShelfEqSection, 3> designShelfEqBands (const float* bandValues, double sampleRate);

// Parameter ids in order; the display reads the knobs by them.
extern const char* const shelfEqParamIds[13];

std::unique_ptr<juce::Component> createShelfEQDisplay (SynthModule& module);
} // namespace brimvale
