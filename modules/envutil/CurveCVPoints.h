#pragma once

// The curve CV's point list and the editing its card does on it. The module
// type owns the list and publishes it to its audio thread; the card edits a
// copy and hands every edit over as a whole new list.

#include "engine/SynthModule.h"

#include <vector>

namespace brimvale::envutil
{
struct CurvePoint
{
    float x = 0.0f, y = 0.0f, bend = 0.0f;
    bool operator== (const CurvePoint& o) const noexcept { return x == o.x && y == o.y && bend == o.bend; }
};

using CurvePointList = std::vector<CurvePoint>;

constexpr int maxCurvePoints = 64;

// The straight rising line of a new module and of "Reset".
CurvePointList getDefaultCurvePoints();

// What setPoints keeps: a point with a value that is not a number dropped (no
// clamp or sort can place it), x and y clamped to 0..1, bend to -1..1, sorted
// by x (stable), at most 64 points, the ends pinned to x = 0 and x = 1; an
// empty list gives the default and a single point gets (1, y, 0) appended.
CurvePointList normaliseCurvePoints (CurvePointList points);

// The first steps of normaliseCurvePoints alone: points that are not numbers
// dropped, values clamped, a stable sort by x and the first 64 kept. Applied
// to a list again after more points are appended, it keeps what one pass over
// the whole list would have kept.
void keepEarliestCurvePoints (CurvePointList& points);

// Value at x for interpolation 0 "Curved", 1 "Smooth", 2 "Step".
float curveValueAt (const CurvePointList& points, float x, int interpolation) noexcept;

// What a curve CV module offers its card (message thread, except the two live
// values, which the audio thread writes).
struct CurveCVSource
{
    virtual ~CurveCVSource() = default;
    virtual CurvePointList getCurvePoints() const = 0;
    virtual void setCurvePoints (const CurvePointList& points) = 0;
    virtual float getPlayPosition() const = 0;
    virtual float getCurrentCurveValue() const = 0;
};

// The card's mouse editing, in pixels of an editor of w x h (plot inset 8).
// Each call works on a copy of the current list; when the gesture edits, the
// new list comes back in `edited` and the call returns true.
class CurveEditGesture
{
public:
    enum class Drag { none, pressedEmpty, movingPoint, bending };

    bool press (const CurvePointList& points, float mx, float my, bool rightButton, int clickCount, float w, float h,
                CurvePointList& edited);
    bool drag (const CurvePointList& points, float mx, float my, float w, float h, CurvePointList& edited);
    bool release (const CurvePointList& points, float mx, float my, float w, float h, CurvePointList& edited);

    int getPressCount() const noexcept { return pressCount; }
    int getSelected() const noexcept { return selected; }
    Drag getDrag() const noexcept { return dragMode; }

    static juce::Point<float> toPixels (const CurvePoint& p, float w, float h) noexcept;
    static juce::Point<float> toCurve (float mx, float my, float w, float h) noexcept;

private:
    Drag dragMode = Drag::none;
    int selected = -1, bendSegment = -1, pressCount = 0;
    float bendAtPress = 0.0f;
    juce::Point<float> pressPosition;
};

// The curve editor on the curve CV's card.
class CurveCVEditor : public juce::Component, private juce::Timer
{
public:
    explicit CurveCVEditor (brimvale::SynthModule& module);
    ~CurveCVEditor() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override { repaint(); }
    CurveCVSource* source() const;

    juce::WeakReference<brimvale::SynthModule> module;
    CurveEditGesture gesture;
};
} // namespace brimvale::envutil
