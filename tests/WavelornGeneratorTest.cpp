// Wavelorn's random patches: a seed and a kind always give the same patch and
// name, out-of-range kinds pick a character, "Super Random" leaves the step
// and soft-knob rows alone, a patch for locked notes writes no global row,
// and the host's random-preset record rolls, names and saves.

#include "WavelornProcessorRig.h"

#include "hosted/wavelorn/editor/WavelornEditor.h"
#include "hosted/wavelorn/model/HostParameters.h"
#include "hosted/wavelorn/model/PatchGenerator.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"
#include "hosted/wavelorn/model/PresetFormat.h"
#include "hosting/RandomPresetRegistry.h"

using namespace WavelornProcessorTest;
using namespace brvl_wavelorn;

#include <set>

namespace
{
// The values come back in table row order, with a choice row held as its offset from the row's
// minimum. The tests below therefore index the result with findPatchParameterIndex and subtract
// the minimum before comparing a choice row.
std::vector<float> valuesOf (WavelornProcessor& p) { return p.noteLayers.captureValues(); }
} // namespace

// Two fresh processors with equally seeded generators stand in for two separate runs. Comparing
// whole value vectors catches a difference in any row, not just in the ones a kind is known for.
TEST (WavelornGenerator, ASeedAndKindAlwaysGiveTheSamePatchAndName)
{
    // The position in this list is the kind number that the generator takes. 0 to 31 are the
    // characters, 32 and 33 the two special entries, so reordering the list changes what a stored
    // kind number means.
    const auto names = getPatchKindNames();
    ASSERT_EQ (names.size(), 34);
    EXPECT_EQ (names[0], "Bass");
    EXPECT_EQ (names[32], "Anything");
    EXPECT_EQ (names[33], "Super Random");

    for (const int kind : { 0, 3, 12, 19, 22, 27, 31 })
    {
        WavelornProcessor a, b;
        // The generators are shared by the patch and its name: the name is drawn after the patch,
        // from wherever the patch left off. One draw more or less in the patch would therefore
        // change the name as well.
        juce::Random ra (4711 + kind), rb (4711 + kind);
        generatePatchOfKind (a.parameters, kind, ra);
        generatePatchOfKind (b.parameters, kind, rb);
        EXPECT_EQ (valuesOf (a), valuesOf (b)) << kind;
        EXPECT_EQ (makeKindPatchName (kind, ra), makeKindPatchName (kind, rb));
        // Equal values and names could still hide an extra draw whose result went unused. The next
        // number of both generators agrees only if they stand at the same place in their streams.
        EXPECT_EQ (ra.nextInt(), rb.nextInt()) << "both used the same draws";
    }

    // Kinds outside 0..31 pick one with their first draw.
    for (const int kind : { 32, -1, 40, 33 })
    {
        WavelornProcessor picked, direct;
        juce::Random r1 (99), peek (99);
        // This peeks at the character the generator will pick: the same seed gives the same first
        // nextInt (32), a value from 0 to 31.
        const int chosen = peek.nextInt (32);
        generatePatchOfKind (picked.parameters, kind, r1);
        juce::Random r2 (99);
        // The picking draw is thrown away here so that r2 stands where r1 does after its pick.
        // Without it every later draw would be shifted by one and the two patches would differ.
        r2.nextInt (32);
        generatePatchOfKind (direct.parameters, chosen, r2);
        EXPECT_EQ (valuesOf (picked), valuesOf (direct)) << kind;
    }

    juce::Random r (5);
    const auto name = makeKindPatchName (anythingKind, r);
    // The second word is "Patch" where a character's name would hold the kind, so a name for this
    // kind reads as word, "Patch", number.
    EXPECT_EQ (juce::StringArray::fromTokens (name, " ", "")[1], "Patch") << name;
    const auto wild = makeRandomPatchName (r);
    // getIntValue gives 0 for text without a leading number, so the lower bound of 100 also fails
    // if the last word is not a number at all.
    const int number = juce::StringArray::fromTokens (wild, " ", "").strings.getLast().getIntValue();
    EXPECT_GE (number, 100);
    EXPECT_LE (number, 998);
}

