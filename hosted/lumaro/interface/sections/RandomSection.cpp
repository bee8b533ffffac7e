/*
 * Builds the control panel of one random LFO and plots that source's two output channels as it
 * runs. The section derives its control names from a prefix, so several such panels can share this
 * code. The viewer finds the engine output through its GUI parent, then in each running frame
 * shifts its stored points right, puts the newest pair at the left and draws both lines. The sync
 * selector's value also decides whether the divider between the two keytrack sliders is visible,
 * so each path that can change a value ends by checking it again.
 */
#include "hosted/lumaro/interface/sections/RandomSection.h"

#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/sections/LfoSection.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
// Entry n here and entry n in the short table below must name the same style, as both are handed
// to one selector.
const std::string kStyleNames[] = { "Perlin", "Sample & Hold", "Sine Interpolate", "Lorenz Attractor" };
// The selector's own text; its list shows the names above.
const std::string kStyleShortNames[] = { "Perlin", "S & H", "Sine", "Lorenz" };
// The sync selector value, after truncation to int, at which showKeytrackDivider() shows the
// divider.
constexpr int kKeytrackMode = 4;

void useTextLook (SynthSlider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setLookAndFeel (&TextLookAndFeel::instance());
}

// Scales the alpha by 1 - fade and keeps the colour: alpha 255 with a fade of 0.4 gives 153, a
// fade of 1 gives 0. The clamp comes before the narrowing cast, so a fade outside 0 to 1 cannot
// wrap the byte.
juce::Colour faded (juce::Colour c, float fade)
{
    return c.withAlpha ((juce::uint8) std::clamp ((int) std::lround ((float) c.getAlpha() * (1.0f - fade)), 0, 255));
}
} // namespace

//==============================================================================
RandomViewer::RandomViewer (const std::string& sourceName)
    : OpenGlLineRenderer (kResolution, false), source (sourceName), right (kResolution, false)
{
    setName (sourceName);
    addAndMakeVisible (right);
    // The viewer is itself the left channel's line and owns the right one, so both get the same
    // setup here and the same steps in render().
    for (OpenGlLineRenderer* line : { static_cast<OpenGlLineRenderer*> (this), &right })
    {
        line->setFill (true);
        line->setFillCenter (-1.0f);
        line->setBoostAmount (1.0f);
        line->setFillBoostAmount (1.0f);
        for (int i = 0; i < kResolution; ++i)
        {
            // Placeholder positions: the first running frame in render() gives all 64 points a
            // real x before either line is drawn.
            line->setXAt (i, 10000.0f);
            line->setYAt (i, 0.0f);
            line->setBoostLeft (i, 0.0f);
        }
    }
    // The right line covers the whole viewer, so it has to let mouse events through to the viewer
    // beneath.
    right.setInterceptsMouseClicks (false, false);
}

void RandomViewer::parentHierarchyChanged()
{
    // Looked up again at each change of parents, and null while there is no GUI above; render()
    // tests it for that reason.
    gui = findParentSynthGuiInterface (this);
    // Looked up once: the engine keeps its outputs for its whole life.
    if (output == nullptr && gui != nullptr && gui->getSynth() != nullptr)
        output = gui->getSynth()->getEngine().getStatusOutput (source);
    OpenGlLineRenderer::parentHierarchyChanged();
}

void RandomViewer::resized()
{
    OpenGlLineRenderer::resized();
    // Both lines must have the same bounds, because render() computes the points of both from the
    // viewer's own width and height.
    right.setBounds (getLocalBounds());
}

void RandomViewer::paintBackground (juce::Graphics& g)
{
    if (isVisible())
    {
        g.setColour (findColour (Skin::kWidgetBackground, true));
        g.fillRect (getLocalBounds());
    }
    // A one pixel line at half height, which is where render() puts a value of 0.5.
    g.setColour (findColour (Skin::kWidgetPrimaryDisabled, true));
    g.fillRect (0, getHeight() / 2, getWidth(), 1);
}

