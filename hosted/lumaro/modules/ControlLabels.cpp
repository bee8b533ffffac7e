/*
 * Maps control-name suffixes to short knob labels and turns typed seed text into a number of at
 * most 31 bits. A label comes from a table of whole suffixes, then from a table of single words,
 * and at last from the parameter's display name. Both tables are local statics that are built on
 * first use and stay constant afterwards. The dialog handler joins the seed parser to the dice,
 * which hears of a seed only when the text could be read.
 */
#include "hosted/lumaro/modules/ControlLabels.h"

#include <map>

namespace brvl_lumaro
{
namespace
{
// Several suffixes share a label, such as "level" and "voice_amplitude" with "Level", so a label
// cannot be mapped back to its control. The values are string literals, which stay valid for the
// whole run. A std::map keeps the first of two equal keys, so a suffix added twice would silently
// keep its earlier label.
const std::map<std::string, const char*>& labelTable()
{
    static const std::map<std::string, const char*> table = {
        { "wave_frame", "Frame" }, { "level", "Level" }, { "pan", "Pan" },
        { "transpose", "Transpose" }, { "tune", "Tune" }, { "unison_voices", "Unison" },
        { "unison_detune", "Detune" }, { "unison_blend", "Blend" }, { "detune_power", "Det Power" },
        { "detune_range", "Det Range" }, { "stereo_spread", "Stereo" }, { "frame_spread", "Frm Spread" },
        { "phase", "Phase" }, { "random_phase", "Rnd Phase" }, { "distortion_phase", "Warp Ph" },
        { "distortion_type", "Warp" }, { "distortion_amount", "Warp Amt" }, { "distortion_spread", "Warp Sprd" },
        { "spectral_morph_type", "Morph" }, { "spectral_morph_amount", "Morph Amt" }, { "spectral_morph_spread", "Mrph Sprd" },
        { "spectral_morph_phase", "Morph Ph" }, { "stack_style", "Stack" }, { "midi_track", "Key Track" },
        { "smooth_interpolation", "Smooth" }, { "spectral_unison", "Spec Uni" }, { "transpose_quantize", "Quantize" },
        { "loop", "Loop" }, { "bounce", "Bounce" }, { "keytrack", "Key Track" },
        { "cutoff", "Cutoff" }, { "resonance", "Reso" }, { "drive", "Drive" },
        { "blend", "Blend" }, { "blend_transpose", "Comb Tr" }, { "mix", "Mix" },
        { "formant_x", "Formant X" }, { "formant_y", "Formant Y" }, { "formant_transpose", "Fmt Trans" },
        { "formant_resonance", "Fmt Reso" }, { "formant_spread", "Fmt Spread" }, { "delay", "Delay" },
        { "attack", "Attack" }, { "hold", "Hold" }, { "decay", "Decay" },
        { "sustain", "Sustain" }, { "release", "Release" }, { "attack_power", "Att Curve" },
        { "decay_power", "Dec Curve" }, { "release_power", "Rel Curve" }, { "frequency", "Rate" },
        { "sync", "Sync" }, { "tempo", "Tempo" }, { "sync_type", "Mode" },
        { "fade_time", "Fade In" }, { "delay_time", "Delay" }, { "stereo", "Stereo" },
        { "smooth_mode", "Smooth" }, { "smooth_time", "Smooth T" }, { "keytrack_transpose", "Key Trans" },
        { "keytrack_tune", "Key Tune" }, { "style", "Style" }, { "portamento_time", "Glide" },
        { "portamento_slope", "Gld Slope" }, { "portamento_force", "Always" }, { "portamento_scale", "Gld Scale" },
        { "pitch_bend_range", "Bend" }, { "voice_tune", "Tune" }, { "voice_transpose", "Transpose" },
        { "velocity_track", "Vel Track" }, { "voice_amplitude", "Level" }, { "dry_wet", "Mix" },
        { "feedback", "Feedback" }, { "voices", "Voices" }, { "mod_depth", "Depth" },
        { "delay_1", "Delay 1" }, { "delay_2", "Delay 2" }, { "spread", "Spread" },
        { "enabled_bands", "Bands" }, { "low_gain", "Lo Gain" }, { "band_gain", "Mid Gain" },
        { "high_gain", "Hi Gain" }, { "aux_frequency", "Time 2" }, { "filter_cutoff", "Filter" },
        { "filter_spread", "Spread" }, { "aux_sync", "Sync 2" }, { "aux_tempo", "Tempo 2" },
        { "type", "Type" }, { "filter_order", "Filter" }, { "filter_resonance", "Reso" },
        { "filter_blend", "Blend" }, { "low_mode", "Low" }, { "low_cutoff", "Lo Freq" },
        { "low_resonance", "Lo Reso" }, { "band_mode", "Mid" }, { "band_cutoff", "Mid Freq" },
        { "band_resonance", "Mid Reso" }, { "high_mode", "High" }, { "high_cutoff", "Hi Freq" },
        { "high_resonance", "Hi Reso" }, { "center", "Center" }, { "phase_offset", "Offset" },
        { "pre_low_cutoff", "Lo Cut" }, { "pre_high_cutoff", "Hi Cut" }, { "low_shelf_cutoff", "Lo Shelf" },
        { "low_shelf_gain", "Lo Gain" }, { "high_shelf_cutoff", "Hi Shelf" }, { "high_shelf_gain", "Hi Gain" },
        { "decay_time", "Decay" }, { "size", "Size" }, { "chorus_amount", "Chorus" },
        { "chorus_frequency", "Chr Rate" }, { "volume", "Volume" }, { "stereo_routing", "Stereo" },
        { "stereo_mode", "St Mode" }, { "amount", "Amount" }, { "power", "Power" },
        { "bipolar", "Bipolar" },
    };
    return table;
}

// Consulted by shortControlLabel when the whole suffix has no entry in labelTable. A word added
// here takes effect only in three-word suffixes whose other two words are listed as well.
const std::map<juce::String, juce::String>& wordTable()
{
    static const std::map<juce::String, juce::String> table = {
        { "low", "Lo" }, { "band", "Mid" }, { "high", "Hi" }, { "upper", "Up" },
        { "lower", "Dn" }, { "threshold", "Thr" }, { "ratio", "Ratio" },
    };
    return table;
}
} // namespace

// Counts whole-suffix entries; labels put together from wordTable are not included.
int shortLabelCount() { return (int) labelTable().size(); }

juce::String shortControlLabel (const std::string& suffix, const ValueDetails& details)
{
    const auto& labels = labelTable();
    auto it = labels.find (suffix);
    if (it != labels.end())
        return it->second;
    juce::StringArray words = juce::StringArray::fromTokens (juce::String (suffix), "_", "");
    // For example "band_lower_ratio" is not in the label table, splits into three words and
    // becomes "Mid Dn Ratio". A suffix of two or four words goes straight to the display name.
    if (words.size() == 3)
    {
        // Three known words make the label; any other word falls back to
        // the control's own name.
        juce::StringArray shortWords;
        for (const auto& word : words)
        {
            auto w = wordTable().find (word);
            // Leaving the loop early keeps shortWords below three entries, which is what makes the
            // size test below fail.
            if (w == wordTable().end())
                break;
            shortWords.add (w->second);
        }
        if (shortWords.size() == 3)
            return shortWords.joinIntoString (" ");
    }
    // A display name of ten characters or fewer is returned whole, a longer one is cut after the
    // tenth.
    return juce::String (details.displayName).substring (0, 10);
}

// Strips the optional label, then chooses the base from what is left. "6699" is decimal, while
// "1a2b" has letters, reads as hexadecimal and gives the same 6699. "10" therefore means ten, and
// sixteen has to be typed as "0x10".
std::optional<unsigned> parseSeedText (const juce::String& input)
{
    juce::String text = input.trim();
    if (text.startsWithIgnoreCase ("random seed:"))
        text = text.fromFirstOccurrenceOf (":", false, false).trim();
    bool hex = false;
    // The prefix has to be remembered in a flag, because "0x10" leaves "10" behind, which would
    // otherwise pass for a decimal number.
    if (text.startsWithIgnoreCase ("0x"))
    {
        text = text.substring (2);
        hex = true;
    }
    // Catches blank input as well as a label or a "0x" with nothing after it.
    if (text.isEmpty())
        return std::nullopt;
    if (hex || ! text.containsOnly ("0123456789"))
    {
        // A bare hexadecimal text is at most eight digits; after "0x" any
        // number of digits reads, of which the low 31 bits count.
        if (! text.containsOnly ("0123456789abcdefABCDEF") || (! hex && text.length() > 8))
            return std::nullopt;
        return (unsigned) (text.getHexValue64() & 0x7fffffff);
    }
    // Only the low 31 bits count, so the digits are summed modulo 2^64 and
    // a number of any length keeps its exact low bits.
    juce::uint64 value = 0;
    // The characters are known to be decimal digits here, so subtracting '0' is enough.
    // "2147483653" is 2^31 + 5 and gives 5 after the mask.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        value = value * 10u + (juce::uint64) (*p - '0');
    return (unsigned) (value & 0x7fffffffu);
}

// The SafePointer becomes null when the dice is deleted while the dialog is open, so it is tested
// before it is used. Text that cannot be parsed leaves the callback uncalled, whereas a typed 0 is
// applied, since the test is on the optional and not on its value.
void applySeedDialogResult (int result, juce::Component::SafePointer<SeedDice> dice, const juce::String& text)
{
    if (result != 1 || dice == nullptr)
        return;
    if (auto seed = parseSeedText (text))
        dice->applySeed (*seed);
}
} // namespace brvl_lumaro
