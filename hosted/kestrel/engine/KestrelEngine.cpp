/*
 * Renders a polyphonic synthesiser with three oscillators per voice, working out modulation once
 * per millisecond and audio once per sample. renderBlock cuts each block at tick boundaries:
 * runControlTick applies MIDI, runs the arpeggiator and gate, steps the envelopes and stores
 * pitch, pan and filter coefficients in the voices, and renderSample then reads those while it
 * sums voices and applies gate, equaliser and effects. Keys and arpeggiator steps both reach the
 * voices through startVoice and releaseNote. A release merely sets a countdown, which renderVoice
 * turns into an envelope release. ticksDone, samplesRendered and samplesToNextTick together hold
 * the tick grid and must stay in step across blocks.
 */
#include "hosted/kestrel/engine/KestrelEngine.h"

#include <algorithm>
#include <cmath>

namespace brvl_kestrel
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Start phases as fractions of a cycle: one row per oscillator, one column per voice index modulo
// 32, so voices started together do not line up.
const double startPhases[3][32] = {
    { 0.698, 0.25, 0.72, 0.559, 0.519, 0.363, 0.327, 0.904, 0.449, 0.578, 0.717, 0.874, 0.037, 0.066, 0.714, 0.104,
      0.77, 0.679, 0.013, 0.952, 0.017, 0.87, 0.841, 0.615, 0.44, 0.993, 0.955, 0.58, 0.567, 0.041, 0.06, 0.644 },
    { 0.556, 0.624, 0.931, 0.052, 0.612, 0.915, 0.059, 0.435, 0.56, 0.029, 0.032, 0.185, 0.407, 0.712, 0.573, 0.11,
      0.331, 0.245, 0.349, 0.054, 0.567, 0.559, 0.031, 0.72, 0.637, 0.678, 0.725, 0.728, 0.988, 0.572, 0.753, 0.255 },
    { 0.95, 0.162, 0.206, 0.17, 0.331, 0.635, 0.076, 0.177, 0.28, 0.87, 0.554, 0.546, 0.449, 0.49, 0.313, 0.519,
      0.559, 0.873, 0.568, 0.927, 0.931, 0.162, 0.276, 0.357, 0.382, 0.604, 0.757, 0.766, 0.499, 0.352, 0.607, 0.308 }
};

// Output equaliser rows (b0, b1, b2, a1, a2) at 44.1 kHz: clean, then classic.
const double eqTables[2][4][5] = {
    { { 1.2213245280656073, -0.5673223726202862, 0.25674385509512, 0.1314703651843785, 0.17484209226235686 },
      { 1.0, -0.9693631889235067, 0.0, -0.9890170162578309, 0.0 },
      { 1.0, -2.0, 1.0, -1.9971167550682736, 0.9971188333436819 },
      { 1.0, -2.0, 1.0, -1.9974401792086998, 0.9974418290286344 } },
    { { 0.6530749103492753, -0.09084598062139644, 0.11310549430967767, -0.20661507579957852, 0.17750031785618284 },
      { 1.0, -0.9726452897918828, 0.0, -0.9876803362250605, 0.0 },
      { 1.0, -2.0, 1.0, -1.9971498964841856, 0.9971519300991276 },
      { 1.0, -2.0, 1.0, -1.9974074990899684, 0.997409184315211 } }
};

// Glide durations in milliseconds, which are also control ticks. The zero entry means the note
// starts at its own pitch.
const double glideTimes[8] = { 0.0, 31.25, 62.5, 125.0, 250.0, 500.0, 1000.0, 2000.0 };

// Maps 0..1 onto 32 equal slots: 0.5 gives 16, and 1.0 would give 32 but is held at 31. The v == v
// test is false for NaN, which selects wave 0, the silent one in renderVoice.
int waveIndex (float v) { return v == v ? std::clamp ((int) (32.0f * std::clamp (v, 0.0f, 1.0f)), 0, 31) : 0; }

// Truncates towards zero after clamping as a double, because converting an out-of-range double to
// int is undefined. NaN gives lo, so callers that negate their argument end up at their upper
// limit instead.
int truncIndex (double x, int lo, int hi)
{
    if (! (x == x)) return lo;
    return (int) std::clamp (x, (double) lo, (double) hi);
}

// Two copies at 0, ten at 1: 0.5 gives -4.5, which truncates to -4, hence 6. At 1.0 the sum is 11
// and the clamp brings it to 10.
int fatVoices (float p100) { return std::clamp (2 - truncIndex (-9.0 * p100, -1000, 1000), 2, 10); }

bool finite (double x) { return std::isfinite (x); }

// Moves one envelope on by dt, in the same unit as the stage times (milliseconds here, one per
// tick). States are 0 idle, 1 attack, 2 decay, 3 sustain and 4 release. expValue and linValue are
// two curves over the same time, and shapedValue equals linValue except during the attack.
void advanceEnvelope (KestrelEnvelope& e, double dt, double attack, double decay, double sustain, double release)
{
    switch (e.state)
    {
        case 0:
            e.expValue = e.linValue = 0.0;
            break;
        case 1:
            // Time advances before the test, so an attack of 4 gives 0.25, 0.5 and 0.75, and the
            // fourth tick reaches 1.0 and enters the decay at once.
            e.time += dt;
            if (attack > 0.0 && e.time < attack)
            {
                e.expValue = e.linValue = e.time / attack;
                // This curve is read one step ahead. runControlTick saves it as previousShaped
                // before the next advance, so the saved value matches the tick on which it is
                // used. The early return keeps the last line of the function from overwriting it.
                e.shapedValue = 1.0 - std::exp (-6.0 * (e.time + dt) / attack);
                return;
            }
            e.expValue = e.linValue = 1.0;
            e.time = 0.0;
            e.state = 2;
            [[fallthrough]];
        case 2:
            // Decay and release compute their value first and advance the time afterwards, so a
            // decay entered from the attack begins at exactly 1. A zero length is caught here,
            // before anything divides by it.
            if (decay <= 0.0 || e.time >= decay)
            {
                e.expValue = e.linValue = sustain;
                e.state = 3;
            }
            else
            {
                // After the full decay time the exponential still has exp(-6), about 0.25 percent,
                // of its way to go; the switch to state 3 closes that gap.
                e.expValue = std::exp (-6.0 * e.time / decay) * (1.0 - sustain) + sustain;
                e.linValue = 1.0 - e.time * (1.0 - sustain) / decay;
                e.time += dt;
            }
            break;
        case 3:
            e.expValue = e.linValue = sustain;
            break;
        case 4:
            if (release <= 0.0 || e.time >= release)
            {
                e.state = 0;
                e.expValue = e.linValue = 0.0;
            }
            else
            {
                // Both release curves scale the levels that startRelease captured, so a note let
                // go in mid-attack falls from where it stood and not from full level.
                e.expValue = std::exp (-6.0 * e.time / release) * e.releaseFromExp;
                e.linValue = (1.0 - e.time / release) * e.releaseFromLin;
                e.time += dt;
            }
            break;
        default:
            e.state = 0;
            break;
    }
    e.shapedValue = e.linValue;
}

double cube (double x) { return x * x * x; }

