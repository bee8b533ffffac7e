#pragma once

// Fixtures of the Gullwind tests: sound-file bytes, a bound on the address
// space a piece of work may add, and a driver that plays notes through the
// processor in blocks.

#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "ConditionWait.h"
#include "ResidentMemory.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <vector>

namespace gullwind_test
{
// The sound as a WAV (or FLAC) file of `channels` equal channels.
inline juce::MemoryBlock encodeSound (const std::vector<float>& samples, double rate, int channels = 1, bool flac = false)
{
    juce::MemoryBlock block;
    std::unique_ptr<juce::AudioFormat> format;
    if (flac)
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream, rate, (unsigned int) channels, 24, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }
    std::vector<const float*> channelPointers ((size_t) channels, samples.data());
    writer->writeFromFloatArrays (channelPointers.data(), channels, (int) samples.size());
    writer.reset();
    return block;
}

inline std::vector<float> sine (double frequency, double rate, int n, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * 3.14159265358979 * frequency * i / rate);
    return x;
}

// A 100-byte WAV file whose sound chunk claims 4 GB.
inline juce::MemoryBlock waveClaimingFourGigabytes()
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (92);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (48000);
    out.writeInt (96000);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) 0xfffffff0u);
    while (out.getDataSize() < 100)
        out.writeByte (0x11);
    return out.getMemoryBlock();
}

inline size_t mappedBytes()
{
    std::ifstream statm ("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * (size_t) sysconf (_SC_PAGESIZE);
}

// Runs `work` with the process allowed `headroom` more bytes of address space
// than it maps now, so work that would allocate more fails (a bad_alloc)
// instead of passing. The sanitizer's shadow memory does not allow a limit:
// there the work just runs.
inline void withAddressSpaceHeadroom (size_t headroom, const std::function<void()>& work)
{
    if (brimvale::test::underAddressSanitizer)
    {
        work();
        return;
    }
    rlimit old {};
    getrlimit (RLIMIT_AS, &old);
    rlimit limited = old;
    limited.rlim_cur = (rlim_t) (mappedBytes() + headroom);
    if (old.rlim_max != RLIM_INFINITY && limited.rlim_cur > old.rlim_max)
        limited.rlim_cur = old.rlim_max;
    setrlimit (RLIMIT_AS, &limited);
    try
    {
        work();
    }
    catch (...)
    {
        setrlimit (RLIMIT_AS, &old);
        throw;
    }
    setrlimit (RLIMIT_AS, &old);
}

// Plays through the processor in blocks; the events are (sample from the
// start of this run, message).
struct Player
{
    brvl_gullwind::GullwindAudioProcessor& processor;
    double rate = 48000.0;
    int block = 256;
    std::vector<float> left, right;

    void prepare() { processor.prepareToPlay (rate, block); }

    void run (int samples, std::vector<std::pair<int, juce::MidiMessage>> events = {})
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int start = 0; start < samples; start += block)
        {
            const int n = std::min (block, samples - start);
            buffer.setSize (2, n, false, false, true);
            midi.clear();
            for (const auto& e : events)
                if (e.first >= start && e.first < start + n)
                    midi.addEvent (e.second, e.first - start);
            processor.processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }
    }
};

inline void setParameter (brvl_gullwind::GullwindAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Waits until the waves the processor uses are built; false only when the
// builder has stopped for good.
inline bool waitForWaves (brvl_gullwind::GullwindAudioProcessor& p)
{
    return p.waveBank.waitForBuilds (brimvale::test::stoppedWorkerGuardMs);
}
} // namespace gullwind_test
