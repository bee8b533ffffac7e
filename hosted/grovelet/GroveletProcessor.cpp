/*
 * Plays a held note as a chain of randomly picked pool samples and rests, each voice feeding its
 * own echo line. processBlock copies the parameters into atomics, takes the host tempo, applies
 * the notes, then has renderVoice mix each active voice into a scratch buffer that goes through
 * the echo to the output. Pool edits build a new SamplePool and swap it in under the callback
 * lock, while poolLock keeps the editors apart. Saved state carries the parameters, tempo locks
 * and a list of paths and frame counts. setStateInformation must run before
 * restoreFromConcatenated, which cuts the embedded audio by that list.
 */
#include "hosted/grovelet/GroveletProcessor.h"

#include "engine/PatchFiles.h"
#include "engine/RawNoteEvent.h"
#include "hosting/FiniteParameterValues.h"
#include "hosting/ParameterTreeGuard.h"
#include "modules/spectral/SampleFileLoading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace brvl_grovelet
{
namespace
{
// One row of the parameter table, from which the host parameters, their listeners and the cached
// atomics are all set up.
struct ParamRow
{
    const char* id;
    const char* name;
    // A skew below 1 gives the low end more of the knob's travel. For the rate row, half travel
    // gives 0.25 + 3.75 * 0.5^(1/0.4), about 0.91, where a linear knob would give 2.125.
    float min, max, skew, defaultValue;
};

// The row order is a contract: parameterObjects and cachedSlots() are matched to it by index
// alone, so a row moved or added here has to move or be added there too. The ids are also the keys
// under which values are saved.
constexpr ParamRow paramRows[] = {
    { "pan", "Pan", -1.0f, 1.0f, 1.0f, 0.0f },
    { "rate", "Sample Rate", 0.25f, 4.0f, 0.4f, 1.0f },
    { "vol", "Volume", 0.0f, 2.0f, 1.0f, 1.0f },
    { "panRnd", "Pan Random", 0.0f, 1.0f, 1.0f, 0.0f },
    { "rateRnd", "Rate Random", 0.0f, 1.0f, 1.0f, 0.0f },
    { "volRnd", "Vol Random", 0.0f, 1.0f, 1.0f, 0.0f },
    { "skip", "Skip Prob", 0.0f, 1.0f, 1.0f, 0.0f },
    { "time", "Time", 0.1f, 10.0f, 0.4f, 10.0f },
    { "delayTime", "Delay Time", 0.1f, 10.0f, 0.4f, 0.5f },
    { "delayVol", "Delay Volume", 0.0f, 1.0f, 1.0f, 0.5f },
    { "delayProb", "Delay Prob", 0.0f, 1.0f, 1.0f, 0.0f },
};

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Typed text reads as JUCE reads it (its leading number, 0 for none); one
    // that reads as no finite number keeps the value.
    for (const auto& row : paramRows)
        layout.add (brimvale::plugins::makeLeadingNumberFloat (
            juce::ParameterID { row.id, 0 }, row.name, juce::NormalisableRange<float> (row.min, row.max, 0.001f, row.skew),
            row.defaultValue));
    return layout;
}

// x to the nearest integer, ties to even, held inside the int range.
int nearest (double x) noexcept
{
    // Written as a negated comparison so that NaN lands here as well, since comparing NaN is false
    // either way. It then becomes 0, and anything too low becomes the lower bound, because casting
    // an out-of-range double to int is undefined.
    if (! (x > -2147483000.0))
        return std::isnan (x) ? 0 : -2147483000;
    if (x > 2147483000.0)
        return 2147483000;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (x);
}

// A whole file, whatever its length, as long as the computer can hold it, at
// any rate its header states; a recording cut short gives what it holds.
brimvale::SampleDecodeLimits poolFileLimits()
{
    return brimvale::machineBoundSampleLimits (2);
}

// A stored rate of 0 would hold a voice on its first frame for good; one no
// file could be read at reads as the default.
double sanePathRate (double rate) noexcept
{
    // NaN, infinity, zero, negative rates and rates outside the file limits all become 44100, so
    // the divisions and position steps built on a pool rate get a finite, positive number.
    const auto files = poolFileLimits();
    return std::isfinite (rate) && rate > 0.0 && rate >= files.minRate && rate <= files.maxRate ? rate : 44100.0;
}
} // namespace

//==============================================================================

