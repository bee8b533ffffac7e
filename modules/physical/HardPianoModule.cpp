// One fixed voicing; kept for patches that name it (read as "osc.piano").

#include "engine/ModuleRegistry.h"
#include "modules/physical/PianoVoicings.h"

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
ModuleInfo makeHardPianoInfo()
{
    return makePianoInfo ("osc.hardpiano", "Hard Piano",
                          "The piano model voiced after a piano with hard hammers: a short, stiff blow and bright, ringing strings.",
                          17, false, 30.0f, 4);
}
} // namespace

class HardPianoModule : public PianoModel
{
public:
    HardPianoModule() : PianoModel (getHardVoicing().data()) {}
};

BRIMVALE_REGISTER_MODULE (HardPianoModule, makeHardPianoInfo)
