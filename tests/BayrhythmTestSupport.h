#pragma once

// Files and texts that Bayrhythm's tests feed its readers.

#include <juce_core/juce_core.h>

namespace brvl_bayrhythm::test
{
// The sample text of a WAV header that claims a 4 GHz rate and far more
// frames than its bytes hold.
inline juce::String forgedWaveText()
{
    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt (36 + 8);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1);
    wav.writeShort (2);
    wav.writeInt ((int) 4000000000u);
    wav.writeInt ((int) 4000000000u);
    wav.writeShort (4);
    wav.writeShort (16);
    wav.write ("data", 4);
    wav.writeInt (0x7ffffff0);
    wav.writeInt (0);
    return juce::Base64::toBase64 (wav.getData(), wav.getDataSize());
}
} // namespace brvl_bayrhythm::test
