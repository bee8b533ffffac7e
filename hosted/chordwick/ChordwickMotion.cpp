// The moving half of the note engine: animation voices and their clouds,
// and the passes that move sounding notes when a transposition changes.

#include "hosted/chordwick/ChordwickProcessor.h"

#include <cmath>

namespace brvl_chordwick
{
namespace
{
// Beats of the subdivisions "1/1" .. "1/16T".
constexpr double subdivisionBeats[9] = { 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };
// Velocities of the velocity steps 0 .. 9.
constexpr int velocitySteps[10] = { 8, 16, 24, 32, 48, 64, 80, 96, 112, 127 };

// An index past either end takes the nearest entry, so -1 gives 8 and 12 gives 127.
int velocityStep (int index) noexcept { return velocitySteps[juce::jlimit (0, 9, index)]; }
int clampNote (int x) noexcept { return juce::jlimit (0, 127, x); }
// These kinds re-send chord notes through humanizedOn, which may delay a note-on within the block;
// animationInterval gives them a longer minimum interval for that reason.
bool isSteppedKind (int kind) noexcept { return kind >= 1 && kind <= 3; }
} // namespace

const ChordwickProcessor::AnimParams& ChordwickProcessor::animParams() const noexcept
{
    return anim[juce::jlimit (0, 2, mode->get())];
}

// Gives 120 when the host has no play head, no position or no tempo. Zero and negative tempos pass
// through unchanged; animationInterval raises the tempo it divides by to at least 1.
double ChordwickProcessor::hostTempo() const noexcept
{
    double bpm = 120.0;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto given = position->getBpm())
                bpm = *given;
    // A tempo that is not a number would reach integer conversions.
    return std::isfinite (bpm) ? bpm : 120.0;
}

double ChordwickProcessor::animationInterval() const noexcept
{
    const auto& a = animParams();
    double interval;
    if (a.sync->get())
    {
        const double tempo = juce::jmax (1.0, now.bpm);
        // Samples per beat times beats per step: at 48000 Hz, 120 BPM and rate index 3 (0.5 beats)
        // this is 24000 * 0.5 = 12000 samples.
        interval = sampleRate * 60.0 / tempo * subdivisionBeats[juce::jlimit (0, 8, a.rate->get())];
    }
    else
    {
        const double ms = std::isfinite (a.rateFree->get()) ? (double) a.rateFree->get() : 200.0;
        interval = juce::jmax (1.0, ms) * sampleRate / 1000.0;
    }
    // A stepped kind waits longer than one block, so it steps at most once per block. Two steps in
    // one block could send a note-off at sample 0 for a note whose delayed note-on falls later in
    // that block. The other kinds may step several times per block, down to every 64 samples.
    const double floor = isSteppedKind (now.kind) ? juce::jmax (64.0, (double) blockSize + 1.0) : 64.0;
    return juce::jmax (floor, interval);
}

// Without upTo each step lasts `base`. With it, each step draws its own length, never shorter than
// the set rate apart from the floor, and with short lengths favoured.
double ChordwickProcessor::stepInterval (double base) noexcept
{
    const auto& a = animParams();
    if (! a.upTo->get())
        return base;
    const double b0 = animationInterval();
    const double floor = juce::jmax (64.0, (double) blockSize + 1.0);
    if (a.sync->get())
    {
        const double u = subdivisionBeats[juce::jlimit (0, 8, a.rate->get())];
        // Each table length at least as long as the set one is weighted by u / length. For a
        // quarter (u = 1) the lengths 4, 2 and 1 weigh 0.25, 0.5 and 1, so of the total 1.75 the
        // quarter is drawn 4 times in 7, the half 2 and the whole 1.
        double total = 0.0;
        for (double length : subdivisionBeats)
            if (length >= u - 1.0e-9)
                total += u / length;
        double w = random.nextDouble() * total;
        for (double length : subdivisionBeats)
        {
            if (length < u - 1.0e-9)
                continue;
            w -= u / length;
            if (w <= 0.0)
                return juce::jmax (floor, b0 * (length / u));
        }
        // Reached only when rounding leaves w just above zero after the last candidate.
        return b0;
    }
    const double f = random.nextFloat();
    // Squaring f leans the draw towards short steps: the factor runs from 1 to just under 4, but f
    // = 0.5 gives only 1.75.
    return juce::jmax (floor, b0 * (1.0 + 3.0 * f * f));
}

