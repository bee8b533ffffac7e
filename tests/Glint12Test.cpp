// Glint12: its parameter layout, the voice's pinned values, its sound through
// the processor and the card, and its state (round trip and hostile input).

#include "CardRenderSupport.h"
#include "SignalTestSupport.h"
#include "hosted/glint12/Glint12Editor.h"
#include "hosted/glint12/Glint12Actions.h"
#include "hosted/glint12/Glint12Processor.h"
#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/RandomPresetRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using brvl_glint12::Glint12SynthAudioProcessor;
using brvl_glint12::Glint12Voice;

void setPlain (Glint12SynthAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

float plainOf (Glint12SynthAudioProcessor& p, const juce::String& id)
{
    return p.getParameterTree().getRawParameterValue (id)->load();
}

// Mono output (left) of `samples` samples at 48 kHz, a note held throughout
// (a note-off after `noteOffAt` samples when given), in blocks of 32.
std::vector<float> play (Glint12SynthAudioProcessor& p, int samples, int note = 69, int noteOffAt = -1,
                         std::vector<float>* right = nullptr)
{
    p.prepareToPlay (48000.0, 32);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 32);
    for (int start = 0; start < samples; start += 32)
    {
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        if (noteOffAt >= start && noteOffAt < start + 32)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), noteOffAt - start);
        p.processBlock (buffer, midi);
        for (int i = 0; i < 32; ++i)
        {
            out.push_back (buffer.getSample (0, i));
            if (right != nullptr)
                right->push_back (buffer.getSample (1, i));
        }
    }
    return out;
}

