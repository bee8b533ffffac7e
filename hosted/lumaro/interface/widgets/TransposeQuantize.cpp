/*
 * Edits and draws a set of chosen pitch classes plus a snap flag, in a small button and in the
 * larger call-out it opens. The flags live in the button alone; the call-out writes to them
 * through pointers and then calls notify, which reaches the button's quantizeChanged, and that
 * tells the button's own listeners. Both views share the dot layout, and the call-out also uses it
 * for hit tests. The call-out can outlive the button, so it checks that its owner still exists
 * before it touches a flag.
 */
#include "hosted/lumaro/interface/widgets/TransposeQuantize.h"

#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>

namespace brvl_lumaro
{
namespace
{
constexpr int kWhiteNotes[] = { 0, 2, 4, 5, 7, 9, 11 };
// The -1 stands for the gap between E and F, where the upper row has no dot.
constexpr int kBlackNotes[] = { 1, 3, -1, 6, 8, 10 };

// Shared by the button and the call-out so that both show the same state. Global snap changes the
// colour of lit dots only.
juce::Colour noteColour (const juce::Component& source, bool noteSelected, bool snap)
{
    if (! noteSelected)
        return source.findColour (Skin::kLightenScreen, true);
    return source.findColour (snap ? Skin::kUiActionButton : Skin::kWidgetPrimary1, true);
}
} // namespace

void TransposeQuantizeButton::layoutNoteCircles (std::array<juce::Rectangle<float>, 12>& circles, float top,
                                                 float width, float height)
{
    const float gap = (float) (int) (width * 0.03f);
    const float margin = (float) (int) (width * 0.11f);
    // Seven dots, six gaps and two margins fill the width. At width 112 the gap is 3 and the
    // margin 12, so d is 70 / 7 = 10 and the step 13; C starts at 12, D at 25 and C sharp between
    // them at 18.5.
    const float d = (width - 6.0f * gap - 2.0f * margin) / 7.0f;
    const float step = gap + d;
    // The factor is half the square root of three, so a black dot's centre is one step away from
    // both white neighbours, the same distance as between two white dots. The pair of rows is
    // centred in the height.
    const float rowGap = step * 0.8660254f;
    const float upper = top + (height - d) / 2.0f - rowGap / 2.0f;
    const float lower = upper + rowGap;
    for (int k = 0; k < 7; ++k)
        circles[(size_t) kWhiteNotes[k]] = { margin + (float) k * step, lower, d, d };
    for (int k = 0; k < 6; ++k)
        if (kBlackNotes[k] >= 0)
            circles[(size_t) kBlackNotes[k]] = { margin + step / 2.0f + (float) k * step, upper, d, d };
}

int TransposeQuantizeButton::noteAt (const std::array<juce::Rectangle<float>, 12>& circles, juce::Point<float> point)
{
    // Every dot has the same diameter, so the first one's radius serves for all. Squared distances
    // save the square root.
    const float radius = circles[0].getWidth() / 2.0f;
    for (int i = 0; i < 12; ++i)
        if (circles[(size_t) i].getCentre().getDistanceSquaredFrom (point) <= radius * radius)
            return i;
    return -1;
}

//==============================================================================
TransposeQuantizeButton::TransposeQuantizeButton() : OpenGlImageComponent (nullptr, "Transpose Quantize")
{
    paintEntireComponent (false);
}

TransposeQuantizeButton::~TransposeQuantizeButton()
{
    // The box owns the call-out and goes on its own message; until then the
    // call-out finds this button gone and edits nothing.
    if (callOutBox != nullptr)
        callOutBox->dismiss();
}

int TransposeQuantizeButton::getValue() const
{
    // C, E and G with global snap on give 1 + 16 + 128 + 4096 = 4241.
    int value = globalSnap ? 1 << kGlobalSnapBit : 0;
    for (int i = 0; i < 12; ++i)
        if (selected[(size_t) i])
            value |= 1 << i;
    return value;
}

void TransposeQuantizeButton::setValue (int value)
{
    for (int i = 0; i < 12; ++i)
        selected[(size_t) i] = (value >> i) & 1;
    // The twelve note bits reach at most 4095, so a larger value must carry a higher bit.
    // Listeners are not called from here; only edits in the call-out reach them.
    globalSnap = value > 4095;
    redrawImage (true);
}

void TransposeQuantizeButton::paint (juce::Graphics& g)
{
    for (int i = 0; i < 12; ++i)
    {
        g.setColour (noteColour (*this, selected[(size_t) i], globalSnap));
        g.fillEllipse (noteCircles[(size_t) i]);
    }
    if (hover)
    {
        g.setColour (findColour (Skin::kLightenScreen, true));
        for (const auto& circle : noteCircles)
            g.fillEllipse (circle);
    }
}

void TransposeQuantizeButton::resized()
{
    layoutNoteCircles (noteCircles, 0.0f, (float) getWidth(), (float) getHeight());
    OpenGlImageComponent::resized();
    redrawImage (false);
}

void TransposeQuantizeButton::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    redrawImage (true);
}

void TransposeQuantizeButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    redrawImage (true);
}

std::unique_ptr<TransposeQuantizeCallOut> TransposeQuantizeButton::createCallOut()
{
    auto callOut = std::make_unique<TransposeQuantizeCallOut> (*this, findParentSynthSection (this));
    // The call-out keeps a plain pointer to this listener. That holds because its notify calls
    // nobody once the button is gone.
    callOut->addQuantizeListener (this);
    const int width = 4 * getWidth();
    // The bounds also trigger the call-out's layout. A button 50 pixels wide gives a box content
    // of 200 by 120.
    callOut->setBounds (callOut->getX(), callOut->getY(), width, (int) ((float) width * 0.6f));
    callOut->setLookAndFeel (&DefaultLookAndFeel::instance());
    return callOut;
}

void TransposeQuantizeButton::mouseDown (const juce::MouseEvent&)
{
    if (callOutBox != nullptr)
        callOutBox->dismiss();
    // The box takes ownership of the content. With no parent given it opens on the desktop, where
    // it can't inherit colours from the interface, so the two it needs are copied from here.
    auto& box = juce::CallOutBox::launchAsynchronously (createCallOut(), getScreenBounds(), nullptr);
    box.setLookAndFeel (&DefaultLookAndFeel::instance());
    box.setColour (Skin::kBody, findColour (Skin::kBody, true));
    box.setColour (Skin::kPopupBorder, findColour (Skin::kPopupBorder, true));
    callOutBox = &box;
    hover = false;
    redrawImage (true);
}

void TransposeQuantizeButton::quantizeChanged()
{
    // The call-out has already written the flags by now, so a listener that calls getValue reads
    // the new state.
    for (auto* listener : listeners)
        listener->quantizeChanged();
    redrawImage (true);
}

//==============================================================================
TransposeQuantizeCallOut::TransposeQuantizeCallOut (TransposeQuantizeButton& button, SynthSection* section)
    : SynthSection ("Transpose Quantize Call Out"),
      globalSnapButton ("Global Snap"),
      owner (&button),
      ownerButton (&button),
      ownerSection (section)
{
    setSkinOverride (Skin::kOscillator);
    globalSnapButton.setButtonText ("Global Snap");
    globalSnapButton.setLookAndFeel (&TextLookAndFeel::instance());
    // Set without a notification and before the listener is added, so opening the call-out doesn't
    // count as an edit.
    globalSnapButton.setToggleState (*button.getGlobalSnap(), juce::dontSendNotification);
    globalSnapButton.addListener (this);
    addAndMakeVisible (globalSnapButton);
}

TransposeQuantizeCallOut::~TransposeQuantizeCallOut() { globalSnapButton.setLookAndFeel (nullptr); }

// ownerButton is a plain pointer and may dangle; it is only followed after owner, which becomes
// null when the button is deleted, has been tested. Callers must handle a null result.
bool* TransposeQuantizeCallOut::selectedNotes() { return owner != nullptr ? ownerButton->getSelected() : nullptr; }
bool* TransposeQuantizeCallOut::globalSnap() { return owner != nullptr ? ownerButton->getGlobalSnap() : nullptr; }

juce::Colour TransposeQuantizeCallOut::colourFor (int note) const
{
    // The call-out is not a child of the section it was opened from, so skin colours are looked up
    // through that section, or through the call-out itself if there is none.
    const juce::Component& source =
        ownerSection != nullptr ? (const juce::Component&) *ownerSection : (const juce::Component&) *this;
    if (owner == nullptr)
        return source.findColour (Skin::kLightenScreen, true);
    return noteColour (source, ownerButton->getSelected()[note], *ownerButton->getGlobalSnap());
}

