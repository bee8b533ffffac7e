// The genre preset library, the preset patch builder and its blocks, and the
// genre preset generator.

#include "GeneratorTestSupport.h"
#include "SignalTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "generators/GenrePresetGenerator.h"
#include "generators/GenrePresetLibrary.h"
#include "generators/PresetPatchBuilder.h"
#include "tools/genrepresets/PresetLoudness.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

namespace brimvale::presets
{
// The declaration is written out here so the test can measure the raw text with strlen. A const
// pointer at namespace scope has internal linkage by default, so extern is what lets this name
// refer to a definition in another source file.
extern const char* const genrePresetText;
}

using namespace brimvale;
using namespace brimvale::presets;
using brimvale::test::ofType;
using brimvale::test::patchText;
using brimvale::test::renderChord;

namespace
{
// Records a failure showing the text when it does not parse to an object or an array, then returns
// the value anyway. It uses EXPECT because the ASSERT macros need a function returning void.
juce::var parse (const juce::String& json)
{
    auto v = juce::JSON::parse (json);
    EXPECT_TRUE (v.isObject() || v.isArray()) << json;
    return v;
}

// Runs the preset builder on a hand-written record through the same buildGeneratedPatch entry the
// library presets use, so a test can try values the library does not hold. Seed 0 leaves the
// stored values unvaried. The context refers to the processor and lives just for the callback, so
// nothing may keep it afterwards.
juce::String buildRecord (BrimvaleZuzaderAudioProcessor& p, const juce::var& record, std::uint32_t seed = 0)
{
    return p.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& q) {
        PresetPatchContext context (q, record, seed);
        juce::String label;
        return buildPresetPatch (context, label);
    });
}

// Expects exactly one module of the type. With several it reports the count and still returns the
// first, and with none it returns null. The helpers below accept null, so a test can go on to its
// other checks after a missing module.
ModuleInstance* single (BrimvaleZuzaderAudioProcessor& p, const juce::String& type)
{
    auto found = ofType (p, type);
    EXPECT_EQ (found.size(), 1u) << type;
    return found.empty() ? nullptr : found.front();
}

// The value for a missing module lies far outside the knob values these tests expect, so the
// comparison fails with a recognisable number instead of dereferencing null.
float knob (const ModuleInstance* m, const juce::String& id) { return m != nullptr ? m->module->getKnobValue (id) : -12345.0f; }

// Turns a choice knob into the text of its selected option, so tests need not know option
// positions. The knob holds the option index as a float, hence the rounding. If the parameter is
// unknown or the index falls outside 0 to size - 1, the bare number comes back as text and shows
// up in the failure message.
juce::String choice (const ModuleInstance* m, const juce::String& id)
{
    if (m == nullptr)
        return "<none>";
    auto* info = m->info->findParam (id);
    const int i = (int) std::lround (m->module->getKnobValue (id));
    return info != nullptr && juce::isPositiveAndBelow (i, info->options.size()) ? info->options[i] : juce::String (i);
}

// Looks for one exact, directed cable: module ids and socket names must match at both ends, and a
// route through another module does not count. A null end gives false, so a check that a cable is
// absent should get its modules from single, which reports a missing one itself.
bool cabled (BrimvaleZuzaderAudioProcessor& p, const ModuleInstance* from, const juce::String& fromPort,
             const ModuleInstance* to, const juce::String& toPort)
{
    if (from == nullptr || to == nullptr)
        return false;
    for (auto& c : p.cables)
        if (c.fromModule == from->id && c.fromSocket == fromPort && c.toModule == to->id && c.toSocket == toPort)
            return true;
    return false;
}

// Every twentieth preset of each genre's listing: a sample across genres and
// roles, chosen without naming presets (all 265: brimvale-genre-presets --check).
std::vector<GenrePresetEntry> samplePresets()
{
    std::vector<GenrePresetEntry> sample;
    for (int genre = 0; genre < getGenreNames().size(); ++genre)
    {
        const auto list = listGenrePresets (genre);
        // The step starts at the first entry, so a genre with at least one preset adds at least
        // one. With 62, 71, 54 and 78 presets the genres give 4, 4, 3 and 4 entries, 15 in total;
        // 62, for example, gives positions 0, 20, 40 and 60.
        for (size_t i = 0; i < list.size(); i += 20)
            sample.push_back (list[i]);
    }
    return sample;
}
} // namespace

//==============================================================================
TEST (GenrePresetLibrary, HoldsTheGenresAndRolesInOrder)
{
    const auto& library = getGenrePresetLibrary();
    ASSERT_EQ (library.size(), 265);

    // The four counts add up to the 265 records checked above, and each row of the role table adds
    // up to its genre's count. A preset that is added, removed or moved to another role has to be
    // changed in the tables to match.
    const int perGenre[] = { 62, 71, 54, 78 };
    const int perRole[4][12] = { { 5, 13, 10, 3, 1, 10, 7, 1, 2, 0, 3, 7 },
                                 { 23, 18, 2, 0, 4, 2, 8, 0, 4, 6, 3, 1 },
                                 { 5, 8, 0, 15, 9, 1, 0, 0, 2, 4, 1, 9 },
                                 { 22, 4, 9, 1, 1, 0, 5, 1, 10, 6, 10, 9 } };
    // The role order gives the columns of perRole their meaning, so reordering the roles means
    // reordering those columns too.
    const auto& roles = getGenreRoleOrder();
    for (int genre = 0; genre < 4; ++genre)
    {
        const auto list = listGenrePresets (genre);
        ASSERT_EQ ((int) list.size(), perGenre[genre]);
        int counts[12] = {};
        // Starting at -1 lets the first entry pass the order check and skip the name comparison,
        // which reads list[i - 1] and would otherwise reach before the start of the list.
        int previousRole = -1;
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto& e = list[i];
            const int role = roles.indexOf (e.cat);
            ASSERT_GE (role, 0) << e.name;
            // Roles may repeat or move forward but not go back, which keeps the presets of one
            // role in a single run. Within a run the names must strictly increase in natural
            // order, so a duplicate name fails as well.
            ASSERT_GE (role, previousRole) << e.name;
            if (role == previousRole)
                EXPECT_LT (list[i - 1].name.compareNatural (e.name), 0) << e.name;
            previousRole = role;
            ++counts[role];
            // Rebuilds the name from genre, role and a running number padded to two digits. The
            // third entry of a role must end in 03, so a gap or a repeated number in the numbering
            // fails here.
            EXPECT_EQ (e.name, getGenreNames()[genre] + " " + e.cat + " " + juce::String (counts[role]).paddedLeft ('0', 2));
            // The entry's index must lead back to the record it was listed from. The listing is in
            // role order while the library array is not, so the position in the list cannot stand
            // in for the index.
            EXPECT_EQ (library[e.index].getProperty ("name", {}).toString(), e.name);
        }
        for (int r = 0; r < 12; ++r)
            EXPECT_EQ (counts[r], perRole[genre][r]) << getGenreNames()[genre] << " " << roles[r];
    }

    const auto dubTechno = listGenrePresets (2);
    // Genre 2 shows the order on real names: its 5 Bass presets take positions 0 to 4, so position
    // 5 is the first Pad, and the last of its 9 FX presets closes the list.
    ASSERT_EQ (dubTechno.size(), 54u);
    EXPECT_EQ (dubTechno.front().name, "Dub Techno Bass 01");
    EXPECT_EQ (dubTechno[5].name, "Dub Techno Pad 01");
    EXPECT_EQ (dubTechno.back().name, "Dub Techno FX 09");
    // Valid genres run from 0 to 3. The values just outside that range give an empty list rather
    // than an error.
    EXPECT_TRUE (listGenrePresets (-1).empty());
    EXPECT_TRUE (listGenrePresets (4).empty());

    // The array itself: by genre, then role name in byte order, then name.
    EXPECT_EQ (library[0].getProperty ("name", {}).toString(), "Ambient Arp 01");
    // The two written-out records keep their own trims.
    for (const auto& [name, trim] : { std::pair<const char*, double> { "Ambient Arp 01", 0.263 },
                                      std::pair<const char*, double> { "Ambient Bass 01", 0.653 } })
    {
        // The init-capture name = name is needed because C++17 does not let a lambda capture a
        // structured binding directly.
        const auto at = std::find_if (library.begin(), library.end(),
                                      [name = name] (const juce::var& r) { return r["name"].toString() == name; });
        ASSERT_NE (at, library.end()) << name;
        EXPECT_DOUBLE_EQ ((double) (*at)["trim"], trim) << name;
    }
    for (int i = 1; i < library.size(); ++i)
    {
        // Joins the three sort fields into one string, so a single comparison covers them in order
        // of importance. Genre is one digit, 0 to 3, so text order agrees with numeric order. The
        // comparison is strict, which also rules out two records with the same genre, role and
        // name.
        const auto key = [&library] (int k) {
            const auto& r = library[k];
            return juce::String ((int) r["genre"]) + "|" + r["cat"].toString() + "|" + r["name"].toString();
        };
        EXPECT_LT (key (i - 1).compare (key (i)), 0) << key (i);
    }
}

