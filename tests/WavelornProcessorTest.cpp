// Wavelorn's processor: both engines play the note they are given, the
// master volume and the engine switch, the output buses and the cost of
// building one.

#include "WavelornProcessorRig.h"

#include "ConditionWait.h"

#include "hosted/wavelorn/model/HostParameters.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"
#include "hosted/wavelorn/model/ValueTexts.h"

using brimvale::test::peakOf;

using namespace WavelornProcessorTest;

TEST (WavelornProcessor, EachEnginePlaysA4At440Hz)
{
    for (int mode : { 0, 1 })
    {
        WavelornProcessor p;
        setEngine (p, mode);
        p.prepareToPlay (48000.0, 256);
        const auto out = play (p, 48000, 69, 24000);
        for (float s : out)
            ASSERT_TRUE (std::isfinite (s)) << mode;
        const std::vector<float> held (out.begin() + 4800, out.begin() + 21600);
        EXPECT_GT (peakOf (held), 0.05f) << mode;
        EXPECT_NEAR (fundamentalOf (held, 48000.0), 440.0, 1.0) << mode;
        EXPECT_LT (peakOf (out, 44000), 1.0e-4f) << "the release has ended";
    }
}

TEST (WavelornProcessor, MasterVolumeTextsGainAndRamp)
{
    const struct
    {
        float db;
        const char* text;
    } texts[] = { { 3.26f, "+3.3 dB" }, { -0.02f, "0.0 dB" }, { 0.045f, "+0.0 dB" }, { 0.04f, "0.0 dB" }, { -7.0f, "-7.0 dB" },
                  { 24.0f, "+24.0 dB" } };
    for (const auto& t : texts)
        EXPECT_EQ (WavelornProcessor::masterVolumeText (t.db), t.text) << t.db;

    // A held note, then -12 dB: the change counts down 30 ms (1440 samples at
    // 48 kHz) from where the gain stood; each 256-sample block ramps from the
    // gain at its start to the gain at its end, so the sixth block, in which
    // the count ends, ramps to the target over its whole length.
    WavelornProcessor p;
    p.prepareToPlay (48000.0, 256);
    const auto plain = play (p, 9600, 69);
    WavelornProcessor q;
    q.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    std::vector<float> out;
    for (int start = 0; start < 9600; start += 256)
    {
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        if (start == 4864)
            q.setMasterVolumeDb (-12.0f);
        buffer.clear();
        q.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    }
    for (int i = 0; i < 4864; ++i)
        ASSERT_EQ (out[(size_t) i], plain[(size_t) i]) << i;
    const float g = std::pow (10.0f, -12.0f / 20.0f);
    for (int i = 4864 + 6 * 256; i < 9600; ++i)
        ASSERT_NEAR (out[(size_t) i], plain[(size_t) i] * g, 1.0e-6f) << i;
    const float lastStart = 1.0f + (g - 1.0f) / 1440.0f * (5.0f * 256.0f);
    int ramped = 0;
    for (int k = 0; k < 256; ++k)
    {
        const size_t i = (size_t) (4864 + 5 * 256 + k);
        if (std::abs (plain[i]) < 0.01f)
            continue;
        EXPECT_NEAR (out[i] / plain[i], lastStart + (g - lastStart) * (float) k / 256.0f, 1.0e-4f) << k;
        ++ramped;
    }
    EXPECT_GT (ramped, 100);
    for (int i = 4864 + 1; i < 4864 + 1400; i += 100)
    {
        const float ratio = plain[(size_t) i] != 0.0f ? out[(size_t) i] / plain[(size_t) i] : 1.0f;
        EXPECT_LT (ratio, 1.0f + 1.0e-4f) << i;
        EXPECT_GT (ratio, g - 1.0e-4f) << i;
    }

    // The trim takes any level: -24 dB with a trim of -80 dB is -104 dB,
    // below -100, so nothing is left of the note.
    WavelornProcessor quiet;
    quiet.setMasterVolumeDb (-24.0f);
    quiet.setTrimDb (-80.0f);
    EXPECT_EQ (quiet.getTrimDb(), -80.0f);
    quiet.prepareToPlay (48000.0, 256);
    EXPECT_EQ (peakOf (play (quiet, 9600, 69)), 0.0f);
    quiet.setTrimDb (30.0f);
    EXPECT_EQ (quiet.getTrimDb(), 30.0f);
    quiet.setTrimDb (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (quiet.getTrimDb(), 0.0f) << "a trim that is no number is none";
}

TEST (WavelornProcessor, BusesAndEngineSwitches)
{
    WavelornProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::stereo() };
    for (const auto& [outputs, ok] :
         { std::pair { juce::Array<juce::AudioChannelSet> { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() }, true },
           { { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled() }, true },
           { { juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled() }, false },
           { { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() }, false } })
    {
        layout.outputBuses = outputs;
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), ok) << outputs.size() << " " << outputs.getLast().getDescription();
    }

    // Output 2 enabled but a host block of two channels: everything stays
    // in the two channels there are.
    layout.outputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (48000.0, 256);
    const auto out = play (p, 4800, 69);
    EXPECT_GT (peakOf (out, 2400), 0.01f);

    // Switching engines mid-note: the new engine starts from silence, and the
    // one left resumes neither its old voices nor its delay and reverb tails
    // when it is chosen again; it then plays new notes as before.
    for (int first : { 0, 1 })
    {
        WavelornProcessor s;
        setEngine (s, first);
        s.prepareToPlay (48000.0, 256);
        const auto held = play (s, 4800, 69);
        EXPECT_GT (peakOf (held, 2400), 0.01f) << first;
        setEngine (s, 1 - first);
        const auto afterSwitch = play (s, 2560, -1);
        EXPECT_LT (peakOf (afterSwitch), 1.0e-6f) << first << ": no note was started in the other engine";
        setEngine (s, first);
        const auto back = play (s, 2560, -1);
        auto& engine = first == 0 ? (brvl_wavelorn::Engine&) s.nativeEngine : (brvl_wavelorn::Engine&) s.originalEngine;
        EXPECT_EQ (engine.activeVoiceCount, 0) << first << ": the old note is gone";
        EXPECT_LT (peakOf (back), 1.0e-6f) << first << ": nothing of what the engine held when it was left";
        EXPECT_GT (peakOf (play (s, 4800, 60), 2400), 0.01f) << first << ": and it plays again";
    }
}

