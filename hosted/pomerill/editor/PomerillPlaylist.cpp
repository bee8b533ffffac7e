// The playlist window: the transport, Knob Record and the arrangement grid.

#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/editor/PomerillViews.h"

namespace brvl_pomerill
{
using namespace pomerillui;
using namespace pomerillui::colours;

namespace
{
const juce::Colour stripe { 0xff12655b }, rulerColour { 0xff34635b };
// Playlist tracks count from 1 to 99, and trackTop() and trackAt() rely on that.
constexpr int numTracks = 99;

// Sample numbers start at 1 and stand for entry c.sample - 1 of the song's samples; 0 marks a
// pattern clip.
bool isAudio (const Clip& c) noexcept { return c.sample >= 1; }
} // namespace

// Sets the texts, wires the buttons and shows the children. The handlers that capture this belong
// to buttons of this same object; the play button reaches the editor through a SafePointer
// instead.
PomerillEditor::Playlist::Playlist (PomerillEditor& e) : editor (e), patternList (e), grid (e)
{
    title = "Playlist - Arrangement";
    knobRecordButton.setTooltip ("Knob Record: turn a knob on any synth or effect, then press this - a clip that moves that "
                                 "knob appears on the selected track at the playhead (or the start); draw its curve with a "
                                 "finger");
    loadSampleButton.setTooltip ("Load Sample: an audio file as a clip on the first empty track, at its own speed. Drag it, "
                                 "cut it at its ends, tap empty space for another clip of it. Its header shows the tempo "
                                 "found in it; long-press / right-click for the mixer insert it plays through (00, the "
                                 "master, at first)");
    saveRegionButton.setTooltip ("Save Region as FLAC: the loop region (the red stripe on the ruler; the whole song without "
                                 "one) as an audio file that loops seamlessly - reverb and echo tails of its end are in its "
                                 "start");
    loadSampleButton.onClick = [this] { loadSample(); };
    saveRegionButton.onClick = [this] { saveRegion(); };
    // The casts give the list one common element type, without which the loop would not compile.
    for (juce::Component* c : { (juce::Component*) &playSongButton, (juce::Component*) &loadSampleButton,
                                (juce::Component*) &saveRegionButton, (juce::Component*) &knobRecordButton,
                                (juce::Component*) &plusButton, (juce::Component*) &minusButton,
                                (juce::Component*) &patternList, (juce::Component*) &grid })
        addAndMakeVisible (c);
    juce::Component::SafePointer<PomerillEditor> safe (&e);
    playSongButton.onClick = [safe] {
        if (safe == nullptr)
            return;
        // Mode 2 is song playback. In any other mode, including one that is already playing
        // something else, the button starts the song.
        if (safe->processor.playMode.load() == 2)
            safe->processor.stop();
        else
            safe->processor.playSong();
    };
    knobRecordButton.onClick = [this] { recordKnob(); };
    plusButton.onClick = [this] {
        // Both zoom buttons keep to 3 to 80 pixels a beat, the range the Ctrl wheel uses too.
        // scrollBeats is untouched, so the beat at the left edge stays put.
        grid.pixelsPerBeat = juce::jmin (80.0f, grid.pixelsPerBeat * 1.4f);
        grid.repaint();
    };
    minusButton.onClick = [this] {
        grid.pixelsPerBeat = juce::jmax (3.0f, grid.pixelsPerBeat / 1.4f);
        grid.repaint();
    };
}

void PomerillEditor::Playlist::recordKnob()
{
    auto& p = editor.processor;
    // Has to run first, as lastTouched is read right after it; a negative module means no knob is
    // known and nothing is recorded.
    p.detectTouchedParameter();
    if (p.lastTouched.module < 0)
        return;
    // While the song plays, the clip starts at the beginning of the current bar of four beats:
    // position 13.7 gives floor(3.425) * 4 = 12. Otherwise it starts at 0.
    const double start = p.playMode.load() == 2 ? std::floor (p.songPos.load() / 4.0) * 4.0 : 0.0;
    p.addAutomationClip (juce::jlimit (1, numTracks, *editor.selectedPlaylistTrack), start);
    grid.repaint();
}

// Cuts the button row from both ends and gives what is left to the Knob Record button, so that one
// must be placed last. Each cut is limited to the remaining width, so a narrow window yields empty
// buttons and not negative sizes.
void PomerillEditor::Playlist::resized()
{
    const int W = getWidth(), H = getHeight();
    auto row = juce::Rectangle<int> (6, 36, juce::jmax (0, W - 12), 26);
    const auto fromLeft = [&row] (int w, int gap) {
        auto r = row.removeFromLeft (juce::jmin (w, row.getWidth()));
        row.removeFromLeft (juce::jmin (gap, row.getWidth()));
        return r;
    };
    const auto fromRight = [&row] (int w, int gap) {
        auto r = row.removeFromRight (juce::jmin (w, row.getWidth()));
        row.removeFromRight (juce::jmin (gap, row.getWidth()));
        return r;
    };
    playSongButton.setBounds (fromLeft (82, 4));
    loadSampleButton.setBounds (fromLeft (96, 4));
    saveRegionButton.setBounds (fromLeft (96, 8));
    // Cutting from the right, the first button taken ends up outermost: minus stands to the right
    // of plus.
    minusButton.setBounds (fromRight (30, 4));
    plusButton.setBounds (fromRight (30, 8));
    knobRecordButton.setBounds (row);
    const int listW = juce::jmin (112, juce::jmax (0, W - 12));
    patternList.setBounds (6, 68, listW, juce::jmax (0, H - 72));
    // The grid starts 4 pixels after the list and ends 6 before the window's edge, as 6 + listW +
    // 4 + (W - 16 - listW) is W - 6.
    grid.setBounds (6 + listW + 4, 68, juce::jmax (0, W - 16 - listW), juce::jmax (0, H - 72));
}

void PomerillEditor::Playlist::refresh()
{
    // Only mirrors the playback state. With a notification the button would behave as if clicked,
    // and its handler would start or stop the song.
    playSongButton.setToggleState (editor.processor.playMode.load() == 2, juce::dontSendNotification);
    const auto& touched = editor.processor.lastTouched;
    knobRecordButton.setButtonText (touched.module < 0 ? juce::String ("Knob Record") : "Knob Record: " + touched.label);
    patternList.repaint();
    grid.repaint();
}

//==============================================================================
void PomerillEditor::Playlist::PatternList::paint (juce::Graphics& g)
{
    auto& p = editor.processor;
    // Samples come first and the 99 patterns follow: with 3 samples, rows 0 to 2 are samples and
    // row 3 is pattern 1. mouseUp() relies on the same order.
    const int samples = (int) p.song.samples.size();
    const float W = (float) getWidth();
    g.fillAll (juce::Colour (0xff12504d));
    // Starts at the first row in view and stops at the first one below it, so rows out of sight
    // cost nothing.
    const int first = juce::jmax (0, (int) (scrollY / rowHeight));
    for (int r = first; r < samples + 99; ++r)
    {
        const float y = (float) (rowHeight * r) - scrollY;
        if (y > (float) getHeight())
            break;
        const juce::Rectangle<float> band (0.0f, y, W, (float) rowHeight);
        if (r < samples)
        {
            const auto& s = p.song.samples[(size_t) r];
            // selectedSample counts from 1, and 0 means that a pattern is selected. A pattern row
            // is lit only at 0, so the two kinds are not lit together.
            if (r + 1 == p.selectedSample)
            {
                g.setColour (juce::Colour (0xff2f7f96).withAlpha (0.55f));
                g.fillRect (band);
            }
            g.setColour (juce::Colour (0xff9fe6f2));
            // u is the width left for the name. A known tempo takes up to 26 pixels from its right
            // end; a bpm of 0 means unknown and leaves the name the whole width.
            float u = juce::jmax (0.0f, W - 16.0f);
            if (s.bpm > 0.0)
            {
                const float k = juce::jmin (u, 26.0f);
                g.setFont (juce::Font (11.0f));
                g.drawText (juce::String (juce::roundToInt (s.bpm)), juce::Rectangle<float> (8.0f + u - k, y, k, (float) rowHeight),
                            juce::Justification::centredRight, false);
                u -= k;
            }
            g.setFont (juce::Font (13.0f));
            g.drawText ("Sample " + juce::String (r + 1), juce::Rectangle<float> (8.0f, y, u, (float) rowHeight),
                        juce::Justification::centredLeft, true);
        }
        else
        {
            const int pattern = r - samples + 1;
            if (pattern == *editor.selectedPattern && p.selectedSample == 0)
            {
                g.setColour (accentColour.withAlpha (0.3f));
                g.fillRect (band);
            }
            // An empty pattern's name at 0.7: at 0.35 it reads under 3:1, above all on the lit row.
            g.setColour (lightTextColour.withAlpha (p.song.patterns[(size_t) pattern].notes.empty() ? 0.7f : 1.0f));
            g.setFont (juce::Font (13.0f));
            g.drawText ("Pattern " + juce::String (pattern), juce::Rectangle<float> (8.0f, y, juce::jmax (0.0f, W - 16.0f), (float) rowHeight),
                        juce::Justification::centredLeft, true);
        }
    }
}

void PomerillEditor::Playlist::PatternList::mouseUp (const juce::MouseEvent& e)
{
    // A drag has scrolled the list, so its release must not select a row as well.
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    auto& p = editor.processor;
    const int samples = (int) p.song.samples.size();
    const int r = (int) ((scrollY + e.position.y) / rowHeight);
    if (r < 0)
        return;
    // A sample is selected here directly, while a pattern goes through selectPattern(). A tap
    // below the last row counts as pattern 99.
    if (r < samples)
    {
        p.selectedSample = r + 1;
        editor.refreshWindows();
    }
    else
        editor.selectPattern (juce::jmin (r - samples + 1, 99));
}

void PomerillEditor::Playlist::PatternList::mouseDrag (const juce::MouseEvent& e)
{
    // The distance is measured from the press and not from the last event, so each drag event
    // scrolls by a tenth of it: held 50 pixels below the press, every further event moves the list
    // by 5.
    const float dy = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    scrollY = juce::jlimit (0.0f, maxScroll(), scrollY - 0.1f * dy);
    repaint();
}

void PomerillEditor::Playlist::PatternList::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& w)
{
    scrollY = juce::jlimit (0.0f, maxScroll(), scrollY - 120.0f * w.deltaY);
    repaint();
}

