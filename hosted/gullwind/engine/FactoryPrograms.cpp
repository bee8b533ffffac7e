/*
 * Keeps the factory programs as plain data and turns each entry into a function that writes
 * parameters. makePlans fills ProgramPlan records out of shared voicings, LFO shapes and small
 * builder functions, and getPlans keeps the finished list for the rest of the run.
 * getFactoryPrograms pairs the name and category of each plan with an instance of
 * runFactoryProgram that knows nothing but its index; calling it sends that plan through runPlan,
 * the one place where plan fields become parameter writes. The order of the entries in makePlans
 * fixes the program numbers, so an entry inserted in the middle renumbers those after it.
 */
#include "hosted/gullwind/engine/FactoryPrograms.h"

#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <array>
#include <utility>

namespace brvl_gullwind::gwnd
{
namespace
{
// The programs are written as data: a layer is its wave and pitch, a filter
// voicing, an amp voicing and up to two LFOs; a program its layers, effect
// slots, voice and arpeggio settings and volume. Voicings are shared where
// programs of one character share them.

struct Voicing // filter
{
    // Voicings are filled by position, so the order of these fields is part of the data: swapping
    // two of them still compiles and changes the sound of the programs that use them. In
    // pluckFilter, { 0, 58, 24, 35, 0, 42, 30, 0 } means type 0, cutoff 58, resonance 24, keytrack
    // 35, no high-pass, envelope depth 42, velocity 30 and no high-pass envelope.
    int type, cutoff, resonance, keytrack, highPass, envDepth, velocity, highPassEnv;
    // runPlan passes these to filterEnv by index. For padFilter that gives start 0, peak 60, knee
    // 40, sustain 20 and end 0, then 60, 68, 72 and 66 for the four stages.
    std::array<int, 9> env; // start, peak, knee, sustain, end, attack, decay, settle, release
};

// Unlike the filter envelope this one has no end entry, so its stage values begin at index 4
// instead of 5. A row copied from one kind to the other would be read shifted from there on.
struct AmpVoicing
{
    std::array<int, 8> env; // start, peak, knee, sustain, attack, decay, settle, release
};

struct LfoPlan
{
    // A negative wave makes writeLfo write nothing, so the LFO stays at its parameter defaults.
    // Zero cannot mean none, because wave 0 is a real choice that triangle and slowTriangle use.
    int wave = -1; // none
    int rate = 0, pitch = 0, cutoff = 0, amp = 0, fade = 0;
    bool key = true;
};

// Voicings are held by pointer, so they must outlive the plan; the file-scope constants below do.
// Editing one of those constants therefore changes each layer that points to it, across programs.
struct LayerPlan
{
    const char* wave;
    int octave = 2, transpose = 0, tune = 0;
    // Null leaves the whole filter group at its defaults.
    const Voicing* filter = nullptr;
    int level = 100, pan = 0, velocity = 50;
    // Null on the only layer of a program has a wider effect: runPlan then writes just the wave of
    // that layer.
    const AmpVoicing* amp = nullptr;
    LfoPlan lfo1 {}, lfo2 {};
    int delay = 0;
    bool reverse = false, skipAttack = false;
    // runPlan compares with the same 10 to decide whether to write, so the two numbers must change
    // together.
    int pitchSlope = 10; // the default, not written
};

// One record serves both kinds of slot, and send decides which writer call it reaches and what
// amount means there. Slots count from 1 within their own kind, so insert 1 and send 1 are
// different places.
struct EffectPlan
{
    bool send;
    int slot, type;
    std::array<int, 5> values;
    int amount; // mix of an insert, send of a send slot
};

// Only the two mono values lead to a write; poly relies on the parameter defaults.
enum Voice
{
    poly,
    monoRetrigger,
    monoLegato
};

// on writes the settings and starts the arpeggiator. prepared stores the settings without touching
// the switch, and counts only while on is false.
struct ArpPlan
{
    bool on = false, prepared = false;
    int pattern = 0, resolution = 2, octaves = 1, gate = 60;
};

struct ProgramPlan
{
    const char* name;
    int category;
    std::vector<LayerPlan> layers;
    std::vector<EffectPlan> effects;
    // A program that leaves this at 105 writes no volume at all, so the number has to stay equal
    // to the one tested at the end of runPlan.
    int volume = 105;
    Voice voice = poly;
    int glide = 0;
    ArpPlan arp {};
};

//==============================================================================
// Filter voicings.
const Voicing padFilter { 0, 74, 10, 20, 0, 14, 12, 0, { 0, 60, 40, 20, 0, 60, 68, 72, 66 } };
// The voicings of type 1 are the ones that also give a high-pass value, 24 here against 0 in
// padFilter; the envelope is the same in both.
const Voicing padHighPass { 1, 80, 14, 20, 24, 10, 10, 0, { 0, 50, 35, 20, 0, 60, 68, 72, 66 } };
const Voicing airFilter { 0, 84, 6, 15, 0, 8, 10, 0, { 0, 40, 30, 20, 0, 56, 66, 72, 64 } };
const Voicing airHighPass { 1, 86, 10, 15, 30, 8, 10, 6, { 0, 45, 30, 20, 0, 56, 66, 72, 64 } };
const Voicing voiceFilter { 0, 80, 10, 20, 0, 8, 12, 0, { 10, 50, 40, 30, 0, 58, 66, 72, 64 } };
const Voicing stringFilter { 0, 76, 8, 25, 0, 12, 18, 0, { 20, 70, 50, 35, 0, 60, 66, 70, 64 } };
const Voicing brightFilter { 0, 86, 8, 30, 0, 18, 25, 0, { 80, 99, 30, 10, 0, 0, 52, 62, 48 } };
const Voicing pluckFilter { 0, 58, 24, 35, 0, 42, 30, 0, { 70, 99, 25, 0, 0, 0, 50, 60, 45 } };
const Voicing leadFilter { 0, 68, 22, 30, 0, 24, 20, 0, { 40, 99, 50, 30, 0, 8, 55, 62, 50 } };
const Voicing bassFilter { 0, 44, 26, 20, 0, 38, 22, 0, { 80, 99, 20, 0, 0, 0, 48, 58, 44 } };
const Voicing waterFilter { 0, 82, 12, 10, 0, 10, 8, 0, { 0, 50, 40, 30, 0, 62, 70, 74, 68 } };
const Voicing waterHighPass { 1, 84, 14, 10, 26, 10, 8, 0, { 0, 50, 40, 30, 0, 62, 70, 74, 68 } };
const Voicing bellFilter { 0, 92, 4, 10, 0, 6, 20, 0, { 60, 99, 40, 20, 0, 0, 56, 66, 60 } };
const Voicing breezeFilter { 1, 72, 28, 20, 30, 6, 0, 0, { 0, 40, 30, 20, 0, 64, 72, 76, 68 } };
// Same envelope as breezeFilter but type 0 and no high-pass value, for a layer that should keep
// its low end next to a breezeFilter layer, as in Dune Grass.
const Voicing breezeLowPass { 0, 70, 24, 20, 0, 6, 0, 0, { 0, 40, 30, 20, 0, 64, 72, 76, 68 } };

// Amp voicings.
const AmpVoicing padAmp { { 0, 99, 99, 92, 58, 70, 74, 68 } };
const AmpVoicing slowPadAmp { { 0, 99, 99, 95, 66, 72, 76, 72 } };
const AmpVoicing textureAmp { { 0, 99, 99, 95, 50, 70, 74, 70 } };
const AmpVoicing voiceAmp { { 0, 99, 99, 92, 54, 68, 72, 66 } };
const AmpVoicing stringAmp { { 0, 99, 99, 90, 52, 68, 72, 66 } };
const AmpVoicing pluckAmp { { 0, 99, 70, 20, 0, 58, 64, 50 } };
const AmpVoicing keysAmp { { 0, 99, 85, 55, 0, 56, 66, 54 } };
const AmpVoicing leadAmp { { 0, 99, 95, 85, 8, 52, 62, 46 } };
const AmpVoicing bassAmp { { 0, 99, 92, 80, 0, 50, 62, 40 } };
const AmpVoicing bellAmp { { 0, 99, 90, 70, 0, 62, 72, 62 } };
// Peak, knee and sustain are all 99, so a held note stays at one level, and the start-up stage is
// 0.
const AmpVoicing organAmp { { 0, 99, 99, 99, 0, 40, 40, 30 } };
const AmpVoicing arpAmp { { 0, 99, 70, 30, 0, 54, 62, 46 } };

// LFOs: wave, rate, pitch, cutoff, amp, fade, key sync.
constexpr LfoPlan triangle { 0, 34, 0, 10, 0, 30, true };
constexpr LfoPlan slowTriangle { 0, 22, 0, 14, 6, 40, false };
constexpr LfoPlan sine { 3, 38, 0, 8, 4, 30, true };
constexpr LfoPlan vibrato { 3, 62, 2, 0, 0, 50, true };
constexpr LfoPlan driftSlow { 15, 24, 0, 12, 6, 20, false };
constexpr LfoPlan drift { 16, 30, 1, 14, 5, 20, false };
constexpr LfoPlan randomGlide { 13, 40, 0, 16, 0, 10, false };

// Effect slots: insert or send, slot, type, five values, mix or send.
EffectPlan insert (int slot, int type, std::array<int, 5> v, int mix) { return { false, slot, type, v, mix }; }
// Used for the send slots, where the last number is how much signal is fed to the effect and not a
// dry/wet mix.
EffectPlan master (int slot, int type, std::array<int, 5> v, int send) { return { true, slot, type, v, send }; }

// These numbers are what a program stores as its effect type. The audio block treats type 0 as an
// empty slot and lists 6, 13, 14, 15 and 17 by number in wetOnlySend, so renumbering an effect
// here means changing that list too.
constexpr int phaser = 1, chorus = 2, ensemble = 3, splitChorus = 4, modDelay = 6, patternDelay = 7, multitap = 8,
              driftFilter = 9, autoPan = 10, decimator = 11, tiltEq = 12, hall = 13, velvetHall = 14,
              brightPlate = 15, undertow = 16, breezeBands = 17;

// Sets what nearly each layer needs and leaves the rest at the LayerPlan defaults: octave 2, no
// transpose or tune, both LFOs off. The wave is kept as a bare pointer, so it should be a string
// literal.
LayerPlan layer (const char* wave, const Voicing* filter, const AmpVoicing* amp, int level, int pan, int velocity)
{
    LayerPlan l;
    l.wave = wave;
    l.filter = filter;
    l.amp = amp;
    l.level = level;
    l.pan = pan;
    l.velocity = velocity;
    return l;
}

// Takes the layer by value and returns the changed copy, which lets calls nest: withLfo (pitched
// (layer (...), 3, 0, 5), triangle). All three pitch fields are replaced, so an octave change
// alone still has to repeat 0, 0.
LayerPlan pitched (LayerPlan l, int octave, int transpose, int tune)
{
    l.octave = octave;
    l.transpose = transpose;
    l.tune = tune;
    return l;
}

// Leaving out the second argument gives LfoPlan's default wave of -1, so LFO 2 is not written.
LayerPlan withLfo (LayerPlan l, LfoPlan first, LfoPlan second = {})
{
    l.lfo1 = first;
    l.lfo2 = second;
    return l;
}

// Builds the list in program order. Each entry sits in its own block so that the short names a and
// b can be used again. The number of add calls must match the 39 given to make_index_sequence in
// getFactoryPrograms.
std::vector<ProgramPlan> makePlans()
{
    std::vector<ProgramPlan> p;
    auto add = [&p] (ProgramPlan plan) { p.push_back (std::move (plan)); };

    {
        auto a = withLfo (pitched (layer ("Dolphin Clicks", &waterFilter, &textureAmp, 96, -18, 30), 2, 12, 1200), triangle);
        // Fields that the builders do not cover are set on the finished layer, before it is copied
        // into the program by { a, b }.
        a.delay = 700;
        auto b = withLfo (pitched (layer ("Soft Ah", &voiceFilter, &voiceAmp, 92, 18, 35), 1, -4, 400), sine, slowTriangle);
        b.skipAttack = true;
        add ({ "Dolphin Drift", 8, { a, b },
               { insert (1, modDelay, { 52, 60, 38, 35, 28 }, 35), insert (2, phaser, { 28, 62, 45, 55, 80 }, 40),
                 master (1, chorus, { 30, 50, 40, 15, 80 }, 40), master (2, velvetHall, { 62, 20, 45, 72, 20 }, 70) },
               100 });
    }
    {
        auto a = pitched (layer ("Tide Sweep", &padFilter, &padAmp, 104, -14, 30), 1, 0, 0);
        // Becomes both hiRev and loRev in runPlan.
        a.reverse = true;
        auto b = withLfo (pitched (layer ("Bamboo Breath", &airFilter, &textureAmp, 88, 14, 30), 2, 12, -500), triangle);
        add ({ "Ember Fifths", 8, { a, b },
               { insert (1, phaser, { 36, 58, 40, 60, 75 }, 45), insert (2, patternDelay, { 40, 60, 38, 45, 80 }, 35),
                 master (1, multitap, { 62, 30, 40, 25, 70 }, 40), master (2, brightPlate, { 55, 12, 35, 62, 25 }, 65) },
               100 });
    }
    {
        auto a = pitched (layer ("Noise Spectrum", &airHighPass, &textureAmp, 100, -10, 25), 1, -2, 893);
        auto b = layer ("Bamboo Breath", &airFilter, &padAmp, 90, 12, 30);
        // A named plan is needed here because the arpeggio fields come after volume, voice and
        // glide; naming them afterwards avoids spelling out those in between.
        ProgramPlan plan { "Hydrophonics", 8, { a, b },
                           { insert (1, patternDelay, { 70, 40, 42, 50, 85 }, 40),
                             insert (2, driftFilter, { 32, 55, 35, 55, 60 }, 55),
                             master (1, splitChorus, { 30, 50, 45, 15, 80 }, 45),
                             master (2, brightPlate, { 52, 10, 35, 60, 25 }, 70) },
                           104 };
        // The arpeggiator stays off when this program loads, but pattern 7 over three octaves with
        // gate 70 is already in its settings once it is switched on.
        plan.arp.prepared = true;
        plan.arp.pattern = 7;
        plan.arp.resolution = 2;
        plan.arp.octaves = 3;
        plan.arp.gate = 70;
        add (plan);
    }
    {
        auto a = withLfo (layer ("Glass Choir", &padHighPass, &voiceAmp, 102, -12, 30), sine);
        auto b = layer ("Stream Flow", &waterHighPass, &textureAmp, 84, 16, 25);
        b.delay = 6;
        add ({ "Swirling Shoals", 8, { a, b },
               { insert (1, decimator, { 72, 72, 80, 10, 0 }, 25), insert (2, phaser, { 30, 60, 50, 55, 85 }, 45),
                 master (1, patternDelay, { 20, 60, 35, 40, 80 }, 40), master (2, brightPlate, { 58, 14, 38, 64, 25 }, 70) },
               104 });
    }
    {
        auto a = pitched (layer ("Sonar Clicks", &waterFilter, &textureAmp, 92, -20, 30), 3, 7, 0);
        auto b = withLfo (layer ("Airy Vox", &airFilter, &padAmp, 96, 18, 30), driftSlow);
        // No volume follows the effect list, so the default of 105 holds and nothing is written
        // for it.
        add ({ "Sonar Drift", 8, { a, b },
               { insert (1, phaser, { 24, 55, 45, 50, 80 }, 35), insert (2, modDelay, { 58, 62, 40, 30, 25 }, 35),
                 master (2, velvetHall, { 64, 22, 45, 74, 20 }, 72) } });
    }
    {
        auto a = withLfo (layer ("Tide Sweep", &padFilter, &padAmp, 100, -16, 30), triangle);
        // Both layers use the same wave and voicings. The second is tuned by 9, panned to the
        // other side and reversed, which is what keeps the two apart.
        auto b = withLfo (pitched (layer ("Tide Sweep", &padFilter, &padAmp, 96, 16, 30), 2, 0, 9), triangle);
        b.reverse = true;
        add ({ "Tide Turner", 8, { a, b },
               { insert (1, phaser, { 30, 62, 48, 55, 80 }, 40), master (1, chorus, { 28, 48, 40, 15, 80 }, 40),
                 master (2, hall, { 58, 15, 45, 66, 20 }, 68) } });
    }
    {
        auto a = withLfo (layer ("Glass Choir", &voiceFilter, &voiceAmp, 104, -14, 30), sine);
        auto b = pitched (layer ("Airy Vox", &airFilter, &padAmp, 94, 14, 30), 2, 0, 7);
        add ({ "Glass Lagoon", 4, { a, b },
               { master (1, chorus, { 32, 52, 42, 15, 85 }, 42), master (2, velvetHall, { 64, 20, 45, 72, 20 }, 72) } });
    }
    {
        auto a = layer ("Choir Ooh", &voiceFilter, &voiceAmp, 104, -12, 30);
        auto b = pitched (layer ("Soft Ah", &voiceFilter, &voiceAmp, 94, 12, 30), 2, 0, -6);
        add ({ "Ooh Tide Choir", 4, { a, b },
               { master (1, ensemble, { 35, 55, 40, 60, 80 }, 45), master (2, velvetHall, { 66, 22, 45, 74, 20 }, 74) } });
    }
    {
        auto a = pitched (layer ("Glass Choir", &voiceFilter, &voiceAmp, 98, -10, 30), 3, 0, 0);
        auto b = layer ("Choir Ooh", &voiceFilter, &voiceAmp, 100, 10, 30);
        add ({ "Moonlit Choir", 4, { a, b },
               { master (1, ensemble, { 32, 50, 45, 62, 80 }, 45), master (2, hall, { 62, 18, 42, 70, 20 }, 72) } });
    }
    {
        auto a = withLfo (layer ("Soft Ah", &voiceFilter, &voiceAmp, 104, -14, 35), vibrato);
        auto b = pitched (layer ("Breakwater Whistle", &airFilter, &padAmp, 88, 14, 30), 3, 0, 0);
        add ({ "Siren Voices", 4, { a, b },
               { master (1, modDelay, { 60, 64, 40, 30, 25 }, 38), master (2, velvetHall, { 66, 22, 45, 74, 20 }, 72) } });
    }
    {
        // The empty LfoPlan leaves LFO 1 unwritten so that driftSlow lands on LFO 2.
        auto a = withLfo (layer ("Noise Spectrum", &airFilter, &textureAmp, 100, -12, 25), LfoPlan {}, driftSlow);
        auto b = pitched (layer ("Airy Vox", &airFilter, &padAmp, 94, 12, 30), 2, 0, 6);
        add ({ "Whisper Waves", 4, { a, b },
               { insert (1, autoPan, { 38, 55, 30, 0, 50 }, 100), master (2, brightPlate, { 56, 12, 36, 62, 25 }, 70) } });
    }
    {
        auto a = withLfo (layer ("Airy Vox", &padFilter, &padAmp, 104, -14, 30), triangle);
        auto b = withLfo (pitched (layer ("White Pad", &padFilter, &padAmp, 90, 14, 30), 3, 0, 5), triangle);
        add ({ "Breezy Air Pad", 5, { a, b },
               { insert (1, phaser, { 26, 58, 45, 50, 80 }, 35), master (2, hall, { 62, 18, 45, 70, 20 }, 70) } });
    }
    {
        auto a = layer ("Bamboo Breath", &airFilter, &slowPadAmp, 104, -12, 30);
        auto b = pitched (layer ("Breakwater Whistle", &airFilter, &slowPadAmp, 88, 12, 30), 3, 0, 0);
        add ({ "Bamboo Breeze", 5, { a, b },
               { master (1, modDelay, { 56, 62, 38, 30, 25 }, 38), master (2, velvetHall, { 66, 20, 45, 74, 20 }, 72) } });
    }
    {
        auto a = withLfo (layer ("Air Vortex", &padFilter, &slowPadAmp, 100, -14, 30), drift);
        auto b = pitched (layer ("Analog Strings", &stringFilter, &slowPadAmp, 96, 14, 30), 2, 0, -8);
        add ({ "Haze Current", 5, { a, b },
               { insert (1, phaser, { 22, 60, 42, 55, 80 }, 38), master (2, velvetHall, { 66, 22, 45, 74, 20 }, 72) } });
    }
    {
        auto a = layer ("Ensemble Strings", &stringFilter, &stringAmp, 104, -16, 35);
        auto b = pitched (layer ("Ensemble Strings", &stringFilter, &stringAmp, 92, 16, 35), 2, 4, -393);
        // At mix 100 the insert stage replaces the dry signal completely. A lower mix would blend
        // the unequalised sound back in.
        add ({ "Seafoam Strings", 3, { a, b },
               { insert (1, tiltEq, { 50, 58, 55, 10, 60 }, 100), master (1, ensemble, { 34, 55, 40, 60, 80 }, 42),
                 master (2, velvetHall, { 64, 20, 45, 72, 20 }, 70) } });
    }
    {
        auto a = layer ("Analog Strings", &stringFilter, &stringAmp, 104, -14, 35);
        auto b = pitched (layer ("Dream Strings", &stringFilter, &stringAmp, 96, 14, 35), 2, 0, 7);
        add ({ "Lighthouse Strings", 3, { a, b },
               { master (1, ensemble, { 36, 55, 42, 58, 80 }, 44), master (2, velvetHall, { 64, 20, 45, 72, 20 }, 70) } });
    }
    {
        auto a = layer ("Super Saw", &pluckFilter, &pluckAmp, 108, -12, 45);
        auto b = pitched (layer ("Super Saw", &pluckFilter, &pluckAmp, 88, 12, 45), 3, 0, 10);
        add ({ "Super Surf", 6, { a, b },
               { insert (1, chorus, { 30, 50, 40, 15, 85 }, 40), master (1, patternDelay, { 0, 60, 35, 45, 80 }, 38),
                 master (2, hall, { 50, 10, 45, 58, 25 }, 50) } });
    }
    {
        auto a = withLfo (layer ("Detuned PWM", &pluckFilter, &pluckAmp, 110, 0, 45), triangle);
        // A single layer, so runPlan writes mode 0. The same layer list with two entries would
        // write 1.
        add ({ "PWM Current", 6, { a },
               { insert (1, ensemble, { 36, 55, 40, 60, 80 }, 45), master (2, hall, { 50, 12, 45, 58, 25 }, 48) } });
    }
    {
        auto a = layer ("Saw", &pluckFilter, &pluckAmp, 110, -10, 45);
        auto b = pitched (layer ("Glass Choir", &voiceFilter, &pluckAmp, 84, 10, 40), 3, 0, 0);
        add ({ "Tide Pluck", 6, { a, b },
               { insert (1, patternDelay, { 10, 60, 35, 45, 80 }, 35), master (2, brightPlate, { 48, 10, 38, 56, 25 }, 50) } });
    }
    {
        auto a = withLfo (layer ("Saw", &leadFilter, &leadAmp, 114, -8, 35), vibrato);
        auto b = withLfo (pitched (layer ("Square", &leadFilter, &leadAmp, 92, 8, 35), 2, 0, 8), vibrato);
        ProgramPlan plan { "Gull Lead", 7, { a, b },
                           { master (1, modDelay, { 56, 60, 38, 25, 25 }, 36), master (2, hall, { 48, 12, 45, 56, 25 }, 45) } };
        // Glide is handed over together with the voice mode, so setting glide on a poly plan would
        // have no effect.
        plan.voice = monoLegato;
        plan.glide = 40;
        add (plan);
    }
    {
        auto a = layer ("Dolphin Whistle", &leadFilter, &leadAmp, 112, -8, 35);
        auto b = withLfo (pitched (layer ("Sine", &leadFilter, &leadAmp, 88, 8, 35), 3, 0, 0), vibrato);
        ProgramPlan plan { "Dolphin Lead", 7, { a, b },
                           { master (1, modDelay, { 58, 62, 40, 30, 25 }, 38),
                             master (2, velvetHall, { 56, 16, 45, 64, 20 }, 55) } };
        plan.voice = monoLegato;
        plan.glide = 30;
        add (plan);
    }
    {
        auto a = pitched (layer ("Saw", &bassFilter, &bassAmp, 116, 0, 40), 1, 0, 0);
        auto b = pitched (layer ("Sine", &bassFilter, &bassAmp, 100, 0, 40), 1, 0, 0);
        // The empty braces stand for no effects and are needed to reach the volume that follows
        // them.
        ProgramPlan plan { "Deep Current Bass", 9, { a, b }, {}, 110 };
        plan.voice = monoRetrigger;
        add (plan);
    }
    {
        auto a = pitched (layer ("Square", &bassFilter, &bassAmp, 116, 0, 40), 1, 0, 0);
        ProgramPlan plan { "Undertow Bass", 9, { a }, { insert (1, undertow, { 48, 40, 30, 40, 40 }, 60) }, 110 };
        plan.voice = monoRetrigger;
        add (plan);
    }
    {
        auto a = layer ("Digital Bell", &bellFilter, &bellAmp, 106, -12, 55);
        auto b = pitched (layer ("Glass Bell", &bellFilter, &bellAmp, 90, 12, 55), 3, 0, 4);
        add ({ "Coral Bells", 2, { a, b },
               { master (1, chorus, { 28, 45, 40, 15, 80 }, 40), master (2, brightPlate, { 58, 14, 36, 64, 25 }, 60) },
               92 });
    }
    {
        auto a = layer ("Tine Keys", &brightFilter, &keysAmp, 108, -10, 55);
        auto b = pitched (layer ("Glass Choir", &voiceFilter, &keysAmp, 80, 10, 45), 3, 0, 0);
        add ({ "Harbour Keys", 0, { a, b },
               { insert (1, chorus, { 26, 45, 38, 10, 80 }, 35), master (2, hall, { 50, 12, 45, 58, 25 }, 48) } });
    }
    {
        // Written in full: amp group only, no filter group.
        auto a = layer ("Drawbar Organ", nullptr, &organAmp, 104, 0, 20);
        // The amp voicing is present, so this one-layer program does not count as the init case
        // and its level, pan and envelope are written.
        add ({ "Deck Organ", 1, { a },
               { insert (1, ensemble, { 55, 40, 50, 70, 50 }, 40), insert (2, autoPan, { 62, 30, 0, 0, 50 }, 100),
                 master (2, hall, { 40, 10, 50, 55, 30 }, 40) } });
    }
    {
        auto a = layer ("Surf Swell", &waterFilter, &textureAmp, 104, -12, 25);
        auto b = pitched (layer ("Hydrophone", &waterFilter, &padAmp, 94, 12, 30), 1, 0, 0);
        add ({ "Ocean Swell", 10, { a, b },
               { insert (1, undertow, { 40, 35, 30, 35, 40 }, 45), master (2, velvetHall, { 70, 24, 48, 78, 20 }, 74) } });
    }
    {
        auto a = pitched (layer ("Reef Sparkle", &waterFilter, &textureAmp, 96, -16, 30), 3, 0, 0);
        auto b = layer ("Glass Choir", &voiceFilter, &voiceAmp, 92, 16, 30);
        add ({ "Reef Sparkle", 10, { a, b },
               { master (1, modDelay, { 54, 64, 40, 30, 25 }, 40), master (2, velvetHall, { 66, 22, 45, 74, 20 }, 72) } });
    }
    {
        auto a = layer ("Whale Song", &waterFilter, &slowPadAmp, 106, -10, 30);
        auto b = pitched (layer ("Hydrophone", &waterFilter, &slowPadAmp, 90, 10, 30), 1, 0, 0);
        add ({ "Whale Call", 10, { a, b },
               { insert (1, undertow, { 52, 30, 35, 40, 45 }, 45), master (2, velvetHall, { 72, 26, 48, 80, 20 }, 76) } });
    }
    {
        auto a = layer ("Bubble Choir", &voiceFilter, &voiceAmp, 104, -14, 30);
        auto b = pitched (layer ("Airy Vox", &airFilter, &padAmp, 92, 14, 30), 2, 0, -7);
        add ({ "Bubble Choir Pad", 10, { a, b },
               { master (1, chorus, { 32, 52, 42, 15, 80 }, 42), master (2, velvetHall, { 66, 22, 45, 74, 20 }, 72) } });
    }
    {
        auto a = layer ("Stream Flow", &waterFilter, &textureAmp, 102, -12, 25);
        auto b = pitched (layer ("Bubble Choir", &voiceFilter, &voiceAmp, 88, 12, 30), 3, 0, 0);
        add ({ "Rain Stream", 10, { a, b }, { master (2, hall, { 60, 18, 45, 68, 20 }, 66) } });
    }
    {
        auto a = layer ("Glass Bell", &bellFilter, &arpAmp, 106, -14, 55);
        auto b = pitched (layer ("Sonar Clicks", &waterFilter, &arpAmp, 84, 14, 45), 3, 0, 0);
        ProgramPlan plan { "Sonar Arp", 11, { a, b },
                           { insert (1, patternDelay, { 30, 40, 35, 45, 85 }, 35),
                             master (2, brightPlate, { 52, 12, 36, 60, 25 }, 55) },
                           72 };
        // With on set, prepared does not matter. The remaining fields are spelled out even where
        // they equal the ArpPlan defaults, as pattern 0 and resolution 2 do here.
        plan.arp.on = true;
        plan.arp.pattern = 0;
        plan.arp.resolution = 2;
        plan.arp.octaves = 2;
        plan.arp.gate = 50;
        add (plan);
    }
    {
        auto a = layer ("Tine Keys", &brightFilter, &arpAmp, 108, -12, 55);
        auto b = pitched (layer ("Bamboo Breath", &airFilter, &arpAmp, 82, 12, 40), 3, 0, 0);
        ProgramPlan plan { "Lagoon Arp", 11, { a, b },
                           { insert (1, patternDelay, { 20, 40, 38, 45, 80 }, 35),
                             master (1, chorus, { 28, 45, 40, 15, 80 }, 38), master (2, hall, { 52, 12, 45, 60, 25 }, 52) } };
        plan.arp.on = true;
        plan.arp.pattern = 8;
        plan.arp.resolution = 2;
        plan.arp.octaves = 2;
        plan.arp.gate = 60;
        add (plan);
    }
    {
        auto a = withLfo (layer ("Breakwater Whistle", &breezeFilter, &slowPadAmp, 100, -14, 25), driftSlow);
        auto b = withLfo (pitched (layer ("Noise Spectrum", &breezeFilter, &textureAmp, 88, 14, 25), 3, 0, 0), drift);
        add ({ "Breakwater Breeze", 12, { a, b },
               { insert (1, breezeBands, { 25, 60, 50, 50, 70 }, 70), insert (2, phaser, { 20, 55, 45, 50, 80 }, 35),
                 master (2, velvetHall, { 66, 22, 45, 74, 20 }, 72) },
               127 });
    }
    {
        auto a = withLfo (layer ("Bamboo Breath", &breezeLowPass, &slowPadAmp, 100, -12, 25), sine);
        auto b = pitched (layer ("Swish", &breezeFilter, &textureAmp, 84, 12, 25), 2, 12, 0);
        // Differs from the default of 10, so this is the one layer in the list for which pSlope is
        // written.
        b.pitchSlope = 3;
        add ({ "Dune Grass", 12, { a, b },
               { insert (1, breezeBands, { 22, 65, 45, 45, 75 }, 72), insert (2, autoPan, { 30, 50, 30, 0, 50 }, 100),
                 master (1, ensemble, { 30, 50, 40, 60, 80 }, 40), master (2, hall, { 60, 18, 45, 68, 20 }, 68) },
               127 });
    }
    {
        auto a = withLfo (layer ("Pulse 25%", &breezeFilter, &padAmp, 100, -14, 30), randomGlide);
        auto b = withLfo (pitched (layer ("Pulse 10%", &breezeFilter, &padAmp, 86, 14, 30), 3, 0, 6), sine);
        add ({ "Pulse Mistral", 12, { a, b },
               { insert (1, breezeBands, { 30, 58, 55, 55, 70 }, 70), insert (2, ensemble, { 34, 55, 40, 60, 80 }, 40),
                 master (2, brightPlate, { 58, 14, 36, 64, 25 }, 66) },
               127 });
    }
    {
        auto a = withLfo (layer ("Triangle", &padFilter, &slowPadAmp, 106, -12, 30), triangle);
        auto b = withLfo (pitched (layer ("Airy Vox", &airFilter, &slowPadAmp, 86, 12, 30), 3, 0, -5), driftSlow);
        add ({ "Sea Oat Lullaby", 12, { a, b },
               { insert (1, breezeBands, { 18, 55, 45, 45, 70 }, 65), master (1, chorus, { 28, 48, 40, 15, 80 }, 40),
                 master (2, velvetHall, { 68, 24, 45, 76, 20 }, 74) },
               112 });
    }
    {
        auto a = withLfo (layer ("White Pad", &padFilter, &slowPadAmp, 102, -12, 30), drift);
        auto b = withLfo (pitched (layer ("Air Vortex", &breezeFilter, &textureAmp, 86, 12, 25), 2, 7, 0), driftSlow);
        add ({ "Zephyr Veil", 12, { a, b },
               { insert (1, breezeBands, { 24, 62, 50, 50, 70 }, 70), insert (2, driftFilter, { 28, 50, 35, 55, 60 }, 45),
                 master (2, hall, { 62, 20, 45, 70, 20 }, 70) },
               118 });
    }
    // Both voicings are null on a single layer, which runPlan takes as the init case: it writes
    // mode 0 and the wave, and the level and velocity given here are not used. This entry comes
    // last in the list.
    add ({ "Init Preset", 5, { layer ("Saw", nullptr, nullptr, 100, 0, 50) }, {} });
    return p;
}

const std::vector<ProgramPlan>& getPlans()
{
    // Built by the first caller and then shared; C++ makes the initialisation of a local static
    // safe between threads. The voicings that the plans point to are constants of static lifetime,
    // so the pointers stay valid.
    static const std::vector<ProgramPlan> plans = makePlans();
    return plans;
}

void writeLfo (const LayerWriter& w, int k, const LfoPlan& lfo)
{
    if (lfo.wave >= 0)
        w.lfo (k, lfo.wave, lfo.rate, lfo.pitch, lfo.cutoff, lfo.amp, lfo.fade, lfo.key);
}

// Writes one plan to the target. Since only differences from the defaults are written, it relies
// on the target having been reset beforehand; otherwise settings of the previous program would
// show through wherever a value is skipped here.
void runPlan (const ProgramPlan& plan, ProgramTarget& target)
{
    const ProgramWriter program { target };
    program.set ("mode", plan.layers.size() > 1 ? 1.0f : 0.0f);
    if (plan.voice != poly)
        program.mono (plan.voice == monoLegato, plan.glide);

    // A lone layer without an amp voicing is the marker for the init program. A two-layer plan
    // with a null amp is not caught by this and is written in full except for its amp envelope.
    const bool init = plan.layers.size() == 1 && plan.layers[0].amp == nullptr;
    for (size_t i = 0; i < plan.layers.size(); ++i)
    {
        const auto& l = plan.layers[i];
        const LayerWriter w { target, (int) i };
        // The wave is stored by name and looked up on each run, so the plans do not depend on the
        // order of the wave catalogue, only on the spelling of its names.
        w.wave (findWaveIndex (l.wave));
        // Skips the rest of this layer only; the effects and volume below are still handled.
        if (init)
            continue;
        // Pitch, like level, pan and velocity further down, is written without comparing it with a
        // default. The options that follow are written only when they are in use.
        w.set ("octave", (float) l.octave).set ("transpose", (float) l.transpose).set ("tune", (float) l.tune);
        if (l.delay > 0)
            w.set ("delay", (float) l.delay);
        if (l.reverse)
            w.set ("hiRev", 1.0f).set ("loRev", 1.0f);
        if (l.skipAttack)
            w.set ("hiOfs", 1.0f).set ("loOfs", 1.0f);
        if (l.pitchSlope != 10)
            w.set ("pSlope", (float) l.pitchSlope);
        // Type, cutoff and the other filter values go together with the envelope: a layer has
        // either the whole group or none of it.
        if (l.filter != nullptr)
        {
            const auto& f = *l.filter;
            w.set ("fType", (float) f.type).set ("fA", (float) f.cutoff).set ("fRes", (float) f.resonance);
            w.set ("fKt", (float) f.keytrack).set ("fB", (float) f.highPass);
            w.set ("fEgA", (float) f.envDepth).set ("fVelA", (float) f.velocity).set ("fEgB", (float) f.highPassEnv);
            const auto& e = f.env;
            w.filterEnv (e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
        }
        w.set ("aLvl", (float) l.level).set ("aPan", (float) l.pan).set ("aVel", (float) l.velocity);
        if (l.amp != nullptr)
        {
            const auto& e = l.amp->env;
            w.ampEnv (e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7]);
        }
        // LFOs are numbered from 1 here, while layers are numbered from 0.
        writeLfo (w, 1, l.lfo1);
        writeLfo (w, 2, l.lfo2);
    }

    if (plan.arp.on)
    {
        program.arp (plan.arp.pattern, plan.arp.resolution, plan.arp.octaves, plan.arp.gate, 0);
    }
    else if (plan.arp.prepared)
    {
        // The on switch is left alone on this path.
        program.set ("arpPat", (float) plan.arp.pattern);
        program.set ("arpRes", (float) plan.arp.resolution);
        program.set ("arpOct", (float) plan.arp.octaves);
        program.set ("arpGate", (float) plan.arp.gate);
    }

    // Slots in the order ifx1, ifx2, mfx1, mfx2.
    for (bool send : { false, true })
        for (const auto& e : plan.effects)
            if (e.send == send)
            {
                // The outer loop passes over the list twice, first for inserts and then for sends,
                // so a plan may list its effects in mixed order. Within one kind the order of the
                // list is kept, so slot 1 has to be listed before slot 2.
                if (send)
                    program.masterFx (e.slot, e.type, e.values, e.amount);
                else
                    program.insertFx (e.slot, e.type, e.values, e.amount);
            }

    if (plan.volume != 105)
        program.set ("volume", (float) plan.volume);
}

// One instance exists per program number, which gives a plain function without captured state. The
// index is not checked against the size of the list.
template <size_t index>
void runFactoryProgram (ProgramTarget& target)
{
    runPlan (getPlans()[index], target);
}

// Expands the index pack into one entry per program, in order. With indexes 0, 1, 2 the entries
// would call runFactoryProgram<0>, <1> and <2>. The names are string literals, so copying the
// pointer is enough.
template <size_t... indexes>
std::vector<FactoryProgram> makeFactoryPrograms (std::index_sequence<indexes...>)
{
    const auto& plans = getPlans();
    return { FactoryProgram { plans[indexes].name, plans[indexes].category, &runFactoryProgram<indexes> }... };
}
} // namespace

const std::vector<FactoryProgram>& getFactoryPrograms()
{
    // 39 has to equal the number of plans. A larger number would index past the end of the list,
    // and a smaller one would leave out the last programs, starting with Init Preset.
    static const std::vector<FactoryProgram> programs = makeFactoryPrograms (std::make_index_sequence<39>());
    return programs;
}
} // namespace brvl_gullwind::gwnd
