#pragma once

// The pieces of Quillon's processor that stand on their own: the choice
// lists its layout and stage modules share, the host parameters added to the
// layout at fixed places, the fast power of two of the voice renderer, and
// the per-slot, per-Sound and per-voice records with their defaults.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace brvl_quillon
{
constexpr const char* quillonProcessorName = "Quillon Transwave Engine";

constexpr int numSounds = 4;
constexpr int numWaveSlots = 8;
constexpr int numQuillonVoices = 24;
constexpr int numCurvePoints = 32;

// Slot index of a Sound's oscillator (0 is A, 1 is B).
constexpr int waveSlotIndex (int sound, int oscillator) noexcept { return sound * 2 + oscillator; }

//==============================================================================
const juce::StringArray& insertEffectNames();    // the 41 algorithms, index = algorithm number
const juce::StringArray& reverbVariationNames(); // the 8 variations, index = variation number
const juce::StringArray& filterTypeNames();      // "LP 4-pole", "Band Pass", "High Pass"
const juce::StringArray& noiseFilterTypeNames(); // "Low Pass", "Band Pass", "High Pass"
const juce::StringArray& scanStyleNames();
const juce::StringArray& nDestinationNames();
const juce::StringArray& archetypeNames();

constexpr int defaultReverbVariation = 3; // "Big Room"

//==============================================================================
// A host parameter that the layout places directly after another one.
struct PlacedParameter
{
    juce::String id;
    juce::String placedAfter;
    std::function<std::unique_ptr<juce::RangedAudioParameter>()> create;
};

// The fifteen, in the order they are placed.
const std::vector<PlacedParameter>& quillonPlacedParameters();

// Adds every placed parameter right after its anchor, in table order (so a
// parameter may anchor on one placed before it); one whose anchor is missing
// goes to the end, so a layout never loses a parameter.
void insertQuillonPlacedParameters (std::vector<std::unique_ptr<juce::RangedAudioParameter>>& layout);

//==============================================================================
// 2^x from a fourth-order polynomial of the fraction times 2 to the integer
// part, x limited to -30 .. 30 (a value that is not a number counts as -30).
inline float fastPow2 (float x) noexcept
{
    if (! (x >= -30.0f))
        x = -30.0f;
    else if (x > 30.0f)
        x = 30.0f;
    const float whole = std::floor (x);
    const int i = (int) whole;
    const float f = x - whole;
    const float p = ((((0.0096181f * f + 0.0555041f) * f + 0.2402265f) * f + 0.6931472f) * f + 1.0f);
    const std::uint32_t bits = (std::uint32_t) (i + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return p * scale;
}

//==============================================================================
using WaveFrames = std::vector<std::vector<float>>;

struct BandLimitedTable;

// One oscillator's wave of one Sound. The frames are an immutable shared
// record, so a reader copies a pointer under the lock, never the samples.
struct WaveSlot
{
    std::shared_ptr<const WaveFrames> frames = std::make_shared<const WaveFrames>();
    int frameCount = 0;
    int frameLength = 0;
    bool hasData = false;
    juce::String name, sourcePath, sourceName;
    juce::MemoryBlock sourceBytes;
    int origin = 0;
    std::uint64_t seed = 0;
    int genArchetype = -1; // none
    int genFrames = 32;
    bool sliceMode = false;
    juce::String genStatus;
    juce::CriticalSection lock;
};

// A slot's band-limited copy as the audio thread reads it: the audio thread
// tries the spin word once and skips the read when it is taken or the copy
// is not ready; the message thread spins for it.
struct SlotHandoff
{
    std::shared_ptr<const BandLimitedTable> table;
    int frameCount = 0;
    std::atomic<bool> ready { false };
    std::atomic<int> spin { 0 };
};

// The stored values of one Sound while another is the edited one.
struct SoundLayer
{
    static constexpr int numValues = 90;
    // The parameter ids of `values`, in order.
    static const std::array<const char*, numValues>& valueIds();
    static int indexOf (const juce::String& id) noexcept;

    SoundLayer();

    float values[numValues];
    float curveA[numCurvePoints] = {}, curveB[numCurvePoints] = {};
    bool on = false;
    int lowKey = 0, highKey = 127;
    float level = 1.0f;
};

// One of the 24 voices.
struct QuillonVoiceState
{
    struct Envelope
    {
        int stage = 0; // 0 at rest, 1 attack .. 4 release
        float level = 0.0f;
        int counter = 0;
    };
    static constexpr int numEnvelopes = 4; // amplitude 1, amplitude 2, filter, transwave

    bool active = false;
    int note = 60;
    int sound = 0;
    float velocity = 1.0f;
    Envelope envelopes[numEnvelopes];
    float curvePhase[2] = {};
    int curveDirection[2] = { 1, 1 };
    bool curveFinished[2] = {};
    float noteFactor = 1.0f;
    double accumulators[2] = {};
    float velocityToFrame = 0.0f;
    int noteFlags = 0;
    int noteCounter = 0;
    double targetFrequency = 440.0, currentFrequency = 440.0;
    float glideTime = 0.0f;
    double glideProgress = 1.0;
    float startOffset[2] = {};
    float smoothing[2] = {};

    // Starts a note. A legato start changes only the note, the velocity, the
    // pitch target and the glide; a glide-from frequency of 0 (or a glide time
    // of 0.001 s or less) jumps straight to the new pitch.
    void start (int newNote, float newVelocity, double glideFromHz, float newGlideTime, float velToFrameFactor,
                bool carryPhase, float carriedPhase, bool legato) noexcept;
};
} // namespace brvl_quillon
