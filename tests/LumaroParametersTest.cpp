// Lumaro's parameter table, option lists, short labels, name tables, file
// kinds and the configuration store.

#include "hosted/lumaro/modules/ControlLabels.h"
#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/state/InterfaceNames.h"
#include "hosted/lumaro/state/OptionNames.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace brvl_lumaro;

// Pins the table's size, its unique ids, its order and the number of rows per version, so adding,
// removing or re-dating a parameter means updating the numbers here as well.
TEST (LumaroParameters, TableIsCompleteAndInListOrder)
{
    const auto& list = Parameters::getDetailsList();
    EXPECT_EQ (Parameters::size(), 797);
    // The size is asserted, not just expected, because the fixed indices up to 796 below would
    // read past the end of a shorter list.
    ASSERT_EQ (list.size(), 797u);
    // insert reports false for an id that is already in the set, so a duplicate fails at its
    // second appearance and the message names it.
    std::set<std::string> ids;
    for (const ValueDetails* d : list)
        EXPECT_TRUE (ids.insert (d->id).second) << d->id;

    // Rows sort by version first and by id within a version. The id comparison goes character by
    // character, not by number: modulation_10_amount comes before modulation_1_amount, because '0'
    // sorts below '_'. Both comparisons are strict, so two rows with the same version and id would
    // fail too.
    for (size_t i = 1; i < list.size(); ++i)
    {
        const bool ordered = list[i - 1]->sinceVersion < list[i]->sinceVersion
                             || (list[i - 1]->sinceVersion == list[i]->sinceVersion && list[i - 1]->id < list[i]->id);
        ASSERT_TRUE (ordered) << list[i - 1]->id << " before " << list[i]->id;
    }
    // Spot checks at both ends of the order: the first three rows come from version 0, and the
    // last three are the rows dated 1.5.5, which take indices 794 to 796 of 797.
    EXPECT_EQ (list[0]->id, "beats_per_minute");
    EXPECT_EQ (list[1]->id, "chorus_cutoff");
    EXPECT_EQ (list[2]->id, "chorus_delay_1");
    EXPECT_EQ (list[794]->id, "osc_1_spectral_morph_phase");
    EXPECT_EQ (list[795]->id, "osc_2_spectral_morph_phase");
    EXPECT_EQ (list[796]->id, "osc_3_spectral_morph_phase");

    // Counts the rows of each version. The expected counts below add up to 797, the full size of
    // the table, so a row dated to a version that isn't listed must leave one of the listed counts
    // short.
    std::map<int, int> perVersion;
    for (const ValueDetails* d : list)
        ++perVersion[d->sinceVersion];
    // Many counts follow from the repeated families. The 160 rows at 0.6.1 match modulations 33 to
    // 64 with five rows each, the 20 at 0.4.1 match four random LFOs with five rows each, and the
    // 24 at 0.7.4 are two keytrack rows for each of eight LFOs and four random LFOs.
    const std::pair<int, int> counts[] = {
        { 0, 485 }, { versionCode (0, 4, 0), 2 }, { versionCode (0, 4, 1), 20 }, { versionCode (0, 4, 2), 2 },
        { versionCode (0, 4, 6), 8 }, { versionCode (0, 4, 7), 6 }, { versionCode (0, 5, 0), 34 },
        { versionCode (0, 5, 1), 1 }, { versionCode (0, 5, 3), 6 }, { versionCode (0, 5, 4), 6 },
        { versionCode (0, 5, 5), 1 }, { versionCode (0, 5, 6), 2 }, { versionCode (0, 5, 7), 3 },
        { versionCode (0, 5, 8), 1 }, { versionCode (0, 5, 9), 1 }, { versionCode (0, 6, 0), 4 },
        { versionCode (0, 6, 1), 160 }, { versionCode (0, 6, 2), 1 }, { versionCode (0, 6, 3), 1 },
        { versionCode (0, 6, 4), 1 }, { versionCode (0, 6, 5), 1 }, { versionCode (0, 6, 7), 1 },
        { versionCode (0, 6, 9), 1 }, { versionCode (0, 7, 0), 1 }, { versionCode (0, 7, 2), 1 },
        { versionCode (0, 7, 4), 24 }, { versionCode (0, 7, 7), 3 }, { versionCode (0, 8, 1), 16 },
        { versionCode (0, 8, 3), 1 }, { versionCode (1, 5, 5), 3 },
    };
    // The map's operator[] creates a zero entry for a version with no rows, so a missing version
    // shows up as 0 against its expected count instead of stopping the test.
    for (const auto& [version, count] : counts)
        EXPECT_EQ (perVersion[version], count) << version;
    // 66821 is 1 * 65536 + 5 * 256 + 5. With the major part weighing most, comparing two codes as
    // plain integers orders them by version, which the sort check above relies on.
    EXPECT_EQ (versionCode (1, 5, 5), 66821);
}

