// Lookwell's analyser on the signal: the pass-through, the features of a
// sine, noise and silence, the cepstrum, the frame rate and queue, the ring
// order, its card and example, and hostile states.

#include "CardRenderSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/lookwell/LookwellProcessor.h"
#include "hosted/lookwell/LookwellRegistration.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using brvl_lookwell::LookwellAudioProcessor;
using brvl_lookwell::SpectralFrame;

namespace
{
// Length of every array handed to copyHistory, which fills the whole history on each call.
constexpr int history = LookwellAudioProcessor::historySize;

// Takes the value in the parameter's own units and converts it, since setValueNotifyingHost
// expects 0 to 1. The ASSERT inside a void helper only leaves the helper, so the calling test runs
// on after an unknown id.
void setPlain (LookwellAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Plays `samples` of a signal in 32-sample blocks, as the card does.
template <typename Signal>
void play (LookwellAudioProcessor& p, int samples, Signal&& signal, int channels = 2)
{
    // One buffer serves every block, so each pass must rewrite all of its samples before
    // processBlock sees them.
    juce::AudioBuffer<float> buffer (channels, 32);
    juce::MidiBuffer midi;
    // The length is rounded up to whole blocks: 8192 samples give 256 blocks, and a length of 40
    // would play 64.
    for (int done = 0; done < samples; done += 32)
    {
        for (int i = 0; i < 32; ++i)
        {
            // The signal is called once per sample and the result copied to every channel. A
            // random source therefore gives identical channels, and its sequence does not depend
            // on the channel count. The index starts at 0 again on every call of play.
            const float x = signal (done + i);
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, x);
        }
        p.processBlock (buffer, midi);
    }
}

SpectralFrame newestOf (LookwellAudioProcessor& p)
{
    // The history comes out oldest first, so the last element is the newest frame.
    std::vector<SpectralFrame> frames ((size_t) history);
    p.copyHistory (frames.data());
    return frames.back();
}

float cepstrumPeak (const SpectralFrame& f)
{
    // Starting from zero means that a frame with no cepstrum, or with no positive value in it,
    // gives 0.
    float peak = 0.0f;
    for (int i = 0; i < f.cepstrumCount; ++i)
        peak = std::max (peak, f.cepstrum[i]);
    return peak;
}

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace

TEST (LookwellProcessor, LeavesTheBufferUntouchedAtAnySettingAndChannelCount)
{
    LookwellAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    // The fixed seed makes every run use the same noise.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::MidiBuffer midi;
    for (int channels : { 1, 2, 3 })
        for (float size : { 0.0f, 4.0f })
            for (float overlap : { 0.0f, 3.0f })
            {
                // Both settings change on a processor that is already running, so the pass-through
                // is also checked across the changes.
                setPlain (p, "AN_FFT_SIZE", size);
                setPlain (p, "AN_OVERLAP", overlap);
                juce::AudioBuffer<float> buffer (channels, 32);
                // 400 blocks are 12800 samples, more than the largest window of 8192 points, so
                // even that setting fills its queue.
                for (int block = 0; block < 400; ++block)
                {
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < 32; ++i)
                            buffer.setSample (c, i, noise (random));
                    // The copy constructor duplicates the samples, so this stays as the input was
                    // when processBlock writes in place.
                    juce::AudioBuffer<float> before (buffer);
                    p.processBlock (buffer, midi);
                    // Comparing bytes is stricter than comparing floats: even a zero that changed
                    // its sign would fail.
                    for (int c = 0; c < channels; ++c)
                        ASSERT_EQ (std::memcmp (before.getReadPointer (c), buffer.getReadPointer (c), 32 * sizeof (float)),
                                   0);
                }
            }
    // Without stored frames the pass-through would prove little, as the analyser might never have
    // run.
    EXPECT_GT (p.getFramesStored(), 0u);
}

