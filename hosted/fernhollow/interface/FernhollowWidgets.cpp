/*
 * Supplies the look and the small controls the panels are built from: class colours, help text,
 * the drawing of sliders, toggles and lists, a captioned knob and a titled glass panel. A caption
 * is more than text here: FhKnob::setLabel looks it up in the help table, and the result becomes
 * the tooltip of both the knob and its slider. FhKnob has two layouts, a row with the caption on
 * the left and a dial with the caption below. Its paint and resized must divide the space by the
 * same numbers, or caption and slider overlap.
 */
#include "hosted/fernhollow/interface/FernhollowWidgets.h"

#include "engine/ReadableColour.h"
#include "engine/TextFit.h"

#include <map>

namespace brvl_fernhollow::fernui
{
// Opaque ARGB values indexed by class number, 0 to 2. SlotPanel takes its accent from here and
// FieldMap its dots, so the order has to match the class names there.
const juce::uint32 classColours[3] = { 0xff2fd17a, 0xff17b8d4, 0xffa9713f };

namespace
{
// A caption shared by several models has one sentence for all of them, so the entry for Drive
// explains both of its uses.
struct HelpEntry
{
    // Must equal the caption letter for letter, because the lookup is exact. If a knob is renamed
    // and its entry isn't, the help disappears without an error.
    const char* label;
    // Decoded as UTF-8, since some sentences hold dashes outside ASCII.
    const char* sentence;
};

// Keyed by the label a knob shows, so a model knob that changes its name with
// the model finds its sentence the same way a fixed knob does.
const HelpEntry helpEntries[] = {
        { "Temperature", "Ambient temperature in Celsius. Insects genuinely track it: cricket chirp rate follows Dolbear's law, so this speeds up or slows the whole insect chorus" },
        { "Time of Day", "Morphs between a preset's day and night variants, where it has both. Also darkens the background and shifts which creatures are active" },
        { "Humidity", "Moisture in the air. Damp air absorbs high frequencies over distance, so raising this makes far-off sources duller and closer-sounding ones unchanged" },
        { "Niche", "Krause's acoustic niche hypothesis: in a healthy habitat, species occupy separate frequency bands so their calls do not mask each other. Raising this pushes the three slots apart in the spectrum" },
        { "Weather", "How strongly weather couples to everything: a gust raises the wind, stirs the canopy and quietens the animals at once. Rain silences insects" },
        { "Output", "Master output trim" },
        { "Size", "Size of the surrounding space. Small is a clearing, large is a valley" },
        { "Damping", "How absorbent the surroundings are. High damping is dense foliage and snow, low is bare rock and water" },
        { "Mix", "Balance of direct sound against the reflected habitat. Changes the sense of space, not the loudness" },
        { "Width", "Stereo width of the final output" },
        { "Release", "How long the scene takes to fade after the last note is released" },
        { "Velocity", "How much note velocity scales the level of the whole field" },
        { "Root", "Which MIDI note counts as no transposition. In Gated + Pitch mode, notes above and below this shift every model's carrier" },
        { "Draw Depth", "How strongly the drawn pitch and amplitude curves affect the sound. At zero the curves are ignored" },
        { "Rate", "How often this source calls, in events per second" },
        { "Phrase", "Syllables inside one event. Species identity lives here" },
        { "Rhythm", "Syllable shape: 0 smooth tremolo, 1 sharp struck syllables" },
        { "Jitter", "Irregularity of the timing — 0 is metronomic" },
        { "Hold", "Sustain before the syllable train starts. Minmin needs this" },
        { "Attack", "Fade-in time of each individual event" },
        { "Decay", "Fade-out time of each individual event" },
        { "Length", "Duration of a single event in seconds" },
        { "Level", "Output level of this slot" },
        { "Population", "How many individuals are scattered in the landscape" },
        { "Spread", "How far apart they sit — near ones stay distinct" },
        { "Distance", "How far the nearest individual is from the listener" },
        { "Diversity", "How much individuals differ from one another" },
        { "Synchrony", "Chorus coupling. Around 0.3 gives waves of synchrony" },
        { "Parallax", "How strongly near sources pan compared to far ones" },
        { "Elevation", "Height above ground in metres. Sets the ground-reflection comb: low and near combs in the midrange, high overhead combs densely" },
        { "Carrier", "Resonant frequency of the wing — field crickets sit 2-8 kHz" },
        { "Harp Q", "Sharpness of the wing resonance. High Q gives a pure whistle" },
        { "Mirror Q", "Sharpness of the katydid wing resonance" },
        { "Tooth Jitter", "Regularity of the file teeth. Even = pure tone, irregular = rasp" },
        { "File Taper", "Tooth spacing narrowing along the file, keeping the tone steady" },
        { "Strike Tune", "Detunes tooth strike rate from the resonance" },
        { "Pulses", "Wing strokes per chirp" },
        { "Tymbal Freq", "Resonance of the tymbal plate" },
        { "Tymbal Q", "How long the tymbal rings after each rib buckles" },
        { "Ribs", "Stiff ribs buckling in sequence per muscle contraction" },
        { "Muscle Rate", "Tymbal muscle contractions per second — 200 to 500 in nature" },
        { "Rate Drift", "How the muscle rate slows across a phrase" },
        { "Air Sac", "Abdominal Helmholtz resonator tuning" },
        { "Second Band", "A second spectral peak. Minmin-zemi has two, at 4.7 and 15 kHz" },
        { "Brightness", "Strength of the upper modes" },
        { "Bell", "Abdominal air sac resonance. The cicada's ringing quality" },
        { "Sub Rumble", "Body mode below the plate. Makes huge steel sound huge" },
        { "Larynx", "Fundamental of the vocal folds" },
        { "Fold Rate", "Vocal fold opening rate. This IS the call fundamental" },
        { "Pulse Rate", "Arytenoid cartilages gating amplitude — a separate clock, and the main species signature" },
        { "Dominant", "Which harmonic the head and sac radiate most strongly" },
        { "Radiator", "How sharply the dominant is emphasised. The sac is a radiator, not a cavity resonator" },
        { "Fibrous Mass", "Mass loading the folds. High values detune them into subharmonics — the tungara chuck" },
        { "Open Quotient", "Fraction of each cycle the folds are open. Lower is buzzier" },
        { "FM Sweep", "Fold rate drifting across the call. The tungara whine falls steeply" },
        { "Sac Inflate", "Vocal sac inflation. Bigger sac, lower pitch" },
        { "Low F", "Frequency at the bottom of the gesture loop" },
        { "High F", "Frequency at the top of the gesture loop" },
        { "Gesture Phase", "Phase between air-sac pressure and tension. Turns upsweeps into downsweeps" },
        { "Wander", "Natural random variation in the gesture" },
        { "Beak Open", "Vocal tract resonance, tracking beak opening" },
        { "Trachea", "Length of the windpipe" },
        { "Biphonation", "Blends the two syringeal sources." },
        { "Breath", "Breath noise mixed in" },
        { "F0", "Fundamental of the hoot" },
        { "Tremulant", "Vibrato rate. Large owls sit near 6 Hz" },
        { "Trem Depth", "Vibrato depth" },
        { "Trem Onset", "How late in the note the tremulant appears" },
        { "2nd Harm", "Level of the second harmonic. Owls are nearly pure sines" },
        { "Swell", "How late the note reaches full volume" },
        { "Drop Size", "Bubble radius. A 1 mm bubble rings near 3.3 kHz" },
        { "Bubble Size", "Bubble radius, setting the Minnaert ring frequency" },
        { "Size Spread", "Range of bubble sizes" },
        { "Bubble Mix", "Balance of bubble ring against impact click" },
        { "Impact", "Sharpness of the drop striking a surface" },
        { "Canopy", "High-frequency absorption by leaves overhead" },
        { "Density", "How many events per second" },
        { "Chirp", "Upward pitch sweep as a bubble collapses" },
        { "Swell Rate", "Period of the ocean swell" },
        { "Swell Depth", "How strongly the swell gates bubble density" },
        { "Flow", "Water speed, driving bubble entrainment" },
        { "Turbulence", "Untamed component of the flow" },
        { "Speed", "Wind speed. Aeolian tones track it directly" },
        { "Gustiness", "Slow random variation in wind speed" },
        { "Obstacle", "Diameter of what the wind passes. Grass, twig, branch, gap" },
        { "Aeolian Q", "Sharpness of the vortex-shedding tone" },
        { "Hiss", "High-frequency turbulence" },
        { "Tilt", "Overall spectral tilt" },
        { "Crackle Size", "Resonance of the bursting moisture pockets" },
        { "Crackle Rate", "Crackles per second" },
        { "Rumble", "Low combustion roar. High values give a furnace, low a campfire" },
        { "Spit", "Rare loud pops" },
        { "Body", "Resonance of the surrounding hearth or pit" },
        { "Traffic", "Density of passing vehicles" },
        { "Tyre Tone", "Centre of the tyre-road noise band" },
        { "Ground Comb", "Interference with the ground reflection. This is what sells a pass" },
        { "Comb Depth", "Strength of the ground reflection" },
        { "Engine", "Level of low engine harmonics" },
        { "Plate F0", "Fundamental of the steel plate" },
        { "Aspect", "Plate length against width. Controls how modes cluster" },
        { "Drive", "Anuran: air pressure through the folds. Plate: how fast the surfaces are dragged across each other" },
        { "Roughness", "Irregularity of the stick-slip friction" },
        { "Mode Split", "Detuning between mode pairs, producing slow beating" },
        { "Decay Spread", "How unevenly modes decay. Real plates vary hugely" },
        { "Hardness", "Hardness of the striking object" },
        { "Pitch", "Nominal pitch of the bell or bar" },
        { "Strike Hard", "Harder strikes excite the high inharmonic modes" },
        { "Beating", "Two polarisations slightly detuned, giving slow beats" },
        { "Roar", "Broadband layer under the bubbles. Most of surf is this" },
        { "Bed", "Merged bed of thousands of distant drops" },
        { "Surface Pitch", "Fundamental of the panel the rain is landing on" },
        { "Surface Decay", "How long the panel rings after each drop" },
        { "Click", "Sharpness of the drop striking the surface" },
        { "Break", "How abruptly the wave collapses" },
        { "Radiation", "High-frequency tilt as the sound leaves the body" },
        { "Rasp", "Irregularity in the pulse train, giving a creaking edge" },
        { "Sac Q", "Sharpness of the vocal sac resonance" },
        { "Pitch Rise", "Depth of the pitch arch across each note. Great horned owls rise 12-17% and fall back" },
        { "Rise Time", "Where in the note the pitch arch peaks. Measured near the middle in real hoots" },
        { "Inharmonic", "How far the modes depart from a harmonic series. Low is a membrane (tent, canvas), high is a plate (metal roof, bell)" },
        { "Gravel", "Broadband rush of water over stones" },
        { "Strike Pos", "Where the bell is struck" },
        { "Housing", "Resonance of the machine casing" },
        { "Stretch", "Inharmonic stretching of the mode series" },
        { "Clatter", "Irregular secondary impacts from slack in the mechanism" },
        { "Load", "Broadband noise rising with mechanical load" },
        { "Tone", "Overall brightness" },
        { "Resonance", "Sharpness of the housing resonance" },
};

// Returns a reference to the one shared map, not a copy, so an iterator found in it stays valid
// after the call.
const std::map<juce::String, juce::String>& helpMap()
{
    // Built on the first call and kept from then on. C++ runs this initialiser once, even if two
    // threads arrive together.
    static const auto map = [] {
        std::map<juce::String, juce::String> m;
        // emplace leaves an existing key alone, so of two entries with the same label the first in
        // the table would win.
        for (const auto& e : helpEntries)
            m.emplace (juce::String::fromUTF8 (e.label), juce::String::fromUTF8 (e.sentence));
        return m;
    }();
    return map;
}

juce::Font plainFont (float height) { return juce::Font (height, juce::Font::plain); }
} // namespace

// An unknown label gives an empty string rather than an error, and tooltipForLabel tests for that.
juce::String helpTextFor (const juce::String& label)
{
    const auto& map = helpMap();
    const auto it = map.find (label);
    return it != map.end() ? it->second : juce::String();
}

// The label Output gives the word, a long dash and then "Master output trim". A label without help
// is its own tooltip, and an empty label gives an empty one.
juce::String tooltipForLabel (const juce::String& label)
{
    const auto help = helpTextFor (label);
    if (help.isEmpty())
        return label;
    // The escaped bytes are a long dash in UTF-8. They have to go through fromUTF8, because JUCE's
    // plain String constructor expects ASCII.
    return label + juce::String::fromUTF8 (" \xe2\x80\x94 ") + help;
}

// Moves a colour towards white. f is the share of the distance to white that is kept: 1 changes
// nothing and 0 gives pure white, so a smaller f is a lighter colour. Alpha passes through
// untouched.
juce::Colour lightened (juce::Colour c, float f)
{
    // For v = 47 and f = 0.5 this is 255 - 208 * 0.5 = 151. f has to stay within 0 to 1: a larger
    // one can take a dark channel below zero, where the conversion to a byte is undefined.
    const auto ch = [f] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * f); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

//==============================================================================
FhLookAndFeel::FhLookAndFeel()
{
    // The first byte is the alpha: 0xeb is 235 of 255, the same strength GlassPanel gives its
    // titles.
    setColour (juce::Label::textColourId, juce::Colour (0xebffffff));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xebffffff));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x1fffffff));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x40ffffff));
    // White at 0x9e leaves a list's arrow at 2.2:1 on the glass over the
    // green: made as much stronger as it must to read at 3:1 where the box
    // is lightest as the editor opens (0xff56997a, its glass on the green).
    setColour (juce::ComboBox::arrowColourId, brimvale::readableOn (juce::Colour (0x9effffff), juce::Colour (0xff56997a)));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xf01e2a1c));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xebffffff));
    // The first class colour at alpha 140. It is fixed here and doesn't follow the accent.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x8c2fd17a));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xebffffff));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