//==============================================================================
float PomerillEditor::Playlist::Grid::xOf (double beat) const noexcept
{
    // Beats to pixels, with header as the width of the track name column. At 20 pixels a beat and
    // scrolled to beat 8, beat 10 lies 40 pixels right of that column.
    return (float) ((beat - scrollBeats) * pixelsPerBeat + header);
}

// The inverse of xOf(). It goes below zero for positions before beat 0, so the mouse methods limit
// the result themselves.
double PomerillEditor::Playlist::Grid::beatAt (float x) const noexcept
{
    return (x - (float) header) / pixelsPerBeat + scrollBeats;
}

float PomerillEditor::Playlist::Grid::trackTop (int track) const noexcept
{
    return (float) (track - 1) * trackHeight + (float) ruler - scrollY;
}

// The inverse of trackTop(), limited to real tracks: a drag that leaves the grid at the top or
// bottom stays on the first or last one.
int PomerillEditor::Playlist::Grid::trackAt (float y) const noexcept
{
    return juce::jlimit (1, numTracks, (int) std::floor ((y - (float) ruler + scrollY) / trackHeight) + 1);
}

// Painting, hit tests and curve drawing share this rectangle, so what is clicked is what is seen.
// It leaves a pixel free above and below, and its width is not allowed below zero.
juce::Rectangle<float> PomerillEditor::Playlist::Grid::clipBounds (int track, double start, double length) const noexcept
{
    // Far-off clips are clamped to just outside the view: a float cannot
    // hold a position a million beats out and still tell its edges apart.
    const float x0 = (float) juce::jlimit (-1.0e6, 1.0e6, (start - scrollBeats) * pixelsPerBeat + header);
    const float x1 = (float) juce::jlimit (-1.0e6, 1.0e6, (start + length - scrollBeats) * pixelsPerBeat + header);
    return { x0, trackTop (track) + 1.0f, juce::jmax (0.0f, x1 - x0), trackHeight - 2.0f };
}

