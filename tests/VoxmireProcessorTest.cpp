// The Voxmire processor: its buses and parameters, the modulator against the
// auto mode, what it publishes, its state (round trip, palette, curves) and
// the states that must change nothing.

#include "SignalTestSupport.h"
#include "VoxmireTestRig.h"

#include <limits>

using namespace VoxmireTest;
using brvl_voxmire::VoxmireAudioProcessor;

// The table follows the order in which the processor lists its parameters, so moving, adding or
// renaming one fails here. Ranges and defaults are compared in plain units, not in the normalised
// 0 to 1.
TEST (VoxmireProcessor, ParametersBusesAndLayouts)
{
    VoxmireAudioProcessor p;
    struct Case
    {
        const char* id;
        float lo, hi, def;
    };
    const Case cases[] = { { "numBands", 1, 256, 133 },     { "attack", 1, 500, 10 },       { "release", 10, 2000, 120 },
                           { "bandOrder", 1, 4, 1 },        { "compression", 0, 1, 0 },     { "dryWet", 0, 1, 1 },
                           { "outputGain", 0, 24, 0 },      { "freqStart", 20, 2000, 80 },  { "freqEnd", 1000, 24000, 12000 },
                           { "normalize", 0, 1, 0 },        { "width", 0.1f, 4, 1 },        { "chromaticLock", 0, 1, 0 } };
    // The count is asserted first because the loop below indexes the list by the table's rows.
    ASSERT_EQ (p.getParameters().size(), 12);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[(int) i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->paramID, cases[i].id);
        EXPECT_FLOAT_EQ (param->getNormalisableRange().start, cases[i].lo) << cases[i].id;
        EXPECT_FLOAT_EQ (param->getNormalisableRange().end, cases[i].hi) << cases[i].id;
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), cases[i].def) << cases[i].id;
    }
    // Typed text reads as JUCE reads it: the leading number ("10 ms" is 10),
    // 0 for "" or a word (the range's start), an infinity as the range's end;
    // only a typed "nan" keeps the value it had.
    auto* attack = p.apvts.getParameter ("attack");
    // getValueForText returns a value without setting it, so the parameter stays at 42 for the
    // whole loop, and that is what "nan" must give back.
    setParam (p, "attack", 42.0f);
    const std::pair<const char*, float> typed[] = { { "nan", 42.0f }, { "10 ms", 10.0f }, { "250", 250.0f },
                                                    { "", 1.0f },     { "abc", 1.0f },     { "inf", 500.0f } };
    for (const auto& [text, expected] : typed)
        EXPECT_NEAR (attack->convertFrom0to1 (attack->getValueForText (text)), expected, 0.05f) << text;

    EXPECT_EQ (p.getBusCount (true), 2);
    // The modulator bus exists but starts disabled, so a host has to switch it on.
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    auto layout = p.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout));
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout));
    // The stereo input is put back so that the mono output is the one thing left to refuse.
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout));
}

