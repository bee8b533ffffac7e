/*
 * Adds a fixed set of modules to the patch and wires them port by port into two pad layers with
 * shared effects. Each layer reaches the mixer dry and also feeds the delay through a send level,
 * while the hall is fed by the second layer alone. Modules have to be added before they are
 * connected, because the wiring uses the ids that adding returns, and the layout runs once
 * everything is in place.
 */
#include "generators/VaporizationPadPatch.h"

#include "generators/GeneratorSupport.h"

namespace brimvale::presets
{
juce::String buildVaporizationPad (BrimvaleZuzaderAudioProcessor& processor)
{
    PatchSketch s (processor);
    // Adds a module and applies its settings in one step, returning the id that the connect calls
    // need. The column follows the signal path, from 0 for noise and LFOs to 8 for the mixer and
    // the output.
    const auto add = [&s] (const char* type, int column, std::initializer_list<FixedSetting> settings) {
        const int id = s.add (type, column);
        applySettings (s, id, settings);
        return id;
    };

    const int noise = add ("osc.noise", 0, { { "type", "Pink" }, { "level", 0.6f } });
    const int lfoA = add ("util.skewlfo", 0, { { "rate", 0.878f }, { "waveform", 10 }, { "sync", "Tempo" }, { "division", "1/4" } });
    const int sampleHold = add ("util.samplehold", 0, { { "glide", 0.0f } });
    const int vco = add ("osc.dualvcoanalog", 1,
                         { { "engine", "Oscillators" }, { "preset", -1 }, { "level", 0.0f }, { "oWave1", "Saw" }, { "oScale1", "8'" },
                           { "oWave2", "Saw" }, { "oPitch2", 7 }, { "oScale2", "8'" }, { "oLevel1", 2.65f }, { "oLevel2", 2.55f },
                           { "oAnalog", 50 }, { "voices", 8 } });
    const int egA = add ("util.analogeg", 1, { { "attack", 13.2f }, { "decay", 100 }, { "sustain", 1 }, { "release", 126 } });
    const int dualFilter = add ("filter.dualfilter", 2,
                                { { "hpfCutoff", 300 }, { "hpfPeak", 6.1f }, { "hpfExt", 8.2f }, { "lpfCutoff", 300 },
                                  { "lpfPeak", 6 }, { "lpfMg", 3.45f } });
    const int vcaA = add ("util.volume", 3, { { "level", 0.33f } });
    const int sumA = add ("util.polysum", 4, { { "amount", 0.5f } });
    const int shelf = add ("filter.shelfeq", 5, { { "lowFreq", 20.5f }, { "lowGain", 8 }, { "highFreq", 20000 }, { "highGain", 8.2f } });
    const int sendA = add ("util.volume", 6, { { "level", 0.578f } });

    // The noise is sampled on the pulses of lfoA, which gives hpfExt a stepped random value. The
    // triangle of the same LFO moves lpfMg, so both filter movements share one tempo-synced
    // source.
    s.connect (noise, "audioOut", sampleHold, "sigIn");
    s.connect (lfoA, "pulseOut", sampleHold, "clockIn");
    s.connect (sampleHold, "modOut", dualFilter, "hpfExt");
    s.connect (lfoA, "triOut", dualFilter, "lpfMg");
    s.connect (vco, "audioOut", dualFilter, "audioIn");
    s.connect (dualFilter, "audioOut", vcaA, "audioIn");
    s.connect (egA, "modOut", vcaA, "volMod");
    s.connect (vcaA, "audioOut", sumA, "audioIn");
    s.connect (sumA, "audioOut", shelf, "audioIn");
    s.connect (shelf, "audioOut", sendA, "audioIn");

    // The second layer has an LFO and an envelope of its own, so its movement is not tied to that
    // of the first.
    const int lfoB = add ("util.skewlfo", 0, { { "rate", 0.178f }, { "waveform", 5 } });
    const int pwm = add ("osc.pwmosc", 1,
                         { { "octave", "8'" }, { "wave", "PWM" }, { "pw", 10 }, { "pwmSpeed", 3.8f }, { "sub", "Off" }, { "analog", 50 } });
    const int egB = add ("util.analogeg", 1, { { "attack", 43.7f }, { "decay", 1148 }, { "sustain", 0.645f }, { "release", 2000 } });
    const int ladder = add ("filter.warmladder", 2,
                            { { "cutoff", 2500 }, { "resonance", 6 }, { "egInt", 1.667f }, { "kbdTrack", 26.5f }, { "mgLevel", 2.3f } });
    const int vcaB = add ("util.volume", 3, { { "level", 0.327f } });
    const int sumB = add ("util.polysum", 4, { { "amount", 0.5f } });
    const int ensemble = add ("fx.ensemble", 5, { { "speed", 3.5f } });
    const int phaser = add ("fx.stereophaser", 5,
                            { { "rate", 0.0303f }, { "lrPhase", 180 }, { "manual", 12782 }, { "depth", 43 }, { "resonance", 80 },
                              { "highDamp", 20000 }, { "dryWet", 75 } });
    const int dryB = add ("util.volume", 6, { { "level", 0.36f } });
    const int delaySendB = add ("util.volume", 6, { { "level", 1.549f } });
    const int hallSendB = add ("util.volume", 6, { { "level", 1.549f } });

    s.connect (pwm, "audioOut", ladder, "audioIn");
    // egB feeds both the ladder and, below, the volume stage, so filter and loudness follow one
    // contour. Changing its times changes both.
    s.connect (egB, "modOut", ladder, "egIn");
    s.connect (lfoB, "triOut", ladder, "mgIn");
    s.connect (ladder, "audioOut", vcaB, "audioIn");
    s.connect (egB, "modOut", vcaB, "volMod");
    s.connect (vcaB, "audioOut", sumB, "audioIn");
    s.connect (sumB, "audioOut", ensemble, "audioIn");
    s.connect (ensemble, "audioOut", phaser, "audioIn");
    s.connect (phaser, "audioOut", dryB, "audioIn");
    // Both sends tap the signal after dryB, so turning dryB down also lowers what the delay and
    // the hall receive.
    s.connect (dryB, "audioOut", delaySendB, "audioIn");
    s.connect (dryB, "audioOut", hallSendB, "audioIn");

    // Delay and hall run fully wet because the dry layers have mixer inputs of their own; a lower
    // dryWet would add a second dry copy. The left and right times differ by 20, which keeps the
    // two sides from repeating together.
    const int delay = add ("fx.crossdelay", 7,
                           { { "timeL", 750 }, { "timeR", 770 }, { "feedbackL", 28 }, { "feedbackR", 26 }, { "highDamp", 20000 },
                             { "lowDamp", 20 }, { "dryWet", 100 } });
    const int hall = add ("fx.smoothhall", 7,
                          { { "time", 3.63f }, { "preDelay", 120 }, { "highDamp", 20000 }, { "lowGain", 2.8f }, { "highGain", 4 }, { "dryWet", 100 } });
    const int mixer = add ("util.mixer", 8, {});
    const int out = add ("io.audioOut", 8, { { "level", 0.8f } });

    // Two cables end at the delay's single input, so one delay serves both layers.
    s.connect (sendA, "audioOut", delay, "audioIn");
    s.connect (delaySendB, "audioOut", delay, "audioIn");
    s.connect (hallSendB, "audioOut", hall, "audioIn");
    s.connect (shelf, "audioOut", mixer, "in1");
    s.connect (dryB, "audioOut", mixer, "in2");
    s.connect (delay, "audioOut", mixer, "in3");
    s.connect (hall, "audioOut", mixer, "in4");
    s.connect (mixer, "audioOut", out, "audioIn");

    s.layout (1500, { 40, 40 });
    return "Vaporization Pad";
}
} // namespace brimvale::presets
