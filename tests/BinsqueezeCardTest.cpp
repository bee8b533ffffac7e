// The Binsqueeze card: its registration, the example patch rendered as the
// render command does (the oscillator one FFT length and one block late, at
// the size the patch saved), and a damaged card state keeping the sound.

#include "BinsqueezeTestRig.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/binsqueeze/BinsqueezeRegistration.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <tuple>

#include <gtest/gtest.h>

using namespace BinsqueezeTest;
using namespace brimvale::test;

namespace
{
// Checks the Binsqueeze card from the outside, through the module registry, saved patches and
// offline renders. The render test saves the example at a chosen FFT size, derives a second patch
// without the card from that saved file, renders both and compares them sample by sample, shifted
// by the card's latency. The state test moves a card's saved text into a second card and then
// feeds that one damaged texts, each of which has to leave the processor's state as it was.
const juce::File examplePatch()
{
    return juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/binsqueeze-card.brim");
}

// Gives null when the id is unknown, the module is not a hosted card or the card holds another
// processor. The pointer does not own the processor, so use it only while p keeps the module.
BinsqueezeAudioProcessor* cardProcessor (BrimvaleZuzaderAudioProcessor& p, int id)
{
    if (auto* instance = p.findModule (id))
        if (auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (instance->module.get()))
            return dynamic_cast<BinsqueezeAudioProcessor*> (card->getHostedProcessor().get());
    return nullptr;
}

// A failed render is reported here without stopping the test, and an unreadable file gives an
// empty vector, so callers have to check the size before indexing.
std::vector<float> renderLeft (const juce::File& patch)
{
    TemporaryFolder temp;
    brimvale::render::RenderRequest request;
    request.patch = patch;
    request.strict = true;
    request.seconds = 0.6;
    request.output = temp.folder.getChildFile ("out.wav");
    const auto result = brimvale::render::renderToFile (request);
    EXPECT_EQ (result.error, juce::String());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}

// The example as saved with the card's FFT size chosen by its parameter
// (its frame set-up left to follow later, as in a session), and the same
// patch with the oscillator wired straight to the output.
struct PatchPair
{
    juce::File withCard, withoutCard;
    // Read from the reloaded patch, so it shows the size that was saved and not the one set live.
    int cardLatency = 0;
};

// The plain patch is made from the saved card patch, so the two differ only in the card and its
// cabling, and the oscillator settings are the same in both.
PatchPair savePatches (const juce::File& folder, int sizeIndex)
{
    PatchPair pair;
    pair.withCard = folder.getChildFile ("card.brim");
    pair.withoutCard = folder.getChildFile ("plain.brim");
    {
        BrimvaleZuzaderAudioProcessor p;
        EXPECT_TRUE (p.loadPatchFile (examplePatch()));
        const int card = p.findModuleOfType ("plugin.binsqueeze");
        if (auto* processor = cardProcessor (p, card))
            setPlain (*processor, "fftSize", (float) sizeIndex);
        EXPECT_TRUE (p.savePatchFile (pair.withCard));
    }
    {
        BrimvaleZuzaderAudioProcessor p;
        EXPECT_TRUE (p.loadPatchFile (pair.withCard));
        const int card = p.findModuleOfType ("plugin.binsqueeze");
        // The latency has to be read before the card is removed.
        pair.cardLatency = p.findModule (card)->module->getLatencySamples();
        p.removeModule (card);
        p.addCable (p.findModuleOfType ("osc.basic"), "audioOut", p.findModuleOfType ("io.audioOut"), "audioIn");
        EXPECT_TRUE (p.savePatchFile (pair.withoutCard));
    }
    return pair;
}
} // namespace

TEST (BinsqueezeCard, RegistersOneCardWithItsPortsAndProcessor)
{
    // Counted over the whole registry, because a lookup by id would not reveal a second entry with
    // the same id.
    int found = 0;
    for (const auto& entry : getModuleRegistry())
        found += entry.info.id == "plugin.binsqueeze" ? 1 : 0;
    EXPECT_EQ (found, 1);
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.binsqueeze");
    ASSERT_NE (entry, nullptr);
    juce::StringArray ports;
    for (const auto& port : entry->info.ports)
        ports.add (port.id + "=" + port.name);
    EXPECT_EQ (ports.joinIntoString (", "), "audioIn=Audio In, sideIn=Side In, audioOut=Audio Out");
    EXPECT_EQ (entry->info.category, 3);

    const auto& info = brvl_binsqueeze::getBinsqueezeInfo();
    EXPECT_EQ (info.typeId, "plugin.binsqueeze");
    EXPECT_EQ (info.width, 1240);
    EXPECT_EQ (info.height, 780);
    auto processor = brimvale::plugins::createHostedProcessor ("binsqueeze", 48000.0);
    ASSERT_NE (dynamic_cast<BinsqueezeAudioProcessor*> (processor.get()), nullptr);

    auto module = createModule (getModuleRegistry(), "plugin.binsqueeze");
    // 2048 for the FFT length plus one block of 32.
    EXPECT_EQ (module->getLatencySamples(), 2080);
}

