// Wavelorn's saved state: what a processor saves comes back bit for bit
// (values, note layers, the patch's own waves, the trim) and sounds the
// same; a state that is damaged or not Wavelorn's leaves the sound that was
// playing; the saved text is rebuilt only after a change.

#include "WavelornProcessorRig.h"

#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

using namespace WavelornProcessorTest;
using namespace brvl_wavelorn;
using ::brimvale::test::peakOf;

namespace
{
juce::MemoryBlock stateOf (WavelornProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A sound well away from the defaults, with a note layer and an own wave.
void shapeSound (WavelornProcessor& p)
{
    setParameter (p, "Cutoff", 40.0f);
    setParameter (p, "Filter1Resonance", 90.0f);
    setParameter (p, "AmpEnvRelease", 20.0f);
    setParameter (p, "Osc1Semitone", 76.0f);
    setParameter (p, "Lfo1Rate", 99.0f);
    setParameter (p, "MasterVolume", -3.5f);
    p.setTrimDb (-2.25f);

    NoteLayer layer;
    layer.number = 1;
    for (int n = 72; n < 84; ++n)
        layer.notes.set ((size_t) n);
    layer.values[findPatchParameterIndex ("Cutoff")] = 110.0f;
    p.noteLayers.setLayers ({ layer });

    std::array<CustomWave, 3> waves;
    waves[0].name = "Bent";
    waves[0].waveNumber = 2;
    for (int i = 0; i < 128; ++i)
        waves[0].samples.push_back ((float) std::sin (i * 0.049) * 0.75f + 0.1f * (float) std::sin (i * 0.31));
    p.setCustomWaves (waves);
    p.waitForWaveTables();
}

std::vector<float> playOnce (WavelornProcessor& p, int note = 60)
{
    p.prepareToPlay (48000.0, 256);
    return play (p, 9600, note, 4800);
}

juce::MemoryBlock withBytes (const juce::MemoryBlock& b, const std::function<void (juce::MemoryBlock&)>& change)
{
    auto copy = b;
    change (copy);
    return copy;
}

// JUCE's binary wrapper around a text, written by hand so that texts no
// parser should take can be wrapped too.
juce::MemoryBlock binaryXml (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}
} // namespace

TEST (WavelornState, ASavedStateComesBackBitForBitAndSoundsTheSame)
{
    WavelornProcessor a;
    shapeSound (a);
    const auto saved = stateOf (a);
    ASSERT_GT (saved.getSize(), 100u);

    WavelornProcessor b;
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    b.waitForWaveTables();
    EXPECT_EQ (stateOf (b), saved) << "the state read back writes the same bytes";
    EXPECT_EQ (b.getTrimDb(), -2.25f);
    ASSERT_EQ (b.noteLayers.getLayers().size(), 1u);
    EXPECT_EQ (b.noteLayers.getLayers()[0], a.noteLayers.getLayers()[0]);
    const auto wave = b.originalEngine.getWaveStore()->getCustomWave (0);
    const auto original = a.originalEngine.getWaveStore()->getCustomWave (0);
    ASSERT_EQ (wave.samples.size(), original.samples.size());
    for (size_t i = 0; i < wave.samples.size(); ++i)
        EXPECT_NEAR (wave.samples[i], original.samples[i], 1.0f / (1 << 23)) << "within 24-bit FLAC error at " << i;

    for (int note : { 60, 76 }) // outside and inside the note layer
    {
        const auto x = playOnce (a, note), y = playOnce (b, note);
        EXPECT_GT (peakOf (x), 0.01f);
        EXPECT_EQ (x, y) << "note " << note;
    }
}

// The host parameters' texts differ per engine ("DelayTime" 10 reads
// 10.3 ms natively, 54.0 ms in the Original engine); a restored state sets
// the engine they follow at once, before any block is rendered.
TEST (WavelornState, ARestoredStateSetsTheEngineTheTextsFollow)
{
    auto delayText = [] (WavelornProcessor& p) {
        auto* parameter = p.parameters.getParameter ("DelayTime");
        return parameter->getText (parameter->convertTo0to1 (10.0f), 64);
    };
    WavelornProcessor original, native;
    setEngine (original, 1);
    const auto originalState = stateOf (original), nativeState = stateOf (native);

    WavelornProcessor p;
    ASSERT_EQ (delayText (p), "10.3 ms");
    p.setStateInformation (originalState.getData(), (int) originalState.getSize());
    EXPECT_TRUE (p.engineFlag().load());
    EXPECT_EQ (delayText (p), "54.0 ms");

    // Back to a native state, after the Original engine rendered a block.
    p.prepareToPlay (48000.0, 256);
    play (p, 256, -1);
    p.setStateInformation (nativeState.getData(), (int) nativeState.getSize());
    EXPECT_FALSE (p.engineFlag().load());
    EXPECT_EQ (delayText (p), "10.3 ms");
}

TEST (WavelornState, ADamagedOrForeignStateLeavesTheSoundThatWasThere)
{
    WavelornProcessor reference;
    shapeSound (reference);
    const auto saved = stateOf (reference);
    const auto expected = playOnce (reference);

    const juce::String foreignTag = "<OtherSynth><PARAM id=\"Cutoff\" value=\"1\"/></OtherSynth>";
    const juce::String deep = juce::String::repeatedString ("<Wavelorn>", 100000);
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (saved.getData(), 8) },
        { "cut in half", juce::MemoryBlock (saved.getData(), saved.getSize() / 2) },
        { "one byte short", juce::MemoryBlock (saved.getData(), saved.getSize() - 1) },
        { "no binary header", withBytes (saved, [] (juce::MemoryBlock& b) { b[0] = 'X'; }) },
        { "length past the end", withBytes (saved, [] (juce::MemoryBlock& b) { b[4] = b[5] = b[6] = b[7] = (char) 0xff; }) },
        { "zero length", withBytes (saved, [] (juce::MemoryBlock& b) { b[4] = b[5] = b[6] = b[7] = 0; }) },
        { "bytes flipped in the text", withBytes (saved, [] (juce::MemoryBlock& b) {
              for (size_t i = 40; i < b.getSize(); i += 97)
                  b[i] = (char) (b[i] ^ 0x5a);
          }) },
        { "another processor's tag", binaryXml (foreignTag) },
        { "nested beyond any patch", binaryXml (deep) },
        { "plain text", juce::MemoryBlock ("not a state at all", 18) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WavelornProcessor p;
        p.setStateInformation (saved.getData(), (int) saved.getSize());
        p.waitForWaveTables();
        p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        p.waitForWaveTables();
        EXPECT_EQ (stateOf (p), saved);
        EXPECT_EQ (playOnce (p), expected);
    }
}

