#pragma once

// Opaltone's native FM engine: 64 six-operator voice slots playing the
// current voice, with the performance settings (mono or poly, portamento,
// bend, tuning, the four controllers' routes), the shared LFO with its delay,
// the sustain pedal and the MIDI the instrument receives (raw bytes, every
// channel alike: notes, controllers, bend, pressure, parameter changes and
// single-voice dumps, tuning messages). It renders mono audio in blocks of at
// most 32 samples and acts on every event of a block before rendering it.
//
// Threads: audio thread only, between blocks; nothing here allocates or
// locks (the tuning hooks, when installed, must keep to that too).

#include "hosted/opaltone/native/NativeFmVoice.h"
#include "hosted/opaltone/voice/OpaltoneParameters.h"

namespace brvl_opaltone
{
// The init voice with every operator's envelope rate 4 at 99: what the engine
// plays before it is given a voice.
oplt::Voice nativeStartVoice() noexcept;

// The engine's performance settings from the instrument's function settings:
// the portamento time through the glide curve (0..99 in 34 steps, log time),
// bend range and step held to 0..12, master tune in 75/256-cent steps, each
// controller's range as 0..1 with its three routes.
NativeFmSettings nativeSettingsFromFunctions (const FunctionSettings& functions) noexcept;

// The 128-entry key velocity curve (i / 127)^exponent x 127, rounded; an
// exponent outside 0.25..4 is taken as 1.
std::array<juce::uint8, 128> makeVelocityCurve (float exponent) noexcept;

// Copies a display line: printable characters as they are, anything else a
// blank, at most 16, padded with blanks and ended with a zero at 16.
void formatLcdLine (char* out17, const char* text) noexcept;

class NativeFmEngine
{
public:
    static constexpr int maxSlots = 64;
    static constexpr int maxBlock = 32;

    NativeFmEngine() noexcept;

    void setVoice (const oplt::Voice& voice) noexcept;
    // Index 0..154; the value held to 0..127.
    void setVoiceByte (int index, int value) noexcept;
    const oplt::Voice& getVoice() const noexcept { return voice; }
    const NativeVoiceParams& getParams() const noexcept { return params; }

    // One whole MIDI message. True when it changed the voice (a parameter
    // change or a single-voice dump), so the owner can keep its own copy.
    bool handleMidi (const juce::uint8* data, int length) noexcept;
    void noteOn (int note, int velocity) noexcept;
    void noteOff (int note) noexcept;
    void allNotesOff (bool hard) noexcept;

    void setSampleRate (double rate) noexcept;
    // Adds `count` (at most 32) samples of every voice to out.
    void render (float* out, int count) noexcept;
    void dcBlock (float* buffer, int count) noexcept;

    NativeFmSettings settings;
    NativeTuning tuning;
    bool memoryProtect = false;
    float dcCutoffHz = 0.0f; // 0..20

    const NativeFmVoice& slot (int index) const noexcept { return voices[(size_t) index]; }
    int activeSlots() const noexcept;
    const BlockModulation& lastModulation() const noexcept { return modulation; }
    float lfoDelayRampNow() const noexcept { return lfoDelayRamp; }
    const char* lcdLine (int line) const noexcept { return line == 0 ? lcdLine1 : lcdLine2; }
    // Each as a zero-terminated text in its 24-byte field (cut to 23 characters).
    void setLcdLines (const char* line1, const char* line2) noexcept;

private:
    void clearSlots() noexcept;
    void startSlot (NativeFmVoice& slot, int note, int velocity, float glideFrom) noexcept;

    NativeVoiceParams params;
    oplt::Voice voice {};
    std::array<NativeFmVoice, maxSlots> voices {};
    juce::uint32 noteOnCount = 0;
    int heldKeys = 0;
    std::array<bool, 128> filteredNotes {};
    float lastNote = 60.0f;
    float sampleRate = 48000.0f;
    float lfoPhase = 0.0f, lfoDelayTime = 1.0e6f, lfoDelayRamp = 1.0f, sampleHoldValue = 0.0f;
    juce::uint32 randomState = 0x01234567u;
    float pitchBend = 0.0f, modWheel = 0.0f, breath = 0.0f, foot = 0.0f, aftertouch = 0.0f;
    bool sustainPedal = false;
    float dcState = 0.0f;
    BlockModulation modulation;
    char lcdLine1[24] = "OPLT NATIVE FM";
    char lcdLine2[24] = "NO ROM LOADED";
};
} // namespace brvl_opaltone