// Keeps an audio clip from running past the end of its sample. Pattern clips repeat and so pass
// unchanged, as do clips whose sample number has no entry.
double PomerillEditor::Playlist::Grid::limitToSample (const Clip& c, double length) const noexcept
{
    const auto& samples = editor.processor.song.samples;
    if (! isAudio (c) || c.sample > (int) samples.size())
        return length;
    // What counts is the part after the offset: a sample of 16 beats with an offset of 4 cuts a
    // wanted 20 down to 12. A quarter beat is always left, so the clip can still be grabbed.
    const double whole = samples[(size_t) c.sample - 1].lengthBeats (editor.processor.hostTempo.load());
    return juce::jmin (length, juce::jmax (0.25, whole - c.offset));
}

// Gives the lowest and highest value of each 256 frames, worked out once per buffer. The reference
// points into the cache and holds only until a later call clears or replaces the entry.
const std::vector<std::pair<float, float>>&
PomerillEditor::Playlist::Grid::waveformOf (const std::shared_ptr<juce::AudioBuffer<float>>& audio)
{
    auto found = waveformCache.find (audio.get());
    // The key is a bare address, which a new buffer may get after the old one is freed. The weak
    // reference tells the two apart without keeping the audio alive.
    if (found != waveformCache.end() && found->second.source.lock() == audio)
        return found->second.blocks;
    // Checked on a miss only, so waveforms that are already cached do not trigger it. Everything
    // is dropped at once, and buffers still in view are summarised again as they are painted.
    if (waveformCache.size() > 120)
        waveformCache.clear();
    Summary s;
    s.source = audio;
    const int frames = audio->getNumSamples();
    if (audio->getNumChannels() > 0)
    {
        const float* data = audio->getReadPointer (0);
        // The last block may be shorter: 600 frames give blocks of 256, 256 and 88. Only the first
        // channel is read, and a buffer without channels gives an empty list.
        for (int i = 0; i < frames; i += 256)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (data + i, juce::jmin (256, frames - i));
            s.blocks.push_back ({ range.getStart(), range.getEnd() });
        }
    }
    // Assigning through the key also overwrites an outdated entry left at the same address.
    return (waveformCache[audio.get()] = std::move (s)).blocks;
}