// A kind's patch name is a word, the kind's own name as the list shows it and
// a number drawn before the word: "Reso Sweep" is named with both its words.
TEST (WavelornGenerator, AKindsPatchNameHoldsTheKindsWholeName)
{
    const auto names = getPatchKindNames();
    for (const char* kindName : { "Reso Sweep", "Sub Bass", "Metallic", "Formant", "Noise FX", "Atmosphere" })
    {
        const int kind = names.indexOf (kindName);
        // indexOf gives -1 for a name that is not in the list. Stopping here matters because -1 is
        // itself accepted as a kind and would pick a random character instead.
        ASSERT_GE (kind, 0) << kindName;
        for (const juce::int64 seed : { 3, 41, 977 })
        {
            juce::Random r (seed), replay (seed);
            // The replay needs just the first draw of the seed, which makes the number 10 to 98.
            // It works because the generator is fresh here, with no patch drawn before the name.
            const int number = 10 + replay.nextInt (89);
            const auto name = makeKindPatchName (kind, r);
            // For "Reso Sweep" and the number 57 the tail is " Reso Sweep 57", 14 characters.
            // Cutting that many off the end leaves the leading word, which must be a single one.
            const auto tail = " " + juce::String (kindName) + " " + juce::String (number);
            EXPECT_TRUE (name.endsWith (tail)) << name;
            const auto word = name.dropLastCharacters (tail.length());
            EXPECT_TRUE (word.isNotEmpty() && ! word.containsChar (' ')) << name;
        }
    }
}

