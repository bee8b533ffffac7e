#pragma once

// The two callbacks that the processor installs in a piano-roll module when
// the module is added to a patch or read from one. A piano roll derives from
// brimvale::SynthModule and from this struct, and reports isPianoRoll() true.
//
// Threads: the card's panel calls both on the message thread. The play-all
// callback only writes atomics of the processor, so it may run on any thread;
// the query walks the patch and belongs to the message thread.

#include <functional>

namespace brimvale
{
struct PianoRollHooks
{
    virtual ~PianoRollHooks() = default;

    // true: start every piano roll of the patch; false: stop them all.
    std::function<void (bool)> playAllCallback;
    // Whether any piano roll of the patch has "playing" above 0.5.
    std::function<bool()> anyPlayingCallback;
};
} // namespace brimvale
