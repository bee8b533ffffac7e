// RillEQ's saved state: what a fresh processor writes, bit-exact round trips
// with curves and tables, the one FLAC encode per table, the restore rules,
// and damaged or hostile states that leave the sound that was there.

#include "RillEQTestRig.h"
#include "TestSupport.h"

#include <sys/stat.h>

using namespace RillEQTest;
using namespace brvl_rilleq;
using brimvale::test::TemporaryFolder;

namespace
{
void loadRamp (RillEQAudioProcessor& p, int band, int curve, int samples, const juce::String& name = "ramp")
{
    WavetableSet set;
    ASSERT_TRUE (set.loadFromBuffer (rampTable (samples), {}));
    ASSERT_TRUE (p.loadWavetableData (band, curve, set.encodeAsFlac(), name, {}));
}

// A processor with something changed in every kind of field.
void dressUp (RillEQAudioProcessor& p)
{
    setPlain (p, "f0_freq", 250.0f);
    setPlain (p, "f1_gain", -7.5f);
    setPlain (p, "f2_q_sync", 1.0f);
    setPlain (p, "f2_q_syncdiv", 13.0f);
    p.selectedFilter = 2;
    p.getCurve (1, 1).set (17, 0.8f);
    p.getCurve (2, 0).set (100, 0.1f);
    loadRamp (p, 0, 2, 6144, "tri");
    p.setFrameIndex (0, 2, 2);
}
} // namespace

TEST (RillEQState, AFreshProcessorSavesFlatCurvesAndNoTables)
{
    RillEQAudioProcessor p;
    auto xml = stateXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    EXPECT_EQ (xml->getStringAttribute ("selectedFilter"), "0");
    EXPECT_EQ (xml->getNumChildElements(), 36 + 2);
    auto* curves = xml->getChildByName ("CURVES");
    auto* tables = xml->getChildByName ("WAVETABLES");
    ASSERT_TRUE (curves != nullptr && tables != nullptr);
    EXPECT_EQ (curves->getNumAttributes(), 9);
    EXPECT_EQ (tables->getNumAttributes(), 27);
    for (int b = 0; b < numBands; ++b)
        for (int c = 0; c < numCurves; ++c)
        {
            const auto prefix = curveParamPrefix (b, c);
            juce::MemoryBlock bytes;
            ASSERT_TRUE (bytes.fromBase64Encoding (curves->getStringAttribute (prefix)));
            ASSERT_EQ (bytes.getSize(), 512u);
            EXPECT_EQ (((const float*) bytes.getData())[127], 0.5f);
            EXPECT_EQ (tables->getStringAttribute (prefix + "_use"), "0");
            EXPECT_EQ (tables->getStringAttribute (prefix + "_frame"), "0");
            EXPECT_TRUE (tables->hasAttribute (prefix + "_path"));
            EXPECT_EQ (tables->getStringAttribute (prefix + "_path"), "");
            EXPECT_FALSE (tables->hasAttribute (prefix + "_name") || tables->hasAttribute (prefix + "_data"));
        }
}

TEST (RillEQState, RoundTripsBitExactAndEncodesEachTableOnce)
{
    RillEQAudioProcessor p;
    dressUp (p);
    const auto first = stateOf (p);
    const auto second = stateOf (p);
    EXPECT_EQ (first, second);
    EXPECT_EQ (p.getWavetableEncodeCount(), 0); // restored from text: the text is the cache

    RillEQAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    runBlocks (q, 100);
    const double phase = q.getCurvePlayhead (0, 0).phase;
    q.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (stateOf (q), first);
    EXPECT_EQ (q.getWavetableEncodeCount(), 0);
    EXPECT_EQ (q.selectedFilter.load(), 2);
    EXPECT_EQ (q.getWavetableNumFrames (0, 2), 3);
    EXPECT_EQ (q.getFrameIndex (0, 2), 2);
    EXPECT_EQ (q.getWavetableName (0, 2), "tri");
    EXPECT_FLOAT_EQ (plainOf (q, "f1_gain"), -7.5f);
    EXPECT_EQ (q.getCurvePlayhead (0, 0).phase, phase); // the clocks run on

    // A table from a file is encoded at its first save, then reused.
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("wave.wav");
    ASSERT_TRUE (writeWav (file, rampTable (2048)));
    ASSERT_TRUE (q.loadWavetableFile (1, 0, file));
    const auto a = stateOf (q), b = stateOf (q);
    EXPECT_EQ (a, b);
    EXPECT_EQ (q.getWavetableEncodeCount(), 1);
    auto xml = stateXml (q);
    auto* tables = xml->getChildByName ("WAVETABLES");
    EXPECT_EQ (tables->getStringAttribute ("f1_freq_path"), file.getFullPathName());
    EXPECT_EQ (tables->getStringAttribute ("f1_freq_name"), "wave");
    EXPECT_TRUE (tables->getStringAttribute ("f1_freq_data").isNotEmpty());

    // Without the data the file brings it back; without the file the data.
    tables->removeAttribute ("f1_freq_data");
    RillEQAudioProcessor fromPath;
    restoreXml (fromPath, *xml);
    EXPECT_EQ (fromPath.getWavetableName (1, 0), "wave");
    EXPECT_TRUE (fromPath.isUsingWavetable (1, 0));
    file.deleteFile();
    RillEQAudioProcessor fromData;
    fromData.setStateInformation (a.getData(), (int) a.getSize());
    EXPECT_EQ (fromData.getWavetableNumFrames (1, 0), 1);
}