TEST (LookwellProcessor, FeaturesOfASineNoiseAndSilence)
{
    const double rate = 48000.0;
    LookwellAudioProcessor sine, noise, silence;
    for (auto* p : { &sine, &noise, &silence })
        p->prepareToPlay (rate, 32);
    play (sine, 8192, [&] (int n) { return 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * n / rate); });
    std::mt19937 random (3);
    std::uniform_real_distribution<float> white (-0.5f, 0.5f);
    play (noise, 8192, [&] (int) { return white (random); });
    play (silence, 8192, [] (int) { return 0.0f; });

    const auto s = newestOf (sine), w = newestOf (noise), q = newestOf (silence);
    // The width of one bin at the default 2048 points is 48000 / 2048 = 23.4 Hz. A 1000 Hz tone
    // falls between bins 42 and 43, so the centroid is only held to within one bin.
    const float bin = (float) rate / 2048.0f;
    EXPECT_NEAR (s.centroidHz, 1000.0f, bin);
    EXPECT_LT (s.spreadHz, 200.0f);
    EXPECT_FLOAT_EQ (s.crest, 1.0f);
    EXPECT_LT (s.entropy, 0.5f * w.entropy);
    EXPECT_LT (s.flatness, 0.05f);
    EXPECT_GT (w.flatness, 0.4f);
    EXPECT_LT (w.crest, 0.5f);
    // The level is an RMS in decibels: 0.2 / sqrt 2 = 0.1414, which is about -17.0 dB.
    EXPECT_NEAR (s.levelDb, 20.0f * std::log10 (0.2f / std::sqrt (2.0f)), 0.1f);
    // The amplitude is four times that RMS, about 0.566.
    EXPECT_NEAR (s.amplitude, 4.0f * 0.2f / std::sqrt (2.0f), 0.01f);

    // Silence must rest on fixed values: the level on its -120 dB floor, skewness and slope in the
    // middle at 0.5, and the others at exactly zero. A logarithm or a division by a zero sum would
    // otherwise give an infinity or NaN.
    EXPECT_FLOAT_EQ (q.levelDb, -120.0f);
    EXPECT_FLOAT_EQ (q.skewness, 0.5f);
    EXPECT_FLOAT_EQ (q.slope, 0.5f);
    for (float v : { q.centroidHz, q.spreadHz, q.entropy, q.flatness, q.crest, q.amplitude })
        EXPECT_EQ (v, 0.0f);
    // This also covers the values not compared above, such as the skewness and slope of the sine
    // and the noise.
    for (const auto* f : { &s, &w, &q })
    {
        for (float v : { f->centroidHz, f->spreadHz, f->entropy, f->flatness, f->amplitude, f->levelDb, f->skewness,
                         f->crest, f->slope })
            EXPECT_TRUE (std::isfinite (v));
        EXPECT_EQ (f->cepstrumCount, 1024);
    }
    EXPECT_EQ (cepstrumPeak (s), 1.0f);
    EXPECT_EQ (cepstrumPeak (w), 1.0f);
}

TEST (LookwellProcessor, TheCepstrumCountIsHalfTheSizeAndItsPeakExactlyOne)
{
    for (int index = 0; index < 5; ++index)
    {
        LookwellAudioProcessor p;
        // The size is set before prepareToPlay, so the queue has this length from the first
        // sample.
        setPlain (p, "AN_FFT_SIZE", (float) index);
        p.prepareToPlay (44100.0, 32);
        // The five choices double from 512 to 8192 points.
        const int n = 512 << index;
        // The extra 64 samples are two blocks past a full window. The next frame is due half a
        // window later, at least 256 samples, so exactly one frame is analysed at every size.
        play (p, n + 64, [] (int t) { return 0.3f * (float) std::sin (0.05 * t) + 0.1f * (float) std::sin (0.31 * t); });
        const auto f = newestOf (p);
        EXPECT_EQ (f.cepstrumCount, n / 2) << n;
        EXPECT_EQ (cepstrumPeak (f), 1.0f) << n;
        // The unused tail has to be zero, as readers get the fixed-size array whatever the count
        // is.
        for (int i = f.cepstrumCount; i < SpectralFrame::maxCepstrum; ++i)
            ASSERT_EQ (f.cepstrum[i], 0.0f) << n;
    }
}

