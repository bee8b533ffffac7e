/*
 * Shows an envelope as a line with draggable handles over a time grid, and turns drags into slider
 * changes. The sliders hold the state: mouse handlers write to them with asynchronous
 * notification, and the handles are laid out from their values at the next render after reset is
 * set. Stage ends are running sums of stage times, scaled so that windowTime seconds fill the
 * width. While the envelope is live, updateTrails first reads the modulated times, then render
 * draws lanes 1 and 0 with trails and position rings, and the sliders' own line on top. A lane of
 * -1 stands for the slider values throughout.
 */
#include "hosted/lumaro/interface/widgets/EnvelopeEditor.h"

#include "engine/ReadableColour.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/LiveValue.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
EnvelopeEditor::EnvelopeEditor() : OpenGlLineRenderer (kNumPoints, false)
{
    setFill (true);
    setFillCenter (-1.0f);
    enableBackwardBoost (false);
    hoverRing.setThickness (1.0f, true);
    // These overlays cover the whole editor, so they must let the mouse through to it.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &dragCircle, &hoverRing, &gridLines, &subGridLines, &positionRing, &pointRings, &powerCircles })
    {
        c->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (c);
    }
    gridLines.setNumQuads (0);
    subGridLines.setNumQuads (0);
    for (auto& label : timeLabels)
    {
        label = std::make_unique<PlainTextComponent> ("Time", "");
        label->setJustification (juce::Justification::centredLeft);
        label->setInterceptsMouseClicks (false, false);
        addChildComponent (*label);
    }
}

// Takes the member pointer by reference, so one method serves every stage and bend slider. Null is
// allowed: a missing time reads as zero seconds and a missing bend as a straight line.
void EnvelopeEditor::attach (SynthSlider*& field, SynthSlider* s)
{
    field = s;
    if (s != nullptr)
        s->addSliderListener (this);
    reset = true;
}

// The slider's raw value is not in seconds; its adjusted value is. Negative and non-finite results
// become zero, so the stage sums stay finite and never run backwards.
float EnvelopeEditor::seconds (const SynthSlider* s) const
{
    if (s == nullptr)
        return 0.0f;
    const double t = s->getAdjustedValue (std::max (0.0, s->getValue()));
    return std::isfinite (t) ? (float) std::max (0.0, t) : 0.0f;
}

// The inverse of seconds. The raw value is clamped to the slider's range, so dragging a handle
// left of its stage's start gives the shortest time the slider allows.
void EnvelopeEditor::setSeconds (SynthSlider* s, float time)
{
    if (s == nullptr || ! std::isfinite (time))
        return;
    const double value = s->getValueFromAdjusted (std::max (0.0f, time));
    if (std::isfinite (value))
        s->setValue (juce::jlimit (s->getMinimum(), s->getMaximum(), value), juce::sendNotificationAsync);
}

// Bends a 0 to 1 ramp while keeping both ends fixed. Power 2 at t = 0.5 gives (e - 1) / (e^2 - 1),
// about 0.27, so the ramp starts slowly; a negative power starts fast. Near zero the formula tends
// to 0 / 0, so the straight line is used.
float EnvelopeEditor::curve (float t, float power)
{
    if (std::abs (power) < 0.01f)
        return t;
    return (std::exp (power * t) - 1.0f) / (std::exp (power) - 1.0f);
}

// The first of the running stage ends, in pixels before the drawing's inset. With a width of 400
// and a 4 second window, a delay of 1 s ends at 100, and an attack of 0.5 s then ends at 150.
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
    // Pixels grow downward, so full sustain is y = 0 and none is the full height.
    return (float) getHeight() * (1.0f - (float) sustain->valueToProportionOfLength (sustain->getValue()));
}

// The curve is run backwards, so t = 0 lies at the bottom and t = 1 at the top. The bend is
// therefore measured from the peak.
float EnvelopeEditor::getAttackY (float t) const
{
    const float p = attackPower != nullptr ? (float) attackPower->getValue() : 0.0f;
    return (float) getHeight() * curve (1.0f - t, p);
}

float EnvelopeEditor::getDecayY (float t) const
{
    // Falls from the top, y = 0, to the sustain level.
    const float p = decayPower != nullptr ? (float) decayPower->getValue() : 0.0f;
    return getSliderSustainY() * curve (t, p);
}

