// One fixed voicing; kept for patches that name it (read as "osc.piano").

#include "engine/ModuleRegistry.h"
#include "modules/physical/PianoVoicings.h"

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
ModuleInfo makeFeltPianoInfo()
{
    return makePianoInfo ("osc.feltpiano", "Felt Piano",
                          "A physical model of a muted felt upright: a felt hammer thrown at stiff, coupled unison strings, a radiating soundboard, a case thump and felt dampers. Dark, soft and close.",
                          15, false, 30.0f, 2);
}
} // namespace

class FeltPianoModule : public PianoModel
{
public:
    // The voicing table handed to the base constructor is all this class adds. Note handling and
    // sound come from PianoModel, so a change there is heard in this module too.
    FeltPianoModule() : PianoModel (getFeltVoicing().data()) {}
};

BRIMVALE_REGISTER_MODULE (FeltPianoModule, makeFeltPianoInfo)
