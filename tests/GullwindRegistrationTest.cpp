// Gullwind's registrations: the card's ports, the hosted table's row, and
// the random-preset generator's lists, rolls and saves.

#include "GullwindTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/interface/GullwindRegistration.h"
#include "hosting/HostedRegistration.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

using brvl_gullwind::GullwindAudioProcessor;

namespace
{
// Stands in for any processor that is not Gullwind's: the least that makes the abstract base class
// instantiable. The last test hands it to the save and roll functions, which take it by its base
// type and have to turn it away.
struct OtherProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "Other"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Comparing two of these blocks compares everything the processors store, so the tests catch a
// difference that equal program names would hide.
juce::MemoryBlock stateOf (GullwindAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace

TEST (GullwindRegistration, TheCardAndTheGeneratorAreRegistered)
{
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.gullwind");
    ASSERT_NE (entry, nullptr);
    juce::StringArray ports;
    // Each port becomes its id plus "<" for an input or ">" for an output, so one string
    // comparison covers the ids, the directions, the order and the number of ports.
    for (const auto& port : entry->info.ports)
        ports.add (port.id + (port.direction == PortInfo::input ? "<" : ">"));
    EXPECT_EQ (ports.joinIntoString (" "), "midiIn< audioOut>");

    const auto& info = brvl_gullwind::getGullwindPluginInfo();
    EXPECT_EQ (info.name, "Gullwind");
    EXPECT_TRUE (info.description.startsWith ("The generative wave synth: presets of one or two layers"));
    // The factory hands out a bare pointer, owned here from the start; the cast then proves the
    // concrete type behind the base class.
    std::unique_ptr<juce::AudioProcessor> made (info.createProcessor());
    EXPECT_NE (dynamic_cast<GullwindAudioProcessor*> (made.get()), nullptr);

    const auto* generator = brimvale::plugins::randompreset::findPresetGenerator ("gullwind");
    ASSERT_NE (generator, nullptr);
    EXPECT_EQ (generator->displayName, "Gullwind");
    EXPECT_EQ (generator->extension, "gullwind");
}

TEST (GullwindRegistration, TheKindsListTheCategoriesInTheirOwnOrder)
{
    const auto lists = brvl_gullwind::makeGullwindPresetLists();
    EXPECT_EQ (lists.kinds.joinIntoString ("|"),
               "Currents|Breezes|Pads|Voices & Air|Sea & Shore|Strings|Keys|Bells|Organs|Plucks & Stabs|Leads|Basses|"
               "Arps & Ripples|Surprise Me (any category)|Super Random");
    // Counted from 0, kind 13 is "Surprise Me (any category)", the first entry after the thirteen
    // real categories.
    EXPECT_EQ (lists.defaultKind, 13);
    EXPECT_TRUE (lists.genres.isEmpty());
    EXPECT_TRUE (lists.engines.isEmpty());
    // Every category kind rolls the category it names.
    const auto& categories = brvl_gullwind::gwnd::getProgramCategories();
    // Stops at 12, since kinds 13 and 14 name no single category. The mapping matters because the
    // two lists are ordered differently: "Keys" is kind 6 here but category 0 in the generator.
    for (int kind = 0; kind < 13; ++kind)
        EXPECT_EQ (categories[brvl_gullwind::gullwindKindCategory (kind)], lists.kinds[kind]) << kind;
}

TEST (GullwindRegistration, RollsTakeTheKindsCategoryAndAnOddSeed)
{
    // Covers both ends of the kind range too: -5 rolls like kind 0, and 99 like kind 14, the last
    // one.
    struct Case
    {
        int kind;
        unsigned int seed;
        const char* category;
    };
    // Kind 13 with seed 26 passes 27 on: 27 mod 13 is 1, "Organs".
    for (const auto& c : { Case { 6, 4, "Keys" }, Case { 0, 4, "Currents" }, Case { -5, 4, "Currents" },
                           Case { 13, 26, "Organs" }, Case { 14, 26, "Super Random" }, Case { 99, 3, "Super Random" } })
    {
        // A new processor for each case, so a roll that did nothing could not pass on the program
        // left by the case before.
        GullwindAudioProcessor p;
        const auto name = brvl_gullwind::rollGullwindPreset (p, c.kind, 0, 0, c.seed);
        EXPECT_FALSE (name.isEmpty()) << c.kind;
        EXPECT_EQ (name, p.getProgramNameText());
        EXPECT_EQ (p.getProgramCategory(), c.category) << c.kind;
        // A rolled preset is none of the numbered programs, which the processor reports as -1.
        EXPECT_EQ (p.getCurrentProgram(), -1);
    }

    // Seed 0 is passed on as 1, engine and genre change nothing.
    GullwindAudioProcessor rolled, direct;
    brvl_gullwind::rollGullwindPreset (rolled, 6, 7, 9, 0);
    // Kind 6, "Keys", is category 0 here. Equal states below also show that the 7 and 9 given as
    // engine and genre left no trace in what is saved.
    direct.randomiseProgram (0, 1);
    EXPECT_EQ (rolled.getProgramNameText(), direct.getProgramNameText());
    EXPECT_EQ (stateOf (rolled), stateOf (direct));
}

TEST (GullwindRegistration, SavesCarryTheNameGivenAndRefuseOtherProcessors)
{
    GullwindAudioProcessor p;
    const auto before = p.getProgramNameText();
    juce::MemoryBlock data;
    // An empty name means "keep the present one": the processor is not renamed, and the saved
    // bytes are exactly its ordinary state.
    ASSERT_TRUE (brvl_gullwind::saveGullwindPreset (p, {}, data));
    EXPECT_EQ (p.getProgramNameText(), before);
    EXPECT_EQ (data, stateOf (p));

    // A given name renames the live processor as well as the saved copy. The block still holds the
    // first save, so the reader below also proves that it was replaced.
    ASSERT_TRUE (brvl_gullwind::saveGullwindPreset (p, "Harbour Lights", data));
    EXPECT_EQ (p.getProgramNameText(), "Harbour Lights");
    GullwindAudioProcessor reader;
    reader.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_EQ (reader.getProgramNameText(), "Harbour Lights");

    // A refusal shows in the return value alone, false or an empty name; the caller's block must
    // stay as it was.
    OtherProcessor other;
    juce::MemoryBlock untouched;
    EXPECT_FALSE (brvl_gullwind::saveGullwindPreset (other, "x", untouched));
    EXPECT_TRUE (untouched.isEmpty());
    EXPECT_TRUE (brvl_gullwind::rollGullwindPreset (other, 0, 0, 0, 5).isEmpty());
}