// Drops the value when the list is full. With a capacity equal to the reserved size, the list
// never reallocates while audio is running.
template <typename T>
void pushBounded (std::vector<T>& list, const T& value, size_t capacity)
{
    if (list.size() < capacity) list.push_back (value);
}
} // namespace

KestrelEngine::KestrelEngine()
{
    prepareWaveTables();
    prepareFilterTables();
    makeDefaultValues (*reinterpret_cast<ParameterValues*> (params));
    voices.resize (numVoices);
    for (int i = 0; i < numVoices; ++i)
    {
        voices[(size_t) i] = KestrelVoice {};
        // The index must be set before resetVoice, which picks the start phases by it.
        // updateVoiceControls also uses it to choose the voice's pan side.
        voices[(size_t) i].index = i;
        resetVoice (voices[(size_t) i]);
    }
    // Room is reserved up front so that the lists filled during rendering do not have to allocate
    // there. The arpeggiator limits match the capacities passed to pushBounded.
    pendingEvents.reserve (eventRoom);
    tickEvents.reserve (eventRoom * 2);
    arpNotes.reserve (arpNoteCapacity);
    arpSorted.reserve (arpNoteCapacity);
    arpSequence.reserve (arpSequenceCapacity);
    arpPendingOffs.reserve (arpSequenceCapacity);
    monoStack.reserve (arpNoteCapacity);
    delayLeft.assign ((size_t) delayLength, 0.0f);
    delayRight.assign ((size_t) delayLength, 0.0f);
    reverb.prepare (44100.0);
}

void KestrelEngine::prepare (double newRate)
{
    sampleRate = newRate > 0.0 && std::isfinite (newRate) ? newRate : 44100.0;
    // No equaliser mode equals -1, so the next control tick reloads the coefficients for the new
    // rate.
    eqMode = -1;
    // One tick is a millisecond, rounded to float precision. At 44100 Hz that is just under 44.1,
    // so boundaries fall at floor(n * tickLength): 44, 88, 132, and the tenth at 440 rather than
    // 441.
    tickLength = (double) (float) (sampleRate / 1000.0);
    samplesToNextTick = 0;
    samplesRendered = 0;
    ticksDone = 0;
    reverb.prepare (sampleRate);
}

int KestrelEngine::activeVoiceCount() const noexcept
{
    int n = 0;
    for (const auto& v : voices) n += v.active ? 1 : 0;
    return n;
}

// Falls back to the last finite, positive tempo, which renderBlock records at its start, so beat
// arithmetic does not divide by or multiply with a bad value.
double KestrelEngine::safeTempo() const noexcept
{
    return (std::isfinite (tempo) && tempo > 0.0) ? tempo : lastGoodTempo;
}

void KestrelEngine::resetVoice (KestrelVoice& v) noexcept
{
    v.active = v.gateOpen = false;
    v.releaseCountdown = 0;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < maxUnison; ++k)
        {
            // The integer division gives both copies of a pair the same phase. For voice 0,
            // oscillator 0, copy 8 the sum is 0.4 + 0.698 = 1.098, and the next line wraps it to
            // 0.098.
            const double p = 0.1 * (k / 2) + startPhases[j][v.index % 32];
            v.phase[j][k] = p - std::floor (p);
            v.increment[j][k] = 0.0;
            v.wrapped[j][k] = false;
            // Every oscillator and copy starts its noise at the same seed.
            v.noiseState[j][k] = KestrelNoiseState {};
        }
    v.env1 = KestrelEnvelope {};
    v.env2 = KestrelEnvelope {};
    v.ampLevel = 0.0;
    v.filterState[0] = v.filterState[1] = KestrelFilterChannel {};
}

// The beat at the start of the current block: the host's while it is playing with a valid
// position, otherwise the engine's own running clock.
double KestrelEngine::beatBase() const noexcept
{
    return (hostPositionValid && hostPlaying) ? blockStartPosition : internalBeat;
}

// Adds the current tick's distance from the block start, converted to beats; at 120 beats per
// minute one tick is 0.002. It uses the exact millisecond grid, not the floored sample boundary.
// ticksDone rises at the end of runControlTick, so during a tick it still counts the ticks before
// it.
double KestrelEngine::tickBeatPosition() const noexcept
{
    return beatBase() + ((double) ticksDone * sampleRate / 1000.0 - (double) samplesRendered) / sampleRate * safeTempo() / 60.0;
}

// Fills numSamples of both channels. Events must be sorted by offset, since the loops walk them
// with one index and stop at the first that lies too late.
void KestrelEngine::renderBlock (float* left, float* right, int numSamples, const KestrelMidiEvent* events, int numEvents) noexcept
{
    if (std::isfinite (tempo) && tempo > 0.0) lastGoodTempo = tempo;
    if (! std::isfinite (hostPosition)) hostPositionValid = false;
    if (! hostPositionValid) hostPosition = 0.0;
    blockStartPosition = hostPosition;
    int nextEvent = 0;
    // The very first tick runs before any audio so that voices have coefficients to read. Later
    // ticks are started inside the loop or at the end of a block.
    if (ticksDone == 0 && samplesToNextTick == 0)
    {
        runControlTick (events, numEvents, nextEvent, std::min ((int) std::floor (tickLength), numSamples));
        samplesToNextTick = (int32_t) ((int64_t) std::floor ((double) ticksDone * tickLength) - samplesRendered);
    }
    int p = 0;
    while (p < numSamples)
    {
        if (samplesToNextTick <= 0)
        {
            // The end of the tick about to start, relative to this block. The tick takes in the
            // events up to that point, so a note inside the tick sounds from the tick's start.
            // Counting from the absolute tick number keeps rounding from adding up.
            const int boundary = (int) ((int64_t) std::floor ((double) (ticksDone + 1) * tickLength) - samplesRendered);
            runControlTick (events, numEvents, nextEvent, std::min (boundary, numSamples));
            // At least one sample is always due, otherwise p would stand still and the loop would
            // not end.
            samplesToNextTick = std::max (1, boundary - p);
        }
        const int end = std::min (p + samplesToNextTick, numSamples);
        // These events fall in a tick whose controls were already computed, typically one begun in
        // the previous block, so they wait for the next tick.
        while (nextEvent < numEvents && events[nextEvent].offset < end)
            keepEvent (pendingEvents, events[nextEvent++], 1);
        for (int i = p; i < end; ++i)
        {
            double l = 0.0, r = 0.0;
            renderSample (l, r);
            left[i] = (float) l;
            right[i] = (float) r;
        }
        samplesToNextTick -= end - p;
        p = end;
    }
    while (nextEvent < numEvents)
        keepEvent (pendingEvents, events[nextEvent++], 1);
    // Offsets are rebased to the next block and may turn negative; handleMidiEvent then yields a
    // beat before that block's start, which is the event's real time.
    for (auto& e : pendingEvents)
        e.offset -= numSamples;

    samplesRendered += numSamples;
    // The block's length in beats. The internal clock advances even while the host plays. The host
    // position advances too, because a tick run at the block edge below takes it as its start.
    const double d = numSamples / sampleRate * safeTempo() / 60.0;
    internalBeat += d;
    if (! std::isfinite (internalBeat)) internalBeat = 0.0;
    if (hostPositionValid) hostPosition += d;
    // A tick due exactly at the block's end runs now, with the waiting events alone.
    // samplesRendered and the positions must already be advanced, since the tick's beat is
    // measured from them.
    if (samplesToNextTick == 0)
    {
        blockStartPosition = hostPosition;
        int none = 0;
        runControlTick (nullptr, 0, none, 0);
        samplesToNextTick = (int32_t) ((int64_t) std::floor ((double) ticksDone * tickLength) - samplesRendered);
    }
    recoverFromNonFinite (left, right, numSamples);
}

