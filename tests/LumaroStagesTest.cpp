// Lumaro's stage modules: the catalogue's 24 types, the figures their
// descriptors and helpers give, a stage patch playing A4, the oscillator's
// extra state, hostile states, and a Lumaro card split into stages.

#include "CardRenderSupport.h"
#include "ConditionWait.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/lumaro/dsp/RandomValues.h"
#include "hosted/lumaro/engine/LightConstruction.h"
#include "hosted/lumaro/engine/OscillatorModule.h"
#include "hosted/lumaro/engine/SynthOscillator.h"
#include "hosted/lumaro/engine/Producers.h"
#include "hosted/lumaro/engine/Sample.h"
#include "hosted/lumaro/engine/SampleSource.h"
#include "hosted/lumaro/modules/SoundSplit.h"
#include "hosted/lumaro/modules/StageTypes.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/synth/SynthBase.h"
#include "hosted/lumaro/wavetable/Wavetable.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

using namespace brvl_lumaro::stages;
using namespace brimvale::test;

namespace
{
std::vector<const ModuleTypeEntry*> lumaroStageEntries()
{
    std::vector<const ModuleTypeEntry*> found;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.lumaro."))
            found.push_back (&entry);
    return found;
}

std::unique_ptr<brimvale::SynthModule> makeStage (const juce::String& typeId)
{
    auto m = createModule (getModuleRegistry(), typeId);
    if (m != nullptr)
        m->prepare (48000.0);
    // The lanes are built by the job the preparation posts.
    EXPECT_TRUE (brimvale::test::runPostedMessages());
    return m;
}

// Left channel of `seconds` of the patch with `note` held from the start.
std::vector<float> renderNote (BrimvaleZuzaderAudioProcessor& p, double seconds, int note = 69)
{
    constexpr int block = 256;
    p.prepareToPlay (48000.0, block);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    for (int n = 0; n < (int) (seconds * 48000.0) / block; ++n)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return out;
}

bool hasCable (const BrimvaleZuzaderAudioProcessor& p, int from, const char* fromPort, int to, const char* toPort)
{
    for (const auto& c : p.cables)
        if (c.fromModule == from && c.fromSocket == fromPort && c.toModule == to && c.toSocket == toPort)
            return true;
    return false;
}

int moduleOfType (const BrimvaleZuzaderAudioProcessor& p, const juce::String& type)
{
    for (const auto& m : p.modules)
        if (m->info->id == type)
            return m->id;
    return -1;
}

TEST (LumaroStages, TheCatalogueHoldsTheTwentyFourStageTypesInOrder)
{
    const char* const expected[] = { "voice",      "osc",       "sampler",    "filter",     "amp",    "env",
                                     "lfo",        "random",    "macros",     "mod",        "monovoice", "monoenv",
                                     "monolfo",    "monorandom", "chorus",    "compressor", "delay",  "distortion",
                                     "eq",         "filterfx",  "flanger",    "phaser",     "reverb", "output" };
    const auto entries = lumaroStageEntries();
    ASSERT_EQ (entries.size(), 24u);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& info = entries[i]->info;
        EXPECT_EQ (info.id, juce::String ("plugin.lumaro.") + expected[i]);
        EXPECT_EQ (validateModuleInfo (info), juce::String());
        EXPECT_TRUE (info.name.startsWith ("Lumaro - ")) << info.id;
        // Every parameter has its binding, so a parameter never drives another's control.
        const auto* stage = findStageInfo (info.id);
        ASSERT_NE (stage, nullptr) << info.id;
        EXPECT_EQ (stage->bindings.size(), info.params.size()) << info.id;
        EXPECT_NE (makeStage (info.id), nullptr) << info.id;
        for (const auto& port : info.ports)
            EXPECT_TRUE (! port.hidden && ! port.unipolar) << info.id << " " << port.id << ": both flags 0";
    }
    // So a new link from an envelope or a macro is made bipolar.
    {
        BrimvaleZuzaderAudioProcessor p;
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.clearPatch();
        const int env = p.addModule ("plugin.lumaro.env", 0, 0), macros = p.addModule ("plugin.lumaro.macros", 0, 300),
                  filter = p.addModule ("plugin.lumaro.filter", 400, 0);
        ASSERT_TRUE (p.addParamCable (env, "out", filter, "cutoff", 0.5f));
        ASSERT_TRUE (p.addParamCable (macros, "macro2", filter, "resonance", 0.5f));
        ASSERT_EQ (p.paramCables.size(), 2u);
        for (const auto& link : p.paramCables)
            EXPECT_TRUE (link.bipolar) << link.fromSocket;
    }
    auto filterFx = makeStage ("plugin.lumaro.filterfx");
    juce::StringArray ports;
    for (const auto& port : filterFx->info->ports)
        ports.add (port.name);
    EXPECT_EQ (ports.joinIntoString (","), "Audio In,Key In,Audio Out");
}

// The effect filter's "type" picks the model and style of its controls at
// each block start; Key In, when connected, adds its semitones to note 60
// for the key tracking, which sits at 0 while it is not.
TEST (LumaroStages, TheEffectFilterTakesItsModelFromItsTypeAndItsKeyTrackingFromKeyIn)
{
    struct Case
    {
        float type;
        float model, style;
        bool keyConnected;
        float key, keyTracking;
    };
    const Case cases[] = {
        { 31.0f, 7.0f, 0.0f, false, 12.0f, 0.0f },
        { 24.0f, 5.0f, 2.0f, true, 12.0f, 12.0f },
        { -3.0f, 0.0f, 0.0f, true, -7.5f, -7.5f },
        { 40.0f, 7.0f, 1.0f, false, 3.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto module = makeStage ("plugin.lumaro.filterfx");
        auto* stage = dynamic_cast<StageModuleBase*> (module.get());
        ASSERT_NE (stage, nullptr);
        module->setParameter ("type", c.type);
        module->inputConnected[1] = c.keyConnected;
        std::vector<StereoFrame> in (2), out (1);
        in[1] = { c.key, c.key };
        module->process (in.data(), out.data());
        auto* lane = stage->getLane (0);
        ASSERT_NE (lane, nullptr);
        ASSERT_NE (lane->spare[0], nullptr);
        ASSERT_NE (lane->spare[1], nullptr);
        EXPECT_EQ (lane->spare[0]->getValue()[0], c.model);
        EXPECT_EQ (lane->spare[1]->getValue()[0], c.style);
        EXPECT_EQ (lane->noteFromCenter.buffer[0][0], c.keyTracking);
    }
}

TEST (LumaroStages, TheFiguresOfTypesTextsLanesReleaseAndSeeds)
{
    struct TypeCase
    {
        float knob;
        int model, style;
        const char* name;
    };
    for (const auto& c : { TypeCase { 24.0f, 5, 2, "Formant The Mouth" }, TypeCase { 31.0f, 7, 0, "Phaser Positive" },
                           TypeCase { 40.0f, 7, 1, "Phaser Negative" }, TypeCase { -3.0f, 0, 0, "Analog 12dB" },
                           TypeCase { 25.9f, 6, 0, "Comb Low High Comb" } })
    {
        const auto& entry = filterTypeFor (c.knob);
        EXPECT_EQ (entry.model, c.model) << c.knob;
        EXPECT_EQ (entry.style, c.style) << c.knob;
        EXPECT_EQ (entry.name, juce::String (c.name)) << c.knob;
    }
    EXPECT_EQ (filterTypeTable().size(), 33u);
    EXPECT_EQ (findFilterTypeIndex (6, 9), 25);
    EXPECT_EQ (findFilterTypeIndex (9, 0), 0);
    EXPECT_EQ (findFilterTypeIndex (4, 1), 21);

    // A unitless note-number cutoff (the chorus filter's) reads as a
    // frequency; a cutoff whose entry names semitones shows them.
    const auto* cutoff = effectStageInfo (0).info.findParam ("cutoff");
    ASSERT_NE (cutoff, nullptr);
    ASSERT_TRUE (cutoff->valueToText != nullptr);
    EXPECT_EQ (cutoff->valueToText (69.0), "440 Hz");
    EXPECT_EQ (cutoff->valueToText (105.0), "3.52k");
    EXPECT_EQ (cutoff->valueToText (40.0), "82.4 Hz");
    EXPECT_NEAR (cutoff->textToValue ("1.5k"), 12.0 * std::log2 (1500.0 / 440.0) + 69.0, 1e-9);
    const auto* filterCutoff = filterStageInfo().info.findParam ("cutoff");
    ASSERT_NE (filterCutoff, nullptr);
    ASSERT_TRUE (filterCutoff->valueToText != nullptr);
    EXPECT_EQ (filterCutoff->valueToText (69.0), "9.00 st") << "note 69 less the entry's post offset of 60";
    EXPECT_FALSE (filterCutoff->valueToText (105.0).containsIgnoreCase ("hz"));
    EXPECT_NEAR (filterCutoff->textToValue ("9 st"), 69.0, 1e-6);

    for (auto [polyphony, lanes] : { std::pair { 1.0, 3 }, { 8.0, 12 }, { 30.0, 24 }, { 2.0, 6 }, { 1e300, 24 }, { NAN, 3 } })
        EXPECT_EQ (splitLaneCount (polyphony), lanes) << polyphony;

    auto env = makeStage ("plugin.lumaro.env");
    env->setParameter ("release", 1.0f);
    EXPECT_NEAR (env->getReleaseSeconds(), 1.05, 1e-9);
    env->modulation[(size_t) env->findParamIndex ("release")] = 0.5f; // modulation does not lengthen the voice
    EXPECT_NEAR (env->getReleaseSeconds(), 1.05, 1e-9);

    struct SeedCase
    {
        const char* text;
        int seed; // -1: no seed
    };
    for (const auto& c : { SeedCase { "0x1A2B", 0x1a2b }, SeedCase { "6699", 6699 }, SeedCase { "Random seed: 0x1a2b", 0x1a2b },
                           SeedCase { "0x123456789", 0x23456789 }, SeedCase { "123456789a", -1 },
                           SeedCase { "12ab!", -1 }, SeedCase { "", -1 },
                           SeedCase { "ffffffff", 0x7fffffff } })
    {
        const auto parsed = seedFromText (c.text);
        EXPECT_EQ (parsed.has_value() ? *parsed : -1, c.seed) << c.text;
    }
    EXPECT_EQ (seedToText (0), "0x0");
    EXPECT_EQ (seedToText (0x1a2b), "0x1a2b");
}

// A stage grows its lanes to the count asked for (at most 24, one in the
// mono and global kinds, one for a count of 0 or less), never shrinks them,
// and answers how many it has then.
TEST (LumaroStages, EnsuringLanesAnswersTheLanesThereAreThen)
{
    struct Case
    {
        const char* type;
        int wanted, expected;
    };
    auto poly = createModule (getModuleRegistry(), "plugin.lumaro.osc");
    auto mono = createModule (getModuleRegistry(), "plugin.lumaro.monoenv");
    auto global = createModule (getModuleRegistry(), "plugin.lumaro.reverb");
    for (const Case& c : { Case { "plugin.lumaro.osc", 3, 3 }, Case { "plugin.lumaro.osc", 2, 3 },
                           Case { "plugin.lumaro.osc", 0, 3 }, Case { "plugin.lumaro.osc", 100, 24 },
                           Case { "plugin.lumaro.monoenv", 5, 1 }, Case { "plugin.lumaro.monoenv", 0, 1 },
                           Case { "plugin.lumaro.reverb", 4, 1 } })
    {
        auto* module = dynamic_cast<StageModuleBase*> (juce::String (c.type) == "plugin.lumaro.osc" ? poly.get()
                                                       : juce::String (c.type) == "plugin.lumaro.monoenv" ? mono.get()
                                                                                                           : global.get());
        ASSERT_NE (module, nullptr) << c.type;
        EXPECT_EQ (module->ensureLanes (c.wanted), c.expected) << c.type << " " << c.wanted;
        EXPECT_EQ (module->getLaneCount(), c.expected) << c.type << " " << c.wanted;
    }
}

// Knobs fill rows of five grid units: a list of two options that starts
// with "Off" takes one unit, any other list two, and a knob that would
// overflow the row starts the next; a hidden one takes no room, and a name
// that is not one of Lumaro's controls adds nothing. A list whose entry
// starts above 0 sends its minimum for its first option.
TEST (LumaroStages, DescriptorsFillRowsOfFiveAndListsSendFromTheirMinimum)
{
    StageInfo s;
    StageInfoBuilder b (s);
    addLumaroParam (b, "style", "delay_style", "style");                 // four options: two units
    addLumaroParam (b, "on", "delay_on", "on");                          // "Off", "On": one unit
    addPlainParam (b, ParamInfo ("plain", "Plain", 0.0f, 1.0f, 0.0f));   // one unit: four used
    addLumaroParam (b, "hidden", "delay_feedback", "feedback", true);   // no room
    addPlainParam (b, ParamInfo ("one", "One", 0.0f, 1.0f, 0.0f));       // the row's fifth unit
    addLumaroParam (b, "tempo", "delay_tempo", "tempo");                 // two units: a new row
    addLumaroParam (b, "missing", "delay_nothing", "nothing");           // not a control: nothing
    b.rowBreak();
    addPlainParam (b, ParamInfo ("after", "After", 0.0f, 1.0f, 0.0f));
    struct Placed
    {
        const char* id;
        int span, row;
    };
    const Placed placed[] = { { "style", 2, 0 }, { "on", 1, 0 },  { "plain", 1, 0 }, { "hidden", 1, 0 },
                              { "one", 1, 0 },   { "tempo", 2, 1 }, { "after", 1, 2 } };
    ASSERT_EQ (s.info.params.size(), std::size (placed));
    ASSERT_EQ (s.bindings.size(), s.info.params.size());
    for (size_t i = 0; i < std::size (placed); ++i)
    {
        SCOPED_TRACE (placed[i].id);
        EXPECT_EQ (s.info.params[i].id, juce::String (placed[i].id));
        EXPECT_EQ (s.info.params[i].rowSpan, placed[i].span);
        EXPECT_EQ (s.info.params[i].column, placed[i].row);
    }
    EXPECT_TRUE (s.info.params[3].hidden);
    // "delay_tempo" runs from 4 ("4/1") to 12 ("1/64") with its default at 9.
    const auto& tempo = s.info.params[5];
    ASSERT_EQ (tempo.options.size(), 9);
    EXPECT_EQ (tempo.options[0], "4/1");
    EXPECT_EQ (tempo.options[8], "1/64");
    EXPECT_EQ ((int) tempo.defaultValue, 5);
    EXPECT_EQ (s.bindings[5].offset, 4.0f);
    EXPECT_TRUE (s.bindings[5].integerValued);
    EXPECT_EQ (s.bindings[2].lumaroName, "");
}

// The card's subtitle is the "number" knob, cut to a whole number, and
// nothing while it is 0.
TEST (LumaroStages, TheSubtitleIsTheNumberKnob)
{
    auto env = makeStage ("plugin.lumaro.env");
    ASSERT_NE (env, nullptr);
    for (auto [number, shown] : { std::pair { 0.0f, "" }, { 3.0f, " 3" }, { 2.7f, " 2" }, { 8.0f, " 8" } })
    {
        env->setParameter ("number", number);
        EXPECT_EQ (env->getSubtitle(), juce::String (shown)) << number;
    }
    // A stage without the knob has none.
    auto sampler = makeStage ("plugin.lumaro.sampler");
    ASSERT_NE (sampler, nullptr);
    EXPECT_EQ (sampler->getSubtitle(), juce::String());
}

// The example patch Voice -> Osc -> Filter -> Amp (Env 1 at Env In) ->
// Output, played as the render command plays it.
TEST (LumaroStages, TheStagePatchPlaysA4At440Hz)
{
    const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/lumaro-stages.brim");
    ASSERT_TRUE (example.existsAsFile());
    const auto rendered = renderHalfSecondOfA4 (example, true);
    ASSERT_EQ (rendered.error, juce::String());
    for (float s : rendered.left)
        ASSERT_TRUE (std::isfinite (s));
    const std::vector<float> held (rendered.left.begin() + 4800, rendered.left.begin() + 21600);
    EXPECT_GT (peakOf (held), 0.01f);
    EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 2.0);
}

