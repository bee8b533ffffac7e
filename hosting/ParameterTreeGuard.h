#pragma once

// The check a hosted sub-instrument's saved state or preset passes before it
// replaces the parameters of a juce::AudioProcessorValueTreeState. JUCE reads
// "nan" and "inf" as numbers, and such a value passes every range clamp into
// the raw parameter value: one NaN there can silence an engine for good, and
// the next save writes it again. States travel inside shared patches, so the
// guard runs on every one of them, whoever made it.
//
// Threads: pure functions on the caller's thread.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace brimvale::plugins
{
// Whether `text` is a plain decimal number whose value is finite as a float:
// blanks around it, an optional sign, digits with at most one point (at least
// one digit), an optional exponent. "nan", "inf", "1e999", "1e39", "0x10" and
// "" are not.
bool isFiniteDecimalText (const juce::String& text);

// Whether the number JUCE's value-tree state reads from `text` as a
// parameter's value (String::getDoubleValue: "" and "abc" read as 0, "0.5x"
// as 0.5, "5e" as 5) is one a float parameter can hold: finite, and inside
// the float range. "nan", "inf", "1e999" and "1e39" are not. Such a text
// reaches a parameter as that number, as the value-tree state gives it; only
// the others are guarded.
bool isFiniteParameterText (const juce::String& text);

// What a parameter that a restored state does not name becomes: the value
// the instance holds, or its default, as JUCE's replaceState gives it.
enum class LeftOutParameters
{
    keepValue,
    takeDefault
};

// Removes every direct child of `state` that names a parameter (it has the
// `idAttribute`) and whose `valueAttribute` is present but does not read as
// a finite parameter value (isFiniteParameterText), so that the parameter
// keeps its current value once the tree goes through
// withMissingParametersKept (below; JUCE alone would give it its default). The tag does not matter ("PARAM" as a rule):
// JUCE's value-tree state reads any child with an id. All other children
// stay, in their order. Returns how many were removed.
int dropNonFiniteParameterValues (juce::XmlElement& state, juce::StringRef idAttribute = "id",
                                  juce::StringRef valueAttribute = "value");

// A copy of `state` with a "PARAM" child (id, value) appended for every
// parameter of `processor` that has none, and a value for every child that
// names one but holds none, both its current value. JUCE's value-tree state
// gives a parameter without a child its default, while a
// state that leaves one out, or whose value was dropped above, means to keep
// it. JUCE's own child for such a parameter carries no value either, so the
// next save would leave it out and another instance reading that save would
// play the parameter at its own value. A value the copy holds off its
// parameter's steps or outside its range is written as the parameter will
// hold it: JUCE writes a value back only when the parameter changes, so a
// stored 0.70777 that a parameter with steps of 0.001 plays as 0.708 would
// otherwise be saved as 0.70777 by an instance that held 0.708 before, and
// as 0.708 by any other. Pass the result to replaceState.
juce::ValueTree withMissingParametersKept (const juce::ValueTree& state, juce::AudioProcessor& processor);

// The same as a rule of the caller's choice: a parameter that `state` leaves
// out, or names without a value, gets a child with its current value
// (keepValue, as above) or with its default (takeDefault: what replaceState
// alone gives it, written out so that the next save says so). Either way a
// value that does not read as a finite parameter value (isFiniteParameterText)
// becomes the parameter's current value, so no such value reaches it; any
// other text is the number JUCE reads from it. Values are settled as above.
juce::ValueTree withParameterValuesFor (const juce::ValueTree& state, juce::AudioProcessor& processor,
                                        LeftOutParameters leftOut);

// Notes for the load report that a state of `sizeInBytes` was refused for
// being larger than `maxBytes`.
void noteStateTooLarge (size_t sizeInBytes, size_t maxBytes);

// Whether a sub-instrument reads a state block of this size at all: false
// for no data, and for more than `maxBytes`, which is then noted as above.
bool isReadableStateSize (const void* data, juce::int64 sizeInBytes, juce::int64 maxBytes);

// A hosted processor's saved state read as its own: `data` parsed as JUCE's
// binary XML (nothing when it is empty, larger than `maxBytes` or not XML),
// its root renamed to `ownType` whatever it said (a tree of another type would
// be saved under that type from then on, and older builds used other names),
// its attributes settled for a value tree and its non-finite parameter values
// dropped as above (unless the caller guards them itself, as
// withParameterValuesFor does, so that such a value keeps what the parameter
// holds rather than counting as left out).
std::unique_ptr<juce::XmlElement> readOwnStateXml (const void* data, int sizeInBytes, size_t maxBytes,
                                                   const juce::Identifier& ownType, bool dropNonFinite = true);

// Whether the layout's optional second input (a side input) is off, mono or
// stereo; a layout without one passes.
bool sideInputLayoutSupported (const juce::AudioProcessor::BusesLayout& layouts);

// An effect's layout: a mono or stereo output fed by an input of the same
// set, and a side input as above.
bool effectLayoutWithSideInputSupported (const juce::AudioProcessor::BusesLayout& layouts);

// The children of an element form a singly linked list, where each append
// walks to its end. Edits of states with a hundred thousand children take
// all children out (in order) and put a new list back, in linear time.
std::vector<std::unique_ptr<juce::XmlElement>> takeChildElements (juce::XmlElement& parent);
void putChildElements (juce::XmlElement& parent, std::vector<std::unique_ptr<juce::XmlElement>> children);
} // namespace brimvale::plugins
