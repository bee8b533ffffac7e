/*
 * Runs a drum machine of eight lanes: parameters, a step pattern, MIDI notes and a clock become
 * voice triggers, and the lanes are mixed into the bus effects. Each block first takes over
 * pending edits and parameters, then finds its position in sixteenth steps, then renders the
 * stretches between notes in chunks that schedule their own hits. Patterns and lane data reach the
 * audio thread as a pending copy with a generation counter, behind a spin lock that the audio
 * thread only tries. The end of the last scheduled chunk is remembered so that neighbouring chunks
 * meet exactly.
 */
#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"

#include "engine/StartupConstants.h"
#include "hosted/bayrhythm/interface/BayrhythmEditor.h"

#include <cmath>

namespace brvl_bayrhythm
{
namespace
{
// Starting values of a lane in the parameters' own units: level and send in percent, pan from -100
// to 100, sound as a choice index. The level also serves as the fallback when the stored value is
// not finite.
struct LaneDefaults
{
    int sound;
    float level, pan, send;
    bool top;
};
const LaneDefaults laneDefaults[numLanes] = {
    { 0, 46, 0, 0, false },  { 0, 22, 0, 0, false },    { 0, 60, 8, 22, false },  { 0, 72, -22, 0, true },
    { 0, 58, 18, 10, true }, { 2, 60, 30, 12, true },   { 0, 75, -30, 35, true }, { 0, 60, 0, 45, true },
};

// A linear range in steps of 0.1. The ends are arguments because not every percentage runs from 0
// to 100: swing covers 50 to 75 and volume reaches 150.
std::unique_ptr<juce::AudioParameterFloat> makePercentParameter (const juce::String& id, const juce::String& name,
                                                                  float start, float end, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (start, end, 0.1f, 1.0f), defaultValue,
        juce::AudioParameterFloatAttributes().withLabel ("%"));
}

// A skew below 1 gives the low end more of the control's travel. With 0.3 on 100 to 10000 Hz, the
// middle position is about 1082 Hz instead of 5050.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name, float start,
                                                      float end, float interval, float skew, float defaultValue,
                                                      const juce::String& label)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (start, end, interval, skew), defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (label));
}

std::unique_ptr<juce::AudioParameterChoice> makeChoice (const juce::String& id, const juce::String& name,
                                                        const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex);
}

std::unique_ptr<juce::AudioParameterBool> makeBool (const juce::String& id, const juce::String& name, bool value)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, value);
}

