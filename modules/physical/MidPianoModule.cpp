// One fixed voicing; kept for patches that name it (read as "osc.piano").

#include "engine/ModuleRegistry.h"
#include "modules/physical/PianoVoicings.h"

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
ModuleInfo makeMidPianoInfo()
{
    return makePianoInfo ("osc.midpiano", "Mid Piano",
                          "The piano model voiced after a brighter felt piano: more hammer and more air on top than Felt Piano, still warm.",
                          16, false, 30.0f, 3);
}
} // namespace

class MidPianoModule : public PianoModel
{
public:
    MidPianoModule() : PianoModel (getMidVoicing().data()) {}
};

BRIMVALE_REGISTER_MODULE (MidPianoModule, makeMidPianoInfo)
