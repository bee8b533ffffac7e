// Glint12's editor: the operator views and the sizes they give, the routing
// matrix bound cell by cell, the value texts of the bar sliders and of the
// Nyquist slider, the waveform selectors kept in step with their parameters,
// and the voice-name strip.

#include "ConditionWait.h"
#include "Glint12RouteWatcher.h"
#include "GuiTestSupport.h"
#include "hosted/glint12/Glint12Editor.h"
#include "engine/SampleArchive.h"
#include "hosted/glint12/Glint12Processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using brvl_glint12::Glint12SynthAudioProcessor;
using brvl_glint12::Glint12SynthAudioProcessorEditor;

template <typename Control>
Control* controlAt (juce::Component& editor, juce::Rectangle<int> bounds)
{
    for (auto* child : editor.getChildren())
        if (auto* c = dynamic_cast<Control*> (child); c != nullptr && child->getBounds() == bounds)
            return c;
    return nullptr;
}

// Hidden operators' controls sit where row 0's do: this finds the shown one.
template <typename Control>
Control* shownAt (juce::Component& editor, juce::Rectangle<int> bounds)
{
    for (auto* child : editor.getChildren())
        if (auto* c = dynamic_cast<Control*> (child); c != nullptr && child->isVisible() && child->getBounds() == bounds)
            return c;
    return nullptr;
}

template <typename Control>
int visibleCount (juce::Component& editor)
{
    int n = 0;
    for (auto* child : editor.getChildren())
        if (dynamic_cast<Control*> (child) != nullptr && child->isVisible())
            ++n;
    return n;
}

float plainValue (Glint12SynthAudioProcessor& p, const juce::String& id)
{
    return p.getParameterTree().getRawParameterValue (id)->load();
}

void setPlain (Glint12SynthAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

struct Rig
{
    Glint12SynthAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> base { processor.createEditor() };
    Glint12SynthAudioProcessorEditor& editor = dynamic_cast<Glint12SynthAudioProcessorEditor&> (*base);
    juce::ComboBox& view = *controlAt<juce::ComboBox> (editor, { 68, 20, 60, 28 });

    void chooseView (int id) { view.setSelectedId (id, juce::sendNotificationSync); }
};
} // namespace

TEST (Glint12Editor, TheViewSelectorShowsItsOperatorsAtTheirHeight)
{
    Rig rig;
    EXPECT_EQ (rig.editor.getWidth(), 935);
    EXPECT_EQ (rig.editor.getHeight(), 771);
    EXPECT_EQ (rig.view.getText(), "All");
    EXPECT_EQ (visibleCount<juce::ToggleButton> (rig.editor), 12 * 11 + 12 + 3); // routes, cancels, three switches

    // "7 to 12" shows operators 7 to 12 in the first six rows: the first
    // row's first route cell is operator 7 modulating operator 1.
    rig.chooseView (24);
    EXPECT_EQ (rig.editor.getHeight(), 464);
    EXPECT_EQ (visibleCount<juce::ToggleButton> (rig.editor), 6 * 11 + 6 + 3);
    auto* cell = shownAt<juce::ToggleButton> (rig.editor, { 617, 150, 24, 24 });
    ASSERT_NE (cell, nullptr);
    cell->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (rig.processor, "route_6_0"), 1.0f);

    const struct
    {
        int id;
        const char* text;
        int height;
    } views[] = { { 1, "All", 776 }, { 23, "1 to 6", 464 }, { 22, "9 to 12", 360 }, { 14, "1 & 2", 256 }, { 13, "12", 204 },
                  { 24, "7 to 12", 464 }, { 1, "All", 776 } };
    for (const auto& v : views)
    {
        rig.chooseView (v.id);
        EXPECT_EQ (rig.view.getText(), v.text);
        EXPECT_EQ (rig.editor.getWidth(), 935) << v.text;
        EXPECT_EQ (rig.editor.getHeight(), v.height) << v.text;
    }
}

