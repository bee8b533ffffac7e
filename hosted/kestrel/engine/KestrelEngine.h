#pragma once

#include "hosted/kestrel/engine/KestrelParameters.h"
#include "hosted/kestrel/engine/KestrelReverb.h"
#include "hosted/kestrel/engine/KestrelWaves.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brvl_kestrel
{
// One MIDI message for the engine: offset in the rendered span and up to
// three bytes (missing data bytes are 0).
struct KestrelMidiEvent
{
    int32_t offset = 0;
    uint8_t status = 0, data1 = 0, data2 = 0, pad = 0;
};
static_assert (sizeof (KestrelMidiEvent) == 8, "the engine's event record is 8 bytes");

// A note-off (or a note-on of velocity 0), or All Sound Off or All Notes Off:
// an event whose loss would leave a note sounding.
inline bool isNoteEnd (const KestrelMidiEvent& e) noexcept
{
    const int status = e.status & 0xF0;
    return status == 0x80 || (status == 0x90 && e.data2 == 0) || (status == 0xB0 && (e.data1 == 120 || e.data1 == 123));
}

// Appends `item` to a list that has reserved `room` entries: any item while
// the list holds fewer than `ordinary`, a note end while it holds fewer than
// `room`. False, appending nothing, when it was left out; never allocates.
template <typename T>
bool appendWithinRoom (std::vector<T>& list, const T& item, bool noteEnd, size_t ordinary, size_t room) noexcept
{
    if (list.size() >= (noteEnd ? room : ordinary))
        return false;
    list.push_back (item);
    return true;
}

struct KestrelEnvelope
{
    int32_t state = 0; // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    double expValue = 0.0, linValue = 0.0, shapedValue = 0.0, time = 0.0;
    double releaseFromExp = 0.0, releaseFromLin = 0.0;
};

struct KestrelFilterChannel
{
    double s[4] {};
    double m = 0.0;
    double t[4] {};
    double n = 0.0;
};

constexpr int maxUnison = 11;

struct KestrelVoice
{
    bool active = false;
    bool gateOpen = false;
    int32_t note = 0;
    int32_t velocity = 0;
    int32_t index = 0;
    int32_t releaseCountdown = 0;
    uint64_t startStamp = 0;
    double phase[3][maxUnison] {};
    double increment[3][maxUnison] {};
    bool wrapped[3][maxUnison] {};
    KestrelNoiseState noiseState[3][maxUnison] {};
    double pulseWidth[3] {};
    double panLeft = 0.0, panRight = 0.0;
    double releaseLevel = 0.0;
    double previousShaped = 0.0;
    int32_t unisonCount = 1;
    double unisonLeft[maxUnison] {}, unisonRight[maxUnison] {};
    KestrelEnvelope env1;
    double ampLevel = 0.0;
    KestrelEnvelope env2;
    KestrelFilterChannel filterState[2];
    double filterG = 0.0, filterK = 0.0, filter2G = 0.0, filter2K = 0.0;
    int32_t filterType = 2;
    double lfoPhase[3] {};
    double vibratoPhase = 0.0;
    double pitch = 0.0;
    double glideFrom = 0.0;
    double glideElapsed = 0.0;
    double glideTime = 0.0;
};

// The filter's lookup tables and maps, shared with the tests.
double cutoffToCoefficient (double x, double sampleRate);
double resonanceScale (double x);
double secondCutoff (double cutoff, double resonance);
void driveCurve (double x, double& gain, double& exponentTerm);
double noteTuning (int note);
double triangleLfo (double phase);
double kestrelCriticalFeedback (double g);
// Builds every shared table; called by the engine's constructor so that no
// table is built on the audio thread.
void prepareFilterTables();

// Stable insertion sort by key: no temporary buffer, so it may run on the
// audio thread (the lists it sorts hold at most a few hundred entries).
template <typename T, typename Key>
void insertionSortBy (T* first, T* last, Key key) noexcept
{
    for (T* i = first + (first != last ? 1 : 0); i < last; ++i)
    {
        T value = *i;
        T* j = i;
        for (; j > first && key (value) < key (*(j - 1)); --j)
            *j = *(j - 1);
        *j = value;
    }
}

class KestrelEngine
{
public:
    static constexpr int numVoices = 32;
    static constexpr int delayLength = 1 << 18;
    // The events one block may carry: fixed room, far past real traffic (a
    // dense controller stream at the longest host blocks), then a reserve
    // that only note ends may take, so a flood never leaves a note hanging.
    // What still finds no room is counted (getEventsLeftOut).
    static constexpr int eventCapacity = 16384;
    static constexpr int noteEndReserve = 4096;
    static constexpr int eventRoom = eventCapacity + noteEndReserve;
    static constexpr int arpNoteCapacity = 128;
    static constexpr int arpSequenceCapacity = 512;

    KestrelEngine();

    void prepare (double sampleRate);
    void renderBlock (float* left, float* right, int numSamples, const KestrelMidiEvent* events, int numEvents) noexcept;
    void processEffectsSample (double& left, double& right) noexcept;
    void allNotesOff() noexcept;

    // Read by the tests and the processor.
    int activeVoiceCount() const noexcept;
    // Events that found no room since construction (any thread).
    int getEventsLeftOut() const noexcept { return eventsLeftOut.load(); }
    const KestrelVoice& voice (int i) const { return voices[(size_t) i]; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getTickLength() const noexcept { return tickLength; }
    const double* eqCoefficients (int section) const { return &eqSection[section].b0; }
    double nextArpStepBeat() const noexcept { return nextStepBeat; }

    int32_t renderMode = 0;
    float params[numParameters] {};
    double tempo = 120.0;
    bool hostPlaying = false;
    bool hostPositionValid = false;
    double hostPosition = 0.0;

private:
    struct NoteVelocity { int32_t note; int32_t velocity; };
    struct PendingOff { int32_t note; double offBeat; };
    struct EqSection { double b0, b1, b2, a1, a2, s1, s2; };

    bool on (int index) const noexcept { return params[index] >= 0.5f; }
    bool monoOrGlide() const noexcept { return on (92) || on (51); }
    bool arpActive() const noexcept { return on (45) && on (86); }
    double safeTempo() const noexcept;

    void renderSample (double& left, double& right) noexcept;
    void runControlTick (const KestrelMidiEvent* events, int numEvents, int& nextEvent, int limit) noexcept;
    double tickBeatPosition() const noexcept;
    double beatBase() const noexcept;
    void handleMidiEvent (const KestrelMidiEvent& e) noexcept;
    void noteOn (int note, int velocity) noexcept;
    void noteOff (int note) noexcept;
    void startVoice (int note, int velocity) noexcept;
    void releaseNote (int note) noexcept;
    void resetVoice (KestrelVoice& v) noexcept;
    void updateVoiceControls (KestrelVoice& v) noexcept;
    void renderVoice (KestrelVoice& v, double& left, double& right) noexcept;
    void filterChannel (KestrelVoice& v, int channel, double& x) noexcept;
    void startRelease (KestrelVoice& v) noexcept;
    void runArpeggiator (double beat) noexcept;
    void updateGateTarget (double beat) noexcept;
    void loadEqualiser (int mode) noexcept;
    void recoverFromNonFinite (float* left, float* right, int numSamples) noexcept;

    double sampleRate = 44100.0;
    double tickLength = (double) 44.1f;
    int32_t samplesToNextTick = 0;
    int64_t samplesRendered = 0;
    int64_t ticksDone = 0;
    double lastGoodTempo = 120.0;
    double blockStartPosition = 0.0;
    std::vector<KestrelVoice> voices;
    std::vector<KestrelMidiEvent> pendingEvents, tickEvents;
    std::atomic<int> eventsLeftOut { 0 };
    // Keeps `e` in a list with the room of `lists` blocks' events.
    void keepEvent (std::vector<KestrelMidiEvent>& list, const KestrelMidiEvent& e, int lists) noexcept
    {
        if (! appendWithinRoom (list, e, isNoteEnd (e), (size_t) eventCapacity * (size_t) lists,
                                (size_t) eventRoom * (size_t) lists))
            ++eventsLeftOut;
    }
    uint64_t voiceCounter = 0;
    double lastNote = -1.0;
    KestrelVoice* lastVoice = nullptr;
    double freeLfoPhase[3] { 0.5, 0.5, 0.5 };
    EqSection eqSection[8] {};
    int32_t eqMode = -1;
    double pitchBend = 0.0;
    double pressure = 0.0;
    double gateLevel = 1.0, gateTarget = 1.0;
    std::vector<float> delayLeft, delayRight;
    int32_t delayWrite = 0;
    double delayDampLeft = 0.0, delayDampRight = 0.0;
    KestrelReverb reverb;
    double internalBeat = 0.0;
    std::vector<NoteVelocity> arpNotes, arpSorted, arpSequence;
    int32_t arpStep = -1;
    double nextStepBeat = 0.0;
    std::vector<PendingOff> arpPendingOffs;
    bool arpRunning = false;
    // The last tick's beat and whether the host's playing transport gave it.
    double arpLastBeat = 0.0;
    bool arpLastFromHost = false;
    uint32_t arpRandom = 0x2468ACE1u;
    bool keyDown[128] {};
    int32_t heldKeys = 0;
    double firstKeyBeat = 0.0;
    double eventPosition = 0.0;
    std::vector<NoteVelocity> monoStack;
};
} // namespace brvl_kestrel
