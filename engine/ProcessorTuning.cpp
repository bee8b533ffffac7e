#include "engine/BrimvaleZuzaderAudioProcessor.h"

// Microtuning hooks of the processor; the client itself lives in Microtuning.cpp.
void BrimvaleZuzaderAudioProcessor::refreshMicrotuningMaster() {}
void BrimvaleZuzaderAudioProcessor::refreshMicrotuningMasterFlag() {}
bool BrimvaleZuzaderAudioProcessor::shouldFilterNote (int) const { return false; }