TEST (VoxmireProcessor, TheModulatorGatesTheCarrierAndTheAutoModeFollowsTheCarrier)
{
    // A 220 Hz saw between -0.5 and 0.5, rich in harmonics, so many bands have something to pass.
    const auto saw = [] (int j) { return 0.5f * (2.0f * std::fmod ((float) j * 220.0f / 48000.0f, 1.0f) - 1.0f); };
    // Integer division makes the gate: samples 0 to 4799 carry noise, 4800 to 9599 are silent, and
    // so on, 0.1 s each at 48 kHz.
    const auto gatedNoise = [] (int j) { return (j / 4800) % 2 == 0 ? 0.5f * noise (j) : 0.0f; };

    // A release shorter than the gaps, so that each gap falls silent.
    VoxmireAudioProcessor withVoice;
    setParam (withVoice, "release", 10.0f);
    prepare (withVoice, 2);
    const auto voiced = render (withVoice, 48000, 32, saw, gatedNoise);
    EXPECT_FALSE (withVoice.isAutoModeActive());
    // Open windows (0.1 s on, 0.1 s off) sound, closed ones fall silent.
    for (int w = 0; w < 8; ++w)
    {
        // The open stretch skips its first 1200 samples for the attack, and the closed one uses
        // the last 1200 of the gap, after the release. For w = 0 that is 1200 to 4800 against 8400
        // to 9600. Odd windows start in a gap, so they are measured but not compared.
        const size_t start = (size_t) w * 4800;
        const double open = rms (voiced.left, start + 1200, start + 4800);
        const double closed = rms (voiced.left, start + 4800 + 3600, start + 9600);
        if (w % 2 == 0)
            EXPECT_GT (open, 10.0 * closed) << w;
    }
    // The ratio alone would also hold for a nearly silent output, so the level gets a floor of its
    // own.
    EXPECT_GT (rms (voiced.left, 1200, 4800), 0.01);

    VoxmireAudioProcessor automatic;
    // With no modulator channels the carrier serves as its own voice.
    prepare (automatic, 0);
    const auto self = render (automatic, 9600, 32, saw);
    EXPECT_TRUE (automatic.isAutoModeActive());
    EXPECT_GT (rms (self.left, 4800, 9600), 0.01);

    // A mono modulator bus: its one channel is the voice.
    VoxmireAudioProcessor mono;
    setParam (mono, "release", 10.0f);
    prepare (mono, 1);
    const auto monoVoiced = render (mono, 9600, 32, saw, gatedNoise);
    EXPECT_FALSE (mono.isAutoModeActive());
    // The same stretches as the first window above: the sounding part against the last quarter of
    // the gap.
    EXPECT_GT (rms (monoVoiced.left, 1200, 4800), 10.0 * rms (monoVoiced.left, 8400, 9600));
}

TEST (VoxmireProcessor, MixGainMonoInputAndPublishedLevels)
{
    const auto tone = [] (int j) { return 0.3f * sine (440.0f, j); };
    // Dry/Wet 0: the carrier times the gain, while the bands keep running.
    VoxmireAudioProcessor dry;
    setParam (dry, "dryWet", 0.0f);
    setParam (dry, "outputGain", 6.0f);
    prepare (dry, 0);
    const auto out = render (dry, 4096, 32, tone);
    // 6 dB is a factor of about 1.995. The comparison starts at the first sample, so the dry path
    // may have neither a delay nor a gain ramp.
    const float g = std::pow (10.0f, 6.0f / 20.0f);
    for (int j = 0; j < 4096; ++j)
        ASSERT_FLOAT_EQ (out.left[(size_t) j], tone (j) * g) << j;
    // The search covers the 133 bands that play by default. The loudest must have its centre
    // within 5 % of the 440 Hz tone, that is within 22 Hz.
    float loudest = 0.0f;
    int loudestBand = -1;
    for (int i = 0; i < 133; ++i)
        if (dry.getBandLevel (i) > loudest)
            loudest = dry.getBandLevel (i), loudestBand = i;
    EXPECT_GT (loudest, 0.0f);
    EXPECT_NEAR (dry.getEngine().getCentre (loudestBand), 440.0f, 440.0f * 0.05f);
    // Bands past the count must publish zero, not a leftover level.
    for (int i = 133; i < 256; ++i)
        EXPECT_EQ (dry.getBandLevel (i), 0.0f);

    // A mono main input reaches both sides.
    VoxmireAudioProcessor mono;
    auto layout = mono.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    // The layout is set before prepare, so that the processor is prepared with the mono input in
    // place.
    ASSERT_TRUE (mono.setBusesLayout (layout));
    prepare (mono, 0);
    const auto both = render (mono, 4096, 32, tone);
    EXPECT_GT (rms (both.right, 2048, 4096), 0.005);
    // Both sides must match bit for bit, since they come from one channel.
    for (size_t j = 0; j < both.left.size(); ++j)
        ASSERT_EQ (both.left[j], both.right[j]);

    // A block of no samples leaves what was published.
    const float before = mono.getBandLevel (loudestBand);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    mono.processBlock (empty, midi);
    EXPECT_EQ (mono.getBandLevel (loudestBand), before);
}

TEST (VoxmireProcessor, LongBlocksSoundAsTheCardsShortOnes)
{
    const auto tone = [] (int j) { return 0.3f * sine (330.0f, j) + 0.1f * noise (j); };
    VoxmireAudioProcessor shortBlocks, longBlocks;
    // Each processor is prepared for the block length it will get: the same 8192 samples pass as
    // 256 blocks of 32 and as 2 blocks of 4096.
    for (auto* p : { &shortBlocks, &longBlocks })
        prepare (*p, 0, 48000.0, p == &shortBlocks ? 32 : 4096);
    const auto a = render (shortBlocks, 8192, 32, tone);
    const auto b = render (longBlocks, 8192, 4096, tone);
    // Normalisation is off, so only where the blocks end may differ: nothing.
    for (size_t j = 0; j < a.left.size(); ++j)
        ASSERT_EQ (a.left[j], b.left[j]) << j;
}

