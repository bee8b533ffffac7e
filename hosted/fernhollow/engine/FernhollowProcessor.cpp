/*
 * Renders a few slots of calling individuals into a mono or stereo output and keeps the parameters
 * and drawn curves as an XML document. The host's block is cut into chunks of at most blockSize;
 * for each chunk the parameters are copied to plain settings, MIDI is turned into a gate, changed
 * populations are reseeded, and each active slot is placed, rendered and summed. The habitat, the
 * width and the output gain then work on that sum. prepareToPlay has to run first, since until
 * then the render calls just clear the buffer. Requests between threads go through atomics: a
 * population restart, and the time of day that the timer hands to the preset store for its morph.
 */
#include "hosted/fernhollow/engine/FernhollowProcessor.h"

#include "engine/PatchFiles.h"
#include "hosted/fernhollow/engine/FernhollowPresets.h"
#include "hosted/fernhollow/interface/FernhollowEditor.h"

#include <cmath>

namespace brvl_fernhollow
{
namespace
{
// Positions in slotParams[n]. The constructor fills that list in the order of slotSuffixes(), so
// this order and that one must change together. pRate jumps by eight to leave room for the knobs
// read as pK0 + m.
enum SlotParam
{
    pPhony, pModel, pOn, pLevel, pK0, pRate = pK0 + 8, pPhrase, pRhythm, pJitter, pSwing, pAttack, pDecay, pDur, pPop,
    pSpread, pDist, pDiv, pSync, pElev, pPara, pDrawP, pDrawA, pDrawD
};
// Positions in sceneParams, in the same order as the id list in the constructor. An id added to
// one and not the other shifts all the readings after it.
enum SceneParam
{
    sTemperature, sHumidity, sTimeOfDay, sNiche, sWeather, sHabSize, sHabDamping, sHabMix, sMidiMode, sMidiAttack,
    sMidiRelease, sMidiVel, sMidiRoot, sMidiPitchAmt, sOutput, sWidth
};

// The host-side value runs 0..1; this turns it back into the parameter's own units. A null
// parameter reads as 0, so an id the layout lacks does not crash the render.
float plainOf (const juce::RangedAudioParameter* p) noexcept
{
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

constexpr float twoPi = juce::MathConstants<float>::twoPi;
} // namespace

// The order in the body matters: the parameter pointers, curves and gust exist before the preset
// store is made, and loading preset 0 calls back into this processor to set parameters and request
// a restart.
FernhollowAudioProcessor::FernhollowAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      state (*this, nullptr, "FERNHOLLOW", createFernhollowParameterLayout())
{
    for (int n = 0; n < numSlots; ++n)
    {
        // A pointer is pushed for each suffix even if the lookup gives null, which keeps the
        // SlotParam positions aligned.
        for (const auto& suffix : slotSuffixes())
            slotParams[n].push_back (state.getParameter (slotParamId (n, suffix.toRawUTF8())));
        pitchCurves[(size_t) n] = std::make_unique<brimvale::plugins::DrawnCurve> (curvePoints, 0.0f, 1.0f, 0.5f);
        ampCurves[(size_t) n] = std::make_unique<brimvale::plugins::DrawnCurve> (curvePoints, 0.0f, 1.0f, 0.0f);
        // The amplitude curve starts as half a sine: 0 at point 0, about 1 at points 31 and 32,
        // and back to about 0 at point 63.
        for (int i = 0; i < curvePoints; ++i)
            ampCurves[(size_t) n]->set (i, std::sin (juce::MathConstants<float>::pi * (float) i / 63.0f));
    }
    for (const char* id : { ids::temperature, ids::humidity, ids::timeOfDay, ids::niche, ids::weather, ids::habSize,
                            ids::habDamping, ids::habMix, ids::midiMode, ids::midiAttack, ids::midiRelease,
                            ids::midiVelocity, ids::midiRoot, ids::midiPitchAmount, ids::output, ids::width })
        sceneParams.push_back (state.getParameter (id));
    // Two generators, so that randomizeSlot never draws from the one the rendering uses.
    modelRng.setSeedRandomly();
    randomiserRng.setSeedRandomly();
    gust.prepare (sampleRate);
    presets = std::make_unique<PresetStore> (*this);
    presets->loadPreset (0);
    // The morph runs on the message thread; an instance made elsewhere (an
    // offline render's copy) plays the values it was given.
    if (juce::MessageManager::existsAndIsCurrentThread())
        startTimer (30);
}

// The timer callback uses the preset store, so it is stopped before the members are destroyed.
FernhollowAudioProcessor::~FernhollowAudioProcessor() { stopTimer(); }

juce::AudioProcessorEditor* FernhollowAudioProcessor::createEditor()
{
    return new FernhollowAudioProcessorEditor (*this);
}

bool FernhollowAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

float FernhollowAudioProcessor::parameterValue (const juce::String& id) const
{
    return plainOf (state.getParameter (id));
}

//==============================================================================
void FernhollowAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    // The sample rate is a divisor throughout, so a rate of zero or less falls back to 44100.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // The render loops advance by blockSize; at 0 they would never end.
    blockSize = std::max (1, maximumBlockSize);
    habitat.prepare (sampleRate, blockSize);
    gust.prepare (sampleRate);
    habitat.reset();
    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != blockSize)
        scratch.setSize (2, blockSize);
    gateBuffer.assign ((size_t) blockSize, 0.0f);
    // Notes held before a new prepare are forgotten and the gate starts closed, so a note-off
    // arriving later for one of them is ignored.
    noteVelocity.fill (0);
    heldCount = 0;
    gateEnvelope = 0.0f;
    gateTarget = 0.0f;
    for (int slot = 0; slot < numSlots; ++slot)
        prepareSlot (slot);
    for (auto* smoother : { &outputSmoother, &widthSmoother })
    {
        // A ramp lasts 20 ms, which is 960 steps at 48000. Setting the current value to the target
        // makes playback start at the set level instead of gliding to it.
        smoother->reset ((int) std::floor (0.02 * sampleRate));
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());
    }
    prepared = true;
}