juce::MemoryBlock stateOf (Glint12SynthAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> xmlOf (Glint12SynthAudioProcessor& p)
{
    const auto block = stateOf (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

void loadXml (Glint12SynthAudioProcessor& p, const juce::String& xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML (xmlText);
    ASSERT_NE (xml, nullptr);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    p.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace

TEST (Glint12Layout, HoldsTheParametersInTheirGroupsAndAFreshStateIsPlain)
{
    Glint12SynthAudioProcessor p;
    const auto& params = p.getParameterTree();
    int routes = 0, feedbacks = 0, operators = 0;
    for (auto* parameter : p.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
        routes += id.startsWith ("route_");
        feedbacks += id.startsWith ("feedback_");
        operators += id.startsWith ("op") && juce::CharacterFunctions::isDigit (id[2]);
    }
    EXPECT_EQ (p.getParameters().size(), 269);
    EXPECT_EQ (routes, 132);
    EXPECT_EQ (feedbacks, 12);
    EXPECT_EQ (operators, 108);
    EXPECT_EQ (params.getParameter ("op3_osc")->getName (64), "OSC 4");
    EXPECT_EQ (params.getParameter ("feedback_3")->getName (64), "Feedback 3");
    EXPECT_EQ (params.getParameter ("peStart")->getText (params.getParameter ("peStart")->convertTo0to1 (12.0f), 32), "+12.00 st");

    const auto xml = xmlOf (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("UserWaves"), nullptr);
    EXPECT_TRUE (xml->hasAttribute ("voiceName"));
    EXPECT_EQ (xml->getStringAttribute ("voiceName"), juce::String());
}

TEST (Glint12Voice, PinnedValuesOfTheFoldTheLfoAndTheBend)
{
    EXPECT_NEAR (brvl_glint12::foldFrequency (1500.0f, 1000.0f), 500.0f, 1e-3f);
    EXPECT_NEAR (brvl_glint12::foldFrequency (-300.0f, 1000.0f), 300.0f, 1e-3f);
    EXPECT_NEAR (brvl_glint12::foldFrequency (2300.0f, 1000.0f), 300.0f, 1e-3f);

    const double sampleAndHold[] = { -1.0, -0.019273, 0.854592, -0.20441 };
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR (brvl_glint12::lfoShape (5, 0.3, c), sampleAndHold[c], 2e-6) << "cycle " << c;
    EXPECT_EQ (brvl_glint12::lfoShape (5, 0.1, 2), brvl_glint12::lfoShape (5, 0.9, 2));
    EXPECT_FLOAT_EQ (brvl_glint12::lfoShape (0, 0.25, 0), 1.0f);
    EXPECT_FLOAT_EQ (brvl_glint12::lfoShape (0, 0.75, 0), -1.0f);

    Glint12SynthAudioProcessor p;
    brvl_glint12::UserWaveSet waves;
    Glint12Voice voice (p, waves);
    voice.pitchWheelMoved (0);
    EXPECT_FLOAT_EQ (voice.getPitchBendSemitones(), -2.0f);
    voice.pitchWheelMoved (16383);
    EXPECT_NEAR (voice.getPitchBendSemitones(), 1.99976f, 1e-5f);
    voice.pitchWheelMoved (8192);
    EXPECT_FLOAT_EQ (voice.getPitchBendSemitones(), 0.0f);
}

TEST (Glint12Voice, AStopWithoutTailFadesOverExactly128Samples)
{
    Glint12SynthAudioProcessor p;
    brvl_glint12::UserWaveSet waves;
    Glint12Voice voice (p, waves);
    brvl_glint12::Glint12Sound sound;
    voice.setCurrentPlaybackSampleRate (48000.0);
    voice.startNote (69, 1.0f, &sound, 8192);
    juce::AudioBuffer<float> buffer (1, 4800);
    buffer.clear();
    voice.renderNextBlock (buffer, 0, 4800);
    ASSERT_TRUE (voice.isVoiceActive());
    EXPECT_GT (buffer.getMagnitude (0, 2400, 2400), 0.5f);

    voice.stopNote (0.0f, false);
    juce::AudioBuffer<float> fade (1, 256);
    fade.clear();
    voice.renderNextBlock (fade, 0, 256);
    EXPECT_FALSE (voice.isVoiceActive());
    EXPECT_GT (fade.getMagnitude (0, 0, 16), 0.3f);
    EXPECT_GT (std::abs (fade.getSample (0, 127)) + std::abs (fade.getSample (0, 126)), 0.0f);
    EXPECT_EQ (fade.getMagnitude (0, 128, 128), 0.0f);
    // The multipliers fall linearly: the last 16 samples stay under 1/8.
    EXPECT_LT (fade.getMagnitude (0, 112, 16), 0.13f);
}

TEST (Glint12Sound, TheDefaultVoiceIsA440HzSineAtPeakPointEight)
{
    Glint12SynthAudioProcessor p;
    std::vector<float> right;
    const auto x = play (p, 24000, 69, -1, &right);
    for (float v : x)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (x, 48000.0, 9600), 440.0, 0.5);
    EXPECT_NEAR (brimvale::test::peakOf (x, 9600), 0.8f, 0.01f);
    EXPECT_EQ (x, right);
}

TEST (Glint12Sound, TheLimitFoldsAndTheRoutesDecideTheCarriers)
{
    {
        // 440 Hz x 3.4091 = 1500 Hz, folded at 1000 Hz to 500 Hz.
        Glint12SynthAudioProcessor p;
        setPlain (p, "op0_ratio", 3.4091f);
        setPlain (p, "nyquistLimit", 1000.0f);
        const auto x = play (p, 24000);
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (x, 48000.0, 9600), 500.0, 1.0);
    }
    {
        // Operator 0 routed into operator 1: 0 is silent, 1 sounds, modulated.
        Glint12SynthAudioProcessor p;
        setPlain (p, "op1_level", 1.0f);
        setPlain (p, "op0_ratio", 2.0f);
        setPlain (p, "route_0_1", 1.0f);
        const auto x = play (p, 24000);
        const std::vector<float> held (x.begin() + 9600, x.end());
        EXPECT_LT (brimvale::test::toneAmplitude (held, 880.0, 48000.0), 0.5 * brimvale::test::toneAmplitude (held, 1320.0, 48000.0));
        EXPECT_GT (brimvale::test::toneAmplitude (held, 1320.0, 48000.0), 0.05);
    }
    {
        // A cycle: neither operator is a carrier, so nothing is heard.
        Glint12SynthAudioProcessor p;
        setPlain (p, "op1_level", 1.0f);
        setPlain (p, "route_0_1", 1.0f);
        setPlain (p, "route_1_0", 1.0f);
        const auto x = play (p, 4800);
        EXPECT_LT (brimvale::test::peakOf (x), 1e-6f);
    }
}

TEST (Glint12Sound, ModWheelChorusAndUserTables)
{
    {
        Glint12SynthAudioProcessor p;
        p.prepareToPlay (48000.0, 32);
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 121, 0), 10);
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.getModWheel(), 0.0f);
    }
    for (const auto& [amount, differ] : { std::pair { 0.001f, false }, std::pair { 0.5f, true } })
    {
        Glint12SynthAudioProcessor p;
        setPlain (p, "chorusAmount", amount);
        std::vector<float> right;
        const auto left = play (p, 9600, 69, -1, &right);
        EXPECT_EQ (left != right, differ) << amount;
    }
    {
        // "User (2048)" over a 512-sample square table plays that table.
        Glint12SynthAudioProcessor p;
        std::vector<float> square (512);
        for (size_t i = 0; i < square.size(); ++i)
            square[i] = i < 256 ? 1.0f : -1.0f;
        ASSERT_TRUE (p.setUserWave (0, square.data(), 512));
        setPlain (p, "op0_osc", 6.0f);
        const auto x = play (p, 24000);
        const std::vector<float> held (x.begin() + 9600, x.end());
        EXPECT_GT (brimvale::test::toneAmplitude (held, 1320.0, 48000.0), 0.2);
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (x, 48000.0, 9600), 440.0, 1.0);

        const auto xml = xmlOf (p);
        auto* wave = xml->getChildByName ("UserWaves")->getChildByName ("Wave");
        ASSERT_NE (wave, nullptr);
        EXPECT_EQ (wave->getIntAttribute ("op"), 0);
        EXPECT_EQ (wave->getIntAttribute ("size"), 512);
        EXPECT_TRUE (wave->getStringAttribute ("data").startsWith ("2048."));
    }
}

TEST (Glint12State, RoundTripsBitExactInBytesAndSound)
{
    Glint12SynthAudioProcessor a;
    setPlain (a, "op1_level", 0.6f);
    setPlain (a, "route_1_0", 1.0f);
    setPlain (a, "feedback_1", 0.3f);
    setPlain (a, "opaltoneMode", 1.0f);
    setPlain (a, "chorusAmount", 0.4f);
    std::vector<float> wave (1024);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = std::sin (0.0061359f * (float) i) * 0.7f;
    ASSERT_TRUE (a.setUserWave (1, wave.data(), 1024));
    setPlain (a, "op1_osc", 5.0f);
    a.setVoiceName ("Glass Bell");

    const auto saved = stateOf (a);
    Glint12SynthAudioProcessor b;
    const int revision = b.getVoiceNameRevision();

    // The tables and the name are restored before the parameters: a
    // listener told of a restored parameter finds them already there.
    struct Seen : juce::AudioProcessorParameter::Listener
    {
        Glint12SynthAudioProcessor& p;
        explicit Seen (Glint12SynthAudioProcessor& q) : p (q) {}
        juce::String name;
        int waveSize = -1;
        void parameterValueChanged (int, float) override
        {
            name = p.getVoiceName();
            waveSize = p.getUserWaveSize (1);
        }
        void parameterGestureChanged (int, bool) override {}
    } seen (b);
    auto* level = b.getParameterTree().getParameter ("op1_level");
    level->addListener (&seen);
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    level->removeListener (&seen);
    EXPECT_EQ (seen.name, "Glass Bell");
    EXPECT_EQ (seen.waveSize, 1024);
    EXPECT_EQ (stateOf (b), saved);
    EXPECT_EQ (b.getVoiceName(), "Glass Bell");
    EXPECT_GT (b.getVoiceNameRevision(), revision);
    EXPECT_EQ (b.getUserWaveSize (1), 1024);
    EXPECT_EQ (play (a, 4800), play (b, 4800));
}