TEST (Glint12Editor, EachMatrixCellIsBoundToItsRouteAndTheDiagonalHoldsFeedback)
{
    Rig rig;
    // Row 3 (operator index 2), column 1: operator 3 modulates operator 1.
    auto* cell = controlAt<juce::ToggleButton> (rig.editor, { 617, 150 + 52 * 2, 24, 24 });
    ASSERT_NE (cell, nullptr);
    cell->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (rig.processor, "route_2_0"), 1.0f);
    EXPECT_EQ (plainValue (rig.processor, "route_0_2"), 0.0f);

    // Row 1, column 1 is no route: operator 1's feedback knob fills it, clear of
    // the toggles either side.
    EXPECT_EQ (controlAt<juce::ToggleButton> (rig.editor, { 617, 150, 24, 24 }), nullptr);
    auto* feedback = controlAt<juce::Slider> (rig.editor, { 614, 147, 30, 30 });
    ASSERT_NE (feedback, nullptr);
    setPlain (rig.processor, "feedback_0", 0.5f);
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([&] { return feedback->getValue() == 0.5; }));
}

// The columns of `image` where anything is painted.
juce::Range<int> inkedColumns (const juce::Image& image)
{
    int first = image.getWidth(), last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                first = std::min (first, x);
                last = std::max (last, x);
            }
    return last < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

// The top strip and the matrix's feedback knobs at their places. Where
// their bounds reach over a neighbour's they paint nothing there, except the
// chorus amount's dial, which is moved clear of the chorus width knob.
TEST (Glint12Editor, TheTopStripAndTheFeedbackKnobsSitAtTheirPlaces)
{
    Rig rig;
    const struct
    {
        juce::Rectangle<int> bounds;
        const char* what;
    } sliders[] = { { { 125, 20, 100, 28 }, "nyquist" },       { { 602, 17, 38, 38 }, "chorus amount" },
                    { { 640, 17, 38, 38 }, "chorus width" },   { { 614, 147, 30, 30 }, "feedback 1" },
                    { { 614 + 24 * 5, 147 + 52 * 5, 30, 30 }, "feedback 6" },
                    { { 614 + 24 * 11, 147 + 52 * 11, 30, 30 }, "feedback 12" } };
    for (const auto& s : sliders)
        EXPECT_NE (controlAt<juce::Slider> (rig.editor, s.bounds), nullptr) << s.what;
    EXPECT_NE (controlAt<juce::ComboBox> (rig.editor, { 760, 20, 150, 28 }), nullptr);
    juce::ToggleButton* mode = nullptr;
    for (auto* child : rig.editor.getChildren())
        if (auto* t = dynamic_cast<juce::ToggleButton*> (child); t != nullptr && t->getButtonText() == "Feedback Self-FM")
            mode = t;
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->getBounds(), juce::Rectangle<int> (674, 20, 100, 28));

    auto inkOf = [] (juce::Component& c) { return inkedColumns (c.createComponentSnapshot (c.getLocalBounds())) + c.getX(); };
    // A feedback knob paints only inside its own 24-pixel cell of the matrix.
    auto* feedback = controlAt<juce::Slider> (rig.editor, { 614 + 24 * 4, 147 + 52 * 4, 30, 30 });
    ASSERT_NE (feedback, nullptr);
    feedback->setValue (1.0, juce::dontSendNotification);
    EXPECT_GE (inkOf (*feedback).getStart(), 617 + 24 * 4);
    EXPECT_LE (inkOf (*feedback).getEnd(), 641 + 24 * 4);
    EXPECT_GT (inkOf (*feedback).getLength(), 12);
    // The Nyquist slider at its lowest paints nothing under the view box, the
    // feedback-mode toggle nothing under the engine's box.
    auto* nyquist = controlAt<juce::Slider> (rig.editor, { 125, 20, 100, 28 });
    ASSERT_NE (nyquist, nullptr);
    nyquist->setValue (nyquist->getMinimum(), juce::dontSendNotification);
    EXPECT_GE (inkOf (*nyquist).getStart(), 128);
    EXPECT_LE (inkOf (*mode).getEnd(), 760);
    // At 612 the chorus amount's dial would reach into the width knob's bounds.
    auto* amount = controlAt<juce::Slider> (rig.editor, { 602, 17, 38, 38 });
    ASSERT_NE (amount, nullptr);
    amount->setTopLeftPosition (612, 17);
    EXPECT_GT (inkOf (*amount).getEnd(), 640);
}

