#include "ConditionWait.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"
#include "engine/Microtuning.h"
#include "hosted/lumaro/interface/widgets/PointerReturn.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    brimvale::test::prepareVirtualDisplay();
    // A message manager, a private settings folder and no tuning library, as
    // for the engine tests.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto settingsFolder = brimvale::test::useTemporarySettingsFolder();
    setMtsLibraryPath (settingsFolder.getChildFile ("no-tuning-library.so").getFullPathName());
    // The display's one pointer is shared by every test program running on
    // it: drags that put the pointer back leave it where it is here.
    brvl_lumaro::setPointerReturnWatcher ([] (juce::Point<int>) {});
    return RUN_ALL_TESTS();
}