TEST (RillEQState, RestoreRulesForFlagsFramesAndMissingParts)
{
    RillEQAudioProcessor source;
    loadRamp (source, 0, 0, 4096);
    auto xml = stateXml (source);
    auto* tables = xml->getChildByName ("WAVETABLES");

    struct Case
    {
        const char* use;
        const char* frame;
        bool expectUse;
        int expectFrame;
    };
    const Case cases[] = { { "true", "0", true, 0 }, { "0", "1", false, 1 }, { "false", "-4", false, 0 },
                           { "1", "99", true, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.use) + " " + c.frame);
        tables->setAttribute ("f0_freq_use", c.use);
        tables->setAttribute ("f0_freq_frame", c.frame);
        RillEQAudioProcessor p;
        restoreXml (p, *xml);
        EXPECT_EQ (p.isUsingWavetable (0, 0), c.expectUse);
        EXPECT_EQ (p.getFrameIndex (0, 0), c.expectFrame);
    }

    // A use flag without a table that restores is turned off; a state with
    // curves but no tables keeps the tables it found.
    tables->setAttribute ("f0_q_use", "1");
    RillEQAudioProcessor p;
    restoreXml (p, *xml);
    EXPECT_FALSE (p.isUsingWavetable (0, 2));

    auto curvesOnly = stateXml (source);
    curvesOnly->deleteAllChildElementsWithTagName ("WAVETABLES");
    curvesOnly->getChildByName ("CURVES")->setAttribute ("f2_gain", source.getCurve (0, 0).toBase64());
    RillEQAudioProcessor keeps;
    loadRamp (keeps, 1, 1, 2048, "kept");
    restoreXml (keeps, *curvesOnly);
    EXPECT_EQ (keeps.getWavetableName (1, 1), "kept");

    auto selected = stateXml (source);
    selected->setAttribute ("selectedFilter", "2");
    restoreXml (keeps, *selected);
    EXPECT_EQ (keeps.selectedFilter.load(), 2);

    // A table that does not restore leaves the curve without one, off, and
    // its frame where it was: only a table that installs sets the frame.
    RillEQAudioProcessor framed;
    dressUp (framed);
    auto unreadable = stateXml (framed);
    unreadable->getChildByName ("WAVETABLES")->setAttribute ("f0_q_data", "QUJDRA==");
    unreadable->getChildByName ("WAVETABLES")->setAttribute ("f0_q_frame", "0");
    restoreXml (framed, *unreadable);
    EXPECT_EQ (framed.getWavetableNumFrames (0, 2), 0);
    EXPECT_FALSE (framed.isUsingWavetable (0, 2));
    EXPECT_EQ (framed.getFrameIndex (0, 2), 2);
    const auto saved = stateXml (framed);
    const auto* savedTables = saved->getChildByName ("WAVETABLES");
    EXPECT_EQ (savedTables->getStringAttribute ("f0_q_frame"), "2");
    EXPECT_EQ (savedTables->getStringAttribute ("f0_q_use"), "0");
    EXPECT_FALSE (savedTables->hasAttribute ("f0_q_data") || savedTables->hasAttribute ("f0_q_name"));
}