// Lifetimes are counted in whole blocks: a note ends at the start of the first block in which its
// count reaches zero or less, so its real length is rounded to block boundaries.
void ChordwickProcessor::tickCloudNotes (int samples) noexcept
{
    cloudNotes.filter (
        [&] (CloudNote& c) {
            c.samplesLeft -= samples;
            return c.samplesLeft > 0;
        },
        [&] (const CloudNote& c) { sendOff (c.channelIndex + 1, c.note, 0); });
}

// Must run once per block, because both countdowns subtract a full blockSize. Cloud notes are aged
// before the voices step, so expired ones make room under maxCloudNotes and notes started now do
// not lose a block of their life at once.
void ChordwickProcessor::runAnimations() noexcept
{
    const double base = animationInterval();
    tickCloudNotes (blockSize);
    for (int key = 0; key < keyCount; ++key)
    {
        auto& voice = animVoices[(size_t) key];
        if (! voice.active)
            continue;
        voice.samplesToNextStep -= blockSize;
        // The interval is added to the counter instead of replacing it, so an overshoot carries
        // into the next step and the rhythm does not drift. With a block of 512 and steps of 64 a
        // voice steps eight times; the limit of 32 bounds the work per block, and any remainder
        // stays in the counter.
        for (int i = 0; i < 32 && voice.samplesToNextStep <= 0.0; ++i)
        {
            voice.samplesToNextStep += stepInterval (base);
            stepVoice (key, voice);
        }
    }
}

// Delays the note by 0 to window - 1 samples, held inside the block, and shifts its velocity by up
// to spread either way: 120 with a spread of 10 gives 110 to 127. The lower limit is 1 because a
// MIDI note-on of velocity 0 means note-off. Callers use the result to decide whether the note
// belongs in a sounding list.
bool ChordwickProcessor::humanizedOn (int channel, int note, int velocity) noexcept
{
    const int d = now.window > 0 ? random.nextInt (now.window) : 0;
    const int offset = now.spread > 0 ? random.nextInt (2 * now.spread + 1) - now.spread : 0;
    return sendOn (channel, note, juce::jlimit (1, 127, velocity + offset), juce::jmin (d, blockSize - 1));
}

// Advances one voice by one step. For kinds 1 to 3, voice.sounding is the record of which notes
// need a note-off later, so it has to follow what was sent.
void ChordwickProcessor::stepVoice (int key, AnimVoice& voice) noexcept
{
    // A key packs channel and note as channelIndex * 128 + note: key 300 is channel index 2, note
    // 44, and goes out on channel 3.
    const int channel = juce::jlimit (0, 15, key / 128) + 1;
    const ScaleContext context { root->get(), juce::jlimit (0, scaleCount - 1, scale->get()) };
    switch (now.kind)
    {
        case 1:
        {
            if (voice.chord.empty())
                return;
            // Counts through chord.size + 1 positions, so a three-note chord goes 1, 2, 3, 0. The
            // inversion is applied to a copy; voice.chord stays the base, and steps do not pile up
            // on one another.
            voice.revoiceStep = (voice.revoiceStep + 1) % (voice.chord.size + 1);
            inversionScratch = voice.chord;
            applyInversion (inversionScratch, voice.revoiceStep);
            for (int x : voice.sounding)
                sendOff (channel, x, 0);
            voice.sounding.clear();
            for (int x : inversionScratch)
                if (humanizedOn (channel, x, voice.velocity))
                    voice.sounding.add (x);
            return;
        }
        case 2:
        {
            if (now.mode != 1 || voice.chord.empty())
                return;
            // A wanderprob of 0 gives 10 percent and 9 gives 100. A note that passes still stays
            // put one time in three, when u is 1.
            const int threshold = 10 * wanderprob->get() + 10;
            const int most = wandermax->get() + 1;
            for (int i = 0; i < voice.chord.size; ++i)
            {
                if (random.nextInt (100) >= threshold)
                    continue;
                const int u = random.nextInt (3);
                if (u == 1)
                    continue;
                // The offset counts scale steps from the chord's own note, not from the last
                // pitch, so a note cannot stray further than `most` steps. At the limit a further
                // outward draw gives the same pitch and is skipped below without a retrigger.
                const int o = juce::jlimit (-most, most, voice.wanderOffsets[i] + (u == 0 ? -1 : 1));
                const int x = clampNote (context.scaleStep (voice.chord[i], o));
                // The sounding list may be shorter when a flood dropped notes.
                if (i >= voice.sounding.size || x == voice.sounding[i])
                    continue;
                sendOff (channel, voice.sounding[i], 0);
                humanizedOn (channel, x, voice.velocity);
                voice.sounding.notes[(size_t) i] = x;
                voice.wanderOffsets.notes[(size_t) i] = o;
            }
            return;
        }
        case 3:
        {
            if (now.mode != 1)
                return;
            // With seven scale degrees the step runs 1 to 13 and then returns to 0, the voice's
            // own note.
            voice.driftStep = (voice.driftStep + 1) % (2 * scaleDegrees[context.scale]);
            const int r = clampNote (context.scaleStep (voice.note, voice.driftStep));
            // Clamping to 0..127 can land on a note outside the scale. The previous chord then
            // keeps sounding, though the step has been counted.
            if (! context.isInScale (r))
                return;
            buildChord (r, chordScratch);
            for (int x : voice.sounding)
                sendOff (channel, x, 0);
            voice.sounding.clear();
            for (int x : chordScratch)
                if (humanizedOn (channel, x, voice.velocity))
                    voice.sounding.add (x);
            return;
        }
        case 4: stepCloud (key, voice); return;
        case 5: stepCluster (key, voice); return;
        default: return;
    }
}

