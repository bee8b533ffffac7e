/*
 * Plays notes from pointer events and zooms the keys, with each pointer known by its source index.
 * `touches` holds the latest event of each pressed pointer, `notes` the sounding MPE notes, and
 * `pinchTouches` the fingers that a pinch has taken over, which play nothing more until lifted. A
 * gesture stores its starting zoom and anchor key, then passes each step to setZoomAnchored. With
 * MPE on, expression goes out through send, while with it off the base class handles the keys.
 */
#include "editor/ExpressiveKeyboard.h"

#include "engine/KeyboardArrows.h"

#include <cmath>

ExpressiveKeyboard::ExpressiveKeyboard (BrimvaleZuzaderAudioProcessor& p, juce::MidiKeyboardState& state,
                                        Orientation orientation)
    : juce::MidiKeyboardComponent (state, orientation), processor (p)
{
    setAvailableRange (0, 127);
}

ExpressiveKeyboard::~ExpressiveKeyboard() = default;

void ExpressiveKeyboard::drawUpDownButton (juce::Graphics& g, int w, int h, bool isMouseOver, bool isButtonPressed,
                                           bool movesOctavesUp)
{
    brimvale::drawReadableUpDownButton (*this, g, w, h, isMouseOver, isButtonPressed, movesOctavesUp);
}

float ExpressiveKeyboard::keyWidthFor (float baseWidth, float zoom, float componentWidth)
{
    const float w = baseWidth * (zoom > 0.0f ? zoom : 1.0f);
    // Written as a negated test so that NaN also ends up at 8.
    if (! (w >= 8.0f))
        return 8.0f;
    // At least about four white keys fit: base 20 at zoom 4 asks for 80, but a component 200 wide
    // limits it to 50. The inner maximum keeps the limit from dropping below 8 in a tiny or
    // unsized component.
    return juce::jmin (w, juce::jmax (8.0f, componentWidth / 4.0f));
}

// Searches round robin from `next`, so a channel just released is not the first to be taken again
// and its fading note keeps its own bend. With next at 0 and channels 2 and 3 sounding, the result
// is 2 (channel 4) and next becomes 3.
int ExpressiveKeyboard::chooseChannel (const std::vector<ExpressiveNote>& sounding, int& next)
{
    for (int i = 0; i < 15; ++i)
    {
        const int c = (next + i) % 15;
        bool used = false;
        for (auto& n : sounding)
            used = used || n.channel == c + 2;
        if (! used)
        {
            next = (c + 1) % 15;
            return c;
        }
    }
    // Every channel sounds: share one rather than steal a note.
    const int c = next % 15;
    // This can leave next at 15; both uses above take it modulo 15, so it wraps to 0.
    ++next;
    return c;
}

int ExpressiveKeyboard::bendValueFor (float travel, float keyWidth)
{
    // A semitone averages 7/12 of a white key and full bend is 48 semitones. With keys 24 wide a
    // semitone is 14 pixels, so a travel of 28 is two semitones and gives 341 + 8192 = 8533.
    // Scaling by 8191 keeps rest exactly at 8192 and the ends at 1 and 16383.
    const float bend = juce::jlimit (-1.0f, 1.0f, travel / juce::jmax (4.0f, keyWidth * 7.0f / 12.0f) / 48.0f);
    return juce::jlimit (0, 16383, (int) std::round (bend * 8191.0f) + 8192);
}

float ExpressiveKeyboard::currentZoom() const { return processor.keyboardZoom > 0.0f ? processor.keyboardZoom : 1.0f; }

void ExpressiveKeyboard::applyKeyWidth()
{
    const float width = keyWidthFor (baseKeyWidth, currentZoom(), (float) getWidth());
    // setKeyWidth lays the keyboard out again through resized, which calls back here; finding the
    // width already set ends that round.
    if (std::abs (width - getKeyWidth()) > 1.0e-4f)
        setKeyWidth (width);
}

