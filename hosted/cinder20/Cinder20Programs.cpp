/*
 * Builds the factory programs and turns programs into XML and back. Nearly all factory sounds are
 * short lists of overrides laid over the Init program, so a value not listed follows the parameter
 * defaults. makeFactoryPrograms joins Init, the programs of buildWholePrograms and a further set
 * into one bank. Reading XML also works by laying values over an existing program, so callers run
 * makeInitProgram first. Cables are kept as plain pairs of jacks, and orderCable decides on
 * writing and on reading whether a pair really joins an output to an input.
 */
#include "hosted/cinder20/Cinder20Programs.h"

#include "engine/ModuleState.h"
#include <cmath>

namespace brvl_cinder20
{
namespace
{
using V = std::initializer_list<std::pair<int, float>>;
using C = std::initializer_list<Cable>;

// Every value of the program a new processor starts with, in parameter order.
const float vaporizingPad[numParameters] = {
    0.333333f, 0.0f, 0.666667f, 0.0f, 0.0f, 0.791667f, 0.333333f, 0.5f, 0.265f, 0.255f, 0.0f, 0.0f,
    0.648438f, 0.61f, 0.0f, 0.82f, 0.492188f, 0.465f, 0.345f, 0.0f, 1.0f, 0.41f, 0.0f, 0.36f,
    0.525f, 0.0f, 0.28f, 0.5f, 1.0f, 0.525f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f,
    1.0f, 0.0f, 0.225806f, 0.0666667f, 0.3f, 0.5f, 0.5f, 0.166667f, 0.05f, 0.5f, 1.0f, 0.0f,
    0.777778f, 0.933333f, 0.142857f, 0.357143f, 0.5f, 0.5f, 0.75f, 0.75f, 0.4f, 0.5f, 0.5f, 0.5f,
    0.55f, 0.5f
};

// Called once, by getWholeFactoryPrograms; the order here becomes the order in the bank, directly
// after Init.
std::vector<Cinder20Program> buildWholePrograms()
{
    std::vector<Cinder20Program> out;
    Cinder20Program pad;
    makeInitProgram (pad);
    pad.name = "Vaporizing Pad";
    // Values land by position: the table's 17th entry, 0.492188, goes to index 16, pLpfCutoff. A
    // parameter inserted into ParamIndex therefore needs its value inserted at the same place in
    // the table, or all later ones shift.
    std::copy (std::begin (vaporizingPad), std::end (vaporizingPad), pad.values.begin());
    // One path of three cables: jPink supplies jShIn, jMgRectOut drives jShClock, and the result
    // leaves jShOut for jHpfCutoff. Each pair names the output first.
    pad.cables = { { jPink, jShIn }, { jMgRectOut, jShClock }, { jShOut, jHpfCutoff } };
    out.push_back (pad);

    // Our own voicings, each a full set of values over the Init program.
    auto haze = pad;
    // This one starts as a copy of the pad, not of Init: it keeps the pad's three cables and all
    // but the six values set below. A change to the pad's table therefore changes this sound too.
    haze.name = "Vapor Haze";
    haze.values[pVco2Pitch] = 0.520833f;
    haze.values[pLpfCutoff] = 0.43f;
    haze.values[pEg2Attack] = 0.44f;
    haze.values[pEg2Release] = 0.6f;
    haze.values[pMgBaseNote] = 0.555556f;
    haze.values[pAnalog] = 0.2f;
    out.push_back (haze);

    // The values are normalised from 0 to 1, for choices as well as for continuous controls;
    // 0.333333 and 0.666667 are thirds cut to six decimals. Parameters not named here keep
    // getParameterDefault, so changing a default also changes this sound.
    out.push_back (makeOverrideProgram ("Deep Sea Pad",
        V { { pVco1Wave, 0.0f }, { pVco1Scale, 0.333333f }, { pVco2Wave, 0.333333f }, { pVco2Level, 0.6f },
            { pVco2Pitch, 0.5f }, { pLpfCutoff, 0.4f }, { pLpfPeak, 0.35f }, { pLpfMg, 0.25f }, { pMgFreq, 0.05f },
            { pEg2Attack, 0.55f }, { pEg2Decay, 0.6f }, { pEg2Sustain, 0.85f }, { pEg2Release, 0.6f },
            { pEspLevel, 0.3f }, { pEspLowCut, 0.1f }, { pEspHighCut, 0.4f }, { pAnalog, 0.25f } },
        C { { jWhite, jEspSignalIn }, { jEspAmpOut, jExtSignalIn } }));
    // Three of the four cables work together: jMgTriOut enters jMvcaIn, jWheel feeds jMvcaControl,
    // and jMvcaOut goes on to jTotal. The fourth, jEg2RevOut to jLpfCutoff, stands alone.
    out.push_back (makeOverrideProgram ("Poly Twenty",
        V { { pVco2Level, 0.7f }, { pVco2Pitch, 0.503f }, { pLpfCutoff, 0.5f }, { pLpfPeak, 0.25f },
            { pLpfEg2, 0.4f }, { pEg2Attack, 0.05f }, { pEg2Decay, 0.45f }, { pEg2Sustain, 0.7f },
            { pEg2Release, 0.35f }, { pPitchMg, 0.05f }, { pMgFreq, 0.28f } },
        C { { jEg2RevOut, jLpfCutoff }, { jMgTriOut, jMvcaIn }, { jMvcaOut, jTotal }, { jWheel, jMvcaControl } }));
    // An empty cable list means no cables at all, since Init has none to inherit.
    out.push_back (makeOverrideProgram ("Unison Stabber",
        V { { pUnisonVoices, 0.2f }, { pUnisonDetune, 0.35f }, { pUnisonSpread, 0.8f }, { pVco2Level, 0.8f },
            { pVco2Scale, 0.333333f }, { pLpfCutoff, 0.55f }, { pLpfEg2, 0.5f }, { pEg2Decay, 0.35f },
            { pEg2Sustain, 0.2f }, { pEg2Release, 0.25f } },
        C {}));
    // pMgTempoSync is on, so pMgBaseNote and pMgTimes are given and pMgFreq is not. pPitchMg is
    // written as 0 to hold it there whatever its default becomes; jMgRectOut reaches jTotal by
    // cable instead.
    out.push_back (makeOverrideProgram ("Stuttering Synth",
        V { { pVco2Level, 0.6f }, { pVco2Pitch, 0.791667f }, { pLpfCutoff, 0.58f }, { pLpfPeak, 0.3f },
            { pMgWave, 0.5f }, { pMgTempoSync, 1.0f }, { pMgBaseNote, 0.777778f }, { pMgTimes, 1.0f },
            { pPitchMg, 0.0f }, { pEg1Attack, 0.1f }, { pEg1Release, 0.3f }, { pEg2Release, 0.3f } },
        C { { jMgRectOut, jTotal }, { jEg1Out, jInitialGain } }));
    out.push_back (makeOverrideProgram ("Fresh Lead",
        V { { pAssign, 0.0f }, { pVco2Level, 0.8f }, { pVco2Pitch, 0.504f }, { pLpfCutoff, 0.6f },
            { pLpfPeak, 0.4f }, { pLpfEg2, 0.35f }, { pEg2Decay, 0.5f }, { pEg2Sustain, 0.75f },
            { pEg2Release, 0.3f }, { pPortamento, 0.2f } },
        C {}));
    // jPhones feeds jEspSignalIn, and two results are taken from there: jEspFvOut goes to jTotal
    // and jEspBpfOut to jExtSignalIn. Without the first cable the other two have no patched
    // source.
    out.push_back (makeOverrideProgram ("Drill Lead",
        V { { pAssign, 0.0f }, { pVco1Wave, 0.666667f }, { pVco1Pw, 0.3f }, { pLpfCutoff, 0.62f },
            { pLpfPeak, 0.5f }, { pEspLevel, 0.5f }, { pEspCvAdjust, 0.5f }, { pEg2Release, 0.25f } },
        C { { jPhones, jEspSignalIn }, { jEspFvOut, jTotal }, { jEspBpfOut, jExtSignalIn } }));
    out.push_back (makeOverrideProgram ("Gliding Lead",
        V { { pAssign, 0.0f }, { pPortamento, 0.6f }, { pVco2Level, 0.7f }, { pVco2Pitch, 0.5f },
            { pPitchEg1, 0.15f }, { pEg1Attack, 0.3f }, { pLpfCutoff, 0.55f }, { pLpfPeak, 0.45f },
            { pEg2Sustain, 0.8f }, { pEg2Release, 0.3f } },
        C { { jEg1RevOut, jFreq } }));
    out.push_back (makeOverrideProgram ("Hard Edge",
        V { { pVco1Wave, 0.666667f }, { pVco1Pw, 0.1f }, { pVco2Level, 0.6f }, { pHpfCutoff, 0.3f },
            { pHpfPeak, 0.5f }, { pLpfCutoff, 0.7f }, { pEg1Release, 0.35f }, { pEg2Decay, 0.3f },
            { pEg2Sustain, 0.0f }, { pEg2Release, 0.3f } },
        C { { jEg1Out, jInitialGain } }));
    // The first three cables are one chain ending at jTotal, the same as in the pad except for its
    // destination; jEg1Out to jInitialGain is independent of it.
    out.push_back (makeOverrideProgram ("Slide One",
        V { { pAssign, 0.0f }, { pPortamento, 0.4f }, { pPitchMg, 0.2f }, { pMgFreq, 0.3f },
            { pLpfCutoff, 0.5f }, { pLpfPeak, 0.55f }, { pEg1Release, 0.4f }, { pEg2Release, 0.3f } },
        C { { jPink, jShIn }, { jMgRectOut, jShClock }, { jShOut, jTotal }, { jEg1Out, jInitialGain } }));
    // Two separate chains share the panel: jWhite, clocked by jMgRectOut, ends at jTotal, while
    // jMgTriOut passes through jMvcaIn and jMvcaOut to jHpfCutoff.
    out.push_back (makeOverrideProgram ("Slide Two",
        V { { pPitchMg, 0.15f }, { pMgFreq, 0.22f }, { pHpfEg2, 0.5f }, { pHpfCutoff, 0.2f },
            { pLpfCutoff, 0.6f }, { pLpfPeak, 0.4f }, { pEg2Release, 0.35f } },
        C { { jMgRectOut, jShClock }, { jWhite, jShIn }, { jShOut, jTotal }, { jMgTriOut, jMvcaIn },
            { jMvcaOut, jHpfCutoff } }));
    out.push_back (makeOverrideProgram ("Acidic Bass",
        V { { pAssign, 0.0f }, { pVco1Scale, 0.333333f }, { pLpfCutoff, 0.3f }, { pLpfPeak, 0.7f },
            { pLpfEg2, 0.7f }, { pEg2Decay, 0.3f }, { pEg2Sustain, 0.1f }, { pEg2Release, 0.12f },
            { pPitchMg, 0.1f }, { pPortamento, 0.3f } },
        C { { jWheel, jTotal } }));
    // The cables are not listed in signal order. One path runs from jEg1RevOut into jMvcaIn and
    // from jMvcaOut to jFreq, with jEg2RevOut at jMvcaControl; jSignalOut to jExtSignalIn is a
    // path of its own.
    out.push_back (makeOverrideProgram ("Punchy Bass",
        V { { pAssign, 0.0f }, { pVco1Scale, 0.333333f }, { pVco2Level, 0.7f }, { pVco2Scale, 0.0f },
            { pPitchEg1, 0.2f }, { pEg1Release, 0.2f }, { pLpfCutoff, 0.4f }, { pLpfEg2, 0.5f },
            { pEg2Decay, 0.35f }, { pEg2Sustain, 0.3f }, { pEg2Release, 0.15f } },
        C { { jEg1Out, jInitialGain }, { jSignalOut, jExtSignalIn }, { jMvcaOut, jFreq }, { jEg1RevOut, jMvcaIn },
            { jEg2RevOut, jMvcaControl } }));
    out.push_back (makeOverrideProgram ("Reversed Bass",
        V { { pAssign, 0.0f }, { pVco1Scale, 0.333333f }, { pEg1Attack, 0.45f }, { pEg1Release, 0.2f },
            { pLpfCutoff, 0.25f }, { pLpfPeak, 0.5f }, { pLpfEg2, 0.6f }, { pEg2Release, 0.2f } },
        C { { jEg1Out, jLpfCutoff } }));
    // The two cables depend on each other: jMgRectOut drives jEg1TrigIn, and jEg1RevOut carries
    // the result to jLpfCutoff.
    out.push_back (makeOverrideProgram ("VC Ten",
        V { { pVco2Level, 0.75f }, { pVco2Pitch, 0.5f }, { pVco2Scale, 0.666667f }, { pMgFreq, 0.2f },
            { pMgWave, 0.5f }, { pEg1Release, 0.3f }, { pLpfCutoff, 0.45f }, { pLpfPeak, 0.45f },
            { pLpfEg2, 0.45f }, { pEg2Release, 0.4f } },
        C { { jMgRectOut, jEg1TrigIn }, { jEg1RevOut, jLpfCutoff } }));
    // jWhite reaches jExtSignalIn only by way of jMvcaIn and jMvcaOut, with jEg1RevOut at
    // jMvcaControl, so all three of those cables are needed together.
    out.push_back (makeOverrideProgram ("Minimal Tone",
        V { { pVco1Wave, 0.0f }, { pLpfCutoff, 0.65f }, { pEg1Release, 0.4f }, { pEg2Sustain, 0.9f },
            { pEg2Release, 0.3f } },
        C { { jWheel, jTotal }, { jWhite, jMvcaIn }, { jMvcaOut, jExtSignalIn }, { jEg1RevOut, jMvcaControl } }));
    return out;
}
} // namespace

// Sets every field, so a program that was used before is fully reset. That matters to
// readProgramXml, which adds cables to those already present and leaves unnamed parameters as they
// are.
void makeInitProgram (Cinder20Program& program)
{
    program.name = "Init";
    for (int i = 0; i < numParameters; ++i)
        program.values[(size_t) i] = getParameterDefault (i);
    program.cables.clear();
    program.effects.reset();
}

// Lays the listed values over Init. When an index is listed twice the later value wins, and an
// index outside the table is skipped. Neither values nor cables are checked here: applyProgram
// limits the values to 0 to 1 and drops pairs that join nothing.
Cinder20Program makeOverrideProgram (const juce::String& name, std::initializer_list<std::pair<int, float>> values,
                                     std::initializer_list<Cable> cables)
{
    Cinder20Program p;
    makeInitProgram (p);
    p.name = name;
    for (const auto& [index, value] : values)
        if (index >= 0 && index < numParameters)
            p.values[(size_t) index] = value;
    p.cables.assign (cables.begin(), cables.end());
    return p;
}

const std::vector<Cinder20Program>& getWholeFactoryPrograms()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the language makes that first build happen once even if several threads ask together.
    static const auto programs = buildWholePrograms();
    return programs;
}