// Checks the finished block and the feedback state after it, and returns at once when all values
// are finite. Otherwise the whole block is silenced, while a voice's filter and level are cleared
// only if that voice itself holds a bad value.
void KestrelEngine::recoverFromNonFinite (float* left, float* right, int numSamples) noexcept
{
    bool bad = false;
    for (int i = 0; i < numSamples && ! bad; ++i)
        bad = ! std::isfinite (left[i]) || ! std::isfinite (right[i]);
    for (const auto& s : eqSection)
        bad = bad || ! finite (s.s1) || ! finite (s.s2);
    bad = bad || ! finite (delayDampLeft) || ! finite (delayDampRight) || ! finite (gateLevel);
    if (! bad) return;

    // Something (a file value, a runaway loop) poisoned the state: clear what
    // feeds back so the next block sounds again instead of staying silent.
    for (auto& s : eqSection) s.s1 = s.s2 = 0.0;
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    delayDampLeft = delayDampRight = 0.0;
    gateLevel = 1.0;
    reverb.clear();
    for (auto& v : voices)
    {
        bool voiceBad = ! finite (v.ampLevel);
        for (const auto& c : v.filterState)
            for (int j = 0; j < 4; ++j)
                voiceBad = voiceBad || ! finite (c.s[j]) || ! finite (c.t[j]) || ! finite (c.m) || ! finite (c.n);
        if (voiceBad)
        {
            v.filterState[0] = v.filterState[1] = KestrelFilterChannel {};
            v.ampLevel = 0.0;
        }
    }
    std::fill (left, left + numSamples, 0.0f);
    std::fill (right, right + numSamples, 0.0f);
}

// Runs one millisecond of control work. The order matters: events and the arpeggiator may start
// voices, and the voice loop comes last so that those voices get their first envelope step and
// their coefficients before any sample is rendered. Events with an offset below limit are
// consumed.
void KestrelEngine::runControlTick (const KestrelMidiEvent* events, int numEvents, int& nextEvent, int limit) noexcept
{
    tickEvents.clear();
    // Waiting events go in front of the new ones, as they arrived earlier.
    for (const auto& e : pendingEvents) tickEvents.push_back (e);
    pendingEvents.clear();
    while (events != nullptr && nextEvent < numEvents && events[nextEvent].offset < limit)
        keepEvent (tickEvents, events[nextEvent++], 2);

    // Events that share an offset are applied in the order they arrived: a
    // sequencer's note-off and note-on of a repeated key at one sample must
    // leave the new note sounding.
    for (const auto& e : tickEvents)
        handleMidiEvent (e);

    const int mode = on (97) ? 1 : 0;
    if (mode != eqMode) loadEqualiser (mode);

    const int rates[3] = { 26, 31, 36 };
    for (int i = 0; i < 3; ++i)
        freeLfoPhase[i] += cube (params[rates[i]]) * 60.0 * 0.001;

    const double beat = tickBeatPosition();
    runArpeggiator (beat);
    updateGateTarget (beat);

    // Stage times in milliseconds, from 0 to 4000 for a parameter of 0 to 1; the middle setting
    // gives 500.
    const double a1 = 4000.0 * cube (params[10]), d1 = 4000.0 * cube (params[11]), r1 = 4000.0 * cube (params[13]);
    const double a2 = 4000.0 * cube (params[18]), d2 = 4000.0 * cube (params[19]), r2 = 4000.0 * cube (params[21]);
    for (auto& v : voices)
    {
        if (! v.active) continue;
        // Must be saved before the envelope advances; renderVoice and startRelease use it as the
        // present tick's value of the shaped curve.
        v.previousShaped = v.env1.shapedValue;
        advanceEnvelope (v.env1, 1.0, a1, d1, params[12], r1);
        advanceEnvelope (v.env2, 1.0, a2, d2, params[20], r2);
        updateVoiceControls (v);
        // A loop driven beyond any musical level is cleared before it can
        // reach inf and silence the instrument.
        for (auto& c : v.filterState)
        {
            bool bad = ! finite (c.m) || std::abs (c.m) > 1.0e4 || ! finite (c.n) || std::abs (c.n) > 1.0e4;
            for (int j = 0; j < 4; ++j)
                bad = bad || ! finite (c.s[j]) || std::abs (c.s[j]) > 1.0e4 || ! finite (c.t[j]) || std::abs (c.t[j]) > 1.0e4;
            if (bad) c = KestrelFilterChannel {};
        }
        if (! finite (v.ampLevel)) v.ampLevel = 0.0;
    }
    ++ticksDone;
}

// Loads one row set into sections 0 to 3 for the left channel and 4 to 7 for the right. Filter
// memories are left alone, so a mode change does not cut the signal.
void KestrelEngine::loadEqualiser (int mode) noexcept
{
    for (int channel = 0; channel < 2; ++channel)
        for (int s = 0; s < 4; ++s)
        {
            const double* row = eqTables[mode][s];
            double b0 = row[0], b1 = row[1], b2 = row[2], a1 = row[3], a2 = row[4];
            if (std::abs (sampleRate - 44100.0) > 1.0e-6)
            {
                // At another rate the section is taken back through the bilinear transform of 44.1
                // kHz (88200 is twice that rate, 7779240000 its square) and forward again at the
                // new rate. B0 to A2 are the polynomial terms already scaled by K, and dividing by
                // D brings the leading denominator term back to 1.
                const double K = 2.0 * sampleRate;
                const double B0 = b0 + b1 + b2;
                const double B1 = 2.0 * (b0 - b2) / 88200.0 * K;
                const double B2 = (b0 - b1 + b2) / 7779240000.0 * K * K;
                const double A0 = 1.0 + a1 + a2;
                const double A1 = 2.0 * (1.0 - a2) / 88200.0 * K;
                const double A2 = (1.0 - a1 + a2) / 7779240000.0 * K * K;
                const double D = A2 + A1 + A0;
                b0 = (B2 + B1 + B0) / D;
                b1 = 2.0 * (B0 - B2) / D;
                b2 = (B2 - B1 + B0) / D;
                a1 = 2.0 * (A0 - A2) / D;
                a2 = (A2 - A1 + A0) / D;
            }
            auto& e = eqSection[channel * 4 + s];
            e.b0 = b0; e.b1 = b1; e.b2 = b2; e.a1 = a1; e.a2 = a2;
        }
    eqMode = mode;
}