// Paints from back to front: stripes, beat lines, clips, automation, ruler, playhead, track names
// and the corner. The order matters, since clips are not cut off at the name column or the ruler
// but covered by them later.
void PomerillEditor::Playlist::Grid::paint (juce::Graphics& g)
{
    auto& proc = editor.processor;
    const auto& song = proc.song;
    const float W = (float) getWidth(), H = (float) getHeight();
    g.fillAll (palette::backdrop);

    for (int t = 1; t <= numTracks; ++t)
    {
        const float top = trackTop (t);
        if (top + trackHeight < (float) ruler || top > H)
            continue;
        g.setColour (t % 2 == 1 ? stripe : palette::backdrop);
        g.fillRect (juce::Rectangle<float> ((float) header, top, W, trackHeight));
        g.setColour (palette::lagoon.darker (0.25f));
        g.fillRect (juce::Rectangle<float> ((float) header, std::floor (top), juce::jmax (0.0f, W - header), 1.0f));
    }

    // The beat at the right edge, which ends the loops over beat lines and bar numbers.
    const double lastBeat = juce::jmax (0.0, (W - header) / pixelsPerBeat + scrollBeats);
    if (H > (float) ruler)
        for (double b = std::floor (scrollBeats); b <= lastBeat; b += 1.0)
        {
            // b steps through whole beats, so every fourth line is a bar line and is drawn
            // brighter.
            g.setColour (std::fmod (b, 4.0) < 1.0e-6 ? palette::lagoon.brighter (0.5f) : palette::lagoon.brighter (0.12f));
            g.fillRect (juce::Rectangle<float> (std::floor (xOf (b)), (float) ruler, 1.0f, H - ruler));
        }

    const auto visible = [&] (juce::Rectangle<float> box) {
        return ! (box.getRight() < (float) header || box.getX() > W || box.getBottom() < (float) ruler || box.getY() > H);
    };

    g.setFont (juce::Font (11.0f));
    for (const auto& c : song.clips)
    {
        const auto box = clipBounds (c.track, c.start, c.length);
        if (! visible (box))
            continue;
        // Only the part on screen is worked out, whatever the clip's length
        // or offset.
        const float vx0 = juce::jmax ((float) header, box.getX()), vx1 = juce::jmin (W, box.getRight());
        if (! isAudio (c))
        {
            g.setColour (juce::Colour (0xff1c554e));
            g.fillRect (box);
            g.setColour (juce::Colour (0xff3c6a6a));
            g.fillRect (box.withHeight (12.0f));
            g.setColour (lightTextColour);
            g.drawText ("Pattern " + juce::String (c.pattern),
                        juce::Rectangle<float> (box.getX() + 4.0f, box.getY(), juce::jmax (0.0f, box.getWidth() - 8.0f), 12.0f),
                        juce::Justification::centredLeft, true);
            // Limits the number before indexing, so a clip with a pattern number out of range
            // shows the nearest pattern.
            const auto& p = song.patterns[(size_t) juce::jlimit (1, 99, c.pattern)];
            if (! p.notes.empty())
            {
                // The notes are spread over the height of the clip between the lowest and highest
                // pitch in the pattern, and not over the whole keyboard.
                int lo = p.notes.front().note, hi = lo;
                for (const auto& n : p.notes)
                {
                    lo = juce::jmin (lo, n.note);
                    hi = juce::jmax (hi, n.note);
                }
                // At least 1, since a pattern on a single pitch would divide by zero below; its
                // notes then lie on the bottom line.
                const float range = (float) juce::jmax (1, hi - lo);
                const float ph = juce::jmax (0.0f, trackHeight - 20.0f);
                const float bandBottom = box.getY() + 16.0f + ph;
                // A pattern of length 0 would never move the repetition loop on, so the period is
                // at least a quarter beat.
                const double period = juce::jmax (p.length, 0.25);
                // Clip beats on screen: repetitions before or after them are
                // never visited.
                const double from = (vx0 - box.getX()) / pixelsPerBeat, to = (vx1 - box.getX()) / pixelsPerBeat;
                g.setColour (lightTextColour.withAlpha (0.8f));
                for (const auto& n : p.notes)
                {
                    // The first repetition of this note that can reach the view. With period 4, no
                    // offset, and a view from beat 12, a note at 1 of length 1 gives floor(10 / 4)
                    // = 2; that copy ends at 10 and is skipped, and the next, at 13, is drawn.
                    const double firstRep = std::floor ((c.offset + from - n.start - n.length) / period);
                    for (double k = juce::jmax (0.0, firstRep); ; k += 1.0)
                    {
                        const double ns = k * period - c.offset + n.start, ne = ns + n.length;
                        // Later repetitions start later still, so the first one past the clip's
                        // end or the view ends the loop.
                        if (ns >= c.length || ns > to)
                            break;
                        if (ne < 0.0 || ne < from)
                            continue;
                        // A note that crosses an end of the clip is drawn only inside it: this
                        // limits its start, and the width below limits its end.
                        const float x = box.getX() + (float) (pixelsPerBeat * juce::jmax (0.0, ns));
                        const float y = bandBottom - (float) (n.note - lo) / range * (ph - 2.0f) - 2.0f;
                        const float w = juce::jmax (1.0f, (float) (pixelsPerBeat * (juce::jmin (ne, c.length) - juce::jmax (0.0, ns))));
                        g.fillRect (juce::Rectangle<float> (x, y, w, 2.0f).getIntersection ({ 0.0f, 0.0f, W, H }));
                    }
                }
            }
        }
        else
        {
            // The number may point past the sample list. Such a clip still gets its box and
            // number, but no name, tempo or waveform.
            const bool known = c.sample <= (int) song.samples.size();
            g.setColour (juce::Colour (c.sample == proc.selectedSample ? 0xff355d6d : 0xff1d4a5c));
            g.fillRect (box.getIntersection ({ 0.0f, 0.0f, W, H }));
            g.setColour (juce::Colour (0xff2f7f96));
            g.fillRect (box.withHeight (12.0f).getIntersection ({ 0.0f, 0.0f, W, H }));
            // The text is laid out in the visible part of the clip, so the name stays readable
            // when the clip's start has scrolled away.
            float tx = juce::jmin (vx0, vx1) + 4.0f, tw = juce::jmax (0.0f, juce::jmax (0.0f, vx1 - vx0) - 8.0f);
            g.setColour (lightTextColour);
            juce::String text = "Sample " + juce::String (c.sample);
            if (known)
            {
                const auto& s = song.samples[(size_t) c.sample - 1];
                const juce::String tempo = s.bpm > 0.0 ? juce::String (s.bpm, 1) + " BPM" + (s.synced ? " > song" : "")
                                                       : juce::String ("no tempo found");
                // The tempo is shown only when more than 90 pixels are free, and takes at most
                // half of them, so the name is not pushed out.
                if (tw > 90.0f)
                {
                    const float k = juce::jmin (tw, g.getCurrentFont().getStringWidthFloat (tempo) + 4.0f, tw / 2.0f);
                    g.drawText (tempo, juce::Rectangle<float> (tx + tw - k, box.getY(), k, 12.0f), juce::Justification::centredRight, true);
                    tw -= k;
                }
                text << "  " << s.name;
            }
            g.drawText (text, juce::Rectangle<float> (tx, box.getY(), tw, 12.0f), juce::Justification::centredLeft, true);

            if (known && song.samples[(size_t) c.sample - 1].audio != nullptr)
            {
                const auto& s = song.samples[(size_t) c.sample - 1];
                const auto& blocks = waveformOf (s.audio);
                // A synced sample is stretched until its own beats fall on the song's, so its own
                // tempo converts beats to audio. Otherwise it keeps its speed, and the song's
                // tempo decides how much audio fills a beat.
                const double tempo = s.synced && s.bpm > 0.0 ? s.bpm : proc.hostTempo.load();
                // Summary blocks per beat: at 120 BPM and 48000 frames a second, 0.5 * 48000 / 256
                // = 93.75.
                const double perBeat = (60.0 / juce::jmax (1.0, tempo)) * s.sampleRate / 256.0;
                const float hh = juce::jmax (0.0f, trackHeight - 17.0f) / 2.0f, cy = box.getY() + 14.0f + hh;
                const auto count = (juce::int64) blocks.size();
                g.setColour (juce::Colour (0xff9fe6f2));
                for (float x = vx0; x < vx1; x += 1.0f)
                {
                    // The beat inside the sample under this pixel column; the offset skips what
                    // was trimmed from the start.
                    const double q = (x - box.getX()) / pixelsPerBeat + c.offset;
                    const auto i0 = (juce::int64) (q * perBeat);
                    if (i0 >= count)
                        break;
                    if (i0 < 0)
                        continue;
                    // A column covers all blocks up to the next one, about 4.7 at 93.75 blocks a
                    // beat and 20 pixels a beat. Zoomed in it still takes one, so the waveform has
                    // no gaps.
                    const auto i1 = juce::jmin (count, juce::jmax (i0 + 1, (juce::int64) ((q + 1.0 / pixelsPerBeat) * perBeat)));
                    // Both start at 0, so each column touches the centre line even where the audio
                    // stays on one side of it.
                    float hiV = 0.0f, loV = 0.0f;
                    for (auto i = i0; i < i1; ++i)
                    {
                        hiV = juce::jmax (hiV, blocks[(size_t) i].second);
                        loV = juce::jmin (loV, blocks[(size_t) i].first);
                    }
                    g.fillRect (juce::Rectangle<float> (x, cy - hiV * hh, 1.0f, juce::jmax (1.0f, (hiV - loV) * hh)));
                }
            }
        }
        g.setColour (darkTextColour.withAlpha (0.8f));
        // The frame is cut 2 pixels outside the view, so where a clip runs on beyond the window no
        // false edge appears.
        g.drawRect (box.getIntersection ({ -2.0f, -2.0f, W + 4.0f, H + 4.0f }), 1.0f);
    }

    // Drawn over the clips, and mouseDown() looks for automation first for the same reason.
    for (const auto& a : song.autos)
    {
        const auto box = clipBounds (a.track, a.start, a.length);
        if (! visible (box))
            continue;
        const auto shown = box.getIntersection ({ -2.0f, -2.0f, W + 4.0f, H + 4.0f });
        g.setColour (palette::rust.darker (0.45f).withAlpha (0.92f));
        g.fillRect (shown);
        g.setColour (palette::rust);
        g.fillRect (shown.withHeight (12.0f));
        g.setColour (lightTextColour);
        g.drawText (a.label, juce::Rectangle<float> (box.getX() + 4.0f, box.getY(), juce::jmax (0.0f, box.getWidth() - 8.0f), 12.0f),
                    juce::Justification::centredLeft, true);
        // The curve's area lies inside the frame and under the name bar. drawCurveAt() works with
        // the same 1, 15, 2 and 17 pixels; if they differ, the line no longer follows the pointer.
        const float cx = box.getX() + 1.0f, cw = juce::jmax (0.0f, box.getWidth() - 2.0f);
        const float cy = box.getY() + 15.0f, ch = juce::jmax (0.0f, box.getHeight() - 17.0f);
        juce::Path curve;
        // Skips what lies behind the name column, rounded down to an even step: 37 hidden pixels
        // give 36. The curve is thus read at the same places however the view is scrolled.
        const float h0 = juce::jmax (0.0f, std::floor (((float) header - cx) / 2.0f) * 2.0f);
        const float h1 = juce::jmin (cw, W - cx + 2.0f);
        for (float h = h0; h <= h1; h += 2.0f)
        {
            const float y = cy + ch - evaluateCurve (a.points, h / juce::jmax (1.0f, cw)) * ch;
            if (h == h0)
                curve.startNewSubPath (cx + h, y);
            else
                curve.lineTo (cx + h, y);
        }
        g.strokePath (curve, juce::PathStrokeType (1.5f));
        // With more than 40 points the dots are left out and the line alone is shown.
        if (a.points.size() <= 40)
            for (const auto& pt : a.points)
                g.fillEllipse (cx + cw * pt.x - 2.5f, cy + ch - ch * pt.y - 2.5f, 5.0f, 5.0f);
    }

    g.setColour (rulerColour);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, W, (float) ruler));
    if (song.hasLoop())
    {
        // Both ends are kept right of the name column, and b never falls below a, so a loop
        // scrolled out to the left has width 0.
        const float a = juce::jmax ((float) header, xOf (song.loopStart)), b = juce::jmax (a, xOf (song.loopEnd));
        paintRaised (g, { a, 2.0f, juce::jmin (b, W + 4.0f) - a, 8.0f }, 2.0f, palette::rust.brighter (0.15f), 1.0f);
        if (b - a > 10.0f)
        {
            g.setColour (lightTextColour.withAlpha (0.8f));
            g.fillRect (juce::Rectangle<float> (a, 2.0f, 2.0f, 8.0f));
            g.fillRect (juce::Rectangle<float> (b - 2.0f, 2.0f, 2.0f, 8.0f));
        }
    }
    else
    {
        // Without a loop a fainter stripe covers the whole song.
        const float a = juce::jmax ((float) header, xOf (0.0)), b = juce::jmin (W, xOf (song.lengthBeats()));
        g.setColour (palette::rust.withAlpha (0.55f));
        g.fillRect (juce::Rectangle<float> (a, 2.0f, juce::jmax (0.0f, b - a), 8.0f));
    }
    g.setColour (lightTextColour.withAlpha (0.8f));
    // The first bar line at or after the left edge: scrolled to beat 5 this is beat 8, which is
    // labelled bar 3.
    for (double b = std::ceil (scrollBeats / 4.0) * 4.0; b <= lastBeat; b += 4.0)
        g.drawText (juce::String ((juce::int64) (b / 4.0) + 1), juce::Rectangle<float> (xOf (b) + 2.0f, 9.0f, 30.0f, 12.0f),
                    juce::Justification::centredLeft, false);

    // Shown for song playback only. It may lie left of the grid when scrolled; the name column and
    // corner drawn below then hide it.
    if (proc.playMode.load() == 2)
    {
        const float x = xOf (proc.songPos.load());
        g.setColour (lightTextColour);
        g.drawLine (x, 0.0f, x, H, 1.5f);
    }

    g.setFont (juce::Font (13.0f));
    for (int t = 1; t <= numTracks; ++t)
    {
        const float top = trackTop (t);
        if (top + trackHeight < (float) ruler || top > H)
            continue;
        // The name of a track partly scrolled under the ruler is held at the ruler's edge. Tracks
        // are drawn in rising order, so the next one covers the overlap.
        const float yh = juce::jmax ((float) ruler, top);
        g.setColour (t == *editor.selectedPlaylistTrack ? palette::fern.brighter (0.25f) : palette::fern);
        g.fillRect (juce::Rectangle<float> (0.0f, yh + 0.5f, (float) header, juce::jmax (0.0f, trackHeight - 1.0f)));
        // In full: at 0.85 the name reads under 3:1 on the selected track's lighter header.
        g.setColour (lightTextColour);
        g.drawText ("Track " + juce::String (t), juce::Rectangle<float> (6.0f, yh, 70.0f, trackHeight),
                    juce::Justification::centredLeft, true);
    }
    // Goes last, to hide anything of the ruler or playhead that reached into the corner above the
    // names.
    g.setColour (rulerColour);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) header, (float) ruler));
}

