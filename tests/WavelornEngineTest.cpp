// Wavelorn's engine core: assembly, preparation, parameter mapping, voice
// allocation and key modes, note layers and the part pool, and the sample
// step: its inputs, follower and two outputs, and the wave tables chosen per
// block.

#include "WavelornTestRig.h"

#include "hosted/wavelorn/engine/Curves.h"
#include "hosted/wavelorn/engine/LornwaveLfoModule.h"
#include "hosted/wavelorn/engine/LornwaveOscModule.h"
#include "hosted/wavelorn/engine/SampledWaves.h"

#include <complex>
#include <thread>

using namespace WavelornTest;

namespace
{
std::shared_ptr<NoteLayerSet> layerSet (std::uint64_t id, int numLayers)
{
    auto s = std::make_shared<NoteLayerSet>();
    s->id = id;
    s->layers.resize ((size_t) std::max (0, numLayers));
    for (int i = 0; i < numLayers; ++i)
        s->layers[(size_t) i].id = i;
    return s;
}

// Layer k (1..) plays note 60 + k with its own equaliser gain, so it needs a
// part of its own; an equaliser has no tail, so an idle part settles at once.
std::shared_ptr<NoteLayerSet> effectLayers (std::uint64_t id, int numLayers)
{
    auto s = layerSet (id, numLayers);
    const int gain = findPatchParameterIndex ("MideqGain");
    for (int k = 1; k < numLayers; ++k)
    {
        s->layerOfNote[60 + k] = (std::uint8_t) k;
        s->layers[(size_t) k].overrides.push_back ({ gain, (float) (70 + k) });
    }
    return s;
}
} // namespace

TEST (WavelornEngine, AssemblySetsTheModelledOscillatorsAndTheStartValues)
{
    NativeEngine native;
    OriginalEngine original;
    const std::uint32_t seeds[3] = { 495056334u, 2630644195u, 471264760u };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (original.oscillator (i).randomStartValue, seeds[i]) << i;
        EXPECT_EQ (native.oscillator (i).randomStartValue, 625341585u) << i;
        EXPECT_TRUE (original.oscillator (i).throughZeroFm);
        EXPECT_FALSE (native.oscillator (i).throughZeroFm);
    }
    EXPECT_EQ (original.oscillator (1).syncResetPhase, 0.25);
    EXPECT_EQ (original.module (Engine::ampEnvelope)->info->id, "util.measuredenv");
    EXPECT_EQ (native.module (Engine::ampEnvelope)->info->id, "util.lornwaveenv");
    EXPECT_EQ (native.getPart (0)->getNumRackModules(), 11);
    EXPECT_EQ (original.getPart (0)->getNumRackModules(), 10);
    EXPECT_EQ (native.paramValues[(size_t) findPatchParameterIndex ("OscillatorsBackupkeymode")], 0.0f);
    EXPECT_EQ (native.paramValues[(size_t) findPatchParameterIndex ("Osc1Semitone")], 64.0f);
    EXPECT_EQ (native.currentLayerIndex, -1);
    EXPECT_EQ (native.controllers.cc[7], 1.0f);
    EXPECT_EQ (native.controllers.cc[8], 0.5f);
}

// What assembly sets on the shared modules by id and by cached index: the
// oscillators' fixed voices, glide, volume, drift (0.5 only in the native
// engine) and pan mode ("Alternate" only in the original one), the third
// oscillator's plain shape, the third LFO's symmetry, and the sub, noise and
// filter settings the engines never push.
namespace
{
// In this process only (a death test's child): the factory's entry of `type`
// is renamed, so the factory knows no module of that type.
void forgetModuleType (const char* type)
{
    auto& factory = ModuleFactory::instance();
    using Info = std::remove_const_t<std::remove_reference_t<decltype (factory.getInfo (0))>>;
    for (int i = 0; i < factory.getNumTypes(); ++i)
        if (factory.getInfo (i).id == type)
            const_cast<Info&> (factory.getInfo (i)).id = juce::String ("gone.") + type;
}
} // namespace

// A build that lacks a module type the engines need ends the program at
// once with the fatal line, after the factory's line naming the type. The
// native engine needs no measured envelope, so it is built and the modelled
// one then stops.
TEST (WavelornEngineDeathTest, AMissingModuleTypeEndsTheProgramWithItsFatalLine)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const std::string fatal = "FATAL: Wavelorn could not create one of its modules - a module is probably missing "
                              "from the build\\.";
    EXPECT_DEATH (
        {
            forgetModuleType ("util.measuredenv");
            NativeEngine native;
            std::fputs ("the native engine is built\n", stderr);
            OriginalEngine original;
        },
        "the native engine is built\n.*no module registered for typeId \"util\\.measuredenv\".*" + fatal);
    EXPECT_DEATH (
        {
            forgetModuleType ("osc.lornwave");
            NativeEngine native;
            std::fputs ("the native engine is built\n", stderr);
        },
        "typeId \"osc\\.lornwave\"\n" + fatal);
}

TEST (WavelornEngine, AssemblyGivesTheModulesTheirFixedSettings)
{
    NativeEngine native;
    OriginalEngine original;
    const struct
    {
        Engine::Slot slot;
        const char* id;
        float nativeValue, originalValue;
    } cases[] = {
        { Engine::osc1, "voices", 24, 24 },       { Engine::osc2, "glide", 0, 0 },       { Engine::subOsc, "voices", 24, 24 },
        { Engine::osc1, "volume", 1, 1 },      { Engine::osc2, "drift", 0.5f, 0 },
        { Engine::osc3, "drift", 0.5f, 0 },       { Engine::osc1, "syncEnvAmount", 0, 0 }, { Engine::osc3, "syncOut", 0, 0 },
        { Engine::osc3, "unison", 1, 1 },         { Engine::osc3, "detune", 0, 0 },      { Engine::osc3, "mode", 0, 0 },
        { Engine::osc3, "sync", 0, 0 },           { Engine::osc3, "pulseWidth", 0.5f, 0.5f }, { Engine::osc3, "formant", 1, 1 },
        { Engine::lfo3, "symmetry", 0, 0 },       { Engine::subOsc, "volume", 1, 1 },    { Engine::noise, "type", 0, 0 },
        { Engine::noise, "level", 1, 1 },         { Engine::filter1, "drive", 0, 0 },    { Engine::filter2, "resCurve", 0, 0 },
        { Engine::filter2, "modDepth", 0, 0 },
    };
    for (const auto& c : cases)
        for (Engine* engine : { (Engine*) &native, (Engine*) &original })
        {
            SCOPED_TRACE (juce::String (c.id) + " of slot " + juce::String ((int) c.slot) + (engine == &native ? " native" : " original"));
            auto* m = engine->module (c.slot);
            const int index = m->getParameterIndex (c.id);
            ASSERT_GE (index, 0);
            EXPECT_EQ (m->getValue (index), engine == &native ? c.nativeValue : c.originalValue);
        }
    for (int i = 0; i < 3; ++i)
    {
        auto& o = original.oscillator (i);
        EXPECT_EQ (o.getValue (o.getParameterIndex ("panMode")), 1.0f) << i;
    }
}

