/*
 * Plays a drawn curve as a control signal and hands edits from the message thread to the audio
 * thread. setCurvePoints normalises an edit, publishes it as an immutable list and retires the one
 * it replaces; beginBlock adopts the newest list, and process moves a position between 0 and 1 and
 * reads the curve there. Button presses and restored state go through the same publishing path as
 * edits in the card. Position and value go back to the editor through relaxed atomics.
 */
#include "modules/envutil/CurveCVModule.h"
#include "engine/ModuleRegistry.h"
#include "engine/StateText.h"

#include <cmath>
#include <cstring>

using brimvale::envutil::CurvePoint;
using brimvale::envutil::CurvePointList;

namespace
{
// Cycle lengths in beats of the "length" options, in option order.
const double lengthBeats[] = { 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0 };

const juce::StringArray& getLengthNames()
{
    static const juce::StringArray names {
        "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars", "4 bars", "8 bars", "16 bars"
    };
    return names;
}

ModuleInfo makeCurveCVInfo()
{
    ModuleInfo info;
    info.id = "util.curvecv";
    info.name = "Curve CV";
    info.description =
        "A drawn control curve for automating any knob: place points, pick how it runs between them "
        "(Curved - drag empty space to bend a segment - Smooth or Step) and how fast it plays, in Hz or "
        "synced bars. Loops, plays once or ping-pongs; Restart In or a note on Midi In starts it over. A "
        "cable into a knob takes it over: 0 to 1 is the knob's whole range, wherever the knob is set, and "
        "Min/Max narrow that. Cable depth blends between the knob's own setting and the curve (100%, the "
        "default, is the curve alone); a negative depth turns it upside down.";
    info.category = utilities;
    info.sortOrder = 5;
    info.ports = { PortInfo::controlIn ("restartIn", "Restart In"), PortInfo::midiIn ("midiIn", "Midi In"),
                   PortInfo::controlOut ("cvOut", "CV Out") };

    // Rate and Length depend on Sync, so one of them shows at a time: Rate at 0, Length at 1.
    auto rate = ParamInfo ("rate", "Rate", 0.01f, 20.0f, 0.5f, 0, "Hz", true);
    rate.visibleIfParam = "sync";
    rate.visibleIfValue = 0.0f;
    auto length = ParamInfo::makeStepped ("length", "Length", getLengthNames(), 4, 0);
    length.visibleIfParam = "sync";
    length.visibleIfValue = 1.0f;
    // The order must match the Param enum, because process reads the values by those indices.
    info.params = { rate,
                    ParamInfo::makeChoice ("sync", "Sync", { "Free (Hz)", "Tempo" }, 0, 1, 2),
                    length,
                    ParamInfo::makeChoice ("mode", "Mode", { "Loop", "Once", "Ping-Pong" }, 0, 1, 2),
                    ParamInfo::makeChoice ("interp", "Interp", { "Curved", "Smooth", "Step" }, 0, 2, 2),
                    ParamInfo ("min", "Min", 0.0f, 1.0f, 0.0f, 0),
                    ParamInfo ("max", "Max", 0.0f, 1.0f, 1.0f, 0),
                    ParamInfo::makeButton ("reset", "Reset", 2, 2) };
    return info;
}

int nearestWhole (float v) noexcept { return (int) std::round (v); }
} // namespace

// The pending curve must exist before it is first swapped out, and the play curve is set here so
// that process has one even before the first beginBlock.
CurveCVModule::CurveCVModule()
{
    pendingCurve = std::make_shared<const CurvePointList>();
    setCurvePoints (brimvale::envutil::getDefaultCurvePoints());
    playCurve = pendingCurve;
}

void CurveCVModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void CurveCVModule::reset()
{
    direction = 1;
    position = 0.0;
    finished = false;
    lastRestartIn = 0.0f;
    restartPending = false;
}

// One try: when the editor is publishing right now, this block keeps the curve it has.
void CurveCVModule::beginBlock()
{
    if (! swapLock.tryEnter())
        return;
    if (playCurve != pendingCurve)
        playCurve = pendingCurve; // the old copy is still held by the retired list
    swapLock.exit();
}

