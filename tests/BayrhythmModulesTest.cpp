// The groove box's canvas modules: the catalogue, the lane gate, the
// sequencer's clock, the drum lanes' own voices and states, the bus, and the
// split of a card into ten cards.
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"
#include "hosted/bayrhythm/modules/BayrhythmModules.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/PatchPlacer.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace brvl_bayrhythm;

namespace brvl_bayrhythm
{
// The handoff flags, to hold one as the other side would.
struct BayrhythmModuleTestAccess
{
    static juce::SpinLock& patternFlag (BayrhythmSequencerModule& m) { return m.patternLock; }
    static juce::SpinLock& handoffFlag (BayrhythmDrumBase& d) { return d.handoffLock; }
};
} // namespace brvl_bayrhythm

namespace
{
constexpr double rate = 48000.0;

template <typename T>
std::unique_ptr<T> makeModule (const juce::String& typeId)
{
    auto module = createModule (getModuleRegistry(), typeId);
    auto* typed = dynamic_cast<T*> (module.get());
    if (typed == nullptr)
        return nullptr;
    module.release();
    std::unique_ptr<T> owned (typed);
    owned->prepare (rate);
    owned->beginBlock();
    return owned;
}

// A pattern with the given lane hit on every `every`-th step at full level.
Pattern patternWith (int lane, int every, int bars = 1)
{
    Pattern p;
    p.clear();
    p.bars = bars;
    for (int s = 0; s < 16 * bars; s += every)
        p.steps[lane][s].velocity = 127;
    return p;
}

// Rising edges (from 0) of the sequencer's gate of `lane` over n samples.
std::vector<int> gateOnsets (BayrhythmSequencerModule& seq, int lane, int n, std::vector<int>* lengths = nullptr,
                             std::vector<float>* values = nullptr)
{
    std::vector<int> onsets;
    StereoFrame out[numLanes];
    float previous = 0.0f;
    int length = 0;
    for (int i = 0; i < n; ++i)
    {
        if (i % 512 == 0)
            seq.beginBlock();
        seq.process (nullptr, out);
        const float g = out[lane].left;
        if (g > 0.0f && previous == 0.0f)
        {
            onsets.push_back (i);
            if (values != nullptr)
                values->push_back (g);
            if (lengths != nullptr && length > 0)
                lengths->push_back (length);
            length = 0;
        }
        if (g > 0.0f)
            ++length;
        previous = g;
    }
    if (lengths != nullptr && length > 0)
        lengths->push_back (length);
    return onsets;
}

const ModuleInstance* moduleAt (const BrimvaleZuzaderAudioProcessor& p, int x, int y)
{
    for (int id : p.getModuleIds())
        if (auto* m = p.findModule (id); m->x == x && m->y == y)
            return m;
    return nullptr;
}

bool hasCable (const BrimvaleZuzaderAudioProcessor& p, int from, const juce::String& fromPort, int to,
               const juce::String& toPort)
{
    for (auto& c : p.cables)
        if (c.fromModule == from && c.fromSocket == fromPort && c.toModule == to && c.toSocket == toPort)
            return true;
    return false;
}

BayrhythmProcessor* grooveOf (BrimvaleZuzaderAudioProcessor& p, int card)
{
    if (auto* instance = p.findModule (card))
        if (auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()))
            return dynamic_cast<BayrhythmProcessor*> (hosted->getHostedProcessor().get());
    return nullptr;
}

bool writeWave (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) audio.getNumChannels(), 16, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

