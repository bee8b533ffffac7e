// Loomtine's stage modules: the oscillator bank on its private single-bank
// engine, the output stage, the split of a card into two banks and the
// output (sounding like the card), and all-notes-off ending the banks.

#include "CombStagesTestSupport.h"
#include "SignalTestSupport.h"
#include "hosted/loomtine/LoomtineProcessor.h"
#include "hosted/loomtine/LoomtineStageModules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace combstages;
using brvl_loomtine::LoomtineAudioProcessor;

namespace
{
// Works on any processor, so the same settings can go to the card's hosted engine and to a bare
// one. The value is in the parameter's own units. An unknown id fails the test but only leaves
// this helper.
void setPlain (juce::AudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = brimvale::plugins::kit::findPluginParameter (p, id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// Returns null when the type is not registered. Otherwise the bank is already prepared at 48 kHz
// and can take notes at once.
std::unique_ptr<SynthModule> makeBank()
{
    auto bank = createModule (getModuleRegistry(), "plugin.loomtine.osc");
    if (bank != nullptr)
        bank->prepare (48000.0);
    return bank;
}

// Reaches the engine inside a bank, to look at state the module does not show. Gives null if the
// module is of another kind or hosts another processor. The pointer is borrowed, so the bank must
// outlive its use.
LoomtineAudioProcessor* engineOf (SynthModule& bank)
{
    auto* kit = dynamic_cast<brimvale::plugins::kit::InstanceModule*> (&bank);
    return kit != nullptr ? dynamic_cast<LoomtineAudioProcessor*> (kit->getProcessor()) : nullptr;
}

// Index of the first sample that is not exactly zero, or -1 for complete silence. There is no
// threshold, so even the smallest leak counts as sound.
int firstSound (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}
} // namespace

TEST (LoomtineStages, DescriptorsFollowTheEngine)
{
    const auto* osc = findModuleType (getModuleRegistry(), "plugin.loomtine.osc");
    const auto* output = findModuleType (getModuleRegistry(), "plugin.loomtine.output");
    ASSERT_TRUE (osc != nullptr && output != nullptr);
    EXPECT_EQ (osc->info.name, "Loomtine - Comb Osc");
    EXPECT_EQ (output->info.name, "Loomtine - Output");
    EXPECT_EQ (osc->info.colour, 0xff00c4aau);
    EXPECT_EQ (output->info.colour, 0xff00c4aau);
    EXPECT_EQ (osc->info.category, 1);
    EXPECT_EQ (output->info.category, 4);
    EXPECT_EQ (osc->info.sortOrder, 400);
    EXPECT_EQ (output->info.sortOrder, 401);
    EXPECT_TRUE (osc->info.description.startsWith ("One of Loomtine's two oscillator banks, played by the plugin's"));
    EXPECT_TRUE (osc->info.description.endsWith (" a high-pass on the bank. Patch both banks into the Loomtine Output."));
    EXPECT_EQ (output->info.description,
               "Loomtine's last stage: the banks patched in are summed and clipped at 0 dB, as in the plugin.");
    // An empty string means that the validation found nothing to report.
    EXPECT_EQ (validateModuleInfo (osc->info), juce::String());
    EXPECT_EQ (validateModuleInfo (output->info), juce::String());
    ASSERT_EQ (osc->info.params.size(), 14u);
    EXPECT_TRUE (output->info.params.empty());

    // Ids, ranges and defaults are the engine's bank-one parameters.
    LoomtineAudioProcessor engine;
    // Each knob is looked up in a bare engine by the same id, so a knob without a counterpart
    // fails before its range is compared.
    for (const auto& p : osc->info.params)
    {
        auto* hosted = brimvale::plugins::kit::findPluginParameter (engine, p.id);
        ASSERT_NE (hosted, nullptr) << p.id;
        const auto range = hosted->getNormalisableRange();
        EXPECT_NEAR (p.min, range.start, 1e-4f) << p.id;
        EXPECT_NEAR (p.max, range.end, 1e-4f) << p.id;
        // The hosted default is stored from 0 to 1 and has to be converted to the units of the
        // knob.
        EXPECT_NEAR (p.defaultValue, hosted->convertFrom0to1 (hosted->getDefaultValue()), 1e-4f) << p.id;
    }

    auto bank = makeBank();
    ASSERT_NE (bank, nullptr);
    ASSERT_NE (engineOf (*bank), nullptr);
    // The bank's engine must run with one oscillator bank only, or each module would also play the
    // other one.
    EXPECT_TRUE (engineOf (*bank)->singleOscillator.load());
    EXPECT_TRUE (bank->acceptsMidi());
    EXPECT_EQ (bank->getLatencySamples(), 0) << "its block is not reported";
}

// Silence until a note, which then sounds 32 samples after its position (the
// first rendered sample of every partial is sin 0).
TEST (LoomtineStages, ANoteSoundsThirtyTwoSamplesLate)
{
    // The first, a middle and the last position in a 32-sample block, as the delay must not depend
    // on where in the block a note falls.
    for (const int at : { 0, 5, 31 })
    {
        auto bank = makeBank();
        const auto out = runModule (*bank, 400, {}, [&] (int i) {
            // Two whole blocks pass first, so sound before the note would be caught as well.
            if (i == at + 64)
                bank->handleMidi (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127));
        });
        // For position 5 the note comes at sample 69, its rendering starts at 101, and the first
        // sample that is not zero is 102.
        EXPECT_EQ (firstSound (out), at + 64 + 32 + 1) << at;
    }
}

// A card laid out as two banks and the output module sounds as the card
// does, 32 samples later: the second bank with the card's bank-two values on
// its bank-one knobs (Fine 10 among them), the sum clipped at 0 dB.
TEST (LoomtineStages, SplitBanksSoundLikeTheCardTheyCameFrom)
{
    BrimvaleZuzaderAudioProcessor p;
    int card = -1, out = -1;
    {
        // The batch closes with this scope, before the card's processor is fetched below.
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.clearPatch();
        card = p.addModule ("plugin.loomtine", 100, 50);
        out = p.addModule ("io.audioOut", 1500, 0);
        p.addCable (card, "audioOut", out, "audioIn");
    }
    auto processor = hostedOf (p, card);
    ASSERT_NE (processor, nullptr);
    // Plain ids belong to bank one and ids ending in 2 to bank two. The high volumes drive the sum
    // over 0 dB, so the clipping is part of the comparison.
    const std::pair<const char*, float> settings[] = {
        { "amount", 20.0f },   { "volume", 12.0f },   { "spreadMode", 2.0f }, { "rolloff", 0.3f },
        { "amount2", 11.0f },  { "volume2", 6.0f },   { "spreadHz2", 73.5f }, { "hpFreq2", 180.0f },
        { "attack", 3.0f },    { "release2", 40.0f }, { "freqMode2", 1.0f },  { "harmonicFilter", 2.0f },
    };
    for (const auto& [id, value] : settings)
        setPlain (*processor, id, value);

    // The card's own engine, run directly with the same note.
    LoomtineAudioProcessor reference;
    for (const auto& [id, value] : settings)
        setPlain (reference, id, value);
    reference.prepareToPlay (48000.0, 32);
    std::vector<float> expected;
    juce::AudioBuffer<float> buffer (2, 32);
    // 150 blocks are 4800 samples, or 0.1 s. The note starts at sample 0 and ends at 100 * 32 + 7
    // = 3207, in the middle of a block.
    for (int b = 0; b < 150; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 127), 0);
        if (b == 100)
            midi.addEvent (juce::MidiMessage::noteOff (1, 57), 7);
        reference.processBlock (buffer, midi);
        // Only the left channel is kept for the comparison.
        expected.insert (expected.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
    }

