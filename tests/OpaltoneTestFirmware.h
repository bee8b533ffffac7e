#pragma once

// Our own test firmware for the Opaltone machine, written by
// tools/opaltonefirmware/make_test_firmware.py: it shows "HELLO", makes
// operator 1 of voice 0 a sine, and plays the keys it gets from the
// keyboard sub-processor or as serial MIDI note messages. Every machine test
// runs on it or on an image crafted from it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace opaltonetest
{
inline std::vector<std::uint8_t> testFirmware()
{
    static const std::uint8_t bytes[] = {
#include "OpaltoneTestFirmware.inc"
    };
    return { bytes, bytes + sizeof (bytes) };
}

// The echo image from the same tool: every byte its serial receiver takes
// goes straight back out of its transmitter, so the machine's MIDI output
// carries what a test feeds its MIDI input.
inline std::vector<std::uint8_t> echoFirmware()
{
    static const std::uint8_t bytes[] = {
#include "OpaltoneEchoFirmware.inc"
    };
    return { bytes, bytes + sizeof (bytes) };
}

// The test image with other code at its reset address (0xC000).
inline std::vector<std::uint8_t> craftedFirmware (std::initializer_list<std::uint8_t> code,
                                                  std::initializer_list<std::pair<int, int>> vectors = {})
{
    auto image = testFirmware();
    std::size_t at = 0;
    for (auto b : code)
        image[at++] = b;
    for (const auto& [vector, target] : vectors)
    {
        image[(size_t) (vector - 0xc000)] = (std::uint8_t) (target >> 8);
        image[(size_t) (vector - 0xc000 + 1)] = (std::uint8_t) target;
    }
    return image;
}
} // namespace opaltonetest