// A host that reports its tempo does not set the engines' clock: both follow
// the patch's "ClockTempo" (57 gives 142.44 BPM) whatever the play head says.
TEST (WavelornProcessor, TheEnginesClockIsThePatchsTempoNotTheHosts)
{
    struct Head : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (90.0);
            info.setIsPlaying (true);
            return info;
        }
    } head;
    for (int mode : { 0, 1 })
    {
        WavelornProcessor p;
        setEngine (p, mode);
        setParameter (p, "ClockTempo", 57.0f);
        p.setPlayHead (&head);
        p.prepareToPlay (48000.0, 256);
        play (p, 512, -1);
        auto& engine = mode == 0 ? (brvl_wavelorn::Engine&) p.nativeEngine : (brvl_wavelorn::Engine&) p.originalEngine;
        EXPECT_NEAR (engine.tempo, 142.44, 0.01) << mode;
        p.setPlayHead (nullptr);
    }
}

// Two cards on different engines each show their own engine's value texts,
// whichever rendered last (one flag for the whole program would show a
// native card the modelled engine's cutoffs and times).
TEST (WavelornProcessor, EachCardShowsTheTextsOfItsOwnEngine)
{
    WavelornProcessor native, original;
    setEngine (original, 1);
    for (auto* p : { &native, &original })
        p->prepareToPlay (48000.0, 256);
    const auto textOf = [] (WavelornProcessor& p, const char* id, int value) {
        auto* parameter = p.parameters.getParameter (id);
        return parameter->getText (parameter->convertTo0to1 ((float) value), 64);
    };
    ASSERT_NE (brvl_wavelorn::getValueText ("Cutoff", 40, false), brvl_wavelorn::getValueText ("Cutoff", 40, true));
    for (int order : { 0, 1 })
    {
        SCOPED_TRACE (order);
        play (order == 0 ? native : original, 256, -1);
        play (order == 0 ? original : native, 256, -1);
        for (const auto* id : { "Cutoff", "AmpEnvRelease" })
        {
            EXPECT_EQ (textOf (native, id, 40), brvl_wavelorn::getValueText (id, 40, false)) << id;
            EXPECT_EQ (textOf (original, id, 40), brvl_wavelorn::getValueText (id, 40, true)) << id;
        }
    }
}

