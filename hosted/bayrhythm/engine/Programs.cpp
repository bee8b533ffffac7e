// The built-in programs, kits and effect presets, the Randomize operation and
// the regeneration of lanes behind every "new pattern" request.

#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"

#include <cmath>

namespace brvl_bayrhythm
{
namespace
{
// Rows fill these fields by position, so moving or inserting a field shifts the values in every
// row below it. Some entries are not final values: applyProgram scales levels, drive and volume,
// and reads a zero decay or volume as a default.
struct ProgramRecord
{
    const char* name;
    const char* category;
    // The rows use bars of 1, 2 or 4. applyProgram passes the number to the generator as it
    // stands, but turns it into a choice index for the parameter.
    int style, bars;
    // Density and variation are fractions here and percentages as parameters, so 0.6 is written as
    // 60. Swing and tempo are written unchanged.
    float density, variation, swing, tempo;
    int sounds[numLanes];
    float levels[numLanes], decays[numLanes], tunes[numLanes];
    float phaser, filterFreq, filterReso, filterMotion, filterMix;
    int filterRate, filterShape, delayTime;
    float delayFeedback, delayMix;
    int driveMode;
    float drive, driveTone, volume;
};

// Unlike a program row, a kit row has no shorthand for zero: applyKit writes levels and decays
// exactly as listed, so an unchanged decay has to be spelled out as 100.
struct KitRecord
{
    const char* name;
    int sounds[numLanes];
    float levels[numLanes], decays[numLanes];
};

struct FxPresetRecord
{
    const char* name;
    // Entry i belongs to fxPresetIds[i]. The length 17 is repeated in that table and in the loop
    // of applyFxPreset, and all three have to change together.
    float values[17];
};

// The order here gives the numbers in fxPresetRecords their meaning. In the "Dub Echo" row, for
// example, entry 9 is 68 and so becomes delayFeedback, and entry 10 is 2200 and becomes delayTone.
const char* const fxPresetIds[17] = { "phaser",     "phaserRate", "filterFreq",    "filterReso", "filterMotion",
                                      "filterMix",  "filterRate", "filterShape",   "delayTime",  "delayFeedback",
                                      "delayTone",  "delayMix",   "delayPing",     "driveMode",  "drive",
                                      "driveTone",  "driveMix" };

// A row's position also sets the seed of its pattern, so inserting or reordering rows gives
// different patterns to every program that moves. New rows at the end leave the existing patterns
// alone. With fewer rows than numPrograms, the rest would be zero-filled and have null names.
const ProgramRecord programRecords[numPrograms] = {
    { "Warehouse Rumble", "Warehouse", 4, 2, 0.6f, 0.45f, 66, 140, { 8, 8, 8, 8, 8, 8, 8, 9 }, { 50, 26, 58, 80, 60, 50, 72, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      20, 1600, 35, 45, 20, 2, 0, 3, 40, 18, 1, 30, -5, 0 },
    { "Loading Bay", "Warehouse", 4, 2, 0.55f, 0.4f, 67, 140, { 8, 8, 8, 8, 8, 9, 8, 9 }, { 50, 27, 56, 80, 58, 46, 72, 48 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      25, 1400, 40, 55, 25, 3, 0, 3, 45, 20, 1, 34, -8, 0 },
    { "Night Shift", "Warehouse", 4, 4, 0.65f, 0.5f, 66, 141, { 8, 9, 8, 8, 8, 8, 9, 9 }, { 50, 25, 58, 82, 60, 50, 70, 48 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      15, 1800, 30, 40, 18, 2, 0, 3, 38, 16, 1, 28, -2, 0 },
    { "Steel Pier", "Warehouse", 4, 2, 0.7f, 0.35f, 64, 142, { 8, 8, 9, 8, 9, 8, 8, 8 }, { 50, 26, 54, 82, 56, 50, 74, 52 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      30, 2200, 35, 50, 22, 2, 1, 1, 40, 18, 0, 25, 0, 0 },
    { "Freight Rumble", "Warehouse", 4, 1, 0.6f, 0.3f, 68, 139, { 8, 8, 8, 9, 8, 8, 8, 9 }, { 50, 28, 58, 78, 60, 50, 72, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      20, 1500, 45, 60, 30, 3, 0, 3, 50, 22, 1, 36, -10, 0 },
    { "Rust Belt", "Warehouse", 4, 4, 0.55f, 0.55f, 65, 138, { 9, 8, 8, 8, 8, 8, 8, 9 }, { 50, 26, 58, 80, 60, 50, 72, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      25, 1200, 50, 65, 30, 4, 2, 5, 45, 18, 1, 30, -6, 0 },
    { "Dock Lights", "Warehouse", 4, 2, 0.5f, 0.45f, 66, 140, { 8, 8, 9, 8, 8, 9, 8, 9 }, { 50, 26, 54, 80, 60, 46, 72, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      35, 2000, 30, 40, 20, 2, 0, 3, 42, 24, 1, 26, 2, 0 },
    { "Concrete Verb", "Warehouse", 4, 4, 0.55f, 0.5f, 64, 140, { 9, 9, 9, 9, 8, 9, 9, 9 }, { 50, 24, 55, 80, 60, 45, 70, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      15, 1400, 40, 55, 25, 3, 2, 3, 45, 20, 0, 35, -10, 0 },
    { "Gate Tunnel", "Warehouse", 0, 1, 0.65f, 0.35f, 66, 142, { 8, 8, 8, 8, 8, 2, 8, 8 }, { 50, 25, 60, 85, 62, 55, 75, 55 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      30, 2000, 30, 40, 20, 2, 0, 1, 35, 16, 2, 30, 0, 0 },
    { "Dark Crash Drive", "Warehouse", 1, 4, 0.6f, 0.55f, 62, 140, { 9, 8, 8, 9, 9, 8, 8, 8 }, { 52, 25, 58, 82, 60, 50, 75, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      25, 1800, 45, 60, 30, 3, 1, 3, 45, 22, 3, 35, 5, 0 },
    { "Bay Rolling", "Hardgroove", 0, 2, 0.55f, 0.4f, 60, 138, { 0, 0, 0, 0, 0, 2, 0, 0 }, { 50, 25, 60, 85, 65, 60, 75, 60 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      30, 1800, 30, 45, 20, 2, 0, 3, 40, 22, 0, 22, 0, 0 },
    { "Tide Tribal", "Hardgroove", 1, 4, 0.6f, 0.5f, 58, 136, { 0, 3, 1, 1, 0, 0, 1, 1 }, { 52, 24, 50, 70, 55, 55, 85, 55 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      20, 1200, 45, 60, 30, 3, 2, 3, 45, 25, 0, 28, -20, 0 },
    { "Shuffle Reef", "Hardgroove", 2, 2, 0.5f, 0.55f, 68, 132, { 0, 0, 0, 0, 1, 0, 2, 2 }, { 48, 25, 62, 80, 60, 55, 70, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      50, 2400, 35, 40, 25, 2, 0, 3, 35, 20, 1, 25, 10, 0 },
    { "Stomp Harbour", "Hardgroove", 3, 1, 0.65f, 0.3f, 54, 142, { 2, 2, 3, 0, 0, 1, 3, 3 }, { 55, 22, 65, 80, 60, 45, 60, 55 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      15, 3000, 25, 20, 15, 1, 0, 1, 30, 15, 2, 35, 0, 0 },
    { "Sea Cave Drive", "Hardgroove", 0, 4, 0.7f, 0.45f, 62, 140, { 0, 1, 0, 0, 0, 2, 0, 0 }, { 50, 26, 58, 85, 62, 60, 70, 60 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      35, 1500, 55, 70, 40, 3, 2, 3, 50, 25, 0, 45, 15, 0 },
    { "Breaker Loop", "Hardgroove", 1, 2, 0.45f, 0.4f, 62, 128, { 1, 0, 2, 1, 0, 2, 0, 0 }, { 52, 25, 55, 75, 60, 62, 78, 60 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      25, 1800, 30, 35, 20, 2, 0, 5, 60, 28, 1, 20, -10, 0 },
    { "Riptide", "Hardgroove", 2, 4, 0.6f, 0.65f, 72, 145, { 0, 0, 0, 0, 0, 3, 0, 2 }, { 50, 24, 60, 85, 65, 50, 75, 55 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      40, 2000, 40, 55, 30, 3, 1, 3, 45, 24, 0, 30, 5, 0 },
    { "Low Tide Minimal", "Hardgroove", 3, 1, 0.2f, 0.2f, 56, 125, { 3, 0, 1, 1, 0, 0, 3, 3 }, { 55, 28, 55, 70, 55, 50, 60, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      20, 1600, 25, 25, 15, 2, 0, 3, 35, 18, 1, 15, 0, 0 },
    { "Analog Lagoon", "Analog", 0, 2, 0.5f, 0.4f, 58, 132, { 4, 4, 4, 4, 4, 4, 4, 5 }, { 55, 20, 58, 82, 60, 45, 55, 55 }, { 70, 60, 100, 100, 70, 80, 100, 100 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      20, 1600, 25, 30, 15, 2, 0, 3, 35, 18, 1, 18, 0, 117 },
    { "Cowbell Coast", "Analog", 2, 2, 0.55f, 0.55f, 64, 128, { 4, 0, 4, 4, 4, 2, 4, 5 }, { 52, 24, 55, 80, 58, 55, 58, 50 }, { 60, 100, 100, 100, 60, 100, 70, 100 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      35, 2200, 30, 40, 20, 2, 0, 1, 40, 20, 1, 20, 5, 101 },
    { "Night Swim", "Analog", 3, 1, 0.3f, 0.3f, 56, 124, { 4, 4, 5, 4, 4, 4, 6, 6 }, { 58, 22, 50, 75, 55, 40, 55, 45 }, { 90, 70, 100, 100, 80, 100, 100, 100 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      15, 1200, 35, 50, 25, 3, 0, 3, 50, 24, 1, 12, -15, 120 },
    { "Hybrid Pier", "Hybrid", 0, 4, 0.6f, 0.45f, 60, 136, { 5, 5, 5, 5, 5, 5, 1, 7 }, { 52, 22, 55, 80, 60, 45, 60, 45 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      30, 1800, 35, 50, 25, 3, 0, 3, 40, 22, 0, 25, 0, 99 },
    { "Acid Brine", "Hybrid", 1, 2, 0.65f, 0.55f, 62, 138, { 5, 5, 6, 5, 5, 2, 0, 1 }, { 52, 24, 52, 78, 58, 50, 70, 50 }, { 100, 130, 100, 100, 100, 100, 100, 100 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      25, 1400, 45, 60, 30, 2, 2, 3, 45, 24, 0, 32, 10, 90 },
    { "Undertow", "Hybrid", 3, 2, 0.55f, 0.35f, 55, 140, { 7, 3, 5, 5, 5, 3, 3, 7 }, { 50, 22, 55, 80, 58, 45, 55, 45 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      15, 2600, 30, 30, 20, 1, 0, 1, 35, 16, 2, 45, -10, 0 },
    { "Ferry Lights", "Hybrid", 2, 4, 0.45f, 0.5f, 66, 130, { 5, 6, 5, 5, 5, 5, 5, 4 }, { 52, 22, 55, 78, 58, 45, 55, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      40, 2000, 30, 45, 25, 3, 1, 5, 50, 24, 1, 20, 5, 110 },
    { "Driftwood Kit", "Kit", 2, 2, 0.5f, 0.5f, 62, 122, { 6, 7, 7, 6, 6, 6, 7, 4 }, { 55, 26, 55, 70, 50, 42, 55, 45 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      10, 2600, 20, 20, 10, 2, 0, 3, 30, 14, 1, 12, 0, 86 },
    { "Saltmarsh Kit", "Kit", 1, 4, 0.55f, 0.55f, 58, 126, { 6, 7, 7, 6, 6, 7, 0, 5 }, { 55, 26, 52, 70, 50, 45, 72, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      20, 1800, 30, 40, 20, 3, 0, 3, 40, 18, 1, 16, -10, 100 },
    { "Boathouse Kit", "Kit", 0, 2, 0.6f, 0.4f, 60, 134, { 6, 0, 7, 7, 7, 2, 7, 6 }, { 55, 24, 55, 72, 52, 55, 55, 40 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      25, 2000, 30, 35, 20, 2, 0, 3, 40, 20, 0, 22, 0, 0 },
    { "Tidepool Mix", "Mixed", 0, 2, 0.55f, 0.5f, 60, 134, { 5, 4, 0, 4, 6, 5, 4, 4 }, { 52, 22, 58, 80, 52, 45, 55, 50 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      30, 1800, 35, 45, 25, 2, 0, 3, 40, 22, 1, 22, 0, 115 },
    { "Storm Crunch", "Mixed", 3, 4, 0.65f, 0.45f, 56, 142, { 7, 1, 2, 2, 3, 3, 3, 7 }, { 50, 24, 60, 80, 60, 45, 60, 45 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      20, 2400, 40, 55, 30, 3, 2, 3, 45, 22, 3, 40, 10, 0 },
    { "808 Shoreline", "Machines", 0, 2, 0.5f, 0.4f, 58, 124, { 11, 11, 11, 11, 11, 11, 11, 11 }, { 60, 18, 62, 70, 50, 40, 50, 55 }, { 120, 90, 100, 100, 100, 100, 100, 100 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      10, 1800, 20, 25, 10, 2, 0, 3, 30, 15, 1, 8, -10, 100 },
    { "909 Lighthouse", "Machines", 3, 2, 0.55f, 0.4f, 56, 132, { 12, 13, 12, 12, 12, 12, 13, 13 }, { 58, 20, 58, 68, 52, 42, 50, 45 }, { 100, 100, 100, 100, 100, 100, 100, 100 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      15, 2000, 25, 30, 12, 2, 0, 3, 32, 16, 0, 10, 0, 100 },
    { "909 Clap Pier", "Machines", 0, 4, 0.6f, 0.5f, 60, 128, { 12, 11, 13, 12, 12, 13, 12, 12 }, { 58, 18, 55, 66, 50, 38, 45, 45 }, { 100, 110, 100, 100, 100, 100, 100, 100 }, { 0, -5, 0, 0, 0, 0, 0, 0 },
      20, 2200, 25, 35, 15, 2, 0, 3, 35, 18, 0, 12, 5, 100 },
    { "707 Arcade", "Machines", 2, 2, 0.55f, 0.45f, 64, 120, { 13, 12, 13, 13, 13, 13, 12, 13 }, { 60, 20, 58, 66, 52, 40, 48, 48 }, { 100, 100, 100, 100, 100, 100, 100, 100 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      15, 2400, 20, 30, 10, 2, 0, 1, 30, 15, 1, 10, 0, 100 },
    { "Machine Tide", "Machines", 1, 2, 0.55f, 0.5f, 60, 126, { 12, 11, 11, 11, 12, 12, 11, 12 }, { 58, 18, 60, 68, 52, 40, 50, 45 }, { 100, 100, 100, 100, 100, 100, 100, 100 }, { 0, 0, 0, 0, 0, 0, 0, 0 },
      20, 1600, 25, 35, 15, 3, 0, 3, 35, 18, 1, 10, -5, 100 },
};
// randomize draws from the whole table with equal chance, so a row added here also becomes a
// possible random result once numKits counts it.
const KitRecord kitRecords[numKits] = {
    { "Hardgroove", { 0, 0, 0, 0, 0, 2, 0, 0 }, { 46, 22, 60, 85, 65, 60, 75, 60 }, { 100, 100, 100, 100, 100, 100, 100, 100 } },
    { "Analog", { 4, 4, 4, 4, 4, 4, 4, 5 }, { 55, 20, 58, 82, 60, 45, 55, 55 }, { 70, 60, 100, 100, 70, 80, 100, 100 } },
    { "Hybrid", { 5, 5, 5, 5, 5, 5, 1, 4 }, { 52, 22, 55, 80, 60, 45, 60, 50 }, { 100, 100, 100, 100, 100, 100, 100, 100 } },
    { "Hybrid Acid", { 5, 5, 6, 5, 5, 2, 0, 7 }, { 52, 24, 52, 78, 58, 50, 70, 45 }, { 100, 130, 100, 100, 100, 100, 100, 100 } },
    { "Kit", { 6, 7, 7, 6, 6, 6, 7, 4 }, { 55, 26, 55, 70, 50, 42, 55, 45 }, { 100, 100, 100, 100, 100, 100, 100, 100 } },
    { "Crunch", { 7, 3, 2, 2, 3, 3, 3, 7 }, { 50, 24, 60, 80, 60, 45, 60, 45 }, { 100, 100, 100, 100, 100, 100, 100, 100 } },
    { "Warehouse", { 8, 8, 8, 8, 8, 8, 8, 9 }, { 50, 26, 58, 80, 60, 50, 72, 50 }, { 100, 100, 100, 100, 100, 100, 100, 100 } },
    { "Warehouse Verb", { 9, 9, 9, 9, 9, 9, 9, 8 }, { 50, 24, 55, 80, 60, 45, 70, 50 }, { 100, 100, 100, 100, 100, 100, 100, 100 } },
    { "808", { 11, 11, 11, 11, 11, 11, 11, 11 }, { 60, 18, 62, 70, 50, 40, 50, 55 }, { 120, 90, 100, 100, 100, 100, 100, 100 } },
    { "909", { 12, 13, 12, 12, 12, 12, 13, 13 }, { 58, 20, 58, 68, 52, 42, 50, 45 }, { 100, 100, 100, 100, 100, 100, 100, 100 } },
    { "909 Clap", { 12, 11, 13, 12, 12, 13, 12, 12 }, { 58, 18, 55, 66, 50, 38, 45, 45 }, { 100, 110, 100, 100, 100, 100, 100, 100 } },
    { "707", { 13, 12, 13, 13, 13, 13, 12, 13 }, { 60, 20, 58, 66, 52, 40, 48, 48 }, { 100, 100, 100, 100, 100, 100, 100, 100 } },
};
const FxPresetRecord fxPresetRecords[numFxPresets] = {
    { "Clean", { 0, 0.2, 1800, 20, 0, 0, 2, 0, 3, 25, 6000, 8, 1, 0, 0, 0, 100 } },
    { "Bay Phase", { 30, 0.2, 1800, 30, 45, 20, 2, 0, 3, 40, 5000, 22, 1, 0, 22, 0, 100 } },
    { "Tunnel Sweep", { 15, 0.15, 1200, 65, 85, 55, 3, 0, 3, 35, 4000, 18, 1, 0, 25, -10, 100 } },
    { "Dub Echo", { 10, 0.1, 2000, 25, 20, 10, 2, 0, 3, 68, 2200, 34, 1, 1, 18, -25, 100 } },
    { "Ping Shuffle", { 25, 0.3, 2400, 30, 35, 20, 1, 0, 1, 45, 7000, 26, 1, 0, 15, 10, 100 } },
    { "Tape Warmth", { 20, 0.12, 1600, 25, 30, 15, 3, 0, 4, 30, 3500, 14, 0, 1, 45, -20, 100 } },
    { "Fuzz Pressure", { 20, 0.25, 2600, 35, 40, 25, 2, 1, 3, 35, 5000, 18, 1, 2, 50, 5, 80 } },
    { "Crushed Cave", { 35, 0.4, 1500, 50, 60, 35, 2, 2, 5, 50, 3000, 24, 1, 3, 40, -5, 70 } },
    { "Slow Tide", { 55, 0.06, 1000, 40, 70, 40, 4, 0, 5, 55, 4500, 25, 1, 0, 18, 0, 100 } },
    { "Random Gate", { 20, 0.5, 2200, 55, 75, 45, 0, 2, 2, 40, 6000, 20, 1, 0, 28, 10, 100 } },
};
// Centre values for the random mix in randomize, by lane. Programs and kits carry their own levels
// and do not read these.
const float defaultLaneLevels[numLanes] = { 46, 22, 60, 72, 58, 60, 75, 60 };

// Draws a sound number from 0 to 9 or 11 to 13, each equally likely, and never 10.
int randomSoundModel (juce::Random& random)
{
    // Thirteen values are drawn and those from 10 up move one place to close over the gap: 9 stays
    // 9, 10 becomes 11 and 12 becomes 13.
    const int v = random.nextInt (13);
    return v < 10 ? v : v + 1;
}
} // namespace

const char* programName (int index) noexcept
{
    // An index outside the table gives an empty string, not a null pointer, so callers can use the
    // result directly. The text is a literal and must not be freed.
    return index >= 0 && index < numPrograms ? programRecords[index].name : "";
}
const char* programCategory (int index) noexcept
{
    return index >= 0 && index < numPrograms ? programRecords[index].category : "";
}
const char* kitName (int index) noexcept { return index >= 0 && index < numKits ? kitRecords[index].name : ""; }
const char* fxPresetName (int index) noexcept
{
    return index >= 0 && index < numFxPresets ? fxPresetRecords[index].name : "";
}

// Loads a program in three stages: every ranged parameter to its default, then the record's
// values, then a pattern generated from the record itself. The fixed seed means the same program
// brings back the same pattern, whatever was loaded before.
void BayrhythmProcessor::applyProgram (int index)
{
    // An index out of range loads the nearest program, so -1 loads the first. applyKit and
    // applyFxPreset ignore such an index instead.
    index = std::clamp (index, 0, numPrograms - 1);
    const auto& p = programRecords[index];
    // This has to come before the writes below, or it would undo them. It matters for settings the
    // record does not hold, such as pan, send, phaserRate and delayTone, which would otherwise
    // carry over from the previous sound. Default and setter both work in normalised 0..1 values,
    // so no conversion is needed.
    for (auto* parameter : juce::AudioProcessor::getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
    setParameterPlain ("style", (float) p.style);
    // The parameter holds a choice index: 4 bars is 2, 2 bars is 1 and anything else is 0. This is
    // the inverse of barCounts in regenerateLanes, and the two have to agree.
    setParameterPlain ("bars", p.bars == 4 ? 2.0f : p.bars == 2 ? 1.0f : 0.0f);
    setParameterPlain ("density", p.density * 100.0f);
    setParameterPlain ("variation", p.variation * 100.0f);
    setParameterPlain ("swing", p.swing);
    setParameterPlain ("tempo", p.tempo);
    for (int lane = 0; lane < numLanes; ++lane)
    {
        setParameterPlain (laneParameterId (lane, "model"), (float) p.sounds[lane]);
        // Lanes 3 and 4 are turned down against the table, so a listed 85 on lane 3 arrives as
        // 71.4 and a listed 65 on lane 4 as 58.5. Only programs get this factor; applyKit writes
        // its levels unscaled.
        const float factor = lane == 3 ? 0.84f : lane == 4 ? 0.9f : 1.0f;
        setParameterPlain (laneParameterId (lane, "level"), p.levels[lane] * factor);
        setParameterPlain (laneParameterId (lane, "tune"), p.tunes[lane]);
        // Zero in the table means 100, so a row cannot ask for a decay of exactly zero.
        setParameterPlain (laneParameterId (lane, "decay"), p.decays[lane] == 0.0f ? 100.0f : p.decays[lane]);
    }
    setParameterPlain ("phaser", p.phaser);
    setParameterPlain ("filterFreq", p.filterFreq);
    setParameterPlain ("filterReso", p.filterReso);
    setParameterPlain ("filterMotion", p.filterMotion);
    setParameterPlain ("filterMix", p.filterMix);
    setParameterPlain ("filterRate", (float) p.filterRate);
    setParameterPlain ("filterShape", (float) p.filterShape);
    setParameterPlain ("delayTime", (float) p.delayTime);
    setParameterPlain ("delayFeedback", p.delayFeedback);
    setParameterPlain ("delayMix", p.delayMix);
    setParameterPlain ("driveMode", (float) p.driveMode);
    // The table value is scaled, so a listed 40 arrives as 22. applyFxPreset writes drive
    // unscaled, so the same number there gives a higher setting.
    setParameterPlain ("drive", p.drive * 0.55f);
    setParameterPlain ("driveTone", p.driveTone);
    // Zero stands for 80 and is replaced before scaling: 0 arrives as 43.2 and 100 as 54.
    setParameterPlain ("volume", (p.volume == 0.0f ? 80.0f : p.volume) * 0.54f);

    Pattern pattern;
    pattern.clear();
    GeneratorParams g;
    g.style = p.style;
    // The generator takes fractions, so the record's values go in directly without the factor of
    // 100 used for the parameters.
    g.density = p.density;
    g.variation = p.variation;
    g.bars = p.bars;
    for (int lane = 0; lane < numLanes; ++lane)
        g.sounds[lane] = p.sounds[lane];
    // The seed depends only on the index: program 0 uses 7919 and program 1 uses 15838. Mask 255
    // sets all eight lane bits, so no lane stays empty for want of being asked for.
    generatePattern (pattern, g, (std::uint32_t) (index + 1) * 7919u, 255);
    setPattern (pattern);
    // randomize reads this to avoid picking the program that was loaded last.
    currentProgram = index;
}

// Compares the sounds a caller saved earlier with the model parameters as they are now, and
// returns a lane mask for regenerateLanes. Callers must therefore save the sounds before writing
// any model. Only lanes 5 and 7 are checked, as their patterns depend on a family of sounds; a new
// sound within the same family leaves the steps alone.
int BayrhythmProcessor::changedPatternLanes (const int (&oldSounds)[numLanes])
{
    int mask = 0;
    // 0x20 is bit 5 and 0x80 below is bit 7. If both families change, the mask is 0xA0.
    if (cymbalKind (oldSounds[5]) != cymbalKind ((int) parameterValue (laneParameterId (5, "model"))))
        mask |= 0x20;
    if (fxKind (oldSounds[7]) != fxKind ((int) parameterValue (laneParameterId (7, "model"))))
        mask |= 0x80;
    return mask;
}

// Replaces the sound, level, tune, decay and tone of all lanes but keeps the pattern, except on
// lanes whose pattern family no longer fits. Pan, send and the effects are not touched.
void BayrhythmProcessor::applyKit (int index)
{
    if (index < 0 || index >= numKits)
        return;
    // Saved before the loop below overwrites the models; afterwards there would be nothing left to
    // compare against.
    int sounds[numLanes];
    for (int lane = 0; lane < numLanes; ++lane)
        sounds[lane] = (int) parameterValue (laneParameterId (lane, "model"));
    const auto& k = kitRecords[index];
    for (int lane = 0; lane < numLanes; ++lane)
    {
        setParameterPlain (laneParameterId (lane, "model"), (float) k.sounds[lane]);
        setParameterPlain (laneParameterId (lane, "level"), k.levels[lane]);
        // A kit has no tune or tone of its own, so both return to fixed values and nothing lingers
        // from the earlier sound.
        setParameterPlain (laneParameterId (lane, "tune"), 0.0f);
        setParameterPlain (laneParameterId (lane, "decay"), k.decays[lane]);
        setParameterPlain (laneParameterId (lane, "tone"), 50.0f);
    }
    // Must follow the model writes, because both the comparison and regenerateLanes read the new
    // sounds from the parameters.
    if (const int mask = changedPatternLanes (sounds))
        regenerateLanes (mask);
}

// Writes the 17 effect parameters and nothing else, so lanes, pattern and volume stay as they are.
void BayrhythmProcessor::applyFxPreset (int index)
{
    if (index < 0 || index >= numFxPresets)
        return;
    for (int i = 0; i < 17; ++i)
        setParameterPlain (fxPresetIds[i], fxPresetRecords[index].values[i]);
}

// Rebuilds the lanes in the mask from the current parameters, so callers write style, density,
// variation and models first. The other lanes keep their steps.
void BayrhythmProcessor::regenerateLanes (int laneMask)
{
    static const int barCounts[3] = { 1, 2, 4 };
    GeneratorParams g;
    g.style = (int) parameterValue ("style");
    // The parameters are percentages and the generator takes fractions, so 55 becomes 0.55.
    g.density = parameterValue ("density") * 0.01f;
    g.variation = parameterValue ("variation") * 0.01f;
    for (int lane = 0; lane < numLanes; ++lane)
        g.sounds[lane] = (int) parameterValue (laneParameterId (lane, "model"));
    // Starts from the present pattern, not an empty one, so that lanes outside the mask survive
    // when it is stored again below.
    auto pattern = getPattern();
    // Only a full regeneration follows the bars parameter. A partial one keeps the pattern's own
    // length, because the lanes left alone were written for it: with a 4-bar pattern and the
    // parameter at 1 bar, mask 0x20 still writes 4 bars.
    g.bars = laneMask == 255 ? barCounts[std::clamp ((int) parameterValue ("bars"), 0, 2)] : pattern.barCount();
    // The clock makes the result differ from one time to the next, and the counter separates
    // requests that fall within the same millisecond. The unsigned products wrap around, which is
    // well defined.
    const auto seed = (std::uint32_t) (generateCount + 1) * 40503u
                      + (std::uint32_t) juce::Time::getMillisecondCounter() * 2654435761u;
    ++generateCount;
    generatePattern (pattern, g, seed, laneMask);
    setPattern (pattern);
}

// Kind selects what is drawn: 1 the pattern, 2 a kit, 3 sounds lane by lane, 4 the effects, 5 the
// mix, 6 a whole program, and 0 sections 1 to 5, though with models taken from the kit. The
// sections share one random sequence, so adding, removing or moving a draw changes all the results
// after it.
void BayrhythmProcessor::randomize (int kind)
{
    // Taken before any section runs, for the comparison at the end.
    int sounds[numLanes];
    for (int lane = 0; lane < numLanes; ++lane)
        sounds[lane] = (int) parameterValue (laneParameterId (lane, "model"));
    auto next = [this] { return random.nextFloat(); };
    if (kind == 6)
    {
        int p = random.nextInt (numPrograms);
        // A repeat of the current program moves on to the next, wrapping from the last to the
        // first, so the request gives a different program as long as there is more than one.
        if (p == currentProgram)
            p = (p + 1) % numPrograms;
        applyProgram (p);
        return;
    }
    if (kind == 0 || kind == 2)
    {
        applyKit (random.nextInt (numKits));
        // Half the time one or two lanes leave the kit for a random sound. Both swaps can land on
        // the same lane, in which case the second one stands.
        if (next() < 0.5f)
        {
            const int n = random.nextInt (2) + 1;
            for (int i = 0; i < n; ++i)
            {
                const int s = randomSoundModel (random);
                const int lane = random.nextInt (numLanes);
                setParameterPlain (laneParameterId (lane, "model"), (float) s);
            }
        }
    }
    if (kind == 0 || kind == 3)
        for (int lane = 0; lane < numLanes; ++lane)
        {
            // Kind 0 skips this so that the models chosen with the kit above are kept; only their
            // tune, decay and tone vary.
            if (kind == 3)
                setParameterPlain (laneParameterId (lane, "model"), (float) randomSoundModel (random));
            const float range = lane == 0 ? 2.0f : lane == 1 ? 5.0f : 3.0f;
            // Gives whole steps from -range to +range. With range 3 a draw of 0.9 is 5.4 - 3 =
            // 2.4, rounded to 2. The two end values come up about half as often as the others, as
            // only half a rounding interval falls inside the range.
            setParameterPlain (laneParameterId (lane, "tune"), (float) std::lround (2.0f * range * next() - range));
            setParameterPlain (laneParameterId (lane, "decay"), 70.0f + 80.0f * next());
            setParameterPlain (laneParameterId (lane, "tone"), 25.0f + 50.0f * next());
        }
    if (kind == 0 || kind == 4)
    {
        // Returns exactly zero with the chance given by threshold, otherwise a value from a up to
        // a + b. For the phaser that is zero a quarter of the time and otherwise 10 to 60. It uses
        // one draw for zero and two for the rest.
        auto orZero = [&] (float threshold, float a, float b) { return next() < threshold ? 0.0f : a + b * next(); };
        setParameterPlain ("phaser", orZero (0.25f, 10.0f, 50.0f));
        setParameterPlain ("phaserRate", 0.05f + 0.55f * next());
        // The draw is applied to the exponent, so each octave is equally likely instead of the
        // high frequencies dominating. The range runs from 600 to about 3900, with a middle draw
        // near 1530.
        setParameterPlain ("filterFreq", 600.0f * std::pow (2.0f, 2.7f * next()));
        setParameterPlain ("filterReso", 10.0f + 50.0f * next());
        setParameterPlain ("filterMotion", 10.0f + 75.0f * next());
        setParameterPlain ("filterMix", orZero (0.2f, 10.0f, 35.0f));
        // Repeated entries act as weights: time 3 fills three of six places and comes up half the
        // time, while modes 2 and 3 come up once in six each.
        static const int rates[6] = { 1, 2, 2, 3, 3, 4 }, shapes[4] = { 0, 0, 1, 2 }, times[6] = { 1, 3, 3, 3, 2, 5 },
                         modes[6] = { 0, 0, 1, 1, 2, 3 };
        setParameterPlain ("filterRate", (float) rates[random.nextInt (6)]);
        setParameterPlain ("filterShape", (float) shapes[random.nextInt (4)]);
        setParameterPlain ("delayTime", (float) times[random.nextInt (6)]);
        setParameterPlain ("delayFeedback", 20.0f + 40.0f * next());
        setParameterPlain ("delayTone", 2000.0f * std::pow (2.0f, 2.2f * next()));
        setParameterPlain ("delayMix", 8.0f + 24.0f * next());
        setParameterPlain ("delayPing", next() < 0.7f ? 1.0f : 0.0f);
        setParameterPlain ("driveMode", (float) modes[random.nextInt (6)]);
        setParameterPlain ("drive", 5.0f + 45.0f * next());
        setParameterPlain ("driveTone", -35.0f + 65.0f * next());
        setParameterPlain ("driveMix", 65.0f + 35.0f * next());
    }
    if (kind == 0 || kind == 5)
        for (int lane = 0; lane < numLanes; ++lane)
        {
            // Varies each lane by up to 20 percent around its default, so lane 0 falls between
            // 36.8 and 55.2. The highest default, 75, reaches only 90, well inside the clamp.
            setParameterPlain (laneParameterId (lane, "level"),
                               std::clamp (defaultLaneLevels[lane] * (0.8f + 0.40000004f * next()), 0.0f, 150.0f));
            // Lanes 0 and 1 stay centred and without send. The continue also leaves their "top"
            // parameter as it was.
            if (lane <= 1)
            {
                setParameterPlain (laneParameterId (lane, "pan"), 0.0f);
                setParameterPlain (laneParameterId (lane, "send"), 0.0f);
                continue;
            }
            setParameterPlain (laneParameterId (lane, "pan"), -45.0f + 90.0f * next());
            setParameterPlain (laneParameterId (lane, "send"), next() < 0.4f ? 0.0f : 5.0f + 40.0f * next());
            // Lane 2 gets this switched on with a 30 percent chance, the lanes above it with 75
            // percent.
            setParameterPlain (laneParameterId (lane, "top"), next() < (lane == 2 ? 0.3f : 0.75f) ? 1.0f : 0.0f);
        }
    if (kind == 0 || kind == 1)
    {
        // Draws 0 to 4, the styles the generator knows.
        setParameterPlain ("style", (float) random.nextInt (5));
        setParameterPlain ("density", 25.0f + 55.0f * next());
        setParameterPlain ("variation", 20.0f + 50.0f * next());
        setParameterPlain ("swing", 54.0f + 16.0f * next());
        // Comes after the writes because regenerateLanes reads these parameters back. For kind 0
        // it also comes after the sound sections, so the new pattern fits the new models. The bars
        // parameter is not drawn, so its present value sets the length.
        regenerateLanes (255);
    }
    // Kinds 0 and 1 have just regenerated every lane and kind 6 has returned, so only 2 to 5 can
    // need this. Kinds 4 and 5 write no models themselves, so they normally leave the mask at zero
    // and the pattern untouched.
    if (kind >= 2 && kind <= 5)
        if (const int mask = changedPatternLanes (sounds))
            regenerateLanes (mask);
}
} // namespace brvl_bayrhythm