void setPlain (juce::AudioProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = brimvale::plugins::kit::findPluginParameter (processor, id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

TEST (BayrhythmModules, CatalogueListsTheTenTypes)
{
    std::set<juce::String> found;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.bayrhythm."))
        {
            found.insert (entry.info.id);
            EXPECT_EQ (validateModuleInfo (entry.info), "") << entry.info.id;
            EXPECT_TRUE (entry.info.name.startsWith ("Bayrhythm - ")) << entry.info.name;
            for (const auto& p : entry.info.params)
                if (p.type == ::ParamInfo::choice)
                    EXPECT_FALSE (p.canBeModulated()) << entry.info.id << " " << p.id;
        }
    const std::set<juce::String> expected = { "plugin.bayrhythm.sequencer", "plugin.bayrhythm.kick",
                                              "plugin.bayrhythm.bass",      "plugin.bayrhythm.clap",
                                              "plugin.bayrhythm.closedhat", "plugin.bayrhythm.openhat",
                                              "plugin.bayrhythm.cymbal",    "plugin.bayrhythm.perc",
                                              "plugin.bayrhythm.fxhit",     "plugin.bayrhythm.bus" };
    EXPECT_EQ (found, expected);
    const auto* kick = findModuleType (getModuleRegistry(), "plugin.bayrhythm.kick");
    ASSERT_NE (kick, nullptr);
    EXPECT_TRUE (kick->info.description.contains ("own key (C2;"));
    EXPECT_EQ (findModuleType (getModuleRegistry(), "plugin.bayrhythm.fxhit")->info.name, "Bayrhythm - FX Hits");
}

// The eight drum types by their lane row: id, name, sort order, the
// description with the lane's word and key, the ports in order, and the
// seven parameters with their ranges, defaults, units, rows and steps.
TEST (BayrhythmModules, EachDrumLaneHasItsDescriptor)
{
    const struct
    {
        const char *id, *part, *word, *key;
        int sortOrder;
    } lanes[] = { { "plugin.bayrhythm.kick", "Kick", "Kick", "C2", 401 },
                  { "plugin.bayrhythm.bass", "Bass", "Bass", "C#2", 402 },
                  { "plugin.bayrhythm.clap", "Clap", "Clap", "D2", 403 },
                  { "plugin.bayrhythm.closedhat", "Closed Hat", "Closed Hat", "D#2", 404 },
                  { "plugin.bayrhythm.openhat", "Open Hat", "Open Hat", "E2", 405 },
                  { "plugin.bayrhythm.cymbal", "Cymbal", "Cymbal", "F2", 406 },
                  { "plugin.bayrhythm.perc", "Perc", "Perc", "F#2", 407 },
                  { "plugin.bayrhythm.fxhit", "FX Hits", "FX", "G2", 408 } };
    const struct
    {
        const char *id, *name;
        float min, max, defaultValue;
        const char* unit;
        int row;
        float step;
        bool skewed;
    } params[] = { { "model", "Sound", 0.0f, 13.0f, 0.0f, "", 0, 0.0f, false },
                   { "tune", "Tune", -24.0f, 24.0f, 0.0f, "st", 1, 0.1f, false },
                   { "decay", "Decay", 25.0f, 400.0f, 100.0f, "%", 1, 1.0f, true },
                   { "tone", "Tone", 0.0f, 100.0f, 50.0f, "%", 1, 0.1f, false },
                   { "level", "Level", 0.0f, 150.0f, 80.0f, "%", 0, 0.1f, false },
                   { "pan", "Pan", -100.0f, 100.0f, 0.0f, "", 0, 0.1f, false },
                   { "send", "Send", 0.0f, 100.0f, 0.0f, "%", 1, 0.1f, false } };
    const struct
    {
        const char *id, *name;
        int kind, direction;
    } ports[] = { { "trigIn", "Trig In", PortInfo::control, PortInfo::input },
                  { "chokeIn", "Choke In", PortInfo::control, PortInfo::input },
                  { "midiIn", "Midi In", PortInfo::midi, PortInfo::input },
                  { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output },
                  { "sendOut", "Send Out", PortInfo::audio, PortInfo::output } };
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto& row = lanes[lane];
        SCOPED_TRACE (row.id);
        const auto* type = findModuleType (getModuleRegistry(), row.id);
        ASSERT_NE (type, nullptr);
        const auto& info = type->info;
        EXPECT_EQ (info.name, juce::String ("Bayrhythm - ") + row.part);
        EXPECT_EQ (info.category, 1);
        EXPECT_EQ (info.sortOrder, row.sortOrder);
        EXPECT_EQ (info.description,
                   juce::String ("Bayrhythm's ") + row.word
                       + " voice. Trig In takes the Sequencer's gate (or any gate), Choke In cuts it short, Midi In / "
                         "the keys play it on its own key ("
                       + row.key
                       + "; an octave up for its second note). Audio Out at Level and Pan, Send Out for the delay. "
                         "Sound: Sample plays a file of your own (LOAD on the card, up to 10 s), shaped by the volume "
                         "curve drawn over it; the sample is saved with the patch.");
        ASSERT_EQ (info.ports.size(), std::size (ports));
        for (size_t i = 0; i < std::size (ports); ++i)
        {
            EXPECT_EQ (info.ports[i].id, ports[i].id) << i;
            EXPECT_EQ (info.ports[i].name, ports[i].name) << i;
            EXPECT_EQ (info.ports[i].kind, ports[i].kind) << i;
            EXPECT_EQ (info.ports[i].direction, ports[i].direction) << i;
        }
        ASSERT_EQ (info.params.size(), std::size (params));
        for (size_t i = 0; i < std::size (params); ++i)
        {
            const auto& p = info.params[i];
            const auto& want = params[i];
            SCOPED_TRACE (want.id);
            EXPECT_EQ (p.id, want.id);
            EXPECT_EQ (p.name, want.name);
            EXPECT_EQ (p.min, want.min);
            EXPECT_EQ (p.max, want.max);
            EXPECT_EQ (p.defaultValue, want.defaultValue);
            EXPECT_EQ (p.unit, want.unit);
            EXPECT_EQ (p.column, want.row);
            EXPECT_EQ (p.logarithmic, want.skewed);
            if (i == 0)
            {
                EXPECT_EQ (p.type, ::ParamInfo::choice);
                EXPECT_EQ (p.rowSpan, 2);
                ASSERT_EQ (p.options.size(), numModels);
                EXPECT_EQ (p.options[10], "Sample");
            }
            else
                EXPECT_EQ (p.interval, want.step);
        }
    }
}

// The sequencer and the bus by their tables: name, category, sort order,
// ports in order, and every parameter with its options or range, default,
// unit, row, span or step and skew.
TEST (BayrhythmModules, TheSequencerAndTheBusHaveTheirDescriptors)
{
    struct Param
    {
        const char *id, *name, *options;
        float min, max, defaultValue;
        const char* unit;
        int row, span;
        float step;
        bool skewed;
    };
    const Param sequencerParams[] = {
        { "run", "Run", "Stop|Run", 0.0f, 1.0f, 0.0f, "", 0, 1, 0.0f, false },
        { "tempo", "Tempo", "", 70.0f, 190.0f, 138.0f, "BPM", 0, 1, 0.1f, false },
        { "clock", "Clock", "Own Tempo|Patch Tempo", 0.0f, 1.0f, 0.0f, "", 0, 2, 0.0f, false },
        { "bars", "Bars", "1|2|4", 0.0f, 2.0f, 1.0f, "", 1, 1, 0.0f, false },
        { "style", "Style", "Rolling|Tribal|Shuffle|Stomp|Rumble", 0.0f, 4.0f, 0.0f, "", 1, 2, 0.0f, false },
        { "density", "Density", "", 0.0f, 100.0f, 55.0f, "%", 1, 1, 1.0f, false },
        { "variation", "Variation", "", 0.0f, 100.0f, 40.0f, "%", 2, 1, 1.0f, false },
        { "swing", "Swing", "", 50.0f, 75.0f, 60.0f, "%", 2, 1, 0.1f, false } };
    const Param busParams[] = {
        { "phaser", "Phaser", "", 0.0f, 100.0f, 30.0f, "%", 0, 1, 0.1f, false },
        { "phaserRate", "Ph Rate", "", 0.03f, 4.0f, 0.2f, "Hz", 0, 1, 0.0f, true },
        { "filterFreq", "BP Freq", "", 100.0f, 10000.0f, 1800.0f, "Hz", 1, 1, 0.0f, true },
        { "filterReso", "BP Reso", "", 0.0f, 100.0f, 30.0f, "%", 1, 1, 0.1f, false },
        { "filterMotion", "Motion", "", 0.0f, 100.0f, 45.0f, "%", 1, 1, 0.1f, false },
        { "filterMix", "BP Mix", "", 0.0f, 100.0f, 20.0f, "%", 1, 1, 0.1f, false },
        { "filterRate", "Rate", "1/2 bar|1 bar|2 bars|4 bars|8 bars", 0.0f, 4.0f, 2.0f, "", 2, 2, 0.0f, false },
        { "filterShape", "Shape", "Sine|Ramp|Random", 0.0f, 2.0f, 0.0f, "", 2, 2, 0.0f, false },
        { "delayTime", "Delay", "1/16|1/16 dot|1/8|1/8 dot|1/4|1/4 dot", 0.0f, 5.0f, 3.0f, "", 3, 2, 0.0f, false },
        { "delayFeedback", "Feedback", "", 0.0f, 90.0f, 40.0f, "%", 3, 1, 0.1f, false },
        { "delayTone", "Dly Tone", "", 500.0f, 16000.0f, 5000.0f, "Hz", 3, 1, 0.0f, true },
        { "delayMix", "Dly Mix", "", 0.0f, 100.0f, 22.0f, "%", 4, 1, 0.1f, false },
        { "delayPing", "Ping-Pong", "Off|On", 0.0f, 1.0f, 1.0f, "", 4, 1, 0.0f, false },
        { "driveMode", "Drive", "Tube|Tape|Fuzz|Crush", 0.0f, 3.0f, 0.0f, "", 5, 2, 0.0f, false },
        { "drive", "Amount", "", 0.0f, 100.0f, 22.0f, "%", 5, 1, 0.1f, false },
        { "driveTone", "Dr Tone", "", -100.0f, 100.0f, 0.0f, "", 5, 1, 0.1f, false },
        { "driveMix", "Dr Mix", "", 0.0f, 100.0f, 100.0f, "%", 6, 1, 0.1f, false },
        { "volume", "Volume", "", 0.0f, 150.0f, 43.0f, "%", 6, 1, 0.1f, false },
        { "tempo", "Tempo", "", 70.0f, 190.0f, 138.0f, "BPM", 4, 1, 0.1f, false },
        { "clock", "Clock", "Own Tempo|Patch Tempo", 0.0f, 1.0f, 0.0f, "", 6, 2, 0.0f, false } };
    struct Port
    {
        const char *id, *name;
        int kind, direction;
    };
    const Port sequencerPorts[] = { { "gate0", "Kick", PortInfo::control, PortInfo::output },
                                    { "gate1", "Bass", PortInfo::control, PortInfo::output },
                                    { "gate2", "Clap", PortInfo::control, PortInfo::output },
                                    { "gate3", "Closed Hat", PortInfo::control, PortInfo::output },
                                    { "gate4", "Open Hat", PortInfo::control, PortInfo::output },
                                    { "gate5", "Cymbal", PortInfo::control, PortInfo::output },
                                    { "gate6", "Perc", PortInfo::control, PortInfo::output },
                                    { "gate7", "FX", PortInfo::control, PortInfo::output } };
    const Port busPorts[] = { { "dryIn", "Dry In", PortInfo::audio, PortInfo::input },
                              { "topIn", "Top In", PortInfo::audio, PortInfo::input },
                              { "sendIn", "Send In", PortInfo::audio, PortInfo::input },
                              { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output } };
    const struct
    {
        const char *id, *name;
        int category, sortOrder;
        const Param* params;
        size_t numParams;
        const Port* ports;
        size_t numPorts;
    } types[] = { { "plugin.bayrhythm.sequencer", "Bayrhythm - Sequencer", 4, 400, sequencerParams,
                    std::size (sequencerParams), sequencerPorts, std::size (sequencerPorts) },
                  { "plugin.bayrhythm.bus", "Bayrhythm - Bus", 3, 409, busParams, std::size (busParams), busPorts,
                    std::size (busPorts) } };
    for (const auto& type : types)
    {
        SCOPED_TRACE (type.id);
        const auto* entry = findModuleType (getModuleRegistry(), type.id);
        ASSERT_NE (entry, nullptr);
        const auto& info = entry->info;
        EXPECT_EQ (info.name, type.name);
        EXPECT_EQ (info.category, type.category);
        EXPECT_EQ (info.sortOrder, type.sortOrder);
        ASSERT_EQ (info.ports.size(), type.numPorts);
        for (size_t i = 0; i < type.numPorts; ++i)
        {
            EXPECT_EQ (info.ports[i].id, type.ports[i].id) << i;
            EXPECT_EQ (info.ports[i].name, type.ports[i].name) << i;
            EXPECT_EQ (info.ports[i].kind, type.ports[i].kind) << i;
            EXPECT_EQ (info.ports[i].direction, type.ports[i].direction) << i;
        }
        ASSERT_EQ (info.params.size(), type.numParams);
        for (size_t i = 0; i < type.numParams; ++i)
        {
            const auto& p = info.params[i];
            const auto& want = type.params[i];
            SCOPED_TRACE (want.id);
            EXPECT_EQ (p.id, want.id);
            EXPECT_EQ (p.name, want.name);
            EXPECT_EQ (p.defaultValue, want.defaultValue);
            EXPECT_EQ (p.unit, want.unit);
            EXPECT_EQ (p.column, want.row);
            if (juce::String (want.options).isNotEmpty())
            {
                EXPECT_EQ (p.type, ::ParamInfo::choice);
                EXPECT_EQ (p.options.joinIntoString ("|"), want.options);
                EXPECT_EQ (p.rowSpan, want.span);
                EXPECT_FALSE (p.canBeModulated());
            }
            else
            {
                EXPECT_EQ (p.min, want.min);
                EXPECT_EQ (p.max, want.max);
                EXPECT_EQ (p.interval, want.step);
                EXPECT_EQ (p.logarithmic, want.skewed);
            }
        }
    }
}

TEST (BayrhythmModules, LaneGateTable)
{
    const struct
    {
        float gate;
        bool second;
        float velocity;
    } cases[] = { { 0.6f, false, 0.0f }, { 1.0f, false, 1.0f }, { 1.6f, true, 1.0f }, { 1.15f, true, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gate);
        const auto hit = decodeLaneGate (c.gate, 0.0f);
        EXPECT_TRUE (hit.hit);
        EXPECT_EQ (hit.second, c.second);
        EXPECT_NEAR (hit.velocity, c.velocity, 1.0e-5f);
    }
    EXPECT_FALSE (decodeLaneGate (0.5f, 0.0f).hit);
    EXPECT_FALSE (decodeLaneGate (1.0f, 0.6f).hit); // still high: no new hit
    EXPECT_FALSE (decodeLaneGate (std::numeric_limits<float>::quiet_NaN(), 0.0f).hit);
    EXPECT_FLOAT_EQ (laneGateValue (127, false), 1.0f);
    EXPECT_FLOAT_EQ (laneGateValue (127, true), 1.6f);
    EXPECT_NEAR (laneGateValue (64, false), 0.8016f, 1.0e-4f);
}

TEST (BayrhythmModules, HeldGateFiresOnce)
{
    // A held gate and a 96-sample gate must give the same single hit.
    auto held = makeModule<BayrhythmDrumModule> ("plugin.bayrhythm.clap");
    auto pulse = makeModule<BayrhythmDrumModule> ("plugin.bayrhythm.clap");
    ASSERT_TRUE (held && pulse);
    StereoFrame in[3] {}, a[2], b[2];
    bool same = true;
    float peak = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        in[0] = { 1.0f, 1.0f };
        held->process (in, a);
        in[0] = i < 96 ? StereoFrame { 1.0f, 1.0f } : StereoFrame {};
        pulse->process (in, b);
        same = same && a[0].left == b[0].left && a[0].right == b[0].right;
        peak = std::max (peak, std::abs (a[0].left));
    }
    EXPECT_TRUE (same);
    EXPECT_GT (peak, 0.01f);
}