TEST (LookwellProcessor, FramesFollowTheHopAndTheQueueRestartsOnlyForSizeOrWindow)
{
    // 2048 points at 2x and 48 kHz: a frame every 1024 samples, 46.9 a second.
    LookwellAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    const auto tone = [] (int t) { return 0.2f * (float) std::sin (0.03 * t); };
    play (p, 48000, tone);
    // The first frame needs a full window and the later ones a hop each: 45952 / 1024 is 44 whole
    // hops, plus one makes 45 frames.
    EXPECT_EQ (p.getFramesStored(), (std::uint64_t) ((48000 - 2048) / 1024 + 1));
    EXPECT_NEAR (48000.0 / p.getHopSize(), 46.9, 0.05);

    // Each case starts with 1024 samples queued (frames at 2048, 3072, 4096),
    // changes one setting and counts the frames of the next 2048 samples.
    struct Case
    {
        const char* id;
        // The plain index of the choice. For the overlap, the hop at 2048 points is 2048 shifted
        // right by it: 0 gives 2048, 1 gives 1024 and 3 gives 256.
        float value;
        int hop;
        // Frames gained after the change, without the three stored before it.
        int frames;
    };
    const Case cases[] = {
        { "AN_OVERLAP", 1.0f, 1024, 2 }, // unchanged
        { "AN_OVERLAP", 3.0f, 256, 5 }, // queue kept: full after 1024, then every 256
        { "AN_OVERLAP", 0.0f, 2048, 1 }, // queue kept: full after 1024, then emptied
        { "AN_WINDOW", 2.0f, 1024, 1 }, // queue restarted: full only after 2048
        { "AN_FFT_SIZE", 0.0f, 256, 7 }, // restarted at 512 points: 512, 768 .. 2048
    };
    for (const auto& c : cases)
    {
        // A new processor for each case, so that no queue or setting carries over from the one
        // before.
        LookwellAudioProcessor q;
        q.prepareToPlay (48000.0, 32);
        play (q, 4096, tone);
        ASSERT_EQ (q.getFramesStored(), 3u);
        setPlain (q, c.id, c.value);
        // The tone starts again at phase zero here. That jump does not matter, as only frames are
        // counted.
        play (q, 2048, tone);
        EXPECT_EQ (q.getHopSize(), c.hop) << c.id << " " << c.value;
        // The counter must run on through a queue restart. Were it reset, the unsigned subtraction
        // would wrap to a huge number and fail.
        EXPECT_EQ (q.getFramesStored() - 3u, (std::uint64_t) c.frames) << c.id << " " << c.value;
    }
}

TEST (LookwellProcessor, TheHistoryIsTheLast96OldestFirstAndTheReaderAgrees)
{
    LookwellAudioProcessor p;
    // With 512 points and no overlap the hop equals the window, so 512 samples make exactly one
    // frame and no frame mixes two levels.
    setPlain (p, "AN_FFT_SIZE", 0.0f);
    setPlain (p, "AN_OVERLAP", 0.0f);
    p.prepareToPlay (48000.0, 32);
    std::vector<SpectralFrame> frames ((size_t) history), mirrored ((size_t) history);
    p.copyHistory (frames.data());
    // Before any audio the whole history already reads as silence, so a reader needs no special
    // case for missing frames.
    for (const auto& f : frames)
        ASSERT_EQ (f.levelDb, -120.0f);

    // Frame k is a constant-level block whose level tells k apart.
    const auto levelOf = [] (int k) { return 0.001f * (float) (k + 1); };
    LookwellAudioProcessor::HistoryReader reader;
    for (int k = 0; k < 100; ++k)
    {
        play (p, 512, [&] (int) { return levelOf (k); });
        // The reader catches up after 11 and after 61 frames and then only at the end. Its last
        // update has to fetch frames 61 to 99, a run that goes past the 96th and so over the end
        // of the ring.
        if (k == 10 || k == 60)
            reader.update (p);
    }
    ASSERT_EQ (p.getFramesStored(), 100u);
    p.copyHistory (frames.data());
    // Of 100 frames the first four are overwritten, so slot i holds frame i + 4. Slot 0 is frame 4
    // at level 0.005, or -46 dB, and slot 95 is frame 99 at 0.1, or -20 dB.
    for (int i = 0; i < history; ++i)
        EXPECT_NEAR (frames[(size_t) i].levelDb, 20.0f * std::log10 (levelOf (i + 4)), 0.01f) << i;
    // The result says whether anything new arrived, so a second update without audio in between
    // must return false.
    EXPECT_TRUE (reader.update (p));
    EXPECT_FALSE (reader.update (p));
    reader.copyTo (mirrored.data());
    for (int i = 0; i < history; ++i)
        EXPECT_EQ (std::memcmp (&frames[(size_t) i], &mirrored[(size_t) i], sizeof (SpectralFrame)), 0) << i;
}