std::shared_ptr<const juce::AudioBuffer<float>> SamplePool::concatenated() const
{
    // The joined buffer is built on first demand inside a const method, so the lock keeps two
    // callers from building it at once. An empty pool returns the still null pointer.
    const std::lock_guard<std::mutex> lock (concatenationLock);
    if (concatenation != nullptr || samples.empty())
        return concatenation;
    // Summed in 64 bits because an AudioBuffer length is an int: a pool whose total does not fit
    // gives null instead of a wrapped length.
    juce::int64 total = 0;
    for (const auto& s : samples)
        total += s.frames();
    if (total <= 0 || total > std::numeric_limits<int>::max())
        return nullptr;
    // The result has two channels whatever the samples have. Samples of 3 and 5 frames take frames
    // 0 to 2 and 3 to 7; restoreFromConcatenated relies on this gapless pool order to cut them
    // apart again.
    auto out = std::make_shared<juce::AudioBuffer<float>> (2, (int) total);
    int at = 0;
    for (const auto& s : samples)
    {
        const int n = s.frames();
        out->copyFrom (0, at, *s.buffer, 0, 0, n);
        // For a mono sample the channel index works out as 0, so its one channel fills both sides.
        out->copyFrom (1, at, *s.buffer, juce::jmin (1, s.buffer->getNumChannels() - 1), 0, n);
        at += n;
    }
    concatenation = std::move (out);
    return concatenation;
}

//==============================================================================
void FieldVoice::reset() noexcept
{
    // Makes the voice idle. The echo lines are not wiped here: with echoWritten at 0, processBlock
    // reads nothing from them until enough new frames are written, so a previous note's echo
    // cannot be heard and a reset stays cheap.
    active = playing = released = echo = false;
    sampleIndex = -1;
    position = 0.0;
    rate = 1.0;
    gainL = gainR = 1.0f;
    restLeft = 0;
    // -1 means the event has no cut, whereas 0 means the cut has been reached.
    cutLeft = -1;
    fadeLength = fadeLeft = 0;
    echoWritePos = 0;
    echoWritten = 0;
    tailLeft = 0;
}

//==============================================================================
GroveletAudioProcessor::GroveletAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "STATE", makeLayout()),
      pool (std::make_shared<SamplePool>())
{
    std::random_device device;
    random.seed (device());
    // livePool is a plain pointer to the object that pool owns, so rendering needs neither
    // poolLock nor a reference count. The two have to change together, as installPool does.
    livePool = pool.get();
    for (auto& v : voices)
        v.reset();
    for (size_t i = 0; i < std::size (paramRows); ++i)
        parameterObjects[i] = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (paramRows[i].id));
    for (const auto& row : paramRows)
    {
        // The first store fills the cache at once, since the listener reports changes and not
        // starting values.
        parameters.addParameterListener (row.id, this);
        if (auto* target = cachedFor (row.id))
            target->store (parameters.getRawParameterValue (row.id)->load());
    }
}

GroveletAudioProcessor::~GroveletAudioProcessor()
{
    // The listeners go first, so that no parameter change can call into a processor whose members
    // are being destroyed.
    for (const auto& row : paramRows)
        parameters.removeParameterListener (row.id, this);
}

std::array<std::atomic<float>*, 11> GroveletAudioProcessor::cachedSlots() noexcept
{
    // In the order of the parameter table.
    return { &cached.pan,     &cached.rate,   &cached.vol,  &cached.panRnd,    &cached.rateRnd,  &cached.volRnd,
             &cached.skip,    &cached.time,   &cached.delayTime, &cached.delayVol, &cached.delayProb };
}

// Looks the id up in the table and returns the atomic at the same index, or null for an id the
// table does not have. Callers test for null.
std::atomic<float>* GroveletAudioProcessor::cachedFor (const juce::String& id) noexcept
{
    const auto slots = cachedSlots();
    for (size_t i = 0; i < std::size (paramRows); ++i)
        if (id == paramRows[i].id)
            return slots[i];
    return nullptr;
}

// May arrive on whichever thread changes the parameter, hence a single atomic store and no lock.
void GroveletAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (auto* target = cachedFor (parameterID))
        target->store (newValue);
}

// Called at the start of each block to read the parameter objects directly, so the block uses
// their present values even where a listener call has not come through yet.
void GroveletAudioProcessor::refreshCachedValues() noexcept
{
    const auto slots = cachedSlots();
    for (size_t i = 0; i < parameterObjects.size(); ++i)
        if (parameterObjects[i] != nullptr)
            slots[i]->store (parameterObjects[i]->get(), std::memory_order_relaxed);
}

bool GroveletAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.outputBuses.size() > 0 && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void GroveletAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    // The echo lines and scratch are replaced below, so the callback lock has to keep a running
    // audio callback out until they are all in place.
    const juce::ScopedLock sl (getCallbackLock());
    // A rate that is not finite and positive is ignored and the previous one kept, because lengths
    // and playback steps are computed from it.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;
    // At least 1, because processBlock advances by this amount and would not move on with 0.
    preparedBlock = juce::jmax (1, maximumBlockSize);
    scratch.setSize (2, preparedBlock);
    // Ten seconds, the longest Delay Time: 480000 frames at 48000 Hz. A longer delay from a tempo
    // lock is limited to the line length in processBlock.
    const auto lineLength = (size_t) juce::jmax (1, nearest (sampleRate * 10.0));
    for (auto& v : voices)
    {
        v.echoLineL = brimvale::UntouchedZeros<float> (lineLength);
        v.echoLineR = brimvale::UntouchedZeros<float> (lineLength);
        // Comes with the new lines because the old write position and written count describe the
        // lines just replaced. Sounding notes stop here.
        v.reset();
    }
}