// The replay builds the expected values without calling the generator under test, so any change to
// a range, a chance or the order of draws in that recipe has to be repeated here.
TEST (WavelornGenerator, APsyLeadDrawsItsRecipeStepByStep)
{
    // Kind 8 ("Psy Lead": portamento, key mode, arpeggiator, saturation;
    // oscillator 3, ring and distortion ranges open; unison 2), replayed from
    // its recipe with a second generator of the same seed. Every draw must
    // come in the recipe's order, and none more.
    const auto& defs = getPatchParameterDefs();
    for (const juce::int64 seed : { 1, 8, 2024, 77777, 123456789 })
    {
        SCOPED_TRACE (seed);
        WavelornProcessor p;
        juce::Random generator (seed);
        generatePatchOfKind (p.parameters, 8, generator);
        // The name must be taken straight after the patch and from the same generator, because the
        // replay draws its number and word right after the last patch row.
        const auto name = makeKindPatchName (8, generator);

        juce::Random rr (seed);
        auto r = [&rr] (int n) { return rr.nextInt (n); };
        auto coin = [&rr] { return rr.nextBool(); };
        // Both ends are included: range (100, 127) is 100 + r (28). The std::max keeps the
        // argument of nextInt at 1 or more, so a reversed range would give lo and still use up one
        // draw.
        auto range = [&r] (int lo, int hi) { return lo + r (std::max (1, hi - lo + 1)); };
        std::vector<std::pair<juce::String, int>> expected;
        // The draws happen while the second argument is worked out, so the order of the set calls
        // below is the order of the draws. A row set to a constant uses no draw, and its place in
        // the list does not affect the others.
        auto set = [&expected] (const juce::String& id, int v) { expected.emplace_back (id, v); };

        for (const juce::String osc : { "Osc1", "Osc2" })
        {
            set (osc + "Mode", 0);
            set (osc + "Shape", range (100, 127));
            set (osc + "Pulsewidth", range (40, 75));
            // The second draw is made just when the first is 85 or more, 15 results in 100.
            // Drawing it up front would shift everything after it whenever the wave stays at 0.
            set (osc + "WaveSelect", r (100) >= 85 ? r (24) : 0);
            set (osc + "Keyfollow", 96);
        }
        set ("Osc1Semitone", 64);
        {
            // The multiply and shift scale a full 32-bit draw to 0 to 99. For example 0x20000000
            // gives 12, which is below 15 and leads to the coin, while 0x40000000 gives 25 and
            // leaves the interval at 0. The cast to unsigned comes first because nextInt can be
            // negative.
            const auto v = (juce::uint32) rr.nextInt();
            int interval = 0;
            if ((int) (((juce::uint64) v * 100u) >> 32) < 15)
                interval = coin() ? 12 : 7;
            // 64 is the centre of the semitone row, so the second oscillator ends at 64, 71 or 76:
            // in unison, a fifth up or an octave up.
            set ("Osc2Semitone", 64 + interval);
        }
        set ("Osc2Detune", range (4, 16));
        set ("OscBalance", 48 + r (33));
        set ("SuboscillatorVolume", range (0, 25));
        set ("SuboscillatorShape", r (100) > 69 ? 1 : 0);
        set ("NoiseVolume", range (0, 12));
        set ("NoiseColor", 39 + r (50));
        set ("RingmodulatorVolume", range (0, 20));
        set ("Osc3Mode", 1 + r (5));
        set ("Osc3Volume", range (0, 25));
        // The coin's true side is the unison and its false side the octave. Swapping them would
        // keep the number of draws but give the other pitch for every seed.
        set ("Osc3Semitone", coin() ? 64 : 76);
        set ("SaturationCurve", 1 + r (6));
        set ("OscMainvolume", 75 + r (40));
        set ("UnisonMode", 2);
        set ("UnisonDetune", 20 + r (50));
        set ("UnisonPanSpread", 60 + r (68));
        set ("Filter1Mode", 0);
        set ("Filter2Mode", 0);
        set ("FilterRouting", 0);
        set ("Cutoff", range (60, 95));
        set ("Filter1Resonance", range (45, 85));
        set ("Filter1EnvAmt", range (35, 70));
        set ("Filter2CutoffLink", 1);
        set ("OffsetForFilterlink", 52 + r (24));
        set ("Flt1EnvamtVelocity", 64 + r (30));
        set ("AmpEnvAttack", range (0, 8));
        set ("AmpEnvDecay", range (45, 75));
        set ("AmpEnvSustain", range (60, 110));
        set ("AmpEnvRelease", range (22, 42));
        set ("FilterEnvAttack", range (0, 10));
        set ("FilterEnvDecay", range (30, 60));
        set ("FilterEnvSustain", range (20, 60));
        set ("FilterEnvRelease", range (22, 42));
        set ("AmpVelocity", 74 + r (40));
        set ("Assign1Source", 3);
        set ("Assign1Destination", 24);
        set ("Assign1Amount", 84 + r (35));
        set ("ChorusType", 1 + r (4));
        set ("ChorusMix", range (15, 50));
        set ("ChorusRate", 30 + r (50));
        set ("ChorusDepth", 20 + r (60));
        set ("PhaserMix", range (10, 40));
        set ("PhaserRate", 20 + r (50));
        set ("DelayMode", 1 + r (5));
        set ("DelaySend", range (25, 65));
        set ("DelayFeedback", 30 + r (55));
        set ("DelayClock", 3 + r (5));
        set ("DelayColor", 44 + r (40));
        set ("ReverbMode", 1);
        set ("ReverbSend", range (15, 45));
        set ("ReverbType", r (4));
        set ("ReverbTime", 40 + r (70));
        set ("ReverbDamping", 20 + r (70));
        set ("DistortionCurve", 1 + r (8));
        set ("DistortionIntensity", range (15, 50));
        set ("PatchDistortionMix", 70 + r (58));
        // The deciding draw is always made, the two inside only when it is below 35. A patch that
        // skips them therefore leaves two fewer draws before the rows that follow, and both rows
        // stay at their defaults.
        if (r (100) < 35)
        {
            set ("CharacterType", r (9));
            set ("BassIntensity", 20 + r (60));
        }
        set ("PatchVolume", 96);
        set ("PunchIntensity", 0);
        // A result below 70 leads to a second draw and a key mode of 1 to 4; otherwise the row is
        // 0 and one draw fewer is used.
        set ("KeyMode", r (100) < 70 ? 1 + r (4) : 0);
        set ("PortamentoTime", 25 + r (35));
        set ("ArpMode", 1 + r (6));
        set ("ArpClock", 4 + r (3));
        set ("ArpOctaveRange", r (3));
        set ("ArpNoteLength", 40 + r (60));
        // The two comparisons face opposite ways but each passes for 40 results in 100: 60 to 99
        // here, 0 to 39 for the swing. Turning one round would keep the odds and still change the
        // patch of a given seed.
        set ("ArpPatternSelct", r (100) > 59 ? 2 + r (62) : 1);
        set ("ArpSwing", r (100) <= 39 ? 20 + r (60) : 0);

        // Every other row keeps its default; a written value is clamped to
        // its row and a list row holds its offset from the minimum.
        std::vector<float> want (defs.size());
        for (size_t i = 0; i < defs.size(); ++i)
            want[i] = (float) defs[i].defaultValue;
        // Values are laid over the defaults in list order, so a row listed twice would end with
        // its later value.
        for (const auto& [id, v] : expected)
        {
            const int i = findPatchParameterIndex (id);
            ASSERT_GE (i, 0) << id;
            want[(size_t) i] = (float) v;
        }
        for (size_t i = 0; i < defs.size(); ++i)
        {
            const auto& row = defs[i];
            // The clamp works on the raw value and must come before the minimum is subtracted. In
            // a choice row from 1 to 6, a raw 9 becomes 6 and is stored as 5; subtracting first
            // would give 8 and clamp to 6.
            const float v = juce::jlimit ((float) row.minValue, (float) row.maxValue, want[i]);
            want[i] = row.kind == PatchParameterKind::choice ? v - (float) row.minValue : v;
        }
        const auto got = valuesOf (p);
        for (size_t i = 0; i < defs.size(); ++i)
            EXPECT_EQ (got[i], want[i]) << defs[i].id;

        // The number is drawn in its own statement, before the word. Folding both draws into the
        // expression below would leave their order to the compiler.
        const int number = 10 + r (89);
        const char* const words[] = { "Tidal",   "Lagoon", "Drift",    "Reef",   "Saline", "Current",  "Fathom",
                                      "Azure",   "Kelp",   "Undertow", "Cove",   "Shoal",  "Brine",    "Glacier",
                                      "Abyssal", "Coral",  "Marine",   "Vapour", "Brim",   "Deepwater" };
        EXPECT_EQ (name, juce::String (words[r (20)]) + " Psy Lead " + juce::String (number));
        EXPECT_EQ (generator.nextInt(), rr.nextInt()) << "the same number of draws";
    }
}

