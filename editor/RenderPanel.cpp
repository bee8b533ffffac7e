/*
 * Builds the render dialog and keeps its summary in step with the controls. The choices live in
 * the controls themselves: getSettings() reads them afresh for the summary and again when Render
 * is clicked. Changes to format or tempo run updateSummary(), which rewrites the text that paint()
 * draws. showRunning() switches the panel one way into its progress view, where a timer copies
 * getProgress into the value the progress bar watches.
 */
#include "editor/RenderPanel.h"
#include "engine/Theme.h"

namespace
{
// Minutes are not split into hours: 65 gives "1:05" and 3600 gives "60:00".
juce::String minutesAndSeconds (int seconds)
{
    return juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
}

// Rows are 38 px apart from y = 46. resized() spells out the same positions (46, 84, 122, 160), so
// the two must change together.
juce::Rectangle<int> captionBox (int row) { return { 16, 46 + 38 * row, 96, 30 }; }
} // namespace

RenderPanel::RenderPanel (std::vector<brimvale::render::Source> s) : sources (std::move (s))
{
    // Two radio groups, 1 for the format and 2 for the tempo mode, so a choice in one leaves the
    // other alone.
    for (auto* b : { &wavButton, &flacButton })
        b->setRadioGroupId (1);
    for (auto* b : { &eachButton, &allButton })
        b->setRadioGroupId (2);
    for (auto* b : { &wavButton, &flacButton, &eachButton, &allButton })
    {
        b->setClickingTogglesState (true);
        b->onClick = [this] { updateSummary(); };
    }
    // Starting states are set silently; the updateSummary() at the end of the constructor writes
    // the text once everything is in place.
    wavButton.setToggleState (true, juce::dontSendNotification);
    eachButton.setToggleState (true, juce::dontSendNotification);
    eachButton.setTooltip ("Every Piano Roll plays at the tempo it is set to");
    allButton.setTooltip ("Every Piano Roll plays at the tempo set here");

    tempoSlider.setSliderStyle (juce::Slider::IncDecButtons);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 64, 24);
    tempoSlider.setRange (20.0, 300.0, 0.1);
    tempoSlider.setTextValueSuffix (" BPM");
    // Starts from the first source's tempo, which the slider holds within its range of 20 to 300;
    // without sources it starts at 120.
    tempoSlider.setValue (sources.empty() ? 120.0 : sources.front().tempo, juce::dontSendNotification);
    tempoSlider.onValueChange = [this] { updateSummary(); };

    rateBox.addItem ("44.1 kHz", 1);
    rateBox.addItem ("48 kHz", 2);
    rateBox.addItem ("88.2 kHz", 3);
    rateBox.addItem ("96 kHz", 4);
    // Item ids start at 1 because a ComboBox uses 0 for "nothing selected". getSettings() relies
    // on their order matching its rate table.
    rateBox.setSelectedId (2, juce::dontSendNotification);

    renderButton.onClick = [this] {
        if (onRender)
            onRender (getSettings());
    };
    // The same button is "Stop" during a render and still just calls onClose, so ending the job is
    // up to the owner.
    cancelButton.onClick = [this] {
        if (onClose)
            onClose();
    };

    for (juce::Component* c : std::initializer_list<juce::Component*> { &wavButton, &flacButton, &eachButton,
                                                                        &allButton, &tempoSlider, &rateBox,
                                                                        &renderButton, &cancelButton })
        addAndMakeVisible (c);
    // Added hidden; showRunning() reveals it.
    addChildComponent (progressBar);

    applyButtonColours();
    updateSummary();
}

RenderPanel::~RenderPanel() { stopTimer(); }

brimvale::render::Settings RenderPanel::getSettings() const
{
    static constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0 };
    brimvale::render::Settings s;
    s.flac = flacButton.getToggleState();
    s.tempoForAll = allButton.getToggleState();
    s.bpm = tempoSlider.getValue();
    // Id 2 becomes index 1, 48000. With nothing selected the id is 0, and the clamp turns index -1
    // into 0, 44100.
    s.sampleRate = rates[juce::jlimit (0, 3, rateBox.getSelectedId() - 1)];
    return s;
}

void RenderPanel::updateSummary()
{
    tempoSlider.setEnabled (allButton.getToggleState());
    const auto s = getSettings();
    // Rounds up to whole seconds, with a hair taken off first so that a rounding error just above
    // 16 still shows 0:16, while 16.2 shows 0:17.
    const int seconds = (int) std::ceil (brimvale::render::lengthSeconds (sources, s) - 1.0e-9);

    const brimvale::render::Source* longest = nullptr;
    double longestSeconds = 0.0, longestTempo = 0.0;
    for (auto& source : sources)
    {
        const double tempo = s.tempoForAll ? brimvale::render::sharedRollTempo (s) : source.tempo;
        // Beats over BPM is a length in minutes. It serves just to compare the sources and is not
        // shown, so no factor of 60 is needed. A tempo of zero or less counts as length 0.
        const double length = tempo > 0.0 ? source.beats / tempo : 0.0;
        // The first source is taken whatever its length, so `longest` is null only for an empty
        // list. On a tie the earlier one stays.
        if (longest == nullptr || length > longestSeconds)
        {
            longest = &source;
            longestSeconds = length;
            longestTempo = tempo;
        }
    }

    const int n = (int) sources.size();
    summary = juce::String (n) + (n == 1 ? " Piano Roll" : " Piano Rolls") + ", " + minutesAndSeconds (seconds)
              + " and the tails after it";
    // Four beats to a bar: 32 beats read as 8 bars.
    if (longest != nullptr)
        summary << " (the longest: " << juce::roundToInt (longest->beats / 4.0) << " bars at "
                << juce::String (longestTempo, 1) << " BPM)";
    summary << ". 24-bit" << (s.flac ? ", FLAC at its smallest." : ".");
    repaint();
}

