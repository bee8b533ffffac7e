#pragma once

// One note layer's patch values in the engines' working units, computed at
// block rate for stale layers only and read by the voices, the arpeggiator,
// the part pool and the effect section. One record type serves both engines;
// the native engine leaves the modelled engine's fields at their defaults.

#include "hosted/wavelorn/engine/FilterKernels.h"

namespace brvl_wavelorn
{

struct ModulationSlot
{
    int sourceId = 0;
    int destinationId[3] = {};
    float amount[3] = {};
};

struct OscillatorStack
{
    float count = 1.0f;
    float detune = 0.0f;
    float panSpread = 0.0f;
    float kind = 0.0f; // 0 classic, 1 multi saw, 2 the other models
};

struct EnvelopeValues
{
    float attack = 0, decay = 0, sustain = 0, slope = 0, release = 0; // raw 0..127
    float attackMs = 0, decayMs = 0, releaseMs = 0;
};

struct ExtraEnvelopeValues
{
    float attackMs = 0, decayMs = 0, sustain = 0, slope = 0, releaseMs = 0;
};

struct LfoValues
{
    float rate = 48.0f;    // raw
    float syncedHz = 0.0f; // 0 when free running
    float rateHz = 0.0f;   // the rate in use
    float keyfollow = 0.0f;
    float shape = 1.0f;
    float mono = 0.0f;
    float symmetry = 0.0f;
    float envMode = 0.0f;
    float keytrigger = -1.0f;
};

// The effect section's fields in working units: what the chain reads per
// sample, the values copied into the rack modules, the biquad designs, and
// the modelled engine's own phaser, chorus, delay and reverb settings.
struct EffectFields
{
    float secondOutputBalance = 0.0f;

    // Distortion.
    int distortionCurve = 0;
    float distortionIntensity = 0.0f, distortionMix = 0.0f, distortionTone = 0.5f, distortionHighCut = 1.0f;
    BiquadCoefficients distortionPre, distortionPost;
    bool distortionPostOn = false;

    // Filter bank.
    int filterBankType = 0;
    float filterBankFrequency = 0.0f, filterBankResonance = 0.0f, filterBankMix = 0.0f;
    float filterBankPoles = 0.0f, filterBankSlope = 0.0f, filterBankStereoPhase = 0.0f;
    float vowelResonance = 40.0f, vowelSize = 0.0f, combFeedback = 0.0f;

    // Vocoder.
    int vocoderMode = 0;
    float vocoderBalance = 0.0f, vocoderBands = 1.0f, vocoderAttack = 0.1f, vocoderRelease = 1.0f;
    float vocoderBright = 0.0f, vocoderCarrierCentre = 100.0f, vocoderModCentre = 100.0f;
    float vocoderCarrierSpread = 55.0f, vocoderModSpread = 55.0f, vocoderCarrierQ = 0.2f, vocoderModQ = 0.2f;

    // Character and the widener.
    int characterType = 0;
    float bassIntensity = 0.0f;
    BiquadCoefficients characterA, characterB;
    float widenerWidth = 100.0f, widenerBassMono = 0.0f;

    // Equaliser.
    BiquadCoefficients eqLow, eqMid, eqHigh;
    bool eqOn = false;

    // Phaser: the module's values, then the modelled engine's own phaser.
    float phaserMix = 0.0f, phaserStages = 0.0f, phaserRate = 0.05f, phaserDepth = 0.0f;
    float phaserCentre = 100.0f, phaserFeedback = 0.0f, phaserSpread = 0.0f;
    int phaserStageCount = 1;
    float phaserBaseFrequency = 100.0f, phaserStageSpread = 0.0f, phaserQ = 2.9f;
    float phaserFeedbackAmount = 0.0f, phaserLfoRate = 0.0204f, phaserLfoDepth = 0.0f;

    // Chorus.
    int chorusType = 0;
    float chorusMix = 0.0f, chorusRate = 0.1f, chorusDepth = 0.0f, chorusBaseDelay = 1.0f;
    float chorusSpread = 100.0f, chorusVoices = 2.0f, chorusLfoShape = 0.0f, chorusFeedbackAmount = 0.0f;

    // Delay and the tape on its return.
    int delayMode = 0;
    float delaySend = 0.0f;
    bool delayTape = false;
    float tapeWow = 0.0f, tapeFlutter = 0.0f, tapeDrive = 0.0f;
    float delayColour = 0.0f;                          // native return filter, -1..1
    float delayTime = 1.0f, delayTapVolume = 0.0f;     // native module values
    float delayModRate = 0.0f, delayModDepth = 0.0f, delayRatio = 0.0f, delayTapMode = 1.0f;
    float delayLeftTime = 1.0f, delayRightTime = 1.0f, delayFeedbackTime = 1.0f; // modelled, ms
    float delayFeedbackAmount = 0.0f, delayLfoRate = 0.38f, delayLfoDepth = 0.0f;
    int delayColourKind = 0;
    float delayColourCoefficient = 0.0f;
    float longestDelayMs = 0.0f; // the pool's idle test

