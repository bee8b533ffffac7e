// Rewrites preset documents of older versions, step by step, into the
// current layout. Every step compares against the stored version, so an
// old preset passes through each later step in turn.

#include "hosted/lumaro/engine/SampleCodes.h"
#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
using json = nlohmann::json;

// A key holding null counts as absent. The type and contains checks come first because operator[]
// on a const object may be used only with a key that exists.
bool has (const json& o, const std::string& k) { return o.is_object() && o.contains (k) && ! o[k].is_null(); }
// A read of a setting the document lacks raises the JSON layer's error.
double num (const json& o, const std::string& k) { return o.at (k).get<double>(); }
// Goes through double, so 2 and 2.0 both read as 2; a fraction is cut toward zero.
int integer (const json& o, const std::string& k) { return (int) o.at (k).get<double>(); }
// key ("osc_", 1, "_level") gives "osc_1_level"; the numbers in setting names start at 1.
std::string key (const char* prefix, int n, const char* suffix) { return prefix + std::to_string (n) + suffix; }

juce::MemoryBlock fromBase64 (const std::string& text)
{
    juce::MemoryOutputStream out;
    juce::Base64::convertFromBase64 (out, juce::String (text));
    return out.getMemoryBlock();
}

std::string toBase64 (const void* data, size_t size) { return juce::Base64::toBase64 (data, size).toStdString(); }

// Working state of one upgrade. updateFromOlderVersion copies modulations, sample and wavetables
// out of the settings and writes them back after run(), so a step must edit these members: a
// change to settings["modulations"] would be overwritten.
struct Upgrade
{
    json settings, modulations, sample, wavetables;
    // What elements() hands out when modulations is not an array. It is emptied on each such call,
    // so loops over it do nothing and the odd value itself stays as it was.
    json noElements = json::array();
    juce::String version;

    // The comparison is strict: a preset stored at exactly 0.2.4 skips the 0.2.4 step. The version
    // member stays fixed during run(), so a step's own changes never alter which later thresholds
    // apply.
    bool before (const char* threshold) const { return LoadSave::compareVersions (version, threshold) < 0; }

    // The modulation elements; none while "modulations" is no list.
    json& elements() { return modulations.is_array() ? modulations : (noElements = json::array()); }

