/*
 * Pins down how a module type's descriptor becomes a live module and how that module then treats
 * parameters, MIDI, audio, samples and scope data. The descriptor tests build ParamInfo and
 * ModuleInfo values directly or read the registered type util.test.params; validateModuleInfo
 * answers with an empty string for a descriptor it accepts and with text otherwise. The creation
 * tests compare a module's arrays with that descriptor, slot by slot. The parameter tests write
 * knobs and modulation and read the combined value back, on a module alone and through a
 * processor. The rest call SynthModule's default behaviour through tiny subclasses, some
 * constructed without a registry and so without a descriptor.
 */
#include "ModuleTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using brimvale::SynthModule;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
const float qnan = std::numeric_limits<float>::quiet_NaN();

// Returns a reference into the process-wide registry, not a copy, so a test can compare the
// address of its info with the pointer a created module holds.
const ModuleTypeEntry& paramsType()
{
    auto* entry = findModuleType (getModuleRegistry(), "util.test.params");
    EXPECT_NE (entry, nullptr);
    return *entry;
}

std::unique_ptr<SynthModule> makeParamsModule() { return createModule (getModuleRegistry(), "util.test.params"); }

// Turns an id into the index that knobs, modulation and getParamValue use. The id is added to the
// failure text, since an index alone would not tell which lookup failed.
int indexOf (const SynthModule& m, const char* id)
{
    const int i = m.findParamIndex (id);
    EXPECT_GE (i, 0) << id;
    return i;
}
} // namespace

//==============================================================================
TEST (ModuleDescriptors, InputsAndOutputsAreNumberedSeparately)
{
    const auto& info = paramsType().info;
    EXPECT_EQ (info.getNumInputs(), 3);
    EXPECT_EQ (info.getNumOutputs(), 2);
    // Indices count within one direction: audioOut is output 0 although three inputs exist. Asking
    // for a port in the wrong direction gives -1, just as an unknown id does.
    EXPECT_EQ (info.getInputIndex ("audioIn"), 0);
    EXPECT_EQ (info.getInputIndex ("midiIn"), 1);
    EXPECT_EQ (info.getInputIndex ("modIn"), 2);
    EXPECT_EQ (info.getInputIndex ("audioOut"), -1);
    EXPECT_EQ (info.getInputIndex ("nothing"), -1);
    EXPECT_EQ (info.getOutputIndex ("audioOut"), 0);
    EXPECT_EQ (info.getOutputIndex ("envOut"), 1);
    EXPECT_EQ (info.getOutputIndex ("modIn"), -1);

    const auto inputs = info.getInputs();
    ASSERT_EQ (inputs.size(), 3u);
    // The list follows the same numbering as getInputIndex, so midiIn, which has index 1, is
    // element 1.
    EXPECT_EQ (inputs[1]->id, "midiIn");
    EXPECT_TRUE (info.hasMidiInput());
    EXPECT_FALSE (info.hasMidiOutput());
    EXPECT_EQ (info.findOutput ("envOut")->unipolar, true);
}

TEST (ModuleDescriptors, MakersGiveTheRangesOfTheirTypes)
{
    const juce::StringArray three { "a", "b", "c" };
    // Three options give the range 0 to 2 in steps of 1, so a value is the index of an option and
    // the default 2 selects "c".
    const auto st = ParamInfo::makeStepped ("st", "St", three, 2);
    EXPECT_EQ (st.type, ParamInfo::stepped);
    EXPECT_EQ (st.min, 0.0f);
    EXPECT_EQ (st.max, 2.0f);
    EXPECT_EQ (st.defaultValue, 2.0f);
    EXPECT_EQ (st.interval, 1.0f);

    // The last two arguments place the control: column 2, three rows high. The 1 before them is
    // the default option.
    const auto ch = ParamInfo::makeChoice ("ch", "Ch", three, 1, 2, 3);
    EXPECT_EQ (ch.type, ParamInfo::choice);
    EXPECT_EQ (ch.max, 2.0f);
    EXPECT_EQ (ch.defaultValue, 1.0f);
    EXPECT_EQ (ch.column, 2);
    EXPECT_EQ (ch.rowSpan, 3);

    const auto bt = ParamInfo::makeButton ("bt", "Bt");
    EXPECT_EQ (bt.type, ParamInfo::button);
    EXPECT_TRUE (bt.isSteppedType());

    // Unlike the other makers here, a range end takes an explicit range and stays continuous, so
    // it can have a negative minimum.
    const auto re = ParamInfo::makeRangeEnd ("re", "Re", -2.0f, 3.0f, 1.0f);
    EXPECT_EQ (re.type, ParamInfo::rangeEnd);
    EXPECT_FALSE (re.isSteppedType());
    EXPECT_TRUE (re.canBeModulated());
}