TEST (Glint12State, HostileStatesLeaveTheSoundThatWasThere)
{
    const juce::String goodWave = [] {
        juce::MemoryBlock bytes (512 * 4, true);
        return bytes.toBase64Encoding();
    }();
    const juce::String nanWave = [] {
        juce::MemoryBlock bytes (512 * 4, true);
        const float bad = std::numeric_limits<float>::quiet_NaN();
        bytes.copyFrom (&bad, 40, 4);
        return bytes.toBase64Encoding();
    }();
    struct Case
    {
        const char* what;
        juce::String xml;
        float expectedRatio; // op0_ratio after the load (2 = kept, 1 = its default, for a state without it)
        int expectedWaves;   // tables on operator 2 after the load
    };
    const Case cases[] = {
        { "PARAM nan keeps the value", "<Parameters><PARAM id=\"op0_ratio\" value=\"nan\"/></Parameters>", 2.0f, 0 },
        { "PARAM inf keeps the value", "<Parameters><PARAM id=\"op0_ratio\" value=\"inf\"/></Parameters>", 2.0f, 0 },
        { "a huge byte count is skipped",
          "<Parameters><UserWaves><Wave op=\"2\" size=\"512\" data=\"2000000000.A\"/></UserWaves></Parameters>", 1.0f,
          0 },
        { "a negative byte count is skipped",
          "<Parameters><UserWaves><Wave op=\"2\" size=\"512\" data=\"-1.\"/></UserWaves></Parameters>", 1.0f, 0 },
        { "size 1000 is skipped",
          "<Parameters><UserWaves><Wave op=\"2\" size=\"1000\" data=\"" + goodWave + "\"/></UserWaves></Parameters>",
          1.0f, 0 },
        { "op 12 is skipped, the rest loads",
          "<Parameters><PARAM id=\"op0_ratio\" value=\"3\"/><UserWaves><Wave op=\"12\" size=\"512\" data=\"" + goodWave
              + "\"/><Wave op=\"2\" size=\"512\" data=\"" + goodWave + "\"/></UserWaves></Parameters>",
          3.0f, 512 },
        { "non-finite samples load as silence",
          "<Parameters><UserWaves><Wave op=\"2\" size=\"512\" data=\"" + nanWave + "\"/></UserWaves></Parameters>",
          1.0f, 512 },
        { "another root changes nothing", "<Other><PARAM id=\"op0_ratio\" value=\"5\"/></Other>", 2.0f, 512 },
    };
    for (const auto& c : cases)
    {
        Glint12SynthAudioProcessor p;
        setPlain (p, "op0_ratio", 2.0f);
        std::vector<float> table (512, 0.25f);
        p.setUserWave (2, table.data(), 512);
        loadXml (p, c.xml);
        EXPECT_FLOAT_EQ (plainOf (p, "op0_ratio"), c.expectedRatio) << c.what;
        EXPECT_EQ (p.getUserWaveSize (2), c.expectedWaves) << c.what;
        const auto x = play (p, 4800);
        for (float v : x)
            ASSERT_TRUE (std::isfinite (v)) << c.what;
        EXPECT_GT (brimvale::test::peakOf (x, 2400), 0.5f) << c.what;
    }

    // Bytes that are no state, a 100,000-deep tree and a 20 MB state.
    Glint12SynthAudioProcessor p;
    setPlain (p, "op0_ratio", 2.0f);
    p.setVoiceName ("Kept");
    const auto before = stateOf (p);
    const char junk[] = "VC2!\x10\x00\x00\x00not xml at all";
    p.setStateInformation (junk, (int) sizeof (junk));
    const auto deep = "<Parameters>" + juce::String::repeatedString ("<a>", 100000);
    juce::MemoryOutputStream deepBytes;
    deepBytes << deep;
    juce::MemoryBlock wrapped;
    {
        juce::MemoryOutputStream out (wrapped, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) deepBytes.getDataSize() + 1);
        out.write (deepBytes.getData(), deepBytes.getDataSize());
        out.writeByte (0);
    }
    p.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    juce::MemoryBlock huge (20u << 20, true);
    p.setStateInformation (huge.getData(), (int) huge.getSize());
    EXPECT_EQ (stateOf (p), before);
}

