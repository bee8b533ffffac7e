// Opaltone's tuning hooks: what the native engine hears from a tuning master
// through the processor's own client, and that it hears nothing while a
// firmware image plays or no master runs.

#include "FakeMtsMasterControl.h"
#include "OpaltoneTestFirmware.h"
#include "engine/Microtuning.h"
#include "hosted/opaltone/OpaltoneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using brvl_opaltone::OPLTAudioProcessor;

namespace
{
struct OpaltoneTuningHooksClientDeleter
{
    void operator() (MtsClient* c) const { destroyMtsClient (c); }
};
using ClientPtr = std::unique_ptr<MtsClient, OpaltoneTuningHooksClientDeleter>;
} // namespace

TEST (OpaltoneTuningHooks, TheMasterIsHeardOnlyWhileActiveAndRunning)
{
    brimvale::test::FakeMaster fake { brimvale::test::fakeMasterPath() };
    ASSERT_TRUE (fake.ready());
    MtsLibrary binding { brimvale::test::fakeMasterPath() };
    ASSERT_TRUE (binding.isLoaded());
    ClientPtr client (createMtsClient (binding));
    fake.setFrequency (69, 445.0);
    fake.setFiltered (60, true);
    fake.setRunning (true);

    struct Case
    {
        const char* what;
        const MtsClient* client;
        bool active;
        int note;
        double frequency;
        bool filtered;
    };
    const Case cases[] = {
        { "A4 from the master", client.get(), true, 69, 445.0, false },
        { "the note's low byte: 325 is 69", client.get(), true, 325, 445.0, false },
        { "a filtered note", client.get(), true, 60, 1060.0, true },
        { "its low byte too", client.get(), true, 60 + 256, 1060.0, true },
        { "firmware loaded", client.get(), false, 69, 0.0, false },
        { "firmware loaded, filtered note", client.get(), false, 60, 0.0, false },
        { "no client", nullptr, true, 69, 0.0, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (OPLTAudioProcessor::tuningFrequencyFor (c.client, c.active, c.note), c.frequency) << c.what;
        EXPECT_EQ (OPLTAudioProcessor::tuningFiltersFor (c.client, c.active, c.note), c.filtered) << c.what;
    }

    // A master that stops leaves the engine's own table (0) and filters nothing.
    fake.setRunning (false);
    EXPECT_EQ (OPLTAudioProcessor::tuningFrequencyFor (client.get(), true, 69), 0.0);
    EXPECT_FALSE (OPLTAudioProcessor::tuningFiltersFor (client.get(), true, 60));

    // A library that is not there answers nothing either.
    MtsLibrary missing { "/nonexistent/tuning-library.so" };
    ClientPtr orphan (createMtsClient (missing));
    EXPECT_EQ (OPLTAudioProcessor::tuningFrequencyFor (orphan.get(), true, 69), 0.0);
    EXPECT_FALSE (OPLTAudioProcessor::tuningFiltersFor (orphan.get(), true, 60));
    client.reset();
    fake.reset();
}

TEST (OpaltoneTuningHooks, TheProcessorsClientIsActiveExactlyWhileNoFirmwarePlays)
{
    // The test run binds no tuning library: the hooks give the neutral answers.
    OPLTAudioProcessor p;
    EXPECT_TRUE (p.isTuningClientActive());
    for (int note : { 0, 60, 69, 127, 325 })
    {
        EXPECT_EQ (p.noteFrequencyHook (note), 0.0) << note;
        EXPECT_FALSE (p.noteFilterHook (note)) << note;
    }

    // Loading and unloading the image, and a restore that loads it again from its file.
    const auto image = opaltonetest::testFirmware();
    juce::TemporaryFile temp (".bin");
    ASSERT_TRUE (temp.getFile().replaceWithData (image.data(), image.size()));
    juce::String error;
    ASSERT_TRUE (p.loadRomFromFile (temp.getFile().getFullPathName(), error)) << error;
    EXPECT_FALSE (p.isTuningClientActive()) << "the firmware plays its own tuning";
    EXPECT_EQ (p.noteFrequencyHook (69), 0.0);
    juce::MemoryBlock withFirmware;
    p.getStateInformation (withFirmware);
    p.unloadRom();
    EXPECT_TRUE (p.isTuningClientActive());

    OPLTAudioProcessor restored;
    restored.setStateInformation (withFirmware.getData(), (int) withFirmware.getSize());
    ASSERT_TRUE (restored.isRomLoaded());
    EXPECT_FALSE (restored.isTuningClientActive());
}
