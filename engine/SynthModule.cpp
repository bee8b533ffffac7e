/*
 * Supplies the default behaviour module types inherit, plus two per-voice gain helpers. Default
 * rendering narrows step by step: a voice block becomes one processVoices call a sample, which
 * becomes one processVoice call a voice, and the base processVoice writes silence, so a type
 * overrides the level it needs. A global module that takes notes sums its own slots through
 * renderVoiceSlots instead; releaseMappedVoice starts a slot's tail and the render later frees the
 * slot. The embedded sample is exchanged under a spin lock, the scope ring through atomics.
 */
#include "engine/SynthModule.h"
#include "engine/LegacyMigration.h"

#include <cmath>

namespace brimvale
{

SynthModule::SynthModule()
{
    // -1 means no slot is mapped. The array has no initialiser in the class, and 0 would look like
    // a slot number.
    for (auto& v : moduleVoice)
        v = -1;
}

SynthModule::~SynthModule()
{
    // Weak references to this module turn null here, while the base members still exist.
    masterReference.clear();
    fileChooser.reset();
}

void SynthModule::getNotes (double, int& noteOn, int& noteOff)
{
    noteOn = -1;
    noteOff = -1;
}

juce::String SynthModule::getGeneratedNotesLeftOutText() const
{
    const int n = getGeneratedNotesLeftOut();
    // An empty string lets the caller append the result to a title unconditionally. A count of 3
    // gives " - 3 generated notes left out (one played note makes at most 4096)".
    if (n <= 0)
        return {};
    return " - " + juce::String (n) + (n == 1 ? " generated note" : " generated notes")
           + " left out (one played note makes at most " + juce::String (maxGeneratedEventsPerInput) + ")";
}

int SynthModule::generateMidi (double sr, MidiNoteEvent* out, int capacity)
{
    int on = -1, off = -1;
    getNotes (sr, on, off);
    int written = 0;
    // The note-off goes first, so when both fall on one sample the old note ends before the new
    // one starts. Note 0 is valid, hence >= 0. With a capacity of 1 and both present, only the
    // note-off is written.
    if (off >= 0 && written < capacity)
        out[written++] = { off, 0.0f, false };
    if (on >= 0 && written < capacity)
        out[written++] = { on, 0.85f, true };
    return written;
}

int SynthModule::transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity)
{
    if (capacity <= 0)
        return 0;
    out[0] = in;
    return 1;
}

int SynthModule::getNumOutputFrames() const noexcept
{
    // At least one frame even for a type without outputs, matching the buffer size that process
    // promises its callers.
    return info != nullptr ? juce::jmax (1, info->getNumOutputs()) : 1;
}

int SynthModule::getNumInputFrames() const noexcept
{
    return info != nullptr ? juce::jmax (1, info->getNumInputs()) : 1;
}

void SynthModule::process (const StereoFrame*, StereoFrame* out)
{
    for (int i = getNumOutputFrames(); --i >= 0;)
        out[i] = {};
}

void SynthModule::processVoice (int, const StereoFrame*, StereoFrame* out)
{
    for (int i = getNumOutputFrames(); --i >= 0;)
        out[i] = {};
}

void SynthModule::processVoices (const int* voices, int count, const StereoFrame* in, int inStride, StereoFrame* out,
                                 int outStride)
{
    for (int k = 0; k < count; ++k)
    {
        const int v = voices[k];
        // Set before each call because getPitchBendSemitones looks up the voice's own bend through
        // it.
        if (controllers != nullptr)
            controllers->currentVoice = v;
        // Input is packed by position in the list, output is addressed by voice number: with
        // voices { 3, 7 }, the second pass reads from in + inStride and writes from out + 7 *
        // outStride.
        processVoice (v, in + k * inStride, out + v * outStride);
    }
}

void SynthModule::processVoiceBlock (const VoiceBlock& b)
{
    for (int s = 0; s < b.numSamples; ++s)
        processVoices (b.voices, b.count, b.in + s * b.inSampleStride, b.inStride, b.out + s * b.outSampleStride,
                       b.outStride);
}