TEST (WavelornGenerator, KindsSoundLikeThemselvesAndSuperRandomKeepsTheSteps)
{
    const auto& defs = getPatchParameterDefs();
    WavelornProcessor p;
    juce::Random r (1234);
    generatePatchOfKind (p.parameters, 0, r); // Bass: one octave down, no arpeggiator
    auto v = valuesOf (p);
    // 52 is twelve semitones below the centre value of 64.
    EXPECT_EQ (v[(size_t) findPatchParameterIndex ("Osc1Semitone")], 52.0f);
    EXPECT_EQ (v[(size_t) findPatchParameterIndex ("ArpMode")], 0.0f);
    EXPECT_GE (v[(size_t) findPatchParameterIndex ("Cutoff")], 40.0f);
    EXPECT_LE (v[(size_t) findPatchParameterIndex ("Cutoff")], 62.0f);
    EXPECT_EQ (v[(size_t) findPatchParameterIndex ("Filter2CutoffLink")], 1.0f);

    // The patch plays an octave below the key (A5 gives oscillator 1 at
    // 440 Hz), and its sub oscillator another octave down sets the period.
    p.prepareToPlay (48000.0, 256);
    // Key 81 is 880 Hz. The octave down makes that 440 Hz and the sub oscillator halves it again,
    // so the measured period belongs to 220 Hz.
    EXPECT_NEAR (fundamentalOf (play (p, 9600, 81), 48000.0), 220.0, 3.0);

    // Step rows are compared with their defaults further down, not with what they held before, so
    // a value written here must not survive the randomizing.
    setParameter (p, "Step3Velocity", 30.0f);
    juce::Random s (77);
    randomizeAllParameters (p.parameters, s);
    v = valuesOf (p);
    int moved = 0;
    for (size_t i = 0; i < defs.size(); ++i)
    {
        const juce::String name (defs[i].name), id (defs[i].id);
        // The default is brought into the form in which captured values are held, otherwise a
        // choice row with a minimum other than 0 would count as moved while still at its default.
        const float def = (float) (defs[i].kind == PatchParameterKind::choice ? defs[i].defaultValue - defs[i].minValue
                                                                              : defs[i].defaultValue);
        // Step rows are known by the start of their display name, soft-knob rows by the start of
        // their id, so renaming either kind of row affects which branch it takes.
        if (name.startsWith ("Step ") || id.startsWith ("SoftKnob"))
            EXPECT_EQ (v[i], def) << id;
        else
            moved += v[i] != def ? 1 : 0;
    }
    // A random value can happen to land on the default, so the test asks for a large number of
    // moved rows and not for all of them.
    EXPECT_GT (moved, 200);
}