void KestrelEngine::handleMidiEvent (const KestrelMidiEvent& e) noexcept
{
    // The event's own beat, finer than the tick. noteOn uses it as the time of the first
    // arpeggiator step.
    eventPosition = beatBase() + e.offset / sampleRate * safeTempo() / 60.0;
    // The low four bits are the MIDI channel and are ignored. A note-on with velocity 0 counts as
    // a note-off, as MIDI defines it.
    switch (e.status & 0xF0)
    {
        case 0x90:
            if (e.data2 > 0) noteOn (e.data1 & 127, e.data2 & 127);
            else noteOff (e.data1 & 127);
            break;
        case 0x80: noteOff (e.data1 & 127); break;
        case 0xB0:
            if (e.data1 == 120 || e.data1 == 123) allNotesOff();
            break;
        // Joins two 7-bit halves into 0..16383 and centres them: 8192 gives 0, 0 gives -1 and the
        // top value gives just under 1.
        case 0xE0: pitchBend = (((e.data2 & 127) * 128 + (e.data1 & 127)) - 8192) / 8192.0; break;
        case 0xD0: pressure = (e.data1 & 127) / 127.0; break;
        default: break;
    }
}

void KestrelEngine::noteOn (int note, int velocity) noexcept
{
    // Must be read before the count goes up: the first key held after silence sets the point from
    // which updateGateTarget counts its pattern.
    if (heldKeys == 0) firstKeyBeat = tickBeatPosition();
    // keyDown keeps a repeated note-on from being counted twice, so heldKeys equals the number of
    // flags set.
    if (! keyDown[note & 127]) { keyDown[note & 127] = true; ++heldKeys; }
    if (arpActive())
    {
        // A key already in the arpeggio keeps its place and first velocity.
        for (const auto& n : arpNotes)
            if (n.note == note) return;
        if (arpNotes.empty())
        {
            nextStepBeat = eventPosition;
            // With -1, the next step computes position 0 and the pattern begins afresh; otherwise
            // it goes on from the last step.
            if (on (46)) arpStep = -1;
        }
        pushBounded (arpNotes, NoteVelocity { note, velocity }, (size_t) arpNoteCapacity);
        return;
    }
    if (monoOrGlide())
    {
        // Pressing a key again moves it to the top of the stack. A full stack loses its oldest
        // key.
        monoStack.erase (std::remove_if (monoStack.begin(), monoStack.end(), [note] (const NoteVelocity& n) { return n.note == note; }), monoStack.end());
        if (monoStack.size() >= (size_t) arpNoteCapacity) monoStack.erase (monoStack.begin());
        monoStack.push_back ({ note, velocity });
    }
    startVoice (note, velocity);
}

void KestrelEngine::noteOff (int note) noexcept
{
    if (keyDown[note & 127]) { keyDown[note & 127] = false; --heldKeys; }
    // The key leaves the arpeggio, but its sounding step is not touched here; runArpeggiator
    // releases that through arpPendingOffs.
    arpNotes.erase (std::remove_if (arpNotes.begin(), arpNotes.end(), [note] (const NoteVelocity& n) { return n.note == note; }), arpNotes.end());
    if (arpActive()) return;
    if (monoOrGlide())
    {
        // Letting go of a key that is not sounding changes nothing audible. With 60 held and then
        // 64, releasing 64 returns to 60; its gate is still open, so startVoice treats it as
        // legato and the envelopes carry on.
        const bool onTop = ! monoStack.empty() && monoStack.back().note == note;
        monoStack.erase (std::remove_if (monoStack.begin(), monoStack.end(), [note] (const NoteVelocity& n) { return n.note == note; }), monoStack.end());
        if (! onTop) return;
        if (! monoStack.empty())
        {
            startVoice (monoStack.back().note, monoStack.back().velocity);
            return;
        }
    }
    releaseNote (note);
}

void KestrelEngine::releaseNote (int note) noexcept
{
    for (auto& v : voices)
        if (v.active && v.note == note && v.gateOpen)
        {
            v.gateOpen = false;
            // With a count of 1, renderVoice begins the release on the next sample it renders.
            // Closing the gate here keeps a second note-off from restarting it.
            v.releaseCountdown = 1;
        }
}

void KestrelEngine::allNotesOff() noexcept
{
    arpNotes.clear();
    std::fill (std::begin (keyDown), std::end (keyDown), false);
    // Has to be cleared along with the keyDown flags, or firstKeyBeat would no longer be set by
    // the next key.
    heldKeys = 0;
    monoStack.clear();
    for (const auto& off : arpPendingOffs) releaseNote (off.note);
    arpPendingOffs.clear();
    for (auto& v : voices)
        if (v.active && v.gateOpen)
        {
            v.gateOpen = false;
            v.releaseCountdown = 1;
        }
}

// Takes the first idle voice within the limit, or else the one started longest ago. Voices above a
// lowered limit are not reused but go on sounding until they finish.
void KestrelEngine::startVoice (int note, int velocity) noexcept
{
    // The polyphony limit: 0 gives 1, 0.5 gives 17, and 1.0 gives 33, clamped to 32.
    const int limit = monoOrGlide() ? 1 : std::clamp (1 - truncIndex (-32.0 * params[55], -1000, 1000), 1, 32);
    KestrelVoice* chosen = nullptr;
    for (int i = 0; i < limit && chosen == nullptr; ++i)
        if (! voices[(size_t) i].active) chosen = &voices[(size_t) i];
    if (chosen == nullptr)
    {
        chosen = &voices[0];
        for (int i = 1; i < limit; ++i)
            if (voices[(size_t) i].startStamp < chosen->startStamp) chosen = &voices[(size_t) i];
    }
    KestrelVoice& v = *chosen;
    // Both flags describe the voice before this note and must be read before active and gateOpen
    // are set below.
    const bool wasActive = v.active;
    const bool legato = monoOrGlide() && v.active && v.gateOpen;

    v.active = v.gateOpen = true;
    v.note = note;
    v.velocity = velocity;
    v.startStamp = ++voiceCounter;
    v.releaseCountdown = 0;

    // Glide
    v.glideTime = 0.0;
    // The 24 slots run through the eight times three times over: 0.5 gives slot 12, so entry 4,
    // which is 250 ms.
    const int g = truncIndex (24.0 * params[52], 0, 23);
    if (on (51) && lastNote >= 0.0) v.glideTime = glideTimes[g % 8];
    if (v.glideTime > 0.0)
        v.glideFrom = lastVoice != nullptr ? lastVoice->pitch : lastNote;
    else
    {
        v.glideFrom = note;
        v.glideTime = 0.0;
    }
    v.pitch = v.glideFrom;
    v.glideElapsed = 0.0;
    lastVoice = &v;
    lastNote = note;

    // Restarts the oscillators at fixed phases, but not when gliding, where the waveform runs on.
    // Copies at phase 0 are marked as wrapped, as if a cycle had just ended there.
    if (on (81) && v.glideTime == 0.0)
    {
        const int U = fatVoices (params[100]);
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < maxUnison; ++k)
            {
                double p = 0.1 * (k / 2);
                p -= std::floor (p);
                // For an odd count such as 5, copy 5 is the extra one. updateVoiceControls gives
                // it copy 0's detune on the opposite side, and the shared phase 0 makes the two
                // act as one centred copy.
                if ((U % 2) == 1 && k == U) p = 0.0;
                v.phase[j][k] = p;
                v.wrapped[j][k] = (p == 0.0);
            }
    }
    const int retrig[3] = { 30, 35, 40 };
    for (int i = 0; i < 3; ++i)
        v.lfoPhase[i] = on (retrig[i]) ? 0.0 : freeLfoPhase[i];
    v.vibratoPhase = 0.0;
    if (! legato)
    {
        v.env1.state = v.env2.state = 1;
        v.env1.time = v.env2.time = 0.0;
    }
    // A voice taken over while sounding keeps its level and filter memory, so the new note
    // continues from there instead of jumping to silence first.
    if (! wasActive)
    {
        v.ampLevel = 0.0;
        v.filterState[0] = v.filterState[1] = KestrelFilterChannel {};
    }
}