// The volume curve weighs every band as each sample is made, not once a
// block: an edit made between two samples of a long block is heard from the
// next sample on. Halving every point halves the wet output exactly (Dry/Wet
// 1, no compression), against a twin left alone.
TEST (VoxmireProcessor, AVolumeCurveEditWithinABlockIsHeardFromTheNextSample)
{
    // The hook runs as a sample is about to be made and gets its index within the block. That lets
    // the test change the curve in the middle of processBlock on a single thread, at an exact
    // place. An index of -1 matches no sample, so the hook does nothing until it is armed.
    struct EditedWithin final : VoxmireAudioProcessor
    {
        int at = -1;
        void sampleStarting (int index) noexcept override
        {
            if (index == at)
                for (int i = 0; i < 256; ++i)
                    setBandVolume (i, 0.5f);
        }
    };
    const auto tone = [] (int j) { return 0.5f * sine (440.0f, j) + 0.2f * noise (j); };
    EditedWithin edited;
    VoxmireAudioProcessor twin;
    // The cast gives both pointers one type, which the braced list needs. The 4800 samples of
    // warm-up bring both processors to the same running state before the edit.
    for (auto* p : { static_cast<VoxmireAudioProcessor*> (&edited), &twin })
    {
        prepare (*p, 0, 48000.0, 4096);
        render (*p, 4800, 32, tone);
    }
    constexpr int editAt = 1000;
    edited.at = editAt;
    // The tone goes on from sample 4800, where the warm-up ended, so its phase doesn't jump. All
    // 4096 samples go through as one block, with the edit at index 1000 inside it.
    const auto a = render (edited, 4096, 4096, [&] (int j) { return tone (4800 + j); });
    const auto b = render (twin, 4096, 4096, [&] (int j) { return tone (4800 + j); });
    for (int j = 0; j < editAt; ++j)
        ASSERT_EQ (a.left[(size_t) j], b.left[(size_t) j]) << j;
    for (int j = editAt; j < 4096; ++j)
    {
        // A silent sample would satisfy the halving check without proving anything, so the twin
        // must be sounding.
        ASSERT_NE (b.left[(size_t) j], 0.0f) << j;
        // Scaling by 0.5 changes just the exponent of a float, so an exact comparison is fair
        // here.
        ASSERT_EQ (a.left[(size_t) j], 0.5f * b.left[(size_t) j]) << j;
        ASSERT_EQ (a.right[(size_t) j], 0.5f * b.right[(size_t) j]) << j;
    }
}

//==============================================================================
namespace
{
void customise (VoxmireAudioProcessor& p)
{
    setParam (p, "numBands", 64.0f);
    setParam (p, "attack", 3.3f);
    setParam (p, "width", 0.77f);
    setParam (p, "compression", 0.4f);
    for (int i = 0; i < 256; ++i)
    {
        p.setBandWidth (i, 0.003f * (float) i);
        p.setBandVolume (i, 1.5f - 0.005f * (float) i); // past 1.2 is stored as it is
    }
    p.apvts.state.setProperty ("bandVolumeMode", true, nullptr);
}

// Width and volume alternate, so even places hold widths and odd ones volumes; the test of
// unreadable states relies on that order.
std::vector<float> curvesOf (VoxmireAudioProcessor& p)
{
    std::vector<float> v;
    for (int i = 0; i < 256; ++i)
    {
        v.push_back (p.getBandWidth (i));
        v.push_back (p.getBandVolume (i));
    }
    return v;
}

// Takes the normalised values in the processor's own order, which lets two snapshots be compared
// as a whole.
std::vector<float> paramsOf (VoxmireAudioProcessor& p)
{
    std::vector<float> v;
    for (auto* param : p.getParameters())
        v.push_back (param->getValue());
    return v;
}
} // namespace