void FernhollowAudioProcessor::releaseResources() { habitat.reset(); }

// Sizes the whole population at its upper limit, whatever the setting is now, so that raising the
// population while playing needs no allocation on the audio thread.
void FernhollowAudioProcessor::prepareSlot (int slot)
{
    auto& population = populations[(size_t) slot];
    population.resize ((size_t) populationSize);
    // The line holds sound travelling 140 units at the 343 per second used in placeIndividual,
    // plus a margin. With distance, spread and the random position at 1, the farthest individual
    // stands at 1.2 + 18 + 114 = 133.2, which fits.
    const int travelLength = std::max (8, (int) (sampleRate * 0.40816327929496765 + 4.0));
    const int reflectionLength = std::max (16, (int) (0.035 * sampleRate));
    // The cutoff is 4500 Hz, but stays below half the sample rate when that rate is very low.
    const float reflectionCoefficient = onePoleCoefficient ((float) std::min (0.49 * sampleRate, 4500.0), sampleRate);
    for (auto& ind : population)
    {
        ind.travelLine.resize ((size_t) travelLength, 0.0f);
        ind.reflectionLine.resize ((size_t) reflectionLength, 0.0f);
        ind.travelIndex = 0;
        ind.reflectionIndex = 0;
        ind.reflectionLowpass = reflectionCoefficient;
        ind.reflectionState = 0.0f;
        ind.airState = 0.0f;
        ind.clearCall();
        // A thunder call only fills these: sized here, never on the audio thread.
        sizeThunderBuffers (ind, sampleRate);
        reseedIndividual (slot, ind);
    }
    // No real population setting is -1, since readParameters holds it to at least 1. The first
    // chunk that plays this slot therefore reseeds it, which also gives the individuals their
    // model pointer.
    reseedKey[(size_t) slot] = -1;
    reseedPopulation[(size_t) slot] = -1;
}

// Draws the lasting differences between individuals. Diversity scales the scatter: at 1 the pitch
// factor lies within 0.82 to 1.18, and at 0 all the factors are exactly 1. The phase is random
// over the full circle, so the calls start out scattered.
void FernhollowAudioProcessor::reseedIndividual (int slot, Individual& ind)
{
    const float d = settings[(size_t) slot].diversity;
    ind.indPitch = 1.0f + (2.0f * modelRng.nextFloat() - 1.0f) * 0.18f * d;
    ind.indQ = 1.0f + (2.0f * modelRng.nextFloat() - 1.0f) * 0.45f * d;
    ind.indRate = 1.0f + (2.0f * modelRng.nextFloat() - 1.0f) * 0.22f * d;
    ind.phase = twoPi * modelRng.nextFloat();
    ind.sounding = false;
    ind.modes.clear();
    ind.ribIndex = 0;
    // The floor of 0.02 calls per second keeps the clock turning, at one round in 50 seconds, even
    // when the rate is 0.
    ind.omega = twoPi * std::max (0.02f, settings[(size_t) slot].rate * ind.indRate);
}

// Lines the clocks up for a fresh entry. The first individual stands at the calling threshold, and
// later ones stand further back and wait longer: with n = 8, number 1 starts about 76 percent of
// the way round and number 4 about 41 percent. The power 0.65 makes the gaps widest at the front.
void FernhollowAudioProcessor::rephasePopulation (int slot)
{
    auto& population = populations[(size_t) slot];
    const int n = juce::jlimit (1, populationSize, settings[(size_t) slot].population);
    for (int m = 0; m < n && m < (int) population.size(); ++m)
    {
        auto& ind = population[(size_t) m];
        ind.phase = m == 0 ? twoPi : twoPi * (1.0f - 0.92f * std::pow ((float) m / (float) n, 0.65f));
        // A call in progress is dropped; otherwise renderSlot would ignore the next threshold
        // crossing until that call had ended.
        ind.sounding = false;
    }
}