// What the library holds, walked record by record: the text's size, how many
// records carry each kind of source, the span of every value, and two records
// given whole.
TEST (GenrePresetLibrary, HoldsItsRecordsFiguresAndSpans)
{
    const auto& library = getGenrePresetLibrary();
    ASSERT_EQ (library.size(), 265);
    // Pins the exact byte length of the embedded text, so adding or removing even one space needs
    // a new figure here. strlen counts up to the first zero byte.
    EXPECT_EQ (std::strlen (genrePresetText), (size_t) 278434);

    // The walk below fills three tables: how often something occurs, the lowest and highest value
    // seen under a key, and the set of words seen under a key. Nothing is compared with the
    // expected tables until the walk is over.
    std::map<std::string, int> counts;
    std::map<std::string, std::pair<double, double>> spans;
    std::map<std::string, std::set<std::string>> texts;
    // Folds one number into the running low and high of its key. The first value seeds both ends,
    // so a range such as 13 to 10724.9 is not dragged down to 0. A missing property reads as void
    // and fails the type check, which makes this a presence check too.
    const auto span = [&spans] (const std::string& key, const juce::var& v) {
        EXPECT_TRUE (v.isInt() || v.isInt64() || v.isDouble()) << key;
        const double d = (double) v;
        auto [at, added] = spans.try_emplace (key, d, d);
        at->second = { std::min (at->second.first, d), std::max (at->second.second, d) };
    };
    const auto text = [&texts] (const std::string& key, const juce::var& v) {
        EXPECT_TRUE (v.isString()) << key;
        texts[key].insert (v.toString().toStdString());
    };
    // Serves both the amplitude envelope and envelopes used as modulation sources, so their values
    // share one set of spans. The three curve values go under one key. A failed ASSERT in here
    // leaves just the lambda, and the walk continues with the next value.
    const auto envelope = [&] (const juce::var& env) {
        ASSERT_TRUE (env.isObject());
        for (const char* k : { "delay", "attack", "hold", "decay", "release" })
            span (std::string ("env.") + k, env[k]);
        span ("env.sustain", env["sustain"]);
        for (const char* k : { "ac", "dc", "rc" })
            span ("env.curve", env[k]);
    };
    // A spectrum is a flat list of level and phase pairs, so its length must be even: levels sit
    // at even positions and phases at odd ones. The span records the number of values, so 4 to 128
    // values means 2 to 64 pairs.
    const auto spectrum = [&] (const juce::var& values) {
        ASSERT_TRUE (values.isArray());
        const auto& a = *values.getArray();
        EXPECT_EQ (a.size() % 2, 0);
        span ("spectrum.values", a.size());
        for (int k = 0; k < a.size(); ++k)
        {
            EXPECT_TRUE (a[k].isInt()) << k;
            span (k % 2 == 0 ? "spectrum.level" : "spectrum.phase", a[k]);
        }
    };
    // A rate needs at least one of the three spellings. A record may carry two, as the div and
    // beats of the arp record below do.
    const auto rate = [&] (const juce::var& src) {
        EXPECT_TRUE (src.hasProperty ("div") || src.hasProperty ("beats") || src.hasProperty ("hz"));
    };

    for (auto& p : library)
    {
        SCOPED_TRACE (p["name"].toString().toStdString());
        // Adding 0 for the other presets still creates the key. The comparison is made on doubles,
        // so 8 and 8.0 in the text count alike.
        counts["poly 8"] += (double) p["poly"] == 8.0 ? 1 : 0;
        span ("poly", p["poly"]);
        span ("glide", p["glide"]);
        span ("gain", p["gain"]);
        span ("trim", p["trim"]);
        span ("genre", p["genre"]);
        span ("serial", p["serial"]);
        // This has to be an ASSERT, because the loop below dereferences getArray, which is null
        // for anything but an array.
        ASSERT_TRUE (p["osc"].isArray());
        span ("sources", p["osc"].size());

        // Noise can be stored in two ways: as this separate block beside the sources, or as an
        // entry inside the source list, handled below. Both feed the same volume span and the same
        // set of destinations, but they are counted apart, 46 and 9.
        if (p.hasProperty ("noise"))
        {
            counts["noise"] += 1;
            counts["noise " + p["noise"]["type"].toString().toStdString()] += 1;
            span ("osc.vol", p["noise"]["vol"]);
            text ("dest", p["noise"]["dest"]);
        }
        for (auto& o : *p["osc"].getArray())
        {
            span ("osc.i", o["i"]);
            span ("osc.vol", o["vol"]);
            text ("dest", o["dest"]);
            // A noise entry in the source list has no tuning, unison or waveform keys, so the walk
            // leaves it before those are read. Without the continue, the missing values would fail
            // as non-numbers.
            if (o.hasProperty ("noise"))
            {
                counts["osc noise"] += 1;
                text ("osc.noise", o["noise"]);
                continue;
            }
            for (const char* k : { "tr", "fine", "uni", "det", "spread", "blend", "pan" })
                span (std::string ("osc.") + k, o[k]);
            // Comparing the two flags for inequality demands exactly one of them: a source has
            // either a shape position or a spectrum A. The expected counts of 287 and 152
            // therefore cover the sources that are not noise.
            EXPECT_NE (o.hasProperty ("shape"), o.hasProperty ("A"));
            if (o.hasProperty ("shape"))
            {
                counts["osc shape"] += 1;
                span ("osc.shape", o["shape"]);
            }
            if (o.hasProperty ("A"))
            {
                counts["osc A"] += 1;
                spectrum (o["A"]);
            }
            if (o.hasProperty ("B"))
            {
                counts["osc B"] += 1;
                // A second spectrum without a first has no meaning in a record, so B requires A.
                EXPECT_TRUE (o.hasProperty ("A"));
                spectrum (o["B"]);
            }
            if (o.hasProperty ("wm"))
            {
                text ("osc.wm", o["wm"]);
                span ("osc.wa", o["wa"]);
            }
            if (o.hasProperty ("fm"))
            {
                counts["osc fm"] += 1;
                EXPECT_TRUE (o["fm"].hasProperty ("src") && o["fm"].hasProperty ("depth"));
            }
        }

        ASSERT_TRUE (p["flt"].isArray());
        // There are two filter slots even when a filter is not used. An unused slot holds null,
        // which JUCE reads back as a void value, and the loop below skips it. This keeps the
        // position in the list equal to the filter number.
        EXPECT_EQ (p["flt"].size(), 2);
        for (auto& f : *p["flt"].getArray())
        {
            if (f.isVoid())
                continue;
            text ("flt.kind", f["kind"]);
            for (const char* k : { "cut", "res", "drive", "kt" })
                span (std::string ("flt.") + k, f[k]);
            // Ties the key to the kind in both directions: a formant filter must have a vowel, and
            // another kind must not.
            EXPECT_EQ (f.hasProperty ("vowel"), f["kind"].toString() == "formant");
            if (f.hasProperty ("vowel"))
                span ("flt.vowel", f["vowel"]);
        }

        envelope (p["amp"]);
        for (auto& m : *p["mods"].getArray())
        {
            text ("mod.dst", m["dst"]);
            // A modulation names its target by number under one of two keys: f picks a filter for
            // cutoff, o picks a source for the other destinations. Carrying both, or the wrong
            // one, fails here.
            EXPECT_EQ (m.hasProperty ("f"), m["dst"].toString() == "cut");
            EXPECT_EQ (m.hasProperty ("o"), m["dst"].toString() != "cut");
            span ("mod.amt", m["amt"]);
            EXPECT_TRUE (m["bip"].isBool());
            const auto& src = m["src"];
            text ("mod.src", src["kind"]);
            // The last branch takes whatever is neither lfo nor rnd as an envelope. The kind was
            // recorded just above, so a new word would also show up in the comparison of the
            // mod.src set at the end.
            if (src["kind"].toString() == "lfo")
            {
                text ("lfo.shape", src["shape"]);
                rate (src);
            }
            else if (src["kind"].toString() == "rnd")
            {
                text ("rnd.mode", src["mode"]);
                rate (src);
            }
            else
                envelope (src["env"]);
        }

        for (auto& x : *p["fx"].getArray())
        {
            text ("fx", x["t"]);
            if (x["t"].toString() == "dist")
                text ("dist.kind", x["kind"]);
            if (x["t"].toString() == "delay")
            {
                text ("delay.style", x["style"]);
                // A delay time is either a tempo division or a time in milliseconds, not both and
                // not neither. Two delays in the library use milliseconds.
                EXPECT_NE (x.hasProperty ("div"), x.hasProperty ("ms"));
                counts["delay ms"] += x.hasProperty ("ms") ? 1 : 0;
            }
        }
    }

    const std::pair<const char*, int> expectedCounts[] = {
        { "poly 8", 186 }, { "noise", 46 },   { "noise white", 45 }, { "noise pink", 1 },  { "osc shape", 287 },
        { "osc A", 152 },  { "osc B", 9 },    { "osc noise", 9 },    { "osc fm", 35 },     { "delay ms", 2 },
    };
    // operator[] gives 0 for a key the walk did not meet, so a kind that vanished from the library
    // fails as a wrong count.
    for (auto& [key, n] : expectedCounts)
        EXPECT_EQ (counts[key], n) << key;

    struct Span
    {
        const char* key;
        double low, high;
    };
    // These are the ranges the library really reaches, not the limits the builder enforces. They
    // are compared without tolerance, so a preset that sets a new extreme needs its figure here. A
    // level of -999 is the value parseSpectrum turns into silence.
    const Span expectedSpans[] = {
        { "poly", 1, 32 },           { "glide", 0, 443.5 },         { "gain", 0.689, 1.169 },
        { "trim", 0.07, 58.626 },    { "genre", 0, 3 },             { "serial", 0, 2 },
        { "sources", 0, 3 },         { "osc.i", 1, 3 },             { "osc.vol", 0, 1 },
        { "osc.tr", -48, 48 },       { "osc.fine", -100, 54 },      { "osc.uni", 1, 16 },
        { "osc.det", 0, 200 },       { "osc.spread", 25, 100 },     { "osc.blend", 80, 100 },
        { "osc.pan", -100, 10 },     { "osc.shape", 0, 75 },        { "osc.wa", 0, 100 },
        { "spectrum.values", 4, 128 }, { "spectrum.level", -999, 0 }, { "spectrum.phase", -180, 179 },
        { "env.sustain", 0, 100 },   { "env.curve", -20, 17.42 },   { "flt.cut", 13, 10724.9 },
        { "flt.res", 0, 1 },         { "flt.drive", 0, 20 },        { "flt.kt", -1, 1 },
        { "flt.vowel", 50, 100 },    { "mod.amt", -60.752, 96 },
    };
    for (auto& s : expectedSpans)
    {
        EXPECT_EQ (spans[s.key].first, s.low) << s.key;
        EXPECT_EQ (spans[s.key].second, s.high) << s.key;
    }
    // Envelope times are checked just for not being negative; their upper ends are left open.
    for (const char* key : { "env.delay", "env.attack", "env.hold", "env.decay", "env.release" })
        EXPECT_GE (spans[key].first, 0.0) << key;

    using Texts = std::set<std::string>;
    // Whole sets are compared, so the test fails both when a record uses a new word and when the
    // last record using a listed word goes away. A new word also needs handling in the builder.
    const std::pair<const char*, Texts> expectedTexts[] = {
        { "dest", { "f1", "f2", "both", "direct" } },
        { "osc.noise", { "white", "pink" } },
        { "osc.wm", { "Bend", "Pulse", "Quantize", "Sync", "Formant" } },
        { "flt.kind", { "lp12", "lp24", "bp", "hp12", "hp24", "notch", "comb", "formant", "ladder24", "ladderhp24" } },
        { "mod.dst", { "cut", "level", "pitch", "pan", "shape" } },
        { "mod.src", { "lfo", "env", "rnd" } },
        { "lfo.shape", { "Triangle", "Saw Down" } },
        { "rnd.mode", { "Smooth", "Random", "Steps", "Sine" } },
        { "fx", { "chorus", "dist", "eq", "reverb", "comp", "delay", "phaser", "flanger" } },
        { "dist.kind", { "SoftClip", "HardClip", "DownSample", "SineFold", "LinFold", "BitCrush" } },
        { "delay.style", { "Mono", "PingPong", "Stereo" } },
    };
    for (auto& [key, values] : expectedTexts)
        EXPECT_EQ (texts[key], values) << key;

    // Two records whole, every key in its written order.
    const auto record = [&library] (const juce::String& name) {
        for (auto& r : library)
            if (r["name"].toString() == name)
                return r;
        return juce::var();
    };
    const char* const arp = R"({"name":"Ambient Arp 01","genre":0,"cat":"Arp","poly":8,"glide":0,"gain":1.0,"osc":[
        {"i":1,"vol":1.0,"tr":0,"fine":0.0,"uni":3,"det":3.9,"spread":100,"blend":80,"pan":0,"dest":"f1","shape":50.0},
        {"i":2,"vol":0.0,"tr":0,"fine":0.0,"uni":3,"det":6.3,"spread":100,"blend":80,"pan":0,"dest":"f2","shape":75.0}],
        "flt":[{"kind":"lp12","cut":138.1,"res":0.382,"drive":0.0,"kt":0.0},{"kind":"lp12","cut":550.5,"res":0.676,"drive":0.0,"kt":0.0}],
        "serial":0,"amp":{"delay":0.0,"attack":13.54,"hold":0.0,"decay":156.86,"sustain":60.87,"release":1539.41,"ac":-17.04,"dc":-2.0,"rc":2.44},
        "mods":[{"dst":"cut","f":1,"amt":1.291,"src":{"kind":"lfo","shape":"Triangle","div":"1/2","beats":2.0},"bip":false},
        {"dst":"level","o":2,"amt":1.0,"src":{"kind":"env","env":{"delay":0.0,"attack":0.5,"hold":0.0,"decay":1066.17,"sustain":0.0,
        "release":89.92,"ac":-0.0,"dc":-1.4,"rc":-2.0}},"bip":false}],
        "fx":[{"t":"chorus","mix":10,"fb":40,"rate":0.125,"t1":1.95,"t2":1.24,"depth":11},{"t":"dist","kind":"SoftClip","drive":-5.23,"mix":100},
        {"t":"eq","lowMode":0,"lowF":82.4,"lowG":0.0,"lowQ":0.711,"midMode":0,"midF":830.6,"midG":0.0,"midQ":0.881,"highMode":0,"highF":985.7,
        "highG":3.86,"highQ":0.711},{"t":"reverb","mix":46,"decay":1.0,"size":50,"damp":27,"pre":0.0}],"trim":0.263})";
    const char* const bass = R"({"name":"Ambient Bass 01","genre":0,"cat":"Bass","poly":8,"glide":0,"gain":1.0,"osc":[
        {"i":1,"vol":0.5,"tr":0,"fine":0.0,"uni":1,"det":80.0,"spread":100,"blend":80,"pan":0,"dest":"f1","shape":0.0}],
        "flt":[null,null],"serial":0,"amp":{"delay":0.0,"attack":35.95,"hold":0.0,"decay":623.2,"sustain":0.0,"release":89.92,"ac":-17.82,
        "dc":-2.24,"rc":-2.0},"mods":[],"fx":[{"t":"dist","kind":"SoftClip","drive":10.31,"mix":100}],"trim":0.653})";
    EXPECT_EQ (library[0]["name"].toString(), "Ambient Arp 01");
    for (const char* json : { arp, bass })
    {
        const auto expected = parse (json);
        // Both sides go through the same one-line writer, which removes differences in line breaks
        // and spacing. Key order survives, because a JUCE object keeps its properties in the order
        // they were added, so a reordered record fails.
        EXPECT_EQ (juce::JSON::toString (record (expected["name"].toString()), true), juce::JSON::toString (expected, true));
    }
}