// Draws a sliding switch in a cell up to 34 pixels wide, with the caption, if there is one, to its
// right. A button 38 wide puts the 30 pixel track from x = 2 to x = 32.
void FhLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    const int d = juce::jmin (w, 34);
    const juce::Rectangle<float> track ((float) (d - 30) / 2.0f, (float) (h - 16) / 2.0f, 30.0f, 16.0f);
    const bool on = button.getToggleState();
    g.setColour (on ? accent.withAlpha ((juce::uint8) 191) : juce::Colours::white.withAlpha ((juce::uint8) 41));
    g.fillRoundedRectangle (track, 8.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (highlighted ? 115 : 71)));
    g.drawRoundedRectangle (track, 8.0f, 1.0f);
    // The thumb's centre stays 8.5 from the end of the track, and its radius of 6.5 leaves a rim
    // of 2. With the track at x = 2 the centre moves between 10.5 and 23.5.
    const float cx = on ? track.getX() + 30.0f - 8.5f : track.getX() + 8.5f;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 235));
    g.fillEllipse (cx - 6.5f, track.getY() + 8.0f - 6.5f, 13.0f, 13.0f);
    if (button.getButtonText().isNotEmpty())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) dimTextAlpha));
        g.setFont (plainFont (12.0f));
        g.drawText (button.getButtonText(), juce::Rectangle<int> (d + 4, 0, w - d, h), juce::Justification::centredLeft,
                    false);
    }
}