// The small captions over the top strip sit centred in their own boxes,
// whatever the controls under them do.
TEST (Glint12Editor, TheTopStripCaptionsAreCentredInTheirBoxes)
{
    Rig rig;
    // Dark ink on the sand, from the editor's own painting only.
    const auto inkCentre = [&] (juce::Rectangle<int> band) {
        const auto image = rig.editor.createComponentSnapshot (band, false, 1.0f);
        int first = image.getWidth(), last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getRed() < 150)
                {
                    first = std::min (first, x);
                    last = std::max (last, x);
                }
        return last < 0 ? -1.0f : (float) band.getX() + (float) (first + last + 1) * 0.5f;
    };
    const struct
    {
        juce::Rectangle<int> band;
        float centre;
        const char* what;
    } captions[] = { { { 60, 11, 76, 9 }, 68.0f + 30.0f, "VIEW OP" }, { { 585, 11, 110, 9 }, 615.0f + 30.0f, "CHORUS" } };
    for (const auto& c : captions)
        EXPECT_NEAR (inkCentre (c.band), c.centre, 1.5f) << c.what;
}

// The editor's "Randomize" and "Stab" switch the matrix toggles, whose
// attachments write each changed route, inside a gesture.
TEST (Glint12Editor, RandomizeAndStabSwitchTheMatrixToggles)
{
    Rig rig;
    setPlain (rig.processor, "route_3_1", 1.0f);
    glint12test::RouteWatcher watcher (rig.processor);
    for (const char* name : { "Randomize", "Stab" })
    {
        juce::TextButton* button = nullptr;
        for (auto* child : rig.editor.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == name)
                button = b;
        ASSERT_NE (button, nullptr) << name;
        watcher.clear();
        button->onClick();
        int writes = 0;
        for (int m = 0; m < 12; ++m)
            for (int t = 0; t < 12; ++t)
                if (m != t)
                {
                    const auto& r = watcher.routes[(size_t) (m * 12 + t)];
                    EXPECT_EQ (r.writesOutsideGesture, 0) << name << " " << m << ">" << t;
                    EXPECT_EQ (r.begun, r.writes) << name << " " << m << ">" << t;
                    EXPECT_EQ (r.ended, r.writes) << name << " " << m << ">" << t;
                    writes += r.writes;
                }
        EXPECT_GT (writes, 0) << name;
    }
}

