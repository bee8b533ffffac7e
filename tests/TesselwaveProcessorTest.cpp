// Tesselwave's processor: a note through a hosted card, the parameter set
// and its accessors, the wavetable slots (framing, quantisation, failed
// loads), the voices (scan styles, high pitches) and the note handling.

#include "SignalTestSupport.h"
#include "TesselwaveTestSupport.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace brvl_tesselwave;
using namespace brvl_tesselwave::test;

namespace
{
struct Prepared
{
    Prepared() { p.prepareToPlay (48000.0, 32); }
    TranswaveAudioProcessor p;
};

// One voice at full velocity on a constant full-scale frame, all of it
// oscillator A at full sustain and gain, held for 24576 samples in blocks of
// 512 (through the soft clipper it stands at 0.3 / 1.3).
Rendered holdFullScaleVoice (TranswaveAudioProcessor& p, int maximumBlock = 512)
{
    EXPECT_TRUE (p.loadWavetableFromMemory (floatWav (std::vector<float> (256, 1.0f)), "dc.wav", 256, 0));
    for (auto [id, value] : { std::pair<const char*, float> { "oscMix", 0.0f }, { "sustain", 1.0f }, { "gain", 1.0f } })
        setParam (p, id, value);
    p.prepareToPlay (48000.0, maximumBlock);
    return render (p, 24576, { noteOn (60, 127) }, 512);
}
} // namespace

TEST (TesselwaveCard, OneSineFramePlaysNote69At440Hz)
{
    brimvale::plugins::HostedPluginInfo info = brimvale::plugins::makeHostedPluginInfo ("tesselwave");
    info.createProcessor = [] { return createTesselwaveProcessor(); };
    const auto descriptor = brimvale::plugins::makeHostedModuleInfo (info);
    brimvale::plugins::HostedPluginModule card (info);
    card.info = &descriptor;
    card.prepare (48000.0);
    auto* t = dynamic_cast<TranswaveAudioProcessor*> (card.getHostedProcessor().get());
    ASSERT_NE (t, nullptr);
    ASSERT_TRUE (t->loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "sine.wav", 2048, 0));

    card.handleMidi (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100));
    std::vector<StereoFrame> in ((size_t) std::max (1, descriptor.getNumInputs())),
        out ((size_t) std::max (1, descriptor.getNumOutputs()));
    const int outIndex = descriptor.getOutputIndex ("audioOut");
    std::vector<float> left, right;
    for (int i = 0; i < 48000; ++i)
    {
        card.process (in.data(), out.data());
        left.push_back (out[(size_t) outIndex].left);
        right.push_back (out[(size_t) outIndex].right);
    }
    for (const auto* side : { &left, &right })
    {
        const std::vector<float> held (side->begin() + 4800, side->end());
        EXPECT_GT (brimvale::test::peakOf (held), 0.05f);
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (held, 48000.0), 440.0, 0.1);
    }
}

TEST (TesselwaveProcessor, ItsNameTailAndANewSlotsValues)
{
    TranswaveAudioProcessor p;
    EXPECT_EQ (p.getName(), "Tesselwave Transwave Engine");
    EXPECT_EQ (p.getTailLengthSeconds(), 2.0);
    auto card = createTesselwaveProcessor();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getTailLengthSeconds(), 2.0) << "as the host's factory makes it";
    for (int slot = 0; slot < 2; ++slot)
    {
        SCOPED_TRACE (slot == 0 ? "A" : "B");
        const auto s = p.getSlotInfo (slot);
        EXPECT_FALSE (s.loaded);
        EXPECT_EQ (s.numFrames, 0);
        EXPECT_EQ (s.cycleSize, 0);
        EXPECT_TRUE (s.displayName.isEmpty());
        EXPECT_TRUE (s.path.isEmpty());
        EXPECT_TRUE (s.fileName.isEmpty());
        EXPECT_TRUE (s.wavData == nullptr || s.wavData->getSize() == 0);
        EXPECT_EQ (s.origin, 0) << "a file";
        EXPECT_EQ (s.genSeed, 0);
        EXPECT_EQ (s.genFrames, 0);
        EXPECT_EQ (s.genArch, -1) << "no archetype";
        EXPECT_FALSE (s.genUnpitched);
        EXPECT_TRUE (s.genStatus.isEmpty());
    }
}

TEST (TesselwaveParameters, LayoutCurvesAndSettings)
{
    TranswaveAudioProcessor p;
    ASSERT_EQ (p.getParameters().processor.getParameters().size(), numParameters);
    const auto* first = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters().processor.getParameters()[0]);
    const auto* last = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters().processor.getParameters()[numParameters - 1]);
    EXPECT_EQ (first->paramID, "evoTime");
    EXPECT_EQ (last->paramID, "cycleSizeB");
    juce::StringArray order;
    for (auto* parameter : p.getParameters().processor.getParameters())
        order.add (dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID);
    EXPECT_EQ (order.indexOf ("evoPoint_00"), 6);
    EXPECT_EQ (order.indexOf ("evoPointB_31"), 69);
    EXPECT_EQ (order.indexOf ("scanStyle"), 87);
    EXPECT_EQ (order.indexOf ("filterPerVoice"), 115);
    for (int i = 0; i < numCurvePoints; ++i)
    {
        EXPECT_NEAR (p.getEvoPoint (i, false), i / 31.0f, 0.0005f) << "the ramp, on the parameter steps";
        EXPECT_NEAR (p.getEvoPoint (i, true), i / 31.0f, 0.0005f);
    }

    p.setEvoPoint (40, 2.0f, false);
    EXPECT_EQ (p.getEvoPoint (31, false), 1.0f);
    EXPECT_EQ (paramValue (p, "evoPoint_31"), 1.0f);
    // Automation reaches the curve without the editor.
    p.getParameters().getParameter ("evoPointB_05")->setValueNotifyingHost (0.25f);
    EXPECT_EQ (p.getEvoPoint (5, true), 0.25f);

    struct Width { int set, width, height; };
    for (auto c : { Width { 595, 595, 402 }, Width { 1190, 1190, 804 }, Width { 2380, 2380, 1608 },
                    Width { 10, 595, 402 }, Width { 99999, 2380, 1608 } })
    {
        p.setGuiWidth (c.set);
        EXPECT_EQ (p.getGuiWidth(), c.width) << c.set;
        EXPECT_EQ (p.getGuiHeight(), c.height) << c.set;
    }
    for (auto c : { std::pair<int, int> { 5, 16 }, { 1024, 1024 }, { 1 << 20, 65536 } })
    {
        p.setCycleSizeSetting (1, c.first);
        EXPECT_EQ (p.getCycleSizeSetting (1), c.second) << c.first;
    }
    EXPECT_EQ (p.getCycleSizeSetting (0), 2048);
}

