// Pinecrest's parameter layout as a stored format: 175 parameters in
// creation order with unique ids, the ranges and laws at chosen positions,
// the tempo-sync lengths and the value texts of the modelled engine.

#include "hosted/pinecrest/engine/PinecrestParameters.h"
#include "PinecrestTestRig.h"

#include <set>

using namespace brvl_pinecrest;
using PinecrestTest::plain;
using PinecrestTest::set;

namespace
{
// Walks the processor's parameters in the order they were created. One that isn't a ranged
// parameter has no id to read here and is skipped, which would move every later id up a place and
// show in the count of 175.
juce::StringArray layoutIds (PinecrestAudioProcessor& p)
{
    juce::StringArray ids;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            ids.add (ranged->getParameterID());
    return ids;
}

// Gives the tests the full ranged interface (range, text, default) from an id. The id must exist
// in the layout, because the result of the lookup is dereferenced without a check.
juce::RangedAudioParameter& param (PinecrestAudioProcessor& p, const juce::String& id)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (p.state.getParameter (id));
}
} // namespace

// Hosts and saved states rely on ids and order, so a parameter inserted in the middle fails here
// at the first position it shifts.
TEST (PinecrestParameters, LayoutHolds175ParametersInTableOrderWithUniqueIds)
{
    PinecrestAudioProcessor p;
    const auto ids = layoutIds (p);
    ASSERT_EQ (ids.size(), 175);
    // The set drops duplicates, so it reaches 175 entries only if no id occurs twice.
    EXPECT_EQ (std::set<juce::String> (ids.begin(), ids.end()).size(), 175u);

    // These 52 ids fill positions 1 to 52, so the matrix begins at 53. Eleven rows of three
    // (source, amount, destination) then take 53 to 85, and the second matrix takes 143 to 175 in
    // the same way.
    const juce::StringArray single { "o1_wave_a", "o1_oct_a",   "o1_wave_b",  "o1_oct_b",   "o1_morph",   "o1_detune",
                                     "o2_wave_a", "o2_oct_a",   "o2_wave_b",  "o2_oct_b",   "o2_morph",   "o2_detune",
                                     "osc_mix",   "drive",      "fm",         "spread",     "f_cut",      "f_res",
                                     "f_type",    "f_att",      "f_dec",      "f_sus",      "f_rel",      "f_fade",
                                     "f_depth",   "a_vol",      "a_vel",      "a_att",      "a_dec",      "a_sus",
                                     "a_rel",     "a_fade",     "h_wet",      "h_time",     "h_rate",     "glide",
                                     "r_type",    "o1_pitch",   "o2_pitch",   "noise",      "ringmod",    "f_fm",
                                     "f_fm_src",  "bend_range", "unison",     "o1b_wt_pos", "o2b_wt_pos", "tune",
                                     "o1_wt_pos", "o2_wt_pos",  "voice_mode", "analog" };
    for (int i = 0; i < single.size(); ++i)
        EXPECT_EQ (ids[i], single[i]) << "parameter " << i + 1;
    // Positions (1-based) of the composed and modelled parameters.
    const std::pair<int, const char*> at[] = {
        { 53, "mm1_src" },     { 54, "mm1_amt" },     { 85, "mm11_dst" },     { 86, "lfo1_wave" },
        { 90, "lfo1_mode" },   { 100, "lfo3_mode" },  { 101, "engine" },      { 102, "a3_o1_wave_a" },
        { 106, "a3_o1_mix" },  { 111, "a3_o2_mix" },  { 112, "a3_balance" },  { 119, "a3_f_depth" },
        { 120, "a3_amp_att" }, { 124, "a3_amp_rel" }, { 125, "a3_flt_att" },  { 130, "a3_volume" },
        { 142, "a3_lfo_att" }, { 143, "a3_mm1_src" }, { 175, "a3_mm11_dst" },
    };
    // Positions count from 1 and the array from 0: position 53 reads ids[52].
    for (const auto& [position, id] : at)
        EXPECT_EQ (ids[position - 1], id) << "parameter " << position;
    // The displayed name is separate from the id: "spread" is shown as "Width", so renaming a
    // label need not touch the stored id.
    EXPECT_EQ (param (p, "fm").getName (32), "FM");
    EXPECT_EQ (param (p, "spread").getName (32), "Width");
}

