// Jaggle taken apart: the registered types, the oscillator module's gate,
// envelope input and sample, the split of a card, and the sample the card
// keeps with the patch.

#include "JaggleTestRig.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/jaggle/JaggleOscModule.h"
#include "hosting/HostedPluginModule.h"
#include "hosting/PatchPlacer.h"
#include "modules/spectral/SampleFileLoading.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_jaggle;
using namespace brvl_jaggle::test;
using brimvale::test::ModuleDriver;
using brimvale::test::peakOf;
using brimvale::test::zeroCrossingFrequency;

namespace
{
// Gives nullptr both for an id the patch does not hold and for a module that hosts no processor,
// so callers test the result, after their cast to JaggleAudioProcessor, before using it.
std::shared_ptr<juce::AudioProcessor> cardProcessor (BrimvaleZuzaderAudioProcessor& patch, int card)
{
    if (auto* instance = patch.findModule (card))
        if (auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()))
            return hosted->getHostedProcessor();
    return nullptr;
}

// A mono sawtooth that climbs from 0 to 0.98 in steps of 0.02 and starts again every 50 samples.
// Neighbouring samples always differ, so a read that is off by one shows up as a wrong value.
std::shared_ptr<juce::AudioBuffer<float>> ramp (int n)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (1, n);
    for (int i = 0; i < n; ++i)
        b->setSample (0, i, (float) (i % 50) / 50.0f);
    return b;
}
} // namespace

TEST (JaggleModules, TheCardAndTheOscillatorAreRegistered)
{
    const auto* cardType = findModuleType (getModuleRegistry(), "plugin.jaggle");
    const auto* oscType = findModuleType (getModuleRegistry(), "plugin.jaggle.osc");
    ASSERT_NE (cardType, nullptr);
    ASSERT_NE (oscType, nullptr);
    const auto* osc = &oscType->info;
    EXPECT_EQ (cardType->info.name, "Jaggle");
    EXPECT_EQ (osc->name, "Jaggle - Oscillator");
    EXPECT_EQ (osc->colour, 0xff20f2f7u);
    // The order counts as well as the ids: the tests below reach the envelope input by its index,
    // as connect (0) and inputs[0].
    ASSERT_EQ (osc->ports.size(), 3u);
    EXPECT_EQ (osc->ports[0].id, "envIn");
    EXPECT_EQ (osc->ports[1].id, "midiIn");
    EXPECT_EQ (osc->ports[2].id, "audioOut");

    // Every oscillator parameter but the button has the processor's id, so a
    // split copies them one to one.
    JaggleAudioProcessor p;
    for (const auto& param : osc->params)
        if (param.id != "loadSample")
        {
            ASSERT_NE (p.getValueTreeState().getParameter (param.id), nullptr) << param.id;
            // A fresh processor is compared with the module's defaults, so an oscillator added by
            // itself starts with the same settings as a new card.
            EXPECT_FLOAT_EQ (brimvale::plugins::getPluginParamValue (p, param.id, -1.0f), param.defaultValue)
                << param.id;
        }
}