void SynthModule::setParameter (const juce::String& id, float value)
{
    const int index = findParamIndex (id);
    if (index >= 0)
    {
        // Stored as given, also beyond the range (a render's shared tempo, a
        // patch written elsewhere). A value that is no finite number is not
        // stored: every sample the module made from it would be silenced.
        if (std::isfinite (value))
            knobs[(size_t) index] = value;
        return;
    }

    // Reached only by ids that are not current parameters. One that matches the depth parameter of
    // a legacy input of this type is kept for getLegacyParamValue; any other id is dropped
    // silently.
    if (info == nullptr || ! std::isfinite (value))
        return;

    static const char* const sockets[] = { "posIn", "morphIn", "timbreIn", "fadeIn",
                                           "vowelIn", "shapeIn", "breathIn", "dcwIn" };
    for (auto* socket : sockets)
    {
        if (auto* row = findLegacyModInput (info->id, socket))
        {
            if (row->depthParam != nullptr && id == row->depthParam)
            {
                legacyValues[id] = value;
                return;
            }
        }
    }
}

bool SynthModule::takesUnwiredMidi (const ModuleInfo& typeInfo) const
{
    return typeInfo.category != filters && typeInfo.category != effects;
}

std::shared_ptr<juce::AudioBuffer<float>> SynthModule::getEmbeddedSample (double* rate) const
{
    // One lock covers rate and buffer, so the two belong together. The returned shared_ptr keeps
    // the buffer alive even if setEmbeddedSample replaces it afterwards.
    const juce::SpinLock::ScopedLockType lock (sampleLock);
    if (rate != nullptr)
        *rate = embeddedSampleRate;
    return embeddedSample;
}

void SynthModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    {
        const juce::SpinLock::ScopedLockType lock (sampleLock);
        std::swap (embeddedSample, sample);
        embeddedSampleRate = rate;
    }
    // Raised after the swap, so code that notices the new number finds the new buffer already in
    // place.
    ++sampleVersion;
    // `sample` now holds the previous buffer and is released here, on the caller's thread.
}

int SynthModule::findParamIndex (const juce::String& id) const
{
    auto it = paramIndexById.find (id.toStdString());
    return it != paramIndexById.end() ? it->second : -1;
}

float SynthModule::getKnobValue (const juce::String& id) const
{
    const int index = findParamIndex (id);
    // The plain knob without modulation, unlike getParamValue. An unknown id reads as 0.
    return index >= 0 ? knobs[(size_t) index] : 0.0f;
}

float SynthModule::getPitchBendSemitones() const noexcept
{
    if (controllers == nullptr)
        return 0.0f;
    // The shared bend is scaled by its range, while a voice's own bend is already in semitones:
    // bend 0.5 with range 2 and a voice bend of 0.25 gives 1.25.
    float semis = controllers->bend * controllers->bendRange;
    if (controllers->currentVoice >= 0 && controllers->currentVoice < maxVoices)
        semis += controllers->voiceBend[controllers->currentVoice];
    return semis;
}

float SynthModule::getLegacyParamValue (const juce::String& id, float fallback) const
{
    auto it = legacyValues.find (id);
    return it != legacyValues.end() ? it->second : fallback;
}

