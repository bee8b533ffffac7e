/*
 * Maps mouse positions to notes and notes to key areas, and draws the keys as OpenGL quads over a
 * painted background of separator lines. The mouse methods write note-ons and note-offs into the
 * shared keyboard state, and render reads that state back, so a key lights the same way whoever
 * switched it on. While holding is set, hoverNote is also the note that is owed a note-off, so a
 * held note must be released before hoverNote moves on. The black key quads are laid out in
 * resized and read again by render.
 */
#include "hosted/lumaro/interface/widgets/MidiKeyboard.h"

#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// Left edges of the black keys within an octave, in white key widths: 0.52 starts the first one
// just past the middle of the first white key.
constexpr float kBlackOffsets[5] = { 0.52f, 1.68f, 3.44f, 4.6f, 5.76f };
constexpr int kWhitePitches[7] = { 0, 2, 4, 5, 7, 9, 11 };
constexpr int kBlackPitches[5] = { 1, 3, 6, 8, 10 };
constexpr float kBlackKeyWidthRatio = 0.021333335f;

// Counts white keys from note 0. Note 64 is octave 5, pitch 4, which stops at index 2 and gives 5
// * 7 + 2 = 37. A black note would yield the white key to its left.
int whiteIndexOf (int note)
{
    const int octave = note / 12, pitch = note % 12;
    int index = 0;
    while (index < 6 && kWhitePitches[index + 1] <= pitch)
        ++index;
    return octave * 7 + index;
}

// Counts black keys from note 0: note 61 is octave 5, pitch 1, so 5 * 5 + 0 = 25. A white note
// would run on to index 4, so callers test isWhiteKey first.
int blackIndexOf (int note)
{
    const int octave = note / 12, pitch = note % 12;
    int index = 0;
    while (index < 4 && kBlackPitches[index] != pitch)
        ++index;
    return octave * 5 + index;
}
} // namespace

