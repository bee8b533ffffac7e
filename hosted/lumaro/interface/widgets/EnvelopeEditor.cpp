#include "hosted/lumaro/interface/widgets/EnvelopeEditor.h"

#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>

namespace brvl_lumaro
{
EnvelopeEditor::EnvelopeEditor() : OpenGlLineRenderer (kNumPoints, false)
{
    setFill (true);
    setFillCenter (-1.0f);
    enableBackwardBoost (false);
    hoverRing.setThickness (1.0f, true);
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &dragCircle, &hoverRing, &positionRing, &pointRings, &powerCircles })
    {
        c->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (c);
    }
}

void EnvelopeEditor::attach (SynthSlider*& field, SynthSlider* s)
{
    field = s;
    if (s != nullptr)
        s->addSliderListener (this);
    reset = true;
}

float EnvelopeEditor::seconds (const SynthSlider* s) const
{
    if (s == nullptr)
        return 0.0f;
    const double t = s->getAdjustedValue (std::max (0.0, s->getValue()));
    return std::isfinite (t) ? (float) std::max (0.0, t) : 0.0f;
}

void EnvelopeEditor::setSeconds (SynthSlider* s, float time)
{
    if (s == nullptr || ! std::isfinite (time))
        return;
    const double value = s->getValueFromAdjusted (std::max (0.0f, time));
    if (std::isfinite (value))
        s->setValue (juce::jlimit (s->getMinimum(), s->getMaximum(), value), juce::sendNotificationAsync);
}

float EnvelopeEditor::curve (float t, float power)
{
    if (std::abs (power) < 0.01f)
        return t;
    return (std::exp (power * t) - 1.0f) / (std::exp (power) - 1.0f);
}

float EnvelopeEditor::getSliderDelayX() const
{
    return delay != nullptr ? (float) getWidth() * seconds (delay) / windowTime : 0.0f;
}

float EnvelopeEditor::getSliderAttackX() const
{
    return attack != nullptr ? getSliderDelayX() + (float) getWidth() * seconds (attack) / windowTime : 0.0f;
}

float EnvelopeEditor::getSliderHoldX() const
{
    return hold != nullptr ? getSliderAttackX() + (float) getWidth() * seconds (hold) / windowTime : 0.0f;
}

float EnvelopeEditor::getSliderDecayX() const
{
    return decay != nullptr ? getSliderHoldX() + (float) getWidth() * seconds (decay) / windowTime : 0.0f;
}

float EnvelopeEditor::getSliderReleaseX() const
{
    return release != nullptr ? getSliderDecayX() + (float) getWidth() * seconds (release) / windowTime : 0.0f;
}

float EnvelopeEditor::getSliderSustainY() const
{
    if (sustain == nullptr)
        return 0.0f;
    return (float) getHeight() * (1.0f - (float) sustain->valueToProportionOfLength (sustain->getValue()));
}

float EnvelopeEditor::getAttackY (float t) const
{
    const float p = attackPower != nullptr ? (float) attackPower->getValue() : 0.0f;
    return (float) getHeight() * curve (1.0f - t, p);
}

float EnvelopeEditor::getDecayY (float t) const
{
    const float p = decayPower != nullptr ? (float) decayPower->getValue() : 0.0f;
    return getSliderSustainY() * curve (t, p);
}

float EnvelopeEditor::getReleaseY (float t) const
{
    const float p = releasePower != nullptr ? (float) releasePower->getValue() : 0.0f;
    const float start = sustain != nullptr ? getSliderSustainY() : 0.0f;
    return start + ((float) getHeight() - start) * curve (t, p);
}

float EnvelopeEditor::qx (float x) const { return 0.982f * (2.0f * x / (float) std::max (1, getWidth()) - 1.0f); }

float EnvelopeEditor::qy (float y) const
{
    return 0.97f * (1.0f - 2.0f * y / (float) std::max (1, getHeight())) - 0.03f;
}