// Renders one sample, since the release timers below advance by one sample period a call. Slot 0
// is not used: releaseMappedVoice treats numbers below 1 as no slot.
void SynthModule::renderVoiceSlots (const StereoFrame* in, StereoFrame* out)
{
    constexpr int maxFrames = 64;
    const int numOut = getNumOutputFrames();
    StereoFrame slotOut[maxFrames];

    for (int i = 0; i < numOut; ++i)
        out[i] = {};

    // processVoice writes every output frame; a type with more outputs than the
    // slot buffer holds stays silent rather than write past it.
    if (numOut > maxFrames)
        return;

    for (int slot = 1; slot < maxVoices; ++slot)
    {
        if (! voiceInUse[slot])
            continue;

        for (int i = 0; i < numOut; ++i)
            slotOut[i] = {};
        processVoice (slot, in, slotOut);

        const float weight = sumsVoicesAtFullLevel() ? 1.0f : voiceVelocity[slot];
        float peak = 0.0f;
        for (int i = 0; i < numOut; ++i)
        {
            out[i].left += slotOut[i].left * weight;
            out[i].right += slotOut[i].right * weight;
            // Taken before the velocity weight, so a softly played note does not count as silent
            // sooner than a loud one.
            peak = juce::jmax (peak, std::abs (slotOut[i].left), std::abs (slotOut[i].right));
        }

        if (! voiceGate[slot])
        {
            voiceSilence[slot] = peak < 0.0001f ? voiceSilence[slot] + 1 : 0;
            releaseTimer[slot] -= 1.0 / sampleRate;
            // A released slot is freed once its release time has run out and it has stayed below
            // the threshold for over 50 ms (more than 2205 samples at 44.1 kHz). A tail that never
            // falls silent is cut 30 seconds after the timer passes zero.
            if ((releaseTimer[slot] <= 0.0 && voiceSilence[slot] > sampleRate * 0.05) || releaseTimer[slot] < -30.0)
            {
                voiceInUse[slot] = false;
                --heldSlotCount;
                resetVoice (slot);
            }
        }
    }
}

void SynthModule::clearVoiceSlots() noexcept
{
    for (int i = 0; i < maxVoices; ++i)
    {
        moduleVoice[i] = -1;
        voiceInUse[i] = false;
        voiceGate[i] = false;
        releaseTimer[i] = 0.0;
    }
    heldSlotCount = 0;
}

void SynthModule::releaseMappedVoice (int v) noexcept
{
    const int g = moduleVoice[v];
    if (g < 1)
        return;
    // The mapping goes at once, but voiceInUse stays set so renderVoiceSlots keeps playing the
    // tail. heldSlotCount drops only when that tail is freed.
    moduleVoice[v] = -1;
    if (voiceGate[g])
    {
        voiceGate[g] = false;
        // 50 ms of slack on top of the type's release: 0.3 s gives 0.35 s. Set once for each gate,
        // so a repeated release cannot restart the timer.
        releaseTimer[g] = getReleaseSeconds() + 0.05;
        noteOff (g);
    }
}

void SynthModule::setScopeEnabled (bool enabled)
{
    // The ring is built on the first enable only. Disabling leaves it in place, so a pointer
    // already loaded from publishedScope stays valid.
    if (enabled && scopeRing == nullptr)
    {
        scopeRing = std::make_unique<ScopeRing>();
        publishedScope.store (scopeRing.get(), std::memory_order_release);
    }
    scopeEnabled.store (enabled, std::memory_order_release);
}

void SynthModule::readScope (float* inputSide, float* outputSide, int count) const
{
    auto* ring = publishedScope.load (std::memory_order_acquire);
    // Without a ring the caller's buffers are left untouched.
    if (ring == nullptr)
        return;
    count = juce::jlimit (0, ScopeRing::size, count);
    const int start = ring->writePos.load (std::memory_order_acquire) - count;
    for (int i = 0; i < count; ++i)
    {
        // The mask also wraps a negative start: with writePos 10 and count 100, start is -90,
        // which lands on 8102. This depends on size being a power of two.
        const int pos = (start + i) & (ScopeRing::size - 1);
        inputSide[i] = ring->input[pos].load (std::memory_order_relaxed);
        outputSide[i] = ring->output[pos].load (std::memory_order_relaxed);
    }
}

void SynthModule::writeScope (float inputValue, float outputValue) noexcept
{
    auto* ring = publishedScope.load (std::memory_order_acquire);
    if (ring == nullptr)
        return;
    const int pos = ring->writePos.load (std::memory_order_relaxed);
    ring->input[pos].store (inputValue, std::memory_order_relaxed);
    ring->output[pos].store (outputValue, std::memory_order_relaxed);
    // Released last, so a reader that acquires this position also sees the two samples stored
    // before it.
    ring->writePos.store ((pos + 1) & (ScopeRing::size - 1), std::memory_order_release);
}