void ExpressiveKeyboard::setBaseKeyWidth (float width)
{
    baseKeyWidth = juce::jmax (4.0f, std::isfinite (width) ? width : 4.0f);
    applyKeyWidth();
}

float ExpressiveKeyboard::keyAt (float x) const
{
    // Uses the mean semitone width, not the real key edges: with keys 24 wide and key 48 at the
    // left, x 140 gives 10 + 48 = 58.
    return x / (getKeyWidth() * 7.0f / 12.0f) + std::floor ((float) getLowestVisibleKey());
}

void ExpressiveKeyboard::setZoomAnchored (float zoom, float anchorX, float anchorKeyPosition)
{
    processor.keyboardZoom = clampZoom (std::isfinite (zoom) ? zoom : 1.0f);
    // The width must be applied before the semitone is measured, because keyWidthFor may limit it
    // and the scroll position has to match the keys as drawn.
    applyKeyWidth();
    const float semitone = getKeyWidth() * 7.0f / 12.0f;
    // Inverse of keyAt: to hold key 58 at x 140 once keys are 48 wide (28 per semitone), the
    // lowest key becomes 58 - 5 = 53. Rounding to a whole key can shift the anchor by up to half a
    // semitone.
    setLowestVisibleKey (juce::jlimit (0, 127, (int) std::round (anchorKeyPosition - anchorX / semitone)));
    repaint();
}

void ExpressiveKeyboard::scheduleZoomSettled()
{
    // Each new step makes earlier timers stale, so a run of wheel or magnify events reports once,
    // 700 ms after the last. The safe pointer covers a keyboard deleted while a timer is pending.
    const int generation = ++zoomGeneration;
    juce::Component::SafePointer<ExpressiveKeyboard> self (this);
    juce::Timer::callAfterDelay (700, [self, generation] {
        if (self != nullptr && self->zoomGeneration == generation && self->onZoomSettled)
            self->onZoomSettled();
    });
}

void ExpressiveKeyboard::send (const juce::MidiMessage& message)
{
    if (midiSink)
        midiSink (message);
    else
        processor.queueUiMidi (message);
}

void ExpressiveKeyboard::sendNoteOff (const ExpressiveNote& n)
{
    send (juce::MidiMessage (0x80 | statusChannel (n.channel), juce::jlimit (0, 127, n.note), 0));
}

void ExpressiveKeyboard::releaseNotesOf (int touchIndex, bool firstOnly)
{
    for (auto it = notes.begin(); it != notes.end();)
    {
        if (it->touchIndex == touchIndex)
        {
            sendNoteOff (*it);
            // erase returns the next element, so the iterator advances only in the other branch.
            it = notes.erase (it);
            if (firstOnly)
                break;
        }
        else
            ++it;
    }
}

void ExpressiveKeyboard::releaseAllExpressiveNotes()
{
    for (auto& n : notes)
        sendNoteOff (n);
    notes.clear();
    repaint();
}

// Updates the note from the pointer and sends the values whose rounded MIDI form has changed. With
// `first` set all three go out, since the channel may still hold the bend of an earlier note.
void ExpressiveKeyboard::sendExpression (ExpressiveNote& n, const juce::MouseEvent& e, bool first)
{
    const float keyWidth = getKeyWidth();
    n.bend = juce::jlimit (-1.0f, 1.0f, (n.current.x - n.start.x) / juce::jmax (4.0f, keyWidth * 7.0f / 12.0f) / 48.0f);
    // The top edge is 1 and the bottom 0: in a height of 100, y 25 gives 0.75, sent as 95.
    n.timbre = juce::jlimit (0.0f, 1.0f, 1.0f - n.current.y / juce::jmax (1.0f, (float) getHeight()));
    // A pointer without pressure keeps the note's last value, which starts at 0.
    if (e.isPressureValid())
        n.pressure = e.pressure;

    const int bendValue = bendValueFor (n.current.x - n.start.x, keyWidth);
    const int timbreValue = (int) std::round (n.timbre * 127.0f);
    const int pressureValue = juce::jlimit (0, 127, (int) std::round (n.pressure * 127.0f));
    const int ch = statusChannel (n.channel);

    // Pitch bend carries the low seven bits first: 8533 is sent as 85 and 66.
    if (first || bendValue != n.sentBend)
        send (juce::MidiMessage (0xe0 | ch, bendValue & 127, (bendValue >> 7) & 127));
    // Controller 74 is the timbre dimension in MPE.
    if (first || timbreValue != n.sentTimbre)
        send (juce::MidiMessage (0xb0 | ch, 74, timbreValue));
    if (first || pressureValue != n.sentPressure)
        send (juce::MidiMessage (0xd0 | ch, pressureValue));
    n.sentBend = bendValue;
    n.sentTimbre = timbreValue;
    n.sentPressure = pressureValue;
}