void RandomViewer::render (OpenGlWrapper& wrapper, bool animate)
{
    SynthBase* synth = gui != nullptr ? gui->getSynth() : nullptr;
    // Without a GUI, a synth, an output, animation or an enabled source, the stored points stay
    // untouched and only the corners are drawn. The history therefore resumes where it stopped.
    const bool running = synth != nullptr && output != nullptr && animate
                         && synth->getEngine().isSourceOwnerEnabled (source);
    if (! running)
    {
        renderCorners (wrapper, animate);
        return;
    }
    const float w = (float) getWidth(), h = (float) getHeight();
    for (OpenGlLineRenderer* line : { static_cast<OpenGlLineRenderer*> (this), &right })
    {
        line->setLineWidth (findValue (Skin::kWidgetLineWidth));
        line->setFillCenter (findValue (Skin::kWidgetFillCenter));
        // Runs from the oldest point down so that each point takes its neighbour's height before
        // that neighbour is overwritten; counting up would smear one value along the line. Points
        // 0 and 1 are left for the new value. With a width of 126, point 2 lands at x 4 and point
        // 63 at 126.
        for (int i = kResolution - 1; i >= 2; --i)
        {
            line->setXAt (i, (float) i * w / (float) (kResolution - 1));
            line->setYAt (i, line->getYAt (i - 1));
            line->setBoostLeft (i, line->getBoostLeft (i - 1));
        }
    }
    // Read once per frame, so both lanes are drawn from the same reading.
    const auto v = output->value();
    const float values[2] = { v[0], v[1] };
    int lane = 0;
    for (OpenGlLineRenderer* line : { static_cast<OpenGlLineRenderer*> (this), &right })
    {
        // A lane without a number is drawn at the bottom, where zero is.
        const float value = std::isfinite (values[lane]) ? values[lane] : 0.0f;
        // Pixel y grows downwards, so the value is flipped: at height 80, a value of 1 gives 0,
        // 0.25 gives 60 and 0 gives 80.
        const float y = h * (1.0f - value);
        // Points 0 and 1 share the new height, and the first sits one pixel outside the left edge,
        // so the line enters the view flat.
        line->setXAt (0, -1.0f);
        line->setXAt (1, 0.0f);
        line->setYAt (0, y);
        line->setYAt (1, y);
        // Points 2 and 3 now hold the two previous frames. If the new value or either of them lies
        // on the bottom edge, the three leading points get a boost of -1, otherwise 0; the shift
        // above later carries that boost along with the heights.
        const bool atBottom = y >= h || line->getYAt (2) >= h || line->getYAt (3) >= h;
        for (int i = 0; i < 3; ++i)
            line->setBoostLeft (i, atBottom ? -1.0f : 0.0f);
        line->markChanged();
        ++lane;
    }
    const float fade = findValue (Skin::kWidgetFillFade);
    setColor (findColour (Skin::kWidgetPrimary1, true));
    const juce::Colour leftFill = findColour (Skin::kWidgetSecondary1, true);
    setFillColors (faded (leftFill, fade), leftFill);
    right.setColor (findColour (Skin::kWidgetPrimary2, true));
    const juce::Colour rightFill = findColour (Skin::kWidgetSecondary2, true);
    right.setFillColors (faded (rightFill, fade), rightFill);

    // The right channel is drawn first and so lies under the left; the corners come last, over
    // both.
    right.drawLines (wrapper, true);
    drawLines (wrapper, true);
    renderCorners (wrapper, animate, findColour (Skin::kBody, true), findValue (Skin::kWidgetRoundedCorner));
}

//==============================================================================
SynthSlider* RandomSection::addControl (std::unique_ptr<SynthSlider> slider)
{
    // The raw pointer is taken before the move empties the unique_ptr. It stays valid when the
    // vector grows, since only the owning pointers move and the slider itself does not.
    SynthSlider* raw = slider.get();
    controls.push_back (std::move (slider));
    addSlider (raw);
    return raw;
}

RandomSection::RandomSection (const juce::String& name, const std::string& controlPrefix)
    : SynthSection (name), prefix (controlPrefix), viewer (controlPrefix)
{
    setSkinOverride (Skin::kRandomLfo);
    addOpenGlComponent (&viewer);
    addAndMakeVisible (viewer);

    frequency = addControl (SynthSlider::create (prefix + "_frequency"));
    useTextLook (*frequency);
    tempo = addControl (SynthSlider::create (prefix + "_tempo"));
    useTextLook (*tempo);
    tempo->setSensitivity (0.3);
    keytrackTranspose = addControl (SynthSlider::create (prefix + "_keytrack_transpose"));
    useTextLook (*keytrackTranspose);
    keytrackTranspose->setSensitivity (0.2);
    keytrackTune = addControl (SynthSlider::create (prefix + "_keytrack_tune"));
    useTextLook (*keytrackTune);
    keytrackTune->setMaxDisplayCharacters (3);
    keytrackTune->setMaxDecimalPlaces (0);

    divider = std::make_unique<OpenGlQuad> (Shaders::kColor);
    addOpenGlComponent (divider.get());
    divider->setInterceptsMouseClicks (false, false);

    // The selector is created with references to the four sliders, so those have to exist by now.
    // The cast is unchecked and relies on createSyncSelector() making a TempoSelector.
    sync = static_cast<TempoSelector*> (
        addControl (LfoSection::createSyncSelector (prefix + "_sync", *frequency, *tempo, *keytrackTranspose, *keytrackTune)));

    style = static_cast<TextSelector*> (addControl (std::make_unique<TextSelector> (prefix + "_style")));
    useTextLook (*style);
    style->setLongStringLookup (kStyleNames, (int) std::size (kStyleNames));
    style->setStringLookup (kStyleShortNames, (int) std::size (kStyleShortNames));

    // The section gets only a raw pointer through addButton(); the returned unique_ptr owns the
    // button and must be stored in a member.
    const auto textButton = [this] (const std::string& control, const juce::String& text) {
        auto button = SynthButton::create (control);
        addButton (button.get());
        button->setButtonText (text);
        button->setLookAndFeel (&TextLookAndFeel::instance());
        return button;
    };
    stereo = textButton (prefix + "_stereo", "STEREO");
    syncType = textButton (prefix + "_sync_type", "SYNC");
    showKeytrackDivider();
}

