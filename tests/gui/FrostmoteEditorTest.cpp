// Frostmote's window: what opening it shows (and that it changes no
// parameter), the status line by sound, transport, stretch and freeze, the
// Freeze button and the shared HF Boost / Character slider, the key spectrum
// and the scrubbable waveform.

#include "GuiTestSupport.h"
#include "hosted/frostmote/FrostmoteEditor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace brimvale::test;
using brvl_frostmote::FrostmoteAudioProcessor;
using brvl_frostmote::FrostmoteAudioProcessorEditor;

namespace
{
// Builds one mono channel. The phase step of 0.0576 radians per frame is about 440 Hz at the 48000
// Hz the tests load it with: 0.0576 * 48000 / 6.2832 = 440.
std::shared_ptr<const juce::AudioBuffer<float>> sine (int frames)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (1, frames);
    for (int i = 0; i < frames; ++i)
        b->setSample (0, i, 0.5f * std::sin (0.0576f * (float) i));
    return b;
}

// setValueNotifyingHost takes a value from 0 to 1, so the plain value is converted through the
// parameter's own range first. A choice parameter is given its index this way and a switch 0 or 1.
void setPlain (juce::RangedAudioParameter& p, float plain) { p.setValueNotifyingHost (p.convertTo0to1 (plain)); }

// The right and bottom edges are exclusive, and an empty area gives false. The scan stops at the
// first match.
bool anyPixel (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                return true;
    return false;
}
} // namespace

TEST (FrostmoteEditor, OpensOnTheProcessorsValuesWithoutChangingThem)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component");
    FrostmoteAudioProcessor p;
    setPlain (*p.timeStretch, 2.0f);
    setPlain (*p.fftSize, 5.0f);
    setPlain (*p.windowType, 0.0f);
    setPlain (*p.freezeMode, 1.0f);
    // The whole saved state is captured before the editor exists, so a control that writes its own
    // rounded or default value back while being set up shows as a difference, whichever saved
    // parameter it touches.
    juce::MemoryBlock before;
    p.getStateInformation (before);

    FrostmoteAudioProcessorEditor e (p);
    juce::MemoryBlock after;
    p.getStateInformation (after);
    EXPECT_EQ (before, after);
    EXPECT_FLOAT_EQ (p.timeStretch->get(), 2.0f);

    EXPECT_EQ (e.timeStretchRow.slider.getValue(), 2.0);
    // The slider holds the choice index and its text adds the size: index 5 reads 16384 and index
    // 6, in a later test, 32768.
    EXPECT_EQ (e.fftSizeRow.slider.getTextFromValue (e.fftSizeRow.slider.getValue()), "5 (16384)");
    EXPECT_EQ (e.windowRow.slider.getTextFromValue (e.windowRow.slider.getValue()), "0 (Hann)");
    // Freeze Glide opens disabled, whatever Freeze Mode holds.
    EXPECT_FALSE (e.glideRow.slider.isEnabled());
    EXPECT_FALSE (e.glideRow.label.isEnabled());

    // Holds a reference, not a copy. The components are members of the editor, which outlives both
    // loops. The casts below are to references, so a component of the wrong type throws instead of
    // giving a null pointer.
    struct Text
    {
        const juce::Component& component;
        juce::String text;
    };
    for (const auto& t : { Text { e.loadButton, "Load Audio" }, Text { e.playButton, "Play / Stop" },
                           Text { e.freezeButton, "Freeze" }, Text { e.stereoToggle, "Stereo" },
                           Text { e.phaseLockToggle, "Phase Lock" } })
        EXPECT_EQ (dynamic_cast<const juce::Button&> (t.component).getButtonText(), t.text);
    for (const auto& t : { Text { e.algorithmLabel, "Algorithm" }, Text { e.primaryHeading, "Primary Controls" },
                           Text { e.advancedHeading, "Advanced Controls" }, Text { e.timeStretchRow.label, "Time Stretch" },
                           Text { e.fftSizeRow.label, "FFT Size" }, Text { e.hopRow.label, "Hop Div" },
                           Text { e.glideRow.label, "Freeze Glide" }, Text { e.microRow.label, "Micro Move" },
                           Text { e.windowRow.label, "Window" }, Text { e.crossfadeRow.label, "X-Fade Len" },
                           Text { e.infoLabel, "Frostmote by brimvale\nRecommended settings for freeze mode:\n"
                                               "Stretch 1.5 | FFT 8192 | Hop 6.5 | Micro Move 100%" } })
        EXPECT_EQ (dynamic_cast<const juce::Label&> (t.component).getText(), t.text);
    EXPECT_EQ (e.freezeTypeBox.getItemText (0), "Spectral");
    EXPECT_EQ (e.freezeTypeBox.getItemText (1), "Cepstral");
    // Item texts are read by index from 0, but the selection is an id from 1, because JUCE keeps
    // id 0 for "nothing selected". Id 2 is therefore the item at index 1, Cepstral.
    EXPECT_EQ (e.freezeTypeBox.getSelectedId(), 2);

    EXPECT_EQ (e.loadButton.getBounds(), juce::Rectangle<int> (10, 10, 120, 30));
    EXPECT_EQ (e.stereoToggle.getBounds(), juce::Rectangle<int> (10, 170, 80, 20));
    EXPECT_EQ (e.phaseLockToggle.getBounds(), juce::Rectangle<int> (98, 170, 110, 20));
    EXPECT_EQ (e.primaryHeading.getBounds(), juce::Rectangle<int> (145, 10, 365, 20));
    EXPECT_EQ (e.advancedHeading.getBounds(), juce::Rectangle<int> (525, 10, 365, 20));
    EXPECT_EQ (e.glideRow.label.getBounds(), juce::Rectangle<int> (145, 129, 90, 30));
    EXPECT_EQ (e.crossfadeRow.slider.getBounds(), juce::Rectangle<int> (620, 129, 270, 30));
    // The status line and the info text share the bottom strip: 620 + 280 makes 900 across, and
    // both end at 610 + 40 = 650.
    EXPECT_EQ (e.statusLabel.getBounds(), juce::Rectangle<int> (0, 610, 620, 40));
    EXPECT_EQ (e.infoLabel.getBounds(), juce::Rectangle<int> (620, 610, 280, 40));
}

