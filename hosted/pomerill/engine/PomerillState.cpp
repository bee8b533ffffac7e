// The workspace's state: one "PomerillGUI" document holding the inner patch,
// the slots, the mixer tracks and the song, inside JUCE's binary XML.
// Nothing a state says is trusted: every id must name a module of the kind
// its role needs, every number is limited, and a text that does not decode
// leaves out what it held.

#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "engine/XmlAttributes.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"
#include "modules/spectral/SampleFileLoading.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

namespace brvl_pomerill
{
namespace
{
// Each value is stored as its eight raw bytes in little-endian order, so NaN payloads, negative
// zero and the last digit survive. readDoubleList is the reverse and must keep the same byte
// order.
juce::String doubleListText (const std::vector<double>& values)
{
    juce::MemoryBlock bytes;
    for (double v : values)
    {
        juce::uint64 bits;
        std::memcpy (&bits, &v, sizeof bits);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        bytes.append (&bits, sizeof bits);
    }
    return bytes.toBase64Encoding();
}

// Empty text and text that does not decode both give an empty list. Bytes after the last whole
// group of eight are dropped, so 20 bytes give two values. The values may be NaN or infinite,
// which is why callers test each one before using it.
std::vector<double> readDoubleList (const juce::String& text)
{
    std::vector<double> out;
    juce::MemoryBlock bytes;
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! decodeMemoryBlockBase64 (trimmed, bytes))
        return out;
    const size_t n = bytes.getSize() / 8;
    out.reserve (n);
    for (size_t i = 0; i < n; ++i)
    {
        juce::uint64 bits;
        // Copied out with memcpy because the block is plain bytes with no promise of alignment for
        // a 64-bit read.
        std::memcpy (&bits, static_cast<const char*> (bytes.getData()) + 8 * i, sizeof bits);
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        double v;
        std::memcpy (&v, &bits, sizeof v);
        out.push_back (v);
    }
    return out;
}

// Doubles as the shortest text that reads back to the same bits; whole
// numbers keep a ".0".
juce::String exactText (double v)
{
    // The shortest form of a double needs at most 24 characters, so the conversion cannot run out
    // of room and its error code is not looked at.
    char text[64];
    const auto r = std::to_chars (text, text + sizeof text, v);
    juce::String out (text, (size_t) (r.ptr - text));
    // 16 becomes "16.0", while 0.1 and 1e+30 stay as they are. Infinity and NaN are left out of
    // this, as ".0" after a word would spoil it.
    if (std::isfinite (v) && ! out.containsAnyOf (".eE"))
        out << ".0";
    return out;
}

// A missing attribute gives the fallback. Text after the number is ignored, so "12abc" reads as
// 12. The result can still be infinite or NaN, so what comes back needs a test such as beatsOr or
// readTempo.
double readExact (const juce::XmlElement& e, const char* name, double fallback)
{
    if (! e.hasAttribute (name))
        return fallback;
    const auto text = e.getStringAttribute (name).trim().toStdString();
    double v = fallback;
    const auto r = std::from_chars (text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc())
        return e.getDoubleAttribute (name, fallback); // what JUCE makes of it ("nan", "inf", a sign)
    return v;
}

void setExact (juce::XmlElement& e, const char* name, double v) { e.setAttribute (name, exactText (v)); }

// A position or length from a state: finite and within the song's range,
// or the fallback.
double beatsOr (double v, double fallback)
{
    // A finite value outside the range is moved to its nearest end, so -4 becomes 0; NaN and
    // infinity give the fallback instead. The fallback itself is not limited here.
    return std::isfinite (v) ? juce::jlimit (0.0, PomerillProcessor::maxBeats, v) : fallback;
}

double readBeats (const juce::XmlElement& e, const char* name, double fallback)
{
    return beatsOr (readExact (e, name, fallback), fallback);
}

// A missing attribute counts as finite because it reads as 0. Thus a clip without a start is kept
// at beat 0, and one whose start says "nan" is left out.
bool finiteAttribute (const juce::XmlElement& e, const char* name) { return std::isfinite (readExact (e, name, 0.0)); }

// 0 stands for "no tempo": -3, 0 and NaN all give it. A positive value is brought into range, so 5
// becomes 20 and 2000 becomes 999.
double readTempo (double v) { return std::isfinite (v) && v > 0.0 ? juce::jlimit (20.0, 999.0, v) : 0.0; }
} // namespace

