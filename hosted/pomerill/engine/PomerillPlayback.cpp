// The block: transport words, live keys and recording, the pattern and
// playlist scheduler, automation and the inner patch's run. Audio thread;
// every table is a fixed array of the processor.

#include "hosted/pomerill/engine/PomerillProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brvl_pomerill
{
// Queues one event for the slot's note feed, at a sample offset within the block. A slot outside 1
// to 99, or one that has no feed, drops the event.
void PomerillProcessor::pushNoteEvent (int slot, int offset, int note, float velocity, bool on) noexcept
{
    if (slot < 1 || slot > 99)
        return;
    if (auto* feed = feeds[(size_t) slot].load (std::memory_order_acquire))
        feed->push ({ offset, juce::jlimit (0, 127, note), velocity, on });
}

// Ends the notes the scheduler started. Keys played live are kept apart in `held` and are not
// touched here, so they sound on through a loop point or a transport command.
void PomerillProcessor::allNotesOff (int offset) noexcept
{
    for (int i = 0; i < numActiveNotes; ++i)
        pushNoteEvent (activeNotes[i].slot, offset, activeNotes[i].note, 0.0f, false);
    numActiveNotes = 0;
}

// Plays every repetition of one note that starts in [from, to) and before the clip's end. Both
// ends are half-open, so a note on the border of two ranges sounds once, in the later one.
void PomerillProcessor::playNote (const Note& n, int slot, double L, double clipStart, double clipEnd, double offset,
                                  double from, double to, double beatsPerSample, int first) noexcept
{
    double s = n.start - offset;
    // A note the offset has cut off moves to its next repetition: start 1, offset 2 and L = 4 give
    // -1, which becomes 3 beats into the clip.
    if (s < 0.0)
        s += std::ceil (-s / L) * L;
    const double t0 = clipStart + s;
    // k is the first repetition not before `from`: with t0 = 1, L = 4 and from = 8 it is 2, so the
    // note sounds at 9. The small allowance keeps rounding from skipping a repetition that falls
    // right on `from`; one that lands early is dropped inside the loop.
    const double k = std::ceil ((from - t0) / L - 1.0e-9);
    for (double o = t0 + juce::jmax (k, 0.0) * L; o < to && o < clipEnd; o += L)
    {
        if (o < from)
            continue;
        // The limit is applied before the conversion to int, which would be undefined for a value
        // out of its range.
        const double samples = juce::jlimit (0.0, 1048576.0, std::trunc ((o - from) / beatsPerSample));
        pushNoteEvent (slot, first + (int) samples, n.note, n.velocity, true);
        // The note ends with the clip if that comes first. A length of zero still lasts 0.01
        // beats, so its end comes after its start.
        if (numActiveNotes < maxActiveNotes)
            activeNotes[numActiveNotes++] = { slot, n.note, juce::jmin (clipEnd, o + juce::jmax (n.length, 0.01)) };
    }
}

// Plays the notes of one pattern, as held by one clip, that start in [from, to). A sorted index
// narrows the choice to a few notes where it can; otherwise every note is tried. Lengths under a
// quarter of a beat count as a quarter, which also keeps L from being zero.
void PomerillProcessor::schedulePattern (const Pattern& p, const PatternIndex* index, double clipStart, double clipEnd,
                                         double offset, double from, double to, double beatsPerSample,
                                         int first) noexcept
{
    const double L = juce::jmax (0.25, p.length);
    // A note sounds at clipStart + (start - offset) + j * L, so the notes of
    // [from, to) are those whose start lies in the span moved by
    // offset - clipStart, taken modulo L. The span is widened by far more than
    // the rounding of those sums; each note found is then played by the same
    // arithmetic as the walk of every note, in the pattern's order, so the
    // events are the walk's to the bit.
    const double lo = juce::jmax (from, clipStart) - clipStart + offset;
    const double hi = juce::jmin (to, clipEnd) - clipStart + offset;
    const double margin = 1.0e-6 + 1.0e-12 * (std::abs (clipStart) + std::abs (offset) + std::abs (to));
    const double width = hi - lo + 2.0 * margin;
    auto& plan = *live;
    // The index serves only if it was made for this length, fits the tables and the span is
    // shorter than the pattern. A span of a whole pattern or more can reach a note more than once,
    // and the comparisons are negated so that NaN also takes the full walk.
    if (scanEverything || index == nullptr || ! index->usable || ! (index->length == p.length) || index->notes.size() > plan.picked.size()
        || ! (width < L) || index->notes.size() > p.notes.size())
    {
        // A note at or past the pattern's end is silent: in a pattern of 4 beats, one that starts
        // at 4 does not play.
        for (auto& n : p.notes)
            if (n.start < L)
                playNote (n, p.slot, L, clipStart, clipEnd, offset, from, to, beatsPerSample, first);
        return;
    }

    const double w0 = lo - margin;
    // Brings the span's start into the pattern, from 0 up to L.
    const double a = w0 - std::floor (w0 / L) * L;
    const auto* starts = index->starts.data();
    const auto count = index->starts.size();
    int* picked = plan.picked.data();
    size_t numPicked = 0;
    // The span may run over the pattern's end, so it is looked up at three positions. With L = 4,
    // a = 3.9 and a width of 0.2, the unshifted turn finds 3.9 to 4 and the turn by -L finds 0 to
    // 0.1. The turn by +L matters when rounding has left a just below zero.
    for (const double shift : { -L, 0.0, L })
    {
        const double b0 = juce::jmax (0.0, a + shift), b1 = juce::jmin (L, a + shift + width);
        if (! (b1 > b0))
            continue;
        // As the width is less than L, the three spans do not meet and a note is picked once, so
        // `picked` needs no more room than the index has notes.
        for (auto i = (size_t) (std::lower_bound (starts, starts + count, b0) - starts); i < count && starts[i] < b1; ++i)
            picked[numPicked++] = index->notes[i];
    }
    std::sort (picked, picked + numPicked);
    for (size_t k = 0; k < numPicked; ++k)
        playNote (p.notes[(size_t) picked[k]], p.slot, L, clipStart, clipEnd, offset, from, to, beatsPerSample, first);
}

// Starts the notes of [from, to), then ends those whose time has come. `first` is the sample at
// which the range begins and `count` its length in samples. processBlock calls this once a block,
// and once more for each wrap of the loop.
void PomerillProcessor::scheduleRange (const Song& s, double from, double to, double beatsPerSample, int first,
                                       int count) noexcept
{
    const auto indexOf = [this] (int pattern) { return live->patternIndex[(size_t) pattern].get(); };
    if (playMode.load (std::memory_order_relaxed) == 1)
    {
        // Pattern mode treats the selected pattern as a single clip that starts at beat 0.
        const int n = juce::jlimit (1, 99, selectedPattern.load());
        const auto& p = s.patterns[(size_t) n];
        schedulePattern (p, indexOf (n), 0.0, p.length, 0.0, from, to, beatsPerSample, first);
    }
    else
    {
        // A clip with a sample number of 1 or more belongs to renderAudioClips and is passed over
        // here.
        const auto plays = [] (const Clip& c) { return c.sample <= 0 && c.pattern >= 0 && c.pattern <= 99; };
        const auto schedule = [&] (const Clip& c) {
            schedulePattern (s.patterns[(size_t) c.pattern], indexOf (c.pattern), c.start, c.start + c.length, c.offset,
                             from, to, beatsPerSample, first);
        };
        auto& plan = *live;
        bool done = false;
        // Between two edges of the clips the same clips hold every point, so
        // a range inside such a span meets the clips that hold its start. The
        // list of the span is renewed when a range starts outside it; a range
        // across an edge walks every clip.
        if (! scanEverything && plan.clipsSounding.size() == s.clips.size() && to > from)
        {
            if (! (plan.clipsFrom <= from && from < plan.clipsTo))
            {
                const auto& edges = plan.clipEdges;
                // Looking for the first edge strictly after `from` puts a range that starts on an
                // edge into the span beginning there: with edges 0, 4 and 8, from = 4 gives the
                // span 4 to 8. Outside the first and last edge the span is endless.
                const auto next = std::upper_bound (edges.begin(), edges.end(), from);
                plan.clipsTo = next == edges.end() ? std::numeric_limits<double>::infinity() : *next;
                plan.clipsFrom = next == edges.begin() ? -std::numeric_limits<double>::infinity() : *(next - 1);
                plan.numClipsSounding = 0;
                for (size_t i = 0; i < s.clips.size(); ++i)
                {
                    const auto& c = s.clips[i];
                    if (plays (c) && c.start <= from && from < c.start + c.length)
                        plan.clipsSounding[(size_t) plan.numClipsSounding++] = (int) i;
                }
            }
            if (to <= plan.clipsTo)
            {
                for (int k = 0; k < plan.numClipsSounding; ++k)
                    schedule (s.clips[(size_t) plan.clipsSounding[(size_t) k]]);
                done = true;
            }
        }
        if (! done)
            for (auto& c : s.clips)
                if (plays (c) && to > c.start && from < c.start + c.length)
                    schedule (c);
    }
    // This runs after the starts, so a short note can begin and end within one range. A note
    // ending exactly at `to` waits for the next call.
    for (int i = 0; i < numActiveNotes;)
    {
        auto& a = activeNotes[i];
        if (to > a.end)
        {
            // The end is placed one sample after the truncated position, so that it follows a
            // start at the same sample: 10.4 samples into the range gives 11. The limit keeps it
            // inside the range's samples.
            const int off = first + juce::jlimit (0, juce::jmax (0, count - 1), (int) std::trunc ((a.end - from) / beatsPerSample) + 1);
            pushNoteEvent (a.slot, off, a.note, 0.0f, false);
            // The last entry fills the gap and i stays where it is, so the moved entry is looked
            // at next.
            a = activeNotes[--numActiveNotes];
            continue;
        }
        ++i;
    }
}

// Sets each automated parameter once a block, to its value at the block's start. Targets are
// matched to clips by position, so nothing is applied when the two lists differ in length.
void PomerillProcessor::applyAutomation (const Song& s, double pos) noexcept
{
    auto& plan = *live;
    const auto& targets = plan.targets;
    if (targets.size() != s.autos.size())
        return;
    // The test for a length above zero also guards the division in `apply`, which runs only for
    // clips that pass here.
    const auto sounds = [&] (size_t i) {
        const auto& clip = s.autos[i];
        return clip.start <= pos && pos < clip.start + clip.length && clip.length > 0.0;
    };
    const auto apply = [&] (size_t i) {
        const auto& clip = s.autos[i];
        const float x = (float) ((pos - clip.start) / clip.length);
        const float v = i < plan.autoCurveSorted.size() && plan.autoCurveSorted[i] != 0 ? evaluateSortedCurve (clip.points, x)
                                                                                         : evaluateCurve (clip.points, x);
        const auto& t = targets[i];
        if (t.hostedParam != nullptr)
        {
            // Listeners may not be called on this thread, so a flag is left for the timer on the
            // message thread. The flag is found by the clip's position, which limits it to the
            // first maxToldTargets clips.
            t.hostedParam->setValue (v);
            if (i < (size_t) maxToldTargets)
                hostedMoved[i].store (true, std::memory_order_release);
        }
        else if (t.module != nullptr && t.param >= 0 && t.param < t.module->getNumParams())
        {
            // The curve's 0 to 1 is spread by ratio on a logarithmic parameter: from 20 to 20000,
            // a half gives about 632. buildAutoTargets sets `log` only for a minimum above zero,
            // so the division has a valid base.
            const float value = t.log ? t.min * std::pow (t.max / t.min, v) : t.min + (t.max - t.min) * v;
            if (std::isfinite (value))
                t.module->knobs[(size_t) t.param] = value;
        }
    };

    if (scanEverything || plan.active.size() != s.autos.size())
    {
        for (size_t i = 0; i < s.autos.size(); ++i)
            if (sounds (i))
                apply (i);
        return;
    }
    // The active list is kept for as long as the position stays between two edges. It is filled in
    // song order, so when two clips drive the same parameter the later one wins, as it does in the
    // full walk.
    if (! (plan.activeFrom <= pos && pos < plan.activeTo))
    {
        const auto& edges = plan.autoEdges;
        const auto next = std::upper_bound (edges.begin(), edges.end(), pos);
        plan.activeTo = next == edges.end() ? std::numeric_limits<double>::infinity() : *next;
        plan.activeFrom = next == edges.begin() ? -std::numeric_limits<double>::infinity() : *(next - 1);
        plan.numActive = 0;
        for (size_t i = 0; i < s.autos.size(); ++i)
            if (sounds (i))
                plan.active[(size_t) plan.numActive++] = (int) i;
    }
    for (int k = 0; k < plan.numActive; ++k)
        apply ((size_t) plan.active[(size_t) k]);
}

// Handles one message of the live input at sample c: records it when armed, then plays it through
// the keys' slot. Messages other than notes and the two controllers that silence them go no
// further.
void PomerillProcessor::handleLiveMessage (const juce::MidiMessage& msg, int c, bool armed, double loopLength,
                                           double beatsPerSample) noexcept
{
    const bool on = msg.isNoteOn();
    const bool off = msg.isNoteOff();
    if (armed && (on || off))
    {
        const int n = msg.getNoteNumber();
        // songPos still holds the block's start here, because processBlock moves it on only after
        // the live input. In a loop of 4 beats, 0.2 beats after 3.9 is recorded as 0.1.
        const double position = std::fmod (c * beatsPerSample + songPos.load(), loopLength);
        if (on)
        {
            startMark[n] = position;
            startVelocity[n] = msg.getVelocity() / 127.0f;
        }
        else if (startMark[n] >= 0.0)
        {
            // A key held across the loop point is released at a smaller position than it was
            // pressed: from 3.5 to 0.5 in a loop of 4 gives -3, and so a length of 1.
            double length = position - startMark[n];
            if (length <= 0.0)
                length += loopLength;
            const int w = ringWrite.load (std::memory_order_relaxed);
            // One place in the ring stays empty to tell full from empty. A full ring drops the new
            // note, because the entry at ringRead may still be being read. The index is stored
            // after the entry, so that mergeRecordedNotes sees the entry complete.
            const int next = (w + 1) % recordRingSize;
            if (next != ringRead.load (std::memory_order_acquire))
            {
                ring[w] = { startMark[n], length, n, startVelocity[n] };
                ringWrite.store (next, std::memory_order_release);
            }
            startMark[n] = -1.0;
        }
    }
    if (on)
    {
        pushNoteEvent (liveSlot, c, msg.getNoteNumber(), msg.getVelocity() / 127.0f, true);
        held[liveSlot][msg.getNoteNumber()] = true;
    }
    else if (off)
    {
        pushNoteEvent (liveSlot, c, msg.getNoteNumber(), 0.0f, false);
        held[liveSlot][msg.getNoteNumber()] = false;
    }
    else if (msg.isController() && (msg.getControllerNumber() == 123 || msg.getControllerNumber() == 120))
    {
        // Controllers 120 and 123 become a separate note-off for every key still held; the
        // exchange clears the mark at the same time, so no key is released twice.
        for (int n = 0; n < 128; ++n)
            if (std::exchange (held[liveSlot][n], false))
                pushNoteEvent (liveSlot, c, n, 0.0f, false);
    }
}

// The order is fixed: take the newest plan, empty the note queues, handle transport and live keys,
// schedule the song, sort the queues and then run the inner patch. Events pushed after the sort
// would miss this block.
void PomerillProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    // Other threads hold this lock while they take modules out. The block does not wait for them;
    // it gives silence and counts itself as skipped.
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        skippedBlocks.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    double tempo = 120.0;
    if (auto* ph = getPlayHead())
        if (auto pos = ph->getPosition())
            if (auto bpm = pos->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
                tempo = *bpm;
    hostTempo.store (tempo);
    // Beats per sample, the step used in all of the scheduling below.
    const double bps = tempo / 60.0 / sampleRate;

    // A new publication is taken here; the plan it replaces goes back to the
    // message thread, which frees it, so nothing is freed on this thread.
    adoptPendingPlan();
    // The plan owns the song, and `live` changes only in adoptPendingPlan, so the plain pointer
    // stays valid for the whole block.
    const Song* s = live->song.get();

    for (auto& f : feeds)
        if (auto* feed = f.load (std::memory_order_acquire))
            feed->clearQueue();

    // The exchange takes a command once. 1 plays the selected pattern, 3 stops, 2 plays the
    // playlist from its loop start when it has one, and 4 plays it from beat 0 without the loop.
    const int command = transportCommand.exchange (0);
    if (command >= 1 && command <= 4)
    {
        allNotesOff (0);
        if (command == 1)
        {
            playMode.store (1);
            songPos.store (0.0);
        }
        else if (command == 3)
        {
            playMode.store (0);
            songPos.store (0.0);
        }
        else
        {
            playMode.store (2);
            fromStart = command == 4;
            songPos.store (command == 2 && s != nullptr && s->hasLoop() ? s->loopStart : 0.0);
        }
    }

    const int ks = juce::jlimit (1, 99, keysSlot.load());
    // Held keys are released on the old slot before the change. Their own note-offs will go to the
    // new slot, so the old one would otherwise keep sounding.
    if (ks != liveSlot)
    {
        for (int n = 0; n < 128; ++n)
            if (std::exchange (held[liveSlot][n], false))
                pushNoteEvent (liveSlot, 0, n, 0.0f, false);
        liveSlot = ks;
    }

    // Recording runs only while a pattern plays. At other times the start marks are cleared, so a
    // key pressed in one take cannot be finished in a later one.
    const bool armed = recordEnabled.load() && playMode.load() == 1 && s != nullptr;
    double loopLength = 1.0;
    if (armed)
        loopLength = juce::jmax (0.25, s->patterns[(size_t) juce::jlimit (1, 99, selectedPattern.load())].length);
    else
        for (auto& m : startMark)
            m = -1.0;

    // Part MIDI plays as if added to the block's MIDI at sample 0: after the
    // events already there, before the later ones. It is not written into
    // the host's buffer, which could grow on this thread (and nothing reads
    // a workspace's MIDI after its block).
    PartMessage part[partMidiCapacity];
    const int partMessages = takePartMidi (part);
    bool partPlayed = partMessages == 0;
    const auto playPart = [&] {
        // A message that was cut when queued is skipped, as its stored size is greater than the
        // bytes kept.
        for (int i = 0; i < partMessages; ++i)
            if (part[i].size <= (int) sizeof (part[i].bytes))
                handleLiveMessage (juce::MidiMessage (part[i].bytes, part[i].size, 0.0), 0, armed, loopLength, bps);
        partPlayed = true;
    };
    for (const auto meta : midi)
    {
        if (! partPlayed && meta.samplePosition > 0)
            playPart();
        handleLiveMessage (meta.getMessage(), juce::jlimit (0, juce::jmax (0, numSamples - 1), meta.samplePosition),
                           armed, loopLength, bps);
    }
    if (! partPlayed)
        playPart();

    // Outside playlist mode the feeds must not go on pointing at the last block's audio. The range
    // passed here is not used, since renderAudioClips returns once the pointers are cleared.
    const int mode = playMode.load();
    if (s != nullptr && (mode != 2 || s->samples.empty()))
        renderAudioClips (*s, 0.0, 1.0, bps, numSamples, 0.0);

    if (mode != 0 && s != nullptr)
    {
        double L0 = 0.0, L1 = 0.0;
        if (mode == 1)
            L1 = juce::jmax (0.25, s->patterns[(size_t) juce::jlimit (1, 99, selectedPattern.load())].length);
        else if (! fromStart && s->hasLoop())
        {
            L0 = s->loopStart;
            L1 = s->loopEnd;
        }
        else
            L1 = live->songLength; // s->lengthBeats(), found when published
        const double span = juce::jmax (L1 - L0, 0.25);

        double pos = songPos.load();
        // A position outside the range, for example after the loop has changed, is folded back in:
        // 9 with a loop from 4 to 8 becomes 5. Positions before the loop, and ones that are not
        // finite, become its start.
        if (! (pos < L1) || pos < L0 || ! std::isfinite (pos))
            pos = std::fmod (juce::jmax (std::isfinite (pos) ? pos - L0 : 0.0, 0.0), span) + L0;
        // Kept because `pos` moves during scheduling, while automation is read at the block's
        // start.
        const double blockStart = pos;

        if (mode == 2 && ! s->samples.empty())
            renderAudioClips (*s, pos, L1, bps, numSamples, L0);

        // A loop shorter than the block wraps as often as it ends inside it.
        double end = pos + numSamples * bps;
        int first = 0;
        // Each turn plays up to the loop's end and carries the rest over. With a loop from 0 to 4,
        // pos = 3.99055, 0.0001 beats a sample and 512 samples, the first turn covers 94 samples,
        // the notes end there and the rest runs from 0 to 0.04175. The count of turns is limited
        // because k can be 0 just before the end.
        for (int turn = 0; turn <= numSamples; ++turn)
        {
            if (end <= L1 || L1 <= L0)
            {
                scheduleRange (*s, pos, end, bps, first, numSamples - first);
                pos = end;
                break;
            }
            const int count = numSamples - first;
            const int k = juce::jlimit (0, count - 1, (int) std::trunc ((L1 - pos) / bps));
            scheduleRange (*s, pos, L1, bps, first, k + 1);
            allNotesOff (first + k);
            end += L0 - L1;
            pos = L0;
            first += k;
        }
        songPos.store (pos);

        if (mode == 2)
            applyAutomation (*s, blockStart);
    }

    // Live keys, clips and note ends are pushed in turn rather than by time, so the queues are put
    // in order before the inner patch reads them.
    for (auto& f : feeds)
        if (auto* feed = f.load (std::memory_order_acquire))
            feed->sortQueue();

    inner->setPlayHead (getPlayHead());
    if (! buffer.hasBeenCleared())
        buffer.clear();
    // The inner patch gets no MIDI; its notes arrive through the feeds' queues.
    juce::MidiBuffer none;
    inner->processBlock (buffer, none);
    // Values the inner patch could not make finite never leave the workspace.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* d = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (d[i]))
                d[i] = 0.0f;
    }
}

