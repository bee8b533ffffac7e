// Belltrove in a patch: its registrations, the card rendered as the render
// command does, the bank module and the split of a card into it.

#include "BelltroveTestRig.h"
#include "CardRenderSupport.h"
#include "TestSupport.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "engine/RealFft.h"
#include "hosted/belltrove/BelltroveBank.h"
#include "hosting/HostedPluginModule.h"
#include "tools/render/OfflineRender.h"

using namespace BelltroveTest;
using brimvale::test::TemporaryFolder;

namespace
{
// Checks Belltrove inside the patch engine at three levels: its registry entries, whole renders,
// and the bank module that a card can be split into. The render tests divide the spectrum of a
// patch by that of the same patch without the card, so what remains is the response of the bells.
// The module tests feed one stereo frame per call and therefore run several blocks' worth of calls
// before they read the processor behind the module. The helpers answer failure with an empty file,
// an empty vector or a null pointer.
juce::String portIds (const ModuleInfo& info)
{
    juce::StringArray ids;
    for (const auto& port : info.ports)
        ids.add (port.id);
    // The ids stay in port order, so a comparison with this string also fails when two ports swap
    // places.
    return ids.joinIntoString (",");
}

// Averaged power spectrum (Hann, 16384 points, half overlap) from `start`.
struct Spectrum
{
    // Width of one bin: at 48000 Hz it is 48000 / 16384, about 2.93 Hz.
    double binHz = 0.0;
    // One sum per bin from 0 Hz to half the rate, 8193 entries; index times binHz gives the
    // frequency. All stay 0 when the signal has no full window after `start`.
    std::vector<double> power;

    Spectrum (const std::vector<float>& x, double rate, size_t start)
    {
        constexpr int n = 16384;
        // The argument is the order of the transform: 2 to the 14th is 16384, so it has to change
        // together with n.
        brimvale::RealFft fft (14);
        std::vector<float> frame (n);
        std::vector<std::complex<float>> bins (n / 2 + 1);
        power.assign (n / 2 + 1, 0.0);
        binHz = rate / n;
        // Windows that would run past the end are dropped. A signal of 192000 samples read from
        // 4800 gives 21 windows. The sums are not divided by that count, which cancels when two
        // spectra of equal length are divided.
        for (size_t at = start; at + n <= x.size(); at += n / 2)
        {
            // The weight is 0 at i = 0 and 1 at i = 8192; with half overlap the weights of
            // neighbouring windows add up to 1, so the samples between the ends count equally.
            for (int i = 0; i < n; ++i)
                frame[(size_t) i] = x[at + (size_t) i] * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / n));
            fft.forward (frame.data(), bins.data());
            for (size_t k = 0; k < bins.size(); ++k)
                power[k] += std::norm (bins[k]);
        }
    }

    // The centre of the peak within 40 Hz of `near`: the power-weighted mean
    // frequency of the bins around its strongest one that reach half of it.
    double peakNear (double near) const
    {
        // For 440 Hz at a rate of 48000 this searches bins 136 to 163. `near` has to lie more than
        // 40 Hz inside both ends of the spectrum, because the bounds are not clamped.
        const int lo = (int) ((near - 40.0) / binHz), hi = (int) ((near + 40.0) / binHz);
        int best = lo;
        for (int k = lo; k <= hi; ++k)
            if (power[(size_t) k] > power[(size_t) best])
                best = k;
        // Stopping at half the peak keeps the skirts and the neighbouring noise out of the mean,
        // and the walk never leaves the searched bins.
        const double half = power[(size_t) best] * 0.5;
        int from = best, to = best;
        while (from > lo && power[(size_t) from - 1] >= half)
            --from;
        while (to < hi && power[(size_t) to + 1] >= half)
            ++to;
        double sum = 0.0, weighted = 0.0;
        for (int k = from; k <= to; ++k)
        {
            sum += power[(size_t) k];
            weighted += power[(size_t) k] * k;
        }
        // The mean resolves finer than a bin, which the 2 Hz tolerances of the tests need. Powers
        // 1, 2, 2 in bins 149 to 151 give 751 / 5 = 150.2, or 440.04 Hz. The range must hold some
        // power, since its sum is the divisor.
        return weighted / sum * binHz;
    }

    // Reads the nearest bin without interpolation: 440 Hz at a rate of 48000 reads bin 150,
    // centred on 439.45 Hz. The small addend turns a power of 0 into -300 dB instead of minus
    // infinity. The result is a gain only after dividedBy.
    double levelDbAt (double f) const { return 10.0 * std::log10 (power[(size_t) std::lround (f / binHz)] + 1e-30); }

    // This spectrum over another of the same length: the response between them.
    Spectrum& dividedBy (const Spectrum& dry)
    {
        // Overwrites this spectrum. The floor on the divisor keeps an empty dry bin from producing
        // an infinity or NaN.
        for (size_t k = 0; k < power.size(); ++k)
            power[k] /= std::max (dry.power[k], 1e-30);
        return *this;
    }
};

