#pragma once

#include "hosted/kestrel/engine/KestrelParameters.h"

#include <random>
#include <string>
#include <vector>

namespace brvl_kestrel
{
struct RandomMenuEntry
{
    const char* label;
    int kind;     // 0 category, 1 random category, 2 super random, 3 mutate, 4 blend
    int category; // -1 when the kind needs none
    const char* heading;
};

const std::vector<RandomMenuEntry>& getRandomMenu();

constexpr int numFactoryPrograms = 384;
constexpr int numCategories = 10;

struct FactoryProgram
{
    int category;
    float values[numParameters];
};

extern const FactoryProgram factoryPrograms[numFactoryPrograms];

struct RolledPreset
{
    ParameterValues values {};
    std::string name; // empty for a mutation
};

RolledPreset rollRandomPreset (int menuIndex, const ParameterValues& current, float variation, std::mt19937& rng);
} // namespace brvl_kestrel