TEST (FrostmoteEditor, StatusLineFollowsTheSoundTheTransportAndTheStretch)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component");
    FrostmoteAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    FrostmoteAudioProcessorEditor e (p);
    // The timer's work is called directly, so the text can be checked at once without waiting for
    // a real tick.
    e.timerCallback();
    EXPECT_EQ (e.statusLabel.getText(), "No audio loaded");

    p.setSample (sine (48000), 48000.0);
    struct Case
    {
        bool playing, frozen;
        float stretch;
        const char* text;
        juce::uint32 playColour;
    };
    // Below 1 the text gives the inverse of the stretch (1 / 0.5 = 2.00x speed), above 1 the
    // stretch itself. Freeze outranks transport and stretch in the text, while the play button's
    // colour follows the transport alone, as the last two rows show. One editor runs through the
    // rows in turn, so each also checks the change from the row before.
    for (const auto& c : { Case { false, false, 1.0f, "Audio loaded - STOPPED", 0xff808080 },
                           Case { true, false, 0.5f, "Audio loaded - PLAYING at 2.00x speed", 0xff008000 },
                           Case { true, false, 1.5f, "Audio loaded - PLAYING at 1.50x slower", 0xff008000 },
                           Case { true, false, 1.0f, "Audio loaded - PLAYING at normal speed", 0xff008000 },
                           Case { true, true, 1.5f, "Audio loaded - FREEZE MODE", 0xff008000 },
                           Case { false, true, 1.0f, "Audio loaded - FREEZE MODE", 0xff808080 } })
    {
        p.isPlaying = c.playing;
        setPlain (*p.freezeMode, c.frozen ? 1.0f : 0.0f);
        setPlain (*p.timeStretch, c.stretch);
        e.timerCallback();
        EXPECT_EQ (e.statusLabel.getText(), c.text);
        EXPECT_EQ (e.playButton.findColour (juce::TextButton::buttonColourId).getARGB(), c.playColour) << c.text;
        // Nothing clicks the button here: the tick has to copy the parameter's state into it.
        EXPECT_EQ (e.freezeButton.getToggleState(), c.frozen) << c.text;
        EXPECT_EQ (e.freezeButton.findColour (juce::TextButton::buttonColourId).getARGB(),
                   c.frozen ? 0xffffa500u : 0xff808080u)
            << c.text;
    }
}

