// The descriptors of the Lumaro stage types, each derived from Lumaro's own
// description of the controls it drives. Every table is built on first use,
// so the order in which start-up code runs does not matter.

#include "hosted/lumaro/modules/StageTypes.h"

#include "hosted/lumaro/state/OptionNames.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <cmath>

namespace brvl_lumaro::stages
{
// Flattens (model, style) pairs into one list so that a single choice index stands for both. A
// model's styles sit together and models ascend: the counts below give 33 rows, with models 0 to 3
// filling rows 0 to 19, model 4 rows 20 and 21, model 5 rows 22 to 24, model 6 rows 25 to 30 and
// model 7 rows 31 and 32. The "type" choice lists these rows in the same order, so inserting or
// moving a row changes which filter a stored index picks.
const std::vector<FilterType>& filterTypeTable()
{
    // The lambda runs once: C++ makes concurrent first callers wait until the static is complete.
    // The list is const afterwards, so references to its rows stay valid.
    static const std::vector<FilterType> table = [] {
        std::vector<FilterType> t;
        static const char* const formant[] = { "AOIE", "AIUO", "The Mouth" };
        static const char* const phaser[] = { "Positive", "Negative" };
        // Styles per model, indexed by model number. A count must not exceed the length of the
        // name array picked for that model below, because style indexes it without a bounds check;
        // formant has 3 names and phaser 2.
        const int counts[] = { 5, 5, 5, 5, 2, 3, 6, 2 };
        for (int model = 0; model < 8; ++model)
            for (int style = 0; style < counts[model]; ++style)
            {
                // Models 0 to 3 share one set of five style names, so rows 0 and 5 have the same
                // style text and only the model name put in front tells them apart. The last
                // branch is reached by model 7 alone.
                const char* styleName = model <= 3   ? rozoz::analogFilterStyleNames[style]
                                        : model == 4 ? rozoz::diodeFilterStyleNames[style]
                                        : model == 5 ? formant[style]
                                        : model == 6 ? rozoz::combFilterStyleNames[style]
                                                     : phaser[style];
                t.push_back ({ model, style, juce::String (rozoz::filterModelNames[model]) + " " + styleName });
            }
        return t;
    }();
    return table;
}

// Inverse of the table: turns a model and style into the row that the "type" choice uses. An exact
// match wins; a style the model lacks falls back to the model's first row, and an unknown model to
// row 0. For example (4, 1) gives 21, (4, 3) gives 20 and (9, 0) gives 0, so the result is a valid
// row whatever the input.
int findFilterTypeIndex (int model, int style)
{
    const auto& t = filterTypeTable();
    int firstOfModel = -1;
    for (int i = 0; i < (int) t.size(); ++i)
        if (t[(size_t) i].model == model)
        {
            if (t[(size_t) i].style == style)
                return i;
            // Remembers just the first row of the model; later rows must not overwrite it, or the
            // fallback would land on the model's last style.
            if (firstOfModel < 0)
                firstOfModel = i;
        }
    return firstOfModel >= 0 ? firstOfModel : 0;
}

// Turns a raw knob value into a table row, accepting values outside the range. The fraction is
// dropped rather than rounded: 21.9 gives row 21, which is model 4, style 1. Negative values give
// row 0 and values past the end give row 32.
const FilterType& filterTypeFor (float knob)
{
    const auto& t = filterTypeTable();
    // NaN and infinities become 0 here, because the comparisons below would not sort out a NaN and
    // converting one to int is undefined.
    const float k = std::isfinite (knob) ? std::trunc (knob) : 0.0f;
    // The upper limit is applied while the value is still a float; casting first would be
    // undefined for a knob value too large for an int.
    const int index = k < 0.0f ? 0 : (int) juce::jmin ((float) (t.size() - 1), k);
    return t[(size_t) index];
}

// The effect's number is its position here, and effectStageInfo relies on the same order for its
// display names and its switch. The name plus "_" is also the prefix of the effect's Lumaro
// controls, so the spelling matters, underscore included. Numbers outside 0 to 8 give an empty
// string, not null.
const char* effectName (int effect)
{
    static const char* const names[] = { "chorus", "compressor", "delay", "distortion", "eq",
                                         "filter_fx", "flanger", "phaser", "reverb" };
    return effect >= 0 && effect < 9 ? names[effect] : "";
}

namespace
{
// Shared by the voice filter ("filter_1_") and the effects filter ("filter_fx_"), so a change here
// alters both cards. Model and style are offered as one "type" choice instead of two controls;
// filterTypeFor turns its value back into the pair.
void addFilterParams (StageInfoBuilder& b, const std::string& prefix)
{
    juce::StringArray names;
    // Names are added in table order without skipping any, which keeps the choice index equal to
    // the row number.
    for (const auto& e : filterTypeTable())
        names.add (e.name);
    auto type = ParamInfo::makeChoice ("type", "Type", names, 0, 0, 2);
    // Has to be set before the move below, after which the local object no longer holds the
    // parameter.
    type.modulatable = false;
    addPlainParam (b, std::move (type));
    addLumaroParams (b, prefix, { "cutoff", "resonance", "drive" });
    b.rowBreak();
    addLumaroParams (b, prefix, { "blend", "keytrack", "mix", "blend_transpose" });
    b.rowBreak();
    addLumaroParams (b, prefix, { "formant_x", "formant_y", "formant_transpose", "formant_resonance", "formant_spread" });
    // Ends the last row, so whatever the caller adds next starts on a fresh one.
    b.rowBreak();
}

// Appends to the port list, so callers must assign s.info.ports first; an assignment made
// afterwards would drop the Midi In port. Nonzero means the version that follows the newest note,
// and for 0 nothing is added.
void addMidiIn (StageInfo& s, int mono)
{
    if (mono != 0)
        s.info.ports.push_back (PortInfo::midiIn ("midiIn", "Midi In"));
}
} // namespace

// The control names are those of oscillator 1, while the canvas ids drop the "osc_1_" prefix,
// which is why the warp list can be found below as plain "distortion_type". Parameters and
// bindings are filled in step through the builder, and the finished descriptor is kept for the
// life of the program, so modules can hold a reference to it.
const StageInfo& oscStageInfo()
{
    static const StageInfo s = [] {
        StageInfo s;
        s.info = makeStageInfo ("osc", "Osc", soundGeneration, 0,
                                "One of Lumaro's wavetable oscillators (Rozoz's own): wave frame, unison, the warps (FM / RM "
                                "from Mod A / B or the Sampler) and the spectral morphs. Pitch In adds semitones to the note "
                                "(Lumaro - Voice's Pitch Out); Raw Out feeds the other oscillators' Mod A / B In. The "
                                "wavetable comes with the module from the preset.");
        s.info.ports = { PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::audioIn ("modAIn", "Mod A In"),
                         PortInfo::audioIn ("modBIn", "Mod B In"),    PortInfo::audioIn ("sampleIn", "Sample In"),
                         PortInfo::audioOut ("audioOut", "Audio Out"), PortInfo::audioOut ("rawOut", "Raw Out") };
        StageInfoBuilder b (s);
        const std::string p = "osc_1_";
        addLumaroParams (b, p, { "wave_frame", "level", "pan", "transpose", "tune" });
        b.rowBreak();
        addLumaroParams (b, p, { "unison_voices", "unison_detune", "unison_blend", "detune_power", "detune_range" });
        b.rowBreak();
        addLumaroParams (b, p, { "stereo_spread", "frame_spread", "phase", "random_phase" });
        b.rowBreak();
        addLumaroParams (b, p, { "distortion_type", "distortion_amount", "distortion_spread", "distortion_phase" });
        b.rowBreak();
        addLumaroParams (b, p, { "spectral_morph_type", "spectral_morph_amount", "spectral_morph_spread" });
        b.rowBreak();
        addLumaroParams (b, p, { "spectral_morph_phase", "stack_style", "midi_track", "spectral_unison" });
        b.rowBreak();
        addLumaroParams (b, p, { "smooth_interpolation" });
        b.rowBreak();
        // The quantize control is added with the hidden flag set, and its full Lumaro name is
        // written out because this call takes no prefix.
        addLumaroParam (b, "transpose_quantize", p + "transpose_quantize", "transpose_quantize", true);
        addNumberAndLanes (b);
        // The FM and RM warps read this module's inputs.
        const int warp = s.findParam ("distortion_type");
        // findParam gives -1 when the parameter was not added, which happens if Lumaro's
        // description does not know the name; the relabelling is then skipped instead of indexing
        // with -1.
        if (warp >= 0)
        {
            static const char* const relabel[] = { "FM <- Mod A", "FM <- Mod B", "FM <- Sample",
                                                   "RM <- Mod A", "RM <- Mod B", "RM <- Sample" };
            // Taken by reference so that the edits reach the descriptor itself; a copy would be
            // changed and thrown away.
            auto& options = s.info.params[(size_t) warp].options;
            // Replaces the texts of options 7 to 12 and leaves their positions alone, so the
            // values sent to the engine keep their meaning. The size check covers a shorter list:
            // with 10 options only 7, 8 and 9 are renamed.
            for (int k = 0; k < 6 && 7 + k < options.size(); ++k)
                options.set (7 + k, relabel[k]);
        }
        return s;
    }();
    return s;
}

// Unlike the oscillator, this descriptor does not call addNumberAndLanes, so it has no "number" or
// "lanes" parameter. The quantize control is again hidden.
const StageInfo& samplerStageInfo()
{
    static const StageInfo s = [] {
        StageInfo s;
        s.info = makeStageInfo ("sampler", "Sampler", soundGeneration, 1,
                                "Lumaro's sampler, playing the preset's sample (kept in the patch). Pitch In adds semitones "
                                "to the note; Raw Out is what the oscillators' FM / RM <- Sample hear.");
        s.info.ports = { PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                         PortInfo::audioOut ("rawOut", "Raw Out") };
        StageInfoBuilder b (s);
        addLumaroParams (b, "sample_", { "level", "pan", "transpose", "tune" });
        b.rowBreak();
        addLumaroParams (b, "sample_", { "keytrack", "loop", "bounce", "random_phase" });
        b.rowBreak();
        addLumaroParam (b, "transpose_quantize", "sample_transpose_quantize", "transpose_quantize", true);
        return s;
    }();
    return s;
}

// Its controls come from addFilterParams with the names of filter 1. That helper ends its last
// row, so the number and lanes parameters start a new one.
const StageInfo& filterStageInfo()
{
    static const StageInfo s = [] {
        StageInfo s;
        s.info = makeStageInfo ("filter", "Filter", filters, 2,
                                "One of Lumaro's two voice filters with all of Rozoz's models (analog, dirty, ladder, "
                                "digital, diode, formant, comb, phaser). Pitch In adds semitones to the note it tracks. "
                                "Serial routing is a cable from the other filter's Audio Out.");
        s.info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("pitchIn", "Pitch In"),
                         PortInfo::audioOut ("audioOut", "Audio Out") };
        StageInfoBuilder b (s);
        addFilterParams (b, "filter_1_");
        addNumberAndLanes (b);
        return s;
    }();
    return s;
}