// The oscillator and filter start with the note; each stage an audio signal
// passes through afterwards adds one 32-sample block.
TEST (LumaroStages, AudioThroughAGlobalStageComesOutOneBlockLate)
{
    for (const auto* entry : lumaroStageEntries())
    {
        auto module = makeStage (entry->info.id);
        if (module->getVoiceMode() != 0 || entry->info.getInputIndex ("audioIn") != 0)
            continue;
        SCOPED_TRACE (entry->info.id.toStdString());
        module->inputConnected[0] = true;
        std::vector<StereoFrame> in ((size_t) juce::jmax (1, entry->info.getNumInputs())),
            out ((size_t) entry->info.getNumOutputs());
        int first = -1;
        for (int n = 0; n < 256; ++n)
        {
            in[0] = n == 0 ? StereoFrame { 1.0f, 1.0f } : StereoFrame {};
            module->process (in.data(), out.data());
            ASSERT_TRUE (std::isfinite (out[0].left) && std::isfinite (out[0].right));
            if (first < 0 && (out[0].left != 0.0f || out[0].right != 0.0f))
                first = n;
        }
        if (first >= 0) // a compressor or gated effect may say nothing to one click
            EXPECT_GE (first, kStageBlock);
        if (entry->info.id == "plugin.lumaro.output")
            EXPECT_EQ (first, kStageBlock);
    }
}

TEST (LumaroStages, TheOscillatorsExtraStateSurvivesSaveAndLoadByteForByte)
{
    auto first = makeStage ("plugin.lumaro.osc");
    brvl_lumaro::rozoz::Wavetable scratch (257);
    brvl_lumaro::WavetableCreator shapes (&scratch);
    shapes.initWithPresetShapes();
    nlohmann::json state;
    state["seed"] = 6699;
    state["warp"] = { { "name", "Bend" }, { "num_points", 3 }, { "points", { 0.0, 1.0, 0.3, 0.2, 1.0, 0.0 } },
                      { "powers", { 2.0, -1.0, 0.0 } }, { "smooth", false } };
    state["wavetable"] = shapes.stateToJson();
    first->restoreExtraState (juce::String (state.dump()));
    const juce::String saved = first->saveExtraState();
    const auto parsed = nlohmann::json::parse (saved.toStdString());
    EXPECT_EQ (parsed["seed"], 6699);
    EXPECT_EQ (parsed["warp"]["name"], "Bend");
    EXPECT_EQ (parsed["wavetable"], shapes.stateToJson());

    auto second = makeStage ("plugin.lumaro.osc");
    second->restoreExtraState (saved);
    EXPECT_EQ (second->saveExtraState(), saved);

    // Through a saved patch as well.
    BrimvaleZuzaderAudioProcessor p;
    int id = -1;
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.clearPatch();
        id = p.addModule ("plugin.lumaro.osc", 0, 0);
    }
    p.findModule (id)->module->restoreExtraState (saved);
    brimvale::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("osc.brim");
    ASSERT_TRUE (p.savePatchFile (file));
    BrimvaleZuzaderAudioProcessor loaded;
    ASSERT_TRUE (loaded.loadPatchFile (file));
    const int again = moduleOfType (loaded, "plugin.lumaro.osc");
    ASSERT_GE (again, 0);
    EXPECT_EQ (loaded.findModule (again)->module->saveExtraState(), saved);
}

// The members load in the order wavetable, warp, seed; one that cannot be
// read stops the restore there, and the oscillator keeps what it had for
// it and for everything after it. The seed is heard through the random
// amplitudes spectral morph.
TEST (LumaroStages, AnOscillatorMemberThatCannotBeReadStopsTheRestoreThere)
{
    // The table every oscillator starts with, under another name.
    brvl_lumaro::rozoz::Wavetable scratch (257);
    brvl_lumaro::WavetableCreator shapes (&scratch);
    shapes.init();
    nlohmann::json table = shapes.stateToJson();
    table["name"] = "Renamed";
    const nlohmann::json warp = { { "name", "Bend" }, { "num_points", 3 }, { "points", { 0.0, 1.0, 0.3, 0.2, 1.0, 0.0 } },
                                  { "powers", { 2.0, -1.0, 0.0 } }, { "smooth", false } };
    const nlohmann::json badTable = nlohmann::json::parse (
        R"({"groups": [{"components": [{"type": "Wave Source", "keyframes": 7}]}]})");
    const nlohmann::json badWarp = { { "num_points", 1000000000 }, { "points", nlohmann::json::array() },
                                     { "powers", nlohmann::json::array() } };
    const auto restored = [] (std::initializer_list<std::pair<const char*, nlohmann::json>> members) {
        auto osc = makeStage ("plugin.lumaro.osc");
        osc->setParameter ("spectral_morph_type", 6.0f);
        osc->setParameter ("spectral_morph_amount", 0.5f);
        osc->setParameter ("random_phase", 0.0f);
        nlohmann::json state = nlohmann::json::object();
        for (const auto& [key, value] : members)
            state[key] = value;
        osc->restoreExtraState (juce::String (state.dump()));
        std::vector<StereoFrame> in (4), out (2);
        osc->noteOn (0, 60, false);
        std::vector<float> left;
        for (int n = 0; n < 1024; ++n)
        {
            osc->processVoice (0, in.data(), out.data());
            left.push_back (out[0].left);
        }
        return std::pair { nlohmann::json::parse (osc->saveExtraState().toStdString()), left };
    };
    const auto [fresh, freshSound] = restored ({});
    const auto [tableOnly, tableSound] = restored ({ { "wavetable", table } });
    const auto [all, allSound] = restored ({ { "wavetable", table }, { "warp", warp }, { "seed", 77 } });
    ASSERT_EQ (all["seed"], 77);
    ASSERT_EQ (all["warp"]["name"], "Bend");
    ASSERT_TRUE (all["wavetable"] == table && tableOnly["wavetable"] == table);
    ASSERT_TRUE (fresh["wavetable"] != table);
    EXPECT_GT (peakOf (tableSound), 0.05f);
    ASSERT_TRUE (allSound != tableSound) << "the seed is heard";

    // A table that cannot be read: nothing changes, and the sound stays.
    const auto [noTable, noTableSound] = restored ({ { "wavetable", badTable }, { "warp", warp }, { "seed", 77 } });
    EXPECT_TRUE (noTable == fresh) << "warp " << noTable["warp"]["name"] << ", seed " << noTable["seed"];
    EXPECT_TRUE (noTableSound == freshSound);
    // A warp that cannot be read: the table before it is restored, the
    // warp and the seed that follow stay.
    const auto [noWarp, noWarpSound] = restored ({ { "wavetable", table }, { "warp", badWarp }, { "seed", 77 } });
    EXPECT_TRUE (noWarp["wavetable"] == table);
    EXPECT_EQ (noWarp["warp"], fresh["warp"]);
    EXPECT_EQ (noWarp["seed"], fresh["seed"]);
    EXPECT_TRUE (noWarpSound == tableSound);
    for (float s : noWarpSound)
        ASSERT_TRUE (std::isfinite (s));
}

// The seed dice's setter keeps 31 bits of the seed and hands every lane's
// oscillator the random table of that seed; lanes built after it take it too.
TEST (LumaroStages, TheSeedSetterGivesEveryLaneTheTableOfItsSeed)
{
    auto module = createModule (getModuleRegistry(), "plugin.lumaro.osc");
    auto* osc = dynamic_cast<OscStage*> (module.get());
    ASSERT_NE (osc, nullptr);
    osc->setSeed (99);
    module->prepare (48000.0);
    ASSERT_TRUE (brimvale::test::runPostedMessages());
    const int lanes = osc->getLaneCount();
    ASSERT_GE (lanes, 2);
    const auto oscillatorOf = [osc] (int lane) {
        auto* piece = dynamic_cast<rz::OscillatorModule*> (osc->getLane (lane)->engine.get());
        return piece != nullptr ? piece->getOscillator() : nullptr;
    };
    for (int lane = 0; lane < lanes; ++lane)
    {
        ASSERT_NE (oscillatorOf (lane), nullptr);
        EXPECT_EQ (oscillatorOf (lane)->getRandomValues()->getSeed(), 99) << lane;
    }
    for (const auto [given, kept] : { std::pair { 1234, 1234 }, { (int) 0x80000005u, 5 }, { -1, 0x7fffffff } })
    {
        osc->setSeed (given);
        EXPECT_EQ (osc->getSeed(), kept);
        const auto table = rz::RandomValues::getForSeed (kept);
        for (int lane = 0; lane < lanes; ++lane)
            EXPECT_EQ (oscillatorOf (lane)->getRandomValues(), table) << given << ", lane " << lane;
    }
}