// The input holds two roles outside the role order, Drone and bass in lower case, which shows that
// the role lookup is case sensitive. Those two come first, ordered by name, so Odd precedes x. Pad
// 2 sorts before Pad 10 because the digits compare as numbers.
TEST (GenrePresetLibrary, SortPutsUnknownRolesFirstAndNumbersByValue)
{
    std::vector<GenrePresetEntry> entries { { 0, "Pad 10", "Pad" }, { 1, "Pad 2", "Pad" }, { 2, "Odd", "Drone" },
                                            { 3, "Bass 1", "Bass" }, { 4, "x", "bass" } };
    sortGenrePresetEntries (entries);
    juce::StringArray names;
    for (auto& e : entries)
        names.add (e.name);
    EXPECT_EQ (names.joinIntoString (","), "Odd,x,Bass 1,Pad 2,Pad 10");
}

//==============================================================================
TEST (GenrePresetBuilder, SampleSpansTheLibrary)
{
    // With the present library the sample has 15 entries. The floor of 12 catches a genre dropping
    // out or a listing coming back nearly empty, which would otherwise just leave fewer cases to
    // run.
    ASSERT_GE (samplePresets().size(), 12u);
}

// One case per sampled preset: each builds and plays a patch, which takes some
// twenty seconds under the sanitizers, so the cases run side by side.
class GenrePresetSample : public ::testing::TestWithParam<size_t>
{
};

// Follows one sampled preset from record to sound. It builds the preset with seed 0, compares the
// knobs with the stored values, multiplies the gain stages found by walking back from the output,
// and finally has the preset measured.
TEST_P (GenrePresetSample, BuildsStoredValuesAndPlaysAtTheLibraryLevel)
{
    const auto& library = getGenrePresetLibrary();
    const auto sample = samplePresets();
    // The parameter is a position in the sample. The sample is computed again here, so the bound
    // is checked before indexing.
    ASSERT_LT (GetParam(), sample.size());
    const auto& entry = sample[GetParam()];
    SCOPED_TRACE (entry.name.toStdString());
    const auto& record = library[entry.index];
    BrimvaleZuzaderAudioProcessor p;
    EXPECT_EQ (p.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& q) { return buildLibraryPreset (q, entry.index, 0); }),
               entry.name);

    // Stored values, unvaried: the amplitude envelope, every Warp source, filter 1 and the gain stages.
    const auto amp = record["amp"];
    // ofType lists modules in patch order, and this check relies on the amplitude envelope being
    // the first util.curveenv built. Envelopes added for modulation come after it.
    auto envelopes = ofType (p, "util.curveenv");
    ASSERT_FALSE (envelopes.empty());
    // The knobs have floors above zero, so the expected value is clamped the same way: a stored
    // attack of 0 is expected as 0.1, and a stored release of 0 as 1. Both times are capped at
    // 20000.
    EXPECT_NEAR (knob (envelopes.front(), "attack"), juce::jlimit (0.1f, 20000.0f, (float) amp["attack"]), 0.01f);
    EXPECT_NEAR (knob (envelopes.front(), "release"), juce::jlimit (1.0f, 20000.0f, (float) amp["release"]), 0.01f);

    auto warps = ofType (p, "osc.warp");
    // Pairs the sources with the osc.warp modules in order. Noise entries make no such module, so
    // w advances just for the others. The check after the loop makes sure no module is left over
    // without a source.
    size_t w = 0;
    for (auto& osc : *record["osc"].getArray())
    {
        if (osc["noise"].isString())
            continue;
        ASSERT_LT (w, warps.size());
        const auto* m = warps[w++];
        EXPECT_NEAR (knob (m, "volume"), (float) osc["vol"], 1.0e-4f);
        EXPECT_NEAR (knob (m, "detune"), (float) osc["det"], 0.01f);
        // A source with a spectrum plays through the Custom wave and has no stored shape to
        // compare. For the others the tolerance is half the knob's 0.1 step plus a little slack
        // for rounding.
        if (osc["A"].isArray())
            EXPECT_EQ (choice (m, "wave"), "Custom");
        else
            EXPECT_NEAR (knob (m, "shape"), (float) osc["shape"], 0.051f); // the knob steps by 0.1
    }
    EXPECT_EQ (w, warps.size());

    const auto f1 = record["flt"][0];
    // An empty slot reads as void and fails isObject. Ladder kinds do not start with lp and are
    // left out, as they use another module type.
    if (f1.isObject() && f1["kind"].toString().startsWith ("lp"))
        EXPECT_NEAR (knob (single (p, "filter.lowpass"), "cutoff"), (float) f1["cut"], 0.01f);

    // Walks against the signal flow from the output, multiplying levels as long as the feeding
    // module is a util.volume. The first module of another type sets the pointer to null and ends
    // the loop. The order of the factors does not matter, so how the gain is split over stages is
    // left to a separate test.
    float product = 1.0f;
    for (const auto* to = single (p, "io.audioOut"); to != nullptr;)
    {
        const ModuleInstance* from = nullptr;
        for (auto& c : p.cables)
            if (c.toModule == to->id && c.toSocket == "audioIn")
                from = p.findModule (c.fromModule);
        to = from != nullptr && from->info->id == "util.volume" ? from : nullptr;
        if (to != nullptr)
            product *= knob (to, "level");
    }
    // The product of trim and gain is limited to 0.02 to 12 before it is split over the stages.
    // The clamp matters for real records: the largest stored trim is 58.626, which even with the
    // smallest gain of 0.689 is far above 12.
    EXPECT_NEAR (product, juce::jlimit (0.02f, 12.0f, (float) record["trim"] * (float) record["gain"]), 1.0e-4f);

    const auto loudness = measureLibraryPreset (entry.index);
    // Three plain conditions hold for the exempt records too: the measured output is finite, it is
    // not silent, and its peak does not pass full scale. The loudness window is the one check
    // those two records skip.
    EXPECT_TRUE (loudness.finite);
    EXPECT_GT (loudness.peak, 0.0);
    EXPECT_LE (loudness.peak, 1.0);
    // The two written-out records keep the trims they were written with.
    if (entry.name != "Ambient Arp 01" && entry.name != "Ambient Bass 01")
        EXPECT_TRUE (loudness.insideWindow()) << loudness.loudnessDb << " dB";
}

