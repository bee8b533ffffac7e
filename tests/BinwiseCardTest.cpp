// The Binwise and Binspread cards: their registration and latency, the
// example patches rendered as the render command does (the oscillator one
// frame and one block late), a damaged card state keeping the sound, and
// Side In wired while the cards sound.

#include "CardRenderSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/binspread/BinspreadProcessor.h"
#include "hosted/binspread/BinspreadRegistration.h"
#include "hosted/binwise/BinwiseProcessor.h"
#include "hosted/binwise/BinwiseRegistration.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

using namespace brimvale::test;

namespace
{
// Each row drives one pass of the loops below. The id stands without the "plugin." prefix: the
// registry lookups add it, while createHostedProcessor takes the bare id.
struct CardCase
{
    const char* id;
    const char* example;
    // The processor's own latency plus one block of 32 samples: 2048 + 32 = 2080 for Binwise, 2047
    // + 32 = 2079 for Binspread.
    int cardLatency;
    float gain; // of the card's pass-through
    int width, height;
    const brimvale::plugins::HostedPluginInfo& (*info)();
};

const CardCase cards[] = {
    { "binwise", "binwise-card.brim", 2080, 1.0f, 1220, 660, brvl_binwise::getBinwiseInfo },
    { "binspread", "binspread-card.brim", 2079, 0.9995f, 960, 540, brvl_binspread::getBinspreadInfo },
};

// A render error is recorded as a failure but does not stop the caller, which still gets whatever
// was rendered; the size checks there end the test if the result is too short. Only the left
// channel is compared.
std::vector<float> renderLeft (const juce::File& patch)
{
    const auto rendered = renderHalfSecondOfA4 (patch, true, 0.6);
    EXPECT_EQ (rendered.error, juce::String());
    return rendered.left;
}
} // namespace

TEST (BinwiseCard, BothCardsRegisterOnceWithTheirPortsSizesAndLatency)
{
    for (const auto& c : cards)
    {
        const juce::String typeId = juce::String ("plugin.") + c.id;
        // Counted by hand, since findModuleType returns a single entry and so could not show that
        // an id was registered twice.
        int found = 0;
        for (const auto& entry : getModuleRegistry())
            found += entry.info.id == typeId ? 1 : 0;
        EXPECT_EQ (found, 1) << c.id;
        const auto* entry = findModuleType (getModuleRegistry(), typeId);
        ASSERT_NE (entry, nullptr) << c.id;
        // Joining the ports into one string checks their ids, names, order and number in a single
        // comparison.
        juce::StringArray ports;
        for (const auto& port : entry->info.ports)
            ports.add (port.id + "=" + port.name);
        EXPECT_EQ (ports.joinIntoString (", "), "audioIn=Audio In, sideIn=Side In, audioOut=Audio Out");
        EXPECT_EQ (entry->info.category, 3);
        const auto& info = c.info();
        EXPECT_EQ (info.typeId, typeId);
        EXPECT_EQ (info.width, c.width);
        EXPECT_EQ (info.height, c.height);
        auto processor = brimvale::plugins::createHostedProcessor (c.id, 48000.0);
        ASSERT_NE (processor, nullptr) << c.id;
        EXPECT_EQ (processor->getName().toLowerCase(), c.id);
        // Prepared, the processor reports its frame; the card adds its block.
        EXPECT_EQ (processor->getLatencySamples() + 32, c.cardLatency) << c.id;

        // Two cards hold two processors: a curve drawn in one stays there.
        auto first = createModule (getModuleRegistry(), typeId), second = createModule (getModuleRegistry(), typeId);
        // Casting to a reference throws when the module is of another type, so a wrong module type
        // fails the test here.
        auto& a = dynamic_cast<brimvale::plugins::HostedPluginModule&> (*first);
        auto& b = dynamic_cast<brimvale::plugins::HostedPluginModule&> (*second);
        ASSERT_NE (a.getHostedProcessor().get(), b.getHostedProcessor().get()) << c.id;
        // Taken before the first card is edited, so it serves both as the state the second card
        // must keep and as the one the first must leave.
        const auto untouched = b.saveExtraState();
        // The two pointer casts select the edit by type: in each pass one of them matches and the
        // other gives null and is skipped.
        if (auto* binwise = dynamic_cast<brvl_binwise::BinwiseAudioProcessor*> (a.getHostedProcessor().get()))
            binwise->setMainCurveRange (0, 500, -3.0f, -20.0f);
        if (auto* binspread = dynamic_cast<brvl_binspread::BinspreadAudioProcessor*> (a.getHostedProcessor().get()))
            binspread->setCurveRange (0, 500, 0.0f, 2.0f);
        // Without this check the next one would prove little: an edit that never reached a saved
        // state would leave both cards equal as well.
        EXPECT_NE (a.saveExtraState(), untouched) << c.id;
        EXPECT_EQ (b.saveExtraState(), untouched) << c.id;
    }
}