// Works out position, filters, delays and pan for individual i of n. Nothing random is drawn: the
// place comes from the index, so calling this for each chunk follows the knobs without making
// anyone jump about.
void FernhollowAudioProcessor::placeIndividual (int slot, Individual& ind, int i, int n)
{
    const auto& s = settings[(size_t) slot];
    const float fi = (float) i;
    const float hash = std::fmod (std::sin (12.9898f * fi) * 43758.547f, 1.0f);
    // A lone individual takes the middle, since n - 1 would divide by zero.
    const float t = n < 2 ? 0.5f : fi / (float) (n - 1);
    // The power 1.7 crowds the population towards the near side: a halfway value of 0.5 becomes
    // about 0.31.
    const float v = std::pow (juce::jlimit (0.0f, 1.0f, (std::abs (hash) + t) * 0.5f), 1.7f);
    const float nearest = 1.2f + 18.0f * s.distance;
    // The lower limit of 0.6 also bounds the distance gain below, which is about 1.54 there.
    ind.distance = std::max (0.6f, nearest + v * (4.0f + 110.0f * s.spread));
    ind.azimuth = juce::jlimit (-1.0f, 1.0f, 0.95f * std::sin (7.7f * fi));
    ind.height = juce::jlimit (0.02f, 40.0f, (1.0f + 0.55f * s.diversity * std::sin (3.301f * fi + 1.7f)) * s.elevation);
    ind.distanceGain = 1.0f / std::pow (ind.distance, 0.85f);
    // Farther calls lose more treble, the more so in humid air once past 6 units, and height gives
    // some of it back. At distance 6 the divisor is 2 whatever the humidity: 9000 Hz near the
    // ground, 17100 Hz from height 10 up. It never falls below 700 Hz.
    const float cutoff = std::max (700.0f, (1.0f + 0.9f * std::min (ind.height / 10.0f, 1.0f)) * 18000.0f
                                               / (std::pow (ind.distance / 6.0f, 0.9f + 0.5f * humidity) + 1.0f));
    ind.airCoefficient = onePoleCoefficient (cutoff, sampleRate);
    // Samples of travel time, for example 4800 for a distance of 34.3 at 48000. Staying two below
    // the line's length lets renderSlot wrap its read position with a single addition.
    ind.travelDelay = juce::jlimit (0, std::max (0, (int) ind.travelLine.size() - 2),
                                    (int) (ind.distance * (float) sampleRate / 343.0f));
    const float hs = std::max (ind.height, 0.02f);
    const float dv = (hs - 1.6f) * (hs - 1.6f);
    // The distance is the slanted path to a listener at height 1.6, so the ground distance follows
    // from Pythagoras. The inner limit at 0 covers a caller whose height difference exceeds its
    // distance.
    const float g = std::sqrt (std::max (ind.distance * ind.distance - dv, 0.0f));
    const float gh = std::max (g, 0.5f);
    const float direct = std::sqrt (dv + gh * gh);
    // The reflected path is that of a mirror image below the ground, hence the sum of the two
    // heights. At height 1.6 and distance 10 the direct path is 10 and the reflected one about
    // 10.5, some 70 samples later at 48000.
    const float reflected = std::sqrt ((hs + 1.6f) * (hs + 1.6f) + gh * gh);
    const float delay = (reflected - direct) / 343.0f * (float) sampleRate;
    // Held within the reflection line, with a few samples to spare at its end for the fractional
    // read.
    ind.reflectionDelay = delay < 1.0f ? 1.0f : std::min (delay, (float) ind.reflectionLine.size() - 3.0f);
    ind.reflectionGain = 0.55f / (1.0f + 0.15f * reflected / std::max (gh, 1.0f));
    // Distance draws the pan to the centre, and a larger parallax delays that: azimuth 1 at
    // distance 14 with parallax 1 gives 0.5.
    const float p = ind.azimuth / (1.0f + ind.distance / (14.0f * std::max (s.parallax, 0.05f)));
    // Equal-power pan: the centre gives both sides about 0.707, and -1 gives the left 1 and the
    // right 0.
    const float angle = (juce::jlimit (-1.0f, 1.0f, p) + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    ind.leftGain = std::cos (angle);
    ind.rightGain = std::sin (angle);
    // Worked out again here so that a turn of the rate knob takes effect without a reseed.
    ind.omega = twoPi * std::max (0.02f, ind.indRate * s.rate);
}

// Adds one slot's individuals to left and right, so the caller clears both first. Each individual
// has a clock that starts a call at a full turn, and each clock is pulled towards the population's
// mean phase. Returns the loudest dry sample.
float FernhollowAudioProcessor::renderSlot (int slot, float* left, float* right, int n)
{
    const auto& s = settings[(size_t) slot];
    auto& context = contexts[(size_t) slot];
    auto& population = populations[(size_t) slot];
    const int count = juce::jlimit (1, populationSize, s.population);
    // Unrelated calls add in power, so dividing by the square root of the count keeps a crowd
    // about as loud as one caller.
    const float a = 1.0f / std::sqrt ((float) count);
    float w = 1.0f;
    if (weatherAmount > 0.001f)
    {
        // Rain and gusts quieten this kind, at full weather down to 0.45. The kind in the next
        // branch grows with the wind instead: at full weather from 0.5 in still air to 2.1 when
        // the gust is at 1.
        if (s.phony == 0)
            w = 1.0f - 0.55f * weatherAmount * juce::jlimit (0.0f, 1.0f, 0.9f * rainLevel + 0.75f * gust.value);
        else if (s.phony == 1 && s.model == 3)
            w = std::max (0.15f, 1.0f + weatherAmount * (1.6f * gust.value - 0.5f));
    }
    // The average of the clocks as points on the unit circle. Its length R is 1 when all are in
    // step and near 0 when they are scattered; its angle psi is the phase they are drawn to. Both
    // are taken once and held for the chunk.
    float C = 0.0f, S = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        C += std::cos (population[(size_t) i].phase);
        S += std::sin (population[(size_t) i].phase);
    }
    C /= (float) count;
    S /= (float) count;
    const float R = std::sqrt (C * C + S * S);
    const float psi = std::atan2 (S, C);
    syncMeters[(size_t) slot].store (R);
    // At synchrony 0 the pull vanishes and each clock runs at its own rate.
    const float K = 6.0f * s.synchrony;
    const float g = a * s.level * w;
    const float fsr = (float) sampleRate;
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        auto& ind = population[(size_t) i];
        const int travelSize = (int) ind.travelLine.size();
        const int reflectionSize = (int) ind.reflectionLine.size();
        for (int j = 0; j < n; ++j)
        {
            // A clock behind the mean is hurried and one ahead is held back, in proportion to R,
            // so a group already in step pulls harder.
            ind.phase += (K * R * std::sin (psi - ind.phase) + ind.omega) / fsr;
            // A clock held back across 0 by the chorus is not wrapped: it must
            // climb the whole way to 2 pi again before it calls.
            if (ind.phase >= twoPi)
            {
                // Subtracting the turn instead of setting 0 keeps the overshoot, so the long-run
                // rate stays exact. A turn that completes during a call starts no second one.
                ind.phase -= twoPi;
                if (! ind.sounding)
                    startEvent (context, ind);
            }
            // Read below even when nothing sounds, so it is cleared for each sample; a leftover
            // value would go on as a constant offset.
            ind.side = 0.0f;
            float x = 0.0f;
            if (ind.sounding)
            {
                x = renderEventSample (context, ind, (float) ind.count / (float) ind.length);
                if (++ind.count >= ind.length)
                    ind.sounding = false;
            }
            float y = g * x;
            const float side = g * ind.side;
            // Taken before the reflection and the distance gain, so the meter shows how strongly
            // the slot calls and not how far away it is.
            peak = std::max (peak, std::abs (y));
            if (! ind.ownGroundReflection && reflectionSize > 0)
            {
                // The ground echo, skipped for individuals marked as having their own. It is
                // lowpassed and subtracted, so it cancels some frequencies and reinforces others,
                // as a path difference does.
                ind.reflectionLine[(size_t) ind.reflectionIndex] = y;
                if (++ind.reflectionIndex >= reflectionSize)
                    ind.reflectionIndex = 0;
                const float r = readDelayFractional (ind.reflectionLine, ind.reflectionIndex, ind.reflectionDelay);
                ind.reflectionState = ind.reflectionLowpass * ind.reflectionState + (1.0f - ind.reflectionLowpass) * r;
                y -= ind.reflectionState * ind.reflectionGain;
            }
            ind.airState = ind.airCoefficient * ind.airState + (1.0f - ind.airCoefficient) * y;
            float z = 0.0f;
            if (travelSize > 0)
            {
                // Written before it is read, so a travel delay of 0 returns the sample just
                // stored.
                ind.travelLine[(size_t) ind.travelIndex] = ind.airState * ind.distanceGain;
                int read = ind.travelIndex - ind.travelDelay;
                if (read < 0)
                    read += travelSize;
                z = ind.travelLine[(size_t) read];
                if (++ind.travelIndex >= travelSize)
                    ind.travelIndex = 0;
            }
            // The side part skips the travel line and enters the two channels with opposite signs,
            // so it widens the image and cancels when they are summed.
            const float q = side * ind.distanceGain / (1.0f + ind.distance / 90.0f);
            left[j] += z * ind.leftGain + q;
            right[j] += z * ind.rightGain - q;
        }
    }
    peakMeters[(size_t) slot].store (juce::jlimit (0.0f, 1.0f, peak));
    return peak;
}

