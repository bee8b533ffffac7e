// Grovelet's field card: its Load Samples dialog fills the field with the
// chosen files (several at once, appended in the dialog's order), a held key
// plays what they hold, and Clear empties the field, the sound and the saved
// pool at once.

#include "ConditionWait.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "engine/ModuleRegistry.h"
#include "engine/SampleArchive.h"
#include "hosted/grovelet/GroveletField.h"

#include <cmath>
#include <vector>

using namespace brimvale::test;

namespace grovelet_field_card
{
constexpr double rate = 48000.0;

juce::FileChooserDialogBox* openDialog (const juce::String& title)
{
    auto* box = onDesktop<juce::FileChooserDialogBox> (title);
    return box != nullptr && box->isCurrentlyModal() ? box : nullptr;
}

// Presses Load, picks rows first..last of `folder` in the dialog and opens
// them; returns once the field holds `expected` samples.
::testing::AssertionResult loadThroughTheDialog (brvl_grovelet::GroveletModule& field, const juce::File& folder,
                                                 int firstRow, int lastRow, int expected)
{
    field.buttonPressed ("load");
    auto* box = openDialog ("Load samples into the field");
    if (box == nullptr)
        return ::testing::AssertionFailure() << "no dialog titled \"Load samples into the field\"";
    auto* browser = findChild<juce::FileBrowserComponent> (*box);
    if (browser == nullptr)
        return ::testing::AssertionFailure() << "no file browser";
    browser->setRoot (folder);
    auto* list = dynamic_cast<juce::ListBox*> (browser->getDisplayComponent());
    if (list == nullptr)
        return ::testing::AssertionFailure() << "no file list";
    if (! runMessagesUntil ([&] { return list->getModel()->getNumRows() >= lastRow + 1; }))
        return ::testing::AssertionFailure() << "the folder was never listed";
    list->updateContent();
    list->selectRangeOfRows (firstRow, lastRow);
    auto* open = buttonNamed (*box, "Open");
    if (open == nullptr)
        return ::testing::AssertionFailure() << "no Open button";
    open->triggerClick();
    auto* g = field.getGrovelet();
    if (! runMessagesUntil ([&] { return g->getSampleCount() == expected; }))
        return ::testing::AssertionFailure() << "the field holds " << g->getSampleCount() << " samples";
    return ::testing::AssertionSuccess();
}

juce::XmlElement* samplePaths (brvl_grovelet::GroveletAudioProcessor& g, std::unique_ptr<juce::XmlElement>& holder)
{
    juce::MemoryBlock state;
    g.getStateInformation (state);
    holder = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    return holder != nullptr ? holder->getChildByName ("SAMPLE_PATHS") : nullptr;
}

// `frames` frames of the card's stereo output.
std::vector<StereoFrame> play (brimvale::SynthModule& card, int frames)
{
    std::vector<StereoFrame> in (4), out (4), played;
    for (int i = 0; i < frames; ++i)
    {
        card.process (in.data(), out.data());
        played.push_back (out[0]);
    }
    return played;
}

TEST (GroveletFieldCard, LoadFillsTheFieldAndClearEmptiesItsSoundAndSavedPool)
{
    BRIMVALE_NEEDS_DISPLAY ("file dialogs are opened");
    TemporaryFolder temp;
    // a.wav: mono, 48 kHz, 4800 frames of a 440 Hz cosine; b.wav: stereo, 44.1 kHz, 2205 frames.
    std::vector<juce::int16> a (4800), bl (2205), br (2205);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = (juce::int16) std::lround (16000.0 * std::cos (juce::MathConstants<double>::twoPi * 440.0 * (double) i / rate));
    for (size_t i = 0; i < bl.size(); ++i)
    {
        bl[i] = (juce::int16) (i % 100);
        br[i] = (juce::int16) -(juce::int16) (i % 50);
    }
    const auto aBytes = writeWavBytes ({ a.data() }, (juce::int64) a.size(), 16, false, 48000);
    const auto bBytes = writeWavBytes ({ bl.data(), br.data() }, (juce::int64) bl.size(), 16, false, 44100);
    const auto aFile = temp.folder.getChildFile ("a.wav"), bFile = temp.folder.getChildFile ("b.wav");
    ASSERT_TRUE (aFile.replaceWithData (aBytes.getData(), aBytes.getSize()));
    ASSERT_TRUE (bFile.replaceWithData (bBytes.getData(), bBytes.getSize()));

    auto made = createModule (getModuleRegistry(), "plugin.grovelet.field");
    auto* field = dynamic_cast<brvl_grovelet::GroveletModule*> (made.get());
    ASSERT_NE (field, nullptr);
    auto* g = field->getGrovelet();
    ASSERT_NE (g, nullptr);
    field->prepare (rate);
    EXPECT_FALSE (field->hasEmbeddedSample());

    // One file: a held key plays it as the file holds it, at the centre's
    // equal-power gain of 0.7071 on both sides.
    ASSERT_TRUE (loadThroughTheDialog (*field, temp.folder, 0, 0, 1));
    field->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    const auto heard = play (*field, 64 + 4800);
    size_t first = 0;
    while (first < heard.size() && heard[first].left == 0.0f)
        ++first;
    ASSERT_LE (first, (size_t) 64);
    for (size_t j = 0; j + first < heard.size() && j < a.size(); ++j)
    {
        const float x = (float) a[j] / 32768.0f;
        ASSERT_NEAR (heard[first + j].left, x * 0.7071f, 1e-4f) << j;
        ASSERT_NEAR (heard[first + j].right, x * 0.7071f, 1e-4f) << j;
    }

    // Two files at once go after it, in the dialog's order, each as read.
    ASSERT_TRUE (loadThroughTheDialog (*field, temp.folder, 0, 1, 3));
    {
        const auto pool = g->getPool();
        ASSERT_EQ (pool->samples.size(), 3u);
        EXPECT_EQ (pool->samples[0].path, aFile.getFullPathName());
        EXPECT_EQ (pool->samples[1].path, aFile.getFullPathName());
        EXPECT_EQ (pool->samples[2].path, bFile.getFullPathName());
        const auto& b = *pool->samples[2].buffer;
        ASSERT_EQ (b.getNumChannels(), 2);
        ASSERT_EQ (b.getNumSamples(), 2205);
        EXPECT_EQ (pool->samples[2].sampleRate, 44100.0);
        EXPECT_EQ (b.getSample (0, 99), 99.0f / 32768.0f);
        EXPECT_EQ (b.getSample (1, 49), -49.0f / 32768.0f);
    }
    std::unique_ptr<juce::XmlElement> xml;
    auto* paths = samplePaths (*g, xml);
    ASSERT_NE (paths, nullptr);
    ASSERT_EQ (paths->getNumChildElements(), 3);
    EXPECT_EQ (paths->getChildElement (2)->getStringAttribute ("v"), bFile.getFullPathName());
    EXPECT_EQ (paths->getChildElement (2)->getStringAttribute ("frames"), "2205");
    EXPECT_EQ (paths->getChildElement (2)->getStringAttribute ("channels"), "2");
    EXPECT_EQ (paths->getChildElement (2)->getStringAttribute ("rate"), "44100");
    EXPECT_EQ (paths->getChildElement (0)->getStringAttribute ("channels"), "1");
    EXPECT_EQ (paths->getChildElement (0)->getStringAttribute ("rate"), "48000");
    double carriedRate = 0.0;
    const auto carried = field->getEmbeddedSample (&carriedRate);
    ASSERT_NE (carried, nullptr);
    EXPECT_EQ (carried->getNumSamples(), 4800 + 4800 + 2205);

    // Clear, with the key still held and its echo filling: the field, the
    // sound (echo included) and the saved pool are empty at once. The held
    // key's voice is gone too, so a sample loaded again stays silent until a
    // new key.
    field->setParameter ("delayProb", 1.0f);
    const auto before = play (*field, 9600);
    EXPECT_GT (std::abs (before.back().left) + std::abs (before[before.size() - 100].left), 0.0f);
    field->buttonPressed ("clear");
    EXPECT_EQ (g->getSampleCount(), 0);
    EXPECT_FALSE (field->hasEmbeddedSample());
    paths = samplePaths (*g, xml);
    ASSERT_NE (paths, nullptr);
    EXPECT_EQ (paths->getNumChildElements(), 0);
    const auto after = play (*field, 64 + 48000);
    for (size_t i = 64; i < after.size(); ++i)
        ASSERT_TRUE (after[i].left == 0.0f && after[i].right == 0.0f) << i;
    ASSERT_TRUE (loadThroughTheDialog (*field, temp.folder, 0, 0, 1));
    const auto reloaded = play (*field, 9600);
    for (size_t i = 0; i < reloaded.size(); ++i)
        ASSERT_TRUE (reloaded[i].left == 0.0f && reloaded[i].right == 0.0f) << i;

    // Clear leaves the descriptors of the last restored state: the patch's
    // carried audio rebuilds the same pool after it as before it.
    juce::MemoryBlock state;
    {
        juce::XmlElement root ("STATE");
        auto* list = root.createNewChildElement ("SAMPLE_PATHS");
        auto* e = list->createNewChildElement ("PATH");
        e->setAttribute ("v", temp.folder.getChildFile ("gone.wav").getFullPathName());
        e->setAttribute ("frames", 100);
        e->setAttribute ("channels", 1);
        e->setAttribute ("rate", "22050");
        juce::AudioProcessor::copyXmlToBinary (root, state);
    }
    g->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (g->getSampleCount(), 0);
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, 100);
    audio->clear();
    audio->setSample (0, 7, 0.25f);
    field->setEmbeddedSample (audio, 48000.0);
    ASSERT_EQ (g->getSampleCount(), 1);
    field->buttonPressed ("clear");
    ASSERT_EQ (g->getSampleCount(), 0);
    field->setEmbeddedSample (audio, 48000.0);
    ASSERT_EQ (g->getSampleCount(), 1);
    EXPECT_EQ (g->getPool()->samples[0].sampleRate, 22050.0);
    EXPECT_EQ (g->getPool()->samples[0].buffer->getSample (0, 7), 0.25f);
}
} // namespace grovelet_field_card