TEST (Glint12Editor, BarAndNyquistSlidersShowLabelledParameterTexts)
{
    Rig rig;
    const struct
    {
        juce::Rectangle<int> bounds;
        const char* text;
    } bars[] = { { { 130, 84, 84, 24 }, "Rate 5.00 Hz" },   { { 218, 84, 84, 24 }, "Delay 0.00 s" },
                 { { 306, 84, 84, 24 }, "Pitch 0 ct" },     { { 394, 84, 84, 24 }, "Wheel 40 ct" },
                 { { 482, 84, 84, 24 }, "Amp 0.0 dB" },     { { 617, 54, 130, 24 }, "P.Env 0.00 st" },
                 { { 753, 54, 130, 24 }, "P.Time 0.20 s" } };
    for (const auto& b : bars)
    {
        auto* slider = controlAt<juce::Slider> (rig.editor, b.bounds);
        ASSERT_NE (slider, nullptr) << b.text;
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearBar) << b.text;
        EXPECT_EQ (slider->getTextFromValue (slider->getValue()), b.text);
    }

    // Typed text may repeat the label, in any case, or leave it out.
    auto* rate = controlAt<juce::Slider> (rig.editor, { 130, 84, 84, 24 });
    ASSERT_NE (rate, nullptr);
    for (const char* typed : { "Rate 3", "rate 3", " 3 ", "RATE7.5" })
        EXPECT_DOUBLE_EQ (rate->getValueFromText (typed), juce::String (typed).retainCharacters ("0123456789.").getDoubleValue())
            << typed;
    rate->setValue (rate->getValueFromText ("rate 3"), juce::sendNotificationSync);
    EXPECT_NEAR (plainValue (rig.processor, "lfoRate"), 3.0f, 1.0e-6f);
    EXPECT_EQ (rate->getTextFromValue (rate->getValue()), "Rate 3.00 Hz");

    auto* nyquist = controlAt<juce::Slider> (rig.editor, { 125, 20, 100, 28 });
    ASSERT_NE (nyquist, nullptr);
    EXPECT_EQ (nyquist->getTextFromValue (nyquist->getValue()), "24000 Hz");
    EXPECT_DOUBLE_EQ (nyquist->getValueFromText ("1000"), 1000.0);

    // A typed "nan" keeps what the slider holds: a NaN would pass the range
    // into the parameter and the voices.
    for (const char* typed : { "nan", "Rate nan", "rate -nan" })
        EXPECT_DOUBLE_EQ (rate->getValueFromText (typed), rate->getValue()) << typed;
    EXPECT_DOUBLE_EQ (nyquist->getValueFromText ("nan"), nyquist->getValue());
}

TEST (Glint12Editor, WaveformSelectorsFollowTheirParametersBothWays)
{
    Rig rig;
    auto* wave = controlAt<juce::ComboBox> (rig.editor, { 507, 150 + 52 * 3, 80, 24 });
    ASSERT_NE (wave, nullptr);
    EXPECT_EQ (wave->getText(), "Sine");
    juce::StringArray items;
    for (int i = 0; i < wave->getNumItems(); ++i)
        items.add (wave->getItemText (i) + "=" + juce::String (wave->getItemId (i)));
    EXPECT_EQ (items.joinIntoString (" "), "Sine=1 Tri=2 Saw=3 Square=4 512=5 1024=6 2048=7");

    // A load elsewhere (a preset, a voice) shows on the selector.
    setPlain (rig.processor, "op3_osc", 3.0f);
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([&] { return wave->getSelectedId() == 4; }));
    EXPECT_EQ (wave->getText(), "Square");

    // The user's pick sets the parameter.
    wave->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (rig.processor, "op3_osc"), 2.0f);
}

TEST (Glint12Editor, TheVoiceNameShowsInItsStripOnlyWhenThereIsOne)
{
    BRIMVALE_NEEDS_DISPLAY ("the name strip is read from the editor's pixels");
    Rig rig;
    const juce::Rectangle<int> strip (184, 54, 401, 24);
    const auto greenPixels = [&] {
        const auto image = rig.editor.createComponentSnapshot (strip, false, 1.0f);
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += (c.getGreen() > 200 && c.getRed() < 60 && c.getBlue() < 110) ? 1 : 0;
            }
        return n;
    };
    const auto stripBack = [&] { return rig.editor.createComponentSnapshot ({ 178, 56, 2, 2 }, false, 1.0f).getPixelAt (0, 0); };

    const auto plain = stripBack();
    EXPECT_EQ (greenPixels(), 0);

    rig.processor.setVoiceName ("E.PIANO 1");
    EXPECT_GT (greenPixels(), 20);
    // The strip is a dark brown box over the light panel.
    const auto boxed = stripBack();
    EXPECT_LT (boxed.getBrightness(), plain.getBrightness() - 0.3f);

    rig.processor.setVoiceName ({});
    EXPECT_EQ (greenPixels(), 0);
    EXPECT_EQ (stripBack(), plain);
}