TEST (BinwiseCard, TheExamplesRenderTheOscillatorDelayedByTheCardsLatency)
{
    for (const auto& c : cards)
    {
        const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples").getChildFile (c.example);
        ASSERT_TRUE (example.existsAsFile()) << c.example;
        TemporaryFolder temp;
        const auto plain = temp.folder.getChildFile ("plain.brim");
        {
            // The plain patch is made from the example itself, with the card removed and the
            // oscillator cabled straight to the output, so the two renders differ by the card
            // alone.
            BrimvaleZuzaderAudioProcessor p;
            ASSERT_TRUE (p.loadPatchFile (example));
            const int card = p.findModuleOfType (juce::String ("plugin.") + c.id);
            ASSERT_GE (card, 0);
            EXPECT_EQ (p.findModule (card)->module->getLatencySamples(), c.cardLatency);
            p.removeModule (card);
            p.addCable (p.findModuleOfType ("osc.basic"), "audioOut", p.findModuleOfType ("io.audioOut"), "audioIn");
            ASSERT_TRUE (p.savePatchFile (plain));
        }
        const auto wet = renderLeft (example);
        const auto dry = renderLeft (plain);
        ASSERT_EQ (wet.size(), dry.size());
        const auto latency = (size_t) c.cardLatency;
        // Leaves more than 8400 samples for the comparison below, which starts 1600 samples after
        // the latency. A short render would otherwise pass with little or nothing compared.
        ASSERT_GT (wet.size(), latency + 10000);
        float peak = 0.0f, worst = 0.0f;
        // The effects' frames start empty, so the sound rises in over the
        // first 3N/4 samples after the latency (their own tests hold that
        // rise); from there on it is the oscillator, delayed.
        const size_t steady = latency + 3 * 2048 / 4 + 64;
        // For Binwise this starts at 2080 + 1536 + 64 = 3680, where wet[3680] is held against
        // dry[1600].
        for (size_t t = steady; t < wet.size(); ++t)
        {
            peak = std::max (peak, std::abs (dry[t - latency]));
            // The gain matters at this tolerance: leaving out Binspread's 0.9995 would alone use
            // up half of the allowed 0.001 of the peak.
            worst = std::max (worst, std::abs (wet[t] - c.gain * dry[t - latency]));
        }
        // Makes sure the oscillator really sounds, since the next bound is relative to this peak.
        EXPECT_GT (peak, 0.05f) << c.id;
        EXPECT_LT (worst, 1.0e-3f * peak) << c.id;
        // Anything audible before the latency has passed would mean the card delays by less than
        // it reports. ASSERT stops at the first such sample instead of printing thousands.
        for (size_t t = 0; t < latency; ++t)
            ASSERT_LT (std::abs (wet[t]), 1.0e-6f) << c.id << " " << t;
    }
}