//==============================================================================
float GroveletAudioProcessor::randomUnit() noexcept { return (float) (random() >> 8) * (1.0f / 16777216.0f); }

// Gives an index from 0 to n - 1. n must be above 0, since it is used as a divisor; startNextEvent
// draws only after checking that the pool has samples.
int GroveletAudioProcessor::uniformIndex (int n) noexcept
{
    // Multiply and reject: unbiased for every n.
    const auto range = (std::uint32_t) n;
    // This is 2^32 modulo n, worked out in 32 bits. Draws whose low product half falls below it
    // are the surplus that would favour some indices. For n = 10 it is 6.
    const std::uint32_t threshold = (std::uint32_t) (0u - range) % range;
    for (;;)
    {
        // The high half of the 64-bit product is the index and the low half decides rejection.
        // With n = 10, a draw of 2^31 + 1 gives 5 * 2^32 + 10: the low half 10 passes the
        // threshold 6 and the index is 5.
        const std::uint64_t m = (std::uint64_t) (std::uint32_t) random() * range;
        if ((std::uint32_t) m >= threshold)
            return (int) (m >> 32);
    }
}

// Returns the longest an event may last, in output samples, or -1 for no limit. The top of the
// Time range is tested first, so there the whole sample plays even with a tempo lock set.
int GroveletAudioProcessor::cutLengthSamples() const noexcept
{
    const float time = cached.time.load();
    if (time >= 9.999f)
        return -1;
    const int steps = tempoLockSteps.load();
    // A lock step is half a beat. At 120 BPM three steps last 0.5 * 0.5 * 3 = 0.75 seconds, or
    // 36000 samples at 48000 Hz. Zero or negative steps fall back to the knob.
    const double seconds = steps > 0 ? (60.0 / hostTempo.load()) * 0.5 * steps : (double) time;
    return juce::jmax (0, nearest (sampleRate * seconds));
}

// Uses the same half-beat steps as the cut length. The result is not limited here: processBlock
// brings it between 1 and the line length before using it as an offset.
int GroveletAudioProcessor::echoDelaySamples() const noexcept
{
    const int steps = delayTempoLockSteps.load();
    const double seconds = steps > 0 ? (60.0 / hostTempo.load()) * 0.5 * steps : (double) cached.delayTime.load();
    return nearest (sampleRate * seconds);
}

void GroveletAudioProcessor::noteOn (int note) noexcept
{
    // Voice 0 is the fallback: when every voice is active, it is taken over and its sound and echo
    // tail end at once.
    FieldVoice* chosen = &voices[0];
    for (auto& v : voices)
        if (! v.active)
        {
            chosen = &v;
            break;
        }
    chosen->reset();
    chosen->active = chosen->playing = true;
    chosen->released = false;
    chosen->note = note;
    // The first event starts right away, so the next renderVoice call already has a sample or a
    // rest to work on.
    startNextEvent (*chosen);
}

// Only marks the voices. The current sample or rest runs to its end, and startNextEvent then sees
// the mark and stops the chain, after which the echo tail still rings out.
void GroveletAudioProcessor::noteOff (int note) noexcept
{
    for (auto& v : voices)
        if (v.active && v.note == note)
            v.released = true;
}

