/*
 * Builds a table of synthesizer parameters once, on first use, and answers lookups by id, by
 * ordered list and by count. Rows written out in full are joined by family templates stamped out
 * per instance, such as envelope 1 to 6, and then a few instance defaults are overridden. After
 * that the table is read-only, so lookups take no lock. The one piece of state that changes later
 * is a mutex-guarded set of ids that getDetails could not find. Two value helpers work beside the
 * table: one forces a number into a row's range, the other applies a row's display curve.
 */
#include "hosted/lumaro/state/ParameterDetails.h"

#include "hosted/lumaro/state/OptionNames.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace brvl_lumaro
{
using namespace rozoz;

namespace
{
// Holds the same parameters in two forms: a map for access by id and a list for ordered traversal.
// The list stores raw pointers, many of them into this object's own map, so a copied Lookup would
// have a list still pointing into the source object. It is therefore built in place as the static
// in lookup() and handed out by const reference.
struct Lookup
{
    // Owns the details by value, keyed by full id. The node-based std::map matters here: inserting
    // more entries never moves existing ones, which the pointers in list depend on. A vector or
    // other relocating container would leave those pointers dangling.
    std::map<std::string, ValueDetails> map;
    // Non-owning pointers, sorted at the end of the constructor by version and then id. Fixed
    // parameters point to the static row array, while family parameters point to the values stored
    // in map.
    std::vector<const ValueDetails*> list;

    // Stamps one copy of a family template into the table. The caller must pass a count no larger
    // than the row array. With tag "1", prefix "env" and name "Envelope", the row "attack" becomes
    // id "env_1_attack" with the display name "Envelope 1 Attack".
    void addFamilyInstance (const ValueDetails* rows, int count, const std::string& tag, const std::string& idPrefix,
                            const std::string& namePrefix, int versionFloor)
    {
        // Both prefixes are the same for the whole instance, so they are built once before the
        // loop. The id uses underscores and the visible name uses spaces.
        const std::string idStart = idPrefix + "_" + tag + "_";
        const std::string nameStart = namePrefix + " " + tag + " ";
        for (int i = 0; i < count; ++i)
        {
            // Works on a copy because the template row is static, const and shared by the other
            // instances of the family.
            ValueDetails d = rows[i];
            // A parameter cannot be older than the instance it belongs to, so the later of the two
            // versions wins. For oscillator 3 the floor is versionCode (0, 5, 0): a row marked 0
            // is raised to it, while "spectral_morph_phase", marked (1, 5, 5), keeps its own
            // version.
            d.sinceVersion = std::max (d.sinceVersion, versionFloor);
            d.id = idStart + rows[i].id;
            // Keeps the short name without family or number, for example "Attack", since
            // displayName is about to receive the long form "Envelope 1 Attack".
            d.localDescription = rows[i].displayName;
            d.displayName = nameStart + rows[i].displayName;
            // Takes a reference to the map's own element, creating it if needed, so that the
            // pointer pushed below refers to the stored value and not to the local d, which dies
            // at the end of this pass.
            auto& stored = map[d.id];
            stored = d;
            // Because this points into map, later changes to the map entry, such as the default
            // overrides in the constructor, are also seen through the list. A repeated id would
            // overwrite the map value yet add a second pointer here, making the list longer than
            // the map.
            list.push_back (&stored);
        }
    }
    // Adds a run of numbered instances of one template. Taking the rows by array reference lets
    // the compiler deduce N, so adding or removing a template row needs no separate count to be
    // updated.
    template <size_t N>
    void addFamily (const ValueDetails (&rows)[N], int first, int last, const std::string& idPrefix,
                    const std::string& namePrefix, int versionFloor)
    {
        // Both ends are included: first 1 and last 6 give instances 1 to 6, and equal ends, as
        // used for oscillator 3, give exactly one. If first is greater than last, nothing is
        // added.
        for (int n = first; n <= last; ++n)
            addFamilyInstance (rows, (int) N, std::to_string (n), idPrefix, namePrefix, versionFloor);
    }

    // Fills the table in an order that matters: fixed rows, then families, then default overrides,
    // which need the family entries to exist, and last the sort. Row initializers are positional,
    // so the columns must stay in the order in which ValueDetails declares its fields. In each row
    // the third to fifth values are the minimum, maximum and default, held in raw units before any
    // display curve is applied.
    Lookup()
    {
        // Transcribed rows: the fixed parameters, then one template per family
        // (function-local, so the table can be built during static start-up).
        static const ValueDetails fixedParameterDetails[] = {
            { "bypass", versionCode (0, 7, 2), 0.0f, 1.0f, 0.0f, 0.0f, 60.0f, ValueDetails::kIndexed, false, "", "Bypass", OptionNames {}, "" },
            { "beats_per_minute", 0, 0.33333334f, 5.0f, 2.0f, 0.0f, 60.0f, ValueDetails::kLinear, false, "", "Beats Per Minute", OptionNames {}, "" },
            { "delay_dry_wet", 0, 0.0f, 1.0f, 0.3334f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Delay Mix", OptionNames {}, "" },
            { "delay_feedback", 0, -1.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Delay Feedback", OptionNames {}, "" },
            { "delay_frequency", 0, -2.0f, 9.0f, 2.0f, 0.0f, 1.0f, ValueDetails::kExponential, true, " secs", "Delay Frequency", OptionNames {}, "" },
            { "delay_aux_frequency", versionCode (0, 5, 7), -2.0f, 9.0f, 2.0f, 0.0f, 1.0f, ValueDetails::kExponential, true, " secs", "Delay Frequency 2", OptionNames {}, "" },
            { "delay_on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Delay Switch", options (offOnNames), "" },
            { "delay_style", 0, 0.0f, 3.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Delay Style", options (delayStyleNames), "" },
            { "delay_filter_cutoff", 0, 8.0f, 136.0f, 60.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Delay Filter Cutoff", OptionNames {}, "" },
            { "delay_filter_spread", 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Delay Filter Spread", OptionNames {}, "" },
            { "delay_sync", 0, 0.0f, 3.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Delay Sync", options (syncNames), "" },
            { "delay_tempo", 0, 4.0f, 12.0f, 9.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Delay Tempo", options (tempoNames), "" },
            { "delay_aux_sync", versionCode (0, 5, 7), 0.0f, 3.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Delay Sync 2", options (syncNames), "" },
            { "delay_aux_tempo", versionCode (0, 5, 7), 4.0f, 12.0f, 9.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Delay Tempo 2", options (tempoNames), "" },
            { "distortion_on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Distortion Switch", options (offOnNames), "" },
            { "distortion_type", 0, 0.0f, 5.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Distortion Type", options (distortionTypeNames), "" },
            { "distortion_drive", 0, -30.0f, 30.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "Distortion Drive", OptionNames {}, "" },
            { "distortion_mix", 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Distortion Mix", OptionNames {}, "" },
            { "distortion_filter_order", 0, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Distortion Filter Order", options (distortionFilterOrderNames), "" },
            { "distortion_filter_cutoff", 0, 8.0f, 136.0f, 80.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "Distortion Filter Cutoff", OptionNames {}, "" },
            { "distortion_filter_resonance", 0, 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Distortion Filter Resonance", OptionNames {}, "" },
            { "distortion_filter_blend", 0, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Distortion Filter Blend", OptionNames {}, "" },
            { "legato", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Legato", options (offOnNames), "" },
            { "macro_control_1", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Macro 1", OptionNames {}, "" },
            { "macro_control_2", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Macro 2", OptionNames {}, "" },
            { "macro_control_3", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Macro 3", OptionNames {}, "" },
            { "macro_control_4", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Macro 4", OptionNames {}, "" },
            { "pitch_bend_range", 0, 0.0f, 48.0f, 2.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, " semitones", "Pitch Bend Range", OptionNames {}, "" },
            { "polyphony", 0, 1.0f, 32.0f, 8.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, " voices", "Polyphony", OptionNames {}, "" },
            { "voice_tune", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, " cents", "Voice Tune", OptionNames {}, "" },
            { "voice_transpose", versionCode (0, 6, 4), -48.0f, 48.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Voice Transpose", OptionNames {}, "" },
            { "voice_amplitude", 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Voice Amplitude", OptionNames {}, "" },
            { "stereo_routing", 0, 0.0f, 1.0f, 1.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Stereo Routing", OptionNames {}, "" },
            { "stereo_mode", versionCode (0, 6, 5), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Stereo Mode", options (stereoModeNames), "" },
            { "portamento_time", 0, -10.0f, 4.0f, -10.0f, 0.0f, 1.0f, ValueDetails::kExponential, false, " secs", "Portamento Time", OptionNames {}, "" },
            { "portamento_slope", 0, -8.0f, 8.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Portamento Slope", OptionNames {}, "" },
            { "portamento_force", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Portamento Force", options (offOnNames), "" },
            { "portamento_scale", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Portamento Scale", options (offOnNames), "" },
            { "reverb_pre_low_cutoff", 0, 0.0f, 128.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "Reverb Pre Low Cutoff", OptionNames {}, "" },
            { "reverb_pre_high_cutoff", 0, 0.0f, 128.0f, 110.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "Reverb Pre High Cutoff", OptionNames {}, "" },
            { "reverb_low_shelf_cutoff", 0, 0.0f, 128.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "Reverb Low Cutoff", OptionNames {}, "" },
            { "reverb_low_shelf_gain", 0, -6.0f, 0.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "Reverb Low Gain", OptionNames {}, "" },
            { "reverb_high_shelf_cutoff", 0, 0.0f, 128.0f, 90.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "Reverb High Cutoff", OptionNames {}, "" },
            { "reverb_high_shelf_gain", 0, -6.0f, 0.0f, -1.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "Reverb High Gain", OptionNames {}, "" },
            { "reverb_dry_wet", 0, 0.0f, 1.0f, 0.25f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Reverb Mix", OptionNames {}, "" },
            { "reverb_delay", versionCode (0, 6, 9), 0.0f, 0.3f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " secs", "Reverb Delay", OptionNames {}, "" },
            { "reverb_decay_time", 0, -6.0f, 6.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kExponential, false, " secs", "Reverb Decay Time", OptionNames {}, "" },
            { "reverb_size", versionCode (0, 5, 6), 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Reverb Size", OptionNames {}, "" },
            { "reverb_chorus_amount", 0, 0.0f, 1.0f, 0.223607f, 0.0f, 100.0f, ValueDetails::kQuadratic, false, "%", "Reverb Chorus Amount", OptionNames {}, "" },
            { "reverb_chorus_frequency", 0, -8.0f, 3.0f, -2.0f, 0.0f, 1.0f, ValueDetails::kExponential, false, " Hz", "Reverb Chorus Frequency", OptionNames {}, "" },
            { "reverb_on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Reverb Switch", options (offOnNames), "" },
            { "sub_on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sub Switch", options (offOnNames), "" },
            { "sub_direct_out", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sub Direct Out", OptionNames {}, "" },
            { "sub_transpose", 0, -48.0f, 48.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sub Transpose", OptionNames {}, "" },
            { "sub_transpose_quantize", 0, 0.0f, 8191.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sub Transpose Quantize", OptionNames {}, "" },
            { "sub_tune", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "", "Sub Tune", OptionNames {}, "" },
            { "sub_level", 0, 0.0f, 1.0f, 0.70710677f, 0.0f, 1.0f, ValueDetails::kQuadratic, false, "", "Sub Level", OptionNames {}, "" },
            { "sub_pan", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Sub Pan", OptionNames {}, "" },
            { "sub_waveform", 0, 0.0f, 5.0f, 2.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sub Osc Waveform", OptionNames {}, "" },
            { "sample_on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sample Switch", options (offOnNames), "" },
            { "sample_random_phase", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sample Random Phase", options (offOnNames), "" },
            { "sample_keytrack", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sample Keytrack", options (offOnNames), "" },
            { "sample_loop", 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sample Loop", options (offOnNames), "" },
            { "sample_bounce", versionCode (0, 6, 3), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sample Bounce", options (offOnNames), "" },
            { "sample_transpose", 0, -48.0f, 48.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sample Transpose", OptionNames {}, "" },
            { "sample_transpose_quantize", 0, 0.0f, 8191.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sample Transpose Quantize", OptionNames {}, "" },
            { "sample_tune", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "", "Sample Tune", OptionNames {}, "" },
            { "sample_level", 0, 0.0f, 1.0f, 0.70710677f, 0.0f, 1.0f, ValueDetails::kQuadratic, false, "", "Sample Level", OptionNames {}, "" },
            { "sample_destination", versionCode (0, 5, 0), 0.0f, 14.0f, 3.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sample Destination", options (destinationShortNames), "" },
            { "sample_pan", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Sample Pan", OptionNames {}, "" },
            { "velocity_track", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Velocity Track", OptionNames {}, "" },
            { "volume", 0, 0.0f, 7399.4404f, 5473.0405f, -80.0f, 1.0f, ValueDetails::kSquareRoot, false, "dB", "Volume", OptionNames {}, "" },
            { "phaser_on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Phaser Switch", options (offOnNames), "" },
            { "phaser_dry_wet", 0, 0.0f, 1.0f, 1.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Phaser Mix", OptionNames {}, "" },
            { "phaser_feedback", 0, 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Phaser Feedback", OptionNames {}, "" },
            { "phaser_frequency", 0, -5.0f, 2.0f, -3.0f, 0.0f, 1.0f, ValueDetails::kExponential, true, " secs", "Phaser Frequency", OptionNames {}, "" },
            { "phaser_sync", 0, 0.0f, 3.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Phaser Sync", options (syncNames), "" },
            { "phaser_tempo", 0, 0.0f, 10.0f, 3.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Phaser Tempo", options (tempoNames), "" },
            { "phaser_center", 0, 8.0f, 136.0f, 80.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "Phaser Center", OptionNames {}, "" },
            { "phaser_blend", versionCode (0, 5, 9), 0.0f, 2.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Phaser Blend", OptionNames {}, "" },
            { "phaser_mod_depth", 0, 0.0f, 48.0f, 24.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "Phaser Mod Depth", OptionNames {}, "" },
            { "phaser_phase_offset", 0, 0.0f, 1.0f, 0.33333334f, 0.0f, 360.0f, ValueDetails::kLinear, false, "", "Phaser Phase Offset", OptionNames {}, "" },
            { "flanger_on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Flanger Switch", options (offOnNames), "" },
            { "flanger_dry_wet", 0, 0.0f, 0.5f, 0.5f, 0.0f, 200.0f, ValueDetails::kLinear, false, "%", "Flanger Mix", OptionNames {}, "" },
            { "flanger_feedback", 0, -1.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Flanger Feedback", OptionNames {}, "" },
            { "flanger_frequency", 0, -5.0f, 2.0f, 2.0f, 0.0f, 1.0f, ValueDetails::kExponential, true, " secs", "Flanger Frequency", OptionNames {}, "" },
            { "flanger_sync", 0, 0.0f, 3.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Flanger Sync", options (syncNames), "" },
            { "flanger_tempo", 0, 0.0f, 10.0f, 4.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Flanger Tempo", options (tempoNames), "" },
            { "flanger_center", versionCode (0, 5, 5), 8.0f, 136.0f, 64.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "Flanger Center", OptionNames {}, "" },
            { "flanger_mod_depth", 0, 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Flanger Mod Depth", OptionNames {}, "" },
            { "flanger_phase_offset", 0, 0.0f, 1.0f, 0.33333334f, 0.0f, 360.0f, ValueDetails::kLinear, false, "", "Flanger Phase Offset", OptionNames {}, "" },
            { "chorus_on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Chorus Switch", options (offOnNames), "" },
            { "chorus_dry_wet", 0, 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Chorus Mix", OptionNames {}, "" },
            { "chorus_feedback", 0, -0.95f, 0.95f, 0.4f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Chorus Feedback", OptionNames {}, "" },
            { "chorus_cutoff", 0, 8.0f, 136.0f, 60.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Chorus Filter Cutoff", OptionNames {}, "" },
            { "chorus_spread", versionCode (0, 6, 7), 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Chorus Filter Spread", OptionNames {}, "" },
            { "chorus_voices", versionCode (0, 5, 8), 1.0f, 4.0f, 4.0f, 0.0f, 4.0f, ValueDetails::kIndexed, false, "", "Chorus Voices", OptionNames {}, "" },
            { "chorus_frequency", 0, -6.0f, 3.0f, -3.0f, 0.0f, 1.0f, ValueDetails::kExponential, true, " secs", "Chorus Frequency", OptionNames {}, "" },
            { "chorus_sync", 0, 0.0f, 3.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Chorus Sync", options (syncNames), "" },
            { "chorus_tempo", 0, 0.0f, 10.0f, 4.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Chorus Tempo", options (tempoNames), "" },
            { "chorus_mod_depth", 0, 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Chorus Mod Depth", OptionNames {}, "" },
            { "chorus_delay_1", 0, -10.0f, -5.64386f, -9.0f, 0.0f, 1000.0f, ValueDetails::kExponential, false, "ms", "Chorus Delay 1", OptionNames {}, "" },
            { "chorus_delay_2", 0, -10.0f, -5.64386f, -7.0f, 0.0f, 1000.0f, ValueDetails::kExponential, false, " ms", "Chorus Delay 2", OptionNames {}, "" },
            { "compressor_on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Compressor Switch", options (offOnNames), "" },
            { "compressor_low_upper_threshold", 0, -80.0f, 0.0f, -28.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "Low Upper Threshold", OptionNames {}, "" },
            { "compressor_band_upper_threshold", 0, -80.0f, 0.0f, -25.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "Band Upper Threshold", OptionNames {}, "" },
            { "compressor_high_upper_threshold", 0, -80.0f, 0.0f, -30.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "High Upper Threshold", OptionNames {}, "" },
            { "compressor_low_lower_threshold", 0, -80.0f, 0.0f, -35.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "Low Lower Threshold", OptionNames {}, "" },
            { "compressor_band_lower_threshold", 0, -80.0f, 0.0f, -36.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "Band Lower Threshold", OptionNames {}, "" },
            { "compressor_high_lower_threshold", 0, -80.0f, 0.0f, -35.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "High Lower Threshold", OptionNames {}, "" },
            { "compressor_low_upper_ratio", 0, 0.0f, 1.0f, 0.9f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Low Upper Ratio", OptionNames {}, "" },
            { "compressor_band_upper_ratio", 0, 0.0f, 1.0f, 0.857f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Band Upper Ratio", OptionNames {}, "" },
            { "compressor_high_upper_ratio", 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "High Upper Ratio", OptionNames {}, "" },
            { "compressor_low_lower_ratio", 0, -1.0f, 1.0f, 0.8f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Low Lower Ratio", OptionNames {}, "" },
            { "compressor_band_lower_ratio", 0, -1.0f, 1.0f, 0.8f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Band Lower Ratio", OptionNames {}, "" },
            { "compressor_high_lower_ratio", 0, -1.0f, 1.0f, 0.8f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "High Lower Ratio", OptionNames {}, "" },
            { "compressor_low_gain", 0, -30.0f, 30.0f, 16.3f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "Compressor Low Gain", OptionNames {}, "" },
            { "compressor_band_gain", 0, -30.0f, 30.0f, 11.7f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "Compressor Band Gain", OptionNames {}, "" },
            { "compressor_high_gain", 0, -30.0f, 30.0f, 16.3f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "Compressor High Gain", OptionNames {}, "" },
            { "compressor_attack", 0, 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Compressor Attack", OptionNames {}, "" },
            { "compressor_release", 0, 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Compressor Release", OptionNames {}, "" },
            { "compressor_enabled_bands", 0, 0.0f, 3.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Compressor Enabled Bands", options (compressorBandNames), "" },
            { "compressor_mix", versionCode (0, 6, 2), 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Compressor Mix", OptionNames {}, "" },
            { "compressor_low_band_unused", 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Compressor Unused", OptionNames {}, "" },
            { "eq_on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "EQ Switch", options (offOnNames), "" },
            { "eq_low_mode", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "EQ Low Mode", options (eqLowModeNames), "" },
            { "eq_low_cutoff", 0, 8.0f, 136.0f, 40.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "EQ Low Cutoff", OptionNames {}, "" },
            { "eq_low_gain", 0, -15.0f, 15.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "EQ Low Gain", OptionNames {}, "" },
            { "eq_low_resonance", 0, 0.0f, 1.0f, 0.3163f, 0.0f, 100.0f, ValueDetails::kQuadratic, false, "%", "EQ Low Resonance", OptionNames {}, "" },
            { "eq_band_mode", versionCode (0, 5, 6), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "EQ Band Mode", options (eqBandModeNames), "" },
            { "eq_band_cutoff", 0, 8.0f, 136.0f, 80.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "EQ Band Cutoff", OptionNames {}, "" },
            { "eq_band_gain", 0, -15.0f, 15.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "EQ Band Gain", OptionNames {}, "" },
            { "eq_band_resonance", 0, 0.0f, 1.0f, 0.4473f, 0.0f, 100.0f, ValueDetails::kQuadratic, false, "", "EQ Band Resonance", OptionNames {}, "" },
            { "eq_high_mode", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "EQ High Mode", options (eqHighModeNames), "" },
            { "eq_high_cutoff", 0, 8.0f, 136.0f, 100.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "EQ High Cutoff", OptionNames {}, "" },
            { "eq_high_gain", 0, -15.0f, 15.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " dB", "EQ High Gain", OptionNames {}, "" },
            { "eq_high_resonance", 0, 0.0f, 1.0f, 0.3163f, 0.0f, 100.0f, ValueDetails::kQuadratic, false, "", "EQ High Resonance", OptionNames {}, "" },
            { "effect_chain_order", 0, 0.0f, 362879.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Effect Chain Order", OptionNames {}, "" },
            { "voice_priority", 0, 0.0f, 4.0f, 4.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Voice Priority", options (voicePriorityNames), "" },
            { "voice_override", versionCode (0, 7, 0), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Voice Override", options (voiceOverrideNames), "" },
            { "oversampling", 0, 0.0f, 3.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Oversampling", options (oversamplingNames), "" },
            { "pitch_wheel", versionCode (0, 4, 0), -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Pitch Wheel", OptionNames {}, "" },
            { "mod_wheel", versionCode (0, 4, 0), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Mod Wheel", OptionNames {}, "" },
            { "mpe_enabled", versionCode (0, 5, 1), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "MPE Enabled", options (offOnNames), "" },
            { "view_spectrogram", versionCode (0, 8, 3), 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "View Spectrogram", options (offOnNames), "" },
        };
        // Times are stored as fourth roots, because kQuartic raises them to the fourth power for
        // display. The attack maximum 2.37842 becomes about 32 seconds, the delay maximum
        // 1.4142135 becomes about 4, and the attack default 0.1495 becomes about 0.0005. A new
        // limit in seconds must be converted to its fourth root before it goes in here.
        static const ValueDetails envelopeFamily[] = {
            { "delay", versionCode (0, 5, 3), 0.0f, 1.4142135f, 0.0f, 0.0f, 1.0f, ValueDetails::kQuartic, false, " secs", "Delay", OptionNames {}, "" },
            { "attack", 0, 0.0f, 2.37842f, 0.1495f, 0.0f, 1.0f, ValueDetails::kQuartic, false, " secs", "Attack", OptionNames {}, "" },
            { "hold", versionCode (0, 5, 4), 0.0f, 1.4142135f, 0.0f, 0.0f, 1.0f, ValueDetails::kQuartic, false, " secs", "Hold", OptionNames {}, "" },
            { "decay", 0, 0.0f, 2.37842f, 1.0f, 0.0f, 1.0f, ValueDetails::kQuartic, false, " secs", "Decay", OptionNames {}, "" },
            { "release", 0, 0.0f, 2.37842f, 0.5476f, 0.0f, 1.0f, ValueDetails::kQuartic, false, " secs", "Release", OptionNames {}, "" },
            { "attack_power", 0, -20.0f, 20.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Attack Power", OptionNames {}, "" },
            { "decay_power", 0, -20.0f, 20.0f, -2.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Decay Power", OptionNames {}, "" },
            { "release_power", 0, -20.0f, 20.0f, -2.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Release Power", OptionNames {}, "" },
            { "sustain", 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Sustain", OptionNames {}, "" },
        };
        // The exponential rows hold exponents, not seconds or rates. With base 2, "frequency" runs
        // from 2^-7 to 2^9 with a default of 2^1 = 2, and "smooth_time" runs from about 0.001 to
        // 16. By contrast "fade_time" and "delay_time" are linear, so their raw numbers are not
        // reshaped.
        static const ValueDetails lfoFamily[] = {
            { "phase", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Phase", OptionNames {}, "" },
            { "sync_type", 0, 0.0f, 5.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sync Type", options (lfoSyncTypeNames), "" },
            { "frequency", 0, -7.0f, 9.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kExponential, true, " secs", "Frequency", OptionNames {}, "" },
            { "sync", 0, 0.0f, 4.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sync", options (syncNames), "" },
            { "tempo", 0, 0.0f, 12.0f, 7.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Tempo", options (tempoNames), "" },
            { "fade_time", 0, 0.0f, 8.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " secs", "Fade In", OptionNames {}, "" },
            { "smooth_mode", versionCode (0, 8, 1), 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Smooth Mode", options (offOnNames), "" },
            { "smooth_time", versionCode (0, 8, 1), -10.0f, 4.0f, -7.5f, 0.0f, 1.0f, ValueDetails::kExponential, false, " secs", "Smooth Time", OptionNames {}, "" },
            { "delay_time", 0, 0.0f, 4.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " secs", "Delay", OptionNames {}, "" },
            { "stereo", versionCode (0, 4, 6), -0.5f, 0.5f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Stereo", OptionNames {}, "" },
            { "keytrack_transpose", versionCode (0, 7, 4), -60.0f, 36.0f, -12.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Transpose", OptionNames {}, "" },
            { "keytrack_tune", versionCode (0, 7, 4), -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "", "Tune", OptionNames {}, "" },
        };
        // Shares suffixes such as "frequency", "sync" and "tempo" with the LFO family. The ids
        // stay distinct only through the prefix, as in "lfo_1_sync" and "random_1_sync". Equal
        // suffixes need not mean equal ranges: "stereo" is an indexed off/on value here but a
        // continuous -0.5 to 0.5 for the LFOs.
        static const ValueDetails randomLfoFamily[] = {
            { "style", versionCode (0, 4, 1), 0.0f, 3.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Style", options (randomStyleNames), "" },
            { "frequency", versionCode (0, 4, 1), -7.0f, 9.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kExponential, true, " secs", "Frequency", OptionNames {}, "" },
            { "sync", versionCode (0, 4, 1), 0.0f, 4.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sync", options (syncNames), "" },
            { "tempo", versionCode (0, 4, 1), 0.0f, 12.0f, 8.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Tempo", options (tempoNames), "" },
            { "stereo", versionCode (0, 4, 1), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Stereo", options (offOnNames), "" },
            { "sync_type", versionCode (0, 6, 0), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Sync Type", options (offOnNames), "" },
            { "keytrack_transpose", versionCode (0, 7, 4), -60.0f, 36.0f, -12.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Transpose", OptionNames {}, "" },
            { "keytrack_tune", versionCode (0, 7, 4), -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "", "Tune", OptionNames {}, "" },
        };
        // One template serves all three oscillators, so a change here affects each of them;
        // differences between instances are applied after expansion. Quadratic rows store square
        // roots: the "level" default 0.70710677 displays as about 0.5, and "unison_detune" with
        // maximum 10 and default 4.472136 displays as 100 and about 20.
        static const ValueDetails oscillatorFamily[] = {
            { "on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Switch", options (offOnNames), "" },
            { "transpose", 0, -48.0f, 48.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Transpose", OptionNames {}, "" },
            { "transpose_quantize", 0, 0.0f, 8191.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Transpose Quantize", OptionNames {}, "" },
            { "tune", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "", "Tune", OptionNames {}, "" },
            { "pan", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Pan", OptionNames {}, "" },
            { "stack_style", 0, 0.0f, 12.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Stack Style", options (unisonStackNames), "" },
            { "unison_detune", 0, 0.0f, 10.0f, 4.472136f, 0.0f, 1.0f, ValueDetails::kQuadratic, false, "%", "Unison Detune", OptionNames {}, "" },
            { "unison_voices", 0, 1.0f, 16.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "v", "Unison Voices", OptionNames {}, "" },
            { "unison_blend", 0, 0.0f, 1.0f, 0.8f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Blend", OptionNames {}, "" },
            { "detune_power", 0, -5.0f, 5.0f, 1.5f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Detune Power", OptionNames {}, "" },
            { "detune_range", 0, 0.0f, 48.0f, 2.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Detune Range", OptionNames {}, "" },
            { "level", 0, 0.0f, 1.0f, 0.70710677f, 0.0f, 1.0f, ValueDetails::kQuadratic, false, "", "Level", OptionNames {}, "" },
            { "midi_track", 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Midi Track", options (offOnNames), "" },
            { "smooth_interpolation", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Smooth Interpolation", options (offOnNames), "" },
            { "spectral_unison", versionCode (0, 5, 0), 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Spectral Unison", options (offOnNames), "" },
            { "wave_frame", 0, 0.0f, 256.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Wave Frame", OptionNames {}, "" },
            { "frame_spread", 0, -128.0f, 128.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Unison Frame Spread", OptionNames {}, "" },
            { "stereo_spread", 0, 0.0f, 1.0f, 1.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Stereo Spread", OptionNames {}, "" },
            { "phase", 0, 0.0f, 1.0f, 0.5f, 0.0f, 360.0f, ValueDetails::kLinear, false, "", "Phase", OptionNames {}, "" },
            { "distortion_phase", 0, 0.0f, 1.0f, 0.5f, 0.0f, 360.0f, ValueDetails::kLinear, false, "", "Distortion Phase", OptionNames {}, "" },
            { "random_phase", 0, 0.0f, 1.0f, 1.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Phase Randomization", OptionNames {}, "" },
            { "distortion_type", 0, 0.0f, 12.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Distortion Type", options (oscillatorDistortionNames), "" },
            { "distortion_amount", 0, 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Distortion Amount", OptionNames {}, "" },
            { "distortion_spread", 0, -0.5f, 0.5f, 0.0f, 0.0f, 200.0f, ValueDetails::kLinear, false, "%", "Distortion Spread", OptionNames {}, "" },
            { "spectral_morph_type", versionCode (0, 4, 7), 0.0f, 16.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Frequency Morph Type", options (spectralMorphNames), "" },
            { "spectral_morph_amount", versionCode (0, 4, 7), 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Frequency Morph Amount", OptionNames {}, "" },
            { "spectral_morph_spread", versionCode (0, 4, 7), -0.5f, 0.5f, 0.0f, 0.0f, 200.0f, ValueDetails::kLinear, false, "%", "Frequency Morph Spread", OptionNames {}, "" },
            { "spectral_morph_phase", versionCode (1, 5, 5), 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Frequency Morph Phase", OptionNames {}, "" },
            { "destination", versionCode (0, 5, 0), 0.0f, 14.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Destination", options (destinationShortNames), "" },
            { "view_2d", versionCode (0, 4, 2), 0.0f, 2.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "View 2D", options (offOnNames), "" },
        };
        // Used for filters 1 and 2 and for the "fx" instance. All the input switches default to 0
        // here; the two that start switched on are set per instance further down, so raising a
        // default in this template would also change the "fx" filter.
        static const ValueDetails filterFamily[] = {
            { "mix", 0, 0.0f, 1.0f, 1.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Mix", OptionNames {}, "" },
            { "cutoff", 0, 8.0f, 136.0f, 60.0f, -60.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "Cutoff", OptionNames {}, "" },
            { "resonance", 0, 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Resonance", OptionNames {}, "" },
            { "drive", 0, 0.0f, 20.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "dB", "Drive", OptionNames {}, "" },
            { "blend", 0, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Blend", OptionNames {}, "" },
            { "style", 0, 0.0f, 9.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Style", options (analogFilterStyleNames), "" },
            { "model", 0, 0.0f, 7.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Model", options (filterModelNames), "" },
            { "on", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Switch", options (offOnNames), "" },
            { "blend_transpose", 0, 0.0f, 84.0f, 42.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", "Comb Blend Offset", OptionNames {}, "" },
            { "keytrack", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Key Track", OptionNames {}, "" },
            { "formant_x", 0, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Formant X", OptionNames {}, "" },
            { "formant_y", 0, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Formant Y", OptionNames {}, "" },
            { "formant_transpose", 0, -12.0f, 12.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Formant Transpose", OptionNames {}, "" },
            { "formant_resonance", 0, 0.3f, 1.0f, 0.85f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Formant Resonance", OptionNames {}, "" },
            { "formant_spread", versionCode (0, 7, 7), -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", "Formant Spread", OptionNames {}, "" },
            { "osc1_input", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "OSC 1 Input", options (offOnNames), "" },
            { "osc2_input", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "OSC 2 Input", options (offOnNames), "" },
            { "osc3_input", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "OSC 3 Input", options (offOnNames), "" },
            { "sample_input", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "SAMPLE Input", options (offOnNames), "" },
            { "filter_input", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "FILTER Input", options (offOnNames), "" },
        };
        // Expanded 64 times, so each row added here adds 64 parameters; the present five rows give
        // 320. All rows carry version 0, which means an instance's version comes entirely from the
        // floor passed in whenever that floor is above 0.
        static const ValueDetails modulationFamily[] = {
            { "amount", 0, -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Amount", OptionNames {}, "" },
            { "power", 0, -10.0f, 10.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", "Power", OptionNames {}, "" },
            { "bipolar", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Bipolar", options (offOnNames), "" },
            { "stereo", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Stereo", options (offOnNames), "" },
            { "bypass", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", "Bypass", options (offOnNames), "" },
        };

        // Fixed rows already carry their full id and display name, so they go in as written,
        // without the prefixing that family rows receive.
        for (const ValueDetails& row : fixedParameterDetails)
        {
            // Stores a copy, so a fixed parameter exists twice: once in the map and once in the
            // static array.
            map[row.id] = row;
            // Points at the static row and not at the map copy. A change made later through map
            // would therefore be missed by the list for these parameters. The overrides below
            // touch family entries only, where map and list share one object. The array outlives
            // the table, since it finishes construction first and is destroyed later.
            list.push_back (&row);
        }
        // The floor -1 lies below the 0 carried by rows without a version code, so std::max leaves
        // the versions of the template rows unchanged.
        addFamily (envelopeFamily, 1, 6, "env", "Envelope", -1);
        addFamily (lfoFamily, 1, 8, "lfo", "LFO", -1);
        addFamily (randomLfoFamily, 1, 4, "random", "Random LFO", -1);
        addFamily (oscillatorFamily, 1, 2, "osc", "Oscillator", -1);
        // Oscillator 3 is added apart from the other two because it needs a version floor. Its
        // "view_2d" row, marked (0, 4, 2), is lifted to (0, 5, 0), whereas oscillators 1 and 2
        // keep the earlier mark.
        addFamily (oscillatorFamily, 3, 3, "osc", "Oscillator", versionCode (0, 5, 0));
        addFamily (filterFamily, 1, 2, "filter", "Filter", -1);
        // This instance is tagged with a word, so it bypasses the numbering loop and has to pass
        // the row count itself. It yields ids such as "filter_fx_cutoff" and names such as "Filter
        // fx Cutoff".
        addFamilyInstance (filterFamily, (int) std::size (filterFamily), "fx", "filter", "Filter", -1);
        addFamily (modulationFamily, 1, 32, "modulation", "Modulation", -1);
        // The second half of the modulation slots continues the numbering with a later version.
        // After sorting, the rows of slots 33 to 64 therefore stand apart from those of slots 1 to
        // 32, which have version 0.
        addFamily (modulationFamily, 33, 64, "modulation", "Modulation", versionCode (0, 6, 1));

        // Overrides must follow the family expansion, which assigns whole entries and would wipe
        // out an earlier change. Each id must match an existing entry exactly: operator[] creates
        // a blank entry for a misspelled one, which would raise size() without appearing in the
        // list. Here oscillator 1 starts at 1 while the others keep the template's 0.
        map["osc_1_on"].defaultValue = 1.0f;
        // The template gives each oscillator destination 0. Oscillator 1 keeps that, so after this
        // line and the next the three start at 0, 1 and 3.
        map["osc_2_destination"].defaultValue = 1.0f;
        map["osc_3_destination"].defaultValue = 3.0f;
        // Pairs the first two filters with the oscillators of the same number: filter 1 starts
        // with its oscillator 1 input on, and filter 2 with its oscillator 2 input on. The "fx"
        // filter keeps all its inputs at 0.
        map["filter_1_osc1_input"].defaultValue = 1.0f;
        map["filter_2_osc2_input"].defaultValue = 1.0f;

        // Sorting the pointers leaves the details themselves where they are, so addresses taken
        // earlier remain correct. Stability matters only for entries equal in both version and id,
        // which would keep their insertion order.
        std::stable_sort (list.begin(), list.end(), [] (const ValueDetails* a, const ValueDetails* b) {
            // Version is the leading key, so a parameter added with a version later than all
            // others lands at the end and leaves existing positions alone. One added with version
            // 0 would be placed among the oldest entries and shift whatever follows it.
            if (a->sinceVersion != b->sinceVersion)
                return a->sinceVersion < b->sinceVersion;
            // Ids compare as text, not by instance number. "modulation_10_amount" comes before
            // "modulation_1_amount" because the character '0' sorts before '_', so callers cannot
            // expect numeric order within a family.
            return a->id < b->id;
        });
    }
};

// Single access point to the table for the Parameters functions. The first call pays for building
// everything; later calls only return the reference.
const Lookup& lookup()
{
    // A function-local static is constructed on first use, which lets static initializers in other
    // source files call in before main. The language makes concurrent first callers wait for one
    // construction. The Lookup constructor must not call back into this function, since
    // re-entering the initialization is undefined behaviour.
    static const Lookup table;
    return table;
}

// Guards the set returned by unknownNames(). Being function-local, the mutex exists even when a
// lookup happens during static start-up.
std::mutex& unknownLock()
{
    static std::mutex m;
    return m;
}
// Ids that getDetails failed to find. The function takes no lock itself, so a caller must hold
// unknownLock() for as long as it uses the returned reference. As a set it keeps a repeated id
// once, so its size depends on the number of distinct ids and not on the number of failed calls.
std::set<std::string>& unknownNames()
{
    static std::set<std::string> names;
    return names;
}
} // namespace

// Turns an arbitrary float into a value this parameter accepts. For "delay_feedback", with range
// -1 to 1 and default 0.5, an input of 1.7 gives 1, -3 gives -1 and NaN gives 0.5.
float ValueDetails::clampToRange (float v) const
{
    // Has to come before the clamp, because NaN compares false against both limits and would pass
    // through std::clamp unchanged. Infinities are caught here too, so positive infinity yields
    // the default and not the maximum.
    if (! std::isfinite (v))
        return defaultValue;
    // std::clamp requires minimum not to exceed maximum; otherwise the behaviour is undefined. A
    // new row must respect that order.
    return std::clamp (v, minimum, maximum);
}

// Finds a parameter by its full id and always returns a usable reference, even for an unknown id.
// A miss is recorded for unknownLookups() and answered with a neutral row, so a caller that must
// tell the two cases apart should ask isParameter first. The reference stays good for the life of
// the static table, so callers may hold on to it.
const ValueDetails& Parameters::getDetails (const std::string& id)
{
    // Read without a lock, which works because the table is const once built. Any change that let
    // the map be modified at run time would need locking here and in the other readers.
    const auto& map = lookup().map;
    auto it = map.find (id);
    if (it != map.end())
        return it->second;
    {
        // The extra scope limits the lock to the insertion. Successful lookups return before this
        // point and so never touch the mutex.
        std::lock_guard<std::mutex> guard (unknownLock());
        unknownNames().insert (id);
    }
    // Static because a reference to it is returned; a plain local would be gone by the time the
    // caller read it. All unknown ids share this one default-constructed object, so its contents
    // do not say which id was asked for.
    static const ValueDetails neutral;
    return neutral;
}

// Tests for an exact id without side effects: unlike getDetails, a miss here is not added to the
// unknown names. Family parameters need their full form, so "env_1_attack" is found and a bare
// "attack" is not.
bool Parameters::isParameter (const std::string& id) { return lookup().map.count (id) > 0; }

// Returns the list by reference in version-then-id order. The pointers belong to the table and
// must not be deleted.
const std::vector<const ValueDetails*>& Parameters::getDetailsList() { return lookup().list; }

// Counts map entries, not list entries. The two agree as long as ids are unique and each default
// override names an existing parameter, which matters to code that uses this as the bound for
// indexing getDetailsList().
int Parameters::size() { return (int) lookup().map.size(); }

// Returns a snapshot of the ids missed so far, in sorted order and without duplicates. The caller
// owns the vector, and later misses or a clear do not affect it.
std::vector<std::string> Parameters::unknownLookups()
{
    std::lock_guard<std::mutex> guard (unknownLock());
    // The braces pick the vector's iterator-range constructor, since set iterators cannot convert
    // to strings. The result is built before the guard is destroyed, so the whole copy happens
    // under the lock.
    return { unknownNames().begin(), unknownNames().end() };
}

// Starts the record afresh. The parameter table is untouched, and an id that is still unknown is
// recorded again the next time getDetails is asked for it.
void Parameters::clearUnknownLookups()
{
    std::lock_guard<std::mutex> guard (unknownLock());
    unknownNames().clear();
}
// Applies only the curve that turns a stored value into its display shape; offsets, multipliers
// and units are not handled here. The work is done in double, and exponentialBase matters only for
// kExponential.
double applyDisplayScale (ValueDetails::ValueScale scale, double v, double exponentialBase)
{
    switch (scale)
    {
        // Even powers lose the sign: -0.5 gives 0.25 here, and the quartic case behaves the same
        // way, while the cubic case keeps it. The quadratic and quartic rows in the table all have
        // a minimum of 0, so their ranges avoid this.
        case ValueDetails::kQuadratic: return v * v;
        case ValueDetails::kCubic: return v * v * v;
        case ValueDetails::kQuartic: return v * v * v * v;
        // Negative input is raised to 0 first, so it gives 0 where std::sqrt alone would return
        // NaN. For "volume", the stored maximum 7399.4404 becomes about 86.02 and the default
        // 5473.0405 about 73.98.
        case ValueDetails::kSquareRoot: return std::sqrt (std::max (v, 0.0));
        // The stored value is the exponent, so equal steps multiply the result by equal factors.
        // With base 2, "reverb_decay_time" from -6 to 6 gives 1/64 to 64, and its default 0 gives
        // 1. Base 2 takes the dedicated std::exp2, and other bases go through std::pow.
        case ValueDetails::kExponential: return exponentialBase == 2.0 ? std::exp2 (v) : std::pow (exponentialBase, v);
        // Indexed and linear values leave the switch and are returned unchanged. With no default
        // label, a compiler can warn when a new scale is added but not handled; until then such a
        // scale would also come back unchanged.
        case ValueDetails::kIndexed:
        case ValueDetails::kLinear: break;
    }
    return v;
}
} // namespace brvl_lumaro
