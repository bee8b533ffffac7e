// The descriptors of the drum-like sources, the sustained models, the sample
// players and the resynthesised piano, row by row against their tables: ids,
// names, ranges, defaults, units, knob scales, card rows and spans, steps,
// which parameters cables may modulate, and the ports in order.

#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Holds hand-written tables against the module registry, whose entries infoOf finds by module id.
// One test walks moduleRows and portLists; a second walks paramRows, counts the rows of each
// module and then goes through moduleRows again to see that no parameter is without a row. A
// module therefore needs its id spelled the same in all three tables to be covered in full. A
// third test compares help texts from a list of its own. A parameter row's Kind is this test's own
// sorting, not the engine's type number: it picks the engine type to expect and which columns of
// the row are compared.
enum Kind { knob, stepped, choice, button, trim };
// Three answers rather than a bool, so that a row can leave the question open: with unsaid the
// modulatable flag is not looked at. The Tune choice of osc.plinkfall uses it, and so do the
// button rows, which leave the loop before that check anyway.
enum Modulation { yes, no, unsaid };

// Rows are filled by position, so the field order here is part of the table. Several neighbours
// share a type, and exchanging, say, min and max here would still compile while turning the
// meaning of each row around. A new field belongs at the end, or every row has to be edited with
// it.
struct ParamRow
{
    // Serves twice: as the id that infoOf looks up, and as the key under which the rows of a
    // module are counted.
    const char* module;
    // Zero-based place in the module's params. The test goes straight to this place instead of
    // searching by id, so a parameter inserted in the middle of a module makes the rows after it
    // fail until they are renumbered.
    int index;
    const char* id;
    const char* name;
    // Decides how far a row is compared: a trim row stops after its default and modulation, a
    // button row after its place on the card, and the others run through to the end.
    Kind kind;
    // Trim and button rows carry 0 for min and max only to fill the columns; the test has left
    // those rows before it reaches the range checks.
    float min, max, defaultValue; // for the trim, the default in dB
    const char* unit;
    // Rows with true have a min above zero, because a logarithmic scale cannot reach 0. Knobs that
    // do start at 0, such as the glides with 0 to 1000 ms, are linear.
    bool logarithmic;
    // The row on the card counts from 0 and is compared with the descriptor's column field; span
    // is compared with rowSpan. Keep that crossing of names in mind when reading a failure
    // message.
    int row, span;
    // Is 1 where a knob counts whole things, such as voices from 1 to 24, and 0 elsewhere. It is
    // compared for knob rows only, so the 1 on the stepped Note of osc.pluck is not tested.
    float step;
    // Yes and no are compared with the modulatable flag. Trim rows say no as well, but there the
    // test asks canBeModulated() instead.
    Modulation modulation;
};