TEST (BayrhythmModules, SequencerStepsGatesAndSwing)
{
    const struct
    {
        float swing;
        int oddLate;
    } cases[] = { { 50.0f, 0 }, { 60.0f, 1200 }, { 75.0f, 3000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.swing);
        auto seq = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
        ASSERT_NE (seq, nullptr);
        seq->setParameter ("tempo", 120.0f);
        seq->setParameter ("swing", c.swing);
        seq->setParameter ("run", 1.0f);
        seq->setPattern (patternWith (0, 1));
        std::vector<int> lengths;
        std::vector<float> values;
        const auto onsets = gateOnsets (*seq, 0, 4 * 6000 - 100, &lengths, &values);
        ASSERT_EQ (onsets.size(), 4u);
        for (int k = 0; k < 4; ++k)
        {
            const int expected = k * 6000 + ((k & 1) ? c.oddLate : 0);
            EXPECT_LE (onsets[(size_t) k], expected);
            EXPECT_GE (onsets[(size_t) k], expected - 1);
            EXPECT_EQ (lengths[(size_t) k], 96);
            EXPECT_FLOAT_EQ (values[(size_t) k], 1.0f);
        }
    }

    // Run off and the host stopped: silent gates and no step.
    auto idle = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
    EXPECT_TRUE (gateOnsets (*idle, 0, 4800).empty());
    EXPECT_EQ (idle->playStep.load(), -1);
}

// The sequencer plays its pattern's own bar count: the Bars choice alone
// (no card showing the sequencer) leaves the pattern as it is; followBars
// (what the card view runs) cuts a two-bar pattern to one bar, which then
// plays its first bar only, and a stored pattern read after the parameters
// keeps its own bars.
TEST (BayrhythmModules, ThePatternKeepsItsBarsUntilTheViewFollowsTheChoice)
{
    auto seq = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
    ASSERT_NE (seq, nullptr);
    seq->setParameter ("tempo", 120.0f);
    seq->setParameter ("run", 1.0f);
    auto pattern = patternWith (0, 64, 2); // step 0 of a two-bar pattern
    pattern.steps[0][20].velocity = 127;
    seq->setPattern (pattern);
    const std::vector<int> twoBars { 0, 120000, 192000 }, oneBar { 0, 96000, 192000 };
    auto near = [] (const std::vector<int>& got, const std::vector<int>& want) {
        if (got.size() != want.size())
            return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (std::abs (got[i] - want[i]) > 1)
                return false;
        return true;
    };
    EXPECT_TRUE (near (gateOnsets (*seq, 0, 200000), twoBars));

    seq->reset();
    seq->setParameter ("bars", 0.0f);
    EXPECT_TRUE (seq->getPattern() == pattern) << "the choice alone changes no pattern";
    EXPECT_TRUE (near (gateOnsets (*seq, 0, 200000), twoBars));

    seq->reset();
    seq->followBars();
    EXPECT_EQ (seq->getPattern().bars, 1);
    EXPECT_EQ (seq->getPattern().steps[0][20].velocity, 127) << "the later bar's steps stay in place";
    EXPECT_TRUE (near (gateOnsets (*seq, 0, 200000), oneBar));

    seq->setParameter ("bars", 2.0f);
    EXPECT_EQ (seq->getPattern().bars, 1);
    seq->followBars();
    const auto grown = seq->getPattern();
    EXPECT_EQ (grown.bars, 4);
    for (int s = 16; s < 64; ++s)
        EXPECT_EQ (grown.steps[0][s].velocity, s % 16 == 0 ? 127 : 0) << s;

    const auto text = seq->saveExtraState();
    auto other = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
    other->setParameter ("bars", 0.0f);
    other->restoreExtraState (text);
    EXPECT_TRUE (other->getPattern() == grown);
}

TEST (BayrhythmModules, SequencerSurvivesBadTemposAndPositions)
{
    // A NaN patch tempo, and a host at 1e19 quarter notes: no hang, finite gates.
    struct FarHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setPpqPosition (1.0e19);
            return info;
        }
    } head;
    auto seq = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
    auto bus = makeModule<BayrhythmFxModule> ("plugin.bayrhythm.bus");
    ASSERT_TRUE (seq && bus);
    for (auto* m : { (brimvale::SynthModule*) seq.get(), (brimvale::SynthModule*) bus.get() })
    {
        m->tempo = std::numeric_limits<double>::quiet_NaN();
        m->setParameter ("clock", 1.0f);
        m->playHead = &head;
        m->transport.hostPlaying = true;
    }
    StereoFrame gates[numLanes], busIn[3] { { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.5f, 0.5f } }, busOut[1];
    bool finite = true;
    for (int i = 0; i < 4800; ++i)
    {
        if (i % 256 == 0)
        {
            seq->beginBlock();
            bus->beginBlock();
        }
        seq->process (nullptr, gates);
        bus->process (busIn, busOut);
        for (auto& g : gates)
            finite = finite && std::isfinite (g.left);
        finite = finite && std::isfinite (busOut[0].left) && std::isfinite (busOut[0].right);
    }
    EXPECT_TRUE (finite);
    EXPECT_GE (seq->playStep.load(), 0);
}

// The sequencer's clock: its own tempo or the patch's (clamped to 20..400
// BPM) while the host is stopped, and the host's position while it plays,
// whatever the clock says. Lane 0 is hit on step 4 alone (a quarter note in).
TEST (BayrhythmModules, SequencerClockFollowsItsTempoChoiceAndTheHostsPosition)
{
    struct MovingHead : juce::AudioPlayHead
    {
        double ppq = 0.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setPpqPosition (ppq);
            return info;
        }
    };
    const struct
    {
        const char* name;
        float clock, ownTempo;
        double patchTempo;
        bool hostPlaying;
        double hostStartQuarter, hostBpm;
        double expectedOnset, within;
    } cases[] = {
        // Stopped: step 4 comes 4 sixteenths in, 15 s / bpm per sixteenth.
        { "own tempo 120, patch 60", 0.0f, 120.0f, 60.0, false, 0, 0, 4 * 6000.0, 1 },
        { "own tempo 70, patch 200", 0.0f, 70.0f, 200.0, false, 0, 0, 4 * 48000 * 15.0 / 70.0, 2 },
        { "patch tempo 60", 1.0f, 120.0f, 60.0, false, 0, 0, 4 * 12000.0, 1 },
        { "patch tempo 10 runs at 20", 1.0f, 120.0f, 10.0, false, 0, 0, 4 * 36000.0, 2 },
        { "patch tempo 500 runs at 400", 1.0f, 120.0f, 500.0, false, 0, 0, 4 * 1800.0, 1 },
        // Playing: the host's quarter note 1 is step 4, wherever the module's own clock would be.
        { "host from 0.5 at 120, own tempo 120", 0.0f, 120.0f, 60.0, true, 0.5, 120.0, 12000.0, 1 },
        // Inside a block the position runs on at the module's tempo; each block starts from the host's.
        { "host from 0.75 at 120, own tempo 190", 0.0f, 190.0f, 60.0, true, 0.75, 120.0, 6000.0, 512 },
        { "host from 0.25 at 90, patch tempo 90", 1.0f, 120.0f, 90.0, true, 0.25, 90.0, 0.75 * 48000 * 60 / 90.0, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto seq = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
        ASSERT_NE (seq, nullptr);
        Pattern p;
        p.clear();
        p.bars = 1;
        p.steps[0][4].velocity = 127;
        seq->setPattern (p);
        seq->setParameter ("tempo", c.ownTempo);
        seq->setParameter ("clock", c.clock);
        seq->setParameter ("run", 1.0f);
        seq->tempo = c.patchTempo;
        MovingHead head;
        seq->playHead = &head;
        seq->transport.hostPlaying = c.hostPlaying;
        StereoFrame out[numLanes];
        float previous = 0.0f;
        int onset = -1;
        const int n = (int) c.expectedOnset + 4096;
        for (int i = 0; i < n && onset < 0; ++i)
        {
            if (i % 512 == 0)
            {
                head.ppq = c.hostStartQuarter + i * c.hostBpm / 60.0 / rate;
                seq->beginBlock();
            }
            seq->process (nullptr, out);
            if (out[0].left > 0.0f && previous == 0.0f)
                onset = i;
            previous = out[0].left;
        }
        ASSERT_GE (onset, 0);
        EXPECT_NEAR (onset, c.expectedOnset, c.within);
    }
}