// A choice parameter's value is an index. processBlock turns the indices of Filter Rate and Delay
// Time into lengths through its own tables, so those choice lists and tables have to keep the same
// order.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeBool ("run", "Run", false));
    layout.add (makeFloat ("tempo", "Tempo", 70.0f, 190.0f, 0.1f, 1.0f, 138.0f, "BPM"));
    layout.add (makeChoice ("clock", "Clock", { "Own Tempo", "Patch Tempo" }, 0));
    layout.add (makeChoice ("bars", "Bars", { "1", "2", "4" }, 1));
    layout.add (makeChoice ("style", "Style", { "Rolling", "Tribal", "Shuffle", "Stomp", "Rumble" }, 0));
    layout.add (makePercentParameter ("density", "Density", 0.0f, 100.0f, 55.0f));
    layout.add (makePercentParameter ("variation", "Variation", 0.0f, 100.0f, 40.0f));
    layout.add (makePercentParameter ("swing", "Swing", 50.0f, 75.0f, 60.0f));
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const juce::String name = laneName (lane);
        const auto& d = laneDefaults[lane];
        layout.add (makeChoice (laneParameterId (lane, "model"), name + " Sound", soundModelChoices (lane), d.sound));
        layout.add (makeFloat (laneParameterId (lane, "tune"), name + " Tune", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "st"));
        layout.add (makeFloat (laneParameterId (lane, "decay"), name + " Decay", 25.0f, 400.0f, 1.0f, 0.5f, 100.0f, "%"));
        layout.add (makeFloat (laneParameterId (lane, "tone"), name + " Tone", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "%"));
        layout.add (makeFloat (laneParameterId (lane, "level"), name + " Level", 0.0f, 150.0f, 0.1f, 1.0f, d.level, "%"));
        layout.add (makeFloat (laneParameterId (lane, "pan"), name + " Pan", -100.0f, 100.0f, 0.1f, 1.0f, d.pan, {}));
        layout.add (makeFloat (laneParameterId (lane, "send"), name + " Delay Send", 0.0f, 100.0f, 0.1f, 1.0f, d.send, "%"));
        layout.add (makeBool (laneParameterId (lane, "top"), name + " Top Bus", d.top));
        layout.add (makeBool (laneParameterId (lane, "mute"), name + " Mute", false));
    }
    layout.add (makePercentParameter ("phaser", "Phaser", 0.0f, 100.0f, 30.0f));
    layout.add (makeFloat ("phaserRate", "Phaser Rate", 0.03f, 4.0f, 0.01f, 0.4f, 0.2f, "Hz"));
    layout.add (makeFloat ("filterFreq", "Filter Freq", 100.0f, 10000.0f, 1.0f, 0.3f, 1800.0f, "Hz"));
    layout.add (makePercentParameter ("filterReso", "Filter Reso", 0.0f, 100.0f, 30.0f));
    layout.add (makePercentParameter ("filterMotion", "Filter Motion", 0.0f, 100.0f, 45.0f));
    layout.add (makePercentParameter ("filterMix", "Filter Mix", 0.0f, 100.0f, 20.0f));
    layout.add (makeChoice ("filterRate", "Filter Rate", brimvale::startup::getBarLengthChoices(), 2));
    layout.add (makeChoice ("filterShape", "Filter Shape", { "Sine", "Ramp", "Random" }, 0));
    layout.add (makeChoice ("delayTime", "Delay Time", brimvale::startup::getNoteLengthChoices(), 3));
    layout.add (makePercentParameter ("delayFeedback", "Delay Feedback", 0.0f, 90.0f, 40.0f));
    layout.add (makeFloat ("delayTone", "Delay Tone", 500.0f, 16000.0f, 1.0f, 0.3f, 5000.0f, "Hz"));
    layout.add (makePercentParameter ("delayMix", "Delay Mix", 0.0f, 100.0f, 22.0f));
    layout.add (makeBool ("delayPing", "Ping-Pong", true));
    layout.add (makeChoice ("driveMode", "Drive Mode", { "Tube", "Tape", "Fuzz", "Crush" }, 0));
    layout.add (makePercentParameter ("drive", "Drive", 0.0f, 100.0f, 12.0f));
    layout.add (makeFloat ("driveTone", "Drive Tone", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, {}));
    layout.add (makePercentParameter ("driveMix", "Drive Mix", 0.0f, 100.0f, 100.0f));
    layout.add (makePercentParameter ("volume", "Volume", 0.0f, 150.0f, 43.0f));
    return layout;
}

// A raw value read on the audio thread: one that is not a number reads as
// the fallback, so a damaged value never reaches a voice or the bus.
inline float raw (const std::atomic<float>* p, float fallback) noexcept
{
    // A null pointer takes the fallback too. Relaxed loads are enough, since each value stands
    // alone and publishes no other data.
    const float v = p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
    return std::isfinite (v) ? v : fallback;
}
} // namespace

// Lane 3 with "tune" gives "l3tune". The layout and the constructor's lookups both build their IDs
// here, which keeps them matching.
juce::String laneParameterId (int lane, const char* suffix) { return "l" + juce::String (lane) + suffix; }

juce::StringArray soundModelChoices (int lane)
{
    juce::StringArray names;
    // A lane outside the table is clamped, so it gets the names of the nearest lane.
    for (int m = 0; m < numModels; ++m)
        names.add (soundModelName (std::clamp (lane, 0, numLanes - 1), m));
    return names;
}