// The range is evaluated when the tests are registered and excludes its end, so a sample of 15
// gives parameters 0 to 14. A larger library yields more cases with no change here.
INSTANTIATE_TEST_SUITE_P (GenrePresetBuilder, GenrePresetSample, ::testing::Range<size_t> (0, samplePresets().size()));

// Every Kick and Perc preset ends in its gain stages, straight into the
// output, and played as its role is measured peaks at or under -1 dBFS: its
// trim holds it there, as it does every other role's. One case per preset:
// each measure plays eight renders, some ten seconds under the sanitizers,
// so the cases run side by side.
namespace
{
// Collects positions in the library array, not in a genre listing, since buildLibraryPreset and
// measureLibraryPreset take that index. The role names must match exactly, including case.
std::vector<int> drumPresets()
{
    std::vector<int> drums;
    const auto& library = getGenrePresetLibrary();
    for (int i = 0; i < library.size(); ++i)
        if (const auto role = library[i]["cat"].toString(); role == "Kick" || role == "Perc")
            drums.push_back (i);
    return drums;
}
} // namespace

TEST (GenrePresetBuilder, TheDrumCasesHoldEveryKickAndPerc)
{
    const auto& library = getGenrePresetLibrary();
    int kicks = 0, percs = 0;
    // The conditional picks one of two int variables as an lvalue, so the increment lands on the
    // chosen counter. Without these minimum counts, a renamed role would empty the parameter range
    // and quietly remove the cases below.
    for (int i : drumPresets())
        (library[i]["cat"].toString() == "Kick" ? kicks : percs)++;
    EXPECT_GT (kicks, 10);
    EXPECT_GT (percs, 10);
}

class GenrePresetDrums : public ::testing::TestWithParam<size_t>
{
};

