// Binsqueeze's parameters and saved state: the layout and its texts, the
// curve operations, bit-exact round trips at every size, and hostile states
// that neither crash nor allocate without bound and leave a finite sound.

#include "BinsqueezeTestRig.h"
#include "engine/PatchFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

using namespace BinsqueezeTest;

namespace
{
// The buffer holds the largest curve, 4097 bins at size 8192. At smaller sizes the tail past the
// last bin reads -45 dB, so whole vectors compare equal without knowing the size: at 2048, indices
// 1025 to 4096 are that filler.
std::vector<float> curveOf (BinsqueezeAudioProcessor& p)
{
    std::vector<float> curve (4097);
    p.copyCurve (curve.data(), 4097);
    return curve;
}

// Binary XML around a text as it stands, without asking any parser first.
juce::MemoryBlock binaryOf (const juce::String& xmlText)
{
    // The layout is a four-byte marker, a four-byte length and then the text, so the text starts
    // at byte 8. The lying-length case below cuts at that offset.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    // The extra byte is the terminating zero, which toRawUTF8 supplies and the length counts:
    // "<STATE/>" is 8 characters and is written as 9.
    const auto bytes = xmlText.getNumBytesAsUTF8() + 1;
    out.writeInt ((int) bytes);
    out.write (xmlText.toRawUTF8(), bytes);
    return out.getMemoryBlock();
}

// MemoryBlock's own base64 form starts with the byte count and a dot, so 1025 floats begin with
// "4100.". The hostile cases forge that count. The floats go in as raw bytes, which lets an equal
// text stand for bit-equal values.
juce::String curveText (const std::vector<float>& values)
{
    juce::MemoryBlock bytes (values.data(), values.size() * sizeof (float));
    return bytes.toBase64Encoding();
}

// What the processor plays from: every parameter value and the curve.
std::vector<float> soundOf (BinsqueezeAudioProcessor& p)
{
    // Normalised parameter values follow the 4097 curve floats in one vector, so a single exact
    // comparison covers both. A NaN in it fails that comparison, since NaN does not equal itself.
    std::vector<float> sound = curveOf (p);
    for (auto* parameter : p.getParameters())
        sound.push_back (parameter->getValue());
    return sound;
}

juce::String stateText (BinsqueezeAudioProcessor& p)
{
    const auto block = stateOf (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    // Bytes that don't parse come back as an empty string, which the caller's parseXML then turns
    // into a null pointer to assert on.
    return xml == nullptr ? juce::String() : xml->toString();
}
} // namespace

TEST (BinsqueezeParameters, LayoutAndTexts)
{
    BinsqueezeAudioProcessor p;
    juce::StringArray ids;
    for (auto* parameter : p.getParameters())
        ids.add (dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID);
    // One joined string pins the order as well as the names; a parameter added, dropped or moved
    // fails here.
    EXPECT_EQ (ids.joinIntoString (","),
               "gain,mix,fftSize,overlap,attack,release,mode,delta,downOffset,downRatio,downKnee,downAmount,"
               "upOffset,upRatio,upKnee,upAmount,scMorph,morphAmount,morphClarity,curveShift,visSmooth,scLink,"
               "stereoLink");
    // getText expects a 0 to 1 value, so the plain value goes through the parameter's own range
    // first, and a wrong range shows up as a wrong text.
    const auto text = [&] (const char* id, float plain) {
        auto* parameter = p.getValueTreeState().getParameter (id);
        return parameter->getText (parameter->convertTo0to1 (plain), 32);
    };
    // The two choice parameters take an index here: fftSize 4 is 512 x 2^4 = 8192, and overlap 0
    // is the smallest, 2x. A ratio of 1.004 reads as "off" although it is slightly above 1.
    const std::vector<std::tuple<const char*, float, const char*>> texts {
        { "downRatio", 1.004f, "off" },    { "downRatio", 4.0f, "4.00 : 1" }, { "upRatio", 12.34f, "12.3 : 1" },
        { "attack", 5.0f, "5.00 ms" },     { "release", 60.0f, "60.0 ms" },   { "mix", 0.5f, "50 %" },
        { "gain", -3.0f, "-3.0 dB" },      { "morphAmount", 1.5f, "1.50 x" }, { "morphClarity", 0.25f, "0.250" },
        { "curveShift", 10.0f, "10.0 %" }, { "fftSize", 4.0f, "8192" },       { "overlap", 0.0f, "2x" },
    };
    for (auto& [id, plain, expected] : texts)
        EXPECT_EQ (text (id, plain), expected) << id << " " << plain;

    // Clarity runs the other way: the bottom is 0.5, the top 0.01.
    auto* clarity = p.getValueTreeState().getParameter ("morphClarity");
    EXPECT_FLOAT_EQ (clarity->convertFrom0to1 (0.0f), 0.5f);
    EXPECT_FLOAT_EQ (clarity->convertFrom0to1 (1.0f), 0.01f);
    EXPECT_EQ (p.getName(), "Binsqueeze");
    // The latency is already reported before prepareToPlay has run.
    EXPECT_EQ (p.getLatencySamples(), 2048);
}

// The buses: a stereo "Input" and "Output", enabled, and a stereo
// "Sidechain", off. A layout is taken when the main output is mono or stereo,
// the main input the same, and a side bus, if any, off, mono or stereo.
TEST (BinsqueezeBuses, DeclaresItsThreeBusesAndTakesMatchingLayouts)
{
    BinsqueezeAudioProcessor p;
    // These counts are asserted because the loop below dereferences getBus without a null check.
    ASSERT_EQ (p.getBusCount (true), 2);
    ASSERT_EQ (p.getBusCount (false), 1);
    const struct
    {
        bool input;
        int index;
        const char* name;
        bool enabled;
    } buses[] = { { true, 0, "Input", true }, { false, 0, "Output", true }, { true, 1, "Sidechain", false } };
    for (const auto& b : buses)
    {
        const auto* bus = p.getBus (b.input, b.index);
        EXPECT_EQ (bus->getName(), b.name);
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo()) << b.name;
        EXPECT_EQ (bus->isEnabled(), b.enabled) << b.name;
    }