//==============================================================================
BayrhythmProcessor::BayrhythmProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Bayrhythm", createLayout())
{
    random.setSeedRandomly();
    // Pointers are looked up once, so the audio thread reads atomics without searching by string.
    // A mistyped ID trips the assertion in debug builds.
    auto find = [this] (const juce::String& id) {
        auto* p = parameters.getRawParameterValue (id);
        jassert (p != nullptr);
        return p;
    };
    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& lp = laneParams[(size_t) lane];
        lp.model = find (laneParameterId (lane, "model"));
        lp.tune = find (laneParameterId (lane, "tune"));
        lp.decay = find (laneParameterId (lane, "decay"));
        lp.tone = find (laneParameterId (lane, "tone"));
        lp.level = find (laneParameterId (lane, "level"));
        lp.pan = find (laneParameterId (lane, "pan"));
        lp.send = find (laneParameterId (lane, "send"));
        lp.top = find (laneParameterId (lane, "top"));
        lp.mute = find (laneParameterId (lane, "mute"));
    }
    pRun = find ("run");
    pTempo = find ("tempo");
    pClock = find ("clock");
    pSwing = find ("swing");
    pPhaser = find ("phaser");
    pPhaserRate = find ("phaserRate");
    pFilterFreq = find ("filterFreq");
    pFilterReso = find ("filterReso");
    pFilterMotion = find ("filterMotion");
    pFilterMix = find ("filterMix");
    pFilterRate = find ("filterRate");
    pFilterShape = find ("filterShape");
    pDelayTime = find ("delayTime");
    pDelayFeedback = find ("delayFeedback");
    pDelayTone = find ("delayTone");
    pDelayMix = find ("delayMix");
    pDelayPing = find ("delayPing");
    pDriveMode = find ("driveMode");
    pDrive = find ("drive");
    pDriveTone = find ("driveTone");
    pDriveMix = find ("driveMix");
    pVolume = find ("volume");

    // Voices and effects get a working rate now, before prepareToPlay brings the real one.
    for (auto& lane : voices)
        for (auto& v : lane)
            v.setSampleRate (48000.0);
    busEffects.prepare (48000.0);
    pendingPattern.clear();
    livePattern.clear();
    applyProgram (0);
    // Registered after applyProgram, so a change of "bars" made there does not call back into this
    // object while it is being built.
    parameters.addParameterListener ("bars", this);
}

BayrhythmProcessor::~BayrhythmProcessor()
{
    parameters.removeParameterListener ("bars", this);
}

juce::AudioProcessorEditor* BayrhythmProcessor::createEditor() { return new BayrhythmEditor (*this); }

bool BayrhythmProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

void BayrhythmProcessor::parameterChanged (const juce::String& id, float value)
{
    if (id == "bars")
    {
        // The value is the index of the choice, not the number of bars: 2 selects "4" and gives
        // four bars. A value that is not finite falls back to index 1, two bars, the same as the
        // parameter's default.
        static const int counts[3] = { 1, 2, 4 };
        const int index = std::isfinite (value) ? std::clamp ((int) std::lround (value), 0, 2) : 1;
        setBarCount (counts[index]);
    }
}

void BayrhythmProcessor::setBarCount (int bars)
{
    auto pattern = getPattern();
    // The change is made on a copy and published only when setBarCount returns true, so otherwise
    // neither the generation nor the version moves.
    if (pattern.setBarCount (bars))
        setPattern (pattern);
}

void BayrhythmProcessor::prepareToPlay (double rate, int)
{
    // The length of a step is computed by dividing by this rate, so a zero, negative or non-finite
    // rate is replaced before it is stored.
    sampleRate = std::isfinite (rate) && rate > 0.0 ? rate : 48000.0;
    rendererRate = sampleRate;
    for (auto& lane : voices)
        for (auto& v : lane)
        {
            v.setSampleRate (sampleRate);
            v.stop();
        }
    busEffects.prepare (sampleRate);
    lastScheduled = -1.0e9;
    ownClockActive = false;
    playingStep = -1;
}