// Every lane of the sampler plays the module's one sample: building all 24
// lanes makes no noise recording beyond the module's own.
TEST (LumaroStages, SamplerLanesShareTheModulesSampleAndBuildNoNoiseOfTheirOwn)
{
    const int before = rz::Sample::noiseFillsOnThisThread();
    auto module = makeStage ("plugin.lumaro.sampler");
    auto* sampler = dynamic_cast<SamplerStage*> (module.get());
    ASSERT_NE (sampler, nullptr);
    EXPECT_EQ (sampler->ensureLanes (24), 24);
    EXPECT_EQ (rz::Sample::noiseFillsOnThisThread() - before, 1);
    EXPECT_EQ (sampler->getSample()->getName(), "White Noise");
    EXPECT_EQ (sampler->getSample()->getLength(), 44100);
    for (int i = 0; i < 24; ++i)
    {
        auto* piece = dynamic_cast<rz::SampleModule*> (sampler->getLane (i)->engine.get());
        ASSERT_NE (piece, nullptr);
        EXPECT_EQ (piece->getSource()->getSample(), sampler->getSample()) << "lane " << i;
    }
    EXPECT_FALSE (rz::isLightConstruction());
}

// Damaged extra states change nothing: the next save writes what was there.
TEST (LumaroStages, HostileExtraStatesLeaveTheStateThatWasThere)
{
    const char* const hostile[] = {
        "",
        "not json",
        "[1, 2]",
        "{\"seed\": \"x\", \"wavetable\": 5}",
        "{\"wavetable\": {\"groups\": [{\"components\": [{\"type\": \"Wave Source\", \"keyframes\": 7}]}]}}",
        "{\"warp\": {\"num_points\": 1000000000, \"points\": [], \"powers\": []}}",
        "{\"num_points\": 4, \"points\": [0], \"powers\": [0]}",
        // A length far beyond any recording, over data that decodes to nothing.
        "{\"name\": \"x\", \"length\": 999999999, \"sample_rate\": 44100, \"samples\": \"\"}",
        "{\"num_points\": -2, \"points\": [0, 1, 1, 0], \"powers\": [0, 0]}",
    };
    for (const char* type : { "plugin.lumaro.osc", "plugin.lumaro.sampler", "plugin.lumaro.lfo", "plugin.lumaro.monolfo" })
    {
        auto module = makeStage (type);
        const juce::String before = module->saveExtraState();
        for (const char* text : hostile)
        {
            module->restoreExtraState (text);
            EXPECT_EQ (module->saveExtraState(), before) << type << " after " << text;
        }
    }
    auto mod = makeStage ("plugin.lumaro.mod");
    for (const char* text : hostile)
    {
        mod->restoreExtraState (text);
        EXPECT_EQ (mod->saveExtraState(), juce::String()) << "a curve that cannot be read is linear: " << text;
    }
}

TEST (LumaroStages, TheModConnectionShapesItsInput)
{
    auto mod = makeStage ("plugin.lumaro.mod");
    StereoFrame in[1], out[1];
    struct Case
    {
        float input, amount, power, bipolar, expected;
    };
    // The power curve (e^(-p r) - 1) / (e^(-p) - 1) of |2v - 1| or v, its sign kept.
    for (const auto& c : { Case { 0.8f, 0.5f, 0.0f, 0.0f, 0.4f }, Case { 0.5f, 0.9f, 3.0f, 1.0f, 0.0f },
                           Case { 0.6f, 1.0f, 0.007f, 0.0f, 0.6f }, Case { 1.0f, -1.0f, 0.0f, 1.0f, -0.5f },
                           Case { 0.5f, 1.0f, 2.0f, 0.0f, 0.7310586f }, Case { 0.2f, 0.8f, -3.0f, 1.0f, -0.1058319f },
                           Case { 0.9f, 0.5f, 0.02f, 0.0f, 0.4504488f } })
    {
        mod->setParameter ("amount", c.amount);
        mod->setParameter ("power", c.power);
        mod->setParameter ("bipolar", c.bipolar);
        in[0] = { c.input, c.input };
        mod->process (in, out);
        EXPECT_NEAR (out[0].left, c.expected, 1e-5f) << c.input << " " << c.power;
    }
}

// The remap curve of a Mod module: its input read through the preset's
// curve by cubic interpolation of the curve's table, clamped to -1..1, below
// 0 at the curve's start and above 1 at its end, then amount and bipolar as
// ever; a text that is no curve leaves the module linear.
TEST (LumaroStages, TheModConnectionRemapsItsInputThroughItsCurve)
{
    brvl_lumaro::LineGenerator curve (2048);
    curve.initTriangle();
    curve.setPower (0, 3.0f);
    curve.setPower (1, -2.0f);
    curve.render();
    const int n = curve.getResolution();
    const float* T = curve.getTable();
    const auto remapped = [&] (double v) {
        const double c = n * v < 0.0 ? 0.0 : std::min ((double) n, n * v);
        const int i = juce::jlimit (0, n - 1, (int) c);
        const double t = c - i, h = t / 2.0, f = h * t, d = f * t;
        const double y = (3 * d - 5 * f + 1) * T[i + 1] + (2 * f - d - h) * T[i] + (4 * f + h - 3 * d) * T[i + 2]
                         + (d - f) * T[i + 3];
        return juce::jlimit (-1.0, 1.0, y);
    };
    auto mod = makeStage ("plugin.lumaro.mod");
    ASSERT_NE (mod, nullptr);
    mod->restoreExtraState (juce::String (curve.stateToJson().dump()));
    StereoFrame in[1], out[1];
    const auto run = [&] (float v) {
        in[0] = { v, v };
        mod->process (in, out);
        return out[0].left;
    };
    const struct
    {
        float amount, bipolar;
    } settings[] = { { 1.0f, 0.0f }, { 0.5f, 0.0f }, { -0.8f, 1.0f } };
    double spread = 0.0;
    for (const auto& s : settings)
    {
        mod->setParameter ("amount", s.amount);
        mod->setParameter ("power", 0.0f);
        mod->setParameter ("bipolar", s.bipolar);
        for (const float v : { -0.3f, 0.0f, 0.1f, 0.25f, 0.37f, 0.5f, 0.61f, 0.8f, 0.999f, 1.0f, 1.4f })
        {
            const double y = remapped (v);
            EXPECT_NEAR (run (v), (y - 0.5 * s.bipolar) * s.amount, 1e-5) << v << " amount " << s.amount;
            spread = std::max (spread, std::abs (y - v));
        }
    }
    EXPECT_GT (spread, 0.2) << "the curve is far from the plain line";
    EXPECT_NEAR (run (-0.3f), run (0.0f), 1e-6) << "below 0: the start";

    for (const char* notACurve : { "", "garbage", "{\"num_points\": 2}" })
    {
        mod->restoreExtraState (notACurve);
        mod->setParameter ("amount", 0.5f);
        mod->setParameter ("bipolar", 0.0f);
        EXPECT_NEAR (run (0.37f), 0.37f * 0.5f, 1e-6) << notACurve;
    }
}

TEST (LumaroStages, TheAmpGatesWithoutAnEnvelopeAndKeepsItsVoiceLimit)
{
    auto amp = makeStage ("plugin.lumaro.amp");
    amp->setParameter ("voices", 1.0f);
    std::vector<StereoFrame> in (3), out (2);
    in[0] = { 1.0f, 1.0f };
    amp->noteOn (0, 60, false);
    amp->setVelocity (0, 1.0f);
    float level0 = 0.0f;
    for (int n = 0; n < 480; ++n)
    {
        amp->processVoice (0, in.data(), out.data());
        level0 = out[0].left;
    }
    EXPECT_NEAR (level0, 1.0f, 1e-4f) << "a 3 ms gate that has opened";
    amp->noteOn (1, 64, false);
    for (int n = 0; n < 192; ++n) // 4 ms
    {
        amp->processVoice (0, in.data(), out.data());
        amp->processVoice (1, in.data(), out.data());
    }
    amp->processVoice (0, in.data(), out.data());
    EXPECT_NEAR (out[0].left, 0.0f, 1e-4f) << "the older voice is faded out";
    EXPECT_EQ (out[1].left, 0.0f) << "nothing at Direct In, nothing at Direct Out";
}

// With an envelope at Env In the Amp's gain is (env x g)^2, g the voice
// amplitude times the velocity tracked by its amount, on both paths alike; a
// legato note-on ramps the gain over 32 samples instead of jumping.
TEST (LumaroStages, TheAmpSquaresTheEnvelopeTimesItsVelocityGain)
{
    struct Case
    {
        float track, amplitude, velocity, env, h;
    };
    for (const auto& c : { Case { 1.0f, 1.0f, 0.5f, 1.0f, 0.25f }, Case { 0.0f, 1.0f, 0.5f, 1.0f, 1.0f },
                           Case { 0.5f, 0.8f, 0.25f, 0.5f, 0.0625f }, Case { -1.0f, 1.0f, 0.5f, 1.0f, 2.25f } })
    {
        SCOPED_TRACE (juce::String (c.track) + " " + juce::String (c.amplitude) + " " + juce::String (c.velocity));
        auto amp = makeStage ("plugin.lumaro.amp");
        amp->inputConnected[2] = true;
        amp->setParameter ("velocity_track", c.track);
        amp->setParameter ("voice_amplitude", c.amplitude);
        amp->noteOn (0, 60, false);
        amp->setVelocity (0, c.velocity);
        std::vector<StereoFrame> in { { 1.0f, 1.0f }, { 0.5f, -0.5f }, { c.env, c.env } }, out (2);
        for (int n = 0; n < 64; ++n)
            amp->processVoice (0, in.data(), out.data());
        EXPECT_NEAR (out[0].left, c.h, 1e-5f);
        EXPECT_NEAR (out[0].right, c.h, 1e-5f);
        EXPECT_NEAR (out[1].left, 0.5f * c.h, 1e-5f) << "Direct Out carries the same gain";
        EXPECT_NEAR (out[1].right, -0.5f * c.h, 1e-5f);
    }

    auto amp = makeStage ("plugin.lumaro.amp");
    amp->inputConnected[2] = true;
    amp->setParameter ("velocity_track", 1.0f);
    amp->noteOn (0, 60, false);
    amp->setVelocity (0, 0.5f);
    std::vector<StereoFrame> in { { 1.0f, 1.0f }, {}, { 1.0f, 1.0f } }, out (2);
    for (int n = 0; n < 64; ++n)
        amp->processVoice (0, in.data(), out.data());
    amp->setVelocity (0, 1.0f);
    amp->noteOn (0, 60, true); // legato: from g 0.5 to 1 over the next 32 samples
    for (int n = 0; n < 16; ++n)
        amp->processVoice (0, in.data(), out.data());
    EXPECT_NEAR (out[0].left, 0.75f * 0.75f, 1e-5f) << "half way through the ramp";
    for (int n = 0; n < 16; ++n)
        amp->processVoice (0, in.data(), out.data());
    EXPECT_NEAR (out[0].left, 1.0f, 1e-5f);
}

// A Lumaro card with osc 1, filter 1, the reverb and env 1 -> filter 1 cutoff.
struct SplitFixture
{
    BrimvaleZuzaderAudioProcessor p;
    int card = -1, out = -1;
    brvl_lumaro::SynthBase* synth = nullptr;