TEST (TesselwaveWaves, QuantisationCrushRandomAndCurves)
{
    struct Case { float in, out; };
    for (auto c : { Case { 1.5f, 1.0f }, Case { 0.5f, 16384.0f / 32767.0f }, Case { -3.0f, -1.0f },
                    Case { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                    Case { std::numeric_limits<float>::infinity(), 0.0f } })
        EXPECT_EQ (quantize16 (c.in), c.out) << c.in;

    EXPECT_EQ (bitCrush (0.123456f, 16.0f), 0.123456f);
    EXPECT_EQ (bitCrush (0.1f, 4.0f), 2.0f / 15.0f);

    TesselwaveRandom random;
    EXPECT_NEAR (random.next(), 0.4046326f, 1.0e-7f);
    TranswaveAudioProcessor p;
    EXPECT_NEAR (p.peekNextRandom(), 0.4046326f, 1.0e-7f);

    std::array<std::atomic<float>, numCurvePoints> points;
    for (int i = 0; i < numCurvePoints; ++i)
        points[(size_t) i] = (float) (i * i);
    EXPECT_EQ (evoCurveValue (points.data(), 0.5f, true), 225.0f);
    EXPECT_EQ (evoCurveValue (points.data(), 0.5f, false), (225.0f + 256.0f) / 2.0f);
    EXPECT_EQ (evoCurveValue (points.data(), 7.0f, false), 961.0f);
    EXPECT_EQ (evoCurveValue (points.data(), std::numeric_limits<float>::quiet_NaN(), false), 0.0f);
}

TEST (TesselwaveWaves, TableReadsCrossfadeInterpolateAndFade)
{
    // Three frames of constant levels 0.25, 0.5 and 0.5.
    std::vector<float> s (48, 0.25f);
    std::fill (s.begin() + 16, s.end(), 0.5f);
    auto table = framesFromSamples (s.data(), (juce::int64) s.size(), 16);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (readWavetable (table.get(), 0.5f, 0.3, false, 0.0f), (quantize16 (0.25f) + quantize16 (0.5f)) / 2.0f);
    EXPECT_NEAR (readWavetable (table.get(), 2.5f, 0.3, true, 0.0f), quantize16 (0.5f), 1.0e-6f);
    // Edge fade: 15 % of the cycle at smooth 1, so half way in at 0.075.
    EXPECT_NEAR (readWavetable (table.get(), 0.0f, 0.075, false, 1.0f), quantize16 (0.25f) * 0.5f, 1.0e-6f);
    EXPECT_EQ (readWavetable (nullptr, 0.0f, 0.5, true, 0.0f), 0.0f);
    EXPECT_EQ (displayNameOf ("pad.loop.wav"), "pad.loop");
    EXPECT_EQ (displayNameOf ("noext"), "noext");
    EXPECT_EQ (displayNameOf ("C:\\waves\\bell.wav"), "bell");
    EXPECT_EQ (displayNameOf (".hidden"), ".hidden");
}

TEST (TesselwaveSlots, SoundsAreFramedAsTheCycleSizeSays)
{
    struct Case { int length, requested; bool loads; int cycle, frames; };
    for (auto c : { Case { 1000, 2048, true, 1000, 1 }, Case { 10, 2048, false, 0, 0 }, Case { 100, 5, true, 16, 6 },
                    Case { 4100, 2048, true, 2048, 2 } })
    {
        Prepared r;
        std::vector<float> sound ((size_t) c.length, 0.25f);
        EXPECT_EQ (r.p.loadWavetableFromMemory (floatWav (sound), "x.wav", c.requested, 1), c.loads) << c.length;
        EXPECT_EQ (r.p.isSlotLoaded (1), c.loads);
        EXPECT_EQ (r.p.getSlotCycleSize (1), c.cycle);
        EXPECT_EQ (r.p.getSlotNumFrames (1), c.frames);
        std::vector<float> frame;
        EXPECT_EQ (r.p.copyFrame (1, c.frames, frame), false) << "one past the last frame";
        EXPECT_EQ (r.p.copyFrame (1, 0, frame), c.loads);
    }

    // Only the left channel of a stereo file is kept.
    Prepared r;
    std::vector<float> left (64, 0.5f), right (64, -0.5f);
    const auto stereo = writeWavBytes ({ left.data(), right.data() }, 64, 32, true, 48000);
    ASSERT_TRUE (r.p.loadWavetableFromMemory (stereo, "st.wav", 64, 0));
    std::vector<float> frame;
    ASSERT_TRUE (r.p.copyFrame (0, 0, frame));
    EXPECT_EQ (frame[10], quantize16 (0.5f));
}

TEST (TesselwaveSlots, AFailedLoadLeavesTheTableAndTheNotePlaying)
{
    Prepared r;
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "sine.wav", 2048, 0));
    render (r.p, 4800, { noteOn (69) });
    const std::vector<float> tenSamples (10, 0.5f);
    for (const auto& bad : { floatWav (tenSamples), juce::MemoryBlock ("not audio", 9), juce::MemoryBlock() })
        EXPECT_FALSE (r.p.loadWavetableFromMemory (bad, "bad.wav", 2048, 0));
    EXPECT_FALSE (r.p.loadWavetableFromFile (juce::File ("/dev/zero"), 2048, 0));
    EXPECT_EQ (r.p.getSlotDisplayName (0), "sine");
    EXPECT_EQ (r.p.getSlotNumFrames (0), 1);
    const auto after = render (r.p, 4800);
    EXPECT_GT (brimvale::test::peakOf (after.left), 0.05f) << "the voice was not silenced";
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (after.left, 48000.0), 440.0, 1.0);
}

TEST (TesselwaveSlots, ALoadSilencesTheVoicesAtTheNextBlock)
{
    Prepared r;
    // Both slots empty: the note starts, the block stays silent.
    auto silent = render (r.p, 320, { noteOn (60) });
    EXPECT_EQ (brimvale::test::peakOf (silent.left), 0.0f);
    EXPECT_TRUE (r.p.getVoice (0).active.load());
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (2, 256)), "w.wav", 256, 1));
    EXPECT_TRUE (r.p.getVoice (0).active.load()) << "the message thread never touches a voice";
    render (r.p, 32);
    EXPECT_FALSE (r.p.getVoice (0).active.load());
}