TEST (JaggleModules, OscillatorPlaysA4WithItsOwnGateOrTheEnvelopeInput)
{
    // Each part of this test plays its own voice, 0, 1 or 2, so that no gate level or phase is
    // carried over from the part before.
    ModuleDriver osc ("plugin.jaggle.osc", 48000.0);
    osc->noteOn (0, 69, false);
    osc->setVelocity (0, 1.0f);
    const auto y = osc.runVoice (0, 24000);
    for (float s : y)
        ASSERT_TRUE (std::isfinite (s));
    // The first 2400 samples, 50 ms, are left out so that the gate's rise is over before pitch and
    // peak are measured.
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (y.begin() + 2400, y.end()), 48000.0), 440.0, 0.05);
    // A full-scale sine at velocity 1 with the gate fully open leaves just the default masterVol,
    // 0.3.
    EXPECT_NEAR (peakOf (y, 2400), 0.3f, 1.0e-3f);

    // The built-in gate rises over 144 samples at 48 kHz and falls as fast.
    auto* m = dynamic_cast<JaggleOscModule*> (osc.module.get());
    ASSERT_NE (m, nullptr);
    osc->noteOn (1, 69, false);
    // 143 samples stop one short of the full rise. The two after them make 145, one more than the
    // 144 needed, so a rounding error in the summed steps cannot leave the level just under 1.
    osc.runVoice (1, 143);
    EXPECT_LT (m->getVoice (1).gateLevel, 1.0f);
    osc.runVoice (1, 2);
    EXPECT_FLOAT_EQ (m->getVoice (1).gateLevel, 1.0f);
    osc->noteOff (1);
    osc.runVoice (1, 145);
    EXPECT_EQ (m->getVoice (1).gateLevel, 0.0f);
    EXPECT_EQ (peakOf (osc.runVoice (1, 100)), 0.0f);
    // It asks for no release time of its own, with or without Env In.
    EXPECT_EQ (m->getReleaseSeconds(), 0.0);

    // With a cable on Env In its value is the level, unclamped.
    osc.connect (0);
    osc->noteOn (2, 69, false);
    osc.inputs[0].left = 2.0f;
    // The envelope value multiplies the default volume: 2.0 x 0.3 = 0.6. Were it limited to 1, the
    // peak would stay at 0.3.
    EXPECT_NEAR (peakOf (osc.runVoice (2, 2400)), 0.6f, 1.0e-3f);
    osc.inputs[0].left = 0.0f;
    // The note is still held, yet the output is exactly 0 from the first sample: the cable's value
    // replaces the built-in gate and is not smoothed.
    EXPECT_EQ (peakOf (osc.runVoice (2, 100)), 0.0f);
    EXPECT_EQ (m->getReleaseSeconds(), 0.0);
}

TEST (JaggleModules, OscillatorPlaysItsEmbeddedSampleFromTheNextBlock)
{
    ModuleDriver osc ("plugin.jaggle.osc", 48000.0);
    // Mode 4 plays the sample from a C5 root. With the volume and the envelope input both at 1
    // nothing scales the output, so it can be compared with the buffer for exact equality.
    osc.set ("mode", 4.0f);
    osc.set ("masterVol", 1.0f);
    osc.connect (0);
    osc.inputs[0].left = 1.0f;
    const auto sample = ramp (1000);
    // The new sample is only handed over here. The voices go on without it until beginBlock takes
    // it up, which is why the first note is silent and the second, after beginBlock, is heard.
    osc->setEmbeddedSample (sample, 48000.0);
    osc->noteOn (0, 72, false); // an octave over the C5 root
    EXPECT_EQ (peakOf (osc.runVoice (0, 10)), 0.0f) << "not before the next block";
    osc->beginBlock();
    osc->noteOn (0, 72, false);
    const auto y = osc.runVoice (0, 600);
    // Equal temperament puts C6 a hair under twice the root: sample 2 i, or
    // the one before it once the lag has built up.
    for (int i = 1; i < 490; ++i)
        ASSERT_TRUE (y[(size_t) i] == sample->getSample (0, 2 * i) || y[(size_t) i] == sample->getSample (0, 2 * i - 1))
            << i;
    // At double speed the 1000 samples last about 500 output samples. Ten more allow for the lag,
    // and from there on the voice must be silent rather than loop.
    EXPECT_EQ (peakOf (y, 510), 0.0f);

    // A patch's sample at any rate above 0 is taken at that rate; one at 0
    // keeps the sample there was.
    double rate = 0.0;
    osc->setEmbeddedSample (ramp (1000), 0.0);
    // The pointers themselves are compared: the module hands back the very buffer it was given. It
    // does so without a beginBlock in between, so the getter does not wait for the audio side.
    EXPECT_EQ (osc->getEmbeddedSample (&rate), sample);
    EXPECT_EQ (rate, 48000.0);
    const auto fast = ramp (1000);
    osc->setEmbeddedSample (fast, 1.0e12);
    EXPECT_EQ (osc->getEmbeddedSample (&rate), fast);
    EXPECT_EQ (rate, 1.0e12);

    // Load Sample keeps the first 60 seconds of a three-minute file.
    brimvale::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("long.wav");
    ASSERT_TRUE (writeWav (file, 8000.0, 1, 180 * 8000));
    // An empty string means success. Of the 1,440,000 frames in the file, 60 x 8000 = 480,000 are
    // kept, still at the file's own rate.
    EXPECT_EQ (brimvale::loadSampleFile (*osc, file), juce::String());
    const auto loaded = osc->getEmbeddedSample (&rate);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getNumSamples(), 60 * 8000);
    EXPECT_EQ (rate, 8000.0);
}

