#pragma once

// The physical piano shared by the piano types: a felt hammer with a
// nonlinear, slightly lossy spring thrown at a bank of stiff-string partials,
// the two or three unison strings of a note as coupled modes once the hammer
// has left, twenty body resonances, two noise bursts and felt dampers. The
// instrument lives entirely in a voicing table of 193 values.
//
// Per voice two note records (slots), so a repeated key crossfades. All
// memory is allocated in the constructor; every operation after that runs on
// the audio thread.

#include "modules/osc/OscVoiceHelpers.h"

#include <complex>
#include <vector>
#include <memory>

namespace brimvale::physical
{

constexpr int pianoVoicingSize = 193;
using PianoVoicing = double[pianoVoicingSize];

// The two int32 values kept in one 8-byte voicing slot.
double packInt32Pair (int first, int second) noexcept;
void unpackInt32Pair (double slot, int& first, int& second) noexcept;

struct PianoNote;

class PianoModel : public PerVoiceStateModule<1>
{
public:
    enum Param
    {
        pVolume, pHardness, pStrike, pBright, pWidth, pDecay, pDamping, pAfter, pUnison, pInharm, pBody, pResonance,
        pDamper, pPartials, pVoices
    };
    static constexpr int maxPartials = 128;

    explicit PianoModel (const double* voicingTable);
    ~PianoModel() override;

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    double getReleaseSeconds() const override;

    // What a struck note leaves behind for resynthesis: per partial its
    // level in dB at the given times and its start phase, the first
    // `attackLength` samples of its hammer and thump noise, and its pitch.
    // Uses voice 0; the module must be prepared at the wanted rate.
    struct NoteAnalysis
    {
        int partials = 0;
        double f0 = 0.0, inharmonicity = 0.0;
        double levelDb[64][48] = {};
        double phase[64] = {};
        double noiseDb[16][48] = {};
        std::vector<float> attack;
    };
    void analyseNote (int note, float velocity, const float* times, int numTimes, const float* bandEdges, int numBands,
                      int attackLength, NoteAnalysis& out);
    // Notes analysed so far in this process (the resynthesis data tool runs
    // it; a program that plays never should).
    static int getAnalysedNoteCount() noexcept;

    // Replaces the voicing whole (audio thread, at block start).
    void setVoicing (const double* voicingTable) noexcept;

    // Inspection for tests: the record in a voice's current slot.
    int getNoteState (int voice) const noexcept;
    int getNotePartials (int voice) const noexcept;
    int getNoteOscillators (int voice) const noexcept;

    // Coupled modes of one partial's unison strings (public for tests):
    // strings' own loss f, shared loss g, the strings' lambdas, gains and
    // weights in; the modes' values and complex amplitudes out. Returns false
    // when the strings stayed uncoupled.
    static bool coupleStrings (int strings, const std::complex<double>* lambda, double g, const double* leftGain,
                               const double* rightGain, const double* beta, std::complex<double>* mu,
                               std::complex<double>* ampLeft, std::complex<double>* ampRight) noexcept;

protected:
    // Lookups in the voicing's 7-point key tables at pitch p: linear, and
    // geometric (on the logarithms of the values).
    double keyTable (int position, double p) const noexcept { return keyLookup (position, p, false); }
    double logKeyTable (int position, double p) const noexcept { return keyLookup (position, p, true); }

    double voicing[pianoVoicingSize] = {};

private:
    void strike (PianoNote& r, int note, float velocity, double pitch) noexcept;
    void render (PianoNote& r, double pitch, float& left, float& right) noexcept;
    void renderContact (PianoNote& r, double& left, double& right) noexcept;
    void renderRinging (PianoNote& r, double pitch, double& left, double& right) noexcept;
    void prepareModes (PianoNote& r, int k) noexcept;
    void buildOscillators (PianoNote& r) noexcept;
    void renderNoises (PianoNote& r, double& left, double& right) noexcept;

    double keyLookup (int position, double p, bool geometric) const noexcept;
    double envelopeDb (double f) const noexcept;
    double prefixTable (int breakpoints, int values, int size, double p) const noexcept;
    int voiceCount() const noexcept;

    PianoNote* records = nullptr; // 48, two per voice
    int currentSlot[maxVoices] = {};
    int pendingNote[maxVoices];
    float velocities[maxVoices];
    VoiceLimiter limiter;
};

} // namespace brimvale::physical