TEST (PinecrestParameters, RangesAndLawsAtChosenPositions)
{
    PinecrestAudioProcessor p;
    struct Case
    {
        const char* id;
        float position, value, tolerance;
    };
    // Each case turns a normalised position into a plain value. The middle of lfo1_rate is the
    // geometric mean of its ends, sqrt (0.01 * 32) = 0.5657, where a linear law would give about
    // 16; glide does read 0.5 at its middle.
    for (const auto& c : { Case { "f_cut", 0.5f, 1700.7f, 0.3f }, Case { "f_att", 0.5f, 1.7686f, 1e-4f },
                           Case { "fm", 0.5f, 1.7678f, 1e-4f }, Case { "glide", 0.5f, 0.5f, 1e-6f },
                           Case { "lfo1_rate", 0.0f, 0.01f, 1e-6f }, Case { "lfo1_rate", 0.5f, 0.5657f, 1e-4f },
                           Case { "lfo1_rate", 1.0f, 32.0f, 1e-4f } })
        EXPECT_NEAR (param (p, c.id).convertFrom0to1 (c.position), c.value, c.tolerance)
            << c.id << " at " << c.position;

    // Written values land on the nearest step and are not cut off: 2.6 becomes 3 for bend_range,
    // and 0.06 becomes 0.1 for tune. The third number is what must be read back.
    for (const auto& [id, written, snapped] :
         { std::tuple { "o1_pitch", 0.004, 0.0f }, std::tuple { "bend_range", 2.6, 3.0f },
           std::tuple { "tune", 0.06, 0.1f }, std::tuple { "a3_glide_bend", 11.6, 12.0f } })
    {
        set (p, id, written);
        EXPECT_NEAR (plain (p, id), snapped, 1e-5f) << id;
    }

    // A new processor's modelled parameters are the default patch (the
    // processor itself loads a factory program, so read a bare layout).
    struct Bare : juce::AudioProcessor
    {
        // The state creates its parameters on this processor, with no undo manager. Binding
        // happens in the constructor body, when both members exist and the ids can be found.
        Bare() : state (*this, nullptr, "Pinecrest", createParameterLayout()) { refs.bind (state); }
        // The overrides from here on only satisfy AudioProcessor's pure virtual methods, so that
        // Bare can be created. The test plays no audio through it.
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
        juce::AudioProcessorValueTreeState state;
        OriginalParamRefs refs;
    } bare;
    // Nothing has been written to the parameters yet, so this patch consists of the layout's
    // defaults. With 0.0 passed in, the tempo must still come out as 120.
    const auto got = bare.refs.toPatch (0.0);
    // The defaults exist twice, in the parameter layout and in this struct's initialisers.
    // Changing one without the other fails the comparisons below.
    const OriginalPatch expected;
    EXPECT_EQ (got.tempo, 120.0);
    // Zero stands for no limit of its own: the default of the voices parameter is shown as "all"
    // in the value text test.
    EXPECT_EQ (got.voices, 0);
    EXPECT_EQ (got.osc1WaveB, expected.osc1WaveB);
    // The parameters hold normalised floats, so a default comes back through a conversion with a
    // small rounding error, hence a tolerance instead of equality.
    for (auto [a, b] : { std::pair { got.velocity, expected.velocity },
                         { got.glideTime, expected.glideTime },
                         { got.chorusTime, expected.chorusTime },
                         { got.chorusRate, expected.chorusRate },
                         { got.lfoRate, expected.lfoRate },
                         { got.cutoff, expected.cutoff },
                         { got.ampEnvelope.attack, expected.ampEnvelope.attack },
                         { got.filterEnvelope.release, expected.filterEnvelope.release },
                         { got.ampEnvelope.sustain, expected.ampEnvelope.sustain },
                         { got.volume, expected.volume } })
        EXPECT_NEAR (a, b, 2e-6);
}

TEST (PinecrestParameters, SyncDivisionLengthsInBeats)
{
    // Index 0 is "Off" and has no length. Index 20 is one beat, and 21 its triplet, 2/3 of a beat;
    // likewise index 3 is 64 * 2/3 = 128/3 beats. The last division is 39, so 40 and -1 check that
    // an index outside the table gives 0.
    for (const auto& [index, beats] : { std::pair { 0, 0.0 },
                                        { 1, 96.0 },
                                        { 20, 1.0 },
                                        { 21, 2.0 / 3.0 },
                                        { 31, 0.0625 },
                                        { 39, 3.75 },
                                        { 40, 0.0 },
                                        { -1, 0.0 },
                                        { 3, 128.0 / 3.0 },
                                        { 32, 1.25 } })
        EXPECT_NEAR (syncDivisionBeats (index), beats, 1e-12) << index;
}

