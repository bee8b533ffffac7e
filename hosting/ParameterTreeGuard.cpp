/*
 * Checks and repairs saved parameter states before they reach a processor, and answers which bus
 * layouts an effect takes. Bytes pass a size limit, then a bounded parse, and come out as XML
 * under the caller's own root tag. Unusable values are either dropped from that XML or, in a value
 * tree, replaced by ones the processor's parameters can hold. Both paths judge a value by the same
 * finite-number test, so they agree on what is unusable.
 */
#include "hosting/ParameterTreeGuard.h"

#include "engine/PatchFiles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace brimvale::plugins
{
// Strict test: the whole trimmed text must be one decimal number. "-.5e3" passes; "1e", "12 dB"
// and "nan" do not.
bool isFiniteDecimalText (const juce::String& text)
{
    const auto t = text.trim();
    auto p = t.getCharPointer();
    auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    while (isDigit (*p))
    {
        ++p;
        ++digits;
    }
    if (*p == '.')
    {
        ++p;
        while (isDigit (*p))
        {
            ++p;
            ++digits;
        }
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass and "." alone fails.
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! isDigit (*p))
            return false;
        while (isDigit (*p))
            ++p;
    }
    // Parameters hold floats: a value past the float range would become
    // infinite there.
    const double value = t.getDoubleValue();
    // Reaching the terminator rules out trailing text. "1e39" is well formed but fails here, the
    // largest float being about 3.4e38.
    return *p == 0 && std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
}

// Lenient test: it judges the number JUCE reads, not the spelling. "12 dB" reads as 12 and "abc"
// as 0, so both pass, while "nan" and "1e39" fail.
bool isFiniteParameterText (const juce::String& text)
{
    const double value = text.getDoubleValue();
    return std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
}

int dropNonFiniteParameterValues (juce::XmlElement& state, juce::StringRef idAttribute, juce::StringRef valueAttribute)
{
    // A child lacking either attribute is never bad, and only direct children are looked at.
    auto isBad = [&] (const juce::XmlElement& child) {
        return child.hasAttribute (idAttribute) && child.hasAttribute (valueAttribute)
               && ! isFiniteParameterText (child.getStringAttribute (valueAttribute));
    };
    // A first pass that only reads, so a state with nothing to drop keeps its child list
    // untouched.
    bool any = false;
    for (auto* child = state.getFirstChildElement(); child != nullptr && ! any; child = child->getNextElement())
        any = isBad (*child);
    if (! any)
        return 0;

    // Rebuilding the list once keeps the work linear; removing bad children in place would search
    // the list again for each.
    auto children = takeChildElements (state);
    const auto before = children.size();
    children.erase (std::remove_if (children.begin(), children.end(), [&] (const auto& c) { return isBad (*c); }),
                    children.end());
    const int removed = (int) (before - children.size());
    putChildElements (state, std::move (children));
    return removed;
}

std::vector<std::unique_ptr<juce::XmlElement>> takeChildElements (juce::XmlElement& parent)
{
    std::vector<std::unique_ptr<juce::XmlElement>> children;
    children.reserve ((size_t) parent.getNumChildElements()); // nothing can throw once they move
    // Taken from the head, each removal is constant time.
    while (auto* child = parent.getFirstChildElement())
    {
        // The false keeps the child alive: ownership passes to the vector.
        parent.removeChildElement (child, false);
        children.emplace_back (child);
    }
    return children;
}

void putChildElements (juce::XmlElement& parent, std::vector<std::unique_ptr<juce::XmlElement>> children)
{
    // Prepending is constant time, where appending walks to the end of the list. Going backwards
    // restores the order: a, b, c are prepended as c, b, a.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        parent.prependChildElement (it->release());
}
juce::ValueTree withMissingParametersKept (const juce::ValueTree& state, juce::AudioProcessor& processor)
{
    return withParameterValuesFor (state, processor, LeftOutParameters::keepValue);
}