    // Moves modulations to another setting but leaves their amounts alone. A step that also
    // rescales the setting has to adjust the amounts through forModulationsInto.
    void renameDestination (const std::string& from, const std::string& to)
    {
        for (auto& m : elements())
            if (m.is_object() && m.value ("destination", std::string()) == from)
                m["destination"] = to;
    }
    // Calls f with the amount key of every modulation K into `destination`.
    template <typename F>
    void forModulationsInto (const std::string& destination, F f)
    {
        // An element's position is its link to its settings: element 0 owns "modulation_1_amount".
        // Steps may therefore edit elements in place, but removing or reordering them would pair
        // amounts with the wrong modulations. The callback also gets the index k, for writing to
        // the element itself.
        json& list = elements();
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].is_object() && list[k].value ("destination", std::string()) == destination)
                f (k, key ("modulation_", (int) k + 1, "_amount"));
    }

    // Raises the attack, decay and release values to a power. Calls compound: a preset older than
    // 0.2.1 gets 0.6666667 and then 0.75, together a square root, so 16 becomes about 6.35 and
    // then 4.
    void envelopePowers (double exponent)
    {
        for (int n = 1; n <= 6; ++n)
        {
            const std::string attack = key ("env_", n, "_attack");
            // The first envelope without an attack ends the loop, so envelopes are taken to be
            // numbered without gaps. Once an attack is there, a missing decay or release raises an
            // error.
            if (! has (settings, attack))
                break;
            for (const char* stage : { "_attack", "_decay", "_release" })
            {
                const std::string k = key ("env_", n, stage);
                settings[k] = std::pow (num (settings, k), exponent);
            }
        }
    }

    // Codes: 0 for filter 1 alone, 1 for filter 2 alone, 2 for both, 3 for neither. step050 adds 4
    // for the direct output.
    static int destinationCode (bool filter1, bool filter2)
    {
        return filter1 && filter2 ? 2 : filter1 ? 0 : filter2 ? 1 : 3;
    }

    // Maps an amount from 0..1 onto 0.5..1. Depths are only halved, since the offset shifts both
    // ends of a sweep alike: 0.2 with depth 0.4 reached 0.6; now 0.6 with depth 0.2 reaches 0.8,
    // which is 0.6 mapped the same way.
    void distortionHalving (int type)
    {
        for (int n = 1; n <= 2; ++n)
            if (integer (settings, key ("osc_", n, "_distortion_type")) == type)
            {
                const std::string amount = key ("osc_", n, "_distortion_amount");
                settings[amount] = num (settings, amount) * 0.5 + 0.5;
                forModulationsInto (amount,
                                    [&] (size_t, const std::string& m) { settings[m] = num (settings, m) * 0.5; });
            }
    }

    // Takes type 1 out of the distortion types, turns it into spectral morph type 7 and closes the
    // gap in the numbering. Distortion types 7 to 9 of the new numbering then get their amounts
    // changed to square roots.
    void step047()
    {
        // The old types are kept because the next loop overwrites them while the later ones still
        // ask for old type 1. Entry 0 is padding, so t[n] belongs to oscillator n.
        const int t[3] = { 0, integer (settings, "osc_1_distortion_type"),
                           integer (settings, "osc_2_distortion_type") };
        // Old type 5 becomes 4 and old type 1 becomes 0; 0 stays 0.
        for (int n = 1; n <= 2; ++n)
            if (t[n] != 0)
                settings[key ("osc_", n, "_distortion_type")] = t[n] - 1;
        for (int n = 1; n <= 2; ++n)
            if (t[n] == 1)
                settings[key ("osc_", n, "_spectral_morph_type")] = 7;
        for (auto& m : elements())
        {
            if (! m.is_object())
                continue;
            const std::string d = m.value ("destination", std::string());
            if (t[1] == 1 && d == "osc_1_distortion_amount")
                m["destination"] = "osc_1_spectral_morph_amount";
            else if (t[2] == 1 && d == "osc_2_distortion_amount")
                m["destination"] = "osc_2_spectral_morph_amount";
        }
        for (int n = 1; n <= 2; ++n)
        {
            // Read again after the shift, so 7 to 9 here were stored as 8 to 10.
            const int u = integer (settings, key ("osc_", n, "_distortion_type"));
            if (u < 7 || u > 9)
                continue;
            const std::string amountKey = key ("osc_", n, "_distortion_amount");
            const double a = num (settings, amountKey), b = std::sqrt (std::max (0.0, a));
            settings[amountKey] = b;
            forModulationsInto (amountKey, [&] (size_t k, const std::string& mk) {
                const double m = num (settings, mk);
                // A depth of zero sweeps nothing, so its amount and any line mapping are left
                // alone.
                if (m == 0.0)
                    return;
                // A unipolar modulation sweeps from a to a + m, a bipolar one half of m to each
                // side of a. With a = 0.25 and m = 0.39 unipolar, the range is 0.25 to 0.64.
                const bool unipolar = num (settings, key ("modulation_", (int) k + 1, "_bipolar")) == 0.0;
                double lo = unipolar ? std::min (a + m, a) : std::min (a - m * 0.5, a + m * 0.5);
                double hi = unipolar ? std::max (a + m, a) : std::max (a - m * 0.5, a + m * 0.5);
                // A range reaching below 0 would take the root of a negative
                // number: it starts at 0 (and an end below 0 is 0 too).
                lo = std::max (lo, 0.0);
                hi = std::max (hi, lo);
                // The depth is measured between roots: 0.25 to 0.64 gives 0.8 - 0.5 = 0.3. Roots
                // are not symmetric around b, so the bipolar case doubles the larger side: a =
                // 0.25 and m = 0.5 give 0 to 0.5, sides of about 0.207 and 0.5, and a new depth of
                // 1.
                const double mNew = unipolar ? std::sqrt (hi) - std::sqrt (lo)
                                             : 2.0 * std::max (std::sqrt (hi) - b, b - std::sqrt (lo));
                settings[mk] = mNew;
                // The new depth alone fixes only the extent of the sweep. This 32-point curve
                // bends the modulation so that the values in between also follow the root of the
                // old linear sweep.
                LineGenerator line (2048);
                line.initLinear();
                // Only grows the line to 32 points; the loop below gives each its position.
                while (line.getNumPoints() < 32)
                    line.addPoint (line.getNumPoints(), {});
                for (int i = 0; i < 32; ++i)
                {
                    // Dividing by 31 puts the first point at x = 0 and the last at exactly x = 1.
                    const double x = i / 31.0;
                    // The curve starts at y = 1 and falls as the modulation rises. For 0.25 to
                    // 0.64 with depth 0.3, halfway gives a root of about 0.667 and y of about
                    // 0.44, where a straight line has 0.5. A new depth of 0, as when the whole
                    // range was clamped to 0, would otherwise divide by zero.
                    const double y = mNew != 0.0 ? 1.0 - (std::sqrt (lo + (hi - lo) * x) - std::sqrt (lo)) / mNew : 0.0;
                    line.setPoint (i, { (float) x, (float) y });
                }
                line.render();
                // Replaces any mapping the element had. The index is valid because the callback
                // runs only while modulations is an array.
                modulations[k]["line_mapping"] = line.stateToJson();
            });
        }
    }

    // Turns the sub oscillator into oscillator 3: its settings, filter routing and modulations
    // move over, and a table of preset shapes takes the place of its waveform choice. The old sub_
    // settings stay in the document.
    void step050()
    {
        for (const char* part : { "on", "level", "pan", "transpose", "tune" })
            settings[std::string ("osc_3_") + part] = num (settings, std::string ("sub_") + part);
        if (has (settings, "sub_transpose_quantize"))
            settings["osc_3_transpose_quantize"] = num (settings, "sub_transpose_quantize");
        settings["osc_3_phase"] = 0.25;
        settings["osc_3_random_phase"] = 0.0;
        // Each waveform step spans 257 / 6 frames, about 42.8, so waveform 3 lands on frame 128.5.
        // The swap of waveforms 4 and 5 in the 0.2.0 step has to come before this.
        settings["osc_3_wave_frame"] = num (settings, "sub_waveform") * 257.0 / 6.0;
        auto on = [&] (const char* k) { return num (settings, k) != 0.0; };
        settings["osc_1_destination"] = destinationCode (on ("filter_1_osc1_input"), on ("filter_2_osc1_input"));
        settings["osc_2_destination"] = destinationCode (on ("filter_1_osc2_input"), on ("filter_2_osc2_input"));
        settings["sample_destination"] = destinationCode (on ("filter_1_sample_input"), on ("filter_2_sample_input"));
        // The direct output wins over both filter inputs.
        settings["osc_3_destination"] =
            on ("sub_direct_out") ? 4 : destinationCode (on ("filter_1_sub_input"), on ("filter_2_sub_input"));
        // Declared before the creator that holds its address, so it outlives it.
        MemoryFrameSink frames;
        WavetableCreator sub (&frames);
        sub.initWithPresetShapes();
        sub.setName ("Sub");
        // The stored tables are reversed and the sub table is put last: [A, B] becomes [B, A,
        // Sub]. If wavetables is no list, the result holds the sub table alone.
        json tables = json::array();
        if (wavetables.is_array())
            for (auto it = wavetables.rbegin(); it != wavetables.rend(); ++it)
                tables.push_back (*it);
        tables.push_back (sub.stateToJson());
        wavetables = tables;
        renameDestination ("sub_transpose", "osc_3_transpose");
        renameDestination ("sub_tune", "osc_3_tune");
        renameDestination ("sub_level", "osc_3_level");
        renameDestination ("sub_pan", "osc_3_pan");
    }

    // The blocks must stay in ascending version order, as later ones read what earlier ones wrote:
    // 0.6.7 reads the chorus_damping that 0.5.8 sets. A required setting that is missing throws
    // out of the whole upgrade.
    void run()
    {
        // A sub_octave setting triggers this step whatever the stored version says.
        if (before ("0.2.0") || has (settings, "sub_octave"))
        {
            const int wave = integer (settings, "sub_waveform");
            // Swaps waveforms 4 and 5; the octave becomes semitones, so -1 gives -12.
            settings["sub_waveform"] = wave == 4 ? 5 : wave == 5 ? 4 : wave;
            settings["sub_transpose"] = 12 * integer (settings, "sub_octave");
            const int r[4] = { integer (settings, "osc_1_filter_routing"), integer (settings, "osc_2_filter_routing"),
                               integer (settings, "sample_filter_routing"), integer (settings, "sub_filter_routing") };
            const char* inputs[4] = { "osc1", "osc2", "sample", "sub" };
            for (int i = 0; i < 4; ++i)
            {
                // One routing number becomes two switches: 0 feeds filter 1 only, 1 feeds filter 2
                // only.
                settings[std::string ("filter_1_") + inputs[i] + "_input"] = 1 - r[i];
                settings[std::string ("filter_2_") + inputs[i] + "_input"] = r[i];
            }
            for (const char* style : { "filter_1_style", "filter_2_style" })
            {
                const int s = integer (settings, style);
                settings[style] = s == 2 ? 3 : s == 3 ? 2 : s;
            }
        }
        if (before ("0.2.1"))
        {
            envelopePowers (0.6666667);
            // Later steps look only at the wavetables member, so a list under the older key has to
            // be picked up here, before step050 adds to it.
            if (has (settings, "wave_tables"))
                wavetables = settings["wave_tables"];
        }
        if (before ("0.2.4"))
        {
            const int t = integer (settings, "portamento_type");
            // Types 0 and 1 give force 0, 2 gives 1 and 3 gives 2. Type 0 also has its time set to
            // -10.
            settings["portamento_force"] = t >= 2 ? t - 1 : 0;
            if (t == 0)
                settings["portamento_time"] = -10.0;
        }
        if (before ("0.2.5"))
            envelopePowers (0.75);
        if (before ("0.2.6"))
            for (int n = 1; n <= 8; ++n)
            {
                settings[key ("lfo_", n, "_fade_time")] = 0.0;
                settings[key ("lfo_", n, "_delay_time")] = 0.0;
            }
        if (before ("0.2.7"))
            for (const char* k : { "osc_1_level", "osc_2_level", "sub_level", "sample_level" })
            {
                const double v = num (settings, k);
                // Equals the level's magnitude times about 0.841, the root of 0.70710677: 0.5
                // becomes about 0.42.
                settings[k] = std::sqrt (v * 0.70710677 * v);
            }
        if (before ("0.3.0"))
        {
            // A feedback of 0.9 becomes a decay time of 1, and 0.8 becomes 0. A damping of 0.5
            // becomes a shelf gain of -2.
            settings["reverb_decay_time"] = (num (settings, "reverb_feedback") - 0.8) * 10.0;
            settings["reverb_high_shelf_gain"] = -num (settings, "reverb_damping") * 4.0;
            settings["reverb_pre_high_cutoff"] = 128.0;
            renameDestination ("reverb_damping", "reverb_high_shelf_gain");
            renameDestination ("reverb_feedback", "reverb_decay_time");
        }
        if (before ("0.3.1") && num (settings, "sample_keytrack") != 0.0)
            settings["sample_transpose"] = num (settings, "sample_transpose") + 28.0;
        if (before ("0.3.2"))
            for (int n = 1; n <= 2; ++n)
                if (num (settings, key ("osc_", n, "_midi_track")) == 0.0)
                {
                    const std::string k = key ("osc_", n, "_transpose");
                    settings[k] = num (settings, k) - 48.0;
                }
        if (before ("0.3.4"))
        {
            int order[rozoz::kNumEffects] = {};
            // The stored number encodes eight effects, so it must be decoded with 8 before the
            // ninth is added.
            rozoz::decodeFloatToOrder (order, (float) num (settings, "effect_chain_order"), 8);
            for (int i = 0; i < 8; ++i)
                if (order[i] >= 5)
                    ++order[i];
            // Indices from 5 up have moved by one to free 5 for the added effect, which goes last
            // so the others keep their sequence: 0 1 2 3 4 5 6 7 becomes 0 1 2 3 4 6 7 8 5.
            order[8] = 5;
            settings["effect_chain_order"] = rozoz::encodeOrderToFloat (order);
        }
        if (before ("0.3.5"))
            for (const char* k : { "osc_1_distortion_type", "osc_2_distortion_type" })
                if (num (settings, k) >= 10.0)
                    settings[k] = num (settings, k) + 1.0;
        if (before ("0.3.6"))
            for (int n = 1; n <= 8; ++n)
                if (const std::string k = key ("lfo_", n, "_sync_type"); has (settings, k) && num (settings, k) >= 2.0)
                    settings[k] = num (settings, k) - 1.0;
        if (before ("0.3.7") && sample.is_object())
        {
            LoadSave::convertFloatFieldToPcm (sample, "samples");
            LoadSave::convertFloatFieldToPcm (sample, "samples_stereo");
        }
        if (before ("0.4.1"))
        {
            bool changed = false;
            for (auto& m : elements())
                if (m.is_object() && m.value ("source", std::string()) == "perlin")
                {
                    m["source"] = "random_1";
                    changed = true;
                }
            // The random_1 settings are overwritten only if some modulation used the old source.
            if (changed)
            {
                settings["random_1_sync"] = 0.0;
                settings["random_1_frequency"] = 1.6514962;
                settings["random_1_stereo"] = 1.0;
            }
        }
        // These two run before step047 and so use the old type numbers. An oscillator has one
        // type, so at most one of the two halvings applies to it.
        if (before ("0.4.3"))
            distortionHalving (2);
        if (before ("0.4.4"))
            distortionHalving (1);
        if (before ("0.4.5"))
        {
            const bool lo = num (settings, "compressor_low_band") != 0.0,
                       hi = num (settings, "compressor_high_band") != 0.0;
            // 0 means both bands, 1 low only, 2 high only, 3 neither.
            settings["compressor_enabled_bands"] = lo && hi ? 0 : lo ? 1 : hi ? 2 : 3;
        }
        if (before ("0.4.7") && has (settings, "osc_1_distortion_type"))
            step047();
        if (before ("0.5.0") && has (settings, "sub_on"))
            step050();
        if (before ("0.5.5"))
        {
            for (const char* k : { "flanger_tempo", "phaser_tempo", "chorus_tempo", "delay_tempo" })
                settings[k] = num (settings, k) + 1.0;
            for (int n = 1; n <= 8; ++n)
                if (const std::string k = key ("lfo_", n, "_tempo"); has (settings, k))
                    settings[k] = num (settings, k) + 1.0;
            for (int n = 1; n <= 4; ++n)
                if (const std::string k = key ("random_", n, "_tempo"); has (settings, k))
                    settings[k] = num (settings, k) + 1.0;
        }
        if (before ("0.5.7"))
        {
            // The auxiliary delay starts as a copy of the main one. The tempo must be copied after
            // the 0.5.5 shift, or the two would differ by one.
            settings["delay_aux_sync"] = num (settings, "delay_sync");
            settings["delay_aux_frequency"] = num (settings, "delay_frequency");
            settings["delay_aux_tempo"] = num (settings, "delay_tempo");
            if (num (settings, "delay_style") != 0.0)
                settings["delay_style"] = num (settings, "delay_style") + 1.0;
        }
        if (before ("0.5.8"))
            settings["chorus_damping"] = 1.0;
        if (before ("0.6.5"))
        {
            settings["stereo_mode"] = 1.0;
            const double r = num (settings, "stereo_routing") * 0.125;
            settings["stereo_routing"] = r >= 0.0 ? r : 1.0 - r;
        }
        // The 0.6.5 step sets stereo_mode to 1, so presets that passed through it are not flipped
        // here; the flip concerns those stored from 0.6.5 up to 0.6.6.
        if (before ("0.6.6") && num (settings, "stereo_mode") == 0.0)
            settings["stereo_routing"] = 1.0 - num (settings, "stereo_routing");
        if (before ("0.6.7"))
        {
            const double d = num (settings, "chorus_damping");
            settings["chorus_cutoff"] = 20.0;
            settings["chorus_spread"] = d;
            renameDestination ("chorus_damping", "chorus_spread");
        }
        if (before ("0.7.1"))
            for (int n = 1; n <= 2; ++n)
            {
                const std::string typeKey = key ("osc_", n, "_spectral_morph_type");
                // A missing type counts as 0 and is skipped.
                if ((has (settings, typeKey) ? integer (settings, typeKey) : 0) != 9)
                    continue;
                const std::string amount = key ("osc_", n, "_spectral_morph_amount");
                // Flips and halves the amount: 0 becomes 0.5 and 1 becomes 0. Depths take the
                // factor -0.5 so sweeps keep their ends: 0.2 with depth 0.4 becomes 0.4 with depth
                // -0.2, ending at 0.2, where the old end of 0.6 also maps.
                settings[amount] = 0.5 - num (settings, amount) * 0.5;
                forModulationsInto (amount,
                                    [&] (size_t, const std::string& m) { settings[m] = num (settings, m) * -0.5; });
            }
        if (before ("0.7.5"))
        {
            if (has (settings, "flanger_center"))
                settings["flanger_center"] = num (settings, "flanger_center") + 53.69;
            for (const char* d : { "flanger_center", "phaser_center" })
                forModulationsInto (d, [&] (size_t, const std::string& m) { settings[m] = num (settings, m) * 0.375; });
        }
        if (before ("0.7.6"))
        {
            for (int n = 1; n <= 2; ++n)
                if (integer (settings, key ("filter_", n, "_model")) == 6
                    && integer (settings, key ("filter_", n, "_style")) == 1)
                    settings[key ("filter_", n, "_style")] = 3;
            if (has (settings, "filter_fx_model") && integer (settings, "filter_fx_model") == 6
                && integer (settings, "filter_fx_style") == 1)
                settings["filter_fx_style"] = 3;
            for (int n = 1; n <= 3; ++n)
                if (const std::string k = key ("osc_", n, "_spectral_morph_type");
                    has (settings, k) && num (settings, k) == 10.0)
                    settings[k] = 7;
        }
        if (before ("0.8.1"))
            for (int n = 1; n <= 8; ++n)
                settings[key ("lfo_", n, "_smooth_mode")] = 0.0;
        if (before ("0.9.0"))
            for (int n = 1; n <= 2; ++n)
                if (num (settings, key ("filter_", n, "_model")) == 4.0)
                {
                    settings[key ("filter_", n, "_blend")] = 0.0;
                    settings[key ("filter_", n, "_style")] = 0.0;
                    // Depths into the blend are zeroed too, or a modulation would still move it
                    // off 0. The elements stay in the list, which keeps the numbering of the
                    // others.
                    forModulationsInto (key ("filter_", n, "_blend"),
                                        [&] (size_t, const std::string& m) { settings[m] = 0.0; });
                }
        if (before ("1.1.0"))
            for (int n = 1; n <= 3; ++n)
                if (const std::string k = key ("osc_", n, "_stack_style");
                    has (settings, k) && num (settings, k) >= 4.0)
                    settings[k] = num (settings, k) + 1.0;
    }
};
} // namespace

