/*
 * Turns filter settings into on-screen response curves and turns mouse movement back into slider
 * changes. For the main display, a frame reads each control from its knob or from the engine's
 * published modulation, compares the values with those last shown and, if needed, lets a private
 * filter model derive its coefficients. These are packed into response::Inputs, whose fields
 * change meaning with the model, and evaluated point by point. One point array serves both
 * channels, so each channel has to be computed and drawn before the next. The distortion display
 * takes the same path with a single digital model, but keeps no record of what it last showed.
 */
#include "hosted/lumaro/interface/effects/FilterResponse.h"

#include "hosted/lumaro/dsp/CombPhaser.h"
#include "hosted/lumaro/engine/AnalogFilters.h"
#include "hosted/lumaro/engine/DigitalFilters.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/LiveValue.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/synth/LumaroEngine.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro
{
namespace
{
// The models never run; their set-up reads the rate for the comb's corners.
constexpr int kDisplayRate = 200000;
float lane (const rozoz::poly_float& v, int l) { return v[l]; }
// Accepts a null map because the effects filter has no per-voice outputs. The lookup uses find, so
// a missing name gives null and adds no entry to the map.
const rozoz::Output* outputNamed (const FilterResponse::OutputMap* map, const std::string& name)
{
    if (map == nullptr)
        return nullptr;
    const auto it = map->find (name);
    return it != map->end() ? it->second : nullptr;
}

// The controls' names after the prefix, by knob.
constexpr const char* kControlSuffixes[FilterResponse::kNumSliders] = {
    "cutoff",    "resonance",         "formant_x",         "formant_y",     "mix", "blend", "blend_transpose",
    "formant_transpose", "formant_resonance", "formant_spread",
};
} // namespace

// An index of 1 gives the prefix "filter_1_", so the cutoff is looked up as "filter_1_cutoff" in
// both maps.
FilterResponse::FilterResponse (int index, const OutputMap& mono, const OutputMap& poly)
    : FilterResponse ("filter_" + std::to_string (index) + "_", mono, &poly)
{
}

// The null per-voice map leaves the second output of each pair null, which limits totalValue to
// the voice-wide readout.
FilterResponse::FilterResponse (const juce::String& suffix, const OutputMap& mono)
    : FilterResponse ("filter_" + suffix.toStdString() + "_", mono, nullptr)
{
}

// Both public constructors end here. The models are created once and kept, since inputsFor only
// applies new controls to them and reads their targets back.
FilterResponse::FilterResponse (const std::string& prefix, const OutputMap& mono, const OutputMap* poly)
    : OpenGlLineRenderer (kResolution),
      analog (std::make_unique<rozoz::SallenKeyFilter>()),
      combFilter (std::make_unique<rozoz::CombFilter> (2, rozoz::CombFilter::Allocation::kWhenWanted)),
      digital (std::make_unique<rozoz::DigitalSvf>()),
      diode (std::make_unique<rozoz::DiodeFilter>()),
      dirty (std::make_unique<rozoz::DirtyFilter>()),
      formant (std::make_unique<rozoz::FormantFilter> (0)),
      ladder (std::make_unique<rozoz::LadderFilter>()),
      phaserFilter (std::make_unique<rozoz::PhaserFilter> (false))
{
    setFill (true);
    setFillCenter (-1.0f);
    addRoundedCorners();
    for (rozoz::Processor* p : std::initializer_list<rozoz::Processor*> { analog.get(), combFilter.get(), digital.get(),
                                                                         diode.get(), dirty.get(), formant.get(),
                                                                         ladder.get(), phaserFilter.get() })
        p->setSampleRate (kDisplayRate);
    // A name the maps lack leaves its knob showing its own value: the
    // display is built while the editor opens, where a refusal would end
    // the program.
    for (int id = 0; id < kNumSliders; ++id)
    {
        // The suffix table is indexed by SliderId, so its order must match that enum. A knob added
        // to one without the other would read another control's output.
        controlNames[(size_t) id] = prefix + kControlSuffixes[id];
        outputs[(size_t) id] = { outputNamed (&mono, controlNames[(size_t) id]),
                                 outputNamed (poly, controlNames[(size_t) id]) };
    }
}

// Defined here, where the model classes are complete. The header only forward-declares them, and
// unique_ptr cannot delete an incomplete type.
FilterResponse::~FilterResponse() = default;

// Maps a model to the evaluator's kind. The comb is the one model whose style also picks the kind;
// for the others the style acts through the inputs instead.
int FilterResponse::typeFor (int m, int s)
{
    switch (m)
    {
        case kAnalog: return response::kAnalog;
        case kDirty: return response::kDirty;
        case kLadder: return response::kLadder;
        case kDigital: return response::kDigital;
        case kDiode: return response::kDiode;
        case kFormant: return response::kFormant;
        case kComb:
        {
            // The double remainder keeps the result in 0 to 2 even for a negative style: 4 gives
            // 1, the positive flange, and -1 gives 2, the negative flange. Styles 3 to 5 therefore
            // repeat the kinds of 0 to 2 and differ in the corners set by inputsFor.
            const int mode = ((s % 3) + 3) % 3;
            return mode == 0 ? response::kComb : mode == 1 ? response::kPositiveFlange : response::kNegativeFlange;
        }
        case kPhaser: return response::kPhaser;
        default: return -1;
    }
}

// Starts from the knob's value and moves to the engine's value only when every condition below
// holds. Each early return gives the knob's value, the same in all lanes, so an unmodulated
// control cannot make the channels differ.
rozoz::poly_float FilterResponse::totalValue (int id, float fallback) const
{
    const SynthSlider* slider = sliders[(size_t) id];
    const float knob = slider != nullptr ? (float) slider->getValue() : fallback;
    // A missing slider or a non-finite value becomes the fallback. A NaN let through would also
    // compare unequal to itself in updateFilterState and force a new curve every frame.
    const rozoz::poly_float own = std::isfinite (knob) ? knob : fallback;
    const auto [voiceWide, perVoice] = outputs[(size_t) id];
    if (! active || ! animateFlag || voiceWide == nullptr)
        return own;
    // The outputs and their owner's on flag belong to the audio thread. The
    // owner runs while a connection modulates the control, so the synth's
    // connections stand for its flag, and the values come from the copies
    // the engine publishes of these very outputs every block.
    SynthBase* synth = findParentSynth (this);
    const std::string& name = controlNames[(size_t) id];
    if (synth == nullptr || synth->getDestinationConnections (name).empty())
        return own;
    const rozoz::StatusProbe* mono = synth->getEngine().getModulationReadout (name, false);
    // The readout is found by name, so its source is checked against the output this display was
    // built with. On a mismatch the knob's value is shown instead of another output's.
    if (mono == nullptr || mono->source != voiceWide)
        return own;
    const rozoz::StatusProbe* voices = findStatusOutput ("num_voices");
    // The per-voice readout is asked for only while at least one voice sounds; otherwise a value
    // left from an ended voice could still shift the curve.
    const rozoz::StatusProbe* poly = perVoice != nullptr && voices != nullptr && voices->value()[0] > 0.0f
                                         ? synth->getEngine().getModulationReadout (name, true)
                                         : nullptr;
    // A per-voice mismatch drops just the voice's share. The voice-wide modulation is still shown,
    // with zeros standing in for the voice.
    if (poly != nullptr && poly->source != perVoice)
        poly = nullptr;
    return withVoiceModulation (mono->value(), poly != nullptr ? poly->value() : rozoz::poly_float (0.0f), own);
}

// Gathers the controls for both the change check and the model set-up, so the two work from the
// same ranges. The fallbacks passed here apply when a slider has not been set.
void FilterResponse::fillControls (rozoz::FilterControls& c) const
{
    using rozoz::poly_float;
    c.cutoff = poly_float::max (0.0f, totalValue (kCutoff, 60.0f));
    c.resonance = totalValue (kResonance, 0.0f);
    c.blend = poly_float::clamp (totalValue (kBlend, 0.0f), 0.0f, 2.0f);
    c.transpose = totalValue (kBlendTranspose, 0.0f);
    c.formantX = totalValue (kFormantX, 0.5f);
    c.formantY = totalValue (kFormantY, 0.5f);
    // The formant model has its own knobs for transpose, resonance and spread, which replace the
    // general ones in the same fields. Its spread is not clamped to 0 to 2 as the blend is.
    if (model == kFormant)
    {
        c.transpose = totalValue (kFormantTranspose, 0.0f);
        c.resonance = totalValue (kFormantResonance, 0.85f);
        c.blend = totalValue (kFormantSpread, 0.0f);
    }
    c.style = style;
    // No slider id exists for drive or gain, so they are held constant and the curve does not
    // follow them.
    c.drive = 1.0f;
    c.driveAmount = 0.0f;
    c.gain = 0.0f;
}

// Has a side effect: it records the values it compares, so a second call with nothing moved
// returns false. Call it once per frame and keep the result.
bool FilterResponse::updateFilterState()
{
    rozoz::FilterControls c;
    fillControls (c);
    const rozoz::poly_float mix = rozoz::poly_float::clamp (totalValue (kMix, 1.0f), 0.0f, 1.0f);
    // The order must match the kShown enum, because the loop below uses one index for both arrays.
    const rozoz::poly_float values[kNumShown] = { c.cutoff, mix, c.resonance, c.blend, c.transpose, c.formantX, c.formantY };
    // The stale flag makes the first call report a change, whatever the initial contents of the
    // record.
    bool changed = stale || model != lastModel || style != lastStyle;
    for (int v = 0; v < kNumShown; ++v)
        for (int l = 0; l < 4; ++l)
        {
            // The comparison may be skipped once a change is found, but the store below is a
            // separate statement, so every lane is still recorded.
            changed = changed || shown[(size_t) v][(size_t) l] != values[v][l];
            shown[(size_t) v][(size_t) l] = values[v][l];
        }
    lastModel = model;
    lastStyle = style;
    stale = false;
    return changed;
}

// Compares lanes 0 with 1 and 2 with 3, left against right in each pair. It looks at the recorded
// values, so updateFilterState has to run first.
bool FilterResponse::channelsDiffer() const
{
    for (const auto& v : shown)
        if (v[0] != v[1] || v[2] != v[3])
            return true;
    return false;
}

// Applies the controls to the model for m, then reads one lane of its targets. The targets are
// valid only after applyControls, so that call comes first in each case. computeCurve passes the
// current model, the one fillControls chose the controls for.
response::Inputs FilterResponse::inputsFor (int m, int l)
{
    rozoz::FilterControls c;
    fillControls (c);
    response::Inputs in;
    in.midiCutoff = lane (c.cutoff, l);
    in.mix = lane (rozoz::poly_float::clamp (totalValue (kMix, 1.0f), 0.0f, 1.0f), l);
    in.db24 = style != 0 ? 1.0f : 0.0f;
    // Stages 0 to 2 hold low, band and high; stages 3 and 4 hold low and high again, swapped in
    // style 3. With low 0.2, band 0 and high 0.8, the last two are 0.2 and 0.8, or 0.8 and 0.2 in
    // style 3.
    auto analogStages = [&] (float low, float band, float high) {
        in.stage = { low, band, high, style == 3 ? high : low, style == 3 ? low : high };
    };
    switch (m)
    {
        case kAnalog:
        {
            analog->applyControls (c);
            using T = rozoz::SallenKeyFilter;
            in.resonance = std::clamp (lane (analog->target (T::kResonanceCoefficient), l), 0.0f, 2.0f);
            in.drive = lane (analog->target (T::kDriveGain), l);
            analogStages (lane (analog->target (T::kLowAmount), l), lane (analog->target (T::kBandAmount), l),
                          lane (analog->target (T::kHighAmount), l));
            break;
        }
        case kDirty:
        {
            dirty->applyControls (c);
            using T = rozoz::DirtyFilter;
            // Uses the same rate the models were given, so this coefficient fits the targets read
            // from the filter.
            const float g = lane (rozoz::onePoleCoefficient (rozoz::midiNoteToFrequency (c.cutoff), (float) kDisplayRate), l);
            const float r = lane (dirty->target (T::kResonanceAmount), l);
            const float boost = lane (dirty->target (T::kFeedbackBoost), l);
            // The divisor rises above 1 only once g passes 0.06; at g = 0.1 it is 1.02. With a
            // small g, r = 0.5 and no boost, the result is 2.05 * 0.5 + 0.1 = 1.125.
            const float resonance = 2.05f * std::clamp (r / std::max (1.0f, 0.5f * g + 0.97f), 0.0f, 1.0f) + 0.1f + boost;
            in.resonance = std::clamp (resonance, 0.0f, 2.0f);
            // The drive follows the resonance before its clamp, as the filter's does.
            const float d = lane (dirty->target (T::kDriveGain), l), blend = lane (dirty->target (T::kDriveBlend), l);
            // Blends from the plain drive to one reduced by resonance. With d = 1 and resonance 2
            // the reduced drive is 1 / 3, so a blend of 0 gives 1, 0.5 gives about 0.67 and 1
            // gives 0.33.
            in.drive = d + (std::max (0.1f, d) / (1.0f + 0.5f * resonance * resonance) - d) * blend;
            analogStages (lane (dirty->target (T::kLowAmount), l), lane (dirty->target (T::kBandAmount), l),
                          lane (dirty->target (T::kHighAmount), l));
            break;
        }
        case kLadder:
        {
            ladder->applyControls (c);
            using T = rozoz::LadderFilter;
            in.resonance = lane (ladder->target (T::kResonanceCoefficient), l);
            in.drive = lane (ladder->target (T::kDriveGain), l);
            // Relies on the five mix targets being consecutive values starting at kMix0.
            for (int i = 0; i < 5; ++i)
                in.stage[(size_t) i] = lane (ladder->target (T::kMix0 + i), l);
            // The style is already expressed in the five mixes, so the flag set from it above is
            // cleared.
            in.db24 = 0.0f;
            break;
        }
        case kDigital:
        {
            digital->applyControls (c);
            using T = rozoz::DigitalSvf;
            // Replaces the raw cutoff with the one the model settled on, so the curve follows any
            // adjustment made in its set-up.
            in.midiCutoff = lane (digital->getCutoffTarget(), l);
            in.resonance = std::clamp (lane (digital->target (T::kDamping), l), 0.0f, 2.0f);
            in.drive = lane (digital->target (T::kDriveGain), l) * lane (digital->target (T::kOutputGain), l);
            analogStages (lane (digital->getLowAmount(), l), lane (digital->getBandAmount(), l),
                          lane (digital->getHighAmount(), l));
            break;
        }
        case kDiode:
        {
            diode->applyControls (c);
            using T = rozoz::DiodeFilter;
            in.resonance = lane (diode->target (T::kResonanceCoefficient), l);
            in.drive = lane (diode->target (T::kDriveGain), l);
            // For the diode these fields are reused: db24 carries the high-pass amount, which may
            // be fractional, and stage 0 carries the high-pass ratio.
            in.db24 = lane (diode->target (T::kHighPassAmount), l);
            in.stage[0] = lane (diode->target (T::kHighPassRatio), l);
            break;
        }
        case kFormant:
        {
            formant->applyControls (c);
            for (int k = 0; k < 4; ++k)
            {
                // The four bands belong to the formant filter's manager and take their settings
                // from the applyControls call above, so they are only read here.
                rozoz::DigitalSvf* band = formant->getManager()->band (k);
                // Both gains are folded into each band's amounts, as there is one drive field but
                // four bands. A drive gain of 2 and an output gain of 0.25 turn a low amount of
                // 0.8 into 0.4.
                const float scale = lane (band->target (rozoz::DigitalSvf::kDriveGain), l)
                                    * lane (band->target (rozoz::DigitalSvf::kOutputGain), l);
                in.formantCutoff[(size_t) k] = lane (band->getCutoffTarget(), l);
                in.formantResonance[(size_t) k] = lane (band->target (rozoz::DigitalSvf::kDamping), l);
                in.low[(size_t) k] = lane (band->getLowAmount(), l) * scale;
                in.band[(size_t) k] = lane (band->getBandAmount(), l) * scale;
                in.high[(size_t) k] = lane (band->getHighAmount(), l) * scale;
            }
            break;
        }
        case kComb:
        {
            combFilter->applyControls (c);
            using T = rozoz::CombFilter;
            // Feedback keeps its sign but stays short of 1 in size, where a comb's peaks would
            // grow without bound.
            in.resonance = std::clamp (lane (combFilter->target (T::kFeedbackGain), l), -0.99f, 0.99f);
            in.drive = lane (combFilter->target (T::kInputGain), l);
            in.stage[0] = lane (combFilter->target (T::kLowGain), l);
            in.stage[1] = lane (combFilter->target (T::kHighGain), l);
            // The corners as notes, as the comb's set-up places them.
            const float cutoff = in.midiCutoff, centre = cutoff + std::clamp (lane (c.transpose, l), -300.0f, 300.0f);
            // In these styles the blend spreads the corners around the centre. With cutoff 60,
            // transpose 12 and blend 1, the centre is 72 and the corners are 120 and 24. The lower
            // corner stops at 48 notes below the cutoff, here 12.
            if (style >= 3 && style <= 5)
            {
                const float spread = 48.0f * lane (c.blend, l);
                in.stage[2] = centre + spread;
                in.stage[3] = std::max (cutoff - 48.0f, centre - spread);
            }
            else
            {
                // Here the blend does not move the corners: cutoff 60 and transpose 12 give 72 and
                // 12.
                in.stage[2] = centre;
                in.stage[3] = cutoff - 48.0f;
            }
            break;
        }
        case kPhaser:
        {
            phaserFilter->applyControls (c);
            using T = rozoz::PhaserFilter;
            in.resonance = lane (phaserFilter->target (T::kFeedbackGain), l);
            // The phaser fills three stages with its mixes and sets the remaining two to zero.
            in.stage = { lane (phaserFilter->target (T::kMix4), l), lane (phaserFilter->target (T::kMix8), l),
                         lane (phaserFilter->target (T::kMix12), l), 0.0f, 0.0f };
            break;
        }
        default: break;
    }
    return in;
}

// Overwrites the shared points with one lane's curve, in pixels of the current size. The caller
// must draw them before computing another lane.
void FilterResponse::computeCurve (int l)
{
    const int type = typeFor (model, style);
    const response::Inputs in = type >= 0 ? inputsFor (model, l) : response::Inputs {};
    const float w = (float) getWidth(), h = (float) getHeight();
    const int n = getNumPoints();
    for (int i = 0; i < n; ++i)
    {
        // Spreads the points over -1 to 1 with both ends included, which needs at least two
        // points.
        const float x = 2.0f * (float) i / (float) (n - 1) - 1.0f;
        // The flag changes every three points: 0 for points 0 to 2, 1 for 3 to 5, and so on along
        // the curve.
        const float flag = (float) ((i / 3) % 2);
        // An unknown model draws a flat line at 0 dB.
        const float r = type >= 0 ? response::evaluate (type, in, x, flag) : 0.2f;
        setXAt (i, (float) i * w / (float) (n - 1));
        // A response of 1 lands on the top edge and -1 on the bottom. At a height of 100, the flat
        // line's 0.2 gives y = 40.
        setYAt (i, (1.0f - r) * h / 2.0f);
    }
    markChanged();
    ++curvesComputed;
}

void FilterResponse::paintBackground (juce::Graphics& g) { g.fillAll (findColour (Skin::kWidgetBackground, true)); }

void FilterResponse::resized()
{
    OpenGlLineRenderer::resized();
    // The points are stored in pixels, while the change check looks only at settings. Without this
    // flag a resize alone would leave the curve at its old size.
    stale = true;
}

// Draws the right channel first and the left over it; an inactive display draws the left alone.
void FilterResponse::render (OpenGlWrapper& wrapper, bool animate)
{
    // Must be set before updateFilterState, since totalValue uses it to choose between knob and
    // engine.
    animateFlag = animate;
    // The curve is evaluated again only when what it shows changed, or while
    // the two channels differ (the points then alternate between them).
    const bool changed = updateFilterState() || channelsDiffer();
    if (! setViewPort (wrapper))
        return;
    if (active)
    {
        if (changed)
            computeCurve (1);
        response::drawChannel (*this, wrapper, true, true);
    }
    // If the right channel was just computed, the points hold its curve, so the left is computed
    // again. When nothing changed and the channels agree, both draws share the stored points.
    if (changed)
        computeCurve (0);
    response::drawChannel (*this, wrapper, active, false);
    renderCorners (wrapper, animate);
}

// Stores the press position so that the first drag step is measured from here.
void FilterResponse::mouseDown (const juce::MouseEvent& e)
{
    lastMouse = e.getPosition();
    // The pair a drag moves shows its values from the press on.
    const bool formantModel = model == kFormant;
    if (auto* s = sliders[formantModel ? kFormantX : kCutoff])
        s->showPopup (true);
    if (auto* s = sliders[formantModel ? kFormantY : kResonance])
        s->showPopup (false);
}

void FilterResponse::mouseExit (const juce::MouseEvent&)
{
    if (auto* s = sliders[kCutoff])
        s->hidePopup (true);
    if (auto* s = sliders[kResonance])
        s->hidePopup (false);
}

void FilterResponse::mouseDrag (const juce::MouseEvent& e)
{
    const auto delta = e.getPosition() - lastMouse;
    // Moving the reference on at each event makes every delta a step since the last one, not the
    // distance from the press.
    lastMouse = e.getPosition();
    const bool formantModel = model == kFormant;
    response::dragSlider (sliders[formantModel ? kFormantX : kCutoff], (float) delta.x, (float) getWidth(), true);
    // Screen y grows downwards, so the sign is flipped to make an upward drag raise the value.
    // Moving from (100, 50) to (110, 40) passes 10 to each slider.
    response::dragSlider (sliders[formantModel ? kFormantY : kResonance], (float) -delta.y, (float) getHeight(), false);
}

void FilterResponse::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel movement is split so that each slider receives one axis. Passing the original to
    // both would let a sideways scroll reach the vertical control too.
    auto horizontal = wheel, vertical = wheel;
    horizontal.deltaY = 0.0f;
    vertical.deltaX = 0.0f;
    const bool formantModel = model == kFormant;
    // Both copies go on, each to its slider's own wheel handling.
    if (auto* s = sliders[formantModel ? kFormantX : kCutoff])
        s->mouseWheelMove (e.getEventRelativeTo (s), horizontal);
    if (auto* s = sliders[formantModel ? kFormantY : kResonance])
        s->mouseWheelMove (e.getEventRelativeTo (s), vertical);
}

