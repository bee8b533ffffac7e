#pragma once

// Implemented by a hosted processor that plays a song of its own. The offline
// render counts such a processor as a timed source of that many beats.
//
// Threads: the message thread asks, while no other thread edits the song.

namespace brimvale::plugins
{
struct SongPlayer
{
    virtual ~SongPlayer() = default;

    // The song's length in beats, raised to a whole bar; 0 when it has no clips.
    virtual double getSongLengthBeats() = 0;
};
} // namespace brimvale::plugins
