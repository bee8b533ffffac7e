/*
 * Shows one lane's sample and volume curve and turns button presses and curve edits into calls on
 * the processor. Nothing is redrawn straight from those calls: a 100 ms timer compares the
 * processor's lane data version and the lane's sound index with the values last shown, and refresh
 * reads everything back when either has moved. showForLane selects the lane, fills the panel and
 * starts that timer. Hiding the panel is enough to end the polling, because the timer stops itself
 * at its next tick.
 */
#include "hosted/bayrhythm/interface/BayrhythmSamplePanel.h"

#include "hosted/bayrhythm/interface/BayrhythmLook.h"
#include "hosted/bayrhythm/modules/BayrhythmCardViews.h"

#include <cmath>

namespace brvl_bayrhythm
{
using namespace palette;

namespace
{
// The position in this list is the number handed to Curve::makePreset, so the order must match the
// numbering there.
const char* const shapeNames[5] = { "Flat", "Fade", "Punch", "Gate", "Swell" };
}

juce::String sampleInfoText (const SampleData& sample)
{
    // A missing rate counts as 44100 Hz, which also keeps the division valid: 66150 frames with
    // rate 0 read "1.50 s" and "44.1 kHz".
    const double rate = sample.sampleRate > 0.0 ? sample.sampleRate : 44100.0;
    return juce::String ((double) sample.frames() / rate, 2) + " s  " + (sample.right.empty() ? "mono" : "stereo")
           + "  " + juce::String (rate / 1000.0, 1) + " kHz";
}

// The swing shrinks linearly from half the drawing height to nothing at the tenth point. In a
// button 24 high, a is 16 and the centre 12, so the line starts at y 4, dips to about 19.1 and
// ends on the centre. A pressed button shifts it down by one pixel.
juce::Path SampleEditButton::waveform (bool down) const
{
    const float a = (float) juce::jmax (0, getHeight() - 8), w = (float) juce::jmax (0, getWidth() - 6);
    const float cy = a * 0.5f + 4.0f + (down ? 1.0f : 0.0f);
    juce::Path path;
    for (int i = 0; i < 10; ++i)
    {
        const float x = w * (float) i / 9.0f + 3.0f;
        const float y = cy + (1.0f - (float) i / 9.0f) * 0.5f * a * (i % 2 == 1 ? 1.0f : -1.0f);
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

// Takes only the background from the look-and-feel and never asks it for the text, so "EDIT" stays
// the button's text without being drawn.
void SampleEditButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, findColour (buttonColourId), over, down);
    g.setColour (tint.withMultipliedAlpha (over ? 1.0f : 0.85f));
    g.strokePath (waveform (down), juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
SamplePanel::SamplePanel (BayrhythmProcessor& owner) : processor (owner)
{
    curveEditor.backgroundColour = c (cellBase);
    curveEditor.waveformColour = c (titleText);
    curveEditor.emptyMessage = "No sample in this lane - LOAD a sound file (WAV, AIFF, FLAC, Ogg, MP3; up to 10 s)";
    // The callbacks read lane when they fire, so one set of handlers serves whichever lane
    // showForLane chose last.
    curveEditor.onChange = [this] (const Curve& curve) { processor.setLaneCurve (lane, curve); };
    addAndMakeVisible (curveEditor);

    loadButton.setColour (juce::TextButton::buttonOnColourId, c (accentGreen));
    loadButton.setColour (juce::TextButton::textColourOffId, c (accentGreen));
    loadButton.setTooltip ("A sound file of your own for this lane (it then plays it)");
    loadButton.onClick = [this] { chooseSampleFile(); };
    clearButton.setColour (juce::TextButton::buttonOnColourId, c (muteRed));
    clearButton.setTooltip ("Remove the lane's sample");
    clearButton.onClick = [this] { processor.setLaneSample (lane, {}, {}); };
    playButton.setColour (juce::TextButton::buttonOnColourId, c (accentCyan));
    playButton.setTooltip ("Play the lane once");
    // audition takes a bit mask of lanes: lane 3 gives 1 << 3 = 8.
    playButton.onClick = [this] { processor.audition (1 << juce::jlimit (0, 7, lane)); };
    closeButton.setColour (juce::TextButton::buttonOnColourId, c (accentCyan));
    closeButton.onClick = [this] { setVisible (false); };
    for (int i = 0; i < 5; ++i)
    {
        auto& b = shapeButtons[i];
        b.setButtonText (juce::String (shapeNames[i]).toUpperCase());
        b.setTooltip ("Set the curve to " + juce::String (shapeNames[i]).toLowerCase());
        b.setColour (juce::TextButton::buttonOnColourId, c (accentCyan));
        b.onClick = [this, i] { processor.setLaneCurve (lane, Curve::makePreset (i)); };
    }
    for (auto* b : { &loadButton, &clearButton })
        addAndMakeVisible (b);
    for (auto& b : shapeButtons)
        addAndMakeVisible (b);
    for (auto* b : { &playButton, &closeButton })
        addAndMakeVisible (b);
    setVisible (false);
}

SamplePanel::~SamplePanel()
{
    stopTimer();
    fileChooser.reset();
}

int SamplePanel::currentSound() const
{
    // The parameter value is a float, so it is rounded to get a whole index that can be compared
    // and used to look up a name.
    return (int) std::lround (processor.parameterValue (laneParameterId (lane, "model")));
}

// An index outside 0 to 7 is clamped to the nearest lane. The lane has to be set before refresh,
// which reads it, and the panel made visible before the timer runs, since a tick on a hidden panel
// stops the timer.
void SamplePanel::showForLane (int index)
{
    lane = juce::jlimit (0, 7, index);
    lastSampleVersion = lastSoundIndex = -1;
    curveEditor.accentColour = laneColour (lane);
    refresh();
    setVisible (true);
    toFront (false);
    startTimer (100);
}

void SamplePanel::refresh()
{
    const auto slot = processor.getLaneSample (lane);
    curveEditor.setSample (slot.sample);
    // While a point is selected the editor keeps its own curve, so a refresh in the middle of an
    // edit does not swap the points under the user's hand.
    if (curveEditor.selectedPoint < 0)
    {
        curveEditor.curve = slot.curve;
        curveEditor.curve.normalise();
        curveEditor.repaint();
    }
    lastSampleVersion = processor.getLaneDataVersion();
    lastSoundIndex = currentSound();
    if (slot.sample != nullptr)
    {
        const auto info = sampleInfoText (*slot.sample);
        auto text = slot.name.isNotEmpty() ? slot.name + "   " + info : info;
        // For any sound index but 10 the status first says which sound the lane plays instead of
        // the sample. An index outside the list of names shows "?".
        if (lastSoundIndex != 10)
        {
            const auto names = soundModelChoices (lane);
            const auto name = juce::isPositiveAndBelow (lastSoundIndex, names.size()) ? names[lastSoundIndex] : "?";
            text = "plays " + name + " now (Sound: Sample plays this)   " + text;
        }
        statusText = text;
    }
    else
        statusText = {};
    clearButton.setEnabled (slot.sample != nullptr);
    repaint();
}

void SamplePanel::timerCallback()
{
    processor.purgeRetiredSamples();
    // CLOSE merely hides the panel. The tick after that still purges once and then ends the timer,
    // which showForLane starts again.
    if (! isVisible())
    {
        stopTimer();
        return;
    }
    // The sound index is compared as well because the status text depends on it, and it is a
    // parameter read apart from the lane data.
    if (processor.getLaneDataVersion() != lastSampleVersion || currentSound() != lastSoundIndex)
        refresh();
}

void SamplePanel::chooseSampleFile()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // launchAsync returns at once, so the chooser is kept in a member to stay alive while its
    // dialog is open.
    fileChooser = std::make_shared<juce::FileChooser> (juce::String ("A sample for the ") + laneName (lane) + " lane",
                                                       music.isDirectory() ? music : juce::File(),
                                                       "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3", true);
    // The panel may be deleted before the dialog finishes; the safe pointer then turns null
    // instead of dangling.
    juce::Component::SafePointer<SamplePanel> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser) { sampleFileChosen (self, chooser.getResult()); });
}

