#pragma once

// One note layer's patch values in the engines' working units, computed at
// block rate for stale layers only and read by the voices, the arpeggiator,
// the part pool and the effect section. One record type serves both engines;
// the native engine leaves the modelled engine's fields at their defaults.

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

// The effect section's fields; the effect mapping fills the rest of them.
struct EffectFields
{
    int delayMode = 0;
    float longestDelayMs = 0.0f;
    float atomizer = 0.0f;
    float secondOutputBalance = 0.0f;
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