    SplitFixture()
    {
        {
            BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
            p.clearPatch();
            card = p.addModule ("plugin.lumaro", 100, 100);
            out = p.addModule ("io.audioOut", 3800, 0);
            p.addCable (card, "audioOut", out, "audioIn");
        }
        auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (p.findModule (card)->module.get());
        synth = dynamic_cast<brvl_lumaro::SynthBase*> (hosted->getHostedProcessor().get());
        if (synth == nullptr)
            return;
        for (auto [name, value] : { std::pair { "osc_1_on", 1.0f }, { "osc_2_on", 0.0f }, { "osc_3_on", 0.0f },
                                    { "sample_on", 0.0f }, { "filter_1_on", 1.0f }, { "filter_2_on", 0.0f },
                                    { "filter_1_model", 0.0f }, { "filter_1_cutoff", 70.0f }, { "reverb_on", 1.0f },
                                    { "reverb_dry_wet", 0.2f }, { "polyphony", 8.0f } })
            synth->valueChanged (name, value);
        synth->connectModulation ("env_1", "filter_1_cutoff");
        synth->valueChanged ("modulation_1_amount", 0.3f);
    }
};

TEST (LumaroSplit, ACardSplitsIntoTheStagesOfItsPresetAndKeepsItsCables)
{
    SplitFixture f;
    ASSERT_NE (f.synth, nullptr);
    const auto origin = juce::Point<int> (f.p.findModule (f.card)->x, f.p.findModule (f.card)->y);
    EXPECT_EQ (f.p.explodeToPatch (f.card), "Lumaro");
    EXPECT_EQ (f.p.findModule (f.card), nullptr);

    const int voice = moduleOfType (f.p, "plugin.lumaro.voice"), osc = moduleOfType (f.p, "plugin.lumaro.osc"),
              filter = moduleOfType (f.p, "plugin.lumaro.filter"), amp = moduleOfType (f.p, "plugin.lumaro.amp"),
              env = moduleOfType (f.p, "plugin.lumaro.env"), reverb = moduleOfType (f.p, "plugin.lumaro.reverb"),
              output = moduleOfType (f.p, "plugin.lumaro.output");
    for (int id : { voice, osc, filter, amp, env, reverb, output })
        ASSERT_GE (id, 0);
    for (const char* absent : { "plugin.lumaro.sampler", "plugin.lumaro.chorus", "plugin.lumaro.mod" })
        EXPECT_LT (moduleOfType (f.p, absent), 0) << absent;

    const auto at = [&] (int id) { return juce::Point<int> (f.p.findModule (id)->x, f.p.findModule (id)->y) - origin; };
    EXPECT_EQ (at (osc), juce::Point<int> (1020, 0));
    EXPECT_EQ (at (filter), juce::Point<int> (1360, 0));
    EXPECT_EQ (at (env), juce::Point<int> (680, 640));
    EXPECT_EQ (at (reverb), juce::Point<int> (2040, 0));
    EXPECT_EQ (at (output), juce::Point<int> (2380, 0));

    EXPECT_TRUE (hasCable (f.p, voice, "pitchOut", osc, "pitchIn"));
    EXPECT_TRUE (hasCable (f.p, voice, "pitchOut", filter, "pitchIn"));
    EXPECT_TRUE (hasCable (f.p, osc, "audioOut", filter, "audioIn"));
    EXPECT_TRUE (hasCable (f.p, filter, "audioOut", amp, "audioIn"));
    EXPECT_TRUE (hasCable (f.p, env, "out", amp, "envIn"));
    EXPECT_TRUE (hasCable (f.p, amp, "audioOut", reverb, "audioIn"));
    EXPECT_TRUE (hasCable (f.p, reverb, "audioOut", output, "audioIn"));
    EXPECT_TRUE (hasCable (f.p, amp, "directOut", output, "audioIn"));
    EXPECT_TRUE (hasCable (f.p, output, "audioOut", f.out, "audioIn")) << "the card's cable moved to the Output";

    bool linked = false;
    for (const auto& c : f.p.paramCables)
        if (c.fromModule == env && c.fromSocket == "out" && c.toModule == filter && c.param == "cutoff")
        {
            linked = true;
            EXPECT_NEAR (c.depth, 0.3f, 1e-6f);
        }
    EXPECT_TRUE (linked);
    EXPECT_NEAR (f.p.findModule (filter)->module->getKnobValue ("cutoff"), 70.0f, 1e-4f);
    EXPECT_NEAR (f.p.findModule (filter)->module->getKnobValue ("lanes"), 12.0f, 1e-6f);
    EXPECT_NEAR (f.p.findModule (amp)->module->getKnobValue ("voices"), 8.0f, 1e-6f);
}

// The effects go in the order the preset's chain code gives (code 8 moves
// the chorus behind the other eight), each 340 to the right of the last,
// and the split sound is named after the preset.
TEST (LumaroSplit, TheEffectsFollowTheChainOrderAndTheSoundTakesThePresetsName)
{
    struct Row
    {
        float order;
        const char* first;
        const char* second;
        const char* presetName;
        const char* expectedName;
    };
    const Row rows[] = {
        { 0.0f, "plugin.lumaro.chorus", "plugin.lumaro.reverb", "Glass Keys", "Lumaro - Glass Keys" },
        { 8.0f, "plugin.lumaro.reverb", "plugin.lumaro.chorus", "", "Lumaro" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.order);
        SplitFixture f;
        ASSERT_NE (f.synth, nullptr);
        f.synth->valueChanged ("chorus_on", 1.0f);
        f.synth->valueChanged ("effect_chain_order", row.order);
        f.synth->setPresetName (row.presetName);
        const auto origin = juce::Point<int> (f.p.findModule (f.card)->x, f.p.findModule (f.card)->y);
        EXPECT_EQ (f.p.explodeToPatch (f.card), row.expectedName);
        const int amp = moduleOfType (f.p, "plugin.lumaro.amp"), first = moduleOfType (f.p, row.first),
                  second = moduleOfType (f.p, row.second), output = moduleOfType (f.p, "plugin.lumaro.output");
        ASSERT_TRUE (amp >= 0 && first >= 0 && second >= 0 && output >= 0);
        const auto at = [&] (int id) { return juce::Point<int> (f.p.findModule (id)->x, f.p.findModule (id)->y) - origin; };
        EXPECT_EQ (at (first), juce::Point<int> (2040, 0));
        EXPECT_EQ (at (second), juce::Point<int> (2380, 0));
        EXPECT_EQ (at (output), juce::Point<int> (2720, 0));
        EXPECT_TRUE (hasCable (f.p, amp, "audioOut", first, "audioIn"));
        EXPECT_TRUE (hasCable (f.p, first, "audioOut", second, "audioIn"));
        EXPECT_TRUE (hasCable (f.p, second, "audioOut", output, "audioIn"));
        EXPECT_FALSE (hasCable (f.p, amp, "audioOut", second, "audioIn"));
    }
}

// Every filter the split places is cabled, whether an oscillator feeds it
// or passes it by: side by side each into the amp, in series the first into
// the second and that one into the amp.
TEST (LumaroSplit, EveryPlacedFilterIsCabledFedOrNot)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<const char*, float>> values;
        bool intoAmp[2];
        bool oneIntoOther[2]; // filter k's audioOut into the other's audioIn
    };
    const Row rows[] = {
        { "one filter passed by", { { "osc_1_destination", 3.0f } }, { true, false }, { false, false } },
        { "one filter passed by to the direct input", { { "osc_1_destination", 4.0f } }, { true, false }, { false, false } },
        { "two side by side, the second unfed", { { "filter_2_on", 1.0f }, { "osc_1_destination", 0.0f } }, { true, true },
          { false, false } },
        { "two in series into filter 1, unfed", { { "filter_2_on", 1.0f }, { "filter_1_filter_input", 1.0f },
                                                 { "osc_1_destination", 3.0f } },
          { true, false }, { false, true } },
        { "two in series into filter 2, unfed", { { "filter_2_on", 1.0f }, { "filter_2_filter_input", 1.0f },
                                                 { "osc_1_destination", 3.0f } },
          { false, true }, { true, false } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SplitFixture f;
        ASSERT_NE (f.synth, nullptr);
        for (auto [name, value] : row.values)
            f.synth->valueChanged (name, value);
        ASSERT_EQ (f.p.explodeToPatch (f.card), "Lumaro");
        const int amp = moduleOfType (f.p, "plugin.lumaro.amp");
        int filters[2] = { -1, -1 };
        for (auto& m : f.p.modules)
            if (m->info->id == "plugin.lumaro.filter")
                filters[juce::roundToInt (m->module->getKnobValue ("number")) - 1] = m->id;
        for (int k = 0; k < 2; ++k)
        {
            if (filters[k] < 0)
            {
                EXPECT_FALSE (row.intoAmp[k] || row.oneIntoOther[k]) << "filter " << k + 1 << " placed";
                continue;
            }
            EXPECT_EQ (hasCable (f.p, filters[k], "audioOut", amp, "audioIn"), row.intoAmp[k]) << "filter " << k + 1;
            if (filters[1 - k] >= 0)
                EXPECT_EQ (hasCable (f.p, filters[k], "audioOut", filters[1 - k], "audioIn"), row.oneIntoOther[k])
                    << "filter " << k + 1;
        }
    }
}

// The split plays the card's note: same pitch, and its level within a
// stated margin once both have settled (the stages add their blocks of
// delay and their own random phases, so the waves are not sample-equal).
TEST (LumaroSplit, TheSplitPatchSoundsLikeTheCard)
{
    SplitFixture card;
    ASSERT_NE (card.synth, nullptr);
    const auto before = renderNote (card.p, 1.0);
    SplitFixture split;
    split.p.explodeToPatch (split.card);
    const auto after = renderNote (split.p, 1.0);
    for (float s : after)
        ASSERT_TRUE (std::isfinite (s));
    const size_t from = 19200, to = 43200;
    const std::vector<float> a (before.begin() + (long) from, before.begin() + (long) to),
        b (after.begin() + (long) from, after.begin() + (long) to);
    // A filtered saw under a reverb: its partials are compared, not zero
    // crossings. Measured: within 0.6 dB per partial, 0.1 dB overall.
    for (const auto* x : { &a, &b })
    {
        const double tone = toneAmplitude (*x, 440.0, 48000.0);
        EXPECT_GT (toDb (tone) - toDb (toneAmplitude (*x, 415.3, 48000.0)), 20.0);
        EXPECT_GT (toDb (tone) - toDb (toneAmplitude (*x, 466.2, 48000.0)), 20.0);
    }
    for (double f : { 440.0, 880.0, 1320.0 })
        EXPECT_NEAR (toDb (toneAmplitude (b, f, 48000.0)), toDb (toneAmplitude (a, f, 48000.0)), 1.0) << f;
    EXPECT_NEAR (toDb (rmsOf (after, from, to)), toDb (rmsOf (before, from, to)), 0.5);
}

// One row of the card-against-split comparison: the card's values on top of
// one oscillator sent straight to the amp, no filter, no reverb, 1x.
struct SplitCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
    bool seedsAndWarp = false;
    // Aligned samples left out at the start: compared once the last note
    // has started.
    size_t settledFrom = 0;
    // The host plays from bar 3 at 100 bpm: the card's effects and the
    // stages set their sweeps from its song position.
    bool playing = false;
    // An oscillator warped (FM, RM) by another oscillator's stage hears it,
    // as every stage hears its audio inputs, 32 samples late: the split
    // plays the card's notes at the card's level but not wave for wave.
    bool warpedByAStage = false;
    // An effect whose sweeps or delay glides run from the stage's own start:
    // the stage follows the patch tempo, not the card's clock or the song's
    // position, so its sweeps are not in the card's phase.
    bool ownSweep = false;
};

void PrintTo (const SplitCase& c, std::ostream* os) { *os << c.name; }

struct SongPlayHead : juce::AudioPlayHead
{
    juce::AudioPlayHead::PositionInfo position;
    juce::Optional<juce::AudioPlayHead::PositionInfo> getPosition() const override { return position; }

    void moveTo (juce::int64 samples, double rate)
    {
        constexpr double bpm = 100.0;
        position.setBpm (bpm);
        position.setIsPlaying (true);
        position.setTimeInSamples (samples);
        position.setTimeInSeconds ((double) samples / rate);
        position.setPpqPosition (8.0 + (double) samples / rate * bpm / 60.0);
        position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    }
};

