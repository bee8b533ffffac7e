// Penstroke's drawing model, settings and saved state: what a drawing keeps,
// what a state restores, and crafted states that must neither hang the render
// thread nor hold up closing the instrument.
#include "PenstrokeTestSupport.h"
#include "engine/PatchFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace penstroke_test;

namespace
{
DrawnEvent grain (double t, double f, double a = 0.25) { return DrawnEvent { t, f, a, false, 0.0f }; }

juce::String pointsText (const std::vector<TimeFrequency>& points)
{
    juce::MemoryBlock m;
    for (auto [t, f] : points)
    {
        m.append (&t, 8);
        m.append (&f, 8);
    }
    return m.toBase64Encoding();
}

juce::String grainsText (const std::vector<DrawnEvent>& events)
{
    juce::MemoryBlock m;
    for (const auto& e : events)
    {
        m.append (&e.time, 8);
        m.append (&e.frequency, 8);
        m.append (&e.amplitude, 8);
        const char blur = e.blur ? 1 : 0;
        m.append (&blur, 1);
        m.append (&e.blurSecs, 4);
    }
    return m.toBase64Encoding();
}

// The most grains one pass of the drawing `p` holds may offer: each grain,
// and each stroke segment's steps (at most one per 5 ms of its 30 s, and one
// either side) per harmonic.
juce::int64 mostGrainsOfAPass (const PenstrokeAudioProcessor& p)
{
    juce::int64 most = (juce::int64) p.getEvents().size();
    for (const auto& path : p.getPaths())
        if (path.points.size() > 1)
            most += (juce::int64) (path.points.size() - 1) * (juce::int64) (drawingSeconds / 0.005 + 3.0)
                    * settledHarmonics (path.harmonics);
    return most;
}
} // namespace

TEST (PenstrokeDrawing, AddedGrainsStayInsideTheDrawingInTimeOrder)
{
    PenstrokeAudioProcessor p;
    p.addEvents ({ grain (-0.1, 440), grain (0.0, 440), grain (30.0, 440), grain (30.001, 440),
                   grain (std::nan (""), 440), grain (1.0, 5.0), grain (2.0, 30000.0), grain (3.0, std::nan ("")),
                   grain (4.0, 440, std::numeric_limits<double>::infinity()) });
    const auto events = p.getEvents();
    ASSERT_EQ (events.size(), 4u);
    const struct { double time, frequency; } expected[] = { { 0.0, 440 }, { 1.0, 20 }, { 2.0, 20000 }, { 30.0, 440 } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (events[i].time, expected[i].time) << i;
        EXPECT_EQ (events[i].frequency, expected[i].frequency) << i;
    }

    // A grain of an existing grain's time goes in front of it.
    p.addEvents ({ grain (1.0, 880) });
    EXPECT_EQ (p.getEvents()[1].frequency, 880.0);
}

TEST (PenstrokeDrawing, SettingsAreHeldToTheirRangesAndRenderOnlyWhenTheSoundChanges)
{
    PenstrokeAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    ASSERT_TRUE (waitForRender (p));
    // Images published by one change, once the render thread is done with it.
    auto imagesAfter = [&p] (auto&& change) {
        const int before = p.getImagesPublished();
        change();
        EXPECT_TRUE (waitForRender (p));
        return p.getImagesPublished() - before;
    };

    struct Harmonics { int set, stored; };
    for (auto c : { Harmonics { 0, 1 }, Harmonics { 200, 64 }, Harmonics { 7, 7 } })
    {
        EXPECT_EQ (imagesAfter ([&] { p.setHarmonics (c.set); }), 0) << "harmonics apply to later strokes only";
        EXPECT_EQ (p.getHarmonics(), c.stored);
    }

    struct Engine { int set, stored, images; };
    for (auto c : { Engine { 7, 1, 0 }, Engine { -3, 0, 1 }, Engine { 0, 0, 0 }, Engine { 7, 1, 1 } })
    {
        EXPECT_EQ (imagesAfter ([&] { p.setEngine (c.set); }), c.images) << c.set;
        EXPECT_EQ (p.getEngine(), c.stored);
    }

    struct Blur { float from, to; int images; };
    for (auto b : { Blur { 0.5f, 0.5005f, 0 }, Blur { 0.5f, 0.502f, 1 }, Blur { 0.0f, 0.0005f, 0 } })
    {
        imagesAfter ([&] { p.setBlurSeconds (b.from); });
        EXPECT_EQ (imagesAfter ([&] { p.setBlurSeconds (b.to); }), b.images) << b.from << " -> " << b.to;
        EXPECT_EQ (p.getBlurSeconds(), b.to);
    }
    for (float bad : { std::nanf (""), std::numeric_limits<float>::infinity(), -2.0f, 40.0f })
    {
        p.setBlurSeconds (bad);
        EXPECT_TRUE (p.getBlurSeconds() >= 0.0f && p.getBlurSeconds() <= 10.0f) << bad;
    }
}

