// The Pinecrest sound laid out as part modules: which modules, the values
// they get (converted and clamped as the parts expect), the cables the
// matrix's routes need, and the modelled view of a native sound.

#include "PinecrestTestRig.h"
#include "hosted/pinecrest/modules/PinecrestPartVoices.h"
#include "hosted/pinecrest/modules/PinecrestSplit.h"

#include <map>

using namespace PinecrestTest;
using namespace brvl_pinecrest;

namespace
{
// Records the layout; a type listed in `refused` is not added.
struct RecordingBuilder : PinecrestPatchBuilder
{
    // One recorded module. Its index in modules is the id that add hands out, so entries are only
    // appended and an id stays valid for the whole layout.
    struct Module
    {
        juce::String type;
        int dx, dy;
        std::map<juce::String, float> values;
    };
    std::vector<Module> modules;
    std::vector<juce::String> cables;
    juce::StringArray refused;

    int add (const juce::String& typeId, int dx, int dy) override
    {
        // A refused type gets -1 as its id. setParam drops a negative id and connect answers false
        // for it, so the layout code can carry on without the part.
        if (refused.contains (typeId))
            return -1;
        modules.push_back ({ typeId, dx, dy, {} });
        return (int) modules.size() - 1;
    }
    void setParam (int id, const juce::String& param, float value) override
    {
        // The range check is what lets a refused module's values be set without touching the list.
        if (juce::isPositiveAndBelow (id, (int) modules.size()))
            modules[(size_t) id].values[param] = value;
    }
    bool connect (int from, const juce::String& out, int to, const juce::String& in) override
    {
        if (from < 0 || to < 0)
            return false;
        // Only the text after the last dot of a type is kept, so "plugin.pinecrest.filter" is
        // written as "filter". Two modules of one type therefore give the same cable text, and a
        // test that cares must count the copies.
        cables.push_back (modules[(size_t) from].type.fromLastOccurrenceOf (".", false, false) + ":" + out + ">"
                          + modules[(size_t) to].type.fromLastOccurrenceOf (".", false, false) + ":" + in);
        return true;
    }
    int count (const juce::String& type) const
    {
        int n = 0;
        for (const auto& m : modules)
            n += m.type == type ? 1 : 0;
        return n;
    }
    // Without a match this falls back to the first module, so a test looking for a value of an
    // absent part fails on the missing key or on a wrong figure. The list must not be empty.
    const Module& first (const juce::String& type) const
    {
        for (const auto& m : modules)
            if (m.type == type)
                return m;
        return modules.front();
    }
};
} // namespace

TEST (PinecrestSplit, AnEmptyMatrixGivesTenModulesAndEightCables)
{
    RecordingBuilder b;
    const auto ports = buildPinecrestParts (b, OriginalPatch {});
    // Ten is two oscillators, drive, filter, amp, two envelopes, LFO, chorus and output; the
    // matrix stays out because no route is used.
    EXPECT_EQ (b.modules.size(), 10u);
    EXPECT_EQ (b.count (parts::matrix), 0);
    EXPECT_EQ (b.count (parts::osc), 2);
    EXPECT_EQ (b.count (parts::env), 2);
    EXPECT_EQ (b.cables.size(), 8u);
    EXPECT_EQ (ports.name, "Pinecrest");
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    // The port's moduleId is the id that add returned, which here is directly an index into the
    // recorded list.
    EXPECT_EQ (b.modules[(size_t) ports.audioOuts[0].moduleId].type, parts::output);
    EXPECT_EQ (ports.audioOuts[0].portId, "audioOut");
    EXPECT_TRUE (ports.audioIns.empty() && ports.midiIns.empty());

    // The default sound's values.
    const auto& osc1 = b.modules[0].values;
    // Choices arrive as their index in a float. at() throws for a parameter that was never set, so
    // a forgotten value fails the test too.
    EXPECT_EQ (osc1.at ("waveA"), 2.0f);
    EXPECT_EQ (osc1.at ("waveB"), 3.0f);
    EXPECT_EQ (osc1.at ("rangeA"), 2.0f);
    // Index 23 is the last voice choice, "24".
    EXPECT_EQ (osc1.at ("voices"), 23.0f);
    EXPECT_EQ (osc1.at ("legato"), 0.0f);
    EXPECT_NEAR (b.first (parts::filter).values.at ("cutoff"), 20000.0f, 0.01f);
    EXPECT_NEAR (b.first (parts::amp).values.at ("velocity"), 0.73f, 1e-6f);
    EXPECT_NEAR (b.first (parts::output).values.at ("volume"), 0.0f, 1e-6f);
    EXPECT_EQ (b.first (parts::chorus).values.at ("wet"), 0.6f);
}

