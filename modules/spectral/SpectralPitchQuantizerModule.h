#pragma once

// A polyphonic pitch quantizer on the partials of a 4096-point short-time
// spectrum: every tonal partial is heard as a note and moved to the pitch
// class a 12 x 12 map gives it; noise and untouched classes pass. Frames of
// 4096 samples every 512 (SpectralPitchQuantizerFrame.cpp), both paths
// delayed by 4096 samples.
//
// Threads: process, handleMidi and allNotesOff on the audio thread (nothing
// allocated there: every table is sized in the constructor); setParameter and
// the card panel on the message thread.

#include "engine/RealFft.h"
#include "engine/SynthModule.h"

#include <array>
#include <complex>
#include <cstdint>

namespace brimvale
{
struct QuantizerPartial
{
    int bin = 0, lo = 0, hi = 0;
    float omega = 0.0f, magnitude = 0.0f;
    int note = 0;
    float shift = 0.0f, log2Freq = 0.0f;
    int prevIndex = -1;
    float outPhase[2] = {};
    float outOmega = 0.0f;
    float detune = 0.0f, jitter = 0.0f;
    float altShift = 0.0f, altWeight = 0.0f;
    float altOutPhase[2] = {};
    float altOutOmega = 0.0f;
    float ownShift = 0.0f, targetShift = 0.0f, glidedShift = 0.0f;
    int age = 0;
    bool isolated = false, quiet = false, flickered = false, assigned = false;
    int louderNeighbour = -1;
    int fundamentalNote = -1;
    int harmonicNumber = 0;
    int holdFrames = 0;
};

class SpectralPitchQuantizerModule : public SynthModule
{
public:
    static constexpr int frameSize = 4096, hop = 512, numBins = frameSize / 2 + 1, accumulatorSize = 8192;
    static constexpr int maxPartials = 600;
    static constexpr int latency = frameSize;

    enum Param
    {
        pTolerance,
        pIntonation,
        pClean,
        pGlide,
        pWarp,
        pMap0,
        pTopFold = pMap0 + 12,
        pMix,
        pWetGain,
        pAir,
        pRoot,
        pScale,
        pEngine,
        pPassQuiet,
        pFlicker,
        pSnap
    };

    SpectralPitchQuantizerModule();
    ~SpectralPitchQuantizerModule() override;

    void prepare (double newSampleRate) override;
    void reset() override;
    void allNotesOff() override { heldNotes.fill (false); }
    bool acceptsMidi() const override { return true; }
    void handleMidi (const juce::MidiMessage&) override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    int getLatencySamples() const override { return latency; }
    void setParameter (const juce::String& id, float value) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 300; }
    int getExtraContentHeight() const override { return 214; }

    // The map a root and scale preset imply: target pitch class per heard class.
    static std::array<int, 12> scaleMap (int root, int scale) noexcept;
    static const juce::StringArray& scaleNames();

    bool isNoteHeld (int note) const noexcept { return heldNotes[(size_t) juce::jlimit (0, 127, note)]; }

private:
    struct Biquad
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct BiquadState
    {
        float s1 = 0, s2 = 0;
        float run (const Biquad& f, float x) noexcept
        {
            const float y = f.b0 * x + s1;
            s1 = f.b1 * x - f.a1 * y + s2;
            s2 = f.b2 * x - f.a2 * y;
            return y;
        }
    };
    struct AirChannel
    {
        BiquadState shelf, highPass500, highPassShelf;
        float envelope = 0.0f;
    };

    void designAir (float air) noexcept;
    float airStage (AirChannel& ch, float x, float air) noexcept;
    void applyScale();

    // Frame processing (SpectralPitchQuantizerFrame.cpp).
    struct FrameSettings;
    void processFrame() noexcept;
    void readFrameSettings (FrameSettings&) const noexcept;
    void pickPeaks (const FrameSettings&) noexcept;
    void pitchRule (QuantizerPartial& p, const FrameSettings&, float jitterCap) noexcept;
    void decideMulti (const FrameSettings&) noexcept;
    void decideMono (const FrameSettings&) noexcept;
    void brightExtras (const FrameSettings&) noexcept;
    void resynthesise (int channel, const FrameSettings&) noexcept;

    bool applyingScale = false;
    std::array<bool, 128> heldNotes {};
    RealFft fft { 12 };
    std::array<float, frameSize> window {};
    float olaGain = 1.0f / 3.0f;
    float analysisRing[2][frameSize] = {};
    float dryRing[2][frameSize] = {};
    float outputAccumulator[2][accumulatorSize] = {};
    int ringPos = 0;
    int hopPos = 0;
    std::int64_t frameCount = 0;
    float lastAir = -1.0f;
    Biquad shelf, highPass500, highPassShelf;
    AirChannel air[2];

    // Frame state.
    std::array<float, frameSize> frame {};
    std::array<std::complex<float>, numBins> spectrum[2];
    std::array<std::complex<float>, numBins> outSpectrum;
    std::array<float, numBins> magnitude {};
    // The mid spectrum of this frame and of the last (their phases are
    // taken where the peaks are); the channels' phases and magnitudes are
    // filled in at the bins of the partials only.
    std::array<std::complex<float>, numBins> midSpectrum[2] {};
    int currentMid = 0;
    std::array<float, numBins> channelPhase[2], channelMagnitude[2];
    std::array<bool, numBins> inMovedSpan {};
    std::array<QuantizerPartial, maxPartials> partials, prevPartials;
    int partialCount = 0, prevPartialCount = 0;
    int lastEngineKind = -1;
    float quietPeak = 0.0f;
    juce::Random flickerRandom { 24301 };
    std::array<float, 128> monoNoteShift {};
    std::array<std::int64_t, 128> monoNoteLastFrame {};
    int monoChordHold = 0;
    std::array<float, 37> gaussKernel {};
    std::array<float, 65> neighbourhood {};
    float warpHistogram[3][265] = {};
    std::array<float, maxPartials> amplitude {}, collisionGain {}, originalShift {}, frequencyHz {};
    std::array<int, maxPartials> sortOrder {};
    std::array<int, maxPartials> fundamentals {};
    int fundamentalCount = 0;
    float maxMagnitude = 0.0f;
};
} // namespace brimvale