TEST (WavelornState, ValuesThatAreNoNumbersKeepTheValueThatWasThere)
{
    WavelornProcessor reference;
    shapeSound (reference);
    const auto saved = stateOf (reference);
    const auto expected = playOnce (reference);

    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    int changed = 0;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "Cutoff" || param->getStringAttribute ("id") == "MasterVolume")
        {
            param->setAttribute ("value", "nan");
            ++changed;
        }
    ASSERT_EQ (changed, 2);
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);

    WavelornProcessor p;
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.waitForWaveTables();
    p.setStateInformation (damaged.getData(), (int) damaged.getSize());
    p.waitForWaveTables();
    EXPECT_EQ (p.parameters.getParameter ("Cutoff")->getValue(), reference.parameters.getParameter ("Cutoff")->getValue());
    EXPECT_EQ (playOnce (p), expected);
}

// A state replaces the parameters: one it leaves out, or names without a
// value, takes its default, whatever the processor held before; and the
// next save holds that default, so another instance plays it alike.
TEST (WavelornState, AParameterTheStateLeavesOutTakesItsDefault)
{
    WavelornProcessor source;
    shapeSound (source);
    const auto saved = stateOf (source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    const juce::StringArray removed { "Cutoff", "Filter1Resonance" }, valueless { "Osc1Semitone" };
    for (auto* param = xml->getChildByName ("PARAM"); param != nullptr;)
    {
        auto* next = param->getNextElementWithTagName ("PARAM");
        const auto id = param->getStringAttribute ("id");
        if (removed.contains (id))
            xml->removeChildElement (param, true);
        else if (valueless.contains (id))
            param->removeAttribute ("value");
        param = next;
    }
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);

    WavelornProcessor p;
    shapeSound (p);
    setParameter (p, "Cutoff", 100.0f);
    p.setStateInformation (state.getData(), (int) state.getSize());
    p.waitForWaveTables();
    WavelornProcessor fresh;
    for (const auto& id : { "Cutoff", "Filter1Resonance", "Osc1Semitone" })
    {
        auto* parameter = p.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
        EXPECT_EQ (p.getParameterAsInt (id), fresh.getParameterAsInt (id)) << id;
    }
    EXPECT_EQ (p.getParameterAsInt ("AmpEnvRelease"), 20) << "a stored value is taken";

    WavelornProcessor other;
    setParameter (other, "Cutoff", 7.0f);
    const auto resaved = stateOf (p);
    other.setStateInformation (resaved.getData(), (int) resaved.getSize());
    other.waitForWaveTables();
    EXPECT_EQ (other.getParameterAsInt ("Cutoff"), fresh.getParameterAsInt ("Cutoff"));
}

