// PinecrestFX: the card, its two parts and their registration; the pinned
// laws (the modelled chorus knobs, the line lengths, the 19 defaults); the
// signal (a clean pass at drive 0, a runaway LP24+ that recovers, NaN into
// the choruses, a mono input); hostile states; the split and its sound; the
// kernels on the signal (both choruses' swept taps, the envelope's stage and
// follower times, the modelled filter types' responses).

#include "PinecrestPatchRender.h"
#include "SignalTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/pinecrestfx/PinecrestFXModules.h"
#include "hosted/pinecrestfx/PinecrestFXProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

using brimvale::test::ModuleDriver;
using namespace brvl_pinecrestfx;

namespace
{
constexpr double rate = 44100.0;

void setPlain (PinecrestFXAudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

float plain (PinecrestFXAudioProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// Left channel of `seconds` of `input` through the processor in 512-sample blocks.
std::vector<float> run (PinecrestFXAudioProcessor& p, int numSamples, const std::function<float (int)>& input)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += 512)
    {
        const int n = juce::jmin (512, numSamples - start);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
            buffer.setSample (0, i, input (start + i)), buffer.setSample (1, i, input (start + i));
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return out;
}

juce::MemoryBlock binaryOf (const juce::String& xmlText)
{
    // JUCE's binary wrapper around the text: magic, size, text, terminator.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8() + 1);
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (PinecrestFX, CardAndPartsAreRegisteredWithTheirPortsAndParameters)
{
    const auto* card = findModuleType (getModuleRegistry(), "plugin.pinecrestfx");
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->info.category, (int) effects);
    EXPECT_TRUE (card->info.hasInput ("audioIn"));
    EXPECT_TRUE (card->info.hasMidiInput());

    struct Expected
    {
        const char* id;
        int category;
        const char* ports;
        const char* params;
    };
    for (const auto& e : { Expected { "plugin.pinecrestfx.filter", filters, "audioIn midiIn audioOut envOut",
                                      "mode drive f_cut f_res f_type r_type env_on env_amt env_atk env_dcy env_sus "
                                      "env_rel env_midi env_rtg" },
                           Expected { "plugin.pinecrestfx.chorus", effects, "audioIn audioOut",
                                      "mode h_wet h_time h_rate o_h_time o_h_rate" } })
    {
        const auto* entry = findModuleType (getModuleRegistry(), e.id);
        ASSERT_NE (entry, nullptr) << e.id;
        EXPECT_TRUE (entry->info.name.startsWith ("PinecrestFX - ")) << entry->info.name;
        EXPECT_EQ (entry->info.category, e.category);
        EXPECT_TRUE (validateModuleInfo (entry->info).isEmpty()) << validateModuleInfo (entry->info);
        juce::StringArray ports, params;
        for (const auto& p : entry->info.ports)
            ports.add (p.id);
        for (const auto& p : entry->info.params)
            params.add (p.id);
        EXPECT_EQ (ports.joinIntoString (" "), e.ports);
        EXPECT_EQ (params.joinIntoString (" "), e.params);
        EXPECT_FALSE (entry->info.findParam ("mode")->modulatable);
    }
}

TEST (PinecrestFX, PinnedLawsAndDefaults)
{
    PinecrestFXAudioProcessor p;
    const auto* time = p.parameters.getParameter ("o_h_time");
    const auto* rateParam = p.parameters.getParameter ("o_h_rate");
    EXPECT_NEAR (time->convertTo0to1 (2.0f), 0.733549f, 1e-5f);
    EXPECT_NEAR (time->convertFrom0to1 (0.5f), 0.724026f, 1e-5f);
    EXPECT_NEAR (rateParam->convertTo0to1 (0.5f), 0.502526f, 1e-5f);

    // Every continuous range follows its law with nothing snapped: a position
    // gives the value of the formula, not one rounded to a step of the range.
    struct Law
    {
        const char* id;
        double start, end, skew; // skew 0: the four-times-exponential law
    };
    for (const auto& law : { Law { "drive", 0, 1, 1 }, Law { "f_cut", 20, 20000, 0.28 }, Law { "f_res", 0, 1, 1 },
                             Law { "h_wet", 0, 1, 1 }, Law { "h_time", 1, 50, 1 }, Law { "h_rate", 0.1, 10, 1 },
                             Law { "env_atk", 0.001, 2, 0.4 }, Law { "env_dcy", 0.001, 2, 0.4 },
                             Law { "env_sus", 0, 1, 1 }, Law { "env_rel", 0.001, 4, 0.4 }, Law { "env_amt", -1, 1, 1 },
                             Law { "env_rtg", 5, 500, 0.35 }, Law { "o_h_time", 0.01, 6, 0 },
                             Law { "o_h_rate", 0.02, 4, 0 } })
        for (const double v : { 0.1234567, 0.3141593, 0.7777777 })
        {
            const auto* param = p.parameters.getParameter (law.id);
            ASSERT_NE (param, nullptr) << law.id;
            const double shaped = law.skew > 0 ? std::pow (v, 1.0 / law.skew) : (std::exp (4.0 * v) - 1.0) / (std::exp (4.0) - 1.0);
            const double expected = law.start + (law.end - law.start) * shaped;
            EXPECT_NEAR (param->convertFrom0to1 ((float) v), expected, 1e-6 * (law.end - law.start)) << law.id << " " << v;
        }

    p.prepareToPlay (rate, 512);
    EXPECT_EQ (p.chorus.original.lineLength(), 1024);
    EXPECT_EQ ((int) p.chorus.native.left.size(), 5300);

    // A fresh state holds the 19 defaults.
    PinecrestFXAudioProcessor fresh;
    juce::MemoryBlock state;
    fresh.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PinecrestFX");
    const std::map<juce::String, double> defaults = {
        { "drive", 0 },    { "f_cut", 2000 },   { "f_res", 0.3 },   { "f_type", 1 },     { "r_type", 1 },
        { "h_wet", 0 },    { "h_time", 15 },    { "h_rate", 0.5 },  { "env_on", 0 },     { "env_atk", 0.01 },
        { "env_dcy", 0.2 }, { "env_sus", 0.5 }, { "env_rel", 0.3 }, { "env_amt", 0.5 },  { "env_midi", 0 },
        { "env_rtg", 80 }, { "mode", 0 },       { "o_h_time", 2 },  { "o_h_rate", 0.5 },
    };
    int count = 0;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ++count;
        const auto id = param->getStringAttribute ("id");
        ASSERT_EQ (defaults.count (id), 1u) << id;
        // Within float precision: a skewed range gives its default back through its normalised value.
        EXPECT_FLOAT_EQ ((float) param->getDoubleAttribute ("value"), (float) defaults.at (id)) << id;
    }
    EXPECT_EQ (count, 19);
    EXPECT_EQ (fresh.getTailLengthSeconds(), 2.0);
    EXPECT_TRUE (fresh.acceptsMidi());
}

TEST (PinecrestFX, TheHostsQuestionsHaveFixedAnswers)
{
    PinecrestFXAudioProcessor p;
    EXPECT_EQ (p.getName(), "PinecrestFX");
    EXPECT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_FALSE (p.supportsMPE());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());