// Takes just the arrow colour from the box. The body and outline strengths are fixed in this
// method, so a change to the list's background or outline colour in the constructor doesn't alter
// them.
void FhLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                  juce::ComboBox& box)
{
    // Set in by half a pixel so that the one pixel outline falls on whole pixels. The jmax calls
    // keep an empty box from getting a negative size.
    const juce::Rectangle<float> body (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 33));
    g.fillRoundedRectangle (body, 8.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 66));
    g.drawRoundedRectangle (body, 8.0f, 1.0f);
    juce::Path arrow;
    const float cy = (float) height / 2.0f;
    // Measured from the right edge, so the arrow keeps its place as the box widens: 8 pixels
    // across, ending 12 short of the edge.
    arrow.startNewSubPath ((float) width - 20.0f, cy - 2.0f);
    arrow.lineTo ((float) width - 16.0f, cy + 3.0f);
    arrow.lineTo ((float) width - 12.0f, cy - 2.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (arrow, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font FhLookAndFeel::getComboBoxFont (juce::ComboBox&) { return plainFont (14.0f); }
juce::Font FhLookAndFeel::getLabelFont (juce::Label&) { return plainFont (12.5f); }

// Draws the groove, then the filled part, then the thumb, each over the one before. In a 20 pixel
// FhKnob row the slider is 14 high, which makes the groove 7 thick and the thumb 11.48 tall.
void FhLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                      float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float t = (float) juce::jmin (height, 7);
    const float top = (float) y + ((float) height - t) / 2.0f;
    // The groove a little darker than black at 66, at which it reads under
    // 1.5:1 on the darker glass and a slider at zero shows a lone thumb.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 84));
    g.fillRoundedRectangle ((float) x, top, (float) width, t, t / 2.0f);
    const bool enabled = slider.isEnabled() && (slider.getParentComponent() == nullptr || slider.getParentComponent()->isEnabled());
    // Grey replaces the accent when the slider can't be used, so the state shows without a change
    // of shape.
    const auto fill = enabled ? lightened (accent, 1.0f / 1.3f) : juce::Colour (0xff808080);
    g.setColour (fill.withAlpha ((juce::uint8) 235));
    // At least as wide as the groove is thick, so at the lowest value the fill is still a full
    // round end and not a sliver.
    g.fillRoundedRectangle ((float) x, top, juce::jmax (sliderPos - (float) x, t, 0.0f), t, t / 2.0f);
    const float thumbH = 0.82f * (float) height;
    // sliderPos is a position in pixels, not a proportion. The thumb is 4 wide and centred on it,
    // and the limits hold it 2 pixels inside either end: with x = 0 and a width of 71, left runs
    // from 2 to 65.
    const float left = juce::jlimit ((float) x + 4.0f, (float) (x + width) - 4.0f, sliderPos) - 2.0f;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 240));
    g.fillRoundedRectangle (left, top + t / 2.0f - thumbH / 2.0f, 4.0f, thumbH, 2.0f);
}