TEST (VoxmireProcessor, StateRoundTripsBitExactAndPlaysTheSame)
{
    VoxmireAudioProcessor a, b;
    customise (a);
    const auto saved = stateOf (a);
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    // Saving the restored processor must give the same bytes, which covers whatever the state
    // holds beyond the values checked one by one.
    EXPECT_EQ (stateOf (b), saved);
    EXPECT_EQ (curvesOf (b), curvesOf (a));
    EXPECT_TRUE ((bool) b.apvts.state.getProperty ("bandVolumeMode"));

    const auto tone = [] (int j) { return 0.3f * sine (500.0f, j) + 0.2f * noise (j); };
    // Both are prepared after the restore, so they start from the same fresh audio state and any
    // difference in sound comes from the settings.
    prepare (a, 0);
    prepare (b, 0);
    const auto x = render (a, 4096, 32, tone), y = render (b, 4096, 32, tone);
    EXPECT_EQ (x.left, y.left);
    // Two silent outputs would also be equal, so the tone must be heard.
    EXPECT_GT (rms (x.left, 2048, 4096), 1e-4);

    // What the state holds, in the system's own words.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    EXPECT_EQ (xml->getIntAttribute ("paletteIndex"), 2); // never chosen: 2
    auto* widths = xml->getChildByName ("BandwidthCurve");
    auto* volumes = xml->getChildByName ("BandVolumeCurve");
    ASSERT_TRUE (widths != nullptr && volumes != nullptr);
    // All 256 points are stored although 64 bands are in use, so raising the count later brings
    // back the saved curve.
    EXPECT_EQ (widths->getNumAttributes(), 256);
    // The attribute is read as a double and narrowed, and it must land on the same float that was
    // set.
    EXPECT_EQ ((float) widths->getDoubleAttribute ("b100"), 0.003f * 100.0f);
    // 1.5 has an exact binary form, so this one can be compared as a double. It also shows that a
    // volume above 1.2 isn't clamped on its way into the state.
    EXPECT_EQ (volumes->getDoubleAttribute ("v0"), (double) 1.5f);
}

TEST (VoxmireProcessor, StateRulesForPaletteRootsAndCurves)
{
    VoxmireAudioProcessor p;
    customise (p);
    // Each stateOf result lives until the end of the full expression, so the pointer stays valid
    // while the XML is parsed. The two calls agree in size because nothing changes between them.
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (p).getData(), (int) stateOf (p).getSize());
    ASSERT_NE (xml, nullptr);

    // A palette index of 0 is kept as it is by the next save.
    xml->setAttribute ("paletteIndex", 0);
    VoxmireAudioProcessor q;
    auto block = binaryOf (*xml);
    q.setStateInformation (block.getData(), (int) block.getSize());
    auto again = juce::AudioProcessor::getXmlFromBinary (stateOf (q).getData(), (int) stateOf (q).getSize());
    // The fallback of -1 tells a missing attribute from a stored 0. The raw 0 survives the save,
    // while paletteIndexOf reads it as palette 1.
    EXPECT_EQ (again->getIntAttribute ("paletteIndex", -1), 0);
    EXPECT_EQ (brvl_voxmire::paletteIndexOf (q.apvts.state), 1);

    // Another root is taken; without curve children the curves stay; a missing point takes its default.
    juce::XmlElement other ("SomethingElse");
    auto* param = other.createNewChildElement ("PARAM");
    param->setAttribute ("id", "attack");
    param->setAttribute ("value", 77.0);
    // The curve has every point but b7. Before the load that point is 0.021 in q and its
    // neighbours are set to 0.25, so the 0.5 expected below can come only from the default.
    auto* widths = other.createNewChildElement ("BandwidthCurve");
    for (int i = 0; i < 256; ++i)
        if (i != 7)
            widths->setAttribute ("b" + juce::String (i), 0.25);
    const auto volumesBefore = q.getBandVolume (3);
    block = binaryOf (other);
    q.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (paramValue (q, "attack"), 77.0f, 0.05f);
    EXPECT_NEAR (paramValue (q, "numBands"), 133.0f, 1e-6f); // left out: its default, as replaceState gives it
    EXPECT_EQ (q.getBandWidth (6), 0.25f);
    EXPECT_EQ (q.getBandWidth (7), 0.5f);
    // There is no volume curve child in this state, so the volumes keep what the earlier load gave
    // them. A missing curve is left alone, while a missing point inside a curve is reset.
    EXPECT_EQ (q.getBandVolume (3), volumesBefore);
}