    // No parameter carries a unit, in its label or in its value text: a
    // continuous value reads as the plain number.
    for (auto* param : p.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        EXPECT_TRUE (ranged->getLabel().isEmpty()) << ranged->getParameterID();
        if (dynamic_cast<const juce::AudioParameterFloat*> (ranged) == nullptr)
            continue;
        const float value = ranged->convertFrom0to1 (0.5f);
        const auto text = ranged->getText (0.5f, 0);
        EXPECT_FALSE (text.containsAnyOf ("%abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"))
            << ranged->getParameterID() << ": " << text;
        EXPECT_NEAR (text.getFloatValue(), value, 1e-4f * std::abs (value) + 1e-6f) << ranged->getParameterID();
    }

    using Set = juce::AudioChannelSet;
    struct Layout
    {
        Set in, out;
        bool accepted;
    };
    for (const auto& c : { Layout { Set::stereo(), Set::stereo(), true }, Layout { Set::mono(), Set::stereo(), true },
                           Layout { Set::mono(), Set::mono(), false }, Layout { Set::stereo(), Set::mono(), false },
                           Layout { Set::disabled(), Set::stereo(), false },
                           Layout { Set::create5point1(), Set::stereo(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // The tail and the latency stay put whatever the chorus does.
    p.prepareToPlay (rate, 512);
    setPlain (p, "h_wet", 1);
    setPlain (p, "h_time", 50);
    setPlain (p, "mode", 1);
    setPlain (p, "o_h_time", 6);
    run (p, 1024, [] (int i) { return std::sin (0.05f * (float) i); });
    EXPECT_EQ (p.getTailLengthSeconds(), 2.0);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (PinecrestFX, DriveZeroAndAnOpenLp24PassASineWithinHalfADecibel)
{
    for (const float model : { 0.0f, 1.0f })
    {
        PinecrestFXAudioProcessor p;
        setPlain (p, "f_cut", 20000);
        setPlain (p, "f_res", 0);
        setPlain (p, "mode", model);
        p.prepareToPlay (rate, 512);
        const auto x = brimvale::test::sineTone (440.0, rate, 22050, 0.5f);
        const auto y = run (p, 22050, [&] (int i) { return x[(size_t) i]; });
        const double gain = brimvale::test::toneAmplitude (y, 440.0, rate, 4410)
                            / brimvale::test::toneAmplitude (x, 440.0, rate, 4410);
        EXPECT_NEAR (brimvale::test::toDb (gain), 0.0, 0.5) << "model " << model;
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (y, rate, 4410), 440.0, 1.0);
    }
}

// The NATIVE drive: a gain of 1 + 6 x drive into x (x^2 + 27) / (9 x^2 + 27),
// made up by 1 / (1 + 0.6 x drive); an open LP24 passes the steady result.
TEST (PinecrestFX, TheNativeDriveShapesByItsGainAndMakeUp)
{
    for (const float drive : { 0.0f, 0.5f, 1.0f })
    {
        for (const float in : { 0.25f, -0.6f })
        {
            PinecrestFXAudioProcessor p;
            setPlain (p, "f_cut", 20000);
            setPlain (p, "f_res", 0);
            setPlain (p, "drive", drive);
            p.prepareToPlay (rate, 512);
            const auto y = run (p, 4410, [in] (int) { return in; });
            const double x = (1.0 + 6.0 * drive) * in;
            const double expected = x * (x * x + 27.0) / (9.0 * x * x + 27.0) / (1.0 + 0.6 * drive);
            EXPECT_NEAR (y.back(), expected, 1e-3) << "drive " << drive << ", input " << in;
        }
    }
}

TEST (PinecrestFX, RunawayLp24PlusRecoversOnTheCardAndThePart)
{
    // Full resonance with a +-4 square for 2 s, then half resonance: finite
    // throughout and audible again within 50 ms.
    const auto square = [] (int i) { return (i / 40) % 2 == 0 ? 4.0f : -4.0f; };
    const int hot = (int) (2 * rate), after = (int) (0.1 * rate);
    {
        PinecrestFXAudioProcessor p;
        setPlain (p, "mode", 1);
        setPlain (p, "f_type", 2);
        setPlain (p, "f_cut", 8000);
        setPlain (p, "f_res", 1);
        p.prepareToPlay (rate, 512);
        for (const float s : run (p, hot, square))
            ASSERT_TRUE (std::isfinite (s));
        setPlain (p, "f_res", 0.5f);
        const auto y = run (p, after, [&] (int i) { return square (hot + i); });
        for (const float s : y)
            ASSERT_TRUE (std::isfinite (s));
        EXPECT_GT (brimvale::test::rmsOf (y, (size_t) (0.04 * rate), (size_t) (0.05 * rate)), 0.05);
    }
    {
        ModuleDriver f ("plugin.pinecrestfx.filter", rate);
        f.set ("mode", 1);
        f.set ("f_type", 2);
        f.set ("f_cut", 8000);
        f.set ("f_res", 1);
        std::vector<float> y;
        for (int i = 0; i < hot + after; ++i)
        {
            if (i == hot)
                f.set ("f_res", 0.5f);
            f.inputs[0] = { square (i), square (i) };
            const auto out = f.global();
            ASSERT_TRUE (std::isfinite (out.left) && std::isfinite (out.right)) << i;
            if (i >= hot)
                y.push_back (out.left);
        }
        EXPECT_GT (brimvale::test::rmsOf (y, (size_t) (0.04 * rate), (size_t) (0.05 * rate)), 0.05);
    }
}

TEST (PinecrestFX, ANonFiniteSampleIsSilenceForThatSampleOnly)
{
    for (const float model : { 0.0f, 1.0f })
    {
        PinecrestFXAudioProcessor p;
        setPlain (p, "mode", model);
        setPlain (p, "h_wet", 0.7f);
        p.prepareToPlay (rate, 512);
        const auto y = run (p, 8192, [] (int i) { return i == 1000 ? NAN : (float) std::sin (i * 0.06); });
        for (const float s : y)
            ASSERT_TRUE (std::isfinite (s));
        EXPECT_GT (brimvale::test::peakOf (y, 6000), 0.3f) << model;

        ModuleDriver chorus ("plugin.pinecrestfx.chorus", rate);
        chorus.set ("mode", model);
        chorus.set ("h_wet", 0.7f);
        std::vector<float> z;
        for (int i = 0; i < 8192; ++i)
        {
            const float x = (float) std::sin (i * 0.06);
            chorus.inputs[0] = i == 1000 ? StereoFrame { INFINITY, NAN } : StereoFrame { x, x };
            const auto out = chorus.global();
            ASSERT_TRUE (std::isfinite (out.left) && std::isfinite (out.right)) << i;
            z.push_back (out.right);
        }
        EXPECT_GT (brimvale::test::peakOf (z, 6000), 0.3f) << model;
    }
}

TEST (PinecrestFX, AMonoInputFeedsBothSides)
{
    PinecrestFXAudioProcessor p;
    auto layout = p.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (p.setBusesLayout (layout));
    auto refused = layout;
    refused.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (p.checkBusesLayoutSupported (refused));

    p.prepareToPlay (rate, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 256; ++i)
    {
        buffer.setSample (0, i, 0.3f * (float) std::sin (i * 0.05));
        buffer.setSample (1, i, 1e30f); // what a host may leave in an unused channel
    }
    p.processBlock (buffer, midi);
    for (int i = 0; i < 256; ++i)
        EXPECT_FLOAT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;
}

TEST (PinecrestFX, HostileStatesAreRefusedAndTheValuesKept)
{
    PinecrestFXAudioProcessor p;
    setPlain (p, "f_cut", 750);
    setPlain (p, "mode", 1);

    juce::String nested;
    for (int i = 0; i < 10000; ++i)
        nested << "<a>";
    const juce::String hostile[] = {
        "<PinecrestFX><PARAM id=\"f_cut\" value=\"nan\"/><PARAM id=\"mode\" value=\"inf\"/></PinecrestFX>",
        "<PinecrestFX>" + nested + "</PinecrestFX>",
        "<Other><PARAM id=\"f_cut\" value=\"100\"/></Other>",
        "<PinecrestFX><PARAM id=\"f_cut\" value=",
    };
    for (const auto& text : hostile)
    {
        const auto bytes = binaryOf (text);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_FLOAT_EQ (plain (p, "f_cut"), 750.0f) << text.substring (0, 60);
        EXPECT_EQ (plain (p, "mode"), 1.0f);
    }
    for (const int size : { 0, 3, 8 })
    {
        const char junk[8] = { 'V', 'C', '2', '!', 1, 2, 3, 4 };
        p.setStateInformation (junk, size);
        EXPECT_FLOAT_EQ (plain (p, "f_cut"), 750.0f);
    }

    // A good state reads back bit-exact.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    PinecrestFXAudioProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    q.getStateInformation (again);
    EXPECT_EQ (saved, again);
}

TEST (PinecrestFX, AParameterTheRestoredStateDoesNotNameReturnsToItsDefault)
{
    PinecrestFXAudioProcessor p;
    setPlain (p, "drive", 0.8f);
    setPlain (p, "f_cut", 750);
    setPlain (p, "f_res", 0.9f);
    setPlain (p, "mode", 1);
    setPlain (p, "env_on", 1);
    setPlain (p, "h_time", 40);

    // An older or partial state: drive and the chorus time named, the cutoff
    // named with a value that is no number, the rest left out.
    const auto bytes = binaryOf ("<PinecrestFX><PARAM id=\"drive\" value=\"0.25\"/>"
                                 "<PARAM id=\"f_cut\" value=\"nan\"/><PARAM id=\"h_time\"/></PinecrestFX>");
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_FLOAT_EQ (plain (p, "drive"), 0.25f);
    EXPECT_FLOAT_EQ (plain (p, "f_cut"), 750.0f); // named, but unreadable: kept
    const std::pair<const char*, float> defaults[] = {
        { "f_res", 0.3f }, { "mode", 0.0f }, { "env_on", 0.0f }, { "h_time", 15.0f }, { "f_type", 1.0f },
        { "env_rtg", 80.0f }, { "o_h_time", 2.0f },
    };
    for (const auto& [id, value] : defaults)
        EXPECT_NEAR (plain (p, id), value, 1e-5f) << id;
}

TEST (PinecrestFX, TheEnvelopeFollowsTheLevelOrTheNotes)
{
    FxFilterEnvelope e;
    e.prepare (rate);
    e.setTimes (0.01f, 0.2f, 0.5f, 0.3f);
    EXPECT_EQ (e.tick (0.0f), 0.0f); // silence stays idle
    float peak = 0.0f;
    for (int i = 0; i < 4410; ++i)
        peak = juce::jmax (peak, e.tick (0.5f));
    EXPECT_FLOAT_EQ (peak, 1.0f);
    for (int i = 0; i < 4 * (int) rate; ++i)
        e.tick (0.0f);
    EXPECT_EQ (e.stage, 0); // released once the follower fell, and finished

    // In MIDI mode the scale follows the velocity; the input no longer triggers.
    e.midiMode = true;
    EXPECT_EQ (e.tick (0.9f), 0.0f);
    e.noteOn (1.0f / 127.0f);
    EXPECT_NEAR (e.velocityScale, 0.3f + 0.7f / 127.0f, 1e-6f);
    e.noteOn (1.0f);
    EXPECT_FLOAT_EQ (e.velocityScale, 1.0f);
}

TEST (PinecrestFX, NotesAtOneSampleApplyInBufferOrderAndTheBlockConsumesThem)
{
    // A note-off and a note-on at the same position: whichever comes last
    // in the buffer decides whether the envelope is open.
    for (const bool offLast : { true, false })
    {
        PinecrestFXAudioProcessor p;
        p.prepareToPlay (rate, 64);
        setPlain (p, "env_midi", 1);
        setPlain (p, "env_on", 1);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        const auto on = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
        const auto off = juce::MidiMessage::noteOff (1, 60);
        midi.addEvent (offLast ? on : off, 10);
        midi.addEvent (offLast ? off : on, 10);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 20); // not a note: ignored
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.filter.envelope.gate, ! offLast) << offLast;
        EXPECT_TRUE (midi.isEmpty());
    }
}

TEST (PinecrestFX, ReturningToTheNativeModelStartsItsFilterFromRest)
{
    // A resonant native filter rings on after a loud block; a trip through
    // the modelled form clears it, so silence then gives silence.
    const auto tailAfter = [] (bool roundTrip) {
        PinecrestFXAudioProcessor p;
        p.prepareToPlay (rate, 512);
        setPlain (p, "f_res", 0.9f);
        setPlain (p, "f_cut", 500);
        run (p, 512, [] (int i) { return (i / 40) % 2 == 0 ? 0.8f : -0.8f; });
        if (roundTrip)
        {
            setPlain (p, "mode", 1);
            run (p, 512, [] (int) { return 0.0f; });
            setPlain (p, "mode", 0);
        }
        return brimvale::test::peakOf (run (p, 512, [] (int) { return 0.0f; }));
    };
    EXPECT_GT (tailAfter (false), 1e-4f);
    EXPECT_EQ (tailAfter (true), 0.0f);
}

TEST (PinecrestFX, TheSplitIsTwoWiredPartsAndSoundsLikeTheCard)
{
    double levels[2] = {};
    for (const bool split : { false, true })
    {
        BrimvaleZuzaderAudioProcessor patch;
        patch.clearPatch();
        const int osc = patch.addModule ("osc.basic", 0, 60);
        const int card = patch.addModule ("plugin.pinecrestfx", 300, 60);
        const int out = patch.addModule ("io.audioOut", 1800, 60);
        ASSERT_GE (osc, 0);
        patch.addCable (osc, "audioOut", card, "audioIn");
        patch.addCable (card, "audioOut", out, "audioIn");
        auto* hostedCard = dynamic_cast<brimvale::plugins::HostedCard*> (patch.findModule (card)->module.get());
        ASSERT_NE (hostedCard, nullptr);
        auto* fx = dynamic_cast<PinecrestFXAudioProcessor*> (hostedCard->getHostedProcessor().get());
        ASSERT_NE (fx, nullptr);
        setPlain (*fx, "mode", 1);
        setPlain (*fx, "f_cut", 1200);
        setPlain (*fx, "h_wet", 0.5f);
        if (split)
        {
            ASSERT_TRUE (patch.explodeToPatch (card).isNotEmpty());
            EXPECT_LT (patch.findModuleOfType ("plugin.pinecrestfx"), 0);
            const int filterId = patch.findModuleOfType ("plugin.pinecrestfx.filter");
            const int chorusId = patch.findModuleOfType ("plugin.pinecrestfx.chorus");
            ASSERT_GE (filterId, 0);
            ASSERT_GE (chorusId, 0);
            EXPECT_EQ (patch.findModule (filterId)->module->getKnobValue ("mode"), 1.0f);
            EXPECT_EQ (patch.findModule (chorusId)->module->getKnobValue ("mode"), 1.0f);
            EXPECT_FLOAT_EQ (patch.findModule (filterId)->module->getKnobValue ("f_cut"), 1200.0f);
            EXPECT_EQ (patch.findModule (chorusId)->x - patch.findModule (filterId)->x, 640);
        }
        const auto rendered = PinecrestTest::renderPatchOfA4 (patch);
        ASSERT_TRUE (rendered.error.isEmpty()) << rendered.error;
        for (const float s : rendered.left)
            ASSERT_TRUE (std::isfinite (s));
        levels[split ? 1 : 0] = brimvale::test::rmsOf (rendered.left, (size_t) (0.1 * rendered.sampleRate),
                                                       (size_t) (0.45 * rendered.sampleRate));
    }
    ASSERT_GT (levels[0], 0.001);
    EXPECT_NEAR (brimvale::test::toDb (levels[1]), brimvale::test::toDb (levels[0]), 1.0);
}

TEST (PinecrestFX, KernelFiguresAndUnpreparedChoruses)
{
    EXPECT_NEAR (brvl_pinecrest::cutoffCoefficient (0.0, 44100.0), 0.00116, 1e-9);
    EXPECT_EQ (brvl_pinecrest::cutoffCoefficient (0.992, 96000.0), 1.0);
    EXPECT_NEAR (nativeDrive (0.001f, 1.0f), 0.001f * 7.0f * 0.625f, 1e-7f); // G = 7, N = 0.625

    FxFilterEnvelope e;
    e.prepare (48000.0);
    e.setRetrigger (80.0f);
    EXPECT_NEAR (e.followerRelease, 0.99973962f, 1e-7f);

    // Choruses whose lines were never sized pass the audio unchanged.
    float left[4] = { 0.1f, -0.2f, 0.3f, -0.4f }, right[4] = { 0.5f, 0.6f, -0.7f, 0.8f };
    FxChorus native;
    native.wet = 1.0f;
    native.process (left, right, 4);
    OrigChorus original;
    original.process (left, right, 4, 1.0, 2.0, 0.5);
    EXPECT_EQ (left[3], -0.4f);
    EXPECT_EQ (right[2], -0.7f);
}

TEST (PinecrestFX, LineLengthsVelocityAndTheEnvelopesCutoffCeiling)
{
    // Chorus lines at three rates: the modelled pair and the native one.
    struct LineCase
    {
        double rate;
        int original, native;
    };
    for (const auto& c : { LineCase { 44100.0, 1024, 5300 }, LineCase { 48000.0, 1024, 5768 },
                           LineCase { 96000.0, 2048, 11528 } })
    {
        FxChorusStage chorus;
        chorus.prepare (c.rate);
        EXPECT_EQ (chorus.original.lineLength(), c.original) << c.rate;
        EXPECT_EQ ((int) chorus.native.left.size(), c.native) << c.rate;
        EXPECT_EQ ((int) chorus.native.right.size(), c.native) << c.rate;
    }

    // Velocity 127 opens the envelope fully, velocity 1 to 0.3 + 0.7 / 127.
    for (const auto& [velocity, scale] : { std::pair { 127, 1.0f }, std::pair { 1, 0.305512f } })
    {
        FxFilterEnvelope e;
        e.prepare (48000.0);
        e.noteOn ((float) velocity / 127.0f);
        EXPECT_NEAR (e.velocityScale, scale, 1e-6f) << velocity;
    }

    // With Env Amount 1 and a full envelope the cutoff is three octaves up,
    // never above 20 kHz.
    for (const auto& [cutoff, opened] : { std::pair { 1000.0f, 8000.0 }, std::pair { 5000.0f, 20000.0 } })
    {
        FxFilterStage stage;
        stage.prepare (48000.0);
        FxFilterSettings s;
        s.cutoff = cutoff;
        s.envelopeOn = true;
        s.midiMode = true;
        s.amount = 1.0f;
        s.attack = 0.001f;
        s.original = true;
        stage.apply (s);
        stage.envelope.noteOn (1.0f);
        float left = 0.0f, right = 0.0f;
        EXPECT_FLOAT_EQ (stage.process (left, right), 1.0f);
        EXPECT_EQ (stage.lastCutoff, opened) << cutoff;
    }
}

namespace
{
// A ramp of 1/1024 per sample: a tap that reads it d samples late reads
// (n − d) / 1024 exactly, so each output sample tells the delay it read at.
float ramp (int n) noexcept { return (float) n / 1024.0f; }

// The ramp through the chorus on both sides; each output pair, once the taps
// read only what was written (after 1000 samples), goes to `check`.
void rampThrough (FxChorusStage& chorus, int samples, const std::function<void (int, const float (&)[2])>& check)
{
    for (int n = 0; n < samples; ++n)
    {
        float left = ramp (n), right = ramp (n);
        chorus.process (&left, &right, 1);
        if (n >= 1000)
            check (n, { left, right });
    }
}
} // namespace

// The native chorus: each side reads one tap swept by a sine, the left at
// delay + 0.35 delay sin(2π phase), the right a quarter turn on; h_time
// sets the delay in milliseconds and h_rate the sweep in Hz. Its output is
// (1 − wet) dry + wet tap.
TEST (PinecrestFX, TheNativeChorusTapsSweepTheirDelayBySines)
{
    const double fs = 48000.0;
    const float sweepHz = 48000.0f / 8192.0f; // a phase step of 2^-13, exact in floats
    for (const float wet : { 1.0f, 0.25f })
    {
        SCOPED_TRACE (testing::Message() << "wet " << wet);
        FxChorusStage chorus;
        chorus.prepare (fs);
        chorus.apply (false, wet, 10.0f, sweepHz, 2.0f, 0.5f);
        const double delay = 480.0, depth = 0.35 * delay;
        double worst[2] = {};
        rampThrough (chorus, 20000, [&] (int n, const float (&out)[2]) {
            const double phase = std::fmod (n / 8192.0, 1.0);
            const double expected[2] = { delay + depth * std::sin (2.0 * M_PI * phase),
                                         delay + depth * std::sin (2.0 * M_PI * (phase + 0.25)) };
            for (int side = 0; side < 2; ++side)
            {
                // out = (1 − wet) n + wet (n − d), per 1024.
                const double read = (n - out[side] * 1024.0) / wet;
                worst[side] = std::max (worst[side], std::abs (read - expected[side]));
            }
        });
        EXPECT_LT (worst[0], 0.02) << "left tap's delay, in samples";
        EXPECT_LT (worst[1], 0.02) << "right tap's delay, in samples";
    }
}

// The modelled chorus: two taps per side, each at ((high − low) tri + low)
// span + 8 samples with span = rate × time / 1000 and tri the triangle of
// its phase (starting at 0.25 and 0.75), running at the rate times 1.0 and
// 0.7 on the left, 1.3 and 1.0 on the right; the output is the two taps
// times (1 − 0.62 wet) wet plus the dry side times 1 − 0.62 wet.
TEST (PinecrestFX, TheModelledChorusTapsFollowTheirTriangles)
{
    const double fs = 48000.0, timeMs = 4.0, span = fs * timeMs / 1000.0;
    const float tapRate = 0.5f;
    const struct
    {
        double low, high, multiplier, start;
    } taps[4] = { { 0.3335, 1.667, 1.0, 0.25 }, { 0.3424, 2.3962, 0.7, 0.75 },
                  { 0.142, 0.9942, 1.3, 0.25 }, { 0.3336, 1.6669, 1.0, 0.75 } };
    const auto tapDelay = [&] (int k, int n) {
        const double phase = std::fmod (taps[k].start + n * (tapRate * taps[k].multiplier) / fs, 1.0);
        const double tri = phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase;
        return ((taps[k].high - taps[k].low) * tri + taps[k].low) * span + 8.0;
    };
    for (const float wet : { 1.0f, 0.5f })
    {
        SCOPED_TRACE (testing::Message() << "wet " << wet);
        FxChorusStage chorus;
        chorus.prepare (fs);
        chorus.apply (true, wet, 15.0f, 0.5f, (float) timeMs, tapRate);
        const double dry = 1.0 - 0.62 * wet, wetGain = dry * wet;
        double worst[2] = {};
        // Two seconds: every tap turns past both ends of its triangle.
        rampThrough (chorus, 96000, [&] (int n, const float (&out)[2]) {
            for (int side = 0; side < 2; ++side)
            {
                // out = wetGain (2n − d1 − d2) + dry n, per 1024.
                const double both = (2.0 * n + dry / wetGain * n) - out[side] * 1024.0 / wetGain;
                const double expected = tapDelay (2 * side, n) + tapDelay (2 * side + 1, n);
                worst[side] = std::max (worst[side], std::abs (both - expected));
            }
        });
        EXPECT_LT (worst[0], 0.05) << "left taps' delays, in samples";
        EXPECT_LT (worst[1], 0.05) << "right taps' delays, in samples";
    }
}

// The filter envelope's stages take as many samples as their coefficients
// exp(−1 / (t × rate)) need: the attack to within 0.001 of full, the decay
// to within 0.0003 of the sustain, the release below 0.0001. In Auto mode the
// gate closes once the follower, falling by exp(−1 / (t × rate)) with t the
// Retrigger time (5 ms .. 1 s), reaches 0.0008.
TEST (PinecrestFX, TheFilterEnvelopesStagesAndFollowerTakeTheirTimes)
{
    const double fs = 48000.0;
    // The coefficients are 32-bit floats.
    const auto samplesFor = [&] (double ratio, double seconds) {
        const float coefficient = std::exp (-1.0f / ((float) seconds * (float) fs));
        return std::ceil (std::log (ratio) / std::log ((double) coefficient));
    };
    // Silent samples until `done` holds.
    const auto ticksUntil = [] (FxFilterEnvelope& e, const std::function<bool()>& done) {
        int n = 0;
        while (! done() && n < 10'000'000)
        {
            e.tick (0.0f);
            ++n;
        }
        return (double) n;
    };
    {
        FxFilterEnvelope e;
        e.prepare (fs);
        e.setTimes (0.01f, 0.02f, 0.5f, 0.3f);
        e.midiMode = true;
        e.noteOn (1.0f);
        EXPECT_NEAR (ticksUntil (e, [&] { return e.stage != 1; }), samplesFor (0.001, 0.01), 2.0) << "attack";
        EXPECT_EQ (e.stage, 2);
        EXPECT_NEAR (ticksUntil (e, [&] { return e.stage != 2; }), samplesFor (0.0003 / 0.5, 0.02), 3.0) << "decay";
        EXPECT_EQ (e.stage, 3);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (e.tick (0.0f), 0.5f) << "the sustain holds";
        e.noteOff();
        EXPECT_NEAR (ticksUntil (e, [&] { return e.stage != 4; }), samplesFor (0.0001 / 0.5, 0.3), 3.0) << "release";
        EXPECT_EQ (e.stage, 0);
        EXPECT_EQ (e.tick (0.0f), 0.0f);
    }
    for (const auto& [retriggerMs, seconds] : { std::pair { 2.0f, 0.005 }, std::pair { 5.0f, 0.005 },
                                                std::pair { 80.0f, 0.08 }, std::pair { 500.0f, 0.5 } })
    {
        FxFilterEnvelope e;
        e.prepare (fs);
        e.setTimes (0.01f, 0.2f, 0.5f, 0.3f);
        e.setRetrigger (retriggerMs);
        for (int i = 0; i < 48000; ++i)
            e.tick (0.5f);
        ASSERT_TRUE (e.gate);
        EXPECT_NEAR (ticksUntil (e, [&] { return ! e.gate; }), samplesFor (0.0008 / 0.5, seconds), 2.0)
            << "retrigger " << retriggerMs;
        EXPECT_EQ (e.stage, 4) << "the gate's closing starts the release";
    }
}

// The modelled filter's two-integrator steps as transfer functions (small
// signals keep the clamps out): with D(z) = (1 − z⁻¹)(1 − (1 − q f) z⁻¹) +
// f² z⁻¹, LP12 is f² / D, BP12 0.995 f (1 − z⁻¹) / D, LP24 that low-pass
// through a second stage with q = 1, and HP12 c (1 − z⁻¹)² / ((1 − z⁻¹)² +
// c f² z⁻¹ + c q f z⁻¹ (1 − z⁻¹)) with c = 1 − f / 2.
TEST (PinecrestFX, TheModelledFilterTypesFollowTheirTransferFunctions)
{
    using C = std::complex<double>;
    const double fs = 44100.0;
    for (const double f : { 0.05, 0.2 })
        for (const double r : { 0.0, 0.6 })
        {
            const double q = std::pow (1.0 - 0.9 * r, 2.0);
            for (int type : { 0, 1, 3, 4 })
                for (const double hz : { 200.0, 700.0, 1500.0, 4000.0 })
                {
                    SCOPED_TRACE (testing::Message() << "type " << type << ", f " << f << ", r " << r << ", at " << hz << " Hz");
                    const C z1 = std::polar (1.0, -2.0 * M_PI * hz / fs);
                    const auto denominator = [&] (double damping) {
                        return (1.0 - z1) * (1.0 - (1.0 - damping * f) * z1) + f * f * z1;
                    };
                    C expected;
                    switch (type)
                    {
                        case 0: expected = f * f / denominator (q); break;
                        case 1: expected = f * f / denominator (q) * f * f / denominator (1.0); break;
                        case 3: expected = 0.995 * f * (1.0 - z1) / denominator (q); break;
                        default:
                        {
                            const double c = 1.0 - 0.5 * f;
                            expected = c * (1.0 - z1) * (1.0 - z1)
                                       / ((1.0 - z1) * (1.0 - z1) + c * f * f * z1 + c * q * f * z1 * (1.0 - z1));
                        }
                    }
                    brvl_pinecrest::PinecrestFilter filter;
                    const double amplitude = 0.01;
                    std::vector<float> out;
                    for (int i = 0; i < 44100; ++i)
                        out.push_back ((float) filter.process (type, amplitude * std::sin (2.0 * M_PI * hz * i / fs), f, q, r));
                    EXPECT_NEAR (brimvale::test::toneAmplitude (out, hz, fs, 22050) / amplitude, std::abs (expected),
                                 0.01 * std::abs (expected) + 1.0e-3);
                }
        }
}
