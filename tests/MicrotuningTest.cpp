#include "engine/Microtuning.h"
#include "FakeMtsMasterControl.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
double et (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

struct MicrotuningClientDeleter
{
    void operator() (MtsClient* c) const { destroyMtsClient (c); }
};
using ClientPtr = std::unique_ptr<MtsClient, MicrotuningClientDeleter>;

// A binding to the fake master with a client of it, the master running.
class MicrotuningWithMaster : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (fake.ready());
        ASSERT_TRUE (binding.isLoaded());
        client.reset (createMtsClient (binding));
        fake.setRunning (true);
    }

    brimvale::test::FakeMaster fake { brimvale::test::fakeMasterPath() };
    MtsLibrary binding { brimvale::test::fakeMasterPath() };
    ClientPtr client;
};

TEST (Microtuning, WithoutLibraryEverythingIsEqualTemperament)
{
    // The test runner points the shared binding at a file that does not exist.
    refreshMtsMaster();
    EXPECT_FALSE (hasMtsMaster());
    EXPECT_FALSE (getMtsLibrary().isLoaded());
    EXPECT_DOUBLE_EQ (noteToFrequency (69.0), 440.0);
    EXPECT_DOUBLE_EQ (noteToFrequency (60.5), 440.0 * std::pow (2.0, -8.5 / 12.0));
    EXPECT_DOUBLE_EQ (noteToFrequency (-30.0), et (-30.0));
    EXPECT_DOUBLE_EQ (noteToFrequency (200.0), et (200.0));
    for (int note : { -1, 0, 60, 127, 128 })
        EXPECT_FALSE (shouldFilterNote (note)) << note;
    EXPECT_TRUE (getMtsScaleName().isEmpty());

    // The client of an empty binding answers from its own table.
    const auto& client = mtsClient();
    EXPECT_DOUBLE_EQ (mtsClientNoteFrequency (&client, 69), 440.0);
    EXPECT_EQ (mtsClientScaleName (&client), "12-TET");
    EXPECT_FALSE (mtsClientShouldFilterNote (&client, 60));
}

TEST (Microtuning, LoaderRefusesAnythingButAnExistingAbsolutePath)
{
    const brimvale::test::TemporaryFolder temp;
    const auto notALibrary = temp.folder.getChildFile ("libMTS.so");
    notALibrary.replaceWithText ("this is not a shared library");

    for (const juce::String path :
         { juce::String(), juce::String ("libMTS.so"), juce::String ("./libMTS.so"), juce::String ("~/libMTS.so"),
           temp.folder.getChildFile ("missing.so").getFullPathName(), temp.folder.getFullPathName(),
           notALibrary.getFullPathName() })
    {
        const MtsLibrary binding (path);
        EXPECT_FALSE (binding.isLoaded()) << path;
        EXPECT_FALSE (binding.masterRunning()) << path;
        EXPECT_EQ (binding.getTuningTable(), nullptr) << path;
    }

    // A relative path is never stored for the shared binding either.
    EXPECT_FALSE (setMtsLibraryPath ("libMTS.so"));
    EXPECT_FALSE (setMtsLibraryPath (""));
    EXPECT_TRUE (getMtsLibraryPath().startsWithChar ('/'));
}

TEST (Microtuning, NoClientAndNoMasterFallBackToEqualTemperament)
{
    EXPECT_DOUBLE_EQ (mtsClientNoteFrequency (nullptr, 69), 440.0);
    EXPECT_DOUBLE_EQ (mtsClientNoteFrequency (nullptr, 69 + 128), 440.0);
    EXPECT_DOUBLE_EQ (mtsClientNoteFrequency (nullptr, 69 - 128), 440.0);
    EXPECT_DOUBLE_EQ (mtsClientNoteFrequency (nullptr, -1), et (127));
    EXPECT_FALSE (mtsClientShouldFilterNote (nullptr, 60));
    EXPECT_TRUE (mtsClientScaleName (nullptr).isEmpty());
    EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (nullptr, 60.5), et (60.5));
}