    using Set = juce::AudioChannelSet;
    const struct
    {
        Set in, out;
        // Set::disabled() is a side bus that is present with no channels, while nullopt leaves the
        // bus out of the layout altogether. Both must be accepted beside matching main buses.
        std::optional<Set> side; // absent: a layout of the main buses alone
        bool accepted;
    } cases[] = {
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), std::nullopt, true },
        { Set::stereo(), Set::mono(), Set::disabled(), false },
        { Set::mono(), Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::stereo(), Set::disabled(), false },
        { Set::quadraphonic(), Set::quadraphonic(), Set::disabled(), false },
        { Set::stereo(), Set::stereo(), Set::createLCR(), false },
        { Set::stereo(), Set::stereo(), Set::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        if (c.side)
            layout.inputBuses.add (*c.side);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " / " << c.out.getDescription() << " / "
            << (c.side ? c.side->getDescription() : juce::String ("no side bus"));
        // checkBusesLayoutSupported also demands the processor's own number of buses, so it would
        // refuse the mono layout without a side bus that isBusesLayoutSupported accepts.
        if (c.side)
            EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (BinsqueezeCurve, RampsTiltAndShift)
{
    BinsqueezeAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    // The ends are given high to low, and each level must stay with its own bin: bin 7 is two
    // fifths of the way from 5 to 10, so -40 + 0.4 x 20 = -32. Bin 4 lies outside and keeps the
    // default.
    p.setCurveRamp (10, 5, -20.0f, -40.0f);
    auto curve = curveOf (p);
    EXPECT_FLOAT_EQ (curve[5], -40.0f);
    EXPECT_FLOAT_EQ (curve[10], -20.0f);
    EXPECT_FLOAT_EQ (curve[7], -32.0f);
    EXPECT_FLOAT_EQ (curve[4], -45.0f);
    // A ramp over one bin has no width to interpolate across, and the first level wins. Other
    // tests rely on this to set single bins.
    p.setCurveRamp (7, 7, -20.0f, -40.0f);
    EXPECT_FLOAT_EQ (curveOf (p)[7], -20.0f);
    p.setCurveRamp (-50, 5000, 30.0f, -300.0f); // bins and levels held in range
    curve = curveOf (p);
    EXPECT_FLOAT_EQ (curve[0], 0.0f);
    EXPECT_FLOAT_EQ (curve[1024], -100.0f);

    p.setCurveFlat (-45.0f);
    p.tiltCurve (1.5f);
    curve = curveOf (p);
    // The tilt is 1.5 dB per octave around 1 kHz. Bin 0 is 0 Hz, where the logarithm has no finite
    // value, so it is treated as 20 Hz: log2(20 / 1000) = -5.644 octaves, times 1.5.
    EXPECT_NEAR (curve[0] + 45.0f, std::log2 (0.02f) * 1.5f, 1.0e-4f); // -8.466 dB below 20 Hz
    EXPECT_LT (curve[10], -45.0f);                                     // 234 Hz
    EXPECT_GT (curve[100], -45.0f);                                    // 2344 Hz

    setPlain (p, "curveShift", 10.0f);
    // The shift comes out in whole bins of the current size, which has 1025 here.
    EXPECT_EQ (p.getCurveShiftBins(), 102);
    setPlain (p, "curveShift", 50.0f);
    EXPECT_EQ (p.getCurveShiftBins(), 512);
}

TEST (BinsqueezeState, AFreshSaveHoldsTheDefaultCurveAndReadsBackBitExact)
{
    BinsqueezeAudioProcessor p;
    const auto xml = stateText (p);
    auto parsed = juce::parseXML (xml);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getTagName(), "STATE");
    EXPECT_EQ (parsed->getStringAttribute ("lightMode"), "0");
    auto* curve = parsed->getChildByName ("CURVE");
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->getIntAttribute ("numBins"), 1025);
    EXPECT_EQ (curve->getStringAttribute ("data"), curveText (std::vector<float> (1025, -45.0f)));

    // A changed processor at each size round-trips to the byte.
    for (int size : { 512, 2048, 8192 })
    {
        BinsqueezeAudioProcessor a;
        // The parameter holds the size's index, so 512, 2048 and 8192 give 0, 2 and 4.
        setPlain (a, "fftSize", (float) juce::roundToInt (std::log2 (size / 512)));
        setPlain (a, "downKnee", 12.5f);
        // The size must be applied before the ramp, because getNumBins on the next line has to
        // count the new size's bins, 4097 at 8192.
        a.applyFftConfig (size, 4);
        a.setCurveRamp (3, a.getNumBins() - 1, -2.5f, -97.0f);
        a.setLightMode (true);
        const auto saved = stateOf (a);
        BinsqueezeAudioProcessor b;
        // The receiver starts at 2048, so restoring 512 or 8192 also has to change its size.
        b.prepareToPlay (48000.0, 32);
        b.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (stateOf (b), saved) << size;
        EXPECT_TRUE (b.isLightMode());
        EXPECT_EQ (b.getPalette().backgroundColour, juce::Colour (0xFFFBFCFD));
    }
}