// Glint12 joins a patch as one card of its own processor, made by id too,
// and brings no importer, split, random presets or sample exchange.
TEST (Glint12Card, OneCardTypeWhoseCardsEachHoldTheirOwnProcessor)
{
    int entries = 0;
    for (const auto& entry : getModuleRegistry())
        entries += entry.info.id == "plugin.glint12" ? 1 : 0;
    EXPECT_EQ (entries, 1);
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.glint12");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->info.name, "Glint12");
    EXPECT_EQ (entry->info.category, 1);
    ASSERT_EQ (entry->info.ports.size(), 2u);
    EXPECT_EQ (entry->info.ports[0].id, "midiIn");
    EXPECT_EQ (entry->info.ports[0].name, "Midi In");
    EXPECT_EQ (entry->info.ports[1].id, "audioOut");
    EXPECT_EQ (entry->info.ports[1].name, "Audio Out");

    const auto byId = brimvale::plugins::createHostedProcessor ("glint12", 48000.0);
    EXPECT_NE (dynamic_cast<Glint12SynthAudioProcessor*> (byId.get()), nullptr);

    auto first = createModule (getModuleRegistry(), "plugin.glint12");
    auto second = createModule (getModuleRegistry(), "plugin.glint12");
    const auto processorOf = [] (brimvale::SynthModule& m) {
        auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (&m);
        return card != nullptr ? dynamic_cast<Glint12SynthAudioProcessor*> (card->getHostedProcessor().get()) : nullptr;
    };
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    auto* a = processorOf (*first);
    auto* b = processorOf (*second);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_NE (a, b);
    brvl_glint12::setGlint12Parameter (*a, "op0_ratio", 3.0f);
    EXPECT_EQ (a->getParameterTree().getRawParameterValue ("op0_ratio")->load(), 3.0f);
    EXPECT_EQ (b->getParameterTree().getRawParameterValue ("op0_ratio")->load(), 1.0f);

    EXPECT_EQ (brimvale::plugins::getHostedImporterMap().count ("glint12"), 0u);
    EXPECT_EQ (brimvale::plugins::randompreset::findPresetGenerator ("glint12"), nullptr);
    EXPECT_EQ (brimvale::plugins::findSampleExchange ("glint12"), nullptr);
}

TEST (Glint12Card, TheExamplePlaysA4At440HzThroughTheStrictRender)
{
    const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/glint12-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    const auto rendered = brimvale::test::renderHalfSecondOfA4 (example, true, 0.8);
    ASSERT_EQ (rendered.error, juce::String());
    const auto& x = rendered.left;
    ASSERT_GT (x.size(), 30000u);
    for (const float v : x)
        ASSERT_TRUE (std::isfinite (v));
    const size_t from = (size_t) (0.2 * rendered.sampleRate), to = (size_t) (0.45 * rendered.sampleRate);
    const std::vector<float> held (x.begin() + (long) from, x.begin() + (long) to);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 0.5);
    EXPECT_NEAR (brimvale::test::peakOf (held), 0.8f, 0.02f);
    EXPECT_EQ (rendered.left, rendered.right);
}

TEST (Glint12Editor, RatioRightDragStepsAndOperatorViews)
{
    using Editor = brvl_glint12::Glint12SynthAudioProcessorEditor;
    EXPECT_DOUBLE_EQ (brvl_glint12::RatioKnob::rightDragValue (1.0, 20), 1.75); // 2.5 steps round to 3
    EXPECT_DOUBLE_EQ (brvl_glint12::RatioKnob::rightDragValue (1.0, -20), 0.25);
    EXPECT_DOUBLE_EQ (brvl_glint12::RatioKnob::rightDragValue (19.9, 4), 20.0);
    EXPECT_DOUBLE_EQ (brvl_glint12::RatioKnob::rightDragValue (1.0, 3), 1.0);

    const struct
    {
        int view, first, count;
    } views[] = { { 0, 0, 12 }, { 1, 0, 1 }, { 12, 11, 1 }, { 13, 0, 2 }, { 18, 10, 2 },
                  { 21, 8, 4 }, { 23, 6, 6 }, { 99, 0, 12 } };
    for (const auto& v : views)
        EXPECT_EQ (Editor::visibleOperators (v.view), std::make_pair (v.first, v.count)) << v.view;
}

// A bank offers its voices by number and name under the file's name.
TEST (Glint12Editor, ABanksVoicesAreOfferedByNumberUnderTheFilesName)
{
    std::vector<brimvale::VcedVoice> voices (32);
    for (size_t k = 0; k < voices.size(); ++k)
        voices[k].name = "E.PIANO " + juce::String ((int) k + 1);
    const auto menu = brvl_glint12::Glint12SynthAudioProcessorEditor::makeVoiceMenu (voices, "piano");
    juce::StringArray headers, items;
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            headers.add (item.text);
        else if (! item.isSeparator)
        {
            items.add (item.text);
            ids.add (item.itemID);
        }
    }
    EXPECT_EQ (headers, juce::StringArray ("piano"));
    ASSERT_EQ (items.size(), 32);
    EXPECT_EQ (items[0], "01  E.PIANO 1");
    EXPECT_EQ (items[8], "09  E.PIANO 9");
    EXPECT_EQ (items[31], "32  E.PIANO 32");
    EXPECT_EQ (ids.getFirst(), 1);
    EXPECT_EQ (ids.getLast(), 32);

    // Voices of the file past what one menu keeps are counted at its end.
    const auto cut = brvl_glint12::Glint12SynthAudioProcessorEditor::makeVoiceMenu (voices, "piano", 7);
    juce::PopupMenu::Item last;
    for (juce::PopupMenu::MenuItemIterator it (cut); it.next();)
        last = it.getItem();
    EXPECT_EQ (last.text, "7 more voices of the file are not listed");
    EXPECT_FALSE (last.isEnabled);
}

// Under a thread sanitizer this shows the tables crossing threads without a
// race; in any build every block stays finite while the writer runs.
TEST (Glint12Sound, LoadingWavesWhileTwelveNotesPlayStaysClean)
{
    Glint12SynthAudioProcessor p;
    for (int n = 0; n < 12; ++n)
        setPlain (p, brvl_glint12::makeOperatorParamId (n, "osc"), 6.0f);
    p.prepareToPlay (48000.0, 32);
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        std::vector<float> wave (2048);
        for (int round = 0; ! done.load(); ++round)
        {
            for (size_t i = 0; i < wave.size(); ++i)
                wave[i] = (round % 2 == 0 ? 1.0f : -1.0f) * std::sin (0.00306796f * (float) i);
            p.setUserWave (round % 12, wave.data(), round % 3 == 0 ? 512 : 2048);
        }
    });
    juce::AudioBuffer<float> buffer (2, 32);
    for (int b = 0; b < 400; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            for (int k = 0; k < 12; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * k, (juce::uint8) 100), k);
        p.processBlock (buffer, midi);
        for (int i = 0; i < 32; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
    done = true;
    writer.join();
    EXPECT_GT (p.getUserWaveSize (0), 0);
}