TEST (LookwellProcessor, HasItsThirtyNineParametersAndARecordOfItsOwn)
{
    LookwellAudioProcessor p;
    const auto& parameters = p.getParameters();
    // The count is asserted first because the lookups below index up to 38.
    ASSERT_EQ (parameters.size(), 39);
    const auto idAt = [&] (int i) { return dynamic_cast<juce::RangedAudioParameter*> (parameters[i])->getParameterID(); };
    EXPECT_EQ (idAt (0), "AN_FFT_SIZE");
    EXPECT_EQ (idAt (38), "CS_HIGH_RGB");
    // Colours are kept as whole numbers in a float. A 24-bit value is below 2 to the 24th, so it
    // is held exactly and can be compared for equality.
    EXPECT_EQ (p.parameters.getRawParameterValue ("CS_MID_RGB")->load(), (float) 0x2cff6b);
    EXPECT_EQ (p.parameters.getRawParameterValue ("VS_GRID_Y")->load(), 4.0f);

    const auto& info = brvl_lookwell::getLookwellInfo();
    EXPECT_EQ (info.typeId, "plugin.lookwell");
    EXPECT_EQ (info.width, 1200);
    EXPECT_EQ (info.height, 700);
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.lookwell");
    ASSERT_NE (entry, nullptr);
    juce::StringArray ports;
    for (const auto& port : entry->info.ports)
        ports.add (port.id);
    // The joined string fixes the ids, their order and the absence of further ports.
    EXPECT_EQ (ports.joinIntoString (","), "audioIn,audioOut");
    EXPECT_EQ (entry->info.category, 3);
}