// The patch with its card taken out and the noise wired straight to the output.
juce::File dryPatch (const juce::File& example, const juce::File& folder)
{
    BrimvaleZuzaderAudioProcessor dry;
    if (! dry.loadPatchFile (example))
        return {};
    {
        // The inner scope destroys the batch before the patch is saved below.
        BrimvaleZuzaderAudioProcessor::EditBatch batch (dry);
        // Both ids are filled in by the loop and stay -1 if the patch lacks that module type, so
        // the patch passed in needs a noise source and an audio output.
        int noise = -1, out = -1;
        for (int id : dry.getModuleIds())
        {
            const auto type = dry.findModule (id)->info->id;
            if (type == "osc.noise")
                noise = id;
            else if (type == "io.audioOut")
                out = id;
            else if (type == "plugin.belltrove")
                dry.removeModule (id);
        }
        dry.addCable (noise, "audioOut", out, "audioIn");
    }
    // The name is fixed, so two calls with the same folder share one path; render the first result
    // before asking for the second.
    const auto file = folder.getChildFile ("dry.brim");
    return dry.savePatchFile (file) ? file : juce::File();
}

std::vector<float> renderWithoutMidi (const juce::File& patch, double seconds)
{
    // Declared first and so destroyed last, after the reader that has the rendered file open.
    TemporaryFolder temp;
    brimvale::render::RenderRequest request;
    request.patch = patch;
    request.output = temp.folder.getChildFile ("out.wav");
    request.strict = true;
    request.seconds = seconds;
    const auto result = brimvale::render::renderToFile (request);
    // Fatal assertions need a function returning void, so a failed render is recorded here and the
    // code goes on to the reader check.
    EXPECT_EQ (result.error, juce::String());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (request.output));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // Copies the first channel alone, from its first sample to one past its last.
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}
} // namespace