// Decides what a voice does next: stop if released, otherwise rest or play a randomly chosen
// sample. noteOn calls it for the first event, and renderVoice each time one ends.
void GroveletAudioProcessor::startNextEvent (FieldVoice& v) noexcept
{
    // Cleared before any branch, so a cut or half-finished fade cannot leak into the next event.
    v.cutLeft = -1;
    v.fadeLength = v.fadeLeft = 0;
    if (v.released)
    {
        v.playing = false;
        v.sampleIndex = -1;
        v.restLeft = 0;
        return;
    }
    const auto& samples = livePool->samples;
    const int n = (int) samples.size();
    const float rateParam = cached.rate.load();
    bool rest = n == 0;
    // randomUnit stays below 1, so a Skip Prob of 1 skips each time and 0 never does.
    if (! rest)
        rest = cached.skip.load() > randomUnit();
    if (rest)
    {
        v.sampleIndex = -1;
        if (n > 0)
        {
            // A skipped event draws a sample too, and takes the length of the rest from it, so
            // skipping leaves gaps in proportion to the pool's samples.
            const auto& s = samples[(size_t) uniformIndex (n)];
            // Source frames used per output sample. With matching rates and Sample Rate at 2, an
            // uncut sample of 96000 frames gives a rest of 48000 samples.
            const double ratio = (s.sampleRate / sampleRate) * rateParam;
            if (ratio > 0.0)
            {
                double length = s.frames();
                const int cut = cutLengthSamples();
                if (cut != -1)
                    length = juce::jmin (length, (double) cut);
                v.restLeft = juce::jmax (0, nearest (length / ratio));
                return;
            }
        }
        // With an empty pool, a held note looks again every half second, so samples added in the
        // meantime start to sound without a new note.
        v.restLeft = nearest (sampleRate * 0.5);
        return;
    }

    const int index = uniformIndex (n);
    const auto& s = samples[(size_t) index];
    v.sampleIndex = index;
    v.position = 0.0;
    v.restLeft = 0;
    // Drawn afresh for each sample: the echo is a property of the event, not of the note.
    v.echo = cached.delayProb.load() > randomUnit();
    // A 44100 Hz sample in a 48000 Hz session with Sample Rate at 2 steps 2 * 0.91875 = 1.8375
    // frames per output sample.
    v.rate = (double) rateParam * (s.sampleRate / sampleRate);
    const float rateRnd = cached.rateRnd.load();
    // The random part is in semitones, up to 24 times the draw. At full Rate Random a draw of 0.5
    // gives 12 semitones, which doubles the rate.
    if (rateRnd > 0.0f)
        v.rate *= std::pow (2.0, (double) (randomBipolar() * 24.0f * rateRnd) / 12.0);
    // The random offset spreads around the Pan knob and the sum is limited, since beyond -1 or 1
    // the angle below would leave the quarter circle and a gain would turn negative.
    const float p = juce::jlimit (-1.0f, 1.0f, (2.0f * randomUnit() - 1.0f) * cached.panRnd.load() + cached.pan.load());
    float g = cached.vol.load();
    const float volRnd = cached.volRnd.load();
    // Held at 0 or above, so a large random drop silences the event and does not invert its phase.
    if (volRnd > 0.0f)
        g *= juce::jmax (0.0f, randomBipolar() * volRnd + 1.0f);
    // Equal-power panning: -1 to 1 maps to an angle of 0 to a quarter turn. The centre gives both
    // sides about 0.707, and full left gives 1 and 0.
    const float theta = (p + 1.0f) * 0.5f * 1.5707964f;
    v.gainL = std::cos (theta) * g;
    v.gainR = std::sin (theta) * g;
    const int c = cutLengthSamples();
    if (c >= 0)
    {
        v.cutLeft = c;
        // The last 10 ms before a cut are faded, 480 samples at 48000 Hz, to avoid a click. An
        // uncut event keeps a fade length of 0 and ends with its sample.
        v.fadeLength = nearest (sampleRate * 0.01);
    }
}

// Adds the voice's dry sound to scratch, which the caller has cleared. One call can run through
// several events: each pass handles the present one, then moves start and count past what it used.
void GroveletAudioProcessor::renderVoice (FieldVoice& v, int start, int count) noexcept
{
    float* outL = scratch.getWritePointer (0);
    float* outR = scratch.getWritePointer (1);
    const auto& samples = livePool->samples;

    while (v.playing && count > 0)
    {
        if (v.sampleIndex < 0)
        {
            // A rest of no length ends the voice's playing here; it would otherwise use up no
            // output and leave the loop going round.
            if (v.restLeft <= 0)
            {
                v.playing = false;
                return;
            }
            // A rest can end inside the block. With 100 samples left of it and 256 to render, the
            // next event starts at offset 100 and has 156 samples to fill.
            const int take = juce::jmin (v.restLeft, count);
            v.restLeft -= take;
            if (v.restLeft > 0)
                return;
            startNextEvent (v);
            start += take;
            count -= take;
            continue;
        }
        // The index was drawn when the event began, so it is checked against the present pool
        // before it is used.
        if (v.sampleIndex >= (int) samples.size())
        {
            v.playing = false;
            return;
        }

        const auto& s = samples[(size_t) v.sampleIndex];
        const int frames = s.frames();
        const float* x0 = s.buffer->getReadPointer (0);
        const float* x1 = s.buffer->getNumChannels() > 1 ? s.buffer->getReadPointer (1) : nullptr;
        int k = 0;
        bool eventOver = false;
        for (; k < count; ++k)
        {
            if (v.cutLeft >= 0)
            {
                // Tested before anything is written, so sample k stays free for the next event to
                // start on.
                if (v.cutLeft == 0)
                {
                    eventOver = true;
                    break;
                }
                // Arms the fade once the remaining cut fits into it. From here fadeLeft and
                // cutLeft count down together and reach 0 on the same sample. A cut of 240 with a
                // fade length of 480 starts halfway down the ramp, at gain 0.5.
                if (v.fadeLength > 0 && v.fadeLeft == 0 && v.cutLeft <= v.fadeLength)
                    v.fadeLeft = v.cutLeft;
                --v.cutLeft;
            }
            float f = 1.0f;
            if (v.fadeLeft >= 1)
            {
                f = (float) v.fadeLeft / (float) v.fadeLength;
                --v.fadeLeft;
            }
            if (v.position >= (double) frames)
            {
                eventOver = true;
                break;
            }
            const int i0 = (int) v.position;
            // The last frame is paired with itself, so interpolation does not read past the
            // buffer. Position 2.25 mixes three quarters of frame 2 with one quarter of frame 3.
            const int i1 = juce::jmin (i0 + 1, frames - 1);
            const float t = (float) (v.position - (double) i0);
            const float left = x0[i0] + (x0[i1] - x0[i0]) * t;
            const float right = x1 != nullptr ? x1[i0] + (x1[i1] - x1[i0]) * t : left;
            outL[start + k] += left * v.gainL * f;
            outR[start + k] += right * v.gainR * f;
            v.position += v.rate;
        }
        // The block is full while the event goes on: position, cut and fade stay in the voice, and
        // the next call resumes there.
        if (! eventOver)
            return;
        startNextEvent (v);
        start += k;
        count -= k;
    }
}

void GroveletAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The echo feedback decays towards zero, where denormal numbers would make the arithmetic much
    // slower.
    juce::ScopedNoDenormals noDenormals;
    refreshCachedValues();
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                // A tempo of 0 or below, or not a number, would make the
                // locked lengths infinite or negative; the last good one stays.
                if (std::isfinite (*bpm) && *bpm > 0.0)
                    hostTempo = *bpm;

    // Cleared first because the voices below add to the buffer.
    buffer.clear();
    for (const auto metadata : midi)
    {
        // Notes are applied before any rendering, so they act from the start of the block whatever
        // their position in it. They also count in a block without samples, as the early return
        // comes after this loop.
        const auto e = brimvale::readRawNoteEvent (metadata.data, metadata.numBytes);
        if (e.kind == brimvale::RawNoteEvent::noteOn)
            noteOn (e.note);
        else if (e.kind == brimvale::RawNoteEvent::noteOff)
            noteOff (e.note);
    }

    const int numSamples = buffer.getNumSamples();
    // An echo line of size 0 means prepareToPlay has not allocated it yet, so there is nothing to
    // render with.
    if (numSamples <= 0 || buffer.getNumChannels() < 1 || preparedBlock <= 0 || voices[0].echoLineL.size() == 0)
        return;
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const float fb = cached.delayVol.load();
    const int lineLength = (int) voices[0].echoLineL.size();

    // Longer blocks than prepared render in prepared-size pieces, so the
    // scratch never grows here.
    for (int offset = 0; offset < numSamples; offset += preparedBlock)
    {
        // With 512 prepared, a block of 1000 samples renders as 512 and then 488.
        const int n = juce::jmin (preparedBlock, numSamples - offset);
        // At least 1, so a frame is written before it is read. A delay equal to the line length is
        // valid too: it reads the oldest frame just before that frame is overwritten.
        const int delay = juce::jlimit (1, lineLength, echoDelaySamples());
        for (auto& v : voices)
        {
            if (! v.active)
                continue;
            // Scratch is shared by the voices, so each one needs it empty; otherwise the previous
            // voice's dry sound would enter this one's echo.
            scratch.clear (0, 0, n);
            scratch.clear (1, 0, n);
            const bool wasPlaying = v.playing;
            renderVoice (v, 0, n);
            // The step from playing to stopped happens once per note and starts a ten-second tail,
            // in which the voice stays active for its echo alone.
            if (wasPlaying && ! v.playing)
                v.tailLeft = nearest (sampleRate * 10.0);

            const float* dryL = scratch.getReadPointer (0);
            const float* dryR = scratch.getReadPointer (1);
            float* lineL = v.echoLineL.get();
            float* lineR = v.echoLineR.get();
            // A send of 0 keeps new sound out of the line, but what is already in it goes on
            // repeating.
            const float sendL = v.echo ? 1.0f : 0.0f;
            for (int j = 0; j < n; ++j)
            {
                // Wraps the read position: write position 10 with a delay of 100 in a line of
                // 480000 gives -90, which becomes 479910.
                int r = v.echoWritePos - delay;
                if (r < 0)
                    r += lineLength;
                float echoL = 0.0f, echoR = 0.0f;
                // Until a full delay has been written since the reset, the read position points at
                // frames this note did not write, so the echo stays silent.
                if (v.echoWritten >= delay)
                {
                    echoL = lineL[r];
                    echoR = lineR[r];
                }
                // Feedback is applied on writing, not on output: the first repeat comes back at
                // full level, the second times Delay Volume, the third times its square.
                lineL[v.echoWritePos] = echoL * fb + sendL * dryL[j];
                lineR[v.echoWritePos] = echoR * fb + sendL * dryR[j];
                if (++v.echoWritePos >= lineLength)
                    v.echoWritePos = 0;
                // Stops at the line length, where every frame is valid. It therefore cannot
                // overflow on a long note.
                if (v.echoWritten < lineLength)
                    ++v.echoWritten;

                left[offset + j] += echoL + dryL[j];
                if (right != nullptr)
                    right[offset + j] += echoR + dryR[j];
                if (! v.playing)
                {
                    // When the tail runs out, the voice becomes free for noteOn to pick again. The
                    // test for 0 or less frees a voice whose tail was not set.
                    if (v.tailLeft <= 0 || --v.tailLeft == 0)
                    {
                        v.active = false;
                        break;
                    }
                }
            }
        }
    }
}