// pos runs from 0 to 1 and becomes the angle A between the two limits. JUCE measures these angles
// clockwise from 12 o'clock, so with the limits FhKnob sets, pos = 0.5 gives 2 pi, which is
// straight up.
void FhLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                      float startAngle, float endAngle, juce::Slider& slider)
{
    const float left = (float) x + 3.0f, top = (float) y + 3.0f;
    const float w = (float) juce::jmax (width - 6, 0), h = (float) juce::jmax (height - 6, 0);
    const float cx = left + w / 2.0f, cy = top + h / 2.0f;
    // The arc runs 1.5 inside R, which leaves room for half of its 2.6 wide stroke within the
    // bounds.
    const float R = juce::jmin (w, h) / 2.0f, r = R - 1.5f;
    const float A = startAngle + pos * (endAngle - startAngle);
    const juce::PathStrokeType stroke (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 56));
    g.strokePath (track, stroke);

    juce::Path value;
    // The same arc as the track but cut short at A. It has to be stroked after the track to lie on
    // top of it.
    value.addCentredArc (cx, cy, r, r, 0.0f, startAngle, A, true);
    g.setColour ((slider.isEnabled() ? lightened (accent, 1.0f / 1.35f) : juce::Colour (0xff808080)).withAlpha ((juce::uint8) 242));
    g.strokePath (value, stroke);

    // The cap leaves a ring of 0.24 R around it for the arc, so in a square area its radius is
    // 0.76 R.
    const juce::Rectangle<float> body (left + 0.24f * R, top + 0.24f * R, juce::jmax (w - 0.48f * R, 0.0f),
                                       juce::jmax (h - 0.48f * R, 0.0f));
    // Light at the top and dark at the bottom, which makes the cap look raised.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 76), 0.0f, body.getY(),
                                             juce::Colours::black.withAlpha ((juce::uint8) 76), 0.0f, body.getBottom(), false));
    g.fillEllipse (body);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 82));
    g.drawEllipse (body.getX() + 0.5f, body.getY() + 0.5f, body.getWidth() - 1.0f, body.getHeight() - 1.0f, 1.0f);

    juce::Path pointer;
    // Built pointing up from the origin, then turned by A and moved to the centre. The turn has to
    // come first, or the pointer would swing around the component's corner. It reaches from 0.30 R
    // to 0.72 R, just inside the cap.
    pointer.addRoundedRectangle (-1.0f, -0.72f * R, 2.0f, 0.42f * R, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
    g.fillPath (pointer, juce::AffineTransform::rotation (A).translated (cx, cy));
}

