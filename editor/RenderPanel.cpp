#include "editor/RenderPanel.h"
#include "engine/Theme.h"

RenderPanel::RenderPanel (std::vector<brimvale::render::Source> s) : sources (std::move (s))
{
    for (auto* b : { &wavButton, &flacButton, &eachButton, &allButton })
        b->onClick = [this] { updateSummary(); };
    tempoSlider.onValueChange = [this] { updateSummary(); };
    renderButton.onClick = [this] {
        if (onRender)
            onRender (getSettings());
    };
    cancelButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    startTimer (100);
}

RenderPanel::~RenderPanel() { stopTimer(); }

brimvale::render::Settings RenderPanel::getSettings() const
{
    static constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0 };
    brimvale::render::Settings s;
    s.flac = flacButton.getToggleState();
    s.sampleRate = rates[juce::jlimit (1, 4, rateBox.getSelectedId()) - 1];
    s.tempoForAll = allButton.getToggleState();
    s.bpm = tempoSlider.getValue();
    return s;
}

void RenderPanel::updateSummary()
{
    tempoSlider.setEnabled (allButton.getToggleState());
    const auto s = getSettings();
    const int n = (int) sources.size();
    summary = (n == 0 ? juce::String ("Nothing to play") : juce::String (n) + (n == 1 ? " source" : " sources")) + ", "
              + juce::String (brimvale::render::lengthSeconds (sources, s), 1) + " s plus tails, "
              + (s.tempoForAll ? juce::String (brimvale::render::sharedRollTempo (s), 1) + " BPM for every Piano Roll"
                               : juce::String ("each at its own tempo"))
              + ", " + (s.flac ? "FLAC" : "WAV") + " 24-bit at " + juce::String (s.sampleRate / 1000.0, 1) + " kHz";
    repaint();
}

void RenderPanel::setStatus (const juce::String& text)
{
    status = text;
    repaint();
}

void RenderPanel::timerCallback()
{
    if (progressSource)
    {
        const double p = progressSource();
        if (p != progress)
        {
            progress = p;
            progressBar.repaint();
        }
    }
}

void RenderPanel::resized()
{
    auto area = getLocalBounds().reduced (14);
    area.removeFromTop (28);
    auto row = [&area] {
        auto r = area.removeFromTop (26);
        area.removeFromTop (8);
        return r;
    };

    auto r1 = row();
    wavButton.setBounds (r1.removeFromLeft (70));
    r1.removeFromLeft (4);
    flacButton.setBounds (r1.removeFromLeft (70));

    auto r2 = row();
    eachButton.setBounds (r2.removeFromLeft (110));
    r2.removeFromLeft (4);
    allButton.setBounds (r2.removeFromLeft (110));
    r2.removeFromLeft (8);
    tempoSlider.setBounds (r2.removeFromLeft (juce::jmin (r2.getWidth(), 150)));

    auto r3 = row();
    rateBox.setBounds (r3.removeFromLeft (120));

    auto buttons = getLocalBounds().reduced (14).removeFromBottom (26);
    cancelButton.setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    renderButton.setBounds (buttons.removeFromRight (100));

    auto bar = getLocalBounds().reduced (14).withTrimmedBottom (34).removeFromBottom (18);
    progressBar.setBounds (bar);
}

void RenderPanel::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get();
    const auto background =
        theme.activeColour (ThemeColour::sidebar).interpolatedWith (juce::Colour (0xff202428), 0.5f);
    g.setColour (background.withAlpha ((juce::uint8) 0xf2));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    const auto text = theme.textColourOn (background, 0.55f);
    g.setColour (text.withAlpha (0.3f));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 8.0f, 1.0f);

    auto area = getLocalBounds().reduced (14);
    g.setColour (text);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText ("Render to File", area.removeFromTop (24), juce::Justification::centredLeft, true);

    auto lower = getLocalBounds().reduced (14).withTrimmedBottom (58);
    g.setFont (juce::Font (12.0f));
    g.setColour (text.withAlpha (0.85f));
    g.drawFittedText (summary, lower.removeFromBottom (32), juce::Justification::bottomLeft, 2);
    if (status.isNotEmpty())
        g.drawFittedText (status, lower.removeFromBottom (16), juce::Justification::bottomLeft, 1);
}
