/*
 * Turns a layered model into a table of wave frames and converts that model to and from JSON. A
 * creator owns groups, a group owns components, and a component owns keyframes sorted by position;
 * rendering walks down that tree once per frame position, blends the keyframes around the position
 * and sums the groups into a frame for the sink. The widest peak-to-peak span is gathered on the
 * way, and scaling waits until every frame is stored. Loading runs the same tree through checks
 * that throw on bad input, and the creator turns those exceptions into an error text. Sorted
 * keyframes and frames whose samples and spectrum agree are what the blending relies on.
 */
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include "hosted/lumaro/wavetable/FileSource.h"
#include "hosted/lumaro/wavetable/SpectralModifiers.h"
#include "hosted/lumaro/wavetable/WaveLineSource.h"
#include "hosted/lumaro/wavetable/WaveModifiers.h"
#include "hosted/lumaro/wavetable/WavetableData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace brvl_lumaro
{
namespace
{
using json = nlohmann::json;

// Loading code deep in the tree reports bad input by throwing here; WavetableCreator::jsonToState
// catches it and puts the reason into the caller's error text.
[[noreturn]] void refuse (const std::string& why) { throw std::runtime_error (why); }

int readPosition (const json& data)
{
    return wavetable_data::readInteger (wavetable_data::required (data, "position"), 0, kMaxKeyframePosition,
                                        "keyframe position");
}

// Missing, null and non-object input all read as no list, so callers need just one test. The
// pointer refers into data and lives no longer than it.
const json* listAt (const json& data, const char* key)
{
    if (! data.is_object() || ! data.contains (key) || data[key].is_null())
        return nullptr;
    return &data[key];
}

// An empty list is written as null, which listAt reads back as no list.
json listOrNull (json list) { return list.empty() ? json() : list; }

// The index of a name is its type number, so the order must match the cases in
// createComponentOfType. The names are also what documents store under "type": changing one makes
// documents that hold the old name fail to load.
constexpr const char* kTypeNames[] = { "Wave Source", "Line Source", "Audio File Source", "Shepard Tone Source",
                                       "Phase Shift", "Wave Window", "Frequency Filter",  "Slew Limiter",
                                       "Wave Folder", "Wave Warp" };
constexpr int kNumTypes = 10;
} // namespace

//==============================================================================
void MemoryFrameSink::setFrameCount (int count)
{
    // At least one frame is kept, so frame 0 exists even for an empty model.
    frameCount = std::clamp (count, 1, kMaxWavetableFrames);
    // Frames that survive the resize keep their old samples until storeFrame replaces them; added
    // ones start at zero.
    frames.resize ((size_t) frameCount);
}

void MemoryFrameSink::storeFrame (const WaveFrame& frame)
{
    // A frame beyond the announced count is dropped, so setFrameCount has to come before the
    // frames.
    if (frame.index >= 0 && frame.index < frameCount)
        frames[(size_t) frame.index] = frame.samples;
}

// All frames get the same gain, which keeps their levels relative to each other.
void MemoryFrameSink::finishFrames (float span)
{
    for (int f = 0; f < frameCount; ++f)
        finishFrame (f, span);
}

bool MemoryFrameSink::readFrame (int index, float* samples) const
{
    if (index < 0 || index >= frameCount || index >= (int) frames.size())
        return false;
    // The caller's buffer needs room for kWaveFrameSize floats.
    std::copy (frames[(size_t) index].begin(), frames[(size_t) index].end(), samples);
    return true;
}

void MemoryFrameSink::finishFrame (int index, float span)
{
    // Written as a negation so that a NaN span is turned away along with zero and negative ones; a
    // silent table has span 0 and must not reach the division.
    if (! (span > 0.0f) || index < 0 || index >= frameCount || index >= (int) frames.size())
        return;
    // Span is peak to peak, so the widest frame ends up spanning 2: a span of 0.5 gives a gain of
    // 4.
    const float gain = 2.0f / span;
    for (auto& s : frames[(size_t) index])
        s *= gain;
}

//==============================================================================
float blendValueLinear (float from, float to, float t) { return from + (to - from) * t; }

// Cubic between from (t = 0) and to (t = 1) whose slopes at the ends are slopeIn and slopeOut,
// each taken across the two neighbouring keyframes and scaled to this segment's length. A
// neighbour range that is not positive means there is no neighbour, and that slope becomes 0. With
// values 0, 1, 3, 3, equal ranges and t = 0.5, d is 2, the slopes are 1.5 and 1, and the result is
// 2.0625. The range itself must not be 0.
float blendValueSmooth (float prev, float from, float to, float next, float prevRange, float range, float nextRange,
                        float t)
{
    const float d = to - from;
    const float slopeIn = prevRange > 0.0f ? (to - prev) / (prevRange / range + 1.0f) : 0.0f;
    const float slopeOut = nextRange > 0.0f ? (next - from) / (nextRange / range + 1.0f) : 0.0f;
    return from + d * t + (1.0f - t) * t * ((slopeIn - d) * (1.0f - t) + (d - slopeOut) * t);
}

// Searches by address, so the index is current after any insert, removal or resort. A keyframe
// without an owner gives -1.
int WavetableKeyframe::indexInOwner() const
{
    for (int i = 0; owner != nullptr && i < owner->numKeyframes(); ++i)
        if (owner->keyframe (i) == this)
            return i;
    return -1;
}

json WavetableKeyframe::stateToJson() const { return json { { "position", position } }; }

void WavetableKeyframe::jsonToState (const json& data) { position = readPosition (data); }

//==============================================================================
WavetableKeyframe* WavetableComponent::insertKeyframe (int position)
{
    auto keyframe = createKeyframe();
    keyframe->owner = this;
    keyframe->position = position;
    // Runs before the keyframe joins the list, so its first values come from the other keyframes
    // and not from itself.
    initKeyframe (keyframe.get(), (float) position);
    // upper_bound places a keyframe after those already at the same position, so equal positions
    // keep their order of insertion.
    auto at = std::upper_bound (keyframes.begin(), keyframes.end(), position,
                                [] (int p, const auto& k) { return p < k->position; });
    return keyframes.insert (at, std::move (keyframe))->get();
}

void WavetableComponent::removeKeyframe (WavetableKeyframe* keyframe)
{
    keyframes.erase (
        std::remove_if (keyframes.begin(), keyframes.end(), [keyframe] (const auto& k) { return k.get() == keyframe; }),
        keyframes.end());
}

// Call it after changing a keyframe's position, since the searches here expect a sorted list. The
// object itself does not move in memory, so pointers to it stay valid.
void WavetableComponent::resortKeyframe (WavetableKeyframe* keyframe)
{
    auto it =
        std::find_if (keyframes.begin(), keyframes.end(), [keyframe] (const auto& k) { return k.get() == keyframe; });
    if (it == keyframes.end())
        return;
    auto held = std::move (*it);
    // The moved-from slot has to go before the search, which would otherwise dereference an empty
    // pointer.
    keyframes.erase (it);
    auto at = std::upper_bound (keyframes.begin(), keyframes.end(), held->position,
                                [] (int p, const auto& k) { return p < k->position; });
    keyframes.insert (at, std::move (held));
}

WavetableKeyframe* WavetableComponent::resetKeyframes()
{
    keyframes.clear();
    return insertKeyframe (0);
}

int WavetableComponent::endPosition() const
{
    if (keyframes.empty())
        return 0;
    // The last keyframe has the highest position because the list is kept sorted.
    return lengthFollowsKeyframes() ? keyframes.back()->position : kMaxKeyframePosition;
}

int WavetableComponent::indexAfter (int position) const
{
    int i = 0;
    while (i < (int) keyframes.size() && keyframes[(size_t) i]->position <= position)
        ++i;
    return i;
}

WavetableKeyframe* WavetableComponent::keyframeAfter (int position) const
{
    const int i = indexAfter (position);
    return i < numKeyframes() ? keyframe (i) : nullptr;
}

// Picks the segment around position and lets dest blend its two ends. With keyframes at 0, 64 and
// 128, position 96 gives i = 2, from at 64, to at 128 and t = 0.5. Without keyframes dest is left
// as it was.
void WavetableComponent::blendKeyframesAt (WavetableKeyframe* dest, float position) const
{
    const int n = (int) keyframes.size();
    if (n == 0)
        return;
    // The fraction is cut off for the choice of segment and counts only in t.
    const int i = indexAfter ((int) position);
    // Before the first keyframe i is 0 and the clamp selects the first one; from the last keyframe
    // on, i is n and it selects the last.
    const auto* from = keyframes[(size_t) std::clamp (i - 1, 0, n - 1)].get();
    // Outside the keyframes there is nothing to blend towards, so the nearest one is held. Style 0
    // also holds, which makes the table step from keyframe to keyframe.
    if (i - 1 < 0 || i - 1 >= n - 1 || interpolation_style == 0)
    {
        dest->copyFrom (from);
        return;
    }
    const auto* to = keyframes[(size_t) i].get();
    // indexAfter guarantees that to stands strictly after from, so the divisor is never 0, even
    // where keyframes share a position.
    const float t = (position - (float) from->position) / (float) (to->position - from->position);
    if (interpolation_style == 1)
        dest->linearBlend (from, to, t);
    else if (interpolation_style == 2)
    {
        // At either end of the list the missing neighbour is replaced by the opposite end of the
        // segment: to stands in for prev, from for next. Its position gap is then negative, which
        // blendValueSmooth reads as no neighbour and answers with a flat slope.
        const auto* prev = keyframes[(size_t) (i - 2 >= 0 ? i - 2 : i)].get();
        const auto* next = keyframes[(size_t) (i + 1 < n ? i + 1 : i - 1)].get();
        dest->smoothBlend (prev, from, to, next, t);
    }
}

json WavetableComponent::stateToJson() const
{
    json list = json::array();
    for (const auto& k : keyframes)
        list.push_back (k->stateToJson());
    return json { { "keyframes", listOrNull (std::move (list)) },
                  { "type", WavetableComponentFactory::typeName (componentType()) },
                  { "interpolation_style", interpolation_style } };
}

// Existing keyframes go first, so a throw part way leaves this component incomplete. That is
// harmless to the current model when the component belongs to a fresh group, as it does in
// WavetableCreator::jsonToState.
void WavetableComponent::jsonToState (const json& data)
{
    keyframes.clear();
    if (const json* list = listAt (data, "keyframes"))
    {
        if (list->size() > (size_t) kMaxKeyframes)
            refuse ("A component holds too many keyframes.");
        // Inserting by position sorts the list whatever order the document has; jsonToState then
        // replaces the blended first values with the stored ones.
        for (const auto& element : *list)
            insertKeyframe (readPosition (element))->jsonToState (element);
    }
    if (data.contains ("interpolation_style"))
    {
        interpolation_style = wavetable_data::readStoredInteger (data.at ("interpolation_style"), "interpolation style");
    }
}

//==============================================================================
namespace
{
// The cast is unchecked: the keyframes handed to a WaveSourceKeyframe must be of that type
// themselves.
const WaveFrame& frameOf (const WavetableKeyframe* k) { return static_cast<const WaveSourceKeyframe*> (k)->frame; }

float positionGap (const WavetableKeyframe* a, const WavetableKeyframe* b)
{
    return (float) (b->position - a->position);
}

// Bins 0 and 1024 are real: they blend as plain numbers.
template <typename Blend>
void blendRealBins (WaveFrame& out, Blend&& blend)
{
    // A real wave has no imaginary part in its first and last bin, only a sign. Halfway between -4
    // and 4 a plain blend gives 0, while the polar route would give magnitude 4 at a quarter turn,
    // which such a bin cannot hold.
    for (size_t k : { (size_t) 0, (size_t) kWaveFrameBins - 1 })
        out.spectrum[k] = { blend (k), 0.0f };
}
} // namespace

void WaveSourceKeyframe::copyFrom (const WavetableKeyframe* other) { frame.copy (frameOf (other)); }

void WaveSourceKeyframe::linearBlend (const WavetableKeyframe* from, const WavetableKeyframe* to, float t)
{
    if (interpolation_mode == 1)
        blendSpectra (frameOf (from), frameOf (to), t);
    else
        blendWaveforms (frameOf (from), frameOf (to), t);
}

void WaveSourceKeyframe::smoothBlend (const WavetableKeyframe* prev, const WavetableKeyframe* from,
                                      const WavetableKeyframe* to, const WavetableKeyframe* next, float t)
{
    const float prevRange = positionGap (prev, from), range = positionGap (from, to),
                nextRange = positionGap (to, next);
    if (interpolation_mode == 1)
        smoothBlendSpectra (frameOf (prev), frameOf (from), frameOf (to), frameOf (next), prevRange, range, nextRange,
                            t);
    else
        smoothBlendWaveforms (frameOf (prev), frameOf (from), frameOf (to), frameOf (next), prevRange, range, nextRange,
                              t);
}

void WaveSourceKeyframe::blendWaveforms (const WaveFrame& from, const WaveFrame& to, float t)
{
    for (size_t i = 0; i < (size_t) kWaveFrameSize; ++i)
        frame.samples[i] = blendValueLinear (from.samples[i], to.samples[i], t);
    // Later blends and modifiers may read the spectrum, so it has to follow the new samples.
    frame.toFrequencyDomain();
}

void blendFrameSpectra (WaveFrame& out, const WaveFrame& from, const WaveFrame& to, float t)
{
    for (size_t k = 0; k < (size_t) kWaveFrameBins; ++k)
    {
        const auto a = from.spectrum[k], b = to.spectrum[k];
        // Magnitudes blend through their square roots: 1 and 9 have roots 1 and 3, halfway is 2,
        // and the blended magnitude is 4 rather than 5.
        const float rootA = std::sqrt (std::abs (a)), rootB = std::sqrt (std::abs (b));
        const float root = rootA + (rootB - rootA) * t;
        // The argument of b times the conjugate of a is the phase difference wrapped to half a
        // turn either way. From 170 to -170 degrees it is 20, so halfway lies at 180 and not at 0.
        // A silent bin in from has no phase of its own, so the phase of to is used throughout.
        const float phase = rootA != 0.0f ? std::arg (a) + t * std::arg (b * std::conj (a)) : std::arg (b);
        out.spectrum[k] = std::polar (root * root, phase);
    }
    // Has to follow the loop, since it overwrites the polar result in the two end bins.
    blendRealBins (out,
                   [&] (size_t k) { return blendValueLinear (from.spectrum[k].real(), to.spectrum[k].real(), t); });
    out.toTimeDomain();
}

void WaveSourceKeyframe::blendSpectra (const WaveFrame& from, const WaveFrame& to, float t)
{
    blendFrameSpectra (frame, from, to, t);
}

void WaveSourceKeyframe::smoothBlendWaveforms (const WaveFrame& prev, const WaveFrame& from, const WaveFrame& to,
                                               const WaveFrame& next, float prevRange, float range, float nextRange,
                                               float t)
{
    for (size_t i = 0; i < (size_t) kWaveFrameSize; ++i)
        frame.samples[i] = blendValueSmooth (prev.samples[i], from.samples[i], to.samples[i], next.samples[i],
                                             prevRange, range, nextRange, t);
    frame.toFrequencyDomain();
}

void WaveSourceKeyframe::smoothBlendSpectra (const WaveFrame& prev, const WaveFrame& from, const WaveFrame& to,
                                             const WaveFrame& next, float prevRange, float range, float nextRange,
                                             float t)
{
    auto cubic = [&] (float p, float a, float b, float n) {
        return blendValueSmooth (p, a, b, n, prevRange, range, nextRange, t);
    };
    // Each phase is unwrapped from the one before it along the chain.
    auto follow = [] (float phase, std::complex<float> before, std::complex<float> bin) {
        // A step from 170 to -170 degrees becomes 190, so the cubic runs through neighbouring
        // values instead of swinging back almost a full turn. A silent bin carries the previous
        // phase on.
        return std::abs (bin) != 0.0f ? phase + std::arg (bin * std::conj (before)) : phase;
    };
    for (size_t k = 0; k < (size_t) kWaveFrameBins; ++k)
    {
        const auto p = prev.spectrum[k], a = from.spectrum[k], b = to.spectrum[k], n = next.spectrum[k];
        const float root = cubic (std::sqrt (std::abs (p)), std::sqrt (std::abs (a)), std::sqrt (std::abs (b)),
                                  std::sqrt (std::abs (n)));
        const float phP = std::arg (p);
        const float phA = follow (phP, p, a);
        const float phB = follow (phA, a, b);
        const float phN = follow (phB, b, n);
        // The cubic can dip below zero between keyframes; squaring the root keeps the magnitude
        // that std::polar receives from being negative.
        frame.spectrum[k] = std::polar (root * root, cubic (phP, phA, phB, phN));
    }
    blendRealBins (frame, [&] (size_t k) {
        return cubic (prev.spectrum[k].real(), from.spectrum[k].real(), to.spectrum[k].real(), next.spectrum[k].real());
    });
    frame.toTimeDomain();
}

void WaveSourceKeyframe::renderInto (WaveFrame* out) { out->copy (frame); }

json WaveSourceKeyframe::stateToJson() const
{
    json data = WavetableKeyframe::stateToJson();
    // Only the samples are stored, as raw floats; the spectrum is not part of the document.
    data["wave_data"] = wavetable_data::toBase64 (frame.samples.data(), sizeof (float) * kWaveFrameSize);
    return data;
}

void WaveSourceKeyframe::jsonToState (const json& data)
{
    WavetableKeyframe::jsonToState (data);
    const json& text = wavetable_data::required (data, "wave_data");
    // The first 2048 values are the cycle; what a short text lacks is silence.
    auto values = wavetable_data::fromBytes<float> (wavetable_data::fromBase64 (text.get<std::string>()));
    values.resize ((size_t) kWaveFrameSize, 0.0f);
    // One NaN would reach the normalisation and every voice; huge values
    // would overflow once groups are summed.
    for (float v : values)
        if (! (std::abs (v) <= kMaxWaveValue))
            refuse ("A wave frame holds values that are not numbers.");
    frame.loadTime (values.data());
}

std::unique_ptr<WavetableKeyframe> WaveSource::createKeyframe() const
{
    auto keyframe = std::make_unique<WaveSourceKeyframe>();
    keyframe->interpolation_mode = interpolation;
    return keyframe;
}

void WaveSource::render (WaveFrame* frame, float position)
{
    // The interpolation field is public and can change between renders, so the blend keyframe
    // picks it up each time. Keyframes in the list keep the mode they were created with, which has
    // no effect while they serve only as blend inputs.
    blend.interpolation_mode = interpolation;
    blendKeyframesAt (&blend, position);
    blend.renderInto (frame);
}

json WaveSource::stateToJson() const
{
    json data = WavetableComponent::stateToJson();
    data["interpolation"] = interpolation;
    return data;
}

void WaveSource::jsonToState (const json& data)
{
    // Read before the keyframes, because the base class creates them through createKeyframe, which
    // copies this mode into each.
    interpolation = wavetable_data::readStoredInteger (wavetable_data::required (data, "interpolation"), "interpolation");
    WavetableComponent::jsonToState (data);
    blend.interpolation_mode = interpolation;
}

void ShepardToneSource::render (WaveFrame* frame, float position)
{
    // Without a keyframe the frame passes through unchanged.
    if (numKeyframes() == 0)
        return;
    const WaveFrame& first = keyframeAt (0)->frame;
    // Harmonic k becomes harmonic 2k: the same wave an octave up.
    loop.frame.spectrum.fill ({});
    for (size_t k = 0; k < (size_t) kWaveFrameSize / 2; ++k)
        loop.frame.spectrum[2 * k] = first.spectrum[k];
    loop.frame.toTimeDomain();
    blend.interpolation_mode = interpolation;
    // The glide depends on the place in the table alone: with the last position at 256, position
    // 64 gives t = 0.25, and at 256 only the octave-up wave is left. Further keyframes play no
    // part.
    blend.linearBlend (keyframeAt (0), &loop, position / (float) kMaxKeyframePosition);
    blend.renderInto (frame);
}

//==============================================================================
std::unique_ptr<WavetableComponent> WavetableComponentFactory::createComponent (const std::string& name)
{
    for (int i = 0; i < kNumTypes; ++i)
        if (name == kTypeNames[i])
            return createComponentOfType (i);
    // An unknown name gives null, which WavetableGroup::jsonToState turns into a refusal.
    return nullptr;
}

std::unique_ptr<WavetableComponent> WavetableComponentFactory::createComponentOfType (int type)
{
    switch (type)
    {
        case 0: return std::make_unique<WaveSource>();
        case 1: return std::make_unique<WaveLineSource>();
        case 2: return std::make_unique<FileSource>();
        case 3: return std::make_unique<ShepardToneSource>();
        case 4: return std::make_unique<PhaseModifier>();
        case 5: return std::make_unique<WaveWindowModifier>();
        case 6: return std::make_unique<FrequencyFilterModifier>();
        case 7: return std::make_unique<SlewLimitModifier>();
        case 8: return std::make_unique<WaveFoldModifier>();
        case 9: return std::make_unique<WaveWarpModifier>();
        default: return nullptr;
    }
}

std::string WavetableComponentFactory::typeName (int type)
{
    return type >= 0 && type < kNumTypes ? kTypeNames[type] : "";
}

//==============================================================================
void WavetableGroup::deleteComponent (int index)
{
    if (index >= 0 && index < numComponents())
        components.erase (components.begin() + index);
}

// Raising moves a component one place towards the front, so it renders earlier; since components
// work on the same frame in turn, this can change the sound. The first component and indices out
// of range are ignored.
void WavetableGroup::raiseComponent (int index)
{
    if (index > 0 && index < numComponents())
        std::swap (components[(size_t) index], components[(size_t) index - 1]);
}

void WavetableGroup::lowerComponent (int index)
{
    if (index >= 0 && index < numComponents() - 1)
        std::swap (components[(size_t) index], components[(size_t) index + 1]);
}

// Builds a falling ramp from 1 to -1, turned by half a cycle. With 2048 samples, i = 0 puts the
// value 1 at sample 1024 and i = 2047 puts -1 at sample 1023, so the jump sits mid-cycle and the
// wave starts close to zero.
void WavetableGroup::addDefaultSource()
{
    auto source = std::make_unique<WaveSource>();
    auto* keyframe = static_cast<WaveSourceKeyframe*> (source->insertKeyframe (0));
    for (int i = 0; i < kWaveFrameSize; ++i)
        keyframe->frame.samples[(size_t) ((i + kWaveFrameSize / 2) % kWaveFrameSize)] =
            1.0f - 2.0f * ((float) i / (float) (kWaveFrameSize - 1));
    // The samples were written directly, so the spectrum must be rebuilt before a spectral blend
    // can use this keyframe.
    keyframe->frame.toFrequencyDomain();
    components.push_back (std::move (source));
}

void WavetableGroup::prepareForRender()
{
    for (const auto& c : components)
        c->prepareForRender();
}

void WavetableGroup::render (WaveFrame* frame, float position)
{
    frame->index = (int) position;
    for (const auto& c : components)
        c->render (frame, position);
}

bool WavetableGroup::isShepardToneOnly() const
{
    // A group without components also answers true, so it does not stop a table from counting as
    // Shepard only.
    return std::all_of (components.begin(), components.end(), [] (const auto& c) { return c->componentType() == 3; });
}

int WavetableGroup::endPosition() const
{
    int last = 0;
    for (const auto& c : components)
        last = std::max (last, c->endPosition());
    return last;
}

json WavetableGroup::stateToJson() const
{
    json list = json::array();
    for (const auto& c : components)
        list.push_back (c->stateToJson());
    return json { { "components", listOrNull (std::move (list)) } };
}

void WavetableGroup::jsonToState (const json& data)
{
    components.clear();
    const json* list = listAt (data, "components");
    if (list == nullptr)
        return;
    if (list->size() > (size_t) WavetableCreator::kMaxComponentsPerGroup)
        refuse ("A group holds too many components.");
    for (const auto& element : *list)
    {
        const auto name = wavetable_data::required (element, "type").get<std::string>();
        auto component = WavetableComponentFactory::createComponent (name);
        if (component == nullptr)
            refuse ("Unknown wavetable component \"" + name + "\".");
        // The component joins the group only after it was read completely.
        component->jsonToState (element);
        components.push_back (std::move (component));
    }
}

//==============================================================================
WavetableCreator::WavetableCreator (WavetableFrameSink* target) : wavetable (target) {}

void WavetableCreator::deleteGroup (int index)
{
    if (index >= 0 && index < numGroups())
        groups.erase (groups.begin() + index);
}

void WavetableCreator::lowerGroup (int index)
{
    if (index >= 0 && index < numGroups() - 1)
        std::swap (groups[(size_t) index], groups[(size_t) index + 1]);
}

void WavetableCreator::raiseGroup (int index)
{
    if (index > 0 && index < numGroups())
        std::swap (groups[(size_t) index], groups[(size_t) index - 1]);
}

// Also puts both flags back to true, so the next model does not inherit the settings of the last
// one.
void WavetableCreator::dropAllGroups()
{
    groups.clear();
    full_normalize = remove_all_dc = true;
}

// Appends to the groups already present and does not render; init clears before it and renders
// after it.
void WavetableCreator::loadInitGroup()
{
    setName ("Init");
    auto g = std::make_unique<WavetableGroup>();
    g->addDefaultSource();
    groups.push_back (std::move (g));
}

void WavetableCreator::init()
{
    dropAllGroups();
    loadInitGroup();
    render();
}

// Renders one position, stores the frame unscaled and returns its peak-to-peak span. Scaling is a
// separate step, because the gain depends on the widest frame of the table.
float WavetableCreator::renderPosition (int position)
{
    combine.clear();
    combine.index = position;
    for (const auto& g : groups)
    {
        g->render (&scratch, (float) position);
        combine.addFrom (scratch);
    }
    // Groups are averaged, not just summed: with two groups each counts half.
    if (groups.size() > 1)
        combine.multiply (1.0f / (float) groups.size());
    // Components may leave only the samples current.
    combine.toFrequencyDomain();
    if (remove_all_dc)
        combine.removeDc();
    // Both limits start at 0, so the span always takes in the zero line: samples between 0.2 and
    // 0.6, possible when DC is kept, give 0.6 and not 0.4.
    float lo = 0.0f, hi = 0.0f;
    for (float s : combine.samples)
    {
        lo = std::min (lo, s);
        hi = std::max (hi, s);
    }
    wavetable->storeFrame (combine);
    return hi - lo;
}

// The order matters: components are prepared before any frame is drawn, the sink learns the frame
// count before it receives frames, and finishing comes last because the gain needs the span of
// every frame.
void WavetableCreator::render()
{
    ++renderCount;
    int last = 0;
    // A model without groups does not count as Shepard only, although the loop below would never
    // say otherwise.
    bool shepard = ! groups.empty();
    for (const auto& g : groups)
    {
        g->prepareForRender();
        last = std::max (last, g->endPosition());
        shepard = shepard && g->isShepardToneOnly();
    }
    last = std::clamp (last, 0, kMaxKeyframePosition);
    // Positions count from 0 and the last one is included, so an end position of 256 needs 257
    // frames.
    wavetable->setFrameCount (last + 1);
    wavetable->setShepardOnly (shepard);
    float span = 0.0f;
    for (int position = 0; position <= last; ++position)
        span = std::max (span, renderPosition (position));
    // Both values are what the components left in scratch after the last position was rendered.
    wavetable->setPitchRatio (scratch.pitch_ratio);
    wavetable->setSourceRate (scratch.source_rate);
    applyFullNormalize (span);
}

// With normalisation off a span of 0 is passed, which asks for no scaling; the sink is still told
// that the frames are complete.
void WavetableCreator::applyFullNormalize (float span) { wavetable->finishFrames (full_normalize ? span : 0.0f); }

// Writes 256 cycles one after another, so out needs room for 256 times kWaveFrameSize floats. The
// sink is not touched and no DC is removed. Components are not prepared here, so they are used as
// the last render() left them.
void WavetableCreator::renderForExport (float* out)
{
    constexpr int kExportFrames = 256;
    // Starting at 1 means the export is only ever turned down: a peak of 2 gives a gain of 0.5,
    // while a table that stays within 1 keeps its level.
    float peak = 1.0f;
    for (int i = 0; i < kExportFrames; ++i)
    {
        // Spreads 257 positions over 256 cycles, in steps of 257/256: cycle 128 reads position
        // 128.5 and cycle 255 about 255.996, so most cycles fall between whole positions.
        const float position = (float) i * 257.0f * 0.00390625f;
        combine.clear();
        combine.index = scratch.index = (int) position;
        for (const auto& g : groups)
        {
            g->render (&scratch, position);
            // Groups are summed without averaging here; the common gain at the end brings the peak
            // back within 1.
            combine.addFrom (scratch);
        }
        std::copy (combine.samples.begin(), combine.samples.end(), out + i * kWaveFrameSize);
        for (float s : combine.samples)
            peak = std::max (peak, std::abs (s));
    }
    const float gain = 1.0f / peak;
    for (int i = 0; i < kExportFrames * kWaveFrameSize; ++i)
        out[i] *= gain;
}

json WavetableCreator::stateToJson() const
{
    json list = json::array();
    for (const auto& g : groups)
        list.push_back (g->stateToJson());
    return json { { "groups", listOrNull (std::move (list)) },
                  { "name", wavetable->name },
                  { "author", wavetable->author },
                  { "version", kVersion },
                  { "remove_all_dc", remove_all_dc },
                  { "full_normalize", full_normalize } };
}

// Accepts a line shape as well as a full wavetable. It is stricter than jsonToState, which also
// takes a null document or one without groups.
bool WavetableCreator::isValidJson (const json& data)
{
    if (LineGenerator::isValidJson (data))
        return true;
    return data.is_object() && data.contains ("version") && data.contains ("groups") && data.contains ("name")
           && data["groups"].is_array();
}

bool WavetableCreator::jsonToState (const json& input, std::string* error)
{
    try
    {
        // A null document reads as an empty one: no groups, no name.
        if (! input.is_object() && ! input.is_null())
            refuse ("A wavetable must be a JSON object.");
        // A bare line shape is tried first, since it is a different kind of document and never
        // reaches updateJson.
        if (LineGenerator::isValidJson (input))
        {
            LineGenerator shape (kWaveFrameSize);
            if (! shape.jsonToState (input))
                refuse ("The line shape cannot be read.");
            initFromLineShape (shape);
            return true;
        }

        const json data = updateJson (input.is_null() ? json::object() : input);
        std::vector<std::unique_ptr<WavetableGroup>> fresh;
        if (const json* list = listAt (data, "groups"))
        {
            if (list->size() > (size_t) kMaxGroups)
                refuse ("The wavetable holds too many groups.");
            // The limit per group is not enough to bound the total: five groups of 60 components
            // each pass it, but the fifth brings the sum to 300, over the limit of 256.
            int components = 0;
            for (const auto& element : *list)
            {
                auto g = std::make_unique<WavetableGroup>();
                g->jsonToState (element);
                components += g->numComponents();
                if (components > kMaxComponents)
                    refuse ("The wavetable holds too many components.");
                fresh.push_back (std::move (g));
            }
        }
        const auto name = data.contains ("name") ? data.at ("name").get<std::string>() : std::string();
        const auto author = data.contains ("author") ? data.at ("author").get<std::string>() : std::string();
        // The flags have different defaults: a document without them removes DC but does not
        // normalise. A value that is not a boolean throws and fails the load.
        const bool dc = data.contains ("remove_all_dc") ? data.at ("remove_all_dc").get<bool>() : true;
        const bool normalize = data.contains ("full_normalize") ? data.at ("full_normalize").get<bool>() : false;

        // Everything was read: only now does the model change.
        groups = std::move (fresh);
        wavetable->name = name;
        wavetable->author = author;
        remove_all_dc = dc;
        full_normalize = normalize;
        render();
        return true;
    }
    catch (const std::exception& e)
    {
        // The error text is written only on failure, so a caller should go by the return value.
        if (error != nullptr)
            *error = std::string ("The wavetable could not be loaded: ") + e.what();
        return false;
    }
}
} // namespace brvl_lumaro
