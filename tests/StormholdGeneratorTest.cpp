// Stormhold's built-in sounds and its sound generator: every built-in sound
// plays, the modulator setters' rate scale, generated sounds are the same for
// one seed and differ across seeds, and their level is matched.

#include "StormholdTestRig.h"
#include "hosted/stormhold/engine/FactorySounds.h"
#include "hosted/stormhold/engine/SoundGenerator.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <set>

using namespace stormhold_test;
using brimvale::test::peakOf;
using brimvale::test::rmsOf;

namespace
{
WavetablePtr builtinTable (int slot) { return getSharedBuiltinWavetable (slot); }

double levelOf (const Stereo& s) { return std::max (rmsOf (s.left, 0, s.left.size()), rmsOf (s.right, 0, s.right.size())); }

// The numbers of a sound as bytes, for comparing two generated sounds whole.
std::vector<std::uint8_t> fingerprint (const Patch& p)
{
    juce::MemoryOutputStream out;
    for (float k : p.knobs)
        out.writeFloat (k);
    for (const auto& m : p.mods)
        for (const auto& s : m.slots)
        {
            out.writeInt (s.source);
            out.writeFloat (s.depth);
        }
    for (auto v : p.oscWavetable)
        out.writeInt (v);
    for (auto v : p.oscMode)
        out.writeInt (v);
    for (auto v : p.filterType)
        out.writeInt (v);
    for (auto v : p.fxType)
        out.writeInt (v);
    for (auto v : p.modType)
        out.writeInt (v);
    for (const auto& page : p.step)
        for (float v : page.values)
            out.writeFloat (v);
    out.writeInt (p.unison);
    out.writeFloat (p.bpm);
    out << juce::String (p.name);
    for (const auto& n : p.macroNames)
        out << juce::String (n);
    const auto* d = static_cast<const std::uint8_t*> (out.getData());
    return { d, d + out.getDataSize() };
}

Stereo playSound (const Patch& sound, int note, int samples)
{
    EngineRig rig (sound);
    rig.engine.noteOn (note, 100);
    return rig.render (samples, 256, {}, sound.bpm);
}
} // namespace

TEST (StormholdFactory, EveryBuiltInSoundPlays)
{
    const auto& sounds = getFactorySounds();
    ASSERT_EQ (sounds.size(), 28u);
    const std::set<std::string> categories { "Bass", "Lead", "Pad", "Pluck", "Keys", "Sequence", "Effect", "Stab", "Organ" };
    std::set<std::string> names;
    ProcessorRig rig;
    for (int i = 0; i < (int) sounds.size(); ++i)
    {
        SCOPED_TRACE (sounds[(size_t) i].name);
        EXPECT_TRUE (names.insert (sounds[(size_t) i].name).second);
        EXPECT_EQ (categories.count (sounds[(size_t) i].category), 1u);

        rig->presetFile = "/somewhere/else.stormhold";
        rig->loadFactorySound (i);
        EXPECT_EQ (rig->factoryIndex, i);
        EXPECT_TRUE (rig->presetFile.isEmpty());
        EXPECT_EQ (rig->currentSound.name, sounds[(size_t) i].name);
        rig.settle();
        const auto out = rig.playNote (69, 9600, 14400);
        ASSERT_TRUE (allFinite (out.left) && allFinite (out.right));
        EXPECT_GT (levelOf (out), 0.0003) << "silent";
        EXPECT_LT (peakOf (out.left), 1.5f);
        rig.processor->releaseResources();
        rig.processor->prepareToPlay (rate, rig.block);
    }

    // Indices outside the list change nothing.
    const auto before = rig->currentSound.name;
    for (int index : { -1, 28, 1000 })
    {
        rig->loadFactorySound (index);
        EXPECT_EQ (rig->currentSound.name, before);
        EXPECT_EQ (rig->factoryIndex, 27);
    }
}

TEST (StormholdFactory, ModulatorSetters)
{
    for (const auto& [rateIn, knobOut] : { std::pair { 0.0f, 0.1372f }, { 0.5f, 0.6604f }, { 1.0f, 0.9166f }, { 2.0f, 0.9166f } })
    {
        Patch p;
        setLfo (p, 1, rateIn, 3, 9, 0.25f);
        EXPECT_NEAR (p.knobs[(size_t) knob::modRate + 1], knobOut, 1.0e-4) << rateIn;
        EXPECT_EQ (p.modType[1], 0);
        EXPECT_EQ (p.lfo[1].curveA, 3);
        EXPECT_EQ (p.lfo[1].curveB, 9);
        EXPECT_EQ (p.knobs[(size_t) knob::modMorph + 1], 0.25f);
    }
    Patch p;
    setStepper (p, 3, { 1.0f, 0.0f, 0.5f, 0.25f }, 0.0f);
    EXPECT_EQ (p.modType[3], 1);
    EXPECT_EQ (p.step[3].values[2], 0.5f);
    EXPECT_EQ (p.step[3].loopStart, 0);
    EXPECT_EQ (p.step[3].loopEnd, 3);
    EXPECT_EQ (p.syncDenominator[3], 16);

    EXPECT_STREQ (genreName (7), "Hip Hop / Downbeat");
    EXPECT_STREQ (genreName (99), genreName (11));
    EXPECT_STREQ (soundTypeName (-4), soundTypeName (0));
    EXPECT_NE (soundTypeGroup (0), nullptr);
    EXPECT_EQ (soundTypeGroup (1), nullptr);
}

