#pragma once

// A source that cuts its frames out of a recording kept inside the
// component (saved as 16-bit PCM). Each keyframe names where in the
// recording its window starts; a window of window-size samples is
// resampled to one 2048-sample cycle.

#include "hosted/lumaro/wavetable/WavetableModel.h"

#include "hosted/lumaro/engine/Processor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace brvl_lumaro
{
class FileSource : public WavetableComponent
{
public:
    // The range of a number typed into the window box. Any other window
    // (a note's cycle, a stored one) is taken as it is, except that one of
    // no length or less becomes a single sample: it would divide by zero.
    static constexpr double kMinWindowSize = 1.0;
    static constexpr double kMaxWindowSize = 9999.9;
    static constexpr double kDefaultWindowSize = 2048.0;
    // The largest sample magnitude kept from loaded audio (60 dB over full scale).
    static constexpr float kMaxSampleMagnitude = 1000.0f;
    static constexpr int kAnalysisSamples = 8096;

    enum FadeStyle
    {
        kWaveBlend,
        kNoInterpolate,
        kTimeInterpolate,
        kFreqInterpolate
    };

    enum PhaseStyle
    {
        kNone,
        kClear,
        kVocode
    };

    // n samples padded by one copy of the first in front and three of the
    // last behind, so four-point reads never leave the array.
    struct SampleBuffer
    {
        std::vector<float> data;
        // The 16-bit samples the audio was read from, saved again as they
        // were: converting back truncates, and would lose a step of some
        // samples on every save.
        std::vector<int16_t> stored;
        int size = 0;
        int sample_rate = 0;
        bool loaded = false;
    };

    class FileSourceKeyframe : public WavetableKeyframe
    {
    public:
        explicit FileSourceKeyframe (const SampleBuffer* audio) : audio (audio) {}
        void copyFrom (const WavetableKeyframe* other) override;
        void linearBlend (const WavetableKeyframe* from, const WavetableKeyframe* to, float t) override;
        void renderInto (WaveFrame* frame) override;
        nlohmann::json stateToJson() const override;
        void jsonToState (const nlohmann::json& data) override;

        // The recording at a (fractional) sample position, clamped to it.
        float readAt (double position) const;

        double start_position = 0.0;
        double window_fade = 1.0;
        static constexpr double kMaxWindowFade = 100.0;
        double window_size = kDefaultWindowSize;
        int fade_style = kWaveBlend;
        int phase_style = kNone;
        // Set on the blend keyframe before each render.
        const float* phase_table = nullptr;
        WaveSourceKeyframe* scratch_a = nullptr;
        WaveSourceKeyframe* scratch_b = nullptr;

    private:
        void renderWaveBlend (WaveFrame* frame) const;
        const SampleBuffer* audio;
    };

    FileSource();

    int componentType() const override { return 2; }
    std::unique_ptr<WavetableKeyframe> createKeyframe() const override
    {
        return std::make_unique<FileSourceKeyframe> (&sampleBuffer);
    }
    void render (WaveFrame* frame, float position) override;
    WavetableKeyframe* blendKeyframe() override { return &blend; }
    nlohmann::json stateToJson() const override;
    void jsonToState (const nlohmann::json& data) override;

    void loadAudio (const float* samples, int count, int sampleRate);
    void estimatePeriod (int maxPeriod);
    // The period search of estimatePeriod over any error function: whole
    // periods from 300 below `limit`, then tenths from one below the best to
    // one above the best as it stands at each step.
    static float searchPeriod (float limit, const std::function<float (float)>& error);
    void detectWholeCycleFrames();
    void refreshPhases();
    void setPhaseStyle (int style);
    FileSourceKeyframe* getFileKeyframe (int i) const { return static_cast<FileSourceKeyframe*> (keyframe (i)); }

    const SampleBuffer& getSampleBuffer() const { return sampleBuffer; }
    double getWindowSize() const { return window_size; }
    void setWindowSize (double size);
    int getFadeStyle() const { return fade_style; }
    void setFadeStyle (int style) { fade_style = style; }
    int getPhaseStyle() const { return phase_style; }
    int getRandomSeed() const { return random_seed; }
    bool getNormalizeGain() const { return normalize_gain; }
    void setNormalizeGain (bool b) { normalize_gain = b; }
    bool getNormalizeMult() const { return normalize_mult; }
    void setNormalizeMult (bool b) { normalize_mult = b; }

private:
    // Squared difference of consecutive periods of length p in the analysis.
    float periodError (float period) const;

    FileSourceKeyframe blend;
    WaveSourceKeyframe scratchA, scratchB;
    SampleBuffer sampleBuffer;
    std::array<float, kWaveFrameSize> phaseTable {};
    int fade_style = kWaveBlend;
    int phase_style = kNone;
    bool normalize_gain = false;
    bool normalize_mult = false;
    double window_size = kDefaultWindowSize;
    int random_seed = 0;
    rozoz::RandomGenerator random;
    // One spare element: the linear reads of the error may touch one past
    // the analysed samples.
    std::vector<float> analysis;
};
} // namespace brvl_lumaro
