// Feeds arbitrary text to the state readers of the external VST3 module and
// the random preset module, then saves and restores again. No plug-in is
// chosen in the fuzzer's own settings folder, so nothing is ever loaded: the
// readers take the "missing" path. A finding is a crash, a sanitizer report,
// a hang or runaway memory.

#include "engine/PatchFiles.h"
#include "engine/Platform.h"
#include "hosting/ExternalPluginModule.h"
#include "hosting/RandomPresetModule.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static const auto folder = juce::File::createTempFile ("brimvale-fuzz-settings");
    folder.createDirectory();
    brimvale::platform::setUserAppDataFolderOverride (folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = textFromUntrustedBytes (data, size);

    brimvale::plugins::ExternalPluginModule external;
    external.restoreExtraState (text);
    external.restoreExtraState (external.saveExtraState());

    brimvale::plugins::RandomPresetModule random;
    random.restoreExtraState (text);
    random.restoreExtraState (random.saveExtraState());
    return 0;
}