// What a host and the editor show: the parameter order and the value texts.
TEST (Glint12Layout, HostOrderNamesAndValueTexts)
{
    Glint12SynthAudioProcessor p;
    const auto& params = p.getParameters();
    const auto idAt = [&params] (int i) {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i])->paramID;
    };
    const struct
    {
        int index;
        const char* id;
    } order[] = { { 0, "masterVol" },    { 16, "chorusWidth" }, { 17, "op0_attack" }, { 25, "op0_osc" },
                  { 26, "op1_attack" },  { 124, "op11_osc" },   { 125, "feedback_0" }, { 136, "feedback_11" },
                  { 137, "route_0_1" },  { 148, "route_1_0" },  { 268, "route_11_10" } };
    for (const auto& o : order)
        EXPECT_EQ (idAt (o.index), o.id) << o.index;

    const struct
    {
        const char* id;
        const char* name;
        float plain;
        const char* text;
    } texts[] = {
        { "masterVol", "Master Volume", 0.8f, "0.8000" },
        { "nyquistLimit", "Nyquist Limit", 24000.0f, "24000.0" },
        { "fmEngineMode", "FM Engine Mode", 2.0f, "Lin. FM Through Zero" },
        { "lfoWave", "LFO Wave", 5.0f, "S&H" },
        { "lfoRate", "LFO Rate", 5.0f, "5.00 Hz" },
        { "lfoRate", "LFO Rate", 12.5f, "12.5 Hz" },
        { "lfoDelay", "LFO Delay", 2.0f, "2.00 s" },
        { "lfoPitch", "LFO Pitch", 40.0f, "40 ct" },
        { "lfoWheel", "LFO Mod Wheel", 40.0f, "40 ct" },
        { "lfoAmp", "LFO Amp", 6.0f, "6.0 dB" },
        { "lfoAmpTarget", "LFO Amp Target", 1.0f, "Modulators" },
        { "peStart", "Pitch Env Start", -12.0f, "-12.00 st" },
        { "peStart", "Pitch Env Start", 0.0f, "0.00 st" },
        { "peTime", "Pitch Env Time", 0.2f, "0.20 s" },
        { "chorusAmount", "Chorus Amount", 0.25f, "0.2500" },
        { "op0_attack", "Attack", 0.05f, "0.0500" },
        { "op4_ratio", "Ratio", 1.5f, "1.5000" },
        { "op2_delay", "Delay 3", 0.5f, "0.50s" },
        { "op5_osc", "OSC 6", 5.0f, "User (1024)" },
        { "op2_cancel", "Cancel 3", 0.0f, "Off" },
        { "feedback_0", "Feedback 0", 0.5f, "0.5000" },
        { "route_3_7", "Route", 1.0f, "On" },
    };
    for (const auto& t : texts)
    {
        auto* parameter = p.getParameterTree().getParameter (t.id);
        ASSERT_NE (parameter, nullptr) << t.id;
        EXPECT_EQ (parameter->getName (64), t.name) << t.id;
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (t.plain), 64), t.text) << t.id;
        EXPECT_EQ (parameter->getLabel(), juce::String()) << t.id;
    }
    auto* ratio = p.getParameterTree().getParameter ("op0_ratio");
    EXPECT_FLOAT_EQ (ratio->convertFrom0to1 (ratio->getValueForText ("2.5")), 2.5f);

    // Typed text is a plain decimal number; past the range it is the range's
    // end, and a text that reads as not a number keeps the value held.
    auto* limit = p.getParameterTree().getParameter ("nyquistLimit");
    limit->setValueNotifyingHost (limit->convertTo0to1 (1000.0f));
    EXPECT_FLOAT_EQ (limit->convertFrom0to1 (limit->getValueForText ("440 Hz")), 440.0f);
    EXPECT_FLOAT_EQ (limit->getValueForText ("1e39"), 1.0f);
    EXPECT_FLOAT_EQ (limit->getValueForText ("-inf"), 0.0f);
    for (const char* typed : { "nan", "NaN", "-nan" })
        EXPECT_FLOAT_EQ (limit->convertFrom0to1 (limit->getValueForText (typed)), 1000.0f) << typed;
    limit->setValueNotifyingHost (limit->getDefaultValue());

    const struct
    {
        const char* id;
        float plain;
    } defaults[] = { { "masterVol", 0.8f }, { "nyquistLimit", 24000.0f }, { "lfoRate", 5.0f }, { "lfoWheel", 40.0f },
                     { "lfoSync", 1.0f },   { "peTime", 0.2f },          { "chorusWidth", 0.5f }, { "op0_level", 1.0f },
                     { "op1_level", 0.0f }, { "op0_sustain", 0.8f },     { "op0_release", 0.5f }, { "op7_ratio", 1.0f } };
    for (const auto& d : defaults)
        EXPECT_FLOAT_EQ (plainOf (p, d.id), d.plain) << d.id;
}

// Operator 0 at 1500 Hz under a 1000 Hz limit: the folding modes reflect it
// to 500 Hz, the through-zero modes hold it at the limit.
TEST (Glint12Sound, EachEngineModeFoldsOrClampsAtTheLimit)
{
    const struct
    {
        int mode;
        double hz;
    } cases[] = { { 0, 500.0 }, { 1, 500.0 }, { 2, 1000.0 }, { 3, 500.0 }, { 4, 1000.0 } };
    for (const auto& c : cases)
    {
        Glint12SynthAudioProcessor p;
        setPlain (p, "fmEngineMode", (float) c.mode);
        setPlain (p, "op0_ratio", 3.4091f);
        setPlain (p, "nyquistLimit", 1000.0f);
        const auto x = play (p, 24000);
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (x, 48000.0, 9600), c.hz, 1.0) << "mode " << c.mode;
    }
}

