// Lumaro's line shapes and tunings: rendering, JSON round trips, and
// tuning files from outside, hostile ones included.

#include "TestSupport.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/state/Tuning.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_lumaro;

namespace
{
void expectSameTable (const LineGenerator& a, const LineGenerator& b)
{
    ASSERT_EQ (a.getResolution(), b.getResolution());
    for (int i = 0; i < a.getResolution() + 3; ++i)
        ASSERT_EQ (a.getTable()[i], b.getTable()[i]) << i;
}

void expectAllPitchesFinite (const Tuning& tuning)
{
    for (int key = -300; key < 600; ++key)
        ASSERT_TRUE (std::isfinite (tuning.convertMidiNote (key))) << key;
}

juce::StringArray linesOf (const char* text) { return juce::StringArray::fromLines (text); }
} // namespace

TEST (LumaroLineGenerator, PresetsRender)
{
    LineGenerator line;
    EXPECT_EQ (line.getNumPoints(), 2);
    EXPECT_EQ (line.getName(), "Linear");
    EXPECT_TRUE (line.isLinear());
    EXPECT_EQ (line.getRenderCount(), 1);
    const float* t = line.getTable();
    EXPECT_EQ (t[1], 0.0f);
    EXPECT_EQ (t[2048], 1.0f);
    EXPECT_EQ (t[0], 0.0f);
    EXPECT_EQ (t[2049], 1.0f);
    EXPECT_EQ (t[2050], 1.0f);
    EXPECT_NEAR (t[1025], 1024.0f / 2047.0f, 1e-5f);

    line.setSmooth (true);
    line.render();
    line.checkLineIsLinear();
    EXPECT_FALSE (line.isLinear());
    EXPECT_NEAR (line.getValueAtX (0.25f), 1.0f - 0.146f, 0.001f) << "stored y is inverted";

    line.initTriangle();
    EXPECT_FALSE (line.isLinear());
    EXPECT_EQ (line.getTable()[1], 0.0f);
    EXPECT_NEAR (line.getTable()[1024], 1.0f, 1.0f / 1000.0f);
    EXPECT_EQ (line.getTable()[2048], 0.0f);
    EXPECT_EQ (line.valueAtPhase (-1.0f), line.getTable()[1]);
    EXPECT_EQ (line.valueAtPhase (1.0f), line.getTable()[2048]);

    line.flipVertical();
    EXPECT_EQ (line.getTable()[1], 1.0f);

    LineGenerator bent;
    bent.setPoint (0, { 0.0f, 1.0f });
    bent.setPoint (1, { 0.25f, 0.0f });
    bent.addPoint (2, { 1.0f, 1.0f });
    bent.setPower (0, 2.0f);
    bent.setPower (1, -3.0f);
    bent.flipHorizontal();
    EXPECT_FLOAT_EQ (bent.getPoint (1).x, 0.75f);
    EXPECT_FLOAT_EQ (bent.getPower (0), 3.0f);
    EXPECT_FLOAT_EQ (bent.getPower (1), -2.0f);
    bent.flipHorizontal();
    EXPECT_FLOAT_EQ (bent.getPoint (1).x, 0.25f);
    EXPECT_FLOAT_EQ (bent.getPower (0), 2.0f);

    LineGenerator looping;
    looping.initTriangle();
    looping.setLoop (true);
    looping.render();
    EXPECT_EQ (looping.getTable()[0], looping.getTable()[2048]);
    EXPECT_EQ (looping.getTable()[2049], looping.getTable()[1]);
    EXPECT_EQ (looping.getTable()[2050], looping.getTable()[2]);
}

