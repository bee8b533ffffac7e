#pragma once

// Parsed once per build folder and handed to every unit of the tree
// (cmake/PrecompiledHeaders.cmake): the standard headers and the JUCE modules
// that nearly every unit reaches through the engine's headers. Units still
// include what they use; this list only decides what is parsed in advance.
// A module joins only when most units include it anyway: juce_dsp stays out,
// since its SIMD overloads of jmin and jmax break an explicitly typed call in
// a unit that never asked for them.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
