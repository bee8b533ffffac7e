#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace brimvale::test
{
// The render command built beside the test binaries, or no file when this
// build has none.
inline juce::File renderCommand()
{
    const auto tool = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getParentDirectory()
                          .getParentDirectory()
                          .getChildFile ("tools/render/brimvale-render");
    return tool.existsAsFile() ? tool : juce::File();
}

// Starts a program with these arguments, its output thrown away and its
// errors written to `errors` (or left on the test's own stream). Entries of
// `environment` ("NAME=value") take the place of the test's own of that name.
// Gives the child's process id, or 0 when it could not be started.
inline pid_t spawnProgram (std::vector<std::string> args, const juce::File& errors = {},
                           const std::vector<std::string>& environment = {})
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    std::vector<std::string> entries (environment);
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const auto name = entry.substr (0, entry.find ('=') + 1);
        bool replaced = false;
        for (const auto& given : environment)
            replaced = replaced || given.compare (0, name.size(), name) == 0;
        if (! replaced)
            entries.push_back (entry);
    }
    std::vector<char*> envp;
    for (auto& e : entries)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto errorPath = errors.getFullPathName().toStdString();
    if (errors != juce::File())
        posix_spawn_file_actions_addopen (&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const bool started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);
    return started ? pid : 0;
}
} // namespace brimvale::test