// A request that comes while a long pass runs waits for the next pass: the
// running one is not abandoned, so an engine switch or a blur drag during a
// long render still shows each image as its pass ends.
TEST (PenstrokeDrawing, ARequestDuringALongPassIsServedByTheNextPass)
{
    PenstrokeAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    ASSERT_TRUE (waitForRender (p));
    // Grains of their own 2 s blur: each rings for about 300000 samples.
    DrawingState heavy;
    heavy.engine = 0;
    for (int i = 0; i < 4000; ++i)
        heavy.events.push_back (DrawnEvent { i * 0.007, 440.0 + i % 50, 0.01, true, 2.0f });
    const auto before = p.getRenderWork();
    const int imagesBefore = p.getImagesPublished();
    // The pass is held at its first check, so the switch below comes while
    // it is known to run.
    p.holdPassesForTests (true);
    restore (p, stateOf (heavy));
    ASSERT_TRUE (brimvale::test::waitUntil ([&] { return p.isPassHeldForTests(); }));
    const auto inside = p.getRenderWork();
    EXPECT_EQ (inside.passes - before.passes, 1);
    EXPECT_GT (inside.grains, before.grains);
    EXPECT_LT (inside.grains - before.grains, (juce::int64) heavy.events.size());
    EXPECT_TRUE (p.isRendering());
    EXPECT_FALSE (p.isImageCurrent());
    EXPECT_EQ (p.getImagesPublished(), imagesBefore);
    p.setEngine (1);
    p.holdPassesForTests (false);
    // The held pass ends and publishes its image: the next pass comes after.
    ASSERT_TRUE (brimvale::test::waitUntil ([&] { return p.getImagesPublished() > imagesBefore; }));
    EXPECT_GE (p.getRenderWork().grains - before.grains, (juce::int64) heavy.events.size());
    ASSERT_TRUE (waitForRender (p));
    const auto after = p.getRenderWork();
    EXPECT_EQ (after.passes - before.passes, 2) << "the switch has a pass of its own";
    EXPECT_EQ (p.getImagesPublished() - imagesBefore, after.passes - before.passes) << "every pass published its image";
    EXPECT_EQ (after.grains - before.grains, (juce::int64) heavy.events.size() * (after.passes - before.passes))
        << "no pass was cut short";
}

// Every rate an interface runs at renders the drawing afresh, 384 kHz and
// 768 kHz too; a rate that is no number, or none, keeps the image. (The
// render thread is stopped first: a request is counted, nothing is drawn.)
TEST (PenstrokeDrawing, EveryRealRateAsksForAFullRender)
{
    PenstrokeAudioProcessor p;
    ASSERT_TRUE (p.stopRendering());
    struct Rate { double rate; bool renders; };
    for (auto r : { Rate { 44100.0, true }, Rate { 44100.3, false }, Rate { 705600.0, true }, Rate { 768000.0, true },
                    Rate { 800.0, true }, Rate { 0.0, false }, Rate { std::nan (""), false } })
    {
        const int before = p.getRenderRequests();
        p.prepareToPlay (r.rate, 32);
        EXPECT_EQ (p.getRenderRequests() - before, r.renders ? 1 : 0) << r.rate;
    }
}

// A mono or a stereo main output is accepted, whatever the inputs offered.
TEST (PenstrokeDrawing, AcceptsAMonoOrStereoOutput)
{
    PenstrokeAudioProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case { juce::Array<Set> inputs; Set output; bool accepted; };
    const Case cases[] = { { {}, Set::stereo(), true },           { {}, Set::mono(), true },
                           { { Set::stereo() }, Set::stereo(), true }, { { Set::mono() }, Set::mono(), true },
                           { {}, Set::create5point1(), false },   { {}, Set::disabled(), false } };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.inputs.size() << " " << c.output.getDescription();
    }
}