// The bus reports no latency of its own, although its drive delays what
// passes by 15 samples, and a drive-mode change does not rebuild the process
// graph.
TEST (BayrhythmModules, BusReportsNoLatencyInAnyDriveMode)
{
    auto bus = makeModule<BayrhythmFxModule> ("plugin.bayrhythm.bus");
    ASSERT_NE (bus, nullptr);
    for (const float mode : { 0.0f, 1.0f, 2.0f, 3.0f })
    {
        bus->setParameter ("driveMode", mode);
        EXPECT_EQ (bus->getLatencySamples(), 0) << mode;
    }
    const auto* info = findModuleType (getModuleRegistry(), "plugin.bayrhythm.bus");
    EXPECT_FALSE (info->info.findParam ("driveMode")->rebuildsGraph);
}

TEST (BayrhythmModules, DrumOwnVoicesPlayTheKeyAtItsVelocity)
{
    // Two kicks struck from the key at velocities 1 and 0.5 through the
    // engine's hand-over to own voice 1: the same hit at half the level.
    auto loud = makeModule<BayrhythmDrumModule> ("plugin.bayrhythm.kick");
    auto soft = makeModule<BayrhythmDrumModule> ("plugin.bayrhythm.kick");
    ASSERT_TRUE (loud && soft);
    EXPECT_TRUE (loud->takesNotesWhenGlobal());
    EXPECT_TRUE (loud->sumsVoicesAtFullLevel());
    const std::pair<BayrhythmDrumModule*, float> keys[] = { { loud.get(), 1.0f }, { soft.get(), 0.5f } };
    for (auto [m, v] : keys)
    {
        m->voiceInUse[1] = m->voiceGate[1] = true;
        m->voiceVelocity[1] = v;
        m->heldSlotCount = 1;
        m->noteOn (1, 36, false);
        m->setVelocity (1, v);
        m->noteOn (2, 37, false); // not the lane's key: ignored
    }
    StereoFrame in[3] {}, a[2], b[2];
    float peakLoud = 0.0f, worst = 0.0f;
    for (int i = 0; i < 4800; ++i)
    {
        loud->process (in, a);
        soft->process (in, b);
        peakLoud = std::max (peakLoud, std::abs (a[0].left));
        worst = std::max (worst, std::abs (b[0].left - 0.5f * a[0].left));
    }
    EXPECT_GT (peakLoud, 0.05f);
    EXPECT_LT (worst, 1.0e-5f);
}

TEST (BayrhythmModules, TwentyFourthKeyStealsTheCursorVoice)
{
    BrimvaleZuzaderAudioProcessor p;
    const int drum = p.addModule ("plugin.bayrhythm.perc", 0, 0);
    const int out = p.addModule ("io.audioOut", 400, 0);
    ASSERT_GT (drum, 0);
    ASSERT_TRUE (p.addCable (drum, "audioOut", out, "audioIn"));
    p.prepareToPlay (rate, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    auto* m = p.findModule (drum)->module.get();
    const auto mapped = [m] (int ownVoice)
    {
        int n = 0;
        for (int e = 0; e < ::maxVoices; ++e)
            n += m->moduleVoice[e] == ownVoice ? 1 : 0;
        return n;
    };
    // 24 held keys, the first the lane's own; one per block.
    float peak = 0.0f;
    for (int k = 0; k < 24; ++k)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 42 + k, 0.8f), 0);
        buffer.clear();
        p.processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, 0, 256));
        if (k == 22)
        {
            EXPECT_EQ (m->heldSlotCount, 23);
            EXPECT_EQ (mapped (1), 1);
        }
    }
    EXPECT_GT (peak, 0.01f);
    // Own voice 1 (the cursor) now plays the 24th key alone; still 23 active.
    EXPECT_EQ (m->heldSlotCount, 23);
    EXPECT_EQ (mapped (1), 1);
    int mappedVoices = 0;
    for (int e = 0; e < ::maxVoices; ++e)
        mappedVoices += m->moduleVoice[e] >= 1 ? 1 : 0;
    EXPECT_EQ (mappedVoices, 23);
}

TEST (BayrhythmModules, LaneOutputStagePanAndSend)
{
    auto d = makeModule<BayrhythmDrumModule> ("plugin.bayrhythm.kick");
    ASSERT_NE (d, nullptr);
    d->setParameter ("pan", -100.0f);
    d->setParameter ("level", 100.0f);
    d->setParameter ("send", 50.0f);
    d->voiceInUse[1] = true;
    StereoFrame in[3] {}, out[2];
    d->processVoice (1, in, out); // silent voice: silence
    EXPECT_EQ (out[0].left, 0.0f);
    d->noteOn (1, 36, false);
    d->setVelocity (1, 1.0f);
    float l = 0.0f, r = 0.0f, send = 0.0f;
    for (int i = 0; i < 2400; ++i)
    {
        d->processVoice (1, in, out);
        if (std::abs (out[0].left) > std::abs (l))
        {
            l = out[0].left;
            send = out[1].left;
        }
        r = std::max (r, std::abs (out[0].right));
    }
    EXPECT_GT (std::abs (l), 0.01f);
    EXPECT_LT (r, 1.0e-6f);
    EXPECT_FLOAT_EQ (send, 0.5f * l);
}

TEST (BayrhythmModules, ExtraStatesReadBackAndHostileOnesAreHarmless)
{
    auto seq = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
    ASSERT_NE (seq, nullptr);
    const auto pattern = patternWith (2, 3, 2);
    seq->setPattern (pattern);
    const int models[] = { 0, 0, 3, 0, 0, 2, 0, 1 };
    std::copy (std::begin (models), std::end (models), seq->laneModels);
    const auto text = seq->saveExtraState();
    EXPECT_TRUE (text.endsWith (";m0,0,3,0,0,2,0,1"));

    auto copy = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
    copy->restoreExtraState (text);
    EXPECT_TRUE (copy->getPattern() == pattern);
    EXPECT_EQ (copy->saveExtraState(), text);

    const struct
    {
        const char* lanes;
        int expected[numLanes];
    } laneCases[] = { { "1,2,99", { 1, 2, 13, 0, 0, 2, 0, 1 } },
                      { "0123", { 0, 1, 2, 3, 0, 2, 0, 1 } },
                      { "123456789012345678901234567890,-5", { 13, 0, 3, 0, 0, 2, 0, 1 } } };
    for (const auto& c : laneCases)
    {
        SCOPED_TRACE (c.lanes);
        auto s = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
        s->restoreExtraState (text);
        const auto before = s->getPattern();
        s->restoreExtraState (juce::String ("garbage;m") + c.lanes);
        EXPECT_TRUE (s->getPattern() == before); // a rejected pattern text changes nothing
        for (int i = 0; i < numLanes; ++i)
            EXPECT_EQ (s->laneModels[i], c.expected[i]) << i;
    }
    // Pieces past the eighth lane are read over, and the load says nothing.
    {
        StateNoteScope notes;
        auto s = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
        s->restoreExtraState (pattern.toText() + ";m1,2,3,4,5,6,7,8,9,10,11");
        const int expected[numLanes] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        for (int i = 0; i < numLanes; ++i)
            EXPECT_EQ (s->laneModels[i], expected[i]) << i;
        EXPECT_TRUE (s->getPattern() == pattern);
        EXPECT_TRUE (notes.getNotes().isEmpty()) << notes.getNotes().joinIntoString ("; ");
    }

    // Drums: a fresh one saves nothing; a drawn curve gives a "c" and an "n" line.
    auto drum = makeModule<BayrhythmDrumModule> ("plugin.bayrhythm.clap");
    ASSERT_NE (drum, nullptr);
    EXPECT_EQ (drum->saveExtraState(), "");
    auto curve = Curve::makePreset (1);
    drum->setCurve (curve);
    const auto drumText = drum->saveExtraState();
    EXPECT_TRUE (drumText.startsWith ("c"));
    EXPECT_TRUE (drumText.endsWith ("\nn"));
    auto other = makeModule<BayrhythmDrumModule> ("plugin.bayrhythm.clap");
    other->restoreExtraState (drumText);
    EXPECT_EQ (other->saveExtraState(), drumText);

    const juce::String hostile[] = { "cnan:nan,nan:nan\nnx", "c0:1", "c" + juce::String::repeatedString ("0.5:0.5,", 40),
                                     "n" + juce::String::repeatedString ("x", 1 << 20) };
    for (const auto& h : hostile)
    {
        other->restoreExtraState (h);
        const auto c = other->getCurve();
        ASSERT_GE (c.count, 2);
        ASSERT_LE (c.count, Curve::maxPoints);
        for (int i = 0; i < c.count; ++i)
            EXPECT_TRUE (std::isfinite (c.x[i]) && std::isfinite (c.y[i]));
        EXPECT_LE (other->getSampleName().length(), 1024);
        // Still plays.
        other->beginBlock();
        StereoFrame in[3] { { 1.0f, 1.0f } }, out[2];
        float peak = 0.0f;
        for (int i = 0; i < 2400; ++i)
        {
            other->process (in, out);
            peak = std::max (peak, std::abs (out[0].left));
        }
        EXPECT_GT (peak, 0.001f);
        EXPECT_TRUE (std::isfinite (peak));
        in[0] = {};
        for (int i = 0; i < 4; ++i)
            other->process (in, out);
    }
}