//==============================================================================
DistortionFilterResponse::DistortionFilterResponse (const std::map<std::string, rozoz::Output*>& monoModulations)
    : OpenGlLineRenderer (kResolution),
      cutoffOutput (response::monoOutput (monoModulations, "distortion_filter_cutoff")),
      resonanceOutput (response::monoOutput (monoModulations, "distortion_filter_resonance")),
      blendOutput (response::monoOutput (monoModulations, "distortion_filter_blend")),
      filter (std::make_unique<rozoz::DigitalSvf>())
{
    setFill (true);
    setFillCenter (-1.0f);
    addRoundedCorners();
}

DistortionFilterResponse::~DistortionFilterResponse() = default;

void DistortionFilterResponse::setSliders (SynthSlider* c, SynthSlider* r, SynthSlider* b)
{
    cutoffSlider = c;
    resonanceSlider = r;
    blendSlider = b;
}

// Copies the three controls into members that inputsFor and computeResponse work from, so both
// lanes of a frame can be drawn from one reading.
void DistortionFilterResponse::updateState()
{
    cutoff = response::modulatedValue (cutoffOutput, cutoffSlider, 0.0f);
    resonance = response::modulatedValue (resonanceOutput, resonanceSlider, 0.0f);
    blend = response::modulatedValue (blendOutput, blendSlider, 0.0f);
}