// Turns parameters, envelopes and LFOs into the values that renderVoice reads until the next tick.
// LFO phases are read first and advanced at the end, so a new voice uses its start phase.
void KestrelEngine::updateVoiceControls (KestrelVoice& v) noexcept
{
    const double env1 = v.env1.linValue, env2 = v.env2.linValue;
    double lfo[3];
    for (int i = 0; i < 3; ++i) lfo[i] = triangleLfo (v.lfoPhase[i]);

    if (v.glideTime > 0.0 && v.glideElapsed < v.glideTime)
    {
        // The glide is linear in semitones: from 60 to 72 over 125 ms, the pitch is 62.4 when 25
        // ms have elapsed.
        v.pitch = v.glideFrom + (v.note - v.glideFrom) * v.glideElapsed / v.glideTime;
        v.glideElapsed += 1.0;
    }
    else
        v.pitch = v.note;

    const double bend = bendSemitones (params[53]);
    // Parameters used as 2 * (p - 0.5) are bipolar, with 0.5 meaning no effect. Envelope 2 can
    // thus move the pitch by up to 48 semitones either way.
    const double pitchOffset = bend * pitchBend + 2.0 * (params[25] - 0.5) * 48.0 * env2
                             + triangleLfo (v.vibratoPhase) * params[56] * pressure;
    const double detune = 1.0 + 2.0 * (params[17] - 0.5) * 0.0225 * env1;

    // One parameter covers two ranges of the same spread. Above 0.5 it also detunes the second and
    // third oscillators: 0.75 gives a = 0.25, a spread of 0.00625 and factors of 1.005 and 0.995.
    double a = params[3];
    if (a > 0.5) a -= 0.5;
    const double spread = 0.025 * a;
    double offsets[maxUnison] {};
    int sides[maxUnison] {};
    if (spread <= 0.0)
        v.unisonCount = 1;
    else
    {
        const int U = fatVoices (params[100]);
        const int pairs = (U + 1) / 2;
        for (int j = 0; j < pairs; ++j)
        {
            // Copies come in pairs, flat on the left and sharp on the right, each pair 0.00125
            // wider than the one before.
            offsets[2 * j] = -(spread + 0.00125 * j);
            sides[2 * j] = -1;
            offsets[2 * j + 1] = spread + 0.00125 * j;
            sides[2 * j + 1] = 1;
        }
        if ((U % 2) == 1) offsets[2 * pairs - 1] = -spread;
        v.unisonCount = 2 * pairs;
    }

    // The extra 0.5 places note 69 at 220 Hz before tuning, offsets and the oscillators' own
    // transposition.
    const double f0 = 440.0 * 0.5 * std::pow (2.0, (v.pitch + pitchOffset - 69.0) / 12.0) * noteTuning (v.note) * detune;
    const int semiParams[3] = { 4, 5, 6 }, lfoDetune[3] = { 27, 32, 37 };
    const int rates[3] = { 26, 31, 36 };
    double lfoStep[3];
    for (int i = 0; i < 3; ++i) lfoStep[i] = cube (params[rates[i]]) * 60.0 * 0.001;
    for (int i = 0; i < 3; ++i)
    {
        const int semis = truncIndex (72.0 * params[semiParams[i]] - 36.0, -36, 36);
        const double c = 2.0 * (params[lfoDetune[i]] - 0.5);
        double f = f0 * std::pow (2.0, (12.0 * c * c * c * lfo[i] + semis) / 12.0);
        if (params[3] > 0.5)
        {
            if (i == 1) f *= 1.0 + 0.02 * a;
            if (i == 2) f *= 1.0 - 0.02 * a;
        }
        for (int k = 0; k < v.unisonCount; ++k)
        {
            const double inc = (1.0 + offsets[k]) * f / sampleRate;
            // Staying under half a cycle per sample keeps the pitch below the Nyquist limit and
            // lets renderVoice wrap a phase with a single subtraction. A non-finite step stops the
            // oscillator instead of spoiling its phase.
            v.increment[i][k] = finite (inc) ? std::clamp (inc, 0.0, 0.49) : 0.0;
        }
    }

    // Odd and even voices lean to opposite sides by half the width parameter.
    const double side = (v.index % 2) == 1 ? 0.5 : -0.5;
    double position = params[60] + params[61] * side;
    position = position == position ? std::clamp (position, 0.0, 1.0) : 0.5;
    const double theta = position * pi / 2.0;
    // Sine and cosine keep the summed power constant; the centre position 0.5 gives about 0.707 on
    // both sides.
    v.panLeft = std::cos (theta);
    v.panRight = std::sin (theta);
    for (int k = 0; k < v.unisonCount; ++k)
    {
        v.unisonLeft[k] = sides[k] > 0 ? 0.0 : v.panLeft;
        v.unisonRight[k] = sides[k] < 0 ? 0.0 : v.panRight;
    }

    const int pwLfo[3] = { 28, 33, 38 };
    for (int i = 0; i < 3; ++i)
    {
        // Pulse width reads the LFO one tick ahead, while pitch and cutoff use the current value.
        // The sum may leave 0..1; renderVoice takes its magnitude and caps it at 1.
        const double ahead = triangleLfo (v.lfoPhase[i] + lfoStep[i]);
        v.pulseWidth[i] = 2.0 * (params[pwLfo[i]] - 0.5) * (ahead + 1.0) / 2.0 + 2.0 * (params[23] - 0.5) * env2
                        + 2.0 * (params[15] - 0.5) * env1;
    }

    // Filter coefficients
    const double velocityAmount = 2.0 * (params[68] - 0.5);
    const double keyAmount = 2.0 * (params[69] - 0.5);
    const int cutoffLfo[3] = { 29, 34, 39 };
    // A positive velocity amount lowers soft notes and a negative one lowers loud notes: 0.5 gives
    // a factor of 0.5 to 1.0 over the velocity range, -0.5 gives 1.0 to 0.5. Key tracking pivots
    // on note 64.
    double c = params[7] * ((velocityAmount >= 0.0 ? 1.0 - velocityAmount : 1.0) + v.velocity / 127.0 * velocityAmount)
             + (v.note - 64) * keyAmount / 100.0 + 2.0 * (params[16] - 0.5) * env1 + 2.0 * (params[24] - 0.5) * env2;
    for (int i = 0; i < 3; ++i) c += 2.0 * (params[cutoffLfo[i]] - 0.5) * (lfo[i] + 1.0) / 2.0;
    c = c == c ? std::clamp (c, 0.0, 1.0) : 0.0;
    double r = 2.0 * (params[22] - 0.5) * env2 + params[8];
    r = r == r ? std::clamp (r, 0.0, 1.0) : 0.0;
    v.filterType = truncIndex (13.0 * params[9], 0, 12);
    const double g = cutoffToCoefficient (c, sampleRate);
    // The gain of a one-pole stage with its own feedback already solved; it stays below 1 for any
    // finite g that is not negative.
    v.filterG = g / (g + 1.0);
    if (v.filterType != 5 && v.filterType != 10)
        v.filterK = resonanceScale (c) * r;
    else
    {
        // Types 5 and 10 use a second filter cascade. The resonance parameter then sets that
        // cascade's cutoff, so both resonances are fixed at half of their scale.
        v.filterK = resonanceScale (c) * 0.5;
        const double c2 = secondCutoff (c, r);
        double g2;
        if (c2 >= 0.0)
            g2 = cutoffToCoefficient (c2, sampleRate);
        else
        {
            // A second cutoff below zero continues the curve downwards. Up to f = 60 the exponent
            // is quadratic, and beyond that it goes on as a line with nearly the same slope, about
            // 0.0207 per unit.
            const double f = -100.0 * c2, e = std::min (f, 60.0);
            g2 = 0.009370979827 * std::exp (-(0.051 * e - 0.00025 * e * (e + 1.0) + 0.0207 * (f - e)));
        }
        // The added constant is a soft floor: as g2 nears zero, h levels off at about 0.0015 and
        // the stages keep moving.
        const double h = std::cbrt (g2 * g2 * g2 + 3.4224708430000005e-9);
        v.filter2G = h / (h + 1.0);
        v.filter2K = resonanceScale (std::max (c2, 0.0)) * 0.5;
    }

    for (int i = 0; i < 3; ++i)
    {
        v.lfoPhase[i] += lfoStep[i];
        // Phases are only read through their fraction; keep them small so
        // that a voice held for days keeps its resolution.
        if (v.lfoPhase[i] > 1.0e6) v.lfoPhase[i] -= std::floor (v.lfoPhase[i]);
    }
    v.vibratoPhase += (19.0 * params[54] + 1.0) * 0.001;
    if (v.vibratoPhase > 1.0e6) v.vibratoPhase -= std::floor (v.vibratoPhase);
}