TEST (WavelornEngine, PreparationPinsTheFixedCoefficientsAndStartsClean)
{
    struct Case
    {
        double rate;
        float dc, punch;
    };
    for (auto c : { Case { 44100.0, 0.99821f, 0.99811f }, Case { 96000.0, 0.99918f, 0.0f } })
    {
        Rig<OriginalEngine> o (c.rate);
        EXPECT_NEAR (o.engine.getDcCoefficient(), c.dc, 5e-6f) << c.rate;
        if (c.punch > 0.0f)
        {
            Rig<NativeEngine> n (c.rate);
            EXPECT_NEAR (n.engine.getPunchDecayFactor(), c.punch, 5e-6f);
        }
    }
    // The mixer's peak section lifts 9518 Hz by 1.42 dB at 44.1 kHz, and less either side.
    Rig<OriginalEngine> rig (44100.0);
    const auto& eq = rig.engine.getMixerEq (0);
    auto levelDb = [&] (double hz) {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * 3.141592653589793 * hz / 44100.0), z2 = z1 * z1;
        return 20.0
               * std::log10 (std::abs (((double) eq.b0 + (double) eq.b1 * z1 + (double) eq.b2 * z2)
                                       / (1.0 + (double) eq.a1 * z1 + (double) eq.a2 * z2)));
    };
    EXPECT_NEAR (levelDb (9518.0), 1.42, 0.01);
    EXPECT_LT (levelDb (7000.0), levelDb (9518.0));
    EXPECT_LT (levelDb (12000.0), levelDb (9518.0));

    EXPECT_EQ (rig.engine.currentLayerIndex, 0);
    EXPECT_EQ (rig.engine.getPart (0)->getState(), PartState::inUse);
    for (const auto& v : rig.engine.voices)
        EXPECT_FALSE (v.active);
}

TEST (WavelornEngine, TempoFollowsClockTempo)
{
    Rig<NativeEngine> rig;
    struct Case
    {
        float clock;
        double bpm;
    };
    for (auto c : { Case { 0, 63.0 }, Case { 127, 240.0 }, Case { 57, 142.44 } })
    {
        rig.live.set ("ClockTempo", c.clock);
        rig.render();
        EXPECT_NEAR (rig.engine.tempo, c.bpm, 0.01) << c.clock;
    }
    // The user arpeggio's length: the value plus one, within 1..32.
    for (auto [value, steps] : { std::pair { 31.0f, 32 }, std::pair { 0.0f, 1 }, std::pair { 15.0f, 16 } })
    {
        rig.live.set ("ArpeggiatorUserpatternlength", value);
        rig.render();
        EXPECT_EQ (rig.engine.userPatternLength, steps) << value;
    }

    // A value that is not finite keeps the last finite one.
    rig.live.set ("ClockTempo", std::numeric_limits<float>::quiet_NaN());
    rig.render();
    EXPECT_NEAR (rig.engine.tempo, 142.44, 0.01);
}

TEST (WavelornEngine, LayerParamsConversions)
{
    struct Case
    {
        const char* id;
        float value;
        std::function<float (const LayerParams&)> field;
        float native, original;
    };
    const Case cases[] = {
        { "Osc1WavetableWavetableselect", 1, [] (auto& p) { return p.wavetableWave[0]; }, 9, 9 },
        { "Osc1WavetableWavetableselect", 8, [] (auto& p) { return p.wavetableWave[0]; }, 4, 4 },
        { "Osc1WavetableWavetableselect", 99, [] (auto& p) { return p.wavetableWave[0]; }, 47, 47 },
        { "Lfo1Rate", 48, [] (auto& p) { return p.lfo[0].rateHz; }, 1.3605f, 0.525f },
        { "Lfo1Clock", 5, [] (auto& p) { return p.lfo[0].rateHz; }, 2.0f, 2.0f }, // with ClockTempo at 120 BPM
        { "Panorama", 127, [] (auto& p) { return p.pan; }, 0.984375f, 1.0f },
        { "Panorama", 0, [] (auto& p) { return p.pan; }, -1.0f, -1.0f },
        { "UnisonMode", 7, [] (auto& p) { return p.stack[0].count; }, 8, 8 },
        { "UnisonMode", 9, [] (auto& p) { return p.stack[0].count; }, 9, 9 },
        { "Lfo2Keytrigger", 0, [] (auto& p) { return p.lfo[1].keytrigger; }, -1, -1 },
        { "Lfo2Keytrigger", 127, [] (auto& p) { return p.lfo[1].keytrigger; }, 1.0f, 126.0f / 127.0f },
        { "Osc3Mode", 5, [] (auto& p) { return p.osc3Wave; }, 1, 1 },
        { "Osc3Mode", 3, [] (auto& p) { return p.osc3Shape; }, 1, 1 },
        { "Osc3Mode", 1, [] (auto& p) { return p.osc3On ? 1.0f : 0.0f; }, 0, 0 },
        { "Filter1Mode", 5, [] (auto& p) { return (float) p.filterType[0]; }, 0, 0 },
        { "PortamentoTime", 0.5f, [] (auto& p) { return p.glideOn ? 1.0f : 0.0f; }, 0, 0 },
        { "PortamentoTime", 1, [] (auto& p) { return p.glideOn ? 1.0f : 0.0f; }, 1, 1 },
        { "Assign1Amount", 127, [] (auto& p) { return p.slots[0].amount[0]; }, 0.496063f, 0.992126f },
        { "Assign1Amount", 0, [] (auto& p) { return p.slots[0].amount[0]; }, -0.503937f, -1.007874f },
        { "Assign2Destination1", 24, [] (auto& p) { return (float) p.slots[1].destinationId[0]; }, 25, 25 },
        { "Assign1Destination", 59, [] (auto& p) { return (float) p.slots[0].destinationId[0]; }, 0, 0 },
        { "Assign3Source", 28, [] (auto& p) { return (float) p.slots[2].sourceId; }, 0, 0 },
        { "Assign3Source", 38, [] (auto& p) { return (float) p.slots[2].sourceId; }, 21, 21 },
        { "ArpClock", 4, [] (auto& p) { return p.arpStepBeats; }, 0.25f, 0.25f },
        { "PatchVolume", 127, [] (auto& p) { return p.patchVolume; }, 1.0f, 0.355f },
    };
    auto check = [&] (auto& rig, bool isOriginal) {
        for (auto& c : cases)
        {
            LiveValues fresh;
            rig.live.values.swap (fresh.values);
            rig.engine.bindPatchParameters ([&rig] (const juce::String& id) { return rig.live.find (id); });
            rig.live.set ("ClockTempo", (120.0f - 63.0f) / 1.3937008f);
            rig.live.set (c.id, c.value);
            rig.render();
            EXPECT_NEAR (c.field (rig.engine.layerParams[0]), isOriginal ? c.original : c.native, 1e-3f)
                << c.id << " " << c.value << (isOriginal ? " original" : " native");
        }
    };
    Rig<NativeEngine> native;
    check (native, false);
    Rig<OriginalEngine> original;
    check (original, true);

    // Glide time: 99 % of the distance after T = 2^(127/11) ms (Native).
    native.live.set ("PortamentoTime", 127);
    native.render();
    const double T = std::exp2 (127.0 / 11.0) * 0.001 * 48000.0;
    EXPECT_NEAR (std::pow ((double) native.engine.layerParams[0].glideCoefficient, T), 0.01, 1e-4);
}