// Whatever equals its default is left out to keep the state short, so the fallbacks in
// setStateInformation have to match the defaults assumed here. Module ids are written as they
// stand and mean something only together with the inner patch saved in the same document.
void PomerillProcessor::getStateInformation (juce::MemoryBlock& out)
{
    juce::XmlElement root ("PomerillGUI");
    root.setAttribute ("version", 1);
    root.setAttribute ("keysSlot", keysSlot.load());
    root.setAttribute ("pattern", selectedPattern.load());
    root.setAttribute ("masterOut", masterOut);
    {
        const juce::String id = getLinkedGroup();
        if (id.isNotEmpty())
        {
            root.setAttribute ("split", id);
            root.setAttribute ("splitPart", splitPart);
        }
    }
    // An empty loop is not written; the reader then takes 0 for both ends, which it also treats as
    // no loop.
    if (song.loopStart < song.loopEnd)
    {
        setExact (root, "loopStart", song.loopStart);
        setExact (root, "loopEnd", song.loopEnd);
    }

    // The inner patch travels as its own complete state, encoded as text inside this document, so
    // its format can change without touching the code here.
    juce::MemoryBlock engine;
    inner->getStateInformation (engine);
    root.createNewChildElement ("Engine")->addTextElement (engine.toBase64Encoding());

    auto* slotsXml = root.createNewChildElement ("Slots");
    for (int i = 1; i < numSlots; ++i)
    {
        const auto& s = slots[(size_t) i];
        if (s.synth < 0 && s.feed < 0)
            continue;
        auto* e = slotsXml->createNewChildElement ("Slot");
        e->setAttribute ("index", i);
        e->setAttribute ("synth", s.synth);
        e->setAttribute ("feed", s.feed);
        e->setAttribute ("type", s.type);
        e->setAttribute ("name", s.name);
    }

    auto* insertsXml = root.createNewChildElement ("Inserts");
    for (int t = 0; t < numTracks; ++t)
    {
        const auto& tr = tracks[(size_t) t];
        if (! tr.exists())
            continue;
        auto* e = insertsXml->createNewChildElement ("Insert");
        e->setAttribute ("index", t);
        e->setAttribute ("in", tr.in);
        e->setAttribute ("sc", tr.sc);
        e->setAttribute ("vol", tr.vol);
        e->setAttribute ("meter", tr.meter);
        if (tr.afeed >= 0)
            e->setAttribute ("afeed", tr.afeed);
        // Both lists are positional: unused places are written as well, so entry 2 reads back into
        // place 2. A send to track 3 at half level through module 41 becomes "3:0.5000:41", and
        // effects with a gap in the middle become "12,-1,40".
        juce::StringArray sends, fx;
        for (auto& s : tr.sends)
            sends.add (juce::String (s.target) + ":" + juce::String (s.level, 4) + ":" + juce::String (s.module));
        for (int id : tr.fx)
            fx.add (juce::String (id));
        e->setAttribute ("sends", sends.joinIntoString (","));
        e->setAttribute ("fx", fx.joinIntoString (","));
    }

    auto* patternsXml = root.createNewChildElement ("Patterns");
    for (int i = 1; i < Song::numPatterns; ++i)
    {
        const auto& p = song.patterns[(size_t) i];
        if (p.isDefault())
            continue;
        auto* e = patternsXml->createNewChildElement ("Pattern");
        e->setAttribute ("index", i);
        setExact (*e, "length", p.length);
        e->setAttribute ("slot", p.slot);
        // Four doubles per note, in the order start, length, note, velocity, which the reader
        // takes apart in the same steps of four. A float widened to double and narrowed again
        // gives the same float, so velocities do not drift over repeated saves.
        std::vector<double> values;
        for (auto& n : p.notes)
            values.insert (values.end(), { n.start, n.length, (double) n.note, (double) n.velocity });
        e->addTextElement (doubleListText (values));
    }

    // Appending walks an element's children to their end, so the long lists
    // are put together from their last entry, each placed first.
    auto* clipsXml = root.createNewChildElement ("Clips");
    // Going backwards while placing each element first leaves the clips in song order. That order
    // matters on reading, where the first maxClips entries are the ones kept.
    for (auto it = song.clips.rbegin(); it != song.clips.rend(); ++it)
    {
        const auto& c = *it;
        // The parent element takes ownership in prependChildElement, so nothing here deletes it.
        auto* e = new juce::XmlElement ("Clip");
        clipsXml->prependChildElement (e);
        e->setAttribute ("track", c.track);
        setExact (*e, "start", c.start);
        setExact (*e, "length", c.length);
        setExact (*e, "offset", c.offset);
        e->setAttribute ("pattern", c.pattern);
        if (c.sample >= 1)
            e->setAttribute ("sample", c.sample);
    }

    if (! song.samples.empty())
    {
        auto* samplesXml = root.createNewChildElement ("Samples");
        for (auto& s : song.samples)
        {
            auto* e = samplesXml->createNewChildElement ("Sample");
            e->setAttribute ("name", s.name);
            setExact (*e, "bpm", s.bpm);
            e->setAttribute ("insert", s.insert);
            // This one attribute carries both the synced flag and the tempo of the stretch; an
            // unsynced sample leaves it out. A synced sample that has no stretched copy yet writes
            // the host tempo, so that it can still come back as synced.
            if (s.synced)
                setExact (*e, "stretchBpm", s.stretchedBpm > 0.0 ? s.stretchedBpm : hostTempo.load());
            e->addTextElement (s.flacText);
        }
    }

    auto* autosXml = root.createNewChildElement ("Autos");
    for (auto it = song.autos.rbegin(); it != song.autos.rend(); ++it)
    {
        const auto& a = *it;
        auto* e = new juce::XmlElement ("Auto");
        autosXml->prependChildElement (e);
        e->setAttribute ("track", a.track);
        setExact (*e, "start", a.start);
        setExact (*e, "length", a.length);
        e->setAttribute ("module", a.module);
        e->setAttribute ("param", a.param);
        e->setAttribute ("pluginParam", a.pluginParam);
        if (a.pluginParamId.isNotEmpty())
            e->setAttribute ("pluginParamId", a.pluginParamId);
        e->setAttribute ("label", a.label);
        // Two doubles per point, x then y, read back in steps of two.
        std::vector<double> values;
        for (auto& p : a.points)
            values.insert (values.end(), { (double) p.x, (double) p.y });
        e->addTextElement (doubleListText (values));
    }

    // A song's state runs to megabytes: written in runs, the same bytes.
    brimvale::xml::copyXmlToBinary (root, out);
}