// Finds what was pressed and stores it in dragMode for mouseDrag(): 1 to 3 move a clip or trim its
// start or end, 4 to 6 do the same for automation, 7 draws its curve, 8 to 11 work on the loop and
// 0 does nothing. The press values keep the original state, from which every drag step is worked
// out.
void PomerillEditor::Playlist::Grid::mouseDown (const juce::MouseEvent& e)
{
    auto& proc = editor.processor;
    auto& song = proc.song;
    const float px = e.position.x, py = e.position.y;
    if (py <= (float) (ruler - 1))
    {
        if (px < (float) header)
            return;
        if (e.getNumberOfClicks() >= 2)
        {
            // Equal ends take the loop away. Mode 0 keeps the rest of this press from drawing a
            // new one.
            song.loopStart = song.loopEnd = 0.0;
            proc.publishSong();
            dragMode = 0;
            repaint();
            return;
        }
        pressBeat = juce::jmax (0.0, beatAt (px));
        // Drawing a new loop is the default. With an existing loop, a press within 9 pixels of an
        // end takes that end (the start wins in a very short loop), and one between the ends moves
        // it whole.
        dragMode = 8;
        if (song.hasLoop())
        {
            const float xs = xOf (song.loopStart), xe = xOf (song.loopEnd);
            if (std::abs (px - xs) < 9.0f)
                dragMode = 10;
            else if (std::abs (px - xe) < 9.0f)
                dragMode = 11;
            else if (xs < px && px < xe)
                dragMode = 9;
        }
        pressStart = song.loopStart;
        pressLength = song.loopEnd - song.loopStart;
        return;
    }
    if (px < (float) header)
    {
        *editor.selectedPlaylistTrack = trackAt (py);
        repaint();
        return;
    }

    // The right and bottom edges do not count, so a point where two clips touch belongs to one of
    // them.
    const auto hits = [px, py] (juce::Rectangle<float> b) {
        return b.getX() <= px && px < b.getRight() && b.getY() <= py && py < b.getBottom();
    };
    int autoHit = -1, clipHit = -1;
    // Searches backwards, because later items are painted on top and the uppermost should be hit.
    // Clips are searched only if no automation was found.
    for (int i = (int) song.autos.size() - 1; i >= 0 && autoHit < 0; --i)
        if (hits (clipBounds (song.autos[(size_t) i].track, song.autos[(size_t) i].start, song.autos[(size_t) i].length)))
            autoHit = i;
    for (int i = (int) song.clips.size() - 1; autoHit < 0 && i >= 0 && clipHit < 0; --i)
        if (hits (clipBounds (song.clips[(size_t) i].track, song.clips[(size_t) i].start, song.clips[(size_t) i].length)))
            clipHit = i;

    const bool right = e.mods.isPopupMenu(), twice = e.getNumberOfClicks() >= 2;
    // Must come before the deletion below: a right click on an audio clip opens its menu, while on
    // a pattern clip or automation it deletes.
    if (right && clipHit >= 0 && isAudio (song.clips[(size_t) clipHit]))
    {
        proc.selectedSample = song.clips[(size_t) clipHit].sample;
        dragMode = 0;
        showAudioClipMenu (clipHit, proc.selectedSample);
        repaint();
        return;
    }
    // A double click deletes audio clips as well. Deleting ends the gesture, so dragIndex is not
    // used on a list that has just become shorter.
    if ((right || twice) && (clipHit >= 0 || autoHit >= 0))
    {
        if (autoHit >= 0)
            song.autos.erase (song.autos.begin() + autoHit);
        else
            song.clips.erase (song.clips.begin() + clipHit);
        proc.publishSong();
        dragMode = 0;
        repaint();
        return;
    }
    if (right)
        return;

    pressBeat = juce::jmax (0.0, beatAt (px));
    if (clipHit >= 0)
    {
        const auto c = song.clips[(size_t) clipHit];
        const auto box = clipBounds (c.track, c.start, c.length);
        dragIndex = clipHit;
        // Seven pixels at each end trim and the rest moves. The left end is tested first, so a
        // clip narrower than that is trimmed at its start.
        dragMode = px < box.getX() + 7.0f ? 2 : (px > box.getRight() - 7.0f ? 3 : 1);
        pressStart = c.start;
        pressLength = c.length;
        pressOffset = c.offset;
        pressTrack = c.track;
        *editor.selectedPlaylistTrack = c.track;
        // Makes the clip's pattern the selected one, unless it already is and no sample is
        // selected.
        if (! isAudio (c) && (c.pattern != *editor.selectedPattern || proc.selectedSample != 0))
            editor.selectPattern (c.pattern);
        if (isAudio (c))
            proc.selectedSample = c.sample;
    }
    else if (autoHit >= 0)
    {
        const auto& a = song.autos[(size_t) autoHit];
        const auto box = clipBounds (a.track, a.start, a.length);
        dragIndex = autoHit;
        // Automation can be moved only by its name bar, the top 13 pixels, since a press further
        // down draws the curve.
        dragMode = px < box.getX() + 7.0f ? 5 : (px > box.getRight() - 7.0f ? 6 : (py < box.getY() + 13.0f ? 4 : 7));
        pressStart = a.start;
        pressLength = a.length;
        pressTrack = a.track;
        // Trimming resamples from this copy. Resampling the live curve at every step would wear
        // its shape away during the drag.
        pressPoints = a.points;
        *editor.selectedPlaylistTrack = a.track;
        // -1 tells drawCurveAt() that the stroke has no earlier point. The press then sets its
        // first point at once, so a plain tap works too.
        lastDrawX = -1.0f;
        if (dragMode == 7)
            drawCurveAt (e.position);
    }
    else
    {
        Clip c;
        c.track = trackAt (py);
        // Rounds down, so the new clip begins at or before the pointer: with a snap of 1, a press
        // at beat 5.7 starts it at 5.
        c.start = std::floor (pressBeat / snapBeats) * snapBeats;
        c.offset = 0.0;
        const int n = proc.selectedSample;
        if (n >= 1 && n <= (int) song.samples.size())
        {
            c.sample = n;
            c.pattern = 0;
            // A very short sample still gets a quarter beat, so that its clip can be seen and
            // grabbed.
            c.length = juce::jmax (0.25, song.samples[(size_t) n - 1].lengthBeats (proc.hostTempo.load()));
        }
        else
        {
            c.pattern = juce::jlimit (1, 99, *editor.selectedPattern);
            c.length = patternOf (proc, c.pattern).length;
        }
        song.clips.push_back (c);
        // The new clip is picked up straight away, and the same press can drag it on to another
        // place.
        dragIndex = (int) song.clips.size() - 1;
        dragMode = 1;
        pressStart = c.start;
        pressLength = c.length;
        pressOffset = 0.0;
        pressTrack = c.track;
        *editor.selectedPlaylistTrack = c.track;
        proc.publishSong();
    }
    repaint();
}