// Every sample each slot adds source x amount to its destinations; targets
// without a destination land in entry 0, which is cleared; then the LFO 1
// assignment adds clamp(2 x sum[49] + its own amount, -1, 1) x LFO 1 x 64/127
// to its destination. Read from the voice's sums of its last sample.
TEST (WavelornEngine, TheMatrixSumsItsSlotsThenTheLfoAssignment)
{
    Rig<OriginalEngine> rig;
    const float g = 128.0f / 127.0f;
    for (auto [id, v] : { std::pair { "Assign1Source", 33.0f }, { "Assign1Destination", 24.0f }, { "Assign1Amount", 127.0f },
                          { "Assign2Source", 32.0f }, { "Assign2Destination1", 24.0f }, { "Assign2Amount1", 0.0f },
                          { "Assign2Destination2", 59.0f }, { "Assign2Amount2", 127.0f },
                          { "Assign3Source", 33.0f }, { "Assign3Destination1", 100.0f }, { "Assign3Amount1", 127.0f },
                          { "Assign4Source", 21.0f }, { "Assign4Destination", 20.0f }, { "Assign4Amount", 127.0f },
                          { "Lfo1AssignDest", 3.0f }, { "Lfo1AssignAmount", 64.0f }, { "Lfo1Rate", 90.0f } })
        rig.live.set (id, v);
    rig.note (60);
    rig.render (256);
    const int v = rig.voiceOf (60);
    ASSERT_GE (v, 0);
    const float* d = rig.engine.voices[v].prevDest;
    // "10% constant" at 127 and "1% constant" at 0 into "Filter 1 Cutoff".
    EXPECT_NEAR (d[25], 0.1f * (63.0f / 64.0f) * g - 0.01f * g, 1.0e-6f);
    EXPECT_EQ (d[0], 0.0f) << "\"Unison Detune\" is no destination";
    EXPECT_NEAR (d[49], 0.1f * (63.0f / 64.0f) * g, 1.0e-6f);
    const float lfo1 = d[16] / ((63.0f / 64.0f) * g); // "LFO 1 bipolar" into "Osc Balance"
    ASSERT_GT (std::abs (lfo1), 0.05f);
    EXPECT_NEAR (d[2], juce::jlimit (-1.0f, 1.0f, 2.0f * d[49]) * lfo1 * 64.0f / 127.0f, 1.0e-6f) << "into \"Panorama\"";
}

// The matrix's value lists map onto the engines' internal ids: each source
// and destination text at its list index, every other index to nothing. A
// list entry moved or renamed would send every stored slot elsewhere.
TEST (WavelornEngine, TheMatrixListsMapOntoTheInternalIds)
{
    const std::pair<int, int> sources[] = {
        { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 }, { 7, 7 }, { 8, 8 }, { 9, 9 }, { 10, 10 },
        { 11, 11 }, { 12, 12 }, { 13, 13 }, { 14, 14 }, { 15, 15 }, { 16, 16 }, { 17, 17 }, { 18, 18 }, { 19, 19 },
        { 20, 20 }, { 38, 21 }, { 39, 22 }, { 21, 23 }, { 22, 24 }, { 23, 25 }, { 29, 26 }, { 30, 27 }, { 31, 28 },
        { 24, 29 }, { 25, 30 }, { 26, 31 }, { 27, 32 }, { 32, 33 }, { 33, 34 },
    };
    const std::pair<int, int> destinations[] = {
        { 1, 1 }, { 3, 2 }, { 4, 3 }, { 6, 4 }, { 7, 5 }, { 9, 6 }, { 73, 7 }, { 11, 8 }, { 12, 9 }, { 14, 10 },
        { 15, 11 }, { 16, 12 }, { 17, 13 }, { 18, 14 }, { 74, 15 }, { 20, 16 }, { 21, 17 }, { 22, 18 }, { 23, 19 },
        { 90, 20 }, { 97, 21 }, { 98, 22 }, { 91, 23 }, { 89, 24 }, { 24, 25 }, { 25, 26 }, { 26, 27 }, { 27, 28 },
        { 28, 29 }, { 29, 30 }, { 32, 31 }, { 33, 32 }, { 34, 33 }, { 35, 34 }, { 36, 35 }, { 37, 36 }, { 38, 37 },
        { 39, 38 }, { 40, 39 }, { 41, 40 }, { 42, 41 }, { 43, 42 }, { 44, 43 }, { 45, 44 }, { 46, 45 }, { 47, 46 },
        { 48, 47 }, { 49, 48 }, { 100, 49 }, { 50, 50 }, { 51, 51 }, { 52, 52 }, { 53, 53 }, { 54, 54 }, { 55, 55 },
        { 56, 56 }, { 101, 57 }, { 57, 58 }, { 58, 59 }, { 62, 60 }, { 67, 61 }, { 72, 62 }, { 102, 63 }, { 95, 64 },
        { 96, 65 }, { 78, 66 },
    };
    auto check = [] (const int (&map)[128], auto& expected, const char* name) {
        int want[128] = {};
        for (const auto& [index, id] : expected)
            want[index] = id;
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ (map[i], want[i]) << name << " index " << i;
    };
    Rig<NativeEngine> native;
    check (native.engine.sourceMap, sources, "modmatrixSource");
    check (native.engine.destMap, destinations, "modmatrixDest");
    Rig<OriginalEngine> original;
    check (original.engine.sourceMap, sources, "modmatrixSource");
    check (original.engine.destMap, destinations, "modmatrixDest");
}

TEST (WavelornEngine, PolyStealsTheOldestReleasedVoiceFirst)
{
    Rig<NativeEngine> rig;
    rig.live.set ("AmpEnvRelease", 127); // releases that ring on
    for (int n = 0; n < 16; ++n)
        rig.note (40 + n);
    rig.render();
    rig.release (50); // one of the younger voices
    rig.render();
    const int released = rig.voiceOf (50);
    ASSERT_GE (released, 0);
    rig.note (80);
    rig.render();
    EXPECT_EQ (rig.voiceOf (80), released);

    rig.note (81); // none released now: the oldest of all
    rig.render();
    EXPECT_EQ (rig.voiceOf (81), 0);
    EXPECT_EQ (rig.voiceOf (40), -1);

    // A note still sounding is restarted on its own voice.
    const int v = rig.voiceOf (45);
    rig.note (45);
    rig.render();
    EXPECT_EQ (rig.voiceOf (45), v);
}

