#pragma once

// One published set of note layers, read by the engines on the audio thread.
// Built whole on the message thread and never changed once published; an
// engine adopts a new set only at the start of a block.

#include <cstdint>
#include <utility>
#include <vector>

namespace brvl_wavelorn
{

struct NoteLayerSet
{
    struct Layer
    {
        int id = 0;
        bool followsPatch = false; // plays the live values (the Note Lock layer)
        std::vector<std::pair<int, float>> overrides; // (patch parameter index, value)
    };

    static constexpr int maxLayers = 130;

    std::uint64_t id = 0;
    std::uint8_t layerOfNote[128] = {}; // the index into `layers` of each MIDI note
    std::vector<Layer> layers { Layer {} };
    bool hasOwnValues = false;
    std::vector<float> ownValues;

    bool isAdoptable() const noexcept { return ! layers.empty() && (int) layers.size() <= maxLayers; }
};

} // namespace brvl_wavelorn