float EnvelopeEditor::getReleaseY (float t) const
{
    const float p = releasePower != nullptr ? (float) releasePower->getValue() : 0.0f;
    // Starts at the sustain level and ends at the bottom; without a sustain slider it falls from
    // the top.
    const float start = sustain != nullptr ? getSliderSustainY() : 0.0f;
    return start + ((float) getHeight() - start) * curve (t, p);
}

// Live times are used just in an animated frame, since readLiveValues runs in no other and the
// stored ones would be stale. A slider that is not among the live stages falls back to its own
// value.
float EnvelopeEditor::stageTime (const SynthSlider* s, int lane) const
{
    if (s == nullptr)
        return 0.0f;
    if (lane < 0 || ! animatedFrame)
        return seconds (s);
    for (size_t k = 0; k < kLiveStages; ++k)
        if (liveSliders[k] == s)
            return liveTimes[k][(size_t) (lane & 3)];
    return seconds (s);
}

void EnvelopeEditor::readLiveValues()
{
    // The published readouts of the playing voices, read once a frame; the
    // knob where a stage is not modulated.
    liveSliders = { delay, attack, hold, decay, release };
    for (size_t k = 0; k < kLiveStages; ++k)
    {
        const SynthSlider* s = liveSliders[k];
        for (size_t lane = 0; lane < 4; ++lane)
            liveTimes[k][lane] = 0.0f;
        if (s == nullptr)
            continue;
        const auto values = liveValue (s, (float) s->getValue(), true);
        for (int lane = 0; lane < 4; ++lane)
        {
            const float v = values[lane];
            // The readout is cleaned before the conversion and the seconds after it, since either
            // can be non-finite.
            const double t = s->getAdjustedValue (std::max (0.0f, std::isfinite (v) ? v : 0.0f));
            liveTimes[k][(size_t) lane] = std::isfinite (t) ? (float) std::max (0.0, t) : 0.0f;
        }
    }
    // Sustain and release stay in raw slider units: getSustainY scales the one, and drawPosition
    // uses the other as a fade factor.
    const auto level = sustain != nullptr ? liveValue (sustain, (float) sustain->getValue(), true)
                                          : rozoz::poly_float (0.0f);
    const auto fade = release != nullptr ? liveValue (release, (float) release->getValue(), true)
                                         : rozoz::poly_float (0.0f);
    for (int lane = 0; lane < 4; ++lane)
    {
        liveSustain[(size_t) lane] = level[lane];
        liveRelease[(size_t) lane] = fade[lane];
    }
}

// Lane versions of the stage ends build on one another just as the slider versions do, so a
// modulated delay shifts every later stage too.
float EnvelopeEditor::getDelayX (int lane) const
{
    if (lane < 0)
        return getSliderDelayX();
    return (float) getWidth() * getDelayTime (lane) / windowTime;
}

float EnvelopeEditor::getAttackX (int lane) const
{
    if (lane < 0)
        return getSliderAttackX();
    return getDelayX (lane) + (float) getWidth() * getAttackTime (lane) / windowTime;
}

float EnvelopeEditor::getHoldX (int lane) const
{
    if (lane < 0)
        return getSliderHoldX();
    return getAttackX (lane) + (float) getWidth() * getHoldTime (lane) / windowTime;
}

float EnvelopeEditor::getDecayX (int lane) const
{
    if (lane < 0)
        return getSliderDecayX();
    return getHoldX (lane) + (float) getWidth() * getDecayTime (lane) / windowTime;
}

float EnvelopeEditor::getReleaseX (int lane) const
{
    if (lane < 0)
        return getSliderReleaseX();
    return getDecayX (lane) + (float) getWidth() * getReleaseTime (lane) / windowTime;
}

float EnvelopeEditor::getSustainY (int lane) const
{
    if (lane < 0 || sustain == nullptr)
        return getSliderSustainY();
    const float v = animatedFrame ? liveSustain[(size_t) (lane & 3)] : (float) sustain->getValue();
    // Dividing by the range alone treats the slider's minimum as zero. An empty range or a
    // non-finite readout counts as no sustain.
    const float length = (float) (sustain->getMaximum() - sustain->getMinimum());
    const float level = length > 0.0f && std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v / length) : 0.0f;
    return (float) getHeight() * (1.0f - level);
}

float EnvelopeEditor::getAttackY (float t, int lane) const
{
    // The attack curve depends on its bend only, which is never modulated.
    (void) lane;
    return getAttackY (t);
}

