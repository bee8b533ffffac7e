#pragma once

// What RillEQ's curves are made of: drawn tables of 128 points, wavetables of
// whole 2048-sample frames read from sound files or from the FLAC text of a
// saved state, the sync divisions the curve clocks run at, and the epoch
// scheme by which the audio thread reads a table that the message thread may
// replace at any time without either side waiting or the audio thread ever
// freeing it.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <vector>

namespace brvl_rilleq
{
constexpr int curvePoints = 128;
constexpr int frameLength = 2048;
// The longest table: 4096 frames, so a loaded table survives its own save.
constexpr int maxWavetableSamples = 8388608;

struct SyncDivision
{
    juce::String name;
    double beats = 1.0;
};

// 1/32, 1/32T, 1/32D, 1/16 ... 8/1D: 27 entries.
const std::vector<SyncDivision>& getSyncDivisions();
juce::StringArray syncDivisionNames();
// 60 / max(bpm, 1) beats of the entry (a tempo that is no number counts as
// 120); the index is held to the list.
double divisionSeconds (int index, double bpm) noexcept;

// Catmull-Rom over a circular frame of 2048 samples at a phase (held to
// 0..0.999999), each sample s read as s * 0.5 + 0.5, clamped to 0..1. Drawn
// tables evaluate the same way through DrawnCurve::sampleAt.
float evaluateWavetableFrame (const float* frame, double phase) noexcept;

// A table of whole frames, made once by a load and never changed.
class WavetableSet
{
public:
    int numFrames = 0;
    juce::AudioBuffer<float> samples; // one channel of numFrames * 2048
    juce::String name, path;
    // Samples of the source past maxWavetableSamples: not read.
    juce::int64 samplesLeftOut = 0;

    // What the user is told of the samples left out; empty when none were.
    juce::String leftOutText() const;
    // The same for the load report being made, if any.
    void noteLeftOut() const;

    // The frame held to 0..numFrames - 1; null for an empty set.
    const float* getFrame (int index) const noexcept;

    // A sound file's first channel, padded with silence to whole frames.
    // False (and nothing kept) for a path that is not absolute, anything but
    // a plain file or no reader; as long as the file says, a recording cut
    // short silent after what its bytes hold; cut to 8388608 samples.
    // Samples that are not finite read as 0.
    bool loadFromFile (const juce::File& file);
    bool loadFromFile (const juce::String& absolutePath);
    // The standard base-64 text of a FLAC stream, cut to 8388608 samples.
    bool loadFromEncodedFlac (const juce::String& text, const juce::String& newName, const juce::String& newPath);
    // Any buffer's first channel padded to whole frames and cut to 8388608
    // samples, non-finite samples as 0 (fewer than 2048 samples fails).
    bool loadFromBuffer (const juce::AudioBuffer<float>& buffer, const juce::String& newPath);

    // Mono 24-bit FLAC at 48 kHz, level 0, in standard base-64; empty when no
    // writer can be made.
    juce::String encodeAsFlac() const;

private:
    // A table of `frames` samples (cut to 8388608), of which the first
    // `held` are read and the rest are silence.
    bool loadFromReader (juce::AudioFormatReader& reader, juce::int64 frames, juce::int64 held);
};

// The file name of a path saved on any system: after the last '/' or '\\',
// up to the last dot.
juce::String wavetableNameFromPath (const juce::String& path);

// One slot the audio thread reads and the message thread replaces. The audio
// thread brackets each block with enter()/leave() and reads `live` in
// between; a replaced table is kept until the audio thread is past the block
// that could have seen it, then freed on the message thread.
class BlockEpoch
{
public:
    void enterBlock() noexcept { counter.fetch_add (1, std::memory_order_seq_cst); }
    void leaveBlock() noexcept { counter.fetch_add (1, std::memory_order_seq_cst); }
    juce::uint64 now() const noexcept { return counter.load (std::memory_order_seq_cst); }

private:
    std::atomic<juce::uint64> counter { 0 };
};

template <typename Table>
class PublishedTable
{
public:
    // Message thread.
    void install (std::shared_ptr<const Table> table, const BlockEpoch& epoch)
    {
        auto previous = std::move (owned);
        owned = std::move (table);
        live.store (owned.get(), std::memory_order_seq_cst);
        if (previous != nullptr)
            retired.push_back ({ std::move (previous), epoch.now() });
        collect (epoch);
    }
    std::shared_ptr<const Table> get() const { return owned; }
    // Frees what no block can still be reading.
    void collect (const BlockEpoch& epoch)
    {
        const auto now = epoch.now();
        retired.erase (std::remove_if (retired.begin(), retired.end(),
                                       [now] (const Retired& r) { return (r.epoch & 1) == 0 || now != r.epoch; }),
                       retired.end());
    }
    size_t retiredCount() const noexcept { return retired.size(); }

    // Audio thread, between enterBlock and leaveBlock.
    const Table* read() const noexcept { return live.load (std::memory_order_seq_cst); }

private:
    struct Retired
    {
        std::shared_ptr<const Table> table;
        juce::uint64 epoch;
    };
    std::shared_ptr<const Table> owned;
    std::atomic<const Table*> live { nullptr };
    std::vector<Retired> retired;
};
} // namespace brvl_rilleq