//==============================================================================
void ExpressiveKeyboard::mouseDown (const juce::MouseEvent& e) { pointerDown (e.source.getIndex(), e); }
void ExpressiveKeyboard::mouseDrag (const juce::MouseEvent& e) { pointerDrag (e.source.getIndex(), e); }
void ExpressiveKeyboard::mouseUp (const juce::MouseEvent& e) { pointerUp (e.source.getIndex(), e); }

void ExpressiveKeyboard::pointerDown (int index, const juce::MouseEvent& e)
{
    // Only a mouse starts this zoom. It returns before touching `touches`, so the press neither
    // plays a key nor counts towards a pinch.
    if (e.source.isMouse() && e.mods.isShiftDown())
    {
        shiftZooming = true;
        shiftZoomStartX = e.position.x;
        zoomAtGestureStart = currentZoom();
        anchorKey = keyAt (e.position.x);
        return;
    }

    // A MouseEvent can't be assigned, and emplace alone would keep an old entry, so the entry is
    // removed and built again.
    touches.erase (index);
    touches.emplace (index, e);

    // The second finger only arms a pinch; both fingers go on playing until pointerDrag sees the
    // distance change enough.
    if (touches.size() == 2 && pinchTouches.empty())
    {
        const float a = touches.begin()->second.position.x, b = std::next (touches.begin())->second.position.x;
        pinchStartDistance = std::abs (a - b);
        zoomAtGestureStart = currentZoom();
        anchorKey = keyAt ((a + b) / 2.0f);
    }

    if (! processor.mpeEnabled.load())
    {
        juce::MidiKeyboardComponent::mouseDown (e);
        return;
    }

    const int key = getNoteAndVelocityAtPosition (e.position).note;
    if (key < 0)
        return;
    // Ends anything this pointer still holds, so it owns one note at a time.
    releaseNotesOf (index, false);

    ExpressiveNote n;
    n.touchIndex = index;
    n.note = juce::jlimit (0, 127, key);
    n.channel = chooseChannel (notes, nextChannel) + 2;
    n.start = n.current = e.position;
    // Expression goes before the note-on so the note starts with its own bend, timbre and pressure
    // rather than those left on the channel.
    sendExpression (n, e, true);
    send (juce::MidiMessage (0x90 | statusChannel (n.channel), n.note, 100));
    notes.push_back (n);
    repaint();
}