//==============================================================================
FhKnob::FhKnob()
{
    // Without a number box the slider's whole area is the control, and the caption is drawn by
    // FhKnob::paint.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // From 225 to 495 degrees, a sweep of 270 with its gap at the bottom. The last argument makes
    // the dial stop at its ends instead of wrapping from highest to lowest.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    addAndMakeVisible (slider);
}

// SlotPanel calls this again when the model changes, so the help follows the knob's new name.
void FhKnob::setLabel (const juce::String& text)
{
    label = text;
    const auto tip = tooltipForLabel (text);
    // Both get the tip because JUCE asks the component directly under the pointer. With one alone,
    // either the slider or the caption beside it would show no help.
    slider.setTooltip (tip);
    setTooltip (tip);
    repaint();
}

void FhKnob::setLinear (bool shouldBeLinear)
{
    linear = shouldBeLinear;
    slider.setSliderStyle (linear ? juce::Slider::LinearHorizontal : juce::Slider::RotaryHorizontalVerticalDrag);
    // Called by hand because JUCE calls resized when the size changes, and here the layout changes
    // within the same bounds.
    resized();
    repaint();
}

// The caption's share of a linear row, 45 percent of the width held between 52 and 96. A width of
// 136 gives 61, 100 gives 52 and 300 gives 96. paint and resized both use it, which keeps the
// caption off the slider.
int FhKnob::labelWidth() const noexcept { return juce::jlimit (52, 96, 45 * getWidth() / 100); }