// A flip renders once and settles the linear flag; what the engine reads
// afterwards is the flipped shape with its settled flag. On the plain rising
// line the flag goes false, so a connection stops passing its source through
// unmapped at once, not at some later edit.
TEST (LumaroLineGenerator, AFlipHandsTheEngineTheFlippedShapeWithItsFlag)
{
    struct Case
    {
        const char* what;
        void (LineGenerator::*flip)();
        float firstValue; // rendered value at x = 0 after the flip
    };
    const Case cases[] = { { "vertical", &LineGenerator::flipVertical, 1.0f },
                           { "horizontal", &LineGenerator::flipHorizontal, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LineGenerator line;
        ASSERT_TRUE (line.isPublishedLinear());
        const int renders = line.getRenderCount();
        (line.*c.flip)();
        EXPECT_EQ (line.getRenderCount(), renders + 1);
        EXPECT_FALSE (line.isLinear());
        EXPECT_FALSE (line.isPublishedLinear());
        const float* published = line.acquirePublished().table;
        EXPECT_EQ (published[1], c.firstValue);
        EXPECT_EQ (published[2048], 0.0f);

        // Flipped back, the line is the plain rising one again, for the
        // engine too.
        (line.*c.flip)();
        EXPECT_TRUE (line.isLinear());
        EXPECT_TRUE (line.isPublishedLinear());
        EXPECT_EQ (line.acquirePublished().table[2048], 1.0f);
    }
}

// A segment's power bends it by (E(p t) - 1) / (E(p) - 1), a power below
// 0.01 leaves it straight, and the closing segment runs from the last point
// to the first one a unit to the right, bent by the last power.
TEST (LumaroLineGenerator, SegmentPowersAndTheClosingSegment)
{
    const auto bend = [] (double t, double p) { return (std::exp (p * t) - 1.0) / (std::exp (p) - 1.0); };

    LineGenerator straight, slight, bent;
    slight.setPower (0, 0.005f);
    slight.render();
    bent.setPower (0, 4.0f);
    bent.render();
    for (int i = 0; i < straight.getResolution() + 3; ++i)
        ASSERT_EQ (slight.getTable()[i], straight.getTable()[i]) << "power 0.005 is straight, entry " << i;
    EXPECT_NEAR (bent.getValueAtX (0.5f), 1.0 - bend (0.5, 4.0), 1e-3) << "well below the straight line's half";
    EXPECT_LT (bend (0.5, 4.0), 0.13);

    struct Case
    {
        float closingPower;
        double expectedAtNine; // rendered value at x = 1842 / 2047, about 0.9
    };
    const double t = (1842.0 / 2047.0 - 0.8) / 0.2;
    const Case cases[] = { { 0.0f, 1.0 - t }, { 4.0f, 1.0 - bend (t, 4.0) }, { -4.0f, 1.0 - bend (t, -4.0) } };
    for (const auto& c : cases)
    {
        LineGenerator early; // (0, 1) renders 0, (0.8, 0) renders 1
        early.setPoint (1, { 0.8f, 0.0f });
        early.setPower (1, c.closingPower);
        early.render();
        const float* table = early.getTable();
        EXPECT_NEAR (table[1638], 1637.0f / 2047.0f / 0.8f, 1e-4f) << c.closingPower; // x just below 0.8: rising to 1
        EXPECT_NEAR (table[1843], c.expectedAtNine, 2e-3) << c.closingPower;
        EXPECT_NEAR (table[2048], 0.0f, 1e-6f) << "back at the first point's value, power " << c.closingPower;
    }
}

TEST (LumaroLineGenerator, JsonRoundTripAndRefusals)
{
    LineGenerator triangle;
    triangle.initTriangle();
    EXPECT_EQ (triangle.stateToJson().dump(),
               R"({"name":"Triangle","num_points":3,"points":[0.0,1.0,0.5,0.0,1.0,1.0],"powers":[0.0,0.0,0.0],"smooth":false})");

    LineGenerator shape;
    shape.addMiddlePoint (1);
    shape.setPower (0, 3.5f);
    shape.setPower (1, -1.25f);
    shape.setSmooth (true);
    shape.setName ("Mine");
    shape.render();
    LineGenerator loaded;
    ASSERT_TRUE (loaded.jsonToState (nlohmann::json::parse (shape.stateToJson().dump())));
    EXPECT_EQ (loaded.stateToJson(), shape.stateToJson());
    expectSameTable (loaded, shape);

    const char* hostile[] = {
        R"({"num_points":101,"points":[],"powers":[]})",
        R"({"num_points":0,"points":[],"powers":[]})",
        R"({"num_points":3,"points":[0,1,0.5],"powers":[0,0,0]})",
        R"({"num_points":2,"points":"nope","powers":[0,0]})",
        R"({"num_points":2,"points":[0,1,1,0]})",
        R"({"num_points":1e40,"points":[0,1,1,0],"powers":[0,0]})",
        R"({"num_points":2,"points":[0,1,1,"x"],"powers":[0,0]})",
        R"({"num_points":2,"points":[0,1,1,0],"powers":[0,0],"name":7})",
        R"({"num_points":2,"points":[0,1,1e300,0],"powers":[0,0]})",
        R"({"num_points":2,"points":[0,1,1,0],"powers":[-1e31,0]})",
        R"([1,2,3])",
    };
    for (const char* text : hostile)
    {
        LineGenerator target;
        target.initTriangle();
        const nlohmann::json before = target.stateToJson();
        EXPECT_FALSE (target.jsonToState (nlohmann::json::parse (text))) << text;
        EXPECT_EQ (target.stateToJson(), before) << "a refused shape leaves the old one: " << text;
    }

    // One point is read per stored power; points in use beyond them keep
    // what they were.
    LineGenerator fewer;
    fewer.initTriangle();
    ASSERT_TRUE (fewer.jsonToState (nlohmann::json::parse (R"({"num_points":3,"points":[0,0.25],"powers":[0.5]})")));
    EXPECT_EQ (fewer.getNumPoints(), 3);
    EXPECT_EQ (fewer.getPoint (0).y, 0.25f);
    EXPECT_EQ (fewer.getPower (0), 0.5f);
    EXPECT_EQ (fewer.getPoint (1).x, 0.5f) << "the triangle's middle stays";
    EXPECT_EQ (fewer.getPoint (1).y, 0.0f);
    EXPECT_EQ (fewer.getPoint (2).y, 1.0f);


    // A single point is the closing segment alone: from the point to itself
    // one unit on, a level line at its value; it saves as it loaded.
    LineGenerator single;
    single.initTriangle();
    ASSERT_TRUE (single.jsonToState (nlohmann::json::parse (R"({"num_points":1,"points":[0.5,0.25],"powers":[2.0]})")));
    EXPECT_EQ (single.getNumPoints(), 1);
    for (int i = 0; i < single.getResolution() + 3; ++i)
        ASSERT_FLOAT_EQ (single.getTable()[i], 0.75f) << i;
    EXPECT_EQ (single.stateToJson()["num_points"].get<int>(), 1);
    EXPECT_EQ (single.stateToJson()["points"].size(), 2u);

    // A count written as a float reads as its whole number.
    LineGenerator floatCount;
    ASSERT_TRUE (floatCount.jsonToState (nlohmann::json::parse (R"({"num_points":3.0,"points":[0,1,0.5,0,1,1],"powers":[0,0,0]})")));
    EXPECT_EQ (floatCount.getNumPoints(), 3);
    expectSameTable (floatCount, triangle);

    // A bend past what the editor drags loads, saves and renders as stored:
    // at 0.9 of the segment the curve is (e^(0.9 p) - 1) / (e^p - 1) of the
    // way (about e^-4.5 for a power of 45).
    LineGenerator steep;
    ASSERT_TRUE (steep.jsonToState (nlohmann::json::parse (R"({"num_points":2,"points":[0,1,1,0],"powers":[45.0,0]})")));
    EXPECT_EQ (steep.stateToJson()["powers"][0].get<double>(), 45.0);
    const double along = (std::exp (0.9 * 45.0) - 1.0) / (std::exp (45.0) - 1.0);
    EXPECT_NEAR (steep.getValueBetweenPoints (0.9f, 0, 1), 1.0 - along, 1.0e-4);
    EXPECT_NEAR (steep.valueAtPhase (0.9f), along, 1.0e-3) << "the table holds 1 - y";

    // Points outside the unit square load as stored, and a power near the top
    // of what is taken keeps the table finite.
    LineGenerator outside;
    ASSERT_TRUE (outside.jsonToState (nlohmann::json::parse (R"({"num_points":2,"points":[-0.5,1.5,2,-1],"powers":[1e30,0]})")));
    EXPECT_EQ (outside.getPoint (0).x, -0.5f);
    EXPECT_EQ (outside.getPoint (0).y, 1.5f);
    EXPECT_EQ (outside.getPoint (1).x, 2.0f);
    EXPECT_EQ (outside.getPoint (1).y, -1.0f);
    for (int i = 0; i < outside.getResolution() + 3; ++i)
        ASSERT_TRUE (std::isfinite (outside.getTable()[i])) << "no NaN in the table";
    LineGenerator tall;
    ASSERT_TRUE (tall.jsonToState (nlohmann::json::parse (R"({"num_points":2,"points":[0,1.5,1,1.5],"powers":[0,0]})")));
    EXPECT_FLOAT_EQ (tall.valueAtPhase (0.5f), -0.5f) << "a stored y of 1.5 renders as 1 - 1.5";
    EXPECT_FALSE (LineGenerator::isValidJson (nlohmann::json::parse (R"({"num_points":2,"points":"x","powers":[]})")));
}

TEST (LumaroTuning, ConversionsAndFiles)
{
    Tuning tuning;
    EXPECT_EQ (tuning.convertMidiNote (60), 60.0f);
    EXPECT_EQ (tuning.convertMidiNote (0), 0.0f);
    EXPECT_EQ (tuning.convertMidiNote (127), 127.0f);

    ASSERT_TRUE (tuning.loadScalaLines (linesOf ("! comment\ndescription\n 3\n100.0\n7/4\n2/1\n")));
    ASSERT_EQ (tuning.getScale().size(), 4u);
    EXPECT_NEAR (tuning.getScale()[2], 9.688259f, 1e-4f);
    EXPECT_EQ (tuning.getKeyboardMapping(), (std::vector<int> { 0, 1, 2 }));
    const float expected[] = { 60.0f, 61.0f, 69.688259f, 72.0f, 73.0f };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (tuning.convertMidiNote (60 + i), expected[i], 1e-4f) << i;
    EXPECT_FALSE (tuning.isDefault());

    Tuning ratios;
    ASSERT_TRUE (ratios.loadScalaLines (linesOf ("x\n3\n2\n1200.0\n3/2/5\n")));
    EXPECT_NEAR (ratios.getScale()[1], 12.0f, 1e-4f);
    EXPECT_NEAR (ratios.getScale()[2], 12.0f, 1e-4f);
    EXPECT_NEAR (ratios.getScale()[3], 19.01955f, 1e-3f);

    Tuning map;
    juce::String error;
    ASSERT_TRUE (map.loadKeyboardMapLines (linesOf ("12\n0\n127\n60\n69\n440.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n"), "map", error)) << error;
    EXPECT_NEAR (map.convertMidiNote (69), 69.0f, 1e-4f);

    Tuning at432;
    ASSERT_TRUE (at432.loadKeyboardMapLines (linesOf ("12\n0\n127\n60\n69\n432.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\nx\n10\n11\n"), "432", error));
    EXPECT_EQ (at432.getKeyboardMapping()[9], 8) << "x repeats the previous degree";
    at432.setDefaultTuning();
    EXPECT_NEAR (at432.convertMidiNote (69), 68.6823f, 1e-3f) << "the default keeps the map's reference";

    Tuning tun;
    ASSERT_TRUE (tun.loadTunLines (linesOf ("; comment\n[Tuning]\nnote 69 = 6900\n"), "t", error)) << error;
    EXPECT_EQ (tun.getScale().size(), 70u);
    for (int key : { 0, 12, 69, 100 })
        EXPECT_NEAR (tun.convertMidiNote (key), (float) key, 1e-3f);

    // Without a period every key plays one pitch: the table holds 60, to
    // which the start note and the reference are added.
    Tuning base;
    ASSERT_TRUE (base.loadTunLines (linesOf ("[Tuning]\nBaseFreq = 16.351598\n"), "b", error)) << error;
    EXPECT_EQ (base.getScale(), std::vector<float> { 0.0f });
    EXPECT_NEAR (base.getReferenceNote(), 12.0f, 1e-4f);
    Tuning none;
    ASSERT_TRUE (none.loadScalaLines (linesOf ("d\n0\n"), error)) << error;
    EXPECT_TRUE (none.getKeyboardMapping().empty());
    EXPECT_FALSE (none.isDefault());
    for (int key : { 0, 60, 127 })
    {
        EXPECT_NEAR (base.convertMidiNote (key), 72.0f, 1e-4f) << key;
        EXPECT_EQ (none.convertMidiNote (key), 120.0f) << key;
    }

    // Any file given clears the default flag, one of another kind too.
    brimvale::test::TemporaryFolder temp;
    const juce::File text = temp.folder.getChildFile ("scale.txt");
    ASSERT_TRUE (text.replaceWithText ("d\n2\n100.0\n2/1\n"));
    Tuning other;
    error.clear();
    EXPECT_FALSE (other.loadFile (text, error));
    EXPECT_TRUE (error.isEmpty()) << "nothing is said of a file of another kind: " << error;
    EXPECT_FALSE (other.isDefault());
    EXPECT_EQ (other.convertMidiNote (61), 61.0f);

    EXPECT_EQ (Tuning::noteNameToMidiKey ("c4"), 60);
    EXPECT_EQ (Tuning::noteNameToMidiKey ("c#4"), 61);
    EXPECT_EQ (Tuning::noteNameToMidiKey ("db4"), 61);
    EXPECT_EQ (Tuning::noteNameToMidiKey ("c-1"), 0);
    EXPECT_EQ (Tuning::noteNameToMidiKey ("a4"), 57);
    EXPECT_LT (Tuning::noteNameToMidiKey ("h4"), 0);
    EXPECT_LT (Tuning::noteNameToMidiKey ("c"), 0);
    EXPECT_EQ (Tuning::allFileExtensions(), "*.scl;*.kbm;*.tun");
}

// A count line or a map size claiming more than the lines hold: the scale
// and the map are what the files' lines give.
TEST (LumaroTuning, ClaimedSizesPastTheLinesReadWhatTheLinesHold)
{
    juce::String degrees, keys;
    for (int i = 1; i <= 12; ++i)
    {
        degrees << juce::String (100 * i) << ".0\n";
        keys << juce::String (i % 12) << "\n";
    }
    brimvale::test::TemporaryFolder temp;
    for (const char* count : { "99999999", "2147483647", "99999999999999" })
    {
        const auto scale = temp.folder.getChildFile ("twelve.scl"), map = temp.folder.getChildFile ("keys.kbm");
        ASSERT_TRUE (scale.replaceWithText ("twelve\n" + juce::String (count) + "\n" + degrees));
        ASSERT_TRUE (map.replaceWithText (juce::String (count) + "\n0\n127\n60\n69\n440.0\n12\n" + keys));
        Tuning tuning;
        juce::String error;
        ASSERT_TRUE (tuning.loadFile (scale, error)) << count << ": " << error;
        ASSERT_EQ (tuning.getScale().size(), 13u) << count;
        EXPECT_NEAR (tuning.getScale()[12], 12.0f, 1e-4f);
        EXPECT_NEAR (tuning.convertMidiNote (72), 72.0f, 1e-3f) << "an octave of twelve equal steps";
        ASSERT_TRUE (tuning.loadFile (map, error)) << count << ": " << error;
        EXPECT_EQ (tuning.getKeyboardMapping().size(), 12u) << "the keys the lines give, no empty one after them";
    }
}

TEST (LumaroTuning, JsonRoundTrip)
{
    Tuning source;
    ASSERT_TRUE (source.loadScalaLines (linesOf ("d\n5\n150.0\n5/4\n4/3\n3/2\n2/1\n")));
    juce::String error;
    ASSERT_TRUE (source.loadKeyboardMapLines (linesOf ("5\n0\n127\n62\n69\n440\n5\n0\n1\n2\n3\n4\n"), "five", error));
    const nlohmann::json state = nlohmann::json::parse (source.stateToJson().dump());
    Tuning copy;
    ASSERT_TRUE (copy.jsonToState (state));
    EXPECT_EQ (copy.stateToJson(), source.stateToJson());
    for (int i = 0; i < Tuning::kTableSize; ++i)
        ASSERT_EQ (copy.tableEntry (i), source.tableEntry (i)) << i;
    EXPECT_EQ (copy.getMappingName(), "five");

    Tuning plain;
    EXPECT_FALSE (plain.stateToJson().contains ("mapping"));
}

// Tuning files written in a single byte code page, as older programs and
// hand-edited files are: an accented letter in a description or a comment
// is no UTF-8, and every such file loads as if those letters were plain.
TEST (LumaroTuning, FilesThatAreNotUtf8Load)
{
    struct Case
    {
        const char* name;
        std::string text;
        int key;
        float pitch;
    };
    const Case cases[] = {
        { "Gamme.scl", "! accord\xe9 \xe0 l'oreille\nGamme temp\xe9r\xe9\xe9 (5 degr\xe9s)\n 3\n100.0\n7/4\n2/1\n", 62,
          69.688259f },
        { "Cle.kbm", "! cl\xe9 du clavier\n12\n0\n127\n60\n69\n432.0\n12\n! \xe9\xe8\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
          69, 68.6823f },
        { "Stimmung.tun", "; Stimmung f\xfcr \xc4olisch\n[Tuning]\nnote 69 = 6900\n; Ma\xdf\n", 69, 69.0f },
        { "cut.scl", "Scale with a cut sequence \xc3\n2\n700.0\n2/1\n", 61, 67.0f },
    };
    brimvale::test::TemporaryFolder temp;
    for (const Case& c : cases)
    {
        const juce::File file = temp.folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));
        Tuning tuning;
        juce::String error;
        EXPECT_TRUE (tuning.loadFile (file, error)) << c.name << ": " << error;
        EXPECT_NEAR (tuning.convertMidiNote (c.key), c.pitch, 1e-3f) << c.name;
        EXPECT_FALSE (tuning.isDefault()) << c.name;
    }
    // The description's letters are read as Latin-1, one character each.
    juce::StringArray lines;
    juce::String error;
    const std::string text = "Gamme temp\xe9r\xe9\xe9\n";
    ASSERT_TRUE (Tuning::linesFromBytes (text.data(), text.size(), lines, error));
    EXPECT_EQ (lines[0], juce::String (juce::CharPointer_UTF8 ("Gamme temp\xc3\xa9r\xc3\xa9\xc3\xa9")));
}

