#pragma once

// The character display controller of the Opaltone machine: display and
// character memory and the registers its instructions set. The address
// counter never leads a write outside either memory.

#include <array>
#include <cstddef>
#include <cstdint>

namespace brvl_opaltone
{
class LcdController
{
public:
    LcdController() { ddram.fill (0x20); }

    void instruction (std::uint8_t byte);
    void data (std::uint8_t byte);
    std::array<std::uint8_t, 92> snapshot() const;

    // Display memory 0-15 (line 1) and 40-55 (line 2), characters outside 32..126 as blanks.
    void lines (char* line1, char* line2) const;

    std::array<std::uint8_t, 80> ddram {};
    std::array<std::uint8_t, 64> cgram {};
    std::uint8_t addressCounter = 0, displayShift = 0;
    bool shiftOnWrite = false, increment = false, displayOn = false, cursorOn = false, blink = false;
    bool ddramSelected = true, eightBit = false, twoLines = false, font = false;

private:
    void moveShift (bool up);
};
} // namespace brvl_opaltone