TEST (WavelornEngine, KeyModesSustainAndAllNotesOff)
{
    {
        Rig<NativeEngine> rig;
        rig.live.set ("KeyMode", 2); // Mono 2: legato while another key is held
        rig.note (60);
        rig.render();
        const auto serial = rig.engine.voices[0].serial;
        rig.note (64);
        rig.render();
        EXPECT_EQ (rig.engine.voices[0].note, 64);
        rig.release (64);
        rig.render();
        EXPECT_EQ (rig.engine.voices[0].note, 60);
        EXPECT_TRUE (rig.engine.voices[0].gate);
        EXPECT_GT (rig.engine.voices[0].serial, serial);
        for (int v = 1; v < engineVoices; ++v)
            EXPECT_FALSE (rig.engine.voices[v].active);
    }
    {
        Rig<NativeEngine> rig;
        rig.live.set ("KeyMode", 5); // Hold
        rig.note (60);
        rig.note (64);
        rig.render();
        rig.release (60);
        rig.release (64);
        rig.render (2000);
        EXPECT_GE (rig.voiceOf (60), 0);
        EXPECT_TRUE (rig.engine.voices[rig.voiceOf (64)].gate);
        rig.note (67); // a new chord replaces the held one
        rig.render();
        const int held = rig.voiceOf (60); // released, or already gone
        EXPECT_TRUE (held < 0 || ! rig.engine.voices[held].gate);
        EXPECT_TRUE (rig.engine.voices[rig.voiceOf (67)].gate);
    }
    {
        Rig<NativeEngine> rig;
        rig.cc (64, 127);
        rig.note (60);
        rig.render();
        rig.release (60);
        rig.render();
        const int v = rig.voiceOf (60);
        ASSERT_GE (v, 0);
        EXPECT_TRUE (rig.engine.voices[v].sustained);
        rig.cc (64, 0);
        rig.render();
        EXPECT_FALSE (rig.engine.voices[v].sustained);
        EXPECT_FALSE (rig.engine.voices[v].gate);

        rig.note (62);
        rig.midi.addEvent (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 0), 1); // velocity 0 is a note-off
        rig.note (63);
        rig.render();
        rig.cc (123, 0);
        rig.render();
        for (auto& voice : rig.engine.voices)
            EXPECT_FALSE (voice.gate);
        EXPECT_EQ (rig.engine.controllers.cc[123], 0.0f);
    }
}

TEST (WavelornEngine, ModelledPitchScatterFollowsItsTable)
{
    Rig<OriginalEngine> rig;
    const float expected[] = { -3.69f, -0.75f, 2.16f, -2.64f };
    for (float e : expected)
    {
        rig.note (48);
        rig.render();
        EXPECT_NEAR (rig.engine.voices[rig.voiceOf (48)].pitchScatter, e, 1e-5f);
        rig.release (48);
        rig.render (4000);
    }
    // Twin: the stacked partials alternate between two entries, the counter moves by 2.
    rig.live.set ("UnisonMode", 1);
    rig.render();
    const int before = rig.engine.scatterCounter;
    rig.note (48);
    rig.render();
    const int v = rig.voiceOf (48);
    EXPECT_EQ (rig.engine.voices[v].pitchScatter, 0.0f);
    ASSERT_EQ (before, 4);
    EXPECT_EQ (rig.engine.scatterCounter, 6);
    // At note 48 the scale is 1: entries 4 and 5 of the table, alternating.
    EXPECT_NEAR (rig.engine.oscillator (0).getStackOffset (v, 0), 0.21f, 1e-5f);
    EXPECT_NEAR (rig.engine.oscillator (1).getStackOffset (v, 1), 3.12f, 1e-5f);
    EXPECT_NEAR (rig.engine.oscillator (0).getStackOffset (v, 2), 0.21f, 1e-5f);
}

TEST (WavelornEngine, LayerSetsOutsideOneTo130EntriesAreRefused)
{
    Rig<NativeEngine> rig;
    EXPECT_FALSE (rig.engine.publishNoteLayers (layerSet (5, 0)));
    EXPECT_FALSE (rig.engine.publishNoteLayers (layerSet (6, 131)));
    EXPECT_FALSE (rig.engine.publishNoteLayers (nullptr));
    rig.render();
    EXPECT_EQ (rig.engine.getTakenNoteLayerId(), 0u);
    EXPECT_TRUE (rig.engine.publishNoteLayers (layerSet (7, 130)));
    rig.render();
    EXPECT_EQ (rig.engine.getTakenNoteLayerId(), 7u);
    EXPECT_EQ (rig.engine.noteLayers->layers.size(), 130u);
}

TEST (WavelornEngine, LayersGetPartsOnceThePoolHasGrown)
{
    Rig<NativeEngine> rig (44100.0);
    ASSERT_TRUE (rig.engine.publishNoteLayers (effectLayers (1, 3)));
    rig.render();
    rig.note (61);
    rig.render();
    EXPECT_EQ (rig.engine.voices[rig.voiceOf (61)].partIndex, 0); // no part yet: the base part
    EXPECT_EQ (rig.engine.getRequestedPartCount(), 3);
    rig.engine.syncParts();
    EXPECT_EQ (rig.engine.getPartCount(), 3);
    // The next block moves the sounding voice of layer 1 to a part of its
    // own; a note of another layer then gets the next one.
    rig.note (62);
    rig.render();
    EXPECT_EQ (rig.engine.voices[rig.voiceOf (61)].partIndex, 1);
    EXPECT_EQ (rig.engine.voices[rig.voiceOf (62)].partIndex, 2);

    // A layer whose effect values equal the base's shares part 0.
    auto same = layerSet (2, 2);
    same->layerOfNote[70] = 1;
    same->layers[1].overrides.push_back ({ findPatchParameterIndex ("Cutoff"), 10.0f });
    ASSERT_TRUE (rig.engine.publishNoteLayers (same));
    rig.render();
    rig.note (70);
    rig.render();
    EXPECT_EQ (rig.engine.voices[rig.voiceOf (70)].partIndex, 0);
}