void FhKnob::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 219));
    const int w = getWidth(), h = getHeight();
    // A label too long for its room even squeezed ("Temperature" under a
    // small knob) takes a smaller font rather than losing its end.
    if (linear)
    {
        // Leaves 2 pixels on either side. The same room and the same least squeeze of 0.85 go to
        // the fitting call and the drawing call, so a change to one belongs in the other.
        const int lw = juce::jmin (w, labelWidth()) - 4;
        g.setFont (brimvale::textfit::fontToFit (plainFont (12.0f), label, (float) juce::jmax (lw, 0), 0.85f));
        g.drawFittedText (label, juce::Rectangle<int> (2, 0, juce::jmax (lw, 0), h), juce::Justification::centredLeft, 1, 0.85f);
    }
    else
    {
        // Under a knob the label keeps 2 pixels clear of either side: with
        // the 4 pixels between the header's knobs, two long labels side by
        // side stay a word space and a third of their height apart rather
        // than reading as one.
        const int inset = 2, room = juce::jmax (0, w - 2 * inset);
        g.setFont (brimvale::textfit::fontToFit (plainFont (11.5f), label, (float) room, 0.8f));
        // The same 14 pixel strip that resized keeps free below the dial. A knob shorter than that
        // gives its whole height to the caption.
        const int lh = juce::jmin (h, 14);
        g.drawFittedText (label, juce::Rectangle<int> (inset, h - lh, room, lh), juce::Justification::centred, 1, 0.8f);
    }
}