TEST (ModuleDescriptors, ModulationTargetsFollowTypeAndFlags)
{
    // One row sets the three flags on a parameter and names the result. Choice and button
    // parameters refuse modulation even with modulatable set; a hidden parameter accepts it only
    // if modulatableWhenHidden is set as well.
    struct Case
    {
        ParamInfo param;
        bool hidden, modulatable, whenHidden, expected;
    };
    const juce::StringArray opts { "x", "y" };
    const Case cases[] = {
        { ParamInfo ("c", "C", 0, 1, 0), false, true, false, true },
        { ParamInfo::makeStepped ("s", "S", opts, 0), false, true, false, true },
        { ParamInfo::makeChoice ("h", "H", opts, 0), false, true, false, false },
        { ParamInfo::makeButton ("b", "B"), false, true, false, false },
        { ParamInfo::makeRangeEnd ("r", "R", 0, 1, 0), false, true, false, true },
        { ParamInfo ("c", "C", 0, 1, 0), true, true, false, false },
        { ParamInfo ("c", "C", 0, 1, 0), true, true, true, true },
        { ParamInfo ("c", "C", 0, 1, 0), false, false, false, false },
    };
    // Taken by value because the table is const and the flags are written into the parameter
    // before the question is asked.
    for (auto c : cases)
    {
        c.param.hidden = c.hidden;
        c.param.modulatable = c.modulatable;
        c.param.modulatableWhenHidden = c.whenHidden;
        EXPECT_EQ (c.param.canBeModulated(), c.expected) << c.param.id << " hidden " << c.hidden;
    }
}

TEST (ModuleDescriptors, CopiedParameterKeepsItsTextFunctions)
{
    ParamInfo copy;
    {
        // The source is destroyed at the end of this inner scope, before the copy's functions are
        // called. The copy must therefore own its functions; one that referred back to the source
        // would dangle.
        auto source = std::make_unique<ParamInfo> ("gain", "Gain", 0.0f, 1.0f, 0.5f);
        source->valueToText = [] (double v) { return juce::String (v * 100.0, 0) + " %"; };
        source->textToValue = [] (const juce::String& t) { return t.getDoubleValue() / 100.0; };
        copy = *source;
    }
    ASSERT_TRUE (copy.valueToText != nullptr && copy.textToValue != nullptr);
    // 0.25 times 100, printed without decimals, gives "25 %". In the other direction the text "40"
    // divided by 100 gives 0.4.
    EXPECT_EQ (copy.valueToText (0.25), "25 %");
    EXPECT_DOUBLE_EQ (copy.textToValue ("40"), 0.4);
}

TEST (ModuleDescriptors, FindParamReturnsTheFirstOfTwoWithOneId)
{
    ModuleInfo info;
    // FindParam and findParamIndex must agree on which duplicate wins. If they differed, a
    // descriptor found by id could belong to another slot than the index found by the same id.
    info.params.push_back (ParamInfo ("dup", "First", 0, 1, 0));
    info.params.push_back (ParamInfo ("dup", "Second", 0, 1, 0));
    ASSERT_NE (info.findParam ("dup"), nullptr);
    EXPECT_EQ (info.findParam ("dup")->name, "First");
    EXPECT_EQ (info.findParamIndex ("dup"), 0);
    EXPECT_EQ (info.findParam ("none"), nullptr);
}

TEST (ModuleDescriptors, EffectiveColourPrefersOwnThenFamilyThenCategory)
{
    // The theme is shared state, and the family and category colours expected below are its
    // defaults, so it is reset before they are read.
    Theme::get().resetToDefaults();
    ModuleInfo info;
    // A colour with zero alpha counts as not set even though its other bits are not zero, so
    // family 2 decides here. The next step gives an opaque colour, which wins over the same
    // family.
    info.colour = 0x00ffffff;
    info.family = 2;
    EXPECT_EQ (info.getEffectiveColour().getARGB(), 0xffb8864au);
    info.colour = 0xff123456;
    EXPECT_EQ (info.getEffectiveColour().getARGB(), 0xff123456u);
    info.colour = 0;
    info.family = 0;
    info.category = soundGeneration;
    EXPECT_EQ (info.getEffectiveColour().getARGB(), 0xff4a86d9u);
    // A category with no entry still yields a usable colour, a mid grey, while its name comes back
    // empty.
    info.category = 9;
    EXPECT_EQ (info.getEffectiveColour().getARGB(), 0xff808080u);
    EXPECT_TRUE (getModuleCategoryName (9).isEmpty());
    EXPECT_EQ (getModuleCategoryName (filters), "Filters");
}

