#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/Microtuning.h"

// Microtuning hooks of the processor; the client itself lives in Microtuning.cpp.
// The constructor's refresh makes the shared client (and binds the library) on
// the message thread, so the per-block refresh finds it ready.
void BrimvaleZuzaderAudioProcessor::refreshMicrotuningMaster() { refreshMtsMaster(); }
void BrimvaleZuzaderAudioProcessor::refreshMicrotuningMasterFlag() { refreshMtsMaster(); }
bool BrimvaleZuzaderAudioProcessor::shouldFilterNote (int note) const { return ::shouldFilterNote (note); }