//==============================================================================
void VoiceLimiter::reset() noexcept
{
    for (int v = 0; v < maxVoices; ++v)
    {
        gated[v] = releasing[v] = releasedWhileMuted[v] = muted[v] = false;
        gains[v] = 1.0f;
    }
    counter = 0;
}

void VoiceLimiter::noteOn (int v) noexcept
{
    gated[v] = true;
    releasing[v] = releasedWhileMuted[v] = muted[v] = false;
    stamps[v] = ++counter;
    // Applies the limit again with the newest stamp in place, so within its group this voice is
    // the last to be muted.
    setVoiceCount (limit);
}

void VoiceLimiter::noteOff (int v) noexcept
{
    gated[v] = false;
    // A muted voice let go must not come back during its release, so it is marked separately from
    // one whose tail is still heard.
    if (muted[v])
        releasedWhileMuted[v] = true;
    else
        releasing[v] = true;
    setVoiceCount (limit);
}

void VoiceLimiter::resetVoice (int v) noexcept
{
    gated[v] = releasing[v] = releasedWhileMuted[v] = muted[v] = false;
    setVoiceCount (limit);
}

void VoiceLimiter::setVoiceCount (int newLimit) noexcept
{
    // Zero or less becomes 1, and anything above maxVoices becomes maxVoices.
    limit = newLimit <= 0 ? 1 : juce::jmin (newLimit, maxVoices);

    int count = 0;
    for (int v = 0; v < maxVoices; ++v)
    {
        if (gated[v])
        {
            // Muting is worked out afresh on each call, so a held voice that lost its place
            // returns when room appears. With limit 2 and voices 0, 1, 2 struck in that order,
            // voice 0 is muted; releasing voice 1 then mutes voice 1 and voice 0 sounds again.
            muted[v] = false;
            ++count;
        }
        else
        {
            if (releasedWhileMuted[v])
                muted[v] = true;
            if (releasing[v] && ! muted[v])
                ++count;
        }
    }

    auto pickOldest = [this] (const bool* flags) {
        int best = -1;
        for (int v = 0; v < maxVoices; ++v)
            if (flags[v] && ! muted[v] && (best < 0 || stamps[v] < stamps[best]))
                best = v;
        return best;
    };

    while (count > limit)
    {
        // Tails give way before held notes, the oldest stamp first in either group.
        int v = pickOldest (releasing);
        if (v < 0)
            v = pickOldest (gated);
        if (v < 0)
            break;
        muted[v] = true;
        if (releasing[v])
        {
            // Moved over so the voice stays muted on later calls, until a new note-on or a reset
            // clears it.
            releasing[v] = false;
            releasedWhileMuted[v] = true;
        }
        --count;
    }
}

float VoiceLimiter::rampGain (int v, double sampleRate) noexcept
{
    // A full swing takes 4 ms, about 177 samples at 44.1 kHz.
    const float step = (float) (1.0 / (sampleRate * 0.004));
    const float target = muted[v] ? 0.0f : 1.0f;
    float& g = gains[v];
    // Clamping lands exactly on the target, which the == 1.0f shortcut in gain() needs to take
    // effect again.
    g = g < target ? juce::jmin (target, g + step) : juce::jmax (target, g - step);
    return g;
}

//==============================================================================
void VoiceFade::reset() noexcept
{
    for (int v = 0; v < maxVoices; ++v)
    {
        // Starts at zero so the first gate fades in, whereas VoiceLimiter rests at unity.
        gains[v] = 0.0f;
        gates[v] = false;
        levels[v] = 1.0f;
    }
}

float VoiceFade::next (int v, bool bypass, float gainIfBypassed, double sampleRate) noexcept
{
    // The stored ramp does not move while bypassed; it resumes from its old value afterwards.
    if (bypass)
        return gainIfBypassed * levels[v];
    const float step = (float) (1.0 / (sampleRate * 0.003));
    const float target = gates[v] ? 1.0f : 0.0f;
    float& g = gains[v];
    g = g < target ? juce::jmin (target, g + step) : juce::jmax (target, g - step);
    // The level is applied outside the ramp, so a change to it takes effect at once.
    return g * levels[v];
}

} // namespace brimvale