TEST (ModuleDescriptors, OutputTrimKeepsItsDefaultInsideItsRange)
{
    // The argument is in decibels but the parameter holds a linear gain: -6 dB becomes 10 to the
    // power -6/20, about 0.501. The missing value is 1, unity gain, and does not follow that
    // default.
    const auto minus6 = addOutputTrimParam (-6.0f);
    EXPECT_EQ (minus6.id, "outTrim");
    EXPECT_EQ (minus6.name, "Output Trim");
    EXPECT_NEAR (minus6.defaultValue, std::pow (10.0f, -0.3f), 1.0e-6f);
    EXPECT_TRUE (minus6.hidden);
    EXPECT_FALSE (minus6.canBeModulated());
    EXPECT_TRUE (minus6.noMutation);
    EXPECT_TRUE (minus6.hasMissingValue);
    EXPECT_EQ (minus6.missingValue, 1.0f);

    // At -100 dB and below the gain is exactly zero. Just above that floor, -99 dB still gives a
    // tiny positive gain of about 0.00001.
    EXPECT_EQ (addOutputTrimParam (-100.0f).defaultValue, 0.0f);
    EXPECT_EQ (addOutputTrimParam (-150.0f).defaultValue, 0.0f);
    EXPECT_GT (addOutputTrimParam (-99.0f).defaultValue, 0.0f);

    // A positive trim would sit above the range's top; it is held there.
    for (float db : { 0.0f, 3.0f, 24.0f })
    {
        // Unclamped, 3 dB would be a gain of about 1.41 and 24 dB about 15.8. All three inputs
        // must end at exactly 1, which keeps the default inside the range that validation demands.
        const auto p = addOutputTrimParam (db);
        EXPECT_LE (p.defaultValue, p.max) << db;
        EXPECT_EQ (p.defaultValue, 1.0f) << db;
    }
}

TEST (ModuleDescriptors, KnobDecimals)
{
    // The number of decimals follows range and step: 0 to 1 shows two, 0 to 100 one and 20 to
    // 20000 none. A step of 1 also gives none, although its range of 1 to 24 is narrower than 0 to
    // 100.
    EXPECT_EQ (ParamInfo ("f", "F", 0.01f, 10.0f, 1.0f, 0, {}, true).getDisplayDecimals(), 3);
    EXPECT_EQ (ParamInfo ("v", "V", 1, 24, 8, 0, {}, false, 1.0f).getDisplayDecimals(), 0);
    EXPECT_EQ (ParamInfo ("h", "H", 20, 20000, 440).getDisplayDecimals(), 0);
    EXPECT_EQ (ParamInfo ("m", "M", 0, 100, 0).getDisplayDecimals(), 1);
    EXPECT_EQ (ParamInfo ("g", "G", 0, 1, 0).getDisplayDecimals(), 2);
}

//==============================================================================
TEST (DescriptorValidation, AcceptsWellFormedTypes)
{
    EXPECT_EQ (validateModuleInfo (paramsType().info), "");

    // These ids cover the accepted shapes: two to four segments, digits, and a capital letter
    // inside a later segment, as in audioOut. The rejected counterparts follow in the next test.
    for (const char* id : { "io.audioOut", "osc.basic", "fx.tollbell5", "plugin.pinecrest.osc", "pomerill.part.rack",
                            "effect.bandsplitter", "util.dxpitcheg", "filter.svf" })
    {
        auto info = brimvale::test::makeInfo (id, 1, 1);
        EXPECT_EQ (validateModuleInfo (info), "") << id;
    }
}