TEST (BelltroveCard, RegistersCardBankExchangeAndSplit)
{
    const auto* card = findModuleType (getModuleRegistry(), "plugin.belltrove");
    const auto* bank = findModuleType (getModuleRegistry(), "plugin.belltrove.bank");
    // Both entries are dereferenced below, so a missing registration has to end the test here.
    ASSERT_TRUE (card != nullptr && bank != nullptr);
    for (const auto* entry : { card, bank })
    {
        EXPECT_EQ (validateModuleInfo (entry->info), juce::String()) << entry->info.id;
        EXPECT_EQ (entry->info.colour, 0xffff8a00u);
        EXPECT_EQ (portIds (entry->info), "audioIn,midiIn,audioOut");
    }
    EXPECT_EQ (card->info.name, "Belltrove");
    EXPECT_EQ (card->info.category, 3);
    EXPECT_TRUE (card->info.description.startsWith ("Up to 128 bell filters on the harmonics"));
    EXPECT_EQ (bank->info.name, "Belltrove - Bell Bank");
    EXPECT_EQ (bank->info.category, 2);
    EXPECT_EQ (bank->info.sortOrder, 400);
    EXPECT_EQ (bank->info.description,
               "Belltrove whole: bell filters on every harmonic of the played note (Root follows the keys and holds "
               "the last one; Glide slides between them with one voice). Polyphony lets extra notes add stacks of "
               "their own, shaped by the envelope when ADSR is on. Low Pass tilts the bells down the series, Amount "
               "sets how many there are. Drag the bars to set each bell's level and tuning, or load a wavetable and "
               "scan it with Position.");
    EXPECT_EQ (bank->info.params.size(), 22u);
    for (const auto& param : bank->info.params)
    {
        // These three parameters must depend on the ADSR switch; any other must carry no condition
        // at all.
        const bool envelopeOnly = param.id == "decay" || param.id == "sustain" || param.id == "release";
        EXPECT_EQ (param.visibleIfParam, envelopeOnly ? juce::String ("adsrEnabled") : juce::String()) << param.id;
    }

    EXPECT_NE (brimvale::plugins::findSampleExchange ("belltrove"), nullptr);
    // Asserted before the lookup below, because at() throws when the key is absent.
    ASSERT_EQ (brimvale::plugins::getHostedImporterMap().count ("belltrove"), 1u);
    EXPECT_TRUE ((bool) brimvale::plugins::getHostedImporterMap().at ("belltrove").patchConverter);
    auto processor = brimvale::plugins::createHostedProcessor ("belltrove", 48000.0);
    ASSERT_NE (dynamic_cast<BelltroveAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getName(), "Belltrove");
    EXPECT_EQ (processor->getParameters().size(), 14);

    auto module = createModule (getModuleRegistry(), "plugin.belltrove");
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (hosted, nullptr);
    hosted->prepare (48000.0);
    EXPECT_EQ (hosted->getLatencySamples(), 32);

    // A key at the card moves its Root within the blocks that play it.
    hosted->handleMidi (juce::MidiMessage::noteOn (1, 69, 1.0f));
    StereoFrame in[1] = { { 0.0f, 0.0f } }, out[1];
    // 96 calls of one frame cover three blocks of 32, enough for the block that carries the note
    // to be processed.
    for (int i = 0; i < 96; ++i)
        hosted->process (in, out);
    auto* belltrove = dynamic_cast<BelltroveAudioProcessor*> (hosted->getHostedProcessor().get());
    ASSERT_NE (belltrove, nullptr);
    EXPECT_NEAR (plainOf (*belltrove, "root"), 440.0f, 0.01f);
}

// The example: noise and the keys into the card. A4 from a MIDI file puts
// the peaks of its response (its output over the same noise alone) at 440,
// 880 and 1320 Hz; with no key reaching the card they stay on the harmonics
// of 110 Hz.
TEST (BelltroveCard, ExampleRingsOnTheHarmonicsOfTheKey)
{
    TemporaryFolder temp;
    const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/belltrove-card.brim");
    const auto played = brimvale::test::renderHalfSecondOfA4 (example, true, 4.0);
    const auto dry = brimvale::test::renderHalfSecondOfA4 (dryPatch (example, temp.folder), true, 4.0);
    ASSERT_EQ (played.error, juce::String());
    ASSERT_EQ (dry.error, juce::String());
    // Equal lengths give both spectra the same number of windows, which the division relies on.
    ASSERT_EQ (played.left.size(), dry.left.size());
    for (float s : played.left)
        ASSERT_TRUE (std::isfinite (s));
    // Starting at sample 4800 leaves out the first 0.1 s at 48000 Hz, where the bells are still
    // building up.
    Spectrum a4 (played.left, played.sampleRate, 4800);
    a4.dividedBy (Spectrum (dry.left, dry.sampleRate, 4800));
    for (double f : { 440.0, 880.0, 1320.0 })
        EXPECT_NEAR (a4.peakNear (f), f, 2.0) << f;
    EXPECT_NEAR (a4.levelDbAt (440.0), 12.0, 1.5);
    // 330 Hz is the third harmonic of 110 but lies below a root of 440, so a gain near 0 dB shows
    // that no bell stayed behind.
    EXPECT_LT (std::abs (a4.levelDbAt (330.0)), 2.0);

    BrimvaleZuzaderAudioProcessor unplayed;
    ASSERT_TRUE (unplayed.loadPatchFile (example));
    for (int id : unplayed.getModuleIds())
        if (unplayed.findModule (id)->info->id == "io.keyboardmidi")
            unplayed.removeModule (id);
    const auto patch = temp.folder.getChildFile ("unplayed.brim");
    ASSERT_TRUE (unplayed.savePatchFile (patch));
    const auto open = renderWithoutMidi (patch, 4.0);
    // The dry patch is made from the unplayed one, so the pair again differs by the card alone.
    const auto openDry = renderWithoutMidi (dryPatch (patch, temp.folder), 4.0);
    ASSERT_EQ (open.size(), openDry.size());
    Spectrum root (open, 48000.0, 4800);
    root.dividedBy (Spectrum (openDry, 48000.0, 4800));
    for (double f : { 110.0, 220.0, 330.0, 440.0 })
        EXPECT_NEAR (root.peakNear (f), f, 2.0) << f;
    // The same probe that had to stay near 0 dB under A4 now sits on a bell.
    EXPECT_GT (root.levelDbAt (330.0), 9.0);
}