TEST (TesselwaveSlots, ANanSampleLoadsAsSilenceAndTheOutputStaysFinite)
{
    Prepared r;
    auto s = sineFrames (1, 256);
    for (int i = 0; i < 256; i += 7)
        s[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (s), "nan.wav", 256, 0));
    std::vector<float> frame;
    ASSERT_TRUE (r.p.copyFrame (0, 0, frame));
    EXPECT_EQ (frame[7], 0.0f);
    setParam (r.p, "filterPerVoice", 1.0f);
    setParam (r.p, "reverbWet", 0.5f);
    const auto out = render (r.p, 9600, { noteOn (60) });
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    EXPECT_GT (brimvale::test::peakOf (out.left), 0.01f);
}

// A host may hand a parameter or a curve point a value that is no number.
// Played as it is, it would lodge in the bus filter, the reverb and the
// curves for good, and the card would stay silent (or non-finite) after the
// value is set right again; read as 0 (a point: as it was) it passes.
TEST (TesselwaveCard, AValueThatIsNoNumberLeavesNothingBehind)
{
    Prepared r;
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 256)), "sine.wav", 256, 0));
    setParam (r.p, "reverbWet", 0.3f);
    setParam (r.p, "sustain", 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const char* id : { "filterFreq", "evoPoint_00" })
    {
        SCOPED_TRACE (id);
        auto* parameter = r.p.getParameters().getParameter (id);
        ASSERT_NE (parameter, nullptr);
        const float good = parameter->getValue();
        parameter->setValueNotifyingHost (nan);
        render (r.p, 4800, { noteOn (60) });
        parameter->setValueNotifyingHost (good);
        r.p.setEvoPoint (1, nan, false);
        const auto out = render (r.p, 9600, { noteOn (64) });
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
        EXPECT_GT (brimvale::test::peakOf (out.left), 0.01f);
        EXPECT_TRUE (std::isfinite (r.p.getEvoPoint (0, false)) && std::isfinite (r.p.getEvoPoint (1, false)));
    }
}

// Frames 0 and 1 are silent, frame 2 a sine: a scan that ends on the last
// frame keeps sounding, one that ends on the first goes quiet.
TEST (TesselwaveVoices, StayScansEndOnTheirLastFrame)
{
    struct Case { int style; bool soundsAtTheEnd; };
    for (auto c : { Case { 1, true }, Case { 3, false } })
    {
        Prepared r;
        std::vector<float> s (512, 0.0f);
        for (int i = 0; i < 256; ++i)
            s.push_back (0.8f * (float) std::sin (6.283185307179586 * i / 256.0));
        ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (s), "ramp.wav", 256, 0));
        setParam (r.p, "scanStyle", (float) c.style);
        setParam (r.p, "evoTime", 0.1f);
        setParam (r.p, "oscMix", 0.0f);
        setParam (r.p, "sustain", 1.0f);
        const auto out = render (r.p, 24000, { noteOn (60) });
        const std::vector<float> late (out.left.begin() + 12000, out.left.end());
        EXPECT_EQ (brimvale::test::peakOf (late) > 0.05f, c.soundsAtTheEnd) << c.style;
        EXPECT_TRUE (r.p.getVoice (0).scanStopped);
    }
}

TEST (TesselwaveVoices, PhasesStayInRangeAtTheHighestPitch)
{
    Prepared r;
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 65536)), "long.wav", 65536, 0));
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "b.wav", 2048, 1));
    for (auto [id, value] : { std::pair<const char*, float> { "octaveA", 2.0f }, { "octaveB", 2.0f },
                              { "pitchEnvAmt", 24.0f }, { "pitchEnvDec", 4.0f }, { "pitchLFO", 12.0f },
                              { "jumpProb", 1.0f }, { "grit", 0.5f } })
        setParam (r.p, id, value);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (127), 0);
    for (int b = 0; b < 300; ++b)
    {
        r.p.processBlock (buffer, midi);
        midi.clear();
        const auto& v = r.p.getVoice (0);
        ASSERT_TRUE (v.phaseA >= 0.0 && v.phaseA < 1.0) << b;
        ASSERT_TRUE (v.phaseB >= 0.0 && v.phaseB < 1.0) << b;
        for (int i = 0; i < 32; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
}

// A voice's own filter keeps its state from note to note, and a new sample
// rate (which stops every voice) leaves it too: it is cleared by nothing.
TEST (TesselwaveVoices, AVoiceFilterKeepsItsStateThroughAPrepare)
{
    Prepared r;
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 256)), "sine.wav", 256, 0));
    setParam (r.p, "filterPerVoice", 1.0f);
    setParam (r.p, "filterFreq", 800.0f);
    render (r.p, 2048, { noteOn (57) });
    const auto held = r.p.getVoice (0).voiceFilter;
    ASSERT_NE (held.second.ly1, 0.0f);
    r.p.prepareToPlay (44100.0, 32);
    const auto& after = r.p.getVoice (0).voiceFilter;
    EXPECT_FALSE (r.p.getVoice (0).active.load()) << "the voices stop";
    for (auto [was, is] : { std::pair { held.first.ly1, after.first.ly1 }, { held.first.ry2, after.first.ry2 },
                            { held.second.ly1, after.second.ly1 }, { held.second.rx1, after.second.rx1 } })
        EXPECT_EQ (is, was);
}

TEST (TesselwaveNotes, StealingPanicAndAnInstantRelease)
{
    Prepared r;
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "s.wav", 2048, 0));

    std::vector<juce::MidiMessage> seventeen;
    for (int n = 0; n < 17; ++n)
        seventeen.push_back (noteOn (40 + n));
    render (r.p, 32, seventeen);
    EXPECT_EQ (r.p.getVoice (0).note, 56) << "with no voice in release, voice 0 is taken over";
    for (int i = 0; i < numVoices; ++i)
        EXPECT_TRUE (r.p.getVoice (i).active.load());

    // Controller 123 on any channel stops everything at once.
    const auto panic = render (r.p, 64, { juce::MidiMessage::controllerEvent (9, 123, 0) });
    for (int i = 0; i < numVoices; ++i)
        EXPECT_FALSE (r.p.getVoice (i).active.load());
    EXPECT_LT (brimvale::test::peakOf (panic.left, 32), 1.0e-3f);

    // A note that ends in the block it starts in never sounds.
    r.p.prepareToPlay (48000.0, 32);
    const auto blip = render (r.p, 320, { noteOn (60), juce::MidiMessage::noteOff (1, 60) });
    EXPECT_EQ (brimvale::test::peakOf (blip.left), 0.0f);
    EXPECT_FALSE (r.p.getVoice (0).active.load());
}