TEST (DescriptorValidation, RejectsFaultyDescriptors)
{
    // Each case is a label for the failure message and a function that damages one aspect of a
    // valid descriptor in place.
    struct Case
    {
        const char* what;
        std::function<void (ModuleInfo&)> spoil;
    };
    // Gives the first parameter, which is the "level" added in the loop below. It returns a
    // reference so that the spoil functions change the descriptor itself; they capture this helper
    // by copy.
    auto param = [] (ModuleInfo& i) -> ParamInfo& { return i.params.front(); };

    const Case cases[] = {
        { "empty id", [] (ModuleInfo& i) { i.id = ""; } },
        { "no dot", [] (ModuleInfo& i) { i.id = "oscbasic"; } },
        { "trailing dot", [] (ModuleInfo& i) { i.id = "osc."; } },
        { "leading dot", [] (ModuleInfo& i) { i.id = ".osc.basic"; } },
        { "empty segment", [] (ModuleInfo& i) { i.id = "osc..basic"; } },
        { "blank", [] (ModuleInfo& i) { i.id = "osc.basic x"; } },
        { "unknown family", [] (ModuleInfo& i) { i.id = "synth.basic"; } },
        { "upper-case family", [] (ModuleInfo& i) { i.id = "Osc.basic"; } },
        { "non-ASCII", [] (ModuleInfo& i) { i.id = juce::String::fromUTF8 ("osc.b\xc3\xa4sic"); } },
        { "no name", [] (ModuleInfo& i) { i.name = ""; } },
        { "port id upper camel", [] (ModuleInfo& i) { i.ports.front().id = "AudioIn"; } },
        { "port id empty", [] (ModuleInfo& i) { i.ports.front().id = ""; } },
        { "port without name", [] (ModuleInfo& i) { i.ports.front().name = ""; } },
        { "port twice", [] (ModuleInfo& i) { i.ports.push_back (i.ports.front()); } },
        { "port kind", [] (ModuleInfo& i) { i.ports.front().kind = 5; } },
        { "port direction", [] (ModuleInfo& i) { i.ports.front().direction = -1; } },
        { "param id", [param] (ModuleInfo& i) { param (i).id = "Level"; } },
        { "param twice", [] (ModuleInfo& i) { i.params.push_back (i.params.front()); } },
        { "param type", [param] (ModuleInfo& i) { param (i).type = 7; } },
        { "min above max", [param] (ModuleInfo& i) { param (i).min = 2.0f; } },
        { "NaN min", [param, nanValue = qnan] (ModuleInfo& i) { param (i).min = nanValue; } },
        { "infinite max", [param] (ModuleInfo& i) { param (i).max = inf; } },
        { "default above", [param] (ModuleInfo& i) { param (i).defaultValue = 1.5f; } },
        { "NaN default", [param, nanValue = qnan] (ModuleInfo& i) { param (i).defaultValue = nanValue; } },
        { "negative step", [param] (ModuleInfo& i) { param (i).interval = -1.0f; } },
        { "stepped without options",
          [] (ModuleInfo& i) { i.params.push_back (ParamInfo::makeStepped ("st", "St", {}, 0)); } },
        { "choice past its options",
          [] (ModuleInfo& i) {
              // Two options allow the values 0 and 1. Raising the maximum to 5 admits values that
              // have no option, which must be refused even though the range itself is well
              // ordered.
              i.params.push_back (ParamInfo::makeChoice ("ch", "Ch", { "a", "b" }, 0));
              i.params.back().max = 5.0f;
          } },
        { "stepped between steps",
          [] (ModuleInfo& i) {
              // The minimum 0.5 lies between two options. The default moves to 1 so that it stays
              // inside the range 0.5 to 2; left at 0, it would be out of range and could cause the
              // rejection by itself.
              i.params.push_back (ParamInfo::makeStepped ("st", "St", { "a", "b", "c" }, 0));
              i.params.back().min = 0.5f;
              i.params.back().defaultValue = 1.0f;
          } },
    };

    for (auto& c : cases)
    {
        // A fresh descriptor is built for each case, so no damage carries over. The check before
        // spoiling shows that the base is accepted, which means a later rejection comes from the
        // spoil step.
        auto info = brimvale::test::makeInfo ("osc.valid", 1, 1);
        info.params.push_back (ParamInfo ("level", "Level", 0.0f, 1.0f, 0.5f));
        ASSERT_EQ (validateModuleInfo (info), "");
        c.spoil (info);
        EXPECT_NE (validateModuleInfo (info), "") << c.what;
    }
}