TEST (Glint12Editor, ARightDragOnARatioKnobStepsByQuartersUpTo20)
{
    Rig rig;
    auto* ratio = controlAt<brvl_glint12::RatioKnob> (rig.editor, { 410, 136, 55, 50 });
    ASSERT_NE (ratio, nullptr);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const struct
    {
        float from;
        int pixelsUp;
        float reached;
    } drags[] = { { 1.0f, 20, 1.75f }, { 1.0f, 3, 1.0f }, { 1.0f, -20, 0.25f }, { 19.9f, 4, 20.0f }, { 19.9f, 40, 20.0f } };
    for (const auto& d : drags)
    {
        setPlain (rig.processor, "op0_ratio", d.from);
        const juce::Point<float> down (27.0f, 25.0f), to (27.0f, 25.0f - (float) d.pixelsUp);
        ratio->mouseDown (brimvale::test::mouseEvent (*ratio, down, down, right));
        EXPECT_NEAR (plainValue (rig.processor, "op0_ratio"), d.from, 1.0e-5f) << "a right press alone changes nothing";
        ratio->mouseDrag (brimvale::test::mouseEvent (*ratio, to, down, right, juce::MouseInputSource::defaultPressure, true));
        ratio->mouseUp (brimvale::test::mouseEvent (*ratio, to, down, juce::ModifierKeys()));
        EXPECT_NEAR (plainValue (rig.processor, "op0_ratio"), d.reached, 1.0e-5f) << d.from << " up " << d.pixelsUp;
    }
}

// The "Opaltone" button's menu holds exactly the import item, a separator and
// the mode switch ticked as the mode stands; "Opaltone Mode" switches the mode
// over each way, and any other result changes nothing.
TEST (Glint12Editor, TheOpaltoneMenuHoldsTheImportAndTheModeSwitch)
{
    Glint12SynthAudioProcessor p;
    Glint12SynthAudioProcessorEditor e (p);
    const auto lines = [&e] {
        juce::StringArray out;
        const auto built = e.createOpaltoneMenu();
        for (juce::PopupMenu::MenuItemIterator it (built, true); it.next();)
        {
            const auto& item = it.getItem();
            out.add (item.isSeparator ? juce::String ("---")
                     : item.subMenu != nullptr
                         ? "[" + item.text + "]"
                         : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
        }
        return out;
    };
    const auto mode = [&p] { return p.getParameterTree().getRawParameterValue ("opaltoneMode")->load(); };

    EXPECT_EQ (lines(), juce::StringArray ({ "1 Import Voice from .syx...", "---", "2 Opaltone Mode" }));

    e.handleOpaltoneMenuResult (2);
    EXPECT_EQ (mode(), 1.0f);
    EXPECT_EQ (lines(), juce::StringArray ({ "1 Import Voice from .syx...", "---", "2 Opaltone Mode *" }));
    e.handleOpaltoneMenuResult (2);
    EXPECT_EQ (mode(), 0.0f);
    EXPECT_EQ (lines()[2], "2 Opaltone Mode");

    const auto state = [&p] {
        juce::MemoryBlock b;
        p.getStateInformation (b);
        return b;
    };
    const auto untouched = state();
    for (int other : { 0, 3, 1000 }) // dismissed, and ids the menu does not hold
    {
        e.handleOpaltoneMenuResult (other);
        EXPECT_EQ (state(), untouched) << other;
    }
}

namespace
{
// A mono float WAV of 300 frames swinging between 0.5 and -0.25; when
// `cutShort`, a trailing "LIST" chunk follows that claims 1000 bytes of which
// 10 are there, as a copy broken off part way leaves it.
juce::MemoryBlock singleCycleWav (bool cutShort)
{
    std::vector<float> take (300);
    for (size_t i = 0; i < take.size(); ++i)
        take[i] = i % 2 == 0 ? 0.5f : -0.25f;
    auto bytes = writeWavBytes ({ take.data() }, (juce::int64) take.size(), 32, true, 48000);
    if (cutShort)
    {
        const juce::uint32 claimed = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 1000);
        bytes.append ("LIST", 4);
        bytes.append (&claimed, 4);
        bytes.append ("0123456789", 10);
        const juce::uint32 riff = juce::ByteOrder::swapIfBigEndian ((juce::uint32) bytes.getSize() - 8);
        bytes.copyFrom (&riff, 4, 4);
    }
    return bytes;
}

juce::AlertWindow* alertOnScreen() { return brimvale::test::onDesktop<juce::AlertWindow>(); }
} // namespace