namespace
{
// The smallest and largest peak of 5 ms windows in [from, to) seconds at 48 kHz.
std::pair<float, float> windowPeaks (const std::vector<float>& x, double from, double to)
{
    float lo = 1e9f, hi = 0.0f;
    for (auto a = (size_t) (from * 48000.0); a + 240 <= (size_t) (to * 48000.0); a += 240)
    {
        const float peak = brimvale::test::peakOf (x, a, a + 240);
        lo = std::min (lo, peak);
        hi = std::max (hi, peak);
    }
    return { lo, hi };
}

std::vector<float> slice (const std::vector<float>& x, double from, double to)
{
    return { x.begin() + (long) (from * 48000.0), x.begin() + (long) (to * 48000.0) };
}
} // namespace

// The LFO waits out its delay and then fades in; the pitch envelope glides in.
TEST (Glint12Sound, LfoDelayFadeInAndPitchEnvelope)
{
    {
        // A 20 dB square amplitude LFO delayed by 2 s: untouched before 2 s,
        // under 2 dB deep in the first 0.1 s of its 1.02 s fade, full after.
        Glint12SynthAudioProcessor p;
        setPlain (p, "lfoAmp", 20.0f);
        setPlain (p, "lfoWave", 3.0f);
        setPlain (p, "lfoDelay", 2.0f);
        const auto x = play (p, 4 * 48000);
        const auto before = windowPeaks (x, 0.5, 1.995);
        EXPECT_NEAR (before.first, 0.8f, 0.01f);
        EXPECT_NEAR (before.second, 0.8f, 0.01f);
        const auto fading = windowPeaks (x, 2.0, 2.1);
        EXPECT_GT (brimvale::test::toDb (fading.first / 0.8), -2.1);
        EXPECT_LT (brimvale::test::toDb (fading.first / 0.8), -0.5);
        const auto full = windowPeaks (x, 3.1, 4.0);
        EXPECT_NEAR (brimvale::test::toDb (full.first / 0.8), -20.0, 0.5);
        EXPECT_NEAR (full.second, 0.8f, 0.01f);
    }
    {
        // -12 st over 0.2 s: the note starts an octave low and reaches A4.
        Glint12SynthAudioProcessor p;
        setPlain (p, "peStart", -12.0f);
        setPlain (p, "peTime", 0.2f);
        const auto x = play (p, 24000);
        EXPECT_LT (brimvale::test::zeroCrossingFrequency (slice (x, 0.0, 0.03), 48000.0), 260.0);
        EXPECT_GT (brimvale::test::zeroCrossingFrequency (slice (x, 0.0, 0.03), 48000.0), 215.0);
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (slice (x, 0.21, 0.5), 48000.0), 440.0, 0.5);
    }
}

// An operator's start delay, and the Opaltone mode's decibel envelopes.
TEST (Glint12Sound, OperatorDelayAndOpaltoneEnvelopes)
{
    for (const bool releasedEarly : { false, true })
    {
        Glint12SynthAudioProcessor p;
        setPlain (p, "op0_delay", 0.5f);
        const auto x = play (p, 48000, 69, releasedEarly ? 12000 : -1);
        EXPECT_EQ (brimvale::test::peakOf (x, 0, 23900), 0.0f) << releasedEarly;
        if (releasedEarly)
            EXPECT_EQ (brimvale::test::peakOf (x), 0.0f);
        else
            EXPECT_NEAR (brimvale::test::peakOf (x, 36000), 0.8f, 0.01f);
    }

    // Attack 0 and decay 0.1 s to sustain 0: the Opaltone envelope falls
    // linearly in decibels (-48 dB halfway) and then goes idle, so the voice
    // ends in silence; the linear envelope is at half level halfway and then
    // holds 0, leaving only the DC blocker's fading tail.
    const struct
    {
        bool opaltone;
        float halfway, tail;
    } cases[] = { { true, 0.004f, 0.0f }, { false, 0.5f, 0.002f } };
    for (const auto& c : cases)
    {
        Glint12SynthAudioProcessor p;
        setPlain (p, "opaltoneMode", c.opaltone ? 1.0f : 0.0f);
        for (int n = 0; n < 12; ++n)
        {
            setPlain (p, brvl_glint12::makeOperatorParamId (n, "attack"), 0.0f);
            setPlain (p, brvl_glint12::makeOperatorParamId (n, "sustain"), 0.0f);
        }
        const auto x = play (p, 9600);
        EXPECT_GT (brimvale::test::peakOf (x, 0, 60), 0.9f) << c.opaltone;
        EXPECT_NEAR (brimvale::test::peakOf (x, 2400, 2510) / c.halfway, 1.0f, 0.25f) << c.opaltone;
        EXPECT_LE (brimvale::test::peakOf (x, 5400), c.tail) << c.opaltone;
    }
}

// A mono buffer gets the chorus on its one channel: the same samples as the
// left channel of a stereo buffer.
TEST (Glint12Sound, AMonoBufferIsChorusedOnItsOneChannel)
{
    const auto render = [] (int channels, float amount) {
        Glint12SynthAudioProcessor p;
        setPlain (p, "chorusAmount", amount);
        setPlain (p, "chorusWidth", 1.0f);
        p.prepareToPlay (48000.0, 32);
        juce::AudioBuffer<float> buffer (channels, 32);
        std::vector<float> out;
        for (int b = 0; b < 600; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
            p.processBlock (buffer, midi);
            for (int i = 0; i < 32; ++i)
                out.push_back (buffer.getSample (0, i));
        }
        return out;
    };
    const auto mono = render (1, 1.0f);
    for (const float v : mono)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_EQ (mono, render (2, 1.0f));
    EXPECT_NE (mono, render (1, 0.0f));
    EXPECT_GT (brimvale::test::peakOf (mono, 4800), 0.05f);
}