//==============================================================================
void FernhollowAudioProcessor::readParameters()
{
    // Runs once per chunk. The rest of the chunk mostly works from these copies, so a slot's
    // settings cannot change halfway through it.
    for (int n = 0; n < numSlots; ++n)
    {
        const auto& p = slotParams[n];
        auto& s = settings[(size_t) n];
        s.phony = juce::jlimit (0, 2, (int) plainOf (p[pPhony]));
        // The valid models depend on the kind, so the kind is settled first.
        s.model = clampModelIndex (s.phony, (int) plainOf (p[pModel]));
        for (int m = 0; m < 8; ++m)
            s.k[(size_t) m] = plainOf (p[(size_t) (pK0 + m)]);
        s.rate = plainOf (p[pRate]);
        s.phrase = plainOf (p[pPhrase]);
        s.rhythm = plainOf (p[pRhythm]);
        s.jitter = plainOf (p[pJitter]);
        s.swing = plainOf (p[pSwing]);
        s.attack = plainOf (p[pAttack]);
        s.decay = plainOf (p[pDecay]);
        s.duration = plainOf (p[pDur]);
        const int pop = (int) plainOf (p[pPop]);
        // Held to 1..populationSize because renderChunk indexes the population with it directly.
        s.population = pop <= 0 ? 1 : std::min (pop, populationSize);
        s.spread = plainOf (p[pSpread]);
        s.distance = plainOf (p[pDist]);
        s.diversity = plainOf (p[pDiv]);
        s.synchrony = plainOf (p[pSync]);
        s.parallax = plainOf (p[pPara]);
        s.level = plainOf (p[pLevel]);
        s.elevation = plainOf (p[pElev]);
        s.on = plainOf (p[pOn]) > 0.5f;
        s.drawPitch = plainOf (p[pDrawP]) > 0.5f;
        s.drawAmp = plainOf (p[pDrawA]) > 0.5f;
        s.drawDepth = plainOf (p[pDrawD]);
    }
    temperature = plainOf (sceneParams[sTemperature]);
    humidity = plainOf (sceneParams[sHumidity]);
    niche = plainOf (sceneParams[sNiche]);
    weatherAmount = plainOf (sceneParams[sWeather]);
    midiMode = juce::jlimit (0, 2, (int) plainOf (sceneParams[sMidiMode]));
    midiAttack = plainOf (sceneParams[sMidiAttack]);
    midiRelease = plainOf (sceneParams[sMidiRelease]);
    midiVelocity = plainOf (sceneParams[sMidiVel]);
    midiRoot = (int) plainOf (sceneParams[sMidiRoot]);
    midiPitchAmount = plainOf (sceneParams[sMidiPitchAmt]);
}