TEST (TesselwaveNotes, MonoGlidesFromTheLastNote)
{
    Prepared r;
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "s.wav", 2048, 0));
    setParam (r.p, "mono", 1.0f);
    setParam (r.p, "glide", 0.5f);
    setParam (r.p, "oscMix", 0.0f);
    render (r.p, 4800, { noteOn (57) });
    const auto out = render (r.p, 48000, { noteOn (69) });
    for (int i = 1; i < numVoices; ++i)
        EXPECT_FALSE (r.p.getVoice (i).active.load());
    const std::vector<float> start (out.left.begin(), out.left.begin() + 2400);
    const std::vector<float> end (out.left.begin() + 30000, out.left.end());
    EXPECT_LT (brimvale::test::zeroCrossingFrequency (start, 48000.0), 250.0);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (end, 48000.0), 440.0, 1.0);
}

// The bus's soft clipper keeps the voices below full scale, and a dry reverb
// (Wet 0, the default) passes that on at its own level: sixteen voices on one
// note at full gain stay below 1 on both channels, loud enough that a dry path
// at twice the level would go past it.
TEST (TesselwaveCard, ADryReverbKeepsTheClippedBusBelowFullScale)
{
    Prepared r;
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 256, 1.0f)), "sine.wav", 256, 0));
    setParam (r.p, "gain", 1.0f);
    setParam (r.p, "sustain", 1.0f);
    setParam (r.p, "reverbWet", 0.0f);
    const auto out = render (r.p, 24000, std::vector<juce::MidiMessage> (16, noteOn (60)));
    for (const auto* channel : { &out.left, &out.right })
    {
        const float peak = brimvale::test::peakOf (*channel);
        EXPECT_LT (peak, 1.0f);
        EXPECT_GT (peak, 0.55f);
    }
}

// What reaches the card's output after the voice sum: noise of peak 0.25 per
// channel (left draws first) goes in before the soft clipper x' = 0.3x /
// (1 + 0.3|x|), so a full-scale voice leaves the card at 0.3 / 1.3; with the
// per-voice filter on, the bus filter stays out of the way and the noise
// comes out sample for sample as drawn. No table, no sound: not even noise.
TEST (TesselwaveCard, NoiseAndAFullScaleVoiceThroughTheSoftClipper)
{
    const auto clip = [] (float x) {
        x *= 0.3f;
        return x / (std::abs (x) + 1.0f);
    };

    {
        Prepared r;
        ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 256)), "sine.wav", 256, 0));
        setParam (r.p, "noiseLevel", 1.0f);
        setParam (r.p, "filterPerVoice", 1.0f);
        setParam (r.p, "gain", 1.0f);
        r.p.prepareToPlay (48000.0, 512);
        TesselwaveRandom mirror;
        const auto out = render (r.p, 4096, {}, 512);
        float peak = 0.0f;
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            const float u1 = mirror.next(), u2 = mirror.next();
            peak = std::max ({ peak, std::abs (out.left[i]), std::abs (out.right[i]) });
            // The reverb's dry share settles within its first few hundred samples.
            if (i < 1024)
                continue;
            ASSERT_NEAR (out.left[i], clip ((2.0f * u1 - 1.0f) * 0.25f), 1.0e-6f) << i;
            ASSERT_NEAR (out.right[i], clip ((2.0f * u2 - 1.0f) * 0.25f), 1.0e-6f) << i;
        }
        EXPECT_GT (peak, 0.06f) << "noise of peak 0.25 before the clipper";
        EXPECT_LE (peak, clip (0.25f) + 1.0e-6f);
    }
    {
        Prepared r;
        setParam (r.p, "noiseLevel", 1.0f);
        r.p.prepareToPlay (48000.0, 512);
        const auto out = render (r.p, 2048, { noteOn (60) }, 512);
        EXPECT_EQ (brimvale::test::peakOf (out.left), 0.0f);
        EXPECT_EQ (brimvale::test::peakOf (out.right), 0.0f);
    }
    {
        // A constant full-scale frame at full velocity and sustain, all of it
        // oscillator A: the voice sum is exactly 1.
        Prepared r;
        const auto out = holdFullScaleVoice (r.p);
        for (const auto* channel : { &out.left, &out.right })
        {
            const std::vector<float> held (channel->end() - 4096, channel->end());
            EXPECT_NEAR (brimvale::test::peakOf (held), 0.3f / 1.3f, 1.0e-3f);
            EXPECT_NEAR (held.front(), 0.3f / 1.3f, 1.0e-3f);
        }
    }
}

// The output gain is taken once a block and moves to a new value in a
// straight line over 0.05 s, 2400 samples at 48 kHz, from the block after
// the change; the gain multiplies what leaves the bus filter.
TEST (TesselwaveCard, AGainChangeRampsOverFiftyMillisecondsFromTheNextBlock)
{
    const float held = 0.3f / 1.3f;
    Prepared r;
    const auto before = holdFullScaleVoice (r.p);
    ASSERT_NEAR (before.left.back(), held, 1.0e-4f);

    setParam (r.p, "gain", 0.5f);
    const auto out = render (r.p, 4096, {}, 512);
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        const float g = 1.0f - 0.5f * (float) std::min<size_t> (i + 1, 2400) / 2400.0f;
        ASSERT_NEAR (out.left[i], held * g, 1.0e-4f) << i;
        ASSERT_NEAR (out.right[i], held * g, 1.0e-4f) << i;
    }
}

// A voice's pitch: the note's frequency times its unison detune (a fixed
// offset in -1..1 per note number, from (note x 1664525 + 1013904223) mod
// 2^32 in its low 31 bits, times "uniDetune" cents), "detune" cents, and
// per oscillator half the "spread" down (A) or up (B) and its octave. At
// full width the left side is each oscillator's own read alone.
TEST (TesselwaveVoices, EachOscillatorPlaysTheNoteByItsDetuneSpreadAndOctave)
{
    const auto unison = [] (int note) {
        const std::uint32_t hashed = ((std::uint32_t) note * 1664525u + 1013904223u) & 0x7FFFFFFFu;
        return 2.0 * ((double) hashed / 2147483648.0) - 1.0;
    };
    struct Case
    {
        int note;
        float uniDetune, detune, spread, octaveA, octaveB, mix;
        double hz;
    };
    const Case cases[] = {
        { 69, 40.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 440.0 * std::pow (2.0, unison (69) * 40.0 / 1200.0) },
        { 64, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 329.6276 * std::pow (2.0, unison (64) * 50.0 / 1200.0) },
        { 69, 0.0f, 30.0f, 20.0f, 0.0f, 0.0f, 0.0f, 440.0 * std::pow (2.0, (30.0 - 10.0) / 1200.0) },
        { 69, 0.0f, 30.0f, 20.0f, 0.0f, 0.0f, 1.0f, 440.0 * std::pow (2.0, (30.0 + 10.0) / 1200.0) },
        { 57, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 440.0 },
        { 57, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f, 110.0 },
    };
    for (const auto& c : cases)
    {
        Prepared r;
        ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "a.wav", 2048, 0));
        ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "b.wav", 2048, 1));
        for (auto [id, value] : { std::pair<const char*, float> { "uniDetune", c.uniDetune }, { "detune", c.detune },
                                  { "spread", c.spread }, { "octaveA", c.octaveA }, { "octaveB", c.octaveB },
                                  { "oscMix", c.mix }, { "sustain", 1.0f }, { "sustain2", 1.0f },
                                  { "stereoWidth", 1.0f } })
            setParam (r.p, id, value);
        const auto out = render (r.p, 48000, { noteOn (c.note) });
        const std::vector<float> held (out.left.begin() + 4800, out.left.end());
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (held, 48000.0), c.hz, 0.1)
            << "note " << c.note << " mix " << c.mix;
    }
}

