// A Quillon card taken apart into its stage modules: which cards and cables
// a preset gives, where they sit, the values they take over, and the card and
// its split playing the same A4 through the render command.

#include "CardRenderSupport.h"
#include "SplitTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/modules/QuillonOscModule.h"
#include "hosted/quillon/modules/QuillonSplit.h"
#include "hosted/quillon/modules/QuillonVoiceModules.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/PatchPlacer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace brvl_quillon;
using namespace brimvale::test;

namespace
{
// The seed takes the slot number, so slot 5 gets 0x5eed0005 and its wave differs from slot 0's. A
// failed ASSERT leaves only this helper, and the calling test runs on with the slot unfilled.
void fillSeededWave (QuillonAudioProcessor& q, int slot)
{
    juce::String status;
    ASSERT_TRUE (q.generateTranswave (slot, 0x5eed0000u + (std::uint64_t) slot, 8, 2048, status, 0)) << status;
}

// Splits the preset of `source` into a patch while it is constructed. The lambda holds `source` by
// reference, so the processor must be declared before the split. Tests set parameters first,
// because the cards take over the values as they stand at that moment.
struct QuillonSplitSplit : brimvale::test::SplitPatch
{
    explicit QuillonSplitSplit (juce::AudioProcessor& source)
        : SplitPatch ("plugin.quillon.", { 100, 50 },
                      [&source] (auto& patch, juce::Point<int> at) { return splitQuillonPreset (patch, source, at); })
    {
    }
};

// Sounds are counted from 0 here, so { 0, 2 } means Sounds 1 and 3.
void setSoundsOn (QuillonAudioProcessor& q, std::initializer_list<int> on)
{
    // Writes all the switches, off as well as on: Sound 1 is on in a fresh processor, and a list
    // such as { 1, 3 } has to turn it off.
    for (int s = 0; s < numSounds; ++s)
        q.setParameterValue ("soundOn" + juce::String (s), std::find (on.begin(), on.end(), s) != on.end() ? 1.0f : 0.0f);
}

// The pitch of a held tone from its autocorrelation: the lag between 2 and
// 0.66 ms of the strongest match, refined between its neighbours.
double periodicityFrequency (const std::vector<float>& x, double sampleRate)
{
    // At 48 kHz the lags run from 32 to 192. One period of 440 Hz is 109.1 samples and two are
    // 218.2, so the equally strong match at two periods lies outside the search and cannot be
    // taken for the pitch.
    const int minLag = (int) (sampleRate / 1500.0), maxLag = (int) (sampleRate / 250.0);
    // Leaves room for the largest lag: the last i plus maxLag + 1 is the last sample of x. Each
    // lag sums the same number of products, which keeps the sums comparable. The subtraction is
    // unsigned, so x must hold more than maxLag + 1 samples.
    const size_t n = x.size() - (size_t) maxLag - 1;
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    // One lag more at each end than the search uses, so that the best lag has both neighbours even
    // when it lies on the edge of the range.
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
        for (size_t i = 0; i < n; ++i)
            r[(size_t) lag] += (double) x[i] * x[i + (size_t) lag];
    // The strict comparison below keeps the shorter lag when two match equally well.
    int best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[(size_t) lag] > r[(size_t) best])
            best = lag;
    const double a = r[(size_t) best - 1], b = r[(size_t) best], c = r[(size_t) best + 1];
    // The peak of the parabola through the three points, as an offset from `best`. With a = 9, b =
    // 10 and c = 9.5 it is -0.25 / -1.5 = 0.17, towards the larger neighbour. Without it the
    // result moves in steps: lags 109 and 110 are 440.4 and 436.4 Hz at 48 kHz. Three equal or
    // collinear points would divide by zero and get no shift.
    const double shift = (a - 2.0 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
    return sampleRate / ((double) best + shift);
}
} // namespace