TEST (BayrhythmModules, LoadFileNamesTheSampleAndPicksTheSampleSound)
{
    const auto dir = juce::File::createTempFile ("bayrhythm-names");
    ASSERT_TRUE (dir.createDirectory());
    const juce::File files[] = { dir.getChildFile ("kick.one.wav"), dir.getChildFile (".hidden") };
    const char* names[] = { "kick.one", ".hidden" };
    for (int f = 0; f < 2; ++f)
    {
        juce::AudioBuffer<float> audio (1, 4800);
        for (int i = 0; i < 4800; ++i)
            audio.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
        ASSERT_TRUE (writeWave (files[f], audio));
        auto drum = makeModule<BayrhythmDrumModule> ("plugin.bayrhythm.kick");
        EXPECT_TRUE (drum->loadFile (files[f]));
        EXPECT_EQ (drum->getSampleName(), names[f]);
        EXPECT_EQ (drum->getKnobValue ("model"), (float) sampleModel);
        EXPECT_TRUE (drum->hasEmbeddedSample());
        EXPECT_FALSE (drum->loadFile (dir.getChildFile ("missing.wav")));
        EXPECT_EQ (drum->getSampleName(), names[f]);
    }
    dir.deleteRecursively();
}

// A drum card's own sample goes with the patch as its embedded sample, and
// its name and drawn curve as its extra state: a saved patch reloads with the
// same sample at its rate, the same name and curve, and still plays it.
TEST (BayrhythmModules, ADrumsSampleNameAndCurveTravelWithThePatch)
{
    BrimvaleZuzaderAudioProcessor first;
    const int id = first.addModule ("plugin.bayrhythm.cymbal", 0, 0);
    ASSERT_GT (id, 0);
    auto* drum = dynamic_cast<BayrhythmDrumBase*> (first.findModule (id)->module.get());
    ASSERT_NE (drum, nullptr);
    auto sample = std::make_shared<SampleData>();
    sample->sampleRate = 32000.0;
    for (int i = 0; i < 3000; ++i)
    {
        sample->left.push_back (0.6f * (float) std::sin (0.03 * i));
        sample->right.push_back (-0.3f * (float) std::sin (0.07 * i));
    }
    drum->setSample (sample, "crash take");
    drum->setCurve (Curve::makePreset (4));
    drum->setParameter ("model", (float) sampleModel);

    juce::MemoryBlock state;
    first.getStateInformation (state);
    BrimvaleZuzaderAudioProcessor second;
    second.setStateInformation (state.getData(), (int) state.getSize());
    const auto* instance = second.findModule (id);
    ASSERT_NE (instance, nullptr);
    auto* back = dynamic_cast<BayrhythmDrumBase*> (instance->module.get());
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getSampleName(), "crash take");
    EXPECT_TRUE (back->getCurve() == drum->getCurve());
    const auto loaded = back->getSample();
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->sampleRate, 32000.0);
    ASSERT_EQ (loaded->frames(), 3000);
    ASSERT_EQ (loaded->right.size(), (size_t) 3000);
    for (int i = 0; i < 3000; i += 101)
    {
        EXPECT_NEAR (loaded->left[(size_t) i], sample->left[(size_t) i], 1e-3) << i;
        EXPECT_NEAR (loaded->right[(size_t) i], sample->right[(size_t) i], 1e-3) << i;
    }
    EXPECT_EQ (instance->module->getKnobValue ("model"), (float) sampleModel);
}

TEST (BayrhythmModules, SplitLaysOutWiresAndPlaysTheCardsSteps)
{
    BrimvaleZuzaderAudioProcessor p;
    const int card = p.addModule ("plugin.bayrhythm", 100, 50);
    const int out = p.addModule ("io.audioOut", 2400, 0);
    ASSERT_GT (card, 0);
    ASSERT_TRUE (p.addCable (card, "audioOut", out, "audioIn"));
    auto* groove = grooveOf (p, card);
    ASSERT_NE (groove, nullptr);
    setPlain (*groove, "run", 1.0f);
    setPlain (*groove, "tempo", 120.0f);
    setPlain (*groove, "swing", 50.0f);
    for (int lane = 1; lane < numLanes; ++lane)
        setPlain (*groove, laneParameterId (lane, "mute"), 1.0f);
    setPlain (*groove, laneParameterId (0, "top"), 0.0f);
    setPlain (*groove, laneParameterId (0, "send"), 0.0f);
    setPlain (*groove, laneParameterId (2, "top"), 1.0f);
    setPlain (*groove, laneParameterId (2, "send"), 30.0f);
    groove->setPattern (patternWith (0, 4));

    EXPECT_EQ (p.explodeToPatch (card), "Bayrhythm");
    EXPECT_EQ (p.findModule (card), nullptr);
    const struct
    {
        const char* type;
        int x, y;
    } places[] = { { "plugin.bayrhythm.sequencer", 100, 50 },  { "plugin.bayrhythm.bus", 1690, 50 },
                   { "plugin.bayrhythm.kick", 570, 50 },       { "plugin.bayrhythm.closedhat", 1380, 50 },
                   { "plugin.bayrhythm.openhat", 570, 460 },   { "plugin.bayrhythm.fxhit", 1380, 460 } };
    for (const auto& c : places)
    {
        const auto* m = moduleAt (p, c.x, c.y);
        ASSERT_NE (m, nullptr) << c.type;
        EXPECT_EQ (m->info->id, c.type);
    }
    const int seq = moduleAt (p, 100, 50)->id, bus = moduleAt (p, 1690, 50)->id;
    const int kick = moduleAt (p, 570, 50)->id, clap = moduleAt (p, 1110, 50)->id;
    const int open = moduleAt (p, 570, 460)->id, closed = moduleAt (p, 1380, 50)->id;
    EXPECT_TRUE (hasCable (p, seq, "gate0", kick, "trigIn"));
    EXPECT_TRUE (hasCable (p, seq, "gate3", closed, "trigIn"));
    EXPECT_TRUE (hasCable (p, seq, "gate3", open, "chokeIn"));
    EXPECT_TRUE (hasCable (p, kick, "audioOut", bus, "dryIn"));
    EXPECT_FALSE (hasCable (p, kick, "sendOut", bus, "sendIn"));
    EXPECT_TRUE (hasCable (p, clap, "audioOut", bus, "topIn"));
    EXPECT_TRUE (hasCable (p, clap, "sendOut", bus, "sendIn"));
    EXPECT_TRUE (hasCable (p, bus, "audioOut", out, "audioIn"));
    EXPECT_EQ (p.findModule (clap)->module->getKnobValue ("level"), 0.0f); // muted lane
    auto* sequencer = dynamic_cast<BayrhythmSequencerModule*> (p.findModule (seq)->module.get());
    ASSERT_NE (sequencer, nullptr);
    EXPECT_TRUE (sequencer->getPattern() == patternWith (0, 4));

    // Kick onsets on steps 0, 4, 8, 12 at 120 BPM: every 24000 samples.
    p.prepareToPlay (rate, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    std::vector<float> left;
    for (int b = 0; b < 200; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 480);
    }
    const int latency = 15; // the drive's oversampling delays wet and dry alike
    std::vector<int> onsets;
    int quiet = 2000;
    for (int i = 0; i < (int) left.size(); ++i)
    {
        const bool loud = std::abs (left[(size_t) i]) > 0.002f;
        if (loud && quiet >= 2000)
            onsets.push_back (i);
        quiet = loud ? 0 : quiet + 1;
    }
    ASSERT_EQ (onsets.size(), 4u);
    for (size_t k = 0; k < onsets.size(); ++k)
    {
        const int late = onsets[k] - (int) k * 24000 - latency;
        EXPECT_GE (late, 0) << k;
        EXPECT_LE (late, 48) << k;
    }
}