TEST (BinwiseCard, ADamagedCardStateKeepsTheSoundThatWasThere)
{
    for (const auto& c : cards)
    {
        auto module = createModule (getModuleRegistry(), juce::String ("plugin.") + c.id);
        auto& card = dynamic_cast<brimvale::plugins::HostedPluginModule&> (*module);
        auto processor = card.getHostedProcessor();
        // A curve is drawn first so that the state differs from a new card's. A damaged text that
        // reset the processor to its defaults would then show up below.
        if (auto* binwise = dynamic_cast<brvl_binwise::BinwiseAudioProcessor*> (processor.get()))
            binwise->setMainCurveRange (0, 500, -3.0f, -20.0f);
        if (auto* binspread = dynamic_cast<brvl_binspread::BinspreadAudioProcessor*> (processor.get()))
            binspread->setCurveRange (0, 500, 0.0f, 2.0f);
        const auto saved = card.saveExtraState();

        auto other = createModule (getModuleRegistry(), juce::String ("plugin.") + c.id);
        other->restoreExtraState (saved);
        EXPECT_EQ (other->saveExtraState(), saved) << c.id;
        // Reads the processor's state rather than the card's text, so the comparison does not
        // depend on what the card does with the w and h fields of the damaged texts.
        const auto stateOf = [&] {
            juce::MemoryBlock block;
            dynamic_cast<brimvale::plugins::HostedPluginModule&> (*other).getHostedProcessor()->getStateInformation (
                block);
            return block;
        };
        const auto sound = stateOf();
        juce::MemoryOutputStream junk;
        // The 18 characters are encoded without the terminating zero. The result is valid Base64
        // whose decoded bytes are no state, so it gets past the decoding and has to be refused
        // later.
        juce::Base64::convertToBase64 (junk, "not a state at all", 18);
        for (auto text :
             { juce::String ("w=900;h=500;") + junk.toString(), juce::String ("w=900;h=500;%%%"), juce::String() })
        {
            // The same card takes all three texts in turn, so a change left behind by one would
            // also show after the next.
            other->restoreExtraState (text);
            EXPECT_EQ (stateOf(), sound) << c.id << " " << text;
        }
    }
}

// Wiring Side In while a card sounds prepares its processor anew with the
// side bus on: once its frames have filled again (twice the card's latency)
// it sounds as before, and everything it gives on the way is finite.
TEST (BinwiseCard, WiringSideInSoundsAgainOnceTheFramesHaveFilled)
{
    // This list is separate from the table above because it also covers a third card, which has no
    // row there.
    for (const char* id : { "binwise", "binspread", "binsqueeze" })
    {
        auto module = createModule (getModuleRegistry(), juce::String ("plugin.") + id);
        ASSERT_NE (module, nullptr) << id;
        auto& card = dynamic_cast<brimvale::plugins::HostedPluginModule&> (*module);
        card.prepare (48000.0);
        const int audioIn = module->info->getInputIndex ("audioIn");
        const int sideIn = module->info->getInputIndex ("sideIn");
        const int audioOut = module->info->getOutputIndex ("audioOut");
        ASSERT_GE (sideIn, 0) << id;
        std::vector<StereoFrame> in ((size_t) module->info->getNumInputs()),
            out ((size_t) module->info->getNumOutputs());
        // Counts on across all calls of run, so the sine has no phase jump and the blocks of 32
        // stay aligned even after a run whose length is no multiple of 32, such as 2 * 2079 + 32 =
        // 4190.
        int t = 0;
        // Returns the RMS level of the left output and checks every sample on the way, so even the
        // calls whose result is dropped test for finite output.
        const auto run = [&] (int samples) {
            double sum = 0.0;
            for (int i = 0; i < samples; ++i, ++t)
            {
                const float x = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * t / 48000.0);
                in[(size_t) audioIn] = { x, x };
                // Side In carries silence throughout; what changes later is only that it counts as
                // wired.
                in[(size_t) sideIn] = {};
                if (t % 32 == 0)
                    module->beginBlock();
                module->process (in.data(), out.data());
                const auto y = out[(size_t) audioOut];
                EXPECT_TRUE (std::isfinite (y.left) && std::isfinite (y.right)) << id;
                sum += (double) y.left * y.left;
            }
            return std::sqrt (sum / samples);
        };
        // Lets the latency and the rise pass before the level is measured; for Binwise they take
        // 2080 + 1536 = 3616 samples.
        run (8192);
        const double before = run (1024);
        ASSERT_GT (before, 0.01) << id;

        // No patch or cable exists here, so the test sets the connection flag and switches the
        // side input on itself, in the middle of the sound.
        module->inputConnected[sideIn] = true;
        card.setSideInputEnabled (true);
        ASSERT_GT (card.getSideChannelsInUse(), 0) << id;
        run (2 * card.getLatencySamples() + 32);
        // Half the earlier level is a wide margin: the check is for a card that falls silent, not
        // for an exact level.
        EXPECT_GT (run (1024), 0.5 * before) << id << ": the card stayed silent after Side In was wired";
    }
}