TEST (PenstrokeDrawing, TransportStartsAgainAtTheEndAndSeeksStayInTheDrawing)
{
    PenstrokeAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    // The first image is in place before the transport runs.
    ASSERT_TRUE (waitForRender (p));
    p.seekTo (-1.0);
    EXPECT_EQ (p.getPlayheadSeconds(), 0.0);
    p.seekTo (45.0);
    EXPECT_EQ (p.getPlayheadSeconds(), 30.0);
    p.seekTo (29.99);
    p.setPlaying (true);
    play (p, 960);
    EXPECT_FALSE (p.isPlaying()) << "stops by itself at the end";
    EXPECT_EQ (p.getPlayheadSeconds(), 30.0);
    p.setPlaying (true);
    EXPECT_EQ (p.getPlayheadSeconds(), 0.0) << "a finished drawing starts from the left";
    play (p, 4800);
    p.setPlaying (false);
    const double paused = p.getPlayheadSeconds();
    EXPECT_NEAR (paused, 0.1, 0.001);
    p.setPlaying (true);
    EXPECT_EQ (p.getPlayheadSeconds(), paused) << "pause and play continue in place";
}

TEST (PenstrokeState, RoundTripsBitExactAndRaisesTheStateVersion)
{
    DrawingState s;
    s.harmonics = 12;
    s.blurSecs = 0.1f + 1.0e-7f;
    s.engine = 0;
    s.events = { { 0.1 + 1e-13, 440.123456789, 0.25 / 3.0, true, 2.345678f }, { 17.3, 19999.9, 1.0, false, 0.0f } };
    s.paths = { { { { 1.0, 100.0 }, { 2.0 / 3.0 + 1.5, 1234.5678 } }, 3, 0.3, true, 0.7f },
                { {}, 5, 0.2, false, 0.0f } };
    PenstrokeAudioProcessor p;
    restore (p, stateOf (s));
    EXPECT_EQ (p.getStateVersion(), 1);
    EXPECT_EQ (p.getHarmonics(), 12);
    EXPECT_EQ (p.getEngine(), 0);
    EXPECT_EQ (p.getBlurSeconds(), s.blurSecs);
    const auto events = p.getEvents();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (std::memcmp (&events[0].frequency, &s.events[0].frequency, 8), 0);
    EXPECT_EQ (events[0].blurSecs, s.events[0].blurSecs);
    const auto paths = p.getPaths();
    ASSERT_EQ (paths.size(), 2u) << "a stroke without points stays in the drawing";
    EXPECT_EQ (paths[0].points, s.paths[0].points);
    EXPECT_EQ (paths[0].blurSecs, 0.7f);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    EXPECT_EQ (saved, stateOf (s));
    PenstrokeAudioProcessor q;
    restore (q, saved);
    juce::MemoryBlock again;
    q.getStateInformation (again);
    EXPECT_EQ (again, saved);
}