// The processor's 50 ms watch of "EngineMode": a switch to the Original
// engine sets the master volume to +12 dB, a switch back to 0 dB, whatever
// it stood at before.
TEST (WavelornProcessor, SwitchingEnginesSetsTheMasterVolume)
{
    WavelornProcessor p;
    const auto* master = p.parameters.getRawParameterValue ("MasterVolume");
    const auto standsAt = [master] (float db) { return [master, db] { return std::abs (master->load() - db) < 1.0e-3f; }; };
    p.setMasterVolumeDb (-6.0f);
    setEngine (p, 1);
    EXPECT_TRUE (brimvale::test::runMessagesUntil (standsAt (12.0f))) << master->load();
    p.setMasterVolumeDb (3.0f);
    setEngine (p, 0);
    EXPECT_TRUE (brimvale::test::runMessagesUntil (standsAt (0.0f))) << master->load();
}

TEST (WavelornProcessor, AChoiceOffersItsListsTextsAsTheyAre)
{
    // The first arpeggiator clock has no name: the host's list holds it empty.
    WavelornProcessor p;
    auto* clock = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter ("ArpClock"));
    ASSERT_NE (clock, nullptr);
    ASSERT_EQ (clock->choices.size(), 18);
    EXPECT_EQ (clock->choices[0], juce::String());
    EXPECT_EQ (clock->choices[1], "1/128");
    EXPECT_EQ (clock->getIndex(), 4);
}

// A patch generator's table values reach the host parameters clamped to the
// row's range, choice rows counted from 0, and told to the listeners; an id
// outside the table does nothing; a reset brings back every row's default.
TEST (WavelornProcessor, PatchParametersSetByTheirTableValues)
{
    WavelornProcessor p;
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        int calls = 0;
        void parameterValueChanged (int, float) override { ++calls; }
        void parameterGestureChanged (int, bool) override {}
    } counter;
    for (auto* parameter : p.getParameters())
        parameter->addListener (&counter);
    auto shown = [&p] (const char* id) {
        auto* parameter = p.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    };

    const struct
    {
        const char* id;
        int value;
        float shown;
    } cases[] = {
        { "Osc1WaveSelect", 80, 63 }, { "Osc1WaveSelect", -5, 0 },  { "Osc1WaveSelect", 17, 17 },
        { "Osc3Backupmode", 1, 0 },   { "Osc3Backupmode", 66, 65 }, { "Osc3Backupmode", 0, 0 },
        { "Cutoff", 200, 127 },       { "Cutoff", -3, 0 },          { "Cutoff", 40, 40 },
    };
    for (const auto& c : cases)
    {
        const int before = counter.calls;
        brvl_wavelorn::setPatchParameter (p.parameters, c.id, c.value);
        EXPECT_FLOAT_EQ (shown (c.id), c.shown) << c.id << " " << c.value;
        EXPECT_GT (counter.calls, before) << c.id << " " << c.value;
    }

    const int before = counter.calls;
    brvl_wavelorn::setPatchParameter (p.parameters, "NoSuchParameter", 5);
    EXPECT_EQ (counter.calls, before);

    brvl_wavelorn::resetPatchParameters (p.parameters);
    for (const auto& row : brvl_wavelorn::getPatchParameterDefs())
        if (p.parameters.getParameter (row.id) != nullptr)
            ASSERT_FLOAT_EQ (shown (row.id),
                             (float) (row.defaultValue
                                      - (row.kind == brvl_wavelorn::PatchParameterKind::choice ? row.minValue : 0)))
                << row.id;
    for (auto* parameter : p.getParameters())
        parameter->removeListener (&counter);
}