// A state without a "MasterVolume" value sets the master volume for its
// engine: +12 dB with Original, 0 dB with Native; one that has it keeps it.
TEST (WavelornState, AStateWithoutTheMasterVolumeTakesItsEnginesLevel)
{
    struct Case
    {
        int engine;
        bool stored;
        float expectedDb;
    };
    for (const auto& c : { Case { 1, false, 12.0f }, Case { 0, false, 0.0f }, Case { 1, true, -3.5f }, Case { 0, true, -3.5f } })
    {
        SCOPED_TRACE (juce::String (c.engine == 1 ? "Original" : "Native") + (c.stored ? ", stored" : ", left out"));
        WavelornProcessor source;
        setEngine (source, c.engine);
        setParameter (source, "MasterVolume", -3.5f);
        const auto saved = stateOf (source);
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        if (! c.stored)
        {
            int removed = 0;
            for (auto* param = xml->getChildByName ("PARAM"); param != nullptr;)
            {
                auto* next = param->getNextElementWithTagName ("PARAM");
                if (param->getStringAttribute ("id") == "MasterVolume")
                {
                    xml->removeChildElement (param, true);
                    ++removed;
                }
                param = next;
            }
            ASSERT_EQ (removed, 1);
        }
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);

        WavelornProcessor p;
        setEngine (p, 1 - c.engine);
        setParameter (p, "MasterVolume", -20.0f);
        p.setStateInformation (state.getData(), (int) state.getSize());
        p.waitForWaveTables();
        EXPECT_NEAR (p.parameters.getRawParameterValue ("MasterVolume")->load(), c.expectedDb, 1.0e-4f);
        EXPECT_EQ (p.parameters.getRawParameterValue ("EngineMode")->load(), (float) c.engine);
    }
}

TEST (WavelornState, TheSavedStateIsRebuiltOnlyAfterAChange)
{
    WavelornProcessor p;
    const auto first = stateOf (p);
    const auto generation = p.getStateGeneration();
    EXPECT_EQ (stateOf (p), first);
    EXPECT_EQ (p.getStateGeneration(), generation) << "asking for the state changes nothing";

    setParameter (p, "Cutoff", 12.0f);
    EXPECT_GT (p.getStateGeneration(), generation);
    const auto second = stateOf (p);
    EXPECT_NE (second, first);

    p.setTrimDb (1.5f);
    const auto third = stateOf (p);
    EXPECT_NE (third, second) << "the trim is part of the state";

    // A wavetable file assigned to a number is read at every save: rewritten
    // on disk, it changes the state though nothing in the processor moved.
    ::brimvale::test::TemporaryFolder folder;
    const auto file = folder.folder.getChildFile ("01 Saw.wav");
    auto writeTable = [&file] (int frames, float scale = 1.0f) {
        juce::AudioBuffer<float> b (1, 2048 * frames);
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, scale * ((float) (i % 2048) / 2048.0f - 0.5f));
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (
            wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 24, {}, 0));
        ASSERT_NE (w, nullptr);
        ASSERT_TRUE (w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples()));
    };
    writeTable (2);
    ASSERT_EQ (p.originalEngine.getWaveStore()->scanWavetableFolder (folder.folder), 1);
    setParameter (p, "Osc1WavetableWavetableselect", 1.0f);
    const auto withTwoFrames = stateOf (p);
    EXPECT_NE (withTwoFrames, third);
    writeTable (3);
    const auto withThreeFrames = stateOf (p);
    EXPECT_NE (withThreeFrames, withTwoFrames) << "the file's new frames are saved";
    // The same length and the same middle sample (0), every other sample
    // halved: a key of the length and the middle sample alone would save the
    // old frames again.
    const auto written = file.getLastModificationTime();
    writeTable (3, 0.5f);
    ASSERT_TRUE (file.setLastModificationTime (written + juce::RelativeTime::seconds (2.0)));
    const auto halved = stateOf (p);
    EXPECT_NE (halved, withThreeFrames) << "the file's new samples are saved";
    WavelornProcessor q;
    q.setStateInformation (halved.getData(), (int) halved.getSize());
    std::vector<float> restored;
    ASSERT_TRUE (q.originalEngine.getWaveStore()->readWavetableSamples (1, restored));
    ASSERT_EQ (restored.size(), (size_t) (3 * 2048));
    EXPECT_NEAR (restored[0], -0.25f, 1.0e-6f);
}

