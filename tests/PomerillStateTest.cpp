// The workspace's state: a full round trip bit for bit, the defaults of a
// fresh one, and hostile documents that must load what is sound in them
// without a crash or a huge allocation.

#include "PomerillTestRig.h"

#include <gtest/gtest.h>

using namespace brimvale::test;
using namespace brvl_pomerill;

namespace
{
// Goes through the same binary state a host would store, then unpacks it so that a test can
// inspect or damage single elements. The caller owns the result, which is null if the state cannot
// be read back.
std::unique_ptr<juce::XmlElement> documentOf (PomerillProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

// The counterpart of documentOf: it packs the document into JUCE's binary form and hands it over
// as a host would, so the whole loading path is under test.
void load (PomerillProcessor& p, const juce::XmlElement& xml)
{
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    p.setStateInformation (state.getData(), (int) state.getSize());
}

// Both channels carry the same sine at half of full scale, computed for 48 kHz whatever rate the
// caller names later. 9600 frames are 0.2 s, which is 88 whole cycles at 440 Hz.
std::shared_ptr<juce::AudioBuffer<float>> tone (int frames, double hz)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            b->setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0));
    return b;
}

// A workspace with something of everything in it.
void fill (PomerillProcessor& p)
{
    // A failed ASSERT in a helper leaves only the helper, so the calling test would go on with a
    // partly filled workspace.
    ASSERT_TRUE (p.loadSynth (1, "osc.basic"));
    // Values such as 0.1 and 1/3 have no exact short decimal form, so any rounding on the way
    // through the state shows up in the exact comparisons.
    p.song.patterns[1].notes = { { 0.1, 0.3, 69, 0.7f }, { 1.0 / 3.0, 2.5, 72, 0.123456f } };
    p.song.patterns[2].length = 16.5;
    p.song.patterns[3].slot = 7;
    p.song.clips.push_back (patternClip (0.0, 16.0, 1, 0.1));
    p.song.clips.push_back (patternClip (16.0, 48.0, 2));
    p.song.loopStart = 4.0 / 3.0;
    p.song.loopEnd = 8.0;
    p.setTrackVolume (3, 0.7f);
    ASSERT_TRUE (p.setSendTarget (3, 2, 5));
    // Six decimals are set on purpose: sends are stored as text with four, and the round trip
    // checks what becomes of the rest.
    p.setSendLevel (3, 2, 0.333333f);
    // This also places a clip, the third one after the two above.
    ASSERT_EQ (p.addSample (tone (9600, 440.0), 48000.0, "tone"), 1);
    AutoClip a;
    // Automation addresses its target by module id, so this clip is only right after a load if the
    // inner patch comes back with the same ids.
    a.module = p.tracks[0].vol;
    a.param = 0;
    a.label = "Master Volume: Level";
    a.points = { { 0.0f, 0.25f }, { 0.5f, 1.0f / 3.0f }, { 1.0f, 0.9f } };
    p.song.autos.push_back (a);
    p.keysSlot.store (4);
    p.selectedPattern.store (2);
    p.publishSong();
}
} // namespace