std::optional<juce::Point<float>> EnvelopeEditor::positionOfPhase (float v) const
{
    if (! std::isfinite (v) || v == kNoPhase || v < 2.0f || v >= 6.0f || getWidth() <= 0)
        return std::nullopt;
    const int stage = (int) v;
    const float f = v - (float) stage;
    const float d = seconds (delay), a = seconds (attack), h = seconds (hold), dc = seconds (decay),
                r = seconds (release);
    float time = 0.0f, y = 0.0f;
    switch (stage)
    {
        case 2: time = d + f * a, y = getAttackY (f); break;
        case 3: time = d + a + f * h, y = 1.0f; break;
        case 4: time = d + a + h + f * dc, y = getDecayY (f); break;
        default: time = d + a + h + dc + f * r, y = getReleaseY (f); break;
    }
    return juce::Point<float> (0.982f * (2.0f * time / windowTime - 1.0f), qy (y));
}

void EnvelopeEditor::buildEnvelopeLine()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float d = getSliderDelayX(), a = getSliderAttackX(), h = getSliderHoldX(), s = getSliderDecayX(),
                r = getSliderReleaseX();
    auto put = [&] (int i, float x, float y) {
        setXAt (i, 0.009f * W + 0.982f * x);
        setYAt (i, 0.03f * H + 0.97f * y);
    };
    for (int i = 0; i < kPointsPerStage; ++i)
    {
        const float t = (float) i / (float) kPointsPerStage;
        put (i, d + (a - d) * t, getAttackY (t));
        put (kPointsPerStage + i, a + (h - a) * t, 0.0f);
        put (2 * kPointsPerStage + i, h + (s - h) * t, getDecayY (t));
    }
    for (int i = 0; i <= kPointsPerStage; ++i)
    {
        const float t = (float) i / (float) kPointsPerStage;
        put (3 * kPointsPerStage + i, s + (r - s) * t, getReleaseY (t));
    }
    markChanged();
}

void EnvelopeEditor::updateHover (juce::Point<float> position)
{
    const float W = (float) std::max (1, getWidth()), H = (float) getHeight();
    const juce::Point<float> p ((position.x - 0.009f * W) / 0.982f, (position.y - 0.03f * H) / 0.97f);
    const float d = getSliderDelayX(), a = getSliderAttackX(), h = getSliderHoldX(), s = getSliderDecayX(),
                r = getSliderReleaseX();
    const float sy = sustain != nullptr ? getSliderSustainY() : 0.0f;
    std::array<std::optional<juce::Point<float>>, kNumHovers> candidates;
    candidates[kAttackPoint] = juce::Point<float> (a, 0.0f);
    candidates[kSustainPoint] = juce::Point<float> (s, sy);
    candidates[kReleasePoint] = juce::Point<float> (r, H);
    if (d > 0.0f)
        candidates[kDelayPoint] = juce::Point<float> (d, H);
    if (h > a)
        candidates[kHoldPoint] = juce::Point<float> (h, 0.0f);
    if (r - s > 3.0f && sy < H)
        candidates[kReleasePower] = juce::Point<float> ((s + r) / 2.0f, getReleaseY (0.5f));
    if (s - a > 3.0f && sy > 0.0f)
        candidates[kDecayPower] = juce::Point<float> ((h + s) / 2.0f, getDecayY (0.5f));
    if (a - d > 3.0f)
        candidates[kAttackPower] = juce::Point<float> ((d + a) / 2.0f, getAttackY (0.5f));
    float best = H * H;
    for (const auto& c : candidates)
        if (c.has_value())
            best = std::min (best, c->getDistanceSquaredFrom (p));
    std::array<bool, kNumHovers> next {};
    for (size_t i = 0; i < candidates.size(); ++i)
        next[i] = candidates[i].has_value() && candidates[i]->getDistanceSquaredFrom (p) == best;
    if (next != hovers)
    {
        hovers = next;
        reset = true;
    }
}

void EnvelopeEditor::widenTo (float x)
{
    const float W = (float) std::max (1, getWidth());
    windowTime = juce::jlimit (kMinWindow, kMaxWindow, std::max (windowTime, windowTime * x / W));
}

void EnvelopeEditor::nudgePower (SynthSlider* s, float dy)
{
    if (s != nullptr)
        s->setValue (juce::jlimit (s->getMinimum(), s->getMaximum(), s->getValue() + dy * kPowerDragSensitivity),
                     juce::sendNotificationAsync);
}

void EnvelopeEditor::mouseMove (const juce::MouseEvent& e) { updateHover (e.position); }

