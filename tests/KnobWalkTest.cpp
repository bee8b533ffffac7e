// Every knob is heard: each registered module type is played in a small patch
// (the host input into its audio inputs, every output it has summed into the
// Audio Out, a MIDI output through an oscillator), once with its knobs at
// their defaults and once for each continuous or stepped knob moved away from
// its default; the two renders must differ. A knob that only shows in a mode
// is walked in that mode. What is not meant to change the sound, or needs a
// set-up of its own, is listed below with its reason.

#include "RegistryTypeCases.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/CatalogueMakeUp.h"
#include "engine/ModuleRegistry.h"
#include "hosted/choplet/ChopletPlayer.h"
#include "hosted/chordwick/ChordwickProcessor.h"
#include "hosted/chordwick/modules/ChordwickStageModule.h"
#include "hosted/grovelet/GroveletField.h"
#include "hosted/quillon/dsp/QuillonNoise.h"
#include "hosted/quillon/modules/QuillonOscModule.h"
#include "hosted/quillon/modules/QuillonVoiceModules.h"
#include "hosted/rilleq/RillEQModules.h"
#include "hosted/stormhold/canvas/StormholdStageModules.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"
#include "hosted/tesselwave/modules/TesselwaveStageModules.h"
#include "modules/fx/ConvolverModule.h"
#include "modules/fx/TailwrightModule.h"
#include "modules/osc/AnalogDriftModule.h"
#include "modules/physical/MultiSampleModule.h"
#include "modules/physical/MotefieldModule.h"
#include "render/RenderJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 20; // about 0.21 s

// Knobs that are not meant to change what a module sounds like, each with why.
struct Exception
{
    const char* type;
    const char* param;
    const char* reason;
};

