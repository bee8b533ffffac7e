// The example patch holding a Stormhold card, rendered as the render command
// does with --strict: an A4 at 440 Hz on both sides, finite, silent again
// after its release; and the same patch from another computer, naming
// folders there, rendered by the render command.

#include "CardRenderSupport.h"
#include "RenderCommand.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

using namespace brimvale::test;

TEST (StormholdCardRender, TheExamplePatchPlaysA4At440HzStrictly)
{
    const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/stormhold-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    {
        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (example));
        EXPECT_GE (loaded.findModuleOfType ("plugin.stormhold"), 0);
        EXPECT_TRUE (loaded.getLastLoadReport().isEmpty());
    }

    const auto rendered = renderHalfSecondOfA4 (example, true, 1.0);
    ASSERT_EQ (rendered.error, juce::String());
    ASSERT_FALSE (rendered.right.empty()) << "a stereo file";
    for (const auto* sidePointer : { &rendered.left, &rendered.right })
    {
        const auto& side = *sidePointer;
        const int c = sidePointer == &rendered.left ? 0 : 1;
        for (float s : side)
            ASSERT_TRUE (std::isfinite (s));
        const std::vector<float> held (side.begin() + 4800, side.begin() + 21600);
        EXPECT_GT (peakOf (held), 0.05f) << c;
        EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 1.0) << c;
        EXPECT_LT (peakOf (side, (size_t) (0.8 * rendered.sampleRate)), 1.0e-4f) << "the release has ended";
    }
}

// The example patch as it came from another computer: its Stormhold card's
// state names a wavetable folder of the process's own files, of the devices
// or of named pipes, and the device /dev/zero as its last file. The render
// command renders it and ends as it does for the example: the card keeps no
// folder it was not given here, and nothing of those folders is walked.
TEST (StormholdCardRender, APatchNamingFoldersOfAnotherComputerRendersWithoutWalkingThem)
{
    const auto tool = renderCommand();
    if (tool == juce::File())
        GTEST_SKIP() << "the render command is not built next to the tests";
    const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/stormhold-card.brim");
    juce::ZipFile zip (example);
    std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (zip.getIndexOfFileName ("patch.xml")));
    ASSERT_NE (entry, nullptr);
    const auto text = entry->readEntireStreamAsString();
    ASSERT_TRUE (text.contains ("folder=\"\" presetFile=\"\"")) << "the example's state is written as it was";

    TemporaryFolder scratch;
    const auto pipes = scratch.folder.getChildFile ("Pipes");
    ASSERT_TRUE (pipes.getChildFile ("Deeper").createDirectory());
    for (const char* name : { "va-pwm.wav", "Deeper/acid.wav", "frozen.flac" })
        ASSERT_EQ (::mkfifo (pipes.getChildFile (name).getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto& folder : { juce::String ("/proc/self"), juce::String ("/dev"), pipes.getFullPathName() })
    {
        const auto hostile = text.replace ("folder=\"\" presetFile=\"\"", "folder=\"" + folder + "\" presetFile=\"/dev/zero\"")
                                 .replace ("fromImport=\"0\"", "fromImport=\"1\"");
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (hostile.toRawUTF8(), hostile.getNumBytesAsUTF8(), true), 6,
                          "patch.xml", juce::Time());
        const auto patch = scratch.folder.getChildFile ("elsewhere.brim");
        {
            patch.deleteFile();
            juce::FileOutputStream out (patch);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (builder.writeToStream (out, nullptr));
        }

        {
            BrimvaleZuzaderAudioProcessor loaded;
            ASSERT_TRUE (loaded.loadPatchFile (patch)) << folder;
            auto* instance = loaded.findModule (loaded.findModuleOfType ("plugin.stormhold"));
            ASSERT_NE (instance, nullptr);
            auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get());
            ASSERT_NE (card, nullptr);
            auto* stormhold = dynamic_cast<brvl_stormhold::StormholdProcessor*> (card->getHostedProcessor().get());
            ASSERT_NE (stormhold, nullptr);
            EXPECT_NE (stormhold->wavetableFolder, folder);
            EXPECT_EQ (stormhold->presetFile, "/dev/zero") << "kept as the state gave it";
            EXPECT_FALSE (stormhold->canExportSound());
        }

        const auto out = scratch.folder.getChildFile ("out.wav");
        const auto errors = scratch.folder.getChildFile ("errors.txt");
        out.deleteFile();
        const auto started = std::chrono::steady_clock::now();
        const auto pid = spawnProgram ({ tool.getFullPathName().toStdString(), patch.getFullPathName().toStdString(),
                                         out.getFullPathName().toStdString(), "--seconds", "3" },
                                       errors);
        ASSERT_NE (pid, 0);
        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        std::printf ("[ measured ] %s: render of 3 s took %.2f s\n", folder.toRawUTF8(),
                     std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << errors.loadFileAsString();
        EXPECT_TRUE (out.existsAsFile()) << folder;
    }
}