TEST (PomerillState, AFreshWorkspaceWritesTheDefaults)
{
    PomerillProcessor p;
    auto xml = documentOf (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PomerillGUI"));
    for (const char* child : { "Engine", "Slots", "Inserts", "Patterns", "Clips", "Autos" })
        EXPECT_NE (xml->getChildByName (child), nullptr) << child;
    // Optional parts are left out instead of being written empty: no Samples element without
    // samples and no loop attributes without a loop.
    EXPECT_EQ (xml->getChildByName ("Samples"), nullptr);
    EXPECT_FALSE (xml->hasAttribute ("loopStart"));
    // Only the Master exists in a fresh workspace; other tracks come into being when they are
    // first set.
    EXPECT_EQ (xml->getChildByName ("Inserts")->getNumChildElements(), 1);
    // The text always holds nine sends, and a target of -1 means unused. It is compared to the
    // letter, so the four decimals of the level belong to the format.
    EXPECT_EQ (xml->getChildByName ("Inserts")->getChildElement (0)->getStringAttribute ("sends"),
               "0:1.0000:-1,-1:1.0000:-1,-1:1.0000:-1,-1:1.0000:-1,-1:1.0000:-1,-1:1.0000:-1,-1:1.0000:-1,-1:1.0000:-1,"
               "-1:1.0000:-1");
    // Untouched patterns are not stored, although they can be reached by index in the song.
    EXPECT_EQ (xml->getChildByName ("Patterns")->getNumChildElements(), 0);
}

TEST (PomerillState, RoundTripIsBitExact)
{
    PomerillProcessor a;
    fill (a);
    juce::MemoryBlock first;
    a.getStateInformation (first);

    PomerillProcessor b;
    b.setStateInformation (first.getData(), (int) first.getSize());
    ASSERT_EQ (b.song.patterns[1].notes.size(), 2u);
    // Exact equality on purpose: a third that had passed through rounded text would differ in its
    // last bits.
    EXPECT_EQ (b.song.patterns[1].notes[1].start, 1.0 / 3.0);
    EXPECT_EQ (b.song.patterns[1].notes[1].velocity, 0.123456f);
    EXPECT_EQ (b.song.patterns[2].length, 16.5);
    EXPECT_EQ (b.song.patterns[3].slot, 7);
    EXPECT_EQ (b.song.loopStart, 4.0 / 3.0);
    EXPECT_EQ (b.song.clips.size(), 3u);
    // The slot must name the same module id as before, since the saved automation and tracks refer
    // to the inner patch by id as well.
    EXPECT_EQ (b.slots[1].synth, a.slots[1].synth);
    // A restored synth is of no use without its note feed; this pointer is what the slot's notes
    // are delivered through, so the load must set it again.
    EXPECT_NE (b.feeds[1].load(), nullptr);
    EXPECT_FLOAT_EQ (b.getTrackVolume (3), 0.7f);
    EXPECT_EQ (b.tracks[3].sends[2].target, 5);
    EXPECT_NEAR (b.tracks[3].sends[2].level, 0.3333f, 1.0e-6f) << "four decimals";
    ASSERT_EQ (b.song.samples.size(), 1u);
    ASSERT_NE (b.song.samples[0].audio, nullptr);
    EXPECT_EQ (b.song.samples[0].audio->getNumSamples(), 9600);
    // The audio is allowed a tiny error from its stored form, unlike the notes and curve points,
    // which must match exactly.
    EXPECT_NEAR (b.song.samples[0].audio->getSample (0, 100), a.song.samples[0].audio->getSample (0, 100), 1.0e-6f);
    // One clip with its 1/3 point unchanged shows that curve points are not cut to four decimals
    // as send levels are.
    ASSERT_EQ (b.song.autos.size(), 1u);
    EXPECT_EQ (b.song.autos[0].points[1].y, 1.0f / 3.0f);
    EXPECT_EQ (b.keysSlot.load(), 4);
    EXPECT_EQ (b.selectedPattern.load(), 2);

    // The loaded workspace's state reads back to itself, byte for byte.
    juce::MemoryBlock second, third;
    // Three generations are needed. The first save still holds the send level at full precision in
    // the engine, while the second and third both come from loaded workspaces and have no rounding
    // left to lose.
    b.getStateInformation (second);
    PomerillProcessor c;
    c.setStateInformation (second.getData(), (int) second.getSize());
    c.getStateInformation (third);
    // The send that was set at 0.333333 plays 0.3333 after the reload, so
    // only the inner patch's copy of that level differs in the first save.
    const auto withoutEngine = [] (const juce::MemoryBlock& m) {
        // Each call parses its own copy, so taking the engine out leaves the compared blocks
        // untouched.
        auto xml = juce::AudioProcessor::getXmlFromBinary (m.getData(), (int) m.getSize());
        // The second argument makes the parent delete the child it removes; otherwise the element
        // would leak.
        xml->removeChildElement (xml->getChildByName ("Engine"), true);
        return xml;
    };
    // The false keeps the order of attributes part of the comparison.
    EXPECT_TRUE (withoutEngine (first)->isEquivalentTo (withoutEngine (second).get(), false)) << "the reload saves what it was given";
    EXPECT_TRUE (second == third);
}

TEST (PomerillState, RootValuesAndSendsAreLimited)
{
    PomerillProcessor p;
    ASSERT_TRUE (p.setSendTarget (3, 0, 5));
    p.setTrackVolume (3, 0.5f); // a track at its defaults that nothing uses would go at the load
    auto xml = documentOf (p);
    xml->setAttribute ("keysSlot", 0);
    xml->setAttribute ("pattern", 250);
    // Track 3 gets three parts in different states: a level of 2 that is too high, a complete one,
    // and a bare 7 with no level. The Master gets one send with the other eight left out.
    for (auto* insert : xml->getChildByName ("Inserts")->getChildIterator())
        if (insert->getIntAttribute ("index") == 3)
            insert->setAttribute ("sends", "5:2:17,0:0.5:-1,7");
        else if (insert->getIntAttribute ("index") == 0)
            insert->setAttribute ("sends", "3:0.25:-1");
    PomerillProcessor q;
    load (q, *xml);
    // Slot 0 is raised to 1, the lowest slot the keys can play, and pattern 250 is lowered to 99.
    EXPECT_EQ (q.keysSlot.load(), 1);
    EXPECT_EQ (q.selectedPattern.load(), 99);
    ASSERT_TRUE (q.tracks[3].exists());
    EXPECT_EQ (q.tracks[3].sends[0].target, 5);
    EXPECT_EQ (q.tracks[3].sends[0].level, 1.0f);
    // Track 3 sends to the Master while the Master's own stored send names track 3. Both are kept,
    // whereas a loop between two ordinary tracks loses one of its sends.
    EXPECT_EQ (q.tracks[3].sends[1].target, 0);
    EXPECT_EQ (q.tracks[3].sends[2].target, 7);
    EXPECT_EQ (q.tracks[3].sends[3].target, -1) << "parts not given stay at the default";
    // The Master's sends are read as written and written back.
    EXPECT_EQ (q.tracks[0].sends[0].target, 3);
    EXPECT_EQ (q.tracks[0].sends[0].level, 0.25f);
    EXPECT_EQ (q.tracks[0].sends[1].target, -1);
    // The single part given for the Master comes back as a full list: 0.25 is written as 0.2500
    // and the missing sends as their defaults.
    const auto written = documentOf (q);
    for (auto* insert : written->getChildByName ("Inserts")->getChildIterator())
        if (insert->getIntAttribute ("index") == 0)
            EXPECT_TRUE (insert->getStringAttribute ("sends").startsWith ("3:0.2500:-1,-1:1.0000:-1"))
                << insert->getStringAttribute ("sends");
}

// Older states name one "target" per track instead of nine sends: the track
// keeps its way to the Master and feeds that track's side-chain bus.
TEST (PomerillState, AnOlderSingleTargetReadsAsASideChainSend)
{
    // Only a real other track makes a second send. "3" is the track itself, "0" is the Master,
    // which send 0 already reaches, and null leaves both attributes out.
    const struct
    {
        const char* target; // null: neither "sends" nor "target"
        int send1Target;
    } cases[] = { { "5", 5 }, { "3", -1 }, { "0", -1 }, { nullptr, -1 } };
    for (const auto& c : cases)
    {
        PomerillProcessor p;
        // Both tracks get a volume other than the default so that the load does not drop them as
        // unused.
        p.setTrackVolume (3, 0.5f);
        p.setTrackVolume (5, 0.5f);
        auto xml = documentOf (p);
        for (auto* insert : xml->getChildByName ("Inserts")->getChildIterator())
            if (insert->getIntAttribute ("index") == 3)
            {
                // The newer attribute must be gone for the older one to be tested on its own.
                insert->removeAttribute ("sends");
                if (c.target != nullptr)
                    insert->setAttribute ("target", c.target);
            }
        PomerillProcessor q;
        load (q, *xml);
        const auto label = c.target != nullptr ? c.target : "none";
        ASSERT_TRUE (q.tracks[3].exists()) << label;
        const auto& sends = q.tracks[3].sends;
        EXPECT_EQ (sends[0].target, 0) << label;
        EXPECT_EQ (sends[0].level, 1.0f) << label;
        EXPECT_EQ (sends[1].target, c.send1Target) << label;
        // Level 0 keeps the track's sound from being added to the target a second time, while the
        // send still exists to feed its side-chain.
        if (c.send1Target >= 0)
            EXPECT_EQ (sends[1].level, 0.0f) << "the side-chain bus only";
        for (size_t k = 2; k < sends.size(); ++k)
            EXPECT_EQ (sends[k].target, -1) << label << " send " << k;
    }
}

TEST (PomerillState, AnEmptyTrackLeftOverDisappearsUnlessItWasSet)
{
    PomerillProcessor p;
    // Any setter creates the track, even one that sets the value it would have anyway. Track 6 is
    // therefore in the saved state, but nothing marks it as used, and the load leaves it out.
    p.setTrackPan (6, 0.0f); // created, left at the defaults
    p.setTrackVolume (9, 0.7f);
    PomerillProcessor q;
    load (q, *documentOf (p));
    EXPECT_FALSE (q.tracks[6].exists());
    EXPECT_TRUE (q.tracks[9].exists());
}

TEST (PomerillState, HostileDocumentsLoadWhatIsSound)
{
    // Packs numbers as the raw doubles that a pattern's text holds, four to a note: start, length,
    // note number and velocity.
    const auto base64 = [] (const std::vector<double>& values) {
        juce::MemoryBlock b (values.data(), values.size() * sizeof (double));
        return b.toBase64Encoding();
    };
    // A FLAC header that claims 2^35 frames, followed by nothing.
    juce::MemoryBlock flac;
    {
        const juce::uint8 header[] = { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34, 0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0,
                                       0x0b, 0xb8, 0x01, 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        flac.append (header, sizeof header);
        // This byte shares its bits between the sample width and the top of the frame count; 0x08
        // sets the highest bit of 36, which is 2^35.
        flac[21] = (char) (0x70 | 0x08); // 2 channels, 24 bits, top bit of 36-bit count
    }
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    // Each case changes a sound document in one way and then checks what the loaded workspace made
    // of it. The name is printed when the playback check fails.
    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> damage;
        std::function<void (const PomerillProcessor&)> check;
    };
    // JUCE's Base64 text starts with the byte count and a dot. The first two cases announce
    // 2,000,000,000 and -1 bytes with no data behind them, so a loader that believed the count
    // would allocate for nothing. The pattern must come out empty, and the Master must exist even
    // without a readable engine.
    const std::vector<Case> cases {
        { "Base64 that claims two gigabytes",
          [] (juce::XmlElement& x) { x.getChildByName ("Patterns")->getChildElement (0)->deleteAllTextElements(),
                                     x.getChildByName ("Patterns")->getChildElement (0)->addTextElement ("2000000000."); },
          [] (const PomerillProcessor& p) { EXPECT_TRUE (p.song.patterns[1].notes.empty()); } },
        { "Base64 of size -1",
          [] (juce::XmlElement& x) { x.getChildByName ("Engine")->deleteAllTextElements(),
                                     x.getChildByName ("Engine")->addTextElement ("-1."); },
          [] (const PomerillProcessor& p) { EXPECT_TRUE (p.tracks[0].exists()); } },
        { "a FLAC claiming 2^35 frames",
          [&] (juce::XmlElement& x) {
              // The source has no samples and so writes no Samples element; the case has to create
              // it.
              auto* s = x.createNewChildElement ("Samples")->createNewChildElement ("Sample");
              s->setAttribute ("name", "huge");
              s->addTextElement (flac.toBase64Encoding());
          },
          [] (const PomerillProcessor& p) {
              ASSERT_EQ (p.song.samples.size(), 1u);
              const auto& s = p.song.samples[0];
              // Either outcome is accepted, no audio at all or a limited amount, but the sample's
              // entry itself must stay in the list.
              if (s.audio != nullptr)
                  EXPECT_LE (s.audio->getNumSamples() / s.sampleRate, 600.0) << "ten minutes at most";
          } },
        { "NaN, inf and 1e300 positions",
          [&] (juce::XmlElement& x) {
              auto* clips = x.getChildByName ("Clips");
              for (const char* v : { "nan", "inf", "-inf", "1e300" })
                  clips->createNewChildElement ("Clip")->setAttribute ("start", v);
              x.setAttribute ("loopEnd", "inf");
              x.getChildByName ("Patterns")->getChildElement (0)->deleteAllTextElements();
              // Five notes of four numbers each. The first three hold a NaN or an infinity, the
              // fourth starts at the finite 1e300, and the last has note 500 and velocity 9. Two
              // notes are left after the load.
              x.getChildByName ("Patterns")->getChildElement (0)->addTextElement (
                  base64 ({ nan, 1.0, 60.0, 1.0, 0.0, 1.0, nan, 1.0, 0.0, inf, 60.0, 1.0, 1.0e300, 1.0, 60.0, 1.0, 2.0, 1.0, 500.0, 9.0 }));
          },
          [] (const PomerillProcessor& p) {
              EXPECT_EQ (p.song.loopEnd, 0.0);
              // A NaN start would fail here as well, because no comparison with NaN is true.
              for (auto& c : p.song.clips)
                  EXPECT_LE (c.start, PomerillProcessor::maxBeats);
              // The bound adds up the worst case: a start at maxBeats, a length of maxBeats and up
              // to one bar of rounding.
              EXPECT_LE (p.song.lengthBeats(), 2.0 * PomerillProcessor::maxBeats + 4.0);
              ASSERT_EQ (p.song.patterns[1].notes.size(), 2u);
              EXPECT_EQ (p.song.patterns[1].notes[1].note, 127) << "read into 0..127";
              EXPECT_EQ (p.song.patterns[1].notes[1].velocity, 1.0f);
          } },
        { "a tempo of 10^9",
          [&] (juce::XmlElement& x) {
              auto* s = x.createNewChildElement ("Samples")->createNewChildElement ("Sample");
              s->setAttribute ("bpm", "1e9");
              s->setAttribute ("stretchBpm", "1000000000");
          },
          [] (const PomerillProcessor& p) {
              ASSERT_EQ (p.song.samples.size(), 1u);
              EXPECT_EQ (p.song.samples[0].bpm, 999.0);
          } },
        { "a send loop",
          [] (juce::XmlElement& x) {
              // The source already sends track 3 to track 4, so sending 4 to 3 closes a circle in
              // which each track would wait for the other. One send has to go: track 3 keeps its
              // own and track 4 loses this one.
              for (auto* e : x.getChildByName ("Inserts")->getChildIterator())
                  if (e->getIntAttribute ("index") == 4)
                      e->setAttribute ("sends", "3:1:-1");
          },
          [] (const PomerillProcessor& p) {
              ASSERT_TRUE (p.tracks[3].exists());
              EXPECT_EQ (p.tracks[3].sends[0].target, 4);
              for (auto& s : p.tracks[4].sends)
                  EXPECT_NE (s.target, 3) << "the send that closes the loop is dropped";
          } },
        { "track ids naming a synth",
          [] (juce::XmlElement& x) {
              // The id is a real one in the inner patch, so checking that the module exists is not
              // enough. The load has to see that it is not a track's module, or slot 1 and track 8
              // would share it.
              const int synth = x.getChildByName ("Slots")->getChildElement (0)->getIntAttribute ("synth");
              auto* e = x.getChildByName ("Inserts")->createNewChildElement ("Insert");
              e->setAttribute ("index", 8);
              e->setAttribute ("in", synth);
              e->setAttribute ("vol", synth);
              e->setAttribute ("meter", synth);
          },
          [] (const PomerillProcessor& p) {
              EXPECT_GE (p.slots[1].synth, 0);
              EXPECT_NE (p.inner->findModule (p.slots[1].synth), nullptr) << "the synth is not taken for a track";
              EXPECT_NE (p.tracks[8].in, p.slots[1].synth);
          } },
    };

    for (auto& c : cases)
    {
        // Each case gets a fresh source and a fresh target, so no damage carries over into the
        // next one.
        PomerillProcessor source;
        ASSERT_TRUE (source.loadSynth (1, "osc.basic"));
        ASSERT_TRUE (source.setSendTarget (3, 0, 4));
        source.setTrackVolume (3, 0.5f);
        // The note gives the document a first Patterns child, and the synth above gives it a first
        // Slots child; the cases reach for both without a null check.
        source.song.patterns[1].notes = { { 0.0, 1.0, 60, 0.8f } };
        source.publishSong();
        auto xml = documentOf (source);
        c.damage (*xml);
        PomerillProcessor p;
        load (p, *xml);
        // The checks run before anything is prepared or played, so they see the workspace exactly
        // as the load left it.
        c.check (p);
        // It still plays a block, finitely.
        p.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        p.playSong();
        p.processBlock (buffer, midi);
        // Surviving the load is not enough: a NaN kept in a volume or a position would show only
        // in the sound. The ASSERT stops at the first bad sample instead of reporting all 256.
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << c.what;
    }
}

TEST (PomerillState, ADamagedStateLeavesTheWorkspaceAsItWas)
{
    PomerillProcessor p;
    // The workspace is filled first, since an empty one could not show that something was lost.
    fill (p);
    juce::MemoryBlock before;
    p.getStateInformation (before);
    // The first text lacks the mark JUCE puts before binary XML. The second begins with that mark
    // but has no document behind it, so it gets one step further before it fails.
    for (const juce::String& junk : { juce::String ("not a state"), juce::String ("VC2!\xff\xff\xff\x7f") })
        p.setStateInformation (junk.toRawUTF8(), (int) junk.getNumBytesAsUTF8());
    // This one is well-formed and unpacks properly; only its root tag is not PomerillGUI. The tag
    // must be checked before anything in the workspace is replaced.
    juce::XmlElement foreign ("SomethingElse");
    load (p, foreign);
    juce::MemoryBlock after;
    p.getStateInformation (after);
    // Comparing the saved bytes covers the song, the tracks and the inner patch at once.
    EXPECT_TRUE (before == after);
}

TEST (PomerillState, AStateWhoseEngineDoesNotDecodeKeepsThePatchAndReadsBackItself)
{
    PomerillProcessor p;
    fill (p);
    // The second workspace uses another slot, track and send than fill does, so its document names
    // modules that do not match the patch in p.
    PomerillProcessor other;
    ASSERT_TRUE (other.loadSynth (2, "osc.basic"));
    other.setTrackVolume (4, 0.3f);
    ASSERT_TRUE (other.setSendTarget (4, 0, 6));
    other.publishSong();
    auto xml = documentOf (other);
    xml->getChildByName ("Engine")->deleteAllTextElements();
    // The text announces 12 bytes, but what follows contains characters that Base64 does not have,
    // so decoding fails after a believable size.
    xml->getChildByName ("Engine")->addTextElement ("12.not base64");
    // The id is taken before the load, because the slot may name something else afterwards.
    const int synth = p.slots[1].synth;
    load (p, *xml);
    EXPECT_NE (p.inner->findModule (synth), nullptr) << "the patch that was there stays";
    EXPECT_TRUE (p.tracks[0].exists());

    // What remains is a mix of the old patch and the new document. Whatever the load made of it
    // must be consistent: saving, loading and saving again has to give the same bytes.
    juce::MemoryBlock state, again;
    p.getStateInformation (state);
    PomerillProcessor q;
    q.setStateInformation (state.getData(), (int) state.getSize());
    q.getStateInformation (again);
    EXPECT_TRUE (state == again);
}

// Playlist rows and a sample's insert come back as they were stored, also
// outside the ranges the views use; a note number reads into 0..127 and a
// position before the song's start reads as its start.
TEST (PomerillState, StoredNumbersReadBackAsStoredOrIntoTheirRanges)
{
    PomerillProcessor source;
    ASSERT_TRUE (source.loadSynth (1, "osc.basic"));
    // One number lies above the range and one below it, so both ends of 0..127 are tested: 500
    // reads as 127 and -3 as 0.
    source.song.patterns[1].notes = { { 0.0, 1.0, 500, 0.8f }, { 0.0, 1.0, -3, 0.8f } };
    source.song.patterns[2].notes = { { -1.0, 1.0, 60, 0.8f } };
    auto clip = patternClip (0.0, 16.0);
    clip.track = 0;
    source.song.clips.push_back (clip);
    // The same clip object is changed and pushed again, so the second clip differs only in its
    // row, start and offset.
    clip.track = 150;
    clip.start = -4.0;
    clip.offset = -2.0;
    source.song.clips.push_back (clip);
    ASSERT_EQ (source.addSample (tone (9600, 440.0), 48000.0, "tone"), 1);
    source.song.samples[0].insert = 120;
    AutoClip a;
    a.track = 130;
    a.points = { { 0.0f, 0.5f } };
    source.song.autos.push_back (a);
    source.publishSong();
    juce::MemoryBlock state;
    source.getStateInformation (state);

    // The rig is used because this test also plays a block and looks at what reaches the synth's
    // feed.
    PomerillRig rig;
    auto& p = *rig.processor;
    p.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (p.song.patterns[1].notes.size(), 2u);
    EXPECT_EQ (p.song.patterns[1].notes[0].note, 127);
    EXPECT_EQ (p.song.patterns[1].notes[1].note, 0);
    ASSERT_EQ (p.song.patterns[2].notes.size(), 1u);
    EXPECT_EQ (p.song.patterns[2].notes[0].start, 0.0);
    // Two clips were pushed, and adding the sample placed the third.
    ASSERT_EQ (p.song.clips.size(), 3u);
    EXPECT_EQ (p.song.clips[0].track, 0);
    EXPECT_EQ (p.song.clips[1].track, 150);
    // Start -4 and offset -2 are both raised to 0 on their own; the offset is not shifted to make
    // up for the moved start.
    EXPECT_EQ (p.song.clips[1].start, 0.0);
    EXPECT_EQ (p.song.clips[1].offset, 0.0);
    ASSERT_EQ (p.song.samples.size(), 1u);
    EXPECT_EQ (p.song.samples[0].insert, 120);
    ASSERT_EQ (p.song.autos.size(), 1u);
    EXPECT_EQ (p.song.autos[0].track, 130);

    p.playPattern (1);
    EXPECT_EQ (rig.playBlock (1), 2);
    // The feed is the last stop before the synth, so reading it shows that the limited numbers are
    // the ones played and not just the ones displayed.
    auto* feed = p.feeds[1].load();
    ASSERT_NE (feed, nullptr);
    std::vector<int> played;
    // Only the first eventCount entries belong to this block, and note-offs are passed over.
    for (int i = 0; i < feed->eventCount; ++i)
        if (feed->events[i].on)
            played.push_back (feed->events[i].note);
    // Both notes start at beat 0, and they arrive in the order they have in the pattern.
    EXPECT_EQ (played, (std::vector<int> { 127, 0 }));
}

// A slot's type and name are the texts the state holds for them.
TEST (PomerillState, ASlotKeepsTheTypeAndNameItWasSavedWith)
{
    PomerillProcessor source;
    ASSERT_TRUE (source.loadSynth (2, "osc.basic"));
    auto xml = documentOf (source);
    // Only slot 2 is filled, so it is the first child although its number is 2.
    auto* slot = xml->getChildByName ("Slots")->getChildElement (0);
    ASSERT_NE (slot, nullptr);
    // The synth itself comes back with the inner patch. The type here is a text kept beside it, so
    // a name that is not the module's own must not stop the slot from loading.
    slot->setAttribute ("type", "an.older.type");
    slot->setAttribute ("name", "Lead");
    PomerillProcessor p;
    load (p, *xml);
    ASSERT_GE (p.slots[2].synth, 0);
    EXPECT_EQ (p.slots[2].type, "an.older.type");
    EXPECT_EQ (p.slots[2].name, "Lead");
    // Saving again must not replace the text with the module's present type, or a single load and
    // save would change the document.
    EXPECT_EQ (documentOf (p)->getChildByName ("Slots")->getChildElement (0)->getStringAttribute ("type"), "an.older.type");
}