// EXP feedback: the operator sounds its own output of about 1024 samples
// before, so the note is silent for its first 1024 samples and never passes
// 0.75 afterwards.
TEST (Glint12Sound, ExpFeedbackReadsItsOwnPastWithinThreeQuarters)
{
    Glint12SynthAudioProcessor p;
    setPlain (p, "feedbackModeExp", 1.0f);
    setPlain (p, "feedback_0", 0.5f);
    const auto x = play (p, 24000);
    for (const float v : x)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_EQ (brimvale::test::peakOf (x, 0, 1024), 0.0f);
    EXPECT_GT (brimvale::test::peakOf (x, 1024, 2048), 0.0f);
    EXPECT_GT (brimvale::test::peakOf (x, 9600), 0.3f);
    EXPECT_LE (brimvale::test::peakOf (x, 9600), 0.76f);
}

// With key sync every note hears the same sample-and-hold steps; without it
// a later note joins the free-running LFO where it stands.
TEST (Glint12Sound, KeySyncRestartsTheSampleAndHoldSequence)
{
    for (const bool sync : { true, false })
    {
        Glint12SynthAudioProcessor p;
        setPlain (p, "lfoSync", sync ? 1.0f : 0.0f);
        setPlain (p, "lfoWave", 5.0f);
        setPlain (p, "lfoRate", 7.0f);
        setPlain (p, "lfoPitch", 300.0f);
        for (int n = 0; n < 12; ++n)
            setPlain (p, brvl_glint12::makeOperatorParamId (n, "release"), 0.01f);
        p.prepareToPlay (48000.0, 32);
        juce::AudioBuffer<float> buffer (2, 32);
        std::vector<float> x;
        for (int b = 0; b < 460; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0 || b == 300)
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
            if (b == 150 || b == 450)
                midi.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
            p.processBlock (buffer, midi);
            for (int i = 0; i < 32; ++i)
                x.push_back (buffer.getSample (0, i));
        }
        ASSERT_EQ (brimvale::test::peakOf (x, 8000, 9600), 0.0f) << "the first note has ended";
        const std::vector<float> first (x.begin(), x.begin() + 4800), second (x.begin() + 9600, x.begin() + 14400);
        EXPECT_GT (brimvale::test::peakOf (first), 0.5f);
        EXPECT_EQ (first == second, sync) << sync;
    }
}

// An operator's waveforms against their Fourier series, each harmonic read
// against the sine's fundamental: the saw 2 / (pi k) at every k, the square
// 4 / (pi k) and the triangle 8 / (pi k)^2 at odd k only.
TEST (Glint12Sound, TriSawAndSquareCarryTheHarmonicsOfTheirShapes)
{
    const double pi = juce::MathConstants<double>::pi;
    const auto held = [] (float osc) {
        Glint12SynthAudioProcessor p;
        setPlain (p, "op0_osc", osc);
        const auto x = play (p, 24000);
        return std::vector<float> (x.begin() + 9600, x.end()); // 132 whole cycles of 440 Hz
    };
    const double sine = brimvale::test::toneAmplitude (held (0.0f), 440.0, 48000.0);
    ASSERT_GT (sine, 0.5);
    struct Case { float osc; const char* name; };
    for (const auto& c : { Case { 1.0f, "Tri" }, Case { 2.0f, "Saw" }, Case { 3.0f, "Square" } })
    {
        const auto x = held (c.osc);
        for (int k = 1; k <= 5; ++k)
        {
            const bool odd = k % 2 == 1;
            const double expected = c.osc == 2.0f ? 2.0 / (pi * k)
                                  : c.osc == 3.0f ? (odd ? 4.0 / (pi * k) : 0.0)
                                                  : (odd ? 8.0 / (pi * pi * k * k) : 0.0);
            EXPECT_NEAR (brimvale::test::toneAmplitude (x, 440.0 * k, 48000.0) / sine, expected, 0.02 * expected + 0.004)
                << c.name << " harmonic " << k;
        }
    }
}

// Operator 0 (440 Hz, a small level l) modulating operator 1 (1760 Hz): in
// phase modulation the offset is 21 l cycles per unit of the modulator, an
// index of 2 pi 21 l; in linear FM the deviation is 5 × 21 l times the
// modulator's frequency, an index of 105 l; both scale with the modulator's
// envelope, here held at its sustain of 0.8. The carrier and its sidebands at
// 1760 ± 440 k then stand at |J_k(index)| of the unmodulated carrier.
TEST (Glint12Sound, ModulationIndexOfPhaseAndLinearFmSetsTheSidebands)
{
    const double pi = juce::MathConstants<double>::pi;
    const auto held = [] (float mode, float level, bool routed, float* levelRead) {
        Glint12SynthAudioProcessor p;
        setPlain (p, "fmEngineMode", mode);
        setPlain (p, "op1_level", 1.0f);
        setPlain (p, "op1_ratio", 4.0f);
        setPlain (p, "op0_level", level);
        setPlain (p, "route_0_1", routed ? 1.0f : 0.0f);
        if (levelRead != nullptr)
            *levelRead = plainOf (p, "op0_level");
        const auto x = play (p, 24000);
        return std::vector<float> (x.begin() + 9600, x.end());
    };
    const double sustain = 0.8; // the operators' default sustain, reached before the window
    struct Case { float mode, level; };
    for (const auto& c : { Case { 0.0f, 0.01f }, Case { 0.0f, 0.02f }, Case { 1.0f, 0.01f }, Case { 1.0f, 0.02f } })
    {
        float l = 0.0f;
        const auto x = held (c.mode, c.level, true, &l);
        const double carrier = brimvale::test::toneAmplitude (held (c.mode, c.level, false, nullptr), 1760.0, 48000.0);
        ASSERT_GT (carrier, 0.5);
        const double index = (c.mode == 0.0f ? 2.0 * pi * 21.0 * l : 105.0 * l) * sustain;
        for (int k = -2; k <= 2; ++k)
        {
            const double expected = std::abs (std::cyl_bessel_j ((double) std::abs (k), index));
            EXPECT_NEAR (brimvale::test::toneAmplitude (x, 1760.0 + 440.0 * k, 48000.0) / carrier, expected, 0.01)
                << "mode " << c.mode << " level " << l << " sideband " << k;
        }
    }
}