// A single-cycle wave that loads whole says nothing; one whose file was cut
// short still loads its sound but says the file was cut short, so a damaged
// file is not taken for a whole one.
TEST (Glint12Editor, AWaveFileCutShortLoadsAndSaysSoWhileAWholeOneSaysNothing)
{
    brimvale::test::TemporaryFolder temp;
    for (const bool cut : { false, true })
    {
        SCOPED_TRACE (cut ? "cut short" : "whole");
        const auto file = temp.folder.getChildFile (cut ? "cut.wav" : "whole.wav");
        const auto bytes = singleCycleWav (cut);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        ASSERT_EQ (alertOnScreen(), nullptr);

        Glint12SynthAudioProcessor p;
        Glint12SynthAudioProcessorEditor e (p);
        e.singleCycleWaveChosen (4, file, 512);

        const auto table = p.getUserWave (4);
        ASSERT_EQ ((int) table.size(), 512);
        EXPECT_NEAR (table[0], 1.0f, 1.0e-3f) << "scaled to a peak of 1";
        EXPECT_NEAR (table[1], -0.5f, 1.0e-3f);
        EXPECT_NEAR (table[299], -0.5f, 1.0e-3f);
        EXPECT_EQ (table[300], 0.0f) << "the table past the file's 300 frames is silent";

        auto* alert = alertOnScreen();
        if (! cut)
        {
            EXPECT_EQ (alert, nullptr) << "a whole file loads without a message";
            continue;
        }
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Load Single-Cycle Wave");
        auto* text = brimvale::test::findChild<juce::Label> (*alert); // the window's title, then its message
        ASSERT_NE (text, nullptr);
        EXPECT_TRUE (text->getText().endsWith (waveCutShortMessage)) << text->getText();
        alert->exitModalState (0);
        ASSERT_TRUE (brimvale::test::runMessagesUntil ([] { return alertOnScreen() == nullptr; }));
    }
}

// A click on any route cell of the matrix writes that route alone, on and
// off, each time inside one change gesture of its own.
TEST (Glint12Editor, EveryRouteClickIsOneGestureOnItsOwnRoute)
{
    Rig rig;
    struct Event
    {
        int index;
        char kind; // 'b' begin, 'v' value, 'e' end
        float value;
        bool operator== (const Event& o) const { return index == o.index && kind == o.kind && value == o.value; }
    };
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        std::vector<Event> events;
        void parameterValueChanged (int index, float v) override { events.push_back ({ index, 'v', v }); }
        void parameterGestureChanged (int index, bool starting) override
        {
            events.push_back ({ index, starting ? 'b' : 'e', 0.0f });
        }
    } recorder;
    std::vector<juce::AudioProcessorParameter*> routeParameters;
    for (int m = 0; m < 12; ++m)
        for (int t = 0; t < 12; ++t)
            if (m != t)
            {
                auto* p = rig.processor.getParameterTree().getParameter ("route_" + juce::String (m) + "_" + juce::String (t));
                ASSERT_NE (p, nullptr);
                p->addListener (&recorder);
                routeParameters.push_back (p);
            }
    int cells = 0;
    for (int m = 0; m < 12; ++m)
        for (int t = 0; t < 12; ++t)
        {
            if (m == t)
                continue;
            auto* cell = shownAt<juce::ToggleButton> (rig.editor, { 617 + 24 * t, 150 + 52 * m, 24, 24 });
            ASSERT_NE (cell, nullptr) << m << ">" << t;
            auto* route = rig.processor.getParameterTree().getParameter ("route_" + juce::String (m) + "_" + juce::String (t));
            const int index = route->getParameterIndex();
            for (const float expected : { 1.0f, 0.0f })
            {
                recorder.events.clear();
                cell->triggerClick();
                brimvale::test::drainMessages();
                const std::vector<Event> wanted { { index, 'b', 0.0f }, { index, 'v', expected }, { index, 'e', 0.0f } };
                ASSERT_TRUE (recorder.events == wanted) << m << ">" << t << ": " << recorder.events.size() << " events";
            }
            ++cells;
        }
    EXPECT_EQ (cells, 132);
    for (auto* p : routeParameters)
        p->removeListener (&recorder);
}

