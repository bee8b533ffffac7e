/*
 * Turns constant chord tables into piano roll text and wires a complete patch around four such
 * lanes. The lane texts are made separately and passed in, so the builder relies on their order:
 * chords, kick, then the two hats. Modules are added and cabled along the signal path, each part
 * ending in one output that feeds the shared limiter. The cards are laid out only after the last
 * module exists.
 */
#include "generators/PolSweepPatch.h"

#include "generators/GeneratorSupport.h"

namespace brimvale::presets
{
namespace
{
// Two voicings of nine notes, picked by ChordEvent::chord. They share 54, 56, 59, 61, 68 and 71
// and differ in the other three notes.
const int chordNotes[2][9] = { { 54, 56, 59, 61, 68, 70, 71, 75, 78 }, { 54, 56, 59, 61, 64, 68, 71, 73, 76 } };

// One strike of a whole chord; start and length go unchanged into the roll notes, and chord must
// be 0 or 1 as it indexes chordNotes.
struct ChordEvent
{
    double start, length;
    float velocity;
    int chord;
};

// Listed by rising start time, from 0.25 to 31.75. The second voicing appears only at 5, 23.75 and
// 27.75.
const ChordEvent chordEvents[] = {
    { 0.25, 1.61, 0.595f, 0 }, { 2, 0.69, 0.627f, 0 },   { 2.75, 0.69, 0.0f, 0 },   { 3.5, 0.46, 0.0f, 0 },
    { 4, 0.92, 0.364f, 0 },    { 5, 0.69, 0.442f, 1 },   { 5.75, 0.69, 1.0f, 0 },   { 6.5, 0.69, 0.472f, 0 },
    { 7.25, 0.69, 0.0f, 0 },   { 8, 0.46, 0.0f, 0 },     { 8.5, 1.38, 0.172f, 0 },  { 10, 1.38, 0.577f, 0 },
    { 11.5, 1.84, 0.009f, 0 }, { 13.5, 0.69, 0.482f, 0 }, { 14.25, 0.92, 0.846f, 0 }, { 15.25, 0.69, 0.576f, 0 },
    { 16, 0.46, 0.034f, 0 },   { 16.5, 1.84, 0.396f, 0 }, { 18.5, 0.69, 0.0f, 0 },   { 19.25, 0.46, 0.0f, 0 },
    { 19.75, 2.3, 0.0f, 0 },   { 22.25, 1.38, 0.155f, 0 }, { 23.75, 1.38, 0.383f, 1 }, { 25.25, 1.15, 0.216f, 0 },
    { 26.5, 0.69, 0.0f, 0 },   { 27.25, 0.46, 0.0f, 0 }, { 27.75, 1.61, 0.51f, 1 },  { 29.5, 0.69, 0.448f, 0 },
    { 30.25, 0.69, 0.248f, 0 }, { 31, 0.69, 0.17f, 0 },  { 31.75, 0.46, 0.0f, 0 },
};

// Both random LFOs of the patch share these modes and differ only in rate and amount, so they
// drift independently of each other.
void randomLfo (PatchSketch& s, int id, float rate, float amount)
{
    s.setChoice (id, "mode", "Smooth");
    s.set (id, "rate", rate);
    s.setChoice (id, "retrig", "Free");
    s.setChoice (id, "polarity", "Bipolar");
    s.set (id, "amount", amount);
}
} // namespace

juce::StringArray makePolSweepLaneTexts()
{
    std::vector<RollNote> chords;
    // Each event becomes nine notes of equal start, length and velocity, 279 notes for the 31
    // events. The floor also lifts the faint strike at 11.5 from 0.009 to 0.03, while 0.034 at 16
    // stays as it is.
    for (auto& e : chordEvents)
        for (int note : chordNotes[e.chord])
            chords.push_back ({ e.start, e.length, note, juce::jmax (e.velocity, 0.03f) }); // a silent event still sounds
    // This order is the index that buildPolSweepPatch uses for its lanes.
    return { makeRollText (chords), makeKickRollText (0.25), makeHatRollText (0.1), makeSparseHatRollText (0.1) };
}

// The lane always goes into layout column 0. If the module cannot be added, the negative id is
// returned and the caller's connect calls then do nothing.
int addPianoRollLane (PatchSketch& sketch, const juce::String& text)
{
    const int id = sketch.add ("util.pianoroll", 0);
    sketch.setChoice (id, "sync", "Own Tempo");
    sketch.set (id, "tempo", 84.1f);
    sketch.set (id, "bars", 8.0f);
    sketch.setChoice (id, "loop", "Loop");
    if (auto* m = sketch.findModule (id))
        m->restoreExtraState (text);
    // Set after the text is restored, so the notes are in place before the lane is told to play.
    sketch.set (id, "playing", 1.0f);
    return id;
}

// Expects four texts in laneTexts; a StringArray gives an empty string for an index past its end,
// which would reach the lane as its text.
juce::String buildPolSweepPatch (juce::String& label, BrimvaleZuzaderAudioProcessor& processor, const juce::StringArray& laneTexts)
{
    PatchSketch s (processor);
    const auto lane = [&] (int i) { return addPianoRollLane (s, laneTexts[i]); };

    const int chords = lane (0);
    const int adsr = s.add ("util.adsr", 0);
    applySettings (s, adsr, { { "attack", 4 }, { "decay", 600 }, { "sustain", 0.6f }, { "release", 90 } });
    int warp[2];
    // Two oscillators on the same lane and the same envelope, set alike except for shape: 50 for
    // the first, 25 for the second.
    for (int i = 0; i < 2; ++i)
    {
        warp[i] = s.add ("osc.warp", 1);
        applySettings (s, warp[i], { { "shape", i == 0 ? 50.0f : 25.0f }, { "unison", 1 }, { "volume", 0.9f } });
        s.setChoice (warp[i], "morphType", "None");
        s.connect (chords, "midiOut", warp[i], "addMidiIn");
        s.connect (adsr, "modOut", warp[i], "envIn");
    }
    const int curve = s.add ("util.curveenv", 0);
    applySettings (s, curve, { { "attack", 30 }, { "hold", 0.0f }, { "decay", 700 }, { "sustain", 65 }, { "release", 150 },
                       { "dCurve", -2 }, { "amount", 100 }, { "velocity", 100 } });
    const int r1 = s.add ("util.randomlfo", 0);
    randomLfo (s, r1, 0.7f, 45);
    const int svf = s.add ("filter.svf", 2);
    s.setChoice (svf, "mode", "Bandpass");
    applySettings (s, svf, { { "cutoff", 220 }, { "resonance", 0.12f }, { "modDepth", 70 } });
    s.connect (warp[0], "audioOut", svf, "audioIn");
    s.connect (warp[1], "audioOut", svf, "audioIn");
    // The envelope and the slow random LFO share one modulation input, so modDepth on the filter
    // scales both of them together.
    s.connect (curve, "envOut", svf, "cutoffMod");
    s.connect (r1, "modOut", svf, "cutoffMod");
    const int sum = s.add ("util.polysum", 2);
    s.set (sum, "amount", 0.3f);
    s.connect (svf, "audioOut", sum, "audioIn");
    const int skew = s.add ("util.skewlfo", 2);
    s.setChoice (skew, "sync", "Free");
    // The rate is 84.1 / 60 / 4 = 0.3504 and runs free, so it has to be changed by hand together
    // with the tempo in addPianoRollLane.
    applySettings (s, skew, { { "rate", 0.35041666f }, { "waveform", 7 }, { "level", 0.5f } }); // one cycle per four beats at 84.1
    const int r2 = s.add ("util.randomlfo", 2);
    randomLfo (s, r2, 0.45f, 50);
    const int ladder = s.add ("filter.ladder", 3);
    s.setChoice (ladder, "mode", "24dB LP");
    applySettings (s, ladder, { { "cutoff", 2600 }, { "resonance", 0.45f }, { "drive", 1.2f }, { "modDepth", 45 }, { "outputVolume", 1 } });
    s.connect (sum, "audioOut", ladder, "audioIn");
    // As at the band-pass, two sources meet in the cutoff input: the steady tempo-length sweep and
    // a random one at rate 0.45.
    s.connect (skew, "triOut", ladder, "cutoffMod");
    s.connect (r2, "modOut", ladder, "cutoffMod");
    const int chorus = s.add ("fx.chorus", 4);
    applySettings (s, chorus, { { "rate", 0.35f }, { "depth", 30 }, { "dryWet", 22 } });
    s.connect (ladder, "audioOut", chorus, "audioIn");
    const int hall = s.add ("fx.smoothhall", 4);
    applySettings (s, hall, { { "time", 2.4f }, { "preDelay", 18 }, { "highDamp", 6500 }, { "dryWet", 20 } });
    s.connect (chorus, "audioOut", hall, "audioIn");

    // The kick has its own path to the limiter and passes neither the filters nor the chorus and
    // hall of the chords.
    const int kickLane = lane (1);
    const int kick = s.add ("osc.kick", 1);
    applySettings (s, kick, { { "tune", 61 }, { "drop", 14 }, { "pitchDecay", 14 }, { "decay", 50 }, { "click", 35 }, { "drive", 15 }, { "voices", 1 } });
    s.connect (kickLane, "midiOut", kick, "midiIn");
    const int kickLevel = s.add ("util.volume", 2);
    s.set (kickLevel, "level", 0.6f);
    s.connect (kick, "audioOut", kickLevel, "audioIn");

    // The two hat voices differ mainly in decay, 10 against 200, and have a lane each. They share
    // one high-pass and one level, so a change there affects both.
    const int hatLane1 = lane (2);
    const int hats1 = s.add ("osc.hats", 1);
    applySettings (s, hats1, { { "tune", 500 }, { "decay", 10 }, { "tone", 100 }, { "metal", 40 }, { "voices", 2 } });
    s.connect (hatLane1, "midiOut", hats1, "midiIn");
    const int hatLane2 = lane (3);
    const int hats2 = s.add ("osc.hats", 1);
    applySettings (s, hats2, { { "tune", 470 }, { "decay", 200 }, { "tone", 100 }, { "metal", 15 }, { "voices", 2 } });
    s.connect (hatLane2, "midiOut", hats2, "midiIn");
    const int highpass = s.add ("filter.highpass", 3);
    s.set (highpass, "cutoff", 6500);
    s.setChoice (highpass, "slope", "24 dB/oct");
    s.connect (hats1, "audioOut", highpass, "audioIn");
    s.connect (hats2, "audioOut", highpass, "audioIn");
    const int hatLevel = s.add ("util.volume", 4);
    s.set (hatLevel, "level", 1.5f);
    s.connect (highpass, "audioOut", hatLevel, "audioIn");

    const int limiter = s.add ("fx.limiter", 5);
    applySettings (s, limiter, { { "ceiling", -0.3f }, { "release", 60 } });
    // The three finished parts are summed here: chords after the hall, kick and hats after their
    // level modules. A new part must be cabled in here too, or it bypasses the ceiling.
    for (int source : { hall, kickLevel, hatLevel })
        s.connect (source, "audioOut", limiter, "audioIn");
    const int out = s.add ("io.audioOut", 5);
    s.set (out, "level", 1);
    s.connect (limiter, "audioOut", out, "audioIn");

    s.layout (1200, { 40, 40 });
    // The label is written to the caller's string as well as returned, so both carry the same
    // name.
    label = "Pol Sweep";
    return label;
}
} // namespace brimvale::presets