// Returns one of two descriptors, the per-voice one for 0 and the newest-note one for any other
// value. They differ in id, texts, sort order and the extra Midi In port, but share the parameters
// and control names, so knob values mean the same in both.
const StageInfo& envStageInfo (int mono)
{
    static const auto make = [] (int m) {
        StageInfo s;
        s.info = m == 0 ? makeStageInfo ("env", "Env", utilities, 5,
                                         "One of Lumaro's envelopes (delay, attack, hold, decay, sustain, release and the "
                                         "three curves). Out is 0..1. Env 1 is the amplitude envelope: it goes to Lumaro - "
                                         "Amp's Env In.")
                        : makeStageInfo ("monoenv", "Mono Env", utilities, 11,
                                         "A Lumaro envelope that follows the newest note played (or arriving at Midi In): "
                                         "the copy of an envelope that modulates an effect, as Rozoz lets the newest voice "
                                         "do.");
        s.info.ports = { PortInfo::controlOut ("out", "Out") };
        // Comes after the port assignment above, which would otherwise overwrite the added port.
        addMidiIn (s, m);
        StageInfoBuilder b (s);
        addLumaroParams (b, "env_1_", { "delay", "attack", "hold", "decay", "release" });
        b.rowBreak();
        addLumaroParams (b, "env_1_", { "sustain", "attack_power", "decay_power", "release_power" });
        b.rowBreak();
        addNumberAndLanes (b);
        return s;
    };
    // Both versions are built on the first call, whichever is asked for; make is declared above
    // them because statics in a function are initialised in the order they are reached.
    static const StageInfo poly = make (0), monoInfo = make (1);
    return mono == 0 ? poly : monoInfo;
}

