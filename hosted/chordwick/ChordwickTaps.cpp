// What the engine's final output feeds besides the MIDI port: the display's
// note mask, the audition tone and the recorder queue.

#include "hosted/chordwick/ChordwickProcessor.h"

#include <cmath>

namespace brvl_chordwick
{
namespace
{
// The audition is a guide tone: a dense cluster must not overload the patch
// it is wired into, so a block never peaks above this.
constexpr float auditionCeiling = 0.9f;
} // namespace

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
    if (previewEnabled.load (std::memory_order_relaxed) && audio.getNumChannels() > 0 && samples > 0)
    {
        previewWasOn = true;
        const double rate = 1.0 / (sampleRate * 0.005);
        const juce::uint64 mask[2] = { outputNoteMask[0].load (std::memory_order_relaxed),
                                       outputNoteMask[1].load (std::memory_order_relaxed) };
        auto* sum = audio.getWritePointer (0);
        for (int j = 0; j < 128; ++j)
        {
            const bool held = ((mask[j / 64] >> (j % 64)) & 1u) != 0;
            if (! held && previewLevel[j] <= 0.0)
            {
                previewGate[j] = false;
                previewPhase[j] = 0.0;
                continue;
            }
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
                sum[i] += (float) std::sin (previewPhase[j]) * (float) (velocity * 0.14 * previewLevel[j]);
                previewPhase[j] += increment;
            }
            if (previewPhase[j] != 0.0)
                previewPhase[j] = std::fmod (previewPhase[j], juce::MathConstants<double>::twoPi);
        }
        const float peak = audio.getMagnitude (0, 0, samples);
        if (peak > auditionCeiling)
            audio.applyGain (0, 0, samples, auditionCeiling / peak);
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
        {
            // Channel messages only: they fit a fixed record, and a system
            // byte written bare would break the file.
            const auto* d = metadata.data;
            if (metadata.numBytes < 1 || d[0] < 0x80 || d[0] > 0xEF)
                continue;
            const int size = juce::jmin (3, metadata.numBytes,
                                         juce::MidiMessage::getMessageLengthFromFirstByte (d[0]));
            if (recordFifo.getFreeSpace() < 1)
            {
                droppedEvents.fetch_add (1, std::memory_order_relaxed);
                continue;
            }
            int start1, size1, start2, size2;
            recordFifo.prepareToWrite (1, start1, size1, start2, size2);
            auto& slot = recordEvents[(size_t) (size1 > 0 ? start1 : start2)];
            slot.seconds = metadata.samplePosition / sampleRate + start;
            slot.size = size;
            slot.take = take;
            std::copy (d, d + size, slot.bytes);
            recordFifo.finishedWrite (1);
        }
        audioRecordTime = start + samples / sampleRate;
        if (recordTake.load (std::memory_order_acquire) == take)
            recordTime.store (audioRecordTime, std::memory_order_relaxed);
    }
}

void ChordwickProcessor::readRecordedEvents (std::vector<RecordedEvent>& events)
{
    const int take = recordTake.load (std::memory_order_acquire);
    int start1, size1, start2, size2;
    recordFifo.prepareToRead (recordFifo.getNumReady(), start1, size1, start2, size2);
    for (const auto [from, count] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
        for (int i = from; i < from + count; ++i)
            if (recordEvents[(size_t) i].take == take)
                events.push_back (recordEvents[(size_t) i]);
    recordFifo.finishedRead (size1 + size2);
}

void ChordwickProcessor::startRecording()
{
    // A take left running (an editor closed while recording) is ended and
    // its events thrown away, so the new take starts clean at 0 s.
    recording.store (false, std::memory_order_release);
    recordTake.fetch_add (1, std::memory_order_acq_rel);
    std::vector<RecordedEvent> stale;
    readRecordedEvents (stale);
    droppedEvents.store (0);
    recordTime.store (0.0);
    recording.store (true, std::memory_order_release);
}

void ChordwickProcessor::stopRecording (std::vector<RecordedEvent>& events)
{
    recording.store (false, std::memory_order_release);
    readRecordedEvents (events);
}
} // namespace brvl_chordwick