// Returns a fresh bank that the caller may rename or edit without changing the shared list. The
// order sets the program numbers: Init is 0, the whole programs take 1 to 17, and the ones added
// below start at 18.
std::vector<Cinder20Program> makeFactoryPrograms()
{
    std::vector<Cinder20Program> bank;
    Cinder20Program init;
    makeInitProgram (init);
    bank.push_back (init);
    for (const auto& p : getWholeFactoryPrograms())
        bank.push_back (p);
    // From here on the programs exist only in this bank and are not part of
    // getWholeFactoryPrograms.
    bank.push_back (makeOverrideProgram ("Fat Mono Bass",
        V { { pAssign, 0 }, { pVco1Wave, 0.333333f }, { pVco1Scale, 0.333333f }, { pVco2Wave, 0.333333f },
            { pVco2Scale, 0 }, { pVco2Pitch, 0.503333f }, { pVco1Level, 0.95f }, { pVco2Level, 0.8f },
            { pHpfCutoff, 0.12f }, { pLpfCutoff, 0.33f }, { pLpfPeak, 0.5f }, { pLpfEg2, 0.72f }, { pEg2Attack, 0 },
            { pEg2Decay, 0.38f }, { pEg2Sustain, 0.3f }, { pEg2Release, 0.15f }, { pPortamento, 0 } },
        C {}));
    // Uses no cables: the extra modulation is set with the parameters pExtSrc1 and pSrc1Lpf, so
    // the panel starts empty.
    bank.push_back (makeOverrideProgram ("Acid Squelch",
        V { { pAssign, 0 }, { pVco1Wave, 0.333333f }, { pVco1Scale, 0.333333f }, { pVco1Level, 1 },
            { pLpfCutoff, 0.28f }, { pLpfPeak, 0.74f }, { pLpfEg2, 0.82f }, { pHpfCutoff, 0.1f }, { pEg2Decay, 0.32f },
            { pEg2Sustain, 0 }, { pEg2Release, 0.12f }, { pPortamento, 0.45f }, { pExtSrc1, 0.0714286f },
            { pSrc1Lpf, 0.58f } },
        C {}));
    // The three cables form one chain from jMgTriOut to jTotal, with jWheel at jMvcaControl. This
    // comes on top of pPitchMg, which is set as well.
    bank.push_back (makeOverrideProgram ("Screaming Lead",
        V { { pAssign, 0 }, { pVco1Wave, 0.333333f }, { pVco1Scale, 0.666667f }, { pVco2Wave, 0.333333f },
            { pVco2Scale, 0.333333f }, { pVco2Pitch, 0.505f }, { pVco1Level, 0.9f }, { pVco2Level, 0.75f },
            { pHpfCutoff, 0.32f }, { pHpfPeak, 0.68f }, { pLpfCutoff, 0.56f }, { pLpfPeak, 0.66f }, { pLpfEg2, 0.45f },
            { pEg2Attack, 0.05f }, { pEg2Decay, 0.5f }, { pEg2Sustain, 0.7f }, { pEg2Release, 0.25f },
            { pPortamento, 0.32f }, { pPitchMg, 0.25f }, { pMgFreq, 0.28f }, { pMgWave, 0.5f } },
        C { { jMgTriOut, jMvcaIn }, { jWheel, jMvcaControl }, { jMvcaOut, jTotal } }));
    bank.push_back (makeOverrideProgram ("Ring Bell",
        V { { pVco1Level, 0 }, { pVco1Wave, 0.666667f }, { pVco2Wave, 1 }, { pVco2Pitch, 0.725f },
            { pVco2Level, 0.9f }, { pHpfCutoff, 0.25f }, { pLpfCutoff, 0.78f }, { pLpfPeak, 0.2f }, { pEg2Attack, 0 },
            { pEg2Decay, 0.62f }, { pEg2Sustain, 0 }, { pEg2Release, 0.58f } },
        C {}));
    bank.push_back (makeOverrideProgram ("Analog Strings",
        V { { pPolyVoices, 0.225806f }, { pUnisonVoices, 0.0666667f }, { pUnisonDetune, 0.22f },
            { pUnisonSpread, 0.7f }, { pVco1Wave, 0.333333f }, { pVco2Wave, 0 }, { pVco2Scale, 0.333333f },
            { pVco2Pitch, 0.504167f }, { pVco1Level, 0.8f }, { pVco2Level, 0.8f }, { pHpfCutoff, 0.3f },
            { pLpfCutoff, 0.56f }, { pLpfPeak, 0.12f }, { pLpfEg2, 0.2f }, { pEg2Attack, 0.45f }, { pEg2Decay, 0.5f },
            { pEg2Sustain, 0.85f }, { pEg2Release, 0.56f }, { pPitchMg, 0.04f }, { pMgFreq, 0.27f }, { pAnalog, 0.3f } },
        C {}));
    bank.push_back (makeOverrideProgram ("Slow Sweep Pad",
        V { { pPolyVoices, 0.225806f }, { pVco1Wave, 0.666667f }, { pVco1Pw, 0.35f }, { pVco2Wave, 0 },
            { pVco2Scale, 0.333333f }, { pVco2Pitch, 0.496667f }, { pVco1Level, 0.85f }, { pVco2Level, 0.7f },
            { pLpfCutoff, 0.46f }, { pLpfPeak, 0.58f }, { pLpfMg, 0.38f }, { pMgFreq, 0.012f }, { pMgWave, 0.5f },
            { pEg2Attack, 0.58f }, { pEg2Decay, 0.6f }, { pEg2Sustain, 0.9f }, { pEg2Release, 0.62f } },
        C {}));
    // The same three-cable chain as in Vaporizing Pad, but ending at jLpfCutoff instead of
    // jHpfCutoff. pVco1Level is set to 0 while pVco2Level is not listed and so stays at its
    // default.
    bank.push_back (makeOverrideProgram ("S&H Bleeps",
        V { { pAssign, 0 }, { pVco1Level, 0 }, { pLpfCutoff, 0.46f }, { pLpfPeak, 0.84f }, { pLpfEg2, 0.55f },
            { pMgFreq, 0.3f }, { pMgWave, 0.5f }, { pEg2Sustain, 1 }, { pEg2Release, 0.35f } },
        C { { jPink, jShIn }, { jMgRectOut, jShClock }, { jShOut, jLpfCutoff } }));
    bank.push_back (makeOverrideProgram ("Noise Snare",
        V { { pVco1Wave, 1 }, { pVco1Level, 1 }, { pVco2Wave, 0.333333f }, { pVco2Scale, 0.666667f },
            { pVco2Level, 0.35f }, { pHpfCutoff, 0.42f }, { pHpfPeak, 0.35f }, { pLpfCutoff, 0.74f },
            { pEg2Decay, 0.3f }, { pEg2Sustain, 0 }, { pEg2Release, 0.3f } },
        C {}));
    // With pMgTempoSync on, the rate depends on the tempo last received from the host as well as
    // on pMgBaseNote and pMgTimes.
    bank.push_back (makeOverrideProgram ("Wobble Bass",
        V { { pAssign, 0 }, { pVco1Wave, 0.333333f }, { pVco1Scale, 0.333333f }, { pVco2Wave, 0.333333f },
            { pVco2Scale, 0 }, { pVco1Level, 0.9f }, { pVco2Level, 0.9f }, { pLpfCutoff, 0.3f }, { pLpfPeak, 0.62f },
            { pLpfMg, 0.55f }, { pMgWave, 0.5f }, { pMgTempoSync, 1 }, { pMgBaseNote, 0.555556f }, { pMgTimes, 1 },
            { pMgKeySync, 1 }, { pEg2Sustain, 1 }, { pEg2Release, 0.1f } },
        C {}));
    // jEg1RevOut goes to jFreq by cable in addition to the pPitchEg1 amount, so both need
    // attention when the pitch movement is changed.
    bank.push_back (makeOverrideProgram ("Laser Zap",
        V { { pAssign, 0 }, { pVco1Wave, 0.666667f }, { pVco1Pw, 0.2f }, { pVco1Level, 1 }, { pPitchEg1, 0.6f },
            { pEg1Attack, 0.33f }, { pLpfCutoff, 0.7f }, { pLpfPeak, 0.4f }, { pEg2Decay, 0.45f }, { pEg2Sustain, 0 },
            { pEg2Release, 0.4f } },
        C { { jEg1RevOut, jFreq } }));
    // Two amounts, pSrc1Lpf and pSrc1Amp, are set beside the one choice in pExtSrc1, so changing
    // that choice affects both.
    bank.push_back (makeOverrideProgram ("Brass Section",
        V { { pPolyVoices, 0.225806f }, { pVco1Wave, 0.333333f }, { pVco2Wave, 0 }, { pVco2Scale, 0.333333f },
            { pVco2Pitch, 0.502917f }, { pVco1Level, 0.85f }, { pVco2Level, 0.8f }, { pHpfCutoff, 0.22f },
            { pLpfCutoff, 0.4f }, { pLpfPeak, 0.3f }, { pLpfEg2, 0.52f }, { pEg2Attack, 0.22f }, { pEg2Decay, 0.45f },
            { pEg2Sustain, 0.62f }, { pEg2Release, 0.33f }, { pExtSrc1, 0.0714286f }, { pSrc1Lpf, 0.56f },
            { pSrc1Amp, 0.65f } },
        C {}));
    bank.push_back (makeOverrideProgram ("Combo Organ",
        V { { pPolyVoices, 0.225806f }, { pVco1Wave, 0.666667f }, { pVco1Pw, 0 }, { pVco2Wave, 0.333333f },
            { pVco2Scale, 0.666667f }, { pVco1Level, 0.8f }, { pVco2Level, 0.55f }, { pLpfCutoff, 0.72f },
            { pLpfPeak, 0.1f }, { pHpfCutoff, 0.2f }, { pEg2Attack, 0.02f }, { pEg2Decay, 0.5f }, { pEg2Sustain, 1 },
            { pEg2Release, 0.12f } },
        C { { jMgTriOut, jMvcaIn }, { jWheel, jMvcaControl }, { jMvcaOut, jTotal } }));
    bank.push_back (makeOverrideProgram ("Analog Kick",
        V { { pAssign, 0 }, { pVco1Wave, 0 }, { pVco1Scale, 0.333333f }, { pVco1Level, 1 }, { pPitchEg1, 0.62f },
            { pEg1Attack, 0.25f }, { pLpfCutoff, 0.55f }, { pEg2Decay, 0.42f }, { pEg2Sustain, 0 },
            { pEg2Release, 0.38f } },
        C { { jEg1RevOut, jFreq } }));
    bank.push_back (makeOverrideProgram ("Resonant Pluck",
        V { { pPolyVoices, 0.225806f }, { pVco1Wave, 0.333333f }, { pVco2Wave, 0.666667f }, { pVco2Scale, 0.333333f },
            { pVco1Level, 0.85f }, { pVco2Level, 0.6f }, { pHpfCutoff, 0.42f }, { pHpfPeak, 0.72f }, { pHpfEg2, 0.55f },
            { pLpfCutoff, 0.62f }, { pLpfPeak, 0.35f }, { pEg2Decay, 0.42f }, { pEg2Sustain, 0 },
            { pEg2Release, 0.4f } },
        C {}));
    bank.push_back (makeOverrideProgram ("Hollow Tones",
        V { { pPolyVoices, 0.16129f }, { pVco1Wave, 0 }, { pVco2Wave, 0.666667f }, { pVco2Scale, 0.666667f },
            { pVco2Pitch, 0.791667f }, { pVco1Level, 0.9f }, { pVco2Level, 0.45f }, { pLpfCutoff, 0.6f },
            { pLpfPeak, 0.55f }, { pLpfEg2, 0.4f }, { pEg2Attack, 0.1f }, { pEg2Decay, 0.55f }, { pEg2Sustain, 0.5f },
            { pEg2Release, 0.5f }, { pPitchMg, 0.05f }, { pMgFreq, 0.3f } },
        C {}));
    // The cables lead the signal out and back: jSignalOut enters jEspSignalIn, and jEspBpfOut
    // returns to jExtSignalIn. Removing either one ends the return path.
    bank.push_back (makeOverrideProgram ("Feedback Growl",
        V { { pAssign, 0 }, { pVco1Wave, 0.333333f }, { pVco1Scale, 0.333333f }, { pVco1Level, 0.8f },
            { pLpfCutoff, 0.42f }, { pLpfPeak, 0.45f }, { pLpfEg2, 0.5f }, { pEspLevel, 0.45f }, { pEspLowCut, 0.15f },
            { pEspHighCut, 0.55f }, { pEg2Decay, 0.5f }, { pEg2Sustain, 0.6f }, { pEg2Release, 0.2f } },
        C { { jSignalOut, jEspSignalIn }, { jEspBpfOut, jExtSignalIn } }));
    return bank;
}

