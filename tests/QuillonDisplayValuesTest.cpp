// Quillon's display values: what the audio thread publishes after each block
// for the wave displays and curve editors (a slot's frame position, each
// voice's Sound and scan positions, the Sounds' shared scans).

#include "hosted/quillon/engine/QuillonProcessor.h"

#include <gtest/gtest.h>

using namespace brvl_quillon;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 32;

void setParam (QuillonAudioProcessor& q, const juce::String& id, float value)
{
    auto* p = q.getTree().getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (q.getTree().getParameterRange (id).convertTo0to1 (value));
}

WaveFrames levelFrames (int frames)
{
    WaveFrames f ((size_t) frames, std::vector<float> (256));
    for (int k = 0; k < frames; ++k)
        for (size_t i = 0; i < 256; ++i)
            f[(size_t) k][i] = (float) std::sin (juce::MathConstants<double>::twoPi * (double) i / 256.0) * (float) (k + 1) / (float) frames;
    return f;
}

// A processor whose Sound 1 scans oscillator A's ramp in 0.1 s, looping.
std::unique_ptr<QuillonAudioProcessor> scanningQuillon()
{
    auto q = std::make_unique<QuillonAudioProcessor>();
    q->prepareToPlay (rate, blockSize);
    q->setSlotFrames (0, levelFrames (8), "levels");
    for (int i = 0; i < numCurvePoints; ++i)
        q->setCurvePoint (i, (float) i / 31.0f, false);
    setParam (*q, "evoTime", 0.1f);
    setParam (*q, "scanStyle", 0.0f);
    return q;
}

void play (QuillonAudioProcessor& q, int blocks, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        q.processBlock (buffer, midi);
        midi.clear();
    }
}

juce::MidiBuffer note (bool on, int number = 60)
{
    juce::MidiBuffer m;
    m.addEvent (on ? juce::MidiMessage::noteOn (1, number, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, number), 0);
    return m;
}

std::vector<int> voicesOfSound (const QuillonAudioProcessor& q, int sound)
{
    std::vector<int> found;
    for (int v = 0; v < numQuillonVoices; ++v)
        if (q.getVoiceSound (v) == sound)
            found.push_back (v);
    return found;
}
} // namespace

TEST (QuillonDisplayValues, FollowTheSoundingVoiceAndStayWhenItEnds)
{
    auto q = scanningQuillon();
    EXPECT_EQ (q->getDisplayedFramePosition (0), 0.0f);
    EXPECT_TRUE (voicesOfSound (*q, 0).empty());

    // 30 blocks of 32 at 48 kHz: a fifth of the 0.1 s scan.
    play (*q, 30, note (true));
    const auto playing = voicesOfSound (*q, 0);
    ASSERT_EQ (playing.size(), 1u);
    const float scan = q->getVoiceScanPosition (playing[0], 0);
    EXPECT_NEAR (scan, 0.2f, 0.01f);
    // The ramp maps the scan onto the frames one to one.
    EXPECT_NEAR (q->getDisplayedFramePosition (0), scan, 0.02f);
    EXPECT_EQ (q->getDisplayedFramePosition (2), 0.0f) << "Sound 2's slot has no voice";

    play (*q, 20);
    EXPECT_GT (q->getDisplayedFramePosition (0), scan + 0.1f) << "the frame moves with the scan";

    setParam (*q, "release", 0.01f);
    setParam (*q, "release2", 0.01f);
    play (*q, 200, note (false));
    ASSERT_TRUE (voicesOfSound (*q, 0).empty()) << "the note has ended";
    const float last = q->getDisplayedFramePosition (0);
    play (*q, 20);
    EXPECT_EQ (q->getDisplayedFramePosition (0), last) << "kept while no voice sounds";
    EXPECT_GT (last, 0.0f);
}

TEST (QuillonDisplayValues, TheFrameShownIsWhereTheScanStandsOnTheCurve)
{
    // A scan that hardly moves, the wave started at 0.3; the velocity offset
    // and the position LFO move the read, not the position shown. Keytrack
    // moves both.
    struct Case
    {
        int note;
        float keytrack, shown;
    };
    for (const auto c : { Case { 60, 0.0f, 0.3f }, Case { 120, 1.0f, 0.8f } })
    {
        auto q = scanningQuillon();
        setParam (*q, "evoTime", 100.0f);
        setParam (*q, "waveStartA", 0.3f);
        setParam (*q, "keytrack", c.keytrack);
        setParam (*q, "velToFrame", 1.0f);
        setParam (*q, "posLFODepth", 0.5f);
        play (*q, 10, note (true, c.note));
        EXPECT_NEAR (q->getDisplayedFramePosition (0), c.shown, 0.005f) << c.note;
    }
}

TEST (QuillonDisplayValues, TheSharedScanRunsWithoutVoicesAndOnlyForItsOscillator)
{
    auto q = scanningQuillon();
    setParam (*q, "evoMode", 3.0f);
    play (*q, 30);
    EXPECT_NEAR (q->getSharedScanPhase (0, 0), 0.2f, 0.01f);
    EXPECT_EQ (q->getSharedScanPhase (0, 1), 0.0f) << "oscillator B scans per voice";
    for (int s = 1; s < numSounds; ++s)
        EXPECT_EQ (q->getSharedScanPhase (s, 0), 0.0f) << s;
}

TEST (QuillonDisplayValues, AsksOutOfRangeGiveNothing)
{
    auto q = scanningQuillon();
    play (*q, 10, note (true));
    for (float v : { q->getDisplayedFramePosition (-1), q->getDisplayedFramePosition (numWaveSlots),
                     q->getVoiceScanPosition (-1, 0), q->getVoiceScanPosition (numQuillonVoices, 0),
                     q->getVoiceScanPosition (0, 2), q->getSharedScanPhase (numSounds, 0), q->getSharedScanPhase (0, -1) })
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (q->getVoiceSound (numQuillonVoices), -1);
}