void SamplePanel::sampleFileChosen (juce::Component::SafePointer<SamplePanel> panel, const juce::File& file)
{
    if (panel == nullptr || file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;
    // Success needs no code here, as the timer follows the lane data version. The failure text
    // stays until the next refresh rewrites the status.
    if (! panel->processor.loadLaneSample (panel->lane, file))
    {
        panel->statusText = "Could not read " + file.getFileName() + " (or it is silent)";
        panel->repaint();
    }
}

// Stacks title, curve and a 24 pixel button row. At 600 x 200, m is 138: the curve spans y 30 to
// 150, the 18 pixels below it leave room for the hint line, and the buttons start at 168, 8 pixels
// short of the bottom.
void SamplePanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int innerW = juce::jmax (0, W - 24), innerH = juce::jmax (0, H - 16);
    const int m = juce::jmax (0, innerH - 22 - 24);
    curveEditor.setBounds (12, 30, innerW, juce::jmax (0, m - 18));
    const int y = 30 + m;
    int left = 12;
    const int right = 12 + innerW;
    // Cuts up to width pixels off the row, never past limit, and moves from along by what it
    // really took. A row that is too short therefore gives narrower or empty buttons, not
    // overlapping ones.
    const auto take = [] (int& from, int limit, int width) {
        const int w = juce::jlimit (0, juce::jmax (0, limit - from), width);
        const int x = from;
        from += w;
        return juce::Rectangle<int> (x, 0, w, 24);
    };
    loadButton.setBounds (take (left, right, 56).withY (y));
    left = juce::jmin (right, left + 4);
    clearButton.setBounds (take (left, right, 56).withY (y));
    // CLOSE and then PLAY are placed from the right edge before the shape buttons, which share
    // what is left. At width 600 that leaves 320 pixels, so each shape gets (320 - 16) / 5 = 60
    // with gaps of 4.
    const int closeW = juce::jmin (60, juce::jmax (0, right - left));
    closeButton.setBounds (right - closeW, y, closeW, 24);
    const int playRight = juce::jmax (left, right - closeW - 4);
    const int playW = juce::jmin (56, juce::jmax (0, playRight - left));
    playButton.setBounds (playRight - playW, y, playW, 24);
    const int spaceLeft = left + 10, space = juce::jmax (0, playRight - playW - 10 - spaceLeft);
    int x = spaceLeft;
    for (auto& b : shapeButtons)
    {
        const int w = juce::jmax (0, juce::jmin (juce::jmax (0, spaceLeft + space - x), (space - 16) / 5));
        b.setBounds (x, y, w, 24);
        x += w + 4;
    }
}