float EnvelopeEditor::getDecayY (float t, int lane) const
{
    if (lane < 0)
        return getDecayY (t);
    const float p = decayPower != nullptr ? (float) decayPower->getValue() : 0.0f;
    return getSustainY (lane) * curve (t, p);
}

float EnvelopeEditor::getReleaseY (float t, int lane) const
{
    if (lane < 0)
        return getReleaseY (t);
    const float p = releasePower != nullptr ? (float) releasePower->getValue() : 0.0f;
    const float start = getSustainY (lane);
    return start + ((float) getHeight() - start) * curve (t, p);
}

// Maps phases 2 to 6 onto 0 to 1, a quarter per stage: attack from 0, hold from 0.25, decay from
// 0.5, release from 0.75. So 4.5, halfway through the decay, gives 0.625. Lower phases and
// kNoPhase give 0.
float EnvelopeEditor::normalisedPhase (float v)
{
    if (! std::isfinite (v) || v == kNoPhase || v < 2.0f)
        return 0.0f;
    return v == 6.0f ? 1.0f : std::min (1.0f, (v - 2.0f) / 4.0f);
}

// Finds where a restarted voice's trail should begin, by walking back from p until a fixed budget
// is spent. A stage's stretch costs its length in phase times the stage's seconds: from 0.8 back
// to 0.75 with a release of 0.5 s costs 0.05 * 0.5 = 0.025. What is left carries on into the stage
// before.
float EnvelopeEditor::getBackupPhase (float p, int lane) const
{
    float budget = kBackupBudget;
    // Exactly 0.75 is the border where the sustain is held, so no trail is drawn behind it.
    if (p == 0.75f)
        return p;
    auto stepBack = [&] (float bound, float time) -> std::optional<float> {
        if (p <= bound)
            return std::nullopt;
        // A stage of no length costs nothing and is jumped over, which also avoids the division.
        if (time <= 0.0f)
        {
            p = bound;
            return std::nullopt;
        }
        const float q = p - budget / time;
        // The budget runs out inside this stage, so the walk ends here; otherwise the rest of the
        // stage is paid for and p moves to its start.
        if (q >= bound)
            return q;
        budget -= (p - bound) * time;
        p = bound;
        return std::nullopt;
    };
    if (auto q = stepBack (0.75f, getReleaseTime (lane)))
        return *q;
    if (auto q = stepBack (0.5f, getDecayTime (lane)))
        return *q;
    // The remaining stretch below 0.5 is walked at the pace of attack and delay together and stops
    // at zero.
    const float ta = getAttackTime (lane) + getDelayTime (lane);
    return ta <= 0.0f ? 0.0f : std::max (p - budget / ta, 0.0f);
}

// Splits the phase into a stage number and the progress within it: 4.25 is a quarter into the
// decay. The time is the sum of the earlier stages plus that share of the current one, in the
// lane's live times. The point (-1, -1) means there is nothing to show, and drawPosition tests its
// y for that.
juce::Point<float> EnvelopeEditor::getPosition (int lane) const
{
    const float v = phaseOutput != nullptr ? phaseOutput->value()[lane & 3] : kNoPhase;
    if (! std::isfinite (v) || v == kNoPhase || v < 2.0f || v >= 6.0f || getWidth() <= 0)
        return { -1.0f, -1.0f };
    const int stage = (int) v;
    const float f = v - (float) stage;
    const float d = getDelayTime (lane), a = getAttackTime (lane), h = getHoldTime (lane), dc = getDecayTime (lane),
                r = getReleaseTime (lane);
    float time = 0.0f, y = 0.0f;
    switch (stage)
    {
        case 2: time = d + f * a, y = getAttackY (f, lane); break;
        case 3: time = d + a + f * h, y = 1.0f; break;
        case 4: time = d + a + h + f * dc, y = getDecayY (f, lane); break;
        default: time = d + a + h + dc + f * r, y = getReleaseY (f, lane); break;
    }
    return { 0.982f * (2.0f * time / windowTime - 1.0f), qy (y) };
}