    EXPECT_EQ (p.explodeToPatch (card), "Loomtine");
    auto banks = modulesOfType (p, "plugin.loomtine.osc");
    const auto outputs = modulesOfType (p, "plugin.loomtine.output");
    ASSERT_EQ (banks.size(), 2u);
    ASSERT_EQ (outputs.size(), 1u);
    // The banks are told apart by position: the upper one is bank one. The order in which
    // modulesOfType lists them is not relied on.
    std::sort (banks.begin(), banks.end(), [] (auto& a, auto& b) { return a.y < b.y; });
    auto* one = moduleOf (p, banks[0].id);
    auto* two = moduleOf (p, banks[1].id);
    auto* output = moduleOf (p, outputs[0].id);
    // Fine was not among the settings, so this 10 is bank two's own default, carried over to a
    // knob whose default is 0.
    EXPECT_EQ (two->getKnobValue ("tune"), 10.0f);
    EXPECT_EQ (two->getKnobValue ("spreadHz"), 73.5f);
    for (auto* m : { one, two, output })
        m->prepare (48000.0);

    // The modules run one sample at a time, so each array holds a single frame. The banks get
    // silence as input.
    StereoFrame none[1] {}, a[1], b[1], sum[1], result[1];
    float loudestBank = 0.0f;
    double worst = 0.0;
    for (int i = 0; i < 150 * 32; ++i)
    {
        // Both banks get the notes before the sample is processed, at the same positions as in the
        // reference. A shift of one sample would break the match.
        if (i == 0 || i == 100 * 32 + 7)
            for (auto* m : { one, two })
                m->handleMidi (i == 0 ? juce::MidiMessage::noteOn (1, 57, (juce::uint8) 127)
                                      : juce::MidiMessage::noteOff (1, 57));
        one->process (none, a);
        two->process (none, b);
        // Stands in for the two cables that meet at the output module's input.
        sum[0] = { a[0].left + b[0].left, a[0].right + b[0].right };
        output->process (sum, result);
        loudestBank = std::max (loudestBank, std::abs (a[0].left));
        ASSERT_LE (std::abs (result[0].left), 1.0f);
        // The comparison starts once the banks' 32 samples of delay have passed, so output sample
        // 32 is held against reference sample 0.
        if (i >= 32)
            worst = std::max (worst, (double) std::abs (result[0].left - expected[(size_t) (i - 32)]));
    }
    // A small tolerance rather than equality, as the sum is formed outside the engine here.
    EXPECT_LT (worst, 1e-5);
    EXPECT_GT (loudestBank, 1.0f); // a bank alone is not clipped
    // The reference has to come close to full scale, or the limit at 0 dB would not have been
    // tested.
    EXPECT_GT (brimvale::test::peakOf (expected), 0.99f);
}