void SamplePanel::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto colour = laneColour (lane);
    g.setGradientFill (juce::ColourGradient (c (panelTop), 0.0f, 0.0f, c (panelBottom).darker (0.2f), 0.0f, H, false));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 2.0f);
    // The cast selects the 0 to 255 overload of withAlpha; 204 is 80 percent.
    g.setColour (colour.withAlpha ((juce::uint8) 204));
    g.drawRoundedRectangle (1.0f, 1.0f, W - 2.0f, H - 2.0f, 2.0f, 1.6f);

    const juce::Font titleFont (13.0f, juce::Font::bold);
    const auto title = juce::String (laneName (lane)) + "   SAMPLE";
    const int rowH = juce::jmax (0, juce::jmin (getHeight() - 16, 18));
    g.setFont (titleFont);
    g.setColour (colour.brighter (0.3f));
    g.drawText (title, 12, 8, juce::jmax (0, getWidth() - 24), rowH, juce::Justification::centredLeft, false);
    const int titleW = juce::roundToInt (titleFont.getStringWidthFloat (title));
    g.setFont (juce::Font (11.0f));
    g.setColour (c (lightText));
    // The status box begins 16 pixels after the measured title and ends 12 from the right edge, so
    // a long file name is shortened with an ellipsis and does not run into the title.
    g.drawText (statusText, 12 + titleW + 16, 8, juce::jmax (0, getWidth() - 40 - titleW), rowH,
                juce::Justification::centredRight, true);
    g.setFont (juce::Font (10.0f));
    g.setColour (c (titleText));
    g.drawText ("VOLUME CURVE   tap: a new point   drag: move it   long-press / double-tap / right-click: remove it", 12,
                getHeight() - 44, juce::jmax (0, getWidth() - 24), 14, juce::Justification::centredLeft, true);
}
} // namespace brvl_bayrhythm