//==============================================================================
namespace
{
std::unique_ptr<brvl_belltrove::BelltroveBankModule> makeBank()
{
    // Callers get a bank already prepared at 48000 Hz, or null when the registry does not make
    // this type, so they check before use.
    auto made = createModule (getModuleRegistry(), "plugin.belltrove.bank");
    std::unique_ptr<brvl_belltrove::BelltroveBankModule> bank (
        dynamic_cast<brvl_belltrove::BelltroveBankModule*> (made.release()));
    if (bank != nullptr)
        bank->prepare (48000.0);
    return bank;
}
} // namespace

TEST (BelltroveBank, ButtonsActOnItsPrivateProcessorAndKeysPlayIt)
{
    auto bank = makeBank();
    ASSERT_NE (bank, nullptr);
    auto* b = bank->getBelltrove();
    ASSERT_NE (b, nullptr);
    bank->buttonPressed ("square");
    // Bell indices start at 0: index 1 is the second harmonic, which a square wave lacks, and
    // index 2 is the third, which it keeps. A second press lifts the mutes.
    EXPECT_TRUE (b->isBellMuted (1));
    EXPECT_FALSE (b->isBellMuted (2));
    bank->buttonPressed ("square");
    EXPECT_FALSE (b->isBellMuted (1));
    bank->buttonPressed ("vibraphone");
    // A multiplier scales the bell's own harmonic: index 1 at 2.0 rings at four times the root,
    // 440 Hz for a root of 110. Volume 0.585 lowers its gain by about 4.7 dB.
    EXPECT_FLOAT_EQ (b->getBellFrequencyMultiplier (1), 2.0f);
    EXPECT_FLOAT_EQ (b->getBellVolumeMultiplier (1), 0.585f);
    EXPECT_FLOAT_EQ (b->getBellVolumeMultiplier (6), 0.02f);
    bank->buttonPressed ("resetFreq");
    EXPECT_EQ (b->getBellFrequencyMultiplier (1), 1.0f);
    // Presets and mutes alone give no sample to save; no wavetable was loaded.
    EXPECT_FALSE (bank->hasSampleToSave());

    bank->handleMidi (juce::MidiMessage::noteOn (1, 69, 1.0f));
    StereoFrame in[1] = { { 0.0f, 0.0f } }, out[1];
    for (int i = 0; i < 96; ++i)
        bank->process (in, out);
    EXPECT_FLOAT_EQ (b->getPlayedRoot(), 440.0f);
}