// Tuning files as editors write them: a byte-order mark in front (Windows
// Notepad's UTF-8 and UTF-16, either way round, CR LF line ends) is no part
// of the first line, so its comment or section header is seen; a .tun note
// line's words may stand apart by several blanks or tabs.
TEST (LumaroTuning, FilesWithAByteOrderMarkOrAlignedColumnsGiveTheirFrequencies)
{
    enum class Form { plain, utf8Mark, utf16Little, utf16Big };
    struct Case
    {
        const char* name;
        Form form;
        std::string text;
        int key;
        double hz;
    };
    const std::string fifths = "! fifths.scl\r\n!\r\nTwo fifths \xf0\x9f\x8e\xb5\r\n 2\r\n 700.0\r\n 2/1\r\n";
    const std::string map432 = "! map at 432\r\n12\r\n0\r\n127\r\n60\r\n69\r\n432.0\r\n12\r\n"
                               "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n";
    const std::string octaveUp = "[Tuning]\r\nBaseFreq = 16.351598\r\nnote 69 = 6900\r\n";
    const Case cases[] = {
        { "fifths.scl", Form::utf8Mark, fifths, 61, 391.995 },  // one entry (120 everywhere) with the mark read
        { "fifths.scl", Form::utf16Little, fifths, 61, 391.995 },
        { "fifths.scl", Form::utf16Big, fifths, 62, 523.251 },
        { "at432.kbm", Form::utf8Mark, map432, 69, 432.0 },     // header one line late with the mark read
        { "at432.kbm", Form::utf16Little, map432, 69, 432.0 },
        { "up.tun", Form::utf8Mark, octaveUp, 69, 880.0 },      // no section opened with the mark read
        { "up.tun", Form::utf16Big, octaveUp, 69, 880.0 },
        { "up.tun", Form::utf16Little, octaveUp, 57, 440.0 },
        { "blanks.tun", Form::plain, "[Tuning]\nnote  69 = 6900\n", 69, 440.0 },
        { "tabs.tun", Form::plain, "[Exact Tuning]\nnote \t69\t= 6950\n", 69, 452.893 },
        { "marked blanks.tun", Form::utf8Mark, "[Tuning]\r\n  Note   69   =   6900  \r\n", 69, 440.0 },
    };
    auto bytesOf = [] (Form form, const std::string& text) {
        if (form == Form::plain)
            return text;
        if (form == Form::utf8Mark)
            return "\xef\xbb\xbf" + text;
        std::string bytes = form == Form::utf16Little ? "\xff\xfe" : "\xfe\xff";
        const juce::String decoded = juce::String::fromUTF8 (text.data(), (int) text.size());
        for (auto p = decoded.toUTF16(); ! p.isEmpty(); )
        {
            // toUTF16 writes a surrogate pair for a character past U+FFFF.
            const juce::CharPointer_UTF16::CharType* start = p.getAddress();
            p.getAndAdvance();
            for (auto* unit = start; unit != p.getAddress(); ++unit)
            {
                const char high = (char) (*unit >> 8), low = (char) (*unit & 0xff);
                bytes += form == Form::utf16Little ? std::string { low, high } : std::string { high, low };
            }
        }
        return bytes;
    };
    brimvale::test::TemporaryFolder temp;
    for (const Case& c : cases)
    {
        const std::string bytes = bytesOf (c.form, c.text);
        const juce::File file = temp.folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        Tuning tuning;
        juce::String error;
        ASSERT_TRUE (tuning.loadFile (file, error)) << c.name << " (" << (int) c.form << "): " << error;
        const double hz = 440.0 * std::pow (2.0, (tuning.convertMidiNote (c.key) - 69.0) / 12.0);
        EXPECT_NEAR (hz, c.hz, 0.01) << c.name << " (" << (int) c.form << ") key " << c.key;
    }
    // The text behind a UTF-16 mark is whole characters: the note of the
    // description is one character, not two halves.
    juce::StringArray lines;
    juce::String error;
    const std::string pair = bytesOf (Form::utf16Little, "\xf0\x9f\x8e\xb5 x\n");
    ASSERT_TRUE (Tuning::linesFromBytes (pair.data(), pair.size(), lines, error));
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (lines[0], juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5 x")));
    const std::string lone ("\xff\xfe\x00\xd8x\x00", 6);
    ASSERT_TRUE (Tuning::linesFromBytes (lone.data(), lone.size(), lines, error));
    EXPECT_EQ (lines[0], juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbdx"))) << "a lone half reads as U+FFFD";
}

// Tuning files as they may arrive: each is refused (the tuning stays as
// it was) or clamped, never a crash and never a non-finite pitch.
TEST (LumaroTuning, HostileFiles)
{
    struct Case
    {
        const char* extension;
        std::string text;
        bool accepted;
    };
    std::vector<Case> cases = {
        { ".scl", "d\n2\n0/1\n2/1\n", false },                  // zero ratio
        { ".scl", "d\n2\n-3/2\n2/1\n", false },                 // negative ratio
        { ".scl", "d\n2\n3/0\n2/1\n", false },                  // zero denominator
        { ".scl", "d\n1\n\n", false },                           // empty ratio
        { ".scl", "d\n0\n", true },                              // no degrees: one pitch for every key
        { ".scl", "d\n2147483647\n100.0\n", true },             // absurd count: the one degree given
        { ".scl", "d\n2\n1.0e300\n2/1\n", false },              // infinite cents
        { ".scl", "d\n2\n99999999999999999999/1\n2/1\n", true }, // huge but finite ratio, clamped pitches
        { ".kbm", "12\n0\n127\n500\n69\n440\n12\n0\n1\n", true },        // start note 500, clamped
        { ".kbm", "12\n0\n127\n60\n69\n0\n12\n0\n", false },              // zero reference frequency
        { ".kbm", "12\n0\n127\n60\n69\n-440\n12\n0\n", false },           // negative reference frequency
        { ".kbm", "12\n0\n127\n", false },                                // short header
        { ".kbm", "12\n0\n127\n60\n69\n440\n12\n999\n", false },          // degree past the scale
        { ".kbm", "12\n0\n127\n60\n69\n440\n12\n-4\n", false },           // negative degree
        { ".kbm", "99999\n0\n127\n60\n69\n440\n12\n0\n", true },          // a large map size, one key given
        { ".kbm", "2000000\n0\n127\n60\n69\n440\n12\n0\n", true },        // absurd map size: the one key given
        { ".kbm", "12\n0\n127\n60\n1e300\n440\n12\n0\n", false },         // absurd reference note
        { ".tun", "[Tuning]\nBaseFreq = 0\nnote 1 = 100\n", false },      // zero base frequency
        { ".tun", "[Tuning]\nBaseFreq = 16.351598\n", true },             // no note lines: one pitch
        { ".tun", "[Tuning]\nnote 5 = 1e39\n", false },                   // infinite note
        { ".tun", "[Exact Tuning]\nnote 500 = 100\nnote 2 = 200\n", true }, // index out of range ignored
        { ".tun", "garbage\n[\n[]\n=\n", true },
        { ".txt", "d\n2\n100.0\n2/1\n", false },                          // not a tuning file
        { ".kbm", "12\n0\n127\n60\n69\n440\n12\n\xf8\x88\x80\x80\x80\n", true },  // not UTF-8: a key that reads 0
        { ".scl", "d\n2\n\xc3\n2/1\n", false },                           // a cut UTF-8 sequence: a ratio that reads 0
        { ".scl", std::string (Tuning::kMaxFileBytes + 16, '1'), false },  // too large
    };
    // A 10 MB file of degree lines.
    std::string big = "d\n1000000\n";
    while (big.size() < 10 * 1024 * 1024)
        big += "100.0\n";
    cases.push_back ({ ".scl", big, false });

    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    int index = 0;
    for (const auto& c : cases)
    {
        const juce::File file = folder.getFile().getChildFile ("case" + juce::String (index++) + c.extension);
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));
        Tuning tuning;
        const nlohmann::json before = tuning.stateToJson();
        juce::String error;
        const bool loaded = tuning.loadFile (file, error);
        EXPECT_EQ (loaded, c.accepted) << index - 1 << " " << c.extension << ": " << error;
        if (! loaded)
        {
            // A refusal says why; a file of another kind loads nothing and
            // is no refusal, so it says nothing.
            EXPECT_EQ (error.isEmpty(), c.extension == std::string (".txt")) << index - 1 << ": " << error;
            nlohmann::json after = tuning.stateToJson();
            EXPECT_EQ (after["default"], false) << "any file given clears the default flag: " << index - 1;
            after["default"] = before["default"];
            EXPECT_EQ (after, before) << "a refused file leaves the tuning as it was";
        }
        expectAllPitchesFinite (tuning);
    }
    folder.getFile().deleteRecursively();

    // Tuning states from damaged presets.
    const char* states[] = {
        R"({"scale_start_midi_note":500,"reference_midi_note":0,"tuning_name":"","mapping_name":"","scale":[0,1,12]})",
        R"({"scale_start_midi_note":-70,"reference_midi_note":0,"tuning_name":"","mapping_name":"","scale":[0,12],"mapping":[5,-3,1e20]})",
        R"({"scale_start_midi_note":60,"reference_midi_note":1e39,"tuning_name":"","mapping_name":"","scale":[0,12]})",
        R"({"scale_start_midi_note":60,"reference_midi_note":0,"tuning_name":"","mapping_name":"","scale":[0,null]})",
        R"({"scale_start_midi_note":60,"reference_midi_note":0,"tuning_name":"","mapping_name":"","scale":[0,1e30]})",
        R"({"scale_start_midi_note":60,"reference_midi_note":0,"tuning_name":3,"mapping_name":"","scale":[0,12]})",
        R"({"scale_start_midi_note":60,"reference_midi_note":0,"mapping_name":"","scale":[0,12]})",
        R"({"scale_start_midi_note":60,"reference_midi_note":0,"tuning_name":"","mapping_name":"","scale":[]})",
        R"("tuning")",
    };
    for (const char* text : states)
    {
        Tuning tuning;
        tuning.jsonToState (nlohmann::json::parse (text));
        expectAllPitchesFinite (tuning);
        EXPECT_GE (tuning.getScaleStartNote(), 0);
        EXPECT_LE (tuning.getScaleStartNote(), 127);
    }
}
