/*
 * Holds the master list of patch parameters as one constant vector of 442 rows, numbered 0 to 441.
 * The lookups take everything from it: the id gives the row index, and the id and section strings
 * together decide whether a row belongs to the voices, the effects or the whole instrument. The
 * vector is built on the first call to getPatchParameterDefs and never changes afterwards, so
 * indices and references taken from it stay valid while the program runs.
 */
#include "hosted/wavelorn/model/PatchParameterTable.h"

namespace brvl_wavelorn
{

// One row per patch parameter, in the order every consumer walks them: the row's
// position is the parameter's index in the engines, the presets and the host.
const std::vector<PatchParameterDef>& getPatchParameterDefs()
{
    using K = PatchParameterKind;
    // Inserting, removing or moving a row shifts the index of every later one, so the row numbers
    // at the line ends must be kept in step. Only the id names a row: the number pair after the
    // section repeats, as in rows 68, 69, 374, 375 and 423, which all carry 112, 41. The last of
    // the three numbers before the kind lies within the range of the first two, and a K::choice
    // row ends with a list name where other kinds have an empty string. A changed id or section
    // can also change the row's scope.
    static const std::vector<PatchParameterDef> table {
        { "Osc1HypersawDensity", "Osc1 Multi Saw/Density", "Oscillator 1 Density (Multi Saw / Wavetable stack)", "oscA",
          112, 17, 0, 127, 0, K::plain, "" },                                                                      // 0
        { "Osc1Shape", "Osc1 Shape", "Oscillator 1 Waveform Shape", "oscA", 112, 17, 0, 127, 64, K::bipolar, "" }, // 1
        { "Osc1WavetableWavetableindex", "Osc1 Wavetable/WaveTableIndex", "Oscillator 1 Wavetable Wavetableindex",
          "oscA", 112, 17, 0, 127, 0, K::plain, "" }, // 2
        { "Osc1HypersawDetunespread", "Osc1 Multi Saw/DetuneSpread", "Oscillator 1 Local Detune", "oscA", 112, 18, 0,
          127, 64, K::plain, "" }, // 3
        { "Osc1Pulsewidth", "Osc1 Pulsewidth", "Oscillator 1 Pulsewidth", "oscA", 112, 18, 0, 127, 0, K::plain,
          "" }, // 4
        { "Osc1WaveSelect", "Osc1 Wave Select", "Oscillator 1 Wave Select", "oscA", 112, 19, 0, 63, 0, K::choice,
          "oscWave" }, // 5
        { "Osc1WavetableWavetableselect", "Osc1 Wavetable Wavetableselect", "Oscillator 1 Wavetable Wavetableselect",
          "oscA", 112, 19, 0, 99, 0, K::choice, "wavetablesNames" },                                                // 6
        { "Osc1Semitone", "Osc1 Semitone", "Oscillator 1 Semitone", "oscA", 112, 20, 16, 112, 64, K::bipolar, "" }, // 7
        { "Osc1Keyfollow", "Osc1 Keyfollow", "Oscillator 1 Keyfollow", "oscA", 112, 21, 0, 127, 96, K::bipolar,
          "" }, // 8
        { "Osc1ShapeVelocity", "Osc1 Shape Velocity", "Velocity > Osc1 Waveform Shape", "oscA", 113, 47, 0, 127, 64,
          K::bipolarPercent, "" }, // 9
        { "Osc1Mode", "Osc1 Mode", "Oscillator 1 Model", "oscA", 110, 30, 0, 7, 0, K::choice,
          "nameOscillator12Mode" }, // 10
        { "Osc1WavetableSync", "Osc1 Wavetable/Sync", "Oscillator 1 Formant Spread", "oscA", 110, 37, 0, 127, 0,
          K::plain, "" }, // 11
        { "Osc1WavetableFormantshift", "Osc1 Wavetable Formantshift", "Oscillator 1 Wavetable Formantshift", "oscA",
          110, 42, 0, 127, 64, K::bipolar, "" }, // 12
        { "Osc1WavetableInternalDetune", "Osc1 Wavetable Internal Detune", "Oscillator 1 Wavetable Internal Detune",
          "oscA", 110, 43, 0, 127, 0, K::plain, "" }, // 13
        { "Osc1WavetableInterpolation", "Osc1 Wavetable Interpolation", "Oscillator 1 Wavetable Interpolation", "oscA",
          110, 44, 0, 127, 0, K::plain, "" }, // 14
        { "Osc2HypersawDensity", "Osc2 Hypersaw Density", "Oscillator 2 Hypersaw Density", "oscB", 112, 22, 0, 127, 0,
          K::plain, "" },                                                                                 // 15
        { "Osc2Shape", "Osc2 Shape", "Oscillator 2 Shape", "oscB", 112, 22, 0, 127, 64, K::bipolar, "" }, // 16
        { "Osc2WavetableWavetableindex", "Osc2 Wavetable/WaveTableIndex", "Oscillator 2 Wavetable Wavetableindex",
          "oscB", 112, 22, 0, 127, 0, K::plain, "" }, // 17
        { "Osc2HypersawDetunespread", "Osc2 Hypersaw Detunespread", "Oscillator 2 Hypersaw Detunespread", "oscB", 112,
          23, 0, 127, 10, K::plain, "" }, // 18
        { "Osc2Pulsewidth", "Osc2 Pulsewidth", "Oscillator 2 Pulsewidth", "oscB", 112, 23, 0, 127, 0, K::plain,
          "" }, // 19
        { "Osc2WaveSelect", "Osc2 Wave Select", "Oscillator 2 Wave Select", "oscB", 112, 24, 0, 63, 0, K::choice,
          "oscWave" }, // 20
        { "Osc2WavetableWavetableselect", "Osc2 Wavetable Wavetableselect", "Oscillator 2 Wavetable Wavetableselect",
          "oscB", 112, 24, 0, 99, 0, K::choice, "wavetablesNames" }, // 21
        { "Osc2Semitone", "Osc2 Semitone", "Oscillator 2 Semitone", "oscB", 112, 25, 16, 112, 64, K::bipolar,
          "" },                                                                                                 // 22
        { "Osc2Detune", "Osc2 Detune", "Oscillator 2 Fine Detune", "oscB", 112, 26, 0, 127, 32, K::plain, "" }, // 23
        { "Osc2HypersawCrossoscsyncfreq", "Osc2 Multi Saw/CrossOscSyncFreq", "Oscillator 2 Sync Frequency", "oscB", 112,
          27, 0, 127, 0, K::plain, "" }, // 24
        { "Osc2FmAmount", "Osc2 Fm Amount", "Oscillator 2 Fm Amount", "oscB", 112, 27, 0, 127, 0, K::percent,
          "" }, // 25
        { "Osc2WavetableFmAmount", "Osc2 Wavetable Fm Amount", "Oscillator 2 Wavetable Fm Amount", "oscB", 112, 27, 0,
          127, 0, K::percent, "" },                                                                             // 26
        { "Osc2Sync", "Osc2 Sync", "Oscillator 2 Hard Sync to Osc 1", "oscB", 112, 28, 0, 1, 0, K::plain, "" }, // 27
        { "Osc2FiltEnvAmt", "Osc2 Filt Env Amt", "Oscillator 2 Filt Env Amt", "oscB", 112, 29, 0, 127, 64,
          K::bipolarPercent, "" }, // 28
        { "Osc2HypersawFilterenvPitch", "Osc2 Hypersaw Filterenv Pitch", "Oscillator 2 Hypersaw Filterenv Pitch",
          "oscB", 112, 29, 0, 127, 64, K::bipolarPercent, "" }, // 29
        { "Osc2WavetableFilterenvPitch", "Osc2 Wavetable Filterenv Pitch", "Oscillator 2 Wavetable Filterenv Pitch",
          "oscB", 112, 29, 0, 127, 64, K::bipolarPercent, "" }, // 30
        { "FmFiltEnvAmt", "Fm Filt Env Amt", "Fm Filt Env Amt", "oscB", 112, 30, 0, 127, 64, K::bipolarPercent,
          "" }, // 31
        { "Osc2WavetableFilterenvFm", "Osc2 Wavetable Filterenv Fm", "Oscillator 2 Wavetable Filterenv Fm", "oscB", 112,
          30, 0, 127, 64, K::bipolarPercent, "" }, // 32
        { "Osc2HsawFiltEnvSyncFreq", "Osc2 Hsaw Filt Env Sync Freq", "Oscillator 2 Hsaw Filt Env Sync Freq", "oscB",
          112, 30, 0, 127, 64, K::bipolarPercent, "" }, // 33
        { "Osc2Keyfollow", "Osc2 Keyfollow", "Oscillator 2 Keyfollow", "oscB", 112, 31, 0, 127, 96, K::bipolar,
          "" },                                                                                          // 34
        { "OscFmMode", "Osc Fm Mode", "Osc Fm Mode", "oscB", 113, 34, 0, 6, 0, K::choice, "oscFMMode" }, // 35
        { "Osc2WavetableFmModeWavetable", "Osc2 Wavetable/FM Mode WaveTable", "Wavetable Oscillator FM Mode", "oscB",
          113, 34, 0, 1, 0, K::choice, "oscFMModeWaveTable" }, // 36
        { "Osc2ShapeVelocity", "Osc2 Shape Velocity", "Oscillator 2 Shape Velocity", "oscB", 113, 48, 0, 127, 64,
          K::bipolarPercent, "" }, // 37
        { "FmAmountVelocity", "Fm Amount Velocity", "Fm Amount Velocity", "oscB", 113, 50, 0, 127, 64,
          K::bipolarPercent, "" }, // 38
        { "Osc2Mode", "Osc2 Mode", "Oscillator 2 Mode", "oscB", 110, 35, 0, 7, 0, K::choice,
          "nameOscillator12Mode" }, // 39
        { "Osc2WavetableSync", "Osc2 Wavetable Sync", "Oscillator 2 Wavetable Sync", "oscB", 110, 57, 0, 127, 0,
          K::plain, "" }, // 40
        { "Osc2WavetableFormantshift", "Osc2 Wavetable Formantshift", "Oscillator 2 Wavetable Formantshift", "oscB",
          110, 62, 0, 127, 64, K::bipolar, "" }, // 41
        { "Osc2WavetableInternalDetune", "Osc2 Wavetable Internal Detune", "Oscillator 2 Wavetable Internal Detune",
          "oscB", 110, 63, 0, 127, 0, K::plain, "" }, // 42
        { "Osc2WavetableInterpolation", "Osc2 Wavetable Interpolation", "Oscillator 2 Wavetable Interpolation", "oscB",
          110, 64, 0, 127, 0, K::plain, "" },                                                               // 43
        { "Osc3Mode", "Osc3 Mode", "Oscillator 3 Mode", "oscC", 113, 41, 0, 67, 0, K::choice, "osc3Mode" }, // 44
        { "Osc3Volume", "Osc3 Volume", "Oscillator 3 Volume", "oscC", 113, 42, 0, 127, 64, K::plain, "" },  // 45
        { "Osc3Semitone", "Osc3 Semitone", "Oscillator 3 Semitone", "oscC", 113, 43, 16, 112, 64, K::bipolar,
          "" },                                                                                            // 46
        { "Osc3Detune", "Osc3 Detune", "Oscillator 3 Detune", "oscC", 113, 44, 0, 127, 32, K::plain, "" }, // 47
        { "Osc3Backupmode", "Osc 3/BackupMode", "Oscillator 3/BackupMode", "oscC", 110, 124, 1, 66, 1, K::choice,
          "osc3Mode" },                                                                                          // 48
        { "OscBalance", "Osc Balance", "Osc Balance", "oscCommon", 112, 33, 0, 127, 64, K::bipolarPercent, "" }, // 49
        { "SuboscillatorVolume", "Suboscillator Volume", "Suboscillator Volume", "oscCommon", 112, 34, 0, 127, 0,
          K::plain, "" }, // 50
        { "SuboscillatorShape", "Suboscillator Shape", "Suboscillator Shape", "oscCommon", 112, 35, 0, 1, 0, K::choice,
          "suboscShape" }, // 51
        { "OscMainvolume", "Osc Mainvolume", "Oscillator Section Volume", "oscCommon", 112, 36, 0, 127, 64, K::bipolar,
          "" }, // 52
        { "RingmodulatorVolume", "Ringmodulator Volume", "Ringmodulator Volume", "oscCommon", 112, 38, 0, 127, 0,
          K::plain, "" },                                                                                      // 53
        { "OscInitPhase", "Osc Init Phase", "Osc Init Phase", "oscCommon", 113, 35, 0, 127, 0, K::plain, "" }, // 54
        { "PulsewidthVelocity", "Pulsewidth Velocity", "Pulsewidth Velocity", "oscCommon", 113, 49, 0, 127, 64,
          K::bipolarPercent, "" }, // 55
        { "OscillatorsSelect", "Oscillators Select", "Oscillators Select", "oscCommon", 113, 127, 0, 2, 0, K::plain,
          "" }, // 56
        { "OscillatorsBackupkeymode", "Oscillators Backupkeymode", "Oscillators Backupkeymode", "oscCommon", 110, 122,
          1, 4, 1, K::choice, "keyMode" },                                                                // 57
        { "NoiseVolume", "Noise Volume", "Noise Volume", "oscCommon", 112, 37, 0, 127, 0, K::plain, "" }, // 58
        { "NoiseColor", "Noise Color", "Noise Color", "oscCommon", 112, 39, 0, 127, 64, K::bipolar, "" }, // 59
        { "Cutoff", "Cutoff", "Cutoff", "filterA", 112, 40, 0, 127, 127, K::plain, "" },                  // 60
        { "Filter1Resonance", "Filter1 Resonance", "Filter1 Resonance", "filterA", 112, 42, 0, 127, 0, K::plain,
          "" },                                                                                                   // 61
        { "Filter1EnvAmt", "Filter1 Env Amt", "Filter1 Env Amt", "filterA", 112, 44, 0, 127, 0, K::percent, "" }, // 62
        { "Filter1Keyfollow", "Filter1 Keyfollow", "Filter1 Keyfollow", "filterA", 112, 46, 0, 127, 64, K::bipolar,
          "" },                                                                                                   // 63
        { "Filter1Mode", "Filter1 Mode", "Filter1 Mode", "filterA", 112, 51, 0, 7, 0, K::choice, "filter1Mode" }, // 64
        { "Filter1EnvPolarity", "Filter1 Env Polarity", "Filter1 Env Polarity", "filterA", 113, 30, 0, 1, 1, K::choice,
          "negPos" }, // 65
        { "Flt1EnvamtVelocity", "Flt1 Envamt Velocity", "Flt1 Envamt Velocity", "filterA", 113, 54, 0, 127, 64,
          K::bipolarPercent, "" }, // 66
        { "Resonance1Velocity", "Resonance1 Velocity", "Velocity > Filter 1 Resonance", "filterA", 113, 56, 0, 127, 64,
          K::bipolarPercent, "" },                                                         // 67
        { "Cutoff2", "Cutoff2", "Cutoff2", "filterB", 112, 41, 0, 127, 64, K::plain, "" }, // 68
        { "OffsetForFilterlink", "Offset for FilterLink", "Filter 2 Offset (For Filter Link)", "filterB", 112, 41, 0,
          127, 64, K::bipolar, "" }, // 69
        { "Filter2Resonance", "Filter2 Resonance", "Filter2 Resonance", "filterB", 112, 43, 0, 127, 0, K::plain,
          "" },                                                                                                   // 70
        { "Filter2EnvAmt", "Filter2 Env Amt", "Filter2 Env Amt", "filterB", 112, 45, 0, 127, 0, K::percent, "" }, // 71
        { "Filter2Keyfollow", "Filter2 Keyfollow", "Filter2 Keyfollow", "filterB", 112, 47, 0, 127, 64, K::bipolar,
          "" },                                                                                                   // 72
        { "Filter2Mode", "Filter2 Mode", "Filter2 Mode", "filterB", 112, 52, 0, 3, 0, K::choice, "filter2Mode" }, // 73
        { "Filter2EnvPolarity", "Filter2 Env Polarity", "Filter2 Env Polarity", "filterB", 113, 31, 0, 1, 1, K::choice,
          "negPos" }, // 74
        { "Filter2CutoffLink", "Filter2 Cutoff Link", "Filter2 Cutoff Link", "filterB", 113, 32, 0, 1, 1, K::plain,
          "" }, // 75
        { "Flt2EnvamtVelocity", "Flt2 Envamt Velocity", "Flt2 Envamt Velocity", "filterB", 113, 55, 0, 127, 64,
          K::bipolarPercent, "" }, // 76
        { "Resonance2Velocity", "Resonance2 Velocity", "Velocity > Filter 2 Resonance", "filterB", 113, 57, 0, 127, 64,
          K::bipolarPercent, "" }, // 77
        { "FilterBalance", "Filter Balance", "Filter Balance", "filterCommon", 112, 48, 0, 127, 64, K::bipolar,
          "" }, // 78
        { "SaturationCurve", "Saturation Curve", "Voice Saturation Type", "filterCommon", 112, 49, 0, 14, 0, K::choice,
          "satCurve" }, // 79
        { "FilterRouting", "Filter Routing", "Filter Routing", "filterCommon", 112, 53, 0, 3, 0, K::choice,
          "filterRouting" }, // 80
        { "FilterKeytrackBase", "Filter Keytrack Base", "Filter Keyfollow Base", "filterCommon", 113, 33, 0, 127, 60,
          K::choice, "filterKeytrackBase" }, // 81
        { "FilterEnvAttack", "Filter Env Attack", "Filter Envelope/Attack", "envFilter", 112, 54, 0, 127, 0, K::plain,
          "" }, // 82
        { "FilterEnvDecay", "Filter Env Decay", "Filter Envelope/Decay", "envFilter", 112, 55, 0, 127, 46, K::plain,
          "" }, // 83
        { "FilterEnvSustain", "Filter Env Sustain", "Filter Envelope/Sustain", "envFilter", 112, 56, 0, 127, 0,
          K::percent, "" }, // 84
        { "FilterEnvSustainTime", "Filter Env Sustain Time", "Filter Envelope/Sustain Slope", "envFilter", 112, 57, 0,
          127, 64, K::bipolar, "" }, // 85
        { "FilterEnvRelease", "Filter Env Release", "Filter Envelope/Release", "envFilter", 112, 58, 0, 127, 127,
          K::plain, "" }, // 86
        { "AmpEnvAttack", "Amp Env Attack", "Amplifier Envelope/Attack", "envAmp", 112, 59, 0, 127, 0, K::plain,
          "" }, // 87
        { "AmpEnvDecay", "Amp Env Decay", "Amplifier Envelope/Decay", "envAmp", 112, 60, 0, 127, 127, K::plain,
          "" }, // 88
        { "AmpEnvSustain", "Amp Env Sustain", "Amplifier Envelope/Sustain", "envAmp", 112, 61, 0, 127, 127, K::percent,
          "" }, // 89
        { "AmpEnvSustainTime", "Amp Env Sustain Time", "Amplifier Envelope/Sustain Time", "envAmp", 112, 62, 0, 127, 64,
          K::bipolar, "" }, // 90
        { "AmpEnvRelease", "Amp Env Release", "Amplifier Envelope/Release", "envAmp", 112, 63, 0, 127, 4, K::plain,
          "" }, // 91
        { "Envelope3Attack", "Envelope 3/Attack", "Envelope 3/Attack", "env3", 110, 80, 0, 127, 20, K::plain,
          "" },                                                                                                  // 92
        { "Envelope3Decay", "Envelope 3/Decay", "Envelope 3/Decay", "env3", 110, 81, 0, 127, 70, K::plain, "" }, // 93
        { "Envelope3Sustain", "Envelope 3/Sustain", "Envelope 3/Sustain", "env3", 110, 82, 0, 127, 64, K::percent,
          "" }, // 94
        { "Envelope3SustainTime", "Envelope 3/Sustain Time", "Envelope 3/Sustain Time", "env3", 110, 83, 0, 127, 64,
          K::bipolar, "" }, // 95
        { "Envelope3Release", "Envelope 3/Release", "Envelope 3/Release", "env3", 110, 84, 0, 127, 70, K::plain,
          "" }, // 96
        { "Envelope4Attack", "Envelope 4/Attack", "Envelope 4/Attack", "env4", 110, 85, 0, 127, 20, K::plain,
          "" },                                                                                                  // 97
        { "Envelope4Decay", "Envelope 4/Decay", "Envelope 4/Decay", "env4", 110, 86, 0, 127, 70, K::plain, "" }, // 98
        { "Envelope4Sustain", "Envelope 4/Sustain", "Envelope 4/Sustain", "env4", 110, 87, 0, 127, 64, K::percent,
          "" }, // 99
        { "Envelope4SustainTime", "Envelope 4/Sustain Time", "Envelope 4/Sustain Time", "env4", 110, 88, 0, 127, 64,
          K::bipolar, "" }, // 100
        { "Envelope4Release", "Envelope 4/Release", "Envelope 4/Release", "env4", 110, 89, 0, 127, 70, K::plain,
          "" },                                                                                                  // 101
        { "Lfo1Rate", "Lfo1 Rate", "LFO 1 Rate", "lfoA", 112, 67, 0, 127, 48, K::plain, "" },                    // 102
        { "Lfo1Shape", "Lfo1 Shape", "LFO 1/Waveform Shape", "lfoA", 112, 68, 0, 67, 1, K::choice, "lfoShape" }, // 103
        { "Lfo1EnvMode", "Lfo1 Env Mode", "LFO 1 Env Mode", "lfoA", 112, 69, 0, 1, 0, K::plain, "" },            // 104
        { "Lfo1Mode", "Lfo1 Mode", "LFO 1 Mode", "lfoA", 112, 70, 0, 1, 0, K::choice, "lfoMode" },               // 105
        { "Lfo1Symmetry", "Lfo1 Symmetry", "LFO 1/Waveform Contour", "lfoA", 112, 71, 0, 127, 64, K::bipolar,
          "" },                                                                                                   // 106
        { "Lfo1Keyfollow", "Lfo1 Keyfollow", "LFO 1 Keyfollow", "lfoA", 112, 72, 0, 127, 0, K::percent, "" },     // 107
        { "Lfo1Keytrigger", "Lfo1 Keytrigger", "LFO 1 Trigger Phase", "lfoA", 112, 73, 0, 127, 0, K::plain, "" }, // 108
        { "Osc1Lfo1Amount", "Osc1 Lfo1 Amount", "Oscillator 1 LFO 1 Amount", "lfoA", 112, 74, 0, 127, 64,
          K::bipolarPercent, "" }, // 109
        { "Osc2Lfo1Amount", "Osc2 Lfo1 Amount", "Oscillator 2 LFO 1 Amount", "lfoA", 112, 75, 0, 127, 64,
          K::bipolarPercent, "" }, // 110
        { "PwLfo1Amount", "Pw Lfo1 Amount", "Pw LFO 1 Amount", "lfoA", 112, 76, 0, 127, 64, K::bipolarPercent,
          "" }, // 111
        { "ResoLfo1Amount", "Reso Lfo1 Amount", "LFO 1 > Filter Resonance 1+2", "lfoA", 112, 77, 0, 127, 64,
          K::bipolarPercent, "" }, // 112
        { "FiltgainLfo1Amount", "Filtgain Lfo1 Amount", "Filtgain LFO 1 Amount", "lfoA", 112, 78, 0, 127, 64,
          K::bipolarPercent, "" }, // 113
        { "Lfo1Clock", "Lfo1 Clock", "LFO 1 Clock", "lfoA", 113, 18, 0, 21, 0, K::choice,
          "numLFOClockdividers" }, // 114
        { "Lfo1AssignDest", "LFO1 Assign Dest", "LFO 1 User Destination", "lfoA", 113, 79, 0, 127, 0, K::choice,
          "modmatrixDest" }, // 115
        { "Lfo1AssignAmount", "Lfo1 Assign Amount", "LFO 1 Assign Amount", "lfoA", 113, 80, 0, 127, 64,
          K::bipolarPercent, "" }, // 116
        { "Lfo1Backupshape", "Lfo1 Backupshape", "LFO 1 Backupshape", "lfoA", 110, 110, 0, 67, 0, K::choice,
          "lfoShape" },                                                                                          // 117
        { "Lfo2Rate", "Lfo2 Rate", "LFO 2 Rate", "lfoB", 112, 79, 0, 127, 48, K::plain, "" },                    // 118
        { "Lfo2Shape", "Lfo2 Shape", "LFO 2/Waveform Shape", "lfoB", 112, 80, 0, 67, 1, K::choice, "lfoShape" }, // 119
        { "Lfo2EnvMode", "Lfo2 Env Mode", "LFO 2 Env Mode", "lfoB", 112, 81, 0, 1, 0, K::plain, "" },            // 120
        { "Lfo2Mode", "Lfo2 Mode", "LFO 2 Mode", "lfoB", 112, 82, 0, 1, 0, K::choice, "lfoMode" },               // 121
        { "Lfo2Symmetry", "Lfo2 Symmetry", "LFO 2 Symmetry", "lfoB", 112, 83, 0, 127, 64, K::bipolar, "" },      // 122
        { "Lfo2Keyfollow", "Lfo2 Keyfollow", "LFO 2 Keyfollow", "lfoB", 112, 84, 0, 127, 0, K::percent, "" },    // 123
        { "Lfo2Keytrigger", "Lfo2 Keytrigger", "LFO 2 Keytrigger", "lfoB", 112, 85, 0, 127, 0, K::plain, "" },   // 124
        { "ShapeLfo2Amount", "Shape Lfo2 Amount", "Shape LFO 2 Amount", "lfoB", 112, 86, 0, 127, 64, K::bipolarPercent,
          "" }, // 125
        { "FmLfo2Amount", "Fm Lfo2 Amount", "Fm LFO 2 Amount", "lfoB", 112, 87, 0, 127, 64, K::bipolarPercent,
          "" }, // 126
        { "Cutoff1Lfo2Amount", "Cutoff1 Lfo2 Amount", "LFO 2 > Cutoff 1", "lfoB", 112, 88, 0, 127, 64,
          K::bipolarPercent, "" }, // 127
        { "Cutoff2Lfo2Amount", "Cutoff2 Lfo2 Amount", "LFO 2 > Cutoff 2", "lfoB", 112, 89, 0, 127, 64,
          K::bipolarPercent, "" }, // 128
        { "PanLfo2Amount", "Pan Lfo2 Amount", "Pan LFO 2 Amount", "lfoB", 112, 90, 0, 127, 64, K::bipolarPercent,
          "" }, // 129
        { "Lfo2Clock", "Lfo2 Clock", "LFO 2 Clock", "lfoB", 113, 19, 0, 21, 0, K::choice,
          "numLFOClockdividers" }, // 130
        { "Lfo2AssignDest", "Lfo2 Assign Dest", "LFO 2 Assign Dest", "lfoB", 113, 81, 0, 127, 0, K::choice,
          "modmatrixDest" }, // 131
        { "Lfo2AssignAmount", "Lfo2 Assign Amount", "LFO 2 Assign Amount", "lfoB", 113, 82, 0, 127, 64,
          K::bipolarPercent, "" }, // 132
        { "Lfo2Backupshape", "Lfo2 Backupshape", "LFO 2 Backupshape", "lfoB", 110, 111, 0, 67, 0, K::choice,
          "lfoShape" },                                                                                         // 133
        { "Lfo3Rate", "Lfo3 Rate", "LFO 3 Rate", "lfoC", 113, 7, 0, 127, 92, K::plain, "" },                    // 134
        { "Lfo3Shape", "Lfo3 Shape", "LFO 3/Waveform Shape", "lfoC", 113, 8, 0, 67, 1, K::choice, "lfoShape" }, // 135
        { "Lfo3Mode", "Lfo3 Mode", "LFO 3 Mode", "lfoC", 113, 9, 0, 1, 0, K::choice, "lfoMode" },               // 136
        { "Lfo3Keyfollow", "Lfo3 Keyfollow", "LFO 3 Keyfollow", "lfoC", 113, 10, 0, 127, 0, K::percent, "" },   // 137
        { "Lfo3Destination", "Lfo3 Destination", "LFO 3 Destination", "lfoC", 113, 11, 0, 6, 1, K::choice,
          "lfoDest" },                                                                                          // 138
        { "OscLfo3Amount", "Osc Lfo3 Amount", "Osc LFO 3 Amount", "lfoC", 113, 12, 0, 127, 0, K::percent, "" }, // 139
        { "Lfo3FadeInTime", "Lfo3 Fade In Time", "LFO 3 Fade In Time", "lfoC", 113, 13, 0, 127, 0, K::plain,
          "" }, // 140
        { "Lfo3Clock", "Lfo3 Clock", "LFO 3 Clock", "lfoC", 113, 21, 0, 21, 0, K::choice,
          "numLFOClockdividers" }, // 141
        { "Lfo3Backupshape", "Lfo3 Backupshape", "LFO 3 Backupshape", "lfoC", 110, 112, 0, 67, 0, K::choice,
          "lfoShape" },                                                                               // 142
        { "PatchVolume", "Patch Volume", "Patch Volume", "amp", 112, 91, 0, 127, 100, K::plain, "" }, // 143
        { "SecondOutputBalance", "Second Output Balance", "Surround Channel Balance", "amp", 113, 58, 0, 127, 0,
          K::bipolar, "" },                                                                                   // 144
        { "AmpVelocity", "Amp Velocity", "Amp Velocity", "amp", 113, 60, 0, 127, 64, K::bipolarPercent, "" }, // 145
        { "PanoramaVelocity", "Panorama Velocity", "Panorama Velocity", "amp", 113, 61, 0, 127, 64, K::bipolarPercent,
          "" },                                                                                   // 146
        { "Transpose", "Transpose", "Transpose", "common", 112, 93, 0, 127, 64, K::bipolar, "" }, // 147
        { "KeyMode", "Key Mode", "Oscillator Section Keyboard Mode", "common", 112, 94, 0, 5, 0, K::choice,
          "keyMode" }, // 148
        { "ControlSmoothMode", "Control Smooth Mode", "Parameter Smooth Mode", "common", 113, 25, 0, 20, 1, K::choice,
          "controlSmoothMode" },                                                                                  // 149
        { "BenderRangeUp", "Bender Range Up", "Bender Range Up", "common", 113, 26, 0, 127, 66, K::bipolar, "" }, // 150
        { "BenderRangeDown", "Bender Range Down", "Bender Range Down", "common", 113, 27, 0, 127, 62, K::bipolar,
          "" },                                                                                              // 151
        { "BenderScale", "Bender Scale", "Bender Scale", "common", 113, 28, 0, 1, 1, K::choice, "linExp" },  // 152
        { "UnisonMode", "Unison Mode", "Unison Mode", "unison", 112, 97, 0, 7, 0, K::choice, "unisonMode" }, // 153
        { "UnisonDetune", "Unison Detune", "Unison Detune", "unison", 112, 98, 0, 127, 48, K::plain, "" },   // 154
        { "UnisonPanSpread", "Unison Pan Spread", "Unison Pan Spread", "unison", 112, 99, 0, 127, 127, K::percent,
          "" }, // 155
        { "UnisonLfoPhase", "Unison Lfo Phase", "Unison Lfo Phase", "unison", 112, 100, 0, 127, 64, K::bipolar,
          "" },                                                                                                  // 156
        { "ChorusType", "Chorus/Type", "Chorus Type", "chorus", 112, 103, 0, 6, 1, K::choice, "chorusType" },    // 157
        { "ChorusMix2", "Chorus Mix2", "Chorus Mix2", "chorus", 112, 104, 0, 127, 0, K::plain, "" },             // 158
        { "ChorusMix", "Chorus Mix", "Chorus Mix", "chorus", 112, 105, 0, 127, 0, K::plain, "" },                // 159
        { "ChorusRate", "Chorus Rate", "Chorus Rate", "chorus", 112, 106, 0, 127, 64, K::plain, "" },            // 160
        { "ChorusSpeed", "Chorus Speed", "Chorus Speed", "chorus", 112, 106, 0, 127, 0, K::plain, "" },          // 161
        { "ChorusDistance", "Chorus Distance", "Chorus Distance", "chorus", 112, 107, 0, 127, 0, K::plain, "" }, // 162
        { "ChorusDepth", "Chorus Depth", "Chorus Depth", "chorus", 112, 107, 0, 127, 16, K::percent, "" },       // 163
        { "ChorusAmount", "Chorus Amount", "Chorus Amount", "chorus", 112, 108, 0, 127, 64, K::plain, "" },      // 164
        { "ChorusDelay", "Chorus Delay", "Chorus Delay", "chorus", 112, 108, 0, 127, 64, K::plain, "" },         // 165
        { "ChorusMicAngle", "Chorus Mic Angle", "Chorus Mic Angle", "chorus", 112, 108, 0, 127, 0, K::plain,
          "" }, // 166
        { "ChorusFeedback", "Chorus Feedback", "Chorus Feedback", "chorus", 112, 109, 0, 127, 64, K::bipolarPercent,
          "" }, // 167
        { "ChorusLowhighBal", "Chorus Lowhigh Bal", "Chorus Lowhigh Bal", "chorus", 112, 109, 0, 127, 0,
          K::bipolarPercent, "" }, // 168
        { "ChorusLfoShape", "Chorus Lfo Shape", "Chorus Lfo Shape", "chorus", 112, 110, 0, 5, 1, K::choice,
          "lfoShape" },                                                                                   // 169
        { "ChorusXOver", "Chorus XOver", "Chorus XOver", "chorus", 112, 111, 0, 127, 64, K::plain, "" },  // 170
        { "DelayMode", "Delay Mode", "Delay Mode", "delay", 112, 112, 0, 22, 1, K::choice, "delayMode" }, // 171
        { "DelaySend", "Delay Send", "Delay Send", "delay", 112, 113, 0, 127, 0, K::plain, "" },          // 172
        { "DelayTapeDelayTime", "Delay Tape Delay Time", "Delay Tape Delay Time", "delay", 112, 114, 0, 127, 64,
          K::plain, "" },                                                                                      // 173
        { "DelayTime", "Delay Time", "Delay Time (ms)", "delay", 112, 114, 0, 127, 64, K::plain, "" },         // 174
        { "DelayFeedback", "Delay Feedback", "Delay Feedback", "delay", 112, 115, 0, 127, 0, K::percent, "" }, // 175
        { "DelayTapeDelayFeedback", "Delay Tape Delay Feedback", "Delay Tape Delay Feedback", "delay", 112, 115, 0, 127,
          0, K::plain, "" }, // 176
        { "DlyRateRevDecay", "Dly Rate / Rev Decay", "Delay LFO Rate", "delay", 112, 116, 0, 127, 16, K::plain,
          "" },                                                                                         // 177
        { "DlyDepth", "Dly Depth ", "Delay LFO Depth", "delay", 112, 117, 0, 127, 12, K::percent, "" }, // 178
        { "DelayTapeDelayModulation", "Delay Tape Delay Modulation", "Delay Tape Delay Modulation", "delay", 112, 117,
          0, 127, 12, K::percent, "" }, // 179
        { "DelayLfoShape", "Delay Lfo Shape", "Delay Lfo Shape", "delay", 112, 118, 0, 5, 1, K::choice,
          "delayLfoShape" },                                                                           // 180
        { "DelayColor", "Delay Color", "Delay Color", "delay", 112, 119, 0, 127, 64, K::bipolar, "" }, // 181
        { "DelayTapeDelayCenterFrequency", "Delay Tape Delay Center Frequency", "Delay Tape Delay Center Frequency",
          "delay", 112, 119, 0, 127, 64, K::plain, "" }, // 182
        { "DelayClock", "Delay Clock", "Delay Clock", "delay", 113, 20, 0, 16, 0, K::choice,
          "numDelayClockdividers" },                                                                    // 183
        { "DelayType", "Delay Type", "Delay Type", "delay", 110, 10, 0, 3, 0, K::choice, "delayType" }, // 184
        { "DelayTapeDelayRatio", "Delay Tape Delay Ratio", "Delay Tape Delay Ratio", "delay", 110, 12, 0, 6, 3,
          K::choice, "delayRatio" }, // 185
        { "DelayTapeDelayLeftClock", "Delay Tape Delay Left Clock", "Delay Tape Delay Left Clock", "delay", 110, 13, 0,
          5, 4, K::choice, "tapeDelayClock" }, // 186
        { "DelayTapeDelayRightClock", "Delay Tape Delay Right Clock", "Delay Tape Delay Right Clock", "delay", 110, 14,
          0, 5, 2, K::choice, "tapeDelayClock" }, // 187
        { "DelayTapeDelayBandwidth", "Delay Tape Delay Bandwidth", "Delay Tape Delay Bandwidth", "delay", 110, 17, 0,
          127, 1, K::plain, "" },                                                                              // 188
        { "ReverbMode", "Reverb Mode", "Reverb Mode", "reverb", 110, 1, 0, 3, 1, K::choice, "reverbMode" },    // 189
        { "ReverbSend", "Reverb Send", "Reverb Send", "reverb", 110, 2, 0, 127, 0, K::plain, "" },             // 190
        { "ReverbType", "Reverb Type", "Reverb Type", "reverb", 110, 3, 0, 3, 0, K::choice, "reverbType" },    // 191
        { "ReverbTime", "Reverb Time", "Reverb Time", "reverb", 110, 4, 0, 127, 64, K::plain, "" },            // 192
        { "ReverbDamping", "Reverb Damping", "Reverb Damping", "reverb", 110, 5, 0, 127, 10, K::percent, "" }, // 193
        { "ReverbColor", "Reverb Color", "Reverb Color", "reverb", 110, 6, 0, 127, 64, K::bipolar, "" },       // 194
        { "ReverbPredelay", "Reverb Predelay", "Reverb/Predelay", "reverb", 110, 7, 0, 92, 20, K::plain, "" }, // 195
        { "ReverbClock", "Reverb Clock", "Reverb Clock", "reverb", 110, 8, 0, 16, 0, K::choice,
          "numDelayClockdividers" },                                                                              // 196
        { "ReverbFeedback", "Reverb Feedback", "Reverb Feedback", "reverb", 110, 9, 0, 127, 64, K::plain, "" },   // 197
        { "ArpPatternSelct", "Arp Pattern Selct", "Arpeggiator/Pattern", "arp", 113, 2, 0, 63, 1, K::plain, "" }, // 198
        { "ArpOctaveRange", "Arp Octave Range", "Arp Octave Range", "arp", 113, 3, 0, 3, 0, K::plain, "" },       // 199
        { "ArpHoldEnable", "Arp Hold Enable", "Arp Hold Enable", "arp", 113, 4, 0, 1, 0, K::choice, "OnOff" },    // 200
        { "ArpNoteLength", "Arp Note Length", "Arp Note Length", "arp", 113, 5, 0, 127, 64, K::bipolarPercent,
          "" },                                                                                               // 201
        { "ArpSwing", "Arp Swing", "Arp Swing", "arp", 113, 6, 0, 127, 0, K::plain, "" },                     // 202
        { "ArpMode", "Arp Mode", "Arp Mode", "arp", 113, 1, 0, 7, 0, K::choice, "arpModes" },                 // 203
        { "ArpClock", "Arp Clock", "Arp Clock", "arp", 113, 17, 0, 17, 4, K::choice, "numArpClockdividers" }, // 204
        { "ArpeggiatorBackupmode", "Arpeggiator Backupmode", "Arpeggiator Backupmode", "arp", 110, 123, 1, 7, 1,
          K::plain, "" }, // 205
        { "ArpeggiatorUserpatternlength", "Arpeggiator/UserPatternLength", "Arpeggiator Pattern Length", "arp", 110,
          127, 0, 31, 31, K::plain, "" },                                                                        // 206
        { "Step1Length", "Step 1 Length", "Step 1 Length", "arp", 111, 0, 0, 127, 64, K::plain, "" },            // 207
        { "Step1Velocity", "Step 1 Velocity", "Step 1 Velocity", "arp", 111, 1, 0, 127, 100, K::plain, "" },     // 208
        { "Step1Bitfield", "Step 1 Bitfield", "Step 1 Bitfield", "arp", 111, 2, 0, 1, 1, K::plain, "" },         // 209
        { "Step2Length", "Step 2 Length", "Step 2 Length", "arp", 111, 3, 0, 127, 64, K::plain, "" },            // 210
        { "Step2Velocity", "Step 2 Velocity", "Step 2 Velocity", "arp", 111, 4, 0, 127, 100, K::plain, "" },     // 211
        { "Step2Bitfield", "Step 2 Bitfield", "Step 2 Bitfield", "arp", 111, 5, 0, 1, 1, K::plain, "" },         // 212
        { "Step3Length", "Step 3 Length", "Step 3 Length", "arp", 111, 6, 0, 127, 64, K::plain, "" },            // 213
        { "Step3Velocity", "Step 3 Velocity", "Step 3 Velocity", "arp", 111, 7, 0, 127, 100, K::plain, "" },     // 214
        { "Step3Bitfield", "Step 3 Bitfield", "Step 3 Bitfield", "arp", 111, 8, 0, 1, 1, K::plain, "" },         // 215
        { "Step4Length", "Step 4 Length", "Step 4 Length", "arp", 111, 9, 0, 127, 64, K::plain, "" },            // 216
        { "Step4Velocity", "Step 4 Velocity", "Step 4 Velocity", "arp", 111, 10, 0, 127, 100, K::plain, "" },    // 217
        { "Step4Bitfield", "Step 4 Bitfield", "Step 4 Bitfield", "arp", 111, 11, 0, 1, 1, K::plain, "" },        // 218
        { "Step5Length", "Step 5 Length", "Step 5 Length", "arp", 111, 12, 0, 127, 64, K::plain, "" },           // 219
        { "Step5Velocity", "Step 5 Velocity", "Step 5 Velocity", "arp", 111, 13, 0, 127, 100, K::plain, "" },    // 220
        { "Step5Bitfield", "Step 5 Bitfield", "Step 5 Bitfield", "arp", 111, 14, 0, 1, 1, K::plain, "" },        // 221
        { "Step6Length", "Step 6 Length", "Step 6 Length", "arp", 111, 15, 0, 127, 64, K::plain, "" },           // 222
        { "Step6Velocity", "Step 6 Velocity", "Step 6 Velocity", "arp", 111, 16, 0, 127, 100, K::plain, "" },    // 223
        { "Step6Bitfield", "Step 6 Bitfield", "Step 6 Bitfield", "arp", 111, 17, 0, 1, 1, K::plain, "" },        // 224
        { "Step7Length", "Step 7 Length", "Step 7 Length", "arp", 111, 18, 0, 127, 64, K::plain, "" },           // 225
        { "Step7Velocity", "Step 7 Velocity", "Step 7 Velocity", "arp", 111, 19, 0, 127, 100, K::plain, "" },    // 226
        { "Step7Bitfield", "Step 7 Bitfield", "Step 7 Bitfield", "arp", 111, 20, 0, 1, 1, K::plain, "" },        // 227
        { "Step8Length", "Step 8 Length", "Step 8 Length", "arp", 111, 21, 0, 127, 64, K::plain, "" },           // 228
        { "Step8Velocity", "Step 8 Velocity", "Step 8 Velocity", "arp", 111, 22, 0, 127, 100, K::plain, "" },    // 229
        { "Step8Bitfield", "Step 8 Bitfield", "Step 8 Bitfield", "arp", 111, 23, 0, 1, 1, K::plain, "" },        // 230
        { "Step9Length", "Step 9 Length", "Step 9 Length", "arp", 111, 24, 0, 127, 64, K::plain, "" },           // 231
        { "Step9Velocity", "Step 9 Velocity", "Step 9 Velocity", "arp", 111, 25, 0, 127, 100, K::plain, "" },    // 232
        { "Step9Bitfield", "Step 9 Bitfield", "Step 9 Bitfield", "arp", 111, 26, 0, 1, 1, K::plain, "" },        // 233
        { "Step10Length", "Step 10 Length", "Step 10 Length", "arp", 111, 27, 0, 127, 64, K::plain, "" },        // 234
        { "Step10Velocity", "Step 10 Velocity", "Step 10 Velocity", "arp", 111, 28, 0, 127, 100, K::plain, "" }, // 235
        { "Step10Bitfield", "Step 10 Bitfield", "Step 10 Bitfield", "arp", 111, 29, 0, 1, 1, K::plain, "" },     // 236
        { "Step11Length", "Step 11 Length", "Step 11 Length", "arp", 111, 30, 0, 127, 64, K::plain, "" },        // 237
        { "Step11Velocity", "Step 11 Velocity", "Step 11 Velocity", "arp", 111, 31, 0, 127, 100, K::plain, "" }, // 238
        { "Step11Bitfield", "Step 11 Bitfield", "Step 11 Bitfield", "arp", 111, 32, 0, 1, 1, K::plain, "" },     // 239
        { "Step12Length", "Step 12 Length", "Step 12 Length", "arp", 111, 33, 0, 127, 64, K::plain, "" },        // 240
        { "Step12Velocity", "Step 12 Velocity", "Step 12 Velocity", "arp", 111, 34, 0, 127, 100, K::plain, "" }, // 241
        { "Step12Bitfield", "Step 12 Bitfield", "Step 12 Bitfield", "arp", 111, 35, 0, 1, 1, K::plain, "" },     // 242
        { "Step13Length", "Step 13 Length", "Step 13 Length", "arp", 111, 36, 0, 127, 64, K::plain, "" },        // 243
        { "Step13Velocity", "Step 13 Velocity", "Step 13 Velocity", "arp", 111, 37, 0, 127, 100, K::plain, "" }, // 244
        { "Step13Bitfield", "Step 13 Bitfield", "Step 13 Bitfield", "arp", 111, 38, 0, 1, 1, K::plain, "" },     // 245
        { "Step14Length", "Step 14 Length", "Step 14 Length", "arp", 111, 39, 0, 127, 64, K::plain, "" },        // 246
        { "Step14Velocity", "Step 14 Velocity", "Step 14 Velocity", "arp", 111, 40, 0, 127, 100, K::plain, "" }, // 247
        { "Step14Bitfield", "Step 14 Bitfield", "Step 14 Bitfield", "arp", 111, 41, 0, 1, 1, K::plain, "" },     // 248
        { "Step15Length", "Step 15 Length", "Step 15 Length", "arp", 111, 42, 0, 127, 64, K::plain, "" },        // 249
        { "Step15Velocity", "Step 15 Velocity", "Step 15 Velocity", "arp", 111, 43, 0, 127, 100, K::plain, "" }, // 250
        { "Step15Bitfield", "Step 15 Bitfield", "Step 15 Bitfield", "arp", 111, 44, 0, 1, 1, K::plain, "" },     // 251
        { "Step16Length", "Step 16 Length", "Step 16 Length", "arp", 111, 45, 0, 127, 64, K::plain, "" },        // 252
        { "Step16Velocity", "Step 16 Velocity", "Step 16 Velocity", "arp", 111, 46, 0, 127, 100, K::plain, "" }, // 253
        { "Step16Bitfield", "Step 16 Bitfield", "Step 16 Bitfield", "arp", 111, 47, 0, 1, 1, K::plain, "" },     // 254
        { "Step17Length", "Step 17 Length", "Step 17 Length", "arp", 111, 48, 0, 127, 64, K::plain, "" },        // 255
        { "Step17Velocity", "Step 17 Velocity", "Step 17 Velocity", "arp", 111, 49, 0, 127, 100, K::plain, "" }, // 256
        { "Step17Bitfield", "Step 17 Bitfield", "Step 17 Bitfield", "arp", 111, 50, 0, 1, 1, K::plain, "" },     // 257
        { "Step18Length", "Step 18 Length", "Step 18 Length", "arp", 111, 51, 0, 127, 64, K::plain, "" },        // 258
        { "Step18Velocity", "Step 18 Velocity", "Step 18 Velocity", "arp", 111, 52, 0, 127, 100, K::plain, "" }, // 259
        { "Step18Bitfield", "Step 18 Bitfield", "Step 18 Bitfield", "arp", 111, 53, 0, 1, 1, K::plain, "" },     // 260
        { "Step19Length", "Step 19 Length", "Step 19 Length", "arp", 111, 54, 0, 127, 64, K::plain, "" },        // 261
        { "Step19Velocity", "Step 19 Velocity", "Step 19 Velocity", "arp", 111, 55, 0, 127, 100, K::plain, "" }, // 262
        { "Step19Bitfield", "Step 19 Bitfield", "Step 19 Bitfield", "arp", 111, 56, 0, 1, 1, K::plain, "" },     // 263
        { "Step20Length", "Step 20 Length", "Step 20 Length", "arp", 111, 57, 0, 127, 64, K::plain, "" },        // 264
        { "Step20Velocity", "Step 20 Velocity", "Step 20 Velocity", "arp", 111, 58, 0, 127, 100, K::plain, "" }, // 265
        { "Step20Bitfield", "Step 20 Bitfield", "Step 20 Bitfield", "arp", 111, 59, 0, 1, 1, K::plain, "" },     // 266
        { "Step21Length", "Step 21 Length", "Step 21 Length", "arp", 111, 60, 0, 127, 64, K::plain, "" },        // 267
        { "Step21Velocity", "Step 21 Velocity", "Step 21 Velocity", "arp", 111, 61, 0, 127, 100, K::plain, "" }, // 268
        { "Step21Bitfield", "Step 21 Bitfield", "Step 21 Bitfield", "arp", 111, 62, 0, 1, 1, K::plain, "" },     // 269
        { "Step22Length", "Step 22 Length", "Step 22 Length", "arp", 111, 63, 0, 127, 64, K::plain, "" },        // 270
        { "Step22Velocity", "Step 22 Velocity", "Step 22 Velocity", "arp", 111, 64, 0, 127, 100, K::plain, "" }, // 271
        { "Step22Bitfield", "Step 22 Bitfield", "Step 22 Bitfield", "arp", 111, 65, 0, 1, 1, K::plain, "" },     // 272
        { "Step23Length", "Step 23 Length", "Step 23 Length", "arp", 111, 66, 0, 127, 64, K::plain, "" },        // 273
        { "Step23Velocity", "Step 23 Velocity", "Step 23 Velocity", "arp", 111, 67, 0, 127, 100, K::plain, "" }, // 274
        { "Step23Bitfield", "Step 23 Bitfield", "Step 23 Bitfield", "arp", 111, 68, 0, 1, 1, K::plain, "" },     // 275
        { "Step24Length", "Step 24 Length", "Step 24 Length", "arp", 111, 69, 0, 127, 64, K::plain, "" },        // 276
        { "Step24Velocity", "Step 24 Velocity", "Step 24 Velocity", "arp", 111, 70, 0, 127, 100, K::plain, "" }, // 277
        { "Step24Bitfield", "Step 24 Bitfield", "Step 24 Bitfield", "arp", 111, 71, 0, 1, 1, K::plain, "" },     // 278
        { "Step25Length", "Step 25 Length", "Step 25 Length", "arp", 111, 72, 0, 127, 64, K::plain, "" },        // 279
        { "Step25Velocity", "Step 25 Velocity", "Step 25 Velocity", "arp", 111, 73, 0, 127, 100, K::plain, "" }, // 280
        { "Step25Bitfield", "Step 25 Bitfield", "Step 25 Bitfield", "arp", 111, 74, 0, 1, 1, K::plain, "" },     // 281
        { "Step26Length", "Step 26 Length", "Step 26 Length", "arp", 111, 75, 0, 127, 64, K::plain, "" },        // 282
        { "Step26Velocity", "Step 26 Velocity", "Step 26 Velocity", "arp", 111, 76, 0, 127, 100, K::plain, "" }, // 283
        { "Step26Bitfield", "Step 26 Bitfield", "Step 26 Bitfield", "arp", 111, 77, 0, 1, 1, K::plain, "" },     // 284
        { "Step27Length", "Step 27 Length", "Step 27 Length", "arp", 111, 78, 0, 127, 64, K::plain, "" },        // 285
        { "Step27Velocity", "Step 27 Velocity", "Step 27 Velocity", "arp", 111, 79, 0, 127, 100, K::plain, "" }, // 286
        { "Step27Bitfield", "Step 27 Bitfield", "Step 27 Bitfield", "arp", 111, 80, 0, 1, 1, K::plain, "" },     // 287
        { "Step28Length", "Step 28 Length", "Step 28 Length", "arp", 111, 81, 0, 127, 64, K::plain, "" },        // 288
        { "Step28Velocity", "Step 28 Velocity", "Step 28 Velocity", "arp", 111, 82, 0, 127, 100, K::plain, "" }, // 289
        { "Step28Bitfield", "Step 28 Bitfield", "Step 28 Bitfield", "arp", 111, 83, 0, 1, 1, K::plain, "" },     // 290
        { "Step29Length", "Step 29 Length", "Step 29 Length", "arp", 111, 84, 0, 127, 64, K::plain, "" },        // 291
        { "Step29Velocity", "Step 29 Velocity", "Step 29 Velocity", "arp", 111, 85, 0, 127, 100, K::plain, "" }, // 292
        { "Step29Bitfield", "Step 29 Bitfield", "Step 29 Bitfield", "arp", 111, 86, 0, 1, 1, K::plain, "" },     // 293
        { "Step30Length", "Step 30 Length", "Step 30 Length", "arp", 111, 87, 0, 127, 64, K::plain, "" },        // 294
        { "Step30Velocity", "Step 30 Velocity", "Step 30 Velocity", "arp", 111, 88, 0, 127, 100, K::plain, "" }, // 295
        { "Step30Bitfield", "Step 30 Bitfield", "Step 30 Bitfield", "arp", 111, 89, 0, 1, 1, K::plain, "" },     // 296
        { "Step31Length", "Step 31 Length", "Step 31 Length", "arp", 111, 90, 0, 127, 64, K::plain, "" },        // 297
        { "Step31Velocity", "Step 31 Velocity", "Step 31 Velocity", "arp", 111, 91, 0, 127, 100, K::plain, "" }, // 298
        { "Step31Bitfield", "Step 31 Bitfield", "Step 31 Bitfield", "arp", 111, 92, 0, 1, 1, K::plain, "" },     // 299
        { "Step32Length", "Step 32 Length", "Step 32 Length", "arp", 111, 93, 0, 127, 64, K::plain, "" },        // 300
        { "Step32Velocity", "Step 32 Velocity", "Step 32 Velocity", "arp", 111, 94, 0, 127, 100, K::plain, "" }, // 301
        { "Step32Bitfield", "Step 32 Bitfield", "Step 32 Bitfield", "arp", 111, 95, 0, 1, 1, K::plain, "" },     // 302
        { "PunchIntensity", "Punch Intensity", "Oscillator Punch Intensity", "amp", 113, 36, 0, 127, 0, K::percent,
          "" }, // 303
        { "InputRingmodulator", "Input Ringmodulator", "Ring Modulator Mix", "input", 113, 99, 0, 127, 0, K::plain,
          "" },                                                                                              // 304
        { "InputMode", "Input Mode", "Input Mode", "input", 112, 101, 0, 2, 0, K::choice, "nameInputMode" }, // 305
        { "InputSelect", "Input Select", "Input Select", "input", 112, 102, 0, 2, 1, K::choice,
          "nameInputSelectLeftRight" }, // 306
        { "Assign1Source", "Assign1 Source", "Mod Matrix Slot 1/Source", "assignA", 113, 64, 0, 39, 0, K::choice,
          "modmatrixSource" }, // 307
        { "Assign1Destination", "Assign1 Destination", "Mod Matrix Slot 1/Dest 1", "assignA", 113, 65, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 308
        { "Assign1Amount", "Assign1 Amount", "Mod Matrix Slot 1/Amount 1", "assignA", 113, 66, 0, 127, 64, K::bipolar,
          "" }, // 309
        { "Assign1Destination2", "Assign1 Destination2", "Mod Matrix Slot 1/Dest 2", "assignA", 110, 90, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 310
        { "Assign1Amount2", "Assign1 Amount2", "Mod Matrix Slot 1/Amount 2", "assignA", 110, 91, 0, 127, 64, K::bipolar,
          "" }, // 311
        { "Assign1Destination3", "Assign1 Destination3", "Mod Matrix Slot 1/Dest 3", "assignA", 110, 92, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 312
        { "Assign1Amount3", "Assign1 Amount3", "Mod Matrix Slot 1/Amount 3", "assignA", 110, 93, 0, 127, 64, K::bipolar,
          "" }, // 313
        { "Assign2Source", "Assign2 Source", "Mod Matrix Slot 2/Source", "assignB", 113, 67, 0, 39, 0, K::choice,
          "modmatrixSource" }, // 314
        { "Assign2Destination1", "Assign2 Destination1", "Mod Matrix Slot 2/Dest 1", "assignB", 113, 68, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 315
        { "Assign2Amount1", "Assign2 Amount1", "Mod Matrix Slot 2/Amount 1", "assignB", 113, 69, 0, 127, 64, K::bipolar,
          "" }, // 316
        { "Assign2Destination2", "Assign2 Destination2", "Mod Matrix Slot 2/Dest 2", "assignB", 113, 70, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 317
        { "Assign2Amount2", "Assign2 Amount2", "Mod Matrix Slot 2/Amount 2", "assignB", 113, 71, 0, 127, 64, K::bipolar,
          "" }, // 318
        { "Assign2Destination3", "Assign2 Destination3", "Mod Matrix Slot 2/Dest 3", "assignB", 110, 94, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 319
        { "Assign2Amount3", "Assign2 Amount3", "Mod Matrix Slot 2/Amount 3", "assignB", 110, 95, 0, 127, 64, K::bipolar,
          "" }, // 320
        { "Assign3Source", "Assign3 Source", "Mod Matrix Slot 3/Source", "assignC", 113, 72, 0, 39, 0, K::choice,
          "modmatrixSource" }, // 321
        { "Assign3Destination1", "Assign3 Destination1", "Mod Matrix Slot 3/Dest 1", "assignC", 113, 73, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 322
        { "Assign3Amount1", "Assign3 Amount1", "Mod Matrix Slot 3/Amount 1", "assignC", 113, 74, 0, 127, 64, K::bipolar,
          "" }, // 323
        { "Assign3Destination2", "Assign3 Destination2", "Mod Matrix Slot 3/Dest 2", "assignC", 113, 75, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 324
        { "Assign3Amount2", "Assign3 Amount2", "Mod Matrix Slot 3/Amount 2", "assignC", 113, 76, 0, 127, 64, K::bipolar,
          "" }, // 325
        { "Assign3Destination3", "Assign3 Destination3", "Mod Matrix Slot 3/Dest 3", "assignC", 113, 77, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 326
        { "Assign3Amount3", "Assign3 Amount3", "Mod Matrix Slot 3/Amount 3", "assignC", 113, 78, 0, 127, 64, K::bipolar,
          "" }, // 327
        { "Assign4Source", "Assign4 Source", "Mod Matrix Slot 4/Source", "assignD", 113, 103, 0, 39, 0, K::choice,
          "modmatrixSource" }, // 328
        { "Assign4Destination", "Assign4 Destination", "Mod Matrix Slot 4/Dest 1", "assignD", 113, 104, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 329
        { "Assign4Amount", "Assign4 Amount", "Assign Slot 4/Amount 1", "assignD", 113, 105, 0, 127, 64, K::bipolar,
          "" }, // 330
        { "Assign4Destination2", "Assign4 Destination2", "Mod Matrix Slot 4/Dest 2", "assignD", 110, 96, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 331
        { "Assign4Amount2", "Assign4 Amount2", "Mod Matrix Assign Slot 4/Amount 2", "assignD", 110, 97, 0, 127, 64,
          K::bipolar, "" }, // 332
        { "Assign4Destination3", "Assign4 Destination3", "Mod Matrix Slot 4/Dest 3", "assignD", 110, 98, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 333
        { "Assign4Amount3", "Assign4 Amount3", "Mod Matrix Slot 4/Amount 3", "assignD", 110, 99, 0, 127, 64, K::bipolar,
          "" }, // 334
        { "Assign5Source", "Assign5 Source", "Mod Matrix Slot 5/Source", "assignE", 113, 106, 0, 39, 0, K::choice,
          "modmatrixSource" }, // 335
        { "Assign5Destination", "Assign5 Destination", "Mod Matrix Slot 5/Dest 1", "assignE", 113, 107, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 336
        { "Assign5Amount", "Assign5 Amount", "Mod Matrix Slot 5/Amount 1", "assignE", 113, 108, 0, 127, 64, K::bipolar,
          "" }, // 337
        { "Assign5Destination2", "Assign5 Destination2", "Mod Matrix Slot 5/Dest 2", "assignE", 110, 100, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 338
        { "Assign5Amount2", "Assign5 Amount2", "Mod Matrix Slot 5/Amount 2", "assignE", 110, 101, 0, 127, 64,
          K::bipolar, "" }, // 339
        { "Assign5Destination3", "Assign5 Destination3", "Mod Matrix Slot 5/Dest 3", "assignE", 110, 102, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 340
        { "Assign5Amount3", "Assign5 Amount3", "Mod Matrix Slot 5/Amount 3", "assignE", 110, 103, 0, 127, 64,
          K::bipolar, "" }, // 341
        { "Assign6Source", "Assign6 Source", "Mod Matrix Slot 6/Source", "assignF", 113, 109, 0, 39, 0, K::choice,
          "modmatrixSource" }, // 342
        { "Assign6Destination", "Assign6 Destination", "Mod Matrix Slot 6/Dest 1", "assignF", 113, 110, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 343
        { "Assign6Amount", "Assign6 Amount", "Mod Matrix Slot 6/Amount 1", "assignF", 113, 111, 0, 127, 64, K::bipolar,
          "" }, // 344
        { "Assign6Destination2", "Assign6 Destination2", "Mod Matrix Slot 6/Dest 2", "assignF", 110, 104, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 345
        { "Assign6Amount2", "Assign6 Amount2", "Mod Matrix Slot 6/Amount 2", "assignF", 110, 105, 0, 127, 64,
          K::bipolar, "" }, // 346
        { "Assign6Destination3", "Assign6 Destination3", "Mod Matrix Slot 6/Dest 3", "assignF", 110, 106, 0, 127, 0,
          K::choice, "modmatrixDest" }, // 347
        { "Assign6Amount3", "Assign6 Amount3", "Mod Matrix Slot 6/Amount 3", "assignF", 110, 107, 0, 127, 64,
          K::bipolar, "" },                                                                                    // 348
        { "PhaserMode", "Phaser Mode", "Phaser/Stages", "phaser", 113, 84, 0, 5, 3, K::choice, "phaserMode" }, // 349
        { "PhaserMix", "Phaser Mix", "Phaser Mix", "phaser", 113, 85, 0, 127, 0, K::plain, "" },               // 350
        { "PhaserRate", "Phaser Rate", "Phaser Rate", "phaser", 113, 86, 0, 127, 36, K::plain, "" },           // 351
        { "PhaserDepth", "Phaser Depth", "Phaser Depth", "phaser", 113, 87, 0, 127, 112, K::plain, "" },       // 352
        { "PhaserFrequency", "Phaser Frequency", "Phaser Frequency", "phaser", 113, 88, 0, 127, 64, K::plain,
          "" }, // 353
        { "PhaserFeedback", "Phaser Feedback", "Phaser Feedback", "phaser", 113, 89, 0, 127, 64, K::bipolar,
          "" },                                                                                             // 354
        { "PhaserSpread", "Phaser Spread", "Phaser Spread", "phaser", 113, 90, 0, 127, 127, K::plain, "" }, // 355
        { "LoweqFrequency", "LowEQ Frequency", "EQ/Low Frequency (Hz)", "eq", 113, 45, 0, 127, 5, K::bipolar,
          "" }, // 356
        { "HigheqFrequency", "HighEQ Frequency", "EQ/High Frequency (kHz)", "eq", 113, 46, 0, 127, 0, K::bipolar,
          "" },                                                                                                // 357
        { "MideqGain", "MidEQ Gain", "EQ/Mid Gain (dB)", "eq", 113, 92, 0, 127, 64, K::bipolar, "" },          // 358
        { "MideqFrequency", "Mideq Frequency", "Mideq Frequency", "eq", 113, 93, 0, 127, 84, K::bipolar, "" }, // 359
        { "MideqQFactor", "Mideq QFactor", "Mideq QFactor", "eq", 113, 94, 0, 127, 32, K::bipolar, "" },       // 360
        { "LoweqGain", "Loweq Gain", "Loweq Gain", "eq", 113, 95, 0, 127, 64, K::bipolar, "" },                // 361
        { "HigheqGain", "Higheq Gain", "Higheq Gain", "eq", 113, 96, 0, 127, 64, K::bipolar, "" },             // 362
        { "BassIntensity", "Bass Intensity", "Character Intensity", "character", 113, 97, 0, 127, 0, K::percent,
          "" },                                                                                        // 363
        { "BassTune", "Bass Tune", "Character Tune", "character", 113, 98, 0, 127, 32, K::plain, "" }, // 364
        { "DistortionCurve", "Distortion Curve", "Distortion Curve", "distortion", 113, 100, 0, 25, 0, K::choice,
          "NameDistortionModes" }, // 365
        { "DistortionIntensity", "Distortion Intensity", "Distortion Intensity", "distortion", 113, 101, 0, 127, 0,
          K::percent, "" }, // 366
        { "PatchDistortionTrebleBooster", "Patch Distortion/Treble Booster", "Patch Distortion Treble Booster",
          "distortion", 110, 70, 0, 127, 0, K::percent, "" }, // 367
        { "PatchDistortionHighCut", "Patch Distortion High Cut", "Patch Distortion High Cut", "distortion", 110, 71, 0,
          127, 127, K::percent, "" }, // 368
        { "PatchDistortionMix", "Patch Distortion Mix", "Patch Distortion Mix", "distortion", 110, 72, 0, 127, 127,
          K::percent, "" }, // 369
        { "PatchDistortionQuality", "Patch Distortion Quality", "Patch Distortion Quality", "distortion", 110, 73, 0,
          127, 127, K::percent, "" }, // 370
        { "PatchDistortionTone127", "Patch Distortion/Tone127", "Distortion Tone W", "distortion", 110, 74, 0, 127, 64,
          K::bipolarPercent, "" }, // 371
        { "PatchDistortionTone64", "Patch Distortion/Tone64", "Distortion Tone N", "distortion", 110, 74, 0, 64, 64,
          K::bipolarPercent, "" }, // 372
        { "VocoderCarrierCenterFrequency", "Vocoder Carrier Center Frequency", "Vocoder Carrier Center Frequency",
          "vocoder", 112, 40, 0, 127, 64, K::bipolar, "" }, // 373
        { "VocoderModulatorCenterFrequency", "Vocoder Modulator Center Frequency", "Vocoder Modulator Center Frequency",
          "vocoder", 112, 41, 0, 127, 64, K::bipolar, "" }, // 374
        { "VocoderModulatorFrequencyOffset", "Vocoder Modulator Frequency Offset", "Vocoder Modulator Frequency Offset",
          "vocoder", 112, 41, 0, 127, 64, K::bipolar, "" }, // 375
        { "VocoderCarrierQFactor", "Vocoder Carrier QFactor", "Vocoder Carrier QFactor", "vocoder", 112, 42, 0, 127, 64,
          K::plain, "" }, // 376
        { "VocoderModulatorQFactor", "Vocoder Modulator QFactor", "Vocoder Modulator QFactor", "vocoder", 112, 43, 0,
          127, 64, K::plain, "" }, // 377
        { "CarrierFrequencySpread", "Carrier Frequency Spread", "Carrier Frequency Spread", "vocoder", 112, 46, 0, 127,
          0, K::percent, "" }, // 378
        { "VocoderModulatorFrequencySpread", "Vocoder Modulator Frequency Spread", "Vocoder Modulator Frequency Spread",
          "vocoder", 112, 47, 0, 127, 127, K::percent, "" }, // 379
        { "VocoderBalance", "Vocoder Balance", "Vocoder Balance", "vocoder", 112, 48, 0, 127, 64, K::bipolar,
          "" },                                                                                                   // 380
        { "VocoderAttack", "Vocoder Attack", "Vocoder Attack", "vocoder", 112, 54, 0, 127, 0, K::plain, "" },     // 381
        { "VocoderRelease", "Vocoder Release", "Vocoder Release", "vocoder", 112, 55, 0, 127, 46, K::plain, "" }, // 382
        { "VocoderSpectralBalance", "Vocoder Spectral Balance", "Vocoder Spectral Balance", "vocoder", 112, 57, 0, 127,
          64, K::bipolar, "" }, // 383
        { "VocoderBands", "Vocoder/Bands", "Vocoder Amount Of Synthesis Bands", "vocoder", 112, 58, 0, 31, 31, K::plain,
          "" },                                                                                                   // 384
        { "VocoderLink", "Vocoder Link", "Filter Cutoff Link", "vocoder", 113, 32, 0, 1, 1, K::plain, "" },       // 385
        { "VocoderMode", "Vocoder Mode", "Vocoder Mode", "vocoder", 113, 39, 0, 6, 0, K::choice, "vocoderMode" }, // 386
        { "FilterSelect", "Filter Select", "Filter Select", "vocoder", 113, 122, 0, 2, 2, K::choice,
          "filterSelect" }, // 387
        { "InputFollowerAttack", "Input Follower Attack", "Input Follower Attack", "input", 112, 54, 0, 127, 64,
          K::plain, "" }, // 388
        { "InputFollowerLevel", "Input Follower Level", "Input Follower Level", "input", 112, 56, 0, 127, 0, K::plain,
          "" }, // 389
        { "InputFollowerRelease", "Input Follower Release", "Input Follower Release", "input", 112, 58, 0, 127, 64,
          K::plain, "" }, // 390
        { "InputFollowerMode", "Input Follower Mode", "Input Follower/Select", "input", 113, 38, 0, 3, 0, K::choice,
          "inputFollowerMode" }, // 391
        { "FilterBankType", "Filter Bank Type", "Filter Bank Type", "filterBank", 110, 19, 0, 11, 0, K::choice,
          "filterBankType" }, // 392
        { "FilterBankMix", "Filter Bank Mix", "Filter Bank Mix", "filterBank", 110, 20, 0, 127, 127, K::percent,
          "" }, // 393
        { "FilterBankCombFrequency", "Filter Bank Comb Frequency", "Filter Bank Comb Frequency", "filterBank", 110, 21,
          0, 96, 48, K::choice, "nameCombFilter" }, // 394
        { "FilterBankFilterFrequency", "Filter Bank Filter Frequency", "Filter Bank Filter Frequency", "filterBank",
          110, 21, 0, 127, 64, K::plain, "" }, // 395
        { "FilterBankFrequency", "Filter Bank Frequency", "Filter Bank Frequency", "filterBank", 110, 21, 0, 127, 64,
          K::bipolar, "" }, // 396
        { "FilterBankVowelFrequency", "Filter Bank Vowel Frequency", "Filter Bank Vowel Frequency", "filterBank", 110,
          21, 0, 127, 0, K::percent, "" }, // 397
        { "FilterBankStereoPhase", "Filter Bank Stereo Phase", "Filter Bank Stereo Phase", "filterBank", 110, 22, 0,
          127, 64, K::choice, "-180Degree+180Degree" }, // 398
        { "FilterBankFilterType", "Filter Bank Filter Type", "Filter Bank Filter Type", "filterBank", 110, 23, 0, 127,
          0, K::plain, "" }, // 399
        { "FilterBankPoles", "Filter Bank Poles", "Filter Bank Poles", "filterBank", 110, 23, 0, 127, 0, K::plain,
          "" }, // 400
        { "FilterBankShapeL", "Filter Bank/Shape L", "Frequency Shifter Left Shape", "filterBank", 110, 23, 0, 127, 127,
          K::bipolarPercent, "" }, // 401
        { "FilterBankShapeR", "Filter Bank Shape R", "Filter Bank Shape R", "filterBank", 110, 24, 0, 127, 127,
          K::bipolarPercent, "" }, // 402
        { "FilterBankSlope", "Filter Bank Slope", "Filter Bank Slope", "filterBank", 110, 24, 0, 127, 0, K::plain,
          "" }, // 403
        { "FilterBankResonance", "Filter Bank Resonance", "Filter Bank Resonance", "filterBank", 110, 25, 0, 127, 64,
          K::percent, "" }, // 404
        { "CharacterType", "Character Type", "Character Type", "character", 110, 26, 0, 8, 0, K::choice,
          "characters" },                                                                                      // 405
        { "Atomizer", "Granulator Mix", "Granulator Mix", "granulator", 111, 126, 0, 127, 0, K::percent, "" }, // 406
        { "GranulatorGrains", "Granulator Grains", "Granulator Grains", "granulator", 115, 20, 0, 127, 40, K::plain,
          "" }, // 407
        { "GranulatorSize", "Granulator Size", "Granulator Size", "granulator", 115, 21, 0, 127, 48, K::plain,
          "" }, // 408
        { "GranulatorPosition", "Granulator Position", "Granulator Position", "granulator", 115, 22, 0, 127, 0,
          K::percent, "" }, // 409
        { "GranulatorSpray", "Granulator Spray", "Granulator Spray", "granulator", 115, 23, 0, 127, 12, K::percent,
          "" }, // 410
        { "GranulatorPitch", "Granulator Pitch", "Granulator Pitch", "granulator", 115, 24, 0, 127, 64, K::bipolar,
          "" }, // 411
        { "GranulatorPitchDisp", "Granulator Pitch Disp", "Granulator Pitch Dispersion", "granulator", 115, 25, 0, 127,
          0, K::percent, "" }, // 412
        { "GranulatorStereo", "Granulator Stereo", "Granulator Stereo", "granulator", 115, 26, 0, 127, 38, K::percent,
          "" }, // 413
        { "GranulatorFreeze", "Granulator Freeze", "Granulator Freeze", "granulator", 115, 27, 0, 1, 0, K::choice,
          "OnOff" },                                                                                       // 414
        { "LfosSelect", "Lfos Select", "Lfos Select", "lfos", 110, 116, 0, 16, 0, K::plain, "" },          // 415
        { "FxUpperSelect", "Fx Upper Select", "Fx Upper Select", "fx", 110, 117, 0, 16, 0, K::plain, "" }, // 416
        { "FxLowerSelect", "Fx Lower Select", "Fx Lower Select", "fx", 110, 118, 0, 16, 0, K::plain, "" }, // 417
        { "AssignsSlotSelect", "Assigns Slot Select", "Assigns Slot Select", "assignA", 110, 115, 0, 17, 0, K::plain,
          "" },                                                                                                // 418
        { "PortamentoTime", "Portamento Time", "Portamento Time", "common", 112, 5, 0, 127, 0, K::plain, "" }, // 419
        { "ChannelVolume", "Channel Volume", "Channel Volume", "", 112, 7, 0, 127, 0, K::plain, "" },          // 420
        { "Balance", "Balance", "Balance", "", 112, 8, 0, 127, 0, K::plain, "" },                              // 421
        { "Panorama", "Panorama", "Panorama", "amp", 112, 10, 0, 127, 64, K::bipolar, "" },                    // 422
        { "Cutoff2Offset", "Cutoff2 Offset", "Cutoff2 Offset", "", 112, 41, 0, 127, 64, K::bipolar, "" },      // 423
        { "Deprecated112103", "deprecated_112_103", "", "", 112, 103, 0, 6, 0, K::choice, "chorusType" },      // 424
        { "ClockTempo", "Clock Tempo", "Tempo (when host has no clock)", "common", 113, 16, 0, 127, 57, K::plain,
          "" }, // 425
        { "SoftKnob1Shortname", "Soft Knob1 Shortname", "Soft Knob1 Shortname", "", 113, 51, 0, 87, 0, K::choice,
          "softknobName" }, // 426
        { "SoftKnob2Shortname", "Soft Knob2 Shortname", "Soft Knob2 Shortname", "", 113, 52, 0, 87, 0, K::choice,
          "softknobName" }, // 427
        { "SoftKnob3Shortname", "Soft Knob3 Shortname", "Soft Knob3 Shortname", "", 113, 53, 0, 87, 0, K::choice,
          "softknobName" }, // 428
        { "SoftKnob1ShortnameMain", "Soft Knob1 Shortname Main", "Soft Knob1 Shortname Main", "", 113, 51, 0, 87, 0,
          K::choice, "softknobName" }, // 429
        { "SoftKnob2ShortnameMain", "Soft Knob2 Shortname Main", "Soft Knob2 Shortname Main", "", 113, 52, 0, 87, 0,
          K::choice, "softknobName" }, // 430
        { "SoftKnob3ShortnameMain", "Soft Knob3 Shortname Main", "Soft Knob3 Shortname Main", "", 113, 53, 0, 87, 0,
          K::choice, "softknobName" }, // 431
        { "SoftKnob1Single", "Soft Knob-1 Single", "Soft Knob 1 Destination", "", 113, 62, 0, 127, 0, K::choice,
          "softknobDest" }, // 432
        { "SoftKnob2Single", "Soft Knob2 Single", "Soft Knob2 Single", "", 113, 63, 0, 127, 0, K::choice,
          "softknobDest" },                                                                       // 433
        { "Category1", "Category1", "Category1", "", 113, 123, 0, 22, 0, K::choice, "category" }, // 434
        { "Category2", "Category2", "Category2", "", 113, 124, 0, 22, 0, K::choice, "category" }, // 435
        { "SoftKnobsDestination3", "Soft Knobs Destination3", "Soft Knobs Destination3", "", 110, 28, 0, 127, 0,
          K::choice, "softknobDest" },                                                           // 436
        { "PartDetune", "Part Detune", "Part Detune", "", 114, 38, 0, 127, 64, K::bipolar, "" }, // 437
        { "PartVolume", "Part Volume", "Part Volume", "", 114, 39, 0, 127, 64, K::bipolar, "" }, // 438
        { "SoftKnob0ConfigValue", "Soft Knob Configuration/Value Softknob0", "Soft Knob Configuration/Value Softknob0",
          "", 115, 10, 0, 127, 0, K::plain, "" }, // 439
        { "SoftKnob1ConfigValue", "Soft Knob1 Config Value", "Soft Knob1 Config Value", "", 115, 11, 0, 127, 0,
          K::plain, "" }, // 440
        { "SoftKnob2ConfigValue", "Soft Knob2 Config Value", "Soft Knob2 Config Value", "", 115, 12, 0, 127, 0,
          K::plain, "" }, // 441
    };
    // Hands out the same vector on every call, without a copy. The scope and id tables are
    // computed from it once, so it has to stay constant for them to keep matching.
    return table;
}

} // namespace brvl_wavelorn