// Truncates instead of rounding: 0.25 gives "250ms" and 1.26 gives "1.2s". Zeros are trimmed
// before the point, so 10 goes from "10.0" through "10." to "10s" and keeps its own zero.
juce::String EnvelopeEditor::timeLabelText (float t)
{
    if (t < 1.0f)
        return juce::String ((int) (t * 1000.0f)) + "ms";
    const float tenths = (float) (int) (t * 10.0f) / 10.0f;
    return juce::String (tenths, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + "s";
}

void EnvelopeEditor::setGridPositions()
{
    const float W = (float) std::max (1, getWidth());
    const float T = windowTime;
    const float octaves = std::log (T) / std::log (4.0f);
    const float k = std::floor (octaves);
    const float main = 0.5f * std::pow (4.0f, k), sub = main / 4.0f;
    int lines = 0;
    // The quad space is 2 wide, so 2 / W is one pixel and taking off 1 / W centres the line on its
    // time.
    for (int j = 1; (float) j * main < T && lines < kMaxGridLines; ++j, ++lines)
        gridLines.setQuad (lines, qx (W * (float) j * main / T) - 1.0f / W, -1.0f, 2.0f / W, 2.0f);
    gridLines.setNumQuads (lines);
    int subs = 0;
    for (int i = 1; (float) i * sub < T && subs < kMaxGridLines; ++i)
        if (i % 4 != 0)
            subGridLines.setQuad (subs++, qx (W * (float) i * sub / T) - 1.0f / W, -1.0f, 2.0f / W, 2.0f);
    subGridLines.setNumQuads (subs);
}

void EnvelopeEditor::setTimePositions()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float T = windowTime;
    const float octaves = std::log (T) / std::log (4.0f);
    const float k = std::floor (octaves);
    // One when the window is exactly a power of four, falling towards zero at the next; at 8 s,
    // halfway, it is 0.25. When k steps up, the old main lines become the sub lines at full
    // strength, so zooming shows no jump.
    const float fade = (1.0f - (octaves - k)) * (1.0f - (octaves - k));
    const float sub = 0.5f * std::pow (4.0f, k) / 4.0f;
    const juce::Colour background = findColour (Skin::kWidgetBackground, true);
    const juce::Colour lighten = findColour (Skin::kLightenScreen, true);
    // Labels start at the first sub line; the one for time zero stays hidden.
    int i = 1;
    for (; i < kNumTimeLabels && (float) i * sub < T; ++i)
    {
        PlainTextComponent& label = *timeLabels[(size_t) i];
        const float t = (float) i * sub;
        // Labels on main lines keep full strength while those between fade with their sub lines.
        const juce::Colour over = i % 4 == 0 ? lighten : lighten.withMultipliedAlpha (fade);
        // The screen's lightening alone leaves the time all but lost on the
        // graph: it is taken as far lighter as its small letters need.
        label.setColor (brimvale::readableTextOn (background.overlaidWith (over), background));
        // The left edge uses the same inset as the envelope, shifted a little so that the text
        // stands to the right of its grid line.
        label.setBounds ((int) ((float) (int) (0.009f * W + 0.982f * W * t / T) + 0.025f * H), (int) (H - 0.075f * H),
                         (int) (0.1f * W), (int) (0.075f * H));
        label.setVisible (true);
        const juce::String text = timeLabelText (t);
        // Compared before the new text is set, so the image is forced to redraw just for a changed
        // text.
        const bool changed = text != label.getText();
        label.setText (text);
        label.redrawImage (changed);
    }
    for (; i < kNumTimeLabels; ++i)
        timeLabels[(size_t) i]->setVisible (false);
    timeLabels[0]->setVisible (false);
}

void EnvelopeEditor::parentHierarchyChanged()
{
    gui = findParentSynthGuiInterface (this);
    // The phase readout is found by this component's name, so the name has to match the modulation
    // source. Once found it is kept.
    if (phaseOutput == nullptr && gui != nullptr)
        phaseOutput = findStatusOutput (getName().toStdString() + "_phase");
    if (gui != nullptr)
        setTimePositions();
    OpenGlLineRenderer::parentHierarchyChanged();
}

// Pixels to quad space, with a small inset: x = 0 gives -0.982 and the full width 0.982.
float EnvelopeEditor::qx (float x) const { return 0.982f * (2.0f * x / (float) std::max (1, getWidth()) - 1.0f); }

// y = 0 gives 0.94 and the full height gives -1, which leaves room above the peak for the rings.
// The bare 0.94 and -1 in render are these two values.
float EnvelopeEditor::qy (float y) const
{
    return 0.97f * (1.0f - 2.0f * y / (float) std::max (1, getHeight())) - 0.03f;
}