// Writes each value under its parameter ID, not its index, so saved programs survive a reordering
// of ParamIndex but not a changed ID.
std::unique_ptr<juce::XmlElement> writeProgramXml (const Cinder20Program& program, bool withEffects)
{
    auto e = std::make_unique<juce::XmlElement> ("Cinder20Preset");
    e->setAttribute ("name", program.name);
    e->setAttribute ("version", 1);
    for (int i = 0; i < numParameters; ++i)
    {
        auto* p = e->createNewChildElement ("Param");
        p->setAttribute ("id", getParameterId (i));
        // Six decimals are kept: one third is stored as 0.333333 and comes back less than a
        // millionth off.
        p->setAttribute ("value", juce::String (program.values[(size_t) i], 6));
        // Readable text for people; readProgramXml takes only the ID and the value.
        p->setAttribute ("shows", getParameterText (i, program.values[(size_t) i]));
    }
    // A pair that joins no output to an input (kept from an outside file)
    // is written with empty names and -1, which reads back as a pair that
    // joins nothing.
    for (const auto& c : program.cables)
    {
        Cable o;
        const bool usable = orderCable (c.first, c.second, o);
        auto* x = e->createNewChildElement ("Cable");
        x->setAttribute ("out", usable ? juce::String (jackName (o.first)) : juce::String());
        x->setAttribute ("in", usable ? juce::String (jackName (o.second)) : juce::String());
        x->setAttribute ("outJack", usable ? o.first : -1);
        x->setAttribute ("inJack", usable ? o.second : -1);
    }
    // Effects are raw bytes, so they need Base64 to fit in an attribute. When there are none the
    // attribute is left out, and a reader that began with Init then has none either.
    if (withEffects && program.effects.getSize() > 0)
        e->setAttribute ("originalEffects", juce::Base64::toBase64 (program.effects.getData(), program.effects.getSize()));
    return e;
}