TEST (FrostmoteEditor, FreezeAndTheSharedSliderDriveTheirParameters)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component");
    FrostmoteAudioProcessor p;
    FrostmoteAudioProcessorEditor e (p);

    // triggerClick only posts the click, so the messages must be drained before the parameter is
    // read.
    e.freezeButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (p.freezeMode->get());
    EXPECT_TRUE (e.glideRow.slider.isEnabled());
    e.freezeButton.triggerClick();
    drainMessages();
    EXPECT_FALSE (p.freezeMode->get());
    EXPECT_FALSE (e.glideRow.slider.isEnabled());

    // Cepstral (the default): the shared slider is Character.
    EXPECT_EQ (e.sharedRow.label.getText(), "Character");
    EXPECT_EQ (e.sharedRow.slider.getValue(), 50.0);
    // The synchronous notification runs the listeners before setValue returns, so no draining is
    // needed here.
    e.sharedRow.slider.setValue (70.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.character->get(), 70.0f);
    EXPECT_FLOAT_EQ (p.hfBoost->get(), 10.0f);

    // Spectral: the same slider shows and moves HF Boost, Character stays.
    e.freezeTypeBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (p.freezeType->getIndex(), 0);
    EXPECT_EQ (e.sharedRow.label.getText(), "HF Boost");
    // The slider stood at 70 for Character. Showing 10 proves that the switch loads HF Boost's
    // value and does not write the old 70 into it.
    EXPECT_EQ (e.sharedRow.slider.getValue(), 10.0);
    e.sharedRow.slider.setValue (40.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.hfBoost->get(), 40.0f);
    EXPECT_FLOAT_EQ (p.character->get(), 70.0f);

    // The FFT Size and Window sliders name what they chose.
    e.fftSizeRow.slider.setValue (6.0, juce::sendNotificationSync);
    EXPECT_EQ (p.fftSize->getIndex(), 6);
    EXPECT_EQ (e.fftSizeRow.slider.getTextFromValue (6.0), "6 (32768)");
    e.windowRow.slider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (p.windowType->getIndex(), 0);
    EXPECT_EQ (e.windowRow.slider.getTextFromValue (0.0), "0 (Hann)");
}