// Checks the end of the signal path first and the level second. With no limiter and a gain stage
// as the last module, the measured peak depends on the stored trim and not on something catching
// overshoots after it.
TEST_P (GenrePresetDrums, EndInTheirGainStagesAndTheirTrimsHoldThePeak)
{
    const auto& library = getGenrePresetLibrary();
    const auto drums = drumPresets();
    ASSERT_LT (GetParam(), drums.size());
    const int i = drums[GetParam()];
    SCOPED_TRACE (library[i]["name"].toString().toStdString());
    BrimvaleZuzaderAudioProcessor p;
    p.buildGeneratedPatch ([i] (BrimvaleZuzaderAudioProcessor& q) { return buildLibraryPreset (q, i, 0); });
    // The last gain stage feeds the output; nothing sits after it.
    EXPECT_TRUE (ofType (p, "fx.limiter").empty());
    // The vector from ofType is a temporary, but the pointer taken from it stays valid because the
    // processor owns the module.
    const auto* output = ofType (p, "io.audioOut").front();
    const ModuleInstance* last = nullptr;
    for (auto& c : p.cables)
        if (c.toModule == output->id && c.toSocket == "audioIn")
            last = p.findModule (c.fromModule);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->info->id, "util.volume");
    const auto loudness = measureLibraryPreset (i);
    EXPECT_TRUE (loudness.finite);
    EXPECT_GT (loudness.peak, 0.0);
    // A tighter bound than the full-scale limit applied to the general sample, with 0.0001 of
    // slack. Raising a drum preset's trim or gain can break this even when the result would still
    // not clip.
    EXPECT_LE (loudness.peak, peakCeiling + 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (GenrePresetBuilder, GenrePresetDrums, ::testing::Range<size_t> (0, drumPresets().size()));

// Pins what a seed may do. Seed 0 gives the stored preset under its plain name, while another seed
// changes values and adds the mark to the label. The same seed gives an identical patch text, and
// the module count stays the same, since variation moves values and does not restructure the
// patch.
TEST (GenrePresetBuilder, SeedVariesJitteredValuesAndMarksTheLabel)
{
    const auto list = listGenrePresets (0);
    ASSERT_FALSE (list.empty());
    const int index = list.front().index;
    BrimvaleZuzaderAudioProcessor plain, varied, again;
    const auto build = [index] (std::uint32_t seed) {
        // The inner lambda outlives the call that made it, so it must copy index and seed; a
        // reference to the seed parameter would dangle.
        return [index, seed] (BrimvaleZuzaderAudioProcessor& q) { return buildLibraryPreset (q, index, seed); };
    };
    EXPECT_EQ (plain.buildGeneratedPatch (build (0)), list.front().name);
    EXPECT_EQ (varied.buildGeneratedPatch (build (7)), list.front().name + " ~");
    again.buildGeneratedPatch (build (7));
    EXPECT_EQ (patchText (varied), patchText (again));
    EXPECT_NE (patchText (plain), patchText (varied));
    EXPECT_EQ (plain.modules.size(), varied.modules.size());

    BrimvaleZuzaderAudioProcessor none;
    EXPECT_EQ (none.buildGeneratedPatch (build (0)).isNotEmpty(), true);
    // Called directly, without buildGeneratedPatch, for the positions on either side of the valid
    // 0 to 264. Both return the label Init instead of reading outside the library.
    EXPECT_EQ (buildLibraryPreset (none, -1, 0), "Init");
    EXPECT_EQ (buildLibraryPreset (none, 265, 0), "Init");
}

// Each case gives a small record and the voices, glide, arpeggiator count and gain stages it must
// produce. Voices are limited to 1 to 24 and default to 8. Glide is kept for a single voice and
// dropped to 0 for two or more. A stage holds at most 2, so larger gains are spread over several.
TEST (GenrePresetBuilder, VoicesGlideArpAndGainStaging)
{
    struct Case
    {
        const char* json;
        int voices;
        float glide;
        int arps;
        std::vector<float> stages;
    };
    // For example, trim 5 becomes 2 x 2 x 1.25, and trim 12 becomes 2 x 2 x 2 x 1.5. Trim 20 with
    // gain 2 asks for 40, is limited to 12 and gives the same four stages. Trim 0.07 with gain
    // 0.689 stays one stage of 0.04823. The lower-case role arp gets no arpeggiator.
    const Case cases[] = {
        { R"({"name":"a","poly":32,"glide":50,"osc":[{"i":1}],"trim":5})", 24, 0.0f, 0, { 2.0f, 2.0f, 1.25f } },
        { R"({"name":"b","poly":0,"glide":50,"osc":[{"i":1}],"trim":0.3})", 1, 50.0f, 0, { 0.3f } },
        { R"({"name":"c","poly":1,"glide":80,"osc":[{"i":1}],"trim":12})", 1, 80.0f, 0, { 2.0f, 2.0f, 2.0f, 1.5f } },
        { R"({"name":"d","poly":2,"glide":80,"osc":[{"i":1}],"trim":0.07,"gain":0.689})", 2, 0.0f, 0, { 0.04823f } },
        { R"({"name":"e","cat":"Arp","osc":[{"i":1}]})", 8, 0.0f, 1, { 1.0f } },
        { R"({"name":"f","cat":"arp","osc":[{"i":1}],"trim":20,"gain":2})", 8, 0.0f, 0, { 2.0f, 2.0f, 2.0f, 1.5f } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        BrimvaleZuzaderAudioProcessor p;
        buildRecord (p, parse (c.json));
        auto* osc = single (p, "osc.warp");
        EXPECT_FLOAT_EQ (knob (osc, "voices"), (float) c.voices);
        EXPECT_FLOAT_EQ (knob (osc, "glide"), c.glide);
        EXPECT_EQ ((int) ofType (p, "util.arp").size(), c.arps);

        // The chain from the sum: no effects, so the sum feeds the first stage.
        auto* from = single (p, "util.polysum");
        std::vector<float> levels;
        for (bool more = true; more;)
        {
            more = false;
            for (auto* stage : ofType (p, "util.volume"))
                if (cabled (p, from, "audioOut", stage, "audioIn"))
                {
                    levels.push_back (knob (stage, "level"));
                    from = stage;
                    more = true;
                }
        }
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ (levels.size(), c.stages.size());
        for (size_t i = 0; i < levels.size(); ++i)
            EXPECT_NEAR (levels[i], c.stages[i], 1.0e-5f);
        EXPECT_TRUE (cabled (p, from, "audioOut", single (p, "io.audioOut"), "audioIn"));
    }
}

TEST (GenrePresetBuilder, ArpeggioDependsOnSeedAndNameOnly)
{
    // Builds a one-source Arp record and returns five arpeggiator settings joined into one text,
    // so two builds can be compared at once. The raw string stops inside the name's quotes; the
    // name is appended, and the last piece closes the string and the object.
    const auto arpText = [] (const char* name, std::uint32_t seed) {
        BrimvaleZuzaderAudioProcessor p;
        buildRecord (p, parse (juce::String (R"({"cat":"Arp","osc":[{"i":1}],"name":")") + name + "\"}"), seed);
        auto* arp = single (p, "util.arp");
        EXPECT_TRUE (cabled (p, arp, "midiOut", single (p, "osc.warp"), "addMidiIn"));
        return choice (arp, "division") + choice (arp, "mode") + juce::String (knob (arp, "octaves"))
               + juce::String (knob (arp, "gate")) + juce::String (knob (arp, "swing"));
    };
    EXPECT_EQ (arpText ("Ambient Arp 01", 0), arpText ("Ambient Arp 01", 0));
    EXPECT_EQ (arpText ("Ambient Arp 01", 5), arpText ("Ambient Arp 01", 5));
    // With the same seed, two different names must give different settings, so presets do not
    // share one pattern. Renaming an Arp preset therefore changes how it plays.
    EXPECT_NE (arpText ("Ambient Arp 01", 0), arpText ("Psychill Arp 01", 0));
}

//==============================================================================
TEST (GenrePresetVoices, TuningUnisonPanningAndVariation)
{
    struct Case
    {
        const char* osc;
        float transpose, fine, unison;
        int pans;
    };
    // Whole hundreds of fine move into transpose until the rest lies within -100 to 100. So 250
    // becomes 2 and 50, -250 with tr 1 becomes -1 and -50, and 300 stops at 2 and 100 instead of
    // going on to 3 and 0. Unison is held to 1 to 16. A pan of 5 adds no panning module, while -6
    // adds one.
    const Case cases[] = {
        { R"({"fine":250})", 2.0f, 50.0f, 1.0f, 0 },
        { R"({"fine":-100,"tr":3})", 3.0f, -100.0f, 1.0f, 0 },
        { R"({"fine":-250,"tr":1})", -1.0f, -50.0f, 1.0f, 0 },
        { R"({"fine":300})", 2.0f, 100.0f, 1.0f, 0 },
        { R"({"uni":0,"pan":5})", 0.0f, 0.0f, 1.0f, 0 },
        { R"({"uni":40,"pan":-6})", 0.0f, 0.0f, 16.0f, 1 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.osc);
        BrimvaleZuzaderAudioProcessor p;
        buildRecord (p, parse (juce::String (R"({"name":"t","osc":[)") + c.osc + "]}"));
        auto* osc = single (p, "osc.warp");
        EXPECT_FLOAT_EQ (knob (osc, "transpose"), c.transpose);
        EXPECT_FLOAT_EQ (knob (osc, "fine"), c.fine);
        EXPECT_FLOAT_EQ (knob (osc, "unison"), c.unison);
        EXPECT_EQ ((int) ofType (p, "util.panning").size(), c.pans);
    }

    // A second panning request on the same source adds nothing.
    BrimvaleZuzaderAudioProcessor p;
    // Works on the context directly to make two requests for one source. addOscillators already
    // adds the panning stored in the record, so the later call for 30 must leave both the module
    // count and the -40 alone.
    p.buildGeneratedPatch ([] (BrimvaleZuzaderAudioProcessor& q) {
        PresetPatchContext c (q, parse (R"({"osc":[{"pan":-40}]})"), 0);
        c.addOscillators();
        c.addPanning (c.oscillators.front(), 30.0f);
        return juce::String ("x");
    });
    ASSERT_EQ (ofType (p, "util.panning").size(), 1u);
    EXPECT_FLOAT_EQ (knob (single (p, "util.panning"), "pan"), -40.0f);

    // Variations: detune within a factor 1.25 either way, shape within 6.
    for (std::uint32_t seed : { 1u, 2u, 3u, 99u })
    {
        // Detune 80 may end up between 80 / 1.25 = 64 and 80 x 1.25 = 100, with a small allowance
        // for float rounding. The attack curve is checked exactly across the seeds: a stored -20
        // is limited to -15 and then not varied.
        BrimvaleZuzaderAudioProcessor v;
        buildRecord (v, parse (R"({"name":"v","osc":[{"det":80,"shape":0}],"amp":{"ac":-20}})"), seed);
        auto* osc = single (v, "osc.warp");
        EXPECT_GE (knob (osc, "detune"), 64.0f - 1.0e-3f);
        EXPECT_LE (knob (osc, "detune"), 100.0f + 1.0e-3f);
        EXPECT_LE (knob (osc, "shape"), 6.0f);
        EXPECT_FLOAT_EQ (knob (single (v, "util.curveenv"), "aCurve"), -15.0f);
    }
}

TEST (GenrePresetVoices, NoiseSourceAndSpectrum)
{
    BrimvaleZuzaderAudioProcessor p;
    // The noise block sits beside the source list and needs no entry in it. Its volume is scaled
    // on the way to the knob: 0.5 arrives as 0.4. The spectra A and B make the source use the
    // Custom wave.
    buildRecord (p, parse (R"({"name":"n","osc":[{"i":1,"A":[0,0,-20,90],"B":[0,0]}],"noise":{"vol":0.5,"type":"pink","dest":"direct"}})"));
    auto* noise = single (p, "osc.noise");
    EXPECT_EQ (choice (noise, "type"), "Pink");
    EXPECT_FLOAT_EQ (knob (noise, "level"), 0.4f);
    EXPECT_EQ (choice (single (p, "osc.warp"), "wave"), "Custom");
    // There is a single envelope in this patch, and it must open the source through its envelope
    // input.
    EXPECT_TRUE (cabled (p, single (p, "util.curveenv"), "envOut", single (p, "osc.warp"), "envIn"));

    // Seven numbers hold three pairs, and the last 7 has no phase and is dropped. The result
    // starts with a zero entry, so three pairs give size 4. Level 0 gives magnitude 1, and -999
    // gives exactly 0. Level -40 gives 0.1, as 10^(level / 40) does, and phase 180 turns it into
    // -0.1.
    const auto s = parseSpectrum (parse ("[0, 0, -999, 90, -40, 180, 7]"));
    ASSERT_EQ (s.size(), 4u);
    EXPECT_EQ (s[0], std::complex<float> (0.0f, 0.0f));
    EXPECT_NEAR (s[1].real(), 1.0f, 1.0e-6f);
    EXPECT_EQ (std::abs (s[2]), 0.0f);
    EXPECT_NEAR (s[3].real(), -0.1f, 1.0e-6f);
    EXPECT_NEAR (s[3].imag(), 0.0f, 1.0e-6f);
    // A value that is not an array leaves just the leading zero entry, so callers still get a
    // usable, silent spectrum.
    EXPECT_EQ (parseSpectrum (juce::var (3)).size(), 1u);
}

//==============================================================================
TEST (GenrePresetFilters, KindsKeyTrackingAndRouting)
{
    struct Case
    {
        const char* filter;
        const char* type;
        const char* param;
        float value;
        const char* option;
        const char* optionText;
    };
    // The rows pin which module a kind becomes and how its values are scaled or limited. Resonance
    // 0.382 arrives as 0.35144 on the low-pass, a factor of 0.92, while the ladder and band-pass
    // turn 0.5 and 1 into 0.45 and 0.9. Drive 20 is held to 4 on the ladder, and comb frequency
    // 12000 to 8000. A kind without a slope number means 12 dB.
    const Case cases[] = {
        { R"({"kind":"lp12","cut":138.1,"res":0.382})", "filter.lowpass", "resonance", 0.35144f, "slope", "12 dB/oct" },
        { R"({"kind":"lp","cut":500})", "filter.lowpass", "cutoff", 500.0f, "slope", "12 dB/oct" },
        { R"({"kind":"hp24","cut":500})", "filter.highpass", "cutoff", 500.0f, "slope", "24 dB/oct" },
        { R"({"kind":"ladderhp24","drive":20})", "filter.ladder", "drive", 4.0f, "mode", "24dB HP" },
        { R"({"kind":"ladder24"})", "filter.ladder", "cutoff", 1000.0f, "mode", "24dB LP" },
        { R"({"kind":"ladder","res":0.5})", "filter.ladder", "resonance", 0.45f, "mode", "12dB LP" },
        { R"({"kind":"bp","res":1})", "filter.svf", "resonance", 0.9f, "mode", "Bandpass" },
        { R"({"kind":"comb","cut":12000,"res":1})", "filter.combfilter", "freq", 8000.0f, nullptr, nullptr },
        { R"({"kind":"comb","res":1})", "filter.combfilter", "feedback", 95.0f, nullptr, nullptr },
        { R"({"kind":"formant","res":0,"kt":1})", "filter.formant", "resonance", 60.0f, nullptr, nullptr },
        { R"({"kind":"notch","cut":300})", "filter.notch", "freq", 300.0f, nullptr, nullptr },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.filter);
        BrimvaleZuzaderAudioProcessor p;
        buildRecord (p, parse (juce::String (R"({"name":"f","osc":[{"i":1}],"flt":[)") + c.filter + ",null]}"));
        auto* f = single (p, c.type);
        EXPECT_NEAR (knob (f, c.param), c.value, 1.0e-4f);
        // Rows for modules without a slope or mode choice leave the option null.
        if (c.option != nullptr)
            EXPECT_EQ (choice (f, c.option), c.optionText);
        // Serial is missing from these records, so the filter sits between the source and the sum
        // with nothing after it. The formant row asks for key tracking and must still get no
        // tracker.
        EXPECT_TRUE (cabled (p, single (p, "osc.warp"), "audioOut", f, "audioIn"));
        EXPECT_TRUE (cabled (p, f, "audioOut", single (p, "util.polysum"), "audioIn"));
        EXPECT_TRUE (ofType (p, "util.keytrack").empty());
    }

    // Key tracking: unity is a plain cable, otherwise a scaler limited to 2.
    for (auto [kt, gain] : { std::pair { 1.0f, 0.0f }, std::pair { 0.5f, 0.5f }, std::pair { 3.0f, 2.0f } })
    {
        // A gain of 0 in the pair marks the unity case, where the tracker feeds the filter
        // directly and there is no scaler to look up. Tracking of 0.5 passes unchanged to a
        // scaler, and 3 is limited to 2.
        BrimvaleZuzaderAudioProcessor p;
        buildRecord (p, parse (R"({"name":"k","osc":[{"i":1}],"flt":[{"kind":"bp","kt":)" + juce::String (kt) + "}]}"));
        auto* svf = single (p, "filter.svf");
        auto* tracker = single (p, "util.keytrack");
        EXPECT_FLOAT_EQ (knob (svf, "modDepth"), 100.0f);
        if (gain == 0.0f)
            EXPECT_TRUE (cabled (p, tracker, "modOut", svf, "cutoffMod"));
        else
            EXPECT_FLOAT_EQ (knob (single (p, "util.dcoffset"), "gain"), gain);
    }

    // Serial 1 with every source into filter 1: only filter 2 reaches the sum;
    // with filter 2 missing, filter 1 does.
    for (bool both : { true, false })
    {
        BrimvaleZuzaderAudioProcessor p;
        buildRecord (p, parse (juce::String (R"({"name":"s","serial":1,"osc":[{"i":1,"dest":"f1"}],"flt":[{"kind":"lp12"},)")
                               + (both ? R"({"kind":"hp12"})" : "null") + "]}"));
        auto* lp = single (p, "filter.lowpass");
        auto* sum = single (p, "util.polysum");
        if (both)
        {
            auto* hp = single (p, "filter.highpass");
            EXPECT_TRUE (cabled (p, lp, "audioOut", hp, "audioIn"));
            EXPECT_TRUE (cabled (p, hp, "audioOut", sum, "audioIn"));
            // In series, filter 1 must not also reach the sum, or its output would be heard beside
            // that of filter 2. When the second slot is null, the same cable has to exist, or the
            // source would go nowhere.
            EXPECT_FALSE (cabled (p, lp, "audioOut", sum, "audioIn"));
        }
        else
            EXPECT_TRUE (cabled (p, lp, "audioOut", sum, "audioIn"));
    }

    // A key holding null reads back as void, as a missing key does: the
    // patch is the one built without the key (the text and number readers,
    // at the top, in a source, a filter and an effect).
    const std::pair<const char*, const char*> nulls[] = {
        { R"({"name":"n","osc":[{"i":1,"dest":null,"vol":null}],"flt":[{"kind":null,"cut":500}]})",
          R"({"name":"n","osc":[{"i":1}],"flt":[{"cut":500}]})" },
        { R"({"name":"n","poly":null,"gain":null,"osc":[{"i":null,"tr":null,"uni":null}],"flt":[{"kind":"hp12","cut":null}]})",
          R"({"name":"n","osc":[{}],"flt":[{"kind":"hp12"}]})" },
        { R"({"name":"n","osc":[{"i":1}],"fx":[{"t":"dist","kind":null,"drive":null,"mix":null}]})",
          R"({"name":"n","osc":[{"i":1}],"fx":[{"t":"dist"}]})" },
    };
    // Both records carry the same name, so the patch texts can differ only through how the null
    // keys were read.
    for (auto [withNulls, without] : nulls)
    {
        BrimvaleZuzaderAudioProcessor a, b;
        buildRecord (a, parse (withNulls));
        buildRecord (b, parse (without));
        EXPECT_EQ (patchText (a), patchText (b)) << withNulls;
    }
    {
        // Two equal patches could still share a wrong default, so this block checks the defaults
        // themselves: a null kind gives a 12 dB low-pass, and a null dest goes to filter 1.
        BrimvaleZuzaderAudioProcessor q;
        buildRecord (q, parse (R"({"name":"n","osc":[{"i":1,"dest":null,"vol":null}],"flt":[{"kind":null,"cut":500}]})"));
        auto* lp = single (q, "filter.lowpass");
        EXPECT_EQ (choice (lp, "slope"), "12 dB/oct") << "a null kind is lp12";
        EXPECT_TRUE (cabled (q, single (q, "osc.warp"), "audioOut", lp, "audioIn")) << "a null dest is f1";
    }

    // "both" with serial 1 feeds filter 2 directly and through filter 1.
    BrimvaleZuzaderAudioProcessor p;
    buildRecord (p, parse (R"({"name":"b","serial":1,"osc":[{"i":1,"dest":"both"}],"flt":[{"kind":"lp12"},{"kind":"hp12"}]})"));
    EXPECT_TRUE (cabled (p, single (p, "osc.warp"), "audioOut", single (p, "filter.highpass"), "audioIn"));
    EXPECT_TRUE (cabled (p, single (p, "filter.lowpass"), "audioOut", single (p, "filter.highpass"), "audioIn"));
}

//==============================================================================
TEST (GenrePresetModulation, SourcesDepthsAndTargets)
{
    // Puts the three pieces into one record, so each block below states just what it tests. The
    // second filter slot is null, so a modulation of filter 1 has no neighbour to be confused
    // with.
    const auto build = [] (BrimvaleZuzaderAudioProcessor& p, const juce::String& flt, const juce::String& oscs, const juce::String& mod) {
        buildRecord (p, parse (R"({"name":"m","osc":)" + oscs + R"(,"flt":[)" + flt + R"(,null],"mods":[)" + mod + "]}"));
    };
    // The text stops after the bip key on purpose; the caller completes it with true or false and
    // the closing brace.
    const juce::String lfoCut = R"({"dst":"cut","f":1,"amt":1.291,"src":{"kind":"lfo","shape":"Sine","div":"1/2"},"bip":)";

    for (bool bipolar : { false, true })
    {
        BrimvaleZuzaderAudioProcessor p;
        build (p, R"({"kind":"lp12"})", R"([{"i":1}])", lfoCut + (bipolar ? "true}" : "false}"));
        auto* lfo = single (p, "util.multilfo");
        auto* scaler = single (p, "util.dcoffset");
        auto* filter = single (p, "filter.lowpass");
        // The record asks for Sine, yet the cutoff LFO must come out as Triangle. The tempo
        // division goes through unchanged.
        EXPECT_EQ (choice (lfo, "shape"), "Triangle");
        EXPECT_EQ (choice (lfo, "sync"), "Tempo");
        EXPECT_EQ (choice (lfo, "division"), "1/2");
        // The amount 1.291 becomes a gain of 1.291 / 5 = 0.2582. For a bipolar modulation the
        // offset is minus half of that, so an input running from 0 to 1 gives -0.1291 to 0.1291. A
        // unipolar one keeps offset 0 and gives 0 to 0.2582.
        EXPECT_NEAR (knob (scaler, "gain"), 0.2582f, 1.0e-5f);
        EXPECT_NEAR (knob (scaler, "offset"), bipolar ? -0.1291f : 0.0f, 1.0e-5f);
        EXPECT_FLOAT_EQ (knob (filter, "modDepth"), 100.0f);
        EXPECT_TRUE (cabled (p, lfo, "modOut", scaler, "modIn"));
        EXPECT_TRUE (cabled (p, scaler, "modOut", filter, "modIn"));
    }
    {
        BrimvaleZuzaderAudioProcessor p;
        build (p, R"({"kind":"bp"})", R"([{"i":1}])", lfoCut + "false}");
        // The state-variable filter takes cutoff modulation at a socket with a different name from
        // the low-pass, so the builder has to choose the socket by module type.
        EXPECT_TRUE (cabled (p, single (p, "util.dcoffset"), "modOut", single (p, "filter.svf"), "cutoffMod"));
    }
    {
        // A silent source opened by its envelope alone.
        BrimvaleZuzaderAudioProcessor p;
        build (p, "null", R"([{"i":1},{"i":2,"vol":0}])", R"({"dst":"level","o":2,"amt":1.0,"src":{"kind":"env","env":{"decay":500}}})");
        auto warps = ofType (p, "osc.warp");
        ASSERT_EQ (warps.size(), 2u);
        // A stored volume of 0 would keep the source silent whatever its envelope did. The knob is
        // therefore raised to 1, and the volume stage behind the source takes over the job of
        // keeping it closed.
        EXPECT_FLOAT_EQ (knob (warps[1], "volume"), 1.0f);
        auto envelopes = ofType (p, "util.curveenv");
        ASSERT_EQ (envelopes.size(), 2u);
        // Index 0 is the amplitude envelope and index 1 the one made for this modulation. The
        // scaler's offset of 0 means the stage gets nothing while the envelope is at rest.
        EXPECT_FLOAT_EQ (knob (envelopes[1], "amount"), 100.0f);
        auto* scaler = single (p, "util.dcoffset");
        EXPECT_FLOAT_EQ (knob (scaler, "offset"), 0.0f);
        // The stage for the level modulation is built before the patch's final gain stage, so it
        // comes first in patch order.
        auto* stage = ofType (p, "util.volume").front();
        EXPECT_TRUE (cabled (p, scaler, "modOut", stage, "volMod"));
        EXPECT_TRUE (cabled (p, warps[1], "audioOut", stage, "audioIn"));
    }
    {
        BrimvaleZuzaderAudioProcessor p;
        build (p, "null", R"([{"i":1,"vol":0.25}])", R"({"dst":"level","o":1,"amt":0.3,"src":{"kind":"env"}})");
        // Here the source has a volume of its own, 0.25. The offset becomes 1 instead of 0, so the
        // envelope adds to a constant level rather than opening the stage from silence.
        EXPECT_FLOAT_EQ (knob (ofType (p, "util.curveenv")[1], "amount"), 60.0f);
        EXPECT_FLOAT_EQ (knob (single (p, "util.dcoffset"), "offset"), 1.0f);
    }
    {
        BrimvaleZuzaderAudioProcessor p;
        build (p, "null", R"([{"i":1}])", R"({"dst":"pitch","o":1,"amt":-12,"src":{"kind":"lfo","shape":"Triangle","hz":5}})");
        auto* lfo = single (p, "util.lfo");
        auto* inverter = single (p, "util.dcoffset");
        // A depth of 12 becomes 12 / 120 = 0.1 in both level and offset. A wave between -1 and 1
        // then runs from 0 to 0.2, which keeps the modulation on one side. The minus sign goes to
        // a separate inverter with gain -1, giving 0 to -0.2, so the LFO's own knobs stay
        // positive.
        EXPECT_NEAR (knob (lfo, "level"), 0.1f, 1.0e-6f);
        EXPECT_NEAR (knob (lfo, "offset"), 0.1f, 1.0e-6f);
        EXPECT_FLOAT_EQ (knob (inverter, "gain"), -1.0f);
        EXPECT_TRUE (cabled (p, inverter, "modOut", single (p, "osc.warp"), "pitchIn"));
    }
    {
        // A comb filter takes no cutoff modulation; a missing source index adds nothing.
        BrimvaleZuzaderAudioProcessor p, q;
        // Nothing may be left behind when a modulation has no valid target: neither the LFO nor
        // its scaler is built. That holds both for a filter kind without a cutoff input and for
        // source 3 in a patch with one source.
        build (p, R"({"kind":"comb"})", R"([{"i":1}])", lfoCut + "false}");
        EXPECT_TRUE (ofType (p, "util.multilfo").empty());
        EXPECT_TRUE (ofType (p, "util.dcoffset").empty());
        build (q, "null", R"([{"i":1}])", R"({"dst":"pitch","o":3,"amt":5,"src":{"kind":"lfo"}})");
        EXPECT_TRUE (ofType (q, "util.lfo").empty());
    }
    {
        BrimvaleZuzaderAudioProcessor p;
        // The two raw strings join into a list of two modulations. The first is a random source on
        // pan, where amount 0.5 becomes 25 on a bipolar source. The second is an LFO on shape with
        // no amount given.
        build (p, "null", R"([{"i":1}])",
               R"({"dst":"pan","o":1,"amt":0.5,"src":{"kind":"rnd","mode":"Steps","hz":2},"bip":true},)"
               R"({"dst":"shape","o":1,"src":{"kind":"lfo","div":"1/4"}})");
        auto* random = single (p, "util.randomlfo");
        EXPECT_EQ (choice (random, "mode"), "Steps");
        EXPECT_EQ (choice (random, "polarity"), "Bipolar");
        EXPECT_FLOAT_EQ (knob (random, "amount"), 25.0f);
        // Both legacy inputs become links: pan at 0.5, shape at the depth "shapeMod" holds.
        bool panLink = false, shapeLink = false;
        for (auto& c : p.paramCables)
        {
            panLink = panLink || (c.param == "pan" && c.fromModule == random->id && c.toModule == single (p, "util.panning")->id);
            shapeLink = shapeLink || (c.param == "shape" && c.toModule == single (p, "osc.warp")->id && std::abs (c.depth - 1.0f) < 1.0e-6f);
        }
        EXPECT_TRUE (panLink);
        EXPECT_TRUE (shapeLink);
    }
}

//==============================================================================
TEST (GenrePresetEffects, EachTypeAndItsLimits)
{
    struct Case
    {
        const char* fx;
        const char* type;
        std::vector<std::pair<const char*, float>> values;
        std::vector<std::pair<const char*, const char*>> options;
    };
    // Hard clip drive 20 gives 10^(20 / 20) = 10, and an output of 10^(-5 / 20) = 0.56234 takes
    // back a quarter of it in dB. Negative drive stays at 1. Down-sampling halves 44100 once per 5
    // of drive: 25 gives 44100 / 32 = 1378.125, and 40 would give about 172 but stops at 200. A
    // missing mix means 50.
    const Case cases[] = {
        { R"({"t":"dist","kind":"SoftClip","drive":-5.23,"mix":100})", "fx.waveshaper", { { "drive", 1.0f }, { "out", 1.0f }, { "dryWet", 100.0f } }, { { "shape", "Tanh" } } },
        { R"({"t":"dist","kind":"HardClip","drive":20})", "fx.waveshaper", { { "drive", 10.0f }, { "out", 0.56234f } }, { { "shape", "Hard Clip" } } },
        { R"({"t":"dist","kind":"LinFold","drive":-200})", "fx.waveshaper", { { "drive", 1.0f } }, { { "shape", "Sine Fold" } } },
        { R"({"t":"dist","kind":"BitCrush","drive":30})", "fx.bitcrush", { { "bits", 2.0f }, { "dryWet", 50.0f } }, {} },
        { R"({"t":"dist","kind":"BitCrush","drive":0})", "fx.bitcrush", { { "bits", 12.0f } }, {} },
        { R"({"t":"dist","kind":"BitCrush","drive":-20})", "fx.bitcrush", { { "bits", 16.0f } }, {} },
        { R"({"t":"dist","kind":"DownSample"})", "fx.srreduce", { { "rate", 44100.0f } }, {} },
        { R"({"t":"dist","kind":"DownSample","drive":25})", "fx.srreduce", { { "rate", 1378.125f } }, {} },
        { R"({"t":"dist","kind":"DownSample","drive":40})", "fx.srreduce", { { "rate", 200.0f } }, {} },
        { R"({"t":"comp"})", "fx.threebandcomp", { { "depth", 42.0f }, { "time", 50.0f } }, {} },
        { R"({"t":"eq","lowF":5,"midG":40,"highQ":9})", "filter.shelfeq", { { "lowFreq", 20.0f }, { "midGain", 24.0f }, { "highQ", 4.0f }, { "midFreq", 1000.0f } }, {} },
        { R"({"t":"chorus","t1":30,"rate":0.125,"fb":99})", "fx.liquidchor", { { "time1", 25.0f }, { "time2", 9.5f }, { "speed", 0.125f }, { "feedback", 95.0f }, { "dryWet", 50.0f } }, {} },
        { R"({"t":"flanger","fb":-150,"mix":120})", "fx.flanger", { { "feedback", -100.0f }, { "dryWet", 100.0f }, { "rate", 0.25f } }, {} },
        { R"({"t":"phaser","fb":150})", "fx.phaser", { { "feedback", 100.0f }, { "centre", 800.0f } }, { { "stages", "6" } } },
        { R"({"t":"delay","div":"1/8","fb":120})", "fx.echo", { { "feedback", 100.0f }, { "mix", 50.0f } }, { { "sync", "Tempo" }, { "division", "1/8" }, { "style", "Stereo" } } },
        { R"({"t":"delay","div":0.25,"style":"PingPong"})", "fx.echo", { { "time", 375.0f } }, { { "sync", "Free (ms)" }, { "style", "PingPong" } } },
        { R"({"t":"reverb","decay":30})", "fx.reverb", { { "decay", 20.0f }, { "dryWet", 50.0f } }, {} },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.fx);
        BrimvaleZuzaderAudioProcessor p;
        buildRecord (p, parse (juce::String (R"({"name":"e","osc":[{"i":1}],"fx":[)") + c.fx + "]}"));
        auto* m = single (p, c.type);
        // Rows list just the knobs that matter for their case. A delay whose div is a number
        // rather than a division name runs in free milliseconds.
        for (auto& [id, v] : c.values)
            EXPECT_NEAR (knob (m, id), v, 1.0e-3f) << id;
        for (auto& [id, text] : c.options)
            EXPECT_EQ (choice (m, id), text) << id;
        EXPECT_TRUE (cabled (p, single (p, "util.polysum"), "audioOut", m, "audioIn"));
    }

    // Unknown types add nothing and keep the chain whole.
    for (const char* fx : { R"({"t":"Reverb"})", R"({"mix":20})", R"(7)" })
    {
        // The three entries fail in different ways: a type in the wrong case, an object without a
        // type, and a bare number. The sum must then connect straight to the gain stage, with no
        // gap where the effect would have been.
        BrimvaleZuzaderAudioProcessor p;
        buildRecord (p, parse (juce::String (R"({"name":"u","osc":[{"i":1}],"fx":[)") + fx + "]}"));
        EXPECT_TRUE (ofType (p, "fx.reverb").empty());
        EXPECT_TRUE (cabled (p, single (p, "util.polysum"), "audioOut", single (p, "util.volume"), "audioIn"));
    }

    BrimvaleZuzaderAudioProcessor p;
    p.buildGeneratedPatch ([] (BrimvaleZuzaderAudioProcessor& q) {
        // A void record is enough for a context when effects are added by hand. addEffect reports
        // an entry it cannot use with -1 and a usable one with a value of 0 or more.
        PresetPatchContext c (q, {}, 0);
        EXPECT_EQ (c.addEffect (parse (R"({"t":"Reverb"})")), -1);
        EXPECT_EQ (c.addEffect ({}), -1);
        EXPECT_GE (c.addEffect (parse (R"({"t":"reverb"})")), 0);
        return juce::String ("x");
    });
}