// Each of these leaves every parameter and curve point as it was, and the
// processor plays finite sound after it.
TEST (VoxmireProcessor, HostileStatesChangeNothingTheyCannotRead)
{
    // Makes a valid customised state with one value replaced by the given text. The flag picks the
    // parameters; otherwise the first letter picks the curve, "b" for widths and anything else for
    // volumes.
    const auto withText = [] (const juce::String& attribute, const juce::String& text, bool param) {
        VoxmireAudioProcessor source;
        customise (source);
        auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (source).getData(), (int) stateOf (source).getSize());
        if (param)
        {
            for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
                if (child->getStringAttribute ("id") == attribute)
                    child->setAttribute ("value", text);
        }
        else
        {
            xml->getChildByName (attribute.startsWith ("b") ? "BandwidthCurve" : "BandVolumeCurve")
                ->setAttribute (attribute, text);
        }
        return binaryOf (*xml);
    };
    juce::MemoryBlock deep;
    {
        const auto text = juce::String::repeatedString ("<a>", 100000);
        // The block is built by hand in the form getXmlFromBinary accepts: a tag, a length and the
        // text with its closing zero. That way the deep nesting gets past the header check. The
        // stream's scope ends before the block is used, which leaves it at its final size.
        juce::MemoryOutputStream out (deep, false);
        out.write ("VC2!", 4);
        out.writeInt (text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    }
    juce::MemoryBlock huge (50 << 20, true);
    // The length field claims far more than the three bytes that follow it, so a reader must go by
    // the real size of 11.
    juce::MemoryBlock garbage ("VC2!\x7f\x7f\x7f\x7fxyz", 11);

    struct Case
    {
        // The names do more than label failures: the checks below look for "width", "volume" and
        // the exact "nan parameter" in them to choose what to expect, so renaming a case changes
        // its test.
        const char* name;
        juce::MemoryBlock data;
        const char* changedParam; // a parameter the state does set (-) or null
    };
    const Case cases[] = {
        { "nan width point", withText ("b5", "nan", false), "numBands" },
        { "inf volume point", withText ("v9", "-inf", false), "numBands" },
        { "nan parameter", withText ("attack", "nan", true), "numBands" },
        { "100000 deep", deep, nullptr },
        { "50 MB", huge, nullptr },
        { "not binary XML", garbage, nullptr },
    };
    for (const auto& c : cases)
    {
        VoxmireAudioProcessor p;
        // None of these start values equals what customise writes: attack is 12.5 against 3.3, the
        // band count 20 against 64. Each result therefore shows whether it came from the state or
        // was kept.
        setParam (p, "attack", 12.5f);
        setParam (p, "numBands", 20.0f);
        for (int i = 0; i < 256; ++i)
        {
            p.setBandWidth (i, 0.7f);
            p.setBandVolume (i, 0.9f);
        }
        const auto params = paramsOf (p);
        p.setStateInformation (c.data.getData(), (int) c.data.getSize());
        const auto after = curvesOf (p);
        if (c.changedParam != nullptr)
        {
            // The rest of the state was read; the bad value alone kept the old one.
            EXPECT_NEAR (paramValue (p, c.changedParam), 64.0f, 1e-6f) << c.name;
            EXPECT_NEAR (paramValue (p, "attack"), juce::String (c.name) == "nan parameter" ? 12.5f : 3.3f, 0.05f)
                << c.name;
            // In the damaged width case band 5 keeps 0.7. In the other two readable cases it takes
            // the state's 0.015.
            EXPECT_EQ (p.getBandWidth (5), juce::String (c.name).contains ("width") ? 0.7f : 0.003f * 5.0f) << c.name;
            EXPECT_EQ (p.getBandVolume (9), juce::String (c.name).contains ("volume") ? 0.9f : 1.5f - 0.005f * 9.0f)
                << c.name;
        }
        else
        {
            // An unreadable state is all or nothing: every parameter and every point must be as
            // before.
            EXPECT_EQ (paramsOf (p), params) << c.name;
            for (size_t i = 0; i < after.size(); ++i)
                ASSERT_EQ (after[i], i % 2 == 0 ? 0.7f : 0.9f) << c.name;
        }
        for (float v : after)
            ASSERT_TRUE (std::isfinite (v)) << c.name;
        // Playing comes last, so a bad value that got past the checks above would still show in
        // the sound.
        prepare (p, 0);
        const auto out = render (p, 2048, 32, [] (int j) { return 0.3f * sine (440.0f, j); });
        for (float v : out.left)
            ASSERT_TRUE (std::isfinite (v)) << c.name;
        // Zeros are finite too, so the output must also have some level.
        EXPECT_GT (rms (out.left, 1024, 2048), 1e-5) << c.name;
    }
}