// A layer with the base's effects but its own patch volume plays through the
// base part, at its own volume: the part's volume is applied once to the
// base layer's voice, the other voice keeps the volume it was started with.
TEST (WavelornEngine, VoicesOfOnePartAreHeardAtTheirOwnPatchVolume)
{
    for (const bool both : { false, true })
    {
        SCOPED_TRACE (both ? "both layers" : "the quieter layer alone");
        Rig<SignalEngine<NativeEngine>> rig;
        auto quieter = layerSet (3, 2);
        quieter->layerOfNote[70] = 1;
        quieter->layers[1].overrides.push_back ({ findPatchParameterIndex ("PatchVolume"), 40.0f });
        ASSERT_TRUE (rig.engine.publishNoteLayers (quieter));
        rig.render();
        if (both)
            rig.note (60);
        rig.note (70);
        rig.render (1);
        const int v = rig.voiceOf (70);
        ASSERT_GE (v, 0);
        ASSERT_EQ (rig.engine.voices[v].layerIndex, 1);
        ASSERT_EQ (rig.engine.voices[v].partIndex, 0);
        const float own = rig.engine.layerParams[1].patchVolume, base = rig.engine.layerParams[0].patchVolume;
        ASSERT_GT (std::abs (own - base), 0.05f);
        // cc 7 is 1 at rest; the blocker passes the first sample unchanged.
        const float expected = 0.35f * 0.25f * (own + (both ? base : 0.0f));
        EXPECT_NEAR (rig.buffer.getSample (0, 0), expected, 1.0e-6f);
        EXPECT_NEAR (rig.buffer.getSample (1, 0), expected, 1.0e-6f);
    }
}

TEST (WavelornEngine, IdlePartsRetireAfterTheirLimitAndAFullPoolFadesTheOldest)
{
    Rig<NativeEngine> rig (44100.0);
    ASSERT_TRUE (rig.engine.publishNoteLayers (effectLayers (1, 18)));
    rig.live.set ("DelayMode", 0);
    rig.render();
    rig.engine.requestParts (18);
    rig.engine.syncParts();
    ASSERT_EQ (rig.engine.getPartCount(), 18);
    for (int k = 1; k < 18; ++k)
        rig.note (60 + k);
    rig.render();
    for (int k = 1; k < 18; ++k)
        rig.release (60 + k);
    rig.engine.module (Engine::ampEnvelope)->setParameter ("release", 0.5f);
    rig.render (256); // a short release ends every voice
    for (int k = 1; k < 18; ++k)
        ASSERT_EQ (rig.voiceOf (60 + k), -1);

    // Seventeen notes on sixteen voices: one part lost its voice early and
    // began fading as soon as the pool was full. From then on each block
    // fades one more idle part, 441 samples long at 44.1 kHz.
    auto countFading = [&] {
        int f = 0;
        for (int i = 1; i < 18; ++i)
            f += rig.engine.getPart (i)->fadeCounter > 0 ? 1 : 0;
        return f;
    };
    const int fading = countFading();
    EXPECT_GE (fading, 1);
    rig.render (8);
    EXPECT_EQ (countFading(), fading + 1);
    for (int i = 1; i < 18; ++i)
        EXPECT_LE (rig.engine.getPart (i)->fadeCounter, 441);
    rig.render (8);
    EXPECT_EQ (countFading(), fading + 2);

    // After 441 samples the first fade has retired its part.
    rig.render (441);
    int retired = 0;
    for (int i = 1; i < 18; ++i)
        retired += rig.engine.getPart (i)->getState() == PartState::retired ? 1 : 0;
    EXPECT_GE (retired, 1);
    rig.engine.syncParts();
    for (int i = 1; i < 18; ++i)
        EXPECT_NE (rig.engine.getPart (i)->getState(), PartState::retired);

    // With free parts, an idle one retires after 0.3 s of steady output
    // (13230 samples), counted once its idle smoother has caught up with the
    // silence the ended notes left.
    for (int n = 0; n < 13230 / 441 + 40; ++n)
        rig.render (441);
    for (int i = 1; i < 18; ++i)
        EXPECT_NE (rig.engine.getPart (i)->getState(), PartState::inUse) << i;
    EXPECT_EQ (rig.engine.getPart (0)->getState(), PartState::inUse); // the base part never retires
}

TEST (WavelornEngine, APartFadeEndsExactlyAfterItsLength)
{
    Rig<SignalEngine<NativeEngine>> rig (44100.0);
    ASSERT_TRUE (rig.engine.publishNoteLayers (effectLayers (1, 2)));
    rig.engine.requestParts (2);
    rig.engine.syncParts();
    rig.note (61);
    rig.render (1);
    auto& part = const_cast<LayerPart&> (*rig.engine.getPart (1));
    ASSERT_EQ (part.getState(), PartState::inUse);
    rig.engine.startPartFade (part);
    EXPECT_EQ (part.fadeCounter, 441);
    rig.render (440);
    EXPECT_EQ (part.getState(), PartState::inUse);
    EXPECT_EQ (part.fadeCounter, 1);
    rig.render (1);
    EXPECT_EQ (part.getState(), PartState::retired);
    EXPECT_EQ (part.layerId, -1);
}

TEST (WavelornEngine, OutputStageBlocksDcBalancesAndRecoversFromNaN)
{
    Rig<SignalEngine<NativeEngine>> rig;
    rig.note (60);
    rig.render (1);
    const float first = rig.buffer.getSample (0, 0);
    // The constant voice sum through the part gain, then the DC blocker.
    const float gain = 0.35f * rig.engine.layerParams[0].patchVolume;
    EXPECT_NEAR (first, gain * 0.25f, 1e-6f);
    rig.render (20000);
    EXPECT_LT (std::abs (rig.buffer.getSample (0, 19999)), 1e-4f); // a constant decays away

    rig.engine.nanVoiceSamples = 1;
    rig.engine.level = 0.0f;
    rig.render (64);
    EXPECT_TRUE (allFinite (rig.buffer));
    rig.engine.level = 0.5f;
    rig.render (64);
    EXPECT_TRUE (allFinite (rig.buffer));
    EXPECT_GT (std::abs (rig.buffer.getSample (0, 0)), 0.01f); // it sounds again

    rig.cc (8, 0);
    rig.engine.level = 0.0f;
    rig.render (64);
    rig.engine.level = 0.5f;
    rig.render (64);
    EXPECT_EQ (rig.buffer.getSample (1, 10), 0.0f);
    EXPECT_NE (rig.buffer.getSample (0, 10), 0.0f);
}

TEST (WavelornEngine, AOneChannelOutputTakesTheRightSampleWrittenOverTheLeft)
{
    // One channel serves as both: the left sample goes in first, the right one over it.
    struct Case
    {
        int cc8;
        bool sounds;
    };
    for (const auto c : { Case { 0, false }, Case { 127, true }, Case { 64, true } })
    {
        Rig<SignalEngine<NativeEngine>> rig;
        rig.note (60);
        rig.cc (8, c.cc8);
        rig.render (64); // the balance is taken once per block, from the next one on
        juce::AudioBuffer<float> mono (1, 64);
        mono.clear();
        rig.engine.renderBlock (mono, rig.midi);
        float peak = 0.0f;
        for (int i = 1; i < 64; ++i)
            peak = std::max (peak, std::abs (mono.getSample (0, i)));
        if (c.sounds)
            EXPECT_GT (peak, 0.001f) << "cc 8 at " << c.cc8;
        else
            EXPECT_EQ (peak, 0.0f) << "cc 8 at " << c.cc8 << ": balance -1 silences the right channel";
    }
}

