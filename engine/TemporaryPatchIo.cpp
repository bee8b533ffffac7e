// Placeholder until the patch reader and writer land; removed by that merge.
#include "engine/BrimvaleZuzaderAudioProcessor.h"
std::unique_ptr<juce::XmlElement> BrimvaleZuzaderAudioProcessor::writePatchXml (bool, juce::ZipFile::Builder*) { return {}; }
bool BrimvaleZuzaderAudioProcessor::readPatchXml (const juce::XmlElement&, const PatchEntryLoader&) { return false; }