RandomSection::~RandomSection() = default;

SynthSlider* RandomSection::getControl (const std::string& suffix) const
{
    // The suffix includes its underscore, as in "_tempo". Only sliders and selectors are in the
    // list, so the suffix of a button, such as "_stereo", gives null.
    const juce::String name (prefix + suffix);
    for (const auto& control : controls)
        if (control->getName() == name)
            return control.get();
    return nullptr;
}

// Dereferences both the divider and the selector, which is why the constructor calls it last.
void RandomSection::showKeytrackDivider() { divider->setVisible ((int) sync->getValue() == kKeytrackMode); }

void RandomSection::resized()
{
    const int w = getWidth(), h = getHeight();
    const int k = (int) getKnobSectionHeight(), b = (int) findValue (Skin::kTextButtonHeight);
    const int m = (int) getWidgetMargin();

    // The two buttons split the width between three margins, and stereo takes what is left,
    // including an odd pixel. With a width of 201 and a margin of 4, sync type is 94 wide and
    // stereo starts at 102 and is 95 wide.
    syncType->setBounds (m, m, std::max (0, (w - 3 * m) / 2), b);
    const int x = syncType->getRight() + m;
    stereo->setBounds (x, m, std::max (0, w - x - m), b);
    viewer.setBounds (m, 2 * m + b, std::max (0, w - 2 * m), std::max (0, h - (2 * m + b) - k));

    // The controls fill the bottom strip of height k, inset by the margin. With h 120, b 16, k 40
    // and m 4, the plot runs from y 24 to 80 and the controls from 84 to 116.
    const int y = h - k + m;
    style->setBounds (m, y, std::max (0, (w - 3 * m) / 2), std::max (0, k - 2 * m));
    const int rateX = style->getRight() + m;
    placeTempoControls (rateX, y, std::max (0, w - rateX - m), std::max (0, k - 2 * m), frequency, sync);
    LfoSection::placeRateAlternatives (*frequency, *tempo, *keytrackTranspose, *keytrackTune, *divider);

    SynthSection::resized();
}

void RandomSection::paintBackground (juce::Graphics& g)
{
    if (getWidth() <= 0)
        return;
    setLabelFont (g);
    drawTextComponentBackground (g, style->getBounds(), true);
    // One box spans the rate value and its mode selector: it starts at the tempo slider and ends a
    // margin before the right edge, so with x 102, width 200 and margin 4 it is 94 wide.
    const juce::Rectangle<int> rate (tempo->getX(), tempo->getY(),
                                     std::max (0, getWidth() - (int) getWidgetMargin() - tempo->getX()), tempo->getHeight());
    drawTextComponentBackground (g, rate, true);
    drawTempoDivider (g, sync);
    drawLabel (g, "STYLE", style->getBounds(), true);
    drawLabel (g, "FREQUENCY", rate, true);
    // Set at each background paint, so the divider follows the skin's current colour.
    divider->setColor (findColour (Skin::kLightenScreen, true));
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
}

void RandomSection::setAllValues (const ControlMap& values)
{
    // The base class has to store the new values first, because the divider check reads the
    // selector; the two overrides below keep the same order.
    SynthSection::setAllValues (values);
    showKeytrackDivider();
}

void RandomSection::sliderValueChanged (juce::Slider* slider)
{
    SynthSection::sliderValueChanged (slider);
    showKeytrackDivider();
}

void RandomSection::setValue (const std::string& name, float value, juce::NotificationType notification)
{
    SynthSection::setValue (name, value, notification);
    showKeytrackDivider();
}
} // namespace brvl_lumaro