// What a lane holds besides its knobs comes over to its cards: the sound of
// each lane into the sequencer's lane models (and the drum's Sound), a drawn
// volume curve and a loaded sample with its name into that lane's drum;
// lanes without them keep the flat curve and no sample.
TEST (BayrhythmModules, SplitCarriesTheLanesSoundsCurvesAndSamples)
{
    BrimvaleZuzaderAudioProcessor p;
    const int card = p.addModule ("plugin.bayrhythm", 0, 0);
    auto* groove = grooveOf (p, card);
    ASSERT_NE (groove, nullptr);
    const int models[numLanes] = { 3, 0, 12, 7, 1, 10, 5, 13 };
    for (int lane = 0; lane < numLanes; ++lane)
        setPlain (*groove, laneParameterId (lane, "model"), (float) models[lane]);
    const auto punch = Curve::makePreset (2), gate = Curve::makePreset (3);
    groove->setLaneCurve (2, punch);
    groove->setLaneCurve (6, gate);
    auto sample = std::make_shared<SampleData>();
    sample->sampleRate = 44100.0;
    for (int i = 0; i < 2000; ++i)
        sample->left.push_back (0.5f * (float) std::sin (0.05 * i));
    groove->setLaneSample (5, sample, "ride take");

    ASSERT_EQ (p.explodeToPatch (card), "Bayrhythm");
    const auto* seqInstance = moduleAt (p, 0, 0);
    ASSERT_NE (seqInstance, nullptr);
    auto* sequencer = dynamic_cast<BayrhythmSequencerModule*> (seqInstance->module.get());
    ASSERT_NE (sequencer, nullptr);
    for (int lane = 0; lane < numLanes; ++lane)
    {
        SCOPED_TRACE (lane);
        EXPECT_EQ (sequencer->laneModels[lane], models[lane]);
        const auto* m = moduleAt (p, 470 + 270 * (lane % 4), 410 * (lane / 4));
        ASSERT_NE (m, nullptr);
        auto* drum = dynamic_cast<BayrhythmDrumBase*> (m->module.get());
        ASSERT_NE (drum, nullptr);
        EXPECT_EQ (m->module->getKnobValue ("model"), (float) models[lane]);
        const auto curve = drum->getCurve();
        const auto& expected = lane == 2 ? punch : lane == 6 ? gate : Curve {};
        ASSERT_EQ (curve.count, expected.count);
        for (int k = 0; k < curve.count; ++k)
        {
            EXPECT_NEAR (curve.x[k], expected.x[k], 1e-4) << k;
            EXPECT_NEAR (curve.y[k], expected.y[k], 1e-4) << k;
        }
        const auto carried = drum->getSample();
        if (lane != 5)
        {
            EXPECT_EQ (carried, nullptr);
            continue;
        }
        ASSERT_NE (carried, nullptr);
        EXPECT_EQ (drum->getSampleName(), "ride take");
        ASSERT_EQ (carried->frames(), sample->frames());
        EXPECT_TRUE (carried->right.empty());
        EXPECT_EQ (carried->sampleRate, 44100.0);
        for (int i = 0; i < sample->frames(); i += 97)
            EXPECT_NEAR (carried->left[(size_t) i], sample->left[(size_t) i], 1e-3) << i;
    }
}

TEST (BayrhythmModules, PresetLoaderRefusesOtherXml)
{
    const auto& importers = brimvale::plugins::getHostedImporterMap();
    ASSERT_EQ (importers.count ("bayrhythm"), 1u);
    const auto& importer = importers.at ("bayrhythm");
    ASSERT_TRUE (importer.presetLoader && importer.patchConverter);
    BayrhythmProcessor groove;
    const auto file = juce::File::createTempFile (".bayrhythm");
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?><Other pattern=\"x\"/>"));
    EXPECT_FALSE (importer.presetLoader (groove, file));
    ASSERT_TRUE (file.replaceWithText ("not xml at all"));
    EXPECT_FALSE (importer.presetLoader (groove, file));
    file.deleteFile();
}

// The bus maps its "Delay" choices to 1, 1.5, 2, 3, 4 and 6 sixteenths of its
// own tempo: an impulse into Send In comes out that long after, through the
// top bus (phaser and band-pass idle) and the drive's look-ahead.
TEST (BayrhythmModules, TheBusDelayChoicesAreSixteenthsOfItsTempo)
{
    const double sixteenths[] { 1.0, 1.5, 2.0, 3.0, 4.0, 6.0 };
    for (int choice = 0; choice < 6; ++choice)
    {
        SCOPED_TRACE (choice);
        auto bus = makeModule<BayrhythmFxModule> ("plugin.bayrhythm.bus");
        ASSERT_NE (bus, nullptr);
        for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
                 { "delayTime", (float) choice }, { "delayMix", 100.0f }, { "delayFeedback", 0.0f },
                 { "delayPing", 0.0f }, { "delayTone", 16000.0f }, { "phaser", 0.0f }, { "filterMix", 0.0f },
                 { "tempo", 120.0f }, { "clock", 0.0f }, { "volume", 100.0f } })
            bus->setParameter (id, value);
        const int n = 48000;
        std::vector<float> left ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            StereoFrame in[3] {};
            if (i == 64)
                in[2] = { 0.5f, 0.5f };
            StereoFrame out[1] {};
            bus->process (in, out);
            left[(size_t) i] = out[0].left;
        }
        int peak = 0;
        for (int i = 1; i < n; ++i)
            if (std::abs (left[(size_t) i]) > std::abs (left[(size_t) peak]))
                peak = i;
        const int expected = 64 + (int) std::lround (sixteenths[choice] * 6000.0);
        EXPECT_GE (peak, expected);
        EXPECT_LE (peak, expected + 15 + 8); // 15: the drive's oversampling
    }
}

// A reset (a new process graph) starts the band-pass's filter states again but
// keeps its tuning: the first sample after it is already the band-pass of a
// state at rest, a2 k (0.6 resonance + 1) times the input, with
// g = tan (pi 1800 / 48000), k = 1 / (9 x 0.3^2 + 0.6), a2 = g / (1 + g (g + k)).
// Crush at mix 0 and the idle phaser and delay pass everything else untouched.
TEST (BayrhythmModules, TheBusResetKeepsTheBandPassTuned)
{
    auto bus = makeModule<BayrhythmFxModule> ("plugin.bayrhythm.bus");
    ASSERT_NE (bus, nullptr);
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
             { "phaser", 0.0f }, { "filterFreq", 1800.0f }, { "filterReso", 30.0f }, { "filterMotion", 0.0f },
             { "filterMix", 100.0f }, { "delayMix", 0.0f }, { "driveMode", 3.0f }, { "driveMix", 0.0f },
             { "volume", 100.0f } })
        bus->setParameter (id, value);
    StereoFrame silence[3] {}, out[1] {};
    for (int i = 0; i < 100; ++i)
        bus->process (silence, out);

    bus->reset();
    StereoFrame in[3] {};
    in[1] = { 1.0f, 1.0f }; // Top In
    bus->process (in, out);
    const double g = std::tan (juce::MathConstants<double>::pi * 1800.0 / 48000.0), k = 1.0 / (9.0 * 0.09 + 0.6);
    const double expected = g / (1.0 + g * (g + k)) * k * 1.18;
    EXPECT_NEAR (out[0].left, expected, 1.0e-5);
    EXPECT_NEAR (out[0].right, expected, 1.0e-5);
}

// A reset clears the random walk's two targets but keeps its cycle index: a
// reset within the first cycle draws no new target there, so the sweep sits
// at the base frequency until the next cycle begins, sample for sample what
// the same bus without motion plays.
TEST (BayrhythmModules, TheBusResetKeepsTheWalksCycleSoTheSweepRestsUntilTheNextOne)
{
    std::unique_ptr<BayrhythmFxModule> buses[2];
    std::vector<float> heard[2];
    for (int b = 0; b < 2; ++b)
    {
        buses[b] = makeModule<BayrhythmFxModule> ("plugin.bayrhythm.bus");
        ASSERT_NE (buses[b], nullptr);
        auto& bus = *buses[b];
        for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
                 { "phaser", 0.0f }, { "filterFreq", 1800.0f }, { "filterReso", 30.0f },
                 { "filterMotion", b == 0 ? 100.0f : 0.0f }, { "filterMix", 100.0f }, { "filterShape", 2.0f },
                 { "filterRate", 0.0f }, { "delayMix", 0.0f }, { "driveMode", 3.0f }, { "driveMix", 0.0f },
                 { "volume", 100.0f } })
            bus.setParameter (id, value);
        juce::Random noise (7);
        StereoFrame in[3] {}, out[1] {};
        for (int i = 0; i < 2000; ++i) // well inside the first half bar
        {
            in[1].left = in[1].right = noise.nextFloat() - 0.5f;
            bus.process (in, out);
        }
        bus.reset();
        for (int i = 0; i < 19200; ++i) // 0.4 s: still the first half bar at 138 BPM
        {
            in[1].left = in[1].right = noise.nextFloat() - 0.5f;
            bus.process (in, out);
            heard[b].push_back (out[0].left);
        }
    }
    EXPECT_GT (brimvale::test::rmsOf (heard[1], 0, heard[1].size()), 0.01);
    // From 10 ms on: by then the coefficients that the reset kept have been
    // worked out again and what they left in the filter states has died away.
    int differing = 0;
    for (size_t i = 480; i < heard[0].size(); ++i)
        differing += heard[0][i] != heard[1][i] ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