void ExpressiveKeyboard::pointerDrag (int index, const juce::MouseEvent& e)
{
    if (shiftZooming && e.source.isMouse())
    {
        // The factor is taken from the whole drag, not step by step, so returning to the start
        // restores the zoom. About 111 pixels to the right doubles it, and the same to the left
        // halves it.
        setZoomAnchored (zoomAtGestureStart * std::exp ((e.position.x - shiftZoomStartX) / 160.0f), shiftZoomStartX,
                         anchorKey);
        return;
    }

    if (touches.count (index) > 0)
    {
        touches.erase (index);
        touches.emplace (index, e);
    }

    const bool mpe = processor.mpeEnabled.load();
    auto distanceAndMean = [this] {
        const float a = touches.begin()->second.position.x, b = std::next (touches.begin())->second.position.x;
        return std::make_pair (std::abs (a - b), (a + b) / 2.0f);
    };

    if (processor.pinchZoomEnabled != 0 && pinchTouches.empty() && touches.size() == 2 && pinchStartDistance > 0.0f)
    {
        const auto [distance, mean] = distanceAndMean();
        // Small movements remain playing: the distance must change by more than 28 pixels, or by
        // 40 when keys are 50 wide.
        if (std::abs (distance - pinchStartDistance) > juce::jmax (28.0f, 0.8f * getKeyWidth()))
        {
            // From here both fingers belong to the pinch, so what they were playing is ended now;
            // their own release will no longer do it.
            for (auto& [touchIndex, event] : touches)
            {
                pinchTouches.insert (touchIndex);
                if (mpe)
                    releaseNotesOf (touchIndex, false);
                else
                    juce::MidiKeyboardComponent::mouseUp (event);
            }
            // The gesture is measured again from this point, otherwise the keys would jump by the
            // distance already travelled. The minimum of 20 keeps the later division from
            // magnifying tiny movements.
            anchorKey = keyAt (mean);
            pinchStartDistance = juce::jmax (20.0f, distance);
            zoomAtGestureStart = currentZoom();
            repaint();
        }
    }

    if (pinchTouches.count (index) == 0)
    {
        if (mpe)
        {
            bool moved = false;
            for (auto& n : notes)
                if (n.touchIndex == index)
                {
                    n.current = e.position;
                    sendExpression (n, e, false);
                    moved = true;
                }
            if (moved)
                repaint();
        }
        else
            juce::MidiKeyboardComponent::mouseDrag (e);
    }
    else if (pinchTouches.size() == 2 && touches.size() == 2)
    {
        const auto [distance, mean] = distanceAndMean();
        // Spreading from 200 to 300 pixels gives 1.5 times the starting zoom, with the key first
        // between the fingers kept at their present midpoint.
        setZoomAnchored (distance * zoomAtGestureStart / pinchStartDistance, mean, anchorKey);
    }
}

void ExpressiveKeyboard::pointerUp (int index, const juce::MouseEvent& e)
{
    if (shiftZooming && e.source.isMouse())
    {
        shiftZooming = false;
        if (onZoomSettled)
            onZoomSettled();
        return;
    }

    touches.erase (index);
    // Zero disarms the pinch until a second finger lands again.
    if (touches.size() < 2)
        pinchStartDistance = 0.0f;

    if (pinchTouches.count (index) > 0)
    {
        // These notes ended when the pinch began, so only the mark is cleared, and the zoom is
        // reported settled once the last pinch finger lifts.
        pinchTouches.erase (index);
        if (pinchTouches.empty() && onZoomSettled)
            onZoomSettled();
        return;
    }

    // With expressive notes still held after MPE is switched off, the release goes on to the code
    // below so that they can get their note-off.
    if (! processor.mpeEnabled.load() && notes.empty())
    {
        juce::MidiKeyboardComponent::mouseUp (e);
        return;
    }
    releaseNotesOf (index, true);
    repaint();
}

void ExpressiveKeyboard::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! e.mods.isShiftDown())
    {
        juce::MidiKeyboardComponent::mouseWheelMove (e, wheel);
        return;
    }
    // Some platforms turn a shifted wheel into sideways scrolling, so the stronger axis is used.
    const float d = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    setZoomAnchored (currentZoom() * std::exp (1.2f * d), e.position.x, keyAt (e.position.x));
    scheduleZoomSettled();
}

void ExpressiveKeyboard::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    // The scale factor applies to the zoom as it is now, unlike a drag or pinch, which works from
    // its start.
    setZoomAnchored (currentZoom() * scaleFactor, e.position.x, keyAt (e.position.x));
    scheduleZoomSettled();
}