Pattern BayrhythmProcessor::getPattern() const
{
    // Returns the pattern last set, which the audio thread may not have taken over yet. An edit
    // based on it therefore keeps earlier edits.
    const juce::SpinLock::ScopedLockType lock (patternSpin);
    return pendingPattern;
}

void BayrhythmProcessor::setPattern (const Pattern& pattern)
{
    {
        const juce::SpinLock::ScopedLockType lock (patternSpin);
        pendingPattern = pattern;
    }
    // The counter rises after the copy is complete, so an audio block that sees the new number
    // also finds the new pattern.
    ++pendingPatternGeneration;
    ++patternVersion;
}

//==============================================================================
void BayrhythmProcessor::readParameters() noexcept
{
    // Percentages become factors here: a level of 150 gives 1.5, a pan of -100 gives -1. Sample
    // and curve are left alone, because they arrive through the pending lane data instead.
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto& lp = laneParams[(size_t) lane];
        auto& s = laneSettings[(size_t) lane];
        s.model = (int) raw (lp.model, 0.0f);
        s.tune = raw (lp.tune, 0.0f);
        s.decay = raw (lp.decay, 100.0f) * 0.01f;
        s.tone = raw (lp.tone, 50.0f) * 0.01f;
        auto& m = laneMix[(size_t) lane];
        m.level = raw (lp.level, laneDefaults[lane].level) * 0.01f;
        m.pan = raw (lp.pan, 0.0f) * 0.01f;
        m.send = raw (lp.send, 0.0f) * 0.01f;
        m.top = raw (lp.top, 0.0f) > 0.5f;
        m.mute = raw (lp.mute, 0.0f) > 0.5f;
    }
}