TEST (PinecrestSplit, EachPartSitsWhereTheLayoutSays)
{
    // Offsets from the group's origin, in the order the parts are added; the
    // matrix only when a route is used.
    struct Place
    {
        // Held by reference, so an entry must name a string that outlives the list.
        const juce::String& type;
        int dx, dy;
    };
    OriginalPatch routed;
    // One route with a source, a destination and an amount is enough to bring in the matrix.
    routed.matrix[0] = { 9, 7, 0.5 };
    for (const bool withMatrix : { false, true })
    {
        // The order counts, because modules are compared index by index. With a route the matrix
        // takes index 8, and chorus and output move from 8 and 9 to 9 and 10.
        std::vector<Place> expected { { parts::osc, 0, 0 },      { parts::osc, 0, 420 },    { parts::drive, 300, 200 },
                                      { parts::filter, 580, 200 }, { parts::amp, 860, 200 }, { parts::env, 860, 500 },
                                      { parts::env, 580, 500 },  { parts::lfo, 300, 800 } };
        if (withMatrix)
            expected.push_back ({ parts::matrix, 580, 800 });
        expected.push_back ({ parts::chorus, 1140, 200 });
        expected.push_back ({ parts::output, 1420, 200 });
        RecordingBuilder b;
        buildPinecrestParts (b, withMatrix ? routed : OriginalPatch {});
        // This has to stop the test on a mismatch, since the loop below indexes the recorded
        // modules by the expected count.
        ASSERT_EQ (b.modules.size(), expected.size()) << withMatrix;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (b.modules[i].type, expected[i].type) << i;
            EXPECT_EQ (b.modules[i].dx, expected[i].dx) << expected[i].type << " " << i;
            EXPECT_EQ (b.modules[i].dy, expected[i].dy) << expected[i].type << " " << i;
        }
    }
}