// Checks single records where instances of one family differ or where a field is easy to disturb,
// and then the two fallbacks: the lookup of an unknown id and the clamping of values outside the
// range.
TEST (LumaroParameters, RecordsAsWritten)
{
    // Volume is stored as the square of an offset decibel value. The default gives sqrt(5473.0405)
    // = 73.98, and adding -80 shows -6.02 dB. The maximum gives 86.02 - 80 = 6.02 dB, and the
    // minimum of 0 shows as -80 dB. Changing the scale without the range or the offset would break
    // this relation.
    const ValueDetails& volume = Parameters::getDetails ("volume");
    EXPECT_EQ (volume.minimum, 0.0f);
    EXPECT_EQ (volume.maximum, 7399.4404f);
    EXPECT_EQ (volume.defaultValue, 5473.0405f);
    EXPECT_EQ (volume.postOffset, -80.0f);
    EXPECT_EQ (volume.valueScale, ValueDetails::kSquareRoot);
    EXPECT_EQ (volume.displayUnits, "dB");
    EXPECT_NEAR (std::sqrt (volume.defaultValue) + volume.postOffset, -6.02f, 0.01f);

    EXPECT_EQ (Parameters::getDetails ("bypass").displayMultiplier, 60.0f);
    EXPECT_TRUE (Parameters::getDetails ("bypass").optionNames.empty());
    // The units of these two delays differ by a leading space, and the text is compared exactly,
    // so the records can't be brought to one form without changing these expectations.
    EXPECT_EQ (Parameters::getDetails ("chorus_delay_1").displayUnits, "ms");
    EXPECT_EQ (Parameters::getDetails ("chorus_delay_2").displayUnits, " ms");
    EXPECT_EQ (Parameters::getDetails ("filter_1_drive").displayUnits, "dB");
    EXPECT_TRUE (Parameters::getDetails ("lfo_1_frequency").displayReciprocal);
    // The offset moves the displayed value only. A stored cutoff of 60 shows as 0, while the
    // stored range stays positive.
    EXPECT_EQ (Parameters::getDetails ("filter_1_cutoff").postOffset, -60.0f);

    // Takes the highest instance of several families: six envelopes, eight LFOs, four random LFOs,
    // three oscillators and 64 modulations. The filters are the exception, since their third
    // instance is named fx and has no number.
    for (const char* id : { "env_6_sustain", "lfo_8_keytrack_tune", "random_4_style", "osc_3_view_2d",
                            "filter_fx_filter_input", "modulation_64_bypass" })
        EXPECT_TRUE (Parameters::isParameter (id)) << id;
    // The ids just outside those families. Numbering starts at 1, so lfo_0 is refused, as are a
    // seventh envelope, a fourth oscillator, a third numbered filter and a 65th modulation.
    for (const char* id : { "env_7_attack", "lfo_0_phase", "osc_4_on", "filter_3_cutoff", "modulation_65_amount" })
        EXPECT_FALSE (Parameters::isParameter (id)) << id;

    // Defaults that depend on the instance and not only on the family's row. Only oscillator 1
    // starts switched on. The destinations are indices into the destination names: 0 is FILTER 1,
    // 1 is FILTER 2 and 3 is EFFECTS. To match, filter 1 starts with the input of oscillator 1 on
    // and filter 2 with that of oscillator 2.
    struct Default
    {
        const char* id;
        float value;
    } defaults[] = { { "osc_1_on", 1 }, { "osc_2_on", 0 }, { "osc_3_on", 0 }, { "osc_1_destination", 0 },
                     { "osc_2_destination", 1 }, { "osc_3_destination", 3 }, { "filter_1_osc1_input", 1 },
                     { "filter_2_osc2_input", 1 }, { "filter_1_osc2_input", 0 }, { "filter_fx_osc1_input", 0 } };
    for (const auto& d : defaults)
        EXPECT_EQ (Parameters::getDetails (d.id).defaultValue, d.value) << d.id;

    // A row's version is the later of its own and that of its instance. Transpose is a version 0
    // row, but oscillator 3 raises it to 0.5.0. The 2D view row brings 0.4.2 by itself, even on
    // oscillator 1. For modulations the step lies between instances 32 and 33.
    EXPECT_EQ (Parameters::getDetails ("osc_3_transpose").sinceVersion, versionCode (0, 5, 0));
    EXPECT_EQ (Parameters::getDetails ("osc_1_transpose").sinceVersion, 0);
    EXPECT_EQ (Parameters::getDetails ("osc_1_view_2d").sinceVersion, versionCode (0, 4, 2));
    EXPECT_EQ (Parameters::getDetails ("modulation_32_power").sinceVersion, 0);
    EXPECT_EQ (Parameters::getDetails ("modulation_33_power").sinceVersion, versionCode (0, 6, 1));
    // The names shown are not derived from the id: fade_time reads "Fade In". The display name
    // puts the instance's prefix in front of the local description.
    EXPECT_EQ (Parameters::getDetails ("lfo_3_fade_time").localDescription, "Fade In");
    EXPECT_EQ (Parameters::getDetails ("lfo_3_fade_time").displayName, "LFO 3 Fade In");
    EXPECT_EQ (Parameters::getDetails ("filter_fx_cutoff").displayName, "Filter fx Cutoff");
    EXPECT_EQ (Parameters::getDetails ("filter_2_blend_transpose").localDescription, "Comb Blend Offset");
    // Compares the address of the array, not its text, so the record has to point at the shared
    // tempo list itself. A second list with the same words would fail.
    EXPECT_TRUE (Parameters::getDetails ("delay_tempo").optionNames.names == rozoz::tempoNames);

    // Lookups of unknown ids are recorded in a log that outlives a test, so it is emptied first.
    // The size of 1 checked below then counts this one lookup and nothing left by earlier code.
    Parameters::clearUnknownLookups();
    const ValueDetails& unknown = Parameters::getDetails ("no_such_control");
    EXPECT_TRUE (unknown.id.empty()) << "an unknown id gets a neutral record, not an exception";
    ASSERT_EQ (Parameters::unknownLookups().size(), 1u);
    // Empties the log again so that the deliberate miss doesn't show up in a later test that reads
    // it.
    Parameters::clearUnknownLookups();

    // A value above the range stops at the maximum. NaN compares false with both ends, so limiting
    // by comparison alone can't place it, and it becomes the default instead.
    EXPECT_EQ (volume.clampToRange (1.0e9f), volume.maximum);
    EXPECT_EQ (volume.clampToRange (std::nanf ("")), volume.defaultValue);
}