// Starts up to density + 1 short notes for the key. They are kept in cloudNotes, which all keys
// share, and not in voice.sounding; tickCloudNotes ends them.
void ChordwickProcessor::stepCloud (int key, AnimVoice& voice) noexcept
{
    if (cloudNotes.size >= maxCloudNotes)
        return;
    const auto& a = animParams();
    const int c = juce::jlimit (0, 15, key / 128);
    const int wanted = a.density->get() + 1;
    const int low = velocityStep (a.velMin->get());
    // A maximum below the minimum collapses to the minimum alone (range 1). Steps 4 and 6 give 48
    // to 80, a range of 33.
    const int range = juce::jmax (low, velocityStep (a.velMax->get())) - low + 1;
    const float decayMs = std::isfinite (a.decay->get()) ? a.decay->get() : 200.0f;
    const int decay = (int) (std::round ((double) decayMs) * sampleRate / 1000.0);
    const ScaleContext context { root->get(), juce::jlimit (0, scaleCount - 1, scale->get()) };

    for (int started = 0; started < wanted && cloudNotes.size < maxCloudNotes; ++started)
    {
        int x;
        if (now.mode == 1)
        {
            const int s = a.spread->get() + 1;
            x = context.scaleStep (voice.note, random.nextInt (2 * s + 1) - s);
        }
        else
        {
            // The pool is the key's note alone when the chord is empty: the
            // draw is made all the same.
            const int pick = random.nextInt (voice.chord.empty() ? 1 : voice.chord.size);
            x = voice.chord.empty() ? voice.note : voice.chord[pick];
            if (const int o = a.octave->get(); o > 0)
                x += 12 * (random.nextInt (2 * o + 1) - o);
        }
        x = clampNote (x);
        const int velocity = juce::jlimit (1, 127, low + (range >= 2 ? random.nextInt (range) : 0));
        // Varies the length by about an eighth either way. A decay of 9600 samples gives j = 2400,
        // so the note lasts 8400 to 10799 samples.
        const int j = juce::jmax (1, decay / 4);
        const int r = random.nextInt (j);
        // The record keeps x before `sounded` is applied: tickCloudNotes hands that number to
        // sendOff, and moveForGlobalTranspose adds the transposition itself. A note that was not
        // sent gets no record, hence no note-off.
        if (sendOnAt (c + 1, sounded (x), velocity, 0))
            cloudNotes.push ({ key, c, x, decay + r - j / 2 });
    }
}