// Works like envStageInfo: make builds both versions from the same "lfo_1_" controls, and only the
// newest-note one gets Midi In, placed after Pitch In and Out. Pitch In is therefore input 0 in
// both.
const StageInfo& lfoStageInfo (int mono)
{
    static const auto make = [] (int m) {
        StageInfo s;
        s.info = m == 0 ? makeStageInfo ("lfo", "LFO", utilities, 6,
                                         "One of Lumaro's LFOs, with its drawn shape from the preset, the sync modes "
                                         "(trigger, sync, envelope, loop) and tempo. Out is 0..1; Pitch In moves its note "
                                         "for keytracking.")
                        : makeStageInfo ("monolfo", "Mono LFO", utilities, 12,
                                         "A Lumaro LFO that follows the newest note played (or arriving at Midi In): the "
                                         "copy of an LFO that modulates an effect, as Rozoz lets the newest voice do. Its "
                                         "shape comes from the preset.");
        s.info.ports = { PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::controlOut ("out", "Out") };
        addMidiIn (s, m);
        StageInfoBuilder b (s);
        addLumaroParams (b, "lfo_1_", { "sync", "tempo", "frequency" });
        b.rowBreak();
        addLumaroParams (b, "lfo_1_", { "sync_type", "phase", "fade_time", "delay_time" });
        b.rowBreak();
        addLumaroParams (b, "lfo_1_", { "smooth_mode", "smooth_time", "stereo" });
        b.rowBreak();
        addLumaroParams (b, "lfo_1_", { "keytrack_transpose", "keytrack_tune" });
        b.rowBreak();
        addNumberAndLanes (b);
        return s;
    };
    static const StageInfo poly = make (0), monoInfo = make (1);
    return mono == 0 ? poly : monoInfo;
}