TEST (LoomtineStages, DefaultSplitPlacesTwoBanksAndTheOutput)
{
    BrimvaleZuzaderAudioProcessor p;
    // An engine at its defaults, so the knob values below are those of an untouched card.
    LoomtineAudioProcessor engine;
    // The lookup with at throws when the importer is not registered, which fails the test.
    const auto& importer = brimvale::plugins::getHostedImporterMap().at ("loomtine");
    ASSERT_TRUE (importer.patchConverter != nullptr);
    brimvale::plugins::PatchPorts ports;
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.clearPatch();
        ports = importer.patchConverter (p, engine, { 100, 50 });
    }
    EXPECT_EQ (ports.name, "Loomtine");
    // Each bank takes its own MIDI, so incoming notes must be wired to both. The audio leaves
    // through the output module alone.
    ASSERT_EQ (ports.midiIns.size(), 2u);
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    EXPECT_TRUE (ports.audioIns.empty() && ports.sideIns.empty() && ports.midiOuts.empty());

    const auto* first = p.findModule (ports.midiIns[0].moduleId);
    const auto* second = p.findModule (ports.midiIns[1].moduleId);
    const auto* output = p.findModule (ports.audioOuts[0].moduleId);
    ASSERT_TRUE (first != nullptr && second != nullptr && output != nullptr);
    // The layout is relative to the origin passed in, (100, 50): the second bank sits 330 below
    // the first, the output 720 to the right and 140 down.
    EXPECT_EQ (juce::Point<int> (first->x, first->y), juce::Point<int> (100, 50));
    EXPECT_EQ (juce::Point<int> (second->x, second->y), juce::Point<int> (100, 380));
    EXPECT_EQ (juce::Point<int> (output->x, output->y), juce::Point<int> (820, 190));
    for (const auto* bank : { first, second })
    {
        EXPECT_EQ (bank->module->getKnobValue ("amount"), 7.0f);
        EXPECT_EQ (bank->module->getKnobValue ("spreadHz"), 110.0f);
        EXPECT_EQ (bank->module->getKnobValue ("volume"), -18.0f);
        // The MIDI ports are listed in bank order, so the pointer comparison picks the port of the
        // bank in hand.
        EXPECT_TRUE (hasCable (p, ports.midiIns[bank == first ? 0 : 1].moduleId, "audioOut",
                               ports.audioOuts[0].moduleId, "audioIn"));
    }
    // The two banks start out alike in the values above and differ in tuning, 0 against 10.
    EXPECT_EQ (first->module->getKnobValue ("tune"), 0.0f);
    EXPECT_EQ (second->module->getKnobValue ("tune"), 10.0f);
}