// Fills `out` in ascending order and returns the count. The octave bounds may come in either
// order: 4 and 3 cover notes 36 to 59. In mode 1 the scale decides; otherwise a note must share
// its pitch class with the key's note or a chord note, so 60, 64, 67 give 36, 40, 43, 48, 52, 55
// there. `out` needs room for 128 entries.
int ChordwickProcessor::clusterCandidates (int a, int b, int note, const ChordNotes& chord, int* out) const noexcept
{
    const int lo = clampNote (12 * juce::jmin (a, b));
    const int hi = clampNote (12 * juce::jmax (a, b) + 11);
    const ScaleContext context { root->get(), juce::jlimit (0, scaleCount - 1, scale->get()) };
    int n = 0;
    for (int x = lo; x <= hi; ++x)
    {
        bool qualifies;
        if (mode->get() == 1)
            qualifies = context.isInScale (x);
        else
        {
            qualifies = x % 12 == note % 12;
            for (int y : chord)
                qualifies = qualifies || x % 12 == y % 12;
        }
        if (qualifies)
            out[n++] = x;
    }
    return n;
}

void ChordwickProcessor::playClusterNotes (int key, int channelIndex, const int* candidates, int n, int count,
                                           int low, int range, int decay) noexcept
{
    if (count <= 0 || n <= 0)
        return;
    count = juce::jmin (count, n);
    // Holds a partial shuffle, so n must not exceed 128. Each pass swaps a random entry from the
    // unpicked part into place i, so no candidate is picked twice in one call. As count is at most
    // n, n - i is at least 1 and the draw has a valid bound.
    int order[128];
    for (int i = 0; i < n; ++i)
        order[i] = i;
    for (int i = 0; i < count; ++i)
    {
        if (cloudNotes.size >= maxCloudNotes)
            return;
        const int j = i + random.nextInt (n - i);
        std::swap (order[i], order[j]);
        const int x = candidates[order[i]];
        const int velocity = juce::jlimit (1, 127, low + (range >= 2 ? random.nextInt (range) : 0));
        const int j8 = juce::jmax (1, decay / 8);
        const int r = random.nextInt (j8);
        if (sendOnAt (channelIndex + 1, sounded (x), velocity, 0))
            cloudNotes.push ({ key, channelIndex, x, juce::jmax (1, decay + r - j8 / 2) });
    }
}

void ChordwickProcessor::stepCluster (int key, AnimVoice& voice) noexcept
{
    const auto& k = cluster[mode->get() == 1 ? 0 : 1];
    const int c = juce::jlimit (0, 15, key / 128);
    const int low = velocityStep (k.velMin->get());
    const int range = juce::jmax (low, velocityStep (k.velMax->get())) - low + 1;
    const float decayMs = std::isfinite (k.decay->get()) ? k.decay->get() : 2000.0f;
    const int decay = juce::jmax (1, (int) ((double) decayMs * sampleRate / 1000.0));

    // Comes before the new notes are added: they are filed under the same key, so ending the key's
    // notes afterwards would cut them off too.
    endCloudNotesOf (key, 0);
    int candidates[128];
    int n = clusterCandidates (k.lowStart->get(), k.lowEnd->get(), voice.note, voice.chord, candidates);
    playClusterNotes (key, c, candidates, n, k.lowNotes->get(), low, range, decay);
    n = clusterCandidates (k.highStart->get(), k.highEnd->get(), voice.note, voice.chord, candidates);
    playClusterNotes (key, c, candidates, n, k.highNotes->get(), low, range, decay);
}