// Renders three notes through the card and through its split, and returns
// the difference energy over the card's signal energy, in dB. The card's
// output is taken from the latency it reports; the split's stages report
// none, each of them that the audio passes adding its 32-sample block, so
// the split's output is taken at the whole number of blocks that matches
// best.
double splitDifferenceDb (const SplitCase& c, double* levelDifferenceDb = nullptr)
{
    const nlohmann::json warp = { { "name", "Bend" }, { "num_points", 3 }, { "points", { 0.0, 1.0, 0.3, 0.2, 1.0, 0.7 } },
                                  { "powers", { 2.0, -1.0, 0.0 } }, { "smooth", false } };
    // The notes start a few blocks apart, so each voice takes its phases in
    // turn, and after the first blocks, in which the card's output fades in.
    const auto render = [&c] (BrimvaleZuzaderAudioProcessor& p) {
        constexpr int block = 256;
        SongPlayHead song;
        if (c.playing)
            p.setPlayHead (&song);
        p.prepareToPlay (48000.0, block);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        for (int n = 0; n < 150; ++n)
        {
            song.moveTo ((juce::int64) n * block, 48000.0);
            juce::MidiBuffer midi;
            for (auto [at, note] : { std::pair { 2, 57 }, { 8, 64 }, { 15, 69 } })
                if (n == at)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            buffer.clear();
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        p.setPlayHead (nullptr);
        return std::pair { out, p.getLatencySamples() };
    };
    const auto setUp = [&] (SplitFixture& f) {
        // Each oscillator copy draws its start phases from a generator of its
        // own, so the card and the split can only match with them at 0.
        for (auto [name, value] : { std::pair { "filter_1_on", 0.0f }, { "reverb_on", 0.0f }, { "osc_1_destination", 3.0f },
                                    { "oversampling", 0.0f }, { "osc_1_random_phase", 0.0f },
                                    { "osc_2_random_phase", 0.0f }, { "osc_3_random_phase", 0.0f } })
            f.synth->valueChanged (name, value);
        for (auto [name, value] : c.values)
            f.synth->valueChanged (name, value);
        f.synth->refreshOversampling();
        if (c.seedsAndWarp)
        {
            f.synth->setRandomSeed (0, 0x1a2b);
            f.synth->setRandomSeed (1, 977);
            f.synth->setCustomWarp (1, warp);
        }
    };
    SplitFixture card;
    if (card.synth == nullptr)
        return 0.0;
    setUp (card);
    const auto [before, cardLatency] = render (card.p);
    SplitFixture split;
    setUp (split);
    if (split.p.explodeToPatch (split.card) != "Lumaro")
        return 0.0;
    const auto [after, splitLatency] = render (split.p);
    EXPECT_GT (cardLatency, 0);
    EXPECT_EQ (splitLatency, 0) << "the stages report no latency";

    constexpr int kMostBlocks = 8;
    double best = 0.0;
    if (levelDifferenceDb != nullptr)
    {
        double card = 0.0, stages = 0.0;
        for (size_t i = c.settledFrom; i < before.size(); ++i)
        {
            card += (double) before[i] * before[i];
            stages += (double) after[i] * after[i];
        }
        *levelDifferenceDb = 10.0 * std::log10 (std::max (stages, 1e-30) / std::max (card, 1e-30));
    }
    for (int blocks = 0; blocks <= kMostBlocks; ++blocks)
    {
        const size_t lag = (size_t) (blocks * kStageBlock);
        double signal = 0.0, difference = 0.0;
        const size_t length = before.size() - std::max ((size_t) cardLatency, lag);
        for (size_t i = c.settledFrom; i < length; ++i)
        {
            const double a = before[i + (size_t) cardLatency], b = after[i + lag];
            if (! std::isfinite (b))
                return 0.0;
            signal += a * a;
            difference += (a - b) * (a - b);
        }
        EXPECT_GT (signal, 0.1) << "the card plays";
        const double db = 10.0 * std::log10 (std::max (difference, 1e-30) / std::max (signal, 1e-30));
        best = blocks == 0 ? db : std::min (best, db);
    }
    return best;
}

// The split renders the card's notes wave for wave, its output trailing the
// card's by whole stage blocks: one plain oscillator, and
// two oscillators that draw on their own random table (Random Amplitudes)
// and warp curve (Spectral Filter), with the start phases at 0;
// a filter that is switched on but that the oscillator passes by, to the
// amp or to its direct input. An oscillator warped (FM, RM) by a second
// one that is heard only through it (destination 14, past the named ones:
// 5 to 13 send it to one effect) hears it a block late in the split, and
// plays the notes at the card's level. The stages run at the host rate, so the
// card renders its voices at the host rate too: oversampled, its voices
// pass a half-band decimator that no stage patch has.
std::vector<SplitCase> noteCases()
{
    return {
        { "one plain oscillator", { { "osc_1_random_phase", 0.0f } } },
        { "seeds, a custom warp and random amplitudes",
          { { "osc_2_on", 1.0f }, { "osc_2_destination", 3.0f }, { "osc_1_spectral_morph_type", 6.0f },
            { "osc_1_spectral_morph_amount", 0.8f }, { "osc_2_spectral_morph_type", 13.0f },
            { "osc_2_spectral_morph_amount", 0.6f }, { "osc_2_transpose", 7.0f }, { "osc_1_unison_voices", 3.0f } },
          true },
        { "a filter the oscillator passes by to the amp", { { "filter_1_on", 1.0f }, { "osc_1_destination", 3.0f } } },
        { "a filter the oscillator passes by to the direct input", { { "filter_1_on", 1.0f }, { "osc_1_destination", 4.0f } } },
        { "two serial filters the oscillator passes by",
          { { "filter_1_on", 1.0f }, { "filter_2_on", 1.0f }, { "filter_1_filter_input", 1.0f } } },
        { "FM from a second oscillator routed nowhere",
          { { "osc_2_on", 1.0f }, { "osc_2_destination", 14.0f }, { "osc_2_transpose", 12.0f }, { "osc_1_distortion_type", 7.0f },
            { "osc_1_distortion_amount", 0.7f } },
          false,
          15 * 256 + 512,
          false,
          true },
        { "RM from a second oscillator routed nowhere",
          { { "osc_2_on", 1.0f }, { "osc_2_destination", 14.0f }, { "osc_2_transpose", 7.0f }, { "osc_1_distortion_type", 10.0f },
            { "osc_1_distortion_amount", 0.8f } },
          false,
          15 * 256 + 512,
          false,
          true },
    };
}

// Each row is a test of its own: a split render is slow under the sanitizers.
std::string splitCaseName (const ::testing::TestParamInfo<SplitCase>& info)
{
    std::string out;
    bool upper = true;
    for (const char* c = info.param.name; *c != 0; ++c)
    {
        if (std::isalnum ((unsigned char) *c) == 0)
        {
            upper = true;
            continue;
        }
        out += upper ? (char) std::toupper ((unsigned char) *c) : *c;
        upper = false;
    }
    return out;
}

class LumaroSplitNotes : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P (LumaroSplitNotes, TheSplitOfACardRendersTheCardsNotes)
{
    double level = 0.0;
    const double difference = splitDifferenceDb (GetParam(), &level);
    if (! GetParam().warpedByAStage)
    {
        EXPECT_LT (difference, -60.0);
        return;
    }
    EXPECT_GT (difference, -20.0) << "the modulator reaches the warp a block late";
    EXPECT_NEAR (level, 0.0, 1.5) << "the card's notes at the card's level";
}

INSTANTIATE_TEST_SUITE_P (Rows, LumaroSplitNotes, ::testing::ValuesIn (noteCases()), splitCaseName);

// Each of the nine effects after one oscillator: the split's effect stage
// renders what the card's effect renders; the modulated delays and the swept
// phaser, at rest (depth 0) or swept, free or in time with a playing song,
// run their sweeps from the stage's own start at the patch tempo and play at
// the card's level.
std::vector<SplitCase> effectCases()
{
    const auto own = [] (const char* name, std::vector<std::pair<const char*, float>> values, bool playing = false) {
        return SplitCase { name, std::move (values), false, 0, playing, false, true };
    };
    return {
        own ("chorus at depth 0", { { "chorus_on", 1.0f }, { "chorus_mod_depth", 0.0f } }),
        own ("chorus swept", { { "chorus_on", 1.0f }, { "chorus_sync", 0.0f }, { "chorus_frequency", 1.0f } }),
        { "compressor", { { "compressor_on", 1.0f } } },
        { "delay", { { "delay_on", 1.0f } } },
        { "distortion", { { "distortion_on", 1.0f } } },
        { "equalizer", { { "eq_on", 1.0f } } },
        { "effects filter", { { "filter_fx_on", 1.0f } } },
        own ("flanger at depth 0", { { "flanger_on", 1.0f }, { "flanger_mod_depth", 0.0f } }),
        own ("flanger swept", { { "flanger_on", 1.0f }, { "flanger_sync", 0.0f }, { "flanger_frequency", 1.0f } }),
        { "phaser at depth 0", { { "phaser_on", 1.0f }, { "phaser_mod_depth", 0.0f } } },
        own ("phaser swept", { { "phaser_on", 1.0f }, { "phaser_sync", 0.0f }, { "phaser_frequency", 1.0f } }),
        { "reverb", { { "reverb_on", 1.0f } } },
        own ("chorus swept while the song plays", { { "chorus_on", 1.0f }, { "chorus_sync", 0.0f }, { "chorus_frequency", 1.0f } }, true),
        own ("flanger swept in time while the song plays", { { "flanger_on", 1.0f } }, true),
        own ("phaser swept in time while the song plays", { { "phaser_on", 1.0f } }, true),
    };
}

class LumaroSplitEffects : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P (LumaroSplitEffects, EachEffectOfTheSplitRendersTheCardsEffect)
{
    double level = 0.0;
    const double difference = splitDifferenceDb (GetParam(), &level);
    // A slow sweep in another phase moves a short render's level by a few dB.
    if (GetParam().ownSweep)
        EXPECT_NEAR (level, 0.0, 4.0) << "the card's effect at the card's level, in the stage's own phase";
    else
        EXPECT_LT (difference, -60.0);
}

INSTANTIATE_TEST_SUITE_P (Rows, LumaroSplitEffects, ::testing::ValuesIn (effectCases()), splitCaseName);

// The effects with sweeps and tempo-timed delays follow the patch tempo
// through the tempo feed: the same tempo renders the same sound whether or
// not a song plays and wherever it stands, and another tempo another sound.
TEST (LumaroStages, TimedEffectsFollowThePatchTempoAndNotTheSongPosition)
{
    const auto render = [] (const char* type, double bpm, bool song) {
        auto effect = makeStage (type);
        effect->prepare (48000.0);
        effect->setTempo (bpm);
        effect->inputConnected[0] = true;
        SongPlayHead head;
        if (song)
            effect->playHead = &head;
        std::vector<StereoFrame> in (2), out (1);
        std::vector<float> left;
        for (int n = 0; n < 48000; ++n)
        {
            if (n % 256 == 0)
            {
                head.moveTo (n + 5 * 48000, 48000.0);
                effect->beginBlock();
            }
            const float saw = (float) (n % 109) / 54.5f - 1.0f;
            in[0] = { saw, saw };
            effect->process (in.data(), out.data());
            left.push_back (out[0].left);
        }
        return left;
    };
    for (const char* type : { "plugin.lumaro.chorus", "plugin.lumaro.flanger", "plugin.lumaro.phaser", "plugin.lumaro.delay" })
    {
        SCOPED_TRACE (type);
        const auto free = render (type, 100.0, false);
        EXPECT_EQ (render (type, 100.0, true), free) << "the song's position changes nothing";
        EXPECT_NE (render (type, 50.0, false), free) << "the tempo reaches the effect";
    }
}

TEST (LumaroSplit, AProcessorThatIsNotLumaroSplitsIntoNothing)
{
    BrimvaleZuzaderAudioProcessor p;
    juce::AudioProcessorGraph other;
    const auto ports = brvl_lumaro::buildModulesFromHostedInstance (p, other, {});
    EXPECT_TRUE (ports.audioOuts.empty());
    EXPECT_TRUE (ports.name.isEmpty());
}

// The FM and RM warps hear Mod A / B / Sample In as every stage hears its
// audio inputs, 32 samples late, while the note starts at its own sample
// whatever the warp; no stage reports the block as latency.
TEST (LumaroStages, TheOscillatorsWarpInputsArriveABlockLateAndItsNotesAtOnce)
{
    struct Case
    {
        const char* name;
        float warp;
        int port; // the input the step comes in at
        bool heard;
        // A ring modulation is silent until its input arrives: the note's
        // first block hears the zeros a fresh note starts its inputs with.
        bool ringModulated;
    };
    const Case cases[] = {
        { "no warp", 0.0f, 1, false, false },
        { "FM from Mod A", 7.0f, 1, true, false },
        { "FM from the sampler", 9.0f, 3, true, false },
        { "RM from Mod B", 11.0f, 2, true, true },
        { "RM from Mod A", 10.0f, 1, true, true },
    };
    constexpr int step = 100, length = 320;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto render = [&c] (bool stepped, int& latency) {
            auto osc = makeStage ("plugin.lumaro.osc");
            osc->setParameter ("distortion_type", c.warp);
            osc->setParameter ("distortion_amount", 1.0f);
            // Each stage draws its own start phases; compared renders start at 0.
            osc->setParameter ("random_phase", 0.0f);
            for (int k = 1; k <= 3; ++k)
                osc->inputConnected[k] = true;
            latency = osc->getLatencySamples();
            std::vector<StereoFrame> in (4), out (2);
            std::vector<float> left;
            // The stage runs a few blocks before the note, so the note comes
            // in the middle of the lane's block phase.
            for (int n = 0; n < 45; ++n)
                osc->processVoice (0, in.data(), out.data());
            osc->noteOn (0, 60, false);
            for (int n = 0; n < length; ++n)
            {
                const float v = stepped && n >= step ? 0.9f : 0.2f;
                in[(size_t) c.port] = { v, v };
                osc->processVoice (0, in.data(), out.data());
                left.push_back (out[0].left);
            }
            return left;
        };
        int latency = -1, latencyOfTheStep = -1;
        const auto steady = render (false, latency), stepped = render (true, latencyOfTheStep);
        EXPECT_EQ (latency, 0);
        EXPECT_EQ (latencyOfTheStep, 0);
        const auto firstSounding = std::find_if (steady.begin(), steady.end(), [] (float s) { return s != 0.0f; });
        if (c.ringModulated)
            EXPECT_EQ (firstSounding - steady.begin(), kStageBlock) << "the input's first samples arrive a block late";
        else
            EXPECT_LE (firstSounding - steady.begin(), 2) << "the note starts at its sample, not a block later";
        int firstDifference = -1;
        for (int n = 0; n < length && firstDifference < 0; ++n)
            if (steady[(size_t) n] != stepped[(size_t) n])
                firstDifference = n;
        EXPECT_EQ (firstDifference, c.heard ? step + kStageBlock : -1) << "the step reaches the sound a block late";
    }
}