TEST (WavelornGenerator, APatchForLockedNotesLeavesTheGlobalRows)
{
    WavelornProcessor p;
    // These values are written first so that the comparison below would notice the generator
    // drawing new ones or putting the rows back to their defaults.
    setParameter (p, "ArpMode", 3.0f);
    setParameter (p, "KeyMode", 2.0f);
    const auto before = valuesOf (p);
    juce::Random r (3);
    generatePatchOfKind (p.parameters, 2, r, true); // Acid Bass: arpeggiator and key mode drawn
    const auto after = valuesOf (p);
    // The rows are taken from the scope table, not from a list written here, so a parameter that
    // is later given the global scope is covered without changing the test.
    for (const int i : parametersOfScope ((int) ParameterScope::global))
        EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << getPatchParameterDefs()[(size_t) i].id;
    // Without this check a generator that wrote nothing at all would pass the loop above.
    EXPECT_NE (after, before);
}

TEST (WavelornGenerator, TheHostsRandomPresetRecordRollsNamesAndSaves)
{
    const auto* g = ::brimvale::plugins::randompreset::findPresetGenerator ("wavelorn");
    ASSERT_NE (g, nullptr);
    const auto& lists = ::brimvale::plugins::randompreset::getPresetLists (*g);
    EXPECT_EQ (lists.kinds.size(), 34);
    // Index 32 is "Anything", so a host that makes no choice gets a random character and not
    // "Super Random".
    EXPECT_EQ (lists.defaultKind, 32);
    EXPECT_TRUE (lists.genres.isEmpty());
    EXPECT_EQ (lists.engines, juce::StringArray ({ "Native", "Original" }));
    EXPECT_EQ (lists.defaultEngine, 0);

    WavelornProcessor a, b;
    NoteLayer layer;
    layer.number = 1;
    layer.notes.set (60);
    // Layer values are keyed by row index. Processor a gets this layer and b does not, so the
    // comparison of the two after rolling also shows that earlier state has no influence on the
    // result.
    layer.values[findPatchParameterIndex ("Cutoff")] = 10.0f;
    a.noteLayers.setLayers ({ layer });
    // The arguments after the processor are kind, genre, engine and seed. A negative kind is taken
    // as 0 here, unlike in generatePatchOfKind, where a kind out of range draws a character.
    const auto nameA = g->roll (a, -5, 0, 1, 42u);
    const auto nameB = g->roll (b, 0, 0, 1, 42u);
    EXPECT_EQ (nameA, nameB) << "kind -5 rolls as Bass";
    EXPECT_EQ (valuesOf (a), valuesOf (b));
    EXPECT_TRUE (a.isOriginalEngine());
    EXPECT_TRUE (a.noteLayers.getLayers().empty()) << "a rolled patch replaces the layers";
    EXPECT_TRUE (juce::StringArray::fromTokens (nameA, " ", "").contains ("Bass")) << nameA;

    const auto wildName = g->roll (b, 33, 1, 0, 7u); // the genre plays no part
    // Processor b was last rolled with engine 1, so engine 0 has to switch it back to "Native" and
    // not merely leave it alone.
    EXPECT_FALSE (b.isOriginalEngine());
    EXPECT_FALSE (wildName.contains ("Patch"));

    juce::MemoryBlock saved;
    // The saved block is JSON text. Saving and parsing are both asserted because the name is read
    // from the parsed result.
    ASSERT_TRUE (g->save (b, "", saved));
    juce::var preset;
    ASSERT_TRUE (parseJsonBounded (saved.toString(), preset));
    EXPECT_EQ (preset.getProperty ("name", {}).toString(), "Random");

    // A processor of another type, with just enough overridden to be created. The record's
    // functions accept any AudioProcessor, so they have to recognise one that is not Wavelorn's;
    // save then reports false.
    struct Other : juce::AudioProcessor
    {
        const juce::String getName() const override { return "Other"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } other;
    EXPECT_EQ (g->roll (other, 0, 0, 0, 1u), "");
    juce::MemoryBlock none;
    EXPECT_FALSE (g->save (other, "x", none));
}

TEST (WavelornGenerator, FactoryTemplatesNameRealParametersInRangeAndApplyInOrder)
{
    const auto& templates = getFactoryTemplates();
    ASSERT_EQ (templates.size(), 42u);
    juce::StringArray runs;
    std::set<juce::String> ids;
    for (const auto& t : templates)
    {
        // A category is noted only where it differs from the one before. Templates of one category
        // must therefore stand together: a stray pad after the basses would add "Pads" a second
        // time and break the comparison below.
        if (runs.isEmpty() || runs[runs.size() - 1] != t.category)
            runs.add (t.category);
        std::set<juce::String> named;
        for (const auto& [id, value] : t.values)
        {
            const auto* row = findPatchParameterRow (id);
            ASSERT_NE (row, nullptr) << t.name << ": " << id;
            // Template values for choice rows are already offsets, so a row from 1 to 6 allows 0
            // to 5. Other rows hold the raw value and keep their own minimum and maximum.
            const int top = row->kind == PatchParameterKind::choice ? row->maxValue - row->minValue : row->maxValue;
            const int bottom = row->kind == PatchParameterKind::choice ? 0 : row->minValue;
            EXPECT_GE (value, bottom) << t.name << ": " << id;
            EXPECT_LE (value, top) << t.name << ": " << id;
            named.insert (id);
            ids.insert (id);
        }
        // The set holds an id once however often the template lists it, so the count is 1 or 0 and
        // a repeated parameter does not fail here.
        for (const char* id : { "Cutoff", "AmpEnvAttack", "AmpEnvSustain", "AmpEnvRelease" })
            EXPECT_EQ (named.count (id), 1u) << t.name << " sets " << id;
    }
    EXPECT_EQ (runs, juce::StringArray ({ "Pads", "Basses", "Psytrance", "Leads", "Plucks", "Bells", "Keys", "Strings",
                                          "Flutes", "Digital", "Noise FX", "Arps" }));
    EXPECT_EQ (ids.size(), 87u) << "different parameters over all templates";

    // Each template in its place, with the number of values it sets.
    const std::pair<const char*, size_t> counts[] = {
        { "Warm Analogue Pad", 23 }, { "Glass Bloom Pad", 20 }, { "Dark Choir Pad", 15 }, { "Hyper Saw Pad", 16 },
        { "Deep Sub", 16 }, { "Reese Bass", 15 }, { "Acid Squelch", 17 }, { "FM Growl Bass", 17 },
        { "Pluck Bass", 14 }, { "Psy Rolling Bass", 19 }, { "Screaming Psy Lead", 26 },
        { "Morphing Formant Lead", 19 }, { "Acid Zap", 18 }, { "Gated Psy Stab", 16 }, { "Alien Talk", 19 },
        { "Hoover Stab", 19 }, { "Classic Saw Lead", 18 }, { "Square Whistle Lead", 15 }, { "PWM Lead", 13 },
        { "Sync Lead", 15 }, { "Nylon Pluck", 15 }, { "Digital Pluck", 15 }, { "Glass Bell", 16 },
        { "Tubular Bell", 13 }, { "Music Box", 11 }, { "Electric Piano", 19 }, { "Clav", 17 }, { "Organ", 14 },
        { "Ensemble Strings", 17 }, { "Brass Section", 15 }, { "Soft Flute", 14 }, { "Pan Whistle", 15 },
        { "Wavetable Sweep", 13 }, { "FM Seventh Stack", 16 }, { "Bit Crushed Stab", 16 }, { "Ring Mod Metal", 14 },
        { "White Noise Sweep", 14 }, { "Wind", 16 }, { "Riser", 16 }, { "Atomized Glitch", 12 },
        { "Classic Up Arp", 20 }, { "Psy Gate Sequence", 19 }
    };
    // The loop indexes both lists with the same i, so their lengths have to agree before it
    // starts.
    ASSERT_EQ (std::size (counts), templates.size());
    for (size_t i = 0; i < templates.size(); ++i)
    {
        // The names are C strings, so the text is compared and not the pointers.
        EXPECT_STREQ (templates[i].name, counts[i].first) << i;
        // The number counts entries, not different parameters: an id that a template lists twice
        // counts twice.
        EXPECT_EQ (templates[i].values.size(), counts[i].second) << counts[i].first;
    }

    // Applied in order: the second FilterBankMix wins; unlisted rows are defaults.
    WavelornProcessor p;
    // Lfo3Rate is not among this template's values. Writing it first shows that applying a
    // template resets the rows it does not list, so nothing of the previous patch is left over.
    setParameter (p, "Lfo3Rate", 5.0f);
    const auto it = std::find_if (templates.begin(), templates.end(),
                                  [] (const FactoryTemplate& t) { return juce::String (t.name) == "Screaming Psy Lead"; });
    ASSERT_NE (it, templates.end());
    applyFactoryTemplate (*it, p.parameters);
    const auto v = p.noteLayers.captureValues();
    EXPECT_EQ (v[(size_t) findPatchParameterIndex ("FilterBankMix")], 80.0f);
    EXPECT_EQ (v[(size_t) findPatchParameterIndex ("Lfo3Rate")], (float) findPatchParameterRow ("Lfo3Rate")->defaultValue);
}