// The order matters: pending data and parameters are read before anything is triggered, because
// triggerLane uses the lane settings and the mute switch. The clock comes next, since rendering
// needs position and tempo, and the own clock moves on only after the whole block is done.
void BayrhythmProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    const int length = buffer.getNumSamples();
    if (length <= 0 || buffer.getNumChannels() < 1)
        return;

    // The generation is noted before the copy. If another edit lands in between, newer data is
    // stored under the older number and the next block just copies again. When a writer holds the
    // lock, the old pattern plays on and the next block retries, so the audio thread does not
    // wait.
    if (pendingPatternGeneration.load() != appliedPatternGeneration)
    {
        const int generation = pendingPatternGeneration.load();
        if (patternSpin.tryEnter())
        {
            livePattern = pendingPattern;
            appliedPatternGeneration = generation;
            patternSpin.exit();
        }
    }
    readParameters();
    // Same handover as for the pattern, for the samples and curves of all lanes together. It
    // follows readParameters, which fills the other lane settings.
    if (pendingLaneDataGeneration.load() != appliedLaneDataGeneration)
    {
        const int generation = pendingLaneDataGeneration.load();
        if (laneDataSpin.tryEnter())
        {
            for (int lane = 0; lane < numLanes; ++lane)
            {
                laneSettings[(size_t) lane].sample = pendingLaneSamples[(size_t) lane];
                laneSettings[(size_t) lane].curve = pendingLaneCurves[(size_t) lane];
            }
            appliedLaneDataGeneration = generation;
            laneDataSpin.exit();
        }
    }

    swingAmount = raw (pSwing, 60.0f) * 0.01f;
    auto& bus = busEffects.settings;
    bus.phaserAmount = raw (pPhaser, 30.0f) * 0.01f;
    bus.phaserRate = raw (pPhaserRate, 0.2f);
    bus.filterFreq = raw (pFilterFreq, 1800.0f);
    bus.filterReso = raw (pFilterReso, 30.0f) * 0.01f;
    bus.filterMotion = raw (pFilterMotion, 45.0f) * 0.01f;
    bus.filterMix = raw (pFilterMix, 20.0f) * 0.01f;
    bus.filterShape = (int) raw (pFilterShape, 0.0f);
    static const float barsByIndex[5] = { 0.5f, 1.0f, 2.0f, 4.0f, 8.0f };
    // Lengths in sixteenths, with the index clamped to the table. The default index 3 is three
    // sixteenths, about 326 ms at 138 BPM.
    static const float sixteenthsByIndex[6] = { 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f };
    bus.filterBars = barsByIndex[std::clamp ((int) raw (pFilterRate, 2.0f), 0, 4)];
    bus.delaySixteenths = sixteenthsByIndex[std::clamp ((int) raw (pDelayTime, 3.0f), 0, 5)];
    bus.delayFeedback = raw (pDelayFeedback, 40.0f) * 0.01f;
    bus.delayTone = raw (pDelayTone, 5000.0f);
    bus.delayMix = raw (pDelayMix, 22.0f) * 0.01f;
    bus.delayPing = raw (pDelayPing, 1.0f) > 0.5f;
    bus.drive.mode = std::clamp ((int) raw (pDriveMode, 0.0f), 0, 3);
    bus.drive.drive = raw (pDrive, 12.0f) * 0.01f;
    bus.drive.tone = raw (pDriveTone, 0.0f) * 0.01f;
    bus.drive.mix = raw (pDriveMix, 100.0f) * 0.01f;
    bus.volume = raw (pVolume, 43.0f) * 0.01f;

    // exchange takes and clears all requests in one step, so a bit set a moment later waits for
    // the next block instead of being lost. A mask of 5 triggers lanes 0 and 2, at the start of
    // the block.
    const int audition = auditionMask.exchange (0);
    for (int lane = 0; lane < numLanes; ++lane)
        if ((audition & (1 << lane)) != 0)
            triggerLane (lane, 0.85f, false);

    // Clock.
    double bpm = 120.0, position = 0.0;
    bool running = false, hostPlaying = false;
    if (auto* head = getPlayHead())
    {
        if (const auto info = head->getPosition())
        {
            if (const auto hostBpm = info->getBpm())
                bpm = *hostBpm;
            const auto ppq = info->getPpqPosition();
            // A host that plays without a position leaves the clock to the own one.
            if (info->getIsPlaying() && ppq.hasValue())
            {
                hostPlaying = true;
                // The host counts quarter notes and the pattern counts sixteenths, so 2.5 quarters
                // become step 10.
                position = *ppq * 4.0;
                running = true;
                // Marks the own clock as stopped, so that it begins at step 0 when it next takes
                // over from the host.
                ownClockActive = false;
            }
        }
    }
    if (! std::isfinite (bpm))
        bpm = 120.0;
    if (! hostPlaying)
    {
        if (raw (pRun, 0.0f) > 0.5f)
        {
            // With choice 1, "Patch Tempo", bpm keeps the host's tempo, or 120 if none was
            // reported.
            if ((int) raw (pClock, 0.0f) != 1)
                bpm = raw (pTempo, 138.0f);
            if (! ownClockActive)
                ownClockPosition = 0.0;
            position = ownClockPosition;
            running = true;
            ownClockActive = true;
        }
        else
        {
            // No steps are scheduled while stopped, but the bus effects still receive this tempo.
            bpm = raw (pTempo, 138.0f);
            ownClockActive = false;
        }
    }
    bpm = std::clamp (bpm, 20.0, 400.0);
    if (! std::isfinite (position))
        position = 0.0;
    // Four steps to the quarter note: 120 BPM at 48000 Hz gives 1/6000 of a step per sample, so a
    // step lasts 6000 samples.
    const double stepsPerSample = bpm / 60.0 * 4.0 / sampleRate;

    int rendered = 0;
    for (const auto event : midi)
    {
        const auto* data = event.data;
        // Lets through note-ons of any channel with a velocity above 0. Note-offs are ignored, so
        // releasing a key does not cut a sound.
        if (event.numBytes < 3 || (data[0] & 0xf0) != 0x90 || data[2] == 0)
            continue;
        // The audio before the note is rendered first, so the trigger lands on the note's own
        // sample. Two notes at one position both trigger there, because the second call has
        // nothing left to render.
        renderUpTo (std::clamp (event.samplePosition, 0, length), rendered, buffer, position, stepsPerSample, bpm,
                    running);
        const int note = data[1];
        // The factor is 1/127, so velocity 127 becomes 1.0.
        const float velocity = (float) data[2] * 0.007874016f;
        // Two ranges reach the same eight lanes, the upper one with the second-note flag: notes 38
        // and 50 both play lane 2.
        if (note >= 36 && note <= 43)
            triggerLane (note - 36, velocity, false);
        else if (note >= 48 && note <= 55)
            triggerLane (note - 48, velocity, true);
    }
    renderUpTo (length, rendered, buffer, position, stepsPerSample, bpm, running);

    if (running)
    {
        // The sounds were already triggered in renderChunk; this only records the step reached. A
        // lane's hit is counted when the step has changed over the block, or when playingStep is
        // still -1, as in the first block after a stop.
        const int before = patternStepAt (livePattern, position);
        const int after = patternStepAt (livePattern, position + length * stepsPerSample);
        if (after != before || playingStep.load() < 0)
            for (int lane = 0; lane < numLanes; ++lane)
                if (livePattern.steps[lane][after].velocity > 0)
                    ++laneHitCounts[(size_t) lane];
        playingStep = after;
    }
    else
        playingStep = -1;
    if (ownClockActive)
    {
        ownClockPosition += length * stepsPerSample;
        if (! std::isfinite (ownClockPosition))
            ownClockPosition = 0.0;
    }
}