TEST_F (MicrotuningWithMaster, WholeAndFractionalNotesFollowTheMaster)
{
    EXPECT_EQ (fake.clientCount(), 1);
    const double e60 = 1060.0, e61 = 1061.0;
    EXPECT_DOUBLE_EQ (mtsClientNoteFrequency (client.get(), 60), e60);
    EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 60.0), e60);
    EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 60.25), e60 * std::pow (e61 / e60, 0.25));

    // Outside 0..127: extrapolated from the edge entries at 12 notes per octave.
    EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), -0.5), 1000.0 * std::pow (2.0, -0.5 / 12.0));
    EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 127.5), 1127.0 * std::pow (2.0, 0.5 / 12.0));
    EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 130.0), 1127.0 * std::pow (2.0, 3.0 / 12.0));
    EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 1.0e12), et (1.0e12));
    EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), -1.0e12), 0.0);
    EXPECT_TRUE (std::isnan (mtsClientTunedFrequency (client.get(), std::nan (""))));

    // Whole note numbers wrap into 0..127, negative ones included.
    EXPECT_DOUBLE_EQ (mtsClientNoteFrequency (client.get(), 128 + 5), 1005.0);
    EXPECT_DOUBLE_EQ (mtsClientNoteFrequency (client.get(), -1), 1127.0);
    EXPECT_DOUBLE_EQ (mtsClientNoteFrequency (client.get(), -128), 1000.0);

    // The table belongs to the master and is read live.
    fake.setFrequency (60, 2000.0);
    EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 60.0), 2000.0);
}

// Between two notes a master's entry that is no positive number gives equal
// temperament; a whole note, or one beyond the table's ends, takes the
// master's entry as it stands, unless it is no finite number (which would
// silence the patch and cut every note).
TEST_F (MicrotuningWithMaster, TableEntriesTheMasterCannotMean)
{
    for (double bad : { 0.0, -5.0, std::nan (""), HUGE_VAL, -HUGE_VAL })
    {
        const bool finite = std::isfinite (bad);
        fake.setFrequency (61, bad);
        EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 60.5), et (60.5)) << bad;
        EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 61.0), finite ? bad : et (61.0)) << bad;
        EXPECT_DOUBLE_EQ (mtsClientNoteFrequency (client.get(), 61), finite ? bad : et (61)) << bad;
        EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 60.0), 1060.0) << bad;

        fake.setFrequency (0, bad);
        EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), -3.0),
                          finite ? bad * std::pow (2.0, -3.0 / 12.0) : et (-3.0))
            << bad;
        fake.setFrequency (127, bad);
        EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 140.0),
                          finite ? bad * std::pow (2.0, 13.0 / 12.0) : et (140.0))
            << bad;
        fake.reset();
        fake.setRunning (true);
    }
}

TEST_F (MicrotuningWithMaster, MasterStoppingMeansEqualTemperamentAndTwelveTet)
{
    EXPECT_TRUE (binding.masterRunning());
    EXPECT_EQ (mtsClientScaleName (client.get()), "Fake Scale");

    fake.setRunning (false);
    EXPECT_FALSE (binding.masterRunning());
    EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 60.0), et (60.0));
    EXPECT_EQ (mtsClientScaleName (client.get()), "12-TET");
    fake.setFiltered (60, true);
    EXPECT_FALSE (mtsClientShouldFilterNote (client.get(), 60));
}

TEST_F (MicrotuningWithMaster, FilterQueriesCarryNoChannelAndStayInRange)
{
    fake.setFiltered (60, true);
    EXPECT_TRUE (mtsClientShouldFilterNote (client.get(), 60));
    EXPECT_EQ (fake.lastFilterChannel(), -1);
    EXPECT_FALSE (mtsClientShouldFilterNote (client.get(), 61));
    EXPECT_TRUE (mtsClientShouldFilterNote (client.get(), 60 + 128));
    EXPECT_TRUE (mtsClientShouldFilterNote (client.get(), 60 - 128));
}