TEST (PinecrestSplit, VoicesVolumeCutoffAndDetuneConvert)
{
    struct Case
    {
        int voices;
        float choice, legato;
    };
    // Zero voices means all of them and picks the last choice, 23. Any other number n picks n - 1:
    // one voice gives 0, "mono", and five give 4. Legato is on only for the single voice.
    for (const auto& c : { Case { 0, 23, 0 }, Case { 1, 0, 1 }, Case { 5, 4, 0 } })
    {
        OriginalPatch p;
        p.voices = c.voices;
        // One detune figure serves both oscillators with opposite signs: the first gets 3.5 and
        // the second -3.5.
        p.detune = 3.5;
        // A range is sent as a choice index counted from -2, so -2 becomes 0.
        p.osc2RangeA = -2;
        RecordingBuilder b;
        buildPinecrestParts (b, p);
        EXPECT_EQ (b.modules[0].values.at ("voices"), c.choice) << c.voices;
        EXPECT_EQ (b.modules[1].values.at ("voices"), c.choice);
        // Legato goes to more than one kind of part, so it is checked wherever the key was set
        // instead of at fixed indexes.
        for (const auto& m : b.modules)
            if (m.values.count ("legato") != 0)
                EXPECT_EQ (m.values.at ("legato"), c.legato) << m.type;
        EXPECT_EQ (b.modules[0].values.at ("detune"), 3.5f);
        EXPECT_EQ (b.modules[1].values.at ("detune"), -3.5f);
        EXPECT_EQ (b.modules[1].values.at ("rangeA"), 0.0f);
    }
    // The volume position becomes decibels, with 0.5 at 0 dB. The ends are not mirror images:
    // -18.2 dB at the bottom and 18 dB at the top.
    for (const auto& [volume, db] : { std::pair { 0.0, -18.2f }, std::pair { 0.5, 0.0f }, std::pair { 1.0, 18.0f } })
    {
        OriginalPatch p;
        p.volume = volume;
        // Position 0 is the low end of the cutoff, 40 Hz; the default sound covers the other end,
        // position 1 at 20000 Hz.
        p.cutoff = 0.0;
        RecordingBuilder b;
        buildPinecrestParts (b, p);
        EXPECT_NEAR (b.first (parts::output).values.at ("volume"), db, 1e-4f) << volume;
        EXPECT_NEAR (b.first (parts::filter).values.at ("cutoff"), 40.0f, 1e-3f);
    }
    EXPECT_EQ (pinecrestVoiceChoices().size(), 24);
    EXPECT_EQ (pinecrestVoiceChoices()[0], "mono");
    EXPECT_EQ (pinecrestVoiceChoices()[23], "24");
}

TEST (PinecrestSplit, UsedRoutesBringTheMatrixAndTheirCables)
{
    OriginalPatch p;
    p.matrix[0] = { 7, 10, 0.5 }; // amp envelope to the main pitch: two cables
    p.matrix[1] = { 9, 19, 1.0 }; // LFO onto its own speed
    p.matrix[2] = { 7, 0, 1.0 };  // no destination: not used
    RecordingBuilder b;
    buildPinecrestParts (b, p);
    ASSERT_EQ (b.count (parts::matrix), 1);
    const auto& m = b.first (parts::matrix).values;
    // Amounts go to the matrix as percentages, so 0.5 becomes 50.
    EXPECT_EQ (m.at ("amt1"), 50.0f);
    EXPECT_EQ (m.at ("amt2"), 100.0f);
    EXPECT_EQ (m.at ("src11"), 0.0f);
    const juce::StringArray expected { "env:ctrlOut>matrix:ampEnvIn", "lfo:ctrlOut>matrix:lfoIn",
                                       "matrix:mainPitch>osc:pitchIn", "matrix:lfoSpeed>lfo:speedIn" };
    for (const auto& cable : expected)
        EXPECT_TRUE (std::find (b.cables.begin(), b.cables.end(), cable) != b.cables.end()) << cable;
    // The first route adds three cables, one from the envelope and one to each oscillator. The
    // second adds two, from the LFO and back to it. The third adds none.
    EXPECT_EQ (b.cables.size(), 8u + 5u);
    // The search above is content with one copy, so the count proves that both oscillators are
    // wired.
    EXPECT_EQ (std::count (b.cables.begin(), b.cables.end(), juce::String ("matrix:mainPitch>osc:pitchIn")), 2);
}

TEST (PinecrestSplit, AMissingPartIsSkippedAndTheRestStillLaidOut)
{
    RecordingBuilder b;
    // The refused drive leaves its id at -1, which then passes through every setParam and connect
    // call made for it.
    b.refused.add (parts::drive);
    const auto ports = buildPinecrestParts (b, OriginalPatch {});
    EXPECT_EQ (b.modules.size(), 9u);
    EXPECT_EQ (b.cables.size(), 5u); // the three through the drive are refused
    EXPECT_EQ (ports.audioOuts.size(), 1u);
}