// Preparing posts the building of the lanes to the message thread, even when
// it is called there: until the job runs the module plays the lane it was
// made with, and a module gone by then is left alone.
TEST (LumaroStageLanes, PreparingPostsTheBuildingOfTheLanesToTheMessageThread)
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    auto module = createModule (getModuleRegistry(), "plugin.lumaro.env");
    auto* env = dynamic_cast<StageModuleBase*> (module.get());
    ASSERT_NE (env, nullptr);
    ASSERT_EQ (env->getLaneCount(), 1);
    ASSERT_EQ (env->desiredLaneCount(), 8);
    env->prepare (48000.0);
    EXPECT_EQ (env->getLaneCount(), 1) << "built by the posted job, not during the preparation";
    env->setParameter ("attack", 0.0f);
    std::vector<StereoFrame> in (1), out (1);
    env->noteOn (0, 60, false);
    for (int n = 0; n < 64; ++n)
        env->processVoice (0, in.data(), out.data());
    EXPECT_GT (out[0].left, 0.5f) << "the lane it was made with plays meanwhile";
    ASSERT_TRUE (brimvale::test::runPostedMessages());
    EXPECT_EQ (env->getLaneCount(), 8);

    auto gone = createModule (getModuleRegistry(), "plugin.lumaro.env");
    ASSERT_NE (gone, nullptr);
    gone->prepare (48000.0);
    gone.reset();
    EXPECT_TRUE (brimvale::test::runPostedMessages()) << "the job finds the module gone";
}

TEST (LumaroStageLanes, NotesMapToLanesStealTheOldestAndSkipBlocksWhileBusy)
{
    auto module = makeStage ("plugin.lumaro.env");
    auto* env = dynamic_cast<StageModuleBase*> (module.get());
    ASSERT_NE (env, nullptr);
    env->setParameter ("attack", 0.0f);
    env->setParameter ("lanes", 2.0f);
    EXPECT_EQ (env->getLaneCount(), 8) << "lanes only grow";
    env->setParameter ("lanes", 12.0f);
    EXPECT_EQ (env->getLaneCount(), 12);

    std::vector<StereoFrame> in (1), out (1);
    const auto run = [&] (int voice, int samples) {
        float last = 0.0f;
        for (int n = 0; n < samples; ++n)
        {
            env->processVoice (voice, in.data(), out.data());
            last = out[0].left;
        }
        return last;
    };
    for (int v = 0; v < 12; ++v)
        env->noteOn (v, 60 + v, false);
    for (int v = 0; v < 12; ++v)
        EXPECT_GT (run (v, 64), 0.5f) << "voice " << v << " has a lane of its own";
    env->noteOn (12, 80, false); // all 12 lanes taken: voice 0's lane is the oldest
    EXPECT_EQ (run (0, 32), 0.0f) << "the voice whose lane was taken is silent";
    EXPECT_EQ (env->getLane (0)->note, 80.0f);
    EXPECT_TRUE (env->getLane (0)->freshStart) << "the stolen lane starts fresh";
    EXPECT_GT (run (12, 32), 0.5f);

    env->lockSpinning();
    for (int n = 0; n < 32; ++n)
    {
        env->processVoice (1, in.data(), out.data());
        ASSERT_EQ (out[0].left, 0.0f) << "a block that finds the lock held is silent";
    }
    env->unlock();
    EXPECT_GT (run (1, 32), 0.5f);
    env->resetVoice (1);
    EXPECT_EQ (run (1, 32), 0.0f) << "a freed voice has no lane";
}

TEST (LumaroStageLanes, ModulationGoesThroughTheControlsModulationInputOnceItMovesTheValue)
{
    auto module = makeStage ("plugin.lumaro.env");
    auto* env = dynamic_cast<StageModuleBase*> (module.get());
    ASSERT_NE (env, nullptr);
    for (const auto& [id, value] : { std::pair { "delay", 0.0f }, { "attack", 0.0f }, { "hold", 0.0f }, { "decay", 0.0f } })
        env->setParameter (id, value);
    env->setParameter ("sustain", 0.5f);
    const int sustain = env->findParamIndex ("sustain");
    ASSERT_GE (sustain, 0);

    std::vector<StereoFrame> in (1), out (1);
    const auto run = [&] (int samples) {
        for (int n = 0; n < samples; ++n)
            env->processVoice (0, in.data(), out.data());
        return out[0].left;
    };
    env->noteOn (0, 60, false);
    EXPECT_NEAR (run (32 * 40), 0.5f, 1e-3f) << "the knob alone";
    auto* lane = env->getLane (0);
    auto& link = lane->links[(size_t) sustain];
    ASSERT_NE (link.control, nullptr);
    ASSERT_NE (link.modulationFeed, nullptr) << "sustain has a modulation input";
    EXPECT_FALSE (link.engaged);
    EXPECT_EQ (link.lastValue, 0.5f);

    // The knob is sent once; a block without a change sends nothing.
    link.control->set (brvl_lumaro::rozoz::poly_float (0.25f));
    run (32);
    EXPECT_EQ (link.control->getValue()[0], 0.25f) << "an unchanged knob is not sent again";
    link.control->set (brvl_lumaro::rozoz::poly_float (0.5f));

    env->modulation[(size_t) sustain] = 0.3f;
    EXPECT_NEAR (run (32 * 40), 0.8f, 2e-3f) << "knob and modulation";
    EXPECT_TRUE (link.engaged);
    EXPECT_EQ (link.control->getValue()[0], 0.5f) << "the control keeps the knob; the modulation input adds the rest";
    EXPECT_NEAR (link.modulationFeed->buffer[0][0], 0.3f, 1e-6f);

    env->modulation[(size_t) sustain] = 0.9f; // past the top: the value stops at 1
    EXPECT_NEAR (run (32 * 40), 1.0f, 2e-3f);
    env->modulation[(size_t) sustain] = 0.0f;
    EXPECT_NEAR (run (32 * 40), 0.5f, 2e-3f);
    EXPECT_TRUE (link.engaged) << "once on, the modulation input stays on";
    EXPECT_EQ (link.modulationFeed->buffer[0][0], 0.0f);
}

// A knob that stands at 0 from the start reaches its engine control in the
// first block, also on lanes built later: the control's own default (here a
// sustain of 1) never plays in its place.
TEST (LumaroStageLanes, AKnobAtZeroIsSentInTheFirstBlockOfEveryLane)
{
    auto module = makeStage ("plugin.lumaro.env");
    auto* env = dynamic_cast<StageModuleBase*> (module.get());
    ASSERT_NE (env, nullptr);
    for (const char* id : { "delay", "attack", "hold", "decay", "sustain" })
        env->setParameter (id, 0.0f);
    env->setParameter ("lanes", 12.0f); // four lanes more than were built
    ASSERT_EQ (env->getLaneCount(), 12);

    std::vector<StereoFrame> in (1), out (1);
    for (int v = 0; v < 12; ++v) // voice 11 takes lane 11, one of the later ones
        env->noteOn (v, 60, false);
    float first = 1.0f, last = 1.0f;
    for (int n = 0; n < 32 * 200; ++n)
    {
        env->processVoice (0, in.data(), out.data());
        first = out[0].left;
        env->processVoice (11, in.data(), out.data());
        last = out[0].left;
    }
    EXPECT_LT (std::abs (first), 1.0e-3f) << "sustain 0 holds nothing";
    EXPECT_LT (std::abs (last), 1.0e-3f) << "a lane built later too";
}

namespace
{
// Records what each render of a filter lane reads from its note feed and its
// key-tracking feed.
struct FeedProbe : brvl_lumaro::stages::FilterStage
{
    std::vector<std::pair<float, float>> seen;

    void renderLane (Lane& lane) override
    {
        seen.push_back ({ lane.noteFeed.buffer[0][0], lane.noteFromCenter.buffer[0][0] });
        FilterStage::renderLane (lane);
    }
};
} // namespace

// A fresh note first renders one settling block with the new note on the note
// feed alone (the key-tracking feed still holds the last note's offset), then
// the block whose triggers fire, with the new note on both.
TEST (LumaroStageLanes, AFreshNoteSettlesOnItsNoteBeforeItsKeyTrackingMoves)
{
    FeedProbe probe;
    probe.prepare (48000.0);
    std::vector<StereoFrame> in (2), out (1);
    probe.noteOn (0, 72, false);
    for (int n = 0; n < 32; ++n)
        probe.processVoice (0, in.data(), out.data());
    probe.resetVoice (0);
    probe.seen.clear();
    probe.noteOn (0, 96, false); // lane 0 again, starting fresh
    probe.processVoice (0, in.data(), out.data());
    ASSERT_EQ (probe.seen.size(), 2u);
    EXPECT_EQ (probe.seen[0], std::make_pair (96.0f, 12.0f)) << "the settling block";
    EXPECT_EQ (probe.seen[1], std::make_pair (96.0f, 36.0f)) << "the block of the triggers";
}

