/*
 * Builds the module's step editor and returns it as a plain component.
 */
#include "modules/osc/Acid303Panel.h"

std::unique_ptr<juce::Component> createAcid303Panel (Acid303Module& module)
{
    return std::make_unique<brimvale::acidpanel::Acid303Panel> (module);
}