TEST (StormholdSoundGenerator, MenusReadEveryGenreTypeAndHeading)
{
    const char* const genres[] = { "Any Genre", "Dubstep", "Drum & Bass", "House", "Techno", "Trance",
                                   "Electro", "Hip Hop / Downbeat", "Ambient", "Industrial", "Synthwave", "Dub Techno" };
    for (int g = 0; g < 12; ++g)
        EXPECT_STREQ (genreName (g), genres[g]) << g;
    EXPECT_STREQ (genreName (-1), "Any Genre");
    EXPECT_STREQ (genreName (12), "Dub Techno");

    const char* const types[] = {
        "Sub Bass", "Analog Bass", "Digital Bass", "Growl Bass", "Wobble Bass", "Reese Bass", "Acid Line",
        "Mono Lead", "Poly Lead", "Huge Lead", "Dirty Lead", "Sync Lead", "Soft Lead", "Vox Lead",
        "Deep Pad", "Evolving Pad", "Bright Pad", "Airy Pad", "Dirty Pad", "Chord Pad", "Strings", "Choir",
        "Keys", "Organ", "Mallet & Bell", "Pluck", "Brass",
        "Sequence", "Trance Gate", "Stab", "Percussive", "Sweep & Riser", "Fernhollow", "Sound FX", "Dub Techno Chord",
        "Anything",
    };
    const std::map<int, std::string> headings { { 0, "Bass" }, { 7, "Lead" }, { 14, "Pad" },
                                                { 22, "Keys & Plucks" }, { 27, "Rhythm & FX" }, { 35, "Other" } };
    for (int t = -2; t < 38; ++t)
    {
        SCOPED_TRACE (t);
        EXPECT_STREQ (soundTypeName (t), types[std::clamp (t, 0, 35)]);
        const auto heading = headings.find (t);
        if (heading == headings.end())
            EXPECT_EQ (soundTypeGroup (t), nullptr);
        else
            EXPECT_STREQ (soundTypeGroup (t), heading->second.c_str());
    }
}

TEST (StormholdSoundGenerator, SameSeedSameSoundOtherSeedOtherSound)
{
    struct Row
    {
        int type, genre;
    };
    for (const auto& row : { Row { 0, 0 }, Row { 4, 1 }, Row { 9, 5 }, Row { 16, 3 }, Row { 23, 7 }, Row { 28, 4 },
                             Row { 33, 0 }, Row { 34, 11 }, Row { -1, 2 }, Row { 40, 0 } })
    {
        SCOPED_TRACE (juce::String (row.type) + " in genre " + juce::String (row.genre));
        Patch a, b, c;
        generateTypedSound (a, row.type, row.genre, 1234);
        generateTypedSound (b, row.type, row.genre, 1234);
        generateTypedSound (c, row.type, row.genre, 98765);
        EXPECT_EQ (fingerprint (a), fingerprint (b));
        EXPECT_NE (fingerprint (a), fingerprint (c));
        EXPECT_FALSE (a.name.empty());
        EXPECT_EQ (a.bpm, factory::genreTempo()[(size_t) row.genre]);

        // The same numbers play the same samples.
        const auto outA = playSound (a, 48, 4096), outB = playSound (b, 48, 4096);
        EXPECT_EQ (outA.left, outB.left);
        EXPECT_TRUE (allFinite (outA.left) && allFinite (outA.right));
    }
    EXPECT_EQ (factory::genreTempo()[7], 90.0f);

    Patch wild, again;
    generateWildSound (wild, 104821);
    generateWildSound (again, 104821);
    EXPECT_EQ (wild.name, "Wild 4821");
    EXPECT_EQ (fingerprint (wild), fingerprint (again));
}

TEST (StormholdSoundGenerator, WildKnobsAreTheTwisterDrawsSaveTheGuardedOnes)
{
    // Knobs 8..136 take the first 129 draws of a standard Mersenne twister in
    // order, as (x >> 8) / 2^24; only the amplifier envelope's attack, decay,
    // level and release, oscillator 1's amp and pitch and the guarded knobs
    // are written again afterwards.
    for (std::uint32_t seed : { 7u, 77u, 104821u, 4000000000u })
    {
        SCOPED_TRACE (seed);
        std::mt19937 twister (seed);
        float draws[numKnobs] {};
        for (int i = 8; i < numKnobs; ++i)
            draws[i] = (float) (twister() >> 8) * (1.0f / 16777216.0f);
        Patch p;
        generateWildSound (p, seed);
        // The amplifier envelope's delay, its loop time and morph, and the
        // other envelopes keep what was drawn.
        for (int i : { knob::envDelay + 3, knob::envDelay, knob::envVelocity + 3, knob::envKeytrack + 3,
                       knob::envLoopTime + 3, knob::envMorph + 3, knob::envSustainLevel + 3, knob::envAttack,
                       knob::modRate, knob::oscBase + knob::oscPosition })
            EXPECT_EQ (p.knobs[(size_t) i], draws[i]) << "knob " << i;
        EXPECT_EQ (p.knobs[(size_t) knob::masterVolume], 0.7f);
        EXPECT_GE (p.knobs[(size_t) knob::filter1Cutoff], 0.35f);
        EXPECT_EQ (p.knobs[(size_t) knob::filter1Cutoff], std::max (draws[knob::filter1Cutoff], 0.35f));
    }
}