// All-notes-off from the kit (a transport stop, a graph rebuild) ends every
// voice of the bank's engine after its release; all-sound-off at once.
TEST (LoomtineStages, AllNotesOffEndsEveryVoice)
{
    auto bank = makeBank();
    bank->setParameter ("release", 50.0f);
    auto* engine = engineOf (*bank);
    ASSERT_NE (engine, nullptr);
    for (int key : { 60, 64, 67 })
        bank->handleMidi (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100));
    const auto held = runModule (*bank, 9600);
    // Only the second half is measured, after the attack. It shows that the notes really sound
    // before they are ended.
    EXPECT_GT (brimvale::test::rmsOf (held, 4800, 9600), 0.01);

    bank->allNotesOff();
    const auto after = runModule (*bank, 9600);
    // The peak is taken from sample 4800 on, which leaves the release 0.1 s to finish.
    EXPECT_LT (brimvale::test::peakOf (after, 4800), 1e-5f); // the high-pass's last ripple
    // Bank 0 is the one this single-bank engine plays. The flags are checked besides the level,
    // since a voice that is silent but still active would not have ended.
    for (int slot = 0; slot < LoomtineAudioProcessor::voicesPerBank; ++slot)
        EXPECT_FALSE (engine->voice (0, slot).active) << slot;

    // Controller 120 cuts at once, without the release: a panic stops a
    // drone that a transport stop's 123 would only release.
    LoomtineAudioProcessor p;
    // A full engine, with both banks, takes the controller directly.
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
    p.processBlock (buffer, midi);
    // The buffer is used again, and without clearing it the note-on would be sent a second time.
    midi.clear();
    midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    p.processBlock (buffer, midi);
    EXPECT_LT (buffer.getMagnitude (0, 0, 256), 0.005f); // what the high-pass still holds
    // Both banks are checked, as the controller has to reach each of them.
    for (int slot = 0; slot < LoomtineAudioProcessor::voicesPerBank; ++slot)
        EXPECT_FALSE (p.voice (0, slot).active || p.voice (1, slot).active) << slot;
}

TEST (LoomtineStages, OutputClipsAtZeroDecibelsAndPassesNaN)
{
    auto output = createModule (getModuleRegistry(), "plugin.loomtine.output");
    ASSERT_NE (output, nullptr);
    output->prepare (48000.0);
    const struct
    {
        // The left channel gets the input and the right its negative, so every case tests both
        // limits. -0.999 must pass unchanged, which shows that nothing is bent just below the
        // limit.
        float in, out;
    } cases[] = { { 1.6f, 1.0f }, { -3.0f, -1.0f }, { 0.25f, 0.25f }, { -0.999f, -0.999f } };
    for (const auto& c : cases)
    {
        StereoFrame in[1] = { { c.in, -c.in } }, out[1];
        output->process (in, out);
        EXPECT_EQ (out[0].left, c.out);
        EXPECT_EQ (out[0].right, -c.out);
    }
    // NaN must come out as NaN. A clamp built from comparisons may turn it into one of the limits,
    // depending on the order of the operands, so rewriting the clamp can change this result.
    StereoFrame in[1] = { { std::numeric_limits<float>::quiet_NaN(), 0.0f } }, out[1];
    output->process (in, out);
    EXPECT_TRUE (std::isnan (out[0].left));
}