TEST (VoxmireProcessor, EveryRestorePostsTheRefreshAfterIt)
{
    VoxmireAudioProcessor p;
    // The callback counts its runs. It is posted to the message queue, so the count moves when the
    // test dispatches the queue and not inside setStateInformation.
    int refreshes = 0;
    p.setOnStateRestored ([&refreshes] { ++refreshes; });
    const auto saved = stateOf (p);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.setStateInformation ("junk", 4); // unread: nothing posted
    EXPECT_EQ (refreshes, 0);          // posted, not run on the restoring thread
    dispatchPending();
    // Two restores give two refreshes: they aren't merged into one, and the unread block adds
    // none.
    EXPECT_EQ (refreshes, 2);
    // With the callback cleared, a later restore must still work and the count must stay at 2.
    p.setOnStateRestored ({});
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    dispatchPending();
    EXPECT_EQ (refreshes, 2);
}

//==============================================================================
// One band at 1 kHz (spacing ratio 2), a steady voice at its centre and a
// carrier tone: the tone leaves at C |H(f)|^m x knee (4 A a) x s_gain x v,
// with the band's Q, analysis and synthesis gains from its shape, width and
// order, H the constant-peak band-pass, and the compressor (ratio 20, -12 dB,
// +10 dB make-up) after it.
TEST (VoxmireSound, OneBandGatesTheCarrierByItsGainsAndShape)
{
    struct Case
    {
        float curve, width;
        int order;
        float volume, voice;
        double carrierHz;
        float carrier, compression;
    };
    // The rows vary the curve, width, order, volume, voice level and carrier frequency around one
    // plain setting. With curve 0.5, width 1 and order 1, a voice of 0.1 gives a gate of about
    // 0.34 and a voice of 0.5 about 1.68, so the last two rows reach the knee at 0.8.
    const Case cases[] = {
        { 0.5f, 1.0f, 1, 1.0f, 0.1f, 1000.0, 0.1f, 0.0f },  { 0.5f, 1.0f, 1, 1.0f, 0.1f, 1500.0, 0.1f, 0.0f },
        { 0.5f, 1.0f, 1, 0.5f, 0.2f, 1000.0, 0.1f, 0.0f },  { 0.0f, 1.0f, 1, 1.0f, 0.1f, 800.0, 0.1f, 0.0f },
        { 1.0f, 2.5f, 1, 1.0f, 0.05f, 1200.0, 0.1f, 0.0f }, { 0.5f, 1.0f, 3, 1.0f, 0.1f, 1000.0, 0.1f, 0.0f },
        { 0.5f, 0.5f, 2, 1.2f, 0.1f, 1100.0, 0.1f, 0.0f },  { 0.5f, 1.0f, 1, 1.0f, 0.5f, 1000.0, 0.1f, 0.0f }, // the knee
        { 0.5f, 1.0f, 1, 1.0f, 0.5f, 1000.0, 0.5f, 1.0f },  // compressed
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        VoxmireAudioProcessor p;
        setParam (p, "numBands", 1.0f);
        setParam (p, "freqStart", 1000.0f);
        // A fast attack and the longest release hold the band's follower close to the peak of the
        // voice's sine, which is why the formula below can use the voice's amplitude as it stands.
        setParam (p, "attack", 1.0f);
        setParam (p, "release", 2000.0f);
        setParam (p, "width", c.width);
        setParam (p, "bandOrder", (float) c.order);
        setParam (p, "compression", c.compression);
        p.setBandWidth (0, c.curve);
        p.setBandVolume (0, c.volume);
        prepare (p, 1);
        const auto out = render (
            p, 48000, 32, [&] (int j) { return c.carrier * (float) std::sin (juce::MathConstants<double>::twoPi * c.carrierHz * j / rate); },
            [&] (int j) { return c.voice * sine (1000.0f, j); });

        // The curve point sets the shape factor s: 0 gives 2, 0.5 gives 1.25 and 1 gives 0.5. The
        // width is read back from the parameter so that the formula uses the value the processor
        // holds.
        const double s = 2.0 - 1.5 * c.curve, w = paramValue (p, "width");
        // The band reaches a factor of the square root of 2 to each side of its centre, a relative
        // width of about 0.707. At s = 1.25 and width 1 that makes q about 1.414, and a larger
        // width lowers it.
        const double q = std::max (0.1, (s / 1.25) / (std::sqrt (2.0) - 1.0 / std::sqrt (2.0)) / std::max (w, 0.05));
        const double n = 2.0 * s / q;
        // For the plain setting n is about 1.77, which gives an analysis gain of 0.84 and a
        // synthesis gain of 1.96. At the centre a carrier of 0.1 then leaves at about 0.1 x 0.336
        // x 1.96 = 0.066.
        const double analysis = std::sqrt (s) * std::sqrt ((double) c.order) / std::sqrt (n), synthesis = 3.0 / std::pow (n, 0.75);
        double gate = 4.0 * c.voice * analysis;
        // Above 0.8 the gate bends smoothly towards 1, so 1.68 comes out just under 1.
        if (gate > 0.8)
            gate = 0.8 + 0.2 * std::tanh ((gate - 0.8) / 0.2);
        const double omega = juce::MathConstants<double>::twoPi * 1000.0 / rate, alpha = std::sin (omega) / (2.0 * q);
        // z1 is the one-sample delay at the carrier's frequency. Putting it into the band-pass
        // formula gives the gain for that tone, which is 1 at the centre.
        const std::complex<double> z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * c.carrierHz / rate);
        const double section = std::abs (alpha * (1.0 - z1 * z1) / (1.0 + alpha - 2.0 * std::cos (omega) * z1 + (1.0 - alpha) * z1 * z1));
        // A higher order runs the same section several times in a row, so its gain is raised to
        // that power.
        double expected = c.carrier * std::pow (section, c.order) * gate * synthesis * c.volume;
        if (c.compression > 0.001f)
        {
            // The compressor's follower (5 ms up, 100 ms down) on the wet
            // tone's size, and the tone it leaves.
            const double up = std::exp (-1.0 / (0.005 * rate)), down = std::exp (-1.0 / (0.1 * rate));
            const double ratio = 1.0 + 19.0 * c.compression, makeUp = std::pow (10.0, 10.0 * c.compression / 20.0);
            std::vector<float> compressed (48000);
            double e = 0.0;
            for (int j = 0; j < 48000; ++j)
            {
                const double wet = expected * std::sin (juce::MathConstants<double>::twoPi * c.carrierHz * j / rate);
                const double a = std::abs (wet) > e ? up : down;
                e = a * e + (1.0 - a) * std::abs (wet);
                // The threshold is 0.25, about -12 dB, so 4e is the level relative to it. At e =
                // 0.5 the level is 6.02 dB over; a ratio of 20 takes away 95 % of that, which
                // leaves a gain of about 0.52.
                const double gain = e <= 0.25 ? 1.0 : std::pow (10.0, -(1.0 - 1.0 / ratio) * 20.0 * std::log10 (4.0 * e) / 20.0);
                compressed[(size_t) j] = (float) (wet * gain * makeUp);
            }
            // The follower ripples within each cycle, so the gain isn't constant. The modelled
            // tone is therefore measured in the same way, and over the same second half, as the
            // real output.
            expected = brimvale::test::toneAmplitude (std::vector<float> (compressed.begin() + 24000, compressed.end()), c.carrierHz, rate);
        }
        // The first half second is dropped so that the filters and followers have settled before
        // the level is measured.
        const std::vector<float> held (out.left.begin() + 24000, out.left.end());
        // The tolerance is relative, 2 % of the expected level, so quiet and loud rows are held to
        // the same standard.
        EXPECT_NEAR (brimvale::test::toneAmplitude (held, c.carrierHz, rate), expected, 0.02 * expected)
            << "curve " << c.curve << " width " << c.width << " order " << c.order << " volume " << c.volume << " voice "
            << c.voice << " at " << c.carrierHz << " Hz, compression " << c.compression;
    }
}