// With slot B empty, full ring modulation leaves only oscillator A times a
// sine at B's phase, lifted by 1.41419995: against B an octave up the
// product is half at the note and half at three times it, each 0.7071 of
// A alone. Stereo width 0 gives both sides the mean of A's two reads (a
// quarter cycle apart here: 0.7071 of one read); width 1 gives each its own.
TEST (TesselwaveVoices, RingModulationAndStereoWidthShapeTheVoice)
{
    const auto play = [] (std::vector<std::pair<const char*, float>> settings) {
        Prepared r;
        EXPECT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "a.wav", 2048, 0));
        setParam (r.p, "oscMix", 0.0f);
        setParam (r.p, "sustain", 1.0f);
        for (const auto& [id, value] : settings)
            setParam (r.p, id, value);
        auto out = render (r.p, 48000, { noteOn (57, 40) }); // quiet: the bus's soft clip stays nearly straight
        out.left.erase (out.left.begin(), out.left.begin() + 9600);
        out.right.erase (out.right.begin(), out.right.begin() + 9600);
        return out;
    };
    using brimvale::test::toneAmplitude;
    const auto plain = play ({ { "octaveB", 1.0f } });
    const auto ringed = play ({ { "octaveB", 1.0f }, { "ringMod", 1.0f } });
    const double dry = toneAmplitude (plain.left, 220.0, 48000.0);
    ASSERT_GT (dry, 0.01);
    EXPECT_NEAR (toneAmplitude (ringed.left, 220.0, 48000.0) / dry, 0.7071, 0.02);
    EXPECT_NEAR (toneAmplitude (ringed.left, 660.0, 48000.0) / dry, 0.7071, 0.03);
    EXPECT_LT (toneAmplitude (plain.left, 660.0, 48000.0) / dry, 0.03);

    const auto narrow = play ({ { "stereoPhase", 0.25f }, { "stereoWidth", 0.0f } });
    const auto wide = play ({ { "stereoPhase", 0.25f }, { "stereoWidth", 1.0f } });
    EXPECT_EQ (narrow.left, narrow.right);
    EXPECT_NEAR (toneAmplitude (narrow.left, 220.0, 48000.0) / toneAmplitude (wide.left, 220.0, 48000.0), 0.7071, 0.02);
    double cross = 0.0, power = 0.0;
    for (size_t i = 0; i < wide.left.size(); ++i)
    {
        cross += (double) wide.left[i] * wide.right[i];
        power += (double) wide.left[i] * wide.left[i];
    }
    EXPECT_LT (std::abs (cross / power), 0.02) << "the two reads a quarter cycle apart";
}

// Where oscillator A reads its table: a two-frame table of constant levels 0
// and 0.5 (with frame interpolation, frame position x gives 0.5 x), a flat
// curve at 0, full sustain, gain 1, so the card's output is the soft clip of
// velocity x 0.5 x position. The frame target (curve + transwave envelope +
// evo LFO + keytrack) is held to 0..1 and snapped to 2^((1 - snap) x 6 + 1)
// steps; velocity and the position LFO are added after, and a position that
// leaves 0..1 wraps. The LFOs start at (note & 15) / 16 and ((note x 7) & 15)
// / 16 of their cycle and run at 0.01 Hz, so they stay at their peaks here.
TEST (TesselwaveCard, FramePositionOffsetsAndSnap)
{
    const auto clip = [] (float x) {
        x *= 0.3f;
        return x / (std::abs (x) + 1.0f);
    };
    using Settings = std::vector<std::pair<const char*, float>>;
    const Settings envelope { { "twAtt", 0.001f }, { "twSus", 1.0f } };
    const auto with = [&] (Settings s, bool transwave = false) {
        if (transwave)
            s.insert (s.end(), envelope.begin(), envelope.end());
        return s;
    };
    const struct
    {
        const char* what;
        int note, velocity;
        Settings settings;
        float position;
    } cases[] = {
        { "no offset", 60, 127, {}, 0.0f },
        { "keytrack two octaves up", 84, 127, { { "keytrack", 1.0f } }, 0.2f },
        { "keytrack below the first frame holds at 0", 36, 127, { { "keytrack", 1.0f } }, 0.0f },
        { "transwave envelope", 60, 127, with ({ { "twAmt", 0.5f } }, true), 0.5f },
        { "transwave envelope by velocity", 60, 64, with ({ { "twAmt", 0.5f }, { "twVelAmt", 1.0f } }, true),
          0.5f * 64.0f / 127.0f },
        { "evo LFO at its top (note 52)", 52, 127, { { "evoLFODepth", 0.6f }, { "evoLFORate", 0.01f } }, 0.3f },
        { "evo LFO at its bottom holds at 0 (note 60)", 60, 127, { { "evoLFODepth", 0.6f }, { "evoLFORate", 0.01f } },
          0.0f },
        { "velocity to frame", 60, 64, { { "velToFrame", 1.0f } }, 64.0f / 127.0f },
        { "position LFO at its top (note 60)", 60, 127, { { "posLFODepth", 0.8f }, { "posLFORate", 0.01f } }, 0.4f },
        { "position LFO at its bottom wraps (note 52)", 52, 127, { { "posLFODepth", 0.8f }, { "posLFORate", 0.01f } },
          0.6f },
        { "snap 1: halves", 60, 127, with ({ { "twAmt", 0.3f }, { "frameSnap", 1.0f } }, true), 0.5f },
        { "snap 0.5: sixteenths", 60, 127, with ({ { "twAmt", 0.3f }, { "frameSnap", 0.5f } }, true), 5.0f / 16.0f },
        { "snap before the velocity offset", 60, 32,
          with ({ { "twAmt", 0.2f }, { "frameSnap", 1.0f }, { "velToFrame", 1.0f } }, true), 32.0f / 127.0f },
    };
    std::vector<float> table (256, 0.0f);
    table.resize (512, 0.5f);
    for (const auto& c : cases)
    {
        Prepared r;
        ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (table), "levels.wav", 256, 0));
        ASSERT_EQ (r.p.getSlotNumFrames (0), 2);
        for (int i = 0; i < 32; ++i)
            r.p.setEvoPoint (i, 0.0f, false);
        for (auto [id, value] : Settings { { "oscMix", 0.0f }, { "attack", 0.001f }, { "sustain", 1.0f },
                                           { "gain", 1.0f }, { "frameInterp", 1.0f } })
            setParam (r.p, id, value);
        for (const auto& [id, value] : c.settings)
            setParam (r.p, id, value);
        const auto out = render (r.p, 2880, { noteOn (c.note, c.velocity) });
        const float velocity = (float) c.velocity / 127.0f;
        const float expected = clip (velocity * 0.5f * c.position);
        for (size_t i = 2400; i < 2880; i += 48)
            ASSERT_NEAR (out.left[i], expected, 2.0e-4f) << c.what << " at " << i;
    }
}