// The counterpart of getPosition for a given phase, using the slider times and an empty result
// instead of an off-graph point.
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

// Fills the line's points for one lane, or for the sliders at -1. Attack, hold and decay leave out
// their last point because the next stage starts there; the release includes its own, so 4 *
// kPointsPerStage + 1 points are written. A stage of no length stacks its points at one x, which
// draws as a vertical step.
void EnvelopeEditor::buildEnvelopeLine (int lane)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float d = getDelayX (lane), a = getAttackX (lane), h = getHoldX (lane), s = getDecayX (lane),
                r = getReleaseX (lane);
    // The same inset as qx and qy, written in pixels, so that line and handles meet.
    auto px = [&] (float x) { return 0.009f * W + 0.982f * x; };
    auto put = [&] (int i, float x, float y) {
        setXAt (i, px (x));
        setYAt (i, 0.03f * H + 0.97f * y);
    };
    for (int i = 0; i < kPointsPerStage; ++i)
    {
        const float t = (float) i / (float) kPointsPerStage;
        put (i, d + (a - d) * t, getAttackY (t, lane));
        put (kPointsPerStage + i, a + (h - a) * t, 0.0f);
        put (2 * kPointsPerStage + i, h + (s - h) * t, getDecayY (t, lane));
    }
    for (int i = 0; i <= kPointsPerStage; ++i)
    {
        const float t = (float) i / (float) kPointsPerStage;
        put (3 * kPointsPerStage + i, s + (r - s) * t, getReleaseY (t, lane));
    }
    // Lanes 0 and 1 keep their own stage ends; the slider line uses slot 2.
    drawnStageEnds[(size_t) (lane < 0 ? 2 : std::min (lane, 1))] = { px (d), px (a), px (h), px (s), px (r) };
    markChanged();
}

void EnvelopeEditor::updateHover (juce::Point<float> position)
{
    const float W = (float) std::max (1, getWidth()), H = (float) getHeight();
    // Undoes the drawing's inset, so the mouse is compared with handles in plain stage pixels.
    const juce::Point<float> p ((position.x - 0.009f * W) / 0.982f, (position.y - 0.03f * H) / 0.97f);
    const float d = getSliderDelayX(), a = getSliderAttackX(), h = getSliderHoldX(), s = getSliderDecayX(),
                r = getSliderReleaseX();
    const float sy = sustain != nullptr ? getSliderSustainY() : 0.0f;
    std::array<std::optional<juce::Point<float>>, kNumHovers> candidates;
    candidates[kAttackPoint] = juce::Point<float> (a, 0.0f);
    candidates[kSustainPoint] = juce::Point<float> (s, sy);
    candidates[kReleasePoint] = juce::Point<float> (r, H);
    // Without a delay or a hold, these handles would lie on the start or the peak, so they are not
    // offered.
    if (d > 0.0f)
        candidates[kDelayPoint] = juce::Point<float> (d, H);
    if (h > a)
        candidates[kHoldPoint] = juce::Point<float> (h, 0.0f);
    // A bend handle needs a stage wide enough to grab and a slope to bend; a release from zero
    // sustain is flat.
    if (r - s > 3.0f && sy < H)
        candidates[kReleasePower] = juce::Point<float> ((s + r) / 2.0f, getReleaseY (0.5f));
    if (s - a > 3.0f && sy > 0.0f)
        candidates[kDecayPower] = juce::Point<float> ((h + s) / 2.0f, getDecayY (0.5f));
    if (a - d > 3.0f)
        candidates[kAttackPower] = juce::Point<float> ((d + a) / 2.0f, getAttackY (0.5f));
    // Starting from the squared height limits the reach: a handle farther away than the editor is
    // tall is not picked.
    float best = H * H;
    for (const auto& c : candidates)
        if (c.has_value())
            best = std::min (best, c->getDistanceSquaredFrom (p));
    std::array<bool, kNumHovers> next {};
    // Handles at the same spot can tie and all become hovered; the order of the tests in mouseDrag
    // settles which one moves.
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
    // Grows the window when a handle is dragged past the right edge and never shrinks it: at x =
    // 1.1 W the window becomes 1.1 times as long, while an x inside the editor leaves it as it
    // was.
    windowTime = juce::jlimit (kMinWindow, kMaxWindow, std::max (windowTime, windowTime * x / W));
    setTimePositions();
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
    // No handle stays marked once the mouse has left.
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
    // Positive when the mouse moves up. Bends move by this step since the last event, while times
    // are set from the absolute position.
    const float dy = lastMouse.y - y;
    lastMouse = e.position;
    reset = true;
    // The hovered handle was fixed by the last mouse move and is not looked up again during a
    // drag, so a fast drag keeps its handle. For handles that coincide, the first test here wins.
    if (hovers[kDelayPoint])
        setSeconds (delay, x * T / W);
    else if (hovers[kReleasePoint])
    {
        // A stage's time is measured from the end of the stage before it. With a width of 400, a 4
        // s window and the decay ending at 200, x = 300 gives 1 s.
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
            // Zero bend is the straight line; if the slider's range leaves out zero, its nearest
            // end is taken.
            slider->setValue (juce::jlimit (slider->getMinimum(), slider->getMaximum(), 0.0),
                              juce::sendNotificationAsync);
            return;
        }
}

void EnvelopeEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Exponential, so equal turns zoom by equal ratios: a deltaY of 1 halves the window and -1
    // doubles it.
    zoom (std::exp2 (-wheel.deltaY));
}

void EnvelopeEditor::zoom (float factor)
{
    const float t = windowTime * factor;
    // A zoom that gives no finite window (a fit at no width) keeps the one there is.
    if (std::isfinite (t))
        windowTime = juce::jlimit (kMinWindow, kMaxWindow, t);
    setTimePositions();
    reset = true;
}

void EnvelopeEditor::zoomToFit()
{
    // Puts the release's end at four fifths of the width. Ending at 200 of 400 gives a factor of
    // 0.625, and the same time then lies at 320.
    if (getWidth() > 0)
        zoom (getSliderReleaseX() * 1.25f / (float) getWidth());
}

// Fifty pixels of drag double the window, or halve it in the other direction.
void EnvelopeEditor::magnifyZoom (juce::Point<float> delta) { zoom (std::exp2 (0.02f * delta.y)); }

void EnvelopeEditor::resized()
{
    OpenGlLineRenderer::resized();
    // The overlays share the editor's bounds, so qx and qy hold for every one of them.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &dragCircle, &hoverRing, &gridLines, &subGridLines, &positionRing, &pointRings, &powerCircles })
        c->setBounds (getLocalBounds());
    for (auto& label : timeLabels)
    {
        label->setTextSize (0.05f * (float) getHeight());
        label->redrawImage (true);
    }
    setTimePositions();
    reset = true;
}

void EnvelopeEditor::updateTrails (bool animate)
{
    std::array<float, 4> raw { kNoPhase, kNoPhase, kNoPhase, kNoPhase }, n {};
    if (phaseOutput != nullptr)
    {
        const auto lanes = phaseOutput->value();
        for (int i = 0; i < 4; ++i)
            raw[(size_t) i] = lanes[i];
    }
    bool inactive = phaseOutput == nullptr;
    for (size_t i = 0; i < 4; ++i)
    {
        n[i] = normalisedPhase (raw[i]);
        // One lane without a phase is enough to leave out the new stretch of trail for this frame.
        inactive = inactive || raw[i] == kNoPhase;
    }

    // Set before anything reads a stage time, because stageTime chooses between live and slider
    // values by it. The live values have to be read before getBackupPhase below uses them.
    animatedFrame = animate;
    if (gui != nullptr)
        if (SynthBase* synth = gui->getSynth())
            animatedFrame = animate && synth->isModSourceEnabled (getName().toStdString());
    if (animatedFrame)
        readLiveValues();

    // A restarted voice leaves a short trail just behind its new place.
    for (size_t i = 0; i < 4; ++i)
        if (n[i] < lastPhases[i])
            lastPhases[i] = i < 2 ? getBackupPhase (n[i], (int) i) : 0.0f;
    // The first animated frame starts from the present phases, so no trail is drawn from wherever
    // a voice was before.
    if (! animating)
        lastPhases = n;
    animating = animate;
    if (! animatedFrame)
        return;

    // Older parts of the trail fade first, then the stretch covered since the last frame is
    // raised.
    decayBoosts (kTrailDecay, kTrailDecay);
    for (size_t i = 0; i < 4; ++i)
    {
        // The trail leaves out the time the voice held its sustain.
        if (lastPhases[i] < 0.75f && n[i] > 0.75f)
            lastPhases[i] = 0.75f;
        lastPhases[i] = std::max (0.0f, lastPhases[i]);
    }
    if (! inactive)
    {
        // Only the first two lanes have lines, so only they get trails.
        const float starts[2] { lastPhases[0], lastPhases[1] };
        const float ends[2] { n[0], n[1] };
        const float minimums[2] { kTrailDecay, kTrailDecay };
        boostRange (starts, ends, 0, minimums);
    }
    lastPhases = n;
}