void CurveCVModule::process (const StereoFrame* in, StereoFrame* out)
{
    // Only a rise through 0.5 restarts the curve, so a gate held high does so once. A note does
    // the same through restartPending.
    const float r = in[0].left;
    if ((r > 0.5f && lastRestartIn <= 0.5f) || restartPending)
    {
        position = 0.0;
        direction = 1;
        finished = false;
        restartPending = false;
    }
    lastRestartIn = r;

    // Seconds for one pass from 0 to 1. "1 bar" is 4 beats, so at a tempo of 120 it takes 4 * 60 /
    // 120 = 2 seconds. A ping-pong needs two passes to return to its start.
    double seconds;
    if (getParamValue (sync) > 0.5f)
        seconds =
            lengthBeats[juce::jlimit (0, 8, nearestWhole (getParamValue (length)))] * 60.0 / std::max (tempo, 1.0);
    else
        seconds = 1.0 / std::max ((double) getParamValue (rate), 0.001);

    const int m = nearestWhole (getParamValue (mode));
    if (m == 1)
    {
        direction = 1;
    }
    else
    {
        // A curve that ended in Once mode starts over as soon as another mode is chosen.
        if (finished)
        {
            finished = false;
            position = 0.0;
            direction = 1;
        }
        if (m != 2)
            direction = 1;
    }

    if (! finished)
    {
        // At 0.5 Hz and a sample rate of 48000 the step is 1/96000. A sample rate of zero would
        // make it infinite, which the next check turns back into position 0.
        position += direction / (seconds * sampleRate);
        if (! std::isfinite (position))
            position = 0.0;
        if (position >= 1.0)
        {
            if (m == 0)
            {
                // Keeping the overshoot holds the average rate exact: 1.25 becomes 0.25 rather
                // than 0.
                position -= std::floor (position);
            }
            else if (m == 1)
            {
                // Once mode stays on the last point until a restart.
                finished = true;
                position = 1.0;
            }
            else
            {
                // Reflects the overshoot at the top: 1.01 turns into 0.99, moving down. The branch
                // for negative positions mirrors this at the bottom, and only ping-pong gets
                // there.
                position = 2.0 - position;
                direction = -1;
            }
        }
        else if (position < 0.0)
        {
            position = -position;
            direction = 1;
        }
    }

    const float value =
        playCurve != nullptr && ! playCurve->empty()
            ? brimvale::envutil::curveValueAt (*playCurve, (float) position, nearestWhole (getParamValue (interp)))
            : 0.0f;
    const float lo = getParamValue (min), hi = getParamValue (max);
    // Min above Max is allowed and flips the curve: with Min 1 and Max 0, a value of 0.25 gives
    // 0.75.
    const float y = lo + (hi - lo) * value;
    out[0] = { y, y };
    displayPosition.store ((float) position, std::memory_order_relaxed);
    // Stores the value before Min and Max are applied, so the editor's dot lies on the drawn
    // curve.
    displayValue.store (value, std::memory_order_relaxed);
}

void CurveCVModule::buttonPressed (const juce::String& id)
{
    if (id == "reset")
        setCurvePoints (brimvale::envutil::getDefaultCurvePoints());
}

std::unique_ptr<juce::Component> CurveCVModule::createExtraContentComponent()
{
    return std::make_unique<brimvale::envutil::CurveCVEditor> (*this);
}

// The default curve is saved as "CV1 0.00000:0.00000:0.0000 1.00000:1.00000:0.0000".
juce::String CurveCVModule::saveExtraState() const
{
    juce::String text ("CV1");
    for (const auto& p : editPoints)
        text << " " << juce::String (p.x, 5) << ":" << juce::String (p.y, 5) << ":" << juce::String (p.bend, 4);
    return text;
}

// A "nan" is dropped with its point by the normalisation; "inf" is clamped like any value.
void CurveCVModule::restoreExtraState (const juce::String& state)
{
    // The first token must be "CV1" itself; every further token separated by
    // single spaces is a point when it has three parts. All of them take part
    // in the sort, so the 64 kept are the 64 earliest; the list is cut back to
    // those as it grows, so a huge text never holds more than a few thousand.
    const char* raw = state.toRawUTF8();
    // Any other header, "CV10" included, leaves the current curve untouched. "CV1" with no valid
    // points gives the default curve.
    if (std::strncmp (raw, "CV1", 3) != 0 || (raw[3] != 0 && raw[3] != ' '))
        return;
    CurvePointList points;
    for (const char* p = raw + 3; *p == ' ';)
    {
        const char* start = ++p;
        while (*p != 0 && *p != ' ')
            ++p;
        // Two spaces in a row make an empty token; p already stands on the next space, so the loop
        // goes on from there.
        if (p == start)
            continue;
        const auto parts = brimvale::splitStateText (juce::String::fromUTF8 (start, (int) (p - start)), ':', 4);
        if (parts.size() != 3)
            continue;
        points.push_back ({ parts[0].getFloatValue(), parts[1].getFloatValue(), parts[2].getFloatValue() });
        // Cutting along the way keeps the same points as one cut at the end, since the sort is
        // stable and a dropped point already had enough earlier ones before it.
        if (points.size() >= 4096)
            brimvale::envutil::keepEarliestCurvePoints (points);
    }
    setCurvePoints (points);
}

void CurveCVModule::setCurvePoints (const CurvePointList& points)
{
    editPoints = brimvale::envutil::normaliseCurvePoints (points);
    // Allocated before the lock is taken, so the lock covers just a pointer swap and beginBlock's
    // single try seldom fails.
    Curve fresh = std::make_shared<const CurvePointList> (editPoints);
    {
        const juce::SpinLock::ScopedLockType lock (swapLock);
        std::swap (pendingCurve, fresh);
    }
    // After the swap, fresh holds the replaced curve, which the audio thread may still be playing.
    // The retired list keeps it alive until a later call finds no other owner.
    retiredCurves.push_back (std::move (fresh));
    // Freed here, never on the audio thread: a curve goes once nobody else holds it.
    retiredCurves.erase (std::remove_if (retiredCurves.begin(), retiredCurves.end(),
                                         [] (const Curve& c) { return c == nullptr || c.use_count() == 1; }),
                         retiredCurves.end());
    curveVersion.fetch_add (1, std::memory_order_relaxed);
}

BRIMVALE_REGISTER_MODULE (CurveCVModule, makeCurveCVInfo)