TEST (LookwellProcessor, StatesRoundTripAndHostileOnesChangeNothing)
{
    LookwellAudioProcessor p;
    // These values differ from what a fresh processor holds, at least for the gain with its
    // default of 4, so a load that did nothing would show.
    setPlain (p, "RG_AMP_GAIN", 2.5f);
    setPlain (p, "VS_VIEW_MODE", 3.0f);
    setPlain (p, "CS_LOW_RGB", 2948971.0f);
    const auto saved = stateOf (p);
    LookwellAudioProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (q), saved);

    // JUCE's binary wrapper around any text, parsed or not.
    const auto binaryOf = [] (const juce::String& xml) {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        // The length counts the terminating zero written after the text.
        out.writeInt ((int) xml.getNumBytesAsUTF8() + 1);
        out << xml;
        out.writeByte (0);
        // Flushing trims the block to the bytes written. The block is returned while the stream
        // still exists, so this cannot be left to the stream's destructor.
        out.flush();
        return block;
    };
    const auto deep = juce::String::repeatedString ("<a>", 100000);
    // In order: very deep nesting with tags left open, numbers that are not finite, a foreign root
    // tag, bytes without the header, and a valid state cut in half so that its header promises
    // more than follows.
    const juce::MemoryBlock hostile[] = {
        binaryOf ("<STATE>" + deep + "</STATE>"),
        binaryOf ("<STATE><PARAM id=\"RG_AMP_GAIN\" value=\"nan\"/><PARAM id=\"VS_SCALE\" value=\"inf\"/></STATE>"),
        binaryOf ("<params><PARAM id=\"RG_AMP_GAIN\" value=\"7\"/></params>"),
        juce::MemoryBlock ("garbage", 7),
        juce::MemoryBlock (saved.getData(), saved.getSize() / 2),
    };
    for (const auto& h : hostile)
    {
        q.setStateInformation (h.getData(), (int) h.getSize());
        // The gain of 2.5 tells the outcomes apart: 4 would mean a reset to defaults and 7 that
        // the foreign tree was taken. The same processor meets all the states in turn, so damage
        // from one would also show in the next.
        EXPECT_EQ (q.parameters.getRawParameterValue ("RG_AMP_GAIN")->load(), 2.5f);
        EXPECT_TRUE (std::isfinite (q.parameters.getRawParameterValue ("VS_SCALE")->load()));
        EXPECT_EQ (q.parameters.state.getType().toString(), "STATE");
    }
    // A state without a parameter gives that parameter its default, as the
    // parameter tree's replace does.
    const auto partial = binaryOf ("<STATE><PARAM id=\"VS_VIEW_MODE\" value=\"1\"/></STATE>");
    q.setStateInformation (partial.getData(), (int) partial.getSize());
    EXPECT_EQ (q.parameters.getRawParameterValue ("VS_VIEW_MODE")->load(), 1.0f);
    // The gain drops from 2.5 to its default of 4 because the partial state does not name it.
    EXPECT_EQ (q.parameters.getRawParameterValue ("RG_AMP_GAIN")->load(), 4.0f);
}

TEST (LookwellCard, TheExampleRendersTheOscillatorBitForBitOneBlockLate)
{
    using namespace brimvale::test;
    const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples").getChildFile ("lookwell-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    TemporaryFolder temp;
    const auto plain = temp.folder.getChildFile ("plain.brim");
    {
        BrimvaleZuzaderAudioProcessor p;
        ASSERT_TRUE (p.loadPatchFile (example));
        const int card = p.findModuleOfType ("plugin.lookwell");
        ASSERT_GE (card, 0);
        // The card reports one 32-sample block of delay, the same shift the comparison below uses.
        EXPECT_EQ (p.findModule (card)->module->getLatencySamples(), 32);
        // Removing the card breaks the path from the oscillator to the output, so a direct cable
        // takes its place. The saved patch then differs from the example only by the card.
        p.removeModule (card);
        p.addCable (p.findModuleOfType ("osc.basic"), "audioOut", p.findModuleOfType ("io.audioOut"), "audioIn");
        ASSERT_TRUE (p.savePatchFile (plain));
    }
    const auto wet = renderHalfSecondOfA4 (example, true, 0.6);
    const auto dry = renderHalfSecondOfA4 (plain, true, 0.6);
    ASSERT_EQ (wet.error, juce::String());
    ASSERT_EQ (dry.error, juce::String());
    ASSERT_EQ (wet.left.size(), dry.left.size());
    // Rules out a pass on empty or very short renders.
    ASSERT_GT (wet.left.size(), 20000u);
    float peak = 0.0f;
    for (size_t t = 0; t < wet.left.size(); ++t)
    {
        // The first block is silence, then sample 32 of the card's render must equal sample 0 of
        // the direct one. The comparison is exact, without a tolerance.
        const float expected = t < 32 ? 0.0f : dry.left[t - 32];
        peak = std::max (peak, std::abs (expected));
        ASSERT_EQ (wet.left[t], expected) << t;
        ASSERT_EQ (wet.right[t], t < 32 ? 0.0f : dry.right[t - 32]) << t;
    }
    // Two silent renders would also match, so the signal must be audible.
    EXPECT_GT (peak, 0.05f);
}
