/*
 * Keeps the state of the character display as two memories and a set of registers. instruction()
 * sets the modes, the address counter and which memory it points into; data() stores at that
 * counter and steps it. Both memories share the one counter, so selecting a memory also moves it.
 * lines() and snapshot() only read the result.
 */
#include "hosted/opaltone/emulator/LcdController.h"

namespace brvl_opaltone
{
// The shift wraps at both ends: with two lines, 39 goes up to 0 and 0 goes down to 39.
void LcdController::moveShift (bool up)
{
    const int last = twoLines ? 39 : 79;
    if (up)
        displayShift = displayShift >= last ? 0 : (std::uint8_t) (displayShift + 1);
    else
        displayShift = displayShift == 0 ? (std::uint8_t) last : (std::uint8_t) (displayShift - 1);
}

void LcdController::instruction (std::uint8_t byte)
{
    // The highest set bit picks the instruction and the bits below it are its operands, so the
    // tests must run from 0x80 down. A byte of 0 changes nothing.
    if (byte & 0x80)
    {
        const int a = byte & 0x7f;
        ddramSelected = true;
        // With two lines, address 0x40 starts the second line and becomes cell 40 (64 - 24); 0x67
        // becomes 79, the last cell.
        if (twoLines)
            addressCounter = (std::uint8_t) ((a & 0x40) ? a - 24 : a);
        else
            addressCounter = (std::uint8_t) (a >= 80 ? a - 80 : a);
    }
    else if (byte & 0x40)
    {
        addressCounter = byte & 0x3f;
        ddramSelected = false;
    }
    else if (byte & 0x20)
    {
        eightBit = (byte & 0x10) != 0;
        twoLines = (byte & 0x08) != 0;
        font = (byte & 0x04) != 0;
    }
    else if (byte & 0x10)
    {
        const bool right = (byte & 0x04) != 0;
        if (byte & 0x08)
            moveShift (right);
        else if (right)
            addressCounter = addressCounter >= 79 ? 0 : (std::uint8_t) (addressCounter + 1);
        else
            addressCounter = addressCounter == 0 ? 79 : (std::uint8_t) (addressCounter - 1);
    }
    else if (byte & 0x08)
    {
        displayOn = (byte & 0x04) != 0;
        cursorOn = (byte & 0x02) != 0;
        blink = (byte & 0x01) != 0;
    }
    else if (byte & 0x04)
    {
        increment = (byte & 0x02) != 0;
        shiftOnWrite = (byte & 0x01) != 0;
    }
    else if (byte & 0x02)
    {
        addressCounter = 0;
        displayShift = 0;
    }
    else if (byte & 0x01)
    {
        ddram.fill (0x20);
        addressCounter = 0;
    }
}

void LcdController::data (std::uint8_t byte)
{
    if (ddramSelected)
    {
        // A counter set past the memory (two-line addresses 0x68-0x7F) writes the last cell.
        ddram[addressCounter < 80 ? addressCounter : 79] = byte;
        // Stepping down from 0 gives 255 in eight bits, so one test against 79 catches both ends.
        auto next = (std::uint8_t) (increment ? addressCounter + 1 : addressCounter - 1);
        addressCounter = next > 79 ? 79 : next;
        if (shiftOnWrite)
            moveShift (increment);
    }
    else
    {
        // The mask is needed because cursor moves can take the counter up to 79 here too: 70 lands
        // in cell 6.
        cgram[addressCounter & 0x3f] = byte;
        auto next = (std::uint8_t) (increment ? addressCounter + 1 : addressCounter - 1);
        addressCounter = next > 63 ? 63 : next;
    }
}

std::array<std::uint8_t, 92> LcdController::snapshot() const
{
    std::array<std::uint8_t, 92> s {};
    for (int i = 0; i < 80; ++i)
        s[(size_t) i] = ddram[(size_t) i];
    s[80] = addressCounter;
    s[81] = displayShift;
    s[82] = shiftOnWrite;
    s[83] = increment;
    s[84] = displayOn;
    s[85] = cursorOn;
    s[86] = blink;
    s[87] = ddramSelected;
    s[88] = eightBit;
    s[89] = font;
    s[90] = twoLines;
    return s;
}

// Each buffer needs room for 17 chars. The display shift and the on/off flag have no effect here.
void LcdController::lines (char* line1, char* line2) const
{
    for (int i = 0; i < 16; ++i)
    {
        const auto a = ddram[(size_t) i], b = ddram[(size_t) (40 + i)];
        line1[i] = (a >= 32 && a <= 126) ? (char) a : ' ';
        line2[i] = (b >= 32 && b <= 126) ? (char) b : ' ';
    }
    line1[16] = line2[16] = 0;
}
} // namespace brvl_opaltone