TEST (WavelornEngine, RequestsFromTheMessageThreadAreTakenAtBlockStart)
{
    Rig<NativeEngine> rig;
    rig.note (60);
    rig.note (64);
    rig.render();
    rig.engine.requestAllNotesOff();
    EXPECT_TRUE (rig.engine.voices[rig.voiceOf (60)].gate); // nothing happens off the audio thread
    rig.render();
    for (auto& v : rig.engine.voices)
        EXPECT_FALSE (v.gate);

    // An engine used again after another played starts with no voice left over.
    rig.live.set ("AmpEnvRelease", 127);
    rig.note (67);
    rig.render();
    rig.release (67);
    rig.render();
    ASSERT_GE (rig.voiceOf (67), 0);
    rig.engine.resetVoices();
    rig.render();
    EXPECT_EQ (rig.voiceOf (67), -1);
}

TEST (WavelornEngine, PublishedSetsAreFreedOnlyAfterTheAudioThreadLeftThem)
{
    Rig<NativeEngine> active;
    NativeEngine idle; // never renders, as the engine not in use
    std::vector<std::weak_ptr<NoteLayerSet>> published;
    for (int i = 1; i <= 50; ++i)
    {
        auto set = effectLayers ((std::uint64_t) i, 3);
        published.push_back (set);
        active.engine.publishNoteLayers (set);
        idle.publishNoteLayers (set);
        active.render (32);
        active.engine.collectRetiredNoteLayers();
        idle.collectRetiredNoteLayers();
        EXPECT_EQ (active.engine.noteLayers->id, (std::uint64_t) i);
    }
    int alive = 0;
    for (auto& w : published)
        alive += w.expired() ? 0 : 1;
    EXPECT_LE (alive, 2);
    EXPECT_FALSE (published.back().expired());
    EXPECT_LE (active.engine.getNumRetiredNoteLayers() + idle.getNumRetiredNoteLayers(), 2u);
}

TEST (WavelornEngine, PublishingAndRequestsWhileTheAudioThreadPlays)
{
    Rig<NativeEngine> rig;
    std::atomic<bool> done { false };
    std::thread messageThread ([&] {
        for (int i = 1; i <= 200 && ! done; ++i)
        {
            rig.engine.publishNoteLayers (effectLayers ((std::uint64_t) i, 1 + i % 5));
            rig.engine.requestParts (1 + i % 5);
            rig.engine.syncParts();
            if (i % 7 == 0)
                rig.engine.requestAllNotesOff();
            rig.engine.collectRetiredNoteLayers();
        }
        done = true;
    });
    int blocks = 0;
    while (! done || blocks < 50)
    {
        for (int n = 0; n < 16; ++n)
            rig.midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (blocks + n) % 24, (juce::uint8) 90), n);
        rig.render (32);
        ASSERT_TRUE (allFinite (rig.buffer));
        ++blocks;
    }
    messageThread.join();
    EXPECT_LE (rig.engine.getPartCount(), maxParts);
}

namespace
{
// One block of `n` samples whose input holds `left` and `right` on every
// sample, optionally with the second output's two channels.
template <typename EngineType>
void stepWithInput (Rig<EngineType>& rig, int n, float left, float right, float* const* second = nullptr)
{
    rig.buffer.setSize (2, n, false, false, true);
    for (int i = 0; i < n; ++i)
    {
        rig.buffer.setSample (0, i, left);
        rig.buffer.setSample (1, i, right);
    }
    rig.engine.renderBlock (rig.buffer, rig.midi, second);
    rig.midi.clear();
}

// The output stage's clipper with its knee at 0.8.
float outputClipped (float y)
{
    const float span = 1.0f - 0.8f;
    if (y > 0.8f)
        return 0.8f + span * std::tanh ((y - 0.8f) / span);
    if (y < -0.8f)
        return -0.8f + span * std::tanh ((y + 0.8f) / span);
    return y;
}
} // namespace

// "InputSelect" picks the input both the voices and the effects hear: "Left"
// feeds the left channel to both sides, "Right" the right one, "L + R" each
// its own.
TEST (WavelornEngine, TheSampleStepSelectsItsInputAndFeedsTheFollowerByItsMode)
{
    struct Selection
    {
        int select;
        float left, right;
    };
    for (const auto c : { Selection { 0, 0.3f, 0.3f }, Selection { 1, 0.3f, -0.6f }, Selection { 2, -0.6f, -0.6f } })
    {
        Rig<NativeEngine> rig;
        rig.live.set ("InputSelect", (float) c.select);
        stepWithInput (rig, 4, 0.3f, -0.6f);
        EXPECT_EQ (rig.engine.inputLeft, c.left) << "InputSelect " << c.select;
        EXPECT_EQ (rig.engine.inputRight, c.right) << "InputSelect " << c.select;
    }
    {
        // Only the right channel is read at "Right": a left-only input is heard nowhere.
        Rig<NativeEngine> rig;
        rig.live.set ("InputSelect", 2.0f);
        stepWithInput (rig, 4, 0.9f, 0.0f);
        EXPECT_EQ (rig.engine.inputLeft, 0.0f);
        EXPECT_EQ (rig.engine.inputRight, 0.0f);
    }

    // The follower hears the left channel at "In L", the right one at
    // "In R" and their mean at "In L+R": each run below feeds it 0.5 on
    // every sample, so all of them land on the same value.
    struct Feed
    {
        int mode;
        float left, right;
    };
    auto followed = [] (Feed f) {
        Rig<NativeEngine> rig;
        rig.live.set ("InputFollowerMode", (float) f.mode);
        for (int b = 0; b < 8; ++b)
            stepWithInput (rig, 256, f.left, f.right);
        return rig.engine.followerValue;
    };
    const float half = followed ({ 1, 0.5f, 0.0f });
    EXPECT_GT (half, 0.0f) << "the follower was fed";
    for (const auto f : { Feed { 1, 0.5f, -0.9f }, Feed { 3, 0.9f, 0.5f }, Feed { 3, -0.2f, 0.5f }, Feed { 2, 0.8f, 0.2f },
                          Feed { 2, 1.0f, 0.0f } })
        EXPECT_EQ (followed (f), half) << "mode " << f.mode << " fed " << f.left << ", " << f.right;
    EXPECT_NE (followed ({ 1, 0.9f, 0.5f }), half) << "at \"In L\" the left side is what counts";
    EXPECT_EQ (followed ({ 0, 0.5f, 0.5f }), 0.0f) << "\"Off\" feeds nothing";

    // Switched off, the follower keeps the value of the last sample that fed it.
    Rig<NativeEngine> rig;
    rig.live.set ("InputFollowerMode", 1.0f);
    for (int b = 0; b < 8; ++b)
        stepWithInput (rig, 256, 0.5f, 0.0f);
    const float fed = rig.engine.followerValue;
    rig.live.set ("InputFollowerMode", 0.0f);
    stepWithInput (rig, 256, 0.0f, 0.0f);
    EXPECT_EQ (rig.engine.followerValue, fed);
}