// A drum card plays a held 0.5 through its own sample (rate 1, flat curve,
// level 80 %, centred: 0.4 a hit at velocity 1, 0.048 at velocity 0). A
// second Trig In hit fades the first over the lane's self-choke time (Kick,
// Bass, Closed Hat 4 ms, Open Hat 12 ms; 192 and 576 samples at 48 kHz), the
// other lanes let it ring; a Choke In edge then fades every gate voice over
// 10 ms (480 samples).
TEST (BayrhythmModules, DrumCardsChokeTheirOwnHitsAndChokeInCutsEveryGateVoice)
{
    struct Case
    {
        const char* type;
        int selfChokeSamples; // 0: no self-choke
    };
    const Case cases[] = { { "plugin.bayrhythm.kick", 192 },    { "plugin.bayrhythm.bass", 192 },
                           { "plugin.bayrhythm.clap", 0 },      { "plugin.bayrhythm.closedhat", 192 },
                           { "plugin.bayrhythm.openhat", 576 }, { "plugin.bayrhythm.cymbal", 0 },
                           { "plugin.bayrhythm.perc", 0 },      { "plugin.bayrhythm.fxhit", 0 } };
    juce::AudioBuffer<float> held (1, 48000);
    for (int i = 0; i < held.getNumSamples(); ++i)
        held.setSample (0, i, 0.5f);
    const auto sample = SampleData::fromAudio (held, rate, false);
    ASSERT_NE (sample, nullptr);
    const float loud = 0.8f * 0.5f, quiet = 0.8f * 0.5f * 0.12f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto drum = makeModule<BayrhythmDrumModule> (c.type);
        ASSERT_NE (drum, nullptr);
        drum->setSample (sample, "held");
        drum->setParameter ("model", 10.0f);
        drum->beginBlock();
        std::vector<float> left;
        const auto run = [&] (float trig, float choke, int n) {
            for (int i = 0; i < n; ++i)
            {
                StereoFrame in[3] {}, out[2] {};
                in[0] = { trig, trig };
                in[1] = { choke, choke };
                drum->process (in, out);
                left.push_back (out[0].left);
            }
        };
        run (1.0f, 0.0f, 1); // velocity 1
        run (0.0f, 0.0f, 99);
        ASSERT_NEAR (left.back(), loud, 1.0e-5);
        const size_t second = left.size();
        run (0.6f, 0.0f, 1); // velocity 0
        run (0.0f, 0.0f, 1999);
        float before = 0.0f;
        if (c.selfChokeSamples == 0)
        {
            EXPECT_NEAR (left[second + 1500], loud + quiet, 1.0e-5);
            before = loud + quiet;
        }
        else
        {
            const size_t n = (size_t) c.selfChokeSamples;
            EXPECT_NEAR (left[second + n / 2 - 1], 0.5f * loud + quiet, 1.0e-3) << "halfway through the fade";
            EXPECT_GT (left[second + n - 3], quiet + 1.0e-3) << "still fading";
            EXPECT_NEAR (left[second + n + 1], quiet, 1.0e-5) << "the first hit is gone";
            before = quiet;
        }

        const size_t choke = left.size();
        run (0.0f, 1.0f, 1);
        run (0.0f, 0.0f, 599);
        EXPECT_NEAR (left[choke + 239], 0.5f * before, 1.0e-3) << "halfway through the Choke In fade";
        EXPECT_GT (left[choke + 476], 0.0f);
        EXPECT_NEAR (left[choke + 481], 0.0f, 1.0e-7) << "every gate voice is gone";
    }
}

// The bus card maps its knobs onto the bus chain as its table says: percent
// values / 100, the Rate choice to 0.5, 1, 2, 4 or 8 bars, the Delay choice to
// 1, 1.5, 2, 3, 4 or 6 sixteenths, Ping-Pong on at 0.5 or more, the drive's
// bias, output and auto gain left at 0.2, 0 dB and on, and its own clock at
// Tempo. A chain given those settings by hand, fed the same busses at the same
// position and tempo, gives the same output.
TEST (BayrhythmModules, TheBusMapsItsKnobsOntoTheChain)
{
    auto bus = makeModule<BayrhythmFxModule> ("plugin.bayrhythm.bus");
    ASSERT_NE (bus, nullptr);
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
             { "phaser", 55.0f }, { "phaserRate", 1.3f }, { "filterFreq", 2500.0f }, { "filterReso", 60.0f },
             { "filterMotion", 70.0f }, { "filterMix", 80.0f }, { "filterRate", 1.0f }, { "filterShape", 1.0f },
             { "delayTime", 4.0f }, { "delayFeedback", 50.0f }, { "delayTone", 3000.0f }, { "delayMix", 60.0f },
             { "delayPing", 0.0f }, { "driveMode", 2.0f }, { "drive", 40.0f }, { "driveTone", -30.0f },
             { "driveMix", 70.0f }, { "volume", 90.0f }, { "tempo", 150.0f }, { "clock", 0.0f } })
        bus->setParameter (id, value);

    BusEffects chain;
    chain.prepare (rate);
    auto& s = chain.settings;
    s.phaserAmount = 0.55f;
    s.phaserRate = 1.3f;
    s.phaserBase = 900.0f;
    s.filterFreq = 2500.0f;
    s.filterReso = 0.6f;
    s.filterMotion = 0.7f;
    s.filterMix = 0.8f;
    s.filterBars = 1.0f;
    s.filterShape = 1;
    s.delaySixteenths = 4.0f;
    s.delayFeedback = 0.5f;
    s.delayTone = 3000.0f;
    s.delayMix = 0.6f;
    s.delayPing = false;
    s.drive = brimvale::DriveSettings {};
    s.drive.mode = brimvale::DriveSettings::fuzz;
    s.drive.drive = 0.4f;
    s.drive.tone = -0.3f;
    s.drive.bias = 0.2f;
    s.drive.mix = 0.7f;
    s.volume = 0.9f;
    const double stepsPerSample = 150.0 / 60.0 * 4.0 / rate;

    std::uint32_t noise = 12345u;
    const auto next = [&noise] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return (float) (noise >> 8) / 8388608.0f - 1.0f;
    };
    float largest = 0.0f, worst = 0.0f;
    for (int i = 0; i < 24000; ++i)
    {
        StereoFrame in[3] {};
        for (auto& f : in)
            f = { 0.3f * next(), 0.3f * next() };
        if (i >= 12000)
            in[2] = {}; // the delay's repeats alone
        StereoFrame out[1] {};
        bus->process (in, out);
        float l = 0.0f, r = 0.0f;
        chain.process (in[0].left, in[0].right, in[1].left, in[1].right, in[2].left, in[2].right, i * stepsPerSample,
                       150.0, l, r);
        largest = std::max (largest, std::abs (l));
        worst = std::max ({ worst, std::abs (out[0].left - l), std::abs (out[0].right - r) });
    }
    EXPECT_GT (largest, 0.05f);
    EXPECT_LT (worst, 1.0e-4f);
}

namespace
{
// A sample holding `level` for `frames` frames.
SamplePtr heldSample (float level, int frames)
{
    juce::AudioBuffer<float> audio (1, frames);
    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, level);
    return SampleData::fromAudio (audio, rate, false);
}

// One sample of a drum with Trig In and nothing else; the left of Audio Out.
float drumSample (BayrhythmDrumModule& drum, float trig)
{
    StereoFrame in[3] {}, out[2] {};
    in[0] = { trig, trig };
    drum.process (in, out);
    return out[0].left;
}

// A Trig In hit at velocity 1, and the left of Audio Out 300 samples on (a
// Kick's self-choke of the hit before has faded by then).
float hitLevel (BayrhythmDrumModule& drum)
{
    drumSample (drum, 1.0f);
    float level = 0.0f;
    for (int i = 0; i < 300; ++i)
        level = drumSample (drum, 0.0f);
    return level;
}
} // namespace