// Same two-version scheme as the envelope and LFO, with "random_1_" controls. Here too Midi In is
// appended last, so the positions of Pitch In and Out do not depend on the version.
const StageInfo& randomStageInfo (int mono)
{
    static const auto make = [] (int m) {
        StageInfo s;
        s.info = m == 0 ? makeStageInfo ("random", "Random", utilities, 7,
                                         "One of Lumaro's random LFOs (perlin, sample & hold, sine interpolate, lorenz "
                                         "attractor). Out is 0..1.")
                        : makeStageInfo ("monorandom", "Mono Random", utilities, 13,
                                         "A Lumaro random LFO that follows the newest note played (or arriving at Midi "
                                         "In): the copy of a random LFO that modulates an effect.");
        s.info.ports = { PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::controlOut ("out", "Out") };
        addMidiIn (s, m);
        StageInfoBuilder b (s);
        addLumaroParams (b, "random_1_", { "style", "sync", "tempo", "frequency" });
        b.rowBreak();
        addLumaroParams (b, "random_1_", { "sync_type", "stereo", "keytrack_transpose", "keytrack_tune" });
        b.rowBreak();
        addNumberAndLanes (b);
        return s;
    };
    static const StageInfo poly = make (0), monoInfo = make (1);
    return mono == 0 ? poly : monoInfo;
}