// Fills the first n entries of gateBuffer and sets the pitch ratio and velocity gain for the
// chunk. Event positions count from the start of the host's block, so start is subtracted to place
// them in the chunk.
void FernhollowAudioProcessor::runGate (const juce::MidiBuffer& midi, int start, int n)
{
    const int m = std::min (n, (int) gateBuffer.size());
    if (midiMode == 0)
    {
        // Free running: notes are ignored and the gate is wide open. Leaving the envelope at 1
        // means that a change to a MIDI mode with no note held fades out at the release time
        // instead of cutting.
        std::fill (gateBuffer.begin(), gateBuffer.begin() + m, 1.0f);
        const float transpose = externalTranspose.load();
        pitchRatio = std::isfinite (transpose) && transpose > 0.0f ? transpose : 1.0f;
        gateEnvelope = 1.0f;
        velocityGain = 1.0f;
        return;
    }
    // The step per sample of a straight ramp: 0.5 s at 48000 takes 24000 steps. The limit of 1
    // makes a time of 0 a jump within one sample rather than a division by zero.
    const float up = 1.0f / (float) std::max (1.0, midiAttack * sampleRate);
    const float down = 1.0f / (float) std::max (1.0, midiRelease * sampleRate);
    int position = 0;
    auto runTo = [&] (int end) {
        for (; position < end; ++position)
        {
            gateEnvelope += gateEnvelope < gateTarget ? up : -down;
            gateEnvelope = juce::jlimit (0.0f, 1.0f, gateEnvelope);
            // The straight ramp is bent into an S so that it starts and ends gently: 0.25 becomes
            // about 0.156 and 0.5 stays 0.5.
            gateBuffer[(size_t) position] = gateEnvelope * gateEnvelope * (3.0f - 2.0f * gateEnvelope);
        }
    };
    for (const auto metadata : midi)
    {
        const int at = metadata.samplePosition - start;
        // Events of other chunks are passed over here and are handled when their own chunk is
        // rendered.
        if (at < 0 || at >= n)
            continue;
        // The gate is drawn up to the event before the event changes its target, which keeps note
        // timing exact to the sample.
        runTo (juce::jlimit (0, m, at));
        const auto message = metadata.getMessage();
        if (message.isNoteOn())
        {
            const int note = juce::jlimit (0, 127, message.getNoteNumber());
            const bool wasSilent = heldCount == 0;
            // heldCount counts different notes. A second note-on for a held key changes its
            // velocity but not the count, so one note-off still releases it.
            if (noteVelocity[(size_t) note] == 0)
                ++heldCount;
            // Through the float velocity and back, truncated: 9, 13, 18, 26,
            // 36, 52, 72 and 104 come back one lower.
            const float scaled = message.getFloatVelocity() * 127.0f;
            // At least 1, because 0 in this table means the note is not held.
            noteVelocity[(size_t) note] = juce::jlimit (1, 127, (int) scaled);
            lastNote = note;
            gateTarget = 1.0f;
            // A note played over a held one leaves the population's clocks alone.
            if (wasSilent)
                restartPopulation.store (true);
        }
        else if (message.isNoteOff())
        {
            const int note = juce::jlimit (0, 127, message.getNoteNumber());
            if (noteVelocity[(size_t) note] != 0)
            {
                noteVelocity[(size_t) note] = 0;
                heldCount = std::max (0, heldCount - 1);
                if (heldCount == 0)
                    gateTarget = 0.0f;
            }
        }
        else if (message.isControllerOfType (123) || message.isControllerOfType (120))
        {
            // The standard's all-notes-off and all-sound-off controllers are treated alike: all
            // the keys are let go and the gate closes at the release rate.
            noteVelocity.fill (0);
            heldCount = 0;
            gateTarget = 0.0f;
        }
    }
    runTo (m);
    // A released note keeps the gain it had: drifting towards 1 would swell
    // every quiet release.
    if (noteVelocity[(size_t) lastNote] > 0)
        velocityGain = 1.0f - midiVelocity + midiVelocity * (float) noteVelocity[(size_t) lastNote] / 127.0f;
    // Set after the loop, so the last note in the chunk decides the pitch for all of it. An octave
    // above the root gives 2 at amount 1, about 1.41 at 0.5, and no change at 0.
    pitchRatio = midiMode == 2 ? std::exp2 ((float) (lastNote - midiRoot) / 12.0f * midiPitchAmount) : 1.0f;
}