// The pitch LFO runs at half its rate and steps once per block: at 1 Hz with
// 512-sample blocks at 48 kHz it advances 0.00533 of a cycle a block, so a
// depth of 12 semitones has A4 an octave up half a second in (a quarter of
// its 2 s cycle), back at 440 Hz after a second and an octave down at 1.5 s.
TEST (TesselwaveCard, ThePitchLfoTakesTwoSecondsACycleAtOneHertz)
{
    TranswaveAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "s.wav", 2048, 0));
    setParam (p, "oscMix", 0.0f);
    setParam (p, "sustain", 1.0f);
    setParam (p, "pitchLFO", 12.0f);
    setParam (p, "pitchLFORate", 1.0f);
    const auto out = render (p, 512 * 150, { noteOn (69) }, 512);
    // Blocks k = 45..48, 92..95 and 139..142 stand at 0.24-0.26, 0.49-0.51
    // and 0.74-0.76 of the cycle.
    const auto blocks = [&] (int first) {
        return std::vector<float> (out.left.begin() + first * 512, out.left.begin() + (first + 4) * 512);
    };
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (blocks (44), 48000.0), 879.0, 2.0);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (blocks (91), 48000.0), 440.0, 8.0);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (blocks (138), 48000.0), 220.1, 1.0);
}

// The bus filter's cutoff: "filterFreq" raised by the voices' average filter
// envelope times "filterEnvAmt" six octaves. The filter is two sections of
// Q 0.707 x 0.7071 and x 1.3066 (together 0.462, -6.7 dB, at the cutoff) and
// falls about 48 dB two octaves above it.
TEST (TesselwaveCard, TheBusFilterCutsAtItsFrequencyAndTheEnvelopeOpensIt)
{
    struct Case
    {
        const char* what;
        float frequency, envelopeAmount;
        double db; // of a 440 Hz tone against the open filter
    };
    const Case cases[] = {
        { "cutoff at the tone", 440.0f, 0.0f, -6.71 },
        { "two octaves below", 110.0f, 0.0f, -48.5 },
        { "three octaves below, opened three", 55.0f, 0.5f, -6.71 },
    };
    const auto level = [] (float frequency, float envelopeAmount) {
        TranswaveAudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        EXPECT_TRUE (p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048, 0.5f)), "s.wav", 2048, 0));
        setParam (p, "oscMix", 0.0f);
        setParam (p, "sustain", 1.0f);
        setParam (p, "filterSus", 1.0f);
        setParam (p, "filterFreq", frequency);
        setParam (p, "filterEnvAmt", envelopeAmount);
        const auto out = render (p, 512 * 120, { noteOn (69) }, 512);
        return brimvale::test::toneAmplitude (out.left, 440.0, 48000.0, out.left.size() - 24000);
    };
    const double open = level (20000.0f, 0.0f);
    ASSERT_GT (open, 0.05);
    for (const auto& c : cases)
        EXPECT_NEAR (brimvale::test::toDb (level (c.frequency, c.envelopeAmount) / open), c.db, 0.5) << c.what;
}

// With all sixteen voices sounding, a new note takes the voice in release
// whose envelope has fallen furthest, not the first one released by index.
TEST (TesselwaveNotes, AFullCardStealsTheQuietestVoiceInRelease)
{
    Prepared r;
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "s.wav", 2048, 0));
    setParam (r.p, "release", 8.0f);
    setParam (r.p, "release2", 8.0f);
    std::vector<juce::MidiMessage> sixteen;
    for (int n = 0; n < numVoices; ++n)
        sixteen.push_back (noteOn (40 + n));
    render (r.p, 4800, sixteen);
    render (r.p, 24000, { juce::MidiMessage::noteOff (1, 50) }); // voice 10 first
    render (r.p, 4800, { juce::MidiMessage::noteOff (1, 45) });  // voice 5 later
    ASSERT_LT (r.p.getVoice (10).ampEnvA.level, r.p.getVoice (5).ampEnvA.level);
    render (r.p, 32, { noteOn (70) });
    EXPECT_EQ (r.p.getVoice (10).note, 70);
    EXPECT_EQ (r.p.getVoice (5).note, 45);
    for (int i = 0; i < numVoices; ++i)
        EXPECT_TRUE (r.p.getVoice (i).active.load()) << i;
}

// What the editor reads: the scan position of the lowest sounding voice, and
// which oscillator leads (B once the mix is past half); both hold while
// nothing sounds.
TEST (TesselwaveCard, TheLowestSoundingVoicePublishesItsScanPosition)
{
    Prepared r;
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "s.wav", 2048, 0));
    setParam (r.p, "evoTime", 1.0f); // the scan crosses the table once a second
    setParam (r.p, "oscMix", 0.8f);
    render (r.p, 12000, { noteOn (60) });
    // Published before each block is rendered: after 374 of the 375 blocks.
    EXPECT_NEAR (r.p.getPlayheadPos(), 374.0 * 32.0 / 48000.0, 1.0e-4);
    EXPECT_EQ (r.p.getActiveSlot(), 1);
    setParam (r.p, "oscMix", 0.5f);
    render (r.p, 12000, { noteOn (72) }); // voice 1, a quarter second behind
    EXPECT_NEAR (r.p.getPlayheadPos(), 749.0 * 32.0 / 48000.0, 1.0e-4) << "voice 0's, not voice 1's";
    EXPECT_EQ (r.p.getActiveSlot(), 0);
    render (r.p, 64, { juce::MidiMessage::controllerEvent (1, 120, 0) });
    const float held = r.p.getPlayheadPos();
    setParam (r.p, "oscMix", 0.9f);
    render (r.p, 3200);
    EXPECT_EQ (r.p.getPlayheadPos(), held);
    EXPECT_EQ (r.p.getActiveSlot(), 0);
}