// Compares with the last dotted part cut off, so "0.9.1" and "0.9.7" count as equal. Text without
// a dot is compared whole.
int LoadSave::compareMajorMinorVersions (const juce::String& a, const juce::String& b)
{
    auto majorMinor = [] (const juce::String& v) {
        const juce::String t = v.trim();
        const int dot = t.lastIndexOfChar ('.');
        return dot < 0 ? t : t.substring (0, dot);
    };
    return compareVersions (majorMinor (a), majorMinor (b));
}

namespace
{
// Decodes a Base64 field as From samples, converts them and stores To samples.
template <typename From, typename To>
void convertField (nlohmann::json& object, const std::string& k, void (*convert) (To*, const From*, int))
{
    if (! object.is_object() || ! object.contains (k))
        return;
    const juce::MemoryBlock bytes = fromBase64 (object[k].get<std::string>());
    // Bytes beyond the last whole sample are dropped: 10 bytes read as float give 2 samples.
    const size_t count = bytes.getSize() / sizeof (From);
    // Copying into a typed vector gives the samples proper alignment, which a raw byte block need
    // not promise.
    std::vector<From> source (count);
    std::memcpy (source.data(), bytes.getData(), count * sizeof (From));
    std::vector<To> converted (count);
    convert (converted.data(), source.data(), (int) count);
    object[k] = toBase64 (converted.data(), count * sizeof (To));
}
} // namespace