//==============================================================================
TEST (ModuleCreation, SetsUpParameterArraysFromTheDescriptor)
{
    const auto& entry = paramsType();
    auto m = makeParamsModule();
    ASSERT_NE (m, nullptr);
    // The module points at the registry's own descriptor. That is why the registry must outlive
    // its modules and its entries must stay where they are.
    EXPECT_EQ (m->info, &entry.info);

    const size_t n = entry.info.params.size();
    // Parallel arrays: slot i in each belongs to parameter i of the descriptor. The sizes are
    // asserted fatally because the loop below indexes all of them up to n.
    ASSERT_EQ (m->getNumParams(), (int) n);
    ASSERT_EQ (m->knobs.size(), n);
    ASSERT_EQ (m->modulation.size(), n);
    ASSERT_EQ (m->paramMin.size(), n);
    ASSERT_EQ (m->paramMax.size(), n);
    ASSERT_EQ (m->stepped.size(), n);
    EXPECT_EQ (m->paramIndexById.size(), n);

    for (size_t i = 0; i < n; ++i)
    {
        const auto& p = entry.info.params[i];
        EXPECT_EQ (m->knobs[i], p.defaultValue) << p.id;
        EXPECT_EQ (m->modulation[i], 0.0f) << p.id;
        EXPECT_EQ (m->paramMin[i], p.min) << p.id;
        EXPECT_EQ (m->paramMax[i], p.max) << p.id;
        EXPECT_EQ (m->stepped[i] != 0, p.type == 1 || p.type == 2 || p.type == 3) << p.id;
        EXPECT_EQ (m->findParamIndex (p.id), (int) i) << p.id;
    }

    // These indices are looked up once and kept in the module. Code using them must handle -1,
    // which means that the type has no such parameter, as with glide here.
    EXPECT_EQ (m->voicesParamIndex, entry.info.findParamIndex ("voices"));
    EXPECT_EQ (m->outTrimParamIndex, entry.info.findParamIndex ("outTrim"));
    EXPECT_GE (m->voicesParamIndex, 0);
    EXPECT_GE (m->outTrimParamIndex, 0);
    EXPECT_EQ (m->glideParamIndex, -1);
    for (bool connected : m->inputConnected)
        EXPECT_FALSE (connected);

    // Ids are case-sensitive, so "Level" does not find "level". Reading an unknown id gives 0,
    // which cannot be told apart from a knob that stands at 0.
    EXPECT_EQ (m->findParamIndex ("Level"), -1);
    EXPECT_EQ (m->getKnobValue ("nothing"), 0.0f);
    EXPECT_EQ (m->sampleRate, 44100.0);
    EXPECT_EQ (m->tempo, 120.0);
    // Frames are counted over all ports of a direction, MIDI included: audioIn, midiIn and modIn
    // make three. The port index can thus serve as the frame index.
    EXPECT_EQ (m->getNumInputFrames(), 3);
    EXPECT_EQ (m->getNumOutputFrames(), 2);
}

TEST (ModuleCreation, ModulesOfOneTypeShareTheDescriptorButNotTheirKnobs)
{
    auto a = makeParamsModule(), b = makeParamsModule();
    ASSERT_TRUE (a && b);
    EXPECT_EQ (a->info, b->info);
    // 9 differs from the default 5, so a knob array shared between the two modules would show up
    // in b.
    a->setParameter ("level", 9.0f);
    EXPECT_EQ (a->getKnobValue ("level"), 9.0f);
    EXPECT_EQ (b->getKnobValue ("level"), 5.0f);
}

TEST (ModuleCreation, TypeWithoutParametersOrPorts)
{
    auto m = createModule (getModuleRegistry(), "util.test.empty");
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (m->getNumParams(), 0);
    EXPECT_TRUE (m->knobs.empty() && m->modulation.empty() && m->paramMin.empty() && m->paramMax.empty()
                 && m->stepped.empty());
    EXPECT_EQ (m->voicesParamIndex, -1);
    EXPECT_EQ (m->glideParamIndex, -1);
    EXPECT_EQ (m->outTrimParamIndex, -1);
    // The frame counts are one rather than zero here, so a buffer sized by them has room for at
    // least one frame.
    EXPECT_EQ (m->getNumInputFrames(), 1);
    EXPECT_EQ (m->getNumOutputFrames(), 1);
    // No check follows; the call only has to return, with an unknown id and no arrays to write to.
    m->setParameter ("anything", 1.0f);
}

TEST (ModuleCreation, FactoryGivingNothingGivesNoModule)
{
    ModuleRegistry registry;
    // The type is registered normally, but its factory returns null. createModule must pass that
    // on without setting up parameters on a module that does not exist.
    addModuleType (registry, brimvale::test::makeInfo ("util.nothing"), [] { return std::unique_ptr<SynthModule>(); });
    EXPECT_EQ (createModule (registry, "util.nothing"), nullptr);
}