TEST (BelltroveBank, SplitCarriesTheCardsStateAndWavetable)
{
    BrimvaleZuzaderAudioProcessor patch;
    const int card = patch.addModule ("plugin.belltrove", 100, 100);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (patch.findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    auto* source = dynamic_cast<BelltroveAudioProcessor*> (hosted->getHostedProcessor().get());
    ASSERT_NE (source, nullptr);
    const auto table = frames ({ sawCycle(), sineCycle() });
    // The path names no real file, so the table found after the reload can come only from samples
    // stored in the patch.
    ASSERT_TRUE (source->setWavetableData (table.data(), (int) table.size(), "gone.wav", "/nowhere/gone.wav", true));
    // Amount, ADSR and the mute are moved off their defaults, so a freshly made bank could not
    // pass the comparisons below.
    setPlain (*source, "amount", 33.0f);
    setPlain (*source, "adsrEnabled", 1.0f);
    source->setBellMuted (4, true);

    const auto ports = brvl_belltrove::buildModulesFromHostedInstance (patch, *source, { 400, 100 });
    EXPECT_EQ (ports.name, "Belltrove");
    ASSERT_EQ (ports.audioIns.size(), 1u);
    ASSERT_EQ (ports.midiIns.size(), 1u);
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    EXPECT_TRUE (ports.sideIns.empty() && ports.midiOuts.empty());
    auto* bank = dynamic_cast<brvl_belltrove::BelltroveBankModule*> (patch.findModule (ports.audioOuts[0].moduleId)->module.get());
    ASSERT_NE (bank, nullptr);
    auto* target = bank->getBelltrove();
    ASSERT_NE (target, nullptr);
    EXPECT_EQ (target->getWavetableFrameCount(), 2);
    EXPECT_EQ (target->getWavetableName(), "gone.wav");
    EXPECT_TRUE (target->isBellMuted (4));
    EXPECT_EQ (bank->getKnobValue ("amount"), 33.0f);
    EXPECT_EQ (bank->getKnobValue ("adsrEnabled"), 1.0f);
    // Comparing whole states also catches settings that the checks above do not name.
    EXPECT_EQ (stateOf (*target), stateOf (*source));

    // The patch carries the samples: saved, reloaded, the table is back.
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("split.brim");
    ASSERT_TRUE (patch.savePatchFile (file));
    BrimvaleZuzaderAudioProcessor reloaded;
    ASSERT_TRUE (reloaded.loadPatchFile (file));
    int tables = 0;
    for (int id : reloaded.getModuleIds())
    {
        auto* m = reloaded.findModule (id)->module.get();
        // Stays null for other module types; the cast below then yields null and the module is
        // skipped.
        juce::AudioProcessor* p = nullptr;
        if (auto* k = dynamic_cast<brvl_belltrove::BelltroveBankModule*> (m))
            p = k->getBelltrove();
        else if (auto* h = dynamic_cast<brimvale::plugins::HostedPluginModule*> (m))
            p = h->getHostedProcessor().get();
        if (auto* t = dynamic_cast<BelltroveAudioProcessor*> (p))
        {
            EXPECT_EQ (t->getWavetableFrameCount(), 2);
            ASSERT_EQ (t->getWavetable()->samples.size(), table.size());
            for (size_t i = 0; i < table.size(); ++i)
                ASSERT_NEAR (t->getWavetable()->samples[i], table[i], 1e-4f) << i;
            ++tables;
        }
    }
    // The split leaves the card in place, so the card and the new bank each bring back a table.
    EXPECT_EQ (tables, 2);
}

// A knob or cable on Position reaches the scan in the block itself, not when
// the processor's listeners hear of it on the message thread.
TEST (BelltroveBank, PositionFromTheModuleScansWithinTheBlock)
{
    auto bank = makeBank();
    ASSERT_NE (bank, nullptr);
    auto* b = bank->getBelltrove();
    const auto table = frames ({ sineCycle(), sawCycle() });
    ASSERT_TRUE (b->setWavetableData (table.data(), (int) table.size(), "t", {}, true));
    // At Position 0 the first frame applies, a sine, which has no second harmonic.
    EXPECT_EQ (b->getBellVolumeMultiplier (1), 0.0f);
    bank->setParameter ("wavetablePosition", 1.0f);
    StereoFrame in[1] = { { 0.0f, 0.0f } }, out[1];
    // Two blocks of 32 run with no message dispatched in between, so the change can come only from
    // the processing itself.
    for (int i = 0; i < 64; ++i)
        bank->process (in, out);
    EXPECT_NEAR (b->getBellVolumeMultiplier (1), 1.0f, 1e-3f);

    // A restored state keeps its bells whatever Position it holds.
    auto xml = stateXml (*b);
    // One value is enough, as the check below reads bell 0.
    xml->setAttribute ("bellVolumeMultipliers", "0.25");
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "wavetablePosition")
            child->setAttribute ("value", "0.5");
    restoreXml (*b, *xml);
    // Sets the Position that the restored state already holds; a fresh scan here would replace the
    // restored 0.25 with a value from the table.
    bank->setParameter ("wavetablePosition", 0.5f);
    for (int i = 0; i < 64; ++i)
        bank->process (in, out);
    EXPECT_EQ (b->getBellVolumeMultiplier (0), 0.25f);
}
