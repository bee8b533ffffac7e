#pragma once

// The sampler's recording: mono or stereo, prepared for playback at any
// speed as a pyramid of resampled levels (one-shot and looping forms).
// The data block is replaced whole; the audio thread pins the block it
// reads, and a replaced block is freed only once it is unpinned.

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brvl_lumaro::rozoz
{
class Sample
{
public:
    // A mono load keeps at most this many samples (40 s at 44.1 kHz); a
    // stereo load keeps the length it is given.
    static constexpr int kMaxSamples = 1764000;
    // The longest recording a load or a stored sample may ask for: over 37
    // minutes at 44.1 kHz, five times what the sample section ever loads,
    // and short enough that a playback position (twice the length) stays
    // an int. Only a damaged or hostile file asks for more.
    static constexpr int kMaxStoredLength = 100000000;
    static constexpr int kGuard = 4;
    // The lowest rate the sample section's file limits reckon with.
    static constexpr int kMinRate = 1000;

    struct SampleData
    {
        int length = 0;
        int sample_rate = 44100;
        bool stereo = false;
        // Every buffer: 4 guard samples, the level's samples, 4 guard samples.
        std::vector<std::vector<float>> left_levels, left_loop_levels, right_levels, right_loop_levels;

        int numLevels() const { return (int) left_levels.size(); }
    };

    Sample();
    ~Sample();
    Sample (const Sample&) = delete;
    Sample& operator= (const Sample&) = delete;

    void fillDefaultNoise();
    // A mono length above kMaxSamples is cut to it. An empty recording, or
    // one longer than kMaxStoredLength, is refused (false, the old data
    // kept). The rate is kept as given.
    bool loadMono (const float* data, int length, int sampleRate);
    bool loadStereo (const float* left, const float* right, int length, int sampleRate);

    // Audio thread: the block to read for this block, and its release.
    const SampleData* pinForAudio();
    void unpinForAudio();

    nlohmann::json stateToJson() const;
    // Refuses (false, with a plain reason, the old sample kept) a missing or
    // mistyped key, a "length" below 1 or above kMaxStoredLength, and a
    // "sample_rate" that is no int. Samples the text does not hold stay 0
    // up to "length".
    bool jsonToState (const nlohmann::json& state, std::string* error = nullptr);

    const std::string& getName() const { return name; }
    void setName (const std::string& n) { name = n; }
    // The file the recording was last read from (empty for a recording that
    // came from a preset or the library); not part of the state.
    const std::string& getFilePath() const { return filePath; }
    void setFilePath (const std::string& path) { filePath = path; }
    int getLength() const { return ownedBlock->length; }
    int getSampleRate() const { return ownedBlock->sample_rate; }
    bool isStereo() const { return ownedBlock->stereo; }
    // The recording itself (level 1, without guards).
    const float* getChannel (int channel) const;
    const SampleData& getData() const { return *ownedBlock; }
    // Blocks replaced while the audio thread held them; freed at a later
    // load or with the sample.
    int numRetiredBlocks() const { return (int) retired.size(); }
    // How many recordings were published: each load counts one.
    uint64_t getPublishCount() const { return publishCount; }
    // How many default noise recordings have been built on this thread.
    static int noiseFillsOnThisThread();

private:
    void publish (std::unique_ptr<SampleData> block);

    std::string name, filePath;
    std::unique_ptr<SampleData> ownedBlock;
    std::atomic<SampleData*> liveBlock { nullptr };
    std::atomic<SampleData*> pinnedBlock { nullptr };
    std::vector<std::unique_ptr<SampleData>> retired;
    uint64_t publishCount = 0;
};

} // namespace brvl_lumaro::rozoz