void FhKnob::resized()
{
    const int w = getWidth(), h = getHeight();
    if (linear)
    {
        // At 136 by 20 the caption takes 61 and the slider gets x = 63, a width of 71 and a height
        // of 14, ending 2 pixels before the edge. Below a height of 7 the slider gets no height at
        // all.
        const int m = juce::jmin (w, labelWidth());
        slider.setBounds (m + 2, 3, juce::jmax (w - m - 4, 0), h >= 7 ? h - 6 : 0);
    }
    else
    {
        // The dial is the largest square that fits above the caption, centred in that space. At 60
        // by 70, 56 pixels remain, so the dial is 56 square at x = 2. At a height of 14 or less
        // nothing remains for it.
        const int h2 = h - juce::jmin (h, 14);
        const int side = juce::jmin (h2, w);
        slider.setBounds (w / 2 - side / 2, h2 / 2 - side / 2, side, side);
    }
}

//==============================================================================
GlassPanel::GlassPanel (juce::String panelTitle) : title (std::move (panelTitle)) {}

// The accent colours the leaf beside the title, so on an untitled panel this changes nothing
// visible.
void GlassPanel::setAccent (juce::Colour c)
{
    accent = c;
    repaint();
}

// Lays an even white wash, then a gradient that fades from alpha 36 to 5 down the panel, then a
// thin outline. The washes are translucent, so what lies behind the panel shows through.
void GlassPanel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 41));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 14.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 36), w / 2.0f, 0.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) 5), w / 2.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 14.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 76));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 14.0f, 1.0f);
    // The leaf and the heading go together; without a title the panel ends as plain glass.
    if (title.isEmpty())
        return;
    const int wi = getWidth(), hi = getHeight();
    // The sizes shrink with the panel so the heading never gets a negative one. At 200 by 100, s
    // is 14, band is 18 and a is 15, the middle of a band that starts at y = 6.
    const int s = juce::jmin (juce::jmax (wi - 28, 0), 14);
    const int band = juce::jmax (juce::jmin (hi, 30) - 12, 0);
    const float a = (float) band / 2.0f + 6.0f;
    juce::Path leaf;
    leaf.startNewSubPath (14.0f, a + 4.0f);
    // The upper edge bends towards a - 7 and the lower one, on its way back, towards a + 5. The
    // difference between the two gives the leaf its arch.
    leaf.quadraticTo (14.0f + (float) s / 2.0f, a - 7.0f, 14.0f + (float) s, a + 3.0f);
    leaf.quadraticTo (14.0f + (float) s / 2.0f, a + 5.0f, 14.0f, a + 4.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 217));
    g.fillPath (leaf);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 235));
    g.setFont (plainFont (14.0f).withExtraKerningFactor (0.12f));
    // Starts 6 pixels after the leaf: with s = 14 and a panel 200 wide, the text runs from x = 34
    // to x = 192. Capitals are applied while drawing, so title keeps the spelling it was given.
    g.drawText (title.toUpperCase(), juce::Rectangle<int> (s + 20, 6, juce::jmax (wi - 28, 0) - s, band),
                juce::Justification::centredLeft, false);
}
} // namespace brvl_fernhollow::fernui
