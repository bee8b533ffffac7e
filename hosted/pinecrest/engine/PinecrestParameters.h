#pragma once

// Pinecrest's one flat set of 175 host parameters: the ids, names, ranges,
// defaults and texts of both engines, in creation order (the order fixes the
// parameters' indices, and ids, ranges and choice lists are a stored format:
// states and ".pcpreset" files keep every value under its id in its own range).
// Also the laws by which the modelled engine reads its "a3_" positions, the
// value texts of those parameters and the tempo-sync lengths.
//
// Threads: pure functions and read-only tables; the lazily built lists use
// thread-safe static initialisation.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_pinecrest
{
namespace ids
{
inline const juce::String engine { "engine" };

inline const juce::String a3_balance { "a3_balance" }, a3_detune { "a3_detune" }, a3_spread { "a3_spread" },
    a3_drive { "a3_drive" }, a3_f_type { "a3_f_type" }, a3_f_cut { "a3_f_cut" }, a3_f_res { "a3_f_res" },
    a3_f_depth { "a3_f_depth" }, a3_volume { "a3_volume" }, a3_velocity { "a3_velocity" },
    a3_glide_mode { "a3_glide_mode" }, a3_glide_time { "a3_glide_time" }, a3_glide_bend { "a3_glide_bend" },
    a3_voices { "a3_voices" }, a3_ch_wet { "a3_ch_wet" }, a3_ch_time { "a3_ch_time" }, a3_ch_rate { "a3_ch_rate" },
    a3_lfo_wave { "a3_lfo_wave" }, a3_lfo_rate { "a3_lfo_rate" }, a3_lfo_sync { "a3_lfo_sync" },
    a3_lfo_att { "a3_lfo_att" };

inline const juce::String o1_wave_a { "o1_wave_a" }, o1_oct_a { "o1_oct_a" }, o1_wave_b { "o1_wave_b" },
    o1_oct_b { "o1_oct_b" }, o1_morph { "o1_morph" }, o1_detune { "o1_detune" }, o2_wave_a { "o2_wave_a" },
    o2_oct_a { "o2_oct_a" }, o2_wave_b { "o2_wave_b" }, o2_oct_b { "o2_oct_b" }, o2_morph { "o2_morph" },
    o2_detune { "o2_detune" }, osc_mix { "osc_mix" }, drive { "drive" }, fm { "fm" }, spread { "spread" },
    f_cut { "f_cut" }, f_res { "f_res" }, f_type { "f_type" }, f_att { "f_att" }, f_dec { "f_dec" }, f_sus { "f_sus" },
    f_rel { "f_rel" }, f_fade { "f_fade" }, f_depth { "f_depth" }, a_vol { "a_vol" }, a_vel { "a_vel" },
    a_att { "a_att" }, a_dec { "a_dec" }, a_sus { "a_sus" }, a_rel { "a_rel" }, a_fade { "a_fade" }, h_wet { "h_wet" },
    h_time { "h_time" }, h_rate { "h_rate" }, glide { "glide" }, r_type { "r_type" }, o1_pitch { "o1_pitch" },
    o2_pitch { "o2_pitch" }, noise { "noise" }, ringmod { "ringmod" }, f_fm { "f_fm" }, f_fm_src { "f_fm_src" },
    bend_range { "bend_range" }, unison { "unison" }, o1b_wt_pos { "o1b_wt_pos" }, o2b_wt_pos { "o2b_wt_pos" },
    tune { "tune" }, o1_wt_pos { "o1_wt_pos" }, o2_wt_pos { "o2_wt_pos" }, voice_mode { "voice_mode" },
    analog { "analog" };

// Names no parameter: the sub-instrument's id in the hosting registries.
inline const juce::String pinecrest { "pinecrest" };
} // namespace ids

constexpr int numParameters = 175;
constexpr int numNativeParameters = 100;
constexpr int numMatrixSlots = 11;
constexpr int numNativeLfos = 3;
constexpr int numSyncDivisions = 40;

//==============================================================================
// Composite ids; `i` is 0-based and written 1-based, unchecked.
juce::String matrixSrcId (int i);
juce::String matrixAmtId (int i);
juce::String matrixDstId (int i);
juce::String lfoWaveId (int i);
juce::String lfoRateId (int i);
juce::String lfoSyncId (int i);
juce::String lfoAttackId (int i);
juce::String lfoModeId (int i);
juce::String originalWaveId (int i, bool waveB);
juce::String originalRangeId (int i, bool waveB);
juce::String originalMixId (int i);
juce::String originalMatrixSrcId (int i);
juce::String originalMatrixAmtId (int i);
juce::String originalMatrixDstId (int i);
// "a3_amp_" or "a3_flt_" followed by "att", "dec", "sus", "fade" or "rel".
juce::String originalEnvelopeId (bool filterEnvelope, const char* suffix);

//==============================================================================
// Choice lists of the modelled engine: constant arrays shared with its
// program files and the transfer between engines.
extern const char* const a3WaveNames[30];
extern const char* const a3RangeNames[5];
extern const char* const a3FilterTypeNames[5];
extern const char* const a3GlideModeNames[4];
extern const char* const a3VoiceNames[13];
extern const char* const a3LfoWaveNames[6];
extern const char* const a3SyncNames[numSyncDivisions];
extern const char* const a3MatrixSourceNames[11];
extern const char* const a3MatrixDestNames[20];

// Lists of the native engine, built once and kept.
const juce::StringArray& getModSourceNames();
const juce::StringArray& getModDestNames();
const juce::StringArray& getLfoWaveNames();
const juce::StringArray& getSyncNames();
inline const juce::StringArray& getLfoSyncNames() { return getSyncNames(); }
// The 32 wave choices: six fixed texts, then the 26 built-in wavetables.
juce::StringArray getOscWaveChoices();

// Quarter-note beats of tempo-sync entry i (0 for "Off" and outside 1..39).
double syncDivisionBeats (int index);

//==============================================================================
// Laws of the "a3_" positions (x in 0..1) and their inverses, in doubles.
double expLaw (double x, double k, double lo, double hi);
// Inverse of expLaw, clamped to 0..1.
double expNormalised (double value, double lo, double hi, double k);
double sustainLaw (double x);
double sustainNormalised (double sustain);
double velocityLaw (double x);
double velocityNormalised (double velocity);
double fadeLaw (double x);
double fadeNormalised (double fade);
// E(4, 40, 20000): the cutoff position in hertz.
double cutoffHz (double x);

inline double lfoRateNormalised (double hz) { return expNormalised (hz, 0.01, 32.0, 4.0); }
inline double lfoAttackNormalised (double s) { return expNormalised (s, 0.0, 10.0, 4.0); }
inline double glideTimeNormalised (double s) { return expNormalised (s, 0.001, 4.0, 5.0); }
inline double spreadNormalised (double v) { return expNormalised (v, 0.0, 50.0, 4.0); }
inline double detuneNormalised (double v) { return expNormalised (v, 0.0, 100.0, 5.0); }
inline double chorusTimeNormalised (double ms) { return expNormalised (ms, 0.01, 6.0, 4.0); }
inline double chorusRateNormalised (double hz) { return expNormalised (hz, 0.02, 4.0, 4.0); }
inline double envelopeTimeNormalised (double s) { return expNormalised (s, 0.001, 10.0, 4.0); }

// Value texts.
juce::String formatPercentText (double fraction);
juce::String formatSecondsText (double seconds);
juce::String formatHertzText (double hertz);
juce::String formatVolumeText (double x);

//==============================================================================
// Appends parameters 101 to 175 (engine and the modelled engine) to `list`.
void addOriginalParameters (std::vector<std::unique_ptr<juce::RangedAudioParameter>>& list);
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace brvl_pinecrest