TEST (BinsqueezeState, AStateSavedAt8192AppliesItsSizeAtOnceAndKeepsAllItsCurve)
{
    BinsqueezeAudioProcessor a;
    setPlain (a, "fftSize", 4.0f);
    a.applyFftConfig (8192, 4);
    // 7919 shares no factor with 4097, so the remainders visit 0 to 4096 once each and no two bins
    // get the same step. Neighbours lie far apart (bin 0 at 0 dB, bin 1 near -93.3 dB), so a curve
    // squeezed through 1025 bins on the way could not come back equal, as a smooth ramp nearly
    // would.
    for (int i = 0; i < 4097; ++i)
        a.setCurveRamp (i, i, -100.0f * (float) ((i * 7919) % 4097) / 4096.0f, 0.0f);
    const auto saved = stateOf (a);

    BinsqueezeAudioProcessor b; // running at 2048, no messages pumped
    b.prepareToPlay (48000.0, 32);
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (b.getFftSize(), 8192);
    EXPECT_EQ (b.getNumBins(), 4097);
    EXPECT_EQ (b.getLatencySamples(), 8192);
    EXPECT_EQ (curveOf (b), curveOf (a));
}

TEST (BinsqueezeState, HostileStatesChangeNothingTheyShouldNotAndLeaveAFiniteSound)
{
    BinsqueezeAudioProcessor p;
    // Attack and curve are moved off their defaults so that a state which resets them is told
    // apart from one that leaves them alone.
    setPlain (p, "attack", 20.0f);
    p.prepareToPlay (48000.0, 32);
    p.setCurveRamp (0, 1024, -10.0f, -80.0f);
    const auto soundBefore = soundOf (p);

    // Bin 8 stays finite between the two bad bins, which shows that the replacement is made per
    // bin.
    std::vector<float> withNan (1025, -30.0f);
    withNan[7] = std::numeric_limits<float>::quiet_NaN();
    withNan[9] = std::numeric_limits<float>::infinity();

    // The tags are never closed, so a reader that recurses into children would go 100,000 levels
    // deep.
    const auto deep = "<STATE>" + juce::String::repeatedString ("<a>", 100000);
    // The processor's own state with one piece made hostile: a state that
    // leaves parameters out would give them their defaults, as any state.
    const auto ownStateWith = [&p] (const juce::String& curveAttributes, const char* paramId, const char* value) {
        // The state is read while the case table is being built, before any case is restored, so
        // these cases all start from the same sound.
        auto xml = juce::parseXML (stateText (p));
        if (curveAttributes.isNotEmpty())
        {
            xml->deleteAllChildElementsWithTagName ("CURVE");
            // addChildElement takes ownership of the element, hence the release.
            xml->addChildElement (juce::parseXML ("<CURVE " + curveAttributes + "/>").release());
        }
        if (paramId != nullptr)
            for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
                if (child->getStringAttribute ("id") == paramId)
                    child->setAttribute ("value", value);
        return binaryOf (xml->toString());
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    const std::vector<Case> cases {
        { "100,000-deep nesting", binaryOf (deep) },
        { "not binary XML", juce::MemoryBlock ("hello", 5) },
        { "a lying binary length",
          [] {
              auto b = binaryOf ("<STATE/>");
              // Bytes 8 to 11 are "<STA". The header still promises 9 bytes, but 5 remain.
              b.removeSection (8, 4);
              return b;
          }() },
        { "a curve claiming 2 GB", ownStateWith ("numBins=\"1025\" data=\"2000000000.\"", nullptr, nullptr) },
        { "a curve of -1 bytes", ownStateWith ("numBins=\"1025\" data=\"-1.\"", nullptr, nullptr) },
        { "numBins below 2", ownStateWith ("numBins=\"1\" data=\"" + curveText (withNan) + "\"", nullptr, nullptr) },
        { "nan in attack", ownStateWith ({}, "attack", "nan") },
        { "inf in gain", ownStateWith ({}, "gain", "inf") },
    };
    for (const auto& c : cases)
    {
        // The cases share one processor, so damage from one would also fail those after it. A
        // refused value keeps the current setting: attack stays at 20 ms and does not drop to its
        // default of 5.
        p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        EXPECT_EQ (soundOf (p), soundBefore) << c.what;
    }

    // Non-finite curve values take the default; the rest comes back.
    const auto nanCurve = binaryOf ("<STATE><CURVE numBins=\"1025\" data=\"" + curveText (withNan) + "\"/></STATE>");
    p.setStateInformation (nanCurve.getData(), (int) nanCurve.getSize());
    const auto curve = curveOf (p);
    EXPECT_FLOAT_EQ (curve[7], -45.0f);
    EXPECT_FLOAT_EQ (curve[9], -45.0f);
    EXPECT_FLOAT_EQ (curve[8], -30.0f);

    // A root of another name restores into this processor's own tree.
    const auto renamed = binaryOf ("<params><PARAM id=\"downKnee\" value=\"3\"/></params>");
    p.setStateInformation (renamed.getData(), (int) renamed.getSize());
    EXPECT_FLOAT_EQ (plainOf (p, "downKnee"), 3.0f);
    EXPECT_FLOAT_EQ (plainOf (p, "attack"), 5.0f); // left out: its default
    EXPECT_EQ (juce::parseXML (stateText (p))->getTagName(), "STATE");

    // The same processor plays after all those restores, and 12000 samples run well past the 2048
    // of latency, so processed frames reach the output.
    const auto out = play (p, 12000, [] (int t, int) { return 0.5f * (float) std::sin (0.03 * t); });
    for (float x : out.left)
        ASSERT_TRUE (std::isfinite (x));
    for (auto* parameter : p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));
}
