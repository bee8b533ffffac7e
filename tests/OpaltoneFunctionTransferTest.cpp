// How the engine host hands the instrument's function settings to the
// emulated machine: as function-parameter SysEx, each value held to its
// range and sent only when it changed, and memory protect as a sequence of
// panel buttons, pressed at a pace the firmware can follow.

#include "OpaltoneTestFirmware.h"
#include "hosted/opaltone/processor/EngineHost.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brvl_opaltone;

namespace
{
using Bytes = std::vector<std::uint8_t>;

void bootFunctionImage (RomStore& store, EngineHost& host, const std::vector<std::uint8_t>& image)
{
    juce::String error;
    ASSERT_TRUE (store.loadFirmware (image.data(), image.size(), "/firmware/test.bin", error)) << error;
    host.setSampleRate (48000.0);
    host.start();
    host.waitForBoot();
}

// One machine block (128 frames); the first one primes the machine.
void step (EngineHost& host)
{
    float scratch[128];
    ASSERT_TRUE (host.beginBlock());
    host.render (scratch, 128);
}

Bytes functionSysEx (int number, int value) { return { 0xf0, 0x43, 0x10, 0x08, (std::uint8_t) number, (std::uint8_t) value, 0xf7 }; }

// The panel events the machine took, with the block (counted from 1) in
// which each arrived: the firmware takes every event at once, so a new
// (type, value) pair in the machine's latch is a new event.
struct PanelEvent
{
    int block, type, value;
    bool operator== (const PanelEvent& o) const { return block == o.block && type == o.type && value == o.value; }
};

std::ostream& operator<< (std::ostream& s, const PanelEvent& e)
{
    return s << "{block " << e.block << ", " << e.type << ", " << e.value << "}";
}
} // namespace

// Numbers 64 to 77 in order, each value held to its range (bend range and
// step 0..12, times and ranges 0..99, assignments 0..7, switches 0 or 1);
// the first block sends them all, later ones only what changed.
TEST (OpaltoneFunctionTransfer, FunctionParametersGoOutAsSysExHeldToTheirRanges)
{
    RomStore store;
    EngineHost host (store);
    std::vector<Bytes> sent;
    host.firmwareSentForTests = [&sent] (const std::uint8_t* m, int n) {
        if (n > 0 && m[0] == 0xf0)
            sent.emplace_back (m, m + n);
    };
    bootFunctionImage (store, host, opaltonetest::echoFirmware());
    const auto run = [&] {
        sent.clear();
        for (int b = 0; b < 80; ++b)
            step (host);
        return sent;
    };

    const std::vector<Bytes> all = { functionSysEx (64, 0),  functionSysEx (65, 2),  functionSysEx (66, 0),
                                     functionSysEx (67, 0),  functionSysEx (68, 0),  functionSysEx (69, 0),
                                     functionSysEx (70, 99), functionSysEx (71, 1),  functionSysEx (72, 99),
                                     functionSysEx (73, 0),  functionSysEx (74, 99), functionSysEx (75, 0),
                                     functionSysEx (76, 99), functionSysEx (77, 0) };
    EXPECT_EQ (run(), all) << "the first block sends every setting";

    FunctionSettings s;
    s.mono = true;
    s.pitchBendRange = 20;
    s.pitchBendStep = -3;
    s.portamentoMode = 2;
    s.portamentoTime = 150;
    s.controllers[0].assignment = 9;
    s.controllers[2].range = 120;
    s.controllers[3] = { 45, 6 };
    host.setFunctionSettings (s);
    const std::vector<Bytes> changed = { functionSysEx (64, 1),  functionSysEx (65, 12), functionSysEx (67, 1),
                                         functionSysEx (69, 99), functionSysEx (71, 7),  functionSysEx (76, 45),
                                         functionSysEx (77, 6) };
    EXPECT_EQ (run(), changed) << "a step of -3 stays 0 and a range of 120 stays 99: neither changed";
    host.setFunctionSettings (s);
    EXPECT_TRUE (run().empty()) << "the same settings again send nothing";
}