// Renders n samples of the slots whose bits are set in slotMask, without habitat, width or output
// gain. n must not exceed blockSize, the length of the scratch and gate buffers. A null right
// pointer means mono.
void FernhollowAudioProcessor::renderChunk (float* left, float* right, int numChannels, int n,
                                            const juce::MidiBuffer& midi, int midiStart, unsigned slotMask)
{
    std::fill (left, left + n, 0.0f);
    if (right != nullptr)
        std::fill (right, right + n, 0.0f);
    readParameters();
    // Setting parameters belongs to the message thread, so a change in the time of day is just
    // left here for the timer. A newer value replaces one not yet collected.
    const float t = plainOf (sceneParams[sTimeOfDay]);
    if (std::abs (t - lastTimeOfDay) > 0.002f)
    {
        lastTimeOfDay = t;
        if (morphAvailable.load())
            pendingMorph.store (t);
    }
    // Found before any slot is rendered, because the rain in one slot quietens others. Slots
    // outside the mask count too, so a slot rendered alone is ducked as it is in the full mix.
    rainLevel = 0.0f;
    for (const auto& s : settings)
        if (s.on && s.phony == 1 && (s.model == 0 || s.model == 5))
            rainLevel = std::max (rainLevel, std::min (s.level, 1.0f));
    // This uses the gust as the previous chunk left it, since the gust advances further down.
    const float damping = juce::jlimit (0.0f, 1.0f, plainOf (sceneParams[sHabDamping]) - 0.22f * weatherAmount * gust.value);
    habitat.setParameters (plainOf (sceneParams[sHabSize]), damping, plainOf (sceneParams[sHabMix]));
    // Just the targets are set here; the smoothers move forward in processBlock, one step per
    // sample.
    outputSmoother.setTargetValue (plainOf (sceneParams[sOutput]));
    widthSmoother.setTargetValue (plainOf (sceneParams[sWidth]));
    // The niche factors weigh all the slots against each other, so they too ignore the mask.
    std::array<float, 3> firstKnobs;
    std::array<bool, 3> on;
    for (int s = 0; s < numSlots; ++s)
    {
        firstKnobs[(size_t) s] = settings[(size_t) s].k[0];
        on[(size_t) s] = settings[(size_t) s].on;
    }
    nicheFactor = nicheFactors (niche, firstKnobs, on);
    // The gust goes first because the slots read its value; the gate goes before the restart check
    // below because a note can request that restart.
    gust.advance (n, sampleRate);
    runGate (midi, midiStart, n);
    // Reseeding comes before a restart, so a note into silence starts the
    // new population from the front instead of being undone by the reseed.
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto& s = settings[(size_t) slot];
        // Kind and model in one number, kind 1 with model 3 being 103. A slot that is off or
        // masked out keeps its old key, so a change made meanwhile is caught when it next plays.
        const int key = s.phony * 100 + s.model;
        if ((slotMask & (1u << slot)) == 0 || ! s.on
            || (key == reseedKey[(size_t) slot] && s.population == reseedPopulation[(size_t) slot]))
            continue;
        for (auto& ind : populations[(size_t) slot])
        {
            reseedIndividual (slot, ind);
            ind.model = &modelAt (s.phony, s.model);
        }
        reseedKey[(size_t) slot] = key;
        reseedPopulation[(size_t) slot] = s.population;
    }
    // Reading and clearing in one step answers each request once, and a request made just after it
    // waits for the next chunk.
    if (restartPopulation.exchange (false))
        for (int s = 0; s < numSlots; ++s)
            rephasePopulation (s);
    // With the gate shut and no note held the cleared buffers are already the right result. The
    // clocks and delay lines stand still until a note opens the gate.
    if (gateEnvelope <= 0.0001f && gateTarget <= 0.0f)
        return;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        if ((slotMask & (1u << slot)) == 0)
            continue;
        const auto& s = settings[(size_t) slot];
        if (! s.on)
        {
            peakMeters[(size_t) slot].store (0.0f);
            continue;
        }
        // Filled anew for each chunk. The knobs, curves and generator are passed as pointers to
        // this processor's own members, so the context owns none of them.
        auto& c = contexts[(size_t) slot];
        c.sampleRate = sampleRate;
        c.rng = &modelRng;
        c.pitchRatio = pitchRatio;
        c.niche = nicheFactor[(size_t) slot];
        c.weather = weatherAmount;
        c.gust = gust.value;
        c.phony = s.phony;
        c.model = s.model;
        c.k = s.k.data();
        c.phrase = s.phrase;
        c.rhythm = s.rhythm;
        c.jitter = s.jitter;
        c.swing = s.swing;
        c.attack = s.attack;
        c.decay = s.decay;
        c.duration = s.duration;
        c.drawPitch = s.drawPitch;
        c.drawAmp = s.drawAmp;
        c.drawDepth = s.drawDepth;
        c.pitchCurve = pitchCurves[(size_t) slot].get();
        c.ampCurve = ampCurves[(size_t) slot].get();

        auto& population = populations[(size_t) slot];
        for (int i = 0; i < s.population; ++i)
            placeIndividual (slot, population[(size_t) i], i, s.population);
        // Each slot is rendered into two scratch channels, since renderSlot writes both sides even
        // when the output is mono.
        float* scratchL = scratch.getWritePointer (0);
        float* scratchR = scratch.getWritePointer (1);
        std::fill (scratchL, scratchL + n, 0.0f);
        std::fill (scratchR, scratchR + n, 0.0f);
        renderSlot (slot, scratchL, scratchR, n);
        for (int j = 0; j < n; ++j)
            left[j] += scratchL[j];
        if (right != nullptr && numChannels > 1)
            for (int j = 0; j < n; ++j)
                right[j] += scratchR[j];
    }
    // The gate works on the sum of the slots, ahead of the habitat in processBlock, so the
    // reverberation can ring on after the gate has closed.
    const int m = std::min (n, (int) gateBuffer.size());
    for (int j = 0; j < m; ++j)
    {
        const float gain = gateBuffer[(size_t) j] * velocityGain;
        left[j] *= gain;
        if (right != nullptr)
            right[j] *= gain;
    }
}