// Every row of the six repeated families as one of its instances shows it:
// id, display name and local description made from the prefixes and the
// tag, the version raised to the instance's floor, and the range, default,
// display fields and option list of the template row.
TEST (LumaroParameters, EveryFamilyRowReachesItsInstances)
{
    // One expected record. The rows below fill it by position, so a field added or moved here must
    // be added or moved in each of them. Neighbouring floats would swap without any complaint from
    // the compiler.
    struct Row
    {
        const char* id;
        const char* displayName;
        const char* localDescription;
        // The version after the instance's floor has been applied, not the one in the template
        // row. Envelope 4 has no later floor, so its attack stays at 0, while its delay keeps the
        // row's own 0.5.3.
        int since;
        // The multiplier scales a value for display only. The spread of osc_2_distortion_spread is
        // stored as -0.5 to 0.5 and shown with a factor of 200, so 0.25 reads as 50 %.
        float minimum, maximum, defaultValue, postOffset, multiplier;
        ValueDetails::ValueScale scale;
        bool reciprocal;
        const char* units;
        // Null when the parameter has no option list. That includes some indexed ones, such as
        // transpose, whose whole steps are shown as numbers.
        const char* const* options;
    };
    // One instance stands for its family, so some expectations belong to that instance alone. The
    // destination default of 1 is oscillator 2's, and an oscillator 1 row would need 0 there and 1
    // for its switch. Modulation 40 lies above 32, so its version 0 rows come out as 0.6.1, which
    // std::max spells out as the later of row and floor.
    const Row rows[] = {
        // envelopeFamily: instance "4"
        { "env_4_delay", "Envelope 4 Delay", "Delay", versionCode (0, 5, 3), 0.0f, 1.4142135f, 0.0f, 0.0f, 1.0f, ValueDetails::kQuartic, false, " secs", nullptr },
        { "env_4_attack", "Envelope 4 Attack", "Attack", 0, 0.0f, 2.37842f, 0.1495f, 0.0f, 1.0f, ValueDetails::kQuartic, false, " secs", nullptr },
        { "env_4_hold", "Envelope 4 Hold", "Hold", versionCode (0, 5, 4), 0.0f, 1.4142135f, 0.0f, 0.0f, 1.0f, ValueDetails::kQuartic, false, " secs", nullptr },
        { "env_4_decay", "Envelope 4 Decay", "Decay", 0, 0.0f, 2.37842f, 1.0f, 0.0f, 1.0f, ValueDetails::kQuartic, false, " secs", nullptr },
        { "env_4_release", "Envelope 4 Release", "Release", 0, 0.0f, 2.37842f, 0.5476f, 0.0f, 1.0f, ValueDetails::kQuartic, false, " secs", nullptr },
        { "env_4_attack_power", "Envelope 4 Attack Power", "Attack Power", 0, -20.0f, 20.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "env_4_decay_power", "Envelope 4 Decay Power", "Decay Power", 0, -20.0f, 20.0f, -2.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "env_4_release_power", "Envelope 4 Release Power", "Release Power", 0, -20.0f, 20.0f, -2.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "env_4_sustain", "Envelope 4 Sustain", "Sustain", 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        // lfoFamily: instance "7"
        { "lfo_7_phase", "LFO 7 Phase", "Phase", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "lfo_7_sync_type", "LFO 7 Sync Type", "Sync Type", 0, 0.0f, 5.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::lfoSyncTypeNames },
        { "lfo_7_frequency", "LFO 7 Frequency", "Frequency", 0, -7.0f, 9.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kExponential, true, " secs", nullptr },
        { "lfo_7_sync", "LFO 7 Sync", "Sync", 0, 0.0f, 4.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::syncNames },
        { "lfo_7_tempo", "LFO 7 Tempo", "Tempo", 0, 0.0f, 12.0f, 7.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::tempoNames },
        { "lfo_7_fade_time", "LFO 7 Fade In", "Fade In", 0, 0.0f, 8.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " secs", nullptr },
        { "lfo_7_smooth_mode", "LFO 7 Smooth Mode", "Smooth Mode", versionCode (0, 8, 1), 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "lfo_7_smooth_time", "LFO 7 Smooth Time", "Smooth Time", versionCode (0, 8, 1), -10.0f, 4.0f, -7.5f, 0.0f, 1.0f, ValueDetails::kExponential, false, " secs", nullptr },
        { "lfo_7_delay_time", "LFO 7 Delay", "Delay", 0, 0.0f, 4.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " secs", nullptr },
        { "lfo_7_stereo", "LFO 7 Stereo", "Stereo", versionCode (0, 4, 6), -0.5f, 0.5f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "lfo_7_keytrack_transpose", "LFO 7 Transpose", "Transpose", versionCode (0, 7, 4), -60.0f, 36.0f, -12.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", nullptr },
        { "lfo_7_keytrack_tune", "LFO 7 Tune", "Tune", versionCode (0, 7, 4), -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "", nullptr },
        // randomLfoFamily: instance "3"
        { "random_3_style", "Random LFO 3 Style", "Style", versionCode (0, 4, 1), 0.0f, 3.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::randomStyleNames },
        { "random_3_frequency", "Random LFO 3 Frequency", "Frequency", versionCode (0, 4, 1), -7.0f, 9.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kExponential, true, " secs", nullptr },
        { "random_3_sync", "Random LFO 3 Sync", "Sync", versionCode (0, 4, 1), 0.0f, 4.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::syncNames },
        { "random_3_tempo", "Random LFO 3 Tempo", "Tempo", versionCode (0, 4, 1), 0.0f, 12.0f, 8.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::tempoNames },
        { "random_3_stereo", "Random LFO 3 Stereo", "Stereo", versionCode (0, 4, 1), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "random_3_sync_type", "Random LFO 3 Sync Type", "Sync Type", versionCode (0, 6, 0), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "random_3_keytrack_transpose", "Random LFO 3 Transpose", "Transpose", versionCode (0, 7, 4), -60.0f, 36.0f, -12.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", nullptr },
        { "random_3_keytrack_tune", "Random LFO 3 Tune", "Tune", versionCode (0, 7, 4), -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "", nullptr },
        // oscillatorFamily: instance "2"
        { "osc_2_on", "Oscillator 2 Switch", "Switch", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "osc_2_transpose", "Oscillator 2 Transpose", "Transpose", 0, -48.0f, 48.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", nullptr },
        { "osc_2_transpose_quantize", "Oscillator 2 Transpose Quantize", "Transpose Quantize", 0, 0.0f, 8191.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", nullptr },
        { "osc_2_tune", "Oscillator 2 Tune", "Tune", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "", nullptr },
        { "osc_2_pan", "Oscillator 2 Pan", "Pan", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "osc_2_stack_style", "Oscillator 2 Stack Style", "Stack Style", 0, 0.0f, 12.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::unisonStackNames },
        { "osc_2_unison_detune", "Oscillator 2 Unison Detune", "Unison Detune", 0, 0.0f, 10.0f, 4.472136f, 0.0f, 1.0f, ValueDetails::kQuadratic, false, "%", nullptr },
        { "osc_2_unison_voices", "Oscillator 2 Unison Voices", "Unison Voices", 0, 1.0f, 16.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "v", nullptr },
        { "osc_2_unison_blend", "Oscillator 2 Blend", "Blend", 0, 0.0f, 1.0f, 0.8f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "osc_2_detune_power", "Oscillator 2 Detune Power", "Detune Power", 0, -5.0f, 5.0f, 1.5f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "osc_2_detune_range", "Oscillator 2 Detune Range", "Detune Range", 0, 0.0f, 48.0f, 2.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "osc_2_level", "Oscillator 2 Level", "Level", 0, 0.0f, 1.0f, 0.70710677f, 0.0f, 1.0f, ValueDetails::kQuadratic, false, "", nullptr },
        { "osc_2_midi_track", "Oscillator 2 Midi Track", "Midi Track", 0, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "osc_2_smooth_interpolation", "Oscillator 2 Smooth Interpolation", "Smooth Interpolation", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "osc_2_spectral_unison", "Oscillator 2 Spectral Unison", "Spectral Unison", versionCode (0, 5, 0), 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "osc_2_wave_frame", "Oscillator 2 Wave Frame", "Wave Frame", 0, 0.0f, 256.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "osc_2_frame_spread", "Oscillator 2 Unison Frame Spread", "Unison Frame Spread", 0, -128.0f, 128.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "osc_2_stereo_spread", "Oscillator 2 Stereo Spread", "Stereo Spread", 0, 0.0f, 1.0f, 1.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "osc_2_phase", "Oscillator 2 Phase", "Phase", 0, 0.0f, 1.0f, 0.5f, 0.0f, 360.0f, ValueDetails::kLinear, false, "", nullptr },
        { "osc_2_distortion_phase", "Oscillator 2 Distortion Phase", "Distortion Phase", 0, 0.0f, 1.0f, 0.5f, 0.0f, 360.0f, ValueDetails::kLinear, false, "", nullptr },
        { "osc_2_random_phase", "Oscillator 2 Phase Randomization", "Phase Randomization", 0, 0.0f, 1.0f, 1.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "osc_2_distortion_type", "Oscillator 2 Distortion Type", "Distortion Type", 0, 0.0f, 12.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::oscillatorDistortionNames },
        { "osc_2_distortion_amount", "Oscillator 2 Distortion Amount", "Distortion Amount", 0, 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "osc_2_distortion_spread", "Oscillator 2 Distortion Spread", "Distortion Spread", 0, -0.5f, 0.5f, 0.0f, 0.0f, 200.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "osc_2_spectral_morph_type", "Oscillator 2 Frequency Morph Type", "Frequency Morph Type", versionCode (0, 4, 7), 0.0f, 16.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::spectralMorphNames },
        { "osc_2_spectral_morph_amount", "Oscillator 2 Frequency Morph Amount", "Frequency Morph Amount", versionCode (0, 4, 7), 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "osc_2_spectral_morph_spread", "Oscillator 2 Frequency Morph Spread", "Frequency Morph Spread", versionCode (0, 4, 7), -0.5f, 0.5f, 0.0f, 0.0f, 200.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "osc_2_spectral_morph_phase", "Oscillator 2 Frequency Morph Phase", "Frequency Morph Phase", versionCode (1, 5, 5), 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "osc_2_destination", "Oscillator 2 Destination", "Destination", versionCode (0, 5, 0), 0.0f, 14.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::destinationShortNames },
        { "osc_2_view_2d", "Oscillator 2 View 2D", "View 2D", versionCode (0, 4, 2), 0.0f, 2.0f, 1.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        // filterFamily: instance "fx"
        { "filter_fx_mix", "Filter fx Mix", "Mix", 0, 0.0f, 1.0f, 1.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "filter_fx_cutoff", "Filter fx Cutoff", "Cutoff", 0, 8.0f, 136.0f, 60.0f, -60.0f, 1.0f, ValueDetails::kLinear, false, " semitones", nullptr },
        { "filter_fx_resonance", "Filter fx Resonance", "Resonance", 0, 0.0f, 1.0f, 0.5f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "filter_fx_drive", "Filter fx Drive", "Drive", 0, 0.0f, 20.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "dB", nullptr },
        { "filter_fx_blend", "Filter fx Blend", "Blend", 0, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "filter_fx_style", "Filter fx Style", "Style", 0, 0.0f, 9.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::analogFilterStyleNames },
        { "filter_fx_model", "Filter fx Model", "Model", 0, 0.0f, 7.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::filterModelNames },
        { "filter_fx_on", "Filter fx Switch", "Switch", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "filter_fx_blend_transpose", "Filter fx Comb Blend Offset", "Comb Blend Offset", 0, 0.0f, 84.0f, 42.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, " semitones", nullptr },
        { "filter_fx_keytrack", "Filter fx Key Track", "Key Track", 0, -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "filter_fx_formant_x", "Filter fx Formant X", "Formant X", 0, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "filter_fx_formant_y", "Filter fx Formant Y", "Formant Y", 0, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "filter_fx_formant_transpose", "Filter fx Formant Transpose", "Formant Transpose", 0, -12.0f, 12.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "filter_fx_formant_resonance", "Filter fx Formant Resonance", "Formant Resonance", 0, 0.3f, 1.0f, 0.85f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "filter_fx_formant_spread", "Filter fx Formant Spread", "Formant Spread", versionCode (0, 7, 7), -1.0f, 1.0f, 0.0f, 0.0f, 100.0f, ValueDetails::kLinear, false, "%", nullptr },
        { "filter_fx_osc1_input", "Filter fx OSC 1 Input", "OSC 1 Input", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "filter_fx_osc2_input", "Filter fx OSC 2 Input", "OSC 2 Input", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "filter_fx_osc3_input", "Filter fx OSC 3 Input", "OSC 3 Input", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "filter_fx_sample_input", "Filter fx SAMPLE Input", "SAMPLE Input", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "filter_fx_filter_input", "Filter fx FILTER Input", "FILTER Input", 0, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        // modulationFamily: instance "40"
        { "modulation_40_amount", "Modulation 40 Amount", "Amount", std::max (0, versionCode (0, 6, 1)), -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "modulation_40_power", "Modulation 40 Power", "Power", std::max (0, versionCode (0, 6, 1)), -10.0f, 10.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kLinear, false, "", nullptr },
        { "modulation_40_bipolar", "Modulation 40 Bipolar", "Bipolar", std::max (0, versionCode (0, 6, 1)), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "modulation_40_stereo", "Modulation 40 Stereo", "Stereo", std::max (0, versionCode (0, 6, 1)), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
        { "modulation_40_bypass", "Modulation 40 Bypass", "Bypass", std::max (0, versionCode (0, 6, 1)), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, ValueDetails::kIndexed, false, "", rozoz::offOnNames },
    };
    // Checks each field with its own expectation, so one run reports all the fields that differ in
    // a row rather than only the first.
    for (const auto& r : rows)
    {
        // The expectations below print values but not the parameter they belong to. The trace adds
        // the id to each failure inside this pass of the loop.
        SCOPED_TRACE (r.id);
        // This has to come before the lookup: an unknown id yields a neutral record, and comparing
        // that would bury the real cause under a series of mismatches. A failed assertion leaves
        // the test, so the rows after it go unchecked.
        ASSERT_TRUE (Parameters::isParameter (r.id));
        const ValueDetails& d = Parameters::getDetails (r.id);
        EXPECT_EQ (d.displayName, r.displayName);
        EXPECT_EQ (d.localDescription, r.localDescription);
        EXPECT_EQ (d.sinceVersion, r.since);
        // Float fields are compared exactly, with no tolerance. Both sides are meant to be the
        // same written constant, so shortening 1.4142135 to 1.414 in either place fails.
        EXPECT_EQ (d.minimum, r.minimum);
        EXPECT_EQ (d.maximum, r.maximum);
        EXPECT_EQ (d.defaultValue, r.defaultValue);
        EXPECT_EQ (d.postOffset, r.postOffset);
        EXPECT_EQ (d.displayMultiplier, r.multiplier);
        EXPECT_EQ (d.valueScale, r.scale);
        EXPECT_EQ (d.displayReciprocal, r.reciprocal);
        EXPECT_EQ (d.displayUnits, r.units);
        // The pointers are compared, so null matches null, and a list must be the shared array and
        // not a copy of it. The contents of the arrays are checked in
        // EveryOptionListHoldsItsNamesInOrder.
        EXPECT_TRUE (d.optionNames.names == r.options);
    }
}

// Every record is usable as written: its default lies in its range, a
// choice parameter's range and default are whole numbers, and an option list
// names at least every value from the minimum up to its own end.
TEST (LumaroParameters, EveryDefaultLiesInItsRangeAndChoicesAreWholeNumbers)
{
    // Runs over the real table instead of a list of ids, so a newly added parameter is held to
    // these rules without any change here.
    for (const ValueDetails* d : Parameters::getDetailsList())
    {
        SCOPED_TRACE (d->id);
        // The comparison is strict: a parameter whose minimum equals its maximum has no range to
        // move in and is refused.
        EXPECT_LT (d->minimum, d->maximum);
        EXPECT_GE (d->defaultValue, d->minimum);
        EXPECT_LE (d->defaultValue, d->maximum);
        // With a factor of zero, different stored values would all read the same on display.
        EXPECT_NE (d->displayMultiplier, 0.0f);
        // A choice is used as an index, so a fraction would fall between two entries. A value
        // passes when rounding it down leaves it unchanged: 12 passes, while 1.5 becomes 1 and
        // fails.
        if (d->valueScale == ValueDetails::kIndexed)
            for (float v : { d->minimum, d->maximum, d->defaultValue })
                EXPECT_EQ (v, std::floor (v));
        // The maximum is deliberately not looked up, since a list may be shorter than the range.
        // The style of filter_fx runs from 0 to 9 over a list of five names, and the destination
        // of osc_2 runs to 14 while its 14 names end at index 13. The two values that must have a
        // name are the minimum and the default.
        if (! d->optionNames.empty())
        {
            EXPECT_EQ (d->valueScale, ValueDetails::kIndexed);
            EXPECT_NE (d->optionNames.nameFor (d->minimum), nullptr);
            EXPECT_NE (d->optionNames.nameFor (d->defaultValue), nullptr);
        }
    }
}

// Follows stored values through a parameter's record to the text they show, both inside the lists
// and past their ends. It also covers the labels that need a suffix to be complete.
TEST (LumaroParameters, OptionListsShowStoredValues)
{
    // nameFor returns null for a value without a name. Building a std::string from null is
    // undefined, so the lambda puts "(none)" in its place, and the checks below can compare text
    // in both cases.
    auto name = [] (const char* id, float v) {
        const char* n = Parameters::getDetails (id).optionNames.nameFor (v);
        return std::string (n != nullptr ? n : "(none)");
    };
    // The tempo list starts with "Freeze" at 0 and "32/1" at 1, which puts "1/2" at 7, "1/4" at 8
    // and "1/8" at 9. LFOs and random LFOs share this list but start from different defaults, 7
    // and 8.
    EXPECT_EQ (name ("delay_tempo", 9), "1/8");
    EXPECT_EQ (name ("lfo_1_tempo", Parameters::getDetails ("lfo_1_tempo").defaultValue), "1/2");
    EXPECT_EQ (name ("random_1_tempo", Parameters::getDetails ("random_1_tempo").defaultValue), "1/4");
    EXPECT_EQ (name ("voice_priority", 4), "Round Robin");
    EXPECT_EQ (name ("sample_destination", 3), "EFFECTS");
    EXPECT_EQ (name ("view_spectrogram", 2), "(none)") << "a value past its list has no name, and no overrun";
    // The range of this style allows 9, but the analog list it points at has five names, so the
    // highest index with a name is 4.
    EXPECT_EQ (name ("filter_1_style", 9), "(none)");
    // The boundary case: 14 names use the indices 0 to 13, so the parameter's own maximum is the
    // first value without a name.
    EXPECT_EQ (name ("osc_1_destination", 14), "(none)");
    // Converting NaN to an integer is undefined in C++, so the lookup has to refuse it before it
    // works out an index.
    EXPECT_EQ (name ("delay_sync", std::nanf ("")), "(none)");
    EXPECT_EQ (rozoz::effectIds[5], std::string ("filter_fx"));
    EXPECT_EQ (rozoz::destinationNames[5], std::string ("Chours"));
    EXPECT_EQ (rozoz::oscillatorDistortionNames[8], std::string ("FM <- Osc"));
    // Entries 7 and 8 carry the same label, as do 10 and 11, so the suffix is what tells them
    // apart. It depends on the type and on the second argument: type 8 with 2 and type 10 with 0
    // both end in " 2". Type 9 reads from the sample, so it gets no number.
    EXPECT_EQ (std::string (oscillatorDistortionLabels[8]) + oscillatorDistortionSuffix (8, 2), "FM <- OSC 2");
    EXPECT_EQ (std::string (oscillatorDistortionLabels[10]) + oscillatorDistortionSuffix (10, 0), "RM <- OSC 2");
    EXPECT_EQ (std::string (oscillatorDistortionSuffix (9, 0)), "");
}

// Every option-name list, whole and in order: a stored choice value is an
// index into its list, so an entry moved or renamed changes what every saved
// preset shows.
TEST (LumaroParameters, EveryOptionListHoldsItsNamesInOrder)
{
    // Pairs a real array with the text it should hold. The size is stored separately, because the
    // array becomes a plain pointer here and no longer knows its length.
    struct List
    {
        const char* name;
        const char* const* names;
        size_t size;
        std::vector<std::string> expected;
    };
// The macro writes the list's name once and uses it three times: as text for failure messages, as
// the array and for its length. std::size accepts an array but not a bare pointer, so a list
// turned into a pointer stops the build here instead of being measured wrongly.
#define LUMARO_LIST(list, ...) List { #list, rozoz::list, std::size (rozoz::list), { __VA_ARGS__ } }
    const List lists[] = {
        LUMARO_LIST (offOnNames, "Off", "On"),
        LUMARO_LIST (wavetableViewNames, "3D", "2D", "SP"),
        LUMARO_LIST (oversamplingNames, "1x", "2x", "4x", "8x"),
        LUMARO_LIST (delayStyleNames, "Mono", "Stereo", "Ping Pong", "Mid Ping Pong"),
        LUMARO_LIST (compressorBandNames, "Multiband", "Low Band", "High Band", "Single Band"),
        LUMARO_LIST (presetStyleNames, "Bass", "Lead", "Keys", "Pad", "Percussion", "Sequence", "Experiment", "SFX", "Template"),
        LUMARO_LIST (unisonStackNames, "Unison", "Center Drop 12", "Center Drop 24", "Octave", "Octave + 7", "2x Octave", "Power Chord", "2x Power Chord", "Major Chord", "Minor Chord", "Harmonics", "Odd Harmonics", "Sub Harmonics"),
        LUMARO_LIST (analogFilterStyleNames, "12dB", "24dB", "Notch Blend", "Notch Spread", "B/P/N"),
        LUMARO_LIST (diodeFilterStyleNames, "Low Shelf", "Low Cut"),
        LUMARO_LIST (combFilterStyleNames, "Low High Comb", "Low High Flange+", "Low High Flange-", "Band Spread Comb", "Band Spread Flange+", "Band Spread Flange-"),
        LUMARO_LIST (syncNames, "Seconds", "Tempo", "Tempo Dotted", "Tempo Triplets", "Keytrack"),
        LUMARO_LIST (distortionTypeNames, "Soft Clip", "Hard Clip", "Linear Fold", "Sine Fold", "Bit Crush", "Down Sample"),
        LUMARO_LIST (distortionFilterOrderNames, "None", "Pre", "Post"),
        LUMARO_LIST (filterModelNames, "Analog", "Dirty", "Ladder", "Digital", "Diode", "Formant", "Comb", "Phaser"),
        LUMARO_LIST (effectIds, "chorus", "compressor", "delay", "distortion", "eq", "filter_fx", "flanger", "phaser", "reverb"),
        LUMARO_LIST (tempoNames, "Freeze", "32/1", "16/1", "8/1", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"),
        LUMARO_LIST (stereoModeNames, "SPREAD", "ROTATE"),
        LUMARO_LIST (lfoFadeModeNames, "FADE IN", "SMOOTH"),
        LUMARO_LIST (lfoSyncTypeNames, "Trigger", "Sync", "Envelope", "Sustain Envelope", "Loop Point", "Loop Hold"),
        LUMARO_LIST (randomStyleNames, "Perlin", "Sample & Hold", "Sine Interpolate", "Lorenz Attractor"),
        LUMARO_LIST (paintPatternNames, "Step", "Half", "Down", "Up", "Tri"),
        LUMARO_LIST (voicePriorityNames, "Newest", "Oldest", "Highest", "Lowest", "Round Robin"),
        LUMARO_LIST (voiceOverrideNames, "Kill", "Steal"),
        LUMARO_LIST (eqHighModeNames, "Shelf", "Low Pass"),
        LUMARO_LIST (eqBandModeNames, "Shelf", "Notch"),
        LUMARO_LIST (eqLowModeNames, "Shelf", "High Pass"),
        LUMARO_LIST (destinationShortNames, "FILTER 1", "FILTER 2", "FILTER 1+2", "EFFECTS", "DIRECT OUT", "CHORUS", "COMPRESSOR", "DELAY", "DISTORTION", "EQ", "FX FILTER", "FLANGER", "PHASER", "REVERB"),
        LUMARO_LIST (destinationNames, "Filter 1", "Filter 2", "Filter 1+2", "Effects", "Direct Out", "Chours", "Compressor", "Delay", "Distortion", "Equalizer", "Effects Filter", "Flanger", "Phaser", "Reverb"),
        LUMARO_LIST (oscillatorDistortionNames, "None", "Sync", "Formant", "Quantize", "Bend", "Squeeze", "Pulse", "FM <- Osc", "FM <- Osc", "FM <- Sample", "RM <- Osc", "RM <- Osc", "RM <- Sample"),
        LUMARO_LIST (spectralMorphNames, "None", "Voxmire", "Formant Scale", "Harmonic Stretch", "Inharmonic Stretch", "Smear", "Random Amplitudes", "Low Pass", "High Pass", "Phase Disperse", "Shepard Tone", "Spectral Time Skew", "Data Compress", "Spectral Filter", "Spectral Flanger", "Spectral Phaser", "Spectral Contrast"),
    };
#undef LUMARO_LIST
    // Guards this test's own table: a row dropped by accident would otherwise leave its list
    // unchecked without any failure. A list that is added to the table raises this number.
    EXPECT_EQ (std::size (lists), 30u);
    for (const auto& list : lists)
    {
        // The lengths must agree before the loop, which indexes both sides with the same i and
        // would run past the shorter one. The entries are turned into strings below so that the
        // text is compared and not the addresses.
        ASSERT_EQ (list.size, list.expected.size()) << list.name;
        for (size_t i = 0; i < list.size; ++i)
            EXPECT_EQ (std::string (list.names[i]), list.expected[i]) << list.name << " entry " << i;
    }
}

// Samples the interface tables at fixed indices. Entries 65, 43 and 29 are the last of the colour,
// value and section names, so an entry inserted or removed earlier in a table moves them and fails
// here.
TEST (LumaroNames, InterfaceTablesAndFileKinds)
{
    EXPECT_EQ (std::string (skinColorNames[0]), "Background");
    EXPECT_EQ (std::string (skinColorNames[65]), "Text Editor Selection");
    EXPECT_EQ (std::string (skinValueNames[43]), "Wavetable Y Offset");
    EXPECT_EQ (std::string (skinSectionNames[29]), "Wavetable Editor");
    EXPECT_EQ (std::string (fileBlendStyleNames[0]), "File Blend");
    EXPECT_EQ (std::string (modulationDestinationGroups[21].title), "Delay");
    // Groups 16 and 21 both use the delay prefix, so a prefix doesn't identify a single group.
    // Code that searches by prefix and stops at the first match never gets to the second.
    EXPECT_EQ (std::string (modulationDestinationGroups[16].prefix), modulationDestinationGroups[21].prefix);
    // A group with an empty prefix is a separator. There are three, at indices 0, 8 and 13, and
    // they divide the sound sources and filters, the modulators and the effects.
    int separators = 0;
    for (const auto& group : modulationDestinationGroups)
        separators += std::string (group.prefix).empty() ? 1 : 0;
    EXPECT_EQ (separators, 3);

    // The filter has to contain the same file kind as the constant. Changing one without the other
    // would leave the file chooser hiding the program's own wavetables while still listing wav and
    // flac files.
    EXPECT_EQ (std::string (wavetableFileFilter), std::string ("*.") + wavetableFileKind + ";*.wav;*.flac");
    EXPECT_EQ (std::string (presetFileKind), "rozoz");
}

// Every interface name table, whole and in order: the skin's keys are read
// by their text, a selector shows the entry at its value's index, and the
// skin's colour ids count from the first colour name.
TEST (LumaroNames, EveryInterfaceNameTableHoldsItsNamesInOrder)
{
    // The same layout as the option list test's struct, but for the interface tables, which are
    // found without the inner namespace.
    struct Table
    {
        const char* name;
        const char* const* names;
        size_t size;
        std::vector<std::string> expected;
    };
// Also used for defaultSampleName and noDestinationName. Each of those is an array with a single
// entry, so std::size gives 1 and they go through the same loop as the long tables.
#define NAME_TABLE(table, ...) Table { #table, table, std::size (table), { __VA_ARGS__ } }
    const Table tables[] = {
        NAME_TABLE (skinSectionNames, "All", "Logo", "Header", "Overlays", "Oscillator", "Sample", "Sub", "Filter", "Envelope", "Lfo", "RandomLfo", "Voice", "Macro", "Keyboard", "All Effects", "Chorus", "Compressor", "Delay", "Distortion", "Equalizer", "Effects Filter", "Flanger", "Phaser", "Reverb", "Modulation Drag Drop", "Modulation Matrix", "Preset Browser", "Popup Browser", "Advanced", "Wavetable Editor"),
        NAME_TABLE (spectralMorphLabels, "---", "VOXMIRE", "FORM SCALE", "HARM STRETCH", "INHARMONIC", "SMEAR", "RAND AMP", "LOW PASS", "HIGH PASS", "PHASE DISP", "SHEPARD TONE", "TIME SKEW", "DATA COMP", "FILTER", "FLANGER", "PHASER", "CONTRAST"),
        NAME_TABLE (oscillatorDistortionLabels, "---", "SYNC", "FORMANT", "QUANTIZE", "BEND", "SQUEEZE", "PULSE", "FM <- OSC", "FM <- OSC", "FM <- SAMPLE", "RM <- OSC", "RM <- OSC", "RM <- SAMPLE"),
        NAME_TABLE (tuningNames, "Default", "Just - 7 Limit", "Just - 5 Limit", "Pythagorean", "Custom"),
        NAME_TABLE (frequencyDisplayNames, "Semitones", "Hz"),
        NAME_TABLE (frequencyFilterStyleNames, "Low Pass", "Band Pass", "High Pass", "Comb"),
        NAME_TABLE (fileBlendStyleNames, "File Blend", "None", "Time", "Spectral"),
        NAME_TABLE (filePhaseStyleNames, "None", "Clear", "Voxmire"),
        NAME_TABLE (phaseModifierStyleNames, "Normal", "+Even/-Odd", "Harmonic", "Harm +Even/-Odd", "Clear"),
        NAME_TABLE (waveSourceInterpolationNames, "None", "Waveform Blend", "Spectral Blend", "Smooth Waveform Blend", "Smooth Spectral Blend"),
        NAME_TABLE (waveWindowShapeNames, "Raised Cos", "Half Sin", "Linear", "Square", "Wiggle"),
        NAME_TABLE (defaultSampleName, "White Noise"),
        NAME_TABLE (noDestinationName, "-"),
        NAME_TABLE (skinValueNames, "Body Rounding", "Label Height", "Label Background Height", "Label Rounding", "Label Offset", "Text Component Label Offset", "Rotary Option X Offset", "Rotary Option Y Offset", "Rotary Option Width", "Title Width", "Padding", "Large Padding", "Slider Width", "Text Component Height", "Text Component Offset", "Text Component Font Size", "Text Button Height", "Button Font Size", "Knob Arc Size", "Knob Arc Thickness", "Knob Body Size", "Knob Handle Length", "Knob Mod Amount Arc Size", "Knob Mod Amount Arc Thickness", "Knob Mod Meter Arc Size", "Knob Mod Meter Arc Thickness", "Knob Offset", "Knob Section Height", "Knob Shadow Width", "Knob Shadow Offset", "Modulation Button Width", "Modulation Font Size", "Widget Margin", "Widget Rounded Corner", "Widget Line Width", "Widget Line Boost", "Widget Fill Center", "Widget Fill Fade", "Widget Fill Boost", "Wavetable Horizontal Angle", "Wavetable Vertical Angle", "Wavetable Draw Width", "Wavetable Draw Height", "Wavetable Y Offset"),
        NAME_TABLE (skinColorNames, "Background", "Body", "Body Heading Background", "Heading Text", "Preset Text", "Body Text", "Border", "Label Background", "Label Connection", "Power Button On", "Power Button Off", "Overlay Screen", "Lighten Screen", "Shadow", "Popup Selector Background", "Popup Background", "Popup Border", "Text Component Background", "Text Component Text", "Rotary Arc", "Rotary Arc Disabled", "Rotary Arc Unselected", "Rotary Arc Unselected Disabled", "Rotary Hand", "Rotary Body", "Rotary Body Border", "Linear Slider", "Linear Slider Disabled", "Linear Slider Unselected", "Linear Slider Thumb", "Linear Slider Thumb Disabled", "Widget Center Line", "Widget Primary 1", "Widget Primary 2", "Widget Primary Disabled", "Widget Secondary 1", "Widget Secondary 2", "Widget Secondary Disabled", "Widget Accent 1", "Widget Accent 2", "Widget Background", "Modulation Meter", "Modulation Meter Left", "Modulation Meter Right", "Modulation Meter Control", "Modulation Button Selected", "Modulation Button Dragging", "Modulation Button Unselected", "Icon Selector Icon", "Icon Button Off", "Icon Button Off Hover", "Icon Button Off Pressed", "Icon Button On", "Icon Button On Hover", "Icon Button On Pressed", "UI Button", "UI Button Text", "UI Button Hover", "UI Button Press", "UI Action Button", "UI Action Button Hover", "UI Action Button Press", "Text Editor Background", "Text Editor Border", "Text Editor Caret", "Text Editor Selection"),
    };
#undef NAME_TABLE
    for (const auto& table : tables)
    {
        // Stops at the first table whose length differs, so that the loop below can't read outside
        // the expected names. Tables after it are not checked in that run.
        ASSERT_EQ (table.size, table.expected.size()) << table.name;
        for (size_t i = 0; i < table.size; ++i)
            EXPECT_EQ (std::string (table.names[i]), table.expected[i]) << table.name << " entry " << i;
    }

    // The order is part of what is checked, separators included. The flag is true for the three
    // oscillators and the three filters and false for the rest, the sample group among them.
    const DestinationGroup groups[] = {
        { "", "", false },
        { "osc_1_", "Oscillator 1", true },
        { "osc_2_", "Oscillator 2", true },
        { "osc_3_", "Oscillator 3", true },
        { "sample_", "Sample", false },
        { "filter_1_", "Filter 1", true },
        { "filter_2_", "Filter 2", true },
        { "filter_fx_", "Filter FX", true },
        { "", "", false },
        { "lfo_", "LFOs", false },
        { "random_", "Randoms", false },
        { "env_", "Envelopes", false },
        { "modulation_", "Mod Matrix", false },
        { "", "", false },
        { "chorus_", "Chorus", false },
        { "compressor_", "Compressor", false },
        { "delay_", "Delay", false },
        { "distortion_", "Distortion", false },
        { "phaser_", "Phaser", false },
        { "flanger_", "Flanger", false },
        { "reverb_", "Reverb", false },
        { "delay_", "Delay", false },
        { "eq_", "Equalizer", false },
    };
    // A missing or extra group ends the test here. If it went on, the loop would read past the
    // shorter array or report each shifted entry as a separate failure.
    ASSERT_EQ (std::size (modulationDestinationGroups), std::size (groups));
    for (size_t i = 0; i < std::size (groups); ++i)
    {
        EXPECT_EQ (std::string (modulationDestinationGroups[i].prefix), groups[i].prefix) << "group " << i;
        EXPECT_EQ (std::string (modulationDestinationGroups[i].title), groups[i].title) << "group " << i;
        EXPECT_EQ (modulationDestinationGroups[i].useLocalNames, groups[i].useLocalNames) << "group " << i;
    }
}

// Covers three helpers in turn: the short text under a control, the parsing of a typed seed, and
// the handing of that seed to its listener when the dialog closes.
TEST (LumaroLabels, ShortLabelsAndSeeds)
{
    // Only the display name is filled in, as it is what the label falls back to when an id has no
    // short form.
    ValueDetails details;
    // Fifteen characters, longer than the fallback keeps. The first ten are "A Fifteen ", and the
    // expectations below include the trailing space because the cut is not trimmed.
    details.displayName = "A Fifteen Chars";
    EXPECT_EQ (shortLabelCount(), 118);
    EXPECT_EQ (shortControlLabel ("cutoff", details), "Cutoff");
    // The label need not resemble the id: this one reads "Always" and dry_wet reads "Mix", so a
    // label can't be worked out from the spelling of the words.
    EXPECT_EQ (shortControlLabel ("portamento_force", details), "Always");
    EXPECT_EQ (shortControlLabel ("dry_wet", details), "Mix");
    // This label has eleven characters and is shown whole. The limit of ten applies to the
    // fallback name, not to labels that were found.
    EXPECT_EQ (shortControlLabel ("high_upper_ratio", details), "Hi Up Ratio");
    EXPECT_EQ (shortControlLabel ("low_upper_threshold", details), "Lo Up Thr");
    EXPECT_EQ (shortControlLabel ("odd_word_here", details), "A Fifteen ") << "an unknown word falls back to the name";
    EXPECT_EQ (shortControlLabel ("low_upper_knee", details), "A Fifteen ") << "one unknown word is enough";
    EXPECT_EQ (shortControlLabel ("two_words", details), "A Fifteen ");
    // A name shorter than ten characters comes back unchanged, neither padded nor cut.
    details.displayName = "Short";
    EXPECT_EQ (shortControlLabel ("a_b_c_d", details), "Short");

    // The expected value is wider than a seed, so -1 can mark refused text without colliding with
    // a real result, the largest of which is 0x7fffffff.
    struct Case
    {
        const char* text;
        long long expected; // -1: refused
    } cases[] = { { "0x1A2B", 6699 }, { "0X1A2B", 6699 }, { "1A2B", 6699 }, { "6699", 6699 }, { "0x1F", 31 },
                  { "Random seed: 0x4", 4 }, { "random seed: 123", 123 }, { "123456789", 123456789 },
                  { "1A2B3C4D5", -1 }, { "-5", -1 }, { "", -1 }, { "0x", -1 }, { "zz", -1 },
                  { "RANDOM SEED: 0xff", 255 }, { "FFFFFFFF", 0x7fffffff },
                  // After "0x" a hexadecimal number of any length keeps its low 31 bits.
                  { "0x1A2B3C4D5", 582206677 }, { "0x1000000000000000F", 15 },
                  // Decimal numbers past 31 bits keep their value with bit 31 cleared.
                  { "2147483647", 2147483647 }, { "2147483648", 0 }, { "3000000000", 852516352 },
                  { "99999999999", 1215752191 }, { "123456789012345678901234567890", 1312754386 } };
    // Text made of digits alone is decimal, so "6699" stays 6699, while the letters in "1A2B" make
    // it hexadecimal: 4096 + 2560 + 32 + 11 = 6699. Without a prefix, eight hexadecimal digits are
    // accepted and nine are refused. After "0x" the low bits remain: 0x1A2B3C4D5 becomes
    // 0x22B3C4D5. For long decimals, 3000000000 - 2147483648 gives 852516352, and 99999999999
    // wraps at 32 bits to 1215752191.
    for (const auto& c : cases)
    {
        const auto seed = parseSeedText (c.text);
        if (c.expected < 0)
            EXPECT_FALSE (seed.has_value()) << c.text;
        else
            EXPECT_EQ (seed.value_or (0xdeadbeef), (unsigned) c.expected) << c.text;
    }

    SeedDice dice;
    unsigned got = 0;
    // Accepted before a listener is set. The call must pass quietly, and 0x10 must not be
    // delivered later: got is still 0 after the next call.
    applySeedDialogResult (1, &dice, "0x10");
    // The listener writes to got by reference, so both have to live until the last call below,
    // which holds here because they share the test's scope.
    dice.onSeed = [&] (unsigned s) { got = s; };
    applySeedDialogResult (0, &dice, "0x20");
    EXPECT_EQ (got, 0u) << "cancel changes nothing";
    // A result of 1 accepts the dialog, and the text goes through the same parsing as above: 0x20
    // is 32.
    applySeedDialogResult (1, &dice, "0x20");
    EXPECT_EQ (got, 32u);
}

// Works on one store shared by the whole process, reached through static functions. The order of
// the steps matters, because each write stays in place for the reads that follow.
TEST (LumaroConfig, StoreDefaultsAndWrites)
{
    // Starts from an empty store so that the reads below return the built-in defaults and not
    // values left behind by another test.
    LoadSave::setConfigJson (nlohmann::json());
    EXPECT_EQ (LoadSave::getWindowSize(), 1.0f);
    EXPECT_TRUE (LoadSave::getAnimateWidgets());
    EXPECT_FALSE (LoadSave::getHzFrequency());
    EXPECT_EQ (LoadSave::getAuthor(), "");
    // The window size has a lower limit that is applied when it is read: 0.1 comes back as 0.25,
    // while 0.25 itself and 1.5 pass unchanged. Both results are exact in binary, so they can be
    // compared without a tolerance.
    for (auto [stored, read] : { std::pair { 0.1f, 0.25f }, { 0.25f, 0.25f }, { 1.5f, 1.5f } })
    {
        LoadSave::setConfigValue ("window_size", stored);
        EXPECT_EQ (LoadSave::getWindowSize(), read);
    }
    LoadSave::setConfigValue ("hz_frequency", true);
    LoadSave::setConfigValue ("author", "someone");
    EXPECT_TRUE (LoadSave::getHzFrequency());
    EXPECT_EQ (LoadSave::getAuthor(), "someone");
    // Stores a number where text is expected, as a hand-edited file might. Asking the JSON library
    // for a string would throw here, so the getter has to deal with the type itself.
    LoadSave::setConfigValue ("author", 5);
    EXPECT_EQ (LoadSave::getAuthor(), "") << "a mistyped key reads as its default";
    // This test sets no data directory, and the getter must then return a path that doesn't exist
    // rather than some usable folder.
    EXPECT_FALSE (LoadSave::getDataDirectory().exists());
    // Clears the store again. Otherwise the mistyped author and the Hz setting would still be
    // there for tests that run later in the same process.
    LoadSave::setConfigJson (nlohmann::json());

    // Only the sign of the result counts. Parts are compared as numbers, so 10 beats 9, although
    // "0.10.0" sorts before "0.9.0" as text. A part that is not a number counts as 0, and so do
    // the parts of an empty text. An extra part above 0 makes a version newer.
    EXPECT_GT (LoadSave::compareVersions ("0.10.0", "0.9.0"), 0);
    EXPECT_EQ (LoadSave::compareVersions ("1.x.3", "1.0.3"), 0);
    EXPECT_EQ (LoadSave::compareVersions ("", "0.0.0"), 0);
    EXPECT_GT (LoadSave::compareVersions ("0.7.5.1", "0.7.5"), 0);
    EXPECT_LT (LoadSave::compareVersions ("1.5.4", "1.5.5"), 0);
    // The first part has twenty digits and is larger than an unsigned 64-bit integer can hold. It
    // must stay at a large value, since wrapping round could make it compare as older and a
    // throwing conversion would end the comparison.
    EXPECT_GT (LoadSave::compareVersions ("99999999999999999999.0", "1.0.0"), 0) << "long numbers saturate";
}