// With "Output 2" a part sends the share w of "SecondOutputBalance" (0 at
// the centre 64 and below, (value - 64) / 64 above) there and 1 - w to the
// main pair; each side has its own DC blocker (pole 0.9993 in the native
// engine) and clipper, and the balance of controller 8 reaches only the
// main pair. Without "Output 2" everything plays on the main pair.
TEST (WavelornEngine, ThePartsSplitBetweenTheMainAndTheSecondOutputByItsBalance)
{
    struct Case
    {
        float balance, share;
    };
    for (const auto c : { Case { 64.0f, 0.0f }, Case { 0.0f, 0.0f }, Case { 96.0f, 0.5f }, Case { 127.0f, 63.0f / 64.0f } })
    {
        Rig<SignalEngine<NativeEngine>> rig;
        rig.live.set ("SecondOutputBalance", c.balance);
        rig.note (60);
        rig.render (1);
        const float a = 0.35f * rig.engine.layerParams[0].patchVolume * 0.25f; // the part's first sample

        std::vector<float> s ((size_t) 1001), t ((size_t) 1001);
        float* second[] = { s.data(), t.data() };
        rig.buffer.setSize (2, 1001, false, false, true);
        rig.buffer.clear();
        rig.engine.renderBlock (rig.buffer, rig.midi, second);
        // The main pair's blocker saw the first sample alone; the second
        // pair's starts here.
        EXPECT_NEAR (s[0], c.share * a, 1.0e-6f) << c.balance;
        EXPECT_NEAR (t[0], c.share * a, 1.0e-6f) << c.balance;
        EXPECT_NEAR (s[1000], c.share * a * std::pow (0.9993f, 1000.0f), 1.0e-5f) << c.balance;
        const float mainFirst = (1.0f - c.share) * a - a + 0.9993f * a; // x - x' + c y' with the blocker warm
        EXPECT_NEAR (rig.buffer.getSample (0, 0), mainFirst, 1.0e-6f) << c.balance;
    }

    {
        // Controller 8 at 0 silences the main right side, not the second one;
        // and a loud part is clipped on its way out of the second pair too.
        Rig<SignalEngine<NativeEngine>> rig;
        rig.engine.level = 20.0f;
        rig.live.set ("SecondOutputBalance", 96.0f);
        rig.note (60);
        rig.cc (8, 0);
        rig.render (1);
        const float a = 0.35f * rig.engine.layerParams[0].patchVolume * 20.0f;
        ASSERT_GT (0.5f * a, 1.0f);
        std::vector<float> s (4), t (4);
        float* second[] = { s.data(), t.data() };
        rig.buffer.setSize (2, 4, false, false, true);
        rig.buffer.clear();
        rig.engine.renderBlock (rig.buffer, rig.midi, second);
        EXPECT_EQ (rig.buffer.getSample (1, 0), 0.0f);
        EXPECT_NE (rig.buffer.getSample (0, 0), 0.0f);
        EXPECT_NEAR (t[0], outputClipped (0.5f * a), 1.0e-6f);
        EXPECT_NEAR (s[0], outputClipped (0.5f * a), 1.0e-6f);
        EXPECT_GT (t[0], 0.9f);
    }

    // No second output: the balance is not applied at all.
    Rig<SignalEngine<NativeEngine>> rig;
    rig.live.set ("SecondOutputBalance", 127.0f);
    rig.note (60);
    rig.render (1);
    EXPECT_NEAR (rig.buffer.getSample (0, 0), 0.35f * rig.engine.layerParams[0].patchVolume * 0.25f, 1.0e-6f);
}

