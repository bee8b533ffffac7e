/*
 * JUCE's plug-in wrapper calls this and owns the processor returned.
 */
#include "engine/BrimvaleZuzaderAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return createBrimvaleProcessor (true);
}