void ExpressiveKeyboard::resized()
{
    juce::MidiKeyboardComponent::resized();
    // The width limit depends on the component's width, so it is worked out again after each
    // resize.
    applyKeyWidth();
}

juce::Rectangle<float> ExpressiveKeyboard::uncoveredKeyArea() const
{
    auto area = getLocalBounds().toFloat();
    for (auto* child : getChildren())
        if (child->isVisible() && dynamic_cast<const juce::Button*> (child) != nullptr)
        {
            const auto button = child->getBounds().toFloat();
            // A button in the left half trims the left side, otherwise the right: in a width of
            // 400, buttons at 0 to 12 and 388 to 400 leave 12 to 388.
            if (button.getCentreX() < area.getCentreX())
                area.setLeft (juce::jmax (area.getX(), button.getRight()));
            else
                area.setRight (juce::jmin (area.getRight(), button.getX()));
        }
    return area;
}

juce::String ExpressiveKeyboard::getWhiteNoteText (int midiNoteNumber)
{
    // The base drawing code asks for the name here, so an empty answer while the flag is set draws
    // the key alone.
    return drawingUnnamedKey ? juce::String() : juce::MidiKeyboardComponent::getWhiteNoteText (midiNoteNumber);
}

void ExpressiveKeyboard::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                        bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    if (getOrientation() != horizontalKeyboard)
    {
        juce::MidiKeyboardComponent::drawWhiteNote (midiNoteNumber, g, area, isDown, isOver, lineColour, textColour);
        return;
    }
    // The key without its name, then the name as JUCE places it (centred at
    // the key's foot) but inside the part of the key that no scroll button
    // covers: the last key at the edge is often half under one, and its name
    // would be cut. A name with no room there is left out.
    drawingUnnamedKey = true;
    juce::MidiKeyboardComponent::drawWhiteNote (midiNoteNumber, g, area, isDown, isOver, lineColour, textColour);
    drawingUnnamedKey = false;
    // The flag must be cleared first, or this call would return an empty name too.
    const auto text = getWhiteNoteText (midiNoteNumber);
    if (text.isEmpty())
        return;
    const auto font = juce::Font (juce::jmin (12.0f, getKeyWidth() * 0.9f)).withHorizontalScale (0.8f);
    const auto room = area.withTrimmedLeft (1.0f).withTrimmedBottom (2.0f).getIntersection (uncoveredKeyArea());
    if (font.getStringWidthFloat (text) > room.getWidth())
        return;
    g.setColour (textColour);
    g.setFont (font);
    g.drawText (text, room, juce::Justification::centredBottom, false);
}

void ExpressiveKeyboard::paint (juce::Graphics& g)
{
    juce::MidiKeyboardComponent::paint (g);

    for (auto& n : notes)
    {
        g.setColour (juce::Colour (0x998dffb0));
        g.drawLine ({ n.start, n.current }, 2.0f);
        // The halo's radius grows from 10 without pressure to 20 at full pressure.
        const float r = 10.0f + 10.0f * n.pressure;
        g.setColour (juce::Colour (0x478dffb0));
        g.fillEllipse (n.current.x - r, n.current.y - r, 2.0f * r, 2.0f * r);
        g.setColour (juce::Colour (0xff8dffb0));
        g.fillEllipse (n.current.x - 5.0f, n.current.y - 5.0f, 10.0f, 10.0f);

        const float semitones = 48.0f * n.bend;
        // Smaller bends would print as 0.0, so they get no label.
        if (std::abs (semitones) >= 0.05f)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
            g.setFont (juce::Font (10.0f, juce::Font::bold));
            g.drawText ((semitones > 0.0f ? "+" : "") + juce::String (semitones, 1),
                        juce::Rectangle<float> (n.current.x - 24.0f, n.current.y - r - 14.0f, 48.0f, 12.0f),
                        juce::Justification::centred, true);
        }
    }
}