// Filters one sample of one channel in place through four one-pole stages with resonance. The
// feedback is last sample's fourth stage output, so the loop is one sample late.
void KestrelEngine::filterChannel (KestrelVoice& v, int channel, double& x) noexcept
{
    auto& st = v.filterState[channel];
    const double G = v.filterG;
    const double u = x - v.filterK * st.m;
    double y[4];
    double in = u;
    for (int j = 0; j < 4; ++j)
    {
        // Each stage keeps its memory as output plus d. With G = 0.5, an empty stage and an input
        // of 1, the output is 0.5 and the memory 1.0, so the next input of 1 comes out as 1.
        const double d = (in - st.s[j]) * G;
        y[j] = st.s[j] + d;
        st.s[j] = y[j] + d;
        in = y[j];
    }
    st.m = y[3];
    // The signal was panned before it got here, so the nonlinear steps divide by the pan gain to
    // shape every position alike. The floor avoids a division by zero on a channel panned fully
    // away.
    const double pan = std::max (channel == 0 ? v.panLeft : v.panRight, 1.0e-6);
    // Runs w through the second cascade and stores the result for the next sample. Callers output
    // w itself, so the cascade is heard only through its feedback.
    auto second = [&] (double w) {
        double inner = w;
        for (int j = 0; j < 4; ++j)
        {
            const double d = (inner - st.t[j]) * v.filter2G;
            const double out = st.t[j] + d;
            st.t[j] = out + d;
            inner = out;
        }
        st.n = inner;
    };
    double out = 0.0;
    switch (v.filterType)
    {
        case 0: out = y[0]; break;
        case 1: out = y[1]; break;
        case 2: out = y[3]; break;
        case 3: out = u - y[3]; break;
        case 4: out = u - y[0]; break;
        case 5: { const double w = u - v.filter2K * st.n; second (w); out = w; break; }
        case 6: out = 2.0 * (y[3] - y[1]); break;
        case 7: out = u; break;
        case 8: out = (y[0] + u) / 2.0; break;
        case 9: out = (y[0] + u) / 2.0 - 1.5 * y[3]; break;
        case 10: { const double w = y[3] - v.filter2K * st.n; second (w); out = 2.25 * w; break; }
        case 11: out = pan * std::sin (1.397 * 2.0 * (y[3] - y[1]) / pan); break;
        case 12: out = pan * std::sin (2.79 * 2.0 * (y[3] - y[1]) / pan); break;
        default: out = y[3]; break;
    }
    if (params[58] > 0.0f)
    {
        double gain, term;
        driveCurve (params[58], gain, term);
        out = out * gain / (std::abs (out) * term / pan + 1.0);
    }
    x = out;
}

// Moves both envelopes into release from their present values. Called from renderVoice between
// ticks, after the tick's envelope step.
void KestrelEngine::startRelease (KestrelVoice& v) noexcept
{
    const double P = 2.0 * (params[14] - 0.5);
    v.releaseLevel = (1.0 - v.previousShaped) * (-P);
    const double R[2] = { 4000.0 * cube (params[13]), 4000.0 * cube (params[21]) };
    KestrelEnvelope* envs[2] = { &v.env1, &v.env2 };
    for (int i = 0; i < 2; ++i)
    {
        auto& e = *envs[i];
        if (e.state == 0) continue;
        e.releaseFromExp = e.expValue;
        e.releaseFromLin = e.linValue;
        e.state = 4;
        if (R[i] <= 0.0)
        {
            e.expValue = e.linValue = 0.0;
            e.state = 0;
        }
        else
        {
            // The values for the first millisecond are written right here, so the next tick has to
            // carry on at 2.
            e.time = 2.0;
            e.expValue = std::exp (-6.0 / R[i]) * e.releaseFromExp;
            e.linValue = (1.0 - 1.0 / R[i]) * e.releaseFromLin;
        }
    }
}