// A state's grains, strokes and blur time come back as they stand, also
// where no drawing would put them (the sound takes them as they are); only
// the harmonics and the engine are held, as a drawing holds them.
TEST (PenstrokeState, RestoredValuesAreKeptAsTheyStand)
{
    struct Case { const char* attribute; const char* value; int harmonics, engine; };
    const Case cases[] = {
        { "harmonics", "0", 1, 1 }, { "harmonics", "200", 64, 1 }, { "engine", "5", 1, 1 },
        { "engine", "-3", 1, 0 },   { "engine", nullptr, 1, 1 },
    };
    for (const auto& c : cases)
    {
        juce::XmlElement root ("Penstroke");
        if (c.value != nullptr)
            root.setAttribute (c.attribute, c.value);
        PenstrokeAudioProcessor p;
        restore (p, binaryOf (root));
        EXPECT_EQ (p.getHarmonics(), c.harmonics) << c.attribute << "=" << (c.value ? c.value : "missing");
        EXPECT_EQ (p.getEngine(), c.engine) << c.attribute << "=" << (c.value ? c.value : "missing");
    }

    const std::vector<DrawnEvent> three = { grain (3, 300), grain (1, 100), grain (2, 200) };
    struct Count { int count; size_t kept; };
    for (auto c : { Count { 2, 2 }, Count { 5, 3 }, Count { 0, 0 }, Count { -4, 0 } })
    {
        juce::XmlElement root ("Penstroke");
        auto* e = root.createNewChildElement ("Events");
        e->setAttribute ("count", c.count);
        e->addTextElement (grainsText (three));
        PenstrokeAudioProcessor p;
        restore (p, binaryOf (root));
        const auto events = p.getEvents();
        ASSERT_EQ (events.size(), c.kept) << "count " << c.count;
        for (size_t i = 1; i < events.size(); ++i)
            EXPECT_LE (events[i - 1].time, events[i].time) << "restored grains are sorted";
    }

    {
        // "count" counts records read: the record after them stays unread.
        juce::XmlElement root ("Penstroke");
        auto* e = root.createNewChildElement ("Events");
        e->setAttribute ("count", 2);
        e->addTextElement (grainsText ({ grain (-5, 100), grain (1, 200), grain (2, 300) }));
        PenstrokeAudioProcessor p;
        restore (p, binaryOf (root));
        const auto events = p.getEvents();
        ASSERT_EQ (events.size(), 2u);
        EXPECT_EQ (events[0].time, -5.0);
        EXPECT_EQ (events[1].frequency, 200.0);
    }

    // Grains before the drawing, above 20 kHz, louder than 1, of no level or
    // with a blur time that is no number; a stroke of 999 harmonics, an
    // amplitude and a point that are no number and a point at 10^12 s; a blur
    // of infinity. Times that are no number sort last.
    juce::XmlElement root ("Penstroke");
    root.setAttribute ("blur", "inf");
    auto* e = root.createNewChildElement ("Events");
    e->setAttribute ("count", 5);
    const std::vector<DrawnEvent> grains = { grain (std::nan (""), 440), grain (-5, 440), grain (2, 1.0e9, 7.0),
                                             grain (3, 440, -1.0), DrawnEvent { 4, 440, 0.25, true, std::nanf ("") } };
    e->addTextElement (grainsText (grains));
    auto* path = root.createNewChildElement ("Path");
    path->setAttribute ("harmonics", 999);
    path->setAttribute ("amplitude", "nan");
    path->setAttribute ("blurSecs", "1e30");
    const std::vector<TimeFrequency> points = { { -3.0, 5.0 }, { std::nan (""), 100 }, { 1.0e12, 1.0e12 } };
    path->addTextElement (pointsText (points));
    PenstrokeAudioProcessor p;
    restore (p, binaryOf (root));
    EXPECT_EQ (p.getBlurSeconds(), std::numeric_limits<float>::infinity());
    const auto events = p.getEvents();
    ASSERT_EQ (events.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (events[i].time, grains[i + 1].time) << i;
        EXPECT_EQ (events[i].frequency, grains[i + 1].frequency) << i;
        EXPECT_EQ (events[i].amplitude, grains[i + 1].amplitude) << i;
    }
    EXPECT_TRUE (std::isnan (events[3].blurSecs));
    EXPECT_TRUE (std::isnan (events[4].time));
    const auto paths = p.getPaths();
    ASSERT_EQ (paths.size(), 1u);
    EXPECT_EQ (paths[0].harmonics, 999);
    EXPECT_EQ (paths[0].blurSecs, 1.0e30f);
    EXPECT_TRUE (std::isnan (paths[0].amplitude));
    ASSERT_EQ (paths[0].points.size(), 3u);
    EXPECT_EQ (paths[0].points[0], points[0]);
    EXPECT_TRUE (std::isnan (paths[0].points[1].first));
    EXPECT_EQ (paths[0].points[2], points[2]);

    // Saved again, they come back the same.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    PenstrokeAudioProcessor q;
    restore (q, saved);
    juce::MemoryBlock again;
    q.getStateInformation (again);
    EXPECT_EQ (again, saved);
    EXPECT_EQ (q.getEvents().size(), 5u);
    EXPECT_EQ (q.getPaths()[0].points.size(), 3u);
}

// A large drawing (27 full-width strokes of 64 harmonics are some 1.6
// million grains, 64 MB of state) comes back from any patch that could
// carry it.
TEST (PenstrokeState, EveryStateAPatchCanCarryIsRead)
{
    EXPECT_GE ((juce::int64) largestStateBytes, PatchLimits {}.maxStateBytes);
}

TEST (PenstrokeState, ForeignAndDamagedStatesLeaveTheDrawingAlone)
{
    DrawingState s;
    s.events = { grain (1, 440) };
    s.harmonics = 3;
    const auto good = stateOf (s);
    juce::MemoryBlock cut (good.getData(), good.getSize() / 2);
    const juce::MemoryBlock inputs[] = { {}, binaryOf (juce::XmlElement ("Lookwell")), cut, binaryOfText ("harmonics=2 engine=0"),
                                         juce::MemoryBlock ("garbage!", 8) };
    for (const auto& bad : inputs)
    {
        PenstrokeAudioProcessor p;
        restore (p, good);
        restore (p, bad);
        EXPECT_EQ (p.getStateVersion(), 1) << bad.getSize();
        EXPECT_EQ (p.getEvents().size(), 1u);
        EXPECT_EQ (p.getHarmonics(), 3);
    }
}