namespace
{
// Stands in for the dialogs: keeps each completion until the test closes
// its chooser, and runs it only if the chooser still exists, as a chooser
// that is destroyed ends its dialog with no completion.
struct HeldChoosers
{
    struct Held
    {
        int opened;
        std::weak_ptr<juce::FileChooser> chooser;
        Glint12SynthAudioProcessorEditor::Completion done;
    };
    std::vector<Held> open;
    int opened = 0;
    std::vector<int> completed; // which choosers ran their completion, counted from 1 as they opened

    Glint12SynthAudioProcessorEditor::ChooserLauncher launcher()
    {
        return [this] (const std::shared_ptr<juce::FileChooser>& c, int,
                       Glint12SynthAudioProcessorEditor::Completion done) {
            open.push_back ({ ++opened, c, std::move (done) });
        };
    }
    // Closes every open chooser as cancelled, in the order they opened.
    void closeAll()
    {
        auto closing = std::move (open);
        open.clear();
        for (auto& held : closing)
            if (const auto chooser = held.chooser.lock())
            {
                auto done = std::move (held.done);
                done (*chooser);
                completed.push_back (held.opened);
            }
    }
};
} // namespace

// Each chooser of a wave, a save and a load lives until its own completion
// has run, whatever opens after it; the import chooser is the editor's own,
// replaced by the next import.
TEST (Glint12Editor, EveryChooserRunsItsCompletionWhateverOpensAfterIt)
{
    Rig rig;
    HeldChoosers dialogs;
    rig.editor.setChooserLauncher (dialogs.launcher());
    auto* wave = controlAt<juce::ComboBox> (rig.editor, { 507, 150 + 52 * 3, 80, 24 });
    ASSERT_NE (wave, nullptr);
    auto button = [&rig] (const juce::String& text) {
        for (auto* child : rig.editor.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;
        return static_cast<juce::TextButton*> (nullptr);
    };
    ASSERT_NE (button ("Save"), nullptr);
    ASSERT_NE (button ("Load"), nullptr);

    wave->setSelectedId (5, juce::sendNotificationSync);
    button ("Save")->onClick();
    button ("Load")->onClick();
    rig.editor.handleOpaltoneMenuResult (1);
    ASSERT_EQ (dialogs.open.size(), 4u);
    dialogs.closeAll();
    // The wave's, the save's, the load's and the import's.
    EXPECT_EQ (dialogs.completed, (std::vector<int> { 1, 2, 3, 4 }));

    // A second import ends the first; a save opened meanwhile still completes.
    dialogs.completed.clear();
    rig.editor.handleOpaltoneMenuResult (1);
    button ("Save")->onClick();
    rig.editor.handleOpaltoneMenuResult (1);
    dialogs.closeAll();
    EXPECT_EQ (dialogs.completed, (std::vector<int> { 6, 7 }));
}