TEST (QuillonSplit, SoundsGiveTheirCardsCablesAndBands)
{
    struct Case
    {
        std::initializer_list<int> sounds;
        float ring;
        int modules, cables, voices;
    };
    // Four cards are shared (Bus, Insert, Reverb, Output) and each Sound that is on adds five: a
    // Voice, two Osc and two Filter. That gives 4 + 5 = 9 and 4 + 10 = 14. The cables grow by 14 a
    // Sound from 5 shared ones: 19 and 33. A Ring card adds one module and six cables net.
    const Case cases[] = {
        { { 0 }, 0.0f, 9, 19, 1 },
        { { 0 }, 0.5f, 10, 25, 1 },
        { { 0, 2 }, 0.0f, 14, 33, 2 },
        { { 1, 3 }, 0.0f, 14, 33, 2 },
    };
    for (const auto& c : cases)
    {
        QuillonAudioProcessor source;
        fillSeededWave (source, 0);
        setSoundsOn (source, c.sounds);
        for (int s : c.sounds)
        {
            // Selects the Sound that the next write goes to, so it must come before the ringMod
            // value.
            source.setEditSound (s);
            source.setParameterValue ("ringMod", c.ring);
        }
        source.setEditSound (0);
        QuillonSplitSplit split (source);
        const juce::String label = "sounds " + juce::String ((int) c.sounds.size()) + " ring " + juce::String (c.ring);
        EXPECT_EQ ((int) split.added.size(), c.modules) << label;
        EXPECT_EQ ((int) split.patch.cables.size(), c.cables) << label;
        const auto voices = split.of ("voice");
        ASSERT_EQ ((int) voices.size(), c.voices) << label;
        // Bands are stacked in the order of the Sounds that are on, without gaps for those that
        // are off: with { 1, 3 } the second band holds Sound 4 and sits one band height down, not
        // three.
        for (size_t band = 0; band < voices.size(); ++band)
        {
            EXPECT_EQ (split.at (voices[band]), juce::Point<int> (0, (int) band * quillonSplitBandHeight)) << label;
            EXPECT_EQ (split.value (voices[band], "sound"), (float) *(c.sounds.begin() + band)) << label;
        }
        // The shared cards keep these places whether there are one or two bands.
        EXPECT_EQ (split.at (split.one ("bus")), juce::Point<int> (1300, 200));
        EXPECT_EQ (split.at (split.one ("insert")), juce::Point<int> (1650, 0));
        EXPECT_EQ (split.at (split.one ("reverb")), juce::Point<int> (1650, 400));
        EXPECT_EQ (split.at (split.one ("output")), juce::Point<int> (2000, 200));
        ASSERT_EQ (split.ports.audioOuts.size(), (size_t) 1);
        EXPECT_EQ (split.ports.audioOuts[0].moduleId, split.one ("output"));
        EXPECT_EQ (source.getEditSound(), 0) << "the card edits Sound 1 again";
    }
}

// Macro N at 1 is folded into the value that the card receives: destination 0 lifts revAmount from
// 0.8 to 1, destination 4 lifts fxMix from 0.35 to 0.85. Destinations 1 to 3 must leave both
// values as the card had them.
TEST (QuillonSplit, MacroNCarriesOverOnlyToTheReverbOrTheInsertMix)
{
    struct Case
    {
        int destination;
        float amount, mix;
    };
    // revAmount 0.8 and fxMix 0.35 with N at 1.
    const Case cases[] = { { 0, 1.0f, 0.35f }, { 1, 0.8f, 0.35f }, { 2, 0.8f, 0.35f }, { 3, 0.8f, 0.35f }, { 4, 0.8f, 0.85f } };
    for (const auto& c : cases)
    {
        QuillonAudioProcessor source;
        source.setParameterValue ("quilN", 1.0f);
        source.setParameterValue ("quilNDest", (float) c.destination);
        source.setParameterValue ("revAmount", 0.8f);
        source.setParameterValue ("fxMix", 0.35f);
        // Macro O is turned up as well, to show that it does not leak into either value.
        source.setParameterValue ("quilO", 1.0f);
        QuillonSplitSplit split (source);
        EXPECT_NEAR (split.value (split.one ("reverb"), "revAmount"), c.amount, 1e-5) << c.destination;
        EXPECT_NEAR (split.value (split.one ("insert"), "fxMix"), c.mix, 1e-5) << c.destination;
    }
}

// The card's effect-mod macro Q is what the split's Insert card takes as F.
TEST (QuillonSplit, TheEffectModMacroCarriesOverToTheInsert)
{
    // Includes a negative value, which has to keep its sign on the way.
    for (float q : { -0.6f, 0.0f, 0.25f, 1.0f })
    {
        QuillonAudioProcessor source;
        source.setParameterValue ("quilQ", q);
        QuillonSplitSplit split (source);
        EXPECT_NEAR (split.value (split.one ("insert"), "quilF"), q, 1e-3) << q;
    }
}