    // Reverb.
    bool reverbOn = false;
    float reverbSend = 0.0f, reverbRoomSize = 0.0f, reverbDecay = 0.3f, reverbDamping = 0.0f;
    float reverbPreDelay = 0.0f, reverbColour = 0.0f, reverbFeedback = 0.0f;
    float reverbDecaySeconds = 1.0f, reverbInputGain = 1.0f, reverbPreDelayMs = 0.0f;
    float reverbColourCoefficient = 0.0f;
    int reverbColourSign = 0;

    // Granulator.
    float atomizer = 0.0f;
    float grains = 1.0f, grainSize = 5.0f, grainPosition = 0.0f, grainSpray = 0.0f, grainFreeze = 0.0f;
    float grainPitch = 0.0f, grainPitchDisp = 0.0f, grainStereo = 0.0f;
};

struct LayerParams
{
    int layerId = 0;
    bool fresh = false;
    bool sameAsBase = false;

    // Oscillators (index 0, 1 = oscillators 1 and 2).
    int oscMode[2] = {};
    float semitone[3] = {};
    float fineDetune[3] = {}; // oscillators 2 and 3 (index 1, 2)
    float keyfollow[2] = {};
    float shape[2] = {};
    float shapeVelocity[2] = {};
    float pulseWidth[2] = {};
    float pulseWidthVelocity = 0.0f;
    float waveNumber[2] = {};
    float wavetableWave[2] = {};
    int wavetableNumber[2] = {};
    float wavetableIndex[2] = {};
    float interpolation[2] = {};
    float formantSpread[2] = {};
    float formantRatio[2] = { 1.0f, 1.0f };
    bool osc2Sync = false;
    float syncFrequency = 0.0f;
    float filterEnvToSync = 0.0f;
    float filterEnvToOsc2Pitch = 0.0f;
    float fmAmount = 0.0f;
    float filterEnvToFm = 0.0f;
    float velocityToFm = 0.0f;
    int fmMode = 0;
    float initialPhase = 0.0f;
    int osc3Mode = 0;
    bool osc3On = false;
    float osc3Shape = 0.0f;
    float osc3Wave = 0.0f;

    // Mixer.
    float oscBalance = 0.5f;
    float oscVolume = 0.0f;
    float oscVolumeRaw = 64.0f;
    float subVolume = 0.0f;
    float noiseVolume = 0.0f;
    float ringVolume = 0.0f;
    float osc3Volume = 0.0f;
    float noiseColour = 0.0f;
    float subShape = 3.0f;

    // Unison and stacks.
    int unisonCount = 1;
    float unisonLevel = 1.0f;
    float unisonDetune = 0.0f;
    OscillatorStack stack[2];
    float multiSawLevel[2] = { 1.0f, 1.0f };

    // Filters and saturation.
    float cutoff[2] = {};
    float resonance[2] = {};
    float envAmount[2] = {};
    float velocityToEnvAmount[2] = {};
    float velocityToResonance[2] = {};
    float keyTrack[2] = {};
    float keyTrackBase = 60.0f;
    float envPolarity[2] = { 1.0f, 1.0f };
    bool filter2FollowsCutoff = true;
    float linkOffset = 0.0f;
    int filterRouting = 0;
    float filterBalance = 0.5f;
    int saturationCurve = 0;
    int filterType[2] = {};
    float filterTypeCode[2] = {};
    int filterMode[2] = {};
    bool bothFilters = false;
    float saturationDrive = 1.0f;
    float saturationMakeup = 1.0f;

    // Envelopes: 0 filter, 1 amplifier; then envelopes 3 and 4.
    EnvelopeValues envelope[2];
    ExtraEnvelopeValues extraEnvelope[2];

    // LFOs.
    LfoValues lfo[3];
    float unisonLfoPhase = 0.5f;
    float lfo1Amount[6] = {}; // osc 1 pitch, osc 2 pitch, pulse width, resonance, filter gain, assign
    float lfo2Amount[6] = {}; // shape, FM, cutoff 1, cutoff 2, pan, assign
    int assignDestination[2] = {};
    float lfo3Amount = 0.0f;
    int lfo3Destination = 1;
    float lfo3FadeInSeconds = 0.0f;

    // Amplifier, pan, pitch, keys, glide.
    float patchVolume = 0.0f;
    float patchVolumeRaw = 100.0f;
    float pan = 0.0f;
    float velocityToPan = 0.0f;
    float velocityToLevel = 0.0f;
    float punch = 0.0f;
    float transpose = 0.0f;
    float bendUp = 2.0f;
    float bendDown = 2.0f;
    bool bendExponential = true;
    int keyMode = 0;
    bool glideOn = false;
    float glideCoefficient = 0.0f;

    // Arpeggiator.
    int arpMode = 0;
    int arpPattern = 1;
    int arpOctaves = 1;
    float arpStepBeats = 0.25f;
    float arpNoteLength = 0.5f;
    float arpSwing = 0.0f;
    bool arpHold = false;

    // Audio input.
    int inputMode = 0;
    int inputSelect = 1;
    float inputRingModulation = 0.0f;
    int followerMode = 0;

    EffectFields effects;
    ModulationSlot slots[6];
};

} // namespace brvl_wavelorn