TEST (FrostmoteSpectrum, KeysTakeTheLoudestBinNearThemAndSilenceDrawsNothing)
{
    FrostmoteAudioProcessor p;
    brvl_frostmote::SpectrumVisualizer s (p);
    // 880 pixels over 88 keys gives each key 10 pixels.
    s.setSize (880, 110);

    // N 4096 at 40960 Hz: bin i lies at 10 i Hz.
    constexpr int n = 4096;
    // A real transform of n points has n / 2 + 1 bins, from 0 Hz up to half the sample rate.
    std::vector<float> mags (n / 2 + 1, 0.0f);
    // Keys count from A0 (27.5 Hz) as 0, so 440 Hz, four octaves up, is 48. 450 Hz is about 0.39
    // semitones higher and still rounds to 48.
    mags[44] = 0.25f;   // 440 Hz: A4, key 48
    mags[45] = 0.5f;    // 450 Hz: A4 as well, louder
    mags[2] = 1.0f;     // 20 Hz: below A0
    mags[1000] = 1.0f;  // 10 kHz: above C8
    s.updateSpectrum (mags, n, 40960.0);
    ASSERT_EQ (s.keyLevels.size(), 88u);
    EXPECT_FLOAT_EQ (s.keyLevels[48], 0.5f);
    // Summing the other keys also catches the 20 Hz and 10 kHz bins being clamped onto the end
    // keys, 0 and 87, instead of dropped.
    float others = 0.0f;
    for (size_t k = 0; k < s.keyLevels.size(); ++k)
        others += k == 48 ? 0.0f : s.keyLevels[k];
    EXPECT_EQ (others, 0.0f);

    // The loudest key is a full-height yellow bar.
    auto image = s.createComponentSnapshot (s.getLocalBounds());
    // 48 * 10 + 4 = 484, inside key 48's span from 480 to 490. Forty pixels on is key 52, which is
    // silent.
    const int barX = (int) (48.0f * 880.0f / 88.0f) + 4;
    EXPECT_EQ (image.getPixelAt (barX, 100).getARGB(), 0xffffff00u);
    EXPECT_EQ (image.getPixelAt (barX + 40, 100).getARGB(), 0xff000000u);

    // With all bins at zero there is no loudest key to scale against, and the bar from the
    // previous update must be gone too.
    std::fill (mags.begin(), mags.end(), 0.0f);
    s.updateSpectrum (mags, n, 40960.0);
    image = s.createComponentSnapshot (s.getLocalBounds());
    EXPECT_FALSE (anyPixel (image, image.getBounds(), [] (juce::Colour c) { return c.getARGB() != 0xff000000u; }));
}

TEST (FrostmoteWaveform, ClicksMoveThePlayheadAndNoSoundShowsTheHint)
{
    BRIMVALE_NEEDS_DISPLAY ("mouse events need a desktop");
    FrostmoteAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    brvl_frostmote::WaveformDisplay w (p);
    w.setSize (880, 270);

    // Without a sound: black with the grey hint in the middle.
    auto image = w.createComponentSnapshot (w.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0xff000000u);
    // The area is centred on (440, 135), the middle of the 880 x 270 view. Equal red and blue
    // means grey, and the threshold of 60 rules out the black background while accepting softened
    // text edges.
    EXPECT_TRUE (anyPixel (image, { 300, 125, 280, 20 }, [] (juce::Colour c) { return c.getRed() > 60 && c.getRed() == c.getBlue(); }));

    p.setSample (sine (48000), 48000.0);
    const auto at = [&w] (float x) { return mouseEvent (w, { x, 100.0f }, { x, 100.0f }); };
    // x = 880 is the right edge, one past the last pixel column, and must give exactly 1.
    w.mouseDown (at (880.0f));
    EXPECT_TRUE (p.isDraggingPlayhead.load());
    EXPECT_FLOAT_EQ (p.playhead->get(), 1.0f);
    EXPECT_FLOAT_EQ (p.displayPosition.load(), 1.0f);
    // 220 / 880 = 0.25. The later pixel checks at column 220 rely on this position.
    w.mouseDrag (at (220.0f));
    EXPECT_NEAR (p.playhead->get(), 0.25f, 1e-4f);
    w.mouseUp (at (220.0f));
    EXPECT_FALSE (p.isDraggingPlayhead.load());

    // The playhead is drawn where the position is: yellow while stopped.
    image = w.createComponentSnapshot (w.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (220, 10).getARGB(), 0xffffff00u);
    // No audio block is processed in this test, so the playhead stays at column 220 and only its
    // colour changes.
    p.isPlaying = true;
    image = w.createComponentSnapshot (w.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (220, 10).getARGB(), 0xff008000u);
}
