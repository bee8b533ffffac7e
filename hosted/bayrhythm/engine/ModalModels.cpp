// The two data-driven families: the modal models (a pitched body and three
// bands of stereo noise through a low-pass, a drive and a gate: the gated and
// reverberant sounds) and the fitted presets (two oscillators, a metal bank,
// two noise bands and a click behind a general drum synthesizer).

#include "hosted/bayrhythm/engine/DrumVoice.h"

#include "modules/osc/OscVoiceHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brvl_bayrhythm
{
namespace
{
// Plays drum sounds from rows of numbers, in two families that work alike. The set-up method picks
// a row by lane and model, keeps a pointer to it in record, and turns its times and frequencies
// into per-sample coefficients, with pitch, decay and tone applied; the render method then reads
// both the raw row and those derived values. Envelopes are levels multiplied down once per sample,
// so render must run exactly once per sample, after set-up and with the levels at 1. Noise is made
// in stereo, and both paths end in a low-pass, a drive and a gate, and stop the voice themselves.
constexpr float twoPi = 6.28318530717958647692f;
constexpr float pi = 3.14159265358979323846f;
const float metalTable[6] = { 205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f };

using ModalRecord = std::array<float, 33>;

// Row = lane x 2 + model - 8. Body (level, Hz, sweep ratio, sweep s, hold s,
// decay s), three noise modes (gain, Hz, Q, attack, decay A, decay B, mix),
// gate, drive, low-pass Hz, clap count, output gain, stereo width.
const ModalRecord modalRecords[16] = {
    // Kick "Gated"
    { 1.23454f, 40.128f, 4.96317f, 0.0374513f, 0.155916f, 0.0610717f, 1.10616f, 3912.15f, 1.59887f, 0.00145772f,
      0.00424625f, 0.0156567f, 0.259487f, 0.795388f, 480.669f, 1.76799f, 0.710552f, 0.00750174f, 0.0353593f,
      0.167184f, 0, 1000, 1, 0.001f, 0.1f, 0.1f, 0, 0.229138f, 1.33868f, 8184.59f, 0, 1, 0 },
    // Kick "Drop"
    { 1.2f, 45, 3, 0.06f, 0.25f, 0.4f, 0.6f, 2500, 1.2f, 0.001f, 0.005f, 0.02f, 0.3f, 0.4f, 300, 1.5f, 0.01f, 0.05f,
      0.3f, 0.5f, 0, 1000, 1, 0.001f, 0.1f, 0.1f, 0, 0.6f, 1.6f, 6000, 0, 1, 0 },
    // Bass "Gate Rumble"
    { 1, 55, 1.3f, 0.01f, 0.12f, 0.3f, 0.9f, 120, 1.4f, 0.005f, 0.08f, 0.25f, 0.4f, 0.3f, 400, 2, 0.002f, 0.02f, 0.08f,
      0.3f, 0, 1000, 1, 0.001f, 0.1f, 0.1f, 0, 0.22f, 2, 1800, 0, 1.1f, 0.1f },
    // Bass "Verb Rumble"
    { 0.9f, 55, 1.2f, 0.01f, 0.05f, 0.5f, 0.7f, 90, 1.2f, 0.03f, 0.2f, 0.6f, 0.6f, 0.35f, 250, 0.9f, 0.05f, 0.15f,
      0.5f, 0.5f, 0, 1000, 1, 0.001f, 0.1f, 0.1f, 0, 0.7f, 1.4f, 1500, 0, 1.2f, 0.25f },
    // Clap "Gate Clap"
    { 0, 140, 1, 0.01f, 0, 0.1f, 1, 1300, 1.6f, 0.0005f, 0.03f, 0.12f, 0.5f, 0.6f, 2400, 1.2f, 0.001f, 0.02f, 0.09f,
      0.4f, 0.3f, 800, 1, 0.002f, 0.05f, 0.15f, 0.5f, 0.24f, 1.8f, 12000, 4, 1.9f, 0.3f },
    // Clap "Verb Clap"
    { 0, 137.71f, 9.55284f, 0.0245304f, 0.19669f, 1.24946f, 0.284726f, 1415.65f, 2.93249f, 0.33636f, 0.143149f,
      0.0703525f, 0.553172f, 0.690537f, 721.084f, 0.362245f, 0.000721331f, 0.0277748f, 0.109117f, 0.669893f, 0, 1000,
      1, 0.001f, 0.1f, 0.1f, 0, 1.02025f, 4.27737f, 16881.3f, 4, 2.1627f, 0.35f },
    // Closed Hat "Crisp"
    { 0, 1000, 1, 0.01f, 0, 0.1f, 1, 8000, 1.5f, 0.0003f, 0.012f, 0.03f, 0.2f, 0.5f, 11000, 2, 0.0003f, 0.008f, 0.02f,
      0.2f, 0, 1000, 1, 0.001f, 0.1f, 0.1f, 0, 0.06f, 1.2f, 16000, 0, 1.6f, 0.3f },
    // Closed Hat "Ring Tick"
    { 0.3f, 3200, 1, 0.01f, 0, 0.02f, 0.8f, 6500, 8, 0.0003f, 0.01f, 0.04f, 0.3f, 0.5f, 9500, 6, 0.0003f, 0.008f,
      0.03f, 0.3f, 0, 1000, 1, 0.001f, 0.1f, 0.1f, 0, 0.07f, 1.1f, 15000, 0, 1.4f, 0.2f },
    // Open Hat "Wash"
    { 0, 1000, 1, 0.01f, 0, 0.1f, 0.9f, 7500, 1, 0.001f, 0.1f, 0.4f, 0.5f, 0.6f, 10500, 1.4f, 0.002f, 0.08f, 0.3f,
      0.5f, 0.3f, 5000, 0.8f, 0.004f, 0.15f, 0.5f, 0.5f, 0.5f, 1.1f, 15000, 0, 1.3f, 0.5f },
    // Open Hat "Ring"
    { 0.25f, 4100, 1, 0.01f, 0, 0.25f, 0.8f, 6800, 10, 0.001f, 0.15f, 0.3f, 0.4f, 0.5f, 9200, 8, 0.001f, 0.1f, 0.25f,
      0.4f, 0, 1000, 1, 0.001f, 0.1f, 0.1f, 0, 0.45f, 1, 14000, 0, 1.3f, 0.4f },
    // Cymbal "Dark Crash"
    { 0, 1000, 1, 0.01f, 0, 0.1f, 0.9f, 4200, 0.7f, 0.002f, 0.3f, 0.9f, 0.5f, 0.6f, 6500, 0.9f, 0.003f, 0.25f, 0.8f,
      0.5f, 0.35f, 2600, 0.6f, 0.003f, 0.4f, 1, 0.5f, 1.4f, 1, 9000, 0, 1.2f, 0.5f },
    // Cymbal "Swell"
    { 0, 1000, 1, 0.01f, 0, 0.1f, 0.8f, 5500, 0.8f, 0.4f, 0.5f, 1, 0.5f, 0.5f, 8000, 1, 0.35f, 0.4f, 0.9f, 0.5f, 0.3f,
      3000, 0.7f, 0.5f, 0.5f, 1.2f, 0.5f, 1.2f, 1, 12000, 0, 1.2f, 0.5f },
    // Perc "Gate Tom"
    { 1, 130, 1.6f, 0.02f, 0.08f, 0.25f, 0.5f, 900, 1.2f, 0.001f, 0.02f, 0.1f, 0.3f, 0.3f, 2200, 1.5f, 0.001f, 0.01f,
      0.05f, 0.3f, 0, 1000, 1, 0.001f, 0.1f, 0.1f, 0, 0.26f, 1.6f, 8000, 0, 1.1f, 0.15f },
    // Perc "Gate Hit"
    { 0.6f, 220, 2, 0.01f, 0.02f, 0.1f, 0.9f, 1800, 1.4f, 0.0005f, 0.03f, 0.12f, 0.5f, 0.5f, 3600, 1.8f, 0.0005f,
      0.02f, 0.08f, 0.4f, 0.3f, 700, 1, 0.001f, 0.05f, 0.15f, 0.5f, 0.2f, 2, 11000, 0, 1.4f, 0.3f },
    // FX "Gate FX"
    { 0.5f, 300, 4, 0.05f, 0.05f, 0.2f, 0.8f, 2000, 3, 0.002f, 0.05f, 0.2f, 0.5f, 0.6f, 4500, 2.5f, 0.002f, 0.04f,
      0.15f, 0.5f, 0, 1000, 1, 0.001f, 0.1f, 0.1f, 0, 0.3f, 1.8f, 10000, 0, 1.3f, 0.4f },
    // FX "Reverb"
    { 0, 1000, 1, 0.01f, 0, 0.1f, 0.7f, 1500, 0.8f, 0.01f, 0.4f, 1.2f, 0.6f, 0.5f, 3500, 0.9f, 0.01f, 0.3f, 1, 0.6f,
      0.3f, 600, 0.7f, 0.02f, 0.5f, 1.4f, 0.6f, 1.5f, 1, 9000, 0, 1.3f, 0.6f },
};

using FittedRecord = std::array<float, 61>;
// One filled slot of a fitted record; index must be below 61, as it is used unchecked.
struct Setting
{
    int index;
    float value;
};
// Starts from all zeros, so a preset lists just what it uses, and a level left out switches that
// layer off in the render. If an index is given twice, the later value wins.
FittedRecord fitted (std::initializer_list<Setting> settings)
{
    FittedRecord r {};
    for (auto s : settings)
        r[(size_t) s.index] = s.value;
    return r;
}

// Presets in the order of presetIndexFor. Values not given are 0.
const std::array<FittedRecord, 16>& fittedRecords()
{
    // Built on the first call and kept until the program ends, so a voice may hold a pointer into
    // it. Slots: two oscillators of 9 from 0 (level, Hz, wave, sweep ratio, sweep s, attack,
    // decays A and B, mix); 18, 19 their band-pass; 20..22 metal factor, attack, high-pass; two
    // metal bands of 6 from 23; two noise bands of 7 from 35; 49..51 burst count, spacing, tail;
    // 52, 53 click level, Hz; 54, 55 high-pass, low-pass; 56 drive; 57 gain; 58 width; 59, 60
    // gate, release.
    static const std::array<FittedRecord, 16> records { {
        // 0 Kick "Analog"
        fitted ({ { 0, 1 }, { 1, 48.087f }, { 3, 1.35066f }, { 4, 0.0269307f }, { 5, 0.0003f }, { 6, 0.131506f },
                  { 7, 0.12213f }, { 8, 0.999013f }, { 10, 100 }, { 12, 1 }, { 13, 0.01f }, { 14, 0.0003f },
                  { 15, 0.1f }, { 16, 0.1f }, { 19, 1 }, { 20, 1 }, { 21, 0.0003f }, { 22, 20 }, { 24, 5000 },
                  { 25, 1 }, { 26, 0.1f }, { 27, 0.1f }, { 30, 5000 }, { 31, 1 }, { 32, 0.1f }, { 33, 0.1f },
                  { 36, 1000 }, { 37, 1 }, { 38, 0.0003f }, { 39, 0.1f }, { 40, 0.1f }, { 43, 1000 }, { 44, 1 },
                  { 45, 0.0003f }, { 46, 0.1f }, { 47, 0.1f }, { 50, 0.01f }, { 51, 0.3f }, { 52, 1.48822f },
                  { 53, 751.485f }, { 54, 20 }, { 55, 2938.61f }, { 56, 0.65011f }, { 57, 1.0938f }, { 60, 0.005f } }),
        // 1 Kick "Hybrid": a swept sine with a metal click and a short noise band
        fitted ({ { 0, 1 }, { 1, 52 }, { 3, 3.2f }, { 4, 0.03f }, { 5, 0.0003f }, { 6, 0.22f }, { 7, 0.09f }, { 8, 0.6f },
                  { 20, 2.2f }, { 21, 0.0003f }, { 22, 1500 }, { 23, 0.25f }, { 24, 4200 }, { 25, 1.2f },
                  { 26, 0.01f }, { 27, 0.03f }, { 28, 0.4f }, { 35, 0.2f }, { 36, 2400 }, { 37, 0.9f },
                  { 38, 0.0003f }, { 39, 0.012f }, { 40, 0.04f }, { 41, 0.3f }, { 52, 0.9f }, { 53, 1800 },
                  { 54, 25 }, { 55, 6000 }, { 56, 1.4f }, { 57, 1.05f }, { 60, 0.005f } }),
        // 2 Bass "Analog": a triangle body under a short square bite
        fitted ({ { 0, 1 }, { 1, 55 }, { 2, 1 }, { 3, 1.15f }, { 4, 0.01f }, { 5, 0.002f }, { 6, 0.25f }, { 7, 0.12f },
                  { 8, 0.5f }, { 9, 0.25f }, { 10, 110 }, { 11, 2 }, { 12, 1 }, { 13, 0.01f }, { 14, 0.002f },
                  { 15, 0.06f }, { 16, 0.03f }, { 17, 0.5f }, { 18, 420 }, { 19, 0.7f }, { 54, 20 }, { 55, 1600 },
                  { 56, 1.2f }, { 57, 1.1f }, { 59, 0.3f }, { 60, 0.02f } }),
        // 3 Clap "Analog Clap"
        fitted ({ { 1, 100 }, { 3, 1 }, { 4, 0.01f }, { 5, 0.0003f }, { 6, 0.1f }, { 7, 0.1f }, { 10, 100 }, { 12, 1 },
                  { 13, 0.01f }, { 14, 0.0003f }, { 15, 0.1f }, { 16, 0.1f }, { 19, 1 }, { 20, 1 }, { 21, 0.0003f },
                  { 22, 20 }, { 24, 5000 }, { 25, 1 }, { 26, 0.1f }, { 27, 0.1f }, { 30, 5000 }, { 31, 1 },
                  { 32, 0.1f }, { 33, 0.1f }, { 35, 1 }, { 36, 826.66f }, { 37, 2.91308f }, { 38, 0.0003f },
                  { 39, 0.187358f }, { 40, 0.267307f }, { 41, 0.65667f }, { 42, 1.23878f }, { 43, 1339.08f },
                  { 44, 1.31401f }, { 45, 0.00442786f }, { 46, 0.0530431f }, { 47, 0.0415119f }, { 48, 0.70469f },
                  { 49, 5 }, { 50, 0.0116425f }, { 51, 0.112677f }, { 53, 2000 }, { 54, 746.09f }, { 55, 15694.5f },
                  { 57, 2.3235f }, { 60, 0.005f } }),
        // 4 Clap "Hybrid Clap": bursts over a ringing metal band
        fitted ({ { 20, 3.1f }, { 21, 0.0003f }, { 22, 900 }, { 23, 0.3f }, { 24, 2100 }, { 25, 3 }, { 26, 0.05f },
                  { 27, 0.12f }, { 28, 0.4f }, { 35, 1 }, { 36, 1200 }, { 37, 1.6f }, { 38, 0.0003f }, { 39, 0.09f },
                  { 40, 0.2f }, { 41, 0.5f }, { 42, 0.6f }, { 43, 2600 }, { 44, 1.1f }, { 45, 0.002f },
                  { 46, 0.04f }, { 47, 0.1f }, { 48, 0.4f }, { 49, 3 }, { 50, 0.01f }, { 51, 0.2f }, { 54, 500 },
                  { 55, 14000 }, { 56, 1.3f }, { 57, 2.2f }, { 58, 0.4f }, { 60, 0.005f } }),
        // 5 Clap "Hybrid Snare": two tuned bodies and a snare band
        fitted ({ { 0, 0.8f }, { 1, 190 }, { 2, 1 }, { 3, 1.3f }, { 4, 0.008f }, { 5, 0.0003f }, { 6, 0.08f },
                  { 7, 0.04f }, { 8, 0.4f }, { 9, 0.4f }, { 10, 330 }, { 12, 1.1f }, { 13, 0.01f }, { 14, 0.0003f },
                  { 15, 0.05f }, { 16, 0.03f }, { 17, 0.4f }, { 35, 1.1f }, { 36, 4200 }, { 37, 0.7f },
                  { 38, 0.0003f }, { 39, 0.12f }, { 40, 0.25f }, { 41, 0.4f }, { 52, 0.7f }, { 53, 3000 },
                  { 54, 60 }, { 55, 13000 }, { 56, 1.2f }, { 57, 1.6f }, { 58, 0.3f }, { 60, 0.005f } }),
        // 6 Closed Hat "Analog": metal through two high bands
        fitted ({ { 20, 1.6f }, { 21, 0.0003f }, { 22, 6000 }, { 23, 1 }, { 24, 8200 }, { 25, 1.2f }, { 26, 0.02f },
                  { 27, 0.05f }, { 28, 0.2f }, { 29, 0.6f }, { 30, 11000 }, { 31, 1.5f }, { 32, 0.015f },
                  { 33, 0.03f }, { 34, 0.2f }, { 35, 0.3f }, { 36, 9000 }, { 37, 0.8f }, { 38, 0.0003f },
                  { 39, 0.015f }, { 40, 0.03f }, { 41, 0.2f }, { 54, 3500 }, { 55, 18000 }, { 57, 2.4f },
                  { 58, 0.2f }, { 60, 0.005f } }),
        // 7 Closed Hat "Hybrid": brighter noise over metal
        fitted ({ { 20, 2.4f }, { 21, 0.0003f }, { 22, 5000 }, { 23, 0.6f }, { 24, 9500 }, { 25, 1 }, { 26, 0.015f },
                  { 27, 0.04f }, { 28, 0.3f }, { 35, 0.8f }, { 36, 10500 }, { 37, 0.9f }, { 38, 0.0003f },
                  { 39, 0.02f }, { 40, 0.045f }, { 41, 0.3f }, { 52, 0.4f }, { 53, 7000 }, { 54, 4000 },
                  { 55, 19000 }, { 57, 2.2f }, { 58, 0.35f }, { 60, 0.005f } }),
        // 8 Open Hat "Analog"
        fitted ({ { 20, 1.6f }, { 21, 0.0005f }, { 22, 5500 }, { 23, 1 }, { 24, 8000 }, { 25, 1.1f }, { 26, 0.12f },
                  { 27, 0.3f }, { 28, 0.4f }, { 29, 0.6f }, { 30, 10500 }, { 31, 1.4f }, { 32, 0.1f },
                  { 33, 0.25f }, { 34, 0.4f }, { 35, 0.3f }, { 36, 9000 }, { 37, 0.8f }, { 38, 0.0005f },
                  { 39, 0.1f }, { 40, 0.3f }, { 41, 0.4f }, { 54, 3000 }, { 55, 17000 }, { 57, 2 }, { 58, 0.3f },
                  { 59, 0.45f }, { 60, 0.03f } }),
        // 9 Open Hat "Hybrid"
        fitted ({ { 20, 2.4f }, { 21, 0.0008f }, { 22, 4500 }, { 23, 0.6f }, { 24, 9000 }, { 25, 0.9f }, { 26, 0.15f },
                  { 27, 0.35f }, { 28, 0.5f }, { 35, 0.8f }, { 36, 10000 }, { 37, 0.8f }, { 38, 0.001f },
                  { 39, 0.12f }, { 40, 0.4f }, { 41, 0.5f }, { 54, 3500 }, { 55, 18000 }, { 57, 1.8f },
                  { 58, 0.45f }, { 60, 0.005f } }),
        // 10 Cymbal "Analog Cym"
        fitted ({ { 20, 2 }, { 21, 0.001f }, { 22, 3000 }, { 23, 1 }, { 24, 5200 }, { 25, 0.8f }, { 26, 0.3f },
                  { 27, 0.9f }, { 28, 0.5f }, { 29, 0.7f }, { 30, 8000 }, { 31, 1 }, { 32, 0.25f }, { 33, 0.7f },
                  { 34, 0.5f }, { 35, 0.35f }, { 36, 7000 }, { 37, 0.6f }, { 38, 0.001f }, { 39, 0.25f },
                  { 40, 0.8f }, { 41, 0.5f }, { 54, 1800 }, { 55, 15000 }, { 57, 2 }, { 58, 0.5f }, { 60, 0.005f } }),
        // 11 Cymbal "Hybrid Ride": a bell pair over a metal wash
        fitted ({ { 0, 0.15f }, { 1, 2780 }, { 4, 0.01f }, { 5, 0.0005f }, { 6, 0.35f }, { 7, 0.8f }, { 8, 0.3f },
                  { 9, 0.1f }, { 10, 4010 }, { 13, 0.01f }, { 14, 0.0005f }, { 15, 0.3f }, { 16, 0.7f },
                  { 17, 0.3f }, { 20, 1.9f }, { 21, 0.0005f }, { 22, 2500 }, { 23, 0.8f }, { 24, 5600 },
                  { 25, 0.9f }, { 26, 0.25f }, { 27, 0.8f }, { 28, 0.4f }, { 35, 0.25f }, { 36, 7500 },
                  { 37, 0.7f }, { 38, 0.0005f }, { 39, 0.2f }, { 40, 0.7f }, { 41, 0.4f }, { 54, 1500 },
                  { 55, 16000 }, { 57, 1.8f }, { 58, 0.4f }, { 60, 0.005f } }),
        // 12 Perc "Cowbell": two detuned squares through a band
        fitted ({ { 0, 0.6f }, { 1, 545 }, { 2, 2 }, { 3, 1 }, { 4, 0.01f }, { 5, 0.0003f }, { 6, 0.02f }, { 7, 0.2f },
                  { 8, 0.35f }, { 9, 0.6f }, { 10, 815 }, { 11, 2 }, { 12, 1 }, { 13, 0.01f }, { 14, 0.0003f },
                  { 15, 0.02f }, { 16, 0.18f }, { 17, 0.35f }, { 18, 800 }, { 19, 1.6f }, { 54, 250 }, { 55, 9000 },
                  { 56, 1.1f }, { 57, 1.6f }, { 60, 0.005f } }),
        // 13 Perc "Analog Tom"
        fitted ({ { 0, 1 }, { 1, 120 }, { 3, 1.7f }, { 4, 0.03f }, { 5, 0.0005f }, { 6, 0.28f }, { 7, 0.12f },
                  { 8, 0.5f }, { 35, 0.25f }, { 36, 1800 }, { 37, 1 }, { 38, 0.0003f }, { 39, 0.01f }, { 40, 0.03f },
                  { 41, 0.3f }, { 52, 0.5f }, { 53, 2500 }, { 54, 40 }, { 55, 7000 }, { 56, 1.3f }, { 57, 1.1f },
                  { 60, 0.005f } }),
        // 14 Perc "Clave": a short ringing band
        fitted ({ { 0, 1 }, { 1, 2500 }, { 5, 0.0002f }, { 6, 0.04f }, { 7, 0.02f }, { 8, 0.3f }, { 18, 2500 },
                  { 19, 6 }, { 52, 0.8f }, { 53, 2500 }, { 54, 300 }, { 55, 12000 }, { 57, 1.4f }, { 60, 0.005f } }),
        // 15 FX "Maracas": two short noise bands
        fitted ({ { 35, 0.8f }, { 36, 7000 }, { 37, 1.2f }, { 38, 0.002f }, { 39, 0.02f }, { 40, 0.05f },
                  { 41, 0.3f }, { 42, 0.5f }, { 43, 11000 }, { 44, 1 }, { 45, 0.003f }, { 46, 0.015f },
                  { 47, 0.04f }, { 48, 0.3f }, { 54, 3000 }, { 55, 16000 }, { 57, 2.2f }, { 58, 0.3f },
                  { 60, 0.005f } }),
    } };
    return records;
}

// Sets a band-pass whose peak gain is Q with peakGainQ and 1 without it: at Q 2 the first takes
// sin (w) / 2 and the second sin (w) / 4.
void setBand (brimvale::fxdsp::Biquad& b, float sr, float f, float q, bool peakGainQ) noexcept
{
    // The clamps also take in the zeros of unused layers, which would otherwise divide by a Q of
    // 0; the upper limit stays clear of half the sample rate.
    f = std::clamp (f, 20.0f, 0.45f * sr);
    q = std::clamp (q, 0.2f, 60.0f);
    const double w = 2.0 * 3.14159265358979323846 * f / sr, alpha = std::sin (w) / (2.0 * q);
    const double b0 = peakGainQ ? std::sin (w) / 2.0 : alpha;
    b.set (b0, 0.0, -b0, 1.0 + alpha, -2.0 * std::cos (w), 1.0 - alpha);
}

// Bilinear one-pole low-pass over (x1, y1).
struct OnePole
{
    // f must stay below half the sample rate, where the tangent runs off to infinity; the callers
    // clamp it to 0.45 x sr. The gain at 0 Hz is 1, and at a quarter of the sample rate k is 1,
    // giving b 0.5 and a 0.
    static void coefficients (float sr, float f, float& b, float& a) noexcept
    {
        const float k = std::tan (pi * f / sr);
        b = k / (k + 1.0f);
        a = (k - 1.0f) / (k + 1.0f);
    }
    // The state belongs to the caller, so each channel needs its own x1 and y1 pair.
    static float run (float x, float& x1, float& y1, float b, float a) noexcept
    {
        const float y = b * (x + x1) - a * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

// Subtracting the floor keeps the phase within one cycle for any step size.
inline void advance (float& ph, float increment) noexcept
{
    ph += increment;
    ph -= std::floor (ph);
}
} // namespace

//==============================================================================
// Modal: env 0 body sweep, 1 body level, 2..7 envelopes A and B of the modes;
// band 0..5 the modes' left and right band-passes; smooth 0..3 the low-passes.
void DrumVoice::setUpModal() noexcept
{
    // Models 8 and 9 are the modal ones, so lane 3 with model 9 reads row 7, "Ring Tick". Any
    // other model would land on a wrong row or outside the table.
    const auto& r = modalRecords[laneIndex * 2 + modelIndex - 8];
    record = r.data();
    // Cycles per sample: 45 Hz at pitch 1 and 48 kHz gives 0.0009375.
    p[0] = r[1] * pitch / sr;
    // The sweep keeps its own time whatever the decay setting; hold and decay below both scale
    // with it.
    envCoef[0] = coef (std::max (r[3], 0.0001f));
    p[1] = r[4] * decay;
    envCoef[1] = coef (std::max (r[5] * decay, 0.001f));
    // Tone moves the noise modes by up to 0.6 octave each way, with 0.5 leaving them in place. The
    // body's pitch is not touched by it.
    const float toneShift = std::pow (2.0f, (tone - 0.5f) * 1.2f);
    for (int i = 0; i < 3; ++i)
    {
        const float* m = record + 6 + 7 * i;
        const float qm = std::clamp (m[2], 0.2f, 60.0f);
        // This comes on top of the band-pass's own peak gain of Q, so a gain of 1 at Q 4 peaks at
        // 2 x 4 = 8.
        p[2 + i] = m[0] * std::sqrt (qm);
        const float centre = std::clamp (m[1] * pitch * toneShift, 20.0f, 0.45f * sr);
        // Left and right share coefficients but need separate filters, because different noise
        // runs through them.
        setBand (band[2 * i], sr, centre, qm, true);
        setBand (band[2 * i + 1], sr, centre, qm, true);
        envCoef[2 + 2 * i] = coef (std::max (m[4] * decay, 0.001f));
        envCoef[3 + 2 * i] = coef (std::max (m[5] * decay, 0.001f));
        p[5 + i] = 1.0f / std::max (m[3], 0.0001f); // per second: the render counts in seconds
    }
    // Tone shifts the low-pass by up to one octave each way around the row's corner.
    OnePole::coefficients (sr, std::clamp (std::pow (2.0f, (tone - 0.5f) * 2.0f) * r[29], 100.0f, 0.45f * sr), p[8], p[9]);
    // The floor of 0.05 keeps the division by tanh on the next line finite.
    p[10] = std::max ((0.6f * tone + 0.7f) * r[28], 0.05f);
    // Undoes the drive's level change: an input of 1 comes out of the tanh stage as 1 again.
    p[11] = 1.0f / std::tanh (p[10]);
    p[12] = r[27] * decay;
    const float width = r[32];
    p[13] = width;
    // The squares of width and this factor add up to 1, so each channel keeps its noise power at
    // any width: 0.6 pairs with 0.8.
    p[14] = std::sqrt (std::max (1.0f - width * width, 0.0f));
    clapCount = (int) std::lround (r[30]);
    // A little longer than the 4 ms gate fade, so renderModal gets to its own stop first.
    maxLength = p[12] + 0.01;
}

void DrumVoice::renderModal (float ts, float& h, float& r) noexcept
{
    const float* rec = record;
    float left = 0.0f, right = 0.0f;
    // A level of 0 skips the oscillator and its envelopes altogether.
    if (rec[0] > 0.0f)
    {
        env[0] *= envCoef[0];
        // The frequency runs from about the sweep ratio down to 1 times the base: "Drop" starts
        // near 135 Hz and settles at 45 Hz.
        advance (phase[0], ((rec[2] - 1.0f) * env[0] + 1.0f) * p[0]);
        // The level stays at 1 through the hold and starts to fall only then.
        if (ts >= p[1])
            env[1] *= envCoef[1];
        // The ramp over the first 0.5 ms keeps the body from starting with a click.
        left = right = std::sin (twoPi * phase[0]) * rec[0] * env[1] * std::min (ts / 0.0005f, 1.0f);
    }
    for (int i = 0; i < 3; ++i)
    {
        const float* m = rec + 6 + 7 * i;
        // A silent mode draws no noise either, so switching one on changes the random values the
        // later modes get.
        if (m[0] <= 0.0f)
            continue;
        // The factor is the square root of 3, which brings a signal spread evenly over -1..1 to
        // unit variance.
        const float a = 1.7320508f * noise1(), b = 1.7320508f * noise2();
        // Both channels share a, and b enters them with opposite signs: a width of 0 gives mono,
        // and more width makes them differ more.
        const float nl = p[13] * b + p[14] * a, nr = p[14] * a - p[13] * b;
        const float yl = band[2 * i].process (nl), yr = band[2 * i + 1].process (nr);
        // The mix blends two decays, 0 for A alone and 1 for B alone. Both run from the trigger,
        // underneath the attack ramp, so a slow attack peaks at a lower level. The levels are
        // multiplied down after use, so the first sample sees them at full.
        float e = std::min (ts * p[5 + i], 1.0f) * ((1.0f - m[6]) * env[2 + 2 * i] + m[6] * env[3 + 2 * i]);
        env[2 + 2 * i] *= envCoef[2 + 2 * i];
        env[3 + 2 * i] *= envCoef[3 + 2 * i];
        // Clap bursts shape the first mode alone; a count of 0 or 1 leaves its envelope as it is.
        if (i == 0 && clapCount > 1)
        {
            float bursts = 0.0f;
            for (int j = 0; j < clapCount; ++j)
            {
                const float start = 0.0095f * (float) j;
                // Bursts add up rather than replace each other. At 9.5 ms the first has fallen to
                // about 0.034, and the second adds 0.8 to it.
                if (ts >= start)
                    bursts += std::exp (-(ts - start) / 0.0028f) * (j == 0 ? 1.0f : 0.8f);
            }
            // From the last burst on, 0.35 is added, so the mode's own decay can be heard as the
            // tail once the bursts are gone.
            e *= bursts + (ts >= 0.0095f * (float) (clapCount - 1) ? 0.35f : 0.0f);
        }
        left += p[2 + i] * yl * e;
        right += p[2 + i] * yr * e;
    }
    left = OnePole::run (left, smooth[0], smooth[1], p[8], p[9]);
    right = OnePole::run (right, smooth[2], smooth[3], p[8], p[9]);
    // Full until the gate time, then a straight line to 0 over 4 ms: 2 ms into the fade it is 0.5.
    // It comes after the tanh, so closing does not change the distortion.
    const float gate = std::clamp ((p[12] + 0.004f - ts) / 0.004f, 0.0f, 1.0f) * rec[31] * p[11];
    h = std::tanh (p[10] * left) * gate;
    r = std::tanh (p[10] * right) * gate;
    // By now the gate is 0, so ending the voice here cuts nothing off.
    if (ts > p[12] + 0.004f)
        stop();
}

//==============================================================================
// Fitted: env 0, 1 the oscillators' sweeps, 2..5 their envelopes A and B,
// 6..9 the metal bands', 10..13 the noise bands'; band 0 the oscillators'
// band-pass, 1, 2 the metal bands, 3..6 the noise bands (left, right), 7 the
// click; smooth 0 the metal high-pass, 1, 2 the output high-passes, 3..6 the
// low-passes.
void DrumVoice::setUpFitted() noexcept
{
    // presetIndexFor must find a preset here: its -1 for "none" would turn into a huge index.
    const auto& rec = fittedRecords()[(size_t) presetIndexFor (laneIndex, modelIndex)];
    record = rec.data();
    // The second note raises the bass by an octave and the percussion by about a fourth, so a 545
    // Hz cowbell oscillator goes to about 728 Hz. It reaches the oscillators and their band-pass,
    // not the metal or the noise.
    const float f2 = second ? (laneIndex == 1 ? 2.0f : laneIndex == 6 ? 1.335f : 1.0f) : 1.0f;
    // Tone moves the metal, noise and click bands by up to 0.4 octave each way.
    const float tf = std::pow (2.0f, (tone - 0.5f) * 0.8f);
    auto T = [] (float seconds) { return std::max (seconds, 0.0001f); };
    // The oscillators and the noise bands set how long the voice may last;
    // the metal bands ring within it.
    double longest = 0.01;
    // Keeps the longest layer seen so far, at seven times its longer decay, each decay weighted by
    // its share in the mix. For decays of 0.22 and 0.09 s at mix 0.6 the weights leave 0.088 and
    // 0.054, so the layer counts as 0.616 s plus its attack.
    auto ring = [&] (float mix, float decayA, float decayB, float attack) {
        longest = std::max (longest, 7.0 * decay * std::max (mix * decayB, (1.0f - mix) * decayA) + attack);
    };
    for (int j = 0; j < 2; ++j)
    {
        const float* o = record + 9 * j;
        // Kept in Hz; the render applies the sweep and divides by the sample rate.
        p[j] = o[1] * pitch * f2;
        envCoef[j] = coef (T (o[4]));
        p[2 + j] = 1.0f / std::max (o[5], 0.0001f); // attack rates per second
        envCoef[2 + 2 * j] = coef (T (o[6] * decay));
        envCoef[3 + 2 * j] = coef (T (o[7] * decay));
        // Silent layers must not stretch the voice, so they are left out of the length.
        if (o[0] > 0.0f)
            ring (o[8], o[6], o[7], o[5]);
    }
    // The render tests the same slot, so a row with no frequency here bypasses the filter.
    if (rec[18] > 0.0f)
        setBand (band[0], sr, rec[18] * pitch * f2, rec[19], false);
    p[4] = rec[20] * pitch;
    p[5] = 1.0f / std::max (rec[21], 0.0001f);
    // Smoothing factor of a follower that the render subtracts to get a high-pass. 6000 Hz at 48
    // kHz gives about 0.54.
    p[6] = 1.0f - std::exp (-twoPi * std::clamp (rec[22] * pitch, 10.0f, 0.45f * sr) / sr);
    for (int k = 0; k < 2; ++k)
    {
        const float* m = record + 23 + 6 * k;
        setBand (band[1 + k], sr, m[1] * pitch * tf, m[2], false);
        envCoef[6 + 2 * k] = coef (T (m[3] * decay));
        envCoef[7 + 2 * k] = coef (T (m[4] * decay));
    }
    for (int k = 0; k < 2; ++k)
    {
        const float* n = record + 35 + 7 * k;
        // Tone also sets how loud the noise is, from 0.6 to 1.4 times the row's level, with 0.5
        // leaving it unchanged.
        p[7 + k] = (0.8f * tone + 0.6f) * n[0];
        setBand (band[3 + 2 * k], sr, n[1] * pitch * tf, n[2], false);
        setBand (band[4 + 2 * k], sr, n[1] * pitch * tf, n[2], false);
        p[9 + k] = 1.0f / std::max (n[3], 0.0001f);
        envCoef[10 + 2 * k] = coef (T (n[4] * decay));
        envCoef[11 + 2 * k] = coef (T (n[5] * decay));
        // The first band lasts longer by its clap bursts: five at 11.6 ms add about 58 ms.
        if (n[0] > 0.0f)
            ring (n[6], n[4], n[5], n[3] + (k == 0 ? rec[50] * rec[49] : 0.0f));
    }
    setBand (band[7], sr, rec[53] * tf, 0.7f, false);
    p[11] = 1.0f - std::exp (-twoPi * std::clamp (rec[54] * pitch, 5.0f, 0.45f * sr) / sr);
    OnePole::coefficients (sr, std::clamp (std::pow (2.0f, (tone - 0.5f) * 2.0f) * rec[55], 100.0f, 0.45f * sr), p[12],
                           p[13]);
    // Uses the same 0.05 limit as the render, below which the drive stage is skipped and no
    // division by a tiny tanh can happen.
    p[14] = rec[56] > 0.05f ? 1.0f / std::tanh (rec[56]) : 1.0f;
    const float width = std::clamp (rec[58], 0.0f, 1.0f);
    p[15] = width;
    p[16] = std::sqrt (std::max (1.0f - width * width, 0.0f));
    // A gate of 0 means no gate, so the sound runs until it has decayed.
    p[17] = rec[59] > 0.0f ? rec[59] * decay : 0.0f;
    // The render divides by the release, so it is kept at 1 ms or more; unlike the gate, it does
    // not scale with decay.
    p[18] = std::max (rec[60], 0.001f);
    clapCount = (int) std::lround (rec[49]);
    const double g = p[17];
    // The gate can only shorten the hit. Bass "Analog" at decay 1 would ring for 0.877 s, but gate
    // and release end it at 0.32 s, which gives 0.37 s with the margin. Nothing runs past 12 s.
    maxLength = std::min (12.0, (g > 0.0 ? std::min (g + p[18], longest) : longest) + 0.05);
}

void DrumVoice::renderFitted (float ts, float& h, float& r) noexcept
{
    const float* rec = record;
    // E adds up the layers' envelope levels, not their signal, so a zero crossing cannot be taken
    // for the end of the sound.
    float E = 0.0f, sum = 0.0f;
    for (int j = 0; j < 2; ++j)
    {
        const float* o = rec + 9 * j;
        if (o[0] <= 0.0f)
            continue;
        const float sweep = env[j];
        env[j] *= envCoef[j];
        // "Hybrid" with a ratio of 3.2 starts its 52 Hz kick at about 166 Hz. The cap keeps high
        // notes below half the sample rate.
        const float inc = std::min (((o[3] - 1.0f) * sweep + 1.0f) * p[j] / sr, 0.45f);
        advance (phase[j], inc);
        float wave;
        // The wave is stored as a float and chosen by thresholds: 2 a square, 1 a triangle, 0 a
        // sine. The square needs the increment to smooth its edges.
        if (o[2] >= 1.5f)
            wave = brimvale::polyBlepPulse (phase[j], inc, 0.5);
        else if (o[2] >= 0.5f)
            wave = 4.0f * std::abs (phase[j] - 0.5f) - 1.0f;
        else
            wave = std::sin (twoPi * phase[j]);
        const float e = std::min (ts * p[2 + j], 1.0f) * ((1.0f - o[8]) * env[2 + 2 * j] + o[8] * env[3 + 2 * j]);
        env[2 + 2 * j] *= envCoef[2 + 2 * j];
        env[3 + 2 * j] *= envCoef[3 + 2 * j];
        E += o[0] * e;
        sum += o[0] * wave * e;
    }
    // Filtered before the metal is added, so the band-pass colours the oscillators alone.
    if (rec[18] > 0.0f)
        sum = band[0].process (sum);
    if (rec[23] > 0.0f || rec[29] > 0.0f)
    {
        // Called once per sample and shared by both bands, so that they filter the same metal
        // signal.
        const float m = metalBank (metalTable, p[4], true);
        const float attack = std::min (ts * p[5], 1.0f);
        float metal = 0.0f;
        for (int k = 0; k < 2; ++k)
        {
            const float* b = rec + 23 + 6 * k;
            if (b[0] <= 0.0f)
                continue;
            const float e = ((1.0f - b[5]) * env[6 + 2 * k] + b[5] * env[7 + 2 * k]) * attack;
            env[6 + 2 * k] *= envCoef[6 + 2 * k];
            env[7 + 2 * k] *= envCoef[7 + 2 * k];
            E += b[0] * e;
            metal += b[0] * band[1 + k].process (m) * e;
        }
        // The follower holds the low part of the metal; taking it away leaves the high part.
        smooth[0] += p[6] * (metal - smooth[0]);
        sum += metal - smooth[0];
    }
    // Everything up to here is mono; the noise bands are what makes the two sides differ.
    float left = sum, right = sum;
    for (int k = 0; k < 2; ++k)
    {
        const float* n = rec + 35 + 7 * k;
        if (n[0] <= 0.0f)
            continue;
        const float a = 1.7320508f * noise1(), b = 1.7320508f * noise2();
        const float nl = p[15] * b + p[16] * a, nr = p[16] * a - p[15] * b;
        float e = std::min (ts * p[9 + k], 1.0f) * ((1.0f - n[6]) * env[10 + 2 * k] + n[6] * env[11 + 2 * k]);
        env[10 + 2 * k] *= envCoef[10 + 2 * k];
        env[11 + 2 * k] *= envCoef[11 + 2 * k];
        // Here the bursts are equally loud and spaced by the row, and the tail level is added from
        // the last one on. "Hybrid Clap" strikes at 0, 10 and 20 ms and keeps 0.2 from 20 ms.
        if (k == 0 && clapCount > 1)
        {
            float bursts = 0.0f;
            for (int c = 0; c < clapCount; ++c)
            {
                const float start = (float) c * rec[50];
                if (ts >= start)
                    bursts += std::exp (-(ts - start) / 0.0025f);
            }
            e *= bursts + (ts >= (float) (clapCount - 1) * rec[50] ? rec[51] : 0.0f);
        }
        left += band[3 + 2 * k].process (nl) * p[7 + k] * e;
        right += band[4 + 2 * k].process (nr) * p[7 + k] * e;
        // Counted after the bursts and with the tone-scaled gain, so E follows the level the noise
        // really has.
        E += e * p[7 + k];
    }
    // The click's exponential is down to about 6e-8 after 10 ms, so its noise and filter are not
    // run any longer than that.
    if (ts < 0.01f && rec[52] > 0.0f)
    {
        E += rec[52];
        const float x = band[7].process (std::exp (-ts / 0.0006f) * noise1()) * rec[52];
        left += x;
        right += x;
    }
    // The followers are updated first and then subtracted, which takes slow offsets out before the
    // drive, where they would make the distortion lopsided.
    smooth[1] += p[11] * (left - smooth[1]);
    smooth[2] += p[11] * (right - smooth[2]);
    left = OnePole::run (left - smooth[1], smooth[3], smooth[4], p[12], p[13]);
    right = OnePole::run (right - smooth[2], smooth[5], smooth[6], p[12], p[13]);
    float outGain = rec[57];
    if (p[17] > 0.0f)
    {
        // With a gate of 0.3 s and a release of 0.02 s the gain is 1 up to 0.3 s, 0.5 at 0.31 s
        // and 0 from 0.32 s.
        outGain *= std::clamp ((p[18] + p[17] - ts) / p[18], 0.0f, 1.0f);
        if (ts > p[17] + p[18])
            stop();
    }
    // Runs before the gain and gate are applied, so fading out leaves the amount of distortion
    // alone.
    if (rec[56] > 0.05f)
    {
        left = std::tanh (rec[56] * left) * p[14];
        right = std::tanh (rec[56] * right) * p[14];
    }
    h = left * outGain;
    r = right * outGain;
    // The attack ramps start at 0, so E is tiny in the first samples; waiting 20 ms keeps this
    // test from ending the hit at its start. The threshold is about 94 dB below a level of 1.
    if (ts > 0.02f && E < 0.00002f)
        stop();
}
} // namespace brvl_bayrhythm
