#pragma once

// Gullwind's 39 factory programs. Each is a function that writes, through a
// ProgramTarget, only what differs from the parameter defaults (the
// processor resets every parameter and empties the user slots first). The
// position in the list is the program's number.
//
// Threads: any; the list is built on first use (thread-safe) and read-only.

#include "hosted/gullwind/engine/ProgramWriters.h"

#include <functional>
#include <vector>

namespace brvl_gullwind::gwnd
{
struct FactoryProgram
{
    const char* name;
    int category; // index of getProgramCategories
    std::function<void (ProgramTarget&)> program;
};

const std::vector<FactoryProgram>& getFactoryPrograms();
} // namespace brvl_gullwind::gwnd