void EnvelopeEditor::mouseExit (const juce::MouseEvent&)
{
    hovers = {};
    reset = true;
}

void EnvelopeEditor::mouseDown (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    lastMouse = e.position;
    reset = true;
}

void EnvelopeEditor::mouseUp (const juce::MouseEvent&)
{
    mouseIsDown = false;
    reset = true;
}

void EnvelopeEditor::mouseDrag (const juce::MouseEvent& e)
{
    const float W = (float) std::max (1, getWidth()), H = (float) std::max (1, getHeight());
    const float x = e.position.x, y = e.position.y, T = windowTime;
    const float dy = lastMouse.y - y;
    lastMouse = e.position;
    reset = true;
    if (hovers[kDelayPoint])
        setSeconds (delay, x * T / W);
    else if (hovers[kReleasePoint])
    {
        setSeconds (release, (x - getSliderDecayX()) * T / W);
        widenTo (x);
    }
    else if (hovers[kSustainPoint])
    {
        setSeconds (decay, (x - getSliderHoldX()) * T / W);
        widenTo (x);
        if (sustain != nullptr)
            sustain->setValue (sustain->proportionOfLengthToValue (juce::jlimit (0.0f, 1.0f, 1.0f - y / H)),
                               juce::sendNotificationAsync);
    }
    else if (hovers[kAttackPoint])
        setSeconds (attack, (x - getSliderDelayX()) * T / W);
    else if (hovers[kHoldPoint])
        setSeconds (hold, (x - getSliderAttackX()) * T / W);
    else if (hovers[kAttackPower])
        nudgePower (attackPower, dy);
    else if (hovers[kDecayPower])
        nudgePower (decayPower, dy);
    else if (hovers[kReleasePower])
        nudgePower (releasePower, dy);
}

void EnvelopeEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    const std::pair<Hover, SynthSlider*> handles[] = { { kAttackPower, attackPower },
                                                       { kDecayPower, decayPower },
                                                       { kReleasePower, releasePower } };
    for (const auto& [hover, slider] : handles)
        if (hovers[hover] && slider != nullptr)
        {
            slider->setValue (juce::jlimit (slider->getMinimum(), slider->getMaximum(), 0.0),
                              juce::sendNotificationAsync);
            return;
        }
}

void EnvelopeEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    zoom (std::exp2 (-wheel.deltaY));
}

void EnvelopeEditor::zoom (float factor)
{
    const float t = windowTime * factor;
    // A zoom that gives no finite window (a fit at no width) keeps the one there is.
    if (std::isfinite (t))
        windowTime = juce::jlimit (kMinWindow, kMaxWindow, t);
    reset = true;
}

void EnvelopeEditor::zoomToFit()
{
    if (getWidth() > 0)
        zoom (getSliderReleaseX() * 1.25f / (float) getWidth());
}

void EnvelopeEditor::magnifyZoom (juce::Point<float> delta) { zoom (std::exp2 (0.02f * delta.y)); }

void EnvelopeEditor::resized()
{
    OpenGlLineRenderer::resized();
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &dragCircle, &hoverRing, &positionRing, &pointRings, &powerCircles })
        c->setBounds (getLocalBounds());
    reset = true;
}