// Describes the nine effects from one loop over the numbers used by effectName. A number outside 0
// to 8 is clamped, so -3 gives the chorus and 12 the reverb; callers that need to detect a bad
// number must check it themselves.
const StageInfo& effectStageInfo (int effect)
{
    static const std::vector<StageInfo> table = [] {
        static const char* const displayNames[] = { "Chorus", "Compressor", "Delay",   "Distortion", "EQ",
                                                    "Effects Filter", "Flanger", "Phaser", "Reverb" };
        // Sized up front and filled in place. The builder keeps a reference to its entry, so the
        // vector must not grow while the loop runs.
        std::vector<StageInfo> t (9);
        for (int e = 0; e < 9; ++e)
        {
            auto& s = t[(size_t) e];
            // Only the part id loses its underscore: effect 5 becomes "filterfx" in the type id,
            // while the control prefix built further down stays "filter_fx_", as Lumaro's names
            // need it.
            const juce::String partId = juce::String (effectName (e)).removeCharacters ("_");
            s.info = makeStageInfo (partId, displayNames[e], effects, e + 20,
                                    "Lumaro's " + juce::String (displayNames[e])
                                        + " (Rozoz's own), with every knob of its panel. Lumaro's patch chains its effects "
                                          "in the preset's order.");
            s.info.ports.push_back (PortInfo::audioIn ("audioIn", "Audio In"));
            // Only the effects filter tracks a key, so only it has a second input. It is pushed
            // after Audio In, which leaves Audio In as input 0 for all nine effects.
            if (e == 5)
                s.info.ports.push_back (PortInfo::controlIn ("pitchIn", "Key In"));
            s.info.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
            StageInfoBuilder b (s);
            const std::string p = std::string (effectName (e)) + "_";
            switch (e)
            {
                case 0:
                    addLumaroParams (b, p, { "dry_wet", "feedback", "cutoff", "spread", "voices" });
                    b.rowBreak();
                    addLumaroParams (b, p, { "sync", "tempo", "frequency", "mod_depth" });
                    b.rowBreak();
                    addLumaroParams (b, p, { "delay_1", "delay_2" });
                    break;
                case 1:
                    addLumaroParams (b, p, { "mix", "attack", "release", "enabled_bands" });
                    // Band and tail are joined into both names: "low" and "_gain" make the canvas
                    // id "low_gain" and the control "compressor_low_gain". The break comes before
                    // each band because the row of general controls above is still open.
                    for (const char* band : { "low", "band", "high" })
                    {
                        b.rowBreak();
                        for (const char* tail : { "_upper_threshold", "_lower_threshold", "_upper_ratio", "_lower_ratio", "_gain" })
                        {
                            const std::string key = std::string (band) + tail;
                            addLumaroParam (b, key, p + key, key);
                        }
                    }
                    break;
                case 2:
                    addLumaroParams (b, p, { "dry_wet", "feedback", "style" });
                    b.rowBreak();
                    addLumaroParams (b, p, { "sync", "tempo", "frequency" });
                    b.rowBreak();
                    addLumaroParams (b, p, { "aux_sync", "aux_tempo", "aux_frequency" });
                    b.rowBreak();
                    addLumaroParams (b, p, { "filter_cutoff", "filter_spread" });
                    break;
                case 3:
                    addLumaroParams (b, p, { "type", "drive", "mix" });
                    b.rowBreak();
                    addLumaroParams (b, p, { "filter_order", "filter_cutoff", "filter_resonance", "filter_blend" });
                    break;
                case 4:
                    // Names are built as for the compressor, for example "eq_band_cutoff". No row
                    // is open yet when the loop starts, so the break follows each band instead of
                    // preceding it.
                    for (const char* band : { "low", "band", "high" })
                    {
                        for (const char* tail : { "_mode", "_cutoff", "_gain", "_resonance" })
                        {
                            const std::string key = std::string (band) + tail;
                            addLumaroParam (b, key, p + key, key);
                        }
                        b.rowBreak();
                    }
                    break;
                case 5: addFilterParams (b, p); break;
                case 6:
                    addLumaroParams (b, p, { "dry_wet", "feedback", "center", "mod_depth" });
                    b.rowBreak();
                    addLumaroParams (b, p, { "sync", "tempo", "frequency", "phase_offset" });
                    break;
                case 7:
                    addLumaroParams (b, p, { "dry_wet", "feedback", "center", "blend", "mod_depth" });
                    b.rowBreak();
                    addLumaroParams (b, p, { "sync", "tempo", "frequency", "phase_offset" });
                    break;
                // Within this loop only effect 8, the reverb, gets here; a tenth effect without a
                // case of its own would silently receive the reverb's controls.
                default:
                    addLumaroParams (b, p, { "dry_wet", "size", "decay_time", "delay" });
                    b.rowBreak();
                    addLumaroParams (b, p, { "pre_low_cutoff", "pre_high_cutoff", "chorus_amount", "chorus_frequency" });
                    b.rowBreak();
                    addLumaroParams (b, p, { "low_shelf_cutoff", "low_shelf_gain", "high_shelf_cutoff", "high_shelf_gain" });
                    break;
            }
        }
        return t;
    }();
    return table[(size_t) juce::jlimit (0, 8, effect)];
}