// Sets one point at the pointer and removes those the stroke has passed since its last step.
// Position and value are stored from 0 to 1 relative to the clip, so a pointer outside the box
// sets a point on its edge.
void PomerillEditor::Playlist::Grid::drawCurveAt (juce::Point<float> p)
{
    auto& autos = editor.processor.song.autos;
    if (dragIndex < 0 || dragIndex >= (int) autos.size())
        return;
    auto& a = autos[(size_t) dragIndex];
    const auto box = clipBounds (a.track, a.start, a.length);
    const float cx = box.getX() + 1.0f, cw = juce::jmax (0.0f, box.getWidth() - 2.0f);
    const float cy = box.getY() + 15.0f, ch = juce::jmax (0.0f, box.getHeight() - 17.0f);
    const float fx = juce::jlimit (0.0f, 1.0f, (p.x - cx) / juce::jmax (1.0f, cw));
    const float fy = juce::jlimit (0.0f, 1.0f, (cy + ch - p.y) / juce::jmax (1.0f, ch));
    const float lo = lastDrawX < 0.0f ? fx : juce::jmin (lastDrawX, fx), hi = lastDrawX < 0.0f ? fx : juce::jmax (lastDrawX, fx);
    // Three pixels as a share of the width: for a width of 300, 0.5 / 50 = 0.01. Points closer
    // than that to the stroke are replaced.
    const float tol = 0.5f / juce::jmax (1.0f, cw / 6.0f);
    auto& pts = a.points;
    // The points the pointer passes over give way; the point this stroke set
    // at its last step stays, so a dragged stroke keeps its whole shape.
    const float previous = lastDrawX;
    const bool keepPrevious = previous >= 0.0f && previous != fx;
    pts.erase (std::remove_if (pts.begin(), pts.end(),
                               [=] (const CurvePoint& q) {
                                   // Comparing floats exactly works here, because lastDrawX is the
                                   // very value stored in that point. If the pointer moves
                                   // straight up or down, the old point is replaced by the new
                                   // one.
                                   return q.x >= lo - tol && q.x <= hi + tol && ! (keepPrevious && q.x == previous);
                               }),
               pts.end());
    pts.push_back ({ fx, fy });
    std::stable_sort (pts.begin(), pts.end(), [] (const CurvePoint& l, const CurvePoint& r) { return l.x < r.x; });
    // The stroke may have removed the end points. They are put back at the level of their nearest
    // neighbour, so the curve still runs from 0 to 1.
    if (pts.front().x > 0.0f)
        pts.insert (pts.begin(), { 0.0f, pts.front().y });
    if (pts.back().x < 1.0f)
        pts.push_back ({ 1.0f, pts.back().y });
    lastDrawX = fx;
    editor.processor.publishSong();
    repaint();
}