TEST_F (MicrotuningWithMaster, ScaleNameIsCappedAndDecodedAsUtf8)
{
    const juce::String expected = juce::String::fromUTF8 ("Just \xc3\xa9t\xc3\xa9 \xe2\x99\xaf");
    const char utf8[] = "Just \xc3\xa9t\xc3\xa9 \xe2\x99\xaf";
    fake.setScaleName (utf8, (int) sizeof (utf8) - 1);
    EXPECT_EQ (mtsClientScaleName (client.get()), expected);

    // Malformed bytes become replacement characters; every other character
    // is the master's, control characters too.
    const char broken[] = "A\xff"
                          "B\xc3"
                          "C\xed\xa0\x80"
                          "D\x01\n\xe2\x99";
    fake.setScaleName (broken, (int) sizeof (broken) - 1);
    const auto decoded = mtsClientScaleName (client.get());
    EXPECT_TRUE (decoded.startsWith (juce::String::fromUTF8 ("A\xef\xbf\xbd"
                                                             "B\xef\xbf\xbd"
                                                             "C")))
        << decoded;
    EXPECT_TRUE (decoded.contains ("D\x01\n")) << decoded;

    // A name longer than the cap is cut there, never read beyond.
    const std::string longName (900, 'x');
    fake.setScaleName (longName.c_str(), (int) longName.size());
    EXPECT_EQ (mtsClientScaleName (client.get()).length(), maxScaleNameBytes);

    fake.setScaleName (nullptr, 0);
    EXPECT_TRUE (mtsClientScaleName (client.get()).isEmpty());
}

TEST_F (MicrotuningWithMaster, ClientsRegisterAndDeregister)
{
    {
        ClientPtr second (createMtsClient (binding));
        EXPECT_EQ (fake.clientCount(), 2);
    }
    EXPECT_EQ (fake.clientCount(), 1);
    client.reset();
    EXPECT_EQ (fake.clientCount(), 0);
}

TEST (Microtuning, MissingFunctionsLeaveEqualTemperament)
{
    brimvale::test::FakeMaster fake (brimvale::test::partialFakeMasterPath());
    ASSERT_TRUE (fake.ready());
    fake.setRunning (true);

    const MtsLibrary binding (brimvale::test::partialFakeMasterPath());
    ASSERT_TRUE (binding.isLoaded());
    EXPECT_NE (binding.getTuningTable(), nullptr);
    EXPECT_FALSE (binding.masterRunning());

    ClientPtr client (createMtsClient (binding));
    EXPECT_DOUBLE_EQ (mtsClientTunedFrequency (client.get(), 60.0), et (60.0));
    EXPECT_EQ (mtsClientScaleName (client.get()), "12-TET");
    fake.setFiltered (60, true);
    EXPECT_FALSE (mtsClientShouldFilterNote (client.get(), 60));
}

// The shared binding is made once per process, so this runs in a child process
// of its own: it sets the library path, binds lazily on the first refresh and
// exits normally (which also tears the client and the library down in order).
TEST (MicrotuningDeathTest, SharedBindingLoadsTheConfiguredMasterLazily)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            brimvale::test::FakeMaster fake (brimvale::test::fakeMasterPath());
            fake.setRunning (true);
            bool ok = fake.ready() && setMtsLibraryPath (brimvale::test::fakeMasterPath()) && fake.clientCount() == 0;
            ok = ok && ! hasMtsMaster() && noteToFrequency (60.0) == et (60.0);
            refreshMtsMaster();
            ok = ok && ! setMtsLibraryPath (brimvale::test::fakeMasterPath()) && hasMtsMaster()
                 && fake.clientCount() == 1;
            ok = ok && noteToFrequency (60.0) == 1060.0 && getMtsScaleName() == "Fake Scale";
            fake.setFiltered (64, true);
            ok = ok && shouldFilterNote (64) && ! shouldFilterNote (64 + 128) && ! shouldFilterNote (-64);

            // The flag keeps its value until the next refresh.
            fake.setRunning (false);
            ok = ok && hasMtsMaster() && getMtsScaleName() == "12-TET";
            refreshMtsMaster();
            ok = ok && ! hasMtsMaster() && getMtsScaleName().isEmpty() && noteToFrequency (60.0) == et (60.0);
            std::exit (ok ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

} // namespace