//==============================================================================
TEST (ModuleParameters, EffectiveValueIsKnobPlusModulationClamped)
{
    auto m = makeParamsModule();
    ASSERT_NE (m, nullptr);

    // With modulation 0 or NaN the knob is returned untouched: 12 stays 12 although the range ends
    // at 10. Otherwise the sum is rounded for stepped types and clamped: mode 1.4 + 0.2 = 1.6
    // gives 2, and level 5 + 10 = 15 gives 10. Halves round up here, so 1 - 0.5 gives 1, not 0.
    struct Case
    {
        const char* param;
        float knob, modulation, expected;
    };
    const Case cases[] = {
        { "level", 5.0f, 10.0f, 10.0f }, { "level", 5.0f, -10.0f, 0.0f }, { "level", 5.0f, 2.5f, 7.5f },
        { "level", 12.0f, 0.0f, 12.0f }, { "level", 5.0f, inf, 10.0f },   { "level", 5.0f, -inf, 0.0f },
        { "level", 4.0f, qnan, 4.0f },   { "mode", 1.4f, 0.2f, 2.0f },    { "mode", 1.4f, 0.0f, 1.4f },
        { "mode", 1.0f, 0.5f, 2.0f },    { "mode", 1.0f, -0.5f, 1.0f },   { "mode", 0.0f, -0.4f, 0.0f },
        { "mode", 1.0f, 40.0f, 2.0f },   { "shape", 0.0f, 2.6f, 3.0f },   { "trigger", 0.0f, 0.6f, 1.0f },
        { "low", 0.0f, 0.3f, 0.3f },     { "low", 0.5f, -4.0f, -1.0f },   { "freq", 440.0f, 1.0e30f, 20000.0f },
    };

    for (auto& c : cases)
    {
        const int i = indexOf (*m, c.param);
        // Knob and modulation are written straight into the arrays, which bypasses setParameter
        // and leaves getParamValue as the only thing under test.
        m->knobs[(size_t) i] = c.knob;
        m->modulation[(size_t) i] = c.modulation;
        EXPECT_FLOAT_EQ (m->getParamValue (i), c.expected)
            << c.param << " knob " << c.knob << " modulation " << c.modulation;
        // One module serves all cases, so the modulation is cleared before the next case.
        m->modulation[(size_t) i] = 0.0f;
    }
}

// A value is stored as given, also beyond the parameter's range (a patch
// written elsewhere, a render's shared tempo); only a value that is no finite
// number leaves the knob as it was, since every sample made from it would be
// silenced.
TEST (ModuleParameters, SetParameterStoresFiniteValuesAsGiven)
{
    // For NaN and infinity the expected value is the parameter's default, 5 for level and 0 for
    // shape, since the knob has not been moved before.
    struct Case
    {
        const char* param;
        float value, expected;
    };
    const Case cases[] = {
        { "level", qnan, 5.0f },        { "level", inf, 5.0f },          { "level", -inf, 5.0f },
        { "level", 12.0f, 12.0f },      { "level", -1.0e30f, -1.0e30f }, { "level", 7.25f, 7.25f },
        { "shape", 9999.0f, 9999.0f },  { "shape", -3.0f, -3.0f },       { "shape", 1.6f, 1.6f },
        { "shape", qnan, 0.0f },        { "mode", 2.4f, 2.4f },          { "mode", 0.5f, 0.5f },
        { "trigger", 5.0f, 5.0f },      { "low", -7.0f, -7.0f },         { "freq", 1.0e30f, 1.0e30f },
        { "freq", 0.0f, 0.0f },         { "freq", -5.0f, -5.0f },        { "voices", 99.0f, 99.0f },
        { "outTrim", 3.0f, 3.0f },      { "outTrim", -1.0f, -1.0f },
    };

    // Both ways of setting a value must agree, so that a patch behaves the same whether the host
    // side or the module itself receives it.
    for (const bool throughProcessor : { false, true })
    {
        SCOPED_TRACE (throughProcessor ? "through the processor" : "on the module");
        for (auto& c : cases)
        {
            // A new processor for each case guarantees that the knob starts at its default. With a
            // shared one, a refused NaN would leave the value of the case before.
            BrimvaleZuzaderAudioProcessor p;
            const int id = p.addModule ("util.test.params", 0, 0);
            ASSERT_GT (id, 0);
            // The processor owns the module; this reference is valid only while p lives.
            auto& m = *p.findModule (id)->module;
            if (throughProcessor)
                p.setModuleParameter (id, c.param, c.value);
            else
                m.setParameter (c.param, c.value);
            EXPECT_FLOAT_EQ (m.getKnobValue (c.param), c.expected) << c.param << " set to " << c.value;
        }
    }

    // A knob set beyond its range reads as it is while nothing modulates it,
    // and within the range once something does.
    auto beyond = makeParamsModule();
    ASSERT_NE (beyond, nullptr);
    beyond->setParameter ("level", 12.0f);
    const int level = indexOf (*beyond, "level");
    EXPECT_FLOAT_EQ (beyond->getParamValue (level), 12.0f);
    beyond->modulation[(size_t) level] = 0.5f;
    EXPECT_FLOAT_EQ (beyond->getParamValue (level), 10.0f);

    // A fractional step is stored as it is and rounded only while modulated.
    for (const bool throughProcessor : { false, true })
    {
        SCOPED_TRACE (throughProcessor ? "through the processor" : "on the module");
        BrimvaleZuzaderAudioProcessor p;
        const int id = p.addModule ("util.test.params", 0, 0);
        ASSERT_GT (id, 0);
        auto& m = *p.findModule (id)->module;
        if (throughProcessor)
            p.setModuleParameter (id, "mode", 1.4f);
        else
            m.setParameter ("mode", 1.4f);
        const int i = indexOf (m, "mode");
        EXPECT_FLOAT_EQ (m.getParamValue (i), 1.4f);
        m.modulation[(size_t) i] = 0.2f;
        EXPECT_FLOAT_EQ (m.getParamValue (i), 2.0f);
    }

    auto m = makeParamsModule();
    // An unknown id must leave no trace: neither a changed knob nor an entry in legacyValues,
    // which keeps values only for ids retired from that type.
    const auto before = m->knobs;
    m->setParameter ("noSuchParam", 3.0f);
    EXPECT_EQ (m->knobs, before);
    EXPECT_TRUE (m->legacyValues.empty());
}