void KestrelEngine::renderVoice (KestrelVoice& v, double& left, double& right) noexcept
{
    double sumL = 0.0, sumR = 0.0;
    const int levelParams[3] = { 82, 83, 84 };
    for (int i = 0; i < 3; ++i)
    {
        const int w = waveIndex (params[i]);
        const double g = (double) params[levelParams[i]] * params[levelParams[i]];
        const double pw = std::min (std::abs (v.pulseWidth[i]), 1.0);
        double dc = 0.0;
        // Oscillators with wave 0 or zero level skip the wave lookup, but the loop below still
        // advances their phases so they stay in step with the others.
        const bool sounding = w != 0 && g != 0.0;
        if (sounding)
        {
            // Interpolates the wave's mean between 65 width entries, 0 to 64, so it can be
            // removed. A width of 0.51 gives 32.64: entry 33 weighted 0.64 and entry 32 weighted
            // 0.36. At width 1.0, t stays at 63 and entry 64 gets full weight.
            const double o = 64.0 * pw;
            const int t = std::min ((int) o, 63);
            dc = waveDcOffset (w, t + 1) * (o - t) + waveDcOffset (w, t) * (1.0 - (o - t));
        }
        for (int k = 0; k < v.unisonCount; ++k)
        {
            if (sounding)
            {
                const double s = (kestrelWaveSample (w, v.phase[i][k], pw, v.increment[i][k], v.wrapped[i][k], v.noiseState[i][k]) - dc) * g;
                sumL += s * v.unisonLeft[k];
                sumR += s * v.unisonRight[k];
            }
            v.phase[i][k] += v.increment[i][k];
            v.wrapped[i][k] = v.phase[i][k] >= 1.0;
            if (v.wrapped[i][k]) v.phase[i][k] -= 1.0;
        }
    }
    filterChannel (v, 0, sumL);
    filterChannel (v, 1, sumR);

    if (v.releaseCountdown > 0)
    {
        const int was = v.releaseCountdown--;
        if (was == 1) startRelease (v);
    }

    // P sets how envelope 1 shapes the volume. At 0 it is a plain gate and at 1 the envelope; with
    // P = 0.5 and a held value of 0.6 the target is 0.3 + 0.5 = 0.8. A negative P inverts the
    // shaped curve, so the level falls while the envelope rises.
    const double P = 2.0 * (params[14] - 0.5);
    const bool held = v.env1.state >= 1 && v.env1.state <= 3;
    double h;
    if (P >= 0.0) h = P * v.env1.expValue + (1.0 - P) * (held ? 1.0 : 0.0);
    else if (held) h = 1.0 + P * v.previousShaped;
    else h = v.env1.releaseFromExp <= 0.0 ? 0.0 : v.releaseLevel * v.env1.expValue / v.env1.releaseFromExp;

    const double before = v.ampLevel;
    // Smooths the target to avoid clicks, with a time constant of about 1 ms when rising and 3 ms
    // when falling, at any sample rate.
    if (h > v.ampLevel) v.ampLevel += (h - v.ampLevel) * (1000.0 / sampleRate);
    else v.ampLevel += (h - v.ampLevel) * (330.75 / sampleRate);

    const double velocityAmount = 2.0 * (params[70] - 0.5);
    const double gain = before * ((velocityAmount >= 0.0 ? 1.0 - velocityAmount : 1.0) + v.velocity / 127.0 * velocityAmount);
    left += sumL * gain;
    right += sumR * gain;
    // The voice is freed only when the smoothed level has died away too, so the tail is not cut
    // off when the envelope ends.
    if (v.env1.state == 0 && v.ampLevel < 1.7e-7) v.active = false;
}

void KestrelEngine::renderSample (double& left, double& right) noexcept
{
    double l = 0.0, r = 0.0;
    for (auto& v : voices)
        if (v.active) renderVoice (v, l, r);

    const double master = 2.8812126772646094 * (double) params[85] * params[85] * params[59];
    l *= master;
    r *= master;

    if (! on (71))
        gateLevel = 1.0;
    else
    {
        const double c = params[62];
        // The largest gate change per sample. A full swing takes about 604 ms at 0 and about 3 ms
        // at 1.
        const double step = (0.3288 * c * c + 0.001656) * 1000.0 / sampleRate;
        gateLevel += std::clamp (gateTarget - gateLevel, -step, step);
        const double g = 1.0 - params[72] * (1.0 - gateLevel);
        l *= g;
        r *= g;
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        double x = channel == 0 ? l : r;
        for (int s = 0; s < 4; ++s)
        {
            auto& e = eqSection[channel * 4 + s];
            const double y = e.b0 * x + e.s1;
            // s1 must be updated first, because it needs the previous s2.
            e.s1 = e.b1 * x - e.a1 * y + e.s2;
            e.s2 = e.b2 * x - e.a2 * y;
            x = y;
        }
        (channel == 0 ? l : r) = x;
    }
    // Render mode 1 leaves out delay and reverb; the gate and equaliser still apply.
    if (renderMode != 1) processEffectsSample (l, r);
    left = l;
    right = r;
}

void KestrelEngine::processEffectsSample (double& left, double& right) noexcept
{
    if (! on (87)) return;
    if (on (73))
    {
        const int mode = truncIndex (3.99 * params[74], 0, 3);
        if (mode == 3)
        {
            // Mode 3 delays just the right channel, by 1 to 100 ms and without feedback, which
            // widens the image. The left passes unchanged.
            const double wanted = std::max (std::round (0.1 * params[42] * sampleRate), std::round (0.001 * sampleRate));
            const int d = truncIndex (wanted, 0, delayLength - 1);
            delayRight[(size_t) delayWrite] = (float) right;
            // Masking wraps the index, even when the difference is negative, which requires
            // delayLength to be a power of two.
            right = 1.3 * delayRight[(size_t) ((delayWrite - d) & (delayLength - 1))];
        }
        else
        {
            const double theta = 0.5 * pi * params[41];
            const double wet = std::sin (theta), dry = std::cos (theta);
            const int division = delayDivisionIndex (params[42]);
            static const double bases[9] = { 0.125, 0.25, 0.5, 1, 2, 4, 8, 12, 16 };
            // The divisions come in groups of nine: straight, triplet and dotted. Division 12 is
            // one beat times 2/3, which at 120 beats per minute and 44.1 kHz is about 14700
            // samples.
            double beats = bases[division % 9];
            if (division >= 9 && division <= 17) beats *= 2.0 / 3.0;
            if (division >= 18) beats *= 1.5;
            // In double and tested before converting: a tempo of 0 or inf
            // must mute the wet path, not overflow an integer.
            const double length = std::trunc (beats * 60.0 / tempo * sampleRate);
            double inL = left, inR = right;
            if (mode == 0) inL = inR = (left + right) / 2.0;
            if (! (length >= 1.0 && length <= (double) (delayLength - 1)))
            {
                // Writing silence as the head moves on keeps old audio from returning once the
                // length is valid again.
                delayLeft[(size_t) delayWrite] = delayRight[(size_t) delayWrite] = 0.0f;
                left *= dry;
                right *= dry;
            }
            else
            {
                const int d = (int) length;
                // Feedback stays below 1 so that the repeats die away.
                const double f = 0.95 * params[43];
                const double a = 1.0 - (1.0 - params[44]) * (1.0 - params[44]);
                const double xL = delayLeft[(size_t) ((delayWrite - d) & (delayLength - 1))];
                const double xR = delayRight[(size_t) ((delayWrite - d) & (delayLength - 1))];
                delayDampLeft = a * delayDampLeft + (1.0 - a) * xL;
                delayDampRight = a * delayDampRight + (1.0 - a) * xR;
                // Mode 2 crosses the channels so repeats alternate sides. Modes 0 and 1 keep them
                // apart, with mode 0 feeding both lines the mono sum.
                if (mode == 2)
                {
                    delayLeft[(size_t) delayWrite] = (float) (inR + f * delayDampRight);
                    delayRight[(size_t) delayWrite] = (float) (inL + f * delayDampLeft);
                }
                else
                {
                    delayLeft[(size_t) delayWrite] = (float) (f * delayDampLeft + inL);
                    delayRight[(size_t) delayWrite] = (float) (f * delayDampRight + inR);
                }
                left = dry * left + wet * delayDampLeft;
                right = dry * right + wet * delayDampRight;
            }
        }
        delayWrite = (delayWrite + 1) & (delayLength - 1);
    }
    if (on (75))
    {
        double wetL = 0.0, wetR = 0.0;
        const int preDelay = truncIndex (0.2 * params[77] * sampleRate, 0, 1 << 30);
        reverb.process (left, right, preDelay, (float) (0.28 * params[78] + 0.7), (float) (0.4 * params[79]), wetL, wetR);
        const double theta = 0.5 * pi * params[76];
        const double w = 1.5 * std::sin (theta), dry = std::cos (theta);
        const double m = params[80];
        // The width m shares out the wet signal: at 1 each side hears its own reverb channel, at 0
        // both hear an equal mix.
        const double w1 = w * (0.5 + 0.5 * m), w2 = w * 0.5 * (1.0 - m);
        const double l = dry * left + w1 * wetL + w2 * wetR;
        const double r = dry * right + w1 * wetR + w2 * wetL;
        left = l;
        right = r;
    }
}