// With Sounds 1 and 3 on, the lists hold two oscillators and two filters a Sound: indices 0 and 1
// belong to Sound 1, 2 and 3 to Sound 3. A slot's number is twice the Sound's index plus the
// oscillator's, so Sound 3 has slots 4 and 5.
TEST (QuillonSplit, EachOscillatorTakesItsSlotItsBusAndItsSoundsValues)
{
    QuillonAudioProcessor source;
    fillSeededWave (source, 0);
    fillSeededWave (source, 5); // Sound 3's second oscillator has its own wave
    setSoundsOn (source, { 0, 2 });
    source.setParameterValue ("fxBusA2", 1.0f); // Sound 3's first oscillator goes dry
    source.setParameterValue ("soundGain2", 0.4f);
    source.setParameterValue ("soundLow2", 48.0f);
    source.setEditSound (2);
    source.setParameterValue ("tuneA", 7.0f);
    source.setParameterValue ("panB", -0.5f);
    source.setParameterValue ("bitCrush", 9.0f);
    // Leaves the card editing a Sound that is off. The split has to end on Sound 1 whichever Sound
    // was selected before.
    source.setEditSound (1);

    QuillonSplitSplit split (source);
    EXPECT_EQ (source.getEditSound(), 0);
    const auto voices = split.of ("voice"), oscs = split.of ("osc"), filters = split.of ("filter");
    ASSERT_EQ (voices.size(), (size_t) 2);
    ASSERT_EQ (oscs.size(), (size_t) 4);
    ASSERT_EQ (filters.size(), (size_t) 4);
    const int bus = split.one ("bus");

    EXPECT_EQ (split.value (voices[1], "tuneA"), 7.0f);
    EXPECT_EQ (split.value (voices[1], "low"), 48.0f);
    EXPECT_EQ (split.value (voices[0], "tuneA"), 0.0f);
    // The oscillator card has one set of values, so the Sound's panB arrives as plain "pan" on the
    // second oscillator's card, and the shared bitCrush as "bits".
    EXPECT_EQ (split.value (oscs[3], "pan"), -0.5f);
    EXPECT_EQ (split.value (oscs[3], "bits"), 9.0f);
    EXPECT_EQ (split.value (oscs[3], "osc"), 1.0f);
    EXPECT_NEAR (split.value (filters[2], "level"), 0.4f, 1e-6);

    // Sound 3's first oscillator plays Sound 1's wave; its second its own.
    WaveFrames first, own;
    int cycle = 0;
    // The expected frames are read back from the slots, so they are compared in the form in which
    // the processor stores them.
    ASSERT_TRUE (source.copySlotFrames (0, first, cycle));
    ASSERT_TRUE (source.copySlotFrames (5, own, cycle));
    auto tableOf = [&] (int id) { return dynamic_cast<QuillonOscModule*> (split.patch.findModule (id)->module.get())->getTable(); };
    ASSERT_NE (tableOf (oscs[2]), nullptr);
    EXPECT_EQ (tableOf (oscs[2])->frames, first);
    // Slot 4 is empty, so Sound 3's first oscillator falls back on slot 0, the same oscillator of
    // Sound 1. Slot 5 is filled and wins over any fallback. Slot 1 is empty too, and Sound 1's
    // second oscillator does not borrow from the first.
    EXPECT_EQ (tableOf (oscs[3])->frames, own);
    EXPECT_EQ (tableOf (oscs[1]), nullptr) << "Sound 1's second oscillator has no wave anywhere";

    // Dry goes to Dry In, Insert to Insert In, and both feed the reverb.
    EXPECT_TRUE (split.cable (filters[2], "audioOut", bus, "dryIn"));
    EXPECT_FALSE (split.cable (filters[2], "audioOut", bus, "insIn"));
    EXPECT_TRUE (split.cable (filters[3], "audioOut", bus, "insIn"));
    // The reverb feed does not depend on the dry or insert choice, so the dry oscillator's filter
    // is wired to it too.
    for (int f : filters)
        EXPECT_TRUE (split.cable (f, "audioOut", bus, "revIn"));

    // Every Voice's processor holds the whole preset and edits its own Sound.
    auto* voice = dynamic_cast<QuillonVoiceModule*> (split.patch.findModule (voices[1])->module.get());
    ASSERT_NE (voice, nullptr);
    EXPECT_EQ (voice->getQuillon()->getEditSound(), 2);
    EXPECT_TRUE (voice->getQuillon()->isSlotLoaded (5));
}