TEST (JaggleModules, SplitBuildsTheEnvelopeAndTheOscillatorWithTheCardsValuesAndSample)
{
    BrimvaleZuzaderAudioProcessor patch;
    // The ADSR is looked up by type further down, so the patch must hold none before the split
    // adds its own.
    patch.clearPatch();
    const int card = patch.addModule ("plugin.jaggle", 100, 200);
    // The shared pointer is kept in a variable so that the processor outlives every use of the raw
    // pointer cast from it.
    auto hosted = cardProcessor (patch, card);
    auto* jaggle = dynamic_cast<JaggleAudioProcessor*> (hosted.get());
    ASSERT_NE (jaggle, nullptr);
    setPlain (*jaggle, "release", 5.0f);
    setPlain (*jaggle, "srMode", 1.0f);
    setPlain (*jaggle, "fold", 1.0f);
    setPlain (*jaggle, "nyquistLimit", 1234.0f);
    setPlain (*jaggle, "mode", 1.0f);
    const auto sample = ramp (500);
    ASSERT_TRUE (jaggle->setSample (sample, 32000.0));

    // The split reads the processor and adds its modules to the patch. The ports it returns name
    // the sockets that stand for the card's own, so the oscillator is found through them and not
    // by a search.
    const auto ports = buildModulesFromHostedInstance (patch, *jaggle, { 100, 200 });
    EXPECT_EQ (ports.name, "Jaggle");
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    ASSERT_EQ (ports.midiIns.size(), 1u);
    EXPECT_TRUE (ports.audioIns.empty());
    const int oscId = ports.audioOuts[0].moduleId;
    EXPECT_EQ (ports.midiIns[0].moduleId, oscId);
    auto* osc = patch.findModule (oscId);
    ASSERT_NE (osc, nullptr);
    EXPECT_EQ (osc->info->id, "plugin.jaggle.osc");
    // The ADSR takes the position passed in and the oscillator goes 300 to its right: 100 + 300 =
    // 400, at the same height.
    EXPECT_EQ (juce::Point<int> (osc->x, osc->y), juce::Point<int> (400, 200));
    const int adsrId = patch.findModuleOfType ("util.adsr");
    auto* adsr = patch.findModule (adsrId);
    ASSERT_NE (adsr, nullptr);
    EXPECT_EQ (juce::Point<int> (adsr->x, adsr->y), juce::Point<int> (100, 200));

    int envCables = 0;
    // Each comparison adds 0 or 1, so the sum also catches a cable laid twice, which a plain
    // search would miss.
    for (const auto& c : patch.cables)
        envCables += c.fromModule == adsrId && c.fromSocket == "modOut" && c.toModule == oscId && c.toSocket == "envIn";
    EXPECT_EQ (envCables, 1);

    // The card keeps its times in seconds and the ADSR in milliseconds, so the release of 5.0 set
    // above arrives as 5000. The other three were not set and show the card's defaults converted:
    // 10 ms, 200 ms and a sustain of 0.8, which has no unit to change.
    const std::pair<const char*, float> adsrValues[] = {
        { "attack", 10.0f }, { "decay", 200.0f }, { "sustain", 0.8f }, { "release", 5000.0f }
    };
    for (const auto& [id, value] : adsrValues)
        EXPECT_NEAR (adsr->module->getKnobValue (id), value, 1.0e-3f) << id;
    // Only masterVol was left alone above, so its 0.3 is the card's default. The other four were
    // set by hand and must come across with the split.
    const std::pair<const char*, float> oscValues[] = {
        { "srMode", 1.0f }, { "fold", 1.0f }, { "mode", 1.0f }, { "nyquistLimit", 1234.0f }, { "masterVol", 0.3f }
    };
    for (const auto& [id, value] : oscValues)
        EXPECT_NEAR (osc->module->getKnobValue (id), value, 0.01f) << id;

    double rate = 0.0;
    // The same buffer is expected, not an equal one: the split shares the card's sample with the
    // oscillator instead of copying it.
    EXPECT_EQ (osc->module->getEmbeddedSample (&rate), sample);
    EXPECT_EQ (rate, 32000.0);

    // The patch carries the oscillator's sample.
    brimvale::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("split.brim");
    ASSERT_TRUE (patch.savePatchFile (file));
    BrimvaleZuzaderAudioProcessor loaded;
    ASSERT_TRUE (loaded.loadPatchFile (file));
    auto* again = loaded.findModule (loaded.findModuleOfType ("plugin.jaggle.osc"));
    ASSERT_NE (again, nullptr);
    // After a load the buffer is a new one, so it is compared by rate, length and value. The
    // values may differ by up to 1.0e-4.
    auto restored = again->module->getEmbeddedSample (&rate);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (rate, 32000.0);
    ASSERT_EQ (restored->getNumSamples(), 500);
    for (int i = 0; i < 500; ++i)
        ASSERT_NEAR (restored->getSample (0, i), sample->getSample (0, i), 1.0e-4f);
}