// States from outside: each leaves what it cannot use as it was, and none
// hangs or allocates what it claims.
TEST (RillEQState, HostileStatesLeaveTheSoundThatWasThere)
{
    TemporaryFolder temp;
    const auto fifo = temp.folder.getChildFile ("table.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    RillEQAudioProcessor source;
    dressUp (source);
    const auto good = stateXml (source);

    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> damage;
        std::function<void (RillEQAudioProcessor&)> check;
    };
    const Case cases[] = {
        { "a curve text claiming 2 GB",
          [] (juce::XmlElement& x) { x.getChildByName ("CURVES")->setAttribute ("f1_gain", "2000000000.A"); },
          [] (RillEQAudioProcessor& p) {
              EXPECT_TRUE (p.getCurve (1, 1).isFlatAround (0.5f, 0.0f));
              EXPECT_NEAR (p.getCurve (2, 0).valueAt (100, false), 0.1f, 1e-6f);
          } },
        { "nan in a PARAM",
          [] (juce::XmlElement& x) {
              for (auto* param : x.getChildWithTagNameIterator ("PARAM"))
                  if (param->getStringAttribute ("id") == "f1_gain")
                      param->setAttribute ("value", "nan");
          },
          [] (RillEQAudioProcessor& p) { EXPECT_FLOAT_EQ (plainOf (p, "f1_gain"), 4.0f); } },
        { "a FIFO in _path",
          [&fifo] (juce::XmlElement& x) {
              auto* t = x.getChildByName ("WAVETABLES");
              t->setAttribute ("f2_freq_path", fifo.getFullPathName());
              t->setAttribute ("f2_freq_use", "1");
          },
          [] (RillEQAudioProcessor& p) { EXPECT_FALSE (p.isUsingWavetable (2, 0)); } },
        { "a Windows path in _path",
          [] (juce::XmlElement& x) {
              auto* t = x.getChildByName ("WAVETABLES");
              t->setAttribute ("f2_freq_path", "C:\\tables\\pad.wav");
              t->setAttribute ("f2_freq_use", "1");
          },
          [] (RillEQAudioProcessor& p) { EXPECT_FALSE (p.isUsingWavetable (2, 0)); } },
        { "a WAV stream in place of FLAC",
          [] (juce::XmlElement& x) {
              juce::MemoryBlock wav;
              {
                  juce::WavAudioFormat format;
                  std::unique_ptr<juce::AudioFormatWriter> writer (
                      format.createWriterFor (new juce::MemoryOutputStream (wav, false), 48000.0, 1, 24, {}, 0));
                  const auto table = rampTable (4096);
                  writer->writeFromAudioSampleBuffer (table, 0, table.getNumSamples());
              }
              x.getChildByName ("WAVETABLES")->setAttribute ("f0_q_data", juce::Base64::toBase64 (wav.getData(), wav.getSize()));
          },
          [] (RillEQAudioProcessor& p) {
              EXPECT_EQ (p.getWavetableNumFrames (0, 2), 0);
              EXPECT_FALSE (p.isUsingWavetable (0, 2));
          } },
        { "FLAC text that is not FLAC",
          [] (juce::XmlElement& x) { x.getChildByName ("WAVETABLES")->setAttribute ("f0_q_data", "QUJDRA=="); },
          [] (RillEQAudioProcessor& p) { EXPECT_EQ (p.getWavetableNumFrames (0, 2), 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RillEQAudioProcessor p;
        setPlain (p, "f1_gain", 4.0f);
        auto damaged = std::make_unique<juce::XmlElement> (*good);
        c.damage (*damaged);
        restoreXml (p, *damaged);
        c.check (p);
        for (auto* parameter : p.getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue()));
    }

    // Whole states that are refused: nothing changes at all.
    RillEQAudioProcessor p;
    dressUp (p);
    const auto before = stateOf (p);
    const auto refused = [&p, &before] (const juce::MemoryBlock& block) {
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (stateOf (p), before);
    };
    const auto deep = juce::String::repeatedString ("<a>", 100000);
    juce::MemoryBlock deepBlock;
    {
        juce::MemoryOutputStream out (deepBlock, false);
        out.writeInt (0x21324356); // "VC2!"
        out.writeInt ((int) deep.getNumBytesAsUTF8() + 1);
        out.write (deep.toRawUTF8(), deep.getNumBytesAsUTF8() + 1);
    }
    refused (deepBlock);
    juce::MemoryBlock truncated (stateOf (source));
    truncated.setSize (truncated.getSize() / 2);
    refused (truncated);
    refused (juce::MemoryBlock ("garbage", 7));

    // A tree under another root is read all the same: its values play, a
    // parameter it lacks takes its default, and every later save reads back,
    // in another instance too, until a state of the usual root replaces it.
    auto foreign = std::make_unique<juce::XmlElement> (*good);
    foreign->setTagName ("Parameters");
    for (auto* param : foreign->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "f1_gain")
            param->setAttribute ("value", 3.0);
    for (auto* param : foreign->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "f0_freq")
        {
            foreign->removeChildElement (param, true);
            break;
        }
    foreign->getChildByName ("CURVES")->setAttribute ("f2_gain", source.getCurve (1, 1).toBase64());
    restoreXml (p, *foreign);
    EXPECT_EQ (plainOf (p, "f1_gain"), 3.0f);
    auto* freq = p.apvts.getParameter ("f0_freq");
    EXPECT_EQ (plainOf (p, "f0_freq"), freq->convertFrom0to1 (freq->getDefaultValue()));
    EXPECT_EQ (plainOf (p, "f2_q_syncdiv"), 13.0f);
    EXPECT_EQ (p.getCurve (2, 1).toBase64(), source.getCurve (1, 1).toBase64());
    EXPECT_EQ (p.getWavetableName (0, 2), "tri");
    const auto taken = stateOf (p);
    RillEQAudioProcessor other;
    other.setStateInformation (taken.getData(), (int) taken.getSize());
    EXPECT_EQ (stateOf (other), taken);
    EXPECT_EQ (plainOf (other, "f1_gain"), 3.0f);
    p.setStateInformation (before.getData(), (int) before.getSize());
    EXPECT_EQ (stateOf (p), before);
}

// Typed text reads as the framework reads it, its leading number with a unit
// after it or 0 for none (held to the range); only a text that reads as no
// number keeps the value, since it would pass every clamp.
TEST (RillEQState, TypedTextReadsItsLeadingNumber)
{
    RillEQAudioProcessor p;
    setPlain (p, "f0_freq_time", 5.0f);
    auto* time = p.apvts.getParameter ("f0_freq_time");
    const std::pair<const char*, float> cases[] = { { "7.5", 7.5f },  { "7.5 s", 7.5f }, { "", 0.01f },
                                                    { "abc", 0.01f }, { "inf", 120.0f }, { "nan", 5.0f },
                                                    { "-nan", 5.0f } };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_FLOAT_EQ (time->convertFrom0to1 (time->getValueForText (text)), expected);
    }
}

// Tables whose state would pass the limit are refused, so every patch the
// card saves also loads; the limit counts every other curve's table.
TEST (RillEQState, ATableLoadPastTheStateLimitIsRefused)
{
    RillEQAudioProcessor p;
    p.maxWavetableStateBytes = 3 * 2048 * 4; // three frames of four bytes a sample
    WavetableSet set;
    ASSERT_TRUE (set.loadFromBuffer (rampTable (2 * 2048), {}));
    const auto twoFrames = set.encodeAsFlac();
    EXPECT_TRUE (p.loadWavetableData (0, 0, twoFrames, "first", {}));
    EXPECT_FALSE (p.loadWavetableData (1, 0, twoFrames, "second", {}));
    EXPECT_EQ (p.getWavetableNumFrames (1, 0), 0);
    EXPECT_FALSE (p.isUsingWavetable (1, 0));
    // Replacing the one table counts it only once.
    EXPECT_TRUE (p.loadWavetableData (0, 0, twoFrames, "again", {}));
    EXPECT_EQ (p.getWavetableName (0, 0), "again");

    // The limit is the state a patch keeps, less room for the rest: patch
    // limits that keep more let the tables take more.
    auto& limits = getPatchLimits();
    const auto kept = limits.maxStateBytes;
    limits.maxStateBytes = kept * 4;
    const RillEQAudioProcessor roomier;
    limits.maxStateBytes = kept;
    EXPECT_EQ (roomier.maxWavetableStateBytes, kept * 4 / 32 * 25);
    EXPECT_GE (roomier.maxWavetableStateBytes, 4 * RillEQAudioProcessor().maxWavetableStateBytes);
    EXPECT_LT (RillEQAudioProcessor().maxWavetableStateBytes, kept);
}