TEST (LumaroStageLanes, TheMonoLaneFollowsTheNewestHeldNote)
{
    auto module = makeStage ("plugin.lumaro.monoenv");
    auto* env = dynamic_cast<StageModuleBase*> (module.get());
    ASSERT_NE (env, nullptr);
    EXPECT_TRUE (env->acceptsMidi());
    std::vector<StereoFrame> in (1), out (1);
    auto* lane = env->getLane (0);
    env->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    env->handleMidi (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100));
    EXPECT_EQ (lane->note, 64.0f);
    for (int n = 0; n < 64; ++n)
        env->process (in.data(), out.data());
    env->handleMidi (juce::MidiMessage::noteOff (1, 64));
    EXPECT_EQ (lane->note, 60.0f);
    EXPECT_FALSE (lane->noteOnPending || lane->noteOffPending) << "legato back to the held note, no trigger";
    env->handleMidi (juce::MidiMessage::noteOff (1, 60));
    EXPECT_TRUE (lane->noteOffPending);
}

TEST (LumaroStages, TheVoiceGlidesOnlyLegatoAndReportsItsSources)
{
    auto voice = makeStage ("plugin.lumaro.voice");
    std::vector<StereoFrame> in (1), out (10);
    voice->noteOn (0, 127, false);
    voice->processVoice (0, in.data(), out.data());
    EXPECT_EQ (out[2].left, 1.0f) << "note 127 with no bend, tune or transpose";
    EXPECT_EQ (out[6].left, 0.5f) << "a centred wheel";
    EXPECT_EQ (out[8].left, 0.0f);
    EXPECT_EQ (out[9].left, 0.0f);
    EXPECT_EQ (out[0].left, 0.0f) << "the first note does not glide";
    voice->noteOff (0);

    voice->setParameter ("portamento_time", std::log2 (0.2f)); // 0.2 s
    voice->noteOn (1, 60, false);
    voice->processVoice (1, in.data(), out.data());
    EXPECT_NEAR (out[0].left, 0.0f, 1e-4f) << "alone after a release: no glide";
    voice->noteOn (2, 72, false); // held over note 60: glides from it
    voice->processVoice (2, in.data(), out.data());
    EXPECT_LT (out[0].left, -11.0f) << "starts near the previous note";
    for (int n = 0; n < 48000 / 4; ++n)
        voice->processVoice (2, in.data(), out.data());
    EXPECT_NEAR (out[0].left, 0.0f, 1e-4f) << "arrived after the glide time";
}

// The glide moves in steps of 32 samples: each step adds 32 / (T x rate) to
// its progress p, and the pitch goes the shape g(p) of the way, g = p for a
// slope within 0.01 of 0, else (e^(-s p) - 1) / (e^(-s) - 1). With Scale on
// T is per octave of the interval.
TEST (LumaroStages, TheGlideFollowsItsSlopeAndItsTimePerOctave)
{
    struct Case
    {
        float slope;
        bool perOctave;
        int to;
    };
    const Case cases[] = { { 0.0f, false, 72 }, { 4.0f, false, 72 }, { -4.0f, false, 72 }, { 0.005f, false, 48 },
                           { 0.0f, true, 84 },  { 0.0f, true, 66 },  { -2.5f, true, 84 } };
    constexpr double rate = 48000.0, seconds = 0.25;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("slope " + juce::String (c.slope) + (c.perOctave ? ", per octave" : "") + ", to " + juce::String (c.to));
        auto voice = makeStage ("plugin.lumaro.voice");
        voice->setParameter ("portamento_time", std::log2 ((float) seconds));
        voice->setParameter ("portamento_slope", c.slope);
        voice->setParameter ("portamento_scale", c.perOctave ? 1.0f : 0.0f);
        voice->setParameter ("portamento_force", 1.0f);
        std::vector<StereoFrame> in (1), out (10);
        voice->noteOn (0, 60, false);
        voice->processVoice (0, in.data(), out.data());
        voice->noteOn (1, c.to, false);
        const double t = c.perOctave ? std::abs (c.to - 60) / 12.0 * seconds : seconds;
        std::vector<float> pitch;
        for (int k = 0; k < 30000; ++k)
        {
            voice->processVoice (1, in.data(), out.data());
            pitch.push_back (out[0].left);
        }
        for (int k : { 0, 31, 32, 100, 3000, 5999, 6000, 9000, 11999, 12000, 20000, 29999 })
        {
            const double p = std::min (1.0, (k / 32 + 1) * 32.0 / (t * rate));
            const double g = std::abs (c.slope) < 0.01f ? p : (std::exp (-c.slope * p) - 1.0) / (std::exp (-c.slope) - 1.0);
            EXPECT_NEAR (pitch[(size_t) k], (60.0 + (c.to - 60) * g) - c.to, 2.0e-3) << "sample " << k;
        }
    }
}

// The mono voice's note stack, on any channel: each note-on takes the record
// (its velocity, and a glide from the last note only while another is held);
// a release never goes back to an older held note.
TEST (LumaroStages, TheMonoVoiceFollowsTheNewestNoteAndHoldsItAfterItsRelease)
{
    auto voice = makeStage ("plugin.lumaro.monovoice");
    ASSERT_NE (voice, nullptr);
    voice->setParameter ("portamento_time", std::log2 (0.2f)); // 0.2 s
    std::vector<StereoFrame> in (1), out (10);
    const struct
    {
        const char* name;
        juce::MidiMessage message;
        int note;
        float velocity;
    } steps[] = {
        { "C alone", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 60, 100.0f / 127.0f },
        { "E over C, on another channel", juce::MidiMessage::noteOn (2, 64, (juce::uint8) 50), 64, 50.0f / 127.0f },
        { "E released: stays on E", juce::MidiMessage::noteOff (2, 64), 64, 50.0f / 127.0f },
        { "G over C", juce::MidiMessage::noteOn (1, 67, (juce::uint8) 127), 67, 1.0f },
        { "G again: one entry", juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), 67, 90.0f / 127.0f },
        { "C released", juce::MidiMessage::noteOff (1, 60), 67, 90.0f / 127.0f },
        { "G released by a zero velocity", juce::MidiMessage::noteOn (1, 67, (juce::uint8) 0), 67, 90.0f / 127.0f },
        { "D after all are up: jumps", juce::MidiMessage::noteOn (1, 62, (juce::uint8) 64), 62, 64.0f / 127.0f },
        { "a controller changes nothing", juce::MidiMessage::controllerEvent (1, 7, 20), 62, 64.0f / 127.0f },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        voice->handleMidi (s.message);
        // Far into a glide of 0.2 s every change has settled.
        for (int n = 0; n < 48000; ++n)
            voice->process (in.data(), out.data());
        EXPECT_NEAR (out[2].left * 127.0f, (float) s.note, 1e-3f) << "note";
        EXPECT_NEAR (out[0].left, 0.0f, 1e-4f) << "pitch arrived";
        EXPECT_FLOAT_EQ (out[1].left, s.velocity);
    }

    // The glide itself: a note held over another starts from it.
    auto fresh = makeStage ("plugin.lumaro.monovoice");
    fresh->setParameter ("portamento_time", std::log2 (0.2f));
    const auto firstPitch = [&] (const juce::MidiMessage& m) {
        fresh->handleMidi (m);
        fresh->process (in.data(), out.data());
        const float first = out[0].left;
        for (int n = 0; n < 48000; ++n)
            fresh->process (in.data(), out.data());
        return first;
    };
    EXPECT_NEAR (firstPitch (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)), 0.0f, 1e-4f) << "first note";
    EXPECT_LT (firstPitch (juce::MidiMessage::noteOn (3, 72, (juce::uint8) 100)), -11.0f) << "held over C";
    firstPitch (juce::MidiMessage::noteOff (3, 72));
    EXPECT_GT (firstPitch (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100)), 7.0f) << "C still held: from 72 down";
    firstPitch (juce::MidiMessage::noteOff (1, 64));
    firstPitch (juce::MidiMessage::noteOff (1, 60));
    EXPECT_NEAR (firstPitch (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)), 0.0f, 1e-4f) << "all up: no glide";
}

