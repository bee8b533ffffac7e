// Opaltone's tuning hooks: what the native engine hears from a tuning master
// through the processor's own client, and that it hears nothing while no
// master runs.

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

TEST (OpaltoneTuningHooks, TheMasterIsHeardWhileItRuns)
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
        int note;
        double frequency;
        bool filtered;
    };
    const Case cases[] = {
        { "A4 from the master", client.get(), 69, 445.0, false },
        { "the note's low byte: 325 is 69", client.get(), 325, 445.0, false },
        { "a filtered note", client.get(), 60, 1060.0, true },
        { "its low byte too", client.get(), 60 + 256, 1060.0, true },
        { "no client", nullptr, 69, 0.0, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (OPLTAudioProcessor::tuningFrequencyFor (c.client, c.note), c.frequency) << c.what;
        EXPECT_EQ (OPLTAudioProcessor::tuningFiltersFor (c.client, c.note), c.filtered) << c.what;
    }

    // A master that stops leaves the engine's own table (0) and filters nothing.
    fake.setRunning (false);
    EXPECT_EQ (OPLTAudioProcessor::tuningFrequencyFor (client.get(), 69), 0.0);
    EXPECT_FALSE (OPLTAudioProcessor::tuningFiltersFor (client.get(), 60));

    // A library that is not there answers nothing either.
    MtsLibrary missing { "/nonexistent/tuning-library.so" };
    ClientPtr orphan (createMtsClient (missing));
    EXPECT_EQ (OPLTAudioProcessor::tuningFrequencyFor (orphan.get(), 69), 0.0);
    EXPECT_FALSE (OPLTAudioProcessor::tuningFiltersFor (orphan.get(), 60));
    client.reset();
    fake.reset();
}

TEST (OpaltoneTuningHooks, WithoutAMasterTheHooksAreNeutralWithOrWithoutFirmware)
{
    // The test run binds no tuning library: the hooks give the neutral answers.
    OPLTAudioProcessor p;
    auto neutral = [&p] {
        for (int note : { 0, 60, 69, 127, 325 })
            if (p.noteFrequencyHook (note) != 0.0 || p.noteFilterHook (note))
                return false;
        return true;
    };
    EXPECT_TRUE (neutral());

    const auto image = opaltonetest::testFirmware();
    juce::TemporaryFile temp (".bin");
    ASSERT_TRUE (temp.getFile().replaceWithData (image.data(), image.size()));
    juce::String error;
    ASSERT_TRUE (p.loadRomFromFile (temp.getFile().getFullPathName(), error)) << error;
    EXPECT_TRUE (neutral());
    p.unloadRom();
    EXPECT_TRUE (neutral());
}