// Works in stages whose order matters: parse and read the song into `next`, empty the playing side
// and replace the inner patch under the lock, match saved ids against the new patch, repair
// missing parts, then rewire, prune and publish. Input that cannot be parsed returns before the
// workspace is touched, with only lastStateNotes cleared. Ids cannot be checked earlier, because
// they name modules of the patch that arrives with this state.
void PomerillProcessor::setStateInformation (const void* data, int size)
{
    lastStateNotes.clear();
    if (data == nullptr || size <= 0)
        return;
    std::unique_ptr<juce::XmlElement> root;
    // A document too large for memory is treated like an unreadable one, so the exception does not
    // reach the host and the current workspace stays.
    try
    {
        root = parseBinaryXmlSafely (data, (size_t) size);
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    if (root == nullptr || ! root->hasTagName ("PomerillGUI"))
        return;

    // Everything the document holds is read into new tables first; the
    // workspace changes only once they are complete.
    Song next;
    juce::StringArray notes;
    const auto count = [] (juce::int64 n) { return juce::String (n); };
    // An index that occurs twice ends up with the content of the later entry, as the notes of the
    // earlier one are cleared first.
    for (auto* e : root->getChildWithTagNameIterator ("Patterns"))
        for (auto* p : e->getChildWithTagNameIterator ("Pattern"))
        {
            const int index = p->getIntAttribute ("index", -1);
            if (index < 1 || index > 99)
                continue;
            auto& pattern = next.patterns[(size_t) index];
            // A pattern is at least one beat long, so a saved 0 or a negative length becomes 1.
            pattern.length = juce::jmax (1.0, readBeats (*p, "length", 16.0));
            pattern.slot = juce::jlimit (1, 99, p->getIntAttribute ("slot", 1));
            const auto values = readDoubleList (p->getAllSubText());
            pattern.notes.clear();
            // The reservation is capped too, so that a huge list does not claim room for notes
            // that would be dropped anyway.
            pattern.notes.reserve (juce::jmin (values.size() / 4, (size_t) maxPatternNotes));
            size_t held = 0;
            // An incomplete last group is ignored: ten values give two notes.
            for (size_t i = 0; i + 3 < values.size(); i += 4)
            {
                const double start = values[i], length = values[i + 1], note = values[i + 2], velocity = values[i + 3];
                if (! std::isfinite (start) || ! std::isfinite (length) || ! std::isfinite (note) || ! std::isfinite (velocity))
                    continue;
                // Counting goes on past the limit without storing, so the message below can give
                // the full number. Notes with a non-finite value are not counted.
                if (++held > (size_t) maxPatternNotes)
                    continue;
                // Out-of-range values are pulled in rather than dropped: a start of -2 becomes 0,
                // note 200 becomes 127, and 60.7 is cut to 60.
                pattern.notes.push_back ({ beatsOr (start, 0.0), beatsOr (length, 0.25),
                                           (int) juce::jlimit (0.0, 127.0, note), (float) juce::jlimit (0.0, 1.0, velocity) });
            }
            if (held > (size_t) maxPatternNotes)
                notes.add ("Pattern " + juce::String (index) + " held " + count ((juce::int64) held) + " notes; the first "
                           + count (maxPatternNotes) + " were kept.");
        }
    next.loopStart = readBeats (*root, "loopStart", 0.0);
    next.loopEnd = readBeats (*root, "loopEnd", 0.0);
    // Both ends have already been limited, so a loop lying wholly past maxBeats collapses to two
    // equal ends and is cleared here.
    if (! (next.loopEnd > next.loopStart))
        next.loopStart = next.loopEnd = 0.0;

    juce::int64 clipsHeld = 0;
    for (auto* e : root->getChildWithTagNameIterator ("Clips"))
        for (auto* c : e->getChildWithTagNameIterator ("Clip"))
        {
            // A clip whose position is not a number has no sensible place and is left out, whereas
            // a bad length falls back to 16 beats.
            if (! finiteAttribute (*c, "start") || ! finiteAttribute (*c, "offset"))
                continue;
            if (++clipsHeld > maxClips)
                continue;
            Clip clip;
            clip.track = c->getIntAttribute ("track", 1);
            clip.start = readBeats (*c, "start", 0.0);
            clip.length = readBeats (*c, "length", 16.0);
            clip.offset = readBeats (*c, "offset", 0.0);
            clip.pattern = c->getIntAttribute ("pattern", 1);
            // Negative numbers become 0, which makes the entry a pattern clip.
            clip.sample = juce::jmax (0, c->getIntAttribute ("sample", 0));
            next.clips.push_back (clip);
        }

    if (clipsHeld > maxClips)
        notes.add ("The song held " + count (clipsHeld) + " clips; the first " + count (maxClips) + " were kept.");

    if (auto* samplesXml = root->getChildByName ("Samples"))
        for (auto* e : samplesXml->getChildWithTagNameIterator ("Sample"))
        {
            if ((int) next.samples.size() >= Song::maxSamples)
                break;
            // The entry is added even when its audio does not decode. Clips name samples by their
            // position in the list, so leaving out number 2 would make every clip of number 3 play
            // the wrong sound.
            Sample s;
            s.name = e->getStringAttribute ("name");
            s.bpm = readTempo (readExact (*e, "bpm", 0.0));
            s.insert = e->getIntAttribute ("insert", 0);
            s.flacText = e->getAllSubText().trim();
            juce::MemoryBlock bytes;
            if (s.flacText.isNotEmpty() && decodeMemoryBlockBase64 (s.flacText, bytes))
            {
                // The decoder is asked to hold a sample to ten minutes and two channels, which
                // bounds the memory one entry can take.
                brimvale::SampleDecodeLimits limits;
                limits.maxSeconds = 600.0;
                limits.maxChannels = 2;
                auto decoded = brimvale::decodeSample (std::make_unique<juce::MemoryInputStream> (std::move (bytes)), limits);
                // Audio and rate are set together or not at all; otherwise the sample keeps null
                // audio and the default rate.
                if (decoded.buffer != nullptr && decoded.sampleRate > 0.0 && std::isfinite (decoded.sampleRate))
                {
                    s.audio = decoded.buffer;
                    s.sampleRate = decoded.sampleRate;
                }
            }
            // This comes last because restretch is given only the tempo and has to find the audio,
            // its rate and its bpm in the sample.
            const double stretchBpm = readTempo (readExact (*e, "stretchBpm", 0.0));
            if (stretchBpm > 0.0)
            {
                s.synced = true;
                s.restretch (stretchBpm);
            }
            next.samples.push_back (std::move (s));
        }
    // A clip naming a sample that is not there plays nothing and stays out.
    next.clips.erase (std::remove_if (next.clips.begin(), next.clips.end(),
                                      [&] (const Clip& c) { return c.sample > (int) next.samples.size(); }),
                      next.clips.end());

    juce::int64 autosHeld = 0;
    int longCurves = 0;
    for (auto* e : root->getChildWithTagNameIterator ("Autos"))
        for (auto* a : e->getChildWithTagNameIterator ("Auto"))
        {
            if (! finiteAttribute (*a, "start"))
                continue;
            if (++autosHeld > maxAutoClips)
                continue;
            AutoClip clip;
            clip.track = a->getIntAttribute ("track", 1);
            clip.start = readBeats (*a, "start", 0.0);
            clip.length = readBeats (*a, "length", 16.0);
            clip.module = a->getIntAttribute ("module", -1);
            clip.param = a->getIntAttribute ("param", -1);
            clip.pluginParam = a->getIntAttribute ("pluginParam", -1);
            clip.pluginParamId = a->getStringAttribute ("pluginParamId");
            clip.label = a->getStringAttribute ("label");
            const auto values = readDoubleList (a->getAllSubText());
            bool cut = false;
            // Pairs with a non-finite half are skipped. `cut` is set only when a further finite
            // point turns up after the limit is reached, so a curve of exactly maxCurvePoints is
            // not reported as shortened.
            for (size_t i = 0; i + 1 < values.size(); i += 2)
                if (std::isfinite (values[i]) && std::isfinite (values[i + 1]))
                {
                    if ((int) clip.points.size() >= maxCurvePoints)
                    {
                        cut = true;
                        break;
                    }
                    clip.points.push_back ({ (float) juce::jlimit (0.0, 1.0, values[i]), (float) juce::jlimit (0.0, 1.0, values[i + 1]) });
                }
            longCurves += cut ? 1 : 0;
            next.autos.push_back (std::move (clip));
        }
    if (autosHeld > maxAutoClips)
        notes.add ("The song held " + count (autosHeld) + " automation clips; the first " + count (maxAutoClips)
                   + " were kept.");
    if (longCurves > 0)
        notes.add (juce::String (longCurves == 1 ? "An automation clip" : count (longCurves) + " automation clips")
                   + " held more than " + count (maxCurvePoints) + " points; the first " + count (maxCurvePoints)
                   + " of each were kept.");

    juce::MemoryBlock engine;
    // Without a decodable engine the present inner patch stays, and the ids below are then looked
    // up in that patch.
    bool haveEngine = false;
    if (auto* e = root->getChildByName ("Engine"))
        haveEngine = decodeMemoryBlockBase64 (e->getAllSubText().trim(), engine);

    {
        // The audio thread reads nothing of the old patch from here on: the
        // feeds, the automation targets and the song go first, then the
        // engine replaces the inner patch.
        const juce::ScopedLock sl (lock);
        // These pointers lead into modules of the patch about to be replaced, so they have to be
        // gone before inner->setStateInformation runs.
        for (auto& f : feeds)
            f.store (nullptr);
        // No block runs while this is held: the plans go now, and until the
        // read publishes, blocks play no song into the new patch.
        for (auto* m : live->feedModules)
            if (m != nullptr)
            {
                // With null pointers PomerillAudioFeed::process gives silence, so a feed module
                // holds no sample pointers once the plan that filled them is deleted.
                m->leftSamples = m->rightSamples = nullptr;
                m->available = 0;
            }
        // The exchange takes a waiting plan out in one step, so it cannot be picked up as well as
        // deleted here. Deleting null does nothing when none was waiting.
        delete pending.exchange (nullptr);
        delete live;
        // Both pointers must move to the new plan, since `latest` could otherwise still name one
        // just deleted. The empty plan is what plays until publishSong at the end.
        live = latest = new Plan();
        live->feedBuffers = feedBuffers;
        numActiveNotes = 0;
        if (haveEngine)
            inner->setStateInformation (engine.getData(), (int) engine.getSize());
    }

    // Stays open until the method returns, so the added modules, the rewiring and the pruning
    // below all happen within this one batch.
    BrimvaleZuzaderAudioProcessor::EditBatch batch (*inner);
    keysSlot.store (juce::jlimit (1, 99, root->getIntAttribute ("keysSlot", 1)));
    selectedPattern.store (juce::jlimit (1, 99, root->getIntAttribute ("pattern", 1)));

    std::set<int> claimed;
    // Gives each module to at most one role, and the first to ask wins. If an insert names module
    // 12 as both "in" and "sc", "in" gets it and "sc" gets -1, which the repair step below fills
    // with a new module. The -1 also stands for an id that is absent or of another type.
    const auto take = [&] (int id, const char* type) {
        auto* m = id >= 0 ? inner->findModule (id) : nullptr;
        if (m == nullptr || m->info == nullptr || m->info->id != type || claimed.count (id) != 0)
            return -1;
        claimed.insert (id);
        return id;
    };
    masterOut = take (root->getIntAttribute ("masterOut", -1), "io.audioOut");

    for (auto& s : slots)
        s = Slot();
    for (auto& t : tracks)
        t = Track();
    song = std::move (next);

    for (auto* e : root->getChildWithTagNameIterator ("Slots"))
        for (auto* x : e->getChildWithTagNameIterator ("Slot"))
        {
            const int index = x->getIntAttribute ("index", -1);
            if (index < 1 || index > 99)
                continue;
            auto& s = slots[(size_t) index];
            const int synth = x->getIntAttribute ("synth", -1);
            // A synth may be of any type, so `take` does not fit here; instead the module must
            // have a working instance and be unclaimed. Type and name are read only with a synth,
            // otherwise the slot keeps its defaults.
            auto* m = synth >= 0 ? inner->findModule (synth) : nullptr;
            s.synth = m != nullptr && m->module != nullptr && claimed.count (synth) == 0 ? synth : -1;
            if (s.synth >= 0)
            {
                claimed.insert (s.synth);
                s.type = x->getStringAttribute ("type");
                s.name = x->getStringAttribute ("name");
            }
            s.feed = take (x->getIntAttribute ("feed", -1), "pomerill.notefeed");
            feeds[(size_t) index].exchange (dynamic_cast<PomerillNoteFeed*> (findInnerModule (s.feed)));
        }

    for (auto* e : root->getChildWithTagNameIterator ("Inserts"))
        for (auto* x : e->getChildWithTagNameIterator ("Insert"))
        {
            const int t = x->getIntAttribute ("index", 0);
            if (t < 0 || t > 99)
                continue;
            auto& tr = tracks[(size_t) t];
            // For a repeated index the first usable entry wins, the opposite of what patterns do,
            // because its modules are already claimed.
            if (tr.exists())
                continue;
            tr.in = take (x->getIntAttribute ("in", -1), "util.thru");
            // The "in" module is what makes a track exist, so without it the other ids are not
            // even claimed. Any other part may be missing and is replaced later.
            if (tr.in < 0)
                continue;
            tr.sc = take (x->getIntAttribute ("sc", -1), "util.thru");
            tr.vol = take (x->getIntAttribute ("vol", -1), "util.volume");
            tr.meter = take (x->getIntAttribute ("meter", -1), "pomerill.meter");
            tr.afeed = take (x->getIntAttribute ("afeed", -1), "pomerill.audiofeed");
            // Effects may be of any type, so only presence and an earlier claim are tested. A
            // refused effect leaves its place at -1 and the ones after it do not move up; entries
            // past numInserts are ignored.
            const auto fx = juce::StringArray::fromTokens (x->getStringAttribute ("fx"), ",", {});
            for (int i = 0; i < numInserts && i < fx.size(); ++i)
            {
                const int id = fx[i].getIntValue();
                auto* m = id >= 0 ? inner->findModule (id) : nullptr;
                tr.fx[(size_t) i] = m != nullptr && claimed.count (id) == 0 ? id : -1;
                if (tr.fx[(size_t) i] >= 0)
                    claimed.insert (id);
            }
        }
    // Sends once every track is known, so each read send faces the loop
    // test and the one-target-per-track rule as an edit would.
    for (auto* e : root->getChildWithTagNameIterator ("Inserts"))
        for (auto* x : e->getChildWithTagNameIterator ("Insert"))
        {
            const int t = x->getIntAttribute ("index", 0);
            // The Master's sends are read and kept too, though nothing plays
            // through them.
            if (t < 0 || t > 99 || ! tracks[(size_t) t].exists())
                continue;
            auto& tr = tracks[(size_t) t];
            // A target of -1 marks an unused place, which is also what remains where a send is
            // refused below.
            for (auto& s : tr.sends)
                s = { -1, 1.0f, -1 };
            if (x->hasAttribute ("sends"))
            {
                const auto parts = juce::StringArray::fromTokens (x->getStringAttribute ("sends"), ",", {});
                for (int s = 0; s < numSends && s < parts.size(); ++s)
                {
                    const auto fields = juce::StringArray::fromTokens (parts[s], ":", {});
                    const int target = juce::jlimit (-1, 99, fields[0].getIntValue());
                    const double level = fields[1].getDoubleValue();
                    Send send { target, std::isfinite (level) ? (float) juce::jlimit (0.0, 1.0, level) : 1.0f, -1 };
                    // A missing field reads as empty text and so as level 0, which would mute a
                    // send written as just "5"; this puts it at full level.
                    if (fields.size() < 2)
                        send.level = 1.0f;
                    // The test sees the sends kept so far, so the one read first stays: with 1 to
                    // 2 already in, 2 to 1 would close a loop and is refused. The inner loop
                    // refuses a target that an earlier place of this track already has.
                    bool refused = target >= 0 && sendReaches (t, target);
                    for (int k = 0; k < s; ++k)
                        refused = refused || (target >= 0 && tr.sends[(size_t) k].target == target);
                    if (refused)
                        continue;
                    // Claimed only after the send is accepted, so a refused send does not hold on
                    // to a volume module.
                    send.module = take (fields.size() > 2 ? fields[2].getIntValue() : -1, "util.volume");
                    tr.sends[(size_t) s] = send;
                }
            }
            else
            {
                // Without a "sends" list the track goes to the Master at full level. A "target" of
                // 5 adds a second send to track 5 at level 0; the default of 0 fails the range
                // test and adds nothing.
                tr.sends[0] = { 0, 1.0f, -1 };
                const int target = x->getIntAttribute ("target", 0);
                if (x->hasAttribute ("target") && target >= 1 && target <= 99 && target != t && ! sendReaches (t, target))
                    tr.sends[1] = { target, 0.0f, -1 };
            }
        }

    // An output already in the patch is used first. It can be claimed even so, because slots and
    // effects accept any type, and then a new one is added.
    if (masterOut < 0)
    {
        masterOut = inner->findModuleOfType ("io.audioOut");
        if (masterOut < 0 || claimed.count (masterOut) != 0)
            masterOut = addInnerModule ("io.audioOut", 200, 1700);
    }
    // Track 0 is the Master, which must exist before the wiring; pruneUnusedTracks likewise never
    // removes it.
    if (! tracks[0].exists())
        ensureTrack (0);
    // A track id read without its chain parts gets them again.
    for (int t = 0; t < numTracks; ++t)
    {
        auto& tr = tracks[(size_t) t];
        if (! tr.exists())
            continue;
        const int x = 200 + 40 * t;
        if (tr.sc < 0)
            tr.sc = addInnerModule ("util.thru", x, 1300);
        // The level is set only on a module that was really added. 0.8 is also the volume
        // pruneUnusedTracks takes as untouched, so a repaired track can still be pruned.
        if (tr.vol < 0 && (tr.vol = addInnerModule ("util.volume", x, 1400)) >= 0)
            inner->setModuleParameter (tr.vol, "level", 0.8f);
        if (tr.meter < 0)
            tr.meter = addInnerModule ("pomerill.meter", x, 1500);
    }
    // Rewiring needs the chain parts filled in above, and pruning comes after it. publishSong
    // stays last, so that playback starts only from the finished tracks and feeds.
    rewireAllTracks();
    pruneUnusedTracks();
    setSplit (root->getStringAttribute ("split"), root->getIntAttribute ("splitPart", 1));
    touchSnapshot.clear();
    lastStateNotes = notes;
    settleHostedAutomation();
    publishSong();
}

// Releases a track only when nothing would be lost: it is unused, the slot of the same number has
// no name, and volume, pan and polarity stand at their defaults. The small tolerance absorbs the
// rounding of parameter values, so a volume of 0.80005 still counts as 0.8.
void PomerillProcessor::pruneUnusedTracks()
{
    for (int t = 1; t < numTracks; ++t)
    {
        const auto& tr = tracks[(size_t) t];
        if (tr.exists() && ! isTrackUsed (t) && slots[(size_t) t].name.isEmpty()
            && std::abs (getTrackVolume (t) - 0.8f) <= 0.0001f && std::abs (getTrackPan (t)) <= 0.0001f
            && ! isTrackInverted (t))
            releaseTrack (t);
    }
}
} // namespace brvl_pomerill