void EnvelopeEditor::drawPosition (OpenGlWrapper& wrapper, int lane)
{
    const float W = (float) std::max (1, getWidth()), H = (float) std::max (1, getHeight()), z = sizeRatio;
    const float v = phaseOutput->value()[lane];
    const juce::Point<float> at = getPosition (lane);
    const float previous = positionAlphas[(size_t) lane];
    if (at.y > -1.0f)
        positionAlphas[(size_t) lane] = 1.0f;
    else
    {
        // A finished voice fades in place at the pace of its release.
        const float r = release == nullptr ? 0.0f : (animatedFrame ? liveRelease[(size_t) lane] : (float) release->getValue());
        // The cap of 0.9 makes the ring fade out even with a long release, and a release of zero
        // hides it at once.
        positionAlphas[(size_t) lane] *= juce::jlimit (0.0f, 0.9f, std::isfinite (r) ? r : 0.0f);
    }
    // Tested against the last frame's alpha, so a ring first shows one frame after its voice
    // starts.
    if (previous == 0.0f)
        return;
    // The quad moves just while the voice is in a stage; afterwards it keeps its last place for
    // the fade.
    if (v >= 2.0f && v < 6.0f)
        positionRing.setQuad (0, at.x - 9.0f * z / W, at.y - 9.0f * z / H, 18.0f * z / W, 18.0f * z / H);
    positionRing.setThickness (z * 9.0f * 0.5f * 0.45f, true);
    const float alpha = std::max (positionAlphas[(size_t) lane], 0.0f);
    const juce::Colour c = findColour (lane == 0 ? Skin::kWidgetPrimary1 : Skin::kWidgetPrimary2, true);
    const juce::Colour inside = c.interpolatedWith (findColour (Skin::kWidgetBackground, true), 0.2f);
    // Squaring the alpha makes the end of the fade drop off faster.
    positionRing.setColor (c.withMultipliedAlpha (alpha * alpha));
    positionRing.setAltColor (inside.withMultipliedAlpha (alpha * alpha));
    positionRing.render (wrapper, true);
}