// Renders the chosen slots dry, without the habitat and the output stage. It moves the same
// clocks, gate and gust as processBlock does, so the two share one running state.
void FernhollowAudioProcessor::renderSlots (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, unsigned slotMask)
{
    const int channels = buffer.getNumChannels();
    const int total = buffer.getNumSamples();
    if (channels < 1 || ! prepared)
    {
        buffer.clear();
        return;
    }
    // A host block longer than the prepared size is split: 1200 samples at blockSize 512 become
    // 512, 512 and 176.
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        renderChunk (buffer.getWritePointer (0, start), channels > 1 ? buffer.getWritePointer (1, start) : nullptr,
                     channels, n, midi, start, slotMask);
    }
}

void FernhollowAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The decaying filters and envelopes reach tiny numbers that some processors handle very
    // slowly; these are flushed to zero while this block runs.
    juce::ScopedNoDenormals noDenormals;
    const int channels = buffer.getNumChannels();
    const int total = buffer.getNumSamples();
    if (channels < 1 || ! prepared)
    {
        buffer.clear();
        return;
    }
    for (int c = 2; c < channels; ++c)
        buffer.clear (c, 0, total);
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        float* left = buffer.getWritePointer (0, start);
        float* right = channels > 1 ? buffer.getWritePointer (1, start) : nullptr;
        // 7 sets bits 0, 1 and 2 and so selects all three slots.
        renderChunk (left, right, channels, n, midi, start, 7u);
        habitat.process (left, right, n);
        for (int j = 0; j < n; ++j)
        {
            if (right == nullptr)
            {
                // tanh keeps the result within -1 and 1 however high the gain is.
                const float g = outputSmoother.getNextValue() * 4.2f;
                left[j] = std::tanh (g * left[j]);
                continue;
            }
            const float w = widthSmoother.getNextValue();
            const float g = outputSmoother.getNextValue() * 4.2f;
            // Width scales the difference of the channels: 0 leaves the middle on both sides, so
            // 0.8 and 0.2 both become 0.5, and 1 leaves them as they were.
            const float mid = (left[j] + right[j]) * 0.5f;
            const float side = (left[j] - right[j]) * 0.5f * w;
            left[j] = std::tanh ((mid + side) * g);
            right[j] = std::tanh ((mid - side) * g);
        }
        // A fault that reached the output must not stay in it.
        for (int c = 0; c < std::min (channels, 2); ++c)
        {
            float* d = buffer.getWritePointer (c, start);
            for (int j = 0; j < n; ++j)
                if (! std::isfinite (d[j]))
                    d[j] = 0.0f;
        }
    }
}

//==============================================================================
void FernhollowAudioProcessor::randomizeSlot (int slot, float amount)
{
    if (slot < 0 || slot >= numSlots)
        return;
    // The kind, model, on switch, level, population and drawing settings are not listed, so the
    // slot keeps its character and its loudness setting.
    static const char* const suffixes[] = { "_k0", "_k1", "_k2", "_k3", "_k4", "_k5", "_k6", "_k7", "_rate", "_phrase",
                                            "_rhythm", "_jitter", "_swing", "_attack", "_decay", "_dur", "_spread",
                                            "_dist", "_div", "_sync", "_para", "_elev" };
    for (const char* suffix : suffixes)
        if (auto* p = state.getParameter (slotParamId (slot, suffix)))
        {
            // Moves the 0..1 value by up to amount either way, so 0.5 with amount 0.2 lands
            // between 0.3 and 0.7. Amount 0 changes nothing.
            const float v = juce::jlimit (0.0f, 1.0f, p->getValue() + (2.0f * randomiserRng.nextFloat() - 1.0f) * amount);
            // The gesture tells the host that this is an edit, so it can record it as one.
            p->beginChangeGesture();
            p->setValueNotifyingHost (v);
            p->endChangeGesture();
        }
    restartPopulation.store (true);
}

void FernhollowAudioProcessor::timerCallback() { applyPendingMorph(); }