// Plays at most one step per tick. nextStepBeat is the beat of the coming step, and arpPendingOffs
// holds the notes it has started but not yet released.
void KestrelEngine::runArpeggiator (double beat) noexcept
{
    if (! arpActive())
    {
        if (arpRunning)
        {
            // Switching the arpeggiator off must release what it started, as no key release would
            // do so.
            for (const auto& off : arpPendingOffs) releaseNote (off.note);
            arpPendingOffs.clear();
            arpNotes.clear();
        }
        arpRunning = false;
        return;
    }
    const bool wasRunning = arpRunning;
    arpRunning = true;
    if (! std::isfinite (beat)) return; // no position to play a step at
    const double L = stepLengthBeats (divisionIndex20 (params[48]));
    const double gateLength = stepLengthBeats (truncIndex (20.99 * params[49], 0, 20));

    // A transport that jumped back (a loop) or stopped (the engine's own
    // clock takes over, wherever it stands) would leave the next step as far
    // ahead as the jump: start again from here instead of waiting it out.
    // A step length changed in between keeps its grid.
    const bool fromHost = hostPositionValid && hostPlaying;
    const bool jumpedBack = wasRunning && beat < arpLastBeat - 1.0e-9;
    const bool stopped = wasRunning && arpLastFromHost && ! fromHost;
    arpLastBeat = beat;
    arpLastFromHost = fromHost;
    if (! arpNotes.empty() && (jumpedBack || stopped))
    {
        nextStepBeat = beat;
        for (const auto& off : arpPendingOffs) releaseNote (off.note);
        arpPendingOffs.clear();
    }

    const bool due = ! arpNotes.empty() && beat + 1.0e-9 >= nextStepBeat;
    const bool legatoMode = monoOrGlide();
    size_t keep = 0;
    for (size_t i = 0; i < arpPendingOffs.size(); ++i)
    {
        const auto off = arpPendingOffs[i];
        // In mono or glide mode a note that ends just as a step is due stays open, so that
        // startVoice finds an open gate and plays the step legato.
        if (beat < off.offBeat || (legatoMode && due)) arpPendingOffs[keep++] = off;
        else releaseNote (off.note);
    }
    arpPendingOffs.resize (keep);

    if (arpNotes.empty())
    {
        for (const auto& off : arpPendingOffs) releaseNote (off.note);
        arpPendingOffs.clear();
        return;
    }
    if (! due) return;

    const int mode = truncIndex (4.99 * params[47], 0, 4);
    arpSorted.assign (arpNotes.begin(), arpNotes.end());
    // Mode 3 keeps the order in which the keys were pressed; the other modes start from ascending
    // pitch.
    if (mode != 3)
        insertionSortBy (arpSorted.data(), arpSorted.data() + arpSorted.size(), [] (const NoteVelocity& n) { return n.note; });
    const int octaves = truncIndex (3.99 * params[50], 0, 3) + 1;
    const int n = (int) arpSorted.size();
    arpSequence.clear();
    for (int o = 0; o < octaves; ++o)
    {
        auto add = [&] (int i) {
            if (arpSequence.size() < (size_t) arpSequenceCapacity)
                arpSequence.push_back ({ std::min (127, arpSorted[(size_t) i].note + 12 * o), arpSorted[(size_t) i].velocity });
        };
        if (mode == 1)
            for (int i = n - 1; i >= 0; --i) add (i);
        else if (mode == 2 && n > 2)
        {
            for (int i = 0; i < n; ++i) add (i);
            for (int i = n - 2; i >= 1; --i) add (i);
        }
        else
            for (int i = 0; i < n; ++i) add (i);
    }
    const int length = (int) arpSequence.size();
    int position;
    if (mode == 4)
    {
        arpRandom = arpRandom * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so they are dropped. The sequence is
        // not empty here, since an empty note list returned earlier.
        position = (int) ((arpRandom >> 8) % (uint32_t) length);
    }
    else
        position = (arpStep + 1) % length;
    if (position < 0) position = 0;
    arpStep = position;

    // Outside mono and glide mode a new step ends the one before, even if its gate time is longer
    // than a step. In legato the voice is taken over, so the old entries are just forgotten.
    if (! legatoMode || arpPendingOffs.empty())
        for (const auto& off : arpPendingOffs) releaseNote (off.note);
    arpPendingOffs.clear();

    startVoice (arpSequence[(size_t) position].note, arpSequence[(size_t) position].velocity);
    // Uses nextStepBeat before it advances. The small margin makes a gate as long as the step end
    // on the very tick of the next step.
    pushBounded (arpPendingOffs, PendingOff { arpSequence[(size_t) position].note, nextStepBeat + gateLength - 1.0e-9 }, (size_t) arpSequenceCapacity);

    // Steps missed by a tempo change or a jump are skipped in one go.
    nextStepBeat += L;
    // Whole steps keep the grid: with L = 0.25, a step at 1.0 and the beat at 2.1, 1.25 moves on
    // by four steps to 2.25.
    if (nextStepBeat < beat)
        nextStepBeat += std::ceil ((beat - nextStepBeat) / L) * L;
}

void KestrelEngine::updateGateTarget (double beat) noexcept
{
    if (! on (71)) { gateTarget = 1.0; return; }
    const double L = stepLengthBeats (divisionIndex20 (params[63]));
    const int pattern = gatePatternBits (params[64]);
    // Counts pattern steps since the first key, less one tick's worth of beats. The small addition
    // keeps a step boundary from being missed through rounding.
    const double m = std::floor ((beat - safeTempo() * 0.001 / 60.0 - firstKeyBeat) / L + 1.0e-9);
    // Catches a zero step length or a bad position, and leaves the gate open.
    if (! std::isfinite (m)) { gateTarget = 1.0; return; }
    // Taken as a double because the count may not fit an int. A negative count wraps upwards, so
    // -1 selects bit 15, and 18 selects bit 2; the lowest bit is the first step.
    double bit = std::fmod (m, 16.0);
    if (bit < 0.0) bit += 16.0;
    gateTarget = ((pattern >> (int) bit) & 1) ? 1.0 : 0.0;
}
} // namespace brvl_kestrel
