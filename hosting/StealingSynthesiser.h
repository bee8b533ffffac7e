#pragma once

// A juce::Synthesiser whose voice stealing allocates nothing. The library's
// own choice of a voice to steal builds a list of the usable voices on the
// heap at every stolen note, which the audio thread must never do; this one
// sorts them in a fixed array and picks by the same rules: the oldest voice
// already playing the new note, then the oldest released voice, then the
// oldest voice without a key down, then the oldest voice that is neither the
// lowest nor the highest held note, and last the highest, then the lowest.

#include <juce_audio_basics/juce_audio_basics.h>

namespace brimvale::plugins
{
class StealingSynthesiser : public juce::Synthesiser
{
public:
    // More voices than this fall back to the library's own choice.
    static constexpr int maxStealableVoices = 128;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;
};
} // namespace brimvale::plugins
