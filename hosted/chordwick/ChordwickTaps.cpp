// What the engine's final output feeds besides the MIDI port: the display's
// note mask, the audition tone and the recorder queue.

#include "hosted/chordwick/ChordwickProcessor.h"

#include <algorithm>
#include <cmath>

namespace brvl_chordwick
{
// Works on the finished outputBuffer without changing it. The events update the note mask and
// velocities first, because the audition tone reads both; the recorder then copies the same
// events.
void ChordwickProcessor::runTaps (juce::AudioBuffer<float>& audio) noexcept
{
    for (const auto metadata : outputBuffer)
    {
        const auto* d = metadata.data;
        if (metadata.numBytes < 3)
            continue;
        const int status = d[0] & 0xF0;
        const int note = d[1];
        if (note >= 128)
            continue;
        auto& word = outputNoteMask[note / 64];
        const auto bit = (juce::uint64) 1 << (note % 64);
        // A note-on with velocity 0 fails this test and reaches the branch that clears the bit,
        // since MIDI treats it as a note-off.
        if (status == 0x90 && d[2] > 0)
        {
            outputVelocity[note].store (d[2] / 127.0, std::memory_order_relaxed);
            word.fetch_or (bit, std::memory_order_relaxed);
        }
        else if (status == 0x80 || status == 0x90)
            word.fetch_and (~bit, std::memory_order_relaxed);
        else if (status == 0xB0 && (note == 123 || note == 120))
        {
            outputNoteMask[0].store (0, std::memory_order_relaxed);
            outputNoteMask[1].store (0, std::memory_order_relaxed);
        }
    }

    const int samples = audio.getNumSamples();
    if (previewEnabled.load (std::memory_order_relaxed))
    {
        // A block without samples or channels runs the notes' steps all the
        // same; it only has nowhere to add their tones.
        previewWasOn = true;
        // The level changes by this much per sample, so a full fade lasts 5 ms: at 44100 Hz the
        // step is 1 / 220.5. Without the ramp a tone would start and stop with a click.
        const double rate = 1.0 / (sampleRate * 0.005);
        const juce::uint64 mask[2] = { outputNoteMask[0].load (std::memory_order_relaxed),
                                       outputNoteMask[1].load (std::memory_order_relaxed) };
        auto* sum = audio.getNumChannels() > 0 ? audio.getWritePointer (0) : nullptr;
        for (int j = 0; j < 128; ++j)
        {
            const bool held = ((mask[j / 64] >> (j % 64)) & 1u) != 0;
            if (! held && previewLevel[j] <= 0.0)
            {
                previewGate[j] = false;
                previewPhase[j] = 0.0;
                continue;
            }
            // The gate is true while a note fades out. A note played again during its fade clears
            // the gate, and the level climbs from where it stood.
            previewGate[j] = ! held;
            const double increment = 440.0 * std::pow (2.0, (j - 69) / 12.0) * juce::MathConstants<double>::twoPi
                                     / sampleRate;
            const double velocity = outputVelocity[j].load (std::memory_order_relaxed);
            for (int i = 0; i < samples; ++i)
            {
                if (previewGate[j])
                {
                    previewLevel[j] -= rate;
                    if (previewLevel[j] <= 0.0)
                    {
                        previewLevel[j] = 0.0;
                        previewGate[j] = false;
                        previewPhase[j] = 0.0;
                        break;
                    }
                }
                else
                    previewLevel[j] = juce::jmin (1.0, previewLevel[j] + rate);
                // The factor 0.14 bounds each tone, so seven notes at full velocity and level add
                // up to at most 0.98.
                if (sum != nullptr)
                    sum[i] += (float) std::sin (previewPhase[j]) * (float) (velocity * 0.14 * previewLevel[j]);
                previewPhase[j] += increment;
            }
            // Wrapping keeps the phase small however long the note is held, so the sine keeps its
            // precision; whole turns leave the waveform unchanged.
            if (previewPhase[j] != 0.0)
                previewPhase[j] = std::fmod (previewPhase[j], juce::MathConstants<double>::twoPi);
        }
        // The buffer was silent: every channel carries the same tones.
        for (int ch = 1; ch < audio.getNumChannels(); ++ch)
            audio.copyFrom (ch, 0, audio, 0, 0, samples);
    }
    else if (previewWasOn)
    {
        for (int j = 0; j < 128; ++j)
        {
            previewLevel[j] = previewPhase[j] = 0.0;
            previewGate[j] = false;
            outputVelocity[j].store (0.0, std::memory_order_relaxed);
        }
        previewWasOn = false;
    }

    if (recording.load (std::memory_order_acquire))
    {
        const int take = recordTake.load (std::memory_order_acquire);
        // The audio thread restarts its own clock when it sees a new take number, so
        // startRecording() never touches audioRecordTime.
        if (take != audioTake)
        {
            audioTake = take;
            audioRecordTime = 0.0;
        }
        if (auto* head = getPlayHead())
            if (const auto position = head->getPosition())
            {
                const double bpm = position->getBpm().orFallback (120.0);
                if (bpm > 0.0 && std::isfinite (bpm))
                    recordBpm.store (bpm, std::memory_order_relaxed);
            }
        const double start = audioRecordTime;
        for (const auto metadata : outputBuffer)
            if (! recordEvent (metadata.data, metadata.numBytes, metadata.samplePosition,
                              metadata.samplePosition / sampleRate + start, take))
                droppedEvents.fetch_add (1, std::memory_order_relaxed);
        // The clock advances by the block's length even when no event was sent, so pauses keep
        // their length in the take.
        audioRecordTime = start + samples / sampleRate;
        // A take started during this block has its own time at 0; reading the number again keeps
        // the old take's clock from being shown for it.
        if (recordTake.load (std::memory_order_acquire) == take)
            recordTime.store (audioRecordTime, std::memory_order_relaxed);
    }
}

bool ChordwickProcessor::recordEvent (const juce::uint8* d, int size, int position, double seconds, int take) noexcept
{
    // System exclusive is kept whole. The other system messages are left
    // out: a Standard MIDI File has no place for them, and the writer would
    // put their bytes bare into the track, where a reader takes 0xFF for a
    // meta event and loses the rest of the file.
    if (size < 1 || d[0] < 0x80 || (d[0] > 0xEF && d[0] != 0xF0))
        return true;
    // A channel message is cut to the length its status byte implies, such as 2 bytes for a
    // program change. System exclusive keeps its full size and uses the byte queue only above 3
    // bytes, the room in a slot; the reader applies the same test.
    const int kept = d[0] == 0xF0 ? size : juce::jmin (3, size, juce::MidiMessage::getMessageLengthFromFirstByte (d[0]));
    const bool queued = kept > 3;
    // Both queues are checked before either is written, so a refused event leaves no bytes behind
    // without a slot.
    if (recordFifo.getFreeSpace() < 1 || (queued && recordSysExFifo.getFreeSpace() < kept))
        return false;
    if (queued)
    {
        int start1, size1, start2, size2;
        // The free space can wrap round the end of the ring, hence two runs: 10 bytes starting 6
        // before the end put 6 there and 4 at index 0.
        recordSysExFifo.prepareToWrite (size, start1, size1, start2, size2);
        std::copy (d, d + size1, recordSysExBytes.begin() + start1);
        std::copy (d + size1, d + size1 + size2, recordSysExBytes.begin() + start2);
        recordSysExFifo.finishedWrite (size1 + size2);
    }
    int start1, size1, start2, size2;
    recordFifo.prepareToWrite (1, start1, size1, start2, size2);
    auto& slot = recordEvents[(size_t) (size1 > 0 ? start1 : start2)];
    slot.seconds = seconds;
    slot.position = position;
    slot.size = kept;
    slot.take = take;
    if (! queued)
        std::copy (d, d + kept, slot.bytes);
    // The slot is published last, after its fields and any queued bytes, so a reader that sees it
    // also finds its bytes.
    recordFifo.finishedWrite (1);
    return true;
}

void ChordwickProcessor::readRecordedEvents (std::vector<RecordedEvent>& events)
{
    const int take = recordTake.load (std::memory_order_acquire);
    juce::MemoryBlock sysEx;
    int start1, size1, start2, size2;
    recordFifo.prepareToRead (recordFifo.getNumReady(), start1, size1, start2, size2);
    for (const auto& [from, count] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
        for (int i = from; i < from + count; ++i)
        {
            const auto& slot = recordEvents[(size_t) i];
            const juce::uint8* bytes = slot.bytes;
            if (slot.size > 3)
            {
                // Its bytes come next in the byte queue, whatever take it belongs to.
                int b1, n1, b2, n2;
                recordSysExFifo.prepareToRead (slot.size, b1, n1, b2, n2);
                sysEx.setSize ((size_t) slot.size);
                auto* out = static_cast<juce::uint8*> (sysEx.getData());
                std::copy_n (recordSysExBytes.begin() + b1, n1, out);
                std::copy_n (recordSysExBytes.begin() + b2, n2, out + n1);
                recordSysExFifo.finishedRead (n1 + n2);
                bytes = out;
            }
            if (slot.take == take)
                events.push_back ({ slot.seconds, juce::MidiMessage (bytes, slot.size, (double) slot.position) });
        }
    // The slots return to the writer only after the loop has copied them; released earlier, they
    // could be overwritten while being read.
    recordFifo.finishedRead (size1 + size2);
}

void ChordwickProcessor::startRecording()
{
    // A take left running (an editor closed while recording) is ended and
    // its events thrown away, so the new take starts clean at 0 s.
    recording.store (false, std::memory_order_release);
    // The number rises before the queue is read, so readRecordedEvents() finds the old events
    // belonging to another take and drops them while still freeing their room.
    recordTake.fetch_add (1, std::memory_order_acq_rel);
    std::vector<RecordedEvent> stale;
    readRecordedEvents (stale);
    droppedEvents.store (0);
    recordTime.store (0.0);
    // Raised after the counters are reset, so the resets cannot wipe what the first block of the
    // new take reports.
    recording.store (true, std::memory_order_release);
}

void ChordwickProcessor::stopRecording (std::vector<RecordedEvent>& events)
{
    // The take number stays as it is, so the waiting events still match it and are handed over.
    recording.store (false, std::memory_order_release);
    readRecordedEvents (events);
}
} // namespace brvl_chordwick