// Returns false, with the program untouched, only when the tag is wrong. After that it accepts
// what it can: unknown IDs and other child elements are passed over, and parameters not mentioned
// keep the value the caller put there.
bool readProgramXml (const juce::XmlElement& element, Cinder20Program& program, bool withEffects)
{
    if (! element.getTagName().equalsIgnoreCase ("Cinder20Preset"))
        return false;
    program.name = element.getStringAttribute ("name", "Untitled");
    for (auto* child : element.getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("Param"))
        {
            const auto id = child->getStringAttribute ("id");
            for (int i = 0; i < numParameters; ++i)
                if (id == getParameterId (i))
                {
                    // A missing value reads as 0, and values beyond the range are limited, so 1.5
                    // becomes 1. If an ID occurs twice, the later element wins.
                    const float value = child->getStringAttribute ("value", "0").getFloatValue();
                    // "nan" would pass the clamp into the engine's tables.
                    program.values[(size_t) i] = std::isnan (value) ? getParameterDefault (i)
                                                                    : juce::jlimit (0.0f, 1.0f, value);
                    break;
                }
        }
        else if (child->getTagName().equalsIgnoreCase ("Cable"))
        {
            int out = child->getIntAttribute ("outJack", -1);
            int in = child->getIntAttribute ("inJack", -1);
            // Jack numbers are used when both are present. If either is missing or negative, both
            // ends are looked up by name, and a name that matches replaces even a number that was
            // given: with only outJack present, a known "out" name still decides.
            if (out < 0 || in < 0)
                for (int j = 0; j < numJacks; ++j)
                {
                    if (child->getStringAttribute ("out") == jackName (j))
                        out = j;
                    if (child->getStringAttribute ("in") == jackName (j))
                        in = j;
                }
            // A pair that joins nothing is dropped without a word.
            if (Cable o; orderCable (out, in, o))
                program.cables.push_back (o);
        }
    }
    if (withEffects && element.hasAttribute ("originalEffects"))
    {
        juce::MemoryBlock bytes;
        // Bytes that do not decode, or whose length is not exactly effectSectionBytes, are ignored
        // and the rest of the program still loads.
        if (decodeStandardBase64 (element.getStringAttribute ("originalEffects"), bytes)
            && bytes.getSize() == (size_t) effectSectionBytes)
            program.effects = bytes;
    }
    return true;
}
} // namespace brvl_cinder20
