// Lumaro's wavetable model: the default table, keyframe blending, the JSON
// round trip, the upgrade of old documents and hostile documents.

#include "LumaroWavetableSupport.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include "hosted/lumaro/wavetable/WaveModifiers.h"
#include "hosted/lumaro/wavetable/WavetableData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>

using namespace brvl_lumaro;
using namespace brvl_lumaro::test;
using json = nlohmann::json;

namespace
{
// The whole vector goes through the encoder as raw element bytes, so one helper serves floats,
// 16-bit PCM and plain bytes. Tests put the result in a document and also compare against it as
// text, which demands equality bit for bit.
template <typename T>
std::string base64Of (const std::vector<T>& values)
{
    return wavetable_data::toBase64 (values);
}

// Reverses base64Of for a chosen element type: text to bytes, then bytes to values of T. The
// caller must name the type the bytes were written as, since the text carries no type of its own.
template <typename T>
std::vector<T> valuesOf (const std::string& text)
{
    return wavetable_data::fromBytes<T> (wavetable_data::fromBase64 (text));
}

// A lone keyframe goes in through json::array: a braced single json is a copy
// of it under clang and an array under gcc.
json waveDocument (json keyframes, int style = 1)
{
    // Version 1.5.5 is the one these tests treat as current, so the upgrade of old documents stays
    // out of play. The document holds one group with one component; tests that need a variant
    // change or erase entries of the returned json afterwards.
    return { { "version", "1.5.5" },
             { "name", "Test" },
             { "groups",
               { { { "components",
                     { { { "type", "Wave Source" },
                         { "interpolation", 1 },
                         { "interpolation_style", style },
                         { "keyframes", std::move (keyframes) } } } } } } } };
}

} // namespace

TEST (LumaroWavetableModel, InitGivesTheDescendingSaw)
{
    // The creator writes its frames through the sink pointer, so the sink must be declared first
    // and outlive it. Here init() alone fills it: no separate render() call is needed before
    // frames are read.
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    creator.init();
    EXPECT_EQ (creator.getName(), "Init");
    ASSERT_EQ (creator.numGroups(), 1);
    ASSERT_EQ (sink.frameCount, 1);
    const auto& frame = sink.frames[0];
    // The saw starts just below 0, falls to -1 at sample 1023, jumps to +1 at 1024 and falls back
    // to just above 0 at 2047. Both ends sit near 0, so the cycle closes without a second jump.
    EXPECT_LT (frame[0], 0.0f);
    EXPECT_GT (frame[0], -0.001f);
    EXPECT_NEAR (frame[1023], -1.0f, 1.0e-5f);
    EXPECT_NEAR (frame[1024], 1.0f, 1.0e-5f);
    EXPECT_GT (frame[2047], 0.0f);
    // Starts at 1025 because the step from 1023 to 1024 is the one upward jump; from there each
    // sample must lie strictly below the one before it.
    for (int i = 1025; i < 2048; ++i)
        ASSERT_LT (frame[(size_t) i], frame[(size_t) i - 1]);
}

// Groups render one after another and the frame is their average; with DC
// removal the cycle's mean is taken off that average.
TEST (LumaroWavetableModel, GroupsAreAveragedAndTheirMeanRemoved)
{
    // Group g gets g + 1 cycles, a level of 0.3 times (g + 1) and its own offset: -0.1, 0.15 and
    // 0.4. Averages over 1, 2 and 3 groups therefore have means of about -0.1, 0.025 and 0.15,
    // none of them 0, so the DC switch makes a visible difference for every count.
    std::vector<std::vector<float>> waves;
    for (int g = 0; g < 3; ++g)
    {
        std::vector<float> wave (kWaveFrameSize);
        for (int i = 0; i < kWaveFrameSize; ++i)
            wave[(size_t) i] = 0.3f * (float) (g + 1) * std::sin (6.2831853f * (float) ((g + 1) * i) / kWaveFrameSize)
                               + 0.25f * (float) g - 0.1f;
        waves.push_back (wave);
    }
    for (const int count : { 1, 2, 3 })
        for (const bool removeDc : { false, true })
        {
            SCOPED_TRACE (std::to_string (count) + (removeDc ? " groups, DC removed" : " groups"));
            // Built anew for each combination, so the document holds exactly the first count
            // waves. Full normalisation is switched off below, because a rescaled frame could not
            // be compared with the plain average.
            json groups = json::array();
            for (int g = 0; g < count; ++g)
                groups.push_back ({ { "components",
                                      json::array ({ { { "type", "Wave Source" },
                                                       { "interpolation", 1 },
                                                       { "interpolation_style", 1 },
                                                       { "keyframes", json::array ({ waveKeyframe (0, waves[(size_t) g]) }) } } }) } });
            MemoryFrameSink sink;
            WavetableCreator creator (&sink);
            ASSERT_TRUE (creator.jsonToState ({ { "version", "1.5.5" },
                                                { "name", "Groups" },
                                                { "remove_all_dc", removeDc },
                                                { "full_normalize", false },
                                                { "groups", groups } }));
            ASSERT_GE (sink.frameCount, 1);
            // The reference is summed in double and cast to float only when compared, which keeps
            // its own rounding far below the 1e-4 tolerance. Division by count comes before the
            // mean is gathered, so the mean is that of the average and not of the sum.
            std::vector<double> expected (kWaveFrameSize, 0.0);
            double mean = 0.0;
            for (int i = 0; i < kWaveFrameSize; ++i)
            {
                for (int g = 0; g < count; ++g)
                    expected[(size_t) i] += waves[(size_t) g][(size_t) i];
                expected[(size_t) i] /= count;
                mean += expected[(size_t) i] / kWaveFrameSize;
            }
            // Collects the largest error over the cycle, so a wrong frame gives one failure with
            // its size instead of 2048 separate ones.
            float worst = 0.0f;
            for (int i = 0; i < kWaveFrameSize; ++i)
                worst = std::max (worst, std::abs (sink.frames[0][(size_t) i]
                                                   - (float) (expected[(size_t) i] - (removeDc ? mean : 0.0))));
            EXPECT_LT (worst, 1.0e-4f);
        }
}