// A pattern, sample or curve set on the message side reaches the audio side
// at the start of the first block whose one try at the handoff flag finds it
// free: not before a block begins, and not in a block whose start finds the
// flag held; until then the audio side plays what it had.
TEST (BayrhythmModules, EditsReachTheAudioSideAtTheFirstBlockThatTakesTheFlag)
{
    auto seq = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
    ASSERT_NE (seq, nullptr);
    seq->setParameter ("tempo", 120.0f);
    seq->setParameter ("swing", 50.0f);
    seq->setParameter ("run", 1.0f);
    seq->setPattern (patternWith (0, 1));
    seq->beginBlock();
    // The lanes whose gate rises during the next 6000 samples (one step, from
    // halfway between two steps to halfway between the next two), no block start.
    const auto lanesOfNextStep = [&seq] (int samples = 6000) {
        std::set<int> lanes;
        StereoFrame out[numLanes];
        float previous[numLanes] = {};
        for (int i = 0; i < samples; ++i)
        {
            seq->process (nullptr, out);
            for (int lane = 0; lane < numLanes; ++lane)
            {
                if (out[lane].left > 0.0f && previous[lane] == 0.0f)
                    lanes.insert (lane);
                previous[lane] = out[lane].left;
            }
        }
        return lanes;
    };
    EXPECT_EQ (lanesOfNextStep (3000), std::set<int> { 0 });
    EXPECT_EQ (lanesOfNextStep(), std::set<int> { 0 });
    seq->setPattern (patternWith (1, 1));
    EXPECT_EQ (lanesOfNextStep(), std::set<int> { 0 }) << "no block has begun";
    {
        const juce::SpinLock::ScopedLockType held (BayrhythmModuleTestAccess::patternFlag (*seq));
        seq->beginBlock();
    }
    EXPECT_EQ (lanesOfNextStep(), std::set<int> { 0 }) << "the block began with the flag held";
    seq->beginBlock();
    EXPECT_EQ (lanesOfNextStep(), std::set<int> { 1 });

    // A Kick playing its own sample: 0.8 (Level 80 %) times the sample's level.
    auto drum = makeModule<BayrhythmDrumModule> ("plugin.bayrhythm.kick");
    ASSERT_NE (drum, nullptr);
    drum->setParameter ("model", 10.0f);
    drum->setSample (heldSample (0.5f, 48000), "loud");
    drum->beginBlock();
    EXPECT_NEAR (hitLevel (*drum), 0.4f, 1.0e-5f);
    drum->setSample (heldSample (0.25f, 48000), "soft");
    EXPECT_NEAR (hitLevel (*drum), 0.4f, 1.0e-5f) << "no block has begun";
    {
        const juce::SpinLock::ScopedLockType held (BayrhythmModuleTestAccess::handoffFlag (*drum));
        drum->beginBlock();
    }
    EXPECT_NEAR (hitLevel (*drum), 0.4f, 1.0e-5f) << "the block began with the flag held";
    drum->beginBlock();
    EXPECT_NEAR (hitLevel (*drum), 0.2f, 1.0e-5f);

    Curve half;
    half.y[0] = half.y[1] = 0.5f;
    drum->setCurve (half);
    EXPECT_NEAR (hitLevel (*drum), 0.2f, 1.0e-5f) << "no block has begun";
    {
        const juce::SpinLock::ScopedLockType held (BayrhythmModuleTestAccess::handoffFlag (*drum));
        drum->beginBlock();
    }
    EXPECT_NEAR (hitLevel (*drum), 0.2f, 1.0e-5f) << "the block began with the flag held";
    drum->beginBlock();
    EXPECT_NEAR (hitLevel (*drum), 0.1f, 1.0e-5f);
}

// A sample replaced while a hit still plays it: the hit plays it to its end,
// the audio side never drops its last reference (the retired list keeps one),
// and the first publish after the hit and the audio copy let it go releases it.
TEST (BayrhythmModules, AReplacedSampleIsReleasedByAPublishAfterTheAudioSideLetsItGo)
{
    auto drum = makeModule<BayrhythmDrumModule> ("plugin.bayrhythm.kick");
    ASSERT_NE (drum, nullptr);
    drum->setParameter ("model", 10.0f);
    auto first = heldSample (0.5f, 4800);
    const std::weak_ptr<const SampleData> old = first;
    drum->setSample (std::move (first), "first");
    drum->beginBlock();
    drumSample (*drum, 1.0f);
    for (int i = 0; i < 100; ++i)
        drumSample (*drum, 0.0f);

    drum->setSample (heldSample (0.25f, 48000), "second");
    EXPECT_FALSE (old.expired()) << "the hit and the audio copy hold it";
    drum->beginBlock();
    std::vector<float> tail;
    for (int i = 0; i < 6000; ++i)
    {
        if (i == 1000)
        {
            drum->setCurve (Curve {}); // a publish while the hit plays it
            EXPECT_FALSE (old.expired()) << "the hit still plays it";
            drum->beginBlock();
        }
        tail.push_back (drumSample (*drum, 0.0f));
        ASSERT_FALSE (old.expired()) << "released on the audio side, " << i << " samples after the replacement";
    }
    EXPECT_NEAR (tail[2000], 0.4f, 1.0e-5f) << "the hit plays the old sample";
    EXPECT_EQ (brimvale::test::peakOf (tail, 5000), 0.0f) << "and has ended";
    EXPECT_FALSE (old.expired()) << "the retired list holds it until the next publish";
    drum->setCurve (Curve {});
    EXPECT_TRUE (old.expired());
}

// A new sequencer holds the generated default groove: two bars of Rolling at
// density 0.5 and variation 0.4, the Cymbal on its sound 2, seed 7919, every
// lane; its lane sounds stay 0. With Run on it plays that groove from its
// first sample, no edit or block needed: at 120 BPM (swing 50 %) each hit of
// level L on step i opens its lane's gate at sample 6000 i (at most one sample
// early) with 0.4 x L / 127 + 0.6, or + 1.2 for the second note.
TEST (BayrhythmModules, AFreshSequencerPlaysTheDefaultGrooveAtOnce)
{
    GeneratorParams params;
    params.style = 0;
    params.density = 0.5f;
    params.variation = 0.4f;
    params.bars = 2;
    params.sounds[5] = 2;
    Pattern groove;
    groove.clear();
    generatePattern (groove, params, 7919u, 255);
    ASSERT_EQ (groove.bars, 2);

    auto seq = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
    ASSERT_NE (seq, nullptr);
    EXPECT_EQ (seq->getPattern().toText(), groove.toText());
    for (int lane = 0; lane < numLanes; ++lane)
        EXPECT_EQ (seq->laneModels[lane], 0) << lane;

    seq->setParameter ("tempo", 120.0f);
    seq->setParameter ("swing", 50.0f);
    seq->setParameter ("run", 1.0f);
    std::vector<std::pair<int, float>> heard[numLanes], expected[numLanes];
    for (int step = 0; step < 32; ++step)
        for (int lane = 0; lane < numLanes; ++lane)
            if (const auto& s = groove.steps[lane][step]; s.velocity > 0)
                expected[lane].push_back ({ 6000 * step, laneGateValue (s.velocity, s.second != 0) });
    int hits = 0;
    for (const auto& lane : expected)
        hits += (int) lane.size();
    ASSERT_GT (hits, 32);

    StereoFrame out[numLanes];
    float previous[numLanes] = {};
    for (int i = 0; i < 32 * 6000 - 100; ++i)
    {
        seq->process (nullptr, out);
        for (int lane = 0; lane < numLanes; ++lane)
        {
            if (out[lane].left > 0.0f && previous[lane] == 0.0f)
                heard[lane].push_back ({ i, out[lane].left });
            previous[lane] = out[lane].left;
        }
    }
    for (int lane = 0; lane < numLanes; ++lane)
    {
        ASSERT_EQ (heard[lane].size(), expected[lane].size()) << "lane " << lane;
        for (size_t k = 0; k < heard[lane].size(); ++k)
        {
            EXPECT_LE (heard[lane][k].first, expected[lane][k].first) << "lane " << lane << " hit " << k;
            EXPECT_GE (heard[lane][k].first, expected[lane][k].first - 1) << "lane " << lane << " hit " << k;
            EXPECT_FLOAT_EQ (heard[lane][k].second, expected[lane][k].second) << "lane " << lane << " hit " << k;
        }
    }
}

// The card's PLAY plays the drum once per press, on the next of its three gate
// voices, at velocity 0.85 on the first note, also while Trig In is held high,
// and chokes nothing, not even on the lanes that cut their own ring on a Trig
// In hit. Through a held 0.5 sample at Level 80 %: 0.4 a hit at velocity 1,
// 0.4 x (0.88 x 0.85^2 x (2 - 0.85) + 0.12) = 0.34047 one at 0.85 (the second
// note would be half as loud again).
TEST (BayrhythmModules, PlayStrikesTheNextGateVoiceOncePerPressAndChokesNothing)
{
    const float full = 0.4f, play = 0.4f * (0.88f * 0.85f * 0.85f * 1.15f + 0.12f);
    for (const char* type : { "plugin.bayrhythm.kick", "plugin.bayrhythm.openhat", "plugin.bayrhythm.clap" })
    {
        SCOPED_TRACE (type);
        auto drum = makeModule<BayrhythmDrumModule> (type);
        ASSERT_NE (drum, nullptr);
        drum->setParameter ("model", 10.0f);
        drum->setSample (heldSample (0.5f, 48000), "held");
        drum->beginBlock();
        // Trig In rises once and stays high.
        const auto held = [&drum] (int n) {
            float level = 0.0f;
            for (int i = 0; i < n; ++i)
                level = drumSample (*drum, 1.0f);
            return level;
        };
        EXPECT_NEAR (held (1000), full, 1.0e-5f);
        const struct
        {
            const char* after;
            float level;
        } presses[] = {
            { "the first press", full + play },
            { "the second press", full + 2.0f * play },
            { "the third press restarts the Trig In hit's voice", 3.0f * play },
        };
        for (const auto& p : presses)
        {
            drum->auditionRequested = true;
            EXPECT_NEAR (held (1000), p.level, 1.0e-4f) << p.after;
            EXPECT_FALSE (drum->auditionRequested.load()) << p.after;
            EXPECT_NEAR (held (1000), p.level, 1.0e-4f) << "one hit for " << p.after;
        }
    }
}