// A new note's scan starts where the lowest sounding voice's is when the
// phase carries over and notes do not restart it; otherwise at 0.
TEST (TesselwaveNotes, ANewNoteCarriesTheScanPositionOnlyWhenAsked)
{
    struct Case
    {
        const char* what;
        bool carry, restart;
        bool carried;
    };
    const Case cases[] = {
        { "carried", true, false, true },
        { "carried but restarted", true, true, false },
        { "not carried", false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Prepared r;
        ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 2048)), "s.wav", 2048, 0));
        setParam (r.p, "evoTime", 1.0f);
        setParam (r.p, "evoPhaseCarry", c.carry ? 1.0f : 0.0f);
        setParam (r.p, "evoRestart", c.restart ? 1.0f : 0.0f);
        render (r.p, 9600, { noteOn (60) });
        const double first = r.p.getVoice (0).scanPos;
        ASSERT_NEAR (first, 0.2, 1.0e-3);
        render (r.p, 32, { noteOn (64) });
        const double step = 32.0 / 48000.0;
        EXPECT_NEAR (r.p.getVoice (1).scanPos, c.carried ? first + step : step, 1.0e-6);
    }
}

// The chorus adds half of a swept, delayed copy to each channel, and only
// once its depth is past 0.001: a held full-scale voice leaves the clipper
// at 0.3 / 1.3 and the chorus makes that one and a half times as much.
TEST (TesselwaveCard, TheChorusAddsHalfADelayedCopyPastItsDepthThreshold)
{
    const std::pair<float, double> cases[] = { { 0.0f, 1.0 }, { 0.001f, 1.0 }, { 0.002f, 1.5 }, { 1.0f, 1.5 } };
    for (const auto& [depth, factor] : cases)
    {
        SCOPED_TRACE (depth);
        Prepared r;
        setParam (r.p, "chorusDepth", depth);
        const auto out = holdFullScaleVoice (r.p);
        for (const auto* channel : { &out.left, &out.right })
        {
            const std::vector<float> held (channel->end() - 4096, channel->end());
            EXPECT_NEAR (brimvale::test::peakOf (held), factor * 0.3 / 1.3, 2.0e-3);
            EXPECT_NEAR (held.front(), factor * 0.3 / 1.3, 2.0e-3);
        }
    }
}

// Each scan style moves a voice's scan position by 1 / (Evo Time x rate) a
// sample: Forward and Backward wrap round, Back & Forth turns at the ends and
// the Stay styles stop there (a tenth of a second: 4800 samples a scan;
// every count here is whole blocks of 32).
TEST (TesselwaveVoices, ScanStylesMoveTheScanAsTheirNamesSay)
{
    const struct
    {
        const char* what;
        int style, samples;
        double position;
        bool stopped;
        int direction;
    } cases[] = {
        { "Forward wraps past the end", 0, 6240, 0.3, false, 1 },
        { "Fwd Stay holds the end", 1, 6240, 1.0, true, 1 },
        { "Back & Forth turns at the end", 2, 6240, 0.7, false, -1 },
        { "Back & Forth turns again at the start", 2, 12000, 0.5, false, 1 },
        { "Bwd Stay from 0 stops at once", 3, 32, 0.0, true, 1 },
        { "Backward from 0 starts just below the end", 4, 32, 1.0 - 32.0 / 4800.0, false, 1 },
        { "Backward wraps again", 4, 6240, 0.7, false, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Prepared r;
        ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 256)), "s.wav", 256, 0));
        setParam (r.p, "scanStyle", (float) c.style);
        setParam (r.p, "evoTime", 0.1f);
        render (r.p, c.samples, { noteOn (60) });
        const auto& v = r.p.getVoice (0);
        ASSERT_TRUE (v.active.load());
        // A turn sets the end itself, so it may come a sample late: the knob's
        // 0.1 s is a float a little above a tenth.
        EXPECT_NEAR (v.scanPos, c.position, c.style == 2 ? 2.5 / 4800.0 : 1.0e-6);
        EXPECT_EQ (v.scanStopped, c.stopped);
        EXPECT_EQ (v.scanDirection, c.direction);
    }
}

// Played one sample a block, so each step of the voice shows: the pitch
// envelope starts Amount semitones up (here an octave) and falls by
// exp (-5 / (rate x Decay)) a sample, to e^-5 of it after Decay and to
// nothing once below 0.0001; oscillator A's phase steps follow it.
TEST (TesselwaveVoices, ThePitchEnvelopeStartsAmountUpAndFallsOverItsDecay)
{
    const auto steps = [] (float amount, int samples) {
        Prepared r;
        EXPECT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 256)), "s.wav", 256, 0));
        setParam (r.p, "pitchEnvAmt", amount);
        setParam (r.p, "pitchEnvDec", 0.3f);
        std::vector<double> step;
        std::vector<float> level;
        double last = 0.0;
        for (int i = 0; i < samples; ++i)
        {
            render (r.p, 1, i == 0 ? std::vector<juce::MidiMessage> { noteOn (69) } : std::vector<juce::MidiMessage> {}, 1);
            const auto& v = r.p.getVoice (0);
            step.push_back (v.phaseA >= last ? v.phaseA - last : v.phaseA + 1.0 - last);
            level.push_back (v.pitchEnvLevel);
            last = v.phaseA;
        }
        return std::pair { step, level };
    };
    const int n = 48000;
    const auto [plain, flat] = steps (0.0f, n);
    const auto [bent, level] = steps (12.0f, n);
    const double c = std::exp (-5.0 / (48000.0 * 0.3));
    for (int i : { 0, 1, 4799, 14399, 24000 })
    {
        const double expectedLevel = std::pow (c, i + 1);
        EXPECT_NEAR (level[(size_t) i], expectedLevel, 2.0e-3 * expectedLevel) << i;
        EXPECT_NEAR (bent[(size_t) i] / plain[(size_t) i], std::exp2 (expectedLevel), 1.0e-4) << i;
    }
    EXPECT_NEAR (bent[0] / plain[0], 2.0, 1.0e-3) << "an octave up at once";
    EXPECT_NEAR (level[14399], std::exp (-5.0), 1.0e-4) << "e^-5 after Decay";
    EXPECT_EQ (level.back(), 0.0f) << "ended";
}

