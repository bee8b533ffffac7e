#pragma once

// The files and folders the user chose on this computer (in a file dialog,
// by a drop, by opening a file), kept in the settings file under a key of
// the caller's, the newest chosenPathsKept of them. A path that a patch or a host's
// state names was written on some computer, perhaps another one: a reader
// follows it without asking only when it is one of these, or (for folders)
// lies inside one. Paths are compared as the file system resolves them, so a
// link cannot carry a stored path out of a chosen folder.
//
// Threads: the message thread or the host's state thread (each call opens
// the settings file); never the audio thread.

#include <juce_core/juce_core.h>

namespace brimvale
{
// More than a user chooses under one key in years (a few hundred kB of
// settings at most).
constexpr int chosenPathsKept = 4096;

void rememberChosenPath (const juce::String& key, const juce::String& path);

// Notes for the load report that a state names `what` ("a firmware image")
// at `path`, which was not read because it was not chosen here, so that the
// user may choose it again.
void noteNotChosenHere (const juce::String& what, const juce::String& path);

// The path itself was chosen.
bool wasChosenHere (const juce::String& key, const juce::String& path);

// The path is a chosen folder or lies inside one.
bool liesInAFolderChosenHere (const juce::String& key, const juce::String& path);

// `path` is `folder` or lies inside it, both as written and as the file
// system resolves them; a path not written inside the folder is not looked at.
bool liesInFolder (const juce::File& path, const juce::File& folder);

// `path` as the file system resolves it (every link followed), or the path as
// it is written when it does not exist.
juce::File resolvedPath (const juce::File& path);
} // namespace brimvale