// Every sampled wave the engine holds goes into the state, a full set of 62
// waves that do not compress too, so a machine without their folder plays
// them; a trim restores as it was saved, whatever its size.
TEST (WavelornState, AFullSetOfSampledWavesAndAnyTrimComeBack)
{
    WavelornProcessor p;
    std::vector<std::vector<float>> waves ((size_t) numSampledWaves);
    juce::Random random (142);
    for (auto& w : waves)
    {
        w.resize ((size_t) maxSampledWaveLength);
        for (auto& x : w)
            x = (float) random.nextInt ({ -8388608, 8388608 }) / 8388608.0f;
    }
    ASSERT_EQ (p.originalEngine.getWaveStore()->setSampledWaves (waves), numSampledWaves);
    p.setTrimDb (-40.0f);
    juce::MemoryBlock state;
    p.getStateInformation (state);

    WavelornProcessor q;
    ASSERT_EQ (q.originalEngine.getWaveStore()->getSampledWaveCount(), 0);
    q.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (q.getTrimDb(), -40.0f);
    const auto back = q.originalEngine.getWaveStore()->getSampledWaves();
    ASSERT_EQ (back.size(), waves.size());
    for (size_t n = 0; n < waves.size(); ++n)
    {
        ASSERT_EQ (back[n].size(), waves[n].size()) << n;
        for (size_t i = 0; i < waves[n].size(); ++i)
            ASSERT_NEAR (back[n][i], waves[n][i], 0.5f / 8388608.0f) << n << " " << i;
    }

    for (const float trim : { 20.0f, -90.0f })
    {
        p.setTrimDb (trim);
        p.getStateInformation (state);
        WavelornProcessor r;
        r.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (r.getTrimDb(), trim);
    }
}

// Every child of the stored "CustomWaves" counts, however many there are: a
// later wave of an oscillator replaces an earlier one, and an "osc" outside
// 0 to 2 is passed over.
TEST (WavelornState, EveryStoredCustomWaveCountsAndTheLastOfAnOscillatorWins)
{
    WavelornProcessor a;
    shapeSound (a);
    const auto saved = stateOf (a);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    auto* waves = xml->getChildByName ("CustomWaves");
    ASSERT_NE (waves, nullptr);
    waves->deleteAllChildElements();

    const auto addWave = [waves] (int osc, const juce::String& name, float level) {
        std::vector<float> samples (64);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = level * (float) std::sin ((double) i * juce::MathConstants<double>::twoPi / 64.0);
        auto* w = waves->createNewChildElement ("Wave");
        w->setAttribute ("osc", osc);
        w->setAttribute ("wavetable", 0);
        w->setAttribute ("slot", 2);
        w->setAttribute ("name", name);
        w->setAttribute ("audio", encodeWaveText (samples.data(), (int) samples.size()));
    };
    // Sixteen waves for oscillators 1 and 2 and one past them, then the one
    // of oscillator 0 as the seventeenth.
    for (int c = 0; c < 16; ++c)
        addWave (c % 4 == 3 ? 7 : 1 + c % 2, "w" + juce::String (c), 0.1f + 0.05f * (float) c);
    addWave (0, "Last", 0.5f);
    ASSERT_EQ (waves->getNumChildElements(), 17);

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    WavelornProcessor b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    b.waitForWaveTables();
    const auto* store = b.originalEngine.getWaveStore();
    const struct
    {
        int osc;
        const char* name;
        float peak;
    } expected[] = { { 0, "Last", 0.5f }, { 1, "w14", 0.8f }, { 2, "w13", 0.75f } };
    for (const auto& e : expected)
    {
        const auto wave = store->getCustomWave (e.osc);
        EXPECT_EQ (wave.name, e.name) << "osc " << e.osc;
        ASSERT_EQ (wave.samples.size(), 64u) << "osc " << e.osc;
        EXPECT_NEAR (*std::max_element (wave.samples.begin(), wave.samples.end()), e.peak, 1.0e-5f) << "osc " << e.osc;
    }
}