// The prefix is empty because these are Lumaro's global controls, whose names are complete as
// written. The descriptor has no number or lanes parameter.
const StageInfo& outputStageInfo()
{
    static const StageInfo s = [] {
        StageInfo s;
        s.info = makeStageInfo ("output", "Output", effects, 30,
                                "The end of Lumaro: stereo routing, the volume knob and Lumaro's output clamp. The effects' "
                                "chain and the Amp's Direct Out both come in here.");
        s.info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
        StageInfoBuilder b (s);
        addLumaroParams (b, "", { "volume", "stereo_routing", "stereo_mode" });
        return s;
    }();
    return s;
}

// Two versions again, 0 for per-voice and otherwise newest-note. Both use the same unprefixed
// controls, so the glide, bend and tune settings are described identically.
const StageInfo& voiceStageInfo (int mono)
{
    static const auto make = [] (int m) {
        StageInfo s;
        s.info = m == 0
                     ? makeStageInfo ("voice", "Voice", utilities, 4,
                                      "Lumaro's voice: Pitch Out (semitones added to the note - portamento, pitch bend, "
                                      "tune and transpose) for the oscillators, sampler, filters and LFOs, and the voice's "
                                      "modulation sources (velocity, note, wheels, aftertouch, a random value per note).")
                     : makeStageInfo ("monovoice", "Mono Voice", utilities, 10,
                                      "Lumaro's voice sources for the newest note played (or arriving at Midi In): the copy "
                                      "that modulates effects. Pitch Out is that note's glide, bend, tune and transpose in "
                                      "semitones.");
        // The ports are created in this order, so moving an entry moves its output to another
        // position. Pitch Out is first, ahead of the modulation sources.
        const std::pair<const char*, const char*> outs[] = {
            { "pitchOut", "Pitch Out" },  { "velocity", "Velocity" },     { "note", "Note" },
            { "noteInOctave", "Note In Octave" }, { "aftertouch", "Aftertouch" }, { "modWheel", "Mod Wheel" },
            { "pitchWheel", "Pitch Wheel" }, { "random", "Random" },       { "lift", "Lift" },
            { "slide", "Slide" }
        };
        for (const auto& o : outs)
            s.info.ports.push_back (PortInfo::controlOut (o.first, o.second));
        // Added after the ten outputs, so their positions are the same with and without Midi In.
        addMidiIn (s, m);
        StageInfoBuilder b (s);
        addLumaroParams (b, "", { "portamento_time", "portamento_slope", "portamento_force", "portamento_scale" });
        b.rowBreak();
        addLumaroParams (b, "", { "pitch_bend_range", "voice_tune", "voice_transpose" });
        return s;
    };
    static const StageInfo poly = make (0), monoInfo = make (1);
    return mono == 0 ? poly : monoInfo;
}