TEST (StormholdSoundGenerator, LevelIsMatchedWithinItsRange)
{
    constexpr float sampleRate = 22050.0f;
    for (int type : { 0, 6, 10, 15, 24, 29, 31, 34, 35 })
    {
        SCOPED_TRACE (soundTypeName (type));
        Patch p;
        if (type == 35)
            generateWildSound (p, 81); // its amplifier's drawn delay is short (0.038)
        else
            generateTypedSound (p, type, 0, 4242);
        finishGeneratedSound (p, type, builtinTable, sampleRate);
        const float volume = p.knobs[knob::masterVolume];
        EXPECT_GE (volume, 0.25f);
        EXPECT_LE (volume, 1.0f);
        const auto out = playSound (p, type <= 6 ? 36 : 60, 24000);
        EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
        EXPECT_GT (levelOf (out), 0.0005);
    }

    // A wild sound whose amplifier's drawn delay (0.71 for seed 77) outlasts
    // the measurement is heard as silence and keeps its 0.7.
    Patch waiting;
    generateWildSound (waiting, 77);
    ASSERT_GT (waiting.knobs[(size_t) knob::envDelay + 3], 0.7f);
    finishGeneratedSound (waiting, 35, builtinTable, sampleRate);
    EXPECT_EQ (waiting.knobs[(size_t) knob::masterVolume], 0.7f);

    // A silent sound keeps its volume.
    Patch silent;
    silent.oscOn = { false, false, false };
    silent.noiseOn = false;
    silent.modOscOn = false;
    silent.knobs[knob::masterVolume] = 0.61f;
    finishGeneratedSound (silent, 0, builtinTable, sampleRate);
    EXPECT_EQ (silent.knobs[knob::masterVolume], 0.61f);
}

// An acid line draws oscillator 1's table (60% Squ-Sw I, else the analog
// oscillator) and its position (60% 1, else 0) with an intensity of 1. The
// analog oscillator at position 0 plays only its pulse, which a width of 1
// silences: that one case takes a width the pulse sounds with.
TEST (StormholdSoundGenerator, AnAcidLineKeepsItsIntensityUnlessTheAnalogPulseWouldBeSilent)
{
    constexpr int acidLine = 6;
    const auto intensity = knob::oscBase + knob::oscIntensity, position = knob::oscBase + knob::oscPosition;
    std::set<std::pair<int, float>> seen;
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        SCOPED_TRACE (seed);
        Patch p;
        generateTypedSound (p, acidLine, 0, seed);
        const int slot = p.oscWavetable[0];
        const float at = p.knobs[(size_t) position];
        ASSERT_TRUE (slot == 0 || slot == 2) << slot;
        ASSERT_TRUE (at == 0.0f || at == 1.0f) << at;
        seen.insert ({ slot, at });
        if (slot == 0 && at == 0.0f)
        {
            const float width = p.knobs[(size_t) intensity];
            EXPECT_TRUE (width > 0.0005f && width < 0.9995f) << width;
            finishGeneratedSound (p, acidLine, builtinTable, 22050.0f);
            EXPECT_GT (levelOf (playSound (p, 36, 8192)), 0.0005);
        }
        else
            EXPECT_EQ (p.knobs[(size_t) intensity], 1.0f) << "slot " << slot << ", position " << at;
    }
    EXPECT_EQ (seen.size(), 4u) << "every table and position came up";
}

TEST (StormholdSoundGenerator, ProcessorTakesTheGeneratedSound)
{
    ProcessorRig rig;
    rig->presetFile = "/x.stormhold";
    rig->bundleIndex = 2;
    const auto name = rig->generateSound (12, 5);
    EXPECT_EQ (juce::String (rig->currentSound.name), name);
    EXPECT_FALSE (name.isEmpty());
    EXPECT_EQ (rig->genType, 12);
    EXPECT_EQ (rig->genGenre, 5);
    EXPECT_TRUE (rig->presetFile.isEmpty());
    EXPECT_EQ (rig->bundleIndex, -1);
    EXPECT_EQ (rig->factoryIndex, -1);

    // A wild sound leaves the remembered generator choices.
    EXPECT_TRUE (rig->generateSound (-1, 3).startsWith ("Wild "));
    EXPECT_EQ (rig->genType, 12);
    rig.settle();
    const auto out = rig.playNote (60, 9600, 12000);
    EXPECT_TRUE (allFinite (out.left));
}