// Continues from where the previous call ended, in pieces of at most 512 samples: 1200 samples
// become 512, 512 and 176. Each piece takes its position from the block start plus the samples
// done, so rounding does not build up from piece to piece. On a mono output the right side goes to
// scratchRight and both sides are then averaged, so sounds panned right stay audible.
void BayrhythmProcessor::renderUpTo (int end, int& rendered, juce::AudioBuffer<float>& buffer, double blockStart,
                                     double stepsPerSample, double bpm, bool running) noexcept
{
    const bool stereo = buffer.getNumChannels() >= 2;
    while (rendered < end)
    {
        const int n = std::min (512, end - rendered);
        float* left = buffer.getWritePointer (0, rendered);
        float* right = stereo ? buffer.getWritePointer (1, rendered) : scratchRight.data();
        renderChunk (livePattern, left, right, n, blockStart + rendered * stepsPerSample, bpm, running);
        if (! stereo)
            for (int i = 0; i < n; ++i)
                left[i] = (left[i] + right[i]) * 0.5f;
        rendered += n;
    }
}

//==============================================================================
int BayrhythmProcessor::scheduleSteps (const Pattern& pattern, double start, double stepsPerSample, int n,
                                       StepEvent* events) noexcept
{
    // Written as not greater than zero, so that a step length that is not a number is refused as
    // well.
    if (n <= 0 || ! (stepsPerSample > 0.0) || ! std::isfinite (start) || ! std::isfinite (stepsPerSample))
        return 0;
    // This start and the previous end are computed along different paths and can differ by
    // rounding. Snapping a difference below a millionth of a step makes the ranges meet, which
    // keeps a step on the seam from being played twice or missed. A real jump, such as a host
    // loop, is larger and stays as it is.
    if (std::abs (start - lastScheduled) < 0.000001)
        start = lastScheduled;
    lastScheduled = start + n * stepsPerSample;
    return scheduleHits (pattern, start, stepsPerSample, n, swingAmount, events, maxEvents);
}

void BayrhythmProcessor::triggerLane (int lane, float velocity, bool secondNote) noexcept
{
    lane = std::clamp (lane, 0, numLanes - 1);
    // A muted lane returns before the fades below, so its hits cut neither its own ringing voices
    // nor those of lane 4.
    if (laneMix[(size_t) lane].mute)
        return;
    // These four lanes fade out their earlier voices on each new hit, while the others may
    // overlap. Lane 4 gets a longer fade than the rest.
    if (lane == 0 || lane == 1 || lane == 3 || lane == 4)
        for (auto& v : voices[lane])
            v.fadeOut (lane == 4 ? 0.012f : 0.004f);
    // Lane 3 also cuts lane 4, but not the other way round: a hit on lane 4 leaves lane 3 ringing.
    if (lane == 3)
        for (auto& v : voices[4])
            v.fadeOut (0.010f);
    // The three voices of a lane take turns, so a new hit normally starts on another voice while
    // the previous one finishes its fade. The fourth hit returns to the first voice.
    const int r = roundRobin[lane];
    roundRobin[lane] = (r + 1) % 3;
    ++triggerCount;
    voices[lane][r].trigger (lane, laneSettings[(size_t) lane], velocity, secondNote, triggerCount);
}