MidiKeyboard::MidiKeyboard (juce::MidiKeyboardState& s)
    : OpenGlComponent ("keyboard"), state (s), blackKeys (kNumBlackKeys, Shaders::kRoundedRectangle),
      pressedWhite (kNumWhiteKeys, Shaders::kColor), pressedBlack (kNumBlackKeys, Shaders::kRoundedRectangle),
      hoverKey (Shaders::kRoundedRectangle)
{
    for (auto* quads : { &blackKeys, &pressedWhite, &pressedBlack, static_cast<OpenGlMultiQuad*> (&hoverKey) })
    {
        quads->setTargetComponent (this);
        addChildComponent (quads);
    }
    // A quad of no size outside the -1 to 1 view, so nothing shows before the first hover.
    hoverKey.setQuad (0, -2.0f, -2.0f, 0.0f, 0.0f);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

MidiKeyboard::~MidiKeyboard() { releaseHeldNote(); }

bool MidiKeyboard::isWhiteKey (int note)
{
    // The second modulo keeps negative notes in range: -1 % 12 is -1 in C++, and this turns it
    // into 11.
    const int pitch = ((note % 12) + 12) % 12;
    return std::find (std::begin (kWhitePitches), std::end (kWhitePitches), pitch) != std::end (kWhitePitches);
}

int MidiKeyboard::getNoteAtPosition (juce::Point<float> p) const
{
    const float width = (float) std::max (1, getWidth()), height = (float) std::max (1, getHeight());
    float u = p.x * (float) kNumWhiteKeys / width;
    const int octave = (int) (u / 7.0f);
    u -= 7.0f * (float) octave;
    int note = -1;
    if (p.y / height < kBlackKeyHeightRatio)
        for (int b = 0; b < 5 && note < 0; ++b)
            if (u - kBlackOffsets[b] >= 0.0f && u - kBlackOffsets[b] <= 0.8f)
                note = kBlackPitches[b] + 12 * octave;
    if (note < 0)
    {
        // A position left of the keyboard gives a negative u; it clamps to note 0.
        const int w = std::clamp ((int) std::floor (u), 0, 6);
        note = kWhitePitches[w] + 12 * octave;
    }
    // The last octave is incomplete: at the right edge u is 75, which leads to octave 10, white
    // key 5 and note 129, clamped here to 127.
    return std::clamp (note, 0, 127);
}

// Velocity is the depth within the key's own length: at a height of 100, y = 35 gives 0.35 on a
// white key but 0.5 on a black one. The lower limit of 1/127 matters because MIDI reads a note-on
// with velocity 0 as a note-off.
float MidiKeyboard::getVelocityAtPosition (int note, juce::Point<float> p) const
{
    const float height = (float) std::max (1, getHeight());
    const float v = isWhiteKey (note) ? p.y / height : p.y / (kBlackKeyHeightRatio * height);
    return std::clamp (v, 1.0f / 127.0f, 1.0f);
}

// Sends the note-off for hoverNote, so it has to run before hoverNote is changed. Calling it with
// nothing held does nothing.
void MidiKeyboard::releaseHeldNote()
{
    if (holding && hoverNote >= 0)
        state.noteOff (midiChannel, hoverNote, 0.0f);
    holding = false;
}

void MidiKeyboard::mouseDown (const juce::MouseEvent& e)
{
    releaseHeldNote();
    hoverNote = getNoteAtPosition (e.position);
    state.noteOn (midiChannel, hoverNote, getVelocityAtPosition (hoverNote, e.position));
    holding = true;
}

void MidiKeyboard::mouseDrag (const juce::MouseEvent& e)
{
    const int note = getNoteAtPosition (e.position);
    // Moving within one key neither retriggers the note nor changes its velocity.
    if (note == hoverNote)
        return;
    if (holding)
        state.noteOff (midiChannel, hoverNote, 0.0f);
    state.noteOn (midiChannel, note, getVelocityAtPosition (note, e.position));
    hoverNote = note;
    holding = true;
}

void MidiKeyboard::mouseUp (const juce::MouseEvent& e)
{
    releaseHeldNote();
    hoverNote = getNoteAtPosition (e.position);
}

void MidiKeyboard::mouseMove (const juce::MouseEvent& e) { hoverNote = getNoteAtPosition (e.position); }
void MidiKeyboard::mouseEnter (const juce::MouseEvent& e) { hoverNote = getNoteAtPosition (e.position); }

void MidiKeyboard::mouseExit (const juce::MouseEvent&)
{
    // During a press hoverNote must survive the exit, or releaseHeldNote would not know which note
    // to end.
    if (! holding)
        hoverNote = -1;
}

void MidiKeyboard::visibilityChanged()
{
    if (! isVisible())
        releaseHeldNote();
}

void MidiKeyboard::setColors()
{
    if (findParentSynthGuiInterface (this) == nullptr)
        return;
    pressedColor = findColour (Skin::kWidgetPrimary1, true);
    hoverColor = findColour (Skin::kWidgetAccent2, true);
    whiteKeyColor = findColour (Skin::kWidgetSecondary1, true);
    blackKeyColor = findColour (Skin::kWidgetSecondary2, true);
}

void MidiKeyboard::parentHierarchyChanged() { setColors(); }

// The left edge is cut to a whole pixel before it is turned into normalised coordinates. With a
// width of 1400, key 25 lies at 35.52 * 1400 / 75 = 663.04, so pixel 663, or about -0.053.
float MidiKeyboard::blackKeyLeft (int k) const
{
    const int octave = k / 5, i = k % 5;
    const int pixel = (int) ((kBlackOffsets[i] + 7.0f * (float) octave) * (float) getWidth() / (float) kNumWhiteKeys);
    return (float) pixel * 2.0f / (float) std::max (1, getWidth()) - 1.0f;
}

void MidiKeyboard::resized()
{
    OpenGlComponent::resized();
    setColors();
    for (auto* quads : { &blackKeys, &pressedWhite, &pressedBlack, static_cast<OpenGlMultiQuad*> (&hoverKey) })
        quads->setBounds (getLocalBounds());
    const float width = (float) std::max (1, getWidth()), height = (float) std::max (1, getHeight());
    const int blackHeight = (int) (kBlackKeyHeightRatio * height);
    const float bottom = 1.0f - 2.0f * (float) blackHeight / height;
    // Normalised widths span 2 across the component, so the form 4n + 2 always gives an odd pixel
    // count, 2n + 1. A width of 1400 gives n = 7 and 30 / 1400, which is 15 pixels.
    const float keyWidth = (float) (4 * (int) (width * kBlackKeyWidthRatio * 0.25f) + 2) / width;
    // The quads reach up to 1.5, past the top edge at 1, so that their rounded upper corners are
    // out of view and only the lower ones show.
    for (int k = 0; k < kNumBlackKeys; ++k)
        blackKeys.setQuad (k, blackKeyLeft (k), bottom, keyWidth, 1.5f - bottom);
    const float rounding = 2.0f * findValue (Skin::kWidgetRoundedCorner);
    for (auto* quads : { &blackKeys, &pressedBlack, static_cast<OpenGlMultiQuad*> (&hoverKey) })
        quads->setRounding (rounding);
}

// Starts one pixel after the key's boundary so that the separator line from paintBackground stays
// visible. With a width of 1400, key 37 covers pixels 691 up to 709. The vertical range from -2 to
// 2 overshoots the view on both sides.
juce::Rectangle<float> MidiKeyboard::whiteKeyArea (int k) const
{
    const float width = (float) std::max (1, getWidth());
    const int leftPixel = (int) ((float) k * width / (float) kNumWhiteKeys) + 1;
    const int rightPixel = (int) ((float) (k + 1) * width / (float) kNumWhiteKeys);
    return { (float) leftPixel * 2.0f / width - 1.0f, -2.0f, (float) (rightPixel - leftPixel) * 2.0f / width, 4.0f };
}

void MidiKeyboard::paintBackground (juce::Graphics& g)
{
    g.setColour (blackKeyColor);
    for (int i = 1; i < kNumWhiteKeys; ++i)
        g.fillRect ((int) ((float) i * (float) getWidth() / (float) kNumWhiteKeys), 0, 1, getHeight());
}

void MidiKeyboard::init (OpenGlWrapper& wrapper)
{
    blackKeys.init (wrapper);
    pressedWhite.init (wrapper);
    pressedBlack.init (wrapper);
}

void MidiKeyboard::destroy (OpenGlWrapper& wrapper)
{
    blackKeys.destroy (wrapper);
    pressedWhite.destroy (wrapper);
    pressedBlack.destroy (wrapper);
}

// The drawing order is the stacking order: white hover, pressed white keys, black keys, black
// hover, pressed black keys. A white highlight drawn later would cover the black keys.
void MidiKeyboard::render (OpenGlWrapper& wrapper, bool animate)
{
    const float width = (float) std::max (1, getWidth()), height = (float) std::max (1, getHeight());
    // The black key's quad drawn in by one pixel (2 / width) at each side and at the bottom, which
    // leaves a rim of the key around the highlight.
    auto blackArea = [&] (int k) {
        const float left = blackKeys.getQuadX (k) + 2.0f / width;
        const float w = blackKeys.getQuadWidth (k) - 4.0f / width;
        const float y = blackKeys.getQuadY (k) + 2.0f / height;
        return juce::Rectangle<float> (left, y, w, blackKeys.getQuadHeight (k));
    };
    // Lit keys are packed from quad 0 in note order, so a quad's index says nothing about its key;
    // the counts then limit what is drawn.
    int whites = 0, blacks = 0;
    for (int note = 0; note < 128; ++note)
    {
        // The mask 0xffff covers all 16 MIDI channels, not just the one the mouse plays on.
        if (! state.isNoteOnForChannels (0xffff, note))
            continue;
        if (isWhiteKey (note))
        {
            const auto r = whiteKeyArea (whiteIndexOf (note));
            pressedWhite.setQuad (whites++, r.getX(), r.getY(), r.getWidth(), r.getHeight());
        }
        else
        {
            const auto r = blackArea (blackIndexOf (note));
            pressedBlack.setQuad (blacks++, r.getX(), r.getY(), r.getWidth(), r.getHeight());
        }
    }
    pressedWhite.setNumQuads (whites);
    pressedBlack.setNumQuads (blacks);

    hoverKey.setColor (hoverColor);
    const bool hoverWhite = hoverNote >= 0 && isWhiteKey (hoverNote);
    if (hoverNote >= 0)
    {
        const auto r = hoverWhite ? whiteKeyArea (whiteIndexOf (hoverNote)) : blackArea (blackIndexOf (hoverNote));
        hoverKey.setQuad (0, r.getX(), r.getY(), r.getWidth(), r.getHeight());
        hoverKey.setShaderType (hoverWhite ? Shaders::kColor : Shaders::kRoundedRectangle);
        if (hoverWhite)
            hoverKey.render (wrapper, animate);
    }
    pressedWhite.setColor (pressedColor);
    pressedWhite.render (wrapper, animate);
    blackKeys.setColor (blackKeyColor);
    blackKeys.render (wrapper, animate);
    if (hoverNote >= 0 && ! hoverWhite)
        hoverKey.render (wrapper, animate);
    pressedBlack.setColor (pressedColor);
    pressedBlack.render (wrapper, animate);
}
} // namespace brvl_lumaro