TEST (QuillonSplit, AnotherInstrumentsProcessorGetsTheSharedEndOnly)
{
    auto other = brimvale::plugins::createHostedProcessor ("stormhold", 48000.0);
    ASSERT_NE (other, nullptr);
    QuillonSplitSplit split (*other);
    EXPECT_EQ (split.of ("voice").size(), (size_t) 1) << "Sound 1 counts as on";
    EXPECT_EQ (split.of ("osc").size(), (size_t) 2);
    for (int osc : split.of ("osc"))
        EXPECT_EQ (dynamic_cast<QuillonOscModule*> (split.patch.findModule (osc)->module.get())->getTable(), nullptr);
}

TEST (QuillonSplit, TheRegisteredLoaderReadsPresetsAndRefusesTheRest)
{
    const auto* entry = brimvale::plugins::findPluginEntry ("quillon");
    ASSERT_NE (entry, nullptr);
    ASSERT_TRUE (entry->presetLoader);
    ASSERT_TRUE (entry->patchConverter);
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("tone.quillon");
    {
        // The saving processor is gone before the file is read, and tuneA is 0 in a fresh one, so
        // the 5 can only come from the file.
        QuillonAudioProcessor saved;
        saved.setParameterValue ("tuneA", 5.0f);
        ASSERT_TRUE (saved.savePresetFile (file));
    }
    QuillonAudioProcessor loaded;
    EXPECT_TRUE (entry->presetLoader (loaded, file));
    EXPECT_EQ (brimvale::plugins::getPluginParamValue (loaded, "tuneA", 0.0f), 5.0f);
    EXPECT_FALSE (entry->presetLoader (loaded, temp.folder.getChildFile ("missing.quillon")));
    auto other = brimvale::plugins::createHostedProcessor ("stormhold", 48000.0);
    // The file is the one that has just loaded, so the refusal is due to the type of the
    // processor.
    EXPECT_FALSE (entry->presetLoader (*other, file));
}

TEST (QuillonSplit, TheCardAndItsSplitPlayA4At440Hz)
{
    TemporaryFolder temp;
    const auto cardFile = temp.folder.getChildFile ("card.brim"), splitFile = temp.folder.getChildFile ("split.brim");
    for (const bool ring : { false, true })
    {
        {
            BrimvaleZuzaderAudioProcessor patch;
            patch.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& p) {
                const int card = p.addModuleAndAutoWire ("quillon", { 100, 100 });
                auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (p.findModule (card)->module.get());
                auto* q = dynamic_cast<QuillonAudioProcessor*> (hosted->getHostedProcessor().get());
                // Both oscillators of Sound 1 need a wave, because the ring product is made from
                // the two of them.
                fillSeededWave (*q, 0);
                fillSeededWave (*q, 1);
                q->setParameterValue ("ringMod", ring ? 0.3f : 0.0f);
                return juce::String ("Quillon");
            });
            // The card has to be saved before it is exploded, since that takes it out of this same
            // patch.
            ASSERT_TRUE (patch.savePatchFile (cardFile));
            const int card = patch.findModuleOfType ("plugin.quillon");
            ASSERT_GE (card, 0);
            EXPECT_TRUE (patch.explodeToPatch (card).isNotEmpty());
            // The search matches the whole type, so the stage cards, whose ids begin with the same
            // text, do not count as the card.
            EXPECT_LT (patch.findModuleOfType ("plugin.quillon"), 0);
            EXPECT_GE (patch.findModuleOfType ("plugin.quillon.ring"), ring ? 0 : -1);
            ASSERT_TRUE (patch.savePatchFile (splitFile));
        }
        for (const auto& file : { cardFile, splitFile })
        {
            const auto rendered = renderHalfSecondOfA4 (file, true, 1.5);
            ASSERT_EQ (rendered.error, juce::String()) << file.getFileName();
            ASSERT_GT (rendered.left.size(), (size_t) 24000);
            for (float s : rendered.left)
                ASSERT_TRUE (std::isfinite (s));
            // At 48 kHz this is 0.1 s to 0.45 s, past the attack and within the held note. The
            // size check above keeps both iterators in range.
            const std::vector<float> held (rendered.left.begin() + 4800, rendered.left.begin() + 21600);
            // Silence would make all correlations equal and read as 1500 Hz, the shortest lag; the
            // level check names that cause first.
            EXPECT_GT (rmsOf (held, 0, held.size()), 0.01) << file.getFileName() << " ring " << ring;
            EXPECT_NEAR (periodicityFrequency (held, rendered.sampleRate), 440.0, 1.0) << file.getFileName() << " ring " << ring;
        }
    }
}