//==============================================================================
TEST (GenrePresetGenerator, PicksByRoleAndSeed)
{
    const auto roleOf = [] (BrimvaleZuzaderAudioProcessor& p) {
        const auto words = juce::StringArray::fromTokens (p.patchName, " ", "");
        return words.size() >= 3 ? words[words.size() - 2] : juce::String();
    };
    for (std::uint32_t seed : { 1u, 2u, 77u })
    {
        // Two fresh processors with the same genre, seed and role must end up with the same patch
        // text, which shows that the choice of preset and its variation come from the arguments
        // alone.
        BrimvaleZuzaderAudioProcessor a, b;
        const auto label = a.buildGeneratedPatch (GenrePresetGenerator (1, (int) seed, "Bass"));
        EXPECT_TRUE (label.startsWith ("DnB Bass ")) << label;
        EXPECT_TRUE (label.endsWith (" ~"));
        b.buildGeneratedPatch (GenrePresetGenerator (1, (int) seed, "Bass"));
        EXPECT_EQ (patchText (a), patchText (b));
    }

    // A role the genre lacks falls back to the whole genre.
    BrimvaleZuzaderAudioProcessor p;
    // Genre 1 has no Pluck presets, and the request still has to produce a patch from that genre
    // rather than an empty one.
    EXPECT_TRUE (p.buildGeneratedPatch (GenrePresetGenerator (1, 5, "Pluck")).startsWith ("DnB "));
    EXPECT_NE (roleOf (p), "Pluck");

    // The one seed whose variation seed is 0 builds the stored preset.
    EXPECT_FALSE (p.buildGeneratedPatch (GenrePresetGenerator (3, (int) 0xf174d0afu, "")).endsWith ("~"));
    // Seed 0 has no special meaning to the generator, unlike in buildLibraryPreset: the variation
    // seed is derived from it and is not 0, so the label still carries the mark.
    EXPECT_TRUE (p.buildGeneratedPatch (GenrePresetGenerator (3, 0, "")).endsWith (" ~"));

    BrimvaleZuzaderAudioProcessor empty;
    // Genre 4 is one past the last. The label is Init and the patch has no modules, so a bad genre
    // does not fall back to another one.
    EXPECT_EQ (empty.buildGeneratedPatch (GenrePresetGenerator (4, 1, "Pad")), "Init");
    EXPECT_TRUE (empty.modules.empty());
}