TEST (PinecrestParameters, ValueTextsOfTheModelledEngine)
{
    PinecrestAudioProcessor p;
    // Takes a plain value, as a user would set it, through the parameter's own range and then its
    // text function, so range and text are checked together. The text is limited to 32 characters.
    const auto text = [&p] (const juce::String& id, float value) {
        auto& r = param (p, id);
        return r.getText (r.convertTo0to1 (value), 32);
    };
    // The edge cases matter most. Volume is "-inf dB" only at exactly 0, and the smallest step
    // above it already reads -18.2 dB. Times change from ms to s, and frequencies from Hz to kHz.
    // A depth of 0.004 rounds to zero but keeps its plus sign, while a glide bend of 0 has none.
    const std::tuple<juce::String, float, const char*> cases[] = {
        { ids::a3_volume, 0.0f, "-inf dB" },
        { ids::a3_volume, 0.000001f, "-18.2 dB" },
        { ids::a3_volume, 0.5f, "0.0 dB" },
        { ids::a3_volume, 1.0f, "18.0 dB" },
        { ids::a3_f_cut, 0.0f, "40.00 Hz" },
        { ids::a3_f_cut, 1.0f, "20.00 kHz" },
        { originalEnvelopeId (false, "att"), 0.0f, "1.0 ms" },
        { originalEnvelopeId (false, "att"), 0.5f, "1.19 s" },
        { ids::a3_lfo_att, 0.0f, "0.0 ms" },
        { originalEnvelopeId (true, "fade"), 0.5f, "0.00" },
        { originalEnvelopeId (true, "fade"), 1.0f, "+10.00" },
        { originalEnvelopeId (true, "fade"), 0.0f, "-10.00" },
        { ids::a3_f_depth, 0.25f, "+25 %" },
        { ids::a3_f_depth, -0.5f, "-50 %" },
        { ids::a3_f_depth, 0.004f, "+0 %" },
        { ids::a3_glide_bend, 12.0f, "+12 st" },
        { ids::a3_glide_bend, -12.0f, "-12 st" },
        { ids::a3_glide_bend, 0.0f, "0 st" },
        { originalMixId (0), 0.5f, "B 50 %" },
        { ids::a3_balance, 0.25f, "Osc 2 25 %" },
        { ids::a3_velocity, 0.4987575f, "73 %" },
        { originalEnvelopeId (false, "sus"), 0.5f, "27 %" },
        { ids::a3_ch_rate, 0.5025262f, "0.50 Hz" },
        { ids::a3_lfo_rate, 1.0f, "32.00 Hz" },
        { ids::a3_ch_time, 0.7335493f, "2.00 ms" },
    };
    for (const auto& [id, value, expected] : cases)
        EXPECT_EQ (text (id, value), expected) << id << " at " << value;
    // getDefaultValue is already normalised, so it goes straight to getText without the conversion
    // that the helper above makes.
    EXPECT_EQ (param (p, ids::a3_voices).getText (param (p, ids::a3_voices).getDefaultValue(), 32), "all");
}

// The two engines' lists look alike but are not interchangeable: an index carried from one to the
// other can select a different entry.
TEST (PinecrestParameters, LookAlikeListsOfTheTwoEnginesDiffer)
{
    EXPECT_EQ (getModSourceNames()[1], "Note played(log)");
    // This list holds C strings, so STREQ compares the characters; EXPECT_EQ would compare two
    // pointers.
    EXPECT_STREQ (a3MatrixSourceNames[1], "Note played(lin)");
    EXPECT_EQ (getOscWaveChoices().size(), 32);
    EXPECT_EQ (getOscWaveChoices()[5], "Table");
    // "Spectra1" is index 11 here but 26 in the modelled engine's list, so waves must be matched
    // by name and not by number.
    EXPECT_EQ (getOscWaveChoices()[11], "Spectra1");
    EXPECT_STREQ (a3WaveNames[26], "Spectra1");
    EXPECT_STREQ (a3FilterTypeNames[4], "HP12");
    // Names and beat lengths share one index, so both need the same number of entries.
    EXPECT_EQ (getSyncNames().size(), numSyncDivisions);
    EXPECT_EQ (getModDestNames().size(), 22);
}