juce::ValueTree withParameterValuesFor (const juce::ValueTree& state, juce::AudioProcessor& processor,
                                        LeftOutParameters leftOut)
{
    // The edits go to a deep copy, so the caller's tree stays as it was.
    auto complete = state.createCopy();
    std::map<juce::String, juce::RangedAudioParameter*> byId;
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            byId[ranged->paramID] = ranged;
    const auto held = [] (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); };
    // Only for parameters the state gives no value. One whose stored value is unusable takes the
    // held value, whatever `leftOut` says.
    const auto unnamed = [&] (juce::RangedAudioParameter& p) {
        return leftOut == LeftOutParameters::takeDefault ? p.convertFrom0to1 (p.getDefaultValue()) : held (p);
    };
    std::set<juce::String> present;
    for (auto child : complete)
    {
        const auto id = child.getProperty ("id").toString();
        // Noted before the value is examined, so a child without a value is filled in place and
        // gets no second child below.
        present.insert (id);
        const auto found = byId.find (id);
        if (found == byId.end())
            continue;
        if (! child.hasProperty ("value"))
        {
            child.setProperty ("value", unnamed (*found->second), nullptr);
            continue;
        }
        const auto& stored = child.getProperty ("value");
        if (! isFiniteParameterText (stored.toString()))
        {
            child.setProperty ("value", held (*found->second), nullptr);
            continue;
        }
        // The finite test above bounds the value to the float range, so this cast cannot yield
        // infinity.
        const auto value = (float) (double) stored;
        // Only values off the parameter's steps or outside its range: there
        // the held value is a fixed point of the conversion. A value inside a
        // continuous (possibly skewed) range stays as stored, since converting
        // it back and forth may move it by a rounding step each time.
        const auto& range = found->second->getNormalisableRange();
        if (! (range.interval > 0.0f || value < range.start || value > range.end))
            continue;
        // With a linear range of 0 to 10 in steps of 0.5, a stored 3.3 settles at 3.5 and a stored
        // 12 at 10.
        const auto settled = found->second->convertFrom0to1 (found->second->convertTo0to1 (value));
        if (settled != value)
            child.setProperty ("value", settled, nullptr);
    }
    // Parameters that no child named are appended in the processor's order, after the children the
    // state brought.
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            ranged != nullptr && present.count (ranged->paramID) == 0)
            complete.appendChild (
                juce::ValueTree ("PARAM", { { "id", ranged->paramID }, { "value", unnamed (*ranged) } }), nullptr);
    return complete;
}
void noteStateTooLarge (size_t sizeInBytes, size_t maxBytes)
{
    StateNoteScope::note ("is " + juce::String ((juce::int64) sizeInBytes) + " bytes, more than the "
                          + juce::String ((juce::int64) maxBytes) + " its sub-instrument reads; it was not read.");
}

bool isReadableStateSize (const void* data, juce::int64 sizeInBytes, juce::int64 maxBytes)
{
    // Empty input is refused without a note; only an oversized state leaves one. Ruling out
    // negative sizes first also keeps the cast to size_t below meaningful. A size equal to the
    // limit is accepted.
    if (data == nullptr || sizeInBytes <= 0)
        return false;
    if (sizeInBytes > maxBytes)
    {
        noteStateTooLarge ((size_t) sizeInBytes, (size_t) maxBytes);
        return false;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> readOwnStateXml (const void* data, int sizeInBytes, size_t maxBytes,
                                                   const juce::Identifier& ownType, bool dropNonFinite)
{
    if (! isReadableStateSize (data, sizeInBytes, (juce::int64) maxBytes))
        return {};
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr)
        return {};
    // The root tag is overwritten, not compared, so a state saved under another tag is read as
    // this type. A caller that must refuse foreign tags needs its own check, as
    // restoreParameterState has.
    xml->setTagName (ownType.toString());
    settleAttributesForValueTree (*xml);
    // Dropped children leave their parameters out of the state, for the caller to treat as
    // missing.
    if (dropNonFinite)
        dropNonFiniteParameterValues (*xml);
    return xml;
}

bool sideInputLayoutSupported (const juce::AudioProcessor::BusesLayout& layouts)
{
    // Input bus 1 is the side input. Without one there is nothing to refuse, and the count is
    // checked before that bus is asked for its channels.
    if (layouts.inputBuses.size() < 2)
        return true;
    const auto side = layouts.getChannelSet (true, 1);
    return side.isDisabled() || side == juce::AudioChannelSet::mono() || side == juce::AudioChannelSet::stereo();
}

bool effectLayoutWithSideInputSupported (const juce::AudioProcessor::BusesLayout& layouts)
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    // The main input must equal the output, while the side input may differ: stereo in and out
    // with a mono side passes, mono in with stereo out does not.
    return layouts.getMainInputChannelSet() == out && sideInputLayoutSupported (layouts);
}

} // namespace brimvale::plugins
