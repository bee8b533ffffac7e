#pragma once

// The frame store one oscillator plays: per frame the cycle and its
// spectrum as magnitude, unit phasor and angle, each bin stored as a pair
// so one four-lane load gives two bins in (re, im) order.
//
// One builder thread (message thread or a loader) writes; the audio thread
// pins the live block for one block of processing. A new frame count
// publishes a new block; the old one is freed only once the audio thread
// no longer has it pinned. Frames, levels and phases are rewritten in the
// live block in place, so a table edited while it sounds keeps its version
// and the oscillator its cycles: every value is stored and loaded as a
// single relaxed atomic, so a reader may see a mix of old and new frames
// for one regeneration but never a torn value.

#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace brvl_lumaro::rozoz
{
inline void storeRelaxed (float* where, float value) { __atomic_store (where, &value, __ATOMIC_RELAXED); }
inline float loadRelaxed (const float* where)
{
    float value;
    __atomic_load (where, &value, __ATOMIC_RELAXED);
    return value;
}

class Wavetable : public WavetableFrameSink
{
public:
    static constexpr int kPairedSize = 2056;

    struct alignas (16) FrameData
    {
        float cycle[kWaveFrameSize];
        float magnitudes[kPairedSize];
        float phasors[kPairedSize];
        float angles[kPairedSize];
    };

    struct WavetableData
    {
        explicit WavetableData (int count);
        const int frame_count;
        std::atomic<float> pitch_ratio { 1.0f };
        std::atomic<float> source_rate { 44100.0f };
        int version = 1;
        std::unique_ptr<FrameData[]> frames;
    };

    explicit Wavetable (int capacity);
    ~Wavetable() override;

    void setFrameCount (int count) override;
    void storeFrame (const WaveFrame& frame) override;
    void finishFrames (float maxSpan) override;
    void finishFrame (int index, float span) override;
    int numStoredFrames() const override { return owned->frame_count; }
    bool readFrame (int index, float* samples) const override;
    void setPitchRatio (float ratio) override { target().pitch_ratio.store (ratio, std::memory_order_relaxed); }
    void setSourceRate (float rate) override { target().source_rate.store (rate, std::memory_order_relaxed); }
    void setShepardOnly (bool s) override { shepardOnly = s; }

    const std::string& getName() const { return name; }
    void setName (const std::string& n) { name = n; }
    const std::string& getAuthor() const { return author; }
    void setAuthor (const std::string& a) { author = a; }
    int getFrameCapacity() const { return capacity; }
    int getFrameCount() const { return owned->frame_count; }
    float getPitchRatio() const { return owned->pitch_ratio.load (std::memory_order_relaxed); }
    float getSourceRate() const { return owned->source_rate.load (std::memory_order_relaxed); }
    int getVersion() const { return owned->version; }
    bool isShepardOnly() const { return shepardOnly; }
    // The builder's view of the published block (tests, the display).
    const WavetableData& currentBlock() const { return *owned; }

    // Audio thread: the block to read for one block of processing, then
    // its release. Never blocks.
    const WavetableData* pinForAudio() noexcept;
    void unpinForAudio() noexcept;

    // Blocks replaced while the audio thread held them; freed at a later
    // replacement or with the store.
    int numRetiredBlocks() const { return (int) retired.size(); }

private:
    void freeUnpinnedRetired();
    // Makes block the live one and retires the previous.
    void publish (std::unique_ptr<WavetableData> block);
    // A new block of count frames holding from's frames (the last repeated
    // when it grows), one version on.
    static std::unique_ptr<WavetableData> copyBlock (const WavetableData& from, int count);
    // Where the builder writes: the live block, in place.
    WavetableData& target() { return *owned; }

    int capacity;
    bool shepardOnly = false;
    std::unique_ptr<WavetableData> owned;
    // Sequentially consistent on both sides: the audio thread stores its pin
    // and then loads the live block, the builder stores the live block and
    // then loads the pin (store-then-load, which weaker orders may reorder).
    std::atomic<WavetableData*> live { nullptr };
    std::atomic<WavetableData*> pinned { nullptr };
    std::vector<std::unique_ptr<WavetableData>> retired;
};
} // namespace brvl_lumaro::rozoz
