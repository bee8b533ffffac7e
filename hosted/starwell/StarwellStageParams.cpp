#include "hosted/starwell/StarwellStageParams.h"

namespace brvl_starwell::starwell
{
// number, id, name, group, style, shared
const std::vector<StarwellStageParam>& starwellEnvStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 214, "attack", "Attack", 0, 1, 0 },
        { 215, "decay", "Decay", 0, 1, 0 },
        { 216, "sustain", "Sustain", 0, 1, 0 },
        { 217, "release", "Release", 0, 1, 0 },
        { 218, "velocity", "Velocity", 0, 1, 0 },
        { 219, "delay", "Delay", 1, 1, 0 },
        { 220, "keyTrack", "Key Track", 1, 1, 0 },
        { 221, "adRepeat", "AD Repeat", 1, 1, 0 },
        { 222, "sustainTime", "Sus Time", 1, 1, 0 },
        { 224, "sustainRate", "Sus Rate", 1, 1, 0 },
        { 327, "constantGate", "Const Gate", 2, 2, 1 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellLfoStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 157, "type", "Wave", 0, 2, 0 },
        { 147, "speed", "Speed", 0, 1, 0 },
        { 159, "range", "Range", 0, 2, 0 },
        { 160, "sync", "Sync", 1, 1, 0 },
        { 148, "delay", "Delay", 1, 1, 0 },
        { 154, "fadeMode", "Fade", 1, 1, 0 },
        { 150, "offset", "Offset", 1, 1, 0 },
        { 153, "soften", "Soften", 1, 1, 0 },
        { 149, "speedEnv3", "Spd Env3", 2, 1, 0 },
        { 152, "speedWheel", "Spd Wheel", 2, 1, 0 },
        { 151, "speedAT", "Spd AT", 2, 1, 0 },
        { 158, "trigger", "Key Sync", 2, 1, 0 },
        { 156, "delayTrigger", "Dly Trig", 2, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellOscStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 1, "type", "Type", 0, 2, 0 },
        { 2, "octave", "Octave", 0, 1, 0 },
        { 3, "semitone", "Semitone", 0, 1, 0 },
        { 4, "fine", "Fine", 0, 1, 0 },
        { 5, "level", "Level", 1, 1, 0 },
        { 17, "pw", "Width", 1, 1, 0 },
        { 32, "sync", "Sync", 1, 1, 0 },
        { 38, "soften", "Soften", 1, 1, 0 },
        { 16, "pitchMan", "Pitch", 1, 1, 0 },
        { 35, "keySync", "Key Sync", 2, 1, 0 },
        { 36, "syncSkew", "Skew", 2, 1, 0 },
        { 37, "formant", "Formant", 2, 1, 0 },
        { 274, "drift", "Drift", 2, 1, 1 },
        { 121, "startPhase", "Start Ph", 2, 1, 1 },
        { 6, "mixEnv2", "Mix Env2", 3, 1, 0 },
        { 7, "mixEnv3", "Mix Env3", 3, 1, 0 },
        { 8, "mixLfo1", "Mix LFO1", 3, 1, 0 },
        { 9, "mixLfo2", "Mix LFO2", 3, 1, 0 },
        { 10, "mixWheel", "Mix Whl", 3, 1, 0 },
        { 11, "pitchEnv2", "Pch Env2", 4, 1, 0 },
        { 12, "pitchEnv3", "Pch Env3", 4, 1, 0 },
        { 13, "pitchLfo1", "Pch LFO1", 4, 1, 0 },
        { 14, "pitchLfo2", "Pch LFO2", 4, 1, 0 },
        { 15, "pitchWheel", "Pch Whl", 4, 1, 0 },
        { 18, "widthEnv2", "PW Env2", 5, 1, 0 },
        { 21, "widthEnv3", "PW Env3", 5, 1, 0 },
        { 19, "widthLfo1", "PW LFO1", 5, 1, 0 },
        { 20, "widthLfo2", "PW LFO2", 5, 1, 0 },
        { 22, "widthWheel", "PW Whl", 5, 1, 0 },
        { 33, "syncEnv2", "Sync Env2", 6, 1, 0 },
        { 23, "syncEnv3", "Sync Env3", 6, 1, 0 },
        { 34, "syncLfo1", "Sync LFO1", 6, 1, 0 },
        { 24, "syncLfo2", "Sync LFO2", 6, 1, 0 },
        { 25, "syncWheel", "Sync Whl", 6, 1, 0 },
        { 39, "softEnv2", "Soft Env2", 7, 1, 0 },
        { 26, "softEnv3", "Soft Env3", 7, 1, 0 },
        { 27, "softLfo1", "Soft LFO1", 7, 1, 0 },
        { 28, "softLfo2", "Soft LFO2", 7, 1, 0 },
        { 29, "softWheel", "Soft Whl", 7, 1, 0 },
        { 267, "unison", "Unison", 8, 1, 1 },
        { 266, "uniDetune", "Uni Detune", 8, 1, 1 },
        { 272, "portaTime", "Porta", 8, 1, 1 },
        { 269, "portaGlide", "Porta Exp", 8, 1, 1 },
        { 268, "portaType", "Gliss", 8, 1, 1 },
        { 276, "glideType", "Glide Type", 9, 2, 1 },
        { 40, "bendRange", "Bend", 9, 1, 1 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellNoiseStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 123, "level", "Level", 0, 1, 0 },
        { 122, "soften", "Soften", 0, 1, 0 },
        { 267, "unison", "Unison", 0, 1, 1 },
        { 124, "mixEnv2", "Mix Env2", 1, 1, 0 },
        { 130, "mixEnv3", "Mix Env3", 1, 1, 0 },
        { 131, "mixLfo1", "Mix LFO1", 1, 1, 0 },
        { 132, "mixLfo2", "Mix LFO2", 1, 1, 0 },
        { 133, "mixWheel", "Mix Whl", 1, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellRingStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 134, "ring1", "1x3 Level", 0, 1, 0 },
        { 135, "ring1Env2", "1x3 Env2", 0, 1, 0 },
        { 136, "ring1Env3", "1x3 Env3", 0, 1, 0 },
        { 137, "ring1Lfo1", "1x3 LFO1", 0, 1, 0 },
        { 138, "ring1Lfo2", "1x3 LFO2", 0, 1, 0 },
        { 139, "ring1Wheel", "1x3 Whl", 1, 1, 0 },
        { 140, "ring2", "2x3 Level", 2, 1, 0 },
        { 141, "ring2Env2", "2x3 Env2", 2, 1, 0 },
        { 142, "ring2Env3", "2x3 Env3", 2, 1, 0 },
        { 143, "ring2Lfo1", "2x3 LFO1", 2, 1, 0 },
        { 144, "ring2Lfo2", "2x3 LFO2", 2, 1, 0 },
        { 145, "ring2Wheel", "2x3 Whl", 3, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellFilterStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 200, "type", "Type", 0, 2, 0 },
        { 184, "cutoff", "Cutoff", 0, 1, 0 },
        { 185, "resonance", "Reso", 0, 1, 0 },
        { 199, "slope", "Slope", 0, 1, 0 },
        { 175, "tracking", "Key Track", 1, 1, 0 },
        { 183, "overdrive", "Drive", 1, 1, 0 },
        { 197, "odCurve", "Drv Curve", 1, 1, 0 },
        { 195, "qNorm", "Q Norm", 1, 1, 0 },
        { 196, "width", "Width", 1, 1, 0 },
        { 198, "bypass", "Bypass", 2, 1, 0 },
        { 186, "freqEnv2", "Frq Env2", 3, 1, 0 },
        { 177, "freqEnv3", "Frq Env3", 3, 1, 0 },
        { 178, "freqLfo1", "Frq LFO1", 3, 1, 0 },
        { 176, "freqLfo2", "Frq LFO2", 3, 1, 0 },
        { 187, "freqWheel", "Frq Whl", 3, 1, 0 },
        { 193, "freqAT", "Frq AT", 2, 1, 0 },
        { 179, "resEnv2", "Res Env2", 4, 1, 0 },
        { 181, "resEnv3", "Res Env3", 4, 1, 0 },
        { 180, "resLfo1", "Res LFO1", 4, 1, 0 },
        { 182, "resLfo2", "Res LFO2", 4, 1, 0 },
        { 188, "resWheel", "Res Whl", 4, 1, 0 },
        { 194, "resAT", "Res AT", 2, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellVocoderStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 320, "balance", "Balance", 0, 1, 0 },
        { 337, "speed", "Speed", 0, 1, 0 },
        { 324, "width", "Width", 0, 1, 0 },
        { 323, "sibLevel", "Sibilance", 0, 1, 0 },
        { 321, "sibType", "Sib Type", 0, 1, 0 },
        { 325, "modSource", "Modulator", 1, 2, 0 },
        { 322, "audioInput", "Audio In", 1, 2, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellEqStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 297, "bass", "Bass", 0, 1, 0 },
        { 298, "treble", "Treble", 0, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellDistortionStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 273, "level", "Drive", 0, 1, 0 },
        { 296, "curve", "Curve", 0, 1, 0 },
        { 295, "gainComp", "Gain Comp", 0, 1, 0 },
        { 294, "output", "Output", 0, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellCombStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 299, "freq", "Freq", 0, 1, 0 },
        { 300, "boost", "Boost", 0, 1, 0 },
        { 302, "speed", "Speed", 0, 1, 0 },
        { 303, "depth", "Depth", 0, 1, 0 },
        { 304, "spread", "Spread", 0, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellChorusStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 292, "type", "Type", 0, 2, 0 },
        { 283, "send", "Send", 0, 1, 0 },
        { 280, "speed", "Speed", 0, 1, 0 },
        { 281, "depth", "Depth", 0, 1, 0 },
        { 282, "feedback", "Feedback", 1, 1, 0 },
        { 285, "delay", "Delay", 1, 1, 0 },
        { 289, "width", "Width", 1, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellDelayStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 311, "send", "Send", 0, 1, 0 },
        { 312, "time", "Time", 0, 1, 0 },
        { 317, "sync", "Sync", 0, 1, 0 },
        { 313, "feedback", "Feedback", 0, 1, 0 },
        { 314, "damp", "HF Damp", 1, 1, 0 },
        { 316, "width", "Width", 1, 1, 0 },
        { 319, "ratio", "Ratio", 1, 2, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellReverbStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 345, "type", "Type", 0, 2, 0 },
        { 307, "send", "Send", 0, 1, 0 },
        { 308, "decay", "Decay", 0, 1, 0 },
        { 309, "damp", "HF Damp", 0, 1, 0 },
        { 310, "early", "Early Ref", 1, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellFxMixStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 278, "dry", "Dry", 0, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellPannerStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 259, "pan", "Pan", 0, 1, 0 },
        { 260, "type", "Type", 0, 2, 0 },
        { 264, "speed", "Speed", 0, 1, 0 },
        { 265, "depth", "Depth", 0, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellOutputStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 262, "master", "Master", 0, 1, 0 },
        { 263, "program", "Volume", 0, 1, 0 },
    };
    return list;
}

const std::vector<StarwellStageParam>& starwellArpStageParams()
{
    static const std::vector<StarwellStageParam> list = {
        { 240, "speed", "Speed", 0, 1, 0 },
        { 243, "sync", "Sync", 0, 1, 0 },
        { 242, "gate", "Gate", 0, 1, 0 },
        { 256, "octaves", "Octaves", 0, 1, 0 },
        { 255, "ordering", "Order", 1, 2, 0 },
        { 250, "velocity", "Velocity", 1, 2, 0 },
        { 246, "keysync", "Internal", 2, 2, 0 },
        { 241, "latch", "Latch", 2, 1, 0 },
    };
    return list;
}
} // namespace brvl_starwell::starwell