// Sets up the filter from the state last read by updateState and returns one lane. The style is
// left at its default in FilterControls, and the stages follow the same layout as in
// FilterResponse.
response::Inputs DistortionFilterResponse::inputsFor (int l)
{
    rozoz::FilterControls state;
    state.cutoff = cutoff;
    state.resonance = resonance;
    state.blend = blend;
    filter->applyControls (state);
    using T = rozoz::DigitalSvf;
    // Keeps the index within the four lanes before it is used on the values below.
    l = std::clamp (l, 0, 3);
    // Keeps the drawn cutoff just above the slider's minimum: a minimum of 8 gives 8.001. This
    // limits the evaluator's cutoff only, as the filter has already been set up with the unlimited
    // value.
    const float lowest = cutoffSlider != nullptr ? (float) cutoffSlider->getMinimum() + 0.001f : 0.001f;
    response::Inputs in;
    in.midiCutoff = std::max (state.cutoff[l], lowest);
    in.resonance = std::clamp (filter->target (T::kDamping)[l], 0.0f, 2.0f);
    in.mix = 1.0f;
    in.drive = filter->target (T::kDriveGain)[l] * filter->target (T::kOutputGain)[l];
    in.db24 = state.style != 0 ? 1.0f : 0.0f;
    const float low = filter->getLowAmount()[l], band = filter->getBandAmount()[l], high = filter->getHighAmount()[l];
    const bool swapped = state.style == 3;
    in.stage = { low, band, high, swapped ? high : low, swapped ? low : high };
    return in;
}