//==============================================================================
std::shared_ptr<const SamplePool> GroveletAudioProcessor::getPool() const
{
    // The returned pointer shares ownership, so the caller's pool stays alive even if another one
    // is installed meanwhile.
    const std::lock_guard<std::mutex> lock (poolLock);
    return pool;
}

// The caller holds poolLock and passes a pool that is not null. Calling getPool from here would
// deadlock, because that mutex is not recursive.
void GroveletAudioProcessor::installPool (std::shared_ptr<const SamplePool> next, bool resetVoices)
{
    std::shared_ptr<const SamplePool> old;
    {
        // pool, livePool and the voices change as one step under the callback lock, so the audio
        // side cannot meet a new pool with voices that index the old one.
        const juce::ScopedLock sl (getCallbackLock());
        old = std::move (pool);
        pool = std::move (next);
        livePool = pool.get();
        sampleCount = (int) pool->samples.size();
        // Needed when the old sample indices lose their meaning. After an append they still point
        // to the same samples, so sounding voices can carry on.
        if (resetVoices)
            for (auto& v : voices)
                v.reset();
    }
    // `old`, and whatever audio only it held, goes here, after the lock.
}

// The value limit is halved because concatenated() stores two channels per frame, and the int
// bound keeps the joined length valid for an AudioBuffer.
juce::int64 SamplePool::maxTotalFrames()
{
    const auto& limits = getPatchLimits();
    return juce::jmin (limits.maxAudioFrames, limits.maxAudioValues / 2, (juce::int64) std::numeric_limits<int>::max());
}

// Call with poolLock held. It copies the list of samples while sharing their audio, adds to the
// copy and installs that, so the pool being played is not modified. Returns whether anything was
// added.
bool GroveletAudioProcessor::appendToPool (std::vector<PoolSample> added)
{
    auto next = std::make_shared<SamplePool>();
    next->samples = pool->samples;
    juce::int64 frames = 0;
    for (const auto& s : next->samples)
        frames += (juce::int64) s.frames();
    bool any = false;
    int leftOut = 0;
    for (auto& s : added)
    {
        if ((int) next->samples.size() >= SamplePool::maxSamples)
            break;
        // Samples without audio, or with more than two channels, are passed over without counting
        // as left out.
        if (s.buffer == nullptr || s.buffer->getNumSamples() <= 0 || s.buffer->getNumChannels() < 1
            || s.buffer->getNumChannels() > 2)
            continue;
        const auto size = (juce::int64) s.buffer->getNumSamples();
        // Goes on to the next sample, so a shorter one can still fit. With room for 1000 frames,
        // samples of 1500 and 800 leave the first out and take the second.
        if (frames + size > SamplePool::maxTotalFrames())
        {
            ++leftOut;
            continue;
        }
        frames += size;
        s.sampleRate = sanePathRate (s.sampleRate);
        next->samples.push_back (std::move (s));
        any = true;
    }
    // Overwritten on each call, so it describes the latest addition and goes back to 0 when
    // everything fitted.
    samplesLeftOut = leftOut;
    if (leftOut > 0)
        StateNoteScope::note ("names more sample audio than a pool holds; " + juce::String (leftOut)
                              + (leftOut == 1 ? " sample was" : " samples were") + " left out.");
    // With nothing added, the present pool stays installed and no swap is made.
    if (any)
        installPool (std::move (next), false);
    return any;
}

juce::String GroveletAudioProcessor::poolFullText (int samples)
{
    return juce::String (samples) + (samples == 1 ? " sample was" : " samples were")
           + " left out: the pool holds at most " + juce::String (SamplePool::maxTotalFrames())
           + " frames of audio, all samples together.";
}

void GroveletAudioProcessor::loadSamples (const juce::StringArray& paths)
{
    // Held through the decoding as well, so the room counted below cannot be taken by another
    // edit. getPool waits until the loading is done.
    const std::lock_guard<std::mutex> lock (poolLock);
    std::vector<PoolSample> added;
    // Counting the free places first avoids decoding files that the pool would refuse; a file that
    // fails to decode uses up none.
    int room = SamplePool::maxSamples - (int) pool->samples.size();
    for (const auto& path : paths)
    {
        if (room <= 0)
            break;
        // juce::File needs an absolute path, so relative ones are skipped before one is made from
        // them.
        if (! juce::File::isAbsolutePath (path))
            continue;
        auto decoded = brimvale::decodeSampleFile (juce::File (path), poolFileLimits());
        if (decoded.buffer == nullptr)
            continue;
        // A readable file without samples gives one silent frame: a pool of
        // samples without frames would start event after event without ever
        // reaching the next output sample.
        added.push_back ({ std::move (decoded.buffer), decoded.sampleRate, path });
        --room;
    }
    appendToPool (std::move (added));
}