TEST (JaggleModules, TheCardKeepsItsSampleWithThePatchAndLoadsSoundFiles)
{
    BrimvaleZuzaderAudioProcessor patch;
    patch.clearPatch();
    const int card = patch.addModule ("plugin.jaggle", 60, 60);
    // The shared pointer is a temporary that ends with this statement, so the raw pointer is good
    // only as long as the card in the patch holds its processor. The patch must therefore outlive
    // it.
    auto* jaggle = dynamic_cast<JaggleAudioProcessor*> (cardProcessor (patch, card).get());
    ASSERT_NE (jaggle, nullptr);
    auto* cardModule = patch.findModule (card)->module.get();
    // A card that was never given a sample reports nothing to save, and the answer changes as soon
    // as setSample succeeds.
    EXPECT_FALSE (cardModule->hasSampleToSave());
    const auto sample = ramp (300);
    ASSERT_TRUE (jaggle->setSample (sample, 22050.0));
    EXPECT_TRUE (cardModule->hasSampleToSave());

    brimvale::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("card.brim");
    ASSERT_TRUE (patch.savePatchFile (file));
    BrimvaleZuzaderAudioProcessor loaded;
    ASSERT_TRUE (loaded.loadPatchFile (file));
    auto* reloaded = dynamic_cast<JaggleAudioProcessor*> (
        cardProcessor (loaded, loaded.findModuleOfType ("plugin.jaggle")).get());
    ASSERT_NE (reloaded, nullptr);
    double rate = 0.0;
    auto back = reloaded->getSample (rate);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (rate, 22050.0);
    ASSERT_EQ (back->getNumSamples(), 300);

    // The card's sound-file loader; a processor of another kind is refused
    // by the loader, the exchange and the split.
    const auto wav = temp.folder.getChildFile ("tone.wav");
    ASSERT_TRUE (writeWav (wav, 48000.0, 1, 4800));
    EXPECT_TRUE (loadPresetFile (*jaggle, wav));
    EXPECT_FALSE (loadPresetFile (*jaggle, temp.folder.getChildFile ("missing.wav")));
    // An AudioProcessorGraph is a real processor but not a Jaggle one, so it stands for any other
    // kind.
    juce::AudioProcessorGraph other;
    EXPECT_FALSE (loadPresetFile (other, wav));
    const auto exchange = makeSampleExchange();
    // 7.0 is a marker: if get wrote to the rate before refusing the processor, the check below
    // would see it change.
    rate = 7.0;
    EXPECT_EQ (exchange.get (other, rate), nullptr);
    EXPECT_EQ (rate, 7.0);
    // Setting a sample on a foreign processor has no result to check; the call only has to return
    // without harm.
    exchange.set (other, sample, 44100.0);
    exchange.set (*jaggle, nullptr, 44100.0);
    EXPECT_NE (jaggle->getSample (rate), nullptr) << "an empty buffer never clears the sample";
    // For a foreign processor the split still builds its modules and returns their ports; what the
    // oscillator lacks is a sample.
    const auto ports = buildModulesFromHostedInstance (patch, other, { 0, 0 });
    auto* osc = patch.findModule (ports.audioOuts[0].moduleId);
    ASSERT_NE (osc, nullptr);
    EXPECT_EQ (osc->module->getEmbeddedSample (&rate), nullptr);
}