namespace
{
// Overrides nothing, so each call on it runs SynthModule's own default.
class PlainModule : public SynthModule
{
};
} // namespace

TEST (ModuleParameters, RetiredDepthParametersAreKeptForTheirTypeOnly)
{
    // Both registries use the same class and differ only in type id, so any difference below comes
    // from the id. They are declared before the modules and are therefore destroyed after them, as
    // the modules point into them.
    brimvale::test::SingleTypeRegistry<PlainModule> chordWavetable (brimvale::test::makeInfo ("osc.chordwavetable"));
    brimvale::test::SingleTypeRegistry<PlainModule> basic (brimvale::test::makeInfo ("osc.basic"));

    auto a = chordWavetable.create();
    a->setParameter ("posDepth", 40.0f);
    EXPECT_EQ (a->getLegacyParamValue ("posDepth", -1.0f), 40.0f);
    // Retired parameters refuse NaN like live ones. Nothing is stored, so the read returns the
    // fallback passed in, -1.
    a->setParameter ("morphDepth", qnan);
    EXPECT_EQ (a->getLegacyParamValue ("morphDepth", -1.0f), -1.0f);

    auto b = basic.create();
    b->setParameter ("posDepth", 40.0f);
    EXPECT_TRUE (b->legacyValues.empty());
    EXPECT_EQ (b->getLegacyParamValue ("posDepth", -1.0f), -1.0f);
}

//==============================================================================
namespace
{
// Reports a note-on and a note-off in the same call, the case in which the default generateMidi
// has to choose an order. The notes are the same each time, so the calls below differ only in
// capacity.
class NoteGeneratorModule : public SynthModule
{
public:
    void getNotes (double, int& on, int& off) override
    {
        on = 60;
        off = 62;
    }
};

class WideModule : public SynthModule
{
};
} // namespace

TEST (ModuleDefaults, GeneratedNoteOffComesFirstAndRespectsCapacity)
{
    NoteGeneratorModule m;
    MidiNoteEvent events[3];
    EXPECT_EQ (m.generateMidi (44100.0, events, 0), 0);

    // With room for one event the note-off is kept and the note-on dropped. The other way round,
    // the old note would keep sounding with nothing to end it.
    ASSERT_EQ (m.generateMidi (44100.0, events, 1), 1);
    EXPECT_EQ (events[0].note, 62);
    EXPECT_FALSE (events[0].on);
    EXPECT_EQ (events[0].velocity, 0.0f);

    ASSERT_EQ (m.generateMidi (44100.0, events, 3), 2);
    EXPECT_EQ (events[1].note, 60);
    EXPECT_TRUE (events[1].on);
    EXPECT_FLOAT_EQ (events[1].velocity, 0.85f);

    PlainModule plain;
    EXPECT_EQ (plain.generateMidi (44100.0, events, 3), 0);
    const MidiNoteEvent in { 64, 0.5f, true };
    // By default transformMidi passes the event on unchanged, but it too must respect the
    // capacity: with 0 it writes nothing and returns 0.
    EXPECT_EQ (plain.transformMidi (in, events, 0), 0);
    ASSERT_EQ (plain.transformMidi (in, events, 1), 1);
    EXPECT_EQ (events[0].note, 64);
}

TEST (ModuleDefaults, UnwiredMidiReachesAllButFiltersAndEffects)
{
    PlainModule m;
    // The category is taken from the descriptor passed in, not from the module, which has none
    // here. One module can therefore serve the whole loop.
    for (int category = -1; category <= 6; ++category)
    {
        ModuleInfo info;
        info.category = category;
        EXPECT_EQ (m.takesUnwiredMidi (info), category != filters && category != effects) << category;
    }
}