bool GroveletAudioProcessor::addSample (std::shared_ptr<const juce::AudioBuffer<float>> buffer, double rate,
                                        const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (poolLock);
    std::vector<PoolSample> added;
    added.push_back ({ std::move (buffer), rate, path });
    return appendToPool (std::move (added));
}

void GroveletAudioProcessor::clearSamples()
{
    const std::lock_guard<std::mutex> lock (poolLock);
    // Voices are reset because their sample indices would point into an empty list.
    installPool (std::make_shared<SamplePool>(), true);
}

std::shared_ptr<const juce::AudioBuffer<float>> GroveletAudioProcessor::getConcatenatedSamples() const
{
    return getPool()->concatenated();
}

// The reverse of concatenated(): cuts one long buffer into samples using the frame counts,
// channels and rates in pendingSamples. On false the present pool stays as it was. The list is not
// used up, so the same state can be restored again.
bool GroveletAudioProcessor::restoreFromConcatenated (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 1)
        return false;
    // Sums in 64 bits, each entry checked against what the buffer still holds.
    juce::int64 total = 0;
    int counted = 0;
    for (const auto& p : pendingSamples)
        if (p.frames > 0 && counted < SamplePool::maxSamples)
        {
            total += p.frames;
            ++counted;
        }
    // The entries must fit the buffer as a whole before anything is cut, so the copies below stay
    // inside it.
    if (total <= 0 || total > buffer.getNumSamples())
        return false;

    auto next = std::make_shared<SamplePool>();
    juce::int64 frames = 0;
    int offset = 0;
    for (const auto& p : pendingSamples)
    {
        if (p.frames <= 0)
            continue;
        if ((int) next->samples.size() >= SamplePool::maxSamples)
            break;
        // The joined audio has two channels even for mono samples, so the saved channel count
        // decides whether one or both are taken back.
        const int channels = juce::jlimit (1, 2, p.channels);
        frames += (juce::int64) p.frames;
        if (frames > SamplePool::maxTotalFrames())
            break;
        auto audio = std::make_shared<juce::AudioBuffer<float>> (channels, p.frames);
        for (int c = 0; c < channels; ++c)
            audio->copyFrom (c, 0, buffer, juce::jmin (c, buffer.getNumChannels() - 1), offset, p.frames);
        // Entries of 3 and 5 frames read from 0 and then from 3, matching the order in which they
        // were joined.
        offset += p.frames;
        next->samples.push_back ({ std::move (audio), sanePathRate (p.rate), p.path });
    }
    // Taken only for the swap, since the new pool is built in local variables.
    const std::lock_guard<std::mutex> lock (poolLock);
    installPool (std::move (next), true);
    return true;
}