// Shrinks the field from four bytes a sample to two. An absent field is left absent.
void LoadSave::convertFloatFieldToPcm (nlohmann::json& object, const std::string& k)
{
    convertField<float, int16_t> (object, k, &floatToInt16);
}

void LoadSave::convertPcmFieldToFloat (nlohmann::json& object, const std::string& k)
{
    convertField<int16_t, float> (object, k, &int16ToFloat);
}

// Works on copies and returns a new document, so an error partway leaves the caller's state
// untouched. The result keeps its old synth_version: passing it in again would apply the steps a
// second time.
nlohmann::json LoadSave::updateFromOlderVersion (const nlohmann::json& state)
{
    Upgrade u;
    u.version = juce::String (state.at ("synth_version").get<std::string>());
    u.settings = state.at ("settings");
    // Checked first because the steps assign into settings by key, which needs an object.
    if (! u.settings.is_object())
        throw nlohmann::json::type_error::create (302, "settings is not an object", &state);
    // A "modulations" that is no list goes on as it stands, for the loader
    // to report; the steps read the elements of a list only.
    if (has (u.settings, "modulations"))
        u.modulations = u.settings["modulations"];
    else
        u.modulations = json::array();
    if (has (u.settings, "sample"))
        u.sample = u.settings["sample"];
    if (has (u.settings, "wavetables"))
        u.wavetables = u.settings["wavetables"];
    u.run();
    // Written back even if the document had none, so the result always has this key; sample and
    // wavetables are written only when not null.
    u.settings["modulations"] = u.modulations;
    if (! u.sample.is_null())
        u.settings["sample"] = u.sample;
    if (! u.wavetables.is_null())
        u.settings["wavetables"] = u.wavetables;
    json result = state;
    result["settings"] = u.settings;
    return result;
}
} // namespace brvl_lumaro