// A carrier's cancel switch takes away its own unmodulated tone, so what is
// left is what modulation adds: a carrier alone goes silent, and a modulated
// one plays the modulated output less the plain one, in phase modulation
// (its phase) and in linear FM (the phase of its unmodulated frequency).
TEST (Glint12Sound, CancelLeavesOnlyWhatModulationAddsToACarrier)
{
    const auto render = [] (float mode, bool modulated, bool cancel) {
        Glint12SynthAudioProcessor p;
        setPlain (p, "fmEngineMode", mode);
        setPlain (p, "op0_cancel", cancel ? 1.0f : 0.0f);
        if (modulated)
        {
            setPlain (p, "op1_level", 0.05f);
            setPlain (p, "op1_ratio", 2.0f);
            setPlain (p, "route_1_0", 1.0f);
        }
        return play (p, 9600);
    };
    for (float mode : { 0.0f, 1.0f })
    {
        const auto alone = render (mode, false, true);
        EXPECT_LT (*std::max_element (alone.begin(), alone.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }),
                   1e-5f)
            << "mode " << mode;
        const auto plain = render (mode, false, false), full = render (mode, true, false),
                   cancelled = render (mode, true, true);
        double worst = 0.0, sum = 0.0;
        for (size_t i = 0; i < cancelled.size(); ++i)
        {
            worst = std::max (worst, (double) std::abs (cancelled[i] - (full[i] - plain[i])));
            sum += (double) cancelled[i] * cancelled[i];
        }
        EXPECT_LT (worst, 1e-4) << "mode " << mode;
        EXPECT_GT (std::sqrt (sum / (double) cancelled.size()), 0.01) << "mode " << mode << ": modulation is heard";
    }
}

// The amplitude LFO's target: a 20 dB square LFO (its first half cycle down,
// the second up) on a carrier phase-modulated by a quiet modulator. On
// "Carriers" and "All" the output dips by 20 dB; on "Modulators" its level
// holds and only the modulation sinks, taking the sideband at 880 Hz down.
TEST (Glint12Sound, TheAmplitudeLfoReachesTheOperatorsOfItsTarget)
{
    for (float target : { 0.0f, 1.0f, 2.0f })
    {
        Glint12SynthAudioProcessor p;
        setPlain (p, "lfoAmp", 20.0f);
        setPlain (p, "lfoWave", 3.0f);
        setPlain (p, "lfoRate", 5.0f);
        setPlain (p, "lfoAmpTarget", target);
        setPlain (p, "op1_level", 0.005f);
        setPlain (p, "route_1_0", 1.0f);
        const auto x = play (p, 60000);
        const float down = windowPeaks (x, 1.01, 1.09).second, up = windowPeaks (x, 1.11, 1.19).first;
        const double expectedDip = target == 1.0f ? 1.0 : 0.1;
        EXPECT_NEAR (down / up, expectedDip, 0.03) << "target " << target;
        if (target == 1.0f)
            EXPECT_GT (brimvale::test::toneAmplitude (slice (x, 1.12, 1.18), 880.0, 48000.0)
                           / brimvale::test::toneAmplitude (slice (x, 1.02, 1.08), 880.0, 48000.0),
                       5.0);
    }
}

// Twelve held notes take every voice; a thirteenth takes over the oldest
// voice that holds neither the lowest nor the highest note. The stop without
// a tail that comes first does not fade the new note out: it sounds at once
// and goes on, in Opaltone mode from the level the voice had reached (here
// held at full level, with an attack of 2 s that would take a fresh start
// well over a second).
TEST (Glint12Sound, AStolenVoicePlaysItsNewNoteAtOnceFromTheLevelItReached)
{
    Glint12SynthAudioProcessor p;
    setPlain (p, "opaltoneMode", 1.0f);
    setPlain (p, "chorusAmount", 0.0f);
    setPlain (p, brvl_glint12::makeOperatorParamId (0, "sustain"), 1.0f);
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    std::vector<float> out;
    const auto run = [&] (int samples, juce::MidiBuffer midi) {
        for (int done = 0; done < samples; done += 32)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            midi.clear();
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
        }
    };
    const auto hz = [] (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); };
    juce::MidiBuffer chord;
    for (int note = 36; note <= 80; note += 4)
        chord.addEvent (juce::MidiMessage::noteOn (1, note, 0.25f), 0);
    run (24000, chord);
    setPlain (p, brvl_glint12::makeOperatorParamId (0, "attack"), 2.0f);

    juce::MidiBuffer key;
    key.addEvent (juce::MidiMessage::noteOn (1, 96, 0.25f), 0);
    const size_t steal = out.size();
    run (9600 + 256, key);
    // Past the 128 samples a fade would take, 0.2 s under a Hann window.
    const brimvale::test::WindowedSpectrum after (out, 48000.0, steal + 256, out.size());
    const double held = after.level (hz (44));
    EXPECT_NEAR (after.level (hz (96)), held, 1.5) << "the new note at the held notes' level";
    EXPECT_LT (after.level (hz (40)), held - 40.0) << "the second oldest note was taken";
    for (const int kept : { 36, 48, 80 })
        EXPECT_NEAR (after.level (hz (kept)), held, 1.5) << kept;
}