//==============================================================================
// Every note-off goes out before any note-on: moving key 60 and its added 62
// up a tone must not end the 62 it has just started.
void ChordwickProcessor::moveForGlobalTranspose (int from, int to) noexcept
{
    // Both pitches are clamped before they are compared. Note 126 moved from +2 to +5 is 127 both
    // times, so it is left sounding without a retrigger.
    auto pitchAt = [] (int x, int t) { return clampNote (x + t); };
    bool listDone[keyCount];
    for (int phase = 0; phase < 2; ++phase)
    {
        auto move = [&] (int channel, int x, int velocity) {
            if (pitchAt (x, from) == pitchAt (x, to))
                return;
            if (phase == 0)
                sendOffAt (channel, pitchAt (x, from), 0);
            else
                sendOnAt (channel, pitchAt (x, to), velocity, 0);
        };
        // Reset for each phase, since the note-on pass must visit the same lists as the note-off
        // pass.
        std::fill (std::begin (listDone), std::end (listDone), false);
        for (int u = 0; u < 16; ++u)
        {
            for (int v = 0; v < 128; ++v)
            {
                const int key = keyOf (u, v);
                const int w = inputVelocity[(size_t) key];
                if (w < 0 || swallowed[(size_t) key])
                    continue;
                const int s = substituteNote[(size_t) key] >= 0 ? substituteNote[(size_t) key] : v;
                if (inputSent[(size_t) key])
                    move (u + 1, s, w);
                // Keys on one channel that sound the same note share one generated list. It is
                // moved once, at the velocity of the first such key; the keys' own notes above are
                // moved for each key.
                const int ks = keyOf (u, s);
                if (listDone[ks])
                    continue;
                listDone[ks] = true;
                for (int x : generatedNotes[(size_t) ks])
                    move (u + 1, x, w);
            }
            if (activeVoices > 0)
                for (int key = u * 128; key < (u + 1) * 128; ++key)
                    if (const auto& voice = animVoices[(size_t) key]; voice.active)
                        for (int x : voice.sounding)
                            move (u + 1, x, voice.velocity);
            // A cloud record holds no velocity, so the moved note restarts at 64. Its remaining
            // life and stored note stay as they are.
            for (int i = 0; i < cloudNotes.size; ++i)
                if (const auto& c = cloudNotes.records[(size_t) i]; c.channelIndex == u)
                    move (u + 1, c.note, 64);
        }
    }
    lastGlobalTranspose = to;
}

// Ends the notes built under the old scale transposition and builds them again. With kind 0 these
// are the held keys' generated lists; otherwise they are the animation voices' chords, with the
// cloud notes ended and not restarted. Both branches send all note-offs first, so a note shared by
// two keys is not cut just after it restarts.
void ChordwickProcessor::rebuildForScaleTranspose() noexcept
{
    if (now.kind == 0)
    {
        bool rebuilt[keyCount];
        std::fill (std::begin (rebuilt), std::end (rebuilt), false);
        for (int phase = 0; phase < 2; ++phase)
            for (int key = 0; key < keyCount; ++key)
            {
                if (inputVelocity[(size_t) key] < 0 || swallowed[(size_t) key])
                    continue;
                const int u = key / 128, v = key % 128;
                const int s = substituteNote[(size_t) key] >= 0 ? substituteNote[(size_t) key] : v;
                auto& list = generatedNotes[(size_t) keyOf (u, s)];
                if (phase == 0)
                {
                    for (int x : list)
                        sendOff (u + 1, x, 0);
                    list.clear();
                    continue;
                }
                // Two keys on one sounding note share the list: built once.
                if (rebuilt[keyOf (u, s)])
                    continue;
                rebuilt[keyOf (u, s)] = true;
                // Keys that sound their scale-transposed number are built on
                // their own number, as at their note-on, not moved twice.
                buildChord (chordRoot[(size_t) key], chordScratch);
                for (int x : chordScratch)
                    if (sendOn (u + 1, x, inputVelocity[(size_t) key], 0))
                        list.add (x);
            }
    }
    else
    {
        for (int key = 0; key < keyCount && activeVoices > 0; ++key)
            if (const auto& voice = animVoices[(size_t) key]; voice.active)
                for (int x : voice.sounding)
                    sendOff (juce::jlimit (0, 15, key / 128) + 1, x, 0);
        // Keeping nothing makes the filter pass each record to the note-off callback and empty the
        // list.
        cloudNotes.filter ([] (const CloudNote&) { return false; },
                           [&] (const CloudNote& c) { sendOff (c.channelIndex + 1, c.note, 0); });
        for (int key = 0; key < keyCount && activeVoices > 0; ++key)
        {
            auto& voice = animVoices[(size_t) key];
            if (! voice.active)
                continue;
            buildChord (voice.buildNote, chordScratch);
            voice.sounding.clear();
            for (int x : chordScratch)
                if (sendOn (juce::jlimit (0, 15, key / 128) + 1, x, voice.velocity, 0))
                    voice.sounding.add (x);
            // Offsets and step counters refer to the old chord, so they restart with the new one.
            // The offsets take the chord's size because the wandering step indexes both lists
            // together.
            voice.chord = chordScratch;
            voice.wanderOffsets.size = chordScratch.size;
            std::fill (voice.wanderOffsets.begin(), voice.wanderOffsets.end(), 0);
            voice.revoiceStep = voice.driftStep = 0;
        }
    }
    pendingNoteOns.clear();
    lastScaleTranspose = scaletranspose->get();
}
} // namespace brvl_chordwick