TEST (ModuleDefaults, ProcessingWritesSilenceIntoEveryOutputFrameOnly)
{
    brimvale::test::SingleTypeRegistry<WideModule> types (brimvale::test::makeInfo ("util.five", 2, 5));
    auto m = types.create();
    // The type has five outputs; the sixth frame is a guard. All frames start at 1, so silence
    // must really be written and a write past the fifth would be noticed.
    StereoFrame in[2] {}, out[6];
    for (auto& f : out)
        f = { 1.0f, 1.0f };
    m->process (in, out);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (out[i].left + out[i].right, 0.0f) << i;
    EXPECT_EQ (out[5].left, 1.0f);

    for (auto& f : out)
        f = { 1.0f, 1.0f };
    m->processVoice (3, in, out);
    EXPECT_EQ (out[4].right, 0.0f);
    EXPECT_EQ (out[5].right, 1.0f);

    PlainModule bare; // no descriptor: one frame
    out[0] = out[1] = { 1.0f, 1.0f };
    bare.process (in, out);
    EXPECT_EQ (out[0].left, 0.0f);
    EXPECT_EQ (out[1].left, 1.0f);
}

TEST (ModuleDefaults, EmbeddedSampleSwapsUnderItsLockAndCountsVersions)
{
    PlainModule m;
    // With no sample set, the call still overwrites rate with 44100, so a caller never reads its
    // own old value. A null pointer for the rate is accepted.
    double rate = 0.0;
    EXPECT_EQ (m.getEmbeddedSample (&rate), nullptr);
    EXPECT_EQ (rate, 44100.0);
    EXPECT_EQ (m.getEmbeddedSample (nullptr), nullptr);

    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, 16);
    m.setEmbeddedSample (buffer, 48000.0);
    EXPECT_EQ (m.sampleVersion.load(), 1);
    EXPECT_EQ (m.getEmbeddedSample (&rate), buffer);
    EXPECT_EQ (rate, 48000.0);
    // Clearing counts as a change too, so a reader that compares versions notices that the sample
    // has gone.
    m.setEmbeddedSample (nullptr, 44100.0);
    EXPECT_EQ (m.sampleVersion.load(), 2);
    // A count of 1 shows that the module gave up its share: the local pointer is the last owner.
    EXPECT_EQ (buffer.use_count(), 1);
}

TEST (ModuleDefaults, PitchBendAddsTheCurrentVoicesBend)
{
    PlainModule m;
    EXPECT_EQ (m.getPitchBendSemitones(), 0.0f);
    MidiControllerState controllers;
    m.controllers = &controllers;
    // Bend times range gives semitones: 0.5 * 2 = 1. The voice's bend of 0.25 is already in
    // semitones and is added unscaled, giving 1.25.
    controllers.bend = 0.5f;
    controllers.bendRange = 2.0f;
    EXPECT_FLOAT_EQ (m.getPitchBendSemitones(), 1.0f);
    controllers.voiceBend[3] = 0.25f;
    controllers.currentVoice = 3;
    EXPECT_FLOAT_EQ (m.getPitchBendSemitones(), 1.25f);
    // maxVoices is not a voice index, so no voice bend is added and nothing is read at that
    // position; the channel bend of 1 remains.
    controllers.currentVoice = maxVoices;
    EXPECT_FLOAT_EQ (m.getPitchBendSemitones(), 1.0f);
}

TEST (ModuleDefaults, ScopeGivesTheNewestFramesOldestFirst)
{
    PlainModule m;
    float a[4] = { -1, -1, -1, -1 }, b[4] = {};
    // No ring exists until the scope is enabled. Reading then leaves the caller's arrays as they
    // were, hence the -1 fill.
    m.readScope (a, b, 4);
    EXPECT_EQ (a[0], -1.0f);

    m.setScopeEnabled (true);
    ASSERT_NE (m.scopeRing, nullptr);
    // Three frames more than the ring holds, so the write position wraps and the oldest are
    // overwritten. The last value written is size + 2; four frames read back run from size - 1 to
    // size + 2.
    for (int i = 0; i < brimvale::ScopeRing::size + 3; ++i)
        m.writeScope ((float) i, (float) -i);
    m.readScope (a, b, 4);
    const float newest = (float) (brimvale::ScopeRing::size + 2);
    EXPECT_EQ (a[3], newest);
    EXPECT_EQ (a[0], newest - 3.0f);
    EXPECT_EQ (b[3], -newest);

    // Disabling clears the flag but keeps the ring allocated.
    m.setScopeEnabled (false);
    EXPECT_FALSE (m.scopeEnabled);
    EXPECT_NE (m.scopeRing, nullptr);
}