TEST (PenstrokeState, HostileStatesNeitherHangTheRenderNorHoldUpClosing)
{
    auto segment = [] {
        juce::XmlElement root ("Penstroke");
        root.setAttribute ("engine", 0);
        root.createNewChildElement ("Events")->setAttribute ("count", 0);
        auto* path = root.createNewChildElement ("Path");
        path->addTextElement (pointsText ({ { 0.0, 440.0 }, { 1.0e12, 880.0 } }));
        return binaryOf (root);
    };
    auto withGrains = [] (const char* blur, double time) {
        juce::XmlElement root ("Penstroke");
        root.setAttribute ("blur", blur);
        auto* e = root.createNewChildElement ("Events");
        std::vector<DrawnEvent> g;
        for (int i = 0; i < 2000; ++i)
            g.push_back (DrawnEvent { i % 2 ? time : i * 0.01, 440.0 + i, 0.5, true, std::numeric_limits<float>::infinity() });
        e->setAttribute ("count", (int) g.size());
        e->addTextElement (grainsText (g));
        return binaryOf (root);
    };
    auto hugeBlock = [] {
        juce::XmlElement root ("Penstroke");
        auto* e = root.createNewChildElement ("Events");
        e->setAttribute ("count", 1000);
        e->addTextElement ("2000000000.");
        root.createNewChildElement ("Path")->addTextElement ("-1.");
        return binaryOf (root);
    };
    auto deep = [] {
        juce::String text ("<Penstroke harmonics=\"4\">");
        text << juce::String::repeatedString ("<a>", 100000) << juce::String::repeatedString ("</a>", 100000) << "</Penstroke>";
        return binaryOfText (text);
    };
    const struct { const char* name; juce::MemoryBlock state; } cases[] = {
        { "segment to 10^12 s", segment() },
        { "blur inf", withGrains ("inf", 1.0) },
        { "time nan", withGrains ("0.3", std::nan ("")) },
        { "Events 2000000000.", hugeBlock() },
        { "100000-deep nesting", deep() },
    };
    for (const auto& c : cases)
    {
        auto p = std::make_unique<PenstrokeAudioProcessor>();
        p->prepareToPlay (48000.0, 32);
        ASSERT_TRUE (waitForRender (*p)) << c.name;
        const auto before = p->getRenderWork();
        restore (*p, c.state);
        // A hostile drawing's pass stays bounded: it ends, and each pass
        // offers no more grains than the restored drawing holds.
        EXPECT_TRUE (waitForRender (*p)) << c.name << ": the pass must end";
        const auto after = p->getRenderWork();
        EXPECT_LE (after.grains - before.grains, (after.passes - before.passes) * mostGrainsOfAPass (*p)) << c.name;
        p->setPlaying (true);
        for (float v : play (*p, 4096))
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 0.9f) << c.name;

        // Closing while a pass of the same drawing runs: the render thread
        // ends at its next stop check.
        restore (*p, c.state);
        EXPECT_TRUE (p->stopRendering()) << c.name << ": closing waits for the render";
        EXPECT_LE (p->getRenderWork().grainsAfterStopRequest, (juce::int64) grainsPerCheck) << c.name;
        p.reset();
    }

    // Closing in the middle of a long pass: 64 harmonics along a 30 s stroke.
    DrawingState heavy;
    heavy.engine = 0;
    heavy.paths = { { { { 0.0, 100.0 }, { 30.0, 200.0 } }, 64, 1.0, true, 10.0f } };
    auto p = std::make_unique<PenstrokeAudioProcessor>();
    p->prepareToPlay (48000.0, 32);
    restore (*p, stateOf (heavy));
    // The render thread takes the pass up when it is scheduled: wait for it
    // to be under way (a loaded machine or a sanitizer build is slow to start).
    ASSERT_TRUE (brimvale::test::waitUntil ([&p] { return p->isRendering(); }));
    EXPECT_TRUE (p->stopRendering());
    const auto work = p->getRenderWork();
    EXPECT_LE (work.grainsAfterStopRequest, (juce::int64) grainsPerCheck);
    p.reset();
}