void FernhollowAudioProcessor::applyPendingMorph()
{
    // -1 stands for nothing waiting. Swapping it in takes each value once and cannot lose one the
    // audio thread stores a moment later.
    const float t = pendingMorph.exchange (-1.0f);
    if (t >= 0.0f)
        presets->applyMorph (t);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> FernhollowAudioProcessor::createDocument()
{
    // The tree gives the parameters; the curves live outside it and are added as a child that
    // restoreDocument takes out again. Returns null if the tree gives no XML.
    auto xml = state.copyState().createXml();
    if (xml == nullptr)
        return nullptr;
    auto* curves = xml->createNewChildElement ("CURVES");
    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto* child = curves->createNewChildElement ("SLOT" + juce::String (slot));
        for (auto [name, curve] : { std::pair<const char*, brimvale::plugins::DrawnCurve*> { "pitch", pitchCurves[(size_t) slot].get() },
                                    std::pair<const char*, brimvale::plugins::DrawnCurve*> { "amp", ampCurves[(size_t) slot].get() } })
        {
            juce::String text;
            text.preallocateBytes (64 * 8);
            // Four decimals and a blank for each point, so 0.70711 is written as 0.7071 and a
            // saved curve comes back within 0.00005.
            for (int i = 0; i < curvePoints; ++i)
                text << juce::String (curve->valueAt (i, false), 4) << " ";
            child->setAttribute (name, text);
        }
    }
    return xml;
}

namespace
{
// One token per blank; an empty token or one that is no number reads as 0.
// Points beyond the text keep their values, and so does a point whose token
// reads as infinite or NaN; values are held to 0..1.
void readCurveText (brimvale::plugins::DrawnCurve& curve, const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " ", "");
    for (int i = 0; i < std::min (tokens.size(), curve.size()); ++i)
    {
        const float value = (float) tokens[i].getDoubleValue();
        if (std::isfinite (value))
            curve.set (i, value);
    }
}
} // namespace

// Applies a document to the curves and parameters. A wrong root tag returns false before anything
// has changed, which loadStateFile in the preset store relies on.
bool FernhollowAudioProcessor::restoreDocument (const juce::XmlElement& document)
{
    if (! document.hasTagName (state.state.getType().toString()))
        return false;
    // Works on a copy because elements are removed and rewritten below, while the caller's
    // document stays whole.
    juce::XmlElement copy (document);
    if (auto* curves = copy.getChildByName ("CURVES"))
    {
        // A slot the document does not mention keeps its curves.
        for (int slot = 0; slot < numSlots; ++slot)
            if (auto* child = curves->getChildByName ("SLOT" + juce::String (slot)))
            {
                readCurveText (*pitchCurves[(size_t) slot], child->getStringAttribute ("pitch"));
                readCurveText (*ampCurves[(size_t) slot], child->getStringAttribute ("amp"));
            }
        // Curves and night values are not parameters, so they are taken out before the tree is
        // built from what remains.
        copy.removeChildElement (curves, true);
    }
    if (auto* night = copy.getChildByName ("NIGHT"))
        copy.removeChildElement (night, true);
    // A value that reads as infinite or NaN keeps the parameter's value, and so
    // does a parameter the document leaves out (the tree would give it its
    // default); one outside its range is held to it, so the next save reads
    // back the same.
    juce::StringArray seen;
    for (auto* child = copy.getFirstChildElement(); child != nullptr;)
    {
        // Fetched first, because the current child may be deleted below.
        auto* next = child->getNextElement();
        const auto id = child->getStringAttribute ("id");
        auto* parameter = state.getParameter (id);
        // Drops elements that are not parameters, unknown ids and repeats; of two entries with one
        // id, the first counts.
        if (! child->hasTagName ("PARAM") || parameter == nullptr || seen.contains (id))
        {
            copy.removeChildElement (child, true);
            child = next;
            continue;
        }
        seen.add (id);
        // Text that is no number reads as 0, as the tree would read it.
        const double value = child->getStringAttribute ("value").getDoubleValue();
        const bool number = std::isfinite (value);
        const auto& range = parameter->getNormalisableRange();
        // Held to the parameter's own steps too: the parameter snaps what it is
        // given, and the next save must read back to itself.
        const float legal = number ? parameter->convertFrom0to1 (parameter->convertTo0to1 (
                                         (float) juce::jlimit ((double) range.start, (double) range.end, value)))
                                   : plainOf (parameter);
        child->setAttribute ("value", (double) legal);
        child = next;
    }
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! seen.contains (ranged->paramID))
            {
                // Writes in the current value of each parameter the document left out, so that the
                // new tree names them all.
                auto* child = copy.createNewChildElement ("PARAM");
                child->setAttribute ("id", ranged->paramID);
                child->setAttribute ("value", (double) plainOf (ranged));
            }
    // This comes after the last attribute has been set, so that it covers the added parameters
    // too.
    settleAttributesForValueTree (copy);
    // Replacing the tree updates the parameters before it returns, so the preset store can capture
    // the day values straight after.
    state.replaceState (juce::ValueTree::fromXml (copy));
    return true;
}

void FernhollowAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = createDocument())
        copyXmlToBinary (*xml, destData);
}

void FernhollowAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // An empty state from the host leaves everything as it is, as does data that cannot be parsed.
    if (data == nullptr || sizeInBytes <= 0)
        return;
    if (auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes))
        restoreDocument (*xml);
}
} // namespace brvl_fernhollow
