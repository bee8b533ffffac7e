// Texts that ask for a number with no decimals write the rounded whole
// number, wherever they are made.

#include "engine/DecimalText.h"
#include "canvas/ModuleComponent.h"
#include "engine/ScopeDrawing.h"
#include "hosted/lookwell/LookwellEditor.h"
#include "hosted/lumaro/modules/CardCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>

// The texts are made while the table is built, then compared in one loop, so a failure prints the
// text itself and not the call behind it.
TEST (DecimalText, NoDecimalsWriteTheRoundedWholeNumber)
{
    // Turns a frequency into a note number, 440 Hz being 69: 523.251 Hz is a quarter octave
    // higher, so 69 + 12 x 0.25 = 72. The last case converts it back to a frequency text.
    const auto lumaroNote = [] (double hz) { return 69.0 + 12.0 * std::log2 (hz / 440.0); };
    struct Case
    {
        juce::String got;
        const char* expected;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and -0.4 loses its sign
    // along with its fraction. 1.0e19 exceeds a signed 64-bit integer, so a conversion through one
    // would fail here. With 3 as its second argument, plainValueText cuts 1234.5 to its first
    // three characters, 123.
    const Case cases[] = {
        { brimvale::decimalText (523.251, 0), "523" },
        { brimvale::decimalText (1234567.4, 0), "1234567" },
        { brimvale::decimalText (-3.4, 0), "-3" },
        { brimvale::decimalText (-0.4, 0), "0" },
        { brimvale::decimalText (2.5, 0), "2" },
        { brimvale::decimalText (3.5, 0), "4" },
        { brimvale::decimalText (1.0e19, 0), "10000000000000000000" },
        { brimvale::decimalText (523.251, 1), "523.3" },
        { brimvale::decimalText (4.5, 2), "4.50" },
        // A continuous value with no text of its own.
        { brimvale::plainValueText (500.0000305f, 0), "500" },
        { brimvale::plainValueText (22.46f, 0), "22.5" },
        { brimvale::plainValueText (0.65f, 0), "0.65" },
        { brimvale::plainValueText (-18.0f, 0), "-18.0" },
        { brimvale::plainValueText (0.04f, 0), "0.040" },
        { brimvale::plainValueText (0.0f, 0), "0.00" },
        { brimvale::plainValueText (1234.5f, 3), "123" },
        // A card's frequency control.
        { cardtext::frequencyText (523.251), "523 Hz" },
        { cardtext::frequencyText (999.4), "999 Hz" },
        { cardtext::frequencyText (12345.6), "12.3k" },
        // The scopes' durations.
        { brimvale::timeText (523.251), "523 ms" },
        { brimvale::timeText (12345.6), "12 s" },
        { brimvale::timeText (20.0), "20 ms" },
        { brimvale::timeText (1500.0), "1.50 s" },
        // Lookwell's point labels.
        { brvl_lookwell::LookwellAudioProcessorEditor::formatValue (1250.37f), "1250" },
        { brvl_lookwell::LookwellAudioProcessorEditor::formatValue (-12.6f), "-13" },
        { brvl_lookwell::LookwellAudioProcessorEditor::formatValue (0.434f), "0.43" },
        // Lumaro's frequency texts from a note.
        { lumaropatch::noteToFrequencyText (lumaroNote (523.251)), "523 Hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.expected);
}