// Within a module the indices run from 0 without gaps, and the number of rows has to equal the
// number of parameters: osc.wind has rows 0 to 13, so its descriptor must hold exactly 14. Index
// order is not card order: in osc.motefield the parameters 8 and 9 sit on card row 3, while 10 and
// 11 go back to row 1. A parameter added to a module needs its row here, or the count at the end
// of the parameter test fails.
const ParamRow paramRows[] = {
        { "osc.kick", 0, "tune", "Tune", knob, 25.0f, 200.0f, 50.0f, "Hz", true, 0, 1, 0.0f, yes },
        { "osc.kick", 1, "drop", "Drop", knob, 0.0f, 48.0f, 24.0f, "st", false, 0, 1, 0.0f, yes },
        { "osc.kick", 2, "pitchDecay", "P Decay", knob, 2.0f, 500.0f, 40.0f, "ms", true, 0, 1, 0.0f, yes },
        { "osc.kick", 3, "decay", "Decay", knob, 20.0f, 2000.0f, 400.0f, "ms", true, 0, 1, 0.0f, yes },
        { "osc.kick", 4, "click", "Click", knob, 0.0f, 100.0f, 30.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.kick", 5, "drive", "Drive", knob, 0.0f, 100.0f, 20.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.kick", 6, "voices", "Voices", knob, 1.0f, 24.0f, 24.0f, "", false, 1, 1, 1.0f, no },
        { "osc.kick", 7, "outTrim", "Output Trim", trim, 0.0f, 0.0f, -12.0f, "", false, 0, 1, 0.0f, no },
        { "osc.snare", 0, "tune", "Tune", knob, 80.0f, 400.0f, 180.0f, "Hz", true, 0, 1, 0.0f, yes },
        { "osc.snare", 1, "shellDecay", "Shell Dec", knob, 10.0f, 800.0f, 120.0f, "ms", true, 0, 1, 0.0f, yes },
        { "osc.snare", 2, "noiseDecay", "Wire Dec", knob, 10.0f, 1500.0f, 200.0f, "ms", true, 0, 1, 0.0f, yes },
        { "osc.snare", 3, "snap", "Snap", knob, 0.0f, 100.0f, 60.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.snare", 4, "tone", "Tone", knob, 0.0f, 100.0f, 45.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.snare", 5, "drive", "Drive", knob, 0.0f, 100.0f, 15.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.snare", 6, "voices", "Voices", knob, 1.0f, 24.0f, 24.0f, "", false, 1, 1, 1.0f, no },
        { "osc.snare", 7, "outTrim", "Output Trim", trim, 0.0f, 0.0f, -8.0f, "", false, 0, 1, 0.0f, no },
        { "osc.hats", 0, "tune", "Tune", knob, 100.0f, 500.0f, 205.0f, "Hz", true, 0, 1, 0.0f, yes },
        { "osc.hats", 1, "decay", "Decay", knob, 10.0f, 2000.0f, 120.0f, "ms", true, 0, 1, 0.0f, yes },
        { "osc.hats", 2, "tone", "Tone", knob, 0.0f, 100.0f, 60.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.hats", 3, "metal", "Metal", knob, 0.0f, 100.0f, 20.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.hats", 4, "voices", "Voices", knob, 1.0f, 24.0f, 24.0f, "", false, 1, 1, 1.0f, no },
        { "osc.clap", 0, "tone", "Tone", knob, 0.0f, 100.0f, 50.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.clap", 1, "spread", "Spread", knob, 3.0f, 40.0f, 10.0f, "ms", false, 0, 1, 0.0f, yes },
        { "osc.clap", 2, "burstDecay", "Burst Dec", knob, 1.0f, 60.0f, 8.0f, "ms", true, 0, 1, 0.0f, yes },
        { "osc.clap", 3, "tailDecay", "Tail Dec", knob, 20.0f, 1200.0f, 220.0f, "ms", true, 1, 1, 0.0f, yes },
        { "osc.clap", 4, "tailMix", "Tail Mix", knob, 0.0f, 100.0f, 60.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.clap", 5, "voices", "Voices", knob, 1.0f, 24.0f, 24.0f, "", false, 1, 1, 1.0f, no },
        { "osc.clap", 6, "outTrim", "Output Trim", trim, 0.0f, 0.0f, -6.0f, "", false, 0, 1, 0.0f, no },
        { "osc.modaldrum", 0, "tune", "Tune", knob, 30.0f, 1000.0f, 120.0f, "Hz", true, 0, 1, 0.0f, yes },
        { "osc.modaldrum", 1, "decay", "Decay", knob, 20.0f, 5000.0f, 600.0f, "ms", true, 0, 1, 0.0f, yes },
        { "osc.modaldrum", 2, "inharm", "Inharm", knob, 0.0f, 100.0f, 20.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.modaldrum", 3, "bright", "Bright", knob, 0.0f, 100.0f, 40.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.modaldrum", 4, "hit", "Hit", knob, 0.0f, 100.0f, 30.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.modaldrum", 5, "voices", "Voices", knob, 1.0f, 24.0f, 24.0f, "", false, 1, 1, 1.0f, no },
        { "osc.modaldrum", 6, "outTrim", "Output Trim", trim, 0.0f, 0.0f, -14.0f, "", false, 0, 1, 0.0f, no },
        { "osc.pluck", 0, "note", "Note", stepped, 0.0f, 127.0f, 60.0f, "", false, 0, 1, 1.0f, yes },
        { "osc.pluck", 1, "decay", "Decay", knob, 50.0f, 10000.0f, 2000.0f, "ms", true, 0, 1, 0.0f, yes },
        { "osc.pluck", 2, "damp", "Damp", knob, 0.0f, 100.0f, 30.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.pluck", 3, "color", "Color", knob, 0.0f, 100.0f, 80.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.pluck", 4, "voices", "Voices", knob, 1.0f, 24.0f, 24.0f, "", false, 1, 1, 1.0f, no },
        { "osc.pluck", 5, "outTrim", "Output Trim", trim, 0.0f, 0.0f, -3.0f, "", false, 0, 1, 0.0f, no },
        { "osc.plinkfall", 0, "size", "Size", knob, 0.15f, 20.0f, 5.0f, "mm", true, 0, 1, 0.0f, yes },
        { "osc.plinkfall", 1, "sizeVar", "Size Var", knob, 0.0f, 100.0f, 30.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.plinkfall", 2, "rate", "Rate", knob, 4.0f, 2000.0f, 100.0f, "ms", true, 0, 1, 0.0f, yes },
        { "osc.plinkfall", 3, "rateVar", "Rate Var", knob, 0.0f, 100.0f, 30.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.plinkfall", 4, "rise", "Rise", knob, 0.0f, 100.0f, 50.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.plinkfall", 5, "depth", "Depth", knob, 0.0f, 100.0f, 50.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.plinkfall", 6, "bright", "Bright", knob, 0.0f, 100.0f, 50.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.plinkfall", 7, "width", "Width", knob, 0.0f, 100.0f, 50.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.plinkfall", 8, "volume", "Volume", knob, 0.0f, 1.0f, 0.5f, "", false, 2, 1, 0.0f, yes },
        { "osc.plinkfall", 9, "density", "Density", knob, 1.0f, 32.0f, 16.0f, "", false, 2, 1, 1.0f, yes },
        { "osc.plinkfall", 10, "voices", "Voices", knob, 1.0f, 24.0f, 24.0f, "", false, 2, 1, 1.0f, no },
        { "osc.plinkfall", 11, "tune", "Tune", choice, 0.0f, 1.0f, 1.0f, "", false, 3, 2, 0.0f, unsaid },
        { "osc.bowed", 0, "volume", "Volume", knob, 0.0f, 1.0f, 0.7f, "", false, 0, 1, 0.0f, yes },
        { "osc.bowed", 1, "mode", "Mode", choice, 0.0f, 1.0f, 0.0f, "", false, 0, 2, 0.0f, no },
        { "osc.bowed", 2, "pressure", "Pressure", knob, 0.0f, 100.0f, 45.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.bowed", 3, "position", "Position", knob, 2.0f, 50.0f, 14.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.bowed", 4, "damp", "Damp", knob, 0.0f, 100.0f, 35.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.bowed", 5, "pressMod", "Press Mod", knob, -100.0f, 100.0f, 50.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.bowed", 6, "voices", "Voices", knob, 1.0f, 24.0f, 24.0f, "", false, 2, 1, 1.0f, no },
        { "osc.bowed", 7, "glide", "Glide", knob, 0.0f, 1000.0f, 0.0f, "ms", false, 2, 1, 0.0f, yes },
        { "osc.bowed", 8, "afterTouch", "After Touch", knob, 0.0f, 100.0f, 60.0f, "%", false, 2, 1, 0.0f, yes },
        { "osc.wind", 0, "volume", "Volume", knob, 0.0f, 1.0f, 0.7f, "", false, 0, 1, 0.0f, yes },
        { "osc.wind", 1, "instrument", "Instrument", choice, 0.0f, 2.0f, 0.0f, "", false, 0, 3, 0.0f, no },
        { "osc.wind", 2, "breath", "Breath", knob, 0.0f, 150.0f, 85.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.wind", 3, "tone", "Tone", knob, 0.0f, 100.0f, 50.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.wind", 4, "noise", "Noise", knob, 0.0f, 100.0f, 25.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.wind", 5, "vibrato", "Vibrato", knob, 0.0f, 100.0f, 20.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.wind", 6, "vibRate", "Vib Rate", knob, 1.0f, 9.0f, 5.0f, "Hz", false, 1, 1, 0.0f, yes },
        { "osc.wind", 7, "vibDelay", "Vib Delay", knob, 0.0f, 2000.0f, 350.0f, "ms", false, 1, 1, 0.0f, yes },
        { "osc.wind", 8, "attack", "Attack", knob, 1.0f, 2000.0f, 60.0f, "ms", true, 2, 1, 0.0f, yes },
        { "osc.wind", 9, "release", "Release", knob, 1.0f, 3000.0f, 120.0f, "ms", true, 2, 1, 0.0f, yes },
        { "osc.wind", 10, "voices", "Voices", knob, 1.0f, 24.0f, 24.0f, "", false, 2, 1, 1.0f, no },
        { "osc.wind", 11, "glide", "Glide", knob, 0.0f, 1000.0f, 0.0f, "ms", false, 3, 1, 0.0f, yes },
        { "osc.wind", 12, "outTrim", "Output Trim", trim, 0.0f, 0.0f, -8.0f, "", false, 0, 1, 0.0f, no },
        { "osc.wind", 13, "afterTouch", "After Touch", knob, 0.0f, 100.0f, 50.0f, "%", false, 3, 1, 0.0f, yes },
        { "osc.sampler", 0, "volume", "Volume", knob, 0.0f, 1.0f, 0.8f, "", false, 0, 1, 0.0f, yes },
        { "osc.sampler", 1, "loadSample", "Load Sample", button, 0.0f, 0.0f, 0.0f, "", false, 0, 2, 0.0f, unsaid },
        { "osc.sampler", 2, "voices", "Voices", knob, 1.0f, 24.0f, 24.0f, "", false, 3, 1, 1.0f, no },
        { "osc.sampler", 3, "glide", "Glide", knob, 0.0f, 1000.0f, 0.0f, "ms", false, 3, 1, 0.0f, yes },
        { "osc.sampler", 4, "start", "Start", knob, 0.0f, 1.0f, 0.0f, "", false, 1, 1, 0.0f, yes },
        { "osc.sampler", 5, "end", "End", knob, 0.0f, 1.0f, 1.0f, "", false, 1, 1, 0.0f, yes },
        { "osc.sampler", 6, "cycle", "Cycle", choice, 0.0f, 1.0f, 0.0f, "", false, 3, 2, 0.0f, yes },
        { "osc.sampler", 7, "viewZoom", "Zoom", knob, 1.0f, 1000.0f, 1.0f, "x", true, 2, 1, 0.0f, no },
        { "osc.sampler", 8, "viewPos", "View Pos", knob, 0.0f, 1.0f, 0.0f, "", false, 2, 1, 0.0f, no },
        { "osc.multisample", 0, "playing", "Play", choice, 0.0f, 1.0f, 0.0f, "", false, 0, 2, 0.0f, yes },
        { "osc.multisample", 1, "loop", "Loop", choice, 0.0f, 1.0f, 1.0f, "", false, 0, 2, 0.0f, yes },
        { "osc.multisample", 2, "track", "Track", choice, 0.0f, 8.0f, 0.0f, "", false, 1, 2, 0.0f, yes },
        { "osc.multisample", 3, "level", "Level", knob, 0.0f, 2.0f, 1.0f, "", false, 1, 1, 0.0f, yes },
        { "osc.multisample", 4, "restart", "From Start", button, 0.0f, 0.0f, 0.0f, "", false, 1, 2, 0.0f, unsaid },
        { "fx.granulation", 0, "grains", "Grains", knob, 1.0f, 32.0f, 8.0f, "", false, 0, 1, 1.0f, yes },
        { "fx.granulation", 1, "size", "Size", knob, 5.0f, 500.0f, 80.0f, "ms", true, 0, 1, 0.0f, yes },
        { "fx.granulation", 2, "position", "Position", knob, 0.0f, 100.0f, 0.0f, "%", false, 0, 1, 0.0f, yes },
        { "fx.granulation", 3, "spray", "Spray", knob, 0.0f, 100.0f, 10.0f, "%", false, 0, 1, 0.0f, yes },
        { "fx.granulation", 4, "window", "Window", knob, 0.05f, 5.0f, 1.0f, "s", true, 1, 1, 0.0f, yes },
        { "fx.granulation", 5, "pitch", "Pitch", knob, -24.0f, 24.0f, 0.0f, "st", false, 1, 1, 0.0f, yes },
        { "fx.granulation", 6, "pitchDisp", "Pitch Disp", knob, 0.0f, 100.0f, 0.0f, "%", false, 1, 1, 0.0f, yes },
        { "fx.granulation", 7, "stereo", "Stereo", knob, 0.0f, 100.0f, 30.0f, "%", false, 1, 1, 0.0f, yes },
        { "fx.granulation", 8, "dryWet", "Dry/Wet", knob, 0.0f, 100.0f, 50.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.motefield", 0, "volume", "Volume", knob, 0.0f, 1.0f, 0.8f, "", false, 0, 1, 0.0f, yes },
        { "osc.motefield", 1, "grains", "Grains", knob, 1.0f, 32.0f, 8.0f, "", false, 0, 1, 1.0f, yes },
        { "osc.motefield", 2, "size", "Size", knob, 1.0f, 20.0f, 8.0f, "%", true, 0, 1, 0.0f, yes },
        { "osc.motefield", 3, "position", "Position", knob, 0.0f, 100.0f, 0.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.motefield", 4, "spray", "Spray", knob, 0.0f, 100.0f, 10.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.motefield", 5, "pitchDisp", "Pitch Disp", knob, 0.0f, 100.0f, 0.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.motefield", 6, "stereo", "Stereo", knob, 0.0f, 100.0f, 30.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.motefield", 7, "loadSample", "Load Sample", button, 0.0f, 0.0f, 0.0f, "", false, 1, 2, 0.0f, unsaid },
        { "osc.motefield", 8, "voices", "Voices", knob, 1.0f, 24.0f, 24.0f, "", false, 3, 1, 1.0f, no },
        { "osc.motefield", 9, "glide", "Glide", knob, 0.0f, 1000.0f, 0.0f, "ms", false, 3, 1, 0.0f, yes },
        { "osc.motefield", 10, "grainAttack", "Grain Atk", knob, 0.0f, 100.0f, 50.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.motefield", 11, "grainRelease", "Grain Rel", knob, 0.0f, 100.0f, 50.0f, "%", false, 1, 1, 0.0f, yes },
        { "osc.resynthpiano", 0, "volume", "Volume", knob, 0.0f, 2.0f, 1.0f, "", false, 0, 1, 0.0f, yes },
        { "osc.resynthpiano", 1, "voices", "Voices", knob, 1.0f, 24.0f, 16.0f, "", false, 0, 1, 1.0f, no },
        { "osc.resynthpiano", 2, "velocity", "Velocity", knob, 0.0f, 100.0f, 80.0f, "%", false, 0, 1, 0.0f, yes },
        { "osc.resynthpiano", 3, "bright", "Bright", knob, -6.0f, 6.0f, 0.0f, "dB", false, 0, 1, 0.0f, yes },
        { "osc.resynthpiano", 4, "decay", "Decay", knob, 0.25f, 4.0f, 1.0f, "x", true, 1, 1, 0.0f, yes },
        { "osc.resynthpiano", 5, "release", "Release", knob, 0.03f, 3.0f, 0.25f, "s", true, 1, 1, 0.0f, yes },
        { "osc.resynthpiano", 6, "hammer", "Hammer", knob, 0.0f, 2.0f, 1.0f, "", false, 1, 1, 0.0f, yes },
        { "osc.resynthpiano", 7, "body", "Body", knob, 0.0f, 2.0f, 1.0f, "", false, 1, 1, 0.0f, yes },
        { "osc.resynthpiano", 8, "stretch", "Stretch", knob, 0.0f, 2.0f, 1.0f, "", false, 2, 1, 0.0f, yes },
        { "osc.resynthpiano", 9, "beat", "Beat", knob, 0.0f, 1.0f, 0.3f, "", false, 2, 1, 0.0f, yes },
        { "osc.resynthpiano", 10, "width", "Width", knob, 0.0f, 1.0f, 0.5f, "", false, 2, 1, 0.0f, yes },
        { "osc.resynthpiano", 11, "tune", "Tune", knob, -50.0f, 50.0f, 0.0f, "ct", false, 2, 1, 0.0f, yes },
        { "osc.resynthpiano", 12, "partials", "Partials", knob, 8.0f, 64.0f, 48.0f, "", false, 2, 1, 1.0f, no },
};

// One expected port. It carries no module id and no index: the PortList around it names the
// module, and its place in that list is the place the port must have.
struct PortRow
{
    const char* id;
    const char* name;
    // Hold PortInfo's constants as plain int. Since both are of the same type, a row with kind and
    // direction exchanged would compile and show up only as a failing comparison.
    int kind, direction;
};

// What is expected of a module as a whole. The table of these rows also supplies the ids for the
// closing parameter count, so a module left out here would have its single parameters compared but
// not their number.
struct ModuleRow
{
    const char* id;
    const char* name;
    // The -1 works because the test compares sortOrder only from 0 upwards; 0 itself would count
    // as a real position.
    int category, sortOrder; // -1: none given
};

// Sort orders need not be unique: osc.sampler and osc.multisample both have 1. They are not in
// table order either, and the test compares each row on its own, so rows can be moved freely here,
// unlike the ports within a list.
const ModuleRow moduleRows[] = {
    { "osc.kick", "Kick", soundGeneration, 4 },
    { "osc.snare", "Snare", soundGeneration, 8 },
    { "osc.hats", "Hats", soundGeneration, 7 },
    { "osc.clap", "Clap", soundGeneration, 9 },
    { "osc.modaldrum", "Modal Drum", soundGeneration, 5 },
    { "osc.pluck", "Pluck", soundGeneration, 6 },
    { "osc.plinkfall", "Plinkfall", soundGeneration, 18 },
    { "osc.bowed", "Bowed", soundGeneration, 14 },
    { "osc.wind", "Wind", soundGeneration, 15 },
    { "osc.sampler", "Sampler", soundGeneration, 1 },
    { "osc.multisample", "Multi Sample", soundGeneration, 1 },
    { "fx.granulation", "Granulation", effects, 25 },
    { "osc.motefield", "Granulator", soundGeneration, 2 },
    { "osc.resynthpiano", "Resynth Piano", soundGeneration, -1 },
};

// Pairs a module id with its ports. The vector lets the lists differ in length, from the single
// output of osc.multisample to the four ports of osc.pluck.
struct PortList
{
    const char* module;
    // The order counts: entry i is compared with port i of the descriptor, so the same ports in
    // another order fail.
    std::vector<PortRow> ports;
};

// Two habits are easy to mix up when adding a module. The struck and dripping sources call their
// note input midiIn and list it after the audio output; the sustained models, samplers and piano
// call it addMidiIn and list it before the output. The id and the position are both compared, so
// copying a list from the wrong group fails on both.
const PortList portLists[] = {
        { "osc.kick",
          { { "trigIn", "Trig In", PortInfo::control, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output },
            { "midiIn", "Midi In", PortInfo::midi, PortInfo::input } } },
        { "osc.snare",
          { { "trigIn", "Trig In", PortInfo::control, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output },
            { "midiIn", "Midi In", PortInfo::midi, PortInfo::input } } },
        { "osc.hats",
          { { "trigIn", "Trig In", PortInfo::control, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output },
            { "midiIn", "Midi In", PortInfo::midi, PortInfo::input } } },
        { "osc.clap",
          { { "trigIn", "Trig In", PortInfo::control, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output },
            { "midiIn", "Midi In", PortInfo::midi, PortInfo::input } } },
        { "osc.modaldrum",
          { { "trigIn", "Trig In", PortInfo::control, PortInfo::input },
            { "pitchIn", "Pitch In", PortInfo::control, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output },
            { "midiIn", "Midi In", PortInfo::midi, PortInfo::input } } },
        { "osc.pluck",
          { { "trigIn", "Trig In", PortInfo::control, PortInfo::input },
            { "pitchIn", "Pitch In", PortInfo::control, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output },
            { "midiIn", "Midi In", PortInfo::midi, PortInfo::input } } },
        { "osc.plinkfall",
          { { "gateIn", "Gate In", PortInfo::control, PortInfo::input },
            { "envIn", "Env In", PortInfo::control, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output },
            { "midiIn", "Midi In", PortInfo::midi, PortInfo::input } } },
        { "osc.bowed",
          { { "pressIn", "Pressure In", PortInfo::control, PortInfo::input },
            { "envIn", "Env In", PortInfo::control, PortInfo::input },
            { "addMidiIn", "Add Midi In", PortInfo::midi, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output } } },
        { "osc.wind",
          { { "envIn", "Env In", PortInfo::control, PortInfo::input },
            { "addMidiIn", "Add Midi In", PortInfo::midi, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output } } },
        { "osc.sampler",
          { { "fmIn", "FM In", PortInfo::control, PortInfo::input },
            { "envIn", "Env In", PortInfo::control, PortInfo::input },
            { "addMidiIn", "Add Midi In", PortInfo::midi, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output } } },
        { "osc.multisample", { { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output } } },
        { "fx.granulation",
          { { "audioIn", "Audio In", PortInfo::audio, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output } } },
        { "osc.motefield",
          { { "envIn", "Env In", PortInfo::control, PortInfo::input },
            { "addMidiIn", "Add Midi In", PortInfo::midi, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output } } },
        { "osc.resynthpiano",
          { { "fmIn", "FM In", PortInfo::control, PortInfo::input },
            { "addMidiIn", "Add Midi In", PortInfo::midi, PortInfo::input },
            { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output } } },
};

// Looks up the descriptor for a module id. The result is a reference into the registry's entry,
// not a copy, so it is good only as long as that entry exists. Callers need no null check, because
// an unknown id throws instead of returning.
const ModuleInfo& infoOf (const char* id)
{
    const auto* entry = findModuleType (getModuleRegistry(), id);
    // A function that returns a reference cannot use GoogleTest's ASSERT macros, which leave with
    // a plain return. Throwing ends the test at this point, where going on would read through a
    // null pointer.
    if (entry == nullptr)
        throw std::runtime_error (std::string ("no module type ") + id);
    // Puts the id into the message, so a misspelled table entry or a renamed module can be told
    // from the failure alone.
    return entry->info;
}
} // namespace

// Uses EXPECT for single values, so that one run reports as many differences as possible, and
// ASSERT only where going on would index past the end of a list.
TEST (PhysicalDescriptors, ModulesAndPortsFollowTheirTables)
{
    for (const auto& m : moduleRows)
    {
        // Adds the module id to each failure reported until the end of this loop pass. Without it
        // a message from the shared checks below would not tell which row it came from.
        SCOPED_TRACE (m.id);
        const auto& info = infoOf (m.id);
        EXPECT_EQ (info.name, m.name);
        EXPECT_EQ (info.category, m.category);
        // Skips modules whose row gives no order. With the table as it stands that is
        // osc.resynthpiano alone; its sort order may be anything.
        if (m.sortOrder >= 0)
            EXPECT_EQ (info.sortOrder, m.sortOrder);
        // Family 0 and being listed are expected of every module in the table, so they stand here
        // and not in a column. A module that differs in either would need a column of its own.
        EXPECT_EQ (info.family, 0);
        EXPECT_TRUE (info.listed);
    }
    // A second loop with its own lookup, because ports live in a separate table. The two tables
    // need not be in the same order.
    for (const auto& list : portLists)
    {
        SCOPED_TRACE (list.module);
        const auto& info = infoOf (list.module);
        // Must come before the loop, which uses one index for both lists. It also catches a port
        // that the descriptor has and the table lacks, which the loop alone would pass over. A
        // mismatch ends the whole test, so the modules after this one are then not compared.
        ASSERT_EQ (info.ports.size(), list.ports.size());
        for (size_t i = 0; i < list.ports.size(); ++i)
        {
            // Nests inside the module's trace, so a failure shows both, for example osc.kick and
            // trigIn.
            SCOPED_TRACE (list.ports[i].id);
            EXPECT_EQ (info.ports[i].id, list.ports[i].id);
            EXPECT_EQ (info.ports[i].name, list.ports[i].name);
            EXPECT_EQ (info.ports[i].kind, list.ports[i].kind);
            EXPECT_EQ (info.ports[i].direction, list.ports[i].direction);
            // No port of these modules is expected to be unipolar, control inputs such as trigIn
            // and envIn included, so the table has no column for it.
            EXPECT_FALSE (info.ports[i].unipolar);
        }
    }
}

// Goes through the rows once, comparing as much of each as its kind allows, then checks the row
// counts, the names offered by the choices and the rule for showing Glide. The later parts rely on
// the loop: they index params directly, and the loop has by then proved that those places exist.
TEST (PhysicalDescriptors, ParametersFollowTheirTables)
{
    // Counts rows per module. Indexing a map entry that does not exist yet creates it with 0, so
    // no module has to be set up first, and one without rows would be compared with 0 parameters.
    std::map<juce::String, int> counts;
    for (const auto& r : paramRows)
    {
        SCOPED_TRACE (juce::String (r.module) + " " + r.id);
        // Counted before any check, so a row whose values are wrong still counts as present and
        // does not cause a second failure in the count.
        ++counts[r.module];
        const auto& info = infoOf (r.module);
        // Guards the direct access in the next line. The cast also catches a negative index, which
        // becomes a huge unsigned number and fails here. Failing ends the test, unlike the EXPECT
        // checks that follow.
        ASSERT_LT ((size_t) r.index, info.params.size());
        const auto& p = info.params[(size_t) r.index];
        // Comparing the id at a fixed index ties the two together: a parameter that was moved
        // fails here, even if nothing else about it changed.
        EXPECT_EQ (p.id, r.id);
        EXPECT_EQ (p.name, r.name);
        // The rows give dB and the descriptor holds a factor, so the default is converted as 10 to
        // the power of dB / 20: -12 dB for osc.kick becomes about 0.2512, and -6 dB for osc.clap
        // about 0.5012. The tolerance absorbs the rounding of that conversion. Type, range, unit
        // and card place of a trim are not compared.
        if (r.kind == trim)
        {
            // The shared trim keeps a linear gain: the table's dB as a factor.
            EXPECT_NEAR (p.defaultValue, std::pow (10.0f, r.defaultValue / 20.0f), 1e-5f);
            EXPECT_FALSE (p.canBeModulated());
            continue;
        }
        // Translates the table's kind into the engine's type number. Trim rows have already left
        // the loop, so the last branch stands for button alone. A kind added to the enum would
        // also end up there unless it gets a branch of its own.
        const int type = r.kind == knob      ? ParamInfo::continuous
                         : r.kind == stepped ? ParamInfo::stepped
                         : r.kind == choice  ? ParamInfo::choice
                                             : ParamInfo::button;
        EXPECT_EQ (p.type, type);
        // A button has no value to set, so only its place on the card is compared. Leaving here
        // keeps the filler zeros in its row away from the range and default checks.
        if (r.kind == button)
        {
            // For Load Sample in osc.sampler this expects column 0 and rowSpan 2, taken from the
            // row and span of the table.
            EXPECT_EQ (p.column, r.row);
            EXPECT_EQ (p.rowSpan, r.span);
            continue;
        }
        // Limits are compared exactly, so the descriptor has to hold the same float as the table.
        // The default below is allowed the few units of rounding that EXPECT_FLOAT_EQ grants.
        EXPECT_EQ (p.min, r.min);
        EXPECT_EQ (p.max, r.max);
        EXPECT_FLOAT_EQ (p.defaultValue, r.defaultValue);
        EXPECT_EQ (p.unit, r.unit);
        EXPECT_EQ (p.logarithmic, r.logarithmic);
        EXPECT_EQ (p.column, r.row);
        EXPECT_EQ (p.rowSpan, r.span);
        // The step is asked of knobs only. Choice rows carry a 0 and the stepped row a 1 that are
        // not held against the descriptor.
        if (r.kind == knob)
            EXPECT_EQ (p.interval, r.step);
        // The comparison turns yes into true and no into false. Testing for unsaid first matters,
        // since it would otherwise be read as no.
        if (r.modulation != unsaid)
            EXPECT_EQ (p.modulatable, r.modulation == yes);
    }
    // The loop above finds rows without a parameter; this finds parameters without a row. If
    // osc.hats gained a sixth parameter, its five rows would still pass and only this count would
    // fail. The id is added by hand because the trace of the first loop has ended.
    for (const auto& m : moduleRows)
        EXPECT_EQ ((int) infoOf (m.id).params.size(), counts[m.id]) << m.id;

    // "Note" offers the 128 MIDI note names, note 0 in octave -1.
    const auto& note = infoOf ("osc.pluck").params[0];
    // The position in the list is the MIDI note number, so a list of another length would leave
    // notes without a name or offer names without a note.
    ASSERT_EQ (note.options.size(), 128);
    EXPECT_EQ (note.options[0], "C-1");
    // The octave is the note number divided by 12, rounded down, less 1. Note 61 gives 5 - 1 = 4
    // with 1 left over, hence C#4, which also settles that black keys are written with sharps.
    EXPECT_EQ (note.options[61], "C#4");
    EXPECT_EQ (note.options[60], "C4");
    // The top end: 127 is 10 times 12 plus 7, so octave 9 and the seventh semitone above C, which
    // is G.
    EXPECT_EQ (note.options[127], "G9");
    // Order matters as much as wording here, and the number of names has to fit the range in the
    // table: two names for 0 to 1. The default of 1 in the table thus falls on the second name, By
    // Key.
    EXPECT_EQ (infoOf ("osc.plinkfall").params[11].options, juce::StringArray ({ "By Size", "By Key" }));
    EXPECT_EQ (infoOf ("osc.bowed").params[1].options, juce::StringArray ({ "Bow", "Blow" }));
    // Three names for the range 0 to 2 in the table. Adding an instrument means changing the max
    // there together with this list.
    EXPECT_EQ (infoOf ("osc.wind").params[1].options, juce::StringArray ({ "Flute", "Pan Flute", "Clarinet" }));
    EXPECT_EQ (infoOf ("osc.sampler").params[6].options, juce::StringArray ({ "Off", "On" }));
    EXPECT_EQ (infoOf ("osc.multisample").params[0].options, juce::StringArray ({ "Stopped", "Playing" }));
    EXPECT_EQ (infoOf ("osc.multisample").params[1].options, juce::StringArray ({ "Off", "On" }));
    // Nine names for the range 0 to 8. With All in front, the entry at position n is the track
    // numbered n, and the default 0 is All.
    EXPECT_EQ (infoOf ("osc.multisample").params[2].options,
               juce::StringArray ({ "All", "1", "2", "3", "4", "5", "6", "7", "8" }));
    // Glide shows only while "voices" is 1.
    for (const char* id : { "osc.bowed", "osc.wind", "osc.sampler", "osc.motefield" })
    {
        // These are the four modules with a glide row in the table. A further module that gets
        // Glide has to be added to this list by hand, as nothing derives it from the rows.
        const auto& info = infoOf (id);
        // Searched by id, because Glide sits at a different index in each module: 7 in osc.bowed,
        // 11 in osc.wind, 3 in osc.sampler and 9 in osc.motefield.
        const auto* glide = info.findParam ("glide");
        // Has to be an ASSERT, since the next lines read through the pointer.
        ASSERT_NE (glide, nullptr) << id;
        // Names the controlling parameter by its id, not by the label Voices, so renaming that id
        // in a module would have to be followed here.
        EXPECT_EQ (glide->visibleIfParam, "voices") << id;
        EXPECT_EQ (glide->visibleIfValue, 1.0f) << id;
    }
}

// The help text each card shows, word for word.
TEST (PhysicalDescriptors, HelpTextsStandWordForWord)
{
    // Each text is a run of adjacent literals that the compiler joins with nothing in between, so
    // the space at the end of a line is part of the text; dropping it glues two words together and
    // fails the comparison. Where the lines are broken makes no difference. Only modules with an
    // entry here have their help text compared.
    const std::pair<const char*, const char*> texts[] = {
    { "osc.modaldrum",
      "Physical-modelling percussion: a short exciter feeding six parallel resonators, with Inharm "
      "morphing the partials from harmonic (marimba, tom) to stretched (bells, metal). Trig In takes a "
      "Clock, Euclid or Step Seq gate; Pitch In takes a Step Seq's Pitch Out or KeyTrack (semitones/60) - "
      "Step Seq melodies on toms. Midi In plays it from notes (Keyboard Midi, Piano Roll...): each note "
      "strikes it at that pitch, alongside Trig In." },
    { "osc.pluck",
      "Karplus-Strong plucked string: A noise burst exciting a tuned feedback delay line with damping in "
      "the loop. Played from the keyboard it is fully polyphonic; Trig In takes a Clock, Euclid or Step "
      "Seq gate, and Pitch In takes a Step Seq's Pitch Out or KeyTrack directly (both use the same "
      "semitones/60 scaling). Midi In plays it from notes (Keyboard Midi, Piano Roll...): each note plucks "
      "at that pitch, alongside Trig In." },
    { "osc.plinkfall",
      "The water-droplet generator from the Plinkfall plugin: randomised sine pings whose pitch, chirp and "
      "decay follow real bubble acoustics, drip-clocked at Rate with per-drop stereo spread. The stream "
      "runs while a note is held or Gate In is high - a Clock or Euclid gate works; Env In wants an ADSR "
      "and otherwise the drips play at full level and simply ring out when the stream stops. Midi In takes "
      "notes too (Keyboard Midi, Piano Roll...): each held note runs its own drip stream. Tune By Key "
      "drips at the pitch of the key played (a melodic rain; Size still sets how each drop rings), By Size "
      "at the drop's own pitch." },
    { "osc.bowed",
      "The sustaining half of physical modelling: where Pluck excites a string once and lets it move, this "
      "keeps feeding energy in, so it sings as long as you hold the note. Bow is a violin's stick-slip "
      "friction (a string bowed between bridge and neck); Blow is a clarinet's reed and bore. It plays "
      "from the keys alone - nothing needs patching. Pressure is the expressive control - too little and "
      "it whispers, too much and it sticks - and it plays from the keys: velocity is how hard the bow "
      "starts, aftertouch (or MPE pressure) leans into it by After Touch. Pressure In is optional: patch "
      "an LFO there for tremolo bowing or an envelope for swells, Press Mod sets how much. Pairs "
      "beautifully with Voices = 1 and Glide." },
    { "osc.wind",
      "Blown pipes, physically modelled: Flute (an air jet over an open pipe), Pan Flute (a slower jet "
      "over a duller pipe - hollow and airy) and Clarinet (a reed over a cylindrical bore). Breath is the "
      "playing control: it rises over Attack, falls over Release, velocity sets how hard it starts, and "
      "aftertouch (or MPE pressure) blows harder while you hold the note, by After Touch - more breath, a "
      "louder, fuller note; a cable onto Breath moves it too. Tone runs from soft and dark to bright and "
      "edgy. Noise is the air around the tone, Vibrato fades in after its Delay. Env In, patched, replaces "
      "the breath envelope." },
    { "osc.sampler",
      "Keyboard-mapped sample playback, root fixed at C4, with each voice playing its own copy. Takes long "
      "files (20 minutes, 10 on Android): zoom the waveform with the wheel, slide by dragging, and drag "
      "Start and End right in it. Start and End bound the section that plays, as a fraction of the file. "
      "With Cycle off the window plays once per note; with Cycle on it repeats for as long as the note is "
      "held, and is allowed to finish after release so an ADSR on Env In still has something to fade. FM "
      "In modulates the playback rate; Env In wants an ADSR." },
    { "osc.multisample",
      "Up to eight audio files played side by side from one common position, and Track for which one goes "
      "out: All, or one of them. Switch while it plays and it stays in place - for comparing takes or "
      "renders, for stems, or as a test-signal player in front of an effect. Tap an empty row to load a "
      "file, a loaded row to hear it alone (again for all), long-press / right-click for another file, x "
      "to remove it. Shorter files are silent after their end; with Loop off it plays once and waits at "
      "the start. The files (up to 10 minutes each) are saved with the patch." },
    { "fx.granulation",
      "Live granular effect: continuously records the incoming audio into a rolling buffer and blends a "
      "cloud of Hann-windowed grains, read back from that buffer, in with the dry signal. Adapted from the "
      "Sample Granulator Module, but as a live-input mode." },
    { "osc.motefield",
      "Granular sampler: each note runs its own cloud of grains, pitched relative to C4. Grain Atk and "
      "Grain Rel shape every grain's own volume - how much of its length it fades in and out (50 % each: "
      "the smooth Hann window; short: punchy, clicky grains; long: soft swells). Env In wants an ADSR, "
      "that is where note-level shaping comes from, exactly as on the Oscillator." },
    { "osc.resynthpiano",
      "A grand piano rebuilt from recordings without the recordings: every sampled note taken apart into "
      "its partials (their stretched tuning and how each one fades), the hammer and the noise around them "
      "- 300 KB where the samples took 29 MB. A key blends the recorded notes around it and the soft and "
      "loud recordings by velocity. Bright, Decay, Hammer, Body, Stretch (inharmonicity), Beat (the "
      "unisons' slow beating), Width, Release (the dampers; the top keys have none)." },
    };
    // Compares whole strings, so a changed comma is enough to fail, and an edit to a help text has
    // to be made in both places. Keep the texts to plain ASCII: juce::String built from a char
    // pointer expects nothing above 127, so a typographic dash or quote would need an explicit
    // UTF-8 conversion.
    for (const auto& [id, text] : texts)
        EXPECT_EQ (infoOf (id).description, juce::String (text)) << id;
}