// Main and direct signals have separate inputs and outputs, with the envelope input as the third
// input, so they stay apart through the module. The two level controls come from Lumaro's
// description, while "voices" is written by hand.
const StageInfo& ampStageInfo()
{
    static const StageInfo s = [] {
        StageInfo s;
        s.info = makeStageInfo ("amp", "Amp", utilities, 3,
                                "Lumaro's voice amplitude: Env In (Env 1) squared, times velocity tracking and the voice "
                                "level, on both the voice's main path (to the effects) and its Direct Out path (around "
                                "them). Voices is Lumaro's polyphony.");
        s.info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioIn ("directIn", "Direct In"),
                         PortInfo::controlIn ("envIn", "Env In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                         PortInfo::audioOut ("directOut", "Direct Out") };
        StageInfoBuilder b (s);
        addLumaroParams (b, "", { "velocity_track", "voice_amplitude" });
        // The upper limit of 24 equals the largest number of lanes a Poly stage builds, so raising
        // it alone would not give more voices.
        ParamInfo voices ("voices", "Voices", 1.0f, 24.0f, 8.0f, 0, {}, false, 1.0f);
        // As with the filter type, this must be set before the object is moved into the builder.
        voices.modulatable = false;
        addPlainParam (b, std::move (voices));
        return s;
    }();
    return s;
}

// Borrows range, default and value texts from Lumaro's first modulation connection, then cuts the
// tie to the engine. The names are needed while the parameters are added, so the clearing has to
// come last.
const StageInfo& modStageInfo()
{
    static const StageInfo s = [] {
        StageInfo s;
        s.info = makeStageInfo ("mod", "Mod", utilities, 9,
                                "One of Lumaro's modulation connections, for the ones a plain cable depth cannot be: In is "
                                "the source, Out goes to the destination knob at full depth. Amount, Power (Rozoz's curve), "
                                "Bipolar and the remap curve from the preset work as in Lumaro's matrix; Amount takes "
                                "cables.");
        s.info.ports = { PortInfo::controlIn ("in", "In"), PortInfo::controlOut ("out", "Out") };
        StageInfoBuilder b (s);
        // One id serves as canvas id, label key and tail of the control name: "power" is looked up
        // as "modulation_1_power". The bindings are blanked afterwards rather than removed, which
        // keeps one binding per parameter at the same index.
        for (const char* id : { "amount", "power", "bipolar" })
            addLumaroParam (b, id, std::string ("modulation_1_") + id, id);
        // The canvas module reads its own knobs; nothing in an engine is bound.
        for (auto& binding : s.bindings)
            binding.lumaroName.clear();
        return s;
    }();
    return s;
}

// Like modStageInfo, it takes its knobs from Lumaro's description and then unbinds them. There are
// outputs but no inputs in the port list.
const StageInfo& macrosStageInfo()
{
    static const StageInfo s = [] {
        StageInfo s;
        s.info = makeStageInfo ("macros", "Macros", utilities, 8,
                                "Lumaro's four macro knobs, each a mod out (0..1) - take them anywhere, and take cables "
                                "into them.");
        StageInfoBuilder b (s);
        // Port and parameter are added together under the same id, so "macro3" is both the third
        // output and the third knob, described by "macro_control_3". The count starts at 1 because
        // the names do.
        for (int i = 1; i <= 4; ++i)
        {
            const juce::String n (i);
            s.info.ports.push_back (PortInfo::controlOut ("macro" + n, "Macro " + n));
            addLumaroParam (b, "macro" + n, "macro_control_" + n.toStdString(), "macro" + n.toStdString(), false,
                            "Macro " + n);
        }
        for (auto& binding : s.bindings)
            binding.lumaroName.clear();
        return s;
    }();
    return s;
}

// Looks a descriptor up by its full type id, such as "plugin.lumaro.filterfx", and returns null
// for an unknown one. The pointer refers to a static, so it stays valid and must not be deleted. A
// new stage type has to be listed here, or it cannot be found by id.
const StageInfo* findStageInfo (const juce::String& typeId)
{
    // Filling the array calls each function, so the first lookup builds these descriptors even if
    // the first entry matches. Later calls only collect the addresses again.
    const StageInfo* all[] = { &voiceStageInfo (0),  &oscStageInfo(),       &samplerStageInfo(),  &filterStageInfo(),
                               &ampStageInfo(),      &envStageInfo (0),     &lfoStageInfo (0),    &randomStageInfo (0),
                               &macrosStageInfo(),   &modStageInfo(),       &voiceStageInfo (1),  &envStageInfo (1),
                               &lfoStageInfo (1),    &randomStageInfo (1),  &outputStageInfo() };
    for (auto* s : all)
        if (s->info.id == typeId)
            return s;
    // Effects are searched last, by number; the first pass through this loop builds their whole
    // table. The bounds match the table's nine entries, so the clamping in effectStageInfo does
    // not come into play.
    for (int e = 0; e < 9; ++e)
        if (effectStageInfo (e).info.id == typeId)
            return &effectStageInfo (e);
    return nullptr;
}
} // namespace brvl_lumaro::stages
