#pragma once

// Hosted processors with a transport of their own.
//
// Threads: the message thread asks for a song's length, while no other thread
// edits the song; the card that carries the processor starts and stops it
// from the audio thread.

namespace brimvale::plugins
{
// Implemented by a hosted processor that plays something of its own from a
// start (a song, a drawing, a rendered selection): the card passes the
// patch's play-all transport on to it, so the patch's Play, and the offline
// render, start it with everything else.
struct TransportFollower
{
    virtual ~TransportFollower() = default;

    // Follows the patch's song transport (true plays, from the start). Audio
    // thread: must not allocate, lock or wait.
    virtual void setSongPlaying (bool shouldPlay) {}
};

// A transport follower that plays a song of a known length. The offline
// render counts such a processor as a timed source of that many beats.
struct SongPlayer : TransportFollower
{
    // The song's length in beats, raised to a whole bar; 0 when it has no clips.
    virtual double getSongLengthBeats() = 0;
};
} // namespace brimvale::plugins