//==============================================================================
void GroveletAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    // Every parameter's value written out, changed or not: the state's own
    // flush leaves out values that did not change since it was restored, and
    // a saved state must read back to the same bytes wherever it is loaded.
    for (size_t i = 0; i < parameterObjects.size(); ++i)
        if (parameterObjects[i] != nullptr)
        {
            auto child = state.getChildWithProperty ("id", paramRows[i].id);
            if (child.isValid())
                child.setProperty ("value", parameterObjects[i]->get(), nullptr);
        }
    state.setProperty ("tempoLockSteps", tempoLockSteps.load(), nullptr);
    state.setProperty ("delayTempoLockSteps", delayTempoLockSteps.load(), nullptr);
    // A restored state brings its own SAMPLE_PATHS child into the tree, so old ones are removed
    // before the present list is added. Counting down keeps the remaining indices valid after each
    // removal.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType ("SAMPLE_PATHS"))
            state.removeChild (i, nullptr);

    juce::XmlElement paths ("SAMPLE_PATHS");
    {
        const auto current = getPool();
        for (const auto& s : current->samples)
        {
            auto* e = paths.createNewChildElement ("PATH");
            e->setAttribute ("v", s.path);
            // Frames, channels and rate are saved beside the path so that the pool can be rebuilt
            // from the joined audio when a file is no longer there.
            e->setAttribute ("frames", s.frames());
            e->setAttribute ("channels", s.buffer->getNumChannels());
            e->setAttribute ("rate", juce::String (s.sampleRate));
        }
    }
    state.appendChild (juce::ValueTree::fromXml (paths), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void GroveletAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    // A document of another kind would put every parameter back to its
    // default: the sound that was there stays instead.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;
    settleAttributesForValueTree (*xml);
    brimvale::plugins::dropNonFiniteParameterValues (*xml);
    // The value-tree state takes each child that names a parameter in turn,
    // so the last one of a name sets it; the earlier ones are never heard,
    // and kept they would make the next save read back as something else.
    {
        auto children = brimvale::plugins::takeChildElements (*xml);
        std::set<juce::String> named;
        std::vector<std::unique_ptr<juce::XmlElement>> kept;
        // Walks from the end, so the first time an id turns up is its last entry in the document;
        // insert reports a repeat, which is dropped. With pan at 0.2 and later at 0.7, the 0.7
        // stays. Children without an id, such as the sample list, are all kept.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (! (*it)->hasAttribute ("id") || named.insert ((*it)->getStringAttribute ("id")).second)
                kept.push_back (std::move (*it));
        // Puts the kept children back in document order after the backward walk.
        std::reverse (kept.begin(), kept.end());
        brimvale::plugins::putChildElements (*xml, std::move (kept));
    }

    std::vector<PendingSample> pending;
    if (auto* list = xml->getChildByName ("SAMPLE_PATHS"))
        for (auto* e : list->getChildIterator())
        {
            if ((int) pending.size() >= SamplePool::maxSamples)
                break;
            PendingSample p;
            // Read as 64 bits and then limited, so a huge number becomes the largest int and a
            // negative one becomes 0, which restoreFromConcatenated skips.
            p.frames = (int) juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(),
                                                        e->getStringAttribute ("frames", "0").getLargeIntValue());
            p.channels = (int) juce::jlimit<juce::int64> (1, 2, e->getStringAttribute ("channels", "1").getLargeIntValue());
            p.rate = sanePathRate (e->getDoubleAttribute ("rate", 44100.0));
            p.path = e->getStringAttribute ("v");
            pending.push_back (std::move (p));
        }

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    // Copies the restored values into the cache at once, without waiting for listener calls or the
    // next block.
    for (const auto& row : paramRows)
        if (auto* target = cachedFor (row.id))
            if (auto* value = parameters.getRawParameterValue (row.id))
                target->store (value->load());
    // Read as written (within the int range): a lock of more than eight
    // eighths plays as that many, one below 1 is off.
    const auto lockStep = [&] (const char* name) {
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                xml->getStringAttribute (name, "0").getLargeIntValue());
    };
    tempoLockSteps = lockStep ("tempoLockSteps");
    delayTempoLockSteps = lockStep ("delayTempoLockSteps");

    // The old pool goes even when the new list is empty, so that samples from the previous state
    // do not play on under the restored parameters.
    clearSamples();
    pendingSamples = std::move (pending);
    juce::StringArray existing;
    // Files still on disk are loaded straight away. If embedded audio is handed over afterwards,
    // restoreFromConcatenated replaces this pool with one cut from the full pending list.
    for (const auto& p : pendingSamples)
        if (p.path.isNotEmpty() && juce::File::isAbsolutePath (p.path) && juce::File (p.path).existsAsFile())
            existing.add (p.path);
    if (! existing.isEmpty())
        loadSamples (existing);
}

//==============================================================================
std::shared_ptr<const juce::AudioBuffer<float>> getGroveletSamples (juce::AudioProcessor& processor, double& rate)
{
    auto* g = dynamic_cast<GroveletAudioProcessor*> (&processor);
    if (g == nullptr || g->getSampleCount() <= 0)
        return nullptr;
    auto buffer = g->getConcatenatedSamples();
    // One nominal rate for a buffer whose parts may differ in rate. The frames are not resampled,
    // and setGroveletSamples ignores the rate it is given, since each sample's own comes from the
    // saved list. On a null result the caller's rate is left alone.
    if (buffer != nullptr)
        rate = 48000.0;
    return buffer;
}

// Works from the list that setStateInformation left behind, so the state has to be restored before
// the audio is handed over.
void setGroveletSamples (juce::AudioProcessor& processor, std::shared_ptr<juce::AudioBuffer<float>> buffer, double)
{
    if (auto* g = dynamic_cast<GroveletAudioProcessor*> (&processor))
        if (buffer != nullptr)
            g->restoreFromConcatenated (*buffer);
}

bool loadGroveletFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* g = dynamic_cast<GroveletAudioProcessor*> (&processor);
    if (g == nullptr)
        return false;
    // The file joins what the pool already holds, and sounding voices play on.
    g->loadSamples (juce::StringArray (file.getFullPathName()));
    return g->getSampleCount() > 0;
}

juce::String formatKnobValue (const juce::String& id, double value)
{
    const auto number = juce::String (value, 2);
    // Values that would print as 0.00 or -0.00 show as the centre, so 0.004 reads C.
    if (id == "pan")
        return std::abs (value) < 0.005 ? juce::String ("C") : number;
    if (id == "rate")
        return number + "x";
    // The same threshold as in cutLengthSamples, so the knob reads Full where events are not cut.
    if (id == "time")
        return value >= 9.999 ? juce::String ("Full") : number + "s";
    if (id == "delayTime")
        return number + "s";
    // Probabilities and random amounts show as whole percent: 0.256 reads 26%. Volume and Delay
    // Volume fall through to the plain number, so 0.5 reads 0.50.
    if (id == "panRnd" || id == "rateRnd" || id == "volRnd" || id == "skip" || id == "delayProb")
        return juce::String ((int) std::nearbyint (value * 100.0)) + "%";
    return number;
}
} // namespace brvl_grovelet