void RenderPanel::showRunning (const juce::String& name)
{
    running = true;
    fileName = name;
    // cancelButton is left out of this list because it stays on as "Stop".
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &wavButton, &flacButton, &eachButton, &allButton, &tempoSlider, &rateBox, &renderButton })
        c->setVisible (false);
    progressBar.setVisible (true);
    cancelButton.setButtonText ("Stop");
    // About 15 polls a second.
    startTimer (66);
    resized();
    repaint();
}

// The progress bar was built on a reference to `progress`, so assigning it is enough. Without a
// getProgress callback the bar stays at 0.
void RenderPanel::timerCallback() { progress = getProgress ? (double) getProgress() : 0.0; }

void RenderPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // Width of one of the two columns: 134 is the 112 px caption side, a 6 px gap and a 16 px
    // right margin. At w = 420 it is 143, giving columns at 112 to 255 and 261 to 404.
    const int i = (w - 134) / 2;
    wavButton.setBounds (112, 46, i, 30);
    flacButton.setBounds (i + 118, 46, i, 30);
    eachButton.setBounds (112, 84, i, 30);
    allButton.setBounds (i + 118, 84, i, 30);
    tempoSlider.setBounds (i + 118, 122, i, 30);
    rateBox.setBounds (112, 160, i, 30);
    renderButton.setBounds (w - 244, h - 42, 120, 30);
    cancelButton.setBounds (w - 116, h - 42, 100, 30);
    // Takes the place of the tempo buttons, which are hidden while it shows.
    progressBar.setBounds (16, 84, w - 32, 30);
}

juce::Colour RenderPanel::panelColour()
{
    const auto& theme = Theme::get();
    const auto p = theme.activeColour (ThemeColour::sidebar);
    // A pure black sidebar would make the dialog a hole in the screen.
    if (! theme.glass && p.getARGB() == 0xff000000u)
        return juce::Colour (0xff141210);
    return p;
}

void RenderPanel::paint (juce::Graphics& g)
{
    const auto p = panelColour();
    const auto c = Theme::get().textColourOn (p, 0.55f);
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (p);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    // The cast selects JUCE's 0 to 255 alpha overload, not the float one; 0x59 is about 35 %.
    g.setColour (c.withAlpha ((juce::uint8) 0x59));
    // Half a pixel of inset keeps the 1 px outline inside the bounds, and jmax avoids a negative
    // size when the panel is tiny.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 8.0f, 1.0f);

    g.setColour (c);
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    g.drawText ("Render to File",
                juce::Rectangle<int> (16, 12, juce::jmax (getWidth() - 32, 0),
                                      juce::jmin (juce::jmax (getHeight() - 24, 0), 26)),
                juce::Justification::centredLeft, true);

    g.setFont (juce::Font (13.0f));
    // While running, the form's controls are hidden, so their captions and the summary are skipped
    // too.
    if (running)
    {
        g.drawText ("Rendering " + fileName + " ...", captionBox (0), juce::Justification::centredLeft, true);
        return;
    }
    g.drawText ("Format", captionBox (0), juce::Justification::centredLeft, true);
    g.drawText ("Tempo", captionBox (1), juce::Justification::centredLeft, true);
    // Row 2 has no caption: the tempo slider there belongs to "Tempo" above it.
    g.drawText ("Sample rate", captionBox (3), juce::Justification::centredLeft, true);

    g.setFont (juce::Font (12.0f));
    g.setColour (c.withAlpha ((juce::uint8) 0xbf));
    g.drawFittedText (summary, { 16, 198, juce::jmax (getWidth() - 32, 0), 34 }, juce::Justification::centredLeft, 2);
}

void RenderPanel::applyButtonColours()
{
    const auto& theme = Theme::get();
    // The same test as in panelColour(). On a black sidebar the buttons keep the look-and-feel's
    // colours, and just the four that toggle get an "on" colour.
    if (! theme.glass && theme.activeColour (ThemeColour::sidebar).getARGB() == 0xff000000u)
    {
        for (auto* b : { &wavButton, &flacButton, &eachButton, &allButton })
        {
            b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff4fc3f7));
            b->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff10161c));
        }
        return;
    }
    // The "off" colour lies 35 % of the way from the panel to this accent, then is brightened: a
    // channel of 100 becomes 120. Text colours are worked out separately against the "off" and
    // "on" backgrounds.
    const auto accent = theme.activeColour (ThemeColour::oscillator);
    // JUCE's brighter: each channel 255 - (255 - c) / 1.15, truncated.
    const auto off = panelColour().interpolatedWith (accent, 0.35f).brighter (0.15f);
    for (auto* b : { &wavButton, &flacButton, &eachButton, &allButton, &renderButton, &cancelButton })
    {
        b->setColour (juce::TextButton::buttonColourId, off);
        b->setColour (juce::TextButton::buttonOnColourId, accent);
        b->setColour (juce::TextButton::textColourOffId, theme.textColourOn (off, 0.55f));
        b->setColour (juce::TextButton::textColourOnId, theme.textColourOn (accent, 0.55f));
    }
}