TEST (PinecrestSplit, ANativeSoundIsTransferredFirstAndAForeignProcessorGivesTheDefault)
{
    PinecrestAudioProcessor p;
    // Engine 0 is the native one, so the values set next lie on the native side and must be
    // converted before a patch can be read.
    set (p, ids::engine, 0);
    set (p, ids::f_type, 3);
    set (p, ids::a_vol, 0.7);
    const auto patch = originalPatchOf (p);
    EXPECT_EQ (patch.filterType, 3);
    // The result is 18.2 / 36.2, about 0.503: the share of the span from -18.2 to 18 dB that lies
    // below 0 dB.
    EXPECT_NEAR (patch.volume, 91.0 / 181.0, 1e-3);
    // Reading the patch writes to the processor: the a3_ parameters hold the converted sound
    // afterwards, while the engine choice stays native.
    EXPECT_EQ ((int) plain (p, ids::a3_f_type), 3) << "the processor keeps the transferred sound";
    EXPECT_EQ (plain (p, ids::engine), 0.0f);

    // A graph is an AudioProcessor but not a Pinecrest one, so there is no state to read and the
    // default patch comes back.
    juce::AudioProcessorGraph foreign;
    const auto fallback = originalPatchOf (foreign);
    EXPECT_EQ (fallback.osc1WaveA, OriginalPatch {}.osc1WaveA);
    EXPECT_EQ (fallback.cutoff, 1.0);
}

TEST (PinecrestSplit, PartDescriptors)
{
    // The last argument is a position within the group: 1 gives sort order 401. The first argument
    // is appended to the id prefix.
    const auto info = pinecrestModuleInfo ("filter", "Filter", 2, 1);
    EXPECT_EQ (info.id, "plugin.pinecrest.filter");
    EXPECT_EQ (info.name, "Pinecrest - Filter");
    EXPECT_EQ (info.category, 2);
    EXPECT_EQ (info.sortOrder, 401);
    EXPECT_NE (info.colour, 0u);
}

TEST (PinecrestSplit, PartVoiceBlocksStartAndResetToTheirInitialState)
{
    PinecrestFilterPartState filter;
    // Voice 3 and the shared counters are dirtied first, so that prepare has something to undo;
    // fresh values alone would prove nothing.
    filter.voices[3].active = true;
    filter.voices[3].state[5] = 0.7;
    filter.voices[3].targetsPending = false;
    filter.lastStartedVoice = 3;
    filter.heldNotes = 2;
    filter.prepare (48000.0);
    EXPECT_EQ (filter.sampleRate, 48000.0);
    for (const auto& v : filter.voices)
    {
        EXPECT_FALSE (v.active);
        // A voice starts with its targets pending, so this flag resets to true while active resets
        // to false.
        EXPECT_TRUE (v.targetsPending);
        EXPECT_EQ (v.state[5], 0.0);
        EXPECT_EQ (v.cutoff, 1.0);
        EXPECT_EQ (v.damping, 1.0);
        EXPECT_EQ (v.resonance, 0.0);
    }
    EXPECT_EQ (filter.lastStartedVoice, -1);
    EXPECT_EQ (filter.heldNotes, 0);

    PinecrestLfoPartState lfo;
    lfo.noteCounter = 9;
    lfo.lfos[0].randomState = 77;
    lfo.rates[0].rate = 5.0;
    lfo.reset();
    // The note counter and the random state both restart at 1, not at 0.
    EXPECT_EQ (lfo.noteCounter, 1);
    EXPECT_EQ (lfo.lfos[0].randomState, 1u);
    EXPECT_EQ (lfo.rates[0].rate, 1.0);

    PinecrestEnvelopePartState env;
    env.voices[1].stage = 3;
    env.reset();
    EXPECT_EQ (env.voices[1].stage, 0);
    // These are the block's own starting values; no prepare call has given it a sample rate here.
    EXPECT_EQ (env.voices[1].period, 576);
    EXPECT_EQ (env.voices[1].sampleRate, 44100.0);
}