void PomerillEditor::Playlist::Grid::mouseDrag (const juce::MouseEvent& e)
{
    auto& proc = editor.processor;
    auto& song = proc.song;
    // Measured from the press, and applied to the values stored there, so rounding to the grid
    // does not add up from one event to the next.
    const double d = juce::jmax (0.0, beatAt (e.position.x)) - pressBeat;
    const double s = snapBeats;
    // A moved item lands on the snap grid, never before 0; a trimmed start
    // moves by whole snaps, never before 0 or past one snap before the end.
    const auto moved = [&] (double& start, int& track) {
        start = juce::jmax (0.0, roundAway ((d + pressStart) / s) * s);
        track = trackAt (e.position.y);
    };
    const auto startTrim = [&] {
        // The limits for a start of 2, a length of 4 and a snap of 1 are -2 and 3. The inner
        // maximum keeps the upper limit from dropping under the lower one when the item is shorter
        // than a snap.
        return juce::jlimit (-pressStart, juce::jmax (-pressStart, pressLength - s), roundAway (d / s) * s);
    };
    if (dragMode >= 8)
    {
        // The loop snaps to whole beats at the finest, even where clips use a smaller snap. An end
        // that is dragged stays at least this far from the other.
        const double g = juce::jmax (1.0, s);
        if (dragMode == 8)
        {
            // Both ends are rounded: from 3.6 to 7.2 on a grid of 1 gives a loop from 4 to 7. Less
            // than one step changes nothing, so a plain click on the ruler leaves an existing loop
            // alone.
            const double a = roundAway (pressBeat / g) * g, b = roundAway (juce::jmax (0.0, beatAt (e.position.x)) / g) * g;
            if (std::abs (b - a) < g)
                return;
            song.loopStart = juce::jmin (a, b);
            song.loopEnd = juce::jmax (a, b);
        }
        else if (dragMode == 9)
        {
            song.loopStart = juce::jmax (0.0, roundAway ((pressStart + d) / g) * g);
            // The end is set from the rounded start, so moving a loop keeps its exact length.
            song.loopEnd = song.loopStart + pressLength;
        }
        else if (dragMode == 10)
            song.loopStart = juce::jlimit (0.0, juce::jmax (0.0, pressStart + pressLength - g), roundAway ((pressStart + d) / g) * g);
        else
            song.loopEnd = juce::jmax (pressStart + g, roundAway ((pressStart + pressLength + d) / g) * g);
    }
    else if (dragMode >= 1 && dragMode <= 3)
    {
        // The list can change while the button is held, so the index is checked at every step.
        if (dragIndex < 0 || dragIndex >= (int) song.clips.size())
            return;
        auto& c = song.clips[(size_t) dragIndex];
        if (dragMode == 1)
            moved (c.start, c.track);
        else if (dragMode == 2)
        {
            // Start, length and offset change together, so the content keeps its place in time:
            // start 4, length 8 and offset 0 moved by 2 become 6, 6 and 2. Pulled left beyond
            // offset 0, the content begins at the new start.
            const double k = startTrim();
            c.start = pressStart + k;
            c.length = pressLength - k;
            c.offset = juce::jmax (0.0, pressOffset + k);
        }
        else
            c.length = juce::jmax (s, roundAway ((d + pressLength) / s) * s);
        // Done last, because it needs the new offset as well as the new length.
        c.length = limitToSample (c, c.length);
    }
    else if (dragMode >= 4 && dragMode <= 6)
    {
        if (dragIndex < 0 || dragIndex >= (int) song.autos.size())
            return;
        auto& a = song.autos[(size_t) dragIndex];
        if (dragMode == 4)
            moved (a.start, a.track);
        else
        {
            double start = pressStart, length = pressLength;
            if (dragMode == 5)
            {
                const double k = startTrim();
                start = pressStart + k;
                length = pressLength - k;
            }
            else
                length = juce::jmax (s, roundAway ((d + pressLength) / s) * s);
            // The curve keeps its place in time: resampled at two points a beat.
            const int n = juce::jlimit (2, 64, 1 + (int) (2.0 * length));
            std::vector<CurvePoint> points;
            for (int i = 0; i < n; ++i)
            {
                const double f = (double) i / (n - 1);
                // The point's place in the original clip. A clip of 4 beats trimmed to its last 2
                // reads its middle at (2 + 1) / 4 = 0.75. Places outside the original take the
                // value at its nearest end.
                const double u = juce::jlimit (0.0, 1.0, (start + f * length - pressStart) / juce::jmax (1.0e-9, pressLength));
                points.push_back ({ (float) f, evaluateCurve (pressPoints, (float) u) });
            }
            a.start = start;
            a.length = length;
            a.points = std::move (points);
        }
    }
    else if (dragMode == 7)
    {
        // drawCurveAt() publishes and repaints on its own, so the common end of this method is
        // skipped.
        drawCurveAt (e.position);
        return;
    }
    else
        return;
    proc.publishSong();
    repaint();
}