void BayrhythmProcessor::renderChunk (const Pattern& pattern, float* left, float* right, int n, double start,
                                      double bpm, bool playing) noexcept
{
    const double stepsPerSample = bpm / 60.0 * 4.0 / rendererRate;
    StepEvent events[maxEvents];
    int eventCount = 0;
    // While stopped, the remembered end is set far away from any real position, so a restart is
    // not snapped onto it.
    if (playing)
        eventCount = scheduleSteps (pattern, start, stepsPerSample, n, events);
    else
        lastScheduled = -1.0e9;

    const float sqrt2 = 1.41421356f;
    float gainL[numLanes], gainR[numLanes];
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const float p = std::clamp (laneMix[(size_t) lane].pan, -1.0f, 1.0f);
        // Equal-power panning: pan -1 to 1 becomes an angle from 0 to a quarter turn. The factor
        // sqrt2 brings the centre back to 1 on both sides, while hard right gives 0 and about
        // 1.414.
        const float a = (p + 1.0f) * 0.785398163f;
        gainL[lane] = laneMix[(size_t) lane].level * sqrt2 * std::cos (a);
        gainR[lane] = laneMix[(size_t) lane].level * sqrt2 * std::sin (a);
    }

    int next = 0;
    bool finite = true;
    for (int k = 0; k < n; ++k)
    {
        // Due hits are triggered before the sample is rendered, so a hit at offset k already
        // sounds in sample k. The loop looks only at the front of the list, so it relies on events
        // sorted by offset.
        while (next < eventCount && events[next].offset <= k)
        {
            const auto& e = events[next++];
            triggerLane (e.lane, e.velocity, e.second != 0);
        }
        float dryL = 0, dryR = 0, topL = 0, topR = 0, sendL = 0, sendR = 0;
        for (int lane = 0; lane < numLanes; ++lane)
        {
            float sumL = 0.0f, sumR = 0.0f;
            for (auto& v : voices[lane])
            {
                if (! v.isActive())
                    continue;
                float l, r;
                v.render (l, r);
                sumL += l;
                sumR += r;
            }
            if (sumL == 0.0f && sumR == 0.0f)
                continue;
            const float cl = sumL * gainL[lane], cr = sumR * gainR[lane];
            // A lane goes to either the top or the dry sum, which the bus effects take as separate
            // inputs. The send is tapped after level and pan, whichever sum the lane is in.
            if (laneMix[(size_t) lane].top)
            {
                topL += cl;
                topR += cr;
            }
            else
            {
                dryL += cl;
                dryR += cr;
            }
            sendL += cl * laneMix[(size_t) lane].send;
            sendR += cr * laneMix[(size_t) lane].send;
        }
        // Runs for each sample even when all lanes are silent, so effect tails keep sounding and
        // the effects keep following the position.
        busEffects.process (dryL, dryR, topL, topR, sendL, sendR, start + k * stepsPerSample, bpm, left[k], right[k]);
        finite = finite && std::isfinite (left[k]) && std::isfinite (right[k]);
    }
    if (! finite)
    {
        // A fault inside a voice or the bus: the chunk is silenced and every
        // state starts clean, so the next chunk sounds again.
        busEffects.reset();
        for (auto& lane : voices)
            for (auto& v : lane)
                v.stop();
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    }
}

//==============================================================================
LaneSample BayrhythmProcessor::getLaneSample (int lane) const
{
    // The result is a copy made under the lock. A lane out of range is clamped here, whereas the
    // setters ignore it.
    const juce::ScopedLock lock (laneLock);
    return laneSlots[(size_t) std::clamp (lane, 0, numLanes - 1)];
}