// Once per block the modelled engine chooses what its oscillators and LFOs
// read, from the base patch: a wavetable mode plays the patch's own
// wavetable, else the numbered one asked for, else the sampled waveforms;
// a classic mode plays the patch's own wave when it replaces the wave
// selected, else the sampled waveforms; the slave third oscillator follows
// oscillator 2's table; the LFOs read the sampled waveforms; and nothing
// loaded means the built-in table.
TEST (WavelornEngine, WaveTablesAreChosenPerBlockFromTheBasePatch)
{
    const auto cycleOf = [] (int n, int harmonic) {
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * harmonic * i / n);
        return x;
    };
    const WaveTable* builtIn = buildWaveformTables();

    {
        // Nothing loaded: the built-in table everywhere, and no LFO table.
        Rig<OriginalEngine> rig;
        rig.live.set ("Osc1Mode", 2.0f);
        rig.live.set ("Osc1WavetableWavetableselect", 5.0f);
        rig.render (1);
        EXPECT_EQ (rig.engine.oscillator (0).waveTable.load(), builtIn);
        EXPECT_EQ (rig.engine.resolvedWavetable[0], -1);
        EXPECT_EQ (rig.engine.lfo (0).waveTable.load(), nullptr);
    }

    Rig<OriginalEngine> rig;
    auto& store = *rig.engine.getWaveStore();
    std::vector<std::vector<float>> sampled ((size_t) numSampledWaves);
    sampled[0] = cycleOf (1000, 2);
    ASSERT_EQ (store.setSampledWaves (sampled), 1);
    store.setEmbeddedWavetable (5, cycleOf (wavetableFrameLength, 3));
    store.requestedWavetable[0] = 5;
    store.loadRequestedWavetables();
    std::array<CustomWave, 3> own;
    own[0].samples = cycleOf (600, 4); // replaces wave 9 of oscillator 1
    own[0].waveNumber = 9;
    own[1].samples = cycleOf (wavetableFrameLength * 2, 5); // oscillator 2's own wavetable
    own[1].isWavetable = true;
    own[2].samples = cycleOf (600, 6); // replaces wave 7 of oscillator 3
    own[2].waveNumber = 7;
    store.setCustomWaves (own);
    wavebuilding::waitUntilIdle();
    ASSERT_TRUE (store.hasBuiltWavetable (5));
    rig.render (1);

    const int requested[2] = { 5, 0 };
    SampledWaveStore::Choice loaded;
    store.takeOver (requested, loaded);
    ASSERT_NE (loaded.sampled, nullptr);
    ASSERT_NE (loaded.numbered[0], nullptr);
    ASSERT_NE (loaded.own[1], nullptr);
    ASSERT_NE (loaded.custom[0], nullptr);
    ASSERT_NE (loaded.custom[2], nullptr);

    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> values;
        int oscillator;
        const WaveTable* expected;
        int resolved;
    };
    const Case cases[] = {
        { "a numbered wavetable not loaded", { { "Osc1Mode", 2 }, { "Osc1WavetableWavetableselect", 6 } }, 0, loaded.sampled, -1 },
        { "a loaded numbered wavetable", { { "Osc1Mode", 2 }, { "Osc1WavetableWavetableselect", 5 } }, 0, loaded.numbered[0], 5 },
        { "a classic mode ignores the wavetable", { { "Osc1Mode", 0 }, { "Osc1WavetableWavetableselect", 5 }, { "Osc1WaveSelect", 8 } }, 0, loaded.sampled, -1 },
        { "the wave its own wave replaces", { { "Osc1Mode", 1 }, { "Osc1WaveSelect", 9 } }, 0, loaded.custom[0], -1 },
        { "its own wavetable before the numbered one", { { "Osc2Mode", 2 }, { "Osc2WavetableWavetableselect", 5 } }, 1, loaded.own[1], 101 },
        { "no own wavetable in a classic mode", { { "Osc2Mode", 0 }, { "Osc2WaveSelect", 2 } }, 1, loaded.sampled, -1 },
        { "the slave follows oscillator 2", { { "Osc2Mode", 3 }, { "Osc3Mode", 1 } }, 2, loaded.own[1], -1 },
        { "the slave without a table of oscillator 2", { { "Osc2Mode", 0 }, { "Osc3Mode", 1 } }, 2, loaded.sampled, -1 },
        { "the third oscillator's own wave at mode 11", { { "Osc3Mode", 11 } }, 2, loaded.custom[2], -1 },
        { "another third-oscillator wave", { { "Osc3Mode", 12 } }, 2, loaded.sampled, -1 },
    };
    for (const auto& c : cases)
    {
        for (const char* id : { "Osc1Mode", "Osc2Mode", "Osc3Mode", "Osc1WavetableWavetableselect",
                                "Osc2WavetableWavetableselect", "Osc1WaveSelect", "Osc2WaveSelect" })
            rig.live.set (id, 0.0f);
        for (const auto& [id, value] : c.values)
            rig.live.set (id, value);
        rig.render (1);
        EXPECT_EQ (rig.engine.oscillator (c.oscillator).waveTable.load(), c.expected) << c.what;
        if (c.oscillator < 2)
            EXPECT_EQ (rig.engine.resolvedWavetable[c.oscillator], c.resolved) << c.what;
        for (int l = 0; l < 3; ++l)
            EXPECT_EQ (rig.engine.lfo (l).waveTable.load(), loaded.sampled) << c.what << ", LFO " << l + 1;
    }
}

// A state that brings other samples for a numbered wavetable already built
// (another patch loaded into the same card, a step back) is heard with its
// own samples: the table built from the earlier ones would play on as a
// sound the patch does not hold. The same samples again keep the table.
TEST (WavelornEngine, ANumberedWavetableGivenOtherSamplesIsBuiltAgain)
{
    const auto cycleOf = [] (int harmonic) {
        std::vector<float> x ((size_t) wavetableFrameLength);
        for (int i = 0; i < wavetableFrameLength; ++i)
            x[(size_t) i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * harmonic * i / wavetableFrameLength);
        return x;
    };
    const auto builtTable = [] (Rig<OriginalEngine>& rig) {
        auto& store = *rig.engine.getWaveStore();
        store.requestedWavetable[0] = 5;
        store.loadRequestedWavetables();
        wavebuilding::waitUntilIdle();
        const int requested[2] = { 5, 0 };
        SampledWaveStore::Choice taken;
        store.takeOver (requested, taken);
        return taken.numbered[0];
    };
    const auto firstRow = [] (const WaveTable* t) {
        return t == nullptr ? std::vector<float>() : std::vector<float> (t->row (2, 0), t->row (2, 0) + WaveTable::rowLength);
    };

    Rig<OriginalEngine> reference;
    reference.engine.getWaveStore()->setEmbeddedWavetable (5, cycleOf (7));
    const auto expected = firstRow (builtTable (reference));
    ASSERT_FALSE (expected.empty());

    Rig<OriginalEngine> rig;
    auto& store = *rig.engine.getWaveStore();
    store.setEmbeddedWavetable (5, cycleOf (3));
    const auto* first = builtTable (rig);
    ASSERT_NE (first, nullptr);
    EXPECT_NE (firstRow (first), expected);

    store.setEmbeddedWavetable (5, cycleOf (3));
    EXPECT_TRUE (store.hasBuiltWavetable (5)) << "the same samples keep their table";
    store.setEmbeddedWavetable (5, cycleOf (7));
    EXPECT_EQ (firstRow (builtTable (rig)), expected) << "the new samples play";
}

// A patch's own wavetable is cut into whole frames of 2048 samples, at most
// 62; a record shorter than one frame is a table of that one frame, which the
// oscillator plays in place of the numbered wavetable it asks for.
TEST (WavelornEngine, AnOwnWavetableTakesWholeFramesOrOneShortFrame)
{
    Rig<OriginalEngine> rig;
    auto& store = *rig.engine.getWaveStore();
    std::vector<float> numbered ((size_t) wavetableFrameLength);
    for (size_t i = 0; i < numbered.size(); ++i)
        numbered[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * (double) i / (double) numbered.size());
    store.setEmbeddedWavetable (5, numbered);
    store.requestedWavetable[0] = 5;
    store.loadRequestedWavetables();
    rig.live.set ("Osc1Mode", 2.0f);
    rig.live.set ("Osc1WavetableWavetableselect", 5.0f);

    struct Case
    {
        int samples;
        int frames;
    };
    for (const auto c : { Case { 16, 1 }, Case { 2047, 1 }, Case { 2048, 1 }, Case { 2 * 2048 + 2047, 2 },
                          Case { 70 * 2048, 62 } })
    {
        std::array<CustomWave, 3> own;
        own[0].isWavetable = true;
        own[0].samples.assign ((size_t) c.samples, 0.25f);
        for (size_t i = 0; i < own[0].samples.size(); i += 7)
            own[0].samples[i] = -0.25f;
        store.setCustomWaves (own);
        wavebuilding::waitUntilIdle();
        rig.render (1);
        const int requested[2] = { 5, 0 };
        SampledWaveStore::Choice loaded;
        store.takeOver (requested, loaded);
        ASSERT_NE (loaded.own[0], nullptr) << c.samples;
        EXPECT_EQ (loaded.own[0]->frameCount, c.frames) << c.samples;
        EXPECT_EQ (rig.engine.resolvedWavetable[0], 100) << c.samples;
        EXPECT_EQ (rig.engine.resolvedFrames[0], c.frames) << c.samples;
    }
}