void PomerillEditor::Playlist::Grid::mouseUp (const juce::MouseEvent&)
{
    // Only the gesture ends here; its changes were published as they were made.
    dragMode = 0;
    dragIndex = -1;
}

void PomerillEditor::Playlist::Grid::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    // Ctrl zooms, Shift or a mostly sideways movement scrolls through time, and anything else
    // scrolls the tracks. The beat at the left edge stays fixed while zooming.
    if (e.mods.isCtrlDown())
        pixelsPerBeat = juce::jlimit (3.0f, 80.0f, pixelsPerBeat * (w.deltaY > 0.0f ? 1.15f : 0.87f));
    else if (e.mods.isShiftDown() || std::abs (w.deltaY) < std::abs (w.deltaX))
    {
        // With Shift held, a plain wheel may report vertical movement only, which is then used for
        // time: 0.1 moves the view by 4 beats. The view stops at beat 0 but has no limit to the
        // right.
        const float d = w.deltaX != 0.0f ? w.deltaX : w.deltaY;
        scrollBeats = juce::jmax (0.0, scrollBeats - 40.0 * d);
    }
    else
        scrollY = juce::jlimit (0.0f, juce::jmax (0.0f, numTracks * trackHeight - (float) getHeight() + ruler), scrollY - 150.0f * w.deltaY);
    repaint();
}

void PomerillEditor::Playlist::Grid::showAudioClipMenu (int clip, int n)
{
    // A clip can name a sample that is not in the list; no menu opens for it.
    if (n < 1 || n > (int) editor.processor.song.samples.size())
        return;
    // The grid may be gone when the menu closes. clip and n are plain copies, which
    // applyAudioClipChoice() checks again.
    juce::Component::SafePointer<Grid> safe (this);
    makeAudioClipMenu (n).showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [safe, clip, n] (int r) {
        if (safe != nullptr)
            safe->applyAudioClipChoice (clip, n, r);
    });
}

// Builds the menu without showing it. Ids 1 and 2 delete, 10 to 13 concern the tempo, and 100 plus
// an insert number routes the sample; applyAudioClipChoice() depends on these numbers.
juce::PopupMenu PomerillEditor::Playlist::Grid::makeAudioClipMenu (int n) const
{
    auto& proc = editor.processor;
    juce::PopupMenu menu;
    if (n < 1 || n > (int) proc.song.samples.size())
        return menu;
    const auto& s = proc.song.samples[(size_t) n - 1];
    menu.addItem (1, "Delete this clip");
    menu.addItem (2, "Remove Sample " + juce::String (n) + " (all its clips)");
    const auto trackItem = [&proc, &s] (juce::PopupMenu& m, int i) {
        m.addItem (100 + i, twoDigits (i) + "  " + proc.getTrackName (i), true, s.insert == i);
    };
    juce::PopupMenu inserts;
    inserts.addItem (100, "00  Master", true, s.insert == 0);
    // The short list names inserts that have a synth or already exist. The groups of ten after it
    // offer all 99 under the same ids, with the present one ticked in both.
    for (int i = 1; i <= 99; ++i)
        if (proc.slots[(size_t) i].synth >= 0 || proc.tracks[(size_t) i].exists())
            trackItem (inserts, i);
    juce::PopupMenu any;
    for (int d = 0; d <= 90; d += 10)
    {
        juce::PopupMenu decade;
        for (int i = juce::jmax (1, d); i <= juce::jmin (d + 9, 99); ++i)
            trackItem (decade, i);
        any.addSubMenu (twoDigits (juce::jmax (1, d)) + " - " + twoDigits (juce::jmin (d + 9, 99)), decade);
    }
    inserts.addSubMenu ("Any insert", any);
    menu.addSubMenu ("Plays through mixer insert " + twoDigits (s.insert), inserts);
    menu.addSeparator();
    // Without a known tempo the item stays in the menu but is disabled, as there is no number to
    // offer.
    if (s.bpm > 0.0)
        menu.addItem (10, "Set the song's tempo to " + juce::String (s.bpm, 1) + " BPM");
    else
        menu.addItem (10, "Set the song's tempo to this", false);
    menu.addItem (11, "Stretch to the song's tempo", s.bpm > 0.0, s.synced);
    // The limits bound the result: halving needs at least 40 and so gives no less than 20, and
    // doubling stops at 400 and so gives no more than 800.
    menu.addItem (12, "Its tempo is half of that", s.bpm >= 40.0);
    menu.addItem (13, "Its tempo is double that", s.bpm > 0.0 && s.bpm <= 400.0);
    return menu;
}

// Carries out one choice for clip number clip of sample n. Ids below 1 mean the menu was
// dismissed. Deleting a clip publishes the song here; the other choices are passed on to the
// processor.
void PomerillEditor::Playlist::Grid::applyAudioClipChoice (int clip, int n, int r)
{
    if (r < 1)
        return;
    auto& p = editor.processor;
    auto& song = p.song;
    // The song may have changed while the menu was open.
    if (n < 1 || n > (int) song.samples.size())
        return;
    // This reference points into the sample list. The branches exclude each other, so it is not
    // used again once removeSample() has run.
    auto& sample = song.samples[(size_t) n - 1];
    if (r == 1)
    {
        // The index may by now belong to a different clip, so it must still be in range and show
        // sample n before anything is erased.
        if (clip >= 0 && clip < (int) song.clips.size() && song.clips[(size_t) clip].sample == n)
        {
            song.clips.erase (song.clips.begin() + clip);
            p.publishSong();
        }
    }
    else if (r == 2)
        p.removeSample (n);
    else if (r == 10 && sample.bpm > 0.0)
        p.requestedTempo.exchange (sample.bpm);
    else if (r == 11)
        p.setSampleSynced (n, ! sample.synced);
    else if (r == 12 || r == 13)
        p.setSampleBpm (n, sample.bpm * (r == 12 ? 0.5 : 2.0));
    else if (r >= 100 && r < 200)
        p.setSampleInsert (n, juce::jmin (99, r - 100));
    editor.refreshWindows();
}
} // namespace brvl_pomerill