TEST (BinsqueezeCard, TheExampleRendersTheOscillatorDelayedByTheCardsLatencyAtTheSavedSize)
{
    // The first frame waits for a full FIFO, so the oscillator fades in over
    // the first N - hop samples (4x overlap) and is whole from there on.
    for (auto [sizeIndex, latency, fftSize] : { std::tuple { 2, 2080, 2048 }, { 4, 8224, 8192 } })
    {
        TemporaryFolder temp;
        const auto patches = savePatches (temp.folder, sizeIndex);
        EXPECT_EQ (patches.cardLatency, latency);
        const auto wet = renderLeft (patches.withCard);
        const auto dry = renderLeft (patches.withoutCard);
        // Equal lengths let the loop below index both renders with one bound.
        ASSERT_EQ (wet.size(), dry.size());
        ASSERT_GT (wet.size(), (size_t) latency + 10000);
        // At 2048 this is 2080 + 2048 - 512 = 3616, and at 8192 it is 8224 + 8192 - 2048 = 14368.
        // The length check above leaves at least 3856 samples to compare even at the larger size.
        const auto whole = (size_t) (latency + fftSize - fftSize / 4);
        float peak = 0.0f, worst = 0.0f, fading = 0.0f;
        for (size_t t = (size_t) latency; t < wet.size(); ++t)
        {
            // Covers the first N / 8 samples after the latency, 256 at size 2048. They have to be
            // quiet, which shows that the sound fades in and does not start at full level.
            if (t < (size_t) latency + (size_t) fftSize / 8)
                fading = std::max (fading, std::abs (wet[t]));
            if (t < whole)
                continue;
            peak = std::max (peak, std::abs (dry[t - (size_t) latency]));
            worst = std::max (worst, std::abs (wet[t] - dry[t - (size_t) latency]));
        }
        // The bounds below scale with this peak, so the dry render has to contain real sound for
        // them to mean anything.
        EXPECT_GT (peak, 0.05f) << latency;
        EXPECT_LT (worst, 1.0e-3f * peak) << latency;
        EXPECT_LT (fading, 0.2f * peak) << "the first eighth of a frame is still fading in";
        for (size_t t = 0; t < (size_t) latency; ++t)
            ASSERT_LT (std::abs (wet[t]), 1.0e-6f) << t;
    }
    // The example itself, as saved by the system.
    const auto example = renderLeft (examplePatch());
    EXPECT_FALSE (example.empty());
}

TEST (BinsqueezeCard, ADamagedCardStateKeepsTheSoundThatWasThere)
{
    auto module = createModule (getModuleRegistry(), "plugin.binsqueeze");
    // A cast to a reference throws on a wrong type, so the test ends here and does not go on with
    // a null pointer.
    auto& card = dynamic_cast<brimvale::plugins::HostedPluginModule&> (*module);
    auto& processor = dynamic_cast<BinsqueezeAudioProcessor&> (*card.getHostedProcessor());
    // Sets both a parameter and the curve, so that the saved state has to carry both kinds of
    // data.
    setPlain (processor, "downRatio", 7.5f);
    processor.setCurveRamp (0, 1024, -3.0f, -60.0f);
    const auto saved = card.saveExtraState();

    auto other = createModule (getModuleRegistry(), "plugin.binsqueeze");
    other->restoreExtraState (saved);
    EXPECT_EQ (other->saveExtraState(), saved);
    // Taken once and read after every damaged restore, so the loop relies on the card keeping this
    // same processor.
    auto& restored = dynamic_cast<BinsqueezeAudioProcessor&> (
        *dynamic_cast<brimvale::plugins::HostedPluginModule&> (*other).getHostedProcessor());
    const auto sound = stateOf (restored);
    EXPECT_EQ (sound, stateOf (processor));

    juce::MemoryOutputStream junk;
    // This text decodes properly, but its 18 bytes are no processor state; the %%% in the next one
    // is not Base64 at all. The two therefore fail at different stages.
    juce::Base64::convertToBase64 (junk, "not a state at all", 18);
    for (auto text :
         { juce::String ("w=1240;h=780;") + junk.toString(), juce::String ("w=1240;h=780;%%%"), juce::String() })
    {
        // The texts are applied one after another to the same card, so the sound has to survive
        // all of them in a row.
        other->restoreExtraState (text);
        EXPECT_EQ (stateOf (restored), sound) << text;
    }
}