// Reads no controls itself, so updateState has to come first for the curve to be current. As in
// FilterResponse, each call replaces the previous lane's points.
void DistortionFilterResponse::computeResponse (int l)
{
    const response::Inputs in = inputsFor (l);
    const double w = getWidth(), h = getHeight();
    for (int i = 0; i < kResolution; ++i)
    {
        const float p = (float) i / (float) (kResolution - 1) * 2.0f - 1.0f;
        const double r = response::evaluate (response::kDigital, in, p, 0.0f);
        setXAt (i, (float) (i * w / (kResolution - 1)));
        setYAt (i, (float) ((1.0 - r) * h / 2.0));
    }
    markChanged();
}

void DistortionFilterResponse::render (OpenGlWrapper& wrapper, bool animate)
{
    response::renderBothChannels (*this, wrapper, animate, active);
}

// Without this, the first drag after a press would be measured from wherever the previous one left
// off.
void DistortionFilterResponse::mouseDown (const juce::MouseEvent& e) { lastMouse = e.getPosition(); }

void DistortionFilterResponse::mouseDrag (const juce::MouseEvent& e)
{
    response::dragAcrossAndUp (lastMouse, e, cutoffSlider, resonanceSlider, getWidth(), getHeight());
}
} // namespace brvl_lumaro