// The export renders 256 frames at positions i × 257/256 (frame 255 at
// 255.996) and sums the groups instead of averaging them, keeps their DC,
// then scales the whole table down to a peak of 1 when it is louder, never
// up; nothing of it goes into the playing table.
TEST (LumaroWavetableModel, TheExportSumsTheGroupsAndOnlyEverScalesDown)
{
    // Constant waves make each exported frame a single level, so a few samples can stand for the
    // frame and the expected value can be written as a function of the frame number alone.
    const auto flat = [] (float v) { return std::vector<float> ((size_t) kWaveFrameSize, v); };
    // Takes the keyframe array ready made, as waveDocument does, and returns only the group
    // object; the cases combine one or two of them into a document's list.
    const auto group = [] (json keyframes) {
        return json { { "components", json::array ({ { { "type", "Wave Source" },
                                                        { "interpolation", 0 },
                                                        { "interpolation_style", 1 },
                                                        { "keyframes", std::move (keyframes) } } }) } };
    };
    // Pairs a group list with the level each exported frame should have. The function gets the
    // frame index 0 to 255, not the table position, so a case that sweeps has to apply the 257/256
    // step itself.
    struct Case
    {
        const char* what;
        json groups;
        std::function<double (int frame)> expected; // every sample of the frame
    };
    // Worked levels: 0.3 + 0.4 gives 0.7, where averaging would give 0.35. 1 + 1 gives 2 and is
    // scaled by one half. In the quiet sweep frame 128 is read at 128.5, giving 0.8 × 128.5 / 256
    // = 0.4016. The loud sweep peaks in frame 255 at about 2, so frame 0 drops from 0.4 to about
    // 0.2, showing one factor for the whole table.
    const Case cases[] = {
        { "two quiet groups add up", json::array ({ group (json::array ({ waveKeyframe (0, flat (0.3f)) })),
                                                    group (json::array ({ waveKeyframe (0, flat (0.4f)) })) }),
          [] (int) { return 0.7; } },
        { "two full groups are scaled back to 1", json::array ({ group (json::array ({ waveKeyframe (0, flat (1.0f)) })),
                                                                 group (json::array ({ waveKeyframe (0, flat (1.0f)) })) }),
          [] (int) { return 1.0; } },
        { "a quiet sweep is read between the frames",
          json::array ({ group (json::array ({ waveKeyframe (0, flat (0.0f)), waveKeyframe (256, flat (0.8f)) })) }),
          [] (int i) { return 0.8 * (i * 257.0 / 256.0) / 256.0; } },
        { "a loud sweep is scaled by its loudest frame",
          json::array ({ group (json::array ({ waveKeyframe (0, flat (0.0f)), waveKeyframe (256, flat (1.6f)) })),
                         group (json::array ({ waveKeyframe (0, flat (0.4f)) })) }),
          [] (int i) { return (1.6 * (i * 257.0 / 256.0) / 256.0 + 0.4) / (1.6 * (255.0 * 257.0 / 256.0) / 256.0 + 0.4); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MemoryFrameSink sink;
        WavetableCreator creator (&sink);
        // Both flags are on deliberately: removing DC from these flat waves would leave silence,
        // so the levels expected below can only come from an export that ignores that flag.
        ASSERT_TRUE (creator.jsonToState ({ { "version", "1.5.5" },
                                            { "name", "Export" },
                                            { "remove_all_dc", true },
                                            { "full_normalize", true },
                                            { "groups", c.groups } }));
        // The playing table is copied before the export runs, so that the comparison after it has
        // something independent to hold against the sink.
        const auto frames = sink.frames;
        const int frameCount = sink.frameCount;
        // The export writes through a bare pointer, so the caller provides room for 256 frames of
        // 2048 samples. The fill of -9 lies outside every expected level, so a probed sample the
        // export skipped would fail the check.
        std::vector<float> out ((size_t) 256 * kWaveFrameSize, -9.0f);
        creator.renderForExport (out.data());
        for (int i = 0; i < 256; ++i)
            for (int s : { 0, 1000, 2047 })
                ASSERT_NEAR (out[(size_t) (i * kWaveFrameSize + s)], c.expected (i), 1.0e-4) << "frame " << i << " sample " << s;
        EXPECT_EQ (sink.frameCount, frameCount);
        EXPECT_TRUE (sink.frames == frames) << "the export changed the playing table";
    }
}

TEST (LumaroWavetableModel, KeyframesBlendAsPlaced)
{
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    // Stored out of order: the load sorts them.
    const json document = waveDocument ({ waveKeyframe (20, std::vector<float> (kWaveFrameSize, 0.5f)),
                                          waveKeyframe (10, std::vector<float> (kWaveFrameSize, -0.5f)) });
    // The load renders the table as well: positions 0 to 20 give the 21 frames checked below, even
    // though no keyframe sits at 0. The component pointer is taken only after the load, which
    // builds the groups from the document.
    ASSERT_TRUE (creator.jsonToState (document));
    auto* source = creator.group (0)->component (0);
    ASSERT_EQ (source->numKeyframes(), 2);
    EXPECT_EQ (source->keyframe (0)->position, 10);
    EXPECT_EQ (sink.frameCount, 21);

    // Stands alone as a blend target and belongs to no component, which is why it later reports -1
    // as its index in an owner. Blending changes its frame but does not add it to the source's
    // list.
    WaveSourceKeyframe dest;
    // At 10.75 the blend is 0.75 / 10 = 0.075 of the way from -0.5 to 0.5, a span of 1. Outside
    // the keyframes no extrapolation takes place: 3 gives the first keyframe and 200 the last.
    source->blendKeyframesAt (&dest, 10.75f);
    EXPECT_NEAR (dest.frame.samples[7], -0.5f + 0.075f, 1.0e-6f);
    source->blendKeyframesAt (&dest, 3.0f);
    EXPECT_EQ (dest.frame.samples[7], -0.5f);
    source->blendKeyframesAt (&dest, 200.0f);
    EXPECT_EQ (dest.frame.samples[7], 0.5f);
    // Style 0 holds the earlier keyframe until the next is reached: at 19.9 a linear blend would
    // give 0.49, but the value is still -0.5.
    source->interpolation_style = 0;
    source->blendKeyframesAt (&dest, 19.9f);
    EXPECT_EQ (dest.frame.samples[7], -0.5f);

    // The smooth blend has zero slope at both ends of a single segment.
    EXPECT_FLOAT_EQ (blendValueSmooth (1.0f, 0.0f, 1.0f, 0.0f, -10.0f, 10.0f, -10.0f, 0.5f), 0.5f);

    // Where a position falls among the keyframes (at 10 and 20).
    struct After
    {
        int position, index;
    };
    // The index is that of the first keyframe strictly after the position, so a position exactly
    // on a keyframe counts as past it: 10 gives 1, not 0. With nothing after, the index equals the
    // number of keyframes and the matching pointer is null.
    for (const After& a : { After { -5, 0 }, After { 9, 0 }, After { 10, 1 }, After { 19, 1 }, After { 20, 2 },
                            After { 256, 2 } })
    {
        SCOPED_TRACE (a.position);
        EXPECT_EQ (source->indexAfter (a.position), a.index);
        EXPECT_EQ (source->keyframeAfter (a.position), a.index < 2 ? source->keyframe (a.index) : nullptr);
    }
    EXPECT_EQ (source->keyframe (1)->indexInOwner(), 1);
    EXPECT_EQ (dest.indexInOwner(), -1);
    EXPECT_EQ (source->endPosition(), 20);

    // Resetting starts again from one keyframe at frame 0, blended from none.
    auto* fresh = source->resetKeyframes();
    // The keyframes at 10 and 20 are gone and the returned pointer is the new one inside the
    // source's list. It stays owned by the source, so the caller must not delete it.
    ASSERT_EQ (source->numKeyframes(), 1);
    EXPECT_EQ (source->keyframe (0), fresh);
    EXPECT_EQ (fresh->position, 0);
    EXPECT_EQ (fresh->owner, source);
    EXPECT_EQ (source->endPosition(), 0);
}

TEST (LumaroWavetableModel, SaveThenLoadGivesTheSameTextAndFrames)
{
    MemoryFrameSink first;
    WavetableCreator creator (&first);
    // The default group stays in place, and the group built next is added behind it. The saved
    // text and the rendered frames therefore cover two groups that are mixed together.
    creator.init();
    // Components are filled through raw pointers first and then moved into the group, and the
    // group into the creator. Each move hands over ownership, leaving the local unique_ptr empty,
    // so the keyframes must be set before it.
    auto group = std::make_unique<WavetableGroup>();
    auto source = WavetableComponentFactory::createComponentOfType (0);
    source->interpolation_style = 2;
    // The last position, 256, is the highest frame of a table, which is why the reloaded table
    // below has 257 frames.
    for (int position : { 0, 100, 256 })
    {
        // insertKeyframe returns the general keyframe type; the cast holds because this component
        // was made as type 0, the wave source. Each position gets a different cycle: arguments 1
        // and 0.3 at 0, 3 and 0.55 at 100, 6.12 and 0.94 at 256.
        auto* k = static_cast<WaveSourceKeyframe*> (source->insertKeyframe (position));
        const auto cycle = sineCycle (1.0f + (float) position / 50.0f, 0.3f + (float) position / 400.0f);
        k->frame.loadTime (cycle.data());
    }
    group->addComponent (std::move (source));
    for (const char* name : { "Wave Window", "Wave Folder", "Slew Limiter", "Wave Warp" })
    {
        // The keyframe at 0 keeps its default values and only the one at 128 is changed, so both
        // the saved text and the frames between the two depend on blended modifier values.
        auto modifier = WavetableComponentFactory::createComponent (name);
        modifier->insertKeyframe (0);
        auto* k = static_cast<ValueKeyframe*> (modifier->insertKeyframe (128));
        // A value each first knob can hold (the fold amount starts at 1).
        k->setValue (0, std::string (name) == "Wave Folder" ? 1.3f : 0.3f);
        group->addComponent (std::move (modifier));
    }
    creator.addGroup (std::move (group));
    creator.setFullNormalize (false);
    // Adding a group and changing a flag are followed by an explicit render here, so that the
    // first sink reflects the state about to be saved.
    creator.render();
    // Kept as text rather than as a json value, so the reload has to pass the numbers through
    // their decimal form, as a saved preset would. Comparing the two dumps then covers values as
    // well as structure.
    const std::string saved = creator.stateToJson().dump();

    MemoryFrameSink second;
    WavetableCreator reloaded (&second);
    ASSERT_TRUE (reloaded.jsonToState (json::parse (saved)));
    EXPECT_EQ (reloaded.stateToJson().dump(), saved);
    EXPECT_EQ (second.frameCount, 257);
    EXPECT_TRUE (sameFrames (first, second));

    // Empty lists are written as null and read back as empty.
    MemoryFrameSink empty;
    // This creator is saved without init(), so it has no group yet. The two ways of judging its
    // document differ: isValidJson refuses the null group list, while jsonToState accepts it and
    // still renders one frame.
    WavetableCreator none (&empty);
    const json emptyDoc = none.stateToJson();
    EXPECT_TRUE (emptyDoc["groups"].is_null());
    EXPECT_FALSE (WavetableCreator::isValidJson (emptyDoc));
    ASSERT_TRUE (none.jsonToState (emptyDoc));
    EXPECT_EQ (none.stateToJson().dump(), emptyDoc.dump());
    EXPECT_EQ (empty.frameCount, 1);

    // A null document is an empty one of no version: no groups, no name,
    // and both flags off, whatever the table held before.
    none.init();
    ASSERT_TRUE (none.jsonToState (json()));
    EXPECT_EQ (none.numGroups(), 0);
    EXPECT_EQ (none.getName(), "");
    EXPECT_FALSE (none.fullNormalize());
    EXPECT_FALSE (none.removeAllDc());
    EXPECT_EQ (empty.frameCount, 1);
}

TEST (LumaroWavetableModel, OldDocumentsAreUpgraded)
{
    // An object without a version is treated as an old document, so the upgrade adds both flags as
    // false and a null group list instead of failing on the missing keys.
    const json bare = WavetableCreator::updateJson (json::object());
    EXPECT_TRUE (bare["groups"].is_null());
    EXPECT_EQ (bare["remove_all_dc"], false);
    EXPECT_EQ (bare["full_normalize"], false);

    // Pre-0.3.3 numbers: 3 was the phase shift.
    const json numbered = WavetableCreator::updateJson (
        { { "version", "0.3.2" }, { "groups", { { { "components", { { { "type", 3 } } } } } } } });
    // The number must become the name under the old numbering. In the factory's present numbering
    // 3 is the Shepard tone source and 4 the phase shift, so looking up the old number there would
    // pick the wrong component.
    EXPECT_EQ (numbered["groups"][0]["components"][0]["type"], "Phase Shift");

    // 16-bit wave data becomes floats from 0.3.7 to before 0.3.9 only.
    const std::vector<int16_t> pcm (kWaveFrameSize, 16384);
    // Only the version varies between the documents, so a difference in the upgraded wave data can
    // come from nothing else.
    auto pcmDocument = [&pcm] (const char* version) {
        return json {
            { "version", version },
            { "groups",
              { { { "components",
                    { { { "type", "Wave Source" },
                        { "keyframes", { { { "position", 0 }, { "wave_data", base64Of (pcm) } } } } } } } } } }
        };
    };
    // One version inside the range and one on each side. 0.3.10 has to be compared part by part as
    // numbers: as text it would sort before 0.3.9 and be converted although it is newer.
    for (const char* version : { "0.3.8", "0.3.6", "0.3.10" })
    {
        SCOPED_TRACE (version);
        const json up = WavetableCreator::updateJson (pcmDocument (version));
        const auto text = up["groups"][0]["components"][0]["keyframes"][0]["wave_data"].get<std::string>();
        if (std::string (version) == "0.3.8")
        {
            const auto floats = valuesOf<float> (text);
            ASSERT_EQ (floats.size(), (size_t) kWaveFrameSize);
            EXPECT_NEAR (floats[5], 0.5f, 1.0e-4f);
        }
        else
            EXPECT_EQ (text, base64Of (pcm));
    }

    // Before 0.3.7 an audio file source held its audio as floats: it becomes
    // 16-bit PCM, each sample times 32767, held to ±32767 and truncated; the
    // bytes past the last whole float are left out.
    const std::vector<float> stored { 0.5f, -0.5f, 1.5f, 0.99999f, -2.0f, 0.0f };
    // Six floats take 24 bytes, and three more of 0x7f follow, too few for another float, making
    // 27 in all. The upgrade to 0.3.7 must yield six samples and not read past the end for a
    // seventh.
    std::vector<uint8_t> bytes (stored.size() * sizeof (float) + 3, 0x7f);
    std::memcpy (bytes.data(), stored.data(), stored.size() * sizeof (float));
    for (const char* version : { "0.3.6", "0.3.7" })
    {
        SCOPED_TRACE (version);
        const json up = WavetableCreator::updateJson (
            { { "version", version },
              { "groups",
                { { { "components", { { { "type", "Audio File Source" }, { "audio_file", base64Of (bytes) } } } } } } } });
        const auto text = up["groups"][0]["components"][0]["audio_file"].get<std::string>();
        // Traced: 0.5 × 32767 = 16383.5 is cut to 16383, 0.99999 gives 32766.67 and so 32766, 1.5
        // is held at 32767 and -2 at -32767. Rounding instead of truncating would change the first
        // two and the fourth. From 0.3.7 on, the bytes pass through untouched.
        if (std::string (version) == "0.3.6")
            EXPECT_EQ (valuesOf<int16_t> (text), (std::vector<int16_t> { 16383, -16383, 32767, 32766, -32767, 0 }));
        else
            EXPECT_EQ (text, base64Of (bytes));
    }

    // Line sources gain fixed end points at the value across the wrap.
    struct LineCase
    {
        // Points are stored flat as x, y, x, y, with the old heights running from -1 to 1. wrap is
        // the height expected at both ends, already on the new scale from 0 to 1.
        std::vector<double> points;
        float wrap;
    };
    // Old heights map as y × 0.5 + 0.5. In the first case -1 and 1 become 0 and 1, with both
    // points already on the edges, and the ends meet at 0.5. In the second, 0 and 1 become 0.5 and
    // 1; both points are 0.25 from their edge, so the wrap crosses midway at 0.75.
    for (const LineCase& c :
         { LineCase { { 0.0, -1.0, 1.0, 1.0 }, 0.5f }, LineCase { { 0.25, 0.0, 0.75, 1.0 }, 0.75f } })
    {
        const json line =
            WavetableCreator::updateJson ({ { "version", "0.7.6" },
                                            { "groups",
                                              { { { "components",
                                                    { { { "type", "Line Source" },
                                                        { "num_points", 2 },
                                                        { "keyframes",
                                                          { { { "position", 0 },
                                                              { "points", c.points },
                                                              { "powers", { 0.0, 0.0 } } } } } } } } } } } });
        const json& component = line["groups"][0]["components"][0];
        // Two points gain one at x = 0 and one at x = 1, so both the component's count and the
        // count inside its line become 4, stored as 8 numbers. The old first point moves to
        // indices 2 and 3; its x is kept and only its height is rescaled.
        EXPECT_EQ (component["num_points"], 4);
        const json& generator = component["keyframes"][0]["line"];
        EXPECT_EQ (generator["num_points"], 4);
        EXPECT_EQ (generator["name"], "Linear");
        const auto points = generator["points"].get<std::vector<float>>();
        ASSERT_EQ (points.size(), 8u);
        EXPECT_FLOAT_EQ (points[1], c.wrap);
        EXPECT_FLOAT_EQ (points[7], c.wrap);
        EXPECT_FLOAT_EQ (points[2], (float) c.points[0]);
        EXPECT_FLOAT_EQ (points[3], (float) c.points[1] * 0.5f + 0.5f);
        EXPECT_EQ (points[6], 1.0f);
    }

    // A current document without the flags: DC removal stays on,
    // normalisation goes off; an old one has both off.
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    ASSERT_TRUE (creator.jsonToState ({ { "version", "1.5.5" } }));
    EXPECT_TRUE (creator.removeAllDc());
    EXPECT_FALSE (creator.fullNormalize());
    ASSERT_TRUE (creator.jsonToState (json::object()));
    EXPECT_FALSE (creator.removeAllDc());
}

TEST (LumaroWavetableModel, HostileDocumentsLeaveTheModelAndFrames)
{
    // Each copy below spoils a single sample of this cycle and leaves the other 2047 valid, so the
    // check has to look at every sample. 3e38 is still a finite float, so a test for finiteness
    // alone would let it through.
    const auto cycle = sineCycle (1.0f, 0.5f);
    auto withNaN = cycle;
    withNaN[100] = std::numeric_limits<float>::quiet_NaN();
    auto withInf = cycle;
    withInf[3] = std::numeric_limits<float>::infinity();
    auto huge = cycle;
    huge[9] = 3.0e38f;
    // The valid document is reused with its group list replaced by 100000 groups that hold no
    // components, so their number is what makes the document unusual.
    json manyGroups = waveDocument (json::array ({ waveKeyframe (0, cycle) }));
    manyGroups["groups"] = json::array();
    for (int i = 0; i < 100000; ++i)
        manyGroups["groups"].push_back ({ { "components", nullptr } });
    // 1e300 is a valid JSON number but fits no integer type, so it must be caught before it is
    // converted to the integer setting.
    json hugeInterpolation = waveDocument (json::array ({ waveKeyframe (0, cycle) }));
    hugeInterpolation["groups"][0]["components"][0]["interpolation"] = 1.0e300;
    json manyComponents = { { "version", "1.5.5" }, { "groups", json::array() } };
    // json (60, value) builds an array of 60 copies, so five groups bring 300 components in total.
    for (int g = 0; g < 5; ++g)
        manyComponents["groups"].push_back ({ { "components", json (60, { { "type", "Wave Source" } }) } });
    // The first group is good and the fault comes in the second, where a position is text. The
    // load is already part way through by then, so the unchanged state checked below shows that
    // the groups read so far are not put in place.
    json truncatedLater = waveDocument (json::array ({ waveKeyframe (0, cycle) }));
    truncatedLater["groups"].push_back (
        { { "components", { { { "type", "Wave Source" }, { "keyframes", { { { "position", "x" } } } } } } } });
    // Written as version 0.7.0, so it passes through the line upgrade. It stores just one x, y
    // pair whatever n says: with n = 3 the count claims more points than the list holds.
    auto lineSource = [] (int n) {
        return json {
            { "version", "0.7.0" },
            { "groups",
              { { { "components",
                    { { { "type", "Line Source" },
                        { "num_points", n },
                        { "keyframes",
                          { { { "position", 0 }, { "points", { 0.0, 0.0 } }, { "powers", { 0.0 } } } } } } } } } } }
        };
    };

    // The current form, with a line object inside the keyframe. Its lists are sized to n, two
    // numbers for each point and one power, so they agree with the stated count and only the count
    // itself is out of range.
    auto lineObject = [] (int n) {
        return json { { "version", "1.5.5" },
                      { "groups",
                        { { { "components",
                              { { { "type", "Line Source" },
                                  { "num_points", 4 },
                                  { "keyframes",
                                    { { { "position", 0 },
                                        { "line",
                                          { { "num_points", n },
                                            { "points", json (2 * std::max (n, 0), 0.5) },
                                            { "powers", json (std::max (n, 0), 0.0) } } } } } } } } } } } } };
    };
    // Wraps a single component in a current document, so that the entries using it differ only in
    // the keys that component has or lacks.
    auto oneComponent = [] (json component) {
        return json { { "version", "1.5.5" }, { "groups", { { { "components", { std::move (component) } } } } } };
    };

    // The label becomes the trace of a failing entry. Next to bad numbers the list has wrong kinds
    // of document, such as an array or a plain number, and a bare line shape, which is a loadable
    // document on its own and so needs its own limit on points.
    const std::vector<std::pair<const char*, json>> documents = {
        { "position 10^6", waveDocument (json::array ({ waveKeyframe (1000000, cycle) })) },
        { "position -1", waveDocument (json::array ({ waveKeyframe (-1, cycle) })) },
        { "position NaN-like", waveDocument ({ { { "position", 1.0e300 } } }) },
        { "10^5 groups", manyGroups },
        { "300 components", manyComponents },
        { "num_points 500", lineSource (500) },
        { "num_points 0", lineSource (0) },
        { "short points", lineSource (3) },
        { "NaN in wave_data", waveDocument (json::array ({ waveKeyframe (0, withNaN) })) },
        { "Inf in wave_data", waveDocument (json::array ({ waveKeyframe (0, withInf) })) },
        { "huge value in wave_data", waveDocument (json::array ({ waveKeyframe (0, huge) })) },
        { "left_position 1e39",
          { { "version", "1.5.5" },
            { "groups",
              { { { "components",
                    { { { "type", "Wave Window" },
                        { "window_shape", 0 },
                        { "keyframes",
                          { { { "position", 0 },
                              { "left_position", 1.0e39 },
                              { "right_position", 0.5 } } } } } } } } } } } },
        { "window without shape",
          { { "version", "1.5.5" }, { "groups", { { { "components", { { { "type", "Wave Window" } } } } } } } } },
        { "interpolation 1e300", hugeInterpolation },
        { "unknown type",
          { { "version", "1.5.5" }, { "groups", { { { "components", { { { "type", "wave source" } } } } } } } } },
        { "missing type", { { "version", "1.5.5" }, { "groups", { { { "components", { json::object() } } } } } } },
        { "old type 12", { { "version", "0.3.0" }, { "groups", { { { "components", { { { "type", 12 } } } } } } } } },
        { "bad flag", { { "version", "1.5.5" }, { "remove_all_dc", "yes" } } },
        { "array", json::array() },
        { "number", 3 },
        { "second group bad", truncatedLater },
        { "line of 500 points", lineObject (500) },
        { "line of no point", lineObject (0) },
        { "line shape of 500 points", lineObject (500)["groups"][0]["components"][0]["keyframes"][0]["line"] },
        { "line source without point count", oneComponent ({ { "type", "Line Source" } }) },
        { "phase shift without style", oneComponent ({ { "type", "Phase Shift" } }) },
        { "filter without normalize", oneComponent ({ { "type", "Frequency Filter" }, { "style", 0 } }) },
        { "filter cutoff as text",
          oneComponent ({ { "type", "Frequency Filter" },
                          { "style", 0 },
                          { "normalize", true },
                          { "keyframes", { { { "position", 0 }, { "cutoff", "high" }, { "shape", 0.5 } } } } }) },
    };
    // Window size 0 and the audio sources' other numbers are checked in the
    // import tests, where the audio file source reads them.

    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    creator.init();
    // One creator serves the whole list, so anything a refused document left behind would also
    // show in the entries after it. The state is held as text and the sink is copied by value,
    // which keeps both snapshots apart from later loads.
    const std::string before = creator.stateToJson().dump();
    const MemoryFrameSink framesBefore = sink;
    // Refusal means four things together: false is returned, an error text is given, the saved
    // state is identical and the frames are the ones from before.
    for (const auto& [label, document] : documents)
    {
        SCOPED_TRACE (label);
        std::string error;
        EXPECT_FALSE (creator.jsonToState (document, &error));
        EXPECT_FALSE (error.empty());
        EXPECT_EQ (creator.stateToJson().dump(), before);
        EXPECT_TRUE (sameFrames (sink, framesBefore));
    }

    // A keyframe without its wave and a wave source without its blend end
    // the load with the JSON library's type error.
    json noWave = waveDocument (json::array ({ waveKeyframe (0, cycle), { { "position", 40 } } }));
    // Starts as a good document and loses one key, so the error can only concern that key. A
    // missing key is read as null, which is why the messages below speak of null rather than of a
    // missing entry.
    json noInterpolation = waveDocument (json::array ({ waveKeyframe (0, cycle) }));
    noInterpolation["groups"][0]["components"][0].erase ("interpolation");
    for (const auto& [document, text] : { std::pair { noWave, "type must be string, but is null" },
                                          std::pair { noInterpolation, "type must be number, but is null" } })
    {
        std::string error;
        EXPECT_FALSE (creator.jsonToState (document, &error));
        EXPECT_NE (error.find (text), std::string::npos) << error;
        EXPECT_EQ (creator.stateToJson().dump(), before);
        EXPECT_TRUE (sameFrames (sink, framesBefore));
    }
}

TEST (LumaroWavetableModel, WaveDataIsReadUpToItsFirstForeignCharacter)
{
    // The values are multiples of 1/2048 from -0.5 upwards, which a float holds exactly, so they
    // can be compared without a tolerance. Only sample 1024 is 0, so nearly every sample tells
    // data that was read from silence.
    std::vector<float> ramp (kWaveFrameSize);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / 2048.0f - 0.5f;
    // The 100 extra samples are 0.75, above the ramp's highest value, so any that slipped into the
    // cycle would be noticed.
    auto longer = ramp;
    longer.resize (kWaveFrameSize + 100, 0.75f);
    const std::string text = base64Of (ramp);
    // 4000 characters are 3000 bytes: the first 750 samples.
    const std::string cut = text.substr (0, 4000) + "!" + text.substr (4001);

    struct Case
    {
        const char* name;
        std::string data;
        size_t kept; // samples taken from the ramp; the rest is silence
    };
    // The cut text has valid characters after the foreign one, yet only 750 samples count: reading
    // stops there and does not skip over it. Too much data is cut at 2048 samples, too little is
    // filled up with zeros, and text with nothing readable gives a silent cycle.
    const Case cases[] = {
        { "whole", text, 2048 },
        { "longer than a cycle", base64Of (longer), 2048 },
        { "100 samples", base64Of (std::vector<float> (ramp.begin(), ramp.begin() + 100)), 100 },
        { "a foreign character inside", cut, 750 },
        { "foreign characters after it", text + "@@@", 2048 },
        { "no Base64 at all", "@@@", 0 },
        { "empty", "", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Loaded on its own first, so the samples can be compared directly. The spectrum's first
        // bin is the plain sum of the samples, without scaling, so matching it shows that the
        // transform ran after the zero filling.
        WaveSourceKeyframe keyframe;
        keyframe.jsonToState ({ { "position", 0 }, { "wave_data", c.data } });
        for (size_t i = 0; i < (size_t) kWaveFrameSize; ++i)
            ASSERT_EQ (keyframe.frame.samples[i], i < c.kept ? ramp[i] : 0.0f) << i;
        // The spectrum is the one of the samples read.
        EXPECT_NEAR (keyframe.frame.spectrum[0].real(),
                     std::accumulate (keyframe.frame.samples.begin(), keyframe.frame.samples.end(), 0.0f), 1.0e-2f);

        // The same data then goes through a whole document: text that is short, cut or empty must
        // load without an error, unlike the documents whose samples are not finite.
        MemoryFrameSink sink;
        WavetableCreator creator (&sink);
        std::string error;
        EXPECT_TRUE (creator.jsonToState (
            waveDocument (json::array ({ { { "position", 0 }, { "wave_data", c.data } } })), &error))
            << error;
    }

    // A zero wave is saved as the Base64 of 8192 zero bytes.
    const std::string zero = WaveSourceKeyframe().stateToJson()["wave_data"];
    // 8192 bytes are 2730 groups of three and two bytes over. The groups give 10920 characters and
    // the rest gives three more and one padding sign, and zero bits are written as A.
    EXPECT_EQ (zero, std::string (10923, 'A') + "=");
}

TEST (LumaroWavetableModel, DocumentsLoadTheirListsNamesAndShapesAsWritten)
{
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    // Gives the table the name "Init" first; otherwise the empty name checked below could just be
    // the one a new creator starts with.
    creator.init();

    // Empty lists load as empty structures and are written back as null;
    // a component without "interpolation_style" blends linearly.
    const json lists = {
        { "version", "1.5.5" },
        { "groups",
          { { { "components", { { { "type", "Phase Shift" }, { "style", 0 }, { "keyframes", json::array() } } } } },
            { { "components", json::array() } },
            json::object() } }
    };
    ASSERT_TRUE (creator.jsonToState (lists));
    ASSERT_EQ (creator.numGroups(), 3);
    EXPECT_EQ (creator.group (0)->component (0)->numKeyframes(), 0);
    EXPECT_EQ (creator.group (0)->component (0)->interpolation_style, 1);
    EXPECT_EQ (creator.group (1)->numComponents(), 0);
    EXPECT_EQ (creator.group (2)->numComponents(), 0);
    const json saved = creator.stateToJson();
    EXPECT_TRUE (saved["groups"][0]["components"][0]["keyframes"].is_null());
    EXPECT_TRUE (saved["groups"][1]["components"].is_null());
    EXPECT_TRUE (saved["groups"][2]["components"].is_null());
    // Without "name" the name becomes empty, though the table had one.
    EXPECT_EQ (creator.getName(), "");

    // Keyframes load sorted by position; equal positions keep file order.
    const auto a = sineCycle (1.0f, 0.1f), b = sineCycle (2.0f, 0.2f), c = sineCycle (3.0f, 0.3f),
               d = sineCycle (4.0f, 0.4f);
    ASSERT_TRUE (creator.jsonToState (waveDocument (
        json::array ({ waveKeyframe (100, a), waveKeyframe (0, b), waveKeyframe (50, c), waveKeyframe (50, d) }))));
    const json keyframes = creator.stateToJson()["groups"][0]["components"][0]["keyframes"];
    ASSERT_EQ (keyframes.size(), 4u);
    // The two keyframes at 50 carry different waves, c before d as in the document. An unstable
    // sort could swap them and the positions alone would not reveal it, so each entry also names
    // the wave it should hold.
    const std::pair<int, const std::vector<float>*> order[] = { { 0, &b }, { 50, &c }, { 50, &d }, { 100, &a } };
    for (size_t i = 0; i < 4; ++i)
    {
        // Position and encoded wave are compared together, the wave as text, so its samples have
        // to survive the load and save bit for bit.
        EXPECT_EQ (keyframes[i]["position"], order[i].first) << i;
        EXPECT_EQ (keyframes[i]["wave_data"], base64Of (*order[i].second)) << i;
    }

    // An LFO shape becomes one line source whose keyframe at 0 holds it,
    // and the table takes the shape's name.
    const json shape = { { "name", "Bend" },
                         { "num_points", 3 },
                         { "points", { 0.0, 1.0, 0.3, 0.2, 1.0, 0.0 } },
                         { "powers", { 2.0, -1.0, 0.0 } },
                         { "smooth", false } };
    ASSERT_TRUE (creator.jsonToState (shape));
    ASSERT_EQ (creator.numGroups(), 1);
    ASSERT_EQ (creator.group (0)->numComponents(), 1);
    auto* line = creator.group (0)->component (0);
    ASSERT_EQ (line->componentType(), 1);
    ASSERT_EQ (line->numKeyframes(), 1);
    EXPECT_EQ (line->keyframe (0)->position, 0);
    EXPECT_EQ (creator.getName(), "Bend");
    // Points and powers are read back as floats on both sides, because 0.3 and 0.2 are doubles in
    // the literal and have no exact float equal.
    const json held = creator.stateToJson()["groups"][0]["components"][0]["keyframes"][0]["line"];
    EXPECT_EQ (held["num_points"], 3);
    EXPECT_EQ (held["points"].get<std::vector<float>>(), shape["points"].get<std::vector<float>>());
    EXPECT_EQ (held["powers"].get<std::vector<float>>(), shape["powers"].get<std::vector<float>>());
}

TEST (LumaroWavetableModel, AnUnknownInterpolationStyleLoadsAndLeavesTheBlendAsItWas)
{
    // Two clearly different waves, so that any blend between them would lie far outside the 1e-6
    // tolerance.
    const auto low = sineCycle (1.0f, 0.5f), high = sineCycle (3.0f, 0.25f);
    auto source = WavetableComponentFactory::createComponent ("Wave Source");
    // The component is taken out of the document and loaded directly, which tests its own reader
    // without the creator's checks around it. Style 3 must survive to the next save, though no
    // blend answers to it.
    source->jsonToState (waveDocument (json::array ({ waveKeyframe (0, low), waveKeyframe (10, high) }),
                                       3)["groups"][0]["components"][0]);
    EXPECT_EQ (source->stateToJson()["interpolation_style"], 3);
    // The last keyframe is copied; before it nothing is blended and the
    // wave rendered last stays.
    WaveFrame frame;
    // This render has to come first: it puts the last keyframe's wave into the frame, and the loop
    // below uses the same frame again without clearing it.
    source->render (&frame, 10.0f);
    EXPECT_LT (maxDifference (frame.samples, high), 1.0e-6f);
    for (float position : { 5.0f, 0.0f })
    {
        source->render (&frame, position);
        EXPECT_LT (maxDifference (frame.samples, high), 1.0e-6f) << position;
    }
}

TEST (LumaroWavetableModel, MissingKeysEndTheLoadWithTheJsonTypeError)
{
    // Each component made by the factory with one keyframe, saved, and one of
    // the keys its reader needs taken out again.
    auto without = [] (int type, const char* key, bool inKeyframe) {
        // Saving a component made by the factory gives a complete set of keys, so erasing one
        // leaves exactly that gap. The keyframe is inserted first because otherwise the saved list
        // would be null and have no entry 0 to erase from.
        auto component = WavetableComponentFactory::createComponentOfType (type);
        component->insertKeyframe (0);
        json data = component->stateToJson();
        if (inKeyframe)
            data["keyframes"][0].erase (key);
        else
            data.erase (key);
        return data;
    };
    // The wording comes from the JSON library's type_error and depends on the type asked for, so
    // it also shows which kind of value the reader expected under the key.
    const char* number = "type must be number, but is null";
    const char* boolean = "type must be boolean, but is null";
    const char* string = "type must be string, but is null";
    struct Case
    {
        // type is the factory number. inKeyframe is needed because one name can occur at both
        // levels: type 2 has a window_size of its own and another in each keyframe.
        int type;
        const char* key;
        bool inKeyframe;
        const char* text;
    };
    const Case cases[] = {
        { 0, "position", true, number },
        { 0, "type", false, string },
        { 1, "num_points", false, number },
        { 2, "normalize_gain", false, boolean },
        { 2, "window_size", false, number },
        { 2, "audio_file", false, string },
        { 2, "start_position", true, number },
        { 2, "window_fade", true, number },
        { 2, "window_size", true, number },
        { 4, "style", false, number },
        { 4, "phase", true, number },
        { 4, "mix", true, number },
        { 5, "window_shape", false, number },
        { 5, "left_position", true, number },
        { 5, "right_position", true, number },
        { 6, "style", false, number },
        { 6, "normalize", false, boolean },
        { 6, "cutoff", true, number },
        { 6, "shape", true, number },
        { 7, "up_run_rise", true, number },
        { 7, "down_run_rise", true, number },
        { 8, "fold_boost", true, number },
        { 9, "horizontal_asymmetric", false, boolean },
        { 9, "vertical_asymmetric", false, boolean },
        { 9, "horizontal_power", true, number },
        { 9, "vertical_power", true, number },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.type) + " " + c.key);
        MemoryFrameSink sink;
        WavetableCreator creator (&sink);
        std::string error;
        // Goes through the creator rather than the component's reader, so the library's exception
        // must be caught on the way and turned into false and an error text.
        EXPECT_FALSE (creator.jsonToState (oneComponentDocument (without (c.type, c.key, c.inKeyframe)), &error));
        EXPECT_NE (error.find (c.text), std::string::npos) << error;
    }
}

TEST (LumaroWavetableModel, StoredModifierValuesAreTakenAsTheyAre)
{
    // Values beyond the knobs' ranges load and save as stored.
    struct Case
    {
        int type;
        const char* key;
        double value;
    };
    const Case cases[] = {
        { 4, "mix", 1.5 },
        { 4, "mix", -0.5 },
        { 5, "left_position", 1.5 },
        { 5, "right_position", -0.25 },
        { 6, "cutoff", 12.0 },
        { 6, "cutoff", -2.0 },
        { 6, "shape", 2.0 },
        { 7, "up_run_rise", 2.0 },
        { 7, "down_run_rise", -1.0 },
        { 8, "fold_boost", 0.0 },
        { 8, "fold_boost", 0.5 },
        { 8, "fold_boost", 40.0 },
        { 9, "horizontal_power", 25.0 },
        { 9, "vertical_power", -60.0 },
    };
    // The keyframe's default is overwritten in saved data and loaded into a second, new component,
    // so the value found afterwards can only come from the document. It is kept as a float, hence
    // the expected value is cast to float and back.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.type) + " " + c.key + " " + std::to_string (c.value));
        auto component = WavetableComponentFactory::createComponentOfType (c.type);
        component->insertKeyframe (0);
        json data = component->stateToJson();
        data["keyframes"][0][c.key] = c.value;
        auto loaded = WavetableComponentFactory::createComponentOfType (c.type);
        loaded->jsonToState (data);
        EXPECT_EQ (loaded->stateToJson()["keyframes"][0][c.key].get<double>(), (double) (float) c.value);
    }

    // Loads the keyframe from JSON and lets it change the frame in place. Only the samples are
    // filled in beforehand, not the spectrum, so it suits modifiers that work on samples alone.
    auto rendered = [] (WavetableKeyframe& keyframe, const json& data, const std::vector<float>& cycle) {
        keyframe.jsonToState (data);
        WaveFrame frame;
        std::copy (cycle.begin(), cycle.end(), frame.samples.begin());
        keyframe.renderInto (&frame);
        return frame.samples;
    };
    // Boost 0 silences the cycle.
    WaveFoldKeyframe fold;
    const auto folded = rendered (fold, { { "position", 0 }, { "fold_boost", 0.0 } }, sineCycle (1.0f, 1.0f));
    EXPECT_EQ (maxDifference (folded, std::vector<float> (kWaveFrameSize, 0.0f)), 0.0f);
    // An up run rise of 2 lets a full swing take two cycles: the rise of the
    // square's second half reaches only -1 + 1024 / 2048.
    std::vector<float> square (kWaveFrameSize, -1.0f);
    // The swing from -1 to 1 spread over two cycles of 2048 samples allows a rise of 2 / 4096 =
    // 1/2048 for each sample. The jump comes at 1024, so 1024 steps remain and the cycle ends at
    // -0.5. The fall is set to 0, which leaves it unlimited.
    std::fill (square.begin() + kWaveFrameSize / 2, square.end(), 1.0f);
    SlewLimitKeyframe slew;
    const auto slewed =
        rendered (slew, { { "position", 0 }, { "up_run_rise", 2.0 }, { "down_run_rise", 0.0 } }, square);
    EXPECT_NEAR (slewed[2047], -0.5f, 1.0e-4f);
    // A left position of 1.5 fades the whole cycle: with the linear shape
    // the last sample keeps 1 / 1.5 of its level.
    WaveWindowKeyframe window;
    // Shape 2 is the linear fade. Sample i sits at i / 2047, so with the left position at 1.5
    // sample 1024 is at about 0.5002 and keeps 0.5002 / 1.5, about 0.3335. The flat cycle of 1
    // shows these gains directly.
    window.shape = 2;
    const auto windowed = rendered (window, { { "position", 0 }, { "left_position", 1.5 }, { "right_position", 1.0 } },
                                    std::vector<float> (kWaveFrameSize, 1.0f));
    EXPECT_NEAR (windowed[2047], 1.0f / 1.5f, 1.0e-6f);
    EXPECT_NEAR (windowed[1024], (1024.0f / 2047.0f) / 1.5f, 1.0e-6f);
}