// Moves the notes recorded by the audio thread into the selected pattern, on a grid of a quarter
// beat, and publishes them. With an empty ring it returns without publishing.
void PomerillProcessor::mergeRecordedNotes()
{
    const int r = ringRead.load (std::memory_order_relaxed);
    const int w = ringWrite.load (std::memory_order_acquire);
    if (r == w)
        return;
    auto& p = song.patterns[(size_t) juce::jlimit (1, 99, selectedPattern.load())];
    for (int i = r; i != w; i = (i + 1) % recordRingSize)
    {
        const auto& e = ring[i];
        // A start that rounds up to the pattern's end belongs to the next turn of the loop: 3.9 in
        // a pattern of 4 becomes 4 and then 0.
        double u = std::round (e.start / 0.25) * 0.25;
        if (! (u < p.length))
            u = 0.0;
        const double len = juce::jmax (0.25, std::round (e.length / 0.25) * 0.25);
        // A new take of the same key at the same place replaces the earlier note instead of
        // doubling it.
        p.notes.erase (std::remove_if (p.notes.begin(), p.notes.end(),
                                       [&] (const Note& n) { return n.note == e.note && std::abs (n.start - u) <= 0.01; }),
                       p.notes.end());
        p.notes.push_back ({ u, len, e.note, e.velocity });
    }
    // The read index moves on only after all entries are copied, because from then on the audio
    // thread may write over them.
    ringRead.store (w, std::memory_order_release);
    publishSong();
    ++changeCount;
}
} // namespace brvl_pomerill