const Exception exceptions[] = {
    { "util.waveform", "time", "the oscilloscope's view reads it; only Channel is read by the processing, the audio passes through" },
    { "util.waveform", "zoom", "the oscilloscope's view reads it; only Channel is read by the processing, the audio passes through" },
    { "util.waveform", "level", "the oscilloscope's view reads it; only Channel is read by the processing, the audio passes through" },
    { "plugin.starwell.osc", "drift",
      "it steps about every 1.7 s from a phase drawn at each note by draws every prepare seeds afresh: the walk's "
      "short notes meet a step only at times (StarwellStages.DriftMovesThePitchAtItsNextStep hears it)" },
    { "util.tuner", "a4", "the reference of the tuner's display; the audio passes through unchanged" },
    { "util.inspector", "latency", "the Analyzer's panel takes it out of the phase it draws; nothing is played with it" },
    { "util.inspector", "average", "the Analyzer's panel averages that many passes; nothing is played with it" },
    { "osc.sampler", "viewZoom", "only steers the card's view; playback never reads it" },
    { "osc.sampler", "viewPos", "only steers the card's view; playback never reads it" },
    { "util.graphicmidiadd", "visual", "the keyboard shows the chord built on it; it changes nothing in the sound" },
    { "util.spectrumcompare", "low", "a setting of the analyser's drawing; the first input passes through" },
    { "util.spectrumcompare", "high", "a setting of the analyser's drawing; the first input passes through" },
    { "util.spectrumcompare", "top", "a setting of the analyser's drawing; the first input passes through" },
    { "util.spectrumcompare", "range", "a setting of the analyser's drawing; the first input passes through" },
    { "util.spectrumcompare", "deltaRange", "a setting of the analyser's drawing; the first input passes through" },
    { "util.spectrogram", "low", "a setting of the analyser's drawing; the audio passes through" },
    { "util.spectrogram", "high", "a setting of the analyser's drawing; the audio passes through" },
    { "util.spectrogram", "range", "a setting of the analyser's drawing; the audio passes through" },
    { "util.spectrogram", "gain", "a setting of the analyser's drawing; the audio passes through" },
    { "util.spectrogram", "speed", "a setting of the analyser's drawing; the audio passes through" },
    { "util.spectrogram", "threshold", "a setting of the analyser's drawing; the audio passes through" },
    { "util.spectrogram", "accuracy", "a setting of the analyser's drawing; the audio passes through" },
    { "osc.complex", "folds",
      "the knobs drive the folder to 8 at most, which the four reflections of its least setting already bring back: every setting folds alike" },
    { "plugin.choplet.player", "sliceStrength", "the slices are found with it at the next Re-Analyze; the slices playing stay as they are" },
    { "plugin.choplet.player", "regionStart", "the slices are found with it at the next Re-Analyze; the slices playing stay as they are" },
    { "plugin.choplet.player", "regionEnd", "the slices are found with it at the next Re-Analyze; the slices playing stay as they are" },
    { "plugin.frostmote.player", "crossfadeLength", "shown, automated and saved, but the vocoder never reads it" },
    { "osc.hardpiano", "damping",
      "scales the hard voicing's frequency-squared loss, 1.49e-9 per second at 2 kHz: no note rings long enough to hear it" },
    { "plugin.tesselwave.osc", "cycle",
      "the frame length a table is cut into when one is loaded (Load WT, a patch's sample); the table playing keeps its frames" },
    { "plugin.chordwick.chord", "mclouddensity",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudDensityStartsThatManyNotesAtEveryStep" },
    { "plugin.chordwick.chord", "clouddensity",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudDensityStartsThatManyNotesAtEveryStep" },
    { "plugin.chordwick.chord", "cloudspread",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudSpreadReachesAsManyScaleDegreesAroundTheKey" },
    { "plugin.chordwick.chord", "cloudvelmin",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterVelocitiesSpanTheirTwoSteps" },
    { "plugin.chordwick.chord", "cloudvelmax",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterVelocitiesSpanTheirTwoSteps" },
    { "plugin.chordwick.chord", "clouddecay",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterNotesLastTheirDecay" },
    { "plugin.chordwick.chord", "pnclouddensity",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudDensityStartsThatManyNotesAtEveryStep" },
    { "plugin.chordwick.chord", "wanderprob",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.WanderProbabilityIsHowOftenAChordNoteMoves" },
    { "plugin.chordwick.chord", "wandermax",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.WanderMaxBoundsHowFarTheChordNotesGo" },
    { "plugin.chordwick.chord", "clustlownotes",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.chord", "clustlowostrt",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.chord", "clustlowoend",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.chord", "clusthighnotes",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.chord", "clusthighostrt",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.chord", "clusthighoend",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.chord", "clustvelmin",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterVelocitiesSpanTheirTwoSteps" },
    { "plugin.chordwick.chord", "clustvelmax",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterVelocitiesSpanTheirTwoSteps" },
    { "plugin.chordwick.chord", "clustdecay",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterNotesLastTheirDecay" },
    { "plugin.chordwick.manual", "mclouddensity",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudDensityStartsThatManyNotesAtEveryStep" },
    { "plugin.chordwick.scale", "clouddensity",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudDensityStartsThatManyNotesAtEveryStep" },
    { "plugin.chordwick.scale", "cloudspread",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudSpreadReachesAsManyScaleDegreesAroundTheKey" },
    { "plugin.chordwick.scale", "cloudvelmin",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterVelocitiesSpanTheirTwoSteps" },
    { "plugin.chordwick.scale", "cloudvelmax",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterVelocitiesSpanTheirTwoSteps" },
    { "plugin.chordwick.scale", "clouddecay",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterNotesLastTheirDecay" },
    { "plugin.chordwick.scale", "wanderprob",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.WanderProbabilityIsHowOftenAChordNoteMoves" },
    { "plugin.chordwick.scale", "wandermax",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.WanderMaxBoundsHowFarTheChordNotesGo" },
    { "plugin.chordwick.scale", "clustlownotes",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.scale", "clustlowostrt",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.scale", "clustlowoend",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.scale", "clusthighnotes",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.scale", "clusthighostrt",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.scale", "clusthighoend",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.ClusterNotesFillTheirOctaveBands" },
    { "plugin.chordwick.scale", "clustvelmin",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterVelocitiesSpanTheirTwoSteps" },
    { "plugin.chordwick.scale", "clustvelmax",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterVelocitiesSpanTheirTwoSteps" },
    { "plugin.chordwick.scale", "clustdecay",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudAndClusterNotesLastTheirDecay" },
    { "plugin.chordwick.pernote", "pnclouddensity",
      "draws its notes anew on every render; its own test: ChordwickStageDraws.CloudDensityStartsThatManyNotesAtEveryStep" },
};

// What a module holds besides its knobs, set once in the walk's patch.
using StateSetUp = void (*) (brimvale::SynthModule&);

// Stormhold's macros, its first three envelopes and its four modulator pages
// move a knob only through a modulation slot under it: each is put under a
// knob the voice plays (the first oscillator's pitch, position, intensity and
// routing, and the pan), and the LFO pages' two curves differ so that Morph
// moves between them.
void routeStormholdSources (brimvale::SynthModule& module)
{
    namespace sh = brvl_stormhold::stormhold;
    auto* stage = dynamic_cast<brvl_stormhold::StormholdStageModule*> (&module);
    auto* engine = stage != nullptr ? stage->getEngine() : nullptr;
    if (engine == nullptr)
        return;
    auto sound = engine->captureSound();
    const std::pair<int, std::array<int, 3>> routes[] = {
        { sh::knob::oscBase + sh::knob::oscPitch, { sh::source::macro1, sh::source::macro1 + 1, sh::source::macro1 + 2 } },
        { sh::knob::oscBase + sh::knob::oscPosition, { sh::source::macro1 + 3, sh::source::macro1 + 4, sh::source::macro1 + 5 } },
        { sh::knob::pan, { sh::source::macro1 + 6, sh::source::macro1 + 7, sh::source::modulator5 + 3 } },
        { sh::knob::oscBase + sh::knob::oscIntensity, { sh::source::envelope1, sh::source::envelope1 + 1, sh::source::envelope1 + 2 } },
        { sh::knob::oscBase + sh::knob::oscRouting, { sh::source::modulator5, sh::source::modulator5 + 1, sh::source::modulator5 + 2 } },
    };
    for (const auto& [knob, sources] : routes)
    {
        auto& mod = sound.mods[(size_t) knob];
        mod.reset();
        for (size_t i = 0; i < sources.size(); ++i)
            // The intensity is at its top: its envelopes pull it down.
            mod.slots[i] = { sources[i], knob == sh::knob::oscBase + sh::knob::oscIntensity ? -0.3f : 0.15f };
    }
    for (auto& lfo : sound.lfo)
        lfo.curveA = 1;
    // The stepper page reads Morph as the glide time between its steps.
    for (auto& page : sound.step)
        page.glide.fill (true);
    engine->setSound (sound);
}

std::shared_ptr<juce::AudioBuffer<float>> makeSample();

// A sample card plays nothing until it holds a sound: the walk's recording,
// as a Load would give it. Grovelet takes it into its pool; Choplet's
// slices lie every 600 frames, so that the walk's keys (from the 20th slice
// up) each play one.
void loadCardSample (brimvale::SynthModule& module)
{
    if (auto* field = dynamic_cast<brvl_grovelet::GroveletModule*> (&module))
    {
        field->getGrovelet()->addSample (makeSample(), sampleRate, "walk");
        return;
    }
    module.setEmbeddedSample (makeSample(), sampleRate);
    if (auto* player = dynamic_cast<brvl_choplet::ChopletPlayerModule*> (&module))
    {
        juce::StringArray slices;
        for (int frame = 0; frame < (int) (0.5 * sampleRate); frame += 600)
            slices.add (juce::String (frame));
        player->getChoplet()->slicesFromString (slices.joinIntoString (","));
    }
}

// RillEQ's curve played as a rising ramp, so that how fast it goes round
// is heard; or a table of four frames of 2048 samples, each a sine of more
// cycles, read in place of the drawing.
void drawRillCurve (brimvale::SynthModule& module)
{
    if (auto* curve = dynamic_cast<brvl_rilleq::RillEQCurveModule*> (&module))
        curve->getCurve().drawLine (0, 0.0f, brvl_rilleq::curvePoints - 1, 1.0f);
}

std::shared_ptr<juce::AudioBuffer<float>> makeFrames()
{
    constexpr int frames = 4, length = 2048;
    auto table = std::make_shared<juce::AudioBuffer<float>> (1, frames * length);
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < length; ++i)
            table->setSample (0, f * length + i,
                              0.5f + 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * (f + 1) * i / length));
    return table;
}

void loadRillTable (brimvale::SynthModule& module)
{
    if (auto* curve = dynamic_cast<brvl_rilleq::RillEQCurveModule*> (&module))
        curve->installWavetable (makeFrames(), "walk");
}

// Belltrove's bells take their levels from the same frames.
void loadBellTable (brimvale::SynthModule& module) { module.setEmbeddedSample (makeFrames(), 44100.0); }

// Starwell's wheel and pressure amounts act with the wheel up and the keys
// pressed.
juce::MidiMessage starwellWheel() { return juce::MidiMessage::controllerEvent (1, 1, 100); }
juce::MidiMessage starwellPressure() { return juce::MidiMessage::channelPressureChange (1, 100); }

// A controller message's rest: the same controller at 0.
juce::MidiMessage atRest (const juce::MidiMessage& m)
{
    if (m.isController())
        return juce::MidiMessage::controllerEvent (m.getChannel(), m.getControllerNumber(), 0);
    if (m.isChannelPressure())
        return juce::MidiMessage::channelPressureChange (m.getChannel(), 0);
    return m;
}

// The spectral delay's curve raised over every bin: each is delayed by a
// tenth of Max Time.
void raiseSpectralCurve (brimvale::SynthModule& module)
{
    for (int i = 0; i < 64; ++i)
        module.setParameter ("c" + juce::String (i), 0.1f);
}

// The granulator and the drifting oscillator seed their generators anew
// each time they are made: the walk seeds them alike for every render.
void seedGranulator (brimvale::SynthModule& module) { brimvale::physical::seedGranulator (module, 1234); }
void seedDrift (brimvale::SynthModule& module) { brimvale::seedDriftingOscillator (module, 1234); }

std::shared_ptr<juce::AudioBuffer<float>> makeSample();

// The multi-sample player's first track holds the walk's recording.
void loadFirstTrack (brimvale::SynthModule& module)
{
    if (auto* player = dynamic_cast<brimvale::physical::MultiSampleModule*> (&module))
        player->setTrack (0, { makeSample(), sampleRate, "walk" });
}

// Knobs heard only in a set-up of their own: other knobs set first (both
// renders), control inputs fed from the host input.
struct Setup
{
    const char* type;
    const char* param; // nullptr: every knob of the type
    std::vector<std::pair<const char*, float>> values;
    std::vector<const char*> fedInputs;
    // Knobs moved while the notes play, from the render's middle on.
    std::vector<std::pair<const char*, float>> later = {};
    // What the module holds besides its knobs.
    StateSetUp state = nullptr;
    // The host input's level: quieter, its bursts fall silent between them.
    float inputLevel = 1.0f;
    // A pitch wheel position (0..16383) sent from the render's middle on;
    // -1: none.
    int bend = -1;
    // Controller messages (a mod wheel, a pressure) sent with the bend from
    // the render's middle on.
    std::vector<juce::MidiMessage> controllers = {};
    // Played without the keyboard's notes: what they would retune is heard.
    bool withoutNotes = false;
    // The keyboard's notes moved up by so many semitones, to play a key its
    // table would leave out.
    int notesUp = 0;
    // A stage's instrument card's knobs, set before the card is split: the
    // depth another stage of the split carries the knob with.
    std::vector<std::pair<const char*, float>> card = {};
    // A module type played into the audio inputs in place of the host input
    // (a voice per note upstream), or beside a module that has none (a
    // generator it acts on); nullptr: the host input.
    const char* source = nullptr;
    // MPE on, each of the walk's notes on a member channel of its own (2, 3
    // and 4), where its per-note expression is read.
    bool mpe = false;
};

// The chord stages of the generator: their chords sound once a row, a
// per-note chord or an inversion is chosen, a per-note chord once its pitch
// class is played, the re-voicing in its animation mode. Clouds and clusters
// step on their own clock (Sync off) every 20 ms, within the walk's shortest
// held note where the default 200 ms comes after its longest. The generator
// draws their notes from a generator seeded anew for each instance, so at
// rest they play what no draw changes: a cloud of the played note alone at
// one velocity, long enough to end with its note; clusters of every
// candidate of one-octave bands, at one velocity, each ended by the next.
// Left unheard: the Scale mode's cloud, wandering and clusters, which always
// draw their notes (a scale offers several in any band), so that no two
// renders agree; and a cloud's density, which at rest only repeats its one
// note.
void addChordStageSetups (std::vector<Setup>& table)
{
    static const char* const semis[] = { "semi0", "semi1", "semi2", "semi3", "semi4", "semi5", "semi6" };
    static const char* const octs[] = { "oct0", "oct1", "oct2", "oct3", "oct4", "oct5", "oct6" };
    static const char* const rows[] = { "enabled0", "enabled1", "enabled2", "enabled3",
                                        "enabled4", "enabled5", "enabled6" };
    static const char* const chords[] = { "pnchord0", "pnchord1", "pnchord2", "pnchord3", "pnchord4",  "pnchord5",
                                          "pnchord6", "pnchord7", "pnchord8", "pnchord9", "pnchord10", "pnchord11" };
    using Values = std::vector<std::pair<const char*, float>>;
    auto add = [&table] (const char* type, const char* param, Values values, int notesUp = 0) {
        Setup s { type, param, std::move (values), {} };
        s.notesUp = notesUp;
        table.push_back (std::move (s));
    };
    auto with = [] (Values a, const Values& b) {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    const Values aFifth = { { "enabled0", 1.0f }, { "semi0", 7.0f } };
    const Values cAndG = { { "pnchord0", 1.0f }, { "pnchord7", 1.0f } };
    // A cloud of one note at one velocity, and clusters of one-octave bands
    // whose every candidate plays, at one velocity.
    const Values manualCloud = { { "manimmode", 2.0f },     { "manimsync", 0.0f },    { "manimratefree", 20.0f },
                                 { "mcloudoctave", 0.0f },  { "mcloudvelmin", 4.0f }, { "mcloudvelmax", 4.0f },
                                 { "mclouddecay", 2000.0f } };
    const Values perNoteCloud = { { "pnanimmode", 2.0f },     { "pnanimsync", 0.0f },    { "pnanimratefree", 20.0f },
                                  { "pncloudoctave", 0.0f },  { "pncloudvelmin", 4.0f }, { "pncloudvelmax", 4.0f },
                                  { "pnclouddecay", 2000.0f } };
    const Values perNoteCluster = { { "pnanimmode", 3.0f },        { "pnanimsync", 0.0f },
                                    { "pnanimratefree", 20.0f },   { "pnclustlownotes", 12.0f },
                                    { "pnclustlowostrt", 1.0f },   { "pnclustlowoend", 1.0f },
                                    { "pnclusthighnotes", 12.0f }, { "pnclusthighostrt", 4.0f },
                                    { "pnclusthighoend", 4.0f },   { "pnclustvelmin", 4.0f },
                                    { "pnclustvelmax", 4.0f },     { "pnclustdecay", 5000.0f } };
    // A row for each cloud or cluster knob of a set-up but its note counts.
    auto each = [&] (const char* type, const Values& mode, const Values& setUp) {
        for (const auto& [param, value] : setUp)
        {
            const juce::String id (param);
            if ((id.contains ("cloud") || id.contains ("clust")) && ! id.endsWith ("notes"))
                add (type, param, with (mode, setUp));
        }
    };

    for (const char* type : { "plugin.chordwick.manual", "plugin.chordwick.chord" })
    {
        const bool all = juce::String (type).endsWith ("chord");
        const Values manual = all ? Values { { "mode", 0.0f } } : Values {};
        for (int n = 0; n < 7; ++n)
        {
            add (type, semis[n], with (manual, { { rows[n], 1.0f } }));
            add (type, octs[n], with (manual, { { rows[n], 1.0f } }));
        }
        add (type, "humanizetime", with (manual, aFifth));
        add (type, "humanizevel", with (manual, aFifth));
        add (type, "manimrate", with (manual, with (aFifth, { { "manimmode", 1.0f } })));
        add (type, "manimratefree", with (manual, with (aFifth, { { "manimmode", 1.0f }, { "manimsync", 0.0f } })));
        each (type, manual, manualCloud);
    }
    for (const char* type : { "plugin.chordwick.scale", "plugin.chordwick.chord" })
    {
        const bool all = juce::String (type).endsWith ("chord");
        const Values scale = all ? Values { { "mode", 1.0f } } : Values {};
        add (type, "invpicker", with (scale, { { "invmode", 1.0f } }));
        add (type, "animrate", with (scale, { { "animmode", 1.0f } }));
        add (type, "animratefree", with (scale, { { "animmode", 1.0f }, { "animsync", 0.0f } }));
    }
    for (const char* type : { "plugin.chordwick.pernote", "plugin.chordwick.chord" })
    {
        const bool all = juce::String (type).endsWith ("chord");
        const Values perNote = all ? Values { { "mode", 2.0f } } : Values {};
        for (int i = 1; i < 12; ++i)
            if (i != 7)
                add (type, chords[i], perNote, i);
        if (! all)
        {
            add (type, "humanizetime", cAndG);
            add (type, "humanizevel", cAndG);
        }
        add (type, "pnanimrate", with (perNote, with (cAndG, { { "pnanimmode", 1.0f } })));
        add (type, "pnanimratefree", with (perNote, with (cAndG, { { "pnanimmode", 1.0f }, { "pnanimsync", 0.0f } })));
        each (type, perNote, perNoteCloud);
        each (type, perNote, perNoteCluster);
        // How many of a band's notes play is heard where it holds more than
        // one: three, of the played note's major chord.
        for (const char* count : { "pnclustlownotes", "pnclusthighnotes" })
            add (type, count, with (perNote, with (cAndG, perNoteCluster)));
    }
    // The note filter's root decides which notes are dropped.
    add ("plugin.chordwick.filter", "root", { { "discard", 1.0f } });
}

std::vector<Setup> makeSetups()
{
    std::vector<Setup> table = {
        // Fine shifts the scale a Note Lock rounds to; Glide follows the
        // locked note as the Mod In moves it.
        { "filter.bandpass", "fine", { { "lock", 1.0f } }, {} },
        { "filter.bandpass", "glide", { { "lock", 1.0f }, { "modDepth", 50.0f } }, { "modIn" } },
        // The pulse width acts on the pulse wave, the sub level with a sub
        // oscillator on, the second oscillator's pitch once it is heard.
        { "osc.pwmosc", "pw", { { "wave", 1.0f } }, {} },
        { "osc.pwmosc", "subLevel", { { "sub", 1.0f } }, {} },
        { "osc.dualvco", "pitch2", { { "level2", 10.0f } }, {} },
        { "osc.dualvco", "scale2", { { "level2", 10.0f } }, {} },
        { "osc.dualvcoanalog", "oPitch2", { { "oLevel2", 10.0f } }, {} },
        { "osc.dualvcoanalog", "oScale2", { { "oLevel2", 10.0f } }, {} },
        // The pitch envelope's rates move it only between levels that differ.
        { "util.dxpitcheg", nullptr, { { "l1", 99.0f }, { "l2", 0.0f }, { "l3", 80.0f }, { "l4", 20.0f } }, {} },
        // Its later stages come within a note when the levels lie close.
        { "util.dxpitcheg", "r2", { { "l4", 50.0f }, { "l1", 55.0f }, { "l2", 45.0f }, { "l3", 55.0f } }, {} },
        { "util.dxpitcheg", "l2", { { "l4", 50.0f }, { "l1", 55.0f }, { "l3", 55.0f } }, {} },
        { "util.dxpitcheg", "r3", { { "l4", 50.0f }, { "l1", 55.0f }, { "l2", 45.0f }, { "l3", 55.0f } }, {} },
        { "util.dxpitcheg", "l3", { { "l4", 50.0f }, { "l1", 55.0f }, { "l2", 45.0f } }, {} },
        // Fine moves a centre given as a note, not the Freq knob's.
        { "fx.circulator", "fine", { { "mode", 1.0f } }, {} },
        // At no shift every grain reads the same delay; Jitter moves the
        // splices of a shifted sound.
        { "fx.pitchshift", "jitter", { { "pitch", 7.0f } }, {} },
        // The rotors take Inertia to reach a new Speed.
        { "fx.rotary", "inertia", {}, {}, { { "speed", 2.0f } } },
        // Smooth glides between the steps of the sample-and-hold, a few of
        // which fall in a note.
        { "util.randomlfo", "smooth", { { "mode", 2.0f }, { "rate", 20.0f } }, {} },
        // Glide follows the dot to where X moves it.
        { "util.vector", "glide", {}, {}, { { "x", 1.0f } } },
        // An operator's later rates move it only between levels that differ;
        // its level scaling acts with a depth on the side of the break point
        // the notes play (all of them lie above the default one).
        { "osc.dxop", "r2", { { "l2", 60.0f } }, {} },
        { "osc.dxop", "r3", { { "l2", 60.0f }, { "l3", 30.0f } }, {} },
        { "osc.dxop", "rateScale", { { "r1", 40.0f } }, {} },
        { "osc.dxop", "breakPoint", { { "rightDepth", 99.0f } }, {} },
        { "osc.dxop", "leftDepth", { { "breakPoint", 80.0f } }, {} },
        { "osc.dxop", "leftCurve", { { "breakPoint", 80.0f }, { "leftDepth", 99.0f } }, {} },
        { "osc.dxop", "rightCurve", { { "rightDepth", 99.0f } }, {} },
        // The envelope reaches its third stage while the first note is held.
        { "util.dxenv", "r3", { { "r1", 99.0f }, { "r2", 99.0f } }, {} },
        { "util.dxenv", "l3", { { "r1", 99.0f }, { "r2", 99.0f } }, {} },
        // Warp acts in a warp mode, Spread and Blend on more than one copy;
        // the modulator's ratio is heard with an index.
        { "osc.warp", "warp", { { "warpMode", 2.0f } }, {} },
        { "osc.warp", "spread", { { "unison", 4.0f } }, {} },
        { "osc.warp", "blend", { { "unison", 4.0f } }, {} },
        { "osc.complex", "modRatio", { { "modIndex", 2.0f } }, {} },
        // Phase is where a note starts the shape; alone in the walk's patch
        // an LFO runs once for all voices, which One Shot makes play per note.
        { "util.multilfo", "phase", { { "mode", 1.0f } }, {} },
        // Damp filters what is fed back; Glide follows the Time as it moves.
        { "fx.freedelay", "damp", { { "feedback", 70.0f } }, {} },
        { "fx.freedelay", "glide", {}, {}, { { "time", 60.0f } } },
        // The second head's level with the head on.
        { "fx.dubecho", "head2Level", { { "head2", 3.0f } }, {} },
        // The high boost's bandwidth with the boost up; a chord's detune and
        // spread on more than one copy.
        { "filter.programeq", "bandwidth", { { "highBoost", 8.0f } }, {} },
        { "osc.chordwavetable", "detune", { { "unison", 4.0f } }, {} },
        { "osc.chordwavetable", "spread", { { "unison", 4.0f } }, {} },
        // The wind's vibrato fades in after its delay, longer than a note here.
        { "osc.wind", "vibrato", { { "vibDelay", 0.0f } }, {} },
        { "osc.wind", "vibRate", { { "vibDelay", 0.0f } }, {} },
        // The pitch lock filter passes the sound through until a note class is
        // picked.
        { "fx.pitcheq", nullptr, { { "nc0", 1.0f }, { "nc7", 1.0f } }, {} },
        // The clipper's detector and its filters act once the drive takes the
        // input past the threshold.
        { "fx.peakward", "preserve", { { "drive", 20.0f } }, {} },
        { "fx.peakward", "hpfreq", { { "drive", 20.0f } }, {} },
        { "fx.peakward", "lpfreq", { { "drive", 20.0f }, { "lpon", 1.0f } }, {} },
        { "fx.peakward", "scgain", { { "drive", 20.0f } }, {} },
        // A freeze taken while the sound plays: evolving, continuous (where
        // Diffusion scatters the phases) or stretched.
        { "fx.specfreeze", "evolveRate", { { "freezeMode", 1.0f } }, {}, { { "freeze", 1.0f } } },
        { "fx.specfreeze", "diffusion", { { "freezeMode", 2.0f } }, {}, { { "freeze", 1.0f } } },
        { "fx.specfreeze", "stretchTime", { { "freezeMode", 6.0f } }, {}, { { "freeze", 1.0f } } },
        // The resynthesis plays from Position when frozen there.
        { "osc.spectralresynth", "position", { { "freeze", 1.0f } }, {} },
        // Release acts once the gain drives the input past the ceiling.
        { "fx.limiter", "release", { { "gain", 12.0f } }, {} },
        // A band's frequency and Q are heard once its gain opens it.
        { "filter.belleq", "freq0", { { "gain0", 12.0f } }, {} },
        { "filter.belleq", "q0", { { "gain0", 12.0f } }, {} },
        { "filter.belleq", "freq1", { { "gain1", 12.0f } }, {} },
        { "filter.belleq", "q1", { { "gain1", 12.0f } }, {} },
        { "filter.belleq", "freq2", { { "gain2", 12.0f } }, {} },
        { "filter.belleq", "q2", { { "gain2", 12.0f } }, {} },
        { "filter.shelfeq", "lowFreq", { { "lowGain", 12.0f } }, {} },
        { "filter.shelfeq", "lowQ", { { "lowGain", 12.0f } }, {} },
        { "filter.shelfeq", "midFreq", { { "midGain", 12.0f } }, {} },
        { "filter.shelfeq", "midQ", { { "midGain", 12.0f } }, {} },
        { "filter.shelfeq", "highFreq", { { "highGain", 12.0f } }, {} },
        { "filter.shelfeq", "highQ", { { "highGain", 12.0f } }, {} },
        // Stormhold's second and third oscillators, noise and feedback are
        // heard at a level; the modulation oscillator acts on its targets.
        { "plugin.stormhold.voice", "k13", { { "k16", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k14", { { "k16", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k15", { { "k16", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k17", { { "k16", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k18", { { "k21", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k19", { { "k21", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k20", { { "k21", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k22", { { "k21", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k23", { { "k24", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k25", { { "k24", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k27", { { "k26", 0.7f } }, {} },
        { "plugin.stormhold.voice", "k28", { { "rmT", 1.0f }, { "k29", 0.5f } }, {} },
        { "plugin.stormhold.voice", "k29", { { "rmT", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k30", { { "pmT", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k31", { { "posT", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k32", { { "fmT", 1.0f }, { "f1Type", 1.0f } }, {} },
        // Its filters act with a type: a ladder for cutoff and resonance, the
        // band-pass for the bandwidth; the inserts as bitcrushers, knob 1 once
        // knob 2 mixes them in.
        { "plugin.stormhold.voice", "k33", { { "f1Type", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k34", { { "f1Type", 7.0f }, { "k33", 0.5f } }, {} },
        { "plugin.stormhold.voice", "k35", { { "f1Type", 1.0f }, { "k33", 0.5f } }, {} },
        { "plugin.stormhold.voice", "k36", { { "f2Type", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k37", { { "f2Type", 7.0f }, { "k36", 0.5f } }, {} },
        { "plugin.stormhold.voice", "k38", { { "f2Type", 1.0f }, { "k36", 0.5f } }, {} },
        { "plugin.stormhold.voice", "k40", { { "i1Type", 3.0f }, { "k41", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k41", { { "i1Type", 3.0f }, { "k40", 0.5f } }, {} },
        { "plugin.stormhold.voice", "k42", { { "i2Type", 3.0f }, { "k43", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k43", { { "i2Type", 3.0f }, { "k42", 0.5f } }, {} },
        // Glide between the held notes of a mono voice; the vibrato's rate
        // with a depth; the unison spreads over four voices.
        { "plugin.stormhold.voice", "k126", { { "voiceMode", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k127", { { "k128", 0.5f } }, {} },
        { "plugin.stormhold.voice", "k129", { { "unison", 4.0f }, { "uniPitchOn", 1.0f } }, {} },
        { "plugin.stormhold.voice", "k130", { { "unison", 4.0f }, { "uniWtOn", 1.0f }, { "k9", 0.0f } }, {} },
        { "plugin.stormhold.voice", "k131", { { "unison", 4.0f }, { "uniPanOn", 1.0f } }, {} },
        // Stormhold's effects with a type, their knobs with the unit mixed
        // in; the EQ switched on, its peak's frequency with a gain.
        { "plugin.stormhold.effects", "k44", { { "fx1Type", 1.0f } }, {} },
        { "plugin.stormhold.effects", "k45", { { "fx1Type", 1.0f }, { "k44", 1.0f } }, {} },
        { "plugin.stormhold.effects", "k46", { { "fx1Type", 1.0f }, { "k44", 1.0f } }, {} },
        { "plugin.stormhold.effects", "k47", { { "fx1Type", 1.0f }, { "k44", 1.0f } }, {} },
        { "plugin.stormhold.effects", "k48", { { "fx2Type", 7.0f } }, {} },
        { "plugin.stormhold.effects", "k49", { { "fx2Type", 7.0f }, { "k48", 0.5f } }, {} },
        { "plugin.stormhold.effects", "k50", { { "fx2Type", 7.0f }, { "k48", 0.5f } }, {} },
        { "plugin.stormhold.effects", "k51", { { "fx2Type", 7.0f }, { "k48", 0.5f } }, {} },
        { "plugin.stormhold.effects", "k132", { { "eqOn", 1.0f } }, {} },
        { "plugin.stormhold.effects", "k133", { { "eqOn", 1.0f } }, {} },
        { "plugin.stormhold.effects", "k134", { { "eqOn", 1.0f }, { "k133", 1.0f } }, {} },
        { "plugin.stormhold.effects", "k135", { { "eqOn", 1.0f } }, {} },
        // PinecrestFX's envelope with the envelope on; its choruses mixed in.
        { "plugin.pinecrestfx.filter", "env_amt", { { "env_on", 1.0f } }, {} },
        { "plugin.pinecrestfx.filter", "env_atk", { { "env_on", 1.0f } }, {} },
        { "plugin.pinecrestfx.filter", "env_dcy", { { "env_on", 1.0f } }, {} },
        { "plugin.pinecrestfx.filter", "env_sus", { { "env_on", 1.0f } }, {} },
        // The envelope releases once its level detector lets go of a quiet
        // input, Retrigger saying how soon.
        { "plugin.pinecrestfx.filter", "env_rel", { { "env_on", 1.0f }, { "env_rtg", 5.0f } }, {}, {}, nullptr, 0.05f },
        { "plugin.pinecrestfx.filter", "env_rtg", { { "env_on", 1.0f } }, {}, {}, nullptr, 0.05f },
        { "plugin.pinecrestfx.chorus", "h_time", { { "h_wet", 0.5f } }, {} },
        { "plugin.pinecrestfx.chorus", "h_rate", { { "h_wet", 0.5f } }, {} },
        { "plugin.pinecrestfx.chorus", "o_h_time", { { "h_wet", 0.5f } }, {} },
        { "plugin.pinecrestfx.chorus", "o_h_rate", { { "h_wet", 0.5f } }, {} },
        // Stormhold's macros, first three envelopes and modulator pages move
        // the knobs they are put under.
        { "plugin.stormhold.voice", "k0", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k1", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k2", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k3", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k4", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k5", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k6", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k7", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k94", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k102", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k106", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k122", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k95", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k103", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k107", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k123", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k96", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k104", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k108", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k124", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k58", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k62", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k66", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k59", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k63", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k67", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k60", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k64", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k68", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k61", {}, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k65", { { "k61", 0.8f } }, {}, {}, routeStormholdSources },
        { "plugin.stormhold.voice", "k69", { { "k61", 0.8f } }, {}, {}, routeStormholdSources },
        // Quillon's envelopes, LFOs and rates are heard through the depth
        // that carries them: the filter and transwave envelopes with their
        // amounts (the filter's taking the cutoff down from its top), the
        // evolution LFO with its depth, the LFO on the frame position, the
        // pitch envelope's decay with its amount; the width once the second
        // read starts elsewhere in the cycle, the glide between mono notes.
        { "plugin.quillon.sound", "glide", { { "mono", 1.0f } }, {} },
        { "plugin.quillon.sound", "stereoWidth", { { "stereoPhase", 0.5f } }, {} },
        { "plugin.quillon.osc", "width", { { "phase", 0.5f } }, {} },
        // The noise filter of the Bus with the noise up.
        { "plugin.quillon.bus", "noiseFreq", { { "noiseLevel", 1.0f } }, {} },
        { "plugin.quillon.bus", "noiseQ", { { "noiseLevel", 1.0f } }, {} },
        // The bend range is heard with the wheel moved.
        { "plugin.quillon.sound", "bendRange", {}, {}, {}, nullptr, 1.0f, 12000 },
        { "plugin.quillon.voice", "bendRange", {}, {}, {}, nullptr, 1.0f, 12000 },
        // The oscillator reads its Position knob when no Pos In is cabled:
        // it plays alone, its level fed from the host input.
        { "plugin.quillon.osc", "position", {}, { "ampIn" } },
        { "plugin.quillon.sound", "evoLFORate", { { "evoLFODepth", 0.5f } }, {} },
        { "plugin.quillon.sound", "twToFilter", { { "twAmt", 1.0f } }, {} },
        { "plugin.quillon.sound", "lfoSpeed", { { "posLFODepth", 1.0f } }, {} },
        { "plugin.quillon.sound", "pitchEnvDec", { { "pitchEnvAmt", 12.0f } }, {} },
        { "plugin.quillon.sound", "filterAtt", { { "filterEnvAmt", -1.0f } }, {} },
        { "plugin.quillon.sound", "filterDec", { { "filterEnvAmt", -1.0f } }, {} },
        { "plugin.quillon.sound", "filterSus", { { "filterEnvAmt", -1.0f } }, {} },
        { "plugin.quillon.sound", "filterRel", { { "filterEnvAmt", -1.0f } }, {} },
        { "plugin.quillon.sound", "twAtt", { { "twAmt", 1.0f } }, {} },
        { "plugin.quillon.sound", "twDec", { { "twAmt", 1.0f } }, {} },
        { "plugin.quillon.sound", "twSus", { { "twAmt", 1.0f } }, {} },
        { "plugin.quillon.sound", "twRel", { { "twAmt", 1.0f } }, {} },
        { "plugin.quillon.voice", "evoLFORate", { { "evoLFODepth", 0.5f } }, {} },
        { "plugin.quillon.voice", "twToFilter", { { "twAmt", 1.0f } }, {} },
        { "plugin.quillon.voice", "lfoSpeed", { { "posLFODepth", 1.0f } }, {} },
        { "plugin.quillon.voice", "pitchEnvDec", { { "pitchEnvAmt", 12.0f } }, {} },
        { "plugin.quillon.voice", "filterAtt", { { "filterEnvAmt", -1.0f } }, {} },
        { "plugin.quillon.voice", "filterDec", { { "filterEnvAmt", -1.0f } }, {} },
        { "plugin.quillon.voice", "filterSus", { { "filterEnvAmt", -1.0f } }, {} },
        { "plugin.quillon.voice", "filterRel", { { "filterEnvAmt", -1.0f } }, {} },
        { "plugin.quillon.voice", "twAtt", { { "twAmt", 1.0f } }, {} },
        { "plugin.quillon.voice", "twDec", { { "twAmt", 1.0f } }, {} },
        { "plugin.quillon.voice", "twSus", { { "twAmt", 1.0f } }, {} },
        { "plugin.quillon.voice", "twRel", { { "twAmt", 1.0f } }, {} },
        // Pinecrest: Glide Time with the glide on, Bend with every note
        // starting away from its pitch; Fade drifts the sustain, once a short
        // decay reaches it below the top; a matrix row acts with a source and
        // a destination, here a constant on the main pitch.
        { "plugin.pinecrest.osc", "glideTime", { { "glideMode", 2.0f } }, {} },
        { "plugin.pinecrest.osc", "glideBend", { { "glideMode", 3.0f } }, {} },
        { "plugin.pinecrest.env", "fade", { { "attack", 0.001f }, { "decay", 0.001f }, { "sustain", 0.5f } }, {} },
        { "plugin.pinecrest.matrix", "amt1", { { "src1", 10.0f }, { "dst1", 10.0f } }, {} },
        { "plugin.pinecrest.matrix", "amt2", { { "src2", 10.0f }, { "dst2", 10.0f } }, {} },
        { "plugin.pinecrest.matrix", "amt3", { { "src3", 10.0f }, { "dst3", 10.0f } }, {} },
        { "plugin.pinecrest.matrix", "amt4", { { "src4", 10.0f }, { "dst4", 10.0f } }, {} },
        { "plugin.pinecrest.matrix", "amt5", { { "src5", 10.0f }, { "dst5", 10.0f } }, {} },
        { "plugin.pinecrest.matrix", "amt6", { { "src6", 10.0f }, { "dst6", 10.0f } }, {} },
        { "plugin.pinecrest.matrix", "amt7", { { "src7", 10.0f }, { "dst7", 10.0f } }, {} },
        { "plugin.pinecrest.matrix", "amt8", { { "src8", 10.0f }, { "dst8", 10.0f } }, {} },
        { "plugin.pinecrest.matrix", "amt9", { { "src9", 10.0f }, { "dst9", 10.0f } }, {} },
        { "plugin.pinecrest.matrix", "amt10", { { "src10", 10.0f }, { "dst10", 10.0f } }, {} },
        { "plugin.pinecrest.matrix", "amt11", { { "src11", 10.0f }, { "dst11", 10.0f } }, {} },
        // Opaltone: the bend's range and steps with the wheel moved; a
        // controller's range through its EG Bias, which holds at the range
        // with the controller at rest; the chord's notes with the chord on.
        { "plugin.opaltone.function", "fnPbRange", {}, {}, {}, nullptr, 1.0f, 16383 },
        { "plugin.opaltone.function", "fnPbStep", {}, {}, {}, nullptr, 1.0f, 16383 },
        { "plugin.opaltone.function", "fnMwRange", { { "fnMwEgBias", 1.0f } }, {} },
        { "plugin.opaltone.function", "fnFcRange", { { "fnFcEgBias", 1.0f } }, {} },
        { "plugin.opaltone.function", "fnBcRange", { { "fnBcEgBias", 1.0f } }, {} },
        { "plugin.opaltone.function", "fnAtRange", { { "fnAtEgBias", 1.0f } }, {} },
        { "plugin.opaltone.chord", "fxChordNote1", { { "fxChordOn", 1.0f } }, {} },
        { "plugin.opaltone.chord", "fxChordNote2", { { "fxChordOn", 1.0f } }, {} },
        { "plugin.opaltone.chord", "fxChordNote3", { { "fxChordOn", 1.0f } }, {} },
        { "plugin.opaltone.chord", "fxChordNote4", { { "fxChordOn", 1.0f } }, {} },
        { "plugin.opaltone.chord", "fxChordNote5", { { "fxChordOn", 1.0f } }, {} },
        { "plugin.opaltone.chord", "fxChordNote6", { { "fxChordOn", 1.0f } }, {} },
        // Grovelet, Choplet and Frostmote play a sound loaded into them.
        { "plugin.grovelet.field", nullptr, {}, {}, {}, loadCardSample },
        { "plugin.choplet.player", nullptr, {}, {}, {}, loadCardSample },
        // Grovelet's echo catches a share of the samples with a chance, and
        // comes back within a note at its shortest time.
        { "plugin.grovelet.field", "delayTime", { { "delayProb", 1.0f } }, {} },
        { "plugin.grovelet.field", "delayVol", { { "delayProb", 1.0f }, { "delayTime", 0.1f } }, {} },
        { "plugin.grovelet.field", "delayProb", { { "delayTime", 0.1f } }, {} },
        // Frostmote without its random jitter, but where Movement is walked:
        // that jitters the read position of a freeze; Glide takes a freeze
        // to a new Position.
        { "plugin.frostmote.player", nullptr, { { "microMovement", 0.0f } }, {}, {}, loadCardSample },
        { "plugin.frostmote.player", "microMovement", { { "freezeMode", 1.0f } }, {} },
        { "plugin.frostmote.player", "glide", { { "freezeMode", 1.0f } }, {}, { { "playhead", 0.8f } } },
        // Midtine's bells act with a gain, Smooth as the Center moves.
        { "plugin.midtine.bank", nullptr, { { "gain", 12.0f } }, {} },
        { "plugin.midtine.bank", "smoothTime", {}, {}, { { "freq", 3000.0f } } },
        // A ShiftwellEQ band's bell acts with a level away from 1 at the
        // setting its position stands at: the start, or the end at 100 %.
        { "plugin.shiftwelleq.band", "start_freq", { { "start_vol", 4.0f } }, {} },
        { "plugin.shiftwelleq.band", "q", { { "start_vol", 4.0f } }, {} },
        { "plugin.shiftwelleq.band", "speed", { { "start_vol", 4.0f } }, {} },
        { "plugin.shiftwelleq.band", "pos", { { "start_vol", 4.0f } }, {} },
        { "plugin.shiftwelleq.band", "end_freq", { { "end_vol", 4.0f }, { "pos", 100.0f } }, {} },
        { "plugin.shiftwelleq.band", "end_vol", { { "pos", 100.0f } }, {} },
        // A RillEQ bell's Freq acts without a Freq Curve cabled (alone, its
        // gain moved by the input); the curve's Time and Sync Div on a drawing
        // that is not flat, its Frame on a table.
        { "plugin.rilleq.bell", "freq", {}, { "gainCurve" } },
        { "plugin.rilleq.curve", "time", {}, {}, {}, drawRillCurve },
        { "plugin.rilleq.curve", "syncdiv", { { "sync", 1.0f } }, {}, {}, drawRillCurve },
        { "plugin.rilleq.curve", "frame", {}, {}, {}, loadRillTable },
        // Belltrove's glide between the legato keys of one voice, the decay
        // down to a sustain, the position in a loaded table; its Root holds
        // until a key retunes the bells.
        { "plugin.belltrove.bank", "root", {}, {}, {}, nullptr, 1.0f, -1, {}, true },
        { "plugin.belltrove.bank", "glide", { { "polyphony", 1.0f } }, {} },
        { "plugin.belltrove.bank", "decay", { { "sustain", 0.5f } }, {} },
        { "plugin.belltrove.bank", "wavetablePosition", {}, {}, {}, loadBellTable },
        // Jaggle's modulator with an amount; its glide as Transpose moves.
        { "plugin.jaggle.osc", "fmRatio", { { "fmAmount", 5.0f } }, {} },
        { "plugin.jaggle.osc", "glideTime", {}, {}, { { "transpose", 1.0f } } },
        // Gullwind's arpeggio reaches its upper octaves when it steps fast
        // through latched keys.
        { "plugin.gullwind.arp", "arpOct", { { "arpRes", 0.0f }, { "arpLatch", 1.0f }, { "arpTempo", 300.0f } }, {} },
        // The resonators' input filter acts once it is switched on, the LFO
        // with some chorus; the bank's sixth and seventh resonators once on.
        // The single resonator sits at its Note until a note retunes it.
        { "fx.tollbell", "filterFreq", { { "filter", 1.0f } }, {} },
        { "fx.tollbell", "lfoRate", { { "chorus", 100.0f } }, {} },
        { "fx.tollbell", "lfoDepth", { { "chorus", 100.0f } }, {} },
        { "fx.tollbell", "note", {}, {}, {}, nullptr, 1.0f, -1, {}, true },
        { "fx.tollbell5", "filterFreq", { { "filter", 1.0f } }, {} },
        { "fx.tollbell5", "lfoRate", { { "chorus", 100.0f } }, {} },
        { "fx.tollbell5", "lfoDepth", { { "chorus", 100.0f } }, {} },
        { "fx.tollbell5", "pitch6", { { "on6", 1.0f } }, {} },
        { "fx.tollbell5", "fine6", { { "on6", 1.0f } }, {} },
        { "fx.tollbell5", "gain6", { { "on6", 1.0f } }, {} },
        { "fx.tollbell5", "pan6", { { "on6", 1.0f } }, {} },
        { "fx.tollbell5", "decay6", { { "on6", 1.0f } }, {} },
        { "fx.tollbell5", "color6", { { "on6", 1.0f } }, {} },
        { "fx.tollbell5", "pitch7", { { "on7", 1.0f } }, {} },
        { "fx.tollbell5", "fine7", { { "on7", 1.0f } }, {} },
        { "fx.tollbell5", "gain7", { { "on7", 1.0f } }, {} },
        { "fx.tollbell5", "pan7", { { "on7", 1.0f } }, {} },
        { "fx.tollbell5", "decay7", { { "on7", 1.0f } }, {} },
        { "fx.tollbell5", "color7", { { "on7", 1.0f } }, {} },
        // Starwell: the wheel and pressure amounts with the wheel up and the
        // keys pressed; the skew and formant of a synced oscillator; the
        // detune of a unison; key sync, portamento and the envelope's and
        // LFO's legato on a second key that takes over the first voice (the
        // envelope in single trigger, reshaping a slow attack); the glide's
        // curve and glissando on notes that each start two semitones below;
        // the LFO as a triangle, whose every change of rate or phase shows;
        // the overdrive's curve, the Q normalise and the dual filters' width
        // with what they shape; the effects with their send, drive or depth
        // up (the distortion with an output, the delay's width on unequal
        // sides fed back, the reverb's damping and early reflections in a
        // program that is not gated, the vocoder with a modulator on its Ext
        // In, the chain and reverb returns fed); the arpeggiator at its
        // fastest, so that it steps within a render, its octaves on a
        // latched chord.
        { "plugin.starwell.osc", "keySync", { { "legato", 1.0f } }, {} },
        { "plugin.starwell.osc", "syncSkew", { { "sync", 64.0f } }, {} },
        { "plugin.starwell.osc", "formant", { { "sync", 64.0f } }, {} },
        { "plugin.starwell.osc", "mixWheel", {}, {}, {}, nullptr, 1.0f, -1, { starwellWheel() } },
        { "plugin.starwell.osc", "pitchWheel", {}, {}, {}, nullptr, 1.0f, -1, { starwellWheel() } },
        { "plugin.starwell.osc", "widthWheel", {}, {}, {}, nullptr, 1.0f, -1, { starwellWheel() } },
        { "plugin.starwell.osc", "syncWheel", {}, {}, {}, nullptr, 1.0f, -1, { starwellWheel() } },
        { "plugin.starwell.osc", "softWheel", {}, {}, {}, nullptr, 1.0f, -1, { starwellWheel() } },
        { "plugin.starwell.osc", "uniDetune", { { "unison", 4.0f } }, {} },
        { "plugin.starwell.osc", "portaTime", { { "legato", 1.0f } }, {} },
        { "plugin.starwell.osc", "portaGlide", { { "portaTime", 64.0f }, { "glideType", 2.0f } }, {} },
        { "plugin.starwell.osc", "portaType", { { "portaTime", 64.0f }, { "glideType", 2.0f } }, {} },
        { "plugin.starwell.osc", "bendRange", {}, {}, {}, nullptr, 1.0f, 12000 },
        { "plugin.starwell.ring", "ring1Wheel", {}, {}, {}, nullptr, 1.0f, -1, { starwellWheel() } },
        { "plugin.starwell.ring", "ring2Wheel", {}, {}, {}, nullptr, 1.0f, -1, { starwellWheel() } },
        { "plugin.starwell.filter", "odCurve", { { "overdrive", 100.0f } }, {} },
        { "plugin.starwell.filter", "qNorm", { { "resonance", 100.0f } }, {} },
        { "plugin.starwell.filter", "width", { { "type", 7.0f } }, {} },
        { "plugin.starwell.filter", "freqWheel", {}, {}, {}, nullptr, 1.0f, -1, { starwellWheel() } },
        { "plugin.starwell.filter", "resWheel", {}, {}, {}, nullptr, 1.0f, -1, { starwellWheel() } },
        { "plugin.starwell.filter", "freqAT", {}, {}, {}, nullptr, 1.0f, -1, { starwellPressure() } },
        { "plugin.starwell.filter", "resAT", {}, {}, {}, nullptr, 1.0f, -1, { starwellPressure() } },
        { "plugin.starwell.env", "decay", { { "sustain", 0.0f } }, {} },
        { "plugin.starwell.env", "keyTrack", { { "attack", 60.0f } }, {} },
        { "plugin.starwell.env", "legato", { { "attack", 80.0f }, { "trigger", 1.0f } }, {} },
        { "plugin.starwell.lfo", "fadeMode", { { "delay", 64.0f } }, {} },
        { "plugin.starwell.lfo", "speedEnv3", { { "type", 2.0f } }, {} },
        { "plugin.starwell.lfo", "speedWheel", { { "type", 2.0f } }, {}, {}, nullptr, 1.0f, -1, { starwellWheel() } },
        { "plugin.starwell.lfo", "speedAT", { { "type", 2.0f } }, {}, {}, nullptr, 1.0f, -1, { starwellPressure() } },
        { "plugin.starwell.lfo", "trigger", { { "legato", 1.0f }, { "type", 2.0f } }, {} },
        { "plugin.starwell.lfo", "legato", { { "type", 2.0f } }, {} },
        { "plugin.starwell.lfo", "delayTrigger", { { "legato", 1.0f }, { "delay", 64.0f } }, {} },
        { "plugin.starwell.vocoder", "speed", { { "balance", 127.0f } }, { "extIn" } },
        { "plugin.starwell.vocoder", "width", { { "balance", 127.0f } }, { "extIn" } },
        { "plugin.starwell.vocoder", "sibLevel", { { "balance", 127.0f } }, { "extIn" } },
        { "plugin.starwell.vocoder", "sibType", { { "balance", 127.0f }, { "sibLevel", 100.0f } }, { "extIn" } },
        { "plugin.starwell.distortion", "curve", { { "level", 100.0f }, { "output", 100.0f } }, {} },
        { "plugin.starwell.distortion", "gainComp", { { "level", 100.0f }, { "output", 100.0f } }, {} },
        { "plugin.starwell.distortion", "output", { { "level", 100.0f } }, {} },
        { "plugin.starwell.comb", "freq", { { "boost", 100.0f } }, {} },
        { "plugin.starwell.comb", "speed", { { "boost", 100.0f }, { "depth", 100.0f } }, {} },
        { "plugin.starwell.comb", "depth", { { "boost", 100.0f } }, {} },
        { "plugin.starwell.comb", "spread", { { "boost", 100.0f } }, {} },
        { "plugin.starwell.chorus", "speed", { { "send", 100.0f }, { "depth", 100.0f } }, {} },
        { "plugin.starwell.chorus", "depth", { { "send", 100.0f } }, {} },
        { "plugin.starwell.chorus", "feedback", { { "send", 100.0f } }, {} },
        { "plugin.starwell.chorus", "delay", { { "send", 100.0f } }, {} },
        { "plugin.starwell.chorus", "width", { { "send", 100.0f }, { "depth", 100.0f } }, {} },
        { "plugin.starwell.delay", "time", { { "send", 100.0f } }, {} },
        { "plugin.starwell.delay", "sync", { { "send", 100.0f } }, {} },
        { "plugin.starwell.delay", "feedback", { { "send", 100.0f } }, {} },
        { "plugin.starwell.delay", "damp", { { "send", 100.0f } }, {} },
        { "plugin.starwell.delay", "width", { { "send", 100.0f }, { "feedback", 100.0f }, { "ratio", 1.0f } }, {} },
        { "plugin.starwell.delay", "chain", { { "send", 100.0f } }, { "chainIn" } },
        { "plugin.starwell.reverb", "decay", { { "send", 100.0f } }, {} },
        { "plugin.starwell.reverb", "damp", { { "send", 100.0f }, { "type", 4.0f } }, {} },
        { "plugin.starwell.reverb", "early", { { "send", 100.0f }, { "type", 4.0f } }, {} },
        { "plugin.starwell.reverb", "chain", { { "send", 100.0f } }, { "chainIn" } },
        { "plugin.starwell.fxmix", "reverbLevel", {}, { "reverbIn" } },
        { "plugin.starwell.panner", "speed", { { "depth", 100.0f } }, {} },
        { "plugin.starwell.arp", "gate", { { "speed", 127.0f } }, {} },
        { "plugin.starwell.arp", "octaves", { { "speed", 127.0f }, { "latch", 127.0f } }, {} },
        { "plugin.starwell.arp", "latch", { { "speed", 127.0f }, { "gate", 127.0f } }, {} },
        // A synced step against a sixteenth at the walk's tempo.
        { "plugin.starwell.arp", "sync", { { "sync", 4.0f } }, {} },
        { "plugin.starwell.lfo", "sync", { { "sync", 4.0f } }, {} },
        // Tesselwave's width once its second read starts elsewhere in the
        // cycle, the glide between mono notes; its rates with the depths
        // that carry them, the velocity's share of a transwave amount; the
        // chorus's rate with a depth, the reverb's room mixed in.
        { "plugin.tesselwave.osc", "stereoWidth", { { "stereoPhase", 0.5f } }, {} },
        { "plugin.tesselwave.osc", "glide", { { "voices", 0.0f } }, {} },
        { "plugin.tesselwave.scanner", "evoLFORate", { { "evoLFODepth", 1.0f } }, {} },
        { "plugin.tesselwave.scanner", "posLFORate", { { "posLFODepth", 1.0f } }, {} },
        { "plugin.tesselwave.scanner", "twVelAmt", { { "twAmt", 1.0f } }, {} },
        { "plugin.tesselwave.pitchenv", "decay", { { "amount", 12.0f } }, {} },
        { "plugin.tesselwave.lfos", "pitchLFORate", { { "pitchLFO", 2.0f } }, {} },
        { "plugin.tesselwave.chorus", "chorusRate", { { "chorusDepth", 0.5f } }, {} },
        { "plugin.tesselwave.reverb", "reverbSize", { { "reverbWet", 0.5f } }, {} },
        { "plugin.tesselwave.reverb", "reverbDamp", { { "reverbWet", 0.5f } }, {} },
        // The filter LFO's rate is heard through the filter's LFO depth, which
        // the split takes from the card, the cutoff brought down to where it
        // moves the sound.
        { "plugin.tesselwave.lfos", "posLFORate", {}, {}, {}, nullptr, 1.0f, -1, {}, false, 0,
          { { "filterLFODep", 1.0f }, { "filterFreq", 1000.0f } } },
        // Lumaro's rates in seconds rather than tempo, its keytracking in the
        // keytrack sync, an LFO's fade-in with smoothing off; a filter's comb offset and formant knobs with a comb
        // or formant type; the envelope's later stages with the sustain down;
        // the mod's power on a source between its ends; an effect's filter
        // with an order, a band's cutoff with a gain, a feedback with echoes
        // short enough to come back in a note.
        { "plugin.lumaro.filter", "blend_transpose", { { "type", 25.0f } }, {} },
        { "plugin.lumaro.filterfx", "blend_transpose", { { "type", 25.0f } }, {} },
        { "plugin.lumaro.filter", "formant_x", { { "type", 22.0f } }, {} },
        { "plugin.lumaro.filter", "formant_y", { { "type", 22.0f } }, {} },
        { "plugin.lumaro.filter", "formant_transpose", { { "type", 22.0f } }, {} },
        { "plugin.lumaro.filter", "formant_resonance", { { "type", 22.0f } }, {} },
        { "plugin.lumaro.filter", "formant_spread", { { "type", 22.0f } }, {} },
        { "plugin.lumaro.filterfx", "formant_x", { { "type", 22.0f } }, {} },
        { "plugin.lumaro.filterfx", "formant_y", { { "type", 22.0f } }, {} },
        { "plugin.lumaro.filterfx", "formant_transpose", { { "type", 22.0f } }, {} },
        { "plugin.lumaro.filterfx", "formant_resonance", { { "type", 22.0f } }, {} },
        { "plugin.lumaro.filterfx", "formant_spread", { { "type", 22.0f } }, {} },
        { "plugin.lumaro.lfo", "frequency", { { "sync", 0.0f } }, {} },
        { "plugin.lumaro.lfo", "keytrack_transpose", { { "sync", 4.0f } }, {} },
        { "plugin.lumaro.lfo", "keytrack_tune", { { "sync", 4.0f } }, {} },
        { "plugin.lumaro.lfo", "fade_time", { { "smooth_mode", 0.0f } }, {} },
        { "plugin.lumaro.monolfo", "frequency", { { "sync", 0.0f } }, {} },
        { "plugin.lumaro.monolfo", "keytrack_transpose", { { "sync", 4.0f } }, {} },
        { "plugin.lumaro.monolfo", "keytrack_tune", { { "sync", 4.0f } }, {} },
        { "plugin.lumaro.monolfo", "fade_time", { { "smooth_mode", 0.0f } }, {} },
        { "plugin.lumaro.monoenv", "hold", { { "sustain", 0.0f } }, {} },
        { "plugin.lumaro.monoenv", "decay", { { "sustain", 0.0f } }, {} },
        { "plugin.lumaro.monoenv", "decay_power", { { "sustain", 0.0f } }, {} },
        { "plugin.lumaro.mod", "power", { { "amount", 1.0f } }, { "in" } },
        { "plugin.lumaro.chorus", "frequency", { { "sync", 0.0f } }, {} },
        { "plugin.lumaro.flanger", "frequency", { { "sync", 0.0f } }, {} },
        { "plugin.lumaro.phaser", "frequency", { { "sync", 0.0f } }, {} },
        { "plugin.lumaro.delay", "frequency", { { "sync", 0.0f } }, {} },
        { "plugin.lumaro.delay", "aux_frequency", { { "aux_sync", 0.0f }, { "style", 1.0f } }, {} },
        { "plugin.lumaro.delay", "feedback", { { "sync", 0.0f }, { "frequency", 5.0f } }, {} },
        { "plugin.lumaro.distortion", "filter_resonance", { { "filter_order", 1.0f } }, {} },
        { "plugin.lumaro.distortion", "filter_blend", { { "filter_order", 1.0f } }, {} },
        { "plugin.lumaro.eq", "low_cutoff", { { "low_gain", 12.0f } }, {} },
        { "plugin.lumaro.eq", "band_cutoff", { { "band_gain", 12.0f } }, {} },
        { "plugin.lumaro.eq", "high_cutoff", { { "high_gain", 12.0f } }, {} },
        { "plugin.lumaro.reverb", "low_shelf_cutoff", { { "low_shelf_gain", -6.0f } }, {} },
        // The spectral delay delays the bins its curve raises.
        { "fx.specdelay", "maxTime", {}, {}, {}, raiseSpectralCurve },
        { "fx.specdelay", "feedback", {}, {}, {}, raiseSpectralCurve },
        // The held note is struck again within the render, Fade before it.
        { "util.alwaysmidi", "fade", { { "renew", 0.1f } }, {} },
        // The arpeggiator and the sequencers step at their fastest rate;
        // ratchets play their Hits; walking down, the arpeggiator's first
        // step plays the top octave.
        { "util.arp", "octaves", { { "division", 11.0f }, { "mode", 1.0f } }, {} },
        { "util.arp", "gate", { { "division", 11.0f } }, {} },
        { "util.arp", "chance", { { "division", 11.0f } }, {} },
        { "util.arp", "ratchet", { { "division", 11.0f } }, {} },
        { "util.arp", "hits", { { "division", 11.0f }, { "ratchet", 100.0f } }, {} },
        { "util.euclid", "chance", { { "division", 11.0f }, { "fills", 16.0f } }, {} },
        { "util.euclid", "ratchet", { { "division", 11.0f }, { "fills", 16.0f } }, {} },
        { "util.euclid", "hits", { { "division", 11.0f }, { "fills", 16.0f }, { "ratchet", 100.0f } }, {} },
        { "util.stepseq", "steps", { { "division", 11.0f }, { "s1", 7.0f } }, {} },
        { "util.stepseq", "hits", { { "division", 11.0f }, { "ratchet", 100.0f } }, {} },
        // The granulator's grains and the drifting oscillator's walks fall
        // alike in every render.
        { "osc.motefield", nullptr, {}, {}, {}, seedGranulator },
        { "osc.drift", nullptr, {}, {}, {}, seedDrift },
        // The acid voice's Decay shapes an unaccented note (Acc Decay an
        // accented one); Swing moves the grid's off-beats while it runs.
        { "osc.acid303", "decay", { { "accVel", 127.0f } }, {} },
        { "osc.acid303", "swing", { { "running", 1.0f }, { "tempo", 300.0f } }, {} },
        // The controllers' Smooth, and a learned pitch wheel's range, are heard
        // with the wheel moved; the spectral lock's bend range with its Bend
        // away from the centre.
        { "io.midicontrols", "smooth", {}, {}, {}, nullptr, 1.0f, 16383 },
        { "io.midilearn", "smooth", { { "source", 129.0f }, { "active", 1.0f } }, {}, {}, nullptr, 1.0f, 16383 },
        { "io.midilearn", "high", { { "source", 129.0f }, { "active", 1.0f } }, {}, {}, nullptr, 1.0f, 16383 },
        { "fx.spectrallock", "bendRange", { { "bend", 50.0f } }, {} },
        // Key pressure blows the wind and presses the bow; the controllers'
        // CC output follows the controller it is set to.
        { "osc.wind", "afterTouch", {}, {}, {}, nullptr, 1.0f, -1, { juce::MidiMessage::channelPressureChange (1, 100) } },
        { "osc.bowed", "afterTouch", {}, {}, {}, nullptr, 1.0f, -1, { juce::MidiMessage::channelPressureChange (1, 100) } },
        { "io.midicontrols", "ccNumber", {}, {}, {}, nullptr, 1.0f, -1, { juce::MidiMessage::controllerEvent (1, 0, 100) } },
        // The multi-sample player plays its track at Level.
        { "osc.multisample", "level", { { "playing", 1.0f } }, {}, {}, loadFirstTrack },
        // The voice count, and a filter's key tracking, need a voice per
        // note upstream.
        // Smooth glides a note's own slide (its controller 74 on its member
        // channel) with MPE on.
        { "util.mpe", "smooth", {}, {}, {}, nullptr, 1.0f, -1, { juce::MidiMessage::controllerEvent (2, 74, 120) }, false, 0,
          {}, nullptr, true },
        { "util.polysum", "amount", {}, {}, {}, nullptr, 1.0f, -1, {}, false, 0, {}, "osc.basic" },
        { "util.polysum", "smooth", {}, {}, {}, nullptr, 1.0f, -1, {}, false, 0, {}, "osc.basic" },
        { "filter.warmladder", "kbdTrack", {}, {}, {}, nullptr, 1.0f, -1, {}, false, 0, {}, "osc.basic" },
        // The controllers' Bend Range bends the patch's generators.
        { "io.midicontrols", "bendRange", {}, {}, {}, nullptr, 1.0f, 16383, {}, false, 0, {}, "osc.basic" },
    };
    addChordStageSetups (table);
    return table;
}

const std::vector<Setup>& setups()
{
    static const std::vector<Setup> table = makeSetups();
    return table;
}

// Knobs no render of the walk hears yet: each is either dead or needs a
// set-up the walk does not make (a loaded sample or table, the other stages
// of its instrument, a key its table leaves unplayed, a gain that opens its
// band). Each is to be built as its module's description says, or set up
// here, or given its reason above; the walk fails when one is heard, so that
// it leaves this list.
struct Knob
{
    const char* type;
    const char* param;
};

const std::vector<Knob> unheard = {
#include "KnobWalkUnheard.inc"
};

bool isKnownUnheard (const juce::String& type, const juce::String& param)
{
    for (const auto& k : unheard)
        if (type == k.type && param == k.param)
            return true;
    return false;
}

const Exception* findException (const juce::String& type, const juce::String& param)
{
    for (const auto& e : exceptions)
        if (type == e.type && param == e.param)
            return &e;
    return nullptr;
}

std::vector<const Setup*> findSetups (const juce::String& type, const juce::String& param)
{
    std::vector<const Setup*> found;
    for (const auto& s : setups())
        if (type == s.type && (s.param == nullptr || param == s.param))
            found.push_back (&s);
    return found;
}

// The host input: bursts of a 110 Hz sawtooth with a little noise, each
// decaying from loud to nearly silent over a tenth of a second, the right
// side a little behind the left.
void fillInput (juce::AudioBuffer<float>& buffer, int firstSample, juce::Random& noise)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = (firstSample + i) / sampleRate;
        for (int c = 0; c < 2; ++c)
        {
            const double tc = t - c * 0.0007;
            const double burst = std::fmod (juce::jmax (tc, 0.0), 0.1);
            const double saw = 2.0 * std::fmod (tc * 110.0 + 1.0, 1.0) - 1.0;
            const double level = 0.9 * std::exp (-50.0 * burst);
            buffer.setSample (c, i, (float) (level * (0.8 * saw + 0.2 * (noise.nextDouble() * 2.0 - 1.0))));
        }
    }
}

// A short recording for the modules that play one: half a second of a
// 220 Hz sawtooth with a rising partial, fading out, the right side a fifth up.
std::shared_ptr<juce::AudioBuffer<float>> makeSample()
{
    const int length = (int) (0.5 * sampleRate);
    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double fade = 1.0 - (double) i / length;
        for (int c = 0; c < 2; ++c)
        {
            const double f = c == 0 ? 220.0 : 330.0;
            const double saw = 2.0 * std::fmod (t * f, 1.0) - 1.0;
            const double partial = std::sin (juce::MathConstants<double>::twoPi * (700.0 + 1200.0 * t) * t);
            sample->setSample (c, i, (float) (0.7 * fade * (0.7 * saw + 0.3 * partial)));
        }
    }
    return sample;
}

// A small room for the convolver: 0.3 s of noise dying away, a little
// different on each side.
std::shared_ptr<juce::AudioBuffer<float>> makeResponse()
{
    const int length = (int) (0.3 * sampleRate);
    auto response = std::make_shared<juce::AudioBuffer<float>> (2, length);
    juce::Random noise (11);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            response->setSample (c, i, (float) ((noise.nextDouble() * 2.0 - 1.0) * std::exp (-12.0 * i / sampleRate)));
    return response;
}

// A recording as the bytes of a WAV file, for a module that reads one.
std::shared_ptr<juce::MemoryBlock> wavBytes (const juce::AudioBuffer<float>& audio)
{
    auto bytes = std::make_shared<juce::MemoryBlock>();
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (*bytes, false), sampleRate,
                                 (unsigned int) audio.getNumChannels(), 24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes;
}

// A wavetable for the instruments that play one from their slots: sixteen
// frames of 256 samples going from a sine to a bright, hollow wave, so that
// the frame read is heard; each slot (`variant`) leans on another partial.
brvl_quillon::WaveFrames makeWavetable (int variant)
{
    constexpr int frames = 16, length = 256;
    brvl_quillon::WaveFrames table ((size_t) frames, std::vector<float> ((size_t) length));
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < length; ++i)
        {
            const double x = juce::MathConstants<double>::twoPi * i / length;
            const double m = (double) f / (frames - 1);
            double v = std::sin (x) + 0.3 * std::sin ((variant + 2) * x);
            for (int h = 2; h <= 9; ++h)
                v += m * std::sin (h * x + 0.3 * h) / (h % 2 == 0 ? 2.0 * h : h);
            table[(size_t) f][(size_t) i] = (float) (0.5 * v);
        }
    return table;
}

// Quillon plays nothing until a slot holds a wavetable: its card (before it
// is split, which copies the slots), its Sound card and an oscillator played
// alone are given one, a different one in each slot; so is Tesselwave.
void loadWavetables (brimvale::SynthModule& module)
{
    if (auto* osc = dynamic_cast<brvl_quillon::QuillonOscModule*> (&module))
    {
        auto table = makeWavetable (0);
        const int length = (int) table.front().size();
        osc->installTable (std::move (table), length);
        return;
    }
    // Tesselwave's oscillators are silent until they hold a table too: its
    // card's two slots (which a split hands on) and an oscillator alone.
    if (auto* osc = dynamic_cast<brvl_tesselwave::TesselwaveOscModule*> (&module))
    {
        const auto table = makeWavetable (0);
        const int length = (int) table.front().size();
        juce::AudioBuffer<float> frames (1, (int) table.size() * length);
        for (size_t f = 0; f < table.size(); ++f)
            frames.copyFrom (0, (int) f * length, table[f].data(), length);
        osc->loadTable (frames, length);
        return;
    }
    brvl_quillon::QuillonAudioProcessor* quillon = nullptr;
    if (auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (&module))
    {
        auto* hosted = card->getHostedProcessor().get();
        if (auto* tesselwave = dynamic_cast<brvl_tesselwave::TranswaveAudioProcessor*> (hosted))
            for (int slot = 0; slot < 2; ++slot)
            {
                const auto table = makeWavetable (slot);
                const int length = (int) table.front().size();
                tesselwave->installGeneratedWavetable (slot, table, length, "walk", 0, 0, (int) table.size(),
                                                       false, {});
            }
        quillon = dynamic_cast<brvl_quillon::QuillonAudioProcessor*> (hosted);
    }
    else if (auto* sound = dynamic_cast<brvl_quillon::QuillonSoundModule*> (&module))
        quillon = sound->getQuillon();
    if (quillon == nullptr)
        return;
    for (int slot = 0; slot < brvl_quillon::numWaveSlots; ++slot)
        quillon->setSlotFrames (slot, makeWavetable (slot), "walk");
    // The Sounds after the first scan their tables the other way, so that
    // which Sound a card plays is heard.
    quillon->copyEditedSoundToAll();
    for (int sound = 1; sound < brvl_quillon::numSounds; ++sound)
    {
        quillon->setEditSound (sound);
        for (int i = 0; i < brvl_quillon::numCurvePoints; ++i)
            for (bool curveB : { false, true })
                quillon->setCurvePoint (i, 1.0f - (float) i / (brvl_quillon::numCurvePoints - 1), curveB);
    }
    quillon->setEditSound (0);
}

// Sets a knob of the instrument a card hosts, as its own editor would; false
// when it has none of that id.
bool setCardKnob (brimvale::SynthModule& module, const char* id, float value)
{
    auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (&module);
    auto* hosted = card != nullptr ? card->getHostedProcessor().get() : nullptr;
    if (hosted != nullptr)
        for (auto* parameter : hosted->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
            {
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
                return true;
            }
    return false;
}

struct Render
{
    juce::String error;
    std::vector<float> samples; // left then right, block by block
};

using Values = std::vector<std::pair<juce::String, float>>;

// Wires the module `id` of `info` into the walk's patch: the host input into
// its audio inputs (and into the control inputs named), a second audio input
// from an oscillator of its own, every output into the Audio Out, a MIDI
// output through an oscillator.
// How the walk listens to a module: which control inputs the host input
// feeds, how long it plays and, when one output alone is heard, which.
struct Listening
{
    std::vector<const char*> fedInputs;
    int blocks = 0; // 0: as long as its category plays
    const char* onlyOutput = nullptr;
    StateSetUp state = nullptr;
    float inputLevel = 1.0f;
    bool withoutNotes = false; // no keyboard on its MIDI inputs
    int notesUp = 0;           // semitones the walk's notes are moved up
    std::vector<std::pair<const char*, float>> card;
    const char* source = nullptr; // in place of the host input
    bool mpe = false;             // MPE on, the notes on channels 2 to 4

    juce::String describe() const
    {
        juce::String text;
        for (auto* f : fedInputs)
            text << f << ";";
        text << blocks << ";" << (onlyOutput != nullptr ? onlyOutput : "");
        if (state != nullptr)
            text << ";state " << juce::String::toHexString ((juce::pointer_sized_int) state);
        if (inputLevel != 1.0f)
            text << ";input " << inputLevel;
        text << (withoutNotes ? ";no notes" : "") << ";" << notesUp << (mpe ? ";mpe" : "");
        for (const auto& [k, v] : card)
            text << ";card " << k << "=" << v;
        if (source != nullptr)
            text << ";source " << source;
        return text;
    }
};

void wire (BrimvaleZuzaderAudioProcessor& p, const ModuleInfo& info, int id, int input, int output,
           const Listening& how)
{
    const auto& fedInputs = how.fedInputs;
    const int feed = how.source != nullptr ? p.addModule (how.source, 0, 0) : input;
    int secondSource = -1, listener = -1, keyboard = -1;
    int audioInputs = 0;
    for (const auto& port : info.ports)
    {
        if (port.direction == PortInfo::input)
        {
            const bool fed = std::find_if (fedInputs.begin(), fedInputs.end(),
                                           [&port] (const char* f) { return port.id == f; })
                             != fedInputs.end();
            if (port.kind == PortInfo::audio && audioInputs++ > 0 && ! fed)
            {
                // A second audio input hears something else than the first.
                if (secondSource < 0)
                    secondSource = p.addModule ("osc.basic", 0, 0);
                p.addCable (secondSource, "audioOut", id, port.id);
            }
            else if ((port.kind == PortInfo::audio || fed) && id != input)
                p.addCable (feed, "audioOut", id, port.id);
            else if (port.kind == PortInfo::midi && ! how.withoutNotes)
            {
                // The notes come in by cable from the keyboard.
                if (keyboard < 0)
                    keyboard = p.addModule ("io.keyboardmidi", 0, 0);
                p.addCable (keyboard, "midiOut", id, port.id);
            }
        }
        else if (port.kind == PortInfo::midi)
        {
            if (listener < 0)
            {
                listener = p.addModule ("osc.basic", 0, 0);
                p.addCable (listener, "audioOut", output, "audioIn");
            }
            p.addCable (id, port.id, listener, "addMidiIn");
        }
        else if (id != output && (how.onlyOutput == nullptr || port.id == how.onlyOutput))
            p.addCable (id, port.id, output, "audioIn");
    }
    // A module without audio inputs has its source play beside it.
    if (how.source != nullptr && audioInputs == 0)
        p.addCable (feed, "audioOut", output, "audioIn");
}

// A stage module plays inside the patch its instrument splits into: the
// instrument's card wired as any other module, then split. Returns the first
// module of the type there, or -1 when the split has none.
int addInItsSplit (BrimvaleZuzaderAudioProcessor& p, const ModuleInfo& info, int input, int output,
                   const Listening& how, juce::String& error)
{
    if (classifyCatalogueId (info.id) != CatalogueConstruction::stage)
        return -1;
    const auto cardType = getCatalogueFamilyName (info.id);
    const auto* card = findModuleType (getModuleRegistry(), cardType);
    if (card == nullptr)
        return -1;
    const int id = p.addModule (cardType, 0, 0);
    if (id < 0)
        return -1;
    wire (p, card->info, id, input, output, {});
    for (const auto& [param, value] : how.card)
        if (! setCardKnob (*p.findModule (id)->module, param, value))
            error = juce::String ("the card has no knob ") + param;
    loadWavetables (*p.findModule (id)->module);
    if (p.explodeToPatch (id).isEmpty() && p.findModule (id) != nullptr)
        return -1;
    for (int m : p.getModuleIds())
        if (auto* instance = p.findModule (m); instance != nullptr && instance->info != nullptr
                                               && instance->info->id == info.id)
            return m;
    return -1;
}

// The walk's patch around one module type, played again for each knob value:
// the patch is built (and a split made) once, the module's knobs are put back
// and the patch prepared again before each render.
struct Rig
{
    Rig (const ModuleInfo& typeInfo, const Listening& how) : info (typeInfo), listening (how)
    {
        p.clearPatch();
        const int input = p.addModule ("io.audioIn", 0, 0);
        const int output = p.addModule ("io.audioOut", 0, 0);
        id = info.id == "io.audioIn" ? input : info.id == "io.audioOut" ? output : -1;
        if (id >= 0)
            p.addCable (input, "audioOut", output, "audioIn");
        if (id < 0 && how.fedInputs.empty() && how.onlyOutput == nullptr && ! how.withoutNotes && how.source == nullptr)
            id = addInItsSplit (p, info, input, output, how, error);
        split = id >= 0;
        if (id < 0)
        {
            p.clearPatch();
            p.addModule ("io.audioIn", 0, 0);
            p.addModule ("io.audioOut", 0, 0);
            id = p.addModule (info.id, 0, 0);
            if (id < 0)
            {
                error = "could not be added: " + p.getModuleTypeRefusal (info.id);
                return;
            }
            wire (p, info, id, input, output, how);
        }
        // A module that plays a sample of its own is given one.
        if (auto& module = *p.findModule (id)->module; module.hasEmbeddedSample())
            module.setEmbeddedSample (makeSample(), sampleRate);
        else if (auto* convolver = dynamic_cast<brimvale::ConvolverModule*> (&module))
            convolver->setImpulseResponse (makeResponse(), sampleRate, "walk");
        else if (auto* forge = dynamic_cast<brimvale::TailwrightModule*> (&module))
        {
            // The sound it forges from, read now: reading a file sets the
            // range knobs to the whole of it, over what a render sets.
            forge->setPendingFile (wavBytes (*makeSample()), "walk.wav");
            p.rebuildProcessGraph();
            p.prepareToPlay (sampleRate, blockSize);
            brimvale::render::waitUntilReadyForOfflineRender (
                p, brimvale::OfflineReadiness::Clock::now() + brimvale::offlineReadinessGuard);
        }
        else
            loadWavetables (module);
        if (how.state != nullptr)
            how.state (*p.findModule (id)->module);
        initialKnobs = p.findModule (id)->module->knobs;
        p.mpeEnabled = how.mpe;
        p.setNonRealtime (true);
    }

    Render play (const Values& values, const Values& later = {}, int bend = -1,
                 const std::vector<juce::MidiMessage>& controllers = {})
    {
        Render result;
        result.error = error;
        if (error.isNotEmpty())
            return result;
        for (size_t i = 0; i < info.params.size() && i < initialKnobs.size(); ++i)
            p.setModuleParameter (id, info.params[i].id, initialKnobs[i]);
        for (const auto& [param, value] : values)
            p.setModuleParameter (id, param, value);
        p.rebuildProcessGraph();
        p.prepareToPlay (sampleRate, blockSize);
        // The chord stages draw from a generator of their own: seeded alike
        // for every render, what a knob changes is all that differs.
        for (int m : p.getModuleIds())
            if (auto* stage = dynamic_cast<brvl_chordwick::ChordwickStage*> (p.findModule (m)->module.get());
                stage != nullptr && stage->getProcessor() != nullptr)
                stage->getProcessor()->random.setSeed (1234);
        // What the patch builds in the background (a response prepared, a
        // table rebuilt for the knobs just set) is done before it plays.
        const auto notReady = brimvale::render::waitUntilReadyForOfflineRender (
            p, brimvale::OfflineReadiness::Clock::now() + brimvale::offlineReadinessGuard);
        if (! notReady.isEmpty())
            result.error = notReady.joinIntoString ("; ");

        juce::Random noise (7);
        // Quillon's noise is one sequence for the whole program: each render
        // starts it from its beginning.
        brvl_quillon::resetQuillonNoise();
        juce::AudioBuffer<float> buffer (2, blockSize);
        // Effects play longer, so that echoes and tails come back.
        const int blocks = listening.blocks > 0 ? listening.blocks : info.category == effects ? 2 * numBlocks : numBlocks;
        result.samples.reserve ((size_t) (2 * blockSize * blocks));
        for (int block = 0; block < blocks; ++block)
        {
            // Two overlapping notes, then a third alone after both are released.
            juce::MidiBuffer midi;
            const int up = listening.notesUp;
            const int first = listening.mpe ? 2 : 1, second = listening.mpe ? 3 : 1, third = listening.mpe ? 4 : 1;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (first, 60 + up, (juce::uint8) 100), 0);
            if (block == 5)
                midi.addEvent (juce::MidiMessage::noteOn (second, 67 + up, (juce::uint8) 70), 100);
            if (block == 8)
                midi.addEvent (juce::MidiMessage::noteOff (first, 60 + up), 0);
            if (block == 11)
                midi.addEvent (juce::MidiMessage::noteOff (second, 67 + up), 0);
            if (block == 13)
                midi.addEvent (juce::MidiMessage::noteOn (third, 55 + up, (juce::uint8) 120), 0);
            if (block == 17)
                midi.addEvent (juce::MidiMessage::noteOff (third, 55 + up), 0);
            // The wheels start each render at rest.
            if (block == 0)
            {
                if (bend >= 0)
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 0);
                for (const auto& message : controllers)
                    midi.addEvent (atRest (message), 0);
            }
            if (block == blocks / 2)
            {
                for (const auto& [param, value] : later)
                    p.setModuleParameter (id, param, value);
                if (bend >= 0)
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, bend), 0);
                for (const auto& message : controllers)
                    midi.addEvent (message, 0);
            }
            fillInput (buffer, block * blockSize, noise);
            buffer.applyGain (listening.inputLevel);
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                result.samples.insert (result.samples.end(), buffer.getReadPointer (c),
                                       buffer.getReadPointer (c) + blockSize);
        }
        // Nothing of this render is left sounding into the next.
        juce::MidiBuffer allOff;
        allOff.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        p.processBlock (buffer, allOff);
        for (float s : result.samples)
            if (! std::isfinite (s))
            {
                result.error = "renders a non-finite sample";
                break;
            }
        return result;
    }

    const ModuleInfo& info;
    const Listening listening;
    BrimvaleZuzaderAudioProcessor p;
    int id = -1;
    bool split = false;
    juce::String error;
    std::vector<float> initialKnobs;
};

bool differ (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-6f)
            return true;
    return false;
}

bool isWalked (const ParamInfo& p)
{
    return (p.type == ParamInfo::continuous || p.type == ParamInfo::stepped || p.type == ParamInfo::rangeEnd)
           && ! p.hidden && p.max > p.min;
}

// Values to try in place of the default, the most telling first: most of the
// way to the far end of the range, then the near end, then the far end.
std::vector<float> otherValues (const ParamInfo& p)
{
    const float d = p.defaultValue;
    const float far = d - p.min > p.max - d ? p.min : p.max;
    const float nearEnd = far == p.max ? p.min : p.max;
    std::vector<float> tries;
    auto add = [&] (float v) {
        v = p.sanitise (p.isSteppedType() || p.type == ParamInfo::stepped ? std::round (v) : v);
        if (v != d && std::find (tries.begin(), tries.end(), v) == tries.end())
            tries.push_back (v);
    };
    add (d + 0.75f * (far - d));
    add (nearEnd);
    add (far);
    return tries;
}

// The knob's own visibility conditions: the walk moves it in the mode in
// which the card shows it.
Values modeOf (const ModuleInfo& info, const ParamInfo& p)
{
    Values values;
    if (p.visibleIfParam.isNotEmpty() && info.findParam (p.visibleIfParam) != nullptr)
        values.emplace_back (p.visibleIfParam, p.visibleIfValue);
    if (p.visibleIfParam2.isNotEmpty() && info.findParam (p.visibleIfParam2) != nullptr)
        values.emplace_back (p.visibleIfParam2, p.visibleIfValue2);
    return values;
}

// Splits small enough to be built again for each render: an instrument
// whose split plays differently each time (its oscillators run on from where
// the last notes left them, its smoothers or its vocoder's hops from where
// the last render did) is judged in splits of their own.
bool isSmallSplit (const juce::String& type)
{
    return type.startsWith ("plugin.quillon.") || type.startsWith ("plugin.tesselwave.")
           || type == "plugin.frostmote.player" || type == "plugin.midtine.bank";
}

// One case per registered type, so that the runner spreads them.
class KnobWalkType : public ::testing::TestWithParam<juce::String>
{
};

TEST_P (KnobWalkType, EveryKnobChangesTheSound)
{
    const auto* entry = findModuleType (getModuleRegistry(), GetParam());
    ASSERT_NE (entry, nullptr);
    const auto& info = entry->info;
    if (brimvale::test::isTestOnlyType (info.id))
        return;
    {
        // By set-up: the patch and what it plays with the knobs at rest.
        struct Played
        {
            std::unique_ptr<Rig> rig;
            std::vector<float> atRest;
            bool fresh = false;     // each render in a patch of its own
            bool repeatable = true; // false: two renders at rest differ
        };
        std::map<juce::String, Played> rigs;
        int unjudged = 0;
        for (const auto& param : info.params)
        {
            if (! isWalked (param) || findException (info.id, param.id) != nullptr)
                continue;
            Values base = modeOf (info, param);
            std::vector<const char*> fed;
            Values later;
            StateSetUp state = nullptr;
            float inputLevel = 1.0f;
            const char* source = nullptr;
            int bend = -1;
            bool withoutNotes = false;
            int notesUp = 0;
            bool mpe = false;
            std::vector<juce::MidiMessage> controllers;
            std::vector<std::pair<const char*, float>> card;
            for (const auto* s : findSetups (info.id, param.id))
            {
                card.insert (card.end(), s->card.begin(), s->card.end());
                if (s->state != nullptr)
                    state = s->state;
                inputLevel = std::min (inputLevel, s->inputLevel);
                withoutNotes = withoutNotes || s->withoutNotes;
                notesUp = std::max (notesUp, s->notesUp);
                mpe = mpe || s->mpe;
                for (const auto& [k, v] : s->values)
                    base.emplace_back (k, v);
                fed.insert (fed.end(), s->fedInputs.begin(), s->fedInputs.end());
                for (const auto& [k, v] : s->later)
                    later.emplace_back (k, v);
                if (s->bend >= 0)
                    bend = s->bend;
                controllers.insert (controllers.end(), s->controllers.begin(), s->controllers.end());
                if (s->source != nullptr)
                    source = s->source;
            }
            juce::String key;
            for (const auto& [k, v] : base)
                key << k << "=" << v << ";";
            for (auto* f : fed)
                key << f << ";";
            for (const auto& [k, v] : later)
                key << "later " << k << "=" << v << ";";
            if (bend >= 0)
                key << "bend " << bend << ";";
            for (const auto& message : controllers)
                key << message.getDescription() << ";";
            // 1: heard, 0: not heard, -1: the module plays differently each time.
            auto isHeard = [&] (Listening inputs) {
                inputs.state = state;
                inputs.inputLevel = inputLevel;
                inputs.card = card;
                inputs.source = source;
                auto& played = rigs[key + inputs.describe()];
                if (played.rig == nullptr)
                {
                    played.rig = std::make_unique<Rig> (info, inputs);
                    const auto first = played.rig->play (base, later, bend, controllers);
                    EXPECT_EQ (first.error, juce::String()) << info.id;
                    // The same render twice: what differs later is the knob's
                    // doing. What a prepare leaves running (a free phase, a
                    // generator's state) is left out by playing each render in
                    // a fresh patch; a split is too large to build for each,
                    // but for the few small enough (isSmallSplit).
                    if (differ (first.samples, played.rig->play (base, later, bend, controllers).samples))
                    {
                        played.fresh = true;
                        played.repeatable =
                            (! played.rig->split || isSmallSplit (info.id))
                            && ! differ (first.samples, Rig (info, inputs).play (base, later, bend, controllers).samples);
                    }
                    played.atRest = first.samples;
                }
                if (! played.repeatable)
                    return -1;
                for (float value : otherValues (param))
                {
                    Values moved = base;
                    moved.emplace_back (param.id, value);
                    const auto other = played.fresh ? Rig (info, inputs).play (moved, later, bend, controllers)
                                                    : played.rig->play (moved, later, bend, controllers);
                    EXPECT_EQ (other.error, juce::String()) << info.id << " " << param.id << " at " << value;
                    if (differ (played.atRest, other.samples))
                        return 1;
                }
                return 0;
            };
            // Tried in turn until one hears the knob.
            std::vector<Listening> ways { { fed } };
            Listening allFed { fed };
            for (const auto& port : info.ports)
                if (port.direction == PortInfo::input && port.kind == PortInfo::control)
                    allFed.fedInputs.push_back (port.id.toRawUTF8());
            if (allFed.fedInputs.size() > fed.size())
                ways.push_back (allFed); // a depth knob acts only with a cable
            // A long delay comes back late (a split is too large to play long).
            const bool stage = classifyCatalogueId (info.id) == CatalogueConstruction::stage;
            if (info.category == effects && ! stage)
                ways.push_back ({ fed, 6 * numBlocks });
            int outputs = 0;
            for (const auto& port : info.ports)
                outputs += port.direction == PortInfo::output && port.kind != PortInfo::midi ? 1 : 0;
            // A few outputs that may add up to the input; a stage's many
            // control outputs are not listened to one by one.
            if (outputs > 1 && outputs <= 3 && ! stage)
                for (const auto& port : info.ports)
                    if (port.direction == PortInfo::output && port.kind != PortInfo::midi)
                        ways.push_back ({ fed, 0, port.id.toRawUTF8() });
            for (auto& way : ways)
            {
                way.withoutNotes = withoutNotes;
                way.notesUp = notesUp;
                way.mpe = mpe;
            }
            int heard = 0;
            for (size_t w = 0; w < ways.size() && heard == 0; ++w)
                heard = isHeard (ways[w]);
            if (heard < 0)
            {
                ++unjudged;
                continue;
            }
            if (isKnownUnheard (info.id, param.id))
                EXPECT_EQ (heard, 0) << info.id << " " << param.id << " is heard now: take it off the unheard list";
            else
                EXPECT_EQ (heard, 1) << info.id << " " << param.id << " (\"" << param.name << "\") is not heard";
        }
        // A split that plays differently each time is too large to build
        // again for every render, and a module that does so even when built
        // afresh seeds its noise anew: such knobs cannot be told apart here.
        if (unjudged > 0)
            std::cout << info.id << ": " << unjudged << " knobs not judged, the patch plays differently each time\n";
    }
}

INSTANTIATE_TEST_SUITE_P (KnobWalk, KnobWalkType, ::testing::ValuesIn (brimvale::test::registeredTypeIds()),
                          brimvale::test::typeTestName);

// The table names only what the registry has: a row left over from a renamed
// or removed knob fails.
TEST (KnobWalk, TheExceptionsAndSetUpsNameRegisteredKnobs)
{
    for (const auto& e : exceptions)
    {
        const auto* type = findModuleType (getModuleRegistry(), e.type);
        ASSERT_NE (type, nullptr) << e.type;
        const auto* param = type->info.findParam (e.param);
        ASSERT_NE (param, nullptr) << e.type << " " << e.param;
        EXPECT_TRUE (isWalked (*param)) << e.type << " " << e.param;
        EXPECT_GT (juce::String (e.reason).length(), 10) << e.type << " " << e.param;
    }
    for (const auto& s : setups())
    {
        const auto* type = findModuleType (getModuleRegistry(), s.type);
        ASSERT_NE (type, nullptr) << s.type;
        if (s.param != nullptr)
            EXPECT_NE (type->info.findParam (s.param), nullptr) << s.type << " " << s.param;
        for (const auto& [k, v] : s.values)
            EXPECT_NE (type->info.findParam (k), nullptr) << s.type << " " << k;
        for (auto* f : s.fedInputs)
            EXPECT_NE (type->info.findInput (f), nullptr) << s.type << " " << f;
        for (const auto& [k, v] : s.later)
            EXPECT_NE (type->info.findParam (k), nullptr) << s.type << " " << k;
        if (s.source != nullptr)
            EXPECT_NE (findModuleType (getModuleRegistry(), s.source), nullptr) << s.type << " " << s.source;
    }
}
} // namespace