// Each stage the oscillator's audio passes adds its block: the filter and the
// Output, 64 samples in all, whatever the host's block size.
TEST (LumaroStages, TheStagePatchSpeaksTwoBlocksAfterTheNote)
{
    BrimvaleZuzaderAudioProcessor p;
    ASSERT_TRUE (p.loadPatchFile (juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/lumaro-stages.brim")));
    const auto out = renderNote (p, 0.05);
    size_t first = 0;
    while (first < out.size() && out[first] == 0.0f)
        ++first;
    EXPECT_EQ (first, (size_t) (2 * kStageBlock));
}

// The Macros stage gives each knob's effective value on both channels,
// modulation included and held to the knob's range; the Output stage holds
// its output within ±2.1.
TEST (LumaroStages, TheMacrosGiveTheirKnobsAndTheOutputHoldsItsClamp)
{
    auto macros = makeStage ("plugin.lumaro.macros");
    ASSERT_NE (macros, nullptr);
    macros->setParameter ("macro1", 0.3f);
    macros->setParameter ("macro3", 0.8f);
    macros->modulation[(size_t) macros->findParamIndex ("macro3")] = 0.7f; // past the top
    macros->modulation[(size_t) macros->findParamIndex ("macro4")] = -0.5f; // past the bottom
    std::vector<StereoFrame> none (1), out (4);
    macros->process (none.data(), out.data());
    const float expected[] = { 0.3f, macros->getKnobValue ("macro2"), 1.0f, 0.0f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (out[(size_t) i].left, expected[i]) << "macro " << i + 1;
        EXPECT_FLOAT_EQ (out[(size_t) i].right, expected[i]) << "macro " << i + 1;
    }

    auto output = makeStage ("plugin.lumaro.output");
    ASSERT_NE (output, nullptr);
    output->inputConnected[0] = true;
    output->setParameter ("volume", 1.0e9f); // the top of its range
    std::vector<StereoFrame> in (1, StereoFrame { 3.0f, -3.0f }), result (1);
    float peak = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        output->process (in.data(), result.data());
        peak = std::max ({ peak, std::abs (result[0].left), std::abs (result[0].right) });
    }
    EXPECT_GT (peak, 2.0f);
    EXPECT_LE (peak, 2.1f);
}

// A card whose sound is its sampler alone splits into a Sampler stage that
// plays the card's sample at the card's level.
TEST (LumaroSplit, TheSamplerStagePlaysTheCardsSample)
{
    auto samplerCard = [] (SplitFixture& f) {
        for (auto [name, value] : { std::pair { "osc_1_on", 0.0f }, { "sample_on", 1.0f }, { "sample_destination", 3.0f },
                                    { "filter_1_on", 0.0f }, { "reverb_on", 0.0f } })
            f.synth->valueChanged (name, value);
    };
    SplitFixture card;
    ASSERT_NE (card.synth, nullptr);
    samplerCard (card);
    const auto before = renderNote (card.p, 1.0);
    SplitFixture split;
    samplerCard (split);
    split.p.explodeToPatch (split.card);
    ASSERT_GE (moduleOfType (split.p, "plugin.lumaro.sampler"), 0);
    EXPECT_LT (moduleOfType (split.p, "plugin.lumaro.osc"), 0);
    const auto after = renderNote (split.p, 1.0);
    for (float s : after)
        ASSERT_TRUE (std::isfinite (s));
    const size_t from = 9600, to = 43200;
    EXPECT_GT (rmsOf (before, from, to), 0.01);
    EXPECT_NEAR (toDb (rmsOf (after, from, to)), toDb (rmsOf (before, from, to)), 1.0);
}

// The preset's modulations rebuilt on the canvas: a plain link where its
// depth says all, a Mod module where a power curve is asked for, the mono
// stages for global destinations, and nothing at all for a bypassed one.
TEST (LumaroSplit, TheModulationsOfThePresetBecomeLinksModModulesAndMonoStages)
{
    SplitFixture f; // modulation 1: env 1 to filter 1's cutoff, 0.3
    ASSERT_NE (f.synth, nullptr);
    for (auto [name, value] : { std::pair { "chorus_on", 1.0f }, { "delay_on", 1.0f } })
        f.synth->valueChanged (name, value);
    struct Modulation
    {
        const char* source;
        const char* destination;
        float amount, power;
        bool bypass;
    };
    const Modulation modulations[] = {
        { "env_1", "osc_1_wave_frame", 0.5f, 0.0f, false },   // 2
        { "env_1", "osc_1_level", 0.4f, 2.0f, false },        // 3: a Mod module
        { "lfo_2", "chorus_dry_wet", 0.25f, 0.0f, false },    // 4: a mono LFO
        { "velocity", "filter_1_cutoff", 0.2f, 0.0f, false }, // 5: the voice
        { "velocity", "delay_feedback", 0.6f, 0.0f, false },  // 6: the mono voice
        { "lfo_3", "osc_1_pan", 0.7f, 0.0f, true },           // 7: bypassed
        // 8: the LFO it aims at is made before the targets are read, so the
        // split keeps the preset's modulation of an LFO's rate.
        { "env_1", "lfo_1_frequency", 0.35f, 0.0f, false },
    };
    int n = 2;
    for (const auto& m : modulations)
    {
        f.synth->connectModulation (m.source, m.destination);
        const auto slot = "modulation_" + std::to_string (n++);
        f.synth->valueChanged (slot + "_amount", m.amount);
        f.synth->valueChanged (slot + "_power", m.power);
        f.synth->valueChanged (slot + "_bypass", m.bypass ? 1.0f : 0.0f);
        f.synth->valueChanged (slot + "_bipolar", 0.0f);
    }
    const auto origin = juce::Point<int> (f.p.findModule (f.card)->x, f.p.findModule (f.card)->y);
    ASSERT_EQ (f.p.explodeToPatch (f.card), "Lumaro");

    const int env = moduleOfType (f.p, "plugin.lumaro.env"), osc = moduleOfType (f.p, "plugin.lumaro.osc"),
              filter = moduleOfType (f.p, "plugin.lumaro.filter"), chorus = moduleOfType (f.p, "plugin.lumaro.chorus"),
              delay = moduleOfType (f.p, "plugin.lumaro.delay"), voice = moduleOfType (f.p, "plugin.lumaro.voice"),
              monoVoice = moduleOfType (f.p, "plugin.lumaro.monovoice"), monoLfo = moduleOfType (f.p, "plugin.lumaro.monolfo"),
              mod = moduleOfType (f.p, "plugin.lumaro.mod"), lfo = moduleOfType (f.p, "plugin.lumaro.lfo");
    for (int id : { env, osc, filter, chorus, delay, voice, monoVoice, monoLfo, mod, lfo })
        ASSERT_GE (id, 0);
    for (const char* absent : { "plugin.lumaro.random", "plugin.lumaro.monorandom" })
        EXPECT_LT (moduleOfType (f.p, absent), 0) << absent;
    int mods = 0, lfos = 0;
    for (const auto& m : f.p.modules)
    {
        mods += m->info->id == "plugin.lumaro.mod" ? 1 : 0;
        lfos += m->info->id == "plugin.lumaro.lfo" ? 1 : 0;
    }
    EXPECT_EQ (mods, 1);
    EXPECT_EQ (lfos, 1) << "none for the bypassed modulation's LFO 3";
    EXPECT_NEAR (f.p.findModule (lfo)->module->getKnobValue ("number"), 1.0f, 1e-6f);

    const auto at = [&] (int id) { return juce::Point<int> (f.p.findModule (id)->x, f.p.findModule (id)->y) - origin; };
    EXPECT_EQ (at (mod), juce::Point<int> (0, 2700));
    EXPECT_EQ (at (monoLfo), juce::Point<int> (2380, 1700));
    EXPECT_EQ (at (monoVoice), juce::Point<int> (1700, 1300));
    EXPECT_NEAR (f.p.findModule (monoLfo)->module->getKnobValue ("number"), 2.0f, 1e-6f);
    EXPECT_NEAR (f.p.findModule (mod)->module->getKnobValue ("power"), 2.0f, 1e-6f);
    EXPECT_NEAR (f.p.findModule (mod)->module->getKnobValue ("amount"), 0.4f, 1e-6f);
    EXPECT_TRUE (hasCable (f.p, env, "out", mod, "in"));

    struct Link
    {
        int from;
        const char* port;
        int to;
        const char* param;
        float depth;
    };
    const Link links[] = {
        { env, "out", filter, "cutoff", 0.3f },         { env, "out", osc, "wave_frame", 0.5f },
        { mod, "out", osc, "level", 1.0f },             { monoLfo, "out", chorus, "dry_wet", 0.25f },
        { voice, "velocity", filter, "cutoff", 0.2f }, { monoVoice, "velocity", delay, "feedback", 0.6f },
        { env, "out", lfo, "frequency", 0.35f },
    };
    EXPECT_EQ (f.p.paramCables.size(), std::size (links));
    for (const auto& l : links)
    {
        SCOPED_TRACE (juce::String (l.port) + " to " + l.param);
        int found = 0;
        for (const auto& c : f.p.paramCables)
            if (c.fromModule == l.from && c.fromSocket == l.port && c.toModule == l.to && c.param == l.param)
            {
                ++found;
                EXPECT_NEAR (c.depth, l.depth, 1e-6f);
            }
        EXPECT_EQ (found, 1);
    }
}


// A split made straight from a preset's settings, at the origin.
struct PresetSplit
{
    BrimvaleZuzaderAudioProcessor p;

    explicit PresetSplit (const nlohmann::json& settings)
    {
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.clearPatch();
        brimvale::plugins::PatchPlacer placer (p, { 0, 0 });
        buildStagesFromPreset (placer, nlohmann::json { { "settings", settings } });
    }

    // The stage of that type, with that "number" when one is given.
    int stage (const juce::String& type, int number = 0) const
    {
        for (const auto& m : p.modules)
            if (m->info->id == type
                && (number == 0 || juce::roundToInt (m->module->getKnobValue ("number")) == number))
                return m->id;
        return -1;
    }

    int cablesInto (int module, const char* port) const
    {
        int n = 0;
        for (const auto& c : p.cables)
            n += c.toModule == module && c.toSocket == port ? 1 : 0;
        return n;
    }

    float linkDepth (int from, const char* port, int to, const char* param) const
    {
        for (const auto& c : p.paramCables)
            if (c.fromModule == from && c.fromSocket == port && c.toModule == to && c.param == param)
                return c.depth;
        return NAN;
    }
};

// Where each oscillator and the sampler send their audio (Lumaro's
// destination numbers), and which raw output feeds each warp input.
TEST (LumaroSplit, OscillatorsSendTheirAudioAndTakeTheirWarpInputsAsThePresetSays)
{
    PresetSplit all ({ { "osc_1_on", 1 }, { "osc_2_on", 1 }, { "osc_3_on", 1 }, { "sample_on", 1 },
                       { "filter_1_on", 1 }, { "filter_2_on", 1 }, { "osc_1_distortion_type", 8 },
                       { "osc_2_distortion_type", 10 }, { "osc_3_distortion_type", 12 }, { "osc_1_destination", 2 },
                       { "osc_2_destination", 4 }, { "osc_3_destination", 1 }, { "sample_destination", 3 } });
    const int osc1 = all.stage ("plugin.lumaro.osc", 1), osc2 = all.stage ("plugin.lumaro.osc", 2),
              osc3 = all.stage ("plugin.lumaro.osc", 3), sampler = all.stage ("plugin.lumaro.sampler"),
              filter1 = all.stage ("plugin.lumaro.filter", 1), filter2 = all.stage ("plugin.lumaro.filter", 2),
              amp = all.stage ("plugin.lumaro.amp");
    for (int id : { osc1, osc2, osc3, sampler, filter1, filter2, amp })
        ASSERT_GE (id, 0);
    const struct
    {
        int from;
        const char* fromPort;
        int to;
        const char* toPort;
    } cables[] = {
        { osc3, "rawOut", osc1, "modBIn" },     // FM from B: oscillator 3 for oscillator 1
        { osc1, "rawOut", osc2, "modAIn" },     // RM from A: oscillator 1 for oscillator 2
        { sampler, "rawOut", osc3, "sampleIn" }, // RM from the sampler
        { osc1, "audioOut", filter1, "audioIn" }, // destination 2: both filters
        { osc1, "audioOut", filter2, "audioIn" },
        { osc2, "audioOut", amp, "directIn" },   // destination 4: around the effects
        { osc3, "audioOut", filter2, "audioIn" }, // destination 1: filter 2
        { sampler, "audioOut", amp, "audioIn" }, // destination 3: the effects
    };
    for (const auto& c : cables)
        EXPECT_TRUE (hasCable (all.p, c.from, c.fromPort, c.to, c.toPort)) << c.fromPort << " to " << c.toPort;
    EXPECT_FALSE (hasCable (all.p, osc1, "audioOut", amp, "audioIn"));
    for (auto [id, port] : { std::pair { osc1, "modAIn" }, { osc1, "sampleIn" }, { osc2, "modBIn" }, { osc2, "sampleIn" },
                             { osc3, "modAIn" }, { osc3, "modBIn" } })
        EXPECT_EQ (all.cablesInto (id, port), 0) << port;
    EXPECT_EQ (all.cablesInto (amp, "directIn"), 1);

    // Oscillator 3 warped from A while oscillator 1 is off gets nothing at
    // Mod A In; with no filter placed, "both filters" is the amp.
    PresetSplit alone ({ { "osc_1_on", 0 }, { "osc_3_on", 1 }, { "osc_3_distortion_type", 7 },
                         { "osc_3_destination", 2 }, { "filter_1_on", 0 }, { "filter_2_on", 0 } });
    const int lone = alone.stage ("plugin.lumaro.osc", 3), loneAmp = alone.stage ("plugin.lumaro.amp");
    ASSERT_GE (lone, 0);
    EXPECT_EQ (alone.cablesInto (lone, "modAIn"), 0);
    EXPECT_TRUE (hasCable (alone.p, lone, "audioOut", loneAmp, "audioIn"));
}

// A modulation that a later one modulates gets a Mod module, whose amount
// and power the later ones drive; a macro is a source of its own stage;
// numbered names match by the value of all their digits.
TEST (LumaroSplit, ModulationsOfModulationsAndMacrosAndTheNumbersInTheirNames)
{
    PresetSplit split ({ { "osc_1_on", 1 },
                         { "modulation_1_amount", 0.5 },
                         { "modulation_2_amount", 0.4 },
                         { "modulation_3_amount", 0.6 },
                         { "modulation_4_amount", 0.3 },
                         { "modulations", nlohmann::json::array ({
                                              { { "source", "env_1" }, { "destination", "osc_1_level" } },
                                              { { "source", "lfo_0002" }, { "destination", "modulation_1_amount" } },
                                              { { "source", "macro_control_3" }, { "destination", "osc_1_pan" } },
                                              { { "source", "velocity" }, { "destination", "modulation_0000001_power" } },
                                          }) } });
    const int osc = split.stage ("plugin.lumaro.osc", 1), env = split.stage ("plugin.lumaro.env", 1),
              mod = split.stage ("plugin.lumaro.mod"), lfo = split.stage ("plugin.lumaro.lfo", 2),
              macros = split.stage ("plugin.lumaro.macros"), voice = split.stage ("plugin.lumaro.voice");
    for (int id : { osc, env, mod, lfo, macros, voice })
        ASSERT_GE (id, 0);
    EXPECT_TRUE (hasCable (split.p, env, "out", mod, "in"));
    EXPECT_NEAR (split.p.findModule (mod)->module->getKnobValue ("amount"), 0.5f, 1e-6f);
    EXPECT_NEAR (split.linkDepth (mod, "out", osc, "level"), 1.0f, 1e-6f);
    EXPECT_NEAR (split.linkDepth (lfo, "out", mod, "amount"), 0.4f, 1e-6f) << "lfo_0002 is LFO 2";
    EXPECT_NEAR (split.linkDepth (voice, "velocity", mod, "power"), 0.3f, 1e-6f) << "modulation_0000001 is modulation 1";
    EXPECT_NEAR (split.linkDepth (macros, "macro3", osc, "pan"), 0.6f, 1e-6f);
    const auto at = split.p.findModule (macros);
    EXPECT_EQ (juce::Point<int> (at->x, at->y), juce::Point<int> (0, 1300));
}

} // namespace