//==============================================================================
// Records no library holds: every one builds a sounding patch, promptly.
TEST (GenrePresetBuilder, HostileRecordsBuildSoundPatches)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // Builds an ordinary, playable record and lets the case change it. The raw pointers stay valid
    // because JUCE objects are reference counted: the source list inside preset holds osc, and the
    // returned value holds preset. The base has key tracking on both filters, a cutoff LFO, a
    // delay and a reverb, so a bad value also meets those paths.
    const auto record = [] (std::function<void (juce::DynamicObject& preset, juce::DynamicObject& osc)> change) {
        auto* osc = new juce::DynamicObject();
        osc->setProperty ("i", 1);
        osc->setProperty ("vol", 0.8);
        osc->setProperty ("shape", 50);
        auto* preset = new juce::DynamicObject();
        preset->setProperty ("name", "hostile");
        preset->setProperty ("osc", juce::Array<juce::var> { juce::var (osc) });
        preset->setProperty ("flt", juce::JSON::parse (R"([{"kind":"lp24","cut":800,"kt":0.5},{"kind":"comb","kt":0.3}])"));
        preset->setProperty ("mods", juce::JSON::parse (R"([{"dst":"cut","f":1,"amt":2,"src":{"kind":"lfo","hz":2}}])"));
        preset->setProperty ("fx", juce::JSON::parse (R"([{"t":"delay","div":"1/8"},{"t":"reverb"}])"));
        change (*preset, *osc);
        return juce::var (preset);
    };
    const auto spectrumOf = [] (std::initializer_list<juce::var> values) { return juce::var (juce::Array<juce::var> (values)); };

    struct Case
    {
        const char* what;
        std::function<void (juce::DynamicObject&, juce::DynamicObject&)> change;
    };
    // The cases cover numbers too large for an int, infinities, NaN, values out of range and
    // values of the wrong type. The lambdas copy inf and nan, since they are kept in the list and
    // called later. A new field that the builder reads from a record deserves a case here.
    const std::vector<Case> cases {
        { "fine 1e30", [] (auto&, auto& o) { o.setProperty ("fine", 1.0e30); } },
        { "fine -1e300", [] (auto&, auto& o) { o.setProperty ("fine", -1.0e300); } },
        { "fine inf", [inf] (auto&, auto& o) { o.setProperty ("fine", inf); } },
        { "fine NaN, tr NaN", [nan] (auto&, auto& o) { o.setProperty ("fine", nan); o.setProperty ("tr", nan); } },
        { "uni 1e9", [] (auto&, auto& o) { o.setProperty ("uni", 1.0e9); } },
        { "uni -1e12, det inf", [inf] (auto&, auto& o) { o.setProperty ("uni", -1.0e12); o.setProperty ("det", inf); } },
        { "uni NaN, vol NaN", [nan] (auto&, auto& o) { o.setProperty ("uni", nan); o.setProperty ("vol", nan); } },
        { "i 1e20", [] (auto&, auto& o) { o.setProperty ("i", 1.0e20); } },
        { "poly 1e9", [] (auto& p, auto&) { p.setProperty ("poly", 1.0e9); } },
        { "poly -5, glide 1e30", [] (auto& p, auto&) { p.setProperty ("poly", -5); p.setProperty ("glide", 1.0e30); } },
        { "poly NaN", [nan] (auto& p, auto&) { p.setProperty ("poly", nan); } },
        { "serial 1e15", [] (auto& p, auto&) { p.setProperty ("serial", 1.0e15); } },
        { "serial -inf", [inf] (auto& p, auto&) { p.setProperty ("serial", -inf); } },
        { "trim 1e30, gain 1e30", [] (auto& p, auto&) { p.setProperty ("trim", 1.0e30); p.setProperty ("gain", 1.0e30); } },
        { "trim NaN, gain -3", [nan] (auto& p, auto&) { p.setProperty ("trim", nan); p.setProperty ("gain", -3); } },
        { "spectrum huge", [spectrumOf] (auto&, auto& o) { o.setProperty ("A", spectrumOf ({ 1.0e30, -1.0e30, 5000, 1.0e12, -1.0e30, 3 })); } },
        { "spectrum NaN", [spectrumOf, nan, inf] (auto&, auto& o) { o.setProperty ("A", spectrumOf ({ nan, nan, inf, -inf, "x", 4 })); } },
        { "long spectrum", [] (auto&, auto& o) {
              // 10000 values make 5000 pairs, far beyond the 128 values of the longest stored
              // spectrum, with ordinary levels between -39 and 0. This case is about length, not
              // about strange numbers.
              juce::Array<juce::var> values;
              for (int k = 0; k < 10000; ++k)
                  values.add (-(k % 40));
              o.setProperty ("A", values);
          } },
        { "mods f 1e10, o -1e10, amt inf", [] (auto& p, auto&) {
              // The target numbers of 1e10 do not fit a 32-bit int, so they test the conversion as
              // well as the lookup. The third entry has a valid target but an enormous amount.
              p.setProperty ("mods", juce::JSON::parse (R"([{"dst":"cut","f":1e10,"amt":1},{"dst":"pitch","o":-1e10,"amt":1},{"dst":"level","o":1,"amt":1e300,"src":{"kind":"env"}}])"));
          } },
        { "envelope inf", [inf] (auto& p, auto&) {
              auto* env = new juce::DynamicObject();
              env->setProperty ("attack", inf);
              env->setProperty ("decay", -inf);
              env->setProperty ("release", 1.0e30);
              env->setProperty ("sustain", 1.0e30);
              p.setProperty ("amp", juce::var (env));
          } },
        { "effects huge", [] (auto& p, auto&) {
              p.setProperty ("fx", juce::JSON::parse (R"([{"t":"dist","drive":1e30},{"t":"dist","kind":"DownSample","drive":-1e30},{"t":"delay","ms":1e30,"fb":1e30},{"t":"reverb","decay":1e30,"mix":-1e30}])"));
          } },
        { "wrong types", [] (auto& p, auto& o) {
              // Puts a text and a number where lists are expected, a list where a destination name
              // is expected, and a number where a noise type is expected.
              p.setProperty ("flt", "lp12");
              p.setProperty ("mods", 3);
              o.setProperty ("dest", juce::Array<juce::var> { 1, 2 });
              o.setProperty ("noise", 5);
          } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BrimvaleZuzaderAudioProcessor p;
        // Seed 3 is not 0, so the variation code also runs on the bad values. The label shows that
        // the build got to its end and kept the record's name.
        EXPECT_EQ (buildRecord (p, record (c.change), 3), "hostile ~");
        ASSERT_EQ (ofType (p, "io.audioOut").size(), 1u);
        // Checks the parameters before playing. A NaN or infinity that reached a knob is then
        // reported with its module and parameter, which is easier to trace than a bad sample in
        // the sound.
        for (auto& m : p.modules)
            for (int i = 0; i < m->module->getNumParams(); ++i)
                ASSERT_TRUE (std::isfinite (m->module->getParamValue (i))) << m->info->id << " " << m->info->params[(size_t) i].id;
        // Renders 94 blocks of 512 samples on two channels, 96256 values. The ASSERT stops at the
        // first bad one instead of reporting thousands.
        const auto out = renderChord (p);
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v));
    }
}
