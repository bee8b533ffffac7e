#pragma once

// Implemented by a hosted processor that plays a song of its own. The offline
// render counts such a processor as a timed source of that many beats.
//
// Threads: the message thread asks for the length, while no other thread
// edits the song; the card that carries the processor starts and stops it
// from the audio thread.

namespace brimvale::plugins
{
struct SongPlayer
{
    virtual ~SongPlayer() = default;

    // The song's length in beats, raised to a whole bar; 0 when it has no clips.
    virtual double getSongLengthBeats() = 0;

    // Follows the patch's song transport (true plays). Audio thread: must not
    // allocate, lock or wait.
    virtual void setSongPlaying (bool shouldPlay) {}
};
} // namespace brimvale::plugins