// With Jump at 1 oscillator A draws at every wrap of its phase (the
// processor's generator, 123456789 at the start) and, when half of Jump beats
// the draw, sets the voice's jump offset to the next draw less the frame
// target (0 on a flat curve at 0). Oscillator B's wraps draw nothing.
TEST (TesselwaveVoices, JumpsDrawAtOscillatorAsWrapsOnly)
{
    Prepared r;
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (sineFrames (1, 256)), "s.wav", 256, 0));
    for (int i = 0; i < numCurvePoints; ++i)
        r.p.setEvoPoint (i, 0.0f, false);
    setParam (r.p, "jumpProb", 1.0f);
    setParam (r.p, "noiseLevel", 0.0f);
    setParam (r.p, "octaveB", 2.0f); // B wraps four times as often as A
    std::uint32_t state = 123456789u;
    const auto draw = [&state] {
        state = state * 214013u + 2531011u;
        return (float) ((state >> 16) & 0x7FFFu) / 32768.0f;
    };
    float expected = 0.0f;
    double last = 0.0;
    int wraps = 0, jumps = 0;
    for (int i = 0; i < 9600; ++i)
    {
        render (r.p, 1, i == 0 ? std::vector<juce::MidiMessage> { noteOn (69) } : std::vector<juce::MidiMessage> {}, 1);
        const auto& v = r.p.getVoice (0);
        if (v.phaseA < last)
        {
            ++wraps;
            if (0.5f > draw())
            {
                expected = draw() - 0.0f;
                ++jumps;
            }
        }
        last = v.phaseA;
        ASSERT_EQ (v.jumpOffset, expected) << i;
    }
    EXPECT_GT (wraps, 80);
    EXPECT_GT (jumps, wraps / 4);
}

// Oscillator B alone (A/B Mix 1) on a table of two constant frames, 0 and
// 0.5: its level is half its frame position, which follows curve B (the
// rising ramp) at the scan position times Evo Time / Time B, plus B Offset.
// The card's output is then the soft clip of that level.
TEST (TesselwaveVoices, CurveBRunsAtTimeBFromBOffset)
{
    const auto clip = [] (double x) { return 0.3 * x / (std::abs (0.3 * x) + 1.0); };
    const struct
    {
        float timeB, offset;
    } cases[] = { { 1.0f, 0.0f }, { 0.5f, 0.25f }, { 4.0f, 0.5f } };
    std::vector<float> table (256, 0.0f);
    table.resize (512, 0.5f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("Time B ") + juce::String (c.timeB) + ", B Offset " + juce::String (c.offset));
        Prepared r;
        ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (table), "levels.wav", 256, 1));
        for (auto [id, value] : { std::pair<const char*, float> { "oscMix", 1.0f }, { "attack2", 0.001f },
                                  { "sustain2", 1.0f }, { "gain", 1.0f }, { "frameInterp", 1.0f },
                                  { "evoTime", 1.0f }, { "evoTimeB", c.timeB }, { "evoBPhaseOff", c.offset } })
            setParam (r.p, id, value);
        const auto out = render (r.p, 14400, { noteOn (60) });
        for (int i = 2400; i < 14400; i += 480)
        {
            const double scan = (i + 1) / 48000.0;
            const double position = std::fmod (c.offset + scan * 1.0 / c.timeB, 1.0);
            ASSERT_NEAR (out.left[(size_t) i], clip (0.5 * position), 2.0e-4) << i;
        }
    }
}

// A knob turned while a block plays is heard from the sample the voices read
// it on, not at the next block: the A/B mix goes from all A (a constant
// full-scale frame) to all B (an empty slot) just before sample 1000 of a
// long block, against a twin left alone.
TEST (TesselwaveVoices, AKnobTurnedWhileABlockPlaysIsHeardFromTheNextSample)
{
    struct TurnedWithin final : TranswaveAudioProcessor
    {
        int at = -1;
        void sampleStarting (int index) noexcept override
        {
            if (index == at)
                getParameters().getRawParameterValue ("oscMix")->store (1.0f);
        }
    };
    TurnedWithin turned;
    TranswaveAudioProcessor twin;
    for (auto* p : { static_cast<TranswaveAudioProcessor*> (&turned), &twin })
        holdFullScaleVoice (*p, 4096);
    constexpr int turnAt = 1000;
    turned.at = turnAt;
    juce::AudioBuffer<float> a (2, 4096), b (2, 4096);
    juce::MidiBuffer none;
    turned.processBlock (a, none);
    twin.processBlock (b, none);

    const float held = 0.3f / 1.3f; // one full-scale voice through the soft clipper
    for (int i = 0; i < turnAt; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
    EXPECT_NEAR (b.getSample (0, turnAt), held, 1.0e-3f);
    EXPECT_LT (a.getSample (0, turnAt), b.getSample (0, turnAt) - 1.0e-3f) << "the mix was heard only later";
    for (int i = turnAt + 256; i < 4096; ++i)
    {
        ASSERT_LT (std::abs (a.getSample (0, i)), 1.0e-3f) << i;
        ASSERT_LT (std::abs (a.getSample (1, i)), 1.0e-3f) << i;
        ASSERT_NEAR (b.getSample (0, i), held, 1.0e-3f) << i;
    }
}

// What the displays read of a slot: the table at a frame position and a
// phase with neither sample interpolation nor edge fade (here frame 0 rises
// k / 16 over its 16 samples, frame 1 holds 0.5), 0 for an empty slot.
TEST (TesselwaveSlots, TheDisplaysReadASlotWithoutInterpolationOrFade)
{
    Prepared r;
    std::vector<float> s;
    for (int k = 0; k < 16; ++k)
        s.push_back ((float) k / 16.0f);
    s.resize (32, 0.5f);
    ASSERT_TRUE (r.p.loadWavetableFromMemory (floatWav (s), "rise.wav", 16, 1));
    const struct
    {
        float frame;
        double phase, value;
    } cases[] = { { 0.0f, 0.53, 8.0 / 16.0 }, { 0.0f, 0.01, 0.0 }, { 0.0f, 0.999, 15.0 / 16.0 },
                  { 1.0f, 0.53, 0.5 }, { 0.5f, 0.30, (4.0 / 16.0 + 0.5) / 2.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR (r.p.readSlotSample (1, c.frame, c.phase), c.value, 1.0e-4) << c.frame << " " << c.phase;
    EXPECT_EQ (r.p.readSlotSample (0, 0.0f, 0.53), 0.0f) << "slot A is empty";
}