void EnvelopeEditor::render (OpenGlWrapper& wrapper, bool animate)
{
    const float W = (float) std::max (1, getWidth()), H = (float) std::max (1, getHeight());
    const float z = sizeRatio;
    auto centre = [&] (OpenGlMultiQuad& set, int i, float cx, float cy, float side) {
        // The side is in pixels: 2 / W quad units make one pixel, so the quad is side pixels wide
        // and high.
        set.setQuad (i, cx - side / W, cy - side / H, 2.0f * side / W, 2.0f * side / H);
    };
    // Parks a quad outside the visible range with no size, so the other quads keep their indices.
    auto hide = [] (OpenGlMultiQuad& set, int i) { set.setQuad (i, -2.0f, -2.0f, 0.0f, 0.0f); };
    // Grid and handles are laid out again only after a change; they follow the slider values, not
    // the live lanes.
    if (reset)
    {
        reset = false;
        setGridPositions();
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
        // 6 / W in quad space is three pixels, the width updateHover asks of the attack before it
        // offers this handle.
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

        // With no handle hovered, the ring stays far outside the view.
        juce::Point<float> at (-10.0f, -10.0f);
        // The same order as the tests in mouseDrag, so the ring marks the handle that a drag will
        // move.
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
    for (auto& label : timeLabels)
        if (label->isVisible())
            label->render (wrapper, animate);
    // The grid, the envelope's fill and line and its rings, all drawn over
    // the time labels, leave their letters clear: the fill lay over the
    // labels inside the envelope and the end point's ring on its time.
    wrapper.restoreViewPort();
    juce::Point<int> origin;
    getVisibleAreaInInterface (this, getLocalBounds(), origin);
    // Paired with the restoreState near the end; the early return above comes before it, so the
    // two stay balanced.
    wrapper.context.saveState();
    for (auto& label : timeLabels)
        if (const auto ink = label->getTextBounds(); label->isVisible() && ! ink.isEmpty())
            wrapper.context.excludeClipRegion (
                (ink + (label->getPosition() + origin).toFloat()).expanded (1.5f).getSmallestIntegerContainer());
    const juce::Colour lighten = findColour (Skin::kLightenScreen, true);
    {
        const float octaves = std::log (windowTime) / std::log (4.0f);
        const float fade = (1.0f - (octaves - std::floor (octaves))) * (1.0f - (octaves - std::floor (octaves)));
        gridLines.setColor (lighten);
        subGridLines.setColor (lighten.withMultipliedAlpha (fade));
        gridLines.render (wrapper, animate);
        subGridLines.render (wrapper, animate);
    }
    const SynthSection* section = findParentSynthSection (this);
    auto value = [&] (int id) { return section != nullptr ? section->findValue (id) : 0.0f; };
    setLineWidth (value (Skin::kWidgetLineWidth));
    setFillCenter (value (Skin::kWidgetFillCenter));

    // Has to run before the branch below, since it sets animatedFrame and reads the live values
    // the lanes are built from.
    updateTrails (animate);

    const float fade = value (Skin::kWidgetFillFade);
    const juce::Colour fill1 = findColour (Skin::kWidgetSecondary1, true);
    const juce::Colour fill2 = findColour (Skin::kWidgetSecondary2, true);
    if (animatedFrame)
    {
        setFill (true);
        setBoostAmount (value (Skin::kWidgetLineBoost));
        setFillBoostAmount (value (Skin::kWidgetFillBoost));
        // The one line renderer is refilled for each lane, so build, colour and draw have to stay
        // together. Lane 0 goes over lane 1, and the unfilled slider line over both.
        buildEnvelopeLine (1);
        setColor (findColour (Skin::kWidgetPrimary2, true));
        setFillColors (fadedFillColour (fill2, fade), fill2);
        drawLines (wrapper, false);
        buildEnvelopeLine (0);
        setColor (findColour (Skin::kWidgetPrimary1, true));
        setFillColors (fadedFillColour (fill1, fade), fill1);
        drawLines (wrapper, true);
        setFill (false);
        setBoostAmount (0.0f);
        setFillBoostAmount (0.0f);
        buildEnvelopeLine (-1);
        setColor (findColour (Skin::kWidgetCenterLine, true));
        drawLines (wrapper, true);
        if (phaseOutput != nullptr)
            for (int lane : { 1, 0 })
                drawPosition (wrapper, lane);
    }
    else
    {
        setBoostAmount (0.0f);
        setFillBoostAmount (0.0f);
        // A decay factor of zero wipes any trail left from the last animated frame.
        decayBoosts (0.0f, 0.0f);
        buildEnvelopeLine (-1);
        // Both lanes show the slider line here, so their stage ends are copied from it.
        drawnStageEnds[0] = drawnStageEnds[1] = drawnStageEnds[2];
        setFill (true);
        setColor (findColour (Skin::kWidgetPrimary2, true));
        setFillColors (fadedFillColour (fill2, fade), fill2);
        drawLines (wrapper, false);
        setColor (findColour (Skin::kWidgetPrimary1, true));
        setFillColors (fadedFillColour (fill1, fade), fill1);
        drawLines (wrapper, true);
        setFill (false);
        setColor (findColour (Skin::kWidgetCenterLine, true));
        drawLines (wrapper, true);
    }
    // The viewport was given back before the clipping above, and the handles need it again because
    // their quads are in the editor's own -1 to 1 space.
    setViewPort (wrapper);

    pointRings.setColor (findColour (Skin::kWidgetCenterLine, true));
    pointRings.setAltColor (findColour (Skin::kWidgetBackground, true));
    powerCircles.setColor (findColour (Skin::kWidgetCenterLine, true));
    dragCircle.setColor (findColour (Skin::kWidgetAccent2, true));
    hoverRing.setColor (findColour (Skin::kWidgetAccent1, true));
    for (OpenGlMultiQuad* q :
         std::initializer_list<OpenGlMultiQuad*> { &pointRings, &powerCircles, &dragCircle, &hoverRing })
        q->render (wrapper, animate);
    wrapper.restoreViewPort();
    wrapper.context.restoreState();
    // Drawn after the clip is restored, so the gaps left for the labels do not cut into the
    // corners.
    renderCorners (wrapper, animate);
}
} // namespace brvl_lumaro
