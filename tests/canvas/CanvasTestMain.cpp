/*
 * Runs the canvas tests with JUCE's GUI started and settings in a temporary folder.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    brimvale::test::useTemporarySettingsFolder();
    return RUN_ALL_TESTS();
}
