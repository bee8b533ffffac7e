// Feeds arbitrary bytes to Lumaro's wavetable JSON reader. A finding is a
// crash, a sanitizer report, a hang, a failed load that changed the model,
// or a loaded table with a frame count outside 1..257 or a non-finite sample.

#include "LumaroWavetableChecks.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// One creator is carried through the first three files, so the order matters: each document is
// saved before the next step changes the model.
void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    brvl_lumaro::MemoryFrameSink sink;
    brvl_lumaro::WavetableCreator creator (&sink);
    creator.init();
    folder.getChildFile ("init.json").replaceWithText (creator.stateToJson().dump());
    creator.initWithPresetShapes();
    folder.getChildFile ("shapes.json").replaceWithText (creator.stateToJson().dump());

    // A short recording with every modifier behind it.
    std::vector<float> tone (3000);
    // The phase moves 0.031 radians a sample, a cycle of about 203 samples, so 3000 samples hold
    // nearly 15 cycles, peaking at 0.6.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.6f * std::sin (0.031f * (float) i);
    creator.buildFromAudio (tone.data(), (int) tone.size(), 44100, 1, 3);
    // Types 4 to 9 join group 0, each with keyframes at 0 and 100. The keyframes go in first,
    // because the move leaves the pointer empty.
    for (int type = 4; type <= 9; ++type)
    {
        auto modifier = brvl_lumaro::WavetableComponentFactory::createComponentOfType (type);
        modifier->insertKeyframe (0);
        modifier->insertKeyframe (100);
        creator.group (0)->addComponent (std::move (modifier));
    }
    auto lines = std::make_unique<brvl_lumaro::WavetableGroup>();
    auto line = brvl_lumaro::WavetableComponentFactory::createComponentOfType (1);
    line->insertKeyframe (0);
    lines->addComponent (std::move (line));
    creator.addGroup (std::move (lines));
    folder.getChildFile ("every-type.json").replaceWithText (creator.stateToJson().dump());
    // Written by hand, not saved from the creator. The line's two points are four numbers, (0, -1)
    // and (1, 1), with one power for each point.
    folder.getChildFile ("old.json")
        .replaceWithText (
            R"({"version":"0.3.2","groups":[{"components":[{"type":0,"keyframes":[{"position":0}]},)"
            R"({"type":1,"num_points":2,"keyframes":[{"position":0,"points":[0,-1,1,1],"powers":[0,0]}]}]}]})");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // The last argument turns parse exceptions off, so malformed or empty input comes back as a
    // discarded value.
    const auto document = nlohmann::json::parse (data, data + size, nullptr, false);
    if (document.is_discarded())
        return 0;
    // Sink and creator are new for each input, so a finding repeats from its input alone. The sink
    // is declared first and so outlives the creator that points to it.
    brvl_lumaro::MemoryFrameSink sink;
    brvl_lumaro::WavetableCreator creator (&sink);
    creator.init();
    const auto before = creator.stateToJson().dump();
    if (! creator.jsonToState (document))
    {
        // Comparing the dumped text catches a load that failed part way and left some of its
        // values behind.
        if (creator.stateToJson().dump() != before)
            std::abort();
        return 0;
    }
    brimvale::fuzz::checkLoadedWavetable (creator, sink);
    return 0;
}