// Integer settings of a component are taken at any whole value a document
// holds, also where no style or shape of that number exists, and saved again
// as they were.
TEST (LumaroWavetableModel, StoredSettingsLoadAtAnyWholeValue)
{
    struct Case
    {
        int type;
        const char* key;
        int value;
    };
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus sign is applied. num_points here is the component's own setting; the count inside
    // a keyframe's line object is a separate number with limits of its own.
    const Case cases[] = {
        { 0, "interpolation", 5000000 },  { 3, "interpolation", -2000000 }, { 1, "num_points", 250 },
        { 1, "num_points", -3 },          { 2, "fade_style", 5000 },        { 2, "phase_style", -70000 },
        { 4, "style", 2147483647 },       { 5, "window_shape", -2000 },     { 6, "style", -2147483647 - 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.type) + " " + c.key + " " + std::to_string (c.value));
        auto component = WavetableComponentFactory::createComponentOfType (c.type);
        // With a keyframe present the load also renders with the odd setting, so the loop at the
        // end checks that an unknown style or shape yields finite samples, not only that the
        // number is stored.
        component->insertKeyframe (0);
        json data = component->stateToJson();
        data[c.key] = c.value;
        MemoryFrameSink sink;
        WavetableCreator creator (&sink);
        std::string error;
        ASSERT_TRUE (creator.jsonToState (oneComponentDocument (data), &error)) << error;
        EXPECT_EQ (creator.stateToJson()["groups"][0]["components"][0][c.key].get<int>(), c.value);
        for (int f = 0; f < sink.frameCount; ++f)
            for (float v : sink.frames[(size_t) f])
                ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (LumaroWavetableModel, FactoryNamesAreExact)
{
    EXPECT_NE (WavetableComponentFactory::createComponent ("Wave Source"), nullptr);
    EXPECT_EQ (WavetableComponentFactory::createComponent ("wave source"), nullptr);
    EXPECT_EQ (WavetableComponentFactory::createComponent ("Wave Source "), nullptr);
    // Type numbers outside the factory's range answer with an empty name and a null component, so
    // callers have to check the pointer before using it.
    EXPECT_EQ (WavetableComponentFactory::typeName (10), "");
    EXPECT_EQ (WavetableComponentFactory::typeName (-1), "");
    EXPECT_EQ (WavetableComponentFactory::typeName (4), "Phase Shift");
    EXPECT_EQ (WavetableComponentFactory::createComponentOfType (10), nullptr);

    // A Shepard tone source reaches the end of the table from one keyframe.
    WavetableGroup group;
    auto shepard = WavetableComponentFactory::createComponentOfType (3);
    shepard->insertKeyframe (0);
    group.addComponent (std::move (shepard));
    EXPECT_EQ (group.endPosition(), 256);
    EXPECT_TRUE (group.isShepardToneOnly());
    EXPECT_TRUE (WavetableGroup().isShepardToneOnly());
    EXPECT_EQ (WavetableGroup().endPosition(), 0);

    // Without a keyframe it reaches nothing: the table stays one frame.
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    // The end position is read before the move, since the pointer is empty afterwards. The sink is
    // still told that the table is Shepard only: that flag depends on the component types and not
    // on their having keyframes.
    auto bare = std::make_unique<WavetableGroup>();
    bare->addComponent (WavetableComponentFactory::createComponentOfType (3));
    EXPECT_EQ (bare->endPosition(), 0);
    creator.addGroup (std::move (bare));
    creator.render();
    EXPECT_EQ (sink.frameCount, 1);
    EXPECT_TRUE (sink.shepardOnly);
}

// The warp curve, sign(x)·(e^(|x|·p) − 1)/(e^p − 1): horizontally it moves
// where each sample is read (about the middle, or from the start with the
// asymmetric switch), vertically it maps each value (about 0, or from -1 to
// 1). A ramp from -1 to 1 shows the horizontal curve itself; flat cycles
// show the vertical one, which the horizontal warp leaves alone.
TEST (LumaroWavetableModel, TheWarpCurveBendsReadPositionsAndValues)
{
    // With p = 2 at 0.5 the curve gives (2.718 - 1) / (7.389 - 1) = 0.2689, and with p = 2 at 0.75
    // it gives 3.482 / 6.389 = 0.545. A negative power bends the other way: 0.7311 and 0.2689 add
    // up to 1.
    const double e = std::exp (1.0);
    const double at05 = (e - 1.0) / (e * e - 1.0);              // p = 2 at 0.5: 0.2689
    const double at05neg = (1.0 / e - 1.0) / (1.0 / (e * e) - 1.0); // p = -2 at 0.5: 0.7311
    const double at075 = (std::exp (1.5) - 1.0) / (e * e - 1.0); // p = 2 at 0.75
    struct Case
    {
        const char* what;
        float flat; // the cycle's value, or NaN for the ramp
        bool horizontalAsymmetric, verticalAsymmetric;
        float horizontal, vertical;
        std::vector<std::pair<int, double>> expected; // sample, value
    };
    // NaN serves as the marker for the ramp because it cannot be confused with a flat level. It
    // must be tested with isnan, as NaN compares unequal even to itself.
    const float ramp = std::numeric_limits<float>::quiet_NaN();
    // Sample 1535 of the ramp is about 0.5 and 512 about -0.5. Asymmetric switches map -1..1 to
    // 0..1, apply the curve and map back: 0.5 becomes 0.75, then 0.545, then 0.09, and 0 becomes
    // 0.5, then 0.2689, then -0.462. With powers below 0.01 the curve is left out, but 1.5 is
    // still clipped to 1.
    const Case cases[] = {
        { "symmetric horizontal", ramp, false, false, 2.0f, 0.0f, { { 1535, at05 }, { 512, -at05 }, { 1023, 0.0 }, { 0, -1.0 }, { 2047, 1.0 } } },
        { "negative horizontal", ramp, false, false, -2.0f, 0.0f, { { 1535, at05neg }, { 512, -at05neg }, { 1023, 0.0 } } },
        { "asymmetric horizontal", ramp, true, false, 2.0f, 0.0f, { { 1023, 2.0 * at05 - 1.0 }, { 0, -1.0 }, { 2047, 1.0 } } },
        { "horizontal on a flat cycle", 0.5f, true, false, 3.0f, 0.0f, { { 0, 0.5 }, { 700, 0.5 }, { 2047, 0.5 } } },
        { "symmetric vertical", 0.5f, false, false, 0.0f, 2.0f, { { 0, at05 }, { 1000, at05 } } },
        { "symmetric vertical below 0", -0.5f, false, false, 0.0f, -2.0f, { { 0, -at05neg }, { 1000, -at05neg } } },
        { "asymmetric vertical", 0.5f, false, true, 0.0f, 2.0f, { { 0, 2.0 * at075 - 1.0 }, { 1000, 2.0 * at075 - 1.0 } } },
        { "asymmetric vertical moves 0", 0.0f, false, true, 0.0f, 2.0f, { { 1000, 2.0 * at05 - 1.0 } } },
        { "powers below 0.01 only clip", 1.5f, true, true, 0.009f, -0.009f, { { 0, 1.0 }, { 1000, 1.0 } } },
        { "powers below 0.01 on the ramp", ramp, false, false, 0.009f, 0.009f, { { 1535, 2.0 * 1535 / 2047.0 - 1.0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WaveWarpModifier warp;
        // The modifier returns the general keyframe type, so the cast is checked before use. Value
        // 0 is the horizontal power and value 1 the vertical one.
        auto* keyframe = dynamic_cast<WaveWarpKeyframe*> (warp.insertKeyframe (0));
        ASSERT_NE (keyframe, nullptr);
        keyframe->setValue (0, c.horizontal);
        keyframe->setValue (1, c.vertical);
        // The switches are set on the modifier and not on the keyframe, so this test also covers
        // their way from the component into the render.
        warp.horizontal_asymmetric = c.horizontalAsymmetric;
        warp.vertical_asymmetric = c.verticalAsymmetric;
        WaveFrame frame;
        // Divides by 2047 and not 2048, so that the last sample is exactly 1 and the ramp covers
        // the whole range in which the curve is defined.
        for (int i = 0; i < kWaveFrameSize; ++i)
            frame.samples[(size_t) i] = std::isnan (c.flat) ? -1.0f + 2.0f * (float) i / 2047.0f : c.flat;
        warp.render (&frame, 0.0f);
        for (auto [i, value] : c.expected)
            EXPECT_NEAR (frame.samples[(size_t) i], value, 2.0e-3) << "sample " << i;
    }
}

TEST (LumaroWavetableModel, SampleModifiersReshapeTheCycle)
{
    // Uses the keyframe with the values it holds at the moment, so successive calls on one object
    // show the effect of each setValue in between.
    auto render = [] (WavetableKeyframe& keyframe, const std::vector<float>& cycle) {
        WaveFrame frame;
        std::copy (cycle.begin(), cycle.end(), frame.samples.begin());
        keyframe.renderInto (&frame);
        return frame.samples;
    };
    // The reference vector sets the number of samples compared, so it has to span the whole cycle
    // and must not be longer than the frame.
    auto maxError = [] (const std::array<float, kWaveFrameSize>& a, const std::vector<float>& b) {
        float e = 0.0f;
        for (size_t i = 0; i < b.size(); ++i)
            e = std::max (e, std::abs (a[i] - b[i]));
        return e;
    };

    // A new fold keyframe leaves the cycle alone. With a boost of 3 a full sine comes back as a
    // sine of three cycles at the same level: the peaks are folded back smoothly instead of being
    // clipped.
    WaveFoldKeyframe fold;
    EXPECT_LT (maxError (render (fold, sineCycle (1.0f, 0.5f)), sineCycle (1.0f, 0.5f)), 1.0e-5f);
    fold.setValue (0, 3.0f);
    EXPECT_LT (maxError (render (fold, sineCycle (1.0f, 1.0f)), sineCycle (3.0f, 1.0f)), 1.0e-3f);
    fold.setValue (0, 0.0f);
    EXPECT_EQ (maxError (render (fold, sineCycle (1.0f, 1.0f)), std::vector<float> (kWaveFrameSize, 0.0f)), 0.0f);

    std::vector<float> square (kWaveFrameSize, -1.0f);
    std::fill (square.begin() + kWaveFrameSize / 2, square.end(), 1.0f);
    SlewLimitKeyframe slew;
    // With default values the slew limit is off and the square keeps its edge. A rise of 1 spreads
    // the full swing of 2 over one cycle, 1/1024 for each sample, so 512 samples after the edge
    // the level is -0.5 and at the end about 0.
    EXPECT_EQ (maxError (render (slew, square), square), 0.0f);
    slew.setValue (0, 1.0f);
    const auto slewed = render (slew, square);
    EXPECT_EQ (slewed[100], -1.0f);
    EXPECT_NEAR (slewed[1024 + 512], -0.5f, 1.0e-3f);
    EXPECT_NEAR (slewed[2047], 0.0f, 2.0e-3f);

    WaveWindowKeyframe window;
    window.setValue (0, 0.0f);
    window.setValue (1, 1.0f);
    EXPECT_EQ (maxError (render (window, square), square), 0.0f);
    // Shape 3 is a hard gate that opens only when the fade reaches 1. Between 0.25 and 0.75 the
    // cycle passes whole: sample 600 lies at 0.29 and is kept, while 100 at 0.05 and 2000 at 0.98
    // are silenced. An unknown shape such as 9 returns its input, which is a linear fade.
    window.shape = 3;
    window.setValue (0, 0.25f);
    window.setValue (1, 0.75f);
    const auto cut = render (window, square);
    EXPECT_EQ (cut[100], 0.0f);
    EXPECT_EQ (cut[600], -1.0f);
    EXPECT_EQ (cut[2000], 0.0f);
    EXPECT_EQ (WaveWindowModifier::windowValue (3, 0.999f), 0.0f);
    EXPECT_EQ (WaveWindowModifier::windowValue (3, 1.0f), 1.0f);
    EXPECT_EQ (WaveWindowModifier::windowValue (9, 0.3f), 0.3f);

    // The warp keeps its end points and stays finite at stored extremes.
    WaveWarpKeyframe warp;
    EXPECT_LT (maxError (render (warp, sineCycle (1.0f, 0.5f)), sineCycle (1.0f, 0.5f)), 1.0e-6f);
    for (bool asymmetric : { false, true })
        for (float power : { 4.0f, -4.0f, 1.0e30f, -1.0e30f })
        {
            // Here the switches are set directly on the keyframe, as no modifier is involved.
            // Powers of ±1e30 overflow the exponential, and dividing infinity by infinity would
            // give NaN, so the render has to keep extreme powers out of the plain formula.
            warp.horizontalAsymmetric = warp.verticalAsymmetric = asymmetric;
            warp.setValue (0, power);
            warp.setValue (1, power);
            const auto warped = render (warp, square);
            // The square starts at -1 and ends at 1, the points the curve maps to themselves, so
            // both ends must match exactly for every power and switch.
            EXPECT_EQ (warped[0], -1.0f);
            EXPECT_EQ (warped[2047], 1.0f);
            for (float v : warped)
                ASSERT_TRUE (std::isfinite (v)) << power;
        }

    // A modifier without keyframes renders with its defaults.
    auto folder = WavetableComponentFactory::createComponent ("Wave Folder");
    // No keyframe is inserted, so render has nothing to blend and must fall back on default
    // values. For the folder these leave a half-level sine unchanged, within rounding.
    ASSERT_NE (folder, nullptr);
    WaveFrame frame;
    const auto half = sineCycle (1.0f, 0.5f);
    std::copy (half.begin(), half.end(), frame.samples.begin());
    folder->render (&frame, 0.0f);
    EXPECT_LT (maxError (frame.samples, half), 1.0e-5f);
}