void BayrhythmProcessor::setLaneSample (int lane, SamplePtr sample, const juce::String& name)
{
    if (lane < 0 || lane >= numLanes)
        return;
    // Encoding happens before the lock is taken, so other users of laneLock do not wait for it.
    const juce::String encoded = sample != nullptr ? encodeSampleText (*sample) : juce::String();
    const juce::ScopedLock lock (laneLock);
    auto& slot = laneSlots[(size_t) lane];
    // The replaced sample is kept in this list because the audio thread may still hold it.
    // Otherwise dropping the last reference there could free memory in the middle of a block.
    if (slot.sample != nullptr)
        retiredSamples.push_back (slot.sample);
    slot.sample = std::move (sample);
    slot.name = slot.sample != nullptr ? name : juce::String();
    encodedSamples[(size_t) lane] = encoded;
    publishLaneData();
}

void BayrhythmProcessor::setLaneCurve (int lane, const Curve& curve)
{
    if (lane < 0 || lane >= numLanes)
        return;
    const juce::ScopedLock lock (laneLock);
    auto& slot = laneSlots[(size_t) lane];
    slot.curve = curve;
    // Only the stored copy is normalised; the caller's curve stays as it was.
    slot.curve.normalise();
    publishLaneData();
}

bool BayrhythmProcessor::loadLaneSample (int lane, const juce::File& file)
{
    auto sample = loadSampleFile (file);
    // The lane is checked here as well, because setLaneSample ignores a bad lane without reporting
    // it.
    if (sample == nullptr || lane < 0 || lane >= numLanes)
        return false;
    // The name runs up to the last dot of the file's name, so a name that is
    // only an extension names the sample with nothing.
    const auto fileName = file.getFileName();
    const int dot = fileName.lastIndexOfChar ('.');
    setLaneSample (lane, std::move (sample), dot >= 0 ? fileName.substring (0, dot) : fileName);
    // Comes after the sample is stored, so the lane's sound is not switched over when loading
    // fails.
    setParameterPlain (laneParameterId (lane, "model"), (float) sampleModel);
    return true;
}

// Called with laneLock held, since it reads laneSlots. All lanes are copied each time, so two
// edits made before the next audio block both arrive with the second copy.
void BayrhythmProcessor::publishLaneData()
{
    {
        const juce::SpinLock::ScopedLockType spin (laneDataSpin);
        for (int lane = 0; lane < numLanes; ++lane)
        {
            pendingLaneSamples[(size_t) lane] = laneSlots[(size_t) lane].sample;
            pendingLaneCurves[(size_t) lane] = laneSlots[(size_t) lane].curve;
        }
    }
    ++pendingLaneDataGeneration;
    ++laneDataVersion;
    purgeRetiredSamples();
}

void BayrhythmProcessor::purgeRetiredSamples()
{
    // publishLaneData gets here while setLaneSample or setLaneCurve already holds this lock, which
    // works because juce::CriticalSection can be entered again by the same thread.
    const juce::ScopedLock lock (laneLock);
    // A count of 1 means that only this list still owns the sample. One that is held elsewhere
    // stays until a later purge.
    retiredSamples.erase (std::remove_if (retiredSamples.begin(), retiredSamples.end(),
                                          [] (const SamplePtr& s) { return s.use_count() <= 1; }),
                          retiredSamples.end());
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 that the host sees: a
// tempo of 138 becomes (138 - 70) / 120, about 0.567. An unknown ID changes nothing.
void BayrhythmProcessor::setParameterPlain (const juce::String& id, float plainValue)
{
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (id)))
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

// Returns the value in the parameter's own units. An unknown ID gives 0, which a caller cannot
// tell from a real 0.
float BayrhythmProcessor::parameterValue (const juce::String& id) const
{
    if (auto* p = parameters.getRawParameterValue (id))
        return p->load();
    return 0.0f;
}
} // namespace brvl_bayrhythm
