// Binwise's saved state and drawn curves: the ramps, the default save, bit-
// exact round trips, a restore applying its FFT size once and at once, and
// hostile states that must leave the state and the sound that were there.

#include "BinwiseTestRig.h"
#include "hosted/binwise/BinwiseProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace BinwiseTest;
using brvl_binwise::BinwiseAudioProcessor;

namespace
{
constexpr double rate = 48000.0;

juce::MemoryBlock saveOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Gives null when the bytes are not JUCE's wrapper around well-formed XML. Only meaningOf and the
// default-save test check for that; the other callers pass states that a processor has just saved.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The way back from xmlOf: together they let a test decode a real save, change one detail and hand
// it over as a state again.
juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// JUCE's binary wrapper around any text, well-formed or not.
juce::MemoryBlock wrapText (const juce::String& text)
{
    // The layout is a magic number, the length and then the text, both integers little-endian as
    // writeInt stores them. The 1 added to the length covers the terminating zero, which is
    // written too.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

// The state's meaning: its attributes and every parameter's value, in
// order of id (a kept parameter may come back as the last child).
juce::String meaningOf (const juce::MemoryBlock& block)
{
    auto xml = xmlOf (block);
    // An unreadable save becomes an empty string, which cannot equal the meaning of a readable
    // one, so the comparison fails instead of crashing.
    if (xml == nullptr)
        return {};
    juce::StringArray parts;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        parts.add (xml->getAttributeName (i) + "=" + xml->getAttributeValue (i));
    juce::StringArray values;
    for (auto* child : xml->getChildIterator())
        values.add (child->getStringAttribute ("id") + "=" + child->getStringAttribute ("value"));
    values.sort (false);
    parts.addArray (values);
    return parts.joinIntoString ("\n");
}

// 4097 is the bin count of the largest size, 8192 / 2 + 1. Smaller sizes are padded by the copy,
// so curves of any size come back at the same length and compare directly.
std::vector<float> mainCurveOf (BinwiseAudioProcessor& p)
{
    std::vector<float> curve (4097);
    p.copyMainCurve (curve.data(), 4097);
    return curve;
}

// A processor with everything moved away from its defaults.
std::unique_ptr<BinwiseAudioProcessor> drawnProcessor()
{
    auto p = std::make_unique<BinwiseAudioProcessor>();
    p->prepareToPlay (rate, 32);
    setPlain (*p, "morph", 0.5f);
    setPlain (*p, "clarity", 0.1f);
    setPlain (*p, "gateEnable", 1.0f);
    setPlain (*p, "gateBinEnd", 12000.0f);
    setPlain (*p, "smoothMain", 0.3f);
    p->setMainCurveRange (3, 600, -12.0f, 4.5f);
    // Bin 1024 is the last one at the starting size of 2048, so this ramp covers the whole side
    // curve, while the other three leave bins at their defaults.
    p->setSideCurveRange (0, 1024, 2.0f, -7.0f);
    p->setGateCurveRange (100, 200, -70.0f, -40.0f);
    p->setEnhanceCurveRange (50, 60, -20.0f, -25.0f);
    p->setMorphColor (0xff123456);
    return p;
}
} // namespace

TEST (BinwiseCurves, RampsSwapClampAndWriteEqualSteps)
{
    BinwiseAudioProcessor p;
    // The ends come in reverse order, and each value must stay with its bin when they are swapped:
    // 0 dB at bin 4, -3 at bin 7, -6 at bin 10. The bins on either side, 3 and 11, stay untouched.
    p.setMainCurveRange (10, 4, -6.0f, 0.0f);
    auto main = mainCurveOf (p);
    for (int i = 4; i <= 10; ++i)
        EXPECT_FLOAT_EQ (main[(size_t) i], -1.0f * (float) (i - 4)) << i;
    EXPECT_FLOAT_EQ (main[3], 0.0f);
    EXPECT_FLOAT_EQ (main[11], 0.0f);

    // A range of one bin has no width to divide the step by; it takes the first value, -20, and
    // the second is ignored.
    p.setGateCurveRange (7, 7, -20.0f, -40.0f);
    std::vector<float> gate (4097);
    p.copyGateCurve (gate.data(), 4097);
    EXPECT_FLOAT_EQ (gate[7], -20.0f);
    EXPECT_FLOAT_EQ (gate[6], -60.0f);
    EXPECT_FLOAT_EQ (gate[8], -60.0f);
    // Beyond the 1025 bins in use, a copy pads with the curve's default.
    EXPECT_FLOAT_EQ (gate[2000], -60.0f);

    p.setFftSize (1024);
    // At size 1024 the bins are 0 to 512, and the ends are clamped to them before the ramp is
    // laid. Bin 256 is therefore exactly halfway, at -6 dB; over the range as given it would be
    // close to 0.
    p.setSideCurveRange (-5, 100000, 0.0f, -12.0f);
    // Filled with 99 so that a bin the copy failed to write would show; bin 513 has to read as the
    // padding value 0.
    std::vector<float> side (4097, 99.0f);
    p.copySideCurve (side.data(), 4097);
    EXPECT_FLOAT_EQ (side[0], 0.0f);
    EXPECT_FLOAT_EQ (side[256], -6.0f);
    EXPECT_FLOAT_EQ (side[512], -12.0f);
    EXPECT_FLOAT_EQ (side[513], 0.0f);

    p.resetMainCurve();
    EXPECT_TRUE (p.isMainCurveFlat());
    p.resetGateCurve();
    p.copyGateCurve (gate.data(), 4097);
    EXPECT_FLOAT_EQ (gate[7], -60.0f);
}

TEST (BinwiseState, TheDefaultSaveHoldsTheColoursAndFourCurvesOfTheBinsInUse)
{
    BinwiseAudioProcessor p;
    auto xml = xmlOf (saveOf (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Binwise");
    // Colours are stored as signed 32-bit integers with alpha in the top byte, so opaque ones come
    // out negative: -3355444 is 0xffcccccc.
    EXPECT_EQ (xml->getIntAttribute ("bgColor"), -15066598);
    EXPECT_EQ (xml->getIntAttribute ("morphColor"), -16718337);
    EXPECT_EQ (xml->getIntAttribute ("textColor"), -3355444);
    // JUCE's Base64 text for a memory block starts with its byte count and a dot. 1025 bins of
    // 4-byte floats make 4100 bytes.
    for (auto* key : { "mainFilterCurve", "sideFilterCurve", "gateFilterCurve", "enhFilterCurve" })
        EXPECT_TRUE (xml->getStringAttribute (key).startsWith ("4100.")) << key;
    EXPECT_EQ (xml->getNumChildElements(), 30);
}

TEST (BinwiseState, RoundTripsBitExactAtEverySize)
{
    for (int size : { 1024, 2048, 4096, 8192 })
    {
        auto a = drawnProcessor();
        // The parameter holds the index of the choice, 0 to 3, not the size itself.
        setPlain (*a, "fftSize", (float) (size == 1024 ? 0 : size == 2048 ? 1 : size == 4096 ? 2 : 3));
        // Setting the parameter only requests the size; the change itself waits for this update.
        // It has to run before the next line, so that the curve is drawn over all size / 2 + 1
        // bins of the new size.
        a->handleUpdateNowIfNeeded();
        a->setMainCurveRange (0, size / 2, -3.0f, 7.0f);
        const auto saved = saveOf (*a);

        BinwiseAudioProcessor b;
        b.prepareToPlay (rate, 32);
        b.setStateInformation (saved.getData(), (int) saved.getSize());
        // No update is run for b first: the restore itself must have applied the size.
        EXPECT_EQ (b.getFftSize(), size);
        EXPECT_EQ (b.numBins, size / 2 + 1);
        EXPECT_EQ (b.getColour (BinwiseAudioProcessor::morph), 0xff123456u);
        // Compares bytes, not only values, so a float that lost its last bit on the way would
        // fail.
        EXPECT_EQ (saveOf (b), saved) << size;
        EXPECT_EQ (mainCurveOf (b), mainCurveOf (*a)) << size;
    }
}

// The size the editor sets moves the "fftSize" parameter with it, so the
// next save stores the size that plays and a second instance reading that
// save plays it too; a size that is none of the four changes nothing.
TEST (BinwiseState, ASizeSetDirectlyIsTheSizeTheSaveStores)
{
    // The last row sets a size that is none of the four, so the starting size of 2048, choice 1,
    // has to remain.
    struct Case
    {
        int size, expectedSize, expectedChoice;
    };
    for (const auto c : { Case { 1024, 1024, 0 }, Case { 4096, 4096, 2 }, Case { 8192, 8192, 3 },
                          Case { 2048, 2048, 1 }, Case { 3000, 2048, 1 } })
    {
        BinwiseAudioProcessor a;
        a.prepareToPlay (rate, 32);
        a.setFftSize (c.size);
        // Runs any update still waiting. If the parameter had kept its old choice, this is where
        // it could pull the size back.
        a.handleUpdateNowIfNeeded();
        EXPECT_EQ (a.getFftSize(), c.expectedSize) << c.size;
        auto* parameter = a.getValueTreeState().getParameter ("fftSize");
        ASSERT_NE (parameter, nullptr);
        // getValue gives the normalised value from 0 to 1; it is converted back to the choice
        // index and rounded, since it passes through floats.
        EXPECT_EQ ((int) std::lround (parameter->convertFrom0to1 (parameter->getValue())), c.expectedChoice) << c.size;
        EXPECT_EQ (a.getLatencySamples(), c.expectedSize) << c.size;

        const auto saved = saveOf (a);
        BinwiseAudioProcessor b;
        // A new processor starts at 2048, so the rows with other sizes show that the save itself
        // brought the size over.
        b.prepareToPlay (rate, 32);
        b.setStateInformation (saved.getData(), (int) saved.getSize());
        b.handleUpdateNowIfNeeded();
        EXPECT_EQ (b.getFftSize(), c.expectedSize) << c.size;
        EXPECT_EQ (b.getLatencySamples(), c.expectedSize) << c.size;
    }
}

TEST (BinwiseState, ARestoredMainCurveIsHeardAtOnceAndTheSizeResetsOnlyOnce)
{
    BinwiseAudioProcessor a;
    // The end is clamped to the last bin in use, so the whole curve lies at -12 dB, a gain of
    // 10^(-12/20) = 0.251189.
    a.setMainCurveRange (0, 4096, -12.0f, -12.0f);
    const auto saved = saveOf (a);

    BinwiseAudioProcessor b;
    b.prepareToPlay (rate, 32);
    const Signal tone = [] (int t, int) { return sine (900.0, rate, t); };
    play (b, 3000, tone);
    const int restoredAt = 3008;
    play (b, 8, tone, {}, 32, 3000);
    // The restore comes in mid-stream, after 3008 samples, when the frames still hold the unscaled
    // tone; none of that may be heard afterwards.
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    auto out = play (b, 2048 + 1000, tone, {}, 32, restoredAt);
    // What the message thread delivers afterwards changes nothing.
    b.handleUpdateNowIfNeeded();
    // Carries on at input sample 3008 + 3048 = 6056 without a gap. Joined to the first part, it
    // shows whether the pending update started the frames anew a second time: that would bring a
    // fresh stretch of silence into the comparison.
    const auto more = play (b, 4000, tone, {}, 32, restoredAt + 3048);
    out.left.insert (out.left.end(), more.left.begin(), more.left.end());
    float worst = 0.0f;
    for (size_t i = 2048; i < out.left.size(); ++i)
    {
        // The restore starts the frames afresh, so the curve's sound rises in
        // over the first 3N/4 samples after the latency like any start.
        const int since = (int) i - 2048;
        // Output sample i carries input sample 3008 + i - 2048. From since = 1536 on the share is
        // 1 and the plain scaled tone is expected.
        worst = std::max (worst, std::abs (out.left[i] - 0.251189f * (float) startShare (since, 2048)
                                                             * tone (restoredAt + since, 0)));
    }
    EXPECT_LT (worst, 1.0e-4f);
}

TEST (BinwiseState, StatesThatAreNotOursOrLackColoursAreHandledQuietly)
{
    auto p = drawnProcessor();
    const auto before = saveOf (*p);
    const char junk[] = "not a state at all";
    // sizeof counts the terminating zero as well, so 19 bytes are passed.
    p->setStateInformation (junk, (int) sizeof (junk));
    EXPECT_EQ (saveOf (*p), before);

    auto xml = xmlOf (before);
    // The drawn processor has its own morph colour, so the check below tells taking the default
    // from keeping the old colour.
    for (int i = 0; i < BinwiseAudioProcessor::numColours; ++i)
        xml->removeAttribute (BinwiseAudioProcessor::colourKey (i));
    const auto withoutColours = binaryOf (*xml);
    p->setStateInformation (withoutColours.getData(), (int) withoutColours.getSize());
    for (int i = 0; i < BinwiseAudioProcessor::numColours; ++i)
        EXPECT_EQ (p->getColour (i), BinwiseAudioProcessor::defaultColour (i)) << i;

    // A state of size 4096 brings 2049 values per curve; another root restores
    // into this processor's own tree.
    auto big = drawnProcessor();
    setPlain (*big, "fftSize", 2.0f);
    big->handleUpdateNowIfNeeded();
    // Bin 2048 is the last one at size 4096 and does not exist at the starting size, where the
    // bins end at 1024. Its value can only arrive if the size is applied before the curve is taken
    // over.
    big->setMainCurveRange (2000, 2048, -5.0f, -5.0f);
    auto bigXml = xmlOf (saveOf (*big));
    bigXml->setTagName ("params");
    const auto renamed = binaryOf (*bigXml);
    BinwiseAudioProcessor fresh;
    fresh.setStateInformation (renamed.getData(), (int) renamed.getSize());
    EXPECT_EQ (fresh.numBins, 2049);
    EXPECT_FLOAT_EQ (mainCurveOf (fresh)[2048], -5.0f);
    EXPECT_EQ (xmlOf (saveOf (fresh))->getTagName(), "Binwise");
}

// As the parameter set reads a state: a parameter whose element has no value
// takes its default, one with no element at all keeps the value it has.
TEST (BinwiseState, AParameterWithoutAValueOrLeftOutTakesItsDefault)
{
    auto xml = xmlOf (saveOf (*drawnProcessor()));
    for (auto* param : xml->getChildIterator())
        if (param->getStringAttribute ("id") == "morph")
            param->removeAttribute ("value");
    // Removing deletes the element the iterator stands on, so the loop must end at once; going on
    // would read freed memory.
    for (auto* param : xml->getChildIterator())
        if (param->getStringAttribute ("id") == "clarity")
        {
            xml->removeChildElement (param, true);
            break;
        }
    const auto state = binaryOf (*xml);
    auto p = drawnProcessor();
    // Both values differ from the saved 0.5 and 0.1 and from the results expected below, so
    // neither keeping the old value nor reading the saved one could pass.
    setPlain (*p, "morph", 1.5f);
    setPlain (*p, "clarity", 0.3f);
    p->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (p->getValueTreeState().getRawParameterValue ("morph")->load(), 0.0f);
    // 0.25 is neither the 0.3 held before the restore nor the 0.1 of the saving processor: it is
    // the default.
    EXPECT_NEAR (p->getValueTreeState().getRawParameterValue ("clarity")->load(), 0.25f, 1.0e-6f) << "left out";
    EXPECT_NEAR (p->getValueTreeState().getRawParameterValue ("smoothMain")->load(), 0.3f, 1.0e-6f);
}

TEST (BinwiseState, HostileStatesLeaveTheStateAndTheSoundThatWereThere)
{
    const auto base = saveOf (*drawnProcessor());
    // Each edit works on a newly decoded copy of the base, so a case contains its own damage and
    // nothing from the others.
    const auto edited = [&] (const std::function<void (juce::XmlElement&)>& edit) {
        auto xml = xmlOf (base);
        edit (*xml);
        return binaryOf (*xml);
    };
    // The tags are never closed, so this is no well-formed XML and has to go through wrapText. A
    // reader that calls itself for each level could run out of stack on it.
    const auto deep = juce::String::repeatedString ("<a>", 100000);
    struct Case
    {
        const char* what;
        juce::MemoryBlock state;
    };
    // The two curve texts announce a byte count and bring no data: trusting the first would mean
    // allocating 2 GB, trusting the second a negative size.
    const Case cases[] = {
        { "100,000-deep nesting", wrapText (deep) },
        { "a 2 GB curve", edited ([] (auto& x) { x.setAttribute ("mainFilterCurve", "2000000000."); }) },
        { "a curve of -1 bytes", edited ([] (auto& x) { x.setAttribute ("gateFilterCurve", "-1."); }) },
        { "a nan parameter", edited ([] (auto& x) {
              for (auto* param : x.getChildIterator())
                  if (param->getStringAttribute ("id") == "morph" || param->getStringAttribute ("id") == "smoothMain")
                      param->setAttribute ("value", "nan");
          }) },
        { "an inf gate frequency", edited ([] (auto& x) {
              for (auto* param : x.getChildIterator())
                  if (param->getStringAttribute ("id") == "gateBinEnd")
                      param->setAttribute ("value", "inf");
          }) },
        { "a lying length",
          [&] {
              auto block = base;
              {
                  const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (0x7ffffff0));
                  // The length field follows the 4-byte magic number. It now claims almost 2 GB
                  // while the block keeps its real size, so a reader must not go by it alone.
                  std::memcpy ((char*) block.getData() + 4, &littleEndian, 4);
              }
              return block;
          }() },
    };
    const Signal tone = [] (int t, int) { return sine (1200.0, rate, t); };
    for (const auto& c : cases)
    {
        BinwiseAudioProcessor p;
        p.prepareToPlay (rate, 32);
        // The good state goes in first and the hostile one on top. The result must mean the same
        // as the base whether the processor refuses the whole state or only the damaged value.
        p.setStateInformation (base.getData(), (int) base.getSize());
        p.setStateInformation (c.state.getData(), (int) c.state.getSize());
        EXPECT_EQ (meaningOf (saveOf (p)), meaningOf (base)) << c.what;
        EXPECT_TRUE (allFinite (play (p, 4 * 2048, tone))) << c.what;
    }
}

TEST (BinwiseState, CurveValuesThatAreNotFiniteTakeTheDefaultAndOthersAreClamped)
{
    BinwiseAudioProcessor a;
    auto xml = xmlOf (saveOf (a));
    // 1025 values match the bins of the default size. Only bins 1 to 4 are damaged; the rest are
    // 0.
    std::vector<float> values (1025, 0.0f);
    values[1] = std::numeric_limits<float>::quiet_NaN();
    values[2] = std::numeric_limits<float>::infinity();
    values[3] = 500.0f;
    values[4] = -500.0f;
    juce::MemoryBlock bytes (values.data(), values.size() * sizeof (float));
    // The same bytes go into two curves with different defaults and limits, so each must apply its
    // own.
    for (auto* key : { "mainFilterCurve", "gateFilterCurve" })
        xml->setAttribute (key, bytes.toBase64Encoding());
    const auto state = binaryOf (*xml);
    BinwiseAudioProcessor p;
    p.setStateInformation (state.getData(), (int) state.getSize());
    const auto main = mainCurveOf (p);
    // Infinity takes the default of 0 like NaN, not the upper limit; the finite 500 and -500 are
    // clamped to 60 and -60.
    EXPECT_EQ (std::vector<float> (main.begin() + 1, main.begin() + 5),
               (std::vector<float> { 0.0f, 0.0f, 60.0f, -60.0f }));
    std::vector<float> gate (4097);
    p.copyGateCurve (gate.data(), 4097);
    // The gate curve defaults to -60 and is limited to -90 to 0, so the same four values turn out
    // differently here.
    EXPECT_EQ (std::vector<float> (gate.begin() + 1, gate.begin() + 5),
               (std::vector<float> { -60.0f, -60.0f, 0.0f, -90.0f }));
    // The flatness must follow the restored values: bins 3 and 4 are no longer 0.
    EXPECT_FALSE (p.isMainCurveFlat());
    p.prepareToPlay (rate, 32);
    EXPECT_TRUE (allFinite (play (p, 4 * 2048, [] (int t, int) { return sine (300.0, rate, t); })));
}