// Memory protect goes out as buttons 33, then 41 (on) or 40 (off), then 37.
// A press reaches the machine 8 blocks after the last event queued before
// it and is held for 20: counted from the first block, the voice selection
// of the first block sends press 37 in block 1, its release in 21, press 0
// in 29 and its release in 49. Protect off at the first block presses
// nothing more; switched on later it does, and off again.
TEST (OpaltoneFunctionTransfer, MemoryProtectPressesItsButtonsAtThePanelsPace)
{
    const auto buttons = [] (bool protectFirst, std::vector<std::pair<int, bool>> switches, int blocks) {
        RomStore store;
        EngineHost host (store);
        bootFunctionImage (store, host, opaltonetest::testFirmware());
        FunctionSettings s;
        s.memoryProtect = protectFirst;
        host.setFunctionSettings (s);
        std::vector<PanelEvent> events;
        int lastType = -1, lastValue = -1;
        for (int b = 1; b <= blocks; ++b)
        {
            for (const auto& [at, on] : switches)
                if (at == b)
                {
                    s.memoryProtect = on;
                    host.setFunctionSettings (s);
                }
            step (host);
            const auto& m = host.liveMachine()->synth.machine;
            if (b == 1 || m.eventType != lastType || m.eventValue != lastValue)
                events.push_back ({ b, m.eventType, m.eventValue });
            lastType = m.eventType;
            lastValue = m.eventValue;
        }
        EXPECT_EQ (host.pendingButtonEvents(), 0);
        return events;
    };
    constexpr int press = 152, release = 153;
    const auto code = [] (int button) { return 80 + button; };
    const std::vector<PanelEvent> selection = { { 1, press, code (37) },   { 21, release, code (37) },
                                                { 29, press, code (0) },   { 49, release, code (0) } };
    EXPECT_EQ (buttons (false, {}, 160), selection);

    auto protectedFirst = selection;
    for (const PanelEvent& e : { PanelEvent { 57, press, code (33) },  { 77, release, code (33) },
                                 { 85, press, code (41) },  { 105, release, code (41) },
                                 { 113, press, code (37) }, { 133, release, code (37) } })
        protectedFirst.push_back (e);
    EXPECT_EQ (buttons (true, {}, 160), protectedFirst);

    auto switched = selection;
    for (const PanelEvent& e : { PanelEvent { 61, press, code (33) },  { 81, release, code (33) },
                                 { 89, press, code (41) },  { 109, release, code (41) },
                                 { 117, press, code (37) }, { 137, release, code (37) },
                                 { 151, press, code (33) }, { 171, release, code (33) },
                                 { 179, press, code (40) }, { 199, release, code (40) },
                                 { 207, press, code (37) }, { 227, release, code (37) } })
        switched.push_back (e);
    EXPECT_EQ (buttons (false, { { 61, true }, { 151, false } }, 240), switched);
}

// An internal voice is chosen through the panel: button 37, then the voice's
// own select button (slot 0 is button 0), at the queue's pace; a slot past
// either end takes the nearest voice.
TEST (OpaltoneFunctionTransfer, AnInternalVoiceIsSelectedThroughItsPanelButtons)
{
    RomStore store;
    EngineHost host (store);
    bootFunctionImage (store, host, opaltonetest::testFirmware());
    for (int b = 0; b < 60; ++b)
        step (host);
    ASSERT_EQ (host.pendingButtonEvents(), 0) << "the first block's own selection is done";

    constexpr int press = 152, release = 153;
    struct Case
    {
        int slot, button;
    };
    for (const Case c : { Case { 5, 5 }, Case { 31, 31 }, Case { 40, 31 }, Case { -3, 0 } })
    {
        SCOPED_TRACE (c.slot);
        host.selectInternalVoice (c.slot);
        std::vector<PanelEvent> events;
        const auto& m = host.liveMachine()->synth.machine;
        int lastType = m.eventType, lastValue = m.eventValue;
        for (int b = 1; b <= 60; ++b)
        {
            step (host);
            if (m.eventType != lastType || m.eventValue != lastValue)
                events.push_back ({ b, m.eventType, m.eventValue });
            lastType = m.eventType;
            lastValue = m.eventValue;
        }
        const std::vector<PanelEvent> expected = { { 1, press, 80 + 37 }, { 21, release, 80 + 37 },
                                                   { 29, press, 80 + c.button }, { 49, release, 80 + c.button } };
        EXPECT_EQ (events, expected);
        EXPECT_EQ (host.pendingButtonEvents(), 0);
    }
}

// A run of whole voices (a preset browsed quickly) selects internal voice 1
// once while that selection waits: the panel queue has room for 64 events,
// and one selection per voice would fill it and lose the presses queued
// after them, memory protect's among them. The machine reads the voice when
// the selection lands, so it plays the last one.
TEST (OpaltoneFunctionTransfer, ARunOfWholeVoicesLeavesRoomForThePressesAfterIt)
{
    RomStore store;
    EngineHost host (store);
    bootFunctionImage (store, host, opaltonetest::testFirmware());
    for (int b = 0; b < 60; ++b)
        step (host);
    ASSERT_EQ (host.pendingButtonEvents(), 0);

    oplt::Voice voice {};
    oplt::fillInitVoice (voice);
    for (int v = 0; v < 20; ++v)
    {
        voice[145] = (std::uint8_t) ('A' + v);
        host.setVoice (voice);
    }
    FunctionSettings s;
    s.memoryProtect = true;
    host.setFunctionSettings (s);

    constexpr int press = 152;
    std::vector<int> pressed;
    const auto& m = host.liveMachine()->synth.machine;
    int lastType = m.eventType, lastValue = m.eventValue;
    for (int b = 0; b < 400 && (b == 0 || host.pendingButtonEvents() > 0); ++b)
    {
        step (host);
        if ((m.eventType != lastType || m.eventValue != lastValue) && m.eventType == press)
            pressed.push_back (m.eventValue - 80);
        lastType = m.eventType;
        lastValue = m.eventValue;
    }
    EXPECT_EQ (pressed, (std::vector<int> { 37, 0, 33, 41, 37 }));
    EXPECT_EQ (host.pendingButtonEvents(), 0);
    std::uint8_t packed[128];
    oplt::packVoice (voice, packed);
    EXPECT_TRUE (std::equal (packed, packed + 128, m.memory.begin() + 0x1000)) << "the last voice is in internal voice 1";
}