void TransposeQuantizeCallOut::notify()
{
    // This test also protects the loop below, since the button itself is among the listeners.
    if (owner == nullptr)
        return;
    for (auto* listener : listeners)
        listener->quantizeChanged();
    repaint();
}

void TransposeQuantizeCallOut::resized()
{
    // One band on top for the title and one at the bottom for the toggle: at height 120 each takes
    // 24, which leaves the dots 72. paint computes the same band and has to stay in step.
    const int band = (int) ((float) getHeight() * 0.2f);
    TransposeQuantizeButton::layoutNoteCircles (noteCircles, (float) band, (float) getWidth(),
                                                (float) (getHeight() - 2 * band));
    globalSnapButton.setBounds (0, getHeight() - band, getWidth(), band);
    repaint();
}

void TransposeQuantizeCallOut::paint (juce::Graphics& g)
{
    const juce::Component& source =
        ownerSection != nullptr ? (const juce::Component&) *ownerSection : (const juce::Component&) *this;
    const int band = (int) ((float) getHeight() * 0.2f);
    g.setColour (source.findColour (Skin::kBodyText, true));
    g.setFont (Fonts::instance()->light().withHeight ((float) (int) ((float) band * 0.7f)));
    g.drawText ("TRANSPOSE SNAP", 0, 0, getWidth(), band, juce::Justification::centred, true);
    g.setColour (source.findColour (Skin::kLabelBackground, true));
    g.fillRoundedRectangle (globalSnapButton.getBounds().toFloat(), findValue (Skin::kLabelBackgroundRounding));
    for (int i = 0; i < 12; ++i)
    {
        g.setColour (colourFor (i));
        g.fillEllipse (noteCircles[(size_t) i]);
    }
    if (hoverIndex >= 0)
    {
        g.setColour (source.findColour (Skin::kLightenScreen, true));
        g.fillEllipse (noteCircles[(size_t) hoverIndex]);
    }
}

void TransposeQuantizeCallOut::mouseMove (const juce::MouseEvent& e)
{
    const int index = TransposeQuantizeButton::noteAt (noteCircles, e.position);
    // Repaints only when the mouse crosses into or out of a dot, not on every move.
    if (index != hoverIndex)
    {
        hoverIndex = index;
        repaint();
    }
}

void TransposeQuantizeCallOut::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    repaint();
}

void TransposeQuantizeCallOut::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so a press between the dots leaves both false and mouseDrag picks the mode
    // later.
    enabling = disabling = false;
    bool* notes = selectedNotes();
    const int index = TransposeQuantizeButton::noteAt (noteCircles, e.position);
    if (index < 0 || notes == nullptr)
        return;
    // The pressed note's old state sets the mode for the whole drag: pressing a lit dot turns it
    // off, and dragging on turns off further lit dots while unlit ones stay as they are.
    disabling = notes[index];
    enabling = ! disabling;
    notes[index] = ! notes[index];
    notify();
}

void TransposeQuantizeCallOut::mouseDrag (const juce::MouseEvent& e)
{
    bool* notes = selectedNotes();
    const int index = TransposeQuantizeButton::noteAt (noteCircles, e.position);
    hoverIndex = index;
    if (index < 0 || notes == nullptr)
        return;
    const bool was = notes[index];
    // The two modes are opposites once set, so enabling is false here and the note ends up off
    // either way.
    if (disabling)
        notes[index] = was ? false : enabling;
    else if (enabling)
        notes[index] = true;
    else
    {
        // A drag that began between the dots: the first note touched decides.
        disabling = notes[index];
        enabling = ! disabling;
        notes[index] = ! notes[index];
    }
    // Drag events keep coming while the mouse stays on one dot; comparing with the old state means
    // listeners hear of each real change once.
    if (notes[index] != was)
        notify();
}

void TransposeQuantizeCallOut::buttonClicked (juce::Button* button)
{
    if (button != &globalSnapButton)
        return;
    // JUCE flips the toggle before it calls this, so the state read is the new one. It is copied
    // to the button's flag before notify, because listeners read it from there.
    if (bool* snap = globalSnap())
        *snap = globalSnapButton.getToggleState();
    notify();
}
} // namespace brvl_lumaro