void EnvelopeEditor::render (OpenGlWrapper& wrapper, bool animate)
{
    const float W = (float) std::max (1, getWidth()), H = (float) std::max (1, getHeight());
    const float z = sizeRatio;
    auto centre = [&] (OpenGlMultiQuad& set, int i, float cx, float cy, float side) {
        set.setQuad (i, cx - side / W, cy - side / H, 2.0f * side / W, 2.0f * side / H);
    };
    auto hide = [] (OpenGlMultiQuad& set, int i) { set.setQuad (i, -2.0f, -2.0f, 0.0f, 0.0f); };
    if (reset)
    {
        reset = false;
        const float d = qx (getSliderDelayX()), a = qx (getSliderAttackX()), h = qx (getSliderHoldX()),
                    s = qx (getSliderDecayX()), r = qx (getSliderReleaseX()), sy = qy (getSliderSustainY());
        pointRings.setThickness (z * 9.0f * 0.5f * 0.45f, true);
        centre (pointRings, 0, a, 0.94f, 9.0f * z);
        if (h == a)
            hide (pointRings, 1);
        else
            centre (pointRings, 1, h, 0.94f, 9.0f * z);
        centre (pointRings, 2, s, sy, 9.0f * z);
        centre (pointRings, 3, r, -1.0f, 9.0f * z);
        if (a - d > 6.0f / W)
            centre (powerCircles, 0, (d + a) / 2.0f, qy (getAttackY (0.5f)), 7.0f * z);
        else
            hide (powerCircles, 0);
        if (s - h > 6.0f / W && sy < 0.94f)
            centre (powerCircles, 1, (h + s) / 2.0f, qy (getDecayY (0.5f)), 7.0f * z);
        else
            hide (powerCircles, 1);
        if (r - s > 6.0f / W && sy > -1.0f)
            centre (powerCircles, 2, (s + r) / 2.0f, qy (getReleaseY (0.5f)), 7.0f * z);
        else
            hide (powerCircles, 2);
        hide (powerCircles, 3);

        juce::Point<float> at (-10.0f, -10.0f);
        const std::pair<Hover, juce::Point<float>> order[] = {
            { kDelayPoint, { d, -1.0f } },
            { kReleasePoint, { r, -1.0f } },
            { kSustainPoint, { s, sy } },
            { kAttackPoint, { a, 0.94f } },
            { kHoldPoint, { h, 0.94f } },
            { kAttackPower, { (d + a) / 2.0f, qy (getAttackY (0.5f)) } },
            { kDecayPower, { (h + s) / 2.0f, qy (getDecayY (0.5f)) } },
            { kReleasePower, { (s + r) / 2.0f, qy (getReleaseY (0.5f)) } },
        };
        for (const auto& [hover, point] : order)
            if (hovers[hover])
            {
                at = point;
                break;
            }
        centre (hoverRing, 0, at.x, at.y, 24.0f * z);
        if (mouseIsDown)
            centre (dragCircle, 0, at.x, at.y, 40.0f * z);
        else
            hide (dragCircle, 0);
    }
    if (! setViewPort (wrapper))
        return;
    const SynthSection* section = findParentSynthSection (this);
    setLineWidth (section != nullptr ? section->findValue (Skin::kWidgetLineWidth) : 0.0f);
    buildEnvelopeLine();
    setFill (true);
    setColor (findColour (Skin::kWidgetPrimary1, true));
    setFillColors (findColour (Skin::kWidgetSecondary1, true).withMultipliedAlpha (0.3f),
                   findColour (Skin::kWidgetSecondary1, true));
    drawLines (wrapper, true);
    setFill (false);
    setColor (findColour (Skin::kWidgetCenterLine, true));
    drawLines (wrapper, true);

    if (animate)
        if (const rozoz::StatusProbe* phase = findStatusOutput (getName().toStdString() + "_phase"))
        {
            const auto lanes = phase->value();
            for (int lane : { 1, 0 })
                if (auto at = positionOfPhase (lanes[lane]))
                {
                    centre (positionRing, 0, at->x, at->y, 9.0f * z);
                    positionRing.setThickness (z * 9.0f * 0.5f * 0.45f, true);
                    const juce::Colour c = findColour (lane == 0 ? Skin::kWidgetPrimary1 : Skin::kWidgetPrimary2, true);
                    positionRing.setColor (c);
                    positionRing.setAltColor (c.interpolatedWith (findColour (Skin::kWidgetBackground, true), 0.2f));
                    positionRing.render (wrapper, true);
                }
        }

    pointRings.setColor (findColour (Skin::kWidgetCenterLine, true));
    pointRings.setAltColor (findColour (Skin::kWidgetBackground, true));
    powerCircles.setColor (findColour (Skin::kWidgetCenterLine, true));
    dragCircle.setColor (findColour (Skin::kWidgetAccent2, true));
    hoverRing.setColor (findColour (Skin::kWidgetAccent1, true));
    for (OpenGlMultiQuad* q :
         std::initializer_list<OpenGlMultiQuad*> { &pointRings, &powerCircles, &dragCircle, &hoverRing })
        q->render (wrapper, animate);
    renderCorners (wrapper, animate);
}
} // namespace brvl_lumaro
